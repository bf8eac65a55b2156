// The domain parameters of the 23 named prime curves as hexadecimal text, in
// the order the curve-parameter set is built and searched. The values are
// those of FIPS 186-4 (P-256, P-384, P-521), SEC 2 (the secp...k1 curves) and
// RFC 5639 (brainpool); curve 3 is Curve25519 moved to short Weierstrass form
// and curve 4 is Curve448 in its Montgomery form (RFC 7748).
#pragma once

namespace velquor {

struct NamedCurveSpec {
  int curveId;
  int reductionCode;
  int cofactor;
  // Big-endian hexadecimal, upper case, an even number of digits. The prime
  // and the order carry no leading zero byte; a, b and the base point are
  // padded to the prime's width; the seed is empty where the standard gives
  // none.
  const char* prime;
  const char* a;
  const char* b;
  const char* baseX;
  const char* baseY;
  const char* seed;
  const char* order;
};

constexpr int kNamedCurveCount = 23;

extern const NamedCurveSpec kNamedCurveSpecs[kNamedCurveCount];

// The row of that curve id, or null.
const NamedCurveSpec* FindNamedCurveSpec(int curveId);

}  // namespace velquor

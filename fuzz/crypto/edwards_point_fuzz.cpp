// Peer public keys of Curve25519 and Curve448 from arbitrary bytes: the
// Ed25519 and Ed448 point decoders accept exactly the encodings that their
// encoders give back, and X25519 and X448 take any u-coordinate with a
// defined answer (0 or the all-zero result, never a bad length).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "crypto/edwards/edwards_curve_math.h"

using velquor::EdwardsCurveMath;

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

bool AllZero(const uint8_t* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (b[i] != 0) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t in[57] = {};
  std::memcpy(in, data, size < sizeof in ? size : sizeof in);

  // Decoding gives -P; its encoding is the input with the sign bit flipped,
  // or the input itself when x = 0.
  velquor::Ed25519ExtendedPoint p;
  if (EdwardsCurveMath::Ed25519DecodeNegated(p, in, 32) == 1) {
    uint8_t out[32];
    Require(EdwardsCurveMath::Ed25519Encode(out, 32, p) == 0);
    uint8_t flipped[32];
    std::memcpy(flipped, in, 32);
    flipped[31] ^= 0x80;
    Require(std::memcmp(out, flipped, 32) == 0 || std::memcmp(out, in, 32) == 0);
  }

  velquor::Ed448Point q;
  if (EdwardsCurveMath::Ed448Decode(q, in, 57) == 1) {
    uint8_t out[57];
    Require(EdwardsCurveMath::Ed448Encode(out, 57, q) == 0);
    Require(std::memcmp(out, in, 57) == 0);
  }

  // The scalar is the byte after the u-coordinate, repeated.
  uint8_t scalar[56], out[56];
  std::memset(scalar, size > 56 ? data[56] : 0x42, sizeof scalar);
  int rc = EdwardsCurveMath::X25519(scalar, 32, in, 32, out, 32);
  Require(rc == 0 || (rc == EdwardsCurveMath::kZeroResult && AllZero(out, 32)));
  rc = EdwardsCurveMath::X448(scalar, 56, in, 56, out, 56);
  Require(rc == 0 || (rc == EdwardsCurveMath::kZeroResult && AllZero(out, 56)));
  return 0;
}

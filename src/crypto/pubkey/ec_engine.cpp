/*
 * Signs, verifies and derives shared secrets with the one key the engine holds, choosing the
 * arithmetic by that key's curve index. Edwards curves go to EdDsaEngine, X25519 and X448 to
 * EdwardsCurveMath, and Weierstrass curves to the ECDSA and ECDH code here. ECDSA has two routes:
 * curves whose order the point arithmetic knows run modulo n on FixedBigNum, while others use
 * BigInteger modulo n and FixedBigNum for points. SetKey or GenerateKey has to supply the key
 * first, and both ECDSA routes check the parameters before building CurveValues from them.
 */
#include "crypto/pubkey/ec_engine.h"

#include "crypto/bigint/big_integer.h"
#include "crypto/bigint/fixed_big_num.h"
#include "crypto/ec/ec_point_arithmetic.h"
#include "crypto/edwards/edwards_curve_math.h"
#include "crypto/pubkey/big_integer_bytes.h"
#include "crypto/pubkey/eddsa_engine.h"

namespace velquor {
namespace {

using Point = EcPointArithmetic;

// The prime-curve values every ECDSA and ECDH step needs, as FixedBigNum
// field elements at p's width.
struct CurveValues {
  FixedBigNum p, a, b, gx, gy;
  int reduction = 0;
  int fieldBytes = 0;

  explicit CurveValues(const EcCurveParameters& params) {
    // p has to be converted first, because the four conversions after it take their width from it.
    EcCurveParameters::ToFixedBigNum(params.prime, nullptr, p);
    EcCurveParameters::ToFixedBigNum(params.coefficientA, &p, a);
    EcCurveParameters::ToFixedBigNum(params.coefficientB, &p, b);
    EcCurveParameters::ToFixedBigNum(params.baseX, &p, gx);
    EcCurveParameters::ToFixedBigNum(params.baseY, &p, gy);
    reduction = params.reductionCode;
    // Rounded up to whole bytes: a 521-bit prime gives (521 + 7) / 8 = 66.
    fieldBytes = (EcCurveParameters::BitLength(params.prime) + 7) / 8;
  }
};

bool HasPrimeParameters(const EcCurveParameters* params) {
  // The null test comes first so that the rest may dereference params. Callers run this before
  // constructing CurveValues, which reads these fields unchecked.
  return params != nullptr && !params->order.IsEmpty() && !params->prime.IsEmpty() &&
         !params->coefficientA.IsEmpty() && !params->coefficientB.IsEmpty() && !params->baseX.IsEmpty() &&
         !params->baseY.IsEmpty() && params->IsWeierstrass();
}

// x as a field element at p's width; false when x is not below p.
bool LoadCoordinate(const ByteString& value, const CurveValues& curve, FixedBigNum& out) {
  // The bit count turns away oversized input cheaply; a value with as many bits as p can still be
  // p or more, so the numeric comparison below is needed too. With p = 23, both 22 and 23 have
  // five bits, but only 22 is accepted.
  if (EcCurveParameters::BitLength(value) > FixedBigNum::BitLength(curve.p)) return false;
  FixedBigNum wide;
  EcCurveParameters::ToFixedBigNum(value, nullptr, wide);
  if (FixedBigNum::IsGreater(curve.p, wide) == 0) return false;
  // Converted a second time because wide was sized by the value itself, while the point arithmetic
  // takes coordinates at p's width.
  EcCurveParameters::ToFixedBigNum(value, &curve.p, out);
  return true;
}

// Crosses from BigInteger to FixedBigNum by way of big-endian bytes. A value needing more than
// width bytes fails with the code from ToUnsignedBytes, and out is not written.
int ToFixed(const BigInteger& value, int width, FixedBigNum& out) {
  ByteString bytes;
  const int rc = ToUnsignedBytes(value, width, bytes);
  if (rc != 0) return rc;
  EcCurveParameters::ToFixedBigNum(bytes, nullptr, out);
  return 0;
}

// The reverse crossing. The status comes back through rc, and on failure the result is only a
// default BigInteger, so callers must test rc before using it.
BigInteger FromFixed(const FixedBigNum& value, int width, int& rc) {
  ByteString bytes;
  rc = Point::EncodeFixedLength(value, width, bytes);
  return rc == 0 ? UnsignedFromBytes(bytes) : BigInteger();
}

// out = x^-1 mod n (n prime, x in [1, n - 1], xFixed the same value): on
// limbs modulo n for the named curves (x^(n - 2), whose running time follows
// n only), else through the big integers, by ModPowSecret for a secret x and
// by ModInverse for a public one.
int InvertModOrder(const CurveValues& curve, const BigInteger& x, const FixedBigNum& xFixed, const BigInteger& n,
                   bool secret, BigInteger& out) {
  FixedBigNum inverse;
  // A result of 1 means the curve, identified by p and a, was recognised and the inverse is ready;
  // otherwise control falls through to the big integers.
  if (Point::InvertModOrder(curve.p, curve.a, xFixed, inverse) == 1) {
    ByteString bytes;
    const int rc = Point::ToBytes(inverse, bytes);
    // The inverse may belong to a secret nonce, so the limbs are cleared before the status is
    // looked at.
    FixedBigNum::SetZero(inverse);
    if (rc == 0) out = UnsignedFromBytes(bytes);
    return rc;
  }
  // Fermat's theorem gives the inverse for prime n: with n = 7 and x = 3, 3^5 = 243, which is 5
  // mod 7, and 3 * 5 = 15 = 1 mod 7.
  if (secret) return x.ModPowSecret(n.Subtract(BigInteger(static_cast<int64_t>(2))), n, out);
  return x.ModInverse(n, out);
}

// -1, 0 or 1 comparing the values of a and b, whatever leading zero words
// either is held with.
int CompareFixed(const FixedBigNum& a, const FixedBigNum& b) {
  // Words are held least significant first, so the scan starts at the top of the longer operand
  // and reads absent words as zero. The words {5, 0} and {5} therefore compare equal.
  const int top = (a.length > b.length ? a.length : b.length) - 1;
  for (int i = top; i >= 0; --i) {
    const uint32_t x = i < a.length ? a.words[i] : 0, y = i < b.length ? b.words[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// out = the leftmost orderBits bits of the digest, as a number.
void TruncatedDigestFixed(const uint8_t* digest, int32_t length, int orderBits, FixedBigNum& out) {
  // A 64-byte digest with a 256-bit order keeps 32 bytes and needs no shift. A 32-byte digest with
  // a 161-bit order keeps 21 bytes, 168 bits, and is shifted right by 7. A digest no longer than
  // the order is used whole.
  const int32_t bytes = length * 8 > orderBits ? (orderBits + 7) / 8 : length;
  out.nonNegative = 1;
  FixedBigNum::FromBytes(digest, bytes, out);
  if (bytes * 8 > orderBits) FixedBigNum::ShiftRight(out, bytes * 8 - orderBits);
}

// The ECDSA arithmetic modulo the order n of a named curve, all of it on
// fixed storage: a signature or a verdict never waits on the heap. Every
// product and sum goes through the curve's Montgomery arithmetic modulo n.
class NamedOrder {
 public:
  // Usable only for a curve that passed Point::HasNamedOrder, since the operations below look the
  // order up again from p and a.
  NamedOrder(const CurveValues& curve, const EcCurveParameters& params) : curve_(curve) {
    EcCurveParameters::ToFixedBigNum(params.order, nullptr, n);
    FixedBigNum::SetZero(zero_);
    bits = FixedBigNum::BitLength(n);
    bytes = (bits + 7) / 8;
  }
  // out = (x * y + z) mod n.
  void MultiplyAdd(const FixedBigNum& x, const FixedBigNum& y, const FixedBigNum& z, FixedBigNum& out) const {
    Point::MultiplyAddModOrder(curve_.p, curve_.a, x, y, z, out);
  }
  // out = x mod n.
  void Reduce(const FixedBigNum& x, FixedBigNum& out) const { MultiplyAdd(x, FixedBigNum::One, zero_, out); }
  // Any status from the point arithmetic is dropped here, so x must already be in [1, n - 1]; both
  // callers establish that with InRange.
  void Invert(const FixedBigNum& x, FixedBigNum& out) const { Point::InvertModOrder(curve_.p, curve_.a, x, out); }
  // x in [1, n - 1].
  bool InRange(const FixedBigNum& x) const { return FixedBigNum::IsZero(x) == 0 && CompareFixed(x, n) < 0; }
  const FixedBigNum& Zero() const { return zero_; }

  FixedBigNum n;
  int bits = 0;
  int bytes = 0;

 private:
  // Held by reference: the CurveValues object must outlive this one.
  const CurveValues& curve_;
  FixedBigNum zero_;
};

// r||s of the hash under the private scalar d on a named curve.
int SignOnNamedCurve(const CurveValues& curve, const NamedOrder& order, const ByteString& privateScalar,
                     const uint8_t* hash, int32_t hashLength, RandomSource& random, ByteString& out) {
  FixedBigNum e, d;
  TruncatedDigestFixed(hash, hashLength, order.bits, e);
  EcCurveParameters::ToFixedBigNum(privateScalar, nullptr, d);
  // Unused high bits in the top word of n. An order of 521 bits in 17 words has 544 - 521 = 23, so
  // the mask below keeps 9 bits, 0x1FF. Without the mask nearly every draw for such an order would
  // be rejected.
  const int excess = order.n.length * 32 - order.bits;
  for (;;) {
    // k uniform in [1, n-1] by rejection: a reduced random value would favour
    // small nonces on orders far below a power of two.
    FixedBigNum k, x1, y1, kInverse, r, t, s;
    do {
      FixedBigNum::RandomFill(k, order.n.length, random);
      if (excess > 0) k.words[order.n.length - 1] &= 0xFFFFFFFFu >> excess;
    } while (!order.InRange(k));
    int rc = Point::ScalarMultiply(curve.gx, curve.gy, curve.p, curve.a, k, curve.reduction, x1, y1);
    // The inverse has to be taken before k is wiped. The wipe itself precedes the status test so
    // that the error exit is covered too: anyone holding k and the finished signature can solve
    // for the private scalar.
    if (rc == 0) order.Invert(k, kInverse);
    FixedBigNum::SetZero(k);
    if (rc != 0) {
      FixedBigNum::SetZero(d);
      return rc;
    }
    // A zero length is how the point arithmetic reports the point at infinity, which has no x; a
    // fresh nonce is drawn.
    if (x1.length == 0) continue;
    order.Reduce(x1, r);
    if (FixedBigNum::IsZero(r) != 0) continue;
    // ECDSA's s = k^-1 (e + d r) mod n, in two steps. Both t and kInverse would give away d when
    // combined with the public r, s and e, so they are wiped once s exists.
    order.MultiplyAdd(d, r, e, t);
    order.MultiplyAdd(kInverse, t, order.Zero(), s);
    FixedBigNum::SetZero(kInverse);
    FixedBigNum::SetZero(t);
    if (FixedBigNum::IsZero(s) != 0) continue;
    WipingStringBuffer rs;
    ByteString half;
    // Both halves are padded to the order's width, since VerifyEcdsa splits a raw signature in the
    // middle. With a 32-byte order, r = 5 becomes 31 zero bytes and then 05.
    rc = Point::EncodeFixedLength(r, order.bytes, rs);
    if (rc == 0) rc = Point::EncodeFixedLength(s, order.bytes, half);
    if (rc == 0) rc = rs.AppendString(half);
    // out is replaced only once the whole signature is assembled, so a failed encoding leaves the
    // caller's string alone.
    if (rc == 0) rc = out.CopyFrom(rs);
    // d is needed again on each retry, so it is wiped at the exits and not inside the loop.
    FixedBigNum::SetZero(d);
    return rc;
  }
}

// valid := 1 when (r, s) signs the hash under the public point (qx, qy) of a
// named curve.
int VerifyOnNamedCurve(const CurveValues& curve, const NamedOrder& order, const FixedBigNum& qx,
                       const FixedBigNum& qy, const uint8_t* hash, int32_t hashLength, const FixedBigNum& r,
                       const FixedBigNum& s, int32_t& valid) {
  // Leaves valid untouched on a refusal, which relies on the caller having set it to 0. The range
  // test also guarantees that s has an inverse.
  if (!order.InRange(r) || !order.InRange(s)) return 0;
  FixedBigNum e, w, u1, u2, px, py, v;
  TruncatedDigestFixed(hash, hashLength, order.bits, e);
  order.Invert(s, w);
  order.MultiplyAdd(e, w, order.Zero(), u1);
  order.MultiplyAdd(r, w, order.Zero(), u2);
  const int rc =
      Point::MultiplyAdd(curve.gx, curve.gy, u1, qx, qy, u2, curve.p, curve.a, curve.reduction, px, py);
  if (rc != 0) return rc;
  // Infinity can match no r, so the signature is simply invalid and the status stays 0.
  if (px.length == 0) return 0;
  // px is a residue modulo p and may be n or more, whereas r was reduced modulo n when signing;
  // the two are comparable only after this reduction.
  order.Reduce(px, v);
  valid = CompareFixed(v, r) == 0 ? 1 : 0;
  return 0;
}

}  // namespace

int EcEngine::SetKey(const EcKey& newKey) {
  // Tested before the copy, so an unusable key leaves the current one in place. The second
  // argument of CopyFrom asks for the private part as well.
  if (!newKey.IsUsable()) return ec_codes::kBadKey;
  return key.CopyFrom(newKey, 1);
}

int EcEngine::CheckCurve() {
  const EcCurveParameters* params = key.GetCurveParameters();
  // The null test must stay first. Absent parameters, invalid parameters and an unusable key all
  // share one code.
  if (params == nullptr || !params->IsValid() || !key.IsUsable()) return ec_codes::kBadKey;
  return 0;
}

// X25519 and X448 are raw curves too but only agree on secrets, so signing needs this narrower
// test than EcKey::IsRawCurve.
static bool IsEdwards(int index) { return index == EcKey::kEd25519 || index == EcKey::kEd448; }

int EcEngine::Sign(const uint8_t* data, int32_t length, ByteString& out) {
  // Edwards keys take the prehashed variant with an empty context, so data must already be the
  // message hash. Verify passes the same choice; changing one alone would make the engine refuse
  // its own signatures.
  if (IsEdwards(key.curveIndex)) return EdDsaSign(data, length, out, 1, nullptr, 0);
  if (data == nullptr || length < 1) return ec_codes::kNoData;
  // Signing uses only the scalar, yet the public coordinates are required as well, and their
  // absence is reported ahead of a missing private key.
  if (key.publicX.IsEmpty() || key.publicY.IsEmpty()) return ec_codes::kNoPublicKey;
  if (key.privateScalar.IsEmpty()) return ec_codes::kNoPrivateKey;
  return SignEcdsa(data, length, out);
}

int EcEngine::Verify(const uint8_t* data, int32_t length, const uint8_t* signature, int32_t signatureLength,
                     int32_t& valid) {
  if (IsEdwards(key.curveIndex)) return EdDsaVerify(data, length, signature, signatureLength, valid, 1, nullptr, 0);
  return VerifyEcdsa(data, length, signature, signatureLength, valid);
}

int EcEngine::EdDsaSign(const uint8_t* message, int32_t length, ByteString& out, int prehashed,
                        const uint8_t* context, int32_t contextLength) {
  const ByteString& priv = key.rawPrivateKey;
  const ByteString& pub = key.rawPublicKey;
  // An empty private key or one whose length differs from the public key's is refused before
  // either buffer is handed on.
  if (priv.IsEmpty() || priv.Length() != pub.Length()) return ec_codes::kBadKey;
  if (key.curveIndex == EcKey::kEd448) {
    return prehashed != 0 ? EdDsaEngine::SignEd448ph(message, length, 1, context, contextLength, pub.Bytes(), 57,
                                                     priv.Bytes(), priv.Length(), out)
                          : EdDsaEngine::SignEd448(message, length, context, contextLength, pub.Bytes(), 57,
                                                   priv.Bytes(), priv.Length(), out);
  }
  if (key.curveIndex != EcKey::kEd25519) return ec_codes::kBadKey;
  if (prehashed != 0) {
    return EdDsaEngine::SignEd25519ph(message, length, 1, context, contextLength, pub.Bytes(), 32, priv.Bytes(),
                                      priv.Length(), out);
  }
  // Ed25519 without a context and Ed25519ctx hash different input, so an empty context must select
  // the plain form here and in EdDsaVerify alike. Ed448 needs no such split because its one form
  // takes the context in every case.
  if (contextLength == 0) {
    return EdDsaEngine::SignEd25519(message, length, pub.Bytes(), 32, priv.Bytes(), priv.Length(), out);
  }
  return EdDsaEngine::SignEd25519ctx(message, length, context, contextLength, pub.Bytes(), 32, priv.Bytes(),
                                     priv.Length(), out);
}

int EcEngine::EdDsaVerify(const uint8_t* message, int32_t length, const uint8_t* signature,
                          int32_t signatureLength, int32_t& valid, int prehashed, const uint8_t* context,
                          int32_t contextLength) {
  // A malformed key or signature is a negative verdict and not an error: each path returns 0, and
  // valid alone carries the answer.
  valid = 0;
  const ByteString& pub = key.rawPublicKey;
  if (!IsEdwards(key.curveIndex) || pub.Length() != EcKey::FieldSizeOfCurve(key.curveIndex)) return 0;
  if (key.curveIndex == EcKey::kEd25519) {
    // Two 32-byte halves; the Ed448 signature further down is two 57-byte halves, 114 bytes. The
    // length is settled here because the calls below pass it as a constant.
    if (signatureLength != 64) return 0;
    if (prehashed != 0) {
      valid = EdDsaEngine::VerifyEd25519ph(message, length, 1, context, contextLength, pub.Bytes(), 32, signature,
                                           64);
    } else if (contextLength != 0) {
      valid = EdDsaEngine::VerifyEd25519ctx(message, length, context, contextLength, pub.Bytes(), 32, signature, 64);
    } else {
      valid = EdDsaEngine::VerifyEd25519(message, length, pub.Bytes(), 32, signature, 64);
    }
    return 0;
  }
  if (signatureLength != 114) return 0;
  valid = prehashed != 0
              ? EdDsaEngine::VerifyEd448ph(message, length, 1, context, contextLength, pub.Bytes(), 57, signature, 114)
              : EdDsaEngine::VerifyEd448(message, length, context, contextLength, pub.Bytes(), 57, signature, 114);
  return 0;
}

int EcEngine::SignEcdsa(const uint8_t* hash, int32_t hashLength, ByteString& out) {
  const EcCurveParameters* params = key.GetCurveParameters();
  if (!HasPrimeParameters(params) || key.privateScalar.IsEmpty() || EcKey::IsRawCurve(key.curveIndex))
    return ec_codes::kBadKey;
  if (CheckCurve() != 0) return ec_codes::kBadKey;
  const CurveValues curve(*params);
  if (Point::HasNamedOrder(curve.p, curve.a) != 0) {
    // The temporary NamedOrder lives until the call returns, and the curve it refers to is a local
    // of this method, so its reference stays good throughout.
    return SignOnNamedCurve(curve, NamedOrder(curve, *params), key.privateScalar, hash, hashLength, random, out);
  }
  // From here on the order is one the point arithmetic does not know, so the steps modulo n are
  // done with BigInteger.
  const BigInteger n = UnsignedFromBytes(params->order);
  const int orderBits = n.BitLength();
  const int nLen = (orderBits + 7) / 8;
  const BigInteger e = TruncatedDigest(hash, hashLength, orderBits);
  const BigInteger d = UnsignedFromBytes(key.privateScalar);
  for (;;) {
    // k uniform in [1, n-1] by rejection: a reduced random value would favour
    // small nonces on orders far below a power of two.
    BigInteger k;
    do {
      BigInteger::RandomBelow(k, n, random);
    } while (k.IsZero());
    FixedBigNum kFixed, x1, y1;
    // k is below n and so fits in nLen bytes. Both forms are kept because InvertModOrder may use
    // either.
    int rc = ToFixed(k, nLen, kFixed);
    if (rc == 0) rc = Point::ScalarMultiply(curve.gx, curve.gy, curve.p, curve.a, kFixed, curve.reduction, x1, y1);
    BigInteger r, kInverse, s;
    if (rc == 0) rc = InvertModOrder(curve, k, kFixed, n, true, kInverse);
    // Placed ahead of the status test so that the nonce's limbs are cleared on the error path as
    // well.
    FixedBigNum::SetZero(kFixed);
    if (rc != 0) return rc;
    if (x1.length == 0) continue;
    // Read at the field's width and not the order's: x1 is bounded by p, which can be longer than
    // n.
    const BigInteger x = FromFixed(x1, curve.fieldBytes, rc);
    if (rc == 0) rc = x.Mod(n, r);
    if (rc != 0) return rc;
    if (r.IsZero()) continue;
    if (rc == 0) rc = kInverse.Multiply(e.Add(d.Multiply(r))).Mod(n, s);
    if (rc != 0) return rc;
    if (s.IsZero()) continue;
    ByteString rBytes, sBytes;
    rc = ToUnsignedBytes(r, nLen, rBytes);
    if (rc == 0) rc = ToUnsignedBytes(s, nLen, sBytes);
    if (rc == 0) rc = rBytes.AppendString(sBytes);
    // Replaces the content of out, unlike DsaEngine::Sign, which appends.
    return rc != 0 ? rc : out.CopyFrom(rBytes);
  }
}

int EcEngine::VerifyEcdsa(const uint8_t* hash, int32_t hashLength, const uint8_t* signature,
                          int32_t signatureLength, int32_t& valid) {
  valid = 0;
  // Must precede the use of orderOf below, which is dereferenced without a null test of its own.
  int rc = CheckCurve();
  if (rc != 0) return rc;
  // r and s in their one valid DER encoding (ReadStrictDerSignature), else
  // as raw r||s. Raw r||s bytes can begin like a DER encoding (0x30 and a
  // length): bytes of exactly twice the order's width that are no exact DER
  // are raw. Raw bytes of any other width are refused (RFC 7518 3.4): halves
  // split at the middle of a shorter form would make a second encoding of
  // one pair.
  DerSignatureParts parts;
  const int der = signature == nullptr ? -1 : ReadStrictDerSignature(signature, signatureLength, parts);
  const EcCurveParameters* orderOf = key.GetCurveParameters();
  // A 256-bit order asks for 64 bytes and a 521-bit order for 2 * 66 = 132.
  const bool rawWidth = signatureLength == 2 * ((EcCurveParameters::BitLength(orderOf->order) + 7) / 8);
  if (der <= 0 && !rawWidth) return 0;
  // Also overwrites whatever a failed DER parse may have left in parts. The width test has already
  // made signatureLength even, so the halves are equal.
  if (der <= 0) {
    if (signature == nullptr || signatureLength <= 0) return 0;
    parts.r = signature;
    parts.rLength = signatureLength / 2;
    parts.s = signature + parts.rLength;
    parts.sLength = signatureLength - parts.rLength;
  }
  const EcCurveParameters* params = key.GetCurveParameters();
  if (!HasPrimeParameters(params) || key.publicX.IsEmpty() || key.publicY.IsEmpty()) return ec_codes::kBadKey;
  const CurveValues curve(*params);
  // An oversized or out-of-range coordinate counts as a failed verification with status 0, while
  // absent coordinates are a key error.
  if (key.publicX.Length() > curve.fieldBytes || key.publicY.Length() > curve.fieldBytes) return 0;
  FixedBigNum qx, qy;
  if (!LoadCoordinate(key.publicX, curve, qx) || !LoadCoordinate(key.publicY, curve, qy)) return 0;
  if (Point::HasNamedOrder(curve.p, curve.a) != 0) {
    FixedBigNum rFixed, sFixed;
    FixedBigNum::FromBytes(parts.r, parts.rLength, rFixed);
    FixedBigNum::FromBytes(parts.s, parts.sLength, sFixed);
    return VerifyOnNamedCurve(curve, NamedOrder(curve, *params), qx, qy, hash, hash == nullptr ? 0 : hashLength,
                              rFixed, sFixed, valid);
  }
  const BigInteger r = UnsignedFromBytes(parts.r, parts.rLength);
  const BigInteger s = UnsignedFromBytes(parts.s, parts.sLength);
  const BigInteger n = UnsignedFromBytes(params->order);
  const int nLen = (n.BitLength() + 7) / 8;
  // Zero has no inverse, and s + n would verify just as s does, giving one signature several
  // forms.
  if (r.sign <= 0 || s.sign <= 0 || r.CompareTo(n) >= 0 || s.CompareTo(n) >= 0) return 0;
  const BigInteger e = TruncatedDigest(hash, hash == nullptr ? 0 : hashLength, n.BitLength());
  BigInteger w, u1, u2;
  FixedBigNum sFixed;
  rc = ToFixed(s, nLen, sFixed);
  // The signature is public, so the false flag permits the ordinary inverse in place of the secret
  // exponentiation.
  if (rc == 0) rc = InvertModOrder(curve, s, sFixed, n, false, w);
  if (rc == 0) rc = e.Multiply(w).Mod(n, u1);
  if (rc == 0) rc = r.Multiply(w).Mod(n, u2);
  if (rc != 0) return rc;
  FixedBigNum u1Fixed, u2Fixed, px, py;
  rc = ToFixed(u1, nLen, u1Fixed);
  if (rc == 0) rc = ToFixed(u2, nLen, u2Fixed);
  if (rc == 0) {
    // For a genuine signature u1 G + u2 Q = w (e + r d) G = k G, the point whose x gave r when
    // signing.
    rc = Point::MultiplyAdd(curve.gx, curve.gy, u1Fixed, qx, qy, u2Fixed, curve.p, curve.a, curve.reduction, px, py);
  }
  if (rc != 0) return rc;
  if (px.length == 0) return 0;
  BigInteger v;
  const BigInteger x = FromFixed(px, curve.fieldBytes, rc);
  if (rc == 0) rc = x.Mod(n, v);
  if (rc != 0) return rc;
  valid = v.Equals(r) ? 1 : 0;
  return 0;
}

int EcEngine::CheckPeerKey(const EcKey& peerKey) const {
  // Each side's raw flag comes from its own curve index, because equality of the curves is tested
  // last. A missing key is therefore reported before a curve mismatch.
  const bool raw = EcKey::IsRawCurve(key.curveIndex);
  if ((raw ? key.rawPrivateKey : key.privateScalar).IsEmpty()) return ec_codes::kNoPrivateKey;
  const bool peerRaw = EcKey::IsRawCurve(peerKey.curveIndex);
  if (!peerRaw && peerKey.publicX.IsEmpty()) return ec_codes::kNoPublicKey;
  if ((peerRaw ? peerKey.rawPublicKey : peerKey.publicY).IsEmpty()) return ec_codes::kNoPublicKey;
  if (peerKey.curveIndex != key.curveIndex) return ec_codes::kCurveMismatch;
  return 0;
}

int EcEngine::Agree(const EcKey& peerKey, int32_t kind, ByteString& out) {
  if (kind != ec_codes::kRawSecret) return ec_codes::kBadKey;
  int rc = CheckCurve();
  if (rc != 0) return rc;
  rc = CheckPeerKey(peerKey);
  if (rc != 0) return rc;
  EcKey peer;
  // The working copy leaves out the peer's private part, and it gives ComputeSharedSecret the
  // non-const key it asks for without touching the caller's.
  rc = peer.CopyFrom(peerKey, 0);
  if (rc != 0) return rc;
  ByteString secret;
  rc = ComputeSharedSecret(EcKey::IsRawCurve(key.curveIndex) ? key.rawPrivateKey : key.privateScalar, peer, secret);
  if (rc != 0) return rc;
  // The secret is built locally and copied last, so a failed agreement does not change out.
  return out.CopyFrom(secret);
}

int EcEngine::ComputeSharedSecret(const ByteString& ownPrivate, EcKey& peerKey, ByteString& out) {
  const int index = peerKey.curveIndex;
  if (index == EcKey::kX25519 || index == EcKey::kX448) {
    const int size = index == EcKey::kX25519 ? 32 : 56;
    // Sized for X448, the larger of the two; X25519 fills and returns only the first 32 bytes.
    uint8_t secret[56];
    const int rc = index == EcKey::kX25519
                       ? EdwardsCurveMath::X25519(ownPrivate.Bytes(), ownPrivate.Length(), peerKey.rawPublicKey.Bytes(),
                                                  peerKey.rawPublicKey.Length(), secret, size)
                       : EdwardsCurveMath::X448(ownPrivate.Bytes(), ownPrivate.Length(), peerKey.rawPublicKey.Bytes(),
                                                peerKey.rawPublicKey.Length(), secret, size);
    if (rc != 0) return rc;
    return out.Assign(secret, size);
  }
  // Edwards keys have no agreement; they reach no prime-curve arithmetic.
  if (EcKey::IsRawCurve(index)) return ec_codes::kBadKey;
  // The shared secret is the x coordinate alone; y is computed by AgreeRaw and dropped here.
  ByteString y;
  return AgreeRaw(ownPrivate, peerKey, out, y);
}

int EcEngine::AgreeRaw(const ByteString& ownPrivate, EcKey& peerKey, ByteString& outX, ByteString& outY) {
  const EcCurveParameters* params = peerKey.GetCurveParameters();
  if (!HasPrimeParameters(params)) return ec_codes::kBadKey;
  const CurveValues curve(*params);
  FixedBigNum qx, qy, d, px, py;
  if (!LoadCoordinate(peerKey.publicX, curve, qx) || !LoadCoordinate(peerKey.publicY, curve, qy))
    return ec_codes::kBadKey;
  // A point off the curve would put the multiplication in a different group, possibly one with
  // small subgroups where the result reveals the scalar's remainder. This check must therefore
  // come before d is used.
  if (Point::IsOnCurve(qx, qy, curve.a, curve.b, curve.p, curve.reduction) != 1) return ec_codes::kBadKey;
  EcCurveParameters::ToFixedBigNum(ownPrivate, nullptr, d);
  int rc = Point::ScalarMultiply(qx, qy, curve.p, curve.a, d, curve.reduction, px, py);
  FixedBigNum::SetZero(d);
  if (rc != 0) return rc;
  // The point at infinity has no x to share.
  if (px.length == 0) return ec_codes::kBadKey;
  // Fixed width keeps leading zero bytes, so both parties get the same string: on a 32-byte field
  // an x of 31 significant bytes still yields 32.
  rc = Point::EncodeFixedLength(px, curve.fieldBytes, outX);
  if (rc == 0) rc = Point::EncodeFixedLength(py, curve.fieldBytes, outY);
  return rc;
}

int EcEngine::GenerateKey(int32_t withPrivate, EcKey& out) {
  const bool hasPublic = EcKey::IsRawCurve(key.curveIndex) ? !key.rawPublicKey.IsEmpty()
                                                            : !key.publicX.IsEmpty() && !key.publicY.IsEmpty();
  // Generation happens only when the public half is absent, and it fills the engine's own key.
  // Later calls therefore return that same key, with its private part only when withPrivate asks
  // for it.
  if (!hasPublic && EcKey::Generate(key.curveIndex, key) != 0) return ec_codes::kGenerateFailed;
  return out.CopyFrom(key, withPrivate);
}

}  // namespace velquor

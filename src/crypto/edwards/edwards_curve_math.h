// The arithmetic behind X25519, X448, Ed25519 and Ed448: point forms of
// edwards25519 and edwards448, scalars modulo the two group orders, and the
// two Diffie-Hellman functions. Everything is a static operation on
// caller-owned fixed-size values; nothing allocates per call. Operations on
// secret data (the ladders, the fixed-base multiplications, the scalar
// arithmetic) run in constant time; those named Vartime, the decoders and the
// Ed448 comb and window multiplications are for public data only.
#pragma once

#include <cstdint>

#include "crypto/edwards/fe25519.h"
#include "crypto/edwards/fe448.h"

namespace velquor {

// edwards25519 points. Projective: x = X/Z, y = Y/Z.
struct Ed25519ProjectivePoint {
  Fe25519 X, Y, Z;
};
// Extended: also X·Y = Z·T.
struct Ed25519ExtendedPoint {
  Fe25519 X, Y, Z, T;
};
// The output of additions and doublings: x = X/Z, y = Y/T.
struct Ed25519CompletedPoint {
  Fe25519 X, Y, Z, T;
};
// An affine point as y+x, y-x, 2d·x·y: the form of the constant tables.
struct Ed25519PrecomputedPoint {
  Fe25519 yPlusX, yMinusX, xy2d;
};
// A variable point that is added repeatedly: Y+X, Y-X, Z, 2d·T.
struct Ed25519CachedPoint {
  Fe25519 YPlusX, YMinusX, Z, T2d;
};

// A point of edwards448 (x² + y² = 1 - 39081·x²·y²): x = X/Z, y = Y/Z; T and
// U are scratch that decoding sets to x and y.
struct Ed448Point {
  Fe448 X, Y, Z, T, U;
};
// A point of the twisted curve -x² + y² = 1 - 39082·x²·y²: x = X/Z, y = Y/Z
// and T·U = X·Y/Z.
struct Ed448TwistedPoint {
  Fe448 X, Y, Z, T, U;
};
// Y - X, Y + X, 2d'·T·U and 2Z of a twisted point: how a variable point is added.
struct Ed448TwistedProjectiveAddend {
  Fe448 a, b, c, z;
};
// A projective addend divided by its z: the form of the comb table entries.
struct Ed448TwistedAddend {
  Fe448 a, b, c;
};

// A modulus m = 2^(32·(wordCount-1) + topShift) - c, with c given by its
// little-endian 32-bit words. topShift 0 means the whole top word.
struct ScalarModulus {
  int32_t wordCount;
  uint32_t topShift;
  int32_t lowWordCount;
  const uint32_t* lowWords;
};

// The order of the Ed448 base point: 2^446 - c, 14 words.
extern const ScalarModulus Ed448ScalarModulus;

class EdwardsCurveMath {
 public:
  static constexpr int kBadLength = 0x90001;    // a buffer or scalar of the wrong size
  static constexpr int kZeroResult = 0x90002;   // the Diffie-Hellman output is all zero
  static constexpr int kRangeFailure = 0x90003; // an internal range check failed

  // --- X25519 and X448 ---------------------------------------------------
  // out = X25519(scalar, u): every length must be 32 (0x90001, nothing
  // written). The base point u = 9 takes the fixed-base path; other u take
  // the ladder, which answers 0x90002 (and writes zeros) for an all-zero
  // result.
  static int X25519(const uint8_t* scalar, int scalarLength, const uint8_t* u, int uLength, uint8_t* out,
                    int outLength);
  static int X25519Ladder(const uint8_t* scalar, int scalarLength, const uint8_t* u, int uLength, uint8_t* out,
                          int outLength);
  // The same with 56-byte values; the base point is u = 5.
  static int X448(const uint8_t* scalar, int scalarLength, const uint8_t* u, int uLength, uint8_t* out, int outLength);
  static int X448Ladder(const uint8_t* scalar, int scalarLength, const uint8_t* u, int uLength, uint8_t* out,
                        int outLength);

  // --- edwards25519 --------------------------------------------------------
  // 1 when the 32 bytes are a canonical encoding of a curve point, with
  // point = the negation of that point; 0 otherwise (point unspecified).
  // Refused: a buffer shorter than 32 bytes, y >= p (a non-canonical
  // encoding), and x = 0 with the sign bit set (RFC 8032 section 5.1.3).
  static int Ed25519DecodeNegated(Ed25519ExtendedPoint& point, const uint8_t* bytes, int length);
  // The 32-byte encoding: 0, or 0x90001 when length < 32.
  static int Ed25519Encode(uint8_t* bytes, int length, const Ed25519ExtendedPoint& point);
  // The same for a projective point: 0, or 0x90001 unless length is 32.
  static int Ed25519EncodeProjective(uint8_t* bytes, int length, const Ed25519ProjectivePoint& point);
  // point = a·B for a 32-byte little-endian a below 2^255, in constant time:
  // 0, or 0x90001 when length < 32.
  static int Ed25519MultiplyBase(Ed25519ExtendedPoint& point, const uint8_t* scalar, int length);
  // result = a·A + b·B for 32-byte scalars; variable time, public data only.
  static void Ed25519DoubleMultiplyVartime(Ed25519ProjectivePoint& result, const uint8_t* a, int aLength,
                                           const Ed25519ExtendedPoint& A, const uint8_t* b, int bLength);

  // --- scalars ---------------------------------------------------------------
  // s[0..31] = (64-byte s) mod L25519: 0, or 0x90001 when length < 64.
  static int Ed25519ReduceScalar(uint8_t* s, int length);
  // s = (a·b + c) mod L25519: 0, or 0x90001 when a length is below 32.
  static int Ed25519MultiplyAddScalars(uint8_t* s, int sLength, const uint8_t* a, int aLength, const uint8_t* b,
                                       int bLength, const uint8_t* c, int cLength);
  // Loads the modulus-sized little-endian scalar into wordCount words:
  // 0xFFFFFFFF when the value is below m, else 0.
  static uint32_t DecodeScalar(uint32_t* words, const uint8_t* bytes, const ScalarModulus& modulus);
  // words[0..n-1] = (byteCount bytes) mod m: 0, or 0x90003 above 4096 bytes.
  static int DecodeReduceScalar(uint32_t* words, const uint8_t* bytes, int byteCount, const ScalarModulus& modulus);
  // Reduces words[0..wordCount-1] with topWord above them in place: 0, or
  // 0x90003 for a top word wider than the shift or a bad descriptor.
  static int ReduceScalar(uint32_t* words, int wordCount, uint32_t topWord, const ScalarModulus& modulus);
  // out = (a·b + (add ? out : 0)) mod m in out[0..n-1], out[n..outWords-1]
  // zeroed: 0, or 0x90003 for sizes above 64 working words.
  static int MultiplyAddScalars(uint32_t* out, int outWords, const uint32_t* a, int aWords, const uint32_t* b,
                                int bWords, const ScalarModulus& modulus, int add);

  // --- edwards448 ------------------------------------------------------------
  // 1 when the first 57 bytes are a canonical encoding of a point of E, 0
  // otherwise: short buffer, y >= p (which includes any of bits 0-6 of byte
  // 56 set), no square root, x = 0 with the sign set (RFC 8032 5.2.3).
  static int Ed448Decode(Ed448Point& point, const uint8_t* bytes, int length);
  // The 57-byte encoding: 0, or 0x90001 when length < 57.
  static int Ed448Encode(uint8_t* bytes, int length, const Ed448Point& point);
  // point = k·B for the 448-bit little-endian word array, all bits used, in
  // constant time: 0, or 0x90001 unless wordCount is 14.
  static int Ed448MultiplyBase(Ed448Point& point, const uint32_t* scalarWords, int wordCount);
  // point = k'·φ(B) with k' ≡ k (mod L448), for a public 14-word k of at most
  // bitCount bits: 1, or 0 for bitCount above 448 or an unbuildable table.
  static int Ed448CombMultiplyBase(Ed448TwistedPoint& point, const uint32_t* scalarWords, int bitCount);
  // point = k'·point with k' ≡ k (mod L448), for a public 14-word k.
  static void Ed448TwistedMultiply(Ed448TwistedPoint& point, const uint32_t* scalarWords);
  // The map from E to the twisted curve (a homomorphism up to 2-torsion).
  static void Ed448ToTwisted(Ed448TwistedPoint& twisted, const Ed448Point& point);
  static void Ed448TwistedToAddend(Ed448TwistedProjectiveAddend& addend, const Ed448TwistedPoint& twisted);
  static void Ed448TwistedAdd(Ed448TwistedPoint& twisted, const Ed448TwistedProjectiveAddend& addend);
  static void Ed448TwistedDouble(Ed448TwistedPoint& twisted);
  // 1 when p and q are the same projective point, else 0.
  static int Ed448TwistedEqual(const Ed448TwistedPoint& p, const Ed448TwistedPoint& q);
};

}  // namespace velquor

// Constant-time AES for processors without AES instructions. The state is
// kept as 16 bytes; SubBytes transposes them into eight bit planes (plane i
// holds bit i of every byte), runs the S-box as a boolean circuit of 113
// gates on all sixteen bytes at once (Boyar and Peralta's), and transposes
// back. ShiftRows is a fixed byte permutation and MixColumns works on packed
// columns with masks, so no memory address and no branch depends on the key
// or the data.
#include <cstring>

#include "crypto/cipher/aes/aes_accel.h"

namespace velquor {

namespace {

// Transposes the 8x8 bit matrix whose row j is byte j of x.
inline uint64_t Transpose8(uint64_t x) {
  uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
  x ^= t ^ (t << 7);
  t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
  x ^= t ^ (t << 14);
  t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
  x ^= t ^ (t << 28);
  return x;
}

// The S-box circuit on bit planes: q[i] holds bit i of each byte.
inline void SboxPlanes(uint32_t q[8]) {
  const uint32_t x0 = q[7], x1 = q[6], x2 = q[5], x3 = q[4], x4 = q[3], x5 = q[2], x6 = q[1], x7 = q[0];
  // Top linear transformation.
  const uint32_t y14 = x3 ^ x5, y13 = x0 ^ x6, y9 = x0 ^ x3, y8 = x0 ^ x5, t0 = x1 ^ x2;
  const uint32_t y1 = t0 ^ x7, y4 = y1 ^ x3, y12 = y13 ^ y14, y2 = y1 ^ x0, y5 = y1 ^ x6;
  const uint32_t y3 = y5 ^ y8, t1 = x4 ^ y12, y15 = t1 ^ x5, y20 = t1 ^ x1, y6 = y15 ^ x7;
  const uint32_t y10 = y15 ^ t0, y11 = y20 ^ y9, y7 = x7 ^ y11, y17 = y10 ^ y11, y19 = y10 ^ y8;
  const uint32_t y16 = t0 ^ y11, y21 = y13 ^ y16, y18 = x0 ^ y16;
  // Non-linear section.
  const uint32_t t2 = y12 & y15, t3 = y3 & y6, t4 = t3 ^ t2, t5 = y4 & x7, t6 = t5 ^ t2;
  const uint32_t t7 = y13 & y16, t8 = y5 & y1, t9 = t8 ^ t7, t10 = y2 & y7, t11 = t10 ^ t7;
  const uint32_t t12 = y9 & y11, t13 = y14 & y17, t14 = t13 ^ t12, t15 = y8 & y10, t16 = t15 ^ t12;
  const uint32_t t17 = t4 ^ t14, t18 = t6 ^ t16, t19 = t9 ^ t14, t20 = t11 ^ t16;
  const uint32_t t21 = t17 ^ y20, t22 = t18 ^ y19, t23 = t19 ^ y21, t24 = t20 ^ y18;
  const uint32_t t25 = t21 ^ t22, t26 = t21 & t23, t27 = t24 ^ t26, t28 = t25 & t27, t29 = t28 ^ t22;
  const uint32_t t30 = t23 ^ t24, t31 = t22 ^ t26, t32 = t31 & t30, t33 = t32 ^ t24, t34 = t23 ^ t33;
  const uint32_t t35 = t27 ^ t33, t36 = t24 & t35, t37 = t36 ^ t34, t38 = t27 ^ t36, t39 = t29 & t38;
  const uint32_t t40 = t25 ^ t39, t41 = t40 ^ t37, t42 = t29 ^ t33, t43 = t29 ^ t40, t44 = t33 ^ t37;
  const uint32_t t45 = t42 ^ t41;
  const uint32_t z0 = t44 & y15, z1 = t37 & y6, z2 = t33 & x7, z3 = t43 & y16, z4 = t40 & y1;
  const uint32_t z5 = t29 & y7, z6 = t42 & y11, z7 = t45 & y17, z8 = t41 & y10, z9 = t44 & y12;
  const uint32_t z10 = t37 & y3, z11 = t33 & y4, z12 = t43 & y13, z13 = t40 & y5, z14 = t29 & y2;
  const uint32_t z15 = t42 & y9, z16 = t45 & y14, z17 = t41 & y8;
  // Bottom linear transformation.
  const uint32_t t46 = z15 ^ z16, t47 = z10 ^ z11, t48 = z5 ^ z13, t49 = z9 ^ z10, t50 = z2 ^ z12;
  const uint32_t t51 = z2 ^ z5, t52 = z7 ^ z8, t53 = z0 ^ z3, t54 = z6 ^ z7, t55 = z16 ^ z17;
  const uint32_t t56 = z12 ^ t48, t57 = t50 ^ t53, t58 = z4 ^ t46, t59 = z3 ^ t54, t60 = t46 ^ t57;
  const uint32_t t61 = z14 ^ t57, t62 = t52 ^ t58, t63 = t49 ^ t58, t64 = z4 ^ t59, t65 = t61 ^ t62;
  const uint32_t t66 = z1 ^ t63;
  const uint32_t s0 = t59 ^ t63, s6 = t56 ^ ~t62, s7 = t48 ^ ~t60, t67 = t64 ^ t65;
  const uint32_t s3 = t53 ^ t66, s4 = t51 ^ t66, s5 = t47 ^ t65, s1 = t64 ^ ~s3, s2 = t55 ^ ~t67;
  q[7] = s0;
  q[6] = s1;
  q[5] = s2;
  q[4] = s3;
  q[3] = s4;
  q[2] = s5;
  q[1] = s6;
  q[0] = s7;
}

// The S-box on each of the 16 bytes.
inline void SubBytes(uint8_t s[16]) {
  uint64_t lo, hi;
  std::memcpy(&lo, s, 8);
  std::memcpy(&hi, s + 8, 8);
  lo = Transpose8(lo);  // byte i: bit i of bytes 0-7
  hi = Transpose8(hi);
  uint32_t q[8];
  for (int i = 0; i < 8; ++i) {
    q[i] = static_cast<uint32_t>((lo >> (8 * i)) & 0xFF) | (static_cast<uint32_t>((hi >> (8 * i)) & 0xFF) << 8);
  }
  SboxPlanes(q);
  lo = 0;
  hi = 0;
  for (int i = 0; i < 8; ++i) {
    lo |= static_cast<uint64_t>(q[i] & 0xFF) << (8 * i);
    hi |= static_cast<uint64_t>((q[i] >> 8) & 0xFF) << (8 * i);
  }
  lo = Transpose8(lo);
  hi = Transpose8(hi);
  std::memcpy(s, &lo, 8);
  std::memcpy(s + 8, &hi, 8);
}

// Packed-byte helpers on the four bytes of a column (byte r at bits 8r).
inline uint32_t XTime4(uint32_t x) { return ((x & 0x7F7F7F7Fu) << 1) ^ (((x >> 7) & 0x01010101u) * 0x1B); }
inline uint32_t Ror(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
inline uint32_t RotlBytes(uint32_t x, int n) {
  const uint32_t keep = (0xFFu >> n) * 0x01010101u;
  return ((x & keep) << n) | ((x >> (8 - n)) & ~(keep << n));
}
// Inverse of the S-box's affine map on each byte.
inline uint32_t InvAffine4(uint32_t x) { return RotlBytes(x, 1) ^ RotlBytes(x, 3) ^ RotlBytes(x, 6) ^ 0x05050505u; }

inline uint32_t MixColumn(uint32_t x) {
  const uint32_t r8 = Ror(x, 8);
  return XTime4(x ^ r8) ^ r8 ^ Ror(x, 16) ^ Ror(x, 24);
}

inline uint32_t InvMixColumn(uint32_t x) {
  // InvMixColumns = MixColumns after adding 4*(b0 ^ b2) to b0, b2 and 4*(b1 ^ b3) to b1, b3.
  const uint32_t u = XTime4(XTime4(x ^ Ror(x, 16)));
  return MixColumn(x ^ u);
}

inline void AddRoundKey(uint8_t s[16], const uint32_t* rk) {
  for (int c = 0; c < 4; ++c) {
    s[4 * c] ^= static_cast<uint8_t>(rk[c] >> 24);
    s[4 * c + 1] ^= static_cast<uint8_t>(rk[c] >> 16);
    s[4 * c + 2] ^= static_cast<uint8_t>(rk[c] >> 8);
    s[4 * c + 3] ^= static_cast<uint8_t>(rk[c]);
  }
}

inline void ShiftRows(uint8_t s[16], bool inverse) {
  uint8_t t[16];
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      const int from = inverse ? (c - r + 4) & 3 : (c + r) & 3;
      t[r + 4 * c] = s[r + 4 * from];
    }
  }
  std::memcpy(s, t, 16);
}

inline void MixColumns(uint8_t s[16], bool inverse) {
  for (int c = 0; c < 4; ++c) {
    uint32_t x;
    std::memcpy(&x, s + 4 * c, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    x = __builtin_bswap32(x);
#endif
    x = inverse ? InvMixColumn(x) : MixColumn(x);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    x = __builtin_bswap32(x);
#endif
    std::memcpy(s + 4 * c, &x, 4);
  }
}

// Applies the inverse affine map to each byte of the state.
inline void InvAffineBytes(uint8_t s[16]) {
  for (int c = 0; c < 4; ++c) {
    uint32_t x;
    std::memcpy(&x, s + 4 * c, 4);
    x = InvAffine4(x);
    std::memcpy(s + 4 * c, &x, 4);
  }
}

// InvSubBytes: S^-1 = A^-1 o S o A^-1 with A the S-box's affine map, since
// S(z) = A(z^-1) gives z^-1 = A^-1(S(z)).
inline void InvSubBytes(uint8_t s[16]) {
  InvAffineBytes(s);
  SubBytes(s);
  InvAffineBytes(s);
}

}  // namespace

uint32_t AesCtSubWord(uint32_t w) {
  uint8_t s[16] = {};
  s[0] = static_cast<uint8_t>(w >> 24);
  s[1] = static_cast<uint8_t>(w >> 16);
  s[2] = static_cast<uint8_t>(w >> 8);
  s[3] = static_cast<uint8_t>(w);
  SubBytes(s);
  return (static_cast<uint32_t>(s[0]) << 24) | (static_cast<uint32_t>(s[1]) << 16) |
         (static_cast<uint32_t>(s[2]) << 8) | s[3];
}

uint32_t AesCtInvMixColumnWord(uint32_t w) { return __builtin_bswap32(InvMixColumn(__builtin_bswap32(w))); }

void AesCtEncryptBlock(const uint32_t* rk, int rounds, const uint8_t* in, uint8_t* out) {
  uint8_t s[16];
  std::memcpy(s, in, 16);
  AddRoundKey(s, rk);
  for (int r = 1; r < rounds; ++r) {
    SubBytes(s);
    ShiftRows(s, false);
    MixColumns(s, false);
    AddRoundKey(s, rk + 4 * r);
  }
  SubBytes(s);
  ShiftRows(s, false);
  AddRoundKey(s, rk + 4 * rounds);
  std::memcpy(out, s, 16);
}

void AesCtDecryptBlock(const uint32_t* rk, int rounds, const uint8_t* in, uint8_t* out) {
  uint8_t s[16];
  std::memcpy(s, in, 16);
  AddRoundKey(s, rk);
  for (int r = 1; r < rounds; ++r) {
    InvSubBytes(s);
    ShiftRows(s, true);
    MixColumns(s, true);
    AddRoundKey(s, rk + 4 * r);
  }
  InvSubBytes(s);
  ShiftRows(s, true);
  AddRoundKey(s, rk + 4 * rounds);
  std::memcpy(out, s, 16);
}

}  // namespace velquor

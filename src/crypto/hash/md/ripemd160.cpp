// RIPEMD-160 compression: both lines of 80 steps unrolled.
#include "crypto/hash/md/ripemd160.h"

#include <cstring>

#include "crypto/byte_order.h"
#include "crypto/hash/block_buffer.h"

namespace velquor {

using byte_order::LoadLe32;
using byte_order::Rotl32;
using byte_order::StoreLe32;

void Ripemd160Hash::Init() {
  // The length is kept as a 64-bit byte count in two halves and turned into bits only in Final.
  byteCountLow = 0;
  byteCountHigh = 0;
  // Number of bytes waiting in block, 0 to 63. It must agree with the byte count modulo 64, so
  // both are reset together.
  index = 0;
  std::memset(block, 0, sizeof block);
  h[0] = 0x67452301u;
  h[1] = 0xEFCDAB89u;
  h[2] = 0x98BADCFEu;
  h[3] = 0x10325476u;
  h[4] = 0xC3D2E1F0u;
  std::memset(digest, 0, sizeof digest);
}

// Parity of the three inputs. The left line uses the five functions in the order F1 to F5, the
// right line in the order F5 to F1.
#define RMD_F1(x, y, z) ((x) ^ (y) ^ (z))
// Choice by x: the bit of y where x is 1, the bit of z where x is 0.
#define RMD_F2(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
// Where y is 1 this gives x ^ z, where y is 0 it gives the inverse of z.
#define RMD_F3(x, y, z) (((x) | ~(y)) ^ (z))
// Choice by z: the bit of x where z is 1, the bit of y where z is 0.
#define RMD_F4(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
// F3 with the roles moved round by one: where z is 1 this gives x ^ y, where z is 0 the inverse of
// x.
#define RMD_F5(x, y, z) ((x) ^ ((y) | ~(z)))
// Changes two registers: a gets the new value, and c is rotated by 10. The rotation must come
// second, because f reads c unrotated. Instead of shifting five values along, the next use names
// the registers one place further on (la first, then le, ld, lc, lb), so the names line up again
// after five steps. It expands to two statements and needs braces under an if or a loop.
#define RMD_STEP(f, a, b, c, d, e, m, k, s) \
  a = Rotl32(a + f(b, c, d) + (m) + (k), s) + e; \
  c = Rotl32(c, 10);

// Takes 16 decoded words rather than bytes, so that Final can put the message length straight into
// words 14 and 15. Byte input comes in through CompressBytes.
void Ripemd160Hash::Compress(const uint32_t x[16]) {
  // Both lines start from the same chaining value and never read each other's registers; they meet
  // only in the sums at the end. h itself stays untouched until then.
  uint32_t la = h[0], lb = h[1], lc = h[2], ld = h[3], le = h[4];
  uint32_t ra = la, rb = lb, rc = lc, rd = ld, re = le;

    // The first 80 steps are the left line, the next 80 the right line, each in five rounds of 16
    // with one function and one constant per round. Every round uses each of the 16 words once:
    // the left line begins in plain order, the right line begins at word 5 and goes on by 9 modulo
    // 16 (5, 14, 7, 0). As 16 is one more than a multiple of 5, each round starts one register
    // name further on, and after 80 steps the names are back in their first positions.
    RMD_STEP(RMD_F1, la, lb, lc, ld, le, x[0], 0x00000000u, 11)
    RMD_STEP(RMD_F1, le, la, lb, lc, ld, x[1], 0x00000000u, 14)
    RMD_STEP(RMD_F1, ld, le, la, lb, lc, x[2], 0x00000000u, 15)
    RMD_STEP(RMD_F1, lc, ld, le, la, lb, x[3], 0x00000000u, 12)
    RMD_STEP(RMD_F1, lb, lc, ld, le, la, x[4], 0x00000000u, 5)
    RMD_STEP(RMD_F1, la, lb, lc, ld, le, x[5], 0x00000000u, 8)
    RMD_STEP(RMD_F1, le, la, lb, lc, ld, x[6], 0x00000000u, 7)
    RMD_STEP(RMD_F1, ld, le, la, lb, lc, x[7], 0x00000000u, 9)
    RMD_STEP(RMD_F1, lc, ld, le, la, lb, x[8], 0x00000000u, 11)
    RMD_STEP(RMD_F1, lb, lc, ld, le, la, x[9], 0x00000000u, 13)
    RMD_STEP(RMD_F1, la, lb, lc, ld, le, x[10], 0x00000000u, 14)
    RMD_STEP(RMD_F1, le, la, lb, lc, ld, x[11], 0x00000000u, 15)
    RMD_STEP(RMD_F1, ld, le, la, lb, lc, x[12], 0x00000000u, 6)
    RMD_STEP(RMD_F1, lc, ld, le, la, lb, x[13], 0x00000000u, 7)
    RMD_STEP(RMD_F1, lb, lc, ld, le, la, x[14], 0x00000000u, 9)
    RMD_STEP(RMD_F1, la, lb, lc, ld, le, x[15], 0x00000000u, 8)

    RMD_STEP(RMD_F2, le, la, lb, lc, ld, x[7], 0x5A827999u, 7)
    RMD_STEP(RMD_F2, ld, le, la, lb, lc, x[4], 0x5A827999u, 6)
    RMD_STEP(RMD_F2, lc, ld, le, la, lb, x[13], 0x5A827999u, 8)
    RMD_STEP(RMD_F2, lb, lc, ld, le, la, x[1], 0x5A827999u, 13)
    RMD_STEP(RMD_F2, la, lb, lc, ld, le, x[10], 0x5A827999u, 11)
    RMD_STEP(RMD_F2, le, la, lb, lc, ld, x[6], 0x5A827999u, 9)
    RMD_STEP(RMD_F2, ld, le, la, lb, lc, x[15], 0x5A827999u, 7)
    RMD_STEP(RMD_F2, lc, ld, le, la, lb, x[3], 0x5A827999u, 15)
    RMD_STEP(RMD_F2, lb, lc, ld, le, la, x[12], 0x5A827999u, 7)
    RMD_STEP(RMD_F2, la, lb, lc, ld, le, x[0], 0x5A827999u, 12)
    RMD_STEP(RMD_F2, le, la, lb, lc, ld, x[9], 0x5A827999u, 15)
    RMD_STEP(RMD_F2, ld, le, la, lb, lc, x[5], 0x5A827999u, 9)
    RMD_STEP(RMD_F2, lc, ld, le, la, lb, x[2], 0x5A827999u, 11)
    RMD_STEP(RMD_F2, lb, lc, ld, le, la, x[14], 0x5A827999u, 7)
    RMD_STEP(RMD_F2, la, lb, lc, ld, le, x[11], 0x5A827999u, 13)
    RMD_STEP(RMD_F2, le, la, lb, lc, ld, x[8], 0x5A827999u, 12)

    RMD_STEP(RMD_F3, ld, le, la, lb, lc, x[3], 0x6ED9EBA1u, 11)
    RMD_STEP(RMD_F3, lc, ld, le, la, lb, x[10], 0x6ED9EBA1u, 13)
    RMD_STEP(RMD_F3, lb, lc, ld, le, la, x[14], 0x6ED9EBA1u, 6)
    RMD_STEP(RMD_F3, la, lb, lc, ld, le, x[4], 0x6ED9EBA1u, 7)
    RMD_STEP(RMD_F3, le, la, lb, lc, ld, x[9], 0x6ED9EBA1u, 14)
    RMD_STEP(RMD_F3, ld, le, la, lb, lc, x[15], 0x6ED9EBA1u, 9)
    RMD_STEP(RMD_F3, lc, ld, le, la, lb, x[8], 0x6ED9EBA1u, 13)
    RMD_STEP(RMD_F3, lb, lc, ld, le, la, x[1], 0x6ED9EBA1u, 15)
    RMD_STEP(RMD_F3, la, lb, lc, ld, le, x[2], 0x6ED9EBA1u, 14)
    RMD_STEP(RMD_F3, le, la, lb, lc, ld, x[7], 0x6ED9EBA1u, 8)
    RMD_STEP(RMD_F3, ld, le, la, lb, lc, x[0], 0x6ED9EBA1u, 13)
    RMD_STEP(RMD_F3, lc, ld, le, la, lb, x[6], 0x6ED9EBA1u, 6)
    RMD_STEP(RMD_F3, lb, lc, ld, le, la, x[13], 0x6ED9EBA1u, 5)
    RMD_STEP(RMD_F3, la, lb, lc, ld, le, x[11], 0x6ED9EBA1u, 12)
    RMD_STEP(RMD_F3, le, la, lb, lc, ld, x[5], 0x6ED9EBA1u, 7)
    RMD_STEP(RMD_F3, ld, le, la, lb, lc, x[12], 0x6ED9EBA1u, 5)

    RMD_STEP(RMD_F4, lc, ld, le, la, lb, x[1], 0x8F1BBCDCu, 11)
    RMD_STEP(RMD_F4, lb, lc, ld, le, la, x[9], 0x8F1BBCDCu, 12)
    RMD_STEP(RMD_F4, la, lb, lc, ld, le, x[11], 0x8F1BBCDCu, 14)
    RMD_STEP(RMD_F4, le, la, lb, lc, ld, x[10], 0x8F1BBCDCu, 15)
    RMD_STEP(RMD_F4, ld, le, la, lb, lc, x[0], 0x8F1BBCDCu, 14)
    RMD_STEP(RMD_F4, lc, ld, le, la, lb, x[8], 0x8F1BBCDCu, 15)
    RMD_STEP(RMD_F4, lb, lc, ld, le, la, x[12], 0x8F1BBCDCu, 9)
    RMD_STEP(RMD_F4, la, lb, lc, ld, le, x[4], 0x8F1BBCDCu, 8)
    RMD_STEP(RMD_F4, le, la, lb, lc, ld, x[13], 0x8F1BBCDCu, 9)
    RMD_STEP(RMD_F4, ld, le, la, lb, lc, x[3], 0x8F1BBCDCu, 14)
    RMD_STEP(RMD_F4, lc, ld, le, la, lb, x[7], 0x8F1BBCDCu, 5)
    RMD_STEP(RMD_F4, lb, lc, ld, le, la, x[15], 0x8F1BBCDCu, 6)
    RMD_STEP(RMD_F4, la, lb, lc, ld, le, x[14], 0x8F1BBCDCu, 8)
    RMD_STEP(RMD_F4, le, la, lb, lc, ld, x[5], 0x8F1BBCDCu, 6)
    RMD_STEP(RMD_F4, ld, le, la, lb, lc, x[6], 0x8F1BBCDCu, 5)
    RMD_STEP(RMD_F4, lc, ld, le, la, lb, x[2], 0x8F1BBCDCu, 12)

    RMD_STEP(RMD_F5, lb, lc, ld, le, la, x[4], 0xA953FD4Eu, 9)
    RMD_STEP(RMD_F5, la, lb, lc, ld, le, x[0], 0xA953FD4Eu, 15)
    RMD_STEP(RMD_F5, le, la, lb, lc, ld, x[5], 0xA953FD4Eu, 5)
    RMD_STEP(RMD_F5, ld, le, la, lb, lc, x[9], 0xA953FD4Eu, 11)
    RMD_STEP(RMD_F5, lc, ld, le, la, lb, x[7], 0xA953FD4Eu, 6)
    RMD_STEP(RMD_F5, lb, lc, ld, le, la, x[12], 0xA953FD4Eu, 8)
    RMD_STEP(RMD_F5, la, lb, lc, ld, le, x[2], 0xA953FD4Eu, 13)
    RMD_STEP(RMD_F5, le, la, lb, lc, ld, x[10], 0xA953FD4Eu, 12)
    RMD_STEP(RMD_F5, ld, le, la, lb, lc, x[14], 0xA953FD4Eu, 5)
    RMD_STEP(RMD_F5, lc, ld, le, la, lb, x[1], 0xA953FD4Eu, 12)
    RMD_STEP(RMD_F5, lb, lc, ld, le, la, x[3], 0xA953FD4Eu, 13)
    RMD_STEP(RMD_F5, la, lb, lc, ld, le, x[8], 0xA953FD4Eu, 14)
    RMD_STEP(RMD_F5, le, la, lb, lc, ld, x[11], 0xA953FD4Eu, 11)
    RMD_STEP(RMD_F5, ld, le, la, lb, lc, x[6], 0xA953FD4Eu, 8)
    RMD_STEP(RMD_F5, lc, ld, le, la, lb, x[15], 0xA953FD4Eu, 5)
    RMD_STEP(RMD_F5, lb, lc, ld, le, la, x[13], 0xA953FD4Eu, 6)

    RMD_STEP(RMD_F5, ra, rb, rc, rd, re, x[5], 0x50A28BE6u, 8)
    RMD_STEP(RMD_F5, re, ra, rb, rc, rd, x[14], 0x50A28BE6u, 9)
    RMD_STEP(RMD_F5, rd, re, ra, rb, rc, x[7], 0x50A28BE6u, 9)
    RMD_STEP(RMD_F5, rc, rd, re, ra, rb, x[0], 0x50A28BE6u, 11)
    RMD_STEP(RMD_F5, rb, rc, rd, re, ra, x[9], 0x50A28BE6u, 13)
    RMD_STEP(RMD_F5, ra, rb, rc, rd, re, x[2], 0x50A28BE6u, 15)
    RMD_STEP(RMD_F5, re, ra, rb, rc, rd, x[11], 0x50A28BE6u, 15)
    RMD_STEP(RMD_F5, rd, re, ra, rb, rc, x[4], 0x50A28BE6u, 5)
    RMD_STEP(RMD_F5, rc, rd, re, ra, rb, x[13], 0x50A28BE6u, 7)
    RMD_STEP(RMD_F5, rb, rc, rd, re, ra, x[6], 0x50A28BE6u, 7)
    RMD_STEP(RMD_F5, ra, rb, rc, rd, re, x[15], 0x50A28BE6u, 8)
    RMD_STEP(RMD_F5, re, ra, rb, rc, rd, x[8], 0x50A28BE6u, 11)
    RMD_STEP(RMD_F5, rd, re, ra, rb, rc, x[1], 0x50A28BE6u, 14)
    RMD_STEP(RMD_F5, rc, rd, re, ra, rb, x[10], 0x50A28BE6u, 14)
    RMD_STEP(RMD_F5, rb, rc, rd, re, ra, x[3], 0x50A28BE6u, 12)
    RMD_STEP(RMD_F5, ra, rb, rc, rd, re, x[12], 0x50A28BE6u, 6)

    RMD_STEP(RMD_F4, re, ra, rb, rc, rd, x[6], 0x5C4DD124u, 9)
    RMD_STEP(RMD_F4, rd, re, ra, rb, rc, x[11], 0x5C4DD124u, 13)
    RMD_STEP(RMD_F4, rc, rd, re, ra, rb, x[3], 0x5C4DD124u, 15)
    RMD_STEP(RMD_F4, rb, rc, rd, re, ra, x[7], 0x5C4DD124u, 7)
    RMD_STEP(RMD_F4, ra, rb, rc, rd, re, x[0], 0x5C4DD124u, 12)
    RMD_STEP(RMD_F4, re, ra, rb, rc, rd, x[13], 0x5C4DD124u, 8)
    RMD_STEP(RMD_F4, rd, re, ra, rb, rc, x[5], 0x5C4DD124u, 9)
    RMD_STEP(RMD_F4, rc, rd, re, ra, rb, x[10], 0x5C4DD124u, 11)
    RMD_STEP(RMD_F4, rb, rc, rd, re, ra, x[14], 0x5C4DD124u, 7)
    RMD_STEP(RMD_F4, ra, rb, rc, rd, re, x[15], 0x5C4DD124u, 7)
    RMD_STEP(RMD_F4, re, ra, rb, rc, rd, x[8], 0x5C4DD124u, 12)
    RMD_STEP(RMD_F4, rd, re, ra, rb, rc, x[12], 0x5C4DD124u, 7)
    RMD_STEP(RMD_F4, rc, rd, re, ra, rb, x[4], 0x5C4DD124u, 6)
    RMD_STEP(RMD_F4, rb, rc, rd, re, ra, x[9], 0x5C4DD124u, 15)
    RMD_STEP(RMD_F4, ra, rb, rc, rd, re, x[1], 0x5C4DD124u, 13)
    RMD_STEP(RMD_F4, re, ra, rb, rc, rd, x[2], 0x5C4DD124u, 11)

    RMD_STEP(RMD_F3, rd, re, ra, rb, rc, x[15], 0x6D703EF3u, 9)
    RMD_STEP(RMD_F3, rc, rd, re, ra, rb, x[5], 0x6D703EF3u, 7)
    RMD_STEP(RMD_F3, rb, rc, rd, re, ra, x[1], 0x6D703EF3u, 15)
    RMD_STEP(RMD_F3, ra, rb, rc, rd, re, x[3], 0x6D703EF3u, 11)
    RMD_STEP(RMD_F3, re, ra, rb, rc, rd, x[7], 0x6D703EF3u, 8)
    RMD_STEP(RMD_F3, rd, re, ra, rb, rc, x[14], 0x6D703EF3u, 6)
    RMD_STEP(RMD_F3, rc, rd, re, ra, rb, x[6], 0x6D703EF3u, 6)
    RMD_STEP(RMD_F3, rb, rc, rd, re, ra, x[9], 0x6D703EF3u, 14)
    RMD_STEP(RMD_F3, ra, rb, rc, rd, re, x[11], 0x6D703EF3u, 12)
    RMD_STEP(RMD_F3, re, ra, rb, rc, rd, x[8], 0x6D703EF3u, 13)
    RMD_STEP(RMD_F3, rd, re, ra, rb, rc, x[12], 0x6D703EF3u, 5)
    RMD_STEP(RMD_F3, rc, rd, re, ra, rb, x[2], 0x6D703EF3u, 14)
    RMD_STEP(RMD_F3, rb, rc, rd, re, ra, x[10], 0x6D703EF3u, 13)
    RMD_STEP(RMD_F3, ra, rb, rc, rd, re, x[0], 0x6D703EF3u, 13)
    RMD_STEP(RMD_F3, re, ra, rb, rc, rd, x[4], 0x6D703EF3u, 7)
    RMD_STEP(RMD_F3, rd, re, ra, rb, rc, x[13], 0x6D703EF3u, 5)

    RMD_STEP(RMD_F2, rc, rd, re, ra, rb, x[8], 0x7A6D76E9u, 15)
    RMD_STEP(RMD_F2, rb, rc, rd, re, ra, x[6], 0x7A6D76E9u, 5)
    RMD_STEP(RMD_F2, ra, rb, rc, rd, re, x[4], 0x7A6D76E9u, 8)
    RMD_STEP(RMD_F2, re, ra, rb, rc, rd, x[1], 0x7A6D76E9u, 11)
    RMD_STEP(RMD_F2, rd, re, ra, rb, rc, x[3], 0x7A6D76E9u, 14)
    RMD_STEP(RMD_F2, rc, rd, re, ra, rb, x[11], 0x7A6D76E9u, 14)
    RMD_STEP(RMD_F2, rb, rc, rd, re, ra, x[15], 0x7A6D76E9u, 6)
    RMD_STEP(RMD_F2, ra, rb, rc, rd, re, x[0], 0x7A6D76E9u, 14)
    RMD_STEP(RMD_F2, re, ra, rb, rc, rd, x[5], 0x7A6D76E9u, 6)
    RMD_STEP(RMD_F2, rd, re, ra, rb, rc, x[12], 0x7A6D76E9u, 9)
    RMD_STEP(RMD_F2, rc, rd, re, ra, rb, x[2], 0x7A6D76E9u, 12)
    RMD_STEP(RMD_F2, rb, rc, rd, re, ra, x[13], 0x7A6D76E9u, 9)
    RMD_STEP(RMD_F2, ra, rb, rc, rd, re, x[9], 0x7A6D76E9u, 12)
    RMD_STEP(RMD_F2, re, ra, rb, rc, rd, x[7], 0x7A6D76E9u, 5)
    RMD_STEP(RMD_F2, rd, re, ra, rb, rc, x[10], 0x7A6D76E9u, 15)
    RMD_STEP(RMD_F2, rc, rd, re, ra, rb, x[14], 0x7A6D76E9u, 8)

    RMD_STEP(RMD_F1, rb, rc, rd, re, ra, x[12], 0x00000000u, 8)
    RMD_STEP(RMD_F1, ra, rb, rc, rd, re, x[15], 0x00000000u, 5)
    RMD_STEP(RMD_F1, re, ra, rb, rc, rd, x[10], 0x00000000u, 12)
    RMD_STEP(RMD_F1, rd, re, ra, rb, rc, x[4], 0x00000000u, 9)
    RMD_STEP(RMD_F1, rc, rd, re, ra, rb, x[1], 0x00000000u, 12)
    RMD_STEP(RMD_F1, rb, rc, rd, re, ra, x[5], 0x00000000u, 5)
    RMD_STEP(RMD_F1, ra, rb, rc, rd, re, x[8], 0x00000000u, 14)
    RMD_STEP(RMD_F1, re, ra, rb, rc, rd, x[7], 0x00000000u, 6)
    RMD_STEP(RMD_F1, rd, re, ra, rb, rc, x[6], 0x00000000u, 8)
    RMD_STEP(RMD_F1, rc, rd, re, ra, rb, x[2], 0x00000000u, 13)
    RMD_STEP(RMD_F1, rb, rc, rd, re, ra, x[13], 0x00000000u, 6)
    RMD_STEP(RMD_F1, ra, rb, rc, rd, re, x[14], 0x00000000u, 5)
    RMD_STEP(RMD_F1, re, ra, rb, rc, rd, x[0], 0x00000000u, 15)
    RMD_STEP(RMD_F1, rd, re, ra, rb, rc, x[3], 0x00000000u, 13)
    RMD_STEP(RMD_F1, rc, rd, re, ra, rb, x[9], 0x00000000u, 11)
    RMD_STEP(RMD_F1, rb, rc, rd, re, ra, x[11], 0x00000000u, 11)

  const uint32_t t = h[1] + lc + rd;
  // Each new word is the old word one place on, plus the left register two places on and the right
  // register three places on, counted modulo 5: h[1] takes h[2], ld (place 3) and re (place 4).
  // Going upwards, every old word is read before it is overwritten.
  h[1] = h[2] + ld + re;
  h[2] = h[3] + le + ra;
  h[3] = h[4] + la + rb;
  // Still needs the old h[0], which is why the new one waits in t until the next line.
  h[4] = h[0] + lb + rc;
  h[0] = t;
}

#undef RMD_F1
#undef RMD_F2
#undef RMD_F3
#undef RMD_F4
#undef RMD_F5
#undef RMD_STEP

namespace {

// Decodes one 64-byte block into little-endian words and compresses it: the bytes 01 02 03 04
// become 0x04030201. It reads exactly 64 bytes at p and leaves the buffer, index and byte count
// alone, so the caller keeps those up to date.
void CompressBytes(Ripemd160Hash& state, const uint8_t* p) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadLe32(p + 4 * i);
  state.Compress(x);
}

}  // namespace

void Ripemd160Hash::Update(const uint8_t* data, unsigned length) {
  // An empty call returns before the count or the buffer is touched.
  if (data == nullptr || length == 0) return;
  const uint32_t low = byteCountLow + length;
  // An unsigned sum smaller than one of its parts has wrapped: 0xFFFFFFF0 + 0x20 gives 0x10, so
  // one is carried into the high half. A 32-bit length can cause at most one wrap per call.
  if (low < byteCountLow) ++byteCountHigh;
  byteCountLow = low;

  // The fill level before this call; both the absorbing and the new index below are worked out
  // from it.
  const unsigned used = static_cast<unsigned>(index);
  block_buffer::Absorb<64>(block, used, data, length, [this](const uint8_t* p, unsigned n) {
    // p points to n whole blocks in a row, which are compressed in order because each one starts
    // from the h the last one left.
    for (; n != 0; --n, p += 64) CompressBytes(*this, p);
  });
  // With 50 bytes buffered and 100 new ones, 14 fill the buffer, 64 make a block of their own and
  // 22 are left: 150 & 63 = 22.
  index = static_cast<int32_t>((used + length) & 63);
}

// Unlike the MD4 and MD5 versions, this pads in a local copy and does not go through Update. The
// byte count therefore still covers the message alone when it is read below, and block and index
// stay as they were. The chaining words do change, so Init must come before the next message.
const uint8_t* Ripemd160Hash::Final() {
  const unsigned used = static_cast<unsigned>(index);
  uint32_t x[16];
  uint8_t last[64];
  std::memcpy(last, block, used);
  // used is at most 63, so there is room for the marker byte even in the fullest buffer; the
  // memset below then has a length of 0.
  last[used] = 0x80;
  std::memset(last + used + 1, 0, 63 - used);
  // The length needs bytes 56 to 63. With 55 bytes used the marker lands on byte 55 and one block
  // is enough; from 56 on the marker takes up length space, so this block is compressed without a
  // length and a second one follows.
  if (used >= 56) {
    CompressBytes(*this, last);
    // The marker has already been compressed, so the second block holds only zeros and the length.
    std::memset(last, 0, sizeof last);
  }
  // Only 14 words are decoded, because the last two are set directly from the byte count.
  for (int i = 0; i < 14; ++i) x[i] = LoadLe32(last + 4 * i);
  // Bytes to bits, low half first: a 3-byte message gives 24 here and 0 in x[15]. The three bits
  // shifted out at the top are picked up by the next line.
  x[14] = byteCountLow << 3;
  // For 2^29 bytes, byteCountLow is 0x20000000: the shift above leaves 0, and >> 29 gives 1 here,
  // which together make 2^32 bits.
  x[15] = (byteCountHigh << 3) | (byteCountLow >> 29);
  Compress(x);
  // The five words are written low byte first and fill digest[0..19].
  for (int i = 0; i < 5; ++i) StoreLe32(digest + 4 * i, h[i]);
  // One zero byte after the 20 hash bytes, so digest must hold at least 21; it is not part of the
  // hash.
  digest[20] = 0;
  // Points into this object: the bytes last as long as the object does, and Init or another Final
  // overwrites them.
  return digest;
}

}  // namespace velquor

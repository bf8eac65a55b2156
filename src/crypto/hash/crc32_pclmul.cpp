// CRC-32 by carry-less multiplication. Four 128-bit lanes are folded 64
// bytes ahead per step, then into one lane, and the last lane's 16 bytes go
// through the table code: folding keeps the message's remainder modulo the
// polynomial, so the CRC of the folded lane equals the CRC of the bytes it
// stands for.
//
// Bytes load little-endian, so register bit m holds the coefficient of
// x^(127-m) of the lane; the low quadword is the high-degree half. A lane H
// that lies D bits before the lane it folds into contributes H * x^D, which
// is Hhi * (x^(D+64) mod P) + Hlo * (x^D mod P). The carry-less product of
// two such reflected values comes out multiplied by x, hence the constants
// x^(D+63) mod P and x^(D-1) mod P.
#include "crypto/hash/crc32.h"

#if defined(__x86_64__)

#include <immintrin.h>

namespace velquor::crc32_detail {

namespace {

// x^e mod P (P = x^32 + 0x04C11DB7), as a 32-bit polynomial, bit k = x^k.
constexpr uint32_t PowerMod(int e) {
  uint32_t r = 1;  // x^0
  for (int i = 0; i < e; ++i) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
  return r;
}

// A polynomial of degree below 32 in the reflected 64-bit layout: x^k at bit 63-k.
constexpr uint64_t Reflected(uint32_t poly) {
  uint64_t r = 0;
  for (int k = 0; k < 32; ++k)
    if (poly & (1u << k)) r |= 1ull << (63 - k);
  return r;
}

constexpr uint64_t kFold512Hi = Reflected(PowerMod(512 + 63));
constexpr uint64_t kFold512Lo = Reflected(PowerMod(512 - 1));
constexpr uint64_t kFold128Hi = Reflected(PowerMod(128 + 63));
constexpr uint64_t kFold128Lo = Reflected(PowerMod(128 - 1));

#define VELQUOR_CLMUL __attribute__((target("pclmul,sse4.1")))

VELQUOR_CLMUL inline __m128i Fold(__m128i lane, __m128i constants, __m128i next) {
  const __m128i hi = _mm_clmulepi64_si128(lane, constants, 0x00);
  const __m128i lo = _mm_clmulepi64_si128(lane, constants, 0x11);
  return _mm_xor_si128(_mm_xor_si128(hi, lo), next);
}

VELQUOR_CLMUL inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

}  // namespace

VELQUOR_CLMUL uint32_t FoldPclmul(uint32_t reg, const uint8_t* p, std::size_t n) {
  const __m128i k512 = _mm_set_epi64x(static_cast<long long>(kFold512Lo), static_cast<long long>(kFold512Hi));
  const __m128i k128 = _mm_set_epi64x(static_cast<long long>(kFold128Lo), static_cast<long long>(kFold128Hi));
  __m128i x0 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(reg)));
  __m128i x1 = Load(p + 16);
  __m128i x2 = Load(p + 32);
  __m128i x3 = Load(p + 48);
  p += 64;
  n -= 64;
  for (; n >= 64; n -= 64, p += 64) {
    x0 = Fold(x0, k512, Load(p));
    x1 = Fold(x1, k512, Load(p + 16));
    x2 = Fold(x2, k512, Load(p + 32));
    x3 = Fold(x3, k512, Load(p + 48));
  }
  x1 = Fold(x0, k128, x1);
  x2 = Fold(x1, k128, x2);
  x3 = Fold(x2, k128, x3);
  for (; n >= 16; n -= 16, p += 16) x3 = Fold(x3, k128, Load(p));
  alignas(16) uint8_t rest[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(rest), x3);
  return SliceBy8(0, rest, 16);
}

}  // namespace velquor::crc32_detail

#else

namespace velquor::crc32_detail {
uint32_t FoldPclmul(uint32_t reg, const uint8_t* p, std::size_t n) { return SliceBy8(reg, p, n); }
}  // namespace velquor::crc32_detail

#endif

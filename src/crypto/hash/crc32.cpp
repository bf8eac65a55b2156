// Portable CRC-32 (slicing-by-8 over eight derived tables) and the choice of
// the folding path.
#include "crypto/hash/crc32.h"

#include "foundation/core/cpu_features.h"

namespace velquor {

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;

struct SliceTables {
  uint32_t t[8][256];
};

constexpr SliceTables MakeTables() {
  SliceTables s{};
  for (uint32_t b = 0; b < 256; ++b) {
    uint32_t c = b;
    // One shift per bit, lowest bit first: for b = 0x80 seven shifts bring the set bit down to bit
    // 0 and the eighth replaces it with kPolynomial, so t[0][0x80] is 0xEDB88320.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
    s.t[0][b] = c;
  }
  // t[k][b]: the register after byte b followed by k zero bytes.
  for (int k = 1; k < 8; ++k)
    for (uint32_t b = 0; b < 256; ++b) s.t[k][b] = (s.t[k - 1][b] >> 8) ^ s.t[0][s.t[k - 1][b] & 0xFF];
  return s;
}

constexpr SliceTables kTables = MakeTables();

inline uint32_t Load32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

namespace crc32_detail {

uint32_t SliceBy8(uint32_t reg, const uint8_t* p, std::size_t n) {
  const auto& t = kTables.t;
  for (; n >= 8; n -= 8, p += 8) {
    // The register affects just the next four bytes, so it is XORed into them and the eight bytes
    // are then looked up independently. The first has seven bytes behind it and takes t[7]; the
    // last has none and takes t[0].
    const uint32_t lo = Load32(p) ^ reg;
    const uint32_t hi = Load32(p + 4);
    reg = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^ t[3][hi & 0xFF] ^
          t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
  }
  for (; n > 0; --n, ++p) reg = (reg >> 8) ^ t[0][(reg ^ *p) & 0xFF];
  return reg;
}

}  // namespace crc32_detail

uint32_t Crc32Update(uint32_t crc, const void* data, std::size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  // Callers hold the complemented CRC; undoing that gives the raw register both paths work on, so
  // pieces can be chained.
  uint32_t reg = ~crc;
  if (p == nullptr) return crc;
#if defined(__x86_64__)
  if (n >= 64 && HasCpuFeature(kCpuPclmul | kCpuSse41)) {
    // FoldPclmul takes multiples of 16 only, and the table code finishes the rest: n = 100 folds
    // 96 bytes and leaves 4.
    const std::size_t folded = n & ~static_cast<std::size_t>(15);
    reg = crc32_detail::FoldPclmul(reg, p, folded);
    p += folded;
    n -= folded;
  }
#endif
  return ~crc32_detail::SliceBy8(reg, p, n);
}

void Crc32Table::Copy(uint32_t table[256]) {
  for (int b = 0; b < 256; ++b) table[b] = kTables.t[0][b];
}

}  // namespace velquor

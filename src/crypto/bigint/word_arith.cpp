#include "crypto/bigint/word_arith.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/memory.h"

namespace velquor {
namespace bigint_detail {

uint32_t* AllocateWords(int count) {
  std::size_t size = static_cast<std::size_t>(count < 1 ? 1 : count) * sizeof(uint32_t);
  void* block = AllocateBlock(size);
  if (block == nullptr) {
    std::fprintf(stderr, "velquor: out of memory in big-integer arithmetic\n");
    std::abort();
  }
  return static_cast<uint32_t*>(block);
}

void FreeWords(uint32_t* words, int count) {
  if (words == nullptr) return;
  std::size_t size = static_cast<std::size_t>(count < 1 ? 1 : count) * sizeof(uint32_t);
  SecureZero(words, size);
  FreeBlock(words, size);
}

int CompareWords(const uint32_t* a, const uint32_t* b, int n) {
  for (int i = 0; i < n; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

uint32_t InverseMod32(uint32_t x) {
  uint32_t t = x;
  for (int i = 0; i < 4; ++i) t *= 2u - x * t;
  return t;
}

void MultiplyToLength(const uint32_t* x, int xlen, const uint32_t* y, int ylen, uint32_t* z) {
  // Indexes count from the least significant end: X(i) = x[xlen - 1 - i].
  const uint32_t* xe = x + xlen - 1;
  const uint32_t* ye = y + ylen - 1;
  uint32_t* ze = z + xlen + ylen - 1;
  uint64_t carry = 0;
  uint64_t x0 = *xe;
  for (int j = 0; j < ylen; ++j) {
    uint64_t p = x0 * ye[-j] + carry;
    ze[-j] = static_cast<uint32_t>(p);
    carry = p >> 32;
  }
  ze[-ylen] = static_cast<uint32_t>(carry);
  for (int i = 1; i < xlen; ++i) {
    uint64_t xi = xe[-i];
    uint32_t* zr = ze - i;
    carry = 0;
    for (int j = 0; j < ylen; ++j) {
      uint64_t p = xi * ye[-j] + zr[-j] + carry;
      zr[-j] = static_cast<uint32_t>(p);
      carry = p >> 32;
    }
    zr[-ylen] = static_cast<uint32_t>(carry);
  }
}

void SquareToLength(const uint32_t* x, int len, uint32_t* z) {
  const uint32_t* xe = x + len - 1;
  uint32_t* ze = z + 2 * len - 1;
  std::memset(z, 0, sizeof(uint32_t) * static_cast<std::size_t>(2 * len));
  // Cross products x_i * x_j for i < j, each once.
  for (int i = 0; i < len - 1; ++i) {
    uint64_t xi = xe[-i];
    uint64_t carry = 0;
    for (int j = i + 1; j < len; ++j) {
      uint64_t p = xi * xe[-j] + ze[-(i + j)] + carry;
      ze[-(i + j)] = static_cast<uint32_t>(p);
      carry = p >> 32;
    }
    ze[-(i + len)] = static_cast<uint32_t>(carry);
  }
  // Double them.
  uint32_t top = 0;
  for (int k = 0; k < 2 * len; ++k) {
    uint32_t w = ze[-k];
    ze[-k] = (w << 1) | top;
    top = w >> 31;
  }
  // Add the squares of the single words.
  uint64_t carry = 0;
  for (int i = 0; i < len; ++i) {
    uint64_t xi = xe[-i];
    uint64_t p = xi * xi + ze[-2 * i] + carry;
    ze[-2 * i] = static_cast<uint32_t>(p);
    uint64_t h = (p >> 32) + ze[-(2 * i + 1)];
    ze[-(2 * i + 1)] = static_cast<uint32_t>(h);
    carry = h >> 32;
  }
}

void MontgomeryReduce(uint32_t* n, int nlen, const uint32_t* m, int mlen, uint32_t inv) {
  uint32_t* ne = n + nlen - 1;
  const uint32_t* me = m + mlen - 1;
  uint32_t overflow = 0;  // carry out of the top of n
  uint32_t pending = 0;   // carry waiting at position i + mlen
  for (int i = 0; i < mlen; ++i) {
    uint64_t q = static_cast<uint32_t>(ne[-i] * inv);
    uint32_t* row = ne - i;
    uint64_t carry = 0;
    for (int j = 0; j < mlen; ++j) {
      uint64_t p = q * me[-j] + row[-j] + carry;
      row[-j] = static_cast<uint32_t>(p);
      carry = p >> 32;
    }
    // Fold the row's carry and the one left from the previous row into the
    // word just above the row; what overflows moves one word up next time.
    uint64_t s = static_cast<uint64_t>(row[-mlen]) + carry + pending;
    row[-mlen] = static_cast<uint32_t>(s);
    pending = static_cast<uint32_t>(s >> 32);
  }
  // The last row's carry lies above the top word of n.
  overflow = pending;
  // Top mlen words: n[0 .. mlen - 1]; subtract m while it overflowed or is >= m.
  auto subtract = [&]() {
    int64_t borrow = 0;
    for (int j = mlen - 1; j >= 0; --j) {
      int64_t d = static_cast<int64_t>(n[j]) - me[-(mlen - 1 - j)] + borrow;
      n[j] = static_cast<uint32_t>(d);
      borrow = d >> 32;
    }
    return borrow;
  };
  while (overflow > 0) {
    if (subtract() != 0) --overflow;
  }
  while (CompareWords(n, m, mlen) >= 0) subtract();
}

}  // namespace bigint_detail
}  // namespace velquor

#include "crypto/bigint/word_arith.h"

#include "crypto/bigint/limb_rows.h"
#include "foundation/core/cpu_features.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/core/memory.h"  // AllocateBlock, FreeBlock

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
  // Numbers may be key material: wipe before release.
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

#if defined(VELQUOR_BIGINT_LIMB64)
namespace {

using u128 = unsigned __int128;

// Below this many words the 32-bit loops win over the conversions.
constexpr int kLimbThreshold = 8;

// Scratch limbs: on the stack for the common sizes, from the heap beyond.
class LimbBuffer {
 public:
  explicit LimbBuffer(int count) : count_(count) {
    data_ = count <= kStack ? stack_ : reinterpret_cast<uint64_t*>(AllocateWords(2 * count));
  }
  ~LimbBuffer() {
    if (data_ != stack_) FreeWords(reinterpret_cast<uint32_t*>(data_), 2 * count_);
  }
  LimbBuffer(const LimbBuffer&) = delete;
  LimbBuffer& operator=(const LimbBuffer&) = delete;
  uint64_t* data() { return data_; }

 private:
  static constexpr int kStack = 512;
  uint64_t stack_[kStack];
  uint64_t* data_;
  int count_;
};

}  // namespace

// Both directions take whole limbs (two adjacent words) in the loop and the
// odd top word after it. On little-endian processors two adjacent words are
// one 64-bit load or store with its halves swapped.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool kLittleEndian = true;
#else
constexpr bool kLittleEndian = false;
#endif

void ToLimbs(const uint32_t* words, int wordCount, uint64_t* limbs) {
  int i = 0;
  for (; 2 * i + 2 <= wordCount; ++i) {
    const uint32_t* pair = words + wordCount - 2 - 2 * i;  // high word, then low word
    if constexpr (kLittleEndian) {
      uint64_t v;
      std::memcpy(&v, pair, 8);
      limbs[i] = (v >> 32) | (v << 32);
    } else {
      limbs[i] = pair[1] | (static_cast<uint64_t>(pair[0]) << 32);
    }
  }
  if ((wordCount & 1) != 0) limbs[i] = words[0];
}

void FromLimbs(const uint64_t* limbs, uint32_t* words, int wordCount) {
  int i = 0;
  for (; 2 * i + 2 <= wordCount; ++i) {
    uint32_t* pair = words + wordCount - 2 - 2 * i;
    if constexpr (kLittleEndian) {
      const uint64_t v = (limbs[i] >> 32) | (limbs[i] << 32);
      std::memcpy(pair, &v, 8);
    } else {
      pair[1] = static_cast<uint32_t>(limbs[i]);
      pair[0] = static_cast<uint32_t>(limbs[i] >> 32);
    }
  }
  if ((wordCount & 1) != 0) words[0] = static_cast<uint32_t>(limbs[i]);
}

void MultiplyLimbs(const uint64_t* x, int xn, const uint64_t* y, int yn, uint64_t* z) {
#if defined(VELQUOR_LIMB_ROWS_ADX)
  if (yn > 0 && HasCpuFeature(kCpuAdx | kCpuBmi2)) {
    // Row i adds into z[i, i + yn) and sets z[i + yn]: only the first row's
    // limbs need clearing.
    for (int k = 0; k < yn; ++k) z[k] = 0;
    for (int i = 0; i < xn; ++i) z[i + yn] = AddMulRowAdx(z + i, y, x[i], yn);
    return;
  }
#endif
  uint64_t carry = 0;
  for (int j = 0; j < yn; ++j) {
    u128 p = static_cast<u128>(x[0]) * y[j] + carry;
    z[j] = static_cast<uint64_t>(p);
    carry = static_cast<uint64_t>(p >> 64);
  }
  z[yn] = carry;
  for (int i = 1; i < xn; ++i) {
    const uint64_t xi = x[i];
    uint64_t* zr = z + i;
    carry = 0;
#pragma GCC unroll 4
    for (int j = 0; j < yn; ++j) {
      u128 p = static_cast<u128>(xi) * y[j] + zr[j] + carry;
      zr[j] = static_cast<uint64_t>(p);
      carry = static_cast<uint64_t>(p >> 64);
    }
    zr[yn] = carry;
  }
}

namespace {

// Karatsuba pays from this many limbs per operand: on x86-64 with the mulx
// rows it breaks even at 48 limbs (3072 bits) and saves 9% at 64 and 25% at
// 128 limbs; below, the schoolbook rows win. SetKaratsubaThreshold changes it
// for tests.
int g_karatsubaLimbs = 48;

// r (n + 1 limbs) = a (n limbs) + b (m <= n limbs).
void AddLimbs(const uint64_t* a, int n, const uint64_t* b, int m, uint64_t* r) {
  uint64_t carry = 0;
  for (int i = 0; i < n; ++i) {
    const u128 s = static_cast<u128>(a[i]) + (i < m ? b[i] : 0) + carry;
    r[i] = static_cast<uint64_t>(s);
    carry = static_cast<uint64_t>(s >> 64);
  }
  r[n] = carry;
}

// a (n limbs) -= b (m <= n limbs); the result is known to be non-negative.
void SubtractInPlace(uint64_t* a, int n, const uint64_t* b, int m) {
  uint64_t borrow = 0;
  for (int i = 0; i < n; ++i) {
    const u128 d = static_cast<u128>(a[i]) - (i < m ? b[i] : 0) - borrow;
    a[i] = static_cast<uint64_t>(d);
    borrow = static_cast<uint64_t>(d >> 64) & 1;
  }
}

// z (2n limbs) = x * y, both n limbs; scratch of KaratsubaScratch(n) limbs.
void Karatsuba(const uint64_t* x, const uint64_t* y, int n, uint64_t* z, uint64_t* scratch) {
  if (n < g_karatsubaLimbs) {
    MultiplyLimbs(x, n, y, n, z);
    return;
  }
  const int h = n / 2, hi = n - h, m = hi + 1;
  // z0 = x0 y0 in z[0, 2h), z2 = x1 y1 in z[2h, 2n).
  Karatsuba(x, y, h, z, scratch);  // h < hi: recurse on equal halves of size h
  Karatsuba(x + h, y + h, hi, z + 2 * h, scratch);
  uint64_t* sx = scratch;
  uint64_t* sy = sx + m;
  uint64_t* mid = sy + m;  // 2m limbs
  uint64_t* deeper = mid + 2 * m;
  AddLimbs(x + h, hi, x, h, sx);
  AddLimbs(y + h, hi, y, h, sy);
  Karatsuba(sx, sy, m, mid, deeper);
  SubtractInPlace(mid, 2 * m, z, 2 * h);
  SubtractInPlace(mid, 2 * m, z + 2 * h, 2 * hi);
  // z += mid * B^h; the sum fits in 2n limbs, so what passes the top is zero.
  uint64_t carry = 0;
  for (int i = 0; h + i < 2 * n; ++i) {
    const u128 s = static_cast<u128>(z[h + i]) + (i < 2 * m ? mid[i] : 0) + carry;
    z[h + i] = static_cast<uint64_t>(s);
    carry = static_cast<uint64_t>(s >> 64);
  }
}

// Scratch limbs Karatsuba needs for operands of n limbs.
int KaratsubaScratch(int n) {
  int total = 0;
  while (n >= g_karatsubaLimbs) {
    const int m = n - n / 2 + 1;
    total += 4 * m;
    n = m;
  }
  return total + 4;
}

}  // namespace

int SetKaratsubaThreshold(int limbs) {
  const int previous = g_karatsubaLimbs;
  g_karatsubaLimbs = limbs < 4 ? 4 : limbs;
  return previous;
}

void SquareLimbs(const uint64_t* x, int n, uint64_t* z) {
  for (int k = 0; k < 2 * n; ++k) z[k] = 0;
#if defined(VELQUOR_LIMB_ROWS_ADX)
  const bool adx = HasCpuFeature(kCpuAdx | kCpuBmi2);
#endif
  for (int i = 0; i < n - 1; ++i) {
#if defined(VELQUOR_LIMB_ROWS_ADX)
    if (adx) {
      z[i + n] = AddMulRowAdx(z + 2 * i + 1, x + i + 1, x[i], n - 1 - i);
      continue;
    }
#endif
    const uint64_t xi = x[i];
    uint64_t carry = 0;
#pragma GCC unroll 4
    for (int j = i + 1; j < n; ++j) {
      u128 p = static_cast<u128>(xi) * x[j] + z[i + j] + carry;
      z[i + j] = static_cast<uint64_t>(p);
      carry = static_cast<uint64_t>(p >> 64);
    }
    z[i + n] = carry;
  }
#if defined(VELQUOR_LIMB_ROWS_ADX)
  if (adx) return DoubleAddSquaresAdx(x, n, z);
#endif
  // Twice the cross products plus the squares, in one pass over the limb pairs.
  uint64_t top = 0, carry = 0;
  for (int i = 0; i < n; ++i) {
    const uint64_t w0 = z[2 * i], w1 = z[2 * i + 1];
    const uint64_t d0 = (w0 << 1) | top, d1 = (w1 << 1) | (w0 >> 63);
    top = w1 >> 63;
    const u128 p = static_cast<u128>(x[i]) * x[i] + d0 + carry;
    z[2 * i] = static_cast<uint64_t>(p);
    const u128 h = (p >> 64) + d1;
    z[2 * i + 1] = static_cast<uint64_t>(h);
    carry = static_cast<uint64_t>(h >> 64);
  }
}

void MontgomeryReduceLimbs(uint64_t* t, const uint64_t* m, int n, uint64_t inv, uint64_t* out) {
  uint64_t pending = 0;
#if defined(VELQUOR_LIMB_ROWS_ADX)
  const bool adx = HasCpuFeature(kCpuAdx | kCpuBmi2);
#endif
  for (int i = 0; i < n; ++i) {
    const uint64_t q = t[i] * inv;
    uint64_t* row = t + i;
#if defined(VELQUOR_LIMB_ROWS_ADX)
    if (adx) {
      const uint64_t c = AddMulRowAdx(row, m, q, n);
      const u128 s = static_cast<u128>(row[n]) + c + pending;
      row[n] = static_cast<uint64_t>(s);
      pending = static_cast<uint64_t>(s >> 64);
      continue;
    }
#endif
    uint64_t carry = 0;
    // Unrolled: the loop overhead is a large share of this short body.
#pragma GCC unroll 4
    for (int j = 0; j < n; ++j) {
      u128 p = static_cast<u128>(q) * m[j] + row[j] + carry;
      row[j] = static_cast<uint64_t>(p);
      carry = static_cast<uint64_t>(p >> 64);
    }
    u128 s = static_cast<u128>(row[n]) + carry + pending;
    row[n] = static_cast<uint64_t>(s);
    pending = static_cast<uint64_t>(s >> 64);
  }
  // The result is t[n .. 2n - 1] plus pending * 2^(64 n); it is below 2m.
  const uint64_t* hi = t + n;
  bool subtract = pending != 0;
  if (!subtract) {
    subtract = true;  // hi >= m unless a word decides otherwise
    for (int j = n - 1; j >= 0; --j) {
      if (hi[j] != m[j]) {
        subtract = hi[j] > m[j];
        break;
      }
    }
  }
  if (subtract) {
    uint64_t borrow = 0;
    for (int j = 0; j < n; ++j) {
      u128 d = static_cast<u128>(hi[j]) - m[j] - borrow;
      out[j] = static_cast<uint64_t>(d);
      borrow = static_cast<uint64_t>(d >> 64) & 1;
    }
  } else {
    for (int j = 0; j < n; ++j) out[j] = hi[j];
  }
}

uint64_t InverseMod64(uint64_t x) {
  uint64_t t = x;
  for (int i = 0; i < 5; ++i) t *= 2 - x * t;
  return t;
}
#endif

void MultiplyToLength(const uint32_t* x, int xlen, const uint32_t* y, int ylen, uint32_t* z) {
#if defined(VELQUOR_BIGINT_LIMB64)
  if (xlen >= kLimbThreshold && ylen >= kLimbThreshold) {
    const int xn = (xlen + 1) / 2;
    const int yn = (ylen + 1) / 2;
    LimbBuffer buffer(2 * (xn + yn));
    uint64_t* xl = buffer.data();
    uint64_t* yl = xl + xn;
    uint64_t* zl = yl + yn;
    ToLimbs(x, xlen, xl);
    ToLimbs(y, ylen, yl);
    if (xn == yn && xn >= g_karatsubaLimbs) {
      LimbBuffer scratch(KaratsubaScratch(xn));
      Karatsuba(xl, yl, xn, zl, scratch.data());
    } else {
      MultiplyLimbs(xl, xn, yl, yn, zl);
    }
    FromLimbs(zl, z, xlen + ylen);
    return;
  }
#endif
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
#if defined(VELQUOR_BIGINT_LIMB64)
  if (len >= kLimbThreshold) {
    const int n = (len + 1) / 2;
    LimbBuffer buffer(3 * n);
    uint64_t* xl = buffer.data();
    uint64_t* zl = xl + n;
    ToLimbs(x, len, xl);
    SquareLimbs(xl, n, zl);
    FromLimbs(zl, z, 2 * len);
    return;
  }
#endif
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

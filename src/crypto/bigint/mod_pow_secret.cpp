// Constant-time modular exponentiation for private exponents: 64-bit limbs,
// CIOS Montgomery multiplication (multiply and reduce interleaved in one pass
// over the limbs), a fixed window, and masked table reads; on processors
// with AVX-512 IFMA the common RSA sizes run in radix 2^52 instead.
#include <cstring>

#if defined(__x86_64__)
// GCC 12 takes the undefined-register idiom inside its AVX-512 intrinsics for
// a read of an uninitialised value.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#else
#include <immintrin.h>
#endif
#endif

#include "crypto/bigint/big_integer.h"
#include "foundation/core/cpu_features.h"
#include "crypto/bigint/limb_rows.h"
#include "crypto/bigint/montgomery_rows.h"
#include "crypto/bigint/word_arith.h"
#include "foundation/core/memory.h"
#include "foundation/core/result_codes.h"

namespace velquor {

namespace {

#if defined(VELQUOR_BIGINT_LIMB64)
using Limb = uint64_t;
using Wide = unsigned __int128;
constexpr int kLimbBits = 64;
inline Limb InverseLimb(Limb x) { return bigint_detail::InverseMod64(x); }
#else
using Limb = uint32_t;
using Wide = uint64_t;
constexpr int kLimbBits = 32;
inline Limb InverseLimb(Limb x) { return bigint_detail::InverseMod32(x); }
#endif

// Words (most significant first) into limbs (least significant first).
void WordsToLimbs(const uint32_t* words, int count, Limb* limbs, int n) {
  std::memset(limbs, 0, sizeof(Limb) * static_cast<size_t>(n));
  for (int j = 0; j < count; ++j) {
    const uint32_t w = words[count - 1 - j];
    limbs[j / (kLimbBits / 32)] |= static_cast<Limb>(w) << (32 * (j % (kLimbBits / 32)));
  }
}

// out = a * b / R mod m (R = 2^(kLimbBits n)), a and b below m; t has n + 2
// limbs of scratch. out may be a or b. The final subtraction is masked.
void MontMul(const Limb* a, const Limb* b, const Limb* m, int n, Limb inv, Limb* t, Limb* out) {
  std::memset(t, 0, sizeof(Limb) * static_cast<size_t>(n + 2));
  for (int i = 0; i < n; ++i) {
    const Limb bi = b[i];
    Limb carry = 0;
    for (int j = 0; j < n; ++j) {
      const Wide p = static_cast<Wide>(a[j]) * bi + t[j] + carry;
      t[j] = static_cast<Limb>(p);
      carry = static_cast<Limb>(p >> kLimbBits);
    }
    Wide s = static_cast<Wide>(t[n]) + carry;
    t[n] = static_cast<Limb>(s);
    t[n + 1] = static_cast<Limb>(s >> kLimbBits);
    const Limb q = t[0] * inv;
    Wide p = static_cast<Wide>(q) * m[0] + t[0];
    carry = static_cast<Limb>(p >> kLimbBits);
    for (int j = 1; j < n; ++j) {
      p = static_cast<Wide>(q) * m[j] + t[j] + carry;
      t[j - 1] = static_cast<Limb>(p);
      carry = static_cast<Limb>(p >> kLimbBits);
    }
    s = static_cast<Wide>(t[n]) + carry;
    t[n - 1] = static_cast<Limb>(s);
    t[n] = t[n + 1] + static_cast<Limb>(s >> kLimbBits);
  }
  // t (n + 1 limbs) < 2m: subtract m, keep the difference unless it borrowed.
  Limb borrow = 0;
  for (int j = 0; j < n; ++j) {
    const Wide d = static_cast<Wide>(t[j]) - m[j] - borrow;
    out[j] = static_cast<Limb>(d);  // out may alias a or b: t holds the product
    borrow = static_cast<Limb>(d >> kLimbBits) & 1;
  }
  const Limb keepT = 0 - static_cast<Limb>(borrow > t[n]);  // borrowed past the top limb
  for (int j = 0; j < n; ++j) out[j] = (t[j] & keepT) | (out[j] & ~keepT);
}

#if defined(VELQUOR_BIGINT_LIMB64)
using bigint_detail::MontReduceMasked;

// out = a^2 / R mod m: the square with each cross product once, then a
// Montgomery reduction whose final subtraction is masked. t has 2n + 2 limbs.
// adx: the rows with mulx/adcx/adox (the square's own rows choose alike).
void MontSquare(const Limb* a, const Limb* m, int n, Limb inv, Limb* t, Limb* out, bool adx) {
  (void)adx;
  bigint_detail::SquareLimbs(a, n, t);
#if defined(VELQUOR_LIMB_ROWS_ADX)
  if (adx) {
    return MontReduceMasked(t, m, n, inv, out,
                            [&](Limb* r, Limb q) { return bigint_detail::AddMulRowAdx(r, m, q, n); });
  }
#endif
  MontReduceMasked(t, m, n, inv, out, [&](Limb* r, Limb q) {
    Limb carry = 0;
    for (int j = 0; j < n; ++j) {
      const Wide p = static_cast<Wide>(q) * m[j] + r[j] + carry;
      r[j] = static_cast<Limb>(p);
      carry = static_cast<Limb>(p >> kLimbBits);
    }
    return carry;
  });
}
#endif

#if defined(VELQUOR_LIMB_ROWS_ADX)
#define VELQUOR_MONT_ADX 1
using bigint_detail::MontMulAdx;
using bigint_detail::MontSquareFixedAdx;
#endif

// Entry masks for a masked table read: all ones for `index`, zero elsewhere.
void EntryMasks(int entries, uint32_t index, Limb* masks) {
  for (int e = 0; e < entries; ++e) {
    const uint32_t diff = static_cast<uint32_t>(e) ^ index;
    masks[e] = static_cast<Limb>(0) - static_cast<Limb>(((diff | (0u - diff)) >> 31) ^ 1);
  }
}

// Limbs `from` to n - 1 of the entry the masks pick, each gathered in a
// register across every entry.
void GatherLimbs(const Limb* table, int entries, int n, const Limb* masks, int from, Limb* out) {
  for (int j = from; j < n; ++j) {
    Limb v = 0;
    for (int e = 0; e < entries; ++e) v |= table[static_cast<size_t>(e) * static_cast<size_t>(n) + j] & masks[e];
    out[j] = v;
  }
}

#if defined(VELQUOR_BIGINT_LIMB64) && defined(__x86_64__)
#define VELQUOR_SELECT_AVX2 1
// Four limbs at a time, the rest as GatherLimbs.
__attribute__((target("avx2"))) void SelectEntryAvx2(const Limb* table, int entries, int n, uint32_t index,
                                                     Limb* out) {
  Limb masks[64];
  EntryMasks(entries, index, masks);
  int j = 0;
  for (; j + 4 <= n; j += 4) {
    __m256i v = _mm256_setzero_si256();
    for (int e = 0; e < entries; ++e) {
      const __m256i row = _mm256_loadu_si256(
          reinterpret_cast<const __m256i*>(table + static_cast<size_t>(e) * static_cast<size_t>(n) + j));
      v = _mm256_or_si256(v, _mm256_and_si256(row, _mm256_set1_epi64x(static_cast<long long>(masks[e]))));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), v);
  }
  GatherLimbs(table, entries, n, masks, j, out);
}
#endif

// out = table[index] read through every entry under a mask (at most 64 entries).
void SelectEntry(const Limb* table, int entries, int n, uint32_t index, Limb* out) {
#if defined(VELQUOR_SELECT_AVX2)
  if (HasCpuFeature(kCpuAvx2)) return SelectEntryAvx2(table, entries, n, index, out);
#endif
  Limb masks[64];
  EntryMasks(entries, index, masks);
  GatherLimbs(table, entries, n, masks, 0, out);
}

// The w exponent bits ending at bit `low` (bit 0 the least significant).
inline uint32_t WindowAt(const BigInteger& e, int low, int w) {
  uint32_t v = 0;
  for (int k = w - 1; k >= 0; --k) {
    const int bit = low + k;
    const int word = bit >> 5;
    const uint32_t b = word < e.length ? (e.words[e.length - 1 - word] >> (bit & 31)) & 1 : 0;
    v = (v << 1) | b;
  }
  return v;
}

// out = (a + b) mod m for a and b below m; t has n limbs of scratch. out may
// be a or b. The final subtraction is masked.
void ModAdd(const Limb* a, const Limb* b, const Limb* m, int n, Limb* t, Limb* out) {
  Limb carry = 0;
  for (int j = 0; j < n; ++j) {
    const Wide s = static_cast<Wide>(a[j]) + b[j] + carry;
    t[j] = static_cast<Limb>(s);
    carry = static_cast<Limb>(s >> kLimbBits);
  }
  Limb borrow = 0;
  for (int j = 0; j < n; ++j) {
    const Wide d = static_cast<Wide>(t[j]) - m[j] - borrow;
    out[j] = static_cast<Limb>(d);
    borrow = static_cast<Limb>(d >> kLimbBits) & 1;
  }
  const Limb keepT = 0 - static_cast<Limb>(borrow > carry);  // the sum was below m
  for (int j = 0; j < n; ++j) out[j] = (t[j] & keepT) | (out[j] & ~keepT);
}

// out = the limbs acc as a number of `words` words; wipes and frees the
// block (area, bytes) the exponentiation worked in. Returns 0.
int FinishModPow(const Limb* acc, int words, Limb* area, size_t bytes, BigInteger& out) {
  uint32_t* w = bigint_detail::AllocateWords(words);
  for (int j = 0; j < words; ++j) {
    w[words - 1 - j] = static_cast<uint32_t>(acc[j / (kLimbBits / 32)] >> (32 * (j % (kLimbBits / 32))));
  }
  SecureZero(area, bytes);
  FreeBlock(area, bytes);
  BigInteger result;
  result.AdoptWords(w, words, 1);
  out = static_cast<BigInteger&&>(result);
  return 0;
}

#if defined(VELQUOR_BIGINT_LIMB64) && defined(__x86_64__)
#define VELQUOR_MONT_IFMA 1
// The exponentiation in radix 2^52 with the AVX-512 52-bit multiply-adds,
// for moduli of 16, 24 and 32 limbs: L digits of 52 bits (R = 2^(52 L) > 4m),
// held in K registers of eight lanes. The products are almost Montgomery:
// inputs below 2m give an output below 2m, so no step subtracts, and the
// lanes gather unreduced sums until one carry pass at the end of a product.
constexpr uint64_t kDigitMask = (uint64_t{1} << 52) - 1;

template <int L>
void LimbsToDigits(const Limb* x, int n, uint64_t* digits, int lanes) {
  std::memset(digits, 0, sizeof(uint64_t) * static_cast<size_t>(lanes));
  for (int j = 0; j < L; ++j) {
    const int bit = 52 * j, word = bit / 64, shift = bit % 64;
    if (word >= n) break;
    uint64_t v = x[word] >> shift;
    if (shift > 12 && word + 1 < n) v |= x[word + 1] << (64 - shift);
    digits[j] = v & kDigitMask;
  }
}

// Digits (a value below 2^(64 n)) back into n limbs.
template <int L>
void DigitsToLimbs(const uint64_t* digits, Limb* x, int n) {
  std::memset(x, 0, sizeof(Limb) * static_cast<size_t>(n));
  for (int j = 0; j < L; ++j) {
    const int bit = 52 * j, word = bit / 64, shift = bit % 64;
    if (word >= n) break;
    x[word] |= digits[j] << shift;
    if (shift > 12 && word + 1 < n) x[word + 1] |= digits[j] >> (64 - shift);
  }
}

// out = a b / R mod m, below 2m for a and b below 2m; all arrays 8 K lanes
// with the lanes from L on zero. out may be a or b. Each step's quotient
// digit is (acc + a0 b_i) inv mod 2^52 with a0 inv taken once, so it waits
// only for the accumulator, beside the step's a b_i products.
template <int L, int K>
__attribute__((target("avx512f,avx512ifma"))) void AlmostMontMul52(const uint64_t* a, const uint64_t* b,
                                                                   const uint64_t* m, uint64_t inv, uint64_t* out) {
  static_assert(K <= 8, "the carry masks take 64 lanes");
  const __m512i zero = _mm512_setzero_si512();
  const __m512i invV = _mm512_set1_epi64(static_cast<long long>(inv));
  const __m512i aInv = _mm512_set1_epi64(static_cast<long long>(
      static_cast<uint64_t>(static_cast<unsigned __int128>(a[0]) * inv) & kDigitMask));
  __m512i av[K], mv[K], acc[K];
  for (int k = 0; k < K; ++k) {
    av[k] = _mm512_loadu_si512(a + 8 * k);
    mv[k] = _mm512_loadu_si512(m + 8 * k);
    acc[k] = zero;
  }
  for (int i = 0; i < L; ++i) {
    const __m512i bi = _mm512_set1_epi64(static_cast<long long>(b[i]));
    // The quotient digit in lane 0 (its bits above 52 are ignored by the
    // multiply-adds), then in every lane.
    const __m512i qLane = _mm512_madd52lo_epu64(_mm512_madd52lo_epu64(zero, bi, aInv), acc[0], invV);
    const __m512i qv = _mm512_permutexvar_epi64(zero, qLane);
    __m512i hi[K];
    for (int k = 0; k < K; ++k) {
      acc[k] = _mm512_madd52lo_epu64(acc[k], av[k], bi);
      hi[k] = _mm512_madd52hi_epu64(zero, av[k], bi);
    }
    for (int k = 0; k < K; ++k) {
      acc[k] = _mm512_madd52lo_epu64(acc[k], mv[k], qv);
      hi[k] = _mm512_madd52hi_epu64(hi[k], mv[k], qv);
    }
    // The lowest digit is now a multiple of 2^52: one digit down, its carry
    // and the high halves (one digit up from their low halves) added.
    const __m512i carry = _mm512_maskz_srli_epi64(1, acc[0], 52);
    for (int k = 0; k < K - 1; ++k) acc[k] = _mm512_add_epi64(_mm512_alignr_epi64(acc[k + 1], acc[k], 1), hi[k]);
    acc[K - 1] = _mm512_add_epi64(_mm512_alignr_epi64(zero, acc[K - 1], 1), hi[K - 1]);
    acc[0] = _mm512_add_epi64(acc[0], carry);
  }
  // Digits again: each lane's carry one lane up (lanes stay below 2^52 plus
  // a small carry), then the carries of lanes at or above 2^52 rippled
  // through the lanes of all ones by one addition of lane masks.
  const __m512i digitMask = _mm512_set1_epi64(static_cast<long long>(kDigitMask));
  __m512i carries[K];
  for (int k = 0; k < K; ++k) carries[k] = _mm512_srli_epi64(acc[k], 52);
  for (int k = K - 1; k >= 0; --k) {
    const __m512i up = _mm512_alignr_epi64(carries[k], k > 0 ? carries[k - 1] : zero, 7);
    acc[k] = _mm512_add_epi64(_mm512_and_si512(acc[k], digitMask), up);
  }
  uint64_t generate = 0, propagate = 0;
  for (int k = 0; k < K; ++k) {
    generate |= static_cast<uint64_t>(_mm512_cmpgt_epu64_mask(acc[k], digitMask)) << (8 * k);
    propagate |= static_cast<uint64_t>(_mm512_cmpeq_epu64_mask(acc[k], digitMask)) << (8 * k);
  }
  const uint64_t incoming = ((generate << 1) + propagate) ^ propagate;
  const __m512i oneV = _mm512_set1_epi64(1);
  for (int k = 0; k < K; ++k) {
    const __mmask8 take = static_cast<__mmask8>(incoming >> (8 * k));
    _mm512_storeu_si512(out + 8 * k, _mm512_and_si512(_mm512_mask_add_epi64(acc[k], take, acc[k], oneV), digitMask));
  }
}

// acc = base^exponent mod m (n limbs, canonical) from the base below m and
// R64^2 mod m (R64 = 2^(64 n)), both canonical; t has n limbs of scratch.
// Returns false when no memory.
template <int L, int K>
bool ModPowDigits(const Limb* base, const Limb* r2, const Limb* m, int n, const BigInteger& exponent, int ebits,
                  int w, Limb* t, Limb* acc) {
  constexpr int kLanes = 8 * K;
  const int entries = 1 << w;
  // Digits: modulus, R^2 mod m, the constant 1, the selected entry, the
  // accumulator, the table.
  const size_t bytes = sizeof(uint64_t) * kLanes * static_cast<size_t>(entries + 5);
  uint64_t* area = static_cast<uint64_t*>(AllocateBlock(bytes));
  if (area == nullptr) return false;
  uint64_t* md = area;
  uint64_t* rr = md + kLanes;
  uint64_t* one = rr + kLanes;
  uint64_t* pick = one + kLanes;
  uint64_t* x = pick + kLanes;
  uint64_t* table = x + kLanes;
  LimbsToDigits<L>(m, n, md, kLanes);
  const uint64_t inv = (0 - InverseLimb(m[0])) & kDigitMask;
  // R^2 mod m = R64^2 2^(104 L - 128 n) mod m, by doublings.
  std::memcpy(acc, r2, sizeof(Limb) * static_cast<size_t>(n));
  for (int i = 0; i < 104 * L - 128 * n; ++i) ModAdd(acc, acc, m, n, t, acc);
  LimbsToDigits<L>(acc, n, rr, kLanes);
  std::memset(one, 0, sizeof(uint64_t) * kLanes);
  one[0] = 1;
  AlmostMontMul52<L, K>(rr, one, md, inv, table);  // R mod m: 1 in Montgomery form
  LimbsToDigits<L>(base, n, x, kLanes);
  AlmostMontMul52<L, K>(x, rr, md, inv, table + kLanes);
  for (int i = 2; i < entries; ++i) {
    AlmostMontMul52<L, K>(table + (i - 1) * kLanes, table + kLanes, md, inv, table + i * kLanes);
  }
  const int windows = (ebits + w - 1) / w;
  SelectEntry(table, entries, kLanes, WindowAt(exponent, (windows - 1) * w, w), x);
  for (int k = windows - 2; k >= 0; --k) {
    for (int s = 0; s < w; ++s) AlmostMontMul52<L, K>(x, x, md, inv, x);
    SelectEntry(table, entries, kLanes, WindowAt(exponent, k * w, w), pick);
    AlmostMontMul52<L, K>(x, pick, md, inv, x);
  }
  // Out of Montgomery form: at most m, and m only for 0, so one masked
  // subtraction of m.
  AlmostMontMul52<L, K>(x, one, md, inv, x);
  DigitsToLimbs<L>(x, t, n);
  Limb borrow = 0;
  for (int j = 0; j < n; ++j) {
    const Wide d = static_cast<Wide>(t[j]) - m[j] - borrow;
    acc[j] = static_cast<Limb>(d);
    borrow = static_cast<Limb>(d >> kLimbBits) & 1;
  }
  const Limb keepT = 0 - borrow;  // t below m
  for (int j = 0; j < n; ++j) acc[j] = (t[j] & keepT) | (acc[j] & ~keepT);
  SecureZero(area, bytes);
  FreeBlock(area, bytes);
  return true;
}
#endif

}  // namespace

int BigInteger::ModPowSecret(const BigInteger& exponent, const BigInteger& modulus, BigInteger& out) const {
  if (modulus.sign <= 0 || !modulus.IsOdd() || modulus.IsOne() || exponent.sign < 0) {
    return bigint_codes::kBadModulus;
  }
  const int n = (modulus.length * 32 + kLimbBits - 1) / kLimbBits;
  // The word count is all the timing shows; a zero exponent takes one window.
  const int ebits = exponent.length > 0 ? 32 * exponent.length : 1;
  const int w = ebits <= 64 ? 2 : (ebits <= 512 ? 4 : 5);
  const int entries = 1 << w;
  // The base in chunks of n limbs, least significant first.
  const int baseLimbs = (length * 32 + kLimbBits - 1) / kLimbBits;
  const int chunks = baseLimbs > n ? (baseLimbs + n - 1) / n : 1;
  // Limbs: modulus, table, accumulator, selected entry, scratch (2n + 2),
  // R^2 mod m, the base chunks, all in one block.
  const size_t limbCount =
      static_cast<size_t>(n) * static_cast<size_t>(entries + 6) + 2 + static_cast<size_t>(chunks) * static_cast<size_t>(n);
  const size_t bytes = sizeof(Limb) * limbCount;
  Limb* area = static_cast<Limb*>(AllocateBlock(bytes));
  if (area == nullptr) return kOutOfMemory;
  Limb* m = area;
  Limb* table = m + n;
  Limb* acc = table + static_cast<size_t>(entries) * static_cast<size_t>(n);
  Limb* pick = acc + n;
  Limb* t = pick + n;
  Limb* r2 = t + 2 * n + 2;
  Limb* chunk = r2 + n;
  WordsToLimbs(modulus.words, modulus.length, m, n);
  const Limb inv = 0 - InverseLimb(m[0]);
#if defined(VELQUOR_MONT_ADX)
  const bool adx = HasCpuFeature(kCpuAdx | kCpuBmi2);
#endif
  // The exponentiation's products: mulx/adx rows where the processor has
  // them, else the portable CIOS (and a separate square and reduce).
  // 16, 24 and 32 limbs (the CRT halves of 2048-, 3072- and 4096-bit keys)
  // take the kernels of that fixed size.
  auto mul = [&](const Limb* x, const Limb* y, Limb* z) {
#if defined(VELQUOR_MONT_ADX)
    if (adx) {
      if (n == 16) return MontMulAdx<16>(x, y, m, n, inv, t, z);
      if (n == 24) return MontMulAdx<24>(x, y, m, n, inv, t, z);
      if (n == 32) return MontMulAdx<32>(x, y, m, n, inv, t, z);
      return MontMulAdx(x, y, m, n, inv, t, z);
    }
#endif
    MontMul(x, y, m, n, inv, t, z);
  };
  auto square = [&](Limb* x) {
#if defined(VELQUOR_BIGINT_LIMB64)
#if defined(VELQUOR_MONT_ADX)
    if (adx && n == 16) return MontSquareFixedAdx<16>(x, m, inv, t, x);
    if (adx && n == 24) return MontSquareFixedAdx<24>(x, m, inv, t, x);
    if (adx && n == 32) return MontSquareFixedAdx<32>(x, m, inv, t, x);
    MontSquare(x, m, n, inv, t, x, adx);
#else
    MontSquare(x, m, n, inv, t, x, false);
#endif
#else
    MontMul(x, x, m, n, inv, t, x);
#endif
  };
  // The modulus is secret (a prime of an RSA key): no division by it. R mod m
  // by doubling the top bit of m up to R (the bit length, like the word
  // count, is public); R^2 mod m = 2^(kLimbBits n) in Montgomery form, by
  // square-and-double from 2 in Montgomery form.
  std::memset(table, 0, sizeof(Limb) * static_cast<size_t>(n));
  const int mbits = modulus.BitLength();
  table[(mbits - 1) / kLimbBits] = static_cast<Limb>(1) << ((mbits - 1) % kLimbBits);
  for (int i = mbits - 1; i < kLimbBits * n; ++i) ModAdd(table, table, m, n, t, table);  // table[0] = R mod m
  ModAdd(table, table, m, n, t, r2);  // 2 in Montgomery form
  const int rBits = kLimbBits * n;
  for (int bit = bigint_detail::WordBitLength(static_cast<uint32_t>(rBits)) - 2; bit >= 0; --bit) {
    mul(r2, r2, r2);
    if (((rBits >> bit) & 1) != 0) ModAdd(r2, r2, m, n, t, r2);
  }
  // table[1] = base in Montgomery form, by Horner over its chunks from the
  // top: y -> y R + chunk, each step two products by R^2 and a modular add.
  WordsToLimbs(words, length, chunk, chunks * n);
  Limb* y = table + n;
  mul(chunk + static_cast<size_t>(chunks - 1) * static_cast<size_t>(n), r2, y);
  for (int c = chunks - 2; c >= 0; --c) {
    mul(y, r2, y);
    mul(chunk + static_cast<size_t>(c) * static_cast<size_t>(n), r2, pick);
    ModAdd(y, pick, m, n, t, y);
  }
  if (sign < 0) {
    // m - y, and 0 for y = 0.
    Limb any = 0, borrow = 0;
    for (int j = 0; j < n; ++j) {
      any |= y[j];
      const Wide d = static_cast<Wide>(m[j]) - y[j] - borrow;
      y[j] = static_cast<Limb>(d);
      borrow = static_cast<Limb>(d >> kLimbBits) & 1;
    }
    const Limb nonzero = 0 - static_cast<Limb>((any | (0 - any)) >> (kLimbBits - 1));
    for (int j = 0; j < n; ++j) y[j] &= nonzero;
  }
#if defined(VELQUOR_MONT_IFMA)
  if ((n == 16 || n == 24 || n == 32) && HasCpuFeature(kCpuAvx512 | kCpuAvx512Ifma)) {
    // The base out of Montgomery form (canonical) for the radix-2^52 code.
    std::memset(pick, 0, sizeof(Limb) * static_cast<size_t>(n));
    pick[0] = 1;
    mul(y, pick, y);
    const bool done = n == 16   ? ModPowDigits<20, 3>(y, r2, m, n, exponent, ebits, w, t, acc)
                      : n == 24 ? ModPowDigits<30, 4>(y, r2, m, n, exponent, ebits, w, t, acc)
                                : ModPowDigits<40, 5>(y, r2, m, n, exponent, ebits, w, t, acc);
    if (!done) {
      SecureZero(area, bytes);
      FreeBlock(area, bytes);
      return kOutOfMemory;
    }
    return FinishModPow(acc, modulus.length, area, bytes, out);
  }
#endif
  for (int i = 2; i < entries; ++i) mul(table + (i - 1) * n, table + n, table + i * n);
  const int windows = (ebits + w - 1) / w;
  SelectEntry(table, entries, n, WindowAt(exponent, (windows - 1) * w, w), acc);
  for (int k = windows - 2; k >= 0; --k) {
    for (int s = 0; s < w; ++s) square(acc);
    SelectEntry(table, entries, n, WindowAt(exponent, k * w, w), pick);
    mul(acc, pick, acc);
  }
  // Out of Montgomery form: multiply by 1.
  std::memset(pick, 0, sizeof(Limb) * static_cast<size_t>(n));
  pick[0] = 1;
  mul(acc, pick, acc);
  return FinishModPow(acc, modulus.length, area, bytes, out);
}

}  // namespace velquor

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
#include "crypto/ct_table_select.h"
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

// out[c] = a[c] b[c] / R mod m[c] for C independent products whose steps
// are interleaved (one product's latency hides the other's); each below 2m
// for inputs below 2m; all arrays 8 K lanes with the lanes from L on zero;
// out[c] may be a[c] or b[c]. Each step's quotient digit is
// (acc + a0 b_i) inv mod 2^52 with a0 inv taken once, so it waits only for
// the accumulator, beside the step's a b_i products.
template <int L, int K, int C>
__attribute__((target("avx512f,avx512ifma"))) void AlmostMontMul52(const uint64_t* const* a, const uint64_t* const* b,
                                                                   const uint64_t* const* m, const uint64_t* inv,
                                                                   uint64_t* const* out) {
  static_assert(K <= 8, "the carry masks take 64 lanes");
  const __m512i zero = _mm512_setzero_si512();
  __m512i invV[C], aInv[C], av[C][K], mv[C][K], acc[C][K];
  for (int c = 0; c < C; ++c) {
    invV[c] = _mm512_set1_epi64(static_cast<long long>(inv[c]));
    aInv[c] = _mm512_set1_epi64(
        static_cast<long long>(static_cast<uint64_t>(static_cast<unsigned __int128>(a[c][0]) * inv[c]) & kDigitMask));
    for (int k = 0; k < K; ++k) {
      av[c][k] = _mm512_loadu_si512(a[c] + 8 * k);
      mv[c][k] = _mm512_loadu_si512(m[c] + 8 * k);
      acc[c][k] = zero;
    }
  }
  for (int i = 0; i < L; ++i) {
    for (int c = 0; c < C; ++c) {
      const __m512i bi = _mm512_set1_epi64(static_cast<long long>(b[c][i]));
      // The quotient digit in lane 0 (its bits above 52 are ignored by the
      // multiply-adds), then in every lane.
      const __m512i qLane = _mm512_madd52lo_epu64(_mm512_madd52lo_epu64(zero, bi, aInv[c]), acc[c][0], invV[c]);
      const __m512i qv = _mm512_permutexvar_epi64(zero, qLane);
      __m512i hi[K];
      for (int k = 0; k < K; ++k) {
        acc[c][k] = _mm512_madd52lo_epu64(acc[c][k], av[c][k], bi);
        hi[k] = _mm512_madd52hi_epu64(zero, av[c][k], bi);
      }
      for (int k = 0; k < K; ++k) {
        acc[c][k] = _mm512_madd52lo_epu64(acc[c][k], mv[c][k], qv);
        hi[k] = _mm512_madd52hi_epu64(hi[k], mv[c][k], qv);
      }
      // The lowest digit is now a multiple of 2^52: one digit down, its
      // carry and the high halves (one digit up from their low halves) added.
      const __m512i carry = _mm512_maskz_srli_epi64(1, acc[c][0], 52);
      for (int k = 0; k < K - 1; ++k) {
        acc[c][k] = _mm512_add_epi64(_mm512_alignr_epi64(acc[c][k + 1], acc[c][k], 1), hi[k]);
      }
      acc[c][K - 1] = _mm512_add_epi64(_mm512_alignr_epi64(zero, acc[c][K - 1], 1), hi[K - 1]);
      acc[c][0] = _mm512_add_epi64(acc[c][0], carry);
    }
  }
  // Digits again: each lane's carry one lane up (lanes stay below 2^52 plus
  // a small carry), then the carries of lanes at or above 2^52 rippled
  // through the lanes of all ones by one addition of lane masks.
  const __m512i digitMask = _mm512_set1_epi64(static_cast<long long>(kDigitMask));
  const __m512i oneV = _mm512_set1_epi64(1);
  for (int c = 0; c < C; ++c) {
    __m512i carries[K];
    for (int k = 0; k < K; ++k) carries[k] = _mm512_srli_epi64(acc[c][k], 52);
    for (int k = K - 1; k >= 0; --k) {
      const __m512i up = _mm512_alignr_epi64(carries[k], k > 0 ? carries[k - 1] : zero, 7);
      acc[c][k] = _mm512_add_epi64(_mm512_and_si512(acc[c][k], digitMask), up);
    }
    uint64_t generate = 0, propagate = 0;
    for (int k = 0; k < K; ++k) {
      generate |= static_cast<uint64_t>(_mm512_cmpgt_epu64_mask(acc[c][k], digitMask)) << (8 * k);
      propagate |= static_cast<uint64_t>(_mm512_cmpeq_epu64_mask(acc[c][k], digitMask)) << (8 * k);
    }
    const uint64_t incoming = ((generate << 1) + propagate) ^ propagate;
    for (int k = 0; k < K; ++k) {
      const __mmask8 take = static_cast<__mmask8>(incoming >> (8 * k));
      _mm512_storeu_si512(out[c] + 8 * k,
                          _mm512_and_si512(_mm512_mask_add_epi64(acc[c][k], take, acc[c][k], oneV), digitMask));
    }
  }
}

// What one exponentiation of the radix-2^52 code takes and gives: the base
// below m and R64^2 mod m (R64 = 2^(64 n)), both canonical, the modulus and
// the exponent; t has n limbs of scratch; acc gets the canonical result.
struct DigitsJob {
  const Limb* base;
  const Limb* r2;
  const Limb* m;
  const BigInteger* exponent;
  Limb* t;
  Limb* acc;
};

// C exponentiations of n-limb moduli in lockstep, with one window width w
// and ebits exponent bits for all. False when no memory.
template <int L, int K, int C>
bool ModPowDigits(const DigitsJob* jobs, int n, int ebits, int w) {
  constexpr int kLanes = 8 * K;
  const int entries = 1 << w;
  // Per job: modulus, R^2 mod m, the selected entry, the accumulator and the
  // table in digits; then the constant 1 once.
  const size_t perJob = static_cast<size_t>(kLanes) * static_cast<size_t>(entries + 4);
  const size_t bytes = sizeof(uint64_t) * (perJob * C + kLanes);
  uint64_t* area = static_cast<uint64_t*>(AllocateBlock(bytes));
  if (area == nullptr) return false;
  uint64_t *md[C], *rr[C], *pick[C], *x[C], *table[C], *entry[C], *entry1[C];
  const uint64_t* one[C];
  uint64_t inv[C];
  uint64_t* const oneDigits = area + perJob * C;
  std::memset(oneDigits, 0, sizeof(uint64_t) * kLanes);
  oneDigits[0] = 1;
  for (int c = 0; c < C; ++c) {
    md[c] = area + perJob * c;
    rr[c] = md[c] + kLanes;
    pick[c] = rr[c] + kLanes;
    x[c] = pick[c] + kLanes;
    table[c] = x[c] + kLanes;
    one[c] = oneDigits;
    const DigitsJob& job = jobs[c];
    LimbsToDigits<L>(job.m, n, md[c], kLanes);
    inv[c] = (0 - InverseLimb(job.m[0])) & kDigitMask;
    // R^2 mod m = R64^2 2^(104 L - 128 n) mod m, by doublings.
    std::memcpy(job.acc, job.r2, sizeof(Limb) * static_cast<size_t>(n));
    for (int i = 0; i < 104 * L - 128 * n; ++i) ModAdd(job.acc, job.acc, job.m, n, job.t, job.acc);
    LimbsToDigits<L>(job.acc, n, rr[c], kLanes);
    LimbsToDigits<L>(job.base, n, x[c], kLanes);
  }
  const uint64_t* const* mc = md;
  auto mul = [&](uint64_t* const* a, const uint64_t* const* b, uint64_t* const* out) {
    AlmostMontMul52<L, K, C>(a, b, mc, inv, out);
  };
  // table[0] = R mod m (1 in Montgomery form), table[1] = the base in it.
  for (int c = 0; c < C; ++c) entry[c] = table[c], entry1[c] = table[c] + kLanes;
  mul(rr, one, entry);
  mul(x, rr, entry1);
  for (int i = 2; i < entries; ++i) {
    uint64_t *previous[C], *next[C];
    for (int c = 0; c < C; ++c) previous[c] = table[c] + (i - 1) * kLanes, next[c] = table[c] + i * kLanes;
    mul(previous, entry1, next);
  }
  const int windows = (ebits + w - 1) / w;
  for (int c = 0; c < C; ++c) ct::SelectTableEntry(table[c], entries, kLanes, WindowAt(*jobs[c].exponent, (windows - 1) * w, w), x[c]);
  for (int k = windows - 2; k >= 0; --k) {
    for (int s = 0; s < w; ++s) mul(x, x, x);
    for (int c = 0; c < C; ++c) ct::SelectTableEntry(table[c], entries, kLanes, WindowAt(*jobs[c].exponent, k * w, w), pick[c]);
    mul(x, pick, x);
  }
  // Out of Montgomery form: at most m, and m only for 0, so one masked
  // subtraction of m.
  mul(x, one, x);
  for (int c = 0; c < C; ++c) {
    const DigitsJob& job = jobs[c];
    DigitsToLimbs<L>(x[c], job.t, n);
    Limb borrow = 0;
    for (int j = 0; j < n; ++j) {
      const Wide d = static_cast<Wide>(job.t[j]) - job.m[j] - borrow;
      job.acc[j] = static_cast<Limb>(d);
      borrow = static_cast<Limb>(d >> kLimbBits) & 1;
    }
    const Limb keepT = 0 - borrow;  // t below m
    for (int j = 0; j < n; ++j) job.acc[j] = (job.t[j] & keepT) | (job.acc[j] & ~keepT);
  }
  SecureZero(area, bytes);
  FreeBlock(area, bytes);
  return true;
}

// The moduli of n limbs the radix-2^52 code takes on this processor.
bool DigitsFit(int n) { return (n == 16 || n == 24 || n == 32) && HasCpuFeature(kCpuAvx512 | kCpuAvx512Ifma); }

// C jobs of n limbs (DigitsFit) through the instance of their size.
template <int C>
bool RunDigits(const DigitsJob* jobs, int n, int ebits, int w) {
  return n == 16 ? ModPowDigits<20, 3, C>(jobs, n, ebits, w)
         : n == 24 ? ModPowDigits<30, 4, C>(jobs, n, ebits, w)
                   : ModPowDigits<40, 5, C>(jobs, n, ebits, w);
}
#endif

// The window width for an exponent of ebits bits.
int WindowWidth(int ebits) { return ebits <= 64 ? 2 : (ebits <= 512 ? 4 : 5); }

// The exponent bits the timing may show: its word count (a zero exponent
// takes one window).
int ExponentBits(const BigInteger& exponent) { return exponent.length > 0 ? 32 * exponent.length : 1; }

bool ValidOperands(const BigInteger& exponent, const BigInteger& modulus) {
  return modulus.sign > 0 && modulus.IsOdd() && !modulus.IsOne() && exponent.sign >= 0;
}

// Limbs of the working set held in the job itself: the CRT halves up to
// 2048-bit keys with 5-bit windows (642 limbs) and every smaller job.
constexpr size_t kLocalLimbs = 768;

// One exponentiation's 64-bit working set, in one block: modulus, table,
// accumulator, selected entry, scratch (2n + 2), R^2 mod m, the base chunks.
// The block is `local`, in the caller's stack frame, when it fits: its
// place against the stack slots the products push and spill is then the
// same in every process. A heap block's place against them changes with
// the stack's random start, and in about one process in a hundred (the
// stack at a few page offsets against the block) every exponentiation took
// 7% longer, by an amount that followed the modulus (up to 0.2% between two
// moduli), with the same instructions and addresses for all of them.
struct LimbJob {
  alignas(64) Limb local[kLocalLimbs];
  int n = 0, w = 0, entries = 0, chunks = 0;
  size_t bytes = 0;
  Limb* area = nullptr;
  Limb *m = nullptr, *table = nullptr, *acc = nullptr, *pick = nullptr, *t = nullptr, *r2 = nullptr,
       *chunk = nullptr;
  Limb inv = 0;
  bool adx = false;

  // The exponentiation's products: mulx/adx rows where the processor has
  // them, else the portable CIOS (and a separate square and reduce). 16, 24
  // and 32 limbs (the CRT halves of 2048-, 3072- and 4096-bit keys) take the
  // kernels of that fixed size.
  void Mul(const Limb* x, const Limb* y, Limb* z) const {
#if defined(VELQUOR_MONT_ADX)
    if (adx) {
      if (n == 16) return MontMulAdx<16>(x, y, m, n, inv, t, z);
      if (n == 24) return MontMulAdx<24>(x, y, m, n, inv, t, z);
      if (n == 32) return MontMulAdx<32>(x, y, m, n, inv, t, z);
      return MontMulAdx(x, y, m, n, inv, t, z);
    }
#endif
    MontMul(x, y, m, n, inv, t, z);
  }
  void Square(Limb* x) const {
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
  }
};

// Sets up job for base^e mod modulus with windows of w bits: table[0] =
// R mod m, table[1] = the base in Montgomery form, r2 = R^2 mod m
// (R = 2^(kLimbBits n)). 0 or kOutOfMemory.
int PrepareLimbJob(const BigInteger& base, const BigInteger& modulus, int w, LimbJob& job) {
  const int n = (modulus.length * 32 + kLimbBits - 1) / kLimbBits;
  job.n = n;
  job.w = w;
  job.entries = 1 << w;
  // The base in chunks of n limbs, least significant first.
  const int baseLimbs = (base.length * 32 + kLimbBits - 1) / kLimbBits;
  job.chunks = baseLimbs > n ? (baseLimbs + n - 1) / n : 1;
  const size_t limbCount = static_cast<size_t>(n) * static_cast<size_t>(job.entries + 6) + 2 +
                           static_cast<size_t>(job.chunks) * static_cast<size_t>(n);
  job.bytes = sizeof(Limb) * limbCount;
  job.area = limbCount <= kLocalLimbs ? job.local : static_cast<Limb*>(AllocateBlock(job.bytes));
  if (job.area == nullptr) return kOutOfMemory;
  job.m = job.area;
  job.table = job.m + n;
  job.acc = job.table + static_cast<size_t>(job.entries) * static_cast<size_t>(n);
  job.pick = job.acc + n;
  job.t = job.pick + n;
  job.r2 = job.t + 2 * n + 2;
  job.chunk = job.r2 + n;
  Limb* const m = job.m;
  Limb* const table = job.table;
  Limb* const t = job.t;
  Limb* const r2 = job.r2;
  WordsToLimbs(modulus.words, modulus.length, m, n);
  job.inv = 0 - InverseLimb(m[0]);
#if defined(VELQUOR_MONT_ADX)
  job.adx = HasCpuFeature(kCpuAdx | kCpuBmi2);
#endif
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
    job.Mul(r2, r2, r2);
    if (((rBits >> bit) & 1) != 0) ModAdd(r2, r2, m, n, t, r2);
  }
  // table[1] = base in Montgomery form, by Horner over its chunks from the
  // top: y -> y R + chunk, each step two products by R^2 and a modular add.
  const int chunks = job.chunks;
  WordsToLimbs(base.words, base.length, job.chunk, chunks * n);
  Limb* y = table + n;
  job.Mul(job.chunk + static_cast<size_t>(chunks - 1) * static_cast<size_t>(n), r2, y);
  for (int c = chunks - 2; c >= 0; --c) {
    job.Mul(y, r2, y);
    job.Mul(job.chunk + static_cast<size_t>(c) * static_cast<size_t>(n), r2, job.pick);
    ModAdd(y, job.pick, m, n, t, y);
  }
  if (base.sign < 0) {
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
  return kOk;
}

#if defined(VELQUOR_MONT_IFMA)
// The job's input to the radix-2^52 code: its base out of Montgomery form
// (canonical) in table[1].
DigitsJob ToDigitsJob(const LimbJob& job, const BigInteger& exponent) {
  Limb* y = job.table + job.n;
  std::memset(job.pick, 0, sizeof(Limb) * static_cast<size_t>(job.n));
  job.pick[0] = 1;
  job.Mul(y, job.pick, y);
  return DigitsJob{y, job.r2, job.m, &exponent, job.t, job.acc};
}
#endif

// Wipes the job's block and frees it unless it is the job's own.
void ReleaseLimbJob(LimbJob& job) {
  if (job.area == nullptr) return;
  SecureZero(job.area, job.bytes);
  if (job.area != job.local) FreeBlock(job.area, job.bytes);
  job.area = nullptr;
}

// The result of a finished job (acc, `words` words) into out, the job's
// block released. 0.
int FinishLimbJob(LimbJob& job, int words, BigInteger& out) {
  uint32_t* w = bigint_detail::AllocateWords(words);
  for (int j = 0; j < words; ++j) {
    w[words - 1 - j] = static_cast<uint32_t>(job.acc[j / (kLimbBits / 32)] >> (32 * (j % (kLimbBits / 32))));
  }
  ReleaseLimbJob(job);
  BigInteger result;
  result.AdoptWords(w, words, 1);
  out = static_cast<BigInteger&&>(result);
  return 0;
}

}  // namespace

int BigInteger::ModPowSecret(const BigInteger& exponent, const BigInteger& modulus, BigInteger& out) const {
  if (!ValidOperands(exponent, modulus)) return bigint_codes::kBadModulus;
  const int ebits = ExponentBits(exponent);
  LimbJob job;
  if (PrepareLimbJob(*this, modulus, WindowWidth(ebits), job) != kOk) {
    ReleaseLimbJob(job);
    return kOutOfMemory;
  }
  const int n = job.n, w = job.w, entries = job.entries;
#if defined(VELQUOR_MONT_IFMA)
  if (DigitsFit(n)) {
    const DigitsJob digits = ToDigitsJob(job, exponent);
    if (!RunDigits<1>(&digits, n, ebits, w)) {
      ReleaseLimbJob(job);
      return kOutOfMemory;
    }
    return FinishLimbJob(job, modulus.length, out);
  }
#endif
  Limb* const table = job.table;
  Limb* const acc = job.acc;
  Limb* const pick = job.pick;
  for (int i = 2; i < entries; ++i) job.Mul(table + (i - 1) * n, table + n, table + i * n);
  const int windows = (ebits + w - 1) / w;
  ct::SelectTableEntry(table, entries, n, WindowAt(exponent, (windows - 1) * w, w), acc);
  for (int k = windows - 2; k >= 0; --k) {
    for (int s = 0; s < w; ++s) job.Square(acc);
    ct::SelectTableEntry(table, entries, n, WindowAt(exponent, k * w, w), pick);
    job.Mul(acc, pick, acc);
  }
  // Out of Montgomery form: multiply by 1.
  std::memset(pick, 0, sizeof(Limb) * static_cast<size_t>(n));
  pick[0] = 1;
  job.Mul(acc, pick, acc);
  return FinishLimbJob(job, modulus.length, out);
}

int BigInteger::ModPowSecretPair(const BigInteger& e1, const BigInteger& m1, const BigInteger& e2,
                                 const BigInteger& m2, BigInteger& out1, BigInteger& out2) const {
  if (!ValidOperands(e1, m1) || !ValidOperands(e2, m2)) return bigint_codes::kBadModulus;
#if defined(VELQUOR_MONT_IFMA)
  if (m1.length == m2.length && DigitsFit((m1.length * 32 + kLimbBits - 1) / kLimbBits)) {
    // Both in lockstep, with the window of the longer exponent.
    const int ebits = ExponentBits(e1) > ExponentBits(e2) ? ExponentBits(e1) : ExponentBits(e2);
    const int w = WindowWidth(ebits);
    LimbJob jobs[2];
    int rc = PrepareLimbJob(*this, m1, w, jobs[0]);
    if (rc == kOk) rc = PrepareLimbJob(*this, m2, w, jobs[1]);
    const DigitsJob digits[2] = {rc == kOk ? ToDigitsJob(jobs[0], e1) : DigitsJob{},
                                 rc == kOk ? ToDigitsJob(jobs[1], e2) : DigitsJob{}};
    if (rc == kOk && !RunDigits<2>(digits, jobs[0].n, ebits, w)) rc = kOutOfMemory;
    if (rc != kOk) {
      ReleaseLimbJob(jobs[0]);
      ReleaseLimbJob(jobs[1]);
      return rc;
    }
    BigInteger r1, r2;
    FinishLimbJob(jobs[0], m1.length, r1);
    FinishLimbJob(jobs[1], m2.length, r2);
    out1 = static_cast<BigInteger&&>(r1);
    out2 = static_cast<BigInteger&&>(r2);
    return 0;
  }
#endif
  BigInteger r1, r2;
  int rc = ModPowSecret(e1, m1, r1);
  if (rc == 0) rc = ModPowSecret(e2, m2, r2);
  if (rc != 0) return rc;
  out1 = static_cast<BigInteger&&>(r1);
  out2 = static_cast<BigInteger&&>(r2);
  return 0;
}

}  // namespace velquor

// Montgomery reduction, square and product on 64-bit limbs (least
// significant first) shared by the exponentiations: a reduction with a masked
// final subtraction over any row routine, and on processors with BMI2 and
// ADX (callers check HasCpuFeature(kCpuAdx | kCpuBmi2)) the product and the
// square with the mulx rows of limb_rows.h, at the common modulus sizes with
// every row inlined at its fixed length. None of them branches on the values.
#pragma once

#include <cstdint>
#include <cstring>

#include "crypto/bigint/limb_rows.h"
#include "crypto/bigint/word_arith.h"

#if defined(VELQUOR_BIGINT_LIMB64)

#if defined(VELQUOR_LIMB_ROWS_ADX)
#include <immintrin.h>
#endif

namespace velquor::bigint_detail {

// out = t / R mod m for t (2n + 1 limbs, changed; the top one is set here)
// below m R, with a masked final subtraction; row(r, q) adds q m to the n
// limbs at r and returns the carry.
template <class Row>
inline void MontReduceMasked(uint64_t* t, const uint64_t* m, int n, uint64_t inv, uint64_t* out, Row row) {
  using Wide = unsigned __int128;
  t[2 * n] = 0;
  uint64_t pending = 0;
  for (int i = 0; i < n; ++i) {
    const uint64_t q = t[i] * inv;
    uint64_t* r = t + i;
    const uint64_t carry = row(r, q);
    const Wide s = static_cast<Wide>(r[n]) + carry + pending;
    r[n] = static_cast<uint64_t>(s);
    pending = static_cast<uint64_t>(s >> 64);
  }
  const uint64_t* hi = t + n;  // plus pending * R; below 2m
  uint64_t borrow = 0;
  for (int j = 0; j < n; ++j) {
    const Wide d = static_cast<Wide>(hi[j]) - m[j] - borrow;
    out[j] = static_cast<uint64_t>(d);
    borrow = static_cast<uint64_t>(d >> 64) & 1;
  }
  const uint64_t keepHi = 0 - static_cast<uint64_t>(borrow > pending);
  for (int j = 0; j < n; ++j) out[j] = (hi[j] & keepHi) | (out[j] & ~keepHi);
}

#if defined(VELQUOR_LIMB_ROWS_ADX)

// Clears `count` limbs (even) with 16-byte stores: a string store costs more
// than the rows these kernels run after it.
template <int count>
inline void ClearLimbs(uint64_t* t) {
  static_assert(count % 2 == 0);
  const __m128i zero = _mm_setzero_si128();
#pragma GCC unroll 64
  for (int k = 0; k < count; k += 2) _mm_storeu_si128(reinterpret_cast<__m128i*>(t + k), zero);
}

// out = a * b / R mod m (CIOS: the reduction row of step i right after its
// product row); T has 2n + 2 limbs. Masked final subtraction; out may be a
// or b. kN > 0 fixes n at kN, every row inlined at that length.
template <int kN = 0>
inline void MontMulAdx(const uint64_t* a, const uint64_t* b, const uint64_t* m, int n, uint64_t inv, uint64_t* T,
                       uint64_t* out) {
  using Wide = unsigned __int128;
  if constexpr (kN > 0) n = kN;
  auto row = [&](uint64_t* t, const uint64_t* x, uint64_t y) {
    if constexpr (kN > 0) {
      return AddMulRowFixedAdx<kN>(t, x, y);
    } else {
      return AddMulRowAdx(t, x, y, n);
    }
  };
  if constexpr (kN > 0) {
    ClearLimbs<2 * kN + 2>(T);
  } else {
    std::memset(T, 0, sizeof(uint64_t) * static_cast<size_t>(2 * n + 2));
  }
  for (int i = 0; i < n; ++i) {
    uint64_t* r = T + i;
    uint64_t c = row(r, a, b[i]);
    uint64_t s = r[n] + c;
    r[n + 1] += s < c;
    r[n] = s;
    const uint64_t q = r[0] * inv;
    c = row(r, m, q);
    s = r[n] + c;
    r[n + 1] += s < c;
    r[n] = s;
  }
  const uint64_t* hi = T + n;  // n + 1 limbs, below 2m
  uint64_t borrow = 0;
  for (int j = 0; j < n; ++j) {
    const Wide d = static_cast<Wide>(hi[j]) - m[j] - borrow;
    out[j] = static_cast<uint64_t>(d);
    borrow = static_cast<uint64_t>(d >> 64) & 1;
  }
  const uint64_t keepHi = 0 - static_cast<uint64_t>(borrow > hi[n]);
  for (int j = 0; j < n; ++j) out[j] = (hi[j] & keepHi) | (out[j] & ~keepHi);
}

// The cross products of a square of N limbs, every row at its fixed length:
// row i adds a[i] a[i+1 ..] at limb 2i + 1 and sets limb i + N.
template <int N, int i = 0>
inline void CrossRowsAdx(uint64_t* t, const uint64_t* a) {
  if constexpr (i + 1 < N) {
    t[i + N] = AddMulRowFixedAdx<N - 1 - i>(t + 2 * i + 1, a + i + 1, a[i]);
    CrossRowsAdx<N, i + 1>(t, a);
  }
}

// out = a^2 / R mod m for N limbs (16, 24, 32 or 48): the cross products, doubled
// with the squares added, then the reduction, every row at its fixed length;
// t has 2N + 1 limbs. out may be a.
template <int N>
inline void MontSquareFixedAdx(const uint64_t* a, const uint64_t* m, uint64_t inv, uint64_t* t, uint64_t* out) {
  ClearLimbs<2 * N>(t);
  CrossRowsAdx<N>(t, a);
  DoubleAddSquaresAdx(a, N, t);
  MontReduceMasked(t, m, N, inv, out, [&](uint64_t* r, uint64_t q) { return AddMulRowFixedAdx<N>(r, m, q); });
}

#endif  // VELQUOR_LIMB_ROWS_ADX

}  // namespace velquor::bigint_detail

#endif  // VELQUOR_BIGINT_LIMB64

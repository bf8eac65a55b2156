// Poly1305 on 26-bit limbs in vector lanes, shared by the MAC's vector
// forms and the AVX-512 ChaCha20-Poly1305 loop: the scalar helpers (key
// powers, conversion from and to the 64-bit limbs) and the eight-lane
// AVX-512 accumulator pair. Internal to the cipher code.
#pragma once

#include "crypto/cipher/aead/poly1305_block.h"

#if defined(VELQUOR_POLY1305_AVX2)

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

#include "foundation/core/memory.h"

namespace velquor::poly1305_detail {

constexpr uint64_t kMask26 = 0x3ffffff;

// One full carry pass over five 26-bit limbs, the carry out of the top limb
// folded back times 5 (2^130 = 5); limbs leave at most a little above 2^26.
inline void Carry26(uint64_t d[5]) {
  for (int i = 0; i < 4; ++i) {
    d[i + 1] += d[i] >> 26;
    d[i] &= kMask26;
  }
  d[0] += (d[4] >> 26) * 5;
  d[4] &= kMask26;
  d[1] += d[0] >> 26;
  d[0] &= kMask26;
}

// a = a * b mod 2^130 - 5 on 26-bit limbs (scalar; for the key powers).
inline void MulScalar26(uint64_t a[5], const uint64_t b[5]) {
  const uint64_t s1 = b[1] * 5, s2 = b[2] * 5, s3 = b[3] * 5, s4 = b[4] * 5;
  uint64_t d[5];
  d[0] = a[0] * b[0] + a[1] * s4 + a[2] * s3 + a[3] * s2 + a[4] * s1;
  d[1] = a[0] * b[1] + a[1] * b[0] + a[2] * s4 + a[3] * s3 + a[4] * s2;
  d[2] = a[0] * b[2] + a[1] * b[1] + a[2] * b[0] + a[3] * s4 + a[4] * s3;
  d[3] = a[0] * b[3] + a[1] * b[2] + a[2] * b[1] + a[3] * b[0] + a[4] * s4;
  d[4] = a[0] * b[4] + a[1] * b[3] + a[2] * b[2] + a[3] * b[1] + a[4] * b[0];
  Carry26(d);
  for (int i = 0; i < 5; ++i) a[i] = d[i];
}

// A 130-bit value of two 64-bit limbs and a small third into 26-bit limbs.
inline void Split26(uint64_t lo, uint64_t hi, uint64_t top, uint64_t out[5]) {
  out[0] = lo & kMask26;
  out[1] = (lo >> 26) & kMask26;
  out[2] = ((lo >> 52) | (hi << 12)) & kMask26;
  out[3] = (hi >> 14) & kMask26;
  out[4] = (hi >> 40) | (top << 24);
}

// p[k] = r^(k + 1) on 26-bit limbs, k < count: r^e = r^h r^(e - h) with h
// the largest power of two below e, so that the products of one level are
// independent of each other.
inline void KeyPowers(const Limbs& st, uint64_t p[][5], int count) {
  Split26(st.r0, st.r1, 0, p[0]);
  for (int e = 2; e <= count; ++e) {
    int h = 1;
    while (2 * h < e) h *= 2;
    for (int i = 0; i < 5; ++i) p[e - 1][i] = p[h - 1][i];
    MulScalar26(p[e - 1], p[e - h - 1]);
  }
}

// The lane sums l (limbs of at most 2^40 or so) carried fully and packed back
// into the two 64-bit limbs and the small top one.
inline void Pack(uint64_t l[5], Limbs& st) {
  Carry26(l);
  using u128 = unsigned __int128;
  u128 t = static_cast<u128>(l[0]) + (static_cast<u128>(l[1]) << 26) + (static_cast<u128>(l[2]) << 52);
  st.h0 = static_cast<uint64_t>(t);
  t = (t >> 64) + (static_cast<u128>(l[3]) << 14) + (static_cast<u128>(l[4]) << 40);
  st.h1 = static_cast<uint64_t>(t);
  st.h2 = static_cast<uint64_t>(t >> 64);
}

#define VELQUOR_AVX512 __attribute__((target("avx512f,avx512vl,avx512bw")))
#define VELQUOR_AVX512_INLINE __attribute__((target("avx512f,avx512vl,avx512bw"), always_inline))

struct Zmm5 {
  __m512i v[5];
};

// MulLanes on eight lanes.
VELQUOR_AVX512_INLINE inline void MulLanes8(Zmm5& h, const Zmm5& r, const Zmm5& s) {
  const __m512i h0 = h.v[0], h1 = h.v[1], h2 = h.v[2], h3 = h.v[3], h4 = h.v[4];
#define MUL(x, y) _mm512_mul_epu32(x, y)
#define ADD(x, y) _mm512_add_epi64(x, y)
  __m512i d0 = ADD(ADD(MUL(h0, r.v[0]), MUL(h1, s.v[4])), ADD(MUL(h2, s.v[3]), ADD(MUL(h3, s.v[2]), MUL(h4, s.v[1]))));
  __m512i d1 = ADD(ADD(MUL(h0, r.v[1]), MUL(h1, r.v[0])), ADD(MUL(h2, s.v[4]), ADD(MUL(h3, s.v[3]), MUL(h4, s.v[2]))));
  __m512i d2 = ADD(ADD(MUL(h0, r.v[2]), MUL(h1, r.v[1])), ADD(MUL(h2, r.v[0]), ADD(MUL(h3, s.v[4]), MUL(h4, s.v[3]))));
  __m512i d3 = ADD(ADD(MUL(h0, r.v[3]), MUL(h1, r.v[2])), ADD(MUL(h2, r.v[1]), ADD(MUL(h3, r.v[0]), MUL(h4, s.v[4]))));
  __m512i d4 = ADD(ADD(MUL(h0, r.v[4]), MUL(h1, r.v[3])), ADD(MUL(h2, r.v[2]), ADD(MUL(h3, r.v[1]), MUL(h4, r.v[0]))));
  const __m512i mask = _mm512_set1_epi64(kMask26);
  __m512i c;
  c = _mm512_srli_epi64(d0, 26), d0 = _mm512_and_si512(d0, mask), d1 = ADD(d1, c);
  c = _mm512_srli_epi64(d3, 26), d3 = _mm512_and_si512(d3, mask), d4 = ADD(d4, c);
  c = _mm512_srli_epi64(d1, 26), d1 = _mm512_and_si512(d1, mask), d2 = ADD(d2, c);
  c = _mm512_srli_epi64(d4, 26), d4 = _mm512_and_si512(d4, mask), d0 = ADD(d0, ADD(c, _mm512_slli_epi64(c, 2)));
  c = _mm512_srli_epi64(d2, 26), d2 = _mm512_and_si512(d2, mask), d3 = ADD(d3, c);
  c = _mm512_srli_epi64(d0, 26), d0 = _mm512_and_si512(d0, mask), d1 = ADD(d1, c);
  c = _mm512_srli_epi64(d3, 26), d3 = _mm512_and_si512(d3, mask), d4 = ADD(d4, c);
#undef MUL
#undef ADD
  h.v[0] = d0, h.v[1] = d1, h.v[2] = d2, h.v[3] = d3, h.v[4] = d4;
}

// AddBlocks on eight blocks; lanes 0 to 7 take blocks 0, 4, 1, 5, 2, 6, 3, 7.
VELQUOR_AVX512_INLINE inline void AddBlocks8(Zmm5& h, const uint8_t* m) {
  const __m512i a = _mm512_loadu_si512(m), b = _mm512_loadu_si512(m + 64);
  const __m512i lo = _mm512_unpacklo_epi64(a, b), hi = _mm512_unpackhi_epi64(a, b);
  const __m512i mask = _mm512_set1_epi64(kMask26);
  h.v[0] = _mm512_add_epi64(h.v[0], _mm512_and_si512(lo, mask));
  h.v[1] = _mm512_add_epi64(h.v[1], _mm512_and_si512(_mm512_srli_epi64(lo, 26), mask));
  h.v[2] = _mm512_add_epi64(
      h.v[2], _mm512_and_si512(_mm512_or_si512(_mm512_srli_epi64(lo, 52), _mm512_slli_epi64(hi, 12)), mask));
  h.v[3] = _mm512_add_epi64(h.v[3], _mm512_and_si512(_mm512_srli_epi64(hi, 14), mask));
  h.v[4] = _mm512_add_epi64(h.v[4], _mm512_or_si512(_mm512_srli_epi64(hi, 40), _mm512_set1_epi64(1 << 24)));
}

// Eight-lane accumulators over pairs of 128-byte runs: h takes the earlier
// run of each pair and g the later one, both multiplied by r^16 per pair, so
// that two independent products are in flight. Finish merges them as
// h * r^8 + g (the form of one accumulator after the later run), absorbs
// whole runs left over one at a time and folds the lanes into the state.
struct Avx512Lanes {
  Zmm5 h, g, r8, s8, r16, s16, rEnd, sEnd;
  bool started = false;

  // The key powers come from the lane products themselves: r^2 and r^4 in
  // every lane, then lanes (r, r^2, r, r^2, ...) times (1, 1, r^2, r^2, ...)
  // times (1, 1, 1, 1, r^4, ...) give r to r^8, one per lane.
  VELQUOR_AVX512_INLINE inline void Start(const Limbs& st) {
    uint64_t l[5];
    Split26(st.r0, st.r1, 0, l);
    Zmm5 r, r2, r4, one, powers, factor;
    for (int i = 0; i < 5; ++i) {
      r.v[i] = _mm512_set1_epi64(static_cast<long long>(l[i]));
      one.v[i] = _mm512_set1_epi64(i == 0 ? 1 : 0);
    }
    r2 = r;
    Times(r2, r);
    r4 = r2;
    Times(r4, r2);
    for (int i = 0; i < 5; ++i) {
      powers.v[i] = _mm512_mask_blend_epi64(0xaa, r.v[i], r2.v[i]);
      factor.v[i] = _mm512_mask_blend_epi64(0xcc, one.v[i], r2.v[i]);
    }
    Times(powers, factor);
    for (int i = 0; i < 5; ++i) factor.v[i] = _mm512_mask_blend_epi64(0xf0, one.v[i], r4.v[i]);
    Times(powers, factor);  // lane k: r^(k + 1)
    // Lanes hold blocks 0, 4, 1, 5, 2, 6, 3, 7 of a run; block j of the last
    // run needs r^(8 - j).
    const __m512i tailOrder = _mm512_set_epi64(0, 4, 1, 5, 2, 6, 3, 7);
    const __m512i top = _mm512_set1_epi64(7);
    for (int i = 0; i < 5; ++i) {
      r8.v[i] = _mm512_permutexvar_epi64(top, powers.v[i]);
      rEnd.v[i] = _mm512_permutexvar_epi64(tailOrder, powers.v[i]);
    }
    r16 = r8;
    Times(r16, r8);
    Fives(r8, s8);
    Fives(r16, s16);
    Fives(rEnd, sEnd);
    Split26(st.h0, st.h1, st.h2, l);
    for (int i = 0; i < 5; ++i) {
      h.v[i] = _mm512_maskz_set1_epi64(1, static_cast<long long>(l[i]));
      g.v[i] = _mm512_setzero_si512();
    }
    started = false;
  }

  // s = 5 r, limb by limb.
  VELQUOR_AVX512_INLINE static inline void Fives(const Zmm5& r, Zmm5& s) {
    for (int i = 0; i < 5; ++i) s.v[i] = _mm512_add_epi64(r.v[i], _mm512_slli_epi64(r.v[i], 2));
  }

  // x = x * y per lane.
  VELQUOR_AVX512_INLINE static inline void Times(Zmm5& x, const Zmm5& y) {
    Zmm5 s;
    Fives(y, s);
    MulLanes8(x, y, s);
  }

  // Absorbs 256 bytes (two runs).
  VELQUOR_AVX512_INLINE inline void AbsorbPair(const uint8_t* m) {
    if (started) {
      MulLanes8(h, r16, s16);
      MulLanes8(g, r16, s16);
    }
    AddBlocks8(h, m);
    AddBlocks8(g, m + 128);
    started = true;
  }

  // Absorbs `chunks` more 128-byte runs at m and writes the sum into st.
  VELQUOR_AVX512_INLINE inline void Finish(Limbs& st, const uint8_t* m, size_t chunks) {
    bool any = started;
    if (started) {
      MulLanes8(h, r8, s8);
      for (int i = 0; i < 5; ++i) h.v[i] = _mm512_add_epi64(h.v[i], g.v[i]);
    } else if (chunks > 0) {
      AddBlocks8(h, m);
      m += 128;
      --chunks;
      any = true;
    }
    if (!any) return;
    for (; chunks > 0; --chunks, m += 128) {
      MulLanes8(h, r8, s8);
      AddBlocks8(h, m);
    }
    MulLanes8(h, rEnd, sEnd);
    uint64_t l[5];
    for (int i = 0; i < 5; ++i) l[i] = static_cast<uint64_t>(_mm512_reduce_add_epi64(h.v[i]));
    Pack(l, st);
  }
};

}  // namespace velquor::poly1305_detail

#endif

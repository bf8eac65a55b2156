// GHASH with PCLMULQDQ and AES-GCM with AES-NI. Field elements are held
// byte-reversed, where a carry-less product shifted left by one bit is the
// product of the bit-reflected operands; the reduction modulo
// x^128 + x^7 + x^2 + x + 1 is then shifts and xors. Eight blocks are
// multiplied by H^8..H^1 and summed before a single reduction (aggregated
// reduction), and the CTR encryption of eight blocks runs beside the GHASH of
// the eight before.
#include "crypto/cipher/aes/aes_accel.h"

#if defined(VELQUOR_AES_X86)

#include <immintrin.h>

#define VELQUOR_CLMUL __attribute__((target("aes,pclmul,sse4.1,ssse3")))
#define VELQUOR_VAES __attribute__((target("aes,pclmul,sse4.1,ssse3,avx2,vaes,vpclmulqdq")))
// The per-block loops unrolled, so that the blocks stay in registers across
// the rounds instead of going through memory each round.
#define VELQUOR_GCM_UNROLL _Pragma("GCC unroll 8")

namespace velquor {

namespace {

VELQUOR_CLMUL inline __m128i ByteReverse() {
  return _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}
VELQUOR_CLMUL inline __m128i WordSwap() { return _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3); }
VELQUOR_CLMUL inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
VELQUOR_CLMUL inline void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// The unreduced 256-bit sum of products, in three parts: lo, the middle
// (cross) terms, hi.
struct Wide {
  __m128i lo, mid, hi;
};

VELQUOR_CLMUL inline Wide Mul(__m128i a, __m128i b) {
  Wide w{_mm_clmulepi64_si128(a, b, 0x00),
         _mm_xor_si128(_mm_clmulepi64_si128(a, b, 0x01), _mm_clmulepi64_si128(a, b, 0x10)),
         _mm_clmulepi64_si128(a, b, 0x11)};
  return w;
}

// The reduced field element of a wide product of byte-reversed operands.
VELQUOR_CLMUL inline __m128i Reduce(const Wide& w) {
  __m128i lo = _mm_xor_si128(w.lo, _mm_slli_si128(w.mid, 8));
  __m128i hi = _mm_xor_si128(w.hi, _mm_srli_si128(w.mid, 8));
  // [hi:lo] <<= 1 (the reflected product is one bit short).
  __m128i carryLo = _mm_srli_epi32(lo, 31);
  __m128i carryHi = _mm_srli_epi32(hi, 31);
  lo = _mm_slli_epi32(lo, 1);
  hi = _mm_slli_epi32(hi, 1);
  const __m128i across = _mm_srli_si128(carryLo, 12);
  carryHi = _mm_slli_si128(carryHi, 4);
  carryLo = _mm_slli_si128(carryLo, 4);
  lo = _mm_or_si128(lo, carryLo);
  hi = _mm_or_si128(_mm_or_si128(hi, carryHi), across);
  // Fold lo into hi: first the x^127, x^126, x^121 terms, then the shifts right.
  __m128i a = _mm_xor_si128(_mm_xor_si128(_mm_slli_epi32(lo, 31), _mm_slli_epi32(lo, 30)), _mm_slli_epi32(lo, 25));
  const __m128i b = _mm_srli_si128(a, 4);
  a = _mm_slli_si128(a, 12);
  lo = _mm_xor_si128(lo, a);
  __m128i c = _mm_xor_si128(_mm_xor_si128(_mm_srli_epi32(lo, 1), _mm_srli_epi32(lo, 2)), _mm_srli_epi32(lo, 7));
  c = _mm_xor_si128(c, b);
  lo = _mm_xor_si128(lo, c);
  return _mm_xor_si128(hi, lo);
}

VELQUOR_CLMUL inline __m128i KeyPower(const uint8_t* key, int power) { return Load(key + 16 * (power - 1)); }

// Karatsuba: a*b from lo*lo, hi*hi and (lo^hi)*(lo^hi); `bFold` is b's two
// halves xored (in both halves). The middle term is fixed up once per sum.
struct KaratsubaSum {
  __m128i lo, fold, hi;
};

VELQUOR_CLMUL inline void KaratsubaAdd(KaratsubaSum& acc, __m128i a, __m128i b, __m128i bFold) {
  acc.lo = _mm_xor_si128(acc.lo, _mm_clmulepi64_si128(a, b, 0x00));
  acc.hi = _mm_xor_si128(acc.hi, _mm_clmulepi64_si128(a, b, 0x11));
  const __m128i aFold = _mm_xor_si128(a, _mm_shuffle_epi32(a, 0x4E));
  acc.fold = _mm_xor_si128(acc.fold, _mm_clmulepi64_si128(aFold, bFold, 0x00));
}

VELQUOR_CLMUL inline __m128i Fold(__m128i b) { return _mm_xor_si128(b, _mm_shuffle_epi32(b, 0x4E)); }

// x = (x ^ d[0]) * H^8 + d[1] * H^7 + ... + d[7] * H, reduced once.
VELQUOR_CLMUL inline __m128i Ghash8(const uint8_t* key, __m128i x, const __m128i* d) {
  KaratsubaSum acc{_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
  VELQUOR_GCM_UNROLL for (int i = 0; i < 8; ++i) {
    const __m128i h = KeyPower(key, 8 - i);
    KaratsubaAdd(acc, i == 0 ? _mm_xor_si128(x, d[0]) : d[i], h, Fold(h));
  }
  const Wide w{acc.lo, _mm_xor_si128(acc.fold, _mm_xor_si128(acc.lo, acc.hi)), acc.hi};
  return Reduce(w);
}

}  // namespace

VELQUOR_CLMUL void GhashClmulInit(uint8_t key[kGhashKeyBytes], const uint8_t h[16]) {
  const __m128i h1 = _mm_shuffle_epi8(Load(h), ByteReverse());
  __m128i p = h1;
  Store(key, p);
  for (int i = 1; i < 8; ++i) {
    p = Reduce(Mul(p, h1));
    Store(key + 16 * i, p);
  }
}

VELQUOR_CLMUL void GhashClmul(const uint8_t key[kGhashKeyBytes], uint8_t state[16], const uint8_t* data,
                              size_t blocks) {
  const __m128i reverse = ByteReverse();
  __m128i x = _mm_shuffle_epi8(Load(state), reverse);
  for (; blocks >= 8; blocks -= 8, data += 128) {
    __m128i d[8];
    VELQUOR_GCM_UNROLL for (int i = 0; i < 8; ++i) d[i] = _mm_shuffle_epi8(Load(data + 16 * i), reverse);
    x = Ghash8(key, x, d);
  }
  const __m128i h1 = KeyPower(key, 1);
  for (; blocks > 0; --blocks, data += 16) {
    x = Reduce(Mul(_mm_xor_si128(x, _mm_shuffle_epi8(Load(data), reverse)), h1));
  }
  Store(state, _mm_shuffle_epi8(x, reverse));
}

VELQUOR_CLMUL void GcmClmulCrypt(const uint32_t* rk, int rounds, const uint8_t key[kGhashKeyBytes],
                                 uint8_t state[16], uint8_t counter[16], const uint8_t* in, uint8_t* out,
                                 size_t blocks, bool encrypt) {
  const __m128i reverse = ByteReverse();
  __m128i k[15];
  const __m128i swap = WordSwap();
  for (int r = 0; r <= rounds; ++r) {
    k[r] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rk + 4 * r)), swap);
  }
  __m128i x = _mm_shuffle_epi8(Load(state), reverse);
  // The counter byte-reversed: its last four bytes are the low 32-bit lane.
  __m128i ctr = _mm_shuffle_epi8(Load(counter), reverse);
  const __m128i one = _mm_set_epi32(0, 0, 0, 1);
  const uint8_t* pending = nullptr;  // ciphertext of the previous eight blocks, when encrypting
  for (; blocks >= 8; blocks -= 8, in += 128, out += 128) {
    __m128i b[8];
    VELQUOR_GCM_UNROLL for (int i = 0; i < 8; ++i) {
      ctr = _mm_add_epi32(ctr, one);
      b[i] = _mm_xor_si128(_mm_shuffle_epi8(ctr, reverse), k[0]);
    }
    __m128i d[8];
    const uint8_t* hashed = encrypt ? pending : in;
    if (hashed != nullptr) {
      VELQUOR_GCM_UNROLL for (int i = 0; i < 8; ++i) d[i] = _mm_shuffle_epi8(Load(hashed + 16 * i), reverse);
    }
    for (int r = 1; r < rounds; ++r) {
      VELQUOR_GCM_UNROLL for (int i = 0; i < 8; ++i) b[i] = _mm_aesenc_si128(b[i], k[r]);
    }
    if (hashed != nullptr) x = Ghash8(key, x, d);
    VELQUOR_GCM_UNROLL for (int i = 0; i < 8; ++i) {
      b[i] = _mm_aesenclast_si128(b[i], k[rounds]);
      Store(out + 16 * i, _mm_xor_si128(b[i], Load(in + 16 * i)));
    }
    pending = out;
  }
  if (encrypt && pending != nullptr) {
    __m128i d[8];
    VELQUOR_GCM_UNROLL for (int i = 0; i < 8; ++i) d[i] = _mm_shuffle_epi8(Load(pending + 16 * i), reverse);
    x = Ghash8(key, x, d);
  }
  const __m128i h1 = KeyPower(key, 1);
  for (; blocks > 0; --blocks, in += 16, out += 16) {
    ctr = _mm_add_epi32(ctr, one);
    __m128i b = _mm_xor_si128(_mm_shuffle_epi8(ctr, reverse), k[0]);
    for (int r = 1; r < rounds; ++r) b = _mm_aesenc_si128(b, k[r]);
    b = _mm_aesenclast_si128(b, k[rounds]);
    const __m128i c_in = Load(in);
    const __m128i result = _mm_xor_si128(b, c_in);
    Store(out, result);
    const __m128i cipher = encrypt ? result : c_in;
    x = Reduce(Mul(_mm_xor_si128(x, _mm_shuffle_epi8(cipher, reverse)), h1));
  }
  Store(state, _mm_shuffle_epi8(x, reverse));
  Store(counter, _mm_shuffle_epi8(ctr, reverse));
}


// The same over 256-bit registers with VAES and VPCLMULQDQ: two blocks per
// instruction, so eight blocks take half the AES and carry-less operations
// (the two share execution units, and this is what bounds the fused loop).
VELQUOR_VAES void GcmVaesCrypt(const uint32_t* rk, int rounds, const uint8_t key[kGhashKeyBytes], uint8_t state[16],
                               uint8_t counter[16], const uint8_t* in, uint8_t* out, size_t blocks, bool encrypt) {
  const __m128i reverse = ByteReverse();
  const __m256i reverse2 = _mm256_broadcastsi128_si256(reverse);
  const __m128i swap = WordSwap();
  __m256i k[15];
  for (int r = 0; r <= rounds; ++r) {
    k[r] = _mm256_broadcastsi128_si256(
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rk + 4 * r)), swap));
  }
  // Key powers in pairs: lane 0 multiplies the earlier block of a pair.
  __m256i hp[4], hf[4];
  VELQUOR_GCM_UNROLL for (int j = 0; j < 4; ++j) {
    hp[j] = _mm256_set_m128i(KeyPower(key, 7 - 2 * j), KeyPower(key, 8 - 2 * j));
    hf[j] = _mm256_xor_si256(hp[j], _mm256_shuffle_epi32(hp[j], 0x4E));
  }
  __m128i x = _mm_shuffle_epi8(Load(state), reverse);
  __m128i ctr = _mm_shuffle_epi8(Load(counter), reverse);
  // Counter pairs (byte-reversed): lanes hold ctr + 1 and ctr + 2, stepped by 2.
  __m256i pair = _mm256_add_epi32(_mm256_broadcastsi128_si256(ctr), _mm256_set_epi32(0, 0, 0, 2, 0, 0, 0, 1));
  const __m256i two = _mm256_set_epi32(0, 0, 0, 2, 0, 0, 0, 2);
  const uint8_t* pending = nullptr;
  for (; blocks >= 8; blocks -= 8, in += 128, out += 128) {
    __m256i b[4];
    VELQUOR_GCM_UNROLL for (int j = 0; j < 4; ++j) {
      b[j] = _mm256_xor_si256(_mm256_shuffle_epi8(pair, reverse2), k[0]);
      pair = _mm256_add_epi32(pair, two);
    }
    const uint8_t* hashed = encrypt ? pending : in;
    __m256i d[4];
    if (hashed != nullptr) {
      VELQUOR_GCM_UNROLL for (int j = 0; j < 4; ++j) {
        d[j] = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(hashed + 32 * j)), reverse2);
      }
      d[0] = _mm256_xor_si256(d[0], _mm256_castsi128_si256(x));  // x joins the first block (lane 0)
    }
    for (int r = 1; r < rounds; ++r) {
      VELQUOR_GCM_UNROLL for (int j = 0; j < 4; ++j) b[j] = _mm256_aesenc_epi128(b[j], k[r]);
    }
    if (hashed != nullptr) {
      __m256i lo = _mm256_setzero_si256(), hi = lo, fold = lo;
      VELQUOR_GCM_UNROLL for (int j = 0; j < 4; ++j) {
        lo = _mm256_xor_si256(lo, _mm256_clmulepi64_epi128(d[j], hp[j], 0x00));
        hi = _mm256_xor_si256(hi, _mm256_clmulepi64_epi128(d[j], hp[j], 0x11));
        const __m256i dFold = _mm256_xor_si256(d[j], _mm256_shuffle_epi32(d[j], 0x4E));
        fold = _mm256_xor_si256(fold, _mm256_clmulepi64_epi128(dFold, hf[j], 0x00));
      }
      const __m128i lo1 = _mm_xor_si128(_mm256_castsi256_si128(lo), _mm256_extracti128_si256(lo, 1));
      const __m128i hi1 = _mm_xor_si128(_mm256_castsi256_si128(hi), _mm256_extracti128_si256(hi, 1));
      const __m128i fold1 = _mm_xor_si128(_mm256_castsi256_si128(fold), _mm256_extracti128_si256(fold, 1));
      const Wide w{lo1, _mm_xor_si128(fold1, _mm_xor_si128(lo1, hi1)), hi1};
      x = Reduce(w);
    }
    VELQUOR_GCM_UNROLL for (int j = 0; j < 4; ++j) {
      b[j] = _mm256_aesenclast_epi128(b[j], k[rounds]);
      __m256i* dst = reinterpret_cast<__m256i*>(out + 32 * j);
      _mm256_storeu_si256(dst, _mm256_xor_si256(b[j], _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32 * j))));
    }
    pending = out;
  }
  // The last counter used: lane 0 of the pair minus one.
  ctr = _mm_sub_epi32(_mm256_castsi256_si128(pair), _mm_set_epi32(0, 0, 0, 1));
  if (encrypt && pending != nullptr) {
    __m128i d[8];
    VELQUOR_GCM_UNROLL for (int i = 0; i < 8; ++i) d[i] = _mm_shuffle_epi8(Load(pending + 16 * i), reverse);
    x = Ghash8(key, x, d);
  }
  Store(state, _mm_shuffle_epi8(x, reverse));
  Store(counter, _mm_shuffle_epi8(ctr, reverse));
  // The remaining blocks (fewer than eight) on 128-bit registers.
  if (blocks > 0) GcmClmulCrypt(rk, rounds, key, state, counter, in, out, blocks, encrypt);
}

}  // namespace velquor

#endif

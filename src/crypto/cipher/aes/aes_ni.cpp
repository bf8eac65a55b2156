// AES with the AES-NI instructions: round keys loaded once per call from the
// word schedule (a byte swap per word), eight blocks in flight in ECB, CBC
// decryption and CTR so the pipelined aesenc/aesdec units stay busy.
#include "crypto/cipher/aes/aes_accel.h"

#if defined(VELQUOR_AES_X86)

#include <immintrin.h>

#include <cstring>

// Enables the instructions per function, so the rest of the program can be built for processors
// that lack them.
#define VELQUOR_AESNI __attribute__((target("aes,sse4.1,ssse3")))

namespace velquor {

namespace {

// _mm_set_epi8 lists byte 15 first, so the last four numbers say that result bytes 0 to 3 come
// from bytes 3, 2, 1 and 0.
VELQUOR_AESNI inline __m128i WordSwap() { return _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3); }
VELQUOR_AESNI inline __m128i ByteReverse() {
  return _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

// Fills k[0] to k[rounds], which is rounds + 1 entries. The loads are unaligned, so rk needs no
// 16-byte alignment.
VELQUOR_AESNI inline void LoadKeys(const uint32_t* rk, int rounds, __m128i* k) {
  const __m128i swap = WordSwap();
  for (int r = 0; r <= rounds; ++r) {
    k[r] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rk + 4 * r)), swap);
  }
}

VELQUOR_AESNI inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
VELQUOR_AESNI inline void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

template <int N>
VELQUOR_AESNI inline void EncryptN(__m128i* b, const __m128i* k, int rounds) {
  // Unlike the ARM instruction, aesenc adds its key at the end of the round, so k[0] has to be
  // XORed in first. The last round uses aesenclast, which leaves out MixColumns.
  for (int i = 0; i < N; ++i) b[i] = _mm_xor_si128(b[i], k[0]);
  for (int r = 1; r < rounds; ++r) {
    for (int i = 0; i < N; ++i) b[i] = _mm_aesenc_si128(b[i], k[r]);
  }
  for (int i = 0; i < N; ++i) b[i] = _mm_aesenclast_si128(b[i], k[rounds]);
}

template <int N>
VELQUOR_AESNI inline void DecryptN(__m128i* b, const __m128i* k, int rounds) {
  // The keys are used upwards from k[0], so the schedule must already be in decryption order.
  // aesdec applies InvMixColumns before it adds the key, so k[1] to k[rounds - 1] must have been
  // through InvMixColumns too.
  for (int i = 0; i < N; ++i) b[i] = _mm_xor_si128(b[i], k[0]);
  for (int r = 1; r < rounds; ++r) {
    for (int i = 0; i < N; ++i) b[i] = _mm_aesdec_si128(b[i], k[r]);
  }
  for (int i = 0; i < N; ++i) b[i] = _mm_aesdeclast_si128(b[i], k[rounds]);
}

// Returns the counter block for `value` (byte-reversed, so the low 64-bit lane
// is bytes 8-15 as a number) and steps it; a carry out of byte 8 goes on into
// bytes 1-7, never into byte 0 (the top byte here).
VELQUOR_AESNI inline __m128i NextCounter(__m128i& value, __m128i reverse) {
  const __m128i current = value;
  // The two 64-bit lanes add separately, so a carry out of the low lane is lost here. A low lane
  // of zero after adding 1 is the sign that it wrapped.
  value = _mm_add_epi64(value, _mm_set_epi64x(0, 1));
  if (static_cast<uint64_t>(_mm_cvtsi128_si64(value)) == 0) {
    uint64_t high = static_cast<uint64_t>(_mm_extract_epi64(value, 1));
    // The top byte is kept and the other seven wrap among themselves: a high lane of
    // 0x01FFFFFFFFFFFFFF becomes 0x0100000000000000, not 0x0200000000000000.
    high = (high & 0xFF00000000000000ull) | ((high + 1) & 0x00FFFFFFFFFFFFFFull);
    value = _mm_insert_epi64(value, static_cast<long long>(high), 1);
  }
  return _mm_shuffle_epi8(current, reverse);
}

}  // namespace

VELQUOR_AESNI uint32_t AesNiSubWord(uint32_t w) {
  // aeskeygenassist returns SubWord of dword 1 in dword 0.
  const __m128i v = _mm_aeskeygenassist_si128(_mm_set_epi32(0, 0, static_cast<int>(w), 0), 0);
  // Dword 1 of the result holds the rotated form with the round constant added; dword 0 is the
  // plain substitution.
  return static_cast<uint32_t>(_mm_cvtsi128_si32(v));
}

VELQUOR_AESNI void AesNiEncrypt(const uint32_t* rk, int rounds, const uint8_t* in, uint8_t* out, size_t blocks) {
  __m128i k[15];
  LoadKeys(rk, rounds, k);
  for (; blocks >= 8; blocks -= 8, in += 128, out += 128) {
    __m128i b[8];
    // The whole batch is loaded before anything is stored, so encrypting in place works.
    for (int i = 0; i < 8; ++i) b[i] = Load(in + 16 * i);
    EncryptN<8>(b, k, rounds);
    for (int i = 0; i < 8; ++i) Store(out + 16 * i, b[i]);
  }
  for (; blocks > 0; --blocks, in += 16, out += 16) {
    __m128i b = Load(in);
    EncryptN<1>(&b, k, rounds);
    Store(out, b);
  }
}

VELQUOR_AESNI void AesNiDecrypt(const uint32_t* rk, int rounds, const uint8_t* in, uint8_t* out, size_t blocks) {
  __m128i k[15];
  LoadKeys(rk, rounds, k);
  for (; blocks >= 8; blocks -= 8, in += 128, out += 128) {
    __m128i b[8];
    for (int i = 0; i < 8; ++i) b[i] = Load(in + 16 * i);
    DecryptN<8>(b, k, rounds);
    for (int i = 0; i < 8; ++i) Store(out + 16 * i, b[i]);
  }
  for (; blocks > 0; --blocks, in += 16, out += 16) {
    __m128i b = Load(in);
    DecryptN<1>(&b, k, rounds);
    Store(out, b);
  }
}

// Each block's input depends on the ciphertext before it, so blocks go one at a time here. After
// EncryptN, chain is both the output block and the value to mix into the next one.
VELQUOR_AESNI void AesNiCbcEncrypt(const uint32_t* rk, int rounds, uint8_t iv[16], const uint8_t* in, uint8_t* out,
                                   size_t blocks) {
  __m128i k[15];
  LoadKeys(rk, rounds, k);
  __m128i chain = Load(iv);
  for (; blocks > 0; --blocks, in += 16, out += 16) {
    chain = _mm_xor_si128(chain, Load(in));
    EncryptN<1>(&chain, k, rounds);
    Store(out, chain);
  }
  // Leaves the last ciphertext block in iv, so a following call continues the same message. With
  // zero blocks iv keeps its value.
  Store(iv, chain);
}

// Decrypting a block needs only ciphertext, which is all known beforehand, so eight can run
// together and the chaining XOR is done afterwards.
VELQUOR_AESNI void AesNiCbcDecrypt(const uint32_t* rk, int rounds, uint8_t iv[16], const uint8_t* in, uint8_t* out,
                                   size_t blocks) {
  __m128i k[15];
  LoadKeys(rk, rounds, k);
  __m128i chain = Load(iv);
  for (; blocks >= 8; blocks -= 8, in += 128, out += 128) {
    __m128i c[8], b[8];
    for (int i = 0; i < 8; ++i) b[i] = c[i] = Load(in + 16 * i);  // kept: out may overwrite in
    DecryptN<8>(b, k, rounds);
    // Block 0 of the batch pairs with the last ciphertext block of the previous batch, or with iv
    // in the first one; blocks 1 to 7 pair with their neighbour in c.
    Store(out, _mm_xor_si128(b[0], chain));
    for (int i = 1; i < 8; ++i) Store(out + 16 * i, _mm_xor_si128(b[i], c[i - 1]));
    chain = c[7];
  }
  for (; blocks > 0; --blocks, in += 16, out += 16) {
    const __m128i c = Load(in);
    // DecryptN works in place, so c keeps the ciphertext that the next block is chained to.
    __m128i b = c;
    DecryptN<1>(&b, k, rounds);
    Store(out, _mm_xor_si128(b, chain));
    chain = c;
  }
  Store(iv, chain);
}

VELQUOR_AESNI void AesNiCtr(const uint32_t* rk, int rounds, uint8_t counter[16], const uint8_t* in, uint8_t* out,
                            size_t blocks) {
  __m128i k[15];
  LoadKeys(rk, rounds, k);
  const __m128i reverse = ByteReverse();
  // Reversed, the big-endian counter can be stepped with ordinary integer addition; NextCounter
  // turns each value back before it is encrypted.
  __m128i value = _mm_shuffle_epi8(Load(counter), reverse);
  for (; blocks >= 8; blocks -= 8, in += 128, out += 128) {
    __m128i b[8];
    for (int i = 0; i < 8; ++i) b[i] = NextCounter(value, reverse);
    EncryptN<8>(b, k, rounds);
    for (int i = 0; i < 8; ++i) Store(out + 16 * i, _mm_xor_si128(b[i], Load(in + 16 * i)));
  }
  for (; blocks > 0; --blocks, in += 16, out += 16) {
    __m128i b = NextCounter(value, reverse);
    EncryptN<1>(&b, k, rounds);
    Store(out, _mm_xor_si128(b, Load(in)));
  }
  // Writes back the next unused counter: starting at a last byte of 05, three blocks use 05, 06
  // and 07 and leave 08. A later call thus continues the key stream, at a block boundary.
  Store(counter, _mm_shuffle_epi8(value, reverse));
}

}  // namespace velquor

#endif

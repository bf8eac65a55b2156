// Scalars modulo m = 2^k - c held as little-endian 32-bit words, for the Ed448
// group order (and any modulus of that shape): load with a canonicity test,
// load with reduction, reduction, multiply-add. Control flow depends on sizes
// only, never on the values.
#include "crypto/edwards/edwards_curve_math.h"

#include "crypto/ct_utils.h"

namespace velquor {

namespace {

// c = 2^446 - L448.
constexpr uint32_t kEd448OrderLow[7] = {0x54a7bb0d, 0xdc873d6d, 0x723a70aa, 0xde933d8d,
                                        0x5129c96f, 0x3bb124b6, 0x8335dc16};

using u128 = unsigned __int128;

// Bits of the top word that belong to m (32 when the shift is 0).
inline int TopBits(const ScalarModulus& m) { return m.topShift == 0 ? 32 : static_cast<int>(m.topShift); }

inline uint32_t TopMask(const ScalarModulus& m) {
  return TopBits(m) == 32 ? 0xFFFFFFFFu : (uint32_t{1} << m.topShift) - 1;
}

// words[at .. end) += hi · c; returns the carry out of word end - 1.
uint64_t AddProduct(uint32_t* words, int at, int end, uint64_t hi, const ScalarModulus& m) {
  u128 acc = 0;
  for (int i = at; i < end; ++i) {
    const int j = i - at;
    acc += words[i];
    if (j < m.lowWordCount) acc += u128(hi) * m.lowWords[j];
    words[i] = static_cast<uint32_t>(acc);
    acc >>= 32;
  }
  return static_cast<uint64_t>(acc);
}

}  // namespace

const ScalarModulus Ed448ScalarModulus = {14, 30, 7, kEd448OrderLow};

uint32_t EdwardsCurveMath::DecodeScalar(uint32_t* words, const uint8_t* bytes, const ScalarModulus& modulus) {
  const int n = modulus.wordCount;
  const int byteCount = 4 * n - (32 - TopBits(modulus)) / 8;
  for (int i = 0; i < n; ++i) {
    uint32_t w = 0;
    for (int k = 0; k < 4 && 4 * i + k < byteCount; ++k) w |= static_cast<uint32_t>(bytes[4 * i + k]) << (8 * k);
    words[i] = w;
  }
  // value < m exactly when value + c stays below 2^k.
  uint64_t carry = 0;
  uint32_t top = 0;
  for (int i = 0; i < n; ++i) {
    carry += words[i];
    if (i < modulus.lowWordCount) carry += modulus.lowWords[i];
    top = static_cast<uint32_t>(carry);
    carry >>= 32;
  }
  const uint32_t over = static_cast<uint32_t>(carry) | (top & ~TopMask(modulus));
  return ct::IsZeroMask(over);
}

int EdwardsCurveMath::ReduceScalar(uint32_t* words, int wordCount, uint32_t topWord, const ScalarModulus& modulus) {
  const int n = modulus.wordCount;
  const int s = TopBits(modulus);
  if (n < 1 || n > wordCount || modulus.lowWordCount > n) return kRangeFailure;
  if (s < 32 && (topWord >> s) != 0) return kRangeFailure;
  const uint32_t mask = TopMask(modulus);
  // Fold everything at and above 2^(k + 32(t - n)) down, from the top.
  for (int t = wordCount; t >= n; --t) {
    const uint64_t upper = t == wordCount ? topWord : words[t];
    const uint64_t hi = s == 32 ? upper : (upper << (32 - s)) | (words[t - 1] >> s);
    if (t < wordCount) words[t] = 0;
    words[t - 1] &= mask;
    if (AddProduct(words, t - n, t, hi, modulus) != 0) return kRangeFailure;
  }
  // Now below 2m: add c, and the bits that reach 2^k say whether it was >= m.
  u128 acc = 0;
  for (int i = 0; i < n; ++i) {
    acc += words[i];
    if (i < modulus.lowWordCount) acc += modulus.lowWords[i];
    words[i] = static_cast<uint32_t>(acc);
    acc >>= 32;
  }
  uint64_t flag = static_cast<uint64_t>(acc);
  if (s < 32) {
    flag |= words[n - 1] >> s;
    words[n - 1] &= mask;
  }
  // flag 1: value + c - 2^k = value - m is the residue; flag 0: take c back off.
  const uint32_t keep = static_cast<uint32_t>(flag & 1) - 1;
  int64_t borrow = 0;
  for (int i = 0; i < n; ++i) {
    borrow += static_cast<int64_t>(words[i]);
    if (i < modulus.lowWordCount) borrow -= static_cast<int64_t>(modulus.lowWords[i] & keep);
    words[i] = static_cast<uint32_t>(borrow);
    borrow >>= 32;
  }
  return 0;
}

int EdwardsCurveMath::DecodeReduceScalar(uint32_t* words, const uint8_t* bytes, int byteCount,
                                         const ScalarModulus& modulus) {
  constexpr int kMaxWords = 1024;
  const int n = modulus.wordCount;
  if (byteCount < 0 || byteCount > 4 * kMaxWords || n < 1 || n > kMaxWords) return kRangeFailure;
  uint32_t buffer[kMaxWords];
  const int count = (byteCount + 3) / 4 > n ? (byteCount + 3) / 4 : n;
  for (int i = 0; i < count; ++i) buffer[i] = 0;
  for (int i = 0; i < byteCount; ++i) buffer[i / 4] |= static_cast<uint32_t>(bytes[i]) << (8 * (i % 4));
  const int rc = ReduceScalar(buffer, count, 0, modulus);
  if (rc != 0) return rc;
  for (int i = n; i < count; ++i) {
    if (buffer[i] != 0) return kRangeFailure;
  }
  for (int i = 0; i < n; ++i) words[i] = buffer[i];
  return 0;
}

int EdwardsCurveMath::MultiplyAddScalars(uint32_t* out, int outWords, const uint32_t* a, int aWords,
                                         const uint32_t* b, int bWords, const ScalarModulus& modulus, int add) {
  constexpr int kMaxWords = 64;
  const int n = modulus.wordCount;
  int w = (n > aWords ? n : aWords) + 1;
  if (add && outWords >= w) w = outWords;
  if (n > outWords || w >= kMaxWords + 1 || aWords < 0 || bWords < 0) return kRangeFailure;
  uint32_t acc[kMaxWords] = {};
  // Horner over the words of b, most significant first: acc = acc·2^32 + a·b_i.
  for (int i = bWords - 1; i >= 0; --i) {
    if (acc[w - 1] != 0) return kRangeFailure;
    for (int j = w - 1; j > 0; --j) acc[j] = acc[j - 1];
    acc[0] = 0;
    uint64_t carry = 0;
    for (int j = 0; j < w; ++j) {
      const uint64_t t = static_cast<uint64_t>(acc[j]) + carry + (j < aWords ? static_cast<uint64_t>(a[j]) * b[i] : 0);
      acc[j] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    const int rc = ReduceScalar(acc, w, static_cast<uint32_t>(carry), modulus);
    if (rc != 0) return rc;
  }
  if (add) {
    uint64_t carry = 0;
    for (int j = 0; j < w; ++j) {
      carry += static_cast<uint64_t>(acc[j]) + (j < outWords ? out[j] : 0);
      acc[j] = static_cast<uint32_t>(carry);
      carry >>= 32;
    }
    const int rc = ReduceScalar(acc, w, static_cast<uint32_t>(carry), modulus);
    if (rc != 0) return rc;
  }
  for (int j = outWords; j < w; ++j) {
    if (acc[j] != 0) return kRangeFailure;
  }
  for (int j = 0; j < outWords; ++j) out[j] = j < n ? acc[j] : 0;
  return 0;
}

}  // namespace velquor

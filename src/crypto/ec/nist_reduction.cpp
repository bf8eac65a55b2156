#include "crypto/ec/nist_reduction.h"

#include <cstring>
#include <initializer_list>

namespace velquor::ec_detail {

namespace {

// A running sum of n-word terms with room for its carries: n + 1 words.
template <int N>
class TermSum {
 public:
  explicit TermSum(const uint32_t* prime) : prime_(prime) {}

  void Add(const uint32_t* term) { AddWords(term); }

  // sum -= term; p is added first as often as it takes for the sum not to be
  // below the term, so the sum never goes negative.
  void Subtract(const uint32_t* term) {
    while (Below(term)) AddWords(prime_);
    uint64_t borrow = 0;
    for (int i = 0; i <= N; ++i) {
      const uint64_t d = static_cast<uint64_t>(sum_[i]) - (i < N ? term[i] : 0) - borrow;
      sum_[i] = static_cast<uint32_t>(d);
      borrow = (d >> 32) & 1;
    }
  }

  // The sum reduced below p, n words.
  void Finish(uint32_t* r) {
    while (!Below(prime_)) Subtract(prime_);
    std::memcpy(r, sum_, sizeof(uint32_t) * N);
  }

 private:
  void AddWords(const uint32_t* term) {
    uint64_t carry = 0;
    for (int i = 0; i <= N; ++i) {
      carry += static_cast<uint64_t>(sum_[i]) + (i < N ? term[i] : 0);
      sum_[i] = static_cast<uint32_t>(carry);
      carry >>= 32;
    }
  }

  // sum < term (an n-word value).
  bool Below(const uint32_t* term) const {
    if (sum_[N] != 0) return false;
    for (int i = N - 1; i >= 0; --i) {
      if (sum_[i] != term[i]) return sum_[i] < term[i];
    }
    return false;
  }

  const uint32_t* prime_;
  uint32_t sum_[N + 1] = {};
};

constexpr uint32_t kP256[kP256Words] = {0xffffffff, 0xffffffff, 0xffffffff, 0, 0, 0, 1, 0xffffffff};
constexpr uint32_t kP384[kP384Words] = {0xffffffff, 0, 0, 0xffffffff, 0xfffffffe, 0xffffffff,
                                        0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff};

// A term written as FIPS 186-4 writes it, most significant word first; an
// index of -1 stands for a zero word.
template <int N>
void Term(const uint32_t* c, const int (&indexes)[N], uint32_t* out) {
  for (int i = 0; i < N; ++i) {
    const int index = indexes[N - 1 - i];
    out[i] = index < 0 ? 0 : c[index];
  }
}

}  // namespace

void ReduceP256(const uint32_t* c, uint32_t* r) {
  constexpr int Z = -1;
  static constexpr int kS1[8] = {7, 6, 5, 4, 3, 2, 1, 0};
  static constexpr int kS2[8] = {15, 14, 13, 12, 11, Z, Z, Z};
  static constexpr int kS3[8] = {Z, 15, 14, 13, 12, Z, Z, Z};
  static constexpr int kS4[8] = {15, 14, Z, Z, Z, 10, 9, 8};
  static constexpr int kS5[8] = {8, 13, 15, 14, 13, 11, 10, 9};
  static constexpr int kD1[8] = {10, 8, Z, Z, Z, 13, 12, 11};
  static constexpr int kD2[8] = {11, 9, Z, Z, 15, 14, 13, 12};
  static constexpr int kD3[8] = {12, Z, 10, 9, 8, 15, 14, 13};
  static constexpr int kD4[8] = {13, Z, 11, 10, 9, Z, 15, 14};
  TermSum<kP256Words> sum(kP256);
  uint32_t t[kP256Words];
  // s1 + 2 s2 + 2 s3 + s4 + s5 - d1 - d2 - d3 - d4
  for (const int(*term)[8] : {&kS1, &kS2, &kS2, &kS3, &kS3, &kS4, &kS5}) {
    Term(c, *term, t);
    sum.Add(t);
  }
  for (const int(*term)[8] : {&kD1, &kD2, &kD3, &kD4}) {
    Term(c, *term, t);
    sum.Subtract(t);
  }
  sum.Finish(r);
}

void ReduceP384(const uint32_t* c, uint32_t* r) {
  constexpr int Z = -1;
  static constexpr int kS1[12] = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  static constexpr int kS2[12] = {Z, Z, Z, Z, Z, 23, 22, 21, Z, Z, Z, Z};
  static constexpr int kS3[12] = {23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12};
  static constexpr int kS4[12] = {20, 19, 18, 17, 16, 15, 14, 13, 12, 23, 22, 21};
  static constexpr int kS5[12] = {19, 18, 17, 16, 15, 14, 13, 12, 20, Z, 23, Z};
  static constexpr int kS6[12] = {Z, Z, Z, Z, 23, 22, 21, 20, Z, Z, Z, Z};
  static constexpr int kS7[12] = {Z, Z, Z, Z, Z, Z, 23, 22, 21, Z, Z, 20};
  static constexpr int kD1[12] = {22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 23};
  static constexpr int kD2[12] = {Z, Z, Z, Z, Z, Z, Z, 23, 22, 21, 20, Z};
  static constexpr int kD3[12] = {Z, Z, Z, Z, Z, Z, Z, 23, 23, Z, Z, Z};
  TermSum<kP384Words> sum(kP384);
  uint32_t t[kP384Words];
  // s1 + 2 s2 + s3 + s4 + s5 + s6 + s7 - d1 - d2 - d3
  for (const int(*term)[12] : {&kS1, &kS2, &kS2, &kS3, &kS4, &kS5, &kS6, &kS7}) {
    Term(c, *term, t);
    sum.Add(t);
  }
  for (const int(*term)[12] : {&kD1, &kD2, &kD3}) {
    Term(c, *term, t);
    sum.Subtract(t);
  }
  sum.Finish(r);
}

void ReduceP521(const uint32_t* c, uint32_t* r) {
  static constexpr uint32_t kP521[kP521Words] = {0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff,
                                                 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff,
                                                 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff,
                                                 0xffffffff, 0x1ff};
  // x mod 2^521 plus x >> 521.
  uint32_t low[kP521Words], high[kP521Words];
  for (int i = 0; i < kP521Words; ++i) {
    low[i] = c[i];
    high[i] = (c[16 + i] >> 9) | (c[17 + i] << 23);
  }
  low[16] &= 0x1ff;
  TermSum<kP521Words> sum(kP521);
  sum.Add(low);
  sum.Add(high);
  sum.Finish(r);
}

}  // namespace velquor::ec_detail

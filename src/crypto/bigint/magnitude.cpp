/*
 * Implements arithmetic on unsigned integers of arbitrary length and builds division and modular
 * inverses from it. A value occupies words[offset] to words[offset + length - 1], most significant
 * word first, and length 0 means zero. Since Compare decides by length first, results have leading
 * zero words stripped through Normalize before they are compared or divided. Division picks a
 * routine by divisor size; the inverse routines rest on it, on the shifts and on Fixup, which
 * divides by powers of two modulo an odd number. The signed operations at the end add a separate
 * sign to the same magnitudes.
 */
#include <cstring>

#include "crypto/bigint/big_magnitude.h"
#include "crypto/bigint/limb_rows.h"
#include "crypto/bigint/word_arith.h"
#include "foundation/core/cpu_features.h"

#if defined(VELQUOR_LIMB_ROWS_ADX)
#include <immintrin.h>
#endif

namespace velquor {

using bigint_detail::AllocateWords;
using bigint_detail::FreeWords;

namespace {

// The ranges must not overlap, because this is memcpy; Compact and ShiftLeft use memmove for moves
// within one array. A count of zero or less copies nothing.
void CopyWords(uint32_t* to, const uint32_t* from, int count) {
  if (count > 0) std::memcpy(to, from, sizeof(uint32_t) * static_cast<std::size_t>(count));
}

}  // namespace

BigMagnitude::BigMagnitude() : words(AllocateWords(1)), capacity(1), length(0), offset(0), owned(1) {
  words[0] = 0;
}

BigMagnitude::BigMagnitude(uint32_t value) : BigMagnitude() { SetWord(value); }

// Even an empty source gets one word of storage, since SetWord writes words[0] without checking
// capacity. Leading zero words in the source are kept here, whereas SetWords strips them.
BigMagnitude::BigMagnitude(const uint32_t* source, int count) {
  int n = count < 1 ? 1 : count;
  words = AllocateWords(n);
  capacity = n;
  length = count < 0 ? 0 : count;
  offset = 0;
  owned = 1;
  CopyWords(words, source, length);
}

// Copies the whole capacity, not just the value, so the same offset remains valid in the new
// array.
BigMagnitude::BigMagnitude(const BigMagnitude& other) {
  if (other.words == nullptr) {
    words = AllocateWords(1);
    capacity = 1;
    length = 0;
    offset = 0;
  } else {
    words = AllocateWords(other.capacity);
    capacity = other.capacity;
    length = other.length;
    offset = other.offset;
    CopyWords(words, other.words, other.capacity);
  }
  owned = 1;
}

// Only the significant words are copied, and they land at offset 0. The existing array is reused
// when it is owned and large enough; a zero source keeps the array and just resets length and
// offset.
BigMagnitude& BigMagnitude::operator=(const BigMagnitude& other) {
  if (this == &other) return *this;
  if (other.words == nullptr || other.length == 0) {
    length = 0;
    offset = 0;
    return *this;
  }
  if (capacity < other.length || !owned) {
    if (owned) FreeWords(words, capacity);
    words = AllocateWords(other.length);
    capacity = other.length;
    owned = 1;
  }
  CopyWords(words, other.words + other.offset, other.length);
  length = other.length;
  offset = 0;
  return *this;
}

BigMagnitude::~BigMagnitude() {
  if (owned) FreeWords(words, capacity);
}

// Makes room for count words but does not carry the old value over: a larger array arrives without
// the previous contents, and length is left alone. Callers fill words and set length themselves,
// so nothing that still has to be read may live in this object.
void BigMagnitude::Reserve(int count) {
  if (capacity < count) {
    if (owned) FreeWords(words, capacity);
    words = AllocateWords(count);
    capacity = count;
    owned = 1;
  }
  offset = 0;
}

void BigMagnitude::SetWords(const uint32_t* source, int count) {
  Reserve(count < 1 ? 1 : count);
  CopyWords(words, source, count);
  length = count;
  Normalize();
}

void BigMagnitude::SetWord(uint32_t value) {
  offset = 0;
  words[0] = value;
  length = value != 0 ? 1 : 0;
}

void BigMagnitude::Compact() {
  if (offset != 0 && length > 0) std::memmove(words, words + offset, sizeof(uint32_t) * static_cast<std::size_t>(length));
  offset = 0;
}

// Exchanges the array together with its ownership flag, so each array is still freed once. The
// sign of a SignedBigMagnitude is not touched here; ModInverse swaps that separately.
void BigMagnitude::Swap(BigMagnitude& other) {
  uint32_t* w = words;
  words = other.words;
  other.words = w;
  int32_t t = capacity;
  capacity = other.capacity;
  other.capacity = t;
  t = length;
  length = other.length;
  other.length = t;
  t = offset;
  offset = other.offset;
  other.offset = t;
  t = owned;
  owned = other.owned;
  other.owned = t;
}

// Skips leading zeros by advancing offset rather than moving words, so {0, 0, 5} at offset 0
// becomes length 1 at offset 2. A value that is all zeros ends with length 0 and offset 0.
void BigMagnitude::Normalize() {
  if (length == 0) {
    offset = 0;
    return;
  }
  int i = offset;
  int end = offset + length;
  while (i < end && words[i] == 0) ++i;
  length = end - i;
  offset = length == 0 ? 0 : i;
}

// Returns -1, 0 or 1. The shortcut on length is right only when neither value has leading zero
// words.
int BigMagnitude::Compare(const BigMagnitude& other) const {
  if (length != other.length) return length < other.length ? -1 : 1;
  return bigint_detail::CompareWords(words + offset, other.words + other.offset, length);
}

// Counts from the least significant end, 32 for each zero word passed. For {1, 0}, which is 2^32,
// the result is 32; for zero it is -1.
int BigMagnitude::LowestSetBit() const {
  if (length == 0) return -1;
  int j = offset + length - 1;
  int bits = 0;
  while (j >= offset && words[j] == 0) {
    --j;
    bits += 32;
  }
  if (j < offset) return -1;
  return bits + bigint_detail::TrailingZeros(words[j]);
}

// Adds in place when capacity allows, otherwise into a new array. Passing the object itself as
// other also works, since both operands are then read at the same index before that word can be
// overwritten.
void BigMagnitude::Add(const BigMagnitude& other) {
  int x = length;
  int y = other.length;
  int resultLen = x > y ? x : y;
  uint32_t* result = words;
  int resultCap = capacity;
  bool fresh = capacity < resultLen;
  if (fresh) {
    result = AllocateWords(resultLen);
    resultCap = resultLen;
  }
  // The sum is written right-aligned at the end of the array; every word is
  // read before a write can reach it.
  int r = resultCap - 1;
  uint64_t carry = 0;
  int xi = offset + x - 1;
  int yi = other.offset + y - 1;
  while (x > 0 && y > 0) {
    carry += static_cast<uint64_t>(words[xi--]) + other.words[yi--];
    result[r--] = static_cast<uint32_t>(carry);
    carry >>= 32;
    --x;
    --y;
  }
  while (x > 0) {
    carry += words[xi--];
    result[r--] = static_cast<uint32_t>(carry);
    carry >>= 32;
    --x;
  }
  while (y > 0) {
    carry += other.words[yi--];
    result[r--] = static_cast<uint32_t>(carry);
    carry >>= 32;
    --y;
  }
  // A final carry can only be 1. With no free word on the left, the sum moves to an array one word
  // longer: 0xFFFFFFFF + 1 in a one-word array gives {0}, then {1, 0}. If the sum was already in a
  // new array, that one is freed here; the object's own array is freed further down.
  if (carry != 0) {
    if (resultCap == resultLen) {
      uint32_t* grown = AllocateWords(resultLen + 1);
      CopyWords(grown + 1, result, resultLen);
      grown[0] = 1;
      if (fresh) FreeWords(result, resultCap);
      result = grown;
      resultCap = resultLen + 1;
      fresh = true;
    } else {
      result[r--] = 1;
    }
    ++resultLen;
  }
  if (fresh) {
    if (owned) FreeWords(words, capacity);
    words = result;
    capacity = resultCap;
    owned = 1;
  }
  length = resultLen;
  offset = resultCap - resultLen;
}

// Stores |this - other| and returns the sign of this - other as -1, 0 or 1, which the signed
// operations multiply into their own sign.
int BigMagnitude::Subtract(const BigMagnitude& other) {
  int cmp = Compare(other);
  if (cmp == 0) {
    length = 0;
    offset = 0;
    return 0;
  }
  const BigMagnitude& big = cmp > 0 ? *this : other;
  const BigMagnitude& small = cmp > 0 ? other : *this;
  int resultLen = big.length;
  uint32_t* result = AllocateWords(resultLen);
  // borrow is 0 or -1: shifting the negative 64-bit difference right by 32 yields -1, which the
  // next word then adds in.
  int64_t borrow = 0;
  int bi = big.offset + big.length - 1;
  int si = small.offset + small.length - 1;
  int r = resultLen - 1;
  for (int n = small.length; n > 0; --n) {
    int64_t d = static_cast<int64_t>(big.words[bi--]) - small.words[si--] + borrow;
    result[r--] = static_cast<uint32_t>(d);
    borrow = d >> 32;
  }
  while (bi >= big.offset) {
    int64_t d = static_cast<int64_t>(big.words[bi--]) + borrow;
    result[r--] = static_cast<uint32_t>(d);
    borrow = d >> 32;
  }
  // The old array can be freed only now, because big or small refers to this object and was being
  // read until here.
  if (owned) FreeWords(words, capacity);
  words = result;
  capacity = resultLen;
  owned = 1;
  length = resultLen;
  offset = 0;
  Normalize();
  return cmp;
}

// Whole words are dropped from the low end by shortening length, then the remaining bits are
// shifted. For n = 35 that is one word and 3 bits.
void BigMagnitude::ShiftRight(int n) {
  if (length == 0 || n <= 0) return;
  int nw = n >> 5;
  int nb = n & 31;
  length -= nw;
  if (length <= 0) {
    Clear();
    return;
  }
  // A bit count of zero must skip this, as v[i - 1] << 32 is undefined. The loop runs from the low
  // word upwards in significance, so v[i - 1] is still unshifted when its low bits are taken.
  if (nb != 0) {
    uint32_t* v = words + offset;
    for (int i = length - 1; i > 0; --i) v[i] = (v[i] >> nb) | (v[i - 1] << (32 - nb));
    v[0] >>= nb;
  }
  Normalize();
}

void BigMagnitude::ShiftLeft(int n) {
  if (length == 0 || n <= 0) return;
  int nw = n >> 5;
  int nb = n & 31;
  // One word beyond the whole-word shift takes the bits pushed out of the top word. Normalize
  // removes it when it stays zero.
  int newLen = length + nw + 1;
  if (capacity < newLen) {
    uint32_t* grown = AllocateWords(newLen);
    CopyWords(grown + 1, words + offset, length);
    if (owned) FreeWords(words, capacity);
    words = grown;
    capacity = newLen;
    owned = 1;
  } else {
    // The value moves to index 1 so that words[0] can receive the overflow bits. Source and target
    // may overlap, hence memmove.
    std::memmove(words + 1, words + offset, sizeof(uint32_t) * static_cast<std::size_t>(length));
  }
  offset = 0;
  if (nb == 0) {
    words[0] = 0;
  } else {
    words[0] = words[1] >> (32 - nb);
    for (int i = 1; i < length; ++i) words[i] = (words[i] << nb) | (words[i + 1] >> (32 - nb));
    words[length] <<= nb;
  }
  for (int i = length + 1; i < newLen; ++i) words[i] = 0;
  length = newLen;
  Normalize();
}

void BigMagnitude::MultiplyWord(uint32_t w, BigMagnitude& out) const {
  if (w == 0 || length == 0) {
    out.Clear();
    return;
  }
  if (w == 1) {
    out = *this;
    return;
  }
  int len = length;
  uint32_t* src = words + offset;
  if (&out == this) {
    // Multiply in place only after the source has been copied.
    BigMagnitude copy(*this);
    copy.MultiplyWord(w, out);
    return;
  }
  out.Reserve(len + 1);
  uint64_t carry = 0;
  for (int i = len - 1; i >= 0; --i) {
    // Cannot overflow: (2^32 - 1)^2 + (2^32 - 1) is below 2^64.
    uint64_t p = static_cast<uint64_t>(src[i]) * w + carry;
    out.words[i + 1] = static_cast<uint32_t>(p);
    carry = p >> 32;
  }
  out.words[0] = static_cast<uint32_t>(carry);
  out.length = len + 1;
  out.offset = 0;
  out.Normalize();
}

void BigMagnitude::Multiply(const BigMagnitude& other, BigMagnitude& out) const {
  if (length == 0 || other.length == 0) {
    out.Clear();
    return;
  }
  // Reserve could free or overwrite an operand that is also the output, so the product is formed
  // in a separate object and then assigned.
  if (&out == this || &out == &other) {
    BigMagnitude result;
    Multiply(other, result);
    out = result;
    return;
  }
  int n = length + other.length;
  out.Reserve(n);
  bigint_detail::MultiplyToLength(words + offset, length, other.words + other.offset, other.length, out.words);
  out.length = n;
  out.offset = 0;
  out.Normalize();
}

// Schoolbook division from the top word, returning the remainder. The divisor must be nonzero.
// Because rem stays below divisor, each quotient digit fits in 32 bits: {1, 0} / 3 gives digits 0
// and 0x55555555 with remainder 1.
uint32_t BigMagnitude::DivideOneWord(uint32_t divisor, BigMagnitude& quotient) const {
  if (length == 0) {
    quotient.Clear();
    return 0;
  }
  int len = length;
  const uint32_t* src = words + offset;
  uint32_t* q;
  BigMagnitude temp;
  BigMagnitude& target = (&quotient == this) ? temp : quotient;
  target.Reserve(len);
  q = target.words;
  uint64_t rem = 0;
  for (int i = 0; i < len; ++i) {
    uint64_t cur = (rem << 32) | src[i];
    q[i] = static_cast<uint32_t>(cur / divisor);
    rem = cur % divisor;
  }
  target.length = len;
  target.offset = 0;
  target.Normalize();
  if (&target == &temp) quotient = temp;
  return static_cast<uint32_t>(rem);
}

// A zero divisor returns an error and leaves both outputs untouched. Otherwise this = quotient *
// divisor + remainder with remainder < divisor. Either output may be an operand, since operands
// are read before they are overwritten, but quotient and remainder must be two different objects.
int BigMagnitude::Divide(const BigMagnitude& divisor, BigMagnitude& quotient, BigMagnitude& remainder) const {
  if (divisor.length == 0) return bigint_detail::kDivideByZero;
  if (length == 0) {
    quotient.Clear();
    remainder.Clear();
    return 0;
  }
  int cmp = Compare(divisor);
  if (cmp < 0) {
    // The copy is taken before quotient is cleared, since quotient may be this very object.
    BigMagnitude copy(*this);
    quotient.Clear();
    remainder = copy;
    return 0;
  }
  if (cmp == 0) {
    quotient.SetWord(1);
    remainder.Clear();
    return 0;
  }
  if (divisor.length == 1) {
    uint32_t r = DivideOneWord(divisor.words[divisor.offset], quotient);
    remainder.SetWord(r);
    return 0;
  }
#if defined(VELQUOR_BIGINT_LIMB64)
  if (divisor.length >= 3) return DivideLimbs(divisor, quotient, remainder);
#endif
  // Knuth's algorithm D on least-significant-first copies.
  int m = length;
  int n = divisor.length;
  uint32_t* un = AllocateWords(m + 1);
  uint32_t* vn = AllocateWords(n);
  uint32_t* q = AllocateWords(m - n + 1);
  const uint32_t* u = words + offset;          // most significant first
  const uint32_t* v = divisor.words + divisor.offset;
  // Shifting both operands left by s sets the divisor's top bit, which keeps the estimated digit
  // at most 2 too large. The quotient is unchanged and the remainder is shifted back at the end.
  // The top word must be nonzero, as __builtin_clz(0) is undefined.
  int s = __builtin_clz(v[0]);
  auto U = [&](int i) -> uint32_t { return u[m - 1 - i]; };
  auto V = [&](int i) -> uint32_t { return v[n - 1 - i]; };
  // Handled apart because a shift by 32 - s would be a shift by 32 when s is 0.
  if (s == 0) {
    for (int i = 0; i < n; ++i) vn[i] = V(i);
    for (int i = 0; i < m; ++i) un[i] = U(i);
    un[m] = 0;
  } else {
    for (int i = n - 1; i > 0; --i) vn[i] = (V(i) << s) | (V(i - 1) >> (32 - s));
    vn[0] = V(0) << s;
    un[m] = U(m - 1) >> (32 - s);
    for (int i = m - 1; i > 0; --i) un[i] = (U(i) << s) | (U(i - 1) >> (32 - s));
    un[0] = U(0) << s;
  }
  const uint64_t base = 1ull << 32;
  for (int j = m - n; j >= 0; --j) {
    uint64_t num = (static_cast<uint64_t>(un[j + n]) << 32) | un[j + n - 1];
    uint64_t qhat = num / vn[n - 1];
    uint64_t rhat = num % vn[n - 1];
    // Corrects the estimate with the divisor's second digit, stopping once rhat no longer fits 32
    // bits, where rhat << 32 would overflow. For {1, 0, 0} / {1, 1}, s is 31 and both divisor
    // digits become 0x80000000. At j = 0 the estimate is 2^32 with rhat 0, so it drops to
    // 0xFFFFFFFF with rhat 2^31 and the test then holds; the remainder is 1.
    while (qhat >= base || qhat * vn[n - 2] > ((rhat << 32) | un[j + n - 2])) {
      --qhat;
      rhat += vn[n - 1];
      if (rhat >= base) break;
    }
    int64_t k = 0;
    int64_t t;
    for (int i = 0; i < n; ++i) {
      uint64_t p = qhat * vn[i];
      t = static_cast<int64_t>(un[i + j]) - k - static_cast<int64_t>(p & 0xFFFFFFFFull);
      un[i + j] = static_cast<uint32_t>(t);
      // k carries the product's high half plus the borrow; t >> 32 is negative exactly when this
      // digit borrowed.
      k = static_cast<int64_t>(p >> 32) - (t >> 32);
    }
    t = static_cast<int64_t>(un[j + n]) - k;
    un[j + n] = static_cast<uint32_t>(t);
    // The digit was still one too large, so the divisor is added back once. The carry out of that
    // addition cancels the borrow left in un[j + n].
    if (t < 0) {
      --qhat;
      uint64_t c = 0;
      for (int i = 0; i < n; ++i) {
        c += static_cast<uint64_t>(un[i + j]) + vn[i];
        un[i + j] = static_cast<uint32_t>(c);
        c >>= 32;
      }
      un[j + n] += static_cast<uint32_t>(c);
    }
    q[j] = static_cast<uint32_t>(qhat);
  }
  // Write back most significant first.
  int qlen = m - n + 1;
  quotient.Reserve(qlen);
  for (int i = 0; i < qlen; ++i) quotient.words[i] = q[qlen - 1 - i];
  quotient.length = qlen;
  quotient.offset = 0;
  quotient.Normalize();
  remainder.Reserve(n);
  for (int i = 0; i < n; ++i) {
    uint32_t w = s == 0 ? un[i] : (un[i] >> s) | (un[i + 1] << (32 - s));
    remainder.words[n - 1 - i] = w;
  }
  remainder.length = n;
  remainder.offset = 0;
  remainder.Normalize();
  FreeWords(un, m + 1);
  FreeWords(vn, n);
  FreeWords(q, m - n + 1);
  return 0;
}

#if defined(VELQUOR_BIGINT_LIMB64)
// The same method as the 32-bit path in Divide, with half as many digits. It needs this > divisor
// and a divisor of at least three words, so that vn[n - 2] exists.
int BigMagnitude::DivideLimbs(const BigMagnitude& divisor, BigMagnitude& quotient, BigMagnitude& remainder) const {
  using u128 = unsigned __int128;
  // Knuth's algorithm D with 64-bit digits; the divisor has at least two.
  const int m32 = length;
  const int n32 = divisor.length;
  const int m = (m32 + 1) / 2;
  const int n = (n32 + 1) / 2;
  // u (m limbs), un (m + 1), v (n), vn (n), q (m - n + 1), row (n).
  const int limbCount = 3 * m + 2 * n + 2;
  // One block holds all six work arrays; the limb count is the sum m + (m + 1) + n + n + (m - n +
  // 1) + n.
  uint32_t* block = AllocateWords(2 * limbCount);
  uint64_t* u = reinterpret_cast<uint64_t*>(block);
  uint64_t* un = u + m;  // m + 1 limbs
  uint64_t* v = un + m + 1;
  uint64_t* vn = v + n;
  uint64_t* q = vn + n;
  uint64_t* row = q + (m - n + 1);
  bigint_detail::ToLimbs(words + offset, m32, u);
  bigint_detail::ToLimbs(divisor.words + divisor.offset, n32, v);
  // With an odd word count the top limb is only half filled, so s can reach 63.
  const int s = __builtin_clzll(v[n - 1]);
  if (s == 0) {
    for (int i = 0; i < n; ++i) vn[i] = v[i];
    for (int i = 0; i < m; ++i) un[i] = u[i];
    un[m] = 0;
  } else {
    for (int i = n - 1; i > 0; --i) vn[i] = (v[i] << s) | (v[i - 1] >> (64 - s));
    vn[0] = v[0] << s;
    un[m] = u[m - 1] >> (64 - s);
    for (int i = m - 1; i > 0; --i) un[i] = (u[i] << s) | (u[i - 1] >> (64 - s));
    un[0] = u[0] << s;
  }
  const u128 base = static_cast<u128>(1) << 64;
  const uint64_t top = vn[n - 1];
  const uint64_t second = vn[n - 2];
#if defined(VELQUOR_LIMB_ROWS_ADX)
  const bool adx = n >= 8 && HasCpuFeature(kCpuAdx | kCpuBmi2);
#endif
  for (int j = m - n; j >= 0; --j) {
    u128 num = (static_cast<u128>(un[j + n]) << 64) | un[j + n - 1];
    u128 qhat = num / top;
    u128 rhat = num % top;
    while (qhat >= base || qhat * second > ((rhat << 64) | un[j + n - 2])) {
      --qhat;
      rhat += top;
      if (rhat >= base) break;
    }
    const uint64_t qd = static_cast<uint64_t>(qhat);
    uint64_t carry = 0;
    uint64_t borrow = 0;
#if defined(VELQUOR_LIMB_ROWS_ADX)
    if (adx) {
      // The row qd * vn by mulx, then subtracted on one borrow chain.
      std::memset(row, 0, sizeof(uint64_t) * static_cast<std::size_t>(n));
      carry = bigint_detail::AddMulRowAdx(row, vn, qd, n);
      unsigned char b = 0;
      for (int i = 0; i < n; ++i) {
        unsigned long long d;
        b = _subborrow_u64(b, un[i + j], row[i], &d);
        un[i + j] = d;
      }
      borrow = b;
    } else
#endif
    {
      for (int i = 0; i < n; ++i) {
        u128 p = static_cast<u128>(qd) * vn[i] + carry;
        carry = static_cast<uint64_t>(p >> 64);
        const uint64_t lo = static_cast<uint64_t>(p);
        const uint64_t w = un[i + j];
        const uint64_t d1 = w - lo;
        const uint64_t b1 = w < lo;
        const uint64_t d2 = d1 - borrow;
        const uint64_t b2 = d1 < borrow;
        un[i + j] = d2;
        // At most one of b1 and b2 is set: if w < lo, then d1 is at least 1 and subtracting a
        // borrow of 1 cannot wrap again.
        borrow = b1 | b2;
      }
    }
    // Compared in 128 bits before the subtraction, since un[j + n] wraps when the estimated digit
    // was one too large.
    const u128 owed = static_cast<u128>(carry) + borrow;
    const bool negative = static_cast<u128>(un[j + n]) < owed;
    un[j + n] = un[j + n] - carry - borrow;
    q[j] = qd;
    if (negative) {
      --q[j];
      uint64_t c = 0;
      for (int i = 0; i < n; ++i) {
        u128 sum = static_cast<u128>(un[i + j]) + vn[i] + c;
        un[i + j] = static_cast<uint64_t>(sum);
        c = static_cast<uint64_t>(sum >> 64);
      }
      un[j + n] += c;
    }
  }
  // Counted in 32-bit words, so it can be less than the limbs in q provide. The words beyond it
  // are zero.
  const int qlen = m32 - n32 + 1;
  quotient.Reserve(qlen);
  bigint_detail::FromLimbs(q, quotient.words, qlen);
  quotient.length = qlen;
  quotient.offset = 0;
  quotient.Normalize();
  // Undoes the normalising shift in place. Going upwards, un[i + 1] is still unshifted when its
  // low bits are needed.
  for (int i = 0; i < n; ++i) un[i] = s == 0 ? un[i] : (un[i] >> s) | (un[i + 1] << (64 - s));
  remainder.Reserve(n32);
  bigint_detail::FromLimbs(un, remainder.words, n32);
  remainder.length = n32;
  remainder.offset = 0;
  remainder.Normalize();
  FreeWords(block, 2 * limbCount);
  return 0;
}
#endif

// Returns cIn * 2^-k mod p for odd p. Each step adds the multiple of p that clears the low bits,
// which leaves the residue unchanged, and then drops those bits. For cIn = 1, p = 5, k = 2: v = 3,
// 1 + 15 = 16, and 16 >> 2 = 4; indeed 4 * 4 = 16 = 1 mod 5.
BigMagnitude BigMagnitude::Fixup(const BigMagnitude& cIn, const BigMagnitude& p, int k) {
  BigMagnitude c(cIn);
  BigMagnitude temp;
  // r is -p^-1 mod 2^32, so c + (r * c) * p is zero in its low word. This inverse exists only for
  // odd p.
  uint32_t r = 0u - bigint_detail::InverseMod32(p.LastWord());
  for (int i = 0, numWords = k >> 5; i < numWords && c.length > 0; ++i) {
    uint32_t v = r * c.LastWord();
    p.MultiplyWord(v, temp);
    c.Add(temp);
    --c.length;  // the last word is now zero
    c.Normalize();
  }
  int numBits = k & 31;
  if (numBits != 0 && c.length > 0) {
    uint32_t v = r * c.LastWord();
    // Only numBits low bits have to be cleared for the last partial word, so the multiplier is cut
    // to that width.
    v &= (1u << numBits) - 1;
    p.MultiplyWord(v, temp);
    c.Add(temp);
    c.ShiftRight(numBits);
  }
  if (c.Compare(p) >= 0) {
    BigMagnitude q;
    BigMagnitude rem;
    c.Divide(p, q, rem);
    return rem;
  }
  return c;
}

BigMagnitude BigMagnitude::InversePowerOfTwo(const BigMagnitude& modulus, int k) {
  return Fixup(BigMagnitude(1u), modulus, k);
}

// Inverse modulo an odd modulus, removing powers of two as it goes. Throughout, this * c = f * 2^k
// and this * d = g * 2^k modulo modulus, so at f = 1 the inverse is c * 2^-k. For 3 mod 7: the
// swap gives f = 7, g = 3; f - g = 4 shifts to 1 with k = 2 and c = -1, which becomes 6; Fixup
// turns 6 into (6 + 14) / 4 = 5, and 3 * 5 = 15 = 1 mod 7.
int BigMagnitude::ModInverse(const BigMagnitude& modulus, BigMagnitude& out) const {
  if (length == 0 || !modulus.IsOdd()) return bigint_detail::kNoInverse;
  BigMagnitude f(*this);
  BigMagnitude g(modulus);
  SignedBigMagnitude c(1u);
  SignedBigMagnitude d;
  int k = 0;
  if (!f.IsOdd()) {
    int t = f.LowestSetBit();
    f.ShiftRight(t);
    d.ShiftLeft(t);
    k = t;
  }
  while (!f.IsOne()) {
    if (f.IsZero()) return bigint_detail::kNoInverse;
    if (f.Compare(g) < 0) {
      f.Swap(g);
      c.Swap(d);
      int s = c.sign;
      c.sign = d.sign;
      d.sign = s;
    }
    // f and g are both odd here, so either their difference or their sum is divisible by 4.
    // Choosing that one removes at least two bits per pass.
    if (((f.LastWord() ^ g.LastWord()) & 3) == 0) {
      f.Subtract(g);
      c.SignedSubtract(d);
    } else {
      f.Add(g);
      c.SignedAdd(d);
    }
    // f reaches zero when f equals g while neither is 1, which means a common factor and so no
    // inverse.
    if (f.IsZero()) return bigint_detail::kNoInverse;
    int t = f.LowestSetBit();
    f.ShiftRight(t);
    // Halving f while raising k keeps the relation for c, but d must be multiplied by the same
    // power of two to keep the one for g.
    d.ShiftLeft(t);
    k += t;
  }
  // Bring c into [0, modulus) before removing the factor 2^k.
  if (c.Compare(modulus) >= 0) {
    BigMagnitude q;
    BigMagnitude rem;
    c.Divide(modulus, q, rem);
    int sign = c.sign;
    static_cast<BigMagnitude&>(c) = rem;
    c.sign = sign;
  }
  if (c.sign < 0 && !c.IsZero()) {
    BigMagnitude pos(modulus);
    pos.Subtract(c);
    static_cast<BigMagnitude&>(c) = pos;
    c.sign = 1;
  }
  out = Fixup(c, modulus, k);
  return 0;
}

// Inverse modulo 2^k, which exists only for odd values. Up to 64 bits it works on the low words
// alone: for 3 and k = 4, the 32-bit inverse 0xAAAAAAAB masked to 4 bits is 11, and 3 * 11 = 33 =
// 1 mod 16.
int BigMagnitude::ModInversePowerOfTwo(int k, BigMagnitude& out) const {
  if (length == 0 || !IsOdd() || k < 0) return bigint_detail::kNoInverse;
  if (k > 64) return EuclidModInverse(k, out);
  uint32_t x = LastWord();
  uint32_t t = bigint_detail::InverseMod32(x);
  if (k < 33) {
    // k = 32 needs no mask, and 1u << 32 would be undefined.
    out.SetWord(k == 32 ? t : (t & ((1u << k) - 1)));
    return 0;
  }
  uint64_t p = x;
  if (length > 1) p |= static_cast<uint64_t>(words[offset + length - 2]) << 32;
  uint64_t t64 = t;
  // One Newton step doubles the correct bits from 32 to 64: if p * t64 = 1 + e with e a multiple
  // of 2^32, the new product is 1 - e^2, which is 1 mod 2^64.
  t64 = t64 * (2 - p * t64);
  if (k != 64) t64 &= (1ull << k) - 1;
  uint32_t two[2] = {static_cast<uint32_t>(t64 >> 32), static_cast<uint32_t>(t64)};
  out.SetWords(two, 2);
  return 0;
}

// Extended Euclid on 2^k and this, with coefficients kept non-negative by tracking signs
// implicitly: a = t0 * this and b = -t1 * this modulo 2^k. If a reaches 1 first the answer is t0;
// if b does, it is 2^k - t1. With 3 and k = 4, 16 = 5 * 3 + 1 gives t1 = 5 and the answer 11.
int BigMagnitude::EuclidModInverse(int k, BigMagnitude& out) const {
  if (length == 0 || !IsOdd()) return bigint_detail::kNoInverse;
  if (IsOne()) {
    out.SetWord(1);
    return 0;
  }
  BigMagnitude b(1u);
  b.ShiftLeft(k);
  BigMagnitude mod(b);
  BigMagnitude a(*this);
  BigMagnitude q;
  BigMagnitude r;
  b.Divide(a, q, r);
  b = r;
  BigMagnitude t1(q);
  BigMagnitude t0(1u);
  BigMagnitude temp;
  while (!b.IsOne()) {
    if (b.IsZero()) return bigint_detail::kNoInverse;
    a.Divide(b, q, r);
    if (r.IsZero()) return bigint_detail::kNoInverse;
    a = r;
    if (q.length == 1) {
      t1.MultiplyWord(q.LastWord(), temp);
    } else {
      q.Multiply(t1, temp);
    }
    t0.Add(temp);
    if (a.IsOne()) {
      out = t0;
      return 0;
    }
    b.Divide(a, q, r);
    if (r.IsZero()) return bigint_detail::kNoInverse;
    b = r;
    if (q.length == 1) {
      t0.MultiplyWord(q.LastWord(), temp);
    } else {
      q.Multiply(t0, temp);
    }
    t1.Add(temp);
  }
  mod.Subtract(t1);
  out = mod;
  return 0;
}

// Splits an even modulus into m1 * 2^p with m1 odd, inverts for each part and joins the two by the
// Chinese remainder theorem. For 5 mod 12: m1 = 3, p = 2, a = 2, b = 1, y1 = 1, y2 = 3, so 2 * 4 *
// 1 + 1 * 3 * 3 = 17, which reduces to 5; and 5 * 5 = 25 = 1 mod 12.
int BigMagnitude::GeneralModInverse(const BigMagnitude& modulus, BigMagnitude& out) const {
  if (modulus.IsOdd()) return ModInverse(modulus, out);
  if (length == 0 || !IsOdd()) return bigint_detail::kNoInverse;
  int p = modulus.LowestSetBit();
  BigMagnitude m1(modulus);
  m1.ShiftRight(p);
  if (m1.IsOne()) return ModInversePowerOfTwo(p, out);
  BigMagnitude a;
  int rc = ModInverse(m1, a);
  if (rc != 0) return rc;
  BigMagnitude b;
  rc = ModInversePowerOfTwo(p, b);
  if (rc != 0) return rc;
  BigMagnitude y1 = InversePowerOfTwo(m1, p);
  BigMagnitude y2;
  rc = m1.ModInversePowerOfTwo(p, y2);
  if (rc != 0) return rc;
  BigMagnitude t1;
  BigMagnitude t2;
  BigMagnitude result;
  // a * 2^p * y1 is a modulo m1 and 0 modulo 2^p, while b * m1 * y2 is the reverse, so their sum
  // has both residues.
  a.ShiftLeft(p);
  a.Multiply(y1, result);
  b.Multiply(m1, t1);
  t1.Multiply(y2, t2);
  result.Add(t2);
  BigMagnitude q;
  return result.Divide(modulus, q, out);
}

void SignedBigMagnitude::SignedAdd(const SignedBigMagnitude& other) {
  if (other.IsZero()) return;
  if (IsZero()) {
    static_cast<BigMagnitude&>(*this) = other;
    sign = other.sign;
    return;
  }
  if (sign == other.sign) {
    Add(other);
  } else {
    // Subtract reports which magnitude was larger: for 3 + (-5) it stores 2 and returns -1, giving
    // -2. Equal magnitudes return 0, so the sign is then set back to 1, because a sign of 0 would
    // spoil later products.
    sign = sign * Subtract(other);
    if (IsZero()) sign = 1;
  }
}

void SignedBigMagnitude::SignedAdd(const BigMagnitude& other) {
  SignedBigMagnitude positive(other);
  positive.sign = 1;
  SignedAdd(positive);
}

void SignedBigMagnitude::SignedSubtract(const SignedBigMagnitude& other) {
  if (other.IsZero()) return;
  if (IsZero()) {
    // The cast assigns only the magnitude, so the negated sign is set on its own: 0 - x = -x.
    static_cast<BigMagnitude&>(*this) = other;
    sign = -other.sign;
    return;
  }
  if (sign == other.sign) {
    sign = sign * Subtract(other);
  } else {
    Add(other);
  }
  if (IsZero()) sign = 1;
}

}  // namespace velquor

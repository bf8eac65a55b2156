// The field operations of EcPointArithmetic: arithmetic modulo the prime of a
// curve on FixedBigNum values held at the prime's length.
#include <cstring>

#include "crypto/ec/ec_point_arithmetic.h"
#include "crypto/ec/nist_reduction.h"

namespace velquor {

namespace {

using F = FixedBigNum;

// Word i of x, zero beyond its length.
inline uint32_t WordAt(const F& x, int i) { return i < x.length ? x.words[i] : 0; }

// Raises x to length n, clearing the words in between (or drops words above n).
void PadTo(F& x, int n) {
  // Words above n are dropped without being looked at, so shortening keeps the value only if they
  // are zero.
  for (int i = x.length < 0 ? 0 : x.length; i < n; ++i) x.words[i] = 0;
  x.length = n;
  x.nonNegative = 1;
}

// -1, 0 or 1 comparing a and b over n words from the top.
int Compare(const F& a, const F& b, int n) {
  // Reading through WordAt lets values of different stored lengths compare by value; words from n
  // upward do not take part.
  for (int i = n - 1; i >= 0; --i) {
    const uint32_t x = WordAt(a, i), y = WordAt(b, i);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// r (n words) = a - b over n words; returns the borrow.
uint32_t SubtractWords(const uint32_t* a, const uint32_t* b, uint32_t* r, int n) {
  // Each pair of words is read before r[i] is written, so r may be a or b. A negative difference
  // wraps in 64 bits and sets bit 32, which is the next borrow: 0 - 1 gives 0xffffffff and borrow
  // 1.
  uint64_t borrow = 0;
  for (int i = 0; i < n; ++i) {
    const uint64_t d = static_cast<uint64_t>(a[i]) - b[i] - borrow;
    r[i] = static_cast<uint32_t>(d);
    borrow = (d >> 32) & 1;
  }
  return static_cast<uint32_t>(borrow);
}

// n-word values for the inversion loop: u and v are plain integers.
struct Words {
  // Only the first n words are meaningful, and two values that are compared or subtracted must
  // share the same n.
  uint32_t w[FixedBigNum::kCapacity + 1];
  int n;
  bool IsEven() const { return (w[0] & 1) == 0; }
  bool IsOne() const {
    if (w[0] != 1) return false;
    for (int i = 1; i < n; ++i) {
      if (w[i] != 0) return false;
    }
    return true;
  }
  bool IsZero() const {
    for (int i = 0; i < n; ++i) {
      if (w[i] != 0) return false;
    }
    return true;
  }
  void HalfInPlace() {
    // Going upward, w[i + 1] still holds its old value when its low bit moves down. The shift is
    // an exact halving only for even values.
    for (int i = 0; i < n; ++i) w[i] = (w[i] >> 1) | (i + 1 < n ? w[i + 1] << 31 : 0);
  }
  bool NotBelow(const Words& o) const {
    for (int i = n - 1; i >= 0; --i) {
      if (w[i] != o.w[i]) return w[i] > o.w[i];
    }
    return true;
  }
};

// Binary inversion for prime fields: out = num / den mod p.
int BinaryInverse(const F& num, const F& den, const F& p, F& out) {
  // The loop keeps den * x1 = u * num and den * x2 = v * num modulo p, starting from u = den, x1 =
  // num, v = p, x2 = 0. Once u or v is 1, its partner is the quotient. For 1 / 3 modulo 7, v falls
  // from 7 to 4 and then to 1 while x2 goes 0, 6, 3, 5, and 3 * 5 = 15 = 1.
  const int n = p.length;
  if (n < 1 || n > FixedBigNum::kCapacity) return FixedBigNum::kCapacityExceeded;
  F reduced;
  int rc = FixedBigNum::Mod(den, p, reduced);
  if (rc != 0) return rc;
  if (FixedBigNum::IsZero(reduced)) return FixedBigNum::kZeroOperand;
  Words u, v;
  u.n = v.n = n;
  for (int i = 0; i < n; ++i) {
    u.w[i] = WordAt(reduced, i);
    v.w[i] = p.words[i];
  }
  F x1, x2;
  // Only den was reduced above. num is taken as it is and must already be below p, because the
  // halving and subtraction steps rely on that.
  FixedBigNum::Copy(x1, num);
  PadTo(x1, n);
  EcPointArithmetic::FieldSetZero(x2, p);
  while (!u.IsOne() && !v.IsOne()) {
    // A modulus that is not prime can leave no inverse: u or v reaches 0.
    if (u.IsZero() || v.IsZero()) return FixedBigNum::kZeroOperand;
    // Zero stays even however often it is halved, so this loop and the next end only because zero
    // was ruled out just before. Each halving of u is matched by a modular halving of x1.
    while (u.IsEven()) {
      u.HalfInPlace();
      EcPointArithmetic::FieldHalf(x1, p, x1);
    }
    while (v.IsEven()) {
      v.HalfInPlace();
      EcPointArithmetic::FieldHalf(x2, p, x2);
    }
    // Both are odd here, so the difference is even and the next pass can halve it. Taking the
    // smaller from the larger avoids a borrow; equal values go to the first branch and leave u =
    // 0.
    if (u.NotBelow(v)) {
      SubtractWords(u.w, v.w, u.w, n);
      EcPointArithmetic::FieldSubtract(x1, x2, p, x1);
    } else {
      SubtractWords(v.w, u.w, v.w, n);
      EcPointArithmetic::FieldSubtract(x2, x1, p, x2);
    }
  }
  FixedBigNum::Copy(out, u.IsOne() ? x1 : x2);
  PadTo(out, n);
  return 0;
}

// 1 when a^2 = b over p's length.
int SquareEquals(const F& r, const F& a, const F& p, int reductionCode) {
  // Squares r and compares the result with a, which must be reduced for the words to match. A
  // failed squaring counts as unequal.
  F square, s1, s2;
  if (EcPointArithmetic::FieldSquare(r, p, s1, s2, reductionCode, square) != 0) return 0;
  return Compare(square, a, p.length) == 0 ? 1 : 0;
}

}  // namespace

int EcPointArithmetic::FieldReduce(F& x, const F& p, F& scratch1, F& /*scratch2*/, int reductionCode) {
  int words = 0;
  void (*reduce)(const uint32_t*, uint32_t*) = nullptr;
  // The special reductions have their primes built in and never look at p, so the code passed must
  // belong to the same prime as p. Other codes fall through to the general division.
  switch (reductionCode) {
    case kReduceP256:
      words = ec_detail::kP256Words;
      reduce = ec_detail::ReduceP256;
      break;
    case kReduceP384:
      words = ec_detail::kP384Words;
      reduce = ec_detail::ReduceP384;
      break;
    case kReduceP521:
      words = ec_detail::kP521Words;
      reduce = ec_detail::ReduceP521;
      break;
    default:
      break;
  }
  if (reduce != nullptr) {
    // Words above x's length and up to 2n are zero; higher ones are ignored.
    for (int i = x.length < 0 ? 0 : x.length; i < 2 * words; ++i) x.words[i] = 0;
    // The product of two n-word values fills 2n words, and the reduction reads all of them, which
    // is why the gap was cleared. Reducing in place is allowed by these functions.
    reduce(x.words, x.words);
    x.length = words;
    x.nonNegative = 1;
  } else {
    const int rc = FixedBigNum::Mod(x, p, scratch1);
    if (rc != 0) return rc;
    FixedBigNum::Copy(x, scratch1);
  }
  // Both paths end at exactly the length of p. A zero result thus keeps a nonzero length, which
  // the point code relies on to tell it from infinity.
  PadTo(x, p.length);
  return 0;
}

int EcPointArithmetic::FieldMultiply(const F& a, const F& b, const F& p, F& scratch1, F& scratch2, int reductionCode,
                                     F& out) {
  // out first holds the whole unreduced product, so it needs room for about twice the length of
  // the operands.
  const int rc = FixedBigNum::Multiply(a, b, out);
  if (rc != 0) return rc;
  return FieldReduce(out, p, scratch1, scratch2, reductionCode);
}

int EcPointArithmetic::FieldSquare(const F& a, const F& p, F& scratch1, F& scratch2, int reductionCode, F& out) {
  return FieldMultiply(a, a, p, scratch1, scratch2, reductionCode, out);
}

// Both operands must be below p, so the sum is below 2p and one subtraction reduces it: modulo 23,
// 15 + 12 = 27 becomes 4. The sum is built in a local buffer, so out may be a or b.
int EcPointArithmetic::FieldAdd(const F& a, const F& b, const F& p, F& out) {
  const int n = p.length;
  uint32_t sum[FixedBigNum::kCapacity];
  uint64_t carry = 0;
  for (int i = 0; i < n; ++i) {
    carry += static_cast<uint64_t>(WordAt(a, i)) + WordAt(b, i);
    sum[i] = static_cast<uint32_t>(carry);
    carry >>= 32;
  }
  // A carry out of the top word means the sum exceeds p although its n words may look smaller. The
  // subtraction then borrows, and that borrow cancels the carry.
  bool subtract = carry != 0;
  if (!subtract) {
    // Stays true when all words match, so a sum equal to p becomes 0.
    subtract = true;
    for (int i = n - 1; i >= 0; --i) {
      if (sum[i] != p.words[i]) {
        subtract = sum[i] > p.words[i];
        break;
      }
    }
  }
  if (subtract) SubtractWords(sum, p.words, sum, n);
  std::memcpy(out.words, sum, sizeof(uint32_t) * n);
  out.length = n;
  out.nonNegative = 1;
  return 0;
}

int EcPointArithmetic::FieldSubtract(const F& a, const F& b, const F& p, F& out) {
  const int n = p.length;
  uint32_t r[FixedBigNum::kCapacity];
  // For reduced operands the result is a - b, or a + p - b when a is smaller: modulo 23, 5 - 9
  // gives 19.
  if (Compare(a, b, n) >= 0) {
    uint64_t borrow = 0;
    for (int i = 0; i < n; ++i) {
      const uint64_t d = static_cast<uint64_t>(WordAt(a, i)) - WordAt(b, i) - borrow;
      r[i] = static_cast<uint32_t>(d);
      borrow = (d >> 32) & 1;
    }
  } else {
    // (a + p) - b in one pass.
    int64_t carry = 0;
    // The running value can be negative, so the carry is signed and the right shift must keep the
    // sign; it moves between -1, 0 and 1. With a below b and both reduced, the total lies between
    // 1 and p - 1.
    for (int i = 0; i < n; ++i) {
      carry += static_cast<int64_t>(WordAt(a, i)) + p.words[i] - WordAt(b, i);
      r[i] = static_cast<uint32_t>(carry);
      carry >>= 32;
    }
  }
  std::memcpy(out.words, r, sizeof(uint32_t) * n);
  out.length = n;
  out.nonNegative = 1;
  return 0;
}

int EcPointArithmetic::FieldHalf(const F& a, const F& p, F& out) {
  const int n = p.length;
  uint32_t t[FixedBigNum::kCapacity + 1];
  // Needs an odd p: an odd a plus p is even, has the same residue and halves to a value below p.
  // Modulo 23, 8 gives 4, and 7 gives (7 + 23) / 2 = 15.
  if ((WordAt(a, 0) & 1) == 0) {
    for (int i = 0; i < n; ++i) t[i] = WordAt(a, i);
    t[n] = 0;
  } else {
    // (a + p) / 2, the carry kept in the word above p's length.
    uint64_t carry = 0;
    for (int i = 0; i < n; ++i) {
      carry += static_cast<uint64_t>(WordAt(a, i)) + p.words[i];
      t[i] = static_cast<uint32_t>(carry);
      carry >>= 32;
    }
    t[n] = static_cast<uint32_t>(carry);
  }
  // The word t[n] supplies the top bit, so the carry of a + p is not lost. Working from t lets out
  // be the same object as a.
  for (int i = 0; i < n; ++i) out.words[i] = (t[i] >> 1) | (t[i + 1] << 31);
  out.length = n;
  out.nonNegative = 1;
  return 0;
}

int EcPointArithmetic::FieldInverse(const F& a, const F& p, F& out) {
  F one;
  FieldSetOne(one, p);
  // An a that is zero modulo p has no inverse and returns kZeroOperand.
  return BinaryInverse(one, a, p, out);
}

int EcPointArithmetic::FieldDivide(const F& num, const F& den, const F& p, F& out) {
  // Starting the inversion loop from num instead of 1 yields the quotient directly and saves a
  // multiplication.
  return BinaryInverse(num, den, p, out);
}

int EcPointArithmetic::FieldPow(const F& base, const F& exponent, const F& p, F& out) {
  const int rc = FixedBigNum::ModPow(base, exponent, p, out);
  if (rc != 0) return rc;
  PadTo(out, p.length);
  return 0;
}

int EcPointArithmetic::FieldSqrt(const F& a, const F& p, int reductionCode, int& found, F& root) {
  // Cleared first, so a return of 0 with found still 0 means no root, while a nonzero return means
  // an operation failed. root is written only when one is found.
  found = 0;
  const uint32_t low = p.length > 0 ? p.words[0] : 0;
  F r;
  if ((low & 3) == 3) {
    // r = a^((p + 1) / 4).
    F e;
    // For p = 4k + 3, shifting by 2 and adding 1 gives (p + 1) / 4. With p = 23 the exponent is 6,
    // and 2^6 = 18 is a root of 2, as 18^2 = 324 = 2.
    FixedBigNum::Copy(e, p);
    FixedBigNum::ShiftRight(e, 2);
    int rc = FixedBigNum::Add(e, 1u, e);
    if (rc == 0) rc = FieldPow(a, e, p, r);
    if (rc != 0) return rc;
  } else if ((low & 7) == 5) {
    // Atkin: t = 2a, b = t^((p - 5) / 8), i = t b^2, r = a b (i - 1).
    F t, e, b, b2, i, s1, s2, ab;
    FieldAdd(a, a, p, t);
    // For p = 8k + 5 the shift alone gives (p - 5) / 8. With p = 13 and a = 3: t = 6, b = 6, i = 8
    // and r = 3 * 6 * 7 = 9, whose square 81 is 3.
    FixedBigNum::Copy(e, p);
    FixedBigNum::ShiftRight(e, 3);
    int rc = FieldPow(t, e, p, b);
    if (rc == 0) rc = FieldSquare(b, p, s1, s2, reductionCode, b2);
    if (rc == 0) rc = FieldMultiply(t, b2, p, s1, s2, reductionCode, i);
    if (rc != 0) return rc;
    F one;
    FieldSetOne(one, p);
    // When a is a nonzero square, i^2 = -1, so (i - 1)^2 = -2i and r^2 = a^2 b^2 (-2i) = -i^2 a =
    // a.
    FieldSubtract(i, one, p, i);
    rc = FieldMultiply(a, b, p, s1, s2, reductionCode, ab);
    if (rc == 0) rc = FieldMultiply(ab, i, p, s1, s2, reductionCode, r);
    if (rc != 0) return rc;
  } else {
    // No curve of the library has a prime of 1 mod 8 (or an even one).
    return 0;
  }
  // The formulas yield some value for a non-square too, so only squaring back decides: modulo 23,
  // a = 5 gives 8, whose square is 18.
  if (SquareEquals(r, a, p, reductionCode)) {
    found = 1;
    FixedBigNum::Copy(root, r);
    PadTo(root, p.length);
  }
  return 0;
}

void EcPointArithmetic::FieldSetZero(F& x, const F& p) { FieldSetWord(x, p, 0); }

void EcPointArithmetic::FieldSetOne(F& x, const F& p) { FieldSetWord(x, p, 1); }

void EcPointArithmetic::FieldSetWord(F& x, const F& p, uint32_t word) {
  const int n = p.length < 1 ? 1 : p.length;
  // word is stored without reduction and must be below p. At least one word is set even for an
  // empty p, so the result never has length 0.
  std::memset(x.words, 0, sizeof(uint32_t) * n);
  x.words[0] = word;
  x.length = n;
  x.nonNegative = 1;
}

int EcPointArithmetic::FieldIsZero(const F& x, const F& p) {
  // Expects a reduced value: p itself does not count as zero, while a value of length 0 does.
  for (int i = 0; i < p.length; ++i) {
    if (WordAt(x, i) != 0) return 0;
  }
  return 1;
}

int EcPointArithmetic::FieldIsOne(const F& x, const F& p) {
  if (WordAt(x, 0) != 1) return 0;
  for (int i = 1; i < p.length; ++i) {
    if (WordAt(x, i) != 0) return 0;
  }
  return 1;
}

}  // namespace velquor

/*
 * Signed integer arithmetic on word arrays of fixed capacity, least significant word first, with
 * the sign kept apart from the magnitude. Add and Subtract choose a magnitude routine by sign; Mod
 * reduces bit by bit with shifts, compares and subtractions, and ModPow builds on it and on
 * Montgomery products. Comparison looks at lengths first, so values must be normalized before they
 * are ordered, while Montgomery operands are instead held at the modulus's word count. The
 * operations that return an int give 0 on success and a code for a zero operand or a lack of room.
 */
#include "crypto/bigint/fixed_big_num.h"

#include <cstring>

#include "crypto/bigint/word_arith.h"

namespace velquor {

namespace {
constexpr int kCap = FixedBigNum::kCapacity;
}  // namespace

// The init priority makes this object exist before namespace-scope objects of default priority, in
// other source files too, so their constructors can use it.
__attribute__((init_priority(200))) const FixedBigNum FixedBigNum::One(1u);

// Drops high zero words but keeps at least one, so zero ends as a single zero word. The sign flag
// is not touched.
void FixedBigNum::Normalize() {
  while (length > 1 && words[length - 1] == 0) --length;
  if (length < 1) length = 1, words[0] = 0;
}

void FixedBigNum::FromBytes(const uint8_t* data, int count, FixedBigNum& out) {
  // Leading zero bytes are stripped only while the input is too long, so a padded encoding still
  // fits when its value does.
  while (count > 4 * kCap && data != nullptr && *data == 0) {
    ++data;
    --count;
  }
  // Nothing to hold, or more than the capacity holds: length 0.
  if (data == nullptr || count <= 0 || count > 4 * kCap) {
    out.length = 0;
    return;
  }
  // Rounds up to whole words and fills them from the last byte backwards. The bytes 01 02 03 04 05
  // give n = 2, words[0] = 0x02030405 and words[1] = 0x01.
  int n = (count + 3) / 4;
  int b = count - 1;
  for (int i = 0; i < n; ++i) {
    uint32_t v = 0;
    for (int shift = 0; shift < 32 && b >= 0; shift += 8) v |= static_cast<uint32_t>(data[b--]) << shift;
    out.words[i] = v;
  }
  out.length = n;
  out.Normalize();
}

void FixedBigNum::RandomFill(FixedBigNum& out, int wordCount, RandomSource& random) {
  if (wordCount > kCap) wordCount = kCap;
  if (wordCount < 0) wordCount = 0;
  random.Fill(reinterpret_cast<uint8_t*>(out.words), 0, 4 * wordCount);
  // The length is the requested count even if the top words came out zero, so the value may need
  // Normalize before it is compared.
  out.length = wordCount;
  out.nonNegative = 1;
}

void FixedBigNum::Copy(FixedBigNum& out, const FixedBigNum& x) {
  if (&out == &x) return;
  int n = x.length < 0 ? 0 : (x.length > kCap ? kCap : x.length);
  std::memcpy(out.words, x.words, sizeof(uint32_t) * static_cast<std::size_t>(n));
  // Clearing the words above the value matters: MontgomeryMultiply reads a fixed number of words
  // whatever the length says.
  std::memset(out.words + n, 0, sizeof(uint32_t) * static_cast<std::size_t>(kCap - n));
  out.length = x.length;
  out.nonNegative = x.nonNegative;
}

// Leaves the sign flag alone; callers that need a positive zero set it themselves.
void FixedBigNum::SetZero(FixedBigNum& x) {
  std::memset(x.words, 0, sizeof(x.words));
  x.length = 1;
}

int FixedBigNum::IsZero(const FixedBigNum& x) {
  if (x.length < 1) return 1;
  for (int i = 0; i < x.length; ++i) {
    if (x.words[i] != 0) return 0;
  }
  return 1;
}

int FixedBigNum::IsEven(const FixedBigNum& x) { return (x.words[0] & 1) == 0 ? 1 : 0; }

int FixedBigNum::TestBit(const FixedBigNum& x, int i) {
  if (i < 0 || i >= 32 * kCap) return 0;
  return static_cast<int>((x.words[i >> 5] >> (i & 31)) & 1);
}

// Compares magnitudes only. The longer number wins without a look at its words, so a leading zero
// word would make a small value count as large.
int FixedBigNum::IsGreater(const FixedBigNum& a, const FixedBigNum& b) {
  if (a.length != b.length) return a.length > b.length ? 1 : 0;
  for (int i = a.length - 1; i >= 0; --i) {
    if (a.words[i] != b.words[i]) return a.words[i] > b.words[i] ? 1 : 0;
  }
  return 0;
}

int FixedBigNum::Equals(const FixedBigNum& a, const FixedBigNum& b) {
  if (a.length != b.length) return 0;
  // Zeros are matched before the signs because SignedCombine can leave a zero marked negative, for
  // example from (-5) - (-5).
  bool az = IsZero(a);
  bool bz = IsZero(b);
  if (az || bz) return az && bz ? 1 : 0;
  if (a.nonNegative != b.nonNegative) return 0;
  return std::memcmp(a.words, b.words, sizeof(uint32_t) * static_cast<std::size_t>(a.length)) == 0 ? 1 : 0;
}

int FixedBigNum::BitLength(const FixedBigNum& x) {
  if (x.length < 1) return 0;
  // Skips high zero words, so the result is right for values that are not normalized: the words
  // {5, 0, 0} give 3 bits.
  int i = x.length - 1;
  while (i > 1 && x.words[i] == 0) --i;
  if (i == 1 && x.words[1] == 0) i = 0;
  return 32 * i + bigint_detail::WordBitLength(x.words[i]);
}

// Needs a.length >= b.length. out may be a or b, since each word is read before it is overwritten
// and the signs are read first.
void FixedBigNum::AddMagnitudes(const FixedBigNum& a, const FixedBigNum& b, FixedBigNum& out) {
  const int negative = (a.nonNegative == 0 && b.nonNegative == 0) ? 1 : 0;
  const int alen = a.length;
  const int blen = b.length;
  uint64_t carry = 0;
  int i = 0;
  for (; i < blen; ++i) {
    carry += static_cast<uint64_t>(a.words[i]) + b.words[i];
    out.words[i] = static_cast<uint32_t>(carry);
    carry >>= 32;
  }
  for (; i < alen; ++i) {
    carry += a.words[i];
    out.words[i] = static_cast<uint32_t>(carry);
    carry >>= 32;
  }
  int n = alen;
  if (carry != 0 && n < kCap) out.words[n++] = 1;
  out.length = n;
  out.nonNegative = negative ? 0 : 1;
}

// Needs |a| >= |b|, both normalized; otherwise a borrow would be left over at the top. out may be
// either operand.
void FixedBigNum::SubtractMagnitudes(const FixedBigNum& a, const FixedBigNum& b, FixedBigNum& out) {
  if (Equals(a, b) || (IsZero(a) && IsZero(b))) {
    int keep = out.nonNegative;
    SetZero(out);
    out.nonNegative = keep;
    return;
  }
  const int alen = a.length;
  const int blen = b.length;
  int64_t borrow = 0;
  int i = 0;
  for (; i < blen; ++i) {
    int64_t d = static_cast<int64_t>(a.words[i]) - b.words[i] + borrow;
    out.words[i] = static_cast<uint32_t>(d);
    // The shift of a negative difference carries its sign down, so borrow is 0 or -1: 0 - 1 stores
    // 0xFFFFFFFF and passes on -1.
    borrow = d >> 32;
  }
  for (; i < alen; ++i) {
    int64_t d = static_cast<int64_t>(a.words[i]) + borrow;
    out.words[i] = static_cast<uint32_t>(d);
    borrow = d >> 32;
  }
  out.length = alen;
  out.nonNegative = 1;
  out.Normalize();
}

namespace {

// out = sa * |a| + sb * |b| for signs sa, sb (+1 or -1); out may be a or b.
void SignedCombine(const FixedBigNum& a, int aNegative, const FixedBigNum& b, int bNegative, FixedBigNum& out) {
  // The signs come in as plain values, so writing out cannot disturb them when it is also an
  // operand. Equal signs add the magnitudes, with the longer one first as AddMagnitudes requires.
  if (aNegative == bNegative) {
    if (b.length > a.length) {
      FixedBigNum::AddMagnitudes(b, a, out);
    } else {
      FixedBigNum::AddMagnitudes(a, b, out);
    }
    out.nonNegative = aNegative ? 0 : 1;
    return;
  }
  // With unlike signs the smaller magnitude is taken from the larger, whose sign the result gets.
  // For 3 - 5, b counts as negative and is larger, so the result is 5 - 3 marked negative: -2.
  if (!FixedBigNum::IsGreater(b, a)) {
    FixedBigNum::SubtractMagnitudes(a, b, out);
    out.nonNegative = aNegative ? 0 : 1;
  } else {
    FixedBigNum::SubtractMagnitudes(b, a, out);
    out.nonNegative = bNegative ? 0 : 1;
  }
}

}  // namespace

int FixedBigNum::Add(const FixedBigNum& a, const FixedBigNum& b, FixedBigNum& out) {
  if (a.length > kCap || b.length > kCap) return kCapacityExceeded;
  SignedCombine(a, a.nonNegative == 0, b, b.nonNegative == 0, out);
  return 0;
}

int FixedBigNum::Subtract(const FixedBigNum& a, const FixedBigNum& b, FixedBigNum& out) {
  if (a.length > kCap || b.length > kCap) return kCapacityExceeded;
  // Subtracting is adding with b's sign flipped, hence the opposite test from Add.
  SignedCombine(a, a.nonNegative == 0, b, b.nonNegative != 0, out);
  return 0;
}

int FixedBigNum::Add(const FixedBigNum& a, uint32_t w, FixedBigNum& out) {
  if (a.length > kCap) return kCapacityExceeded;
  if (a.length < 1) {
    out.length = 0;
    return 0;
  }
  const int n = a.length;
  uint64_t s = static_cast<uint64_t>(a.words[0]) + w;
  out.words[0] = static_cast<uint32_t>(s);
  uint32_t carry = static_cast<uint32_t>(s >> 32);
  int i = 1;
  // Only a carry of 1 can travel on, and a word passes it further only if it wrapped to 0. Once
  // the carry is gone, the next loop merely copies.
  for (; i < n && carry != 0; ++i) {
    out.words[i] = a.words[i] + 1;
    carry = out.words[i] == 0 ? 1 : 0;
  }
  for (; i < n; ++i) out.words[i] = a.words[i];
  out.length = n;
  if (carry != 0) {
    // By now the low words have been written to out, so on this code out holds the sum without its
    // top carry.
    if (n >= kCap) return kCapacityExceeded;
    out.words[n] = 1;
    out.length = n + 1;
  }
  return 0;
}

int FixedBigNum::Multiply(const FixedBigNum& a, const FixedBigNum& b, FixedBigNum& out) {
  if (a.length > kCap || b.length > kCap) return kCapacityExceeded;
  if (IsZero(a) || IsZero(b)) {
    SetZero(out);
    return 0;
  }
  const int alen = a.length;
  const int blen = b.length;
  // The test uses the lengths, not the true size of the product, so leading zero words in the
  // operands count against the capacity.
  if (alen + blen > kCap) return kCapacityExceeded;
  // The product is built in a local array because every row rereads b, which lets out be a or b.
  uint32_t r[kCap];
  std::memset(r, 0, sizeof(uint32_t) * static_cast<std::size_t>(alen + blen));
  for (int i = 0; i < alen; ++i) {
    uint64_t carry = 0;
    uint64_t ai = a.words[i];
    for (int j = 0; j < blen; ++j) {
      // Cannot overflow: (2^32 - 1)^2 + 2 * (2^32 - 1) is exactly 2^64 - 1.
      uint64_t p = ai * b.words[j] + r[i + j] + carry;
      r[i + j] = static_cast<uint32_t>(p);
      carry = p >> 32;
    }
    // Plain assignment is enough, as no earlier row has reached this word.
    r[i + blen] = static_cast<uint32_t>(carry);
  }
  const int negative = (a.nonNegative == 0) != (b.nonNegative == 0);
  std::memcpy(out.words, r, sizeof(uint32_t) * static_cast<std::size_t>(alen + blen));
  out.length = alen + blen;
  out.nonNegative = negative ? 0 : 1;
  out.Normalize();
  return 0;
}

void FixedBigNum::ShiftLeftOne(FixedBigNum& x) {
  int n = x.length;
  // The shift needs one spare word above the value; without it, or at length 0, x stays as it is.
  if (n < 1 || n >= kCap) return;
  x.words[n] = 0;
  // Runs from the top down so that the lower neighbour still has its unshifted bits.
  for (int i = n; i > 0; --i) x.words[i] = (x.words[i] << 1) | (x.words[i - 1] >> 31);
  x.words[0] <<= 1;
  if (x.words[n] != 0) x.length = n + 1;
}

void FixedBigNum::ShiftRightOne(FixedBigNum& x) {
  int n = x.length;
  if (n < 1 || n >= kCap) return;
  x.words[n] = 0;
  // Runs from the bottom up for the same reason, and the zero stored above the top word supplies
  // its incoming bit.
  for (int i = 0; i < n; ++i) x.words[i] = (x.words[i] >> 1) | (x.words[i + 1] << 31);
  if (n > 1 && x.words[n - 1] == 0) x.length = n - 1;
}

void FixedBigNum::ShiftRight(FixedBigNum& x, int bits) {
  if (bits <= 0) return;
  int nw = bits >> 5;
  int nb = bits & 31;
  if (nw >= x.length) {
    // Shifting out every word gives length 0 rather than a single zero word; IsZero accepts both.
    x.length = 0;
    return;
  }
  int n = x.length - nw;
  for (int i = 0; i < n; ++i) {
    uint32_t lo = x.words[i + nw];
    uint32_t hi = (i + nw + 1 < x.length) ? x.words[i + nw + 1] : 0;
    // A shift by 32 - nb would be undefined for nb = 0, so whole-word shifts are handled apart. A
    // shift by 40 bits has nw = 1 and nb = 8.
    x.words[i] = nb == 0 ? lo : (lo >> nb) | (hi << (32 - nb));
  }
  x.length = n;
  if (n > 1 && x.words[n - 1] == 0) x.length = n - 1;
}

int FixedBigNum::Mod(const FixedBigNum& a, const FixedBigNum& m, FixedBigNum& out) {
  if (a.length > kCap || m.length > kCap) return kCapacityExceeded;
  if (IsZero(m)) return kZeroOperand;
  // Compare against a normalized modulus so that field elements held at a
  // fixed length work too.
  FixedBigNum mn;
  Copy(mn, m);
  mn.Normalize();
  mn.nonNegative = 1;
  // out is cleared before a is read, so they must be different objects. m has already been copied.
  SetZero(out);
  out.nonNegative = 1;
  int bits = BitLength(a);
  if (bits == 0) return 0;
  FixedBigNum t;
  // Binary long division that keeps only the remainder. It stays below the modulus, so after
  // doubling and adding a bit one subtraction is enough. For 13 mod 5 the bits 1101 give 1, 3, 6
  // reduced to 1, then 3.
  for (int i = bits - 1; i >= 0; --i) {
    ShiftLeftOne(out);
    out.words[0] |= static_cast<uint32_t>(TestBit(a, i));
    if (IsGreater(out, mn)) {
      SubtractMagnitudes(out, mn, t);
      Copy(out, t);
    } else if (Equals(out, mn)) {
      SetZero(out);
      out.nonNegative = 1;
    }
  }
  return 0;
}

// Binary extended Euclid. On success gcd is the greatest common divisor and c satisfies a * c =
// gcd mod m, so c is an inverse only if gcd is 1, which the caller must check. Both outputs are
// written last.
int FixedBigNum::ModInverse(const FixedBigNum& a, const FixedBigNum& m, FixedBigNum& gcd, FixedBigNum& c) {
  if (a.length > kCap || m.length > kCap) return kCapacityExceeded;
  if (IsZero(m) || IsZero(a)) return kZeroOperand;
  FixedBigNum x;
  FixedBigNum y;
  Copy(x, m);
  Copy(y, a);
  x.Normalize();
  y.Normalize();
  x.nonNegative = 1;
  y.nonNegative = 1;
  FixedBigNum g(1u);
  // Common factors of two are collected in g, so that afterwards x and y are not both even; the
  // halving steps below depend on that.
  while (IsEven(x) && IsEven(y)) {
    ShiftRightOne(x);
    ShiftRightOne(y);
    ShiftLeftOne(g);
  }
  FixedBigNum u;
  FixedBigNum v;
  Copy(u, x);
  Copy(v, y);
  // The loop keeps A * x + B * y = u and C * x + D * y = v.
  FixedBigNum A(1u), B(0u), C(0u), D(1u);
  for (;;) {
    while (IsEven(u)) {
      ShiftRightOne(u);
      if (IsEven(A) && IsEven(B)) {
        ShiftRightOne(A);
        ShiftRightOne(B);
      } else {
        // Adding y to A and taking x from B leaves A * x + B * y unchanged and makes both even, so
        // the halving is exact. With x = 7, y = 3, u = 4, A = 1 and B = -1, they become 4 and -8,
        // then 2 and -4, matching u = 2.
        Add(A, y, A);
        ShiftRightOne(A);
        Subtract(B, x, B);
        ShiftRightOne(B);
      }
    }
    while (IsEven(v)) {
      ShiftRightOne(v);
      if (IsEven(C) && IsEven(D)) {
        ShiftRightOne(C);
        ShiftRightOne(D);
      } else {
        Add(C, y, C);
        ShiftRightOne(C);
        Subtract(D, x, D);
        ShiftRightOne(D);
      }
    }
    // Equal values must take this branch, since only u reaching zero ends the loop; v is then the
    // gcd of x and y.
    if (IsGreater(u, v) || Equals(u, v)) {
      Subtract(u, v, u);
      Subtract(A, C, A);
      Subtract(B, D, B);
    } else {
      Subtract(v, u, v);
      Subtract(C, A, C);
      Subtract(D, B, D);
    }
    if (IsZero(u)) break;
  }
  FixedBigNum gv;
  int rc = Multiply(g, v, gv);
  if (rc != 0) return rc;
  while (D.nonNegative == 0 && !IsZero(D)) Add(D, m, D);
  // A zero marked negative skips the loop above, so the flag is set here. For a = 3 and m = 7, D
  // ends as -2 and becomes 5, and 3 * 5 = 15 = 1 mod 7.
  D.nonNegative = 1;
  Copy(gcd, gv);
  Copy(c, D);
  return 0;
}

// Computes a * b * 2^(-32n) mod m for an odd m of n words, with a and b below m and mPrime = -1/m
// mod 2^32. n words of a, b and m are read whatever their lengths, so shorter values need zero
// padding. out must not be an operand, as it is cleared first.
int FixedBigNum::MontgomeryMultiply(const FixedBigNum& a, const FixedBigNum& b, const FixedBigNum& m,
                                    uint32_t mPrime, int n, FixedBigNum& out) {
  if (a.length > kCap || b.length > kCap || m.length > kCap || n >= kCap) return kCapacityExceeded;
  if (IsZero(m)) return kZeroOperand;
  std::memset(out.words, 0, sizeof(uint32_t) * static_cast<std::size_t>(n + 1));
  const uint32_t b0 = b.words[0];
  for (int i = 0; i < n; ++i) {
    const uint64_t ai = a.words[i];
    // u is chosen to make the lowest word of the sum zero. That word can then be dropped, which is
    // the division by 2^32; for this reason the inner loop stores at j - 1.
    const uint32_t u = static_cast<uint32_t>((static_cast<uint32_t>(ai * b0) + out.words[0]) * mPrime);
    // out = (out + ai * b + u * m) / 2^32
    uint64_t c1 = 0;
    uint64_t c2 = 0;
    {
      uint64_t s = ai * b.words[0] + out.words[0];
      c1 = s >> 32;
      uint64_t t = static_cast<uint64_t>(u) * m.words[0] + static_cast<uint32_t>(s);
      c2 = t >> 32;
    }
    for (int j = 1; j < n; ++j) {
      uint64_t s = ai * b.words[j] + out.words[j] + c1;
      c1 = s >> 32;
      uint64_t t = static_cast<uint64_t>(u) * m.words[j] + static_cast<uint32_t>(s) + c2;
      c2 = t >> 32;
      out.words[j - 1] = static_cast<uint32_t>(t);
    }
    uint64_t top = static_cast<uint64_t>(out.words[n]) + c1 + c2;
    out.words[n - 1] = static_cast<uint32_t>(top);
    out.words[n] = static_cast<uint32_t>(top >> 32);
  }
  out.length = n + 1;
  out.nonNegative = 1;
  out.Normalize();
  FixedBigNum mn;
  Copy(mn, m);
  mn.Normalize();
  // With a and b below m the sum is below 2m, so one subtraction suffices.
  if (IsGreater(out, mn) || Equals(out, mn)) {
    FixedBigNum t;
    SubtractMagnitudes(out, mn, t);
    Copy(out, t);
  }
  for (int i = out.length; i < n; ++i) out.words[i] = 0;
  // The result keeps a length of n, with leading zeros if need be, so callers normalize it before
  // comparing or returning it.
  out.length = n;
  return 0;
}

// out is written only at the end, so it may be the same object as an input.
int FixedBigNum::ModPow(const FixedBigNum& base, const FixedBigNum& exponent, const FixedBigNum& m, FixedBigNum& out) {
  if (base.length > kCap || exponent.length > kCap || m.length > kCap) return kCapacityExceeded;
  if (IsZero(m)) return kZeroOperand;
  if (exponent.nonNegative == 0 && !IsZero(exponent)) return kZeroOperand;  // no negative exponents
  FixedBigNum mn;
  Copy(mn, m);
  mn.Normalize();
  mn.nonNegative = 1;
  const int n = mn.length;
  const int ebits = BitLength(exponent);
  FixedBigNum b;
  int rc = Mod(base, mn, b);
  if (rc != 0) return rc;
  if (ebits == 0) {
    // x^0 = 1, which is 0 modulo 1.
    FixedBigNum one(1u);
    return Mod(one, mn, out);
  }
  if (IsEven(mn)) {
    // No Montgomery form for an even modulus: square-and-multiply with Mod.
    if (2 * n > kCap) return kCapacityExceeded;
    FixedBigNum acc;
    Copy(acc, b);
    FixedBigNum t;
    for (int i = ebits - 2; i >= 0; --i) {
      // The result code can be ignored: both factors are below mn, so the product fits in the 2n
      // words checked above.
      Multiply(acc, acc, t);
      Mod(t, mn, acc);
      if (TestBit(exponent, i)) {
        Multiply(acc, b, t);
        Mod(t, mn, acc);
      }
    }
    Copy(out, acc);
    return 0;
  }
  // R takes n + 1 words, and so does the working space of MontgomeryMultiply.
  if (n >= kCap) return kCapacityExceeded;
  const uint32_t mPrime = 0u - bigint_detail::InverseMod32(mn.words[0]);
  // R mod m, with R = 2^(32n): reduce the (n + 1)-word value R.
  FixedBigNum r;
  SetZero(r);
  r.words[n] = 1;
  r.length = n + 1;
  r.nonNegative = 1;
  FixedBigNum rModM;
  rc = Mod(r, mn, rModM);
  if (rc != 0) return rc;
  // b~ = b * (R mod m) mod m; b and R mod m are below m, so the product fits
  // in 2n words when 2n <= 384, otherwise reduce via Montgomery with R^2.
  FixedBigNum bm;
  if (2 * n <= kCap) {
    FixedBigNum prod;
    rc = Multiply(b, rModM, prod);
    if (rc != 0) return rc;
    rc = Mod(prod, mn, bm);
    if (rc != 0) return rc;
  } else {
    // R^2 mod m by doubling R mod m 32n times, then one Montgomery product.
    FixedBigNum r2;
    Copy(r2, rModM);
    FixedBigNum t;
    // Each doubling stays below 2m, so one subtraction restores the range. After 32n doublings R
    // has become R * 2^(32n) = R^2, and the Montgomery product with b leaves b * R.
    for (int i = 0; i < 32 * n; ++i) {
      ShiftLeftOne(r2);
      if (IsGreater(r2, mn) || Equals(r2, mn)) {
        SubtractMagnitudes(r2, mn, t);
        Copy(r2, t);
      }
    }
    for (int i = b.length; i < n; ++i) b.words[i] = 0;
    for (int i = r2.length; i < n; ++i) r2.words[i] = 0;
    rc = MontgomeryMultiply(b, r2, mn, mPrime, n, bm);
    if (rc != 0) return rc;
  }
  for (int i = bm.length; i < n; ++i) bm.words[i] = 0;
  FixedBigNum acc;
  Copy(acc, bm);
  FixedBigNum t;
  // acc starts as the base, which covers the top exponent bit. For exponent 13, bits 1101, the
  // power goes 1, 2, 3, 6, 12, 13.
  for (int i = ebits - 2; i >= 0; --i) {
    // The product goes to t and is copied back because the output may not be an operand.
    MontgomeryMultiply(acc, acc, mn, mPrime, n, t);
    Copy(acc, t);
    if (TestBit(exponent, i)) {
      MontgomeryMultiply(acc, bm, mn, mPrime, n, t);
      Copy(acc, t);
    }
  }
  FixedBigNum one;
  SetZero(one);
  one.words[0] = 1;
  one.nonNegative = 1;
  // Multiplying by plain 1 divides out the remaining factor R and gives the ordinary residue.
  MontgomeryMultiply(acc, one, mn, mPrime, n, t);
  t.Normalize();
  Copy(out, t);
  return 0;
}

}  // namespace velquor

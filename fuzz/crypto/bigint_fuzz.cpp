// Big integers from arbitrary bytes: the conversions and the arithmetic must
// agree with each other (round trips and algebraic identities) and stay in
// bounds for any input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "crypto/bigint/big_integer.h"

using velquor::BigInteger;
using velquor::ByteString;

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > 1200) return 0;
  // Three operands: lengths from the first two bytes, the rest split.
  size_t la = data[0] % (size - 2 + 1);
  size_t lb = data[1] % (size - 2 - la + 1);
  const uint8_t* p = data + 2;
  BigInteger a(p, static_cast<int>(la));
  BigInteger b(p + la, static_cast<int>(lb));
  BigInteger m(p + la + lb, static_cast<int>(size - 2 - la - lb), 1);

  ByteString bytes;
  Require(a.ToBytes(bytes) == 0);
  Require(BigInteger(bytes.Bytes(), bytes.Length()).Equals(a));
  Require(a.Add(b).Subtract(b).Equals(a));
  Require(a.Multiply(b).Equals(b.Multiply(a)));
  Require(a.Square().Equals(a.Multiply(BigInteger(a))));
  BigInteger q, r;
  if (b.IsZero()) {
    Require(a.DivideAndRemainder(b, q, r) == 2001);
  } else {
    Require(a.DivideAndRemainder(b, q, r) == 0);
    Require(q.Multiply(b).Add(r).Equals(a));
    Require(BigInteger::CompareMagnitudes(r.words, r.length, b.words, b.length) < 0);
  }
  int k = data[0] % 97;
  Require(a.ShiftLeft(k).ShiftRight(k).Equals(a));

  if (m.sign > 0 && m.BitLength() <= 768) {
    BigInteger inv;
    int rc = a.ModInverse(m, inv);
    if (rc == 0 && !m.IsOne()) {
      BigInteger check;
      Require(a.Multiply(inv).Mod(m, check) == 0 && check.IsOne());
    }
    BigInteger e = b.BitLength() > 256 ? b.ShiftRight(b.BitLength() - 256) : b;
    BigInteger fast, slow;
    int rcFast = a.ModPow(e, m, fast);
    int rcSlow = a.ModPowBinary(e, m, slow);
    Require(rcFast == rcSlow);
    if (rcFast == 0) Require(fast.Equals(slow));
  }
  return 0;
}

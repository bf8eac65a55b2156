// Field arithmetic of GF(2^255 - 19) and GF(2^448 - 2^224 - 1) and scalar
// arithmetic modulo the two Edwards group orders, against values computed
// with Python integers (tests/data/edwards/make_arith_vectors.py), plus the
// edges the vectors cannot show: non-canonical limb patterns, short
// buffers, and descriptors or sizes the word operations must refuse.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "crypto/cipher_test_util.h"
#include "crypto/edwards/edwards_curve_math.h"

namespace {

using cipher_test::Bytes;
using cipher_test::Hex;
using cipher_test::ToHex;
using velquor::Ed448ScalarModulus;
using velquor::EdwardsCurveMath;
using velquor::Fe25519;
using velquor::Fe448;

const std::vector<cipher_test::RspRecord>& Vectors() {
  // The vector file is read on the first call and kept for the whole run, so all tests share one
  // copy and the reference stays valid.
  static const auto records = cipher_test::ReadRsp(cipher_test::DataPath("edwards/arith_vectors.txt"));
  return records;
}

// Runs `check` on every record of operation `op`; fails when there is none.
template <typename F>
void ForEach(const std::string& op, F check) {
  // Counting the matches turns a misspelled operation name or an empty vector list into a failure;
  // otherwise the loop would pass without checking anything.
  int seen = 0;
  for (const auto& r : Vectors()) {
    if (r.Get("OP") != op) continue;
    ++seen;
    SCOPED_TRACE(op + " COUNT " + r.Get("COUNT"));
    // An ASSERT that fails inside check returns from that call only, so the remaining records
    // still run.
    check(r);
  }
  EXPECT_NE(seen, 0) << op;
}

Fe25519 Load25519(const std::string& hex) {
  const Bytes b = Hex(hex);
  Fe25519 f;
  EXPECT_EQ(velquor::fe25519::Decode(f, b.data(), 32), 0);
  return f;
}

// Comparisons go through the encoding because one field element can have several limb patterns;
// comparing limbs would report false differences.
std::string Hex25519(const Fe25519& f) {
  uint8_t out[32];
  EXPECT_EQ(velquor::fe25519::Encode(out, 32, f), 0);
  return ToHex(out, 32);
}

TEST(Fe25519, AgainstPythonIntegers) {
  using namespace velquor::fe25519;
  ForEach("fe25519_mul", [](const auto& r) {
    Fe25519 h;
    Mul(h, Load25519(r.Get("A")), Load25519(r.Get("B")));
    EXPECT_EQ(Hex25519(h), r.Get("OUT"));
  });
  ForEach("fe25519_square", [](const auto& r) {
    Fe25519 h, twice, a = Load25519(r.Get("A"));
    Sq(h, a);
    EXPECT_EQ(Hex25519(h), r.Get("OUT"));
    // 2·a² by its own routine, and a² + a² by addition.
    Sq2(twice, a);
    // The output is also both inputs here, so this covers aliasing too. It overwrites a², which is
    // why the vector is compared first.
    Add(h, h, h);
    EXPECT_EQ(Hex25519(twice), Hex25519(h));
  });
  ForEach("fe25519_invert", [](const auto& r) {
    Fe25519 h;
    Invert(h, Load25519(r.Get("A")));
    EXPECT_EQ(Hex25519(h), r.Get("OUT"));
  });
  ForEach("fe25519_pow22523", [](const auto& r) {
    Fe25519 h;
    Pow22523(h, Load25519(r.Get("A")));
    EXPECT_EQ(Hex25519(h), r.Get("OUT"));
  });
  ForEach("fe25519_mul121666", [](const auto& r) {
    Fe25519 h;
    MulSmall(h, Load25519(r.Get("A")), 121666);
    EXPECT_EQ(Hex25519(h), r.Get("OUT"));
  });
}

// Limb patterns that only the canonical encoding may tell apart.
TEST(Fe25519, CanonicalEncoding) {
  using namespace velquor::fe25519;
  // Bit 255 is dropped: 2^255 - 1 ≡ 18.
  Fe25519 f = Load25519(std::string(64, 'f'));
  EXPECT_EQ(Hex25519(f), "12" + std::string(62, '0'));
  // p itself, 2p - 1 and p + 2^51 as raw limbs.
  const uint64_t m = kMask51;
  // p = 2^255 - 19 in five 51-bit limbs: m is 2^51 - 1, so the lowest limb 2^51 - 19 is m - 18 and
  // the other four are full.
  const Fe25519 p = {{m - 18, m, m, m, m}};
  EXPECT_EQ(Hex25519(p), std::string(64, '0'));
  EXPECT_EQ(IsNonZero(p), 0);
  // Each limb of p is doubled and 1 taken from the lowest. The limbs now exceed 51 bits, so
  // encoding has to carry and then subtract p, which leaves p - 1.
  const Fe25519 twoPMinus1 = {{2 * (m - 18) - 1, 2 * m, 2 * m, 2 * m, 2 * m}};
  EXPECT_EQ(Hex25519(twoPMinus1), "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f");
  // The lowest raw limb is odd, so a parity taken before full reduction would wrongly give 1.
  EXPECT_EQ(IsNegative(twoPMinus1), 0);  // p - 1 is even
  const Fe25519 pPlus1 = {{m - 17, m, m, m, m}};
  // The reverse case: the raw limb m - 17 is even, but the value reduces to 1, which is odd.
  EXPECT_EQ(IsNegative(pPlus1), 1);
  EXPECT_EQ(IsNonZero(pPlus1), 1);
  // invert(0) = 0, also for 0 written as p.
  Fe25519 inv;
  Invert(inv, p);
  EXPECT_EQ(IsNonZero(inv), 0);

  uint8_t out[32];
  // The fill pattern shows that a refused call writes nothing: all 32 bytes must still read aa
  // afterwards.
  std::memset(out, 0xAA, sizeof out);
  EXPECT_EQ(Encode(out, 31, f), EdwardsCurveMath::kBadLength);
  EXPECT_EQ(ToHex(out, 32), std::string(64, 'a'));
  EXPECT_EQ(Decode(f, out, 31), EdwardsCurveMath::kBadLength);
}

// Passes on the decoder's own verdict, 1 for a canonical encoding and 0 for one at or above p,
// when the caller asks for it. The element is returned either way, so the length is the only thing
// a caller has to get right.
Fe448 Load448(const std::string& hex, int* canonical = nullptr) {
  const Bytes b = Hex(hex);
  Fe448 f;
  const int rc = velquor::fe448::Deserialize(f, b.data(), 56);
  if (canonical != nullptr) *canonical = rc;
  return f;
}

std::string Hex448(const Fe448& f) {
  uint8_t out[56];
  EXPECT_EQ(velquor::fe448::Serialize(out, 56, f), 0);
  return ToHex(out, 56);
}

TEST(Fe448, AgainstPythonIntegers) {
  using namespace velquor::fe448;
  ForEach("fe448_mul", [](const auto& r) {
    int canonical = -1;
    const Fe448 a = Load448(r.Get("A"), &canonical);
    EXPECT_EQ(canonical, std::stoi(r.Get("CANONICAL")));
    Fe448 h;
    Mul(h, a, Load448(r.Get("B")));
    EXPECT_EQ(Hex448(h), r.Get("OUT"));
  });
  ForEach("fe448_square", [](const auto& r) {
    Fe448 h;
    Sq(h, Load448(r.Get("A")));
    EXPECT_EQ(Hex448(h), r.Get("OUT"));
  });
  ForEach("fe448_sub", [](const auto& r) {
    Fe448 h, back;
    const Fe448 a = Load448(r.Get("A")), b = Load448(r.Get("B"));
    Sub(h, a, b);
    EXPECT_EQ(Hex448(h), r.Get("OUT"));
    // (a - b) + b and -(b - a) come back to a and a - b.
    Add(back, h, b);
    // The sum may carry limbs different from those of a, so both sides are serialized before they
    // are compared.
    EXPECT_EQ(Hex448(back), Hex448(a));
    Sub(back, b, a);
    // Negates in place, so this also covers an output that is its own input.
    Neg(back, back);
    EXPECT_EQ(Hex448(back), r.Get("OUT"));
  });
  ForEach("fe448_invert", [](const auto& r) {
    Fe448 h;
    Invert(h, Load448(r.Get("A")));
    EXPECT_EQ(Hex448(h), r.Get("OUT"));
  });
  ForEach("fe448_isqrt", [](const auto& r) {
    Fe448 h;
    InverseSqrt(h, Load448(r.Get("A")));
    EXPECT_EQ(Hex448(h), r.Get("OUT"));
  });
  ForEach("fe448_mul39081", [](const auto& r) {
    Fe448 h;
    MulSmall(h, Load448(r.Get("A")), 39081);
    EXPECT_EQ(Hex448(h), r.Get("OUT"));
  });
}

TEST(Fe448, ReductionAndEdges) {
  using namespace velquor::fe448;
  // p + 5 as raw limbs serializes as 5; p is zero.
  Fe448 p;
  // p = 2^448 - 2^224 - 1 in eight 56-bit limbs. Bit 224 is where limb 4 starts (4·56), so that
  // limb is one less than full.
  for (int i = 0; i < 8; ++i) p.v[i] = i == 4 ? kMask56 - 1 : kMask56;
  // The zero test answers with a mask of all ones or all zeros, not with 1 or 0.
  EXPECT_EQ(IsZero(p), 0xFFFFFFFFu);
  Fe448 pPlus5 = p;
  // Limb 0 now exceeds 56 bits, so the serializer must carry through the limbs before it can
  // subtract p and arrive at 5.
  pPlus5.v[0] += 5;
  EXPECT_EQ(Hex448(pPlus5), "05" + std::string(110, '0'));
  EXPECT_EQ(IsZero(pPlus5), 0u);

  // The inverse square root of 4, squared and multiplied by 4, is 1.
  Fe448 four, r, check;
  Zero(four);
  four.v[0] = 4;
  InverseSqrt(r, four);
  // Squaring removes the choice of sign: r may be 1/2 or -1/2, and r²·4 is 1 for both.
  Sq(check, r);
  Mul(check, check, four);
  EXPECT_EQ(Hex448(check), "01" + std::string(110, '0'));
  Invert(r, p);
  EXPECT_EQ(IsZero(r), 0xFFFFFFFFu);

  // Conditional negation by flag.
  Fe448 x = four;
  CNeg(x, 0);
  EXPECT_EQ(Hex448(x), Hex448(four));
  CNeg(x, 1);
  // x is -4 after the negation, so adding 4 must give zero, in whatever limb form the sum has.
  Add(x, x, four);
  EXPECT_EQ(IsZero(x), 0xFFFFFFFFu);

  uint8_t out[56];
  std::memset(out, 0xAA, sizeof out);
  EXPECT_EQ(Serialize(out, 55, four), EdwardsCurveMath::kBadLength);
  EXPECT_EQ(ToHex(out, 56), std::string(112, 'a'));
  Fe448 untouched = four;
  // A short buffer returns 0, the same as a non-canonical value, and leaves the output element as
  // it was.
  EXPECT_EQ(Deserialize(untouched, out, 55), 0);
  EXPECT_EQ(Hex448(untouched), Hex448(four));
}

// Batch inversion agrees with one inversion per element, and a zero anywhere
// makes every output zero.
TEST(Fe448, BatchInvert) {
  using namespace velquor::fe448;
  const auto& records = Vectors();
  Fe448 batch[8], single[8];
  int n = 0;
  for (const auto& r : records) {
    if (r.Get("OP") != "fe448_invert" || n == 8) continue;
    batch[n] = Load448(r.Get("A"));
    Invert(single[n], batch[n]);
    // A zero element does not advance n, so the next record overwrites its slot. One zero left in
    // the batch would turn all eight results to zero.
    if (IsZero(batch[n]) == 0) ++n;
  }
  ASSERT_EQ(n, 8);
  // A batch of one is the smallest case and must equal a plain inversion.
  BatchInvert(batch, 1);
  EXPECT_EQ(Hex448(batch[0]), Hex448(single[0]));
  // batch[0] holds an inverse after the call above; inverting it again restores the original
  // value, so the batch of eight starts from the loaded elements.
  Invert(batch[0], batch[0]);
  BatchInvert(batch, 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Hex448(batch[i]), Hex448(single[i])) << i;
  // The other seven slots hold nonzero inverses by now, so zero results can come only from this
  // one.
  Zero(batch[3]);
  BatchInvert(batch, 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(IsZero(batch[i]), 0xFFFFFFFFu) << i;
}

TEST(Ed25519Scalars, AgainstPythonIntegers) {
  ForEach("ed25519_reduce", [](const auto& r) {
    Bytes s = Hex(r.Get("IN"));
    ASSERT_EQ(EdwardsCurveMath::Ed25519ReduceScalar(s.data(), 64), 0);
    EXPECT_EQ(ToHex(s.data(), 32), r.Get("OUT"));
    // Two hex digits make a byte, so position 64 in the string is byte 32 of the input.
    EXPECT_EQ(ToHex(s.data() + 32, 32), r.Get("IN").substr(64));  // the upper half is left alone
  });
  ForEach("ed25519_muladd", [](const auto& r) {
    const Bytes a = Hex(r.Get("A")), b = Hex(r.Get("B")), c = Hex(r.Get("C"));
    Bytes s(32);
    // Computes a·b + c modulo L; the addend comes last.
    ASSERT_EQ(EdwardsCurveMath::Ed25519MultiplyAddScalars(s.data(), 32, a.data(), 32, b.data(), 32, c.data(), 32), 0);
    EXPECT_EQ(ToHex(s), r.Get("OUT"));
  });
  // s is longer than the 32 bytes the second operation writes, and its uniform fill lets one
  // comparison show that none of the refused calls touched it.
  Bytes s(64, 0x11), a(32, 1);
  EXPECT_EQ(EdwardsCurveMath::Ed25519ReduceScalar(s.data(), 63), EdwardsCurveMath::kBadLength);
  EXPECT_EQ(s, Bytes(64, 0x11));
  EXPECT_EQ(EdwardsCurveMath::Ed25519MultiplyAddScalars(s.data(), 32, a.data(), 31, a.data(), 32, a.data(), 32),
            EdwardsCurveMath::kBadLength);
  EXPECT_EQ(EdwardsCurveMath::Ed25519MultiplyAddScalars(s.data(), 31, a.data(), 32, a.data(), 32, a.data(), 32),
            EdwardsCurveMath::kBadLength);
  EXPECT_EQ(s, Bytes(64, 0x11));
}

// Packs bytes into little-endian words and fills up with zeros when b is short: bytes 01 02 give
// 0x00000201, and an empty b clears all count words. Bytes beyond 4·count are ignored.
void ToWords(uint32_t* words, const Bytes& b, int count) {
  for (int i = 0; i < count; ++i) {
    words[i] = 0;
    for (int k = 0; k < 4 && 4 * i + k < static_cast<int>(b.size()); ++k) {
      words[i] |= static_cast<uint32_t>(b[4 * i + k]) << (8 * k);
    }
  }
}

// The inverse of ToWords, with the lowest byte of each word first: 0x00000201 prints as 01020000.
std::string WordsHex(const uint32_t* words, int count) {
  Bytes b(static_cast<size_t>(4 * count));
  for (int i = 0; i < count; ++i) {
    for (int k = 0; k < 4; ++k) b[4 * i + k] = static_cast<uint8_t>(words[i] >> (8 * k));
  }
  return ToHex(b);
}

TEST(Ed448Scalars, AgainstPythonIntegers) {
  ForEach("ed448_decode", [](const auto& r) {
    const Bytes in = Hex(r.Get("IN"));
    uint32_t words[14];
    const uint32_t verdict = EdwardsCurveMath::DecodeScalar(words, in.data(), Ed448ScalarModulus);
    // The verdict is a full-width mask, so the record's 1 has to be widened before the comparison.
    EXPECT_EQ(verdict, r.Get("CANONICAL") == "1" ? 0xFFFFFFFFu : 0u);
    EXPECT_EQ(WordsHex(words, 14), r.Get("IN"));  // loaded whatever the verdict
  });
  ForEach("ed448_reduce", [](const auto& r) {
    const Bytes in = Hex(r.Get("IN"));
    uint32_t words[14];
    ASSERT_EQ(EdwardsCurveMath::DecodeReduceScalar(words, in.data(), static_cast<int>(in.size()), Ed448ScalarModulus),
              0);
    EXPECT_EQ(WordsHex(words, 14), r.Get("OUT"));
  });
  ForEach("ed448_muladd", [](const auto& r) {
    uint32_t a[14], b[14], out[16];
    ToWords(a, Hex(r.Get("A")), 14);
    ToWords(b, Hex(r.Get("B")), 14);
    const bool add = !r.Get("C").empty();
    // out is input and output at once: it carries the addend C in and the result back, so it must
    // be loaded before the call.
    ToWords(out, add ? Hex(r.Get("C")) : Bytes(), 16);
    if (!add) std::memset(out, 0x5A, sizeof out);  // ignored without add
    // With the flag at 0 the 0x5A filling must have no influence on the result, which shows that
    // out is not read as an addend.
    ASSERT_EQ(EdwardsCurveMath::MultiplyAddScalars(out, 14, a, 14, b, 14, Ed448ScalarModulus, add ? 1 : 0), 0);
    EXPECT_EQ(WordsHex(out, 14), r.Get("OUT"));
  });
}

// Sizes the word operations refuse, a top word above the array, and an
// output wider than the modulus.
TEST(Ed448Scalars, SizesAndWideOperands) {
  const Bytes big(4097, 0xFF);
  uint32_t words[64] = {};
  EXPECT_EQ(EdwardsCurveMath::DecodeReduceScalar(words, big.data(), 4097, Ed448ScalarModulus),
            EdwardsCurveMath::kRangeFailure);

  // A top word below 2^30 is reduced with the array; wider ones are refused.
  Bytes value = Hex(std::string(112, 'e'));
  ToWords(words, value, 14);
  const uint32_t top = 0x2BCDEF01;
  // Appending top after the 56 bytes gives the same number, words + top·2^448, as one 60-byte
  // string. Its reduction serves as the expected value for the form with a separate top word.
  for (int k = 0; k < 4; ++k) value.push_back(static_cast<uint8_t>(top >> (8 * k)));
  uint32_t expected[14];
  ASSERT_EQ(EdwardsCurveMath::DecodeReduceScalar(expected, value.data(), 60, Ed448ScalarModulus), 0);
  // Reduces in place, so from here on words holds the residue and no longer the value loaded
  // above.
  ASSERT_EQ(EdwardsCurveMath::ReduceScalar(words, 14, top, Ed448ScalarModulus), 0);
  EXPECT_EQ(WordsHex(words, 14), WordsHex(expected, 14));
  // 0x40000000 is exactly 2^30, the first top word that is out of range.
  EXPECT_EQ(EdwardsCurveMath::ReduceScalar(words, 14, 0x40000000, Ed448ScalarModulus), EdwardsCurveMath::kRangeFailure);
  EXPECT_EQ(EdwardsCurveMath::ReduceScalar(words, 13, 0, Ed448ScalarModulus), EdwardsCurveMath::kRangeFailure);
  // The word pointer is a real one, so the refusal has to come from the zero sizes in the
  // descriptor.
  const velquor::ScalarModulus empty = {0, 30, 0, Ed448ScalarModulus.lowWords};
  EXPECT_EQ(EdwardsCurveMath::ReduceScalar(words, 14, 0, empty), EdwardsCurveMath::kRangeFailure);

  // The operands are just the number 1 padded with zeros, so the calls below are refused for their
  // declared sizes and not for the values.
  uint32_t a[64] = {1}, out[16];
  EXPECT_EQ(EdwardsCurveMath::MultiplyAddScalars(out, 16, a, 64, a, 1, Ed448ScalarModulus, 0),
            EdwardsCurveMath::kRangeFailure);
  // An output of 13 words cannot hold a residue of 14.
  EXPECT_EQ(EdwardsCurveMath::MultiplyAddScalars(out, 13, a, 14, a, 14, Ed448ScalarModulus, 0),
            EdwardsCurveMath::kRangeFailure);

  // (L - 1)² ≡ 1 into 16 words: the words above the residue are cleared.
  for (const auto& r : Vectors()) {
    if (r.Get("OP") != "ed448_muladd" || !r.Get("C").empty()) continue;
    uint32_t x[14];
    // Only A is read and used for both factors, so OUT fits only if the first record without C has
    // B equal to A.
    ToWords(x, Hex(r.Get("A")), 14);
    // Words 14 and 15 start out nonzero, so finding them zero afterwards proves that the call
    // cleared them.
    std::memset(out, 0x5A, sizeof out);
    ASSERT_EQ(EdwardsCurveMath::MultiplyAddScalars(out, 16, x, 14, x, 14, Ed448ScalarModulus, 0), 0);
    EXPECT_EQ(WordsHex(out, 14), r.Get("OUT"));
    EXPECT_EQ(out[14] | out[15], 0u);
    break;
  }
}

}  // namespace

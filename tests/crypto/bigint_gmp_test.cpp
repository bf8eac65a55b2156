// Seeded differential test of BigInteger against GMP as the oracle: random
// operands of 0 to 4096 bits with every sign, for every arithmetic, bit,
// modular and conversion operation.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "crypto/bigint/big_integer.h"

namespace velquor {
namespace {

struct Mpz {
  mpz_t v;
  Mpz() { mpz_init(v); }
  ~Mpz() { mpz_clear(v); }
  Mpz(const Mpz&) = delete;
  Mpz& operator=(const Mpz&) = delete;
};

void ToMpz(const BigInteger& x, mpz_t out) {
  if (x.length == 0) {
    mpz_set_ui(out, 0);
    return;
  }
  mpz_import(out, static_cast<size_t>(x.length), 1, sizeof(uint32_t), 0, 0, x.words);
  if (x.sign < 0) mpz_neg(out, out);
}

BigInteger FromMpz(const mpz_t x) {
  size_t count = 0;
  std::vector<uint8_t> bytes((mpz_sizeinbase(x, 2) + 7) / 8 + 1);
  mpz_export(bytes.data(), &count, 1, 1, 0, 0, x);
  return BigInteger(bytes.data(), static_cast<int>(count), mpz_sgn(x) < 0 ? -1 : 1);
}

std::string Hex(const mpz_t x) {
  char* s = mpz_get_str(nullptr, 16, x);
  std::string r(s);
  void (*freefunc)(void*, size_t);
  mp_get_memory_functions(nullptr, nullptr, &freefunc);
  freefunc(s, r.size() + 1);
  return r;
}

// True when the BigInteger holds the same value as the mpz and is in
// canonical form (no leading zero word, sign 0 exactly for zero).
bool Same(const BigInteger& ours, const mpz_t expected) {
  if (ours.length > 0 && ours.words[0] == 0) return false;
  if ((ours.sign == 0) != (ours.length == 0)) return false;
  Mpz t;
  ToMpz(ours, t.v);
  return mpz_cmp(t.v, expected) == 0;
}

// Each shard is a test of its own with its own seed, so that the runner can
// spread the 10^5 operand pairs over several processes.
class Oracle : public ::testing::TestWithParam<int> {
 public:
  Oracle() = default;

 protected:
  std::mt19937_64 rng{0x5EEDB16ull + 7919ull * static_cast<uint64_t>(GetParam())};
  int failures = 0;

  uint32_t Word() {
    // Now and then the words that exercise carries, borrows and the
    // quotient-estimate corrections of long division.
    switch (rng() % 8) {
      case 0: return 0xFFFFFFFFu;
      case 1: return 0;
      case 2: return 0x80000000u;
      default: return static_cast<uint32_t>(rng());
    }
  }

  int Bits(int small, int medium, int large) {
    uint64_t r = rng() % 1000;
    if (r < 700) return static_cast<int>(rng() % (small + 1));
    if (r < 970) return static_cast<int>(rng() % (medium + 1));
    return static_cast<int>(rng() % (large + 1));
  }

  // A random value of at most `bits` bits with a random sign.
  void Random(mpz_t out, int bits, bool allowNegative = true) {
    int words = (bits + 31) / 32;
    std::vector<uint32_t> w(static_cast<size_t>(words));
    bool special = rng() % 4 == 0;
    for (auto& x : w) x = special ? Word() : static_cast<uint32_t>(rng());
    if (words > 0 && (bits & 31) != 0) w[0] &= (1u << (bits & 31)) - 1;
    if (words > 0 && rng() % 2 == 0) w[0] |= 1u << ((bits - 1) & 31);  // often exactly `bits` bits
    mpz_import(out, w.size(), 1, sizeof(uint32_t), 0, 0, w.data());
    if (allowNegative && rng() % 2 == 0) mpz_neg(out, out);
  }

  void Report(const char* op, const mpz_t a, const mpz_t b, const BigInteger& got, const mpz_t want) {
    ++failures;
    if (failures > 20) return;
    Mpz g;
    ToMpz(got, g.v);
    ADD_FAILURE() << op << "\n a=" << Hex(a) << "\n b=" << Hex(b) << "\n got=" << Hex(g.v) << " (length "
                  << got.length << ", sign " << got.sign << ")\n want=" << Hex(want);
  }

  void Check(const char* op, const mpz_t a, const mpz_t b, const BigInteger& got, const mpz_t want) {
    if (!Same(got, want)) Report(op, a, b, got, want);
  }
};

// Two's-complement bytes of x as ToBytes writes them: BitLength / 8 + 1 bytes.
std::vector<uint8_t> TwosComplement(const mpz_t x, int bitLength) {
  int n = bitLength / 8 + 1;
  Mpz t;
  mpz_fdiv_r_2exp(t.v, x, static_cast<mp_bitcnt_t>(8 * n));
  std::vector<uint8_t> out(static_cast<size_t>(n), 0);
  size_t count = 0;
  std::vector<uint8_t> raw(static_cast<size_t>(n) + 1);
  mpz_export(raw.data(), &count, 1, 1, 0, 0, t.v);
  for (size_t i = 0; i < count; ++i) out[static_cast<size_t>(n) - count + i] = raw[i];
  return out;
}

// Bit length of the two's-complement form without the sign bit.
int ExpectedBitLength(const mpz_t x) {
  if (mpz_sgn(x) == 0) return 0;
  Mpz t;
  if (mpz_sgn(x) < 0) {
    mpz_neg(t.v, x);
    mpz_sub_ui(t.v, t.v, 1);
  } else {
    mpz_set(t.v, x);
  }
  return mpz_sgn(t.v) == 0 ? 0 : static_cast<int>(mpz_sizeinbase(t.v, 2));
}

constexpr int kArithmeticShards = 5;
constexpr int kModPowShards = 2;

class ArithmeticOracle : public Oracle {};
class ModPowOracle : public Oracle {};

TEST_P(ArithmeticOracle, AllOperations) {
  constexpr int kPairs = 95000 / kArithmeticShards;
  Mpz a, b, want, want2, t;
  for (int iter = 0; iter < kPairs && failures <= 20; ++iter) {
    Random(a.v, Bits(512, 2048, 4096));
    int shape = static_cast<int>(rng() % 16);
    if (shape == 0) {
      mpz_set(b.v, a.v);  // equal magnitudes, maybe opposite signs
      if (rng() % 2) mpz_neg(b.v, b.v);
    } else if (shape == 1) {
      Random(t.v, 40);
      mpz_add(b.v, a.v, t.v);  // close to a
    } else {
      Random(b.v, Bits(512, 2048, 4096));
    }
    BigInteger x = FromMpz(a.v);
    BigInteger y = FromMpz(b.v);
    ASSERT_TRUE(Same(x, a.v));

    mpz_add(want.v, a.v, b.v);
    Check("add", a.v, b.v, x.Add(y), want.v);
    mpz_sub(want.v, a.v, b.v);
    Check("subtract", a.v, b.v, x.Subtract(y), want.v);
    mpz_mul(want.v, a.v, b.v);
    Check("multiply", a.v, b.v, x.Multiply(y), want.v);
    mpz_mul(want.v, a.v, a.v);
    Check("square", a.v, a.v, x.Square(), want.v);
    if (mpz_sgn(b.v) != 0) {
      BigInteger q;
      BigInteger r;
      ASSERT_EQ(x.DivideAndRemainder(y, q, r), 0);
      mpz_tdiv_qr(want.v, want2.v, a.v, b.v);
      Check("divide", a.v, b.v, q, want.v);
      Check("remainder", a.v, b.v, r, want2.v);
      mpz_abs(t.v, b.v);
      BigInteger m = y.Abs();
      BigInteger mod;
      ASSERT_EQ(x.Mod(m, mod), 0);
      mpz_mod(want.v, a.v, t.v);
      Check("mod", a.v, t.v, mod, want.v);
      // Modular inverse against the smaller-sized modulus keeps it cheap.
      if (iter % 4 == 0) {
        BigInteger inv;
        int rc = x.ModInverse(m, inv);
        if (mpz_cmp_ui(t.v, 1) == 0) {
          mpz_set_ui(want.v, 0);
          EXPECT_EQ(rc, 0);
          Check("modInverse mod 1", a.v, t.v, inv, want.v);
        } else if (mpz_invert(want.v, a.v, t.v) != 0) {
          EXPECT_EQ(rc, 0) << "a=" << Hex(a.v) << " m=" << Hex(t.v);
          Check("modInverse", a.v, t.v, inv, want.v);
        } else {
          EXPECT_EQ(rc, 2002) << "a=" << Hex(a.v) << " m=" << Hex(t.v);
          EXPECT_TRUE(inv.IsZero());
        }
      }
    }
    int k = static_cast<int>(rng() % 300);
    mpz_mul_2exp(want.v, a.v, static_cast<mp_bitcnt_t>(k));
    Check("shiftLeft", a.v, b.v, x.ShiftLeft(k), want.v);
    mpz_fdiv_q_2exp(want.v, a.v, static_cast<mp_bitcnt_t>(k));
    Check("shiftRight", a.v, b.v, x.ShiftRight(k), want.v);
    Check("shiftLeft negative", a.v, b.v, x.ShiftLeft(-k), want.v);

    int cmp = mpz_cmp(a.v, b.v);
    EXPECT_EQ(x.CompareTo(y), (cmp > 0) - (cmp < 0));
    EXPECT_EQ(x.Equals(y), cmp == 0 ? 1 : 0);

    // Bits of the two's-complement form.
    int bitLength = ExpectedBitLength(a.v);
    EXPECT_EQ(x.BitLength(), bitLength);
    int bit = static_cast<int>(rng() % 4200);
    EXPECT_EQ(x.TestBit(bit), mpz_tstbit(a.v, static_cast<mp_bitcnt_t>(bit)) != 0) << Hex(a.v) << " bit " << bit;
    int low = mpz_sgn(a.v) == 0 ? -1 : static_cast<int>(mpz_scan1(a.v, 0));
    EXPECT_EQ(x.LowestSetBit(), low);

    // Bytes: ToBytes against the two's complement, and both constructors back.
    ByteString bytes;
    ASSERT_EQ(x.ToBytes(bytes), 0);
    std::vector<uint8_t> expectBytes = TwosComplement(a.v, bitLength);
    ASSERT_EQ(bytes.Length(), static_cast<int>(expectBytes.size()));
    if (std::memcmp(bytes.Bytes(), expectBytes.data(), expectBytes.size()) != 0) Report("toBytes", a.v, a.v, x, a.v);
    Check("fromTwosComplement", a.v, a.v, BigInteger(bytes.Bytes(), bytes.Length()), a.v);

    // Text in a random radix, with leading zeros and mixed case.
    if (iter % 3 == 0) {
      int radix = 2 + static_cast<int>(rng() % 31);
      mpz_abs(t.v, a.v);
      char* digits = mpz_get_str(nullptr, radix, t.v);
      std::string text(rng() % 3, '0');
      text += digits;
      void (*freefunc)(void*, size_t);
      mp_get_memory_functions(nullptr, nullptr, &freefunc);
      freefunc(digits, std::strlen(digits) + 1);
      for (char& c : text) {
        if (rng() % 2) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      }
      BigInteger parsed(text.data(), static_cast<int>(text.size()), radix, mpz_sgn(a.v) < 0 ? -1 : 1);
      Check("text", a.v, a.v, parsed, a.v);
    }
  }
  EXPECT_EQ(failures, 0);
}

// ModPow across the window-size thresholds, odd and even moduli, negative
// bases and exponents, and ModPowBinary on the smaller cases.
TEST_P(ModPowOracle, AgainstPowm) {
  static const int kExponentBits[] = {1,  2,   3,   6,   7,   8,   9,   17,  24,   25,   26,   80,  81,
                                      82, 240, 241, 242, 672, 673, 674, 1792, 1793, 1794, 2048, 4096};
  constexpr int kTriples = 5000 / kModPowShards;
  Mpz base, exp, mod, want, inv, base2, exp2, jointWant;
  for (int iter = 0; iter < kTriples && failures <= 20; ++iter) {
    int modBits;
    int expBits;
    uint64_t r = rng() % 1000;
    if (r < 2) {
      modBits = 4096;
      expBits = kExponentBits[rng() % 25];
    } else if (r < 10) {
      modBits = 1024 + static_cast<int>(rng() % 1025);
      expBits = kExponentBits[rng() % 25];
    } else {
      modBits = 1 + static_cast<int>(rng() % 512);
      expBits = kExponentBits[rng() % 20];  // up to 1794 bits
    }
    Random(mod.v, modBits, false);
    if (mpz_sgn(mod.v) == 0) mpz_set_ui(mod.v, 1);
    if (rng() % 4 != 0) mpz_setbit(mod.v, 0);  // mostly odd moduli, some even
    Random(base.v, static_cast<int>(rng() % (modBits + 64)));
    if (iter % 50 == 0) {
      mpz_set_ui(exp.v, 65537);
    } else {
      Random(exp.v, expBits, false);
      mpz_setbit(exp.v, static_cast<mp_bitcnt_t>(expBits - 1));
    }
    bool negativeExponent = rng() % 10 == 0;
    if (negativeExponent) mpz_neg(exp.v, exp.v);

    BigInteger b = FromMpz(base.v);
    BigInteger e = FromMpz(exp.v);
    BigInteger m = FromMpz(mod.v);
    BigInteger got;
    int rc = b.ModPow(e, m, got);
    bool invertible = !negativeExponent || mpz_invert(inv.v, base.v, mod.v) != 0 || mpz_cmp_ui(mod.v, 1) == 0;
    if (!invertible) {
      EXPECT_EQ(rc, 2002) << "base=" << Hex(base.v) << " mod=" << Hex(mod.v);
      continue;
    }
    ASSERT_EQ(rc, 0) << "base=" << Hex(base.v) << " exp=" << Hex(exp.v) << " mod=" << Hex(mod.v);
    if (mpz_cmp_ui(mod.v, 1) == 0) {
      mpz_set_ui(want.v, 0);
    } else {
      mpz_powm(want.v, base.v, exp.v, mod.v);
    }
    Check("modPow", base.v, mod.v, got, want.v);
    // The joint power with a second base and an exponent of another length
    // (now and then zero or negative) against the product of two powers.
    // Mostly bases below the modulus, the joint pass's own case.
    Random(base2.v, static_cast<int>(rng() % (modBits + 64)));
    if (rng() % 4 != 0) mpz_mod(base2.v, base2.v, mod.v);
    Random(exp2.v, kExponentBits[rng() % 20], false);
    if (rng() % 10 == 0) mpz_neg(exp2.v, exp2.v);
    const bool invertible2 = mpz_sgn(exp2.v) >= 0 || mpz_invert(inv.v, base2.v, mod.v) != 0 || mpz_cmp_ui(mod.v, 1) == 0;
    if (invertible2) {
      BigInteger joint, reduced;
      b.Mod(m, reduced);
      ASSERT_EQ((rng() % 4 != 0 ? reduced : b).ModPowProduct(e, FromMpz(base2.v), FromMpz(exp2.v), m, joint), 0)
          << "base=" << Hex(base.v) << " base2=" << Hex(base2.v) << " mod=" << Hex(mod.v);
      mpz_set_ui(jointWant.v, 0);
      if (mpz_cmp_ui(mod.v, 1) != 0) {
        mpz_powm(jointWant.v, base2.v, exp2.v, mod.v);
        mpz_mul(jointWant.v, jointWant.v, want.v);
        mpz_mod(jointWant.v, jointWant.v, mod.v);
      }
      Check("modPowProduct", base2.v, exp2.v, joint, jointWant.v);
    }
    if (modBits <= 256 && expBits <= 256) {
      BigInteger binary;
      ASSERT_EQ(b.ModPowBinary(e, m, binary), 0);
      Check("modPowBinary", base.v, mod.v, binary, want.v);
    }
  }
  EXPECT_EQ(failures, 0);
}

// The moduli of common key sizes, whose rows run unrolled: 1024, 1536 and
// 2048 bits, random and all ones (a carry out of every limb), through
// multiplication, squaring and both exponentiations.
TEST_P(ModPowOracle, CommonKeySizesAgainstGmp) {
  Mpz base, exp, mod, want, other;
  for (int bits : {1024, 1536, 2048}) {
    for (int shape = 0; shape < 3; ++shape) {
      if (shape == 0) {
        mpz_set_ui(mod.v, 1);
        mpz_mul_2exp(mod.v, mod.v, static_cast<mp_bitcnt_t>(bits));
        mpz_sub_ui(mod.v, mod.v, 1);  // 2^bits - 1
        mpz_sub_ui(base.v, mod.v, 1);
        mpz_set(exp.v, mod.v);
        mpz_set(other.v, mod.v);
      } else {
        Random(mod.v, bits, false);
        mpz_setbit(mod.v, static_cast<mp_bitcnt_t>(bits - 1));
        mpz_setbit(mod.v, 0);
        Random(base.v, bits, false);
        Random(exp.v, shape == 1 ? bits : 64, false);
        Random(other.v, bits, false);
      }
      const BigInteger b = FromMpz(base.v), e = FromMpz(exp.v), m = FromMpz(mod.v), o = FromMpz(other.v);
      mpz_mul(want.v, base.v, other.v);
      Check("multiply", base.v, other.v, b.Multiply(o), want.v);
      mpz_mul(want.v, base.v, base.v);
      Check("square", base.v, base.v, b.Square(), want.v);
      mpz_powm(want.v, base.v, exp.v, mod.v);
      BigInteger got;
      ASSERT_EQ(b.ModPow(e, m, got), 0);
      Check("modPow", base.v, mod.v, got, want.v);
      ASSERT_EQ(b.ModPowSecret(e, m, got), 0);
      Check("modPowSecret", base.v, mod.v, got, want.v);
    }
  }
  EXPECT_EQ(failures, 0);
}

INSTANTIATE_TEST_SUITE_P(Shards, ArithmeticOracle, ::testing::Range(0, kArithmeticShards));
INSTANTIATE_TEST_SUITE_P(Shards, ModPowOracle, ::testing::Range(100, 100 + kModPowShards));

}  // namespace
}  // namespace velquor

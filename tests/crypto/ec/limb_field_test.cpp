// The limb fields of the scalar multiplications against OpenSSL's BIGNUM
// arithmetic: every operation of the portable fields and of their mulx/adx
// forms on edge values (0, 1, p - 1, limbs of all ones or zeros, values next
// to powers of two, where the carry and borrow corrections sit) and on
// random ones, and on sums of three values (the widest operands the point
// formulas hand P-521's unsaturated limbs).
#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>
#include <openssl/objects.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "crypto/ec/limb/limb_field.h"
#include "crypto/ec/limb/mont_field_adx.h"
#include "crypto/ec/limb/p256_field.h"
#include "crypto/ec/limb/p256_field_adx.h"
#include "crypto/ec/limb/p521_field.h"
#include "crypto/ec/limb/safegcd_invert.h"
#include "foundation/core/cpu_features.h"

namespace velquor::ec_limb {
namespace {

struct BnDeleter {
  void operator()(BIGNUM* b) const { BN_free(b); }
};
using Bn = std::unique_ptr<BIGNUM, BnDeleter>;

Bn FromLimbs(const u64* v, int n) {
  Bn b(BN_new());
  BN_zero(b.get());
  for (int i = n - 1; i >= 0; --i) {
    BN_lshift(b.get(), b.get(), 64);
    BN_add_word(b.get(), static_cast<BN_ULONG>(v[i]));
  }
  return b;
}

void ToLimbs(const BIGNUM* b, u64* v, int n) {
  std::vector<unsigned char> bytes(8 * n);
  ASSERT_GE(BN_bn2lebinpad(b, bytes.data(), static_cast<int>(bytes.size())), 0);
  for (int i = 0; i < n; ++i) {
    v[i] = 0;
    for (int j = 7; j >= 0; --j) v[i] = (v[i] << 8) | bytes[8 * i + j];
  }
}

std::string Hex(const BIGNUM* b) {
  char* text = BN_bn2hex(b);
  std::string out(text);
  OPENSSL_free(text);
  return out;
}

// Internal values below p that sit on the edges of the arithmetic, then
// random ones (some built of limbs of all ones, all zeros and single bits).
template <int N>
std::vector<Fe<N>> Values(const u64* prime, std::mt19937_64& rng) {
  Bn p = FromLimbs(prime, N);
  BN_CTX* ctx = BN_CTX_new();
  std::vector<Bn> picks;
  auto add = [&](Bn b) {
    BN_nnmod(b.get(), b.get(), p.get(), ctx);
    picks.push_back(std::move(b));
  };
  for (long small : {0L, 1L, 2L, 3L, -1L, -2L, -3L}) {
    Bn b(BN_new());
    BN_set_word(b.get(), static_cast<BN_ULONG>(small < 0 ? -small : small));
    if (small < 0) BN_sub(b.get(), p.get(), b.get());
    add(std::move(b));
  }
  Bn half(BN_dup(p.get()));
  BN_rshift1(half.get(), half.get());
  add(Bn(BN_dup(half.get())));
  BN_add_word(half.get(), 1);
  add(Bn(BN_dup(half.get())));
  const int bits = BN_num_bits(p.get());
  for (int k = 32; k < bits; k += 32) {
    for (int sign : {-1, 1}) {
      Bn b(BN_new());
      BN_set_bit(b.get(), k);
      if (sign < 0) BN_sub_word(b.get(), 1);
      add(std::move(b));
      Bn c(BN_new());
      BN_set_bit(c.get(), k);
      BN_sub(c.get(), p.get(), c.get());
      if (sign < 0) BN_add_word(c.get(), 1);
      add(std::move(c));
    }
  }
  const u64 patterns[] = {0, ~0ULL, 1, 1ULL << 63, 0xffffffffULL, 0xffffffff00000000ULL};
  for (int i = 0; i < 64; ++i) {
    u64 v[N];
    for (int j = 0; j < N; ++j) v[j] = i < 32 ? patterns[rng() % 6] : rng();
    add(FromLimbs(v, N));
  }
  std::vector<Fe<N>> out(picks.size());
  for (size_t i = 0; i < picks.size(); ++i) ToLimbs(picks[i].get(), out[i].v, N);
  BN_CTX_free(ctx);
  return out;
}

// The values of the checks in a field's internal form and back: the limbs
// themselves for the fields on canonical limbs below p (Montgomery form
// among them), the conversions for P-521's 58-bit limbs.
template <class F>
typename F::Elem Internal(const F&, const typename F::Elem& x) {
  return x;
}
template <class F>
typename F::Elem External(const F&, const typename F::Elem& x) {
  return x;
}
Fe<9> Internal(const P521Field& f, const Fe<9>& x) {
  Fe<9> r;
  f.ToField(r, x.v);
  return r;
}
Fe<9> External(const P521Field& f, const Fe<9>& x) {
  Fe<9> r;
  f.FromField(r.v, x);
  return r;
}

// Checks Mul, Sqr, Add, Sub, Half and ZeroMask of f over all pairs of
// values. A product is a * b / one, one being the field's One() (R mod p in
// Montgomery form, 1 otherwise).
template <class F>
void CheckField(const F& f, const char* name, std::mt19937_64& rng) {
  constexpr int N = F::kLimbs;
  using Elem = typename F::Elem;
  SCOPED_TRACE(name);
  BN_CTX* ctx = BN_CTX_new();
  Bn p = FromLimbs(f.Prime(), N);
  Bn oneInv(BN_mod_inverse(nullptr, FromLimbs(External(f, f.One()).v, N).get(), p.get(), ctx));
  Bn twoInv(BN_new());
  BN_set_word(twoInv.get(), 2);
  BN_mod_inverse(twoInv.get(), twoInv.get(), p.get(), ctx);
  const std::vector<Elem> values = Values<N>(f.Prime(), rng);
  Bn want(BN_new());
  int failures = 0;
  auto expect = [&](const char* op, const Elem& got, const Elem& a, const Elem& b) {
    Bn g = FromLimbs(External(f, got).v, N);
    if (BN_cmp(g.get(), want.get()) == 0) return;
    if (++failures <= 5) {
      ADD_FAILURE() << op << "(" << Hex(FromLimbs(a.v, N).get()) << ", " << Hex(FromLimbs(b.v, N).get())
                    << ") = " << Hex(g.get()) << ", want " << Hex(want.get());
    }
  };
  Bn three(BN_new());
  BN_set_word(three.get(), 3);
  for (const Elem& a : values) {
    Bn x = FromLimbs(a.v, N);
    Bn x3(BN_new());
    BN_mod_mul(x3.get(), x.get(), three.get(), p.get(), ctx);
    const Elem ia = Internal(f, a);
    Elem r, ia3;
    f.Add(ia3, ia, ia);
    f.Add(ia3, ia3, ia);
    f.Sqr(r, ia);
    BN_mod_sqr(want.get(), x.get(), p.get(), ctx);
    BN_mod_mul(want.get(), want.get(), oneInv.get(), p.get(), ctx);
    expect("Sqr", r, a, a);
    f.Sqr(r, ia3);
    BN_mod_sqr(want.get(), x3.get(), p.get(), ctx);
    BN_mod_mul(want.get(), want.get(), oneInv.get(), p.get(), ctx);
    expect("Sqr(3a)", r, a, a);
    f.Half(r, ia);
    BN_mod_mul(want.get(), x.get(), twoInv.get(), p.get(), ctx);
    expect("Half", r, a, a);
    EXPECT_EQ(f.ZeroMask(ia3), BN_is_zero(x3.get()) ? ~0ULL : 0ULL) << Hex(x.get());
    f.Sub(r, ia3, ia3);
    EXPECT_EQ(f.ZeroMask(r), ~0ULL) << Hex(x.get());
    for (const Elem& b : values) {
      Bn y = FromLimbs(b.v, N);
      const Elem ib = Internal(f, b);
      f.Mul(r, ia, ib);
      BN_mod_mul(want.get(), x.get(), y.get(), p.get(), ctx);
      BN_mod_mul(want.get(), want.get(), oneInv.get(), p.get(), ctx);
      expect("Mul", r, a, b);
      f.Mul(r, ia3, ib);
      BN_mod_mul(want.get(), x3.get(), y.get(), p.get(), ctx);
      BN_mod_mul(want.get(), want.get(), oneInv.get(), p.get(), ctx);
      expect("Mul(3a, b)", r, a, b);
      f.Add(r, ia, ib);
      BN_mod_add(want.get(), x.get(), y.get(), p.get(), ctx);
      expect("Add", r, a, b);
      f.Sub(r, ia, ib);
      BN_mod_sub(want.get(), x.get(), y.get(), p.get(), ctx);
      expect("Sub", r, a, b);
      f.Sub(r, ib, ia3);
      BN_mod_sub(want.get(), y.get(), x3.get(), p.get(), ctx);
      expect("Sub(b, 3a)", r, a, b);
    }
  }
  EXPECT_EQ(failures, 0);
  BN_CTX_free(ctx);
}

bool HaveAdx() { return HasCpuFeature(kCpuAdx | kCpuBmi2); }

TEST(LimbField, DedicatedPrimesMatchBignum) {
  std::mt19937_64 rng(521);
  CheckField(P256Field{}, "P256Field", rng);
  CheckField(P521Field{}, "P521Field", rng);
#if defined(VELQUOR_EC_P256_ADX)
  if (HaveAdx()) CheckField(P256FieldAdx{}, "P256FieldAdx", rng);
#endif
}

// The 4-limb Montgomery field over the primes it serves: curve primes and
// group orders of 224 to 256 bits.
TEST(LimbField, FourLimbMontgomeryMatchesBignum) {
  std::mt19937_64 rng(256);
  BN_CTX* ctx = BN_CTX_new();
  for (int nid : {NID_X9_62_prime256v1, NID_secp256k1, NID_brainpoolP256r1, NID_secp224r1}) {
    EC_GROUP* group = EC_GROUP_new_by_curve_name(nid);
    ASSERT_NE(group, nullptr);
    Bn prime(BN_new());
    ASSERT_EQ(EC_GROUP_get_curve(group, prime.get(), nullptr, nullptr, ctx), 1);
    for (const BIGNUM* modulus : {static_cast<const BIGNUM*>(prime.get()), EC_GROUP_get0_order(group)}) {
      u64 limbs[4];
      ToLimbs(modulus, limbs, 4);
      MontConstants constants;
      constants.Init(limbs, 4);
      const std::string label = std::string(OBJ_nid2sn(nid)) + " mod " + Hex(modulus);
      CheckField(MontField<4>(constants), (label + " portable").c_str(), rng);
#if defined(VELQUOR_EC_MONT4_ADX)
      if (HaveAdx()) CheckField(MontField4Adx(constants), (label + " mulx/adx").c_str(), rng);
#endif
    }
    EC_GROUP_free(group);
  }
  BN_CTX_free(ctx);
}

// The safe-GCD inversion against BN_mod_inverse over curve primes and group
// orders of 192 to 256 bits (the edge values of Values among the inputs; 0
// has no inverse and gives 0), and the P-256 fields' inversion through it.
TEST(LimbField, SafeGcdInverseMatchesBignum) {
  std::mt19937_64 rng(62);
  BN_CTX* ctx = BN_CTX_new();
  int failures = 0;
  for (int nid : {NID_X9_62_prime256v1, NID_secp256k1, NID_brainpoolP256r1, NID_secp224r1,
                  NID_X9_62_prime192v1}) {
    EC_GROUP* group = EC_GROUP_new_by_curve_name(nid);
    ASSERT_NE(group, nullptr);
    Bn prime(BN_new());
    ASSERT_EQ(EC_GROUP_get_curve(group, prime.get(), nullptr, nullptr, ctx), 1);
    for (const BIGNUM* modulus : {static_cast<const BIGNUM*>(prime.get()), EC_GROUP_get0_order(group)}) {
      SCOPED_TRACE(Hex(modulus));
      u64 m[4];
      ToLimbs(modulus, m, 4);
      const SafeGcdModulus constants = MakeSafeGcdModulus(m);
      for (const Fe<4>& x : Values<4>(m, rng)) {
        u64 got[4];
        SafeGcdInvert(got, x.v, m, constants);
        Bn want(BN_new());
        if (BN_is_zero(FromLimbs(x.v, 4).get())) {
          BN_zero(want.get());
        } else {
          ASSERT_NE(BN_mod_inverse(want.get(), FromLimbs(x.v, 4).get(), modulus, ctx), nullptr);
        }
        if (BN_cmp(FromLimbs(got, 4).get(), want.get()) != 0 && ++failures <= 5) {
          ADD_FAILURE() << "inverse of " << Hex(FromLimbs(x.v, 4).get()) << " = " << Hex(FromLimbs(got, 4).get())
                        << ", want " << Hex(want.get());
        }
      }
    }
    EC_GROUP_free(group);
  }
  EXPECT_EQ(failures, 0);
  // Through the field: x * x^-1 = one for x != 0.
  auto check = [&](const auto& f, const char* name) {
    SCOPED_TRACE(name);
    for (const Fe<4>& x : Values<4>(p256::kPrime, rng)) {
      Fe<4> inverse, product;
      P256Invert(f, inverse, x);
      f.Mul(product, x, inverse);
      const Fe<4> want = f.ZeroMask(x) != 0 ? Fe<4>{} : f.One();
      EXPECT_EQ(std::memcmp(product.v, want.v, sizeof want.v), 0) << Hex(FromLimbs(x.v, 4).get());
    }
  };
  check(P256Field{}, "P256Field");
#if defined(VELQUOR_EC_P256_ADX)
  if (HaveAdx()) check(P256FieldAdx{}, "P256FieldAdx");
#endif
  BN_CTX_free(ctx);
}

}  // namespace
}  // namespace velquor::ec_limb

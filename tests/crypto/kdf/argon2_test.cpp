// Argon2 against the argon2 command line (vectors file) and, for secret and
// associated data, against libargon2 called directly; the parameter refusals,
// allocation failure and the wiping of the work memory.
#include <argon2.h>
#include <gtest/gtest.h>

#include <cstring>

#include "crypto/kdf/argon2.h"
#include "crypto/kdf/kdf_vectors.h"
#include "foundation/core/cpu_features.h"
#include "foundation/core/memory.h"

namespace velquor {
namespace {

using kdf_test::Bytes;

std::string Derive(Argon2Deriver& d, const Bytes& password, int* rc = nullptr) {
  ByteString out;
  const int code = d.Derive(password.data(), static_cast<int>(password.size()), out);
  if (rc != nullptr) *rc = code;
  return code == 0 ? hash_test::ToHex(out) : "";
}

TEST(Argon2, MatchesTheCommandLine) {
  const auto vectors = kdf_test::Load("argon2");
  ASSERT_GE(vectors.size(), 21u);
  for (const auto& v : vectors) {
    Argon2Deriver d;
    d.type = v.Int(0);
    d.passes = v.Int(1);
    d.memory = v.Int(2);
    d.lanes = v.Int(3);
    const Bytes salt = v.Hex(5);
    d.salt.Assign(salt.data(), static_cast<int>(salt.size()));
    d.tagLength = static_cast<int>(v.fields[6].size() / 2);
    EXPECT_EQ(Derive(d, v.Hex(4)), v.fields[6]) << "type " << d.type << " t " << d.passes << " m " << d.memory
                                                << " p " << d.lanes << " T " << d.tagLength;
  }
}

// The parameters of the RFC 9106 examples (t 3, m 32, p 4, T 32, with secret
// and associated data) and a few more, against libargon2's own context call.
TEST(Argon2, SecretAndAssociatedDataMatchLibargon2) {
  const Bytes password(32, 0x01), salt(16, 0x02), secret(8, 0x03), ad(12, 0x04);
  struct Case {
    int type, t, m, p, tag;
  } cases[] = {{0, 3, 32, 4, 32}, {1, 3, 32, 4, 32}, {2, 3, 32, 4, 32}, {2, 2, 50, 3, 80}, {1, 1, 16, 2, 65}};
  for (const Case& c : cases) {
    Bytes expected(static_cast<size_t>(c.tag));
    argon2_context ctx{};
    ctx.out = expected.data();
    ctx.outlen = static_cast<uint32_t>(c.tag);
    Bytes pw = password, s = salt, k = secret, x = ad;
    ctx.pwd = pw.data();
    ctx.pwdlen = static_cast<uint32_t>(pw.size());
    ctx.salt = s.data();
    ctx.saltlen = static_cast<uint32_t>(s.size());
    ctx.secret = k.data();
    ctx.secretlen = static_cast<uint32_t>(k.size());
    ctx.ad = x.data();
    ctx.adlen = static_cast<uint32_t>(x.size());
    ctx.t_cost = static_cast<uint32_t>(c.t);
    ctx.m_cost = static_cast<uint32_t>(c.m);
    ctx.lanes = ctx.threads = static_cast<uint32_t>(c.p);
    ctx.version = ARGON2_VERSION_13;
    ASSERT_EQ(argon2_ctx(&ctx, static_cast<argon2_type>(c.type)), ARGON2_OK);

    Argon2Deriver d;
    d.type = c.type;
    d.passes = c.t;
    d.memory = c.m;
    d.lanes = c.p;
    d.tagLength = c.tag;
    d.salt.Assign(salt.data(), static_cast<int>(salt.size()));
    d.secret.Assign(secret.data(), static_cast<int>(secret.size()));
    d.associatedData.Assign(ad.data(), static_cast<int>(ad.size()));
    EXPECT_EQ(Derive(d, password), hash_test::ToHex(expected)) << "type " << c.type << " m " << c.m;
  }
}

TEST(Argon2, RefusesParametersOutsideTheStandard) {
  // Zero passes would leave a tag that does not depend on the password.
  const struct {
    int type, passes, memory, lanes, tag;
  } cases[] = {{3, 1, 64, 1, 32}, {-1, 1, 64, 1, 32}, {2, 0, 64, 1, 32}, {2, -1, 64, 1, 32}, {2, 1, 64, 0, 32},
               {2, 1, 7, 1, 32},  {2, 1, 31, 4, 32}, {2, 1, 64, 1, 3},  {2, 1, 64, 1 << 24, 32}};
  for (const auto& c : cases) {
    Argon2Deriver d;
    d.type = c.type;
    d.passes = c.passes;
    d.memory = c.memory;
    d.lanes = c.lanes;
    d.tagLength = c.tag;
    ByteString out;
    out.Assign("kept");
    const uint8_t pw[1] = {'p'};
    EXPECT_EQ(d.Derive(pw, 1, out), 435) << c.type << " " << c.passes << " " << c.memory << " " << c.lanes << " "
                                         << c.tag;
    EXPECT_EQ(out.Length(), 4);
  }
}

// The work memory comes from the core allocator: a failure is 200 with out
// untouched, and every block is wiped before it is released.
TEST(Argon2, AllocationFailureAndWipedWorkMemory) {
  Argon2Deriver d;
  d.memory = 64;
  d.salt.Assign("somesaltsomesalt");
  ByteString out;
  out.Assign("kept");
  memory_test_seam::FailAfter(0);
  EXPECT_EQ(d.Derive(reinterpret_cast<const uint8_t*>("pw"), 2, out), 200);
  memory_test_seam::Reset();
  EXPECT_EQ(out.Length(), 4);

  struct Seen {
    bool large = false, dirty = false;
  } seen;
  memory_test_seam::SetFreeObserver(
      [](const void* block, std::size_t size, void* context) {
        auto* s = static_cast<Seen*>(context);
        if (size < 64 * 1024) return;
        s->large = true;
        const auto* b = static_cast<const uint8_t*>(block);
        for (std::size_t i = 0; i < size; ++i) s->dirty |= b[i] != 0;
      },
      &seen);
  EXPECT_EQ(d.Derive(reinterpret_cast<const uint8_t*>("pw"), 2, out), 0);
  memory_test_seam::Reset();
  EXPECT_TRUE(seen.large);
  EXPECT_FALSE(seen.dirty);
  EXPECT_EQ(out.Length(), 32);
}

// The two compression paths (portable and vector) agree on random blocks, in
// both the writing and the XOR-ing form.
TEST(Argon2, FillBlockPathsAgree) {
#if defined(__x86_64__)
  if (!HasCpuFeature(kCpuAvx2)) GTEST_SKIP() << "no AVX2";
  uint64_t x[128], y[128], a[128], b[128];
  uint64_t s = 0x9E3779B97F4A7C15ull;
  for (int round = 0; round < 20; ++round) {
    for (int i = 0; i < 128; ++i) {
      s = s * 6364136223846793005ull + 1442695040888963407ull;
      x[i] = s;
      y[i] = s * 31 + 7;
      a[i] = b[i] = s ^ 0x55;
    }
    {
      ScopedCpuFeatures portable(0);
      Argon2Deriver::FillBlock(a, x, y, round % 2 == 0);
    }
    Argon2FillBlockAvx2(b, x, y, round % 2 == 0);
    ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << round;
  }
#else
  GTEST_SKIP() << "no vector path on this processor";
#endif
}

}  // namespace
}  // namespace velquor

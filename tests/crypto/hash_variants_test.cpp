// Every SHA-1, SHA-2 block function and Keccak permutation present, selected
// explicitly: the CAVP short, long and Monte Carlo files against each one, and a randomised
// cross-check against the portable code over many lengths, offsets (so
// unaligned input) and ways of splitting the input into updates.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cpu_variants.h"
#include "crypto/hash/hash_algorithm.h"
#include "hash_test_util.h"

namespace velquor {
namespace {

using cpu_test::Variant;
using hash_test::Bytes;
using hash_test::FromHex;
using hash_test::ReadRsp;
using hash_test::ToHex;

// Family ties a hash id to the file name prefix of its CAVP files, so {2, "SHA256"} reads
// hash/SHA256ShortMsg.rsp, hash/SHA256LongMsg.rsp and hash/SHA256Monte.rsp. The prefix also labels
// failures.
struct Family {
  int id;
  const char* prefix;
  bool sha3 = false;  // SHA-3's Monte Carlo chains one digest, not three
};

// One row per implementation: the processor features to switch on, and only the families whose
// digests that implementation computes.
struct HashVariant {
  Variant variant;
  std::vector<Family> families;
};

const std::vector<Family> kSha1 = {{0, "SHA1"}};
const std::vector<Family> kSha256 = {{2, "SHA256"}, {3, "SHA224"}};
const std::vector<Family> kSha512 = {{4, "SHA512"}, {7, "SHA384"}, {5, "SHA512_224"}, {6, "SHA512_256"}};
const std::vector<Family> kSha3 = {
    {12, "SHA3_224", true}, {13, "SHA3_256", true}, {14, "SHA3_384", true}, {15, "SHA3_512", true}};

// The portable row runs all 1 + 2 + 4 + 4 = 11 families with feature mask 0. The accelerated rows
// depend on the target architecture, so the number of test instances differs between builds.
std::vector<HashVariant> Variants() {
  std::vector<Family> all = kSha1;
  all.insert(all.end(), kSha256.begin(), kSha256.end());
  all.insert(all.end(), kSha512.begin(), kSha512.end());
  all.insert(all.end(), kSha3.begin(), kSha3.end());
  return {
      {{"portable", 0}, all},
#if defined(__x86_64__)
      {{"sha1_shani", kCpuShaNi | kCpuSse41}, kSha1},
      {{"sha256_shani", kCpuShaNi | kCpuSse41}, kSha256},
      {{"sha512_avx2", kCpuAvx2 | kCpuBmi2}, kSha512},
      {{"keccak_bmi", kCpuBmi2}, kSha3},
#endif
#if defined(__aarch64__)
      {{"sha1_arm", kCpuArmSha1}, kSha1},
      {{"sha256_arm", kCpuArmSha256}, kSha256},
#endif
  };
}

class HashVariantTest : public ::testing::TestWithParam<HashVariant> {
 protected:
  // A skip raised in SetUp keeps the test body from running, so a feature mask the processor
  // cannot honour is never selected.
  void SetUp() override {
    if (!GetParam().variant.Present()) GTEST_SKIP() << "processor lacks " << GetParam().variant.name;
  }
};

// Reset comes first so that one object can serve many messages. The raw digest stays in h after
// the return, and the Monte Carlo loops read it from there and ignore the hex string.
std::string DigestOf(HashAlgorithm& h, const uint8_t* data, size_t length) {
  h.Reset();
  h.Update(data, static_cast<int>(length));
  h.Final();
  return ToHex(h.ResultData(), static_cast<size_t>(h.ResultLength()));
}

TEST_P(HashVariantTest, CavpShortLongAndMonte) {
  ScopedCpuFeatures use(GetParam().variant.features);
  for (const Family& f : GetParam().families) {
    HashAlgorithm h;
    h.SetAlgorithm(f.id);
    for (const char* kind : {"ShortMsg", "LongMsg"}) {
      const auto records = ReadRsp(std::string("hash/") + f.prefix + kind + ".rsp");
      ASSERT_FALSE(records.empty()) << f.prefix << kind;
      for (const auto& r : records) {
        const Bytes m = r.Message();
        EXPECT_EQ(DigestOf(h, m.data(), m.size()), r.Get("MD")) << f.prefix << kind << " line " << r.line;
      }
    }
    // Record 0 carries the seed and the later ones are checkpoints, so at least two records are
    // needed for anything to be checked.
    const auto monte = ReadRsp(std::string("hash/") + f.prefix + "Monte.rsp");
    ASSERT_GT(monte.size(), 1u);
    Bytes seed = FromHex(monte[0].Get("Seed"));
    // The sha3 flag sits in both loop conditions, so exactly one of the two Monte Carlo loops runs
    // for a family.
    for (size_t j = 1; f.sha3 && j < monte.size(); ++j) {
      for (int i = 0; i < 1000; ++i) {
        DigestOf(h, seed.data(), seed.size());
        seed.assign(h.ResultData(), h.ResultData() + h.ResultLength());
      }
      ASSERT_EQ(ToHex(seed), monte[j].Get("MD")) << f.prefix << " Monte COUNT " << monte[j].Get("COUNT");
    }
    for (size_t j = 1; !f.sha3 && j < monte.size(); ++j) {
      // All three slots start as the seed. Counting i from 3 to 1002 gives 1000 hashes per
      // checkpoint, each over md[0], md[1] and md[2] joined: 96 bytes for SHA-256.
      Bytes md[3] = {seed, seed, seed};
      for (int i = 3; i < 1003; ++i) {
        Bytes m = md[0];
        m.insert(m.end(), md[1].begin(), md[1].end());
        m.insert(m.end(), md[2].begin(), md[2].end());
        DigestOf(h, m.data(), m.size());
        md[0] = md[1];
        md[1] = md[2];
        md[2] = Bytes(h.ResultData(), h.ResultData() + h.ResultLength());
      }
      // The next checkpoint continues from this digest, so one mismatch would spoil all later
      // ones; hence the ASSERT.
      seed = md[2];
      ASSERT_EQ(ToHex(seed), monte[j].Get("MD")) << f.prefix << " Monte COUNT " << monte[j].Get("COUNT");
    }
  }
}

TEST_P(HashVariantTest, SameAsPortableOverLengthsOffsetsAndSplits) {
  // The fixed seed repeats the same lengths, offsets and splits on every run, so a failure can be
  // reproduced.
  std::mt19937 rng(1234);
  // The largest offset is 32 and the largest length 4096, so reads end at byte 4128 at most,
  // inside the 4160 allocated.
  Bytes buffer(4096 + 64);
  for (auto& b : buffer) b = static_cast<uint8_t>(rng());
  for (const Family& f : GetParam().families) {
    HashAlgorithm h;
    h.SetAlgorithm(f.id);
    // Every length from 0 to 300 is tried, which spans two blocks even at the 144-byte rate of
    // SHA3-224; after that the steps are random, 1 to 97 bytes.
    for (size_t length = 0; length <= 4096; length += (length < 300 ? 1 : 1 + rng() % 97)) {
      const size_t offset = rng() % 33;
      const uint8_t* data = buffer.data() + offset;
      std::string expected;
      {
        ScopedCpuFeatures portable(0);
        expected = DigestOf(h, data, length);
      }
      ScopedCpuFeatures use(GetParam().variant.features);
      ASSERT_EQ(DigestOf(h, data, length), expected) << f.prefix << " length " << length << " offset " << offset;
      // The same message in random pieces, crossing block boundaries unevenly.
      h.Reset();
      for (size_t done = 0; done < length;) {
        // A piece may be 0 bytes long, which also exercises empty updates; the loop advances on
        // the next non-zero draw.
        const size_t piece = std::min<size_t>(length - done, rng() % 300);
        h.Update(data + done, static_cast<int>(piece));
        done += piece;
      }
      h.Final();
      ASSERT_EQ(ToHex(h.ResultData(), static_cast<size_t>(h.ResultLength())), expected)
          << f.prefix << " split, length " << length;
    }
  }
}

// The variant name becomes part of the test name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Implementations, HashVariantTest, ::testing::ValuesIn(Variants()),
                         [](const auto& info) { return std::string(info.param.variant.name); });

}  // namespace
}  // namespace velquor

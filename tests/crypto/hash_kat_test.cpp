// Known-answer tests of every digest id: the NIST CAVP response files for
// SHA-1, SHA-2, SHA-3 and SHAKE, the RFC 1319/1320/1321 suites, the
// RIPEMD-160 vectors, and messages around the padding boundaries.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "crypto/hash/hash_algorithm.h"
#include "crypto/hash/keccak.h"
#include "hash_test_util.h"

namespace velquor {
namespace {

using hash_test::Bytes;
using hash_test::Digest;
using hash_test::FromHex;
using hash_test::FromText;
using hash_test::ReadRsp;
using hash_test::ToHex;

struct CavpFamily {
  int id;
  const char* prefix;  // file name prefix in tests/data/hash
  int block;           // block or rate in bytes
};

const CavpFamily kCavpFamilies[] = {
    {0, "SHA1", 64},         {3, "SHA224", 64},         {2, "SHA256", 64},     {7, "SHA384", 128},
    {4, "SHA512", 128},      {5, "SHA512_224", 128},    {6, "SHA512_256", 128}, {12, "SHA3_224", 144},
    {13, "SHA3_256", 136},   {14, "SHA3_384", 104},     {15, "SHA3_512", 72},  {16, "SHAKE128", 168},
    {17, "SHAKE256", 136},
};

class CavpTest : public ::testing::TestWithParam<CavpFamily> {};

// The expected value of a record: "MD", or for SHAKE the leading "Output"
// bytes, which our fixed SHAKE lengths (32 and 64 bytes) begin with.
std::string Expected(const hash_test::RspRecord& r) { return r.Has("MD") ? r.Get("MD") : r.Get("Output"); }

bool Matches(const std::string& ours, const std::string& expected) {
  return ours.size() >= expected.size() && ours.compare(0, expected.size(), expected) == 0;
}

TEST_P(CavpTest, ShortAndLongMessages) {
  const CavpFamily f = GetParam();
  std::set<size_t> lengths;
  for (const char* kind : {"ShortMsg", "LongMsg"}) {
    const std::string file = std::string(f.prefix) + kind + ".rsp";
    const auto records = ReadRsp("hash/" + file);
    ASSERT_FALSE(records.empty()) << file;
    for (const auto& r : records) {
      const Bytes m = r.Message();
      lengths.insert(m.size());
      EXPECT_TRUE(Matches(Digest(f.id, m), Expected(r))) << file << " line " << r.line;
    }
  }
  // The short-message files walk every length up to one block, so they
  // include the padding boundaries: the last length that pads within one
  // block, the first that needs a second, and for the sponges rate - 1
  // (domain byte and 0x80 in the same byte) and one whole rate.
  const bool sponge = f.id >= 12;
  const std::vector<size_t> boundaries =
      sponge ? std::vector<size_t>{static_cast<size_t>(f.block - 1), static_cast<size_t>(f.block)}
             : std::vector<size_t>{static_cast<size_t>(f.block - 9), static_cast<size_t>(f.block - 8),
                                   static_cast<size_t>(f.block - 1), static_cast<size_t>(f.block)};
  for (size_t n : boundaries) EXPECT_TRUE(lengths.count(n)) << "no vector of " << n << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Digests, CavpTest, ::testing::ValuesIn(kCavpFamilies),
                         [](const auto& info) { return std::string(info.param.prefix); });

// SHA-1 and SHA-2 Monte Carlo: each step hashes the three previous digests.
TEST(CavpMonte, Sha1AndSha2) {
  for (const CavpFamily& f : kCavpFamilies) {
    if (f.id >= 12) continue;
    const auto records = ReadRsp(std::string("hash/") + f.prefix + "Monte.rsp");
    ASSERT_GT(records.size(), 1u) << f.prefix;
    Bytes seed = FromHex(records[0].Get("Seed"));
    HashAlgorithm h;
    h.SetAlgorithm(f.id);
    for (size_t j = 1; j < records.size(); ++j) {
      Bytes md[3] = {seed, seed, seed};
      for (int i = 3; i < 1003; ++i) {
        Bytes m = md[0];
        m.insert(m.end(), md[1].begin(), md[1].end());
        m.insert(m.end(), md[2].begin(), md[2].end());
        h.Reset();
        h.Update(m.data(), static_cast<int>(m.size()));
        h.Final();
        md[0] = md[1];
        md[1] = md[2];
        md[2] = Bytes(h.ResultData(), h.ResultData() + h.ResultLength());
      }
      seed = md[2];
      ASSERT_EQ(ToHex(seed), records[j].Get("MD")) << f.prefix << " COUNT " << records[j].Get("COUNT");
    }
  }
}

// SHA-3 Monte Carlo: each step hashes the previous digest.
TEST(CavpMonte, Sha3) {
  for (const CavpFamily& f : kCavpFamilies) {
    if (f.id < 12 || f.id > 15) continue;
    const auto records = ReadRsp(std::string("hash/") + f.prefix + "Monte.rsp");
    ASSERT_GT(records.size(), 1u) << f.prefix;
    Bytes md = FromHex(records[0].Get("Seed"));
    HashAlgorithm h;
    h.SetAlgorithm(f.id);
    for (size_t j = 1; j < records.size(); ++j) {
      for (int i = 0; i < 1000; ++i) {
        h.Reset();
        h.Update(md.data(), static_cast<int>(md.size()));
        h.Final();
        md.assign(h.ResultData(), h.ResultData() + h.ResultLength());
      }
      ASSERT_EQ(ToHex(md), records[j].Get("MD")) << f.prefix << " COUNT " << records[j].Get("COUNT");
    }
  }
}

// Output lengths from 2 to 250 bytes, several of them longer than one rate,
// so the squeeze runs the permutation between blocks.
TEST(CavpShake, VariableOutputLength) {
  struct File {
    const char* name;
    bool shake128;
  };
  for (const File file : {File{"SHAKE128VariableOut.rsp", true}, File{"SHAKE256VariableOut.rsp", false}}) {
    const auto records = ReadRsp(std::string("hash/") + file.name);
    ASSERT_FALSE(records.empty()) << file.name;
    for (const auto& r : records) {
      const Bytes m = FromHex(r.Get("Msg"));
      Shake128Hash s128;
      Shake256Hash s256;
      ShakeHash& s = file.shake128 ? static_cast<ShakeHash&>(s128) : static_cast<ShakeHash&>(s256);
      ASSERT_EQ(0, s.SetOutputBits(std::stoi(r.Get("Outputlen"))));
      s.Update(m.data(), static_cast<int>(m.size()));
      const uint8_t* out = s.Final();
      ASSERT_NE(out, nullptr);
      EXPECT_EQ(ToHex(out, static_cast<size_t>(s.OutputBits() / 8)), r.Get("Output"))
          << file.name << " COUNT " << r.Get("COUNT");
    }
  }
}

struct TextVector {
  int id;
  const char* text;
  const char* digest;
};

const char kAlnum[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
const char kDigits80[] = "12345678901234567890123456789012345678901234567890123456789012345678901234567890";

// RFC 1319 (MD2) and RFC 1320 (MD4) test suites, plus values without a
// published file: Keccak padding and the one-million-a RIPEMD-160 vector are
// checked separately below.
const TextVector kRfcSuites[] = {
    {10, "", "8350e5a3e24c153df2275c9f80692773"},
    {10, "a", "32ec01ec4a6dac72c0ab96fb34c0b5d1"},
    {10, "abc", "da853b0d3f88d99b30283a69e6ded6bb"},
    {10, "message digest", "ab4f496bfb2a530b219ff33031fe06b0"},
    {10, "abcdefghijklmnopqrstuvwxyz", "4e8ddff3650292ab5a4108c3aa47940b"},
    {10, kAlnum, "da33def2a42df13975352846c30338cd"},
    {10, kDigits80, "d5976f79d83d3a0dc9806c3c66f3efd8"},  // 5 whole blocks: a full padding block follows
    {9, "", "31d6cfe0d16ae931b73c59d7e0c089c0"},
    {9, "a", "bde52cb31de33e46245e05fbdbd6fb24"},
    {9, "abc", "a448017aaf21d8525fc10ae87aa6729d"},
    {9, "message digest", "d9130a8164549fe818874806e1c7014b"},
    {9, "abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9"},
    {9, kAlnum, "043f8582f241db351ce627e153e7f0e4"},
    {9, kDigits80, "e33b4ddc9c38f2199c3e7b164fcc0536"},
};

TEST(RfcSuites, Md2AndMd4) {
  for (const TextVector& v : kRfcSuites) {
    EXPECT_EQ(Digest(v.id, FromText(v.text)), v.digest) << "id " << v.id << " \"" << v.text << "\"";
  }
}

struct FileVectors {
  int id;
  const char* file;
};

// RFC 1321's suite, the RIPEMD-160 authors' vectors, and messages of 55 to
// 129 bytes (around the 64-byte padding boundaries) digested by OpenSSL.
TEST(FileVectors, Md5Md4AndRipemd160) {
  const FileVectors files[] = {
      {1, "md5_rfc1321.rsp"},    {1, "md5_boundaries.rsp"},       {9, "md4_boundaries.rsp"},
      {8, "ripemd160.rsp"},      {8, "ripemd160_boundaries.rsp"},
  };
  for (const FileVectors& f : files) {
    const auto records = ReadRsp(std::string("hash/") + f.file);
    ASSERT_FALSE(records.empty()) << f.file;
    for (const auto& r : records) {
      EXPECT_EQ(Digest(f.id, r.Message()), r.Get("MD")) << f.file << " line " << r.line;
    }
  }
}

TEST(FileVectors, Ripemd160OfOneMillionA) {
  const Bytes m(1000000, 'a');
  EXPECT_EQ(Digest(8, m), "52783243c1697bdbe16d37f97f68f08325dc1528");
}

// MD5SHA1 is the MD5 digest followed by the SHA-1 digest of the same data.
TEST(FileVectors, Md5Sha1IsBothDigests) {
  for (const char* file : {"md5_rfc1321.rsp", "md5_boundaries.rsp"}) {
    for (const auto& r : ReadRsp(std::string("hash/") + file)) {
      const Bytes m = r.Message();
      EXPECT_EQ(Digest(11, m), r.Get("MD") + Digest(0, m)) << file << " line " << r.line;
    }
  }
}

// The pre-standard Keccak padding (domain byte 0x01) on ids 12 to 15.
TEST(KeccakPadding, EmptyAndAbc) {
  const TextVector vectors[] = {
      {13, "", "c5d2460186f7233c927e7db2dcc703c0e500b653ca82273b7bfad8045d85a470"},
      {13, "abc", "4e03657aea45a94fc7d47ba826c8d667c0d1e6e33a64a036ec44f58fa12d6c45"},
      {12, "", "f71837502ba8e10837bdd8d365adb85591895602fc552b48b7390abd"},
      {14, "", "2c23146a63a29acf99e73b88f8c24eaa7dc60aa771780ccc006afbfa8fe2479b2dd2b21362337441ac12b515911957ff"},
      {15, "",
       "0eab42de4c3ceb9235fc91acffe746b29c29a8c366b7c60e4e67c466f36a4304c00fa9caf9d87976ba469bcbe06713b4"
       "35f091ef2769fb160cdab33d3670680e"},
  };
  for (const TextVector& v : vectors) {
    HashAlgorithm h;
    h.SetAlgorithm(v.id);
    ASSERT_EQ(0, h.SetKeccakPadding(1));
    const Bytes m = FromText(v.text);
    h.Update(m.data(), static_cast<int>(m.size()));
    ASSERT_EQ(0, h.Final());
    EXPECT_EQ(ToHex(h.Result()), v.digest) << "id " << v.id << " \"" << v.text << "\"";
  }
}

}  // namespace
}  // namespace velquor

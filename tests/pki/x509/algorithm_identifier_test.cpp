// AlgorithmIdentifier reading, writing and copying, on identifiers taken from
// certificates and requests that openssl made (tests/data/pki).

#include <gtest/gtest.h>

#include "foundation/containers/lazy_pointer_array.h"
#include "pki/x509/algorithm_identifier.h"
#include "pki/x509/x509_codec.h"
#include "pki/pki_test_support.h"
#include "test_util.h"

namespace velquor {
namespace {

using pki_test::Buffer;
using pki_test::Bytes;
using test_util::HexBytes;
using test_util::SpacedHex;

std::string HexString(const std::string& hex) {
  const auto bytes = HexBytes(hex);
  return std::string(bytes.begin(), bytes.end());
}

std::string Hex(const std::string& bytes) { return SpacedHex(bytes.data(), static_cast<int>(bytes.size())); }

std::string Encode(const AlgorithmIdentifier& id, int withParameters) {
  DerBuffer out;
  EXPECT_EQ(0, X509Codec::EncodeAlgorithmIdentifier(&id, out, withParameters));
  return Bytes(out);
}

// The outer signatureAlgorithm of a certificate or request.
std::string SignatureAlgorithmOf(const std::string& fixture) {
  return pki_test::ElementAt(pki_test::ReadFixture(fixture), {1});
}

TEST(AlgorithmIdentifierTest, ReadsAndWritesIdentifiers) {
  struct Case {
    const char* name;
    std::string der;
    const char* algorithm;
    const char* parameters;
    const char* withoutParameters;  // written with withParameters 0
    const char* rewritten;          // written with withParameters 1 ("" = unchanged)
  };
  const Case cases[] = {
      {"sha256WithRSA from openssl", SignatureAlgorithmOf("subject_mixed.csr.der"), "1.2.840.113549.1.1.11", "05 00",
       "30 0B 06 09 2A 86 48 86 F7 0D 01 01 0B", ""},
      {"OID without parameters", HexString("30 0B 06 09 2A 86 48 86 F7 0D 01 01 0B"), "1.2.840.113549.1.1.11", "",
       "30 0B 06 09 2A 86 48 86 F7 0D 01 01 0B", "30 0D 06 09 2A 86 48 86 F7 0D 01 01 0B 05 00"},
      {"other parameters kept byte for byte", HexString("30 0A 06 03 2B 65 70 04 03 01 02 03"), "1.3.101.112",
       "04 03 01 02 03", "30 05 06 03 2B 65 70", ""},
      {"children after the second ignored", HexString("30 09 06 03 2B 65 70 05 00 05 00"), "1.3.101.112", "05 00",
       "30 05 06 03 2B 65 70", "30 07 06 03 2B 65 70 05 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.der.empty());
    AlgorithmIdentifier id;
    ASSERT_EQ(0, X509Codec::DecodeAlgorithmIdentifier(Buffer(c.der), &id));
    EXPECT_EQ(c.algorithm, Bytes(id.algorithm));
    EXPECT_EQ(c.parameters, SpacedHex(id.parameters));
    EXPECT_EQ(nullptr, id.pssParameters);
    EXPECT_EQ(c.withoutParameters, Hex(Encode(id, 0)));
    EXPECT_EQ(Hex(*c.rewritten != 0 ? HexString(c.rewritten) : c.der), Hex(Encode(id, 1)));
  }
}

TEST(AlgorithmIdentifierTest, ReadsRsaPssParametersOfOpensslCertificates) {
  struct Case {
    const char* fixture;
    const char* hash;
    const char* hashParameters;
    const char* mgfHash;
    int salt;
  };
  const Case cases[] = {
      {"pss_sha256.der", "2.16.840.1.101.3.4.2.1", "05 00", "2.16.840.1.101.3.4.2.1", 32},
      // SHA-1 with salt 20 are the defaults: openssl writes an empty SEQUENCE.
      {"pss_sha1.der", "1.3.14.3.2.26", "", "", 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string der = SignatureAlgorithmOf(c.fixture);
    AlgorithmIdentifier id;
    ASSERT_EQ(0, X509Codec::DecodeAlgorithmIdentifier(Buffer(der), &id));
    EXPECT_EQ(kRsaPssOid, Bytes(id.algorithm));
    ASSERT_NE(nullptr, id.pssParameters);
    const RsaPssParameters& pss = *id.pssParameters;
    EXPECT_EQ(c.hash, Bytes(pss.hashAlgorithm.algorithm));
    EXPECT_EQ(c.hashParameters, SpacedHex(pss.hashAlgorithm.parameters));
    EXPECT_EQ("1.2.840.113549.1.1.8", Bytes(pss.maskGenAlgorithm));
    EXPECT_EQ(c.mgfHash, Bytes(pss.maskGenHashAlgorithm.algorithm));
    EXPECT_EQ(c.salt, pss.saltLength);
    EXPECT_EQ(1, pss.trailerField);
    // Written back unchanged; the record plays no part in writing.
    EXPECT_EQ(der, Encode(id, 1));
  }
}

TEST(AlgorithmIdentifierTest, RsaPssMembersAreMatchedByTag) {
  struct Case {
    const char* name;
    const char* params;
    int salt;
    int trailer;
  };
  const Case cases[] = {
      {"unknown [4] skipped", "30 05 A4 03 02 01 05", 20, 1},
      {"any order", "30 0A A3 03 02 01 02 A2 03 02 01 40", 64, 2},
      {"repeated member overwrites", "30 0A A2 03 02 01 10 A2 03 02 01 11", 17, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RsaPssParameters pss;
    ASSERT_EQ(0, X509Codec::DecodeRsaPssParameters(Buffer(HexString(c.params)), pss));
    EXPECT_EQ(c.salt, pss.saltLength);
    EXPECT_EQ(c.trailer, pss.trailerField);
    EXPECT_EQ("1.3.14.3.2.26", Bytes(pss.hashAlgorithm.algorithm));
  }
}

TEST(AlgorithmIdentifierTest, RefusesMissingElements) {
  const std::string pssOid = "06 09 2A 86 48 86 F7 0D 01 01 0A";
  struct Case {
    const char* name;
    std::string der;
    int code;
  };
  const Case cases[] = {
      {"empty SEQUENCE", "30 00", kDerElementMissing},
      {"primitive element", "05 00", kDerElementMissing},
      {"primitive with content", "04 05 06 03 2B 65 70", kDerElementMissing},
      {"truncated", "30 0D 06 09 2A 86", kDerElementMissing},
      {"empty input", "", kDerElementMissing},
      {"first child cut short", "30 03 06 81 FF", kDerElementMissing},
      {"RSASSA-PSS without parameters", "30 0B " + pssOid, kDerElementMissing},
      {"[2] without INTEGER", "30 0F " + pssOid + " 30 02 A2 00", kDerElementMissing},
      {"[0] without identifier", "30 0F " + pssOid + " 30 02 A0 00", kDerElementMissing},
      {"mask generation without hash", "30 1C " + pssOid + " 30 0F A1 0D 30 0B 06 09 2A 86 48 86 F7 0D 01 01 08",
       kDerElementMissing},
      {"[2] INTEGER wider than 32 bits", "30 16 " + pssOid + " 30 09 A2 07 02 05 01 00 00 00 00", kDerMalformed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AlgorithmIdentifier id;
    EXPECT_EQ(c.code, X509Codec::DecodeAlgorithmIdentifier(Buffer(HexString(c.der)), &id));
  }
}

TEST(AlgorithmIdentifierTest, FailedWriteLeavesOutputUnchanged) {
  AlgorithmIdentifier id;
  id.algorithm.Assign("1.2.99999999999");
  DerBuffer out("keep");
  EXPECT_EQ(kDerEncodingFailed, X509Codec::EncodeAlgorithmIdentifier(&id, out, 1));
  EXPECT_EQ("keep", Bytes(out));
}

TEST(AlgorithmIdentifierTest, CopiesOwnTheirRsaPssRecord) {
  AlgorithmIdentifier pss;
  ASSERT_EQ(0, X509Codec::DecodeAlgorithmIdentifier(Buffer(SignatureAlgorithmOf("pss_sha256.der")), &pss));

  AlgorithmIdentifier copy;
  ASSERT_EQ(0, copy.CopyFrom(pss));
  ASSERT_NE(nullptr, copy.pssParameters);
  EXPECT_NE(pss.pssParameters, copy.pssParameters);
  EXPECT_EQ(32, copy.pssParameters->saltLength);
  EXPECT_EQ("2.16.840.1.101.3.4.2.1", Bytes(copy.pssParameters->maskGenHashAlgorithm.algorithm));
  EXPECT_EQ(Bytes(pss.parameters), Bytes(copy.parameters));

  AlgorithmIdentifier plain;
  plain.algorithm.Assign("1.2.840.113549.1.1.11");
  ASSERT_EQ(0, copy.CopyFrom(plain));
  EXPECT_EQ(nullptr, copy.pssParameters);
  EXPECT_EQ("1.2.840.113549.1.1.11", Bytes(copy.algorithm));
  EXPECT_TRUE(copy.parameters.IsEmpty());

  // Lists copy element by element; a slot never filled becomes an empty identifier.
  LazyPointerArray<AlgorithmIdentifier> list;
  ASSERT_EQ(0, list.AppendCopy(pss));
  ASSERT_EQ(0, list.Resize(3));
  ASSERT_EQ(0, list.At(2)->CopyFrom(plain));
  LazyPointerArray<AlgorithmIdentifier> other;
  ASSERT_EQ(0, other.AppendCopy(plain));
  ASSERT_EQ(0, other.CopyFrom(list));
  ASSERT_EQ(3, other.Count());
  ASSERT_NE(nullptr, other.At(0)->pssParameters);
  EXPECT_NE(list.At(0)->pssParameters, other.At(0)->pssParameters);
  EXPECT_TRUE(other.At(1)->algorithm.IsEmpty());
  EXPECT_EQ("1.2.840.113549.1.1.11", Bytes(other.At(2)->algorithm));
}

}  // namespace
}  // namespace velquor

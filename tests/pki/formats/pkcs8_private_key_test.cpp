// PKCS#8 private keys of every kind that openssl generates, read and compared
// with openssl's own dump; OneAsymmetricKey version 2 with its attributes and
// public key; encrypted PKCS#8 through the PBES reader; the Base64 test.

#include <gtest/gtest.h>

#include <string>

#include "foundation/der/der_buffer.h"
#include "pki/formats/certificate_formats.h"
#include "pki/formats/pem_armor.h"
#include "pki/formats/private_key_encryption.h"
#include "pki/x509/asymmetric_key.h"
#include "pki/x509/x509_codec.h"
#include "pki/pki_test_support.h"

namespace velquor {
namespace {

using pki_test::Bytes;
using pki_test::DataPath;
using pki_test::KeyDump;
using pki_test::Run;

// Lets integers be compared by value: an INTEGER with its top bit set gets a leading zero octet,
// and scalars may be padded to a fixed width. 00 C1 and C1 both become C1, and a value of zeros
// only becomes empty.
std::string StripZeros(std::string v) {
  while (!v.empty() && v[0] == 0) v.erase(0, 1);
  return v;
}

// The version and the OID are copied out even when decoding fails, so a caller can look at them
// next to an error code. The version starts at -1, which is neither of the values 0 and 1 that the
// tests see accepted.
int Decode(const std::string& der, AsymmetricKey& key, int32_t* version = nullptr, ByteString* oid = nullptr) {
  int32_t v = -1;
  ByteString algorithm;
  const int rc = X509Codec::DecodePrivateKeyInfo(der.data(), static_cast<int32_t>(der.size()), v, algorithm, key);
  if (version != nullptr) *version = v;
  if (oid != nullptr) oid->CopyFrom(algorithm);
  return rc;
}

// A fresh key from openssl as PKCS#8 DER, with openssl's dump of it.
struct GeneratedKey {
  std::string der;
  std::map<std::string, std::string> dump;
};

// With a convert command the key passes through a second file, and both the DER and the dump are
// then taken from that file, so they describe the same key. If no directory can be made, the
// result is empty and callers see this as an empty der.
GeneratedKey Generate(const std::string& genpkeyArguments, const std::string& convert = "") {
  // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
  // pointer to a literal.
  char dir[] = "/tmp/vqpk8_XXXXXX";
  GeneratedKey out;
  if (mkdtemp(dir) == nullptr) return out;
  const std::string pem = std::string(dir) + "/key.pem";
  Run("openssl genpkey " + genpkeyArguments + " -out " + pem);
  const std::string source = convert.empty() ? pem : std::string(dir) + "/converted.pem";
  if (!convert.empty()) Run(convert + " -in " + pem + " -out " + source);
  out.der = Run("openssl pkcs8 -topk8 -nocrypt -outform DER -in " + source);
  out.dump = KeyDump(Run("openssl pkey -text -noout -in " + source));
  // Comes last because the commands above still read the files. Their output is already held in
  // strings.
  Run("rm -rf " + std::string(dir));
  return out;
}

// SEQUENCE { INTEGER version, algorithm, privateKey, trailing }.
std::string WrapInfo(int version, const std::string& algorithm, const std::string& privateKey,
                     const std::string& trailing) {
  // The parts are finished elements that are copied unchanged, and an empty string adds nothing.
  // The tests can thus leave out the private key or append surplus elements. The version is the
  // encoded number: 0 for version 1, 1 for version 2.
  DerBuffer info;
  info.AppendInteger(version);
  info.AppendBytes(algorithm.data(), static_cast<int>(algorithm.size()));
  info.AppendBytes(privateKey.data(), static_cast<int>(privateKey.size()));
  info.AppendBytes(trailing.data(), static_cast<int>(trailing.size()));
  info.WrapContentsAnyLength(0x30);
  return Bytes(info);
}

class Pkcs8Key : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so the tests do not have to check for
    // openssl themselves.
    if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl not installed";
  }
};

TEST_F(Pkcs8Key, EveryKeyKindMatchesOpensslsDump) {
  // The -1 for RSA is a filler, as the RSA branch does not look at the curve. The P-521 key is
  // written with explicit parameters instead of a curve OID, so the reader has to recognise the
  // curve from its numbers to give index 2.
  const struct {
    const char* arguments;
    const char* convert;
    int32_t type;
    int curveIndex;
  } cases[] = {
      {"-algorithm RSA -pkeyopt rsa_keygen_bits:1024", "", AsymmetricKey::kRsa, -1},
      {"-algorithm EC -pkeyopt ec_paramgen_curve:P-256", "", AsymmetricKey::kEc, 0},
      {"-algorithm EC -pkeyopt ec_paramgen_curve:P-384", "", AsymmetricKey::kEc, 1},
      {"-algorithm EC -pkeyopt ec_paramgen_curve:P-521 -pkeyopt ec_param_enc:explicit", "", AsymmetricKey::kEc, 2},
      {"-algorithm ED25519", "", AsymmetricKey::kEdwards, EcKey::kEd25519},
      {"-algorithm ED448", "", AsymmetricKey::kEdwards, EcKey::kEd448},
      {"-algorithm X25519", "", AsymmetricKey::kEdwards, EcKey::kX25519},
      {"-algorithm X448", "", AsymmetricKey::kEdwards, EcKey::kX448},
  };
  for (const auto& c : cases) {
    const GeneratedKey generated = Generate(c.arguments, c.convert);
    ASSERT_FALSE(generated.der.empty()) << c.arguments;
    AsymmetricKey key;
    int32_t version = -1;
    ASSERT_EQ(Decode(generated.der, key, &version), 0) << c.arguments;
    EXPECT_EQ(version, 0);
    ASSERT_EQ(key.type, c.type) << c.arguments;
    const auto& d = generated.dump;
    if (c.type == AsymmetricKey::kRsa) {
      // The first member is a reference, so the table copies no key data and is valid only as long
      // as key, which lives until the end of the round.
      const struct {
        const ByteString& field;
        const char* label;
      } parts[] = {{key.rsa.n, "modulus"},       {key.rsa.e, "publicExponent"}, {key.rsa.d, "privateExponent"},
                   {key.rsa.p, "prime1"},        {key.rsa.q, "prime2"},         {key.rsa.dP, "exponent1"},
                   {key.rsa.dQ, "exponent2"},    {key.rsa.qInv, "coefficient"}};
      // Both sides are stripped because openssl prints a leading 00 when the top bit is set. at()
      // throws for a label that the dump lacks, so a missing value cannot pass as an empty one.
      for (const auto& part : parts)
        EXPECT_EQ(StripZeros(Bytes(part.field)), StripZeros(d.at(part.label))) << part.label;
    } else if (c.type == AsymmetricKey::kEc) {
      EXPECT_EQ(key.ec.curveIndex, c.curveIndex) << c.arguments;
      EXPECT_EQ(StripZeros(Bytes(key.ec.privateScalar)), StripZeros(d.at("priv"))) << c.arguments;
      ByteString point;
      ASSERT_EQ(key.ec.EncodePublicPoint(point), 0);
      // Compared without stripping: the point has a fixed form, for P-256 one prefix octet and two
      // coordinates of 32 octets, 65 in all, and a lost leading zero of a coordinate would be an
      // error.
      EXPECT_EQ(Bytes(point), d.at("pub")) << c.arguments;
    } else {
      EXPECT_EQ(key.edwards.curveIndex, c.curveIndex);
      // These keys are octet strings of fixed length and not integers, so a leading zero belongs
      // to the key and is not stripped.
      EXPECT_EQ(Bytes(key.edwards.rawPrivateKey), d.at("priv")) << c.arguments;
      // Version 1 keys carry no public key: it is computed.
      EXPECT_EQ(Bytes(key.edwards.rawPublicKey), d.at("pub")) << c.arguments;
    }
  }
}

TEST_F(Pkcs8Key, DsaPublicValueAndAnAbsentEcPublicKeyAreComputed) {
  const std::string dsaDer =
      pki_test::Run("openssl pkcs8 -topk8 -nocrypt -outform DER -in " + DataPath("pem/dsa.pkcs8.pem"));
  const auto dsaDump = KeyDump(pki_test::ReadFixture("pem/dsa.txt"));
  AsymmetricKey key;
  ASSERT_EQ(Decode(dsaDer, key), 0);
  ASSERT_EQ(key.type, AsymmetricKey::kDsa);
  // The PKCS#8 form of a DSA key stores the parameters and x only. The public value has to be
  // worked out as g to the power x modulo p, and this compares it with openssl's.
  EXPECT_EQ(StripZeros(Bytes(key.dsa.y)), StripZeros(dsaDump.at("pub")));
  EXPECT_EQ(StripZeros(Bytes(key.dsa.x)), StripZeros(dsaDump.at("priv")));

  // openssl ec -no_public drops the [1] of the inner ECPrivateKey: the
  // point is computed from d, as openssl's dump shows it.
  const GeneratedKey noPublic = Generate("-algorithm EC -pkeyopt ec_paramgen_curve:P-256", "openssl ec -no_public");
  ASSERT_FALSE(noPublic.der.empty());
  AsymmetricKey ec;
  ASSERT_EQ(Decode(noPublic.der, ec), 0);
  EXPECT_EQ(ec.type, AsymmetricKey::kEc);
  EXPECT_EQ(StripZeros(Bytes(ec.ec.privateScalar)), StripZeros(noPublic.dump.at("priv")));
  ByteString point;
  ASSERT_EQ(ec.ec.EncodePublicPoint(point), 0);
  EXPECT_EQ(Bytes(point), noPublic.dump.at("pub"));
}

TEST_F(Pkcs8Key, WrongStoredCrtValuesAreRecomputed) {
  const GeneratedKey generated = Generate("-algorithm RSA -pkeyopt rsa_keygen_bits:1024");
  AsymmetricKey key;
  ASSERT_EQ(Decode(generated.der, key), 0);
  // Only two derived values are spoiled, while d, p and q stay right. That is enough to restore
  // them: dP is d modulo p - 1, and qInv is the inverse of q modulo p.
  key.rsa.dP.Assign("\x01\x02\x03", 3);
  key.rsa.qInv.Assign("\x05", 1);
  ByteString damaged;
  ASSERT_EQ(CertificateFormats::EncodeRsaKeyInfo(key.rsa, damaged), 0);
  AsymmetricKey reread;
  ASSERT_EQ(Decode(Bytes(damaged), reread), 0);
  EXPECT_EQ(StripZeros(Bytes(reread.rsa.dP)), StripZeros(generated.dump.at("exponent1")));
  EXPECT_EQ(StripZeros(Bytes(reread.rsa.qInv)), StripZeros(generated.dump.at("coefficient")));
}

// Version 2 keys put the public key in [1] as an IMPLICIT BIT STRING (its
// first contents octet counts the unused bits). The Debian peers write and
// read version 1 only, so the key is built here from openssl's private and
// public key bytes.
TEST_F(Pkcs8Key, VersionTwoPublicKeyAndAttributes) {
  const GeneratedKey generated = Generate("-algorithm ED25519");
  ASSERT_FALSE(generated.der.empty());
  // The path counts the children of the outer SEQUENCE from 0: the version is 0, the algorithm 1
  // and the private key 2. Both parts are reused unchanged below, so only the version and the
  // trailing elements differ from openssl's key.
  const std::string algorithm = pki_test::ElementAt(generated.der, {1});
  const std::string privateKey = pki_test::ElementAt(generated.der, {2});
  const std::string pub = generated.dump.at("pub");

  DerBuffer attributes;  // localKeyId 01 02 03 04 and a friendlyName
  DerBuffer one;
  one.AppendOid("1.2.840.113549.1.9.21");
  DerBuffer value;
  value.AppendElement("\x01\x02\x03\x04", 4, 0x04);
  value.WrapContentsAnyLength(0x31);
  one.AppendBytes(value.Data(), value.Length());
  one.WrapContentsAnyLength(0x30);
  attributes.AppendBytes(one.Data(), one.Length());
  // Both buffers are used again for the second attribute. Without clearing them it would still
  // contain the first one.
  one.Clear();
  value.Clear();
  one.AppendOid("1.2.840.113549.1.9.20");
  // A BMPString has two octets for each character, so the name takes 6. The length is given
  // because the literal starts with a zero octet, and the temporary string lives until the call
  // has returned.
  value.AppendElement(std::string("\0k\0e\0y", 6).data(), 6, 0x1E);
  value.WrapContentsAnyLength(0x31);
  one.AppendBytes(value.Data(), value.Length());
  one.WrapContentsAnyLength(0x30);
  attributes.AppendBytes(one.Data(), one.Length());
  attributes.WrapContentsAnyLength(0xA0);

  DerBuffer publicKey;
  // The tag 0x81 takes the place of the BIT STRING tag. For the 32-octet key the element starts 81
  // 21 00: a length of 33, then the count of unused bits.
  publicKey.AppendBitString(pub.data(), static_cast<int32_t>(pub.size()), 0x81);
  const std::string v2 = WrapInfo(1, algorithm, privateKey, Bytes(attributes) + Bytes(publicKey));

  AsymmetricKey key;
  int32_t version = -1;
  ASSERT_EQ(Decode(v2, key, &version), 0);
  EXPECT_EQ(version, 1);
  EXPECT_EQ(Bytes(key.edwards.rawPublicKey), pub);
  // Names and values are parallel lists joined by index. The values come without tag and length,
  // so the octets of the OCTET STRING and of the BMPString are compared directly.
  ASSERT_EQ(key.attributeNames.Count(), 2);
  EXPECT_STREQ(key.attributeNames.GetItem(0), "1.2.840.113549.1.9.21");
  EXPECT_EQ(std::string(key.attributeValues.GetItem(0), key.attributeValues.GetItemLength(0)), "\x01\x02\x03\x04");
  EXPECT_STREQ(key.attributeNames.GetItem(1), "1.2.840.113549.1.9.20");
  EXPECT_EQ(std::string(key.attributeValues.GetItem(1), key.attributeValues.GetItemLength(1)),
            std::string("\0k\0e\0y", 6));

  // A BIT STRING claiming unused bits, and an element after [1], are refused.
  std::string badBits = Bytes(publicKey);
  // Index 2 follows the tag and the one-octet length, so this is the count of unused bits. It
  // changes from 0 to 3 while the key octets stay the same.
  badBits[2] = 3;
  AsymmetricKey refused;
  EXPECT_EQ(Decode(WrapInfo(1, algorithm, privateKey, badBits), refused), 446);
  EXPECT_EQ(refused.type, AsymmetricKey::kNone);
  EXPECT_EQ(Decode(WrapInfo(1, algorithm, privateKey, Bytes(publicKey) + std::string("\x05\x00", 2)), refused), 446);
}

TEST_F(Pkcs8Key, EncryptedKeysThroughThePbesReader) {
  const auto expected = KeyDump(pki_test::ReadFixture("pem/rsa.txt"));
  const char* const files[] = {"pem/rsa.pbes2.aes-256-cbc.pem", "pem/rsa.pbes2.des3.pem",
                               "pem/rsa.pbes2.hmacWithSHA512.pem", "pem/rsa.pbes1.PBE-SHA1-DES.pem"};
  // The four files hold the same RSA key under different encryption schemes, so one dump serves
  // for all. Each goes through three steps: PEM text to encrypted DER, decryption to
  // PrivateKeyInfo, and decoding to a key.
  for (const char* file : files) {
    const std::string text = pki_test::ReadFixture(file);
    PemArmor armor;
    ASSERT_EQ(PrivateKeyEncryption::DecodePemBlock(armor, "ENCRYPTED PRIVATE KEY", text.data(),
                                                   static_cast<int>(text.size()), nullptr, 1),
              0)
        << file;
    PemArmor plain;
    ASSERT_EQ(PrivateKeyEncryption::DecryptPrivateKeyInfo(plain, armor.Data(), armor.Length(), "secret"), 0) << file;
    AsymmetricKey key;
    ASSERT_EQ(Decode(Bytes(plain), key), 0) << file;  // padding after the key is not read
    EXPECT_EQ(StripZeros(Bytes(key.rsa.d)), StripZeros(expected.at("privateExponent"))) << file;
  }
}

TEST_F(Pkcs8Key, DamagedInputIsRefusedWithoutAKey) {
  const GeneratedKey generated = Generate("-algorithm EC -pkeyopt ec_paramgen_curve:P-256");
  const std::string& der = generated.der;
  const std::string algorithm = pki_test::ElementAt(der, {1});
  DerBuffer unknown;
  unknown.AppendOid("1.2.3.4");
  unknown.WrapContentsAnyLength(0x30);
  DerBuffer onlyVersion;
  onlyVersion.AppendInteger(0);
  onlyVersion.WrapContentsAnyLength(0x30);
  // Apart from the empty and truncated inputs, the rows are built from valid pieces with one thing
  // wrong. The code depends on what is wrong: too few elements give 447, an unlisted algorithm or
  // a version above 1 gives 446.
  pki_test::ExpectRefusals({
      {"empty", "", 447},
      {"truncated", der.substr(0, der.size() - 5), 446},
      {"one child", Bytes(onlyVersion), 447},
      {"unlisted algorithm", WrapInfo(0, Bytes(unknown), pki_test::ElementAt(der, {2}), ""), 446},
      {"version 2", WrapInfo(2, algorithm, pki_test::ElementAt(der, {2}), ""), 446},
      {"no private key", WrapInfo(0, algorithm, "", ""), 447},
  }, [](const std::string& input) {
    AsymmetricKey key;
    const int rc = Decode(input, key);
    // The key is new for each row, so this shows that the decoder sets no type before it has
    // accepted the input.
    EXPECT_EQ(key.type, AsymmetricKey::kNone);
    return rc;
  });
}

TEST(Pkcs8Base64, TellsBase64TextFromDer) {
  // White space is ignored, so "QU I=" counts as four characters. "QUJ" and "QUI==" are no
  // multiple of four, "QU=J" has its padding inside, "QU-J" uses a character outside the alphabet,
  // and blanks alone do not count as Base64. The DER row needs its length of 4 because it contains
  // a zero octet; its first octet is also the character 0, so the test has to look further than
  // that.
  const struct {
    const char* text;
    int length;
    bool base64;
  } cases[] = {
      {"\r\nQUJD\r\n", -1, true}, {"QU I=", -1, true},  {"QUJ", -1, false},  {"QU=J", -1, false},
      {"QU-J", -1, false},        {"   ", -1, false},   {"", -1, false},     {"QUI==", -1, false},
      {"QQ==", -1, true},         {"\x30\x82\x01\x00", 4, false},
  };
  for (const auto& c : cases) EXPECT_EQ(X509Codec::IsBase64Text(c.text, c.length), c.base64) << c.text;
}

}  // namespace
}  // namespace velquor

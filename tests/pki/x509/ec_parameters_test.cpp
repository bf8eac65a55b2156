// ECParameters as openssl writes them, named and explicit, to curve indexes;
// explicit parameters with their cofactor changed; and every case of the
// Wycheproof ECDH files through the SubjectPublicKeyInfo reader and the
// agreement.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "crypto/cipher_test_util.h"
#include "crypto/pubkey/ec_engine.h"
#include "crypto/pubkey/ec_key.h"
#include "pki/formats/certificate_formats.h"
#include "pki/x509/asymmetric_key.h"
#include "pki/x509/x509_codec.h"
#include "pki/pki_test_support.h"

namespace velquor {
namespace {

std::string Ecparam(const std::string& options) {
  return pki_test::Run("openssl ecparam -outform DER " + options);
}

TEST(EcParametersTest, DecodesOpensslParameters) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl not installed";
  struct Case {
    const char* curve;
    int index;  // stored curve index
    int code;
  };
  const Case cases[] = {
      {"prime256v1", 0, 0},  {"secp384r1", 1, 0},  {"secp521r1", 2, 0},  {"secp160k1", 7, 0},
      {"secp192k1", 8, 0},   {"secp224k1", 9, 0},  {"secp256k1", 10, 0},
  };
  for (const Case& c : cases) {
    for (const char* encoding : {"named_curve", "explicit"}) {
      SCOPED_TRACE(std::string(c.curve) + " " + encoding);
      const std::string der = Ecparam(std::string("-name ") + c.curve + " -param_enc " + encoding);
      ASSERT_FALSE(der.empty());
      EXPECT_EQ(std::string(encoding) == "named_curve" ? 0x06 : 0x30, static_cast<uint8_t>(der[0]));
      EcKey key;
      key.curveIndex = 24;
      EXPECT_EQ(c.code, X509Codec::DecodeEcParameters(der.data(), static_cast<int32_t>(der.size()), key));
      EXPECT_EQ(c.index, key.curveIndex);
    }
  }
}

TEST(EcParametersTest, RefusesOtherCurvesAndForms) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl not installed";
  struct Case {
    const char* options;
    int code;
    int index;  // the curve index afterwards (24 = unchanged)
  };
  const Case cases[] = {
      // Named brainpool curves are listed; explicit ones are not recognised.
      {"-name brainpoolP256r1 -param_enc named_curve", 0, 14},
      {"-name brainpoolP256r1 -param_enc explicit", kDerMalformed, 24},
      // A named curve that has no curve index.
      {"-name secp224r1 -param_enc named_curve", -1, -1},
      // A characteristic-two field has no prime INTEGER.
      {"-name sect163k1 -param_enc explicit", kDerMalformed, 24},
      // The base point must be uncompressed.
      {"-name prime256v1 -param_enc explicit -conv_form compressed", kDerMalformed, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const std::string der = Ecparam(c.options);
    ASSERT_FALSE(der.empty());
    EcKey key;
    key.curveIndex = 24;
    EXPECT_EQ(c.code, X509Codec::DecodeEcParameters(der.data(), static_cast<int32_t>(der.size()), key));
    EXPECT_EQ(c.index, key.curveIndex);
  }
}

TEST(EcParametersTest, MalformedAndAbsentParameters) {
  const std::string explicitP256 = Ecparam("-name prime256v1 -param_enc explicit");
  struct Case {
    const char* name;
    std::string der;
    int code;
  };
  const Case cases[] = {
      {"NULL (implicitCA)", std::string("\x05\x00", 2), 0},
      {"empty", "", 0},
      {"OID cut short", "\x06\x08\x2A\x86", kDerElementMissing},
      {"SEQUENCE of too few elements", "\x30\x03\x02\x01\x01", kDerElementMissing},
      {"explicit parameters cut short", explicitP256.substr(0, explicitP256.size() - 10), kDerElementMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EcKey key;
    key.curveIndex = 24;
    EXPECT_EQ(c.code, X509Codec::DecodeEcParameters(c.der.data(), static_cast<int32_t>(c.der.size()), key));
    EXPECT_EQ(24, key.curveIndex);
  }
  EcKey key;
  EXPECT_EQ(0, X509Codec::DecodeEcParameters("\x06", -5, key));
}

// Explicit parameters are one of the named curves only with its cofactor:
// the cofactor replaced by -1, 0, 2, n or a value beyond 32 bits is refused,
// and so are parameters that leave it out (openssl guesses it; a named curve
// is never incomplete).
TEST(EcParametersTest, ExplicitParametersNeedTheirCofactor) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl not installed";
  const std::string p256 = Ecparam("-name prime256v1 -param_enc explicit");
  ASSERT_FALSE(p256.empty());
  const std::string order = pki_test::ElementAt(p256, {4});
  ASSERT_EQ(static_cast<uint8_t>(order[0]), 0x02);
  const struct {
    const char* name;
    std::string cofactor;  // the replacement of element 5; empty removes it
    int code;
    int index;
  } cases[] = {
      {"as written (1)", std::string("\x02\x01\x01", 3), 0, 0},
      {"left out", "", kDerMalformed, 24},
      {"-1", std::string("\x02\x01\xff", 3), kDerMalformed, 24},
      {"0", std::string("\x02\x01\x00", 3), kDerMalformed, 24},
      {"2", std::string("\x02\x01\x02", 3), kDerMalformed, 24},
      {"n", order, kDerMalformed, 24},
      {"2^32 + 1", std::string("\x02\x05\x01\x00\x00\x00\x01", 7), kDerMalformed, 24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string der = pki_test::ReplaceElementAt(p256, {5}, c.cofactor);
    ASSERT_FALSE(der.empty());
    EcKey key;
    key.curveIndex = 24;
    const int rc = X509Codec::DecodeEcParameters(der.data(), static_cast<int32_t>(der.size()), key);
    EXPECT_EQ(rc == 0 ? 0 : kDerMalformed, c.code) << rc;
    EXPECT_EQ(key.curveIndex, c.index);
  }
}

// An ECDH peer key on secp256k1 in a SubjectPublicKeyInfo with explicit
// parameters: read and agreed on, the secret is openssl's; without its
// cofactor the parameters are incomplete and the reader refuses the key,
// though openssl guesses the cofactor and agrees.
TEST(EcParametersTest, EcdhPeerKeyNeedsItsCofactor) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl not installed";
  char dir[] = "/tmp/vqecdh_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string own = std::string(dir) + "/own.pem", peer = std::string(dir) + "/peer.der";
  pki_test::Run("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:secp256k1 -out " + own +
                " && openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:secp256k1 -pkeyopt "
                "ec_param_enc:explicit | openssl pkey -pubout -outform DER -out " + peer);
  const std::string spki = pki_test::ReadFile(peer);
  ASSERT_FALSE(spki.empty());
  const std::string cofactor = pki_test::ElementAt(spki, {0, 1, 5});
  ASSERT_EQ(cofactor, std::string("\x02\x01\x01", 3));
  AsymmetricKey ownKey;
  ASSERT_EQ(CertificateFormats::ReadPemKey(ownKey, pki_test::ReadFile(own).c_str()), 0);
  const struct {
    const char* name;
    std::string spki;
    bool read;
  } cases[] = {
      {"with its cofactor", spki, true},
      {"without its cofactor", pki_test::ReplaceElementAt(spki, {0, 1, 5}, ""), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string secret = pki_test::OpensslOnBytes(
        "openssl pkeyutl -derive -inkey " + own + " -peerkey {} -peerform DER", c.spki);
    ASSERT_EQ(secret.size(), 32u) << "openssl agrees on both";
    AsymmetricKey peerKey;
    const int rc =
        CertificateFormats::ReadPublicKeyInfo(peerKey, c.spki.data(), static_cast<int>(c.spki.size()));
    EXPECT_EQ(rc == 0, c.read) << rc;
    if (rc != 0) continue;
    EXPECT_EQ(peerKey.ec.curveIndex, 10);
    EcEngine engine;
    ASSERT_EQ(engine.SetKey(ownKey.ec), 0);
    ByteString shared;
    ASSERT_EQ(engine.Agree(peerKey.ec, 99, shared), 0);
    EXPECT_EQ(pki_test::Bytes(shared), secret);
  }
  pki_test::Run(std::string("rm -rf ") + dir);
}

// The ECDH files' public keys are SubjectPublicKeyInfo DER, named or with
// explicit parameters (cofactor changed among them): valid ones read and
// agree on the shared secret; invalid ones are refused by the reader or the
// agreement; acceptable ones, when taken, give the right secret. The files
// list one input ("no cofactor") both as invalid and as acceptable; the
// reader refuses it, which either verdict allows.
TEST(EcParametersTest, WycheproofEcdhThroughTheKeyReader) {
  const struct {
    const char* file;
    int index;
  } files[] = {{"wycheproof/ecdh_secp256r1_test.json", 0},
               {"wycheproof/ecdh_secp384r1_test.json", 1},
               {"wycheproof/ecdh_secp521r1_test.json", 2},
               {"wycheproof/ecdh_brainpoolP256r1_test.json", 14}};
  for (const auto& f : files) {
    const cipher_test::Json root = cipher_test::LoadJson(f.file);
    std::set<std::string> acceptable;
    for (const auto& g : root["testGroups"].items) {
      for (const auto& t : g["tests"].items) {
        if (t["result"].str == "acceptable") acceptable.insert(t["public"].str + "/" + t["private"].str);
      }
    }
    int cases = 0;
    for (const auto& g : root["testGroups"].items) {
      for (const auto& t : g["tests"].items) {
        ++cases;
        const std::string where = std::string(f.file) + " tcId " + std::to_string(t["tcId"].Int()) + " " +
                                  t["comment"].str;
        const cipher_test::Bytes spki = cipher_test::Hex(t["public"].str), secret = cipher_test::Hex(t["private"].str);
        AsymmetricKey peer;
        int rc = CertificateFormats::ReadPublicKeyInfo(peer, reinterpret_cast<const char*>(spki.data()),
                                                       static_cast<int>(spki.size()));
        if (rc == 0 && peer.type != AsymmetricKey::kEc) rc = -2;
        ByteString shared;
        if (rc == 0) {
          // The agreement needs the private scalar only.
          EcKey own;
          own.curveIndex = f.index;
          own.privateScalar.Assign(secret.data(), static_cast<int>(secret.size()));
          EcEngine engine;
          ASSERT_EQ(engine.SetKey(own), 0) << where;
          rc = engine.Agree(peer.ec, 99, shared);
        }
        const std::string expected = cipher_test::ToHex(cipher_test::Hex(t["shared"].str));
        const std::string result =
            acceptable.count(t["public"].str + "/" + t["private"].str) != 0 ? "acceptable" : t["result"].str;
        if (result == "valid") {
          ASSERT_EQ(rc, 0) << where;
          EXPECT_EQ(cipher_test::ToHex(shared.Bytes(), static_cast<size_t>(shared.Length())), expected) << where;
        } else if (result == "invalid") {
          EXPECT_NE(rc, 0) << where;
        } else if (rc == 0) {
          EXPECT_EQ(cipher_test::ToHex(shared.Bytes(), static_cast<size_t>(shared.Length())), expected) << where;
        }
      }
    }
    EXPECT_EQ(cases, root["numberOfTests"].Int()) << f.file;
  }
}

}  // namespace
}  // namespace velquor

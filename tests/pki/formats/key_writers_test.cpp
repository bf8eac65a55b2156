// The key writers: public and private key containers read back by openssl,
// PKCS#1 in both forms, the refusal of records with a component missing,
// the Edwards OneAsymmetricKey with its [1] BIT STRING, and the XML key
// values written from a copy of the key.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/pubkey/dsa_key.h"
#include "file_test_dir.h"
#include "pki/formats/certificate_formats.h"
#include "pki/x509/asymmetric_key.h"
#include "pki/pki_test_support.h"

namespace velquor {
namespace {

using pki_test::Bytes;

class KeyWriters : public FileTestDir {
 protected:
  // A fresh openssl key of the genpkey algorithm, read with the PEM reader.
  std::string MakeKey(const std::string& algorithm, AsymmetricKey& key) {
    const std::string pem = Path("key.pem");
    pki_test::Run("openssl genpkey " + algorithm + " -out " + pem);
    const std::string text = ReadFile(pem);
    EXPECT_EQ(CertificateFormats::ReadPemKey(key, text.c_str()), 0) << algorithm;
    return pem;
  }
};

const char* const kAlgorithms[] = {"-algorithm RSA -pkeyopt rsa_keygen_bits:2048",
                                   "-paramfile DSAPARAMS",
                                   "-algorithm EC -pkeyopt ec_paramgen_curve:P-256",
                                   "-algorithm EC -pkeyopt ec_paramgen_curve:P-521",
                                   "-algorithm ED25519",
                                   "-algorithm ED448",
                                   "-algorithm X25519",
                                   "-algorithm X448"};

TEST_F(KeyWriters, ContainersReadByOpenssl) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl not installed";
  const std::string params = Path("dsa.params");
  pki_test::Run("openssl genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:2048 -out " + params);
  for (std::string algorithm : kAlgorithms) {
    if (algorithm.find("DSAPARAMS") != std::string::npos) algorithm.replace(algorithm.find("DSAPARAMS"), 9, params);
    SCOPED_TRACE(algorithm);
    AsymmetricKey key;
    const std::string pem = MakeKey(algorithm, key);
    const std::string expectedPublic = pki_test::Run("openssl pkey -in " + pem + " -pubout -text -noout");
    const std::string expectedPrivate = pki_test::Run("openssl pkey -in " + pem + " -text -noout");
    ASSERT_FALSE(expectedPublic.empty());

    for (int format : {0, 1}) {
      ByteString spki;
      const std::string inform = format == 0 ? " -inform DER" : "";
      ASSERT_EQ(CertificateFormats::EncodePublicKey(key, spki, format), 0);
      if (format == 1) {
        EXPECT_EQ(Bytes(spki).rfind("-----BEGIN PUBLIC KEY-----\r\n", 0), 0u);
      }
      EXPECT_EQ(pki_test::OpensslOnBytes("openssl pkey -pubin" + inform + " -in {} -text -noout", Bytes(spki)),
                expectedPublic);
      ByteString pkcs8;
      ASSERT_EQ(CertificateFormats::EncodePrivateKey(key, pkcs8, format), 0);
      if (format == 1) {
        EXPECT_EQ(Bytes(pkcs8).rfind("-----BEGIN PRIVATE KEY-----\r\n", 0), 0u);
      }
      EXPECT_EQ(pki_test::OpensslOnBytes("openssl pkey" + inform + " -in {} -text -noout", Bytes(pkcs8)),
                expectedPrivate);
    }
    if (key.type != AsymmetricKey::kRsa) continue;
    // PKCS#1 in both forms.
    ByteString privatePkcs1;
    ASSERT_EQ(CertificateFormats::EncodeRsaKey(key.rsa, 1, privatePkcs1), 0);
    EXPECT_EQ(Bytes(privatePkcs1).rfind("-----BEGIN RSA PRIVATE KEY-----\r\n", 0), 0u);
    EXPECT_NE(pki_test::OpensslOnBytes("openssl rsa -in {} -check -noout", Bytes(privatePkcs1)).find("RSA key ok"),
              std::string::npos);
    RsaKey publicRsa;
    ASSERT_EQ(key.GetRsaKey(publicRsa, 1), 0);
    ByteString publicPkcs1;
    ASSERT_EQ(CertificateFormats::EncodeRsaKey(publicRsa, 1, publicPkcs1), 0);
    EXPECT_EQ(Bytes(publicPkcs1).rfind("-----BEGIN RSA PUBLIC KEY-----\r\n", 0), 0u);
    EXPECT_EQ(pki_test::OpensslOnBytes("openssl pkey -pubin -in {} -text -noout", Bytes(publicPkcs1)),
              expectedPublic);
  }
}

TEST(KeyWriterRefusals, IncompleteRecordsAreNotWritten) {
  RsaKey partial;
  partial.n.Assign("\xC5\x01", 2);
  partial.e.Assign("\x03", 1);
  partial.d.Assign("\x77", 1);
  ByteString out;
  out.Assign("kept");
  // d alone is no RSAPrivateKey, a modulus without exponent no public key.
  EXPECT_EQ(CertificateFormats::EncodeRsaKey(partial, 0, out), 445);
  partial.d.Clear();
  partial.e.Clear();
  EXPECT_EQ(CertificateFormats::EncodeRsaKey(partial, 1, out), 445);
  EXPECT_EQ(CertificateFormats::EncodeRsaKeyXml(partial, 0, out), 445);
  DsaKey dsa;
  dsa.p.Assign("\x17", 1);
  dsa.x.Assign("\x05", 1);
  EXPECT_EQ(CertificateFormats::EncodeDsaKey(dsa, 0, out), 445);
  EXPECT_EQ(CertificateFormats::EncodeDsaKeyInfo(dsa, out), 445);
  EXPECT_EQ(Bytes(out), "kept");

  AsymmetricKey publicOnly;
  publicOnly.type = AsymmetricKey::kEdwards;
  publicOnly.edwards.curveIndex = EcKey::kEd25519;
  publicOnly.edwards.rawPublicKey.Assign(std::string(32, '\x09').data(), 32);
  EXPECT_EQ(CertificateFormats::EncodePrivateKey(publicOnly, out, 1), 290);
  EXPECT_EQ(Bytes(out), "kept");
  AsymmetricKey none;
  EXPECT_EQ(CertificateFormats::EncodePublicKey(none, out, 0), 1424);
}

TEST_F(KeyWriters, EdwardsKeyWithItsPublicKey) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl not installed";
  for (const char* algorithm : {"-algorithm ED25519", "-algorithm X448"}) {
    SCOPED_TRACE(algorithm);
    AsymmetricKey key;
    MakeKey(algorithm, key);
    ASSERT_FALSE(key.edwards.rawPublicKey.IsEmpty());
    ByteString der;
    ASSERT_EQ(CertificateFormats::EncodeEdwardsKeyInfo(key.edwards, der, 1), 0);
    // Version 1, then [1] as a BIT STRING: tag 81, length, unused bits 0.
    const std::string bytes = Bytes(der);
    EXPECT_EQ(pki_test::ElementAt(bytes, {0}), std::string("\x02\x01\x01", 3));
    const int width = key.edwards.rawPublicKey.Length();
    const std::string tail = bytes.substr(bytes.size() - width - 3);
    EXPECT_EQ(tail.substr(0, 3), std::string("\x81") + static_cast<char>(width + 1) + std::string(1, '\0'));
    EXPECT_EQ(tail.substr(3), Bytes(key.edwards.rawPublicKey));
    AsymmetricKey read;
    ASSERT_EQ(CertificateFormats::ReadPkcs8PrivateKey(read, der.Data(), der.Length(), 0, 0, nullptr), 0);
    EXPECT_TRUE(read.Equals(key));
    // The default form is version 0 without the public key.
    ASSERT_EQ(CertificateFormats::EncodeEdwardsKeyInfo(key.edwards, der), 0);
    EXPECT_EQ(pki_test::ElementAt(Bytes(der), {0}), std::string("\x02\x01\x00", 3));
  }
}

TEST_F(KeyWriters, XmlValuesFromACopy) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl not installed";
  const std::string params = Path("dsa.params");
  pki_test::Run("openssl genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:1024 -out " + params);
  for (const std::string& algorithm : {std::string("-algorithm RSA -pkeyopt rsa_keygen_bits:1024"),
                                      "-paramfile " + params}) {
    SCOPED_TRACE(algorithm);
    AsymmetricKey key;
    MakeKey(algorithm, key);
    // Components stored without their leading zero bytes, some shorter than
    // their field: the writer pads them in its output only.
    auto components = [](AsymmetricKey& k) {
      return std::vector<ByteString*>{&k.rsa.n,  &k.rsa.e,    &k.rsa.d, &k.rsa.p, &k.rsa.q, &k.rsa.dP, &k.rsa.dQ,
                                      &k.rsa.qInv, &k.dsa.p, &k.dsa.q, &k.dsa.g, &k.dsa.y, &k.dsa.x};
    };
    for (ByteString* value : components(key)) {
      while (value->Length() > 0 && value->Bytes()[0] == 0) value->DropFront(1);
    }
    const bool rsa = key.type == AsymmetricKey::kRsa;
    if (rsa) {
      key.rsa.qInv.DropFront(1);  // now below half the modulus width
    }
    AsymmetricKey before;
    ASSERT_EQ(before.CopyFrom(key), 0);
    ByteString xml;
    xml.Assign("<Keys>");
    ASSERT_EQ(rsa ? CertificateFormats::EncodeRsaKeyXml(key.rsa, 1, xml)
                  : CertificateFormats::EncodeDsaKeyXml(key.dsa, 1, xml),
              0);
    xml.AppendText("</Keys>");
    const auto now = components(key);
    const auto then = components(before);
    for (std::size_t i = 0; i < now.size(); ++i) EXPECT_TRUE(now[i]->Equals(*then[i])) << i;
    EXPECT_EQ(Bytes(xml).rfind(rsa ? "<Keys><RSAKeyValue><Modulus>" : "<Keys><DSAKeyValue><P>", 0), 0u);
    if (rsa) {
      // qInv went out at half the modulus width: 64 bytes, 88 Base64 characters.
      const std::string text = Bytes(xml);
      const std::size_t at = text.find("<InverseQ>") + 10;
      EXPECT_EQ(text.find("</InverseQ>") - at, 88u);
    }
    PackedStringList certificates;
    LazyPointerArray<AsymmetricKey> keys;
    ASSERT_EQ(CertificateFormats::ReadXmlKeys(xml.CStr(), certificates, keys), 0);
    ASSERT_EQ(keys.Count(), 1);
    // The values come back at their field widths.
    ASSERT_EQ(keys.At(0)->CompleteKey(), 0);
    EXPECT_TRUE(keys.At(0)->Equals(key) || !rsa);
    if (!rsa) {
      EXPECT_EQ(keys.At(0)->dsa.x.Length(), keys.At(0)->dsa.q.Length());
      EXPECT_EQ(keys.At(0)->dsa.y.Length(), keys.At(0)->dsa.p.Length());
    }
  }
}

}  // namespace
}  // namespace velquor

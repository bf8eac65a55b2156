// PKCS#11 token references: blocks of 14 and 15 fields encoded by openssl,
// holding a certificate or a public key, with either line end; the refusals;
// and the module path kept as text, never loaded.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "file_test_dir.h"
#include "pki/formats/certificate_formats.h"
#include "pki/store/store_entry_records.h"
#include "pki/x509/x509_codec.h"
#include "pki/pki_test_support.h"
#include "pki/security_key_fixture.h"

namespace velquor {
namespace {

using pki_test::Bytes;
using pki_test::Run;

const char* const kFields[] = {
    "PKCS11_SLOT_ID",          "PKCS11_SLOT_DESC",          "PKCS11_MANUFACTURER_ID",
    "PKCS11_HARDWARE_VERSION", "PKCS11_FIRMWARE_VERSION",   "PKCS11_TOKEN_LABEL",
    "PKCS11_TOKEN_MANUFACTURER_ID", "PKCS11_TOKEN_MODEL",   "PKCS11_SERIAL_NUMBER",
    "PKCS11_PUBLIC_KEY_PEM",   "PKCS11_KEY_ID",             "PKCS11_CERT_NAME",
    "PKCS11_PRIVATE_KEY_HANDLE", "PKCS11_PUBLIC_KEY_HANDLE", "PKCS11_CERT_SUBJECT",
};

class SecurityKeyTest : public FileTestDir {
 protected:
  void SetUp() override {
    FileTestDir::SetUp();
    if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl missing";
    const std::string leaf = pki_test::DataPath("certs/leaf.der");
    certificatePem = pki_test::Run("openssl x509 -inform DER -in " + leaf);
    publicKeyPem = pki_test::Run("openssl x509 -inform DER -noout -pubkey -in " + leaf);
    ASSERT_FALSE(certificatePem.empty());
    ASSERT_FALSE(publicKeyPem.empty());
  }

  // The values of the fields, the public-key field holding pem.
  std::vector<std::string> Values(int count, const std::string& pem) const {
    std::vector<std::string> values;
    for (int i = 0; i < count; ++i) values.push_back(std::string("value of ") + kFields[i]);
    values[9] = pem;
    return values;
  }

  // The reference text with the line end given.
  std::string Reference(const std::string& modulePath, const std::vector<std::string>& values,
                        const char* lineEnd) const {
    const std::string text = security_key_test::ReferenceText(Path(""), modulePath, values);
    EXPECT_FALSE(text.empty());
    std::string out;
    for (char c : text) {
      if (c == '\r') continue;
      if (c == '\n') {
        out += lineEnd;
      } else {
        out += c;
      }
    }
    return out;
  }

  std::string certificatePem, publicKeyPem;
};

TEST_F(SecurityKeyTest, FieldsCertificateAndKey) {
  Certificate leaf;
  const std::string der = pki_test::ReadFixture("certs/leaf.der");
  ASSERT_EQ(X509Codec::DecodeCertificate(der.data(), static_cast<int32_t>(der.size()), leaf), 0);
  struct Case {
    int fields;
    bool withCertificate;
    const char* lineEnd;
  };
  for (const Case& c : {Case{14, true, "\n"}, Case{15, true, "\r\n"}, Case{14, false, "\r\n"}, Case{15, false, "\r"}}) {
    SCOPED_TRACE(std::to_string(c.fields) + (c.withCertificate ? " certificate" : " public key"));
    const auto values = Values(c.fields, c.withCertificate ? certificatePem : publicKeyPem);
    SecurityKeyStore reference;
    ASSERT_EQ(reference.Load(Reference("/opt/token/module.so", values, c.lineEnd).c_str()), 0);
    ASSERT_EQ(reference.fieldNames.Count(), c.fields + 1);
    EXPECT_STREQ(reference.fieldNames.GetItem(0), "PKCS11_DLL_PATH");
    EXPECT_STREQ(reference.Field("PKCS11_DLL_PATH"), "/opt/token/module.so");
    for (int i = 0; i < c.fields; ++i) {
      EXPECT_STREQ(reference.fieldNames.GetItem(i + 1), kFields[i]);
      EXPECT_EQ(std::string(reference.fieldValues.GetItem(i + 1), reference.fieldValues.GetItemLength(i + 1)),
                values[i]);
    }
    EXPECT_STREQ(reference.Field("PKCS11_CERT_SUBJECT"), c.fields == 15 ? "value of PKCS11_CERT_SUBJECT" : "");
    // The key is that of the certificate either way; the certificate is
    // there only when the field held one.
    EXPECT_TRUE(reference.key.Equals(leaf.tbs.subjectPublicKeyInfo.key));
    EXPECT_EQ(Bytes(reference.encoded), c.withCertificate ? der : "");
    EXPECT_STREQ(reference.key.GetAttribute("PKCS11_KEY_ID"), "value of PKCS11_KEY_ID");
    EXPECT_STREQ(reference.key.GetAttribute("PKCS11_DLL_PATH"), "/opt/token/module.so");

    SecurityKeyStore* copy = reference.Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->Field("PKCS11_TOKEN_LABEL"), "value of PKCS11_TOKEN_LABEL");
    EXPECT_TRUE(copy->key.Equals(reference.key));
    delete copy;
  }
}

TEST_F(SecurityKeyTest, Refusals) {
  const std::string thirteen = Reference("/opt/module.so", Values(13, publicKeyPem), "\n");
  const std::string badKey = Reference("/opt/module.so", Values(14, "no key here"), "\n");
  struct Case {
    const char* what;
    const char* text;
    int code;
  };
  const Case cases[] = {
      {"null text", nullptr, 202},
      {"empty text", "", 202},
      {"no line end", "/opt/module.so", 202},
      {"no block after the path", "/opt/module.so\nnothing else\n", 1424},
      {"thirteen fields", thirteen.c_str(), 202},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SecurityKeyStore reference;
    EXPECT_EQ(reference.Load(c.text), c.code);
  }
  // A public-key field that holds no key fails with the key reader's code;
  // the fields read before stay.
  SecurityKeyStore reference;
  EXPECT_NE(reference.Load(badKey.c_str()), 0);
  EXPECT_EQ(reference.fieldNames.Count(), 15);
}

// The module path names a real shared object; reading the reference leaves
// it unmapped.
TEST_F(SecurityKeyTest, ModuleIsNeverLoaded) {
  const std::string module = pki_test::Run("sh -c 'ls /usr/lib/*/libp11-kit.so.0 /usr/lib/libp11-kit.so.0 | head -1'");
  if (module.empty()) GTEST_SKIP() << "no PKCS#11 module on this machine";
  const std::string path = module.substr(0, module.find('\n'));
  SecurityKeyStore reference;
  ASSERT_EQ(reference.Load(Reference(path, Values(14, certificatePem), "\n").c_str()), 0);
  EXPECT_EQ(std::string(reference.Field("PKCS11_DLL_PATH")), path);
  std::ifstream maps("/proc/self/maps");
  std::stringstream mapped;
  mapped << maps.rdbuf();
  EXPECT_EQ(mapped.str().find("libp11-kit"), std::string::npos);
}

}  // namespace
}  // namespace velquor

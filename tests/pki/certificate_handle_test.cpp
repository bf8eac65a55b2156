// The certificate handle: store types and their test, the password road,
// Reset releasing platform objects, deep copies and the property answers
// of a selected certificate against openssl.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/containers/owned_element.h"
#include "pki/formats/certificate_formats.h"
#include "pki/store/certificate_handle.h"
#include "store_test_support.h"

namespace velquor {
namespace {

using store_test::LoadCertificate;
using store_test::LoadPfx;

TEST(CertificateHandleStoreTypes, CheckStoreTypeTable) {
  struct Row {
    int requested;
    const char* name;
    bool file;
    std::set<int> accepted;  // empty with anyDetected false: nothing is accepted
    bool anyDetected;
  };
  const std::vector<Row> rows = {
      {0, "User", false, {}, true},          {1, "Machine", false, {}, true},
      {2, "PFX", true, {2}, false},          {3, "PFX", false, {3}, false},
      {4, "JKS", true, {}, false},           {5, "JKS", false, {}, false},
      {6, "PEM", true, {6, 8, 13}, false},   {7, "PEM", false, {7, 9, 10}, false},
      {8, "Public Key", true, {6, 8, 13}, false}, {9, "Public Key", false, {7, 9, 10}, false},
      {10, "SSH Public Key", false, {7, 9, 10}, false}, {11, "P7B", true, {11}, false},
      {12, "P7B", false, {12}, false},       {13, "SSH Public Key", true, {6, 8, 13}, false},
      {14, "PPK", true, {14}, false},        {15, "PPK", false, {15}, false},
      {16, "XML", true, {16}, false},        {17, "XML", false, {17}, false},
      {18, "JWK", true, {18}, false},        {19, "JWK", false, {19}, false},
      {20, "Unknown", false, {20, 23}, false}, {21, "Unknown", true, {}, false},
      {22, "Unknown", false, {}, false},     {23, "Unknown", false, {20, 23}, false},
      {99, "Auto", true, {}, true},
      {24, "Unknown", false, {}, false},     {-1, "Unknown", false, {}, false},
  };
  CertificateHandle handle;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.requested);
    EXPECT_STREQ(CertificateFormats::StoreTypeName(row.requested), row.name);
    EXPECT_EQ(CertificateFormats::IsFileStoreType(row.requested), row.file ? 1 : 0);
    for (int detected : {0, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 31, 32, 99}) {
      handle.store.detectedType = detected;
      handle.lastErrorText.Clear();
      const bool accepted = row.anyDetected || row.accepted.count(detected) != 0;
      ASSERT_EQ(handle.CheckStoreType(row.requested), accepted ? 0 : 271) << "detected " << detected;
      EXPECT_STREQ(handle.lastErrorText.CStr(),
                   accepted ? "" : "The certificate store could not be opened (0x80092002).");
    }
  }
}

TEST(CertificateHandlePassword, PendingAndLastOpened) {
  CertificateHandle handle;
  ASSERT_EQ(handle.SetStorePassword("secret", -1), 0);
  EXPECT_STREQ(handle.storePassword.CStr(), "secret");
  EXPECT_STREQ(handle.GetStorePassword(), "");  // nothing opened yet
  ASSERT_EQ(handle.SetStorePassword("secretive", 4), 0);
  EXPECT_STREQ(handle.storePassword.CStr(), "secr");
  const char withNul[] = {'a', '\0', 'b'};
  ASSERT_EQ(handle.SetStorePassword(withNul, 3), 0);
  EXPECT_EQ(handle.storePassword.Length(), 3);
  handle.store.password.Assign("opened with");
  EXPECT_STREQ(handle.GetStorePassword(), "opened with");
  ASSERT_EQ(handle.SetStorePassword(nullptr, 5), 0);
  EXPECT_TRUE(handle.storePassword.IsEmpty());
  EXPECT_STREQ(handle.GetStorePassword(), "opened with");
}

struct FakePlatform {
  static inline std::vector<PlatformObjectRef> released;
  static inline std::vector<PlatformObjectRef> deletedKeychains;
  static void Release(PlatformObjectRef object) { released.push_back(object); }
  static void DeleteKeychain(PlatformObjectRef keychain) { deletedKeychains.push_back(keychain); }
};

class CertificateHandlePlatform : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = PlatformObjects();
    PlatformObjects() = {FakePlatform::Release, FakePlatform::DeleteKeychain};
    FakePlatform::released.clear();
    FakePlatform::deletedKeychains.clear();
  }
  void TearDown() override { PlatformObjects() = saved_; }
  static void Fill(CertificateHandle& handle) {
    handle.platformIdentity = &objects_[0];
    handle.platformPrivateKey = &objects_[1];
    handle.platformCertificates = &objects_[2];
    handle.temporaryKeychain = &objects_[3];
  }
  static inline int objects_[4];
  PlatformObjectFunctions saved_{};
};

TEST_F(CertificateHandlePlatform, ResetAndDestructionReleaseEachObjectOnce) {
  {
    CertificateHandle handle;
    Fill(handle);
    handle.storeType = 3;
    handle.storeData.Assign("bytes");
    handle.subject.Assign("CN=x");
    handle.encoded.Assign("der");
    handle.SetStorePassword("pw", -1);
    Certificate leaf;
    ASSERT_TRUE(LoadCertificate("leaf.der", leaf));
    ASSERT_EQ(handle.store.AddCertificate(leaf), 0);
    ASSERT_EQ(handle.Reset(), 0);
    EXPECT_EQ(FakePlatform::released,
              (std::vector<PlatformObjectRef>{&objects_[0], &objects_[1], &objects_[2], &objects_[3]}));
    EXPECT_EQ(FakePlatform::deletedKeychains, std::vector<PlatformObjectRef>{&objects_[3]});
    EXPECT_EQ(handle.platformIdentity, nullptr);
    EXPECT_EQ(handle.temporaryKeychain, nullptr);
    EXPECT_EQ(handle.storeType, 0);
    EXPECT_TRUE(handle.storeData.IsEmpty() && handle.subject.IsEmpty() && handle.encoded.IsEmpty());
    EXPECT_TRUE(handle.storePassword.IsEmpty());
    EXPECT_EQ(handle.store.entries.Count(), 0);
    ASSERT_EQ(handle.Reset(), 0);  // nothing is released twice
    EXPECT_EQ(FakePlatform::released.size(), 4u);
    Fill(handle);
    handle.platformPrivateKey = nullptr;
  }
  EXPECT_EQ(FakePlatform::released.size(), 7u);
  EXPECT_EQ(FakePlatform::deletedKeychains.size(), 2u);
}

TEST_F(CertificateHandlePlatform, CopyIsDeepAndLeavesPlatformObjects) {
  CertificateHandle original;
  Pkcs12Store pfx;
  ASSERT_TRUE(LoadPfx("leaf_named.p12", "", false, pfx));
  ASSERT_EQ(original.store.AddPkcs12(pfx), 0);
  original.store.password.Assign("opened");
  original.storeType = 3;
  original.storeData.Assign("pfx bytes");
  original.subject.Assign("O=Velquor Tests, CN=store.example.com");
  original.SetStorePassword("next", -1);
  original.encoded.Assign("der");
  original.scratchText.Assign("scratch");
  Fill(original);

  CertificateHandle* copy = original.Clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->platformIdentity, nullptr);
  EXPECT_EQ(copy->temporaryKeychain, nullptr);
  original.store.entries.At(0)->pkcs12->certificates.At(0)->tbs.issuer.Assign("CN=changed");
  original.Reset();
  EXPECT_EQ(FakePlatform::released.size(), 4u);

  EXPECT_EQ(copy->storeType, 3);
  EXPECT_STREQ(copy->GetStore(), "pfx bytes");
  EXPECT_EQ(copy->GetStoreLength(), 9);
  EXPECT_STREQ(copy->GetSubject(), "O=Velquor Tests, CN=store.example.com");
  EXPECT_STREQ(copy->storePassword.CStr(), "next");
  EXPECT_STREQ(copy->GetStorePassword(), "opened");
  EXPECT_STREQ(copy->encoded.CStr(), "der");
  EXPECT_STREQ(copy->scratchText.CStr(), "scratch");
  EXPECT_STREQ(copy->GetIssuer(), "O=Velquor Tests, CN=Store Intermediate");
  EXPECT_EQ(copy->GetPrivateKeyAvailable(), 1);
  DeleteOwned(copy);
  EXPECT_EQ(FakePlatform::released.size(), 4u);
}

TEST(CertificateHandleProperties, SelectedCertificateAgainstOpenssl) {
  CertificateHandle handle;
  Pkcs12Store pfx;
  ASSERT_TRUE(LoadPfx("leaf_named.p12", "", false, pfx));
  ASSERT_EQ(handle.store.AddPkcs12(pfx), 0);
  ASSERT_EQ(handle.store.SelectBySubject("*"), 0);

  EXPECT_STREQ(handle.GetIssuer(), "O=Velquor Tests, CN=Store Intermediate");
  EXPECT_EQ(handle.GetSerialNumber(), store_test::OpensslHex("leaf.der", "-serial"));
  EXPECT_EQ(handle.GetThumbprintSHA1(), store_test::OpensslHex("leaf.der", "-fingerprint -sha1"));
  EXPECT_EQ(handle.GetThumbprintSHA256(), store_test::OpensslHex("leaf.der", "-fingerprint -sha256"));
  EXPECT_EQ(handle.GetThumbprintMD5(), store_test::OpensslHex("leaf.der", "-fingerprint -md5"));
  EXPECT_STREQ(handle.GetVersion(), "V3");
  EXPECT_STREQ(handle.GetSignatureAlgorithm(), "RSA_SHA256RSA");
  EXPECT_STREQ(handle.GetPublicKeyAlgorithm(), "RSA_RSA");
  EXPECT_EQ(handle.GetPublicKeyLength(), 2048);
  EXPECT_TRUE(handle.IsRsaKey());
  EXPECT_EQ(handle.GetPrivateKeyAvailable(), 1);
  EXPECT_STREQ(handle.GetPrivateKeyContainer(), "");
  ASSERT_EQ(handle.GetExtensionCount(), 3);  // basicConstraints, subject and authority key ids
  EXPECT_STREQ(handle.GetExtensionOid(0), "2.5.29.19");
  char* value = nullptr;
  int length = -1;
  handle.GetExtensionValue(0, &value, &length);
  EXPECT_EQ(std::string(value, static_cast<std::size_t>(length)), std::string("\x04\x02\x30\x00", 4));
  handle.GetExtensionValue(3, &value, &length);
  EXPECT_EQ(length, 0);
  EXPECT_STREQ(handle.GetExtensionOid(-1), "");
  EXPECT_EQ(handle.GetExtensionCritical(3), 0);
  EXPECT_NE(std::string(handle.GetEffectiveDate()).find("-20"), std::string::npos);
  ByteString der;
  ASSERT_EQ(handle.GetEncodedDer(der), 0);
  EXPECT_EQ(store_test::Bytes(der), store_test::StoreFixture("leaf.der"));

  // PEM texts that openssl reads back as the same certificate and keys.
  const std::string pem = handle.GetCertificatePem();
  EXPECT_EQ(pki_test::OpensslOnBytes("openssl x509 -outform DER -in {}", pem), store_test::StoreFixture("leaf.der"));
  char* encoded = nullptr;
  int encodedLength = 0;
  ASSERT_EQ(handle.GetEncoded(&encoded, &encodedLength), 0);
  EXPECT_EQ(std::string(encoded, static_cast<std::size_t>(encodedLength)), pem);
  const std::string leafModulus =
      store_test::Run("openssl rsa -inform DER -noout -modulus -in " + store_test::StorePath("leaf.key.der"));
  ASSERT_FALSE(leafModulus.empty());
  const std::string publicPem = handle.GetPublicKey();
  EXPECT_NE(publicPem.find("-----BEGIN PUBLIC KEY-----"), std::string::npos);
  EXPECT_EQ(pki_test::OpensslOnBytes("openssl rsa -pubin -noout -modulus -in {}", publicPem), leafModulus);
  EXPECT_EQ(pki_test::OpensslOnBytes("openssl rsa -noout -modulus -in {}", handle.GetPrivateKey()), leafModulus);

  // The root inside the same PFX: its own public key, no private key.
  ASSERT_EQ(handle.store.SelectBySubject("CN=Store Root"), 0);
  EXPECT_EQ(handle.GetPrivateKeyAvailable(), 0);
  EXPECT_STREQ(handle.GetPrivateKey(), "");
  EXPECT_EQ(handle.GetUsageFlags(), 0);

  // A version field above 2 has no name.
  handle.store.X509()->tbs.version = 3;
  EXPECT_STREQ(handle.GetVersion(), "");
}

TEST(CertificateHandleProperties, EmptyAnswers) {
  CertificateHandle handle;
  EXPECT_STREQ(handle.GetSubject(), "");
  EXPECT_STREQ(handle.GetIssuer(), "");
  EXPECT_STREQ(handle.GetSerialNumber(), "00");
  EXPECT_STREQ(handle.GetVersion(), "");
  EXPECT_STREQ(handle.GetThumbprintSHA1(), "");
  EXPECT_STREQ(handle.GetEffectiveDate(), "");
  EXPECT_STREQ(handle.GetPublicKeyAlgorithm(), "");
  EXPECT_STREQ(handle.GetSubjectAltNames(0), "");
  EXPECT_STREQ(handle.GetUsage(), "");
  EXPECT_EQ(handle.GetPublicKeyLength(), 0);
  EXPECT_EQ(handle.GetUsageFlags(), 0);
  EXPECT_EQ(handle.GetKeyType(), 0);
  EXPECT_EQ(handle.GetPrivateKeyAvailable(), 0);
  EXPECT_EQ(handle.GetExtensionCount(), 0);
  EXPECT_EQ(handle.GetStoreType(), 0);
  EXPECT_STREQ(handle.GetCertificatePem(), "");
  EXPECT_STREQ(handle.GetPublicKey(), "");
  EXPECT_STREQ(handle.GetPrivateKey(), "");
  char* encoded = nullptr;
  int encodedLength = -1;
  EXPECT_EQ(handle.GetEncoded(&encoded, &encodedLength), 0);
  EXPECT_EQ(encodedLength, 0);
  ByteString der;
  der.Assign("kept");
  EXPECT_EQ(handle.GetEncodedDer(der), 0);
  EXPECT_STREQ(der.CStr(), "kept");

  // A PKCS#11 reference tells its private key by the handle attribute.
  struct Row {
    const char* attribute;
    int available;
  };
  for (const Row& row : {Row{nullptr, 0}, Row{"0", 0}, Row{"", 0}, Row{"17", 1}}) {
    CertificateHandle token;
    SecurityKeyStore reference;
    ASSERT_TRUE(LoadCertificate("leaf.der", reference));
    if (row.attribute != nullptr) reference.key.SetAttribute("PKCS11_PRIVATE_KEY_HANDLE", row.attribute);
    ASSERT_EQ(token.store.AddSecurityKey(reference), 0);
    EXPECT_EQ(token.GetPrivateKeyAvailable(), row.available) << (row.attribute ? row.attribute : "none");
  }
}

}  // namespace
}  // namespace velquor

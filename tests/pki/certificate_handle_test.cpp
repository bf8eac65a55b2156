// The certificate handle: store types and their test, the password road,
// Reset releasing platform objects, deep copies and the property answers
// of a selected certificate against openssl.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "foundation/containers/owned_element.h"
#include "pki/formats/certificate_formats.h"
#include "pki/store/certificate_handle.h"
#include "fake_platform_security.h"
#include "store_test_support.h"

namespace velquor {
namespace {

using store_test::LoadCertificate;
using store_test::LoadPfx;

// Checks each requested store type against a list of detected ones. CheckStoreType compares the
// request with store.detectedType, which the test sets by hand, so no store has to be opened.
TEST(CertificateHandleStoreTypes, CheckStoreTypeTable) {
  struct Row {
    int requested;
    const char* name;
    bool file;
    std::set<int> accepted;  // empty with anyDetected false: nothing is accepted
    // Set for 0, 1 and 99, which take whatever was detected; the accepted set is then not
    // consulted.
    bool anyDetected;
  };
  // File and in-memory forms do not mix: a request for 6 takes a detected 6, 8 or 13 but refuses
  // 7, while 7 takes 7, 9 or 10. Types 4 and 5 refuse even themselves, and 20 and 23 take each
  // other. The last two rows lie just outside the numbered range, at 24 and -1.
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
  // One handle serves all rows, so each round sets the detected type and clears the error text
  // first; otherwise the text of a refusal could still be there when the next pair is accepted.
  CertificateHandle handle;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.requested);
    EXPECT_STREQ(CertificateFormats::StoreTypeName(row.requested), row.name);
    EXPECT_EQ(CertificateFormats::IsFileStoreType(row.requested), row.file ? 1 : 0);
    // 31, 32 and 99 stand in no row's accepted set, so they pass only where anyDetected is true.
    for (int detected : {0, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 31, 32, 99}) {
      handle.store.detectedType = detected;
      handle.lastErrorText.Clear();
      const bool accepted = row.anyDetected || row.accepted.count(detected) != 0;
      // A refusal is 271 together with the fixed text below; an accepted pair must leave the text
      // empty. For a request of 2, a detected 2 gives 0 and a detected 3 gives 271.
      ASSERT_EQ(handle.CheckStoreType(row.requested), accepted ? 0 : 271) << "detected " << detected;
      EXPECT_STREQ(handle.lastErrorText.CStr(),
                   accepted ? "" : "The certificate store could not be opened (0x80092002).");
    }
  }
}

// Two passwords are kept apart: SetStorePassword fills storePassword, the one for the next
// opening, while GetStorePassword answers from store.password, the one the store was opened with.
TEST(CertificateHandlePassword, PendingAndLastOpened) {
  CertificateHandle handle;
  // A length of -1 takes the text up to its NUL.
  ASSERT_EQ(handle.SetStorePassword("secret", -1), 0);
  EXPECT_STREQ(handle.storePassword.CStr(), "secret");
  EXPECT_STREQ(handle.GetStorePassword(), "");  // nothing opened yet
  // An explicit length cuts the text: 4 of "secretive" leaves "secr".
  ASSERT_EQ(handle.SetStorePassword("secretive", 4), 0);
  EXPECT_STREQ(handle.storePassword.CStr(), "secr");
  const char withNul[] = {'a', '\0', 'b'};
  ASSERT_EQ(handle.SetStorePassword(withNul, 3), 0);
  // With an explicit length a NUL inside the password counts as data, so the length is 3 and not
  // 1.
  EXPECT_EQ(handle.storePassword.Length(), 3);
  handle.store.password.Assign("opened with");
  EXPECT_STREQ(handle.GetStorePassword(), "opened with");
  // A null text clears the pending password whatever the length says, and the opened one stays as
  // it was.
  ASSERT_EQ(handle.SetStorePassword(nullptr, 5), 0);
  EXPECT_TRUE(handle.storePassword.IsEmpty());
  EXPECT_STREQ(handle.GetStorePassword(), "opened with");
}

// Gives the handle made-up platform references and records what is released. The recorder is a
// fixture member, so it outlives the handles in a test body and still sees what their destructors
// release.
class CertificateHandlePlatform : public ::testing::Test {
 protected:
  // The addresses of four ints serve as distinct references, so a test can tell which object was
  // released and in what order.
  static void Fill(CertificateHandle& handle) {
    handle.platformIdentity = &objects_[0];
    handle.platformPrivateKey = &objects_[1];
    handle.platformCertificates = &objects_[2];
    handle.temporaryKeychain = &objects_[3];
  }
  static inline int objects_[4];
  struct Recorder : test::FakePlatformSecurity {
    // Only notes the reference: the keychain here is the address of an int, with no file behind
    // it.
    void DeleteKeychain(PlatformObjectRef keychain) override { deletedKeychains.push_back(keychain); }
  } platform_;
};

// The inner block ends the handle's life, so the counts after it include the destructor's work.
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
    // The order is part of the check: identity, private key, certificates, keychain. The keychain
    // is both deleted and released.
    EXPECT_EQ(platform_.released,
              (std::vector<PlatformObjectRef>{&objects_[0], &objects_[1], &objects_[2], &objects_[3]}));
    EXPECT_EQ(platform_.deletedKeychains, std::vector<PlatformObjectRef>{&objects_[3]});
    EXPECT_EQ(handle.platformIdentity, nullptr);
    EXPECT_EQ(handle.temporaryKeychain, nullptr);
    EXPECT_EQ(handle.storeType, 0);
    EXPECT_TRUE(handle.storeData.IsEmpty() && handle.subject.IsEmpty() && handle.encoded.IsEmpty());
    EXPECT_TRUE(handle.storePassword.IsEmpty());
    EXPECT_EQ(handle.store.entries.Count(), 0);
    // The first Reset set the references to null, so a second one finds nothing to release and the
    // count stays at 4.
    ASSERT_EQ(handle.Reset(), 0);  // nothing is released twice
    EXPECT_EQ(platform_.released.size(), 4u);
    Fill(handle);
    // Leaves three references for the destructor and checks that a null one is skipped: 4 from
    // Reset and 3 here make the 7 below, and the keychain's second deletion makes 2.
    handle.platformPrivateKey = nullptr;
  }
  EXPECT_EQ(platform_.released.size(), 7u);
  EXPECT_EQ(platform_.deletedKeychains.size(), 2u);
}

// A clone takes the data but not the platform references. If both handles held the same
// references, each would release them.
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
  // The original is changed and then emptied after the clone, so the answers checked below must
  // come from data the copy owns.
  original.store.entries.At(0)->pkcs12->certificates.At(0)->tbs.issuer.Assign("CN=changed");
  original.Reset();
  // These four releases come from the original's Reset; the count must still be 4 once the copy is
  // deleted.
  EXPECT_EQ(platform_.released.size(), 4u);

  EXPECT_EQ(copy->storeType, 3);
  EXPECT_STREQ(copy->GetStore(), "pfx bytes");
  EXPECT_EQ(copy->GetStoreLength(), 9);
  EXPECT_STREQ(copy->GetSubject(), "O=Velquor Tests, CN=store.example.com");
  // Both passwords travel with the copy: the pending "next" here and the opened "opened" on the
  // next line.
  EXPECT_STREQ(copy->storePassword.CStr(), "next");
  EXPECT_STREQ(copy->GetStorePassword(), "opened");
  EXPECT_STREQ(copy->encoded.CStr(), "der");
  EXPECT_STREQ(copy->scratchText.CStr(), "scratch");
  EXPECT_STREQ(copy->GetIssuer(), "O=Velquor Tests, CN=Store Intermediate");
  EXPECT_EQ(copy->GetPrivateKeyAvailable(), 1);
  // The caller owns what Clone returns and frees it with DeleteOwned.
  DeleteOwned(copy);
  EXPECT_EQ(platform_.released.size(), 4u);
}

// openssl's "notBefore=Mon DD HH:MM:SS YYYY GMT" as "DD-Mon-YYYY HH:MM:SS".
std::string OpensslDate(const char* option) {
  const std::string line = store_test::Run(std::string("openssl x509 -inform DER -noout ") + option + " -in " +
                                           store_test::StorePath("leaf.der"));
  // Each buffer is one larger than the width that sscanf is given (3 and 8), which leaves room for
  // the NUL.
  char month[4] = {0}, time[9] = {0};
  int day = 0, year = 0;
  const std::size_t eq = line.find('=');
  // All four fields must be read. Otherwise the returned text holds openssl's line, so the
  // comparison fails and shows what came back.
  if (eq == std::string::npos || std::sscanf(line.c_str() + eq + 1, "%3s %d %8s %d", month, &day, time, &year) != 4) {
    return "unreadable: " + line;
  }
  char out[32];
  // openssl pads a one-digit day with a space, which %d skips; %02d then writes it with a zero, so
  // " 5" becomes "05".
  std::snprintf(out, sizeof(out), "%02d-%s-%04d %s", day, month, year, time);
  return out;
}

// The PFX holds more than one certificate, and the getters answer for the selected one. The
// expected values come from openssl reading leaf.der, the same certificate on its own.
TEST(CertificateHandleProperties, SelectedCertificateAgainstOpenssl) {
  CertificateHandle handle;
  Pkcs12Store pfx;
  ASSERT_TRUE(LoadPfx("leaf_named.p12", "", false, pfx));
  ASSERT_EQ(handle.store.AddPkcs12(pfx), 0);
  // "*" selects the leaf here, as the comparisons with leaf.der show.
  ASSERT_EQ(handle.store.SelectBySubject("*"), 0);

  EXPECT_STREQ(handle.GetIssuer(), "O=Velquor Tests, CN=Store Intermediate");
  EXPECT_EQ(handle.GetSerialNumber(), store_test::OpensslHex("leaf.der", "-serial"));
  EXPECT_EQ(handle.GetThumbprintSHA1(), store_test::OpensslHex("leaf.der", "-fingerprint -sha1"));
  EXPECT_EQ(handle.GetThumbprintSHA256(), store_test::OpensslHex("leaf.der", "-fingerprint -sha256"));
  EXPECT_EQ(handle.GetThumbprintMD5(), store_test::OpensslHex("leaf.der", "-fingerprint -md5"));
  // X.509 counts versions from zero, so "V3" stands for a stored 2.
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
  // The value keeps its OCTET STRING header: 04 02 announces two bytes, and 30 00 is an empty
  // SEQUENCE. The explicit 4 is needed because the last byte is zero and would otherwise end the
  // literal early.
  EXPECT_EQ(std::string(value, static_cast<std::size_t>(length)), std::string("\x04\x02\x30\x00", 4));
  // Index 3 is one past the last of three extensions. An index out of range, -1 included, gives an
  // empty or zero answer and no error.
  handle.GetExtensionValue(3, &value, &length);
  EXPECT_EQ(length, 0);
  EXPECT_STREQ(handle.GetExtensionOid(-1), "");
  EXPECT_EQ(handle.GetExtensionCritical(3), 0);
  EXPECT_EQ(handle.GetEffectiveDate(), OpensslDate("-startdate"));
  EXPECT_EQ(handle.GetExpirationDate(), OpensslDate("-enddate"));
  ByteString der;
  ASSERT_EQ(handle.GetEncodedDer(der), 0);
  EXPECT_EQ(store_test::Bytes(der), store_test::StoreFixture("leaf.der"));

  // PEM texts that openssl reads back as the same certificate and keys.
  const std::string pem = handle.GetCertificatePem();
  EXPECT_EQ(pki_test::OpensslOnBytes("openssl x509 -outform DER -in {}", pem), store_test::StoreFixture("leaf.der"));
  char* encoded = nullptr;
  int encodedLength = 0;
  ASSERT_EQ(handle.GetEncoded(&encoded, &encodedLength), 0);
  // GetEncoded returns the PEM text, while GetEncodedDer above gives the binary form.
  EXPECT_EQ(std::string(encoded, static_cast<std::size_t>(encodedLength)), pem);
  const std::string leafModulus =
      store_test::Run("openssl rsa -inform DER -noout -modulus -in " + store_test::StorePath("leaf.key.der"));
  // Without this, an openssl that printed nothing would give empty text on both sides, and the
  // modulus comparisons would pass without testing anything.
  ASSERT_FALSE(leafModulus.empty());
  const std::string publicPem = handle.GetPublicKey();
  EXPECT_NE(publicPem.find("-----BEGIN PUBLIC KEY-----"), std::string::npos);
  // An equal modulus ties the exported PEM to the leaf's key file without depending on how either
  // text is laid out.
  EXPECT_EQ(pki_test::OpensslOnBytes("openssl rsa -pubin -noout -modulus -in {}", publicPem), leafModulus);
  EXPECT_EQ(pki_test::OpensslOnBytes("openssl rsa -noout -modulus -in {}", handle.GetPrivateKey()), leafModulus);

  // The root inside the same PFX: its own public key, no private key.
  ASSERT_EQ(handle.store.SelectBySubject("CN=Store Root"), 0);
  // Availability follows the selected certificate and not the store: the same PFX gave 1 for the
  // leaf.
  EXPECT_EQ(handle.GetPrivateKeyAvailable(), 0);
  EXPECT_STREQ(handle.GetPrivateKey(), "");
  EXPECT_EQ(handle.GetUsageFlags(), 0);

  // A version field above 2 has no name.
  handle.store.X509()->tbs.version = 3;
  EXPECT_STREQ(handle.GetVersion(), "");
}

// With no certificate selected the text getters return empty strings, never null, which
// EXPECT_STREQ would tell apart. The serial number is the exception and reads "00".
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
  EXPECT_STREQ(handle.GetCrlDistributionPoints(), "");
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
  // Starts at -1 so that the 0 below proves GetEncoded wrote the length.
  int encodedLength = -1;
  EXPECT_EQ(handle.GetEncoded(&encoded, &encodedLength), 0);
  EXPECT_EQ(encodedLength, 0);
  ByteString der;
  der.Assign("kept");
  // Returns 0 yet leaves the output untouched, so a caller cannot take 0 as a sign that the buffer
  // was filled.
  EXPECT_EQ(handle.GetEncodedDer(der), 0);
  EXPECT_STREQ(der.CStr(), "kept");

  // A PKCS#11 reference tells its private key by the handle attribute.
  struct Row {
    const char* attribute;
    int available;
  };
  // A missing attribute, "0" and an empty text all mean no private key; "17" means there is one.
  for (const Row& row : {Row{nullptr, 0}, Row{"0", 0}, Row{"", 0}, Row{"17", 1}}) {
    CertificateHandle token;
    SecurityKeyStore reference;
    ASSERT_TRUE(LoadCertificate("leaf.der", reference));
    if (row.attribute != nullptr) reference.key.SetAttribute("PKCS11_PRIVATE_KEY_HANDLE", row.attribute);
    ASSERT_EQ(token.store.AddSecurityKey(reference), 0);
    EXPECT_EQ(token.GetPrivateKeyAvailable(), row.available) << (row.attribute ? row.attribute : "none");
  }
}

// The temporary keychain of the platform identity: one file per handle,
// deleted before the next import, on Reset and when the handle goes.
class CertificateHandleKeychain : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place; the finished name is
    // copied into dir_ only after that.
    char pattern[] = "/tmp/vqkeychain_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    platform_.directory = dir_;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  static void LoadPfxEntry(CertificateHandle& handle) {
    Pkcs12Store pfx;
    ASSERT_TRUE(LoadPfx("leaf_named.p12", "", false, pfx));
    ASSERT_EQ(handle.store.AddPkcs12(pfx), 0);
    ASSERT_EQ(handle.store.SelectBySubject("*"), 0);
  }
  // Counts the entries of the test's own folder, where the fake keeps its keychain files, so the
  // number shows which keychains still exist.
  int KeychainFiles() const {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_)) ++n;
    return n;
  }
  std::string dir_;
  test::FakePlatformSecurity platform_;
};

// Follows one handle through three keychains: the first is deleted by the second import, the
// second by Reset and the third by the destructor, which makes the 3 deletions counted at the end.
TEST_F(CertificateHandleKeychain, FileDeletedOnReimportResetAndDestruction) {
  {
    CertificateHandle handle;
    LoadPfxEntry(handle);
    handle.SetStorePassword("pfx password", -1);
    ASSERT_EQ(handle.CreatePlatformIdentity(), 0);
    ASSERT_NE(handle.platformIdentity, nullptr);
    ASSERT_NE(handle.platformPrivateKey, nullptr);
    ASSERT_NE(handle.temporaryKeychain, nullptr);
    EXPECT_EQ(KeychainFiles(), 1);
    // The import opens the PFX with the pending password set above.
    EXPECT_EQ(platform_.importPassphrases.back(), "pfx password");
    EXPECT_EQ(platform_.importedBytes, store_test::StoreFixture("leaf_named.p12"));
    // The same name again: the import fails unless the old file went first.
    ASSERT_EQ(handle.CreatePlatformIdentity(), 0);
    EXPECT_EQ(platform_.deletedKeychains.size(), 1u);
    EXPECT_EQ(KeychainFiles(), 1);
    ASSERT_EQ(platform_.keychainNames.size(), 2u);
    // The name stays the same for one handle, which is why the old file has to go before the new
    // import.
    EXPECT_EQ(platform_.keychainNames[0], platform_.keychainNames[1]);
    ASSERT_EQ(handle.Reset(), 0);
    EXPECT_EQ(KeychainFiles(), 0);
    // Reset emptied the store, so the entry must be loaded and selected again before another
    // import.
    LoadPfxEntry(handle);
    ASSERT_EQ(handle.CreatePlatformIdentity(), 0);
    EXPECT_EQ(KeychainFiles(), 1);
  }
  EXPECT_EQ(KeychainFiles(), 0);
  EXPECT_EQ(platform_.deletedKeychains.size(), 3u);

  // Two handles never share a keychain.
  CertificateHandle a, b;
  LoadPfxEntry(a);
  LoadPfxEntry(b);
  ASSERT_EQ(a.CreatePlatformIdentity(), 0);
  ASSERT_EQ(b.CreatePlatformIdentity(), 0);
  // Both handles are alive, so two files show that their keychain names differ.
  EXPECT_EQ(KeychainFiles(), 2);
}

TEST_F(CertificateHandleKeychain, PasswordRandomPerKeychainAndNeverShown) {
  CertificateHandle handle;
  LoadPfxEntry(handle);
  ASSERT_EQ(handle.CreatePlatformIdentity(), 0);
  ASSERT_EQ(handle.CreatePlatformIdentity(), 0);
  CertificateHandle other;
  LoadPfxEntry(other);
  ASSERT_EQ(other.CreatePlatformIdentity(), 0);
  // The set drops duplicates, so a size of 3 means the three imports, two of them on the same
  // handle, each had a different password.
  const std::set<std::string> passwords(platform_.keychainPasswords.begin(), platform_.keychainPasswords.end());
  EXPECT_EQ(passwords.size(), 3u);
  for (const std::string& password : passwords) {
    EXPECT_EQ(password.size(), 64u);  // 32 random bytes
    EXPECT_EQ(std::string(handle.lastErrorText.CStr()).find(password), std::string::npos);
    EXPECT_EQ(std::string(handle.scratchText.CStr()).find(password), std::string::npos);
  }
}

TEST_F(CertificateHandleKeychain, Base64PfxDecodedBeforeImport) {
  CertificateHandle handle;
  LoadPfxEntry(handle);
  const std::string der = store_test::StoreFixture("leaf_named.p12");
  ByteString text;
  ASSERT_EQ(text.AppendBase64(der.data(), static_cast<int>(der.size()), 1, 64, 0), 0);
  // Puts the Base64 text in place of the entry's binary PFX; the bytes that reach the platform
  // must still equal the binary file.
  ASSERT_EQ(handle.store.CurrentEntry()->pkcs12->pfxData.CopyFrom(text), 0);
  ASSERT_EQ(handle.CreatePlatformIdentity(), 0);
  EXPECT_EQ(platform_.importedBytes, der);
}

// An entry without a PFX makes no identity and no keychain, only an array with its certificate.
// CreatePlatformIdentity still returns 0, so success does not mean that platformIdentity is set.
TEST_F(CertificateHandleKeychain, CertificateAndKeyEntriesMakeNoKeychain) {
  CertificateHandle handle;
  Certificate leaf;
  ASSERT_TRUE(LoadCertificate("leaf.der", leaf));
  ASSERT_EQ(handle.store.AddCertificate(leaf), 0);
  ASSERT_EQ(handle.CreatePlatformIdentity(), 0);
  EXPECT_EQ(handle.platformIdentity, nullptr);
  EXPECT_EQ(handle.temporaryKeychain, nullptr);
  ASSERT_NE(handle.platformCertificates, nullptr);
  const auto& array = test::FakePlatformSecurity::Of(handle.platformCertificates);
  ASSERT_EQ(array.items.size(), 1u);
  EXPECT_EQ(test::FakePlatformSecurity::Of(array.items[0]).data, store_test::StoreFixture("leaf.der"));
  EXPECT_EQ(KeychainFiles(), 0);
}

// Uses no fake platform, unlike the fixtures above. The import then reports
// kPlatformSecurityUnavailable and leaves both references null.
TEST(CertificateHandleUnavailablePlatform, ImportReportsUnavailable) {
  CertificateHandle handle;
  Pkcs12Store pfx;
  ASSERT_TRUE(LoadPfx("leaf_named.p12", "", false, pfx));
  ASSERT_EQ(handle.store.AddPkcs12(pfx), 0);
  EXPECT_EQ(handle.CreatePlatformIdentity(), kPlatformSecurityUnavailable);
  EXPECT_EQ(handle.platformIdentity, nullptr);
  EXPECT_EQ(handle.temporaryKeychain, nullptr);
}

// The distribution points that openssl lists for the certificate, in order.
TEST(CertificateHandleProperties, CrlDistributionPointsAgainstOpenssl) {
  const std::string path = pki_test::DataPath("certs/rsa_sha256.der");
  const std::string listing = store_test::Run("openssl x509 -inform DER -noout -ext crlDistributionPoints -in " + path);
  if (listing.empty()) GTEST_SKIP() << "openssl not installed";
  std::string expected;
  // Each round takes the text from after "URI:" to the end of its line: with the marker at 10 and
  // the line end at 30, 16 characters from 14 on. The next search starts at that line end, so no
  // point is read twice.
  for (std::size_t at = listing.find("URI:"); at != std::string::npos; at = listing.find("URI:", at)) {
    const std::size_t end = listing.find('\n', at);
    if (!expected.empty()) expected += ", ";
    expected += listing.substr(at + 4, end - at - 4);
    at = end;
  }
  // A listing without a single URI would leave the expected text empty and prove nothing, so the
  // test fails here instead.
  ASSERT_FALSE(expected.empty());
  CertificateHandle handle;
  Certificate certificate;
  const std::string der = pki_test::ReadFile(path);
  ASSERT_EQ(certificate.encoded.Assign(der.data(), static_cast<int>(der.size())), 0);
  // Parse reads the encoded bytes assigned just before, and the certificate goes into the store
  // only once it is parsed.
  ASSERT_EQ(certificate.Parse(), 0);
  ASSERT_EQ(handle.store.AddCertificate(certificate), 0);
  EXPECT_EQ(handle.GetCrlDistributionPoints(), expected);
}

}  // namespace
}  // namespace velquor

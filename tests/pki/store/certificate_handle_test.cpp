// The certificate handle: store types and their test, the password road,
// Reset releasing platform objects, deep copies and the property answers
// of a selected certificate against openssl.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/containers/owned_element.h"
#include "pki/formats/certificate_formats.h"
#include "pki/store/certificate_handle.h"
#include "platform/security/platform_tls.h"
#include "fake_platform_security.h"
#include "file_test_dir.h"
#include "fixed_zone.h"
#include "pki/jwk_test_support.h"
#include "pki/security_key_fixture.h"
#include "pki/store_test_support.h"
#include "tool_oracle.h"

namespace velquor {
namespace {

using store_test::LoadCertificate;
using store_test::LoadPfx;

// Tries 25 requested types against 24 detected values on a single handle, so the two fields the
// check reads or writes are set anew before each call. The same rows also pin the name and the
// file flag of the type, which come from static functions and need no handle.
TEST(CertificateHandleStoreTypes, CheckStoreTypeTable) {
  struct Row {
    int requested;
    const char* name;
    bool file;
    std::set<int> accepted;  // empty with anyDetected false: nothing is accepted
    // True for the types that take whatever was detected, so the accepted set beside it stays
    // empty and is not consulted.
    bool anyDetected;
  };
  // File and non-file forms accept separate groups. Requested 6 takes detected 6, 8 and 13 but
  // refuses 7, while requested 7 takes 7, 9 and 10 but refuses 6. Types 21 and 22 refuse even
  // their own number, and 24 and -1 stand for values outside the table, which still need a name
  // and a refusal instead of a bad lookup.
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
    // Holds values that no row requests, such as 31 and 32, so a new detected type does not slip
    // into an accepted group unnoticed. 4 and 5 are not in the list, so the rows for those types
    // show only that the other detected values are refused.
    for (int detected : {0, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 31, 32, 99}) {
      handle.store.detectedType = detected;
      // An accepted pair must leave the text empty. Clearing first keeps the message of an earlier
      // refusal from being taken for the result of this call.
      handle.lastErrorText.Clear();
      const bool accepted = row.anyDetected || row.accepted.count(detected) != 0;
      // A refusal is the code 271 together with the message below. Requested 11 with detected 11
      // gives 0 and no text, and with detected 12 gives 271.
      ASSERT_EQ(handle.CheckStoreType(row.requested), accepted ? 0 : 271) << "detected " << detected;
      EXPECT_STREQ(handle.lastErrorText.CStr(),
                   accepted ? "" : "The certificate store could not be opened (0x80092002).");
    }
  }
}

// Two passwords are kept apart: SetStorePassword writes the handle's storePassword for a later
// open, while GetStorePassword answers from the password inside the store. Setting the first must
// not show through the getter.
TEST(CertificateHandlePassword, PendingAndLastOpened) {
  CertificateHandle handle;
  // A length of -1 takes the text up to its terminator. A length of 4 on the nine characters of
  // "secretive" keeps only "secr".
  ASSERT_EQ(handle.SetStorePassword("secret", -1), 0);
  EXPECT_STREQ(handle.storePassword.CStr(), "secret");
  EXPECT_STREQ(handle.GetStorePassword(), "");  // nothing opened yet
  ASSERT_EQ(handle.SetStorePassword("secretive", 4), 0);
  EXPECT_STREQ(handle.storePassword.CStr(), "secr");
  // The array has no terminator and holds a NUL in the middle, so only the explicit length can
  // tell the setter where to stop. All three bytes must survive, hence the check on Length instead
  // of a string compare.
  const char withNul[] = {'a', '\0', 'b'};
  ASSERT_EQ(handle.SetStorePassword(withNul, 3), 0);
  EXPECT_EQ(handle.storePassword.Length(), 3);
  // Stands in for an open that worked: the password is placed in the store directly, and the
  // getter follows it at once although the pending one is different.
  handle.store.password.Assign("opened with");
  EXPECT_STREQ(handle.GetStorePassword(), "opened with");
  // A null pointer clears the pending password whatever length comes with it, so the 5 must not
  // lead to a read. The password of the opened store stays as it was.
  ASSERT_EQ(handle.SetStorePassword(nullptr, 5), 0);
  EXPECT_TRUE(handle.storePassword.IsEmpty());
  EXPECT_STREQ(handle.GetStorePassword(), "opened with");
}

// Uses the addresses of four plain integers as platform objects and lets the fake log what the
// handle gives back. Tests can then compare the log with known addresses, including the order of
// release.
class CertificateHandlePlatform : public ::testing::Test {
 protected:
  // Assigns the pointers directly and releases nothing that was there before, so call it on a new
  // handle or after Reset.
  static void Fill(CertificateHandle& handle) {
    handle.platformIdentity = &objects_[0];
    handle.platformPrivateKey = &objects_[1];
    handle.platformCertificates = &objects_[2];
    handle.temporaryKeychain = &objects_[3];
  }
  // Only the addresses matter, not the values. Four different ones make a swapped or repeated
  // release visible in the log.
  static inline int objects_[4];
  struct Recorder : test::FakePlatformSecurity {
    // Only records the address. The base version is not called, because the address belongs to an
    // integer and not to a keychain that the fake made.
    void DeleteKeychain(PlatformObjectRef keychain) override { deletedKeychains.push_back(keychain); }
  } platform_;
};

// Follows the count of releases through the handle's life: 4 after the first Reset, still 4 after
// a second one, then 3 more from the destructor because one slot is null by then.
TEST_F(CertificateHandlePlatform, ResetAndDestructionReleaseEachObjectOnce) {
  {
    // The handle lives in an inner block so that its destructor has run before the last two
    // checks, while the log in the fixture is still there to be read.
    CertificateHandle handle;
    Fill(handle);
    handle.storeType = 3;
    handle.storeData.Assign("bytes");
    handle.subject.Assign("CN=x");
    handle.encoded.Assign("der");
    handle.SetStorePassword("pw", -1);
    Certificate leaf;
    // Gives the store an entry, so the later count of 0 shows that Reset empties the store too and
    // not just the handle's own fields.
    ASSERT_TRUE(LoadCertificate("leaf.der", leaf));
    ASSERT_EQ(handle.store.AddCertificate(leaf), 0);
    ASSERT_EQ(handle.Reset(), 0);
    // The comparison covers order as well as content: identity, private key, certificates, then
    // the keychain last. Changing the order in Reset breaks this check.
    EXPECT_EQ(platform_.released,
              (std::vector<PlatformObjectRef>{&objects_[0], &objects_[1], &objects_[2], &objects_[3]}));
    // The keychain gets two calls, a delete and a release. The other three objects are released
    // only.
    EXPECT_EQ(platform_.deletedKeychains, std::vector<PlatformObjectRef>{&objects_[3]});
    // The pointers must be nulled after release, or the second Reset and the destructor would
    // release the same objects again.
    EXPECT_EQ(handle.platformIdentity, nullptr);
    EXPECT_EQ(handle.temporaryKeychain, nullptr);
    EXPECT_EQ(handle.storeType, 0);
    EXPECT_TRUE(handle.storeData.IsEmpty() && handle.subject.IsEmpty() && handle.encoded.IsEmpty());
    EXPECT_TRUE(handle.storePassword.IsEmpty());
    EXPECT_EQ(handle.store.entries.Count(), 0);
    ASSERT_EQ(handle.Reset(), 0);  // nothing is released twice
    EXPECT_EQ(platform_.released.size(), 4u);
    // Filling the handle again gives the destructor something to do. The null private key checks
    // that an empty slot is skipped instead of being passed to the platform.
    Fill(handle);
    handle.platformPrivateKey = nullptr;
  }
  // 4 from Reset plus 3 from the destructor, and for the deleted keychains 1 plus 1.
  EXPECT_EQ(platform_.released.size(), 7u);
  EXPECT_EQ(platform_.deletedKeychains.size(), 2u);
}

// The copy is checked only after the original has been changed and reset, so anything the two
// still shared would show up as changed text or as memory already given up.
TEST_F(CertificateHandlePlatform, CopyIsDeepAndLeavesPlatformObjects) {
  CertificateHandle original;
  Pkcs12Store pfx;
  ASSERT_TRUE(LoadPfx("leaf_named.p12", "", false, pfx));
  ASSERT_EQ(original.store.AddPkcs12(pfx), 0);
  original.store.password.Assign("opened");
  original.storeType = 3;
  original.storeData.Assign("pfx bytes");
  original.subject.Assign("O=Velquor Tests, CN=store.example.com");
  // The pending password differs from the opened one on purpose. If the copy mixed up the two
  // fields, the two password checks below would tell.
  original.SetStorePassword("next", -1);
  original.encoded.Assign("der");
  original.scratchText.Assign("scratch");
  Fill(original);

  // The caller owns the clone and gives it back with DeleteOwned.
  CertificateHandle* copy = original.Clone();
  ASSERT_NE(copy, nullptr);
  // Platform pointers are left null in the copy. If they were carried over, both handles would
  // release the same objects.
  EXPECT_EQ(copy->platformIdentity, nullptr);
  EXPECT_EQ(copy->temporaryKeychain, nullptr);
  // Reaches through the entry and its PFX to a nested certificate. A copy that shared any of these
  // levels would answer "CN=changed" for the issuer.
  original.store.entries.At(0)->pkcs12->certificates.At(0)->tbs.issuer.Assign("CN=changed");
  original.Reset();
  // All four come from the original's Reset, so the clone has added nothing to the log so far.
  EXPECT_EQ(platform_.released.size(), 4u);

  EXPECT_EQ(copy->storeType, 3);
  EXPECT_STREQ(copy->GetStore(), "pfx bytes");
  EXPECT_EQ(copy->GetStoreLength(), 9);
  EXPECT_STREQ(copy->GetSubject(), "O=Velquor Tests, CN=store.example.com");
  EXPECT_STREQ(copy->storePassword.CStr(), "next");
  // This answer comes from the copied store, not from the pending "next".
  EXPECT_STREQ(copy->GetStorePassword(), "opened");
  EXPECT_STREQ(copy->encoded.CStr(), "der");
  EXPECT_STREQ(copy->scratchText.CStr(), "scratch");
  // The certificate and the key are found without a select call on either handle: the added PFX
  // entry already has a current certificate, and the copy keeps it.
  EXPECT_STREQ(copy->GetIssuer(), "O=Velquor Tests, CN=Store Intermediate");
  EXPECT_EQ(copy->GetPrivateKeyAvailable(), 1);
  DeleteOwned(copy);
  // Still 4, because the copy held no platform objects to release when it was deleted.
  EXPECT_EQ(platform_.released.size(), 4u);
}

// DER puts a zero byte before a positive integer whose top bit is set, and openssl's text dump
// shows that byte too. Both sides are stripped, so 00 C1 and C1 count as the same number.
std::string StripZeros(const ByteString& value) { return store_test::StripLeadingZeros(store_test::Bytes(value)); }
std::string StripZeros(const std::string& value) { return store_test::StripLeadingZeros(value); }

// openssl's "notBefore=Mon DD HH:MM:SS YYYY GMT" as "DD-Mon-YYYY HH:MM:SS".
std::string OpensslDate(const char* option, const std::string& path = store_test::StorePath("leaf.der")) {
  const std::string line = store_test::Run(std::string("openssl x509 -inform DER -noout ") + option + " -in " + path);
  // The buffers match the widths in the scan: 3 letters and 8 characters, each with one more byte
  // for the terminator.
  char month[4] = {0}, time[9] = {0};
  int day = 0, year = 0;
  const std::size_t eq = line.find('=');
  // "notBefore=Mar  5 07:08:09 2024 GMT" is read from behind the equals sign. The number
  // conversion skips the padding space, the four fields fill, and the result is "05-Mar-2024
  // 07:08:09". Anything else returns openssl's own text, so that the caller's comparison fails
  // with the cause in view.
  if (eq == std::string::npos || std::sscanf(line.c_str() + eq + 1, "%3s %d %8s %d", month, &day, time, &year) != 4) {
    return "unreadable: " + line;
  }
  char out[32];
  std::snprintf(out, sizeof(out), "%02d-%s-%04d %s", day, month, year, time);
  return out;
}

// Takes one PFX through the whole set of getters. Expected values come from openssl run on the
// separate DER files of the same certificate and key, so the handle is not compared with itself.
TEST(CertificateHandleProperties, SelectedCertificateAgainstOpenssl) {
  CertificateHandle handle;
  Pkcs12Store pfx;
  ASSERT_TRUE(LoadPfx("leaf_named.p12", "", false, pfx));
  ASSERT_EQ(handle.store.AddPkcs12(pfx), 0);
  // The wildcard lands on the leaf here, not on the other certificates of the PFX, as the issuer
  // below shows.
  ASSERT_EQ(handle.store.SelectBySubject("*"), 0);

  EXPECT_STREQ(handle.GetIssuer(), "O=Velquor Tests, CN=Store Intermediate");
  // The expected side is a std::string, so EXPECT_EQ compares the text and not two pointers.
  EXPECT_EQ(handle.GetSerialNumber(), store_test::OpensslHex("leaf.der", "-serial"));
  EXPECT_EQ(handle.GetThumbprintSHA1(), store_test::OpensslHex("leaf.der", "-fingerprint -sha1"));
  EXPECT_EQ(handle.GetThumbprintSHA256(), store_test::OpensslHex("leaf.der", "-fingerprint -sha256"));
  EXPECT_EQ(handle.GetThumbprintMD5(), store_test::OpensslHex("leaf.der", "-fingerprint -md5"));
  // The version field counts from zero, so the stored number is 2 for this name.
  EXPECT_STREQ(handle.GetVersion(), "V3");
  EXPECT_STREQ(handle.GetSignatureAlgorithm(), "RSA_SHA256RSA");
  EXPECT_STREQ(handle.GetPublicKeyAlgorithm(), "RSA_RSA");
  EXPECT_EQ(handle.GetPublicKeyLength(), 2048);
  EXPECT_TRUE(handle.IsRsaKey());
  EXPECT_EQ(handle.GetPrivateKeyAvailable(), 1);
  EXPECT_STREQ(handle.GetPrivateKeyContainer(), "");
  ASSERT_EQ(handle.GetExtensionCount(), 3);  // basicConstraints, subject and authority key ids
  EXPECT_STREQ(handle.GetExtensionOid(0), "2.5.29.19");
  // The getter hands out a pointer and a length, and the test does not free the pointer. Starting
  // the length at -1 shows that the call really writes it.
  char* value = nullptr;
  int length = -1;
  EXPECT_EQ(handle.GetExtensionValue(0, &value, &length), 0);
  // 30 00 is an empty SEQUENCE: basic constraints with every member left at its default. The
  // string is built with a length because the second byte is NUL, and there is no OCTET STRING
  // header in front.
  EXPECT_EQ(std::string(value, static_cast<std::size_t>(length)), std::string("\x30\x00", 2));
  // Valid indexes are 0 to 2, so these are the nearest ones on either side. They count as success
  // with an empty answer, not as an error, and callers have to look at the length.
  for (int outside : {-1, 3}) {
    EXPECT_EQ(handle.GetExtensionValue(outside, &value, &length), 0);
    EXPECT_EQ(length, 0);
    EXPECT_STREQ(handle.GetExtensionOid(outside), "");
    EXPECT_EQ(handle.GetExtensionCritical(outside), 0);
  }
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
  // For an entry with a certificate, GetEncoded gives the same PEM text as GetCertificatePem and
  // not the DER bytes.
  EXPECT_EQ(std::string(encoded, static_cast<std::size_t>(encodedLength)), pem);
  const std::string leafModulus =
      store_test::Run("openssl rsa -inform DER -noout -modulus -in " + store_test::StorePath("leaf.key.der"));
  // Without this check a failed openssl run would give empty text on both sides of the modulus
  // comparisons, and they would pass without testing anything.
  ASSERT_FALSE(leafModulus.empty());
  const std::string publicPem = handle.GetPublicKey();
  EXPECT_NE(publicPem.find("-----BEGIN PUBLIC KEY-----"), std::string::npos);
  // The public and the private PEM must lead to the same modulus line, which ties both texts to
  // the one key.
  EXPECT_EQ(pki_test::OpensslOnBytes("openssl rsa -pubin -noout -modulus -in {}", publicPem), leafModulus);
  EXPECT_EQ(pki_test::OpensslOnBytes("openssl rsa -noout -modulus -in {}", handle.GetPrivateKey()), leafModulus);

  // The key as XML: public members only, all of them with includePrivate,
  // read back by the XML key reader and compared with openssl's dump.
  auto dump = pki_test::KeyDump(store_test::Run("openssl pkey -inform DER -noout -text -in " +
                                                store_test::StorePath("leaf.key.der")));
  for (int includePrivate : {0, 1}) {
    SCOPED_TRACE(includePrivate);
    // Old content in the output shows whether the export replaces the text or appends to it.
    // Leftover characters would also break the XML reader below.
    ByteString xml("stale");
    ASSERT_EQ(handle.ExportKeyXml(includePrivate, xml), 0);
    PackedStringList certificates;
    LazyPointerArray<AsymmetricKey> keys;
    ASSERT_EQ(CertificateFormats::ReadXmlKeys(xml.CStr(), certificates, keys), 0) << xml.CStr();
    ASSERT_EQ(keys.Count(), 1);
    const RsaKey& rsa = keys.At(0)->rsa;
    EXPECT_EQ(StripZeros(rsa.n), StripZeros(dump["modulus"]));
    EXPECT_EQ(StripZeros(rsa.e), StripZeros(dump["publicExponent"]));
    // Without includePrivate the private members must be empty, not merely hidden from the caller,
    // since they are read back from the exported text itself.
    EXPECT_EQ(StripZeros(rsa.d), includePrivate ? StripZeros(dump["privateExponent"]) : "");
    EXPECT_EQ(StripZeros(rsa.p), includePrivate ? StripZeros(dump["prime1"]) : "");
    EXPECT_EQ(StripZeros(rsa.qInv), includePrivate ? StripZeros(dump["coefficient"]) : "");
  }

  // The root inside the same PFX: its own public key, no private key.
  ASSERT_EQ(handle.store.SelectBySubject("CN=Store Root"), 0);
  EXPECT_EQ(handle.GetPrivateKeyAvailable(), 0);
  EXPECT_STREQ(handle.GetPrivateKey(), "");
  EXPECT_EQ(handle.GetUsageFlags(), 0);

  // A version field above 2 has no name.
  handle.store.X509()->tbs.version = 3;
  EXPECT_STREQ(handle.GetVersion(), "");
}

// With nothing selected the text getters give an empty string and not null, and the counts and
// flags give 0. The serial number is the exception with "00", so it cannot be used to test whether
// a certificate is there.
TEST(CertificateHandleProperties, EmptyAnswers) {
  CertificateHandle handle;
  EXPECT_STREQ(handle.GetSubject(), "");
  EXPECT_STREQ(handle.GetIssuer(), "");
  EXPECT_STREQ(handle.GetSerialNumber(), "00");
  EXPECT_STREQ(handle.GetVersion(), "");
  EXPECT_STREQ(handle.GetThumbprintMD5(), "");
  EXPECT_STREQ(handle.GetThumbprintSHA1(), "");
  EXPECT_STREQ(handle.GetThumbprintSHA256(), "");
  EXPECT_STREQ(handle.GetFingerprint(), "");
  EXPECT_STREQ(handle.GetFingerprintSHA1(), "");
  EXPECT_STREQ(handle.GetFingerprintSHA256(), "");
  EXPECT_STREQ(handle.GetEffectiveDate(), "");
  EXPECT_STREQ(handle.GetExpirationDate(), "");
  EXPECT_STREQ(handle.GetExtendedKeyUsage(), "");
  EXPECT_STREQ(handle.GetSignatureAlgorithm(), "");
  EXPECT_STREQ(handle.GetPublicKeyAlgorithm(), "");
  EXPECT_STREQ(handle.GetPrivateKeyContainer(), "");
  EXPECT_STREQ(handle.GetSubjectAltNames(0), "");
  EXPECT_STREQ(handle.GetUsage(), "");
  EXPECT_STREQ(handle.GetCrlDistributionPoints(), "");
  EXPECT_STREQ(handle.GetStorePassword(), "");
  EXPECT_EQ(handle.GetStoreLength(), 0);
  EXPECT_EQ(handle.GetPublicKeyLength(), 0);
  EXPECT_EQ(handle.GetUsageFlags(), 0);
  EXPECT_EQ(handle.GetKeyType(), 0);
  EXPECT_EQ(handle.GetPrivateKeyAvailable(), 0);
  EXPECT_EQ(handle.GetExtensionCount(), 0);
  EXPECT_STREQ(handle.GetExtensionOid(0), "");
  EXPECT_EQ(handle.GetExtensionCritical(0), 0);
  char* value = nullptr;
  int valueLength = -1;
  EXPECT_EQ(handle.GetExtensionValue(0, &value, &valueLength), 0);
  EXPECT_EQ(valueLength, 0);
  // Even without data the pointer is set to an empty string, so a caller may read it without a
  // null check.
  EXPECT_STREQ(value, "");
  EXPECT_EQ(handle.GetStoreType(), 0);
  ByteString xml("stale");
  // The XML export is the strict one: with no selection it fails with 144, sets the error text and
  // clears the output.
  EXPECT_EQ(handle.ExportKeyXml(1, xml), 144);
  EXPECT_STREQ(handle.lastErrorText.CStr(), "No certificate selected. Please select a certificate first.");
  EXPECT_TRUE(xml.IsEmpty());
  CertificateHandle other;
  Certificate leaf;
  ASSERT_TRUE(LoadCertificate("leaf.der", leaf));
  ASSERT_EQ(other.store.AddCertificate(leaf), 0);
  // The answer is false, not an error, when either side has no certificate or the issuer pointer
  // is null.
  EXPECT_FALSE(handle.IsIssuedBy(&other));
  EXPECT_FALSE(other.IsIssuedBy(&handle));
  EXPECT_FALSE(other.IsIssuedBy(nullptr));
  EXPECT_STREQ(handle.GetCertificatePem(), "");
  EXPECT_STREQ(handle.GetPublicKey(), "");
  EXPECT_STREQ(handle.GetPrivateKey(), "");
  char* encoded = nullptr;
  int encodedLength = -1;
  EXPECT_EQ(handle.GetEncoded(&encoded, &encodedLength), 0);
  EXPECT_EQ(encodedLength, 0);
  ByteString der;
  // GetEncodedDer returns 0 here and leaves the output as it was, unlike the XML export, which
  // clears it. A result of 0 therefore does not prove that the buffer holds this certificate.
  der.Assign("kept");
  EXPECT_EQ(handle.GetEncodedDer(der), 0);
  EXPECT_STREQ(der.CStr(), "kept");

  // A PKCS#11 reference tells its private key by the handle attribute.
  struct Row {
    // Null means that the attribute is not set at all, which is a different case from an empty
    // text.
    const char* attribute;
    int available;
  };
  // Missing, "0" and empty all mean that there is no private key. Only "17", a handle other than
  // zero, counts as one.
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
    // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
    // array and not a string literal.
    char pattern[] = "/tmp/vqkeychain_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // Points the fake at the new directory, so the keychain files it makes can be counted and no
    // other test's files get in.
    platform_.directory = dir_;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Returns nothing because the ASSERT macros need a void function. A failure in here leaves only
  // this helper, so the calling test goes on to its own checks.
  static void LoadPfxEntry(CertificateHandle& handle) {
    Pkcs12Store pfx;
    ASSERT_TRUE(LoadPfx("leaf_named.p12", "", false, pfx));
    ASSERT_EQ(handle.store.AddPkcs12(pfx), 0);
    ASSERT_EQ(handle.store.SelectBySubject("*"), 0);
  }
  // Counts every entry of the directory, not just names that look like keychains, so a stray file
  // makes the tests fail as well.
  int KeychainFiles() const {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_)) ++n;
    return n;
  }
  std::string dir_;
  test::FakePlatformSecurity platform_;
};

// Each import adds one file and each of three events removes one: a second import, Reset, and the
// end of the handle. The directory therefore holds one file or none at every check inside the
// block.
TEST_F(CertificateHandleKeychain, FileDeletedOnReimportResetAndDestruction) {
  {
    CertificateHandle handle;
    LoadPfxEntry(handle);
    // This is the pending password, and the import must receive it as its passphrase. The password
    // of the opened store is not involved.
    handle.SetStorePassword("pfx password", -1);
    ASSERT_EQ(handle.CreatePlatformIdentity(), 0);
    ASSERT_NE(handle.platformIdentity, nullptr);
    ASSERT_NE(handle.platformPrivateKey, nullptr);
    ASSERT_NE(handle.temporaryKeychain, nullptr);
    EXPECT_EQ(KeychainFiles(), 1);
    EXPECT_EQ(platform_.importPassphrases.back(), "pfx password");
    // The platform gets the original PFX bytes, not a PFX put together again from the parsed
    // parts.
    EXPECT_EQ(platform_.importedBytes, store_test::StoreFixture("leaf_named.p12"));
    // The same name again: the import fails unless the old file went first.
    ASSERT_EQ(handle.CreatePlatformIdentity(), 0);
    EXPECT_EQ(platform_.deletedKeychains.size(), 1u);
    EXPECT_EQ(KeychainFiles(), 1);
    ASSERT_EQ(platform_.keychainNames.size(), 2u);
    // The name belongs to the handle and does not change between imports, which is why the old
    // file has to go before the new one can be made.
    EXPECT_EQ(platform_.keychainNames[0], platform_.keychainNames[1]);
    ASSERT_EQ(handle.Reset(), 0);
    EXPECT_EQ(KeychainFiles(), 0);
    // Reset has emptied the store and the pending password, so the entry must be loaded again
    // before another import.
    LoadPfxEntry(handle);
    ASSERT_EQ(handle.CreatePlatformIdentity(), 0);
    EXPECT_EQ(KeychainFiles(), 1);
  }
  EXPECT_EQ(KeychainFiles(), 0);
  // One deletion by the second import, one by Reset and one by the destructor.
  EXPECT_EQ(platform_.deletedKeychains.size(), 3u);

  // Two handles never share a keychain.
  CertificateHandle a, b;
  LoadPfxEntry(a);
  LoadPfxEntry(b);
  ASSERT_EQ(a.CreatePlatformIdentity(), 0);
  ASSERT_EQ(b.CreatePlatformIdentity(), 0);
  EXPECT_EQ(KeychainFiles(), 2);
}

// Makes three keychains, two of them from the same handle and the same PFX, so neither may decide
// the password.
TEST_F(CertificateHandleKeychain, PasswordRandomPerKeychainAndNeverShown) {
  CertificateHandle handle;
  LoadPfxEntry(handle);
  ASSERT_EQ(handle.CreatePlatformIdentity(), 0);
  ASSERT_EQ(handle.CreatePlatformIdentity(), 0);
  CertificateHandle other;
  LoadPfxEntry(other);
  ASSERT_EQ(other.CreatePlatformIdentity(), 0);
  // A set drops duplicates, so a size of 3 proves that the three passwords differ.
  const std::set<std::string> passwords(platform_.keychainPasswords.begin(), platform_.keychainPasswords.end());
  EXPECT_EQ(passwords.size(), 3u);
  for (const std::string& password : passwords) {
    EXPECT_EQ(password.size(), 64u);  // 32 random bytes
    // The error text and the scratch text stay readable after the call. The keychain password must
    // turn up in neither, even though both imports worked.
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
  // Replaces only the stored raw bytes with their base64 text. The parsed certificates and keys of
  // the entry stay, so the import itself has to notice the encoding.
  ASSERT_EQ(handle.store.CurrentEntry()->pkcs12->pfxData.CopyFrom(text), 0);
  ASSERT_EQ(handle.CreatePlatformIdentity(), 0);
  // The platform must see the binary PFX again, byte for byte.
  EXPECT_EQ(platform_.importedBytes, der);
}

// An entry without a private key cannot form an identity, so the call still succeeds but makes
// only the certificate array: one item with the leaf's DER. No keychain file appears, because
// there is no key to keep in one.
TEST_F(CertificateHandleKeychain, CertificateAndKeyEntriesMakeNoKeychain) {
  CertificateHandle handle;
  Certificate leaf;
  ASSERT_TRUE(LoadCertificate("leaf.der", leaf));
  ASSERT_EQ(handle.store.AddCertificate(leaf), 0);
  ASSERT_EQ(handle.CreatePlatformIdentity(), 0);
  EXPECT_EQ(handle.platformIdentity, nullptr);
  EXPECT_EQ(handle.temporaryKeychain, nullptr);
  ASSERT_NE(handle.platformCertificates, nullptr);
  // Turns the opaque references back into the fake's own objects, first the array and then its
  // item, to look at what the handle passed in.
  const auto& array = test::FakePlatformSecurity::Of(handle.platformCertificates);
  ASSERT_EQ(array.items.size(), 1u);
  EXPECT_EQ(test::FakePlatformSecurity::Of(array.items[0]).data, store_test::StoreFixture("leaf.der"));
  EXPECT_EQ(KeychainFiles(), 0);
}

TEST(CertificateHandleUnavailablePlatform, ImportReportsUnavailable) {
  // Replaces the platform for the whole process, not just for this handle.
  InstallPlatformTls(&UnavailablePlatformTls());
  CertificateHandle handle;
  Pkcs12Store pfx;
  ASSERT_TRUE(LoadPfx("leaf_named.p12", "", false, pfx));
  ASSERT_EQ(handle.store.AddPkcs12(pfx), 0);
  // The code comes back unchanged to the caller, and the pointers stay null, so no half-made
  // identity is left behind.
  EXPECT_EQ(handle.CreatePlatformIdentity(), kPlatformSecurityUnavailable);
  EXPECT_EQ(handle.platformIdentity, nullptr);
  EXPECT_EQ(handle.temporaryKeychain, nullptr);
  // Takes the replacement out again, so that tests running later in the same process do not get
  // it.
  InstallPlatformTls(nullptr);
}

// The system's libssl, when it loads, imports the identity with its chain.
TEST(CertificateHandleSystemPlatform, ImportMakesTheIdentity) {
  // Runs against the real library, so a machine without it skips the test instead of failing it.
  if (!CurrentPlatformTls().Available()) GTEST_SKIP() << "the system's libssl cannot be loaded";
  CertificateHandle handle;
  Pkcs12Store pfx;
  ASSERT_TRUE(LoadPfx("leaf_named.p12", "", false, pfx));
  ASSERT_EQ(handle.store.AddPkcs12(pfx), 0);
  EXPECT_EQ(handle.CreatePlatformIdentity(), 0);
  EXPECT_NE(handle.platformIdentity, nullptr);
  EXPECT_NE(handle.platformCertificates, nullptr);
}

// The distribution points that openssl lists for the certificate, in order.
TEST(CertificateHandleProperties, CrlDistributionPointsAgainstOpenssl) {
  const std::string path = pki_test::DataPath("certs/rsa_sha256.der");
  const std::string listing = store_test::Run("openssl x509 -inform DER -noout -ext crlDistributionPoints -in " + path);
  if (listing.empty()) GTEST_SKIP() << "openssl not installed";
  std::string expected;
  // Each address runs from behind "URI:" to the end of its line. Two lines "URI:one" and "URI:two"
  // give "one, two", the separator that the handle uses as well.
  for (std::size_t at = listing.find("URI:"); at != std::string::npos; at = listing.find("URI:", at)) {
    const std::size_t end = listing.find('\n', at);
    if (!expected.empty()) expected += ", ";
    // The 4 is the length of "URI:". It is added to the start and taken from the length, so the
    // line break stays out.
    expected += listing.substr(at + 4, end - at - 4);
    at = end;
  }
  // A listing without any address would let an empty answer pass.
  ASSERT_FALSE(expected.empty());
  CertificateHandle handle;
  Certificate certificate;
  const std::string der = pki_test::ReadFile(path);
  // Parse works on the encoded bytes, so they have to be assigned first.
  ASSERT_EQ(certificate.encoded.Assign(der.data(), static_cast<int>(der.size())), 0);
  ASSERT_EQ(certificate.Parse(), 0);
  ASSERT_EQ(handle.store.AddCertificate(certificate), 0);
  EXPECT_EQ(handle.GetCrlDistributionPoints(), expected);
}

// Each extension of the certificate as openssl asn1parse lists it under the
// extensions: the critical flag and the content of the value's OCTET STRING.
struct ListedExtension {
  // Stays false when the listing has no BOOLEAN for the extension, because DER leaves out a value
  // equal to its default.
  bool critical;
  std::string content;
};

// Walks the listing line by line and carries the critical flag from a BOOLEAN line to the OCTET
// STRING line that closes the same extension.
std::vector<ListedExtension> Asn1parseExtensions(const std::string& path) {
  std::vector<ListedExtension> listed;
  std::istringstream lines(store_test::Run("openssl asn1parse -inform DER -in " + path));
  std::string line;
  bool critical = false;
  while (std::getline(lines, line)) {
    // The certificate is at depth 0, its signed part at 1, the tagged wrapper at 2, the list at 3,
    // one extension at 4 and its members at 5. Parts of names also sit at depth 5, but they are
    // neither BOOLEAN nor a dumped OCTET STRING, so they add nothing.
    if (line.find("d=5") == std::string::npos) continue;  // Extension members: cont[3], SEQUENCE, Extension
    // DER writes true as the byte FF, which openssl shows as 255.
    if (line.find("BOOLEAN") != std::string::npos) critical = line.find(":255") != std::string::npos;
    const std::size_t dump = line.find("[HEX DUMP]:");
    if (line.find("OCTET STRING") == std::string::npos || dump == std::string::npos) continue;
    ByteString bytes;
    // The 11 skips the marker "[HEX DUMP]:" itself, leaving only the digits.
    bytes.AppendHexDecoded(line.substr(dump + 11).c_str());
    listed.push_back({critical, store_test::Bytes(bytes)});
    // Without this reset a critical extension would pass its flag on to the next one that has no
    // BOOLEAN.
    critical = false;
  }
  return listed;
}

TEST(CertificateHandleProperties, ExtensionValuesAgainstAsn1parse) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl not installed";
  for (const std::string& path : {store_test::StorePath("leaf.der"), pki_test::DataPath("certs/rsa_sha256.der"),
                                  pki_test::DataPath("certs/ca.der")}) {
    SCOPED_TRACE(path);
    const std::vector<ListedExtension> listed = Asn1parseExtensions(path);
    ASSERT_FALSE(listed.empty());
    CertificateHandle handle;
    // With the flag set to true the text is a path and -1 means that it ends at its terminator.
    // Elsewhere in these tests the data itself is passed with its size and false.
    ASSERT_EQ(handle.store.Open(path.c_str(), -1, true, nullptr, nullptr, nullptr), 0);
    // Has to be an ASSERT, because the loop uses the handle's count as an index into the openssl
    // list.
    ASSERT_EQ(handle.GetExtensionCount(), static_cast<int>(listed.size()));
    for (int i = 0; i < handle.GetExtensionCount(); ++i) {
      char* value = nullptr;
      int length = -1;
      ASSERT_EQ(handle.GetExtensionValue(i, &value, &length), 0) << i;
      EXPECT_EQ(std::string(value, static_cast<std::size_t>(length)), listed[i].content) << i;
      EXPECT_EQ(handle.GetExtensionCritical(i), listed[i].critical ? 1 : 0) << i;
    }
    // The first index behind the end gives an empty text for every one of these certificates.
    EXPECT_STREQ(handle.GetExtensionOid(handle.GetExtensionCount()), "");
  }

  // A stored value that is no complete element gives the reader's code and
  // nothing from the broken bytes.
  CertificateHandle handle;
  Certificate leaf;
  ASSERT_TRUE(LoadCertificate("leaf.der", leaf));
  ASSERT_EQ(handle.store.AddCertificate(leaf), 0);
  // The header announces 5 content bytes (04 05), but only 2 follow. The stored value includes the
  // OCTET STRING header, which the getter has to read and take off.
  handle.store.X509()->tbs.extensions.At(0)->value.Assign("\x04\x05\x30\x03", 4);
  char* value = nullptr;
  int length = -1;
  EXPECT_NE(handle.GetExtensionValue(0, &value, &length), 0);
  // The outputs are set even though the call fails, so a caller that ignores the code sees an
  // empty value and not leftovers.
  EXPECT_EQ(length, 0);
  EXPECT_STREQ(value, "");
}

// Key usage bits of the certificate against the names openssl prints.
TEST(CertificateHandleProperties, UsageFlagsAgainstOpenssl) {
  const std::string path = pki_test::DataPath("certs/rsa_sha256.der");
  const std::string listing = store_test::Run("openssl x509 -inform DER -noout -ext keyUsage -in " + path);
  if (listing.empty()) GTEST_SKIP() << "openssl not installed";
  // Key usage numbers its bits from the top of the first byte, so bit 0 is 0x80 and bit 7 is 0x01.
  // Bit 8 is the top of the second byte, which sits above the first one in the integer and gives
  // 0x8000.
  const struct {
    const char* name;
    int bit;
  } names[] = {{"Digital Signature", 0x80}, {"Non Repudiation", 0x40}, {"Key Encipherment", 0x20},
               {"Data Encipherment", 0x10}, {"Key Agreement", 0x08},   {"Certificate Sign", 0x04},
               {"CRL Sign", 0x02},          {"Encipher Only", 0x01},   {"Decipher Only", 0x8000}};
  int expected = 0;
  for (const auto& n : names) {
    // Names add up: "Digital Signature, Key Encipherment" gives 0x80 | 0x20 = 0xA0.
    if (listing.find(n.name) != std::string::npos) expected |= n.bit;
  }
  CertificateHandle handle;
  ASSERT_EQ(handle.store.Open(path.c_str(), -1, true, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(handle.GetUsageFlags(), expected);
  // The text forms are only checked for being present. Their wording is not compared with openssl.
  EXPECT_STRNE(handle.GetUsage(), "");
  EXPECT_STRNE(handle.GetExtendedKeyUsage(), "");
  EXPECT_STRNE(handle.GetSubjectAltNames(0), "");
}

// A JWK entry dates itself by nbf/exp, else by its first x5c certificate;
// its certificate answers come from that certificate, its EC key has no XML.
TEST(CertificateHandleProperties, JwkEntry) {
  const std::string leafPath = pki_test::DataPath("certs/leaf.der");
  const std::string leaf = pki_test::ReadFile(leafPath);
  std::string jwk = jwk_test::PublishedForms()["ec-p256"]["jwk"];
  ASSERT_FALSE(jwk.empty());
  // Drops the closing brace so that each row can add members to the object. The brace is put back
  // when the text is built.
  jwk.pop_back();
  ByteString base64;
  ASSERT_EQ(base64.AppendBase64(leaf.data(), static_cast<int>(leaf.size()), 0, 0, 0), 0);
  const std::string chain = ",\"x5c\":[\"" + store_test::Bytes(base64) + "\"]";
  // The expected dates are made with date -u, so local time has to be UTC for the two to agree.
  FixedZone utc("UTC");  // JWK times are shown in local time
  struct Row {
    std::string members;
    std::string notBefore, notAfter;  // "" : the certificate's dates
  };
  // The two dates are decided one by one. The second row has a certificate and exp but no nbf, so
  // the start comes from the certificate and the end from exp, although the certificate has an end
  // date too.
  const Row rows[] = {
      {",\"nbf\":1600000000,\"exp\":1900000000", store_test::Run("date -u -d @1600000000 '+%d-%b-%Y %H:%M:%S'"),
       store_test::Run("date -u -d @1900000000 '+%d-%b-%Y %H:%M:%S'")},
      {chain + ",\"exp\":1900000000", OpensslDate("-startdate", leafPath),
       store_test::Run("date -u -d @1900000000 '+%d-%b-%Y %H:%M:%S'")},
      {chain, OpensslDate("-startdate", leafPath), OpensslDate("-enddate", leafPath)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.members);
    const std::string text = jwk + row.members + "}";
    CertificateHandle handle;
    ASSERT_EQ(handle.store.Open(text.data(), static_cast<int>(text.size()), false, nullptr, nullptr, nullptr), 0);
    ASSERT_NE(handle.store.CurrentJwk(), nullptr);
    // The output of date ends with a line break and that of OpensslDate does not. Cutting at the
    // first break, if there is one, suits both.
    auto trimmed = [](std::string s) { return s.substr(0, s.find('\n')); };
    EXPECT_EQ(handle.GetEffectiveDate(), trimmed(row.notBefore));
    EXPECT_EQ(handle.GetExpirationDate(), trimmed(row.notAfter));
    EXPECT_STREQ(handle.GetPublicKeyAlgorithm(), "IdEcPublicKey");
    EXPECT_EQ(handle.GetPublicKeyLength(), 256);
    ByteString xml("stale");
    // A key type without an XML form gives success and an empty text, which differs from the error
    // for no selection. The old content still has to go.
    EXPECT_EQ(handle.ExportKeyXml(1, xml), 0);
    EXPECT_TRUE(xml.IsEmpty());
    const bool withCertificate = row.members.find("x5c") != std::string::npos;
    // The serial's INTEGER contents: openssl's digits behind the sign byte.
    std::string serial = store_test::OpensslHexOfFile(leafPath, "-serial");
    // A first digit of 8 or more means that the top bit is set, so the DER contents begin with a
    // zero byte: "9A41" becomes "009A41". The character comparison also works for the letters,
    // which come after the digits in ASCII.
    if (serial[0] >= '8') serial = "00" + serial;
    EXPECT_EQ(std::string(handle.GetSerialNumber()), withCertificate ? serial : std::string("00"));
    if (!withCertificate) {
      // No certificate: the thumbprints are the key's SSH fingerprints.
      EXPECT_EQ(std::string(handle.GetThumbprintSHA256()), std::string(handle.GetFingerprintSHA256()));
      // Keeps the comparison above from passing with two empty texts.
      EXPECT_STRNE(handle.GetThumbprintSHA256(), "");
    }
  }
}

// Key files (no certificate), certificates and token references made or
// checked by ssh-keygen and openssl in a directory of their own.
class CertificateHandleKeys : public FileTestDir {
 protected:
  void SetUp() override {
    // The base class goes first, since it prepares the directory that the tests write to. Skipping
    // here keeps the test body from running at all.
    FileTestDir::SetUp();
    if (!pki_test::HaveOpenssl() || !testing_oracle::HaveTool("ssh-keygen")) {
      GTEST_SKIP() << "openssl or ssh-keygen missing";
    }
  }

  // The digest bytes of what ssh-keygen prints for an OpenSSH public key
  // file, by our hash names, and the key size it shows.
  struct Printed {
    // The keys are the names as ssh-keygen prints them ("MD5", "SHA1", "SHA256") and not the
    // lower-case ones given on its command line.
    std::map<std::string, std::string> digests;
    int bits = 0;
  };
  static Printed SshKeygen(const std::string& publicKeyFile) {
    Printed printed;
    for (const char* hash : {"md5", "sha1", "sha256"}) {
      std::istringstream line(store_test::Run(std::string("ssh-keygen -l -E ") + hash + " -f " + publicKeyFile));
      std::string bits, print;
      // The line looks like "2048 SHA256:... comment (RSA)". Only the first two fields are needed,
      // so a comment with spaces does no harm.
      line >> bits >> print;
      const std::size_t colon = print.find(':');
      // Output that cannot be read adds no digest. The size check in ExpectFingerprints then
      // fails, so this is not passed over in silence.
      if (colon == std::string::npos) continue;
      printed.bits = std::atoi(bits.c_str());
      // Splits at the first colon only, because an MD5 print has more colons between its bytes.
      const std::string name = print.substr(0, colon);
      std::string body = print.substr(colon + 1);
      if (name == "MD5") {
        printed.digests[name] = FingerprintBytes(body.c_str());
      } else {
        while (body.size() % 4 != 0) body += '=';  // printed without padding
        // A SHA-256 digest is 32 bytes and prints as 43 characters, so one padding sign makes 44.
        // The 27 characters of SHA-1 become 28 in the same way.
        printed.digests[name] = store_test::DecodeBase64Text(body);
      }
    }
    return printed;
  }
  // The bytes of an "aa:bb:..." fingerprint text.
  static std::string FingerprintBytes(const char* text) {
    std::string hex;
    for (const char* p = text; *p != '\0'; ++p) {
      if (*p != ':') hex += *p;
    }
    // Comparing decoded bytes leaves upper or lower case and the colons out of the result.
    ByteString bytes;
    bytes.AppendHexDecoded(hex.c_str());
    return store_test::Bytes(bytes);
  }
  static void ExpectFingerprints(CertificateHandle& handle, const Printed& printed) {
    // Stops here when a digest is missing, because at() would throw on the name below.
    ASSERT_EQ(printed.digests.size(), 3u);
    EXPECT_EQ(FingerprintBytes(handle.GetFingerprint()), printed.digests.at("MD5"));
    EXPECT_EQ(FingerprintBytes(handle.GetFingerprintSHA1()), printed.digests.at("SHA1"));
    EXPECT_EQ(FingerprintBytes(handle.GetFingerprintSHA256()), printed.digests.at("SHA256"));
    EXPECT_EQ(handle.GetPublicKeyLength(), printed.bits);
  }
  // The certificate's subject as openssl prints it, "" when it reads none.
  std::string OpensslSubject(const std::string& pem) {
    WriteFile("subject.pem", pem);
    return store_test::Run("openssl x509 -noout -subject -nameopt RFC2253 -in " + Path("subject.pem"));
  }
};

// Opens private key files that ssh-keygen has just made. Its own print of the matching .pub file
// is the reference for the fingerprints and the key size.
TEST_F(CertificateHandleKeys, KeyFilesAgainstSshKeygen) {
  struct Row {
    const char* type;
    const char* options;
    const char* algorithm;
    const char* xmlRoot;  // null: no XML form
  };
  const Row rows[] = {
      {"rsa", "-b 2048 -m PEM", "RSA_RSA", "RSAKeyValue"},
      {"dsa", "-m PEM", "X957_DSA", "DSAKeyValue"},
      {"ecdsa", "-b 256 -m PEM", "IdEcPublicKey", nullptr},
      {"ed25519", "", "EdDSA", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    const std::string file = Path(row.type);
    // The empty -N makes the key without a passphrase, so it opens with no password given.
    store_test::Run(std::string("ssh-keygen -q -N '' -C handle -t ") + row.type + " " + row.options + " -f " + file);
    const std::string privateKey = pki_test::ReadFile(file);
    if (privateKey.empty() && std::string(row.type) == "dsa") continue;  // a build without DSA
    ASSERT_FALSE(privateKey.empty());
    CertificateHandle handle;
    ASSERT_EQ(handle.store.Open(file.c_str(), -1, true, nullptr, nullptr, nullptr), 0);
    // A key file has no certificate, and the rest of this loop depends on that: the answers must
    // come from the key alone.
    ASSERT_EQ(handle.store.X509(), nullptr);
    const Printed printed = SshKeygen(file + ".pub");
    ExpectFingerprints(handle, printed);

    // No certificate: the thumbprints are the key's fingerprints, the
    // certificate texts are empty and Encoded is a certificate made for the key.
    EXPECT_STREQ(handle.GetThumbprintMD5(), std::string(handle.GetFingerprint()).c_str());
    EXPECT_STREQ(handle.GetThumbprintSHA1(), std::string(handle.GetFingerprintSHA1()).c_str());
    EXPECT_STREQ(handle.GetThumbprintSHA256(), std::string(handle.GetFingerprintSHA256()).c_str());
    EXPECT_STREQ(handle.GetIssuer(), "");
    EXPECT_STREQ(handle.GetSerialNumber(), "00");
    EXPECT_STREQ(handle.GetVersion(), "");
    EXPECT_STREQ(handle.GetEffectiveDate(), "");
    EXPECT_STREQ(handle.GetSignatureAlgorithm(), "");
    EXPECT_EQ(handle.GetExtensionCount(), 0);
    EXPECT_STREQ(handle.GetPublicKeyAlgorithm(), row.algorithm);
    EXPECT_EQ(handle.GetPrivateKeyAvailable(), 1);
    char* encoded = nullptr;
    int encodedLength = 0;
    ASSERT_EQ(handle.GetEncoded(&encoded, &encodedLength), 0);
    const std::string pem(encoded, static_cast<std::size_t>(encodedLength));
    EXPECT_EQ(OpensslSubject(pem), "subject=CN=pem_cert\n");

    // Declared outside the loop, so the second export starts with the XML of the first and must
    // replace it.
    ByteString xml("stale");
    for (int includePrivate : {0, 1}) {
      ASSERT_EQ(handle.ExportKeyXml(includePrivate, xml), 0);
      // Such a key exports as success with no text for both settings, and there is nothing to read
      // back.
      if (row.xmlRoot == nullptr) {
        EXPECT_TRUE(xml.IsEmpty());
        continue;
      }
      // rfind with position 0 can only match at the very start, so this checks the root element
      // and that nothing comes before it.
      EXPECT_EQ(std::string(xml.CStr()).rfind(std::string("<") + row.xmlRoot + ">", 0), 0u) << xml.CStr();
      PackedStringList certificates;
      LazyPointerArray<AsymmetricKey> keys;
      ASSERT_EQ(CertificateFormats::ReadXmlKeys(xml.CStr(), certificates, keys), 0) << xml.CStr();
      ASSERT_EQ(keys.Count(), 1);
      auto dump = pki_test::KeyDump(store_test::Run("openssl pkey -noout -text -in " + file));
      const AsymmetricKey& read = *keys.At(0);
      // The reader decides the type from the XML root, so the branch also checks that the export
      // named the right kind of key.
      if (read.type == AsymmetricKey::kRsa) {
        EXPECT_EQ(StripZeros(read.rsa.n), StripZeros(dump["modulus"]));
        EXPECT_EQ(StripZeros(read.rsa.d), includePrivate ? StripZeros(dump["privateExponent"]) : "");
      } else {
        ASSERT_EQ(read.type, AsymmetricKey::kDsa);
        EXPECT_EQ(StripZeros(read.dsa.p), StripZeros(dump["P"]));
        EXPECT_EQ(StripZeros(read.dsa.q), StripZeros(dump["Q"]));
        EXPECT_EQ(StripZeros(read.dsa.g), StripZeros(dump["G"]));
        EXPECT_EQ(StripZeros(read.dsa.y), StripZeros(dump["pub"]));
        // The DSA parameters and the public value are there in both forms. Only x depends on
        // includePrivate.
        EXPECT_EQ(StripZeros(read.dsa.x), includePrivate ? StripZeros(dump["priv"]) : "");
      }
    }
  }
}

// The fingerprints of a certificate's key: ssh-keygen reads the key from
// the PKCS#8 public key that openssl takes out of the certificate.
TEST_F(CertificateHandleKeys, CertificateKeyFingerprintsAgainstSshKeygen) {
  // One certificate each with an RSA, a P-256 and a DSA key, since the bytes that are hashed are
  // laid out differently for each type.
  for (const std::string& path : {store_test::StorePath("leaf.der"), pki_test::DataPath("certs/p256.der"),
                                  pki_test::DataPath("certs/dsa_sha256.der")}) {
    SCOPED_TRACE(path);
    const std::string pub = store_test::Run("openssl x509 -inform DER -noout -pubkey -in " + path);
    ASSERT_FALSE(pub.empty());
    WriteFile("key.pem", pub);
    // ssh-keygen prints fingerprints from its own public key format, so the PEM key is converted
    // before SshKeygen reads it.
    WriteFile("key.pub", store_test::Run("ssh-keygen -i -m PKCS8 -f " + Path("key.pem")));
    CertificateHandle handle;
    ASSERT_EQ(handle.store.Open(path.c_str(), -1, true, nullptr, nullptr, nullptr), 0);
    ExpectFingerprints(handle, SshKeygen(Path("key.pub")));
  }
}

// A token reference tells its private key by the handle attribute that the
// reference text carries.
TEST_F(CertificateHandleKeys, SecurityKeyReferenceHandleAttribute) {
  const std::string pem = store_test::Run("openssl x509 -inform DER -in " + store_test::StorePath("leaf.der"));
  // "05" begins with a zero but is not zero, so it must count as a key. A check of the first
  // character alone would fail here.
  for (const char* handleText : {"0", "05"}) {
    SCOPED_TRACE(handleText);
    // Fills all 14 fields with a placeholder, then sets the two that the test depends on. The
    // certificate at index 9 answers the issuer and thumbprint checks below.
    std::vector<std::string> values(14, "field");
    values[9] = pem;
    values[12] = handleText;  // PKCS11_PRIVATE_KEY_HANDLE
    const std::string text = security_key_test::ReferenceText(dir_, "/opt/token/module.so", values);
    ASSERT_FALSE(text.empty());
    CertificateHandle handle;
    ASSERT_EQ(handle.store.Open(text.data(), static_cast<int>(text.size()), false, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(handle.GetPrivateKeyAvailable(), std::string(handleText) == "0" ? 0 : 1);
    EXPECT_STREQ(handle.GetIssuer(), "O=Velquor Tests, CN=Store Intermediate");
    EXPECT_EQ(std::string(handle.GetThumbprintSHA1()), store_test::OpensslHex("leaf.der", "-fingerprint -sha1"));
  }
}

// A link needs both a matching name and a signature that the issuer's key verifies. The first part
// uses a fixed chain and the second builds a fresh pair for each kind of key and signature.
TEST_F(CertificateHandleKeys, IssuedBy) {
  auto open = [](CertificateHandle& handle, const std::string& path) {
    return handle.store.Open(path.c_str(), -1, true, nullptr, nullptr, nullptr);
  };
  CertificateHandle root, intermediate, leaf;
  ASSERT_EQ(open(root, store_test::StorePath("root.der")), 0);
  ASSERT_EQ(open(intermediate, store_test::StorePath("intermediate.der")), 0);
  ASSERT_EQ(open(leaf, store_test::StorePath("leaf.der")), 0);
  EXPECT_TRUE(leaf.IsIssuedBy(&intermediate));
  EXPECT_TRUE(intermediate.IsIssuedBy(&root));
  // A self-signed certificate counts as issued by itself, so code that walks up a chain needs its
  // own stop at the root.
  EXPECT_TRUE(root.IsIssuedBy(&root));
  EXPECT_FALSE(intermediate.IsIssuedBy(&leaf));
  // Only the direct issuer counts. The root is two steps above the leaf and gives false.
  EXPECT_FALSE(leaf.IsIssuedBy(&root));

  // The intermediate's name on another key: the name matches, the signature does not.
  store_test::Run("openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj '/O=Velquor Tests/CN=Store Intermediate'"
                  " -keyout " + Path("impostor.key") + " -out " + Path("impostor.pem"));
  CertificateHandle impostor;
  ASSERT_EQ(open(impostor, Path("impostor.pem")), 0);
  // Shows first that the names agree. The false below can then only come from the signature.
  ASSERT_TRUE(CertificateFormats::SameDistinguishedName(leaf.GetIssuer(), impostor.store.X509()->tbs.subject.CStr()));
  EXPECT_FALSE(leaf.IsIssuedBy(&impostor));

  // Issuers of each key type that openssl signs with, Edwards keys included,
  // and RSA-PSS signatures (their parameters read by the store opener) with
  // MGF1 over the message hash or another one; a changed signature byte
  // makes the link fail.
  const std::string pss = " -sigopt rsa_padding_mode:pss";
  const struct {
    const char* options;
    const char* algorithm;
    // Extra signing options for both the issuer and the child. Empty keeps openssl's defaults, and
    // the rows with text are the RSA-PSS ones.
    std::string signing;
  } issuers[] = {{"ED25519", "EdDSA", ""},
                 {"ED448", "EdDSA", ""},
                 {"EC -pkeyopt ec_paramgen_curve:P-256", "IdEcPublicKey", ""},
                 {"RSA -pkeyopt rsa_keygen_bits:2048", "RSA_RSA", ""},
                 {"RSA -pkeyopt rsa_keygen_bits:2048", "RSA_RSA", " -sha256" + pss + " -sigopt rsa_pss_saltlen:32"},
                 {"RSA -pkeyopt rsa_keygen_bits:2048", "RSA_RSA",
                  " -sha384" + pss + " -sigopt rsa_mgf1_md:sha1 -sigopt rsa_pss_saltlen:20"},
                 {"RSA-PSS -pkeyopt rsa_keygen_bits:2048", "RSA_RSA",
                  " -sha512" + pss + " -sigopt rsa_mgf1_md:sha256 -sigopt rsa_pss_saltlen:64"},
                 {"DSA -pkeyopt dsa_paramgen_bits:2048", "X957_DSA", ""}};  // parameters first
  int n = 0;
  for (const auto& row : issuers) {
    // Four rows use an RSA key with the same key options or nearly so. Adding the signing text
    // tells them apart in a failure message.
    SCOPED_TRACE(row.options + row.signing);
    // Numbered names keep the files of one row from being taken for those of another when an
    // openssl step fails.
    const std::string ca = Path("ca" + std::to_string(n)), child = Path("child" + std::to_string(n));
    ++n;
    if (std::string(row.algorithm) == "X957_DSA") {
      store_test::Run(std::string("openssl genpkey -genparam -algorithm ") + row.options + " -out " + ca + ".params");
      store_test::Run("openssl genpkey -paramfile " + ca + ".params -out " + ca + ".key");
    } else {
      store_test::Run(std::string("openssl genpkey -algorithm ") + row.options + " -out " + ca + ".key");
    }
    store_test::Run("openssl req -x509 -new -key " + ca + ".key -days 30 -subj '/CN=Link CA/O=Velquor Tests'" +
                    row.signing + " -out " + ca + ".pem");
    // The child has a P-256 key in every row, so only the issuer's key and the signature options
    // vary.
    store_test::Run("openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj '/CN=Link Leaf'"
                    " -keyout " + child + ".key -out " + child + ".csr");
    store_test::Run("openssl x509 -req -in " + child + ".csr -CA " + ca + ".pem -CAkey " + ca +
                    ".key -CAcreateserial -days 30" + row.signing + " -out " + child + ".pem");
    CertificateHandle issuer, issued;
    ASSERT_EQ(open(issuer, ca + ".pem"), 0);
    ASSERT_EQ(open(issued, child + ".pem"), 0);
    EXPECT_STREQ(issuer.GetPublicKeyAlgorithm(), row.algorithm);
    if (!row.signing.empty()) {
      // Makes sure that openssl really produced a PSS signature and that its parameters were read,
      // or the row would only repeat the plain RSA case.
      ASSERT_NE(issued.store.X509()->signatureAlgorithm.pssParameters, nullptr);
    }
    EXPECT_TRUE(issued.IsIssuedBy(&issuer));
    EXPECT_TRUE(issuer.IsIssuedBy(&issuer));
    // The link has a direction: the child carries another name and another key, so it cannot be
    // the issuer.
    EXPECT_FALSE(issuer.IsIssuedBy(&issued));
    ByteString& signature = issued.store.X509()->signatureValue;
    // Flips the lowest bit of the middle byte, for 256 bytes the one at index 128. XOR changes the
    // byte whatever its value. The change goes into the stored certificate through the reference,
    // so the same two handles that gave true now give false.
    signature.MutableData()[signature.Length() / 2] ^= 0x01;
    EXPECT_FALSE(issued.IsIssuedBy(&issuer));
  }
}

}  // namespace
}  // namespace velquor

// A component's certificate sets through the component frame: a test
// component with two sets ("Cert" reached by a member pointer,
// "SSLServerCert" by a callable) spliced into its table, read and written by
// Get and Set like a host does, against openssl's view of the fixtures.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>

#include "foundation/frame/component_api.h"
#include "pki/pkcs_tool_fixtures.h"
#include "pki/store/certificate_property_block.h"

// The numbers a header would give the test component.
#define VELQUOR_CERTTEST_METHOD_CONFIG 2
#define VELQUOR_CERTTEST_METHOD_CONFIG_ARGC 1
// Numbers run from 1 to 27 for the Cert set and go on from 28 to 54 for SSLServerCert in the same
// order, so a property's second number is its first plus 27: Store is 16 and 43. The table test
// relies on this, since it expects a row's number to be its position plus one.
#define VELQUOR_CERTTEST_PROP_CERTEFFECTIVEDATE 1
#define VELQUOR_CERTTEST_PROP_CERTEXPIRATIONDATE 2
#define VELQUOR_CERTTEST_PROP_CERTEXTENDEDKEYUSAGE 3
#define VELQUOR_CERTTEST_PROP_CERTFINGERPRINT 4
#define VELQUOR_CERTTEST_PROP_CERTFINGERPRINTSHA1 5
#define VELQUOR_CERTTEST_PROP_CERTFINGERPRINTSHA256 6
#define VELQUOR_CERTTEST_PROP_CERTISSUER 7
#define VELQUOR_CERTTEST_PROP_CERTPRIVATEKEY 8
#define VELQUOR_CERTTEST_PROP_CERTPRIVATEKEYAVAILABLE 9
#define VELQUOR_CERTTEST_PROP_CERTPRIVATEKEYCONTAINER 10
#define VELQUOR_CERTTEST_PROP_CERTPUBLICKEY 11
#define VELQUOR_CERTTEST_PROP_CERTPUBLICKEYALGORITHM 12
#define VELQUOR_CERTTEST_PROP_CERTPUBLICKEYLENGTH 13
#define VELQUOR_CERTTEST_PROP_CERTSERIALNUMBER 14
#define VELQUOR_CERTTEST_PROP_CERTSIGNATUREALGORITHM 15
#define VELQUOR_CERTTEST_PROP_CERTSTORE 16
#define VELQUOR_CERTTEST_PROP_CERTSTOREPASSWORD 17
#define VELQUOR_CERTTEST_PROP_CERTSTORETYPE 18
#define VELQUOR_CERTTEST_PROP_CERTSUBJECTALTNAMES 19
#define VELQUOR_CERTTEST_PROP_CERTTHUMBPRINTMD5 20
#define VELQUOR_CERTTEST_PROP_CERTTHUMBPRINTSHA1 21
#define VELQUOR_CERTTEST_PROP_CERTTHUMBPRINTSHA256 22
#define VELQUOR_CERTTEST_PROP_CERTUSAGE 23
#define VELQUOR_CERTTEST_PROP_CERTUSAGEFLAGS 24
#define VELQUOR_CERTTEST_PROP_CERTVERSION 25
// Subject and Encoded stand after Version, outside the alphabetical order of the numbers above,
// which puts them at offsets 25 and 26 of a set.
#define VELQUOR_CERTTEST_PROP_CERTSUBJECT 26
#define VELQUOR_CERTTEST_PROP_CERTENCODED 27
#define VELQUOR_CERTTEST_PROP_SSLSERVERCERTEFFECTIVEDATE 28
#define VELQUOR_CERTTEST_PROP_SSLSERVERCERTEXPIRATIONDATE 29
#define VELQUOR_CERTTEST_PROP_SSLSERVERCERTEXTENDEDKEYUSAGE 30
#define VELQUOR_CERTTEST_PROP_SSLSERVERCERTFINGERPRINT 31
#define VELQUOR_CERTTEST_PROP_SSLSERVERCERTFINGERPRINTSHA1 32
#define VELQUOR_CERTTEST_PROP_SSLSERVERCERTFINGERPRINTSHA256 33
#define VELQUOR_CERTTEST_PROP_SSLSERVERCERTISSUER 34
#define VELQUOR_CERTTEST_PROP_SSLSERVERCERTPRIVATEKEY 35
#define VELQUOR_CERTTEST_PROP_SSLSERVERCERTPRIVATEKEYAVAILABLE 36
#define VELQUOR_CERTTEST_PROP_SSLSERVERCERTPRIVATEKEYCONTAINER 37
#define VELQUOR_CERTTEST_PROP_SSLSERVERCERTPUBLICKEY 38
#define VELQUOR_CERTTEST_PROP_SSLSERVERCERTPUBLICKEYALGORITHM 39
#define VELQUOR_CERTTEST_PROP_SSLSERVERCERTPUBLICKEYLENGTH 40
#define VELQUOR_CERTTEST_PROP_SSLSERVERCERTSERIALNUMBER 41
#define VELQUOR_CERTTEST_PROP_SSLSERVERCERTSIGNATUREALGORITHM 42
#define VELQUOR_CERTTEST_PROP_SSLSERVERCERTSTORE 43
#define VELQUOR_CERTTEST_PROP_SSLSERVERCERTSTOREPASSWORD 44
#define VELQUOR_CERTTEST_PROP_SSLSERVERCERTSTORETYPE 45
#define VELQUOR_CERTTEST_PROP_SSLSERVERCERTSUBJECTALTNAMES 46
#define VELQUOR_CERTTEST_PROP_SSLSERVERCERTTHUMBPRINTMD5 47
#define VELQUOR_CERTTEST_PROP_SSLSERVERCERTTHUMBPRINTSHA1 48
#define VELQUOR_CERTTEST_PROP_SSLSERVERCERTTHUMBPRINTSHA256 49
#define VELQUOR_CERTTEST_PROP_SSLSERVERCERTUSAGE 50
#define VELQUOR_CERTTEST_PROP_SSLSERVERCERTUSAGEFLAGS 51
#define VELQUOR_CERTTEST_PROP_SSLSERVERCERTVERSION 52
#define VELQUOR_CERTTEST_PROP_SSLSERVERCERTSUBJECT 53
#define VELQUOR_CERTTEST_PROP_SSLSERVERCERTENCODED 54

namespace velquor {
namespace {

// One handle is a direct member and the other sits inside an unnamed struct. &E::cert can name the
// first, but C++ has no member pointer that reaches server.handle in one step, so the two handles
// exercise both ways a table can find its certificate set.
struct CertTestEngine : ComponentBase {
  CertificateHandle cert;
  struct {
    CertificateHandle handle;
  } server;
};

using E = CertTestEngine;

// Cert rows must come first, because the table test takes a row's position as its number minus
// one. No comma stands between the two macro uses, so the expansion has to bring its own. The
// lambda spells out its reference return type; without it the type would be deduced as a value,
// and a write would land in a copy instead of the engine's handle.
constexpr PropertyInfo<E> kProperties[] = {
    VELQUOR_CERTIFICATE_PROPERTIES(CERTTEST, CERT, "Cert", &E::cert)
    VELQUOR_CERTIFICATE_PROPERTIES(CERTTEST, SSLSERVERCERT, "SSLServerCert",
                                   [](E& e) -> CertificateHandle& { return e.server.handle; })};

// Compile-time description that ComponentApi takes as its template argument. Everything in it is
// static, so no object of this type is needed, and the frame learns the engine type and the tables
// from here.
struct CertTestComponent {
  static constexpr char kName[] = "CertTest";
  using Engine = E;
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(CERTTEST, CONFIG, "Config");
  // The span only points at kProperties; that is enough because the array has static storage and
  // outlives its readers.
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return {}; }
  static constexpr std::span<const EventInfo> Events() { return {}; }
};

using Api = ComponentApi<CertTestComponent>;

// The host's view of one component object.
class CertificateSetsThroughFrame : public pkcs_test::ToolFixtures {
 protected:
  void SetUp() override {
    ToolFixtures::SetUp();
    // A skip inside the base SetUp returns from that function only, so it has to be asked for
    // again here. Otherwise a component would be created for a test whose body won't run.
    if (IsSkipped()) return;
    api_ = Api::Create(nullptr, nullptr, 0);
    ASSERT_NE(api_, nullptr);
  }
  // gtest calls TearDown after a skipped or failed SetUp too. api_ is still null then, and
  // deleting null does nothing.
  void TearDown() override { delete api_; }

  // Text goes in with length 0 and ends at its terminator, so a string with a zero byte inside
  // would be cut there; such data needs SetBytes.
  int SetText(int property, const std::string& text) { return api_->Set(property, 0, text.c_str(), 0); }
  int SetInt(int property, int value) {
    // The number itself travels in the pointer argument: 2 becomes a pointer whose value is 2, and
    // nothing may dereference it. Going through intptr_t first widens the int to pointer size. Int
    // reverses the same two casts.
    return api_->Set(property, 0, reinterpret_cast<void*>(static_cast<intptr_t>(value)), 0);
  }
  int SetBytes(int property, const std::string& bytes) {
    // The explicit length lets data with zero bytes inside, such as DER, arrive whole.
    return api_->Set(property, 0, bytes.data(), static_cast<int>(bytes.size()));
  }
  std::string Text(int property) {
    const char* text = static_cast<const char*>(api_->Get(property, 0, nullptr, nullptr));
    // The result is copied into a string at once, so it doesn't depend on how long the frame keeps
    // its buffer. A null answer becomes "<null>", which keeps it apart from a property that is
    // present but empty.
    return text != nullptr ? text : "<null>";
  }
  std::string Bytes(int property) {
    // Starting at -1 shows whether Get filled in the length: if it didn't, the result is "<null>"
    // and not a false empty value. An expected "" therefore needs a non-null pointer and a length
    // of 0.
    int length = -1;
    const char* data = static_cast<const char*>(api_->Get(property, 0, &length, nullptr));
    return data != nullptr && length >= 0 ? std::string(data, static_cast<std::size_t>(length)) : "<null>";
  }
  int Int(int property) {
    return static_cast<int>(reinterpret_cast<intptr_t>(api_->Get(property, 0, nullptr, nullptr)));
  }
  // Store, StoreType, StorePassword, then Subject of the "Cert" set.
  int SelectCert(const std::string& store, int type, const char* password, const char* subject) {
    // A non-zero code ends the sequence, so the caller sees the code of the step that failed first
    // and the later properties stay as they were.
    if (const int rc = SetBytes(VELQUOR_CERTTEST_PROP_CERTSTORE, store); rc != 0) return rc;
    if (const int rc = SetInt(VELQUOR_CERTTEST_PROP_CERTSTORETYPE, type); rc != 0) return rc;
    if (const int rc = SetText(VELQUOR_CERTTEST_PROP_CERTSTOREPASSWORD, password); rc != 0) return rc;
    // Subject goes last because the selection has to run against the store, type and password set
    // just before.
    return SetText(VELQUOR_CERTTEST_PROP_CERTSUBJECT, subject);
  }
  // Goes round the property table to the engine's own handle, so a test can compare what a row
  // returns with what the handle answers.
  CertificateHandle& Cert() { return api_->GetEngine().cert; }

  Api* api_ = nullptr;
};

// Describe is static, so this test needs neither a component object nor the fixture.
TEST(CertificatePropertyBlock, RowsNamedAndTypedFromTheOneList) {
  const ComponentDescription& d = Api::Describe();
  // This has to be an ASSERT: the loop below indexes up to 26 rows past the start of the second
  // set, and the size check keeps those reads inside the table.
  ASSERT_EQ(d.properties.size(), 2u * kCertificatePropertyCount);
  // offset counts from 0 within one set. For the kinds, the tests below read 's' rows with Text,
  // 'b' rows with Bytes, and 'i' and 'o' rows with Int.
  struct Row {
    int offset;
    const char* name;
    char kind;
    bool writable;
  };
  // A sample of each kind and access, in both sets.
  const Row rows[] = {
      {0, "EffectiveDate", 's', false}, {8, "PrivateKeyAvailable", 'o', false}, {12, "PublicKeyLength", 'i', false},
      {15, "Store", 'b', true},         {16, "StorePassword", 's', true},       {17, "StoreType", 'i', true},
      {23, "UsageFlags", 'i', false},   {25, "Subject", 's', true},             {26, "Encoded", 'b', true},
  };
  for (const char* prefix : {"Cert", "SSLServerCert"}) {
    const int first = std::string(prefix) == "Cert" ? 0 : kCertificatePropertyCount;
    for (const Row& row : rows) {
      const PropertyDescription& p = d.properties[static_cast<std::size_t>(first + row.offset)];
      // Offsets count from 0 and numbers from 1. Store at offset 15 gives 0 + 15 + 1 = 16 in the
      // Cert set and 27 + 15 + 1 = 43 in the other, matching the defines.
      EXPECT_EQ(p.number, first + row.offset + 1);
      EXPECT_EQ(std::string(p.name), std::string(prefix) + row.name);
      EXPECT_EQ(p.kind, row.kind) << p.name;
      EXPECT_EQ(p.writable, row.writable) << p.name;
    }
  }
  // Counting over the whole table also catches a writable row that the sample above leaves out.
  int writable = 0;
  for (const PropertyDescription& p : d.properties) writable += p.writable ? 1 : 0;
  EXPECT_EQ(writable, 10);  // Store, StorePassword, StoreType, Subject, Encoded in each set
}

TEST_F(CertificateSetsThroughFrame, PfxFileSelectedAndReadBack) {
  // Type 2 stands for a PFX file in these tests and 6 for a PEM file. "*" asks for no particular
  // subject. The ASSERT stops here because the reads below mean nothing without a selected
  // certificate.
  ASSERT_EQ(SelectCert(store_test::StorePath("leaf_aes.p12"), 2, "secret", "*"), 0) << api_->GetLastError();
  // Reads back the full subject of the certificate found, not the "*" that was written.
  EXPECT_EQ(Text(VELQUOR_CERTTEST_PROP_CERTSUBJECT), "O=Velquor Tests, CN=store.example.com");
  EXPECT_EQ(Int(VELQUOR_CERTTEST_PROP_CERTSTORETYPE), 2);
  EXPECT_EQ(Text(VELQUOR_CERTTEST_PROP_CERTSTOREPASSWORD), "secret");
  // Store gives back the path as it was set, not the content of the file.
  EXPECT_EQ(Bytes(VELQUOR_CERTTEST_PROP_CERTSTORE), store_test::StorePath("leaf_aes.p12"));
  EXPECT_EQ(Text(VELQUOR_CERTTEST_PROP_CERTISSUER), "O=Velquor Tests, CN=Store Intermediate");
  // The serial number and thumbprints are compared with what openssl prints for leaf.der at run
  // time, so no literals here have to follow the fixture.
  EXPECT_EQ(Text(VELQUOR_CERTTEST_PROP_CERTSERIALNUMBER), store_test::OpensslHex("leaf.der", "-serial"));
  EXPECT_EQ(Text(VELQUOR_CERTTEST_PROP_CERTTHUMBPRINTMD5), store_test::OpensslHex("leaf.der", "-fingerprint -md5"));
  EXPECT_EQ(Text(VELQUOR_CERTTEST_PROP_CERTTHUMBPRINTSHA1), store_test::OpensslHex("leaf.der", "-fingerprint -sha1"));
  EXPECT_EQ(Text(VELQUOR_CERTTEST_PROP_CERTTHUMBPRINTSHA256),
            store_test::OpensslHex("leaf.der", "-fingerprint -sha256"));
  EXPECT_EQ(Text(VELQUOR_CERTTEST_PROP_CERTVERSION), "V3");
  EXPECT_EQ(Text(VELQUOR_CERTTEST_PROP_CERTPUBLICKEYALGORITHM), "RSA_RSA");
  EXPECT_EQ(Int(VELQUOR_CERTTEST_PROP_CERTPUBLICKEYLENGTH), 2048);
  EXPECT_EQ(Int(VELQUOR_CERTTEST_PROP_CERTPRIVATEKEYAVAILABLE), 1);
  EXPECT_EQ(Text(VELQUOR_CERTTEST_PROP_CERTPRIVATEKEYCONTAINER), "");
  EXPECT_EQ(Text(VELQUOR_CERTTEST_PROP_CERTSIGNATUREALGORITHM), "RSA_SHA256RSA");
  // The computed texts: what the handle answers, reached through their rows.
  EXPECT_EQ(Text(VELQUOR_CERTTEST_PROP_CERTFINGERPRINT), Cert().GetFingerprint());
  // Both sides come from the same handle, so these lines check that each row is wired to the right
  // getter, not that the value itself is right.
  EXPECT_EQ(Text(VELQUOR_CERTTEST_PROP_CERTFINGERPRINTSHA1), Cert().GetFingerprintSHA1());
  EXPECT_EQ(Text(VELQUOR_CERTTEST_PROP_CERTFINGERPRINTSHA256), Cert().GetFingerprintSHA256());
  EXPECT_EQ(Text(VELQUOR_CERTTEST_PROP_CERTEFFECTIVEDATE), Cert().GetEffectiveDate());
  EXPECT_EQ(Text(VELQUOR_CERTTEST_PROP_CERTEXPIRATIONDATE), Cert().GetExpirationDate());
  // The comparisons with the getters would also pass if both dates came back alike or empty; this
  // one wouldn't.
  EXPECT_NE(Text(VELQUOR_CERTTEST_PROP_CERTEFFECTIVEDATE), Text(VELQUOR_CERTTEST_PROP_CERTEXPIRATIONDATE));

  // Encoded, PublicKey and PrivateKey are what openssl reads as the leaf
  // and its key.
  const std::string encoded = Bytes(VELQUOR_CERTTEST_PROP_CERTENCODED);
  // openssl turns the property into DER first, so the certificate bytes are compared and not the
  // layout of the text around them.
  EXPECT_EQ(pki_test::OpensslOnBytes("openssl x509 -outform DER -in {}", encoded), store_test::StoreFixture("leaf.der"));
  const std::string modulus = pkcs_test::Shell("openssl rsa -noout -modulus -in " + File("leaf.key.pem"));
  // If the command failed and printed nothing, the two checks below could pass by comparing empty
  // with empty.
  ASSERT_FALSE(modulus.empty());
  // The public and private half of an RSA pair share one modulus, so equal moduli tie both
  // properties to leaf.key.pem without comparing key encodings.
  EXPECT_EQ(pki_test::OpensslOnBytes("openssl rsa -pubin -noout -modulus -in {}",
                                     Text(VELQUOR_CERTTEST_PROP_CERTPUBLICKEY)),
            modulus);
  EXPECT_EQ(pki_test::OpensslOnBytes("openssl rsa -noout -modulus -in {}", Text(VELQUOR_CERTTEST_PROP_CERTPRIVATEKEY)),
            modulus);

  // Read-only rows refuse a write; the other set is untouched.
  EXPECT_EQ(SetText(VELQUOR_CERTTEST_PROP_CERTISSUER, "CN=x"), -1);
  EXPECT_EQ(Text(VELQUOR_CERTTEST_PROP_SSLSERVERCERTSUBJECT), "");
  // An unset certificate reads its serial number as "00", while its subject and encoded form read
  // as empty.
  EXPECT_EQ(Text(VELQUOR_CERTTEST_PROP_SSLSERVERCERTSERIALNUMBER), "00");
  EXPECT_EQ(Bytes(VELQUOR_CERTTEST_PROP_SSLSERVERCERTENCODED), "");
}

TEST_F(CertificateSetsThroughFrame, FailedSubjectGivesTheHandlesCodeAndText) {
  ASSERT_EQ(SelectCert(File("chain.pem"), 6, "", "CN=nobody.example.com"), 272);
  // The error has to be read before the next Get, since a Get puts the frame back to "no error";
  // reading Subject comes after these checks for that reason.
  EXPECT_EQ(api_->GetLastErrorCode(), 272);
  EXPECT_STREQ(api_->GetLastError(), "Cannot find specified certificate.");
  EXPECT_EQ(Text(VELQUOR_CERTTEST_PROP_CERTSUBJECT), "");

  // A PEM file named as a PFX file is refused after it opened.
  ASSERT_EQ(SelectCert(File("chain.pem"), 2, "", "*"), 271);
  EXPECT_STREQ(api_->GetLastError(), "The certificate store could not be opened (0x80092002).");

  // The store's own code and text for a wrong password.
  ASSERT_EQ(SelectCert(store_test::StorePath("leaf_aes.p12"), 2, "wrong", "*"), 271);
  // Both failures to open give 271, so only the part in parentheses tells a wrong file type from a
  // wrong password.
  EXPECT_STREQ(api_->GetLastError(), "The certificate store could not be opened (Wrong password).");

  // A good selection afterwards; the error is the frame's "no error" again
  // on the next Get.
  ASSERT_EQ(SelectCert(File("chain.pem"), 6, "", "CN=Store Root, O=Velquor Tests"), 0);
  // The subject was written with CN first and reads back with O first: the match ignores the order
  // of the parts, and the property then shows the certificate's own form.
  EXPECT_EQ(Text(VELQUOR_CERTTEST_PROP_CERTSUBJECT), "O=Velquor Tests, CN=Store Root");
  EXPECT_EQ(api_->GetLastErrorCode(), 0);
}

TEST_F(CertificateSetsThroughFrame, EncodedSelectsByBytesInEachSet) {
  const std::string intermediate = store_test::StoreFixture("intermediate.der");
  // Inside the configured PFX: the intermediate, found there, without a key.
  ASSERT_EQ(SetBytes(VELQUOR_CERTTEST_PROP_SSLSERVERCERTSTORE, store_test::StorePath("leaf_aes.p12")), 0);
  ASSERT_EQ(SetInt(VELQUOR_CERTTEST_PROP_SSLSERVERCERTSTORETYPE, 2), 0);
  ASSERT_EQ(SetText(VELQUOR_CERTTEST_PROP_SSLSERVERCERTSTOREPASSWORD, "secret"), 0);
  // Store, type and password are already set at this point, so writing Encoded looks for these
  // bytes inside that PFX. The checks below show the configuration unchanged afterwards, with only
  // the selected certificate moved.
  ASSERT_EQ(SetBytes(VELQUOR_CERTTEST_PROP_SSLSERVERCERTENCODED, intermediate), 0) << api_->GetLastError();
  EXPECT_EQ(Text(VELQUOR_CERTTEST_PROP_SSLSERVERCERTSUBJECT), "O=Velquor Tests, CN=Store Intermediate");
  EXPECT_EQ(Int(VELQUOR_CERTTEST_PROP_SSLSERVERCERTSTORETYPE), 2);
  EXPECT_EQ(Bytes(VELQUOR_CERTTEST_PROP_SSLSERVERCERTSTORE), store_test::StorePath("leaf_aes.p12"));
  EXPECT_EQ(Text(VELQUOR_CERTTEST_PROP_SSLSERVERCERTSTOREPASSWORD), "secret");
  EXPECT_EQ(Text(VELQUOR_CERTTEST_PROP_SSLSERVERCERTTHUMBPRINTSHA1),
            store_test::OpensslHex("intermediate.der", "-fingerprint -sha1"));

  // In a set with nothing configured the PEM text becomes the store.
  const std::string rootPem = pki_test::ReadFile(File("root.pem"));
  ASSERT_EQ(SetBytes(VELQUOR_CERTTEST_PROP_CERTENCODED, rootPem), 0) << api_->GetLastError();
  EXPECT_EQ(Text(VELQUOR_CERTTEST_PROP_CERTSUBJECT), "O=Velquor Tests, CN=Store Root");
  // The caller never set this type; writing Encoded did. Store now holds the PEM text itself where
  // a file type would hold a path.
  EXPECT_EQ(Int(VELQUOR_CERTTEST_PROP_CERTSTORETYPE), 7);
  EXPECT_EQ(Bytes(VELQUOR_CERTTEST_PROP_CERTSTORE), rootPem);
  EXPECT_EQ(pki_test::OpensslOnBytes("openssl x509 -outform DER -in {}", Bytes(VELQUOR_CERTTEST_PROP_CERTENCODED)),
            store_test::StoreFixture("root.der"));
  // Selecting in the Cert set has left the other handle on its own certificate.
  EXPECT_EQ(Text(VELQUOR_CERTTEST_PROP_SSLSERVERCERTSUBJECT), "O=Velquor Tests, CN=Store Intermediate");

  // Bytes that no format reads: the opener's code and text reach the host.
  const int rc = SetBytes(VELQUOR_CERTTEST_PROP_CERTENCODED, "not a certificate");
  // The exact code belongs to the opener, so the test asks only that it isn't 0 and that the same
  // code is kept as the last error.
  EXPECT_NE(rc, 0);
  EXPECT_EQ(api_->GetLastErrorCode(), rc);
  EXPECT_STRNE(api_->GetLastError(), "");
}

}  // namespace
}  // namespace velquor

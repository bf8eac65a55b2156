// How a handle's settings become a selected entry: Load over every kind of
// store openssl makes (PEM, PFX, P7B, a lone public key) with the type test
// and its texts, a subject that matches nothing, a wrong password, selection
// by certificate bytes inside a PFX or as a store of their own, the password
// of the last opening, copies, the log and export read back by openssl.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/containers/owned_element.h"
#include "pki/pkcs_tool_fixtures.h"
#include "pki/store/certificate_handle.h"

namespace velquor {
namespace {

using pkcs_test::Shell;

// Refusals are compared as whole strings, so a change of wording in the library has to be repeated
// here. A refused type and a wrong password both return 271; only the text in parentheses tells
// them apart.
constexpr const char* kWrongType = "The certificate store could not be opened (0x80092002).";
constexpr const char* kNotFound = "Cannot find specified certificate.";
constexpr const char* kWrongPassword = "The certificate store could not be opened (Wrong password).";
// Names are spelled in the order GetSubject answers, O before CN. The load cases also select with
// CN first: "CN=Store Root, O=Velquor Tests" must find the entry that then reports this O-first
// form, so matching may not depend on the order of the parts.
constexpr const char* kLeafDn = "O=Velquor Tests, CN=store.example.com";
constexpr const char* kIntermediateDn = "O=Velquor Tests, CN=Store Intermediate";
constexpr const char* kRootDn = "O=Velquor Tests, CN=Store Root";

class HandleSelection : public pkcs_test::ToolFixtures {
 protected:
  // This hides the base's static function of the same name and gtest calls only the most derived
  // one, so the base has to be called by hand. It goes first because the commands below read
  // leaf.pem, chain.pem and the key files, which nothing here makes.
  static void SetUpTestSuite() {
    ToolFixtures::SetUpTestSuite();
    // The PFX holds the leaf with its key and the CA certificates without keys. That is why
    // selecting the leaf reports a private key and selecting the intermediate does not. Its
    // password, pfxpass, is repeated literally in the tests.
    Shell("openssl pkcs12 -export -in " + File("leaf.pem") + " -inkey " + File("leaf.key.pem") + " -certfile " +
          File("cas.pem") + " -passout pass:pfxpass -out " + File("leaf.p12"));
    Shell("openssl crl2pkcs7 -nocrl -certfile " + File("chain.pem") + " -outform DER -out " + File("chain.p7b"));
    // Writes only the public half of the key, which gives a store with a key entry and no
    // certificate.
    Shell("openssl pkey -in " + File("leaf.key.pem") + " -pubout -out " + File("leaf.pub.pem"));
    // A self-signed certificate under a subject that none of the other stores contains. Looking it
    // up by its bytes in leaf.p12 must therefore miss, although the PFX itself opens.
    Shell("openssl req -x509 -new -key " + File("root.key.pem") + " -subj /CN=Outsider -days 2 -outform DER -out " +
          File("outsider.der"));
  }
  void SetUp() override {
    ToolFixtures::SetUp();
    // A skip raised in the base's SetUp returns only from that function, so without this check the
    // file assertions below would still run and turn the skip into a failure.
    if (IsSkipped()) return;
    // The results of the openssl commands are not looked at when the suite is set up. A command
    // that failed shows here as an empty read, and a fatal failure in SetUp keeps the test body
    // from running.
    for (const char* name : {"leaf.p12", "chain.p7b", "leaf.pub.pem", "outsider.der"}) {
      ASSERT_FALSE(Read(name).empty()) << name << " was not made";
    }
  }
  static std::string Read(const std::string& name) { return pki_test::ReadFile(File(name)); }
  // One argument carries either a path or the raw bytes of a store, and the type decides how it is
  // read. The length is passed along because PFX and P7B bytes may contain zeros.
  static int Load(CertificateHandle& handle, const std::string& store, const char* password, const char* subject,
                  int type, ByteString* log = nullptr) {
    return handle.Load(store.data(), static_cast<int>(store.size()), password, subject, type, log);
  }
  static std::string Der(CertificateHandle& handle) {
    ByteString der;
    handle.GetEncodedDer(der);
    return pki_test::Bytes(der);
  }
};

// Runs one Load per row on a new handle. As the rows use them, types 2 and 3 are a PFX as file and
// as bytes, 6 and 7 the same for PEM, 11 is a P7B file and 99 asks for detection. Results are 0,
// 271 when the store does not open, and 272 when it opens but holds no matching subject.
TEST_F(HandleSelection, LoadOverStoreKinds) {
  struct Case {
    const char* name;
    std::function<std::string()> store;  // a path, or the store's bytes
    int type;
    const char* password;
    const char* subject;
    int code;
    const char* text;          // the handle's error text after the call
    const char* subjectAfter;  // a refused type leaves the selector as given
    int typeAfter;            // the detected type on success, the given one otherwise
  };
  // The inner lambda runs after the outer one has returned, so it must capture name by value; a
  // reference would point at a parameter that is gone. The copied pointer stays valid because the
  // names are string literals.
  const auto path = [](const char* name) { return [name] { return File(name); }; };
  const auto bytes = [](const char* name) { return [name] { return Read(name); }; };
  // Rows come in contrasting pairs. With chain.pem, "CN=nobody" gives 272 and clears the subject,
  // while type 2 gives 271 and leaves "*". Detection replaces the type: 99 becomes 6, 11 or 2, and
  // a public key loaded as 8 answers 6. That file keeps "*" even on success, having no certificate
  // to take a name from.
  const std::vector<Case> cases = {
      {"system store, no subject", [] { return std::string("MY"); }, 0, "", "", 0, "", "", 0},
      {"system store by name", [] { return std::string("MY"); }, 0, "", "CN=x", 271,
       "The certificate store could not be opened (0x2).", "CN=x", 0},
      {"PEM file, first", path("chain.pem"), 6, "", "*", 0, "", kLeafDn, 6},
      {"PEM file, empty subject", path("chain.pem"), 6, "", "", 0, "", kLeafDn, 6},
      {"PEM file by name", path("chain.pem"), 6, "", "CN=Store Intermediate, O=Velquor Tests", 0, "", kIntermediateDn,
       6},
      {"PEM file, no match", path("chain.pem"), 6, "", "CN=nobody", 272, kNotFound, "", 6},
      {"public key file as PEM", path("leaf.pub.pem"), 6, "", "*", 0, "", "*", 6},
      {"public key file as public key", path("leaf.pub.pem"), 8, "", "*", 0, "", "*", 6},
      {"PEM file as PFX", path("chain.pem"), 2, "", "*", 271, kWrongType, "*", 2},
      {"P7B file as PFX", path("chain.p7b"), 2, "", "*", 271, kWrongType, "*", 2},
      {"P7B file", path("chain.p7b"), 11, "", "*", 0, "", kLeafDn, 11},
      {"PEM file as JKS", path("chain.pem"), 4, "", "*", 271, kWrongType, "*", 4},
      {"PEM bytes as PEM file", bytes("chain.pem"), 6, "", "*", 271, kWrongType, "*", 6},
      {"PEM bytes", bytes("chain.pem"), 7, "", "CN=Store Root, O=Velquor Tests", 0, "", kRootDn, 7},
      {"auto PEM", path("chain.pem"), 99, "", "*", 0, "", kLeafDn, 6},
      {"auto P7B", path("chain.p7b"), 99, "", "*", 0, "", kLeafDn, 11},
      {"auto PFX", path("leaf.p12"), 99, "pfxpass", "*", 0, "", kLeafDn, 2},
      {"unknown type code", bytes("chain.pem"), 57, "", "*", 271, kWrongType, "*", 57},
      {"PFX file", path("leaf.p12"), 2, "pfxpass", "*", 0, "", kLeafDn, 2},
      {"PFX file, the root inside", path("leaf.p12"), 2, "pfxpass", "CN=Store Root, O=Velquor Tests", 0, "", kRootDn,
       2},
      {"PFX bytes", bytes("leaf.p12"), 3, "pfxpass", "*", 0, "", kLeafDn, 3},
      {"PFX file, wrong password", path("leaf.p12"), 2, "wrong", "*", 271, kWrongPassword, "*", 2},
      {"PFX file, no match", path("leaf.p12"), 2, "pfxpass", "CN=nobody", 272, kNotFound, "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CertificateHandle handle;
    const std::string store = c.store();
    // Fatal, because the checks below depend on the outcome; a wrong code also ends the whole
    // test, so later rows do not run.
    ASSERT_EQ(Load(handle, store, c.password, c.subject, c.type), c.code);
    EXPECT_STREQ(handle.lastErrorText.CStr(), c.text);
    EXPECT_STREQ(handle.GetSubject(), c.subjectAfter);
    EXPECT_EQ(handle.GetStoreType(), c.typeAfter);
    EXPECT_EQ(pki_test::Bytes(handle.storeData), store);  // the setting stays as given
    // The system store row without a subject returns 0 without opening anything, so it has no
    // entries and no password of an opening to check.
    if (c.code == 0 && c.type != 0) {
      EXPECT_STREQ(handle.GetStorePassword(), c.password);
      EXPECT_GT(handle.store.entries.Count(), 0);
    }
  }
}

// One handle is loaded three times in a row, so each step also shows that nothing of the previous
// selection survives: certificate and key, then a key alone, then no match.
TEST_F(HandleSelection, SelectedEntryCarriesItsKey) {
  CertificateHandle handle;
  ASSERT_EQ(Load(handle, File("leaf.p12"), "pfxpass", "*", 2), 0);
  EXPECT_EQ(Der(handle), store_test::StoreFixture("leaf.der"));
  EXPECT_EQ(handle.GetPrivateKeyAvailable(), 1);
  // The public-key file: a key entry and no certificate.
  ASSERT_EQ(Load(handle, File("leaf.pub.pem"), "", "*", 6), 0);
  EXPECT_EQ(handle.store.X509(), nullptr);
  EXPECT_EQ(handle.GetKeyType(), AsymmetricKey::kRsa);
  EXPECT_EQ(handle.GetPrivateKeyAvailable(), 0);
  // A failed Load starts from nothing: the previous selection is gone.
  ASSERT_EQ(Load(handle, File("chain.pem"), "", "CN=nobody", 6), 272);
  EXPECT_STREQ(handle.GetSubject(), "");
  // The three are the leaf, intermediate and root of chain.pem. The subject is looked up only
  // after the store was read, so a miss empties the selection but not the list.
  EXPECT_EQ(handle.store.entries.Count(), 3);  // what the opening read stays
}

// SetEncoded has two good outcomes. If the configured store holds the certificate, that entry is
// selected and the settings stay. Otherwise the bytes themselves become the store: for the
// outsider, storeData turns into its DER, the type goes from 2 to 7 and the password is emptied. A
// store that fails to open is an error, not a reason to fall back to the bytes.
TEST_F(HandleSelection, SetEncodedInsideTheStoreOrAsTheStore) {
  const std::string leafDer = store_test::StoreFixture("leaf.der");
  const std::string intermediateDer = store_test::StoreFixture("intermediate.der");
  const std::string leafPem = Read("leaf.pem");
  const std::string outsider = Read("outsider.der");
  struct Case {
    const char* name;
    std::function<std::string()> store;
    int type;
    const char* password;
    std::string data;
    int code;
    const char* text;
    const char* subjectAfter;
    int typeAfter;
    bool inConfiguredStore;  // else the bytes became the store, without password
    int privateKey;
  };
  const auto path = [](const char* name) { return [name] { return File(name); }; };
  const auto bytes = [](const char* name) { return [name] { return Read(name); }; };
  // The same leaf gives a private key when found in the PFX and none when its bytes are the store,
  // since a certificate carries no key. The PEM row shows that a type outside PFX and P7B is
  // replaced without a search, even though chain.pem contains the leaf.
  const std::vector<Case> cases = {
      {"leaf in PFX bytes", bytes("leaf.p12"), 3, "pfxpass", leafDer, 0, "", kLeafDn, 3, true, 1},
      {"leaf in PFX file", path("leaf.p12"), 2, "pfxpass", leafDer, 0, "", kLeafDn, 2, true, 1},
      {"leaf PEM in PFX file", path("leaf.p12"), 2, "pfxpass", leafPem, 0, "", kLeafDn, 2, true, 1},
      {"intermediate in PFX file", path("leaf.p12"), 2, "pfxpass", intermediateDer, 0, "", kIntermediateDn, 2, true,
       0},
      {"intermediate in P7B file", path("chain.p7b"), 11, "", intermediateDer, 0, "", kIntermediateDn, 11, true, 0},
      {"outsider against PFX file", path("leaf.p12"), 2, "pfxpass", outsider, 0, "", "CN=Outsider", 7, false, 0},
      {"PFX type, store \"my\"", [] { return std::string("my"); }, 2, "pfxpass", leafDer, 0, "", kLeafDn, 7, false,
       0},
      {"PFX type, store \"MY\"", [] { return std::string("MY"); }, 3, "", leafDer, 0, "", kLeafDn, 7, false, 0},
      {"PFX type, no store", [] { return std::string(); }, 3, "", leafPem, 0, "", kLeafDn, 7, false, 0},
      {"PEM type", path("chain.pem"), 7, "", leafDer, 0, "", kLeafDn, 7, false, 0},
      {"PFX type over a PEM file", path("chain.pem"), 2, "", leafDer, 271, kWrongType, "*", 2, true, 0},
      {"PFX file, wrong password", path("leaf.p12"), 2, "wrong", leafDer, 271, kWrongPassword, "*", 2, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CertificateHandle handle;
    const std::string store = c.store();
    // The settings are written without a Load, so no store is open yet and SetEncoded has to open
    // the configured one itself.
    handle.storeData.Assign(store.data(), static_cast<int>(store.size()));
    handle.storeType = c.type;
    handle.SetStorePassword(c.password, -1);
    ASSERT_EQ(handle.SetEncoded(c.data.data(), static_cast<int>(c.data.size())), c.code);
    EXPECT_STREQ(handle.lastErrorText.CStr(), c.text);
    // The input is kept byte for byte, also on failure; PEM text is not turned into DER, even when
    // it matched an entry of the PFX.
    EXPECT_EQ(pki_test::Bytes(handle.encoded), c.data);
    EXPECT_STREQ(handle.GetSubject(), c.subjectAfter);
    EXPECT_EQ(handle.GetStoreType(), c.typeAfter);
    EXPECT_EQ(pki_test::Bytes(handle.storeData), c.inConfiguredStore ? store : c.data);
    // This is the password as a setting, which survives a failed opening. GetStorePassword further
    // down answers for the last opening, so it is asked only after success.
    EXPECT_STREQ(handle.storePassword.CStr(), c.inConfiguredStore ? c.password : "");
    if (c.code != 0) continue;
    EXPECT_EQ(handle.GetPrivateKeyAvailable(), c.privateKey);
    EXPECT_STREQ(handle.GetStorePassword(), c.inConfiguredStore ? c.password : "");
  }
}

TEST_F(HandleSelection, SetEncodedWithNothingChangesNothing) {
  CertificateHandle handle;
  ASSERT_EQ(Load(handle, File("leaf.p12"), "pfxpass", "CN=Store Root, O=Velquor Tests", 2), 0);
  const std::string leafDer = store_test::StoreFixture("leaf.der");
  // Null with a length, an empty string and a valid pointer with length zero must all count as no
  // input: success, with the root still selected.
  EXPECT_EQ(handle.SetEncoded(nullptr, 10), 0);
  EXPECT_EQ(handle.SetEncoded("", 0), 0);
  EXPECT_EQ(handle.SetEncoded(leafDer.data(), 0), 0);
  EXPECT_STREQ(handle.GetSubject(), kRootDn);
  EXPECT_EQ(handle.GetStoreType(), 2);
  EXPECT_TRUE(handle.encoded.IsEmpty());
  EXPECT_EQ(Der(handle), store_test::StoreFixture("root.der"));
  // The open store is searched as it is, without opening it again.
  ASSERT_EQ(handle.SetEncoded(leafDer.data(), static_cast<int>(leafDer.size())), 0);
  EXPECT_STREQ(handle.GetSubject(), kLeafDn);
  EXPECT_EQ(handle.GetPrivateKeyAvailable(), 1);
}

TEST_F(HandleSelection, PasswordOfTheLastOpening) {
  CertificateHandle handle;
  ASSERT_EQ(Load(handle, File("chain.pem"), "first", "*", 6), 0);
  EXPECT_STREQ(handle.GetStorePassword(), "first");
  // A new password is only a setting until the store is opened again, which SelectSubject does
  // below. The PEM file is not encrypted, so both passwords open it and only the bookkeeping is
  // tested.
  ASSERT_EQ(handle.SetStorePassword("second", -1), 0);
  EXPECT_STREQ(handle.GetStorePassword(), "first");
  ASSERT_EQ(handle.SelectSubject(kIntermediateDn, nullptr), 0);
  EXPECT_STREQ(handle.GetStorePassword(), "second");
  EXPECT_STREQ(handle.GetSubject(), kIntermediateDn);
}

TEST_F(HandleSelection, LogReceivesTheOpenersLines) {
  for (const char* subject : {"*", "CN=nobody"}) {
    SCOPED_TRACE(subject);
    CertificateHandle handle;
    ByteString log;
    Load(handle, File("chain.pem"), "", subject, 6, &log);
    const std::string text = pki_test::Bytes(log);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The line is expected for the failed selection too, because the file is read before the
    // subject is looked up.
    EXPECT_EQ(text.rfind("Input data is a file: " + File("chain.pem") + "\r\n", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  }
  CertificateHandle handle;
  ByteString log;
  EXPECT_EQ(Load(handle, File("leaf.p12"), "wrong", "*", 2, &log), 271);
  EXPECT_FALSE(log.IsEmpty());
  // Nothing is opened for the system store without a subject, so nothing is logged.
  ByteString none;
  EXPECT_EQ(Load(handle, "MY", "", "", 0, &none), 0);
  EXPECT_TRUE(none.IsEmpty());
}

// The intermediate is selected on purpose: a copy that lost its selector and fell back to the
// first entry would answer with the leaf.
TEST_F(HandleSelection, CopiesAnswerAlike) {
  CertificateHandle original;
  ASSERT_EQ(Load(original, File("leaf.p12"), "pfxpass", kIntermediateDn, 2), 0);
  const auto answers = [](CertificateHandle& h) {
    std::vector<std::string> out = {h.GetSubject(), h.GetIssuer(), std::to_string(h.GetStoreType()),
                                    std::string(h.GetStore(), static_cast<std::size_t>(h.GetStoreLength())),
                                    h.GetStorePassword(), h.GetThumbprintSHA256(),
                                    std::to_string(h.GetPrivateKeyAvailable()), Der(h)};
    return out;
  };
  const std::vector<std::string> expected = answers(original);
  CertificateHandle* clone = original.Clone();
  ASSERT_NE(clone, nullptr);
  CertificateHandle copied;
  ASSERT_EQ(copied.CopyFrom(original), 0);
  // The road of a connection: a second handle loaded from the first's
  // answers, and a handle reloaded from its own.
  CertificateHandle loaded;
  ASSERT_EQ(loaded.Load(original.GetStore(), original.GetStoreLength(), original.GetStorePassword(),
                        original.GetSubject(), original.GetStoreType(), nullptr),
            0);
  CertificateHandle self;
  ASSERT_EQ(Load(self, File("leaf.p12"), "pfxpass", kIntermediateDn, 2), 0);
  // The arguments are the handle's own answers, so Load must not lose them while it replaces the
  // state they came from.
  ASSERT_EQ(self.Load(self.GetStore(), self.GetStoreLength(), self.GetStorePassword(), self.GetSubject(),
                      self.GetStoreType(), nullptr),
            0);
  // The original is emptied before the copies are asked, so a copy that still leaned on its data
  // would no longer give the expected answers.
  original.Reset();
  for (CertificateHandle* h : {clone, &copied, &loaded, &self}) {
    EXPECT_EQ(answers(*h), expected);
    EXPECT_EQ(h->platformIdentity, nullptr);
    EXPECT_EQ(h->platformCertificates, nullptr);
    EXPECT_EQ(h->temporaryKeychain, nullptr);
  }
  // The clone belongs to the caller and is released here, after its last use in the loop.
  DeleteOwned(clone);
}

TEST_F(HandleSelection, ExportOfTheSelectedEntry) {
  CertificateHandle handle;
  ASSERT_EQ(Load(handle, File("leaf.p12"), "pfxpass", "*", 2), 0);
  PackedStringList names, values;
  ByteString out;
  ASSERT_EQ(handle.Export("PEM", nullptr, 0, names, values, nullptr, nullptr, out, nullptr), 0);
  // Compared as DER after openssl has read the export, so the line layout of the PEM text does not
  // matter.
  EXPECT_EQ(pki_test::OpensslOnBytes("openssl x509 -outform DER -in {}", pki_test::Bytes(out)),
            store_test::StoreFixture("leaf.der"));
  ASSERT_EQ(handle.Export("PFX", "exported", 1, names, values, nullptr, nullptr, out, nullptr), 0);
  const std::string pfx = pki_test::Bytes(out);
  // With -clcerts only the certificate that belongs to the private key is printed, so this also
  // checks that the export ties the leaf to its key.
  EXPECT_EQ(pki_test::OpensslOnBytes("openssl pkcs12 -in {} -passin pass:exported -nokeys -clcerts | "
                                     "openssl x509 -outform DER",
                                     pfx),
            store_test::StoreFixture("leaf.der"));
  // Equal RSA moduli show that the exported key is the leaf's own. -nodes leaves the key
  // unencrypted, so the second command can read it from the pipe without a password.
  EXPECT_EQ(pki_test::OpensslOnBytes("openssl pkcs12 -in {} -passin pass:exported -nocerts -nodes | "
                                     "openssl rsa -noout -modulus",
                                     pfx),
            Shell("openssl rsa -noout -modulus -in " + File("leaf.key.pem")));

  // The exporter's refusal and its text become the handle's.
  ASSERT_EQ(handle.SelectSubject(kIntermediateDn, nullptr), 0);
  // The intermediate has no private key in the PFX, so a private key format has nothing to write
  // and the refusal is 288; an unknown format name gets 292 instead.
  EXPECT_EQ(handle.Export("PKCS8", nullptr, 1, names, values, nullptr, nullptr, out, nullptr), 288);
  EXPECT_STREQ(handle.lastErrorText.CStr(), "Cannot export public key to PKCS8 private key format.");
  EXPECT_EQ(handle.Export("NoSuchFormat", nullptr, 0, names, values, nullptr, nullptr, out, nullptr), 292);
  EXPECT_STREQ(handle.lastErrorText.CStr(), "Unsupported export format: NoSuchFormat.");
}

}  // namespace
}  // namespace velquor

// The platform security bridge over a fake backend, and over the default
// backend of a platform without the security services.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "fake_platform_security.h"
#include "pki/pki_test_support.h"
#include "pki/store/security_framework_bridge.h"
#include "platform/security/platform_tls.h"

namespace velquor {
namespace {

using test::FakePlatformSecurity;
constexpr int kUnknownSuite = security_bridge_codes::kUnknownCipherSuite;
// The tests need only a non-null handle to pass through the bridge, and the address of any object
// will do.
const int kContextObject = 0;
const PlatformObjectRef kContext = &kContextObject;

std::string Fixture(const std::string& name) { return pki_test::ReadFixture("stores/" + name); }
// Callers take empty output to mean that openssl is not installed and skip their test.
std::string Shell(const std::string& command) { return pki_test::Run(command); }

TEST(SecurityBridgeCipherSuites, ExactNames) {
  const struct {
    const char* name;
    // -1 means the name ends at its terminator; any other value is a byte count, so 0 is an empty
    // name and not a request to measure it.
    int length;
    bool ignoreCase;
    // 0xFFFF stands for no such suite. Zero cannot, because 0x0000 is the code of
    // SSL_NULL_WITH_NULL_NULL, so callers must compare with 0xFFFF.
    uint16_t expected;
  } cases[] = {
      {"TLS_RSA_WITH_AES_128_CBC_SHA", -1, false, 0x002F},
      {"TLS_RSA_WITH_AES_128_CBC_SHA256", -1, false, 0x003C},
      {"TLS_RSA_WITH_AES_128_CBC_SHA256", 28, false, 0x002F},  // the first 28 bytes are that name
      {"TLS_RSA", -1, false, 0xFFFF},                           // a prefix names nothing
      {"TLS_RSA_WITH_AES_128_CBC_SH", -1, false, 0xFFFF},
      {"TLS_RSA_WITH_AES_128_CBC_SHA_", -1, false, 0xFFFF},
      {"", -1, false, 0xFFFF},                                  // nor does the empty text
      {"TLS_RSA_WITH_AES_128_CBC_SHA", 0, false, 0xFFFF},
      {"SSL_NULL_WITH_NULL_NULL", -1, false, 0x0000},
      {"SSL_RSA_WITH_NULL_MD5", -1, false, 0x0001},
      {"TLS_RSA_WITH_NULL_MD5", -1, false, 0x0001},
      {"tls_rsa_with_null_md5", -1, false, 0xFFFF},
      {"tls_rsa_with_null_md5", -1, true, 0x0001},
      {"TLS_DH_anon_WITH_AES_128_CBC_SHA", -1, false, 0x0034},
      {"TLS_DH_ANON_WITH_AES_128_CBC_SHA", -1, false, 0xFFFF},
      {"TLS_DH_ANON_WITH_AES_128_CBC_SHA", -1, true, 0x0034},
      {"TLS_DHE_RSA_WITH_AES_128_CBC_SHA256", -1, false, 0x0067},
      {"TLS_ECDHE_RSA_WITH_AES_256_GCM_SHA384", -1, false, 0xC030},
      {"TLS_EMPTY_RENEGOTIATION_INFO_SCSV", -1, false, 0x00FF},
      {"SSL_RSA_WITH_RC2_CBC_MD5", -1, false, 0xFF80},
      {"SSL_RSA_WITH_3DES_EDE_CBC_MD5", -1, false, 0xFF83},
      {"TLS_AES_128_GCM_SHA256", -1, false, 0xFFFF},  // TLS 1.3 suites have no platform constant here
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SecurityFrameworkBridge::CipherSuiteCode(c.name, c.length, c.ignoreCase), c.expected) << c.name;
  }
  EXPECT_EQ(SecurityFrameworkBridge::CipherSuiteCode(nullptr, -1), 0xFFFF);
}

// Every registry name that openssl prints with its code has the same number.
TEST(SecurityBridgeCipherSuites, NumbersAgreeWithOpenssl) {
  // -V prints the two code bytes and -stdname the registry name. COMPLEMENTOFALL and security
  // level 0 bring in suites that openssl otherwise leaves out, which widens the comparison.
  const std::string listing = Shell("openssl ciphers -V -stdname 'ALL:COMPLEMENTOFALL:@SECLEVEL=0'");
  if (listing.empty()) GTEST_SKIP() << "openssl not installed";
  int compared = 0;
  size_t at = 0;
  while ((at = listing.find("0x", at)) != std::string::npos) {
    unsigned high = 0, low = 0;
    char name[128] = {0};
    // A line with "0xC0,0x30 - TLS_ECDHE_RSA_WITH_AES_256_GCM_SHA384" gives high 0xC0 and low
    // 0x30, joined below to 0xC030. The width 127 leaves room for the terminator in the 128-byte
    // buffer.
    if (std::sscanf(listing.c_str() + at, "0x%x,0x%x - %127s", &high, &low, name) == 3) {
      const uint16_t code = SecurityFrameworkBridge::CipherSuiteCode(name, -1);
      // Suites the bridge does not know, such as those of TLS 1.3, are passed over; only names in
      // both tables can be compared.
      if (code != 0xFFFF) {
        EXPECT_EQ(code, high << 8 | low) << name;
        ++compared;
      }
    }
    // Moves on to the end of the line, because the second code byte also starts with "0x" and
    // would otherwise be taken for the start of another entry.
    at = listing.find('\n', at);
    if (at == std::string::npos) break;
  }
  // Without this check the test would pass even if not a single name had been compared.
  EXPECT_GT(compared, 0) << "no suite of openssl's listing is in the table";
}

// Names are separated by semicolons, may have spaces around them and are matched without regard to
// case. One unknown or empty item refuses the whole list, so a misspelt name cannot silently leave
// a shorter list enabled.
TEST(SecurityBridgeCipherSuites, EnabledListOfExactNames) {
  FakePlatformSecurity platform;
  const struct {
    const char* list;
    int code;
    // In the order of the list, with a suite named twice entered once: the SSL_ and TLS_ spellings
    // of RSA_WITH_NULL_MD5 both mean 0x0001 and give a single entry.
    std::vector<uint16_t> enabled;  // checked when code is 0
  } cases[] = {
      {"TLS_RSA_WITH_AES_128_CBC_SHA;tls_ecdhe_rsa_with_aes_128_gcm_sha256", 0, {0x002F, 0xC02F}},
      {" TLS_RSA_WITH_AES_128_CBC_SHA ; SSL_RSA_WITH_3DES_EDE_CBC_SHA", 0, {0x002F, 0x000A}},
      {"tls_dh_anon_with_aes_128_cbc_sha", 0, {0x0034}},
      {"SSL_RSA_WITH_NULL_MD5;TLS_RSA_WITH_NULL_MD5", 0, {0x0001}},
      {"TLS_RSA_WITH_AES_128_CBC_SHA;NOT_A_SUITE", kUnknownSuite, {}},
      {"TLS_RSA", kUnknownSuite, {}},
      {"TLS_RSA_WITH_AES_128_CBC_SHA;", kUnknownSuite, {}},  // an empty item enables nothing
      {";TLS_RSA_WITH_AES_128_CBC_SHA", kUnknownSuite, {}},
      {" ", kUnknownSuite, {}},
  };
  for (const auto& c : cases) {
    // The counter is reset for each row, so a zero below belongs to this list alone.
    platform.cipherCalls = 0;
    EXPECT_EQ(SecurityFrameworkBridge::SetEnabledCiphers(kContext, c.list), c.code) << c.list;
    if (c.code == 0) {
      EXPECT_EQ(platform.enabledSuites, c.enabled) << c.list;
    } else {
      EXPECT_EQ(platform.cipherCalls, 0) << c.list;  // refused before the platform is asked
    }
  }
  platform.cipherCalls = 0;
  EXPECT_EQ(SecurityFrameworkBridge::SetEnabledCiphers(nullptr, "TLS_RSA_WITH_AES_128_CBC_SHA"), 0);
  // An empty or null list asks for no change and succeeds without a platform call, whereas the
  // single space in the table above counts as an unknown name.
  EXPECT_EQ(SecurityFrameworkBridge::SetEnabledCiphers(kContext, ""), 0);
  EXPECT_EQ(SecurityFrameworkBridge::SetEnabledCiphers(kContext, nullptr), 0);
  EXPECT_EQ(platform.cipherCalls, 0);
}

TEST(SecurityBridge, ProtocolNames) {
  const std::map<int, std::string> names = {
      {0, "SSLProtocolUnknown"}, {1, "SSLProtocol2"},    {2, "SSLProtocol3"},   {3, "SSLProtocol3Only"},
      {4, "TLSProtocol1"},       {5, "TLSProtocol1Only"}, {6, "SSLProtocolAll"}, {7, "TLSProtocol11"},
      {8, "TLSProtocol12"},      {9, "DTLSProtocol1"},   {10, "TLSProtocol13"}, {999, "TLSProtocolMaxSupported"},
      {11, ""},                  {-1, ""},               {998, ""}};
  for (const auto& [number, name] : names) {
    // The old text shows that the output is overwritten even for numbers without a name, such as
    // 11 or 998. Those return 0 with an empty string, so the return code does not tell whether the
    // number is known.
    ByteString out("stale");
    ASSERT_EQ(SecurityFrameworkBridge::ProtocolName(number, out), 0);
    EXPECT_EQ(out.CStr(), name) << number;
  }
}

TEST(SecurityBridge, SubjectFromDer) {
  const std::string bytes = Fixture("leaf.der");
  ByteString der;
  ASSERT_EQ(der.Assign(bytes.data(), static_cast<int>(bytes.size())), 0);
  ByteString subject;
  ASSERT_EQ(SecurityFrameworkBridge::SubjectFromDer(der, subject), 0);
  EXPECT_STREQ(subject.CStr(), "O=Velquor Tests, CN=store.example.com");  // openssl x509 -subject

  ByteString truncated;
  // Half of the file: the outer length still announces the whole certificate, so decoding has to
  // fail.
  ASSERT_EQ(truncated.Assign(bytes.data(), static_cast<int>(bytes.size()) / 2), 0);
  ByteString kept("kept");
  EXPECT_NE(SecurityFrameworkBridge::SubjectFromDer(truncated, kept), 0);
  // On failure the output keeps what it held before, so a caller must go by the return code and
  // not by whether there is text.
  EXPECT_STREQ(kept.CStr(), "kept");
}

// Gives each test its own fake backend with a two-certificate chain. The bridge functions are
// static and take no backend argument, so the fake is held as a member to be in place for the
// whole test.
class SecurityBridgePeer : public ::testing::Test {
 protected:
  void SetUp() override {
    // The peer's own certificate comes first and its issuer second; the issuer fallback depends on
    // that order.
    platform_.peerChain = {Fixture("leaf.der"), Fixture("intermediate.der")};
    ASSERT_FALSE(platform_.peerChain[0].empty());
    platform_.summary = "store.example.com";
    // Organization first, common name last: the bridge reports the last value, so the order
    // matters here.
    platform_.issuerValues = {"Velquor Tests", "Store Intermediate"};
  }
  // Both pointers may be null when a test does not want the array or the verdict.
  int Copy(PlatformObjectRef* array, int* trusted) {
    return SecurityFrameworkBridge::CopyPeerCertificates(kContext, array, subject_, summary_, issuer_, trusted);
  }
  FakePlatformSecurity platform_;
  // Marker texts that no certificate yields, so an output that was left alone can be told from one
  // that was written.
  ByteString subject_{"s"}, summary_{"m"}, issuer_{"i"};
};

TEST_F(SecurityBridgePeer, LeafTextsAndVerdict) {
  PlatformObjectRef array = nullptr;
  // Neither verdict, so a value that was never written would show.
  int trusted = -1;
  ASSERT_EQ(Copy(&array, &trusted), 0);
  EXPECT_STREQ(subject_.CStr(), "O=Velquor Tests, CN=store.example.com");
  EXPECT_STREQ(summary_.CStr(), "store.example.com");
  EXPECT_STREQ(issuer_.CStr(), "Store Intermediate");  // the issuer name's last value
  EXPECT_EQ(trusted, 1);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(platform_.ArrayCount(array), 2);
  EXPECT_TRUE(platform_.released.empty() || platform_.released.back() != array);  // the caller owns it

  platform_.trustVerdict = 0;
  // Leaving out the array does not suppress the verdict.
  ASSERT_EQ(Copy(nullptr, &trusted), 0);
  EXPECT_EQ(trusted, 0);
}

// When the leaf's issuer name yields no values, the subject of the second certificate is used. It
// names the same authority, but as the full text and not just the last value.
TEST_F(SecurityBridgePeer, IssuerFallsBackToSecondSubject) {
  for (bool unreadable : {false, true}) {
    platform_.issuerValues.clear();
    // The first pass has a readable but empty issuer, the second one that cannot be read; both
    // must take the same path.
    platform_.issuerUnreadable = unreadable;
    // Cleared so that the second pass cannot succeed on the text left by the first.
    issuer_.Assign("");
    ASSERT_EQ(Copy(nullptr, nullptr), 0);
    EXPECT_STREQ(issuer_.CStr(), "O=Velquor Tests, CN=Store Intermediate") << unreadable;
  }
  platform_.summary.clear();
  ASSERT_EQ(Copy(nullptr, nullptr), 0);
  // The summary has no such fallback: an empty one replaces the earlier text.
  EXPECT_STREQ(summary_.CStr(), "");
}

TEST_F(SecurityBridgePeer, NoPeerCertificatesOrPlatformError) {
  platform_.peerChain.clear();
  PlatformObjectRef array = nullptr;
  // A peer without certificates is no error, so 0 alone does not mean there is a leaf. The caller
  // has to look at the array or the texts.
  EXPECT_EQ(Copy(&array, nullptr), 0);
  platform_.peerStatus = -9806;
  // The platform's status is passed on unchanged. The checks below run after both calls and so
  // show that neither of them touched the outputs.
  EXPECT_EQ(Copy(&array, nullptr), -9806);
  EXPECT_EQ(array, nullptr);
  EXPECT_STREQ(subject_.CStr(), "s");
  EXPECT_STREQ(summary_.CStr(), "m");
  EXPECT_STREQ(issuer_.CStr(), "i");
}

TEST(SecurityBridgeCertificates, FromPemDerAndBase64) {
  FakePlatformSecurity platform;
  const std::string der = Fixture("leaf.der");
  const std::string pem = Shell("openssl x509 -inform DER -in " + pki_test::DataPath("stores/leaf.der"));
  if (pem.empty()) GTEST_SKIP() << "openssl not installed";
  ByteString base64;
  ASSERT_EQ(base64.AppendBase64(der.data(), static_cast<int>(der.size()), 1, 64, 0), 0);
  const std::string inputs[] = {
      der,                                              // DER bytes as they are
      "Bag Attributes\n  friendlyName: x\n" + pem + "trailing text\n",  // the block among other text
      std::string(base64.Data(), base64.Length()),      // Base64 without armour
  };
  for (const std::string& input : inputs) {
    PlatformObjectRef certificate = nullptr;
    ASSERT_EQ(SecurityFrameworkBridge::CertificateFromPem(input.data(), static_cast<int>(input.size()), &certificate), 0);
    ASSERT_NE(certificate, nullptr) << input.substr(0, 20);
    // Whatever the input form, the platform object must hold the same DER bytes.
    EXPECT_EQ(FakePlatformSecurity::Of(certificate).data, der);
    // Back out as the 64-character lines openssl writes.
    ByteString text;
    ASSERT_EQ(SecurityFrameworkBridge::CertificateBase64(certificate, text), 0);
    std::string lines(text.Data(), text.Length());
    // Drops the BEGIN line and then everything from the END line on, leaving only the Base64
    // lines.
    std::string body = pem.substr(pem.find('\n') + 1);
    body = body.substr(0, body.find("-----END"));
    // Carriage returns and trailing newlines are removed from both texts, so the comparison is
    // about the characters and where the lines break, not about the style of line ending.
    for (std::string* t : {&lines, &body}) {
      std::string kept;
      for (char c : *t) if (c != '\r') kept += c;
      while (!kept.empty() && kept.back() == '\n') kept.pop_back();
      *t = kept;
    }
    EXPECT_EQ(lines, body);
  }
  // A non-null start value, so that the reset to null can be seen. Text that is no certificate
  // still returns 0, and callers have to test the reference itself.
  PlatformObjectRef none = &platform;
  ASSERT_EQ(SecurityFrameworkBridge::CertificateFromPem("not a certificate", -1, &none), 0);
  EXPECT_EQ(none, nullptr);
}

TEST(SecurityBridgeCertificates, EvaluateChainReleasesWhatItMade) {
  FakePlatformSecurity platform;
  const std::string leaf = Fixture("leaf.der"), intermediate = Fixture("intermediate.der");
  PackedStringList texts;
  ASSERT_EQ(texts.AppendBytes(leaf.data(), static_cast<int>(leaf.size())), 0);
  ASSERT_EQ(texts.AppendBytes(intermediate.data(), static_cast<int>(intermediate.size())), 0);
  PackedStringList chain;
  // The result is a verdict, 1 for trusted and 0 for not, and not an error code as in most of the
  // other calls. The chain list receives the DER of the evaluated certificates in order.
  EXPECT_EQ(SecurityFrameworkBridge::EvaluateChain(texts, &chain), 1);
  ASSERT_EQ(chain.Count(), 2);
  EXPECT_EQ(std::string(chain.GetItem(1), chain.GetItemLength(1)), intermediate);
  EXPECT_EQ(platform.released.size(), 3u);  // two certificates and the array

  platform.trustVerdict = 0;
  EXPECT_EQ(SecurityFrameworkBridge::EvaluateChain(texts, nullptr), 0);
  // The backend would now say trusted, so the 0 below can only come from the bridge turning down
  // the list with the unreadable text. The empty `evaluated` confirms that the backend was not
  // asked.
  platform.trustVerdict = 1;
  ASSERT_EQ(texts.AppendBytes("junk", 4), 0);  // one text is no certificate: not trusted
  platform.evaluated.clear();
  EXPECT_EQ(SecurityFrameworkBridge::EvaluateChain(texts, nullptr), 0);
  EXPECT_TRUE(platform.evaluated.empty());
  // An empty list is not trusted either.
  EXPECT_EQ(SecurityFrameworkBridge::EvaluateChain(PackedStringList(), nullptr), 0);
}

// Traditional encrypted RSA keys from openssl: AES-128-CBC is decrypted before
// the import, another cipher goes to the platform with its passphrase.
TEST(SecurityBridgeKeys, EncryptedRsaPemImport) {
  // mkdtemp writes the final name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char pattern[] = "/tmp/vqpemkey_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  Shell("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out " + dir + "/k.pem");
  // -traditional selects the older PEM form, where the cipher is named in a DEK-Info header above
  // the Base64 text.
  const std::string aes = Shell("openssl rsa -in " + dir + "/k.pem -aes128 -traditional -passout pass:pw");
  const std::string des = Shell("openssl rsa -in " + dir + "/k.pem -des3 -traditional -passout pass:pw");
  const std::string modulus = Shell("openssl rsa -noout -modulus -in " + dir + "/k.pem");
  if (aes.empty() || des.empty()) {
    // GTEST_SKIP returns from the test at once, so the directory has to be removed before it.
    Shell("rm -rf " + dir);
    GTEST_SKIP() << "openssl not installed";
  }
  FakePlatformSecurity platform;
  PlatformObjectRef key = nullptr, certificates = nullptr;
  ByteString text;
  ASSERT_EQ(text.Assign(aes.c_str()), 0);
  ASSERT_EQ(SecurityFrameworkBridge::ImportPemPrivateKey(text, "pw", &key, &certificates), 0);
  ASSERT_NE(key, nullptr);
  const std::string imported = FakePlatformSecurity::Of(key).data;
  // The absent header and the empty passphrase together show that the platform was handed a key
  // already decrypted.
  EXPECT_EQ(imported.find("DEK-Info"), std::string::npos);
  EXPECT_NE(imported.find("BEGIN RSA PRIVATE KEY"), std::string::npos);
  EXPECT_EQ(platform.importPassphrases.back(), "");
  std::FILE* f = std::fopen((dir + "/clear.pem").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(imported.data(), 1, imported.size(), f);
  std::fclose(f);
  // Equal moduli prove that the decrypted text is still the same key. The explicit empty password
  // keeps openssl from waiting at a prompt should the file turn out to be encrypted.
  EXPECT_EQ(Shell("openssl rsa -noout -modulus -passin pass: -in " + dir + "/clear.pem"), modulus);

  // The key held before is released first.
  const PlatformObjectRef first = key;
  ASSERT_EQ(text.Assign(des.c_str()), 0);
  ASSERT_EQ(SecurityFrameworkBridge::ImportPemPrivateKey(text, "pw", &key, &certificates), 0);
  EXPECT_EQ(platform.released.back(), first);
  // The triple-DES text arrives unchanged and still encrypted, so the platform needs the
  // passphrase to open it.
  EXPECT_EQ(FakePlatformSecurity::Of(key).data, des);
  EXPECT_EQ(platform.importPassphrases.back(), "pw");

  ASSERT_EQ(text.Assign(aes.c_str()), 0);
  EXPECT_NE(SecurityFrameworkBridge::ImportPemPrivateKey(text, "wrong", &key, &certificates), 0);
  // After a wrong passphrase the reference is null and does not still name the earlier key, so the
  // caller cannot go on with a stale one.
  EXPECT_EQ(key, nullptr);
  Shell("rm -rf " + dir);
}

// A system without the platform TLS: its certificate services are missing
// too.
TEST(SecurityBridgeUnavailable, NothingIsFaked) {
  // This replaces the backend for the whole process, and the last line of the test withdraws it.
  // The checks between are EXPECT and not ASSERT, because an ASSERT would return early and leave
  // later tests with this backend.
  InstallPlatformTls(&UnavailablePlatformTls());
  ByteString subject("s"), summary("m"), issuer("i");
  PlatformObjectRef array = nullptr;
  int trusted = -1;
  EXPECT_EQ(SecurityFrameworkBridge::CopyPeerCertificates(kContext, &array, subject, summary, issuer, &trusted),
            kPlatformSecurityUnavailable);
  EXPECT_EQ(array, nullptr);
  // Still the start value: a missing service must not look like a verdict in either direction.
  EXPECT_EQ(trusted, -1);
  EXPECT_STREQ(subject.CStr(), "s");
  EXPECT_EQ(SecurityFrameworkBridge::SetEnabledCiphers(kContext, "TLS_RSA_WITH_AES_128_CBC_SHA"),
            kPlatformSecurityUnavailable);
  // This call gives 0, the value EvaluateChain uses for not trusted, where its neighbours return
  // the unavailable code.
  EXPECT_EQ(SecurityFrameworkBridge::EvaluateTrust(kContext, nullptr), 0);
  ByteString der;
  EXPECT_EQ(SecurityFrameworkBridge::CertificateDer(kContext, der), kPlatformSecurityUnavailable);
  PlatformObjectRef identity = nullptr, chain = nullptr, keychain = nullptr;
  EXPECT_EQ(SecurityFrameworkBridge::ImportPkcs12Identity(der, "", &der, &identity, &chain, nullptr, &keychain),
            kPlatformSecurityUnavailable);
  // A failed import leaves no keychain behind for the caller to release.
  EXPECT_EQ(keychain, nullptr);
  EXPECT_EQ(identity, nullptr);
  InstallPlatformTls(nullptr);
}

// The name is built from the owner's address in decimal: an owner at 0x1000 would get
// velquor_4096.keychain. The same owner thus finds its keychain again, and two owners alive at
// once cannot collide. An address can be reused once its object is gone, so the name is unique
// only during the owner's lifetime.
TEST(SecurityBridge, KeychainNamePerOwner) {
  int a = 0, b = 0;
  ByteString first, again, other;
  ASSERT_EQ(SecurityFrameworkBridge::KeychainName(&a, first), 0);
  ASSERT_EQ(SecurityFrameworkBridge::KeychainName(&a, again), 0);
  ASSERT_EQ(SecurityFrameworkBridge::KeychainName(&b, other), 0);
  EXPECT_EQ(std::string(first.CStr()), "velquor_" + std::to_string(reinterpret_cast<uintptr_t>(&a)) + ".keychain");
  EXPECT_STREQ(first.CStr(), again.CStr());
  EXPECT_STRNE(first.CStr(), other.CStr());
}

}  // namespace
}  // namespace velquor

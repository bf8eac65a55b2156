// The settings a TCP connection answers by name: the firewall names, the TLS
// lists through their checks, the refused revocation switches, read-only
// results, reset values; the SSLProvider rules; the protocol check at
// connection start; the certificate setters over certificates openssl makes;
// and the firewall password, which the application reads back and no log
// shows.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fake_platform_security.h"
#include "fake_platform_tls.h"
#include "net/client/scripted_peer.h"
#include "net/net_test_util.h"

namespace velquor {
namespace {

using net_test::RecordingSocket;
using net_test::Socat;

// As a failed query also shows the socket's last error text, a wrong name can be told from a
// refused one. A null answer is turned into "".
std::string Query(TcpClientSocket& s, const char* name) {
  const char* result = nullptr;
  const int rc = s.Configure(name, result);
  EXPECT_EQ(rc, 0) << name << ": " << s.lastErrorText.CStr();
  return result != nullptr ? result : "";
}

// Hands back the code instead of checking it, because many tests here expect a refusal. The caller
// must look at the result or a failed setting goes unnoticed.
int Set(TcpClientSocket& s, const std::string& text) {
  const char* result = nullptr;
  return s.Configure(text.c_str(), result);
}

TEST(TcpConnectionSettings, SetAndQuery) {
  struct Case {
    // Applied in order to one socket, so a row can show how a later setting acts on an earlier
    // one.
    std::vector<const char*> settings;  // each must give 0
    const char* query;
    const char* answer;
  };
  const std::string longPassword(300, 'p');
  // The password is cut at 255 characters without an error: 300 are set with code 0 and 255 come
  // back.
  const std::string cutPassword(255, 'p');
  // The table holds bare pointers into these strings, so they must stay alive and unchanged until
  // the loop is done.
  const std::string setLong = "FirewallPassword=" + longPassword;
  // Rows with several settings show how they act on each other. FirewallType=2 fills in port 1080
  // only when no port is set, so 8080 survives it, while type 0 clears the port. The type keeps
  // its low byte: 258 is 0x102 and reads back as 2. FirewallAutoDetect and FirewallData are
  // accepted but change nothing. Some names are pairs for one value: what SSLCACerts sets, CACerts
  // answers, and SSLAlgorithmList is read back as SSLEnabledCipherSuites.
  const Case kCases[] = {
      {{"ShareLocalPort=yes"}, "ShareLocalPort", "True"},
      {{"SplitCRLF=TRUE"}, "SplitCRLF", "True"},
      {{"SplitCRLF=true", "SplitCRLF=false"}, "SplitCRLF", "False"},
      {{"MaxLineLength=100"}, "maxlinelength", "100"},
      {{}, "MaxLineLength", "2048"},
      {{}, "SocketHandle", "-1"},
      {{"LocalPort=5555"}, "LocalPort", "5555"},
      {{"LocalHost=127.0.0.1"}, "LocalHost", "127.0.0.1"},
      {{"FirewallAutoDetect=true"}, "FirewallAutoDetect", "False"},
      {{"FirewallHost=127.0.0.1"}, "FirewallHost", "127.0.0.1"},
      {{"FirewallHost=localhost"}, "FirewallHost", "127.0.0.1"},  // shown resolved
      {{"FirewallHost="}, "FirewallHost", ""},
      {{"FirewallPort=8080"}, "FirewallPort", "8080"},
      {{"FirewallType=2"}, "FirewallPort", "1080"},
      {{"FirewallPort=8080", "FirewallType=2"}, "FirewallPort", "8080"},
      {{"FirewallType=258"}, "FirewallType", "2"},
      {{"FirewallPort=8080", "FirewallType=0"}, "FirewallPort", "0"},
      {{"FirewallUser=alice"}, "FirewallUser", "alice"},
      {{setLong.c_str()}, "FirewallPassword", cutPassword.c_str()},
      {{"FirewallTunnelDigestAuthURI=/x"}, "FirewallTunnelDigestAuthURI", "/x"},
      {{"FirewallData=anything"}, "FirewallData", ""},
      {{"InBufferSize=1000"}, "InBufferSize", "1000"},
      {{"OutBufferSize=2000"}, "OutBufferSize", "2000"},
      {{"GracefullyShutDownSSL=1"}, "GracefullyShutDownSSL", "True"},
      {{"ProxyExceptionsList=*.local;10.*"}, "ProxyExceptionsList", "*.local;10.*"},
      {{}, "BindIPv6Address", "True"},
      {{"BindIPv6Address=no"}, "BindIPv6Address", "False"},
      {{"TLS13SignatureAlgorithms=ed25519, rsa_pss_sha256"}, "TLS13SignatureAlgorithms", "ed25519, rsa_pss_sha256"},
      {{"TLS12SignatureAlgorithms=sha256-rsa,sha1-foo"}, "TLS12SignatureAlgorithms", "sha256-rsa,sha1-foo"},
      {{"TLS13KeyShareGroups=x25519"}, "TLS13KeyShareGroups", "x25519"},
      {{"TLS13SupportedGroups=ffdhe_2048"}, "TLS13SupportedGroups", "ffdhe_2048"},
      {{"TLS12SupportedGroups=ecdhe_secp384r1"}, "TLS12SupportedGroups", "ecdhe_secp384r1"},
      {{"TLS12SupportedGroups=  "}, "TLS12SupportedGroups", ""},
      {{}, "CheckCRL", "0"},
      {{}, "SSLCheckOCSP", "0"},
      {{"LogSSLPackets=yes"}, "LogSSLPackets", "1"},
      {{"SSLKeyLogFile=/tmp/keys"}, "SSLKeyLogFile", "/tmp/keys"},
      {{"SSLCACerts=abc"}, "CACerts", "abc"},
      {{"CACertFilePaths=/a;/b"}, "SSLCACertFilePaths", "/a;/b"},
      {{}, "SSLNegotiatedVersion", ""},
      {{}, "SSLNegotiatedCipherEncAlg", ""},
      {{}, "SSLNegotiatedKeySize", "0"},
      {{"SSLExcludedCACerts=00ff"}, "SSLExcludedCACerts", "00ff"},
      {{"SSLServerCACerts=xyz"}, "SSLServerCACerts", "xyz"},
      {{"IgnoreUnsupportedTLSVersions=true"}, "IgnoreUnsupportedTLSVersions", "True"},
      {{}, "SSLUseExtendedMasterSecret", "True"},
      {{"SSLUseExtendedMasterSecret=false"}, "SSLUseExtendedMasterSecret", "False"},
      {{"MaxEarlyDataSize=16384"}, "MaxEarlyDataSize", "16384"},
      {{"SSLAlgorithmList=TLS_AES_128_GCM_SHA256"}, "SSLEnabledCipherSuites", "TLS_AES_128_GCM_SHA256"},
      {{}, "SSLEnabledCipherSuites", "*"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.query);
    // A new socket per row, so that rows without settings really see the defaults.
    RecordingSocket s;
    for (const char* setting : c.settings) EXPECT_EQ(Set(s, setting), 0) << setting << ": " << s.lastErrorText.CStr();
    EXPECT_EQ(Query(s, c.query), c.answer);
  }
}

TEST(TcpConnectionSettings, FirewallTunnelAuthScheme) {
  struct Case {
    const char* value;
    int presetPort;
    int code;
    int type;  // FirewallType afterwards
    int port;  // FirewallPort afterwards
    const char* answer;
  };
  // Scheme 1 maps to FirewallType 6, while 4 and 5 keep their numbers; each fills in port 80
  // unless one is set, so 3128 stays. Scheme 3 means no firewall: type and port both become 0. The
  // refused values leave the type and port alone, as "2" with port 3128 shows, and the query then
  // still answers "3", the scheme for type 0.
  const Case kCases[] = {
      {"1", 0, 0, 6, 80, "1"},     {"1", 3128, 0, 6, 3128, "1"}, {"4", 0, 0, 4, 80, "4"},
      {"5", 0, 0, 5, 80, "5"},     {"3", 3128, 0, 0, 0, "3"},    {"2", 3128, 202, 0, 3128, "3"},
      {"6", 0, 202, 0, 0, "3"},    {"0", 0, 202, 0, 0, "3"},     {"-1", 0, 202, 0, 0, "3"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.value) + " with port " + std::to_string(c.presetPort));
    RecordingSocket s;
    // The port is written straight into the member, so the row does not depend on how the
    // FirewallPort setting works.
    s.tunnel.FirewallPort = c.presetPort;
    EXPECT_EQ(Set(s, std::string("FirewallTunnelAuthScheme=") + c.value), c.code);
    if (c.code != 0) {
      EXPECT_STREQ(s.lastErrorText.CStr(), "Invalid FirewallTunnelAuthScheme value");
    }
    EXPECT_EQ(s.tunnel.FirewallType, c.type);
    EXPECT_EQ(s.tunnel.FirewallPort, c.port);
    EXPECT_EQ(Query(s, "FirewallTunnelAuthScheme"), c.answer);
  }
}

TEST(TcpConnectionSettings, RefusalsKeepTheOldValue) {
  struct Case {
    const char* setting;
    int code;
    const char* text;  // last error text; null: not checked
    const char* query;
    const char* answer;
  };
  const char* kUnknown = "Unknown config setting.";
  // The revocation switches refuse even the value they already have, as SSLCheckCRL=0 shows. One
  // bad name refuses a whole list: the valid ecdhe_x25519 before ecdhe_bogus is not taken over
  // either. TLS 1.3 signature names must match in case, and ffdhe_2048 is valid for TLS 1.3 groups
  // but not for TLS 1.2. The long answers are the default lists, so changing a default means
  // changing them here too.
  const Case kCases[] = {
      {"CheckCRL=1", 202, "The CheckCRL configuration setting is not supported on this operating system.", "CheckCRL",
       "0"},
      {"SSLCheckCRL=0", 202, "The CheckCRL configuration setting is not supported on this operating system.",
       "SSLCheckCRL", "0"},
      {"CheckOCSP=true", 202, "The CheckOCSP configuration setting is not supported on this operating system.",
       "CheckOCSP", "0"},
      // The group and TLS 1.3 signature checks give -1 and no text of their own.
      {"TLS13SupportedGroups=ecdhe_x25519,ecdhe_bogus", -1, nullptr, "TLS13SupportedGroups",
       "ecdhe_x25519,ecdhe_x448,ecdhe_secp256r1,ecdhe_secp384r1,ecdhe_secp521r1,ffdhe_2048,ffdhe_3072,ffdhe_4096,"
       "ffdhe_6144,ffdhe_8192"},
      {"TLS12SupportedGroups=ffdhe_2048", -1, nullptr, "TLS12SupportedGroups",
       "ecdhe_x25519,ecdhe_secp256r1,ecdhe_secp384r1,ecdhe_secp521r1,ecdhe_x448"},
      {"TLS13SignatureAlgorithms=RSA_PSS_SHA256", -1, nullptr, "TLS13SignatureAlgorithms",
       "rsa_pss_sha256,rsa_pss_sha384,rsa_pss_sha512,rsa_pkcs1_sha256,rsa_pkcs1_sha384,rsa_pkcs1_sha512,"
       "ecdsa_secp256r1_sha256,ecdsa_secp384r1_sha384,ecdsa_secp521r1_sha512,ed25519,ed448,rsa_pss_pss_sha256,"
       "rsa_pss_pss_sha384,rsa_pss_pss_sha512"},
      {"TLS12SignatureAlgorithms=sha256-rsa,sha256", 202, "Invalid TLS12SignatureAlgorithms value 'sha256'.",
       "TLS12SignatureAlgorithms",
       "ed25519,ed448,rsa_pss_sha256,rsa_pss_sha384,rsa_pss_sha512,rsa_pss_pss_sha256,rsa_pss_pss_sha384,"
       "rsa_pss_pss_sha512,sha512-ecdsa,sha512-rsa,sha512-dsa,sha384-ecdsa,sha384-rsa,sha384-dsa,sha256-ecdsa,"
       "sha256-rsa,sha256-dsa,sha1-ecdsa,sha1-rsa,sha1-dsa"},
      // Read-only results given a value go on down the chain, which does not
      // know them either.
      {"SSLNegotiatedVersion=TLS1.2", -1, kUnknown, "SSLNegotiatedVersion", ""},
      {"SSLNegotiatedCipherSuite=x", -1, kUnknown, "SSLNegotiatedCipherSuite", ""},
      {"SocketHandle=3", -1, kUnknown, "SocketHandle", "-1"},
      {"RemoteHostName=x", -1, kUnknown, "RemoteHostName", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.setting);
    RecordingSocket s;
    EXPECT_EQ(Set(s, c.setting), c.code);
    // The rows with a null text still check the code and the kept value.
    if (c.text != nullptr) {
      EXPECT_STREQ(s.lastErrorText.CStr(), c.text);
    }
    EXPECT_EQ(Query(s, c.query), c.answer);
  }
  // RemoteHostName answers the text as it was set, not the address.
  RecordingSocket s;
  // Setting the host resolves it, and both forms are kept: the name for the query, the address for
  // the getter.
  s.SetRemoteHost("localhost");
  EXPECT_EQ(Query(s, "RemoteHostName"), "localhost");
  EXPECT_STREQ(s.GetRemoteHost(), "127.0.0.1");
}

TEST(TcpConnectionSettings, ResetRestoresTheTlsSettingsAndKeepsTheCaTexts) {
  RecordingSocket s;
  // These settings move away from their defaults first; otherwise the checks after the reset would
  // pass even if it did nothing.
  for (const char* setting :
       {"TLS12SupportedGroups=ecdhe_secp384r1", "SSLKeyLogFile=/tmp/k", "LogSSLPackets=1", "MaxEarlyDataSize=5",
        "CACerts=kept", "SSLServerCACerts=kept too", "CACertFilePaths=/x", "SSLExcludedCACerts=00",
        "IgnoreUnsupportedTLSVersions=1", "SSLUseExtendedMasterSecret=0"}) {
    ASSERT_EQ(Set(s, setting), 0) << setting;
  }
  ASSERT_EQ(s.SetSslProvider(kSslProviderInternal), 0);
  s.Reset();
  // Only the two texts holding CA certificates outlive the reset. CACertFilePaths, although it
  // also concerns CAs, returns to its default list of bundle files.
  const std::pair<const char*, const char*> kAfter[] = {
      {"TLS12SupportedGroups", "ecdhe_x25519,ecdhe_secp256r1,ecdhe_secp384r1,ecdhe_secp521r1,ecdhe_x448"},
      {"TLS13KeyShareGroups", "ecdhe_x25519,ecdhe_secp256r1"},
      {"SSLKeyLogFile", ""},
      {"LogSSLPackets", "0"},
      {"MaxEarlyDataSize", "0"},
      {"IgnoreUnsupportedTLSVersions", "False"},
      {"SSLUseExtendedMasterSecret", "True"},
      {"SSLExcludedCACerts", "6d99fb265eb1c5b3744765fcbc648f3cd8e1bffafdc4c2f99b9d47cf7ff1c24f"},
      {"CACertFilePaths",
       "/etc/ssl/ca-bundle.pem;/etc/pki/tls/certs/ca-bundle.crt;/etc/ssl/certs/ca-certificates.crt;"
       "/etc/pki/tls/cacert.pem"},
      {"CACerts", "kept"},
      {"SSLServerCACerts", "kept too"},
  };
  for (const auto& [name, value] : kAfter) EXPECT_EQ(Query(s, name), value) << name;
  // The provider was set to internal above, so this shows that the reset undoes that choice too.
  EXPECT_EQ(s.SSLProvider, kSslProviderAutomatic);
  // Without CA texts to keep, the reset gives the lists back: the defaults
  // are answered again, and a later change starts from them.
  RecordingSocket t;
  ASSERT_EQ(Set(t, "TLS12SupportedGroups=ecdhe_secp384r1"), 0);
  ASSERT_EQ(Set(t, "SSLKeyLogFile=/tmp/k"), 0);
  t.Reset();
  for (const auto& [name, value] : kAfter) {
    // This socket was given no CA texts, so the two rows that expect kept ones do not apply to it.
    if (std::string(value) == "kept" || std::string(value) == "kept too") continue;
    EXPECT_EQ(Query(t, name), value) << name;
  }
  // Storing one text after the reset must not leave the other lists empty, so a list that was not
  // touched is asked for next.
  ASSERT_EQ(Set(t, "CACerts=x"), 0);
  EXPECT_EQ(Query(t, "TLS13KeyShareGroups"), "ecdhe_x25519,ecdhe_secp256r1");
}

TEST(TcpConnectionSettings, SslProviderChoice) {
  constexpr const char* kUnavailable =
      "The platform security library is unavailable in this version.  Please refer to the documentation for further "
      "details.";
  constexpr const char* kIncompatible =
      "The value set for SSLProvider is not compatible with the value set for UseInternalSecurityAPI";
  struct Case {
    bool platformTls;  // the platform TLS can be loaded
    bool ownEngine;    // UseInternalSecurityAPI
    int preset;        // SSLProvider before
    int value;
    int code;
    const char* text;
  };
  // Value 1 needs a loadable platform TLS, whichever engine is selected. Value 2 clashes with
  // UseInternalSecurityAPI=false, except when the provider is already 2: setting the value it
  // holds is accepted. Value 0 passes even with neither the platform TLS nor the own engine.
  // Values outside 0 to 2 are refused with a text of their own.
  const Case kCases[] = {
      {false, true, 0, 1, 202, kUnavailable},  {false, false, 0, 1, 202, kUnavailable},
      {false, false, 0, 0, 0, ""},             {false, false, 0, 2, 202, kIncompatible},
      {false, false, 2, 2, 0, ""},             {false, true, 0, 2, 0, ""},
      {true, true, 0, 1, 0, ""},               {true, false, 0, 2, 202, kIncompatible},
      {false, true, 0, 3, 202, "Invalid value for SSLProvider"},
      {false, true, 0, -1, 202, "Invalid value for SSLProvider"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "platform " << c.platformTls << " own " << c.ownEngine << " preset "
                                      << c.preset << " value " << c.value);
    // Made before the socket and gone at the end of the row, so each row decides for itself
    // whether the platform TLS can be loaded.
    test::FakePlatformTls backend(c.platformTls);
    RecordingSocket s;
    // Written directly, because SetSslProvider would apply the very checks under test and could
    // refuse the starting value.
    s.SSLProvider = c.preset;
    ASSERT_EQ(Set(s, c.ownEngine ? "UseInternalSecurityAPI=true" : "UseInternalSecurityAPI=false"), 0);
    EXPECT_EQ(s.SetSslProvider(c.value), c.code);
    EXPECT_STREQ(s.lastErrorText.CStr(), c.text);
    // A refusal must leave the earlier provider in place.
    EXPECT_EQ(s.SSLProvider, c.code == 0 ? c.value : c.preset);
  }
}

TEST(TcpConnectionSettings, ApplySslProviderAtConnectionStart) {
  struct Case {
    int provider;
    bool ignoreUnsupported;
    uint32_t wordBefore;
    uint32_t wordAfter;
    uint32_t protocolsAfter;
    int code;
  };
  constexpr uint32_t kWithTls13 = 0x3FC0;
  // Provider 0 drops the forced flag but keeps the internal engine, 1 clears the word and 2 sets
  // both flags. With provider 1 and IgnoreUnsupportedTLSVersions, the TLS 1.3 bits go: 0x3FC0
  // without 0x3000 is 0x0FC0. Without that switch they stay. The unknown provider 7 fails with 202
  // and changes neither the word nor the protocols.
  const Case kCases[] = {
      {0, false, kProviderInternalTls | kProviderForcedInternal, kProviderInternalTls, kWithTls13, 0},
      {1, true, kProviderInternalTls, 0, 0x0FC0, 0},  // TLS 1.3 is left out for the platform
      {1, false, kProviderInternalTls, 0, kWithTls13, 0},
      {2, false, kProviderInternalTls, kProviderInternalTls | kProviderForcedInternal, kWithTls13, 0},
      {7, false, kProviderInternalTls, kProviderInternalTls, kWithTls13, 202},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.provider);
    RecordingSocket s;
    s.SSLProvider = c.provider;
    s.IgnoreUnsupportedTLSVersions = c.ignoreUnsupported;
    // The member is assigned instead of using the setting, since the setting also updates the
    // provider word, which the next line fixes for the row.
    s.SSLEnabledProtocols = kWithTls13;
    s.securityProvider = c.wordBefore;
    EXPECT_EQ(s.ApplySslProvider(), c.code);
    EXPECT_EQ(s.securityProvider, c.wordAfter);
    EXPECT_EQ(s.SSLEnabledProtocols, c.protocolsAfter);
  }
}

TEST(TcpConnectionSettings, UnsupportedProtocolsAtConnectionStart) {
  struct Case {
    uint32_t word;
    bool tlsActive;
    uint32_t protocols;
    int code;
    const char* text;
  };
  // SSL 3.0 is the bit pair 0x30 and SSL 2.0 the pair 0x0C: 0x0FF0 is 0x0FC0 plus the first,
  // 0x0FCC is 0x0FC0 plus the second. Two hits give one message in the plural with SSL 3.0 named
  // first. The check applies to words 1 and 9, which share bit 0, and not to word 0.
  const Case kCases[] = {
      {1, true, 0x0FC0, 0, ""},
      {1, true, 0x0FF0, 278, "Unsupported SSL protocol enabled: SSL 3.0"},
      {1, true, 0x0FCC, 278, "Unsupported SSL protocol enabled: SSL 2.0"},
      {1, true, 0x0010, 278, "Unsupported SSL protocol enabled: SSL 3.0"},  // one bit of a pair is enough
      {9, true, 0x0FFC, 278, "Unsupported SSL protocols enabled: SSL 3.0, SSL 2.0"},
      {1, false, 0x0FFC, 0, ""},  // no TLS on this connection
      {0, true, 0x0FFC, 0, ""},   // the platform judges its own protocols
  };
  for (const Case& c : kCases) {
    RecordingSocket s;
    // The check is static and works on the values passed in; the socket is there to receive the
    // error text.
    EXPECT_EQ(TcpClientSocket::CheckUnsupportedProtocols(c.word, c.tlsActive, c.protocols, s), c.code) << c.protocols;
    EXPECT_STREQ(s.lastErrorText.CStr(), c.text);
  }
}

// Certificates openssl makes for the test: a self-signed one with its key
// in a PFX, and the same certificate alone.
class CertificateSetters : public ::testing::Test {
 protected:
  // The folder has to exist first, since it supplies cert.pem and key.pem for the openssl command.
  // A fatal failure here keeps the test body from running, so the tests can rely on both members
  // being filled.
  void SetUp() override {
    REQUIRE_PEER_FOLDER(folder_);
    const std::string pfx = folder_.File("id.pfx");
    ASSERT_EQ(std::system(("openssl pkcs12 -export -in " + folder_.File("cert.pem") + " -inkey " +
                           folder_.File("key.pem") + " -passout pass:secret -out " + pfx + " 2>/dev/null")
                              .c_str()),
              0);
    certificatePem_ = folder_.Read("cert.pem");
    pfxBytes_ = folder_.Read("id.pfx");
  }
  peer_test::PeerFolder folder_;
  std::string certificatePem_;
  std::string pfxBytes_;
};

TEST_F(CertificateSetters, AcceptServerCertificateByBytesAndBySubject) {
  RecordingSocket s;
  ASSERT_EQ(s.SetSslAcceptServerCertEncoded(certificatePem_.data(), static_cast<int>(certificatePem_.size())), 0);
  // The subject comes from the parsed certificate, which shows that the PEM bytes were decoded and
  // not just stored.
  EXPECT_STREQ(s.SSLAcceptServerCert().Make()->GetSubject(), "CN=localhost");
  // The engine is given the certificate's PEM text.
  EXPECT_NE(std::string(s.acceptedServerCertificate().CStr()).find("-----BEGIN CERTIFICATE-----"), std::string::npos);
  // An empty text changes nothing: the certificate stays accepted.
  const std::string accepted = s.acceptedServerCertificate().CStr();
  EXPECT_EQ(s.SetSslAcceptServerCertEncoded("", 0), 0);
  EXPECT_EQ(s.acceptedServerCertificate().CStr(), accepted);
  EXPECT_STREQ(s.SSLAcceptServerCert().Make()->GetSubject(), "CN=localhost");
  // By subject in the configured store.
  s.SSLAcceptServerCert().Make()->storeType = 2;  // PFX file
  s.SSLAcceptServerCert().Make()->storeData.Assign(folder_.File("id.pfx").c_str());
  s.SSLAcceptServerCert().Make()->SetStorePassword("secret", -1);
  ASSERT_EQ(s.SetSslAcceptServerCertSubject("CN=localhost"), 0) << s.lastErrorText.CStr();
  EXPECT_FALSE(s.acceptedServerCertificate().IsEmpty());
  // The store opens here, but no certificate in it matches, which has its own code, 272.
  EXPECT_EQ(s.SetSslAcceptServerCertSubject("CN=nobody"), 272);
  EXPECT_STREQ(s.lastErrorText.CStr(), "Cannot find specified certificate.");
  // Bytes that hold no certificate: the handle's code and text.
  EXPECT_NE(s.SetSslAcceptServerCertEncoded("garbage", 7), 0);
  EXPECT_FALSE(s.lastErrorText.IsEmpty());
}

TEST_F(CertificateSetters, ClientCertificateMustComeWithItsKey) {
  RecordingSocket s;
  // From the PFX, with the private key.
  s.SSLCert().Make()->storeType = 3;  // PFX bytes
  s.SSLCert().Make()->storeData.Assign(pfxBytes_.data(), static_cast<int>(pfxBytes_.size()));
  s.SSLCert().Make()->SetStorePassword("secret", -1);
  // "*" asks for no particular subject, so the certificate in the store is taken.
  EXPECT_EQ(s.SetSslCertSubject("*"), 0) << s.lastErrorText.CStr();
  EXPECT_EQ(s.SSLCert().Make()->GetPrivateKeyAvailable(), 1);
  // The certificate alone carries a key, but not the private one.
  RecordingSocket t;
  t.SSLCert().Make()->storeType = 6;  // PEM file
  t.SSLCert().Make()->storeData.Assign(folder_.File("cert.pem").c_str());
  // The lookup itself succeeds on this file, which holds a certificate without its private key.
  // The refusal with 290 comes from the extra demand that a client certificate has its key.
  EXPECT_EQ(t.SetSslCertSubject("*"), 290);
  EXPECT_STREQ(t.lastErrorText.CStr(), "SSLCert must have a private key.");
  // By bytes the certificate is taken as it is.
  RecordingSocket u;
  // Unlike the lookup by subject, this setter does not ask for a private key: the same certificate
  // that gave 290 above is accepted with 0.
  EXPECT_EQ(u.SetSslCertEncoded(certificatePem_.data(), static_cast<int>(certificatePem_.size())), 0);
  EXPECT_STREQ(u.SSLCert().Make()->GetSubject(), "CN=localhost");
  // A wrong password: the handle's text.
  RecordingSocket v;
  v.SSLCert().Make()->storeType = 3;
  v.SSLCert().Make()->storeData.Assign(pfxBytes_.data(), static_cast<int>(pfxBytes_.size()));
  v.SSLCert().Make()->SetStorePassword("wrong", -1);
  // The exact code is left open here; the text is what tells a wrong password from other failures.
  EXPECT_NE(v.SetSslCertSubject("*"), 0);
  EXPECT_STREQ(v.lastErrorText.CStr(), "The certificate store could not be opened (Wrong password).");
}

// The firewall password is answered to the application that set it; the
// debug log of a session configured with it never holds it.
TEST(TcpConnectionSettings, FirewallPasswordIsReadBackButNeverLogged) {
  // PIPE makes socat send back what it receives, so the session has traffic in both directions.
  Socat peer(net_test::kEchoV4, "PIPE");
  REQUIRE_SOCAT(peer);
  char logPath[] = "/tmp/vqfwlog.XXXXXX";
  // mkstemp creates the file and writes its final name into logPath. The descriptor is closed
  // because the log is given the name, not the descriptor.
  const int fd = mkstemp(logPath);
  ASSERT_GE(fd, 0);
  close(fd);
  {
    // The inner block ends the socket's life before the log is read, so whatever it writes while
    // closing is covered as well.
    RecordingSocket s;
    s.LogDebugOption = 1;  // packet dumps too
    ASSERT_EQ(s.SetLogDebugFile(logPath), 0);
    ASSERT_EQ(Set(s, "FirewallUser=alice"), 0);
    ASSERT_EQ(Set(s, "FirewallPassword=Sup3rSecretWord"), 0);
    EXPECT_EQ(Query(s, "FirewallPassword"), "Sup3rSecretWord");
    ASSERT_EQ(s.ConnectTo(peer.port()), 0);
    ASSERT_EQ(s.SendRaw("ping\n", 5, 0, false), 0);
    // Waiting for all 5 bytes to come back makes sure the received packet has been handled before
    // the connection is closed.
    ASSERT_TRUE(s.WaitUntil([&] { return s.received >= 5; }));
    s.SetConnected(false);
  }
  const std::string log = peer_test::ReadWhole(logPath);
  // The file is removed before the checks, so a failing check does not leave it behind.
  unlink(logPath);
  // This guards the check after it: an empty log would hold no password either. The 5 bytes fit in
  // one dump row, so "ping" stands unbroken in the text column.
  EXPECT_NE(log.find("ping"), std::string::npos) << "the debug log was not written";
  EXPECT_EQ(log.find("Sup3rSecretWord"), std::string::npos);
}

}  // namespace
}  // namespace velquor

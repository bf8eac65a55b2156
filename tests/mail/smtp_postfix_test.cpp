// The SMTP session against Postfix with Dovecot as its SASL server, both
// started here on 127.0.0.1 with their own configuration in a scratch folder
// (never the system's services): STARTTLS and implicit TLS, AUTH PLAIN,
// LOGIN, CRAM-MD5 and XOAUTH2 (Dovecot takes the password as the token), a
// message Postfix takes and discards, HELO after a refused EHLO, and VRFY.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/frame/config_setting.h"
#include "mail/html_mailer_engine.h"
#include "mail/smtp_client_engine.h"
#include "velquor/mail/smtp.h"
#include "net/client/scripted_peer.h"
#include "test_util.h"
#include "loopback_ports.h"

namespace velquor {
namespace {

using peer_test::PeerFolder;
using peer_test::PeerProcess;

using loopback::FreePorts;

class TrailEngine : public SmtpClientEngine {
 public:
  int FirePITrail(int direction, const char* text) override {
    trail += std::to_string(direction) + " " + text + "\n";
    return 0;
  }
  int FireError(int code, const char* text) override {
    errors.push_back(std::to_string(code) + " " + text);
    return 0;
  }
  std::string trail;
  std::vector<std::string> errors;
};

class SmtpPostfix : public ::testing::Test {
 protected:
  // Empty when both servers run, else why not. A port picked free may be
  // taken before the servers bind it: then they are started again on
  // others. Postfix's master reports a failed bind only to the system log
  // (its own log service is not up yet), so a master that ended counts as
  // one that lost a port.
  std::string StartServers() {
    for (int attempt = 1;; ++attempt) {
      const std::string why = StartServersOnce();
      const bool masterEnded = postfix_.Started() && !postfix_.Running();
      if (why.empty() || attempt == 3 ||
          !(dovecot_.LostAPort() || postfix_.LostAPort() || masterEnded)) {
        return why;
      }
      postfix_.Stop();
      dovecot_.Stop();
    }
  }
  std::string StartServersOnce() {
    if (!folder_.ok()) return "openssl could not make the certificate";
    if (access("/usr/lib/postfix/sbin/master", X_OK) != 0 || access("/usr/sbin/dovecot", X_OK) != 0) {
      return "postfix or dovecot-core is not installed";
    }
    const passwd* owner = getpwnam("postfix");
    if (getuid() != 0 || owner == nullptr) return "postfix runs from a scratch folder only as root with its postfix user";
    const std::string d = folder_.Path();
    chmod(d.c_str(), 0755);
    const std::vector<int> ports = FreePorts(4);
    const int authPort = ports[0];
    smtpPort_ = ports[1];
    implicitPort_ = ports[2];
    noEhloPort_ = ports[3];
    unlink((d + "/dovecot.log").c_str());
    mkdir((d + "/dovecot").c_str(), 0755);
    mkdir((d + "/run").c_str(), 0755);
    mkdir((d + "/pf").c_str(), 0755);
    mkdir((d + "/queue").c_str(), 0755);
    mkdir((d + "/data").c_str(), 0700);
    if (chown((d + "/data").c_str(), owner->pw_uid, owner->pw_gid) != 0) return "could not hand the data folder to postfix";
    std::ofstream(d + "/dovecot/users") << "ann:{PLAIN}pw\n";
    std::ofstream(d + "/dovecot/dovecot.conf")
        << "protocols =\nlisten = 127.0.0.1\nbase_dir = " << d << "/run\nstate_dir = " << d
        << "/run\nlog_path = " << d << "/dovecot.log\nssl = no\ndisable_plaintext_auth = no\n"
        << "auth_mechanisms = plain login cram-md5 xoauth2\nauth_failure_delay = 0\n"
        << "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u " << d << "/dovecot/users\n}\n"
        << "userdb {\n  driver = static\n  args = uid=65534 gid=65534 home=" << d << "\n}\n"
        << "service auth {\n  inet_listener {\n    address = 127.0.0.1\n    port = " << authPort << "\n  }\n}\n";
    // Authenticated senders may relay; every message is discarded.
    std::ofstream(d + "/pf/main.cf")
        << "compatibility_level = 3.6\nqueue_directory = " << d << "/queue\ndata_directory = " << d
        << "/data\nmail_owner = postfix\nsetgid_group = postdrop\ninet_interfaces = 127.0.0.1\n"
        << "inet_protocols = ipv4\nmyhostname = peer.example\nmydestination =\nmaillog_file = /dev/stdout\n"
        << "smtpd_sasl_auth_enable = yes\nsmtpd_sasl_type = dovecot\nsmtpd_sasl_path = inet:127.0.0.1:"
        << authPort << "\nsmtpd_tls_security_level = may\nsmtpd_tls_cert_file = " << d
        << "/cert.pem\nsmtpd_tls_key_file = " << d << "/key.pem\n"
        << "smtpd_relay_restrictions = permit_sasl_authenticated, reject\n"
        << "default_transport = discard\nrelay_transport = discard\n"
        << "alias_maps =\nalias_database =\nlocal_recipient_maps =\nsmtpd_error_sleep_time = 0\n"
        << "refusing_relay = check_recipient_access regexp:" << d << "/pf/refused, permit_mynetworks, reject\n";
    std::ofstream(d + "/pf/refused") << "/^refused@/ REJECT no such user\n";
    // EHLO turned into a command Postfix does not know, so it refuses it.
    std::ofstream(d + "/pf/no-ehlo") << "/^EHLO(.*)$/ XEHLO$1\n";
    std::ofstream(d + "/pf/master.cf")
        << "127.0.0.1:" << smtpPort_ << " inet n - n - - smtpd\n"
        << "127.0.0.1:" << implicitPort_ << " inet n - n - - smtpd -o smtpd_tls_wrappermode=yes\n"
        << "127.0.0.1:" << noEhloPort_ << " inet n - n - - smtpd -o smtpd_command_filter=regexp:" << d
        << "/pf/no-ehlo -o smtpd_relay_restrictions=$refusing_relay\n"
        << "cleanup unix n - n - 0 cleanup\nqmgr unix n - n 300 1 qmgr\n"
        << "rewrite unix - - n - - trivial-rewrite\nbounce unix - - n - 0 bounce\n"
        << "defer unix - - n - 0 bounce\ntrace unix - - n - 0 bounce\nverify unix - - n - 1 verify\n"
        << "proxymap unix - - n - - proxymap\nerror unix - - n - - error\ndiscard unix - - n - - discard\n"
        << "anvil unix - - n - 1 anvil\nscache unix - - n - 1 scache\npostlog unix-dgram n - n - 1 postlogd\n"
        << "tlsmgr unix - - n 1000? 1 tlsmgr\n";
    // Makes the queue's folders.
    if (std::system(("/usr/sbin/postfix -c " + d + "/pf check >" + d + "/check.out 2>&1").c_str()) != 0) {
      return "postfix check failed: " + folder_.Read("check.out");
    }
    dovecot_.SetLog(d + "/dovecot.log");
    if (!dovecot_.Start({"/usr/sbin/dovecot", "-F", "-c", d + "/dovecot/dovecot.conf"}, d + "/dovecot.out") ||
        !dovecot_.WaitUntilAccepts({authPort})) {
      return "dovecot did not start: " + dovecot_.Why();
    }
    if (!postfix_.Start({"/usr/lib/postfix/sbin/master", "-d", "-c", d + "/pf"}, d + "/master.out") ||
        !postfix_.WaitUntilAccepts({smtpPort_, implicitPort_, noEhloPort_})) {
      return "postfix did not start: " + postfix_.Why();
    }
    return "";
  }

  // What Postfix and Dovecot logged, for a failure's message.
  std::string Logs() const {
    return "\npostfix: " + peer_test::TailOf(postfix_.Output()) + "\ndovecot: " +
           peer_test::TailOf(folder_.Read("dovecot.log"));
  }

  // The engine for one of the servers, with the scratch certificate accepted.
  void Prepare(TrailEngine& e, int port, int startMode) {
    ASSERT_EQ(e.Reset(), 1);
    e.SetTimeout(20, false);
    ASSERT_EQ(e.SetRemoteHost("127.0.0.1"), 0);
    ASSERT_EQ(e.SetRemotePort(port), 0);
    ASSERT_EQ(e.SetSslStartMode(startMode), 0);
    const std::string pem = folder_.Read("cert.pem");
    e.SetSslAcceptServerCertEncoded(pem.data(), static_cast<int>(pem.size()));
    e.SetHello("client.example");
  }

  PeerFolder folder_;
  PeerProcess dovecot_;
  PeerProcess postfix_;
  int smtpPort_ = 0;
  int implicitPort_ = 0;
  int noEhloPort_ = 0;
};

TEST_F(SmtpPostfix, TlsModesAndSaslLogins) {
  const std::string why = StartServers();
  if (!why.empty()) GTEST_SKIP() << why;
  enum Server { kPlainPort, kImplicitPort };
  struct Case {
    Server server;
    int startMode;
    int mechanism;
    const char* password;  // for XOAUTH2 the access token
    int result;
    const char* error;   // the start of the last-error text on failure
    const char* secret;  // a Base64 text that must not stand in the trail
  };
  const Case cases[] = {
      {kPlainPort, kSslStartExplicit, 4, "pw", 0, "", "AGFubgBwdw=="},
      {kPlainPort, kSslStartExplicit, 0, "pw", 0, "", "cHc="},
      {kPlainPort, kSslStartNone, 1, "pw", 0, "", "YW5uI"},
      {kImplicitPort, kSslStartImplicit, 7, "pw", 0, "", "dXNlcj1hbm4BYXV0aD1CZWFyZXIgcHcBAQ=="},
      {kImplicitPort, kSslStartAutomatic, 0, "pw", 0, "", "cHc="},
      {kPlainPort, kSslStartNone, 4, "wrong", 161, "SMTP protocol error. 535 ", "AGFubgB3cm9uZw=="},
      {kPlainPort, kSslStartNone, 1, "wrong", 161, "SMTP protocol error. 535 ", "YW5uI"},
      {kImplicitPort, kSslStartImplicit, 7, "wrong", 161,
       "SMTP protocol error. Invalid SASL XOAUTH2 credentials. {\"status\":\"401\",\"schemes\":\"bearer\",\"scope\":\"mail\"}.",
       "dXNlcj1hbm4BYXV0aD1CZWFyZXIgd3JvbmcBAQ=="},
  };
  // Each case connects from its own loopback address: Dovecot holds back
  // the logins of an address that failed before, longer each time.
  int source = 10;
  for (const Case& c : cases) {
    const std::string label = std::to_string(c.startMode) + "/" + std::to_string(c.mechanism) + "/" + c.password;
    TrailEngine e;
    Prepare(e, c.server == kPlainPort ? smtpPort_ : implicitPort_, c.startMode);
    ASSERT_EQ(e.SetLocalHost(("127.0.0." + std::to_string(source++)).c_str()), 0);
    e.AuthMechanism = c.mechanism;
    e.SetUser("ann");
    if (c.mechanism == 7) {
      e.SetPassword("unused");
      e.AuthorizationIdentity.Assign(c.password);
    } else {
      e.SetPassword(c.password);
    }
    const int rc = e.PerformAction(1);
    EXPECT_EQ(rc, c.result) << label << " " << test_util::Str(e.lastErrorText) << e.trail;
    EXPECT_EQ(e.trail.find(c.secret), std::string::npos) << label << e.trail;
    const bool explicitTls = c.startMode == kSslStartExplicit;
    EXPECT_EQ(e.trail.find("0 STARTTLS\n1 220 ") != std::string::npos, explicitTls) << label << e.trail;
    if (rc != 0) {
      EXPECT_EQ(test_util::Str(e.lastErrorText).rfind(c.error, 0), 0u) << label << test_util::Str(e.lastErrorText);
      EXPECT_FALSE(e.IsConnected());
      continue;
    }
    // Over TLS the capabilities are asked again before AUTH.
    if (explicitTls) {
      const size_t ready = e.trail.find("1 220 2.0.0 Ready to start TLS\n");
      ASSERT_NE(ready, std::string::npos) << e.trail;
      EXPECT_NE(e.trail.find("0 EHLO client.example\n", ready), std::string::npos) << e.trail;
      EXPECT_EQ(e.trail.find("250-STARTTLS", ready), std::string::npos) << "the second EHLO is over TLS";
    }
    EXPECT_NE(e.trail.find("1 235 2.7.0 Authentication successful\n"), std::string::npos) << label << e.trail;
    e.From.Assign("ann@x.example");
    ASSERT_EQ(e.Recipients.AddAddresses("bo@y.example", 0), 0);
    ASSERT_EQ(e.SetMessageText("Hello\r\n.\r\nend\r\n"), 0);
    EXPECT_EQ(e.PerformAction(3), 0) << label << " " << test_util::Str(e.lastErrorText) << e.trail;
    EXPECT_NE(e.trail.find("0 .\n1 250 2.0.0 Ok: queued as "), std::string::npos) << label << e.trail;
    // A send on a connection it did not open leaves it open.
    EXPECT_TRUE(e.IsConnected()) << label;
    EXPECT_EQ(e.PerformAction(2), 0);
    const size_t quit = e.trail.find("0 QUIT\n");
    ASSERT_NE(quit, std::string::npos) << label << e.trail;
    EXPECT_NE(e.trail.find("1 221 2.0.0 Bye\n", quit), std::string::npos) << label << e.trail;
  }
}

// An HTML mail with an embedded image over STARTTLS and AUTH PLAIN: Postfix
// takes the related message (and discards it).
TEST_F(SmtpPostfix, HtmlMailWithAnImageOverStartTls) {
  const std::string why = StartServers();
  if (!why.empty()) GTEST_SKIP() << why;
  struct HtmlTrail : HtmlMailerEngine {
    int FirePITrail(int direction, const char* text) override {
      trail += std::to_string(direction) + " " + text + "\n";
      return 0;
    }
    std::string trail;
  } e;
  e.SetTimeout(20, false);
  ASSERT_EQ(e.SetRemoteHost("127.0.0.1"), 0);
  ASSERT_EQ(e.SetRemotePort(smtpPort_), 0);
  ASSERT_EQ(e.SetSslStartMode(kSslStartExplicit), 0);
  const std::string pem = folder_.Read("cert.pem");
  e.SetSslAcceptServerCertEncoded(pem.data(), static_cast<int>(pem.size()));
  e.SetHello("client.example");
  e.AuthMechanism = 4;
  e.SetUser("ann");
  e.SetPassword("pw");
  e.From.Assign("ann@x.example");
  ASSERT_EQ(e.Recipients.AddAddresses("bo@y.example", 0), 0);
  std::ofstream(folder_.File("logo.png"), std::ios::binary) << std::string(5000, '\x89');
  std::ofstream(folder_.File("page.html")) << "<p>Hello</p><p>.</p><img src=\"logo.png\">";
  ASSERT_EQ(e.SetHtmlFile(folder_.File("page.html").c_str()), 0) << test_util::Str(e.lastErrorText);
  ASSERT_EQ(e.PerformHtmlAction(1), 0) << test_util::Str(e.lastErrorText) << e.trail << Logs();
  EXPECT_NE(e.trail.find("1 220 2.0.0 Ready to start TLS\n"), std::string::npos) << e.trail;
  EXPECT_NE(e.trail.find("0 .\n1 250 2.0.0 Ok: queued as "), std::string::npos) << e.trail;
}

// Postfix refuses EHLO on one port, relays for 127.0.0.1 there without
// AUTH and refuses the recipient refused@y.example.
// Postfix offers SMTPUTF8 and 8BITMIME after EHLO and takes a UTF-8
// recipient with them; after HELO the same message is refused before MAIL.
TEST_F(SmtpPostfix, Utf8AddressAndEightBitBodyWhereOffered) {
  const std::string why = StartServers();
  if (!why.empty()) GTEST_SKIP() << why;
  struct Case {
    int port;
    int result;
    const char* trail;  // what the trail holds
  };
  const Case cases[] = {
      {smtpPort_, 0, "0 MAIL FROM:<ann@x.example> SMTPUTF8 BODY=8BITMIME\n1 250 "},
      {noEhloPort_, VELQUOR_SMTP_ERR_NO_SMTPUTF8, "0 HELO client.example\n1 250 "},
  };
  for (const Case& c : cases) {
    TrailEngine e;
    Prepare(e, c.port, kSslStartNone);
    e.AuthMechanism = c.port == smtpPort_ ? 4 : 3;
    e.SetUser("ann");
    e.SetPassword("pw");
    e.From.Assign("ann@x.example");
    ASSERT_EQ(e.Recipients.AddAddresses("j\xc3\xbcrg@y.example", 0), 0);
    ASSERT_EQ(e.SetMessageText("Gr\xc3\xbc\xc3\x9f" "e\r\n"), 0);
    EXPECT_EQ(e.PerformAction(3), c.result) << test_util::Str(e.lastErrorText) << e.trail;
    EXPECT_NE(e.trail.find(c.trail), std::string::npos) << e.trail;
    if (c.result == 0) {
      EXPECT_NE(e.trail.find("0 .\n1 250 2.0.0 Ok: queued as "), std::string::npos) << e.trail;
    } else {
      EXPECT_EQ(e.trail.find("0 MAIL"), std::string::npos) << e.trail;
    }
    e.PerformAction(2);
  }
}

TEST_F(SmtpPostfix, HeloAfterRefusedEhloVerifyAndRefusedRecipients) {
  const std::string why = StartServers();
  if (!why.empty()) GTEST_SKIP() << why;
  TrailEngine e;
  Prepare(e, noEhloPort_, kSslStartNone);
  e.AuthMechanism = 3;
  ASSERT_EQ(e.PerformAction(1), 0) << test_util::Str(e.lastErrorText) << e.trail << Logs();
  EXPECT_NE(e.trail.find("0 EHLO client.example\n1 500 5.5.2 Error: command not recognized\n0 HELO client.example\n1 250 "),
            std::string::npos)
      << e.trail;
  ASSERT_EQ(e.Verify("bo@y.example"), 0) << test_util::Str(e.lastErrorText) << e.trail << Logs();
  EXPECT_NE(e.trail.find("0 VRFY bo@y.example\n1 252 2.0.0 bo@y.example\n"), std::string::npos) << e.trail;
  EXPECT_EQ(e.PerformAction(2), 0);
  EXPECT_FALSE(e.IsConnected());

  // A send that opens its own connection: the refused Cc is an Error event
  // (StopOnCcErrors off), the message goes to the To, and QUIT follows.
  e.trail.clear();
  e.From.Assign("ann@x.example");
  ASSERT_EQ(e.Recipients.AddAddresses("bo@y.example", 0), 0);
  ASSERT_EQ(e.Recipients.AddAddresses("refused@y.example", 1), 0);
  ASSERT_EQ(e.SetMessageText("Hello\r\n"), 0);
  const char* result = "";
  ASSERT_EQ(ConfigureFromText(e, "StopOnCcErrors=False", result), 0);
  EXPECT_EQ(e.PerformAction(3), 0) << test_util::Str(e.lastErrorText) << e.trail;
  ASSERT_EQ(e.errors.size(), 1u);
  EXPECT_EQ(e.errors[0].rfind("161 SMTP protocol error. 554 5.7.1 <refused@y.example>: Recipient address rejected: no such user", 0), 0u)
      << e.errors[0];
  EXPECT_NE(e.trail.find("0 .\n1 250 2.0.0 Ok: queued as "), std::string::npos) << e.trail;
  EXPECT_NE(e.trail.find("0 QUIT\n"), std::string::npos) << e.trail;
  EXPECT_FALSE(e.IsConnected());

  // A refused To stops the send before DATA; the connection it opened stays
  // open, without QUIT.
  e.trail.clear();
  ASSERT_EQ(e.Recipients.AddAddresses("refused@y.example", 0), 0);
  EXPECT_EQ(e.PerformAction(3), 161) << e.trail;
  EXPECT_EQ(test_util::Str(e.lastErrorText).rfind("SMTP protocol error. 554 5.7.1 <refused@y.example>: ", 0), 0u)
      << test_util::Str(e.lastErrorText);
  EXPECT_TRUE(e.IsConnected());
  EXPECT_EQ(e.trail.find("0 DATA"), std::string::npos) << e.trail;
  EXPECT_EQ(e.trail.find("0 QUIT"), std::string::npos) << e.trail;
  EXPECT_EQ(e.PerformAction(2), 0);
}

}  // namespace
}  // namespace velquor

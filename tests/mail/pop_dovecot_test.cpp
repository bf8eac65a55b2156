// The POP session against Dovecot's POP3 server, started here on 127.0.0.1
// from a scratch folder with its own configuration and a Maildir of three
// messages (never the system's service): the logins (USER/PASS, APOP,
// CRAM-MD5, PLAIN, DIGEST-MD5, XOAUTH2), STLS and implicit TLS, RETR
// and TOP with dot-unstuffing, IncludeHeaders, the percentages of
// GetMessageSize, the STAT and LIST answers held, LIST, UIDL, DELE and RSET.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/frame/config_setting.h"
#include "dovecot_peer.h"
#include "loopback_ports.h"
#include "net/client/scripted_peer.h"
#include "pop_trail_engine.h"
#include "test_util.h"
#include "velquor/mail/pop.h"

namespace velquor {
namespace {

using peer_test::PeerFolder;


// Message 2's body with its line ends as CR LF: the server counts 1003 bytes.
std::string SizedMessage() {
  std::string m = "Subject: sized\nFrom: a@x.example\n\n";
  while (m.size() + std::count(m.begin(), m.end(), '\n') < 1003 - 5) m += "x";
  m += "\n";
  while (m.size() + std::count(m.begin(), m.end(), '\n') < 1003) m.insert(m.size() - 1, "y");
  return m;
}

class PopDovecot : public ::testing::Test {
 protected:
  std::string StartServer() {
    const std::string why = dovecot_.Start(
        folder_, "pop3",
        {{"1.m1:2,", "From: \"Ann\" <ann@x.example>\nTo: bo@y.example, \"Cy\" <cy@y.example>\n"
                     "Cc: di@y.example\nSubject: =?UTF-8?B?SGVsbG8gd29ybGQ=?=\n"
                     "Date: Tue, 14 Nov 2023 22:13:20 +0000\n\n"
                     "line one\n.starts with a dot\n..two dots\n.\nlast\n"},
         {"2.m2:2,", SizedMessage()},
         {"3.m3:2,", "Subject: third\n\nbody\n"}},
        "plain login cram-md5 digest-md5 apop xoauth2", "pop3_uidl_format = %f\n");
    plainPort_ = dovecot_.plainPort;
    implicitPort_ = dovecot_.implicitPort;
    return why;
  }

  void Prepare(PopTrailEngine& e, int port, int startMode) {
    e.ApplyComponentDefaults();
    e.SetTimeout(20, false);
    ASSERT_EQ(e.SetRemoteHost("127.0.0.1"), 0);
    ASSERT_EQ(e.SetRemotePort(port), 0);
    ASSERT_EQ(e.SetSslStartMode(startMode), 0);
    const std::string pem = folder_.Read("cert.pem");
    e.SetSslAcceptServerCertEncoded(pem.data(), static_cast<int>(pem.size()));
    e.User.Assign("ann");
    e.Password.Assign("pw");
  }

  // Connected and logged in with USER and PASS over plain POP3.
  void Login(PopTrailEngine& e, const char* source) {
    Prepare(e, plainPort_, kSslStartNone);
    ASSERT_EQ(e.SetLocalHost(source), 0);
    ASSERT_EQ(e.PerformAction(1), 0) << test_util::Str(e.lastErrorText) << e.trail;
  }

  PeerFolder folder_;
  mail_test::DovecotPeer dovecot_;
  int plainPort_ = 0;
  int implicitPort_ = 0;
};

#define START_DOVECOT()                   \
  const std::string why = StartServer(); \
  if (!why.empty()) GTEST_SKIP() << why

TEST_F(PopDovecot, LoginsAndTlsModes) {
  START_DOVECOT();
  enum Server { kPlainPort, kImplicitPort };
  struct Case {
    Server server;
    int startMode;
    int mechanism;
    const char* password;  // for XOAUTH2 the access token
    int result;
    const char* hidden;  // a text that must not stand in the trail
  };
  const Case cases[] = {
      {kPlainPort, kSslStartNone, 0, "pw", 0, "PASS pw"},
      {kPlainPort, kSslStartExplicit, 0, "pw", 0, "PASS pw"},
      {kImplicitPort, kSslStartImplicit, 0, "pw", 0, "PASS pw"},
      {kImplicitPort, kSslStartAutomatic, 4, "pw", 0, "AGFubgBwdw=="},
      {kPlainPort, kSslStartNone, 1, "pw", 0, "YW5uI"},
      {kPlainPort, kSslStartNone, 3, "pw", 0, "\n0 APOP ann \n"},
      {kPlainPort, kSslStartNone, 5, "pw", 0, "username="},
      {kPlainPort, kSslStartExplicit, 7, "pw", 0, "dXNlcj1hbm4BYXV0aD1CZWFyZXIgcHcBAQ=="},
      {kPlainPort, kSslStartNone, 0, "wrong", 171, "PASS wrong"},
      {kPlainPort, kSslStartNone, 3, "wrong", 171, "\n0 APOP ann \n"},
      {kPlainPort, kSslStartNone, 7, "wrong", 171, "dXNlcj1hbm4BYXV0aD1CZWFyZXIgd3JvbmcBAQ=="},
  };
  // Each case comes from its own loopback address: Dovecot holds back the
  // logins of an address that failed before.
  int source = 10;
  for (const Case& c : cases) {
    const std::string label = std::to_string(c.startMode) + "/" + std::to_string(c.mechanism) + "/" + c.password;
    PopTrailEngine e;
    Prepare(e, c.server == kPlainPort ? plainPort_ : implicitPort_, c.startMode);
    ASSERT_EQ(e.SetLocalHost(("127.0.0." + std::to_string(source++)).c_str()), 0);
    e.AuthMechanism = c.mechanism;
    if (c.mechanism == 7) {
      e.Password.Assign("unused");
      e.AuthorizationIdentity.Assign(c.password);
    } else {
      e.Password.Assign(c.password);
    }
    const int rc = e.PerformAction(1);
    EXPECT_EQ(rc, c.result) << label << " " << test_util::Str(e.lastErrorText) << e.trail;
    EXPECT_EQ(e.trail.find(c.hidden), std::string::npos) << label << e.trail;
    EXPECT_EQ(e.trail.find("0 STLS\n1 +OK") != std::string::npos, c.startMode == kSslStartExplicit) << label << e.trail;
    if (rc != 0) {
      EXPECT_EQ(test_util::Str(e.lastErrorText).rfind("-ERR", 0), 0u) << label << test_util::Str(e.lastErrorText);
      continue;
    }
    if (c.mechanism == 3) {
      EXPECT_EQ(e.ApopTimestamp.CStr()[0], '<') << e.trail;
    }
    int qrc = 0;
    EXPECT_EQ(e.QueryMessageCount(qrc), 3) << label << e.trail;
    EXPECT_EQ(e.PerformAction(2), 0) << label;
    EXPECT_NE(e.trail.find("0 QUIT\n"), std::string::npos) << label << e.trail;
    EXPECT_FALSE(e.IsConnected());
  }
}

// The server certificate the host accepts through the component's
// SSLAcceptServerCertEncoded reaches the connection: pop3s logs in without
// an SSLServerAuthentication handler.
TEST_F(PopDovecot, AcceptedCertificateThroughTheComponent) {
  START_DOVECOT();
  void* pop = Velquor_POP_Create(nullptr, nullptr, 0);
  ASSERT_NE(pop, nullptr);
  auto setText = [&](int property, const std::string& value) {
    return Velquor_POP_Set(pop, property, 0, value.data(), static_cast<int>(value.size()));
  };
  auto setInt = [&](int property, intptr_t value) {
    return Velquor_POP_Set(pop, property, 0, reinterpret_cast<void*>(value), 0);
  };
  EXPECT_EQ(setText(VELQUOR_POP_PROP_MAILSERVER, "127.0.0.1"), 0);
  EXPECT_EQ(setInt(VELQUOR_POP_PROP_MAILPORT, implicitPort_), 0);
  EXPECT_EQ(setInt(VELQUOR_POP_PROP_SSLSTARTMODE, 1), 0);
  EXPECT_EQ(setText(VELQUOR_POP_PROP_USER, "ann"), 0);
  EXPECT_EQ(setText(VELQUOR_POP_PROP_PASSWORD, "pw"), 0);
  EXPECT_EQ(setText(VELQUOR_POP_PROP_SSLACCEPTSERVERCERTENCODED, folder_.Read("cert.pem")), 0);
  EXPECT_EQ(Velquor_POP_Do(pop, VELQUOR_POP_METHOD_CONNECT, 0, nullptr, nullptr, nullptr), 0)
      << Velquor_POP_GetLastError(pop);
  Velquor_POP_Destroy(pop);
}

TEST_F(PopDovecot, RetrieveTopAndHeaderFields) {
  START_DOVECOT();
  PopTrailEngine e;
  Login(e, "127.0.0.30");
  e.MessageNumber = 1;
  ASSERT_EQ(e.Retrieve(), 0) << test_util::Str(e.lastErrorText) << e.trail;
  EXPECT_EQ(test_util::Str(e.MessageText), "line one\r\n.starts with a dot\r\n..two dots\r\n.\r\nlast\r\n");
  EXPECT_EQ(test_util::Str(e.MessageSubject), "Hello world");
  EXPECT_EQ(test_util::Str(e.MessageFrom), "\"Ann\" <ann@x.example>");
  EXPECT_EQ(test_util::Str(e.MessageDate), "Tue, 14 Nov 2023 22:13:20 +0000");
  ASSERT_EQ(e.Recipients.AddressCount(), 3);
  EXPECT_STREQ(e.Recipients.Address(1), "cy@y.example");
  EXPECT_STREQ(e.Recipients.Name(1), "Cy");
  EXPECT_EQ(e.GetRecipientType(1), 0);
  EXPECT_STREQ(e.Recipients.Address(2), "di@y.example");
  EXPECT_EQ(e.GetRecipientType(2), 1);
  EXPECT_EQ(e.GetRecipientType(3), 0);
  EXPECT_NE(e.headers.find("Subject==?UTF-8?B?SGVsbG8gd29ybGQ=?=\n"), std::string::npos) << e.headers;
  ASSERT_EQ(e.BuildHeadersString(), 0);
  EXPECT_EQ(test_util::Str(e.HeadersString).rfind("From: \"Ann\" <ann@x.example>\r\nTo: ", 0), 0u);

  // IncludeHeaders: the header lines and the empty line come first.
  e.IncludeHeaders = true;
  ASSERT_EQ(e.Retrieve(), 0);
  EXPECT_EQ(test_util::Str(e.MessageText).rfind("From: \"Ann\" <ann@x.example>\r\nTo: ", 0), 0u);
  EXPECT_NE(test_util::Str(e.MessageText).find("+0000\r\n\r\nline one\r\n"), std::string::npos);
  e.IncludeHeaders = false;

  // MaxLines: TOP with that many body lines, LocalFile left alone.
  e.LocalFile.SetFileName(folder_.File("never").c_str());
  e.MaxLines = 2;
  e.trail.clear();
  ASSERT_EQ(e.Retrieve(), 0);
  EXPECT_NE(e.trail.find("0 TOP 1 2\n"), std::string::npos) << e.trail;
  EXPECT_EQ(test_util::Str(e.MessageText), "line one\r\n.starts with a dot\r\n");
  EXPECT_NE(access(folder_.File("never").c_str(), F_OK), 0);
  e.MaxLines = 0;

  // RETR writes LocalFile; a message that does not exist is refused.
  e.LocalFile.SetFileName(folder_.File("third.eml").c_str());
  e.MessageNumber = 3;
  ASSERT_EQ(e.Retrieve(), 0);
  EXPECT_EQ(folder_.Read("third.eml"), "body\r\n");
  e.MessageNumber = 9;
  EXPECT_EQ(e.Retrieve(), 171);
  EXPECT_EQ(test_util::Str(e.lastErrorText).rfind("-ERR", 0), 0u);
  EXPECT_TRUE(e.IsConnected());
}

// GetMessageSize: LIST first, the percentages against the size less 3.
TEST_F(PopDovecot, PercentagesAgainstTheListedSize) {
  START_DOVECOT();
  PopTrailEngine e;
  Login(e, "127.0.0.31");
  e.MessageNumber = 2;
  ASSERT_EQ(e.Retrieve(), 0);
  for (int p : e.percents) EXPECT_EQ(p, 0);
  const char* result = "";
  ASSERT_EQ(ConfigureFromText(e, "GetMessageSize=yes", result), 0);
  ASSERT_EQ(ConfigureFromText(e, "GetMessageSize", result), 0);
  EXPECT_STREQ(result, "1");
  e.percents.clear();
  e.trail.clear();
  ASSERT_EQ(e.Retrieve(), 0);
  EXPECT_NE(e.trail.find("0 LIST 2\n1 +OK 2 1003\n"), std::string::npos) << e.trail;
  ASSERT_FALSE(e.percents.empty());
  EXPECT_EQ(e.percents.back(), 100) << "the body's last line against 1000 bytes";
  EXPECT_EQ(e.TransferTotal, 0);
}

TEST_F(PopDovecot, MailboxQueriesListingsAndDeletes) {
  START_DOVECOT();
  PopTrailEngine e;
  Login(e, "127.0.0.32");
  int rc = 0;
  e.trail.clear();
  EXPECT_EQ(e.QueryMessageCount(rc), 3);
  const int64_t total = e.QueryTotalSize(rc);
  EXPECT_GT(total, 1003);
  // STAT is asked once per connect.
  EXPECT_EQ(e.trail.find("0 STAT"), e.trail.rfind("0 STAT")) << e.trail;
  e.MessageNumber = 3;
  EXPECT_EQ(e.QueryMessageSize(rc), 24);
  EXPECT_EQ(e.QueryMessageSize(rc), 24);
  EXPECT_EQ(e.trail.find("0 LIST 3"), e.trail.rfind("0 LIST 3")) << e.trail;
  EXPECT_STREQ(e.QueryMessageUid(rc), "3.m3");
  e.MessageNumber = 7;
  EXPECT_STREQ(e.QueryMessageUid(rc), "");
  EXPECT_EQ(rc, 171);
  EXPECT_EQ(e.QueryMessageSize(rc), 0);
  EXPECT_EQ(rc, 171);

  ASSERT_EQ(e.PerformAction(7), 0);
  EXPECT_EQ(e.listed.rfind("1//217\n", 0), 0u) << e.listed;
  EXPECT_NE(e.listed.find("2//1003\n"), std::string::npos) << e.listed;
  e.listed.clear();
  ASSERT_EQ(e.PerformAction(8), 0);
  EXPECT_EQ(e.listed, "1/1.m1/0\n2/2.m2/0\n3/3.m3/0\n");

  // DELE forgets the held size; RSET undeletes.
  e.MessageNumber = 3;
  ASSERT_EQ(e.PerformAction(4), 0);
  e.trail.clear();
  EXPECT_EQ(e.QueryMessageSize(rc), 0);
  EXPECT_NE(e.trail.find("0 LIST 3\n1 -ERR"), std::string::npos) << e.trail;
  ASSERT_EQ(e.PerformAction(5), 0);
  EXPECT_NE(e.trail.find("0 RSET\n1 +OK"), std::string::npos) << e.trail;
  EXPECT_EQ(e.QueryMessageSize(rc), 24);
  // Another action while one runs is refused.
  e.onTransfer = [&e] { EXPECT_EQ(e.PerformAction(4), 174); };
  ASSERT_EQ(e.Retrieve(), 0);
  EXPECT_EQ(e.PerformAction(2), 0);
}

// A command or argument with a line break goes nowhere: the DELE it would
// add never reaches the server, and the session goes on.
TEST_F(PopDovecot, ALineBreakInACommandIsRefusedUnsent) {
  START_DOVECOT();
  PopTrailEngine e;
  Login(e, "127.0.0.33");
  e.MessageNumber = 1;
  EXPECT_EQ(e.SendCommand("NOOP\r\nDELE 1"), -1);
  EXPECT_STREQ(e.lastErrorText.CStr(), "A command holds a line break.");
  PopTrailEngine other;
  Prepare(other, plainPort_, kSslStartNone);
  other.User.Assign("ann\r\nDELE 1");
  EXPECT_EQ(other.PerformAction(1), -1);
  EXPECT_STREQ(other.lastErrorText.CStr(), "A command holds a line break.");
  int rc = 0;
  EXPECT_EQ(e.QueryMessageSize(rc), 217);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(e.trail.find("DELE"), std::string::npos) << e.trail;
  EXPECT_EQ(e.PerformAction(2), 0);
}

}  // namespace
}  // namespace velquor

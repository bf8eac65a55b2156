// The IMAP session against Dovecot's IMAP server, started here on 127.0.0.1
// from a scratch folder with its own configuration and a Maildir of two
// messages (never the system's service): the logins (LOGIN, PLAIN,
// CRAM-MD5, DIGEST-MD5, XOAUTH2) over plain IMAP, STARTTLS and imaps,
// capabilities, ID and the Gmail check, SELECT state with UIDVALIDITY, FETCH
// of ENVELOPE and BODYSTRUCTURE (parts of a nested message), part and header
// literals with base64 and quoted-printable decoding, and modified UTF-7
// mailbox names as Dovecot stores them; the IMAP component through its
// exported functions over imaps.
#include <gtest/gtest.h>

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/frame/config_setting.h"
#include "dovecot_peer.h"
#include "imap_component_host.h"
#include "imap_trail_engine.h"
#include "loopback_ports.h"
#include "net/client/scripted_peer.h"
#include "test_util.h"

namespace velquor {
namespace {

using peer_test::PeerFolder;

// Bytes 0 to 255, Base64 as python3's base64.encodebytes writes them.
constexpr const char* kAllBytesBase64 =
    "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4\n"
    "OTo7PD0+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3Bx\n"
    "cnN0dXZ3eHl6e3x9fn+AgYKDhIWGh4iJiouMjY6PkJGSk5SVlpeYmZqbnJ2en6ChoqOkpaanqKmq\n"
    "q6ytrq+wsbKztLW2t7i5uru8vb6/wMHCw8TFxsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj\n"
    "5OXm5+jp6uvs7e7v8PHy8/T19vf4+fr7/P3+/w==\n";

std::string MixedMessage() {
  return std::string(
             "From: \"Ann Lee\" <ann@x.example>\nTo: bo@y.example, \"Cy\" <cy@y.example>\nCc: di@y.example\n"
             "Subject: =?UTF-8?B?SGVsbG8gd29ybGQ=?=\nMessage-ID: <m1@x.example>\n"
             "Date: Tue, 14 Nov 2023 22:13:20 +0000\nMIME-Version: 1.0\n"
             "Content-Type: multipart/mixed; boundary=\"b0\"\n\n--b0\n"
             "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\n"
             "soft =\nbreak a=3Db\nsecond line\n--b0\n"
             "Content-Type: application/octet-stream; name=\"n.bin\"\nContent-Transfer-Encoding: base64\n"
             "Content-Disposition: attachment; filename=\"a.bin\"\n\n") +
         kAllBytesBase64 +
         "--b0\nContent-Type: message/rfc822\n\nSubject: inner\nFrom: e@z.example\n\ninner body\n--b0--\n";
}

constexpr const char* kSecondMessage = "Subject: second\nFrom: bo@y.example\n\nbody\n";

class ImapDovecot : public ::testing::Test {
 protected:
  std::string StartServer() {
    const std::string why = dovecot_.Start(
        folder_, "imap",
        {{"1.m1:2,", MixedMessage()}, {"2.m2:2,S", kSecondMessage}},
        "plain login cram-md5 digest-md5 xoauth2",
        "mail_plugins = acl\nprotocol imap {\n  mail_plugins = $mail_plugins imap_acl\n}\nplugin {\n  acl = vfile\n}\n");
    plainPort_ = dovecot_.plainPort;
    implicitPort_ = dovecot_.implicitPort;
    maildir_ = dovecot_.maildir;
    return why;
  }

  void Prepare(ImapTrailEngine& e, int port, int startMode, const char* source) {
    ASSERT_EQ(e.Reset(), 1);
    e.SetTimeout(20, false);
    ASSERT_EQ(e.SetRemoteHost("127.0.0.1"), 0);
    ASSERT_EQ(e.SetRemotePort(port), 0);
    ASSERT_EQ(e.SetSslStartMode(startMode), 0);
    ASSERT_EQ(e.SetLocalHost(source), 0);
    const std::string pem = folder_.Read("cert.pem");
    e.SetSslAcceptServerCertEncoded(pem.data(), static_cast<int>(pem.size()));
    e.User.Assign("ann");
    e.Password.Assign("pw");
  }

  // Runs one command as its action would.
  int Run(ImapTrailEngine& e, int action, const char* command, const char* a1, const char* a2, int quoteMode) {
    e.CurrentAction = action;
    const int rc = e.ExecuteCommand(command, a1, a2, nullptr, quoteMode, true, nullptr);
    e.CurrentAction = 0;
    e.CloseLocalFile();
    return rc;
  }

  PeerFolder folder_;
  mail_test::DovecotPeer dovecot_;
  std::string maildir_;
  int plainPort_ = 0;
  int implicitPort_ = 0;
};

#define START_DOVECOT()                   \
  const std::string why = StartServer(); \
  if (!why.empty()) GTEST_SKIP() << why

TEST_F(ImapDovecot, LoginsAndTlsModes) {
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
      {kPlainPort, kSslStartNone, 0, "pw", 0, "\"pw\""},
      {kPlainPort, kSslStartExplicit, 0, "pw", 0, "\"pw\""},
      {kImplicitPort, kSslStartImplicit, 4, "pw", 0, "AGFubgBwdw=="},
      {kImplicitPort, kSslStartAutomatic, 1, "pw", 0, "YW5uI"},
      {kPlainPort, kSslStartNone, 5, "pw", 0, "\n0 ******\n"},
      {kPlainPort, kSslStartExplicit, 7, "pw", 0, "dXNlcj1hbm4BYXV0aD1CZWFyZXIgcHcBAQ=="},
      {kPlainPort, kSslStartNone, 0, "wrong", 311, "\"wrong\""},
      {kPlainPort, kSslStartNone, 4, "wrong", 311, "AGFubgB3cm9uZw=="},
      {kPlainPort, kSslStartNone, 5, "wrong", 311, "\n0 ******\n"},
  };
  // Each case comes from its own loopback address: Dovecot holds back the
  // logins of an address that failed before.
  int source = 10;
  for (const Case& c : cases) {
    const std::string label = std::to_string(c.startMode) + "/" + std::to_string(c.mechanism) + "/" + c.password;
    ImapTrailEngine e;
    Prepare(e, c.server == kPlainPort ? plainPort_ : implicitPort_, c.startMode,
            ("127.0.0." + std::to_string(source++)).c_str());
    e.AuthMechanism = c.mechanism;
    if (c.mechanism == 7) {
      e.Password.Assign("unused");
      e.AuthorizationIdentity.Assign(c.password);
    } else {
      e.Password.Assign(c.password);
    }
    const int rc = e.PerformAction(kImapConnect);
    EXPECT_EQ(rc, c.result) << label << " " << test_util::Str(e.lastErrorText) << e.trail << folder_.Read("dovecot.log");
    EXPECT_EQ(e.trail.find(c.hidden), std::string::npos) << label << e.trail;
    EXPECT_EQ(e.trail.find("0 x0000 STARTTLS\n1 x0000 OK") != std::string::npos, c.startMode == kSslStartExplicit)
        << label << e.trail;
    if (rc != 0) {
      if (c.mechanism == 4 || c.mechanism == 5) {
        // DIGEST-MD5 refused before the server's proof says so in the text.
        EXPECT_EQ(test_util::Str(e.lastErrorText).rfind(c.mechanism == 4 ? "IMAP protocol error. x0000 NO "
                                                                          : "IMAP protocol error. SASL DIGEST-MD5 "
                                                                            "authentication failed. x0000 NO ",
                                                         0),
                  0u)
            << label << test_util::Str(e.lastErrorText);
      } else {
        EXPECT_NE(test_util::Str(e.lastErrorText).find(" NO "), std::string::npos) << label;
      }
      continue;
    }
    int present = 0;
    EXPECT_EQ(e.HasCapability("IMAP4rev1", present), 0) << label;
    EXPECT_EQ(present, 1) << label << test_util::Str(e.Capabilities);
    EXPECT_EQ(e.PerformAction(kImapLogout), 0) << label;
    EXPECT_NE(e.trail.find(" LOGOUT\n"), std::string::npos) << label << e.trail;
    EXPECT_FALSE(e.IsConnected());
  }
}

TEST_F(ImapDovecot, IdAndGmailCheck) {
  START_DOVECOT();
  ImapTrailEngine e;
  Prepare(e, plainPort_, kSslStartNone, "127.0.0.30");
  e.SendIDCommand = true;
  ASSERT_EQ(e.Connect(), 0) << test_util::Str(e.lastErrorText) << e.trail;
  EXPECT_NE(e.trail.find(" ID (\"name\" \"VelquorIMAP\")\n1 * ID ("), std::string::npos) << e.trail;
  e.PerformAction(kImapLogout);
  ImapTrailEngine g;
  Prepare(g, plainPort_, kSslStartNone, "127.0.0.31");
  g.Profile.Assign("gmail");
  EXPECT_EQ(g.Connect(), 635);
  EXPECT_EQ(test_util::Str(g.lastErrorText), "Gmail extensions are not supported: Connection aborted.");
  EXPECT_FALSE(g.IsConnected());
}

TEST_F(ImapDovecot, SelectFetchStructureAndParts) {
  START_DOVECOT();
  ImapTrailEngine e;
  Prepare(e, plainPort_, kSslStartNone, "127.0.0.40");
  ASSERT_EQ(e.PerformAction(kImapConnect), 0) << test_util::Str(e.lastErrorText) << e.trail;
  ASSERT_EQ(Run(e, kImapSelect, "SELECT", "INBOX", nullptr, -2), 0) << test_util::Str(e.lastErrorText);
  EXPECT_EQ(e.MessageCount, 2);
  EXPECT_EQ(test_util::Str(e.MailboxFlags).rfind("(\\Answered", 0), 0u) << test_util::Str(e.MailboxFlags);
  const std::string validity = test_util::Str(e.UIDValidity);
  EXPECT_FALSE(validity.empty());
  EXPECT_EQ(validity.find_first_not_of("0123456789"), std::string::npos) << validity;

  ASSERT_EQ(Run(e, kImapFetchInfo, "FETCH", "1:2", e.FetchOption.CStr(), 0), 0) << test_util::Str(e.lastErrorText);
  ASSERT_EQ(e.MessageInfoCount(), 2) << e.trail;
  EXPECT_STREQ(e.GetMessageInfoItem(0, 5), "Hello world");
  EXPECT_STREQ(e.GetMessageInfoItem(0, 2), "\"Ann Lee\" <ann@x.example>");
  EXPECT_NE(std::string(e.GetMessageInfoItem(1, 1)).find("\\Seen"), std::string::npos);
  EXPECT_STREQ(e.GetMessageInfoItem(1, 5), "second");

  e.PartId.Assign("1");
  ASSERT_EQ(Run(e, kImapFetchInfo, "FETCH", "1", e.FetchOption.CStr(), 0), 0) << test_util::Str(e.lastErrorText);
  EXPECT_EQ(test_util::Str(e.MessageNetId), "<m1@x.example>");
  EXPECT_EQ(test_util::Str(e.MessageContentType), "multipart/mixed");
  ASSERT_EQ(e.MessageRecipients.AddressCount(), 3);
  EXPECT_STREQ(e.MessageRecipients.Name(1), "Cy");
  EXPECT_EQ(e.GetMessageRecipientType(2), 1);
  std::string parts;
  for (int i = 0; i < e.MessagePartCount(); ++i) {
    parts += std::string(e.GetMessagePartItem(i, 3)) + " " + e.GetMessagePartItem(i, 1) + " " +
             e.GetMessagePartItem(i, 0) + " " + e.GetMessagePartItem(i, 2) + " " + e.GetMessagePartItem(i, 4) + "\n";
  }
  EXPECT_EQ(parts,
            "1 text/plain quoted-printable  mixed\n2 application/octet-stream base64 n.bin mixed\n"
            "3 message/rfc822 7bit  mixed\n3.1 text/plain 7bit  mixed\n");
  EXPECT_EQ(e.PartEncoding, 2);
  EXPECT_EQ(test_util::Str(e.PartCharset), "utf-8");

  // The quoted-printable part decoded: the soft break joins its lines; the
  // line end before the boundary is not the part's.
  e.AutoDecodeParts = true;
  ASSERT_EQ(Run(e, kImapFetchPart, "FETCH", "1", "BODY.PEEK[1]", 0), 0) << test_util::Str(e.lastErrorText);
  EXPECT_EQ(test_util::Str(e.MessageText), "soft break a=b\r\nsecond line");
  // The base64 part decoded to its bytes.
  e.PartId.Assign("2");
  e.PartEncoding = 0;
  e.UseAttachmentNameParam = false;
  ASSERT_EQ(Run(e, kImapFetchInfo, "FETCH", "1", e.FetchOption.CStr(), 0), 0);
  EXPECT_EQ(e.PartEncoding, 1);
  EXPECT_STREQ(e.GetMessagePartItem(1, 2), "a.bin");
  ASSERT_EQ(Run(e, kImapFetchPart, "FETCH", "1", "BODY.PEEK[2]", 0), 0) << test_util::Str(e.lastErrorText);
  std::string all(256, '\0');
  for (int i = 0; i < 256; ++i) all[i] = static_cast<char>(i);
  EXPECT_EQ(test_util::Str(e.MessageText), all);
  // Into LocalFile, undecoded: the part's lines with their line ends.
  e.AutoDecodeParts = false;
  e.LocalFile.SetFileName(folder_.File("part.txt").c_str());
  ASSERT_EQ(Run(e, kImapFetchPart, "FETCH", "1", "BODY.PEEK[2]", 0), 0) << test_util::Str(e.lastErrorText);
  std::string expected = kAllBytesBase64;
  expected.pop_back();
  for (size_t at = expected.find('\n'); at != std::string::npos; at = expected.find('\n', at + 2)) {
    expected.insert(at, "\r");
  }
  EXPECT_EQ(folder_.Read("part.txt"), expected);
  e.LocalFile.SetFileName("");

  ASSERT_EQ(Run(e, kImapFetchHeaders, "FETCH", "2", "BODY.PEEK[HEADER]", 0), 0) << test_util::Str(e.lastErrorText);
  EXPECT_STREQ(e.MessageHeaders.GetHeader("Subject"), "second");
  EXPECT_NE(e.headers.find("From=bo@y.example\n"), std::string::npos) << e.headers;
  ASSERT_EQ(Run(e, kImapFetchPartHeaders, "FETCH", "1", "BODY.PEEK[2.MIME]", 0), 0);
  EXPECT_NE(test_util::Str(e.MessagePartHeaders).find("Content-Disposition: attachment; filename=\"a.bin\"\r\n"),
            std::string::npos)
      << test_util::Str(e.MessagePartHeaders);
  EXPECT_EQ(e.PerformAction(kImapLogout), 0);
}

// MessageSize is the RFC822.SIZE of the last message whose info was
// fetched: after RetrieveMessageInfo of 1:* the last message's, each
// message's in its MessageInfo entry; RetrieveMessageText asks no size and
// leaves it, and the info of one message gives that message's.
TEST_F(ImapDovecot, MessageSizeAfterInfoAndText) {
  START_DOVECOT();
  ImapTrailEngine e;
  Prepare(e, plainPort_, kSslStartNone, "127.0.0.41");
  ASSERT_EQ(e.PerformAction(kImapConnect), 0) << test_util::Str(e.lastErrorText) << e.trail;
  e.Mailbox.Assign("INBOX");
  ASSERT_EQ(e.PerformAction(kImapSelect), 0) << test_util::Str(e.lastErrorText);
  // Dovecot counts the stored messages with CR LF line ends.
  const auto crlfSize = [](const std::string& m) {
    return static_cast<int64_t>(m.size() + std::count(m.begin(), m.end(), '\n'));
  };
  const int64_t first = crlfSize(MixedMessage()), second = crlfSize(kSecondMessage);
  ASSERT_EQ(e.SetMessageSet("1:*"), 0);
  ASSERT_EQ(e.RetrieveMessageInfo(), 0) << test_util::Str(e.lastErrorText);
  ASSERT_EQ(e.MessageInfoCount(), 2);
  EXPECT_EQ(e.GetMessageInfoSize(0), first);
  EXPECT_EQ(e.GetMessageInfoSize(1), second);
  EXPECT_EQ(e.MessageSize, second);
  ASSERT_EQ(e.SetMessageSet("1"), 0);
  ASSERT_EQ(e.RetrieveMessageText(), 0) << test_util::Str(e.lastErrorText);
  const std::string text = test_util::Str(e.MessageText);
  EXPECT_EQ(text.rfind("--b0\r\n", 0), 0u) << text;
  EXPECT_EQ(e.MessageSize, second);
  ASSERT_EQ(e.RetrieveMessageInfo(), 0) << test_util::Str(e.lastErrorText);
  EXPECT_EQ(e.MessageSize, first);
  EXPECT_EQ(e.PerformAction(kImapLogout), 0);
}

// Over imaps, a part far longer than a TLS record and the receive blocks,
// appended first: decoded from base64 (into MessageText and into LocalFile)
// and as it is, the bytes come back, and the tagged answer after each
// literal still ends its command.
TEST_F(ImapDovecot, LargePartOverTls) {
  START_DOVECOT();
  ImapTrailEngine e;
  Prepare(e, implicitPort_, kSslStartImplicit, "127.0.0.60");
  ASSERT_EQ(e.PerformAction(kImapConnect), 0) << test_util::Str(e.lastErrorText) << e.trail;
  std::string data;
  for (uint32_t i = 0; i < 600000; ++i) data += static_cast<char>((i * 2654435761u) >> 24);
  ByteString encoded;
  ASSERT_EQ(encoded.AppendBase64(data.data(), static_cast<int>(data.size()), 1, 76, 0), 0);
  e.Mailbox.Assign("INBOX");
  ASSERT_EQ(e.PerformAction(kImapSelect), 0) << test_util::Str(e.lastErrorText);
  e.Mailbox.Assign("Big");
  ASSERT_EQ(e.PerformAction(6), 0) << test_util::Str(e.lastErrorText);
  e.MessageText.Assign(("Subject: big\r\nContent-Type: application/octet-stream\r\n"
                        "Content-Transfer-Encoding: base64\r\n\r\n" +
                        test_util::Str(encoded) + "\r\n")
                           .c_str());
  ASSERT_EQ(e.PerformAction(10), 0) << test_util::Str(e.lastErrorText);
  ASSERT_EQ(Run(e, kImapSelect, "SELECT", "Big", nullptr, -2), 0) << test_util::Str(e.lastErrorText);
  e.AutoDecodeParts = true;
  e.PartEncoding = 1;
  ASSERT_EQ(Run(e, kImapFetchPart, "FETCH", "1", "BODY.PEEK[1]", 0), 0) << test_util::Str(e.lastErrorText);
  EXPECT_TRUE(test_util::Str(e.MessageText) == data) << e.MessageText.Length();
  // Decoded into LocalFile, piece by piece.
  e.LocalFile.SetFileName(folder_.File("big.bin").c_str());
  ASSERT_EQ(Run(e, kImapFetchPart, "FETCH", "1", "BODY.PEEK[1]", 0), 0) << test_util::Str(e.lastErrorText);
  e.LocalFile.SetFileName("");
  EXPECT_TRUE(folder_.Read("big.bin") == data) << folder_.Read("big.bin").size();
  e.AutoDecodeParts = false;
  ASSERT_EQ(Run(e, kImapFetchPart, "FETCH", "1", "BODY.PEEK[1]", 0), 0) << test_util::Str(e.lastErrorText);
  EXPECT_TRUE(test_util::Str(e.MessageText) == test_util::Str(encoded) + "\r\n") << e.MessageText.Length();
  EXPECT_EQ(Run(e, 1, "NOOP", nullptr, nullptr, 2), 0) << test_util::Str(e.lastErrorText);
  EXPECT_EQ(e.PerformAction(kImapLogout), 0);
}

// Dovecot names a Maildir folder after the modified UTF-7 form of the
// mailbox name: the engine's encoding of a name must be that folder's name,
// and the LIST answer decodes back to the name.
TEST_F(ImapDovecot, ModifiedUtf7MailboxNames) {
  START_DOVECOT();
  ImapTrailEngine e;
  Prepare(e, plainPort_, kSslStartNone, "127.0.0.50");
  ASSERT_EQ(e.PerformAction(kImapConnect), 0) << test_util::Str(e.lastErrorText) << e.trail;
  const std::string name = "\xc3\x84pfel & \xe6\x97\xa5\xe6\x9c\xac";  // "Äpfel & 日本" in UTF-8
  const std::string encoded = e.EncodeMailboxName(name.c_str());
  ASSERT_EQ(Run(e, 6, "CREATE", encoded.c_str(), nullptr, -2), 0) << test_util::Str(e.lastErrorText) << e.trail;
  struct stat st {};
  EXPECT_EQ(stat((maildir_ + "/." + encoded).c_str(), &st), 0) << encoded;
  ASSERT_EQ(Run(e, kImapList, "LIST", "\"\"", "*", 0), 0) << test_util::Str(e.lastErrorText);
  bool found = false;
  for (int i = 0; i < e.MailboxListCount(); ++i) found = found || name == e.GetMailboxListItem(i, 1);
  EXPECT_TRUE(found) << e.events;
  EXPECT_EQ(e.PerformAction(kImapLogout), 0);
}

// IDLE in the background reports a message that arrives in the Maildir and
// ends when the handler cancels; IDLE inside sendCommand ends with the DONE
// that an action sends from the trail of the server's continuation.
class IdleEngine : public ImapTrailEngine {
 public:
  int FireIdleInfo(const char* text, int& cancel) override {
    idle += std::string(text) + "\n";
    if (std::string(text).find("EXISTS") != std::string::npos) cancel = 1;
    return 0;
  }
  int FirePITrail(int direction, const char* text) override {
    ImapTrailEngine::FirePITrail(direction, text);
    if (doneOnContinuation && direction == 1 && text[0] == '+') PerformAction(1);
    return 0;
  }
  std::string idle;
  bool doneOnContinuation = false;
};

TEST_F(ImapDovecot, IdleBothWaysAndAcl) {
  START_DOVECOT();
  IdleEngine e;
  Prepare(e, plainPort_, kSslStartNone, "127.0.0.60");
  e.Mailbox.Assign("INBOX");
  ASSERT_EQ(e.StartIdle(), 0) << test_util::Str(e.lastErrorText) << e.trail;
  EXPECT_TRUE(e.IdleConnected);
  const char* result = "";
  EXPECT_EQ(ConfigureFromText(e, "IsIDLING", result), 0);
  EXPECT_STREQ(result, "True");
  // A message arrives while the IDLE runs.
  // (Written in tmp/, then moved into new/, as Maildir delivers.)
  const std::string name = maildir_ + "/tmp/3.m3";
  std::ofstream(name) << "Subject: third\n\nnew\n";
  ASSERT_EQ(chown(name.c_str(), 65534, 65534), 0);
  ASSERT_EQ(rename(name.c_str(), (maildir_ + "/new/3.m3").c_str()), 0);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (e.CurrentAction != 0 && std::chrono::steady_clock::now() < end) e.Wait(50, &e);
  EXPECT_EQ(e.CurrentAction, 0) << e.trail << e.idle;
  EXPECT_NE(e.idle.find("* 3 EXISTS\n"), std::string::npos) << e.idle;
  EXPECT_NE(e.trail.find("0 DONE\n"), std::string::npos) << e.trail;

  e.EnableIMAPIDLE = true;
  e.doneOnContinuation = true;
  ASSERT_EQ(e.SendCustomCommand("IDLE"), 0) << test_util::Str(e.lastErrorText) << e.trail;
  e.doneOnContinuation = false;
  EXPECT_EQ(e.CurrentAction, 0);

  ASSERT_EQ(e.SetMailboxACL("bo", "lr"), 0) << test_util::Str(e.lastErrorText) << e.trail;
  e.events.clear();
  ASSERT_EQ(e.PerformAction(31), 0) << test_util::Str(e.lastErrorText);
  EXPECT_NE(e.events.find("acl INBOX|bo|lr\n"), std::string::npos) << e.events << e.trail;
  ASSERT_EQ(e.PerformAction(32, "bo"), 0) << test_util::Str(e.lastErrorText);
  e.events.clear();
  ASSERT_EQ(e.PerformAction(31), 0);
  EXPECT_EQ(e.events.find("acl INBOX|bo|"), std::string::npos) << e.events;
  EXPECT_EQ(e.PerformAction(kImapLogout), 0);
}

// The component as a host drives it: imaps with PLAIN, LIST, SELECT, the
// info fetch with its lists and events, a decoded part, a byte window of
// the text, ACLs and an IDLE that the host's IdleInfo handler cancels.
TEST_F(ImapDovecot, ComponentThroughTheCInterface) {
  START_DOVECOT();
  ImapHost h;
  const std::string pem = folder_.Read("cert.pem");
  ASSERT_EQ(h.SetText(VELQUOR_IMAP_PROP_MAILSERVER, "127.0.0.1"), 0);
  ASSERT_EQ(h.SetInt(VELQUOR_IMAP_PROP_MAILPORT, implicitPort_), 0);
  ASSERT_EQ(h.SetInt(VELQUOR_IMAP_PROP_SSLSTARTMODE, 1), 0);
  ASSERT_EQ(h.SetText(VELQUOR_IMAP_PROP_SSLACCEPTSERVERCERTENCODED, pem), 0) << h.LastError();
  ASSERT_EQ(h.SetText(VELQUOR_IMAP_PROP_LOCALHOST, "127.0.0.70"), 0);
  ASSERT_EQ(h.SetText(VELQUOR_IMAP_PROP_USER, "ann"), 0);
  ASSERT_EQ(h.SetText(VELQUOR_IMAP_PROP_PASSWORD, "pw"), 0);
  ASSERT_EQ(h.SetInt(VELQUOR_IMAP_PROP_AUTHMECHANISM, 4), 0);
  ASSERT_EQ(h.SetInt(VELQUOR_IMAP_PROP_TIMEOUT, 20), 0);
  ASSERT_EQ(h.Do(VELQUOR_IMAP_METHOD_CONNECT), 0) << h.LastError() << h.Joined();
  EXPECT_EQ(h.Int(VELQUOR_IMAP_PROP_CONNECTED), 1);
  EXPECT_EQ(h.Int(VELQUOR_IMAP_PROP_SSLENABLED), 1);
  EXPECT_EQ(h.Text(VELQUOR_IMAP_PROP_SSLACCEPTSERVERCERTSUBJECT), "CN=localhost");

  ASSERT_EQ(h.Do(VELQUOR_IMAP_METHOD_LISTMAILBOXES), 0) << h.LastError();
  ASSERT_GE(h.Int(VELQUOR_IMAP_PROP_MAILBOXLISTCOUNT), 1);
  EXPECT_EQ(h.Text(VELQUOR_IMAP_PROP_MAILBOXLISTNAME, 0), "INBOX");
  EXPECT_NE(h.Joined().find("MailboxList INBOX . "), std::string::npos) << h.Joined();

  ASSERT_EQ(h.SetText(VELQUOR_IMAP_PROP_MAILBOX, "INBOX"), 0);
  ASSERT_EQ(h.Do(VELQUOR_IMAP_METHOD_SELECTMAILBOX), 0) << h.LastError();
  EXPECT_EQ(h.Int(VELQUOR_IMAP_PROP_MESSAGECOUNT), 2);
  EXPECT_FALSE(h.Text(VELQUOR_IMAP_PROP_UIDVALIDITY).empty());

  ASSERT_EQ(h.SetText(VELQUOR_IMAP_PROP_MESSAGESET, "1:2"), 0);
  ASSERT_EQ(h.Do(VELQUOR_IMAP_METHOD_RETRIEVEMESSAGEINFO), 0) << h.LastError();
  ASSERT_EQ(h.Int(VELQUOR_IMAP_PROP_MESSAGEINFOCOUNT), 2);
  EXPECT_EQ(h.Text(VELQUOR_IMAP_PROP_MESSAGEINFOSUBJECT, 0), "Hello world");
  EXPECT_EQ(h.Text(VELQUOR_IMAP_PROP_MESSAGEINFOFROM, 0), "\"Ann Lee\" <ann@x.example>");
  EXPECT_EQ(h.Text(VELQUOR_IMAP_PROP_MESSAGEINFOSUBJECT, 1), "second");
  // The sizes are RFC822.SIZE as Dovecot gives it (the message with CR LF
  // line ends), not a single part's body size from BODYSTRUCTURE.
  const auto rfc822Size = [](const std::string& text) {
    return static_cast<int64_t>(text.size() + std::count(text.begin(), text.end(), '\n'));
  };
  EXPECT_EQ(h.Int64(VELQUOR_IMAP_PROP_MESSAGEINFOSIZE, 0), rfc822Size(MixedMessage()));
  EXPECT_EQ(h.Int64(VELQUOR_IMAP_PROP_MESSAGEINFOSIZE, 1), rfc822Size(kSecondMessage));
  EXPECT_EQ(h.Int64(VELQUOR_IMAP_PROP_MESSAGESIZE), rfc822Size(kSecondMessage));
  EXPECT_NE(h.Joined().find("MessageInfo 2 second " + std::to_string(rfc822Size(kSecondMessage)) + "\n"),
            std::string::npos)
      << h.Joined();

  h.events.clear();
  ASSERT_EQ(h.SetText(VELQUOR_IMAP_PROP_MESSAGESET, "1"), 0);
  ASSERT_EQ(h.Do(VELQUOR_IMAP_METHOD_RETRIEVEMESSAGEINFO), 0) << h.LastError();
  ASSERT_EQ(h.Int(VELQUOR_IMAP_PROP_MESSAGEPARTCOUNT), 4);
  EXPECT_EQ(h.Text(VELQUOR_IMAP_PROP_MESSAGEPARTID, 3), "3.1");
  EXPECT_EQ(h.Text(VELQUOR_IMAP_PROP_MESSAGEPARTCONTENTTYPE, 1), "application/octet-stream");
  EXPECT_EQ(h.Text(VELQUOR_IMAP_PROP_MESSAGEPARTCONTENTDISPOSITION, 1), "(\"attachment\" (\"filename\" \"a.bin\"))");
  const int64_t partSize = h.Int64(VELQUOR_IMAP_PROP_MESSAGEPARTSIZE, 1);
  EXPECT_GT(partSize, 340);
  EXPECT_NE(h.Joined().find("MessagePart 2 " + std::to_string(partSize) + " application/octet-stream"),
            std::string::npos)
      << h.Joined();
  ASSERT_EQ(h.Int(VELQUOR_IMAP_PROP_MESSAGERECIPIENTCOUNT), 3);
  EXPECT_EQ(h.Int(VELQUOR_IMAP_PROP_MESSAGERECIPIENTTYPE, 2), 1);

  // The base64 part decoded to its bytes.
  ASSERT_EQ(h.SetInt(VELQUOR_IMAP_PROP_AUTODECODEPARTS, 1), 0);
  ASSERT_EQ(h.Do(VELQUOR_IMAP_METHOD_RETRIEVEMESSAGEPART, "2"), 0) << h.LastError();
  std::string all(256, '\0');
  for (int i = 0; i < 256; ++i) all[i] = static_cast<char>(i);
  EXPECT_EQ(h.Text(VELQUOR_IMAP_PROP_MESSAGE), all);
  ASSERT_EQ(h.SetInt(VELQUOR_IMAP_PROP_AUTODECODEPARTS, 0), 0);
  // Byte windows: EndByte alone starts one at the first byte.
  ASSERT_EQ(h.SetInt64(VELQUOR_IMAP_PROP_ENDBYTE, 10), 0);
  ASSERT_EQ(h.Do(VELQUOR_IMAP_METHOD_RETRIEVEMESSAGEPART, "2"), 0) << h.LastError();
  EXPECT_EQ(h.Text(VELQUOR_IMAP_PROP_MESSAGE), "AAECAwQFBg");
  ASSERT_EQ(h.SetInt(VELQUOR_IMAP_PROP_PEEKMODE, 1), 0);
  ASSERT_EQ(h.SetInt64(VELQUOR_IMAP_PROP_STARTBYTE, 7), 0);
  ASSERT_EQ(h.Do(VELQUOR_IMAP_METHOD_RETRIEVEMESSAGETEXT), 0) << h.LastError();
  EXPECT_EQ(h.Text(VELQUOR_IMAP_PROP_MESSAGE), "\"Ann");
  ASSERT_EQ(h.SetInt(VELQUOR_IMAP_PROP_PEEKMODE, 0), 0);
  ASSERT_EQ(h.SetInt64(VELQUOR_IMAP_PROP_STARTBYTE, 0), 0);
  ASSERT_EQ(h.SetInt64(VELQUOR_IMAP_PROP_ENDBYTE, 0), 0);

  h.events.clear();
  ASSERT_EQ(h.Do(VELQUOR_IMAP_METHOD_SETMAILBOXACL, "bo", "lr"), 0) << h.LastError();
  ASSERT_EQ(h.Do(VELQUOR_IMAP_METHOD_GETMAILBOXACL), 0) << h.LastError();
  EXPECT_NE(h.Joined().find("MailboxACL INBOX bo lr\n"), std::string::npos) << h.Joined();
  ASSERT_EQ(h.Do(VELQUOR_IMAP_METHOD_DELETEMAILBOXACL, "bo"), 0) << h.LastError();

  // IDLE until a message arrives; the handler's Cancel ends it.
  h.cancelIdle = 1;
  h.cancelOn = "EXISTS";
  ASSERT_EQ(h.Do(VELQUOR_IMAP_METHOD_STARTIDLE), 0) << h.LastError();
  EXPECT_EQ(h.Int(VELQUOR_IMAP_PROP_IDLE), 0);
  // Delivered as Maildir wants it (written in tmp/, then moved into new/):
  // Dovecot may take a file from new/ the moment it appears.
  const std::string name = maildir_ + "/tmp/4.m4";
  std::ofstream(name) << "Subject: fourth\n\nnew\n";
  ASSERT_EQ(chown(name.c_str(), 65534, 65534), 0);
  ASSERT_EQ(rename(name.c_str(), (maildir_ + "/new/4.m4").c_str()), 0);
  // Dovecot tells of the new message once it notices it (inotify, or its
  // idle check): up to 20 s on a loaded machine.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (h.Int(VELQUOR_IMAP_PROP_IDLE) == 0 && std::chrono::steady_clock::now() < end) {
    h.Do(VELQUOR_IMAP_METHOD_DOEVENTS);
  }
  EXPECT_EQ(h.Int(VELQUOR_IMAP_PROP_IDLE), 1);
  EXPECT_NE(h.Joined().find("IdleInfo * 3 EXISTS\n"), std::string::npos) << h.Joined();

  EXPECT_EQ(h.Do(VELQUOR_IMAP_METHOD_DISCONNECT), 0) << h.LastError();
  EXPECT_EQ(h.Int(VELQUOR_IMAP_PROP_CONNECTED), 0);
}

// A Dovecot that refuses its configuration ends the start at once, and
// what it said is the reason the test skips with.
TEST(DovecotPeerStart, ABrokenConfigurationGivesDovecotsReasonAtOnce) {
  PeerFolder folder;
  mail_test::DovecotPeer dovecot;
  const auto start = std::chrono::steady_clock::now();
  const std::string why = dovecot.Start(folder, "imap", {}, "plain", "no_such_setting = yes\n");
  const auto took = std::chrono::steady_clock::now() - start;
  if (why.rfind("dovecot did not start", 0) != 0) GTEST_SKIP() << why;
  EXPECT_NE(why.find("it exited with status"), std::string::npos) << why;
  EXPECT_NE(why.find("no_such_setting"), std::string::npos) << why;
  EXPECT_LT(took, std::chrono::seconds(10)) << why;
}

}  // namespace
}  // namespace velquor

// The IMAP session against a scripted peer (tests/mail/pop_script.py) for
// answers no real server gives: tags after x9989, completions that are not
// quite OK, the quoting of every mode, arguments with line breaks sent as
// literals, responses split over many writes with literals inside (one
// ending the server line, one longer than 65024 bytes), body literals whose
// last line carries the closing parenthesis, header literals, the XOAUTH2
// error challenge, a refused CRAM-MD5 and the capability words, and body
// literals that arrive in reads cut at awkward places or run past the
// connection's large receive blocks.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "imap_trail_engine.h"
#include "net/client/scripted_peer.h"
#include "test_util.h"

namespace velquor {
namespace {

class ImapScripted : public ::testing::Test {
 protected:
  bool StartPeer(std::vector<std::string> steps) {
    if (!folder_.ok()) return false;
    steps.insert(steps.begin(), std::string(VELQUOR_TEST_DATA) + "/../mail/pop_script.py");
    steps.insert(steps.begin(), "/usr/bin/python3");
    if (!peer_.Start(steps, folder_.File("peer.out"))) return false;
    port_ = peer_.WaitForNumberAfter("PORT ");
    return port_ > 0;
  }
  // Connected without a login command (AuthMechanism 3).
  void Connect(ImapTrailEngine& e, int mechanism = 3) {
    ASSERT_EQ(e.Reset(), 1);
    ASSERT_EQ(e.SetRemoteHost("127.0.0.1"), 0);
    ASSERT_EQ(e.SetRemotePort(port_), 0);
    ASSERT_EQ(e.SetSslStartMode(kSslStartNone), 0);
    e.SetTimeout(10, false);
    e.User.Assign("ann");
    e.Password.Assign("pw");
    e.AuthMechanism = mechanism;
    if (mechanism == 3) {
      ASSERT_EQ(e.PerformAction(kImapConnect), 0) << test_util::Str(e.lastErrorText) << e.trail;
    }
  }
  // Runs one command as the running action would.
  int Run(ImapTrailEngine& e, int action, const char* command, const char* a1 = nullptr, const char* a2 = nullptr,
          int quoteMode = 2) {
    e.CurrentAction = action;
    const int rc = e.ExecuteCommand(command, a1, a2, nullptr, quoteMode, true, nullptr);
    e.CurrentAction = 0;
    return rc;
  }
  std::string Log() {
    peer_.WaitForExit(5000);
    return peer_.Output();
  }
  peer_test::PeerFolder folder_;
  peer_test::PeerProcess peer_;
  int port_ = 0;
};

#define START_PEER(...) \
  if (!StartPeer(__VA_ARGS__)) GTEST_SKIP() << "python3 could not start the scripted peer: " << peer_.Why()

TEST_F(ImapScripted, TagsAndCompletions) {
  START_PEER({"send:* OK ready\\r\\n", "expect:x9989 NOOP", "send:x9989 OK done\\r\\n", "expect:x0001 NOOP",
              "send:x0000 OK other tag\\r\\n* 3 EXISTS\\r\\nx0001 ok fine\\r\\n", "expect:x0002 NOOP",
              "send:x0002 NO [ALERT] nope\\r\\n", "expect:x0003 NOOP", "send:x0003 OK\\r\\n", "expect:x0004 NOOP",
              "send:x0004 OKAY\\r\\n", "sleep:1"});
  ImapTrailEngine e;
  Connect(e);
  EXPECT_EQ(e.TagCounter, 0);
  e.TagCounter = 9989;
  ByteString tag;
  EXPECT_EQ(e.ExecuteCommand("NOOP", nullptr, nullptr, nullptr, 2, true, &tag), 0);
  EXPECT_EQ(test_util::Str(tag), "x9989");
  EXPECT_EQ(e.ExecuteCommand("NOOP", nullptr, nullptr, nullptr, 2, true, &tag), 0) << e.trail;
  EXPECT_EQ(test_util::Str(tag), "x0001");
  EXPECT_EQ(e.ExecuteCommand("NOOP", nullptr, nullptr, nullptr, 2, true, nullptr), 311);
  EXPECT_EQ(test_util::Str(e.lastErrorText), "x0002 NO [ALERT] nope");
  EXPECT_TRUE(e.IsConnected());
  EXPECT_EQ(e.ExecuteCommand("NOOP", nullptr, nullptr, nullptr, 2, true, nullptr), 0);
  // The tag without OK, NO or BAD says nothing the session can go on from.
  EXPECT_EQ(e.ExecuteCommand("NOOP", nullptr, nullptr, nullptr, 2, true, nullptr), 311);
  EXPECT_EQ(test_util::Str(e.lastErrorText), "x0004 OKAY");
  EXPECT_FALSE(e.IsConnected());
  // Logout without a connection sends nothing.
  const size_t before = e.trail.size();
  EXPECT_EQ(e.PerformAction(kImapLogout), 0);
  EXPECT_EQ(e.trail.size(), before);
  EXPECT_EQ(Log().find("UNEXPECTED"), std::string::npos) << Log();
}

TEST_F(ImapScripted, QuotingAndLineBreaksAsLiterals) {
  START_PEER({"send:* OK ready\\r\\n", "expect:x0000 LOGIN \"ann\" \"p\\\"w\\\\x\"", "send:x0000 OK\\r\\n",
              "expect:x0001 LOGIN \"\" \"\\\"pw\\\"\"", "send:x0001 OK\\r\\n", "expect:x0002 LOGIN \"a\" \"\"",
              "send:x0002 OK\\r\\n", "expect:x0003 LOGIN \"ann\" {4}", "send:+ go\\r\\n", "expect:a", "expect:b",
              "send:x0003 OK\\r\\n", "expect:x0004 SELECT {6}", "send:+ go\\r\\n", "expect:in", "expect:bx \"q\"",
              "send:x0004 OK\\r\\n", "expect:x0005 FETCH a\\\"b (X)", "send:x0005 OK\\r\\n",
              "expect:x0006 STORE 1 \"as is\"", "send:x0006 OK\\r\\n", "expect:x0008 SELECT {2}",
              "send:x0008 BAD no literals\\r\\n", "sleep:1"});
  ImapTrailEngine e;
  Connect(e);
  struct Login {
    const char* user;
    const char* password;
  } logins[] = {{"\"ann\"", "p\"w\\x"}, {"\"", "\"pw\""}, {"a", ""}, {"ann", "a\r\nb"}};
  for (const Login& l : logins) {
    EXPECT_EQ(e.ExecuteCommand("LOGIN", l.user, l.password, nullptr, -1, true, nullptr), 0) << e.trail;
  }
  EXPECT_EQ(e.trail.find("p\"w"), std::string::npos) << e.trail;
  EXPECT_NE(e.trail.find("0 x0000 LOGIN \"ann\" ******\n"), std::string::npos) << e.trail;
  EXPECT_EQ(e.ExecuteCommand("SELECT", "in\r\nbx", "q", nullptr, -2, true, nullptr), 0) << e.trail;
  EXPECT_EQ(e.ExecuteCommand("FETCH", "a\"b", "(X)", nullptr, 2, true, nullptr), 0) << e.trail;
  EXPECT_EQ(e.ExecuteCommand("STORE", "1", "\"as is\"", nullptr, 0, true, nullptr), 0) << e.trail;
  // A line break in a text sent as given is refused before anything is sent.
  const int tag = e.TagCounter;
  EXPECT_EQ(e.ExecuteCommand("STORE", "1", "+FLAGS (x)\r\nx9 DELETE INBOX", nullptr, 0, true, nullptr), 311);
  EXPECT_EQ(e.TagCounter, tag + 1);
  // A refused continuation ends the command with the refusal.
  EXPECT_EQ(e.ExecuteCommand("SELECT", "\r\n", nullptr, nullptr, -2, true, nullptr), 311);
  EXPECT_EQ(test_util::Str(e.lastErrorText), "x0008 BAD no literals");
  const std::string log = Log();
  EXPECT_EQ(log.find("UNEXPECTED"), std::string::npos) << log;
  EXPECT_EQ(log.find("DELETE"), std::string::npos) << log;
}

TEST_F(ImapScripted, LiteralsInSplitResponses) {
  const std::string big(70000, 'm');
  START_PEER({"send:* OK ready\\r\\n", "expect:x0000 FETCH 1 (ENVELOPE BODY)", "send:* 1 FETCH (ENVELOPE (NIL {1",
              "sleep:0.2", "send:0}\\r\\n01234", "sleep:0.2", "send:56789 NIL NIL NIL NIL NIL NIL NIL {12}\\r\\nab\\r\\n",
              "sleep:0.2", "send:cd\\r\\nefgh) BODY (\"TEXT\" \"PLAIN\" NIL NIL NIL \"7BIT\" 1 1))\\r\\nx0000 OK\\r\\n",
              "expect:x0001 LIST", "send:* LIST () \"/\" {3}\\r\\nabc\\r\\nx0001 OK\\r\\n", "expect:x0002 LIST",
              "send:* LIST () \"/\" {70000}\\r\\n" + big + "\\r\\nx0002 OK\\r\\n", "sleep:1"});
  ImapTrailEngine e;
  Connect(e);
  ASSERT_EQ(Run(e, kImapFetchInfo, "FETCH", "1", "(ENVELOPE BODY)", 0), 0) << test_util::Str(e.lastErrorText);
  EXPECT_EQ(test_util::Str(e.MessageSubject), "0123456789");
  EXPECT_EQ(test_util::Str(e.MessageNetId), "ab\r\ncd\r\nefgh");
  // As the handler got it: the announcement cut off, the literal after a
  // line feed and its two length bytes.
  const std::string expected = std::string("* 1 FETCH (ENVELOPE (NIL \n\x01\x0b") + "0123456789 NIL";
  EXPECT_EQ(test_util::Str(e.MessageInfoResponse).substr(0, expected.size()), expected);
  // The literal ends with its server line: the tagged OK after it is not
  // taken as the rest of the response.
  ASSERT_EQ(Run(e, kImapList, "LIST", "\"\"", "*", 0), 0) << test_util::Str(e.lastErrorText);
  ASSERT_EQ(e.MailboxListCount(), 1);
  EXPECT_STREQ(e.GetMailboxListItem(0, 1), "abc");
  ASSERT_EQ(Run(e, kImapList, "LIST", "\"\"", "*", 0), 0) << test_util::Str(e.lastErrorText);
  ASSERT_EQ(e.MailboxListCount(), 2);
  EXPECT_EQ(std::string(e.GetMailboxListItem(1, 1)), big);
  EXPECT_EQ(Log().find("UNEXPECTED"), std::string::npos) << Log();
}

TEST_F(ImapScripted, BodyAndHeaderLiterals) {
  const std::string headers = "Subject: hi\r\n there\r\nX-A: 1\r\n\r\n";
  START_PEER({"send:* OK ready\\r\\n", "expect:x0000 FETCH 1 BODY[1]",
              "send:* 1 FETCH (BODY[1] {18}\\r\\nSGVsbG8gd2\\r\\n9ybGQ=)\\r\\nx0000 OK\\r\\n", "expect:x0001 FETCH 1 BODY[1]",
              "send:* 1 FETCH (BODY[1] {18}\\r\\nSGVsbG8gd2\\r\\n9ybGQ=)\\r\\nx0001 OK\\r\\n", "expect:x0002 FETCH 1 BODY[1]",
              "send:* 2 EXISTS\\r\\n* 1 FETCH (BODY[1] {0}\\r\\n)\\r\\nx0002 OK\\r\\n", "expect:x0003 FETCH 1 BODY[HEADER]",
              "send:* 1 FETCH (BODY[HEADER] {" + std::to_string(headers.size()) +
                  "}\\r\\nSubject: hi\\r\\n there\\r\\nX-A: 1\\r\\n\\r\\n)\\r\\nx0003 OK\\r\\n",
              "sleep:1"});
  ImapTrailEngine e;
  Connect(e);
  // Undecoded, the bytes are the literal's own: no CR LF after its last
  // line, which the closing parenthesis followed.
  ASSERT_EQ(Run(e, kImapFetchPart, "FETCH", "1", "BODY[1]", 0), 0) << test_util::Str(e.lastErrorText);
  EXPECT_EQ(test_util::Str(e.MessageText), "SGVsbG8gd2\r\n9ybGQ=");
  // The literal came in one read: one piece, one Transfer.
  EXPECT_EQ(e.transfers, (std::vector<std::string>{"18/100"}));
  e.AutoDecodeParts = true;
  e.PartEncoding = 1;
  ASSERT_EQ(Run(e, kImapFetchPart, "FETCH", "1", "BODY[1]", 0), 0) << test_util::Str(e.lastErrorText);
  EXPECT_EQ(test_util::Str(e.MessageText), "Hello world");
  e.events.clear();
  ASSERT_EQ(Run(e, kImapFetchPart, "FETCH", "1", "BODY[1]", 0), 0) << test_util::Str(e.lastErrorText);
  EXPECT_EQ(e.events, "start\nend\n");
  EXPECT_EQ(e.MessageCount, 2);
  EXPECT_EQ(test_util::Str(e.MessageText), "");
  ASSERT_EQ(Run(e, kImapFetchHeaders, "FETCH", "1", "BODY[HEADER]", 0), 0) << test_util::Str(e.lastErrorText);
  // The continuation line joins the value; the Header events show each line.
  ASSERT_EQ(e.MessageHeaders.HeaderCount(), 2) << e.headers << e.trail;
  EXPECT_STREQ(e.MessageHeaders.HeaderValue(0), "hi there");
  EXPECT_STREQ(e.MessageHeaders.HeaderValue(1), "1");
  EXPECT_EQ(e.headers, "Subject=hi\n=there\nX-A=1\n=\n");
  EXPECT_EQ(Log().find("UNEXPECTED"), std::string::npos) << Log();
}

// A body literal cut into reads inside a base64 group, between CR and LF
// and inside the padding, its end in the read that brings the tagged OK;
// then one longer than the connection's receive blocks, sent with what
// follows it in one write: the bytes after it stay for the next reply.
TEST_F(ImapScripted, BodyLiteralsAcrossReads) {
  std::string data;
  for (uint32_t i = 0; i < 700000; ++i) data += static_cast<char>((i * 7919u) >> 3);
  ByteString encoded;
  ASSERT_EQ(encoded.AppendBase64(data.data(), 3001, 1, 76, 0), 0);
  const std::string small = test_util::Str(encoded);  // ends "...==", lines of 76
  const std::string raw = data.substr(0, 700000);
  ByteString bigEncoded;
  ASSERT_EQ(bigEncoded.AppendBase64(data.data(), 400000, 1, 76, 0), 0);
  const std::string big = test_util::Str(bigEncoded);
  std::ofstream(folder_.File("raw.txt"), std::ios::binary)
      << "* 1 FETCH (BODY[1] {" << raw.size() << "}\r\n" << raw << ")\r\nx0002 OK\r\n* 4 EXISTS\r\n";
  std::ofstream(folder_.File("big.txt"), std::ios::binary)
      << "* 1 FETCH (BODY[1] {" << big.size() << "}\r\n" << big << ")\r\nx0003 OK\r\n";
  // Cuts: inside the third character of a group, between a CR and its LF,
  // between the two padding characters.
  const std::size_t cut1 = 78 + 2;
  const std::size_t cut2 = 78 * 3 + 77;
  const std::size_t cut3 = small.size() - 1;
  auto piece = [&](std::size_t from, std::size_t to) {
    std::string text;
    for (char c : small.substr(from, to - from)) text += c == '\r' ? "\\r" : (c == '\n' ? "\\n" : std::string(1, c));
    return "send:" + text;
  };
  START_PEER({"send:* OK ready\\r\\n", "expect:x0000 FETCH 1 BODY[1]",
              "send:* 1 FETCH (BODY[1] {" + std::to_string(small.size()) + "}\\r\\n", "sleep:0.1", piece(0, cut1),
              "sleep:0.1", piece(cut1, cut2), "sleep:0.1", piece(cut2, cut3), "sleep:0.1",
              piece(cut3, small.size()) + ")\\r\\nx0000 OK\\r\\n", "expect:x0001 FETCH 1 BODY[1]",
              "send:* 1 FETCH (BODY[1] {" + std::to_string(small.size()) + "}\\r\\n" + piece(0, cut2).substr(5),
              "sleep:0.1", piece(cut2, small.size()) + ")\\r\\nx0001 OK\\r\\n", "expect:x0002 FETCH 1 BODY[1]",
              "sendfile:" + folder_.File("raw.txt"), "expect:x0003 FETCH 1 BODY[1]",
              "sendfile:" + folder_.File("big.txt"), "sleep:1"});
  ImapTrailEngine e;
  Connect(e);
  e.AutoDecodeParts = true;
  e.PartEncoding = 1;
  ASSERT_EQ(Run(e, kImapFetchPart, "FETCH", "1", "BODY[1]", 0), 0) << test_util::Str(e.lastErrorText);
  EXPECT_EQ(test_util::Str(e.MessageText), data.substr(0, 3001));
  ASSERT_FALSE(e.transfers.empty());
  EXPECT_EQ(e.transfers.back(), std::to_string(small.size()) + "/100");
  // Undecoded, the literal's bytes as they are, the cuts not seen.
  e.AutoDecodeParts = false;
  ASSERT_EQ(Run(e, kImapFetchPart, "FETCH", "1", "BODY[1]", 0), 0) << test_util::Str(e.lastErrorText);
  EXPECT_EQ(test_util::Str(e.MessageText), small);
  ASSERT_EQ(Run(e, kImapFetchPart, "FETCH", "1", "BODY[1]", 0), 0) << test_util::Str(e.lastErrorText);
  EXPECT_TRUE(test_util::Str(e.MessageText) == raw) << e.MessageText.Length();
  e.AutoDecodeParts = true;
  ASSERT_EQ(Run(e, kImapFetchPart, "FETCH", "1", "BODY[1]", 0), 0) << test_util::Str(e.lastErrorText);
  EXPECT_TRUE(test_util::Str(e.MessageText) == data.substr(0, 400000)) << e.MessageText.Length();
  // The line after the tagged OK of the third fetch was read by the fourth.
  EXPECT_EQ(e.MessageCount, 4);
  EXPECT_EQ(Log().find("UNEXPECTED"), std::string::npos) << Log();
}

TEST_F(ImapScripted, RefusedLoginsAndCapabilities) {
  START_PEER({"send:* OK ready\\r\\n", "expect:x0000 AUTHENTICATE XOAUTH2 ", "send:+ eyJzdGF0dXMiOiI0MDEifQ==\\r\\n",
              "expect:", "send:x0000 NO failed\\r\\n", "expect:x0001 AUTHENTICATE CRAM-MD5",
              "send:x0001 NO [AUTHENTICATIONFAILED] no\\r\\n", "expect:x0002 CAPABILITY",
              "send:* CAPABILITY IMAP4rev1 XIDLE\\r\\n* CAPABILITY IDLE2 ID\\r\\nx0002 OK\\r\\n", "sleep:1"});
  ImapTrailEngine e;
  Connect(e, 7);
  e.AuthorizationIdentity.Assign("token");
  EXPECT_EQ(e.PerformAction(kImapConnect), 311) << e.trail;
  EXPECT_EQ(test_util::Str(e.lastErrorText), "IMAP protocol error. Invalid SASL XOAUTH2 credentials. {\"status\":\"401\"}.");
  EXPECT_NE(e.trail.find("0 x0000 AUTHENTICATE XOAUTH2 ******\n"), std::string::npos) << e.trail;
  e.AuthMechanism = 1;
  EXPECT_EQ(e.PerformAction(kImapConnect), 311);
  EXPECT_EQ(test_util::Str(e.lastErrorText), "x0001 NO [AUTHENTICATIONFAILED] no");
  struct Capability {
    const char* name;
    int present;
  } capabilities[] = {{"IDLE", 0}, {"XIDLE", 1}, {"ID", 1}, {"IMAP4rev1", 1}, {"", 0}, {"IDLE2", 1}};
  for (const Capability& c : capabilities) {
    int present = -1;
    EXPECT_EQ(e.HasCapability(c.name, present), 0) << e.trail;
    EXPECT_EQ(present, c.present) << c.name;
  }
  EXPECT_EQ(Log().find("UNEXPECTED"), std::string::npos) << Log();
}

}  // namespace
}  // namespace velquor

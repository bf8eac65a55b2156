// SMTP, POP and IMAP against scripted hostile servers: a reply line that
// never ends (the client holds little more than the line limit), SMTP
// continuation lines without end, numbers out of range in POP and IMAP
// replies, a connection closed in the middle of a reply, and IMAP message
// structures nested past the depth limit, also through message/rfc822.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imap_trail_engine.h"
#include "mail/smtp_client_engine.h"
#include "net/client/scripted_peer.h"
#include "pop_trail_engine.h"
#include "test_util.h"

namespace velquor {
namespace {

using peer_test::PeerFolder;
using peer_test::ScriptedPeer;

int64_t MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

void PrepareSmtp(SmtpClientEngine& e, int port) {
  ASSERT_EQ(e.Reset(), 1);
  e.SetTimeout(10, false);
  ASSERT_EQ(e.SetRemoteHost("127.0.0.1"), 0);
  ASSERT_EQ(e.SetRemotePort(port), 0);
  ASSERT_EQ(e.SetSslStartMode(kSslStartNone), 0);
  e.SetHello("client.example");
  e.AuthMechanism = 3;
}

void PreparePop(PopClientEngine& e, int port) {
  ASSERT_EQ(e.Reset(), 1);
  e.ApplyComponentDefaults();
  ASSERT_EQ(e.SetRemoteHost("127.0.0.1"), 0);
  ASSERT_EQ(e.SetRemotePort(port), 0);
  e.SetTimeout(10, false);
  e.User.Assign("ann");
  e.Password.Assign("pw");
}

void PrepareImap(ImapClientEngine& e, int port) {
  ASSERT_EQ(e.Reset(), 1);
  ASSERT_EQ(e.SetRemoteHost("127.0.0.1"), 0);
  ASSERT_EQ(e.SetRemotePort(port), 0);
  ASSERT_EQ(e.SetSslStartMode(kSslStartNone), 0);
  e.SetTimeout(10, false);
  e.AuthMechanism = 3;
}

class MailHostileServer : public ::testing::Test {
 protected:
  void SetUp() override { REQUIRE_PEER_FOLDER(folder_); }
  PeerFolder folder_;
};

// A greeting of 100 MB without a line end: the connect fails with the
// protocol's code, the connection closed, and the client never holds much
// more than the line limit.
TEST_F(MailHostileServer, AGreetingWithoutEnd) {
  struct Case {
    const char* name;
    const char* prefix;
    std::function<std::unique_ptr<ProtocolClient>(int port)> make;
    int code;
  };
  const Case cases[] = {
      {"SMTP", "220 ",
       [](int port) {
         auto e = std::make_unique<SmtpClientEngine>();
         PrepareSmtp(*e, port);
         return std::unique_ptr<ProtocolClient>(std::move(e));
       },
       SmtpClientEngine::kProtocolError},
      {"POP", "+OK ",
       [](int port) {
         auto e = std::make_unique<PopTrailEngine>();
         PreparePop(*e, port);
         return std::unique_ptr<ProtocolClient>(std::move(e));
       },
       PopClientEngine::kProtocolError},
      {"IMAP", "* OK ",
       [](int port) {
         auto e = std::make_unique<ImapTrailEngine>();
         PrepareImap(*e, port);
         return std::unique_ptr<ProtocolClient>(std::move(e));
       },
       kImapProtocolError},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::ofstream(folder_.File("prefix")) << k.prefix;
    ScriptedPeer peer(folder_, R"(
c.sendall(open(folder + "/prefix", "rb").read())
block = b"x" * 65536
try:
    for i in range(1600):
        c.sendall(block)
    log("all sent")
except OSError:
    log("closed by the client")
)");
    REQUIRE_PEER(peer);
    const std::unique_ptr<ProtocolClient> e = k.make(peer.port());
    int rc = 0;
    const long growth = test_util::PeakResidentGrowthKib([&] { rc = e->Connect(); });
    EXPECT_EQ(rc, k.code);
    EXPECT_STREQ(e->lastErrorText.CStr(), "The server sent a line longer than 1048576 bytes.");
    EXPECT_FALSE(e->IsConnected());
    EXPECT_LT(growth, 16 << 10);
    EXPECT_EQ(peer.Log(), "closed by the client\n");
  }
}

// A server that sends continuation lines without end: fast ones end at the
// count of lines, slow ones at the Timeout, counted from the reply's first
// line (also with AbsoluteTimeout, where the lines already read would not
// wait at all). A 301 of an SMTP action always reads "Interrupted.".
TEST_F(MailHostileServer, SmtpContinuationLinesWithoutEnd) {
  struct Case {
    const char* name;
    const char* script;
    bool absolute;
    int code;
    const char* text;
  };
  const Case cases[] = {
      {"greeting, fast", "    while True: c.sendall(b'220-more\\r\\n' * 1000)\n", false,
       SmtpClientEngine::kProtocolError, "The server's reply has more than 10000 lines or 8388608 bytes."},
      {"greeting, slow", "    while True: c.sendall(b'220-more\\r\\n'); time.sleep(0.01)\n", false, 301, "Interrupted."},
      {"EHLO, slow, AbsoluteTimeout",
       "    c.sendall(b'220 hi\\r\\n'); line()\n    while True: c.sendall(b'250-more\\r\\n'); time.sleep(0.01)\n", true,
       301, "Interrupted."},
      {"EHLO, long lines",
       "    c.sendall(b'220 hi\\r\\n'); line()\n    while True: c.sendall(b'250-' + b'x' * 1000000 + b'\\r\\n')\n",
       false, SmtpClientEngine::kProtocolError, "The server's reply has more than 10000 lines or 8388608 bytes."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The server goes on until the client closes the connection.
    ScriptedPeer peer(folder_, std::string("try:\n") + k.script + "except OSError:\n    log('closed by the client')\n");
    REQUIRE_PEER(peer);
    SmtpClientEngine e;
    PrepareSmtp(e, peer.port());
    e.SetTimeout(1, false);
    e.AbsoluteTimeout = k.absolute;
    const auto start = std::chrono::steady_clock::now();
    int rc = 0;
    const long growth = test_util::PeakResidentGrowthKib([&] { rc = e.PerformAction(1); });
    EXPECT_EQ(rc, k.code);
    EXPECT_STREQ(e.lastErrorText.CStr(), k.text);
    EXPECT_LT(MsSince(start), 3000);
    EXPECT_LT(growth, 64 << 10);  // freed line buffers stay held a while under ASan
    EXPECT_FALSE(e.IsConnected());
  }
}

// A POP LIST and the untagged responses of an IMAP SELECT that never end:
// a fast server ends at the count of entries, a slow one at the Timeout
// counted from the first line; the connection closes and the client holds
// nothing of what it was sent.
TEST_F(MailHostileServer, ListingsWithoutEnd) {
  struct Case {
    const char* name;
    const char* script;  // after the login, until the client closes
    int timeout;
    bool imap;
    int code;
    const char* text;
  };
  const char* const tooMany = "The server's reply has more than 1048576 lines or 134217728 bytes.";
  const Case cases[] = {
      {"POP LIST, fast", "while True: c.sendall(b'1 100\\r\\n' * 1000)", 60, false, PopClientEngine::kProtocolError,
       tooMany},
      {"POP LIST, slow", "while True: c.sendall(b'1 100\\r\\n'); time.sleep(0.01)", 1, false, 301, "Timeout."},
      {"IMAP EXISTS, fast", "while True: c.sendall(b'* 1 EXISTS\\r\\n' * 1000)", 60, true, kImapProtocolError, tooMany},
      // A 301 of an IMAP action always reads "Interrupted.".
      {"IMAP EXISTS, slow", "while True: c.sendall(b'* 1 EXISTS\\r\\n'); time.sleep(0.01)", 1, true, 301,
       "Interrupted."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string login = k.imap ? "c.sendall(b'* OK ready\\r\\n'); line()\n"
                                     : "c.sendall(b'+OK ready\\r\\n')\n"
                                       "for i in range(3): line(); c.sendall(b'+OK\\r\\n')\n";
    ScriptedPeer peer(folder_, login + "try:\n    " + k.script + "\nexcept OSError:\n    log('closed by the client')\n");
    REQUIRE_PEER(peer);
    PopClientEngine pop;
    ImapClientEngine imap;
    ProtocolClient* e = nullptr;
    std::function<int()> list;
    if (k.imap) {
      PrepareImap(imap, peer.port());
      ASSERT_EQ(imap.PerformAction(kImapConnect), 0);
      imap.Mailbox.Assign("INBOX");
      e = &imap;
      list = [&] { return imap.PerformAction(kImapSelect); };
    } else {
      PreparePop(pop, peer.port());
      ASSERT_EQ(pop.PerformAction(1), 0);
      e = &pop;
      list = [&] { return pop.PerformAction(7); };
    }
    e->SetTimeout(k.timeout, false);
    const auto start = std::chrono::steady_clock::now();
    int rc = 0;
    const long growth = test_util::PeakResidentGrowthKib([&] { rc = list(); });
    EXPECT_EQ(rc, k.code);
    EXPECT_STREQ(e->lastErrorText.CStr(), k.text);
    if (k.timeout == 1) {
      EXPECT_LT(MsSince(start), 3000);
    }
    EXPECT_LT(growth, 16 << 10);
    EXPECT_FALSE(e->IsConnected());
    EXPECT_EQ(peer.Log(), "closed by the client\n");
  }
}

// Numbers a POP server sends that do not fit what they count are refused;
// the numbers that fit are taken.
TEST_F(MailHostileServer, PopNumbersOutOfRange) {
  struct Case {
    const char* name;
    const char* reply;  // to the command the case sends
    std::function<int(PopTrailEngine&)> ask;
    int code;
  };
  auto stat = [](PopTrailEngine& e) {
    int rc = 0;
    e.QueryMessageCount(rc);
    return rc;
  };
  auto list = [](PopTrailEngine& e) {
    e.MessageNumber = 1;
    int rc = 0;
    e.QueryMessageSize(rc);
    return rc;
  };
  auto listAll = [](PopTrailEngine& e) { return e.PerformAction(7); };
  const int refused = PopClientEngine::kProtocolError;
  const Case cases[] = {
      {"STAT", "+OK 2 320\r\n", stat, 0},
      {"STAT, count 2^31", "+OK 2147483648 320\r\n", stat, refused},
      {"STAT, count 2^63", "+OK 9223372036854775808 320\r\n", stat, refused},
      {"STAT, size 2^64-1", "+OK 2 18446744073709551615\r\n", stat, refused},
      {"STAT, negative size", "+OK 2 -5\r\n", stat, refused},
      {"LIST n", "+OK 1 9223372036854775807\r\n", list, 0},
      {"LIST n, size 2^64-1", "+OK 1 18446744073709551615\r\n", list, refused},
      {"LIST n, size -5", "+OK 1 -5\r\n", list, refused},
      {"LIST", "+OK\r\n1 120\r\n2 2147483647\r\n.\r\n", listAll, 0},
      {"LIST, size 2^31", "+OK\r\n1 120\r\n2 2147483648\r\n.\r\n", listAll, refused},
      {"LIST, size -1", "+OK\r\n1 -1\r\n.\r\n", listAll, refused},
      {"LIST, number 2^32+1", "+OK\r\n4294967297 1\r\n.\r\n", listAll, refused},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::ofstream(folder_.File("reply"), std::ios::binary) << k.reply;
    ScriptedPeer peer(folder_, R"(
c.sendall(b"+OK ready\r\n")
log(line()); c.sendall(b"+OK\r\n")
log(line()); c.sendall(b"+OK\r\n")
log(line()); c.sendall(open(folder + "/reply", "rb").read())
line()
)");
    REQUIRE_PEER(peer);
    PopTrailEngine e;
    PreparePop(e, peer.port());
    ASSERT_EQ(e.PerformAction(1), 0) << e.lastErrorText.CStr();
    EXPECT_EQ(k.ask(e), k.code) << e.lastErrorText.CStr();
    if (k.code != 0) {
      EXPECT_EQ(std::string(e.lastErrorText.CStr()).rfind("POP protocol error. A number in the reply is out of range: ", 0),
                0u)
          << e.lastErrorText.CStr();
    } else if (std::string(k.name) == "STAT") {
      EXPECT_EQ(e.MessageCount, 2);
      EXPECT_EQ(e.TotalSize, 320);
    } else if (std::string(k.name) == "LIST n") {
      EXPECT_EQ(e.ListedSize, INT64_MAX);
    } else {
      EXPECT_EQ(e.listed, "1//120\n2//2147483647\n");
    }
  }
}

// A connection the server closes in the middle of a reply is reported as
// closed by the server, not as a timeout or an interruption.
TEST_F(MailHostileServer, AConnectionClosedInTheMiddleOfAReply) {
  struct Case {
    const char* name;
    const char* script;
    std::function<int(int port)> run;
  };
  const Case cases[] = {
      {"POP STAT", "c.sendall(b'+OK ready\\r\\n')\nline(); c.sendall(b'+OK\\r\\n')\nline(); c.sendall(b'+OK\\r\\n')\n"
                   "line(); c.sendall(b'+OK 2 3')\n",
       [](int port) {
         PopTrailEngine e;
         PreparePop(e, port);
         EXPECT_EQ(e.PerformAction(1), 0);
         int rc = 0;
         e.QueryMessageCount(rc);
         EXPECT_STREQ(e.lastErrorText.CStr(), "The server closed the connection.");
         return rc;
       }},
      {"POP LIST", "c.sendall(b'+OK ready\\r\\n')\nline(); c.sendall(b'+OK\\r\\n')\nline(); c.sendall(b'+OK\\r\\n')\n"
                   "line(); c.sendall(b'+OK\\r\\n1 120\\r\\n2 1')\n",
       [](int port) {
         PopTrailEngine e;
         PreparePop(e, port);
         EXPECT_EQ(e.PerformAction(1), 0);
         const int rc = e.PerformAction(7);
         EXPECT_STREQ(e.lastErrorText.CStr(), "The server closed the connection.");
         return rc;
       }},
      {"POP RETR", "c.sendall(b'+OK ready\\r\\n')\nline(); c.sendall(b'+OK\\r\\n')\nline(); c.sendall(b'+OK\\r\\n')\n"
                   "line(); c.sendall(b'+OK\\r\\nSubject: hi\\r\\n\\r\\nthe first li')\n",
       [](int port) {
         PopTrailEngine e;
         PreparePop(e, port);
         EXPECT_EQ(e.PerformAction(1), 0);
         e.MessageNumber = 1;
         e.GetMessageSize = false;
         const int rc = e.PerformAction(3);
         EXPECT_STREQ(e.lastErrorText.CStr(), "The server closed the connection.");
         return rc;
       }},
      {"IMAP SELECT", "c.sendall(b'* OK ready\\r\\n')\nline(); c.sendall(b'* 3 EXISTS\\r\\n* 0 REC')\n",
       [](int port) {
         ImapTrailEngine e;
         PrepareImap(e, port);
         EXPECT_EQ(e.PerformAction(kImapConnect), 0);
         e.Mailbox.Assign("INBOX");
         const int rc = e.PerformAction(kImapSelect);
         EXPECT_STREQ(e.lastErrorText.CStr(), "The server closed the connection.");
         return rc;
       }},
      {"IMAP message text", "c.sendall(b'* OK ready\\r\\n')\nline(); c.sendall(b'* 1 FETCH (BODY[TEXT] {300}\\r\\nabc\\r\\nde')\n",
       [](int port) {
         ImapTrailEngine e;
         PrepareImap(e, port);
         EXPECT_EQ(e.PerformAction(kImapConnect), 0);
         e.CurrentAction = kImapFetchText;
         const int rc = e.ExecuteCommand("FETCH", "1", "BODY.PEEK[TEXT]", nullptr, 0, true, nullptr);
         e.CurrentAction = 0;
         EXPECT_STREQ(e.lastErrorText.CStr(), "The server closed the connection.");
         return rc;
       }},
      {"IMAP LIST literal", "c.sendall(b'* OK ready\\r\\n')\nline(); c.sendall(b'* LIST () \"/\" {30}\\r\\nabc')\n",
       [](int port) {
         ImapTrailEngine e;
         PrepareImap(e, port);
         EXPECT_EQ(e.PerformAction(kImapConnect), 0);
         const int rc = e.PerformAction(kImapList);
         EXPECT_STREQ(e.lastErrorText.CStr(), "The server closed the connection.");
         return rc;
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ScriptedPeer peer(folder_, k.script);
    REQUIRE_PEER(peer);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(k.run(peer.port()), 301);
    EXPECT_LT(MsSince(start), 5000);  // not the Timeout
  }
}

// A reply that comes after the Timeout closes the connection, so that it
// never answers a later command: a late RCPT reply shifted every SMTP reply
// after it by one (DATA went out after a refused RCPT), a late LIST answer
// was read as the DELE replies.
TEST_F(MailHostileServer, ALateReplyNeverAnswersALaterCommand) {
  struct Case {
    const char* name;
    const char* script;  // answers every line; the first of late gets its answer after 1.5 s
    std::function<int(int port)> open;
    std::function<int()> late;
    std::function<int()> next;
    const char* never;  // what the server must not receive
    ProtocolClient* engine;
  };
  SmtpClientEngine smtp;
  PopTrailEngine pop;
  const Case cases[] = {
      {"SMTP RCPT", R"(
c.sendall(b"220 hi\r\n")
late = True
while True:
    l = line()
    if not l: break
    log(l)
    if l.startswith(b"RCPT") and late:
        late = False; time.sleep(1.5); c.sendall(b"250 late\r\n")
    elif l.startswith(b"RCPT"): c.sendall(b"550 refused\r\n")
    elif l == b"DATA": c.sendall(b"354 go\r\n")
    else: c.sendall(b"250 ok\r\n")
)",
       [&](int port) {
         PrepareSmtp(smtp, port);
         smtp.SetTimeout(1, false);
         smtp.From.Assign("ann@x.example");
         smtp.Recipients.AddAddresses("bo@y.example", 0);
         return smtp.PerformAction(1);
       },
       [&] { return smtp.PerformAction(3); }, [&] { return smtp.PerformAction(3); }, "DATA", &smtp},
      {"POP LIST", R"(
c.sendall(b"+OK ready\r\n")
while True:
    l = line()
    if not l: break
    log(l)
    if l == b"LIST":
        time.sleep(1.5); c.sendall(b"+OK\r\n1 100\r\n2 200\r\n.\r\n")
    elif l.startswith(b"DELE"): c.sendall(b"-ERR no such message\r\n")
    else: c.sendall(b"+OK\r\n")
)",
       [&](int port) {
         PreparePop(pop, port);
         pop.SetTimeout(1, false);
         return pop.PerformAction(1);
       },
       [&] { return pop.PerformAction(7); },
       [&] {
         pop.MessageNumber = 1;
         return pop.PerformAction(4);
       },
       "DELE", &pop},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ScriptedPeer peer(folder_, k.script);
    REQUIRE_PEER(peer);
    ASSERT_EQ(k.open(peer.port()), 0);
    EXPECT_EQ(k.late(), 301);
    EXPECT_FALSE(k.engine->IsConnected());
    EXPECT_NE(k.next(), 0);
    const std::string log = peer.Log();
    EXPECT_EQ(log.find(k.never), std::string::npos) << log;
  }
}

class ImapHostileServer : public MailHostileServer {
 protected:
  // Connects, runs FETCH with the server's answer from the file "answer",
  // and returns the action's code.
  int Fetch(ImapTrailEngine& e, const std::string& answer, int action, const char* items) {
    std::ofstream(folder_.File("answer"), std::ios::binary) << answer;
    ScriptedPeer peer(folder_, R"(
c.sendall(b"* OK ready\r\n")
log(line())
try:
    c.sendall(open(folder + "/answer", "rb").read())
    line()
except OSError:
    pass
)");
    if (!peer.ok()) return -1000;
    PrepareImap(e, peer.port());
    EXPECT_EQ(e.PerformAction(kImapConnect), 0);
    e.Mailbox.Assign("INBOX");
    e.MailboxSelected = true;
    e.CurrentAction = action;
    const int rc = e.ExecuteCommand("FETCH", "1", items, nullptr, 0, true, nullptr);
    e.CurrentAction = 0;
    return rc;
  }
};

// Message structures nested to the limit are read; one level more, or
// thousands of levels (which would end the stack), are a protocol error.
TEST_F(ImapHostileServer, MessageStructureNesting) {
  const std::string leaf = "(\"TEXT\" \"PLAIN\" NIL NIL NIL \"7BIT\" 1 1 NIL NIL NIL)";
  const std::string envelope = "(NIL NIL NIL NIL NIL NIL NIL NIL NIL NIL)";
  // levels multiparts around the leaf, inside the top multipart.
  auto multiparts = [&](int levels) {
    std::string s = leaf;
    for (int i = 0; i < levels; ++i) s = "(" + s + " \"MIXED\")";
    return "(" + s + " \"MIXED\")";
  };
  // levels message/rfc822 parts, each holding the next, inside a multipart.
  auto messages = [&](int levels) {
    std::string s = leaf;
    for (int i = 0; i < levels; ++i) {
      s = "(\"MESSAGE\" \"RFC822\" NIL NIL NIL \"7BIT\" 100 " + envelope + " " + s + " 10 NIL NIL NIL)";
    }
    return "(" + s + " \"MIXED\")";
  };
  struct Case {
    const char* name;
    std::string structure;
    int code;
    int parts;  // on success
  };
  const Case cases[] = {
      {"multiparts to the limit", multiparts(kMaxBodyNesting - 1), 0, 1},
      {"multiparts past the limit", multiparts(kMaxBodyNesting), kImapProtocolError, 0},
      {"10000 multiparts", multiparts(10000), kImapProtocolError, 0},
      {"messages to the limit", messages(kMaxBodyNesting - 1), 0, kMaxBodyNesting},
      {"10000 messages", messages(10000), kImapProtocolError, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ImapTrailEngine e;
    const int rc = Fetch(e, "* 1 FETCH (UID 7 BODYSTRUCTURE " + k.structure + ")\r\nx0000 OK done\r\n",
                         kImapFetchInfo, "(UID BODYSTRUCTURE)");
    ASSERT_NE(rc, -1000) << "the scripted peer did not start";
    EXPECT_EQ(rc, k.code) << e.lastErrorText.CStr();
    if (k.code == 0) {
      EXPECT_EQ(e.MessagePartCount(), k.parts);
    } else {
      EXPECT_STREQ(e.lastErrorText.CStr(), "IMAP protocol error. The message structure nests deeper than 100 parts.");
    }
  }
}

// Literal lengths past 2^63-1 are refused, in a message text and in a
// response collected whole; so are a literal too long for the response and
// a header line of a literal that never ends.
TEST_F(ImapHostileServer, LiteralLengthsOutOfRange) {
  struct Case {
    const char* name;
    int action;
    const char* items;
    const char* answer;
    const char* text;
  };
  const Case cases[] = {
      {"message text {2^64-1}", kImapFetchText, "BODY.PEEK[TEXT]",
       "* 1 FETCH (BODY[TEXT] {18446744073709551615}\r\nabc\r\n)\r\nx0000 OK\r\n",
       "IMAP protocol error. A literal's length is out of range."},
      {"envelope {2^64-1}", kImapFetchInfo, "(ENVELOPE)",
       "* 1 FETCH (ENVELOPE (NIL {18446744073709551615}\r\nabc NIL NIL NIL NIL NIL NIL NIL NIL))\r\nx0000 OK\r\n",
       "IMAP protocol error. A literal's length is out of range."},
      {"header line without end", kImapFetchHeaders, "BODY.PEEK[HEADER]", nullptr,
       "The server sent a line longer than 1048576 bytes."},
      {"envelope {2^63-1}", kImapFetchInfo, "(ENVELOPE)",
       "* 1 FETCH (ENVELOPE (NIL {9223372036854775807}\r\nabc NIL NIL NIL NIL NIL NIL NIL NIL))\r\nx0000 OK\r\n",
       "IMAP protocol error. A literal is too long for the response it is in."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ImapTrailEngine e;
    const std::string answer =
        k.answer != nullptr ? k.answer : "* 1 FETCH (BODY[HEADER] {100000000}\r\nX-Long: " + std::string(3 << 20, 'x');
    const long growth = test_util::PeakResidentGrowthKib([&] {
      EXPECT_EQ(Fetch(e, answer, k.action, k.items), kImapProtocolError) << e.lastErrorText.CStr();
    });
    EXPECT_STREQ(e.lastErrorText.CStr(), k.text);
    EXPECT_FALSE(e.IsConnected());
    EXPECT_LT(growth, 16 << 10);
  }
}

// A streamed literal kept in memory is bounded as a command's responses
// are (128 MiB): one announced past that, followed by a flood, is refused at
// once with the connection closed, and the client holds little of the
// flood; so are the header lines of a text literal that never end, which
// are held even when the text goes to LocalFile. The flood is bounded.
TEST_F(ImapHostileServer, StreamedLiteralsPastTheBound) {
  struct Case {
    const char* name;
    int action;
    const char* items;
    const char* announce;  // the untagged line that opens the literal
    const char* flood;     // repeated after it, up to 300 MiB
    bool toFile;           // FetchTextAndHeaders into LocalFile
  };
  // Lines of a kilobyte, so that what is held is the lines, not the
  // header list's cost per entry.
  const std::string longLine = "X-Flood: " + std::string(1000, 'x') + "\r\n";
  const char* kLongHeaderLine = longLine.c_str();
  const Case cases[] = {
      {"text {2^63-1}", kImapFetchText, "BODY.PEEK[TEXT]", "* 1 FETCH (BODY[TEXT] {9223372036854775807}", "x", false},
      {"headers {2^63-1}", kImapFetchHeaders, "BODY.PEEK[HEADER]", "* 1 FETCH (BODY[HEADER] {9223372036854775807}",
       "X-Flood: x\r\n", false},
      {"part {128 MiB + 1}", kImapFetchPart, "BODY.PEEK[1]", "* 1 FETCH (BODY[1] {134217729}", "x", false},
      {"header lines of a text into LocalFile", kImapFetchText, "BODY.PEEK[]",
       "* 1 FETCH (BODY[] {9223372036854775807}", kLongHeaderLine, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::ofstream(folder_.File("announce"), std::ios::binary) << k.announce << "\r\n";
    std::ofstream(folder_.File("flood"), std::ios::binary) << k.flood;
    ScriptedPeer peer(folder_, R"(
c.sendall(b"* OK ready\r\n")
log(line())
block = open(folder + "/flood", "rb").read()
block = block * (1048576 // len(block))
try:
    c.sendall(open(folder + "/announce", "rb").read())
    for i in range(300):
        c.sendall(block)
    log("flood sent")
    line()
except OSError:
    log("closed by the client")
)");
    REQUIRE_PEER(peer);
    ImapTrailEngine e;
    PrepareImap(e, peer.port());
    ASSERT_EQ(e.PerformAction(kImapConnect), 0) << e.lastErrorText.CStr();
    e.MailboxSelected = true;
    e.PartId.Assign("1");
    if (k.toFile) {
      e.LocalFile.SetFileName(folder_.File("text.eml").c_str());
      e.FetchTextAndHeaders = true;
    }
    const auto start = std::chrono::steady_clock::now();
    int rc = 0;
    const long growth = test_util::PeakResidentGrowthKib([&] {
      e.CurrentAction = k.action;
      rc = e.ExecuteCommand("FETCH", "1", k.items, nullptr, 0, true, nullptr);
      e.CurrentAction = 0;
    });
    e.CloseLocalFile();
    EXPECT_EQ(rc, kImapProtocolError);
    EXPECT_STREQ(e.lastErrorText.CStr(),
                 "IMAP protocol error. A literal would keep more than 134217728 bytes in memory.");
    EXPECT_FALSE(e.IsConnected());
    if (k.toFile) {
      // The header lines are read up to the bound, and no further: the
      // header list holds at most the bound (and grows by half again,
      // copying, as it fills).
      if (test_util::kResidentSizesMeasure) {
        EXPECT_LT(growth, 5 * (128 << 10));
      }
      EXPECT_EQ(peer.Log().find("flood sent"), std::string::npos);
    } else {
      EXPECT_LT(MsSince(start), 1000);
      if (test_util::kResidentSizesMeasure) {
        EXPECT_LT(growth, 16 << 10);
      }
      EXPECT_EQ(peer.Log(), "x0000 FETCH 1 " + std::string(k.items) + "\nclosed by the client\n");
    }
  }
}

}  // namespace
}  // namespace velquor

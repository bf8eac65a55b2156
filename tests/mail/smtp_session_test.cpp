// The SMTP session against aiosmtpd, which stores every message it takes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/io/file_handle.h"
#include "mail/file_mailer_engine.h"
#include "mail/html_mailer_engine.h"
#include "mail/smtp_client_engine.h"
#include "velquor/mail/smtp.h"
#include "net/client/scripted_peer.h"
#include "mail/smtp_sink_fixture.h"
#include "test_util.h"
#include "tool_oracle.h"

namespace velquor {
namespace {

using peer_test::PeerFolder;
using peer_test::PeerProcess;

class TrailEngine : public SmtpClientEngine {
 public:
  int FirePITrail(int direction, const char* text) override {
    trail.push_back(std::to_string(direction) + " " + text);
    return 0;
  }
  int FireError(int code, const char* text) override {
    errors.push_back(std::to_string(code) + " " + text);
    return 0;
  }
  std::string Trail() const {
    std::string all;
    for (const std::string& t : trail) all += t + "\n";
    return all;
  }
  std::vector<std::string> trail;
  std::vector<std::string> errors;
};

using SmtpSession = SmtpSinkTest;

TEST_F(SmtpSession, SendsHeadersAndStuffedBodyByteForByte) {
  START_SINK("plain");
  TrailEngine e;
  Prepare(e);
  ASSERT_EQ(e.Recipients.AddAddresses("bo@y.example", 0), 0);
  ASSERT_EQ(e.Recipients.AddAddresses("cc@y.example", 1), 0);
  ASSERT_EQ(e.Recipients.AddAddresses("hidden@y.example", 2), 0);
  e.Subject.Assign("Hello");
  // The raw message: the line "." would end DATA unless stuffed.
  const char* raw = "line 1\r\n.\r\nQUIT\r\n.x\r\nend";
  ASSERT_EQ(e.SetMessage(raw, static_cast<int>(std::strlen(raw))), 0);
  ASSERT_EQ(e.PerformAction(3), 0) << test_util::Str(e.lastErrorText) << e.Trail();
  EXPECT_FALSE(e.IsConnected());
  EXPECT_EQ(folder_.Read("message.1"),
            "MAIL FROM:ann@x.example\nRCPT TO:bo@y.example\nRCPT TO:cc@y.example\nRCPT TO:hidden@y.example\n"
            "To: bo@y.example\r\nFrom: \"Ann\" <ann@x.example>\r\nSubject: Hello\r\n"
            "Date: Tue, 14 Nov 2023 22:13:20 GMT\r\nMessage-Id: <fixed@x.example>\r\nCc: cc@y.example\r\n\r\n"
            "line 1\r\n.\r\nQUIT\r\n.x\r\nend\r\n");
  std::string trail = e.Trail();
  EXPECT_NE(trail.find("2 Connecting to mail server.\n"), std::string::npos);
  EXPECT_NE(trail.find("0 EHLO client.example\n"), std::string::npos);
  EXPECT_NE(trail.find("0 QUIT\n"), std::string::npos);
  EXPECT_EQ(trail.find("0 HELO"), std::string::npos);
}

TEST_F(SmtpSession, BareLineFeedsEightBitAndUtf8AsTheSinkStoresThem) {
  START_SINK("plain");
  struct Case {
    const char* name;
    const char* from;
    const char* to;
    const char* body;
    int result;
    const char* mailLine;  // the MAIL line in the trail
    const char* stored;    // the stored body after the header block
  };
  const Case cases[] = {
      {"a bare LF before a dot", "ann@x.example", "bo@y.example", "a\n.b\nc", 0, "0 MAIL FROM:<ann@x.example>",
       "a\r\n.b\r\nc\r\n"},
      {"an 8-bit body", "ann@x.example", "bo@y.example", "Gr\xc3\xbc\xc3\x9f" "e", 0,
       "0 MAIL FROM:<ann@x.example> BODY=8BITMIME", "Gr\xc3\xbc\xc3\x9f" "e\r\n"},
      {"a UTF-8 recipient", "ann@x.example", "j\xc3\xbcrg@y.example", "hi", 0, "0 MAIL FROM:<ann@x.example> SMTPUTF8 BODY=8BITMIME",
       "hi\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrailEngine e;
    Prepare(e);
    e.From.Assign(c.from);
    ASSERT_EQ(e.Recipients.AddAddresses(c.to, 0), 0);
    ASSERT_EQ(e.SetMessageText(c.body), 0);
    ASSERT_EQ(e.PerformAction(3), c.result) << test_util::Str(e.lastErrorText) << e.Trail();
    EXPECT_NE(e.Trail().find(std::string(c.mailLine) + "\n"), std::string::npos) << e.Trail();
  }
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const std::string stored = folder_.Read("message." + std::to_string(i + 1));
    const size_t body = stored.find("\r\n\r\n");
    ASSERT_NE(body, std::string::npos) << stored;
    EXPECT_EQ(stored.substr(body + 4), cases[i].stored) << cases[i].name;
  }
}

TEST_F(SmtpSession, AUtf8AddressWithoutSmtpUtf8IsRefusedBeforeMail) {
  START_SINK("noehlo");
  TrailEngine e;
  Prepare(e);
  ASSERT_EQ(e.Recipients.AddAddresses("j\xc3\xbcrg@y.example", 0), 0);
  e.SetMessageText("hi");
  EXPECT_EQ(e.PerformAction(3), VELQUOR_SMTP_ERR_NO_SMTPUTF8);
  EXPECT_EQ(test_util::Str(e.lastErrorText), SmtpClientEngine::kNoSmtpUtf8Text);
  EXPECT_EQ(e.Trail().find("0 MAIL"), std::string::npos) << e.Trail();
}

TEST_F(SmtpSession, LongAndEncodedHeadersAsPythonReadsThem) {
  START_SINK("plain");
  TrailEngine e;
  Prepare(e);
  e.Charset.Assign("utf-8");
  std::string subject;
  for (int i = 0; i < 10; ++i) subject += "Gr\xc3\xbc\xc3\x9f" "e ";
  subject += "Bericht";
  for (int i = 0; i < 300; ++i) subject += " word";
  e.Subject.Assign(subject.c_str());
  e.From.Assign("\"M\xc3\xbcller, Hans\" <hm@x.example>");
  ASSERT_EQ(e.Recipients.AddAddresses("bo@y.example", 0), 0);
  e.SetMessageText("hi");
  ASSERT_EQ(e.PerformAction(3), 0) << test_util::Str(e.lastErrorText) << e.Trail();
  const std::string stored = folder_.Read("message.1");
  // Every header line fits 76 characters; each encoded word 75.
  const std::string head = stored.substr(0, stored.find("\r\n\r\n"));
  for (size_t at = head.find('\n') + 1, next; at < head.size(); at = next + 1) {
    next = head.find('\n', at);
    if (next == std::string::npos) next = head.size();
    EXPECT_LE(next - at, 77u) << head.substr(at, next - at);  // with its CR
  }
  // Python's email package decodes the stored message to the texts set.
  const std::string script =
      "import sys,email,email.policy,email.header\n"
      "raw=open(sys.argv[1],'rb').read().split(b'\\n',2)[2]\n"
      "m=email.message_from_bytes(raw,policy=email.policy.default)\n"
      "sys.stdout.buffer.write(str(m['Subject']).encode()+b'|'+m['From'].addresses[0].display_name.encode()+b'|'+"
      "str(max(len(w) for w in raw.split(b'\\r\\n\\r\\n')[0].split() if w.startswith(b'=?')) <= 75).encode())\n";
  std::string decoded;
  ASSERT_TRUE(testing_oracle::RunSystemPython(script, stored, &decoded)) << decoded;
  EXPECT_EQ(decoded, subject + "|M\xc3\xbcller, Hans|True") << head;
}

// Header text with the default Charset "": raw 8-bit where the server takes
// it (8BITMIME or SMTPUTF8 offered), UTF-8 encoded words where it offers
// neither (the EHLO refused, HELO); a word too long for a line goes out as
// encoded words too. Python's email package reads back the texts set, and
// no line of the stored header block passes 998 characters.
TEST_F(SmtpSession, HeaderTextWithoutCharsetAsPythonReadsIt) {
  std::string greetings;
  for (int i = 0; i < 10; ++i) greetings += "Gr\xc3\xbc\xc3\x9f" "e ";
  const std::string longWord(2000, 'x');
  struct Case {
    const char* name;
    const char* mode;  // of the sink
    std::string subject;
    bool encoded;      // the stored Subject holds encoded words
  };
  const Case cases[] = {
      {"8-bit, no extensions", "noehlo", greetings + "Bericht", true},
      {"8-bit, trailing blank, no extensions", "noehlo", greetings, true},
      {"8-bit, extensions", "plain", greetings + "Bericht", false},
      {"a 2000-character word", "plain", "Long " + longWord + " end", true},
      {"a 2000-character word, 8-bit", "noehlo", "Gr\xc3\xbc\xc3\x9f" "e " + longWord, true},
  };
  const std::string script =
      "import sys,email,email.policy\n"
      "raw=open(sys.argv[1],'rb').read().split(b'\\n',2)[2]\n"
      "m=email.message_from_bytes(raw,policy=email.policy.default)\n"
      "head=raw.split(b'\\r\\n\\r\\n')[0]\n"
      "sys.stdout.buffer.write(str(m['Subject']).encode()+b'|'+str(max(len(l) for l in head.split(b'\\r\\n'))).encode())\n";
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    PeerFolder folder;
    PeerProcess sink;
    START_SINK_IN(folder, sink, k.mode);
    TrailEngine e;
    Prepare(e);
    e.Subject.Assign(k.subject.c_str());
    ASSERT_EQ(e.Recipients.AddAddresses("bo@y.example", 0), 0);
    e.SetMessageText("hi");
    ASSERT_EQ(e.PerformAction(3), 0) << test_util::Str(e.lastErrorText) << e.Trail();
    const std::string stored = folder.Read("message.1");
    const std::string head = stored.substr(0, stored.find("\r\n\r\n"));
    EXPECT_EQ(head.find("=?utf-8?B?") != std::string::npos, k.encoded) << head;
    std::string decoded;
    ASSERT_TRUE(testing_oracle::RunSystemPython(script, stored, &decoded)) << decoded;
    const size_t bar = decoded.rfind('|');
    EXPECT_EQ(decoded.substr(0, bar), k.subject) << head;
    EXPECT_LE(std::stoi(decoded.substr(bar + 1)), 998) << head;
  }
}

TEST_F(SmtpSession, RefusedRecipientsFollowTheStopSettings) {
  START_SINK("plain");
  struct Case {
    int type;
    const char* setting;
    bool stop;
  };
  const Case cases[] = {
      {0, "StopOnToErrors=True", true},    {0, "StopOnToErrors=False", false},
      {1, "StopOnCcErrors=True", true},    {1, "StopOnCcErrors=False", false},
      {2, "StopOnBCCErrors=True", true},   {2, "StopOnBCCErrors=False", false},
  };
  TrailEngine e;
  Prepare(e);
  ASSERT_EQ(e.PerformAction(1), 0) << test_util::Str(e.lastErrorText);
  for (const Case& c : cases) {
    e.errors.clear();
    e.trail.clear();
    e.Recipients.Clear();
    ASSERT_EQ(e.Recipients.ParseAddress("", "bo@y.example", "", 0), 0);
    ASSERT_EQ(e.Recipients.ParseAddress("", "full@y.example", "", c.type), 0);
    const char* result = "";
    ASSERT_EQ(ConfigureFromText(e, c.setting, result), 0);
    e.SetMessageText("hi");
    int rc = e.PerformAction(3);
    // SendRSET (on by default) resets before every transaction.
    EXPECT_EQ(e.Trail().rfind("0 RSET\n", 0), 0u) << c.setting << "\n" << e.Trail();
    if (c.stop) {
      EXPECT_EQ(rc, 161) << c.setting;
      EXPECT_EQ(test_util::Str(e.lastErrorText), "SMTP protocol error. 452 mailbox full.");
      EXPECT_TRUE(e.errors.empty());
    } else {
      EXPECT_EQ(rc, 0) << c.setting << " " << test_util::Str(e.lastErrorText);
      ASSERT_EQ(e.errors.size(), 1u) << c.setting;
      EXPECT_EQ(e.errors[0], "161 SMTP protocol error. 452 mailbox full.");
    }
  }
  // The session stays open over the sends it did not open; QUIT ends it.
  EXPECT_TRUE(e.IsConnected());
  EXPECT_EQ(e.PerformAction(2), 0);
  EXPECT_FALSE(e.IsConnected());
}

TEST_F(SmtpSession, HeloAfterARefusedEhloAndTheSendChecks) {
  START_SINK("noehlo");
  TrailEngine e;
  Prepare(e);
  e.From.Clear();
  EXPECT_EQ(e.PerformAction(3), 164);
  e.From.Assign("ann@x.example");
  ASSERT_EQ(e.Recipients.AddAddresses("hidden@y.example", 2), 0);
  EXPECT_EQ(e.PerformAction(3), 165);
  EXPECT_EQ(test_util::Str(e.lastErrorText), "Please specify a recipient (To).");
  ASSERT_EQ(e.PerformAction(1), 0) << test_util::Str(e.lastErrorText);
  std::string trail = e.Trail();
  EXPECT_NE(trail.find("0 EHLO client.example\n1 500 EHLO not here\n0 HELO client.example\n"), std::string::npos)
      << trail;
  e.Command.Assign("NOOP");
  EXPECT_EQ(e.SendCommand("NOOP"), 0);
  EXPECT_EQ(e.SendCommand("NOOP\r\nQUIT"), kFailed);
  EXPECT_EQ(e.PerformAction(2), 0);
}

TEST_F(SmtpSession, AuthenticationAndItsTrail) {
  START_SINK("plain");
  struct Case {
    int mechanism;
    const char* user;
    const char* password;
    int result;
    const char* secret;  // must not stand in the trail
  };
  const Case cases[] = {
      {4, "ann", "pw", 0, "AGFubgBwdw=="},
      {0, "ann", "pw", 0, "cHc="},
      // Without a user or a password these send no AUTH at all.
      {0, "", "", 0, "0 AUTH"},
      {0, "", "pw", 0, "0 AUTH"},
      {1, "ann", "", 0, "0 AUTH"},
  };
  for (const Case& c : cases) {
    TrailEngine e;
    Prepare(e);
    e.AuthMechanism = c.mechanism;
    e.SetUser(c.user);
    e.SetPassword(c.password);
    EXPECT_EQ(e.PerformAction(1), c.result) << c.mechanism << " " << test_util::Str(e.lastErrorText) << e.Trail();
    if (c.secret != nullptr) {
      EXPECT_EQ(e.Trail().find(c.secret), std::string::npos) << e.Trail();
    }
    EXPECT_EQ(e.IsConnected(), c.result == 0);
    e.PerformAction(2);
  }
}

class TransferEngine : public TrailEngine {
 public:
  int FireStartTransfer(int direction) override {
    transfers.push_back("start " + std::to_string(direction));
    return 0;
  }
  int FireTransfer(int direction, int64_t bytes, int percent, const char*, int) override {
    transfers.push_back(std::to_string(direction) + " " + std::to_string(bytes) + " " + std::to_string(percent));
    return 0;
  }
  int FireEndTransfer(int direction) override {
    transfers.push_back("end " + std::to_string(direction));
    return 0;
  }
  std::vector<std::string> transfers;
};

TEST_F(SmtpSession, DataSourceFileFollowsTheTextWithProgressOverBoth) {
  START_SINK("plain");
  // 40000 bytes in lines of 100, every tenth line starting with a dot.
  std::string file;
  for (int i = 0; file.size() < 40000; ++i) file += (i % 10 == 0 ? "." : "x") + std::string(97, 'a' + i % 26) + "\r\n";
  const std::string path = folder_.File("body.txt");
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
  }
  TransferEngine e;
  Prepare(e);
  ASSERT_EQ(e.Recipients.AddAddresses("bo@y.example", 0), 0);
  std::string text;
  while (text.size() < 10000) text += std::string(98, 't') + "\r\n";
  ASSERT_EQ(e.SetMessage(text.data(), static_cast<int>(text.size())), 0);
  ASSERT_EQ(e.MessageSource.SetFileName(path.c_str()), 0);
  ASSERT_EQ(e.PerformAction(3), 0) << test_util::Str(e.lastErrorText) << e.Trail();
  const std::string stored = folder_.Read("message.1");
  const size_t body = stored.find("\r\n\r\n");
  ASSERT_NE(body, std::string::npos);
  EXPECT_TRUE(stored.substr(body + 4) == text + file + "\r\n") << "the file's dot lines arrive unstuffed";
  EXPECT_EQ(e.MessageSize, static_cast<int64_t>(file.size()));
  // The text in two blocks, then the file in three pieces; the
  // percentages count both against their sum and end at 100.
  const int64_t total = static_cast<int64_t>(text.size() + file.size());
  const std::vector<std::string> expected = {
      "start 0",
      "0 8192 " + std::to_string(8192 * 100 / total),
      "0 10000 " + std::to_string(10000 * 100 / total),
      "end 0",
      "start 0",
      "0 26384 " + std::to_string(26384 * 100 / total),
      "0 42768 " + std::to_string(42768 * 100 / total),
      "0 " + std::to_string(total) + " 100",
      "end 0",
  };
  EXPECT_EQ(e.transfers, expected);
}

TEST_F(SmtpSession, ConnectionNotesInTheTrail) {
  START_SINK("plain");
  TrailEngine e;
  Prepare(e);
  ASSERT_EQ(e.PerformAction(1), 0) << test_util::Str(e.lastErrorText);
  ASSERT_EQ(e.PerformAction(2), 0);
  const std::string trail = e.Trail();
  EXPECT_EQ(trail.rfind("2 Connecting to mail server.\n2 Connected.\n1 220 ", 0), 0u) << trail;
  EXPECT_NE(trail.find("0 QUIT\n1 221 "), std::string::npos) << trail;
  EXPECT_EQ(trail.substr(trail.rfind("\n2 ") + 1), "2 Disconnected.\n") << trail;
  EXPECT_TRUE(e.errors.empty());
}

// The queue folder: files written with a fixed clock (42 s 123 ms into the
// million-second cycle), replayed against the sink.
class QueueEngine : public TrailEngine {
 public:
  uint64_t NowMicroseconds() const override { return 1700000042123456ull; }
  std::string Identity() const { return std::to_string(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this))); }
};

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

constexpr char kQueuedHeaders[] =
    "To: bo@y.example\r\nFrom: \"Ann\" <ann@x.example>\r\nSubject: Queued\r\n"
    "Date: Tue, 14 Nov 2023 22:13:20 GMT\r\nMessage-Id: <fixed@x.example>\r\n\r\n";

TEST_F(SmtpSession, QueueFilesHoldTheTransactionAndAreReplayedInOrder) {
  START_SINK("plain");
  QueueEngine e;
  Prepare(e);
  const std::string dir = folder_.File("queue");
  ASSERT_TRUE(std::filesystem::create_directory(dir));
  ASSERT_EQ(e.Recipients.AddAddresses("bo@y.example", 0), 0);
  e.Subject.Assign("Queued");
  ASSERT_EQ(e.SetMessageText("one\r\n.dot"), 0);
  ByteString first, second, memory;
  ASSERT_EQ(e.QueueMessage(dir.c_str(), first), 0) << test_util::Str(e.lastErrorText);
  ASSERT_EQ(e.SetMessageText("two"), 0);
  ASSERT_EQ(e.QueueMessage((dir + "/").c_str(), second), 0);
  // The same instance within the same millisecond: the letters count on.
  const std::string stem = dir + "/" + e.Identity() + "l_42123l";
  EXPECT_EQ(test_util::Str(first), stem + "aa.queued");
  EXPECT_EQ(test_util::Str(second), stem + "ab.queued");
  struct stat st {};
  ASSERT_EQ(stat(first.CStr(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(folder_.Read("queue/" + Names(dir)[0]),
            std::string("MAIL FROM:<ann@x.example>\r\nRCPT TO:<bo@y.example>\r\nDATA\r\n") + kQueuedHeaders +
                "one\r\n..dot\r\n.\r\n");
  // "*": the message data alone, no commands and no terminating line.
  ASSERT_EQ(e.QueueMessage("*", memory), 0);
  EXPECT_EQ(test_util::Str(memory), std::string(kQueuedHeaders) + "two\r\n");
  EXPECT_EQ(e.trail.size(), 0u) << e.Trail();

  ASSERT_EQ(e.ProcessQueue(dir.c_str()), 0) << test_util::Str(e.lastErrorText) << e.Trail();
  EXPECT_TRUE(Names(dir).empty());
  EXPECT_EQ(folder_.Read("message.1"),
            std::string("MAIL FROM:ann@x.example\nRCPT TO:bo@y.example\n") + kQueuedHeaders + "one\r\n.dot\r\n");
  EXPECT_EQ(folder_.Read("message.2"),
            std::string("MAIL FROM:ann@x.example\nRCPT TO:bo@y.example\n") + kQueuedHeaders + "two\r\n");
  const std::string trail = e.Trail();
  EXPECT_NE(trail.find("2 Processing queued message file: " + stem + "aa.queued\n0 RSET\n"), std::string::npos)
      << trail;
  EXPECT_NE(trail.find("2 Queued message succesfully sent.\n2 Queue file deleted.\n"), std::string::npos);
  EXPECT_LT(trail.find("ab.queued"), trail.rfind("0 QUIT"));

  // KeepQueue keeps the sent file under ".sent".
  ASSERT_EQ(e.QueueMessage(dir.c_str(), first), 0);
  e.KeepQueue = true;
  ASSERT_EQ(e.ProcessQueue(dir.c_str()), 0);
  EXPECT_EQ(Names(dir), std::vector<std::string>{e.Identity() + "l_42123laa.sent"});
}

// Long header text set through the Subject property, which folds it at
// MaxHeaderLength, goes out as encoded words on every encoded path (no
// 8BITMIME, Charset UTF-8, a queued message): the fold is one blank again
// inside the words, and Python's email package reads back the text set.
TEST_F(SmtpSession, FoldedSubjectsAsPythonReadsThem) {
  std::string greetings;
  for (int i = 0; i < 10; ++i) greetings += "Gr\xc3\xbc\xc3\x9f" "e ";
  struct Case {
    const char* name;
    const char* mode;     // of the sink
    const char* charset;  // Charset
    bool queued;          // QueueMessage, then ProcessQueue
    std::string subject;
    std::string from;     // the display name of From, when not empty
  };
  const Case cases[] = {
      {"no 8BITMIME", "noehlo", "", false, greetings, ""},
      {"Charset UTF-8", "plain", "utf-8", false, greetings, ""},
      {"a queued message", "plain", "", true, greetings, ""},
      {"Charset UTF-8, words after the run", "plain", "utf-8", false, greetings + "Bericht vom Montag", ""},
      {"a long display name", "noehlo", "", false, "Hi", greetings + "M\xc3\xbcller"},
  };
  const std::string script =
      "import sys,email,email.policy,email.header\n"
      "raw=open(sys.argv[1],'rb').read().split(b'\\n',2)[2]\n"
      "m=email.message_from_bytes(raw,policy=email.policy.default)\n"
      // The address parser of the default policy puts a blank between
      // encoded words of a phrase; decode_header reads them as RFC 2047 says.
      "c=email.message_from_bytes(raw)\n"
      "name=str(email.header.make_header(email.header.decode_header(c['From'])))\n"
      "sys.stdout.buffer.write(str(m['Subject']).encode()+b'|'+name.encode())\n";
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    PeerFolder folder;
    PeerProcess sink;
    START_SINK_IN(folder, sink, k.mode);
    TrailEngine e;
    Prepare(e);
    e.Charset.Assign(k.charset);
    ASSERT_EQ(e.SetSubjectHeader(k.subject.c_str()), 0);
    if (!k.from.empty()) {
      ASSERT_EQ(e.SetAddressHeader(e.From, ("\"" + k.from + "\" <ann@x.example>").c_str()), 0);
    }
    const std::string folded = k.from.empty() ? e.Subject.CStr() : e.From.CStr();
    ASSERT_NE(folded.find("\r\n"), std::string::npos) << "the setter folds the text";
    ASSERT_EQ(e.Recipients.AddAddresses("bo@y.example", 0), 0);
    e.SetMessageText("hi");
    if (k.queued) {
      const std::string dir = folder.File("queue");
      ASSERT_TRUE(std::filesystem::create_directory(dir));
      ByteString file;
      ASSERT_EQ(e.QueueMessage(dir.c_str(), file), 0) << test_util::Str(e.lastErrorText);
      ASSERT_EQ(e.ProcessQueue(dir.c_str()), 0) << test_util::Str(e.lastErrorText) << e.Trail();
    } else {
      ASSERT_EQ(e.PerformAction(3), 0) << test_util::Str(e.lastErrorText) << e.Trail();
    }
    const std::string stored = folder.Read("message.1");
    const std::string head = stored.substr(0, stored.find("\r\n\r\n"));
    EXPECT_NE(head.find("=?utf-8?B?"), std::string::npos) << head;
    std::string decoded;
    ASSERT_TRUE(testing_oracle::RunSystemPython(script, stored, &decoded)) << decoded;
    EXPECT_EQ(decoded, k.subject + "|" + (k.from.empty() ? "\"Ann\"" : k.from) + " <ann@x.example>") << head;
  }
}

// Subjects set through the Subject property as a word repeated 1 to 60
// times, with and without a blank at the end, for a server with and without
// 8BITMIME (raw UTF-8 or UTF-8 encoded words): Python's email package reads
// back exactly the text set, its last blank too, wherever the folds and the
// encoded words end. The header writer gives the sweep; two of its subjects
// go through aiosmtpd as well.
TEST_F(SmtpSession, RepeatedWordSubjectsAsPythonReadsThem) {
  // An engine whose server offers 8BITMIME, or not.
  class Engine : public TrailEngine {
   public:
    bool RawEightBitHeaders(bool forSending) const override { return !forSending || eightBit; }
    bool eightBit = false;
  };
  // Words of characters of one, two and three bytes.
  const std::string words[] = {"Gr\xc3\xbc\xc3\x9f" "e", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", "a\xc3\xa9\xe2\x82\xac"};
  auto subject = [](const std::string& word, int times, bool blank) {
    std::string text;
    for (int i = 0; i < times; ++i) text += (i > 0 ? " " : "") + word;
    return blank ? text + " " : text;
  };
  // Each stored message (or header block) with its length before it; Python
  // prints the Subject of each on a line of its own.
  const std::string script =
      "import sys,email,email.policy\n"
      "data=open(sys.argv[1],'rb').read()\n"
      "at=0\n"
      "while at<len(data):\n"
      "  end=data.index(b'\\n',at); n=int(data[at:end]); raw=data[end+1:end+1+n]; at=end+1+n\n"
      "  if raw.startswith(b'MAIL FROM:'): raw=raw.split(b'\\n',2)[2]\n"
      "  m=email.message_from_bytes(raw,policy=email.policy.default)\n"
      "  sys.stdout.buffer.write(str(m['Subject']).encode()+b'\\n')\n";
  std::string batch, expected, names;
  auto add = [&](const std::string& message, const std::string& text, const std::string& name) {
    batch += std::to_string(message.size()) + "\n" + message;
    expected += text + "\n";
    names += name + "\n";
  };
  // Python reads the messages added so far, each Subject compared.
  auto readBack = [&] {
    std::string decoded;
    ASSERT_TRUE(testing_oracle::RunSystemPython(script, batch, &decoded)) << decoded;
    std::istringstream got(decoded), want(expected), name(names);
    std::string a, b, n;
    while (std::getline(want, b) && std::getline(name, n)) {
      ASSERT_TRUE(std::getline(got, a)) << "Python read fewer messages";
      EXPECT_EQ(a, b) << n;
    }
    batch.clear();
    expected.clear();
    names.clear();
  };
  for (const bool eightBit : {false, true}) {
    Engine e;
    ASSERT_EQ(e.Reset(), 1);
    e.eightBit = eightBit;
    for (const std::string& word : words) {
      for (int times = 1; times <= 60; ++times) {
        for (const bool blank : {false, true}) {
          const std::string text = subject(word, times, blank);
          ASSERT_EQ(e.SetSubjectHeader(text.c_str()), 0);
          ASSERT_EQ(e.BuildHeaders(true), 0);
          const std::string block = test_util::Str(e.MessageHeadersString);
          const std::string name =
              word + " x " + std::to_string(times) + (blank ? " with a blank" : "") + (eightBit ? ", 8BITMIME" : "");
          // No line of blanks alone (obsolete syntax, RFC 5322 section 4.2),
          // no line with encoded words above 76 characters (RFC 2047).
          for (std::size_t at = 0, end; (end = block.find("\r\n", at)) != std::string::npos && end > at; at = end + 2) {
            const std::string line = block.substr(at, end - at);
            EXPECT_NE(line.find_first_not_of(" \t"), std::string::npos) << name << "\n" << block;
            if (line.find("=?") != std::string::npos) {
              EXPECT_LE(line.size(), 76u) << name << "\n" << block;
            }
          }
          add(block, text, name);
        }
      }
    }
  }
  readBack();
  // Through the server: a subject whose text fills its last line exactly,
  // without 8BITMIME, and a long one with it.
  struct Session {
    const char* mode;  // of the sink
    std::string subject;
  };
  const Session sessions[] = {
      {"noehlo", subject(words[0], 9, true)},
      {"plain", subject(words[1], 40, true)},
  };
  for (const Session& k : sessions) {
    PeerFolder folder;
    PeerProcess sink;
    START_SINK_IN(folder, sink, k.mode);
    TrailEngine e;
    Prepare(e);
    ASSERT_EQ(e.SetSubjectHeader(k.subject.c_str()), 0);
    ASSERT_EQ(e.Recipients.AddAddresses("bo@y.example", 0), 0);
    e.SetMessageText("hi");
    ASSERT_EQ(e.PerformAction(3), 0) << test_util::Str(e.lastErrorText) << e.Trail();
    add(folder.Read("message.1"), k.subject, std::string("through aiosmtpd, ") + k.mode);
  }
  readBack();
}

TEST_F(SmtpSession, QueueRunStopsAtTheFirstFailureAndReturnsIt) {
  START_SINK("plain");
  QueueEngine e;
  Prepare(e);
  const std::string dir = folder_.File("queue");
  ASSERT_TRUE(std::filesystem::create_directory(dir));
  ByteString name;
  ASSERT_EQ(e.Recipients.AddAddresses("full@y.example", 0), 0);
  ASSERT_EQ(e.QueueMessage(dir.c_str(), name), 0);
  ASSERT_EQ(e.Recipients.AddAddresses("bo@y.example", 0), 0);
  ASSERT_EQ(e.QueueMessage(dir.c_str(), name), 0);
  EXPECT_EQ(e.ProcessQueue(dir.c_str()), VELQUOR_SMTP_ERR_PROTOCOL);
  EXPECT_EQ(test_util::Str(e.lastErrorText), "SMTP protocol error. 452 mailbox full.");
  const std::string id = e.Identity() + "l_42123l";
  EXPECT_EQ(Names(dir), (std::vector<std::string>{id + "aa.failed", id + "ab.queued"}));
  EXPECT_NE(e.Trail().find("2 Error while sending queued file.\n"), std::string::npos);
  EXPECT_FALSE(e.IsConnected());
  EXPECT_TRUE(folder_.Read("message.1").empty());

  // A file that Queue did not write is sent nothing of: text, a transaction
  // without its end, one with another command; the run stops at the first.
  const std::string foreign = folder_.File("foreign");
  ASSERT_TRUE(std::filesystem::create_directory(foreign));
  const char* const texts[] = {"hello world\r\n", "MAIL FROM:<a@x.example>\r\nRCPT TO:<b@y.example>\r\nDATA\r\nx\r\n",
                               "MAIL FROM:<a@x.example>\r\nVRFY b@y.example\r\nDATA\r\nx\r\n.\r\n",
                               "MAIL FROM:<a@x.example>\nRCPT TO:<b@y.example>\nDATA\nx\r\n.\r\n"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const std::string path = foreign + "/1l_1laa.queued";
    ASSERT_EQ(FileHandle::WriteWholeFile(path.c_str(), text, static_cast<int>(std::strlen(text))), 0);
    e.trail.clear();
    EXPECT_EQ(e.ProcessQueue(foreign.c_str()), 302);
    EXPECT_EQ(test_util::Str(e.lastErrorText), "Not a queue file of this mailer: " + path + ".");
    EXPECT_EQ(Names(foreign), std::vector<std::string>{"1l_1laa.failed"});
    std::filesystem::remove(foreign + "/1l_1laa.failed");
    for (const std::string& line : e.trail) EXPECT_TRUE(line.rfind("0 ", 0) != 0 || line == "0 EHLO client.example" || line == "0 QUIT") << line;
  }

  // An empty folder still connects and disconnects; a missing one is refused.
  const std::string empty = folder_.File("empty");
  ASSERT_TRUE(std::filesystem::create_directory(empty));
  e.trail.clear();
  EXPECT_EQ(e.ProcessQueue(empty.c_str()), 0);
  EXPECT_NE(e.Trail().find("0 QUIT"), std::string::npos);
  EXPECT_EQ(e.ProcessQueue(folder_.File("missing").c_str()), 302);
  EXPECT_EQ(test_util::Str(e.lastErrorText), "Can't open queue folder");
  EXPECT_EQ(e.QueueMessage(folder_.File("missing").c_str(), name), 302);
  EXPECT_EQ(test_util::Str(e.lastErrorText), "Can't open queue file [No such file or directory].");
  // The send checks hold for a queued message too.
  e.From.Clear();
  EXPECT_EQ(e.QueueMessage(dir.c_str(), name), VELQUOR_SMTP_ERR_NO_SENDER);
  EXPECT_EQ(Names(dir).size(), 2u);
}

// A queue file that holds more after its transaction's "." (a second
// transaction, lines with a lone dot, bare LFs): everything up to the end of
// the file is the one message's data, so the server stores one message and
// never sees the second MAIL FROM or RCPT TO as commands.
TEST_F(SmtpSession, AQueueFileIsOneTransactionWhateverFollowsItsDot) {
  START_SINK("plain");
  QueueEngine e;
  Prepare(e);
  const std::string dir = folder_.File("queue");
  ASSERT_TRUE(std::filesystem::create_directory(dir));
  const std::string file =
      "MAIL FROM:<ann@x.example>\r\nRCPT TO:<bo@y.example>\r\nDATA\r\nSubject: one\r\n\r\nbody\r\n..kept\r\n"
      ".\r\nMAIL FROM:<mallory@x.example>\r\nRCPT TO:<victim@y.example>\r\nDATA\r\nSubject: two\r\n\r\n"
      "bare\n.\n.x\r\nend\r\n.\r\n";
  const std::string path = dir + "/1l_1laa.queued";
  ASSERT_EQ(FileHandle::WriteWholeFile(path.c_str(), file.data(), static_cast<int>(file.size())), 0);
  ASSERT_EQ(e.ProcessQueue(dir.c_str()), 0) << test_util::Str(e.lastErrorText) << e.Trail();
  EXPECT_EQ(folder_.Read("message.1"),
            "MAIL FROM:ann@x.example\nRCPT TO:bo@y.example\nSubject: one\r\n\r\nbody\r\n.kept\r\n.\r\n"
            "MAIL FROM:<mallory@x.example>\r\nRCPT TO:<victim@y.example>\r\nDATA\r\nSubject: two\r\n\r\n"
            "bare\r\n.\r\n.x\r\nend\r\n");
  EXPECT_FALSE(std::filesystem::exists(folder_.File("message.2")));
  const std::string trail = e.Trail();
  EXPECT_EQ(trail.find("mallory"), std::string::npos) << trail;
  EXPECT_NE(trail.find("2 Queued message succesfully sent.\n"), std::string::npos) << trail;
}

// What goes out after DATA, one string per write, from the engine's
// recording of its traffic.
std::vector<std::string> WritesAfterData(const SocketComponentBase& e) {
  const std::string all = e.recordedText.CStr();
  const std::string sent = "\r\nexpect -exact \"";
  std::vector<std::string> writes;
  size_t at = all.find(sent + "DATA\r\n\"");
  if (at == std::string::npos) return writes;
  for (at = all.find(sent, at + 1); at != std::string::npos; at = all.find(sent, at + 1)) {
    const size_t start = at + sent.size();
    const size_t end = std::min(all.find(sent, start), all.find("\r\nsend -", start));
    const std::string entry = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    writes.push_back(entry.substr(0, entry.rfind("\"\r\n")));
  }
  return writes;
}

// A small message leaves in one write with its end, so that with Nagle on
// (the default) no piece of it waits for the server's delayed ACK; the
// same for the mailers, whose MIME body comes from a temporary file, and
// for a queued message replayed from its file. All with AuthMechanism 0
// (the default) and no credentials: no AUTH.
TEST_F(SmtpSession, ASmallMessageGoesOutInOneWriteWithItsEnd) {
  START_SINK("plain");
  const std::string attachment = folder_.File("notes.txt");
  ASSERT_EQ(FileHandle::WriteWholeFile(attachment.c_str(), "line one\r\n", 10), 0);
  struct Case {
    const char* name;
    std::unique_ptr<SmtpClientEngine> engine;
    std::function<void(SmtpClientEngine&)> prepare;
    const char* part;  // a line the message holds
    std::function<int(SmtpClientEngine&)> send;
  };
  Case cases[] = {
      {"SMTP", std::make_unique<SmtpClientEngine>(), [](SmtpClientEngine& e) { e.SetMessageText("A short note."); },
       "\r\nA short note.\r\n", [](SmtpClientEngine& e) { return e.PerformAction(3); }},
      {"FileMailer with an attachment", std::make_unique<FileMailerEngine>(),
       [&](SmtpClientEngine& e) {
         auto& m = static_cast<FileMailerEngine&>(e);
         m.TempFilePath.Assign(folder_.Path().c_str());
         m.SetMessageText("A short note.");
         ASSERT_EQ(m.AddAttachment(attachment.c_str()), 0);
       },
       "\r\nline one\r\n", [](SmtpClientEngine& e) { return static_cast<FileMailerEngine&>(e).PerformMailerAction(1); }},
      {"HTMLMailer", std::make_unique<HtmlMailerEngine>(),
       [&](SmtpClientEngine& e) {
         auto& m = static_cast<HtmlMailerEngine&>(e);
         m.TempFilePath.Assign(folder_.Path().c_str());
         ASSERT_EQ(m.SetMessageHtml("<p>A short note.</p>"), 0);
       },
       "\r\n<p>A short note.</p>\r\n",
       [](SmtpClientEngine& e) { return static_cast<HtmlMailerEngine&>(e).PerformHtmlAction(1); }},
  };
  for (Case& k : cases) {
    SCOPED_TRACE(k.name);
    SmtpClientEngine& e = *k.engine;
    Prepare(e);
    e.AuthMechanism = 0;
    e.RecordToString = true;
    ASSERT_EQ(e.Recipients.AddAddresses("bo@y.example", 0), 0);
    e.Subject.Assign("Small");
    k.prepare(e);
    ASSERT_EQ(e.PerformAction(1), 0) << test_util::Str(e.lastErrorText);
    EXPECT_EQ(std::string(e.recordedText.CStr()).find("expect -exact \"AUTH"), std::string::npos);
    ASSERT_EQ(k.send(e), 0) << test_util::Str(e.lastErrorText);
    const std::vector<std::string> writes = WritesAfterData(e);
    ASSERT_EQ(writes.size(), 1u) << e.recordedText.CStr();
    EXPECT_EQ(writes[0].rfind("To: bo@y.example\r\n", 0), 0u) << writes[0];
    EXPECT_NE(writes[0].find(k.part), std::string::npos) << writes[0];
    EXPECT_EQ(writes[0].substr(writes[0].size() - 5), "\r\n.\r\n") << writes[0];
    EXPECT_EQ(e.PerformAction(2), 0);
  }
  QueueEngine q;
  Prepare(q);
  const std::string dir = folder_.File("queue");
  ASSERT_TRUE(std::filesystem::create_directory(dir));
  ASSERT_EQ(q.Recipients.AddAddresses("bo@y.example", 0), 0);
  ASSERT_EQ(q.SetMessageText("A queued note."), 0);
  ByteString name;
  ASSERT_EQ(q.QueueMessage(dir.c_str(), name), 0) << test_util::Str(q.lastErrorText);
  q.RecordToString = true;
  ASSERT_EQ(q.ProcessQueue(dir.c_str()), 0) << test_util::Str(q.lastErrorText) << q.Trail();
  // The message, then the QUIT that ends the run.
  const std::vector<std::string> writes = WritesAfterData(q);
  ASSERT_EQ(writes.size(), 2u) << q.recordedText.CStr();
  EXPECT_NE(writes[0].find("\r\nA queued note.\r\n.\r\n"), std::string::npos) << writes[0];
  EXPECT_EQ(writes[0].substr(writes[0].size() - 5), "\r\n.\r\n") << writes[0];
}

}  // namespace
}  // namespace velquor

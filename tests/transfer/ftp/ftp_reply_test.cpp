/*
 * Checks the text side of the FTP client on fixed strings: how a reply is collected line by line,
 * how an address and port are read out of PASV and EPSV replies, how PORT and EPRT arguments are
 * written, and how the next local port is picked from a range list. Most tests walk a table of
 * cases, with SCOPED_TRACE naming the failing row. Reply reading is stateful, so Begin comes
 * before Feed for each reply; the address and port tests pass whatever they need in each call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/client/listening_data_socket.h"
#include "transfer/ftp/ftp_data_address.h"
#include "transfer/ftp/ftp_reply_reader.h"

namespace velquor::ftp {
namespace {

struct ReplyCase {
  const char* name;
  std::vector<const char*> lines;
  bool acceptPreliminary;
  bool abort;
  ReplyReader::Step last;
  // Lines consumed before the reader stopped asking for more. It is below lines.size() when the
  // reply ends early, as with the "junk" left unread after "220 ready".
  size_t linesUsed;
  const char* finalLine;
  // Inner lines only, each ended by CRLF: the opening line, the closing line and empty lines are
  // left out.
  const char* multiLine;
};

TEST(FtpReplyReader, RepliesEndWhereTheyShould) {
  using S = ReplyReader::Step;
  // A multi-line reply ends only at its own code followed by a space or by nothing, so "220 not
  // the end" inside a 230 reply is kept as text. A 150 is passed over unless preliminaries are
  // accepted, and a 426 is passed over only when an abort is pending, so that the 226 behind it
  // becomes the final line.
  const ReplyCase cases[] = {
      {"single", {"220 ready"}, false, false, S::kAccepted, 1, "220 ready", ""},
      {"multi-line greeting",
       {"220-Welcome", "220-second", " indented", "", "220 ready", "junk"},
       false, false, S::kAccepted, 5, "220 ready", "220-second\r\n indented\r\n"},
      {"final with bare code", {"211-Features", " MLST", "211"}, false, false, S::kAccepted, 3, "211", " MLST\r\n"},
      {"other code inside", {"230-hello", "220 not the end", "230 done"}, false, false, S::kAccepted, 3, "230 done",
       "220 not the end\r\n"},
      {"preliminary skipped", {"150 opening", "226 done"}, false, false, S::kAccepted, 2, "226 done", ""},
      {"preliminary accepted", {"150 opening", "226 done"}, true, false, S::kAccepted, 1, "150 opening", ""},
      {"331 goes on", {"331 password"}, false, false, S::kAccepted, 1, "331 password", ""},
      {"426 after ABOR", {"426 aborted", "226 abort ok"}, false, true, S::kAccepted, 2, "226 abort ok", ""},
      {"426 without ABOR", {"426 aborted", "226 abort ok"}, false, false, S::kRefused, 1, "426 aborted", ""},
      {"550", {"550 no such file"}, false, false, S::kRefused, 1, "550 no such file", ""},
      {"garbage", {"hello"}, false, false, S::kUnreadable, 1, "hello", ""},
      {"code out of range", {"9xx what"}, false, false, S::kUnreadable, 1, "9xx what", ""},
      {"code cut short", {"22"}, false, false, S::kUnreadable, 1, "22", ""},
      {"unterminated", {"220-a", "220-b"}, false, false, S::kMore, 2, "", "220-b\r\n"},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    ReplyReader reader;
    reader.Begin(c.acceptPreliminary, c.abort);
    S step = S::kMore;
    size_t used = 0;
    // Stops at the first step other than kMore, as the engine must not read into the next reply.
    while (used < c.lines.size() && step == S::kMore) {
      step = reader.Feed(c.lines[used], static_cast<int>(strlen(c.lines[used])));
      ++used;
    }
    EXPECT_EQ(step, c.last);
    EXPECT_EQ(used, c.linesUsed);
    EXPECT_STREQ(reader.FinalLine().CStr(), c.finalLine);
    EXPECT_STREQ(reader.MultiLineText().CStr(), c.multiLine);
  }
}

TEST(FtpReplyReader, SingleLineKeepsTheLastMultiLineText) {
  ReplyReader reader;
  reader.Begin(false, false);
  reader.Feed("220-a", 5);
  reader.Feed("inner", 5);
  reader.Feed("220 b", 5);
  // Begin starts a new reply but leaves the collected text alone, and a single-line reply doesn't
  // replace it.
  reader.Begin(false, false);
  EXPECT_EQ(reader.Feed("200 ok", 6), ReplyReader::Step::kAccepted);
  EXPECT_STREQ(reader.MultiLineText().CStr(), "inner\r\n");
}

TEST(FtpDataAddress, PasvReplies) {
  struct {
    const char* reply;
    // 16 bits wide, so 65537 wraps to 1 and that row yields port 1 * 256 + 1 = 257.
    int16_t n[6];
    // Fifth number times 256 plus the sixth: 19 * 256 + 137 = 5001. It is 0 when either is above
    // 255, though the numbers themselves are kept as parsed; missing or empty fields count as 0.
    int port;
  } cases[] = {
      {"227 Entering Passive Mode (192,168,1,5,19,137)", {192, 168, 1, 5, 19, 137}, 5001},
      {"227 =127,0,0,1,4,1", {127, 0, 0, 1, 4, 1}, 1025},
      {"227 (1,2,3", {1, 2, 3, 0, 0, 0}, 0},
      {"227 (1,2,3,4,,9)", {1, 2, 3, 4, 0, 9}, 9},
      {"227 (1,2,3,4,999,1)", {1, 2, 3, 4, 999, 1}, 0},
      {"227 (1,2,3,4,1,256)", {1, 2, 3, 4, 1, 256}, 0},
      {"227 (1,2,3,4,65537,1)", {1, 2, 3, 4, 1, 1}, 257},
      {"227", {0, 0, 0, 0, 0, 0}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    const PasvNumbers numbers = ParsePasvReply(c.reply, static_cast<int>(strlen(c.reply)));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(numbers.n[i], c.n[i]) << i;
    EXPECT_EQ(numbers.Port(), c.port);
  }
}

TEST(FtpDataAddress, PassiveHostStaysOnTheControlHost) {
  const char* reply = "227 Entering Passive Mode (203,0,113,9,19,137)";
  const PasvNumbers numbers = ParsePasvReply(reply, static_cast<int>(strlen(reply)));
  ByteString host;
  // Either flag alone keeps the control connection's host. Only with both off is the host built
  // from the first four numbers of the reply.
  ASSERT_EQ(ChooseDataAddress("198.51.100.1", numbers, true, false, host), 0);
  EXPECT_STREQ(host.CStr(), "198.51.100.1");
  ASSERT_EQ(ChooseDataAddress("198.51.100.1", numbers, false, true, host), 0);
  EXPECT_STREQ(host.CStr(), "198.51.100.1");
  ASSERT_EQ(ChooseDataAddress("198.51.100.1", numbers, false, false, host), 0);
  EXPECT_STREQ(host.CStr(), "203.0.113.9");
}

// The port must lie in 1 to 65535 between "|" delimiters inside closed parentheses. A host is
// reported only if the protocol field before it is filled, so "ignored" is dropped.
TEST(FtpDataAddress, EpsvReplies) {
  struct {
    const char* text;
    int rc;
    const char* host;
    int port;
  } cases[] = {
      {" Entering Extended Passive Mode (|||6446|)", 0, "", 6446},
      {" (|2|::1|6446|)", 0, "::1", 6446},
      {" (|1|127.0.0.1|21000|) trailing", 0, "127.0.0.1", 21000},
      {" (||ignored|7|)", 0, "", 7},
      {" (!!!6446!)", kBadEpsvCode, "", 0},
      {" |||6446|", kBadEpsvCode, "", 0},
      {" (|||6446|", kBadEpsvCode, "", 0},
      {" (|||0|)", kBadEpsvCode, "", 0},
      {" (|||65536|)", kBadEpsvCode, "", 0},
      {" (|||x|)", kBadEpsvCode, "", 0},
      {" (||6446)", kBadEpsvCode, "", 0},
      {" ()", kBadEpsvCode, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Preset to values no case expects, which proves that a failed parse also overwrites both
    // outputs, with an empty host and port 0.
    ByteString host("stale");
    int port = -1;
    EXPECT_EQ(ParseEpsvReply(c.text, static_cast<int>(strlen(c.text)), host, port), c.rc);
    EXPECT_STREQ(host.CStr(), c.host);
    EXPECT_EQ(port, c.port);
  }
}

TEST(FtpDataAddress, ActiveArguments) {
  ByteString out;
  FormatPortArgument("10.0.0.7", 50010, out);
  // The port is split into high and low byte: 195 * 256 + 90 = 50010.
  EXPECT_STREQ(out.CStr(), "10,0,0,7,195,90");
  // The zone "%en0" is cut off, since it has meaning only on the local machine. Each call replaces
  // what out held before.
  FormatEprtArgument("fe80::1%en0", true, 50010, out);
  EXPECT_STREQ(out.CStr(), "|2|fe80::1|50010|");
  FormatEprtArgument("127.0.0.1", false, 50010, out);
  EXPECT_STREQ(out.CStr(), "|1|127.0.0.1|50010|");
}

TEST(FtpDataAddress, PortRangeWalk) {
  std::vector<int> walk;
  int last = 0;
  // Each result is fed back as the last port; 0 starts at the head of the list, and after the end
  // the walk wraps round to 5000.
  for (int i = 0; i < 4; ++i) walk.push_back(last = ListeningDataSocket::NextPortInRange("5000-5002", last));
  EXPECT_EQ(walk, (std::vector<int>{5000, 5001, 5002, 5000}));
  walk.clear();
  last = 0;
  for (int i = 0; i < 5; ++i) walk.push_back(last = ListeningDataSocket::NextPortInRange(" 7000 , ,6000 - 6001", last));
  EXPECT_EQ(walk, (std::vector<int>{7000, 7000, 7000, 7000, 7000}));
  EXPECT_EQ(ListeningDataSocket::NextPortInRange("6000-6001, 7000", 6001), 7000);
  EXPECT_EQ(ListeningDataSocket::NextPortInRange("6000-6001, 7000", 7000), 6000);
  // A list that holds no port gives -1, not 0.
  EXPECT_EQ(ListeningDataSocket::NextPortInRange("", 0), -1);
  EXPECT_EQ(ListeningDataSocket::NextPortInRange(" , ", 0), -1);
}

}  // namespace
}  // namespace velquor::ftp

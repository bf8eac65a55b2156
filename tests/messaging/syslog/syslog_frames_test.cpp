// Stream framing of syslog messages: the frames sent for each delimiter, and
// the per-peer reassembly with its bounds and framing errors.
#include "messaging/syslog/syslog_frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velquor {
namespace {

// Notes every call of the reassembler as text, frames as "address:port=message". The default
// stopAfter of -1 never equals a frame count, so OnFrame then always returns 0.
struct Recorder : SyslogFrameSink {
  std::vector<std::string> frames;
  std::vector<std::string> errors;
  int stopAfter = -1;
  int OnFrame(const char* message, int length, const char* address, int port) override {
    frames.push_back(std::string(address) + ":" + std::to_string(port) + "=" + std::string(message, length));
    // Any nonzero value would stop the loop; 7 is recognizable when OnPeerData hands it back.
    return static_cast<int>(frames.size()) == stopAfter ? 7 : 0;
  }
  void OnFramingError(int code, const char* text) override {
    errors.push_back(std::to_string(code) + " " + text);
  }
};

TEST(SyslogFrames, FramesForEachDelimiter) {
  // Delimiters outside 0 to 4, here 9 and -1, give the octet-counted form like 0. The zero-byte
  // case needs an explicit length of 6 to keep its terminator.
  const struct {
    int delimiter;
    std::string frame;
  } cases[] = {{0, "5 hello"}, {1, "hello\r"}, {2, "hello\n"}, {3, "hello\r\n"},
               {4, std::string("hello\0", 6)}, {9, "5 hello"}, {-1, "5 hello"}};
  for (const auto& c : cases) {
    ByteString out;
    ASSERT_EQ(FrameSyslogMessage("hello", 5, c.delimiter, out), 0);
    EXPECT_EQ(std::string(out.Data(), out.Length()), c.frame) << c.delimiter;
  }
}

struct ReassemblyCase {
  const char* name;
  std::vector<std::string> pieces;  // arriving one after another from one peer
  std::vector<std::string> frames;  // messages delivered
  int pending;                      // bytes left waiting
  int errors;
};

TEST(SyslogFrames, Reassembly) {
  const std::string nul(1, '\0');
  // In "3 abc4 de" the count 3 takes "abc", and the 4 bytes "4 de" stay pending, prefix included.
  // A framing error drops what was waiting, so those cases end with 0 pending.
  const ReassemblyCase cases[] = {
      {"two CRLF frames in one piece", {"a\r\nb\r\n"}, {"a", "b"}, 0, 0},
      {"each delimiter", {"a\rb\nc" + nul + "d\r\n"}, {"a", "b", "c", "d"}, 0, 0},
      {"octet count split", {"5 he", "l", "lo"}, {"hello"}, 0, 0},
      {"octet count split in the digits", {"1", "1 hello world"}, {"hello world"}, 0, 0},
      {"octet count then rest waits", {"3 abc4 de"}, {"abc"}, 4, 0},
      {"leading 0 is delimited", {"0 x\n"}, {"0 x"}, 0, 0},
      {"empty frames skipped", {"\n\n\r\na\n", "\n" + nul + "b\n"}, {"a", "b"}, 0, 0},
      {"only empty frames", {"\r\n\r\n"}, {}, 0, 0},
      {"no terminator yet", {"abc"}, {}, 3, 0},
      {"digits then a letter", {"12x hello"}, {}, 0, 1},
      {"too many digits", {"123456 x"}, {}, 0, 1},
      {"count above the frame cap", {"99999 x"}, {}, 0, 1},
      {"delimited frame above the cap", {std::string(kSyslogMaxFrame + 1, 'a')}, {}, 0, 1},
      {"recovers after an error", {"9x", "ok\n"}, {"ok"}, 0, 1},
  };
  for (const ReassemblyCase& c : cases) {
    SCOPED_TRACE(c.name);
    SyslogFrameReassembler r;
    Recorder sink;
    for (const std::string& piece : c.pieces) {
      // Framing errors reach the sink and not the return value, which stays 0 in the error cases
      // too.
      EXPECT_EQ(r.OnPeerData(piece.data(), static_cast<int>(piece.size()), "127.0.0.1", 40000, sink), 0);
    }
    std::vector<std::string> want;
    for (const std::string& f : c.frames) want.push_back("127.0.0.1:40000=" + f);
    EXPECT_EQ(sink.frames, want);
    EXPECT_EQ(r.PendingBytes("127.0.0.1", 40000), c.pending);
    EXPECT_EQ(static_cast<int>(sink.errors.size()), c.errors);
  }
}

TEST(SyslogFrames, ErrorTextPeersAndStop) {
  SyslogFrameReassembler r;
  Recorder sink;
  r.OnPeerData("12x hello", 9, "::1", 5, sink);
  ASSERT_EQ(sink.errors.size(), 1u);
  EXPECT_EQ(sink.errors[0], "-1 Received invalid log message '12x hello', ignore it.");

  // Interleaved partial frames of two peers are kept apart by address and port.
  Recorder two;
  // Port 1000 sends a counted frame and port 1001 a delimited one. Mixed into one buffer, "second"
  // would complete the 5 bytes that "fir" began.
  r.OnPeerData("5 fir", 5, "127.0.0.1", 1000, two);
  r.OnPeerData("second", 6, "127.0.0.1", 1001, two);
  r.OnPeerData("st", 2, "127.0.0.1", 1000, two);
  r.OnPeerData("\n", 1, "127.0.0.1", 1001, two);
  EXPECT_EQ(two.frames, (std::vector<std::string>{"127.0.0.1:1000=first", "127.0.0.1:1001=second"}));

  // A nonzero result of the sink stops the loop; the rest waits.
  Recorder stop;
  stop.stopAfter = 1;
  // The frame "a" counts as consumed although the sink answered 7, so just the 2 bytes of "b\n"
  // remain until DropPeer discards them.
  EXPECT_EQ(r.OnPeerData("a\nb\n", 4, "10.0.0.1", 1, stop), 7);
  EXPECT_EQ(stop.frames.size(), 1u);
  EXPECT_EQ(r.PendingBytes("10.0.0.1", 1), 2);
  r.DropPeer("10.0.0.1", 1);
  EXPECT_EQ(r.PendingBytes("10.0.0.1", 1), 0);
}

}  // namespace
}  // namespace velquor

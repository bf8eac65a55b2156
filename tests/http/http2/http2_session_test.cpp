// The session's text tables as the status line and the error texts use
// them, the keepalive PING payload, answers to frames read while a DATA
// frame is half written, and a response read while allocations fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "foundation/core/memory.h"
#include "http/http2/http2_connection.h"
#include "http/http2/http2_frames.h"
#include "http/http2/http2_session.h"

namespace velquor {
namespace {

TEST(Http2SessionTexts, ReasonPhrasesErrorNamesAndStates) {
  const struct {
    int code;
    const char* phrase;
  } phrases[] = {{200, "OK"},
                 {207, "Multi-Status"},
                 {306, "Switch Proxy"},
                 {308, "Unknown"},
                 {418, "Unknown"},
                 {421, "There are too many connections from your internet address"},
                 {449, "Retry With"},
                 {451, "Unavailable For Legal Reasons"},
                 {508, "Unknown"},
                 {510, "Not Extended"},
                 {0, "Unknown"}};
  for (const auto& p : phrases) EXPECT_STREQ(Http2Session::StatusReasonPhrase(p.code), p.phrase) << p.code;
  Http2Session session;
  EXPECT_STREQ(session.ErrorCodeName(0), "0x0 (INTERNAL_ERROR)");
  EXPECT_STREQ(session.ErrorCodeName(8), "0x8 (CANCEL)");
  EXPECT_STREQ(session.ErrorCodeName(13), "0xd (HTTP_1_1_REQUIRED)");
  EXPECT_STREQ(session.ErrorCodeName(14), "0xe (INTERNAL_ERROR)");
  EXPECT_STREQ(Http2Session::ErrorCodeDescription(7), "The endpoint refues the stream.");
  EXPECT_STREQ(Http2Session::ErrorCodeDescription(99), "The endpoint encountered an unexpected internal error.");
  EXPECT_STREQ(Http2Session::StateName(kHttp2HalfClosedLocal), "HALFCLOSED_LOCAL");
  EXPECT_STREQ(Http2Session::StateName(7), "UNKNOWN");
  EXPECT_STREQ(Http2Session::FrameTypeName(3), "RstSteamFrame");
  EXPECT_STREQ(Http2Session::FrameTypeName(10), "UnKnownFrame");
  EXPECT_STREQ(session.FormatError("a {0} b {1} c {0}", "x", "y"), "a x b y c x");
}

// Records what the connection writes.
struct Wire final : Http2Host {
  int Http2Send(const char* data, int length) override { return bytes.AppendBytes(data, length); }
  int Http2SendInBlocks(const char* data, int length, int, int) override { return bytes.AppendBytes(data, length); }
  int Http2ProcessEvents() override { return 0; }
  int Http2Event(int32_t, const PackedStringList*) override { return 0; }
  int Http2ResponseBody(const char*, int length) override {
    body += length;
    return 0;
  }
  int Http2EndResponse() override {
    ++ended;
    return 0;
  }
  void Http2Log(int, const char*, const char*) override {}
  int32_t Http2LogLevel() override { return logLevel; }
  int32_t Http2WriteBlockSize() override { return 0; }
  bool Http2Interrupted() override { return false; }
  ByteString bytes;
  int64_t body = 0;
  int ended = 0;
  int32_t logLevel = 0;
};

TEST(Http2SessionTexts, KeepalivePingCarriesTheClockAsHex) {
  Wire wire;
  Http2Connection connection;
  connection.Engine = &wire;
  const int64_t before = Http2Connection::MillisecondClock();
  ASSERT_EQ(connection.Session.SendKeepalivePing(), 0);
  const int64_t after = Http2Connection::MillisecondClock();
  ASSERT_EQ(wire.bytes.Length(), 9 + 8);
  const std::string payload(wire.bytes.Data() + 9, 8);
  const int64_t sent = std::stoll(payload, nullptr, 16);
  EXPECT_EQ(payload.find_first_not_of("0123456789ABCDEF"), std::string::npos) << payload;
  EXPECT_TRUE(sent >= before && sent <= after) << payload;
  // Interval 0: nothing is due.
  wire.bytes.Clear();
  EXPECT_EQ(connection.CheckKeepalive(), 0);
  EXPECT_EQ(wire.bytes.Length(), 0);
}

std::string Frame(int type, int flags, uint32_t stream, const std::string& payload) {
  const size_t n = payload.size();
  std::string frame = {static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n),
                       static_cast<char>(type), static_cast<char>(flags)};
  for (int shift = 24; shift >= 0; shift -= 8) frame += static_cast<char>(stream >> shift);
  return frame + payload;
}

// A server's answer to a GET with a frame of every type the client reads
// (HEADERS ":status 200" as one indexed field, then CONTINUATION-free DATA
// larger than a string's inline room): under every allocation that fails
// the frames answer 200, never anything else, and with memory enough the
// whole response arrives.
TEST(Http2SessionMemory, FramesReadWhileAllocationsFailAnswerOutOfMemory) {
  const std::string body(300, 'b');
  const std::string in = Frame(kHttp2Settings, 0, 0, std::string("\0\3\0\0\0\144", 6)) +
                         Frame(kHttp2Settings, 1, 0, "") + Frame(kHttp2Ping, 0, 0, "12345678") +
                         Frame(kHttp2WindowUpdate, 0, 0, std::string("\0\0\x10\0", 4)) +
                         Frame(kHttp2Priority, 0, 3, std::string("\0\0\0\1\x10", 5)) +
                         Frame(kHttp2Headers, kHttp2FlagEndHeaders, 1, "\x88") + Frame(kHttp2Data, 0, 1, body) +
                         Frame(kHttp2Data, kHttp2FlagEndStream, 1, "") +
                         Frame(kHttp2GoAway, 0, 0, std::string("\0\0\0\1\0\0\0\0", 8) + std::string(200, 'd')) +
                         Frame(kHttp2RstStream, 0, 5, std::string("\0\0\0\x08", 4));
  PackedStringList fields;
  for (const char* item : {":method", "GET", ":scheme", "https", ":path", "/", ":authority", "peer.test"}) {
    fields.AppendText(item);
  }
  int failures = 0;
  for (long n = 0;; ++n) {
    ASSERT_LT(n, 5000) << "the frames never got through";
    Wire wire;
    wire.logLevel = 3;  // the frame log lines allocate too
    Http2Connection connection;
    connection.Engine = &wire;
    ASSERT_EQ(connection.Start(), 0);
    ASSERT_EQ(connection.OpenStream(fields, true), 0);
    memory_test_seam::FailAfter(n);
    const int rc = connection.ReceiveData(in.data(), static_cast<int>(in.size()));
    memory_test_seam::Reset();
    if (rc == 0) {
      EXPECT_EQ(wire.body, static_cast<int64_t>(body.size()));
      EXPECT_EQ(wire.ended, 1);
      break;
    }
    ++failures;
    EXPECT_EQ(rc, kOutOfMemory) << "allocation " << n;
  }
  EXPECT_GT(failures, 0);
}

// A write that waits reads meanwhile (the engine's wait step): here the
// server's PING, a SETTINGS with a new initial window and a WINDOW_UPDATE
// arrive between two blocks of a DATA frame, as a bandwidth-probing server
// sends them during an upload. The answers follow the frame, which goes out
// whole, and the new initial window moves the stream's send window.
struct WaitingWire final : Http2Host {
  int Http2Send(const char* data, int length) override { return bytes.AppendBytes(data, length); }
  int Http2SendInBlocks(const char* data, int length, int blockSize, int) override {
    for (int at = 0; at < length; at += blockSize) {
      if (bytes.AppendBytes(data + at, std::min(blockSize, length - at)) != 0) return kOutOfMemory;
      if (at == 0 && !arriving.empty()) {
        const std::string in = std::move(arriving);
        arriving.clear();
        if (const int rc = connection->ReceiveData(in.data(), static_cast<int>(in.size())); rc != 0) return rc;
      }
    }
    return 0;
  }
  int Http2ProcessEvents() override { return 0; }
  int Http2Event(int32_t, const PackedStringList*) override { return 0; }
  int Http2ResponseBody(const char*, int) override { return 0; }
  int Http2EndResponse() override { return 0; }
  void Http2Log(int, const char*, const char*) override {}
  int32_t Http2LogLevel() override { return 0; }
  int32_t Http2WriteBlockSize() override { return 1000; }
  bool Http2Interrupted() override { return false; }
  Http2Connection* connection = nullptr;
  std::string arriving;
  ByteString bytes;
};

TEST(Http2SessionUpload, FramesAnsweredDuringAWriteFollowIt) {
  WaitingWire wire;
  Http2Connection connection;
  connection.Engine = &wire;
  wire.connection = &connection;
  ASSERT_EQ(connection.Start(), 0);
  PackedStringList fields;
  for (const char* item : {":method", "POST", ":scheme", "http", ":path", "/", ":authority", "peer.test"}) {
    fields.AppendText(item);
  }
  ASSERT_EQ(connection.OpenStream(fields, false), 0);
  wire.bytes.Clear();
  wire.arriving = Frame(kHttp2Ping, 0, 0, "probe-01") +
                  Frame(kHttp2Settings, 0, 0, std::string("\0\4\0\x01\0\0", 6)) +
                  Frame(kHttp2WindowUpdate, 0, 0, std::string("\0\x01\0\0", 4));
  const std::string body(5000, 'u');
  ASSERT_EQ(connection.Session.SendData(body.data(), static_cast<int>(body.size()), true), 0);
  const std::string expected = Frame(kHttp2Data, kHttp2FlagEndStream, 1, body) +
                               Frame(kHttp2Ping, kHttp2FlagAck, 0, "probe-01") + Frame(kHttp2Settings, kHttp2FlagAck, 0, "");
  EXPECT_EQ(std::string(wire.bytes.Data(), static_cast<size_t>(wire.bytes.Length())), expected);
  EXPECT_EQ(connection.Session.SendWindow, 65536 - 5000);
  EXPECT_EQ(connection.SendWindow, 65535 + 65536 - 5000);
}

}  // namespace
}  // namespace velquor

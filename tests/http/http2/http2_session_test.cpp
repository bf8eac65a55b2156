// The session's text tables as the status line and the error texts use
// them, and the keepalive PING payload.
#include <gtest/gtest.h>

#include <string>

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
  int Http2ResponseBody(const char*, int) override { return 0; }
  int Http2EndResponse() override { return 0; }
  void Http2Log(int, const char*, const char*) override {}
  int32_t Http2LogLevel() override { return 0; }
  int32_t Http2WriteBlockSize() override { return 0; }
  bool Http2Interrupted() override { return false; }
  ByteString bytes;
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

}  // namespace
}  // namespace velquor

// The ping's bytes: the echo payload, the reading of echo replies and
// destination-unreachable messages of both families, the unreachable texts,
// MAC address texts and the wake-on-LAN pattern.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/icmp/ping_reply.h"

namespace velquor {
namespace {

// Each check works on buffers in memory: a payload written by BuildPingPayload is fed back through
// ReadPingAnswer, once as the whole body of an echo reply and once behind the headers of an
// unreachable message. The id in the first four bytes ties an answer to its request, and the stamp
// in the next four travels with it. The unreachable texts, MAC address texts and wake-on-LAN
// pattern are checked on their own and share no state.
TEST(PingReply, PayloadCarriesIdAndStampAsFarAsItReaches) {
  const int32_t id = 0x01020304;
  const uint32_t stamp = 0xA0B0C0D0u;
  // Copied with memcpy, so the expected bytes follow the machine's own byte order: on a
  // little-endian one the id reads 04 03 02 01.
  uint8_t expectHead[8];
  std::memcpy(expectHead, &id, 4);
  std::memcpy(expectHead + 4, &stamp, 4);
  for (int length : {0, 3, 4, 8, 60}) {
    // The extra 0xEE byte is a guard behind the payload; it also gives length 0 a real buffer.
    std::vector<uint8_t> payload(static_cast<size_t>(length) + 1, 0xEE);
    BuildPingPayload(id, stamp, payload.data(), length);
    for (int i = 0; i < length; ++i) EXPECT_EQ(payload[i], i < 8 ? expectHead[i] : '*') << length << " " << i;
    EXPECT_EQ(payload[length], 0xEE) << "wrote past " << length;
  }
}

TEST(PingReply, AnswersOfBothFamilies) {
  const int32_t id = 0x11223344;
  const uint32_t stamp = 77;
  std::vector<uint8_t> echo(56, '*');
  BuildPingPayload(id, stamp, echo.data(), static_cast<int>(echo.size()));
  // An unreachable body: 4 unused bytes, the returned IP header, the
  // request's ICMP header, then its payload.
  auto unreachableBody = [&](int ipHeader) {
    // The returned IP header stays all zero, so the id must be found without a valid header length
    // in it. For IPv4 the payload starts at 4 + 20 + 4 = 28.
    std::vector<uint8_t> b(4 + ipHeader + 4, 0);
    b.insert(b.end(), echo.begin(), echo.begin() + 8);
    return b;
  };
  const std::vector<uint8_t> v4 = unreachableBody(20), v6 = unreachableBody(40);
  struct Case {
    const char* what;
    int type, code;
    std::vector<uint8_t> body;
    bool ipv6;
    bool isAnswer, unreachable, hasStamp;
  };
  // An answer needs all four id bytes: the IPv4 body cut short has 36 - 5 = 31 bytes, only three
  // of them past offset 28, and is refused.
  const Case cases[] = {
      {"echo reply", 0, 0, echo, false, true, false, true},
      {"ICMPv6 echo reply", 129, 0, echo, true, true, false, true},
      {"echo reply with the id only", 0, 0, {echo.begin(), echo.begin() + 4}, false, true, false, false},
      {"echo reply of 3 bytes", 0, 0, {echo.begin(), echo.begin() + 3}, false, false, false, false},
      {"IPv4 unreachable", 3, 1, v4, false, true, true, false},
      {"IPv4 unreachable cut short", 3, 1, {v4.begin(), v4.end() - 5}, false, false, false, false},
      {"ICMPv6 unreachable", 1, 4, v6, true, true, true, false},
      // Type 3 of ICMPv6 is time exceeded, type 1 of IPv4 unassigned.
      {"ICMPv6 time exceeded", 3, 0, v6, true, false, false, false},
      {"type 1 on IPv4", 1, 0, v4, false, false, false, false},
      {"time exceeded", 11, 0, v4, false, false, false, false},
      {"echo request", 8, 0, echo, false, false, false, false},
  };
  for (const Case& c : cases) {
    const PingAnswer a = ReadPingAnswer(c.type, c.code, c.body.data(), static_cast<int>(c.body.size()), c.ipv6);
    EXPECT_EQ(a.isAnswer, c.isAnswer) << c.what;
    if (!c.isAnswer) continue;
    EXPECT_EQ(a.requestId, id) << c.what;
    EXPECT_EQ(a.unreachable, c.unreachable) << c.what;
    // An unreachable body does contain the stamp's bytes here, yet only echo replies may report
    // one.
    EXPECT_EQ(a.hasStamp, c.hasStamp) << c.what;
    if (c.hasStamp) {
      EXPECT_EQ(a.stamp, stamp) << c.what;
    }
    EXPECT_EQ(a.code, c.unreachable ? c.code : -1) << c.what;
  }
  EXPECT_FALSE(ReadPingAnswer(0, 0, nullptr, 8, false).isAnswer);
}

TEST(PingReply, UnreachableTexts) {
  EXPECT_STREQ(FixedUnreachableText(0), "Network unreachable.");
  EXPECT_STREQ(FixedUnreachableText(1), "Host unreachable.");
  EXPECT_STREQ(FixedUnreachableText(3), "Port unreachable.");
  EXPECT_STREQ(FixedUnreachableText(12), "Host unreachable for this type of service.");
  // Codes outside the table give null, not an empty text, so a caller has to test the result
  // before printing it.
  EXPECT_EQ(FixedUnreachableText(13), nullptr);
  EXPECT_EQ(FixedUnreachableText(-1), nullptr);
}

TEST(PingReply, MacAddressTextsAndTheWakeOnLanPattern) {
  const uint8_t expected[6] = {0x00, 0x1A, 0x2b, 0xC3, 0xd4, 0xEF};
  for (const char* text : {"00:1a:2b:c3:d4:ef", "00-1A-2B-C3-D4-EF", "001A2BC3D4EF", "001a.2bc3.d4ef"}) {
    uint8_t mac[6] = {};
    ASSERT_EQ(ParseMacAddress(text, mac), 0) << text;
    EXPECT_EQ(std::memcmp(mac, expected, 6), 0) << text;
  }
  for (const char* bad : {"00:1a:2b:c3:d4", "00:1a:2b:c3:d4:ef:01", "", "zz:zz:zz:zz:zz:zz"}) {
    uint8_t mac[6] = {};
    EXPECT_EQ(ParseMacAddress(bad, mac), kPingBadMacAddress) << bad;
  }
  uint8_t mac[6] = {};
  EXPECT_EQ(ParseMacAddress(nullptr, mac), kPingBadMacAddress);

  uint8_t pattern[kWakeOnLanPayloadLength];
  BuildWakeOnLanPayload(expected, pattern);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(pattern[i], 0xFF);
  // The last copy starts at 6 + 6 * 15 = 96, so the payload is at least 102 bytes long.
  for (int r = 0; r < 16; ++r) EXPECT_EQ(std::memcmp(pattern + 6 + 6 * r, expected, 6), 0) << r;
}

}  // namespace
}  // namespace velquor

// ICMP bytes without a socket: the checksum, the reading of received
// datagrams and the matching of answers to the hops of a trace.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "net/icmp/icmp_message.h"
#include "net/icmp/traceroute_reply.h"

namespace velquor {
namespace {

TEST(IcmpChecksum, EchoHeaderAndOddLengthAndPseudoHeader) {
  const uint8_t echo[] = {0x08, 0x00, 0x00, 0x00};
  const uint16_t sum = IcmpChecksum(echo, 4, nullptr, 0);
  EXPECT_EQ(sum >> 8, 0xF7);
  EXPECT_EQ(sum & 0xFF, 0xFF);
  // A message carrying its own checksum matches; one flipped bit does not.
  uint8_t message[] = {0x08, 0x00, 0x00, 0x00, 'a', 'b', 'c'};
  const uint16_t odd = IcmpChecksum(message, sizeof(message), nullptr, 0);
  message[2] = static_cast<uint8_t>(odd >> 8);
  message[3] = static_cast<uint8_t>(odd);
  EXPECT_TRUE(IcmpChecksumMatches(message, sizeof(message), nullptr, 0));
  message[6] ^= 1;
  EXPECT_FALSE(IcmpChecksumMatches(message, sizeof(message), nullptr, 0));
  // The pseudo-header takes part in the sum (source and destination swap
  // the same words, so the check still holds; another length does not).
  in6_addr a{}, b{};
  a.s6_addr[15] = 1;
  b.s6_addr[15] = 2;
  uint8_t pseudo[kIPv6PseudoHeaderLength];
  BuildIcmpv6PseudoHeader(a, b, 8, pseudo);
  EXPECT_EQ(pseudo[35], 8);
  EXPECT_EQ(pseudo[39], 58);
  uint8_t v6[] = {128, 0, 0, 0, 0, 1, 0, 2};
  const uint16_t s6 = IcmpChecksum(v6, sizeof(v6), pseudo, sizeof(pseudo));
  EXPECT_NE(s6, IcmpChecksum(v6, sizeof(v6), nullptr, 0));
  v6[2] = static_cast<uint8_t>(s6 >> 8);
  v6[3] = static_cast<uint8_t>(s6);
  EXPECT_TRUE(IcmpChecksumMatches(v6, sizeof(v6), pseudo, sizeof(pseudo)));
  BuildIcmpv6PseudoHeader(a, b, 9, pseudo);
  EXPECT_FALSE(IcmpChecksumMatches(v6, sizeof(v6), pseudo, sizeof(pseudo)));
}

TEST(IcmpDatagram, IPv4HeaderOnlyWhenItBeginsWith0x45) {
  struct Case {
    uint8_t first;
    bool ipv4;
    int length;
    int result;
    int messageOffset;
  };
  const Case kCases[] = {
      {0x45, true, 28, 0, 20},    // header removed, 8 bytes of ICMP left
      {0x46, true, 28, 0, 0},     // not removed
      {0x45, false, 28, 0, 0},    // an IPv6 socket delivers no IP header
      {0x45, true, 23, 119, 0},   // 3 bytes after the header: too short
      {0x45, true, 19, 0, 0},     // shorter than a header: read as ICMP
      {0x00, true, 3, 119, 0},
  };
  for (const Case& c : kCases) {
    std::vector<uint8_t> d(static_cast<size_t>(c.length), 0);
    d[0] = c.first;
    IcmpMessageView v;
    EXPECT_EQ(ParseIcmpDatagram(d.data(), c.length, c.ipv4, v), c.result) << std::hex << int(c.first);
    if (c.result != 0) continue;
    EXPECT_EQ(v.messageOffset, c.messageOffset);
    EXPECT_EQ(v.bodyOffset, c.messageOffset + 4);
    EXPECT_EQ(v.bodyLength, c.length - c.messageOffset - 4);
  }
}

// An error message's body: 4 bytes of the rest of its header, the invoking
// IP header, the echo header and the echo data (as much as given).
std::vector<uint8_t> ErrorBody(int ipHeader, const uint8_t* echoData, int echoBytes) {
  std::vector<uint8_t> body(static_cast<size_t>(4 + ipHeader + 4), 0);
  body.insert(body.end(), echoData, echoData + echoBytes);
  return body;
}

TEST(TraceReply, MatchesTheTracesOwnAnswers) {
  const uint32_t id = 0xA1B2C3;
  uint8_t echo[kTraceEchoDataLength];
  BuildTraceEchoData(7, id, echo);
  EXPECT_EQ(echo[0], 7);
  EXPECT_EQ(echo[1], 0xC3);  // low byte first
  EXPECT_EQ(echo[3], 0xA1);
  EXPECT_EQ(std::memcmp(echo + 4, "****************", 16), 0);
  uint8_t other[kTraceEchoDataLength];
  BuildTraceEchoData(7, id ^ 1, other);
  uint8_t hop255[kTraceEchoDataLength];
  BuildTraceEchoData(255, id, hop255);

  struct Case {
    const char* what;
    int type;
    bool ipv6;
    std::vector<uint8_t> body;
    int hop;
    TraceHopStatus status;
  };
  const std::vector<uint8_t> reply(echo, echo + kTraceEchoDataLength);
  const Case kCases[] = {
      {"echo reply", 0, false, reply, 7, kHopReached},
      {"echo reply v6", 129, true, reply, 7, kHopReached},
      {"echo reply, 4 bytes", 0, false, std::vector<uint8_t>(echo, echo + 4), 7, kHopReached},
      {"echo reply, 3 bytes", 0, false, std::vector<uint8_t>(echo, echo + 3), -1, kHopWaiting},
      {"time exceeded at 28", 11, false, ErrorBody(20, echo, 20), 7, kHopExceeded},
      {"time exceeded, 4 echo bytes", 11, false, ErrorBody(20, echo, 4), 7, kHopExceeded},
      {"time exceeded, 3 echo bytes", 11, false, ErrorBody(20, echo, 3), -1, kHopWaiting},
      {"unreachable v4", 3, false, ErrorBody(20, echo, 8), 7, kHopUnreachable},
      {"time exceeded v6 at 48", 3, true, ErrorBody(40, echo, 20), 7, kHopExceeded},
      {"unreachable v6", 1, true, ErrorBody(40, echo, 20), 7, kHopUnreachable},
      {"v6 offsets on v4", 11, false, ErrorBody(40, echo, 20), -1, kHopWaiting},
      {"another trace", 11, false, ErrorBody(20, other, 20), -1, kHopWaiting},
      {"another trace's reply", 0, false, std::vector<uint8_t>(other, other + 20), -1, kHopWaiting},
      {"hop 255 has no slot", 0, false, std::vector<uint8_t>(hop255, hop255 + 20), -1, kHopWaiting},
      {"echo request", 8, false, reply, -1, kHopWaiting},
      {"redirect", 5, false, ErrorBody(20, echo, 20), -1, kHopWaiting},
  };
  for (const Case& c : kCases) {
    const TraceReplyMatch m = MatchTraceReply(c.type, c.body.data(), static_cast<int>(c.body.size()), c.ipv6, id);
    EXPECT_EQ(m.hop, c.hop) << c.what;
    if (c.hop >= 0) {
      EXPECT_EQ(m.status, c.status) << c.what;
    }
  }
  EXPECT_EQ(MatchTraceReply(0, nullptr, 20, false, id).hop, -1);
}

}  // namespace
}  // namespace velquor

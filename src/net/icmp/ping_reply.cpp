// The ping's payloads and the reading of its answers.
#include "net/icmp/ping_reply.h"

#include <cstring>

namespace velquor {
namespace {

// Writes the bytes a ping or wake-on-LAN request carries and reads the answers back. The id and
// send time that BuildPingPayload puts at the front come back in an echo reply, or behind the
// returned headers in an unreachable message, where ReadPingAnswer picks them out. Both sides copy
// raw host-order bytes, so the two layouts must change together. Nothing is kept between calls,
// and the caller supplies the buffers.
constexpr int kEchoReply = 0;
constexpr int kEchoReplyV6 = 129;
constexpr int kUnreachable = 3;
constexpr int kUnreachableV6 = 1;
// Where the id of the returned request starts in an unreachable body.
constexpr int kReturnedIdOffsetIPv4 = 4 + 20 + 4;
constexpr int kReturnedIdOffsetIPv6 = 4 + 40 + 4;
constexpr int kIdLength = 4;
constexpr int kStampLength = 4;

// The position is the unreachable code, so entries must keep their order; code 3 gives "Port
// unreachable."
const char* const kUnreachableTexts[] = {
    "Network unreachable.",
    "Host unreachable.",
    "Protocol unreachable.",
    "Port unreachable.",
    "Fragmentation needed and DF is set.",
    "Source route failed.",
    "Destination network down.",
    "Destination host unknown.",
    "Source host isolated.",
    "Communication with destination network administratively prohibited.",
    "Communication with destination host administratively prohibited.",
    "Network unreachable for this type of service.",
    "Host unreachable for this type of service.",
};

// The -1 lets ParseMacAddress tell a separator from the digit 0.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void BuildPingPayload(int32_t requestId, uint32_t sendTime, uint8_t* payload, int length) {
  if (payload == nullptr || length <= 0) return;
  std::memset(payload, '*', static_cast<size_t>(length));
  // The head is built whole and then cut to fit: a length of 6 sends the id and the first two
  // bytes of the stamp.
  uint8_t head[kIdLength + kStampLength];
  std::memcpy(head, &requestId, kIdLength);
  std::memcpy(head + kIdLength, &sendTime, kStampLength);
  std::memcpy(payload, head, static_cast<size_t>(length < 8 ? length : 8));
}

PingAnswer ReadPingAnswer(int type, int code, const uint8_t* body, int bodyLength, bool ipv6) {
  PingAnswer answer;
  if (body == nullptr || bodyLength < 0) return answer;
  if (type == kEchoReply || type == kEchoReplyV6) {
    if (bodyLength < kIdLength) return answer;
    std::memcpy(&answer.requestId, body, kIdLength);
    if (bodyLength >= kIdLength + kStampLength) {
      answer.hasStamp = true;
      std::memcpy(&answer.stamp, body + kIdLength, kStampLength);
    }
    answer.isAnswer = true;
    return answer;
  }
  // The type is tied to the IP version here because ICMPv6 uses 3 for time exceeded, which must
  // not pass as unreachable.
  if (type == (ipv6 ? kUnreachableV6 : kUnreachable)) {
    const int offset = ipv6 ? kReturnedIdOffsetIPv6 : kReturnedIdOffsetIPv4;
    // The whole id must be inside the body: at least 32 bytes on IPv4 and 52 on IPv6.
    if (bodyLength < offset + kIdLength) return answer;
    std::memcpy(&answer.requestId, body + offset, kIdLength);
    answer.isAnswer = true;
    answer.unreachable = true;
    answer.code = code;
  }
  return answer;
}

const char* FixedUnreachableText(int code) {
  constexpr int count = static_cast<int>(sizeof(kUnreachableTexts) / sizeof(kUnreachableTexts[0]));
  return code >= 0 && code < count ? kUnreachableTexts[code] : nullptr;
}

int ParseMacAddress(const char* text, uint8_t mac[kMacAddressLength]) {
  int digits = 0;
  uint8_t halves[2 * kMacAddressLength] = {};
  for (const char* p = text != nullptr ? text : ""; *p != 0; ++p) {
    const int v = HexValue(*p);
    if (v < 0) continue;
    // A 13th digit is refused before it could be written past halves.
    if (digits == 2 * kMacAddressLength) return kPingBadMacAddress;
    halves[digits++] = static_cast<uint8_t>(v);
  }
  if (digits != 2 * kMacAddressLength) return kPingBadMacAddress;
  // Two halves make a byte, high one first: "1b" gives 1 and 11, so 0x1B. mac is written only
  // here, so a refused text leaves it unchanged.
  for (int i = 0; i < kMacAddressLength; ++i) mac[i] = static_cast<uint8_t>(halves[2 * i] << 4 | halves[2 * i + 1]);
  return 0;
}

void BuildWakeOnLanPayload(const uint8_t mac[kMacAddressLength], uint8_t out[kWakeOnLanPayloadLength]) {
  std::memset(out, 0xFF, kMacAddressLength);
  // Block 0 holds the 0xFF bytes, so copies start at 1; the sixteenth fills bytes 96 to 101, the
  // end of the payload.
  for (int i = 1; i <= 16; ++i) std::memcpy(out + i * kMacAddressLength, mac, kMacAddressLength);
}

}  // namespace velquor

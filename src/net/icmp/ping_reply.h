// The ping's bytes: the echo payload it sends, the reading of the answers it
// evaluates (echo replies and destination-unreachable messages), the
// destination-unreachable texts and the wake-on-LAN pattern. Pure functions
// over bytes (fuzzed and tested without a socket).
#pragma once

#include <cstdint>

namespace velquor {

constexpr int kWakeOnLanPayloadLength = 102;  // 6 x 0xFF, then the MAC 16 times
constexpr int kMacAddressLength = 6;
constexpr int kPingBadMacAddress = 128;

// The echo payload of length bytes: '*' throughout, then the request id
// (bytes 0-3) and the low 32 bits of the send time (bytes 4-7), both in host
// byte order, as far as the payload reaches.
void BuildPingPayload(int32_t requestId, uint32_t sendTime, uint8_t* payload, int length);

// What an ICMP message (type, code, the body after its 4-byte header) says
// to the ping.
struct PingAnswer {
  bool isAnswer = false;      // an echo reply or a destination unreachable
  bool unreachable = false;
  int32_t requestId = 0;      // as the request carried it
  bool hasStamp = false;      // an echo reply long enough to carry the send time
  uint32_t stamp = 0;
  int code = -1;              // the unreachable code
};

// Echo replies are type 0 or 129 with at least the 4 bytes of the id (the
// stamp needs 8). Destination unreachable is type 3 on IPv4 and type 1 on
// IPv6; its body holds 4 unused bytes, the invoking IP header (20 bytes on
// IPv4, 40 on IPv6) and the request's 4-byte header before the id, so the
// id is at body offset 28 or 48. Anything else, or a body too short, is no
// answer.
PingAnswer ReadPingAnswer(int type, int code, const uint8_t* body, int bodyLength, bool ipv6);

// The fixed text of unreachable codes 0 to 12; null for any other code.
const char* FixedUnreachableText(int code);

// Reads a MAC address text: every hexadecimal digit is one half-byte, other
// characters (':' '-' '.') are skipped. 0 with the six bytes, or 128 when
// the text holds other than exactly 12 digits.
int ParseMacAddress(const char* text, uint8_t mac[kMacAddressLength]);

// The wake-on-LAN payload: six bytes 0xFF, then the MAC sixteen times.
void BuildWakeOnLanPayload(const uint8_t mac[kMacAddressLength], uint8_t out[kWakeOnLanPayloadLength]);

}  // namespace velquor

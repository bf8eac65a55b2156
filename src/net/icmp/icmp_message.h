// ICMP messages as bytes: the RFC 1071 checksum, the IPv6 pseudo-header, and
// the reading of one received datagram into type, code and body. Nothing here
// touches a socket, so the fuzz target and the tests feed bytes directly.
#pragma once

#include <netinet/in.h>

#include <cstdint>

namespace velquor {

constexpr int kIcmpHeaderLength = 4;       // type, code, checksum
constexpr int kIPv4HeaderLength = 20;      // without options
constexpr int kIPv6PseudoHeaderLength = 40;
constexpr int kIcmpv6NextHeader = 58;

// The RFC 1071 checksum of the pseudo-header (may be null) followed by data:
// the one's-complement sum of big-endian 16-bit words, an odd last byte as
// the high half of a word, complemented. Stored high byte first, so that
// 08 00 00 00 gets F7 FF.
uint16_t IcmpChecksum(const uint8_t* data, int length, const uint8_t* pseudoHeader, int pseudoLength);

// The ICMPv6 pseudo-header: source, destination, upper-layer length (32 bits,
// big-endian), three zero bytes and next header 58.
void BuildIcmpv6PseudoHeader(const in6_addr& source, const in6_addr& destination, uint32_t length,
                             uint8_t out[kIPv6PseudoHeaderLength]);

// One received ICMP message. Offsets are into the datagram.
struct IcmpMessageView {
  int messageOffset = 0;  // where the ICMP header starts (20 after an IPv4 header)
  int messageLength = 0;  // header and body
  uint8_t type = 0;
  uint8_t code = 0;
  int bodyOffset = 0;     // messageOffset + 4
  int bodyLength = 0;
};

// Reads a datagram. On an IPv4 socket a datagram of 20 bytes or more whose
// first byte is 0x45 (version 4, no options) loses its IP header first.
// 0, or 119 ("Message too short.") when fewer than 4 bytes remain.
int ParseIcmpDatagram(const uint8_t* data, int length, bool ipv4, IcmpMessageView& out);

// Whether the message's checksum matches: computed with the checksum field
// read as zero (the bytes are not changed).
bool IcmpChecksumMatches(const uint8_t* message, int length, const uint8_t* pseudoHeader, int pseudoLength);

}  // namespace velquor

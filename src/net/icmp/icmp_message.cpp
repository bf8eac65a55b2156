// The checksum and the reading of received ICMP datagrams.
#include "net/icmp/icmp_message.h"

#include <cstring>

namespace velquor {
namespace {

constexpr int kMessageTooShort = 119;

uint32_t AddWords(uint32_t sum, const uint8_t* data, int length) {
  int i = 0;
  for (; i + 1 < length; i += 2) sum += static_cast<uint32_t>(data[i] << 8 | data[i + 1]);
  if (i < length) sum += static_cast<uint32_t>(data[i]) << 8;
  return sum;
}

uint16_t Fold(uint32_t sum) {
  sum = (sum >> 16) + (sum & 0xFFFF);
  sum += sum >> 16;
  return static_cast<uint16_t>(~sum & 0xFFFF);
}

}  // namespace

uint16_t IcmpChecksum(const uint8_t* data, int length, const uint8_t* pseudoHeader, int pseudoLength) {
  uint32_t sum = 0;
  if (pseudoHeader != nullptr && pseudoLength > 0) sum = AddWords(sum, pseudoHeader, pseudoLength);
  if (data != nullptr && length > 0) sum = AddWords(sum, data, length);
  return Fold(sum);
}

void BuildIcmpv6PseudoHeader(const in6_addr& source, const in6_addr& destination, uint32_t length,
                             uint8_t out[kIPv6PseudoHeaderLength]) {
  std::memcpy(out, source.s6_addr, 16);
  std::memcpy(out + 16, destination.s6_addr, 16);
  out[32] = static_cast<uint8_t>(length >> 24);
  out[33] = static_cast<uint8_t>(length >> 16);
  out[34] = static_cast<uint8_t>(length >> 8);
  out[35] = static_cast<uint8_t>(length);
  out[36] = out[37] = out[38] = 0;
  out[39] = kIcmpv6NextHeader;
}

int ParseIcmpDatagram(const uint8_t* data, int length, bool ipv4, IcmpMessageView& out) {
  out = IcmpMessageView{};
  if (data == nullptr || length < 0) length = 0;
  int offset = 0;
  if (ipv4 && length >= kIPv4HeaderLength && data[0] == 0x45) offset = kIPv4HeaderLength;
  if (length - offset < kIcmpHeaderLength) return kMessageTooShort;
  out.messageOffset = offset;
  out.messageLength = length - offset;
  out.type = data[offset];
  out.code = data[offset + 1];
  out.bodyOffset = offset + kIcmpHeaderLength;
  out.bodyLength = out.messageLength - kIcmpHeaderLength;
  return 0;
}

bool IcmpChecksumMatches(const uint8_t* message, int length, const uint8_t* pseudoHeader, int pseudoLength) {
  if (message == nullptr || length < kIcmpHeaderLength) return false;
  const uint16_t received = static_cast<uint16_t>(message[2] << 8 | message[3]);
  // The sum with the checksum word as zero: header word 0, then the rest.
  uint32_t sum = 0;
  if (pseudoHeader != nullptr && pseudoLength > 0) sum = AddWords(sum, pseudoHeader, pseudoLength);
  sum = AddWords(sum, message, 2);
  sum = AddWords(sum, message + kIcmpHeaderLength, length - kIcmpHeaderLength);
  return Fold(sum) == received;
}

}  // namespace velquor

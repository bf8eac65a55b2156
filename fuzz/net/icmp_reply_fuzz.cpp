// Received ICMP datagrams: the reading of the message (IPv4 header or not),
// the checksum check, and the traceroute's and the ping's reading of the
// answers, on both families.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "net/icmp/icmp_message.h"
#include "net/icmp/ping_reply.h"
#include "net/icmp/traceroute_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 70000) return 0;
  const int length = static_cast<int>(size);
  for (bool ipv4 : {true, false}) {
    velquor::IcmpMessageView v;
    if (velquor::ParseIcmpDatagram(data, length, ipv4, v) != 0) continue;
    const uint8_t* message = data + v.messageOffset;
    velquor::IcmpChecksumMatches(message, v.messageLength, nullptr, 0);
    uint8_t pseudo[velquor::kIPv6PseudoHeaderLength] = {};
    velquor::IcmpChecksumMatches(message, v.messageLength, pseudo, sizeof(pseudo));
    const uint32_t id = size >= 3 ? static_cast<uint32_t>(data[0] | data[1] << 8 | data[2] << 16) : 0;
    velquor::MatchTraceReply(v.type, data + v.bodyOffset, v.bodyLength, !ipv4, id);
    velquor::ReadPingAnswer(v.type, v.code, data + v.bodyOffset, v.bodyLength, !ipv4);
  }
  return 0;
}

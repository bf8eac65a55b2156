// Matching of received ICMP messages to the hops of a trace.
#include "net/icmp/traceroute_reply.h"

#include <cstring>

namespace velquor {
namespace {

// Where the copy of the echo data starts in an error message's body: the
// rest of the error header (4), the invoking IP header, the echo header (4).
constexpr int kEmbeddedOffsetIPv4 = 4 + 20 + 4;
constexpr int kEmbeddedOffsetIPv6 = 4 + 40 + 4;
// Bytes of the echo data a match reads: the hop and the trace id.
constexpr int kMatchedBytes = 4;

bool IdMatches(const uint8_t* echoData, uint32_t traceId) {
  const uint32_t id = static_cast<uint32_t>(echoData[1]) | static_cast<uint32_t>(echoData[2]) << 8 |
                      static_cast<uint32_t>(echoData[3]) << 16;
  return id == (traceId & 0xFFFFFFu);
}

}  // namespace

void BuildTraceEchoData(int hop, uint32_t traceId, uint8_t out[kTraceEchoDataLength]) {
  out[0] = static_cast<uint8_t>(hop);
  out[1] = static_cast<uint8_t>(traceId);
  out[2] = static_cast<uint8_t>(traceId >> 8);
  out[3] = static_cast<uint8_t>(traceId >> 16);
  std::memset(out + 4, '*', kTraceEchoDataLength - 4);
}

TraceReplyMatch MatchTraceReply(int type, const uint8_t* body, int bodyLength, bool ipv6, uint32_t traceId) {
  TraceReplyMatch match;
  if (body == nullptr || bodyLength < 0) return match;
  const int echoReply = ipv6 ? 129 : 0;
  const int unreachable = ipv6 ? 1 : 3;
  const uint8_t* echoData = nullptr;
  TraceHopStatus status;
  if (type == echoReply) {
    if (bodyLength < kMatchedBytes) return match;
    echoData = body;
    status = kHopReached;
  } else if (type == 1 || type == 3 || type == 11) {
    const int offset = ipv6 ? kEmbeddedOffsetIPv6 : kEmbeddedOffsetIPv4;
    if (bodyLength < offset + kMatchedBytes) return match;
    echoData = body + offset;
    status = type == unreachable ? kHopUnreachable : kHopExceeded;
  } else {
    return match;
  }
  if (!IdMatches(echoData, traceId)) return match;
  if (echoData[0] >= kTraceHopSlots) return match;
  match.hop = echoData[0];
  match.status = status;
  return match;
}

}  // namespace velquor

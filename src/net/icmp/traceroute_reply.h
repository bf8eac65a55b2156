// The traceroute's echo data and the matching of received ICMP messages to
// the hops of a trace. Pure functions over bytes (fuzzed and tested without
// a socket).
#pragma once

#include <cstdint>

namespace velquor {

constexpr int kTraceEchoDataLength = 20;
constexpr int kTraceHopSlots = 255;

// Hop states.
enum TraceHopStatus : int32_t {
  kHopWaiting = 0,
  kHopReached = 1,      // echo reply from the destination
  kHopUnreachable = 2,  // destination unreachable
  kHopExceeded = 3,     // time exceeded (a router)
  kHopTimedOut = 4,
};

// The echo data of a request: byte 0 the hop (0-based), bytes 1-3 the trace
// id low byte first, then sixteen '*'.
void BuildTraceEchoData(int hop, uint32_t traceId, uint8_t out[kTraceEchoDataLength]);

// What a received message says about a hop of the trace.
struct TraceReplyMatch {
  int hop = -1;                  // -1: not an answer of this trace
  TraceHopStatus status = kHopWaiting;
};

// Matches an ICMP message (type, code, the body after its 4-byte header) to
// the trace. Echo replies (0, ICMPv6 129) carry the echo data themselves;
// types 1, 3 and 11 (destination unreachable and time exceeded of either
// family) embed the request behind the invoking IP header, so its echo data
// starts at body offset 28 (IPv4) or 48 (IPv6). Unreachable is type 3 for
// IPv4 and 1 for IPv6; the others count as time exceeded. Other types, a
// short body or another trace id give hop -1.
TraceReplyMatch MatchTraceReply(int type, const uint8_t* body, int bodyLength, bool ipv6, uint32_t traceId);

}  // namespace velquor

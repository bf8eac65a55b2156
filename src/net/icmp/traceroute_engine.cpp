// The trace: one echo request per hop with rising hop limits, the wait for
// each hop's answer, the matching of answers and the name lookups after it.
#include "net/icmp/traceroute_engine.h"

#include <netinet/in.h>

#include <cstdio>
#include <cstring>

#include "platform/sockets/name_resolution.h"
#include "platform/sockets/socket_errors.h"

namespace velquor {

int TraceRouteEngine::FailTrace(int code) {
  CloseSocket();
  currentHop = -1;
  return code;
}

int TraceRouteEngine::ReportHop(int hop) {
  hostNames.AppendText("");
  const Hop& h = hops[hop];
  return traceroute_events::kHop.Fire(*this, hop, AddressText(h.address), static_cast<int32_t>(h.replyTime));
}

int TraceRouteEngine::TraceTo(const char* host) {
  // From an event of a trace (its hops and their names come after its
  // socket has closed): refused before anything changes.
  if (tracing_ || IsActive()) return SetError(kTraceBusy, "Busy performing current trace.");
  if (host == nullptr || *host == 0) {
    CloseSocket();
    return 0;
  }
  tracing_ = true;
  const int rc = Trace(host);
  tracing_ = false;
  return rc;
}

int TraceRouteEngine::Trace(const char* host) {
  ClearHops();
  int rc = SetRemoteHost(host);
  if (rc != 0) return rc;
  MessageType = UseIPv6 ? 128 : 8;
  MessageSubType = 0;
  StartDeadline();
  rc = SetActive(true);
  if (rc != 0) return rc;
  traceId = static_cast<uint32_t>(Now()) & 0xFFFFFFu;
  uint8_t echo[kTraceEchoDataLength];
  const int limit = HopLimit == 0 ? kTraceHopSlots : HopLimit;
  for (int hop = 0; hop < limit && IsActive(); ++hop) {
    BuildTraceEchoData(hop, traceId, echo);
    Hop& slot = hops[hop];
    slot = Hop{};
    slot.sendTime = static_cast<int64_t>(Now());
    if (errorTexts.AppendText("") != 0) return FailTrace(SetOutOfMemoryText(kOutOfMemory));
    currentHop = hop;
    rc = SetTimeToLive(hop + 1, 0);
    if (rc != 0) return FailTrace(rc);
    rc = Send(reinterpret_cast<const char*>(echo), kTraceEchoDataLength);
    while (rc == platform::kErrWouldBlock) {
      if (Wait(SelectWaitMillis, this) == 0) return FailTrace(kInterrupted);
      rc = Send(reinterpret_cast<const char*>(echo), kTraceEchoDataLength);
    }
    if (rc != 0) return FailTrace(rc);
    // Replies are dispatched also without a hop timeout; the overall
    // deadline then bounds the hop.
    while (slot.status == kHopWaiting && IsActive()) {
      if (HopTimeout != 0 && slot.sendTime + HopTimeoutMillis() < static_cast<int64_t>(Now())) {
        slot.status = kHopTimedOut;
        break;
      }
      if (Wait(SelectWaitMillis, this) == 0) return FailTrace(kInterrupted);
    }
    currentHop = -1;
    char text[48];
    if (slot.status == kHopUnreachable) {
      slot.errorCode = kTraceHopUnreachable;
      std::snprintf(text, sizeof(text), "Hop %i destination unreachable.", hop);
      errorTexts.SetItemText(hop, text);
      traceroute_events::kError.Fire(*this, kTraceHopUnreachable, text);
    } else if (slot.status == kHopTimedOut) {
      std::memset(slot.address, 0, sizeof(slot.address));
      slot.replyTime = -1;
      slot.errorCode = kTraceHopTimedOut;
      std::snprintf(text, sizeof(text), "Hop %i timed out.", hop);
      errorTexts.SetItemText(hop, text);
      traceroute_events::kError.Fire(*this, kTraceHopTimedOut, text);
    }
    ReportHop(hop);
    HopCount = hop + 1;
    // The path says the destination cannot be reached: nothing behind this
    // hop would answer otherwise (traceroute's !H, !N ...).
    if (slot.status == kHopUnreachable) break;
  }
  CloseSocket();
  // An interrupt that closed the socket between two wait steps.
  if (interruptRequest) {
    interruptRequest = false;
    interrupted = true;
    return SetError(kInterrupted, "Interrupted.");
  }
  if (!ResolveNames || HopCount == 0) return 0;
  return ResolveHopNames();
}

int TraceRouteEngine::ResolveHopNames() {
  for (int i = 0; i < HopCount; ++i) {
    const Hop& h = hops[i];
    const bool v6 = UseIPv6;
    bool hasAddress = false;
    for (int b = 0; b < (v6 ? 16 : 4); ++b) hasAddress = hasAddress || h.address[b] != 0;
    // A hop that no router answered has no name to look up.
    if (hasAddress) {
      sockaddr_in a4{};
      sockaddr_in6 a6{};
      const sockaddr* address;
      socklen_t length;
      if (v6) {
        a6.sin6_family = AF_INET6;
        std::memcpy(a6.sin6_addr.s6_addr, h.address, 16);
        address = reinterpret_cast<const sockaddr*>(&a6);
        length = sizeof(a6);
      } else {
        a4.sin_family = AF_INET;
        std::memcpy(&a4.sin_addr.s_addr, h.address, 4);
        address = reinterpret_cast<const sockaddr*>(&a4);
        length = sizeof(a4);
      }
      char name[1025];
      const int rc = platform::LookUpAddressName(address, length, name, sizeof(name));
      if (rc == 0) {
        hostNames.SetItemText(i, name);
        traceroute_events::kHopResolved.Fire(*this, i, 0, name);
      } else {
        ByteString failure;
        failure.AppendFormat("[%d] %s", rc, platform::ResolverErrorText(rc));
        SetLastErrorText(failure.Data());
        ByteString bracketed;
        bracketed.AppendFormat("<%s>", failure.Data());
        hostNames.SetItemText(i, bracketed.Data());
        traceroute_events::kHopResolved.Fire(*this, i, rc, bracketed.Data());
      }
    }
    if (Wait(SelectWaitMillis, this) == 0) return kInterrupted;
  }
  return 0;
}

int TraceRouteEngine::OnIcmpPacket(int type, int, char* body, int bodyLength, bool, const char* source,
                                   int sourceLength) {
  const TraceReplyMatch match =
      MatchTraceReply(type, reinterpret_cast<const uint8_t*>(body), bodyLength, UseIPv6, traceId);
  // Only the hop in progress takes an answer: a duplicate or late one for a
  // hop already reported leaves the table as it was reported.
  if (match.hop < 0 || match.hop != currentHop) return 0;
  Hop& slot = hops[match.hop];
  if (slot.status != kHopWaiting) return 0;
  NoteAnswer();
  const int64_t now = static_cast<int64_t>(Now());
  std::memset(slot.address, 0, sizeof(slot.address));
  if (source != nullptr && sourceLength > 0) {
    std::memcpy(slot.address, source, static_cast<size_t>(sourceLength > 16 ? 16 : sourceLength));
  }
  slot.replyTime = now - slot.sendTime;
  if (HopTimeout != 0 && slot.sendTime + HopTimeoutMillis() < now) {
    slot.replyTime = -1;
    std::memset(slot.address, 0, sizeof(slot.address));
    slot.status = kHopTimedOut;
    return 0;
  }
  slot.status = match.status;
  if (slot.status == kHopReached) CloseSocket();
  return 0;
}

}  // namespace velquor

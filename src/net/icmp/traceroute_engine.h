// TraceRouteEngine: finds the routers on the path to a host by sending ICMP
// echo requests with rising hop limits and matching the answers (time
// exceeded, destination unreachable, echo reply) to the hops. The engine of
// the TraceRoute component; its results stay in the hop table until the next
// trace or reset.
#pragma once

#include <cstdint>

#include "foundation/frame/component_event.h"
#include "foundation/strings/packed_string_list.h"
#include "net/icmp/icmp_engine.h"
#include "net/icmp/traceroute_reply.h"
#include "velquor/net/traceroute.h"

namespace velquor {

namespace traceroute_events {
using namespace event_arg;
inline constexpr Event<Int, Text> kError{VELQUOR_EVENT(TRACEROUTE, ERROR, "Error"), EventRole::kError};
inline constexpr Event<Int, Text, Int> kHop{VELQUOR_EVENT(TRACEROUTE, HOP, "Hop")};
inline constexpr Event<Int, Int, Text> kHopResolved{VELQUOR_EVENT(TRACEROUTE, HOPRESOLVED, "HopResolved")};
inline constexpr EventInfo kAll[] = {kError.Info(), kHop.Info(), kHopResolved.Info()};
}  // namespace traceroute_events

enum TraceRouteErrorCode : int {
  kTraceHopIndex = 159,
  kTraceBusy = 312,
  kTraceHopTimedOut = 17302,
  kTraceHopUnreachable = 17303,
};

class TraceRouteEngine : public IcmpEngine {
 public:
  struct Hop {
    int32_t status = kHopWaiting;
    int64_t sendTime = 0;   // monotonic milliseconds
    int64_t replyTime = 0;  // milliseconds; -1 timed out
    uint8_t address[16] = {};
    int32_t errorCode = 0;
    int32_t lookupHandle = 0;
  };

  TraceRouteEngine();

  // The ICMP engine's reset, then the trace defaults. Its result.
  int Reset();
  // Runs one trace to host. 0, 312 while one runs (from any of its events,
  // before anything changes), 301 when the overall deadline passes or the
  // host interrupts, or the ICMP engine's code.
  int TraceTo(const char* host);
  // Sets the interrupt request and closes the socket, which ends a trace.
  int Interrupt() override;
  int Config(ConfigSetting* setting, const char*& result) override;
  int OnIcmpPacket(int type, int code, char* body, int bodyLength, bool checksumValid, const char* source,
                   int sourceLength) override;
  int FireError(int code, const char* text) override { return traceroute_events::kError.Fire(*this, code, text); }

  // Hop count 0; every slot zeroed; both text lists emptied.
  void ClearHops();
  // 0 when 0 <= index < HopCount, else 159 with its text.
  int CheckHopIndex(int index);
  int HopCountValue() const { return HopCount; }
  const Hop& HopAt(int index) const { return hops[index]; }
  // The text of a hop's address: numeric IPv6 in IPv6 mode, else dotted
  // IPv4 or an empty text for no address.
  const char* HopHostAddress(int index);
  const char* HopHostName(int index);
  const char* HopErrorDescription(int index);
  int64_t HopTimeoutMillis() const { return HopTimeoutInMilliseconds ? HopTimeout : int64_t{HopTimeout} * 1000; }

  uint8_t HopLimit = 64;
  int32_t HopTimeout = 10;
  bool HopTimeoutInMilliseconds = false;
  bool ResolveNames = false;
  uint32_t traceId = 0;

 private:
  int Trace(const char* host);
  bool tracing_ = false;  // TraceTo runs, its name lookups included
  const char* AddressText(const uint8_t address[16]);
  int ReportHop(int hop);
  int ResolveHopNames();
  int FailTrace(int code);

  int HopCount = 0;
  int currentHop = -1;  // the hop whose answer the trace waits for
  Hop hops[kTraceHopSlots];
  PackedStringList hostNames;
  PackedStringList errorTexts;
  char addressText[64] = {};
};

}  // namespace velquor

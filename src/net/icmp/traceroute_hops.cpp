// The traceroute engine's defaults, settings and hop table.
#include <cstdio>
#include <cstring>

#include "net/icmp/traceroute_engine.h"

namespace velquor {
namespace {

// Keeps the trace's settings and hop table in a known state and turns stored hops into text for
// callers. Reset and ClearHops prepare the table that a trace fills, and the text getters check
// their index against HopCount before reading it. Host names and error texts live in lists
// parallel to the table, so all three are cleared together.
bool IsZero(const uint8_t address[16], int length) {
  for (int i = 0; i < length; ++i) {
    if (address[i] != 0) return false;
  }
  return true;
}

}  // namespace

TraceRouteEngine::TraceRouteEngine() { Reset(); }

int TraceRouteEngine::Reset() {
  const int rc = IcmpEngine::Reset();
  // Set after the base reset so that it holds afterwards; OnIcmpPacket copies the source into the
  // hop as raw address bytes.
  binarySourceAddress = true;
  SetTimeout(60, true);
  HopLimit = 64;
  HopTimeout = 10;
  HopTimeoutInMilliseconds = false;
  ResolveNames = false;
  traceId = 0;
  ClearHops();
  return rc;
}

void TraceRouteEngine::ClearHops() {
  HopCount = 0;
  // With no current hop, OnIcmpPacket ignores whatever answer arrives.
  currentHop = -1;
  for (Hop& h : hops) h = Hop{};
  hostNames.Clear();
  errorTexts.Clear();
}

int TraceRouteEngine::CheckHopIndex(int index) {
  // Even a valid index clears the previous error, so read that error before calling a hop getter.
  ClearLastError();
  if (index >= 0 && index < HopCount) return 0;
  return SetError(kTraceHopIndex, "Invalid hop index (out of range).");
}

// The result points into the engine's one address buffer, and the next call overwrites it. On IPv4
// a timed-out hop, whose bytes are zero, gives an empty text.
const char* TraceRouteEngine::AddressText(const uint8_t address[16]) {
  if (UseIPv6) {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    std::memcpy(a.sin6_addr.s6_addr, address, 16);
    char text[60];
    FormatIPv6Address(&a, text);
    std::snprintf(addressText, sizeof(addressText), "%s", text);
  } else if (IsZero(address, 4)) {
    addressText[0] = 0;
  } else {
    std::snprintf(addressText, sizeof(addressText), "%u.%u.%u.%u", address[0], address[1], address[2], address[3]);
  }
  return addressText;
}

const char* TraceRouteEngine::HopHostAddress(int index) {
  if (CheckHopIndex(index) != 0) return "";
  return AddressText(hops[index].address);
}

const char* TraceRouteEngine::HopHostName(int index) {
  if (CheckHopIndex(index) != 0) return "";
  // The list has its own bound, because ReportHop counts a hop even if appending its name entry
  // failed.
  return index < hostNames.Count() ? hostNames.GetItem(index) : "";
}

const char* TraceRouteEngine::HopErrorDescription(int index) {
  if (CheckHopIndex(index) != 0) return "";
  return index < errorTexts.Count() ? errorTexts.GetItem(index) : "";
}

int TraceRouteEngine::Interrupt() {
  SocketComponentBase::Interrupt();
  // Closing makes IsActive false, which ends the loops in Trace; it then finds the interrupt
  // request and returns the interrupted code.
  CloseSocket();
  return 0;
}

int TraceRouteEngine::Config(ConfigSetting* setting, const char*& result) {
  // Both names set the unit of HopTimeout; the whole trace's Timeout always
  // counts seconds here.
  if (setting->NameIs("HopTimeoutInMilliseconds") || setting->NameIs("TimeoutInMilliseconds")) {
    if (setting->isQuery) return ReturnConfigValue(result, HopTimeoutInMilliseconds ? "True" : "False");
    // A HopTimeout of 500 is half a second when this is true and 500 seconds when false.
    HopTimeoutInMilliseconds = setting->IsTrue();
    return 0;
  }
  return IcmpEngine::Config(setting, result);
}

}  // namespace velquor

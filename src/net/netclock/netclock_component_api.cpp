// The NetClock component object and its exported functions, Velquor_NetClock_*.
#include <cstdint>
#include <span>

#include "foundation/frame/component_api.h"
#include "net/netclock/netclock_engine.h"
#include "velquor/net/netclock.h"

namespace velquor {

namespace {

using E = NetClockEngine;
using PV = PropertyValue;

// Defined for this component's tables only and undefined again after them.
#define PROP(NAME, name) VELQUOR_PROP(NETCLOCK, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(NETCLOCK, NAME, name)

using property_helpers::Number;
using property_helpers::Text;

// Idle, LocalTime and ServerTime have no setter. TimePort is the remote port of the underlying UDP
// port, and setting Protocol changes it too: a caller who wants a port of their own must set
// TimePort after Protocol. The Timeout setter returns 0 whatever the value.
constexpr PropertyInfo<E> kProperties[] = {
    {PROP(IDLE, "Idle"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.IsIdle()); }, nullptr,
     nullptr},
    {PROP(LOCALHOST, "LocalHost"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.GetLocalHost()); },
     [](E& e, int, const PV& v) { return e.SetLocalHost(v.data); }, nullptr},
    {PROP(LOCALTIME, "LocalTime"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.LocalTime); },
     nullptr, nullptr},
    {PROP(PROTOCOL, "Protocol"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.Protocol); },
     [](E& e, int, const PV& v) { return e.SetProtocol(static_cast<int32_t>(v.number)); }, nullptr},
    {PROP(SERVERTIME, "ServerTime"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.ServerTime); },
     nullptr, nullptr},
    {PROP(TIMEOUT, "Timeout"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GetTimeout()); },
     [](E& e, int, const PV& v) { e.SetTimeout(static_cast<int32_t>(v.number), true); return 0; }, nullptr},
    {PROP(TIMEPORT, "TimePort"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GetRemotePort()); },
     [](E& e, int, const PV& v) { return e.SetRemotePort(static_cast<int32_t>(v.number)); }, nullptr},
    {PROP(TIMESERVER, "TimeServer"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.TimeServer.Data()); },
     [](E& e, int, const PV& v) { return e.SetTimeServer(v.data); }, nullptr},
};

// GetTime and GetAndSetTime return only when their query has ended, so the time texts can be read
// right after a result of 0. Reset drops the engine's result, which is 1 for success, and returns
// 0 as the method's code.
constexpr MethodInfo<E> kMethods[] = {
    {METHOD(DOEVENTS, "DoEvents"), [](E& e, MethodCall&) {
       e.Wait(e.SelectWaitMillis, nullptr);
       return 0;
     }},
    {METHOD(GETANDSETTIME, "GetAndSetTime"), [](E& e, MethodCall&) { return e.GetAndSetTime(); }},
    {METHOD(GETTIME, "GetTime"), [](E& e, MethodCall&) { return e.GetTime(); }},
    {METHOD(INTERRUPT, "Interrupt"), [](E& e, MethodCall&) { return e.Interrupt(); }},
    {METHOD(RESET, "Reset"), [](E& e, MethodCall&) { e.Reset(); return 0; }},
};

#undef PROP
#undef METHOD

}  // namespace

struct NetClockComponent {
  static constexpr char kName[] = "NetClock";
  using Engine = NetClockEngine;
  // Written with the full macro because METHOD is already undefined at this point.
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(NETCLOCK, CONFIG, "Config");
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return netclock_events::kAll; }
  static void ApplyDefaults(Engine& e) {
    // Reset comes first, since it would overwrite the values set below with its own.
    e.Reset();
    // The protocol is set only when the port was accepted. SetProtocol then sets the port that
    // belongs to the protocol once more.
    if (e.SetRemotePort(kSntpPort) == 0) e.SetProtocol(kSntpProtocol);
    e.SetTimeout(kNetClockDefaultTimeout, true);
    e.SetTimeServer(kDefaultTimeServer);
  }
};

}  // namespace velquor

// Expects the qualified name, as it stands outside the namespace.
VELQUOR_DEFINE_COMPONENT_EXPORTS(NetClock, velquor::NetClockComponent)

// The TraceRoute component object and its exported functions,
// Velquor_TraceRoute_*.
#include <cstdint>
#include <span>

#include "foundation/frame/component_api.h"
#include "net/icmp/traceroute_engine.h"
#include "velquor/net/traceroute.h"

namespace velquor {

namespace {

using E = TraceRouteEngine;
using PV = PropertyValue;

// Maps the trace engine onto the component frame through constant tables of properties and
// methods, whose captureless lambdas receive the engine and either move a value or forward a call.
// TraceRouteComponent gathers these tables with the event list and the defaults, and the export
// macro at the end turns it into the exported functions. All state stays in the engine, so results
// read through the hop properties are those of its latest trace.
#define PROP(NAME, name) VELQUOR_PROP(TRACEROUTE, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(TRACEROUTE, NAME, name)

using property_helpers::Number;
using property_helpers::Text;

// Gives the indexed hop properties their element count, which follows the trace as hops are
// completed.
int Hops(E& e) { return e.HopCountValue(); }

// The hop getters check the index as the engine does (the frame has checked
// it against HopCount already).
template <class Read>
int HopValue(E& e, int index, Read read) {
  // The check must come before read runs, because HopAt indexes the table without one. With three
  // hops, index 3 returns 159 and read is never called.
  const int rc = e.CheckHopIndex(index);
  return rc != 0 ? rc : read();
}

// Each row holds the id, the kind, the getter, the setter and the count function. A null setter
// leaves the property without a way to write it, and Hops in the last place marks it as indexed.
// Most setters only store a value, but the one for RemoteHost calls TraceTo: assigning a host runs
// the whole trace and returns its code, including 312 while another trace is running. Assigning an
// empty host just closes the socket.
constexpr PropertyInfo<E> kProperties[] = {
    {PROP(HOPLIMIT, "HopLimit"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.HopLimit); },
     [](E& e, int, const PV& v) { e.HopLimit = static_cast<uint8_t>(v.number); return 0; }, nullptr},
    {PROP(HOPCOUNT, "HopCount"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.HopCountValue()); },
     nullptr, nullptr},
    {PROP(HOPERRORCODE, "HopErrorCode"), PropertyKind::kInt,
     [](E& e, int i, PV& o) { return HopValue(e, i, [&] { return Number(o, e.HopAt(i).errorCode); }); }, nullptr,
     Hops},
    {PROP(HOPERRORDESCRIPTION, "HopErrorDescription"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return HopValue(e, i, [&] { return Text(o, e.HopErrorDescription(i)); }); }, nullptr,
     Hops},
    {PROP(HOPHOSTADDRESS, "HopHostAddress"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return HopValue(e, i, [&] { return Text(o, e.HopHostAddress(i)); }); }, nullptr, Hops},
    {PROP(HOPHOSTNAME, "HopHostName"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return HopValue(e, i, [&] { return Text(o, e.HopHostName(i)); }); }, nullptr, Hops},
    {PROP(HOPTIME, "HopTime"), PropertyKind::kInt,
     [](E& e, int i, PV& o) { return HopValue(e, i, [&] { return Number(o, e.HopAt(i).replyTime); }); }, nullptr,
     Hops},
    {PROP(HOPTIMEOUT, "HopTimeout"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.HopTimeout); },
     [](E& e, int, const PV& v) { e.HopTimeout = static_cast<int32_t>(v.number); return 0; }, nullptr},
    {PROP(IDLE, "Idle"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, !e.IsActive()); }, nullptr,
     nullptr},
    {PROP(LOCALHOST, "LocalHost"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.GetLocalHost()); },
     [](E& e, int, const PV& v) { return e.SetLocalHost(v.data); }, nullptr},
    {PROP(REMOTEHOST, "RemoteHost"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.GetRemoteHost()); },
     [](E& e, int, const PV& v) { return e.TraceTo(v.data); }, nullptr},
    {PROP(RESOLVENAMES, "ResolveNames"), PropertyKind::kBool,
     [](E& e, int, PV& o) { return Number(o, e.ResolveNames); },
     [](E& e, int, const PV& v) { e.ResolveNames = v.number != 0; return 0; }, nullptr},
    {PROP(TIMEOUT, "Timeout"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GetTimeout()); },
     [](E& e, int, const PV& v) { e.SetTimeout(static_cast<int32_t>(v.number), true); return 0; }, nullptr},
};

// Each lambda's return value is the method's result code. Reset discards the engine's code and
// reports 0.
constexpr MethodInfo<E> kMethods[] = {
    {METHOD(DOEVENTS, "DoEvents"), [](E& e, MethodCall&) { return e.DoEvents(); }},
    {METHOD(INTERRUPT, "Interrupt"), [](E& e, MethodCall&) { return e.Interrupt(); }},
    {METHOD(RESET, "Reset"), [](E& e, MethodCall&) { e.Reset(); return 0; }},
    {METHOD(RESOLVEREMOTEHOST, "ResolveRemoteHost"), [](E& e, MethodCall&) {
       // The host text belongs to the engine, and TraceTo sets the remote host again from its
       // argument. The copy keeps that argument independent of the text being replaced.
       ByteString current;
       if (current.Assign(e.GetRemoteHost()) != 0) return static_cast<int>(kOutOfMemory);
       return e.TraceTo(current.Data());
     }},
    {METHOD(TRACETO, "TraceTo"), [](E& e, MethodCall& c) { return e.TraceTo(c.Text(0)); }},
};

#undef PROP
#undef METHOD

}  // namespace

struct TraceRouteComponent {
  static constexpr char kName[] = "TraceRoute";
  using Engine = TraceRouteEngine;
  // Config has its id here and no row in kMethods.
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(TRACEROUTE, CONFIG, "Config");
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return traceroute_events::kAll; }
  // Reset already sets these same four values, so a changed default has to be changed in both
  // places. HopTimeoutInMilliseconds is left to Reset, which turns it off; the hop timeout of 10
  // therefore means 10000 milliseconds.
  static void ApplyDefaults(Engine& e) {
    e.Reset();
    e.HopLimit = 64;
    e.HopTimeout = 10;
    e.ResolveNames = false;
    e.SetTimeout(60, true);
  }
};

}  // namespace velquor

VELQUOR_DEFINE_COMPONENT_EXPORTS(TraceRoute, velquor::TraceRouteComponent)

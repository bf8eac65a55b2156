// The ICMP component object and its exported functions, Velquor_ICMP_*.
#include <cstdint>
#include <cstring>
#include <span>

#include "foundation/frame/component_api.h"
#include "net/icmp/icmp_component_engine.h"
#include "velquor/net/icmp.h"

namespace velquor {

namespace {

using E = IcmpComponentEngine;
using PV = PropertyValue;

#define PROP(NAME, name) VELQUOR_PROP(ICMP, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(ICMP, NAME, name)

using property_helpers::Number;
using property_helpers::Text;

constexpr PropertyInfo<E> kProperties[] = {
    {PROP(ACCEPTDATA, "AcceptData"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.AcceptData); },
     nullptr, nullptr},
    {PROP(ACTIVE, "Active"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.IsActive()); }, nullptr,
     nullptr},
    {PROP(DONTROUTE, "DontRoute"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.DontRoute); },
     [](E& e, int, const PV& v) { return e.SetDontRoute(v.number != 0); }, nullptr},
    {PROP(LOCALHOST, "LocalHost"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.GetLocalHost()); },
     [](E& e, int, const PV& v) { return e.SetLocalHost(v.data); }, nullptr},
    {PROP(MESSAGESUBTYPE, "MessageSubType"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.MessageSubType); },
     [](E& e, int, const PV& v) { e.MessageSubType = static_cast<uint8_t>(v.number); return 0; }, nullptr},
    {PROP(MESSAGETYPE, "MessageType"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.MessageType); },
     [](E& e, int, const PV& v) { e.MessageType = static_cast<uint8_t>(v.number); return 0; }, nullptr},
    {PROP(REMOTEHOST, "RemoteHost"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.GetRemoteHost()); },
     [](E& e, int, const PV& v) { return e.SetRemoteHost(v.data); }, nullptr},
    {PROP(TIMEOUT, "Timeout"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GetTimeout()); },
     [](E& e, int, const PV& v) { e.SetTimeout(static_cast<int32_t>(v.number), true); return 0; }, nullptr},
    {PROP(TIMETOLIVE, "TimeToLive"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GetTimeToLive(0)); },
     [](E& e, int, const PV& v) { return e.SetTimeToLive(static_cast<int>(v.number), 0); }, nullptr},
};

int SendBytes(E& e, MethodCall& c) {
  int length = 0;
  const char* data = c.Bytes(0, &length);
  return e.SendAndWait(data, length);
}

constexpr MethodInfo<E> kMethods[] = {
    {METHOD(ACTIVATE, "Activate"), [](E& e, MethodCall&) { return e.SetActive(true); }},
    {METHOD(DEACTIVATE, "Deactivate"), [](E& e, MethodCall&) { return e.SetActive(false); }},
    {METHOD(DOEVENTS, "DoEvents"), [](E& e, MethodCall&) { return e.DoEvents(); }},
    {METHOD(PAUSEDATA, "PauseData"), [](E& e, MethodCall&) { e.SetAcceptData(false); return 0; }},
    {METHOD(PROCESSDATA, "ProcessData"), [](E& e, MethodCall&) { e.SetAcceptData(true); return 0; }},
    {METHOD(RESET, "Reset"), [](E& e, MethodCall&) { e.Reset(); return 0; }},
    {METHOD(RESOLVEREMOTEHOST, "ResolveRemoteHost"), [](E& e, MethodCall&) {
       ByteString current;
       if (current.Assign(e.GetRemoteHost()) != 0) return static_cast<int>(kOutOfMemory);
       return e.SetRemoteHost(current.Data());
     }},
    {METHOD(SEND, "Send"), SendBytes},
    {METHOD(SENDBYTES, "SendBytes"), SendBytes},
    {METHOD(SENDTEXT, "SendText"), [](E& e, MethodCall& c) {
       const char* text = c.Text(0);
       return e.SendAndWait(text, static_cast<int>(std::strlen(text)));
     }},
};

#undef PROP
#undef METHOD

}  // namespace

struct IcmpComponent {
  static constexpr char kName[] = "ICMP";
  using Engine = IcmpComponentEngine;
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(ICMP, CONFIG, "Config");
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return icmp_events::kAll; }
  static void ApplyDefaults(Engine& e) {
    e.Reset();
    e.MessageType = 0;
    e.SetRemoteHost("");
    e.SetTimeout(0, true);
  }
};

}  // namespace velquor

VELQUOR_DEFINE_COMPONENT_EXPORTS(ICMP, velquor::IcmpComponent)

// The Ping component object and its exported functions, Velquor_Ping_*.
#include <cstdint>
#include <span>

#include "foundation/frame/component_api.h"
#include "net/icmp/ping_engine.h"
#include "velquor/net/ping.h"

namespace velquor {

namespace {

using E = PingEngine;
using PV = PropertyValue;

#define PROP(NAME, name) VELQUOR_PROP(PING, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(PING, NAME, name)

using property_helpers::Number;
using property_helpers::Text;

constexpr PropertyInfo<E> kProperties[] = {
    {PROP(ACTIVE, "Active"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.IsActive()); }, nullptr,
     nullptr},
    {PROP(IDLE, "Idle"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.IsIdle()); }, nullptr,
     nullptr},
    {PROP(LOCALHOST, "LocalHost"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.GetLocalHost()); },
     [](E& e, int, const PV& v) { return e.SetLocalHost(v.data); }, nullptr},
    {PROP(PACKETSIZE, "PacketSize"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.PacketSize); },
     [](E& e, int, const PV& v) {
       const int64_t n = v.number;
       return e.SetPacketSize(n < 0 ? 0 : (n > kPingLargestPacketSize ? kPingLargestPacketSize : static_cast<int>(n)));
     },
     nullptr},
    {PROP(REMOTEHOST, "RemoteHost"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.GetRemoteHost()); },
     [](E& e, int, const PV& v) { return e.SetRemoteHost(v.data); }, nullptr},
    {PROP(REQUESTID, "RequestId"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.RequestId); },
     nullptr, nullptr},
    {PROP(RESPONSESOURCE, "ResponseSource"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.ResponseSource); }, nullptr, nullptr},
    {PROP(RESPONSESTATUS, "ResponseStatus"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.ResponseStatus.Data()); }, nullptr, nullptr},
    {PROP(RESPONSETIME, "ResponseTime"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, static_cast<int32_t>(e.ResponseTime)); }, nullptr, nullptr},
    {PROP(TIMEOUT, "Timeout"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GetTimeout()); },
     [](E& e, int, const PV& v) { return e.SetTimeout(static_cast<int32_t>(v.number)); }, nullptr},
    {PROP(TIMETOLIVE, "TimeToLive"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GetTimeToLive(0)); },
     [](E& e, int, const PV& v) { return e.SetTimeToLive(static_cast<int>(v.number), 0); }, nullptr},
    {PROP(TYPEOFSERVICE, "TypeOfService"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.MessageType); },
     [](E& e, int, const PV& v) { e.MessageType = static_cast<uint8_t>(v.number); return 0; }, nullptr},
};

constexpr MethodInfo<E> kMethods[] = {
    {METHOD(ACTIVATE, "Activate"), [](E& e, MethodCall&) { return e.SetActive(true); }},
    {METHOD(DEACTIVATE, "Deactivate"), [](E& e, MethodCall&) { return e.SetActive(false); }},
    {METHOD(DOEVENTS, "DoEvents"), [](E& e, MethodCall&) { return e.DoEvents(); }},
    {METHOD(INTERRUPT, "Interrupt"), [](E& e, MethodCall&) { return e.Interrupt(); }},
    {METHOD(PINGHOST, "PingHost"), [](E& e, MethodCall& c) { return e.PingHost(c.Text(0)); }},
    {METHOD(RESET, "Reset"), [](E& e, MethodCall&) { e.Reset(); return 0; }},
    {METHOD(RESOLVEREMOTEHOST, "ResolveRemoteHost"), [](E& e, MethodCall&) {
       ByteString current;
       if (current.Assign(e.GetRemoteHost()) != 0) return static_cast<int>(kOutOfMemory);
       return e.SetRemoteHost(current.Data());
     }},
    {METHOD(WAKEONLAN, "WakeOnLAN"), [](E& e, MethodCall& c) { return e.WakeOnLAN(c.Text(0), c.Text(1)); }},
};

#undef PROP
#undef METHOD

}  // namespace

struct PingComponent {
  static constexpr char kName[] = "Ping";
  using Engine = PingEngine;
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(PING, CONFIG, "Config");
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return ping_events::kAll; }
  static void ApplyDefaults(Engine& e) {
    e.Reset();
    e.PacketSize = kPingDefaultPacketSize;
    if (e.GetMaxPacketSize() < kPingDefaultPacketSize + kPingPacketSizeMargin) {
      e.SetMaxPacketSize(kPingDefaultPacketSize + kPingPacketSizeMargin);
    }
    e.SetRemoteHost("");
    e.SetTimeout(kPingDefaultTimeout);
  }
};

}  // namespace velquor

VELQUOR_DEFINE_COMPONENT_EXPORTS(Ping, velquor::PingComponent)

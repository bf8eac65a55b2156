// The MCast component: the multicast engine raising the component's events,
// its tables and the exported functions Velquor_MCast_*.
#include <span>

#include "foundation/frame/component_api.h"
#include "net/datagram/datagram_component_rows.h"
#include "net/datagram/multicast_engine.h"
#include "velquor/net/mcast.h"

namespace velquor {

namespace mcast_events {
using namespace event_arg;
// Describes the multicast engine to the component framework through constant tables and a traits
// struct, from which the exported entry points are made. A datagram read by the engine comes up
// through its virtual FireDataIn, which the engine subclass overrides to raise the matching event.
// Property calls go the other way: a row's lambda unpacks a PropertyValue, calls the engine and
// hands back a result code. The traits struct ties the tables to the engine type and sets an
// engine to its starting state.
inline constexpr Event<Bytes, Text, Int> kDataIn{VELQUOR_EVENT(MCAST, DATAIN, "DataIn")};
inline constexpr Event<Int, Text> kError{VELQUOR_EVENT(MCAST, ERROR, "Error"), EventRole::kError};
inline constexpr Event<> kReadyToSend{VELQUOR_EVENT(MCAST, READYTOSEND, "ReadyToSend")};
inline constexpr EventInfo kAll[] = {kDataIn.Info(), kError.Info(), kReadyToSend.Info()};
}  // namespace mcast_events

// FireDataIn and FireReadyToSend replace base versions that do nothing and return 0. The engine's
// Deliver functions call them virtually, so what the event returns goes back to the datagram core.
class MCastComponentEngine : public MulticastEngine {
 public:
  int FireError(int code, const char* text) override { return mcast_events::kError.Fire(*this, code, text); }
  int FireDataIn(char* data, int length, const char* address, int port) override {
    return datagram_rows::FireDataIn(mcast_events::kDataIn, *this, data, length, address, port);
  }
  int FireReadyToSend() override { return mcast_events::kReadyToSend.Fire(*this); }
};

namespace {

using E = MCastComponentEngine;
using PV = PropertyValue;
using property_helpers::Number;
using property_helpers::Text;

#define PROP(NAME, name) VELQUOR_PROP(MCAST, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(MCAST, NAME, name)

// The second function of a row writes the property; AcceptData and Active have nullptr there and
// can only be read through this table. A Bool is set by testing the number against zero, so
// Loopback given 5 becomes true. SetRemotePort returns nothing, so its row supplies the 0 itself.
constexpr PropertyInfo<E> kProperties[] = {
    {PROP(ACCEPTDATA, "AcceptData"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.GetAcceptData()); },
     nullptr, nullptr},
    {PROP(ACTIVE, "Active"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.IsActive()); }, nullptr,
     nullptr},
    {PROP(LOCALHOST, "LocalHost"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.GetLocalHost()); },
     [](E& e, int, const PV& v) { return e.SetLocalHost(v.data); }, nullptr},
    {PROP(LOCALPORT, "LocalPort"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GetLocalPort()); },
     [](E& e, int, const PV& v) { return e.SetLocalPort(static_cast<int32_t>(v.number)); }, nullptr},
    {PROP(LOOPBACK, "Loopback"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.GetLoopback()); },
     [](E& e, int, const PV& v) { return e.SetLoopback(v.number != 0); }, nullptr},
    {PROP(MULTICASTGROUP, "MulticastGroup"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.GetMulticastGroup()); },
     [](E& e, int, const PV& v) { return e.SetMulticastGroup(v.data); }, nullptr},
    {PROP(RECEIVEINTERFACE, "ReceiveInterface"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.GetReceiveInterface()); },
     [](E& e, int, const PV& v) { return e.SetReceiveInterface(v.data); }, nullptr},
    {PROP(REMOTEHOST, "RemoteHost"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.GetRemoteHost()); },
     [](E& e, int, const PV& v) { return e.SetRemoteHost(v.data); }, nullptr},
    {PROP(REMOTEPORT, "RemotePort"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GetRemotePort()); },
     [](E& e, int, const PV& v) { e.SetRemotePort(static_cast<int32_t>(v.number)); return 0; }, nullptr},
    {PROP(SENDINTERFACE, "SendInterface"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.GetSendInterface()); },
     [](E& e, int, const PV& v) { return e.SetSendInterface(v.data); }, nullptr},
    {PROP(TIMETOLIVE, "TimeToLive"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.TimeToLive); },
     [](E& e, int, const PV& v) { return e.SetTimeToLive(static_cast<int32_t>(v.number)); }, nullptr},
};

// These rows are shared with the UDP component through the macro, so a change to them reaches
// both.
constexpr MethodInfo<E> kMethods[] = {VELQUOR_DATAGRAM_METHOD_ROWS(MCAST, E)};

#undef PROP
#undef METHOD

}  // namespace

struct MCastComponent {
  static constexpr char kName[] = "MCast";
  using Engine = MCastComponentEngine;
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(MCAST, CONFIG, "Config");
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return mcast_events::kAll; }
  // Reset has to come first: SetLocalPort refuses with 106 while a socket is open. After it the
  // engine is inactive, so the setters only store their values and touch no socket.
  static void ApplyDefaults(Engine& e) {
    e.Reset();
    e.SetLocalPort(0);
    e.SetMulticastGroup("");
    e.SetRemoteHost("");
    e.SetRemotePort(0);
    e.SetTimeToLive(kDefaultMulticastTimeToLive);
  }
};

using MCastComponentApi = ComponentApi<MCastComponent>;

}  // namespace velquor

VELQUOR_DEFINE_COMPONENT_EXPORTS(MCast, velquor::MCastComponent)

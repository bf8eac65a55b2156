// The UDP component: UdpComponentEngine (CUDPPort raising the component's
// events), its tables and the exported functions Velquor_UDP_*.
#include <span>

#include "foundation/frame/component_api.h"
#include "net/datagram/datagram_component_rows.h"
#include "net/datagram/udp_port.h"
#include "velquor/net/udp.h"

namespace velquor {

namespace udp_events {
using namespace event_arg;
// Presents CUDPPort to the component framework as the UDP component. Calls from outside reach a
// property row, whose lambda converts the PropertyValue and calls the engine, or a method row
// shared with the multicast component. Traffic goes the opposite way: the port calls its virtual
// Fire functions, and the engine subclass turns them into the events declared first. The traits
// struct gathers the tables, the engine type and the default state for the export macro.
inline constexpr Event<Bytes, Text, Int> kDataIn{VELQUOR_EVENT(UDP, DATAIN, "DataIn")};
inline constexpr Event<Int, Text> kError{VELQUOR_EVENT(UDP, ERROR, "Error"), EventRole::kError};
inline constexpr Event<> kReadyToSend{VELQUOR_EVENT(UDP, READYTOSEND, "ReadyToSend")};
inline constexpr EventInfo kAll[] = {kDataIn.Info(), kError.Info(), kReadyToSend.Info()};
}  // namespace udp_events

// The byte after a datagram is writable (the receive buffer holds one more
// than its capacity), so the datagram is handed to the event in place.
class UdpComponentEngine : public CUDPPort {
 public:
  int FireError(int code, const char* text) override { return udp_events::kError.Fire(*this, code, text); }
  int FireDataIn(char* data, int length, const char* address, int port) override {
    // The event is passed in as an argument, so the same helper serves the multicast component
    // with its own event.
    return datagram_rows::FireDataIn(udp_events::kDataIn, *this, data, length, address, port);
  }
  int FireReadyToSend() override { return udp_events::kReadyToSend.Fire(*this); }
};

namespace {

using E = UdpComponentEngine;
using PV = PropertyValue;
using property_helpers::Number;
using property_helpers::Text;

#define PROP(NAME, name) VELQUOR_PROP(UDP, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(UDP, NAME, name)

// Rows with nullptr as the second function, AcceptData and Active, can only be read here. The
// setters return the engine's code, so a refusal is passed on: LocalPort gives 106 while the
// socket is active. TimeToLive is read straight from the field and shows 0 until a hop limit is
// set.
constexpr PropertyInfo<E> kProperties[] = {
    {PROP(ACCEPTDATA, "AcceptData"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.GetAcceptData()); },
     nullptr, nullptr},
    {PROP(ACTIVE, "Active"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.IsActive()); }, nullptr,
     nullptr},
    {PROP(DONTROUTE, "DontRoute"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.GetDontRoute()); },
     [](E& e, int, const PV& v) { return e.SetDontRoute(v.number != 0); }, nullptr},
    {PROP(LOCALHOST, "LocalHost"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.GetLocalHost()); },
     [](E& e, int, const PV& v) { return e.SetLocalHost(v.data); }, nullptr},
    {PROP(LOCALPORT, "LocalPort"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GetLocalPort()); },
     [](E& e, int, const PV& v) { return e.SetLocalPort(static_cast<int32_t>(v.number)); }, nullptr},
    {PROP(REMOTEHOST, "RemoteHost"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.GetRemoteHost()); },
     [](E& e, int, const PV& v) { return e.SetRemoteHost(v.data); }, nullptr},
    {PROP(REMOTEPORT, "RemotePort"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GetRemotePort()); },
     [](E& e, int, const PV& v) { return e.SetRemotePort(static_cast<int32_t>(v.number)); }, nullptr},
    {PROP(TIMETOLIVE, "TimeToLive"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.TimeToLive); },
     [](E& e, int, const PV& v) { return e.SetTimeToLive(static_cast<int32_t>(v.number)); }, nullptr},
};

// The macro needs the engine type because the rows are bound to it; the ids come from the
// component name.
constexpr MethodInfo<E> kMethods[] = {VELQUOR_DATAGRAM_METHOD_ROWS(UDP, E)};

#undef PROP
#undef METHOD

}  // namespace

struct UdpComponent {
  static constexpr char kName[] = "UDP";
  using Engine = UdpComponentEngine;
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(UDP, CONFIG, "Config");
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return udp_events::kAll; }
  // Reset comes first because it closes an open socket, on which SetLocalPort would return 106.
  // The hop limit needs no call here: Reset leaves it at 0, which keeps the system's own.
  static void ApplyDefaults(Engine& e) {
    e.Reset();
    e.SetLocalPort(0);
    e.SetRemoteHost("");
    e.SetRemotePort(0);
  }
};

using UdpComponentApi = ComponentApi<UdpComponent>;

}  // namespace velquor

VELQUOR_DEFINE_COMPONENT_EXPORTS(UDP, velquor::UdpComponent)

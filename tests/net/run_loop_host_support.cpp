// NetTest: a TCP connection engine as a component, for run_loop_host.c. Its
// callbacks become the Connected, DataIn, Disconnected and Error events.
#include <span>

#include "foundation/frame/component_api.h"
#include "net/net_test_component.h"
#include "net/tcp_client_socket.h"

namespace velquor {
namespace {

namespace net_test_events {
using namespace event_arg;
// Exposes a TCP client engine through exported C functions, so that a C host can drive it by
// member number. Calls from the host reach the engine through the lambdas in the property and
// method tables. Socket callbacks travel the other way: the engine's overrides fire the events
// declared here.
inline constexpr Event<Int, Text> kConnected{VELQUOR_EVENT(NETTEST, CONNECTED, "Connected")};
inline constexpr Event<Bytes, Int> kDataIn{VELQUOR_EVENT(NETTEST, DATAIN, "DataIn")};
inline constexpr Event<Int, Text> kDisconnected{VELQUOR_EVENT(NETTEST, DISCONNECTED, "Disconnected")};
inline constexpr Event<Int, Text> kError{VELQUOR_EVENT(NETTEST, ERROR, "Error"), EventRole::kError};
// Events() returns this array, so a new event has to be added here as well as declared above.
inline constexpr EventInfo kAll[] = {kConnected.Info(), kDataIn.Info(), kDisconnected.Info(), kError.Info()};
}  // namespace net_test_events

class NetTestEngine : public TcpClientSocket {
 public:
  // SetErrorText has to run before Fire, because the event passes the text in lastErrorText. The C
  // host sees a refused connect here as code 61.
  int OnSocketConnected(int code) override {
    if (code != 0) SetErrorText(code);
    return net_test_events::kConnected.Fire(*this, code, code != 0 ? lastErrorText.Data() : "OK");
  }
  int OnSocketClosed(int code) override { return net_test_events::kDisconnected.Fire(*this, code, "OK"); }
  int OnSocketData(char* data, int length, bool eol) override {
    // The event needs a writable byte after the data: copy it out.
    ByteString copy;
    // The copy lives only until Fire returns, so a sink that wants the bytes later must copy them,
    // as run_loop_host.c does.
    copy.Assign(data, length);
    return net_test_events::kDataIn.Fire(*this, {copy.MutableData(), length}, eol ? 1 : 0);
  }
  int ForwardError(int code, const char* text) override { return net_test_events::kError.Fire(*this, code, text); }
  int OnSocketWritable() override { return 0; }
  int ReportConnectionStatus(const char*, int) override { return 0; }
};

using E = NetTestEngine;

struct NetTestComponent {
  static constexpr char kName[] = "NetTest";
  using Engine = NetTestEngine;
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(NETTEST, CONFIG, "Config");

  // Setters return the engine's code. In run-loop mode, setting Connected returns before the
  // connection is made, so its outcome comes with the Connected event.
  static constexpr PropertyInfo<E> kProperties[] = {
      {VELQUOR_PROP(NETTEST, CONNECTED, "Connected"), PropertyKind::kBool,
       [](E& e, int, PropertyValue& v) { return property_helpers::Number(v, e.connected ? 1 : 0); },
       [](E& e, int, const PropertyValue& v) { return e.SetConnected(v.number != 0); }, nullptr},
      {VELQUOR_PROP(NETTEST, REMOTEHOST, "RemoteHost"), PropertyKind::kString,
       [](E& e, int, PropertyValue& v) { return property_helpers::Text(v, e.GetRemoteHost()); },
       [](E& e, int, const PropertyValue& v) { return e.SetRemoteHost(v.data); }, nullptr},
      {VELQUOR_PROP(NETTEST, REMOTEPORT, "RemotePort"), PropertyKind::kInt,
       [](E& e, int, PropertyValue& v) { return property_helpers::Number(v, e.RemotePort); },
       [](E& e, int, const PropertyValue& v) { return e.SetRemotePort(static_cast<int32_t>(v.number)); }, nullptr},
  };
  // DoEvents turns a zero from Wait into kInterrupted; run_loop_host.c gets this as 301 after its
  // sink answers the wait event with -1.
  static constexpr MethodInfo<E> kMethods[] = {
      {VELQUOR_METHOD(NETTEST, DOEVENTS, "DoEvents"),
       [](E& e, MethodCall&) { return e.Wait(e.SelectWaitMillis, &e) != 0 ? 0 : static_cast<int>(kInterrupted); }},
      {VELQUOR_METHOD(NETTEST, SEND, "Send"),
       [](E& e, MethodCall& c) {
         int length = 0;
         // Bytes fills in length while returning the pointer. Keep it a separate statement: inside
         // the SendData call, the order of evaluating the arguments would not be fixed.
         const char* data = c.Bytes(0, &length);
         return e.SendData(data, length);
       }},
  };

  static constexpr std::span<const PropertyInfo<E>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<E>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return net_test_events::kAll; }
};

}  // namespace
}  // namespace velquor

// Stands outside the namespaces, hence the qualified name; the unnamed namespace keeps the struct
// reachable in this translation unit only.
VELQUOR_DEFINE_COMPONENT_EXPORTS(NetTest, velquor::NetTestComponent)

// The RCP component: RcpComponentEngine (RcpClientEngine raising the
// component's events), its tables and the exported functions Velquor_RCP_*.
#include <cstring>
#include <span>

#include "foundation/frame/component_api.h"
#include "net/firewall_property_rows.h"
#include "transfer/rcp/rcp_client_engine.h"
#include "velquor/transfer/rcp.h"

namespace velquor {

namespace rcp_events {
using namespace event_arg;
inline constexpr Event<Int, Text> kConnected{VELQUOR_EVENT(RCP, CONNECTED, "Connected")};
inline constexpr Event<Text, Int, Text> kConnectionStatus{VELQUOR_EVENT(RCP, CONNECTIONSTATUS, "ConnectionStatus")};
inline constexpr Event<Int, Text> kDisconnected{VELQUOR_EVENT(RCP, DISCONNECTED, "Disconnected")};
inline constexpr Event<Int, Text> kError{VELQUOR_EVENT(RCP, ERROR, "Error"), EventRole::kError};
inline constexpr Event<Int> kProgress{VELQUOR_EVENT(RCP, PROGRESS, "Progress")};
inline constexpr EventInfo kAll[] = {kConnected.Info(), kConnectionStatus.Info(), kDisconnected.Info(),
                                     kError.Info(), kProgress.Info()};
}  // namespace rcp_events

class RcpComponentEngine : public rcp::RcpClientEngine {
 public:
  int FireError(int code, const char* text) override { return rcp_events::kError.Fire(*this, code, text); }
  int FireConnected(int code, const char* text) override { return rcp_events::kConnected.Fire(*this, code, text); }
  int FireDisconnected(int code, const char* text) override {
    return rcp_events::kDisconnected.Fire(*this, code, text);
  }
  int FireConnectionStatus(const char* event, int code, const char* text) override {
    return rcp_events::kConnectionStatus.Fire(*this, event, code, text);
  }
  int FireProgress(int percent) override { return rcp_events::kProgress.Fire(*this, percent); }

  void ApplyComponentDefaults() {
    ResetComponent();
    tunnel.ClearFirewall();
    tunnel.SetFirewallHost("");
    tunnel.SetFirewallPassword("");
    tunnel.SetFirewallUser("");
    tunnel.FirewallPort = 0;
    LocalFile.Clear();
    Password.Clear();
    Protocol = 0;
    SetRemotePort(512);
    RemoteFile.Clear();
    SetRemoteHostText("");
    SetTimeout(TimeoutInMilliseconds ? 60000 : 60, true);
    SetUser("");
  }
};

namespace {

using E = RcpComponentEngine;
using PV = PropertyValue;
using property_helpers::Number;
using property_helpers::SetText;
using property_helpers::Text;

#define PROP(NAME, name) VELQUOR_PROP(RCP, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(RCP, NAME, name)

int SetProtocol(E& e, int, const PV& v) {
  e.Protocol = static_cast<uint8_t>(v.number & 0xFF);
  if (e.Protocol == 0) return e.SetRemotePort(512);
  if (e.Protocol == 1) return e.SetRemotePort(514);
  return 0;
}

int SetFileMode(E& e, int, const PV& v) {
  std::memset(e.FileMode, 0, sizeof e.FileMode);
  std::strncpy(e.FileMode, v.data != nullptr ? v.data : "", 4);
  return 0;
}

constexpr PropertyInfo<E> kProperties[] = {
    {PROP(FILEMODE, "FileMode"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.FileMode); },
     SetFileMode, nullptr},
    VELQUOR_FIREWALL_PROPERTIES(RCP)
    {PROP(IDLE, "Idle"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.CurrentAction == 0); },
     nullptr, nullptr},
    {PROP(LOCALFILE, "LocalFile"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.LocalFile.fileName.CStr()); },
     [](E& e, int, const PV& v) { return e.LocalFile.SetFileName(v.data); }, nullptr},
    {PROP(LOCALHOST, "LocalHost"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.GetLocalHost()); },
     [](E& e, int, const PV& v) { return e.SetLocalHost(v.data != nullptr ? v.data : ""); }, nullptr},
    {PROP(LOCALPORT, "LocalPort"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GetLocalPort()); },
     [](E& e, int, const PV& v) { return e.SetLocalPort(static_cast<int32_t>(v.number)); }, nullptr},
    {PROP(PASSWORD, "Password"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.Password.CStr()); },
     [](E& e, int, const PV& v) { return SetText(e.Password, v); }, nullptr},
    {PROP(PROTOCOL, "Protocol"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.Protocol); },
     SetProtocol, nullptr},
    {PROP(REMOTEFILE, "RemoteFile"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.RemoteFile.CStr()); },
     [](E& e, int, const PV& v) { return SetText(e.RemoteFile, v); }, nullptr},
    {PROP(REMOTEHOST, "RemoteHost"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.GetRemoteHost()); },
     [](E& e, int, const PV& v) { return e.SetRemoteHost(v.data != nullptr ? v.data : ""); }, nullptr},
    {PROP(REMOTEPORT, "RemotePort"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.RemotePort); },
     [](E& e, int, const PV& v) { return e.SetRemotePort(static_cast<int32_t>(v.number)); }, nullptr},
    {PROP(TIMEOUT, "Timeout"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GetTimeout()); },
     [](E& e, int, const PV& v) {
       e.SetTimeout(static_cast<int32_t>(v.number), true);
       return 0;
     },
     nullptr},
    {PROP(USER, "User"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.User.CStr()); },
     [](E& e, int, const PV& v) { return e.SetUser(v.data); }, nullptr},
};

constexpr MethodInfo<E> kMethods[] = {
    {METHOD(DOEVENTS, "DoEvents"),
     [](E& e, MethodCall&) {
       e.Wait(e.SelectWaitMillis, nullptr);
       return 0;
     }},
    {METHOD(GETFILE, "GetFile"), [](E& e, MethodCall&) { return e.PerformAction(rcp::kActionDownload); }},
    {METHOD(INTERRUPT, "Interrupt"), [](E& e, MethodCall&) { return e.Interrupt(); }},
    {METHOD(PUTFILE, "PutFile"), [](E& e, MethodCall&) { return e.PerformAction(rcp::kActionUpload); }},
    {METHOD(RESET, "Reset"), [](E& e, MethodCall&) { return e.ResetComponent(); }},
};

#undef PROP
#undef METHOD

}  // namespace

struct RcpComponent {
  static constexpr char kName[] = "RCP";
  using Engine = RcpComponentEngine;
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(RCP, CONFIG, "Config");
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return rcp_events::kAll; }
  static void ApplyDefaults(Engine& e) { e.ApplyComponentDefaults(); }
};

using RcpComponentApi = ComponentApi<RcpComponent>;

}  // namespace velquor

VELQUOR_DEFINE_COMPONENT_EXPORTS(RCP, velquor::RcpComponent)

// The Telnet component: TelnetComponentEngine (TelnetClientEngine raising
// the component's events), its tables and the exported functions
// Velquor_Telnet_*.
#include <cstring>
#include <span>

#include "foundation/frame/component_api.h"
#include "net/firewall_property_rows.h"
#include "net/tls_certificate_writers.h"
#include "pki/store/certificate_property_block.h"
#include "transfer/telnet/telnet_client_engine.h"
#include "velquor/transfer/telnet.h"

namespace velquor {

namespace telnet_events {
using namespace event_arg;
inline constexpr Event<Int> kCommand{VELQUOR_EVENT(TELNET, COMMAND, "Command")};
inline constexpr Event<Int, Text> kConnected{VELQUOR_EVENT(TELNET, CONNECTED, "Connected")};
inline constexpr Event<Text, Int, Text> kConnectionStatus{VELQUOR_EVENT(TELNET, CONNECTIONSTATUS, "ConnectionStatus")};
inline constexpr Event<Bytes> kDataIn{VELQUOR_EVENT(TELNET, DATAIN, "DataIn")};
inline constexpr Event<Int, Text> kDisconnected{VELQUOR_EVENT(TELNET, DISCONNECTED, "Disconnected")};
inline constexpr Event<Int> kDo{VELQUOR_EVENT(TELNET, DO, "Do")};
inline constexpr Event<Int> kDont{VELQUOR_EVENT(TELNET, DONT, "Dont")};
inline constexpr Event<Int, Text> kError{VELQUOR_EVENT(TELNET, ERROR, "Error"), EventRole::kError};
inline constexpr Event<> kReadyToSend{VELQUOR_EVENT(TELNET, READYTOSEND, "ReadyToSend")};
inline constexpr Event<Bytes, Text, Text, Text, IntRef> kSSLServerAuthentication{
    VELQUOR_EVENT(TELNET, SSLSERVERAUTHENTICATION, "SSLServerAuthentication")};
inline constexpr Event<Text> kSSLStatus{VELQUOR_EVENT(TELNET, SSLSTATUS, "SSLStatus")};
inline constexpr Event<Bytes> kSubOption{VELQUOR_EVENT(TELNET, SUBOPTION, "SubOption")};
inline constexpr Event<Int> kWill{VELQUOR_EVENT(TELNET, WILL, "Will")};
inline constexpr Event<Int> kWont{VELQUOR_EVENT(TELNET, WONT, "Wont")};
inline constexpr EventInfo kAll[] = {
    kCommand.Info(),  kConnected.Info(),  kConnectionStatus.Info(), kDataIn.Info(), kDisconnected.Info(),
    kDo.Info(),       kDont.Info(),       kError.Info(),            kReadyToSend.Info(),
    kSSLServerAuthentication.Info(),      kSSLStatus.Info(),        kSubOption.Info(), kWill.Info(),
    kWont.Info()};
}  // namespace telnet_events

class TelnetComponentEngine : public telnet::TelnetClientEngine {
 public:
  int FireError(int code, const char* text) override { return telnet_events::kError.Fire(*this, code, text); }
  int FireConnected(int code, const char* text) override {
    return telnet_events::kConnected.Fire(*this, code, text);
  }
  int FireDisconnected(int code, const char* text) override {
    return telnet_events::kDisconnected.Fire(*this, code, text);
  }
  int FireConnectionStatus(const char* event, int code, const char* text) override {
    return telnet_events::kConnectionStatus.Fire(*this, event, code, text);
  }
  int FireReadyToSend() override { return telnet_events::kReadyToSend.Fire(*this); }
  int FireSSLStatus(const char* text) override { return telnet_events::kSSLStatus.Fire(*this, text); }
  int FireCommand(int code) override { return telnet_events::kCommand.Fire(*this, code); }
  int FireDo(int option) override { return telnet_events::kDo.Fire(*this, option); }
  int FireDont(int option) override { return telnet_events::kDont.Fire(*this, option); }
  int FireWill(int option) override { return telnet_events::kWill.Fire(*this, option); }
  int FireWont(int option) override { return telnet_events::kWont.Fire(*this, option); }
  // The bytes are handed out from a copy that ends in a NUL byte.
  int FireData(const char* data, int length) override {
    event_arg::ByteSpan span;
    if (event_arg::CopyBytes(eventCopy, data, length, span) != 0) return 0;
    telnet_events::kDataIn.Fire(*this, span);
    return 0;
  }
  int FireSubOption(const char* data, int length) override {
    event_arg::ByteSpan span;
    if (event_arg::CopyBytes(eventCopy, data, length, span) != 0) return 0;
    telnet_events::kSubOption.Fire(*this, span);
    return 0;
  }
  int FireSSLServerAuthentication(const char* certificate, int length, const char* subject, const char* issuer,
                                  const char* status, int& accept) override {
    return FireCertificateEvent(telnet_events::kSSLServerAuthentication, *this, certificate, length, subject, issuer, status,
                                accept);
  }

  ByteString eventCopy;
};

namespace {

using E = TelnetComponentEngine;
using PV = PropertyValue;
using property_helpers::Number;
using property_helpers::Text;

int SendBytes(E& e, MethodCall& c) {
  int length = 0;
  const char* data = c.Bytes(0, &length);
  return e.SendBytes(data, length);
}

#define PROP(NAME, name) VELQUOR_PROP(TELNET, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(TELNET, NAME, name)
#define OPTION(NAME, name, verb) \
  {METHOD(NAME, name), [](E& e, MethodCall& c) { return e.SendOption(verb, c.Int(0)); }}

constexpr PropertyInfo<E> kProperties[] = {
    {PROP(ACCEPTDATA, "AcceptData"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.GetAcceptData()); },
     nullptr, nullptr},
    {PROP(BYTESSENT, "BytesSent"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.BytesSent()); },
     nullptr, nullptr},
    {PROP(CONNECTED, "Connected"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.IsConnected()); },
     nullptr, nullptr},
    VELQUOR_FIREWALL_PROPERTIES(TELNET)
    {PROP(KEEPALIVE, "KeepAlive"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.TCPKeepAlive); },
     [](E& e, int, const PV& v) { return e.SetKeepAlive(v.number != 0); }, nullptr},
    {PROP(LINGER, "Linger"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.Linger); },
     [](E& e, int, const PV& v) { return e.SetLinger(v.number != 0); }, nullptr},
    {PROP(LOCALHOST, "LocalHost"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.GetLocalHost()); },
     [](E& e, int, const PV& v) { return e.SetLocalHost(v.data != nullptr ? v.data : ""); }, nullptr},
    {PROP(LOCALPORT, "LocalPort"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GetLocalPort()); },
     [](E& e, int, const PV& v) { return e.SetLocalPort(static_cast<int32_t>(v.number)); }, nullptr},
    {PROP(REMOTEHOST, "RemoteHost"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.GetRemoteHost()); },
     [](E& e, int, const PV& v) { return e.SetRemoteHost(v.data != nullptr ? v.data : ""); }, nullptr},
    {PROP(REMOTEPORT, "RemotePort"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.RemotePort); },
     [](E& e, int, const PV& v) { return e.SetRemotePort(static_cast<int32_t>(v.number)); }, nullptr},
    VELQUOR_CERTIFICATE_PROPERTIES_WRITTEN_BY(TELNET, SSLACCEPTSERVERCERT, "SSLAcceptServerCert",
                                              WriteAcceptServerCert, &E::SSLAcceptServerCert)
    VELQUOR_CERTIFICATE_PROPERTIES_WRITTEN_BY(TELNET, SSLCERT, "SSLCert", WriteSslCert, &E::SSLCert)
    {PROP(SSLENABLED, "SSLEnabled"), PropertyKind::kBool,
     [](E& e, int, PV& o) { return Number(o, e.startMode != kSslStartNone); },
     [](E& e, int, const PV& v) { return e.SetSslEnabled(v.number != 0); }, nullptr},
    {PROP(SSLPROVIDER, "SSLProvider"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.SSLProvider); },
     [](E& e, int, const PV& v) { return e.SetSslProvider(static_cast<int32_t>(v.number)); }, nullptr},
    VELQUOR_CERTIFICATE_READONLY_PROPERTIES(TELNET, SSLSERVERCERT, "SSLServerCert", &E::serverCertificate)
    {PROP(SSLSTARTMODE, "SSLStartMode"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.startMode); },
     [](E& e, int, const PV& v) { return e.SetSslStartMode(static_cast<int>(v.number)); }, nullptr},
    {PROP(TIMEOUT, "Timeout"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GetTimeout()); },
     [](E& e, int, const PV& v) {
       e.SetTimeout(static_cast<int32_t>(v.number), true);
       return 0;
     },
     nullptr},
    {PROP(TRANSPARENT, "Transparent"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.Transparent); },
     [](E& e, int, const PV& v) {
       e.Transparent = v.number != 0;
       return 0;
     },
     nullptr},
};

constexpr MethodInfo<E> kMethods[] = {
    {METHOD(CONNECT, "Connect"), [](E& e, MethodCall&) { return e.Connect(); }},
    {METHOD(CONNECTTO, "ConnectTo"), [](E& e, MethodCall& c) { return e.ConnectTo(c.Text(0)); }},
    {METHOD(DISCONNECT, "Disconnect"), [](E& e, MethodCall&) { return e.Disconnect(); }},
    {METHOD(DOEVENTS, "DoEvents"),
     [](E& e, MethodCall&) {
       e.Wait(e.SelectWaitMillis, nullptr);
       return 0;
     }},
    {METHOD(PAUSEDATA, "PauseData"),
     [](E& e, MethodCall&) {
       e.TcpClientSocket::SetAcceptData(false);
       return 0;
     }},
    {METHOD(PROCESSDATA, "ProcessData"),
     [](E& e, MethodCall&) {
       e.TcpClientSocket::SetAcceptData(true);
       return 0;
     }},
    {METHOD(RESET, "Reset"), [](E& e, MethodCall&) { return e.ResetComponent(); }},
    {METHOD(SEND, "Send"), SendBytes},
    {METHOD(SENDBYTES, "SendBytes"), SendBytes},
    {METHOD(SENDCOMMAND, "SendCommand"), [](E& e, MethodCall& c) { return e.SendCommand(c.Int(0)); }},
    OPTION(SENDDONTOPTION, "SendDontOption", telnet::kDont),
    OPTION(SENDDOOPTION, "SendDoOption", telnet::kDo),
    {METHOD(SENDDOSUBOPTION, "SendDoSubOption"),
     [](E& e, MethodCall& c) {
       int length = 0;
       const char* data = c.Bytes(0, &length);
       return e.SendSubOption(data, length);
     }},
    {METHOD(SENDTEXT, "SendText"),
     [](E& e, MethodCall& c) {
       const char* text = c.Text(0);
       return e.SendBytes(text, static_cast<int>(std::strlen(text)));
     }},
    {METHOD(SENDURGENTBYTES, "SendUrgentBytes"),
     [](E& e, MethodCall& c) {
       int length = 0;
       const char* data = c.Bytes(0, &length);
       return e.SendUrgentData(data, length);
     }},
    {METHOD(SENDURGENTTEXT, "SendUrgentText"), [](E& e, MethodCall& c) { return e.SendUrgentText(c.Text(0)); }},
    OPTION(SENDWILLOPTION, "SendWillOption", telnet::kWill),
    OPTION(SENDWONTOPTION, "SendWontOption", telnet::kWont),
};

#undef OPTION
#undef PROP
#undef METHOD

}  // namespace

struct TelnetComponent {
  static constexpr char kName[] = "Telnet";
  using Engine = TelnetComponentEngine;
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(TELNET, CONFIG, "Config");
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return telnet_events::kAll; }
  static void ApplyDefaults(Engine& e) {
    e.Reset();
    e.tunnel.ClearFirewall();
    e.tunnel.SetFirewallHost("");
    e.tunnel.SetFirewallUser("");
    e.tunnel.SetFirewallPassword("");
    e.tunnel.FirewallPort = 0;
    e.SetKeepAlive(false);
    e.SetLinger(true);
    e.SetLocalPort(0);
    e.SetRemoteHostText("");
    e.ResetClientCertificates();
    e.SetSslProvider(kSslProviderAutomatic);
    e.SetSslStartMode(kSslStartNone);
    e.SetTimeout(0, true);
    e.Transparent = false;
  }
};

using TelnetComponentApi = ComponentApi<TelnetComponent>;

}  // namespace velquor

VELQUOR_DEFINE_COMPONENT_EXPORTS(Telnet, velquor::TelnetComponent)

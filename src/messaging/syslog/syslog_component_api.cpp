// The SysLog component: SysLogComponentEngine (SyslogEngine raising the
// component's events), its tables and the exported functions Velquor_SysLog_*.
// The certificate sets read the sender's handles; writes of the own
// certificate go to the sender and the listener.
#include <span>

#include "foundation/frame/component_api.h"
#include "messaging/syslog/syslog_engine.h"
#include "pki/store/certificate_property_block.h"
#include "velquor/messaging/syslog.h"

namespace velquor {

namespace syslog_events {
using namespace event_arg;
inline constexpr Event<Text, Int, Int, Text> kConnected{VELQUOR_EVENT(SYSLOG, CONNECTED, "Connected")};
inline constexpr Event<Text, Int, Text> kConnectionStatus{VELQUOR_EVENT(SYSLOG, CONNECTIONSTATUS, "ConnectionStatus")};
inline constexpr Event<Text, Int, Int, Text> kDisconnected{VELQUOR_EVENT(SYSLOG, DISCONNECTED, "Disconnected")};
inline constexpr Event<Int, Text> kError{VELQUOR_EVENT(SYSLOG, ERROR, "Error"), EventRole::kError};
inline constexpr Event<Int, Text, Int, Text, Text, Text, Text, Int, Bytes, Text, Int> kPacketIn{
    VELQUOR_EVENT(SYSLOG, PACKETIN, "PacketIn")};
inline constexpr Event<Text, Int, Bytes, Text, Text, Text, IntRef> kSSLClientAuthentication{
    VELQUOR_EVENT(SYSLOG, SSLCLIENTAUTHENTICATION, "SSLClientAuthentication")};
inline constexpr Event<Text, Int, Bytes, Text, Text, Text, IntRef> kSSLServerAuthentication{
    VELQUOR_EVENT(SYSLOG, SSLSERVERAUTHENTICATION, "SSLServerAuthentication")};
inline constexpr Event<Text, Int, Text> kSSLStatus{VELQUOR_EVENT(SYSLOG, SSLSTATUS, "SSLStatus")};
inline constexpr EventInfo kAll[] = {kConnected.Info(),
                                     kConnectionStatus.Info(),
                                     kDisconnected.Info(),
                                     kError.Info(),
                                     kPacketIn.Info(),
                                     kSSLClientAuthentication.Info(),
                                     kSSLServerAuthentication.Info(),
                                     kSSLStatus.Info()};
}  // namespace syslog_events

class SysLogComponentEngine : public SyslogEngine {
 public:
  int FireError(int code, const char* text) override { return syslog_events::kError.Fire(*this, code, text); }
  int FireConnected(const char* address, int port, int code, const char* text) override {
    return syslog_events::kConnected.Fire(*this, address, port, code, text);
  }
  int FireConnectionStatus(const char* event, int code, const char* text) override {
    return syslog_events::kConnectionStatus.Fire(*this, event, code, text);
  }
  int FireDisconnected(const char* address, int port, int code, const char* text) override {
    return syslog_events::kDisconnected.Fire(*this, address, port, code, text);
  }
  int FireSSLStatus(const char* address, int port, const char* text) override {
    return syslog_events::kSSLStatus.Fire(*this, address, port, text);
  }
  // The packet is handed out from a copy, whose terminating byte reads as
  // NUL while the host's handler runs.
  int FirePacketIn(const SyslogPacketIn& p) override {
    event_arg::ByteSpan span;
    if (event_arg::CopyBytes(packetCopy, p.packet, p.packetLength, span) != 0) return 0;
    return syslog_events::kPacketIn.Fire(*this, p.facility, p.facilityText, p.severity, p.severityText, p.timestamp,
                                         p.hostname, p.message, p.conforms ? 1 : 0, span, p.sourceAddress,
                                         p.sourcePort);
  }
  int FireSSLClientAuthentication(const char* address, int port, const char* certificate, int length,
                                  const char* subject, const char* issuer, const char* status, int& accept) override {
    return FireCertificate(syslog_events::kSSLClientAuthentication, address, port, certificate, length, subject,
                           issuer, status, accept);
  }
  int FireSSLServerAuthentication(const char* address, int port, const char* certificate, int length,
                                  const char* subject, const char* issuer, const char* status, int& accept) override {
    return FireCertificate(syslog_events::kSSLServerAuthentication, address, port, certificate, length, subject,
                           issuer, status, accept);
  }

  ByteString packetCopy;

 private:
  // Accept goes to the host and comes back after the handler returned.
  template <class EventType>
  int FireCertificate(const EventType& event, const char* address, int port, const char* certificate, int length,
                      const char* subject, const char* issuer, const char* status, int& accept) {
    ByteString copy;
    event_arg::ByteSpan span;
    event_arg::CopyBytes(copy, certificate, length, span);
    int32_t answer = accept;
    event.Fire(*this, address, port, span, subject, issuer, status, answer);
    accept = answer;
    return 0;
  }
};

namespace {

using E = SysLogComponentEngine;
using PV = PropertyValue;
using property_helpers::Number;
using property_helpers::Text;

int32_t IntOf(const PV& v) { return static_cast<int32_t>(v.number); }

int WriteOwnCert(E& e, CertificateHandle&, CertificateProperty member, const PV& in) {
  return e.SetSSLCertProperty(member, in);
}
int WriteAcceptedCert(E& e, CertificateHandle&, CertificateProperty member, const PV& in) {
  return e.SetSSLAcceptServerCertProperty(member, in);
}

#define PROP(NAME, name) VELQUOR_PROP(SYSLOG, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(SYSLOG, NAME, name)

constexpr PropertyInfo<E> kProperties[] = {
    {PROP(ACTIVE, "Active"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.IsActive()); }, nullptr,
     nullptr},
    {PROP(LOCALHOST, "LocalHost"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.GetLocalHost()); },
     [](E& e, int, const PV& v) { return e.SetLocalHost(v.data); }, nullptr},
    {PROP(LOCALPORT, "LocalPort"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GetLocalPort()); },
     [](E& e, int, const PV& v) { return e.SetLocalPort(IntOf(v)); }, nullptr},
    {PROP(REMOTEHOST, "RemoteHost"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.GetRemoteHost()); },
     [](E& e, int, const PV& v) { return e.SetRemoteHost(v.data); }, nullptr},
    {PROP(REMOTEPORT, "RemotePort"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GetRemotePort()); },
     [](E& e, int, const PV& v) { return e.SetRemotePort(IntOf(v)); }, nullptr},
    VELQUOR_CERTIFICATE_PROPERTIES_WRITTEN_BY(SYSLOG, SSLACCEPTSERVERCERT, "SSLAcceptServerCert", WriteAcceptedCert,
                                              [](E& e) { return e.Transport.Sender.SSLAcceptServerCert(); })
    {PROP(SSLAUTHENTICATECLIENTS, "SSLAuthenticateClients"), PropertyKind::kBool,
     [](E& e, int, PV& o) { return Number(o, e.Transport.Listener.SSLAuthenticateClients); },
     [](E& e, int, const PV& v) { return e.SetSSLAuthenticateClients(v.number != 0); }, nullptr},
    VELQUOR_CERTIFICATE_PROPERTIES_WRITTEN_BY(SYSLOG, SSLCERT, "SSLCert", WriteOwnCert,
                                              [](E& e) { return e.Transport.Sender.SSLCert(); })
    {PROP(SSLENABLED, "SSLEnabled"), PropertyKind::kBool,
     [](E& e, int, PV& o) { return Number(o, e.Transport.GetSSLEnabled()); },
     [](E& e, int, const PV& v) { return e.SetSSLEnabled(v.number != 0); }, nullptr},
    VELQUOR_CERTIFICATE_READONLY_PROPERTIES(SYSLOG, SSLSERVERCERT, "SSLServerCert",
                                            [](E& e) { return e.Transport.Sender.serverCertificate(); })
    {PROP(USETCP, "UseTCP"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.UseTCP); },
     [](E& e, int, const PV& v) { return e.SetUseTCP(v.number != 0); }, nullptr},
};

constexpr MethodInfo<E> kMethods[] = {
    {METHOD(ACTIVATE, "Activate"), [](E& e, MethodCall&) { return e.SetActive(true); }},
    {METHOD(DEACTIVATE, "Deactivate"), [](E& e, MethodCall&) { return e.SetActive(false); }},
    {METHOD(DOEVENTS, "DoEvents"), [](E& e, MethodCall&) { return e.DoEvents(e.SelectWaitMillis); }},
    {METHOD(RESET, "Reset"), [](E& e, MethodCall&) { return e.Reset() != 0 ? 0 : 1; }},
    {METHOD(RESOLVEREMOTEHOST, "ResolveRemoteHost"),
     [](E& e, MethodCall&) {
       ByteString host;
       if (host.Assign(e.GetRemoteHost()) != 0) return e.SetOutOfMemoryText(kOutOfMemory);
       return e.SetRemoteHost(host.CStr());
     }},
    {METHOD(SENDPACKET, "SendPacket"), [](E& e, MethodCall& c) { return e.SendPacket(c.Int(0), c.Int(1), c.Text(2)); }},
};

#undef PROP
#undef METHOD

}  // namespace

struct SysLogComponent {
  static constexpr char kName[] = "SysLog";
  using Engine = SysLogComponentEngine;
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(SYSLOG, CONFIG, "Config");
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return syslog_events::kAll; }
  // The engine's reset set the syslog defaults; the certificate sets start
  // on the system store with nothing selected.
  static void ApplyDefaults(Engine& e) {
    SyslogTcpSender& sender = e.Transport.Sender;
    sender.ResetClientCertificates();
    e.Transport.Listener.SSLCert.Load("MY", 2, "", "", 0, nullptr);
  }
};

using SysLogComponentApi = ComponentApi<SysLogComponent>;

}  // namespace velquor

VELQUOR_DEFINE_COMPONENT_EXPORTS(SysLog, velquor::SysLogComponent)

// The TCPClient component: TcpClientEngine (TcpStreamClient raising the
// component's events), its tables and the exported functions
// Velquor_TCPClient_*.
#include <cstring>
#include <span>

#include "foundation/frame/component_api.h"
#include "net/client/tcp_stream_client.h"
#include "net/firewall_property_rows.h"
#include "net/tls_certificate_writers.h"
#include "pki/store/certificate_property_block.h"
#include "velquor/net/tcpclient.h"

namespace velquor {

namespace tcpclient_events {
using namespace event_arg;
inline constexpr Event<Int, Text> kConnected{VELQUOR_EVENT(TCPCLIENT, CONNECTED, "Connected")};
inline constexpr Event<Text, Int, Text> kConnectionStatus{
    VELQUOR_EVENT(TCPCLIENT, CONNECTIONSTATUS, "ConnectionStatus")};
inline constexpr Event<Bytes, Int> kDataIn{VELQUOR_EVENT(TCPCLIENT, DATAIN, "DataIn")};
inline constexpr Event<Int, Text> kDisconnected{VELQUOR_EVENT(TCPCLIENT, DISCONNECTED, "Disconnected")};
inline constexpr Event<Int, Text> kError{VELQUOR_EVENT(TCPCLIENT, ERROR, "Error"), EventRole::kError};
inline constexpr Event<> kReadyToSend{VELQUOR_EVENT(TCPCLIENT, READYTOSEND, "ReadyToSend")};
inline constexpr Event<Bytes, Text, Text, Text, IntRef> kSSLServerAuthentication{
    VELQUOR_EVENT(TCPCLIENT, SSLSERVERAUTHENTICATION, "SSLServerAuthentication")};
inline constexpr Event<Text> kSSLStatus{VELQUOR_EVENT(TCPCLIENT, SSLSTATUS, "SSLStatus")};
inline constexpr EventInfo kAll[] = {kConnected.Info(),    kConnectionStatus.Info(),        kDataIn.Info(),
                                     kDisconnected.Info(), kError.Info(),                   kReadyToSend.Info(),
                                     kSSLServerAuthentication.Info(), kSSLStatus.Info()};
}  // namespace tcpclient_events

class TcpClientEngine : public TcpStreamClient {
 public:
  // The host tells a cut TLS stream from a complete one by Disconnected.
  TcpClientEngine() { reportTlsCloseNotifyMissing = true; }
  int FireError(int code, const char* text) override { return tcpclient_events::kError.Fire(*this, code, text); }
  int FireConnected(int code, const char* text) override {
    return tcpclient_events::kConnected.Fire(*this, code, text);
  }
  int FireDisconnected(int code, const char* text) override {
    return tcpclient_events::kDisconnected.Fire(*this, code, text);
  }
  int FireConnectionStatus(const char* event, int code, const char* text) override {
    return tcpclient_events::kConnectionStatus.Fire(*this, event, code, text);
  }
  int FireReadyToSend() override { return tcpclient_events::kReadyToSend.Fire(*this); }
  int FireSSLStatus(const char* text) override { return tcpclient_events::kSSLStatus.Fire(*this, text); }
  // The bytes are handed out from a copy, whose terminating byte reads as NUL
  // while the host's handler runs; an empty piece is an empty buffer.
  int FireDataIn(char* data, int length, bool eol) override {
    dataInCopy.Assign(data, length > 0 ? length : 0);
    return tcpclient_events::kDataIn.Fire(*this, {const_cast<char*>(dataInCopy.Data()), dataInCopy.Length()}, eol ? 1 : 0);
  }
  int FireSSLServerAuthentication(const char* certificate, int length, const char* subject, const char* issuer,
                                  const char* status, int& accept) override {
    return FireCertificateEvent(tcpclient_events::kSSLServerAuthentication, *this, certificate, length, subject, issuer, status,
                                accept);
  }

  ByteString dataInCopy;
};

namespace {

using E = TcpClientEngine;
using PV = PropertyValue;
using property_helpers::Number;
using property_helpers::Text;

int GetEol(E& e, int, PV& out) {
  uint32_t length = 0;
  const ByteQueue& queue = e.tlsActive ? e.tlsLineBuffer : e.receiveQueue;
  const char* delimiter = queue.Delimiter(&length);
  out.data = delimiter != nullptr ? delimiter : "";
  out.length = delimiter != nullptr ? static_cast<int32_t>(length) : 0;
  return 0;
}

int SetSslStartMode(E& e, int, const PV& v) {
  const int mode = static_cast<int>(v.number);
  if (mode != e.startMode) {
    e.startMode = static_cast<uint8_t>(mode);
    e.OnSslStartModeChanged();
  }
  return e.SetTlsActive(e.startMode < 2);
}

int SendText(E& e, MethodCall& c) {
  const char* text = c.Text(0);
  return e.SendBytes(text, static_cast<int>(std::strlen(text)));
}

int SendData(E& e, MethodCall& c) {
  int length = 0;
  const char* data = c.Bytes(0, &length);
  return e.SendBytes(data, length);
}

#define PROP(NAME, name) VELQUOR_PROP(TCPCLIENT, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(TCPCLIENT, NAME, name)

constexpr PropertyInfo<E> kProperties[] = {
    {PROP(ACCEPTDATA, "AcceptData"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.GetAcceptData()); },
     nullptr, nullptr},
    {PROP(BYTESSENT, "BytesSent"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.BytesSent()); },
     nullptr, nullptr},
    {PROP(CONNECTED, "Connected"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.IsConnected()); },
     nullptr, nullptr},
    {PROP(EOL, "EOL"), PropertyKind::kBytes, GetEol,
     [](E& e, int, const PV& v) { return e.SetEol(v.data, v.length > 0 ? v.length : 0); }, nullptr},
    VELQUOR_FIREWALL_PROPERTIES(TCPCLIENT)
    {PROP(KEEPALIVE, "KeepAlive"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.TCPKeepAlive); },
     [](E& e, int, const PV& v) { return e.SetKeepAlive(v.number != 0); }, nullptr},
    {PROP(LINGER, "Linger"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.Linger); },
     [](E& e, int, const PV& v) { return e.SetLinger(v.number != 0); }, nullptr},
    {PROP(LOCALHOST, "LocalHost"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.GetLocalHost()); },
     [](E& e, int, const PV& v) { return e.SetLocalHost(v.data != nullptr ? v.data : ""); }, nullptr},
    {PROP(LOCALPORT, "LocalPort"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GetLocalPort()); },
     [](E& e, int, const PV& v) { return e.SetLocalPort(static_cast<int32_t>(v.number)); }, nullptr},
    {PROP(READYTOSEND, "ReadyToSend"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.readyToSend); },
     nullptr, nullptr},
    {PROP(RECORDLENGTH, "RecordLength"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.RecordLength); }, nullptr, nullptr},
    {PROP(REMOTEHOST, "RemoteHost"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.GetRemoteHost()); },
     [](E& e, int, const PV& v) { return e.SetRemoteHost(v.data != nullptr ? v.data : ""); }, nullptr},
    {PROP(REMOTEPORT, "RemotePort"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.RemotePort); },
     [](E& e, int, const PV& v) { return e.SetRemotePort(static_cast<int32_t>(v.number)); }, nullptr},
    {PROP(SINGLELINEMODE, "SingleLineMode"), PropertyKind::kBool,
     [](E& e, int, PV& o) { return Number(o, e.GetSingleLineMode()); },
     [](E& e, int, const PV& v) { return e.SetSingleLineMode(v.number != 0); }, nullptr},
    VELQUOR_CERTIFICATE_PROPERTIES_WRITTEN_BY(TCPCLIENT, SSLACCEPTSERVERCERT, "SSLAcceptServerCert",
                                              WriteAcceptServerCert, &E::SSLAcceptServerCert)
    VELQUOR_CERTIFICATE_PROPERTIES_WRITTEN_BY(TCPCLIENT, SSLCERT, "SSLCert", WriteSslCert, &E::SSLCert)
    {PROP(SSLENABLED, "SSLEnabled"), PropertyKind::kBool,
     [](E& e, int, PV& o) { return Number(o, e.startMode != kSslStartNone); },
     [](E& e, int, const PV& v) { return e.SetSslEnabled(v.number != 0); }, nullptr},
    {PROP(SSLPROVIDER, "SSLProvider"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.SSLProvider); },
     [](E& e, int, const PV& v) { return e.SetSslProvider(static_cast<int32_t>(v.number)); }, nullptr},
    VELQUOR_CERTIFICATE_READONLY_PROPERTIES(TCPCLIENT, SSLSERVERCERT, "SSLServerCert", &E::serverCertificate)
    {PROP(SSLSTARTMODE, "SSLStartMode"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.startMode); },
     SetSslStartMode, nullptr},
    {PROP(TIMEOUT, "Timeout"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GetTimeout()); },
     [](E& e, int, const PV& v) {
       e.SetTimeout(static_cast<int32_t>(v.number), true);
       return 0;
     },
     nullptr},
};

constexpr MethodInfo<E> kMethods[] = {
    {METHOD(CHANGERECORDLENGTH, "ChangeRecordLength"),
     [](E& e, MethodCall& c) {
       e.RecordLength = c.Int(0);
       if (!e.inRecordDelivery) e.DeliverRecords(nullptr, 0, false);
       return 0;
     }},
    {METHOD(CONNECT, "Connect"),
     [](E& e, MethodCall&) {
       ByteString host;
       if (host.Assign(e.RemoteHost.CStr()) != 0) return 200;
       return e.ConnectTo(host.CStr(), e.RemotePort);
     }},
    {METHOD(CONNECTTO, "ConnectTo"), [](E& e, MethodCall& c) { return e.ConnectTo(c.Text(0), c.Int(1)); }},
    {METHOD(DISCONNECT, "Disconnect"), [](E& e, MethodCall&) { return e.Disconnect(); }},
    {METHOD(DOEVENTS, "DoEvents"),
     [](E& e, MethodCall&) {
       e.Wait(e.SelectWaitMillis, nullptr);
       return 0;
     }},
    {METHOD(GETLINE, "GetLine"),
     [](E& e, MethodCall& c) {
       const char* line = "";
       const int rc = e.GetLine(line);
       if (rc == 0) c.ReturnText(line);
       return rc;
     }},
    {METHOD(INTERRUPT, "Interrupt"),
     [](E& e, MethodCall&) {
       e.interruptRequest = true;
       e.interrupted = false;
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
    {METHOD(RESET, "Reset"), [](E& e, MethodCall&) { return e.Reset() != 0 ? 0 : 1; }},
    {METHOD(SEND, "Send"), SendData},
    {METHOD(SENDBYTES, "SendBytes"), SendData},
    {METHOD(SENDFILE, "SendFile"), [](E& e, MethodCall& c) { return e.SendFile(c.Text(0)); }},
    {METHOD(SENDLINE, "SendLine"), [](E& e, MethodCall& c) { return e.SendLine(c.Text(0)); }},
    {METHOD(SENDTEXT, "SendText"), SendText},
    {METHOD(STARTSSL, "StartSSL"), [](E& e, MethodCall&) { return e.StartSsl(); }},
};

#undef PROP
#undef METHOD

}  // namespace

struct TcpClientComponent {
  static constexpr char kName[] = "TCPClient";
  using Engine = TcpClientEngine;
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(TCPCLIENT, CONFIG, "Config");
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return tcpclient_events::kAll; }
  static void ApplyDefaults(Engine& e) {
    e.Reset();
    e.SetEol("", 0);
    e.tunnel.ClearFirewall();
    e.tunnel.SetFirewallUser("");
    e.tunnel.SetFirewallPassword("");
    e.SetKeepAlive(false);
    e.SetLinger(true);
    e.SetLocalPort(0);
    e.SetRemoteHostText("");
    e.RemotePort = 0;
    e.ResetClientCertificates();
    e.SetSslProvider(kSslProviderAutomatic);
    e.SetSslStartMode(kSslStartNone);
    e.SetTimeout(60, true);
  }
};

using TcpClientComponentApi = ComponentApi<TcpClientComponent>;

}  // namespace velquor

VELQUOR_DEFINE_COMPONENT_EXPORTS(TCPClient, velquor::TcpClientComponent)

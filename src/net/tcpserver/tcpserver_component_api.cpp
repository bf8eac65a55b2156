// The TCPServer component: TcpServerEngine (TcpServerBase raising the
// component's events), its tables and the exported functions
// Velquor_TCPServer_*. The per-connection properties are indexed by
// ConnectionId; an index that holds no connection answers 432 with
// "Invalid ConnectionId." (CheckIndex 280).
#include <cstring>
#include <span>

#include "foundation/frame/component_api.h"
#include "net/server/server_certificate_writer.h"
#include "net/server/tcp_server_base.h"
#include "pki/store/certificate_property_block.h"
#include "velquor/net/tcpserver.h"

namespace velquor {

namespace tcpserver_events {
using namespace event_arg;
inline constexpr Event<Int, Int, Text> kConnected{VELQUOR_EVENT(TCPSERVER, CONNECTED, "Connected")};
inline constexpr Event<Text, Int, IntRef> kConnectionRequest{
    VELQUOR_EVENT(TCPSERVER, CONNECTIONREQUEST, "ConnectionRequest")};
inline constexpr Event<Int, Bytes, Int> kDataIn{VELQUOR_EVENT(TCPSERVER, DATAIN, "DataIn")};
inline constexpr Event<Int, Int, Text> kDisconnected{VELQUOR_EVENT(TCPSERVER, DISCONNECTED, "Disconnected")};
inline constexpr Event<Int, Int, Text> kError{VELQUOR_EVENT(TCPSERVER, ERROR, "Error"), EventRole::kError};
inline constexpr Event<Int> kReadyToSend{VELQUOR_EVENT(TCPSERVER, READYTOSEND, "ReadyToSend")};
inline constexpr Event<Int, Bytes, Text, Text, Text, IntRef> kSSLClientAuthentication{
    VELQUOR_EVENT(TCPSERVER, SSLCLIENTAUTHENTICATION, "SSLClientAuthentication")};
inline constexpr Event<Int, Text, Text, IntRef, TextRef, TextRef, TextRef> kSSLConnectionRequest{
    VELQUOR_EVENT(TCPSERVER, SSLCONNECTIONREQUEST, "SSLConnectionRequest")};
inline constexpr Event<Int, Text> kSSLStatus{VELQUOR_EVENT(TCPSERVER, SSLSTATUS, "SSLStatus")};
inline constexpr EventInfo kAll[] = {kConnected.Info(),   kConnectionRequest.Info(),       kDataIn.Info(),
                                     kDisconnected.Info(), kError.Info(),                   kReadyToSend.Info(),
                                     kSSLClientAuthentication.Info(), kSSLConnectionRequest.Info(),
                                     kSSLStatus.Info()};
}  // namespace tcpserver_events

class TcpServerEngine : public TcpServerBase {
 public:
  // The host tells a cut TLS stream from a complete one by Disconnected.
  TcpServerEngine() { reportTlsCloseNotifyMissing = true; }
  using TcpServerBase::FireError;
  int FireConnected(int id, int code, const char* text) override {
    return tcpserver_events::kConnected.Fire(*this, id, code, text);
  }
  int FireConnectionRequest(const char* address, int port, int32_t& accept) override {
    return tcpserver_events::kConnectionRequest.Fire(*this, address, port, accept);
  }
  // The bytes are handed out from a copy, whose terminating byte reads as NUL
  // while the host's handler runs.
  int FireDataIn(int id, const char* data, int length, bool eol) override {
    event_arg::ByteSpan span;
    event_arg::CopyBytes(dataInCopy, data, length, span);
    return tcpserver_events::kDataIn.Fire(*this, id, span, eol ? 1 : 0);
  }
  int FireDisconnected(int id, int code, const char* text) override {
    return tcpserver_events::kDisconnected.Fire(*this, id, code, text);
  }
  int FireError(int id, int code, const char* text) override {
    return tcpserver_events::kError.Fire(*this, id, code, text);
  }
  int FireReadyToSend(int id) override { return tcpserver_events::kReadyToSend.Fire(*this, id); }
  int FireSSLStatus(int id, const char* text) override { return tcpserver_events::kSSLStatus.Fire(*this, id, text); }
  int FireSSLClientAuthentication(int id, const char* certificate, int length, const char* subject,
                                  const char* issuer, const char* status, int32_t& accept) override {
    ByteString copy;
    event_arg::ByteSpan span;
    event_arg::CopyBytes(copy, certificate, length, span);
    return tcpserver_events::kSSLClientAuthentication.Fire(*this, id, span, subject, issuer, status, accept);
  }
  int FireSSLConnectionRequest(int id, const char* suites, const char* schemes, int32_t& storeType,
                               ByteString& store, ByteString& password, ByteString& subject) override {
    const char* storeText = store.CStr();
    const char* passwordText = password.CStr();
    const char* subjectText = subject.CStr();
    tcpserver_events::kSSLConnectionRequest.Fire(*this, id, suites, schemes, storeType, storeText, passwordText,
                                                 subjectText);
    // The host's texts live until the next event: copied at once.
    ByteString s, p, t;
    if (s.Assign(storeText) != 0 || p.Assign(passwordText) != 0 || t.Assign(subjectText) != 0) return 0;
    store.CopyFrom(s);
    password.CopyFrom(p);
    subject.CopyFrom(t);
    return 0;
  }

  ByteString dataInCopy;
};

namespace {

using E = TcpServerEngine;
using PV = PropertyValue;
using property_helpers::Number;
using property_helpers::Text;

int32_t IntOf(const PV& v) { return static_cast<int32_t>(v.number); }
// Ids run from 1 to MaxConnections.
int Slots(E& e) { return e.GetMaxConnections() + 1; }
// An int or boolean of a connection: 0, and no error, for an id that names
// none (the rows take any index; the text and byte rows fail with 432).
template <class Value>
int ConnectionNumber(E& e, int id, PV& out, Value value) {
  return Number(out, e.Connection(id) != nullptr ? value(e, id) : 0);
}

int Bytes(PV& out, const char* data, int length) {
  out.data = data != nullptr ? data : "";
  out.length = data != nullptr ? length : 0;
  return 0;
}

int SendBytes(E& e, MethodCall& c) {
  int length = 0;
  const char* data = c.Bytes(1, &length);
  return e.Send(c.Int(0), data, length);
}

#define PROP(NAME, name) VELQUOR_PROP(TCPSERVER, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(TCPSERVER, NAME, name)

constexpr PropertyInfo<E> kProperties[] = {
    {PROP(CONNECTIONBACKLOG, "ConnectionBacklog"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.ConnectionBacklog); },
     [](E& e, int, const PV& v) {
       e.ConnectionBacklog = IntOf(v);
       return 0;
     },
     nullptr},
    {PROP(CONNECTIONCOUNT, "ConnectionCount"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.connectionCount); }, nullptr, nullptr},
    {PROP(ACCEPTDATA, "AcceptData"), PropertyKind::kBool,
     [](E& e, int i, PV& o) {
       return ConnectionNumber(e, i, o, [](E& x, int id) { return x.GetConnectionAcceptData(id); });
     },
     nullptr, Slots, true},
    {PROP(BYTESSENT, "BytesSent"), PropertyKind::kInt,
     [](E& e, int i, PV& o) {
       return ConnectionNumber(e, i, o, [](E& x, int id) { return x.GetConnectionBytesSent(id); });
     },
     nullptr, Slots, true},
    {PROP(CONNECTED, "Connected"), PropertyKind::kBool,
     [](E& e, int i, PV& o) {
       return ConnectionNumber(e, i, o, [](E& x, int id) { return x.IsConnectionEstablished(id); });
     },
     nullptr, Slots, true},
    {PROP(CONNECTIONID, "ConnectionId"), PropertyKind::kInt,
     [](E& e, int i, PV& o) {
       const TcpServerConnection* c = e.Connection(i);
       return Number(o, c != nullptr && (c->connected || c->reentrancy > 0) ? i : 0);
     },
     nullptr, Slots, true},
    {PROP(EOL, "EOL"), PropertyKind::kBytes,
     [](E& e, int i, PV& o) {
       int length = 0;
       const char* d = e.GetConnectionEol(i, length);
       return Bytes(o, d, length);
     },
     [](E& e, int i, const PV& v) { return e.SetConnectionEol(i, v.data, v.length); }, Slots},
    {PROP(IDLETIMEOUT, "IdleTimeout"), PropertyKind::kInt,
     [](E& e, int i, PV& o) {
       return ConnectionNumber(e, i, o, [](E& x, int id) { return x.GetConnectionIdleTimeout(id); });
     },
     [](E& e, int i, const PV& v) { return e.SetConnectionIdleTimeout(i, IntOf(v)); }, Slots, true},
    {PROP(LOCALADDRESS, "LocalAddress"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.GetConnectionLocalAddress(i)); }, nullptr, Slots},
    {PROP(UNUSED10, "Unused10"), PropertyKind::kInt, [](E&, int, PV& o) { return Number(o, 0); }, nullptr, nullptr},
    {PROP(READYTOSEND, "ReadyToSend"), PropertyKind::kBool,
     [](E& e, int i, PV& o) {
       return ConnectionNumber(e, i, o, [](E& x, int id) { return x.GetConnectionReadyToSend(id); });
     },
     nullptr, Slots, true},
    {PROP(RECORDLENGTH, "RecordLength"), PropertyKind::kInt,
     [](E& e, int i, PV& o) {
       return ConnectionNumber(e, i, o, [](E& x, int id) { return x.GetConnectionRecordLength(id); });
     },
     nullptr, Slots, true},
    {PROP(REMOTEHOST, "RemoteHost"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.GetRemoteHost(i)); }, nullptr, Slots},
    {PROP(REMOTEPORT, "RemotePort"), PropertyKind::kInt,
     [](E& e, int i, PV& o) {
       return ConnectionNumber(e, i, o, [](E& x, int id) { return x.GetRemotePort(id); });
     },
     nullptr, Slots, true},
    {PROP(SINGLELINEMODE, "SingleLineMode"), PropertyKind::kBool,
     [](E& e, int i, PV& o) {
       return ConnectionNumber(e, i, o, [](E& x, int id) { return x.GetConnectionSingleLineMode(id); });
     },
     [](E& e, int i, const PV& v) { return e.SetConnectionSingleLineMode(i, v.number != 0); }, Slots, true},
    {PROP(TIMEOUT, "Timeout"), PropertyKind::kInt,
     [](E& e, int i, PV& o) {
       return ConnectionNumber(e, i, o, [](E& x, int id) { return x.GetConnectionTimeout(id); });
     },
     [](E& e, int i, const PV& v) { return e.SetConnectionTimeout(i, IntOf(v)); }, Slots, true},
    {PROP(USERDATA, "UserData"), PropertyKind::kBytes,
     [](E& e, int i, PV& o) {
       int length = 0;
       const char* d = e.GetConnectionUserData(i, length);
       return Bytes(o, d, length);
     },
     [](E& e, int i, const PV& v) { return e.SetConnectionUserData(i, v.data, v.length); }, Slots},
    {PROP(DEFAULTEOL, "DefaultEOL"), PropertyKind::kBytes,
     [](E& e, int, PV& o) { return Bytes(o, e.DefaultEOL.Data(), e.DefaultEOL.Length()); },
     [](E& e, int, const PV& v) { return e.DefaultEOL.Assign(v.data, v.length) == 0 ? 0 : 200; }, nullptr},
    {PROP(DEFAULTIDLETIMEOUT, "DefaultIdleTimeout"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.DefaultIdleTimeout); },
     [](E& e, int, const PV& v) {
       e.DefaultIdleTimeout = IntOf(v);
       return 0;
     },
     nullptr},
    {PROP(DEFAULTMAXLINELENGTH, "DefaultMaxLineLength"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.MaxLineLength); },
     [](E& e, int, const PV& v) {
       e.MaxLineLength = IntOf(v);
       return 0;
     },
     nullptr},
    {PROP(DEFAULTSINGLELINEMODE, "DefaultSingleLineMode"), PropertyKind::kBool,
     [](E& e, int, PV& o) { return Number(o, e.DefaultSingleLineMode); },
     [](E& e, int, const PV& v) {
       e.DefaultSingleLineMode = v.number != 0;
       return 0;
     },
     nullptr},
    {PROP(DEFAULTTIMEOUT, "DefaultTimeout"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.DefaultTimeout); },
     [](E& e, int, const PV& v) {
       e.DefaultTimeout = IntOf(v);
       return 0;
     },
     nullptr},
    {PROP(KEEPALIVE, "KeepAlive"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.TCPKeepAlive); },
     [](E& e, int, const PV& v) { return e.SetKeepAlive(v.number != 0); }, nullptr},
    {PROP(LINGER, "Linger"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.Linger); },
     [](E& e, int, const PV& v) { return e.SetLinger(v.number != 0); }, nullptr},
    {PROP(LISTENING, "Listening"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.IsListening()); },
     nullptr, nullptr},
    {PROP(LOCALHOST, "LocalHost"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.GetLocalHost()); },
     [](E& e, int, const PV& v) { return e.SetLocalHost(v.data != nullptr ? v.data : ""); }, nullptr},
    {PROP(LOCALPORT, "LocalPort"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GetLocalPort()); },
     [](E& e, int, const PV& v) { return e.SetLocalPort(IntOf(v)); }, nullptr},
    {PROP(SSLAUTHENTICATECLIENTS, "SSLAuthenticateClients"), PropertyKind::kBool,
     [](E& e, int, PV& o) { return Number(o, e.SSLAuthenticateClients); },
     [](E& e, int, const PV& v) {
       e.SSLAuthenticateClients = v.number != 0;
       return 0;
     },
     nullptr},
    VELQUOR_CERTIFICATE_PROPERTIES_WRITTEN_BY(TCPSERVER, SSLCERT, "SSLCert", WriteServerCert, &E::SSLCert)
    {PROP(SSLENABLED, "SSLEnabled"), PropertyKind::kBool,
     [](E& e, int, PV& o) { return Number(o, e.SSLStartMode != kServerTlsNone); },
     [](E& e, int, const PV& v) { return e.SetSslEnabled(v.number != 0); }, nullptr},
    {PROP(SSLPROVIDER, "SSLProvider"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.SSLProvider); },
     [](E& e, int, const PV& v) { return e.SetSslProvider(IntOf(v)); }, nullptr},
    {PROP(SSLSTARTMODE, "SSLStartMode"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.SSLStartMode); },
     [](E& e, int, const PV& v) {
       e.SetSslStartMode(IntOf(v));
       return 0;
     },
     nullptr},
};

constexpr MethodInfo<E> kMethods[] = {
    {METHOD(CHANGERECORDLENGTH, "ChangeRecordLength"),
     [](E& e, MethodCall& c) { return e.ChangeRecordLength(c.Int(0), c.Int(1)); }},
    {METHOD(DISCONNECT, "Disconnect"), [](E& e, MethodCall& c) { return e.DisconnectConnection(c.Int(0)); }},
    {METHOD(DOEVENTS, "DoEvents"), [](E& e, MethodCall&) { return e.DoEvents(); }},
    {METHOD(INTERRUPT, "Interrupt"), [](E& e, MethodCall& c) { return e.InterruptConnection(c.Int(0)); }},
    {METHOD(PAUSEDATA, "PauseData"), [](E& e, MethodCall& c) { return e.SetConnectionAcceptData(c.Int(0), false); }},
    {METHOD(PROCESSDATA, "ProcessData"),
     [](E& e, MethodCall& c) { return e.SetConnectionAcceptData(c.Int(0), true); }},
    {METHOD(RESET, "Reset"), [](E& e, MethodCall&) { return e.Reset() != 0 ? 0 : 1; }},
    {METHOD(SEND, "Send"), SendBytes},
    {METHOD(SENDBYTES, "SendBytes"), SendBytes},
    {METHOD(SENDFILE, "SendFile"), [](E& e, MethodCall& c) { return e.SendFile(c.Int(0), c.Text(1)); }},
    {METHOD(SENDLINE, "SendLine"), [](E& e, MethodCall& c) { return e.SendLine(c.Int(0), c.Text(1)); }},
    {METHOD(SENDTEXT, "SendText"),
     [](E& e, MethodCall& c) {
       const char* text = c.Text(1);
       return e.Send(c.Int(0), text, static_cast<int>(std::strlen(text)));
     }},
    {METHOD(UNUSED15, "Unused15"), [](E&, MethodCall&) { return 0; }},
    {METHOD(SHUTDOWN, "Shutdown"), [](E& e, MethodCall&) { return e.Shutdown(); }},
    {METHOD(STARTLISTENING, "StartListening"), [](E& e, MethodCall&) { return e.SetListening(true); }},
    {METHOD(STARTSSL, "StartSSL"), [](E& e, MethodCall& c) { return e.StartTls(c.Int(0)); }},
    {METHOD(STOPLISTENING, "StopListening"), [](E& e, MethodCall&) { return e.SetListening(false); }},
};

#undef PROP
#undef METHOD

}  // namespace

struct TcpServerComponent {
  static constexpr char kName[] = "TCPServer";
  using Engine = TcpServerEngine;
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(TCPSERVER, CONFIG, "Config");
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return tcpserver_events::kAll; }
  static bool HoldsIndex(Engine& e, int index) { return e.Connection(index) != nullptr; }
  static constexpr char kIndexErrorText[] = "Invalid ConnectionId.";
  // Server-wide errors and failed event handlers carry connection id 0.
  static void FireError(Engine& e, int code, const char* text) { e.FireError(0, code, text); }
  static void ApplyDefaults(Engine& e) {
    e.Reset();
    e.DefaultEOL.Clear();
    e.DefaultIdleTimeout = 0;
    e.MaxLineLength = static_cast<int32_t>(kDefaultMaxLineLength);
    e.DefaultTimeout = 0;
    e.SetKeepAlive(false);
    e.SetLinger(true);
    e.SetLocalPort(0);
    e.SSLAuthenticateClients = false;
    e.SSLCert.Load("MY", 2, "", "", 0, nullptr);
    e.SetSslCertSubject("");
    e.SetSslProvider(kSslProviderAutomatic);
    e.SetSslStartMode(kServerTlsNone);
  }
};

}  // namespace velquor

VELQUOR_DEFINE_COMPONENT_EXPORTS(TCPServer, velquor::TcpServerComponent)

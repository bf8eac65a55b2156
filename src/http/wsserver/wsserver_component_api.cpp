// The WSServer component: WsServerEngine (the WebSocket server engine
// raising the component's events), its tables and the exported functions
// Velquor_WSServer_*. Per-connection properties are indexed by ConnectionId.
#include <cstring>
#include <span>

#include "foundation/frame/component_api.h"
#include "http/wsserver/ws_server_engine.h"
#include "pki/store/certificate_property_block.h"
#include "velquor/http/wsserver.h"

namespace velquor {

namespace wsserver_events {
using namespace event_arg;
inline constexpr Event<Int> kConnected{VELQUOR_EVENT(WSSERVER, CONNECTED, "Connected")};
inline constexpr Event<Text, Int, IntRef> kConnectionRequest{
    VELQUOR_EVENT(WSSERVER, CONNECTIONREQUEST, "ConnectionRequest")};
inline constexpr Event<Int, Int, Bytes, Int, Int> kDataIn{VELQUOR_EVENT(WSSERVER, DATAIN, "DataIn")};
inline constexpr Event<Int, Int, Text> kDisconnected{VELQUOR_EVENT(WSSERVER, DISCONNECTED, "Disconnected")};
inline constexpr Event<Int, Int, Text> kError{VELQUOR_EVENT(WSSERVER, ERROR, "Error"), EventRole::kError};
inline constexpr Event<Int, Int, Text, Text> kLog{VELQUOR_EVENT(WSSERVER, LOG, "Log")};
inline constexpr Event<Int, Bytes, Int> kPing{VELQUOR_EVENT(WSSERVER, PING, "Ping")};
inline constexpr Event<Int> kReadyToSend{VELQUOR_EVENT(WSSERVER, READYTOSEND, "ReadyToSend")};
inline constexpr Event<Int, Bytes, Text, Text, Text, IntRef> kSSLClientAuthentication{
    VELQUOR_EVENT(WSSERVER, SSLCLIENTAUTHENTICATION, "SSLClientAuthentication")};
inline constexpr Event<Int, Text, Text, IntRef, TextRef, TextRef, TextRef> kSSLConnectionRequest{
    VELQUOR_EVENT(WSSERVER, SSLCONNECTIONREQUEST, "SSLConnectionRequest")};
inline constexpr Event<Int, Text> kSSLStatus{VELQUOR_EVENT(WSSERVER, SSLSTATUS, "SSLStatus")};
inline constexpr Event<Int, Text, Text, Text, TextRef, Text, Text, IntRef, TextRef> kWebSocketOpenRequest{
    VELQUOR_EVENT(WSSERVER, WEBSOCKETOPENREQUEST, "WebSocketOpenRequest")};
inline constexpr EventInfo kAll[] = {kConnected.Info(),
                                     kConnectionRequest.Info(),
                                     kDataIn.Info(),
                                     kDisconnected.Info(),
                                     kError.Info(),
                                     kLog.Info(),
                                     kPing.Info(),
                                     kReadyToSend.Info(),
                                     kSSLClientAuthentication.Info(),
                                     kSSLConnectionRequest.Info(),
                                     kSSLStatus.Info(),
                                     kWebSocketOpenRequest.Info()};
}  // namespace wsserver_events

class WsServerEngine : public WebSocketServerEngine {
 public:
  using WebSocketServerEngine::FireError;
  int FireWsConnected(int id) override { return wsserver_events::kConnected.Fire(*this, id); }
  int FireConnectionRequest(const char* address, int port, int32_t& accept) override {
    return wsserver_events::kConnectionRequest.Fire(*this, address, port, accept);
  }
  // The engine hands out message data from its own buffers, whose byte
  // after the data is NUL: the host reads it in place.
  int FireWsDataIn(int id, int format, const char* data, int length, bool eom, bool eol) override {
    static char empty[1] = {0};
    event_arg::ByteSpan span{data != nullptr && length > 0 ? const_cast<char*>(data) : empty,
                             data != nullptr && length > 0 ? length : 0};
    return wsserver_events::kDataIn.Fire(*this, id, format, span, eom ? 1 : 0, eol ? 1 : 0);
  }
  int FireWsDisconnected(int id, int code, const char* text) override {
    return wsserver_events::kDisconnected.Fire(*this, id, code, text);
  }
  int FireError(int id, int code, const char* text) override {
    return wsserver_events::kError.Fire(*this, id, code, text);
  }
  int FireLog(int id, int level, const char* message, const char* type) override {
    return wsserver_events::kLog.Fire(*this, id, level, message, type);
  }
  int FirePing(int id, const char* payload, int length, bool response) override {
    ByteString copy;
    event_arg::ByteSpan span;
    event_arg::CopyBytes(copy, payload, length, span);
    return wsserver_events::kPing.Fire(*this, id, span, response ? 1 : 0);
  }
  int FireReadyToSend(int id) override { return wsserver_events::kReadyToSend.Fire(*this, id); }
  int FireSSLStatus(int id, const char* text) override { return wsserver_events::kSSLStatus.Fire(*this, id, text); }
  int FireSSLClientAuthentication(int id, const char* certificate, int length, const char* subject,
                                  const char* issuer, const char* status, int32_t& accept) override {
    ByteString copy;
    event_arg::ByteSpan span;
    event_arg::CopyBytes(copy, certificate, length, span);
    return wsserver_events::kSSLClientAuthentication.Fire(*this, id, span, subject, issuer, status, accept);
  }
  int FireSSLConnectionRequest(int id, const char* suites, const char* schemes, int32_t& storeType,
                               ByteString& store, ByteString& password, ByteString& subject) override {
    const char* storeText = store.CStr();
    const char* passwordText = password.CStr();
    const char* subjectText = subject.CStr();
    wsserver_events::kSSLConnectionRequest.Fire(*this, id, suites, schemes, storeType, storeText, passwordText,
                                                subjectText);
    // The host's texts live until the next event: copied at once.
    ByteString s, p, t;
    if (s.Assign(storeText) != 0 || p.Assign(passwordText) != 0 || t.Assign(subjectText) != 0) return 0;
    store.CopyFrom(s);
    password.CopyFrom(p);
    subject.CopyFrom(t);
    return 0;
  }
  int FireWebSocketOpenRequest(int id, const char* uri, const char* host, const char* origin, ByteString& protocols,
                               const char* extensions, const char* headers, int32_t& status,
                               ByteString& responseHeaders) override {
    const char* protocolText = protocols.CStr();
    const char* responseText = responseHeaders.CStr();
    wsserver_events::kWebSocketOpenRequest.Fire(*this, id, uri, host, origin, protocolText, extensions, headers,
                                                status, responseText);
    ByteString p, r;
    if (p.Assign(protocolText != nullptr ? protocolText : "") != 0 ||
        r.Assign(responseText != nullptr ? responseText : "") != 0) {
      return 0;
    }
    protocols.CopyFrom(p);
    responseHeaders.CopyFrom(r);
    return 0;
  }
};

namespace {

using E = WsServerEngine;
using PV = PropertyValue;
using property_helpers::Number;
using property_helpers::Text;

int32_t IntOf(const PV& v) { return static_cast<int32_t>(v.number); }
int Slots(E& e) { return e.GetMaxConnections() + 1; }
// An int or boolean of a connection: 0, and no error, for an id that names
// none (the rows take any index; the text rows and the setters fail with 432).
template <class Value>
int ConnectionNumber(E& e, int id, PV& out, Value value) {
  return Number(out, e.Connection(id) != nullptr ? value(e, id) : 0);
}

int WriteServerCert(E& e, CertificateHandle& handle, CertificateProperty member, const PV& in) {
  if (member == CertificateProperty::kSubject) return e.SetSslCertSubject(in.data);
  return SetClientCertificateProperty(handle, e, member, in);
}

int SendBytes(E& e, MethodCall& c) {
  int length = 0;
  const char* data = c.Bytes(1, &length);
  return e.Send(c.Int(0), data, length);
}

#define PROP(NAME, name) VELQUOR_PROP(WSSERVER, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(WSSERVER, NAME, name)

constexpr PropertyInfo<E> kProperties[] = {
    {PROP(CONNECTIONBACKLOG, "ConnectionBacklog"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.ConnectionBacklog); },
     [](E& e, int, const PV& v) {
       e.ConnectionBacklog = IntOf(v);
       return 0;
     },
     nullptr},
    {PROP(WSCONNECTIONCOUNT, "WSConnectionCount"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.connectionCount); }, nullptr, nullptr},
    {PROP(WSCONNECTIONACCEPTDATA, "WSConnectionAcceptData"), PropertyKind::kBool,
     [](E& e, int i, PV& o) {
       return ConnectionNumber(e, i, o, [](E& x, int id) { return x.GetConnectionAcceptData(id); });
     },
     nullptr, Slots, true},
    {PROP(WSCONNECTIONBYTESSENT, "WSConnectionBytesSent"), PropertyKind::kInt,
     [](E& e, int i, PV& o) {
       return ConnectionNumber(e, i, o, [](E& x, int id) { return x.GetBytesSent(id); });
     },
     nullptr, Slots, true},
    {PROP(WSCONNECTIONCONNECTED, "WSConnectionConnected"), PropertyKind::kBool,
     [](E& e, int i, PV& o) {
       return ConnectionNumber(e, i, o, [](E& x, int id) { return x.IsWebSocketConnected(id); });
     },
     nullptr, Slots, true},
    {PROP(WSCONNECTIONCONNECTIONID, "WSConnectionConnectionId"), PropertyKind::kInt,
     [](E& e, int i, PV& o) {
       const TcpServerConnection* c = e.Connection(i);
       return Number(o, c != nullptr && (c->connected || c->reentrancy > 0) ? i : 0);
     },
     nullptr, Slots, true},
    {PROP(WSCONNECTIONDATAFORMAT, "WSConnectionDataFormat"), PropertyKind::kInt,
     [](E& e, int i, PV& o) {
       return ConnectionNumber(e, i, o, [](E& x, int id) { return x.GetDataFormat(id); });
     },
     [](E& e, int i, const PV& v) { return e.SetDataFormat(i, IntOf(v)); }, Slots, true},
    {PROP(WSCONNECTIONHOST, "WSConnectionHost"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.GetHost(i)); }, nullptr, Slots},
    {PROP(WSCONNECTIONLINEMODE, "WSConnectionLineMode"), PropertyKind::kBool,
     [](E& e, int i, PV& o) {
       return ConnectionNumber(e, i, o, [](E& x, int id) { return x.GetLineMode(id); });
     },
     nullptr, Slots, true},
    {PROP(WSCONNECTIONLOCALADDRESS, "WSConnectionLocalAddress"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.GetConnectionLocalAddress(i)); }, nullptr, Slots},
    {PROP(WSCONNECTIONORIGIN, "WSConnectionOrigin"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.GetOrigin(i)); }, nullptr, Slots},
    {PROP(WSCONNECTIONREADYTOSEND, "WSConnectionReadyToSend"), PropertyKind::kBool,
     [](E& e, int i, PV& o) {
       return ConnectionNumber(e, i, o, [](E& x, int id) { return x.GetReadyToSend(id); });
     },
     nullptr, Slots, true},
    {PROP(WSCONNECTIONREMOTEHOST, "WSConnectionRemoteHost"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.GetRemoteHost(i)); }, nullptr, Slots},
    {PROP(WSCONNECTIONREMOTEPORT, "WSConnectionRemotePort"), PropertyKind::kInt,
     [](E& e, int i, PV& o) {
       return ConnectionNumber(e, i, o, [](E& x, int id) { return x.GetRemotePort(id); });
     },
     nullptr, Slots, true},
    {PROP(WSCONNECTIONREQUESTHEADERS, "WSConnectionRequestHeaders"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.GetRequestHeaders(i)); }, nullptr, Slots},
    {PROP(WSCONNECTIONREQUESTURI, "WSConnectionRequestURI"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.GetRequestUri(i)); }, nullptr, Slots},
    {PROP(WSCONNECTIONSUBPROTOCOLS, "WSConnectionSubProtocols"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.GetSubProtocols(i)); }, nullptr, Slots},
    {PROP(WSCONNECTIONTIMEOUT, "WSConnectionTimeout"), PropertyKind::kInt,
     [](E& e, int i, PV& o) {
       return ConnectionNumber(e, i, o, [](E& x, int id) { return x.GetConnectionTimeout(id); });
     },
     [](E& e, int i, const PV& v) { return e.SetConnectionTimeout(i, IntOf(v)); }, Slots, true},
    {PROP(DEFAULTTIMEOUT, "DefaultTimeout"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.DefaultTimeout); },
     [](E& e, int, const PV& v) {
       e.DefaultTimeout = IntOf(v);
       return 0;
     },
     nullptr},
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
    VELQUOR_CERTIFICATE_PROPERTIES_WRITTEN_BY(WSSERVER, SSLCERT, "SSLCert", WriteServerCert, &E::SSLCert)
    {PROP(SSLPROVIDER, "SSLProvider"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.SSLProvider); },
     [](E& e, int, const PV& v) { return e.SetSslProvider(IntOf(v)); }, nullptr},
    {PROP(USESSL, "UseSSL"), PropertyKind::kBool,
     [](E& e, int, PV& o) { return Number(o, e.SSLStartMode != kServerTlsNone); },
     [](E& e, int, const PV& v) {
       e.SetSslStartMode(v.number != 0 ? kServerTlsImplicit : kServerTlsNone);
       return 0;
     },
     nullptr},
};

constexpr MethodInfo<E> kMethods[] = {
    {METHOD(CHANGELINEMODE, "ChangeLineMode"),
     [](E& e, MethodCall& c) { return e.ChangeLineMode(c.Int(0), c.Int(1) != 0); }},
    {METHOD(DISCONNECT, "Disconnect"), [](E& e, MethodCall& c) { return e.Disconnect(c.Int(0)); }},
    {METHOD(DOEVENTS, "DoEvents"), [](E& e, MethodCall&) { return e.DoEvents(); }},
    {METHOD(INTERRUPT, "Interrupt"), [](E& e, MethodCall& c) { return e.InterruptConnection(c.Int(0)); }},
    {METHOD(PING, "Ping"), [](E& e, MethodCall& c) { return e.Ping(c.Int(0)); }},
    {METHOD(SEND, "Send"), SendBytes},
    {METHOD(SENDBYTES, "SendBytes"), SendBytes},
    {METHOD(SENDFILE, "SendFile"), [](E& e, MethodCall& c) { return e.SendFile(c.Int(0), c.Text(1)); }},
    {METHOD(SENDTEXT, "SendText"), [](E& e, MethodCall& c) { return e.SendText(c.Int(0), c.Text(1)); }},
    {METHOD(UNUSED12, "Unused12"), [](E&, MethodCall&) { return 0; }},
    {METHOD(SHUTDOWN, "Shutdown"), [](E& e, MethodCall&) { return e.Shutdown(); }},
    {METHOD(STARTLISTENING, "StartListening"), [](E& e, MethodCall&) { return e.SetListening(true); }},
    {METHOD(STOPLISTENING, "StopListening"), [](E& e, MethodCall&) { return e.SetListening(false); }},
};

#undef PROP
#undef METHOD

}  // namespace

struct WsServerComponent {
  static constexpr char kName[] = "WSServer";
  using Engine = WsServerEngine;
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(WSSERVER, CONFIG, "Config");
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return wsserver_events::kAll; }
  static bool HoldsIndex(Engine& e, int index) { return e.Connection(index) != nullptr; }
  static constexpr char kIndexErrorText[] = "Invalid ConnectionId.";
  // Server-wide errors and failed event handlers carry connection id 0.
  static void FireError(Engine& e, int code, const char* text) { e.FireError(0, code, text); }
  static void ApplyDefaults(Engine& e) {
    e.Reset();
    e.DefaultTimeout = 0;
    e.SetLocalPort(0);
    e.SSLAuthenticateClients = false;
    e.SSLCert.Load("MY", 2, "", "", 0, nullptr);
    e.SetSslCertSubject("");
    e.SetSslProvider(kSslProviderAutomatic);
  }
};

}  // namespace velquor

VELQUOR_DEFINE_COMPONENT_EXPORTS(WSServer, velquor::WsServerComponent)

// The WSClient component: WsClientEngine (WebSocketClient raising the
// component's events), its tables and the exported functions
// Velquor_WSClient_*.
#include <cstring>
#include <span>

#include "foundation/frame/component_api.h"
#include "http/engine/http_component_events.h"
#include "http/websocket/websocket_client.h"
#include "net/firewall_property_rows.h"
#include "net/tls_certificate_writers.h"
#include "pki/store/certificate_property_block.h"
#include "velquor/http/wsclient.h"

namespace velquor {

namespace wsclient_events {
using namespace event_arg;
#define EV(NAME, name) VELQUOR_EVENT(WSCLIENT, NAME, name)
inline constexpr Event<Int, Text> kConnected{EV(CONNECTED, "Connected")};
inline constexpr Event<Text, Int, Text> kConnectionStatus{EV(CONNECTIONSTATUS, "ConnectionStatus")};
inline constexpr Event<Int, Bytes, Int, Int> kDataIn{EV(DATAIN, "DataIn")};
inline constexpr Event<Int, Text> kDisconnected{EV(DISCONNECTED, "Disconnected")};
inline constexpr Event<Int, Text> kError{EV(ERROR, "Error"), EventRole::kError};
inline constexpr Event<Text, Text> kHeader{EV(HEADER, "Header")};
inline constexpr Event<Int, Text, Text> kLog{EV(LOG, "Log")};
inline constexpr Event<Bytes, Int> kPing{EV(PING, "Ping")};
inline constexpr Event<> kReadyToSend{EV(READYTOSEND, "ReadyToSend")};
inline constexpr Event<Text, IntRef> kRedirect{EV(REDIRECT, "Redirect")};
inline constexpr Event<Text, Text, Text, Text, Text, Int> kSetCookie{EV(SETCOOKIE, "SetCookie")};
inline constexpr Event<Bytes, Text, Text, Text, IntRef> kSSLServerAuthentication{
    EV(SSLSERVERAUTHENTICATION, "SSLServerAuthentication")};
inline constexpr Event<Text> kSSLStatus{EV(SSLSTATUS, "SSLStatus")};
#undef EV
inline constexpr EventInfo kAll[] = {kConnected.Info(), kConnectionStatus.Info(), kDataIn.Info(),
                                     kDisconnected.Info(), kError.Info(), kHeader.Info(),
                                     kLog.Info(), kPing.Info(), kReadyToSend.Info(),
                                     kRedirect.Info(), kSetCookie.Info(), kSSLServerAuthentication.Info(),
                                     kSSLStatus.Info()};
}  // namespace wsclient_events

class WsClientEngine : public WebSocketClient {
 public:
  int FireError(int code, const char* text) override { return wsclient_events::kError.Fire(*this, code, text); }
  int FireConnected(int code, const char* text) override {
    return wsclient_events::kConnected.Fire(*this, code, text);
  }
  int FireDisconnected(int code, const char* text) override {
    return wsclient_events::kDisconnected.Fire(*this, code, text);
  }
  int FireConnectionStatus(const char* event, int code, const char* text) override {
    return wsclient_events::kConnectionStatus.Fire(*this, event, code, text);
  }
  int RaiseReadyToSend() override { return wsclient_events::kReadyToSend.Fire(*this); }
  int FireSSLStatus(const char* text) override { return wsclient_events::kSSLStatus.Fire(*this, text); }
  int FireHeader(const char* name, const char* value) override {
    return wsclient_events::kHeader.Fire(*this, name, value);
  }
  int FireLog(int32_t level, const char* text, const char* type) override {
    return wsclient_events::kLog.Fire(*this, level, text, type);
  }
  int FireSetCookie(const char* name, const char* value, const char* expires, const char* domain, const char* path,
                    int32_t secure) override {
    return wsclient_events::kSetCookie.Fire(*this, name, value, expires, domain, path, secure);
  }
  int FireRedirect(const char* location, int32_t& accept) override {
    int32_t answer = accept;
    wsclient_events::kRedirect.Fire(*this, location, answer);
    accept = answer;
    return 0;
  }
  // The component has no Status or transfer events.
  int FireStatus(const char*, int32_t, const char*) override { return 0; }
  int FireStartTransfer(int32_t) override { return 0; }
  int FireTransfer(int32_t, int64_t, int32_t, const char*, int32_t) override { return 0; }
  int FireEndTransfer(int32_t) override { return 0; }
  int RaiseDataIn(int format, const char* data, int length, int eom, int eol) override {
    dataInCopy.Assign(data, length > 0 ? length : 0);
    return wsclient_events::kDataIn.Fire(*this, format, {const_cast<char*>(dataInCopy.Data()), dataInCopy.Length()},
                                         eom, eol);
  }
  int FirePing(const char* payload, int length, int response) override {
    ByteString copy;
    event_arg::ByteSpan span;
    event_arg::CopyBytes(copy, payload, length, span);
    return wsclient_events::kPing.Fire(*this, span, response);
  }
  int FireSSLServerAuthentication(const char* certificate, int length, const char* subject, const char* issuer,
                                  const char* status, int& accept) override {
    ByteString copy;
    event_arg::ByteSpan span;
    event_arg::CopyBytes(copy, certificate, length, span);
    int32_t answer = accept;
    wsclient_events::kSSLServerAuthentication.Fire(*this, span, subject, issuer, status, answer);
    accept = answer;
    return 0;
  }

  ByteString dataInCopy;
};

namespace {

using E = WsClientEngine;
using PV = PropertyValue;
using property_helpers::Number;
using property_helpers::Text;

constexpr const char* kCookieIndexText = "Invalid cookie index (out of range).";

int Cookies(E& e) { return e.CookieCount(); }
int Headers(E& e) { return e.HeaderCount(); }
const char* Str(const PV& v) { return v.data != nullptr ? v.data : ""; }

// No bytes, or an empty text, send an empty message (RFC 6455 allows a
// payload of length 0, and the peer may wait for it).
int SendData(E& e, MethodCall& c) {
  int length = 0;
  const char* data = c.Bytes(0, &length);
  return e.SendBytes(data, length);
}

int SetCookieText(E& e, int i, const PV& v, CookieList::CookieItem item) {
  if (i < 0 || i >= e.CookieCount()) {
    e.SetError(kArrayIndexOutOfRange, kCookieIndexText);
    return kArrayIndexOutOfRange;
  }
  return item == CookieList::kCookieName ? e.SetName(i, Str(v)) : e.SetValue(i, Str(v));
}

#define PROP(NAME, name) VELQUOR_PROP(WSCLIENT, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(WSCLIENT, NAME, name)
#define COOKIE_TEXT(NAME, name, item)                                                                         \
  {PROP(NAME, name), PropertyKind::kString,                                                                   \
   [](E& e, int i, PV& o) { return Text(o, e.CookieText(i, CookieList::item)); }, nullptr, Cookies, false, \
   kCookieIndexText}

constexpr PropertyInfo<E> kProperties[] = {
    {PROP(ACCEPTDATA, "AcceptData"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.GetAcceptData()); },
     nullptr, nullptr},
    {PROP(AUTHORIZATION, "Authorization"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.Authorization.CStr()); },
     [](E& e, int, const PV& v) { return e.SetAuthorization(Str(v)); }, nullptr},
    {PROP(AUTHSCHEME, "AuthScheme"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.AuthScheme); },
     [](E& e, int, const PV& v) { return e.SetAuthScheme(static_cast<int32_t>(v.number)); }, nullptr},
    {PROP(BYTESSENT, "BytesSent"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.bytesSent); },
     nullptr, nullptr},
    {PROP(COMPRESSIONMETHOD, "CompressionMethod"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.compressionMethod); },
     [](E& e, int, const PV& v) {
       e.compressionMethod = static_cast<int32_t>(v.number);
       return 0;
     },
     nullptr},
    {PROP(CONNECTED, "Connected"), PropertyKind::kBool,
     [](E& e, int, PV& o) {
       const bool up = e.IsConnected();
       return Number(o, e.state == kWsClientHandshaking ? up : up && e.IsOpen());
     },
     nullptr, nullptr},
    {PROP(COOKIECOUNT, "CookieCount"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.CookieCount()); },
     [](E& e, int, const PV& v) { return e.CookieList::SetCount(static_cast<int>(v.number)); }, nullptr},
    COOKIE_TEXT(COOKIEDOMAIN, "CookieDomain", kCookieDomain),
    COOKIE_TEXT(COOKIEEXPIRATION, "CookieExpiration", kCookieExpiration),
    {PROP(COOKIENAME, "CookieName"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.CookieText(i, CookieList::kCookieName)); },
     [](E& e, int i, const PV& v) { return SetCookieText(e, i, v, CookieList::kCookieName); }, Cookies, false,
     kCookieIndexText},
    COOKIE_TEXT(COOKIEPATH, "CookiePath", kCookiePath),
    {PROP(COOKIESECURE, "CookieSecure"), PropertyKind::kBool,
     [](E& e, int i, PV& o) { return Number(o, i >= 0 && i < e.CookieCount() ? e.GetSecure(i) : 0); }, nullptr,
     Cookies, true},
    {PROP(COOKIEVALUE, "CookieValue"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.CookieText(i, CookieList::kCookieValue)); },
     [](E& e, int i, const PV& v) { return SetCookieText(e, i, v, CookieList::kCookieValue); }, Cookies, false,
     kCookieIndexText},
    {PROP(DATAFORMAT, "DataFormat"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.dataFormat); },
     [](E& e, int, const PV& v) {
       e.dataFormat = static_cast<int32_t>(v.number);
       return 0;
     },
     nullptr},
    VELQUOR_FIREWALL_PROPERTIES(WSCLIENT)
    {PROP(FOLLOWREDIRECTS, "FollowRedirects"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.FollowRedirects); },
     [](E& e, int, const PV& v) {
       e.FollowRedirects = static_cast<uint8_t>(v.number);
       return 0;
     },
     nullptr},
    {PROP(LINEMODE, "LineMode"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.LineMode()); },
     nullptr, nullptr},
    {PROP(LOCALHOST, "LocalHost"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.GetLocalHost()); },
     [](E& e, int, const PV& v) { return e.SetLocalHost(Str(v)); }, nullptr},
    {PROP(LOCALPORT, "LocalPort"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GetLocalPort()); },
     [](E& e, int, const PV& v) { return e.SetLocalPort(static_cast<int32_t>(v.number)); }, nullptr},
    {PROP(ORIGIN, "Origin"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.origin.CStr()); },
     [](E& e, int, const PV& v) { return e.SetOrigin(v.data); }, nullptr},
    {PROP(OTHERHEADERS, "OtherHeaders"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.OtherHeaders.CStr()); },
     [](E& e, int, const PV& v) { return e.SetOtherHeaders(Str(v)); }, nullptr},
    {PROP(PARSEDHEADERCOUNT, "ParsedHeaderCount"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.HeaderCount()); }, nullptr, nullptr},
    {PROP(PARSEDHEADERFIELD, "ParsedHeaderField"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.HeaderName(i)); }, nullptr, Headers},
    {PROP(PARSEDHEADERVALUE, "ParsedHeaderValue"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.HeaderValue(i)); }, nullptr, Headers},
    {PROP(PASSWORD, "Password"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.Password.CStr()); },
     [](E& e, int, const PV& v) { return e.SetPassword(Str(v)); }, nullptr},
    {PROP(PROXYAUTHSCHEME, "ProxyAuthScheme"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.ProxyAuthScheme); },
     [](E& e, int, const PV& v) { return e.SetProxyAuthScheme(static_cast<int32_t>(v.number)); }, nullptr},
    {PROP(PROXYAUTODETECT, "ProxyAutoDetect"), PropertyKind::kBool,
     [](E& e, int, PV& o) { return Number(o, e.GetProxyAutoDetect()); },
     [](E& e, int, const PV& v) { return e.SetProxyAutoDetect(v.number != 0 ? 1 : 0); }, nullptr},
    {PROP(PROXYPASSWORD, "ProxyPassword"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.ProxyPassword.CStr()); },
     [](E& e, int, const PV& v) { return e.SetProxyPassword(Str(v)); }, nullptr},
    {PROP(PROXYPORT, "ProxyPort"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.ProxyPort); },
     [](E& e, int, const PV& v) {
       e.ProxyPort = static_cast<int32_t>(v.number);
       return 0;
     },
     nullptr},
    {PROP(PROXYSERVER, "ProxyServer"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.ProxyServer.CStr()); },
     [](E& e, int, const PV& v) { return e.SetProxyServer(Str(v)); }, nullptr},
    {PROP(PROXYSSL, "ProxySSL"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.ProxySSL); },
     [](E& e, int, const PV& v) {
       e.ProxySSL = static_cast<uint8_t>(v.number);
       if (v.number == 3) {
         e.tunnel.SetFirewallType(1);
         if (e.tunnel.FirewallPort == 0) e.tunnel.FirewallPort = 80;
       } else {
         e.tunnel.SetFirewallType(0);
         e.tunnel.FirewallPort = 0;
       }
       return 0;
     },
     nullptr},
    {PROP(PROXYUSER, "ProxyUser"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.ProxyUser.CStr()); },
     [](E& e, int, const PV& v) { return e.SetProxyUser(Str(v)); }, nullptr},
    {PROP(READYTOSEND, "ReadyToSend"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.readyToSend); },
     nullptr, nullptr},
    VELQUOR_CERTIFICATE_PROPERTIES_WRITTEN_BY(WSCLIENT, SSLACCEPTSERVERCERT, "SSLAcceptServerCert",
                                              WriteAcceptServerCert, &E::SSLAcceptServerCert)
    VELQUOR_CERTIFICATE_PROPERTIES_WRITTEN_BY(WSCLIENT, SSLCERT, "SSLCert", WriteSslCert, &E::SSLCert)
    {PROP(SSLPROVIDER, "SSLProvider"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.SSLProvider); },
     [](E& e, int, const PV& v) { return e.SetSslProvider(static_cast<int32_t>(v.number)); }, nullptr},
    VELQUOR_CERTIFICATE_READONLY_PROPERTIES(WSCLIENT, SSLSERVERCERT, "SSLServerCert", &E::serverCertificate)
    {PROP(SUBPROTOCOLS, "SubProtocols"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.subProtocols.CStr()); },
     [](E& e, int, const PV& v) { return e.SetSubProtocols(v.data); }, nullptr},
    {PROP(TIMEOUT, "Timeout"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GetTimeout()); },
     [](E& e, int, const PV& v) {
       e.SetTimeout(static_cast<int32_t>(v.number), true);
       return 0;
     },
     nullptr},
    {PROP(TRANSFERREDHEADERS, "TransferredHeaders"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.TransferredHeaders.CStr()); }, nullptr, nullptr},
    {PROP(URL, "URL"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.URL.CStr()); },
     [](E& e, int, const PV& v) { return e.SetUrl(Str(v), 0); }, nullptr},
    {PROP(USER, "User"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.User.CStr()); },
     [](E& e, int, const PV& v) { return e.SetUser(Str(v)); }, nullptr},
};

constexpr MethodInfo<E> kMethods[] = {
    {METHOD(ADDCOOKIE, "AddCookie"),
     [](E& e, MethodCall& c) { return e.AddOrUpdateCookie(c.Text(0), c.Text(1), "", "", "", 0, 1); }},
    {METHOD(CHANGELINEMODE, "ChangeLineMode"), [](E& e, MethodCall& c) { return e.ChangeLineMode(c.Int(0) != 0); }},
    {METHOD(CONNECT, "Connect"), [](E& e, MethodCall&) { return e.Connect(); }},
    {METHOD(CONNECTTO, "ConnectTo"), [](E& e, MethodCall& c) { return e.ConnectTo(c.Text(0)); }},
    {METHOD(DISCONNECT, "Disconnect"), [](E& e, MethodCall&) { return e.SetOpen(false); }},
    {METHOD(DOEVENTS, "DoEvents"),
     [](E& e, MethodCall&) {
       e.Wait(e.SelectWaitMillis, nullptr);
       return 0;
     }},
    {METHOD(INTERRUPT, "Interrupt"), [](E& e, MethodCall&) { return e.PerformAction(kHttpInterrupt); }},
    {METHOD(PING, "Ping"), [](E& e, MethodCall&) { return e.Ping(); }},
    {METHOD(RESET, "Reset"), [](E& e, MethodCall&) { return e.Reset() ? 0 : 1; }},
    {METHOD(RESETHEADERS, "ResetHeaders"), [](E& e, MethodCall&) { return e.PerformAction(kHttpResetRequest); }},
    {METHOD(SEND, "Send"), SendData},
    {METHOD(SENDBYTES, "SendBytes"), SendData},
    {METHOD(SENDFILE, "SendFile"), [](E& e, MethodCall& c) { return e.SendFile(c.Text(0)); }},
    {METHOD(SENDTEXT, "SendText"), [](E& e, MethodCall& c) { return e.SendText(c.Text(0)); }},
};

#undef COOKIE_TEXT
#undef PROP
#undef METHOD

}  // namespace

struct WsClientComponent {
  static constexpr char kName[] = "WSClient";
  using Engine = WsClientEngine;
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(WSCLIENT, CONFIG, "Config");
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return wsclient_events::kAll; }
  static void ApplyDefaults(Engine& e) {
    e.Reset();
    ApplyCommonHttpDefaults(e);
    e.compressionMethod = 0;
    e.dataFormat = 0;
    e.SetLocalPort(0);
  }
};

using WsClientComponentApi = ComponentApi<WsClientComponent>;

}  // namespace velquor

VELQUOR_DEFINE_COMPONENT_EXPORTS(WSClient, velquor::WsClientComponent)

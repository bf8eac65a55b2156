// The HTTP component: HttpComponentEngine (HttpClientEngine raising the
// component's events, with the host's streams), its tables and the exported
// functions Velquor_HTTP_*.
#include <span>

#include "foundation/frame/component_api.h"
#include "http/engine/http_client_engine.h"
#include "http/engine/http_component_events.h"
#include "net/firewall_property_rows.h"
#include "net/tls_certificate_writers.h"
#include "pki/store/certificate_property_block.h"
#include "velquor/http/http.h"

namespace velquor {

// The component's events, numbered in the order of their names.
struct HttpEvents {
  VELQUOR_HTTP_COMMON_EVENT(HTTP, CONNECTED, Connected);
  VELQUOR_HTTP_COMMON_EVENT(HTTP, CONNECTIONSTATUS, ConnectionStatus);
  VELQUOR_HTTP_COMMON_EVENT(HTTP, DISCONNECTED, Disconnected);
  VELQUOR_HTTP_COMMON_EVENT(HTTP, ENDTRANSFER, EndTransfer);
  VELQUOR_HTTP_COMMON_EVENT(HTTP, ERROR, Error);
  VELQUOR_HTTP_COMMON_EVENT(HTTP, HEADER, Header);
  VELQUOR_HTTP_COMMON_EVENT(HTTP, LOG, Log);
  VELQUOR_HTTP_COMMON_EVENT(HTTP, REDIRECT, Redirect);
  VELQUOR_HTTP_COMMON_EVENT(HTTP, SETCOOKIE, SetCookie);
  VELQUOR_HTTP_COMMON_EVENT(HTTP, SSLSERVERAUTHENTICATION, SSLServerAuthentication);
  VELQUOR_HTTP_COMMON_EVENT(HTTP, SSLSTATUS, SSLStatus);
  VELQUOR_HTTP_COMMON_EVENT(HTTP, STARTTRANSFER, StartTransfer);
  VELQUOR_HTTP_COMMON_EVENT(HTTP, STATUS, Status);
  VELQUOR_HTTP_COMMON_EVENT(HTTP, TRANSFER, Transfer);
  static constexpr EventInfo kAll[] = {
      kConnected.Info(), kConnectionStatus.Info(), kDisconnected.Info(), kEndTransfer.Info(), kError.Info(),
      kHeader.Info(),    kLog.Info(),              kRedirect.Info(),     kSetCookie.Info(),   kSSLServerAuthentication.Info(),
      kSSLStatus.Info(), kStartTransfer.Info(),    kStatus.Info(),       kTransfer.Info()};
};

// The stream numbers of the callback streams: the methods that select them.
constexpr int kDownloadStreamNumber = VELQUOR_HTTP_METHOD_SETDOWNLOADSTREAM;
constexpr int kUploadStreamNumber = VELQUOR_HTTP_METHOD_SETUPLOADSTREAM;

class HttpComponentEngine : public WithHostStreams<HttpEventRaisers<HttpClientEngine, HttpEvents>> {
 public:
  // The component's defaults after the engine's reset.
  void ApplyComponentDefaults() {
    Reset();
    ApplyCommonHttpDefaults(*this);
    AllowHTTPCompression = 1;
    Range.Clear();
  }

  // Methods 17 and 18: a stream (or the callback stream for 1) replaces the
  // LocalFile or the AttachedFile; NULL only clears the stream.
  int SelectDownloadStream(void* value) { return SelectHostResponseStream(*this, value, kDownloadStreamNumber); }
  int SelectUploadStream(void* value) { return SelectHostUploadStream(*this, value, kUploadStreamNumber); }

};

namespace {

using E = HttpComponentEngine;
using PV = PropertyValue;
using property_helpers::Number;
using property_helpers::Text;

int CountCookies(E& e) { return e.CookieCount(); }
int CountHeaders(E& e) { return e.HeaderCount(); }

int Stored(int code) { return code == kOk ? kOk : kOutOfMemory; }

#define PROP(NAME, name) VELQUOR_PROP(HTTP, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(HTTP, NAME, name)
// A text property read from a field and written through the engine's setter.
#define TEXT_ROW(NAME, name, field, setter)                                                             \
  {PROP(NAME, name), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.field.CStr()); },   \
   [](E& e, int, const PV& v) { return Stored(e.setter(v.data)); }, nullptr}
#define FLAG_ROW(NAME, name, field)                                                                     \
  {PROP(NAME, name), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.field != 0); },     \
   [](E& e, int, const PV& v) {                                                                         \
     e.field = v.number != 0 ? 1 : 0;                                                                   \
     return 0;                                                                                          \
   },                                                                                                   \
   nullptr}
#define COOKIE_ROW(NAME, name, item)                                                                    \
  {PROP(NAME, name), PropertyKind::kString,                                                             \
   [](E& e, int i, PV& o) { return Text(o, e.CookieText(i, CookieList::item)); }, nullptr, CountCookies}

constexpr PropertyInfo<E> kProperties[] = {
    TEXT_ROW(ACCEPT, "Accept", Accept, SetAccept),
    FLAG_ROW(ALLOWHTTPCOMPRESSION, "AllowHTTPCompression", AllowHTTPCompression),
    TEXT_ROW(ATTACHEDFILE, "AttachedFile", RequestBody.fileName, SetAttachedFile),
    TEXT_ROW(AUTHORIZATION, "Authorization", Authorization, SetAuthorization),
    {PROP(AUTHSCHEME, "AuthScheme"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.AuthScheme); },
     [](E& e, int, const PV& v) { return e.SetAuthScheme(static_cast<int32_t>(v.number)); }, nullptr},
    {PROP(CONNECTED, "Connected"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.IsConnected()); },
     nullptr, nullptr},
    TEXT_ROW(CONTENTTYPE, "ContentType", ContentType, SetContentType),
    {PROP(COOKIECOUNT, "CookieCount"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.CookieCount()); },
     [](E& e, int, const PV& v) { return e.SetCount(static_cast<int32_t>(v.number)); }, nullptr},
    COOKIE_ROW(COOKIEDOMAIN, "CookieDomain", kCookieDomain),
    COOKIE_ROW(COOKIEEXPIRATION, "CookieExpiration", kCookieExpiration),
    {PROP(COOKIENAME, "CookieName"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.CookieText(i, CookieList::kCookieName)); },
     [](E& e, int i, const PV& v) { return e.SetName(i, v.data); }, CountCookies},
    COOKIE_ROW(COOKIEPATH, "CookiePath", kCookiePath),
    {PROP(COOKIESECURE, "CookieSecure"), PropertyKind::kBool,
     [](E& e, int i, PV& o) { return Number(o, e.GetSecure(i)); }, nullptr, CountCookies, true},
    {PROP(COOKIEVALUE, "CookieValue"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.CookieText(i, CookieList::kCookieValue)); },
     [](E& e, int i, const PV& v) { return e.SetValue(i, v.data); }, CountCookies},
    VELQUOR_FIREWALL_PROPERTIES(HTTP)
    {PROP(FOLLOWREDIRECTS, "FollowRedirects"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.FollowRedirects); },
     [](E& e, int, const PV& v) {
       e.FollowRedirects = static_cast<uint8_t>(v.number & 0xFF);
       return 0;
     },
     nullptr},
    TEXT_ROW(FROM, "From", From, SetFrom),
    TEXT_ROW(HTTPMETHOD, "HTTPMethod", HTTPMethod, SetHttpMethod),
    {PROP(HTTPVERSION, "HTTPVersion"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.HTTPVersion.CStr()); },
     [](E& e, int, const PV& v) { return e.SetHttpVersion(v.data); }, nullptr},
    {PROP(IDLE, "Idle"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.Busy == 0); }, nullptr,
     nullptr},
    TEXT_ROW(IFMODIFIEDSINCE, "IfModifiedSince", IfModifiedSince, SetIfModifiedSince),
    TEXT_ROW(LOCALFILE, "LocalFile", LocalFileSource.fileName, SetLocalFile),
    {PROP(LOCALHOST, "LocalHost"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.GetLocalHost()); },
     [](E& e, int, const PV& v) { return e.SetLocalHost(v.data); }, nullptr},
    TEXT_ROW(OTHERHEADERS, "OtherHeaders", OtherHeaders, SetOtherHeaders),
    {PROP(PARSEDHEADERCOUNT, "ParsedHeaderCount"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.HeaderCount()); }, nullptr, nullptr},
    {PROP(PARSEDHEADERFIELD, "ParsedHeaderField"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.HeaderName(i)); }, nullptr, CountHeaders, false, ""},
    {PROP(PARSEDHEADERVALUE, "ParsedHeaderValue"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.HeaderValue(i)); }, nullptr, CountHeaders, false, ""},
    TEXT_ROW(PASSWORD, "Password", Password, SetPassword),
    {PROP(POSTDATA, "PostData"), PropertyKind::kBytes,
     [](E& e, int, PV& o) {
       o.data = e.PostData.Data();
       o.length = e.PostData.Length();
       return 0;
     },
     [](E& e, int, const PV& v) { return Stored(e.PostData.Assign(v.data, v.length)); }, nullptr},
    TEXT_ROW(PRAGMA, "Pragma", Pragma, SetPragma),
    {PROP(PROXYAUTHSCHEME, "ProxyAuthScheme"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.ProxyAuthScheme); },
     [](E& e, int, const PV& v) { return e.SetProxyAuthScheme(static_cast<int32_t>(v.number)); }, nullptr},
    {PROP(PROXYAUTODETECT, "ProxyAutoDetect"), PropertyKind::kBool,
     [](E& e, int, PV& o) { return Number(o, e.GetProxyAutoDetect()); },
     [](E& e, int, const PV& v) { return e.SetProxyAutoDetect(static_cast<int32_t>(v.number)); }, nullptr},
    TEXT_ROW(PROXYPASSWORD, "ProxyPassword", ProxyPassword, SetProxyPassword),
    {PROP(PROXYPORT, "ProxyPort"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.ProxyPort); },
     [](E& e, int, const PV& v) {
       e.ProxyPort = static_cast<int32_t>(v.number);
       return 0;
     },
     nullptr},
    TEXT_ROW(PROXYSERVER, "ProxyServer", ProxyServer, SetProxyServer),
    {PROP(PROXYSSL, "ProxySSL"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.ProxySSL); },
     [](E& e, int, const PV& v) {
       SetProxySslProperty(e, static_cast<int32_t>(v.number));
       return 0;
     },
     nullptr},
    TEXT_ROW(PROXYUSER, "ProxyUser", ProxyUser, SetProxyUser),
    TEXT_ROW(RANGE, "Range", Range, SetRange),
    TEXT_ROW(REFERER, "Referer", Referer, SetReferer),
    VELQUOR_CERTIFICATE_PROPERTIES_WRITTEN_BY(HTTP, SSLACCEPTSERVERCERT, "SSLAcceptServerCert", WriteAcceptServerCert,
                                              &E::SSLAcceptServerCert)
    VELQUOR_CERTIFICATE_PROPERTIES_WRITTEN_BY(HTTP, SSLCERT, "SSLCert", WriteSslCert, &E::SSLCert)
    {PROP(SSLPROVIDER, "SSLProvider"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.SSLProvider); },
     [](E& e, int, const PV& v) { return e.SetSslProvider(static_cast<int32_t>(v.number)); }, nullptr},
    VELQUOR_CERTIFICATE_READONLY_PROPERTIES(HTTP, SSLSERVERCERT, "SSLServerCert", &E::serverCertificate)
    {PROP(STATUSLINE, "StatusLine"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.StatusLine.CStr()); }, nullptr, nullptr},
    {PROP(TIMEOUT, "Timeout"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, GetTimeoutProperty(e)); },
     [](E& e, int, const PV& v) { return SetTimeoutProperty(e, static_cast<int32_t>(v.number)); },
     nullptr},
    {PROP(TRANSFERREDDATA, "TransferredData"), PropertyKind::kBytes,
     [](E& e, int, PV& o) {
       o.data = e.TransferredData.Data();
       o.length = e.TransferredData.Length();
       return 0;
     },
     nullptr, nullptr},
    {PROP(TRANSFERREDDATALIMIT, "TransferredDataLimit"), PropertyKind::kInt64,
     [](E& e, int, PV& o) { return Number(o, e.TransferredDataLimit); },
     [](E& e, int, const PV& v) {
       e.TransferredDataLimit = v.number;
       return 0;
     },
     nullptr},
    {PROP(TRANSFERREDHEADERS, "TransferredHeaders"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.TransferredHeaders.CStr()); }, nullptr, nullptr},
    {PROP(URL, "URL"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.URL.CStr()); },
     [](E& e, int, const PV& v) { return e.SetUrl(v.data, 0); }, nullptr},
    TEXT_ROW(URLPATH, "URLPath", URLPath, SetUrlPath),
    {PROP(URLPORT, "URLPort"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.URLPort); },
     [](E& e, int, const PV& v) { return e.SetUrlPort(static_cast<int32_t>(v.number)); }, nullptr},
    TEXT_ROW(URLSCHEME, "URLScheme", URLScheme, SetUrlScheme),
    TEXT_ROW(URLSERVER, "URLServer", URLServer, SetUrlServer),
    TEXT_ROW(USER, "User", User, SetUser),
};

#define URL_ACTION(NAME, name, call) {METHOD(NAME, name), [](E& e, MethodCall& c) { return e.call(c.Text(0)); }}

constexpr MethodInfo<E> kMethods[] = {
    {METHOD(ADDCOOKIE, "AddCookie"),
     [](E& e, MethodCall& c) { return e.AddOrUpdateCookie(c.Text(0), c.Text(1), "", "", "", 0, 1); }},
    {METHOD(CALCAUTHORIZATION, "CalcAuthorization"), [](E& e, MethodCall&) { return e.BuildAuthorization(false); }},
    {METHOD(CONNECT, "Connect"), [](E& e, MethodCall&) { return e.TlsClientSocket::SetConnected(true, 0); }},
    URL_ACTION(DELETE, "Delete", Delete),
    {METHOD(DISCONNECT, "Disconnect"), [](E& e, MethodCall&) { return e.TlsClientSocket::SetConnected(false, 0); }},
    {METHOD(DOEVENTS, "DoEvents"),
     [](E& e, MethodCall&) {
       e.Wait(e.SelectWaitMillis, nullptr);
       return 0;
     }},
    URL_ACTION(GET, "Get", Get),
    URL_ACTION(HEAD, "Head", Head),
    {METHOD(INTERRUPT, "Interrupt"), [](E& e, MethodCall&) { return e.PerformAction(kHttpInterrupt); }},
    URL_ACTION(PATCH, "Patch", Patch),
    URL_ACTION(POST, "Post", Post),
    URL_ACTION(PUT, "Put", Put),
    {METHOD(RESET, "Reset"), [](E& e, MethodCall&) { return e.Reset() ? 0 : 1; }},
    {METHOD(RESETHEADERS, "ResetHeaders"), [](E& e, MethodCall&) { return e.PerformAction(kHttpResetRequest); }},
    {METHOD(SETDOWNLOADSTREAM, "SetDownloadStream"),
     [](E& e, MethodCall& c) { return e.SelectDownloadStream(c.Pointer(0)); }},
    {METHOD(SETUPLOADSTREAM, "SetUploadStream"), [](E& e, MethodCall& c) { return e.SelectUploadStream(c.Pointer(0)); }},
};

#undef URL_ACTION
#undef COOKIE_ROW
#undef TEXT_ROW
#undef FLAG_ROW
#undef PROP
#undef METHOD

}  // namespace

struct HttpComponent {
  static constexpr char kName[] = "HTTP";
  using Engine = HttpComponentEngine;
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(HTTP, CONFIG, "Config");
  static constexpr char kIndexErrorText[] = "Invalid cookie index (out of range).";
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return HttpEvents::kAll; }
  static void ApplyDefaults(Engine& e) { e.ApplyComponentDefaults(); }
  // The cookie properties' CheckIndex goes through the engine's check, which
  // leaves its text for a cookie that is not there.
  static void OnCheckIndex(Engine& e, int property, int index) {
    if (property >= VELQUOR_HTTP_PROP_COOKIEDOMAIN && property <= VELQUOR_HTTP_PROP_COOKIEVALUE) {
      e.CheckCookieIndex(index);
    }
  }
};

using HttpComponentApi = ComponentApi<HttpComponent>;

}  // namespace velquor

VELQUOR_DEFINE_COMPONENT_EXPORTS(HTTP, velquor::HttpComponent)

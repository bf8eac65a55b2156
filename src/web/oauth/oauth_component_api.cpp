// The OAuth component: OAuthClientEngine with the shared web-service members,
// its own rows and the exported functions Velquor_OAuth_*.
#include <span>

#include "foundation/frame/component_api.h"
#include "net/server/server_certificate_writer.h"
#include "velquor/web/oauth.h"
#include "web/oauth/oauth_client_engine.h"
#include "web/services/web_service_properties.h"

namespace velquor {

// Binds the OAuth engine to a generic component layer through tables. The rows written out here
// pair a member id with captureless lambdas that read, write or call the engine, and
// OAuthComponent hands the tables, the defaults and the index check to ComponentApi and to the
// export macro at the end. A call thus goes through a row to an engine method, whose return code
// is passed back. The id checks stop the build when the shared request members and the public ids
// drift apart.
VELQUOR_WEB_CHECK_IDS(OAUTH, kOAuthMemberIds);
static_assert(VELQUOR_OAUTH_PROP_COOKIECOUNT == kOAuthMemberIds.cookies &&
                  VELQUOR_OAUTH_PROP_LOCALHOST == kOAuthMemberIds.localHost,
              "OAuth: a shared request member is misnumbered");

namespace {

using E = OAuthClientEngine;
using PV = PropertyValue;
using property_helpers::Number;
using property_helpers::Text;

// Gives the ParamName and ParamValue rows their element count, so the valid indexes follow
// ParamCount as parameters are added or removed.
int CountParams(E& e) { return e.ParamCount(); }

// The redirect server's certificate: its refusals are the component's error.
int WriteWebServerCert(E& e, CertificateHandle& handle, CertificateProperty member, const PropertyValue& in) {
  const int rc = WriteServerCert(e.RedirectServer, handle, member, in);
  if (rc != 0) {
    // The server's own text goes first; when it is empty, the handle's text is used, so the code
    // does not reach the host without the explanation that the handle holds.
    const char* text = e.RedirectServer.lastErrorText.IsEmpty() ? handle.lastErrorText.CStr()
                                                                 : e.RedirectServer.lastErrorText.CStr();
    e.SetError(rc, text);
  }
  return rc;
}

#define PROP(NAME, name) VELQUOR_PROP(OAUTH, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(OAUTH, NAME, name)
#define WEB(MEMBER) VELQUOR_WEB_PROPERTY(OAUTH, MEMBER)
// Builds the row of a plain string property: the getter reads the field, the setter goes through
// the engine's method. The last nullptr means no count function, hence no index. The table writes
// the comma after it, unlike the WEB rows, which bring their own.
#define TEXT_ROW(NAME, name, field, setter)                                                                  \
  {PROP(NAME, name), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.field.CStr()); },      \
   [](E& e, int, const PV& v) { return web_service_rows::Stored(e.setter(v.data)); }, nullptr}

// A null setter, as for AccessTokenExp, leaves no way to write the value through this table. Rows
// with a count function use the index i; the others ignore it.
constexpr PropertyInfo<E> kProperties[] = {
    TEXT_ROW(ACCESSTOKEN, "AccessToken", AccessToken, SetAccessToken),
    {PROP(ACCESSTOKENEXP, "AccessTokenExp"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.AccessTokenExp); }, nullptr, nullptr},
    TEXT_ROW(AUTHORIZATIONCODE, "AuthorizationCode", AuthorizationCode, SetAuthorizationCode),
    TEXT_ROW(AUTHORIZATIONSCOPE, "AuthorizationScope", AuthorizationScope, SetAuthorizationScope),
    TEXT_ROW(CLIENTID, "ClientId", ClientId, SetClientId),
    {PROP(CLIENTPROFILE, "ClientProfile"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.ClientProfile); },
     [](E& e, int, const PV& v) {
       // The browser step and the redirect handling read the profile when they need it, so a
       // change during a running flow changes how its answer is treated.
       e.ClientProfile = static_cast<int32_t>(v.number);
       return 0;
     },
     nullptr},
    TEXT_ROW(CLIENTSECRET, "ClientSecret", ClientSecret, SetClientSecret),
    WEB(CONNECTED)
    WEB(COOKIES)
    WEB(FIREWALL)
    WEB(FOLLOWREDIRECTS)
    {PROP(GRANTTYPE, "GrantType"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GrantType); },
     [](E& e, int, const PV& v) { return e.SetGrantType(static_cast<int32_t>(v.number)); }, nullptr},
    WEB(IDLE)
    WEB(LOCALHOST)
    WEB(OTHERHEADERS)
    {PROP(PARAMCOUNT, "ParamCount"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.ParamCount()); },
     [](E& e, int, const PV& v) { return e.SetParamCount(static_cast<int>(v.number)); }, nullptr},
    {PROP(PARAMNAME, "ParamName"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.GetParamName(i)); },
     [](E& e, int i, const PV& v) { return e.SetParamName(i, v.data); }, CountParams, false,
     oauth_codes::kParamIndexText},
    {PROP(PARAMVALUE, "ParamValue"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.GetParamValue(i)); },
     [](E& e, int i, const PV& v) { return e.SetParamValue(i, v.data); }, CountParams, false,
     oauth_codes::kParamIndexText},
    WEB(PROXY)
    TEXT_ROW(REFRESHTOKEN, "RefreshToken", RefreshToken, SetRefreshToken),
    TEXT_ROW(RETURNURL, "ReturnURL", ReturnURL, SetReturnURL),
    TEXT_ROW(SERVERAUTHURL, "ServerAuthURL", ServerAuthURL, SetServerAuthURL),
    TEXT_ROW(SERVERTOKENURL, "ServerTokenURL", ServerTokenURL, SetServerTokenURL),
    WEB(SSLACCEPTSERVERCERT)
    WEB(SSLCERT)
    WEB(SSLPROVIDER)
    WEB(SSLSERVERCERT)
    WEB(TIMEOUT)
    WEB(TRANSFERREDDATA)
    WEB(TRANSFERREDHEADERS)
    {PROP(USEPKCE, "UsePKCE"), PropertyKind::kBool,
     [](E& e, int, PV& o) { return Number(o, e.CodeChallengeMethod != 0 ? 1 : 0); },
     [](E& e, int, const PV& v) {
       // The host sees a boolean while the engine keeps a number: writing 1 stores 2, and the
       // getter reports 1 for every nonzero number.
       e.CodeChallengeMethod = v.number != 0 ? 2 : 0;
       return 0;
     },
     nullptr},
    {PROP(WEBSERVERPORT, "WebServerPort"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.RedirectServer.GetLocalPort()); },
     [](E& e, int, const PV& v) {
       // The port belongs to the redirect server, which can refuse it; SetError copies the refusal
       // so that code and text show up on the component.
       const int rc = e.RedirectServer.SetLocalPort(static_cast<int32_t>(v.number));
       return rc != 0 ? e.SetError(rc, e.RedirectServer.lastErrorText.CStr()) : 0;
     },
     nullptr},
    VELQUOR_CERTIFICATE_PROPERTIES_WRITTEN_BY(OAUTH, WEBSERVERSSLCERT, "WebServerSSLCert", WriteWebServerCert,
                                              [](E& e) -> CertificateHandle& { return e.RedirectServer.SSLCert; })
    {PROP(WEBSERVERSSLENABLED, "WebServerSSLEnabled"), PropertyKind::kBool,
     [](E& e, int, PV& o) { return Number(o, e.WebServerSslEnabled() ? 1 : 0); },
     [](E& e, int, const PV& v) {
       return e.RedirectServer.SetSslEnabled(v.number != 0);
     },
     nullptr},
};

// Method rows turn the generic call into an engine call: c.Text(n) is an argument counted from 0
// and c.ReturnText fills the result slot. The lambda's return value is an error code, not the
// result.
constexpr MethodInfo<E> kMethods[] = {
    VELQUOR_WEB_METHOD(OAUTH, ADDCOOKIE)
    {METHOD(ADDPARAM, "AddParam"), [](E& e, MethodCall& c) { return e.AddParam(c.Text(0), c.Text(1)); }},
    VELQUOR_WEB_METHOD(OAUTH, DOEVENTS)
    {METHOD(GETAUTHORIZATION, "GetAuthorization"),
     [](E& e, MethodCall& c) {
       const char* value = "";
       const int rc = e.GetAuthorization(value);
       // A failed grant has no header value: the result slot stays NULL.
       if (rc == 0) c.ReturnText(value);
       return rc;
     }},
    {METHOD(GETAUTHORIZATIONURL, "GetAuthorizationURL"),
     [](E& e, MethodCall& c) {
       // The text handed back is the engine's member, which outlives this lambda, whereas url dies
       // at its closing brace. Unlike GetAuthorization, the slot is filled whatever rc says.
       ByteString url;
       const int rc = e.GetAuthorizationURL(url);
       c.ReturnText(e.AuthorizationUrlText.CStr());
       return rc;
     }},
    {METHOD(GETPARAM, "GetParam"), [](E& e, MethodCall& c) {
       c.ReturnText(e.GetParam(c.Text(0)));
       return 0;
     }},
    VELQUOR_WEB_METHOD(OAUTH, INTERRUPT)
    {METHOD(RESET, "Reset"), [](E& e, MethodCall&) { return e.ResetComponent(); }},
    {METHOD(STARTWEBSERVER, "StartWebServer"), [](E& e, MethodCall&) { return e.StartWebServer(); }},
    {METHOD(STOPWEBSERVER, "StopWebServer"), [](E& e, MethodCall&) { return e.StopWebServer(); }},
};

#undef TEXT_ROW
#undef WEB
#undef PROP
#undef METHOD

}  // namespace

// The traits that ComponentApi and the export macro are instantiated with; all members are static,
// so no object is needed. Config has its id here and no row in kMethods.
struct OAuthComponent {
  static constexpr char kName[] = "OAuth";
  using Engine = OAuthClientEngine;
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(OAUTH, CONFIG, "Config");
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return OAuthEvents::kAll; }
  // The shared HTTP defaults come first and the OAuth values after them; in the other order the
  // shared ones could overwrite these.
  static void ApplyDefaults(Engine& e) {
    ApplyCommonHttpDefaults(e);
    e.FollowRedirects = 0;
    e.CodeChallengeMethod = 0;
    e.RedirectServer.SSLCert.storeData.Assign("MY");
  }
  // The cookie test is a range, so the ids from COOKIEDOMAIN to COOKIEVALUE must stay contiguous:
  // a foreign id placed between them would be checked as a cookie index. Other properties pass
  // without a check here.
  static void OnCheckIndex(Engine& e, int property, int index) {
    if (property >= VELQUOR_OAUTH_PROP_COOKIEDOMAIN && property <= VELQUOR_OAUTH_PROP_COOKIEVALUE) {
      e.CheckCookieIndex(index);
    } else if (property == VELQUOR_OAUTH_PROP_PARAMNAME || property == VELQUOR_OAUTH_PROP_PARAMVALUE) {
      e.CheckParamIndex(index);
    }
  }
};

using OAuthComponentApi = ComponentApi<OAuthComponent>;

}  // namespace velquor

VELQUOR_DEFINE_COMPONENT_EXPORTS(OAuth, velquor::OAuthComponent)

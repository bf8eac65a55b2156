// The REST component: RestClientEngine with the shared web-service members,
// its own rows and the exported functions Velquor_REST_*.
#include <span>

#include "foundation/frame/component_api.h"
#include "velquor/web/rest.h"
#include "web/services/rest_client_engine.h"
#include "web/services/web_service_properties.h"

namespace velquor {

VELQUOR_WEB_CHECK_IDS(REST, kRestMemberIds);
VELQUOR_WEB_CHECK_REQUEST_IDS(REST, kRestMemberIds);
// Stops the build when the public header's number for IfModifiedSince differs from the one in
// kRestMemberIds, so the two cannot drift apart unnoticed.
static_assert(VELQUOR_REST_PROP_IFMODIFIEDSINCE == kRestMemberIds.ifModifiedSince, "REST: IfModifiedSince is misnumbered");

namespace {

using E = RestClientEngine;
using PV = PropertyValue;
using property_helpers::Number;
using property_helpers::Text;

// Gives the two indexed namespace rows their count. On a JSON document it is 0, because
// NavNamespaceCount answers only for XML.
int CountNamespaces(E& e) { return e.NavNamespaceCount(); }

// Shorthands for the rows of the two tables below, with REST filled in. They are undefined after
// the tables so that such short names do not leak further.
#define PROP(NAME, name) VELQUOR_PROP(REST, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(REST, NAME, name)
#define WEB(MEMBER) VELQUOR_WEB_PROPERTY(REST, MEMBER)

// A written-out row holds the id and name, the kind, the getter, the setter and the count
// function. A null setter marks a value the engine works out itself, such as NamespaceCount or
// XSubTree. Getters of single values leave their index argument unnamed.
constexpr PropertyInfo<E> kProperties[] = {
    WEB(ACCEPT)
    WEB(AUTHORIZATION)
    WEB(AUTHSCHEME)
    {PROP(BUILDDOM, "BuildDOM"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.GetBuildDom()); },
     [](E& e, int, const PV& v) {
       e.SetBuildDom(v.number != 0);
       return 0;
     },
     nullptr},
    WEB(CONNECTED)
    WEB(CONTENTTYPE)
    WEB(COOKIES)
    WEB(FIREWALL)
    WEB(FOLLOWREDIRECTS)
    WEB(FROM)
    {PROP(HTTPMETHOD, "HTTPMethod"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.HTTPMethod.CStr()); },
     [](E& e, int, const PV& v) { return web_service_rows::Stored(e.SetHttpMethod(v.data)); }, nullptr},
    WEB(IDLE)
    WEB(IFMODIFIEDSINCE)
    WEB(LOCALFILE)
    WEB(LOCALHOST)
    {PROP(NAMESPACECOUNT, "NamespaceCount"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.NavNamespaceCount()); }, nullptr, nullptr},
    {PROP(NAMESPACEPREFIX, "NamespacePrefix"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.NavNamespacePrefix(i)); }, nullptr, CountNamespaces},
    {PROP(NAMESPACEURI, "NamespaceURI"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.NavNamespaceUri(i)); }, nullptr, CountNamespaces},
    WEB(OTHERHEADERS)
    WEB(PARSEDHEADERS)
    WEB(PASSWORD)
    {PROP(POSTDATA, "PostData"), PropertyKind::kBytes,
     [](E& e, int, PV& o) {
       // Handed out as pointer and length instead of through Text, so a body with zero bytes in it
       // keeps its full length. The pointer is to the engine's own buffer.
       o.data = e.PostData.Data();
       o.length = e.PostData.Length();
       return 0;
     },
     [](E& e, int, const PV& v) { return web_service_rows::Stored(e.PostData.Assign(v.data, v.length)); }, nullptr},
    WEB(PROXY)
    WEB(REFERER)
    WEB(SSLACCEPTSERVERCERT)
    WEB(SSLCERT)
    WEB(SSLPROVIDER)
    WEB(SSLSERVERCERT)
    WEB(STATUSLINE)
    WEB(TIMEOUT)
    WEB(TRANSFERREDDATA)
    WEB(TRANSFERREDDATALIMIT)
    WEB(TRANSFERREDHEADERS)
    WEB(URL)
    WEB(USER)
    {PROP(VALIDATE, "Validate"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.xml.parser.validate); },
     [](E& e, int, const PV& v) {
       // The getter above reads the XML parser's flag even while the current document is JSON,
       // whereas the BuildDOM getter asks the reader of the current document.
       e.SetValidate(v.number != 0);
       return 0;
     },
     nullptr},
    WEB(ATTRCOUNT)
    WEB(ATTRIBUTES)
    WEB(XCHILDCOUNT)
    WEB(XCHILDREN)
    WEB(XELEMENT)
    {PROP(XERRORPATH, "XErrorPath"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.XErrorPath.CStr()); },
     [](E& e, int, const PV& v) { return e.SetXErrorPath(v.data); }, nullptr},
    WEB(XNAMESPACE)
    WEB(XPARENT)
    WEB(XPATH)
    WEB(XPREFIX)
    {PROP(XSUBTREE, "XSubTree"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.NavSubTree()); },
     nullptr, nullptr},
    WEB(XTEXT)
};

// Get, Post and Put differ only in the action number passed to SendRequest. The macro pastes that
// number into the body, so the lambda captures nothing.
#define URL_ACTION(NAME, name, action) \
  {METHOD(NAME, name), [](E& e, MethodCall& c) { return e.SendRequest(c.Text(0), action); }}

// The Reset row calls ResetComponent and not the engine's wider Reset, so the URL, credentials and
// headers survive a host's Reset.
constexpr MethodInfo<E> kMethods[] = {
    VELQUOR_WEB_METHOD(REST, ADDCOOKIE)
    VELQUOR_WEB_METHOD(REST, ATTR)
    // A DELETE's response is not read into a document: the previous one stays.
    {METHOD(DELETE, "Delete"), [](E& e, MethodCall& c) { return e.Delete(c.Text(0)); }},
    VELQUOR_WEB_METHOD(REST, DOEVENTS)
    URL_ACTION(GET, "Get", kHttpGet),
    VELQUOR_WEB_METHOD(REST, HASXPATH)
    VELQUOR_WEB_METHOD(REST, INTERRUPT)
    URL_ACTION(POST, "Post", kHttpPost),
    URL_ACTION(PUT, "Put", kHttpPut),
    {METHOD(RESET, "Reset"), [](E& e, MethodCall&) { return e.ResetComponent(); }},
    VELQUOR_WEB_METHOD(REST, TRYXPATH)
};

#undef URL_ACTION
#undef WEB
#undef PROP
#undef METHOD

}  // namespace

// Holds no state: ComponentApi takes the tables, the defaults and the index check from its static
// members.
struct RestComponent {
  static constexpr char kName[] = "REST";
  using Engine = RestClientEngine;
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(REST, CONFIG, "Config");
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return RestEvents::kAll; }
  // The common HTTP defaults go in first, so the values set after them here are the ones that
  // stand.
  static void ApplyDefaults(Engine& e) {
    ApplyCommonHttpDefaults(e);
    e.SetValidate(true);
    e.SetBuildDom(true);
    e.XErrorPath.Clear();
    e.SetNavPath("");
  }
  // The indexed members' CheckIndex runs the check of the collection, whose
  // text it leaves (the cookie check, or the current document's reader).
  static void OnCheckIndex(Engine& e, int property, int index) {
    // True means the property belonged to one of the shared indexed blocks and its check has
    // already run. The two member pointers let that shared code call this engine's attribute and
    // child checks.
    if (web_service_rows::CheckSharedIndex(e, VELQUOR_WEB_INDEXED_BLOCKS(REST), property, index,
                                           &Engine::CheckAttributeIndex, &Engine::CheckChildIndex)) {
      return;
    }
    // Both rows share one collection and so one check. Its code is dropped here, since what the
    // caller needs is the error text it leaves on the engine.
    if (property == VELQUOR_REST_PROP_NAMESPACEPREFIX || property == VELQUOR_REST_PROP_NAMESPACEURI) {
      e.CheckNamespaceIndex(index);
    }
  }
};

using RestComponentApi = ComponentApi<RestComponent>;

}  // namespace velquor

// Stands outside the namespace, which is why the component is named in full.
VELQUOR_DEFINE_COMPONENT_EXPORTS(REST, velquor::RestComponent)

// The SOAP component: SoapClientEngine with the shared web-service members,
// its own rows and the exported functions Velquor_SOAP_*.
#include <span>

#include "foundation/frame/component_api.h"
#include "velquor/web/soap.h"
#include "web/services/soap_client_engine.h"
#include "web/services/web_service_properties.h"

namespace velquor {

// Describes SoapClientEngine to the component frame as two constant tables, one of property rows
// and one of method rows, and has the exported functions made from them. A row joins a member's
// number and name to small functions that read, write or call the engine, so the tables hold no
// state of their own. Rows for the shared HTTP members are spliced in by macros between the rows
// that belong to SOAP alone. SoapComponent bundles the tables with the default values and the
// index checks, and is what the export macro at the end receives. The static checks compare the
// header's numbers with the shared column, so a shifted number stops the build.
VELQUOR_WEB_CHECK_IDS(SOAP, kSoapMemberIds);
// Written out by hand because VELQUOR_WEB_CHECK_REQUEST_IDS also compares a From member. SOAP has
// 0 for it in its column and no such row, while it does have IfModifiedSince, which that macro
// leaves out.
static_assert(VELQUOR_SOAP_PROP_ACCEPT == kSoapMemberIds.accept &&
                  VELQUOR_SOAP_PROP_AUTHORIZATION == kSoapMemberIds.authorization &&
                  VELQUOR_SOAP_PROP_AUTHSCHEME == kSoapMemberIds.authScheme &&
                  VELQUOR_SOAP_PROP_CONTENTTYPE == kSoapMemberIds.contentType &&
                  VELQUOR_SOAP_PROP_COOKIECOUNT == kSoapMemberIds.cookies &&
                  VELQUOR_SOAP_PROP_IFMODIFIEDSINCE == kSoapMemberIds.ifModifiedSince &&
                  VELQUOR_SOAP_PROP_LOCALFILE == kSoapMemberIds.localFile &&
                  VELQUOR_SOAP_PROP_LOCALHOST == kSoapMemberIds.localHost &&
                  VELQUOR_SOAP_PROP_PARSEDHEADERCOUNT == kSoapMemberIds.parsedHeaders &&
                  VELQUOR_SOAP_PROP_PASSWORD == kSoapMemberIds.password &&
                  VELQUOR_SOAP_PROP_REFERER == kSoapMemberIds.referer &&
                  VELQUOR_SOAP_PROP_STATUSLINE == kSoapMemberIds.statusLine &&
                  VELQUOR_SOAP_PROP_TRANSFERREDDATALIMIT == kSoapMemberIds.transferredDataLimit &&
                  VELQUOR_SOAP_PROP_URL == kSoapMemberIds.url && VELQUOR_SOAP_PROP_USER == kSoapMemberIds.user,
              "SOAP: a shared request member is misnumbered");

namespace {

using E = SoapClientEngine;
using PV = PropertyValue;
using property_helpers::Number;
using property_helpers::Text;

// The two texts fill the last slot of the INDEXED rows and must be paired with the count function
// of the same collection.
constexpr char kParamIndexText[] = "Invalid param index (out of range).";
constexpr char kNamespaceIndexText[] = "Invalid namespace index (out of range).";
// The count slot of a row takes a function of the engine, hence these wrappers. They ask the
// engine at each call, so a changed count needs no change in the constant table.
int CountParams(E& e) { return e.ParamCount(); }
int CountNamespaces(E& e) { return e.NamespaceCount(); }
// Index errors of the engine's own checks become the frame's 432.
int IndexChecked(int code) {
  // The conditional binds weaker than ||, so either index code selects kArrayIndexOutOfRange. Zero
  // and other codes pass through unchanged.
  return code == kSoapInvalidParamIndex || code == kSoapInvalidNamespaceIndex ? kArrayIndexOutOfRange : code;
}

#define PROP(NAME, name) VELQUOR_PROP(SOAP, NAME, name)
// METHOD is function-like, so the bare word METHOD in the row of the "Method" property is left
// alone: the preprocessor expands it just where a parenthesis follows.
#define METHOD(NAME, name) VELQUOR_METHOD(SOAP, NAME, name)
// One use can yield several rows; COOKIES gives seven. MEMBER is expanded before it is handed on,
// so a member word must not also be an object-like macro from some header.
#define WEB(MEMBER) VELQUOR_WEB_PROPERTY(SOAP, MEMBER)
// A text row of the engine's own: its field and setter.
#define OWN_TEXT(NAME, name, field, setter)                                              \
  {PROP(NAME, name), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.field.CStr()); }, \
   [](E& e, int, const PV& v) { return e.setter(v.data); }, nullptr},
// The getter runs at each read, so the text may be computed: XText is rebuilt with the ValueFormat
// in force at that moment.
#define READ_TEXT(NAME, name, getter) \
  {PROP(NAME, name), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.getter()); }, nullptr, nullptr},
// An indexed text row over a group (parameters or namespaces).
#define INDEXED(NAME, name, getter, setter, count, text)                                                  \
  {PROP(NAME, name), PropertyKind::kString, [](E& e, int i, PV& o) { return Text(o, e.getter(i)); },     \
   [](E& e, int i, const PV& v) { return IndexChecked(e.setter(i, v.data)); }, count, false, text},

constexpr PropertyInfo<E> kProperties[] = {
    WEB(ACCEPT)
    OWN_TEXT(ACTIONURI, "ActionURI", ActionURI, SetActionURI)
    WEB(AUTHORIZATION)
    WEB(AUTHSCHEME)
    WEB(CONNECTED)
    WEB(CONTENTTYPE)
    WEB(COOKIES)
    READ_TEXT(FAULTACTOR, "FaultActor", GetFaultActor)
    READ_TEXT(FAULTCODE, "FaultCode", GetFaultCode)
    READ_TEXT(FAULTSTRING, "FaultString", GetFaultString)
    WEB(FIREWALL)
    WEB(FOLLOWREDIRECTS)
    WEB(IDLE)
    WEB(IFMODIFIEDSINCE)
    WEB(LOCALFILE)
    WEB(LOCALHOST)
    OWN_TEXT(METHOD, "Method", Method, SetMethod)
    OWN_TEXT(METHODURI, "MethodURI", MethodURI, SetMethodURI)
    {PROP(NAMESPACECOUNT, "NamespaceCount"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.NamespaceCount()); },
     [](E& e, int, const PV& v) { return e.SetNamespaceCount(static_cast<int>(v.number)); }, nullptr},
    INDEXED(NAMESPACEPREFIX, "NamespacePrefix", GetNamespacePrefix, SetNamespacePrefix, CountNamespaces,
            kNamespaceIndexText)
    INDEXED(NAMESPACEURI, "NamespaceURI", GetNamespaceURI, SetNamespaceURI, CountNamespaces, kNamespaceIndexText)
    WEB(OTHERHEADERS)
    {PROP(PARAMCOUNT, "ParamCount"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.ParamCount()); },
     [](E& e, int, const PV& v) { return e.SetParamCount(static_cast<int>(v.number)); }, nullptr},
    INDEXED(PARAMATTRS, "ParamAttrs", GetParamAttrs, SetParamAttrs, CountParams, kParamIndexText)
    INDEXED(PARAMNAME, "ParamName", GetParamName, SetParamName, CountParams, kParamIndexText)
    INDEXED(PARAMVALUE, "ParamValue", GetParamValue, SetParamValue, CountParams, kParamIndexText)
    WEB(PARSEDHEADERS)
    WEB(PASSWORD)
    {PROP(PRAGMA, "Pragma"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.Pragma.CStr()); },
     [](E& e, int, const PV& v) { return web_service_rows::Stored(e.SetPragma(v.data)); }, nullptr},
    WEB(PROXY)
    WEB(REFERER)
    READ_TEXT(RETURNVALUE, "ReturnValue", GetReturnValue)
    OWN_TEXT(SOAPENCODING, "SOAPEncoding", SOAPEncoding, SetSOAPEncoding)
    OWN_TEXT(SOAPHEADER, "SOAPHeader", SOAPHeader, SetSOAPHeader)
    OWN_TEXT(SOAPPACKET, "SOAPPacket", PostData, SetSOAPPacket)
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
    {PROP(VALUEFORMAT, "ValueFormat"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.ValueFormat); },
     [](E& e, int, const PV& v) {
       // Keeps the low eight bits and refuses nothing: 258 is stored as 2, and -1 as 255, for
       // which GetXText gives an empty text.
       e.ValueFormat = static_cast<uint8_t>(v.number & 0xFF);
       return 0;
     },
     nullptr},
    WEB(ATTRCOUNT)
    WEB(ATTRIBUTES)
    WEB(XCHILDCOUNT)
    WEB(XCHILDREN)
    WEB(XELEMENT)
    WEB(XNAMESPACE)
    WEB(XPARENT)
    WEB(XPATH)
    WEB(XPREFIX)
    READ_TEXT(XTEXT, "XText", GetXText)
};

// A method whose name is argument 0 and whose text result follows it.
#define LOOKUP(NAME, name, finder)                          \
  {METHOD(NAME, name), [](E& e, MethodCall& c) {            \
     const char* value = "";                                \
     const int rc = e.finder(c.Text(0), value);             \
     c.ReturnText(rc == 0 ? value : "");                    \
     return rc;                                             \
   }},
// The action's own result code becomes the method's result, and the call's arguments are not
// looked at.
#define ACTION(NAME, name, action) {METHOD(NAME, name), [](E& e, MethodCall&) { return e.PerformAction(action); }},

// Attr and Value use LOOKUP, which hands back an empty text together with the nonzero code when
// the name is not found. Attr goes to the engine's FindAttribute here, not to the shared
// navigation row.
constexpr MethodInfo<E> kMethods[] = {
    VELQUOR_WEB_METHOD(SOAP, ADDCOOKIE)
    {METHOD(ADDNAMESPACE, "AddNamespace"), [](E& e, MethodCall& c) { return e.AddNamespace(c.Text(0), c.Text(1)); }},
    {METHOD(ADDPARAM, "AddParam"), [](E& e, MethodCall& c) { return e.AddParam(c.Text(0), c.Text(1)); }},
    LOOKUP(ATTR, "Attr", FindAttribute)
    ACTION(BUILDPACKET, "BuildPacket", E::kSoapBuild)
    VELQUOR_WEB_METHOD(SOAP, DOEVENTS)
    ACTION(EVALPACKET, "EvalPacket", E::kSoapEval)
    VELQUOR_WEB_METHOD(SOAP, HASXPATH)
    VELQUOR_WEB_METHOD(SOAP, INTERRUPT)
    ACTION(RESET, "Reset", E::kSoapReset)
    ACTION(SENDPACKET, "SendPacket", E::kSoapSendPacket)
    {METHOD(SENDREQUEST, "SendRequest"), [](E& e, MethodCall&) { return e.SendRequest(); }},
    VELQUOR_WEB_METHOD(SOAP, TRYXPATH)
    LOOKUP(VALUE, "Value", FindParamValue)
};

#undef ACTION
#undef LOOKUP
#undef INDEXED
#undef READ_TEXT
#undef OWN_TEXT
#undef WEB
#undef PROP
#undef METHOD

}  // namespace

// Holds static members alone, so no object of it is needed; the functions that act on an engine
// get it as an argument.
struct SoapComponent {
  static constexpr char kName[] = "SOAP";
  using Engine = SoapClientEngine;
  // Config has no row in kMethods; its number is given here instead.
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(SOAP, CONFIG, "Config");
  // The span takes its length from the array, so a new row needs no count to be updated, and the
  // array's static storage keeps the view valid.
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return SoapEvents::kAll; }
  // After the engine's reset: the common defaults, then ActionURI, Method
  // and MethodURI empty in this order, which leaves ActionURI "#".
  static void ApplyDefaults(Engine& e) {
    // Runs first, so that the SOAP values set below win where both touch the same field.
    ApplyCommonHttpDefaults(e);
    e.SetActionURI("");
    e.SetMethod("");
    e.SetMethodURI("");
    e.SetSOAPEncoding(kSoapEncodingNamespace);
    // Clears the stored path without touching the reader, just as SetXPath does for an empty path.
    e.XPathText.Clear();
  }
  // The indexed members' CheckIndex runs the check of the collection, whose
  // text it leaves.
  static void OnCheckIndex(Engine& e, int property, int index) {
    // True means that the member belongs to a shared block, for a good index as well as a bad one,
    // so nothing is left to do.
    if (web_service_rows::CheckSharedIndex(e, VELQUOR_WEB_INDEXED_BLOCKS(SOAP), property, index, &Engine::CheckAttrIndex,
                                           &Engine::CheckChildIndex)) {
      return;
    }
    if (property == VELQUOR_SOAP_PROP_NAMESPACEPREFIX || property == VELQUOR_SOAP_PROP_NAMESPACEURI) {
      e.CheckNamespaceIndex(index);
    } else if (property >= VELQUOR_SOAP_PROP_PARAMATTRS && property <= VELQUOR_SOAP_PROP_PARAMVALUE) {
      // The range test relies on ParamAttrs, ParamName and ParamValue being numbered in a run with
      // no other member between them.
      e.CheckParamIndex(index);
    }
  }
};

using SoapComponentApi = ComponentApi<SoapComponent>;

}  // namespace velquor

// Stands outside the namespace, so the type is named in full.
VELQUOR_DEFINE_COMPONENT_EXPORTS(SOAP, velquor::SoapComponent)

// The WebDAV component: WebDavClientEngine with the shared web-service
// members, its lock, property, namespace and resource rows, the host's
// streams, and the exported functions Velquor_WebDAV_*.
#include <span>

#include "foundation/frame/component_api.h"
#include "foundation/frame/host_streams.h"
#include "http/engine/http_component_events.h"
#include "velquor/web/webdav.h"
#include "web/dav/dav_action_rows.h"
#include "web/dav/webdav_client_engine.h"
#include "web/services/web_service_properties.h"

namespace velquor {

// The component's events, numbered in the order of their names.
struct WebDavEvents {
  using Text = event_arg::Text;
  // The third argument also names the constant: kAll below calls kConnected.Info(), so a row given
  // as Connected has to yield kConnected. Renaming it here breaks the table at compile time.
  VELQUOR_HTTP_COMMON_EVENT(WEBDAV, CONNECTED, Connected);
  VELQUOR_HTTP_COMMON_EVENT(WEBDAV, CONNECTIONSTATUS, ConnectionStatus);
  // The argument types stand in the order in which FireDirList passes its values: three texts, the
  // 64-bit content length, then two texts. Fire is given that same list, so a change to one side
  // has to be made to the other.
  static constexpr Event<Text, Text, Text, event_arg::Int64Ref, Text, Text> kDirList{
      VELQUOR_EVENT(WEBDAV, DIRLIST, "DirList")};
  VELQUOR_HTTP_COMMON_EVENT(WEBDAV, DISCONNECTED, Disconnected);
  VELQUOR_HTTP_COMMON_EVENT(WEBDAV, ENDTRANSFER, EndTransfer);
  VELQUOR_HTTP_COMMON_EVENT(WEBDAV, ERROR, Error);
  VELQUOR_HTTP_COMMON_EVENT(WEBDAV, HEADER, Header);
  VELQUOR_HTTP_COMMON_EVENT(WEBDAV, LOG, Log);
  VELQUOR_HTTP_COMMON_EVENT(WEBDAV, REDIRECT, Redirect);
  static constexpr Event<Text, Text> kResourceProperties{VELQUOR_EVENT(WEBDAV, RESOURCEPROPERTIES, "ResourceProperties")};
  VELQUOR_HTTP_COMMON_EVENT(WEBDAV, SETCOOKIE, SetCookie);
  VELQUOR_HTTP_COMMON_EVENT(WEBDAV, SSLSERVERAUTHENTICATION, SSLServerAuthentication);
  VELQUOR_HTTP_COMMON_EVENT(WEBDAV, SSLSTATUS, SSLStatus);
  VELQUOR_HTTP_COMMON_EVENT(WEBDAV, STARTTRANSFER, StartTransfer);
  VELQUOR_HTTP_COMMON_EVENT(WEBDAV, STATUS, Status);
  VELQUOR_HTTP_COMMON_EVENT(WEBDAV, TRANSFER, Transfer);
  // This table is what WebDavComponent::Events hands to the component layer. An event that is
  // declared above but left out here can still be fired by the engine, yet is missing from that
  // list, so a new event needs both entries, at the same place in the order.
  static constexpr EventInfo kAll[] = {
      kConnected.Info(), kConnectionStatus.Info(), kDirList.Info(),   kDisconnected.Info(),
      kEndTransfer.Info(), kError.Info(),          kHeader.Info(),    kLog.Info(),
      kRedirect.Info(),  kResourceProperties.Info(), kSetCookie.Info(), kSSLServerAuthentication.Info(),
      kSSLStatus.Info(), kStartTransfer.Info(),    kStatus.Info(),    kTransfer.Info()};
};

// The engine as the component drives it: its listing events raised to the
// host, the host's streams for GetResource and PutResource (a LocalFile
// name given to a later request replaces a stream).
class WebDavComponentEngine : public WithHostStreams<HttpEventRaisers<WebDavClientEngine, WebDavEvents>> {
 public:
  // The engine calls this hook for a listed entry, and the override turns it into the host's
  // DirList event. What Fire returns goes straight back to the engine as the result of the hook.
  int FireDirList(const char* uri, const char* displayName, const char* contentLanguage, int64_t contentLength,
                  const char* contentType, const char* lastModified) override {
    return WebDavEvents::kDirList.Fire(*this, uri, displayName, contentLanguage, contentLength, contentType,
                                       lastModified);
  }
  int FireResourceProperties(const char* uri, const char* responseText) override {
    return WebDavEvents::kResourceProperties.Fire(*this, uri, responseText);
  }
};

namespace {

using E = WebDavComponentEngine;
using PV = PropertyValue;
using property_helpers::Number;
using property_helpers::Text;

// The indexed rows carry these texts next to their count function, so that an index outside the
// list is reported in the words of the collection it belongs to.
constexpr char kNamespaceIndexText[] = "Invalid array index.";
constexpr char kPropertyIndexText[] = "Invalid property index.";
constexpr char kResourceIndexText[] = "Invalid Resource Index.";
// A row holds a function and not a number because the bounds move: the host sets NamespaceCount
// and PropertyCount, and a request empties both lists and fills them anew. The limit therefore has
// to be read from the engine at the time of the access.
int CountNamespaces(E& e) { return e.NamespaceCount(); }
int CountProperties(E& e) { return e.PropertyCount(); }
int CountResources(E& e) { return e.ResourceCount(); }
// Folds any failure into kOutOfMemory, which fits setters that do nothing but keep a text. A
// setter whose code says more, such as those behind LIST_TEXT or SetDepth, returns its own code
// and must not be wrapped in this.
int Stored(int code) { return code == kOk ? kOk : kOutOfMemory; }

#define PROP(NAME, name) VELQUOR_PROP(WEBDAV, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(WEBDAV, NAME, name)
#define WEB(MEMBER) VELQUOR_WEB_PROPERTY(WEBDAV, MEMBER)
// A text field of the engine stored through its setter.
#define LOCK_TEXT(NAME, name, field, setter)                                                             \
  {PROP(NAME, name), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.field.CStr()); },   \
   [](E& e, int, const PV& v) { return Stored(e.setter(v.data)); }, nullptr},
// An indexed text of a list, written through the engine's list setter.
#define LIST_TEXT(NAME, name, list, setter, count, text)                                                 \
  {PROP(NAME, name), PropertyKind::kString, [](E& e, int i, PV& o) { return Text(o, e.list.GetItem(i)); }, \
   [](E& e, int i, const PV& v) { return e.setter(i, v.data); }, count, false, text},
// A read-only item of resource i.
#define RESOURCE_TEXT(NAME, name, item)                                                                   \
  {PROP(NAME, name), PropertyKind::kString,                                                             \
   [](E& e, int i, PV& o) { return Text(o, e.GetResourceItem(i, E::item)); }, nullptr, CountResources, false, \
   kResourceIndexText},

// A row gives the id and name, the kind, the getter, the setter, the count function of an indexed
// property, a flag and the index text. A null setter makes the property read-only and a null count
// function means it has no index. The flag is true on the two rows whose getter also answers for
// an index outside the list, PropertyOperation and ResourceContentLength.
constexpr PropertyInfo<E> kProperties[] = {
    WEB(ACCEPT)
    WEB(AUTHORIZATION)
    WEB(AUTHSCHEME)
    WEB(CONNECTED)
    WEB(COOKIES)
    {PROP(DEPTH, "Depth"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.Depth); },
     [](E& e, int, const PV& v) { return e.SetDepth(static_cast<int32_t>(v.number)); }, nullptr},
    WEB(FIREWALL)
    WEB(FOLLOWREDIRECTS)
    WEB(IDLE)
    {PROP(LOCALFILE, "LocalFile"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, e.LocalFile.fileName.CStr()); },
     [](E& e, int, const PV& v) { return Stored(e.LocalFile.SetFileName(v.data)); }, nullptr},
    WEB(LOCALHOST)
    LOCK_TEXT(LOCKOWNER, "LockOwner", LockOwner, SetLockOwner)
    LOCK_TEXT(LOCKSCOPE, "LockScope", LockScope, SetLockScope)
    {PROP(LOCKTIMEOUT, "LockTimeout"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GetLockTimeout()); },
     [](E& e, int, const PV& v) { return e.SetLockTimeout(static_cast<int32_t>(v.number)); }, nullptr},
    LOCK_TEXT(LOCKTOKEN, "LockToken", LockToken, SetLockToken)
    LOCK_TEXT(LOCKTYPE, "LockType", LockType, SetLockType)
    {PROP(NAMESPACECOUNT, "NamespaceCount"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.NamespaceCount()); },
     [](E& e, int, const PV& v) { return e.SetNamespaceCount(static_cast<int>(v.number)); }, nullptr},
    LIST_TEXT(NAMESPACEPREFIX, "NamespacePrefix", NamespacePrefixes, SetNamespacePrefix, CountNamespaces,
              kNamespaceIndexText)
    LIST_TEXT(NAMESPACEURI, "NamespaceURI", NamespaceUris, SetNamespaceUri, CountNamespaces, kNamespaceIndexText)
    // The WebDAV level's own header lines, which every request adds to its own.
    LOCK_TEXT(OTHERHEADERS, "OtherHeaders", DavOtherHeaders, SetOtherHeaders)
    WEB(PARSEDHEADERS)
    WEB(PASSWORD)
    {PROP(PROPERTYCOUNT, "PropertyCount"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.PropertyCount()); },
     [](E& e, int, const PV& v) { return e.SetPropertyCount(static_cast<int>(v.number)); }, nullptr},
    LIST_TEXT(PROPERTYATTR, "PropertyAttr", PropertyAttrs, SetPropertyAttr, CountProperties, kPropertyIndexText)
    LIST_TEXT(PROPERTYNAME, "PropertyName", PropertyNames, SetPropertyName, CountProperties, kPropertyIndexText)
    LIST_TEXT(PROPERTYNAMESPACEURI, "PropertyNamespaceURI", PropertyNamespaceUris, SetPropertyNamespaceUri,
              CountProperties, kPropertyIndexText)
    // A read outside the list is the engine's: -1 and its text, no 432.
    {PROP(PROPERTYOPERATION, "PropertyOperation"), PropertyKind::kInt,
     [](E& e, int i, PV& o) { return Number(o, e.GetPropertyOperation(i)); },
     [](E& e, int i, const PV& v) { return e.SetPropertyOperation(i, static_cast<int32_t>(v.number)); },
     CountProperties, true, kPropertyIndexText},
    {PROP(PROPERTYSTATUS, "PropertyStatus"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.PropertyStatuses.GetItem(i)); }, nullptr, CountProperties, false,
     kPropertyIndexText},
    LIST_TEXT(PROPERTYVALUE, "PropertyValue", PropertyValues, SetPropertyValue, CountProperties, kPropertyIndexText)
    WEB(PROXY)
    WEB(REFERER)
    {PROP(RESOURCEDATA, "ResourceData"), PropertyKind::kBytes,
     [](E& e, int, PV& o) {
       // The row copies nothing: it hands out the address of the engine's buffer, so the pointer
       // is good only until ResourceData changes, which a GetResource or a write of this property
       // does. The length goes with it because a body may hold zero bytes and cannot be measured
       // as a C string.
       o.data = e.ResourceData.Data();
       o.length = e.ResourceData.Length();
       return 0;
     },
     [](E& e, int, const PV& v) { return Stored(e.ResourceData.Assign(v.data != nullptr ? v.data : "", v.length)); },
     nullptr},
    {PROP(RESOURCECOUNT, "ResourceCount"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.ResourceCount()); }, nullptr, nullptr},
    RESOURCE_TEXT(RESOURCECONTENTLANGUAGE, "ResourceContentLanguage", kResourceLanguage)
    // 0 outside the list, without an error.
    {PROP(RESOURCECONTENTLENGTH, "ResourceContentLength"), PropertyKind::kInt64,
     [](E& e, int i, PV& o) { return Number(o, e.GetResourceContentLength(i)); }, nullptr, CountResources, true},
    RESOURCE_TEXT(RESOURCECONTENTTYPE, "ResourceContentType", kResourceType)
    RESOURCE_TEXT(RESOURCEDISPLAYNAME, "ResourceDisplayName", kResourceDisplayName)
    RESOURCE_TEXT(RESOURCELASTMODIFIED, "ResourceLastModified", kResourceLastModified)
    RESOURCE_TEXT(RESOURCEURI, "ResourceURI", kResourceUri)
    WEB(SSLACCEPTSERVERCERT)
    WEB(SSLCERT)
    WEB(SSLPROVIDER)
    WEB(SSLSERVERCERT)
    WEB(STATUSLINE)
    WEB(TIMEOUT)
    WEB(TRANSFERREDDATA)
    WEB(TRANSFERREDHEADERS)
    WEB(USER)
};

// The expression given to ACTION is written in terms of e, the engine, and c, the call with its
// arguments, so these two names have to exist where VELQUOR_DAV_ACTION places it.
#define ACTION(NAME, name, ...) VELQUOR_DAV_ACTION(WEBDAV, NAME, name, __VA_ARGS__)
// A request to the URL of argument 0.
#define URL_REQUEST(NAME, name, request) ACTION(NAME, name, e.request(c.Text(0)))

// Request methods go through ACTION or URL_REQUEST. AddNamespace, GetProperty and SetProperty only
// work on the engine's lists and are called directly, while CheckFileExists and Reset have their
// own bodies because they do more than pass on one return code.
constexpr MethodInfo<E> kMethods[] = {
    VELQUOR_WEB_METHOD(WEBDAV, ADDCOOKIE)
    {METHOD(ADDNAMESPACE, "AddNamespace"), [](E& e, MethodCall& c) { return e.AddNamespace(c.Text(0), c.Text(1)); }},
    {METHOD(CHECKFILEEXISTS, "CheckFileExists"), [](E& e, MethodCall& c) {
       // A refused call leaves the result slot as it came.
       int32_t exists = -1;
       // The lambda writes to a local by reference, so it has to have run by the time
       // RunHostAction returns. The local then tells three cases apart: -1 when the lambda never
       // ran, 0 when it ran without finding the file, 1 when the file is there.
       const int rc = e.RunHostAction([&] {
         // Set before the request because CheckFileExists writes its output only on success or on
         // a 404. After a request that fails in another way the host gets 0 as the result together
         // with the error code.
         exists = 0;
         return e.CheckFileExists(c.Text(0), exists);
       });
       if (exists >= 0) c.ReturnInt(exists != 0 ? 1 : 0);
       return rc;
     }},
    ACTION(COPYRESOURCE, "CopyResource", e.CopyOrMoveResource("COPY", c.Text(0), c.Text(1)))
    URL_REQUEST(DELETERESOURCE, "DeleteResource", DeleteResource)
    VELQUOR_WEB_METHOD(WEBDAV, DOEVENTS)
    URL_REQUEST(FINDPROPERTIES, "FindProperties", FindProperties)
    URL_REQUEST(FINDPROPERTYNAMES, "FindPropertyNames", FindPropertyNames)
    {METHOD(GETPROPERTY, "GetProperty"), [](E& e, MethodCall& c) {
       const char* value = "";
       // GetProperty points value at the text it finds and copies nothing into a buffer of this
       // row, so the text is handed to ReturnText at once, before anything else can change the
       // property list.
       const int rc = e.GetProperty(c.Text(0), value);
       // A name no item has gives no value: the result slot stays NULL.
       if (rc == 0) c.ReturnText(value);
       return rc;
     }},
    URL_REQUEST(GETRESOURCE, "GetResource", GetResource)
    VELQUOR_WEB_METHOD(WEBDAV, INTERRUPT)
    URL_REQUEST(LISTDIRECTORY, "ListDirectory", ListDirectory)
    URL_REQUEST(LOCKRESOURCE, "LockResource", LockResource)
    URL_REQUEST(MAKEDIRECTORY, "MakeDirectory", MakeDirectory)
    ACTION(MOVERESOURCE, "MoveResource", e.CopyOrMoveResource("MOVE", c.Text(0), c.Text(1)))
    URL_REQUEST(PATCHPROPERTIES, "PatchProperties", PatchProperties)
    URL_REQUEST(POSTTORESOURCE, "PostToResource", PostToResource)
    URL_REQUEST(PUTRESOURCE, "PutResource", PutResource)
    {METHOD(RESET, "Reset"), [](E& e, MethodCall&) {
       // Two steps in a fixed order: the engine's own state is reset first, and only if that
       // worked does the HTTP layer carry out its reset action, whose code the host then receives.
       if (!e.Reset()) return static_cast<int>(kFailed);
       return e.PerformAction(kHttpResetRequest);
     }},
    ACTION(SENDCUSTOMREQUEST, "SendCustomRequest", e.SendCustomRequest(c.Text(0), c.Text(1), c.Text(2)))
    {METHOD(SETDOWNLOADSTREAM, "SetDownloadStream"),
     [](E& e, MethodCall& c) {
       return SelectHostResponseStream(e, c.Pointer(0), VELQUOR_WEBDAV_METHOD_SETDOWNLOADSTREAM);
     }},
    {METHOD(SETPROPERTY, "SetProperty"), [](E& e, MethodCall& c) { return e.SetProperty(c.Text(0), c.Text(1)); }},
    {METHOD(SETUPLOADSTREAM, "SetUploadStream"),
     [](E& e, MethodCall& c) { return SelectHostUploadStream(e, c.Pointer(0), VELQUOR_WEBDAV_METHOD_SETUPLOADSTREAM); }},
    URL_REQUEST(UNLOCKRESOURCE, "UnLockResource", UnLockResource)
};

#undef URL_REQUEST
#undef ACTION
#undef RESOURCE_TEXT
#undef LIST_TEXT
#undef LOCK_TEXT
#undef WEB
#undef PROP
#undef METHOD

}  // namespace

// ComponentApi takes what it needs from these static members at compile time: the engine type, the
// three tables, the defaults and the index check. The struct holds no state, and its member names
// are a contract with that template.
struct WebDavComponent {
  static constexpr char kName[] = "WebDAV";
  using Engine = WebDavComponentEngine;
  // Config has an id of its own here and no row in kMethods, so it is not found by searching that
  // table.
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(WEBDAV, CONFIG, "Config");
  // Reset from an event (of a request) is refused, not deferred.
  static constexpr int kResetFromEventsRefusedWith = VELQUOR_ERR_BUSY;
  // The spans point at constexpr arrays with static storage and take their size from them, so a
  // row added to a table needs no count changed anywhere.
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return WebDavEvents::kAll; }
  // After the engine's reset: the common defaults, then LockType "write".
  static void ApplyDefaults(Engine& e) {
    ApplyCommonHttpDefaults(e);
    // BuildLockInfoBody leaves the locktype element out when LockType is empty, so without this
    // default a first LOCK would name no type. LockScope gets no value in this function.
    e.SetLockType("write");
  }
  // The indexed members' CheckIndex leaves the collection's text.
  static void OnCheckIndex(Engine& e, int property, int index) {
    // The test relies on the cookie ids being consecutive from COOKIEDOMAIN to COOKIEVALUE, so an
    // unrelated id put between them would be checked against the cookie list. The check is called
    // for the text it leaves, and its result is not used here.
    if (property >= VELQUOR_WEBDAV_PROP_COOKIEDOMAIN && property <= VELQUOR_WEBDAV_PROP_COOKIEVALUE) {
      e.CheckCookieIndex(index);
    } else if (property == VELQUOR_WEBDAV_PROP_NAMESPACEPREFIX || property == VELQUOR_WEBDAV_PROP_NAMESPACEURI) {
      e.CheckNamespaceIndex(index);
    } else if (property >= VELQUOR_WEBDAV_PROP_PROPERTYATTR && property <= VELQUOR_WEBDAV_PROP_PROPERTYVALUE) {
      // The span has to take in the six indexed rows of the property list: attribute, name,
      // namespace URI, operation, status and value. The resource branch below rests on the same
      // kind of id range.
      e.CheckPropertyIndex(index);
    } else if (property >= VELQUOR_WEBDAV_PROP_RESOURCECONTENTLANGUAGE && property <= VELQUOR_WEBDAV_PROP_RESOURCEURI) {
      e.CheckResourceIndex(index);
    }
  }
};

using WebDavComponentApi = ComponentApi<WebDavComponent>;

}  // namespace velquor

// The macro stands outside the namespace, hence the qualified name of the traits type. Its first
// argument is the part of the exported function names that follows Velquor_.
VELQUOR_DEFINE_COMPONENT_EXPORTS(WebDAV, velquor::WebDavComponent)

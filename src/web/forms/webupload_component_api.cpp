// The WebUpload component: WebUploadEngine with the shared web-service
// members, its own rows and the exported functions Velquor_WebUpload_*.
#include <span>

#include "foundation/frame/component_api.h"
#include "velquor/web/webupload.h"
#include "web/forms/webupload_engine.h"
#include "web/services/web_service_properties.h"

namespace velquor {

VELQUOR_WEB_CHECK_IDS(WEBUPLOAD, kWebUploadMemberIds);
VELQUOR_WEB_CHECK_REQUEST_IDS(WEBUPLOAD, kWebUploadMemberIds);

namespace {

using E = WebUploadEngine;
using PV = PropertyValue;
using property_helpers::Number;
using property_helpers::Text;

// The two count functions fill the count column of the list rows below. Form variable rows need
// the first and file rows the second, as the two lists differ in length.
int CountFormVars(E& e) { return e.FormVarCount(); }
int CountFiles(E& e) { return e.FileCount(); }

// Short forms that fix the WEBUPLOAD prefix for the rows below. They are undefined again after the
// tables, so they cannot clash with macros of the same name further on.
#define PROP(NAME, name) VELQUOR_PROP(WEBUPLOAD, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(WEBUPLOAD, NAME, name)
#define WEB(MEMBER) VELQUOR_WEB_PROPERTY(WEBUPLOAD, MEMBER)
// An item of a list: read through the engine's getter, written through its setter.
#define LIST_ITEM(NAME, name, Member, count, text)                                                     \
  {PROP(NAME, name), PropertyKind::kString, [](E& e, int i, PV& o) { return Text(o, e.Get##Member(i)); }, \
   [](E& e, int i, const PV& v) { return e.Set##Member(i, v.data); }, count, false, text},

// Writes go through the engine's setters, which keep its parallel lists at one length: FileCount 3
// resizes all five file lists. A negative count returns 0 and changes nothing. The rows of
// LIST_ITEM pass only v.data, so their text ends at its first NUL, while FileVarInputData passes
// v.length too and can hold binary data.
constexpr PropertyInfo<E> kProperties[] = {
    WEB(ACCEPT)
    WEB(AUTHORIZATION)
    WEB(AUTHSCHEME)
    WEB(CONNECTED)
    WEB(CONTENTTYPE)
    WEB(COOKIES)
    {PROP(FILECOUNT, "FileCount"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.FileCount()); },
     [](E& e, int, const PV& v) { return e.SetFileCount(static_cast<int32_t>(v.number)); }, nullptr},
    LIST_ITEM(FILEVARCONTENTTYPE, "FileVarContentType", FileVarContentType, CountFiles, kUploadFileIndexText)
    LIST_ITEM(FILEVARFILENAME, "FileVarFileName", FileVarFileName, CountFiles, kUploadFileIndexText)
    // Write only: the bytes are not handed back.
    {PROP(FILEVARINPUTDATA, "FileVarInputData"), PropertyKind::kBytes, [](E&, int, PV& o) { return Text(o, ""); },
     [](E& e, int i, const PV& v) { return e.SetFileVarInputData(i, v.data, v.length); }, CountFiles, false,
     kUploadFileIndexText},
    // A number without a member.
    {PROP(FILEVARRESERVED, "FileVarReserved"), PropertyKind::kPointer, [](E&, int, PV&) { return 0; }, nullptr,
     nullptr},
    LIST_ITEM(FILEVARNAME, "FileVarName", FileVarName, CountFiles, kUploadFileIndexText)
    WEB(FIREWALL)
    WEB(FOLLOWREDIRECTS)
    {PROP(FORMVARCOUNT, "FormVarCount"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.FormVarCount()); },
     [](E& e, int, const PV& v) { return e.SetFormVarCount(static_cast<int32_t>(v.number)); }, nullptr},
    LIST_ITEM(FORMVARCONTENTTYPE, "FormVarContentType", FormVarContentType, CountFormVars, kUploadFormVarIndexText)
    LIST_ITEM(FORMVARNAME, "FormVarName", FormVarName, CountFormVars, kUploadFormVarIndexText)
    LIST_ITEM(FORMVARVALUE, "FormVarValue", FormVarValue, CountFormVars, kUploadFormVarIndexText)
    WEB(FROM)
    // The upload level's busy mark covers the whole upload, the removal of
    // the body file included.
    {PROP(IDLE, "Idle"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.uploadBusy == 0); }, nullptr,
     nullptr},
    VELQUOR_WEB_PROPERTIES_LOCALFILE_TO_TRANSFERREDHEADERS(WEBUPLOAD)
    WEB(URL)
    WEB(USER)
};

// Reset and Upload go through PerformAction because uploadBusy is tested there. The engine's own
// Reset() is the one for creation and sets uploadBusy to 0 without a test, so it must not be
// called from a row while an upload may be running.
constexpr MethodInfo<E> kMethods[] = {
    VELQUOR_WEB_METHOD(WEBUPLOAD, ADDCOOKIE)
    {METHOD(ADDFILEVAR, "AddFileVar"), [](E& e, MethodCall& c) { return e.AddFileVar(c.Text(0), c.Text(1)); }},
    {METHOD(ADDFORMVAR, "AddFormVar"), [](E& e, MethodCall& c) { return e.AddFormVar(c.Text(0), c.Text(1)); }},
    VELQUOR_WEB_METHOD(WEBUPLOAD, DOEVENTS)
    VELQUOR_WEB_METHOD(WEBUPLOAD, INTERRUPT)
    {METHOD(RESET, "Reset"), [](E& e, MethodCall&) { return e.PerformAction(kUploadReset); }},
    {METHOD(UPLOAD, "Upload"), [](E& e, MethodCall&) { return e.PerformAction(kUploadStart); }},
    {METHOD(UPLOADTO, "UploadTo"), [](E& e, MethodCall& c) { return e.UploadTo(c.Text(0)); }},
};

#undef LIST_ITEM
#undef WEB
#undef PROP
#undef METHOD

}  // namespace

struct WebUploadComponent {
  static constexpr char kName[] = "WebUpload";
  using Engine = WebUploadEngine;
  // Config has its id here and no row in kMethods.
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(WEBUPLOAD, CONFIG, "Config");
  // Reset from an event (of an upload) is refused, not deferred.
  static constexpr int kResetFromEventsRefusedWith = VELQUOR_WEBUPLOAD_ERR_BUSY;
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return WebUploadEvents::kAll; }
  // The order matters: ContentType is emptied after the common defaults, so it ends up empty
  // whatever they set. UploadOnce takes an empty ContentType as "multipart/form-data"; any other
  // text is kept and gets the boundary appended.
  static void ApplyDefaults(Engine& e) {
    ApplyCommonHttpDefaults(e);
    e.ContentType.Clear();
  }
  // CheckIndex runs the collection's own check, whose text it leaves.
  static void OnCheckIndex(Engine& e, int property, int index) {
    // The ranges rely on the numeric order of the property ids, so a new id placed inside one is
    // checked against that list too. FileVarName is compared by itself because it lies outside the
    // file range. The return values are dropped, as the outcome stays behind as the engine's last
    // error. With three form variables, index 2 passes and index 3 leaves the range error.
    if (property >= VELQUOR_WEBUPLOAD_PROP_COOKIEDOMAIN && property <= VELQUOR_WEBUPLOAD_PROP_COOKIEVALUE) {
      e.CheckCookieIndex(index);
    } else if ((property >= VELQUOR_WEBUPLOAD_PROP_FILEVARCONTENTTYPE &&
                property <= VELQUOR_WEBUPLOAD_PROP_FILEVARINPUTDATA) ||
               property == VELQUOR_WEBUPLOAD_PROP_FILEVARNAME) {
      e.CheckFileIndex(index);
    } else if (property >= VELQUOR_WEBUPLOAD_PROP_FORMVARCONTENTTYPE &&
               property <= VELQUOR_WEBUPLOAD_PROP_FORMVARVALUE) {
      e.CheckFormVarIndex(index);
    }
  }
};

using WebUploadComponentApi = ComponentApi<WebUploadComponent>;

}  // namespace velquor

VELQUOR_DEFINE_COMPONENT_EXPORTS(WebUpload, velquor::WebUploadComponent)

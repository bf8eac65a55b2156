// The WebForm component: WebFormEngine with the shared web-service members,
// its own rows and the exported functions Velquor_WebForm_*.
#include <span>

#include "foundation/frame/component_api.h"
#include "velquor/web/webform.h"
#include "web/forms/webform_engine.h"
#include "web/services/web_service_properties.h"

namespace velquor {

VELQUOR_WEB_CHECK_IDS(WEBFORM, kWebFormMemberIds);
VELQUOR_WEB_CHECK_REQUEST_IDS(WEBFORM, kWebFormMemberIds);

namespace {

using E = WebFormEngine;
using PV = PropertyValue;
using property_helpers::Number;
using property_helpers::Text;

int CountFormVars(E& e) { return e.FormVarCount(); }

#define PROP(NAME, name) VELQUOR_PROP(WEBFORM, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(WEBFORM, NAME, name)
#define WEB(MEMBER) VELQUOR_WEB_PROPERTY(WEBFORM, MEMBER)
// A form variable's text: read through the engine's getter, written through its setter.
#define FORM_VAR(NAME, name, Member)                                                                  \
  {PROP(NAME, name), PropertyKind::kString, [](E& e, int i, PV& o) { return Text(o, e.Get##Member(i)); }, \
   [](E& e, int i, const PV& v) { return e.Set##Member(i, v.data); }, CountFormVars, false, kFormVarIndexText},

constexpr PropertyInfo<E> kProperties[] = {
    WEB(ACCEPT)
    WEB(AUTHORIZATION)
    WEB(AUTHSCHEME)
    WEB(CONNECTED)
    WEB(CONTENTTYPE)
    WEB(COOKIES)
    {PROP(ENCODING, "Encoding"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.Encoding); },
     [](E& e, int, const PV& v) { return e.SetEncoding(static_cast<int32_t>(v.number)); }, nullptr},
    WEB(FIREWALL)
    WEB(FOLLOWREDIRECTS)
    {PROP(FORMVARCOUNT, "FormVarCount"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.FormVarCount()); },
     [](E& e, int, const PV& v) { return e.SetFormVarCount(static_cast<int32_t>(v.number)); }, nullptr},
    FORM_VAR(FORMVARCONTENTTYPE, "FormVarContentType", FormVarContentType)
    FORM_VAR(FORMVARNAME, "FormVarName", FormVarName)
    FORM_VAR(FORMVARVALUE, "FormVarValue", FormVarValue)
    WEB(FROM)
    // The form level's busy mark covers the whole Submit.
    {PROP(IDLE, "Idle"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.formBusy == 0); }, nullptr,
     nullptr},
    VELQUOR_WEB_PROPERTIES_LOCALFILE_TO_TRANSFERREDHEADERS(WEBFORM)
    {PROP(URL, "URL"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.URL.CStr()); },
     [](E& e, int, const PV& v) { return e.SetHostUrl(v.data); }, nullptr},
    WEB(USER)
};

constexpr MethodInfo<E> kMethods[] = {
    VELQUOR_WEB_METHOD(WEBFORM, ADDCOOKIE)
    {METHOD(ADDFORMVAR, "AddFormVar"), [](E& e, MethodCall& c) { return e.AddFormVar(c.Text(0), c.Text(1)); }},
    VELQUOR_WEB_METHOD(WEBFORM, DOEVENTS)
    VELQUOR_WEB_METHOD(WEBFORM, INTERRUPT)
    {METHOD(RESET, "Reset"), [](E& e, MethodCall&) { return e.Clear(); }},
    {METHOD(SUBMIT, "Submit"), [](E& e, MethodCall&) { return e.PerformAction(kFormSubmit); }},
    {METHOD(SUBMITTO, "SubmitTo"), [](E& e, MethodCall& c) { return e.SubmitTo(c.Text(0)); }},
};

#undef FORM_VAR
#undef WEB
#undef PROP
#undef METHOD

}  // namespace

struct WebFormComponent {
  static constexpr char kName[] = "WebForm";
  using Engine = WebFormEngine;
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(WEBFORM, CONFIG, "Config");
  // Reset from an event (of a Submit) is refused, not deferred.
  static constexpr int kResetFromEventsRefusedWith = VELQUOR_WEBFORM_ERR_BUSY;
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return WebFormEvents::kAll; }
  static void ApplyDefaults(Engine& e) {
    ApplyCommonHttpDefaults(e);
    e.hostUrl.Clear();
    e.SetEncoding(kFormUrlEncoded);
  }
  // CheckIndex runs the collection's own check, whose text it leaves.
  static void OnCheckIndex(Engine& e, int property, int index) {
    if (property >= VELQUOR_WEBFORM_PROP_COOKIEDOMAIN && property <= VELQUOR_WEBFORM_PROP_COOKIEVALUE) {
      e.CheckCookieIndex(index);
    } else if (property >= VELQUOR_WEBFORM_PROP_FORMVARCONTENTTYPE && property <= VELQUOR_WEBFORM_PROP_FORMVARVALUE) {
      e.CheckFormVarIndex(index);
    }
  }
};

using WebFormComponentApi = ComponentApi<WebFormComponent>;

}  // namespace velquor

VELQUOR_DEFINE_COMPONENT_EXPORTS(WebForm, velquor::WebFormComponent)

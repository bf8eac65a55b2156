// The CardDAV component: CardDavClientEngine with the shared web-service
// members, its address-book entries, the current contact's fields and
// lists, the REPORT filter, and the exported functions Velquor_CardDAV_*.
#include <span>

#include "foundation/frame/component_api.h"
#include "http/engine/http_component_events.h"
#include "velquor/web/carddav.h"
#include "web/dav/carddav_client_engine.h"
#include "web/dav/dav_action_rows.h"
#include "web/services/web_service_properties.h"

namespace velquor {

// The component's events, numbered in the order of their names; the
// WebDAV level's DirList and ResourceProperties are not among them.
struct CardDavEvents {
  using Text = event_arg::Text;
  VELQUOR_HTTP_COMMON_EVENT(CARDDAV, CONNECTED, Connected);
  VELQUOR_HTTP_COMMON_EVENT(CARDDAV, CONNECTIONSTATUS, ConnectionStatus);
  // ContactDetails is declared in full here, while its neighbours take their arguments from the
  // shared HTTP macro. Its four texts are the contact's URL, the response status, the ETag and the
  // vCard data, in the order FireContactDetails passes them.
  static constexpr Event<Text, Text, Text, Text> kContactDetails{
      VELQUOR_EVENT(CARDDAV, CONTACTDETAILS, "ContactDetails")};
  VELQUOR_HTTP_COMMON_EVENT(CARDDAV, DISCONNECTED, Disconnected);
  VELQUOR_HTTP_COMMON_EVENT(CARDDAV, ENDTRANSFER, EndTransfer);
  VELQUOR_HTTP_COMMON_EVENT(CARDDAV, ERROR, Error);
  VELQUOR_HTTP_COMMON_EVENT(CARDDAV, HEADER, Header);
  VELQUOR_HTTP_COMMON_EVENT(CARDDAV, LOG, Log);
  VELQUOR_HTTP_COMMON_EVENT(CARDDAV, REDIRECT, Redirect);
  VELQUOR_HTTP_COMMON_EVENT(CARDDAV, SETCOOKIE, SetCookie);
  VELQUOR_HTTP_COMMON_EVENT(CARDDAV, SSLSERVERAUTHENTICATION, SSLServerAuthentication);
  VELQUOR_HTTP_COMMON_EVENT(CARDDAV, SSLSTATUS, SSLStatus);
  VELQUOR_HTTP_COMMON_EVENT(CARDDAV, STARTTRANSFER, StartTransfer);
  VELQUOR_HTTP_COMMON_EVENT(CARDDAV, STATUS, Status);
  VELQUOR_HTTP_COMMON_EVENT(CARDDAV, TRANSFER, Transfer);
  // Events() hands this array to the frame, so a new event needs an entry here as well as its
  // declaration above. The entry goes at its place by name, as ContactDetails stands between
  // ConnectionStatus and Disconnected, because the position follows the numbering.
  static constexpr EventInfo kAll[] = {
      kConnected.Info(),    kConnectionStatus.Info(), kContactDetails.Info(), kDisconnected.Info(),
      kEndTransfer.Info(),  kError.Info(),            kHeader.Info(),         kLog.Info(),
      kRedirect.Info(),     kSetCookie.Info(),        kSSLServerAuthentication.Info(), kSSLStatus.Info(),
      kStartTransfer.Info(), kStatus.Info(),          kTransfer.Info()};
};

// The engine as the component drives it: every contact it reads raised to
// the host.
class CardDavComponentEngine : public HttpEventRaisers<CardDavClientEngine, CardDavEvents> {
 public:
  // Overrides the engine's hook, so a contact is raised from inside the reading of an answer,
  // before the request has returned to the host. FireResourceProperties calls it itself for a
  // response that carries no vCard, with "" as data; the URL, status and ETag are still filled
  // from that response.
  int FireContactDetails(const char* url, const char* status, const char* etag, const char* data) override {
    return CardDavEvents::kContactDetails.Fire(*this, url, status, etag, data);
  }
};

namespace {

using E = CardDavComponentEngine;
using PV = PropertyValue;
using property_helpers::Number;
using property_helpers::Text;

// Error texts for an index outside a list. The rows of one list share one text, and because
// kCheckIndexSetsText is set below, the failed check leaves that text for the host to read.
constexpr char kAddressbookIndexText[] = "Invalid AddressbookIndex (out of bounds).";
constexpr char kAddressIndexText[] = "Invalid Address index.";
constexpr char kCustomPropertyIndexText[] = "Invalid CustomProperty index.";
constexpr char kEMailIndexText[] = "Invalid EMail index.";
constexpr char kLanguageIndexText[] = "Invalid Language index.";
constexpr char kPhoneNumberIndexText[] = "Invalid PhoneNumber index.";
// Adapters from an engine count to the plain function that an indexed row carries. The lambdas of
// those rows pass i on without testing it, so a new indexed row must name the counter of the very
// list it reads; a counter of a longer list would let through an index that its own list does not
// have.
int CountAddressbooks(E& e) { return e.AddressbookCount(); }
int CountAddresses(E& e) { return e.AddressCount(); }
int CountCustomProperties(E& e) { return e.CustomPropertyCount(); }
int CountEMails(E& e) { return e.EMailCount(); }
int CountLanguages(E& e) { return e.LanguageCount(); }
int CountPhoneNumbers(E& e) { return e.PhoneNumberCount(); }
// A count of a list: a negative value counts as 0.
int Count(const PV& v) { return v.number < 0 ? 0 : static_cast<int>(v.number); }

// The short row macros fill in the component name CARDDAV, so that a row gives just its member.
// They are undefined again after the two tables, which keeps names as general as TEXT rows, WEB or
// FIELD from reaching the code below.
#define PROP(NAME, name) VELQUOR_PROP(CARDDAV, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(CARDDAV, NAME, name)
// A WEB row comes complete from the shared web-service definitions: reader, writer and kind are
// set there, so a change to one of these members does not belong in this table.
#define WEB(MEMBER) VELQUOR_WEB_PROPERTY(CARDDAV, MEMBER)
// A text field of the engine, written through its setter.
#define FIELD(NAME, name, field, setter)                                                                 \
  {PROP(NAME, name), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.field.CStr()); },   \
   [](E& e, int, const PV& v) { return e.setter(v.data); }, nullptr},
// One value of address-book entry i, by its pair name.
#define ADDRESSBOOK_TEXT(NAME, name, pair)                                                               \
  {PROP(NAME, name), PropertyKind::kString,                                                            \
   [](E& e, int i, PV& o) { return Text(o, e.GetAddressbookValue(i, pair)); },                          \
   [](E& e, int i, const PV& v) { return e.SetAddressbookValue(i, pair, v.data); }, CountAddressbooks,  \
   false, kAddressbookIndexText},
// A list of the contact: its count, then the parameters, the constant
// name and the value of element i.
#define CONTACT_LIST(PREFIX, prefix, vcardName, Group, counter, text)                                    \
  {PROP(PREFIX##COUNT, prefix "Count"), PropertyKind::kInt,                                            \
   [](E& e, int, PV& o) { return Number(o, e.Group##Count()); },                                        \
   [](E& e, int, const PV& v) { return e.Set##Group##Count(Count(v)); }, nullptr},                      \
  {PROP(PREFIX##ATTRIBUTE, prefix "Attribute"), PropertyKind::kString,                                 \
   [](E& e, int i, PV& o) { return Text(o, e.Group##Attribute.GetItem(i)); },                           \
   [](E& e, int i, const PV& v) { return e.Set##Group##Attribute(i, v.data); }, counter, false, text},  \
  {PROP(PREFIX##NAME, prefix "Name"), PropertyKind::kString, [](E&, int, PV& o) { return Text(o, vcardName); }, \
   [](E&, int, const PV&) { return 0; }, counter, false, text},                                         \
  {PROP(PREFIX##VALUE, prefix "Value"), PropertyKind::kString,                                         \
   [](E& e, int i, PV& o) { return Text(o, e.Group##Value.GetItem(i)); },                               \
   [](E& e, int i, const PV& v) { return e.Set##Group##Value(i, v.data); }, counter, false, text},
// A dated or binary property of the contact: parameters, the constant name
// (whose write only drops the kept vCard text) and the value.
#define CONTACT_PROPERTY(PREFIX, prefix, vcardName, Field)                                              \
  FIELD(PREFIX##ATTRIBUTE, prefix "Attribute", Field##Attribute, Set##Field##Attribute)                  \
  {PROP(PREFIX##NAME, prefix "Name"), PropertyKind::kString, [](E&, int, PV& o) { return Text(o, vcardName); }, \
   [](E& e, int, const PV&) {                                                                          \
     e.RawVCard.Clear();                                                                               \
     return 0;                                                                                         \
   },                                                                                                  \
   nullptr},                                                                                           \
  FIELD(PREFIX##VALUE, prefix "Value", Field##Value, Set##Field##Value)
// A text of the REPORT filter.
#define FILTER_TEXT(NAME, name, field)                                                                   \
  {PROP(NAME, name), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.ReportFilter.field.CStr()); }, \
   [](E& e, int, const PV& v) { return e.ReportFilter.field.Assign(v.data); }, nullptr},

// A row holds the id, the kind, the reader, the writer, the counter, a flag and the index text. A
// null writer makes a property that can just be read, such as URL or AddressbookPropertyCount; a
// null counter marks one without an index, such as ETag. The Name rows of the contact's lists
// return a constant and accept a write without effect, so a host that copies whole elements back,
// name included, gets no error.
constexpr PropertyInfo<E> kProperties[] = {
    {PROP(ADDRESSBOOKCOUNT, "AddressbookCount"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.AddressbookCount()); },
     [](E& e, int, const PV& v) { return e.SetAddressbookCount(Count(v)); }, nullptr},
    ADDRESSBOOK_TEXT(ADDRESSBOOKCTAG, "AddressbookCTag", "getctag")
    ADDRESSBOOK_TEXT(ADDRESSBOOKDESCRIPTION, "AddressbookDescription", "addressbook-description")
    ADDRESSBOOK_TEXT(ADDRESSBOOKDISPLAYNAME, "AddressbookDisplayName", "displayname")
    {PROP(ADDRESSBOOKPROPERTYCOUNT, "AddressbookPropertyCount"), PropertyKind::kInt,
     [](E& e, int i, PV& o) {
       // The entry can be null even for an index that is in range, so the readers of this group
       // fall back to an empty answer: 0 pairs here, and 0 or "" in the rows below.
       const VCardPropertyList* entry = e.Addressbook(i);
       return Number(o, entry != nullptr ? entry->Count() : 0);
     },
     nullptr, CountAddressbooks, false, kAddressbookIndexText},
    {PROP(ADDRESSBOOKPROPERTYINDEX, "AddressbookPropertyIndex"), PropertyKind::kInt,
     [](E& e, int i, PV& o) {
       // Which of the entry's pairs is the current one is kept in the entry itself, so two address
       // books can stand at different pairs at the same time. The host sets this index first and
       // then reads AddressbookPropertyName and AddressbookPropertyValue for the same address
       // book.
       const VCardPropertyList* entry = e.Addressbook(i);
       return Number(o, entry != nullptr ? entry->Index : 0);
     },
     [](E& e, int i, const PV& v) {
       // A read can answer 0 for a missing entry, but a write would be lost without notice; the
       // null is therefore reported as an out-of-memory result.
       VCardPropertyList* entry = e.Addressbook(i);
       if (entry == nullptr) return static_cast<int>(kOutOfMemory);
       // The number is stored as given and is not compared with the entry's pair count. The
       // counter of this row checks the address-book index i, not the value written.
       entry->Index = static_cast<int32_t>(v.number);
       return 0;
     },
     CountAddressbooks, false, kAddressbookIndexText},
    {PROP(ADDRESSBOOKPROPERTYNAME, "AddressbookPropertyName"), PropertyKind::kString,
     [](E& e, int i, PV& o) {
       // CurrentName depends on the index set through AddressbookPropertyIndex. After a listing
       // the names are the local names of the server's elements, for example "getctag" or
       // "displayname", beside the "href" that the listing adds itself.
       const VCardPropertyList* entry = e.Addressbook(i);
       return Text(o, entry != nullptr ? entry->CurrentName() : "");
     },
     nullptr, CountAddressbooks, false, kAddressbookIndexText},
    {PROP(ADDRESSBOOKPROPERTYVALUE, "AddressbookPropertyValue"), PropertyKind::kString,
     [](E& e, int i, PV& o) {
       // The value belongs to the same pair as AddressbookPropertyName as long as the index is not
       // changed between the two reads.
       const VCardPropertyList* entry = e.Addressbook(i);
       return Text(o, entry != nullptr ? entry->CurrentValue() : "");
     },
     nullptr, CountAddressbooks, false, kAddressbookIndexText},
    ADDRESSBOOK_TEXT(ADDRESSBOOKURL, "AddressbookURL", "href")
    CONTACT_LIST(ADDRESS, "Address", "ADR", Address, CountAddresses, kAddressIndexText)
    CONTACT_PROPERTY(ANNIVERSARY, "Anniversary", "ANNIVERSARY", Anniversary)
    WEB(AUTHORIZATION)
    WEB(AUTHSCHEME)
    CONTACT_PROPERTY(BIRTHDAY, "BirthDay", "BDAY", BirthDay)
    WEB(CONNECTED)
    WEB(COOKIES)
    {PROP(CUSTOMPROPERTYCOUNT, "CustomPropertyCount"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.CustomPropertyCount()); },
     [](E& e, int, const PV& v) { return e.SetCustomPropertyCount(Count(v)); }, nullptr},
    {PROP(CUSTOMPROPERTYATTRIBUTE, "CustomPropertyAttribute"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.CustomPropertyAttribute.GetItem(i)); },
     [](E& e, int i, const PV& v) { return e.SetCustomPropertyAttribute(i, v.data); }, CountCustomProperties, false,
     kCustomPropertyIndexText},
    {PROP(CUSTOMPROPERTYNAME, "CustomPropertyName"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.CustomPropertyName.GetItem(i)); },
     [](E& e, int i, const PV& v) { return e.SetCustomPropertyName(i, v.data); }, CountCustomProperties, false,
     kCustomPropertyIndexText},
    {PROP(CUSTOMPROPERTYVALUE, "CustomPropertyValue"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.CustomPropertyValue.GetItem(i)); },
     [](E& e, int i, const PV& v) { return e.SetCustomPropertyValue(i, v.data); }, CountCustomProperties, false,
     kCustomPropertyIndexText},
    CONTACT_LIST(EMAIL, "EMail", "EMAIL", EMail, CountEMails, kEMailIndexText)
    FIELD(ETAG, "ETag", ETag, SetETag)
    WEB(FIREWALL)
    WEB(FOLLOWREDIRECTS)
    FIELD(FORMATTEDNAME, "FormattedName", FormattedName, SetFormattedName)
    FIELD(GENDER, "Gender", Gender, SetGender)
    WEB(IDLE)
    FIELD(KIND, "Kind", Kind, SetKind)
    CONTACT_LIST(LANGUAGE, "Language", "LANG", Language, CountLanguages, kLanguageIndexText)
    WEB(LOCALHOST)
    FIELD(NAMES, "Names", Names, SetNames)
    FIELD(NICKNAME, "NickName", NickName, SetNickName)
    FIELD(NOTE, "Note", Note, SetNote)
    FIELD(ORGANIZATION, "Organization", Organization, SetOrganization)
    // The WebDAV level's own header lines, which every request adds to its own.
    FIELD(OTHERHEADERS, "OtherHeaders", DavOtherHeaders, SetOtherHeaders)
    WEB(PARSEDHEADERS)
    WEB(PASSWORD)
    CONTACT_LIST(PHONENUMBER, "PhoneNumber", "TEL", PhoneNumber, CountPhoneNumbers, kPhoneNumberIndexText)
    CONTACT_PROPERTY(PHOTO, "Photo", "PHOTO", Photo)
    WEB(PROXY)
    FILTER_TEXT(REPORTFILTERCUSTOMFILTER, "ReportFilterCustomFilter", CustomFilter)
    FILTER_TEXT(REPORTFILTERPROPERTY, "ReportFilterProperty", Property)
    {PROP(REPORTFILTERRETURNCONTACTDATA, "ReportFilterReturnContactData"), PropertyKind::kBool,
     [](E& e, int, PV& o) { return Number(o, e.ReportFilter.ReturnContactData); },
     [](E& e, int, const PV& v) {
       // BuildReportBody tests this for non-zero, so 1 and 5 have the same effect: address-data is
       // asked for. With 0 the query names getetag alone, which suits a host that just wants to
       // see which contacts have changed.
       e.ReportFilter.ReturnContactData = static_cast<int32_t>(v.number);
       return 0;
     },
     nullptr},
    FILTER_TEXT(REPORTFILTERUID, "ReportFilterUID", UID)
    FIELD(ROLE, "Role", Role, SetRole)
    WEB(SSLACCEPTSERVERCERT)
    WEB(SSLCERT)
    WEB(SSLPROVIDER)
    WEB(SSLSERVERCERT)
    WEB(TIMEOUT)
    FIELD(TITLE, "Title", Title, SetTitle)
    FIELD(UID, "UID", UID, SetUID)
    {PROP(URL, "URL"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.URL.CStr()); }, nullptr,
     nullptr},
    WEB(USER)
    FIELD(VCARDVERSION, "VCardVersion", VCardVersion, SetVCardVersion)
};

// The expression becomes the body of a lambda given to RunHostAction, so the arguments are fetched
// and the engine is called after the busy check has passed. It must use the names e and c, which
// are the parameters of the surrounding lambda in VELQUOR_DAV_ACTION.
#define ACTION(NAME, name, ...) VELQUOR_DAV_ACTION(CARDDAV, NAME, name, __VA_ARGS__)
// A request (or an import) of the text of argument 0.
#define URL_REQUEST(NAME, name, request) ACTION(NAME, name, e.request(c.Text(0)))

// Rows written with ACTION or URL_REQUEST pass the busy check of RunHostAction; AddCustomProperty,
// ExportVCF and Reset are written out and call the engine directly, without it. ImportVCF sends
// nothing but is an action all the same, since it replaces the whole contact that a running
// request may be filling. CreateContact and UpdateContact share PutContact: whether a write may
// create or replace is decided there by the condition sent with it, not by the method the host
// chose.
constexpr MethodInfo<E> kMethods[] = {
    VELQUOR_WEB_METHOD(CARDDAV, ADDCOOKIE)
    {METHOD(ADDCUSTOMPROPERTY, "AddCustomProperty"),
     [](E& e, MethodCall& c) { return e.AddCustomProperty(c.Text(0), c.Text(1), ""); }},
    ACTION(COPYCONTACT, "CopyContact", e.CopyContact(c.Text(0), c.Text(1)))
    ACTION(CREATEADDRESSBOOK, "CreateAddressbook", e.CreateAddressbook(c.Text(0), c.Text(1), c.Text(2)))
    URL_REQUEST(CREATECONTACT, "CreateContact", PutContact)
    URL_REQUEST(DELETEADDRESSBOOK, "DeleteAddressbook", DeleteAddressbook)
    URL_REQUEST(DELETECONTACT, "DeleteContact", DeleteContact)
    VELQUOR_WEB_METHOD(CARDDAV, DOEVENTS)
    {METHOD(EXPORTVCF, "ExportVCF"), [](E& e, MethodCall& c) {
       // ExportVCF hands its text back through this pointer and its result code as the return
       // value, so the two have to be treated apart: the code goes back to the host in both cases,
       // the text just with a code of 0.
       const char* text = "";
       const int rc = e.ExportVCF(text);
       // A failed export leaves the result slot as it came (NULL).
       if (rc == 0) c.ReturnText(text);
       return rc;
     }},
    URL_REQUEST(GETADDRESSBOOKOPTIONS, "GetAddressbookOptions", GetAddressbookOptions)
    URL_REQUEST(GETADDRESSBOOKREPORT, "GetAddressbookReport", GetAddressbookReport)
    URL_REQUEST(GETCONTACT, "GetContact", GetContact)
    URL_REQUEST(IMPORTVCF, "ImportVCF", ImportVcf)
    VELQUOR_WEB_METHOD(CARDDAV, INTERRUPT)
    URL_REQUEST(LISTADDRESSBOOKS, "ListAddressbooks", ListAddressbooks)
    ACTION(MOVECONTACT, "MoveContact", e.MoveContact(c.Text(0), c.Text(1)))
    {METHOD(RESET, "Reset"), [](E& e, MethodCall&) { return e.ResetComponent(); }},
    ACTION(SENDCUSTOMREQUEST, "SendCustomRequest", e.CustomRequest(c.Text(0), c.Text(1), c.Text(2)))
    ACTION(UPDATEADDRESSBOOK, "UpdateAddressbook", e.UpdateAddressbook(c.Text(0), c.Int(1)))
    URL_REQUEST(UPDATECONTACT, "UpdateContact", PutContact)
};

#undef URL_REQUEST
#undef ACTION
#undef FILTER_TEXT
#undef CONTACT_PROPERTY
#undef CONTACT_LIST
#undef ADDRESSBOOK_TEXT
#undef FIELD
#undef WEB
#undef PROP
#undef METHOD

}  // namespace

// The description of the component that ComponentApi is instantiated with. It has static members
// alone and holds no state; what belongs to one instance lives in the Engine type named here. A
// member added to the tables above is picked up through the functions below without a change to
// this type.
struct CardDavComponent {
  static constexpr char kName[] = "CardDAV";
  using Engine = CardDavComponentEngine;
  // Config has no row in kMethods. Its id is given to the frame by itself, so a search of the
  // method table for it finds nothing.
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(CARDDAV, CONFIG, "Config");
  // The tables are returned as spans, which carry their length with them. Adding or removing a row
  // therefore needs no count to be kept in step, here or in the two functions that follow.
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return CardDavEvents::kAll; }
  // CheckIndex leaves the list's text too.
  static constexpr bool kCheckIndexSetsText = true;
  // The engine's construction has reset the contact, the REPORT filter
  // (address-data asked for) and VCardVersion ("4.0"); the shared defaults
  // follow.
  static void ApplyDefaults(Engine& e) { ApplyCommonHttpDefaults(e); }
};

using CardDavComponentApi = ComponentApi<CardDavComponent>;

}  // namespace velquor

// This stands at global scope, after the namespace has been closed, and so names the component
// with its full qualification. The first argument is the spelling that goes into the exported
// names, which hosts link against; changing it breaks them.
VELQUOR_DEFINE_COMPONENT_EXPORTS(CardDAV, velquor::CardDavComponent)

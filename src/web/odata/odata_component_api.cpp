// The OData component: ODataClientEngine with the shared web-service
// members, its entry, channel and schema rows and the exported functions
// Velquor_OData_*.
#include <span>

#include "foundation/frame/component_api.h"
#include "http/engine/http_component_events.h"
#include "velquor/web/odata.h"
#include "web/odata/odata_client_engine.h"
#include "web/services/web_service_properties.h"

namespace velquor {

// The component's events, numbered in the order of their names.
struct ODataEvents {
  using Text = event_arg::Text;
  // Each line of this macro provides a constant such as kConnected, which kAll names below. The
  // three events of the OData level are written out instead, because their argument types are
  // particular to this component.
  VELQUOR_HTTP_COMMON_EVENT(ODATA, CONNECTED, Connected);
  VELQUOR_HTTP_COMMON_EVENT(ODATA, DISCONNECTED, Disconnected);
  VELQUOR_HTTP_COMMON_EVENT(ODATA, ENDTRANSFER, EndTransfer);
  // The one text is the name that FireEntity passes on.
  static constexpr Event<Text> kEntity{VELQUOR_EVENT(ODATA, ENTITY, "Entity")};
  // Four texts in the order id, title, summary, ETag. All have the same type, so a swap in
  // FireEntry would still compile and the host would get the values under the wrong names.
  static constexpr Event<Text, Text, Text, Text> kEntry{VELQUOR_EVENT(ODATA, ENTRY, "Entry")};
  VELQUOR_HTTP_COMMON_EVENT(ODATA, ERROR, Error);
  VELQUOR_HTTP_COMMON_EVENT(ODATA, HEADER, Header);
  VELQUOR_HTTP_COMMON_EVENT(ODATA, LOG, Log);
  // Name and type as texts, then the nullable flag as a number, matching the int32_t that
  // FireProperty receives.
  static constexpr Event<Text, Text, event_arg::Int> kProperty{VELQUOR_EVENT(ODATA, PROPERTY, "Property")};
  VELQUOR_HTTP_COMMON_EVENT(ODATA, SETCOOKIE, SetCookie);
  VELQUOR_HTTP_COMMON_EVENT(ODATA, SSLSERVERAUTHENTICATION, SSLServerAuthentication);
  VELQUOR_HTTP_COMMON_EVENT(ODATA, SSLSTATUS, SSLStatus);
  VELQUOR_HTTP_COMMON_EVENT(ODATA, STARTTRANSFER, StartTransfer);
  VELQUOR_HTTP_COMMON_EVENT(ODATA, STATUS, Status);
  VELQUOR_HTTP_COMMON_EVENT(ODATA, TRANSFER, Transfer);
  // Events() hands out exactly this list, so a new event needs an entry here besides its
  // declaration above. The entries keep the order of the declarations.
  static constexpr EventInfo kAll[] = {
      kConnected.Info(), kDisconnected.Info(), kEndTransfer.Info(), kEntity.Info(),  kEntry.Info(),
      kError.Info(),     kHeader.Info(),       kLog.Info(),         kProperty.Info(), kSetCookie.Info(),
      kSSLServerAuthentication.Info(), kSSLStatus.Info(), kStartTransfer.Info(), kStatus.Info(), kTransfer.Info()};
};

// The engine as the component drives it: reset at construction, its OData
// events raised to the host.
class ODataComponentEngine : public HttpEventRaisers<ODataClientEngine, ODataEvents> {
 public:
  // The base class constructor is defaulted and resets nothing, so the defaults of the request
  // fields depend on this call. It runs in this class's own constructor body, where a virtual call
  // made during the reset already reaches the overrides of this class.
  ODataComponentEngine() { Reset(); }
  // Replaces the engine's virtual, so that entries found while an answer is read reach the host
  // through the event. What Fire returns goes back to the reading code as the result of the event.
  int FireEntry(const char* id, const char* title, const char* summary, const char* etag) override {
    return ODataEvents::kEntry.Fire(*this, id, title, summary, etag);
  }
  // Called by the schema side of the engine through the virtual. As with Entry, the return value
  // of the event is passed back unchanged.
  int FireEntity(const char* name) override { return ODataEvents::kEntity.Fire(*this, name); }
  // The nullable flag travels as an integer argument, not as text, which is why kProperty declares
  // its last argument as Int.
  int FireProperty(const char* name, const char* type, int32_t nullable) override {
    return ODataEvents::kProperty.Fire(*this, name, type, nullable);
  }
  // Stands for the host while a sink listens: the raisers above reach it.
  ODataEventInterface hostEvents;
};

namespace {

using E = ODataComponentEngine;
using PV = PropertyValue;
using property_helpers::Number;
using property_helpers::Text;

// Shared by the indexed rows of the property table and by the getter of EntryPropertiesIsNull, so
// that an index outside a list reads the same whichever member reports it.
constexpr char kIndexText[] = "Invalid Index";
// Used by SetAtomField both for a JSON entry and as the fallback text when a failed write leaves
// no message of its own in a DOM.
constexpr char kPathText[] = "Invalid xPath, please check if xPath is correct.";

// Turns a null text into an empty one. Values from the host and from the entry model pass through
// it before they are copied, returned or dereferenced, as in the test *Safe(name) further down.
const char* Safe(const char* text) { return text != nullptr ? text : ""; }
// Every code but kOk becomes kOutOfMemory. It suits setters that only copy a text; where the code
// itself matters to the host, as in SetAtomField, the code is returned without it.
int Stored(int code) { return code == kOk ? kOk : kOutOfMemory; }

// The current schema items; null when the index is outside the list.
template <class T>
T* Item(LazyPointerArray<T>& list, int32_t i) {
  // The bounds are tested before At is called. With three items, index 2 gives the item, while 3
  // and -1 give null. The indexes come from fields the host can set, so a caller has to expect
  // null.
  return i >= 0 && i < list.Count() ? list.At(i) : nullptr;
}
// This and the next two wrap engine methods as plain functions, because the ITEM_ macros below
// write their item as a call with the engine as argument.
ODataSchemaEntitySet* EntitySet(E& e) { return e.CurrentEntitySet(); }
ODataSchemaEntityType* EntityType(E& e) { return e.CurrentEntityType(); }
ODataSchemaComplexType* ComplexType(E& e) { return e.CurrentComplexType(); }
// Depends on two selections: first the current entity type, then SchemaPropertyIndex within it. If
// the first finds nothing, the index is not looked at.
ODataSchemaProperty* SchemaProperty(E& e) {
  ODataSchemaEntityType* type = e.CurrentEntityType();
  return type != nullptr ? Item(type->Properties, e.SchemaPropertyIndex) : nullptr;
}
// The counterpart of SchemaProperty for complex types: the same kind of item, taken from the
// current complex type with an index field of its own, so both selections can stand side by side.
ODataSchemaProperty* TypeField(E& e) {
  ODataSchemaComplexType* type = e.CurrentComplexType();
  return type != nullptr ? Item(type->Properties, e.SchemaTypeFieldIndex) : nullptr;
}
// SchemaAssociationIndex counts within the navigation properties of the current entity type here,
// not within the engine's Associations list. Selecting another entity therefore changes which
// association the same index names.
ODataSchemaNavigationProperty* Navigation(E& e) {
  ODataSchemaEntityType* type = e.CurrentEntityType();
  return type != nullptr ? Item(type->NavigationProperties, e.SchemaAssociationIndex) : nullptr;
}
// The property table holds count functions as pointers taking the engine, so the engine's methods
// need wrappers such as this one and the next.
int CountLinks(E& e) { return e.EntryLinkCount(); }
int CountProperties(E& e) { return e.EntryPropertyCount(); }
// Without a current entity type the count is 0, which leaves no valid index for SchemaKeys.
int CountKeys(E& e) {
  ODataSchemaEntityType* type = e.CurrentEntityType();
  return type != nullptr ? type->Keys.Count() : 0;
}
// Property i of the current entry, its lists built; 432 "Invalid index (out
// of bounds)." for none.
ODataEntryProperty* EntryProperty(E& e, int i) {
  // Both results below depend on the order of the tests. A null entry or a negative index ends the
  // expression before anything is counted. EntryPropertyCount then reads the entry's text into its
  // list, and PropertyAt follows only when i is below that count. An entry that cannot be read
  // counts 0, so every index then gives null.
  ODataEntry* entry = e.CurrentEntry();
  return entry != nullptr && i >= 0 && i < e.EntryPropertyCount() ? entry->PropertyAt(i) : nullptr;
}
// The same for a change: the entry's list counts as edited from then on.
ODataEntryProperty* EditedEntryProperty(E& e, int i) {
  ODataEntryProperty* p = EntryProperty(e, i);
  // Marked only when the property exists, so a write with a bad index leaves the entry as it was.
  // From here on EntryXml makes its document from the list instead of returning the entry's text.
  // The mark is set before the caller's change, so it stays even if that change then fails.
  if (p != nullptr) e.CurrentEntry()->MarkPropertiesEdited();
  return p;
}
// Writes use this, and its code goes back to the host. Reads outside the list give an empty text
// or 0 instead.
int NoEntryProperty(E& e) { return e.SetError(kArrayIndexOutOfRange, "Invalid index (out of bounds)."); }
// The most links or properties a count Set makes: more would only be empty
// slots, gigabytes of them for a count near 2^31.
constexpr int kMaxEntryListCount = 1 << 20;
// Takes the count as 64 bits so that the test comes before any narrowing. A count of 4294967297 is
// refused here, whereas cast to 32 bits first it would look like 1. Only the upper bound is
// tested.
int CheckListCount(E& e, int64_t n, const char* what) {
  // The limit itself is allowed: 1048576 passes and 1048577 is refused.
  if (n <= kMaxEntryListCount) return kOk;
  // The number in this text is written out by hand and has to follow kMaxEntryListCount when that
  // changes. The parameter what is the property name, so the message says which count was refused.
  e.SetLastErrorText(what, " takes at most 1048576 items.", "", "");
  return kNumberOutOfRange;
}
// The Atom fields of an entry: a JSON entry has no such element, so the
// write fails instead of changing nothing.
int SetAtomField(E& e, const char* path, const char* value) {
  // A missing current entry is answered as out of memory here and in the setters of the table, so
  // the host gets an error code and not a silent success.
  ODataEntry* entry = e.CurrentEntry();
  if (entry == nullptr) return kOutOfMemory;
  if (entry->IsJson != 0) return e.SetError(VELQUOR_ODATA_ERR_BAD_ENTRY_PATH, kPathText);
  const int rc = entry->SetValue(path, Safe(value));
  if (rc == kOk) return kOk;
  // The DOM may hold a more exact message about the failed write, so it is preferred. An entry
  // without a DOM falls back to the general path text. The code reported stays the one SetValue
  // gave.
  return e.SetError(rc, entry->EntryDom() != nullptr ? entry->EntryDom()->lastErrorText.Data() : kPathText);
}
// Reading does not test IsJson, unlike writing: whatever the entry finds at the path is returned,
// and nothing found reads as an empty text, with no error set here.
const char* EntryValue(E& e, const char* path) {
  ODataEntry* entry = e.CurrentEntry();
  return entry != nullptr ? Safe(entry->GetValue(path)) : "";
}

// Both take the upper-case identifier and the spelled name of one member. The two are separate
// arguments, so nothing in these macros checks that they belong together.
#define PROP(NAME, name) VELQUOR_PROP(ODATA, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(ODATA, NAME, name)
// For members shared with other web-service components. Such a row comes whole from the shared
// definition, so a change to its behaviour does not belong in this table.
#define WEB(MEMBER) VELQUOR_WEB_PROPERTY(ODATA, MEMBER)
// An engine text field, stored as a copy.
#define FIELD_TEXT(NAME, name, field)                                                                        \
  {PROP(NAME, name), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.field.CStr()); },          \
   [](E& e, int, const PV& v) { return Stored(e.field.Assign(Safe(v.data))); }, nullptr},
// The setter casts to 32 bits, stores and reports success. A property whose write must check the
// value or change other state needs INDEX_SETTER or a row of its own.
#define FIELD_INT(NAME, name, field)                                                                        \
  {PROP(NAME, name), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.field); },               \
   [](E& e, int, const PV& v) {                                                                           \
     e.field = static_cast<int32_t>(v.number);                                                            \
     return 0;                                                                                            \
   },                                                                                                     \
   nullptr},
// A read-only value of a current item (`item` a function of the engine).
#define ITEM_TEXT(NAME, name, item, field)                                                                  \
  {PROP(NAME, name), PropertyKind::kString,                                                               \
   [](E& e, int, PV& o) {                                                                                 \
     auto* x = item(e);                                                                                   \
     return Text(o, x != nullptr ? x->field.CStr() : "");                                                 \
   },                                                                                                     \
   nullptr, nullptr},
// The expression is pasted into the lambda and must call the item x. It is evaluated only when x
// is not null; otherwise the host reads none. That default is chosen per row:
// SchemaAssociationNullable reads 1 without an association, SchemaPropertyNullable reads 0 without
// a property.
#define ITEM_NUMBER(NAME, name, kind, item, expression, none)                                               \
  {PROP(NAME, name), PropertyKind::kind,                                                                  \
   [](E& e, int, PV& o) {                                                                                 \
     auto* x = item(e);                                                                                   \
     return Number(o, x != nullptr ? (expression) : (none));                                              \
   },                                                                                                     \
   nullptr, nullptr},
// The expression must call the engine e and is evaluated anew on each read, so counts follow the
// lists as answers replace them.
#define READ_NUMBER(NAME, name, kind, expression) \
  {PROP(NAME, name), PropertyKind::kind, [](E& e, int, PV& o) { return Number(o, (expression)); }, nullptr, nullptr},
// Reads come straight from the field, writes go through the engine's method, whose code becomes
// the result of the property write. EntryIndex, for example, is read from the field but written by
// SetEntryIndex.
#define INDEX_SETTER(NAME, name, field, setter)                                                             \
  {PROP(NAME, name), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.field); },               \
   [](E& e, int, const PV& v) { return e.setter(static_cast<int32_t>(v.number)); }, nullptr},
// A field of property i of the current entry.
#define ENTRY_PROPERTY(NAME, name, field, setter)                                                           \
  {PROP(NAME, name), PropertyKind::kString,                                                               \
   [](E& e, int i, PV& o) {                                                                               \
     ODataEntryProperty* p = EntryProperty(e, i);                                                         \
     return Text(o, p != nullptr ? Safe(p->field.Data()) : "");                                           \
   },                                                                                                     \
   [](E& e, int i, const PV& v) {                                                                         \
     ODataEntryProperty* p = EditedEntryProperty(e, i);                                                   \
     return p != nullptr ? Stored(p->setter(Safe(v.data))) : NoEntryProperty(e);                          \
   },                                                                                                     \
   CountProperties, false, kIndexText},
// Name: a property the host added to an Atom entry gets the path it will
// be written at, so that EntryPropertiesXPath and the entry paths find it.
int SetEntryPropertyName(E& e, int i, const char* name) {
  // Finding the property also marks the list as edited, so this comes before any change to the
  // property.
  ODataEntryProperty* p = EditedEntryProperty(e, i);
  if (p == nullptr) return NoEntryProperty(e);
  if (p->SetName(Safe(name)) != kOk) return kOutOfMemory;
  // A path already present is kept, so renaming a property that has one does not move it. An empty
  // name gives no path, and a later real name still gets one. JSON entries are left out, since the
  // path built here is one of the Atom form.
  if (e.CurrentEntry()->IsJson == 0 && p->XPath.IsEmpty() && *Safe(name) != 0) {
    ByteString path;
    // The name Price gives content/properties/Price, a relative path, which the engine resolves
    // against the current entry. The name is appended without Safe because the condition above has
    // already ruled out null. The steps stop at the first failure, by which time the new name
    // itself is already stored.
    if (path.Assign("content/properties/") != kOk || path.AppendText(name) != kOk || p->SetXPath(path.CStr()) != kOk) {
      return kOutOfMemory;
    }
  }
  return kOk;
}
// Value: an empty value makes the property null, another one not null.
int SetEntryPropertyValue(E& e, int i, const char* value) {
  ODataEntryProperty* p = EditedEntryProperty(e, i);
  if (p == nullptr) return NoEntryProperty(e);
  if (p->SetValue(Safe(value)) != kOk) return kOutOfMemory;
  // Overwrites whatever the flag held before. After the host set EntryPropertiesIsNull to 1, a
  // value of 5 brings it back to 0, and an empty value makes it 1 even if the host had cleared it.
  // The order in which a host writes the two properties therefore matters.
  p->IsNull = *Safe(value) == 0 ? 1 : 0;
  return kOk;
}

// Gives an empty text when no entity set is selected, so a caller never has to deal with null.
const char* SchemaEntityName(E& e) {
  ODataSchemaEntitySet* set = e.CurrentEntitySet();
  return set != nullptr ? set->Name.CStr() : "";
}

// Each row holds the identifier and name, the kind, a getter and a setter; a null setter makes the
// property read-only. Rows of indexed members add a count function, a flag and the text for a bad
// index, and they use the int parameter that the others ignore. The lambdas capture nothing, which
// lets them stand as function pointers in a constant table; all state comes through the engine
// argument.
constexpr PropertyInfo<E> kProperties[] = {
    WEB(AUTHORIZATION)
    WEB(AUTHSCHEME)
    FIELD_TEXT(CHANNELAUTHOREMAIL, "ChannelAuthorEmail", ChannelAuthorEmail)
    FIELD_TEXT(CHANNELAUTHORNAME, "ChannelAuthorName", ChannelAuthorName)
    FIELD_TEXT(CHANNELAUTHORURI, "ChannelAuthorUri", ChannelAuthorUri)
    FIELD_TEXT(CHANNELCATEGORYLABEL, "ChannelCategoryLabel", ChannelCategoryLabel)
    FIELD_TEXT(CHANNELCATEGORYSCHEME, "ChannelCategoryScheme", ChannelCategoryScheme)
    FIELD_TEXT(CHANNELCATEGORYTERM, "ChannelCategoryTerm", ChannelCategoryTerm)
    FIELD_TEXT(CHANNELCONTRIBUTOREMAIL, "ChannelContributorEmail", ChannelContributorEmail)
    FIELD_TEXT(CHANNELCONTRIBUTORNAME, "ChannelContributorName", ChannelContributorName)
    FIELD_TEXT(CHANNELCONTRIBUTORURI, "ChannelContributorUri", ChannelContributorUri)
    FIELD_TEXT(CHANNELGENERATOR, "ChannelGenerator", ChannelGenerator)
    FIELD_TEXT(CHANNELICON, "ChannelIcon", ChannelIcon)
    FIELD_TEXT(CHANNELID, "ChannelId", ChannelId)
    FIELD_TEXT(CHANNELLINKHREF, "ChannelLinkHref", ChannelLinkHref)
    FIELD_TEXT(CHANNELLINKHREFLANG, "ChannelLinkHrefLang", ChannelLinkHrefLang)
    FIELD_TEXT(CHANNELLINKLENGTH, "ChannelLinkLength", ChannelLinkLength)
    FIELD_TEXT(CHANNELLINKREL, "ChannelLinkRel", ChannelLinkRel)
    FIELD_TEXT(CHANNELLINKTITLE, "ChannelLinkTitle", ChannelLinkTitle)
    FIELD_TEXT(CHANNELLINKTYPE, "ChannelLinkType", ChannelLinkType)
    FIELD_TEXT(CHANNELLOGO, "ChannelLogo", ChannelLogo)
    FIELD_TEXT(CHANNELRIGHTS, "ChannelRights", ChannelRights)
    FIELD_INT(CHANNELRIGHTSTEXTTYPE, "ChannelRightsTextType", ChannelRightsTextType)
    FIELD_TEXT(CHANNELSUBTITLE, "ChannelSubtitle", ChannelSubtitle)
    FIELD_INT(CHANNELSUBTITLETEXTTYPE, "ChannelSubtitleTextType", ChannelSubtitleTextType)
    FIELD_TEXT(CHANNELTITLE, "ChannelTitle", ChannelTitle)
    FIELD_INT(CHANNELTITLETEXTTYPE, "ChannelTitleTextType", ChannelTitleTextType)
    FIELD_TEXT(CHANNELUPDATED, "ChannelUpdated", ChannelUpdated)
    WEB(COOKIES)
    {PROP(ENTRYAUTHOR, "EntryAuthor"), PropertyKind::kString,
     [](E& e, int, PV& o) {
       // NameAndEmailFormat is passed for reading and for writing alike, so an author read under
       // one setting should be written back under the same one.
       ODataEntry* entry = e.CurrentEntry();
       return Text(o, entry != nullptr ? Safe(entry->GetAuthor(e.NameAndEmailFormat)) : "");
     },
     [](E& e, int, const PV& v) {
       ODataEntry* entry = e.CurrentEntry();
       // The code of SetAuthor goes to the host as it is, not folded into out of memory, since the
       // text also has to fit the chosen format.
       return entry != nullptr ? entry->SetAuthor(Safe(v.data), e.NameAndEmailFormat) : kOutOfMemory;
     },
     nullptr},
    READ_NUMBER(ENTRYCOUNT, "EntryCount", kInt, e.Entries.Count())
    {PROP(ENTRYETAG, "EntryETag"), PropertyKind::kString,
     [](E& e, int, PV& o) {
       ODataEntry* entry = e.CurrentEntry();
       return Text(o, entry != nullptr ? Safe(entry->GetETag()) : "");
     },
     [](E& e, int, const PV& v) {
       ODataEntry* entry = e.CurrentEntry();
       // Does not go through SetAtomField, so the ETag can be set on a JSON entry as well, unlike
       // the id, title and summary.
       return entry != nullptr ? Stored(entry->SetETag(Safe(v.data))) : kOutOfMemory;
     },
     nullptr},
    {PROP(ENTRYID, "EntryId"), PropertyKind::kString,
     [](E& e, int, PV& o) {
       // Reads through GetId whatever the kind of entry, while the write goes to an Atom path and
       // is refused for a JSON entry. The two directions are not symmetrical.
       ODataEntry* entry = e.CurrentEntry();
       return Text(o, entry != nullptr ? Safe(entry->GetId()) : "");
     },
     [](E& e, int, const PV& v) { return SetAtomField(e, "/entry/id", v.data); }, nullptr},
    INDEX_SETTER(ENTRYINDEX, "EntryIndex", EntryIndex, SetEntryIndex)
    {PROP(ENTRYLINKSCOUNT, "EntryLinksCount"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.EntryLinkCount()); },
     [](E& e, int, const PV& v) {
       ODataEntry* entry = e.CurrentEntry();
       // Has to come before the cast in the call to SetLinkCount, because the value arrives wider
       // than an int.
       if (int rc = CheckListCount(e, v.number, "EntryLinksCount"); rc != kOk) return rc;
       // The cast keeps every return of this lambda an int, as the deduced return type requires.
       if (entry == nullptr) return static_cast<int>(kOutOfMemory);
       const int rc = entry->SetLinkCount(static_cast<int>(v.number));
       // Out of memory goes back plain. Any other failure means the entry's existing links could
       // not be read, and SetError attaches a text saying so.
       return rc == kOk || rc == kOutOfMemory ? rc : e.SetError(rc, "The entry's links cannot be read.");
     },
     nullptr},
    {PROP(ENTRYLINKSRESOURCEPATH, "EntryLinksResourcePath"), PropertyKind::kString,
     [](E& e, int i, PV& o) {
       ODataEntry* entry = e.CurrentEntry();
       // LinkAt gives null when it has no link to offer, and the host then reads an empty text.
       // CountLinks, at the end of the row, supplies the bound for the index.
       ODataEntryLink* link = entry != nullptr ? entry->LinkAt(i) : nullptr;
       return Text(o, link != nullptr ? link->Href.CStr() : "");
     },
     nullptr, CountLinks, false, kIndexText},
    {PROP(ENTRYLINKSTITLE, "EntryLinksTitle"), PropertyKind::kString,
     [](E& e, int i, PV& o) {
       ODataEntry* entry = e.CurrentEntry();
       ODataEntryLink* link = entry != nullptr ? entry->LinkAt(i) : nullptr;
       return Text(o, link != nullptr ? link->Title.CStr() : "");
     },
     nullptr, CountLinks, false, kIndexText},
    {PROP(ENTRYPROPERTIESCOUNT, "EntryPropertiesCount"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.EntryPropertyCount()); },
     [](E& e, int, const PV& v) {
       ODataEntry* entry = e.CurrentEntry();
       // The same limit as for links, with this property's name in the message. A refused count
       // leaves the entry's list untouched.
       if (int rc = CheckListCount(e, v.number, "EntryPropertiesCount"); rc != kOk) return rc;
       if (entry == nullptr) return static_cast<int>(kOutOfMemory);
       // Works on the current entry, so EntryIndex has to be set first when another entry is
       // meant.
       const int rc = entry->SetPropertyCount(static_cast<int>(v.number));
       return rc == kOk || rc == kOutOfMemory ? rc : e.SetError(rc, "The entry's properties cannot be read.");
     },
     nullptr},
    ENTRY_PROPERTY(ENTRYPROPERTIESATTRIBUTES, "EntryPropertiesAttributes", Attributes, SetAttributes)
    {PROP(ENTRYPROPERTIESISNULL, "EntryPropertiesIsNull"), PropertyKind::kBool,
     [](E& e, int i, PV& o) {
       // The read uses EntryProperty and not the edited variant, so looking at the flag does not
       // count as a change to the entry.
       ODataEntryProperty* p = EntryProperty(e, i);
       if (p == nullptr) {
         // Outside the list: 0 without an error code, the list's text.
         e.SetLastErrorText(kIndexText);
         // Cleared last, because counting the properties or setting the text may have left a code
         // behind. A host that reads past the end thus sees 0 and the text, but no failure.
         e.lastErrorCode = 0;
       }
       return Number(o, p != nullptr ? p->IsNull : 0);
     },
     [](E& e, int i, const PV& v) {
       ODataEntryProperty* p = EditedEntryProperty(e, i);
       // Writing outside the list does fail with an error code, unlike the read above.
       return p != nullptr ? Stored(p->SetIsNull(static_cast<int>(v.number))) : NoEntryProperty(e);
     },
     CountProperties, true, kIndexText},
    {PROP(ENTRYPROPERTIESNAME, "EntryPropertiesName"), PropertyKind::kString,
     [](E& e, int i, PV& o) {
       ODataEntryProperty* p = EntryProperty(e, i);
       return Text(o, p != nullptr ? Safe(p->Name.Data()) : "");
     },
     [](E& e, int i, const PV& v) { return SetEntryPropertyName(e, i, v.data); }, CountProperties, false, kIndexText},
    ENTRY_PROPERTY(ENTRYPROPERTIESTYPE, "EntryPropertiesType", Type, SetType)
    {PROP(ENTRYPROPERTIESVALUE, "EntryPropertiesValue"), PropertyKind::kString,
     [](E& e, int i, PV& o) {
       // An empty result can stand for a null property as well as for an index without a property;
       // EntryPropertiesIsNull tells the first case.
       ODataEntryProperty* p = EntryProperty(e, i);
       return Text(o, p != nullptr ? Safe(p->Value.Data()) : "");
     },
     [](E& e, int i, const PV& v) { return SetEntryPropertyValue(e, i, v.data); }, CountProperties, false, kIndexText},
    {PROP(ENTRYPROPERTIESXPATH, "EntryPropertiesXPath"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, Safe(e.GetEntryPropertyXPath(i))); }, nullptr, CountProperties, false,
     kIndexText},
    {PROP(ENTRYSUMMARY, "EntrySummary"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, EntryValue(e, "/entry/summary")); },
     [](E& e, int, const PV& v) { return SetAtomField(e, "/entry/summary", v.data); }, nullptr},
    {PROP(ENTRYTITLE, "EntryTitle"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, EntryValue(e, "/entry/title")); },
     [](E& e, int, const PV& v) { return SetAtomField(e, "/entry/title", v.data); }, nullptr},
    {PROP(ENTRYTYPE, "EntryType"), PropertyKind::kString,
     [](E& e, int, PV& o) {
       // Read through GetCategory, but written to the term attribute of the Atom category element,
       // so the write fails for a JSON entry.
       ODataEntry* entry = e.CurrentEntry();
       return Text(o, entry != nullptr ? Safe(entry->GetCategory()) : "");
     },
     [](E& e, int, const PV& v) { return SetAtomField(e, "/entry/category@term", v.data); }, nullptr},
    {PROP(ENTRYUPDATED, "EntryUpdated"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, EntryValue(e, "/entry/updated")); }, nullptr, nullptr},
    {PROP(ENTRYXML, "EntryXML"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, Safe(e.EntryXml())); },
     [](E& e, int, const PV& v) {
       // Replaces the text of the current entry only. A read of the same property can return
       // something else than was written once the property list has been edited, because EntryXml
       // then builds the document from the list.
       ODataEntry* entry = e.CurrentEntry();
       return entry != nullptr ? entry->SetEntryXml(Safe(v.data)) : kOutOfMemory;
     },
     nullptr},
    WEB(FIREWALL)
    WEB(IDLE)
    WEB(LOCALHOST)
    {PROP(ODATAVERSION, "ODataVersion"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.ODataVersion); },
     [](E& e, int, const PV& v) { return e.SetODataVersion(static_cast<int32_t>(v.number)); }, nullptr},
    FIELD_TEXT(OTHERHEADERS, "OtherHeaders", ODataOtherHeaders)
    FIELD_TEXT(OTHERQUERYOPTIONS, "OtherQueryOptions", OtherQueryOptions)
    WEB(PARSEDHEADERS)
    WEB(PASSWORD)
    WEB(PROXY)
    FIELD_TEXT(QUERYFILTER, "QueryFilter", QueryFilter)
    FIELD_TEXT(QUERYORDERBY, "QueryOrderBy", QueryOrderBy)
    FIELD_TEXT(QUERYSELECT, "QuerySelect", QuerySelect)
    FIELD_TEXT(QUERYSKIP, "QuerySkip", QuerySkip)
    FIELD_TEXT(QUERYSKIPTOKEN, "QuerySkipToken", QuerySkipToken)
    FIELD_TEXT(QUERYTOP, "QueryTop", QueryTop)
    FIELD_TEXT(RESOURCEPATH, "ResourcePath", ResourcePath)
    ITEM_NUMBER(SCHEMAASSOCIATIONCONTAINSTARGET, "SchemaAssociationContainsTarget", kBool, Navigation, x->ContainsTarget, 0)
    ITEM_TEXT(SCHEMAASSOCIATIONDESCRIPTION, "SchemaAssociationDescription", Navigation, Description)
    ITEM_TEXT(SCHEMAASSOCIATIONFROMROLE, "SchemaAssociationFromRole", Navigation, FromRole)
    ITEM_TEXT(SCHEMAASSOCIATIONFROMROLEDESCRIPTION, "SchemaAssociationFromRoleDescription", Navigation, FromRoleDescription)
    ITEM_TEXT(SCHEMAASSOCIATIONFROMROLEENTITY, "SchemaAssociationFromRoleEntity", Navigation, FromRoleEntity)
    ITEM_NUMBER(SCHEMAASSOCIATIONFROMROLEMULTIPLICITY, "SchemaAssociationFromRoleMultiplicity", kInt, Navigation,
                x->FromRoleMultiplicity, 0)
    ITEM_TEXT(SCHEMAASSOCIATIONFROMROLESUMMARY, "SchemaAssociationFromRoleSummary", Navigation, FromRoleSummary)
    ITEM_TEXT(SCHEMAASSOCIATIONNAME, "SchemaAssociationName", Navigation, Name)
    ITEM_NUMBER(SCHEMAASSOCIATIONNULLABLE, "SchemaAssociationNullable", kBool, Navigation, x->Nullable, 1)
    ITEM_NUMBER(SCHEMAASSOCIATIONONDELETE, "SchemaAssociationOnDelete", kInt, Navigation, x->OnDelete, 0)
    ITEM_TEXT(SCHEMAASSOCIATIONPARTNER, "SchemaAssociationPartner", Navigation, Partner)
    ITEM_NUMBER(SCHEMAASSOCIATIONREFCONSTRAINTCOUNT, "SchemaAssociationRefConstraintCount", kInt, Navigation,
                x->ReferentialConstraints.Count(), 0)
    {PROP(SCHEMAASSOCIATIONREFCONSTRAINTINDEX, "SchemaAssociationRefConstraintIndex"), PropertyKind::kInt,
     [](E& e, int, PV& o) {
       // The index is kept in the navigation property and not in the engine, so each association
       // remembers its own selection while SchemaAssociationIndex moves between them.
       ODataSchemaNavigationProperty* n = Navigation(e);
       return Number(o, n != nullptr ? n->RefConstraintIndex : 0);
     },
     [](E& e, int, const PV& v) {
       ODataSchemaNavigationProperty* n = Navigation(e);
       // Without a current association the value is dropped and the write still succeeds. With one
       // it is stored as given, with no comparison against the constraint count in this row.
       if (n != nullptr) n->RefConstraintIndex = static_cast<int32_t>(v.number);
       return 0;
     },
     nullptr},
    {PROP(SCHEMAASSOCIATIONREFCONSTRAINTPROPERTY, "SchemaAssociationRefConstraintProperty"), PropertyKind::kString,
     [](E& e, int, PV& o) {
       // The association picks the constraint by itself, so the host sets
       // SchemaAssociationRefConstraintIndex before reading this. A null answer reads as an empty
       // text.
       ODataSchemaNavigationProperty* n = Navigation(e);
       return Text(o, n != nullptr ? Safe(n->GetRefConstraintProperty()) : "");
     },
     nullptr, nullptr},
    {PROP(SCHEMAASSOCIATIONREFCONSTRAINTREFERENCEDPROPERTY, "SchemaAssociationRefConstraintReferencedProperty"),
     PropertyKind::kString,
     [](E& e, int, PV& o) {
       // The other half of the same constraint: both names belong together only if the index is
       // not changed between the two reads.
       ODataSchemaNavigationProperty* n = Navigation(e);
       return Text(o, n != nullptr ? Safe(n->GetRefConstraintReferencedProperty()) : "");
     },
     nullptr, nullptr},
    ITEM_TEXT(SCHEMAASSOCIATIONRELATIONSHIP, "SchemaAssociationRelationship", Navigation, Relationship)
    ITEM_TEXT(SCHEMAASSOCIATIONSUMMARY, "SchemaAssociationSummary", Navigation, Summary)
    ITEM_TEXT(SCHEMAASSOCIATIONTOROLE, "SchemaAssociationToRole", Navigation, ToRole)
    ITEM_TEXT(SCHEMAASSOCIATIONTOROLEDESCRIPTION, "SchemaAssociationToRoleDescription", Navigation, ToRoleDescription)
    ITEM_TEXT(SCHEMAASSOCIATIONTOROLEENTITY, "SchemaAssociationToRoleEntity", Navigation, ToRoleEntity)
    ITEM_NUMBER(SCHEMAASSOCIATIONTOROLEMULTIPLICITY, "SchemaAssociationToRoleMultiplicity", kInt, Navigation,
                x->ToRoleMultiplicity, 0)
    ITEM_TEXT(SCHEMAASSOCIATIONTOROLESUMMARY, "SchemaAssociationToRoleSummary", Navigation, ToRoleSummary)
    ITEM_TEXT(SCHEMAASSOCIATIONTYPE, "SchemaAssociationType", Navigation, Type)
    ITEM_NUMBER(SCHEMAASSOCIATIONCOUNT, "SchemaAssociationCount", kInt, EntityType,
                x->NavigationProperties.Count(), 0)
    INDEX_SETTER(SCHEMAASSOCIATIONINDEX, "SchemaAssociationIndex", SchemaAssociationIndex, SetSchemaAssociationIndex)
    ITEM_TEXT(SCHEMAENTITYDESCRIPTION, "SchemaEntityDescription", EntitySet, Description)
    {PROP(SCHEMAENTITYNAME, "SchemaEntityName"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Text(o, SchemaEntityName(e)); }, nullptr, nullptr},
    ITEM_TEXT(SCHEMAENTITYSUMMARY, "SchemaEntitySummary", EntitySet, Summary)
    READ_NUMBER(SCHEMAENTITYCOUNT, "SchemaEntityCount", kInt, e.EntitySets.Count())
    INDEX_SETTER(SCHEMAENTITYINDEX, "SchemaEntityIndex", SchemaEntityIndex, SetSchemaEntityIndex)
    READ_NUMBER(SCHEMAKEYSCOUNT, "SchemaKeysCount", kInt, CountKeys(e))
    {PROP(SCHEMAKEYS, "SchemaKeys"), PropertyKind::kString,
     [](E& e, int i, PV& o) {
       // CountKeys bounds the index from the same entity type, so the count and the item always
       // speak of the current selection.
       ODataSchemaEntityType* type = e.CurrentEntityType();
       return Text(o, type != nullptr ? type->Keys.GetItem(i) : "");
     },
     nullptr, CountKeys, false, kIndexText},
    ITEM_TEXT(SCHEMAPROPERTYATTRIBUTES, "SchemaPropertyAttributes", SchemaProperty, Attributes)
    ITEM_TEXT(SCHEMAPROPERTYDESCRIPTION, "SchemaPropertyDescription", SchemaProperty, Description)
    ITEM_NUMBER(SCHEMAPROPERTYISCOMPLEXTYPE, "SchemaPropertyIsComplexType", kBool, SchemaProperty, x->IsComplexType(), 0)
    ITEM_TEXT(SCHEMAPROPERTYNAME, "SchemaPropertyName", SchemaProperty, Name)
    ITEM_NUMBER(SCHEMAPROPERTYNULLABLE, "SchemaPropertyNullable", kBool, SchemaProperty, x->Nullable, 0)
    ITEM_TEXT(SCHEMAPROPERTYSUMMARY, "SchemaPropertySummary", SchemaProperty, Summary)
    ITEM_TEXT(SCHEMAPROPERTYTYPE, "SchemaPropertyType", SchemaProperty, Type)
    ITEM_NUMBER(SCHEMAPROPERTYCOUNT, "SchemaPropertyCount", kInt, EntityType, x->Properties.Count(), 0)
    INDEX_SETTER(SCHEMAPROPERTYINDEX, "SchemaPropertyIndex", SchemaPropertyIndex, SetSchemaPropertyIndex)
    ITEM_TEXT(SCHEMATYPEFIELDATTRIBUTES, "SchemaTypeFieldAttributes", TypeField, Attributes)
    ITEM_TEXT(SCHEMATYPEFIELDDESCRIPTION, "SchemaTypeFieldDescription", TypeField, Description)
    ITEM_NUMBER(SCHEMATYPEFIELDISCOMPLEXTYPE, "SchemaTypeFieldIsComplexType", kBool, TypeField, x->IsComplexType(), 0)
    ITEM_TEXT(SCHEMATYPEFIELDNAME, "SchemaTypeFieldName", TypeField, Name)
    ITEM_NUMBER(SCHEMATYPEFIELDNULLABLE, "SchemaTypeFieldNullable", kBool, TypeField, x->Nullable, 0)
    ITEM_TEXT(SCHEMATYPEFIELDSUMMARY, "SchemaTypeFieldSummary", TypeField, Summary)
    ITEM_TEXT(SCHEMATYPEFIELDTYPE, "SchemaTypeFieldType", TypeField, Type)
    ITEM_NUMBER(SCHEMATYPEFIELDCOUNT, "SchemaTypeFieldCount", kInt, ComplexType, x->Properties.Count(), 0)
    INDEX_SETTER(SCHEMATYPEFIELDINDEX, "SchemaTypeFieldIndex", SchemaTypeFieldIndex, SetSchemaTypeFieldIndex)
    FIELD_TEXT(SERVICEROOTURI, "ServiceRootURI", ServiceRootURI)
    WEB(SSLACCEPTSERVERCERT)
    WEB(SSLCERT)
    WEB(SSLPROVIDER)
    WEB(SSLSERVERCERT)
    WEB(TIMEOUT)
    WEB(TRANSFERREDDATA)
    WEB(USER)
};

// The operation is pasted as a member call on the engine, and its code is the method's result. The
// MethodCall stays unnamed because such a method neither reads arguments nor returns a value.
#define NO_ARGUMENTS(NAME, name, operation) {METHOD(NAME, name), [](E& e, MethodCall&) { return e.operation(); }},

// Arguments are taken by position, so Text(0) is the host's first one. Reset maps to
// ResetComponent, which also restores the timeout, and not to the engine's Reset, which is the one
// run at construction.
constexpr MethodInfo<E> kMethods[] = {
    NO_ARGUMENTS(CREATEENTRY, "CreateEntry", CreateEntry)
    {METHOD(CUSTOMREQUEST, "CustomRequest"),
     [](E& e, MethodCall& c) { return e.CustomRequest(c.Text(0), c.Text(1), c.Text(2)); }},
    NO_ARGUMENTS(DELETEENTRY, "DeleteEntry", DeleteEntry)
    {METHOD(GETENTRYPROPERTY, "GetEntryProperty"), [](E& e, MethodCall& c) {
       // Starts as an empty text so that the pointer is valid even before the engine fills it in.
       const char* value = "";
       const int rc = e.GetEntryProperty(c.Text(0), value);
       // A path that selects no value has none: the result slot stays NULL.
       if (rc == 0) c.ReturnText(value);
       return rc;
     }},
    NO_ARGUMENTS(GETSCHEMA, "GetSchema", GetSchema)
    {METHOD(HASXPATH, "HasXPath"), [](E& e, MethodCall& c) {
       // Asks the document held by Xml, not the current entry as GetEntryProperty does, so it
       // tells nothing about entries loaded from a JSON tree. A missing path is a normal answer of
       // 0 and the method itself succeeds.
       c.ReturnInt(e.Xml.parser.XPathExists(c.Text(0)) != 0 ? 1 : 0);
       return 0;
     }},
    NO_ARGUMENTS(QUERYSERVICE, "QueryService", QueryService)
    NO_ARGUMENTS(RESET, "Reset", ResetComponent)
    {METHOD(SETENTRYPROPERTY, "SetEntryProperty"),
     [](E& e, MethodCall& c) { return e.SetEntryProperty(c.Text(0), c.Text(1)); }},
    {METHOD(SETSCHEMAENTITY, "SetSchemaEntity"), [](E& e, MethodCall& c) { return e.SetSchemaEntity(c.Text(0)); }},
    {METHOD(SETSCHEMAPROPERTY, "SetSchemaProperty"), [](E& e, MethodCall& c) { return e.SetSchemaProperty(c.Text(0)); }},
    {METHOD(SETSCHEMATYPE, "SetSchemaType"), [](E& e, MethodCall& c) { return e.SetSchemaType(c.Text(0)); }},
    NO_ARGUMENTS(UPDATEENTRY, "UpdateEntry", UpdateEntry)
    {METHOD(UPDATEPROPERTY, "UpdateProperty"), [](E& e, MethodCall& c) { return e.UpdateProperty(c.Text(0), c.Text(1)); }},
};

#undef NO_ARGUMENTS
#undef ENTRY_PROPERTY
#undef INDEX_SETTER
#undef READ_NUMBER
#undef ITEM_NUMBER
#undef ITEM_TEXT
#undef FIELD_INT
#undef FIELD_TEXT
#undef WEB
#undef PROP
#undef METHOD

}  // namespace

// The description that ComponentApi is instantiated with: the engine type, the member tables and
// the hooks that differ between components. It has static members only, so no object of it is
// needed and all state lives in the engine.
struct ODataComponent {
  static constexpr char kName[] = "OData";
  using Engine = ODataComponentEngine;
  // Config is named apart from kMethods, which has no row for it. Its settings are handled by the
  // engine's Config override, which passes unknown names on to the HTTP level.
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(ODATA, CONFIG, "Config");
  // A view of the constant table, which has static storage, so the span stays valid for the life
  // of the program. The same holds for the two below.
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return ODataEvents::kAll; }
  // Adds only the defaults common to HTTP components; the request fields of the OData level get
  // theirs from the reset in the engine's constructor.
  static void ApplyDefaults(Engine& e) { ApplyCommonHttpDefaults(e); }
  // The readers raise Entry, Entity and Property only for a host that
  // listens.
  static void Attach(Engine& e, VelquorSink sink, void*) { e.odataEvents = sink != nullptr ? &e.hostEvents : nullptr; }
  // The indexed members' CheckIndex leaves the collection's text.
  static void OnCheckIndex(Engine& e, int property, int index) {
    // The range test relies on the cookie members having consecutive codes. A property numbered
    // between these two would be checked against the cookie list as well.
    if (property >= VELQUOR_ODATA_PROP_COOKIEDOMAIN && property <= VELQUOR_ODATA_PROP_COOKIEVALUE) {
      e.CheckCookieIndex(index);
    } else if (property == VELQUOR_ODATA_PROP_ENTRYLINKSRESOURCEPATH || property == VELQUOR_ODATA_PROP_ENTRYLINKSTITLE) {
      // Both link members read the same list of the current entry, so one check serves them.
      e.CheckEntryLinkIndex(index);
    } else if (property >= VELQUOR_ODATA_PROP_ENTRYPROPERTIESATTRIBUTES &&
               property <= VELQUOR_ODATA_PROP_ENTRYPROPERTIESXPATH) {
      // Again a range of codes: it covers the per-property members from Attributes to XPath, and a
      // new member of that group has to be numbered inside it to be checked here.
      e.CheckEntryPropertyIndex(index);
    } else if (property == VELQUOR_ODATA_PROP_SCHEMAKEYS) {
      // The last collection with a check of its own. For any other property code nothing happens
      // and the engine's error text stays as it is.
      e.CheckSchemaKeyIndex(index);
    }
  }
};

using ODataComponentApi = ComponentApi<ODataComponent>;

}  // namespace velquor

// Stands outside the namespace, so the component type is named in full. The first argument is the
// bare component name and agrees with kName.
VELQUOR_DEFINE_COMPONENT_EXPORTS(OData, velquor::ODataComponent)

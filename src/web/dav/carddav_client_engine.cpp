// CardDavClientEngine: construction and resets, the namespace prefixes, the
// address-book list, the query filter, the field setters and the
// configuration settings.
#include "web/dav/carddav_client_engine.h"

#include <cstring>

#include "foundation/core/result_codes.h"
#include "foundation/strings/text_utils.h"

namespace velquor {

// ---- Query filter -----------------------------------------------------------------

void CardDavQueryFilter::Clear() {
  // Names and Values are not emptied here. They hold the pairs of the last Parse until Parse runs
  // again, so a cleared filter needs a new Parse before those lists are read.
  Property.Clear();
  UID.Clear();
  CustomFilter.Clear();
  ReturnContactData = 1;
}

// Only Property is split into pairs. UID and CustomFilter stay single texts.
int CardDavQueryFilter::Parse() { return dav_collections::ParseFilterPairs(Property.CStr(), Names, Values, true); }

// ---- Construction and resets -----------------------------------------------------

CardDavClientEngine::CardDavClientEngine() { ResetComponent(); }

CardDavClientEngine::~CardDavClientEngine() = default;

// VCardVersion, VersionSet, the address-book list and AddressbookHomeSet are not touched here.
// ResetComponent resets the first two itself after calling this.
void CardDavClientEngine::Clear() {
  WebDavClientEngine::Clear();
  ResetContact();
  AddNamespace("D", "DAV:");
  AddNamespace("C", kCardDavNamespace);
  AddNamespace("CS", kCalendarServerNamespace);
  ReportFilter.Clear();
}

int CardDavClientEngine::ResetComponent() {
  Clear();
  // Assigned directly and not through SetVCardVersion, which would set VersionSet. With that flag
  // set, a vCard read later would no longer be written back with its own ReadVersion.
  VCardVersion.Assign("4.0");
  VersionSet = false;
  ProductId.Assign(kCardDavProductId);
  // The only result reported. The codes of the steps above are dropped.
  return PerformAction(kHttpResetRequest);
}

void CardDavClientEngine::ClearResponseFields() {
  ClearValidators();
  ResponseStatus.Clear();
  VCardData.Clear();
  ServerProductId.Clear();
  ServerVersion.Clear();
}

// Goes one step further than ClearResponseFields, which leaves URL alone so that the answer's
// fields can be emptied while the resource address stays.
void CardDavClientEngine::ClearResourceState() {
  URL.Clear();
  ClearResponseFields();
}

void CardDavClientEngine::ResetContact() {
  ResetContactRecord();
  ClearResourceState();
}

void CardDavClientEngine::ResetContactRecord() {
  // The count setters go through ResizeGroup, so each also empties RawVCard. A count of 0 drops
  // the values together with their attributes.
  SetCustomPropertyCount(0);
  SetAddressCount(0);
  SetEMailCount(0);
  SetLanguageCount(0);
  SetPhoneNumberCount(0);
  // The single-text fields of the contact. A new contact field has to be added here too, or its
  // text carries over from one contact into the next. Emptying ReadVersion lets the writer use
  // VCardVersion again.
  ByteString* fields[] = {&AnniversaryValue, &AnniversaryAttribute, &BirthDayValue, &BirthDayAttribute, &PhotoValue,
                          &PhotoAttribute, &Categories, &AddressLabels, &Agent, &Classification, &UID, &FormattedName,
                          &Gender, &GeoLocation, &IMPPs, &Kind, &Logo, &Mailer, &Member, &Names, &NickName, &Note,
                          &Organization, &PublicKey, &Related, &RevisionTime, &Role, &SortString, &Sound, &Timezone,
                          &Title, &ContactURL, &XML, &VCardData, &RawVCard, &ValuelessLines, &ReadVersion};
  for (ByteString* field : fields) field->Clear();
  PropertyParams.Clear();
  // VCardVersion stays: a contact read and then written keeps its VERSION.
  ProductId.Assign(kCardDavProductId);
}

// ---- Prefixes ------------------------------------------------------------------------

int CardDavClientEngine::GetDavPrefix(ByteString& out) { return dav_collections::AppendPrefix(*this, out, "DAV:", "D"); }
int CardDavClientEngine::GetCardDavPrefix(ByteString& out) {
  return dav_collections::AppendPrefix(*this, out, kCardDavNamespace, "C");
}
int CardDavClientEngine::GetCalendarServerPrefix(ByteString& out) {
  return dav_collections::AppendPrefix(*this, out, kCalendarServerNamespace, "CS");
}

int CardDavClientEngine::EnsureDavNamespace() { return dav_collections::EnsureNamespace(*this, "DAV:", "D"); }
int CardDavClientEngine::EnsureCardDavNamespace() { return dav_collections::EnsureNamespace(*this, kCardDavNamespace, "C"); }
int CardDavClientEngine::EnsureCalendarServerNamespace() {
  return dav_collections::EnsureNamespace(*this, kCalendarServerNamespace, "CS");
}

// Stops at the first namespace that can't be ensured and returns its code. In that case nothing is
// appended to out.
int CardDavClientEngine::AppendNamespaceDeclarations(ByteString& out) {
  int rc = EnsureDavNamespace();
  if (rc == kOk) rc = EnsureCardDavNamespace();
  if (rc == kOk) rc = EnsureCalendarServerNamespace();
  return rc == kOk ? dav_collections::AppendDeclarations(*this, out) : rc;
}

// ---- Address books -------------------------------------------------------------------

int CardDavClientEngine::SetAddressbookCount(int n) {
  // The two refusals have different codes: -1 gives kDavNegativeSize, and kMaxAddressbooks + 1
  // gives kCardDavBadArgument. Exactly kMaxAddressbooks is accepted. The list is unchanged after a
  // refusal.
  if (n < 0) return SetError(kDavNegativeSize, "Array size cannot be negative.");
  if (n > kMaxAddressbooks) return SetError(kCardDavBadArgument, "Invalid Addressbook index");
  return Addressbooks.Resize(n);
}

VCardPropertyList* CardDavClientEngine::Addressbook(int i) { return dav_collections::EntryAt(Addressbooks, i); }

const char* CardDavClientEngine::GetAddressbookValue(int i, const char* name) {
  // Even this read goes through Addressbook, which creates missing entries: asking for entry 5 of
  // an empty list leaves AddressbookCount at 6.
  VCardPropertyList* entry = Addressbook(i);
  return entry != nullptr ? entry->GetValue(name) : "";
}

int CardDavClientEngine::SetAddressbookValue(int i, const char* name, const char* value) {
  VCardPropertyList* entry = Addressbook(i);
  if (entry == nullptr) return SetError(kCardDavBadArgument, "Invalid Addressbook index");
  return entry->SetValue(name, value);
}

// ---- Contact fields ------------------------------------------------------------------

int CardDavClientEngine::SetField(ByteString& field, const char* text) {
  // ExportVCF returns RawVCard while it is set, so a changed field would not show in the vCard if
  // the old text stayed. It is emptied even when the new value equals the old one.
  RawVCard.Clear();
  return field.Assign(text != nullptr ? text : "");
}

int CardDavClientEngine::ResizeGroup(int n, PackedStringList& a, PackedStringList& b, PackedStringList* c) {
  RawVCard.Clear();
  // A negative count is taken as 0, unlike SetAddressbookCount, which refuses it.
  if (n < 0) n = 0;
  // The lists are parallel: item i of each belongs to the same entry, so they must keep one
  // length. The count methods read only the first list of a group.
  int rc = a.Resize(n);
  if (rc == kOk) rc = b.Resize(n);
  if (rc == kOk && c != nullptr) rc = c->Resize(n);
  return rc;
}

int CardDavClientEngine::SetItem(PackedStringList& list, int i, const char* text) {
  RawVCard.Clear();
  // Setting an item never grows the list: with a count of 2, indexes 0 and 1 are valid and 2 is
  // refused. The count setter has to run first. RawVCard is already empty by then, even for a
  // refused index.
  if (i < 0 || i >= list.Count()) return SetError(kArrayIndexOutOfRange, "Invalid array index (out of range).");
  return list.SetItemText(i, text != nullptr ? text : "");
}

int CardDavClientEngine::AddCustomProperty(const char* name, const char* value, const char* attribute) {
  // The old count is also the index of the new item: with 3 properties the lists grow to 4 and
  // item 3 is filled.
  const int n = CustomPropertyCount();
  int rc = SetCustomPropertyCount(n + 1);
  if (rc == kOk) rc = SetCustomPropertyName(n, name);
  if (rc == kOk) rc = SetCustomPropertyValue(n, value);
  if (rc == kOk) rc = SetCustomPropertyAttribute(n, attribute);
  return rc;
}

// Returns 0 whether or not an event is raised. Null texts reach the host as empty strings, so a
// handler need not test for null.
int CardDavClientEngine::FireContactDetails(const char* url, const char* status, const char* etag, const char* data) {
  if (cardEvents == nullptr) return 0;
  auto text = [](const char* s) { return s != nullptr ? s : ""; };
  cardEvents->SetCodePage(CodePage);
  cardEvents->ContactDetails(text(url), text(status), text(etag), text(data));
  return 0;
}

// ---- Configuration -------------------------------------------------------------------

int CardDavClientEngine::Config(ConfigSetting* setting, const char*& result) {
  const bool query = setting->isQuery;
  const char* value = setting->value.CStr();
  // The contact settings: a write empties RawVCard like every field setter.
  struct ContactSetting {
    const char* name;
    // A pointer to member, so one static table serves every engine; it is bound to this object in
    // the loop below.
    ByteString CardDavClientEngine::*field;
  };
  static const ContactSetting kContact[] = {
      {"AddressLabels", &CardDavClientEngine::AddressLabels}, {"Agent", &CardDavClientEngine::Agent},
      {"Categories", &CardDavClientEngine::Categories},       {"Classification", &CardDavClientEngine::Classification},
      {"ContactURL", &CardDavClientEngine::ContactURL},       {"GeoLocation", &CardDavClientEngine::GeoLocation},
      {"IMPPs", &CardDavClientEngine::IMPPs},                 {"Logo", &CardDavClientEngine::Logo},
      {"Mailer", &CardDavClientEngine::Mailer},               {"Member", &CardDavClientEngine::Member},
      {"ProductId", &CardDavClientEngine::ProductId},         {"PublicKey", &CardDavClientEngine::PublicKey},
      {"Related", &CardDavClientEngine::Related},             {"RevisionTime", &CardDavClientEngine::RevisionTime},
      {"SortString", &CardDavClientEngine::SortString},       {"Sound", &CardDavClientEngine::Sound},
      {"Timezone", &CardDavClientEngine::Timezone},           {"XML", &CardDavClientEngine::XML},
  };
  for (const ContactSetting& s : kContact) {
    // The first matching name ends the call. Fields missing from the table, such as UID or Note,
    // have their own setters, and their names fall through to the base engine.
    if (!setting->NameIs(s.name)) continue;
    ByteString& field = this->*s.field;
    if (query) return ReturnConfigValue(result, field.CStr());
    return SetOutOfMemoryText(SetField(field, value));
  }
  // Not part of the contact, so a write assigns the field directly and RawVCard keeps its text.
  if (setting->NameIs("AddressbookHomeSet")) {
    if (query) return ReturnConfigValue(result, AddressbookHomeSet.CStr());
    return SetOutOfMemoryText(AddressbookHomeSet.Assign(value));
  }
  if (setting->NameIs("AuthScheme")) {
    if (query) return ReturnConfigValue(result, static_cast<int32_t>(AuthScheme));
    return SetAuthScheme(setting->GetIntValue());
  }
  if (setting->NameIs("Depth")) {
    if (query) return ReturnConfigValue(result, Depth);
    return SetDepth(setting->GetIntValue());
  }
  // A write is ignored but still answers kOk. ServerVersion below does accept writes.
  if (setting->NameIs("ServerProductId")) return query ? ReturnConfigValue(result, ServerProductId.CStr()) : kOk;
  if (setting->NameIs("PropertyAttribute")) {
    return dav_collections::ConfigPropertyAttribute(*this, *setting, result, PropertyParams, RawVCard);
  }
  if (setting->NameIs("ServerVersion")) {
    if (query) return ReturnConfigValue(result, ServerVersion.CStr());
    return SetOutOfMemoryText(ServerVersion.Assign(value));
  }
  // Reached only by names not handled above, so a setting matched here hides one of the same name
  // in the base engine.
  return WebDavClientEngine::Config(setting, result);
}

}  // namespace velquor

// CardDavClientEngine: the CardDAV client (RFC 6352) on the WebDAV engine.
// It discovers a user's address books (current-user-principal, then
// addressbook-home-set, then the home set's members), creates and renames
// address books, queries one with an addressbook-query REPORT, and reads,
// writes, copies, moves and deletes vCard resources. It holds one current
// contact: the fields and lists below, written as vCard text (RFC 6350) for
// a PUT or an export and filled from the vCard text a server returns; the
// text last read stays in RawVCard and is sent unchanged until a field
// changes. Every contact a server returns raises ContactDetails.
#pragma once

#include <cstdint>

#include "foundation/containers/lazy_pointer_array.h"
#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"
#include "web/dav/dav_collections.h"
#include "web/dav/dav_content_lines.h"
#include "web/dav/dav_name_value_map.h"
#include "web/dav/webdav_client_engine.h"

namespace velquor {

// Result codes of the CardDAV engine (beside the WebDAV ones).
constexpr int kCardDavBadArgument = kDavBadArgument;  // "Invalid Addressbook index", "Invalid URL: %s", ...
constexpr int kDavExportNoBegin = 704;       // "Unable to export this contact. Missing BEGIN:VCARD."

// The namespaces of CardDAV bodies.
constexpr const char* kCardDavNamespace = "urn:ietf:params:xml:ns:carddav";

// The PRODID written into vCards after every contact reset.
constexpr const char* kCardDavProductId = "Kestrivon Velquor CardDDAV Component - https://velquor.kestrivon.com";

// The most address books the list holds, from discovery or by index.
constexpr int kMaxAddressbooks = kMaxDavCollections;

// The host side of the engine's events: the WebDAV ones (of which the
// engine raises none of its own) and ContactDetails.
class CardDavEventInterface : public WebDavEventInterface {
 public:
  virtual void ContactDetails(const char* /*url*/, const char* /*status*/, const char* /*etag*/,
                              const char* /*data*/) {}
};

// The REPORT settings: the property filter (name=value items separated by
// commas), the UID to match, a custom filter text inserted after the
// filter element, and whether address-data is asked for.
class CardDavQueryFilter {
 public:
  CardDavQueryFilter() { Clear(); }
  // The three texts emptied, ReturnContactData 1.
  void Clear();
  // Names and Values rebuilt from the property text. 0 or 200.
  int Parse();

  ByteString Property;
  ByteString UID;
  ByteString CustomFilter;
  int32_t ReturnContactData = 1;
  PackedStringList Names;
  PackedStringList Values;
};

class CardDavClientEngine : public WebDavClientEngine {
 public:
  CardDavClientEngine();
  ~CardDavClientEngine() override;

  void SetEventInterface(CardDavEventInterface* events) {
    cardEvents = events;
    WebDavClientEngine::SetEventInterface(events);
  }

  // Clear, VCardVersion "4.0", ProductId the default, the request state
  // reset. The address-book list and AddressbookHomeSet keep their values.
  int ResetComponent() override;
  // The WebDAV-level fields, the resource state and the contact emptied,
  // the D, C and CS namespaces declared, the query filter cleared.
  void Clear();
  int Config(ConfigSetting* setting, const char*& result) override;

  // ---- Prefix rules ------------------------------------------------------------
  // The first non-default prefix of the namespace, else the default ("D:",
  // "C:", "CS:").
  int GetDavPrefix(ByteString& out) override;
  int GetCardDavPrefix(ByteString& out);
  int GetCalendarServerPrefix(ByteString& out);
  int EnsureDavNamespace();
  int EnsureCardDavNamespace();
  int EnsureCalendarServerNamespace();
  // The D, C and CS declarations ensured, then every namespace of the list.
  int AppendNamespaceDeclarations(ByteString& out) override;
  // "<" prefix name [attributes] then ">" value "</" prefix name ">" or "/>",
  // and CR LF; the value escaped for XML, the attributes (markup the caller
  // built) as they are. 0 or 200.
  static int AppendXmlElement(ByteString& out, const char* prefix, const char* name, const char* value,
                              const char* attributes) {
    return dav_collections::AppendXmlElement(out, prefix, name, value, attributes);
  }

  // ---- Requests ------------------------------------------------------------------
  int ListAddressbooks(const char* url);
  int CreateAddressbook(const char* url, const char* displayName, const char* description);
  int UpdateAddressbook(const char* url, int index);
  int GetAddressbookReport(const char* url);
  int GetAddressbookOptions(const char* url);
  int GetContact(const char* url);
  int PutContact(const char* url);
  int DeleteContact(const char* url);
  int DeleteAddressbook(const char* url);
  int CopyContact(const char* source, const char* destination);
  int MoveContact(const char* source, const char* destination);
  int CustomRequest(const char* method, const char* url, const char* body);
  // The contact emptied, the text read into it (ContactDetails) and kept
  // as RawVCard; the reader's code.
  int ImportVcf(const char* text);
  // The vCard of the contact: RawVCard while it is set (704 without
  // BEGIN:VCARD), else the written vCard in VCardData.
  int ExportVCF(const char*& text);

  // ---- Answers ---------------------------------------------------------------------
  // The REPORT answer in TransferredData, read as GetAddressbookReport reads
  // one while it arrives: one ContactDetails per response element, hrefs
  // resolved against url; 701 as an Error event for an empty body, 700 for
  // a document that is no multistatus.
  int ParseReportResponse(const char* url);
  // The address books of the home set's PROPFIND answer in TransferredData:
  // the list emptied, then one entry per response with the addressbook
  // resource type, its href and leaf properties (up to kMaxAddressbooks).
  int ReadAddressbooks(const char* url) {
    return dav_collections::ReadCollections(*this, url, "addressbook", Addressbooks);
  }

  // ---- URLs ------------------------------------------------------------------------
  // out = the scheme and authority of base followed by path (a "/" put in
  // front when it has none); path is kept as the server encoded it. 202
  // "Invalid URL: %s" for a base without a path.
  int BuildUrl(const char* base, const char* path, ByteString& out) {
    return dav_collections::BuildUrl(*this, base, path, out);
  }
  // An href of an answer as a URL: absolute ones unchanged, "/..." on the
  // base's authority, relative ones resolved against the base's folder.
  int ResolveHref(const char* base, const char* href, ByteString& out) {
    return dav_collections::ResolveHref(*this, base, href, out);
  }

  // ---- Contact ---------------------------------------------------------------------
  // The contact record and the resource state emptied.
  void ResetContact();
  // The contact record alone.
  void ResetContactRecord();
  void ClearResourceState();
  // The URL of the current contact, as the next request's URL.
  int SetContactUri(const char* text) { return SetUrl(text != nullptr ? text : "", 0); }
  int AddCustomProperty(const char* name, const char* value, const char* attribute);

  int WriteVCard(ByteString& out, bool flag);
  int WriteVCardHeader(ByteString& out, bool flag);
  int WriteVCardProperties(ByteString& out);
  int WriteVCardEnd(ByteString& out);
  // Reads the text into the contact and raises ContactDetails with url
  // (null: the request's URL).
  int ParseVCard(const char* text, int length, const char* url = nullptr);
  int ReadContactXml(XmlDomReader& reader, const char* root);

  // Field setters: each empties RawVCard first.
  int SetField(ByteString& field, const char* text);
  int SetUID(const char* t) { return SetField(UID, t); }
  int SetFormattedName(const char* t) { return SetField(FormattedName, t); }
  int SetGender(const char* t) { return SetField(Gender, t); }
  int SetKind(const char* t) { return SetField(Kind, t); }
  int SetNames(const char* t) { return SetField(Names, t); }
  int SetNickName(const char* t) { return SetField(NickName, t); }
  int SetNote(const char* t) { return SetField(Note, t); }
  int SetOrganization(const char* t) { return SetField(Organization, t); }
  int SetRole(const char* t) { return SetField(Role, t); }
  int SetTitle(const char* t) { return SetField(Title, t); }
  int SetAnniversaryValue(const char* t) { return SetField(AnniversaryValue, t); }
  int SetAnniversaryAttribute(const char* t) { return SetField(AnniversaryAttribute, t); }
  int SetBirthDayValue(const char* t) { return SetField(BirthDayValue, t); }
  int SetBirthDayAttribute(const char* t) { return SetField(BirthDayAttribute, t); }
  int SetPhotoValue(const char* t) { return SetField(PhotoValue, t); }
  int SetPhotoAttribute(const char* t) { return SetField(PhotoAttribute, t); }
  int SetVCardVersion(const char* t) {
    VersionSet = true;
    return SetField(VCardVersion, t);
  }

  // The list groups: count setters resize the lists of the group together;
  // element setters replace item i (432 outside the list).
  int SetAddressCount(int n) { return ResizeGroup(n, AddressValue, AddressAttribute, nullptr); }
  int SetEMailCount(int n) { return ResizeGroup(n, EMailValue, EMailAttribute, nullptr); }
  int SetLanguageCount(int n) { return ResizeGroup(n, LanguageValue, LanguageAttribute, nullptr); }
  int SetPhoneNumberCount(int n) { return ResizeGroup(n, PhoneNumberValue, PhoneNumberAttribute, nullptr); }
  int SetCustomPropertyCount(int n) {
    return ResizeGroup(n, CustomPropertyName, CustomPropertyValue, &CustomPropertyAttribute);
  }
  int SetAddressValue(int i, const char* t) { return SetItem(AddressValue, i, t); }
  int SetAddressAttribute(int i, const char* t) { return SetItem(AddressAttribute, i, t); }
  int SetEMailValue(int i, const char* t) { return SetItem(EMailValue, i, t); }
  int SetEMailAttribute(int i, const char* t) { return SetItem(EMailAttribute, i, t); }
  int SetLanguageValue(int i, const char* t) { return SetItem(LanguageValue, i, t); }
  int SetLanguageAttribute(int i, const char* t) { return SetItem(LanguageAttribute, i, t); }
  int SetPhoneNumberValue(int i, const char* t) { return SetItem(PhoneNumberValue, i, t); }
  int SetPhoneNumberAttribute(int i, const char* t) { return SetItem(PhoneNumberAttribute, i, t); }
  int SetCustomPropertyName(int i, const char* t) { return SetItem(CustomPropertyName, i, t); }
  int SetCustomPropertyValue(int i, const char* t) { return SetItem(CustomPropertyValue, i, t); }
  int SetCustomPropertyAttribute(int i, const char* t) { return SetItem(CustomPropertyAttribute, i, t); }
  int AddressCount() const { return AddressValue.Count(); }
  int EMailCount() const { return EMailValue.Count(); }
  int LanguageCount() const { return LanguageValue.Count(); }
  int PhoneNumberCount() const { return PhoneNumberValue.Count(); }
  int CustomPropertyCount() const { return CustomPropertyName.Count(); }

  // ---- Address books -----------------------------------------------------------
  int AddressbookCount() const { return Addressbooks.Count(); }
  // 0 to the cap; the entries past a smaller count are deleted. 202 beyond
  // the cap, 200.
  int SetAddressbookCount(int n);
  // The entry at i, created (and the list grown to i + 1) on first access;
  // null for a negative index or one past the cap.
  VCardPropertyList* Addressbook(int i);
  // The value of name in entry i; "" where Addressbook gives null.
  const char* GetAddressbookValue(int i, const char* name);
  // 202 "Invalid Addressbook index" where Addressbook gives null.
  int SetAddressbookValue(int i, const char* name, const char* value);

  // ---- Event operations ---------------------------------------------------------
  virtual int FireContactDetails(const char* url, const char* status, const char* etag, const char* data);
  // The WebDAV level's own events are not raised by this engine.
  int FireDirList(const char*, const char*, const char*, int64_t, const char*, const char*) override { return 0; }
  // Raises no event: reads the response elements of a REPORT's answer while
  // it arrives (one ContactDetails each).
  int FireResourceProperties(const char* uri, const char* responseText) override;

  // ---- Fields ------------------------------------------------------------------------
  ByteString UID, FormattedName, Gender, Kind, Names, NickName, Note, Organization, Role, Title;
  ByteString AnniversaryValue, AnniversaryAttribute, BirthDayValue, BirthDayAttribute, PhotoValue, PhotoAttribute;
  ByteString Agent, Categories, Classification, GeoLocation, Logo, Mailer, PublicKey, RevisionTime, SortString, Sound,
      Timezone, ContactURL, XML;
  ByteString AddressLabels, IMPPs, Member, Related;
  PackedStringList AddressValue, AddressAttribute, EMailValue, EMailAttribute, LanguageValue, LanguageAttribute,
      PhoneNumberValue, PhoneNumberAttribute;
  PackedStringList CustomPropertyName, CustomPropertyValue, CustomPropertyAttribute;
  // The parameter texts of the properties the contact holds once without
  // an attribute member (FN;LANGUAGE=de, URL;TYPE=work), by name: read with
  // the value and written with it, whatever value it then has.
  CaseInsensitiveNameValueMap PropertyParams;
  ByteString ProductId;
  ByteString VCardVersion;
  ByteString ServerProductId, ServerVersion;
  // The VERSION of the vCard the contact was read from (empty for one the
  // host built), and whether the host set VCardVersion since: the writer's
  // VERSION is ReadVersion while it is set and VCardVersion was not.
  ByteString ReadVersion;
  bool VersionSet = false;
  // The lines of the vCard read without a value that no field holds
  // (X-EMPTY:), as read: written after the custom properties.
  ByteString ValuelessLines;
  ByteString ResponseStatus, VCardData, RawVCard;
  ByteString AddressbookHomeSet;
  CardDavQueryFilter ReportFilter;
  LazyPointerArray<VCardPropertyList> Addressbooks;
  // Not owned; null: ContactDetails is skipped.
  CardDavEventInterface* cardEvents = nullptr;
  dav_collections::StreamedReport Report;

 private:
  // ETag, ResponseStatus, VCardData, ServerProductId and ServerVersion
  // emptied (the resource state but the URL).
  void ClearResponseFields();
  int ResizeGroup(int n, PackedStringList& a, PackedStringList& b, PackedStringList* c);
  int SetItem(PackedStringList& list, int i, const char* text);
  int BuildMkcolBody(ByteString& out, const char* displayName, const char* description);
  int BuildReportBody(ByteString& out);
};

}  // namespace velquor

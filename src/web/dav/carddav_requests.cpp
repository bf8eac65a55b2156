// CardDavClientEngine: the requests. Bodies are written line by line with
// the prefixes of the namespace list; answers are read by path from a DOM
// of the response body, whatever prefixes the server used.
#include <cstring>

#include "foundation/core/result_codes.h"
#include "foundation/strings/text_utils.h"
#include "web/dav/carddav_client_engine.h"
#include "xml/xml_path_value_rewriter.h"

namespace velquor {

using dav_collections::LoadAnswer;


// ---- Bodies --------------------------------------------------------------------------

int CardDavClientEngine::BuildMkcolBody(ByteString& out, const char* displayName, const char* description) {
  // Both prefixes include their colon, which is why the formats below have none: with "D:" the
  // piece "<%sset>" becomes "<D:set>". The steps are chained on rc, so the first failure skips the
  // rest and is returned.
  ByteString d;
  ByteString c;
  int rc = GetDavPrefix(d);
  if (rc == kOk) rc = GetCardDavPrefix(c);
  if (rc == kOk) rc = dav_collections::BeginBody(*this, out, d.CStr(), "mkcol");
  if (rc == kOk) {
    // The arguments are in the order of the tags: the fifth is the CardDAV prefix for addressbook,
    // the others are the DAV prefix. RFC 6352 wants both collection and addressbook in the
    // resource type, or the server would make a plain folder.
    rc = out.AppendFormat(
        "<%sset>\r\n<%sprop>\r\n<%sresourcetype>\r\n<%scollection/>\r\n<%saddressbook/>\r\n</%sresourcetype>\r\n",
        d.CStr(), d.CStr(), d.CStr(), d.CStr(), c.CStr(), d.CStr());
  }
  // A null or empty name is left out altogether; the server then chooses what to show instead of
  // being given an empty displayname.
  if (rc == kOk && displayName != nullptr && *displayName != '\0') {
    rc = AppendXmlElement(out, d.CStr(), "displayname", displayName, nullptr);
  }
  if (rc == kOk && description != nullptr && *description != '\0') {
    rc = AppendXmlElement(out, c.CStr(), "addressbook-description", description, "xml:lang=\"en\"");
  }
  if (rc == kOk) rc = out.AppendFormat("</%sprop>\r\n</%sset>\r\n</%smkcol>\r\n", d.CStr(), d.CStr(), d.CStr());
  return rc;
}

int CardDavClientEngine::BuildReportBody(ByteString& out) {
  ByteString d;
  ByteString c;
  int rc = GetDavPrefix(d);
  if (rc == kOk) rc = GetCardDavPrefix(c);
  if (rc == kOk) rc = dav_collections::BeginBody(*this, out, c.CStr(), "addressbook-query");
  if (rc == kOk) rc = out.AppendFormat("<%sprop>\r\n<%sgetetag/>\r\n", d.CStr(), d.CStr());
  if (rc == kOk && ReportFilter.ReturnContactData != 0) rc = out.AppendFormat("<%saddress-data/>\r\n", c.CStr());
  if (rc == kOk) rc = out.AppendFormat("</%sprop>\r\n<%sfilter>\r\n", d.CStr(), c.CStr());
  // Writes one prop-filter. With a value it holds a text-match; without one it is an empty
  // element, which in RFC 6352 matches contacts that have the property at all. The name "TEL" with
  // "" so finds contacts with a telephone number, and with "555" those whose number matches 555.
  auto propFilter = [&](const char* name, const char* value) {
    ByteString attribute("name=\"");
    int r = AppendXmlMarkupEscaped(attribute, name);
    if (r == kOk) r = attribute.AppendChar('"');
    if (r != kOk) return r;
    if (*value == '\0') return AppendXmlElement(out, c.CStr(), "prop-filter", nullptr, attribute.CStr());
    r = out.AppendFormat("<%sprop-filter %s>\r\n", c.CStr(), attribute.CStr());
    if (r == kOk) r = AppendXmlElement(out, c.CStr(), "text-match", value, nullptr);
    if (r == kOk) r = out.AppendFormat("</%sprop-filter>\r\n", c.CStr());
    return r;
  };
  if (rc == kOk && !ReportFilter.UID.IsEmpty()) rc = propFilter("UID", ReportFilter.UID.CStr());
  if (rc == kOk && !ReportFilter.Property.IsEmpty()) {
    // Setting the property just stores the text, so it is split here, before the loop reads Names
    // and Values in step. A text that cannot be split ends the body with its error.
    rc = ReportFilter.Parse();
    for (int i = 0; rc == kOk && i < ReportFilter.Names.Count(); ++i) {
      rc = propFilter(ReportFilter.Names.GetItem(i), ReportFilter.Values.GetItem(i));
    }
  }
  if (rc == kOk) rc = out.AppendFormat("</%sfilter>\r\n", c.CStr());
  // The host's own XML goes in unescaped between the end of the filter and the end of the query.
  // It has to be made of whole elements whose prefixes are declared on the root.
  if (rc == kOk) rc = out.AppendString(ReportFilter.CustomFilter);
  if (rc == kOk) rc = out.AppendFormat("</%saddressbook-query>\r\n", c.CStr());
  return rc;
}

// ---- Answers -------------------------------------------------------------------------

int CardDavClientEngine::FireResourceProperties(const char*, const char* responseText) {
  // The engine reports responses of other requests here too. Outside Begin and End of a report
  // they are passed over, so a listing does not overwrite the current contact.
  if (!Report.Active()) return kOk;
  // The URL stays the request's while the answer arrives.
  ResetContactRecord();
  ClearResponseFields();
  const int rc = Report.ReadInto(*this, responseText, "address-data", VCardData, ETag, ETagUrl, ResponseStatus);
  if (rc != kOk) return rc;
  const ByteString& href = Report.Fields.href;
  // Without vCard data there is nothing to parse, but the host still learns of the contact through
  // the event, for instance when just ETags were asked for.
  if (VCardData.IsEmpty()) {
    FireContactDetails(href.CStr(), ResponseStatus.CStr(), ETag.CStr(), "");
    return kOk;
  }
  return ParseVCard(VCardData.CStr(), VCardData.Length(), href.CStr());
}

int CardDavClientEngine::ParseReportResponse(const char* url) {
  // Begin has to come before the held answer is read, since FireResourceProperties ignores
  // responses while no report is active. From there the path is the same as for an answer that
  // arrives from the server.
  int rc = SetOutOfMemoryText(Report.Begin(url));
  if (rc == kOk) rc = ReadHeldAnswer();
  rc = Report.End(*this, rc, TransferredData.IsEmpty(), "Addressbook is empty.");
  return rc == kOk && Report.Responses > 0 ? SetUrl(Report.Fields.href.CStr(), 0) : rc;
}

// ---- Discovery -----------------------------------------------------------------------

int CardDavClientEngine::ListAddressbooks(const char* url) {
  static const dav_collections::WantedProperty kWanted[] = {{"resourcetype", "DAV:"},
                                                            {"displayname", "DAV:"},
                                                            {"getctag", kCalendarServerNamespace},
                                                            {"addressbook-description", kCardDavNamespace},
                                                            {"max-resource-size", kCardDavNamespace}};
  // The last number is the length of kWanted and has to follow a change to that table. The names
  // in it are also the pair names that the address-book properties of the component look up.
  static const dav_collections::Discovery kWhat = {"addressbook-home-set", kCardDavNamespace, "addressbook", kWanted,
                                                   5};
  return dav_collections::Discover(*this, url, kWhat, AddressbookHomeSet, Addressbooks);
}

// ---- Address books ---------------------------------------------------------------

int CardDavClientEngine::CreateAddressbook(const char* url, const char* displayName, const char* description) {
  ClearResourceState();
  ByteString body;
  const int rc = BuildMkcolBody(body, displayName, description);
  if (rc != kOk) return SetOutOfMemoryText(rc);
  return SendDavXmlRequest(url, "MKCOL", body.CStr());
}

// The index runs from 0 to the count less one: with two address books 2 is refused, before a
// request is made.
int CardDavClientEngine::UpdateAddressbook(const char* url, int index) {
  ClearResourceState();
  if (index < 0 || index >= AddressbookCount()) return SetError(kCardDavBadArgument, "Invalid Addressbook index");
  VCardPropertyList* entry = Addressbook(index);
  if (entry == nullptr) return SetOutOfMemoryText(kOutOfMemory);
  // The engine's property list serves as the list of changes for the PATCH, so it is emptied
  // first, and again at the end whether or not the request succeeded. Entries left in it would be
  // sent along with the next one.
  SetPropertyCount(0);
  int rc = AddNamespace("I", kAppleICalNamespace);
  // An empty value adds no change, so a display name the host has cleared stays as it is on the
  // server.
  if (rc == kOk) rc = dav_collections::AddSetProperty(*this, "displayname", "", entry->GetValue("displayname"));
  if (rc == kOk) {
    rc = dav_collections::AddSetProperty(*this, "addressbook-description", kCardDavNamespace,
                                         entry->GetValue("addressbook-description"));
  }
  if (rc == kOk) rc = PatchProperties(url);
  SetPropertyCount(0);
  return rc;
}

int CardDavClientEngine::DeleteAddressbook(const char* url) {
  ClearResourceState();
  return DeleteResource(url);
}

// ---- Contacts ----------------------------------------------------------------------

int CardDavClientEngine::GetAddressbookReport(const char* url) {
  ResetContact();
  ByteString body;
  int rc = BuildReportBody(body);
  if (rc != kOk) return SetOutOfMemoryText(rc);
  // Depth is engine state that outlives this call. It is set aside for the query and put back
  // before the result is looked at, so a failed request restores it too.
  const int32_t depth = Depth;
  Depth = 2;
  // The answer is read while it arrives, one response element at a time.
  rc = SetOutOfMemoryText(Report.Begin(url));
  if (rc == kOk) rc = SendDavXmlRequest(url, "REPORT", body.CStr());
  Depth = depth;
  // End runs after a failure as well, because it is what makes the report inactive. An empty
  // answer raises an error event but returns kOk with no responses, so the URL below is left
  // alone.
  rc = Report.End(*this, rc, DecodedBytes == 0, "Addressbook is empty.");
  // The URL of the last contact, as after reading one.
  return rc == kOk && Report.Responses > 0 ? SetUrl(Report.Fields.href.CStr(), 0) : rc;
}

int CardDavClientEngine::GetAddressbookOptions(const char* url) {
  ResetContact();
  return dav_collections::SendOptions(*this, url);
}

int CardDavClientEngine::GetContact(const char* url) {
  ResetContact();
  int rc = GetResource(url);
  if (rc != kOk) return rc;
  // (GetResource kept the ETag and Last-Modified of the object read, for
  // the condition of its update.)
  rc = VCardData.Assign(TransferredData.CStr());
  if (rc != kOk) return SetOutOfMemoryText(rc);
  rc = ParseVCard(VCardData.CStr(), VCardData.Length(), URL.CStr());
  if (rc != kOk) return rc;
  // The raw text is kept last, once parsing has succeeded. PutContact sends it in place of a newly
  // written vCard, so an unchanged contact goes back exactly as it came.
  return SetOutOfMemoryText(RawVCard.Assign(TransferredData.Data(), TransferredData.Length()));
}

int CardDavClientEngine::PutContact(const char* url) {
  // Only a change of the object read may replace it: its ETag (or date)
  // as the condition, If-None-Match for a new one (RFC 6352 section
  // 6.3.2); the server's 412 is the result.
  ByteString condition;
  // The condition and the held object are both taken before ClearResourceState, which would
  // otherwise clear what they are made from.
  HeldObject held;
  int rc = AppendWriteCondition(condition, url, true, true, false);
  if (rc == kOk) rc = SaveHeldObject(held);
  if (rc != kOk) return SetOutOfMemoryText(rc);
  ClearResourceState();
  ByteString body;
  rc = RawVCard.IsEmpty() ? WriteVCard(body, false) : body.CopyFrom(RawVCard);
  if (rc == kOk) rc = dav_collections::PutText(*this, url, "text/vcard", body, condition);
  // This is told the result of the write and runs after a failure too; the error of the write
  // itself takes precedence over one from here.
  const int kept = KeepHeldObjectAfterWrite(held, url, rc, true);
  return SetOutOfMemoryText(rc != kOk ? rc : kept);
}

int CardDavClientEngine::DeleteContact(const char* url) { return DeleteResource(url); }

int CardDavClientEngine::CopyContact(const char* source, const char* destination) {
  int rc = EnsureDavNamespace();
  if (rc == kOk) rc = EnsureCardDavNamespace();
  return rc == kOk ? CopyOrMoveResource("COPY", source, destination) : rc;
}

int CardDavClientEngine::MoveContact(const char* source, const char* destination) {
  int rc = EnsureDavNamespace();
  if (rc == kOk) rc = EnsureCardDavNamespace();
  return rc == kOk ? CopyOrMoveResource("MOVE", source, destination) : rc;
}

int CardDavClientEngine::CustomRequest(const char* method, const char* url, const char* body) {
  ResetContact();
  return SendCustomRequest(method, url, body);
}

int CardDavClientEngine::ImportVcf(const char* text) {
  // The reader appends the list entries and leaves the properties the text
  // lacks: it reads into an empty contact, as GetContact does, so that
  // nothing of the contact before stays behind.
  ResetContact();
  int rc = VCardData.Assign(text != nullptr ? text : "");
  if (rc != kOk) return SetOutOfMemoryText(rc);
  rc = ParseVCard(VCardData.CStr(), VCardData.Length(), URL.CStr());
  if (rc != kOk) return rc;
  return SetOutOfMemoryText(RawVCard.Assign(text != nullptr ? text : ""));
}

}  // namespace velquor

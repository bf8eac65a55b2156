// CardDavClientEngine: the requests. Bodies are written line by line with
// the prefixes of the namespace list; answers are read by path from a DOM
// of the response body, whatever prefixes the server used.
#include <cstring>

#include "foundation/core/result_codes.h"
#include "foundation/strings/text_utils.h"
#include "web/dav/carddav_client_engine.h"
#include "xml/xml_path_value_rewriter.h"

namespace velquor {

namespace {

constexpr const char* kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";

// The text of prop/<name> in the first propstat of the response at
// `response` that has it, and that propstat's status; "" for both when none
// has it.
const char* FindProp(XmlDomReader& reader, const char* response, const char* name, ByteString* status) {
  ByteString path;
  const int propstats = DavXmlPath::ChildElementCount(reader, response);
  for (int k = 1; k <= propstats; ++k) {
    if (path.Format("%s/[%d]", response, k) != kOk || !DavXmlPath::Select(reader, path.CStr())) continue;
    if (std::strcmp(reader.parser.Document().GetLocalName(), "propstat") != 0) continue;
    if (path.Format("%s/[%d]/prop/%s", response, k, name) != kOk || !DavXmlPath::Select(reader, path.CStr())) continue;
    if (status != nullptr) {
      ByteString statusPath;
      if (statusPath.Format("%s/[%d]/status", response, k) != kOk) return "";
      status->Assign(DavXmlPath::GetText(reader, statusPath.CStr()));
      if (!DavXmlPath::Select(reader, path.CStr())) return "";
    }
    return reader.parser.Document().GetText();
  }
  return "";
}

bool HasScheme(const char* href) {
  const char* colon = std::strstr(href, "://");
  if (colon == nullptr || colon == href) return false;
  for (const char* p = href; p < colon; ++p) {
    const char c = *p;
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
                    c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

// ---- URLs ------------------------------------------------------------------------

int CardDavClientEngine::BuildUrl(const char* base, const char* path, ByteString& out) {
  base = base != nullptr ? base : "";
  path = path != nullptr ? path : "";
  const char* scheme = std::strstr(base, "://");
  const char* authority = scheme != nullptr ? scheme + 3 : base;
  const char* slash = std::strchr(authority, '/');
  if (slash == nullptr) {
    ByteString text;
    text.Format("Invalid URL: %s", base);
    return SetError(kCardDavBadArgument, text.CStr());
  }
  // The href stays as the server encoded it: decoding would turn "%2B" or
  // "+" into other bytes and "%20" into a blank in the URL of the request.
  ByteString url;
  int rc = url.Assign(base, static_cast<int>(slash - base));
  if (rc == kOk && *path != '/') rc = url.AppendChar('/');
  if (rc == kOk) rc = url.AppendText(path);
  if (rc == kOk) rc = out.CopyFrom(url);
  return SetOutOfMemoryText(rc);
}

int CardDavClientEngine::ResolveHref(const char* base, const char* href, ByteString& out) {
  href = href != nullptr ? href : "";
  if (*href == '/') return BuildUrl(base, href, out);
  if (*href == '\0' || HasScheme(href)) return SetOutOfMemoryText(out.Assign(href));
  // A relative reference: against the folder of the base's path.
  base = base != nullptr ? base : "";
  const char* scheme = std::strstr(base, "://");
  const char* authority = scheme != nullptr ? scheme + 3 : base;
  const char* pathStart = std::strchr(authority, '/');
  if (pathStart == nullptr) return BuildUrl(base, href, out);
  const char* query = std::strpbrk(pathStart, "?#");
  const char* pathEnd = query != nullptr ? query : pathStart + std::strlen(pathStart);
  const char* lastSlash = pathEnd;
  while (lastSlash > pathStart && lastSlash[-1] != '/') --lastSlash;
  ByteString url;
  int rc = url.Assign(base, static_cast<int>(lastSlash - base));
  if (rc == kOk) rc = url.AppendText(href);
  if (rc == kOk) rc = out.CopyFrom(url);
  return SetOutOfMemoryText(rc);
}

// ---- Bodies --------------------------------------------------------------------------

int CardDavClientEngine::BuildMkcolBody(ByteString& out, const char* displayName, const char* description) {
  ByteString d;
  ByteString c;
  out.Clear();
  int rc = GetDavPrefix(d);
  if (rc == kOk) rc = GetCardDavPrefix(c);
  if (rc == kOk) rc = out.AppendText(kXmlDeclaration);
  if (rc == kOk) rc = out.AppendFormat("<%smkcol", d.CStr());
  if (rc == kOk) rc = AppendNamespaceDeclarations(out);
  if (rc == kOk) {
    rc = out.AppendFormat(
        ">\r\n<%sset>\r\n<%sprop>\r\n<%sresourcetype>\r\n<%scollection/>\r\n<%saddressbook/>\r\n</%sresourcetype>\r\n",
        d.CStr(), d.CStr(), d.CStr(), d.CStr(), c.CStr(), d.CStr());
  }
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
  out.Clear();
  int rc = GetDavPrefix(d);
  if (rc == kOk) rc = GetCardDavPrefix(c);
  if (rc == kOk) rc = out.AppendText(kXmlDeclaration);
  if (rc == kOk) rc = out.AppendFormat("<%saddressbook-query", c.CStr());
  if (rc == kOk) rc = AppendNamespaceDeclarations(out);
  if (rc == kOk) rc = out.AppendFormat(">\r\n<%sprop>\r\n<%sgetetag/>\r\n", d.CStr(), d.CStr());
  if (rc == kOk && ReportFilter.ReturnContactData != 0) rc = out.AppendFormat("<%saddress-data/>\r\n", c.CStr());
  if (rc == kOk) rc = out.AppendFormat("</%sprop>\r\n<%sfilter>\r\n", d.CStr(), c.CStr());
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
    rc = ReportFilter.Parse();
    for (int i = 0; rc == kOk && i < ReportFilter.Names.Count(); ++i) {
      rc = propFilter(ReportFilter.Names.GetItem(i), ReportFilter.Values.GetItem(i));
    }
  }
  if (rc == kOk) rc = out.AppendFormat("</%sfilter>\r\n", c.CStr());
  if (rc == kOk) rc = out.AppendString(ReportFilter.CustomFilter);
  if (rc == kOk) rc = out.AppendFormat("</%saddressbook-query>\r\n", c.CStr());
  return rc;
}

// ---- Answers -------------------------------------------------------------------------

int CardDavClientEngine::LoadAnswer(XmlDomReader& reader) {
  const int rc = DavXmlPath::Load(reader, TransferredData.Data(), TransferredData.Length());
  return rc == kOk ? kOk : SetError(rc, reader.lastErrorText.CStr());
}

int CardDavClientEngine::ParseReportResponse(const char* url) {
  if (TransferredData.IsEmpty()) {
    FireError(kDavEmptyCollection, "Addressbook is empty.");
    return kOk;
  }
  XmlDomReader reader;
  int rc = LoadAnswer(reader);
  if (rc != kOk) return rc;
  if (reader.SetXPath("/[1]") != kOk) return SetError(reader.lastErrorCode, reader.lastErrorText.CStr());
  if (std::strstr(reader.parser.Document().GetQualifiedName(), "multistatus") == nullptr) {
    return SetError(kDavUnrecognizedReport, "Unrecognized response.");
  }
  const int n = reader.ChildCount();
  ByteString path;
  ByteString href;
  ByteString status;
  for (int i = 1; i <= n; ++i) {
    ResetContact();
    rc = path.Format("/multistatus/[%d]", i);
    if (rc != kOk) break;
    rc = ResolveHref(url, DavXmlPath::GetPathText(reader, path.CStr(), "/href"), href);
    if (rc == kOk) rc = SetUrl(href.CStr(), 0);
    if (rc != kOk) break;
    status.Clear();
    ByteString etagStatus;
    rc = VCardData.Assign(FindProp(reader, path.CStr(), "address-data", &status));
    if (rc == kOk) rc = ETag.Assign(FindProp(reader, path.CStr(), "getetag", &etagStatus));
    if (rc == kOk && status.IsEmpty()) rc = status.CopyFrom(etagStatus);
    if (rc == kOk && status.IsEmpty()) rc = status.Assign(DavXmlPath::GetPathText(reader, path.CStr(), "/status"));
    if (rc == kOk) rc = ResponseStatus.CopyFrom(status);
    if (rc != kOk) break;
    if (VCardData.IsEmpty()) {
      FireContactDetails(URL.CStr(), ResponseStatus.CStr(), ETag.CStr(), "");
    } else {
      rc = ParseVCard(VCardData.CStr(), VCardData.Length());
      if (rc != kOk) return rc;
    }
    ProcessEvents();
  }
  return SetOutOfMemoryText(rc);
}

// ---- Discovery -----------------------------------------------------------------------

int CardDavClientEngine::Discover(const char* url) {
  // 1. The principal.
  SetPropertyCount(0);
  int rc = SetPropertyCount(1);
  if (rc == kOk) rc = SetPropertyName(0, "current-user-principal");
  if (rc == kOk) rc = FindProperties(url);
  if (rc != kOk) return rc;
  ByteString principalHref;
  {
    XmlDomReader reader;
    if ((rc = LoadAnswer(reader)) != kOk) return rc;
    rc = principalHref.Assign(
        FindProp(reader, "/multistatus/response", "current-user-principal/href", nullptr));
  }
  // 2. The address-book home set of the principal.
  ByteString principalUrl;
  if (rc == kOk) rc = BuildUrl(url, principalHref.CStr(), principalUrl);
  if (rc == kOk) rc = SetPropertyCount(0);
  if (rc == kOk) rc = SetPropertyCount(1);
  if (rc == kOk) rc = SetPropertyName(0, "addressbook-home-set");
  if (rc == kOk) rc = SetPropertyNamespaceUri(0, kCardDavNamespace);
  if (rc == kOk) rc = FindProperties(principalUrl.CStr());
  if (rc != kOk) return rc;
  ByteString homeHref;
  {
    XmlDomReader reader;
    if ((rc = LoadAnswer(reader)) != kOk) return rc;
    rc = homeHref.Assign(FindProp(reader, "/multistatus/response", "addressbook-home-set/href", nullptr));
  }
  if (rc == kOk) rc = BuildUrl(url, homeHref.CStr(), AddressbookHomeSet);
  if (rc != kOk) return SetOutOfMemoryText(rc);
  // 3. The members of the home set, always with the default properties.
  SetNamespaceCount(0);
  SetPropertyCount(0);
  struct Wanted {
    const char* name;
    const char* uri;
  };
  static const Wanted kWanted[] = {{"resourcetype", "DAV:"},
                                   {"displayname", "DAV:"},
                                   {"getctag", kCalendarServerNamespace},
                                   {"addressbook-description", kCardDavNamespace},
                                   {"max-resource-size", kCardDavNamespace}};
  rc = SetPropertyCount(5);
  for (int i = 0; rc == kOk && i < 5; ++i) {
    rc = SetPropertyName(i, kWanted[i].name);
    if (rc == kOk) rc = SetPropertyNamespaceUri(i, kWanted[i].uri);
  }
  Depth = 2;
  if (rc == kOk) rc = FindProperties(AddressbookHomeSet.CStr());
  if (rc != kOk) return rc;
  // 4. The address books among them.
  return ReadAddressbooks(url);
}

int CardDavClientEngine::ReadAddressbooks(const char* url) {
  Addressbooks.Clear();
  XmlDomReader reader;
  int rc = LoadAnswer(reader);
  if (rc != kOk) return rc;
  if (!DavXmlPath::Select(reader, "/multistatus")) {
    return SetError(kCardDavBadArgument, "Invalid response received");
  }
  const int m = reader.ChildCount();
  ByteString path;
  ByteString href;
  for (int r = 1; rc == kOk && r <= m; ++r) {
    rc = path.Format("/multistatus/[%d]", r);
    if (rc != kOk) break;
    if (!DavXmlPath::Select(reader, path.CStr()) ||
        std::strcmp(reader.parser.Document().GetLocalName(), "response") != 0) {
      continue;
    }
    const int propstats = reader.ChildCount();
    bool addressbook = false;
    ByteString probe;
    for (int k = 1; !addressbook && k <= propstats; ++k) {
      if (probe.Format("%s/[%d]/prop/resourcetype/addressbook", path.CStr(), k) != kOk) break;
      addressbook = DavXmlPath::Select(reader, probe.CStr());
    }
    if (!addressbook) continue;
    if (Addressbooks.Count() >= kMaxAddressbooks) break;
    VCardPropertyList* entry = Addressbooks.AppendNew();
    if (entry == nullptr) return SetOutOfMemoryText(kOutOfMemory);
    rc = ResolveHref(url, DavXmlPath::GetPathText(reader, path.CStr(), "/href"), href);
    if (rc == kOk) rc = entry->Add("href", href.CStr());
    // The leaf properties of the propstats that found them.
    for (int k = 1; rc == kOk && k <= propstats; ++k) {
      ByteString prop;
      rc = prop.Format("%s/[%d]", path.CStr(), k);
      if (rc != kOk || !DavXmlPath::Select(reader, prop.CStr())) continue;
      if (std::strcmp(reader.parser.Document().GetLocalName(), "propstat") != 0) continue;
      ByteString status;
      ByteString statusPath;
      if (statusPath.Format("%s/status", prop.CStr()) != kOk) break;
      status.Assign(DavXmlPath::GetText(reader, statusPath.CStr()));
      if (!status.IsEmpty() && std::strstr(status.CStr(), " 2") == nullptr) continue;
      rc = prop.AppendText("/prop");
      const int leaves = rc == kOk ? DavXmlPath::ChildElementCount(reader, prop.CStr()) : 0;
      for (int c = 1; rc == kOk && c <= leaves; ++c) {
        ByteString leaf;
        rc = leaf.Format("%s/[%d]", prop.CStr(), c);
        if (rc != kOk || !DavXmlPath::Select(reader, leaf.CStr()) || reader.ChildCount() > 0) continue;
        XmlCompactDom& dom = reader.parser.Document();
        rc = entry->Add(dom.GetLocalName(), dom.GetText());
      }
    }
  }
  return SetOutOfMemoryText(rc);
}

int CardDavClientEngine::ListAddressbooks(const char* url) {
  // The property list (all six columns) and Depth are the host's: kept
  // aside and put back whatever happens.
  PackedStringList* columns[] = {&PropertyNames,    &PropertyValues,        &PropertyOperations,
                                 &PropertyStatuses, &PropertyNamespaceUris, &PropertyAttrs};
  PackedStringList saved[6];
  for (int i = 0; i < 6; ++i) {
    if (saved[i].CopyFrom(*columns[i]) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  }
  const int32_t depth = Depth;
  const int rc = Discover(url);
  Depth = depth;
  for (int i = 0; i < 6; ++i) columns[i]->CopyFrom(saved[i]);
  return rc;
}

// ---- Address books ---------------------------------------------------------------

int CardDavClientEngine::CreateAddressbook(const char* url, const char* displayName, const char* description) {
  ClearResourceState();
  ByteString body;
  const int rc = BuildMkcolBody(body, displayName, description);
  if (rc != kOk) return SetOutOfMemoryText(rc);
  return SendDavXmlRequest(url, "MKCOL", body.CStr());
}

int CardDavClientEngine::UpdateAddressbook(const char* url, int index) {
  ClearResourceState();
  if (index < 0 || index >= AddressbookCount()) return SetError(kCardDavBadArgument, "Invalid Addressbook index");
  VCardPropertyList* entry = Addressbook(index);
  if (entry == nullptr) return SetOutOfMemoryText(kOutOfMemory);
  SetPropertyCount(0);
  int rc = AddNamespace("I", kAppleICalNamespace);
  auto add = [&](const char* name, const char* uri) -> int {
    const char* value = entry->GetValue(name);
    if (*value == '\0') return kOk;
    const int n = PropertyCount();
    int r = SetPropertyCount(n + 1);
    if (r == kOk) r = SetPropertyName(n, name);
    if (r == kOk) r = SetPropertyNamespaceUri(n, uri);
    if (r == kOk) r = SetPropertyOperation(n, kDavOperationSet);
    if (r == kOk) r = SetPropertyValue(n, value);
    return r;
  };
  if (rc == kOk) rc = add("displayname", "");
  if (rc == kOk) rc = add("addressbook-description", kCardDavNamespace);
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
  const int32_t depth = Depth;
  Depth = 2;
  rc = SendDavXmlRequest(url, "REPORT", body.CStr());
  Depth = depth;
  return rc == kOk ? ParseReportResponse(url) : rc;
}

int CardDavClientEngine::GetAddressbookOptions(const char* url) {
  ResetContact();
  ParseMultistatus = 0;
  ByteString headers;
  int rc = AppendCommonHeaders(headers);
  if (rc == kOk) rc = HttpClientEngine::SetOtherHeaders(headers.CStr());
  if (rc == kOk) rc = SetUrl(url, 0);
  if (rc == kOk) rc = SetHttpMethod("OPTIONS");
  if (rc == kOk) rc = PerformAction(kHttpGet);
  SetHttpMethod("");
  return rc;
}

int CardDavClientEngine::GetContact(const char* url) {
  ResetContact();
  int rc = GetResource(url);
  if (rc != kOk) return rc;
  rc = VCardData.Assign(TransferredData.CStr());
  if (rc != kOk) return SetOutOfMemoryText(rc);
  rc = ParseVCard(VCardData.CStr(), VCardData.Length());
  if (rc != kOk) return rc;
  return SetOutOfMemoryText(RawVCard.Assign(TransferredData.Data(), TransferredData.Length()));
}

int CardDavClientEngine::PutContact(const char* url) {
  ClearResourceState();
  int rc = SetContentType("text/vcard");
  if (rc == kOk) rc = HttpClientEngine::SetOtherHeaders(DavOtherHeaders.CStr());
  ParseMultistatus = 0;
  ByteString body;
  if (rc == kOk) rc = RawVCard.IsEmpty() ? WriteVCard(body, false) : body.CopyFrom(RawVCard);
  if (rc == kOk) rc = PostData.CopyFrom(body);
  if (rc != kOk) return SetOutOfMemoryText(rc);
  rc = Put(url);
  PostData.Clear();
  return rc == kOk ? ReadETagHeader() : rc;
}

int CardDavClientEngine::DeleteContact(const char* url) {
  const int rc = DeleteResource(url);
  return rc == kOk ? ReadETagHeader() : rc;
}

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
  int rc = VCardData.Assign(text != nullptr ? text : "");
  if (rc != kOk) return SetOutOfMemoryText(rc);
  rc = ParseVCard(VCardData.CStr(), VCardData.Length());
  if (rc != kOk) return rc;
  return SetOutOfMemoryText(RawVCard.Assign(text != nullptr ? text : ""));
}

}  // namespace velquor

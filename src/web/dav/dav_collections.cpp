// The shared pieces of the CardDAV and CalDAV engines: prefixes, the body
// element writer, URLs from hrefs, answers read by path, discovery.
#include "web/dav/dav_collections.h"

#include <cstring>

#include "foundation/core/result_codes.h"
#include "xml/xml_path_value_rewriter.h"

namespace velquor {
namespace dav_collections {

namespace {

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

// iCalendar and vCard lines end in CR LF (RFC 5545 section 3.1, RFC 6350
// section 3.2). An answer that writes them raw in its XML reaches the
// document with LFs, as XML's line-end normalisation makes them: each LF
// gets its CR back, so that the object reads as a GET of it gives it.
int RestoreCrLf(ByteString& text) {
  const char* data = text.CStr();
  const int length = text.Length();
  const char* lone = nullptr;
  // Looks for the first LF without a CR before it. An LF as the very first byte counts as one, and
  // testing for p == data first keeps p[-1] from reading ahead of the buffer.
  for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '\n', data + length - p))) != nullptr; ++p) {
    if (p == data || p[-1] != '\r') {
      lone = p;
      break;
    }
  }
  // A text whose line ends are already complete is left untouched, without a copy being made.
  if (lone == nullptr) return kOk;
  ByteString restored;
  int rc = restored.AppendBytes(data, static_cast<int>(lone - data));
  for (const char* p = lone; rc == kOk && p < data + length; ++p) {
    // The test looks at the source and not at what has been written, so mixed line ends come out
    // right: "A\nB\r\n" becomes "A\r\nB\r\n", with one CR added and the existing one kept single.
    if (*p == '\n' && (p == data || p[-1] != '\r')) rc = restored.AppendChar('\r');
    if (rc == kOk) rc = restored.AppendChar(*p);
  }
  return rc == kOk ? text.CopyFrom(restored) : rc;
}

// Appends one property to the engine's request list. The old count n is the index of the new
// element, so the list has to be grown before its name and namespace are set.
int AskFor(WebDavClientEngine& engine, const char* name, const char* uri) {
  const int n = engine.PropertyCount();
  int rc = engine.SetPropertyCount(n + 1);
  if (rc == kOk) rc = engine.SetPropertyName(n, name);
  if (rc == kOk) rc = engine.SetPropertyNamespaceUri(n, uri);
  return rc;
}

}  // namespace

int ConfigPropertyAttribute(WebDavClientEngine& engine, const ConfigSetting& setting, const char*& result,
                            CaseInsensitiveNameValueMap& params, ByteString& raw) {
  const char* name = setting.indexText.CStr();
  if (*name == '\0') return engine.SetError(kDavBadArgument, "A property name is required.");
  if (setting.isQuery) return engine.ReturnConfigValue(result, params.GetValue(name));
  // A changed parameter makes the kept raw text out of date, so it is dropped, and dropped before
  // the write, which may fail. A query returns above and leaves it alone.
  raw.Clear();
  return engine.SetOutOfMemoryText(params.SetValue(name, setting.value.CStr()));
}

// Splits "NAME=value,NAME=value" into two lists whose elements belong together by index.
// "EMAIL=joe,TEL" gives the names EMAIL and TEL with the values "joe" and "". Both lists are
// emptied first, so a null or empty text leaves them empty.
int ParseFilterPairs(const char* text, PackedStringList& names, PackedStringList& values, bool skipControlAfterComma) {
  names.Clear();
  values.Clear();
  int rc = kOk;
  const char* p = text != nullptr ? text : "";
  while (rc == kOk && *p != '\0') {
    const char* comma = std::strchr(p, ',');
    const char* end = comma != nullptr ? comma : p + std::strlen(p);
    // The search for "=" ends at the comma, so a name without a value does not take the one of the
    // next pair. The first "=" divides: "A=b=c" is the name A with the value "b=c".
    const char* equals = static_cast<const char*>(std::memchr(p, '=', static_cast<size_t>(end - p)));
    const char* valueStart = equals != nullptr ? equals + 1 : end;
    rc = names.AppendBytes(p, static_cast<int>((equals != nullptr ? equals : end) - p));
    if (rc == kOk) rc = values.AppendBytes(valueStart, static_cast<int>(end - valueStart));
    // Without a comma this was the last pair. After a trailing comma the loop condition ends the
    // work instead, so "A=b," adds no empty second pair.
    if (comma == nullptr) break;
    p = comma + 1;
    while (skipControlAfterComma && *p != '\0' && static_cast<signed char>(*p) < 32) ++p;
  }
  return rc;
}

// Writes the prefix, with its colon, for elements of namespace uri. Entries for the default
// namespace are passed over, since these bodies write prefixed names. So is an entry equal to the
// fallback, which lets a later entry with a prefix of its own win: with "C" and then "card" listed
// for the uri and the fallback "C", the result is "card:".
int AppendPrefix(WebDavClientEngine& engine, ByteString& out, const char* uri, const char* fallback) {
  for (int i = 0; i < engine.NamespaceCount(); ++i) {
    const char* prefix = engine.NamespacePrefixes.GetItem(i);
    if (std::strcmp(engine.NamespaceUris.GetItem(i), uri) != 0 || *prefix == '\0' ||
        std::strcmp(prefix, "xmlns") == 0 || std::strcmp(prefix, fallback) == 0) {
      continue;
    }
    const int rc = out.AppendText(prefix);
    return rc == kOk ? out.AppendChar(':') : rc;
  }
  const int rc = out.AppendText(fallback);
  return rc == kOk ? out.AppendChar(':') : rc;
}

// Sees to it that uri has a prefix that AppendPrefix can write. A missing namespace is added, and
// one held as the default is given the prefix; an entry that already has a real prefix keeps it,
// even if it differs from the one asked for.
int EnsureNamespace(WebDavClientEngine& engine, const char* uri, const char* prefix) {
  const int at = engine.NamespaceUris.IndexOf(uri, 0);
  if (at < 0) return engine.AddNamespace(prefix, uri);
  const char* held = engine.NamespacePrefixes.GetItem(at);
  if (*held == '\0' || std::strcmp(held, "xmlns") == 0) return engine.SetNamespacePrefix(at, prefix);
  return kOk;
}

// Each declaration starts with a blank, because the text goes into a start tag that is still open,
// right after the element name or another declaration.
int AppendDeclarations(WebDavClientEngine& engine, ByteString& out) {
  int rc = kOk;
  for (int i = 0; rc == kOk && i < engine.NamespaceCount(); ++i) {
    const char* prefix = engine.NamespacePrefixes.GetItem(i);
    // An empty prefix and the word "xmlns" both stand for the default namespace, as in
    // AppendPrefix and EnsureNamespace; the three tests have to agree.
    if (*prefix == '\0' || std::strcmp(prefix, "xmlns") == 0) {
      rc = out.AppendText(" xmlns=\"");
    } else {
      rc = out.AppendFormat(" xmlns:%s=\"", prefix);
    }
    if (rc == kOk) rc = AppendXmlMarkupEscaped(out, engine.NamespaceUris.GetItem(i));
    if (rc == kOk) rc = out.AppendChar('"');
  }
  return rc;
}

// Leaves the tag open, without its ">". The caller decides how it ends: BeginBody adds the
// namespace declarations first, and AppendXmlElement closes it with "/>" when there is no value.
int AppendStartTag(ByteString& out, const char* prefix, const char* name, const char* attributes) {
  int rc = out.AppendChar('<');
  if (rc == kOk) rc = out.AppendText(prefix != nullptr ? prefix : "");
  if (rc == kOk) rc = out.AppendText(name != nullptr ? name : "");
  if (rc == kOk && attributes != nullptr && *attributes != '\0') {
    // The attributes may come with or without a leading blank; one is added just where it is
    // lacking, so that the name and the first attribute do not run together.
    if (*attributes != ' ') rc = out.AppendChar(' ');
    if (rc == kOk) rc = out.AppendText(attributes);
  }
  return rc;
}

// Declares the namespaces on the root element, where they hold for the whole body. Elements
// written later can therefore use the prefixes without declaring them again.
int BeginBody(WebDavClientEngine& engine, ByteString& out, const char* prefix, const char* root) {
  out.Clear();
  int rc = out.AppendText("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n");
  if (rc == kOk) rc = AppendStartTag(out, prefix, root, nullptr);
  if (rc == kOk) rc = engine.AppendNamespaceDeclarations(out);
  return rc == kOk ? out.AppendText(">\r\n") : rc;
}

// Writes one element on a line of its own. The prefix "D:", the name "displayname" and the value
// "A&B" give <D:displayname>A&amp;B</D:displayname>; a null or empty value gives <D:displayname/>.
int AppendXmlElement(ByteString& out, const char* prefix, const char* name, const char* value,
                     const char* attributes) {
  int rc = AppendStartTag(out, prefix, name, attributes);
  if (rc != kOk) return rc;
  if (value == nullptr || *value == '\0') return out.AppendText("/>\r\n");
  rc = out.AppendChar('>');
  // Text, never markup: a value cannot add elements to the body.
  if (rc == kOk) rc = AppendXmlMarkupEscaped(out, value);
  if (rc == kOk) rc = out.AppendFormat("</%s%s>\r\n", prefix != nullptr ? prefix : "", name != nullptr ? name : "");
  return rc;
}

// Puts path in place of the whole path of base: "host/dav/me" with "/books/" gives "host/books/".
// An empty path gives the root of the host, "host/".
int BuildUrl(WebDavClientEngine& engine, const char* base, const char* path, ByteString& out) {
  base = base != nullptr ? base : "";
  path = path != nullptr ? path : "";
  const char* scheme = std::strstr(base, "://");
  const char* authority = scheme != nullptr ? scheme + 3 : base;
  const char* slash = std::strchr(authority, '/');
  // The base needs a "/" after its host, since that is where it is cut. A base without one is
  // refused with an error that quotes it.
  if (slash == nullptr) {
    ByteString text;
    text.Format("Invalid URL: %s", base);
    return engine.SetError(kDavBadArgument, text.CStr());
  }
  // The href stays as the server encoded it: decoding would turn "%2B" or
  // "+" into other bytes and "%20" into a blank in the URL of the request.
  ByteString url;
  int rc = url.Assign(base, static_cast<int>(slash - base));
  if (rc == kOk && *path != '/') rc = url.AppendChar('/');
  if (rc == kOk) rc = url.AppendText(path);
  // The URL is built apart and copied at the end, so out may be the very string that base or path
  // points into.
  if (rc == kOk) rc = out.CopyFrom(url);
  return engine.SetOutOfMemoryText(rc);
}

// Turns an href of an answer into a URL. One that starts with "/" replaces the path of the base,
// one with a scheme is taken as it stands, and an empty one stays empty. Anything else is relative
// to the folder of the base: "host/dav/book?a/b" with "1.vcf" gives "host/dav/1.vcf".
int ResolveHref(WebDavClientEngine& engine, const char* base, const char* href, ByteString& out) {
  href = href != nullptr ? href : "";
  if (*href == '/') return BuildUrl(engine, base, href, out);
  if (*href == '\0' || HasScheme(href)) return engine.SetOutOfMemoryText(out.Assign(href));
  // A relative reference: against the folder of the base's path.
  base = base != nullptr ? base : "";
  const char* scheme = std::strstr(base, "://");
  const char* authority = scheme != nullptr ? scheme + 3 : base;
  const char* pathStart = std::strchr(authority, '/');
  if (pathStart == nullptr) return BuildUrl(engine, base, href, out);
  // The query and fragment are cut off before the last "/" is looked for, as a slash inside them
  // does not belong to the path.
  const char* query = std::strpbrk(pathStart, "?#");
  const char* pathEnd = query != nullptr ? query : pathStart + std::strlen(pathStart);
  const char* lastSlash = pathEnd;
  while (lastSlash > pathStart && lastSlash[-1] != '/') --lastSlash;
  ByteString url;
  int rc = url.Assign(base, static_cast<int>(lastSlash - base));
  if (rc == kOk) rc = url.AppendText(href);
  if (rc == kOk) rc = out.CopyFrom(url);
  return engine.SetOutOfMemoryText(rc);
}

// Opens a report: from here until End the engine's responses are read as its contacts. It is
// active even if the copy of the URL fails, so a caller has to reach End in that case too.
int StreamedReport::Begin(const char* requestUrl) {
  active_ = true;
  Responses = 0;
  Fields.href.Clear();
  return url_.Assign(requestUrl != nullptr ? requestUrl : "");
}

// Reads one response element, handed over as a text of its own, and copies its parts into the
// caller's strings. Fields keeps them as well, so after the last response its href is still there
// for the engine's URL.
int StreamedReport::ReadInto(WebDavClientEngine& engine, const char* responseText, const char* dataName,
                             ByteString& data, ByteString& etag, ByteString& etagUrl, ByteString& status) {
  int rc = DavXmlPath::Load(reader_, responseText, static_cast<int>(std::strlen(responseText)));
  if (rc != kOk) return engine.SetError(rc, reader_.lastErrorText.CStr());
  if (!DavXmlPath::Select(reader_, "/[1]")) return engine.SetError(reader_.lastErrorCode, reader_.lastErrorText.CStr());
  XmlCompactDom& dom = reader_.parser.Document();
  // Counted before the response has been read, so one that then fails is included. The callers
  // look at the count just after a success.
  ++Responses;
  rc = ReadReportResponse(engine, dom, dom.Current(), url_.CStr(), dataName, Fields);
  if (rc == kOk) rc = data.CopyFrom(Fields.data);
  if (rc == kOk) rc = etag.CopyFrom(Fields.etag);
  if (rc == kOk) rc = etagUrl.CopyFrom(Fields.href);
  if (rc == kOk) rc = status.CopyFrom(Fields.status);
  return engine.SetOutOfMemoryText(rc);
}

// Closes the report and settles its result. An error from the request is passed on unchanged, and
// the answer is judged after that: empty, then not recognised, then failed in the reader.
int StreamedReport::End(WebDavClientEngine& engine, int result, bool empty, const char* emptyText) {
  active_ = false;
  // The document of one response is not kept for the next answer.
  reader_.parser.Clear();
  if (result != kOk) return result;
  if (empty) {
    // An empty collection is told to the host as an event and not as a failure of the call. This
    // has to come before the check of the document element, since an empty answer has none.
    engine.FireError(kDavEmptyCollection, emptyText);
    return kOk;
  }
  if (engine.MultistatusReader.DocumentElement != 1) {
    return engine.SetError(kDavUnrecognizedReport, "Unrecognized response.");
  }
  // Contacts may already have been raised when the reader's failure shows up here. The host then
  // gets an error although it has seen some of them.
  return engine.ReaderEndFailure() != kOk ? engine.SetError(engine.ReaderEndFailure(), engine.ReaderFailureText())
                                          : kOk;
}

int LoadAnswer(WebDavClientEngine& engine, XmlDomReader& reader) {
  // An answer that did not arrive whole is refused before it is parsed, so a listing cut short is
  // not taken for a complete one.
  if (const int rc = engine.CheckWholeAnswer(); rc != kOk) return rc;
  const int rc = DavXmlPath::Load(reader, engine.TransferredData.Data(), engine.TransferredData.Length());
  return rc == kOk ? kOk : engine.SetError(rc, reader.lastErrorText.CStr());
}

// Gives "" both when the response is missing and when it lacks the property. The callers here copy
// the text at once, while the reader is still in place.
const char* FindProp(XmlDomReader& reader, const char* response, const char* name, ByteString* status) {
  if (!DavXmlPath::Select(reader, response)) return "";
  XmlCompactDom& dom = reader.parser.Document();
  return FindPropAt(dom, dom.Current(), name, status);
}

namespace {

// Down the steps of path ("name" or "name/name/..."), each the first child
// of that name; false when one is missing.
bool MoveDown(XmlCompactDom& dom, const char* path) {
  // For "current-user-principal/href" the first round steps to the principal and the second to its
  // href. After a failure the position stays where the search stopped, so the caller has to set it
  // again.
  ByteString step;
  for (const char* p = path;;) {
    const char* slash = std::strchr(p, '/');
    if (step.Assign(p, slash != nullptr ? static_cast<int>(slash - p) : static_cast<int>(std::strlen(p))) != kOk ||
        dom.MoveToChildByName(step.CStr(), 1, nullptr, nullptr) != kOk) {
      return false;
    }
    if (slash == nullptr) return true;
    p = slash + 1;
  }
}

}  // namespace

// The answers are walked from element to element: a step by position from
// the document element would pass every earlier response again, which makes
// reading an answer of n responses take n * n steps.
const char* FindPropAt(XmlCompactDom& dom, uint32_t response, const char* name, ByteString* status) {
  dom.SetCurrent(response);
  if (!dom.IsKind(response, 'E') || dom.GetChildCount() == 0 || dom.MoveToChild(1, true) != kOk) return "";
  for (uint32_t child = dom.Current();; child = dom.Current()) {
    // The first propstat that holds the property decides, whatever its status says. If
    // address-data is listed under a 404, its empty text is returned together with that status,
    // and the caller can tell a missing property from an empty one.
    if (std::strcmp(dom.GetLocalName(), "propstat") == 0 && dom.MoveToChildByName("prop", 1, nullptr, nullptr) == kOk &&
        MoveDown(dom, name)) {
      const uint32_t found = dom.Current();
      // ChildTextAt moves the document's position to the status, so the place of the property is
      // noted before and restored after; without that GetText would return the status.
      if (status != nullptr) status->Assign(ChildTextAt(dom, child, "status"));
      dom.SetCurrent(found);
      return dom.GetText();
    }
    // The search may have gone down into the propstat. The position returns to it first, or the
    // next sibling would be looked for at the wrong level.
    dom.SetCurrent(child);
    if (dom.MoveToNextSibling(true) != kOk) return "";
  }
}

// Moves the document's position and leaves it there. Callers that still need their old place have
// to save it.
const char* ChildTextAt(XmlCompactDom& dom, uint32_t element, const char* name) {
  dom.SetCurrent(element);
  if (!dom.IsKind(element, 'E') || dom.MoveToChildByName(name, 1, nullptr, nullptr) != kOk) return "";
  return dom.GetText();
}

int ReadReportResponse(WebDavClientEngine& engine, XmlCompactDom& dom, uint32_t response, const char* url,
                       const char* dataName, ReportResponse& out) {
  int rc = ResolveHref(engine, url, ChildTextAt(dom, response, "href"), out.href);
  if (rc != kOk) return rc;
  // FindPropAt writes the status just when it finds the property, so the one of the response
  // before has to be removed here.
  out.status.Clear();
  ByteString etagStatus;
  rc = out.data.Assign(FindPropAt(dom, response, dataName, &out.status));
  if (rc == kOk) rc = RestoreCrLf(out.data);
  if (rc == kOk) rc = out.etag.Assign(FindPropAt(dom, response, "getetag", &etagStatus));
  // The status comes from the propstat of the data, else from that of the ETag, else from the
  // response itself. The last case covers a response that has no propstat, just an href and a
  // status such as 404.
  if (rc == kOk && out.status.IsEmpty()) rc = out.status.CopyFrom(etagStatus);
  if (rc == kOk && out.status.IsEmpty()) rc = out.status.Assign(ChildTextAt(dom, response, "status"));
  return rc;
}

int SendOptions(WebDavClientEngine& engine, const char* url) {
  // The answer to OPTIONS is not a multistatus document, so its parsing is switched off for this
  // request.
  engine.ParseMultistatus = 0;
  ByteString headers;
  int rc = engine.AppendCommonHeaders(headers);
  // The qualified call sets the headers of the HTTP level for this request. DavOtherHeaders, the
  // lines the host has set, stay as they are.
  if (rc == kOk) rc = engine.HttpClientEngine::SetOtherHeaders(headers.CStr());
  if (rc == kOk) rc = engine.SetUrl(url, 0);
  if (rc == kOk) rc = engine.SetHttpMethod("OPTIONS");
  if (rc == kOk) rc = engine.PerformAction(kHttpGet);
  // The method is reset after a failure as well; otherwise the next request would go out as
  // OPTIONS.
  engine.SetHttpMethod("");
  return rc;
}

int PutText(WebDavClientEngine& engine, const char* url, const char* contentType, const ByteString& body,
            const ByteString& condition) {
  ByteString headers;
  int rc = engine.SetContentType(contentType);
  if (rc == kOk) rc = headers.CopyFrom(engine.DavOtherHeaders);
  // The condition follows the host's own header lines in the same text, so it has to come as a
  // complete header line or be empty.
  if (rc == kOk) rc = headers.AppendString(condition);
  if (rc == kOk) rc = engine.HttpClientEngine::SetOtherHeaders(headers.CStr());
  engine.ParseMultistatus = 0;
  if (rc == kOk) rc = engine.PostData.CopyFrom(body);
  if (rc != kOk) return engine.SetOutOfMemoryText(rc);
  rc = engine.Put(url);
  // The body is dropped after the request, whatever its result, so that it is not sent with a
  // later one.
  engine.PostData.Clear();
  return rc;
}

int AddSetProperty(WebDavClientEngine& engine, const char* name, const char* uri, const char* value) {
  if (value == nullptr || *value == '\0') return kOk;
  // The count is taken before AskFor makes the list longer, which makes n the index of the element
  // it adds. The operation and the value are then set on that same element.
  const int n = engine.PropertyCount();
  int rc = AskFor(engine, name, uri);
  if (rc == kOk) rc = engine.SetPropertyOperation(n, kDavOperationSet);
  if (rc == kOk) rc = engine.SetPropertyValue(n, value);
  return rc;
}

int FindHomeAndList(WebDavClientEngine& engine, const char* url, const Discovery& what, ByteString& home) {
  // 1. The principal.
  engine.SetPropertyCount(0);
  int rc = AskFor(engine, "current-user-principal", "");
  if (rc == kOk) rc = engine.FindProperties(url);
  if (rc != kOk) return rc;
  ByteString principalHref;
  {
    // The reader lives just for this block. Its document is released before the next request, and
    // the href has been copied out by then.
    XmlDomReader reader;
    if ((rc = LoadAnswer(engine, reader)) != kOk) return rc;
    rc = principalHref.Assign(FindProp(reader, "/multistatus/response", "current-user-principal/href", nullptr));
  }
  // 2. The home set of the principal; an empty href asks the root.
  ByteString principalUrl;
  if (rc == kOk) rc = BuildUrl(engine, url, principalHref.CStr(), principalUrl);
  if (rc == kOk) rc = engine.SetPropertyCount(0);
  if (rc == kOk) rc = AskFor(engine, what.homeSetName, what.homeSetUri);
  if (rc == kOk) rc = engine.FindProperties(principalUrl.CStr());
  if (rc != kOk) return rc;
  ByteString homeHref;
  {
    XmlDomReader reader;
    if ((rc = LoadAnswer(engine, reader)) != kOk) return rc;
    // Makes the path of the href below the home set, for example "addressbook-home-set/href",
    // which FindProp follows step by step.
    ByteString prop(what.homeSetName);
    rc = prop.AppendText("/href");
    if (rc == kOk) rc = homeHref.Assign(FindProp(reader, "/multistatus/response", prop.CStr(), nullptr));
  }
  if (rc == kOk) rc = BuildUrl(engine, url, homeHref.CStr(), home);
  if (rc != kOk) return engine.SetOutOfMemoryText(rc);
  // 3. The members of the home set, always with this discovery's
  // properties (never what an earlier answer left in the list).
  engine.SetNamespaceCount(0);
  engine.SetPropertyCount(0);
  for (int i = 0; rc == kOk && i < what.wantedCount; ++i) rc = AskFor(engine, what.wanted[i].name, what.wanted[i].uri);
  engine.Depth = 2;
  return rc == kOk ? engine.FindProperties(home.CStr()) : engine.SetOutOfMemoryText(rc);
}

// Adds one response of a listing to the caller's list if it is a collection of the wanted type.
// Other responses, such as plain folders, return kOk and add nothing.
int ReadCollection(WebDavClientEngine& engine, XmlDomReader& reader, const char* url, const char* path,
                   const char* resourceType, CaseInsensitiveNameValueMap* (*make)(void*), void* list, bool& full) {
  if (!DavXmlPath::Select(reader, path) || std::strcmp(reader.parser.Document().GetLocalName(), "response") != 0) {
    return kOk;
  }
  // Taken while the reader still stands at the response, as the probes below move it. The count
  // includes children such as href, which simply do not match the path of the probe.
  const int propstats = reader.ChildCount();
  bool typed = false;
  ByteString probe;
  for (int k = 1; !typed && k <= propstats; ++k) {
    // For the third response and its second child the path is
    // "/multistatus/[3]/[2]/prop/resourcetype/addressbook". Positions are used because the type
    // may be in a later propstat than the first.
    if (probe.Format("%s/[%d]/prop/resourcetype/%s", path, k, resourceType) != kOk) return kOutOfMemory;
    typed = DavXmlPath::Select(reader, probe.CStr());
  }
  if (!typed) return kOk;
  // The entry is made just after the type has been confirmed, so the list does not collect empty
  // entries for other resources.
  CaseInsensitiveNameValueMap* entry = make(list);
  if (entry == nullptr) {
    // At the cap the listing ends; otherwise memory ran out.
    full = true;
    return kOk;
  }
  ByteString href;
  int rc = ResolveHref(engine, url, DavXmlPath::GetPathText(reader, path, "/href"), href);
  if (rc == kOk) rc = entry->Add("href", href.CStr());
  // The leaf properties of the propstats that found them.
  for (int k = 1; rc == kOk && k <= propstats; ++k) {
    ByteString prop;
    rc = prop.Format("%s/[%d]", path, k);
    if (rc != kOk || !DavXmlPath::Select(reader, prop.CStr())) continue;
    if (std::strcmp(reader.parser.Document().GetLocalName(), "propstat") != 0) continue;
    ByteString statusPath;
    rc = statusPath.Format("%s/status", prop.CStr());
    if (rc != kOk) break;
    const char* status = DavXmlPath::GetText(reader, statusPath.CStr());
    // A status with " 2" in it counts as success: "HTTP/1.1 200 OK" passes and "HTTP/1.1 404 Not
    // Found" is skipped. A propstat without a status is accepted.
    if (*status != '\0' && std::strstr(status, " 2") == nullptr) continue;
    rc = prop.AppendText("/prop");
    const int leaves = rc == kOk ? DavXmlPath::ChildElementCount(reader, prop.CStr()) : 0;
    for (int c = 1; rc == kOk && c <= leaves; ++c) {
      ByteString leaf;
      rc = leaf.Format("%s/[%d]", prop.CStr(), c);
      // Properties with child elements, such as resourcetype, have no plain text value and are
      // passed over.
      if (rc != kOk || !DavXmlPath::Select(reader, leaf.CStr()) || reader.ChildCount() > 0) continue;
      XmlCompactDom& dom = reader.parser.Document();
      // Stored under the local name, without the server's prefix, so "getctag" is found by that
      // name however the server wrote it.
      rc = entry->Add(dom.GetLocalName(), dom.GetText());
    }
  }
  return rc;
}

}  // namespace dav_collections
}  // namespace velquor

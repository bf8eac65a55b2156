// The OData engine's requests: URL building, the engine's request headers,
// version negotiation, the request operations, the reset and the events.
#include "web/odata/odata_client_engine.h"

#include <array>
#include <cstring>
#include <string>

#include "foundation/core/result_codes.h"

namespace velquor {

namespace {

// Turns the engine's settings and its current entry into HTTP requests to an OData service and
// passes the answers on. Operations first ask RefuseWhileReading, then prepare a URL, headers and
// perhaps a body, and hand them to SendRequest, which performs the action and reads the answer.
// OtherHeaders collects lines for one request and is emptied by it, so a request made on the way,
// such as GetSchema, must come before headers are added. EffectiveVersion follows the version
// headers of answers and steers the headers and body format of later requests. EntryIndex chooses
// the entry that is sent, with EditEntry standing in when the list has none there.
constexpr std::array<unsigned char, 96> MakeTable(const char* extra) {
  std::array<unsigned char, 96> t{};
  for (int c = 0x20; c < 0x80; ++c) {
    bool literal = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    for (const char* p = extra; *p != 0; ++p) literal = literal || *p == c;
    // The slot is the character code less 0x20, so "A" (0x41) is at 33. Codes outside 0x20 to 0x7F
    // have no slot.
    t[c - 0x20] = literal ? 1 : 0;
  }
  return t;
}

constexpr char kAtomAccept[] = "application/atom+xml,application/atomsvc+xml,application/xml";

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool NameIs(const char* line, int length, const char* name) {
  const int n = static_cast<int>(std::strlen(name));
  if (length != n) return false;
  for (int i = 0; i < n; ++i) {
    if (LowerAscii(line[i]) != LowerAscii(name[i])) return false;
  }
  return true;
}

// 1 when a line of text (lines split at CR or LF) has that field name
// before its colon, blanks around the name ignored.
int TextHasHeader(const char* text, const char* name) {
  const char* p = text;
  while (*p != 0) {
    const char* end = p;
    while (*end != 0 && *end != '\r' && *end != '\n') ++end;
    // The search stops at the end of the line, so a line without a colon cannot borrow one from
    // the next. The first colon counts; later ones belong to the value.
    const char* colon = static_cast<const char*>(std::memchr(p, ':', static_cast<size_t>(end - p)));
    if (colon != nullptr) {
      const char* s = p;
      const char* e = colon;
      while (s < e && (*s == ' ' || *s == '\t')) ++s;
      while (e > s && (e[-1] == ' ' || e[-1] == '\t')) --e;
      if (NameIs(s, static_cast<int>(e - s), name)) return 1;
    }
    p = end;
    while (*p == '\r' || *p == '\n') ++p;
  }
  return 0;
}

}  // namespace

// AppendQueryOptions uses this table for the values of query options. "&", "=" and "+" are not in
// it, so a filter text holding "A&B" stays one value and does not start a new option.
const std::array<unsigned char, 96> kODataPathEncodeTable = MakeTable("*-._~");
// A resource path keeps its segments and key syntax: "/" and the other
// characters a path segment may hold (RFC 3986 sections 2.2 and 3.3).
const std::array<unsigned char, 96> kODataResourcePathTable = MakeTable("-._~!$&'()*+,;=:@/");
// For option strings that come whole, where "$", "&" and "=" are structure: "$top=5&$skip=2" must
// keep them as they are.
const std::array<unsigned char, 96> kODataQueryEncodeTable = MakeTable("$&*-./=@_");

// ---- Reset ----------------------------------------------------------------------------

bool ODataClientEngine::Reset() {
  // An answer's body is read in place in the receive buffer, so KeepJsonBody comes before calls
  // that may replace that buffer; ResetState and SendRequest keep the same order.
  KeepJsonBody();
  // When the base class refuses, the engine's own settings below keep their values.
  if (!HttpClientEngine::Reset()) return false;
  KeepEntryTexts();
  Xml.ClearLastError();
  Xml.parser.Clear();
  DetachEntries();
  for (velquor::JsonParser& tree : JsonTrees) tree.ResetParser();
  ChannelRightsTextType = ChannelSubtitleTextType = ChannelTitleTextType = 0;
  SchemaEntityIndex = SchemaPropertyIndex = SchemaTypeIndex = SchemaTypeFieldIndex = SchemaAssociationIndex = 0;
  NameAndEmailFormat = 0;
  EncodeResourcePath = 1;
  RequestFormat = 0;
  ODataVersion = EffectiveVersion = kODataAuto;
  return true;
}

// Timeout is assigned here and not in ResetState's own steps, so the two are not interchangeable.
int ODataClientEngine::ResetComponent() {
  Timeout = 60000;
  return ResetState();
}

// Drops the answer, the edited entry and the pending headers, but unlike Reset does not itself
// assign RequestFormat or EncodeResourcePath. The reset action comes last and its code is the
// result.
int ODataClientEngine::ResetState() {
  ClearResponseLists();
  SpareEntries.Clear();
  OtherHeaders.Clear();
  ResponseKind.Clear();
  GeneratedEntryXml.Clear();
  ResponseErrorText.Clear();
  ClearChannel();
  DropNextLink();
  EditEntry.Clear();
  Xml.ClearLastError();
  Xml.parser.Clear();
  ODataVersion = EffectiveVersion = kODataAuto;
  KeepJsonBody();
  return PerformAction(kHttpResetRequest);
}

// The indexes go back to 0 together with the lists they point into. With no entries left,
// EntryIndex 0 makes CurrentEntry return EditEntry.
void ODataClientEngine::ClearResponseLists() {
  DropEntries();
  EntitySets.Clear();
  EntityTypes.Clear();
  ComplexTypes.Clear();
  Associations.Clear();
  EntryIndex = 0;
  SchemaEntityIndex = SchemaPropertyIndex = SchemaTypeIndex = SchemaTypeFieldIndex = SchemaAssociationIndex = 0;
}

// ---- URL building -----------------------------------------------------------------------

int ODataClientEngine::AppendPathSegment(ByteString& url, const char* segment, int encode) {
  // An empty segment leaves the URL as it is, without a trailing "/". Otherwise one is added only
  // if missing, so roots ending in "/svc" and "/svc/" both give "/svc/Items".
  if (segment == nullptr || *segment == 0) return kOk;
  if ((url.IsEmpty() || url[url.Length() - 1] != '/') && url.AppendChar('/') != kOk) return kOutOfMemory;
  return encode != 0 ? url.AppendPercentEncoded(segment, kODataResourcePathTable.data()) : url.AppendText(segment);
}

// The first option is joined with "?", later ones with "&". The URL itself is searched, so a
// service root that already carries a query is continued with "&".
int ODataClientEngine::AppendQueryOption(ByteString& url, const char* option, int encode) {
  if (option == nullptr || *option == 0) return kOk;
  if (url.AppendChar(url.Contains("?") ? '&' : '?') != kOk) return kOutOfMemory;
  return encode != 0 ? url.AppendPercentEncoded(option, kODataQueryEncodeTable.data()) : url.AppendText(option);
}

// Replaces whatever url held. EncodeResourcePath governs only the path; OtherQueryOptions is
// encoded in either case.
int ODataClientEngine::BuildEntityUrl(ByteString& url) {
  if (url.CopyFrom(ServiceRootURI) != kOk) return kOutOfMemory;
  int rc = AppendPathSegment(url, ResourcePath.Data(), EncodeResourcePath);
  if (rc == kOk) rc = AppendQueryOption(url, OtherQueryOptions.Data(), 1);
  return rc;
}

// Handles three forms of link. One with a scheme is taken whole, one starting with "/" replaces
// the root's path, and any other is put below it: with a root path of "/svc", the link "/x" gives
// "/x" and "x" gives "/svc/x".
int ODataClientEngine::ResolveAgainstServiceRoot(const char* link, ByteString& url) {
  if (std::strstr(link, "://") != nullptr) return url.Assign(link);
  if (link[0] == '/') {
    // The scheme and authority of the service root, then the path.
    const char* root = ServiceRootURI.Data();
    const char* authority = std::strstr(root, "://");
    // The search starts behind "://", or its slashes would pass for the start of the path. A root
    // without a path is kept whole.
    const char* path = authority != nullptr ? std::strchr(authority + 3, '/') : nullptr;
    const int keep = path != nullptr ? static_cast<int>(path - root) : ServiceRootURI.Length();
    if (url.Assign(root, keep) != kOk) return kOutOfMemory;
    return url.AppendText(link);
  }
  if (url.CopyFrom(ServiceRootURI) != kOk) return kOutOfMemory;
  if ((url.IsEmpty() || url[url.Length() - 1] != '/') && url.AppendChar('/') != kOk) return kOutOfMemory;
  return url.AppendText(link);
}

// Empty fields are skipped and the order is that of the array, not the order in which they were
// set. QueryTop "5" and QuerySkip "10" give "$skip=10&$top=5".
int ODataClientEngine::AppendQueryOptions(ByteString& url) {
  const struct {
    const ByteString* field;
    const char* name;
  } options[] = {{&QueryFilter, "$filter="}, {&QueryOrderBy, "$orderby="}, {&QuerySelect, "$select="},
                 {&QuerySkip, "$skip="},     {&QueryTop, "$top="},         {&QuerySkipToken, "$skiptoken="}};
  for (const auto& o : options) {
    if (o.field->IsEmpty()) continue;
    // The name goes in unencoded to keep its "$" and "="; only the value is encoded, with the
    // stricter table.
    int rc = AppendQueryOption(url, o.name, 0);
    if (rc == kOk) rc = url.AppendPercentEncoded(o.field->Data(), kODataPathEncodeTable.data());
    if (rc != kOk) return rc;
  }
  return kOk;
}

// ---- Request headers -----------------------------------------------------------------------

int ODataClientEngine::HasRequestHeader(const char* name) {
  if (name == nullptr || *name == 0) return 0;
  // Both texts count, because SendRequest joins ODataOtherHeaders to OtherHeaders before sending.
  return TextHasHeader(OtherHeaders.Data(), name) != 0 || TextHasHeader(ODataOtherHeaders.Data(), name) != 0 ? 1 : 0;
}

// A header that is already present wins, and the call still succeeds. The new line goes in front
// of the old text, so it stays a line of its own even if that text has no final line break.
int ODataClientEngine::AddRequestHeader(const char* name, const char* value) {
  if (HasRequestHeader(name) == 1) return kOk;
  ByteString text;
  if (text.AppendText(name) != kOk || text.AppendText(": ") != kOk || text.AppendText(value) != kOk ||
      text.AppendText("\r\n") != kOk || text.AppendString(OtherHeaders) != kOk) {
    return SetOutOfMemoryText(kOutOfMemory);
  }
  return SetOtherHeaders(text.Data());
}

// Makes the coming request conditional on the ETag the current entry holds. An entry without one
// sends no condition, and an If-Match line already given is kept.
int ODataClientEngine::AddIfMatch() {
  ODataEntry* entry = CurrentEntry();
  if (entry == nullptr) return SetOutOfMemoryText(kOutOfMemory);
  const char* etag = entry->GetETag();
  if (etag == nullptr || *etag == 0 || HasRequestHeader("If-Match") != 0) return kOk;
  ByteString text;
  if (text.AppendText("If-Match:") != kOk || text.AppendText(etag) != kOk || text.AppendText("\r\n") != kOk ||
      text.AppendString(OtherHeaders) != kOk) {
    return SetOutOfMemoryText(kOutOfMemory);
  }
  return SetOtherHeaders(text.Data());
}

int ODataClientEngine::SetAcceptForVersion() {
  // The clamp works on a copy, so EffectiveVersion itself is unchanged. Up to kODataV3 the Accept
  // value is Atom whatever RequestFormat says; above that 0 selects JSON, 1 selects Atom, and any
  // other value leaves Accept as it was set.
  int v = EffectiveVersion;
  if (v < 0) v = 0;
  if (v > 3) v = 3;
  const char* accept = nullptr;
  if (v <= kODataV3) {
    accept = kAtomAccept;
  } else if (RequestFormat == 0) {
    accept = v == kODataV4 ? "application/json;odata.metadata=full" : "application/json;odata=verbose";
  } else if (RequestFormat == 1) {
    accept = kAtomAccept;
  } else {
    return kOk;
  }
  return SetAccept(accept) == kOk ? kOk : SetOutOfMemoryText(kOutOfMemory);
}

int ODataClientEngine::AddVersionHeaders() {
  switch (EffectiveVersion) {
    case kODataV2:
    case kODataV3: {
      // Minimum and maximum get the same value, which asks the service for exactly this version.
      const char* v = EffectiveVersion == kODataV2 ? "2.0" : "3.0";
      const int rc = AddRequestHeader("MinDataServiceVersion", v);
      return rc != kOk ? rc : AddRequestHeader("MaxDataServiceVersion", v);
    }
    case kODataV4:
      return AddRequestHeader("OData-MaxVersion", "4.0");
    // No version is settled yet, so the limits of both header families are sent and a service can
    // answer by the one it knows.
    default: {
      const int rc = AddRequestHeader("OData-MaxVersion", "4.0");
      return rc != kOk ? rc : AddRequestHeader("MaxDataServiceVersion", "3.0");
    }
  }
}

// ---- Sending ------------------------------------------------------------------------------

int ODataClientEngine::SendRequest(int32_t action, const char* url, const char* body, int length, bool otherOrigin) {
  // FollowRedirects stays as the host set it.
  int r = SetUrl(url != nullptr ? url : "", 0);
  if (r != kOk) return r;
  // This has to follow SetUrl, which sets the flag and the origin itself.
  if (otherOrigin) {
    // As after a redirect away from the host's origin. With that origin
    // emptied, the redirects of this request count as away from it too;
    // the next request's SetUrl sets the flag and the origin again.
    otherCredentialsWithheld = true;
    hostOrigin.Clear();
  }
  // A request without a body must empty PostData, or the body of an earlier request would remain
  // in it.
  if (PostData.Assign(body != nullptr && length > 0 ? body : "", length > 0 ? length : 0) != kOk) {
    return SetOutOfMemoryText(kOutOfMemory);
  }
  if (!ODataOtherHeaders.IsEmpty() && OtherHeaders.AppendString(ODataOtherHeaders) != kOk) {
    return SetOutOfMemoryText(kOutOfMemory);
  }
  KeepJsonBody();
  r = PerformAction(action);
  // The lines served this one request, whether it succeeded or not. ODataOtherHeaders stays and is
  // joined again next time.
  OtherHeaders.Clear();

  const char* data = TransferredData.Data();
  int size = TransferredData.Length();
  // A UTF-8 byte order mark is skipped first, since its bytes are above 0x20 and would stop the
  // white space loop.
  if (size >= 3 && static_cast<unsigned char>(data[0]) == 0xEF && static_cast<unsigned char>(data[1]) == 0xBB &&
      static_cast<unsigned char>(data[2]) == 0xBF) {
    data += 3;
    size -= 3;
  }
  // A body is read where it was received, past its leading white space (a
  // copy would hold a large answer twice); only an error's text is copied.
  while (size > 0 && static_cast<unsigned char>(*data) <= 0x20) {
    ++data;
    --size;
  }
  // A body of nothing but white space counts as none: a success then has nothing to read, and a
  // failure keeps its own code.
  bool blank = true;
  for (int i = size; blank && i > 0; --i) blank = static_cast<unsigned char>(data[i - 1]) <= 0x20;

  if (r == kOk) {
    if (blank) return kOk;
    // The content type is passed on only when it names JSON; for others ReadAnswer gets null.
    return ReadAnswer(data, ResponseContentType.Contains("application/json") ? ResponseContentType.Data() : nullptr);
  }
  if (blank) return r;
  // With status 404 the caller gets the protocol error itself, while a 500 with a body becomes
  // kODataErrorResponse with the start of that body as its text.
  if (r == kHttpProtocolError && StatusCode >= 400 && StatusCode <= 499) return r;
  return SetBodyError(data);
}

int ODataClientEngine::SetBodyError(const char* body) {
  // The start of the body: a server's answer of any size does not become
  // an error text of that size.
  constexpr int kMaxErrorText = 4096;
  // Looking one byte past the limit shows whether the body is longer without measuring all of it:
  // 5000 bytes give a length of 4097, so 4096 are kept and "..." is added.
  const int length = static_cast<int>(strnlen(body != nullptr ? body : "", kMaxErrorText + 1));
  ByteString text;
  if (text.Assign(body != nullptr ? body : "", length < kMaxErrorText ? length : kMaxErrorText) != kOk ||
      (length > kMaxErrorText && text.AppendText("...") != kOk) || text.TrimWhitespace() != kOk) {
    return SetOutOfMemoryText(kOutOfMemory);
  }
  return SetError(kODataErrorResponse, text.Data());
}

// The first match wins, and null means the answer carried no such header.
const char* ODataClientEngine::GetResponseETag() {
  for (int i = 0; i < HeaderCount(); ++i) {
    if (AsciiEqualNocase(HeaderName(i), "etag") != 0) return HeaderValue(i);
  }
  return nullptr;
}

// ---- Version negotiation --------------------------------------------------------------------

int ODataClientEngine::OnHeader(const char* name, const char* value) {
  // The version changes before the event is fired, so a handler already sees the new
  // EffectiveVersion.
  if (AsciiEqualNocase(name, "OData-Version") != 0 || AsciiEqualNocase(name, "DataServiceVersion") != 0) {
    ApplyServiceVersion(value);
  }
  return FireHeader(name, value);
}

// Only the first three characters are compared, so "3.0;" with more text after it gives kODataV3
// and "4.01" gives kODataV4. A number not listed here leaves the version as it is.
int ODataClientEngine::ApplyServiceVersion(const char* value) {
  if (value == nullptr || *value == 0) return kOk;
  int code = EffectiveVersion;
  if (std::strncmp(value, "2.0", 3) == 0) {
    code = kODataV2;
  } else if (std::strncmp(value, "3.0", 3) == 0) {
    code = kODataV3;
  } else if (std::strncmp(value, "4.0", 3) == 0) {
    code = kODataV4;
  }
  if (AsciiEqualNocase(value, "auto") != 0) code = kODataAuto;
  if (code != EffectiveVersion) {
    // The message is only a report: if there is no memory for it, the version still changes.
    ByteString message;
    if (message.AppendText("Changing OData Version to ") == kOk && message.AppendText(value) == kOk) {
      FireLog(1, message.Data(), "Info");
    }
    EffectiveVersion = code;
  }
  return kOk;
}

// ---- Operations -------------------------------------------------------------------------------

namespace {

// The origin of an absolute URL (RFC 6454): the scheme and host in lower
// case and the port, the scheme's default when none is given.
std::string OriginOf(const char* url) {
  std::string text(url != nullptr ? url : "");
  const size_t colon = text.find("://");
  if (colon == std::string::npos) return "";
  std::string scheme = text.substr(0, colon);
  const size_t start = colon + 3;
  size_t end = text.find_first_of("/?#", start);
  if (end == std::string::npos) end = text.size();
  std::string authority = text.substr(start, end - start);
  // User information is cut off at the last "@", so two URLs that differ only in it have the same
  // origin.
  const size_t at = authority.rfind('@');
  if (at != std::string::npos) authority = authority.substr(at + 1);
  for (std::string* part : {&scheme, &authority}) {
    for (char& c : *part) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
  // The colons inside an IPv6 address are not a port separator. For "[::1]" the last colon lies
  // before the bracket, so under https the result ends in "[::1]:443", equal to the same address
  // with its port written out.
  const size_t bracket = authority.rfind(']');
  const size_t port = authority.rfind(':');
  if (port == std::string::npos || (bracket != std::string::npos && port < bracket)) {
    authority += scheme == "https" ? ":443" : ":80";
  }
  return scheme + "://" + authority;
}

}  // namespace

// Each part is preceded by its length so that neighbours cannot run together: "ab" and "c" give
// "2:ab1:c", "a" and "bc" give "1:a2:bc". ResourcePath and QuerySkipToken are left out because
// QueryService compares them separately.
int ODataClientEngine::QueryKey(ByteString& out) const {
  out.Clear();
  for (const ByteString* part : {&ServiceRootURI, &OtherQueryOptions, &QueryFilter, &QueryOrderBy, &QuerySelect,
                                 &QuerySkip, &QueryTop}) {
    if (out.AppendFormat("%d:", part->Length()) != kOk || out.AppendString(*part) != kOk) return kOutOfMemory;
  }
  return kOk;
}

// Fetches the first page of a query or, when a next link is held and still fits the settings, the
// page that link leads to. Calling it again with unchanged settings therefore moves on through the
// result.
int ODataClientEngine::QueryService() {
  if (int busy = RefuseWhileReading()) return busy;
  if (ServiceRootURI.IsEmpty()) return SetError(kODataNoServiceRoot, "The ServiceRootURI must be set before do action.");
  ByteString url, key;
  int rc = QueryKey(key);
  if (rc != kOk) return SetOutOfMemoryText(rc);
  bool nextPage = false;
  // If QuerySkipToken no longer equals the one kept with the link, the link is not followed and
  // the new token is sent as an ordinary option.
  if (!NextLink.IsEmpty() && QuerySkipToken.Equals(nextLinkToken_)) {
    // The held link continues the query it came with: the same options and
    // root, and the resource path it was sent with or that selecting an
    // entry set. Any other query starts anew, without the link's token.
    nextPage = key.Equals(nextLinkQuery_) &&
               (ResourcePath.Equals(nextLinkPath_) || ResourcePath.Equals(nextLinkSelectedPath_));
    if (!nextPage && TakeNextLink(nullptr) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  }
  if (nextPage) {
    // The next page is the service's link, opaque: none of the query
    // options is added again (OData JSON Format, section 4.5.5).
    rc = ResolveAgainstServiceRoot(NextLink.Data(), url);
  } else {
    rc = BuildEntityUrl(url);
    if (rc == kOk) rc = AppendQueryOptions(url);
  }
  if (rc != kOk) return SetOutOfMemoryText(rc);
  rc = SetAcceptForVersion();
  if (rc == kOk) rc = AddVersionHeaders();
  if (rc != kOk) return rc;
  // A next link in the answer continues this query: the key and the path
  // it was sent with, whatever the events of the answer change.
  if (queryKey_.CopyFrom(nextPage ? nextLinkQuery_ : key) != kOk ||
      queryPath_.CopyFrom(nextPage ? nextLinkPath_ : ResourcePath) != kOk) {
    return SetOutOfMemoryText(kOutOfMemory);
  }
  // The flag is set only while this query's answer is being handled. The result is held in rc so
  // that the flag is cleared on failure too.
  answeringQuery_ = true;
  rc = SendQuery(url, nextPage);
  answeringQuery_ = false;
  return rc;
}

int ODataClientEngine::SendQuery(const ByteString& url, bool nextPage) {
  // Only a next link can lead elsewhere; a first query is built on the service root. The
  // comparison is by origin, so another path on the same host and port keeps its credentials.
  if (!nextPage || OriginOf(url.Data()) == OriginOf(ServiceRootURI.Data())) {
    return SendRequest(kHttpGet, url.Data(), nullptr, 0);
  }
  // A next link to another origin is followed without the service's
  // credentials, as a redirect there would be: User, Password and
  // Authorization are put aside for it, and the engine leaves the
  // credential lines of OtherHeaders behind.
  ShortString user, password, authorization;
  // All three copies are made before anything is cleared, so running out of memory here leaves the
  // credentials in place.
  if (user.Assign(User.CStr()) != kOk || password.Assign(Password.CStr()) != kOk ||
      authorization.Assign(Authorization.CStr()) != kOk) {
    return SetOutOfMemoryText(kOutOfMemory);
  }
  User.Clear();
  Password.Clear();
  Authorization.Clear();
  const int rc = SendRequest(kHttpGet, url.Data(), nullptr, 0, true);
  // The values come back whatever the request returned; an early return between clearing and this
  // point would lose them.
  User.Assign(user.CStr());
  Password.Assign(password.CStr());
  Authorization.Assign(authorization.CStr());
  return rc;
}

int ODataClientEngine::GetSchema() {
  if (int busy = RefuseWhileReading()) return busy;
  if (ServiceRootURI.IsEmpty()) return SetError(kODataNoServiceRoot, "The ServiceRootURI must be set before get schema.");
  ByteString url;
  int rc = url.CopyFrom(ServiceRootURI);
  // A root that already names "$metadata" is used as it is. The filter and paging fields are not
  // added, only OtherQueryOptions.
  if (rc == kOk && !url.Contains("$metadata")) rc = AppendPathSegment(url, "$metadata", 0);
  if (rc == kOk) rc = AppendQueryOption(url, OtherQueryOptions.Data(), 1);
  if (rc != kOk) return SetOutOfMemoryText(rc);
  return SendRequest(kHttpGet, url.Data(), nullptr, 0);
}

namespace {

// The body of a create or update: JSON at version 4 with RequestFormat 0,
// else an Atom entry.
int WriteEntryBody(ODataClientEngine& engine, ODataEntry& entry, ByteString& body) {
  // The content type is set in the same branch that writes the body, so the two always agree.
  if (engine.EffectiveVersion == kODataV4 && engine.RequestFormat == 0) {
    if (engine.SetContentType("application/json") != kOk) return kOutOfMemory;
    return entry.WriteJsonBody(body);
  }
  if (engine.SetContentType("application/atom+xml") != kOk) return kOutOfMemory;
  // The 0 leaves the navigation links out of the request body, and the engine's XML reader
  // supplies the namespace prefixes.
  return entry.WriteAtomEntry(body, engine.Xml, 0, engine.EffectiveVersion);
}

}  // namespace

int ODataClientEngine::CreateEntry() {
  if (int busy = RefuseWhileReading()) return busy;
  int rc = kOk;
  // The body's format depends on the version, so the schema is requested first to let the answer's
  // headers settle it. This must precede AddVersionHeaders, since the request empties
  // OtherHeaders, and CurrentEntry, since an answer may change the entries.
  if (EffectiveVersion == kODataAuto && (rc = GetSchema()) != kOk) return rc;
  ODataEntry* entry = CurrentEntry();
  if (entry == nullptr) return SetOutOfMemoryText(kOutOfMemory);
  // An entry the host set nothing of is not sent as an empty entity.
  if (const int loaded = entry->LoadProperties(); loaded != kOk) {
    return SetError(loaded, "The entry's properties cannot be read.");
  }
  // A JSON entry, or one that has contents, is let through even with no properties listed.
  if (entry->Properties().Count() == 0 && entry->IsJson == 0 && entry->EntryContents().IsEmpty()) {
    return SetError(VELQUOR_ODATA_ERR_EMPTY_ENTRY, "The entry has no properties to create.");
  }
  ByteString url, body;
  rc = BuildEntityUrl(url);
  if (rc != kOk) return SetOutOfMemoryText(rc);
  rc = SetAcceptForVersion();
  if (rc == kOk) rc = AddVersionHeaders();
  if (rc == kOk) rc = WriteEntryBody(*this, *entry, body);
  // These two codes come from the entry's data and get a message of their own; the remaining
  // failures are reported as lack of memory.
  if (rc == VELQUOR_ODATA_ERR_EMPTY_PROPERTY_NAME || rc == VELQUOR_ODATA_ERR_BAD_BODY_PATH) {
    return SetError(rc, "A property of the entry has no name.");
  }
  if (rc != kOk) return SetOutOfMemoryText(rc);
  return SendRequest(kHttpPost, url.Data(), body.Data(), body.Length());
}

int ODataClientEngine::UpdateEntry() {
  if (int busy = RefuseWhileReading()) return busy;
  // The ETag is taken from the same current entry whose body is written below, so the condition
  // and the data belong together.
  int rc = AddIfMatch();
  if (rc != kOk) return rc;
  ODataEntry* entry = CurrentEntry();
  if (entry == nullptr) return SetOutOfMemoryText(kOutOfMemory);
  ByteString url, body;
  rc = BuildEntityUrl(url);
  if (rc == kOk) rc = SetAcceptForVersion();
  if (rc == kOk) rc = AddVersionHeaders();
  if (rc == kOk) rc = WriteEntryBody(*this, *entry, body);
  if (rc != kOk) return SetOutOfMemoryText(rc);
  return SendRequest(kHttpPut, url.Data(), body.Data(), body.Length());
}

// Sends a single property: a small JSON object with PATCH, or the property's XML element with PUT.
// Only after the service has accepted it is the local entry changed and a new ETag stored.
int ODataClientEngine::UpdateProperty(const char* xPath, const char* value) {
  if (int busy = RefuseWhileReading()) return busy;
  if (xPath == nullptr) xPath = "";
  if (value == nullptr) value = "";
  int rc = kOk;
  if (EffectiveVersion == kODataAuto && (rc = GetSchema()) != kOk) return rc;
  ODataEntry* entry = CurrentEntry();
  if (entry == nullptr) return SetOutOfMemoryText(kOutOfMemory);
  ByteString body;
  const char* methodOverride = nullptr;
  int updateLocal = 0;
  if (EffectiveVersion == kODataV4 && RequestFormat == 0) {
    int kind = kODataString;
    // Relative paths start at the document's top, not where the last
    // lookup left the parser.
    if (Json->Root() != nullptr) Json->SetCurrent(Json->Root());
    // The value takes the JSON type the property has now. A path that is not in the document is
    // sent as a string, and updateLocal stays 0, so the local entry is not touched.
    if (Json->TrySetXPath(xPath) == 1) {
      kind = Json->GetCurrentType();
      updateLocal = 1;
    }
    ByteString typeName;
    if (typeName.Assign(entry->GetCategory()) != kOk) return SetOutOfMemoryText(kOutOfMemory);
    // The annotation needs the leading "#", so "NS.Type" becomes "#NS.Type" and a name that has
    // one is kept.
    if (!typeName.IsEmpty() && typeName[0] != '#') {
      ByteString hashed;
      if (hashed.AppendChar('#') != kOk || hashed.AppendString(typeName) != kOk || typeName.CopyFrom(hashed) != kOk) {
        return SetOutOfMemoryText(kOutOfMemory);
      }
    }
    LazyPointerArray<ODataJsonPathValue> items;
    if (!typeName.IsEmpty()) {
      // The type annotation is appended before the property so that it stands first in the list
      // the body is built from.
      ODataJsonPathValue* item = items.AppendNew();
      if (item == nullptr || item->Init("@odata.type", typeName.Data(), kODataString) == 0) {
        return SetOutOfMemoryText(kOutOfMemory);
      }
    }
    ODataJsonPathValue* item = items.AppendNew();
    if (item == nullptr || item->Init(xPath, value, kind) == 0) return SetOutOfMemoryText(kOutOfMemory);
    ODataJsonBodyBuilder builder;
    const char* text = nullptr;
    int length = 0;
    rc = builder.Build(items, text, length);
    if (rc != kOk) return rc;
    // The text is copied while builder is still in scope; body is needed after this block ends.
    if (body.Assign(text, length) != kOk || SetContentType("application/json") != kOk) {
      return SetOutOfMemoryText(kOutOfMemory);
    }
    methodOverride = "PATCH";
  } else {
    // The reader moves to the property's element, and its name, namespaces and attributes are then
    // copied from there, so only the text is new. Unlike in the JSON branch, a path that is not
    // found ends the call.
    rc = Xml.SetXPath(xPath);
    if (rc != kOk) return SetError(rc, Xml.lastErrorText.Data());
    XmlCompactDom& dom = Xml.parser.Document();
    XmlWriter writer;
    writer.Reset();
    writer.SetIndent(" ");
    rc = writer.WriteDeclaration("1.0", 1, 1);
    if (rc == kOk) rc = writer.StartElement(dom.GetQualifiedName(), dom.GetNamespaceUri());
    const uint32_t declarations = dom.GetNamespaceCount();
    ByteString name;
    for (uint32_t i = 0; rc == kOk && i < declarations; ++i) {
      const uint32_t record = dom.GetNamespaceDeclaration(i);
      const char* prefix = dom.GetDeclarationPrefix(record);
      rc = name.Assign("xmlns");
      if (rc == kOk && *prefix != 0) rc = name.AppendFormat(":%s", prefix);
      if (rc == kOk) rc = writer.PutAttribute(name.Data(), "", dom.GetDeclarationUri(record));
    }
    // Attributes must be written before the text. Prefix and name are joined again, "m" and "type"
    // giving "m:type".
    for (int i = 0; rc == kOk && i < Xml.AttributeCount(); ++i) {
      const char* prefix = Xml.GetAttributePrefix(i);
      rc = name.Clear();
      if (rc == kOk && prefix != nullptr && *prefix != 0) rc = name.AppendFormat("%s:", prefix);
      if (rc == kOk) rc = name.AppendText(Xml.GetAttributeName(i));
      if (rc == kOk) rc = writer.PutAttribute(name.Data(), Xml.GetAttributeNamespace(i), Xml.GetAttributeValue(i));
    }
    if (rc == kOk) rc = writer.PutString(value);
    if (rc == kOk) rc = writer.EndElement();
    if (rc == kOk) rc = body.CopyFrom(writer.Buffer());
    if (rc == kOk) rc = SetContentType("application/xml");
    if (rc != kOk) return SetError(rc, writer.lastErrorText.Data());
    updateLocal = 1;
  }
  ByteString url;
  rc = BuildEntityUrl(url);
  if (rc != kOk) return SetOutOfMemoryText(rc);
  // The If-Match line is added this late because GetSchema above would have used up OtherHeaders.
  rc = AddIfMatch();
  if (rc != kOk) return rc;
  if (methodOverride != nullptr) SetHttpMethod(methodOverride);
  const int r = SendRequest(kHttpPut, url.Data(), body.Data(), body.Length());
  // The override is cleared before the result is looked at, or a failed request would leave PATCH
  // set for the next one.
  if (methodOverride != nullptr) SetHttpMethod("");
  if (r != kOk) return r;
  if (updateLocal == 1 && (rc = SetEntryProperty(xPath, value)) != kOk) return rc;
  const char* etag = GetResponseETag();
  if (etag != nullptr && *etag != 0) {
    // The entry is looked up again, because the request and the local update may have changed the
    // list since the first lookup.
    entry = CurrentEntry();
    if (entry == nullptr || entry->SetETag(etag) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  }
  return kOk;
}

// The entry leaves the list only after the service has confirmed the deletion; on failure the list
// and the index stay as they were.
int ODataClientEngine::DeleteEntry() {
  if (int busy = RefuseWhileReading()) return busy;
  int rc = AddIfMatch();
  if (rc != kOk) return rc;
  ByteString url;
  rc = BuildEntityUrl(url);
  if (rc != kOk) return SetOutOfMemoryText(rc);
  rc = SendRequest(kHttpDelete, url.Data(), nullptr, 0);
  if (rc != kOk) return rc;
  if (EntryIndex >= 0 && EntryIndex < Entries.Count()) Entries.RemoveAt(EntryIndex);
  // When the last of three entries (index 2) was deleted, the count is 2 and index 1 is selected.
  // When the only entry was deleted, the call is SetEntryIndex(-1), which also clears EditEntry.
  if (EntryIndex >= Entries.Count()) return SetEntryIndex(Entries.Count() - 1);
  return kOk;
}

// The URL is used as given, with no query options, Accept or version headers added here;
// ODataOtherHeaders still goes along through SendRequest.
int ODataClientEngine::CustomRequest(const char* method, const char* url, const char* postData) {
  if (int busy = RefuseWhileReading()) return busy;
  ByteString verb;
  if (verb.Assign(method != nullptr ? method : "") != kOk || verb.ToUpperAscii() != kOk) {
    return SetOutOfMemoryText(kOutOfMemory);
  }
  if (verb.IsEmpty() && verb.Assign("GET") != kOk) return SetOutOfMemoryText(kOutOfMemory);
  const struct {
    const char* name;
    int32_t action;
  } actions[] = {{"GET", kHttpGet}, {"DELETE", kHttpDelete}, {"HEAD", kHttpHead}, {"POST", kHttpPost}, {"PUT", kHttpPut}};
  int32_t action = kHttpGet;
  // Stays true for a verb that has no action of its own. Such a verb is sent through the GET
  // action with its name as the method, except MERGE, which goes through PUT.
  bool overridden = true;
  for (const auto& a : actions) {
    if (std::strcmp(verb.Data(), a.name) == 0) {
      action = a.action;
      overridden = false;
    }
  }
  if (std::strcmp(verb.Data(), "MERGE") == 0) action = kHttpPut;
  if (overridden && SetHttpMethod(verb.Data()) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  const char* body = postData != nullptr ? postData : "";
  // The length comes from strlen, so the body ends at its first zero byte.
  const int r = SendRequest(action, url != nullptr ? url : "", body, static_cast<int>(std::strlen(body)));
  if (overridden) SetHttpMethod("");
  return r;
}

// ---- The current entry ------------------------------------------------------------------------

ODataEntry* ODataClientEngine::CurrentEntry() {
  // An index outside the list is no error here: EditEntry is then the entry to work on. At can
  // return null, so callers check the result.
  if (EntryIndex >= 0 && EntryIndex < Entries.Count()) return Entries.At(EntryIndex);
  return &EditEntry;
}

int ODataClientEngine::SetEntryIndex(int32_t i) {
  // -1 starts anew with an empty EditEntry and an empty list. Any other index outside the list is
  // refused and leaves EntryIndex unchanged.
  if (i == -1) {
    EntryIndex = 0;
    EditEntry.Clear();
    Entries.Clear();
    return kOk;
  }
  if (i >= 0 && i < Entries.Count()) return SelectEntry(i);
  return SetError(kArrayIndexOutOfRange, "Invalid index (out of bounds).");
}

int ODataClientEngine::SelectEntry(int32_t i) {
  EntryIndex = i;
  ODataEntry* entry = CurrentEntry();
  if (entry == nullptr) return SetOutOfMemoryText(kOutOfMemory);
  // ResourcePath follows the selection, so a later update or delete is addressed to this entry. An
  // entry without a path empties it.
  const char* href = entry->GetResourcePath();
  if (ResourcePath.Assign(href != nullptr ? href : "") != kOk) return SetOutOfMemoryText(kOutOfMemory);
  // A path the engine set stands for the query of a held next link as
  // well as the one the query was sent with.
  if (!NextLink.IsEmpty() && nextLinkSelectedPath_.CopyFrom(ResourcePath) != kOk) {
    return SetOutOfMemoryText(kOutOfMemory);
  }
  return kOk;
}

int ODataClientEngine::SetIndexError() { return SetError(kArrayIndexOutOfRange, "Invalid Index"); }

// Valid indexes run from 0 to count - 1, so an empty list refuses every index.
int ODataClientEngine::CheckEntryLinkIndex(int32_t i) {
  const int count = EntryLinkCount();
  return i >= 0 && i < count ? kOk : SetIndexError();
}

int ODataClientEngine::CheckEntryPropertyIndex(int32_t i) {
  const int count = EntryPropertyCount();
  return i >= 0 && i < count ? kOk : SetIndexError();
}

int ODataClientEngine::CheckSchemaKeyIndex(int32_t i) {
  ODataSchemaEntityType* type = CurrentEntityType();
  // Without a current entity type the count is 0, and every index is refused.
  const int count = type != nullptr ? type->Keys.Count() : 0;
  return i >= 0 && i < count ? kOk : SetIndexError();
}

// ---- Events --------------------------------------------------------------------------------------

int ODataClientEngine::FireEntry(const char* id, const char* title, const char* summary, const char* etag) {
  if (odataEvents == nullptr) return 0;
  // The code page is set again before each event, so a change of CodePage between events takes
  // effect. Null texts are passed as empty ones.
  odataEvents->SetCodePage(CodePage);
  odataEvents->Entry(id != nullptr ? id : "", title != nullptr ? title : "", summary != nullptr ? summary : "",
                     etag != nullptr ? etag : "");
  return 0;
}

int ODataClientEngine::FireEntity(const char* name) {
  if (odataEvents == nullptr) return 0;
  odataEvents->SetCodePage(CodePage);
  odataEvents->Entity(name != nullptr ? name : "");
  return 0;
}

int ODataClientEngine::FireProperty(const char* name, const char* type, int32_t nullable) {
  if (odataEvents == nullptr) return 0;
  odataEvents->SetCodePage(CodePage);
  odataEvents->Property(name != nullptr ? name : "", type != nullptr ? type : "", nullable);
  return 0;
}

}  // namespace velquor

// WebDavClientEngine: the prefix rules, the request bodies and the request
// operations. Every body starts with the XML declaration and has no white
// space between elements; property values and the lock owner are text,
// escaped once (UTF-8 kept as it is), and the values that reach a header
// line are refused when they would break it.
#include <cstring>
#include <utility>

#include "foundation/core/result_codes.h"
#include "foundation/strings/text_utils.h"
#include "web/dav/webdav_client_engine.h"
#include "xml/xml_path_value_rewriter.h"
#include "xml/xml_writer.h"

namespace velquor {

namespace {

constexpr const char* kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
// SendDavXmlRequest sets this type for PROPFIND and PROPPATCH; the one below goes with a custom
// request whose body begins as XML.
constexpr const char* kDavContentType = "text/xml; charset=\"utf-8\"";
constexpr const char* kCustomXmlContentType = "application/xml; charset=utf-8";

// The bytes of a Destination kept literal: letters, digits and * - . @ _,
// and in the path also '/', in the query also '='.
struct DestinationTables {
  // One entry for each byte from 0x20 to 0x7F, at index byte minus 0x20: '/' is 0x2F and so stands
  // at index 15, '=' is 0x3D and stands at 29. Control bytes and bytes from 0x80 up have no entry.
  unsigned char path[96];
  unsigned char query[96];
  DestinationTables() {
    for (int c = 0x20; c < 0x80; ++c) {
      const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
                        c == '-' || c == '.' || c == '@' || c == '_';
      // The conditional binds more loosely than the or, so this reads as (keep or slash) giving 1,
      // else 0. '%' gets 0 in both tables, which means that a destination is taken as text that
      // has not been encoded yet.
      path[c - 0x20] = keep || c == '/' ? 1 : 0;
      query[c - 0x20] = keep || c == '=' ? 1 : 0;
    }
  }
};

const DestinationTables& Tables() {
  // Built on the first call and shared by later ones; the language guarantees that a local static
  // is initialised once even when threads arrive together.
  static const DestinationTables tables;
  return tables;
}

// A lock scope or type for the lockinfo body: the DAV: names with the DAV
// prefix, whether given as "write" or read back from an answer as
// "DAV:write"; any other text as it is.
int AppendLockName(ByteString& out, const ByteString& prefix, const ByteString& name, const char* a, const char* b) {
  const char* text = name.CStr();
  // With the prefix "D:", both "DAV:write" and "write" come out as "D:write". The text after the
  // colon is required, so a bare "DAV:" is not taken for a name and falls through to the last
  // line.
  if (std::strncmp(text, "DAV:", 4) == 0 && text[4] != '\0') {
    const int rc = out.AppendString(prefix);
    return rc == kOk ? out.AppendText(text + 4) : rc;
  }
  // The null test comes before the second strcmp because LockType has only one known name and
  // passes null for b.
  if (std::strcmp(text, a) == 0 || (b != nullptr && std::strcmp(text, b) == 0)) {
    const int rc = out.AppendString(prefix);
    return rc == kOk ? out.AppendText(text) : rc;
  }
  return out.AppendText(text);
}

}  // namespace

bool HasHeaderLine(const ByteString& headers, const char* name) {
  const int n = static_cast<int>(std::strlen(name));
  for (const char* line = headers.CStr(); *line != '\0';) {
    // The colon has to follow the name directly, so "If" does not match a line that starts with
    // "If-Match:". The comparison goes first because its success shows that the line has at least
    // n characters, which makes reading line[n] valid.
    if (CompareNoCaseN(line, name, n) == 0 && line[n] == ':') return true;
    const char* end = std::strchr(line, '\n');
    if (end == nullptr) break;
    line = end + 1;
  }
  return false;
}

// ---- Prefix rules ------------------------------------------------------------------

int WebDavClientEngine::GetDavPrefix(ByteString& out) {
  // The first row that binds a real prefix to DAV: wins, so a row of "D" and "DAV:" gives "D:".
  // Rows with an empty or "xmlns" prefix declare the default namespace and offer nothing to write
  // in front of a name.
  for (int i = 0; i < NamespaceCount(); ++i) {
    const char* prefix = NamespacePrefixes.GetItem(i);
    if (std::strcmp(NamespaceUris.GetItem(i), "DAV:") != 0 || *prefix == '\0' || std::strcmp(prefix, "xmlns") == 0) {
      continue;
    }
    const int rc = out.AppendText(prefix);
    return rc == kOk ? out.AppendChar(':') : rc;
  }
  // Nothing is appended when no prefix is bound, and the DAV: elements are then written bare. They
  // still mean DAV: because AppendNamespaceDeclarations sees to it that the namespace is declared.
  return kOk;
}

int WebDavClientEngine::EnsureDavNamespace() {
  // The search keeps repeated calls from adding a second row. When a row is added, it goes into
  // the host's own list and NamespaceCount grows by one.
  if (NamespaceUris.IndexOf("DAV:", 0) >= 0) return kOk;
  return AddNamespace("xmlns", "DAV:");
}

int WebDavClientEngine::AppendNamespaceDeclarations(ByteString& out) {
  // This may add a row, so it has to run before the loop reads NamespaceCount. GetDavPrefix can be
  // called earlier all the same, since the row added is an "xmlns" one, which it skips.
  int rc = EnsureDavNamespace();
  for (int i = 0; rc == kOk && i < NamespaceCount(); ++i) {
    const char* prefix = NamespacePrefixes.GetItem(i);
    if (*prefix == '\0' || std::strcmp(prefix, "xmlns") == 0) {
      rc = out.AppendFormat(" xmlns=\"%s\"", NamespaceUris.GetItem(i));
    } else {
      rc = out.AppendFormat(" xmlns:%s=\"%s\"", prefix, NamespaceUris.GetItem(i));
    }
  }
  return rc;
}

int WebDavClientEngine::AppendPrefixForNamespace(ByteString& out, const char* uri, const char* fallback) {
  for (int i = 0; i < NamespaceCount(); ++i) {
    const char* prefix = NamespacePrefixes.GetItem(i);
    // An "xmlns" row is passed over here, so a property in DAV: whose only row is the default one
    // ends at the fallback, which is empty in that case, and its name goes without a prefix.
    if (std::strcmp(NamespaceUris.GetItem(i), uri != nullptr ? uri : "") != 0 || std::strcmp(prefix, "xmlns") == 0) {
      continue;
    }
    // An empty prefix is a match with nothing to write, which differs from finding no row: the
    // fallback must not be used.
    if (*prefix == '\0') return kOk;
    const int rc = out.AppendText(prefix);
    return rc == kOk ? out.AppendChar(':') : rc;
  }
  // The body builders pass the DAV: prefix as the fallback, so a property given without a
  // namespace URI is normally written as a DAV: one.
  return out.AppendText(fallback);
}

// ---- Bodies ------------------------------------------------------------------------

int WebDavClientEngine::BuildPropfindBody(ByteString& out) {
  ByteString p;
  int rc = GetDavPrefix(p);
  if (rc == kOk) rc = out.Assign(kXmlDeclaration);
  if (rc == kOk) rc = out.AppendFormat("<%spropfind", p.CStr());
  if (rc == kOk) rc = AppendNamespaceDeclarations(out);
  if (rc != kOk) return rc;
  // An empty property list asks for all properties. With "D" bound to DAV: the body is then
  // D:propfind holding a single empty D:allprop element.
  if (PropertyCount() == 0) return out.AppendFormat("><%sallprop/></%spropfind>", p.CStr(), p.CStr());
  rc = out.AppendFormat("><%sprop>", p.CStr());
  PropertyCursor entry(*this);
  while (rc == kOk && entry.Next()) {
    rc = out.AppendChar('<');
    if (rc == kOk) rc = AppendPrefixForNamespace(out, entry.namespaceUri, p.CStr());
    if (rc == kOk) rc = out.AppendText(entry.name);
    if (rc == kOk) rc = out.AppendText("/>");
  }
  return rc == kOk ? out.AppendFormat("</%sprop></%spropfind>", p.CStr(), p.CStr()) : rc;
}

// Has the same frame as BuildPropfindBody but does not look at the property list, because it asks
// which properties exist and not for the values of chosen ones.
int WebDavClientEngine::BuildPropnameBody(ByteString& out) {
  ByteString p;
  int rc = GetDavPrefix(p);
  if (rc == kOk) rc = out.Assign(kXmlDeclaration);
  if (rc == kOk) rc = out.AppendFormat("<%spropfind", p.CStr());
  if (rc == kOk) rc = AppendNamespaceDeclarations(out);
  return rc == kOk ? out.AppendFormat("><%spropname/></%spropfind>", p.CStr(), p.CStr()) : rc;
}

int WebDavClientEngine::BuildPropertyUpdateBody(ByteString& out) {
  bool any = false;
  // A separate pass over the list, made before anything is written, so that a call without any
  // operation is refused with out still untouched and no request sent.
  for (PropertyCursor entry(*this); !any && entry.Next();) any = entry.operation != kDavOperationNone;
  if (!any) {
    return SetError(kDavNoOperations, "PatchProperties cannot be performed when no property operations are specified.");
  }
  ByteString p;
  int rc = GetDavPrefix(p);
  if (rc == kOk) rc = out.Assign(kXmlDeclaration);
  if (rc == kOk) rc = out.AppendFormat("<%spropertyupdate", p.CStr());
  if (rc == kOk) rc = AppendNamespaceDeclarations(out);
  if (rc == kOk) rc = out.AppendChar('>');
  PropertyCursor entry(*this);
  while (rc == kOk && entry.Next()) {
    if (entry.operation == kDavOperationNone) continue;
    // Each entry gets a set or remove element of its own, in list order, because a server has to
    // process the instructions of a PROPPATCH in document order (RFC 4918 section 9.2). An
    // operation that is neither none nor remove counts as set.
    const char* k = entry.operation == kDavOperationRemove ? "remove" : "set";
    ByteString n;
    rc = AppendPrefixForNamespace(n, entry.namespaceUri, p.CStr());
    if (rc == kOk) rc = n.AppendText(entry.name);
    if (rc == kOk) rc = out.AppendFormat("<%s%s><%sprop>", p.CStr(), k, p.CStr());
    if (rc != kOk) break;
    if (*entry.value != '\0') {
      rc = out.AppendFormat("<%s>", n.CStr());
      // The value is text: markup in it is escaped, never sent as elements,
      // and UTF-8 goes as it is (XML 1.0 section 2.4).
      if (rc == kOk) rc = AppendXmlMarkupEscaped(out, entry.value);
      if (rc == kOk) rc = out.AppendFormat("</%s>", n.CStr());
    } else {
      rc = out.AppendFormat("<%s/>", n.CStr());
    }
    if (rc == kOk) rc = out.AppendFormat("</%sprop></%s%s>", p.CStr(), p.CStr(), k);
  }
  return rc == kOk ? out.AppendFormat("</%spropertyupdate>", p.CStr()) : rc;
}

int WebDavClientEngine::BuildLockInfoBody(ByteString& out) {
  // The scope and type are element names (RFC 4918 sections 14.13 and
  // 14.15): any other text would put markup of its own into the body.
  for (const auto& [field, name] : {std::pair{"LockScope", &LockScope}, std::pair{"LockType", &LockType}}) {
    // Empty passes the check because the element is simply left out further down. A value read
    // back from an answer, such as "DAV:write", has to pass as well, so that it can be used for
    // the next lock.
    if (name->IsEmpty() || IsXmlName(name->CStr())) continue;
    ByteString text;
    text.Format("Invalid %s: the value is not an XML name (such as exclusive, shared or write).", field);
    return SetError(kHttpBadValue, text.CStr());
  }
  ByteString p;
  int rc = GetDavPrefix(p);
  if (rc == kOk) rc = out.Assign(kXmlDeclaration);
  if (rc == kOk) rc = out.AppendFormat("<%slockinfo", p.CStr());
  if (rc == kOk) rc = AppendNamespaceDeclarations(out);
  if (rc == kOk) rc = out.AppendChar('>');
  if (rc == kOk && !LockScope.IsEmpty()) {
    rc = out.AppendFormat("<%slockscope><", p.CStr());
    if (rc == kOk) rc = AppendLockName(out, p, LockScope, "exclusive", "shared");
    if (rc == kOk) rc = out.AppendFormat("/></%slockscope>", p.CStr());
  }
  if (rc == kOk && !LockType.IsEmpty()) {
    rc = out.AppendFormat("<%slocktype><", p.CStr());
    if (rc == kOk) rc = AppendLockName(out, p, LockType, "write", nullptr);
    if (rc == kOk) rc = out.AppendFormat("/></%slocktype>", p.CStr());
  }
  // The owner is written even when LockOwner is empty. It stands in an href element, the same
  // place from which LockResource reads it back.
  if (rc == kOk) rc = out.AppendFormat("<%sowner><%shref>", p.CStr(), p.CStr());
  // Text: "R&D <dept>" is an owner, not markup of the body.
  if (rc == kOk) rc = AppendXmlMarkupEscaped(out, LockOwner.CStr());
  if (rc == kOk) rc = out.AppendFormat("</%shref></%sowner></%slockinfo>", p.CStr(), p.CStr(), p.CStr());
  return rc;
}

// ---- Headers -----------------------------------------------------------------------

int WebDavClientEngine::AppendCommonHeaders(ByteString& out) {
  // The host's lines are kept in DavOtherHeaders and copied into a fresh buffer for each request.
  // The base engine's header text is replaced by the result, so lines computed for one request do
  // not pile up in the next. Further lines are appended directly behind, so the host's text has to
  // end with a line break.
  int rc = out.AppendString(DavOtherHeaders);
  if (rc == kOk && !ProxyServer.IsEmpty()) rc = out.AppendText("Cache-Control: no-cache\r\n");
  return rc;
}

bool WebDavClientEngine::HoldsLockFor(const char* url) const {
  // A token the host set applies wherever it is sent; one from a LOCK to the
  // resource locked and, for a collection, to its members.
  if (LockedUrl.IsEmpty()) return true;
  url = url != nullptr ? url : "";
  if (std::strcmp(url, LockedUrl.CStr()) == 0) return true;
  // The slash marks a collection. A lock on "/docs/" covers "/docs/a.txt", while one on "/docs"
  // covers that name alone, so "/docs2" is not mistaken for a member. The comparison is byte by
  // byte, so another spelling of the same URL does not match.
  return LockedUrl.EndsWith("/") && std::strncmp(url, LockedUrl.CStr(), LockedUrl.Length()) == 0;
}

int WebDavClientEngine::AppendDepthHeader(ByteString& out) const {
  // The property is one higher than the header's value, which leaves 0 free to mean not set: 1
  // sends 0, 2 sends 1 and 3 sends infinity. Without the line the server applies its default for
  // the method.
  switch (Depth) {
    case 1: return out.AppendText("Depth: 0\r\n");
    case 2: return out.AppendText("Depth: 1\r\n");
    case 3: return out.AppendText("Depth: infinity\r\n");
    default: return kOk;
  }
}

int WebDavClientEngine::EncodeDestinationUrl(const char* url, ByteString& out) {
  url = url != nullptr ? url : "";
  const char* scheme = std::strstr(url, "://");
  // Skipping the "://" keeps its slashes from being taken for the start of the path. Scheme and
  // host are copied unencoded up to and including the first path slash, and a URL without a path
  // is copied whole.
  const char* slash = std::strchr(scheme != nullptr ? scheme + 3 : url, '/');
  if (slash == nullptr) return out.Assign(url);
  int rc = out.Assign(url, static_cast<int>(slash - url) + 1);
  const char* rest = slash + 1;
  const char* question = std::strchr(rest, '?');
  ByteString path;
  if (rc == kOk) rc = path.Assign(rest, question != nullptr ? static_cast<int>(question - rest) : static_cast<int>(std::strlen(rest)));
  // Path and query are encoded apart because they keep different bytes: "a b/c?x=1 2" becomes
  // "a%20b/c?x=1%202". The question mark between them is written by hand, since neither table
  // keeps it.
  if (rc == kOk) rc = out.AppendPercentEncoded(path.CStr(), Tables().path);
  if (rc == kOk && question != nullptr) {
    rc = out.AppendChar('?');
    if (rc == kOk) rc = out.AppendPercentEncoded(question + 1, Tables().query);
  }
  return rc;
}

int WebDavClientEngine::CheckHeaderText(const char* field, const char* value, bool codedUrl) {
  value = value != nullptr ? value : "";
  // CR or LF would end the header line and start one of the value's making
  // (RFC 9110 section 5.5), as for every text the HTTP properties send; in a
  // Coded-URL ("<" URI ">", RFC 4918 section 10.1) "<" and ">" would end it.
  const char* refused = codedUrl ? "\r\n<>" : "\r\n";
  if (std::strpbrk(value, refused) == nullptr) return kOk;
  ByteString text;
  text.Format(codedUrl ? "Invalid character in %s: CR, LF, NUL, < and > may not be part of a lock token."
                       : "Invalid character in %s: CR, LF and NUL may not be part of a request value.",
              field);
  return SetError(kHttpBadValue, text.CStr());
}

// Turns an answer that the HTTP layer took as a success into a failure whose text is the status
// line, as for a 207 to a DELETE or a LOCK answered with neither 200 nor 201.
int WebDavClientEngine::SetStatusLineError() { return SetError(kDavStatusError, StatusLine.CStr()); }

// Method and body belong to one request; left set, they would go out with the next one on the same
// engine. The result is passed through, so an operation can end in one return, and the answer's
// status and data stay readable afterwards.
int WebDavClientEngine::EndOperation(int result) {
  SetHttpMethod("");
  PostData.Clear();
  return result;
}

// ---- Requests ----------------------------------------------------------------------

int WebDavClientEngine::SendDavXmlRequest(const char* url, const char* method, const char* body) {
  ByteString headers;
  int rc = AppendCommonHeaders(headers);
  if (rc == kOk) rc = AppendDepthHeader(headers);
  if (rc == kOk) rc = HttpClientEngine::SetOtherHeaders(headers.CStr());
  if (rc == kOk) rc = SetContentType(kDavContentType);
  if (rc == kOk) rc = SetHttpMethod(method);
  if (rc == kOk) rc = SetUrl(url, 0);
  if (rc == kOk) rc = PostData.Assign(body != nullptr ? body : "");
  // Up to this point the host's lists are untouched, so a URL or header that is refused does not
  // cost the host its properties and namespaces.
  if (rc != kOk) return EndOperation(rc);
  ParseMultistatus = 1;
  // The answer fills these lists, so the rows used for the request have to go first. The callers
  // therefore hand over a finished body text: built after this line, it would find no properties
  // and no namespaces.
  SetPropertyCount(0);
  SetNamespaceCount(0);
  MultistatusReader.Reset();
  // Cleared for each request because a failure left by an earlier document would otherwise fail
  // this one after PerformAction.
  readerFailure_ = 0;
  readerEndFailure_ = 0;
  readerFailureText_.Clear();
  OnTransfer(0, 0, 0, PostData.CStr(), PostData.Length());
  // SetHttpMethod decides the verb that is sent, while kHttpPost selects the kind of action, here
  // one with PostData as its body. DELETE and UNLOCK, which have no body, use kHttpGet in the same
  // way.
  rc = PerformAction(kHttpPost);
  // A document the reader could not read fails the request, whose lists
  // would hold only the part before the error.
  if (rc == kOk && readerFailure_ != 0) rc = SetError(readerFailure_, readerFailureText_.CStr());
  return EndOperation(rc);
}

int WebDavClientEngine::FindProperties(const char* url) {
  ByteString body;
  // A body that cannot be built returns without EndOperation, since neither the method nor
  // PostData has been set yet.
  const int rc = BuildPropfindBody(body);
  return rc == kOk ? SendDavXmlRequest(url, "PROPFIND", body.CStr()) : rc;
}

int WebDavClientEngine::FindPropertyNames(const char* url) {
  ByteString body;
  const int rc = BuildPropnameBody(body);
  return rc == kOk ? SendDavXmlRequest(url, "PROPFIND", body.CStr()) : rc;
}

int WebDavClientEngine::PatchProperties(const char* url) {
  ByteString body;
  // Sending empties the property list, so the operations are gone after the call and have to be
  // given again for another patch.
  const int rc = BuildPropertyUpdateBody(body);
  return rc == kOk ? SendDavXmlRequest(url, "PROPPATCH", body.CStr()) : rc;
}

int WebDavClientEngine::ListDirectory(const char* url) {
  Resources.Clear();
  // On only while the request runs, and switched off whatever its result, so that a later
  // FindProperties is not handled as a listing. The body is empty, which a server treats as a
  // request for all properties (RFC 4918 section 9.1), and the host's Depth decides how far down
  // it goes.
  ListingMode = true;
  const int rc = SendDavXmlRequest(url, "PROPFIND", "");
  ListingMode = false;
  return rc;
}

int WebDavClientEngine::GetResource(const char* url) {
  ParseMultistatus = 0;
  // A body kept in memory is the result: one the limit cuts is no result.
  const WholeAnswers whole(*this);
  ByteString headers;
  int rc = SetLocalFileSource(LocalFile);
  if (rc == -1) rc = kOk;  // literal bytes name no file: the body stays in memory
  if (rc == kOk) rc = AppendCommonHeaders(headers);
  if (rc == kOk) rc = HttpClientEngine::SetOtherHeaders(headers.CStr());
  if (rc == kOk) rc = Get(url);
  // Applies only when the body stays in memory. With a file or stream as the target,
  // TransferredData is not where the answer has to be complete.
  if (rc == kOk && !ResponseTargetInUse()) rc = CheckWholeAnswer();
  if (rc == kOk) rc = ResourceData.Assign(TransferredData.Data(), TransferredData.Length());
  // The object read, for the condition of its update or delete.
  if (rc == kOk) rc = SetOutOfMemoryText(ReadValidators(url));
  // Runs after a failure too, so that the next request of the base engine does not write into this
  // file. The host's LocalFile keeps its name for another GetResource.
  SetLocalFile("");
  return EndOperation(rc);
}

int WebDavClientEngine::PutResource(const char* url) {
  ParseMultistatus = 0;
  ByteString headers;
  int rc = SetRequestBodySource(LocalFile);
  if (rc == -1) rc = kOk;
  if (rc == kOk) rc = PostData.Assign(ResourceData.Data(), ResourceData.Length());
  if (rc == kOk) rc = AppendCommonHeaders(headers);
  // The three flags say that this is a PUT, that a URL nothing is held for gets no If-None-Match,
  // and that the lock token goes along. A new object is thus written without a condition, and one
  // read before only if it is unchanged.
  if (rc == kOk) rc = AppendWriteCondition(headers, url, true, false, true);
  if (rc == kOk) rc = HttpClientEngine::SetOtherHeaders(headers.CStr());
  HeldObject held;
  // Taken before the request because KeepHeldObjectAfterWrite puts this copy back when the write
  // is refused or gets no answer.
  if (rc == kOk) rc = SaveHeldObject(held);
  if (rc == kOk) {
    rc = Put(url);
    // Called after a failure as well, since that is when the old validators are restored. The
    // error of the write takes precedence, and a failure to keep the validators is returned only
    // if the write itself succeeded.
    const int kept = KeepHeldObjectAfterWrite(held, url, rc, true);
    if (rc == kOk) rc = kept;
  }
  SetAttachedFile("");
  return EndOperation(SetOutOfMemoryText(rc));
}

int WebDavClientEngine::PostToResource(const char* url) {
  ParseMultistatus = 0;
  ByteString headers;
  int rc = AppendCommonHeaders(headers);
  if (rc == kOk) rc = HttpClientEngine::SetOtherHeaders(headers.CStr());
  if (rc == kOk) rc = PostData.Assign(ResourceData.Data(), ResourceData.Length());
  if (rc == kOk) rc = Post(url);
  return EndOperation(rc);
}

// Follows the same path as PutResource, saving what is held, sending with a condition and then
// updating what is held, but with the put flag off, so no validators are asked for afterwards.
int WebDavClientEngine::DeleteResource(const char* url) {
  ParseMultistatus = 0;
  ByteString headers;
  HeldObject held;
  int rc = AppendCommonHeaders(headers);
  if (rc == kOk) rc = AppendWriteCondition(headers, url, false, false, true);
  if (rc == kOk) rc = HttpClientEngine::SetOtherHeaders(headers.CStr());
  if (rc == kOk) rc = SetUrl(url, 0);
  if (rc == kOk) rc = SetHttpMethod("DELETE");
  if (rc == kOk) rc = SaveHeldObject(held);
  if (rc != kOk) return EndOperation(SetOutOfMemoryText(rc));
  rc = PerformAction(kHttpGet);
  // 207: members that could not be deleted.
  if (rc == kOk && StatusCode == 207) rc = SetStatusLineError();
  const int kept = KeepHeldObjectAfterWrite(held, url, rc, false);
  return EndOperation(rc != kOk ? rc : SetOutOfMemoryText(kept));
}

int WebDavClientEngine::MakeDirectory(const char* url) {
  ParseMultistatus = 0;
  // The request has no body, and a type left by an earlier XML request would announce one.
  ContentType.Clear();
  ByteString headers;
  int rc = AppendCommonHeaders(headers);
  if (rc == kOk) rc = HttpClientEngine::SetOtherHeaders(headers.CStr());
  if (rc == kOk) rc = SetUrl(url, 0);
  if (rc == kOk) rc = SetHttpMethod("MKCOL");
  if (rc == kOk) rc = PerformAction(kHttpPost);
  if (rc == kOk && StatusCode == 207) rc = SetStatusLineError();
  return EndOperation(rc);
}

int WebDavClientEngine::CheckFileExists(const char* url, int32_t& exists) {
  ParseMultistatus = 0;
  ByteString headers;
  int rc = AppendCommonHeaders(headers);
  if (rc == kOk) rc = HttpClientEngine::SetOtherHeaders(headers.CStr());
  if (rc == kOk) rc = SetUrl(url, 0);
  if (rc == kOk) rc = SetHttpMethod("HEAD");
  if (rc != kOk) return EndOperation(rc);
  rc = PerformAction(kHttpHead);
  if (rc == kOk) {
    // Only 200 counts as existing; another success, such as 204, gives 0. A 404 reaches this code
    // as a failure and is turned into the plain answer 0 with its error cleared. For other
    // failures exists keeps the caller's value and the code is returned.
    exists = StatusCode == 200 ? 1 : 0;
  } else if (StatusCode == 404) {
    exists = 0;
    ClearLastError();
    rc = kOk;
  }
  return EndOperation(rc);
}

int WebDavClientEngine::CopyOrMoveResource(const char* method, const char* source, const char* destination) {
  ParseMultistatus = 0;
  ByteString headers;
  ByteString target;
  int rc = AppendCommonHeaders(headers);
  if (rc == kOk) rc = EncodeURL != 0 ? EncodeDestinationUrl(destination, target) : target.Assign(destination != nullptr ? destination : "");
  // Checked after the encoding and not before, so that the text tested is exactly the one placed
  // in the header line. With EncodeURL at 0 it is the host's text unchanged.
  if (rc == kOk) rc = CheckHeaderText("Destination", target.CStr(), false);
  if (rc == kOk) rc = headers.AppendFormat("Destination: %s\r\n", target.CStr());
  if (rc == kOk) rc = AppendDepthHeader(headers);
  if (rc == kOk) rc = AppendLockTokenIf(headers, source);
  if (rc == kOk) rc = HttpClientEngine::SetOtherHeaders(headers.CStr());
  if (rc == kOk) rc = SetHttpMethod(method);
  if (rc == kOk) rc = SetUrl(source, 0);
  if (rc == kOk) rc = PerformAction(kHttpPost);
  if (rc == kOk && StatusCode == 207) rc = SetStatusLineError();
  return EndOperation(rc);
}

int WebDavClientEngine::LockResource(const char* url) {
  ParseMultistatus = 0;
  ByteString headers;
  ByteString body;
  int rc = AppendCommonHeaders(headers);
  if (rc == kOk) rc = AppendDepthHeader(headers);
  // The timeout and token may come from the last LOCK answer.
  if (rc == kOk) rc = CheckHeaderText("LockTimeout", LockTimeout.CStr(), false);
  if (rc == kOk && !LockTimeout.IsEmpty()) rc = headers.AppendFormat("Timeout: %s\r\n", LockTimeout.CStr());
  if (rc == kOk) rc = AppendLockTokenIf(headers, url);
  // A lock token makes this a refresh, which has no body.
  if (rc == kOk && LockToken.IsEmpty()) rc = BuildLockInfoBody(body);
  if (rc == kOk) rc = HttpClientEngine::SetOtherHeaders(headers.CStr());
  if (rc == kOk) rc = SetUrl(url, 0);
  if (rc == kOk) rc = SetHttpMethod("LOCK");
  if (rc == kOk) rc = PostData.CopyFrom(body);
  if (rc != kOk) return EndOperation(rc);
  OnTransfer(0, 0, 0, body.CStr(), body.Length());
  // Method and body can be reset already here, since the rest works only on the answer's status
  // and data.
  rc = EndOperation(PerformAction(kHttpPost));
  if (rc != kOk) return rc;
  // 201 is the answer when the lock created the resource. Other successes, a 207 among them, carry
  // no usable lock and are reported with their status line.
  if (StatusCode != 200 && StatusCode != 201) return SetStatusLineError();
  // A reader of its own leaves the state of MultistatusReader and ResponseReader alone. It keeps
  // the document as a tree because the values are looked up by path once the whole answer has been
  // read.
  XmlDomReader reader;
  reader.parser.handler = &reader;
  reader.parser.buildDom = 1;
  reader.parser.keepOriginalText = 1;
  rc = reader.InputBytes(TransferredData.Data(), static_cast<uint32_t>(TransferredData.Length()));
  if (rc == kOk) rc = reader.Finish(1);
  if (rc != kOk) return SetError(rc, reader.lastErrorText.CStr());
  XmlCompactDom& dom = reader.parser.Document();
  // A path that is missing clears its field, so no value of an earlier lock survives beside the
  // new ones. With expanded set, the name of the element is the value, such as "DAV:write", which
  // AppendLockName accepts for the next request.
  auto read = [&](const char* path, ByteString& field, bool expanded) {
    if (reader.SetXPath(path) != kOk) {
      field.Clear();
      return false;
    }
    field.Assign(expanded ? dom.GetExpandedName() : dom.GetText());
    return true;
  };
  // The type is not text but the name of the first child of locktype, hence the [1] step; the
  // scope is read in the same way.
  read("/prop/lockdiscovery/activelock/locktype/[1]", LockType, true);
  read("/prop/lockdiscovery/activelock/lockscope/[1]", LockScope, true);
  read("/prop/lockdiscovery/activelock/owner/href", LockOwner, false);
  read("/prop/lockdiscovery/activelock/timeout", LockTimeout, false);
  // The other four fields have been replaced by then, and LockToken is empty after this error, so
  // the next LockResource asks for a new lock.
  if (!read("/prop/lockdiscovery/activelock/locktoken/href", LockToken, false)) {
    return SetError(kDavNoLockToken, "Server did not return a locktoken value.");
  }
  // Ties the token to this URL, which HoldsLockFor compares with later ones. Set last, so it
  // changes only when the answer held a token.
  return SetOutOfMemoryText(LockedUrl.Assign(url != nullptr ? url : ""));
}

int WebDavClientEngine::UnLockResource(const char* url) {
  ParseMultistatus = 0;
  ByteString headers;
  int rc = CheckHeaderText("LockToken", LockToken.CStr(), true);
  if (rc == kOk && !LockToken.IsEmpty()) rc = headers.AppendFormat("Lock-Token: <%s>\r\n", LockToken.CStr());
  if (rc == kOk) rc = HttpClientEngine::SetOtherHeaders(headers.CStr());
  if (rc == kOk) rc = SetUrl(url, 0);
  if (rc == kOk) rc = SetHttpMethod("UNLOCK");
  if (rc == kOk) rc = PerformAction(kHttpGet);
  // The lock is gone: the next LOCK asks for a new one rather than a refresh.
  if (rc == kOk) {
    // Done on success only: after a refused UNLOCK the token remains, and the call can be
    // repeated.
    LockToken.Clear();
    LockedUrl.Clear();
  }
  return EndOperation(rc);
}

int WebDavClientEngine::SendCustomRequest(const char* method, const char* url, const char* body) {
  ParseMultistatus = 0;
  ByteString headers;
  int rc = SetHttpMethod(method);
  if (rc == kOk) {
    rc = SetRequestBodySource(LocalFile);
    if (rc == -1) rc = kOk;
  }
  if (rc == kOk) rc = AppendCommonHeaders(headers);
  if (rc == kOk) rc = HttpClientEngine::SetOtherHeaders(headers.CStr());
  if (rc == kOk) rc = SetUrl(url, 0);
  if (rc == kOk) rc = PostData.Assign(body != nullptr ? body : "");
  // Without this, SentBody would still show what an earlier request sent.
  if (rc == kOk && PostData.IsEmpty()) SentBody.Clear();
  // A body that begins as XML is sent as XML (servers refuse a REPORT
  // without a type with 415), unless the host's lines give the type; no
  // type of an earlier request goes with it.
  if (rc == kOk) {
    // Leading white space is skipped, so a body of two blanks and a tag still counts as XML. An
    // empty body ends at the terminator and is not taken as XML.
    const char* start = PostData.CStr() + std::strspn(PostData.CStr(), " \t\r\n");
    const bool xml = *start == '<' && !HasHeaderLine(DavOtherHeaders, "Content-Type");
    rc = xml ? SetContentType(kCustomXmlContentType) : ContentType.Clear();
  }
  if (rc == kOk) rc = PerformAction(kHttpPost);
  if (rc == kOk) {
    // The reader is emptied after every successful request, not just for XML answers, so that the
    // document of an earlier one is not read as this answer's.
    ResponseReader.ClearLastError();
    ResponseReader.parser.handler = &ResponseReader;
    ResponseReader.parser.Clear();
    // Only these two types are parsed; one such as application/atom+xml contains neither text and
    // stays available as plain data.
    const bool xml = ResponseContentType.Contains("text/xml") || ResponseContentType.Contains("application/xml");
    if (xml && !TransferredData.IsEmpty()) {
      ResponseReader.parser.buildDom = 1;
      ResponseReader.parser.keepOriginalText = 1;
      rc = ResponseReader.InputBytes(TransferredData.Data(), static_cast<uint32_t>(TransferredData.Length()));
      if (rc == kOk) rc = ResponseReader.Finish(1);
      // A document that cannot be read fails the call although the server has carried out the
      // request, so an error here does not mean that nothing was changed.
      if (rc != kOk) SetError(rc, ResponseReader.lastErrorText.CStr());
    }
  }
  SetAttachedFile("");
  return EndOperation(rc);
}

}  // namespace velquor

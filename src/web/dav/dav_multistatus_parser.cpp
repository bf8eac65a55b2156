#include "web/dav/dav_multistatus_parser.h"

#include <cstring>
#include <string>

#include "foundation/core/result_codes.h"
#include "foundation/strings/packed_string_list.h"
#include "foundation/strings/text_utils.h"
#include "web/dav/webdav_client_engine.h"
#include "xml/xml_parser.h"
#include "xml/xml_text_escape.h"

namespace velquor {

namespace {

// The DAV: elements the reader knows.
enum DavName : int {
  kOther,
  kMultistatus,
  kResponse,
  kHref,
  kPropstat,
  kStatus,
  kResponseDescription,
  kProp,
  kCollection,
  kDisplayName,
  kContentLanguage,
  kContentLength,
  kContentType,
  kLastModified,
};

// The name of a DAV: element by its local name: the length picks at most
// two candidates.
DavName DavLocalName(const char* local) {
  const std::size_t n = std::strlen(local);
  auto is = [&](const char* name) { return std::memcmp(local, name, n) == 0; };
  switch (n) {
    case 4: return is("href") ? kHref : is("prop") ? kProp : kOther;
    case 6: return is("status") ? kStatus : kOther;
    case 8: return is("response") ? kResponse : is("propstat") ? kPropstat : kOther;
    case 10: return is("collection") ? kCollection : kOther;
    case 11: return is("multistatus") ? kMultistatus : is("displayname") ? kDisplayName : kOther;
    case 14: return is("getcontenttype") ? kContentType : kOther;
    case 15: return is("getlastmodified") ? kLastModified : kOther;
    case 16: return is("getcontentlength") ? kContentLength : kOther;
    case 18: return is("getcontentlanguage") ? kContentLanguage : kOther;
    case 19: return is("responsedescription") ? kResponseDescription : kOther;
    default: return kOther;
  }
}

// The name an element has as its namespace URI followed directly by its
// local name, when that is "DAV:" and one of the names above.
DavName Classify(const char* namespaceUri, const char* localName) {
  if (namespaceUri[0] != 'D') return kOther;
  if (namespaceUri[1] == 'A' && namespaceUri[2] == 'V' && namespaceUri[3] == ':' && namespaceUri[4] == '\0') {
    return DavLocalName(localName);
  }
  // A URI that with the local name spells "DAV:" and a name: a shorter one
  // is a start of "DAV:", a longer one "DAV:" and a start of the name.
  std::string whole = std::string(namespaceUri) + localName;
  if (whole.compare(0, 4, "DAV:") != 0) return kOther;
  return DavLocalName(whole.c_str() + 4);
}

// An attribute value or namespace URI for a start tag in double quotes. The
// reader gives them with their references resolved: the bytes that would
// end the value or the tag, or begin a reference, and the whitespace that a
// reader would normalise are escaped.
int AppendQuotedValue(ByteString& out, const char* value) {
  int rc = out.AppendChar('"');
  for (const char* p = value; rc == kOk;) {
    const std::size_t run = std::strcspn(p, "\"<>&\t\n\r");
    if (run > 0) rc = out.AppendBytes(p, static_cast<int>(run));
    p += run;
    if (rc != kOk || *p == '\0') break;
    rc = out.AppendText(XmlEscapeFor(static_cast<unsigned char>(*p++), true));
  }
  return rc == kOk ? out.AppendChar('"') : rc;
}

// The status text of a propstat: the reason after the second blank of the
// status line, with ": " and the description for a code other than 200.
void StatusText(const ByteString& status, const ByteString& description, ByteString& out) {
  out.Clear();
  const char* s = status.CStr();
  const char* first = std::strchr(s, ' ');
  int code = 0;
  const char* reason = "";
  if (first != nullptr) {
    code = ParseInt32(first + 1);
    const char* second = std::strchr(first + 1, ' ');
    if (second != nullptr) reason = second + 1;
  }
  out.AppendText(reason);
  if (code != 200 && !description.IsEmpty()) {
    out.AppendText(": ");
    out.AppendString(description);
  }
}

// The reader's input holds every character from 0x80 as a decimal
// reference ("&#233;"): the reference at p (before end) as its code point,
// or 0 when it is no such reference (an ASCII one, a named one, an invalid
// one); *used is its length.
uint32_t InputReference(const char* p, const char* end, int* used) {
  if (end - p < 4 || p[0] != '&' || p[1] != '#') return 0;
  uint32_t code = 0;
  const char* q = p + 2;
  for (; q < end && *q >= '0' && *q <= '9' && code <= 0x10FFFF; ++q) code = code * 10 + static_cast<uint32_t>(*q - '0');
  if (q == p + 2 || q >= end || *q != ';' || code < 0x80 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return 0;
  }
  *used = static_cast<int>(q + 1 - p);
  return code;
}

int Utf8Bytes(uint32_t code, char* b) {
  if (code < 0x800) {
    b[0] = static_cast<char>(0xC0 | (code >> 6));
    b[1] = static_cast<char>(0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    b[0] = static_cast<char>(0xE0 | (code >> 12));
    b[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    b[2] = static_cast<char>(0x80 | (code & 0x3F));
    return 3;
  }
  b[0] = static_cast<char>(0xF0 | (code >> 18));
  b[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
  b[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  b[3] = static_cast<char>(0x80 | (code & 0x3F));
  return 4;
}

// Appends [p, end) with those references written as UTF-8 again (the text
// as the server sent it in UTF-8). 0 or 200.
int AppendRestored(ByteString& out, const char* p, const char* end) {
  int rc = kOk;
  while (rc == kOk && p < end) {
    const char* amp = static_cast<const char*>(std::memchr(p, '&', static_cast<size_t>(end - p)));
    if (amp == nullptr) return out.AppendBytes(p, static_cast<int>(end - p));
    rc = out.AppendBytes(p, static_cast<int>(amp - p));
    int used = 0;
    const uint32_t code = rc == kOk ? InputReference(amp, end, &used) : 0;
    if (code != 0) {
      char b[4];
      rc = out.AppendBytes(b, Utf8Bytes(code, b));
      p = amp + used;
    } else {
      if (rc == kOk) rc = out.AppendChar('&');
      p = amp + 1;
    }
  }
  return rc;
}

// The same in place (UTF-8 is never longer than the reference).
void RestoreInPlace(ByteString& text) {
  char* data = text.MutableData();
  const char* end = data + text.Length();
  char* first = static_cast<char*>(std::memchr(data, '&', static_cast<size_t>(text.Length())));
  if (first == nullptr) return;
  char* out = first;
  for (const char* p = first; p < end;) {
    int used = 0;
    const uint32_t code = *p == '&' ? InputReference(p, end, &used) : 0;
    if (code != 0) {
      out += Utf8Bytes(code, out);
      p += used;
    } else {
      *out++ = *p++;
    }
  }
  text.Resize(static_cast<int>(out - data));
}

// The markup at p ("<" in [p, end)) other than an element: a CDATA section,
// a comment or a processing instruction. Its end (past its closing
// characters, end when it has none) and its text in [*from, *to) for a
// CDATA section, empty for the others; null for an element's tag.
const char* SpecialMarkupEnd(const char* p, const char* end, const char** from, const char** to) {
  const bool cdata = end - p >= 9 && std::memcmp(p, "<![CDATA[", 9) == 0;
  const bool comment = end - p >= 4 && std::memcmp(p, "<!--", 4) == 0;
  if (!cdata && !comment && (end - p < 2 || p[1] != '?')) return nullptr;
  const char* close = cdata ? "]]>" : comment ? "-->" : "?>";
  const std::size_t closeLength = std::strlen(close);
  const char* at = p + (cdata ? 9 : comment ? 4 : 2);
  *from = at;
  while (at + closeLength <= end && std::memcmp(at, close, closeLength) != 0) ++at;
  if (at + closeLength > end) at = end;
  *to = cdata ? at : *from;
  return at + closeLength <= end ? at + closeLength : end;
}

// Appends [p, end), restored (AppendRestored) or not, with its line ends
// as the XML parser reads them: CR LF and a lone CR one LF. 0 or 200.
int AppendLiteral(ByteString& out, const char* p, const char* end, bool restored) {
  const int start = out.Length();
  const int rc = restored ? AppendRestored(out, p, end) : out.AppendBytes(p, static_cast<int>(end - p));
  if (rc != kOk || out.Length() == start) return rc;
  const uint32_t kept =
      XmlParser::NormaliseLineEnds(out.MutableData() + start, static_cast<uint32_t>(out.Length() - start));
  return out.Resize(start + static_cast<int>(kept));
}

// The value of a property as the host reads it. A value of character data
// only is the text it stands for: references resolved, CDATA sections as
// they stand, comments and processing instructions dropped. A value that
// holds elements is its XML as received. Either way UTF-8 as sent, with the
// line ends of its text as the XML parser reads them (a "&#13;" stays a CR
// in text, a reference in XML). 0 or 200.
int AppendPropertyValue(ByteString& out, const char* p, int length) {
  const char* end = p + length;
  const char* from = nullptr;
  const char* to = nullptr;
  for (const char* q = p; (q = static_cast<const char*>(std::memchr(q, '<', static_cast<size_t>(end - q)))) != nullptr;) {
    q = SpecialMarkupEnd(q, end, &from, &to);
    if (q == nullptr) return AppendLiteral(out, p, end, true);
  }
  int rc = kOk;
  while (rc == kOk && p < end) {
    const char* stop = p;
    while (stop < end && *stop != '<' && *stop != '&') ++stop;
    rc = AppendLiteral(out, p, stop, false);
    p = stop;
    if (rc != kOk || p >= end) break;
    if (*p == '<') {
      p = SpecialMarkupEnd(p, end, &from, &to);
      rc = AppendLiteral(out, from, to, true);
      continue;
    }
    const char* semicolon = static_cast<const char*>(std::memchr(p, ';', static_cast<size_t>(end - p)));
    const int before = out.Length();
    if (semicolon != nullptr) XmlParser::DecodeReference(p + 1, static_cast<uint32_t>(semicolon - p - 1), out);
    if (out.Length() == before) {
      rc = out.AppendChar('&');
      ++p;
    } else {
      p = semicolon + 1;
    }
  }
  return rc;
}

}  // namespace

DavMultistatusParser::DavMultistatusParser() { Reset(); }

void DavMultistatusParser::Reset() {
  State = kOutside;
  SkipDepth = 0;
  IsCollection = false;
  TextTarget = nullptr;
  ResponseCapture = false;
  DocumentElement = 0;
  FailureKind = kNoFailure;
  AttributeText.ClearKeepCapacity();
  // What an answer that ended early left behind goes too.
  for (ByteString* text : {&Href, &Status, &ResponseDescription, &DisplayName, &ContentLanguage, &ContentLength,
                           &ContentType, &LastModified, &ResponseText, &value_}) {
    text->Clear();
  }
  PropstatStart = -1;
  indexedUris_ = -1;
  head_.Clear();
  headState_ = 0;
  failure_ = 0;
  ClearLastError();
  parser.handler = this;
  parser.buildDom = 0;
  parser.keepOriginalText = 0;
  // Character data in one piece up to the next markup, not line by line:
  // the targets get the same text either way.
  parser.flushOnEol = 0;
  // The targets receive character data with its references resolved.
  parser.stringProcessingOptions = 1;
  parser.Clear();
}

int DavMultistatusParser::Config(ConfigSetting* setting, const char*& result) {
  if (setting->NameIs("UseEncoding")) {
    if (setting->isQuery) {
      return configAnswer.Return(result, encoding_.IsEmpty() ? parser.EncodingName() : encoding_.CStr());
    }
    if (encoding_.Assign(setting->value.CStr()) != kOk) return kOutOfMemory;
    return parser.SetEncoding(setting->value.CStr());
  }
  return XmlDomReader::Config(setting, result);
}

int64_t DavMultistatusParser::Bound() const {
  return Engine != nullptr && Engine->TransferredDataLimit > 0 ? Engine->TransferredDataLimit : INT32_MAX - 1;
}

int DavMultistatusParser::Fail(int code, const char* text) {
  if (failure_ == 0) {
    failure_ = code;
    FailureKind = kReaderFailure;
    SetError(code, text);
  }
  return code;
}

int DavMultistatusParser::FailTooLarge(const char* what) {
  ByteString text;
  const bool limited = Engine != nullptr && Engine->TransferredDataLimit > 0;
  text.Format("%s of the answer is larger than %s.", what,
              limited ? "TransferredDataLimit" : "the most a text holds");
  return Fail(kDavAnswerTooLarge, text.CStr());
}

int DavMultistatusParser::FailValueTooLarge() {
  return Fail(kDavAnswerTooLarge, "A property value of the answer is larger than 16777215 bytes, the most a property "
                                  "holds.");
}

int DavMultistatusParser::CaptureUpTo(ByteString& text, uint64_t& from, uint64_t to) {
  const uint64_t dropped = parser.DroppedInput();
  int rc = kOk;
  if (to > from && from >= dropped && to - dropped <= parser.InputLength()) {
    if (static_cast<int64_t>(text.Length()) + static_cast<int64_t>(to - from) > Bound()) {
      return FailTooLarge("A response element");
    }
    rc = text.AppendBytes(parser.Input() + (from - dropped), static_cast<int>(to - from));
  }
  from = to;
  return rc == kOk ? kOk : Fail(rc, "Out of memory.");
}

int DavMultistatusParser::CaptureResponse() {
  return ResponseCapture ? CaptureUpTo(ResponseText, responseFrom_, Position()) : kOk;
}

int DavMultistatusParser::FeedParser(const unsigned char* bytes, uint32_t length) {
  if (length == 0) return kOk;
  int rc = parser.CompactAndAppendInput(bytes, length);
  // What the parser still holds from the blocks before (a text or a tag
  // not yet ended) is bounded as a text of the answer is.
  if (rc == kOk && static_cast<int64_t>(parser.InputLength()) - length > Bound()) {
    return FailTooLarge("An element");
  }
  if (rc == kOk) rc = parser.ProcessInput(parser.InputLength());
  // A property value still open is bounded as it grows, not once its end
  // tag has come: its text in the answer so far (what the reader holds of
  // it) may not pass what a property entry holds.
  if (rc == kOk && State == kInProp && SkipDepth >= 1 && Engine != nullptr && !Engine->ListingMode &&
      parser.DroppedInput() + parser.InputLength() - valueFrom_ > static_cast<uint64_t>(PackedStringList::kMaxItemLength)) {
    return FailValueTooLarge();
  }
  // What the open capture holds so far leaves the input before the next
  // block may compact it away.
  if (rc == kOk) rc = CaptureResponse();
  return rc;
}

int DavMultistatusParser::FeedHeadByte(unsigned char c) {
  const int rc = FeedParser(&c, 1);
  // Only a document that starts with "<?" can have a declaration, which
  // ends at "?>" (a '>' inside it does not end it).
  if ((headFed_ == 0 && c != '<') || (headFed_ == 1 && c != '?') || (headFed_ >= 3 && headLast_ == '?' && c == '>')) {
    headState_ = 2;
  }
  ++headFed_;
  headLast_ = c;
  return rc;
}

int DavMultistatusParser::FeedHead(const unsigned char*& bytes, uint32_t& length, bool final) {
  if (headState_ == 0) {
    while (length > 0 && head_.Length() < 4) {
      head_.AppendChar(static_cast<char>(*bytes++));
      --length;
    }
    if (head_.Length() < 4 && !final) return kOk;
    const unsigned char* h = head_.Bytes();
    const int have = head_.Length();
    int skip = 0;
    const char* detected = "UTF-8";
    if (have >= 3 && h[0] == 0xEF && h[1] == 0xBB && h[2] == 0xBF) {
      skip = 3;
    } else if (have == 4 && h[0] == 0 && h[1] == 0 && h[2] == 0xFE && h[3] == 0xFF) {
      detected = "UTF-32BE";
      skip = 4;
    } else if (have == 4 && h[0] == 0xFF && h[1] == 0xFE && h[2] == 0 && h[3] == 0) {
      detected = "UTF-32LE";
      skip = 4;
    } else if (have >= 2 && h[0] == 0xFE && h[1] == 0xFF) {
      detected = "UTF-16BE";
      skip = 2;
    } else if (have >= 2 && h[0] == 0xFF && h[1] == 0xFE) {
      detected = "UTF-16LE";
      skip = 2;
    } else if (have == 4 && h[0] == 0 && h[1] == '<' && h[2] == 0 && h[3] == '?') {
      detected = "UTF-16BE";
    } else if (have == 4 && h[0] == '<' && h[1] == 0 && h[2] == '?' && h[3] == 0) {
      detected = "UTF-16LE";
    }
    parser.SetEncoding(encoding_.IsEmpty() ? detected : encoding_.CStr());
    headState_ = 1;
    headFed_ = 0;
    // The held bytes after the mark go first, as the rest of the head does
    // below; what follows the head goes on as one block.
    ByteString held;
    held.Assign(head_.Data() + skip, have - skip);
    head_.Clear();
    int i = 0;
    for (; i < held.Length() && headState_ == 1; ++i) {
      if (const int rc = FeedHeadByte(held.Bytes()[i]); rc != kOk) return rc;
    }
    if (i < held.Length()) {
      if (const int rc = FeedParser(held.Bytes() + i, static_cast<uint32_t>(held.Length() - i)); rc != kOk) return rc;
    }
  }
  while (headState_ == 1 && length > 0) {
    const unsigned char c = *bytes++;
    --length;
    if (const int rc = FeedHeadByte(c); rc != kOk) return rc;
  }
  return kOk;
}

int DavMultistatusParser::Feed(const char* bytes, int length) {
  if (failure_ != 0) return kOk;
  const unsigned char* in = reinterpret_cast<const unsigned char*>(bytes);
  uint32_t n = bytes != nullptr && length > 0 ? static_cast<uint32_t>(length) : 0;
  int rc = headState_ == 2 ? kOk : FeedHead(in, n, false);
  if (rc == kOk) rc = FeedParser(in, n);
  if (rc == kOk) return kOk;
  // A failure of a handler or a bound has its text already.
  if (failure_ != 0) return failure_;
  failure_ = rc;
  FailureKind = kReaderFailure;
  return ParserFailed(rc);
}

int DavMultistatusParser::EndInput(int final) {
  // An answer cut inside a propstat leaves its entries without statuses.
  if (Engine->PropertyStatuses.Count() < Engine->PropertyCount()) Engine->PropertyStatuses.Resize(Engine->PropertyCount());
  if (failure_ != 0) return failure_;
  const unsigned char* in = nullptr;
  uint32_t n = 0;
  int rc = headState_ == 2 ? kOk : FeedHead(in, n, true);
  if (rc == kOk && final != 0) rc = parser.FinishParse(1);
  if (rc == kOk) return kOk;
  if (failure_ != 0) return failure_;
  failure_ = rc;
  FailureKind = kReaderFailure;
  return ParserFailed(rc);
}

int DavMultistatusParser::AppendScopeDeclarations(ByteString& out) {
  // The responses of an answer mostly have the same declarations in scope:
  // the text of the last ones is used again while they are the same.
  const uint32_t declarations = parser.GetNamespaceCount();
  bool same = declarations == scopeCount_;
  const char* key = scopeKey_.Data();
  const char* keyEnd = key + scopeKey_.Length();
  for (uint32_t i = 0; same && i < declarations; ++i) {
    for (const char* part : {parser.GetNamespacePrefix(i), parser.GetNamespaceUri(i)}) {
      const std::size_t n = std::strlen(part) + 1;
      same = same && static_cast<std::size_t>(keyEnd - key) >= n && std::memcmp(key, part, n) == 0;
      key += same ? n : 0;
    }
  }
  if (same && key == keyEnd) return out.AppendString(scopeText_);
  scopeKey_.ClearKeepCapacity();
  scopeText_.ClearKeepCapacity();
  scopeCount_ = declarations;
  int rc = kOk;
  for (uint32_t i = 0; rc == kOk && i < declarations; ++i) {
    const char* prefix = parser.GetNamespacePrefix(i);
    const char* uri = parser.GetNamespaceUri(i);
    rc = scopeKey_.AppendBytes(prefix, static_cast<int>(std::strlen(prefix)) + 1);
    if (rc == kOk) rc = scopeKey_.AppendBytes(uri, static_cast<int>(std::strlen(uri)) + 1);
    // Every declaration in scope once, the innermost for a prefix declared
    // again inside.
    bool shadowed = false;
    for (uint32_t j = i + 1; j < declarations && !shadowed; ++j) shadowed = std::strcmp(parser.GetNamespacePrefix(j), prefix) == 0;
    if (shadowed || rc != kOk) continue;
    if (*prefix == '\0') {
      rc = scopeText_.AppendText(" xmlns=");
    } else {
      rc = scopeText_.AppendText(" xmlns:");
      if (rc == kOk) rc = scopeText_.AppendText(prefix);
      if (rc == kOk) rc = scopeText_.AppendChar('=');
    }
    if (rc == kOk) rc = AppendQuotedValue(scopeText_, uri);
  }
  if (rc != kOk) {
    scopeCount_ = 0xFFFFFFFFu;
    return rc;
  }
  return out.AppendString(scopeText_);
}

int DavMultistatusParser::AppendStartTagAttributes(ByteString* out) {
  int rc = out != nullptr ? AppendScopeDeclarations(*out) : kOk;
  AttributeText.ClearKeepCapacity();
  const uint32_t attributes = parser.GetAttributeCount();
  for (uint32_t i = 0; rc == kOk && i < attributes; ++i) {
    const int from = AttributeText.Length();
    if (from > 0) rc = AttributeText.AppendChar(' ');
    const char* prefix = parser.GetAttributePrefix(i);
    if (rc == kOk && *prefix != '\0') {
      rc = AttributeText.AppendText(prefix);
      if (rc == kOk) rc = AttributeText.AppendChar(':');
    }
    if (rc == kOk) rc = AttributeText.AppendText(parser.GetAttributeName(i));
    if (rc == kOk) rc = AttributeText.AppendChar('=');
    const char* value = parser.GetAttributeValue(i);
    if (rc == kOk) rc = AppendQuotedValue(AttributeText, value != nullptr ? value : "");
    if (rc == kOk && out != nullptr) {
      rc = out->AppendChar(' ');
      if (rc == kOk) rc = out->AppendBytes(AttributeText.Data() + from + (from > 0 ? 1 : 0), AttributeText.Length() - from - (from > 0 ? 1 : 0));
    }
  }
  return rc;
}

const char* DavMultistatusParser::LookupNamespaceUri(const char* prefix) const {
  const int at = Engine->NamespacePrefixes.IndexOf(prefix != nullptr ? prefix : "", 0);
  return at >= 0 ? Engine->NamespaceUris.GetItem(at) : "";
}

int DavMultistatusParser::StartElement(const char* namespaceUri, const char* localName, const char* qualifiedName,
                                       int isEmpty) {
  TextTarget = nullptr;
  if (SkipDepth >= 1 && State != kInProp) {
    ++SkipDepth;
    return kOk;
  }
  switch (State) {
    case kOutside:
      if (Classify(namespaceUri, localName) == kMultistatus) {
        State = kInMultistatus;
        if (DocumentElement == 0) DocumentElement = 1;
      } else {
        if (DocumentElement == 0) DocumentElement = 2;
        ++SkipDepth;
      }
      break;
    case kInMultistatus:
      if (Classify(namespaceUri, localName) == kResponse) {
        State = kInResponse;
        Engine->SetPropertyCount(0);
        Href.ClearKeepCapacity();
        ResponseText.ClearKeepCapacity();
        if (Engine->ListingMode) break;
        {
          int rc = ResponseText.AppendChar('<');
          if (rc == kOk) rc = ResponseText.AppendText(qualifiedName);
          if (rc == kOk) rc = AppendStartTagAttributes(&ResponseText);
          if (rc == kOk) rc = ResponseText.AppendText(isEmpty ? "/>" : ">");
          if (rc != kOk) return Fail(rc, "Out of memory.");
        }
        ResponseCapture = true;
        responseFrom_ = Position();
        responseStart_ = responseFrom_;
        responseTagLength_ = ResponseText.Length();
      } else {
        ++SkipDepth;
      }
      break;
    case kInResponse: {
      const DavName name = Classify(namespaceUri, localName);
      if (name == kHref) {
        TextTarget = &Href;
        ++SkipDepth;
      } else if (name == kPropstat) {
        State = kInPropstat;
        PropstatStart = Engine->PropertyCount();
        Status.ClearKeepCapacity();
      } else {
        ++SkipDepth;
      }
      break;
    }
    case kInPropstat: {
      const DavName name = Classify(namespaceUri, localName);
      if (name == kStatus) {
        TextTarget = &Status;
        ++SkipDepth;
      } else if (name == kResponseDescription) {
        TextTarget = &ResponseDescription;
        ++SkipDepth;
      } else if (name == kProp) {
        State = kInProp;
      } else {
        ++SkipDepth;
      }
      break;
    }
    case kInProp:
      if (SkipDepth >= 1) {
        ++SkipDepth;
        break;
      }
      if (!Engine->ListingMode) {
        // The value is what follows the start tag up to the end tag.
        if (parser.GetAttributeCount() > 0) {
          if (AppendStartTagAttributes(nullptr) != kOk) return Fail(kOutOfMemory, "Out of memory.");
        } else if (!AttributeText.IsEmpty()) {
          AttributeText.ClearKeepCapacity();
        }
        valueFrom_ = Position();
      } else {
        switch (Classify(namespaceUri, localName)) {
          case kDisplayName: TextTarget = &DisplayName; break;
          case kContentLanguage: TextTarget = &ContentLanguage; break;
          case kContentLength: TextTarget = &ContentLength; break;
          case kContentType: TextTarget = &ContentType; break;
          case kLastModified: TextTarget = &LastModified; break;
          default: break;
        }
      }
      SkipDepth = 1;
      break;
    default:
      break;
  }
  return kOk;
}

void DavMultistatusParser::FillStatuses() {
  // The entries of the propstat are the last ones; their statuses are
  // appended here (empty without a status element).
  PackedStringList& statuses = Engine->PropertyStatuses;
  const int count = Engine->PropertyCount();
  if (statuses.Count() >= count) return;
  if (Status.IsEmpty()) {
    statuses.Resize(count);
    return;
  }
  ByteString text;
  StatusText(Status, ResponseDescription, text);
  while (statuses.Count() < count && statuses.AppendBytes(text.Data(), text.Length()) == kOk) {
  }
}

int DavMultistatusParser::PropstatEnded() {
  int rc = kOk;
  if (Engine->ListingMode) {
    const int64_t length = ContentLength.IsEmpty() ? 0 : ParseInt64(ContentLength.CStr());
    rc = Engine->AddResource(Href.CStr(), DisplayName.CStr(), ContentLanguage.CStr(), length, ContentType.CStr(),
                             LastModified.CStr(), IsCollection);
    // The resources are what a listing holds of its answer: bounded by the
    // limit as one text is, so that an endless listing ends there.
    if (rc == kOk && Engine->Resources.StorageLength() > Bound()) return FailTooLarge("The resource list");
  } else {
    FillStatuses();
  }
  for (ByteString* text : {&DisplayName, &ContentLanguage, &ContentLength, &ContentType, &LastModified, &Status,
                           &ResponseDescription}) {
    if (!text->IsEmpty()) text->ClearKeepCapacity();
  }
  IsCollection = false;
  PropstatStart = -1;
  return rc == kOk ? kOk : Fail(rc, "Out of memory.");
}

int DavMultistatusParser::EndElement(const char* namespaceUri, const char* localName, const char* qualifiedName,
                                     int) {
  if (SkipDepth >= 1 && State != kInProp) {
    --SkipDepth;
    return kOk;
  }
  if (SkipDepth == 0) {
    switch (State) {
      case kInMultistatus:
        State = kOutside;
        break;
      case kInResponse: {
        State = kInMultistatus;
        const int rc = CaptureResponse();
        ResponseCapture = false;
        if (rc != kOk) return rc;
        if (!Engine->ListingMode) {
          Status.ClearKeepCapacity();
          FillStatuses();
          RestoreInPlace(ResponseText);
          // The engine may read the answer as it comes (a REPORT): its
          // failure ends the answer, with its own text.
          if (const int code = Engine->FireResourceProperties(Href.CStr(), ResponseText.CStr()); code != kOk) {
            failure_ = code;
            FailureKind = kEngineFailure;
            return code;
          }
        }
        Href.ClearKeepCapacity();
        break;
      }
      case kInPropstat:
        State = kInResponse;
        return PropstatEnded();
      case kInProp:
        State = kInPropstat;
        break;
      default:
        break;
    }
    return kOk;
  }
  // State 4 with SkipDepth >= 1: inside a property element.
  const int32_t d = SkipDepth;
  SkipDepth = d - 1;
  if (d == 2) {
    if (Classify(namespaceUri, localName) == kCollection) IsCollection = true;
  } else if (d == 1 && !Engine->ListingMode) {
    // The value: from past the start tag up to the end tag (nothing for an
    // empty element), in the parser's input while it began there, else in
    // the response text captured so far.
    const uint64_t dropped = parser.DroppedInput();
    const uint64_t end = Position();
    const char* text = nullptr;
    if (valueFrom_ >= dropped && end - dropped <= parser.InputLength()) {
      text = parser.Input() + (valueFrom_ - dropped);
    } else {
      if (const int rc = CaptureResponse(); rc != kOk) return rc;
      text = ResponseText.Data() + responseTagLength_ + (valueFrom_ - responseStart_);
    }
    int length = static_cast<int>(end - valueFrom_);
    while (length > 0 && text[length - 1] != '<') --length;
    length = length > 0 ? length - 1 : 0;
    int rc = kOk;
    // Plain text without a CR, the most of them, goes as it is.
    const bool plain = std::memchr(text, '&', static_cast<size_t>(length)) == nullptr &&
                       std::memchr(text, '<', static_cast<size_t>(length)) == nullptr &&
                       std::memchr(text, '\r', static_cast<size_t>(length)) == nullptr;
    if (!plain) {
      value_.ClearKeepCapacity();
      rc = AppendPropertyValue(value_, text, length);
      if (rc != kOk) return Fail(rc, "Out of memory.");
      text = value_.Data();
      length = value_.Length();
    }
    if (length > Bound()) return FailTooLarge("A property value");
    if (length > PackedStringList::kMaxItemLength) return FailValueTooLarge();
    // The element's own namespace, as the parser resolved it; the first
    // namespace entry of the prefix when the parser knows none.
    const char* uri = namespaceUri;
    if (*uri == '\0') {
      ByteString prefix;
      const char* colon = std::strchr(qualifiedName, ':');
      if (colon != nullptr) prefix.Assign(qualifiedName, static_cast<int>(colon - qualifiedName));
      uri = LookupNamespaceUri(prefix.CStr());
    }
    rc = Engine->AppendProperty(localName, text, length, uri, AttributeText.Data(), AttributeText.Length());
    if (rc != kOk) return Fail(rc, "Out of memory.");
    if (!AttributeText.IsEmpty()) AttributeText.ClearKeepCapacity();
  }
  return kOk;
}

int DavMultistatusParser::AppendTargetText(const char* text, bool cdata) {
  if (TextTarget == nullptr || *text == '\0') return kOk;
  const std::size_t n = std::strlen(text);
  if (static_cast<int64_t>(TextTarget->Length()) + static_cast<int64_t>(n) > Bound()) return FailTooLarge("A text");
  // Character data comes with its references resolved; a CDATA section as
  // it stands in the input, with the reader's references of characters
  // from 0x80.
  const int rc = cdata ? AppendRestored(*TextTarget, text, text + n) : TextTarget->AppendBytes(text, static_cast<int>(n));
  return rc == kOk ? kOk : Fail(kOutOfMemory, "Out of memory.");
}

int DavMultistatusParser::Characters(const char* text) { return AppendTargetText(text, false); }

int DavMultistatusParser::SpecialSection(const char* kind, const char* text) {
  return std::strcmp(kind, "CDATA") == 0 ? AppendTargetText(text, true) : kOk;
}

uint32_t DavMultistatusParser::UriSlot(const char* uri) const {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(uri); *p != 0; ++p) hash = (hash ^ *p) * 16777619u;
  return hash & static_cast<uint32_t>(uriSlots_.Count() - 1);
}

bool DavMultistatusParser::IndexUris() {
  const PackedStringList& uris = Engine->NamespaceUris;
  int slots = 64;
  while (slots < 4 * uris.Count() && slots < (1 << 28)) slots *= 2;
  indexedUris_ = -1;
  if (uriSlots_.SetCount(0) != kOk || uriSlots_.SetCount(slots) != kOk) return false;
  const char* text = nullptr;
  int length = 0;
  int i = 0;
  for (int offset = 0; (offset = uris.NextItem(offset, text, length)) >= 0; ++i) {
    uint32_t at = UriSlot(text);
    while (uriSlots_.Get(static_cast<int>(at)) != 0) at = (at + 1) & static_cast<uint32_t>(slots - 1);
    uriSlots_.Set(static_cast<int>(at), static_cast<uint32_t>(i) + 1);
  }
  indexedUris_ = i;
  return true;
}

int DavMultistatusParser::StartPrefixMapping(const char* prefix, const char* uri) {
  // Every URI the answer declares, once: a short list (what answers have) is
  // walked, a longer one looked up by the URI's hash, so that an answer of
  // many declarations is read in time linear in it (the list is indexed
  // again when the host changed it from an event, or when it fills).
  PackedStringList& uris = Engine->NamespaceUris;
  if (uris.Count() <= kWalkedNamespaces ||
      ((indexedUris_ != uris.Count() || 2 * (uris.Count() + 1) > uriSlots_.Count()) && !IndexUris())) {
    if (uris.IndexOf(uri, 0) >= 0) return kOk;
    indexedUris_ = -1;
  } else {
    uint32_t at = UriSlot(uri);
    for (uint32_t entry; (entry = uriSlots_.Get(static_cast<int>(at))) != 0;) {
      if (std::strcmp(uris.GetItem(static_cast<int>(entry) - 1), uri) == 0) return kOk;
      at = (at + 1) & static_cast<uint32_t>(uriSlots_.Count() - 1);
    }
    uriSlots_.Set(static_cast<int>(at), static_cast<uint32_t>(uris.Count()) + 1);
  }
  if (Engine->AddNamespace(prefix, uri) != kOk) return Fail(kOutOfMemory, "Out of memory.");
  indexedUris_ = indexedUris_ >= 0 ? uris.Count() : -1;
  // What the list holds is bounded as a text of the answer is.
  if (static_cast<int64_t>(uris.StorageLength()) + Engine->NamespacePrefixes.StorageLength() > Bound()) {
    return FailTooLarge("The namespace list");
  }
  return kOk;
}

}  // namespace velquor

#include "web/dav/dav_multistatus_parser.h"

#include <cstring>

#include "foundation/core/result_codes.h"
#include "foundation/strings/text_utils.h"
#include "web/dav/webdav_client_engine.h"

namespace velquor {

namespace {

// Whether namespaceUri followed directly by localName is the DAV: name
// "DAV:" + local, without building the text.
bool IsDav(const char* namespaceUri, const char* localName, const char* local) {
  const std::size_t n = std::strlen(namespaceUri);
  static constexpr char kDav[] = "DAV:";
  if (n <= 4) {
    if (std::memcmp(namespaceUri, kDav, n) != 0) return false;
    // The rest of "DAV:" comes from the start of the local name.
    const std::size_t rest = 4 - n;
    if (std::strncmp(localName, kDav + n, rest) != 0) return false;
    return std::strcmp(localName + rest, local) == 0;
  }
  // A longer URI can still be "DAV:" plus the start of the local name.
  if (std::memcmp(namespaceUri, kDav, 4) != 0) return false;
  const std::size_t extra = n - 4;
  if (std::strncmp(namespaceUri + 4, local, extra) != 0 || std::strlen(local) < extra) return false;
  return std::strcmp(localName, local + extra) == 0;
}

// An attribute value or namespace URI for a start tag in double quotes. The
// reader leaves references as written, so '&' stays when it begins one;
// the bytes that would end the value or the tag are escaped.
int AppendQuotedValue(ByteString& out, const char* value) {
  int rc = out.AppendChar('"');
  for (const char* p = value; rc == kOk && *p != '\0'; ++p) {
    const char c = *p;
    if (c == '"') {
      rc = out.AppendText("&quot;");
    } else if (c == '<') {
      rc = out.AppendText("&lt;");
    } else if (c == '>') {
      rc = out.AppendText("&gt;");
    } else if (c == '&') {
      const char* q = p + 1;
      if (*q == '#') ++q;
      while ((*q >= 'a' && *q <= 'z') || (*q >= 'A' && *q <= 'Z') || (*q >= '0' && *q <= '9') || *q == '_' ||
             *q == '-' || *q == '.') {
        ++q;
      }
      rc = *q == ';' && q > p + 1 ? out.AppendChar('&') : out.AppendText("&amp;");
    } else {
      rc = out.AppendChar(c);
    }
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

}  // namespace

DavMultistatusParser::DavMultistatusParser() {
  parser.handler = this;
  parser.buildDom = 0;
  parser.keepOriginalText = 0;
}

void DavMultistatusParser::Reset() {
  State = kOutside;
  SkipDepth = 0;
  IsCollection = false;
  TextTarget = nullptr;
  PropertyCapture = false;
  ResponseCapture = false;
  AttributeText.Clear();
  PropstatStart = -1;
  head_.Clear();
  headState_ = 0;
  failure_ = 0;
  ClearLastError();
  parser.handler = this;
  parser.buildDom = 0;
  parser.keepOriginalText = 0;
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

void DavMultistatusParser::CaptureUpTo(ByteString& text, uint64_t& from, uint64_t to) {
  const uint64_t dropped = parser.DroppedInput();
  if (to > from && from >= dropped && to - dropped <= parser.InputLength()) {
    text.AppendBytes(parser.Input() + (from - dropped), static_cast<int>(to - from));
  }
  from = to;
}

int DavMultistatusParser::FeedParser(const unsigned char* bytes, uint32_t length) {
  if (length == 0) return kOk;
  int rc = parser.CompactAndAppendInput(bytes, length);
  if (rc == kOk) rc = parser.ProcessInput(parser.InputLength());
  // What the open captures hold so far leaves the input before the next
  // block may compact it away.
  const uint64_t end = parser.DroppedInput() + parser.InputLength();
  if (ResponseCapture) CaptureUpTo(ResponseText, responseFrom_, end);
  if (PropertyCapture) CaptureUpTo(PropertyText, propertyFrom_, end);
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
    // The held bytes after the mark go first, one at a time, as the rest
    // of the declaration does below.
    ByteString held;
    held.Assign(head_.Data() + skip, have - skip);
    head_.Clear();
    for (int i = 0; i < held.Length() && headState_ == 1; ++i) {
      const int rc = FeedParser(held.Bytes() + i, 1);
      if (rc != kOk) return rc;
      if (held[i] == '>') headState_ = 2;
    }
    if (headState_ == 2 && skip + 1 < have) {
      // '>' came among the held bytes: the ones after it go on as a block.
      const int from = held.IndexOf(">") + 1;
      const int rc = FeedParser(held.Bytes() + from, static_cast<uint32_t>(held.Length() - from));
      if (rc != kOk) return rc;
    }
  }
  while (headState_ == 1 && length > 0) {
    const unsigned char c = *bytes++;
    --length;
    const int rc = FeedParser(&c, 1);
    if (rc != kOk) return rc;
    if (c == '>') headState_ = 2;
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
  failure_ = rc;
  return ParserFailed(rc);
}

int DavMultistatusParser::EndInput(int final) {
  if (failure_ != 0) return failure_;
  const unsigned char* in = nullptr;
  uint32_t n = 0;
  int rc = headState_ == 2 ? kOk : FeedHead(in, n, true);
  if (rc == kOk && final != 0) rc = parser.FinishParse(1);
  if (rc == kOk) return kOk;
  failure_ = rc;
  return ParserFailed(rc);
}

int DavMultistatusParser::AppendStartTagAttributes(ByteString& out) {
  int rc = kOk;
  // Every declaration in scope once, the innermost for a prefix declared
  // again inside.
  const uint32_t declarations = parser.GetNamespaceCount();
  for (uint32_t i = 0; rc == kOk && i < declarations; ++i) {
    const char* prefix = parser.GetNamespacePrefix(i);
    bool shadowed = false;
    for (uint32_t j = i + 1; j < declarations && !shadowed; ++j) shadowed = std::strcmp(parser.GetNamespacePrefix(j), prefix) == 0;
    if (shadowed) continue;
    rc = *prefix == '\0' ? out.AppendText(" xmlns=") : out.AppendFormat(" xmlns:%s=", prefix);
    if (rc == kOk) rc = AppendQuotedValue(out, parser.GetNamespaceUri(i));
  }
  AttributeText.Clear();
  const uint32_t attributes = parser.GetAttributeCount();
  for (uint32_t i = 0; rc == kOk && i < attributes; ++i) {
    const char* prefix = parser.GetAttributePrefix(i);
    ByteString item;
    if (*prefix != '\0') {
      rc = item.AppendText(prefix);
      if (rc == kOk) rc = item.AppendChar(':');
    }
    if (rc == kOk) rc = item.AppendText(parser.GetAttributeName(i));
    if (rc == kOk) rc = item.AppendChar('=');
    const char* value = parser.GetAttributeValue(i);
    if (rc == kOk) rc = AppendQuotedValue(item, value != nullptr ? value : "");
    if (rc == kOk) rc = out.AppendChar(' ');
    if (rc == kOk) rc = out.AppendString(item);
    if (rc == kOk && !AttributeText.IsEmpty()) rc = AttributeText.AppendChar(' ');
    if (rc == kOk) rc = AttributeText.AppendString(item);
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
      if (IsDav(namespaceUri, localName, "multistatus")) {
        State = kInMultistatus;
      } else {
        ++SkipDepth;
      }
      break;
    case kInMultistatus:
      if (IsDav(namespaceUri, localName, "response")) {
        State = kInResponse;
        Engine->SetPropertyCount(0);
        Href.Clear();
        ResponseText.Clear();
        ResponseText.AppendChar('<');
        ResponseText.AppendText(qualifiedName);
        AppendStartTagAttributes(ResponseText);
        if (isEmpty) {
          ResponseText.AppendText("/>");
        } else {
          ResponseText.AppendChar('>');
        }
        ResponseCapture = true;
        responseFrom_ = Position();
      } else {
        ++SkipDepth;
      }
      break;
    case kInResponse:
      if (IsDav(namespaceUri, localName, "href")) {
        TextTarget = &Href;
        ++SkipDepth;
      } else if (IsDav(namespaceUri, localName, "propstat")) {
        State = kInPropstat;
        PropstatStart = Engine->PropertyCount();
        Status.Clear();
      } else {
        ++SkipDepth;
      }
      break;
    case kInPropstat:
      if (IsDav(namespaceUri, localName, "status")) {
        TextTarget = &Status;
        ++SkipDepth;
      } else if (IsDav(namespaceUri, localName, "responsedescription")) {
        TextTarget = &ResponseDescription;
        ++SkipDepth;
      } else if (IsDav(namespaceUri, localName, "prop")) {
        State = kInProp;
      } else {
        ++SkipDepth;
      }
      break;
    case kInProp:
      if (SkipDepth >= 1) {
        ++SkipDepth;
        break;
      }
      if (!Engine->ListingMode) {
        PropertyText.Clear();
        PropertyText.AppendChar('<');
        PropertyText.AppendText(qualifiedName);
        AppendStartTagAttributes(PropertyText);
        PropertyText.AppendText(isEmpty ? "/>" : ">");
        PropertyCapture = true;
        propertyFrom_ = Position();
      } else if (IsDav(namespaceUri, localName, "displayname")) {
        TextTarget = &DisplayName;
      } else if (IsDav(namespaceUri, localName, "getcontentlanguage")) {
        TextTarget = &ContentLanguage;
      } else if (IsDav(namespaceUri, localName, "getcontentlength")) {
        TextTarget = &ContentLength;
      } else if (IsDav(namespaceUri, localName, "getcontenttype")) {
        TextTarget = &ContentType;
      } else if (IsDav(namespaceUri, localName, "getlastmodified")) {
        TextTarget = &LastModified;
      }
      SkipDepth = 1;
      break;
    default:
      break;
  }
  return kOk;
}

void DavMultistatusParser::PropstatEnded() {
  if (Engine->ListingMode) {
    const int64_t length = ContentLength.IsEmpty() ? 0 : ParseInt64(ContentLength.CStr());
    Engine->AddResource(Href.CStr(), DisplayName.CStr(), ContentLanguage.CStr(), length, ContentType.CStr(),
                        LastModified.CStr(), IsCollection);
  } else if (!Status.IsEmpty()) {
    ByteString text;
    StatusText(Status, ResponseDescription, text);
    for (int i = PropstatStart < 0 ? 0 : PropstatStart; i < Engine->PropertyCount(); ++i) {
      Engine->SetPropertyStatus(i, text.CStr());
    }
  }
  DisplayName.Clear();
  ContentLanguage.Clear();
  ContentLength.Clear();
  ContentType.Clear();
  LastModified.Clear();
  Status.Clear();
  ResponseDescription.Clear();
  IsCollection = false;
  PropstatStart = -1;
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
      case kInResponse:
        State = kInMultistatus;
        if (ResponseCapture) CaptureUpTo(ResponseText, responseFrom_, Position());
        ResponseCapture = false;
        if (!Engine->ListingMode) Engine->FireResourceProperties(Href.CStr(), ResponseText.CStr());
        Href.Clear();
        break;
      case kInPropstat:
        State = kInResponse;
        PropstatEnded();
        break;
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
    if (IsDav(namespaceUri, localName, "collection")) IsCollection = true;
  } else if (d == 1 && !Engine->ListingMode) {
    if (PropertyCapture) CaptureUpTo(PropertyText, propertyFrom_, Position());
    PropertyCapture = false;
    ByteString prefix;
    const char* colon = std::strchr(qualifiedName, ':');
    if (colon != nullptr) prefix.Assign(qualifiedName, static_cast<int>(colon - qualifiedName));
    // The element's own namespace, as the parser resolved it; the first
    // namespace entry of the prefix when the parser knows none.
    const char* uri = *namespaceUri != '\0' ? namespaceUri : LookupNamespaceUri(prefix.CStr());
    ByteString value;
    const int open = PropertyText.IndexOf(">");
    const int close = PropertyText.LastIndexOf("<");
    if (open >= 0 && close > open + 1) value.Assign(PropertyText.Data() + open + 1, close - open - 1);
    Engine->AppendProperty(localName, value.CStr(), uri, AttributeText.CStr());
    AttributeText.Clear();
    PropertyText.Clear();
  }
  return kOk;
}

int DavMultistatusParser::Characters(const char* text) {
  if (TextTarget != nullptr && *text != '\0') TextTarget->AppendText(text);
  return kOk;
}

int DavMultistatusParser::SpecialSection(const char* kind, const char* text) {
  if (TextTarget != nullptr && std::strcmp(kind, "CDATA") == 0 && *text != '\0') TextTarget->AppendText(text);
  return kOk;
}

int DavMultistatusParser::StartPrefixMapping(const char* prefix, const char* uri) {
  if (Engine->NamespaceUris.IndexOf(uri, 0) < 0) Engine->AddNamespace(prefix, uri);
  return kOk;
}

}  // namespace velquor

// Content lines: the line writer with escaping and folding, the unescaping
// of TEXT values, the XML form of vCard and iCalendar text, and the path
// reads of DOM documents.
#include "web/dav/dav_content_lines.h"

#include <cstdio>
#include <cstring>

#include "foundation/core/result_codes.h"
#include "foundation/strings/packed_string_list.h"
#include "foundation/strings/text_utils.h"
#include "foundation/text/charset_string.h"
#include "xml/xml_path_value_rewriter.h"

namespace velquor {

namespace {

// Appends the logical line (without CR LF) folded: CR LF and a blank before
// each octet that would make a physical line longer than 75 octets, moved
// back to the start of a UTF-8 sequence.
int AppendFolded(ByteString& out, const char* line, int length) {
  int rc = kOk;
  int start = 0;
  int room = kContentLineOctets;
  while (rc == kOk && length - start > room) {
    int cut = start + room;
    while (cut > start + 1 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    rc = out.AppendBytes(line + start, cut - start);
    if (rc == kOk) rc = out.AppendText("\r\n ");
    start = cut;
    room = kContentLineOctets - 1;
  }
  if (rc == kOk) rc = out.AppendBytes(line + start, length - start);
  return rc == kOk ? out.AppendText("\r\n") : rc;
}

// Appends text with every line break (CR LF, CR or LF) written as
// `lineBreak`, and, for a TEXT value, backslash, comma and semicolon
// escaped.
int AppendEscaped(ByteString& out, const char* text, bool textValue, const char* lineBreak) {
  int rc = kOk;
  for (const char* p = text; rc == kOk && *p != '\0'; ++p) {
    const char c = *p;
    if (c == '\r' || c == '\n') {
      if (c == '\r' && p[1] == '\n') ++p;
      rc = out.AppendText(lineBreak);
    } else if (textValue && (c == '\\' || c == ',' || c == ';')) {
      rc = out.AppendChar('\\');
      if (rc == kOk) rc = out.AppendChar(c);
    } else {
      rc = out.AppendChar(c);
    }
  }
  return rc;
}

int AppendName(ByteString& out, const char* name) {
  int rc = kOk;
  for (const char* p = name; rc == kOk && *p != '\0'; ++p) {
    if (*p != '\r' && *p != '\n') rc = out.AppendChar(*p);
  }
  return rc;
}

bool IsNameStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameByte(unsigned char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// Whether the bytes form an XML name of the ASCII kind that vCard and
// iCalendar names and parameter names are made of.
bool IsXmlName(const char* p, int length) {
  if (length <= 0 || !IsNameStart(static_cast<unsigned char>(p[0]))) return false;
  for (int i = 1; i < length; ++i) {
    if (!IsNameByte(static_cast<unsigned char>(p[i]))) return false;
  }
  return true;
}

// Appends bytes as XML character data or attribute text: the five markup
// characters as references, bytes from 0x80 kept, control bytes but tab
// dropped.
int AppendXmlBytes(ByteString& out, const char* p, int length) {
  ByteString piece;
  int rc = kOk;
  for (int i = 0; rc == kOk && i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    if (c < 0x20 && c != '\t') continue;
    rc = piece.AppendChar(static_cast<char>(c));
  }
  return rc == kOk ? AppendXmlMarkupEscaped(out, piece.CStr()) : rc;
}

// A value as XML character data, as AppendXmlBytes does, with a blank or tab
// at its start and end as a character reference: the document reader drops
// white space there, and the value keeps what stands after the colon.
int AppendXmlValue(ByteString& out, const char* p, int length) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  auto reference = [&out](char c) { return out.AppendText(c == ' ' ? "&#32;" : "&#9;"); };
  int rc = kOk;
  const bool first = length > 0 && blank(p[0]);
  const bool last = length > 1 && blank(p[length - 1]);
  if (first) rc = reference(p[0]);
  const int from = first ? 1 : 0;
  const int to = last ? length - 1 : length;
  if (rc == kOk) rc = AppendXmlBytes(out, p + from, to - from);
  if (rc == kOk && last) rc = reference(p[length - 1]);
  return rc;
}

const char* TrimStart(const char* p, const char* end) {
  while (p < end && static_cast<unsigned char>(*p) <= 0x20) ++p;
  return p;
}

const char* TrimEnd(const char* start, const char* p) {
  while (p > start && static_cast<unsigned char>(p[-1]) <= 0x20) --p;
  return p;
}

// The first byte of [p, end) equal to c outside double quotes; end when none.
const char* FindUnquoted(const char* p, const char* end, char c) {
  bool quoted = false;
  for (; p < end; ++p) {
    if (*p == '"') quoted = !quoted;
    if (*p == c && !quoted) return p;
  }
  return end;
}

// Appends the attributes of the parameter text [p, end): name="value" for
// each parameter, a parameter given again joined to the first with ",".
int AppendAttributes(ByteString& out, const char* p, const char* end, const ContentXmlOptions& options) {
  PackedStringList names;
  PackedStringList values;
  int rc = kOk;
  while (rc == kOk && p < end) {
    const char* stop = FindUnquoted(p, end, ';');
    const char* nameEnd = FindUnquoted(p, stop, '=');
    const char* nameStart = TrimStart(p, nameEnd);
    const char* nameLast = TrimEnd(nameStart, nameEnd);
    ByteString name;
    ByteString value;
    if (nameEnd == stop) {
      // A bare parameter: its text is the value of TYPE.
      if (options.bareParameterIsType && nameLast > nameStart) {
        rc = name.Assign("TYPE");
        if (rc == kOk) rc = value.Assign(nameStart, static_cast<int>(nameLast - nameStart));
      }
    } else if (IsXmlName(nameStart, static_cast<int>(nameLast - nameStart))) {
      const char* valueStart = TrimStart(nameEnd + 1, stop);
      rc = name.Assign(nameStart, static_cast<int>(nameLast - nameStart));
      if (rc == kOk) rc = value.Assign(valueStart, static_cast<int>(TrimEnd(valueStart, stop) - valueStart));
    }
    if (rc == kOk && !name.IsEmpty()) {
      const int at = names.IndexOf(name.CStr(), 0);
      if (at < 0) {
        rc = names.AppendText(name.CStr());
        if (rc == kOk) rc = values.AppendText(value.CStr());
      } else {
        ByteString joined(values.GetItem(at));
        rc = joined.AppendChar(',');
        if (rc == kOk) rc = joined.AppendString(value);
        if (rc == kOk) rc = values.SetItemText(at, joined.CStr());
      }
    }
    p = stop < end ? stop + 1 : end;
  }
  for (int i = 0; rc == kOk && i < names.Count(); ++i) {
    rc = out.AppendChar(' ');
    if (rc == kOk) rc = out.AppendText(names.GetItem(i));
    if (rc == kOk) rc = out.AppendText("=\"");
    if (rc == kOk) rc = AppendXmlBytes(out, values.GetItem(i), values.GetItemLength(i));
    if (rc == kOk) rc = out.AppendChar('"');
  }
  return rc;
}

// Where the conversion stands: how deep the components nest, and where the
// start tag of the last one opened begins and ends in the output while
// nothing has followed it.
struct XmlFormState {
  int depth = 0;
  int openedAt = -1;
  int openedEnd = -1;
};

// Appends the XML form of one unfolded line [p, end). The value is all that
// stands after the colon, blanks included (RFC 6350 section 3.3, RFC 5545
// section 3.1). A component with nothing in it is left out below the top:
// in the XML form it would be a property without a value.
int AppendLineXml(ByteString& out, const char* p, const char* end, const ContentXmlOptions& options,
                  XmlFormState& state) {
  p = TrimStart(p, end);
  const char* trimmed = TrimEnd(p, end);
  if (p == trimmed) return kOk;
  const char* colon = FindUnquoted(p, trimmed, ':');
  const char* valueStart = colon < trimmed ? colon + 1 : trimmed;
  const char* valueEnd = colon < trimmed ? end : trimmed;
  const char* semicolon = FindUnquoted(p, colon, ';');
  const int nameLength = static_cast<int>(semicolon - p);
  const bool begin = semicolon == colon && nameLength == 5 && std::memcmp(p, "BEGIN", 5) == 0;
  const bool finish = semicolon == colon && nameLength == 3 && std::memcmp(p, "END", 3) == 0;
  if (begin || finish) {
    // The value names the element; one that is no XML name cannot nest.
    const char* name = TrimStart(valueStart, trimmed);
    const int length = static_cast<int>(trimmed - name);
    if (!IsXmlName(name, length)) return kOk;
    const int at = out.Length();
    if (finish) {
      state.depth = state.depth > 0 ? state.depth - 1 : 0;
      const bool empty = state.depth > 0 && state.openedEnd == at && state.openedEnd - state.openedAt == length + 4 &&
                         std::memcmp(out.Data() + state.openedAt + 1, name, static_cast<size_t>(length)) == 0;
      state.openedAt = -1;
      if (empty) return out.Resize(at - length - 4);
    }
    int rc = out.AppendText(begin ? "<" : "</");
    if (rc == kOk) rc = out.AppendBytes(name, length);
    if (rc == kOk) rc = out.AppendText(">\r\n");
    if (rc == kOk && begin) {
      ++state.depth;
      state.openedAt = at;
      state.openedEnd = out.Length();
    }
    return rc;
  }
  state.openedAt = -1;
  if (!IsXmlName(p, nameLength)) return kOk;
  int rc = out.AppendChar('<');
  if (rc == kOk) rc = out.AppendBytes(p, nameLength);
  if (rc == kOk && semicolon < colon) rc = AppendAttributes(out, semicolon + 1, colon, options);
  if (rc == kOk) rc = out.AppendChar('>');
  if (rc == kOk) rc = AppendXmlValue(out, valueStart, static_cast<int>(valueEnd - valueStart));
  if (rc == kOk) rc = out.AppendText("</");
  if (rc == kOk) rc = out.AppendBytes(p, nameLength);
  return rc == kOk ? out.AppendText(">\r\n") : rc;
}

// The start of a line up to its value: the name, ";" and the parameters
// when there are any, and ":".
int AppendLineHead(ByteString& line, const char* name, const char* params) {
  int rc = AppendName(line, name != nullptr ? name : "");
  if (rc == kOk && params != nullptr && *params != '\0') {
    rc = line.AppendChar(';');
    if (rc == kOk) rc = AppendEscaped(line, params, false, "^n");
  }
  return rc == kOk ? line.AppendChar(':') : rc;
}

}  // namespace

int AppendContentLine(ByteString& out, const char* name, const char* params, const char* value, ContentValue kind) {
  if (value == nullptr || *value == '\0') return kOk;
  ByteString line;
  int rc = AppendLineHead(line, name, params);
  if (rc == kOk) rc = AppendEscaped(line, value, kind == ContentValue::kText, "\\n");
  return rc == kOk ? AppendFolded(out, line.CStr(), line.Length()) : rc;
}

int AppendValuelessLine(ByteString& out, const char* name, const char* params) {
  ByteString line;
  const int rc = AppendLineHead(line, name, params);
  return rc == kOk ? AppendFolded(out, line.CStr(), line.Length()) : rc;
}

int AppendParameterCarryingLine(ByteString& out, const char* name, const char* text) {
  if (text == nullptr || *text == '\0') return kOk;
  if (*text != ';') return AppendContentLine(out, name, nullptr, text, ContentValue::kRaw);
  // ";" params ":" value: the colon outside quotes ends the parameters.
  const char* end = text + std::strlen(text);
  const char* colon = FindUnquoted(text + 1, end, ':');
  ByteString params;
  int rc = params.Assign(text + 1, static_cast<int>(colon - text - 1));
  if (rc != kOk) return rc;
  const char* value = colon < end ? colon + 1 : end;
  // Parameters without a value still make a line.
  if (*value == '\0') return AppendValuelessLine(out, name, params.CStr());
  return AppendContentLine(out, name, params.CStr(), value, ContentValue::kRaw);
}

int AppendUnescapedText(ByteString& out, const char* text) {
  int rc = kOk;
  for (const char* p = text != nullptr ? text : ""; rc == kOk && *p != '\0'; ++p) {
    if (*p == '\\' && (p[1] == 'n' || p[1] == 'N')) {
      rc = out.AppendChar('\n');
      ++p;
    } else if (*p == '\\' && (p[1] == '\\' || p[1] == ',' || p[1] == ';')) {
      rc = out.AppendChar(p[1]);
      ++p;
    } else {
      rc = out.AppendChar(*p);
    }
  }
  return rc;
}

// Whether the value is in quoted form: one or more quoted strings joined by
// commas ("a" or "a","b").
bool IsQuotedForm(const char* p) {
  if (*p != '"') return false;
  while (*p == '"') {
    const char* close = std::strchr(p + 1, '"');
    if (close == nullptr) return false;
    p = close + 1;
    if (*p == '\0') return true;
    if (*p != ',') return false;
    ++p;
  }
  return false;
}

int AppendParameterPairs(ByteString& out, XmlDomReader& reader, bool quoteComma, const char* skip) {
  XmlCompactDom& dom = reader.parser.Document();
  const uint32_t element = dom.Current();
  const uint32_t count = dom.GetAttributeCount();
  const int start = out.Length();
  int rc = kOk;
  for (uint32_t i = 0; rc == kOk && i < count; ++i) {
    if (skip != nullptr && CompareNoCase(dom.GetAttributeName(element, i), skip) == 0) continue;
    const char* value = dom.GetAttributeValueAt(element, i);
    if (out.Length() > start) rc = out.AppendChar(';');
    if (rc == kOk) rc = out.AppendText(dom.GetAttributeName(element, i));
    if (rc == kOk) rc = out.AppendChar('=');
    if (IsQuotedForm(value)) {
      if (rc == kOk) rc = out.AppendText(value);
      continue;
    }
    const bool quote = std::strpbrk(value, quoteComma ? ";:," : ";:") != nullptr;
    if (rc == kOk && quote) rc = out.AppendChar('"');
    for (const char* p = value; rc == kOk && *p != '\0'; ++p) rc = *p == '"' ? out.AppendText("^'") : out.AppendChar(*p);
    if (rc == kOk && quote) rc = out.AppendChar('"');
  }
  return rc;
}

int KeepParameters(CaseInsensitiveNameValueMap& params, XmlDomReader& reader, const char* key, const char* skip) {
  if (reader.parser.Document().GetAttributeCount() == 0) return kOk;
  ByteString text;
  const int rc = AppendParameterPairs(text, reader, true, skip);
  return rc == kOk && !text.IsEmpty() ? params.SetValue(key, text.CStr()) : rc;
}

int ContentTextToXml(const char* text, int length, ByteString& out, const ContentXmlOptions& options) {
  if (text == nullptr || length <= 0) return kOk;
  // Unfolding (RFC 6350 3.2, RFC 5545 3.1): a line break followed by one
  // blank or tab is removed with that blank.
  ByteString unfolded;
  int rc = kOk;
  int run = 0;  // the start of the bytes not yet copied
  for (int i = 0; rc == kOk && i < length; ++i) {
    int next = -1;
    if (text[i] == '\r' && i + 1 < length && text[i + 1] == '\n') {
      next = i + 2;
    } else if (text[i] == '\n') {
      next = i + 1;
    }
    if (next >= 0 && next < length && (text[next] == ' ' || text[next] == '\t')) {
      rc = unfolded.AppendBytes(text + run, i - run);
      i = next;
      run = next + 1;
    }
  }
  if (rc == kOk && run < length) rc = unfolded.AppendBytes(text + run, length - run);
  // RFC 2047 encoded words decoded to UTF-8 (CR LF becomes LF), when the
  // text has any.
  CharsetString lines;
  const bool encoded = rc == kOk && unfolded.IndexOf("=?") >= 0;
  if (encoded) rc = lines.AssignUnfoldedHeader(unfolded.CStr(), unfolded.Length(), 0);
  if (rc != kOk) return rc;
  const char* p = encoded ? lines.CStr() : unfolded.CStr();
  const char* end = p + (encoded ? lines.Length() : unfolded.Length());
  XmlFormState state;
  while (rc == kOk && p < end) {
    const char* stop = p;
    while (stop < end && *stop != '\n' && *stop != '\r') ++stop;
    rc = AppendLineXml(out, p, stop, options, state);
    p = stop < end ? stop + 1 : end;
  }
  return rc;
}

bool IsStructureName(const char* name) { return CompareNoCase(name, "BEGIN") == 0 || CompareNoCase(name, "END") == 0; }

// The nesting is that of the document, which the parser bounds.
int AppendElementLines(ByteString& out, XmlDomReader& reader, uint32_t element) {
  XmlCompactDom& dom = reader.parser.Document();
  dom.SetCurrent(element);
  const ByteString name(dom.GetLocalName());
  if (IsStructureName(name.CStr())) return kOk;
  if (dom.GetChildCount() == 0) {
    // A property, also one read without a value (X-EMPTY:).
    ByteString params;
    const int rc = AppendParameterPairs(params, reader, true);
    if (rc != kOk) return rc;
    if (*dom.GetText() == '\0') return AppendValuelessLine(out, name.CStr(), params.CStr());
    return AppendContentLine(out, name.CStr(), params.CStr(), dom.GetText(), ContentValue::kRaw);
  }
  const int before = out.Length();
  int rc = out.AppendFormat("BEGIN:%s\r\n", name.CStr());
  const int begun = out.Length();
  bool more = dom.MoveToChild(1, true) == kOk;
  while (rc == kOk && more) {
    const uint32_t child = dom.Current();
    rc = AppendElementLines(out, reader, child);
    dom.SetCurrent(child);
    more = dom.MoveToNextSibling(true) == kOk;
  }
  // A component of which nothing is written is left out, as an empty
  // property is: read again, it would be one.
  if (rc == kOk && out.Length() == begun) return out.Resize(before);
  return rc == kOk ? out.AppendFormat("END:%s\r\n", name.CStr()) : rc;
}

// ---- DavXmlPath ------------------------------------------------------------------

bool DavXmlPath::Select(XmlDomReader& reader, const char* path) {
  return reader.parser.TryMoveToXPath(path != nullptr ? path : "") != 0;
}

const char* DavXmlPath::GetText(XmlDomReader& reader, const char* path) {
  if (!Select(reader, path)) return "";
  XmlCompactDom& dom = reader.parser.Document();
  return dom.IsKind(dom.Current(), 'E') ? dom.GetText() : "";
}

const char* DavXmlPath::GetText(XmlDomReader& reader, const char* pattern, int index) {
  ByteString path;
  if (path.Format(pattern, index + 1, index) != kOk) return "";
  return GetText(reader, path.CStr());
}

const char* DavXmlPath::GetPathText(XmlDomReader& reader, const char* base, const char* suffix) {
  ByteString path;
  if (base == nullptr || *base == '\0') {
    if (!Select(reader, "/[1]")) return nullptr;
    XmlCompactDom& dom = reader.parser.Document();
    if (path.Format("/%s", dom.GetQualifiedName()) != kOk) return nullptr;
  } else if (path.Assign(base) != kOk) {
    return nullptr;
  }
  if (path.AppendText(suffix != nullptr ? suffix : "") != kOk) return nullptr;
  return GetText(reader, path.CStr());
}

int DavXmlPath::ChildElementCount(XmlDomReader& reader, const char* path) {
  return Select(reader, path) ? reader.ChildCount() : 0;
}

int DavXmlPath::Load(XmlDomReader& reader, const char* text, int length) {
  reader.ClearLastError();
  reader.parser.handler = &reader;
  reader.parser.Clear();
  reader.parser.buildDom = 1;
  reader.parser.keepOriginalText = 1;
  int rc = reader.InputBytes(text != nullptr ? text : "", static_cast<uint32_t>(length > 0 ? length : 0));
  if (rc == kOk) rc = reader.Finish(1);
  return rc;
}

}  // namespace velquor

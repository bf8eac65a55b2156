#include "codec/mime/mime_header_parsing.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <iterator>
#include <string_view>

#include "foundation/core/result_codes.h"
#include "foundation/strings/string_list.h"
#include "foundation/strings/text_utils.h"
#include "foundation/text/charset_converter.h"

namespace velquor {

namespace {

constexpr const char* kEncodingLines[] = {"7bit\r\n", "quoted-printable\r\n", "base64\r\n", "8bit\r\n",
                                           "binary\r\n", "uuencode\r\n", "unknown\r\n"};

char kEmptyText[1] = {0};

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t'; }

// A line break at p (CR LF or LF) followed by a blank or tab: its length, else 0.
int FoldLength(const char* p) {
  if (p[0] == '\r' && p[1] == '\n' && IsBlank(static_cast<unsigned char>(p[2]))) return 2;
  if (p[0] == '\n' && IsBlank(static_cast<unsigned char>(p[1]))) return 1;
  return 0;
}

// The LF at p starts the next header when the byte after it is neither a
// blank nor a control character below 14.
bool StartsNextHeader(const char* p) {
  const unsigned char next = static_cast<unsigned char>(p[1]);
  return p[0] == '\n' && !IsBlank(next) && next >= 14;
}

// Cuts the header name at its first ':' outside double quotes; the value after
// blanks and tabs, or null without a colon. A line that starts with a blank or
// a control character has an empty name.
char* SplitName(char* block) {
  if (IsBlank(static_cast<unsigned char>(block[0])) || static_cast<unsigned char>(block[0]) < 32) {
    block[0] = 0;
    char* v = block + 1;
    while (IsBlank(static_cast<unsigned char>(*v))) ++v;
    return v;
  }
  bool quoted = false;
  for (char* p = block; *p != 0; ++p) {
    if (*p == '"') {
      quoted = !quoted;
    } else if (*p == ':' && !quoted) {
      *p = 0;
      ++p;
      while (IsBlank(static_cast<unsigned char>(*p))) ++p;
      return p;
    }
  }
  return nullptr;
}

}  // namespace

const char* MimeEncodingLine(int code) {
  return (code >= 0 && code < static_cast<int>(std::size(kEncodingLines))) ? kEncodingLines[code] : nullptr;
}

int ParseNextHeader(char* block, char** value, char** params, char** rest) {
  *rest = kEmptyText;
  if (params != nullptr) *params = kEmptyText;
  *value = kEmptyText;
  if (block == nullptr || *block == 0) return 0;
  char* v = SplitName(block);
  if (v == nullptr || *v == 0) return 0;
  // Blanks and folded line breaks before the value.
  for (;;) {
    if (IsBlank(static_cast<unsigned char>(*v))) {
      ++v;
    } else if (int fold = FoldLength(v); fold > 0) {
      v += fold;
    } else {
      break;
    }
  }
  *value = v;
  char* p = v;
  for (;;) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == 0) break;
    if (const int fold = FoldLength(p); fold > 0) {
      p += fold;
      continue;
    }
    if (c == ';' && params != nullptr) break;
    if (c < 32 && c != '\t') break;
    ++p;
  }
  const unsigned char ended = static_cast<unsigned char>(*p);
  *p = 0;
  if (ended == 0) return 1;
  // The bytes after the value: control characters and blanks (and ';' when
  // the parameters are asked for) are skipped; a line break that starts the
  // next header ends this one without parameters.
  char* q = p;
  unsigned char c = ended;
  for (;;) {
    if (c == '\n' && static_cast<unsigned char>(q[1]) != 0 && StartsNextHeader(q)) {
      *rest = q + 1;
      return 1;
    }
    if (!(c < 33 || (params != nullptr && c == ';'))) break;
    ++q;
    c = static_cast<unsigned char>(*q);
    if (c == 0) return 1;
  }
  if (params != nullptr) *params = q;
  char* end = q;
  for (; *end != 0; ++end) {
    if (StartsNextHeader(end)) {
      *end = 0;
      if (end > q && end[-1] == '\r') end[-1] = 0;
      *rest = end + 1;
      return 1;
    }
  }
  // The last header of the block: its final line end does not belong to the
  // parameters.
  while (end > q && (end[-1] == '\r' || end[-1] == '\n' || IsBlank(static_cast<unsigned char>(end[-1])))) *--end = 0;
  return 1;
}

int ClassifyTransferEncoding(const char* value) {
  ByteString copy;
  if (value != nullptr) {
    for (const char* p = value; *p != 0; ++p) {
      if (*p != ' ' && *p != '\t' && copy.AppendChar(*p) != kOk) return kMimeEncodingUnrecognised;
    }
  }
  const int n = copy.Length();
  if (n > 0 && (CompareNoCaseN(copy.Data(), "x-uuencode", n) == 0 || CompareNoCaseN(copy.Data(), "x-uue", n) == 0)) {
    return kMimeUuencode;
  }
  for (int row = 0; row < static_cast<int>(std::size(kEncodingLines)); ++row) {
    if (CompareNoCaseN(copy.Data(), kEncodingLines[row], n) == 0) return row;
  }
  return kMimeEncodingUnrecognised;
}

char* ExtractParamValue(char* text) {
  if (text == nullptr) return kEmptyText;
  // Remove CR LF pairs; outside quotes the blanks of the folded line go too.
  // Inside quotes a backslash takes the next byte as it stands.
  char* w = text;
  bool quoted = false;
  for (char* r = text; *r != 0;) {
    if (r[0] == '\r' && r[1] == '\n') {
      r += 2;
      if (!quoted) {
        while (IsBlank(static_cast<unsigned char>(*r))) ++r;
      }
      continue;
    }
    if (quoted && r[0] == '\\' && r[1] != 0 && !(r[1] == '\r' && r[2] == '\n')) {
      *w++ = *r++;
      *w++ = *r++;
      continue;
    }
    if (*r == '"') quoted = !quoted;
    *w++ = *r++;
  }
  *w = 0;
  if (text[0] == '"') {
    // The quoted string up to its closing quote, escapes resolved in place.
    char* out = text;
    for (char* r = text + 1; *r != 0 && *r != '"'; ++r) {
      if (*r == '\\' && r[1] != 0) ++r;
      *out++ = *r;
    }
    *out = 0;
    return text;
  }
  char* semi = std::strchr(text, ';');
  if (semi != nullptr) *semi = 0;
  return text;
}

namespace {

bool IsParamSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The parameters of a parameter text: pieces separated by ';' outside quoted
// strings, each "name [blanks] = [blanks] value" with the value a quoted
// string (escapes resolved) or a run up to the next ';' (trailing blanks
// cut). Pieces without a name or an '=' (the main value "attachment") are
// skipped. Names keep their case. 0 or 200.
int SplitParameters(const char* text, StringList& names, StringList& values) {
  names.Clear();
  values.Clear();
  const char* p = text != nullptr ? text : "";
  ByteString value;
  for (;;) {
    while (IsParamSpace(*p) || *p == ';') ++p;
    if (*p == 0) return kOk;
    const char* nameStart = p;
    while (*p != 0 && *p != '=' && *p != ';' && *p != '"') ++p;
    const char* nameEnd = p;
    while (nameEnd > nameStart && IsParamSpace(nameEnd[-1])) --nameEnd;
    const bool named = *p == '=' && nameEnd > nameStart;
    if (*p == '=') ++p;
    while (IsParamSpace(*p)) ++p;
    // The value, up to the ';' that ends the piece.
    const char* valueStart = p;
    bool quoted = false;
    while (*p != 0 && (quoted || *p != ';')) {
      if (quoted && *p == '\\' && p[1] != 0) {
        p += 2;
        continue;
      }
      if (*p == '"') quoted = !quoted;
      ++p;
    }
    if (!named) continue;
    if (value.Assign(valueStart, static_cast<int>(p - valueStart)) != kOk) return kOutOfMemory;
    char* v = ExtractParamValue(value.MutableData());
    int length = static_cast<int>(std::strlen(v));
    if (valueStart[0] != '"') {
      while (length > 0 && IsParamSpace(v[length - 1])) --length;
    }
    if (names.AppendBytes(nameStart, static_cast<int>(nameEnd - nameStart)) != kOk ||
        values.AppendBytes(v, length) != kOk) {
      return kOutOfMemory;
    }
  }
}

// A parameter name taken apart: its base name (before its first '*' unless
// that is its first character) and its form, the plain name, the RFC 2231
// extended form (base*) or a numbered section (base*N, or base*N* when
// encoded).
enum class NameForm : uint8_t { kPlain, kExtended, kSection };

struct ParamEntry {
  int index;  // in the name and value lists
  int section;
  NameForm form;
  bool encoded;
  std::string_view base;
};

ParamEntry Describe(int index, std::string_view name) {
  ParamEntry e{index, 0, NameForm::kPlain, false, name};
  const std::size_t star = name.find('*');
  if (star == std::string_view::npos || star == 0) return e;
  std::string_view rest = name.substr(star + 1);
  if (rest.empty()) {
    e.base = name.substr(0, star);
    e.form = NameForm::kExtended;
    e.encoded = true;
    return e;
  }
  std::size_t digits = 0;
  int number = 0;
  while (digits < rest.size() && digits < 6 && IsDigit(static_cast<unsigned char>(rest[digits]))) {
    number = number * 10 + (rest[digits] - '0');
    ++digits;
  }
  rest.remove_prefix(digits);
  // Anything else with a '*' ("a*b") is a plain name of its own.
  if (digits == 0 || !(rest.empty() || rest == "*")) return e;
  e.base = name.substr(0, star);
  e.form = NameForm::kSection;
  e.section = number;
  e.encoded = !rest.empty();
  return e;
}

int CompareBase(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  const int c = CompareNoCaseN(a.data(), b.data(), static_cast<int>(n));
  if (c != 0) return c;
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Appends the bytes of an RFC 2231 encoded value with its %XX escapes
// decoded; a '%' that starts no escape stays as it stands. 0 or 200.
int AppendPercentDecoded(ByteString& out, const char* text, int length) {
  for (int i = 0; i < length; ++i) {
    char c = text[i];
    if (c == '%' && i + 2 < length) {
      const int hi = HexDigitValue(static_cast<unsigned char>(text[i + 1]));
      const int lo = HexDigitValue(static_cast<unsigned char>(text[i + 2]));
      if (hi >= 0 && lo >= 0) {
        c = static_cast<char>(hi << 4 | lo);
        i += 2;
      }
    }
    if (out.AppendChar(c) != kOk) return kOutOfMemory;
  }
  return kOk;
}

// Appends an encoded piece; the first piece of a value may begin with
// charset'language', whose charset is stored. 0 or 200.
int AppendEncodedPiece(ByteString& out, const char* v, int length, bool first, ByteString& charset) {
  if (first) {
    const void* q1 = std::memchr(v, '\'', static_cast<std::size_t>(length));
    if (q1 != nullptr) {
      const char* a = static_cast<const char*>(q1);
      const void* q2 = std::memchr(a + 1, '\'', static_cast<std::size_t>(v + length - a - 1));
      if (q2 != nullptr) {
        if (charset.Assign(v, static_cast<int>(a - v)) != kOk) return kOutOfMemory;
        const char* b = static_cast<const char*>(q2) + 1;
        length -= static_cast<int>(b - v);
        v = b;
      }
    }
  }
  return AppendPercentDecoded(out, v, length);
}

// The value of one base name from its parameters (group: every entry of that
// base name, in list order). The first entry decides: a plain value stands as
// it is; an extended one is decoded; numbered sections are joined in number
// order (the first of each number), the encoded ones decoded with the charset
// of the first. Decoded bytes go from their charset into the code page.
// 0 or 200.
int ResolveGroup(ParamEntry* group, int n, const StringList& values, int codePage, ByteString& out, bool& extended) {
  out.Clear();
  extended = group[0].form != NameForm::kPlain;
  int length = 0;
  if (group[0].form == NameForm::kPlain) {
    const char* v = values.GetWithLength(group[0].index, &length);
    return out.Assign(v, length) == kOk ? kOk : kOutOfMemory;
  }
  ByteString charset;
  int rc = kOk;
  if (group[0].form == NameForm::kExtended) {
    const char* v = values.GetWithLength(group[0].index, &length);
    rc = AppendEncodedPiece(out, v, length, true, charset);
  } else {
    // Sections only, ordered by number and, within one number, by position.
    int sections = 0;
    for (int i = 0; i < n; ++i) {
      if (group[i].form == NameForm::kSection) group[sections++] = group[i];
    }
    std::sort(group, group + sections, [](const ParamEntry& a, const ParamEntry& b) {
      return a.section != b.section ? a.section < b.section : a.index < b.index;
    });
    for (int i = 0; i < sections && rc == kOk; ++i) {
      if (i > 0 && group[i].section == group[i - 1].section) continue;
      const char* v = values.GetWithLength(group[i].index, &length);
      if (group[i].encoded) {
        rc = AppendEncodedPiece(out, v, length, i == 0, charset);
      } else if (out.AppendBytes(v, length) != kOk) {
        rc = kOutOfMemory;
      }
    }
  }
  if (rc != kOk) return rc;
  if (!charset.IsEmpty()) return CharsetConverter::ConvertFromCharset(out, charset.Data(), codePage);
  return kOk;
}

// Appends text as the inside of a quoted string: '"' and '\' escaped.
int AppendQuotedInside(ByteString& out, const char* text, int length) {
  for (int i = 0; i < length; ++i) {
    if ((text[i] == '"' || text[i] == '\\') && out.AppendChar('\\') != kOk) return kOutOfMemory;
    if (out.AppendChar(text[i]) != kOk) return kOutOfMemory;
  }
  return kOk;
}

}  // namespace

int FindMimeParameter(const char* params, const char* name, int codePage, ByteString& value, bool& found,
                      bool& extended) {
  value.Clear();
  found = false;
  extended = false;
  StringList names;
  StringList values;
  int rc = SplitParameters(params, names, values);
  if (rc != kOk) return rc;
  const std::string_view wanted = name != nullptr ? name : "";
  const int count = names.Count();
  std::unique_ptr<ParamEntry[]> group(new (std::nothrow) ParamEntry[count > 0 ? count : 1]);
  if (!group) return kOutOfMemory;
  int n = 0;
  for (int i = 0; i < count; ++i) {
    const ParamEntry e = Describe(i, names.Get(i));
    if (CompareBase(e.base, wanted) == 0) group[n++] = e;
  }
  if (n == 0) return kOk;
  found = true;
  return ResolveGroup(group.get(), n, values, codePage, value, extended);
}

int ExpandRfc2231Params(const char* headerValue, ByteString& out, int codePage, bool& foundExtended,
                        StringList* names, StringList* values) {
  StringList nameList;
  StringList valueList;
  int rc = SplitParameters(headerValue, nameList, valueList);
  if (rc != kOk) return rc;
  const int count = nameList.Count();
  for (int i = 0; i < count; ++i) {
    const std::string_view name = nameList.Get(i);
    if ((!name.empty() && name.back() == '*') || name.find("*0") != std::string_view::npos) foundExtended = true;
  }
  if (!foundExtended) {
    if (names != nullptr && names->CopyFrom(nameList) != kOk) return kOutOfMemory;
    if (values != nullptr && values->CopyFrom(valueList) != kOk) return kOutOfMemory;
    return kOk;
  }
  if (names != nullptr) names->Clear();
  if (values != nullptr) values->Clear();
  out.Clear();
  // The entries grouped by base name (any case), each group in list order;
  // the groups are then written in the order in which their names first
  // appear.
  std::unique_ptr<ParamEntry[]> entries(new (std::nothrow) ParamEntry[count]);
  std::unique_ptr<int[]> groupAt(new (std::nothrow) int[count]);  // group start, by first index; -1 otherwise
  std::unique_ptr<int[]> groupSize(new (std::nothrow) int[count]);
  if (!entries || !groupAt || !groupSize) return kOutOfMemory;
  for (int i = 0; i < count; ++i) {
    entries[i] = Describe(i, nameList.Get(i));
    groupAt[i] = -1;
  }
  std::sort(entries.get(), entries.get() + count, [](const ParamEntry& a, const ParamEntry& b) {
    const int c = CompareBase(a.base, b.base);
    return c != 0 ? c < 0 : a.index < b.index;
  });
  for (int start = 0; start < count;) {
    int end = start + 1;
    while (end < count && CompareBase(entries[end].base, entries[start].base) == 0) ++end;
    groupAt[entries[start].index] = start;
    groupSize[entries[start].index] = end - start;
    start = end;
  }
  ByteString joined;
  for (int i = 0; i < count; ++i) {
    if (groupAt[i] < 0) continue;
    ParamEntry* group = entries.get() + groupAt[i];
    const std::string_view base = group[0].base;
    bool extended = false;
    rc = ResolveGroup(group, groupSize[i], valueList, codePage, joined, extended);
    if (rc != kOk) return rc;
    if (!out.IsEmpty() && out.AppendBytes("; ", 2) != kOk) return kOutOfMemory;
    if (out.AppendBytes(base.data(), static_cast<int>(base.size())) != kOk || out.AppendBytes("=\"", 2) != kOk ||
        AppendQuotedInside(out, joined.Data(), joined.Length()) != kOk || out.AppendChar('"') != kOk) {
      return kOutOfMemory;
    }
    if (names != nullptr && names->AppendBytes(base.data(), static_cast<int>(base.size())) != kOk) return kOutOfMemory;
    if (values != nullptr && values->AppendBytes(joined.Data(), joined.Length()) != kOk) return kOutOfMemory;
  }
  return kOk;
}

int SanitizeFileName(ByteString& name) {
  char* p = name.MutableData();
  for (int i = 0; i < name.Length(); ++i) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    if (c < 32 || std::strchr("\"\\/:?*<>|", c) != nullptr) p[i] = '_';
  }
  return kOk;
}

}  // namespace velquor

#include "codec/mime/mime_header_parsing.h"

#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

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

// Trims the bytes of set from both ends of a copy of [begin, end).
std::string_view TrimView(const char* begin, const char* end, const char* set) {
  while (begin < end && std::strchr(set, *begin) != nullptr && *begin != 0) ++begin;
  while (end > begin && std::strchr(set, end[-1]) != nullptr && end[-1] != 0) --end;
  return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

// The base name of a parameter name: before its first '*' unless that is its
// first character.
std::string_view BaseOf(std::string_view name) {
  const std::size_t star = name.find('*');
  return (star == std::string_view::npos || star == 0) ? name : name.substr(0, star);
}

// Orders two full parameter names: section numbers as numbers, everything
// else byte by byte; true when a comes before b.
bool SectionLess(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(static_cast<unsigned char>(a[i])) && IsDigit(static_cast<unsigned char>(b[j]))) {
      std::size_t ei = i;
      std::size_t ej = j;
      while (ei < a.size() && a[ei] == '0') ++ei;
      while (ej < b.size() && b[ej] == '0') ++ej;
      std::size_t si = ei;
      std::size_t sj = ej;
      while (ei < a.size() && IsDigit(static_cast<unsigned char>(a[ei]))) ++ei;
      while (ej < b.size() && IsDigit(static_cast<unsigned char>(b[ej]))) ++ej;
      const std::string_view da = a.substr(si, ei - si);
      const std::string_view db = b.substr(sj, ej - sj);
      if (da.size() != db.size()) return da.size() < db.size();
      if (da != db) return da < db;
      i = ei;
      j = ej;
      continue;
    }
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    ++i;
    ++j;
  }
  return a.size() - i < b.size() - j;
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
    if (*r == '"') quoted = !quoted;
    *w++ = *r++;
  }
  *w = 0;
  if (text[0] == '"') {
    char* close = std::strchr(text + 1, '"');
    if (close != nullptr) *close = 0;
    return text + 1;
  }
  char* semi = std::strchr(text, ';');
  if (semi != nullptr) *semi = 0;
  return text;
}

int JoinParamContinuations(const StringList& pieces, ByteString& out, int codePage) {
  out.Clear();
  for (int i = 0; i < pieces.Count(); ++i) {
    if (out.AppendText(pieces.Get(i)) != kOk) return kOutOfMemory;
  }
  return CharsetConverter::DecodeRfc2231Value(out, codePage);
}

int ExpandRfc2231Params(const char* headerValue, ByteString& out, int codePage, bool& foundExtended,
                        StringList* names, StringList* values) {
  const char* text = headerValue != nullptr ? headerValue : "";
  const std::string_view all = TrimView(text, text + std::strlen(text), " \t\r\n");
  StringList nameList;
  StringList valueList;
  std::size_t start = 0;
  while (start <= all.size()) {
    std::size_t semi = all.find(';', start);
    if (semi == std::string_view::npos) semi = all.size();
    const std::string_view piece = all.substr(start, semi - start);
    const std::size_t eq = piece.find('=');
    if (eq != std::string_view::npos && eq != 0) {
      const std::string_view name = TrimView(piece.data(), piece.data() + eq, " \t\r\n;");
      const std::string_view val = TrimView(piece.data() + eq + 1, piece.data() + piece.size(), " \t\r;\"");
      if (nameList.AppendBytes(name.data(), static_cast<int>(name.size())) != kOk ||
          valueList.AppendBytes(val.data(), static_cast<int>(val.size())) != kOk) {
        return kOutOfMemory;
      }
      if ((!name.empty() && name.back() == '*') || name.find("*0") != std::string_view::npos) foundExtended = true;
    }
    start = semi + 1;
  }
  if (!foundExtended) {
    if (names != nullptr && names->CopyFrom(nameList) != kOk) return kOutOfMemory;
    if (values != nullptr && values->CopyFrom(valueList) != kOk) return kOutOfMemory;
    return kOk;
  }
  if (names != nullptr) names->Clear();
  if (values != nullptr) values->Clear();
  const int count = nameList.Count();
  std::vector<bool> done(static_cast<std::size_t>(count), false);
  for (int first = 0; first < count; ++first) {
    if (done[static_cast<std::size_t>(first)]) continue;
    const std::string_view base = BaseOf(nameList.Get(first));
    // The parameters of this base name, ordered by full name.
    std::vector<int> members;
    for (int k = first; k < count; ++k) {
      if (!done[static_cast<std::size_t>(k)] && BaseOf(nameList.Get(k)) == base) {
        members.push_back(k);
        done[static_cast<std::size_t>(k)] = true;
      }
    }
    for (std::size_t a = 1; a < members.size(); ++a) {
      for (std::size_t b = a; b > 0 && SectionLess(nameList.Get(members[b]), nameList.Get(members[b - 1])); --b) {
        std::swap(members[b], members[b - 1]);
      }
    }
    StringList pieces;
    for (int k : members) {
      if (pieces.AppendText(valueList.Get(k)) != kOk) return kOutOfMemory;
    }
    ByteString joined;
    const int rc = JoinParamContinuations(pieces, joined, codePage);
    if (rc != kOk) return rc;
    if (!out.IsEmpty() && out.AppendBytes("\"; ", 3) != kOk) return kOutOfMemory;
    if (out.AppendBytes(base.data(), static_cast<int>(base.size())) != kOk || out.AppendBytes("=\"", 2) != kOk ||
        out.AppendString(joined) != kOk) {
      return kOutOfMemory;
    }
    if (names != nullptr && names->AppendBytes(base.data(), static_cast<int>(base.size())) != kOk) return kOutOfMemory;
    if (values != nullptr && values->AppendBytes(joined.Data(), joined.Length()) != kOk) return kOutOfMemory;
  }
  return out.AppendChar('"') == kOk ? kOk : kOutOfMemory;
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

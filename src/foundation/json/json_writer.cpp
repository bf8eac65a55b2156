// JSON output: string escaping, number normalisation and checking, subtree
// serialisation (iterative, so any depth is safe) and the writer's stack of
// open containers.
#include <cstring>

#include "foundation/json/json_parser.h"
#include "foundation/core/memory.h"
#include "foundation/strings/text_utils.h"
#include "foundation/text/byte_scan.h"

namespace velquor {

int EscapeString(const char* text, ByteString& out, int codePage, bool escapeSlash) {
  out.Clear();
  if (text == nullptr) return kOk;
  return AppendEscapedString(text, static_cast<int>(std::strlen(text)), out, codePage, escapeSlash);
}

namespace {

// Bytes a string body escapes (or may: '/' only with escapeSlash): control
// bytes, '"' and '\\'; with high, also every byte from 0x7F up but 0xFF.
struct EscapeTable {
  bool plain[256];
  bool high[256];
  constexpr EscapeTable() : plain(), high() {
    for (int c = 0; c < 256; ++c) {
      plain[c] = c < 0x20 || c == '"' || c == '\\' || c == '/';
      high[c] = plain[c] || (c >= 0x7F && c != 0xFF);
    }
  }
};
constexpr EscapeTable kEscapes;

}  // namespace

char* EscapeStringInto(char* out, const char* text, int length, int codePage, bool escapeSlash) {
  // Code page 0 means UTF-8, like 65001; negative means no conversion. Only a
  // real single-byte code page gets its high bytes as \u00XX.
  const bool escapeHigh = codePage > 0 && codePage != 65001;
  const bool* const escapes = escapeHigh ? kEscapes.high : kEscapes.plain;
  static const char kHex[] = "0123456789ABCDEF";
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* const end = p + length;
  const byte_scan::Level level = !escapeHigh && length >= 16 ? byte_scan::ChooseLevel() : byte_scan::kPortable;
  for (;;) {
    if (level != byte_scan::kPortable && end - p >= 16) {
      // A run without escapes, 16 bytes a move: each move stores all 16 and
      // keeps those before the first byte to escape. The output has room for
      // six bytes a byte, and at least 16 input bytes remain, so the store
      // stays inside it.
      const uint32_t bits = byte_scan::MaskWithControls16(reinterpret_cast<const char*>(p), '"', '\\', '/', level);
      std::memcpy(out, p, 16);
      const int run = bits != 0 ? __builtin_ctz(bits) : 16;
      out += run;
      p += run;
      if (bits == 0) continue;
    } else {
      while (p < end && !escapes[*p]) *out++ = static_cast<char>(*p++);
      if (p >= end) break;
    }
    const unsigned char c = *p++;
    if (c == '"' || c == '\\') {
      *out++ = '\\';
      *out++ = static_cast<char>(c);
      continue;
    }
    if (c == '/') {
      if (escapeSlash) *out++ = '\\';
      *out++ = '/';
      continue;
    }
    char letter = 0;
    switch (c) {
      case 0x08: letter = 'b'; break;
      case 0x09: letter = 't'; break;
      case 0x0A: letter = 'n'; break;
      case 0x0C: letter = 'f'; break;
      case 0x0D: letter = 'r'; break;
      default: break;
    }
    *out++ = '\\';
    if (letter != 0) {
      *out++ = letter;
    } else {
      std::memcpy(out, "u00", 3);
      out[3] = kHex[c >> 4];
      out[4] = kHex[c & 15];
      out += 5;
    }
  }
  return out;
}

int AppendEscapedString(const char* text, int length, ByteString& out, int codePage, bool escapeSlash) {
  if (text == nullptr || length <= 0) return kOk;
  const int old = out.Length();
  if (length > (INT32_MAX - 1 - old) / kMaxEscapedBytes) return kOutOfMemory;
  if (out.Resize(old + length * kMaxEscapedBytes) != kOk) return kOutOfMemory;
  char* end = EscapeStringInto(out.MutableData() + old, text, length, codePage, escapeSlash);
  return out.Resize(static_cast<int>(end - out.Data()));
}

int NormalizeNumber(const char* text, ByteString& out) {
  out.Clear();
  if (text == nullptr) return kOk;
  const unsigned char* b = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* e = b + std::strlen(text);
  auto trimmed = [](unsigned char c) { return c < 33 || c >= 0x80; };
  while (b < e && trimmed(*b)) ++b;
  while (e > b && trimmed(e[-1])) --e;
  if (b == e) return kOk;
  bool negative = false;
  const unsigned char* p = b;
  while (p < e && (*p == '-' || *p == '0')) {
    if (*p == '-') negative = true;
    if (*p == '0' && p + 1 < e && (p[1] == '.' || p[1] == 'E' || p[1] == 'e')) break;
    ++p;
  }
  if (p == e) return out.AppendChar('0');
  if (negative && out.AppendChar('-') != kOk) return kOutOfMemory;
  return out.AppendBytes(p, static_cast<int>(e - p));
}

int NormalizeNumberValue(const char* text, ByteString& out) {
  if (NormalizeNumber(text, out) != kOk) return kOutOfMemory;
  // The leading run of '-' and '0' that normalisation consumes may hold one
  // minus, and only as its first character: "--1" and "-0-0-1" are not
  // numbers, though they normalise to one.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text != nullptr ? text : "");
  while (*p != 0 && (*p < 33 || *p >= 0x80)) ++p;
  if (*p == '-') ++p;
  if (*p < '0' || *p > '9') return kNotANumber;
  while (*p == '0') ++p;
  if (*p == '-') return kNotANumber;
  return IsJsonNumber(out.Data(), out.Length()) ? kOk : kNotANumber;
}

namespace {

// number = [ "-" ] int [ frac ] [ exp ]; int = "0" / digit1-9 *DIGIT, as a
// table of states (0 start, 1 after "-", 2 after a leading "0", 3 in the
// integer, 4 after ".", 5 in the fraction, 6 after "e", 7 after its sign, 8
// in the exponent, 9 refused) by the class of the byte (0 "0", 1 "1"-"9", 2
// "-", 3 "+", 4 ".", 5 "e" or "E", 6 anything else). A table step a byte,
// without a branch, for the numbers that the parser checks.
struct NumberGrammar {
  uint8_t byteClass[256];
  uint8_t next[10][7];
  constexpr NumberGrammar() : byteClass(), next() {
    for (int c = 0; c < 256; ++c) {
      byteClass[c] = c == '0' ? 0 : (c >= '1' && c <= '9') ? 1 : c == '-' ? 2 : c == '+' ? 3 : c == '.' ? 4
                   : (c == 'e' || c == 'E') ? 5 : 6;
    }
    for (auto& row : next) {
      for (auto& to : row) to = 9;
    }
    next[0][0] = 2, next[0][1] = 3, next[0][2] = 1;
    next[1][0] = 2, next[1][1] = 3;
    next[2][4] = 4, next[2][5] = 6;
    next[3][0] = next[3][1] = 3, next[3][4] = 4, next[3][5] = 6;
    next[4][0] = next[4][1] = 5;
    next[5][0] = next[5][1] = 5, next[5][5] = 6;
    next[6][0] = next[6][1] = 8, next[6][2] = next[6][3] = 7;
    next[7][0] = next[7][1] = 8;
    next[8][0] = next[8][1] = 8;
  }
};
constexpr NumberGrammar kNumberGrammar;

}  // namespace

bool IsJsonNumber(const char* text, int length) {
  int state = 0;
  for (int i = 0; i < length; ++i) {
    state = kNumberGrammar.next[state][kNumberGrammar.byteClass[static_cast<unsigned char>(text[i])]];
  }
  return state == 2 || state == 3 || state == 5 || state == 8;
}

int JsonParser::AppendQuoted(const JsonTextView& text, bool isName, ByteString& out) {
  const char* data = text.data != nullptr ? text.data : "";
  const int length = text.data != nullptr ? text.length : 0;
  const int opts = StringProcessingOptions;
  // Stored as written, or (with the value-1 bit) without quotes to put back.
  const bool quote = !isName && (opts & 1) != 0;
  if (opts == 0 || (length == 0 && !quote)) return out.AppendBytes(data, length) == kOk ? kOk : kOutOfMemory;
  if ((opts & 2) == 0) {
    if ((quote && out.AppendChar('"') != kOk) || out.AppendBytes(data, length) != kOk) return kOutOfMemory;
    return quote && out.AppendChar('"') != kOk ? kOutOfMemory : kOk;
  }
  // Decoded texts are escaped again at their length (a \u0000 among them
  // too); a value that kept its quotes has only its inside escaped.
  const bool kept = !isName && !quote && length >= 2 && data[0] == '"' && data[length - 1] == '"';
  if ((quote || kept) && out.AppendChar('"') != kOk) return kOutOfMemory;
  const int rc = kept ? AppendEscapedString(data + 1, length - 2, out, CodePage, EscapeForwardSlashes != 0)
                      : AppendEscapedString(data, length, out, CodePage, EscapeForwardSlashes != 0);
  if (rc != kOk) return rc;
  return (quote || kept) && out.AppendChar('"') != kOk ? kOutOfMemory : kOk;
}

namespace {

int AppendIndent(ByteString& out, const char* indent, int level) {
  if (out.AppendText("\r\n") != kOk || out.AppendText(indent) != kOk) return kOutOfMemory;
  return out.AppendRepeated(level * 2, ' ');
}

}  // namespace

int JsonParser::SerializeNode(const JsonNode* top, const char* indent, ByteString& out, bool withName) {
  out.Clear();
  if (top == nullptr) return kOk;
  const JsonNode* n = top;
  int level = 0;
  for (;;) {
    // Enter n.
    const JsonNode* parent = n->Parent();
    if (indent != nullptr && parent != nullptr && AppendIndent(out, indent, level) != kOk) return kOutOfMemory;
    // Every member of an object is written with its name, the empty one too.
    if (parent != nullptr && parent->Type() == kJsonObject && (withName || n != top)) {
      if (out.AppendChar('"') != kOk || AppendQuoted(NameView(n), true, out) != kOk || out.AppendText("\":") != kOk) {
        return kOutOfMemory;
      }
      if (indent != nullptr && out.AppendChar(' ') != kOk) return kOutOfMemory;
    }
    const int type = n->Type();
    const JsonTextView value = ValueView(n);
    int rc = kOk;
    switch (type) {
      case kJsonObject: rc = out.AppendChar('{'); break;
      case kJsonArray: rc = out.AppendChar('['); break;
      case kJsonString: rc = AppendQuoted(value, false, out); break;
      case kJsonNumber: rc = out.AppendBytes(value.data, value.length); break;
      case kJsonBoolean:
        rc = out.AppendText(value.length == 4 && CompareNoCaseN(value.data, "true", 4) == 0 ? "true" : "false");
        break;
      case kJsonNull: rc = out.AppendText("null"); break;
      default: break;
    }
    if (rc != kOk) return kOutOfMemory;
    if (n->HasBlock()) {
      n = doc_.Children(n);
      ++level;
      continue;
    }
    if (n->IsContainer()) {
      if (indent != nullptr && AppendIndent(out, indent, level) != kOk) return kOutOfMemory;
      if (out.AppendChar(type == kJsonObject ? '}' : ']') != kOk) return kOutOfMemory;
    }
    // Leave n and every container it finishes.
    for (;;) {
      if (n == top) return kOk;
      if (out.AppendChar(',') != kOk) return kOutOfMemory;
      if (const JsonNode* next = n->NextSibling(); next != nullptr) {
        n = next;
        break;
      }
      n = n->Parent();
      --level;
      if (out.Length() == 0) return kArrayIndexOutOfRange;
      out.Resize(out.Length() - 1);  // the last comma
      if (indent != nullptr && AppendIndent(out, indent, level) != kOk) return kOutOfMemory;
      if (out.AppendChar(n->Type() == kJsonObject ? '}' : ']') != kOk) return kOutOfMemory;
    }
  }
}

// ---- JsonWriterStateStack -------------------------------------------------

JsonWriterStateStack::~JsonWriterStateStack() {
  if (records_ != nullptr) FreeBlock(records_, static_cast<std::size_t>(capacity_) * sizeof(Record));
}

int JsonWriterStateStack::Push(int kind) {
  if (kind < 0 || kind > 1) return -1;
  if (count_ == capacity_) {
    int cap = capacity_ == 0 ? 20 : capacity_ * 2;
    Record* grown = static_cast<Record*>(AllocateBlock(static_cast<std::size_t>(cap) * sizeof(Record)));
    if (grown == nullptr) return kOutOfMemory;
    if (count_ > 0) std::memcpy(grown, records_, static_cast<std::size_t>(count_) * sizeof(Record));
    if (records_ != nullptr) FreeBlock(records_, static_cast<std::size_t>(capacity_) * sizeof(Record));
    records_ = grown;
    capacity_ = cap;
  }
  records_[count_++] = Record{kind, 0, kind == 0 ? 1 : 3};
  return kOk;
}

int JsonWriterStateStack::Pop() {
  if (count_ == 0) return -1;
  --count_;
  if (count_ == 0) stackState = 4;
  return kOk;
}

void JsonWriterStateStack::Clear() {
  count_ = 0;
  stackState = 0;
}

}  // namespace velquor

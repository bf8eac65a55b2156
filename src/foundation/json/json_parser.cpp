// The JSON parser's input side: chunk handling, the byte state machine, the
// record formats, comments, events and tree building.
#include "foundation/json/json_parser.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <initializer_list>

#include "foundation/core/memory.h"
#include "foundation/core/process_flags.h"
#include "foundation/text/byte_scan.h"
#include "foundation/strings/text_utils.h"

namespace velquor {

namespace {

// Byte classes: 1 white space (space, tab, line feed and carriage return:
// RFC 8259 section 2), 2 number characters, 4 delimiters, 8 the rest (every
// byte from 0x80 up included).
struct ClassTable {
  uint8_t c[256];
  constexpr ClassTable() : c{} {
    for (int i = 0; i < 256; ++i) c[i] = 8;
    for (unsigned char ch : {'\t', '\n', '\r', ' '}) c[ch] = 1;
    for (unsigned char ch : {'+', '-', '.', 'E', 'e'}) c[ch] = 2;
    for (int i = '0'; i <= '9'; ++i) c[i] = 2;
    for (unsigned char ch : {',', '/', ']', '}'}) c[ch] = 4;
  }
};
constexpr ClassTable kClass;

inline int ClassOf(char ch) { return kClass.c[static_cast<unsigned char>(ch)]; }

// Internal states beside the numbered ones: a scalar number or literal at the
// top level, scanned until it ends or the input does.
constexpr int kStateRootNumber = 19;
constexpr int kStateRootLiteral = 20;
// After a refused document whose tree was kept: any more input is refused.
constexpr int kStateStopped = 21;

const char kMarkup[] = "Invalid JSON markup.";

int HexUnit(const char* p) {
  // Two hexadecimal pairs; each pair's value is taken up to its first
  // non-hexadecimal character.
  int value = 0;
  for (int pair = 0; pair < 2; ++pair) {
    int v = 0;
    for (int i = 0; i < 2; ++i) {
      int d = HexDigitValue(static_cast<unsigned char>(p[pair * 2 + i]));
      if (d < 0) break;
      v = v * 16 + d;
    }
    value = value * 256 + v;
  }
  return value;
}

char* PutUtf8(char* out, uint32_t cp) {
  if (cp < 0x80) {
    *out++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out++ = static_cast<char>(0xC0 | (cp >> 6));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (cp >> 12));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (cp >> 18));
    *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// The first of the bytes a, b and c (and, with controls, of the control
// bytes) in [p, end), or end: most stops inside strings come within 16
// bytes, which one inline mask finds without a call.
inline __attribute__((always_inline)) const char* NextStop(const char* p, const char* end, char a, char b, char c,
                                                          bool controls, byte_scan::Level level) {
  if (end - p >= 16) {
    const uint32_t bits =
        controls ? byte_scan::MaskWithControls16(p, a, b, c, level) : byte_scan::Mask16(p, a, b, c, level);
    if (bits != 0) return p + __builtin_ctz(bits);
    p += 16;
  }
  return controls ? byte_scan::FindAnyOfWithControls(p, end, a, b, c, level)
                  : byte_scan::FindAnyOf(p, end, a, b, c, level);
}

// True when the four bytes at p are hexadecimal digits.
inline bool IsHex4(const char* p) {
  return (HexDigitValue(static_cast<unsigned char>(p[0])) | HexDigitValue(static_cast<unsigned char>(p[1])) |
          HexDigitValue(static_cast<unsigned char>(p[2])) | HexDigitValue(static_cast<unsigned char>(p[3]))) >= 0;
}

// Decodes the backslash escapes of in[0, len) into out (room for len bytes:
// the result is never longer), the runs between escapes copied 16 bytes a
// move. Returns the decoded length. A lone surrogate escape becomes U+FFFD.
int DecodeEscapes(const char* in, int len, char* out, byte_scan::Level level) {
  char* o = out;
  int i = 0;
  while (i < len) {
    if (len - i >= 16) {
      // All 16 bytes are stored and those before a backslash kept; o is never
      // ahead of i, so the store stays inside out.
      const uint32_t bits = byte_scan::Mask16(in + i, '\\', '\\', '\\', level);
      char block[16];
      std::memcpy(block, in + i, 16);
      std::memcpy(o, block, 16);
      const int run = bits != 0 ? __builtin_ctz(bits) : 16;
      o += run;
      i += run;
      if (bits == 0) continue;
    } else {
      while (i < len && in[i] != '\\') *o++ = in[i++];
      if (i >= len) break;
    }
    if (i + 1 >= len) {
      *o++ = '\\';  // a backslash that ends the text stays
      ++i;
      continue;
    }
    char e = in[i + 1];
    switch (e) {
      case 'n': *o++ = '\n'; i += 2; continue;
      case 'r': *o++ = '\r'; i += 2; continue;
      case 't': *o++ = '\t'; i += 2; continue;
      case 'b': *o++ = '\b'; i += 2; continue;
      case 'f': *o++ = '\f'; i += 2; continue;
      case '"': case '/': case '\\': *o++ = e; i += 2; continue;
      case 'u':
        if (len - (i + 2) >= 4) {
          uint32_t unit = static_cast<uint32_t>(HexUnit(in + i + 2));
          i += 6;
          if (unit >= 0xD800 && unit < 0xDC00) {
            if (len - i >= 6 && in[i] == '\\' && in[i + 1] == 'u') {
              uint32_t low = static_cast<uint32_t>(HexUnit(in + i + 2));
              if (low >= 0xDC00 && low < 0xE000) {
                o = PutUtf8(o, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                i += 6;
                continue;
              }
            }
            o = PutUtf8(o, 0xFFFD);
          } else if (unit >= 0xDC00 && unit < 0xE000) {
            o = PutUtf8(o, 0xFFFD);
          } else {
            o = PutUtf8(o, unit);  // \u0000 too: texts keep their lengths
          }
          continue;
        }
        break;
      default:
        break;
    }
    *o++ = '\\';
    *o++ = e;
    i += 2;
  }
  return static_cast<int>(o - out);
}

// The walk of IsJsonStringBody over a body that holds a control byte or a
// backslash: from one to the next, 16 bytes a step.
bool CheckStringEscapes(const char* p, int n, byte_scan::Level level) {
  int i = 0;
  for (;;) {
    if (n - i >= 16) {
      const uint32_t bits = byte_scan::MaskWithControls16(p + i, '\\', '\\', '\\', level);
      if (bits == 0) {
        i += 16;
        continue;
      }
      i += __builtin_ctz(bits);
    } else {
      while (i < n && static_cast<unsigned char>(p[i]) >= 0x20 && p[i] != '\\') ++i;
      if (i >= n) return true;
    }
    if (static_cast<unsigned char>(p[i]) < 0x20 || ++i >= n) return false;
    switch (p[i]) {
      case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
        ++i;
        break;
      case 'u':
        if (n - i < 5) return false;
        for (int k = 1; k <= 4; ++k) {
          if (HexDigitValue(static_cast<unsigned char>(p[i + k])) < 0) return false;
        }
        i += 5;
        break;
      default:
        return false;
    }
  }
}

// The body of a string as RFC 8259 writes it: no control characters, and
// only the escapes \" \\ \/ \b \f \n \r \t and \u with four hex digits.
// Most bodies hold neither a control byte nor a backslash, which masks of 16
// bytes tell: one for a short body when the input goes on 16 bytes from its
// start (end is the end of the input), else one a step and the last bytes
// one by one.
inline __attribute__((always_inline)) bool IsJsonStringBody(const char* p, int n, const char* end,
                                                             byte_scan::Level level) {
  uint32_t special = 0;
  if (n < 16 && end - p >= 16) {
    special = byte_scan::MaskWithControls16(p, '\\', '\\', '\\', level) & ((1u << n) - 1);
  } else {
    int at = 0;
    for (; n - at >= 16; at += 16) special |= byte_scan::MaskWithControls16(p + at, '\\', '\\', '\\', level);
    for (; at < n; ++at) {
      const unsigned char c = static_cast<unsigned char>(p[at]);
      special |= static_cast<uint32_t>(c < 0x20) | static_cast<uint32_t>(c == '\\');
    }
  }
  return special == 0 || CheckStringEscapes(p, n, level);
}

// A number as RFC 8259 writes it, given bytes that are all number
// characters: for one of up to 32 bytes with the input going on as far from
// its start, from the places of its signs, points and exponent marks alone
// (the bytes between them are digits); else by IsJsonNumber.
inline __attribute__((always_inline)) bool IsJsonNumberText(const char* p, int n, const char* end,
                                                             byte_scan::Level level) {
  const int span = n <= 16 ? 16 : 32;
  if (n > 32 || end - p < span) return IsJsonNumber(p, n);
  auto marksOf = [&](const char* at) __attribute__((always_inline)) {
    return byte_scan::Mask16(at, '.', 'e', 'E', level) | byte_scan::Mask16(at, '-', '+', '+', level);
  };
  uint32_t marks = marksOf(p);
  if (span == 32) marks |= marksOf(p + 16) << 16;
  if (n < 32) marks &= (1u << n) - 1;
  int i = 0;
  if (p[0] == '-') {
    marks &= ~1u;
    i = 1;
  }
  // The integer: digits up to the next mark, no leading zero.
  int next = marks != 0 ? __builtin_ctz(marks) : n;
  if (next == i || (p[i] == '0' && next - i > 1)) return false;
  if (next == n) return true;
  if (p[next] == '.') {
    marks &= marks - 1;
    const int after = marks != 0 ? __builtin_ctz(marks) : n;
    if (after == next + 1) return false;
    next = after;
    if (next == n) return true;
  }
  if (p[next] != 'e' && p[next] != 'E') return false;
  marks &= marks - 1;
  int j = next + 1;
  if (marks != 0 && __builtin_ctz(marks) == j) {
    if (p[j] != '+' && p[j] != '-') return false;
    marks &= marks - 1;
    ++j;
  }
  return marks == 0 && j < n;
}

// Parse state goes back wiped when ZeroMemory asks for it, as the tree's
// storage does (whatever the block held before it was handed out too).
void ReleaseState(void* block, std::size_t size, bool large = false) {
  if (ZeroMemoryFlag() != 0) SecureZero(block, size);
  if (large) {
    FreeLargeBlock(block, size);
  } else {
    FreeBlock(block, size);
  }
}

const char kBadNumber[] = "Invalid JSON number.";
const char kBadString[] = "Invalid JSON string.";
const char kBadLiteral[] = "Invalid JSON literal.";

}  // namespace

JsonParser::JsonParser() { ResetParser(); }

JsonParser::~JsonParser() {
  if (nest_ != nullptr) ReleaseState(nest_, static_cast<std::size_t>(nestCapacity_));
  if (frames_ != nullptr) ReleaseState(frames_, static_cast<std::size_t>(nestCapacity_) * sizeof(Frame));
  if (stack_ != nullptr) ReleaseState(stack_, static_cast<std::size_t>(stackCapacity_) * sizeof(JsonNode), true);
}

int JsonParser::NestFailure() {
  if (depth_ >= VELQUOR_JSON_MAX_DEPTH) return SetError(VELQUOR_JSON_ERR_TOO_DEEP, "The document nests deeper than 10000 levels.");
  return SetOutOfMemoryText(kOutOfMemory);
}

bool JsonParser::GrowNest() {
  // Depth costs a byte and a frame here and a node in the tree; PushNest
  // bounds it.
  if (nestCapacity_ > (1 << 30)) return false;
  int32_t capacity = nestCapacity_ == 0 ? 99 : nestCapacity_ * 2;
  char* grown = static_cast<char*>(AllocateBlock(static_cast<std::size_t>(capacity)));
  auto* frames = static_cast<Frame*>(AllocateBlock(static_cast<std::size_t>(capacity) * sizeof(Frame)));
  if (grown == nullptr || frames == nullptr) {
    if (grown != nullptr) FreeBlock(grown, static_cast<std::size_t>(capacity));
    if (frames != nullptr) FreeBlock(frames, static_cast<std::size_t>(capacity) * sizeof(Frame));
    return false;
  }
  if (depth_ > 0) {
    std::memcpy(grown, nest_, static_cast<std::size_t>(depth_));
    std::memcpy(frames, frames_, static_cast<std::size_t>(depth_) * sizeof(Frame));
  }
  if (nest_ != nullptr) ReleaseState(nest_, static_cast<std::size_t>(nestCapacity_));
  if (frames_ != nullptr) ReleaseState(frames_, static_cast<std::size_t>(nestCapacity_) * sizeof(Frame));
  nest_ = grown;
  frames_ = frames;
  nestCapacity_ = capacity;
  return true;
}

bool JsonParser::GrowStack() {
  // Doubling; a stack of a megabyte or more comes from the kept blocks.
  const std::size_t want = stackCapacity_ == 0 ? 4096 : static_cast<std::size_t>(stackCapacity_) * 2 * sizeof(JsonNode);
  if (want > (std::size_t{1} << 36)) return false;
  std::size_t granted = 0;
  auto* grown = static_cast<JsonNode*>(AllocateLargeBlock(want, &granted));
  if (grown == nullptr) return false;
  if (stackCount_ > 0) std::memcpy(grown, stack_, static_cast<std::size_t>(stackCount_) * sizeof(JsonNode));
  if (stack_ != nullptr) ReleaseState(stack_, static_cast<std::size_t>(stackCapacity_) * sizeof(JsonNode), true);
  stack_ = grown;
  stackCapacity_ = static_cast<int32_t>(granted / sizeof(JsonNode));
  return true;
}

JsonNode* JsonParser::PushNode(uint32_t name) {
  if (stackCount_ == stackCapacity_ && !GrowStack()) return nullptr;
  JsonNode* n = &stack_[stackCount_];
  *n = JsonNode::Make(kJsonNull, kJsonNoText, 0, name);
  cursor_ = stackCount_++;
  return n;
}

int JsonParser::FinishContainer(int end) {
  // The frame of the container is the one just popped (depth_).
  const Frame f = frames_[depth_];
  JsonNode& c = stack_[f.node];
  const int32_t count = stackCount_ - f.node - 1;
  if (count == 0) {
    c.text = static_cast<uint32_t>(f.valueStart);
    c.length = 0;
    return kOk;
  }
  if (static_cast<uint32_t>(count) > JsonNode::kMaxChildren) {
    return Fail("An object or array of the document has more than 67108864 members or items.");
  }
  uint32_t ref = 0;
  auto* b = static_cast<JsonBlock*>(
      doc_.arena.Allocate(sizeof(JsonBlock) + static_cast<std::size_t>(count) * sizeof(JsonNode), ref));
  if (b == nullptr) return SetOutOfMemoryText(kOutOfMemory);
  b->parent = nullptr;
  b->valueStart = f.valueStart;
  b->end = end;
  // The children move as they are; each takes its index, and the block of
  // one that is a container with children its new place.
  JsonNode* nodes = b->Nodes();
  const JsonNode* from = &stack_[f.node + 1];
  for (int32_t i = 0; i < count; ++i) {
    JsonNode& n = nodes[i];
    n = from[i];
    n.SetIndex(static_cast<uint32_t>(i));
    if (n.HasBlock()) doc_.BlockAt(n.text)->parent = &n;
  }
  c.text = ref;
  c.length = static_cast<uint32_t>(count);
  stackCount_ = f.node + 1;
  return kOk;
}

void JsonParser::KeepWhatWasRead() {
  if (!BuildDOM || root_ != nullptr || stackCount_ == 0) return;
  while (depth_ > 0 && frames_[depth_ - 1].node < stackCount_) {
    --depth_;
    if (FinishContainer(pos_) != kOk) break;
  }
  state_ = kStateStopped;
  depth_ = 0;
  if (stackCount_ > 0) FinishRoot();
}

int JsonParser::FinishRoot() {
  root_ = doc_.NewAlone(stack_[0], rootStart_);
  stackCount_ = 0;
  cursor_ = -1;
  if (root_ == nullptr) return SetOutOfMemoryText(kOutOfMemory);
  ++treeVersion_;
  // A stack grown for a large document goes back (to the kept blocks) rather
  // than staying beside the tree.
  if (stackCapacity_ > 65536) {
    ReleaseState(stack_, static_cast<std::size_t>(stackCapacity_) * sizeof(JsonNode), true);
    stack_ = nullptr;
    stackCapacity_ = 0;
  }
  return kOk;
}

int JsonParser::FireCharacters(const char*) { return 0; }
int JsonParser::FireEndElement(const char*) { return 0; }
int JsonParser::FireError(int, const char*) { return 0; }
int JsonParser::FireIgnorableWhitespace(const char*) { return 0; }
int JsonParser::FireStartElement(const char*) { return 0; }
int JsonParser::FireStartDocument() { return 0; }
int JsonParser::FireEndDocument() { return 0; }

void JsonParser::ResetParser() {
  state_ = 0;
  markupFailed_ = false;
  pos_ = 0;
  keepFrom_ = 0;
  tokenBegin_ = 0;
  wsBegin_ = -1;
  escape_ = 0;
  sawEscape_ = false;
  blockStar_ = false;
  paren_ = 0;
  scalarRoot_ = 0;
  commentReturn_ = 0;
  delimMatch_ = 0;
  lastType_ = 0;
  lastSig_ = 0;
  docStarted_ = false;
  anyInput_ = false;
  inputBegun_ = false;
  sized_ = false;
  depth_ = 0;
  segments_.Clear();
  DropTree();
  for (ByteString* b : {&input_, &token_, &xpath_, &pathScratch_, &quoteScratch_, &jsonScratch_, &valueScratch_}) {
    if (!b->IsEmpty() || !b->IsInline()) b->Clear();
  }
  borrowed_ = nullptr;
  borrowedLength_ = 0;
  heldInput_.Clear();
  treeText_ = nullptr;
  treeTextLength_ = 0;
  treeInText_ = false;
  EscapeForwardSlashes = 1;
  inputFormat_ = 0;
}

void JsonParser::SetCacheContent(int flag) {
  CacheContent = flag;
  // A tree that reads its texts in the kept text keeps those bytes while it
  // lives: the parser's own storage, or a copy of a borrowed chunk (whose
  // owner may change it once the parser no longer keeps it).
  if (treeInText_ && (root_ != nullptr || stackCount_ > 0) && treeText_ != heldInput_.Data()) {
    if (borrowed_ != nullptr) {
      if (heldInput_.Assign(borrowed_, borrowedLength_) != kOk) DropTree();  // no text of it could be read
    } else {
      heldInput_ = std::move(input_);
    }
    treeText_ = heldInput_.Data();
    treeTextLength_ = heldInput_.Length();
  }
  input_.Clear();
  borrowed_ = nullptr;
  borrowedLength_ = 0;
}

int JsonParser::CopyBorrowedInput() {
  if (borrowed_ == nullptr) return kOk;
  if (input_.Assign(borrowed_, borrowedLength_) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  borrowed_ = nullptr;
  borrowedLength_ = 0;
  NoteKeptText();
  return kOk;
}

void JsonParser::TakeBorrowedInput(ByteString& owner) {
  const auto kept = reinterpret_cast<std::uintptr_t>(borrowed_);
  const auto start = reinterpret_cast<std::uintptr_t>(owner.Data());
  if (borrowed_ == nullptr || owner.IsInline() || kept < start ||
      kept > start + static_cast<std::uintptr_t>(owner.Length())) {
    return;
  }
  // The storage moves here whole: the bytes, and every position read in
  // them, stay where they are.
  heldInput_ = std::move(owner);
}

int JsonParser::SetInputFormat(int n) {
  if (n < 0 || n > 3) return SetError(kJsonInvalidArgument, "Invalid InputFormat value.");
  if (n != 0 && IgnoreExtraChars != 0) {
    return SetError(kJsonInvalidArgument, "IgnoreExtraChars must be False when InputFormat is set to a non-zero value.");
  }
  inputFormat_ = n;
  return kOk;
}

int JsonParser::ParseChunk(const char* text) {
  return ParseChunk(text, text != nullptr ? static_cast<int>(std::strlen(text)) : 0);
}

void JsonParser::ExpectInput(int64_t bytes) {
  if (BuildDOM && !sized_ && bytes > 0) doc_.arena.Expect(static_cast<std::size_t>(bytes));
  sized_ = true;
}

int JsonParser::ParseChunk(const char* data, int length, bool borrowed) {
  inputBegun_ = true;
  if (data == nullptr || length <= 0) return kOk;
  if (!sized_) ExpectInput(length);
  bool keepAll = CacheContent != 0 && BuildDOM != 0;
  if (keepAll && borrowed && !anyInput_ && input_.IsEmpty() && borrowed_ == nullptr) {
    // The first chunk of the document is the kept text where it lies.
    anyInput_ = true;
    borrowed_ = data;
    borrowedLength_ = length;
    NoteKeptText();
    return Run(data, length);
  }
  anyInput_ = true;
  // A chunk after a borrowed one: the kept text becomes a copy to append to.
  if (CopyBorrowedInput() != kOk) return kOutOfMemory;
  if (input_.IsEmpty() && !keepAll) {
    // Nothing pending: scan the caller's text in place and keep only the
    // unfinished token for the next chunk.
    pos_ = 0;
    int rc = Run(data, length);
    int from = keepFrom_ < length ? keepFrom_ : length;
    if (from < length && input_.Assign(data + from, length - from) != kOk) return SetOutOfMemoryText(kOutOfMemory);
    pos_ -= from;
    tokenBegin_ -= from;
    if (wsBegin_ >= 0) wsBegin_ -= from;
    keepFrom_ = 0;
    return rc;
  }
  if (input_.AppendBytes(data, length) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  if (keepAll) NoteKeptText();
  int rc = Run(input_.Data(), input_.Length());
  if (!keepAll) {
    int from = keepFrom_ < input_.Length() ? keepFrom_ : input_.Length();
    if (from >= input_.Length()) {
      input_.Clear();
    } else if (from > 0) {
      input_.DropFront(from);
    }
    pos_ -= from;
    tokenBegin_ -= from;
    if (wsBegin_ >= 0) wsBegin_ -= from;
    keepFrom_ = 0;
  }
  return rc;
}

int JsonParser::SetToken(const char* data, int length) {
  if (token_.Assign(data, length) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  return kOk;
}

int JsonParser::ReportWhitespace(const char* buf, int start, int end) {
  if (!wantEvents || end <= start) return kOk;
  int rc = SetToken(buf + start, end - start);
  if (rc != kOk) return rc;
  FireIgnorableWhitespace(token_.Data());
  return kOk;
}

int JsonParser::NewRoot(int position) {
  rootStarted_ = true;
  if (BuildDOM) {
    BeginTree(position);
    uint32_t name = kJsonNoText;
    if (!doc_.NewNameText("json", 4, -1, name) || PushNode(name) == nullptr) return SetOutOfMemoryText(kOutOfMemory);
  } else if (segments_.Append("json", 4) != kOk) {
    return SetOutOfMemoryText(kOutOfMemory);
  }
  if (wantEvents) FireStartElement("json");
  return kOk;
}

void JsonParser::BeginTree(int rootStart) {
  // The texts are read in place when the document is kept whole.
  treeInText_ = CacheContent != 0;
  treeStrip_ = (StringProcessingOptions & 1) != 0;
  rootStart_ = rootStart;
}

int JsonParser::BeginScalarRoot(int position) {
  scalarRoot_ = 1;
  rootStarted_ = true;
  if (BuildDOM) {
    BeginTree(position);
    if (PushNode(kJsonNoText) == nullptr) return SetOutOfMemoryText(kOutOfMemory);
  }
  tokenBegin_ = position;
  return kOk;
}

int JsonParser::OpenItem(int kind, int) {
  // A placeholder until the value (and for a member its name) arrives.
  if (BuildDOM && PushNode(kJsonNoText) == nullptr) return SetOutOfMemoryText(kOutOfMemory);
  if (kind == kKindArray && !FireEventsOnBrackets) {
    if (!BuildDOM && segments_.Append("", 0) != kOk) return SetOutOfMemoryText(kOutOfMemory);
    if (wantEvents) FireStartElement("");
  }
  return kOk;
}

int JsonParser::OpenContainer(int kind, int bracketPos, bool isComma) {
  if (!isComma) {
    if (!PushNest(static_cast<char>(kind))) return NestFailure();
    if (!rootStarted_) {
      int rc = NewRoot(bracketPos);
      if (rc != kOk) return rc;
    }
    if (BuildDOM && cursor_ >= 0) {
      stack_[cursor_].SetType(kind == kKindArray ? kJsonArray : kJsonObject);
      frames_[depth_ - 1] = Frame{cursor_, bracketPos};
    }
    if (FireEventsOnBrackets) {
      if (kind == kKindArray && !BuildDOM && segments_.Append("[", 1) != kOk) return SetOutOfMemoryText(kOutOfMemory);
      if (wantEvents) FireStartElement(kind == kKindArray ? "[" : "{");
    }
  }
  lastSig_ = isComma ? ',' : (kind == kKindArray ? '[' : '{');
  int rc = OpenItem(kind, bracketPos + 1);
  if (rc != kOk) return rc;
  state_ = kind == kKindArray ? 5 : 4;
  return kOk;
}

int JsonParser::StoreString(JsonNode& node, bool isName, const char* buf, int start, int end, bool sawEscape) {
  // [start, end) is the string with its quotes; a name and a value without
  // its quotes is the text between them.
  const bool bare = isName || treeStrip_;
  const int from = bare ? start + 1 : start;
  const int length = bare ? end - start - 2 : end - start;
  uint32_t& ref = isName ? node.name : node.text;
  if ((StringProcessingOptions & 2) == 0 || !sawEscape) {
    if (treeInText_) {
      ref = static_cast<uint32_t>(from);
      if (!isName) node.length = static_cast<uint32_t>(length);
      return kOk;
    }
    const bool stored = isName ? doc_.NewNameText(buf + from, length, from, ref)
                               : doc_.NewValueText(buf + from, length, start, end, ref);
    if (!stored) return SetOutOfMemoryText(kOutOfMemory);
    if (!isName) node.length = static_cast<uint32_t>(length);
    return kOk;
  }
  // Decoded into a record of the raw length: the decoded text is never
  // longer.
  char* out = isName ? doc_.NewNameSpace(length, from, ref) : doc_.NewValueSpace(length, start, end, ref);
  if (out == nullptr) return SetOutOfMemoryText(kOutOfMemory);
  const int decoded = DecodeEscapes(buf + from, length, out, static_cast<byte_scan::Level>(scanLevel_));
  out[decoded] = 0;
  if (isName) {
    std::memcpy(out - 8, &decoded, 4);
  } else {
    node.length = static_cast<uint32_t>(decoded);
  }
  return kOk;
}

int JsonParser::StoreScalar(JsonNode& node, const char* buf, int start, int end) {
  node.length = static_cast<uint32_t>(end - start);
  if (treeInText_) {
    node.text = static_cast<uint32_t>(start);
    return kOk;
  }
  return doc_.NewValueText(buf + start, end - start, start, end, node.text) ? kOk : SetOutOfMemoryText(kOutOfMemory);
}

int JsonParser::ProcessString(const char* text, int length, ByteString& out) const {
  if (text == nullptr) length = 0;
  int opts = StringProcessingOptions;
  if (opts == 0 || length == 0) return out.Assign(text != nullptr ? text : "", length);
  if ((opts & 1) != 0) {
    if (text[length - 1] == '"') --length;
    if (length > 0 && text[0] == '"') {
      ++text;
      --length;
    }
  }
  if ((opts & 2) == 0) return out.Assign(text, length);
  if (out.Resize(length) != kOk) return kOutOfMemory;
  int n = DecodeEscapes(text, length, out.MutableData(), static_cast<byte_scan::Level>(scanLevel_));
  return out.Resize(n);
}

int JsonParser::CloseElement(int type, int endPos) {
  if (BuildDOM) {
    JsonNode* n = Building();
    if (n == nullptr) return kOk;
    n->SetType(type);
    // The name is taken for the event before the node may move into a block.
    const JsonTextView name = NameView(n);
    int rc = wantEvents ? SetToken(name.data, name.length) : kOk;
    if (rc == kOk && type <= kJsonArray) rc = FinishContainer(endPos);
    if (rc != kOk) return rc;
    cursor_ = depth_ > 0 ? frames_[depth_ - 1].node : -1;
    if (depth_ == 0 && type <= kJsonArray) rc = FinishRoot();
    if (rc != kOk) return rc;
    if (wantEvents) return FireEndElement(token_.Data());
    return kOk;
  }
  lastType_ = type;
  int rc = kOk;
  if (wantEvents) rc = FireEndElement(segments_.Last());
  segments_.Pop();
  return rc;
}

int JsonParser::ScalarDone(const char* buf, int start, int end, int type, bool sawEscape) {
  const char* raw = buf + start;
  int length = end - start;
  if (ValidateValues != 0) {
    const byte_scan::Level level = static_cast<byte_scan::Level>(scanLevel_);
    if (type == kJsonNumber && !IsJsonNumber(raw, length)) return Fail(kBadNumber);
    if (type == kJsonString && (length < 2 || !IsJsonStringBody(raw + 1, length - 2, raw + length, level))) return Fail(kBadString);
    if ((type == kJsonBoolean || type == kJsonNull) && !((length == 4 && (std::memcmp(raw, "true", 4) == 0 ||
                                                                            std::memcmp(raw, "null", 4) == 0)) ||
                                                         (length == 5 && std::memcmp(raw, "false", 5) == 0))) {
      return Fail(kBadLiteral);
    }
  }
  if (BuildDOM) {
    JsonNode* n = Building();
    if (n != nullptr) {
      int rc = type == kJsonString ? StoreString(*n, false, buf, start, end, sawEscape) : StoreScalar(*n, buf, start, end);
      if (rc != kOk) return rc;
      n->SetType(type);
    }
  } else {
    lastType_ = type;
  }
  if (wantEvents) {
    int rc = type == kJsonString ? ProcessString(raw, length, token_) : token_.Assign(raw, length);
    if (rc != kOk) return SetOutOfMemoryText(kOutOfMemory);
    FireCharacters(token_.Data());
  }
  if (scalarRoot_) {
    if (BuildDOM && cursor_ == 0) {
      int rc = FinishRoot();
      if (rc != kOk) return rc;
    }
    return DocumentComplete();
  }
  if (FireEventsOnBrackets && depth_ > 0 && nest_[depth_ - 1] == kKindArray) {
    // Items of an array have no element of their own in this mode.
    if (BuildDOM) {
      if (cursor_ >= 0) cursor_ = frames_[depth_ - 1].node;
    } else {
      lastType_ = type;
    }
    return wantEvents ? FireEndElement("") : kOk;
  }
  return CloseElement(type, end);
}

int JsonParser::CloseBracket(char c, int pos) {
  int need = c == ']' ? kKindArray : kKindObject;
  if (depth_ == 0 || nest_[depth_ - 1] != need) return Fail(kMarkup);
  if (lastSig_ == '[' || lastSig_ == '{' || lastSig_ == ',') {
    // The placeholder opened at the bracket or comma holds nothing.
    if (BuildDOM && cursor_ > frames_[depth_ - 1].node) {
      --stackCount_;
      cursor_ = frames_[depth_ - 1].node;
    }
    if (need == kKindArray && !FireEventsOnBrackets) {
      if (wantEvents) FireEndElement("");
      if (!BuildDOM) segments_.Pop();
    }
  }
  --depth_;
  lastSig_ = c;
  int rc = kOk;
  if (FireEventsOnBrackets) {
    if (wantEvents) FireEndElement(need == kKindArray ? "]" : "}");
    if (!BuildDOM) {
      const char* last = segments_.Last();
      bool isBracket = last[0] == '[' && last[1] == 0;
      if (need == kKindArray && isBracket) {
        segments_.Pop();
        last = segments_.Last();
        isBracket = last[0] == '[' && last[1] == 0;
      }
      if (!isBracket && segments_.Depth() > 0) rc = CloseElement(need == kKindArray ? kJsonArray : kJsonObject, pos + 1);
    } else {
      rc = CloseElement(need == kKindArray ? kJsonArray : kJsonObject, pos + 1);
    }
  } else {
    rc = CloseElement(need == kKindArray ? kJsonArray : kJsonObject, pos + 1);
  }
  if (rc != kOk) return rc;
  if (depth_ == 0) return DocumentComplete();
  state_ = 11;
  return kOk;
}

int JsonParser::DocumentComplete() {
  docStarted_ = false;
  if (inputFormat_ == 0) {
    state_ = 12;
    return wantEvents ? FireEndDocument() : kOk;
  }
  state_ = 13;
  if (inputFormat_ == 2) {
    if (recordEnd.IsEmpty()) {
      state_ = 15;
      delimMatch_ = 0;
      return wantEvents ? FireEndDocument() : kOk;
    }
    delimMatch_ = -1;  // the end delimiter has not started
    return kOk;
  }
  return wantEvents ? FireEndDocument() : kOk;
}

int JsonParser::RunFast(const char* buf, int n, int& pos) {
  int p = pos;
  // The node receiving the next value (the stack's top) and the stack; a
  // push may move the stack.
  int32_t ci = cursor_;
  JsonNode* cur = ci >= 0 ? &stack_[ci] : nullptr;
  int rc = kOk;
  const byte_scan::Level level = static_cast<byte_scan::Level>(scanLevel_);
  // The scan below is one dependent step after another, so a cache miss
  // stalls it; asking for the first lines of the text at once overlaps
  // those misses (a small document is then read from cache).
  for (int at = p; at < n && at - p < 4096; at += 64) __builtin_prefetch(buf + at);
  const bool validate = ValidateValues != 0;
  const bool inText = treeInText_;
  const bool bareValues = treeStrip_;
  // Whitespace: most runs of a compact document are none or one byte, which
  // two byte tests take; a longer run (a line break and its indentation) goes
  // 16 bytes a step.
  auto skipWs = [&]() __attribute__((always_inline)) {
    if (p >= n || kClass.c[static_cast<unsigned char>(buf[p])] != 1) return;
    ++p;
    if (p >= n || kClass.c[static_cast<unsigned char>(buf[p])] != 1) return;
    for (; n - p >= 16; p += 16) {
      const uint32_t bits = byte_scan::NonJsonSpaceMask16(buf + p, level);
      if (bits != 0) {
        p += __builtin_ctz(bits);
        return;
      }
    }
    while (p < n && kClass.c[static_cast<unsigned char>(buf[p])] == 1) ++p;
  };
  // A new placeholder on the stack, for the value after a bracket or comma.
  auto push = [&]() __attribute__((always_inline)) -> bool {
    if (stackCount_ == stackCapacity_ && !GrowStack()) {
      rc = SetOutOfMemoryText(kOutOfMemory);
      return false;
    }
    ci = stackCount_++;
    cur = &stack_[ci];
    *cur = JsonNode::Make(kJsonNull, kJsonNoText, 0, kJsonNoText);
    return true;
  };
  // Back to the container the value ended in.
  auto up = [&]() __attribute__((always_inline)) {
    ci = frames_[depth_ - 1].node;
    cur = &stack_[ci];
  };
  // A number's or literal's text buf[start, end): read in place, or copied.
  auto scalar = [&](int start, int end, int type) __attribute__((always_inline)) -> bool {
    cur->SetType(type);
    cur->length = static_cast<uint32_t>(end - start);
    if (inText) {
      cur->text = static_cast<uint32_t>(start);
      return true;
    }
    if (doc_.NewShortValueText(buf + start, end - start, n - start, start, end, cur->text)) return true;
    rc = SetOutOfMemoryText(kOutOfMemory);
    return false;
  };
  // Stores the string (a member name, or a value) whose quote is at p and
  // moves p past it; false when it does not end in this input, memory runs
  // out (rc set then) or, with validate, its body is not as RFC 8259 writes
  // it (the full path then says why). The scan for its closing quote finds
  // the first backslash (and with validate the first control byte) too: a
  // string without one is read in place (or copied in one move); one with
  // escapes is scanned on to its end, each escape checked with validate.
  auto storeString = [&](bool isName) __attribute__((always_inline)) -> bool {
    const char* const text = buf + p + 1;
    const char* const end = buf + n;
    const char* q = NextStop(text, end, '"', '\\', '\\', validate, level);
    if (q >= end || (validate && static_cast<unsigned char>(*q) < 0x20)) return false;
    const int length = static_cast<int>(q - text);
    if (*q == '"') {
      if (inText) {
        if (isName) {
          cur->name = static_cast<uint32_t>(p + 1);
        } else if (bareValues) {
          cur->text = static_cast<uint32_t>(p + 1);
          cur->length = static_cast<uint32_t>(length);
        } else {
          cur->text = static_cast<uint32_t>(p);
          cur->length = static_cast<uint32_t>(length + 2);
        }
        p += length + 2;
        return true;
      }
      // A copy, in whole moves for a short one.
      const int from = isName || bareValues ? p + 1 : p;
      const int size = isName || bareValues ? length : length + 2;
      const bool stored = isName ? doc_.NewShortNameText(buf + from, size, n - from, from, cur->name)
                                 : doc_.NewShortValueText(buf + from, size, n - from, p, p + length + 2, cur->text);
      if (!stored) {
        rc = SetOutOfMemoryText(kOutOfMemory);
        return false;
      }
      if (!isName) cur->length = static_cast<uint32_t>(size);
      p += length + 2;
      return true;
    }
    // Past each escape (a \u one is six bytes, whatever follows the u
    // without validate) to the closing quote.
    int i = static_cast<int>(q - buf);
    for (;;) {
      if (i + 1 >= n) return false;
      const char e = buf[i + 1];
      if (e == 'u') {
        if (validate && (n - i < 6 || !IsHex4(buf + i + 2))) return false;
        i += 6;
      } else {
        if (validate && e != '"' && e != '\\' && e != '/' && e != 'b' && e != 'f' && e != 'n' && e != 'r' &&
            e != 't') {
          return false;
        }
        i += 2;
      }
      if (i > n) return false;
      i = static_cast<int>(NextStop(buf + i, end, '"', '\\', '\\', validate, level) - buf);
      if (i >= n || (validate && static_cast<unsigned char>(buf[i]) < 0x20)) return false;
      if (buf[i] == '"') break;
    }
    const int e = i + 1;
    rc = StoreString(*cur, isName, buf, p, e, true);
    if (rc != kOk) return false;
    p = e;
    return true;
  };
  int st = state_;
  switch (st) {
    case 4: goto member;
    case 5: goto value;
    case 10: goto colon;
    case 11: goto after;
    default: goto out;
  }

value: {
  st = 5;
  skipWs();
  if (p >= n) goto out;
  char c = buf[p];
  int start = p;
  if (c == '"') {
    if (!storeString(false)) goto out;
    cur->SetType(kJsonString);
    lastSig_ = '"';
  } else if (kClass.c[static_cast<unsigned char>(c)] == 2) {
    // From the fourth item of an array of numbers written without spaces
    // ("1,2.5,-3]", this item right after its comma): masks of 64 bytes give
    // the end of each number and the comma or bracket after it, so that
    // finding the next number does not wait on reading this one. A number
    // the run does not take (one that runs past the block, is followed by
    // another byte or is refused by Validate) goes on by the path below.
    if (n - p >= 64 && p > 0 && buf[p - 1] == ',' && depth_ > 0 && nest_[depth_ - 1] == kKindArray &&
        ci - frames_[depth_ - 1].node >= 4 && stack_[ci - 1].Type() == kJsonNumber) {
      int q = p;  // the current number's first byte, a number character
      while (n - q >= 64) {
        const int base = q;
        const byte_scan::NumberListMasks m = byte_scan::NumberList64(buf + base, level);
        for (;;) {
          const uint64_t rest = m.other >> (q - base);
          if (rest == 0) break;  // the number reaches the block's end
          const int end = q + __builtin_ctzll(rest);
          const uint64_t endBit = uint64_t{1} << (end - base);
          if (((m.commas | m.closes) & endBit) == 0 ||
              (validate && !IsJsonNumberText(buf + q, end - q, buf + n, level))) {
            goto numberByPath;
          }
          if (!scalar(q, end, kJsonNumber)) goto out;
          const int next = end + 1;
          if ((m.closes & endBit) != 0 || next - base >= 64 || ((m.other >> (next - base)) & 1) != 0) {
            // The bracket, or a comma the path after values takes.
            p = end;
            lastSig_ = '0';
            up();
            goto after;
          }
          if (!push()) goto out;
          lastSig_ = ',';
          q = next;
        }
        if (q == base) break;  // a number of 64 bytes or more
      }
    numberByPath:
      p = start = q;
    }
    // Most numbers end within 32 bytes: two inline masks find the end of
    // those.
    ++p;
    if (n - p >= 32) {
      const uint64_t bits = byte_scan::NonNumberMask16(buf + p, level) |
                            byte_scan::NonNumberMask16(buf + p + 16, level) << 16;
      p = bits != 0 ? p + __builtin_ctzll(bits)
                    : static_cast<int>(byte_scan::SkipNumberChars(buf + p + 32, buf + n, level) - buf);
    } else {
      p = static_cast<int>(byte_scan::SkipNumberChars(buf + p, buf + n, level) - buf);
    }
    if (p >= n || (kClass.c[static_cast<unsigned char>(buf[p])] & 5) == 0) {
      p = start;
      goto out;
    }
    if (validate && !IsJsonNumberText(buf + start, p - start, buf + n, level)) {
      p = start;
      goto out;
    }
    if (!scalar(start, p, kJsonNumber)) goto out;
    lastSig_ = '0';
  } else if (c == '{' || c == '[') {
    int kind = c == '{' ? kKindObject : kKindArray;
    if (!PushNest(static_cast<char>(kind))) {
      rc = NestFailure();
      goto out;
    }
    cur->SetType(kind == kKindArray ? kJsonArray : kJsonObject);
    frames_[depth_ - 1] = Frame{ci, p};
    if (!push()) goto out;
    lastSig_ = c;
    ++p;
    if (kind == kKindArray) goto value;
    goto member;
  } else if (c == ']') {
    goto after;
  } else {
    // A literal: true, false or null in any case; the lower-case forms are
    // the common ones.
    if (n - start >= 6) {
      int length = 0, type = kJsonBoolean;
      if (std::memcmp(buf + start, "true", 4) == 0) {
        length = 4;
      } else if (std::memcmp(buf + start, "null", 4) == 0) {
        length = 4;
        type = kJsonNull;
      } else if (std::memcmp(buf + start, "false", 5) == 0) {
        length = 5;
      }
      if (length != 0 && (kClass.c[static_cast<unsigned char>(buf[start + length])] & 5) != 0) {
        if (!scalar(start, start + length, type)) goto out;
        p = start + length;
        lastSig_ = 'l';
        up();
        goto after;
      }
    }
    while (p < n && (kClass.c[static_cast<unsigned char>(buf[p])] & 5) == 0 && p - start <= 5) ++p;
    int len = p - start;
    int type = -1;
    if (p < n && (kClass.c[static_cast<unsigned char>(buf[p])] & 5) != 0 && !validate) {
      if (len == 4 && CompareNoCaseN(buf + start, "true", 4) == 0) type = kJsonBoolean;
      if (len == 5 && CompareNoCaseN(buf + start, "false", 5) == 0) type = kJsonBoolean;
      if (len == 4 && CompareNoCaseN(buf + start, "null", 4) == 0) type = kJsonNull;
    }
    if (type < 0) {
      p = start;
      goto out;
    }
    if (!scalar(start, p, type)) goto out;
    lastSig_ = 'l';
  }
  up();
  goto after;
}

member: {
  st = 4;
  skipWs();
  if (p >= n) goto out;
  if (buf[p] == '}') goto after;
  if (buf[p] != '"') goto out;
  if (!storeString(true)) goto out;
  lastSig_ = '"';
  goto colon;
}

colon:
  st = 10;
  skipWs();
  if (p >= n || buf[p] != ':') goto out;
  ++p;
  goto value;

after: {
  st = 11;
  skipWs();
  if (p >= n) goto out;
  char c = buf[p];
  if (c == ',') {
    if (depth_ == 0) goto out;
    int kind = nest_[depth_ - 1];
    if (!push()) goto out;
    lastSig_ = ',';
    ++p;
    if (kind == kKindArray) goto value;
    goto member;
  }
  if ((c == ']' || c == '}') && depth_ > 1 && lastSig_ != '[' && lastSig_ != '{' && lastSig_ != ',' &&
      nest_[depth_ - 1] == (c == ']' ? kKindArray : kKindObject)) {
    // The common close: the container's element ends, its parent goes on.
    --depth_;
    cur->SetType(c == ']' ? kJsonArray : kJsonObject);
    rc = FinishContainer(p + 1);
    if (rc != kOk) goto out;
    up();
    lastSig_ = c;
    ++p;
    goto after;
  }
  if (c == ']' || c == '}') {
    cursor_ = ci;
    state_ = st;
    rc = CloseBracket(c, p);
    ci = cursor_;
    cur = ci >= 0 ? &stack_[ci] : nullptr;
    st = state_;
    ++p;
    if (rc != kOk || st != 11) goto out;
    goto after;
  }
  goto out;
}

out:
  state_ = st;
  cursor_ = ci;
  pos = p;
  return rc;
}

int JsonParser::Run(const char* buf, int n) {
  int p = pos_;
  int rc = kOk;
  const bool fastOk = BuildDOM && !wantEvents && !FireEventsOnBrackets && !ShowXTextForComplexElement;
  fastExit_ = -1;
  scanLevel_ = byte_scan::ChooseLevel();
  while (p < n && rc == kOk) {
    char c = buf[p];
    int cls = ClassOf(c);
    switch (state_) {
      case 0:
        if (c == '(') {
          paren_ = 1;
          ++p;
        } else if (static_cast<unsigned char>(c) == 0xFF) {
          ++p;
          continue;
        }
        state_ = inputFormat_ == 2 ? 14 : 1;
        continue;

      case 1:
      case 4:
      case 5:
      case 10:
      case 11: {
        if (fastOk && p != fastExit_ && wsBegin_ < 0) {
          // Complete tokens of a tree-building parse go through the fast
          // path; it hands back at the first thing it does not handle.
          rc = RunFast(buf, n, p);
          fastExit_ = p;
          continue;
        }
        if (cls == 1) {
          if (wsBegin_ < 0) wsBegin_ = p;
          ++p;
          while (p < n && ClassOf(buf[p]) == 1) ++p;
          continue;
        }
        if (wsBegin_ >= 0) {
          rc = ReportWhitespace(buf, wsBegin_, p);
          wsBegin_ = -1;
          if (rc != kOk) break;
        }
        if (c == '/') {
          commentReturn_ = state_;
          state_ = 18;
          treeComments_ = true;  // positions in the tree are then found going forward only
          ++p;
          continue;
        }
        switch (state_) {
          case 1:
            if (!docStarted_) {
              docStarted_ = true;
              rc = wantEvents ? FireStartDocument() : kOk;
              if (rc != kOk) break;
            }
            if (c == '{' || c == '[') {
              rc = OpenContainer(c == '{' ? kKindObject : kKindArray, p, false);
              ++p;
            } else {
              rc = BeginScalarRoot(p);
              if (rc != kOk) break;
              if (c == '"') {
                escape_ = 0;
                sawEscape_ = false;
                state_ = 7;
              } else {
                state_ = cls == 2 ? kStateRootNumber : kStateRootLiteral;
              }
              ++p;
            }
            break;
          case 4:
            if (c == '}') {
              state_ = 11;
            } else if (c == '"') {
              tokenBegin_ = p;
              escape_ = 0;
              sawEscape_ = false;
              ++p;
              state_ = 6;
            } else {
              rc = Fail(kMarkup);
            }
            break;
          case 5:
            tokenBegin_ = p;
            if (cls == 2) {
              ++p;
              state_ = 8;
            } else if (c == ']') {
              state_ = 11;
            } else if (c == '{' || c == '[') {
              rc = OpenContainer(c == '{' ? kKindObject : kKindArray, p, false);
              ++p;
            } else if (c == '"') {
              escape_ = 0;
              sawEscape_ = false;
              ++p;
              state_ = 7;
            } else if (cls == 4) {
              rc = Fail(kMarkup);
            } else {
              ++p;
              state_ = 9;
            }
            break;
          case 10:
            if (c == ':') {
              ++p;
              state_ = 5;
            } else {
              rc = Fail(kMarkup);
            }
            break;
          case 11:
            if (c == ',') {
              if (depth_ == 0) {
                rc = Fail(kMarkup);
                break;
              }
              rc = OpenContainer(nest_[depth_ - 1], p, true);
              ++p;
            } else if (c == ']' || c == '}') {
              rc = CloseBracket(c, p);
              ++p;
            } else {
              rc = Fail(kMarkup);
            }
            break;
        }
        continue;
      }

      case 6:
      case 7: {
        for (;;) {
          if (escape_ == 0) {
            p = static_cast<int>(byte_scan::FindAnyOf(buf + p, buf + n, '"', '\\', '\\', static_cast<byte_scan::Level>(scanLevel_)) - buf);
            if (p >= n) break;
            if (buf[p] == '"') {
              ++p;
              escape_ = -1;  // closed
              break;
            }
            escape_ = 1;
            sawEscape_ = true;
            ++p;
          } else if (escape_ == 1) {
            escape_ = buf[p] == 'u' ? 4 : 0;
            ++p;
          } else {
            --escape_;
            ++p;
          }
          if (p >= n) break;
        }
        if (escape_ != -1) continue;  // the string goes on in the next chunk
        escape_ = 0;
        if (state_ == 6) {
          const char* raw = buf + tokenBegin_ + 1;
          int len = p - tokenBegin_ - 2;
          if (ValidateValues != 0 && !IsJsonStringBody(raw, len, raw + len, static_cast<byte_scan::Level>(scanLevel_))) {
            rc = Fail(kBadString);
            break;
          }
          if (BuildDOM && cursor_ >= 0) {
            rc = StoreString(stack_[cursor_], true, buf, tokenBegin_, p, sawEscape_);
            if (rc != kOk) break;
          } else if (!BuildDOM) {
            if (segments_.Append(raw, len) != kOk) {
              rc = SetOutOfMemoryText(kOutOfMemory);
              break;
            }
          }
          if (wantEvents) {
            rc = SetToken(raw, len);
            if (rc != kOk) break;
            FireStartElement(token_.Data());
          }
          state_ = 10;
        } else {
          state_ = 11;
          rc = ScalarDone(buf, tokenBegin_, p, kJsonString, sawEscape_);
        }
        lastSig_ = '"';
        continue;
      }

      case 8:
        while (p < n && ClassOf(buf[p]) == 2) ++p;
        if (p >= n) continue;
        cls = ClassOf(buf[p]);
        if (cls == 1 || cls == 4) {
          state_ = 11;
          lastSig_ = '0';
          rc = ScalarDone(buf, tokenBegin_, p, kJsonNumber, false);
        } else {
          rc = Fail(kMarkup);
        }
        continue;

      case 9: {
        while (p < n && (ClassOf(buf[p]) & 5) == 0) {
          if (p - tokenBegin_ >= 5) break;
          ++p;
        }
        if (p >= n) continue;
        cls = ClassOf(buf[p]);
        if (cls != 1 && cls != 4) {
          rc = Fail(kMarkup);
          continue;
        }
        const char* t = buf + tokenBegin_;
        int len = p - tokenBegin_;
        int type = -1;
        if (len == 4 && CompareNoCaseN(t, "true", 4) == 0) type = kJsonBoolean;
        if (len == 5 && CompareNoCaseN(t, "false", 5) == 0) type = kJsonBoolean;
        if (len == 4 && CompareNoCaseN(t, "null", 4) == 0) type = kJsonNull;
        if (type < 0) {
          rc = Fail(kMarkup);
          continue;
        }
        state_ = 11;
        lastSig_ = 'l';
        rc = ScalarDone(buf, tokenBegin_, p, type, false);
        continue;
      }

      case kStateRootNumber:
        while (p < n && ClassOf(buf[p]) == 2) ++p;
        if (p >= n) continue;
        rc = ScalarDone(buf, tokenBegin_, p, kJsonNumber, false);
        continue;

      case kStateRootLiteral: {
        while (p < n && ClassOf(buf[p]) != 1 && p - tokenBegin_ <= 5) ++p;
        if (p - tokenBegin_ > 5) {
          rc = Fail(kMarkup);
          continue;
        }
        if (p >= n) continue;
        const char* t = buf + tokenBegin_;
        int len = p - tokenBegin_;
        int type = -1;
        if (len == 4 && std::memcmp(t, "true", 4) == 0) type = kJsonBoolean;
        if (len == 5 && std::memcmp(t, "false", 5) == 0) type = kJsonBoolean;
        if (len == 4 && std::memcmp(t, "null", 4) == 0) type = kJsonNull;
        if (type < 0) {
          rc = Fail(kMarkup);
          continue;
        }
        rc = ScalarDone(buf, tokenBegin_, p, type, false);
        continue;
      }

      case 12:
        if (cls == 1) {
          ++p;
          continue;
        }
        if (c == '/') {
          commentReturn_ = 12;
          state_ = 18;
          ++p;
          continue;
        }
        if (c == ')' && paren_) {
          paren_ = 0;
          ++p;
          continue;
        }
        if (IgnoreExtraChars) {
          ++p;
          continue;
        }
        rc = Fail("Unexpected content found after end of JSON document.");
        continue;

      case 13:
        if (cls == 1) {
          ++p;
          continue;
        }
        if (inputFormat_ == 2) {
          state_ = 15;
          delimMatch_ = 0;
          continue;
        }
        if (c == ')' && paren_) {
          paren_ = 0;
          state_ = 12;
          ++p;
          continue;
        }
        // The next document of the sequence replaces the tree of this one.
        DropTree();
        segments_.Clear();
        scalarRoot_ = 0;
        lastSig_ = 0;
        state_ = 1;
        continue;

      case 14: {
        if (delimMatch_ == 0 && cls == 1) {
          ++p;
          continue;
        }
        int dl = recordStart.Length();
        if (delimMatch_ < dl) {
          if (c != recordStart[delimMatch_]) {
            rc = Fail("Invalid record start delimiter found.");
            continue;
          }
          ++delimMatch_;
          ++p;
          if (delimMatch_ < dl) continue;
        }
        DropTree();
        segments_.Clear();
        scalarRoot_ = 0;
        lastSig_ = 0;
        delimMatch_ = 0;
        state_ = 1;
        continue;
      }

      case 15: {
        int dl = recordEnd.Length();
        if (delimMatch_ < dl) {
          if (c != recordEnd[delimMatch_]) {
            rc = Fail("Invalid record end delimiter found.");
            continue;
          }
          ++delimMatch_;
          ++p;
          if (delimMatch_ == dl && wantEvents) rc = FireEndDocument();
          continue;
        }
        if (cls == 1) {
          ++p;
          continue;
        }
        if (c == ')' && paren_) {
          paren_ = 0;
          state_ = 12;
          ++p;
          continue;
        }
        delimMatch_ = 0;
        state_ = 14;
        continue;
      }

      case 16:
        while (p < n && buf[p] != '\n') ++p;
        if (p >= n) continue;
        ++p;
        state_ = commentReturn_;
        continue;

      case 17:
        while (p < n) {
          char ch = buf[p++];
          if (blockStar_ && ch == '/') {
            blockStar_ = false;
            state_ = commentReturn_;
            break;
          }
          blockStar_ = ch == '*';
        }
        continue;

      case 18:
        if (c == '*') {
          blockStar_ = false;
          state_ = 17;
          ++p;
        } else if (c == '/') {
          state_ = 16;
          ++p;
        } else {
          rc = Fail(kMarkup);
        }
        continue;

      default:
        rc = Fail(kMarkup);
        continue;
    }
  }
  pos_ = p;
  if (rc != kOk && markupFailed_) KeepWhatWasRead();
  // The first byte the next chunk may still need.
  switch (state_) {
    case 6:
    case 7:
    case 8:
    case 9:
    case kStateRootNumber:
    case kStateRootLiteral:
      keepFrom_ = tokenBegin_;
      break;
    default:
      keepFrom_ = wsBegin_ >= 0 ? wsBegin_ : p;
      break;
  }
  if (keepFrom_ > p) keepFrom_ = p;
  return rc;
}

int JsonParser::FinishParse() {
  // No input since the reset: there is no document to end. Input without a
  // value (none at all, white space, comments) is refused below.
  if (!inputBegun_) return kOk;
  int rc = kOk;
  const char* buf = KeptText();
  if (state_ == kStateRootNumber) {
    rc = ScalarDone(buf, tokenBegin_, pos_, kJsonNumber, false);
  } else if (state_ == kStateRootLiteral) {
    const char* t = buf + tokenBegin_;
    int len = pos_ - tokenBegin_;
    int type = -1;
    if (len == 4 && std::memcmp(t, "true", 4) == 0) type = kJsonBoolean;
    if (len == 5 && std::memcmp(t, "false", 5) == 0) type = kJsonBoolean;
    if (len == 4 && std::memcmp(t, "null", 4) == 0) type = kJsonNull;
    rc = type < 0 ? Fail(kMarkup) : ScalarDone(buf, tokenBegin_, pos_, type, false);
  }
  if (rc != kOk) {
    KeepWhatWasRead();
    return rc;
  }
  if (BuildDOM && !rootStarted_) {
    return SetError(kJsonNoTree, "DOM tree unavailable: no JSON markup was found in input text.");
  }
  bool good;
  if (inputFormat_ == 0) {
    good = state_ == 12;
  } else if (inputFormat_ == 2) {
    good = state_ == 12 || (state_ == 15 && delimMatch_ == recordEnd.Length());
  } else {
    good = state_ == 12 || state_ == 13;
  }
  if (!good) {
    rc = Fail("Invalid end state for parser.");
    KeepWhatWasRead();
    return rc;
  }
  return kOk;
}

}  // namespace velquor

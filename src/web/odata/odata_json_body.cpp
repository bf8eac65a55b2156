// The JSON body writer: sorted flat items become nested objects and arrays.
#include "web/odata/odata_json_body.h"

#include <cstring>
#include <new>

#include "foundation/core/result_codes.h"
#include "foundation/json/json_parser.h"

namespace velquor {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Equal ignoring the case of A-Z; an empty segment equals nothing.
bool SegmentsEqual(const char* a, int aLength, const char* b, int bLength) {
  if (aLength == 0 || aLength != bLength) return false;
  for (int i = 0; i < aLength; ++i) {
    if (a[i] != b[i] && Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// Whether one of the eight bytes of w cannot stand in a JSON string as it
// is: quotation mark, reverse solidus or a control byte. A byte below 0x20
// borrows into its high bit; the two marks become zero bytes first.
bool NeedsEscape(uint64_t w) {
  constexpr uint64_t kEach = 0x0101010101010101ull;
  constexpr uint64_t kHigh = kEach * 0x80;
  const uint64_t quote = w ^ (kEach * '"');
  const uint64_t backslash = w ^ (kEach * '\\');
  return (((w - kEach * 0x20) & ~w) | ((quote - kEach) & ~quote) | ((backslash - kEach) & ~backslash)) & kHigh;
}

}  // namespace

int ODataJsonPathValue::Init(const char* path, const char* value, int type) {
  ValueType = type;
  return Path.Assign(path) == kOk && Value.Assign(value) == kOk ? 1 : 0;
}

int ODataJsonPathValue::Init(const char* path, int pathLength, const char* value, int valueLength, int type) {
  ValueType = type;
  const bool stored = Path.Assign(path != nullptr ? path : "", path != nullptr ? pathLength : 0) == kOk &&
                      Value.Assign(value != nullptr ? value : "", value != nullptr ? valueLength : 0) == kOk;
  return stored ? 1 : 0;
}

ODataJsonPathValue* ODataJsonPathValue::Clone() const {
  ODataJsonPathValue* copy = new (std::nothrow) ODataJsonPathValue();
  if (copy != nullptr && copy->Init(Path.Data(), Value.Data(), ValueType) == 0) {
    delete copy;
    return nullptr;
  }
  return copy;
}

bool ODataPathLess(const char* a, const char* b) {
  // Most paths differ in their first byte.
  if (*a != *b) return static_cast<unsigned char>(*a) < static_cast<unsigned char>(*b);
  while (*a != 0 && *a == *b) {
    if (*a == '[' && IsDigit(a[1]) && IsDigit(b[1])) {
      // Two element markers: compare the numbers (leading zeros ignored, a
      // longer number is the larger one).
      const char* x = a + 1;
      const char* y = b + 1;
      while (*x == '0' && IsDigit(x[1])) ++x;
      while (*y == '0' && IsDigit(y[1])) ++y;
      const char* xEnd = x;
      const char* yEnd = y;
      while (IsDigit(*xEnd)) ++xEnd;
      while (IsDigit(*yEnd)) ++yEnd;
      if (xEnd - x != yEnd - y) return xEnd - x < yEnd - y;
      const int c = std::memcmp(x, y, static_cast<std::size_t>(xEnd - x));
      if (c != 0) return c < 0;
      a = xEnd;
      b = yEnd;
      continue;
    }
    ++a;
    ++b;
  }
  return static_cast<unsigned char>(*a) < static_cast<unsigned char>(*b);
}

int ODataJsonBodyBuilder::Sort(LazyPointerArray<ODataJsonPathValue>& list) {
  return list.StableSort(
      [](const ODataJsonPathValue& x, const ODataJsonPathValue& y) { return ODataPathLess(x.Path.Data(), y.Path.Data()); });
}

bool ODataJsonBodyBuilder::ItemLess(const Item& x, const Item& y) {
  // Most paths differ in their first byte, which is compared here.
  const unsigned char a = static_cast<unsigned char>(*x.path), b = static_cast<unsigned char>(*y.path);
  return a != b ? a < b : ODataPathLess(x.path, y.path);
}

int32_t ODataJsonBodyBuilder::Classify(const char* text, int length, bool inLongPath) {
  if (length > 0 && text[0] == '[' && std::memchr(text + 1, ']', static_cast<std::size_t>(length - 1)) != nullptr) {
    return kElement;
  }
  return inLongPath ? kMember : kLeaf;
}

// The body is written through a cursor into Text, whose length runs ahead
// of what is written (used_); Build cuts it to the written length at the end.
char* ODataJsonBodyBuilder::Grow(int n) {
  int64_t wanted = static_cast<int64_t>(used_) + n;
  wanted += wanted / 2 + 64;
  if (wanted > INT32_MAX - 1 || Text.Resize(static_cast<int>(wanted)) != kOk) return nullptr;
  return Text.MutableData() + used_;
}

char* ODataJsonBodyBuilder::Put(char* p, char c) {
  if (NeedComma != 0 && c != '}' && c != ']') *p++ = ',';
  *p++ = c;
  NeedComma = (c == '}' || c == ']') ? 1 : 0;
  return p;
}

int ODataJsonBodyBuilder::Punctuate(char c) {
  char* p = Room(2);
  if (p == nullptr) return kOutOfMemory;
  used_ += static_cast<int>(Put(p, c) - p);
  return kOk;
}

char* ODataJsonBodyBuilder::PutQuoted(char* p, const char* text, int length, bool isName) const {
  if (length < 0) length = 0;
  if (NeedComma != 0) *p++ = ',';
  *p++ = '"';
  // Quotation mark, reverse solidus and control bytes escaped; other bytes
  // copied. A text without them (most names and values) is checked eight
  // bytes a step and copied whole.
  bool plain = true;
  if (length >= 4 && length < 8) {
    // Two words of four that overlap cover the text.
    uint32_t head, tail;
    std::memcpy(&head, text, 4);
    std::memcpy(&tail, text + length - 4, 4);
    plain = !NeedsEscape(head | static_cast<uint64_t>(tail) << 32);
    if (plain) {
      std::memcpy(p, &head, 4);
      std::memcpy(p + length - 4, &tail, 4);
    }
  } else if (length > 0 && length < 4) {
    // The first, middle and last byte are every byte of the text; the rest
    // of the word is letters.
    const unsigned char first = static_cast<unsigned char>(text[0]);
    const unsigned char middle = static_cast<unsigned char>(text[length / 2]);
    const unsigned char last = static_cast<unsigned char>(text[length - 1]);
    plain = !NeedsEscape(0x6161616161000000ull | first | middle << 8 | last << 16);
    if (plain) {
      p[0] = static_cast<char>(first);
      p[length / 2] = static_cast<char>(middle);
      p[length - 1] = static_cast<char>(last);
    }
  } else if (length >= 8) {
    // Each word is stored as it is checked, the last one overlapping the
    // one before; an escape found rewrites the text from p.
    uint64_t w;
    for (int i = 0; plain && i + 8 <= length; i += 8) {
      std::memcpy(&w, text + i, 8);
      plain = !NeedsEscape(w);
      std::memcpy(p + i, &w, 8);
    }
    std::memcpy(&w, text + length - 8, 8);
    plain = plain && !NeedsEscape(w);
    if (plain) std::memcpy(p + length - 8, &w, 8);
  }
  p = plain ? p + length : EscapeStringInto(p, text, length, 65001, false);
  *p++ = '"';
  if (isName) *p++ = ':';
  return p;
}

char* ODataJsonBodyBuilder::PutValue(char* p, const char* value, int length, bool quoted) {
  if (quoted) {
    p = PutQuoted(p, value, length, false);
  } else {
    // A bare value that is empty is written as null, so the body stays JSON.
    if (length <= 0) {
      value = "null";
      length = 4;
    }
    if (NeedComma != 0) *p++ = ',';
    std::memcpy(p, value, static_cast<std::size_t>(length));
    p += length;
  }
  NeedComma = 1;
  return p;
}

int ODataJsonBodyBuilder::CloseTop() {
  const int32_t kind = open_.Get(open_.Count() - 1).kind;
  int rc = kOk;
  if (kind == kMember) rc = CloseObject();
  if (kind == kElement) rc = CloseArray();
  PopSegment();
  return rc;
}

int ODataJsonBodyBuilder::WritePath(const char* path, int length, char*& p) {
  if (path == nullptr || length == 0) return kODataBadBodyPath;
  if (length >= 6 && path[0] == '/' && SegmentsEqual(path, 6, "/json/", 6)) {
    path += 6;
    length -= 6;
    if (length == 0) return kODataBadBodyPath;
  }
  // Segments: empty ones between two slashes stay, a final slash adds none,
  // a text that begins with "/" is one segment. They are taken one by one.
  const char* const end = path + length;
  const bool whole = path[0] == '/';
  const char* next = path;
  const char* segment = nullptr;
  int size = 0;
  auto take = [&]() {
    if (next >= end) return false;
    const char* stop = next;
    if (whole) {
      stop = end;
    } else {
      while (stop < end && *stop != '/') ++stop;
    }
    segment = next;
    size = static_cast<int>(stop - next);
    next = end - stop > 1 ? stop + 1 : end;
    return true;
  };
  take();
  const bool longPath = next < end;

  // The open segments the path shares; pending: segment is the first one
  // not shared.
  const int count = open_.Count();
  int k = 0;
  bool pending = true;
  while (k < count) {
    const Span o = open_.Get(k);
    if (!SegmentsEqual(segment, size, o.name, o.length)) break;
    ++k;
    if (!take()) {
      pending = false;
      break;
    }
  }
  // The path names a value already written, a container already open, or a
  // place below a value already written: each would make the body invalid.
  if (!pending || (k > 0 && k == count)) return kODataBadBodyPath;
  // The segments below depth k close their containers; the one at depth k is
  // removed without closing: its container goes on.
  for (int j = count - 1; j > k; --j) {
    const int32_t kind = open_.Get(j).kind;
    if (kind == kMember || kind == kElement) p = Put(p, kind == kElement ? ']' : '}');
  }
  if (count > k) open_.SetCount(k);
  for (int j = k;; ++j) {
    const int32_t kind = Classify(segment, size, longPath);
    if (open_.Append(Span{segment, size, kind}) != kOk) return kOutOfMemory;
    if (kind == kElement) {
      if (j > k) p = Put(p, '[');
    } else {
      if (j > k) p = Put(p, '{');
      p = PutQuoted(p, segment, size, true);
      NeedComma = 0;
    }
    if (!take()) return kOk;
  }
}

int ODataJsonBodyBuilder::WriteItem(const Item& item) {
  // Room for all the item can write: a bracket closed per open segment; per
  // segment (at most one a path byte) a comma, a bracket opened, the quoted
  // and escaped name and a colon; the value escaped with a comma and quotes.
  const int64_t pathLength = item.pathLength > 0 ? item.pathLength : 0;
  const int64_t valueLength = item.valueLength > 4 ? item.valueLength : 4;
  const int64_t worst = open_.Count() + pathLength * (kMaxEscapedBytes + 5) + valueLength * kMaxEscapedBytes + 8;
  if (worst > INT32_MAX / 2) return kOutOfMemory;
  char* const start = Room(static_cast<int>(worst));
  if (start == nullptr) return kOutOfMemory;
  char* p = start;
  const int rc = WritePath(item.path, item.pathLength, p);
  const bool quoted = item.type == 2 || item.type < 0 || item.type > 5;
  if (rc == kOk) p = PutValue(p, item.value, item.valueLength, quoted);
  used_ += static_cast<int>(p - start);
  return rc;
}

int ODataJsonBodyBuilder::Build(LazyPointerArray<ODataJsonPathValue>& list, const char*& text, int& length) {
  // A builder that writes body after body keeps its blocks.
  Text.ClearKeepCapacity();
  used_ = 0;
  NeedComma = 0;
  open_.SetCount(0);
  text = "";
  length = 0;
  int rc = OpenObject();
  const int count = list.Count();
  auto itemOf = [](const ODataJsonPathValue& v) {
    return Item{v.Path.Data(), v.Value.Data(), v.Path.Length(), v.Value.Length(), v.ValueType};
  };
  // One allocation for the usual body: names, values and punctuation.
  auto reserve = [this](int64_t estimate) {
    return estimate < INT32_MAX / 2 && Room(static_cast<int>(estimate)) == nullptr ? kOutOfMemory : kOk;
  };
  if (rc == kOk && count > 0 && count <= kShortList) {
    // A short list (a request body's usual size) is ordered as its items are
    // read, by insertion into an array of their texts: stable, and in the
    // order Sort gives, without touching the list.
    Item order[kShortList];
    int64_t estimate = 0;
    for (int i = 0; i < count; ++i) {
      const ODataJsonPathValue* value = list.At(i);
      if (value == nullptr) {
        rc = kOutOfMemory;
        break;
      }
      const Item item = itemOf(*value);
      estimate += item.pathLength + item.valueLength + 8;
      int j = i;
      for (; j > 0 && ItemLess(item, order[j - 1]); --j) order[j] = order[j - 1];
      order[j] = item;
    }
    if (rc == kOk) rc = reserve(estimate);
    for (int i = 0; rc == kOk && i < count; ++i) rc = WriteItem(order[i]);
  } else if (rc == kOk && count > 0) {
    rc = Sort(list);
    int64_t estimate = 0;
    for (int i = 0; rc == kOk && i < count; ++i) {
      const ODataJsonPathValue& value = *list.At(i);
      estimate += value.Path.Length() + value.Value.Length() + 8;
    }
    if (rc == kOk) rc = reserve(estimate);
    for (int i = 0; rc == kOk && i < count; ++i) rc = WriteItem(itemOf(*list.At(i)));
  }
  // The bottom segment belongs to the root object.
  while (rc == kOk && open_.Count() >= 2) rc = CloseTop();
  if (rc == kOk) rc = CloseObject();
  if (rc == kOk) rc = Text.Resize(used_);
  if (rc != kOk) {
    Text.Clear();
    used_ = 0;
    return rc;
  }
  text = Text.Data();
  length = Text.Length();
  return kOk;
}

}  // namespace velquor

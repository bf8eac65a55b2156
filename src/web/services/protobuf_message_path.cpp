// Navigation of a protobuf message by a path of field numbers: "/2/1" the
// field 1 of the message in field 2, "/1[2]" the second field 1, "/4#v[3]"
// the third varint of the packed field 4, "./" and "../" relative steps.
// A path works on the reader's own state (cursor, open frames, packed
// count); a failure or a test puts all of it back.
#include <climits>
#include <cstring>

#include "foundation/core/result_codes.h"
#include "web/services/protobuf_message.h"

namespace velquor {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

const char* SkipBlanks(const char* p, const char* end) {
  while (p < end && IsBlank(*p)) ++p;
  return p;
}

// Decimal digits at p into a 32-bit value of at least 1; false for no
// digit, 0, or a number past 2^31 - 1.
bool ParsePositive(const char*& p, const char* end, int32_t& out) {
  if (p >= end || *p < '0' || *p > '9') return false;
  int64_t n = 0;
  while (p < end && *p >= '0' && *p <= '9') {
    n = n * 10 + (*p - '0');
    if (n > INT32_MAX) return false;
    ++p;
  }
  if (n < 1) return false;
  out = static_cast<int32_t>(n);
  return true;
}

// "[" number "]", blanks allowed inside.
bool ParseBracket(const char*& p, const char* end, int32_t& out) {
  ++p;
  p = SkipBlanks(p, end);
  if (!ParsePositive(p, end, out)) return false;
  p = SkipBlanks(p, end);
  if (p >= end || *p != ']') return false;
  ++p;
  return true;
}

bool StartsWith(const char* p, const char* end, const char* word) {
  const size_t n = std::strlen(word);
  return static_cast<size_t>(end - p) >= n && std::memcmp(p, word, n) == 0;
}

// The text without its leading and trailing spaces and tabs.
void Trim(const char*& begin, const char*& end) {
  while (begin < end && IsBlank(*begin)) ++begin;
  while (end > begin && IsBlank(end[-1])) --end;
}

}  // namespace

int ProtobufMessage::ParsePathStep(const char*& rest, PathStep& step) {
  step = PathStep{};
  const char* end = std::strchr(rest, '/');
  if (end == nullptr) end = rest + std::strlen(rest);
  const char* p = SkipBlanks(rest, end);
  if (p == end) return kPathError;
  if (*p >= '0' && *p <= '9') {
    if (!ParsePositive(p, end, step.field)) return kPathError;
    p = SkipBlanks(p, end);
  }
  if (p < end && *p == '[') {
    if (!ParseBracket(p, end, step.index)) return kPathError;
    p = SkipBlanks(p, end);
  }
  if (p < end && *p == '#') {
    ++p;
    if (StartsWith(p, end, "varint")) {
      step.elementType = kVarint;
      p += 6;
    } else if (StartsWith(p, end, "fixed32")) {
      step.elementType = kFixed32;
      p += 7;
    } else if (StartsWith(p, end, "fixed64")) {
      step.elementType = kFixed64;
      p += 7;
    } else if (p < end && (*p == 'v' || *p == 'l' || *p == 'i')) {
      step.elementType = *p == 'v' ? kVarint : *p == 'l' ? kFixed64 : kFixed32;
      ++p;
    } else {
      return kPathError;
    }
    p = SkipBlanks(p, end);
    if (p < end && *p == '[') {
      if (!ParseBracket(p, end, step.elementIndex)) return kPathError;
      p = SkipBlanks(p, end);
    }
  }
  if (p != end) return kPathError;
  rest = end;
  return kOk;
}

int ProtobufMessage::FindPathStep(const PathStep& step) {
  if (step.field != -1 || step.index != -1) {
    SetCursor(readStack.Count() > 0 ? TopRead().start : 0);
    const int32_t wanted = step.index != -1 ? step.index : 1;
    int32_t seen = 0;
    for (;;) {
      int32_t number = 0;
      if (const int rc = ReadFieldNumber(number); rc != kOk) return rc;
      if (number == 0) return kPathError;
      if ((step.field == -1 || number == step.field) && ++seen == wanted) break;
      if (const int rc = ReadSkip(); rc != kOk) return rc;
    }
  }
  if (step.elementType == -1) return kOk;
  if (WireType() != kLengthDelimited) return kPathError;
  int32_t count = 0;
  if (const int rc = BeginReadPacked(step.elementType, count); rc != kOk) return rc;
  if (count < step.elementIndex) return kPathError;
  // The elements before the chosen one are read and dropped; the packed
  // count keeps what remains, so reads stop at the end of the packed data.
  for (int32_t i = 1; i < step.elementIndex; ++i) {
    int rc = kOk;
    if (step.elementType == kFixed32) {
      int32_t v = 0;
      rc = ReadFixed32(v);
    } else {
      int64_t v = 0;
      rc = step.elementType == kFixed64 ? ReadFixed64(v) : ReadInt64(v);
    }
    if (rc != kOk) return rc;
  }
  return kOk;
}

int ProtobufMessage::ResolvePath(const char* path) {
  const char* begin = path;
  const char* end = path + std::strlen(path);
  Trim(begin, end);
  ByteString text;
  if (text.Assign(begin, static_cast<int>(end - begin)) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  const char* rest = text.CStr();
  if (*rest == '/') {
    SetCursor(0);
    ClearReadStack();
    ++rest;
    if (const int rc = PushReadFrame(kBetweenFields, static_cast<uint64_t>(buffer.Length())); rc != kOk) return rc;
  } else if (readStack.Count() > 0 && ReadState() == kInsidePacked) {
    // A relative path after a packed step starts again in the message that
    // holds the packed field.
    PopReadFrame();
    SetCursor(readStack.Count() > 0 ? TopRead().start : 0);
    SetReadState(kBetweenFields);
  }
  for (;;) {
    const char* restEnd = rest + std::strlen(rest);
    Trim(rest, restEnd);
    if (rest == restEnd) break;
    if (std::strncmp(rest, "./", 2) == 0) {
      SetCursor(readStack.Count() > 0 ? TopRead().start : 0);
      SetReadState(kBetweenFields);
      rest += 2;
      continue;
    }
    if (std::strncmp(rest, "../", 3) == 0) {
      if (readStack.Count() < 2) return kPathError;
      PopReadFrame();
      SetCursor(TopRead().start);
      SetReadState(kBetweenFields);
      rest += 3;
      continue;
    }
    PathStep step;
    if (const int rc = ParsePathStep(rest, step); rc != kOk) return rc;
    if (const int rc = FindPathStep(step); rc != kOk) return rc;
    if (*rest == '/') {
      ++rest;
      // A packed field cannot be entered as a message.
      if (step.elementType != -1) return kPathError;
      if (const int rc = BeginReadMessage(); rc != kOk) return rc;
    }
  }
  return kOk;
}

int ProtobufMessage::MoveToPath(const char* path, bool testOnly) {
  if (path == nullptr) path = "";
  const uint64_t savedTag = readTag;
  const int32_t savedCursor = Cursor();
  const int32_t savedPacked = packedRemaining;
  const int32_t savedPackedCount = packedCount;
  SyncReadTop();
  const int32_t savedRoot = rootState;
  const int32_t savedTopState = ReadState();
  const int32_t savedTopEnd = readTopEnd;
  const int32_t savedXCount = xcount;
  PodArray<ReadFrame> savedStack;
  ByteString savedPath;
  if (savedStack.CopyFrom(readStack) != kOk || savedPath.CopyFrom(xpath) != kOk) {
    return SetOutOfMemoryText(kOutOfMemory);
  }
  const int rc = ResolvePath(path);
  if (rc != kOk || testOnly) {
    readTag = savedTag;
    SetCursor(savedCursor);
    packedRemaining = savedPacked;
    packedCount = savedPackedCount;
    rootState = savedRoot;
    SetReadState(savedTopState);
    readTopEnd = savedTopEnd;
    xcount = savedXCount;
    readStack.CopyFrom(savedStack);
    xpath.CopyFrom(savedPath);
    return rc;
  }
  xcount = -1;
  const char* begin = path;
  const char* end = path + std::strlen(path);
  Trim(begin, end);
  return xpath.Assign(begin, static_cast<int>(end - begin)) == kOk ? kOk : SetOutOfMemoryText(kOutOfMemory);
}

int ProtobufMessage::SetXPath(const char* path) {
  if (path == nullptr) path = "";
  if (std::strcmp(path, xpath.CStr()) == 0) return kOk;
  return MoveToPath(path, false);
}

int ProtobufMessage::ComputeXCount() {
  const int length = xpath.Length();
  if (length == 0) return 0;
  if (xpath.CStr()[length - 1] == ']') return 1;
  if (std::strchr(xpath.CStr(), '#') != nullptr) return packedCount;
  // The fields of the current message with the number of the last tag read.
  const uint64_t savedTag = readTag;
  const int32_t field = FieldNumber();
  const int32_t savedCursor = Cursor();
  const int32_t savedState = ReadState();
  SetCursor(readStack.Count() > 0 ? TopRead().start : 0);
  SetReadState(kBetweenFields);
  int32_t count = 0;
  int rc = kOk;
  for (;;) {
    int32_t number = 0;
    if ((rc = ReadFieldNumber(number)) != kOk || number == 0) break;
    if (number == field) ++count;
    if ((rc = ReadSkip()) != kOk) break;
  }
  readTag = savedTag;
  SetCursor(savedCursor);
  SetReadState(savedState);
  return rc == kOk ? count : -1;
}

int32_t ProtobufMessage::XCount() {
  if (xcount == -1) xcount = ComputeXCount();
  return xcount < 1 ? 0 : xcount;
}

}  // namespace velquor

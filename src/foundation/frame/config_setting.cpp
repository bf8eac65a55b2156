// Parsing of configuration texts and the value tests.
#include "foundation/frame/config_setting.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "foundation/strings/text_utils.h"

namespace velquor {
namespace {

// The index from the bytes between the brackets, as they stand: an optional
// sign, then at least one decimal digit and nothing else; else -1. text is
// followed by the closing bracket.
int32_t IndexFromText(const char* text, int length) {
  int i = 0;
  if (i < length && (text[i] == '+' || text[i] == '-')) ++i;
  if (i == length) return -1;
  for (int j = i; j < length; ++j) {
    if (!IsDigit(static_cast<unsigned char>(text[j]))) return -1;
  }
  return ParseInt32(text);  // stops at the closing bracket; wraps like every number read
}

// Bounds of text[begin, end) without leading and trailing spaces (0x20 only).
void TrimSpaces(const char* text, int* begin, int* end) {
  while (*begin < *end && text[*begin] == ' ') ++*begin;
  while (*end > *begin && text[*end - 1] == ' ') --*end;
}

// The number's decimal text as the answer.
template <class Number>
int ReturnNumber(ConfigAnswer& answer, const char*& result, const char* format, Number value) {
  char text[32];
  std::snprintf(text, sizeof(text), format, value);
  return answer.Return(result, static_cast<const char*>(text));
}

bool HasHexPrefix(const ByteString& value) {
  return value.Length() >= 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X');
}

}  // namespace

int ConfigSetting::Parse(const char* text, bool /*escapes*/) {
  isQuery = false;
  name.Clear();
  value.Clear();
  indexText.Clear();
  index = -1;
  if (text == nullptr) return kOk;

  const char* p = text;
  while (*p != 0 && *p != '=') {
    if (*p == '(' || *p == '[') {
      const char* start = ++p;
      while (*p != 0 && *p != ')' && *p != ']') ++p;
      if (*p == 0) break;  // never closed: no index
      const int length = static_cast<int>(p - start);
      index = IndexFromText(start, length);
      int begin = 0, end = length;
      TrimSpaces(start, &begin, &end);
      if (indexText.Assign(start + begin, end - begin) != kOk) return kOutOfMemory;
      ++p;
      continue;
    }
    const char* run = p;
    while (*p != 0 && *p != '=' && *p != '(' && *p != '[') ++p;
    if (name.AppendBytes(run, static_cast<int>(p - run)) != kOk) return kOutOfMemory;
  }
  if (*p != '=') {
    isQuery = true;
    return kOk;
  }
  ++p;
  if (*p == 0) return kOk;

  int begin = 0, end = name.Length();
  TrimSpaces(name.Data(), &begin, &end);
  if (end <= begin) {
    name.Clear();
  } else if (begin > 0 || end < name.Length()) {
    name.Substring(begin, end);  // shrinks in place; cannot fail
  }

  begin = 0;
  end = static_cast<int>(std::strlen(p));
  TrimSpaces(p, &begin, &end);
  if (end > begin && p[begin] == '"' && p[end - 1] == '"') {
    ++begin;
    --end;
    if (end < begin) end = begin;  // a lone quote
  }
  return value.Assign(p + begin, end - begin);
}

namespace {
thread_local ConfigNameObserver nameObserver = nullptr;
thread_local void* nameObserverContext = nullptr;
}  // namespace

void SetConfigNameObserver(ConfigNameObserver observer, void* context) {
  nameObserver = observer;
  nameObserverContext = context;
}

bool ConfigSetting::NameIs(const char* other) const {
  if (other == nullptr) other = "";
  if (nameObserver != nullptr) nameObserver(nameObserverContext, other);
  const int length = static_cast<int>(std::strlen(other));
  return length == name.Length() && CompareNoCaseN(name.Data(), other, length) == 0;
}

int32_t ConfigSetting::GetIntValue() const {
  if (value.EqualsIgnoreCase("TRUE") || value.EqualsIgnoreCase("yes")) return 1;
  if (value.EqualsIgnoreCase("FALSE") || value.EqualsIgnoreCase("no")) return 0;
  if (HasHexPrefix(value)) return ParseHexInt32(value.Data() + 2);
  return ParseInt32(value.Data());
}

int64_t ConfigSetting::GetInt64Value() const {
  if (HasHexPrefix(value)) return ParseHexInt64(value.Data() + 2);
  return ParseInt64(value.Data());
}

uint64_t ConfigSetting::GetUInt64Value() const {
  if (HasHexPrefix(value)) return static_cast<uint64_t>(ParseHexInt64(value.Data() + 2));
  return ParseUInt64(value.Data());
}

int ConfigSetting::GetBoolValue() const {
  return value.EqualsIgnoreCase("TRUE") || value.EqualsIgnoreCase("yes") || value.EqualsIgnoreCase("1") ? 1 : 0;
}

int ConfigAnswer::Return(const char*& result, const char* value) {
  if (value == nullptr || value != text_.Data()) {
    text_.Clear();
    int rc = text_.Assign(value);
    result = text_.Data();
    return rc;
  }
  result = text_.Data();  // already the answer
  return kOk;
}

int ConfigAnswer::Return(const char*& result, int32_t value) { return ReturnNumber(*this, result, "%" PRId32, value); }
int ConfigAnswer::Return(const char*& result, uint32_t value) { return ReturnNumber(*this, result, "%" PRIu32, value); }
int ConfigAnswer::Return(const char*& result, int64_t value) { return ReturnNumber(*this, result, "%" PRId64, value); }
int ConfigAnswer::Return(const char*& result, uint64_t value) { return ReturnNumber(*this, result, "%" PRIu64, value); }

int RefuseUnknownSetting(ErrorHolder& errors, const char*& result) {
  result = "";
  errors.SetLastErrorText("Unknown config setting.");
  return kFailed;
}

}  // namespace velquor

// ConfigSetting: one parsed configuration text, "Name=Value" to set a setting
// or "Name" alone to read it. The name may carry an index in parentheses or
// square brackets, "Item(3)=x"; the value is trimmed of spaces and may be
// enclosed in double quotes. The setting travels down the configuration
// chain of an engine, each level testing the name with NameIs.
#pragma once

#include <cstdint>

#include "foundation/core/error_holder.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

class ConfigSetting {
 public:
  ConfigSetting() = default;
  ConfigSetting(const ConfigSetting&) = delete;
  ConfigSetting& operator=(const ConfigSetting&) = delete;

  // Fills the setting from text (null leaves it empty). Escape processing is
  // not supported: `escapes` is accepted for the callers' signature and the
  // value is always taken literally. 0, or 200 when memory runs out.
  int Parse(const char* text, bool escapes);

  // True when the name equals `name`, ASCII case-insensitively and whole.
  // Hands `name` to this thread's name observer first, when one is set.
  bool NameIs(const char* name) const;

  // 1 for "TRUE" or "yes", 0 for "FALSE" or "no" (whole value, any case);
  // "0x..." is hexadecimal, anything else decimal (0 when not a number).
  int32_t GetIntValue() const;
  // "0x..." hexadecimal or decimal, each with an optional sign.
  int64_t GetInt64Value() const;
  // The same two forms for unsigned settings; a leading minus negates.
  uint64_t GetUInt64Value() const;
  // 1 only for "TRUE", "yes" or "1" (whole value, any case), else 0.
  int GetBoolValue() const;
  bool IsTrue() const { return GetBoolValue() != 0; }

  ByteString name;       // without the index part
  ByteString value;      // trimmed, one pair of enclosing quotes removed
  ByteString indexText;  // between the brackets, trimmed of spaces
  int32_t index = -1;    // -1 without an index or when it is not a number
  bool isQuery = false;  // no equals sign: a read
};

// The names a configuration chain tests, for the test that checks each
// component's header against the names its engine answers: a setting that no
// level takes passes every level's names through NameIs, and while an
// observer is set on the thread, NameIs hands each of them to it. Null
// removes the observer.
using ConfigNameObserver = void (*)(void* context, const char* name);
void SetConfigNameObserver(ConfigNameObserver observer, void* context);

// The buffer in which an object answers configuration queries: Return copies
// the answer into it and points result at it, valid until the next answer.
// The text form returns 200 when memory runs out; the number forms 0.
class ConfigAnswer {
 public:
  int Return(const char*& result, const char* value);
  int Return(const char*& result, int32_t value);
  int Return(const char*& result, uint32_t value);
  int Return(const char*& result, int64_t value);
  int Return(const char*& result, uint64_t value);
  const char* Data() const { return text_.Data(); }

 private:
  // Numbers, the most answers, fit its inline storage; a longer text is
  // held on the heap until the next answer.
  ShortString text_;
};

// The entry of an object's configuration: parses text and passes the setting
// to target.Config(&setting, result); result points at "" until a query
// answers. 0, 200 from the parse, or the code of Config.
template <class Target>
int ConfigureFromText(Target& target, const char* text, const char*& result) {
  result = "";
  ConfigSetting setting;
  const int rc = setting.Parse(text, false);
  if (rc != 0) return rc;
  return target.Config(&setting, result);
}

// The end of every configuration chain: result "", the text "Unknown config
// setting." in errors; returns -1.
int RefuseUnknownSetting(ErrorHolder& errors, const char*& result);

}  // namespace velquor

// StringPair: a name and a value.
#pragma once

#include "foundation/strings/inline_string.h"

namespace velquor {

class StringPair {
 public:
  StringPair() = default;

  ByteString name;
  ByteString value;

  int SetValue(const char* text) { return value.Assign(text); }
  int SetValue(int number);
  int AppendValue(const char* text) { return value.AppendText(text); }

  // A new pair holding copies of both strings; null when memory runs out.
  StringPair* Clone() const;

  // Orders two pairs by name, then by value. With ignoreCase: the difference
  // of the first differing bytes folded to lower case; without: -1, 0 or 1 by
  // unsigned bytes.
  static int Compare(const char* name1, const char* value1, const char* name2, const char* value2, int ignoreCase);
};

}  // namespace velquor

// StringList: a list of short strings, each its own heap object. A null item
// reads as "".
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"
#include "foundation/containers/object_list.h"

namespace velquor {

class StringList : public ObjectList<ShortString> {
 public:
  // Each adds a new item; 200 when it cannot be added (the list is then unchanged).
  int AppendBytes(const void* data, int len);
  int AppendText(const char* text);
  int AppendInt(int32_t value);
  int AppendInt(long value);  // printed as its full 64-bit value
  int AppendInt64(int64_t value);

  // Text of item i; "" (and length 0) when out of range or null.
  const char* Get(int i) const;
  const char* GetWithLength(int i, int* length) const;
  int64_t GetItemAsInt64(int i) const;
  uint64_t GetItemAsUInt64(int i) const;

  // Index of the first item equal to text; -1 when none.
  int IndexOf(const char* text) const;

  // Clears the list, then appends a copy of every item of other. On 200 the
  // list holds the items copied so far.
  int CopyFrom(const StringList& other);
};

}  // namespace velquor

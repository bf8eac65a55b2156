// CaseInsensitiveNameValueMap: the record of one discovered calendar or
// address book: parallel name and value lists looked up by name without
// regard to ASCII case, and a current pair index for reading the pairs by
// position. VCardPropertyList is the same record for an address book.
#pragma once

#include <cstdint>

#include "foundation/strings/packed_string_list.h"

namespace velquor {

class CaseInsensitiveNameValueMap {
 public:
  CaseInsensitiveNameValueMap() = default;

  int Count() const { return Names.Count(); }
  // The value of the first pair whose name equals name ignoring ASCII case;
  // "" when none.
  const char* GetValue(const char* name) const;
  // Replaces the value of the first such pair, else appends the pair (null
  // taken as empty). 0 or 200.
  int SetValue(const char* name, const char* value);
  // Appends the pair (null taken as empty). 0 or 200.
  int Add(const char* name, const char* value);
  // The name and value of the pair at the current index; "" out of range.
  const char* CurrentName() const { return Names.GetItem(Index); }
  const char* CurrentValue() const { return Values.GetItem(Index); }
  int Clear();
  // Both lists and the index. 0 or 200.
  int CopyFrom(const CaseInsensitiveNameValueMap& other);

  PackedStringList Names;
  PackedStringList Values;
  int32_t Index = 0;
};

class VCardPropertyList : public CaseInsensitiveNameValueMap {
 public:
  VCardPropertyList* Clone() const;
};

}  // namespace velquor

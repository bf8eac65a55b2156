// NameValueTable: up to 256 name/value pairs with first- or last-match lookup.
// The strings of a slot are created on first use and kept across a reset of
// the count, so the next pair placed in that slot reuses them.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"

namespace velquor {

class NameValueTable {
 public:
  static constexpr uint32_t kSlots = 256;

  NameValueTable();
  ~NameValueTable();
  NameValueTable(const NameValueTable&) = delete;
  NameValueTable& operator=(const NameValueTable&) = delete;

  uint32_t Count() const { return count_; }

  // Places the pair in slot Count() and counts it. A null value leaves the
  // slot's value string as it was. 200 when 256 pairs are held or memory runs out.
  int Add(const char* name, const char* value);

  // Looks name up by exact bytes: mode 0 takes the first match, mode 1 the
  // last. Returns the value text ("" when the slot has no value string) and
  // sets the outs; null (and *index -1) when there is no match or the mode is
  // neither 0 nor 1.
  const char* Find(const char* name, int mode, const char** storedName, int* index) const;

  // The value string of slot i, created empty when absent; null when i is not
  // below the count (or memory runs out).
  ByteString* GetValueString(uint32_t i);
  // Text of slot i's name or value; "" when absent or out of range.
  const char* GetName(uint32_t i) const;
  const char* GetValue(uint32_t i) const;

  // Set slot i's strings (created when absent); 432 when i is not below the count.
  int SetName(uint32_t i, const char* text);
  int SetValue(uint32_t i, const char* text);

  // 200 when n exceeds 256. Lowering only lowers the count; raising empties
  // the existing strings of the added slots.
  int SetCount(uint32_t n);

  // Mode 0 empties the strings of the used slots and keeps them; any other
  // mode deletes them. The count becomes 0.
  int Clear(int mode);

 private:
  static ByteString* Ensure(ByteString** slot);

  uint32_t count_ = 0;
  ByteString* names_[kSlots];
  ByteString* values_[kSlots];
};

}  // namespace velquor

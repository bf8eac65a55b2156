/*
 * Stores names and values in two parallel arrays of strings that are allocated on first use and
 * then reused. count_ marks the visible entries, and slots past it may still own strings. Lookups
 * return pointers into those strings, so changing or clearing an entry can invalidate them.
 * Writers report result codes, while the getters answer "" for a bad index or an unallocated
 * string.
 */
#include "foundation/strings/name_value_table.h"

#include <cstring>
#include <new>

namespace velquor {

NameValueTable::NameValueTable() {
  for (uint32_t i = 0; i < kSlots; ++i) {
    names_[i] = nullptr;
    values_[i] = nullptr;
  }
}

NameValueTable::~NameValueTable() { Clear(1); }

ByteString* NameValueTable::Ensure(ByteString** slot) {
  if (*slot == nullptr) *slot = new (std::nothrow) ByteString();
  return *slot;
}

int NameValueTable::Add(const char* name, const char* value) {
  if (count_ >= kSlots) return kOutOfMemory;
  // Slot count is not yet visible, so a failure below leaves the table as it was.
  ByteString* n = Ensure(&names_[count_]);
  if (n == nullptr || n->Assign(name) != kOk) return kOutOfMemory;
  if (value != nullptr) {
    ByteString* v = Ensure(&values_[count_]);
    if (v == nullptr || v->Assign(value) != kOk) return kOutOfMemory;
  }
  // Raised last, once both strings are in place.
  ++count_;
  return kOk;
}

// A null result means not found, or a mode other than 0 and 1; a found entry without a value gives
// "".
const char* NameValueTable::Find(const char* name, int mode, const char** storedName, int* index) const {
  if (index != nullptr) *index = -1;
  if (mode != 0 && mode != 1) return nullptr;
  if (name == nullptr) name = "";
  const int length = static_cast<int>(std::strlen(name));
  auto matches = [&](uint32_t i) {
    const ByteString* n = names_[i];
    // SetCount can expose slots that never had a name allocated, and these match the empty name.
    if (n == nullptr) return length == 0;
    return n->EqualsBytes(name, length) != 0;
  };
  for (uint32_t k = 0; k < count_; ++k) {
    // Mode 1 walks backwards, with three entries 2, 1, 0, so the last of several equal names wins.
    const uint32_t i = mode == 0 ? k : count_ - 1 - k;
    if (!matches(i)) continue;
    if (storedName != nullptr) *storedName = GetName(i);
    if (index != nullptr) *index = static_cast<int>(i);
    return GetValue(i);
  }
  return nullptr;
}

// Null means either an index out of range or a failed allocation.
ByteString* NameValueTable::GetValueString(uint32_t i) {
  if (i >= count_) return nullptr;
  return Ensure(&values_[i]);
}

const char* NameValueTable::GetName(uint32_t i) const {
  return (i < count_ && names_[i] != nullptr) ? names_[i]->Data() : "";
}

const char* NameValueTable::GetValue(uint32_t i) const {
  return (i < count_ && values_[i] != nullptr) ? values_[i]->Data() : "";
}

int NameValueTable::SetName(uint32_t i, const char* text) {
  if (i >= count_) return kArrayIndexOutOfRange;
  ByteString* s = Ensure(&names_[i]);
  return s != nullptr ? s->Assign(text) : kOutOfMemory;
}

int NameValueTable::SetValue(uint32_t i, const char* text) {
  if (i >= count_) return kArrayIndexOutOfRange;
  ByteString* s = Ensure(&values_[i]);
  return s != nullptr ? s->Assign(text) : kOutOfMemory;
}

int NameValueTable::SetCount(uint32_t n) {
  if (n > kSlots) return kOutOfMemory;
  // Growing from 2 to 5 empties slots 2 to 4, which may hold text from before an earlier shrink.
  for (uint32_t i = count_; i < n; ++i) {
    if (names_[i] != nullptr) names_[i]->Clear();
    if (values_[i] != nullptr) values_[i]->Clear();
  }
  count_ = n;
  return kOk;
}

int NameValueTable::Clear(int mode) {
  if (mode == 0) {
    for (uint32_t i = 0; i < count_; ++i) {
      if (names_[i] != nullptr) names_[i]->Clear();
      if (values_[i] != nullptr) values_[i]->Clear();
    }
  } else {
    // Runs over all slots rather than count_, because a shrink or a failed Add can leave strings
    // past the visible end.
    for (uint32_t i = 0; i < kSlots; ++i) {
      delete names_[i];
      delete values_[i];
      names_[i] = nullptr;
      values_[i] = nullptr;
    }
  }
  count_ = 0;
  return kOk;
}

}  // namespace velquor

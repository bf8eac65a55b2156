// XmlNameTable: the parser's stacks of up to 256 name/value pairs (open
// elements, attributes of a start tag, namespace declarations in scope). The
// pairs lie NUL-terminated in one reused buffer, so adding one is two
// memcpy calls and dropping the newest ones is a truncation.
#pragma once

#include <cstdint>
#include <cstring>

#include "foundation/strings/inline_string.h"
#include "xml/xml_scratch.h"

namespace velquor {

class XmlNameTable {
 public:
  static constexpr uint32_t kSlots = 256;

  XmlNameTable() = default;
  ~XmlNameTable();
  XmlNameTable(const XmlNameTable&) = delete;
  XmlNameTable& operator=(const XmlNameTable&) = delete;

  uint32_t Count() const { return count_; }

  // Appends a pair of copied byte ranges; 200 when 256 pairs are held or
  // memory runs out (the table unchanged). Always inline: every element and
  // attribute passes here, and each caller's constant lengths fold in.
  __attribute__((always_inline)) int Add(const char* name, uint32_t nameLength, const char* value,
                                         uint32_t valueLength) {
    if (count_ >= kSlots) return kOutOfMemory;
    const uint32_t start = static_cast<uint32_t>(storage_.Length());
    if (static_cast<uint64_t>(nameLength) + valueLength > 0x7FFFFF00u) return kOutOfMemory;
    char* at = storage_.Extend(nameLength + valueLength + 2);
    if (at == nullptr) return kOutOfMemory;
    XmlScratch::Copy(at, name, nameLength);
    at[nameLength] = 0;
    XmlScratch::Copy(at + nameLength + 1, value, valueLength);
    at[nameLength + 1 + valueLength] = 0;
    entries_[count_] = Entry{start, nameLength, start + nameLength + 1, valueLength};
    ++count_;
    return kOk;
  }

  // Name or value text of pair i; "" beyond the count.
  const char* GetName(uint32_t i) const { return i < count_ ? storage_.Data() + entries_[i].name : ""; }
  const char* GetValue(uint32_t i) const { return i < count_ ? storage_.Data() + entries_[i].value : ""; }
  // Length of pair i's name or value as added; 0 beyond the count.
  uint32_t NameLength(uint32_t i) const { return i < count_ ? entries_[i].nameLength : 0; }
  uint32_t ValueLength(uint32_t i) const { return i < count_ ? entries_[i].valueLength : 0; }

  // The value of the newest pair whose name is exactly these bytes, *index
  // set to its position; null (*index -1) when there is none.
  const char* FindLast(const char* name, uint32_t length, int* index) const {
    for (uint32_t i = count_; i-- > 0;) {
      const Entry& e = entries_[i];
      if (e.nameLength == length && SameBytes(storage_.Data() + e.name, name, length)) {
        if (index != nullptr) *index = static_cast<int>(i);
        return storage_.Data() + e.value;
      }
    }
    if (index != nullptr) *index = -1;
    return nullptr;
  }

  // Drops the pairs from n on (n not above the count).
  void Truncate(uint32_t n) {
    if (n >= count_) return;
    storage_.Truncate(entries_[n].name);
    count_ = n;
  }
  // Drops every pair; with release the buffer is given back too.
  void Clear(bool release);

  // memcmp == 0 for the short names and prefixes compared here, without a
  // call: eight bytes a step, then the last four or fewer.
  static bool SameBytes(const char* a, const char* b, uint32_t n) {
    for (; n >= 8; a += 8, b += 8, n -= 8) {
      uint64_t x, y;
      std::memcpy(&x, a, 8);
      std::memcpy(&y, b, 8);
      if (x != y) return false;
    }
    if (n >= 4) {
      uint32_t x, y, u, v;
      std::memcpy(&x, a, 4);
      std::memcpy(&y, b, 4);
      std::memcpy(&u, a + n - 4, 4);
      std::memcpy(&v, b + n - 4, 4);
      return x == y && u == v;
    }
    for (uint32_t i = 0; i < n; ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }

 private:
  struct Entry {
    uint32_t name;
    uint32_t nameLength;
    uint32_t value;
    uint32_t valueLength;
  };

  uint32_t count_ = 0;
  Entry entries_[kSlots];
  XmlScratch storage_;
};

}  // namespace velquor

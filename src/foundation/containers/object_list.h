// ObjectList<T>: an owning list of heap objects. The pointer table is kept in
// an InlineString<99> used as raw storage, one pointer per element, so up to 12
// pointers need no allocation and the table then grows by the byte-string rule.
// Slots may hold null. Nothing throws; growth failures return 200 (or null) and
// leave the list as it was.
#pragma once

#include <climits>
#include <cstring>
#include <new>

#include "foundation/strings/inline_string.h"
#include "foundation/containers/owned_element.h"
#include "foundation/core/result_codes.h"

namespace velquor {

template <class T>
class ObjectList {
 public:
  ObjectList() = default;
  ObjectList(const ObjectList&) = delete;
  ObjectList& operator=(const ObjectList&) = delete;
  ~ObjectList() { Clear(); }

  int Count() const { return table_.Length() / kPointerSize; }

  // The element in slot i; null when i is out of range or the slot is empty.
  T* At(int i) const {
    if (i < 0 || i >= Count()) return nullptr;
    return Load(i);
  }

  // Creates a default T and appends it. Returns it, or null when the element
  // or the table cannot grow (the list is then unchanged).
  T* AppendNew() {
    T* element = new (std::nothrow) T();
    if (element == nullptr) return nullptr;
    if (table_.AppendBytes(&element, kPointerSize) != kOk) {
      DeleteOwned(element);
      return nullptr;
    }
    return element;
  }

  // Shortening deletes the elements at n and above; growing creates a default
  // T for every added slot. 0, or 200 with the list unchanged.
  int Resize(int n) {
    if (n < 0) n = 0;
    const int count = Count();
    if (n < count) {
      for (int i = n; i < count; ++i) DeleteOwned(Load(i));
      return table_.Resize(n * kPointerSize);
    }
    if (n == count) return kOk;
    if (n > INT_MAX / kPointerSize) return kOutOfMemory;
    if (table_.SetLengthZeroFill(n * kPointerSize) != kOk) return kOutOfMemory;
    for (int i = count; i < n; ++i) {
      T* element = new (std::nothrow) T();
      if (element == nullptr) {
        for (int j = count; j < i; ++j) DeleteOwned(Load(j));
        table_.Resize(count * kPointerSize);
        return kOutOfMemory;
      }
      Store(i, element);
    }
    return kOk;
  }

  // As Resize, but the added slots stay null until Materialize fills them,
  // so that a long list costs its pointer table only. 0, or 200 with the list
  // unchanged.
  int ResizeEmpty(int n) {
    if (n < 0) n = 0;
    const int count = Count();
    if (n <= count) return Resize(n);
    if (n > INT_MAX / kPointerSize) return kOutOfMemory;
    return table_.SetLengthZeroFill(n * kPointerSize) == kOk ? kOk : kOutOfMemory;
  }

  // The element in slot i, made as a default T when the slot is null; null
  // when i is out of range or the element cannot be made.
  T* Materialize(int i) {
    if (i < 0 || i >= Count()) return nullptr;
    T* element = Load(i);
    if (element == nullptr) {
      element = new (std::nothrow) T();
      if (element != nullptr) Store(i, element);
    }
    return element;
  }

  // Deletes element i and moves the later pointers down. -1 when the slot is
  // null (nothing changes), 432 when i is out of range.
  int RemoveAt(int i) {
    const int count = Count();
    if (i < 0 || i >= count) return kArrayIndexOutOfRange;
    T* element = Load(i);
    if (element == nullptr) return kFailed;
    DeleteOwned(element);
    char* base = table_.MutableData();
    std::memmove(base + i * kPointerSize, base + (i + 1) * kPointerSize,
                 static_cast<std::size_t>(count - i - 1) * kPointerSize);
    return table_.Resize((count - 1) * kPointerSize);
  }

  // Exchanges the pointers of slots i and j; 432 when either is out of range.
  int Swap(int i, int j) {
    const int count = Count();
    if (i < 0 || i >= count || j < 0 || j >= count) return kArrayIndexOutOfRange;
    T* a = Load(i);
    Store(i, Load(j));
    Store(j, a);
    return kOk;
  }

  // Deletes every element, then clears (and, with "ZeroMemory", wipes) the table.
  int Clear() {
    const int count = Count();
    for (int i = 0; i < count; ++i) DeleteOwned(Load(i));
    return table_.Clear();
  }

  // The pointer table itself, for tests of its layout.
  const InlineString<99>& TableForTesting() const { return table_; }

 private:
  static constexpr int kPointerSize = static_cast<int>(sizeof(T*));

  // The table's bytes carry no alignment promise, so pointers are copied.
  T* Load(int i) const {
    T* element;
    std::memcpy(&element, table_.Data() + i * kPointerSize, kPointerSize);
    return element;
  }
  void Store(int i, T* element) { std::memcpy(table_.MutableData() + i * kPointerSize, &element, kPointerSize); }

  InlineString<99> table_;
};

}  // namespace velquor

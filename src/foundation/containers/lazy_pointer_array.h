// LazyPointerArray<T>: an owning array of element pointers with 20 inline
// slots. Setting the count is cheap: a slot stays null until its element is
// first read through At, which then creates a default T. Past 20 slots the
// array moves to a heap slot array of twice the requested count.
#pragma once

#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

#include "foundation/core/memory.h"
#include "foundation/containers/owned_element.h"
#include "foundation/core/result_codes.h"

namespace velquor {

template <class T>
class LazyPointerArray {
 public:
  static constexpr int kInlineSlots = 20;

  LazyPointerArray() = default;
  LazyPointerArray(const LazyPointerArray&) = delete;
  LazyPointerArray& operator=(const LazyPointerArray&) = delete;
  ~LazyPointerArray() { Clear(); }

  int Count() const { return count_; }
  int Capacity() const { return capacity_; }

  // Sets the count (a negative n counts as 0). Elements at n and above are
  // deleted; added slots are null. 0, or 200 with the array unchanged when a
  // larger slot array cannot be allocated.
  int Resize(int n) {
    if (n < 0) n = 0;
    if (n > kInlineSlots && n > capacity_) {
      if (n > INT_MAX / 2) return kOutOfMemory;
      const int capacity = 2 * n;
      T** slots = static_cast<T**>(AllocateBlock(SlotBytes(capacity)));
      if (slots == nullptr) return kOutOfMemory;
      std::memset(slots, 0, SlotBytes(capacity));
      if (heap_ != nullptr) {
        std::memcpy(slots, heap_, SlotBytes(count_));
        FreeBlock(heap_, SlotBytes(capacity_));
      } else {
        std::memcpy(slots, inline_, SlotBytes(count_));
        std::memset(inline_, 0, sizeof(inline_));
      }
      heap_ = slots;
      capacity_ = capacity;
    }
    T** slots = Slots();
    for (int i = n; i < count_; ++i) {
      DeleteOwned(slots[i]);
      slots[i] = nullptr;
    }
    if (n <= kInlineSlots && heap_ != nullptr) {
      std::memcpy(inline_, heap_, SlotBytes(n));
      std::memset(inline_ + n, 0, SlotBytes(kInlineSlots - n));
      FreeBlock(heap_, SlotBytes(capacity_));
      heap_ = nullptr;
      capacity_ = kInlineSlots;
    }
    count_ = n;
    return kOk;
  }

  // The element in slot i, created as a default T when the slot is null.
  // Null when i is out of range or the element cannot be created.
  T* At(int i) {
    if (i < 0 || i >= count_) return nullptr;
    T** slot = Slots() + i;
    if (*slot == nullptr) *slot = new (std::nothrow) T();
    return *slot;
  }

  // Grows the array by one and returns the new default T in the last slot;
  // null, with the array unchanged, when the slot or the element cannot be
  // made.
  T* AppendNew() {
    if (count_ == INT_MAX || Resize(count_ + 1) != kOk) return nullptr;
    T* element = At(count_ - 1);
    if (element == nullptr) Resize(count_ - 1);
    return element;
  }

  // The last element (created in an empty slot), or null when the array is
  // empty.
  T* Last() { return count_ == 0 ? nullptr : At(count_ - 1); }

  // Appends a clone of element (its Clone operation) in a new last slot.
  // 0, or 200 when the clone or the slot cannot be made.
  int AppendCopy(const T& element) {
    T* copy = element.Clone();
    if (copy == nullptr) return kOutOfMemory;
    if (Resize(count_ + 1) != kOk) {
      DeleteOwned(copy);
      return kOutOfMemory;
    }
    Slots()[count_ - 1] = copy;
    return kOk;
  }

  // Puts element (owned from now on) in slot i, moving slots i and above up
  // by one; i may be Count(). 0, 432 when i is out of range, or 200 when the
  // slot array cannot grow (the element is then not taken).
  int InsertAt(int i, T* element) {
    if (i < 0 || i > count_) return kArrayIndexOutOfRange;
    if (count_ == INT_MAX || Resize(count_ + 1) != kOk) return kOutOfMemory;
    T** slots = Slots();
    std::memmove(slots + i + 1, slots + i, SlotBytes(count_ - 1 - i));
    slots[i] = element;
    return kOk;
  }

  // Deletes element i and moves the later slots down; nothing when i is out
  // of range.
  void RemoveAt(int i) {
    if (i < 0 || i >= count_) return;
    T** slots = Slots();
    DeleteOwned(slots[i]);
    std::memmove(slots + i, slots + i + 1, SlotBytes(count_ - i - 1));
    slots[count_ - 1] = nullptr;
    --count_;
  }

  // Deletes every element and the heap slot array; count 0, capacity 20.
  void Clear() {
    T** slots = Slots();
    for (int i = 0; i < count_; ++i) DeleteOwned(slots[i]);
    if (heap_ != nullptr) FreeBlock(heap_, SlotBytes(capacity_));
    heap_ = nullptr;
    std::memset(inline_, 0, sizeof(inline_));
    count_ = 0;
    capacity_ = kInlineSlots;
  }

 private:
  static std::size_t SlotBytes(int n) { return static_cast<std::size_t>(n) * sizeof(T*); }
  T** Slots() { return heap_ != nullptr ? heap_ : inline_; }
  T* const* Slots() const { return heap_ != nullptr ? heap_ : inline_; }

  int32_t count_ = 0;
  int32_t capacity_ = kInlineSlots;
  T* inline_[kInlineSlots] = {};
  T** heap_ = nullptr;
};

}  // namespace velquor

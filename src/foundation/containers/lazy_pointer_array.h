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
      if (n > INT_MAX / 2 || MoveToHeap(2 * n) != kOk) return kOutOfMemory;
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

  // Room for n slots without a larger slot array (the count stays), made
  // now at exactly that size: a list whose length is known before it is
  // filled takes no more room than its slots. 0, or 200 with the array
  // unchanged.
  int Reserve(int n) { return n <= kInlineSlots || n <= capacity_ ? kOk : MoveToHeap(n); }

  // The element in slot i, created as a default T when the slot is null.
  // Null when i is out of range or the element cannot be created.
  T* At(int i) {
    if (i < 0 || i >= count_) return nullptr;
    T** slot = Slots() + i;
    if (*slot == nullptr) *slot = new (std::nothrow) T();
    return *slot;
  }

  // Appends a default T in a new last slot and returns it; null when memory
  // runs out.
  T* AppendNew() {
    T* element = new (std::nothrow) T();
    if (element == nullptr) return nullptr;
    if (Resize(count_ + 1) != kOk) {
      DeleteOwned(element);
      return nullptr;
    }
    Slots()[count_ - 1] = element;
    return element;
  }

  // The element in slot i as it is: null for a vacant slot or i out of range.
  const T* Peek(int i) const { return i < 0 || i >= count_ ? nullptr : Slots()[i]; }
  T* Peek(int i) { return i < 0 || i >= count_ ? nullptr : Slots()[i]; }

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

  // Empties the array, then appends a clone of each element of source in
  // order (a new default T for a slot of source that was never filled). 0,
  // or 200 when a clone or a slot cannot be made (the copies made so far
  // stay).
  int CopyFrom(const LazyPointerArray& source) {
    if (&source == this) return kOk;
    Clear();
    T* const* from = source.Slots();
    for (int i = 0; i < source.count_; ++i) {
      const int rc = from[i] != nullptr ? AppendCopy(*from[i]) : (AppendNew() != nullptr ? kOk : kOutOfMemory);
      if (rc != kOk) return rc;
    }
    return kOk;
  }

  // Inserts a clone of element (its Clone operation) at slot i, moving slots
  // i and above up by one. 0, 432 when i is out of range, or 200.
  int InsertCopy(int i, const T& element) {
    if (i < 0 || i > count_) return kArrayIndexOutOfRange;
    T* copy = element.Clone();
    if (copy == nullptr) return kOutOfMemory;
    const int rc = InsertAt(i, copy);
    if (rc != kOk) DeleteOwned(copy);
    return rc;
  }

  // Puts element (owned from now on) in slot i, moving slots i and above up
  // by one; i may be Count(). 0, 432 when i is out of range, or 200 when the
  // slot array cannot grow (the element is then not taken).
  int InsertAt(int i, T* element) {
    if (i < 0 || i > count_) return kArrayIndexOutOfRange;
    if (count_ == INT_MAX) return kOutOfMemory;
    // Appending to a slot array with room: no slots move.
    if (i == count_ && count_ < capacity_ && (heap_ != nullptr || count_ < kInlineSlots)) {
      Slots()[count_++] = element;
      return kOk;
    }
    if (Resize(count_ + 1) != kOk) return kOutOfMemory;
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

  // Takes the last element out of the array without deleting it: the caller
  // owns it from then on. Null for an empty array or a vacant last slot.
  T* ReleaseLast() {
    if (count_ == 0) return nullptr;
    T** slots = Slots();
    T* element = slots[count_ - 1];
    slots[count_ - 1] = nullptr;
    Resize(count_ - 1);  // shrinking allocates nothing
    return element;
  }

  // The slots in the opposite order; allocates nothing.
  void Reverse() {
    T** slots = Slots();
    for (int i = 0, j = count_ - 1; i < j; ++i, --j) {
      T* slot = slots[i];
      slots[i] = slots[j];
      slots[j] = slot;
    }
  }

  // Exchanges the contents of the two arrays; allocates nothing, so it cannot
  // fail. Lets a caller build a new list aside and put it in place whole.
  void Swap(LazyPointerArray& other) {
    if (&other == this) return;
    for (int i = 0; i < kInlineSlots; ++i) {
      T* slot = inline_[i];
      inline_[i] = other.inline_[i];
      other.inline_[i] = slot;
    }
    T** heap = heap_;
    heap_ = other.heap_;
    other.heap_ = heap;
    const int32_t count = count_;
    count_ = other.count_;
    other.count_ = count;
    const int32_t capacity = capacity_;
    capacity_ = other.capacity_;
    other.capacity_ = capacity;
  }

  // Deletes every element and the heap slot array; count 0, capacity 20.
  void Clear() {
    // Slots past the count are always null: an empty inline array is clear.
    if (count_ == 0 && heap_ == nullptr) return;
    T** slots = Slots();
    for (int i = 0; i < count_; ++i) DeleteOwned(slots[i]);
    if (heap_ != nullptr) FreeBlock(heap_, SlotBytes(capacity_));
    heap_ = nullptr;
    std::memset(inline_, 0, sizeof(inline_));
    count_ = 0;
    capacity_ = kInlineSlots;
  }

  // Empties the array as Clear does, except that an element for which
  // keep(element) is true is only taken out, not deleted: something else
  // holds its storage. Only the slots in use are touched.
  template <class Keep>
  void ClearKeeping(Keep keep) {
    T** slots = Slots();
    for (int i = 0; i < count_; ++i) {
      if (slots[i] != nullptr && !keep(slots[i])) DeleteOwned(slots[i]);
      slots[i] = nullptr;
    }
    if (heap_ != nullptr) {
      FreeBlock(heap_, SlotBytes(capacity_));
      heap_ = nullptr;
      capacity_ = kInlineSlots;
    }
    count_ = 0;
  }

  // Orders the elements by less (a strict weak order on const T&), keeping
  // equal elements in their order; vacant slots are filled first. A merge
  // sort over the slot pointers, insertion sort for short runs and when no
  // scratch memory is left. 0, or 200 when a vacant slot cannot be filled.
  template <class Less>
  int StableSort(Less less) {
    for (int i = 0; i < count_; ++i) {
      if (At(i) == nullptr) return kOutOfMemory;
    }
    T** slots = Slots();
    constexpr int kRun = 16;
    for (int start = 0; start < count_; start += kRun) {
      const int end = start + kRun < count_ ? start + kRun : count_;
      for (int i = start + 1; i < end; ++i) {
        T* moving = slots[i];
        int j = i;
        for (; j > start && less(*moving, *slots[j - 1]); --j) slots[j] = slots[j - 1];
        slots[j] = moving;
      }
    }
    if (count_ <= kRun) return kOk;
    T** scratch = static_cast<T**>(AllocateBlock(SlotBytes(count_)));
    if (scratch == nullptr) {
      for (int i = kRun; i < count_; ++i) {
        T* moving = slots[i];
        int j = i;
        for (; j > 0 && less(*moving, *slots[j - 1]); --j) slots[j] = slots[j - 1];
        slots[j] = moving;
      }
      return kOk;
    }
    for (int width = kRun; width < count_; width *= 2) {
      for (int left = 0; left < count_; left += 2 * width) {
        const int mid = left + width < count_ ? left + width : count_;
        const int right = left + 2 * width < count_ ? left + 2 * width : count_;
        int a = left, b = mid, out = left;
        while (a < mid && b < right) scratch[out++] = less(*slots[b], *slots[a]) ? slots[b++] : slots[a++];
        while (a < mid) scratch[out++] = slots[a++];
        while (b < right) scratch[out++] = slots[b++];
      }
      std::memcpy(slots, scratch, SlotBytes(count_));
    }
    FreeBlock(scratch, SlotBytes(count_));
    return kOk;
  }

 private:
  static std::size_t SlotBytes(int n) { return static_cast<std::size_t>(n) * sizeof(T*); }
  // The slots moved to a heap array of capacity slots, above the count and
  // the inline slots. 0, or 200 with the array unchanged.
  int MoveToHeap(int capacity) {
    T** slots = static_cast<T**>(AllocateBlock(SlotBytes(capacity)));
    if (slots == nullptr) return kOutOfMemory;
    std::memset(slots + count_, 0, SlotBytes(capacity - count_));
    if (heap_ != nullptr) {
      std::memcpy(slots, heap_, SlotBytes(count_));
      FreeBlock(heap_, SlotBytes(capacity_));
    } else {
      std::memcpy(slots, inline_, SlotBytes(count_));
      std::memset(inline_, 0, sizeof(inline_));
    }
    heap_ = slots;
    capacity_ = capacity;
    return kOk;
  }
  T** Slots() { return heap_ != nullptr ? heap_ : inline_; }
  T* const* Slots() const { return heap_ != nullptr ? heap_ : inline_; }

  // The count and the heap pointer, which every use reads, share the first
  // bytes with the first slots.
  int32_t count_ = 0;
  int32_t capacity_ = kInlineSlots;
  T** heap_ = nullptr;
  T* inline_[kInlineSlots] = {};
};

}  // namespace velquor

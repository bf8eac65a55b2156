// PodArray<T>: an array of plain values (integers, pointers) stored back to
// back in an InlineString<99>. Slots added by SetCount take the fill value.
// The storage grows by doubling (from 16 elements) and never shrinks when the
// count is lowered. Nothing throws; a failed growth returns 200 and leaves
// the array as it was.
#pragma once

#include <climits>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "foundation/strings/inline_string.h"
#include "foundation/core/result_codes.h"

namespace velquor {

template <class T>
class PodArray {
  static_assert(std::is_trivially_copyable_v<T>, "PodArray holds plain values");

 public:
  explicit PodArray(T fill = T{}) : fill_(fill) {}
  PodArray(const PodArray&) = delete;
  PodArray& operator=(const PodArray&) = delete;

  int Count() const { return count_; }
  // Number of elements the storage holds.
  int ElementCapacity() const { return storage_.Length() / kWidth; }
  T Fill() const { return fill_; }
  void SetFill(T fill) { fill_ = fill; }

  // Value of slot i; the fill value when i is out of range.
  T Get(int i) const {
    if (i < 0 || i >= count_) return fill_;
    T value;
    std::memcpy(&value, storage_.Data() + static_cast<std::size_t>(i) * kWidth, kWidth);
    return value;
  }

  // Stores value in slot i; 432 when i is out of range.
  int Set(int i, T value) {
    if (i < 0 || i >= count_) return kArrayIndexOutOfRange;
    std::memcpy(storage_.MutableData() + static_cast<std::size_t>(i) * kWidth, &value, kWidth);
    return kOk;
  }

  // Sets the count (a negative n counts as 0), growing the storage when
  // needed; every slot beyond the old count gets the fill value. 0 or 200.
  int SetCount(int n) {
    if (n < 0) n = 0;
    int64_t capacity = ElementCapacity();
    if (capacity < n) {
      if (capacity == 0) capacity = 16;
      while (capacity < n) capacity *= 2;
      const int64_t bytes = capacity * kWidth;
      if (bytes > INT_MAX - 1) return kOutOfMemory;
      if (storage_.SetLengthZeroFill(static_cast<int>(bytes)) != kOk) return kOutOfMemory;
    }
    const int old = count_;
    count_ = n;
    for (int i = old; i < n; ++i) Set(i, fill_);
    return kOk;
  }

  // Appends value in a new last slot. 0 or 200.
  int Append(T value) {
    if (count_ < ElementCapacity()) {
      std::memcpy(storage_.MutableData() + static_cast<std::size_t>(count_) * kWidth, &value, kWidth);
      ++count_;
      return kOk;
    }
    if (count_ == INT_MAX) return kOutOfMemory;
    int rc = SetCount(count_ + 1);
    if (rc != kOk) return rc;
    return Set(count_ - 1, value);
  }

  // Appends every value of other in order. 0, or 200 with this array
  // unchanged.
  int AppendAll(const PodArray& other) {
    const int old = count_;
    const int added = other.count_;
    if (added > INT_MAX - old) return kOutOfMemory;
    int rc = SetCount(old + added);
    if (rc != kOk) return rc;
    std::memmove(storage_.MutableData() + static_cast<std::size_t>(old) * kWidth, other.storage_.Data(),
                 static_cast<std::size_t>(added) * kWidth);
    return kOk;
  }

  // Moves the values after slot i down by one and decrements the count;
  // 432 when i is out of range.
  int RemoveAt(int i) {
    if (i < 0 || i >= count_) return kArrayIndexOutOfRange;
    char* base = storage_.MutableData();
    std::memmove(base + static_cast<std::size_t>(i) * kWidth, base + static_cast<std::size_t>(i + 1) * kWidth,
                 static_cast<std::size_t>(count_ - i - 1) * kWidth);
    --count_;
    return kOk;
  }

  // Copies the storage, the fill value and the count. 0, or 200 with this
  // array unchanged.
  int CopyFrom(const PodArray& other) {
    if (&other == this) return kOk;
    int rc = storage_.CopyFrom(other.storage_);
    if (rc != kOk) return rc;
    fill_ = other.fill_;
    count_ = other.count_;
    return kOk;
  }

  // Count 0 and the storage cleared (wiped with "ZeroMemory").
  int Clear() {
    count_ = 0;
    return storage_.Clear();
  }

 private:
  static constexpr int64_t kWidth = static_cast<int64_t>(sizeof(T));

  InlineString<99> storage_;
  T fill_;
  int32_t count_ = 0;
};

}  // namespace velquor

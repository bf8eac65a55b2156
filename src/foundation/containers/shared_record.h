// MakeSharedRecord<T>(): a std::shared_ptr to a new default T, made without
// the throwing operator new. std::make_shared and the shared_ptr
// constructors take their shared count from operator new, which ends the
// process in this library (built without exceptions) when memory runs out;
// here the T and its count are two blocks from AllocateBlock, both taken
// before the shared_ptr is made, so that running out gives null instead.
// The T's storage is wiped and freed when the last shared_ptr lets it go
// (records shared this way hold keys and passwords); the count's block stays
// while weak_ptrs to it do.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

#include "foundation/core/memory.h"

namespace velquor {
namespace shared_record_detail {

// The block a shared count takes: its vtable pointer, two counters, the
// pointer, and the allocator below (the deleter is empty). Checked at compile
// time against the standard library's own count type in allocate().
constexpr std::size_t kCountBlockSize = 6 * sizeof(void*);

template <class T>
struct WipingDelete {
  void operator()(T* record) const noexcept {
    record->~T();
    SecureZero(record, sizeof(T));
    FreeBlock(record, sizeof(T));
  }
};

// Hands the shared_ptr constructor the one block reserved for the count
// before the call (the constructor asks for one object, once) and frees it
// with the size it was reserved at.
template <class U>
struct ReservedCountAllocator {
  using value_type = U;
  void* block;

  explicit ReservedCountAllocator(void* reserved) noexcept : block(reserved) {}
  template <class V>
  ReservedCountAllocator(const ReservedCountAllocator<V>& other) noexcept : block(other.block) {}

  U* allocate(std::size_t) noexcept {
    static_assert(sizeof(U) <= kCountBlockSize && alignof(U) <= alignof(std::max_align_t),
                  "the shared count does not fit the block reserved for it");
    return static_cast<U*>(block);
  }
  void deallocate(U* count, std::size_t) noexcept { FreeBlock(count, kCountBlockSize); }

  template <class V>
  bool operator==(const ReservedCountAllocator<V>& other) const noexcept {
    return block == other.block;
  }
};

}  // namespace shared_record_detail

// A shared new default T; null when memory runs out.
template <class T>
std::shared_ptr<T> MakeSharedRecord() {
  static_assert(alignof(T) <= alignof(std::max_align_t), "shared records have malloc's alignment at most");
  void* storage = AllocateBlock(sizeof(T));
  if (storage == nullptr) return nullptr;
  void* count = AllocateBlock(shared_record_detail::kCountBlockSize);
  if (count == nullptr) {
    FreeBlock(storage, sizeof(T));
    return nullptr;
  }
  return std::shared_ptr<T>(new (storage) T(), shared_record_detail::WipingDelete<T>{},
                            shared_record_detail::ReservedCountAllocator<T>(count));
}

}  // namespace velquor

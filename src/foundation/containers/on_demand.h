// OnDemand<T>: one owned T that is made only when first asked for (Make)
// and can be given back (Release), so that an object with many optional
// parts holds storage only for the parts it uses. The storage comes from
// AllocateBlock and is wiped after the T is destroyed, since the parts held
// this way are often key schedules.
#pragma once

#include <cstddef>
#include <new>

#include "foundation/core/memory.h"

namespace velquor {

template <class T>
class OnDemand {
  // AllocateBlock gives malloc's alignment; a more aligned T would not fit.
  static_assert(alignof(T) <= alignof(std::max_align_t), "OnDemand holds types of malloc's alignment at most");

 public:
  OnDemand() = default;
  OnDemand(const OnDemand&) = delete;
  OnDemand& operator=(const OnDemand&) = delete;
  ~OnDemand() { Release(); }

  // The T, made (default-constructed) when there is none yet; null when
  // memory runs out.
  T* Make() {
    if (object_ == nullptr) {
      void* block = AllocateBlock(sizeof(T));
      if (block != nullptr) object_ = new (block) T();
    }
    return object_;
  }
  // Destroys the T, wipes and frees its storage; nothing when there is none.
  void Release() {
    if (object_ == nullptr) return;
    object_->~T();
    SecureZero(object_, sizeof(T));
    FreeBlock(object_, sizeof(T));
    object_ = nullptr;
  }

  bool Exists() const { return object_ != nullptr; }
  // The T made earlier (null when none was).
  T* Get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }

 private:
  T* object_ = nullptr;
};

}  // namespace velquor

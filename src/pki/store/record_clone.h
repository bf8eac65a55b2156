// The Clone operation of the store records: a new default record holding a
// CopyFrom copy of the source.
#pragma once

#include <new>

#include "foundation/containers/owned_element.h"

namespace velquor {

// A new T with CopyFrom(source) applied, owned by the caller; null when memory
// runs out or the copy fails.
template <class T>
T* CloneByCopy(const T& source) {
  T* copy = new (std::nothrow) T();
  if (copy == nullptr) return nullptr;
  if (copy->CopyFrom(source) != 0) {
    DeleteOwned(copy);
    return nullptr;
  }
  return copy;
}

}  // namespace velquor

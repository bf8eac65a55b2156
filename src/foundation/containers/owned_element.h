// Deleting the elements that the owning containers created themselves, and
// making the clones that they hold.
#pragma once

#include <new>
#include <type_traits>

namespace velquor {

// Deletes an element that was created as exactly a T. The library's string
// types are polymorphic (their wipe query is virtual) without a virtual
// destructor; since the static type here is always the dynamic type, such an
// element is destroyed directly instead of through a delete expression that
// would rely on a virtual destructor. Null does nothing.
template <class T>
void DeleteOwned(T* element) {
  if (element == nullptr) return;
  if constexpr (std::is_polymorphic_v<T> && !std::has_virtual_destructor_v<T>) {
    element->T::~T();  // qualified: the static type is the dynamic type
    ::operator delete(static_cast<void*>(element));
  } else {
    delete element;
  }
}

// A new default T with CopyFrom(source) applied, owned by the caller; null
// when memory runs out or the copy fails. The Clone operation of the records
// that the containers hold.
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

// Deleting the elements that the owning containers created themselves.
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
    element->~T();
    ::operator delete(static_cast<void*>(element));
  } else {
    delete element;
  }
}

}  // namespace velquor

// AnswerStore: the copies of the string and byte answers that Get hands to a
// host. Each property (and each index of an indexed property) has its own
// copy, so a returned pointer stays valid until that same property, at that
// index, is read again, or the component object is destroyed; no other read
// and no engine change can overwrite or free it. An answer equal to the held
// copy keeps the copy, and with it the pointer.
#pragma once

#include "foundation/containers/lazy_pointer_array.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

class AnswerStore {
 public:
  // slots: the number of properties (rows of the component's table).
  explicit AnswerStore(int slots) : slots_(slots) {}
  AnswerStore(const AnswerStore&) = delete;
  AnswerStore& operator=(const AnswerStore&) = delete;

  // Holds length bytes of data (and a NUL after them) as the answer of
  // property row `slot` at `index` (-1 for a property without index).
  // Returns the held copy, or NULL when memory runs out.
  const char* Hold(int slot, int index, const char* data, int length);

 private:
  struct Slot {
    ByteString plain;                  // the answer of a property without index
    LazyPointerArray<ByteString> byIndex;  // one answer per index read
  };

  int slots_;
  LazyPointerArray<Slot> rows_;
};

}  // namespace velquor

// AnswerStore: the copies of the string and byte answers that Get hands to a
// host. Each property (and each index of an indexed property) has its own
// copy, so a returned pointer stays valid until that same property, at that
// index, is read again, or the component object is destroyed; no other read
// and no engine change can overwrite or free it. A copy is rewritten in
// place while the next answer fits its block, so an answer equal to the held
// copy keeps the copy, and with it the pointer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velquor {

class AnswerStore {
 public:
  // slots: the number of properties (rows of the component's table).
  explicit AnswerStore(int slots) : slots_(slots) {}
  AnswerStore(const AnswerStore&) = delete;
  AnswerStore& operator=(const AnswerStore&) = delete;
  ~AnswerStore();

  // Holds length bytes of data (and a NUL after them) as the answer of
  // property row `slot` at `index` (-1 for a property without index).
  // Returns the held copy, or NULL when memory runs out. An answer that fits
  // the block held for its slot is copied here, inline.
  const char* Hold(int slot, int index, const char* data, int length) {
    if (rows_ != nullptr && slot >= 0 && slot < slots_ && length >= 0) {
      Row& row = rows_[slot];
      Held* held = index < 0 ? &row.plain : index < row.count ? &row.byIndex[index] : nullptr;
      if (held != nullptr && length < held->capacity) {
        __builtin_memmove(held->data, data, static_cast<std::size_t>(length));
        held->data[length] = 0;
        return held->data;
      }
    }
    return HoldNew(slot, index, data, length);
  }

 private:
  // One answer: a heap block of capacity bytes holding it and a NUL.
  struct Held {
    char* data;
    int32_t capacity;
  };
  // The answers of one row: the one without index, and one per index read
  // (a table of count, grown by doubling; the blocks stay where they are).
  struct Row {
    Held plain;
    Held* byIndex;
    int32_t count;
  };
  // Hold for an answer that needs a block (or a table) first.
  const char* HoldNew(int slot, int index, const char* data, int length);
  // A block for an answer that does not fit the held one, the answer in it.
  static bool Grow(Held& held, const char* data, int length);
  static void Release(Held& held);

  int slots_;
  Row* rows_ = nullptr;  // slots_ rows, made by the first Hold
};

}  // namespace velquor

#include "foundation/frame/answer_store.h"

#include <cstring>

namespace velquor {

const char* AnswerStore::Hold(int slot, int index, const char* data, int length) {
  if (slot < 0 || slot >= slots_ || length < 0) return nullptr;
  if (rows_.Count() < slots_ && rows_.Resize(slots_) != kOk) return nullptr;
  Slot* row = rows_.At(slot);
  if (row == nullptr) return nullptr;
  ByteString* held = &row->plain;
  if (index >= 0) {
    if (index >= row->byIndex.Count() && row->byIndex.Resize(index + 1) != kOk) return nullptr;
    held = row->byIndex.At(index);
    if (held == nullptr) return nullptr;
  }
  const bool same = held->Length() == length && (length == 0 || std::memcmp(held->Data(), data, length) == 0);
  if (!same && held->Assign(data, length) != kOk) return nullptr;
  return held->Data();
}

}  // namespace velquor

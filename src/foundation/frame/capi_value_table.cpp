// Slots of by-reference string event arguments.
#include "foundation/frame/capi_value_table.h"

#include <cstring>
#include <new>

#include "foundation/core/memory.h"
#include "foundation/core/process_flags.h"
#include "foundation/core/result_codes.h"

namespace velquor {

namespace {

void FreeOwned(CapiValueSlot* slot) {
  if ((slot->owned & 1u) != 0 && slot->text != nullptr) {
    if (ZeroMemoryFlag()) SecureZero(slot->text, slot->ownedSize);
    FreeBlock(slot->text, slot->ownedSize);
  }
  slot->owned = 0;
  slot->ownedSize = 0;
  slot->text = nullptr;
}

}  // namespace

const char* SlotText(const CapiValueSlot* slot) { return slot != nullptr ? slot->text : nullptr; }

void SlotPointAt(CapiValueSlot* slot, const char* text) {
  if (slot == nullptr || text == slot->text) return;
  FreeOwned(slot);
  slot->text = const_cast<char*>(text);
}

int SlotTakeCopy(CapiValueSlot* slot, const char* text) {
  if (slot == nullptr || text == slot->text) return kOk;
  char* copy = nullptr;
  std::size_t size = 0;
  if (text != nullptr) {
    size = std::strlen(text) + 1;
    copy = static_cast<char*>(AllocateBlock(size));
    if (copy == nullptr) return kOutOfMemory;
    std::memcpy(copy, text, size);
  }
  FreeOwned(slot);
  slot->text = copy;
  slot->owned = copy != nullptr ? 1u : 0u;
  slot->ownedSize = size;
  return kOk;
}

CapiValueTable::CapiValueTable(int count)
    : count_(count < 0 ? 0 : (count > kMaxEventArgs ? kMaxEventArgs : count)) {}

CapiValueTable::~CapiValueTable() { Clear(); }

CapiValueSlot* CapiValueTable::CreateSlot(int index, int codePage) {
  void* block = AllocateBlock(sizeof(CapiValueSlot));
  if (block == nullptr) return nullptr;
  CapiValueSlot* slot = new (block) CapiValueSlot{codePage, 0, nullptr, 0};
  slots_[index] = slot;
  return slot;
}

int CapiValueTable::SetSlotAnew(int index, int codePage, char* text) {
  if (index < 0 || index >= count_) return kFailed;
  CapiValueSlot* slot = slots_[index];
  if (slot == nullptr) {
    slot = CreateSlot(index, codePage);
    if (slot == nullptr) return kOutOfMemory;
  }
  slot->codePage = codePage;
  SlotPointAt(slot, text);
  return kOk;
}

void CapiValueTable::Clear() {
  for (int i = 0; i < kMaxEventArgs; ++i) {
    CapiValueSlot* slot = slots_[i];
    if (slot == nullptr) continue;
    FreeOwned(slot);
    FreeBlock(slot, sizeof(CapiValueSlot));
    slots_[i] = nullptr;
  }
}

}  // namespace velquor

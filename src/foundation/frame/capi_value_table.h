// By-reference string arguments of events. Each such argument travels to the
// host as a pointer to a CapiValueSlot, which the host reads and writes with
// Velquor_EvtStr; the component object keeps one slot per argument position
// in its CapiValueTable.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/frame/event_interface.h"

namespace velquor {

struct CapiValueSlot {
  int32_t codePage;       // the engine's CodePage when the slot was last filled
  uint32_t owned;         // bit 0: text is a copy that the slot allocated and frees
  char* text;
  std::size_t ownedSize;  // size of the owned copy's block
};

// Velquor_EvtStr operations on one slot (a NULL slot does nothing).
// Returns the slot's text (NULL for a NULL slot).
const char* SlotText(const CapiValueSlot* slot);
// Points the slot at text (not owned), freeing an owned copy, unless text is
// already the slot's pointer.
void SlotPointAt(CapiValueSlot* slot, const char* text);
// Gives the slot its own copy of text (NULL: no text), freeing an owned copy,
// unless text is already the slot's pointer. 0, or 200 when no memory is left
// (the slot is then unchanged).
int SlotTakeCopy(CapiValueSlot* slot, const char* text);

class CapiValueTable {
 public:
  // count: the largest number of by-reference string arguments of any event
  // of the component (at most kMaxEventArgs).
  explicit CapiValueTable(int count);
  ~CapiValueTable();
  CapiValueTable(const CapiValueTable&) = delete;
  CapiValueTable& operator=(const CapiValueTable&) = delete;

  int Count() const { return count_; }
  // -1 outside 0..count-1. An existing slot takes text (not owned) unless it
  // already holds that pointer; a missing slot is created with codePage and
  // text. 0, or 200 when the slot cannot be created.
  // Inline: an event refills the same slot with the same text most times.
  int SetSlot(int index, int codePage, char* text) {
    if (index >= 0 && index < count_ && slots_[index] != nullptr && slots_[index]->text == text) {
      slots_[index]->codePage = codePage;
      return 0;
    }
    return SetSlotAnew(index, codePage, text);
  }
  // NULL outside the table (or when no memory is left); creates an empty slot
  // on first use.
  CapiValueSlot* GetSlot(int index, int codePage) {
    if (index < 0 || index >= count_) return nullptr;
    return slots_[index] != nullptr ? slots_[index] : CreateSlot(index, codePage);
  }
  // Frees every slot and every owned copy.
  void Clear();

 private:
  CapiValueSlot* CreateSlot(int index, int codePage);
  int SetSlotAnew(int index, int codePage, char* text);

  int count_;
  CapiValueSlot* slots_[kMaxEventArgs] = {};
};

}  // namespace velquor

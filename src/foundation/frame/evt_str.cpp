// Velquor_EvtStr: the host's access to a by-reference string argument of an event.
#include "foundation/frame/capi_value_table.h"
#include "velquor/common.h"

extern "C" VELQUOR_API void* Velquor_EvtStr(void* slot, int op, const char* text) {
  auto* s = static_cast<velquor::CapiValueSlot*>(slot);
  if (s == nullptr) return nullptr;
  switch (op) {
    case 0:
      return const_cast<char*>(velquor::SlotText(s));
    case 1:
      velquor::SlotPointAt(s, text);
      return nullptr;
    case 2:
      velquor::SlotTakeCopy(s, text);
      return nullptr;
    default:
      return nullptr;
  }
}

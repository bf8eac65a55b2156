// XmlNameTable: adding pairs, resets.
#include "xml/xml_name_table.h"

namespace velquor {

XmlNameTable::~XmlNameTable() { Clear(true); }

int XmlNameTable::Add(const char* name, uint32_t nameLength, const char* value, uint32_t valueLength) {
  if (count_ >= kSlots) return kOutOfMemory;
  const uint32_t start = static_cast<uint32_t>(storage_.Length());
  if (static_cast<uint64_t>(nameLength) + valueLength > 0x7FFFFF00u) return kOutOfMemory;
  char* at = storage_.Extend(nameLength + valueLength + 2);
  if (at == nullptr) return kOutOfMemory;
  XmlScratch::Copy(at, name, nameLength);
  at[nameLength] = 0;
  XmlScratch::Copy(at + nameLength + 1, value, valueLength);
  at[nameLength + 1 + valueLength] = 0;
  entries_[count_] = Entry{start, nameLength, start + nameLength + 1, valueLength};
  ++count_;
  return kOk;
}

void XmlNameTable::Clear(bool release) {
  count_ = 0;
  if (!release) {
    storage_.Clear();
    return;
  }
  storage_.Release();
}

}  // namespace velquor

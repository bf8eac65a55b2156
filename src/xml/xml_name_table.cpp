// XmlNameTable: adding pairs, the per-slot text buffers, resets.
#include "xml/xml_name_table.h"

#include <new>

namespace velquor {

XmlNameTable::~XmlNameTable() { Clear(true); }

int XmlNameTable::Add(const char* name, uint32_t nameLength, const char* value, uint32_t valueLength) {
  if (count_ >= kSlots) return kOutOfMemory;
  const uint32_t start = static_cast<uint32_t>(storage_.Length());
  const char nul = 0;
  if (storage_.AppendBytes(name, static_cast<int>(nameLength)) != kOk || storage_.AppendBytes(&nul, 1) != kOk ||
      storage_.AppendBytes(value, static_cast<int>(valueLength)) != kOk || storage_.AppendBytes(&nul, 1) != kOk) {
    storage_.Truncate(start);
    return kOutOfMemory;
  }
  entries_[count_] = Entry{start, nameLength, start + nameLength + 1};
  if (texts_[count_] != nullptr) texts_[count_]->Clear();
  ++count_;
  return kOk;
}

ByteString* XmlNameTable::GetText(uint32_t i) {
  if (i >= count_) return nullptr;
  if (texts_[i] == nullptr) texts_[i] = new (std::nothrow) ByteString();
  return texts_[i];
}

void XmlNameTable::Clear(bool release) {
  count_ = 0;
  if (!release) {
    storage_.Clear();
    return;
  }
  storage_.Release();
  for (ByteString*& text : texts_) {
    delete text;
    text = nullptr;
  }
}

}  // namespace velquor

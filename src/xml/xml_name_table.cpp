// XmlNameTable: destruction and resets.
#include "xml/xml_name_table.h"

namespace velquor {

XmlNameTable::~XmlNameTable() { Clear(true); }

void XmlNameTable::Clear(bool release) {
  count_ = 0;
  if (!release) {
    storage_.Clear();
    return;
  }
  storage_.Release();
}

}  // namespace velquor

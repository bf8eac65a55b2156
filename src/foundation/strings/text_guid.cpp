// GUID text: 8-4-4-4-12 lower-case hex without braces, and its reading.
#include <cstdio>
#include <cstring>

#include "foundation/strings/text_utils.h"

namespace velquor {

void GuidToText(char* destination, const Guid& guid) {
  if (destination == nullptr) return;
  std::snprintf(destination, 37, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", guid.data1, guid.data2, guid.data3,
                guid.data4[0], guid.data4[1], guid.data4[2], guid.data4[3], guid.data4[4], guid.data4[5], guid.data4[6],
                guid.data4[7]);
}

// Fields of 8, 4, 4 and eight times 2 hex digits; other characters (dashes,
// braces) are skipped. Reading stops at the first field that the rest of the
// text cannot fill.
void GuidFromText(const char* text, Guid* guid) {
  if (guid == nullptr) return;
  std::memset(guid, 0, sizeof *guid);
  if (text == nullptr) return;
  static constexpr int kWidths[11] = {8, 4, 4, 2, 2, 2, 2, 2, 2, 2, 2};
  const char* p = text;
  for (int field = 0; field < 11; ++field) {
    uint32_t value = 0;
    int digits = 0;
    while (digits < kWidths[field] && *p != 0) {
      const int v = HexDigitValue(static_cast<unsigned char>(*p++));
      if (v < 0) continue;
      value = value * 16 + static_cast<uint32_t>(v);
      ++digits;
    }
    if (digits < kWidths[field]) return;
    if (field == 0) {
      guid->data1 = value;
    } else if (field == 1) {
      guid->data2 = static_cast<uint16_t>(value);
    } else if (field == 2) {
      guid->data3 = static_cast<uint16_t>(value);
    } else {
      guid->data4[field - 3] = static_cast<uint8_t>(value);
    }
  }
}

}  // namespace velquor

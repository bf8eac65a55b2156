// HeaderList: the header fields of the current message, names with values in
// arrival order, looked up by whole name without regard to ASCII case, with
// folded continuation lines joined to the field they continue; and a small
// buffer of numbered lines. Protocol engines take it as a second base class.
#pragma once

#include <cstdint>

#include "foundation/core/result_codes.h"
#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"

namespace velquor {

class HeaderList {
 public:
  HeaderList() = default;

  int HeaderCount() const { return pairs_.Count() / 2; }
  const char* HeaderName(int i) const { return pairs_.GetItem(2 * i); }
  const char* HeaderValue(int i) const { return pairs_.GetItem(2 * i + 1); }

  // A non-empty name appends a field (a null value is empty). An empty name
  // with a value continues the last field: a blank (when its value is not
  // empty) and the value are appended to it. Always 0; a field that cannot be
  // stored is dropped.
  int AddHeader(const char* name, const char* value);
  // The value of the first field of that name; "" when there is none.
  const char* GetHeader(const char* name) const;
  // 0 and value set to the first field of that name, or 172 (value untouched).
  int FindHeader(const char* name, ByteString& value) const;
  // 0, 432 for an index outside the fields, or 200.
  int SetHeaderName(int32_t i, const char* text);
  int SetHeaderValue(int32_t i, const char* text);
  // Appends the fields of a block of header lines (ended by CR LF or LF). A
  // line that begins with a blank or tab continues the previous field; the
  // first empty line ends the block and nothing after it is read. 0 or 200.
  int ParseHeaders(const char* text);
  // Cuts the list after field count - 1 or appends fields with empty names
  // and values up to count; 0 or 200.
  // 435 for a count whose pairs the list cannot number (2 * count past int).
  int Resize(int count) {
    if (count > INT32_MAX / 2) return kNumberOutOfRange;
    return pairs_.Resize(count > 0 ? 2 * count : 0);
  }
  // Removes every field and empties the line buffer; 0.
  int Clear();
  void ClearLineBuffer() { lines_.Clear(); }
  // Appends n, TAB, text and CR LF to the line buffer; 0.
  int AppendNumberedLine(int32_t n, const char* text);
  const ShortString& LineBuffer() const { return lines_; }

 private:
  int IndexOfName(const char* name) const;

  PackedStringList pairs_;
  ShortString lines_;
};

}  // namespace velquor

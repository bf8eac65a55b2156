// DateTimeParser: reads an RFC 822 / RFC 5322 date ("Tue, 05 Mar 2024
// 07:08:09 +0200") and holds it as local time in the form
// MM/dd/yyyy HH:mm:ss. No process-wide state is used, so parsers on several
// threads do not disturb each other.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"

namespace velquor {

inline constexpr int kInvalidDateText = 303;

class DateTimeParser : public ByteString {
 public:
  DateTimeParser();

  // Empties the result and the error text.
  void Clear();
  // 0 with the local date and time as the text; 303 for a date that is not
  // valid or not representable; 200.
  int Parse(const char* text);
  const ByteString& ErrorText() const { return errorText_; }

  // The offset of a zone token in seconds east of UTC: 0 for a null token;
  // 303 with the error text "Invalid offset or timezone abbreviation." for a
  // token that is no zone. Military letters carry the signs RFC 822 gives them.
  int ZoneOffset(const char* token, int32_t& seconds);

 private:
  ByteString errorText_;
};

}  // namespace velquor

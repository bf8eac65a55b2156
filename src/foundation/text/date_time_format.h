// DateTimeFormat: stateless date operations. Formatting and parsing with a
// pattern (yyyy MM dd ddd HH hh mm ss fff tt zzz and quoted literals), compact
// timestamps (yyyyMMddHHmmss[.f]), and moves of millisecond times between UTC
// and local wall-clock time. Local time is that of the process's zone through
// the C time functions, at the offset in force at the time in question; the
// process's zone setting is never changed. A "local" millisecond value holds
// the local wall-clock time counted as if it were UTC.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"

namespace velquor {

class DateTimeFormat {
 public:
  // Formats the fields; "zzz" prints the local offset in force at that local
  // date and time. Returns 0.
  static int Format(ByteString& out, const char* pattern, int32_t year, int32_t month, int32_t day, int32_t hour,
                    int32_t minute, int32_t second, int32_t millis, int32_t weekday);
  static int FormatWithOffset(ByteString& out, const char* pattern, int32_t year, int32_t month, int32_t day,
                              int32_t hour, int32_t minute, int32_t second, int32_t millis, int32_t weekday,
                              int32_t offsetHours, int32_t offsetMinutes);
  // Formats the UTC date and time `days` days from now.
  static int FormatDaysFromNow(int32_t days, ByteString& out, const char* pattern);

  // 1 when the whole text matches the whole pattern, else 0. Null outputs are
  // skipped; fields the pattern does not mention are left unchanged. The
  // weekday reads 1 (Sunday) to 7; fraction holds the digits as an integer.
  static int ParsePattern(const char* text, const char* pattern, int32_t* year, int32_t* month, int32_t* day,
                          int32_t* hour, int32_t* minute, int32_t* second, int32_t* fraction, int32_t* weekday,
                          int32_t* offsetHours, int32_t* offsetMinutes);
  // Parses with the pattern into milliseconds since 1970 (UTC): with a zone in
  // the text the fields are read at that offset, else as local time. The
  // fraction counts as a decimal fraction of a second. Returns the parse result.
  static int ParseToMillis(const char* text, const char* pattern, int64_t* millis);
  // Reads yyyyMMddHHmmss with an optional '.' and fraction; 0 when the text
  // is shorter than 14 bytes, else 1.
  static int ParseCompactTimestamp(const char* text, int32_t* year, int32_t* month, int32_t* day, int32_t* hour,
                                   int32_t* minute, int32_t* second, int32_t* millis);

  // The UTC time whose local wall clock reads ms.
  static int64_t LocalMillisToUtc(int64_t ms);
  // The local wall-clock time of the UTC time ms.
  static int64_t UtcMillisToLocal(int64_t ms);
  // Read the fields as local time, add the shift, write back UTC fields.
  static void ShiftHours(int32_t& year, int32_t& month, int32_t& day, int32_t& hour, int32_t hours);
  static void ShiftMinutes(int32_t& year, int32_t& month, int32_t& day, int32_t& hour, int32_t& minute,
                           int32_t minutes);
  // Normalises local fields (month 13 is January of the next year, and so on)
  // and sets the weekday (0 Sunday). Returns 1.
  static int NormalizeFields(int32_t& year, int32_t& month, int32_t& day, int32_t& hour, int32_t& minute,
                             int32_t& second, int32_t& millis, int32_t& weekday);

  // Seconds since 1970 of a UTC civil date and time (any range, no process state).
  static int64_t CivilToSeconds(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute,
                                int64_t second);
};

}  // namespace velquor

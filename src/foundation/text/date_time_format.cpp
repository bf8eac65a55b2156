// Date patterns, compact timestamps and UTC / local conversions.
#include "foundation/text/date_time_format.h"

#include <cstring>
#include <ctime>

#include "foundation/text/date_zone_table.h"

namespace velquor {
namespace {

const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kWeekdayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

const char* const kFormatCodes[] = {"yy", "yyyy", "M", "MM", "MMM", "d",  "dd",  "ddd",  "h",      "hh",  "H",
                                    "HH", "m",    "mm", "s", "ss",  "tt", "a",   "fff", "ffff", "ffffff", "zzz"};
const char* const kParseCodes[] = {"yy", "yyyy", "M",  "MM", "MMM", "d",  "dd",  "ddd",  "h",      "hh",
                                   "H",  "HH",   "m",  "mm", "s",   "ss", "tt",  "zzz",  "f",      "ff",
                                   "fff", "ffff", "ffffff", "fffffffff"};

struct Token {
  const char* start;
  int length;
  bool quoted;
  ByteString literal;  // the text between the quotes
};

// Cuts the next token from *p; false at the end of the pattern.
bool NextToken(const char** p, Token& token) {
  const char* s = *p;
  if (*s == 0) return false;
  token.start = s;
  token.literal.Clear();
  if (*s == '\'') {
    token.quoted = true;
    const char* q = s + 1;
    while (*q != 0 && *q != '\'') {
      if (*q == '\\' && q[1] != 0) ++q;
      token.literal.AppendChar(*q);
      ++q;
    }
    if (*q == '\'') ++q;
    token.length = static_cast<int>(q - s);
  } else {
    token.quoted = false;
    const char* q = s;
    while (*q == *s) ++q;
    token.length = static_cast<int>(q - s);
  }
  *p = s + token.length;
  return true;
}

// The first code word that the run begins, or null.
template <std::size_t M>
const char* CodeOf(const Token& token, const char* const (&codes)[M]) {
  if (token.quoted) return nullptr;
  for (const char* code : codes) {
    if (std::strlen(code) >= static_cast<std::size_t>(token.length) &&
        std::strncmp(code, token.start, static_cast<std::size_t>(token.length)) == 0) {
      return code;
    }
  }
  return nullptr;
}

bool Is(const char* code, const char* word) { return code != nullptr && std::strcmp(code, word) == 0; }

int TwelveHour(int hour) {
  const int h = hour % 12;
  return h == 0 ? 12 : h;
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0 && ((a < 0) != (b < 0))) ? 1 : 0); }

// Local fields to seconds through mktime, daylight saving decided by the
// library for that date. Returns false when the C library cannot.
bool LocalToSeconds(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second,
                    int64_t* seconds, std::tm* result) {
  std::tm tm{};
  tm.tm_year = static_cast<int>(year - 1900);
  tm.tm_mon = static_cast<int>(month - 1);
  tm.tm_mday = static_cast<int>(day);
  tm.tm_hour = static_cast<int>(hour);
  tm.tm_min = static_cast<int>(minute);
  tm.tm_sec = static_cast<int>(second);
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1) && !(tm.tm_year == 69 && tm.tm_mon == 11 && tm.tm_mday == 31)) return false;
  *seconds = static_cast<int64_t>(t);
  if (result != nullptr) *result = tm;
  return true;
}

struct ParsedFields {
  int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, fraction = 0, weekday = 0;
  int32_t offsetHours = 0, offsetMinutes = 0;
  int fractionDigits = 0;
  bool haveHour = false, haveZone = false;
  int meridiem = 0;  // 1 AM, 2 PM
  bool set[10] = {};
};

enum FieldIndex { kYear, kMonth, kDay, kHour, kMinute, kSecond, kFraction, kWeekday, kOffsetH, kOffsetM };

class PatternParser {
 public:
  explicit PatternParser(const char* text) : p_(text) {}

  // Exactly n digits.
  bool Fixed(int n, int32_t* value) {
    int32_t v = 0;
    for (int i = 0; i < n; ++i) {
      if (p_[i] < '0' || p_[i] > '9') return false;
      v = v * 10 + (p_[i] - '0');
    }
    p_ += n;
    *value = v;
    return true;
  }
  // One or more digits, the first 1-9.
  bool Variable(int32_t* value) {
    if (*p_ < '1' || *p_ > '9') return false;
    return Digits(value);
  }
  // As Variable, but a first byte that is no digit reads 0 without consuming.
  bool VariableOrZero(int32_t* value) {
    if (*p_ == '0') return false;
    if (*p_ < '1' || *p_ > '9') {
      *value = 0;
      return true;
    }
    return Digits(value);
  }
  bool Literal(const char* s, int n) {
    if (n <= 0 || std::strncmp(p_, s, static_cast<std::size_t>(n)) != 0) return n <= 0;
    p_ += n;
    return true;
  }
  bool Zone(int32_t* hours, int32_t* minutes) {
    if (*p_ == '+' || *p_ == '-') {
      const bool negative = *p_ == '-';
      const char* save = p_;
      ++p_;
      int32_t h = 0, m = 0;
      if (!Fixed(2, &h)) return Restore(save);
      if (*p_ == ':') ++p_;
      if (!Fixed(2, &m) || h > 23 || m > 59) return Restore(save);
      *hours = negative ? -h : h;
      *minutes = negative ? -m : m;
      return true;
    }
    const ZoneAbbreviation* zone = MatchZoneAbbreviation(p_);
    if (zone == nullptr) return false;
    p_ += std::strlen(zone->name);
    *hours = zone->offsetMinutes / 60;
    *minutes = zone->offsetMinutes % 60;
    return true;
  }
  const char* Rest() const { return p_; }
  void Skip(int n) { p_ += n; }

 private:
  bool Digits(int32_t* value) {
    int64_t v = 0;
    int n = 0;
    while (*p_ >= '0' && *p_ <= '9') {
      if (v < 100000000) v = v * 10 + (*p_ - '0');
      ++p_;
      ++n;
    }
    *value = static_cast<int32_t>(v);
    return n > 0;
  }
  bool Restore(const char* save) {
    p_ = save;
    return false;
  }
  const char* p_;
};

// Parses into f; true when the pattern is used up and the whole text matched.
bool ParseFields(const char* text, const char* pattern, ParsedFields& f) {
  if (text == nullptr) text = "";
  if (pattern == nullptr) pattern = "";
  PatternParser in(text);
  Token token;
  const char* pp = pattern;
  bool ok = true;
  while (ok && NextToken(&pp, token)) {
    if (token.quoted) {
      ok = in.Literal(token.start, token.length) || in.Literal(token.literal.Data(), token.literal.Length());
      continue;
    }
    const char* code = CodeOf(token, kParseCodes);
    int32_t v = 0;
    if (Is(code, "yy")) {
      ok = in.Fixed(2, &v);
      f.year = v < 50 ? 2000 + v : 1900 + v;
      f.set[kYear] = true;
    } else if (Is(code, "yyyy")) {
      ok = in.Fixed(4, &f.year);
      f.set[kYear] = true;
    } else if (Is(code, "M") || Is(code, "MM")) {
      ok = (code[1] == 0 ? in.Variable(&v) : in.Fixed(2, &v)) && v >= 1 && v <= 12;
      f.month = v;
      f.set[kMonth] = true;
    } else if (Is(code, "d") || Is(code, "dd")) {
      ok = (code[1] == 0 ? in.Variable(&v) : in.Fixed(2, &v)) && v >= 1 && v <= 31;
      f.day = v;
      f.set[kDay] = true;
    } else if (Is(code, "MMM")) {
      ok = false;
      for (int i = 0; i < 12 && !ok; ++i) {
        if (std::strncmp(in.Rest(), kMonthNames[i], 3) == 0) {
          f.month = i + 1;
          f.set[kMonth] = true;
          in.Skip(3);
          ok = true;
        }
      }
    } else if (Is(code, "ddd")) {
      ok = false;
      for (int i = 0; i < 7 && !ok; ++i) {
        if (std::strncmp(in.Rest(), kWeekdayNames[i], 3) == 0) {
          f.weekday = i + 1;
          f.set[kWeekday] = true;
          in.Skip(3);
          ok = true;
        }
      }
    } else if (Is(code, "h") || Is(code, "hh") || Is(code, "H") || Is(code, "HH")) {
      // The 12-hour clock reads 1 to 12 (12 AM is midnight).
      const int max = code[0] == 'h' ? 12 : 23;
      ok = (code[1] == 0 ? in.VariableOrZero(&v) : in.Fixed(2, &v)) && v <= max;
      f.hour = v;
      f.haveHour = true;
      f.set[kHour] = true;
    } else if (Is(code, "m") || Is(code, "mm") || Is(code, "s") || Is(code, "ss")) {
      ok = (code[1] == 0 ? in.VariableOrZero(&v) : in.Fixed(2, &v)) && v <= 59;
      if (code[0] == 'm') {
        f.minute = v;
        f.set[kMinute] = true;
      } else {
        f.second = v;
        f.set[kSecond] = true;
      }
    } else if (Is(code, "tt")) {
      if (in.Literal("AM", 2)) {
        f.meridiem = 1;
      } else if (in.Literal("PM", 2)) {
        f.meridiem = 2;
      } else {
        ok = false;
      }
    } else if (Is(code, "zzz")) {
      ok = in.Zone(&f.offsetHours, &f.offsetMinutes);
      f.haveZone = ok;
      f.set[kOffsetH] = f.set[kOffsetM] = true;
    } else if (code != nullptr && code[0] == 'f') {
      const int digits = static_cast<int>(std::strlen(code));
      ok = in.Fixed(digits, &f.fraction);
      f.fractionDigits = digits;
      f.set[kFraction] = true;
    } else {
      ok = in.Literal(token.start, token.length);
    }
  }
  if (f.meridiem != 0) {
    if (f.meridiem == 1 && f.hour == 12) f.hour = 0;
    if (f.meridiem == 2 && f.hour < 12) f.hour += 12;
    f.set[kHour] = true;
  }
  return ok && *pp == 0 && *in.Rest() == 0;
}

int DigitField(const char* p, int n) {
  int v = 0;
  for (int i = 0; i < n && p[i] >= '0' && p[i] <= '9'; ++i) v = v * 10 + (p[i] - '0');
  return v;
}

}  // namespace

int64_t DateTimeFormat::CivilToSeconds(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute,
                                       int64_t second) {
  // Months outside 1-12 carry into the year.
  year += FloorDiv(month - 1, 12);
  month = month - 1 - FloorDiv(month - 1, 12) * 12 + 1;
  const int64_t y = month <= 2 ? year - 1 : year;
  const int64_t era = FloorDiv(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t mp = (month + 9) % 12;
  const int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days = era * 146097 + doe - 719468;
  return days * 86400 + hour * 3600 + minute * 60 + second;
}

int DateTimeFormat::Format(ByteString& out, const char* pattern, int32_t year, int32_t month, int32_t day,
                           int32_t hour, int32_t minute, int32_t second, int32_t millis, int32_t weekday) {
  int32_t offsetHours = 0, offsetMinutes = 0;
  if (pattern != nullptr && std::strstr(pattern, "zzz") != nullptr) {
    // The offset in force at that local date and time, not today's.
    int64_t seconds = 0;
    std::tm tm{};
    if (LocalToSeconds(year, month, day, hour, minute, second, &seconds, &tm)) {
      const long gmtoff = tm.tm_gmtoff;
      offsetHours = static_cast<int32_t>(gmtoff / 3600);
      offsetMinutes = static_cast<int32_t>((gmtoff % 3600) / 60);
    }
  }
  return FormatWithOffset(out, pattern, year, month, day, hour, minute, second, millis, weekday, offsetHours,
                          offsetMinutes);
}

int DateTimeFormat::FormatWithOffset(ByteString& out, const char* pattern, int32_t year, int32_t month, int32_t day,
                                     int32_t hour, int32_t minute, int32_t second, int32_t millis, int32_t weekday,
                                     int32_t offsetHours, int32_t offsetMinutes) {
  ByteString text;
  Token token;
  const char* pp = pattern != nullptr ? pattern : "";
  while (NextToken(&pp, token)) {
    if (token.quoted) {
      if (token.length >= 3) text.AppendString(token.literal);
      continue;
    }
    const char* code = CodeOf(token, kFormatCodes);
    if (Is(code, "yy")) {
      text.AppendFormat("%02d", (year % 100 + 100) % 100);
    } else if (Is(code, "yyyy")) {
      text.AppendFormat("%04d", year);
    } else if (Is(code, "M")) {
      text.AppendInt(month);
    } else if (Is(code, "MM")) {
      text.AppendFormat("%02d", month);
    } else if (Is(code, "MMM") && month >= 1 && month <= 12) {
      text.AppendText(kMonthNames[month - 1]);
    } else if (Is(code, "d")) {
      text.AppendInt(day);
    } else if (Is(code, "dd")) {
      text.AppendFormat("%02d", day);
    } else if (Is(code, "ddd") && weekday >= 0 && weekday <= 6) {
      text.AppendText(kWeekdayNames[weekday]);
    } else if (Is(code, "h")) {
      text.AppendInt(TwelveHour(hour));
    } else if (Is(code, "hh")) {
      text.AppendFormat("%02d", TwelveHour(hour));
    } else if (Is(code, "H")) {
      text.AppendInt(hour);
    } else if (Is(code, "HH")) {
      text.AppendFormat("%02d", hour);
    } else if (Is(code, "m")) {
      text.AppendInt(minute);
    } else if (Is(code, "mm")) {
      text.AppendFormat("%02d", minute);
    } else if (Is(code, "s")) {
      text.AppendInt(second);
    } else if (Is(code, "ss")) {
      text.AppendFormat("%02d", second);
    } else if (Is(code, "tt") || Is(code, "a")) {
      text.AppendText(hour < 12 ? "AM" : "PM");
    } else if (Is(code, "fff") || Is(code, "ffff") || Is(code, "ffffff")) {
      text.AppendFormat("%03d", millis);
      if (Is(code, "ffff")) text.AppendChar('0');
      if (Is(code, "ffffff")) text.AppendText("000");
    } else if (Is(code, "zzz")) {
      const bool negative = offsetHours < 0 || offsetMinutes < 0;
      text.AppendFormat("%c%02d:%02d", negative ? '-' : '+', offsetHours < 0 ? -offsetHours : offsetHours,
                        offsetMinutes < 0 ? -offsetMinutes : offsetMinutes);
    } else {
      text.AppendBytes(token.start, token.length);
    }
  }
  return out.Assign(text.Data(), text.Length());
}

int DateTimeFormat::FormatDaysFromNow(int32_t days, ByteString& out, const char* pattern) {
  const std::time_t t = std::time(nullptr) + static_cast<std::time_t>(days) * 86400;
  std::tm tm{};
  if (gmtime_r(&t, &tm) == nullptr) return out.Assign("");
  return FormatWithOffset(out, pattern, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                          tm.tm_sec, 0, -1, 0, 0);
}

int DateTimeFormat::ParsePattern(const char* text, const char* pattern, int32_t* year, int32_t* month, int32_t* day,
                                 int32_t* hour, int32_t* minute, int32_t* second, int32_t* fraction,
                                 int32_t* weekday, int32_t* offsetHours, int32_t* offsetMinutes) {
  ParsedFields f;
  const bool ok = ParseFields(text, pattern, f);
  int32_t* outs[10] = {year, month, day, hour, minute, second, fraction, weekday, offsetHours, offsetMinutes};
  const int32_t values[10] = {f.year,     f.month,   f.day,         f.hour,       f.minute,
                              f.second,   f.fraction, f.weekday,    f.offsetHours, f.offsetMinutes};
  for (int i = 0; i < 10; ++i) {
    if (outs[i] != nullptr && f.set[i]) *outs[i] = values[i];
  }
  return ok ? 1 : 0;
}

int DateTimeFormat::ParseToMillis(const char* text, const char* pattern, int64_t* millis) {
  ParsedFields f;
  const bool ok = ParseFields(text, pattern, f);
  int64_t fractionMillis = f.fraction;
  for (int d = f.fractionDigits; d < 3; ++d) fractionMillis *= 10;
  for (int d = f.fractionDigits; d > 3; --d) fractionMillis /= 10;
  int64_t seconds = 0;
  if (f.haveZone) {
    seconds = CivilToSeconds(f.year, f.month, f.day, f.hour, f.minute, f.second) -
              (static_cast<int64_t>(f.offsetHours) * 3600 + static_cast<int64_t>(f.offsetMinutes) * 60);
  } else if (!LocalToSeconds(f.year, f.month, f.day, f.hour, f.minute, f.second, &seconds, nullptr)) {
    seconds = CivilToSeconds(f.year, f.month, f.day, f.hour, f.minute, f.second);
  }
  if (millis != nullptr) *millis = seconds * 1000 + fractionMillis;
  return ok ? 1 : 0;
}

int DateTimeFormat::ParseCompactTimestamp(const char* text, int32_t* year, int32_t* month, int32_t* day,
                                          int32_t* hour, int32_t* minute, int32_t* second, int32_t* millis) {
  if (text == nullptr || std::strlen(text) < 14) return 0;
  const std::size_t n = std::strlen(text);
  if (year) *year = DigitField(text, 4);
  if (month) *month = DigitField(text + 4, 2);
  if (day) *day = DigitField(text + 6, 2);
  if (hour) *hour = DigitField(text + 8, 2);
  if (minute) *minute = DigitField(text + 10, 2);
  if (second) *second = DigitField(text + 12, 2);
  if (millis) {
    *millis = 0;
    if (n >= 16 && text[14] == '.') {
      int64_t v = 0;
      for (const char* p = text + 15; *p >= '0' && *p <= '9'; ++p) {
        if (v < 100000000) v = v * 10 + (*p - '0');
      }
      *millis = static_cast<int32_t>(v);
    }
  }
  return 1;
}

int64_t DateTimeFormat::LocalMillisToUtc(int64_t ms) {
  const int64_t seconds = FloorDiv(ms, 1000);
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (gmtime_r(&t, &tm) == nullptr) return ms;
  int64_t utc = 0;
  if (!LocalToSeconds(tm.tm_year + 1900LL, tm.tm_mon + 1LL, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, &utc,
                      nullptr)) {
    return ms;
  }
  return utc * 1000 + (ms - seconds * 1000);
}

int64_t DateTimeFormat::UtcMillisToLocal(int64_t ms) {
  const int64_t seconds = FloorDiv(ms, 1000);
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return ms;
  const int64_t local =
      CivilToSeconds(tm.tm_year + 1900LL, tm.tm_mon + 1LL, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return local * 1000 + (ms - seconds * 1000);
}

void DateTimeFormat::ShiftHours(int32_t& year, int32_t& month, int32_t& day, int32_t& hour, int32_t hours) {
  int32_t minute = 0;
  ShiftMinutes(year, month, day, hour, minute, hours * 60);
}

void DateTimeFormat::ShiftMinutes(int32_t& year, int32_t& month, int32_t& day, int32_t& hour, int32_t& minute,
                                  int32_t minutes) {
  int64_t seconds = 0;
  if (!LocalToSeconds(year, month, day, hour, minute, 0, &seconds, nullptr)) return;
  const std::time_t t = static_cast<std::time_t>(seconds + static_cast<int64_t>(minutes) * 60);
  std::tm tm{};
  if (gmtime_r(&t, &tm) == nullptr) return;
  year = tm.tm_year + 1900;
  month = tm.tm_mon + 1;
  day = tm.tm_mday;
  hour = tm.tm_hour;
  minute = tm.tm_min;
}

int DateTimeFormat::NormalizeFields(int32_t& year, int32_t& month, int32_t& day, int32_t& hour, int32_t& minute,
                                    int32_t& second, int32_t& millis, int32_t& weekday) {
  const int64_t carry = FloorDiv(millis, 1000);
  std::tm tm{};
  int64_t seconds = 0;
  if (!LocalToSeconds(year, month, day, hour, minute, second + carry, &seconds, &tm)) return 1;
  year = tm.tm_year + 1900;
  month = tm.tm_mon + 1;
  day = tm.tm_mday;
  hour = tm.tm_hour;
  minute = tm.tm_min;
  second = tm.tm_sec;
  millis = static_cast<int32_t>(millis - carry * 1000);
  weekday = tm.tm_wday;
  return 1;
}

}  // namespace velquor

// RFC 822 / RFC 5322 dates to local time text.
#include "foundation/text/date_time_parser.h"

#include <cstring>
#include <ctime>

#include "foundation/text/date_time_format.h"

namespace velquor {
namespace {

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kWeekdays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr int kMaxTokens = 12;

bool IsSeparator(char c) { return c == ' ' || c == ',' || c == ':' || c == '\t' || c == '\r' || c == '\n'; }

bool AllDigits(const char* s) {
  if (*s == 0) return false;
  for (; *s != 0; ++s) {
    if (*s < '0' || *s > '9') return false;
  }
  return true;
}

// An optional sign and digits.
bool IsNumeric(const char* s) { return AllDigits(*s == '+' || *s == '-' ? s + 1 : s); }

int IndexIn(const char* token, const char* const* names, int count) {
  for (int i = 0; i < count; ++i) {
    if (std::strcmp(token, names[i]) == 0) return i;
  }
  return -1;
}

int SmallNumber(const char* s) {
  int v = 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    if (v < 100000) v = v * 10 + (*s - '0');
  }
  return v;
}

}  // namespace

DateTimeParser::DateTimeParser() { Clear(); }

void DateTimeParser::Clear() {
  ByteString::Clear();
  errorText_.Clear();
}

int DateTimeParser::ZoneOffset(const char* token, int32_t& seconds) {
  seconds = 0;
  if (token == nullptr) return 0;
  static const struct {
    const char* name;
    int hours;
  } kNamed[] = {{"UT", 0},   {"UTC", 0},  {"GMT", 0},  {"EDT", -4}, {"EST", -5}, {"CDT", -5},
                {"CST", -6}, {"MDT", -6}, {"MST", -7}, {"PDT", -7}, {"PST", -8}, {"Z", 0}};
  for (const auto& z : kNamed) {
    if (std::strcmp(token, z.name) == 0) {
      seconds = z.hours * 3600;
      return 0;
    }
  }
  if (token[0] != 0 && token[1] == 0) {
    const char c = token[0];
    if (c >= 'A' && c <= 'I') {
      seconds = -(c - 'A' + 1) * 3600;
      return 0;
    }
    if (c >= 'K' && c <= 'M') {
      seconds = -(c - 'K' + 10) * 3600;
      return 0;
    }
    if (c >= 'N' && c <= 'Y') {
      seconds = (c - 'N' + 1) * 3600;
      return 0;
    }
  }
  const bool signed_ = token[0] == '+' || token[0] == '-';
  const char* digits = signed_ ? token + 1 : token;
  if (std::strlen(digits) == 4 && AllDigits(digits)) {
    const int hours = (digits[0] - '0') * 10 + (digits[1] - '0');
    const int minutes = (digits[2] - '0') * 10 + (digits[3] - '0');
    if (minutes < 60) {
      seconds = hours * 3600 + minutes * 60;
      if (token[0] == '-') seconds = -seconds;
      return 0;
    }
  }
  errorText_.Assign("Invalid offset or timezone abbreviation.");
  return kInvalidDateText;
}

int DateTimeParser::Parse(const char* text) {
  Clear();
  ByteString work;
  if (work.Assign(text != nullptr ? text : "") != kOk) return kOutOfMemory;
  // Cut into tokens at runs of blanks, commas and colons.
  char* tokens[kMaxTokens];
  int count = 0;
  char* p = work.MutableData();
  while (*p != 0 && count < kMaxTokens) {
    while (*p != 0 && IsSeparator(*p)) *p++ = 0;
    if (*p == 0) break;
    tokens[count++] = p;
    while (*p != 0 && !IsSeparator(*p)) ++p;
  }
  int t = 0;
  int weekday = -1;
  if (t < count && !IsNumeric(tokens[t])) {
    weekday = IndexIn(tokens[t], kWeekdays, 7);
    if (weekday < 0) return kInvalidDateText;
    ++t;
  }
  // day month year hour minute [second] [zone]; the seconds are optional in
  // RFC 5322, and a comment such as "(PST)" after the zone is ignored.
  if (count - t < 5) return kInvalidDateText;
  const char* dayText = tokens[t];
  const char* monthText = tokens[t + 1];
  const char* yearText = tokens[t + 2];
  const char* hourText = tokens[t + 3];
  const char* minuteText = tokens[t + 4];
  t += 5;
  const char* secondText = "0";
  if (t < count && AllDigits(tokens[t])) secondText = tokens[t++];
  const char* zoneText = t < count && tokens[t][0] != '(' ? tokens[t] : nullptr;
  if (!AllDigits(dayText) || !AllDigits(yearText) || !AllDigits(hourText) || !AllDigits(minuteText) ||
      std::strlen(yearText) != 4 || std::strlen(dayText) > 2 || std::strlen(hourText) > 2 ||
      std::strlen(minuteText) > 2 || std::strlen(secondText) > 2) {
    return kInvalidDateText;
  }
  const int day = SmallNumber(dayText), year = SmallNumber(yearText), hour = SmallNumber(hourText);
  const int minute = SmallNumber(minuteText), second = SmallNumber(secondText);
  const int month = IndexIn(monthText, kMonths, 12);
  if (month < 0 || day < 1 || day > 31 || year < 1900 || hour > 24 || minute > 59 || second > 59) {
    return kInvalidDateText;
  }
  int32_t offset = 0;
  const int rc = ZoneOffset(zoneText, offset);
  if (rc != 0) return rc;
  const int64_t instant = DateTimeFormat::CivilToSeconds(year, month + 1, day, hour, minute, second) - offset;
  const std::time_t tt = static_cast<std::time_t>(instant);
  std::tm tm{};
  if (localtime_r(&tt, &tm) == nullptr) return kInvalidDateText;
  return Format("%02d/%02d/%04d %02d:%02d:%02d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                tm.tm_sec);
}

}  // namespace velquor

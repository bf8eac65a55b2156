// Validity and signing times between DER and "yyyyMMddHHmmss" text: the
// writer, and the reader of UTCTime and GeneralizedTime contents.

#include <cstring>
#include <ctime>

#include "foundation/der/der_buffer.h"
#include "foundation/text/date_time_format.h"
#include "foundation/strings/text_utils.h"
#include "pki/x509/x509_codec.h"

namespace velquor {

namespace {

constexpr uint8_t kUtcTime = 0x17;
constexpr uint8_t kGeneralizedTime = 0x18;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal number of text[start, start + count); 0 when it does not start
// with a digit.
int32_t Field(const char* text, int start, int count) {
  char digits[8] = {};
  std::memcpy(digits, text + start, static_cast<std::size_t>(count));
  return static_cast<int32_t>(ParseInt64(digits));
}

// Moves UTC calendar fields by a number of seconds (no local zone involved);
// false when the result is outside what gmtime can hold.
bool ShiftUtc(int32_t& year, int32_t& month, int32_t& day, int32_t& hour, int32_t& minute, int32_t& second,
              int64_t seconds, int32_t& weekday) {
  const std::time_t t =
      static_cast<std::time_t>(DateTimeFormat::CivilToSeconds(year, month, day, hour, minute, second) + seconds);
  std::tm tm{};
  if (gmtime_r(&t, &tm) == nullptr) return false;
  year = tm.tm_year + 1900;
  month = tm.tm_mon + 1;
  day = tm.tm_mday;
  hour = tm.tm_hour;
  minute = tm.tm_min;
  second = tm.tm_sec;
  weekday = tm.tm_wday;
  return true;
}

}  // namespace

bool X509Codec::IsValidityTime(const ByteString& contents, int tag) {
  const int yearDigits = tag == kUtcTime ? 2 : tag == kGeneralizedTime ? 4 : 0;
  const int length = yearDigits + 11;
  if (yearDigits == 0 || contents.Length() != length || contents[length - 1] != 'Z') return false;
  const char* text = contents.CStr();
  for (int i = 0; i < length - 1; ++i) {
    if (!IsDigit(text[i])) return false;
  }
  int32_t year = Field(text, 0, yearDigits);
  if (yearDigits == 2) year += year < 50 ? 2000 : 1900;
  const int32_t month = Field(text, yearDigits, 2);
  const int32_t day = Field(text, yearDigits + 2, 2);
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) return false;
  return Field(text, yearDigits + 4, 2) < 24 && Field(text, yearDigits + 6, 2) < 60 &&
         Field(text, yearDigits + 8, 2) < 60;
}

int X509Codec::NormalizeTimeText(const ByteString& contents, ByteString& out, int tag) {
  if (tag == kGeneralizedTime) return out.CopyFrom(contents);
  if (tag != kUtcTime || contents.Length() < 2) return kDerMalformed;
  // Two year digits stand for 1950-2049.
  const int32_t yy = Field(contents.CStr(), 0, 2);
  int rc = out.Format("%04d", yy < 50 ? 2000 + yy : 1900 + yy);
  if (rc == 0) rc = out.AppendBytes(contents.Data() + 2, contents.Length() - 2);
  return rc;
}

int X509Codec::DecodeTime(const ByteString& contents, ByteString& out, int tag, const char* pattern, int toLocal,
                          int* hasZone) {
  ByteString text;
  int rc = NormalizeTimeText(contents, text, tag);
  if (rc != 0) return rc;
  // Contents with a NUL byte are no time.
  if (std::memchr(text.Data(), 0, static_cast<std::size_t>(text.Length())) != nullptr) return kDerMalformed;
  return FormatTimeText(pattern, text.CStr(), out, toLocal, hasZone) == 1 ? 0 : kDerMalformed;
}

int X509Codec::FormatTimeText(const char* pattern, const char* text, ByteString& out, int toLocal, int* hasZone) {
  if (text == nullptr) return 0;
  const int length = static_cast<int>(std::strlen(text));
  if (length < 10) return 0;
  const int zone = text[length - 1] == 'Z' || std::strchr(text, '+') != nullptr || std::strchr(text, '-') != nullptr;
  if (hasZone != nullptr) *hasZone = zone;
  int32_t year = Field(text, 0, 4), month = Field(text, 4, 2), day = Field(text, 6, 2), hour = Field(text, 8, 2);
  int32_t minute = 0, second = 0, millis = 0, weekday = -1;
  int at = 10;
  if (length >= 12 && IsDigit(text[10]) && IsDigit(text[11])) {
    minute = Field(text, 10, 2);
    at = 12;
    if (length >= 14 && IsDigit(text[12]) && IsDigit(text[13])) {
      second = Field(text, 12, 2);
      at = 14;
    }
  }
  if (text[at] == '.') {
    ++at;
    for (int digit = 0; digit < 3; ++digit) {
      millis *= 10;
      if (IsDigit(text[at])) millis += text[at++] - '0';
    }
    while (IsDigit(text[at])) ++at;  // digits past the milliseconds
  }
  int64_t shift = 0;
  if (text[at] == '+' || text[at] == '-') {
    if (length - at != 5) return 0;
    const int64_t offset = (Field(text, at + 1, 2) * 60 + Field(text, at + 3, 2)) * 60;
    shift = text[at] == '+' ? -offset : offset;
  } else if (at < length && !(at == length - 1 && text[at] == 'Z')) {
    return 0;  // characters that are no part of a time
  }
  // The fields stay UTC: an offset and the normalisation that toLocal asks
  // for are computed without the process's time zone.
  if ((shift != 0 || (zone != 0 && toLocal != 0)) &&
      !ShiftUtc(year, month, day, hour, minute, second, shift, weekday)) {
    return 0;
  }
  return DateTimeFormat::Format(out, pattern, year, month, day, hour, minute, second, millis, weekday) == 0 ? 1 : 0;
}

int X509Codec::EncodeTime(const ByteString& time, DerBuffer& out) {
  if (time.IsEmpty()) return x509_codes::kEmptyTime;
  // Only "yyyyMMddHHmmss" of a four-digit year has a UTCTime or
  // GeneralizedTime form.
  if (time.Length() != 14) return kDerEncodingFailed;
  for (int i = 0; i < 14; ++i) {
    if (time[i] < '0' || time[i] > '9') return kDerEncodingFailed;
  }
  char year[5] = {};
  for (int i = 0; i < 4 && i < time.Length(); ++i) year[i] = time[i];
  const int64_t y = ParseInt64(year);
  // UTCTime holds two year digits read as 1950-2049 (RFC 5280); every other
  // year needs GeneralizedTime.
  const bool utc = y >= 1950 && y <= 2049;
  ByteString contents;
  int rc = contents.Assign(time.Data() + (utc ? 2 : 0), time.Length() - (utc ? 2 : 0));
  if (rc == 0) rc = contents.AppendChar('Z');
  if (rc == 0) rc = out.AppendElement(contents.Data(), contents.Length(), utc ? 23 : 24);
  return rc;
}

}  // namespace velquor

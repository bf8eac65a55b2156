// SNTP and TIME protocol requests and answers, and the time texts.
#include "net/netclock/time_answer.h"

#include <ctime>
#include <cstdio>
#include <cstring>

#include "foundation/io/wire_buffer.h"

namespace velquor {
namespace {

// The bits are 00 011 011: leap 0, version 3, mode 3, in the same layout ReadSntpAnswer takes
// apart.
constexpr uint8_t kSntpClientRequest = 0x1B;
constexpr int kStratumOffset = 1;
constexpr int kReferenceIdOffset = 12;
constexpr int kOriginateOffset = 24;
constexpr int kTransmitOffset = 40;
constexpr uint32_t kServerMode = 4;
constexpr uint32_t kLeapAlarm = 3;
constexpr uint32_t kLargestStratum = 15;
constexpr int64_t kSecondsPerDay = 86400;
// Days from 1900-01-01 to 1970-01-01.
constexpr int64_t kNtpToUnixDays = 25567;

// The reason is a printf format, and value fills its %u; a reason without a conversion leaves
// value unused. Text beyond 63 characters is cut to fit the field.
TimeAnswer NoTime(const char* reason, uint32_t value = 0) {
  TimeAnswer a;
  a.code = kNetClockNoTime;
  std::snprintf(a.reason, sizeof(a.reason), reason, value);
  return a;
}

// The answer's bytes behind a bounds-checked cursor.
bool LoadAnswer(const uint8_t* data, int length, WireBuffer& wire) {
  if (data == nullptr || length <= 0) return false;
  return wire.AssignBytes(data, 0, length) == 0;
}

// The big-endian value of width bytes at position (inside the data: the
// callers have checked the length).
uint32_t ReadAt(WireBuffer& wire, int position, int width) {
  int value = 0;
  // Skip is relative, so it gets the distance from the cursor: after the byte at 1 the cursor
  // stands at 2, and the reference id at 12 takes a skip of 10.
  wire.Skip(position - wire.Cursor());
  if (width == 1) {
    wire.ReadByte(value);
  } else {
    wire.ReadUInt32(value);
  }
  // A field with its top bit set is negative as an int; the cast gives its 32 bits back as an
  // unsigned number.
  return static_cast<uint32_t>(value);
}

// Year, month (1-12) and day of a day count from 1970-01-01, on the
// proleptic Gregorian calendar (400-year eras of 146097 days).
void CivilFromDays(int64_t days, int64_t& year, int& month, int& day) {
  // Years start in March here, which puts a leap day at the end of its year. Day 0 traces as
  // 719468, era 4, day of era 135080, year of era 369, day of year 306, month index 10: 1 January
  // 1970.
  days += 719468;  // from 0000-03-01
  // Division truncates toward zero, so a negative count is lowered first: -1 must fall into era
  // -1, not era 0.
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  // Leap days are taken out before the division by 365. Without the last term, the era's last day,
  // 146096, would give year 400 instead of 399.
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Five months from March on have 153 days (31+30+31+30+31), so this fraction finds the month
  // without a table.
  const int64_t monthIndex = (5 * dayOfYear + 2) / 153;  // from March
  day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

}  // namespace

void BuildSntpRequest(uint64_t transmit, uint8_t out[kSntpMessageLength]) {
  std::memset(out, 0, kSntpMessageLength);
  out[0] = kSntpClientRequest;
  for (int i = 0; i < 8; ++i) out[kTransmitOffset + i] = static_cast<uint8_t>(transmit >> (56 - 8 * i));
}

uint64_t NtpTimestampNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // The mask wraps the seconds into the 32 bits of the wire format; ExpandNtpSeconds puts the era
  // back when an answer is read.
  const uint64_t seconds = static_cast<uint64_t>(now.tv_sec + kNtpToUnixSeconds) & 0xFFFFFFFFu;
  // Nanoseconds become units of 1/2^32 second: 500000000 gives 0x80000000. The product stays
  // within 64 bits because tv_nsec is below 10^9.
  const uint64_t fraction = (static_cast<uint64_t>(now.tv_nsec) << 32) / 1000000000u;
  const uint64_t stamp = seconds << 32 | fraction;
  // A request stamped 0 would be matched by an answer whose originate field was simply left empty.
  return stamp != 0 ? stamp : 1;
}

TimeAnswer ReadSntpAnswer(const uint8_t* data, int length, uint64_t transmit) {
  WireBuffer wire;
  // The length is settled before the first ReadAt, which ignores the results of its reads.
  if (!LoadAnswer(data, length, wire) || wire.CheckRemaining(kSntpMessageLength) != 0) {
    return NoTime("too short");
  }
  // The fields in the order they stand.
  const uint32_t first = ReadAt(wire, 0, 1);
  const uint32_t stratum = ReadAt(wire, kStratumOffset, 1);
  const uint32_t referenceId = ReadAt(wire, kReferenceIdOffset, 4);
  const uint64_t originate = uint64_t{ReadAt(wire, kOriginateOffset, 4)} << 32 | ReadAt(wire, kOriginateOffset + 4, 4);
  const uint32_t seconds = ReadAt(wire, kTransmitOffset, 4);
  const uint32_t fraction = ReadAt(wire, kTransmitOffset + 4, 4);
  // A first byte of 0x24 (00 100 100) splits into leap 0, version 4 and mode 4.
  const uint32_t mode = first & 7, version = (first >> 3) & 7, leap = first >> 6;
  if (mode != kServerMode) return NoTime("not a server's answer: mode %u", mode);
  if (version != 3 && version != 4) return NoTime("version %u", version);
  if (originate != transmit) return NoTime("not the answer to this request");
  // This comes after the originate check, so a kiss code is taken from an answer to this request
  // alone.
  if (stratum == 0) {
    TimeAnswer a = NoTime("kiss-o'-death");
    for (int i = 0; i < 4; ++i) {
      // The code stands in the field as text, high byte first: 0x52415445 becomes "RATE". The
      // fifth byte of kissCode stays 0 and ends the string.
      const char c = static_cast<char>(referenceId >> (24 - 8 * i));
      a.kissCode[i] = (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return a;
  }
  if (stratum > kLargestStratum) return NoTime("unsynchronized server: stratum %u", stratum);
  if (leap == kLeapAlarm) return NoTime("unsynchronized server: leap indicator 3");
  // Both halves must be 0 to be refused; seconds of 0 with a fraction is a valid instant at the
  // start of era 1.
  if (seconds == 0 && fraction == 0) return NoTime("no time");
  TimeAnswer a;
  a.seconds = ExpandNtpSeconds(seconds);
  a.fraction = FractionTenThousandths(fraction);
  return a;
}

TimeAnswer ReadTimeProtocolAnswer(const uint8_t* data, int length) {
  WireBuffer wire;
  if (!LoadAnswer(data, length, wire) || wire.CheckRemaining(4) != 0) return NoTime("too short");
  // The answer is the 32-bit number alone: a text or anything longer is none.
  if (length != 4) return NoTime("too long: %u bytes", static_cast<uint32_t>(length));
  const uint32_t seconds = ReadAt(wire, 0, 4);
  if (seconds == 0) return NoTime("no time");
  TimeAnswer a;
  a.seconds = ExpandNtpSeconds(seconds);
  return a;
}

uint64_t ExpandNtpSeconds(uint32_t seconds) {
  // 2208988800 has the top bit set and stays as it is (1970-01-01); 1 becomes 4294967297, one
  // second into era 1.
  return (seconds & 0x80000000u) != 0 ? seconds : uint64_t{seconds} + (uint64_t{1} << 32);
}

uint32_t FractionTenThousandths(uint32_t fraction) {
  // Adding 2^31 before the shift rounds to nearest: 0x80000000 gives 5000. 0xFFFFFFFF would round
  // up to 10000, five digits in a four-digit field, and is held at 9999 without a carry into the
  // seconds.
  const uint64_t value = (uint64_t{fraction} * 10000 + (uint64_t{1} << 31)) >> 32;
  return value > 9999 ? 9999 : static_cast<uint32_t>(value);
}

void FormatServerTime(uint64_t seconds, uint32_t fraction, bool withFraction, char out[kTimeTextSize]) {
  const int64_t total = static_cast<int64_t>(seconds);
  const int64_t days = total / kSecondsPerDay;
  const int rest = static_cast<int>(total % kSecondsPerDay);
  int64_t year = 0;
  int month = 0, day = 0;
  CivilFromDays(days - kNtpToUnixDays, year, month, day);
  // A rest of 45296 seconds gives 12:34:56.
  const int hours = rest / 3600, minutes = rest / 60 % 60, secs = rest % 60;
  if (withFraction) {
    std::snprintf(out, kTimeTextSize, "%02d/%02d/%04d %02d:%02d:%02d.%04u GMT", month, day, static_cast<int>(year),
                  hours, minutes, secs, fraction);
  } else {
    std::snprintf(out, kTimeTextSize, "%02d/%02d/%04d %02d:%02d:%02d GMT", month, day, static_cast<int>(year), hours,
                  minutes, secs);
  }
}

int FormatLocalTime(uint64_t seconds, uint32_t fraction, bool withFraction, char out[kTimeTextSize]) {
  // Emptied first, because the failure return leaves before any text is written.
  out[0] = 0;
  const time_t unixTime = static_cast<time_t>(static_cast<int64_t>(seconds) - kNtpToUnixSeconds);
  tm local{};
  if (localtime_r(&unixTime, &local) == nullptr) return -1;
  if (withFraction) {
    std::snprintf(out, kTimeTextSize, "%02d/%02d/%04d %02d:%02d:%02d.%04u", local.tm_mon + 1, local.tm_mday,
                  local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec, fraction);
  } else {
    std::snprintf(out, kTimeTextSize, "%02d/%02d/%04d %02d:%02d:%02d", local.tm_mon + 1, local.tm_mday,
                  local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
  }
  return 0;
}

}  // namespace velquor

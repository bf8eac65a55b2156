/*
 * Checks date formatting, date parsing, RFC 822 dates and the millisecond tick counter. Results
 * that do not depend on the local zone are compared directly with tables. For the rest,
 * DateTimeZones starts this same test program again with TZ set, runs only the DateTimeZoneChild
 * tests there, and reads their output through a pipe. Those tests skip themselves in a normal run
 * and print a marker on success, which the parent counts, so a child that skipped its work is not
 * mistaken for one that passed.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "foundation/text/date_time_format.h"
#include "foundation/text/date_time_parser.h"
#include "foundation/text/tick_clock.h"
#include "test_util.h"

// POSIX leaves this declaration to the program. It has to stand outside the namespace, where it
// would name a different variable.
extern char** environ;

namespace velquor {
namespace {

using test_util::Str;

// Formats one moment with a given offset, so the process's zone plays no part. The old content
// shows that the call replaces the string.
std::string FormatOffset(const char* pattern, int y, int mo, int d, int h, int mi, int s, int ms, int wd, int oh = 0,
                         int om = 0) {
  ByteString out("old");
  EXPECT_EQ(DateTimeFormat::FormatWithOffset(out, pattern, y, mo, d, h, mi, s, ms, wd, oh, om), 0);
  return Str(out);
}

// Weekdays count from Sunday as 0, so 2 is Tue and 7 is out of range. A letter run that has no
// meaning or no valid value is copied as it stands, as with ddd for weekday 7 and MMMM.
TEST(DateTimeFormat, FormatsPatterns) {
  struct Case {
    const char* pattern;
    int hour;
    int weekday;
    int offsetHours;
    int offsetMinutes;
    const char* out;
  };
  // 2024-03-05 hh:08:09.045
  const Case cases[] = {
      {"yyyy-MM-ddTHH:mm:ss.fffzzz", 7, 2, 2, 0, "2024-03-05T07:08:09.045+02:00"},
      {"ddd, dd MMM yyyy", 7, 2, 0, 0, "Tue, 05 Mar 2024"},
      {"ddd, dd MMM yyyy", 7, 7, 0, 0, "ddd, 05 Mar 2024"},
      {"yy y M d H m s", 7, 0, 0, 0, "24 24 3 5 7 8 9"},
      {"yyy", 7, 0, 0, 0, "2024"},
      {"f ff fff ffff ffffff", 7, 0, 0, 0, "045 045 045 0450 045000"},
      {"zzz", 7, 0, -5, -30, "-05:30"},
      {"zzz", 7, 0, 0, -30, "-00:30"},
      {"zzz", 7, 0, 9, 0, "+09:00"},
      {"'T'HH'h'", 7, 0, 0, 0, "T07h"},
      {"'it''s'", 7, 0, 0, 0, "its"},
      {"'a\\'b'", 7, 0, 0, 0, "a'b"},
      {"'open", 7, 0, 0, 0, "open"},
      {"MMMM yyyyy x/-:", 7, 0, 0, 0, "MMMM yyyyy x/-:"},
      // The 12-hour clock: 12 for midnight and noon.
      {"h hh tt a", 0, 0, 0, 0, "12 12 AM AM"},
      {"h hh tt", 1, 0, 0, 0, "1 01 AM"},
      {"h hh tt", 11, 0, 0, 0, "11 11 AM"},
      {"h hh t", 12, 0, 0, 0, "12 12 PM"},
      {"h hh tt", 13, 0, 0, 0, "1 01 PM"},
      {"h:mm tt", 23, 0, 0, 0, "11:08 PM"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatOffset(c.pattern, 2024, 3, 5, c.hour, 8, 9, 45, c.weekday, c.offsetHours, c.offsetMinutes), c.out)
        << c.pattern << " " << c.hour;
  }
  EXPECT_EQ(FormatOffset("MMM", 2024, 13, 5, 0, 0, 0, 0, 0), "MMM");
  ByteString out;
  // The year depends on the clock, so only its length is checked.
  DateTimeFormat::FormatDaysFromNow(0, out, "yyyy");
  EXPECT_EQ(out.Length(), 4);
}

// Receives the parsed fields. -1 marks a field that the pattern did not set, which keeps it apart
// from a parsed 0.
struct Parsed {
  int32_t year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1, fraction = -1, weekday = -1,
          offsetHours = -1, offsetMinutes = -1;
};

// Passes p's fields in the order ParsePattern expects, which is also the order of the expected
// vectors below.
int Parse(const char* text, const char* pattern, Parsed& p) {
  return DateTimeFormat::ParsePattern(text, pattern, &p.year, &p.month, &p.day, &p.hour, &p.minute, &p.second,
                                      &p.fraction, &p.weekday, &p.offsetHours, &p.offsetMinutes);
}

// Here Sunday is 1 and Saturday 7, one more than the numbering the formatter takes, so a parsed
// weekday cannot be passed on to it unchanged.
TEST(DateTimeFormat, ParsesPatterns) {
  struct Case {
    const char* text;
    const char* pattern;
    int result;
    std::vector<int> fields;  // year month day hour minute second fraction weekday offsetH offsetM
  };
  // Single-letter fields refuse a leading zero, so M/d rejects 05/06. Two-digit years 99 and 49
  // become 1999 and 2049. An offset of -0330 gives -3 and -30, both negative. A fraction is
  // returned as the plain number of its digits: .5 gives 5 and .045 gives 45, so its scale is
  // known only from the pattern.
  const Case cases[] = {
      {"05/06/2024", "MM/dd/yyyy", 1, {2024, 5, 6, -1, -1, -1, -1, -1, -1, -1}},
      {"05/06/2024", "M/d/yyyy", 0, {}},
      {"5/6/2024", "M/d/yyyy", 1, {2024, 5, 6, -1, -1, -1, -1, -1, -1, -1}},
      {"12/31/99", "MM/dd/yy", 1, {1999, 12, 31, -1, -1, -1, -1, -1, -1, -1}},
      {"01/01/49", "MM/dd/yy", 1, {2049, 1, 1, -1, -1, -1, -1, -1, -1, -1}},
      {"13/01/2024", "MM/dd/yyyy", 0, {}},
      {"Sat", "ddd", 1, {-1, -1, -1, -1, -1, -1, -1, 7, -1, -1}},
      {"Sun 5 Mar 2024", "ddd d MMM yyyy", 1, {2024, 3, 5, -1, -1, -1, -1, 1, -1, -1}},
      {"5 mar 2024", "d MMM yyyy", 0, {}},
      {"2024-03-05 10:00 CEST", "yyyy-MM-dd HH:mm zzz", 1, {2024, 3, 5, 10, 0, -1, -1, -1, 2, 0}},
      {"10:00 +0530", "HH:mm zzz", 1, {-1, -1, -1, 10, 0, -1, -1, -1, 5, 30}},
      {"10:00 +05:30", "HH:mm zzz", 1, {-1, -1, -1, 10, 0, -1, -1, -1, 5, 30}},
      {"10:00 -0330", "HH:mm zzz", 1, {-1, -1, -1, 10, 0, -1, -1, -1, -3, -30}},
      {"10:00 +2400", "HH:mm zzz", 0, {}},
      {"10:00 +0560", "HH:mm zzz", 0, {}},
      // Longest match: UTC is not UT followed by C; NZDT is not NZ.
      {"10:00 UTC", "HH:mm zzz", 1, {-1, -1, -1, 10, 0, -1, -1, -1, 0, 0}},
      {"10:00 NZDT", "HH:mm zzz", 1, {-1, -1, -1, 10, 0, -1, -1, -1, 13, 0}},
      {"10:00 NZ", "HH:mm zzz", 1, {-1, -1, -1, 10, 0, -1, -1, -1, 11, 0}},
      {"10:00 CESTX", "HH:mm zzz", 0, {}},
      {"10:00 ACDT", "HH:mm zzz", 1, {-1, -1, -1, 10, 0, -1, -1, -1, 10, 30}},
      {"10:00 NDT", "HH:mm zzz", 1, {-1, -1, -1, 10, 0, -1, -1, -1, -2, -30}},
      {"10:00 XYZ", "HH:mm zzz", 0, {}},
      // The 12-hour clock.
      {"12:30 PM", "h:mm tt", 1, {-1, -1, -1, 12, 30, -1, -1, -1, -1, -1}},
      {"12:30 AM", "h:mm tt", 1, {-1, -1, -1, 0, 30, -1, -1, -1, -1, -1}},
      {"1:05 PM", "h:mm tt", 1, {-1, -1, -1, 13, 5, -1, -1, -1, -1, -1}},
      {"11:59 PM", "hh:mm tt", 1, {-1, -1, -1, 23, 59, -1, -1, -1, -1, -1}},
      {"PM 12:00", "tt hh:mm", 1, {-1, -1, -1, 12, 0, -1, -1, -1, -1, -1}},
      {"13:00 PM", "h:mm tt", 0, {}},
      {"10:00 XM", "h:mm tt", 0, {}},
      // h H m s: a leading zero fails, a missing number reads 0.
      {"07:08", "H:m", 0, {}},
      {"7:8", "H:m", 1, {-1, -1, -1, 7, 8, -1, -1, -1, -1, -1}},
      {":8", "H:m", 1, {-1, -1, -1, 0, 8, -1, -1, -1, -1, -1}},
      {"24:00", "HH:mm", 0, {}},
      {"23:60", "HH:mm", 0, {}},
      {"10:00:00.5", "HH:mm:ss.f", 1, {-1, -1, -1, 10, 0, 0, 5, -1, -1, -1}},
      {"10:00:00.045", "HH:mm:ss.fff", 1, {-1, -1, -1, 10, 0, 0, 45, -1, -1, -1}},
      {"10:00:00.123456789", "HH:mm:ss.fffffffff", 1, {-1, -1, -1, 10, 0, 0, 123456789, -1, -1, -1}},
      {"10:00:00.12", "HH:mm:ss.fff", 0, {}},
      {"T10", "'T'HH", 1, {-1, -1, -1, 10, -1, -1, -1, -1, -1, -1}},
      {"'T'10", "'T'HH", 1, {-1, -1, -1, 10, -1, -1, -1, -1, -1, -1}},
      {"2024x", "yyyy", 0, {}},  // trailing text
      {"2024", "yyyy-MM", 0, {}},
      {"", "", 1, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
  };
  for (const auto& c : cases) {
    Parsed p;
    EXPECT_EQ(Parse(c.text, c.pattern, p), c.result) << c.text << " / " << c.pattern;
    // Rows that must fail list no fields; what a failed parse leaves in the outputs is not
    // checked.
    if (c.fields.empty()) continue;
    const std::vector<int> got = {p.year,   p.month,    p.day,     p.hour,        p.minute,
                                  p.second, p.fraction, p.weekday, p.offsetHours, p.offsetMinutes};
    EXPECT_EQ(got, c.fields) << c.text << " / " << c.pattern;
  }
  int32_t hour = 0;
  // A caller may pass null for fields it does not want.
  EXPECT_EQ(DateTimeFormat::ParsePattern("10", "HH", nullptr, nullptr, nullptr, &hour, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr),
            1);
  EXPECT_EQ(hour, 10);
}

// With a zone in the text the result does not depend on the process's zone.
TEST(DateTimeFormat, ParseToMillisAppliesTheParsedZone) {
  // Noon on 1 July 2024 read as UTC, in milliseconds; the rows differ from it by their offset,
  // their fraction or their time of day.
  const int64_t base = DateTimeFormat::CivilToSeconds(2024, 7, 1, 12, 0, 0) * 1000;
  struct Case {
    const char* text;
    const char* pattern;
    int64_t millis;
  };
  // UTC is the written time minus the offset: +05:30 takes 330 minutes off, while PDT, seven hours
  // behind, adds them. Here the fraction is scaled, unlike in ParsePattern: .5 counts as 500 ms,
  // and .045123 is cut to 45.
  const Case cases[] = {
      {"2024-07-01 12:00:00 +0000", "yyyy-MM-dd HH:mm:ss zzz", base},
      {"2024-07-01 12:00:00 UTC", "yyyy-MM-dd HH:mm:ss zzz", base},
      {"2024-07-01 12:00:00 Z", "yyyy-MM-dd HH:mm:ss zzz", base},
      {"2024-07-01 12:00:00 +05:30", "yyyy-MM-dd HH:mm:ss zzz", base - 330 * 60000},
      {"2024-07-01 12:00:00 PDT", "yyyy-MM-dd HH:mm:ss zzz", base + 7 * 3600000},
      {"2024-07-01 12:00:00.5 -0100", "yyyy-MM-dd HH:mm:ss.f zzz", base + 3600000 + 500},
      {"2024-07-01 12:00:00.045 CET", "yyyy-MM-dd HH:mm:ss.fff zzz", base - 3600000 + 45},
      {"2024-07-01 12:00:00.045123 Z", "yyyy-MM-dd HH:mm:ss.ffffff zzz", base + 45},
      {"2024-07-01 12:30:00 PM Z", "yyyy-MM-dd hh:mm:ss tt zzz", base + 1800000},
  };
  for (const auto& c : cases) {
    int64_t millis = 0;
    EXPECT_EQ(DateTimeFormat::ParseToMillis(c.text, c.pattern, &millis), 1) << c.text;
    EXPECT_EQ(millis, c.millis) << c.text;
  }
}

// The 14 digits of date and time are all required, so 13 fail. The fraction is optional and
// returned unscaled: .5 gives 5, and a bare dot gives 0.
TEST(DateTimeFormat, CompactTimestamps) {
  struct Case {
    const char* text;
    int result;
    std::vector<int> fields;
  };
  const Case cases[] = {
      {"20240305070809", 1, {2024, 3, 5, 7, 8, 9, 0}},
      {"20240305070809.5", 1, {2024, 3, 5, 7, 8, 9, 5}},
      {"20240305070809.123Z", 1, {2024, 3, 5, 7, 8, 9, 123}},
      {"20240305070809.", 1, {2024, 3, 5, 7, 8, 9, 0}},
      {"2024030507080", 0, {}},
  };
  for (const auto& c : cases) {
    int32_t f[7] = {-1, -1, -1, -1, -1, -1, -1};
    EXPECT_EQ(DateTimeFormat::ParseCompactTimestamp(c.text, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6]), c.result);
    // After a failure the fields are not compared.
    if (c.result) {
      EXPECT_EQ(std::vector<int>(f, f + 7), c.fields) << c.text;
    }
  }
}

// This accepts less than zzz does: CEST and +02:00 are refused, and so are lower-case names. The
// single letters carry the signs printed in RFC 822, with A one hour behind UTC and N one ahead; J
// is no zone.
TEST(DateTimeParser, ZoneOffsets) {
  struct Case {
    const char* token;
    int rc;
    int seconds;
  };
  const Case cases[] = {
      {"UT", 0, 0},       {"UTC", 0, 0},          {"GMT", 0, 0},          {"Z", 0, 0},
      {"EDT", 0, -14400}, {"EST", 0, -18000},     {"CDT", 0, -18000},     {"CST", 0, -21600},
      {"MDT", 0, -21600}, {"MST", 0, -25200},     {"PDT", 0, -25200},     {"PST", 0, -28800},
      {"A", 0, -3600},    {"I", 0, -32400},       {"K", 0, -36000},       {"M", 0, -43200},
      {"N", 0, 3600},     {"Y", 0, 43200},        {"+0200", 0, 7200},     {"-0530", 0, -19800},
      {"0100", 0, 3600},  {"-0000", 0, 0},        {"+02", 303, 0},        {"CEST", 303, 0},
      {"J", 303, 0},      {"+0260", 303, 0},      {"+02:00", 303, 0},     {"est", 303, 0},
  };
  for (const auto& c : cases) {
    DateTimeParser parser;
    // Starts at a value that no row expects, so an offset of 0 proves that the call wrote it.
    int32_t seconds = 12345;
    EXPECT_EQ(parser.ZoneOffset(c.token, seconds), c.rc) << c.token;
    if (c.rc == 0) {
      EXPECT_EQ(seconds, c.seconds) << c.token;
    } else {
      EXPECT_STREQ(parser.ErrorText().Data(), "Invalid offset or timezone abbreviation.");
    }
  }
  DateTimeParser parser;
  int32_t seconds = 5;
  // A null token stands for a date without a zone and counts as offset 0, not as an error.
  EXPECT_EQ(parser.ZoneOffset(nullptr, seconds), 0);
  EXPECT_EQ(seconds, 0);
}

// Tick values wrap, so they should be compared through TickDifferenceMs and not with a plain
// less-than.
TEST(TickClock, MonotonicAndWrapSafe) {
  const int32_t start = GetTickCountMs();
  int32_t previous = start;
  for (int i = 0; i < 1000; ++i) {
    const int32_t now = GetTickCountMs();
    // The difference is unsigned: one step backwards would give a number close to 2^32 and fail
    // this bound.
    EXPECT_LT(TickDifferenceMs(now, previous), 1000u) << "went backwards";
    previous = now;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(25));
  const uint32_t elapsed = TickDifferenceMs(GetTickCountMs(), start);
  // sleep_for waits at least the time asked for, so 25 is a firm lower bound; the upper one is
  // wide to allow for a busy machine.
  EXPECT_GE(elapsed, 25u);
  EXPECT_LT(elapsed, 5000u);
  // Across the 32-bit wrap and across the 10^9 ms mark the differences stay right.
  const uint64_t wrap = uint64_t{1} << 32;
  // One tick lies 5 ms after the wrap and one 5 ms before it, which makes 10. Plain subtraction of
  // the wrapped values as signed numbers in a wider type would be off by 2^32.
  EXPECT_EQ(TickDifferenceMs(TickFromMonotonicMs(wrap + 5), TickFromMonotonicMs(wrap - 5)), 10u);
  EXPECT_EQ(TickDifferenceMs(TickFromMonotonicMs(1000000000 + 3), TickFromMonotonicMs(1000000000 - 3)), 6u);
  EXPECT_EQ(TickDifferenceMs(TickFromMonotonicMs(3 * wrap + 100), TickFromMonotonicMs(3 * wrap - 30000)), 30100u);
}

// --- Conversions under several zones, each in a child process with TZ set:
// the test process never changes its own zone.

struct ZoneCase {
  const char* tz;
  int januaryMinutes;  // offset east of UTC on 15 January 2024, 12:00 local
  int julyMinutes;     // and on 15 July 2024
};

// Adelaide has its summer time in January, hence 630 before 570; a check that assumed northern
// seasons would fail there.
const ZoneCase kZones[] = {
    {"UTC0", 0, 0},
    {"EET-2", 120, 120},
    {"CET-1CEST,M3.5.0,M10.5.0/3", 60, 120},
    {"EST5EDT,M3.2.0,M11.1.0", -300, -240},
    {"IST-5:30", 330, 330},
    {"Europe/Berlin", 60, 120},
    {"America/New_York", -300, -240},
    {"Australia/Adelaide", 630, 570},
};

// Writes an offset the way zzz does. The sign is taken first and the parts from the absolute
// value, so -330 gives -05:30 and no second minus sign.
std::string OffsetText(int minutes) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%c%02d:%02d", minutes < 0 ? '-' : '+', std::abs(minutes) / 60,
                std::abs(minutes) % 60);
  return buffer;
}

// Writes seconds in the form DateTimeParser produces. The argument already includes the local
// offset, so gmtime_r is used to keep the zone from being applied twice.
std::string LocalText(int64_t localSeconds) {
  const std::time_t t = static_cast<std::time_t>(localSeconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d %02d:%02d:%02d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buffer;
}

// Runs in the child: checks every conversion against the offsets of its zone.
TEST(DateTimeZoneChild, Conversions) {
  // RunChild sets this to the same string as TZ; it both enables the test and selects the row of
  // kZones.
  const char* tz = std::getenv("VELQUOR_TZ_CHILD");
  if (tz == nullptr) GTEST_SKIP() << "runs only as a child of DateTimeZones";
  const ZoneCase* zone = nullptr;
  for (const auto& z : kZones) {
    if (std::strcmp(z.tz, tz) == 0) zone = &z;
  }
  ASSERT_NE(zone, nullptr);
  struct Moment {
    int month;
    int offset;
  };
  for (const Moment m : {Moment{1, zone->januaryMinutes}, Moment{7, zone->julyMinutes}}) {
    SCOPED_TRACE(std::string(tz) + " month " + std::to_string(m.month));
    // Local noon is first counted as if it were UTC, and the offset is then taken off. New York in
    // January has -300 minutes, so utc lies 18000 seconds later, at 17:00.
    const int64_t local = DateTimeFormat::CivilToSeconds(2024, m.month, 15, 12, 0, 0);
    const int64_t utc = local - m.offset * 60;
    // zzz prints the offset in force at that date, not today's.
    ByteString out;
    // The pattern prints no weekday, so -1 can stand in its place.
    DateTimeFormat::Format(out, "yyyy-MM-dd HH:mm zzz", 2024, m.month, 15, 12, 0, 0, 0, -1);
    EXPECT_EQ(Str(out), "2024-" + std::string(m.month == 1 ? "01" : "07") + "-15 12:00 " + OffsetText(m.offset));
    // The extra 250 ms must pass through both directions unchanged.
    EXPECT_EQ(DateTimeFormat::LocalMillisToUtc(local * 1000 + 250), utc * 1000 + 250);
    EXPECT_EQ(DateTimeFormat::UtcMillisToLocal(utc * 1000 + 250), local * 1000 + 250);
    int64_t millis = 0;
    const std::string text = "2024-" + std::string(m.month == 1 ? "01" : "07") + "-15 12:00:00";
    // Without a zone in the text, the time is read in the process's own zone.
    EXPECT_EQ(DateTimeFormat::ParseToMillis(text.c_str(), "yyyy-MM-dd HH:mm:ss", &millis), 1);
    EXPECT_EQ(millis, utc * 1000);
    // With a zone in the text the expected value no longer contains the child's offset.
    EXPECT_EQ(DateTimeFormat::ParseToMillis((text + " +0100").c_str(), "yyyy-MM-dd HH:mm:ss zzz", &millis), 1);
    EXPECT_EQ(millis, (local - 3600) * 1000);
    int32_t year = 2024, month = m.month, day = 15, hour = 12, minute = 0;
    // The fields go in as local time and come back, in the same variables, as UTC plus the shift:
    // 90 minutes are the 5400 seconds below.
    DateTimeFormat::ShiftMinutes(year, month, day, hour, minute, 90);
    EXPECT_EQ(DateTimeFormat::CivilToSeconds(year, month, day, hour, minute, 0), utc + 5400);
    // ShiftMinutes has overwritten the fields, so they are set again before the next call.
    year = 2024, month = m.month, day = 15, hour = 12;
    DateTimeFormat::ShiftHours(year, month, day, hour, -24);
    // Whole hours only: a half-hour zone loses its minutes here.
    EXPECT_EQ(DateTimeFormat::CivilToSeconds(year, month, day, hour, 0, 0), (utc - 86400) / 3600 * 3600);
    // RFC 822 dates become local time.
    DateTimeParser parser;
    const std::string rfc = std::string(m.month == 1 ? "Mon, 15 Jan" : "Mon, 15 Jul") + " 2024 12:00:00 GMT";
    EXPECT_EQ(parser.Parse(rfc.c_str()), 0) << rfc;
    EXPECT_EQ(Str(parser), LocalText(DateTimeFormat::CivilToSeconds(2024, m.month, 15, 12, 0, 0) + m.offset * 60));
  }
  // Month 13 rolls over into January 2025, and 1500 ms become one second and 500 ms. The weekday
  // is worked out from the date: 1 January 2025 is a Wednesday, 3 when Sunday is 0.
  int32_t y = 2024, mo = 13, d = 1, h = 0, mi = 0, s = 0, ms = 1500, wd = -1;
  EXPECT_EQ(DateTimeFormat::NormalizeFields(y, mo, d, h, mi, s, ms, wd), 1);
  EXPECT_EQ((std::vector<int>{y, mo, d, h, mi, s, ms, wd}), (std::vector<int>{2025, 1, 1, 0, 0, 1, 500, 3}));
  // Printed only if no check has failed; RunChild counts these lines.
  if (!HasFailure()) std::printf("TZ-CHILD-OK\n");
}

// Runs the child test with TZ set; returns its output and whether it passed.
bool RunChild(const char* tz, std::string* output) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    // GTEST_ variables could give the child another filter or output file, and an old TZ would
    // compete with the new one. The numbers are the lengths of the prefixes, including the equals
    // sign where there is one.
    if (std::strncmp(*e, "TZ=", 3) != 0 && std::strncmp(*e, "VELQUOR_TZ_CHILD=", 17) != 0 &&
        std::strncmp(*e, "GTEST_", 6) != 0) {
      env.push_back(*e);
    }
  }
  env.push_back(std::string("TZ=") + tz);
  env.push_back(std::string("VELQUOR_TZ_CHILD=") + tz);
  // The pointers refer to the strings in env, so env must be complete first: a later push_back
  // could move them. posix_spawn expects a null pointer at the end.
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // On Linux this link names the running program, so the child executes the same tests. The
  // strings are local variables because argv needs writable characters.
  std::string self = "/proc/self/exe";
  std::string filter = "--gtest_filter=DateTimeZoneChild.*";
  char* argv[] = {self.data(), filter.data(), nullptr};
  int fds[2];
  if (pipe(fds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard output and standard error share the pipe, so a failed run can be shown with its
  // messages.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its own write end, or the read loop below would never see the end of
  // the output.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return false;
  }
  // The pipe is drained before waitpid; a child that filled it would otherwise block on writing
  // while the parent waited for it to exit.
  char buffer[4096];
  ssize_t n = 0;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) output->append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // Every child test that applies to the zone reports that it ran.
  std::size_t ran = 0;
  // Moving pos on by one after a match keeps the search from finding the same marker again.
  for (std::size_t pos = 0; (pos = output->find("TZ-CHILD-OK", pos)) != std::string::npos; ++pos) ++ran;
  // For UTC0 both child tests run and print a marker; under other zones Rfc822InUtc skips itself,
  // which leaves one. The exit code alone would not reveal a skipped test.
  const std::size_t expected = std::strcmp(tz, "UTC0") == 0 ? 2 : 1;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && ran == expected;
}

TEST(DateTimeZones, ConversionsUnderSeveralZones) {
  for (const auto& z : kZones) {
    if (std::strchr(z.tz, '/') != nullptr && access((std::string("/usr/share/zoneinfo/") + z.tz).c_str(), R_OK) != 0) {
      continue;  // no zone database entry here
    }
    std::string output;
    EXPECT_TRUE(RunChild(z.tz, &output)) << z.tz << "\n" << output;
  }
  // The variable belongs to the child's environment only; finding it here would mean that the
  // parent ran as a child too.
  EXPECT_EQ(std::getenv("VELQUOR_TZ_CHILD"), nullptr);
}

// RFC 822 / RFC 5322 dates, in a child whose zone is UTC.
TEST(DateTimeZoneChild, Rfc822InUtc) {
  const char* tz = std::getenv("VELQUOR_TZ_CHILD");
  if (tz == nullptr || std::strcmp(tz, "UTC0") != 0) GTEST_SKIP() << "runs only as a child of DateTimeZones";
  struct Case {
    const char* text;
    int rc;
    const char* out;
  };
  // 23:32:54 at -0330 becomes 03:02:54 on the next day, and hour 24 is taken as midnight of the
  // following day. Weekday, seconds and zone may be missing, but the time may not. Two-digit
  // years, lower-case months and full weekday names are refused.
  const Case cases[] = {
      {"Tue, 05 Mar 2024 07:08:09 +0200", 0, "03/05/2024 05:08:09"},
      {"05 Mar 2024 07:08:09 +0200", 0, "03/05/2024 05:08:09"},
      {"05 Mar 2024 07:08:09 EST", 0, "03/05/2024 12:08:09"},
      {"05 Mar 2024 07:08:09 Z", 0, "03/05/2024 07:08:09"},
      {"05 Mar 2024 07:08:09", 0, "03/05/2024 07:08:09"},
      {"5 Mar 2024 07:08:09 UT", 0, "03/05/2024 07:08:09"},
      {"Fri, 21 Nov 1997 09:55:06 -0600", 0, "11/21/1997 15:55:06"},
      {"Thu, 13 Feb 1969 23:32:54 -0330", 0, "02/14/1969 03:02:54"},
      {"Tue, 1 Jul 2003 10:52:37 +0200", 0, "07/01/2003 08:52:37"},
      {"Mon, 01 Jan 2024 00:30:00 PDT", 0, "01/01/2024 07:30:00"},
      {"Mon, 01 Jan 2024 00:30:00 A", 0, "01/01/2024 01:30:00"},
      {"Mon, 01 Jan 2024 00:30:00 N", 0, "12/31/2023 23:30:00"},
      {"Mon, 01 Jan 2024 24:00:00 GMT", 0, "01/02/2024 00:00:00"},
      {"21 Nov 97 09:55:06 GMT", 303, ""},
      {"Fri, 21 Nov 1997 09:55 -0600", 0, "11/21/1997 15:55:00"},         // no seconds
      {"Fri, 21 Nov 1997 09:55:06 -0800 (PST)", 0, "11/21/1997 17:55:06"},  // comment
      {"Tue, 05 Mar 24 07:08:09 +0200", 303, ""},
      {"Tue, 32 Mar 2024 07:08:09 +0200", 303, ""},
      {"Tue, 05 mar 2024 07:08:09 +0200", 303, ""},
      {"Tuesday, 05 Mar 2024 07:08:09 +0200", 303, ""},
      {"Tue, 05 Mar 1899 07:08:09 +0200", 303, ""},
      {"Tue, 05 Mar 2024 25:08:09 +0200", 303, ""},
      {"Tue, 05 Mar 2024 07:60:09 +0200", 303, ""},
      {"Tue, 05 Mar 2024 07:08:09 +02", 303, ""},
      {"Tue, 05 Mar 2024 07:08:09 CEST", 303, ""},
      {"Tue, 05 Mar 2024", 303, ""},
      {"", 303, ""},
  };
  for (const auto& c : cases) {
    DateTimeParser parser;
    EXPECT_EQ(parser.Parse(c.text), c.rc) << c.text;
    EXPECT_EQ(Str(parser), c.out) << c.text;
  }
  DateTimeParser parser;
  // The error text of ZoneOffset also reaches callers of Parse.
  parser.Parse("Tue, 05 Mar 2024 07:08:09 CEST");
  EXPECT_STREQ(parser.ErrorText().Data(), "Invalid offset or timezone abbreviation.");
  // Two threads at once.
  auto work = [](const char* text, const char* expected, bool* ok) {
    *ok = true;
    for (int i = 0; i < 2000; ++i) {
      // Both threads build their own parsers, so state shared between parsers would mix the two
      // dates and fail the comparison.
      DateTimeParser p;
      if (p.Parse(text) != 0 || std::strcmp(p.Data(), expected) != 0) *ok = false;
    }
  };
  // Each thread writes only its own flag, and both are read after the joins, so they need no lock.
  bool ok1 = false, ok2 = false;
  std::thread t1(work, "Tue, 05 Mar 2024 07:08:09 +0200", "03/05/2024 05:08:09", &ok1);
  std::thread t2(work, "Fri, 21 Nov 1997 09:55:06 -0600", "11/21/1997 15:55:06", &ok2);
  t1.join();
  t2.join();
  EXPECT_TRUE(ok1);
  EXPECT_TRUE(ok2);
  // The second of the two markers that RunChild expects for UTC0.
  if (!HasFailure()) std::printf("TZ-CHILD-OK\n");
}

}  // namespace
}  // namespace velquor

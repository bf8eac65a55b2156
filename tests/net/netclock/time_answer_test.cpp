// The time client's bytes: the requests, the reading of answers (short,
// zero and kiss-o'-death answers are no time), the era rule, the fraction,
// and the two texts, checked against GNU date on dates it converts itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "net/netclock/time_answer.h"

namespace velquor {
namespace {

// Runs a shell command; its output without the trailing newline.
std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[256];
  while (fgets(buffer, sizeof(buffer), pipe) != nullptr) out += buffer;
  pclose(pipe);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::vector<uint8_t> SntpAnswer(uint32_t seconds, uint32_t fraction, uint8_t stratum = 2) {
  std::vector<uint8_t> a(kSntpMessageLength, 0);
  a[0] = 0x1C;  // version 3, server mode
  a[1] = stratum;
  for (int i = 0; i < 4; ++i) {
    a[40 + i] = static_cast<uint8_t>(seconds >> (24 - 8 * i));
    a[44 + i] = static_cast<uint8_t>(fraction >> (24 - 8 * i));
  }
  return a;
}

TEST(TimeAnswer, Requests) {
  uint8_t request[kSntpMessageLength];
  BuildSntpRequest(request);
  EXPECT_EQ(request[0], 0x1B);
  for (int i = 1; i < kSntpMessageLength; ++i) EXPECT_EQ(request[i], 0) << i;
}

TEST(TimeAnswer, SntpAnswersWithAndWithoutATime) {
  // 01/01/2024 00:00:00 UTC, half a second.
  std::vector<uint8_t> good = SntpAnswer(3913056000u, 0x80000000u);
  TimeAnswer a = ReadSntpAnswer(good.data(), static_cast<int>(good.size()));
  EXPECT_EQ(a.code, 0);
  EXPECT_EQ(a.seconds, 3913056000u);
  EXPECT_EQ(a.fraction, 5000u);

  // 47 bytes is no NTP message, however much of the timestamp it holds.
  a = ReadSntpAnswer(good.data(), kSntpMessageLength - 1);
  EXPECT_EQ(a.code, kNetClockNoTime);
  EXPECT_STREQ(a.reason, "too short");
  a = ReadSntpAnswer(nullptr, 0);
  EXPECT_EQ(a.code, kNetClockNoTime);

  std::vector<uint8_t> zero = SntpAnswer(0, 0);
  a = ReadSntpAnswer(zero.data(), static_cast<int>(zero.size()));
  EXPECT_EQ(a.code, kNetClockNoTime);
  EXPECT_STREQ(a.reason, "no time");

  // Stratum 0: a kiss-o'-death, its code in the reference id.
  std::vector<uint8_t> kiss = SntpAnswer(3913056000u, 0, 0);
  kiss[12] = 'R', kiss[13] = 'A', kiss[14] = 'T', kiss[15] = 'E';
  a = ReadSntpAnswer(kiss.data(), static_cast<int>(kiss.size()));
  EXPECT_EQ(a.code, kNetClockNoTime);
  EXPECT_STREQ(a.kissCode, "RATE");
  kiss[13] = 0x01;  // not printable
  EXPECT_STREQ(ReadSntpAnswer(kiss.data(), static_cast<int>(kiss.size())).kissCode, "R?TE");

  // A longer datagram (extension fields) keeps the header's time.
  good.resize(68, 0xEE);
  EXPECT_EQ(ReadSntpAnswer(good.data(), static_cast<int>(good.size())).seconds, 3913056000u);
}

TEST(TimeAnswer, TimeProtocolAnswers) {
  const uint8_t four[] = {0xE9, 0x3C, 0x7F, 0x00};  // 3913056000
  TimeAnswer a = ReadTimeProtocolAnswer(four, 4);
  EXPECT_EQ(a.code, 0);
  EXPECT_EQ(a.seconds, 3913056000u);
  EXPECT_EQ(a.fraction, 0u);
  EXPECT_EQ(ReadTimeProtocolAnswer(four, 3).code, kNetClockNoTime);
  const uint8_t zero[] = {0, 0, 0, 0};
  EXPECT_EQ(ReadTimeProtocolAnswer(zero, 4).code, kNetClockNoTime);
}

TEST(TimeAnswer, EraRuleAndFraction) {
  // The top bit set: era 0 (1968-2036); clear: era 1 (2036-2104).
  EXPECT_EQ(ExpandNtpSeconds(0x80000000u), 0x80000000u);
  EXPECT_EQ(ExpandNtpSeconds(0xFFFFFFFFu), 0xFFFFFFFFu);
  EXPECT_EQ(ExpandNtpSeconds(0x00000001u), 0x100000001u);
  EXPECT_EQ(ExpandNtpSeconds(0x7FFFFFFFu), 0x17FFFFFFFu);

  struct Case {
    uint32_t fraction;
    uint32_t expected;
  };
  const Case cases[] = {
      {0, 0},
      {0x80000000u, 5000},   // 2^31: half a second
      {0xC0000000u, 7500},   // 3 x 2^30
      {0x40000000u, 2500},
      {429497u, 1},          // 0.0001 s, rounded up from 0.99999...
      {0xFFFFFFFFu, 9999},   // rounds to 10000: held at 9999
  };
  for (const Case& c : cases) EXPECT_EQ(FractionTenThousandths(c.fraction), c.expected) << c.fraction;

  char text[kTimeTextSize];
  FormatServerTime(3913056000u, 5000, true, text);
  EXPECT_STREQ(text, "01/01/2024 00:00:00.5000 GMT");
  FormatServerTime(3913056000u, 7, true, text);
  EXPECT_STREQ(text, "01/01/2024 00:00:00.0007 GMT");
}

// Dates as GNU date reads them; date gives both the seconds and the text
// that the library must make of them.
TEST(TimeAnswer, ServerTimeAgreesWithGnuDate) {
  if (Shell("date -u -d 1970-01-01 +%s") != "0") GTEST_SKIP() << "needs GNU date";
  const char* dates[] = {
      "1970-01-01 00:00:00",  // the TIME protocol's examples
      "1976-01-01 00:00:00",
      "1980-01-01 00:00:00",
      "1983-05-01 00:00:00",
      "2024-01-01 00:00:00",
      "2024-02-29 12:00:00",  // a leap day
      "2023-02-28 23:59:59",
      "2000-02-29 00:00:00",  // 2000 is a leap year
      "1968-01-20 03:14:08",  // the first second of era 0's upper half
      "2036-02-07 06:28:15",  // the last second of era 0
      "2036-02-07 06:28:17",  // era 1
      "2100-02-28 12:00:00",  // 2100 is no leap year
      "2100-03-01 00:00:00",
      "2104-02-26 09:42:23",
  };
  for (const char* date : dates) {
    const std::string unixText = Shell(std::string("date -u -d '") + date + "' +%s");
    ASSERT_FALSE(unixText.empty()) << date;
    const int64_t ntp = std::stoll(unixText) + kNtpToUnixSeconds;
    const uint32_t onTheWire = static_cast<uint32_t>(ntp);  // 32 bits, as an answer carries them
    const uint64_t seconds = ExpandNtpSeconds(onTheWire);
    EXPECT_EQ(seconds, static_cast<uint64_t>(ntp)) << date;
    char text[kTimeTextSize];
    FormatServerTime(seconds, 0, false, text);
    EXPECT_EQ(text, Shell(std::string("date -u -d '") + date + "' '+%m/%d/%Y %H:%M:%S GMT'")) << date;
  }
}

// The local text under fixed zones, against date in the same zone.
TEST(TimeAnswer, LocalTimeUnderAFixedZone) {
  if (Shell("date -u -d 1970-01-01 +%s") != "0") GTEST_SKIP() << "needs GNU date";
  const char* saved = std::getenv("TZ");
  const std::string restore = saved != nullptr ? saved : "";
  const char* zones[] = {"America/New_York", "Asia/Kolkata", "<+1245>-12:45", "UTC"};
  const int64_t instants[] = {1704067200, 1720000000, 2208988799LL + 1000000000LL};  // winter, summer, 2040
  for (const char* zone : zones) {
    setenv("TZ", zone, 1);
    tzset();
    for (int64_t unixTime : instants) {
      char text[kTimeTextSize];
      ASSERT_EQ(FormatLocalTime(static_cast<uint64_t>(unixTime + kNtpToUnixSeconds), 0, false, text), 0);
      const std::string expected =
          Shell("TZ='" + std::string(zone) + "' date -d @" + std::to_string(unixTime) + " '+%m/%d/%Y %H:%M:%S'");
      EXPECT_EQ(text, expected) << zone << " " << unixTime;
      FormatLocalTime(static_cast<uint64_t>(unixTime + kNtpToUnixSeconds), 42, true, text);
      EXPECT_EQ(text, expected + ".0042") << zone;
    }
  }
  if (saved != nullptr) {
    setenv("TZ", restore.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace
}  // namespace velquor

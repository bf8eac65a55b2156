// The time client's bytes: the requests, the reading of answers (short,
// zero, unsynchronized, foreign and kiss-o'-death answers are no time), the
// era rule, the fraction, and the two texts, checked against GNU date on
// dates it converts itself.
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

// The stamp of "our" request in these answers.
constexpr uint64_t kSent = 0xE93C7F0012345678ull;

std::vector<uint8_t> SntpAnswer(uint32_t seconds, uint32_t fraction, uint8_t stratum = 2, uint64_t originate = kSent) {
  std::vector<uint8_t> a(kSntpMessageLength, 0);
  a[0] = 0x1C;  // version 3, server mode
  a[1] = stratum;
  for (int i = 0; i < 8; ++i) a[24 + i] = static_cast<uint8_t>(originate >> (56 - 8 * i));
  for (int i = 0; i < 4; ++i) {
    a[40 + i] = static_cast<uint8_t>(seconds >> (24 - 8 * i));
    a[44 + i] = static_cast<uint8_t>(fraction >> (24 - 8 * i));
  }
  return a;
}

TimeAnswer Read(const std::vector<uint8_t>& answer) {
  return ReadSntpAnswer(answer.data(), static_cast<int>(answer.size()), kSent);
}

TEST(TimeAnswer, Requests) {
  uint8_t request[kSntpMessageLength];
  BuildSntpRequest(kSent, request);
  EXPECT_EQ(request[0], 0x1B);
  for (int i = 1; i < 40; ++i) EXPECT_EQ(request[i], 0) << i;
  const uint8_t stamp[] = {0xE9, 0x3C, 0x7F, 0x00, 0x12, 0x34, 0x56, 0x78};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(request[40 + i], stamp[i]) << i;
  // The clock's stamp: seconds since 1900 of now (32 bits), never 0.
  const uint64_t now = NtpTimestampNow();
  EXPECT_NE(now, 0u);
  const int64_t unixNow = static_cast<int64_t>(time(nullptr));
  EXPECT_LE(std::llabs(static_cast<int64_t>(ExpandNtpSeconds(static_cast<uint32_t>(now >> 32))) - kNtpToUnixSeconds -
                       unixNow),
            2);
}

TEST(TimeAnswer, SntpAnswersWithAndWithoutATime) {
  // 01/01/2024 00:00:00 UTC, half a second.
  std::vector<uint8_t> good = SntpAnswer(3913056000u, 0x80000000u);
  TimeAnswer a = Read(good);
  EXPECT_EQ(a.code, 0);
  EXPECT_EQ(a.seconds, 3913056000u);
  EXPECT_EQ(a.fraction, 5000u);
  // A longer datagram (extension fields) keeps the header's time.
  std::vector<uint8_t> longer = good;
  longer.resize(68, 0xEE);
  EXPECT_EQ(Read(longer).seconds, 3913056000u);
  // Version 4 answers too.
  std::vector<uint8_t> v4 = good;
  v4[0] = 0x24;
  EXPECT_EQ(Read(v4).code, 0);

  // What a client must not take for a time (RFC 4330, section 5).
  auto with = [&](int offset, uint8_t value) {
    std::vector<uint8_t> bad = good;
    bad[static_cast<size_t>(offset)] = value;
    return bad;
  };
  std::vector<uint8_t> echo(kSntpMessageLength);
  BuildSntpRequest(kSent, echo.data());  // our own request, sent back
  std::vector<uint8_t> random(kSntpMessageLength);
  uint32_t x = 12345;
  for (uint8_t& b : random) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
  struct Case {
    const char* what;
    std::vector<uint8_t> answer;
    const char* reason;
  };
  const Case cases[] = {
      {"47 bytes", std::vector<uint8_t>(good.begin(), good.end() - 1), "too short"},
      {"nothing", {}, "too short"},
      {"48 random bytes", random, ""},
      {"our request echoed", echo, "not a server's answer: mode 3"},
      {"client mode", with(0, 0x1B), "not a server's answer: mode 3"},
      {"broadcast mode", with(0, 0x1D), "not a server's answer: mode 5"},
      {"version 2", with(0, 0x14), "version 2"},
      {"version 7", with(0, 0x3C), "version 7"},
      {"another request's answer", SntpAnswer(3913056000u, 0, 2, kSent + 1), "not the answer to this request"},
      {"no originate time", SntpAnswer(3913056000u, 0, 2, 0), "not the answer to this request"},
      {"stratum 16", SntpAnswer(3913056000u, 0, 16), "unsynchronized server: stratum 16"},
      {"leap indicator 3", with(0, 0xDC), "unsynchronized server: leap indicator 3"},
      {"leap indicator 3, stratum 16", [&] {
         std::vector<uint8_t> b = SntpAnswer(3913056000u, 0, 16);
         b[0] = 0xDC;
         return b;
       }(),
       "unsynchronized server: stratum 16"},
      {"no transmit time", SntpAnswer(0, 0), "no time"},
  };
  for (const Case& c : cases) {
    a = Read(c.answer);
    EXPECT_EQ(a.code, kNetClockNoTime) << c.what;
    EXPECT_NE(std::string(a.reason).find(c.reason), std::string::npos) << c.what << ": " << a.reason;
    EXPECT_EQ(a.seconds, 0u) << c.what;
  }

  // Stratum 0: a kiss-o'-death, its code in the reference id (a KoD carries
  // leap indicator 3).
  std::vector<uint8_t> kiss = SntpAnswer(3913056000u, 0, 0);
  kiss[0] = 0xDC;
  kiss[12] = 'R', kiss[13] = 'A', kiss[14] = 'T', kiss[15] = 'E';
  a = Read(kiss);
  EXPECT_EQ(a.code, kNetClockNoTime);
  EXPECT_STREQ(a.kissCode, "RATE");
  kiss[13] = 0x01;  // not printable
  EXPECT_STREQ(Read(kiss).kissCode, "R?TE");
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
  // The answer is the number alone: a daytime text (27 bytes) or a number
  // with anything behind it is none.
  const char text[] = "Mon Jan  1 00:00:00 2024\r\n";
  a = ReadTimeProtocolAnswer(reinterpret_cast<const uint8_t*>(text), 27);
  EXPECT_EQ(a.code, kNetClockNoTime);
  EXPECT_STREQ(a.reason, "too long: 27 bytes");
  const uint8_t five[] = {0xE9, 0x3C, 0x7F, 0x00, 0x00};
  EXPECT_EQ(ReadTimeProtocolAnswer(five, 5).code, kNetClockNoTime);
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

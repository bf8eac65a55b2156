// The network time client's bytes: the SNTP and TIME protocol requests, the
// reading of their answers, and the two texts an answer becomes. Pure
// functions (fuzzed and tested without a socket).
#pragma once

#include <cstdint>

namespace velquor {

constexpr int kSntpMessageLength = 48;
constexpr int kTimeProtocolRequestLength = 5;  // "time?"
constexpr int kTimeTextSize = 60;
// Seconds from 1900-01-01 to 1970-01-01.
constexpr int64_t kNtpToUnixSeconds = 2208988800;
constexpr int kNetClockNoTime = 125;

// The client request: 48 bytes, byte 0 0x1B (no leap warning, version 3,
// client mode), the transmit timestamp (bytes 40-47, seconds and binary
// fraction since 1900) set to transmit, the rest zero. A server copies it
// into the originate timestamp of its answer.
void BuildSntpRequest(uint64_t transmit, uint8_t out[kSntpMessageLength]);
// The system clock as a 64-bit NTP timestamp (never 0).
uint64_t NtpTimestampNow();

// What an answer gave: code 0 with the time, or 125 with the reason.
struct TimeAnswer {
  int code = 0;
  char reason[64] = {};   // why an answer holds no time
  char kissCode[5] = {};  // the kiss-o'-death code, printable ASCII
  uint64_t seconds = 0;   // since 1900-01-01 00:00 UTC, eras applied
  uint32_t fraction = 0;  // ten-thousandths of a second
};

// An SNTP answer to the request that carried transmit, checked as a client
// must (RFC 4330, section 5): at least the 48-byte header, mode 4 (server),
// version 3 or 4, the originate timestamp equal to transmit; stratum 0 is a
// kiss-o'-death (the reference id holds its code); a leap indicator of 3 or
// a stratum above 15 is an unsynchronized server; the transmit timestamp
// (bytes 40-47) must not be 0.
TimeAnswer ReadSntpAnswer(const uint8_t* data, int length, uint64_t transmit);
// A TIME protocol answer: exactly 4 bytes of seconds, not 0.
TimeAnswer ReadTimeProtocolAnswer(const uint8_t* data, int length);

// 32-bit seconds since 1900 on the era rule of RFC 4330: with the top bit
// set the time lies in 1968-2036, without it in 2036-2104 (era 1).
uint64_t ExpandNtpSeconds(uint32_t seconds);
// A 32-bit binary fraction in ten-thousandths, rounded to nearest and held
// below 10000.
uint32_t FractionTenThousandths(uint32_t fraction);

// "MM/DD/YYYY hh:mm:ss GMT" (".ffff" before " GMT" with the fraction), from
// the proleptic Gregorian calendar.
void FormatServerTime(uint64_t seconds, uint32_t fraction, bool withFraction, char out[kTimeTextSize]);
// The same instant in the local time zone, without " GMT". 0, or -1 when the
// platform cannot convert it (out empty).
int FormatLocalTime(uint64_t seconds, uint32_t fraction, bool withFraction, char out[kTimeTextSize]);

}  // namespace velquor

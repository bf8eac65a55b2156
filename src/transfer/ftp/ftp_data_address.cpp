/*
 * Turns passive-mode reply text into numbers, a host and a port, and an address and port into the
 * argument text for active mode. The parsers read within a given length and signal an unusable
 * port as 0 or an error code. For PASV, ChooseDataAddress then picks the host from the control
 * connection or the parsed numbers. No state is kept between calls.
 */
#include "transfer/ftp/ftp_data_address.h"

#include <cstring>

namespace velquor::ftp {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal number at text[pos..end), saturated at limit; pos moves past it.
int64_t ReadNumber(const char* text, int end, int& pos, int64_t limit) {
  // Capping after each digit keeps long digit runs from overflowing.
  int64_t value = 0;
  while (pos < end && IsDigit(text[pos])) {
    value = value * 10 + (text[pos] - '0');
    if (value > limit) value = limit;
    ++pos;
  }
  return value;
}

int IndexOf(const char* text, int from, int end, char c) {
  for (int i = from; i < end; ++i) {
    if (text[i] == c) return i;
  }
  return -1;
}

}  // namespace

int PasvNumbers::Port() const {
  // 19 and 137 give 19 * 256 + 137 = 5001.
  const int port = n[4] * 256 + n[5];
  return n[4] >= 0 && n[5] >= 0 && n[5] < 256 && port > 0 && port <= 65535 ? port : 0;
}

PasvNumbers ParsePasvReply(const char* reply, int length) {
  PasvNumbers out;
  // Skips the three-digit reply code, which would otherwise be read as the first number.
  int pos = 3;
  while (pos < length && !IsDigit(reply[pos])) ++pos;
  for (int i = 0; i < 6 && pos < length; ++i) {
    uint16_t value = 0;  // wraps as the 16-bit field it is
    while (pos < length && IsDigit(reply[pos])) {
      value = static_cast<uint16_t>(value * 10 + (reply[pos] - '0'));
      ++pos;
    }
    // 40000 turns into -25536 here, which Port() rejects.
    out.n[i] = static_cast<int16_t>(value);
    ++pos;  // the one separator
  }
  return out;
}

int ParseEpsvReply(const char* text, int length, ByteString& host, int& port) {
  // Cleared first, so a failure leaves no old values.
  host.Clear();
  port = 0;
  // In "(|||5001|)" the protocol and address fields are empty, so host stays empty and port is
  // 5001.
  const int open = IndexOf(text, 0, length, '(');
  const int close = open < 0 ? -1 : IndexOf(text, open + 1, length, ')');
  if (close < 0 || open + 1 >= close || text[open + 1] != '|') return kBadEpsvCode;
  const int protoStart = open + 2;
  const int protoEnd = IndexOf(text, protoStart, close, '|');
  if (protoEnd < 0) return kBadEpsvCode;
  const int addressEnd = IndexOf(text, protoEnd + 1, close, '|');
  if (addressEnd < 0) return kBadEpsvCode;
  int pos = addressEnd + 1;
  // The cap is one above the highest port, so a capped value still fails the next check.
  const int64_t value = ReadNumber(text, close, pos, 65536);
  if (value <= 0 || value > 65535) return kBadEpsvCode;
  if (protoEnd > protoStart) host.Assign(text + protoEnd + 1, addressEnd - protoEnd - 1);
  port = static_cast<int>(value);
  return 0;
}

int ChooseDataAddress(const char* controlHost, const PasvNumbers& reply, bool autoSelectDataIP,
                      bool useRemoteHostAddressForPassive, ByteString& host) {
  if (autoSelectDataIP || useRemoteHostAddressForPassive) return host.Assign(controlHost);
  return host.Format("%d.%d.%d.%d", reply.n[0], reply.n[1], reply.n[2], reply.n[3]);
}

int FormatPortArgument(const char* address, int port, ByteString& out) {
  out.Clear();
  for (const char* p = address; *p != '\0'; ++p) out.AppendChar(*p == '.' ? ',' : *p);
  return out.AppendFormat(",%d,%d", port / 256, port % 256);
}

int FormatEprtArgument(const char* address, bool ipv6, int port, ByteString& out) {
  int length = static_cast<int>(std::strlen(address));
  if (ipv6) {
    const char* zone = std::strchr(address, '%');
    // "fe80::1%eth0" is printed as its first 7 characters.
    if (zone != nullptr) length = static_cast<int>(zone - address);
  }
  return out.Format("|%d|%.*s|%d|", ipv6 ? 2 : 1, length, address, port);
}

}  // namespace velquor::ftp

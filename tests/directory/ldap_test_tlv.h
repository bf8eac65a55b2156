// Builds expected BER for the LDAP tests element by element: E(tag, content)
// with a definite length, so that each expectation reads as its structure.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/strings/inline_string.h"

namespace velquor::ldap_test {

// Each element is its tag byte, a length in the shortest form and the content as given. The other
// helpers call E with a fixed tag, so nested calls build a message from the inside out: the inner
// strings must be finished first, because the outer length counts their bytes.
inline std::string E(uint8_t tag, const std::string& content) {
  std::string out(1, static_cast<char>(tag));
  const std::size_t n = content.size();
  if (n < 128) {
    out += static_cast<char>(n);
  } else if (n < 256) {
    out += '\x81';
    out += static_cast<char>(n);
  } else if (n < 65536) {
    // Two length bytes follow, high byte first: 300 bytes of content give 82 01 2C.
    out += '\x82';
    out += static_cast<char>(n >> 8);
    out += static_cast<char>(n & 0xFF);
  } else {
    out += '\x83';
    out += static_cast<char>(n >> 16);
    out += static_cast<char>((n >> 8) & 0xFF);
    out += static_cast<char>(n & 0xFF);
  }
  return out + content;
}
inline std::string B(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out += static_cast<char>(b);
  return out;
}
inline std::string Octets(const std::string& s) { return E(0x04, s); }
inline std::string Seq(const std::string& s) { return E(0x30, s); }
// The value is one content byte in two's complement, so v must lie in -128 to 127.
inline std::string Int(int v) { return E(0x02, std::string(1, static_cast<char>(v))); }
inline std::string Enum(int v) { return E(0x0A, std::string(1, static_cast<char>(v))); }
inline std::string Bool(bool v) { return E(0x01, std::string(1, v ? '\xFF' : '\x00')); }
inline std::string Of(const ByteString& b) { return std::string(b.Data(), static_cast<std::size_t>(b.Length())); }

}  // namespace velquor::ldap_test

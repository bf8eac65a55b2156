// Challenge messages (type 2) as a server writes them, for the NTLM tests.
#pragma once

#include <cstdint>
#include <string>

#include "net/auth/ntlm_message_buffer.h"

namespace velquor::ntlm_test {

inline std::string Utf16(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

inline std::string AvPair(uint16_t id, const std::string& value) {
  std::string out;
  out += static_cast<char>(id & 0xFF);
  out += static_cast<char>(id >> 8);
  out += static_cast<char>(value.size() & 0xFF);
  out += static_cast<char>(value.size() >> 8);
  return out + value;
}

struct Challenge {
  uint32_t flags = 0x00000201;
  std::string serverChallenge = std::string("\x01\x23\x45\x67\x89\xab\xcd\xef", 8);
  std::string targetName;
  std::string targetInfo;  // pairs with their terminator, as sent
  bool version = true;
};

// Header of 56 bytes (48 without the version), then target name and info.
inline std::string Build(const Challenge& c) {
  NtlmMessageBuffer m;
  const uint32_t header = c.version ? 56 : 48;
  m.WriteCString("NTLMSSP", 7);
  m.WriteInt(2, 4);
  m.WriteInt(static_cast<uint32_t>(c.targetName.size()), 2);
  m.WriteInt(static_cast<uint32_t>(c.targetName.size()), 2);
  m.WriteInt(c.targetName.empty() ? 0 : header, 4);
  m.WriteInt(c.flags, 4);
  m.WriteBytes(c.serverChallenge.data(), 0, 8);
  m.WriteInt(0, 8);
  m.WriteInt(static_cast<uint32_t>(c.targetInfo.size()), 2);
  m.WriteInt(static_cast<uint32_t>(c.targetInfo.size()), 2);
  m.WriteInt(c.targetInfo.empty() ? 0 : header + static_cast<uint32_t>(c.targetName.size()), 4);
  if (c.version) m.WriteBytes("\x06\x01\xb1\x1d\x00\x00\x00\x0f", 0, 8);
  m.WriteBytes(c.targetName.data(), 0, static_cast<int>(c.targetName.size()));
  m.WriteBytes(c.targetInfo.data(), 0, static_cast<int>(c.targetInfo.size()));
  return std::string(m.Data(), static_cast<size_t>(m.Length()));
}

// Little-endian field of a message.
inline uint32_t Le(const std::string& m, size_t at, int width) {
  uint32_t v = 0;
  for (int i = 0; i < width && at + i < m.size(); ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(m[at + i])) << (8 * i);
  return v;
}

// The bytes a security buffer at position names.
inline std::string Field(const std::string& m, size_t position) {
  const uint32_t length = Le(m, position, 2);
  const uint32_t offset = Le(m, position + 4, 4);
  if (length == 0 || offset + length > m.size()) return "";
  return m.substr(offset, length);
}

}  // namespace velquor::ntlm_test

// Helpers of the digest and HMAC tests: hex, data files and the record
// format of the NIST CAVP response files (".rsp": "Name = value" lines,
// records separated by blank lines, "[Name = value]" group headers).
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crypto/hash/hash_algorithm.h"

namespace velquor::hash_test {

using Bytes = std::vector<uint8_t>;

inline std::string ToHex(const uint8_t* data, size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * length);
  for (size_t i = 0; i < length; ++i) {
    out.push_back(kDigits[data[i] >> 4]);
    out.push_back(kDigits[data[i] & 15]);
  }
  return out;
}
inline std::string ToHex(const Bytes& b) { return ToHex(b.data(), b.size()); }
inline std::string ToHex(const ByteString& s) { return ToHex(s.Bytes(), static_cast<size_t>(s.Length())); }

inline Bytes FromHex(const std::string& hex) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
  }
  return out;
}

inline Bytes FromText(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline std::string DataPath(const std::string& relative) { return std::string(VELQUOR_TEST_DATA) + "/" + relative; }

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct RspRecord {
  std::map<std::string, std::string> fields;  // "Len", "Msg", "MD", ...
  std::map<std::string, std::string> group;   // the bracketed headers in force
  int line = 0;

  bool Has(const std::string& key) const { return fields.count(key) != 0; }
  const std::string& Get(const std::string& key) const { return fields.at(key); }
  // The message of a Len/Msg record: "Msg = 00" with "Len = 0" is empty.
  Bytes Message() const {
    Bytes m = FromHex(Get("Msg"));
    m.resize(static_cast<size_t>(std::stoi(Get("Len")) / 8));
    return m;
  }
};

inline std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  size_t e = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Parses a response file; an unreadable file gives no records.
inline std::vector<RspRecord> ReadRsp(const std::string& relative) {
  std::istringstream in(ReadFile(DataPath(relative)));
  std::vector<RspRecord> records;
  std::map<std::string, std::string> group;
  RspRecord current;
  std::string line;
  int number = 0;
  auto flush = [&]() {
    if (!current.fields.empty()) {
      current.group = group;
      records.push_back(current);
    }
    current = RspRecord();
  };
  while (std::getline(in, line)) {
    ++number;
    line = Trim(line);
    if (line.empty()) {
      flush();
      continue;
    }
    if (line[0] == '#') continue;
    if (line[0] == '[') {
      flush();
      const std::string inner = line.substr(1, line.size() - 2);
      const size_t eq = inner.find('=');
      if (eq != std::string::npos) group[Trim(inner.substr(0, eq))] = Trim(inner.substr(eq + 1));
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (current.fields.empty()) current.line = number;
    current.fields[Trim(line.substr(0, eq))] = Trim(line.substr(eq + 1));
  }
  flush();
  return records;
}

// The digest of `message` under hash id `id`, fed in one update.
inline std::string Digest(int id, const Bytes& message) {
  HashAlgorithm h;
  h.SetAlgorithm(id);
  h.Update(message.data(), static_cast<int>(message.size()));
  h.Final();
  return ToHex(h.Result());
}

}  // namespace velquor::hash_test

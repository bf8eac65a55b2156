// Helpers of the PKI tests: fixtures of tests/data/pki, the openssl command
// line as oracle, and reading the hexadecimal key dumps of `openssl pkey -text`.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/der/der_buffer.h"
#include "foundation/der/der_element.h"
#include "foundation/strings/inline_string.h"

namespace velquor::pki_test {

inline std::string DataPath(const std::string& name) { return std::string(VELQUOR_TEST_DATA) + "/pki/" + name; }

// The bytes of a file; empty when it cannot be read.
inline std::string ReadFile(const std::string& path) {
  std::string bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  std::fclose(f);
  return bytes;
}

inline std::string ReadFixture(const std::string& name) { return ReadFile(DataPath(name)); }

// Standard output of a shell command; empty when it fails.
inline std::string Run(const std::string& command) {
  std::string out;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  if (pclose(pipe) != 0) out.clear();
  return out;
}

// Runs an openssl command with the bytes in a temporary file named by each
// {} in the command; its standard output. Files the command makes beside it
// ("{}.pem") are named by it too, so that tests run side by side do not share
// them.
inline std::string OpensslOnBytes(const std::string& command, const std::string& bytes) {
  char path[] = "/tmp/vqpki_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return "";
  FILE* f = fdopen(fd, "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  std::string line = command;
  for (std::size_t at = line.find("{}"); at != std::string::npos; at = line.find("{}", at + sizeof path - 1)) {
    line.replace(at, 2, path);
  }
  const std::string out = Run(line);
  std::remove(path);
  return out;
}

inline std::string Bytes(const ByteString& s) { return std::string(s.Data(), static_cast<std::size_t>(s.Length())); }
// The bytes as hexadecimal text, two digits a byte.
inline std::string Hex(const std::string& bytes) {
  ByteString hex;
  hex.AppendHex(bytes.data(), static_cast<int>(bytes.size()));
  return Bytes(hex);
}
inline ByteString Buffer(const std::string& s) {
  ByteString b;
  b.Assign(s.data(), static_cast<int>(s.size()));
  return b;
}

// The labelled hexadecimal blocks of `openssl pkey -text -noout`
// ("modulus:", then lines of "xx:xx:..."), as bytes by label.
inline std::map<std::string, std::string> KeyDump(const std::string& text) {
  std::map<std::string, std::string> blocks;
  std::istringstream lines(text);
  std::string line, label;
  while (std::getline(lines, line)) {
    if (!line.empty() && line[0] != ' ') {
      const auto colon = line.find(':');
      label = colon != std::string::npos && line.find_first_not_of(' ', colon + 1) == std::string::npos
                  ? line.substr(0, colon)
                  : "";
      // An inline value such as "publicExponent: 65537 (0x10001)".
      const auto hex = line.find("(0x");
      if (colon != std::string::npos && hex != std::string::npos) {
        std::string digits = line.substr(hex + 3, line.find(')', hex) - hex - 3);
        if (digits.size() % 2 != 0) digits = "0" + digits;
        std::string value;
        for (std::size_t i = 0; i < digits.size(); i += 2)
          value += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
        blocks[line.substr(0, colon)] = value;
      }
      continue;
    }
    if (label.empty()) continue;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
      if (std::isxdigit(static_cast<unsigned char>(line[i])) && std::isxdigit(static_cast<unsigned char>(line[i + 1]))) {
        blocks[label] += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
        i += 2;
      }
    }
  }
  return blocks;
}

// The complete encoding of the element reached from the top element by
// child indexes (0-based), e.g. {0, 1}: the second element of the first.
inline std::string ElementAt(const std::string& der, std::initializer_list<int> path) {
  std::string current = der;
  for (int index : path) {
    DerElement e;
    e.Assign(current.data(), static_cast<int>(current.size()));
    if (e.SplitChildren(0, nullptr) != 0) return "";
    DerElement* child = e.FirstChild();
    for (int i = 0; i < index && child != nullptr; ++i) child = child->NextSibling();
    if (child == nullptr) return "";
    current = Bytes(*child);
  }
  return current;
}

// der with the element reached by the child indexes replaced by
// replacement, the lengths of every element around it rewritten.
inline std::string ReplaceElementAt(const std::string& der, const std::vector<int>& path,
                                    const std::string& replacement) {
  if (path.empty()) return replacement;
  DerElement e;
  e.Assign(der.data(), static_cast<int>(der.size()));
  if (e.SplitChildren(0, nullptr) != 0) return "";
  const int index = path[0];
  const std::vector<int> rest(path.begin() + 1, path.end());
  std::string contents;
  int i = 0;
  for (const DerElement* child = e.FirstChild(); child != nullptr; child = child->NextSibling(), ++i) {
    contents += i == index ? ReplaceElementAt(Bytes(*child), rest, replacement) : Bytes(*child);
  }
  DerBuffer out;
  out.AppendBytes(contents.data(), static_cast<int>(contents.size()));
  out.WrapContentsAnyLength(static_cast<uint8_t>(der[0]));
  return Bytes(out);
}

// A damaged input and the code its reader must answer with.
struct Refusal {
  const char* name;
  std::string input;
  int code;
};

// Each input through read (input bytes to a code) must give its code.
template <class Read>
void ExpectRefusals(const std::vector<Refusal>& cases, Read read) {
  for (const Refusal& c : cases) EXPECT_EQ(read(c.input), c.code) << c.name;
}

inline bool HaveOpenssl() { return !Run("openssl version").empty(); }

}  // namespace velquor::pki_test

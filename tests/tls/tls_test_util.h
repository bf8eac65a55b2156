// Helpers of the TLS tests: the suite names Debian's openssl knows, the suite
// table file, and byte conversions.
#pragma once

#include <cstdio>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/core/memory.h"
#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"

namespace velquor::tls_test {

// Fails the op's allocations one after another, from the first on, until a
// run succeeds (at most `bound` runs): each failing run must report 200, and
// more than five must fail before the op gets through.
inline void ExpectEachAllocationFailureReported(const std::function<int()>& op, long bound) {
  bool succeeded = false;
  int failures = 0;
  for (long n = 0; n < bound && !succeeded; ++n) {
    memory_test_seam::FailAfter(n);
    const int rc = op();
    memory_test_seam::Reset();
    ASSERT_TRUE(rc == 0 || rc == 200) << "after " << n << ": " << rc;
    succeeded = rc == 0;
    failures += rc == 200 ? 1 : 0;
  }
  EXPECT_TRUE(succeeded);
  EXPECT_GT(failures, 5);
}

// Code -> IANA name of every suite `openssl ciphers -V -stdname` lists at
// security level 0; empty when openssl cannot be run.
inline std::map<uint32_t, std::string> OpensslSuiteNames() {
  std::map<uint32_t, std::string> names;
  FILE* pipe = popen("openssl ciphers -V -stdname 'ALL:COMPLEMENTOFALL:@SECLEVEL=0' 2>/dev/null", "r");
  if (pipe == nullptr) return names;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    unsigned hi = 0, lo = 0;
    char name[128];
    if (std::sscanf(line, " 0x%x,0x%x - %127s", &hi, &lo, name) == 3) names[(hi << 8) | lo] = name;
  }
  pclose(pipe);
  return names;
}

struct SuiteRow {
  uint32_t code = 0;
  std::string name, cipher, defaultPosition;
  int kind = 0, keyBits = 0, mac = 0, prf = 0, minimumVersion = 0;
};

// The rows of tests/data/tls/cipher_suites.txt.
inline std::vector<SuiteRow> SuiteRows() {
  std::vector<SuiteRow> rows;
  std::ifstream in(std::string(VELQUOR_TEST_DATA) + "/tls/cipher_suites.txt");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    SuiteRow r;
    std::string code, minimum;
    words >> code >> r.name >> r.kind >> r.cipher >> r.keyBits >> r.mac >> r.prf >> minimum >> r.defaultPosition;
    r.code = static_cast<uint32_t>(std::stoul(code, nullptr, 16));
    r.minimumVersion = std::stoi(minimum, nullptr, 16);
    rows.push_back(r);
  }
  return rows;
}

inline std::vector<uint32_t> Codes(const PackedStringList& list) {
  std::vector<uint32_t> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(static_cast<uint32_t>(list.GetItemAsInt64(i)));
  return out;
}

inline PackedStringList Decimal(const std::vector<uint32_t>& codes) {
  PackedStringList list;
  for (uint32_t c : codes) list.AppendInt(static_cast<int32_t>(c));
  return list;
}

inline ByteString Bs(const std::string& s) {
  ByteString b;
  b.Assign(s.data(), static_cast<int>(s.size()));
  return b;
}

inline std::string Hex(const ByteString& s) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < s.Length(); ++i) {
    out += kDigits[s.Bytes()[i] >> 4];
    out += kDigits[s.Bytes()[i] & 15];
  }
  return out;
}

inline std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

}  // namespace velquor::tls_test

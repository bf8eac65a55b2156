// The published Wycheproof JWK forms of tests/data/pki/jwk/wycheproof_jwk.txt
// for the JWK reader and writer tests: name -> field -> value.
#pragma once

#include <map>
#include <sstream>
#include <string>

#include "pki_test_support.h"

namespace velquor::jwk_test {

inline std::map<std::string, std::map<std::string, std::string>> PublishedForms() {
  std::map<std::string, std::map<std::string, std::string>> forms;
  std::istringstream lines(pki_test::ReadFixture("jwk/wycheproof_jwk.txt"));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, field, value;
    fields >> name >> field >> value;
    forms[name][field] = value;
  }
  return forms;
}

inline std::string Hex(const std::string& hex) {
  ByteString bytes;
  bytes.AppendHexDecoded(hex.c_str());
  return pki_test::Bytes(bytes);
}

}  // namespace velquor::jwk_test

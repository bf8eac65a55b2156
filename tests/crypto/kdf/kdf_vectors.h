// The vectors of tests/data/kdf/kdf_vectors.txt and pbkdf1_vectors.txt
// (written from installed peers by make_kdf_vectors.py and
// make_pbkdf1_vectors.py): one line per case, its kind first, hex fields
// with "-" for empty.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crypto/hash_test_util.h"

namespace velquor::kdf_test {

using hash_test::Bytes;

struct Vector {
  std::vector<std::string> fields;  // after the kind
  Bytes Hex(size_t i) const { return fields[i] == "-" ? Bytes() : hash_test::FromHex(fields[i]); }
  int Int(size_t i) const { return std::stoi(fields[i]); }
};

inline std::vector<Vector> Load(const std::string& kind, const std::string& file = "kdf/kdf_vectors.txt") {
  std::vector<Vector> out;
  std::ifstream in(hash_test::DataPath(file));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string k;
    if (!(words >> k) || k != kind) continue;
    Vector v;
    for (std::string f; words >> f;) v.fields.push_back(f);
    out.push_back(std::move(v));
  }
  return out;
}

}  // namespace velquor::kdf_test

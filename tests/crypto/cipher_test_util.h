// Helpers of the cipher tests: hex, NIST .rsp records and a small reader of
// JSON vector files (objects, arrays, strings and numbers only).
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace cipher_test {

using Bytes = std::vector<uint8_t>;

// Characters that aren't hex digits are skipped, so blanks and separators may stand anywhere. A
// "0x" prefix isn't recognised: its 0 counts as a digit.
inline Bytes Hex(const std::string& text) {
  Bytes out;
  // High digit waiting for its partner, or -1 when none is. For "3f" it holds 3 until f arrives,
  // and 3 * 16 + 15 gives 0x3f.
  int hi = -1;
  for (char ch : text) {
    int v;
    if (ch >= '0' && ch <= '9') v = ch - '0';
    else if (ch >= 'a' && ch <= 'f') v = ch - 'a' + 10;
    else if (ch >= 'A' && ch <= 'F') v = ch - 'A' + 10;
    else continue;
    if (hi < 0) {
      hi = v;
    } else {
      out.push_back(static_cast<uint8_t>(hi * 16 + v));
      hi = -1;
    }
  }
  // A single digit left over at the end is dropped, so "abc" gives the one byte ab.
  return out;
}

// Writes lower-case digits, so literals compared with the result must be lower case too.
inline std::string ToHex(const uint8_t* data, size_t len) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < len; ++i) {
    s.push_back(digits[data[i] >> 4]);
    s.push_back(digits[data[i] & 15]);
  }
  return s;
}
inline std::string ToHex(const Bytes& b) { return ToHex(b.data(), b.size()); }

// VELQUOR_TEST_DATA has to be defined by the build as the root directory of the test data.
inline std::string DataPath(const std::string& rel) { return std::string(VELQUOR_TEST_DATA) + "/" + rel; }

inline std::string ReadFile(const std::string& path) {
  // Binary mode keeps line ends as they are. A file that can't be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// One record of a NIST response file: its fields and the section it sits in.
struct RspRecord {
  std::string section;  // "ENCRYPT", "DECRYPT" or "" when the file has none
  std::map<std::string, std::string> fields;
  bool Has(const std::string& k) const { return fields.count(k) != 0; }
  // A missing field and an empty one both give ""; Has tells them apart.
  std::string Get(const std::string& k) const {
    auto it = fields.find(k);
    return it == fields.end() ? std::string() : it->second;
  }
};

// Reads the records of a .rsp file; a record starts at each COUNT line and
// carries the bracketed header values of its section.
inline std::vector<RspRecord> ReadRsp(const std::string& path) {
  std::vector<RspRecord> out;
  std::ifstream in(path);
  std::string line;
  std::string section;
  // Bracketed name=value lines of the current section, copied into each record at its COUNT line.
  // A later header line therefore leaves records already begun unchanged.
  std::map<std::string, std::string> header;
  RspRecord cur;
  bool open = false;
  // Also removes the carriage return that getline leaves on files with CRLF line ends.
  auto trim = [](std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(i);
  };
  while (std::getline(in, line)) {
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      std::string inner = line.substr(1, line.find(']') - 1);
      size_t eq = inner.find('=');
      // A bracket without "=" names a new section: "[DECRYPT]" closes the open record and drops
      // the old header values. "[Keylen = 128]" would take the other branch and add Keylen to the
      // header.
      if (eq == std::string::npos) {
        if (open) out.push_back(cur);
        open = false;
        section = inner;
        header.clear();
      } else {
        header[trim(inner.substr(0, eq))] = trim(inner.substr(eq + 1));
      }
      continue;
    }
    size_t eq = line.find('=');
    // A line without "=" becomes a field with an empty value, so Has can be used to test for bare
    // markers.
    std::string key = trim(eq == std::string::npos ? line : line.substr(0, eq));
    std::string value = eq == std::string::npos ? std::string() : trim(line.substr(eq + 1));
    if (key == "COUNT" || key == "Count") {
      if (open) out.push_back(cur);
      cur = RspRecord();
      cur.section = section;
      cur.fields = header;
      open = true;
    }
    // Stores the COUNT line itself as well. Fields that come before the first COUNT belong to no
    // record and are skipped.
    if (open) cur.fields[key] = value;
  }
  // No further COUNT line follows the last record, so it is added here.
  if (open) out.push_back(cur);
  return out;
}

// Minimal JSON value.
struct Json {
  enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
  std::string str;
  double num = 0;
  bool boolean = false;
  std::vector<Json> items;
  // Object members in file order: keys[i] names values[i]. Two vectors rather
  // than one of pairs, since a pair cannot hold the still incomplete Json.
  std::vector<std::string> keys;
  std::vector<Json> values;

  // An unknown name gives a shared null value instead of an error, so root["a"]["b"].str is simply
  // empty. For a repeated name the first member wins.
  const Json& operator[](const std::string& key) const {
    static const Json null;
    for (size_t i = 0; i < keys.size(); ++i)
      if (keys[i] == key) return values[i];
    return null;
  }
  bool Has(const std::string& key) const {
    for (const auto& k : keys)
      if (k == key) return true;
    return false;
  }
  // Cuts off the fraction; a value that isn't a number gives 0.
  int Int() const { return static_cast<int>(num); }
};

// Recursive descent over one string: Value picks the kind by the first character and calls itself
// for members and items, and p_ is the shared position that every step moves forward. A false
// result passes up through all levels and may leave the target partly filled.
class JsonReader {
 public:
  // Keeps a reference, so the text must outlive the reader.
  explicit JsonReader(const std::string& text) : s_(text) {}
  bool Parse(Json& out) { return Value(out); }

 private:
  void Ws() {
    while (p_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[p_]))) ++p_;
  }
  bool Value(Json& v) {
    Ws();
    if (p_ >= s_.size()) return false;
    char c = s_[p_];
    if (c == '{') {
      v.kind = Json::kObject;
      ++p_;
      Ws();
      // The empty object is handled before the loop, because the loop demands a name first.
      if (s_[p_] == '}') {
        ++p_;
        return true;
      }
      for (;;) {
        Json key;
        Ws();
        if (!String(key.str)) return false;
        Ws();
        if (s_[p_++] != ':') return false;
        Json val;
        if (!Value(val)) return false;
        v.keys.push_back(std::move(key.str));
        v.values.push_back(std::move(val));
        Ws();
        if (s_[p_] == ',') {
          ++p_;
          continue;
        }
        if (s_[p_] == '}') {
          ++p_;
          return true;
        }
        return false;
      }
    }
    if (c == '[') {
      v.kind = Json::kArray;
      ++p_;
      Ws();
      if (s_[p_] == ']') {
        ++p_;
        return true;
      }
      for (;;) {
        Json item;
        if (!Value(item)) return false;
        v.items.push_back(std::move(item));
        Ws();
        if (s_[p_] == ',') {
          ++p_;
          continue;
        }
        if (s_[p_] == ']') {
          ++p_;
          return true;
        }
        return false;
      }
    }
    if (c == '"') {
      v.kind = Json::kString;
      return String(v.str);
    }
    if (s_.compare(p_, 4, "true") == 0) {
      v.kind = Json::kBool;
      v.boolean = true;
      p_ += 4;
      return true;
    }
    if (s_.compare(p_, 5, "false") == 0) {
      v.kind = Json::kBool;
      p_ += 5;
      return true;
    }
    // kind keeps its initial kNull, so only the position moves.
    if (s_.compare(p_, 4, "null") == 0) {
      p_ += 4;
      return true;
    }
    // Collects the characters a number can have and leaves their order to std::stod.
    size_t start = p_;
    while (p_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[p_])) || s_[p_] == '-' || s_[p_] == '+' ||
                              s_[p_] == '.' || s_[p_] == 'e' || s_[p_] == 'E'))
      ++p_;
    if (p_ == start) return false;
    v.kind = Json::kNumber;
    v.num = std::stod(s_.substr(start, p_ - start));
    return true;
  }
  // Expects p_ on the opening quote and leaves it behind the closing one. Object names and string
  // values both come through here.
  bool String(std::string& out) {
    if (s_[p_] != '"') return false;
    ++p_;
    while (p_ < s_.size() && s_[p_] != '"') {
      if (s_[p_] == '\\') {
        ++p_;
        char e = s_[p_];
        // An escaped quote, backslash or slash falls to the last branch, which appends the
        // character itself.
        if (e == 'n') out.push_back('\n');
        else if (e == 't') out.push_back('\t');
        else if (e == 'u') {
          // \uXXXX as UTF-8 (the vectors use it for ASCII and BMP characters).
          const unsigned code = static_cast<unsigned>(std::stoul(s_.substr(p_ + 1, 4), nullptr, 16));
          if (code < 0x80) {
            out.push_back(static_cast<char>(code));
          } else if (code < 0x800) {
            // Two bytes: 00e9 gives c3 a9.
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
          } else {
            // Three bytes: 20ac gives e2 82 ac.
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
          }
          // Moves from the u to the last of the four digits; the shared increment below steps past
          // it.
          p_ += 4;
        } else out.push_back(e);
        ++p_;
      } else {
        out.push_back(s_[p_++]);
      }
    }
    ++p_;
    return true;
  }
  const std::string& s_;
  size_t p_ = 0;
};

inline Json LoadJson(const std::string& rel) {
  // Has to be a named variable, since the reader refers to it while parsing. The returned tree
  // owns its strings and doesn't depend on it.
  std::string text = ReadFile(DataPath(rel));
  Json root;
  JsonReader reader(text);
  reader.Parse(root);
  return root;
}

}  // namespace cipher_test

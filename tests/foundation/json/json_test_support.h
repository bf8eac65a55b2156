// Helpers of the JSON tests: a parser that records its events, and a
// canonical dump of a tree that the corpus oracle writes the same way.
#pragma once

#include <string>
#include <vector>

#include "foundation/json/json_parser.h"

namespace velquor::json_test {

class RecordingParser : public JsonParser {
 public:
  RecordingParser() { wantEvents = true; }
  int FireCharacters(const char* t) override { return Log("C", t); }
  int FireEndElement(const char* t) override { return Log("E", t); }
  int FireIgnorableWhitespace(const char* t) override { return Log("W", t); }
  int FireStartElement(const char* t) override { return Log("S", t); }
  int FireStartDocument() override { return Log("SD", ""); }
  int FireEndDocument() override { return Log("ED", ""); }
  std::vector<std::string> events;

 private:
  int Log(const char* kind, const char* text) {
    events.push_back(std::string(kind) + ":" + text);
    return 0;
  }
};

inline std::string Hex(const char* p, int n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    s += d[c >> 4];
    s += d[c & 15];
  }
  return s;
}

// { K<hex name>: value , ... }  [ v , ... ]  S<hex>  N<raw>  T F Z
// Iterative, like the code under test, so deep trees dump too.
inline std::string Canonical(const JsonParser& p, const JsonNode* top) {
  std::string out;
  if (top == nullptr) return out;
  const JsonNode* n = top;
  for (;;) {
    const JsonTextView name = p.NameView(n);
    const JsonTextView value = p.ValueView(n);
    if (n != top && n->Parent()->Type() == kJsonObject) out += "K" + Hex(name.data, name.length) + ":";
    switch (n->Type()) {
      case kJsonObject: out += "{"; break;
      case kJsonArray: out += "["; break;
      case kJsonString: out += "S" + Hex(value.data, value.length); break;
      case kJsonNumber: out += "N" + std::string(value.data, value.length); break;
      case kJsonBoolean: out += (value.data[0] == 't' || value.data[0] == 'T') ? "T" : "F"; break;
      default: out += "Z"; break;
    }
    if (n->HasBlock()) {
      n = p.ChildAt(n, 0);
      continue;
    }
    if (n->IsContainer()) out += n->Type() == kJsonObject ? "}" : "]";
    for (;;) {
      if (n == top) return out;
      if (const JsonNode* next = n->NextSibling(); next != nullptr) {
        out += ",";
        n = next;
        break;
      }
      n = n->Parent();
      out += n->Type() == kJsonObject ? "}" : "]";
    }
  }
}
inline std::string Canonical(const JsonParser& p) { return Canonical(p, p.Root()); }

}  // namespace velquor::json_test

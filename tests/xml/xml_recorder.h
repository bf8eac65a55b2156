// A parse-event recorder for the XML tests: every event becomes one line.
#pragma once

#include <string>
#include <vector>

#include "xml/xml_parser.h"

namespace velquor::testing {

// The overrides format their arguments into one string and hand it to Add, whose result they
// return to the parser, so a test can check the order of events or make one of them fail. The char
// pointers go straight into std::string and must not be null.
class EventRecorder : public XmlSaxHandler {
 public:
  explicit EventRecorder(XmlParser* parser = nullptr) : parser_(parser) {}

  std::vector<std::string> events;
  // Character data and whitespace joined, as a text-only view of the events.
  std::string Joined(const char* kind = "C") const {
    std::string out;
    for (const std::string& e : events) {
      // The colon is part of the match, so kind "C" takes "C:ab" but not "Comment:x". One call
      // collects one kind: "C:ab", "W: ", "C:c" give "abc".
      if (e.rfind(std::string(kind) + ":", 0) == 0) out += e.substr(std::string(kind).size() + 1);
    }
    return out;
  }
  std::string All() const {
    std::string out;
    for (const std::string& e : events) out += e + "\n";
    return out;
  }

  int Characters(const char* text) override { return Add("C:" + std::string(text)); }
  int Comment(const char* text) override { return Add("Comment:" + std::string(text)); }
  int EndElement(const char* uri, const char* element, const char* qname, int isEmpty) override {
    return Add("End:" + std::string(uri) + "|" + element + "|" + qname + "|" + std::to_string(isEmpty));
  }
  int EndPrefixMapping(const char* prefix) override { return Add("EndPrefix:" + std::string(prefix)); }
  int FireError(int code, const char* description) override {
    return Add("Error:" + std::to_string(code) + "|" + description);
  }
  int EvalEntity(const char* entity, ByteString& value) override {
    // The value is recorded before any replacement, so the line shows what the parser offered.
    // With recordEntities off no event is added, and the indices that stopAt counts do not shift.
    const int rc = recordEntities ? Add("Entity:" + std::string(entity) + "=" + value.Data()) : 0;
    if (!replaceEntity.empty() && replaceEntity == entity) value.Assign(replacement.c_str());
    return rc;
  }
  int IgnorableWhitespace(const char* text) override { return Add("W:" + std::string(text)); }
  int Meta(const char* text) override { return Add("Meta:" + std::string(text)); }
  int PI(const char* text) override { return Add("PI:" + std::string(text)); }
  int SpecialSection(const char* section, const char* text) override {
    return Add("Section:" + std::string(section) + "|" + text);
  }
  int StartElement(const char* uri, const char* element, const char* qname, int isEmpty) override {
    std::string line = "Start:" + std::string(uri) + "|" + element + "|" + qname + "|" + std::to_string(isEmpty);
    if (parser_ != nullptr) {
      // An attribute id with value 5 and an empty namespace appends " @|id=5" to the line.
      for (uint32_t i = 0; i < parser_->GetAttributeCount(); ++i) {
        line += " @" + std::string(parser_->GetAttributeNamespace(i)) + "|" + parser_->GetAttributeName(i) + "=" +
                parser_->GetAttributeValue(i);
      }
    }
    return Add(line);
  }
  int StartPrefixMapping(const char* prefix, const char* uri) override {
    return Add("StartPrefix:" + std::string(prefix) + "|" + uri);
  }

  bool recordEntities = false;
  std::string replaceEntity, replacement;
  int stopAt = -1;  // event index whose result is nonzero
  int stopCode = 0;

 private:
  // The line is stored before the check, so the stopping event is recorded too. With stopAt 2 and
  // stopCode 7 the third event returns 7 and the others 0; the default -1 matches no index.
  int Add(std::string line) {
    events.push_back(std::move(line));
    return static_cast<int>(events.size()) - 1 == stopAt ? stopCode : 0;
  }
  // Borrowed, so it must outlive the recorder's use; null leaves attributes out of the Start
  // lines.
  XmlParser* parser_;
};

// Parses text whole with the parser's current options; the result code of the
// first failing call or of FinishParse.
inline int ParseWhole(XmlParser& parser, const std::string& text, int requireDocument = 0) {
  parser.Clear();
  int rc = parser.AppendAndProcess(text.data(), static_cast<uint32_t>(text.size()));
  // Returning here keeps the first error code; FinishParse is not run after a failed append.
  if (rc != 0) return rc;
  return parser.FinishParse(requireDocument);
}

}  // namespace velquor::testing

// What the XML fuzz targets share: a handler that records every event in one
// trace, the options and encodings the first two input bytes choose.
#pragma once

#include <cstdint>
#include <string>

#include "xml/xml_parser.h"

namespace velquor::fuzz {

// Appends the text that parser callbacks deliver to one string, so two runs can be compared by
// their traces. StartElement reads attributes back through parser, which must therefore be set
// before parsing starts. Configure and the encoding table turn input bytes into a parser setup.
struct Counter : XmlSaxHandler {
  XmlParser* parser = nullptr;
  std::string trace;
  // No separator is added, so "ab" in one call and "a" then "b" in two leave the same trace.
  int Characters(const char* t) override { trace += t; return 0; }
  int StartElement(const char* uri, const char* local, const char* qname, int) override {
    trace += '<';
    trace += uri;
    trace += local;
    trace += qname;
    for (uint32_t i = 0; i < parser->GetAttributeCount(); ++i) {
      trace += parser->GetAttributeName(i);
      trace += parser->GetAttributeValue(i);
      trace += parser->GetAttributeNamespace(i);
    }
    return 0;
  }
  int EndElement(const char*, const char* local, const char*, int) override {
    trace += '>';
    trace += local;
    return 0;
  }
  int Comment(const char* t) override { trace += t; return 0; }
  int PI(const char* t) override { trace += t; return 0; }
  int SpecialSection(const char* s, const char* t) override {
    trace += s;
    trace += t;
    return 0;
  }
};

inline void Configure(XmlParser& p, uint8_t flags) {
  // Bit 1 is inverted: flags 0 validates, while 5 (1 + 4) turns validation off and htmlComments
  // on.
  p.validate = (flags & 1) ? 0 : 1;
  p.buildDom = (flags & 2) ? 1 : 0;
  p.htmlComments = (flags & 4) ? 1 : 0;
  p.stringProcessingOptions = (flags & 8) ? 1 : 0;
  p.preserveWhitespace = (flags & 16) ? 1 : 0;
  p.preserveAll = (flags & 32) ? 1 : 0;
  p.doubleByteMode = (flags & 64) ? 1 : 0;
}

inline const char* const kEncodings[] = {"ASCII",    "UTF-8",    "UTF-16LE",   "UTF-16BE",
                                         "UTF-32LE", "UTF-32BE", "ISO-8859-1", "Shift_JIS"};
// Serves as the modulus for the encoding byte: with 8 entries, 10 selects index 2, UTF-16LE.
inline constexpr uint8_t kEncodingCount = sizeof kEncodings / sizeof kEncodings[0];

}  // namespace velquor::fuzz

// XmlSaxHandler: the parse events of XmlParser, one operation per kind, in the
// style of SAX. Strings are NUL-terminated bytes in the parser's input
// encoding, never null. A nonzero result stops the parse with that code,
// except for FireError, whose result is not read. Every operation does nothing
// by default, so a handler overrides only what it needs.
#pragma once

#include "foundation/strings/inline_string.h"

namespace velquor {

class XmlSaxHandler {
 public:
  virtual ~XmlSaxHandler() = default;

  // Character data, in pieces: split at references, at line feeds when
  // "FlushOnEOL" is on, and by markup.
  virtual int Characters(const char* text) { (void)text; return 0; }
  // The text between "<!--" and "-->".
  virtual int Comment(const char* text) { (void)text; return 0; }
  // isEmpty is 1 for an empty-element tag.
  virtual int EndElement(const char* namespaceUri, const char* element, const char* qualifiedName, int isEmpty) {
    (void)namespaceUri; (void)element; (void)qualifiedName; (void)isEmpty;
    return 0;
  }
  virtual int EndPrefixMapping(const char* prefix) { (void)prefix; return 0; }
  // A recoverable error that the parser skips (unknown prefixes).
  virtual int FireError(int code, const char* description) { (void)code; (void)description; return 0; }
  // A reference (name such as "amp" or "#233"); the handler may replace value.
  virtual int EvalEntity(const char* entity, ByteString& value) { (void)entity; (void)value; return 0; }
  // Whitespace around markup.
  virtual int IgnorableWhitespace(const char* text) { (void)text; return 0; }
  // A declaration such as DOCTYPE: the text between "<!" and ">".
  virtual int Meta(const char* text) { (void)text; return 0; }
  // A processing instruction: the text between "<?" and "?>".
  virtual int PI(const char* text) { (void)text; return 0; }
  // "<![" section "[" text "]]>", for example CDATA.
  virtual int SpecialSection(const char* section, const char* text) { (void)section; (void)text; return 0; }
  // The end of a start tag; the parser's attribute accessors read its attributes.
  virtual int StartElement(const char* namespaceUri, const char* element, const char* qualifiedName, int isEmpty) {
    (void)namespaceUri; (void)element; (void)qualifiedName; (void)isEmpty;
    return 0;
  }
  // A namespace declaration (empty prefix for the default namespace).
  virtual int StartPrefixMapping(const char* prefix, const char* uri) { (void)prefix; (void)uri; return 0; }
};

}  // namespace velquor

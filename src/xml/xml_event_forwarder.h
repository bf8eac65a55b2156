// XmlEventForwarder: a document reader whose parse events call the Fire
// operations of the engine it belongs to (FireStartElement, FireCharacters,
// ...), so that a component raises the parser's events as its own. Engine
// needs to be complete only where the forwarder's functions are used.
#pragma once

#include "foundation/strings/inline_string.h"
#include "xml/xml_dom_reader.h"

namespace velquor {

template <typename Engine>
class XmlEventForwarder : public XmlDomReader {
 public:
  int Characters(const char* text) override { return engine != nullptr ? engine->FireCharacters(text) : 0; }
  int Comment(const char* text) override { return engine != nullptr ? engine->FireComment(text) : 0; }
  int EndElement(const char* namespaceUri, const char* element, const char* qualifiedName, int isEmpty) override {
    return engine != nullptr ? engine->FireEndElement(namespaceUri, element, qualifiedName, isEmpty) : 0;
  }
  int EndPrefixMapping(const char* prefix) override {
    return engine != nullptr ? engine->FireEndPrefixMapping(prefix) : 0;
  }
  int FireError(int code, const char* description) override {
    return engine != nullptr ? engine->FireError(code, description) : 0;
  }
  int EvalEntity(const char* entity, ByteString& value) override {
    return engine != nullptr ? engine->FireEvalEntity(entity, value) : 0;
  }
  int IgnorableWhitespace(const char* text) override {
    return engine != nullptr ? engine->FireIgnorableWhitespace(text) : 0;
  }
  int Meta(const char* text) override { return engine != nullptr ? engine->FireMeta(text) : 0; }
  int PI(const char* text) override { return engine != nullptr ? engine->FirePI(text) : 0; }
  int SpecialSection(const char* section, const char* text) override {
    return engine != nullptr ? engine->FireSpecialSection(section, text) : 0;
  }
  int StartElement(const char* namespaceUri, const char* element, const char* qualifiedName, int isEmpty) override {
    return engine != nullptr ? engine->FireStartElement(namespaceUri, element, qualifiedName, isEmpty) : 0;
  }
  int StartPrefixMapping(const char* prefix, const char* uri) override {
    return engine != nullptr ? engine->FireStartPrefixMapping(prefix, uri) : 0;
  }

  // Not owned; null until the engine attaches itself.
  Engine* engine = nullptr;
};

}  // namespace velquor

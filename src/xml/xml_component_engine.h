// XmlComponentEngine: the engine of the XML component. A reader whose parse
// events become the component's events, a streaming writer, and the bridge
// that writes a parsed document back out through the writer; it also holds
// the settings behind the component's properties and its "Config" method.
#pragma once

#include <cstdint>

#include "foundation/frame/component_base.h"
#include "foundation/io/data_source.h"
#include "foundation/io/data_stream.h"
#include "foundation/io/data_stream_callback.h"
#include "foundation/frame/component_event.h"
#include "foundation/strings/inline_string.h"
#include "xml/xml_dom_reader.h"
#include "xml/xml_event_forwarder.h"
#include "xml/xml_writer.h"
#include "velquor/data/xml.h"

namespace velquor {

// The component's events, numbered in the order of their names.
namespace xml_events {
using event_arg::Int;
using event_arg::Text;
using event_arg::TextRef;
inline constexpr Event<Text> kCharacters{VELQUOR_EVENT(XML, CHARACTERS, "Characters")};
inline constexpr Event<Text> kComment{VELQUOR_EVENT(XML, COMMENT, "Comment")};
inline constexpr Event<Text, Text, Text, Int> kEndElement{VELQUOR_EVENT(XML, ENDELEMENT, "EndElement")};
inline constexpr Event<Text> kEndPrefixMapping{VELQUOR_EVENT(XML, ENDPREFIXMAPPING, "EndPrefixMapping")};
inline constexpr Event<Int, Text> kError{VELQUOR_EVENT(XML, ERROR, "Error"), EventRole::kError};
inline constexpr Event<Text, TextRef> kEvalEntity{VELQUOR_EVENT(XML, EVALENTITY, "EvalEntity")};
inline constexpr Event<Text> kIgnorableWhitespace{VELQUOR_EVENT(XML, IGNORABLEWHITESPACE, "IgnorableWhitespace")};
inline constexpr Event<Text> kMeta{VELQUOR_EVENT(XML, META, "Meta")};
inline constexpr Event<Text> kPi{VELQUOR_EVENT(XML, PI, "PI")};
inline constexpr Event<Text, Text> kSpecialSection{VELQUOR_EVENT(XML, SPECIALSECTION, "SpecialSection")};
inline constexpr Event<Text, Text, Text, Int> kStartElement{VELQUOR_EVENT(XML, STARTELEMENT, "StartElement")};
inline constexpr Event<Text, Text> kStartPrefixMapping{VELQUOR_EVENT(XML, STARTPREFIXMAPPING, "StartPrefixMapping")};
inline constexpr Event<Text> kXml{VELQUOR_EVENT(XML, XML, "XML")};
inline constexpr EventInfo kAll[] = {
    kCharacters.Info(), kComment.Info(),         kEndElement.Info(), kEndPrefixMapping.Info(),
    kError.Info(),      kEvalEntity.Info(),      kIgnorableWhitespace.Info(), kMeta.Info(),
    kPi.Info(),         kSpecialSection.Info(),  kStartElement.Info(), kStartPrefixMapping.Info(),
    kXml.Info(),
};
}  // namespace xml_events

constexpr int kXmlOutputExists = 304;
constexpr int kXmlNotImplemented = 702;

class XmlComponentEngine;

// The reader whose parse events call the engine's Fire operations.
class XmlParserEventForwarder final : public XmlEventForwarder<XmlComponentEngine> {
 public:
  // Points the parser at this forwarder (at no handler when no host receives
  // the events) and takes the reader's per-parse state.
  void ResetForwarding();
};

class XmlWriterErrorForwarder final : public XmlWriter {
 public:
  int FireError(int code, const char* description) override;
  XmlComponentEngine* engine = nullptr;
};

struct XmlDeclarationDefaults {
  void Restore() {
    version.Assign("1.0");
    encoding.Assign("utf-8");
    standalone = 1;
  }
  ByteString version;
  ByteString encoding;
  int32_t standalone = 1;
};

class XmlComponentEngine : public ComponentBase {
 public:
  XmlComponentEngine();
  XmlComponentEngine(const XmlComponentEngine&) = delete;
  XmlComponentEngine& operator=(const XmlComponentEngine&) = delete;
  virtual ~XmlComponentEngine() = default;

  int Reset();
  void ResetComponent();
  // Parse and Flush raise the document's events. From one of them, a call
  // that would parse again or change the document being built (Parse,
  // Flush, LoadDom, RemoveChildren, RemoveElement, a Set of XText) is
  // refused with 143 before it changes anything.
  int Parse();
  int Flush();
  int SetXPath(const char* path);
  int GetAttr(const char* name, const char*& value);
  int LoadDom(const char* file);
  int SaveDom(const char* file);
  int RemoveChildren();
  int RemoveElement();
  int StartElement(const char* name, const char* namespaceUri);
  int EndElement();
  int PutAttr(const char* name, const char* namespaceUri, const char* value);
  int PutElement(const char* name, const char* namespaceUri, const char* value);
  int PutString(const char* text);
  int PutCData(const char* text);
  int PutComment(const char* text);
  int PutRaw(const char* text);
  int Save();
  // The writer's buffer, copied into outputData.
  const char* GetOutputData();
  // Replaces the current element's text in the document.
  int SetText(const char* text);
  int Config(ConfigSetting* setting, const char*& result) override;

  // The events that come once per element or text run are inline, so that
  // the reader's forwarder raises them with no call in between.
  int FireCharacters(const char* text) { return xml_events::kCharacters.Fire(*this, text); }
  int FireComment(const char* text);
  int FireEndElement(const char* namespaceUri, const char* element, const char* qualifiedName, int isEmpty) {
    return xml_events::kEndElement.Fire(*this, namespaceUri, element, qualifiedName, isEmpty);
  }
  int FireEndPrefixMapping(const char* prefix);
  int FireError(int code, const char* description);
  // Inline up to the host's answer; a replaced value is taken out of line.
  int FireEvalEntity(const char* entity, ByteString& value) {
    const char* text = value.Data();
    xml_events::kEvalEntity.Fire(*this, entity, text);
    return text != value.Data() ? TakeEntityValue(text, value) : kOk;
  }
  int FireIgnorableWhitespace(const char* text) { return xml_events::kIgnorableWhitespace.Fire(*this, text); }
  int FireMeta(const char* text);
  int FirePI(const char* text);
  int FireSpecialSection(const char* section, const char* text);
  int FireStartElement(const char* namespaceUri, const char* element, const char* qualifiedName, int isEmpty) {
    return xml_events::kStartElement.Fire(*this, namespaceUri, element, qualifiedName, isEmpty);
  }
  int FireStartPrefixMapping(const char* prefix, const char* uri);
  int FireXML(const char* text);

  XmlParserEventForwarder reader;
  XmlWriterErrorForwarder writer;
  XmlDeclarationDefaults declaration;
  ByteString inputData;
  ByteString outputData;
  DataSource inputSource;
  DataSource outputSource;
  int32_t overwrite = 0;
  int32_t outputPrepared = 0;
  int32_t includeXmlDeclaration = 1;
  int32_t closeInputStream = 1;
  int32_t closeOutputStream = 1;
  DataStream* inputStream = nullptr;
  DataStream* outputStream = nullptr;

 private:
  // The host's replacement of an EvalEntity value, copied into value.
  int TakeEntityValue(const char* text, ByteString& value);
  int ParseInput();
  int PrepareOutput();
  // A writer failure keeps the writer's text unless PrepareOutput set one.
  int WriterResult(int rc);
  int WriteNode(uint32_t offset);
  // Writes the text between an element's children from the kept input when
  // it still matches the document; false when it cannot be used.
  bool ChildSegmentsUsable(uint32_t element);
  int WriteSegment(uint32_t from, uint32_t to);

  // Elements whose text was replaced since the parse, by the input position
  // of their start tag (which no edit moves); their kept input is stale.
  bool TextEdited(uint32_t element) const;
  ByteString editedStarts_;
  int32_t loadedDom_ = 0;  // the document came from a DOM file: no input text
  bool parsing_ = false;  // Parse or Flush runs
};

}  // namespace velquor

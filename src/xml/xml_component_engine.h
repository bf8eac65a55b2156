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
#include "foundation/frame/event_interface.h"
#include "foundation/strings/inline_string.h"
#include "xml/xml_dom_reader.h"
#include "xml/xml_writer.h"

namespace velquor {

// The component's events: sink ids, names and argument kinds.
inline constexpr EventInfo kXmlEvents[] = {
    {1, "Characters", "s"},
    {2, "Comment", "s"},
    {3, "EndElement", "sssi"},
    {4, "EndPrefixMapping", "s"},
    {5, "Error", "is"},
    {6, "EvalEntity", "sS"},
    {7, "IgnorableWhitespace", "s"},
    {8, "Meta", "s"},
    {9, "PI", "s"},
    {10, "SpecialSection", "ss"},
    {11, "StartElement", "sssi"},
    {12, "StartPrefixMapping", "ss"},
    {13, "XML", "s"},
};

constexpr int kXmlOutputExists = 304;
constexpr int kXmlNotImplemented = 702;

class XmlComponentEngine;

// The reader whose parse events call the engine's Fire operations.
class XmlParserEventForwarder final : public XmlDomReader {
 public:
  // Points the parser at this forwarder and takes the reader's per-parse state.
  void ResetForwarding();
  int Characters(const char* text) override;
  int Comment(const char* text) override;
  int EndElement(const char* namespaceUri, const char* element, const char* qualifiedName, int isEmpty) override;
  int EndPrefixMapping(const char* prefix) override;
  int FireError(int code, const char* description) override;
  int EvalEntity(const char* entity, ByteString& value) override;
  int IgnorableWhitespace(const char* text) override;
  int Meta(const char* text) override;
  int PI(const char* text) override;
  int SpecialSection(const char* section, const char* text) override;
  int StartElement(const char* namespaceUri, const char* element, const char* qualifiedName, int isEmpty) override;
  int StartPrefixMapping(const char* prefix, const char* uri) override;

  XmlComponentEngine* engine = nullptr;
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

  int FireCharacters(const char* text);
  int FireComment(const char* text);
  int FireEndElement(const char* namespaceUri, const char* element, const char* qualifiedName, int isEmpty);
  int FireEndPrefixMapping(const char* prefix);
  int FireError(int code, const char* description);
  int FireEvalEntity(const char* entity, ByteString& value);
  int FireIgnorableWhitespace(const char* text);
  int FireMeta(const char* text);
  int FirePI(const char* text);
  int FireSpecialSection(const char* section, const char* text);
  int FireStartElement(const char* namespaceUri, const char* element, const char* qualifiedName, int isEmpty);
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
  // The component's host streams (method 22 and 23 with the value 1).
  CallbackDataStream callbackInput;
  CallbackDataStream callbackOutput;

 private:
  int PrepareOutput();
  // A writer failure keeps the writer's text unless PrepareOutput set one.
  int WriterResult(int rc);
  int WriteNode(uint32_t offset);
  // Writes the text between an element's children from the kept input when
  // it still matches the document; false when it cannot be used.
  bool ChildSegmentsUsable(uint32_t element);
  int WriteSegment(uint32_t from, uint32_t to);
  int Raise(int index, EventArg* args, int argc);

  // Elements whose text was replaced since the parse, by the input position
  // of their start tag (which no edit moves); their kept input is stale.
  bool TextEdited(uint32_t element) const;
  ByteString editedStarts_;
  int32_t loadedDom_ = 0;  // the document came from a DOM file: no input text
};

}  // namespace velquor

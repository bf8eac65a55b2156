// XmlDomReader: the ready-made front end for reading XML. An engine root and a
// parse-event handler at once; it embeds an XmlParser, takes input as text, a
// file or a caller stream (detecting byte-order marks and UTF-16 without
// one), answers the parser's settings and gives index-checked access to the
// attributes, namespace declarations and children of the current element.
// Its own event operations do nothing; subclasses override them and point the
// parser's handler at themselves.
#pragma once

#include <cstdint>

#include "foundation/core/error_holder.h"
#include "foundation/frame/config_setting.h"
#include "foundation/io/data_stream.h"
#include "foundation/io/file_or_user_stream.h"
#include "foundation/strings/inline_string.h"
#include "xml/xml_parser.h"
#include "xml/xml_sax_handler.h"

namespace velquor {

class XmlDomReader : public ErrorHolder, public XmlSaxHandler {
 public:
  enum : int {
    kInvalidAttributeIndex = 101,
    kNoAttributes = 102,
    kInvalidNamespaceIndex = 103,
    kNoNamespaces = 104,
    kInvalidElementIndex = 105,
    kNoElements = 106,
    kNoSuchAttribute = 107,
    kCannotOpenFile = 302,
    kUtf16Unsupported = 306,
  };

  XmlDomReader() = default;
  ~XmlDomReader() override = default;

  // The parser's settings and CodePage; -1 with "Unknown config setting."
  // for any other name. Configure parses the text first.
  int Config(ConfigSetting* setting, const char*& result);
  int Configure(const char* text, const char*& result) { return ConfigureFromText(*this, text, result); }

  // Host hooks; subclasses that reach a host override them.
  virtual int FirePlatformRequest(int& request, int& count, void** values, int* lengths);
  virtual int WaitForEvents(int64_t& waitMillis);
  virtual int WatchSocket(int64_t socket, int64_t eventMask, void*& platformHandle);
  virtual int UnwatchSocket(void* platformHandle);

  // The next chunk of a document (up to its first NUL); 306 in UTF-16 mode.
  int Input(const char* text);
  // The same for a chunk with an explicit length; borrowed as for
  // XmlParser::AppendAndProcess (the bytes then stay unchanged until the
  // parser is cleared or they are handed over with TakeBorrowedInput).
  int InputBytes(const char* bytes, uint32_t length, bool borrowed = false);
  // End-of-document checks when requireDocument is nonzero.
  int Finish(int requireDocument);
  int ParseFile(const char* path);
  // Parses a file (a non-empty path wins) or the caller stream; the file is
  // always closed, the stream only when closeStream is set.
  int ParseFileOrStream(const char* path, DataStream* stream, int closeStream);
  int LoadDom(const char* path);
  int SaveDom(const char* path);
  int SetXPath(const char* path);

  int CheckAttributeIndex(int i);
  // Null after a failed check.
  const char* GetAttributeName(int i);
  const char* GetAttributeValue(int i);
  const char* GetAttributePrefix(int i);
  const char* GetAttributeNamespace(int i);
  int AttributeCount() const { return static_cast<int>(parser.GetAttributeCount()); }
  // First attribute whose local name matches, ASCII case ignored; null when none.
  const char* FindAttribute(const char* name);
  // value = the attribute's value, "" when absent (107 with "ErrorOnEmptyAttr").
  int GetAttribute(const char* name, const char*& value);

  int CheckNamespaceIndex(int i);
  const char* GetNamespacePrefix(int i);
  const char* GetNamespaceUri(int i);
  int NamespaceCount() const { return static_cast<int>(parser.GetNamespaceCount()); }

  int CheckChildIndex(int i);
  const char* GetChildName(int i);
  const char* GetChildText(int i);
  const char* GetChildNamespace(int i);
  const char* GetChildPrefix(int i);
  int ChildCount();

  // The current element's input text, tags included; null without
  // "KeepOriginalText" (214 in the parser's text).
  const char* GetSubTree();
  // The input text between the current element's tags; null as GetSubTree.
  const char* GetContents();

  ByteString subtreeText;
  ByteString contentsText;
  int32_t errorOnEmptyAttr = 0;
  int32_t stopRequested = 0;
  int32_t CodePage = 0;   // as the last "CodePage" setting or the XML engine gave it
  int8_t CharsetMode = 0;  // header text mode, given by the XML engine
  XmlParser parser;
  ConfigAnswer configAnswer;

 protected:
  // Copies the parser's error text into the reader's; returns code.
  int ParserFailed(int code);

 private:
  static constexpr int kFileChunk = 256 * 1024;
  int DetectEncoding(uint32_t& used, FileOrUserStream& stream);
  int FeedChunk(const unsigned char* bytes, uint32_t length);
  // The [start, end) input range of the current element's field pair; false
  // when there is no current element or the range lies outside the input.
  bool CurrentRange(uint32_t startField, uint32_t endField, uint32_t& start, uint32_t& end);
  const char* CutInput(uint32_t startField, uint32_t endField, ByteString& out);
};

}  // namespace velquor

// The engine of the JSON component: parses from text, a file or a host stream
// (raising the parser's events as component events), writes a document token
// by token with a check of each token's place, saves the parsed tree and
// edits it through the parser's paths.
#pragma once

#include <cstdint>

#include "foundation/frame/component_base.h"
#include "foundation/frame/component_event.h"
#include "velquor/data/json.h"
#include "foundation/strings/inline_string.h"
#include "foundation/io/data_stream.h"
#include "foundation/io/data_stream_callback.h"
#include "foundation/io/file_handle.h"
#include "foundation/io/file_or_user_stream.h"
#include "foundation/json/json_parser.h"

namespace velquor {

// The component's events, numbered in the order of their names.
namespace json_events {
using event_arg::Int;
using event_arg::Text;
inline constexpr Event<Text> kCharacters{VELQUOR_EVENT(JSON, CHARACTERS, "Characters")};
inline constexpr Event<> kEndDocument{VELQUOR_EVENT(JSON, ENDDOCUMENT, "EndDocument")};
inline constexpr Event<Text> kEndElement{VELQUOR_EVENT(JSON, ENDELEMENT, "EndElement")};
inline constexpr Event<Int, Text> kError{VELQUOR_EVENT(JSON, ERROR, "Error"), EventRole::kError};
inline constexpr Event<Text> kIgnorableWhitespace{VELQUOR_EVENT(JSON, IGNORABLEWHITESPACE, "IgnorableWhitespace")};
inline constexpr Event<Text> kJson{VELQUOR_EVENT(JSON, JSON, "JSON")};
inline constexpr Event<> kStartDocument{VELQUOR_EVENT(JSON, STARTDOCUMENT, "StartDocument")};
inline constexpr Event<Text> kStartElement{VELQUOR_EVENT(JSON, STARTELEMENT, "StartElement")};
inline constexpr EventInfo kAll[] = {
    kCharacters.Info(), kEndDocument.Info(), kEndElement.Info(), kError.Info(),
    kIgnorableWhitespace.Info(), kJson.Info(), kStartDocument.Info(), kStartElement.Info(),
};
}  // namespace json_events

class JsonEngine;

// The parser that hands its events to the engine.
class JsonEventForwarder final : public JsonParser {
 public:
  void SetEngine(JsonEngine* engine);
  // False when no host can receive the events: the parser then skips
  // building their texts (and may take its fast path).
  void SetEventsDelivered(bool delivered) { wantEvents = delivered && engine_ != nullptr; }
  int FireCharacters(const char* text) override;
  int FireEndElement(const char* element) override;
  int FireError(int code, const char* description) override;
  int FireIgnorableWhitespace(const char* text) override;
  int FireStartElement(const char* element) override;
  int FireStartDocument() override;
  int FireEndDocument() override;

 private:
  JsonEngine* engine_ = nullptr;
};

class JsonEngine : public ComponentBase {
 public:
  JsonEngine();
  ~JsonEngine();

  int Config(ConfigSetting* setting, const char*& result) override;

  int FireError(int code, const char* description);
  int FireCharacters(const char* text);
  int FireEndElement(const char* element);
  int FireIgnorableWhitespace(const char* text);
  int FireStartElement(const char* element);
  int FireJSON(const char* text);
  int FireStartDocument();
  int FireEndDocument();

  // Parse and Flush raise the document's events. From one of them, a call
  // that would parse again or edit the tree being built (Parse, Flush,
  // InsertProperty, InsertValue, Remove, SetName, SetValue) is refused with
  // 143 before it changes anything.
  int Parse();
  int Flush();
  int Save();
  int PutToken(const char* text, int kind);
  int StartObject() { return PutToken(nullptr, 0); }
  int EndObject() { return PutToken(nullptr, 1); }
  int StartArray() { return PutToken(nullptr, 2); }
  int EndArray() { return PutToken(nullptr, 3); }
  int PutName(const char* name) { return PutToken(name, 4); }
  int PutValue(const char* text, int valueType);
  int PutRaw(const char* text) { return PutValue(text, 6); }
  int PutProperty(const char* name, const char* value, int valueType);
  int InsertProperty(const char* name, const char* value, int valueType, int position);
  int InsertValue(const char* value, int valueType, int position);
  int Remove();
  int SetName(const char* name);
  int SetValue(const char* value, int valueType);
  int SetXPath(const char* path);
  int PathExists(const char* path) { return parser.PathExists(path); }
  int TrySetXPath(const char* path) { return parser.TrySetXPath(path); }
  void ResetComponent();
  int Reset();

  // Host streams: NULL removes the stream.
  void SetInputStream(DataStream* stream) { inputStream = stream; }
  void SetOutputStream(DataStream* stream) { outputStream = stream; }

  JsonEventForwarder parser;
  JsonWriterStateStack writerStack;
  int32_t writerState = 0;
  FileHandle outputFile;
  FileOrUserStream output;
  ByteString InputData;
  ByteString OutputData;
  ByteString InputFile;
  ByteString OutputFile;
  int32_t Overwrite = 0;
  ByteString XErrorPath;
  int32_t Validate = 1;
  int32_t CloseInputStreamAfterProcess = 1;
  int32_t CloseOutputStreamAfterProcess = 1;
  DataStream* outputStream = nullptr;
  DataStream* inputStream = nullptr;
  int32_t PrettyPrint = 0;
  int32_t EscapeForwardSlashes = 1;

 private:
  int ParserError(int code);
  int OpenOutput();
  int WritePiece(const char* data, int length);
  void CloseOutputTarget();
  int FeedInput();
  int ParseInput();
  bool writerUsed_ = false;
  bool parsing_ = false;  // Parse or Flush runs
  bool outputToMemory_ = false;
  ByteString piece_;
  ByteString escaped_;
};

}  // namespace velquor

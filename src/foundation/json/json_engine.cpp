// The JSON engine: parsing from its inputs, the incremental writer, Save,
// editing and its configuration settings.
#include "foundation/json/json_engine.h"

#include <cstring>

#include "foundation/core/memory.h"
#include "foundation/strings/text_utils.h"

namespace velquor {

namespace {

// FeedInput writes a NUL after each chunk, so kChunk must not exceed kReadBuffer: the block has
// kReadBuffer + 1 bytes, and a full chunk puts its NUL at index 131071.
constexpr int kChunk = 131071;
constexpr int kReadBuffer = 128 * 1024;

// Config answers with these words for the flags kept on the engine, such as PrettyPrint. Flags
// kept on the parser are answered as the numbers 0 or 1.
const char* BoolText(int v) { return v != 0 ? "True" : "False"; }

}  // namespace

// ---- Event forwarding -----------------------------------------------------

void JsonEventForwarder::SetEngine(JsonEngine* engine) {
  // Attaching an engine switches event delivery on. SetEventsDelivered can narrow that afterwards,
  // so it must be called after Reset, which comes through here again.
  engine_ = engine;
  wantEvents = engine != nullptr;
}
// Without an engine the forwarders return 0. With one, the result of the component event goes back
// to the parser.
int JsonEventForwarder::FireCharacters(const char* text) { return engine_ ? engine_->FireCharacters(text) : 0; }
int JsonEventForwarder::FireEndElement(const char* element) { return engine_ ? engine_->FireEndElement(element) : 0; }
int JsonEventForwarder::FireError(int code, const char* description) {
  return engine_ ? engine_->FireError(code, description) : 0;
}
int JsonEventForwarder::FireIgnorableWhitespace(const char* text) {
  return engine_ ? engine_->FireIgnorableWhitespace(text) : 0;
}
int JsonEventForwarder::FireStartElement(const char* element) {
  return engine_ ? engine_->FireStartElement(element) : 0;
}
int JsonEventForwarder::FireStartDocument() { return engine_ ? engine_->FireStartDocument() : 0; }
int JsonEventForwarder::FireEndDocument() { return engine_ ? engine_->FireEndDocument() : 0; }

// ---- Events ---------------------------------------------------------------

int JsonEngine::FireCharacters(const char* text) { return json_events::kCharacters.Fire(*this, text); }
int JsonEngine::FireEndDocument() { return json_events::kEndDocument.Fire(*this); }
int JsonEngine::FireEndElement(const char* element) { return json_events::kEndElement.Fire(*this, element); }
int JsonEngine::FireError(int code, const char* description) {
  return json_events::kError.Fire(*this, code, description);
}
int JsonEngine::FireIgnorableWhitespace(const char* text) {
  return json_events::kIgnorableWhitespace.Fire(*this, text);
}
int JsonEngine::FireJSON(const char* text) { return json_events::kJson.Fire(*this, text); }
int JsonEngine::FireStartDocument() { return json_events::kStartDocument.Fire(*this); }
int JsonEngine::FireStartElement(const char* element) { return json_events::kStartElement.Fire(*this, element); }

// ---- Life cycle -----------------------------------------------------------

JsonEngine::JsonEngine() { Reset(); }

// A document begun with the Put calls and never completed still has its output open at this point;
// a completed one was closed by its last token.
JsonEngine::~JsonEngine() { CloseOutputTarget(); }

// Clears the data and the writer but leaves settings such as PrettyPrint, OutputFile and
// XErrorPath as they are. ResetParser runs before InputData is cleared because the parser may
// still keep its text in InputData's block, so the order matters.
void JsonEngine::ResetComponent() {
  parser.ResetParser();
  InputData.Clear();
  OutputData.Clear();
  InputFile.Clear();
  writerStack.Clear();
  // A completed document leaves the writer in state 4, where PutToken refuses every token.
  // Returning to 0 here is what allows another document to be written.
  writerState = 0;
  writerUsed_ = false;
  CloseOutputTarget();
  Overwrite = 0;
  Validate = 1;
  CloseInputStreamAfterProcess = 1;
  CloseOutputStreamAfterProcess = 1;
  inputStream = nullptr;
  outputStream = nullptr;
}

// Full reset, also used by the constructor. The engine is attached to the parser first, and the
// settings that ResetComponent leaves alone are restored around the call to it.
int JsonEngine::Reset() {
  ComponentBase::ResetErrorState();
  parser.SetEngine(this);
  parser.ResetParser();
  parser.BuildDOM = 0;
  parser.SetCacheContent(1);
  ResetComponent();
  PrettyPrint = 0;
  EscapeForwardSlashes = 1;
  return kOk;
}

// Passes a parser result on as the component's own: on failure the parser's message becomes the
// last error text, and the code is returned unchanged. On kOk the last error text is not touched.
int JsonEngine::ParserError(int code) {
  if (code != kOk) {
    SetLastErrorText(parser.lastErrorText.Data());
    // The parser may run out of memory without leaving a message; the general out-of-memory text
    // then takes the place of an empty one.
    if (code == kOutOfMemory && parser.lastErrorText.IsEmpty()) SetOutOfMemoryText(code);
  }
  return code;
}

// ---- Parsing --------------------------------------------------------------

int JsonEngine::FeedInput() {
  // InputFile takes precedence over a host stream. The file handle is local, so the whole file is
  // read within this call.
  FileHandle file;
  FileOrUserStream input;
  if (!InputFile.IsEmpty()) {
    if (file.OpenForRead(InputFile.Data(), 0) != kOk) return SetError(302, "Can't open file for reading.");
    input.SetFile(&file);
  } else {
    input.SetUserStream(inputStream, CloseInputStreamAfterProcess != 0);
  }
  int64_t length = 0;
  int rc = input.QueryLength(length);
  if (rc != kOk) {
    input.Close();
    return SetError(rc, "Error reading from local file.");
  }
  char* buffer = static_cast<char*>(AllocateBlock(kReadBuffer + 1));
  if (buffer == nullptr) {
    input.Close();
    return SetOutOfMemoryText(kOutOfMemory);
  }
  parser.ExpectInput(length);
  // An empty input is given to the parser too: it is a document without a
  // value, which Flush refuses.
  do {
    // For 300000 bytes the rounds read 131071, 131071 and 37858 bytes. The comparison is made in
    // 64 bits before the cast, so a length beyond the range of int is still split correctly.
    int n = length > kChunk ? kChunk : static_cast<int>(length);
    int r = n > 0 ? input.ReadExact(buffer, n) : kOk;
    if (r != kOk) {
      rc = SetError(r, "Error reading from local file.");
      break;
    }
    // The buffer is filled anew in each round and freed after the loop, so this call does not pass
    // the third argument with which ParseInput lets the parser keep text in place.
    buffer[n] = 0;
    rc = ParserError(parser.ParseChunk(buffer, n));
    if (rc != kOk) break;
    length -= n;
  } while (length > 0);
  FreeBlock(buffer, kReadBuffer + 1);
  input.Close();
  return rc;
}

int JsonEngine::Parse() {
  return RunUnlessBusy(parsing_, [&] { return ParseInput(); });
}

int JsonEngine::ParseInput() {
  // CodePage and Validate are copied at every Parse, so a change made between two calls applies to
  // the next one.
  parser.CodePage = CodePage;
  parser.ValidateValues = Validate;
  // Refused before any input is read: a tree is built only for the single-document format, 0.
  if (parser.InputFormat() != 0 && parser.BuildDOM) {
    return SetError(kJsonInvalidArgument, "When InputFormat is not SINGLE(0), BuildDOM should be set to false.");
  }
  int rc;
  if (InputFile.IsEmpty() && inputStream == nullptr) {
    // InputData in a heap block stays where it is until the host sets it
    // again, which hands the block to the parser first: the parser may keep
    // the text in place.
    rc = ParserError(parser.ParseChunk(InputData.Data(), InputData.Length(), !InputData.IsInline()));
  } else {
    // A new document; the configured record format and slash escaping stay.
    int format = parser.InputFormat();
    // The two settings are saved because ResetParser comes between here and the lines that put
    // them back. The InputData branch above does no such reset, so the parser goes into that text
    // with the state it already has.
    int slashes = parser.EscapeForwardSlashes;
    parser.ResetParser();
    parser.SetInputFormat(format);
    parser.EscapeForwardSlashes = slashes;
    rc = FeedInput();
  }
  if (rc != kOk) return rc;
  // Lets a well-formed document count as a failure. If the path exists, the parser moves to it,
  // the value there becomes the last error text and Parse returns kFailed, with the current
  // element left at that path.
  if (!XErrorPath.IsEmpty() && parser.PathExists(XErrorPath.Data())) {
    rc = parser.SetXPath(XErrorPath.Data());
    if (rc != kOk) return ParserError(rc);
    SetLastErrorText(parser.GetCurrentValueText());
    return kFailed;
  }
  return kOk;
}

// Completes the parse first and then checks the writer, so one call covers both uses of the
// component. It shares the parsing_ flag with Parse because FinishParse can raise events too.
int JsonEngine::Flush() {
  const int rc = RunUnlessBusy(parsing_, [&] { return ParserError(parser.FinishParse()); });
  if (rc != kOk) return rc;
  // While containers are open the innermost one holds the state; writerState counts only when the
  // stack is empty. After StartObject alone the top record is not in state 4, so Flush fails.
  // After the matching EndObject the stack is empty, writerState is 4 and Flush succeeds.
  int state = writerStack.Top() != nullptr ? writerStack.Top()->state : writerState;
  if (writerUsed_ && state != 4) {
    return SetError(kJsonError, "Invalid Action: Flush operation is not permitted in the current state.");
  }
  return kOk;
}

// ---- Output ---------------------------------------------------------------

int JsonEngine::OpenOutput() {
  // Picks the target in the order host stream, OutputFile, OutputData. OutputData is emptied only
  // when it is the target itself, so each document replaces the one before it.
  outputToMemory_ = false;
  if (outputStream != nullptr) {
    output.SetUserStream(outputStream, CloseOutputStreamAfterProcess != 0);
    return kOk;
  }
  if (OutputFile.IsEmpty()) {
    OutputData.Clear();
    outputToMemory_ = true;
    return kOk;
  }
  if (outputFile.OpenForWrite(OutputFile.Data(), 0, true) != kOk) return SetError(302, "Cannot open file for writing.");
  output.SetFile(&outputFile);
  return kOk;
}

int JsonEngine::WritePiece(const char* data, int length) {
  // The event is raised before the text is stored or written, so a host sees a piece even if
  // writing it then fails.
  FireJSON(data);
  if (outputToMemory_) return OutputData.AppendBytes(data, length) == kOk ? kOk : SetOutOfMemoryText(kOutOfMemory);
  int r = output.WriteAll(data, length);
  if (r != kOk) return SetError(r, "Error writing to the output.");
  return kOk;
}

void JsonEngine::CloseOutputTarget() {
  output.Close();
  outputToMemory_ = false;
}

int JsonEngine::Save() {
  int rc = OpenOutput();
  if (rc != kOk) return rc;
  // The indent argument tells the two forms apart by pointer: an empty string asks for the pretty
  // form, nullptr for the compact one.
  rc = parser.SerializeNode(parser.Root(), PrettyPrint ? "" : nullptr, piece_);
  // The whole document goes out as one piece and raises one JSON event, whereas the Put calls
  // raise one per token. The target is closed below whether or not this succeeded.
  if (rc == kOk) rc = WritePiece(piece_.Data(), piece_.Length());
  CloseOutputTarget();
  return rc == kOutOfMemory ? SetOutOfMemoryText(rc) : rc;
}

// Maps the host's value types to token kinds: 2 is a string, 3 a number, 4 a bool and 5 null. Any
// other type, including the 6 that PutRaw passes, becomes kind 9 and is written without a check.
int JsonEngine::PutValue(const char* text, int valueType) {
  switch (valueType) {
    case 2: return PutToken(text, 5);
    case 3: return PutToken(text, 6);
    case 4: {
      ByteString t(text != nullptr ? text : "");
      // PutToken compares bools without regard to case but writes the text it is given. Trimming
      // and lowering here turns " TRUE " into true, the only spelling JSON accepts.
      t.TrimChar(' ');
      t.ToLowerAscii();
      return PutToken(t.Data(), 7);
    }
    case 5: return PutToken(text, 8);
    default: return PutToken(text, 9);
  }
}

// The two tokens are written separately. If the value is refused, say a malformed number, the name
// is already out and the writer waits for its value, so the caller has to go on with PutValue
// rather than another name.
int JsonEngine::PutProperty(const char* name, const char* value, int valueType) {
  int rc = PutName(name);
  if (rc != kOk) return rc;
  return PutValue(value, valueType);
}

// Every writer call ends here. Kinds 0 to 3 open and close objects and arrays, 4 is a name, and 5
// to 9 are string, number, bool, null and raw values. The steps are: check the place, build the
// text, add separators, advance the state, write.
int JsonEngine::PutToken(const char* text, int kind) {
  if (text == nullptr) text = "";
  JsonWriterStateStack::Record* top = writerStack.Top();
  int state = top != nullptr ? top->state : writerState;
  const char* refusal = nullptr;
  // State 0 is a document not yet begun, 1 an object expecting a name or its end, 2 a name waiting
  // for its value, 3 an array, and 4 a finished document, which falls to the default.
  switch (state) {
    case 0:
      if (kind == 1 || kind == 3 || kind == 4) {
        refusal = "Invalid Action: EndObject, EndArray and Property operations are not permitted in the current state.";
      }
      break;
    case 1:
      if (kind != 1 && kind != 4) refusal = "Invalid Action: Only properties may be written in the current state.";
      break;
    case 2:
      if (kind == 1 || kind == 3 || kind == 4) {
        refusal = "Invalid Action: EndObject, EndArray and Property operations are not allowed in the current state.";
      }
      break;
    case 3:
      if (kind == 1 || kind == 4) refusal = "Invalid Action: EndObject and Property operations are not allowed in the current state.";
      break;
    default:
      refusal = "Invalid Action: Data cannot be written in the current state.";
      break;
  }
  if (refusal != nullptr) return SetError(kJsonError, refusal);

  // Build the token text before anything is written, so that a refused value
  // leaves the writer as it was.
  piece_.Clear();
  switch (kind) {
    case 0: piece_.AppendChar('{'); break;
    case 1: piece_.AppendChar('}'); break;
    case 2: piece_.AppendChar('['); break;
    case 3: piece_.AppendChar(']'); break;
    case 4:
    case 5:
      if (EscapeString(text, escaped_, CodePage, EscapeForwardSlashes != 0) != kOk) return SetOutOfMemoryText(kOutOfMemory);
      piece_.AppendChar('"');
      piece_.AppendString(escaped_);
      piece_.AppendChar('"');
      if (kind == 4) piece_.AppendChar(':');
      break;
    case 6:
      // Written as given: only the number grammar may pass, or a "number"
      // from outside could carry any JSON.
      switch (NormalizeNumberValue(text, escaped_)) {
        case kOk:
          break;
        case kOutOfMemory:
          return SetOutOfMemoryText(kOutOfMemory);
        default:
          return SetError(kJsonError, "Invalid number value.");
      }
      piece_.AppendString(escaped_);
      break;
    case 7:
      if (CompareNoCase(text, "true") != 0 && CompareNoCase(text, "false") != 0) {
        return SetError(kJsonError, "Bool values must be either 'true' or 'false'.");
      }
      piece_.AppendText(text);
      break;
    // The text passed with a null value is ignored.
    case 8: piece_.AppendText("null"); break;
    default: piece_.AppendText(text); break;
  }

  bool start = kind == 0 || kind == 2;
  bool end = kind == 1 || kind == 3;
  // Raw text counts as one value, so it gets a comma and completes a name like any other.
  bool value = kind >= 5;
  ByteString out;
  if (state == 0) {
    // The output is opened only once the first token has passed its checks. A refused first token
    // therefore neither empties OutputData nor opens the file.
    int rc = OpenOutput();
    if (rc != kOk) return rc;
  } else if ((state == 1 && kind == 4 && top->count > 0) || (state == 3 && (start || value) && top->count > 0)) {
    out.AppendChar(',');
  }
  if (PrettyPrint) {
    if (state == 2) {
      out.AppendChar(' ');
    } else if (state != 0) {
      // An end token lines up with the line that opened its container. Inside one object a name
      // has depth 1 and gets two spaces, while the closing brace is written at level 0.
      int level = writerStack.Depth() - (end ? 1 : 0);
      out.AppendText("\r\n");
      out.AppendRepeated(level * 2, ' ');
    }
  }
  if (out.AppendString(piece_) != kOk) return SetOutOfMemoryText(kOutOfMemory);

  writerUsed_ = true;
  if (start) {
    if (top != nullptr) {
      // A nested container is counted in its parent when it opens, and a waiting name is settled
      // at the same time. Closing it therefore needs no change to the parent.
      ++top->count;
      if (top->state == 2) top->state = 1;
    }
    if (writerStack.Push(kind == 0 ? 0 : 1) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  } else if (end) {
    writerStack.Pop();
    JsonWriterStateStack::Record* parent = writerStack.Top();
    // The outermost container has closed, so the document is complete.
    if (parent == nullptr) writerState = 4;
  } else if (kind == 4) {
    top->state = 2;
  } else if (value) {
    if (top != nullptr) {
      ++top->count;
      if (top->state == 2) top->state = 1;
    } else {
      writerState = 4;  // a scalar document
    }
  }
  int rc = WritePiece(out.Data(), out.Length());
  if (rc != kOk) return rc;
  // The last token closes the target, which makes the written document complete without a call to
  // Save or Flush.
  if (writerStack.Top() == nullptr && writerState == 4) CloseOutputTarget();
  return kOk;
}

// ---- Tree operations ------------------------------------------------------

// JSON text given to the edits below is read under Validate as Parse reads it.
int JsonEngine::InsertProperty(const char* name, const char* value, int valueType, int position) {
  // Tested before Validate is copied, so a call refused from within an event does not alter the
  // settings of the running parse.
  if (parsing_) return RefuseAsBusy();
  parser.ValidateValues = Validate;
  return ParserError(parser.InsertProperty(name, value, valueType, position));
}
int JsonEngine::InsertValue(const char* value, int valueType, int position) {
  if (parsing_) return RefuseAsBusy();
  parser.ValidateValues = Validate;
  return ParserError(parser.InsertValue(value, valueType, position));
}
int JsonEngine::Remove() { return parsing_ ? RefuseAsBusy() : ParserError(parser.RemoveCurrent()); }
int JsonEngine::SetName(const char* name) { return parsing_ ? RefuseAsBusy() : ParserError(parser.SetCurrentName(name)); }
int JsonEngine::SetValue(const char* value, int valueType) {
  if (parsing_) return RefuseAsBusy();
  parser.ValidateValues = Validate;
  return ParserError(parser.SetCurrentValue(value, valueType));
}
int JsonEngine::SetXPath(const char* path) {
  // A null or empty path is accepted and leaves the current element where it is.
  if (path == nullptr || path[0] == 0) return kOk;
  return ParserError(parser.SetXPath(path));
}

// ---- Configuration --------------------------------------------------------

int JsonEngine::Config(ConfigSetting* s, const char*& result) {
  // A query returns the present value through result; otherwise the setting is changed. Names not
  // matched below go to ComponentBase.
  bool q = s->isQuery;
  if (s->NameIs("CacheContent")) {
    if (q) return ReturnConfigValue(result, static_cast<int32_t>(parser.CacheContent != 0));
    parser.SetCacheContent(s->GetBoolValue());
    return kOk;
  }
  if (s->NameIs("CloseInputStreamAfterProcess")) {
    if (q) return ReturnConfigValue(result, BoolText(CloseInputStreamAfterProcess));
    CloseInputStreamAfterProcess = s->GetBoolValue();
    return kOk;
  }
  if (s->NameIs("CloseOutputStreamAfterProcess")) {
    if (q) return ReturnConfigValue(result, BoolText(CloseOutputStreamAfterProcess));
    CloseOutputStreamAfterProcess = s->GetBoolValue();
    return kOk;
  }
  if (s->NameIs("EscapeForwardSlashes")) {
    if (q) return ReturnConfigValue(result, BoolText(EscapeForwardSlashes));
    EscapeForwardSlashes = s->GetBoolValue();
    // The engine's copy serves the Put calls and the parser has its own, so both must be set
    // together.
    parser.EscapeForwardSlashes = EscapeForwardSlashes;
    return kOk;
  }
  if (s->NameIs("ReturnRawString")) {
    // A second view of StringProcessingOptions: setting it stores 0 or 3, and a query gives 1 for
    // every value other than 3. With StringProcessingOptions at 1, for example, it reads as 1.
    if (q) return ReturnConfigValue(result, static_cast<int32_t>(parser.StringProcessingOptions != 3));
    parser.StringProcessingOptions = s->GetBoolValue() ? 0 : 3;
    return kOk;
  }
  if (s->NameIs("IgnoreExtraChars")) {
    if (q) return ReturnConfigValue(result, static_cast<int32_t>(parser.IgnoreExtraChars != 0));
    parser.IgnoreExtraChars = s->GetBoolValue();
    return kOk;
  }
  if (s->NameIs("FireEventsOnBrackets")) {
    if (q) return ReturnConfigValue(result, static_cast<int32_t>(parser.FireEventsOnBrackets != 0));
    parser.FireEventsOnBrackets = s->GetBoolValue();
    return kOk;
  }
  if (s->NameIs("StringProcessingOptions")) {
    if (q) return ReturnConfigValue(result, parser.StringProcessingOptions);
    parser.StringProcessingOptions = s->GetIntValue();
    return kOk;
  }
  if (s->NameIs("XpathNotation")) {
    if (q) return ReturnConfigValue(result, parser.XpathNotation);
    parser.XpathNotation = s->GetIntValue();
    return kOk;
  }
  if (s->NameIs("ShowXTextForComplexElement")) {
    if (q) return ReturnConfigValue(result, static_cast<int32_t>(parser.ShowXTextForComplexElement != 0));
    parser.ShowXTextForComplexElement = s->GetBoolValue();
    return kOk;
  }
  if (s->NameIs("RecordStartDelimiter")) {
    if (q) return ReturnConfigValue(result, parser.recordStart.Data());
    return parser.SetRecordStartDelimiter(s->value.Data());
  }
  if (s->NameIs("RecordEndDelimiter")) {
    if (q) return ReturnConfigValue(result, parser.recordEnd.Data());
    return parser.SetRecordEndDelimiter(s->value.Data());
  }
  if (s->NameIs("InputFormat")) {
    if (q) return ReturnConfigValue(result, static_cast<int32_t>(parser.InputFormat()));
    return ParserError(parser.SetInputFormat(s->GetIntValue()));
  }
  // Can only be queried; an attempt to set it goes on to ComponentBase::Config. Without a tree the
  // path comes from the parser's own ElementXPath.
  if (s->NameIs("ElementXPath") && q) {
    ByteString path;
    if (!parser.BuildDOM) {
      if (parser.ElementXPath(path) != kOk) return SetOutOfMemoryText(kOutOfMemory);
    } else {
      // With a tree, the path of the current element.
      path.Assign(parser.XPathText().Data());
    }
    return ReturnConfigValue(result, path.Data());
  }
  if (s->NameIs("PrettyPrint")) {
    if (q) return ReturnConfigValue(result, BoolText(PrettyPrint));
    PrettyPrint = s->GetBoolValue();
    return kOk;
  }
  return ComponentBase::Config(s, result);
}

}  // namespace velquor

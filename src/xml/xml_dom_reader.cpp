/*
 * Drives an embedded parser over text, files and streams, and turns its failures into error texts
 * on the reader. Parsing a whole source clears the parser, feeds the opening bytes singly until
 * the encoding is chosen and the first '>' has passed, sends the rest in chunks and ends with the
 * end-of-document checks. Callers with their own chunks use Input or InputBytes and then Finish.
 * The accessors read the parser's current element, so their answers change as that position moves.
 * Index checks run before each indexed read and leave an error behind when they fail.
 */
#include "xml/xml_dom_reader.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "foundation/frame/config_setting.h"
#include "foundation/io/file_handle.h"
#include "foundation/strings/text_utils.h"

namespace velquor {

namespace {

const char* TrueFalse(bool on) { return on ? "True" : "False"; }

}  // namespace

// These defaults report success and leave their arguments untouched, so the reader also works
// without a host.
int XmlDomReader::FirePlatformRequest(int&, int&, void**, int*) { return kOk; }
int XmlDomReader::WaitForEvents(int64_t&) { return kOk; }
int XmlDomReader::WatchSocket(int64_t, int64_t, void*&) { return kOk; }
int XmlDomReader::UnwatchSocket(void*) { return kOk; }

// Hands back the code it was given, so callers can report and return in one expression. The
// parser's own text wins; without one, only an out-of-memory code sets a text, and for other codes
// the reader's text stays as it was.
int XmlDomReader::ParserFailed(int code) {
  const char* text = parser.ErrorText();
  if (text != nullptr && *text != 0) {
    SetLastErrorText(text);
  } else if (code == kOutOfMemory) {
    SetOutOfMemoryText(code);
  }
  return code;
}

int XmlDomReader::Input(const char* text) {
  if (text == nullptr) text = "";
  return InputBytes(text, static_cast<uint32_t>(std::strlen(text)));
}

int XmlDomReader::InputBytes(const char* bytes, uint32_t length, bool borrowed) {
  const int encoding = parser.Encoding();
  // Tested before the bytes are passed on, so a refused chunk never reaches the parser.
  if (encoding == XmlParser::kUtf16Le || encoding == XmlParser::kUtf16Be) {
    return SetError(kUtf16Unsupported, "UTF-16 support not currently available.");
  }
  const int rc = parser.AppendAndProcess(bytes, length, borrowed);
  return rc == kOk ? kOk : ParserFailed(rc);
}

int XmlDomReader::Finish(int requireDocument) {
  if (requireDocument == 0) return kOk;
  int rc = parser.FinishParse(1);
  return rc == kOk ? kOk : ParserFailed(rc);
}

int XmlDomReader::ParseFile(const char* path) { return ParseFileOrStream(path, nullptr, 1); }

// Goes to the parser without the UTF-16 refusal of InputBytes, so files and streams detected as
// UTF-16 are still fed.
int XmlDomReader::FeedChunk(const unsigned char* bytes, uint32_t length) {
  const int rc = parser.AppendAndProcess(bytes, length);
  return rc == kOk ? kOk : ParserFailed(rc);
}

// Reads the first bytes one at a time: a byte-order mark sets the encoding and
// is dropped; without one, "<?" in UTF-16 is recognised. The bytes up to and
// including the first '>' go to the parser one by one, so an XML declaration
// is applied before the rest of the document arrives. The bytes read ahead
// are kept here rather than re-read, so the stream need not seek.
int XmlDomReader::DetectEncoding(uint32_t& used, FileOrUserStream& stream) {
  unsigned char head[4];
  int have = 0;
  used = 0;
  // Three bytes are enough to recognise the UTF-8 mark. A source that ends sooner is no error;
  // have then tells how many bytes are valid.
  for (; have < 3; ++have) {
    int got = 0;
    int rc = stream.ReadSome(head + have, 1, got);
    if (rc != kOk) return rc;
    if (got == 0) break;
  }
  int skip = 0;
  if (have == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
    parser.SetEncoding("UTF-8");
    skip = 3;
  } else {
    if (have == 3) {
      int got = 0;
      int rc = stream.ReadSome(head + 3, 1, got);
      if (rc != kOk) return rc;
      have += got;
    }
    // The four-byte marks are tested before the two-byte ones: FF FE 00 00 also starts with FF FE
    // and would otherwise be taken for UTF-16LE.
    if (have == 4 && head[0] == 0 && head[1] == 0 && head[2] == 0xFE && head[3] == 0xFF) {
      parser.SetEncoding("UTF-32BE");
      skip = 4;
    } else if (have == 4 && head[0] == 0xFF && head[1] == 0xFE && head[2] == 0 && head[3] == 0) {
      parser.SetEncoding("UTF-32LE");
      skip = 4;
    } else if (have >= 2 && head[0] == 0xFE && head[1] == 0xFF) {
      parser.SetEncoding("UTF-16BE");
      skip = 2;
    } else if (have >= 2 && head[0] == 0xFF && head[1] == 0xFE) {
      parser.SetEncoding("UTF-16LE");
      skip = 2;
    } else if (have == 4 && head[0] == 0 && head[1] == '<' && head[2] == 0 && head[3] == '?') {
      parser.SetEncoding("UTF-16BE");
    } else if (have == 4 && head[0] == '<' && head[1] == 0 && head[2] == '?' && head[3] == 0) {
      parser.SetEncoding("UTF-16LE");
    } else {
      parser.SetEncoding("UTF-8");
    }
  }
  // Counts the bytes taken from the source, mark included, because the caller subtracts it from
  // the file size.
  used = static_cast<uint32_t>(skip);
  // Feed the bytes read ahead, then read on one byte at a time up to '>'.
  bool sawClose = false;
  for (int i = skip; i < have && !sawClose; ++i) {
    int rc = parser.AppendAndProcess(head + i, 1);
    if (rc != kOk) return ParserFailed(rc);
    ++used;
    sawClose = head[i] == '>';
  }
  // For "<a>b" the loop above stops after '>' with used = 3. The 'b' has already left the stream
  // and would be lost if it were not fed here; used then becomes 4.
  if (used < static_cast<uint32_t>(have)) {
    // The mark was short and '>' came early: the rest goes as one chunk.
    int rc = FeedChunk(head + used, static_cast<uint32_t>(have) - used);
    if (rc != kOk) return rc;
    used = static_cast<uint32_t>(have);
    return kOk;
  }
  while (!sawClose) {
    unsigned char c;
    int got = 0;
    // A failed read or the end of input just leaves the loop. ParseFileOrStream reads again and
    // decides what it means.
    if (stream.ReadSome(&c, 1, got) != kOk || got == 0) break;
    int rc = parser.AppendAndProcess(&c, 1);
    if (rc != kOk) return ParserFailed(rc);
    ++used;
    sawClose = c == '>';
  }
  return kOk;
}

int XmlDomReader::ParseFileOrStream(const char* path, DataStream* stream, int closeStream) {
  parser.doubleByteMode = CharsetMode;
  parser.Clear();
  // Declared before source, which keeps a pointer to it; locals are destroyed in reverse order, so
  // the file outlives its user.
  FileHandle file;
  FileOrUserStream source;
  const bool fromFile = path != nullptr && *path != 0;
  if (fromFile) {
    if (file.OpenForRead(path, 0) != kOk) return SetError(kCannotOpenFile, "Can't open file for reading.");
    source.SetFile(&file);
  } else {
    source.SetUserStream(stream, closeStream != 0);
  }
  uint32_t used = 0;
  // With neither a path nor a usable stream, detection and the read loop are both skipped and only
  // the final checks run.
  int rc = source.HasTarget() ? DetectEncoding(used, source) : kOk;
  // A file's size says how much is coming; it is read in chunks of a slice
  // (the system call per 4 KiB costs as much as parsing them), a caller's
  // stream in chunks of 4 KiB.
  const int64_t size = fromFile ? file.Size() : -1;
  // The comparison keeps the unsigned subtraction from wrapping. A file of 1000 bytes with 38
  // already used announces 962 more. Streams have size -1 and announce nothing.
  if (rc == kOk && size > static_cast<int64_t>(used)) parser.ExpectInput(static_cast<uint64_t>(size) - used);
  unsigned char small[4096];
  std::unique_ptr<unsigned char[]> large;
  // Files of up to 4096 bytes use the stack buffer. If the large buffer can't be allocated, the
  // pointer stays null and the small one serves, so lack of memory here only slows the reading.
  if (fromFile && size > static_cast<int64_t>(sizeof(small))) large.reset(new (std::nothrow) unsigned char[kFileChunk]);
  unsigned char* const chunk = large != nullptr ? large.get() : small;
  const int chunkSize = large != nullptr ? kFileChunk : static_cast<int>(sizeof(small));
  while (rc == kOk && source.HasTarget()) {
    // Looked at between chunks, so a stop requested while a chunk is being parsed takes effect
    // after that chunk. Stopping drops what was parsed, resets the flag and returns kOk without
    // the end-of-document checks.
    if (stopRequested != 0) {
      parser.Clear();
      stopRequested = 0;
      source.Close();
      return kOk;
    }
    int got = 0;
    rc = source.ReadSome(chunk, chunkSize, got);
    if (rc != kOk) {
      SetLastErrorText("Error reading input.");
      break;
    }
    if (got == 0) break;
    rc = FeedChunk(chunk, static_cast<uint32_t>(got));
  }
  // Closed before the result is examined, so failed and complete parses both release the source.
  source.Close();
  if (rc != kOk) return rc;
  return Finish(1);
}

int XmlDomReader::LoadDom(const char* path) {
  parser.doubleByteMode = CharsetMode;
  parser.Clear();
  std::FILE* f = std::fopen(path != nullptr ? path : "", "rb");
  if (f == nullptr) return SetError(kFileCannotOpenForRead, "Can't open DOM file.");
  // Fills the parser's document directly from the stored records, with no XML text parsed. The
  // loader's code is kept and only the message is general.
  int rc = parser.Document().LoadFromFile(f);
  std::fclose(f);
  if (rc != kOk) return SetError(rc, "Can't read from DOM file.");
  return kOk;
}

int XmlDomReader::SaveDom(const char* path) {
  const XmlCompactDom& document = parser.Document();
  // A document without a root element (BuildDOM off) has nothing to save.
  if (document.Size() == 0 || document.Root() == 0) {
    return SetError(XmlParser::kDomUnavailable, "DOM tree unavailable (set BuildDOM to TRUE and reparse).");
  }
  std::FILE* f = std::fopen(path != nullptr ? path : "", "wb");
  if (f == nullptr) return SetError(kFileCannotCreate, "Can't open DOM file.");
  int rc = document.SaveToFile(f);
  // Closing can still fail on buffered data, so its result counts too, but it does not replace an
  // earlier error.
  if (std::fclose(f) != 0 && rc == kOk) rc = kFileWriteFailed;
  if (rc != kOk) return SetError(rc, "Error writing to DOM file.");
  return kOk;
}

int XmlDomReader::SetXPath(const char* path) {
  int rc = parser.SetXPath(path != nullptr ? path : "", 1);
  return rc == kOk ? kOk : ParserFailed(rc);
}

// The empty case is tested first: index 0 on an element without attributes gives 102, not 101.
int XmlDomReader::CheckAttributeIndex(int i) {
  const int count = AttributeCount();
  if (count <= 0) return SetError(kNoAttributes, "No attributes available.");
  if (i < 0 || i >= count) return SetError(kInvalidAttributeIndex, "Invalid attribute index.");
  return kOk;
}

const char* XmlDomReader::GetAttributeName(int i) {
  return CheckAttributeIndex(i) == kOk ? parser.GetAttributeName(static_cast<uint32_t>(i)) : nullptr;
}
const char* XmlDomReader::GetAttributeValue(int i) {
  return CheckAttributeIndex(i) == kOk ? parser.GetAttributeValue(static_cast<uint32_t>(i)) : nullptr;
}
const char* XmlDomReader::GetAttributePrefix(int i) {
  return CheckAttributeIndex(i) == kOk ? parser.GetAttributePrefix(static_cast<uint32_t>(i)) : nullptr;
}
const char* XmlDomReader::GetAttributeNamespace(int i) {
  return CheckAttributeIndex(i) == kOk ? parser.GetAttributeNamespace(static_cast<uint32_t>(i)) : nullptr;
}

const char* XmlDomReader::FindAttribute(const char* name) {
  if (name == nullptr) name = "";
  const uint32_t count = parser.GetAttributeCount();
  // By local name first; then a qualified name ("xml:lang") by its prefix too.
  for (uint32_t i = 0; i < count; ++i) {
    const char* n = parser.GetAttributeName(i);
    // With attributes a:id and b:id, the name "id" returns the value of whichever comes first.
    if (n != nullptr && CompareNoCase(n, name) == 0) return parser.GetAttributeValue(i);
  }
  const char* colon = std::strchr(name, ':');
  if (colon == nullptr) return nullptr;
  const std::size_t prefixLength = static_cast<std::size_t>(colon - name);
  for (uint32_t i = 0; i < count; ++i) {
    const char* prefix = parser.GetAttributePrefix(i);
    const char* n = parser.GetAttributeName(i);
    // The length test is needed because strncmp over 3 characters would also accept a prefix such
    // as "xmlx". The prefix must match in case and the local name need not: "xml:LANG" finds
    // xml:lang, while "XML:lang" fails this test.
    if (prefix != nullptr && n != nullptr && std::strlen(prefix) == prefixLength &&
        std::strncmp(prefix, name, prefixLength) == 0 && CompareNoCase(n, colon + 1) == 0) {
      return parser.GetAttributeValue(i);
    }
  }
  return nullptr;
}

// The value is never left null: a missing attribute gives "", even when an error is returned as
// well.
int XmlDomReader::GetAttribute(const char* name, const char*& value) {
  value = FindAttribute(name);
  if (value != nullptr) return kOk;
  value = "";
  if (errorOnEmptyAttr != 0) return SetError(kNoSuchAttribute, "Attribute does not exist.");
  return kOk;
}

// Follows the order of CheckAttributeIndex: 104 when there are no declarations, 103 for an index
// outside them.
int XmlDomReader::CheckNamespaceIndex(int i) {
  const int count = NamespaceCount();
  if (count <= 0) return SetError(kNoNamespaces, "No namespaces available.");
  if (i < 0 || i >= count) return SetError(kInvalidNamespaceIndex, "Invalid namespace index.");
  return kOk;
}

const char* XmlDomReader::GetNamespacePrefix(int i) {
  return CheckNamespaceIndex(i) == kOk ? parser.GetNamespacePrefix(static_cast<uint32_t>(i)) : nullptr;
}
const char* XmlDomReader::GetNamespaceUri(int i) {
  return CheckNamespaceIndex(i) == kOk ? parser.GetNamespaceUri(static_cast<uint32_t>(i)) : nullptr;
}

int XmlDomReader::ChildCount() {
  XmlCompactDom& document = parser.Document();
  // The current position may be on a record that isn't an element; it then counts as having no
  // children.
  if (!document.IsKind(document.Current(), 'E')) return 0;
  const uint32_t count = document.GetChildCount();
  // kNoChildren is a marker and not a count. Mapping it to 0 lets CheckChildIndex answer "No
  // elements available." instead of comparing with it.
  return count == XmlCompactDom::kNoChildren ? 0 : static_cast<int>(count);
}

int XmlDomReader::CheckChildIndex(int i) {
  const int count = ChildCount();
  if (count < 1) return SetError(kNoElements, "No elements available.");
  if (i < 0 || i >= count) return SetError(kInvalidElementIndex, "Invalid element index.");
  return kOk;
}

const char* XmlDomReader::GetChildName(int i) {
  return CheckChildIndex(i) == kOk ? parser.Document().GetChildQualifiedName(static_cast<uint32_t>(i)) : nullptr;
}
const char* XmlDomReader::GetChildText(int i) {
  return CheckChildIndex(i) == kOk ? parser.Document().GetChildText(static_cast<uint32_t>(i)) : nullptr;
}
const char* XmlDomReader::GetChildNamespace(int i) {
  return CheckChildIndex(i) == kOk ? parser.Document().GetChildNamespaceUri(static_cast<uint32_t>(i)) : nullptr;
}
const char* XmlDomReader::GetChildPrefix(int i) {
  return CheckChildIndex(i) == kOk ? parser.Document().GetChildPrefix(static_cast<uint32_t>(i)) : nullptr;
}

bool XmlDomReader::CurrentRange(uint32_t startField, uint32_t endField, uint32_t& start, uint32_t& end) {
  const XmlCompactDom& document = parser.Document();
  const uint32_t current = document.Current();
  if (!document.IsKind(current, 'E')) return false;
  start = document.FieldAt(current, startField);
  end = document.FieldAt(current, endField);
  // The fields are offsets into the parser's input, so they are checked against its length before
  // anything is cut. Both outputs are written even when the answer is false because of the range.
  return start <= end && end <= parser.InputLength();
}

// Missing original text is an error and gives null, while an unusable range gives the cleared
// buffer. The returned pointer belongs to out, so the next call with the same buffer replaces the
// text.
const char* XmlDomReader::CutInput(uint32_t startField, uint32_t endField, ByteString& out) {
  if (!parser.keepOriginalText) {
    parser.SetError(XmlParser::kSubtreeUnavailable, "Subtree not available unless KeepOriginalText is set.");
    return nullptr;
  }
  out.Clear();
  uint32_t start = 0, end = 0;
  if (CurrentRange(startField, endField, start, end)) {
    if (out.Assign(parser.Input() + start, static_cast<int>(end - start)) != kOk) return nullptr;
  }
  return out.Data();
}

const char* XmlDomReader::GetSubTree() {
  // With the input "<r><a>hi</a></r>" and a as the current element, this cuts [3, 12),
  // "<a>hi</a>", while GetContents cuts [6, 8), "hi". Each has its own buffer, so both results can
  // be held together.
  return CutInput(XmlCompactDom::kSubtreeStart, XmlCompactDom::kSubtreeEndInInput, subtreeText);
}

const char* XmlDomReader::GetContents() {
  return CutInput(XmlCompactDom::kContentsStart, XmlCompactDom::kContentsEnd, contentsText);
}

// Tries the names group by group and returns at the first match. In each group the query is
// answered before anything is assigned, so asking never changes a setting.
int XmlDomReader::Config(ConfigSetting* setting, const char*& result) {
  const bool query = setting->isQuery;
  struct FlagSetting {
    const char* name;
    uint64_t bit;
  };
  static const FlagSetting kFlags[] = {
      {"IgnoreBadAttributePrefixes", XmlParser::kIgnoreBadAttributePrefixes},
      {"IgnoreBadElementPrefixes", XmlParser::kIgnoreBadElementPrefixes},
      {"AllowMoreThanOneRoot", XmlParser::kAllowMoreThanOneRoot},
      {"AllowTextOutsideRoot", XmlParser::kAllowTextOutsideRoot},
  };
  for (const FlagSetting& f : kFlags) {
    if (!setting->NameIs(f.name)) continue;
    if (query) return configAnswer.Return(result, TrueFalse((parser.prefixFlags & f.bit) != 0));
    if (setting->IsTrue()) {
      // Only this setting's bit changes; the other flags in the same word keep their values.
      parser.prefixFlags |= f.bit;
    } else {
      parser.prefixFlags &= ~f.bit;
    }
    return kOk;
  }
  struct ByteOption {
    const char* name;
    uint8_t XmlParser::*field;
    bool numeric;  // the query answers "1" / "0"
  };
  // Pointers to members let one loop serve all these settings. "CacheContent" and
  // "KeepOriginalText" name the same field, so setting either one changes the answer of both, and
  // GetSubTree and GetContents depend on it.
  static const ByteOption kBytes[] = {
      {"IncludeUnknownPrefixes", &XmlParser::includeUnknownPrefixes, false},
      {"CacheContent", &XmlParser::keepOriginalText, true},
      {"KeepOriginalText", &XmlParser::keepOriginalText, true},
      {"HTMLComments", &XmlParser::htmlComments, true},
      {"PreserveWhitespace", &XmlParser::preserveWhitespace, false},
      {"ValidateLessThanSign", &XmlParser::validateLessThanSign, false},
      {"AllowReservedCharacters", &XmlParser::allowReservedCharacters, false},
  };
  for (const ByteOption& o : kBytes) {
    if (!setting->NameIs(o.name)) continue;
    const bool on = parser.*o.field != 0;
    if (query) return configAnswer.Return(result, o.numeric ? (on ? "1" : "0") : TrueFalse(on));
    parser.*o.field = setting->IsTrue() ? 1 : 0;
    return kOk;
  }
  if (setting->NameIs("DisableEvalEntityEvent")) {
    if (query) return configAnswer.Return(result, TrueFalse(parser.disableEvalEntityEvent != 0));
    parser.disableEvalEntityEvent = setting->IsTrue() ? 1 : 0;
    return kOk;
  }
  // This flag lives in the reader, not in the parser, and is used by GetAttribute.
  if (setting->NameIs("ErrorOnEmptyAttr")) {
    if (query) return configAnswer.Return(result, TrueFalse(errorOnEmptyAttr != 0));
    errorOnEmptyAttr = setting->IsTrue() ? 1 : 0;
    return kOk;
  }
  if (setting->NameIs("AllowLeadingDigit")) {
    if (query) return configAnswer.Return(result, TrueFalse(parser.AllowLeadingDigit() != 0));
    parser.SetAllowLeadingDigit(setting->IsTrue() ? 1 : 0);
    return kOk;
  }
  if (setting->NameIs("XSubTree")) {
    // Read-only: an assignment is accepted and has no effect. A query cuts the text afresh for the
    // element that is current now, and a null result is answered as "".
    if (!query) return kOk;
    const char* text = GetSubTree();
    return configAnswer.Return(result, text != nullptr ? text : "");
  }
  if (setting->NameIs("XContents")) {
    if (!query) return kOk;
    const char* text = GetContents();
    return configAnswer.Return(result, text != nullptr ? text : "");
  }
  if (setting->NameIs("UseEncoding")) {
    if (query) return configAnswer.Return(result, parser.EncodingName());
    return parser.SetEncoding(setting->value.Data());
  }
  if (setting->NameIs("CodePage")) {
    if (query) return configAnswer.Return(result, CodePage);
    // The reader and the parser each hold a copy, and both are set here; the query above answers
    // from the reader's.
    CodePage = parser.codePage = setting->GetIntValue();
    return kOk;
  }
  // Reached when no name matched, for queries and assignments alike.
  return RefuseUnknownSetting(*this, result);
}

}  // namespace velquor

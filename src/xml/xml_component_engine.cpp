/*
 * Joins an XML reader, a streaming writer and the host's events into one component. Parse feeds a
 * file, a stream or text in memory to the reader, whose parser raises events through the
 * forwarder, and the editing calls change the parsed document in place. Streaming write calls and
 * Save share one output, which PrepareOutput sets up on first use and Save closes. Save walks the
 * document through WriteNode, which takes the text between children from the kept input or from
 * the stored text. loadedDom_ and editedStarts_ say when the kept input is stale, and parsing_
 * keeps event handlers from disturbing a running parse.
 */
#include "xml/xml_component_engine.h"

#include <cstring>

#include "foundation/frame/config_setting.h"
#include "foundation/io/file_handle.h"

namespace velquor {

namespace {

const char* TrueFalse(bool on) { return on ? "True" : "False"; }
const char* Safe(const char* text) { return text != nullptr ? text : ""; }

// True when text holds only XML whitespace.
bool AllSpace(const char* text, uint32_t length) {
  // A length of 0 answers true, so two children with nothing between them count as separated by
  // space only.
  for (uint32_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

// True when the input text between two child records holds character data,
// CDATA sections, comments and processing instructions only: no tag of an
// element that the document no longer has.
bool OnlyCharacterData(const char* text, uint32_t length) {
  const char* end = text + length;
  for (const char* p = text; p < end; ++p) {
    if (*p != '<') continue;
    const char* close = nullptr;
    const size_t rest = static_cast<size_t>(end - p);
    if (rest >= 4 && std::memcmp(p, "<!--", 4) == 0) {
      // The search starts behind the four opening characters, so the dashes of "<!-->" cannot also
      // serve as its end, while "<!---->" closes at once.
      for (const char* q = p + 4; q + 3 <= end; ++q) {
        if (std::memcmp(q, "-->", 3) == 0) {
          close = q + 2;
          break;
        }
      }
    } else if (rest >= 9 && std::memcmp(p, "<![CDATA[", 9) == 0) {
      for (const char* q = p + 9; q + 3 <= end; ++q) {
        if (std::memcmp(q, "]]>", 3) == 0) {
          close = q + 2;
          break;
        }
      }
    } else if (rest >= 2 && p[1] == '?') {
      for (const char* q = p + 2; q + 2 <= end; ++q) {
        if (q[0] == '?' && q[1] == '>') {
          close = q + 1;
          break;
        }
      }
    }
    // Either a plain tag or a section that does not end within this run; both mean that the run
    // cannot be copied as character data.
    if (close == nullptr) return false;
    // close is the section's last character, the '>', and the loop's ++p then steps past it. A '<'
    // inside a comment or CDATA section is therefore not looked at.
    p = close;
  }
  return true;
}

// The text of a comment or processing-instruction record.
const char* NodeText(const XmlCompactDom& document, uint32_t offset) {
  const uint32_t at = offset + XmlCompactDom::kNodeText;
  // A record at the very end of the buffer has no bytes behind its header, so the place is checked
  // before a pointer is made from it.
  return at < document.Size() ? document.Data() + at : "";
}

// The text of an element record, "" when it has none.
const char* ElementText(const XmlCompactDom& document, uint32_t element) {
  const uint32_t t = document.FieldAt(element, XmlCompactDom::kTextRecord);
  // The field may not lead to a text record, so the kind is checked before the offset is used.
  if (!document.IsKind(t, 'T')) return "";
  const uint32_t at = t + XmlCompactDom::kText;
  return at < document.Size() ? document.Data() + at : "";
}

// The place of a child in an element's text: at most its length, and never
// inside a UTF-8 character (a text replaced since the parse may be shorter).
uint32_t TextPlace(const char* text, uint32_t length, uint32_t position) {
  // With the bytes 61 C3 A9 62 and position 2, the byte A9 is a continuation byte, so the place
  // moves back to 1, in front of the whole character. A position equal to the length is the end of
  // the text and stays there.
  if (position > length) position = length;
  while (position > 0 && position < length && (static_cast<unsigned char>(text[position]) & 0xC0) == 0x80) --position;
  return position;
}

}  // namespace

// ---- forwarders ----------------------------------------------------------

void XmlParserEventForwarder::ResetForwarding() {
  // Without a host to receive them the parser raises no events at all: it
  // then also skips the NUL-terminated copies of texts that events need.
  parser.handler = engine != nullptr && engine->eventsReachHost ? this : nullptr;
  // The parser has its own copy of the mode, so a changed CharsetMode reaches it only through this
  // call, which ParseInput makes before each parse.
  parser.doubleByteMode = CharsetMode;
  errorOnEmptyAttr = 0;
}

// A writer that has no engine yet reports nothing and answers kOk, as if the host had no
// objection.
int XmlWriterErrorForwarder::FireError(int code, const char* description) {
  return engine != nullptr ? engine->FireError(code, description) : kOk;
}

// ---- events ----------------------------------------------------------------

int XmlComponentEngine::FireComment(const char* text) { return xml_events::kComment.Fire(*this, text); }
int XmlComponentEngine::FireEndPrefixMapping(const char* prefix) {
  return xml_events::kEndPrefixMapping.Fire(*this, prefix);
}
int XmlComponentEngine::FireError(int code, const char* description) {
  return xml_events::kError.Fire(*this, code, description);
}
int XmlComponentEngine::TakeEntityValue(const char* text, ByteString& value) {
  // The host's text is only valid until the next call: copy it before it
  // replaces the value (it may also be the value's own buffer).
  ByteString copy;
  // A null from the host gives an empty value.
  copy.Assign(text != nullptr ? text : "");
  value.CopyFrom(copy);
  return kOk;
}
int XmlComponentEngine::FireMeta(const char* text) { return xml_events::kMeta.Fire(*this, text); }
int XmlComponentEngine::FirePI(const char* text) { return xml_events::kPi.Fire(*this, text); }
int XmlComponentEngine::FireSpecialSection(const char* section, const char* text) {
  return xml_events::kSpecialSection.Fire(*this, section, text);
}
int XmlComponentEngine::FireStartPrefixMapping(const char* prefix, const char* uri) {
  return xml_events::kStartPrefixMapping.Fire(*this, prefix, uri);
}
int XmlComponentEngine::FireXML(const char* text) { return xml_events::kXml.Fire(*this, text); }

// ---- lifecycle ---------------------------------------------------------------

XmlComponentEngine::XmlComponentEngine() {
  // The back pointers are set before Reset runs, because ResetForwarding reads reader.engine to
  // decide whether the parser gets a handler.
  reader.engine = this;
  writer.engine = this;
  // A host reads the text as the document holds it, whichever encoding
  // the input came in and however it was given.
  reader.parser.utf8Text = 1;
  declaration.Restore();
  Reset();
}

int XmlComponentEngine::Reset() {
  ComponentBase::ResetErrorState();
  reader.ClearLastError();
  // Cleared before ResetComponent, whose ResetForwarding copies the mode into the parser; in the
  // other order the parser would hold the old mode until the next parse.
  reader.CharsetMode = 0;
  writer.Reset();
  declaration.Restore();
  ResetComponent();
  return kOk;
}

void XmlComponentEngine::ResetComponent() {
  reader.ResetForwarding();
  // The parser is cleared before inputData further down, because it may be using that string's
  // heap block in place.
  reader.parser.Clear();
  reader.parser.Document().Clear();
  writer.ResetOutput();
  inputData.Clear();
  outputData.Clear();
  inputSource.Clear();
  outputSource.Clear();
  declaration.Restore();
  overwrite = 0;
  outputPrepared = 0;
  includeXmlDeclaration = 1;
  closeInputStream = 1;
  closeOutputStream = 1;
  // The pointers are only dropped; these two assignments close nothing.
  inputStream = nullptr;
  outputStream = nullptr;
  editedStarts_.Clear();
  loadedDom_ = 0;
}

// ---- reading -------------------------------------------------------------------

int XmlComponentEngine::Parse() {
  // The flag covers the whole run, events included, so a handler that calls Parse again is turned
  // away before ParseInput touches the reader or the edit records.
  return RunUnlessBusy(parsing_, [&] { return ParseInput(); });
}

int XmlComponentEngine::ParseInput() {
  reader.CodePage = CodePage;
  reader.parser.codePage = CodePage;
  reader.ResetForwarding();
  // The entries are input positions and mean nothing for another text: an edit recorded at
  // position 5 would otherwise mark whatever element starts at 5 in the new input.
  editedStarts_.Clear();
  loadedDom_ = 0;
  int rc;
  // A file name or a stream takes precedence; inputData is read only when neither is set.
  if (inputSource.fileName.Length() > 0 || inputStream != nullptr) {
    reader.parser.Clear();
    rc = reader.ParseFileOrStream(inputSource.fileName.Data(), inputStream, closeInputStream);
  } else {
    reader.parser.Clear();
    // InputData in a heap block stays where it is until the host sets it
    // again, which hands the block to the parser first: the parser may keep
    // the text in place.
    rc = reader.InputBytes(inputData.Data(), static_cast<uint32_t>(inputData.Length()), !inputData.IsInline());
    // Finish marks the end of the input and runs only if the bytes were accepted, so that the
    // first error is the one reported.
    if (rc == kOk) rc = reader.Finish(1);
  }
  // The reader keeps its error text to itself; copying it makes it the component's last error. The
  // other calls that go through the reader do the same.
  if (rc != kOk) SetLastErrorText(reader.lastErrorText.Data());
  return rc;
}

int XmlComponentEngine::Flush() {
  // Finish can raise events just as a parse does, so it runs under the same flag.
  return RunUnlessBusy(parsing_, [&] {
    const int rc = reader.Finish(1);
    if (rc != kOk) SetLastErrorText(reader.lastErrorText.Data());
    return rc;
  });
}

int XmlComponentEngine::SetXPath(const char* path) {
  // A null or empty path is no error and leaves the current position as it is.
  if (path == nullptr || *path == 0) return kOk;
  int rc = reader.SetXPath(path);
  if (rc != kOk) SetLastErrorText(reader.lastErrorText.Data());
  return rc;
}

int XmlComponentEngine::GetAttr(const char* name, const char*& value) {
  int rc = reader.GetAttribute(name, value);
  if (rc != kOk) SetLastErrorText(reader.lastErrorText.Data());
  return rc;
}

int XmlComponentEngine::LoadDom(const char* file) {
  if (parsing_) return RefuseAsBusy();
  reader.CharsetMode = CharsetMode;
  int rc = reader.LoadDom(file);
  if (rc != kOk) SetLastErrorText(reader.lastErrorText.Data());
  // This and the flag below are set even when the load failed, so a later Save does not mix text
  // of an earlier input into whatever the document then holds.
  editedStarts_.Clear();
  loadedDom_ = 1;  // no input text stands behind a loaded document
  return rc;
}

int XmlComponentEngine::SaveDom(const char* file) {
  int rc = reader.SaveDom(file);
  if (rc != kOk) SetLastErrorText(reader.lastErrorText.Data());
  return rc;
}

int XmlComponentEngine::RemoveChildren() {
  if (parsing_) return RefuseAsBusy();
  // The argument 0 keeps the current element itself and removes what is below it; RemoveElement
  // passes 1 to remove the element too.
  int rc = reader.parser.RemoveCurrent(0);
  if (rc == XmlParser::kDomUnavailable) {
    return SetError(rc, "DOM tree unavailable (set BuildDOM to TRUE and reparse).");
  }
  return rc;
}

int XmlComponentEngine::RemoveElement() {
  if (parsing_) return RefuseAsBusy();
  XmlParser& parser = reader.parser;
  // The parent's path, so the path text follows the position to the parent.
  ByteString parentPath;
  parentPath.Assign(parser.CurrentPath());
  // Asked before the removal, which moves the current position.
  const bool isRoot = parser.Document().Current() == parser.Document().Root();
  // Cuts the last step: "/a/b" becomes "/a". The loop stops before index 0, so a path with a
  // single step such as "/a" is left whole; for the root the path is not used afterwards anyway.
  for (int i = parentPath.Length() - 1; i > 0; --i) {
    if (parentPath[i] == '/') {
      parentPath.Resize(i);
      break;
    }
  }
  int rc = parser.RemoveCurrent(1);
  if (rc == XmlParser::kDomUnavailable) {
    return SetError(rc, "DOM tree unavailable (set BuildDOM to TRUE and reparse).");
  }
  if (rc == kOk && !isRoot && parentPath.Length() > 1) {
    const uint32_t parent = parser.Document().Current();
    // The removal has already made the parent current, but the parser's path text still has to
    // follow. If the shortened path does not resolve, the parent's offset is put back, since the
    // failed lookup may have moved the position.
    if (parser.SetXPath(parentPath.Data(), 1) != kOk) parser.Document().SetCurrent(parent);
  }
  return rc;
}

int XmlComponentEngine::SetText(const char* text) {
  if (parsing_) return RefuseAsBusy();
  XmlCompactDom& document = reader.parser.Document();
  // Without a current element there is nothing to change, and the call still succeeds.
  if (!document.IsKind(document.Current(), 'E')) return kOk;
  const uint32_t start = document.FieldAt(document.Current(), XmlCompactDom::kSubtreeStart);
  // The start tag's input position is noted once per element, however often its text is set. It
  // identifies the element across edits, which a record offset might not.
  if (!TextEdited(document.Current())) editedStarts_.AppendBytes(&start, sizeof start);
  int rc = document.SetText(Safe(text));
  return rc == kOk ? kOk : SetOutOfMemoryText(rc);
}

bool XmlComponentEngine::TextEdited(uint32_t element) const {
  const uint32_t start = reader.parser.Document().FieldAt(element, XmlCompactDom::kSubtreeStart);
  // The string is a packed list of four-byte positions: three edited elements make 12 bytes, read
  // at 0, 4 and 8. They are copied out with memcpy because a byte string promises no alignment for
  // integers.
  for (int at = 0; at + 4 <= editedStarts_.Length(); at += 4) {
    uint32_t edited;
    std::memcpy(&edited, editedStarts_.Data() + at, sizeof edited);
    if (edited == start) return true;
  }
  return false;
}

// ---- writing -------------------------------------------------------------------

int XmlComponentEngine::WriterResult(int rc) {
  if (rc != kOk) SetLastErrorText(writer.lastErrorText.Data());
  return rc;
}

int XmlComponentEngine::PrepareOutput() {
  // The flag is set only at the end, after everything worked, so a failed preparation is tried
  // again by the next write call. Save clears it, which lets the next output start afresh.
  if (outputPrepared != 0) return kOk;
  writer.CodePage = CodePage;
  if (outputSource.fileName.Length() > 0) {
    // Checked before the writer is given the file, so an existing file is refused without being
    // touched.
    if (overwrite == 0 && FileHandle::Exists(outputSource.fileName.Data())) {
      return SetError(kXmlOutputExists, "OutputFile already exists and Overwrite is False.");
    }
    int rc = writer.SetOutput(outputSource);
    if (rc != kOk) return SetOutOfMemoryText(rc);
  }
  writer.SetOutputStream(outputStream);
  // When both a stream and a file name are set the stream wins: the name just handed to the writer
  // is taken away again.
  if (outputStream != nullptr) writer.outputFile.Clear();
  writer.closeStream = closeOutputStream;
  // Must come before any other output, which is why it belongs to the preparation. An empty
  // version suppresses the declaration just as the setting does.
  if (declaration.version.Length() > 0 && includeXmlDeclaration != 0) {
    int rc = writer.WriteDeclaration(declaration.version.Data(), declaration.encoding.Length() > 0 ? 1 : 0,
                                     declaration.standalone);
    if (rc != kOk) return WriterResult(rc);
  }
  outputPrepared = 1;
  return kOk;
}

// The argument is pasted in, not evaluated beforehand, so the writer is called only after the
// output is ready. A failure of PrepareOutput returns directly, past WriterResult, which would
// replace its error text with the writer's. The macro returns from the calling method.
#define XML_WRITER_CALL(expr)      \
  do {                             \
    int prepared = PrepareOutput(); \
    if (prepared != kOk) return prepared; \
    return WriterResult(expr);     \
  } while (0)

int XmlComponentEngine::StartElement(const char* name, const char* namespaceUri) {
  XML_WRITER_CALL(writer.StartElement(name, namespaceUri));
}
int XmlComponentEngine::EndElement() { XML_WRITER_CALL(writer.EndElement()); }
int XmlComponentEngine::PutAttr(const char* name, const char* namespaceUri, const char* value) {
  XML_WRITER_CALL(writer.PutAttribute(name, namespaceUri, value));
}
int XmlComponentEngine::PutElement(const char* name, const char* namespaceUri, const char* value) {
  XML_WRITER_CALL(writer.PutElement(name, namespaceUri, value));
}
int XmlComponentEngine::PutString(const char* text) { XML_WRITER_CALL(writer.PutString(text)); }
int XmlComponentEngine::PutCData(const char* text) { XML_WRITER_CALL(writer.PutCData(text)); }
int XmlComponentEngine::PutComment(const char* text) { XML_WRITER_CALL(writer.PutComment(text)); }
int XmlComponentEngine::PutRaw(const char* text) { XML_WRITER_CALL(writer.PutRaw(text)); }

#undef XML_WRITER_CALL

const char* XmlComponentEngine::GetOutputData() {
  // The copy gives the host a pointer that later writes to the writer's buffer do not disturb; it
  // holds until outputData is next changed.
  outputData.CopyFrom(writer.Buffer());
  return outputData.Data();
}

bool XmlComponentEngine::ChildSegmentsUsable(uint32_t element) {
  XmlParser& parser = reader.parser;
  // The kept input is ruled out at once if the document came from a DOM file, if this element's
  // text was replaced, or if the parser was not told to keep its input.
  if (loadedDom_ != 0 || TextEdited(element) || !parser.keepOriginalText) return false;
  const XmlCompactDom& document = parser.Document();
  const uint32_t inputLength = parser.InputLength();
  uint32_t at = document.FieldAt(element, XmlCompactDom::kContentsStart);
  const uint32_t end = document.FieldAt(element, XmlCompactDom::kContentsEnd);
  if (at > end || end > inputLength) return false;
  XmlDomCursor self(&parser.Document(), element, 0);
  XmlDomCursor child;
  for (int rc = self.FirstChild(&child, false); rc == kOk && !child.IsEmpty(); rc = child.NextSibling(&child, false)) {
    const uint32_t start = document.FieldAt(child.Offset(), XmlCompactDom::kNodeInputStart);
    const uint32_t stop = document.FieldAt(child.Offset(), XmlCompactDom::kNodeInputEnd);
    // The children must lie one after another within the element's contents. This also guarantees
    // that the unsigned length start - at cannot wrap.
    if (start < at || stop < start || stop > end) return false;
    // Finds removed children by the tags they leave behind. In <a>x<b/>y<c/></a> without its b,
    // the gap before c is still "x<b/>y"; its '<' opens a tag, so the input is refused and the
    // stored text is used instead.
    if (!OnlyCharacterData(parser.Input() + at, start - at)) return false;
    at = stop;
  }
  return OnlyCharacterData(parser.Input() + at, end - at);
}

int XmlComponentEngine::WriteSegment(uint32_t from, uint32_t to) {
  XmlParser& parser = reader.parser;
  // Adjacent children leave an empty range, which writes nothing.
  if (to <= from) return kOk;
  const char* text = parser.Input() + from;
  const uint32_t length = to - from;
  if (!parser.preserveWhitespace && AllSpace(text, length)) return kOk;
  ByteString piece;
  // The input goes on behind this range, and the writer takes NUL-terminated text, so the piece
  // needs a copy of its own.
  if (piece.Assign(text, static_cast<int>(length)) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  // Input text is already escaped and goes out raw; escaping it again would turn "&amp;" into
  // "&amp;amp;". Comments and CDATA sections in the range also keep their form this way.
  return WriterResult(writer.PutRaw(piece.Data()));
}

// Writes one record with everything below it and calls itself for each child, so the call depth
// follows the nesting of the document. Kinds other than comment, processing instruction and
// element write nothing and succeed.
int XmlComponentEngine::WriteNode(uint32_t offset) {
  XmlCompactDom& document = reader.parser.Document();
  const char kind = document.KindAt(offset);
  if (kind == 'C') return WriterResult(writer.PutComment(NodeText(document, offset)));
  if (kind == 'I') return WriterResult(writer.PutProcessingInstruction(NodeText(document, offset)));
  if (kind != 'E') return kOk;

  XmlDomCursor self(&document, offset, 0);
  ByteString name;
  name.Assign(self.GetQualifiedName());
  ByteString uri;
  uri.Assign(self.GetNamespaceUri());
  int rc = WriterResult(writer.StartElement(name.Data(), uri.Data()));
  if (rc != kOk) return rc;

  // The element's own namespace declarations: the prefix records in front of
  // its record. Declarations the writer already has in scope are not repeated;
  // the record of the "xml" prefix, which needs none, is passed over.
  uint32_t declaration = document.FieldAt(offset, XmlCompactDom::kDeclarationsStart);
  while (declaration != 0 && declaration < offset && document.IsKind(declaration, 'P')) {
    const char* prefix = document.GetDeclarationPrefix(declaration);
    if (std::strcmp(prefix, "xml") != 0) {
      ByteString attribute;
      attribute.Assign("xmlns");
      // The default namespace has an empty prefix and becomes "xmlns"; the prefix "p" becomes
      // "xmlns:p".
      if (*prefix != 0) {
        attribute.AppendChar(':');
        attribute.AppendText(prefix);
      }
      rc = WriterResult(writer.PutAttribute(attribute.Data(), "", document.GetDeclarationUri(declaration)));
      if (rc != kOk) return rc;
    }
    const uint32_t length = document.FieldAt(declaration, XmlCompactDom::kLength);
    // A record of length 0 would never advance the offset, and the loop would not end.
    if (length == 0) break;
    declaration += length;
  }

  // Attributes with their qualified names and namespaces, in stored order.
  const uint32_t attributeCount = document.FieldAt(offset, XmlCompactDom::kAttributeCount);
  for (uint32_t i = 0; i < attributeCount; ++i) {
    ByteString qualified;
    const char* prefix = document.GetAttributePrefix(offset, i);
    if (prefix != nullptr && *prefix != 0) {
      qualified.Assign(prefix);
      qualified.AppendChar(':');
    }
    qualified.AppendText(document.GetAttributeName(offset, i));
    ByteString attributeUri;
    attributeUri.Assign(Safe(document.GetAttributeNamespaceUri(offset, i)));
    ByteString value;
    value.Assign(Safe(document.GetAttributeValueAt(offset, i)));
    rc = WriterResult(writer.PutAttribute(qualified.Data(), attributeUri.Data(), value.Data()));
    if (rc != kOk) return rc;
  }

  // Children in document order. Where the kept input still matches the
  // document, the character data between the children is copied from it;
  // otherwise the element's text is cut at the places its text-position
  // records give the children.
  ByteString text;
  if (text.Assign(ElementText(document, offset)) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  uint32_t position = 0;
  uint32_t next = document.NextChildNode(offset, 0, &position);
  // Without children there is no place to work out: the stored text is written in one piece.
  if (next == 0) {
    rc = WriterResult(writer.PutString(text.Data()));
    if (rc != kOk) return rc;
    return WriterResult(writer.EndElement());
  }
  // Decided once for the whole element, before its content is written, because the two sources of
  // text must not be mixed: one counts in input positions, the other in positions of the stored
  // text.
  const bool segments = ChildSegmentsUsable(offset);
  uint32_t at = document.FieldAt(offset, XmlCompactDom::kContentsStart);
  bool mixed = false;
  if (segments) {
    const uint32_t end = document.FieldAt(offset, XmlCompactDom::kContentsEnd);
    // With whitespace preserved, blank gaps matter too, so the content counts as mixed and the
    // loop below is not entered.
    mixed = reader.parser.preserveWhitespace != 0;
    uint32_t scan = at;
    XmlDomCursor probe;
    for (int r = self.FirstChild(&probe, false); !mixed && r == kOk && !probe.IsEmpty();
         r = probe.NextSibling(&probe, false)) {
      const uint32_t start = document.FieldAt(probe.Offset(), XmlCompactDom::kNodeInputStart);
      // One gap with more than whitespace is enough: <a>x<b/></a> is mixed, while <a> <b/> </a> is
      // not and leaves the line breaks to the writer. The subtraction relies on the order that
      // ChildSegmentsUsable has checked.
      mixed = !AllSpace(reader.parser.Input() + scan, start - scan);
      scan = document.FieldAt(probe.Offset(), XmlCompactDom::kNodeInputEnd);
    }
    if (!mixed) mixed = !AllSpace(reader.parser.Input() + scan, end - scan);
  } else {
    // Here any text counts, even if it is only whitespace.
    mixed = !text.IsEmpty();
  }
  if (mixed) {
    // Mixed content: no line breaks may be added between text and children.
    XmlWriterNamespaceScope* scope = writer.Innermost();
    if (scope != nullptr) scope->content = 1;
  }
  const uint32_t textLength = static_cast<uint32_t>(text.Length());
  uint32_t written = 0;
  for (; next != 0; next = document.NextChildNode(offset, next, &position)) {
    if (segments) {
      rc = WriteSegment(at, document.FieldAt(next, XmlCompactDom::kNodeInputStart));
      at = document.FieldAt(next, XmlCompactDom::kNodeInputEnd);
    } else {
      // For the text "onetwo" and a child at position 3, "one" goes out first, then the child, and
      // "two" follows after the loop. A second child at 3 finds written already at 3 and adds no
      // text. If the text was since replaced by "hi", the place is cut to 2.
      const uint32_t place = TextPlace(text.Data(), textLength, position);
      if (place > written) {
        ByteString run;
        rc = run.Assign(text.Data() + written, static_cast<int>(place - written));
        rc = rc == kOk ? WriterResult(writer.PutString(run.Data())) : SetOutOfMemoryText(rc);
        written = place;
      }
    }
    if (rc != kOk) return rc;
    rc = WriteNode(next);
    if (rc != kOk) return rc;
  }
  if (segments) {
    // The last gap, between the final child and the end tag.
    rc = WriteSegment(at, document.FieldAt(offset, XmlCompactDom::kContentsEnd));
  } else if (written < textLength) {
    rc = WriterResult(writer.PutString(text.Data() + written));
  }
  if (rc != kOk) return rc;
  return WriterResult(writer.EndElement());
}

int XmlComponentEngine::Save() {
  int first = kOk;
  XmlCompactDom& document = reader.parser.Document();
  // If streaming calls have already prepared the output, the document is left out and Save only
  // closes what they wrote.
  if (outputPrepared == 0 && document.Root() != 0) {
    first = PrepareOutput();
    if (first == kOk) {
      // The position is put back after the walk, so that the host finds the document where it left
      // it.
      const uint32_t savedCurrent = document.Current();
      const uint32_t savedStart = document.ElementStart();
      // Without a current record the whole document is written, from its
      // first top-level node.
      uint32_t node = savedCurrent != 0 ? savedCurrent : document.FirstNode();
      while (first == kOk && node != 0) {
        first = WriteNode(node);
        XmlDomCursor at(&document, node, 0);
        XmlDomCursor next;
        if (at.NextSibling(&next, false) != kOk || next.IsEmpty()) break;
        node = next.Offset();
      }
      document.SetCurrent(savedCurrent);
      document.SetElementStart(savedStart);
    }
  }
  // Runs after a failure too, so the output is closed in either case.
  int rc = writer.Close();
  // The first failure is the one returned; an error from closing is taken only when the writing
  // itself went well.
  if (rc != kOk && first == kOk) first = WriterResult(rc);
  // The next write call or Save prepares its output again, with a new check of the file and a new
  // declaration.
  outputPrepared = 0;
  return first;
}

// ---- configuration ----------------------------------------------------------

int XmlComponentEngine::Config(ConfigSetting* setting, const char*& result) {
  const bool query = setting->isQuery;
  XmlParser& parser = reader.parser;
  static const char* const kReaderNames[] = {
      "IgnoreBadAttributePrefixes", "IgnoreBadElementPrefixes", "AllowMoreThanOneRoot", "AllowTextOutsideRoot",
      "UseEncoding",               "PreserveWhitespace",       "ErrorOnEmptyAttr",     "AllowLeadingDigit",
      "ValidateLessThanSign",      "AllowReservedCharacters",  "IncludeUnknownPrefixes", "DisableEvalEntityEvent",
      "HTMLComments",
  };
  // These names belong to the reader, for queries and changes alike; here only its error text is
  // taken over.
  for (const char* name : kReaderNames) {
    if (!setting->NameIs(name)) continue;
    int rc = reader.Config(setting, result);
    if (rc != kOk) SetLastErrorText(reader.lastErrorText.Data());
    return rc;
  }
  // Each row ties a name to the field behind it, so one loop serves both directions. Two names may
  // share a field, as CloseStream and CloseOutputStreamAfterProcess do.
  struct IntOption {
    const char* name;
    int32_t* field;
    bool numeric;  // queries answer the number
  };
  const IntOption options[] = {
      {"IncludeElementPrefix", &parser.includeElementPrefix, false},
      {"StringProcessingOptions", &parser.stringProcessingOptions, true},
      {"CloseInputStreamAfterProcess", &closeInputStream, false},
      {"CloseStream", &closeOutputStream, false},
      {"CloseOutputStreamAfterProcess", &closeOutputStream, false},
      {"IncludeXMLDeclaration", &includeXmlDeclaration, false},
      {"PreserveAll", &parser.preserveAll, false},
  };
  for (const IntOption& o : options) {
    if (!setting->NameIs(o.name)) continue;
    if (query) {
      // Numeric options answer their value as a number, the others True or False.
      return o.numeric ? ReturnConfigValue(result, *o.field) : ReturnConfigValue(result, TrueFalse(*o.field != 0));
    }
    *o.field = o.numeric ? setting->GetIntValue() : setting->GetBoolValue();
    return kOk;
  }
  // Two names for one setting. While it is off, Save cannot copy text between children from the
  // input and falls back on the stored text.
  if (setting->NameIs("CacheContent") || setting->NameIs("KeepOriginalText")) {
    if (query) return ReturnConfigValue(result, TrueFalse(parser.keepOriginalText != 0));
    parser.keepOriginalText = setting->IsTrue() ? 1 : 0;
    return kOk;
  }
  if (setting->NameIs("XContents")) {
    // Can only be read; an attempt to set it is accepted without effect.
    if (!query) return kOk;
    const char* text = reader.GetContents();
    // If the contents are not available, the reason goes into the last error while the query
    // itself answers with an empty text.
    if (text == nullptr) SetLastErrorText(parser.ErrorText());
    return ReturnConfigValue(result, Safe(text));
  }
  if (setting->NameIs("QuoteChar")) {
    if (query) return ReturnConfigValue(result, writer.quote.Data());
    return writer.SetQuoteChar(setting->value.Data());
  }
  if (setting->NameIs("Charset")) return writer.Config(setting, result);
  // A new code page must reach the reader, the parser, the writer and the component itself, which
  // each hold their own. A query passes this branch and is answered by the base class at the end.
  if (setting->NameIs("CodePage") && !query) {
    const int32_t page = setting->GetIntValue();
    reader.CodePage = page;
    parser.codePage = page;
    writer.CodePage = page;
    return ComponentBase::Config(setting, result);
  }
  if (setting->NameIs("ExtraSpaceChars")) {
    if (query) return ReturnConfigValue(result, parser.ExtraSpaceChars());
    parser.AddSpaceChars(setting->value.Data());
    return kOk;
  }
  if (setting->NameIs("ExtraNameChars")) {
    if (query) return ReturnConfigValue(result, parser.ExtraNameChars());
    parser.AddNameChars(setting->value.Data());
    return kOk;
  }
  if (setting->NameIs("FlushOnEOL")) {
    // Answers 1 or 0, unlike the switches above, which answer True or False.
    if (query) return ReturnConfigValue(result, parser.flushOnEol != 0 ? "1" : "0");
    parser.flushOnEol = setting->IsTrue() ? 1 : 0;
    return kOk;
  }
  if (setting->NameIs("Offset")) {
    if (!query) return kOk;
    return ReturnConfigValue(result, parser.InputLength());
  }
  if (setting->NameIs("EOL")) {
    if (query) return ReturnConfigValue(result, writer.lineEnd.Data());
    return writer.SetLineEnd(setting->value.Data());
  }
  if (setting->NameIs("Indent")) {
    if (query) return ReturnConfigValue(result, writer.indentUnit.Data());
    return writer.SetIndent(setting->value.Data());
  }
  if (setting->NameIs("Interrupt")) {
    // Here the query is the request: asking for the value sets the stop flags of both the reader
    // and the parser, and a change does nothing.
    if (query) {
      reader.stopRequested = 1;
      parser.interruptRequested = 1;
      return ReturnConfigValue(result, "");
    }
    return kOk;
  }
  if (setting->NameIs("ProcessNamespace")) {
    if (query) return ReturnConfigValue(result, TrueFalse(parser.processNamespace != 0));
    parser.processNamespace = setting->GetBoolValue();
    // The writer follows the parser, so that a document is written under the same namespace rule
    // it is read with.
    writer.processNamespaces = parser.processNamespace;
    return kOk;
  }
  // Names not known here are left to the base class, which also decides how an unknown one is
  // answered.
  return ComponentBase::Config(setting, result);
}

}  // namespace velquor

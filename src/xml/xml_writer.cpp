/*
 * Writes an XML document piece by piece to a file, a caller's stream or a memory buffer. An
 * operation that writes first calls Bind, which picks the destination, then records itself in
 * lastOperation, ends a start tag that is still open and sends its bytes through Emit. A start tag
 * stays open after StartElement so that attributes can follow; the namespace bindings it needs are
 * collected in its scope and written when CloseStartTag runs. The scopes of open elements form a
 * stack of openCount_ entries. Close ends what is open, flushes the staged bytes and lets the
 * output go.
 */
#include "xml/xml_writer.h"

#include <cstring>
#include <new>

#include "xml/xml_text_escape.h"

namespace velquor {

namespace {

const char* Safe(const char* text) { return text != nullptr ? text : ""; }

// ASCII letters, '_', and the bytes of non-ASCII UTF-8 characters.
bool IsNameStartByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}

// Later name characters: those and digits, '.' and '-'.
bool IsNameByte(unsigned char c) { return IsNameStartByte(c) || (c >= '0' && c <= '9') || c == '.' || c == '-'; }

bool NamePartValid(const char* begin, const char* end) {
  if (begin == end || !IsNameStartByte(static_cast<unsigned char>(*begin))) return false;
  for (const char* p = begin + 1; p < end; ++p) {
    if (!IsNameByte(static_cast<unsigned char>(*p))) return false;
  }
  return true;
}

// Bytes that escaping replaces: 1 in text and attribute values, 2 in
// attribute values only.
struct EscapeTable {
  uint8_t special[256] = {};
  constexpr EscapeTable() {
    for (int c = 0; c < 256; ++c) {
      const auto b = static_cast<unsigned char>(c);
      special[c] = XmlEscapeFor(b, false) != nullptr ? 1 : (XmlEscapeFor(b, true) != nullptr ? 2 : 0);
    }
  }
};
constexpr EscapeTable kEscape;

// The control characters that no XML 1.0 document may contain.
bool IsForbiddenControl(unsigned char c) { return c >= 0x01 && c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

}  // namespace

// A binding takes three entries in a row: prefix, URI and "1" or "0" for declared. If one of the
// appends fails, the list is cut back to whole triples, so that the positions of later bindings
// stay right.
int XmlWriterNamespaceScope::AddBinding(const char* prefix, const char* uri, bool declared) {
  int rc = bindings.AppendText(Safe(prefix));
  if (rc == kOk) rc = bindings.AppendText(Safe(uri));
  if (rc == kOk) rc = bindings.AppendText(declared ? "1" : "0");
  if (rc != kOk) bindings.Resize(BindingCount() * 3);
  return rc;
}

// Searches from the end, so the later of two bindings of one prefix wins. The root can hold two
// for the empty prefix: the implicit one and a declared default.
int XmlWriterNamespaceScope::FindPrefix(const char* prefix) const {
  prefix = Safe(prefix);
  for (int i = BindingCount() - 1; i >= 0; --i) {
    if (std::strcmp(BindingPrefix(i), prefix) == 0) return i;
  }
  return -1;
}

// A deep copy that the caller owns, or null when memory runs out; a half-filled copy is deleted
// first.
XmlWriterNamespaceScope* XmlWriterNamespaceScope::Clone() const {
  XmlWriterNamespaceScope* copy = new (std::nothrow) XmlWriterNamespaceScope();
  if (copy == nullptr) return nullptr;
  if (copy->localName.CopyFrom(localName) != kOk || copy->prefix.CopyFrom(prefix) != kOk ||
      copy->namespaceUri.CopyFrom(namespaceUri) != kOk) {
    delete copy;
    return nullptr;
  }
  copy->content = content;
  for (int i = 0; i < BindingCount(); ++i) {
    if (copy->AddBinding(BindingPrefix(i), BindingUri(i), BindingDeclared(i)) != kOk) {
      delete copy;
      return nullptr;
    }
  }
  return copy;
}

XmlWriter::XmlWriter() {
  indentUnit.Assign("\t");
  lineEnd.Assign("\r\n");
  quote.Assign("\"");
  charset.Assign("utf-8");
}

// Writes out staged bytes while the file is still open. Elements that are still open get no end
// tags here; Close writes those and also returns errors.
XmlWriter::~XmlWriter() {
  FlushStage();
  file.Close();
}

int XmlWriter::FireError(int, const char*) { return kOk; }

int XmlWriter::FlushStage() {
  if (staged_ == 0) return kOk;
  const int count = staged_;
  // Set to zero before the write, so a block that failed is not sent again by the next flush or
  // the destructor.
  staged_ = 0;
  int rc = target.WriteAll(stage_, count);
  if (rc != kOk) SetLastErrorText("Error writing output.");
  return rc;
}

// Picks the destination in a fixed order: a file that is already open, then a file name, then a
// caller's stream, then the memory buffer. An open file ends the search at once, so a new file
// name or stream has no effect until that file is closed.
int XmlWriter::Bind() {
  if (file.IsOpen()) return kOk;
  if (outputFile.fileName.Length() > 0) {
    int rc = file.OpenForWrite(outputFile.fileName.Data(), 0, true);
    if (rc != kOk) {
      SetLastErrorText("Could not open file \"", outputFile.fileName.Data(), "\".", nullptr);
      return rc;
    }
    target.SetUserStream(nullptr, false);
    target.SetFile(&file);
    return kOk;
  }
  target.SetFile(nullptr);
  if (outputStream != nullptr) {
    target.SetUserStream(outputStream, closeStream != 0);
    written = 0;
    return kOk;
  }
  target.SetUserStream(nullptr, false);
  return kOk;
}

int XmlWriter::Emit(const char* data, int len) {
  if (len <= 0) return kOk;
  written = 1;
  if (target.File() != nullptr) {
    // File output goes through a staging block so small pieces do not each
    // become a system call.
    if (staged_ + len > static_cast<int>(sizeof(stage_))) {
      // Staged bytes go out first to keep the order. After that the block is empty: a piece as
      // large as the block or larger is written directly, and a smaller one is sure to fit.
      int rc = FlushStage();
      if (rc != kOk) return rc;
      if (len >= static_cast<int>(sizeof(stage_))) {
        rc = target.WriteAll(data, len);
        if (rc != kOk) SetLastErrorText("Error writing output.");
        return rc;
      }
    }
    std::memcpy(stage_ + staged_, data, static_cast<size_t>(len));
    staged_ += len;
    return kOk;
  }
  if (target.UserStream() != nullptr) {
    int rc = target.WriteAll(data, len);
    if (rc != kOk) SetLastErrorText("Error writing output.");
    return rc;
  }
  int rc = buffer.AppendBytes(data, len);
  if (rc != kOk) SetOutOfMemoryText(rc);
  return rc;
}

int XmlWriter::EmitText(const char* text) { return Emit(text, static_cast<int>(std::strlen(text))); }

// PutAttribute and PutString call this before they write anything, so a refused text leaves the
// output as it was. A byte 0x01 is reported as U+0001.
int XmlWriter::CheckCharacters(const char* text) {
  for (const char* p = text; *p != 0; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (!IsForbiddenControl(c)) continue;
    ShortString code;
    code.Format("U+%04X", c);
    SetLastErrorText("The character ", code.Data(), " cannot be written in an XML document.", nullptr);
    return kXmlWriterCharacter;
  }
  return kOk;
}

int XmlWriter::EmitEscaped(const char* text, bool inAttribute) {
  // Mask 1 picks the bytes special everywhere, 3 adds those special in attribute values. TAB has 2
  // in the table: 2 & 1 is 0, so text keeps it, while 2 & 3 is 2 and an attribute value gets its
  // reference.
  const uint8_t mask = inAttribute ? 3 : 1;
  const char* run = text;
  const char* p = text;
  for (;; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == 0) break;
    if ((kEscape.special[c] & mask) == 0) continue;
    const char* escape = XmlEscapeFor(c, inAttribute);
    int rc = Emit(run, static_cast<int>(p - run));
    if (rc == kOk) rc = EmitText(escape);
    if (rc != kOk) return rc;
    run = p + 1;
  }
  return Emit(run, static_cast<int>(p - run));
}

int XmlWriter::EmitQuoted(const char* text) {
  int rc = Emit(quote.Data(), quote.Length());
  if (rc == kOk) rc = EmitEscaped(Safe(text), true);
  if (rc == kOk) rc = Emit(quote.Data(), quote.Length());
  return rc;
}

// Goes by openCount_, not by the size of openElements, because scopes of closed elements stay in
// the list for reuse.
XmlWriterNamespaceScope* XmlWriter::Innermost() {
  return openCount_ > 0 ? openElements.At(openCount_ - 1) : nullptr;
}

int XmlWriter::NewLine() {
  // Output to a caller stream carries no line ends or indentation.
  if (written == 0 || target.UserStream() != nullptr) return kOk;
  XmlWriterNamespaceScope* inner = Innermost();
  // Once an element holds text, a line end inside it would become part of that text, so its later
  // children and its end tag stay on the line.
  if (inner != nullptr && inner->content != 0) return kOk;
  int rc = Emit(lineEnd.Data(), lineEnd.Length());
  for (int i = 0; rc == kOk && i < depth; ++i) rc = Emit(indentUnit.Data(), indentUnit.Length());
  return rc;
}

// Ends the open start tag with closer, after writing the bindings that still lack a declaration.
// Prefix "a" with URI "urn:x" gives xmlns:a="urn:x"; the empty prefix gives plain xmlns.
int XmlWriter::CloseStartTag(const char* closer) {
  XmlWriterNamespaceScope* inner = Innermost();
  if (processNamespaces != 0 && inner != nullptr) {
    for (int i = 0; i < inner->BindingCount(); ++i) {
      if (inner->BindingDeclared(i)) continue;
      const char* prefix = inner->BindingPrefix(i);
      int rc = EmitText(" xmlns");
      if (rc == kOk && *prefix != 0) {
        rc = EmitText(":");
        if (rc == kOk) rc = EmitText(prefix);
      }
      if (rc == kOk) rc = EmitText("=");
      if (rc == kOk) rc = EmitQuoted(inner->BindingUri(i));
      if (rc != kOk) return rc;
      inner->MarkDeclared(i);
    }
  }
  return EmitText(closer);
}

// Searches from the innermost open element outwards, so a nearer binding hides an outer one. Null
// means the prefix is not bound; an empty URI means it is bound to no namespace.
const char* XmlWriter::LookupPrefix(const char* prefix, int* scopeIndex) {
  for (int s = openCount_ - 1; s >= 0; --s) {
    XmlWriterNamespaceScope* scope = openElements.At(s);
    if (scope == nullptr) continue;
    const int i = scope->FindPrefix(prefix);
    if (i >= 0) {
      if (scopeIndex != nullptr) *scopeIndex = s;
      return scope->BindingUri(i);
    }
  }
  if (scopeIndex != nullptr) *scopeIndex = -1;
  return nullptr;
}

// At most one colon is accepted, with a valid part on both sides: "a:b" passes, while ":b", "a:"
// and "a:b:c" do not.
bool IsXmlName(const char* name) {
  const char* end = name + std::strlen(name);
  const char* colon = std::strchr(name, ':');
  if (colon == nullptr) return NamePartValid(name, end);
  return NamePartValid(name, colon) && NamePartValid(colon + 1, end);
}

int XmlWriter::CheckName(const char* name) {
  if (IsXmlName(name)) return kOk;
  SetLastErrorText("Invalid XML name: \"", name, "\".", nullptr);
  return kXmlWriterName;
}

// Name check and Bind come before any change of state, so a refusal there leaves the parent's
// start tag open. The new element then ends that tag, takes the next scope and leaves its own tag
// open for attributes.
int XmlWriter::StartElement(const char* name, const char* namespaceUri) {
  name = Safe(name);
  namespaceUri = Safe(namespaceUri);
  int rc = CheckName(name);
  if (rc != kOk) return rc;
  rc = Bind();
  if (rc != kOk) return rc;
  // Read before lastOperation changes, because Pending goes by the last operation.
  const bool pending = Pending();
  lastOperation = kStartTag;
  if (pending) {
    rc = CloseStartTag(">");
    if (rc != kOk) return rc;
  }
  rc = NewLine();
  if (rc != kOk) return rc;
  ++depth;

  const char* colon = std::strchr(name, ':');
  // Scopes of closed elements stay allocated and are reused.
  const int count = openCount_;
  if (count == openElements.Count() && openElements.Resize(count + 1) != kOk) {
    return SetOutOfMemoryText(kOutOfMemory);
  }
  XmlWriterNamespaceScope* scope = openElements.At(count);
  if (scope != nullptr) {
    // A reused scope still has the name, bindings and content flag of an element already closed.
    scope->prefix.Clear();
    scope->localName.Clear();
    scope->namespaceUri.Clear();
    scope->bindings.Clear();
    scope->content = 0;
  }
  if (scope != nullptr && colon != nullptr) {
    rc = scope->prefix.Assign(name, static_cast<int>(colon - name));
    if (rc == kOk) rc = scope->localName.Assign(colon + 1);
  } else if (scope != nullptr) {
    rc = scope->localName.Assign(name);
  }
  if (scope == nullptr) rc = kOutOfMemory;
  openCount_ = count + 1;
  if (rc == kOk) rc = scope->namespaceUri.Assign(namespaceUri);
  // The root starts with the empty prefix bound to no namespace and marked as declared, so a
  // document without namespaces gets no xmlns attributes.
  if (rc == kOk && count == 0) rc = scope->AddBinding("", "", true);
  if (rc == kOk && processNamespaces != 0) {
    // The new scope is the innermost one now, so the root's implicit empty
    // binding counts too.
    const char* bound = LookupPrefix(scope->prefix.Data(), nullptr);
    // A binding is added only if the one in force differs. A child "x" in "urn:x" under a root
    // without namespace adds one; an "x" in "urn:x" inside that child finds it and adds none.
    if (bound == nullptr || std::strcmp(bound, namespaceUri) != 0) {
      rc = scope->AddBinding(scope->prefix.Data(), namespaceUri, false);
    }
  }
  if (rc != kOk) {
    openCount_ = count;
    return SetOutOfMemoryText(kOutOfMemory);
  }
  rc = EmitText("<");
  if (rc == kOk) rc = EmitText(name);
  return rc;
}

// With namespaces processed there are three cases: a name with the prefix xml is written as it is,
// an xmlns name becomes a binding for CloseStartTag to write, and another name is written at once
// and its prefix bound if need be.
int XmlWriter::PutAttribute(const char* name, const char* namespaceUri, const char* value) {
  name = Safe(name);
  namespaceUri = Safe(namespaceUri);
  value = Safe(value);
  int rc = CheckCharacters(value);
  if (rc != kOk) return rc;
  if (processNamespaces == 0) {
    rc = Bind();
    if (rc == kOk) rc = EmitText(" ");
    if (rc == kOk) rc = EmitText(name);
    if (rc == kOk) rc = EmitText("=");
    if (rc == kOk) rc = EmitQuoted(value);
    return rc;
  }
  rc = CheckName(name);
  if (rc != kOk) return rc;
  rc = Bind();
  if (rc != kOk) return rc;
  // A refused call writes nothing and leaves the state as it was, so the
  // calls that follow still see the right pending tag.
  if (!Pending()) {
    SetLastErrorText("Attributes cannot be written at this time.");
    return kXmlWriterState;
  }
  lastOperation = kAttribute;
  XmlWriterNamespaceScope* inner = Innermost();
  if (inner == nullptr) return SetOutOfMemoryText(kOutOfMemory);

  const char* colon = std::strchr(name, ':');
  ShortString prefix;
  if (colon != nullptr) prefix.Assign(name, static_cast<int>(colon - name));

  // The prefix xml is bound by the namespace standard itself and needs no declaration.
  if (colon != nullptr && std::strcmp(prefix.Data(), "xml") == 0) {
    rc = EmitText(" ");
    if (rc == kOk) rc = EmitText(name);
    if (rc == kOk) rc = EmitText("=");
    if (rc == kOk) rc = EmitQuoted(value);
    return rc;
  }

  const bool declaration = std::strcmp(name, "xmlns") == 0 || (colon != nullptr && std::strcmp(prefix.Data(), "xmlns") == 0);
  if (declaration) {
    const char* declared = colon != nullptr ? colon + 1 : "";
    const char* bound = LookupPrefix(declared, nullptr);
    // The same binding is already in force, on this element or an outer one, so a second
    // declaration is dropped without an error.
    if (bound != nullptr && std::strcmp(bound, value) == 0) return kOk;
    int own = inner->FindPrefix(declared);
    // The root's implicit empty default gives way to a declared default
    // that leaves the element's own namespace as it is.
    if (own >= 0 && openCount_ == 1 && *declared == 0 && *inner->BindingUri(own) == 0 && inner->BindingDeclared(own) &&
        (!inner->prefix.IsEmpty() || std::strcmp(inner->namespaceUri.Data(), value) == 0)) {
      // The declared default is then added behind the implicit binding, where FindPrefix meets it
      // first. Root "p:r" with xmlns set to "urn:d" takes this way.
      own = -1;
    }
    if (own >= 0) {
      // A second, different binding of one prefix on one element would give
      // a duplicate attribute.
      SetLastErrorText("The prefix \"", declared, "\" cannot be mapped to namespace \"", value);
      AppendLastErrorText("\" because it has already been mapped to \"");
      AppendLastErrorText(inner->BindingUri(own));
      AppendLastErrorText("\".");
      return kXmlWriterState;
    }
    rc = inner->AddBinding(declared, value, false);
    return rc == kOk ? kOk : SetOutOfMemoryText(rc);
  }

  // The attribute may stand before the declaration of its prefix, since a declaration covers the
  // whole start tag.
  rc = EmitText(" ");
  if (rc == kOk) rc = EmitText(name);
  if (rc == kOk) rc = EmitText("=");
  if (rc == kOk) rc = EmitQuoted(value);
  if (rc != kOk) return rc;
  if (colon == nullptr && *namespaceUri == 0) return kOk;
  if (colon == nullptr) prefix.CopyFrom(inner->prefix);

  // Only this element's own binding can conflict. One from an outer element can be replaced: with
  // "a" bound to "urn:1" outside, an attribute "a:x" in "urn:2" binds "a" again here.
  const int own = inner->FindPrefix(prefix.Data());
  if (own >= 0) {
    const char* bound = inner->BindingUri(own);
    if (std::strcmp(bound, namespaceUri) == 0) return kOk;
    SetLastErrorText("The prefix \"", prefix.Data(), "\" cannot be mapped to namespace \"", namespaceUri);
    AppendLastErrorText("\" because it has already been mapped to \"");
    AppendLastErrorText(bound);
    AppendLastErrorText("\".");
    return kXmlWriterState;
  }
  const char* bound = LookupPrefix(prefix.Data(), nullptr);
  if (bound != nullptr && std::strcmp(bound, namespaceUri) == 0) return kOk;
  rc = inner->AddBinding(prefix.Data(), namespaceUri, false);
  return rc == kOk ? kOk : SetOutOfMemoryText(rc);
}

int XmlWriter::PutString(const char* text) {
  text = Safe(text);
  // Returns before the start tag is ended, so an element with no other content can still become an
  // empty-element tag.
  if (*text == 0) return kOk;
  int rc = CheckCharacters(text);
  if (rc != kOk) return rc;
  rc = Bind();
  if (rc != kOk) return rc;
  XmlWriterNamespaceScope* inner = Innermost();
  if (inner == nullptr) {
    SetLastErrorText("Can't write content text here.");
    return kXmlWriterState;
  }
  const bool pending = Pending();
  lastOperation = kText;
  if (pending) {
    rc = CloseStartTag(">");
    if (rc != kOk) return rc;
  }
  inner->content = 1;
  return EmitEscaped(text);
}

int XmlWriter::PutCData(const char* text) {
  text = Safe(text);
  if (*text == 0) return kOk;
  int rc = Bind();
  if (rc != kOk) return rc;
  const bool pending = Pending();
  lastOperation = kCData;
  if (pending) {
    rc = CloseStartTag(">");
    if (rc != kOk) return rc;
  }
  XmlWriterNamespaceScope* inner = Innermost();
  if (inner != nullptr) inner->content = 1;
  // "]]>" cannot stand inside one section: each occurrence ends the section
  // after "]]" and opens a new one for the ">". A CR, which a reader would
  // take for a LF there, goes between two sections as a reference.
  rc = EmitText("<![CDATA[");
  const char* run = text;
  for (const char* p = text; rc == kOk && *p != 0; ++p) {
    if (*p == '\r') {
      rc = Emit(run, static_cast<int>(p - run));
      if (rc == kOk) rc = EmitText("]]>&#13;<![CDATA[");
      run = p + 1;
    } else if (p[0] == ']' && p[1] == ']' && p[2] == '>') {
      // For "a]]>b" this writes "a]]", closes the section and opens the next one. run then stands
      // on the ">", which starts the new section, and the loop skips the second bracket.
      rc = Emit(run, static_cast<int>(p - run) + 2);
      if (rc == kOk) rc = EmitText("]]><![CDATA[");
      run = p + 2;
      ++p;
    }
  }
  if (rc == kOk) rc = EmitText(run);
  if (rc == kOk) rc = EmitText("]]>");
  return rc;
}

// A comment does not set the content flag, so line breaks and indentation go on after it. The
// space before the closing mark also keeps a final hyphen of the text apart from it.
int XmlWriter::PutComment(const char* text) {
  text = Safe(text);
  if (*text == 0) return kOk;
  int rc = Bind();
  if (rc != kOk) return rc;
  const bool pending = Pending();
  lastOperation = kComment;
  if (pending) {
    rc = CloseStartTag(">");
    if (rc != kOk) return rc;
  }
  rc = NewLine();
  if (rc == kOk) rc = EmitText("<!-- ");
  // "--" may not appear inside a comment: a space goes between two hyphens.
  const char* run = text;
  const char* p = text;
  for (; rc == kOk && *p != 0; ++p) {
    if (p[0] == '-' && p[1] == '-') {
      rc = Emit(run, static_cast<int>(p - run));
      if (rc == kOk) rc = EmitText("- ");
      // The second hyphen stays in the run and is looked at again, so "---" becomes "- - -".
      run = p + 1;
      continue;
    }
    // A reference means nothing in a comment: a CR stays as it is.
    const char* escape = *p == '\r' ? nullptr : XmlEscapeFor(static_cast<unsigned char>(*p), false);
    if (escape == nullptr) continue;
    rc = Emit(run, static_cast<int>(p - run));
    if (rc == kOk) rc = EmitText(escape);
    run = p + 1;
  }
  if (rc == kOk) rc = Emit(run, static_cast<int>(p - run));
  if (rc == kOk) rc = EmitText(" -->");
  return rc;
}

int XmlWriter::PutProcessingInstruction(const char* text) {
  text = Safe(text);
  if (*text == 0) return kOk;
  int rc = Bind();
  if (rc != kOk) return rc;
  const bool pending = Pending();
  lastOperation = kProcessingInstruction;
  if (pending) {
    rc = CloseStartTag(">");
    if (rc != kOk) return rc;
  }
  rc = NewLine();
  if (rc == kOk) rc = EmitText("<?");
  if (rc == kOk) rc = EmitText(text);
  if (rc == kOk) rc = EmitText("?>");
  return rc;
}

// Writes text without escaping, so the caller must pass finished XML. It counts as content and
// turns off line breaks in the element around it.
int XmlWriter::PutRaw(const char* text) {
  text = Safe(text);
  if (*text == 0) return kOk;
  int rc = Bind();
  if (rc != kOk) return rc;
  const bool pending = Pending();
  lastOperation = kRaw;
  if (pending) {
    rc = CloseStartTag(">");
    if (rc != kOk) return rc;
  }
  XmlWriterNamespaceScope* inner = Innermost();
  if (inner != nullptr) inner->content = 1;
  return EmitText(text);
}

// Writes the short form if the start tag is still open, else a separate end tag. The scope stays
// on the stack until the tag is written, since NewLine asks for its content flag and the tag for
// its name.
int XmlWriter::EndElement() {
  int rc = Bind();
  if (rc != kOk) return rc;
  XmlWriterNamespaceScope* inner = Innermost();
  if (inner == nullptr) {
    SetLastErrorText("No elements are currently open.");
    return kXmlWriterState;
  }
  const bool pending = Pending();
  lastOperation = kEndTag;
  if (pending) {
    --depth;
    rc = CloseStartTag(" />");
  } else {
    // One level less before NewLine, so the end tag lines up with its start tag.
    --depth;
    rc = NewLine();
    if (rc == kOk) rc = EmitText("</");
    if (rc == kOk && inner->prefix.Length() > 0) {
      rc = Emit(inner->prefix.Data(), inner->prefix.Length());
      if (rc == kOk) rc = EmitText(":");
    }
    if (rc == kOk) rc = Emit(inner->localName.Data(), inner->localName.Length());
    if (rc == kOk) rc = EmitText(">");
  }
  --openCount_;
  return rc;
}

int XmlWriter::PutElement(const char* name, const char* namespaceUri, const char* value) {
  int rc = StartElement(name, namespaceUri);
  if (rc == kOk) rc = PutString(value);
  if (rc == kOk) rc = EndElement();
  return rc;
}

int XmlWriter::WriteDeclaration(const char* version, int withEncoding, int standalone) {
  int rc = Bind();
  if (rc != kOk) return rc;
  if (lastOperation == kEndTag) {
    SetLastErrorText("Cannot write an XML declaration at this time.");
    return kXmlWriterState;
  }
  lastOperation = kDeclaration;
  rc = EmitText("<?xml version=");
  if (rc == kOk) rc = EmitQuoted(Safe(version));
  if (rc == kOk && withEncoding != 0) {
    rc = EmitText(" encoding=");
    if (rc == kOk) rc = EmitQuoted(charset.Data());
  }
  if (rc == kOk && standalone != 0) {
    rc = EmitText(" standalone=");
    if (rc == kOk) rc = EmitQuoted("yes");
  }
  if (rc == kOk) rc = EmitText("?>");
  return rc;
}

// A caller's stream is closed only if both closeUserStream and closeStream say so; either way the
// pointer is dropped. The file name stays, so a later operation opens that file again.
void XmlWriter::ReleaseOutput(bool closeUserStream) {
  if (target.File() != nullptr) file.Close();
  if (closeUserStream && target.UserStream() != nullptr && closeStream != 0) target.UserStream()->Close();
  target.SetFile(nullptr);
  target.SetUserStream(nullptr, false);
  outputStream = nullptr;
}

// Returns the first error but still runs to the end, so the output is released even after a failed
// write. The memory buffer is not cleared and can be read afterwards.
int XmlWriter::Close() {
  int first = kOk;
  while (openCount_ > 0) {
    int rc = EndElement();
    if (rc != kOk) {
      // A failed write: the remaining scopes are dropped below.
      if (first == kOk) first = rc;
      break;
    }
  }
  int rc = FlushStage();
  if (rc != kOk && first == kOk) first = rc;
  ReleaseOutput(true);
  openElements.Clear();
  openCount_ = 0;
  lastOperation = 0;
  depth = 0;
  written = 0;
  return first;
}

// Unlike Close, this writes no end tags for open elements, empties the memory buffer and forgets
// the file name.
void XmlWriter::ResetOutput() {
  // What was written to a file reaches it before the file is let go.
  FlushStage();
  // Our own file descriptor is released; a caller stream is left open.
  if (target.File() != nullptr) file.Close();
  target.SetFile(nullptr);
  target.SetUserStream(nullptr, false);
  buffer.Clear();
  outputFile.Clear();
  lastOperation = 0;
  depth = 0;
  openElements.Clear();
  openCount_ = 0;
  written = 0;
  closeStream = 1;
  outputStream = nullptr;
}

void XmlWriter::Reset() {
  quote.Assign("\"");
  lineEnd.Assign("\r\n");
  indentUnit.Assign("\t");
  charset.Assign("utf-8");
  ResetOutput();
  // Comes last, because the flush in ResetOutput may store an error text.
  ClearLastError();
}

int XmlWriter::SetOutput(const DataSource& fileSource) {
  int rc = outputFile.CopyFileSource(fileSource);
  if (rc != kOk) return rc;
  // A file name replaces a stream set before; a source without one leaves the stream alone.
  if (outputFile.fileName.Length() > 0) outputStream = nullptr;
  return kOk;
}

int XmlWriter::Config(ConfigSetting* setting, const char*& result) {
  if (setting->NameIs("QuoteChar")) {
    if (setting->isQuery) return configAnswer.Return(result, quote.Data());
    return quote.Assign(setting->value.Data());
  }
  if (setting->NameIs("Charset")) {
    if (setting->isQuery) return configAnswer.Return(result, charset.Data());
    return charset.Assign(setting->value.Data());
  }
  if (setting->NameIs("CloseStream")) {
    if (setting->isQuery) return configAnswer.Return(result, closeStream != 0 ? "True" : "False");
    closeStream = setting->GetBoolValue();
    return kOk;
  }
  return RefuseUnknownSetting(*this, result);
}

}  // namespace velquor

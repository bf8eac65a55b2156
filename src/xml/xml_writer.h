// XmlWriter: produces XML text one construct at a time into a file, a caller
// stream or an internal buffer. It checks that each call fits what came
// before, checks names, escapes text, declares namespace prefixes per open
// element and indents with a configurable unit and line end.
#pragma once

#include <cstdint>

#include "foundation/core/error_holder.h"
#include "foundation/frame/config_setting.h"
#include "foundation/io/data_source.h"
#include "foundation/io/data_stream.h"
#include "foundation/io/file_handle.h"
#include "foundation/io/file_or_user_stream.h"
#include "foundation/strings/inline_string.h"
#include "foundation/containers/lazy_pointer_array.h"
#include "foundation/strings/packed_string_list.h"

namespace velquor {

constexpr int kXmlWriterState = 401;  // the call does not fit what was written before
constexpr int kXmlWriterName = 402;   // invalid element or attribute name
constexpr int kXmlWriterCharacter = 403;  // a control character XML 1.0 does not allow

// A name the writer takes for an element or attribute: letters, '_' or a
// non-ASCII byte first, then those, digits, '.' and '-', with at most one
// ':' between two such parts.
bool IsXmlName(const char* name);

// One open element: its name parts and the prefix bindings made on it, kept as
// triples prefix, URI, declared flag ("0" or "1").
class XmlWriterNamespaceScope {
 public:
  // 0 or 200.
  int AddBinding(const char* prefix, const char* uri, bool declared);
  // Index of the last binding of prefix (a triple index), or -1.
  int FindPrefix(const char* prefix) const;
  int BindingCount() const { return bindings.Count() / 3; }
  const char* BindingPrefix(int i) const { return bindings.GetItem(3 * i); }
  const char* BindingUri(int i) const { return bindings.GetItem(3 * i + 1); }
  bool BindingDeclared(int i) const { return bindings.GetItem(3 * i + 2)[0] == '1'; }
  void MarkDeclared(int i) { bindings.SetItemText(3 * i + 2, "1"); }
  // A copy, or null when memory runs out.
  XmlWriterNamespaceScope* Clone() const;

  ShortString localName;
  ShortString prefix;
  ByteString namespaceUri;
  int32_t content = 0;  // text, CDATA or raw text inside: no pretty-printing
  PackedStringList bindings;
};

class XmlWriter : public ErrorHolder {
 public:
  enum Operation : int32_t {
    kNone = 0,
    kStartTag = 1,
    kEndTag = 2,
    kAttribute = 3,
    kText = 4,
    kComment = 5,
    kCData = 6,
    kDeclaration = 7,
    kRaw = 8,
    kProcessingInstruction = 9,
  };

  XmlWriter();
  virtual ~XmlWriter();

  int StartElement(const char* name, const char* namespaceUri);
  int PutAttribute(const char* name, const char* namespaceUri, const char* value);
  int PutString(const char* text);
  int PutCData(const char* text);
  int PutComment(const char* text);
  int PutProcessingInstruction(const char* text);
  int PutRaw(const char* text);
  int EndElement();
  int PutElement(const char* name, const char* namespaceUri, const char* value);
  int WriteDeclaration(const char* version, int withEncoding, int standalone);
  // Ends every open element and releases the output; the first error.
  int Close();
  void ResetOutput();
  void Reset();
  // Copies a file-name source; a named file replaces the output stream.
  int SetOutput(const DataSource& fileSource);
  // The caller stream the writer sends its text to (not owned), or null.
  void SetOutputStream(DataStream* stream) { outputStream = stream; }
  int SetQuoteChar(const char* text) { return quote.Assign(text); }
  int SetLineEnd(const char* text) { return lineEnd.Assign(text); }
  int SetIndent(const char* text) { return indentUnit.Assign(text); }
  // QuoteChar, Charset and CloseStream; -1 with "Unknown config setting."
  // for any other name. Configure parses the text first.
  int Config(ConfigSetting* setting, const char*& result);
  int Configure(const char* text, const char*& result) { return ConfigureFromText(*this, text, result); }
  // Error notification for owners; the writer itself raises none.
  virtual int FireError(int code, const char* description);

  const ByteString& Buffer() const { return buffer; }
  int OpenElementCount() const { return openCount_; }
  // The scope of the innermost open element, or null.
  XmlWriterNamespaceScope* Innermost();

  DataSource outputFile;
  ShortString indentUnit;
  ShortString lineEnd;
  ByteString buffer;
  int32_t depth = 0;
  ShortString quote;
  int32_t lastOperation = 0;
  LazyPointerArray<XmlWriterNamespaceScope> openElements;
  FileHandle file;
  FileOrUserStream target;
  int32_t written = 0;
  ShortString charset;
  int32_t closeStream = 1;
  DataStream* outputStream = nullptr;
  int32_t processNamespaces = 1;
  int32_t CodePage = 0;  // the XML engine's code page, as it last gave it
  ConfigAnswer configAnswer;

 private:
  int Bind();
  int Emit(const char* data, int len);
  int EmitText(const char* text);
  // Text with the markup characters as references; in an attribute value
  // (inAttribute) also TAB, LF and CR, which a reader would turn into spaces.
  int EmitEscaped(const char* text, bool inAttribute = false);
  int EmitQuoted(const char* text);
  // 0, or 403 with a text naming the first control character that XML 1.0
  // does not allow (U+0001 to U+001F but TAB, LF and CR).
  int CheckCharacters(const char* text);
  int NewLine();
  int CloseStartTag(const char* closer);
  bool Pending() const { return lastOperation == kStartTag || lastOperation == kAttribute; }
  // The nearest open scope binding prefix: its URI, or null when unbound.
  const char* LookupPrefix(const char* prefix, int* scopeIndex);
  int CheckName(const char* name);
  int FlushStage();
  void ReleaseOutput(bool closeUserStream);

  int32_t openCount_ = 0;  // open elements; openElements keeps spare scopes beyond
  char stage_[8192];
  int32_t staged_ = 0;
};

}  // namespace velquor

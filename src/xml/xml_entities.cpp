// XmlParser: references (the five predefined entities and character
// references), the encoding names, and the encoding declaration.
#include <cstring>

#include "foundation/text/utf8_code_point.h"
#include "xml/xml_parser.h"

namespace velquor {

namespace {

bool NameIs(const char* name, uint32_t length, const char* text) {
  return std::strlen(text) == length && std::memcmp(name, text, length) == 0;
}

bool EqualsNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return *a == *b;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Appends the expansion of a known name; nothing for an unknown one, for
// code point 0, and for code points that are no characters (surrogates,
// above U+10FFFF), which therefore stay as written.
char XmlParser::PredefinedEntity(const char* name, uint32_t length) {
  if (NameIs(name, length, "lt")) return '<';
  if (NameIs(name, length, "gt")) return '>';
  if (NameIs(name, length, "amp")) return '&';
  if (NameIs(name, length, "quot")) return '"';
  if (NameIs(name, length, "apos")) return '\'';
  return 0;
}

void XmlParser::DecodeEntity(const char* name, uint32_t length, ByteString& out) {
  if (length == 0) return;
  if (name[0] != '#') {
    const char c = PredefinedEntity(name, length);
    if (c != 0) out.AppendChar(c);
    return;
  }
  uint64_t code = 0;
  if (length > 1 && name[1] == 'x') {
    for (uint32_t i = 2; i < length; ++i) {
      const int digit = HexValue(name[i]);
      if (digit < 0) break;
      code = code * 16 + static_cast<uint64_t>(digit);
      if (code > 0x10FFFF) return;
    }
  } else {
    for (uint32_t i = 1; i < length && name[i] >= '0' && name[i] <= '9'; ++i) {
      code = code * 10 + static_cast<uint64_t>(name[i] - '0');
      if (code > 0x10FFFF) return;
    }
  }
  if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) return;
  AppendUtf8CodePoint(static_cast<uint32_t>(code), out);
}

int XmlParser::ExpandEntity(char terminator, ByteString& out) {
  const char* name = view_ + entityStart_;
  const uint32_t length = entityEnd_ > entityStart_ ? entityEnd_ - entityStart_ : 0;
  const bool decode = buildDom || stringProcessingOptions == 1;
  if (decode) {
    out.Clear();
    DecodeEntity(name, length, out);
  }
  if (!decode || out.IsEmpty()) {
    if (length == 0 && validate && !allowReservedCharacters) {
      return SetError(kInvalidMarkup, "Unescaped character & in the XML");
    }
    // The reference as written: it still lies in the input as '&', the name
    // and the terminator, so it is copied in one piece.
    const uint32_t written = length + 1 + (terminator == ';' ? 1 : 0);
    if (entityStart_ > 0 && entityStart_ - 1 + written <= InputLength() && name[-1] == '&' &&
        (terminator != ';' || name[length] == ';')) {
      if (out.Assign(name - 1, static_cast<int>(written)) != kOk) return SetErrorCode(kOutOfMemory);
    } else if (out.Clear() != kOk || out.AppendChar('&') != kOk ||
               out.AppendBytes(name, static_cast<int>(length)) != kOk ||
               (terminator == ';' && out.AppendChar(';') != kOk)) {
      return SetErrorCode(kOutOfMemory);
    }
  }
  if (handler != nullptr && !disableEvalEntityEvent) {
    if (localScratch_.Assign(name, static_cast<int>(length)) != kOk) return SetErrorCode(kOutOfMemory);
    const int rc = handler->EvalEntity(localScratch_.Data(), out);
    if (rc != kOk) return rc;
  }
  return kOk;
}

int XmlParser::SetEncoding(const char* name) {
  SelectEncoding(name, false);
  return kOk;
}

int XmlParser::SelectEncoding(const char* name, bool fromDeclaration) {
  name = name ? name : "";
  const bool wide = encoding_ >= kUtf16Le && encoding_ <= kUtf32Be;
  int selected = -1;
  if (EqualsNoCase(name, "UTF-8")) selected = kUtf8;
  else if (EqualsNoCase(name, "UTF-16LE")) selected = kUtf16Le;
  else if (EqualsNoCase(name, "UTF-16BE")) selected = kUtf16Be;
  else if (EqualsNoCase(name, "UTF-32LE")) selected = kUtf32Le;
  else if (EqualsNoCase(name, "UTF-32BE")) selected = kUtf32Be;
  else if (EqualsNoCase(name, "UTF-16")) selected = (encoding_ == kUtf16Le || encoding_ == kUtf16Be) ? encoding_ : -1;
  else if (EqualsNoCase(name, "UTF-32")) selected = (encoding_ == kUtf32Le || encoding_ == kUtf32Be) ? encoding_ : -1;
  else if (EqualsNoCase(name, "ASCII") && !fromDeclaration) selected = kBytes;
  if (selected >= 0) {
    if (selected != kCharset) charsetDecoder_.Close();
    encoding_ = selected;
    return kOk;
  }
  // A declaration cannot turn a document read as UTF-16 or UTF-32 into one
  // of a byte charset, and one whose bytes the reader took for ASCII or
  // UTF-8 keeps that reading when it names a family of its own ("UTF-16")
  // or ASCII, which UTF-8 contains.
  if (fromDeclaration && (wide || EqualsNoCase(name, "UTF-16") || EqualsNoCase(name, "UTF-32") ||
                          EqualsNoCase(name, "ASCII") || EqualsNoCase(name, "US-ASCII"))) {
    return kOk;
  }
  if (charsetDecoder_.Open(name) == kOk) {
    // Another name of UTF-8 ("utf8"): read by the parser's own decoder, as
    // "UTF-8" is, so that naming it changes nothing of how bytes read.
    if (std::strcmp(charsetDecoder_.Name(), "UTF-8") == 0) {
      charsetDecoder_.Close();
      encoding_ = kUtf8;
      return kOk;
    }
    encoding_ = kCharset;
    return kOk;
  }
  encoding_ = kBytes;
  if (!fromDeclaration) return kOk;
  errorText_.Assign("Unsupported encoding in the XML declaration: ");
  errorText_.AppendText(name);
  return kInvalidEncoding;
}

const char* XmlParser::EncodingName() const {
  switch (encoding_) {
    case kUtf8: return "UTF-8";
    case kUtf16Le: return "UTF-16LE";
    case kUtf16Be: return "UTF-16BE";
    case kUtf32Le: return "UTF-32LE";
    case kUtf32Be: return "UTF-32BE";
    case kCharset: return charsetDecoder_.Name();
    default: return "ASCII";
  }
}

// The encoding pseudo-attribute: whitespace, "encoding", '=', a quoted value
// (a backslash takes the next byte literally). 0, or 434 for an encoding
// that the library does not know.
int XmlParser::ApplyEncodingDeclaration(const char* text) {
  // The input may be decoded again: a text waiting in it is kept first.
  if (pendingTextLength_ != 0 && KeepPendingText() != kOk) return kOutOfMemory;
  const char* at = nullptr;
  for (const char* p = text; (p = std::strstr(p, "encoding")) != nullptr; p += 8) {
    if (p > text && IsSpace(static_cast<unsigned char>(p[-1]))) {
      at = p + 8;
      break;
    }
  }
  if (at == nullptr) return kOk;
  ByteString rest;
  for (; *at; ++at) {
    if (*at != ' ' && *at != '\t' && *at != '\r' && *at != '\n') rest.AppendChar(*at);
  }
  const char* r = rest.Data();
  if (r[0] != '=' || (r[1] != '"' && r[1] != '\'')) return kOk;
  const char quote = r[1];
  ByteString value;
  for (r += 2; *r && *r != quote; ++r) {
    if (*r == '\\' && r[1] != '\0') ++r;
    value.AppendChar(*r);
  }
  const int before = encoding_;
  const int rc = SelectEncoding(value.Data(), true);
  if (rc != kOk || before != kBytes || encoding_ == kBytes) return rc;
  // The rest of the chunk that held the declaration was taken as bytes: it
  // is decoded again in the encoding now known, so that what follows the
  // declaration reads the same however the input was cut into chunks. Text
  // read in place that is its own decoding stays where it is.
  const uint32_t from = position_;
  if (inPlace_ && from <= InputLength() &&
      ReadableInPlace(reinterpret_cast<const unsigned char*>(view_) + from, InputLength() - from)) {
    return kOk;
  }
  if (KeepViewedInput() != kOk) return SetErrorCode(kOutOfMemory);
  ByteString tail;
  if (from < InputLength() && tail.Assign(view_ + from, static_cast<int>(InputLength() - from)) != kOk) {
    return SetErrorCode(kOutOfMemory);
  }
  input_.Resize(static_cast<int>(from));
  // The tail's literal ampersands, which the copy of the view recorded, are
  // recorded again where the decoding puts them.
  uint32_t kept = static_cast<uint32_t>(literalAmpersands_.Length()) / 4;
  while (kept > 0) {
    uint32_t offset;
    std::memcpy(&offset, literalAmpersands_.Bytes() + 4 * (kept - 1), 4);
    if (offset < from) break;
    --kept;
  }
  literalAmpersands_.Resize(static_cast<int>(kept * 4));
  ViewInputBuffer();
  return tail.IsEmpty() ? kOk : AppendInput(tail.Data(), static_cast<uint32_t>(tail.Length()));
}

int XmlParser::HandleProcessingInstruction(uint32_t start, uint32_t end) {
  const char* text = nullptr;
  int rc = DeliverCommentOrPI('I', start, end, &text);
  if (rc != kOk) return rc;
  // Only the XML declaration, the first markup at the very start of the
  // document, may switch the decoding of what follows.
  if (firstMarkupAtStart_ && std::strncmp(text, "xml", 3) == 0 && IsSpace(static_cast<unsigned char>(text[3]))) {
    return ApplyEncodingDeclaration(text);
  }
  return kOk;
}

}  // namespace velquor

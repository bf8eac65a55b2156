// HTML entities between codec streams: references resolved into the text's
// code page, and the code page's text written with references.
#include <cstring>

#include "codec/encodings/codec_functions.h"
#include "codec/encodings/codec_support.h"
#include "codec/streams/codec_stream.h"
#include "foundation/strings/inline_string.h"
#include "foundation/strings/text_utils.h"
#include "platform/charsets/charsets.h"

namespace velquor {

namespace {

struct HtmlEntity {
  const char* name;
  uint8_t value;
};

// "amp", "lt", "gt" and the HTML 4.01 names of ISO 8859-1 160 to 255.
constexpr HtmlEntity kHtmlEntities[99] = {
    {"amp", 38}, {"lt", 60}, {"gt", 62}, {"nbsp", 160}, {"iexcl", 161}, {"cent", 162}, {"pound", 163},
    {"curren", 164}, {"yen", 165}, {"brvbar", 166}, {"sect", 167}, {"uml", 168}, {"copy", 169}, {"ordf", 170},
    {"laquo", 171}, {"not", 172}, {"shy", 173}, {"reg", 174}, {"macr", 175}, {"deg", 176}, {"plusmn", 177},
    {"sup2", 178}, {"sup3", 179}, {"acute", 180}, {"micro", 181}, {"para", 182}, {"middot", 183}, {"cedil", 184},
    {"sup1", 185}, {"ordm", 186}, {"raquo", 187}, {"frac14", 188}, {"frac12", 189}, {"frac34", 190}, {"iquest", 191},
    {"Agrave", 192}, {"Aacute", 193}, {"Acirc", 194}, {"Atilde", 195}, {"Auml", 196}, {"Aring", 197}, {"AElig", 198},
    {"Ccedil", 199}, {"Egrave", 200}, {"Eacute", 201}, {"Ecirc", 202}, {"Euml", 203}, {"Igrave", 204},
    {"Iacute", 205}, {"Icirc", 206}, {"Iuml", 207}, {"ETH", 208}, {"Ntilde", 209}, {"Ograve", 210}, {"Oacute", 211},
    {"Ocirc", 212}, {"Otilde", 213}, {"Ouml", 214}, {"times", 215}, {"Oslash", 216}, {"Ugrave", 217}, {"Uacute", 218},
    {"Ucirc", 219}, {"Uuml", 220}, {"Yacute", 221}, {"THORN", 222}, {"szlig", 223}, {"agrave", 224}, {"aacute", 225},
    {"acirc", 226}, {"atilde", 227}, {"auml", 228}, {"aring", 229}, {"aelig", 230}, {"ccedil", 231}, {"egrave", 232},
    {"eacute", 233}, {"ecirc", 234}, {"euml", 235}, {"igrave", 236}, {"iacute", 237}, {"icirc", 238}, {"iuml", 239},
    {"eth", 240}, {"ntilde", 241}, {"ograve", 242}, {"oacute", 243}, {"ocirc", 244}, {"otilde", 245}, {"ouml", 246},
    {"divide", 247}, {"oslash", 248}, {"ugrave", 249}, {"uacute", 250}, {"ucirc", 251}, {"uuml", 252},
    {"yacute", 253}, {"thorn", 254}, {"yuml", 255}};

// No reference is longer than this (a name of the table, or "#x" and six
// digits with leading zeros to spare); a longer run cannot resolve.
constexpr int kMaxReferenceLength = 32;

bool IsReferenceChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#';
}

// The code point a reference name (between "&" and ";") stands for, or -1.
int32_t ResolveReference(const char* name, int length) {
  if (length == 0) return -1;
  if (name[0] == '#') {
    const bool hex = length > 1 && (name[1] == 'x' || name[1] == 'X');
    const int start = hex ? 2 : 1;
    if (start >= length) return -1;
    uint32_t value = 0;
    for (int i = start; i < length; ++i) {
      const int d = hex ? HexDigitValue(static_cast<unsigned char>(name[i])) : (IsDigit(name[i]) ? name[i] - '0' : -1);
      if (d < 0) return -1;
      value = value * (hex ? 16 : 10) + static_cast<uint32_t>(d);
      if (value > 0x10FFFF) return -1;
    }
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return -1;
    return static_cast<int32_t>(value);
  }
  static constexpr struct {
    const char* name;
    char value;
  } kXmlNames[] = {{"lt", '<'}, {"gt", '>'}, {"apos", '\''}, {"quot", '"'}, {"amp", '&'}};
  for (const auto& x : kXmlNames) {
    if (static_cast<int>(std::strlen(x.name)) == length && CompareNoCaseN(name, x.name, length) == 0) return x.value;
  }
  for (const HtmlEntity& e : kHtmlEntities) {
    if (static_cast<int>(std::strlen(e.name)) == length && std::memcmp(name, e.name, length) == 0) return e.value;
  }
  return -1;
}

// Code pages whose ASCII bytes are ASCII characters in any position: the
// ones whose text needs no conversion to tell a special byte.
bool AsciiIsPlain(int codePage) {
  const int charset = platform::CharsetFromCodePage(codePage);
  return charset == platform::kNoCharset || platform::CharsetIsUtf8(charset);
}

// Appends the character in the code page: 0, 200, or 434 when the code page
// has no form for it.
int AppendCodePoint(ByteString& out, uint32_t cp, int codePage) {
  if (cp < 0x80 && AsciiIsPlain(codePage)) return out.AppendChar(static_cast<char>(cp));
  unsigned char units[4];
  int n = 2;
  if (cp < 0x10000) {
    units[0] = static_cast<unsigned char>(cp >> 8);
    units[1] = static_cast<unsigned char>(cp);
  } else {
    const uint32_t high = 0xD800 + ((cp - 0x10000) >> 10);
    const uint32_t low = 0xDC00 + ((cp - 0x10000) & 0x3FF);
    units[0] = static_cast<unsigned char>(high >> 8);
    units[1] = static_cast<unsigned char>(high);
    units[2] = static_cast<unsigned char>(low >> 8);
    units[3] = static_cast<unsigned char>(low);
    n = 4;
  }
  return out.AppendUtf16BeAsCodePage(units, n, codePage);
}

// Writes "&" + name (+ ";") as it stood.
int AppendLiteralReference(ByteString& out, const ByteString& name, bool closed) {
  int rc = out.AppendChar('&');
  if (rc == 0) rc = out.AppendString(name);
  if (rc == 0 && closed) rc = out.AppendChar(';');
  return rc;
}

}  // namespace

int CodecFunctions::HtmlDecode(CodecStream& source, CodecStream& sink, int codePage) {
  source.SetCompletionMark(1);
  char line[1022 + 1];
  ByteString out;
  ByteString name;
  bool inside = false;
  for (;;) {
    const int n = source.ReadLine(line, 1022);
    if (n <= 0) break;
    const int pending = sink.TakeError();
    if (pending != 0) return codec_support::Fail(source, pending);
    int rc = 0;
    for (int i = 0; i < n && rc == 0; ++i) {
      const unsigned char c = static_cast<unsigned char>(line[i]);
      if (inside) {
        if (c == ';') {
          inside = false;
          const int32_t cp = ResolveReference(name.Data(), name.Length());
          rc = cp < 0 ? kInvalidEncoding : AppendCodePoint(out, static_cast<uint32_t>(cp), codePage);
          if (rc == kInvalidEncoding) rc = AppendLiteralReference(out, name, true);
          name.Clear();
          continue;
        }
        if (IsReferenceChar(c) && name.Length() < kMaxReferenceLength) {
          rc = name.AppendChar(static_cast<char>(c));
          continue;
        }
        // Not a reference after all: it stays as it stood.
        inside = false;
        rc = AppendLiteralReference(out, name, false);
        name.Clear();
        if (rc != 0) break;
      }
      if (c == '&') {
        inside = true;
      } else {
        rc = out.AppendChar(static_cast<char>(c));
      }
    }
    if (rc == 0 && out.Length() > 0) rc = sink.WriteString(out.Data(), out.Length());
    out.Clear();
    if (rc != 0) return codec_support::Fail(source, rc);
  }
  if (inside) {
    const int rc = AppendLiteralReference(out, name, false);
    if (rc != 0) return codec_support::Fail(source, rc);
    sink.WriteString(out.Data(), out.Length());
  }
  return codec_support::Fail(source, sink.TakeError());
}

namespace {

// Appends one character of the encoded form.
int AppendEncoded(ByteString& out, uint32_t cp) {
  switch (cp) {
    case '"': return out.AppendBytes("&quot;", 6);
    case '&': return out.AppendBytes("&amp;", 5);
    case '\'': return out.AppendBytes("&apos;", 6);
    case '<': return out.AppendBytes("&lt;", 4);
    case '>': return out.AppendBytes("&gt;", 4);
    default: break;
  }
  if (cp < 0x80) return out.AppendChar(static_cast<char>(cp));
  return out.AppendFormat("&#%u;", cp);
}

// Appends the encoded form of big-endian UTF-16 units (pairs joined).
int AppendEncodedUnits(ByteString& out, const unsigned char* u, int length) {
  for (int i = 0; i + 1 < length; i += 2) {
    uint32_t cp = static_cast<uint32_t>(u[i] << 8 | u[i + 1]);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < length) {
      const uint32_t low = static_cast<uint32_t>(u[i + 2] << 8 | u[i + 3]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    const int rc = AppendEncoded(out, cp);
    if (rc != 0) return rc;
  }
  return 0;
}

// Converts the pending bytes of the code page into units; when they do not
// convert and more input follows, up to three trailing bytes (a character
// cut by the line limit) wait for the next piece. 0, 200 or 434.
int ConvertPending(ByteString& pending, ByteString& units, int codePage, bool last) {
  units.Clear();
  const int length = pending.Length();
  const int most = last ? 0 : (length < 3 ? length : 3);
  for (int keep = 0; keep <= most; ++keep) {
    const int rc = units.AppendCodePageAsUtf16Be(pending.Data(), length - keep, codePage);
    if (rc == kInvalidEncoding) {
      units.Clear();
      continue;
    }
    if (rc != 0) return rc;
    return pending.DropFront(length - keep);
  }
  return length == 0 ? 0 : kInvalidEncoding;
}

}  // namespace

int CodecFunctions::HtmlEncode(CodecStream& source, CodecStream& sink, int codePage) {
  source.SetCompletionMark(1);
  char line[1022 + 1];
  const bool plain = AsciiIsPlain(codePage);
  ByteString out;
  ByteString pending;
  ByteString units;
  for (;;) {
    const int n = source.ReadLine(line, 1022);
    const int taken = sink.TakeError();
    if (taken != 0) return codec_support::Fail(source, taken);
    int rc = 0;
    if (n > 0 && plain && pending.IsEmpty()) {
      int i = 0;
      for (; i < n && static_cast<unsigned char>(line[i]) < 0x80 && rc == 0; ++i) {
        rc = AppendEncoded(out, static_cast<unsigned char>(line[i]));
      }
      if (rc == 0 && i < n) rc = pending.AppendBytes(line + i, n - i);
    } else if (n > 0) {
      rc = pending.AppendBytes(line, n);
    }
    if (rc == 0 && !pending.IsEmpty()) {
      rc = ConvertPending(pending, units, codePage, n <= 0);
      if (rc == 0) rc = AppendEncodedUnits(out, units.Bytes(), units.Length());
    }
    if (rc == 0 && out.Length() > 0) rc = sink.WriteString(out.Data(), out.Length());
    out.Clear();
    if (rc != 0) return codec_support::Fail(source, rc);
    if (n <= 0) break;
  }
  return codec_support::Fail(source, sink.TakeError());
}

}  // namespace velquor

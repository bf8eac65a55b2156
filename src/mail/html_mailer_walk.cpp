// HtmlMailerEngine's walk over the HTML: the parse events write the plain
// text (line breaks for block elements, runs of white space collapsed
// outside PRE) and the HTML again, with local image and resource references
// rewritten to "cid:" (html_mailer_images.cpp keeps the lists).
#include <strings.h>

#include <cstring>

#include "foundation/core/result_codes.h"
#include "foundation/io/file_paths.h"
#include "foundation/text/utf8_code_point.h"
#include "mail/html_mailer_engine.h"

namespace velquor {

namespace {

bool Is(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

bool StartsWithNoCase(const char* text, const char* prefix) {
  return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

// The entity text of a marker byte; null for any other byte.
const char* MarkerEntity(char c) {
  switch (c) {
    case HtmlMailerEngine::kMarkLt: return "&lt;";
    case HtmlMailerEngine::kMarkGt: return "&gt;";
    case HtmlMailerEngine::kMarkAmp: return "&amp;";
    case HtmlMailerEngine::kMarkNbsp: return "&nbsp;";
    case HtmlMailerEngine::kMarkQuot: return "&quot;";
    default: return nullptr;
  }
}

// The code point of a numeric reference name ("#60", "#x3C"); -1 when it is
// none.
long NumericReference(const char* name) {
  if (name[0] != '#') return -1;
  const bool hex = name[1] == 'x' || name[1] == 'X';
  const char* p = name + (hex ? 2 : 1);
  if (*p == '\0') return -1;
  long value = 0;
  for (; *p != '\0'; ++p) {
    int digit = -1;
    if (*p >= '0' && *p <= '9') digit = *p - '0';
    else if (hex && *p >= 'a' && *p <= 'f') digit = *p - 'a' + 10;
    else if (hex && *p >= 'A' && *p <= 'F') digit = *p - 'A' + 10;
    if (digit < 0) return -1;
    value = value * (hex ? 16 : 10) + digit;
    if (value > 0x10FFFF) return -1;
  }
  return value;
}

// At "&#": appends the UTF-8 form of a decimal or hexadecimal character
// reference ending in ';' and returns true; false (nothing appended) when
// the text is no such reference or names no character.
bool AppendReference(const char* p, ByteString& out) {
  const char* end = std::strchr(p, ';');
  if (end == nullptr || end - p > 10) return false;
  ByteString name;
  name.Assign(p + 1, static_cast<int>(end - p - 1));
  const long code = NumericReference(name.CStr());
  if (code <= 0 || (code >= 0xD800 && code <= 0xDFFF)) return false;
  AppendUtf8CodePoint(static_cast<uint32_t>(code), out);
  return true;
}

}  // namespace

int HtmlMailerEngine::EvalEntity(const char* entity, ByteString& value) {
  char marker = 0;
  if (Is(entity, "lt")) marker = kMarkLt;
  else if (Is(entity, "gt")) marker = kMarkGt;
  else if (Is(entity, "amp")) marker = kMarkAmp;
  else if (Is(entity, "nbsp")) marker = kMarkNbsp;
  else if (Is(entity, "quot")) marker = kMarkQuot;
  else {
    // A numeric reference to a character that is markup would become markup
    // when written back decoded: it goes through the markers, so that the
    // text shows the character and the HTML the entity again.
    switch (NumericReference(entity)) {
      case '<': marker = kMarkLt; break;
      case '>': marker = kMarkGt; break;
      case '&': marker = kMarkAmp; break;
      case '"': marker = kMarkQuot; break;
      default: return 0;
    }
  }
  return value.Assign(&marker, 1);
}

void HtmlMailerEngine::AppendEscaped(const char* text) {
  for (const char* p = text; *p != '\0'; ++p) {
    const char* entity = MarkerEntity(*p);
    if (entity != nullptr) {
      MessageHtml.AppendText(entity);
    } else {
      MessageHtml.AppendChar(*p);
    }
  }
}

int HtmlMailerEngine::WriteAttribute(const char* element, const char* name, const char* value) {
  if (value == nullptr) value = "";
  MessageHtml.AppendChar(' ');
  MessageHtml.AppendText(name);
  ByteString written;
  bool rewritten = false;
  if (int rc = RewriteReference(element, name, value, written, rewritten)) return rc;
  // A rewritten value is written also when empty (a data: URL that did not
  // convert); an empty one of the document stays a bare attribute.
  const char* v = rewritten ? written.CStr() : value;
  if (!rewritten && *(StartsWithNoCase(v, "file:///") ? v + 8 : v) == '\0') return 0;
  const char quote = std::strchr(v, '"') != nullptr ? '\'' : '"';
  MessageHtml.AppendChar('=');
  MessageHtml.AppendChar(quote);
  for (const char* p = v; *p != '\0'; ++p) {
    const char* entity = MarkerEntity(*p);
    if (entity != nullptr) {
      MessageHtml.AppendText(entity);
    } else if (*p == quote) {
      // A value holding both quotes: the one that closes it is a reference.
      MessageHtml.AppendText("&#39;");
    } else {
      MessageHtml.AppendChar(*p);
    }
  }
  MessageHtml.AppendChar(quote);
  return 0;
}

int HtmlMailerEngine::StartElement(const char*, const char* element, const char*, int) {
  MessageHtml.AppendChar('<');
  MessageHtml.AppendText(element);
  if (Is(element, "PRE")) InPre = true;
  if (Is(element, "Style")) InStyle = true;
  if (CurrentExcludedTag.Length() == 0) {
    for (int i = 0; i < ExcludeTags.Count(); ++i) {
      if (ExcludeTags.GetItemLength(i) > 0 && Is(element, ExcludeTags.GetItem(i))) {
        CurrentExcludedTag.Assign(element);
        break;
      }
    }
  }
  const uint32_t count = Parser.GetAttributeCount();
  for (uint32_t i = 0; i < count; ++i) {
    const char* name = Parser.GetAttributeName(i);
    if (name == nullptr) continue;
    if (int rc = WriteAttribute(element, name, Parser.GetAttributeValue(i))) return rc;
  }
  MessageHtml.AppendChar('>');
  EncodedWordText& t = PlainText;
  if (Is(element, "P")) {
    t.AppendText("\r\n\r\n");
  } else if (Is(element, "BR") || Is(element, "LI") || Is(element, "DT") || Is(element, "DD") || Is(element, "UL") ||
             Is(element, "OL") || Is(element, "TR") || Is(element, "DIV") ||
             ((element[0] == 'H' || element[0] == 'h') && element[1] >= '1' && element[1] <= '9' && element[2] == '\0')) {
    t.AppendText("\r\n");
  }
  if (Is(element, "TD") || Is(element, "TH") || Is(element, "LI") || Is(element, "DT") || Is(element, "DD")) {
    t.AppendText("  ");
  }
  return 0;
}

int HtmlMailerEngine::EndElement(const char*, const char* element, const char*, int) {
  if (Is(element, "PRE")) InPre = false;
  if (Is(element, "Style")) InStyle = false;
  if (CurrentExcludedTag.Length() > 0 && Is(element, CurrentExcludedTag.CStr())) CurrentExcludedTag.Clear();
  MessageHtml.AppendText("</");
  MessageHtml.AppendText(element);
  MessageHtml.AppendChar('>');
  return 0;
}

int HtmlMailerEngine::Characters(const char* text) {
  if ((RemoveStyleContent && InStyle) || CurrentExcludedTag.Length() > 0) return 0;
  EncodedWordText& t = PlainText;
  const int n = t.Length();
  bool space = n > 0 && (t[n - 1] == '\n' || t[n - 1] == ' ');
  const int encoding = Parser.Encoding();
  const bool unicode = encoding >= XmlParser::kUtf8 && encoding <= XmlParser::kUtf32Be;
  for (const char* p = text; *p != '\0'; ++p) {
    const char c = *p;
    const char* entity = MarkerEntity(c);
    if (entity != nullptr) {
      MessageHtml.AppendText(entity);
      static constexpr char kShown[] = {0, '<', '>', '&', ' ', '"'};
      t.AppendChar(kShown[static_cast<int>(c)]);
      space = c == kMarkNbsp;
    } else if (c == '&' && p[1] == '#' && unicode && AppendReference(p, t)) {
      // A character of a Unicode document, which the parser hands on as a
      // reference: the text shows it (as UTF-8), the HTML keeps the reference.
      while (*p != ';') MessageHtml.AppendChar(*p++);
      MessageHtml.AppendChar(';');
      space = false;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      MessageHtml.AppendChar(c);
      if (InPre) {
        t.AppendChar(c);
      } else if (!space) {
        t.AppendChar(' ');
      }
      space = true;
    } else {
      MessageHtml.AppendChar(c);
      t.AppendChar(c);
      space = false;
    }
  }
  return 0;
}

int HtmlMailerEngine::IgnorableWhitespace(const char* text) {
  const int n = PlainText.Length();
  if (n > 0 && PlainText[n - 1] != '\n' && PlainText[n - 1] != ' ') PlainText.AppendChar(' ');
  MessageHtml.AppendText(text);
  return 0;
}

int HtmlMailerEngine::Comment(const char* text) {
  MessageHtml.AppendText("<!--");
  MessageHtml.AppendText(text);
  MessageHtml.AppendText("-->");
  return 0;
}

int HtmlMailerEngine::Meta(const char* text) {
  MessageHtml.AppendText("<!");
  MessageHtml.AppendText(text);
  MessageHtml.AppendChar('>');
  return 0;
}

int HtmlMailerEngine::PI(const char* text) {
  MessageHtml.AppendText("<?");
  MessageHtml.AppendText(text);
  MessageHtml.AppendChar('>');
  return 0;
}

int HtmlMailerEngine::SpecialSection(const char* section, const char* text) {
  MessageHtml.AppendText("<![");
  MessageHtml.AppendText(section);
  MessageHtml.AppendChar('[');
  MessageHtml.AppendText(text);
  MessageHtml.AppendText("]]>");
  return 0;
}

// ---- References -----------------------------------------------------------------

int HtmlMailerEngine::RewriteReference(const char* element, const char* name, const char* value,
                                       ByteString& written, bool& rewritten) {
  rewritten = false;
  const bool isBase = Is(element, "BASE") && Is(name, "HREF");
  if (isBase) return BaseHref.Assign(value);
  const bool isImg = Is(element, "IMG") && Is(name, "SRC");
  const bool isLink = Is(element, "LINK") && Is(name, "HREF");
  const bool isBackground = Is(name, "BACKGROUND") &&
                            (Is(element, "BODY") || Is(element, "TABLE") || Is(element, "TD") || Is(element, "TH"));
  if (!isImg && !isLink && !isBackground) return 0;
  // A file URL names a path of this host's file system.
  ByteString local;
  if (StartsWithNoCase(value, "file:///")) {
    if (int rc = local.Format("/%s", value + 8)) return rc;
  } else if (int rc = local.Assign(value)) {
    return rc;
  }
  const char* v = local.CStr();
  if (*v == '\0') return 0;
  const bool remote = std::strstr(v, "://") != nullptr ||
                      (BaseHref.Length() > 0 && std::strstr(v, "data:") == nullptr &&
                       std::strstr(BaseHref.CStr(), "://") != nullptr);
  if (remote) return 0;
  ByteString cid;
  if (isImg && std::strncmp(v, "data:", 5) == 0) {
    if (!ConvertImgData2CID) return 0;
    rewritten = true;
    if (DataUrlToCid(v, cid)) return written.Format("cid:%s", cid.CStr());
    ByteString text;
    text.Format("Failed to convert IMG data to CID: %s", value);
    FireError(kFailed, text.CStr());
    written.Clear();
    return 0;
  }
  if (isImg && std::strncmp(v, "cid:", 4) == 0) return 0;
  if (isLink && v[0] == '/') return 0;
  ByteString lookup;
  JoinPath(BaseHref.CStr(), v, lookup);
  const bool image = isImg || (isBackground && IsImageFile(lookup.CStr()));
  NameValueTable& table = image ? ImageTable : LinkedResources;
  if (const char* known = table.Find(lookup.CStr(), 0, nullptr, nullptr)) {
    rewritten = true;
    return written.Format("cid:%s", known);
  }
  // The file must lie where the host lets the message read.
  ByteString decoded, path;
  if (int rc = decoded.CopyFrom(lookup)) return rc;
  decoded.PercentDecode(1);
  const int resolved = ResolveImagePath(decoded.CStr(), path);
  if (resolved == kFailed) return 0;
  if (resolved) return resolved;
  if (int rc = AddReference(table, lookup.CStr(), image, cid)) return rc;
  rewritten = true;
  return written.Format("cid:%s", cid.CStr());
}

}  // namespace velquor

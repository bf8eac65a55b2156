// Distinguished names between display text and DER: the keyword table, the
// display-text parser, the DER Name writer and the attribute printer.

#include <cstring>

#include "foundation/der/der_buffer.h"
#include "foundation/strings/text_utils.h"
#include "pki/formats/certificate_formats.h"
#include "pki/x509/x509_codec.h"

namespace velquor {

namespace {

struct NameKeyword {
  const char* oid;
  const char* printed;
  const char* read;  // the keyword the text parser accepts, upper case
};

constexpr NameKeyword kKeywords[] = {
    {"2.5.4.3", "CN", "CN"},
    {"2.5.4.4", "SN", "SN"},
    {"2.5.4.5", "SERIALNUMBER", "SERIALNUMBER"},
    {"2.5.4.6", "C", "C"},
    {"2.5.4.7", "L", "L"},
    {"2.5.4.8", "S", "S"},
    {"2.5.4.9", "STREET", "STREET"},
    {"2.5.4.10", "O", "O"},
    {"2.5.4.11", "OU", "OU"},
    {"2.5.4.12", "T", "T"},
    {"2.5.4.17", "PostalCode", "POSTALCODE"},
    {"2.5.4.20", "Phone", "PHONE"},
    {"2.5.4.42", "G", "G"},
    {"2.5.4.43", "I", "I"},
    {"1.2.840.113549.1.9.1", "E", "E"},
    {"0.9.2342.19200300.100.1.1", "UID", "UID"},
    {"0.9.2342.19200300.100.1.25", "DC", "DC"},
};

// Further keywords read by the parser: the common spellings that the
// canonical text folds onto the table's keywords.
constexpr NameKeyword kReadAliases[] = {
    {"2.5.4.8", nullptr, "ST"},
    {"1.2.840.113549.1.9.1", nullptr, "EMAIL"},
    {"1.2.840.113549.1.9.1", nullptr, "EMAILADDRESS"},
    {"2.5.4.12", nullptr, "TITLE"},
};

// Attributes whose values are written as IA5String: e-mail address, domain
// component, mail, unstructured name.
constexpr const char* kIa5Attributes[] = {
    "1.2.840.113549.1.9.1",
    "0.9.2342.19200300.100.1.25",
    "0.9.2342.19200300.100.1.3",
    "1.2.840.113549.1.9.2",
};

constexpr uint8_t kTagUtf8String = 12;
constexpr uint8_t kTagPrintableString = 19;
constexpr uint8_t kTagIa5String = 22;
constexpr uint8_t kTagBmpString = 30;

bool IsIa5Attribute(const char* oid) {
  for (const char* candidate : kIa5Attributes) {
    if (std::strcmp(candidate, oid) == 0) return true;
  }
  return false;
}

// The string type of a value: PrintableString, or IA5String for the IA5
// attributes, while every byte is in that type's repertoire (ASCII for
// IA5String); else UTF8String for well-formed UTF-8, else BMPString.
uint8_t ChooseStringType(const char* oid, const ByteString& value) {
  const bool ia5 = IsIa5Attribute(oid);
  bool fits = true;
  for (int i = 0; i < value.Length() && fits; ++i) {
    const uint8_t c = value.Bytes()[i];
    fits = ia5 ? c < 0x80 : X509Codec::IsPrintableStringByte(c);
  }
  if (fits) return ia5 ? kTagIa5String : kTagPrintableString;
  return value.IsValidUtf8() ? kTagUtf8String : kTagBmpString;
}

// Writes SET { SEQUENCE { OID, value } } for one attribute.
int AppendAttribute(DerBuffer& out, const char* oid, const ByteString& value) {
  if (!CertificateFormats::IsDottedOid(oid)) return kDerEncodingFailed;
  const uint8_t tag = ChooseStringType(oid, value);
  ByteString bmp;
  const ByteString* bytes = &value;
  if (tag == kTagBmpString) {
    for (int i = 0; i < value.Length(); ++i) {
      const int rc = bmp.AppendChar(0);
      if (rc != 0) return rc;
      const int rc2 = bmp.AppendChar(value[i]);
      if (rc2 != 0) return rc2;
    }
    bytes = &bmp;
  }
  int rc = out.BeginIndefinite(0x31);
  if (rc == 0) rc = out.BeginIndefinite(0x30);
  if (rc == 0) rc = out.AppendOid(oid);
  if (rc == 0) rc = out.AppendElement(bytes->Data(), bytes->Length(), tag);
  if (rc == 0) rc = out.EndConstructed(0);
  if (rc == 0) rc = out.EndConstructed(0);
  return rc;
}

// Ends one pair of the text parser: the keyword's OID and the value, an
// enclosing pair of quotes removed when the inner text needs them.
int EndPair(PackedStringList& pairs, const ByteString& keyword, ByteString& value) {
  ByteString oid;
  int rc = X509Codec::OidForKeyword(keyword.CStr(), oid);
  if (rc == 0) rc = pairs.AppendBytes(oid.Data(), oid.Length());
  if (rc != 0) return rc;
  const int n = value.Length();
  if (n >= 2 && value[0] == '"' && value[n - 1] == '"' && X509Codec::NeedsQuoting(value, true)) {
    rc = value.Substring(1, n - 1);
    if (rc == 0) rc = value.ReplaceAll("\\\"", "\"");
    if (rc != 0) return rc;
  }
  return pairs.AppendBytes(value.Data(), value.Length());
}

// The printed text of one DER value element.
int ValueText(const char* element, int length, ByteString& value) {
  DerBuffer der;
  int rc = der.Assign(element, length);
  if (rc != 0) return rc;
  uint8_t tag = 0;
  rc = der.GetElement(0, value, &tag);
  if (rc != 0 || tag != kTagBmpString) return rc;
  bool latin1 = true;
  for (int i = 0; i < value.Length(); i += 2) latin1 = latin1 && value[i] == 0;
  if (latin1) {
    ByteString narrow;
    for (int i = 1; i < value.Length(); i += 2) {
      rc = narrow.AppendChar(value[i]);
      if (rc != 0) return rc;
    }
    return value.CopyFrom(narrow);
  }
  // UTF-16BE: swapped to little-endian and converted. An odd length is no
  // UTF-16 and fails like any other invalid text.
  if (value.Length() % 2 != 0) return x509_codes::kBadBmpString;
  char* p = value.MutableData();
  for (int i = 0; i + 1 < value.Length(); i += 2) {
    const char t = p[i];
    p[i] = p[i + 1];
    p[i + 1] = t;
  }
  rc = value.Utf16LeToUtf8InPlace();
  return rc == kInvalidEncoding ? x509_codes::kBadBmpString : rc;
}

// Control bytes (NUL included) of a printed value as \xHH, so that the
// value is shown whole and no byte of it ends or bends the text.
int EscapeControlBytes(ByteString& value) {
  ByteString shown;
  const int rc = X509Codec::AppendShownBytes(shown, value.Data(), value.Length(), nullptr);
  return rc != 0 ? rc : value.CopyFrom(shown);
}

}  // namespace

int X509Codec::AppendShownBytes(ByteString& out, const char* bytes, int length, const char* backslashed) {
  int rc = 0;
  for (int i = 0; rc == 0 && i < length; ++i) {
    const auto c = static_cast<uint8_t>(bytes[i]);
    if (c < 0x20 || c == 0x7F) {
      rc = out.AppendFormat("\\x%02x", c);
      continue;
    }
    if (backslashed != nullptr && std::strchr(backslashed, c) != nullptr) rc = out.AppendChar('\\');
    if (rc == 0) rc = out.AppendChar(static_cast<char>(c));
  }
  return rc;
}

bool X509Codec::IsPrintableStringByte(uint8_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ') return true;
  return std::strchr("'()+,-./:=?", c) != nullptr && c != 0;
}

int X509Codec::KeywordForOid(const ByteString& oid, ByteString& keyword) {
  for (const NameKeyword& row : kKeywords) {
    if (std::strcmp(row.oid, oid.CStr()) == 0) return keyword.Assign(row.printed);
  }
  return keyword.CopyFrom(oid);
}

int X509Codec::OidForKeyword(const char* keyword, ByteString& oid) {
  int rc = oid.Assign(keyword);
  if (rc == 0) rc = oid.TrimChar(' ');
  if (rc == 0) rc = oid.ToUpperAscii();
  if (rc != 0) return rc;
  for (const NameKeyword& row : kKeywords) {
    if (std::strcmp(row.read, oid.CStr()) == 0) return oid.Assign(row.oid);
  }
  for (const NameKeyword& row : kReadAliases) {
    if (std::strcmp(row.read, oid.CStr()) == 0) return oid.Assign(row.oid);
  }
  return 0;
}

bool X509Codec::NeedsQuoting(const ByteString& value, bool judgeInner) {
  const char* text = value.Data();
  int length = value.Length();
  if (judgeInner) {
    if (length < 2) return false;
    ++text;
    length -= 2;
  }
  if (length == 0) return false;
  if (text[0] == ' ' || text[length - 1] == ' ') return true;
  for (int i = 0; i < length; ++i) {
    if (text[i] != 0 && std::strchr(",+=#<>\"", text[i]) != nullptr) return true;
  }
  return false;
}

int X509Codec::ParseNameText(const char* text, PackedStringList& pairs) {
  enum class State { kKeyword, kValue, kQuoted };
  int rc = pairs.Clear();
  if (rc != 0 || text == nullptr) return rc;
  ByteString keyword;
  ByteString value;
  State state = State::kKeyword;
  for (const char* p = text; *p != 0; ++p) {
    const char c = *p;
    switch (state) {
      case State::kKeyword:
        if (c == '=') {
          state = State::kValue;
        } else if (c != ' ') {
          rc = keyword.AppendChar(c);
        }
        break;
      case State::kValue:
        if (c == ',') {
          rc = EndPair(pairs, keyword, value);
          keyword.Clear();
          value.Clear();
          state = State::kKeyword;
          break;
        }
        if (c == '"') state = State::kQuoted;
        rc = value.AppendChar(c);
        break;
      case State::kQuoted:
        if (c == '"') state = State::kValue;
        rc = value.AppendChar(c);
        break;
    }
    if (rc != 0) return rc;
  }
  // A final keyword without "=" and a final empty value are dropped.
  if (state != State::kKeyword && !value.IsEmpty()) rc = EndPair(pairs, keyword, value);
  return rc;
}

int X509Codec::EncodeName(const char* text, DerBuffer& out) {
  PackedStringList pairs;
  int rc = ParseNameText(text, pairs);
  if (rc != 0) return rc;
  DerBuffer name;
  rc = name.BeginIndefinite(0x30);
  ByteString value;
  const char* oid = nullptr;
  const char* valueText = nullptr;
  int oidLength = 0;
  int valueLength = 0;
  for (int at = 0; rc == 0 && (at = pairs.NextItem(at, oid, oidLength)) >= 0;) {
    at = pairs.NextItem(at, valueText, valueLength);
    rc = value.Assign(valueText, valueLength);
    if (rc == 0) rc = AppendAttribute(name, oid, value);
  }
  if (rc == 0) rc = name.EndConstructed(0);
  if (rc == 0) rc = out.AppendBytes(name.Data(), name.Length());
  return rc;
}

int X509Codec::FormatAttributePairs(const PackedStringList& pairs, ByteString& out) {
  int rc = out.Clear();
  if (rc != 0) return rc;
  if (pairs.Count() % 2 != 0) return x509_codes::kUnusable;
  ByteString oid;
  ByteString keyword;
  ByteString value;
  const char* type = nullptr;
  const char* element = nullptr;
  int typeLength = 0;
  int elementLength = 0;
  for (int at = 0; (at = pairs.NextItem(at, type, typeLength)) >= 0;) {
    at = pairs.NextItem(at, element, elementLength);
    if (!out.IsEmpty()) rc = out.AppendText(", ");
    if (rc == 0) rc = oid.Assign(type, typeLength);
    if (rc == 0) rc = KeywordForOid(oid, keyword);
    if (rc == 0) rc = out.AppendString(keyword);
    if (rc == 0) rc = out.AppendChar('=');
    if (rc == 0) rc = ValueText(element, elementLength, value);
    if (rc == 0) rc = EscapeControlBytes(value);
    if (rc == 0 && std::memchr(value.Data(), '"', value.Length()) != nullptr) rc = value.ReplaceAll("\"", "\\\"");
    if (rc == 0 && NeedsQuoting(value, false)) {
      rc = out.AppendChar('"');
      if (rc == 0) rc = out.AppendString(value);
      if (rc == 0) rc = out.AppendChar('"');
    } else if (rc == 0) {
      rc = out.AppendString(value);
    }
    if (rc != 0) return rc;
  }
  return 0;
}

}  // namespace velquor

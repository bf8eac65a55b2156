// Subject alternative names, key usage and extended key usage between their
// extension DER and the texts users read and type.

#include <cstring>

#include "foundation/der/der_element.h"
#include "foundation/strings/packed_string_list.h"
#include "foundation/core/result_codes.h"
#include "foundation/strings/text_utils.h"
#include "pki/formats/certificate_formats.h"
#include "pki/x509/x509_codec.h"

namespace velquor {

namespace {

constexpr int kUnusable = x509_codes::kUnusable;
constexpr int32_t kDecipherOnly = 0x8000;

struct KeyUsageName {
  int32_t flag;
  const char* read;
  const char* printed;
};

constexpr KeyUsageName kKeyUsages[] = {
    {0x80, "digital signature", "Digital Signature"},
    {0x40, "non-repudiation", "Non-Repudiation"},
    {0x20, "key encipherment", "Key Encipherment"},
    {0x10, "data encipherment", "Data Encipherment"},
    {0x08, "key agreement", "Key Agreement"},
    {0x04, "certificate signing", "Certificate Signing"},
    {0x02, "crl signing", "CRL Signing"},
    {0x01, "encipher only", "Encipher Only"},
    {kDecipherOnly, "decipher only", "Decipher Only"},
};

// GeneralName prefixes of the text form; the tag number is the index.
constexpr const char* kPrefixes[] = {"", "email:", "dns:", "", "dirname:", "", "uri:", "ip:", "rid:"};

// Appends value so that it reads as one entry: backslash and comma are
// escaped with a backslash, control bytes (NUL included) become \xHH.
int AppendEscaped(ByteString& out, const ByteString& value) {
  return X509Codec::AppendShownBytes(out, value.Data(), value.Length(), "\\,");
}

// The RFC 5952 text of a 16-byte address: lowercase groups without leading
// zeros, the longest run (first of equals) of two or more zero groups as
// "::", and the dotted form for the IPv4-mapped range ::ffff:0:0/96.
int AppendIpv6(ByteString& out, const uint8_t* a) {
  uint32_t groups[8];
  for (int i = 0; i < 8; ++i) groups[i] = static_cast<uint32_t>(a[2 * i] << 8 | a[2 * i + 1]);
  const bool mapped = groups[0] == 0 && groups[1] == 0 && groups[2] == 0 && groups[3] == 0 && groups[4] == 0 &&
                      groups[5] == 0xFFFF;
  if (mapped) return out.AppendFormat("::ffff:%u.%u.%u.%u", a[12], a[13], a[14], a[15]);
  int bestStart = -1;
  int bestLength = 1;
  for (int i = 0; i < 8;) {
    if (groups[i] != 0) {
      ++i;
      continue;
    }
    int end = i;
    while (end < 8 && groups[end] == 0) ++end;
    if (end - i > bestLength) {
      bestStart = i;
      bestLength = end - i;
    }
    i = end;
  }
  int rc = 0;
  for (int i = 0; rc == 0 && i < 8; ++i) {
    if (i == bestStart) {
      rc = out.AppendText("::");
      i += bestLength - 1;
      continue;
    }
    if (i > 0 && i != bestStart + bestLength) rc = out.AppendChar(':');
    if (rc == 0) rc = out.AppendFormat("%x", groups[i]);
  }
  return rc;
}

// The dotted text of OBJECT IDENTIFIER contents; 446 when they do not decode.
int OidText(const ByteString& contents, ByteString& dotted) {
  DerBuffer oid;
  int rc = oid.AppendElement(contents.Data(), contents.Length(), 0x06);
  return rc == 0 ? oid.GetOid(0, dotted) : rc;
}

// Prints one GeneralName (tag number 1-8) after its prefix; 0 leaves the
// entry empty for a value that must not be shown.
int AppendName(ByteString& out, int number, uint8_t tag, const ByteString& contents) {
  switch (number) {
    case 1:
    case 2:
    case 6:
      return AppendEscaped(out, contents);
    case 4: {
      if ((tag & 0x20) == 0) return AppendEscaped(out, contents);
      ByteString name;
      const int rc = X509Codec::DecodeNameText(contents, &name);
      return rc != 0 ? rc : AppendEscaped(out, name);
    }
    case 7:
      if (contents.Length() == 4) {
        return out.AppendFormat("%u.%u.%u.%u", contents.Bytes()[0], contents.Bytes()[1], contents.Bytes()[2],
                                contents.Bytes()[3]);
      }
      return contents.Length() == 16 ? AppendIpv6(out, contents.Bytes()) : 0;
    case 8: {
      ByteString dotted;
      return OidText(contents, dotted) == 0 ? out.AppendString(dotted) : 0;
    }
    default:
      return 0;
  }
}

// otherName: SEQUENCE-like { type-id, [0] { value } }: the value's contents.
int AppendOtherName(ByteString& out, DerElement& child) {
  if (child.SplitChildren(0, nullptr) != 0 || child.ChildCount() != 2) return 0;
  DerElement* wrapper = child.FirstChild()->NextSibling();
  if (wrapper->Bytes()[0] != 0xA0 || wrapper->SplitChildren(0, nullptr) != 0 || wrapper->FirstChild() == nullptr) {
    return 0;
  }
  ByteString value;
  if (wrapper->FirstChild()->GetElement(0, value) != 0) return 0;
  return AppendEscaped(out, value);
}

// Splits text at commas that no backslash escapes; each item keeps its
// escapes for Unescape.
int SplitItems(const char* text, PackedStringList& items) {
  int rc = items.Clear();
  const char* start = text;
  for (const char* p = text; rc == 0; ++p) {
    if (*p == '\\' && p[1] != '\0') {
      ++p;
      continue;
    }
    if (*p != ',' && *p != '\0') continue;
    rc = items.AppendBytes(start, static_cast<int>(p - start));
    if (*p == '\0') break;
    start = p + 1;
  }
  return rc;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reverses AppendEscaped: "\," "\\" and "\xHH"; another escaped byte stands
// for itself.
int Unescape(const char* text, int length, ByteString& out) {
  int rc = out.Clear();
  for (int i = 0; rc == 0 && i < length; ++i) {
    if (text[i] != '\\' || i + 1 >= length) {
      rc = out.AppendChar(text[i]);
    } else if (text[i + 1] == 'x' && i + 3 < length && HexValue(text[i + 2]) >= 0 && HexValue(text[i + 3]) >= 0) {
      rc = out.AppendChar(static_cast<char>(HexValue(text[i + 2]) * 16 + HexValue(text[i + 3])));
      i += 3;
    } else {
      rc = out.AppendChar(text[++i]);
    }
  }
  return rc;
}

// The value after prefix when item begins with it, letters of either case
// ("DNS:" as openssl writes it); null otherwise.
const char* AfterPrefix(const ByteString& item, const char* prefix) {
  const int n = static_cast<int>(std::strlen(prefix));
  return item.Length() >= n && CompareNoCaseN(item.CStr(), prefix, n) == 0 ? item.CStr() + n : nullptr;
}

// Writes the GeneralName of one trimmed, unescaped, non-empty item. -1 for
// an item without a known prefix, with an empty value, or with a value its
// kind cannot hold.
int WriteName(const ByteString& item, DerBuffer& names) {
  const int length = item.Length();
  struct Plain {
    const char* prefix;
    uint8_t tag;
  };
  static constexpr Plain kPlain[] = {{"email:", 0x81}, {"uri:", 0x86}, {"dns:", 0x82}};
  for (const Plain& plain : kPlain) {
    const char* value = AfterPrefix(item, plain.prefix);
    if (value == nullptr) continue;
    const int n = length - static_cast<int>(value - item.CStr());
    if (n == 0 || (plain.tag == 0x82 && std::memchr(value, 0, static_cast<std::size_t>(n)) != nullptr)) {
      return kUnusable;
    }
    return names.AppendElement(value, n, plain.tag);
  }
  if (const char* value = AfterPrefix(item, "rid:"); value != nullptr) {
    if (!CertificateFormats::IsDottedOid(value)) return kUnusable;
    DerBuffer oid;
    ByteString contents;
    int rc = oid.AppendOid(value);
    if (rc == 0) rc = oid.GetElement(0, contents);
    if (rc == 0) rc = names.AppendElement(contents.Data(), contents.Length(), 0x88);
    return rc;
  }
  if (const char* value = AfterPrefix(item, "dirname:"); value != nullptr) {
    DerBuffer name;
    int rc = X509Codec::EncodeName(value, name);
    if (rc == 0) rc = name.WrapContentsAnyLength(0xA4);
    if (rc == 0) rc = names.AppendString(name);
    return rc;
  }
  if (const char* value = AfterPrefix(item, "ip:"); value != nullptr) {
    uint8_t bytes[4];
    const int rc = X509Codec::Ipv4Bytes(value, bytes);
    return rc != 0 ? rc : names.AppendElement(bytes, 4, 0x87);
  }
  return kUnusable;
}

}  // namespace

int X509Codec::Ipv4Bytes(const char* text, uint8_t bytes[4]) {
  PackedStringList parts;
  int rc = parts.Split(text, ".", 0);
  if (rc != 0) return rc;
  if (parts.Count() != 4) return kUnusable;
  for (int i = 0; i < 4; ++i) {
    const char* part = parts.GetItem(i);
    const int length = parts.GetItemLength(i);
    if (length < 1 || length > 3) return kUnusable;
    for (int k = 0; k < length; ++k) {
      if (part[k] < '0' || part[k] > '9') return kUnusable;
    }
    const int64_t value = ParseInt64(part);
    if (value > 255) return kUnusable;
    bytes[i] = static_cast<uint8_t>(value);
  }
  return 0;
}

int X509Codec::FormatGeneralNames(const ByteString& der, ByteString& out, int withPrefixes) {
  int rc = out.Clear();
  DerElement names;
  if (rc == 0) rc = names.Assign(der.Data(), der.Length());
  if (rc == 0) rc = names.SplitChildren(1, nullptr);
  if (rc != 0) return rc;
  const char* separator = withPrefixes != 0 ? "," : ", ";
  ByteString contents;
  for (DerElement* child = names.FirstChild(); child != nullptr; child = child->NextSibling()) {
    const uint8_t tag = child->Bytes()[0];
    const int number = tag & 0x0F;
    if (number != 0) {
      rc = child->GetElement(0, contents);
      if (rc != 0) return rc;
    }
    if (!out.IsEmpty()) rc = out.AppendText(separator);
    if (rc == 0 && number == 0) rc = AppendOtherName(out, *child);
    if (rc == 0 && number > 0 && number <= 8 && kPrefixes[number][0] != '\0') {
      if (withPrefixes != 0) rc = out.AppendText(kPrefixes[number]);
      if (rc == 0) rc = AppendName(out, number, tag, contents);
    }
    if (rc != 0) return rc;
  }
  return 0;
}

int X509Codec::EncodeSubjectAltNames(const char* text, DerBuffer& out) {
  if (text == nullptr) text = "";
  if (*text == ',') return 0;
  PackedStringList items;
  int rc = text[0] == '\0' ? items.Clear() : SplitItems(text, items);
  DerBuffer names;
  ByteString item;
  for (int i = 0; rc == 0 && i < items.Count(); ++i) {
    rc = Unescape(items.GetItem(i), items.GetItemLength(i), item);
    if (rc == 0) rc = item.TrimChar(' ');
    if (rc == 0 && !item.IsEmpty()) rc = WriteName(item, names);
  }
  // GeneralNames holds at least one name (RFC 5280, 4.2.1.6).
  if (rc == 0 && names.IsEmpty()) rc = kUnusable;
  DerBuffer extension;
  if (rc == 0) rc = names.WrapContentsAnyLength(0x30);
  if (rc == 0) rc = names.WrapContentsAnyLength(0x04);
  if (rc == 0) rc = extension.BeginIndefinite(0x30);
  if (rc == 0) rc = extension.AppendOid("2.5.29.17");
  if (rc == 0) rc = extension.AppendString(names);
  if (rc == 0) rc = extension.EndConstructed(0);
  if (rc == 0) rc = out.AppendString(extension);
  return rc;
}

int X509Codec::DecodeKeyUsage(const ByteString& der, int32_t& flags) {
  flags = 0;
  if (der.IsEmpty()) return 0;
  DerBuffer bitString;
  ByteString contents;
  int bits = 0;
  int rc = bitString.Assign(der.Data(), der.Length());
  if (rc == 0) rc = bitString.GetBitString(0, contents, bits);
  if (rc != 0) return rc;
  // RFC 5280 numbers the bits from the first byte's top bit: the first byte
  // holds digitalSignature..encipherOnly, the second byte's top bit
  // decipherOnly.
  if (contents.Length() > 0) flags = contents.Bytes()[0];
  if (contents.Length() > 1 && (contents.Bytes()[1] & 0x80) != 0) flags |= kDecipherOnly;
  return 0;
}

int X509Codec::EncodeKeyUsage(int32_t flags, DerBuffer& out) {
  int rc = out.Clear();
  if (rc != 0 || flags < 1) return rc;
  uint8_t bits[2] = {static_cast<uint8_t>(flags & 0xFF), 0x80};
  DerBuffer bitString;
  rc = bitString.AppendBitString(bits, (flags & kDecipherOnly) != 0 ? 2 : 1);
  if (rc == 0) rc = bitString.WrapContentsAnyLength(0x04);
  if (rc == 0) rc = out.AppendString(bitString);
  return rc;
}

int X509Codec::EncodeExtendedKeyUsage(const char* text, DerBuffer& out) {
  int rc = out.Clear();
  if (rc != 0 || text == nullptr || *text == '\0') return rc;
  PackedStringList pieces;
  rc = pieces.Split(text, ",", 1);
  DerBuffer purposes;
  for (int i = 0; rc == 0 && i < pieces.Count(); ++i) {
    // A purpose that is not a dotted OID would be written as arcs of 0.
    if (!CertificateFormats::IsDottedOid(pieces.GetItem(i))) return kUnusable;
    rc = purposes.AppendOid(pieces.GetItem(i));
  }
  if (rc == 0) rc = purposes.WrapContentsAnyLength(0x30);
  if (rc == 0) rc = purposes.WrapContentsAnyLength(0x04);
  if (rc == 0) rc = out.AppendString(purposes);
  return rc;
}

int X509Codec::KeyUsageFromNames(const char* text, int32_t& flags) {
  flags = 0;
  if (text == nullptr || *text == '\0') return 0;
  ByteString rest;
  if (rest.Assign(text) != 0) return kOutOfMemory;
  rest.ToLowerAscii();
  // Each name found is blanked out; what is left must be separators only,
  // so a name this table lacks is refused rather than dropped.
  for (const KeyUsageName& usage : kKeyUsages) {
    const int length = static_cast<int>(std::strlen(usage.read));
    for (const char* at; (at = std::strstr(rest.CStr(), usage.read)) != nullptr;) {
      flags |= usage.flag;
      std::memset(rest.MutableData() + (at - rest.CStr()), ' ', static_cast<size_t>(length));
    }
  }
  for (int i = 0; i < rest.Length(); ++i) {
    const char c = rest[i];
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return -1;
  }
  return 0;
}

int X509Codec::KeyUsageToText(int32_t flags, ByteString& out) {
  int rc = out.Clear();
  for (const KeyUsageName& usage : kKeyUsages) {
    if (rc != 0 || (flags & usage.flag) == 0) continue;
    if (!out.IsEmpty()) rc = out.AppendText(", ");
    if (rc == 0) rc = out.AppendText(usage.printed);
  }
  return rc;
}

}  // namespace velquor

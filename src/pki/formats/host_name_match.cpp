// Matching a host name against the names a certificate presents: the
// subject's common name and the dNSName and iPAddress alternative names.
// A wildcard is only the whole leftmost label and stands for exactly one
// label; the common name counts only when the certificate has no
// subjectAltName extension. A peer certificate's names are read from its
// DER as counted bytes: a name holding a NUL, or a byte its string type does
// not allow, names no host. Matching is linear in the name lengths.

#include <cstring>

#include "foundation/der/der_element.h"
#include "foundation/strings/text_utils.h"
#include "pki/formats/certificate_formats.h"
#include "pki/formats/der_tree_reading.h"
#include "pki/x509/certificate.h"
#include "pki/x509/x509_codec.h"
#include "platform/sockets/name_resolution.h"

namespace velquor {

namespace {

inline unsigned char LowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

// Control bytes, space and DEL never belong to a host name.
bool HasForbiddenByte(const char* text, int length) {
  for (int i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c <= 0x20 || c == 0x7F) return true;
  }
  return false;
}

bool SameBytes(const char* a, const char* b, int length, bool ignoreCase) {
  for (int i = 0; i < length; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (ignoreCase ? LowerAscii(x) != LowerAscii(y) : x != y) return false;
  }
  return true;
}

bool IsAddress(const char* host) {
  uint8_t bytes[16];
  return platform::ParseAddressLiteral(host, bytes) != 0;
}

// The entry's value after prefix (compared without case), or null; an entry
// with a NUL byte inside is refused, since as C text it would read as a
// shorter name.
const char* ValueAfter(const PackedStringList& entries, int i, const char* prefix) {
  const char* entry = entries.GetItem(i);
  const int length = entries.GetItemLength(i);
  if (entry == nullptr || static_cast<int>(std::strlen(entry)) != length) return nullptr;
  const int n = static_cast<int>(std::strlen(prefix));
  return CompareNoCaseN(entry, prefix, n) == 0 ? entry + n : nullptr;
}

// Whether the host (counted bytes) is the name that the presented
// identifier allows: the same name, or, when its leftmost label is exactly
// "*" and at least two labels follow, a name with one non-empty label in its
// place. Control bytes (NUL included), spaces or DEL in either, a star in
// the host and an empty host or name match nothing.
bool MatchPresented(const char* host, int hostLength, const char* name, int nameLength, bool fold) {
  if (hostLength <= 0 || nameLength <= 0) return false;
  if (HasForbiddenByte(host, hostLength) || HasForbiddenByte(name, nameLength)) return false;
  if (std::memchr(host, '*', static_cast<std::size_t>(hostLength)) != nullptr) return false;

  const char* star = static_cast<const char*>(std::memchr(name, '*', static_cast<std::size_t>(nameLength)));
  if (star == nullptr) return hostLength == nameLength && SameBytes(host, name, nameLength, fold);

  // "*." then at least two labels with no empty one, and no other star.
  if (star != name || nameLength < 4 || name[1] != '.' || name[2] == '.') return false;
  const char* suffix = name + 1;  // ".example.com"
  const int suffixLength = nameLength - 1;
  if (std::memchr(suffix, '*', static_cast<std::size_t>(suffixLength)) != nullptr) return false;
  const char* inner = static_cast<const char*>(std::memchr(suffix + 2, '.', static_cast<std::size_t>(suffixLength - 2)));
  if (inner == nullptr || inner[-1] == '.' || inner + 1 == name + nameLength) return false;

  // The host's first label, non-empty, stands for the star.
  const char* dot = static_cast<const char*>(std::memchr(host, '.', static_cast<std::size_t>(hostLength)));
  if (dot == nullptr || dot == host) return false;
  const int restLength = hostLength - static_cast<int>(dot - host);
  return restLength == suffixLength && SameBytes(dot, suffix, suffixLength, fold);
}

constexpr const char* kCommonNameOid = "2.5.4.3";
constexpr uint8_t kTagDnsName = 0x82;     // [2] IMPLICIT IA5String
constexpr uint8_t kTagIpAddress = 0x87;   // [7] IMPLICIT OCTET STRING

}  // namespace

bool CertificateFormats::ReadHostNameValue(const DerElement& value, ByteString& out) {
  ByteString contents;
  if (value.GetElement(0, contents) != 0) return false;
  const uint8_t* bytes = contents.Bytes();
  const int length = contents.Length();
  int width = 1;      // bytes a character
  bool ascii = true;  // characters above 0x7F name no host
  switch (value.Tag()) {
    case 0x0C:  // UTF8String, whose well-formedness the Name reader checked
      ascii = false;
      break;
    case 0x13:  // PrintableString
      for (int i = 0; i < length; ++i) {
        if (!X509Codec::IsPrintableStringByte(bytes[i])) return false;
      }
      break;
    case 0x14:  // TeletexString
    case 0x16:  // IA5String
    case 0x1A:  // VisibleString
      break;
    case 0x1E:  // BMPString
      width = 2;
      break;
    case 0x1C:  // UniversalString
      width = 4;
      break;
    default:
      return false;
  }
  if (length == 0 || length % width != 0 || out.Clear() != 0) return false;
  for (int i = 0; i < length; i += width) {
    for (int j = 0; j + 1 < width; ++j) {
      if (bytes[i + j] != 0) return false;
    }
    const uint8_t c = bytes[i + width - 1];
    if ((ascii && c >= 0x80) || out.AppendChar(static_cast<char>(c)) != 0) return false;
  }
  return !HasForbiddenByte(out.Data(), out.Length());
}

namespace {

// The first common name of a DER Name, read as counted characters; false
// when there is none or it can name no host.
bool FirstCommonName(const ByteString& nameDer, ByteString& out) {
  DerElement name;
  if (name.Assign(nameDer.Data(), nameDer.Length()) != 0 || name.Parse(0) != 0) return false;
  ByteString oid;
  for (const DerElement* set = name.FirstChild(); set != nullptr; set = set->NextSibling()) {
    for (const DerElement* atv = set->FirstChild(); atv != nullptr; atv = atv->NextSibling()) {
      const DerElement* type = atv->FirstChild();
      if (type == nullptr || type->NextSibling() == nullptr || der_tree::ReadOid(type, oid) != 0) return false;
      if (std::strcmp(oid.CStr(), kCommonNameOid) == 0) {
        return CertificateFormats::ReadHostNameValue(*type->NextSibling(), out);
      }
    }
  }
  return false;
}

// Whether a dNSName or, for an address, an iPAddress of the
// subjectAltName extension names the host. A dNSName is an IA5String: one
// with a byte above 0x7F names nothing.
bool AlternativeNameMatches(const CertificateExtension& extension, const char* hostName) {
  ByteString value;
  DerElement names;
  if (extension.GetValueContent(value) != 0 || names.Assign(value.Data(), value.Length()) != 0 ||
      der_tree::SplitTagged(names, 0x30) != 0) {
    return false;
  }
  const int hostLength = static_cast<int>(std::strlen(hostName));
  uint8_t hostAddress[16];
  const int hostAddressLength = platform::ParseAddressLiteral(hostName, hostAddress);
  ByteString contents;
  for (const DerElement* entry = names.FirstChild(); entry != nullptr; entry = entry->NextSibling()) {
    const uint8_t tag = hostAddressLength == 0 ? kTagDnsName : kTagIpAddress;
    if (entry->Tag() != tag || entry->GetElement(0, contents) != 0) continue;
    if (hostAddressLength != 0) {
      if (contents.Length() == hostAddressLength &&
          std::memcmp(contents.Data(), hostAddress, static_cast<std::size_t>(hostAddressLength)) == 0) {
        return true;
      }
      continue;
    }
    bool ascii = true;
    for (int i = 0; i < contents.Length() && ascii; ++i) ascii = contents.Bytes()[i] < 0x80;
    if (ascii && MatchPresented(hostName, hostLength, contents.Data(), contents.Length(), true)) return true;
  }
  return false;
}

}  // namespace

int CertificateFormats::WildcardMatch(const char* text, int textPos, const char* pattern, int patternPos,
                                      int ignoreCase) {
  if (text == nullptr || pattern == nullptr) return 0;
  const int textLength = static_cast<int>(std::strlen(text));
  const int patternLength = static_cast<int>(std::strlen(pattern));
  // A position outside its string matches nothing rather than reading past it.
  if (textPos < 0 || textPos >= textLength || patternPos < 0 || patternPos >= patternLength) return 0;
  return MatchPresented(text + textPos, textLength - textPos, pattern + patternPos, patternLength - patternPos,
                        ignoreCase != 0)
             ? 1
             : 0;
}

int CertificateFormats::MatchHostName(const char* subjectDn, const char* hostName) {
  if (subjectDn == nullptr || hostName == nullptr || *hostName == 0 || IsAddress(hostName)) return 0;
  PackedStringList entries;
  if (SplitDistinguishedName(subjectDn, entries) != 0) return 0;
  for (int i = 0; i < entries.Count(); ++i) {
    const char* entry = entries.GetItem(i);
    if (entry == nullptr || CompareNoCaseN(entry, "cn=", 3) != 0) continue;
    // Only the first common name counts.
    const char* value = ValueAfter(entries, i, "cn=");
    return value != nullptr ? WildcardMatch(hostName, 0, value, 0, 1) : 0;
  }
  return 0;
}

int CertificateFormats::MatchHostNameAltNames(const char* altNames, const char* hostName) {
  if (altNames == nullptr || *altNames == 0 || hostName == nullptr || *hostName == 0) return 0;
  PackedStringList entries;
  if (SplitDistinguishedName(altNames, entries) != 0) return 0;
  uint8_t hostAddress[16];
  const int hostAddressLength = platform::ParseAddressLiteral(hostName, hostAddress);
  for (int i = 0; i < entries.Count(); ++i) {
    if (hostAddressLength == 0) {
      const char* dns = ValueAfter(entries, i, "dns:");
      if (dns != nullptr && WildcardMatch(hostName, 0, dns, 0, 1) == 1) return 1;
      continue;
    }
    const char* ip = ValueAfter(entries, i, "ip:");
    uint8_t address[16];
    if (ip != nullptr && platform::ParseAddressLiteral(ip, address) == hostAddressLength &&
        std::memcmp(address, hostAddress, static_cast<std::size_t>(hostAddressLength)) == 0) {
      return 1;
    }
  }
  return 0;
}

int CertificateFormats::MatchPeerHostName(Certificate& certificate, const char* hostName) {
  if (hostName == nullptr || *hostName == 0) return 0;
  // A certificate whose alternative names (or another extension read here,
  // such as its authority information access) do not decode names no host.
  if (!certificate.InterpretedExtensionsDecode()) return 0;
  // With a subjectAltName extension the host is matched by its names alone,
  // whatever they are (RFC 6125, 6.4.4).
  if (const CertificateExtension* altNames = certificate.FindExtension("2.5.29.17"); altNames != nullptr) {
    return AlternativeNameMatches(*altNames, hostName) ? 1 : 0;
  }
  // A certificate made here, not read, has its subject as text only.
  if (certificate.tbs.subjectDer.IsEmpty()) return MatchHostName(certificate.tbs.subject.CStr(), hostName);
  ByteString commonName;
  if (IsAddress(hostName) || !FirstCommonName(certificate.tbs.subjectDer, commonName)) return 0;
  return MatchPresented(hostName, static_cast<int>(std::strlen(hostName)), commonName.Data(), commonName.Length(), true)
             ? 1
             : 0;
}

}  // namespace velquor

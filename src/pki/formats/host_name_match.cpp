// Matching a host name against the names a certificate presents: the
// subject's common name and the dNSName and iPAddress alternative names.
// A wildcard is only the whole leftmost label and stands for exactly one
// label; the common name counts only when the certificate has no
// subjectAltName extension. Matching is linear in the name lengths.

#include <cstring>

#include "foundation/strings/text_utils.h"
#include "pki/formats/certificate_formats.h"
#include "pki/x509/certificate.h"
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

}  // namespace

int CertificateFormats::WildcardMatch(const char* text, int textPos, const char* pattern, int patternPos,
                                      int ignoreCase) {
  if (text == nullptr || pattern == nullptr) return 0;
  const int textLength = static_cast<int>(std::strlen(text));
  const int patternLength = static_cast<int>(std::strlen(pattern));
  // A position outside its string matches nothing rather than reading past it.
  if (textPos < 0 || textPos >= textLength || patternPos < 0 || patternPos >= patternLength) return 0;
  const char* host = text + textPos;
  const char* name = pattern + patternPos;
  const int hostLength = textLength - textPos;
  const int nameLength = patternLength - patternPos;
  if (HasForbiddenByte(host, hostLength) || HasForbiddenByte(name, nameLength)) return 0;
  if (std::memchr(host, '*', static_cast<std::size_t>(hostLength)) != nullptr) return 0;
  const bool fold = ignoreCase != 0;

  const char* star = static_cast<const char*>(std::memchr(name, '*', static_cast<std::size_t>(nameLength)));
  if (star == nullptr) return hostLength == nameLength && SameBytes(host, name, nameLength, fold) ? 1 : 0;

  // "*." then at least two labels with no empty one, and no other star.
  if (star != name || nameLength < 4 || name[1] != '.' || name[2] == '.') return 0;
  const char* suffix = name + 1;  // ".example.com"
  const int suffixLength = nameLength - 1;
  if (std::memchr(suffix, '*', static_cast<std::size_t>(suffixLength)) != nullptr) return 0;
  const char* inner = static_cast<const char*>(std::memchr(suffix + 2, '.', static_cast<std::size_t>(suffixLength - 2)));
  if (inner == nullptr || inner[-1] == '.' || inner + 1 == name + nameLength) return 0;

  // The host's first label, non-empty, stands for the star.
  const char* dot = static_cast<const char*>(std::memchr(host, '.', static_cast<std::size_t>(hostLength)));
  if (dot == nullptr || dot == host) return 0;
  const int restLength = hostLength - static_cast<int>(dot - host);
  return restLength == suffixLength && SameBytes(dot, suffix, suffixLength, fold) ? 1 : 0;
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
  // A certificate whose alternative names (or another extension read here,
  // such as its authority information access) do not decode names no host.
  if (!certificate.InterpretedExtensionsDecode()) return 0;
  // With a subjectAltName extension the host is matched by its names alone,
  // whatever they are (RFC 6125, 6.4.4).
  if (certificate.FindExtension("2.5.29.17") == nullptr) {
    return MatchHostName(certificate.tbs.subject.CStr(), hostName);
  }
  return MatchHostNameAltNames(certificate.GetSubjectAltNames(1), hostName);
}

}  // namespace velquor

#include "pki/store/name_constraints.h"

#include <cstring>

#include "foundation/der/der_element.h"
#include "pki/formats/certificate_formats.h"
#include "pki/x509/certificate.h"

namespace velquor::name_constraints {

namespace {

constexpr const char* kNameConstraintsOid = "2.5.29.30";
constexpr const char* kSubjectAltNameOid = "2.5.29.17";
constexpr const char* kEmailAddressOid = "1.2.840.113549.1.9.1";
constexpr const char* kCommonNameOid = "2.5.4.3";

// The GeneralName tags of the processed kinds (RFC 5280, 4.2.1.6).
constexpr uint8_t kEmail = 0x81;    // rfc822Name
constexpr uint8_t kDns = 0x82;      // dNSName
constexpr uint8_t kAddress = 0x87;  // iPAddress

constexpr uint8_t kPermitted = 0xA0;
constexpr uint8_t kExcluded = 0xA1;

// The most name-against-subtree comparisons one certificate may cost: a
// certificate whose names times its issuer's subtrees go past it is
// refused, so that the check stays linear in what a peer sends (real
// certificates need a few thousand).
constexpr int64_t kMaxComparisons = 1 << 20;

// One name of a certificate: its kind (a tag above) and bytes.
struct Name {
  uint8_t kind;
  const char* bytes;
  int length;
};

bool SameNoCase(const char* a, const char* b, int length) {
  for (int i = 0; i < length; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if ((x >= 'A' && x <= 'Z' ? x + 32 : x) != (y >= 'A' && y <= 'Z' ? y + 32 : y)) return false;
  }
  return true;
}

// A DNS name within the subtree of base: base itself, or base with labels
// added on the left ("example.com" holds "a.example.com", not
// "badexample.com"). A base that begins with "." holds only names below it;
// an empty base holds every name. A final dot is no part of either.
bool DnsWithin(const char* name, int length, const char* base, int baseLength) {
  if (length > 0 && name[length - 1] == '.') --length;
  if (baseLength > 0 && base[baseLength - 1] == '.') --baseLength;
  if (baseLength == 0) return true;
  if (length < baseLength || !SameNoCase(name + length - baseLength, base, baseLength)) return false;
  if (base[0] == '.') return length > baseLength;
  return length == baseLength || name[length - baseLength - 1] == '.';
}

// Whether a DNS name may stand for a name within base: within it, or a
// wildcard "*.rest" whose one label could be the first label of base
// ("*.example.com" may be "a.example.com").
bool DnsMayBeWithin(const char* name, int length, const char* base, int baseLength) {
  if (DnsWithin(name, length, base, baseLength)) return true;
  if (length < 3 || name[0] != '*' || name[1] != '.') return false;
  const char* dot = static_cast<const char*>(std::memchr(base, '.', static_cast<std::size_t>(baseLength)));
  if (dot == nullptr || dot == base) return false;
  const int restLength = baseLength - static_cast<int>(dot - base) - 1;
  return restLength == length - 2 && SameNoCase(dot + 1, name + 2, restLength);
}

// An e-mail address within a constraint (RFC 5280, 4.2.1.10): a whole
// mailbox ("user@host"), every mailbox of one host ("host"), or of the
// hosts below a domain (".host"). Host parts compare without regard to case.
bool EmailWithin(const char* name, int length, const char* base, int baseLength) {
  const char* at = nullptr;
  for (int i = length - 1; i >= 0 && at == nullptr; --i) {
    if (name[i] == '@') at = name + i;
  }
  if (at == nullptr) return false;
  if (std::memchr(base, '@', static_cast<std::size_t>(baseLength)) != nullptr) {
    const int local = static_cast<int>(at - name);
    const char* baseAt = static_cast<const char*>(std::memchr(base, '@', static_cast<std::size_t>(baseLength)));
    const int baseLocal = static_cast<int>(baseAt - base);
    return local == baseLocal && std::memcmp(name, base, static_cast<std::size_t>(local)) == 0 &&
           length - local == baseLength - baseLocal && SameNoCase(at, baseAt, length - local);
  }
  const char* host = at + 1;
  const int hostLength = length - static_cast<int>(host - name);
  if (baseLength > 0 && base[0] == '.') return DnsWithin(host, hostLength, base, baseLength);
  return hostLength == baseLength && SameNoCase(host, base, baseLength);
}

// An address within address/mask constraint bytes of its family.
bool AddressWithin(const char* name, int length, const char* base, int baseLength) {
  if (baseLength != 2 * length) return false;
  for (int i = 0; i < length; ++i) {
    const auto mask = static_cast<uint8_t>(base[length + i]);
    if (((static_cast<uint8_t>(name[i]) ^ static_cast<uint8_t>(base[i])) & mask) != 0) return false;
  }
  return true;
}

bool Within(const Name& name, const DerElement& base, bool excluded) {
  const char* bytes = base.Data();
  int length = 0;
  int32_t room = base.Length();
  uint8_t tag = 0;
  const uint8_t* contents = DecodeDerHeader(reinterpret_cast<const uint8_t*>(bytes), &room, &tag);
  if (contents == nullptr) return false;
  length = room;
  const char* value = reinterpret_cast<const char*>(contents);
  switch (name.kind) {
    case kDns:
      return excluded ? DnsMayBeWithin(name.bytes, name.length, value, length)
                      : DnsWithin(name.bytes, name.length, value, length);
    case kEmail:
      return EmailWithin(name.bytes, name.length, value, length);
    default:
      return AddressWithin(name.bytes, name.length, value, length);
  }
}

// The subtrees of one constraints extension, read and judged.
class Constraints {
 public:
  // false when the value does not decode or is empty; unprocessed is set
  // for a form this check does not judge.
  bool Read(const ByteString& value) {
    if (tree_.Assign(value.Data(), value.Length()) != kOk || tree_.Parse(0) != kOk || tree_.Tag() != 0x30) return false;
    uint8_t last = 0;
    for (const DerElement* part = tree_.FirstChild(); part != nullptr; part = part->NextSibling()) {
      if ((part->Tag() != kPermitted && part->Tag() != kExcluded) || part->Tag() <= last) return false;
      last = part->Tag();
      if (part->FirstChild() == nullptr) return false;  // SIZE (1..MAX)
      for (const DerElement* subtree = part->FirstChild(); subtree != nullptr; subtree = subtree->NextSibling()) {
        if (!ReadSubtree(*subtree)) return false;
        ++subtrees_;
      }
    }
    return last != 0;
  }

  bool unprocessed = false;

  // Whether the name lies in a permitted subtree of its kind (when there
  // are any) and in no excluded one; false once the names judged so far
  // have used up kMaxComparisons.
  bool Allows(const Name& name) {
    if ((budget_ -= subtrees_) < 0) return false;
    bool anyPermitted = false;
    bool permitted = false;
    for (const DerElement* part = tree_.FirstChild(); part != nullptr; part = part->NextSibling()) {
      const bool excluded = part->Tag() == kExcluded;
      for (const DerElement* subtree = part->FirstChild(); subtree != nullptr; subtree = subtree->NextSibling()) {
        const DerElement* base = subtree->FirstChild();
        if (base->Tag() != name.kind) continue;
        const bool within = Within(name, *base, excluded);
        if (excluded && within) return false;
        if (!excluded) {
          anyPermitted = true;
          permitted = permitted || within;
        }
      }
    }
    return !anyPermitted || permitted;
  }

  // Whether any subtree constrains names of the kind.
  bool Constrains(uint8_t kind) const {
    for (const DerElement* part = tree_.FirstChild(); part != nullptr; part = part->NextSibling()) {
      for (const DerElement* subtree = part->FirstChild(); subtree != nullptr; subtree = subtree->NextSibling()) {
        if (subtree->FirstChild()->Tag() == kind) return true;
      }
    }
    return false;
  }

 private:
  // GeneralSubtree ::= SEQUENCE { base GeneralName, minimum [0] DEFAULT 0,
  // maximum [1] OPTIONAL }. Only a minimum of 0 and no maximum are judged.
  bool ReadSubtree(const DerElement& subtree) {
    const DerElement* base = subtree.FirstChild();
    if (subtree.Tag() != 0x30 || base == nullptr) return false;
    for (const DerElement* distance = base->NextSibling(); distance != nullptr; distance = distance->NextSibling()) {
      ByteString contents;
      if (distance->GetElement(0, contents) != kOk) return false;
      const bool zero = contents.Length() == 1 && contents[0] == 0;
      if (distance->Tag() == 0x80 && zero && distance == base->NextSibling()) continue;
      if (distance->Tag() != 0x80 && distance->Tag() != 0x81) return false;
      unprocessed = true;
    }
    switch (base->Tag()) {
      case kDns:
      case kEmail:
        return true;
      case kAddress: {
        ByteString contents;
        return base->GetElement(0, contents) == kOk && (contents.Length() == 8 || contents.Length() == 32);
      }
      default:
        // A directoryName, URI, otherName, x400Address, ediPartyName or
        // registeredID: read, not judged.
        if ((base->Tag() & 0xC0) != 0x80 || (base->Tag() & 0x1F) > 8) return false;
        unprocessed = true;
        return true;
    }
  }

  DerElement tree_;
  int64_t subtrees_ = 0;
  int64_t budget_ = kMaxComparisons;
};

// Whether the constraints allow each e-mail address of a Name element and,
// when commonNames, each common name that reads as a host name, in the form
// the host-name check reads it; false too when the Name does not decode. A
// common name that does not read as one names no host and is passed by.
bool SubjectNamesAllowed(const ByteString& nameDer, bool commonNames, Constraints& constraints) {
  if (nameDer.IsEmpty()) return true;
  DerElement name;
  if (name.Assign(nameDer.Data(), nameDer.Length()) != kOk || name.Parse(0) != kOk) return false;
  ByteString oid;
  ByteString value;
  for (const DerElement* set = name.FirstChild(); set != nullptr; set = set->NextSibling()) {
    for (const DerElement* atv = set->FirstChild(); atv != nullptr; atv = atv->NextSibling()) {
      const DerElement* type = atv->FirstChild();
      if (type == nullptr || type->NextSibling() == nullptr || type->GetOid(0, oid) != kOk) return false;
      uint8_t kind = 0;
      if (std::strcmp(oid.CStr(), kEmailAddressOid) == 0) {
        if (type->NextSibling()->GetElement(0, value) != kOk) return false;
        kind = kEmail;
      } else if (commonNames && std::strcmp(oid.CStr(), kCommonNameOid) == 0 &&
                 CertificateFormats::ReadHostNameValue(*type->NextSibling(), value)) {
        kind = kDns;
      }
      if (kind != 0 && !constraints.Allows(Name{kind, value.Data(), value.Length()})) return false;
    }
  }
  return true;
}

}  // namespace

bool Permit(const Certificate& ca, const Certificate& certificate, bool isLeaf) {
  const CertificateExtension* extension = ca.FindExtension(kNameConstraintsOid);
  if (extension == nullptr) return true;
  ByteString value;
  Constraints constraints;
  if (extension->GetValueContent(value) != kOk || !constraints.Read(value)) return false;
  if (constraints.unprocessed && extension->critical != 0) return false;

  // The subjectAltName entries of the three kinds.
  const CertificateExtension* altNames = certificate.FindExtension(kSubjectAltNameOid);
  if (altNames != nullptr) {
    ByteString names;
    DerElement tree;
    if (altNames->GetValueContent(names) != kOk || tree.Assign(names.Data(), names.Length()) != kOk ||
        tree.SplitChildren(0, nullptr) != kOk || tree.Tag() != 0x30 || tree.FirstChild() == nullptr) {
      return false;
    }
    ByteString contents;
    for (const DerElement* entry = tree.FirstChild(); entry != nullptr; entry = entry->NextSibling()) {
      const uint8_t kind = entry->Tag();
      if (kind != kDns && kind != kEmail && kind != kAddress) continue;
      if (entry->GetElement(0, contents) != kOk) return false;
      if (kind == kAddress && contents.Length() != 4 && contents.Length() != 16) return false;
      if (!constraints.Allows(Name{kind, contents.Data(), contents.Length()})) return false;
    }
  }
  // The subject's e-mail addresses, and the common names a leaf without
  // alternative names is matched by.
  const bool commonNames = isLeaf && altNames == nullptr && constraints.Constrains(kDns);
  return SubjectNamesAllowed(certificate.tbs.subjectDer, commonNames, constraints);
}

}  // namespace velquor::name_constraints

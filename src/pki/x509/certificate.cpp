// The certificate object: parsing its DER, copies, and the text answers that
// the certificate properties read (extension values, key usage, alternative
// names, extended key usage, CRL and AIA addresses, thumbprints, dates and
// the serial number).

#include <cstring>
#include <new>

#include "foundation/containers/owned_element.h"
#include "foundation/der/der_element.h"
#include "foundation/strings/text_utils.h"
#include "pki/formats/certificate_formats.h"
#include "pki/x509/certificate.h"
#include "pki/x509/x509_codec.h"

namespace velquor {

namespace {

// Answers questions about one certificate from its decoded parts and the DER kept beside them.
// Most extension queries share one path: FindExtension picks the extension by OID, its OCTET
// STRING contents are taken out, and these are parsed as a DER tree whose children are walked.
// Parse has to fill tbs before these lookups can find anything, whereas the thumbprints need just
// encoded. The text queries share resultText, so a later one may overwrite the text an earlier one
// returned. They turn failures into empty or shortened text, while the int queries pass on the
// reader's code.
constexpr const char* kKeyUsageOid = "2.5.29.15";
constexpr const char* kSubjectAltNameOid = "2.5.29.17";
constexpr const char* kExtKeyUsageOid = "2.5.29.37";
constexpr const char* kAnyPurposeOid = "2.5.29.37.0";  // anyExtendedKeyUsage
constexpr const char* kCrlDistributionPointsOid = "2.5.29.31";
constexpr const char* kAuthorityInfoAccessOid = "1.3.6.1.5.5.7.1.1";
constexpr const char* kOcspMethodOid = "1.3.6.1.5.5.7.48.1";
constexpr const char* kCaIssuersMethodOid = "1.3.6.1.5.5.7.48.2";

// Loads an extension value and parses it as a tree; 0 with *found false
// when the certificate has no such extension.
int LoadValueTree(const Certificate& certificate, const char* oid, DerElement& tree, bool* found) {
  ByteString value;
  *found = false;
  int rc = certificate.GetExtensionValue(oid, value);
  // Absence is told apart from failure by the pair of results: rc 0 with *found false means there
  // is nothing to read, and a nonzero rc means the lookup failed.
  if (rc != 0 || value.IsEmpty()) return rc;
  *found = true;
  rc = tree.Assign(value.Data(), value.Length());
  return rc == 0 ? tree.Parse(0) : rc;
}

// Appends the element's contents, without tag and length, to a list joined by ", ". The separator
// is written when out already holds text, so the first entry gets none; a failed read leaves out
// as it was.
int AppendContents(const DerElement& element, ByteString& out) {
  ByteString contents;
  int rc = element.GetElement(0, contents);
  if (rc == 0 && !out.IsEmpty()) rc = out.AppendText(", ");
  if (rc == 0) rc = out.AppendString(contents);
  return rc;
}

}  // namespace

int Certificate::Parse() {
  DerElement outer;
  int rc = outer.Assign(encoded.Data(), encoded.Length());
  // The empty case has to be settled before the next line reads the first byte; the nonzero rc
  // then skips that read.
  if (rc == 0 && encoded.IsEmpty()) rc = kDerElementMissing;
  if (rc == 0 && encoded.Bytes()[0] != 0x30) rc = kDerMalformed;
  if (rc == 0) rc = outer.SplitChildren(1, nullptr);
  return rc != 0 ? rc : X509Codec::DecodeCertificateParts(outer, *this);
}

// The chain stops at the first failure and leaves the later fields as they were, so after a
// nonzero code the target is a mix of two certificates.
int Certificate::CopyFrom(const Certificate& source) {
  int rc = encoded.CopyFrom(source.encoded);
  if (rc == 0) rc = tbsEncoding.CopyFrom(source.tbsEncoding);
  if (rc == 0) rc = tbs.CopyFrom(source.tbs);
  if (rc == 0) rc = signatureAlgorithm.CopyFrom(source.signatureAlgorithm);
  if (rc == 0) rc = signatureValue.CopyFrom(source.signatureValue);
  return rc;
}

Certificate* Certificate::Clone() const { return CloneByCopy(*this); }

const CertificateExtension* Certificate::FindExtension(const char* oid) const {
  if (oid == nullptr) return nullptr;
  for (int i = 0; i < tbs.extensions.Count(); ++i) {
    const CertificateExtension* extension = tbs.extensions.Peek(i);
    // A null slot is passed over and does not end the search. When an OID occurs twice, the first
    // entry wins.
    if (extension != nullptr && CompareNoCase(extension->oid.CStr(), oid) == 0) return extension;
  }
  return nullptr;
}

int Certificate::GetExtensionValue(const char* oid, ByteString& out) const {
  int rc = out.Clear();
  // A failed clear skips the lookup, so the return below yields that code; with no match it yields
  // 0, and out is already empty.
  const CertificateExtension* extension = rc == 0 ? FindExtension(oid) : nullptr;
  return extension != nullptr ? extension->GetValueContent(out) : rc;
}

// Table-driven: an extension that is absent passes, and one that is present must have the row's
// tag and children that the row's test accepts. The tests look at the direct children, and one
// level deeper for authorityInfoAccess.
bool Certificate::InterpretedExtensionsDecode() const {
  // Each child of the value's top element must be of the kind that
  // accepts its tag; at least one child unless empty lists are allowed.
  struct Syntax {
    const char* oid;
    uint8_t tag;
    bool (*child)(const DerElement&);
    // True for basicConstraints because both of its fields may be left out, which gives 30 00. The
    // keyUsage row has no child test, so its flag is not consulted.
    bool mayBeEmpty;
  };
  static constexpr auto kGeneralName = [](const DerElement& e) {
    // Context-specific class with a tag number from 0 to 8, the nine GeneralName choices. The
    // constructed bit 0x20 is in neither mask, so 0x82 (dNSName) and 0xA4 (directoryName) both
    // pass, while 0x89 fails.
    return (e.Tag() & 0xC0) == 0x80 && (e.Tag() & 0x1F) <= 8;
  };
  static constexpr Syntax kSyntaxes[] = {
      {kSubjectAltNameOid, 0x30, kGeneralName, false},
      {kKeyUsageOid, 0x03, nullptr, true},
      {kExtKeyUsageOid, 0x30, [](const DerElement& e) { return e.Tag() == 0x06; }, false},
      {"2.5.29.19", 0x30, [](const DerElement& e) { return e.Tag() == 0x01 || e.Tag() == 0x02; }, true},
      {kCrlDistributionPointsOid, 0x30, [](const DerElement& e) { return e.Tag() == 0x30; }, false},
      {kAuthorityInfoAccessOid, 0x30,
       [](const DerElement& e) {
         const DerElement* method = e.FirstChild();
         const DerElement* location = method != nullptr ? method->NextSibling() : nullptr;
         // The null tests stand before the uses of the same pointers, and && stops at the first
         // that fails. A third child makes the entry fail.
         return e.Tag() == 0x30 && method != nullptr && method->Tag() == 0x06 && location != nullptr &&
                kGeneralName(*location) && location->NextSibling() == nullptr;
       },
       false},
  };
  ByteString value;
  for (const Syntax& syntax : kSyntaxes) {
    const CertificateExtension* extension = FindExtension(syntax.oid);
    if (extension == nullptr) continue;
    DerElement tree;
    if (extension->GetValueContent(value) != 0 || !DerElement::IsSingleElement(value.Data(), value.Length()) ||
        tree.Assign(value.Data(), value.Length()) != 0 || tree.Parse(0) != 0 || tree.Tag() != syntax.tag) {
      return false;
    }
    int bits = 0;
    // value is reused here to receive the unpacked bits. The keyUsage row passes with at least one
    // byte of them, whatever flags they set.
    if (syntax.tag == 0x03 && (tree.GetBitString(0, value, bits) != 0 || value.IsEmpty())) return false;
    if (syntax.child == nullptr) continue;
    if (tree.FirstChild() == nullptr && !syntax.mayBeEmpty) return false;
    for (const DerElement* child = tree.FirstChild(); child != nullptr; child = child->NextSibling()) {
      if (!syntax.child(*child)) return false;
    }
  }
  return true;
}

// The result 0 covers a missing extension, an unreadable one and one with no flags set; a caller
// that must tell these apart has to use GetExtensionValue.
int Certificate::GetKeyUsageFlags() const {
  ByteString value;
  int32_t flags = 0;
  if (GetExtensionValue(kKeyUsageOid, value) != 0 || value.IsEmpty()) return 0;
  return X509Codec::DecodeKeyUsage(value, flags) == 0 ? flags : 0;
}

const char* Certificate::GetKeyUsageText() {
  const int32_t flags = GetKeyUsageFlags();
  // This path leaves resultText alone, so it still holds the previous answer.
  if (flags == 0) return "";
  X509Codec::KeyUsageToText(flags, resultText);
  return resultText.CStr();
}

const char* Certificate::GetSubjectAltNames(int withPrefixes) {
  resultText.Clear();
  ByteString value;
  if (GetExtensionValue(kSubjectAltNameOid, value) == 0 && !value.IsEmpty()) {
    X509Codec::FormatGeneralNames(value, resultText, withPrefixes);
  }
  return resultText.CStr();
}

const char* Certificate::GetExtendedKeyUsage() {
  resultText.Clear();
  DerElement tree;
  bool found = false;
  if (LoadValueTree(*this, kExtKeyUsageOid, tree, &found) != 0 || !found) return resultText.CStr();
  ByteString oid;
  for (const DerElement* purpose = tree.FirstChild(); purpose != nullptr; purpose = purpose->NextSibling()) {
    // An unreadable entry ends the list but keeps the OIDs gathered so far. AllowsPurpose refuses
    // the whole extension in that case.
    if (purpose->GetOid(0, oid) != 0) break;
    if (!resultText.IsEmpty()) resultText.AppendText(", ");
    resultText.AppendString(oid);
  }
  return resultText.CStr();
}

bool Certificate::AllowsPurpose(const char* purposeOid) const {
  ByteString value;
  if (GetExtensionValue(kExtKeyUsageOid, value) != 0) return false;
  if (value.IsEmpty()) return true;  // no extension: every purpose
  DerElement tree;
  if (tree.Assign(value.Data(), value.Length()) != 0 || tree.Parse(0) != 0 || tree.Tag() != 0x30) return false;
  ByteString oid;
  bool allowed = false;
  int count = 0;
  for (const DerElement* purpose = tree.FirstChild(); purpose != nullptr; purpose = purpose->NextSibling()) {
    // A match does not end the loop, because a later malformed entry must still refuse the
    // certificate: with the wanted OID first and an INTEGER second, allowed becomes true and the
    // second pass returns false.
    if (purpose->Tag() != 0x06 || purpose->GetOid(0, oid) != 0) return false;
    ++count;
    allowed = allowed || std::strcmp(oid.CStr(), purposeOid) == 0 || std::strcmp(oid.CStr(), kAnyPurposeOid) == 0;
  }
  return count > 0 && allowed;
}

const char* Certificate::GetCrlDistributionPoints() {
  resultText.Clear();
  DerElement tree;
  bool found = false;
  if (LoadValueTree(*this, kCrlDistributionPointsOid, tree, &found) != 0 || !found) return resultText.CStr();
  for (const DerElement* point = tree.FirstChild(); point != nullptr; point = point->NextSibling()) {
    for (const DerElement* field = point->FirstChild(); field != nullptr; field = field->NextSibling()) {
      const DerElement* fullName = field->FirstChild();
      // Both tags are [0], at different levels: the outer one is the distributionPoint field, the
      // inner one its fullName choice. The reasons and cRLIssuer fields and a name relative to the
      // CRL issuer are skipped, so a point made of those adds nothing.
      if (field->Tag() != 0xA0 || fullName == nullptr || fullName->Tag() != 0xA0) continue;
      for (const DerElement* name = fullName->FirstChild(); name != nullptr; name = name->NextSibling()) {
        if (AppendContents(*name, resultText) != 0) return resultText.CStr();
      }
    }
  }
  return resultText.CStr();
}

int Certificate::GetAccessLocation(const char* method, ByteString& out) const {
  int rc = out.Clear();
  DerElement tree;
  bool found = false;
  if (rc == 0) rc = LoadValueTree(*this, kAuthorityInfoAccessOid, tree, &found);
  if (rc != 0 || !found) return rc;
  ByteString oid;
  ByteString location;
  for (const DerElement* access = tree.FirstChild(); access != nullptr; access = access->NextSibling()) {
    const DerElement* first = access->FirstChild();
    // A malformed entry ends the search with an error, but only if no earlier entry matched, since
    // a match returns at once.
    if (first == nullptr || first->NextSibling() == nullptr) return kDerElementMissing;
    rc = first->GetOid(0, oid);
    if (rc == 0) rc = first->NextSibling()->GetElement(0, location);
    if (rc != 0) return rc;
    // An entry with the right method but another scheme, such as an LDAP location, is passed over
    // and the search goes on to the next entry.
    if (std::strcmp(oid.CStr(), method) == 0 && (location.StartsWith("http://") || location.StartsWith("https://"))) {
      return out.CopyFrom(location);
    }
  }
  return 0;
}

int Certificate::GetOcspUrl(ByteString& out) const { return GetAccessLocation(kOcspMethodOid, out); }

int Certificate::GetCaIssuersUrl(ByteString& out) const { return GetAccessLocation(kCaIssuersMethodOid, out); }

const char* Certificate::GetThumbprint(const char* hashName) {
  resultText.Clear();
  // The names must be spelled exactly so apart from case: "sha256" works, "SHA-256" gives an empty
  // text.
  if (hashName == nullptr ||
      (CompareNoCase(hashName, "MD5") != 0 && CompareNoCase(hashName, "SHA1") != 0 &&
       CompareNoCase(hashName, "SHA256") != 0)) {
    return resultText.CStr();
  }
  ByteString digest;
  if (CertificateFormats::ComputeDigest(encoded.Data(), encoded.Length(), hashName, digest) == 0) {
    resultText.AppendHex(digest.Data(), digest.Length());
  }
  return resultText.CStr();
}

int Certificate::MatchesThumbprint(const char* text) {
  if (text == nullptr) text = "";
  const char* hashName = nullptr;
  switch (std::strlen(text)) {
    case 64: hashName = "SHA256"; break;
    case 40: hashName = "SHA1"; break;
    case 32: hashName = "MD5"; break;
    // Text with separators ends here: a SHA-256 print with colons has 64 + 31 = 95 characters.
    default: return 0;
  }
  // This call rebuilds resultText, so text must not be a pointer that an earlier query on the same
  // object returned.
  const char* thumbprint = GetThumbprint(hashName);
  return *thumbprint != '\0' && CompareNoCase(thumbprint, text) == 0 ? 1 : 0;
}

const char* Certificate::FormatDate(const ByteString& time, const char* pattern) {
  resultText.Clear();
  ByteString zoned;
  // The stored time gets the UTC mark, so "20300131120000" becomes "20300131120000Z".
  // FormatTimeText reports success as 1, not 0, and text left by a failure is cleared.
  if (zoned.Format("%sZ", time.CStr()) != 0 ||
      X509Codec::FormatTimeText(pattern, zoned.CStr(), resultText, 1, nullptr) != 1) {
    resultText.Clear();
  }
  return resultText.CStr();
}

const char* Certificate::GetEffectiveDate(const char* pattern) { return FormatDate(tbs.notBefore, pattern); }

const char* Certificate::GetExpirationDate(const char* pattern) { return FormatDate(tbs.notAfter, pattern); }

const char* Certificate::GetSerialNumberHex() {
  resultText.Clear();
  DerBuffer serial;
  ByteString contents;
  // Reads the stored element, not serialNumberHex, so the sign byte stays: 02 02 00 9C gives
  // "009c". Without serialNumberDer the answer is empty even if serialNumberHex is set.
  if (!tbs.serialNumberDer.IsEmpty() && serial.Assign(tbs.serialNumberDer.Data(), tbs.serialNumberDer.Length()) == 0 &&
      serial.GetElement(0, contents) == 0) {
    resultText.AppendHex(contents.Data(), contents.Length());
  }
  return resultText.CStr();
}

}  // namespace velquor

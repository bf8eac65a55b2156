// Certificate revocation lists from DER: the CertificateList reader and the
// serial-number lookup over a sorted index of the revoked entries.

#include "pki/x509/certificate_revocation_list.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/core/result_codes.h"
#include "foundation/der/der_element.h"
#include "foundation/strings/text_utils.h"
#include "pki/x509/x509_codec.h"

namespace velquor {

namespace {

constexpr uint8_t kInteger = 0x02;
constexpr uint8_t kSequence = 0x30;
constexpr uint8_t kUtcTime = 0x17;
constexpr uint8_t kGeneralizedTime = 0x18;
constexpr uint8_t kExtensions = 0xA0;

bool IsTime(const DerElement* element) {
  return element != nullptr && (element->Tag() == kUtcTime || element->Tag() == kGeneralizedTime);
}

// The time text of a UTCTime or GeneralizedTime element; 446 for another tag.
int ReadTimeText(const DerElement& element, ByteString& out) {
  ByteString contents;
  uint8_t tag = 0;
  const int rc = element.GetElement(0, contents, &tag);
  return rc != 0 ? rc : X509Codec::NormalizeTimeText(contents, out, tag);
}

int ReadRevokedEntries(DerElement& list, StringList& serials, StringList& dates) {
  serials.Clear();
  dates.Clear();
  int rc = list.SplitChildren(1, nullptr);
  ByteString contents;
  ByteString text;
  for (DerElement* entry = list.FirstChild(); rc == 0 && entry != nullptr; entry = entry->NextSibling()) {
    rc = entry->SplitChildren(0, nullptr);
    if (rc != 0) break;
    const DerElement* serial = entry->FirstChild();
    const DerElement* date = serial != nullptr ? serial->NextSibling() : nullptr;
    if (date == nullptr) return kDerElementMissing;
    rc = serial->GetElement(0, contents);
    if (rc == 0) rc = text.ClearKeepCapacity();
    if (rc == 0) rc = text.AppendHex(contents.Data(), contents.Length());
    if (rc == 0) rc = serials.AppendBytes(text.Data(), text.Length());
    if (rc == 0) rc = ReadTimeText(*date, text);
    if (rc == 0) rc = dates.AppendBytes(text.Data(), text.Length());
  }
  return rc;
}

// The first 16 hex digits of a lowercase hex text as one number (missing
// digits as 0): most serials differ there, so the index compares numbers in
// one array and reaches the texts only on a tie.
uint64_t PackedPrefix(const char* hex) {
  uint64_t value = 0;
  int i = 0;
  for (; i < 16 && hex[i] != '\0'; ++i) value = (value << 4) | static_cast<uint64_t>(HexDigitValue(static_cast<unsigned char>(hex[i])));
  if (i == 0) return 0;  // an empty serial (a shift by 64 is undefined)
  return i == 16 ? value : value << (4 * (16 - i));
}

}  // namespace

CertificateRevocationList::~CertificateRevocationList() { DropOrder(); }

void CertificateRevocationList::DropOrder() {
  delete[] order_;
  order_ = nullptr;
  orderCount_ = 0;
}

int CertificateRevocationList::Parse(const void* data, int32_t length) {
  DropOrder();
  if (length < 0 || data == nullptr) length = 0;
  DerElement outer;
  int rc = outer.Assign(data, length);
  if (rc == 0) rc = outer.SplitChildren(1, nullptr);
  if (rc != 0) return rc;
  if (outer.ChildCount() < 3) return kDerElementMissing;
  DerElement* tbs = outer.FirstChild();
  DerElement* algorithm = tbs->NextSibling();
  DerElement* signatureBits = algorithm->NextSibling();

  rc = tbsCertList.CopyFrom(*tbs);
  if (rc == 0) rc = tbs->SplitChildren(1, nullptr);
  if (rc != 0) return rc;
  DerElement* at = tbs->FirstChild();
  if (at != nullptr && at->Tag() == kInteger) {
    int64_t value = 0;
    rc = at->GetInteger(0, value);
    if (rc != 0) return rc;
    version = static_cast<int32_t>(value);
    at = at->NextSibling();
  }
  // The inner signature identifier is read for its errors only.
  if (at == nullptr) return kDerElementMissing;
  {
    AlgorithmIdentifier inner;
    rc = X509Codec::DecodeAlgorithmIdentifier(*at, &inner);
    if (rc != 0) return rc;
  }
  at = at->NextSibling();
  if (at == nullptr) return kDerElementMissing;
  rc = X509Codec::DecodeNameText(*at, &issuer);
  if (rc != 0) return rc;
  at = at->NextSibling();
  if (at == nullptr) return kDerElementMissing;
  rc = ReadTimeText(*at, thisUpdate);
  if (rc != 0) return rc;
  at = at->NextSibling();

  if (IsTime(at)) {
    rc = ReadTimeText(*at, nextUpdate);
    if (rc != 0) return rc;
    at = at->NextSibling();
  }
  if (at != nullptr && at->Tag() == kSequence) {
    rc = ReadRevokedEntries(*at, revokedSerials, revocationDates);
    if (rc != 0) return rc;
    at = at->NextSibling();
  }
  if (at != nullptr && at->Tag() == kExtensions) {
    ByteString contents;
    rc = at->GetElement(0, contents);
    if (rc != 0) return rc;
  }

  rc = X509Codec::DecodeAlgorithmIdentifier(*algorithm, &signatureAlgorithm);
  int bits = 0;
  if (rc == 0) rc = signatureBits->GetBitString(0, signature, bits);
  return rc;
}

int CertificateRevocationList::FindRevokedSerial(const char* serialHex) {
  if (serialHex == nullptr) return -1;
  const int count = revokedSerials.Count();
  // The stored texts are lowercase hex; any other query matches nothing.
  ByteString key(serialHex);
  key.ToLowerAscii();
  for (int i = 0; i < key.Length(); ++i) {
    if (HexDigitValue(static_cast<unsigned char>(key[i])) < 0) return -1;
  }
  if (order_ == nullptr || orderCount_ != count) {
    DropOrder();
    if (count == 0) return -1;
    order_ = new (std::nothrow) SerialOrder[static_cast<std::size_t>(count)];
    if (order_ == nullptr) {
      // Without memory for the index the list is searched in order.
      for (int i = 0; i < count; ++i) {
        if (std::strcmp(revokedSerials.Get(i), key.CStr()) == 0) return i;
      }
      return -1;
    }
    orderCount_ = count;
    for (int i = 0; i < count; ++i) order_[i] = {PackedPrefix(revokedSerials.Get(i)), i};
    // Equal serials keep list order, so a lookup finds the first of them.
    const StringList& serials = revokedSerials;
    std::sort(order_, order_ + count, [&serials](const SerialOrder& a, const SerialOrder& b) {
      if (a.prefix != b.prefix) return a.prefix < b.prefix;
      const int c = std::strcmp(serials.Get(a.index), serials.Get(b.index));
      return c != 0 ? c < 0 : a.index < b.index;
    });
  }
  const uint64_t prefix = PackedPrefix(key.CStr());
  const StringList& serials = revokedSerials;
  const char* text = key.CStr();
  const SerialOrder* found =
      std::lower_bound(order_, order_ + orderCount_, prefix, [&serials, text](const SerialOrder& a, uint64_t p) {
        return a.prefix != p ? a.prefix < p : std::strcmp(serials.Get(a.index), text) < 0;
      });
  if (found == order_ + orderCount_ || found->prefix != prefix || std::strcmp(serials.Get(found->index), text) != 0) {
    return -1;
  }
  return found->index;
}

}  // namespace velquor

namespace velquor {

int CertificateRevocationList::CopyFrom(const CertificateRevocationList& other) {
  if (&other == this) return kOk;
  DropOrder();
  version = other.version;
  int rc = signatureAlgorithm.CopyFrom(other.signatureAlgorithm);
  if (rc == kOk) rc = issuer.CopyFrom(other.issuer);
  if (rc == kOk) rc = thisUpdate.CopyFrom(other.thisUpdate);
  if (rc == kOk) rc = nextUpdate.CopyFrom(other.nextUpdate);
  if (rc == kOk) rc = revokedSerials.CopyFrom(other.revokedSerials);
  if (rc == kOk) rc = revocationDates.CopyFrom(other.revocationDates);
  if (rc == kOk) rc = tbsCertList.CopyFrom(other.tbsCertList);
  if (rc == kOk) rc = signature.CopyFrom(other.signature);
  return rc;
}

CertificateRevocationList* CertificateRevocationList::Clone() const {
  auto* copy = new (std::nothrow) CertificateRevocationList();
  if (copy != nullptr && copy->CopyFrom(*this) != kOk) {
    delete copy;
    return nullptr;
  }
  return copy;
}

int CertificateRevocationList::Encode(DerBuffer& out) const {
  DerBuffer list;
  int rc = list.AppendBytes(tbsCertList.Data(), tbsCertList.Length());
  // Parameters as received: none for the ECDSA algorithms, NULL for RSA.
  if (rc == kOk) {
    rc = X509Codec::EncodeAlgorithmIdentifier(&signatureAlgorithm, list, signatureAlgorithm.parameters.IsEmpty() ? 0 : 1);
  }
  if (rc == kOk) rc = list.AppendBitString(signature.Data(), signature.Length());
  if (rc == kOk) rc = list.WrapContentsAnyLength(0x30);
  return rc == kOk ? out.AppendBytes(list.Data(), list.Length()) : rc;
}

}  // namespace velquor

// The DER tags and the small writers that the Kerberos messages share: a
// context-tagged [n] around an INTEGER, a primitive element or bytes already
// encoded. Each returns 0, 200 or 445, as DerBuffer does.
#pragma once

#include <cstdint>

#include "foundation/der/der_buffer.h"
#include "foundation/der/der_element.h"

namespace velquor {
namespace kerberos_der {

constexpr uint8_t kTagInteger = 0x02;
constexpr uint8_t kTagBitString = 0x03;
constexpr uint8_t kTagOctetString = 0x04;
constexpr uint8_t kTagGeneralizedTime = 0x18;
constexpr uint8_t kTagGeneralString = 0x1B;
constexpr uint8_t kTagSequence = 0x30;
constexpr uint8_t kTagGssToken = 0x60;       // [APPLICATION 0]
constexpr uint8_t kTagAuthenticator = 0x62;  // [APPLICATION 2]
constexpr uint8_t kTagApReq = 0x6E;          // [APPLICATION 14]
constexpr int kProtocolVersion = 5;
constexpr char kKerberosMechanism[] = "1.2.840.113554.1.2.2";
// Lgth of the GSS-API checksum: the channel bindings field.
constexpr int kBindingsLength = 16;

constexpr uint8_t ContextTag(int n) { return static_cast<uint8_t>(0xA0 + n); }

inline int AppendTaggedInteger(DerBuffer& der, int n, int64_t value) {
  int rc = der.BeginIndefinite(ContextTag(n));
  if (rc == 0) rc = der.AppendInteger(value, kTagInteger);
  if (rc == 0) rc = der.EndConstructed(0);
  return rc;
}

inline int AppendTaggedElement(DerBuffer& der, int n, const void* bytes, int length, uint8_t tag) {
  int rc = der.BeginIndefinite(ContextTag(n));
  if (rc == 0) rc = der.AppendElement(bytes, length, tag);
  if (rc == 0) rc = der.EndConstructed(0);
  return rc;
}

// [n] around raw DER bytes already encoded.
inline int AppendTaggedBytes(DerBuffer& der, int n, const void* bytes, int length) {
  int rc = der.BeginIndefinite(ContextTag(n));
  if (rc == 0) rc = der.AppendBytes(bytes, length);
  if (rc == 0) rc = der.EndConstructed(0);
  return rc;
}

// The INTEGER inside a context-tagged element of a parsed tree.
inline int ReadTaggedInteger(const DerElement* tagged, int64_t& value) {
  if (tagged == nullptr || tagged->FirstChild() == nullptr) return kDerElementMissing;
  return tagged->FirstChild()->GetInteger(0, value);
}

// The content of the element inside a context-tagged element.
inline int ReadTaggedBytes(const DerElement* tagged, ByteString& out) {
  if (tagged == nullptr || tagged->FirstChild() == nullptr) return kDerElementMissing;
  return tagged->FirstChild()->GetElement(0, out);
}

// The single SEQUENCE inside a wrapper, or the element itself when it is one.
inline const DerElement* SequenceOf(const DerElement& element) {
  if (element.Tag() == kTagSequence) return &element;
  const DerElement* inner = element.FirstChild();
  return inner != nullptr && inner->Tag() == kTagSequence ? inner : nullptr;
}

}  // namespace kerberos_der
}  // namespace velquor

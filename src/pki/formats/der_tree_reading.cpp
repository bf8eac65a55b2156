/*
 * Builds DerElement trees from raw bytes, then reads typed values out of their nodes. A caller
 * splits an element first, then walks the sibling list with a cursor that moves on past each
 * element taken, or picks a child by index. Element pointers handed back are nodes of the caller's
 * tree, not copies. Failures travel as nonzero return codes, and the first one ends a read.
 */
#include "pki/formats/der_tree_reading.h"

namespace velquor::der_tree {

namespace {

constexpr uint8_t kTagInteger = 0x02;
constexpr uint8_t kTagOctetString = 0x04;
constexpr uint8_t kTagOid = 0x06;
constexpr uint8_t kTagSequence = 0x30;
constexpr uint8_t kConstructed = 0x20;

}  // namespace

int Split(const void* bytes, int32_t length, DerElement& tree) {
  const int rc = tree.Assign(bytes, length < 0 ? 0 : length);
  return rc != 0 ? rc : tree.SplitChildren(0, nullptr);
}

int SplitAll(const void* bytes, int32_t length, DerElement& tree) {
  const int rc = tree.Assign(bytes, length < 0 ? 0 : length);
  return rc != 0 ? rc : tree.Parse(0);
}

int SplitTagged(DerElement& element, uint8_t tag) {
  // Looks at the raw first byte before splitting, so an element with another tag is refused with
  // its children untouched. An empty element goes on to the split, which supplies the error code.
  if (!element.IsEmpty() && element.Bytes()[0] != tag) return kDerMalformed;
  const int rc = element.SplitChildren(0, nullptr);
  return rc != 0 ? rc : element.Tag() == tag ? 0 : kDerMalformed;
}

int Next(DerElement*& cursor, uint8_t tag, DerElement** element) {
  if (cursor == nullptr) return kDerElementMissing;
  if (cursor->Tag() != tag) return kDerMalformed;
  *element = cursor;
  // Reached only on a match: after a failure both cursor and *element keep their old values.
  cursor = cursor->NextSibling();
  return 0;
}

int ReadAlgorithm(DerElement& identifier, ByteString& oid, ByteString* parameters, DerElement** parametersElement) {
  int rc = SplitTagged(identifier, kTagSequence);
  DerElement* cursor = identifier.FirstChild();
  DerElement* type = nullptr;
  if (rc == 0) rc = Next(cursor, kTagOid, &type);
  if (rc == 0) rc = type->GetOid(0, oid);
  if (rc != 0) return rc;
  // Null here is how a caller learns that parameters are absent, since the parameters string is
  // then left unchanged.
  if (parametersElement != nullptr) *parametersElement = cursor;
  if (cursor != nullptr && parameters != nullptr) rc = parameters->CopyFrom(*cursor);
  // cursor still stands on the second element, so a sibling after it is a third. The outputs are
  // already filled when this fails.
  if (rc == 0 && cursor != nullptr && cursor->NextSibling() != nullptr) rc = kDerMalformed;
  return rc;
}

DerElement* Child(const DerElement& element, int index) {
  DerElement* child = element.FirstChild();
  for (int i = 0; i < index && child != nullptr; ++i) child = child->NextSibling();
  return child;
}

int CheckBitString(const DerElement& element) {
  ByteString contents;
  const int rc = element.GetElement(0, contents);
  if (rc != 0) return rc;
  // A lone count byte must be 0: contents 00 are an empty bit string, while 03 claims unused bits
  // that no byte holds.
  if (contents.IsEmpty() || contents.Bytes()[0] > 7 || (contents.Length() == 1 && contents.Bytes()[0] != 0)) {
    return kDerMalformed;
  }
  return 0;
}

int ReadBitString(const DerElement& element, ByteString& bits) {
  int rc = CheckBitString(element);
  int count = 0;
  if (rc == 0) rc = element.GetBitString(0, bits, count);
  if (rc == 0 && count < 8 * bits.Length()) {
    const unsigned unused = static_cast<unsigned>(8 * bits.Length() - count);
    char& last = bits.MutableData()[bits.Length() - 1];
    // One byte with count 3 leaves 5 unused bits; 0xFF shifted by 5 ends in E0, so FF becomes E0.
    last = static_cast<char>(static_cast<uint8_t>(last) & (0xFFu << unused));
  }
  return rc;
}

int ReadOid(const DerElement* element, ByteString& out) {
  if (element == nullptr) return kDerElementMissing;
  if (element->Tag() != kTagOid) return kDerMalformed;
  return element->GetOid(0, out);
}

int ReadInteger(const DerElement* element, int32_t& out) {
  if (element == nullptr) return kDerElementMissing;
  if (element->Tag() != kTagInteger) return kDerMalformed;
  int64_t value = 0;
  const int rc = element->GetInteger(0, value);
  if (rc != 0) return rc;
  if (value < INT32_MIN || value > INT32_MAX) return kDerMalformed;
  out = static_cast<int32_t>(value);
  return 0;
}

int NextUnsigned(DerElement*& cursor, ByteString& magnitude) {
  DerElement* element = nullptr;
  const int rc = Next(cursor, kTagInteger, &element);
  // cursor has already moved on, even if this read fails.
  return rc != 0 ? rc : element->GetUnsignedInteger(0, magnitude);
}

int OctetStringBytes(const DerElement& element, uint8_t primitiveTag, ByteString& out) {
  out.Clear();
  if (element.Tag() == primitiveTag) return element.GetElement(0, out);
  // For primitiveTag 0x04 the constructed form is 0x24.
  if (element.Tag() != (primitiveTag | kConstructed)) return kDerMalformed;
  DerElement chunks;
  // An element without children is split into the local tree, because element is const; parent
  // then refers to whichever tree holds the chunks.
  int rc = element.FirstChild() != nullptr ? 0 : Split(element.Data(), element.Length(), chunks);
  const DerElement& parent = element.FirstChild() != nullptr ? element : chunks;
  ByteString chunk;
  for (const DerElement* part = parent.FirstChild(); rc == 0 && part != nullptr; part = part->NextSibling()) {
    // A nested constructed chunk (0x24) is refused too. On failure out may keep the chunks joined
    // so far.
    if (part->Tag() != kTagOctetString) return kDerMalformed;
    rc = part->GetElement(0, chunk);
    if (rc == 0) rc = out.AppendBytes(chunk.Data(), chunk.Length());
  }
  return rc;
}

}  // namespace velquor::der_tree

// Reading steps over DerElement trees that the certificate, key, PKCS#7 and
// PKCS#12 readers share: splitting, child access by tag, OIDs, integers and
// OCTET STRINGs that may come in constructed chunks.
#pragma once

#include <cstdint>

#include "foundation/der/der_element.h"
#include "foundation/strings/inline_string.h"

namespace velquor::der_tree {

// tree := the element at the bytes with its children, one level (Split) or
// every level (SplitAll). A negative length counts as 0. 0 or the tree's
// code (447, 446, 200).
int Split(const void* bytes, int32_t length, DerElement& tree);
int SplitAll(const void* bytes, int32_t length, DerElement& tree);
// Splits element into its children when it carries tag (a primitive
// element's contents are never taken for children). 446 for another tag,
// else the split's code.
int SplitTagged(DerElement& element, uint8_t tag);
// The next mandatory element of a SEQUENCE, which must carry tag: element :=
// cursor, cursor moves on. 447 when the list has ended, 446 for another tag.
int Next(DerElement*& cursor, uint8_t tag, DerElement** element);
// SEQUENCE { OBJECT IDENTIFIER, parameters OPTIONAL }, split: oid := the
// OID text and, when wanted, the parameters' complete encoding and their
// element (null when absent). 0, 446 (another tag, a third element) or 447.
int ReadAlgorithm(DerElement& identifier, ByteString& oid, ByteString* parameters, DerElement** parametersElement);
// The child at index of a split element, or null.
DerElement* Child(const DerElement& element, int index);
// magnitude := the contents of the next element of a SEQUENCE, which must
// be an INTEGER, with one leading 00 removed; cursor moves on. 447 when the
// list has ended, 446 for another tag.
int NextUnsigned(DerElement*& cursor, ByteString& magnitude);
// A BIT STRING's contents: the count of unused bits (0-7, 0 without bits)
// and the bits. 0 or 446.
int CheckBitString(const DerElement& element);
// bits := the value of a BIT STRING element: its contents after the
// unused-bits count, with the unused bits of the last byte cleared (they
// are no part of the value). 446 as CheckBitString.
int ReadBitString(const DerElement& element, ByteString& bits);
// out := the dotted text of an OBJECT IDENTIFIER element. 447 for null, 446
// for another tag, else the reader's code.
int ReadOid(const DerElement* element, ByteString& out);
// out := an INTEGER element that fits 32 bits. 447 for null, 446 for another
// tag or a value that does not fit.
int ReadInteger(const DerElement* element, int32_t& out);
// out := the octets of an OCTET STRING (or of an implicitly tagged one of
// primitiveTag): the contents of the primitive form, or the joined contents
// of the OCTET STRING chunks of the constructed form. 446 for another tag or
// chunk.
int OctetStringBytes(const DerElement& element, uint8_t primitiveTag, ByteString& out);

}  // namespace velquor::der_tree

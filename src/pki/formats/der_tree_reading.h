// Reading steps over DerElement trees that the PKCS#7 and PKCS#12 readers
// share: splitting, child access, OIDs, integers and OCTET STRINGs that may
// come in constructed chunks.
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
// The child at index of a split element, or null.
DerElement* Child(const DerElement& element, int index);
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

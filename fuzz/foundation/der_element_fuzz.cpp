// Parses arbitrary bytes as a BER element tree, reads every leaf with the DER
// getters and walks the input with DerBuffer's own readers.

#include <cstddef>
#include <cstdint>

#include "foundation/der/der_element.h"

using velquor::ByteString;
using velquor::DerBuffer;
using velquor::DerElement;

namespace {

void ReadLeaf(const DerElement& e) {
  ByteString out;
  int64_t value = 0;
  int bits = 0;
  uint8_t tag = 0;
  e.GetElement(0, out, &tag);
  e.GetInteger(0, value, &tag);
  e.GetOid(0, out, &tag);
  DerElement::OidDisplayName(out.CStr());
  e.GetBitString(0, out, bits, &tag);
  e.GetUnsignedInteger(0, out);
  e.GetElement(1, out, &tag);
}

// Visits the tree with an explicit stack (its depth is bounded by Parse).
void Walk(const DerElement& root) {
  const DerElement* stack[velquor::kDerMaxNestingDepth + 2];
  int top = 0;
  stack[0] = &root;
  while (top >= 0) {
    const DerElement* e = stack[top];
    if (e == nullptr) {
      --top;
      continue;
    }
    stack[top] = e == &root ? nullptr : e->NextSibling();
    ReadLeaf(*e);
    if (e->FirstChild() != nullptr && top + 1 < velquor::kDerMaxNestingDepth + 2) stack[++top] = e->FirstChild();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const int length = static_cast<int>(size);
  DerElement::IsSingleElement(data, length);
  for (int discard = 0; discard < 2; ++discard) {
    DerElement e;
    if (e.Assign(data, length) != 0) return 0;
    e.Parse(discard);
    Walk(e);
    // An explicit split of whatever the first element holds (OCTET STRINGs too).
    DerElement again;
    again.Assign(data, length);
    int consumed = 0;
    if (again.SplitChildren(discard, &consumed) == 0) Walk(again);
  }

  DerBuffer d;
  if (d.Assign(data, length) != 0) return 0;
  int32_t offset = 0;
  while (d.SkipElementAt(offset) == 0 && offset < length) {
    int32_t content = offset;
    d.ContentLengthAt(offset);
    d.SkipHeaderAt(content);
  }
  for (int index = 0; index < 4; ++index) {
    ByteString out;
    int64_t value = 0;
    int bits = 0;
    d.GetElement(index, out);
    d.GetInteger(index, value);
    d.GetOid(index, out);
    d.GetBitString(index, out, bits);
    d.GetUnsignedInteger(index, out);
  }
  DerBuffer first;
  while (d.TakeFirstElement(first) == 0 && d.StripHeader() == 0) {
  }
  return 0;
}

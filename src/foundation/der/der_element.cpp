// DerElement: BER element tree.

#include "foundation/der/der_element.h"

#include <new>

namespace velquor {

namespace {

constexpr uint8_t kConstructedFlag = 0x20;

// Where one element lies inside a byte range.
struct BerSpan {
  uint8_t tag;
  int32_t contentStart;
  int32_t contentEnd;
  int32_t end;
};

// Identifier and length octets of the element at pos, without following an
// indefinite content: contentEnd is -1 for the indefinite form. `eoc` is set
// for an end-of-contents marker (00 00). False when the header is malformed,
// runs past `limit`, or is an indefinite length on a primitive element.
bool DecodeShallow(const uint8_t* d, int32_t pos, int32_t limit, BerSpan* out, bool* eoc) {
  if (pos < 0 || limit - pos < 2) return false;
  const uint8_t id = d[pos];
  const uint8_t first = d[pos + 1];
  *eoc = false;
  if ((id & 0x1F) == 0x1F) return false;  // multi-byte tags are not supported
  out->tag = id;
  if (id == 0 && first == 0) {
    *eoc = true;
    out->contentStart = out->contentEnd = out->end = pos + 2;
    return true;
  }
  int64_t start = int64_t{pos} + 2;
  uint32_t length = first;
  if (first == 0x80) {
    if ((id & kConstructedFlag) == 0) return false;  // X.690: primitives are definite
    out->contentStart = static_cast<int32_t>(start);
    out->contentEnd = -1;
    return true;
  }
  if (first > 0x80) {
    const int k = first & 0x7F;
    if (k > 4 || start + k > limit) return false;
    length = 0;
    for (int i = 0; i < k; ++i) length = (length << 8) | d[start + i];
    if (length >= 0x80000000u) return false;
    start += k;
  }
  if (start + length > limit) return false;
  out->contentStart = static_cast<int32_t>(start);
  out->contentEnd = static_cast<int32_t>(start + length);
  out->end = out->contentEnd;
  return true;
}

// The whole element at pos within [pos, limit). An indefinite element's
// content is walked (iteratively) to its matching end-of-contents marker;
// indefinite elements nested deeper than kDerMaxNestingDepth fail.
bool DecodeBer(const uint8_t* d, int32_t pos, int32_t limit, BerSpan* out) {
  bool eoc = false;
  if (!DecodeShallow(d, pos, limit, out, &eoc)) return false;
  if (out->contentEnd >= 0) return true;
  int depth = 1;
  int32_t p = out->contentStart;
  for (;;) {
    BerSpan inner;
    if (!DecodeShallow(d, p, limit, &inner, &eoc)) return false;
    if (eoc) {
      if (--depth == 0) {
        out->contentEnd = p;
        out->end = p + 2;
        return true;
      }
      p += 2;
    } else if (inner.contentEnd < 0) {
      if (++depth > kDerMaxNestingDepth) return false;
      p = inner.contentStart;
    } else {
      p = inner.end;
    }
  }
}

}  // namespace

// Deletes a sibling chain and everything below it with constant stack and no
// extra memory: a node with a child is rotated under that child (the child's
// siblings become the node's children), a node without one is deleted.
void DerElement::ReleaseChain(DerElement* node) {
  while (node != nullptr) {
    if (node->first_child_ != nullptr) {
      DerElement* child = node->first_child_;
      node->first_child_ = child->next_sibling_;
      child->next_sibling_ = node;
      node = child;
    } else {
      DerElement* next = node->next_sibling_;
      node->next_sibling_ = nullptr;
      delete node;
      node = next;
    }
  }
}

DerElement::~DerElement() {
  DeleteChildren();
  // A sibling chain hanging off this element goes with it.
  DerElement* next = next_sibling_;
  next_sibling_ = nullptr;
  ReleaseChain(next);
}

void DerElement::DeleteChildren() {
  DerElement* node = first_child_;
  first_child_ = nullptr;
  child_count_ = 0;
  ReleaseChain(node);
}

int DerElement::SplitChildren(int discard, int* consumed) {
  const uint8_t* d = Bytes();
  BerSpan self;
  if (!DecodeBer(d, 0, Length(), &self)) return kDerElementMissing;
  tag_ = self.tag;
  if (consumed != nullptr) *consumed = self.end;
  if (self.contentStart == self.contentEnd) {
    DeleteChildren();
    return kOk;
  }
  BerSpan span;
  if (!DecodeBer(d, self.contentStart, self.contentEnd, &span)) return kDerElementMissing;

  DerElement* head = nullptr;
  DerElement* tail = nullptr;
  int32_t count = 0;
  int rc = kOk;
  int32_t pos = self.contentStart;
  for (;;) {
    DerElement* child = new (std::nothrow) DerElement();
    if (child == nullptr || child->Assign(d + pos, span.end - pos) != kOk) {
      delete child;
      ReleaseChain(head);
      return kOutOfMemory;
    }
    child->tag_ = span.tag;
    if (tail == nullptr) {
      head = child;
    } else {
      tail->next_sibling_ = child;
    }
    tail = child;
    ++count;
    pos = span.end;
    if (pos >= self.contentEnd) break;
    if (!DecodeBer(d, pos, self.contentEnd, &span)) {
      rc = kDerMalformed;
      break;
    }
  }
  DeleteChildren();
  first_child_ = head;
  child_count_ = count;
  if (rc != kOk) return rc;
  if (discard != 0) Clear();
  return kOk;
}

int DerElement::Parse(int discard) {
  if (IsEmpty()) return kOk;
  tag_ = Bytes()[0];
  if ((tag_ & kConstructedFlag) == 0) {
    // A primitive is a leaf, but its header must still fit the data: an
    // indefinite length is malformed, a length past the end is missing data.
    if (Length() >= 2 && Bytes()[1] == 0x80) return kDerMalformed;
    BerSpan self;
    if (!DecodeBer(Bytes(), 0, Length(), &self)) return kDerElementMissing;
    return kOk;
  }
  int rc = SplitChildren(discard, nullptr);
  if (rc != kOk) return rc;
  // pending[i] is the next element to visit at level i + 1 (this one is level 0).
  DerElement* pending[kDerMaxNestingDepth];
  int top = 0;
  pending[0] = first_child_;
  while (top >= 0) {
    DerElement* node = pending[top];
    if (node == nullptr) {
      --top;
      continue;
    }
    pending[top] = node->next_sibling_;
    if (node->IsEmpty()) continue;
    node->tag_ = node->Bytes()[0];
    if ((node->tag_ & kConstructedFlag) == 0) continue;
    rc = node->SplitChildren(discard, nullptr);
    if (rc != kOk) return rc;
    if (node->first_child_ == nullptr) continue;
    if (top + 2 > kDerMaxNestingDepth) return kDerMalformed;
    pending[++top] = node->first_child_;
  }
  return kOk;
}

bool DerElement::IsSingleElement(const void* bytes, int length) {
  if (bytes == nullptr || length < 2) return false;
  BerSpan span;
  return DecodeBer(static_cast<const uint8_t*>(bytes), 0, length, &span) && span.end == length;
}

}  // namespace velquor

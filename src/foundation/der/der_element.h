// DerElement: one encoded ASN.1 element parsed into a tree. Each element holds
// its own complete encoding (identifier, length and content) as a DerBuffer,
// its tag, and a singly linked list of children, one per element inside a
// constructed element's content. The children of a tree live in one arena of
// element blocks owned by the element that was split first; they are released
// together with it (or when it is split again), never one by one, and each
// thread keeps the emptied arena of a released tree (up to 512 KiB) for the
// next one. Unlike DerBuffer's readers the tree accepts BER indefinite
// lengths (constructed only; X.690 forbids them on primitives).
// Nesting is bounded by kDerMaxNestingDepth, both in the tree and inside one
// indefinite-length element, and the tree is released without recursion.
#pragma once

#include <cstdint>

#include "foundation/der/der_buffer.h"

namespace velquor {

// Deepest element level Parse builds (the held element is level 0) and the
// deepest nesting of indefinite-length elements one header decode follows.
constexpr int kDerMaxNestingDepth = 64;

class DerElement : public DerBuffer {
 public:
  DerElement() = default;
  DerElement(const DerElement&) = delete;
  DerElement& operator=(const DerElement&) = delete;
  virtual ~DerElement();

  // Splits the held element into children and every constructed child in
  // turn. discard != 0 empties the bytes of each element that got children.
  // 0 for empty bytes or a primitive element; 447 when the held element or a
  // first child cannot be decoded, 446 for a later child or nesting deeper
  // than kDerMaxNestingDepth, 200 out of memory. Children built before a
  // failure stay attached.
  virtual int Parse(int discard);

  // Decodes the held element's header, stores its tag, reports its total size
  // through `consumed` (may be null) and replaces the children by one child
  // per element of the content. With discard != 0 and at least one child the
  // own bytes are emptied. 0, 447 (header or first child), 446 (later child)
  // or 200 (the previous children are then kept).
  virtual int SplitChildren(int discard, int* consumed);

  // True when the bytes hold exactly one complete element and nothing after it.
  static bool IsSingleElement(const void* bytes, int length);

  // Display name of a dotted object identifier; the text itself when it is not
  // in the table, empty text for null.
  static const char* OidDisplayName(const char* dotted);

  uint8_t Tag() const { return tag_; }
  int32_t ChildCount() const { return child_count_; }
  DerElement* FirstChild() const { return first_child_; }
  DerElement* NextSibling() const { return next_sibling_; }

 private:
  class Arena;

  static void ClearChain(DerElement* node);
  void DeleteChildren();

  Arena* arena_ = nullptr;  // where this tree's children live
  bool owns_arena_ = false;
  uint8_t tag_ = 4;
  int32_t child_count_ = 0;
  DerElement* first_child_ = nullptr;
  DerElement* next_sibling_ = nullptr;
};

}  // namespace velquor

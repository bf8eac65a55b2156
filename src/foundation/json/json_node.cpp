// The arena and the node operations of the JSON document tree.
#include "foundation/json/json_node.h"

#include <cstring>

#include "foundation/core/memory.h"
#include "foundation/strings/text_utils.h"

namespace velquor {

namespace {
// Blocks double up to this size, so that a large tree takes its memory in
// few steps, and large released blocks are kept for the next tree
// (memory.h) instead of coming back from the system as fresh pages.
constexpr std::size_t kMaxBlock = std::size_t{16} << 20;
}

JsonArena::~JsonArena() {
  while (head_ != nullptr) {
    Block* next = head_->next;
    FreeBlock(head_, head_->size);
    head_ = next;
  }
}

void* JsonArena::AllocateSlow(std::size_t size) {
  std::size_t want = nextSize_;
  if (want < size + sizeof(Block)) want = size + sizeof(Block);
  Block* b = static_cast<Block*>(AllocateBlock(want));
  if (b == nullptr) return nullptr;
  // A large block is filled front to back: backed by large pages where the
  // system gives them, it takes a page fault for every 2 MB instead of every
  // 4 KB (a fresh tree of a large document is otherwise bound by them).
  AdviseLargeBuffer(b, want);
  b->size = want;
  b->next = head_;
  head_ = b;
  if (nextSize_ < kMaxBlock) nextSize_ *= 2;
  char* base = reinterpret_cast<char*>(b) + sizeof(Block);
  cursor_ = base + size;
  limit_ = reinterpret_cast<char*>(b) + want;
  return base;
}

void JsonArena::Clear() {
  if (head_ == nullptr) return;
  // Keep the newest block (the largest) so that parsing many small documents
  // in turn allocates nothing after the first.
  Block* keep = head_;
  Block* b = head_->next;
  while (b != nullptr) {
    Block* next = b->next;
    FreeBlock(b, b->size);
    b = next;
  }
  keep->next = nullptr;
  head_ = keep;
  cursor_ = reinterpret_cast<char*>(keep) + sizeof(Block);
  limit_ = reinterpret_cast<char*>(keep) + keep->size;
}

void JsonNode::AddChildAfter(JsonNode* after, JsonNode* child) {
  ++childCount;
  child->parent = this;
  if (firstChild != nullptr && after != nullptr) {
    child->prev = after;
    child->next = after->next;
    if (after->next != nullptr) {
      after->next->prev = child;
    } else {
      lastChild = child;
    }
    after->next = child;
  } else {
    child->prev = nullptr;
    child->next = firstChild;
    if (firstChild != nullptr) {
      firstChild->prev = child;
    } else {
      lastChild = child;
    }
    firstChild = child;
  }
}

void JsonNode::Unlink(JsonNode* child) {
  if (child->prev != nullptr) {
    child->prev->next = child->next;
  } else {
    firstChild = child->next;
  }
  if (child->next != nullptr) {
    child->next->prev = child->prev;
  } else {
    lastChild = child->prev;
  }
  child->prev = child->next = nullptr;
  child->parent = nullptr;
  --childCount;
}

JsonNode* JsonNode::FindChildByName(const char* text) const {
  for (JsonNode* c = firstChild; c != nullptr; c = c->next) {
    if (NameMatches(c, text)) return c;
  }
  return nullptr;
}

bool NameMatches(const JsonNode* node, const char* text) {
  if (text == nullptr || text[0] == 0 || (text[0] == '*' && text[1] == 0)) return true;
  return CompareNoCase(node->name.data, text) == 0;
}

void MarkModifiedUpward(JsonNode* node) {
  for (; node != nullptr; node = node->parent) node->modified = 1;
}

void MarkSubtreeModified(JsonNode* node) {
  if (node == nullptr) return;
  // Pre-order walk over the links; no recursion, so any depth is fine.
  JsonNode* n = node->firstChild;
  while (n != nullptr) {
    n->modified = 1;
    if (n->firstChild != nullptr) {
      n = n->firstChild;
      continue;
    }
    while (n != node && n->next == nullptr) n = n->parent;
    if (n == node) break;
    n = n->next;
  }
}

void JsonDocument::Release(JsonNode* subtree) {
  // Moves every node of the subtree to the free list, leaves first.
  JsonNode* n = subtree;
  for (;;) {
    while (n->firstChild != nullptr) n = n->firstChild;
    JsonNode* parent = n->parent;
    JsonNode* next = n->next;
    bool last = (n == subtree);
    n->next = freeList_;
    freeList_ = n;
    if (last) return;
    if (parent != nullptr) parent->firstChild = next;
    n = next != nullptr ? next : parent;
  }
}

void JsonDocument::RemoveChild(JsonNode* parent, JsonNode* child) {
  if (child == nullptr) return;
  if (parent != nullptr) parent->Unlink(child);
  Release(child);
}

void JsonDocument::DeleteChildren(JsonNode* node) {
  JsonNode* c = node->firstChild;
  while (c != nullptr) {
    JsonNode* next = c->next;
    c->parent = nullptr;
    c->next = nullptr;
    Release(c);
    c = next;
  }
  node->firstChild = node->lastChild = nullptr;
  node->childCount = 0;
}

}  // namespace velquor

// The arena and the node operations of the JSON document tree.
#include "foundation/json/json_node.h"

#include <algorithm>
#include <cstring>

#include "foundation/core/memory.h"
#include "foundation/core/process_flags.h"
#include "foundation/strings/text_utils.h"

namespace velquor {

namespace {
// Blocks double up to this size, so that a large tree takes its memory in
// few steps.
constexpr std::size_t kMaxBlock = std::size_t{16} << 20;
// The first block of a tree sized from its document: the tree of most
// documents is within four times their size (about 100 bytes a value and
// the value texts), and the block stays one that is kept for reuse.
constexpr std::size_t kExpectedTreeFactor = 4;
constexpr std::size_t kMaxExpectedBlock = kKeptBlockMaximum;

// Releases a block of which the first `used` bytes were written: those are
// wiped first when ZeroMemory asks for it (the tree's texts, a key's members
// among them).
void ReleaseBlock(void* block, std::size_t size, std::size_t used) {
  if (ZeroMemoryFlag() != 0) SecureZero(block, used);
  FreeLargeBlock(block, size);
}
}  // namespace

JsonArena::~JsonArena() {
  for (Block* b = head_; b != nullptr;) {
    Block* next = b->next;
    ReleaseBlock(b, b->size, b == head_ ? static_cast<std::size_t>(cursor_ - reinterpret_cast<char*>(b)) : b->size);
    b = next;
  }
}

void* JsonArena::AllocateSlow(std::size_t size) {
  std::size_t want = nextSize_;
  if (want < size + sizeof(Block)) want = size + sizeof(Block);
  std::size_t granted = 0;
  Block* b = static_cast<Block*>(AllocateLargeBlock(want, &granted));
  if (b == nullptr) return nullptr;
  // No large pages are asked for: where the system compacts memory to give
  // them, a fault can wait for many milliseconds, longer than the parse.
  b->size = granted;
  b->next = head_;
  head_ = b;
  nextSize_ = std::min(want * 2, kMaxBlock);
  char* base = reinterpret_cast<char*>(b) + sizeof(Block);
  cursor_ = base + size;
  limit_ = reinterpret_cast<char*>(b) + granted;
  return base;
}

void JsonArena::Expect(std::size_t bytes) {
  std::size_t want = bytes * kExpectedTreeFactor + (std::size_t{64} << 10);
  if (bytes > kMaxExpectedBlock / kExpectedTreeFactor) want = kMaxExpectedBlock;
  // A block kept from the last tree that holds it already serves.
  if (head_ != nullptr && static_cast<std::size_t>(limit_ - cursor_) >= want / 2) return;
  if (want > nextSize_) nextSize_ = want;
}

void JsonArena::Clear() {
  if (head_ == nullptr) return;
  // Keep the newest block (the largest) so that parsing many small documents
  // in turn allocates nothing after the first.
  Block* keep = head_;
  Block* b = head_->next;
  while (b != nullptr) {
    Block* next = b->next;
    ReleaseBlock(b, b->size, b->size);
    b = next;
  }
  char* base = reinterpret_cast<char*>(keep) + sizeof(Block);
  if (ZeroMemoryFlag() != 0) SecureZero(base, static_cast<std::size_t>(cursor_ - base));
  keep->next = nullptr;
  head_ = keep;
  cursor_ = base;
  limit_ = reinterpret_cast<char*>(keep) + keep->size;
}

void JsonNode::AddChildAfter(JsonNode* after, JsonNode* child) {
  ++childCount;
  child->parent = this;
  child->depth = ChildDepth();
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

namespace {
// Calls visit(n) for every descendant of node, parents before their
// children: a walk over the links, without recursion, so any depth is fine.
template <class Visit>
void ForEachDescendant(JsonNode* node, Visit visit) {
  if (node == nullptr) return;
  JsonNode* n = node->firstChild;
  while (n != nullptr) {
    visit(n);
    if (n->firstChild != nullptr) {
      n = n->firstChild;
      continue;
    }
    while (n != node && n->next == nullptr) n = n->parent;
    if (n == node) break;
    n = n->next;
  }
}
}  // namespace

void SetSubtreeDepth(JsonNode* node) {
  ForEachDescendant(node, [](JsonNode* n) { n->depth = n->parent->ChildDepth(); });
}

void MarkSubtreeModified(JsonNode* node) {
  ForEachDescendant(node, [](JsonNode* n) { n->modified = 1; });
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

// The arena and the block operations of the JSON document tree.
#include "foundation/json/json_node.h"

#include <algorithm>
#include <cstring>

#include "foundation/core/memory.h"
#include "foundation/core/process_flags.h"

namespace velquor {

namespace {
// Blocks double up to this size, so that a large tree takes its memory in
// few steps; a place is referred to in a block's first 64 MiB.
constexpr std::size_t kMaxBlock = std::size_t{64} << 20;
// The first block of a tree sized from its document: the tree of most kept
// documents is within twice their size (16 bytes an element, 24 a
// container, texts read in place), and the block stays one that is kept for
// reuse.
constexpr std::size_t kExpectedTreeFactor = 2;
constexpr std::size_t kMaxExpectedBlock = kKeptBlockMaximum;

// Releases a block of which the first `used` bytes were written: those are
// wiped first when ZeroMemory asks for it (the tree's texts, a key's members
// among them).
void ReleaseBlock(void* block, std::size_t size, std::size_t used) {
  if (ZeroMemoryFlag() != 0) SecureZero(block, used);
  FreeLargeBlock(block, size);
}

// The table of an arena's blocks goes back wiped when ZeroMemory asks for
// it, as their contents do.
template <class Block>
void ReleaseTable(Block* table, int size) {
  if (table == nullptr) return;
  if (ZeroMemoryFlag() != 0) SecureZero(table, sizeof(Block) * static_cast<std::size_t>(size));
  FreeBlock(table, sizeof(Block) * static_cast<std::size_t>(size));
}

// The capacity class of a block: its capacity's highest bit.
int ClassOf(uint32_t capacity) { return 31 - __builtin_clz(capacity); }
}  // namespace

JsonArena::~JsonArena() {
  for (int i = 0; i < count_; ++i) {
    const Block& b = blocks_[i];
    ReleaseBlock(b.base, b.size, i == count_ - 1 ? static_cast<std::size_t>(cursor_ - b.base) : b.size);
  }
  ReleaseTable(blocks_, tableSize_);
}

void JsonArena::PrepareAhead() {
  // A stretch at a time: a few system calls for a tree of megabytes, and at
  // most a stretch backed beyond what the tree uses.
  constexpr std::size_t kStretch = std::size_t{256} << 10;
  char* to = cursor_ + kStretch < limit_ ? cursor_ + kStretch : limit_;
  PrepareForWriting(prepared_, static_cast<std::size_t>(to - prepared_));
  prepared_ = to;
}

void JsonArena::ReserveNoText() {
  // kJsonNoText reads as an empty record: eight zero bytes and a NUL.
  std::memset(cursor_, 0, 16);
  cursor_ += 16;
}

void* JsonArena::AllocateSlow(std::size_t size, uint32_t& ref) {
  if (count_ == kMaxBlocks) return nullptr;
  if (count_ == tableSize_) {
    const int size = tableSize_ == 0 ? 8 : tableSize_ * 2;
    auto* table = static_cast<Block*>(AllocateBlock(sizeof(Block) * static_cast<std::size_t>(size)));
    if (table == nullptr) return nullptr;
    if (count_ > 0) std::memcpy(table, blocks_, sizeof(Block) * static_cast<std::size_t>(count_));
    ReleaseTable(blocks_, tableSize_);
    blocks_ = table;
    tableSize_ = size;
  }
  const std::size_t reserved = count_ == 0 ? 16 : 0;
  const std::size_t want = std::max(nextSize_, size + reserved);
  std::size_t granted = 0;
  bool kept = false;
  char* base = static_cast<char*>(AllocateLargeBlock(want, &granted, &kept));
  if (base == nullptr) return nullptr;
  // No large pages are asked for: where the system compacts memory to give
  // them, a fault can wait for many milliseconds, longer than the parse.
  blocks_[count_++] = Block{base, granted};
  nextSize_ = std::min(want * 2, kMaxBlock);
  cursor_ = base;
  // Places past the first 64 MiB cannot be referred to.
  limit_ = base + std::min(granted, kMaxBlock);
  // Blocks from the heap (below the kept size) fault in as they are, and a
  // kept one has its pages.
  prepared_ = granted >= kKeptBlockMinimum && !kept ? base : limit_;
  if (reserved != 0) ReserveNoText();
  if (static_cast<std::size_t>(limit_ - cursor_) >= size) return Allocate(size, ref);
  // A place larger than that has the block to itself.
  char* p = cursor_;
  ref = kJsonArenaRef | static_cast<uint32_t>(count_ - 1) << kOffsetBits | static_cast<uint32_t>((p - base) >> 3);
  cursor_ = limit_ = prepared_ = p + size;
  return p;
}

void JsonArena::Expect(std::size_t bytes) {
  std::size_t want = bytes * kExpectedTreeFactor + (std::size_t{64} << 10);
  if (bytes > kMaxExpectedBlock / kExpectedTreeFactor) want = kMaxExpectedBlock;
  // A block kept from the last tree that holds it already serves.
  if (count_ > 0 && static_cast<std::size_t>(limit_ - cursor_) >= want / 2) return;
  if (want > nextSize_) nextSize_ = want;
}

void JsonArena::Clear() {
  if (count_ == 0) return;
  // Keep the newest block (the largest) so that parsing many small documents
  // in turn allocates nothing after the first.
  for (int i = 0; i + 1 < count_; ++i) ReleaseBlock(blocks_[i].base, blocks_[i].size, blocks_[i].size);
  Block keep = blocks_[count_ - 1];
  if (ZeroMemoryFlag() != 0) SecureZero(keep.base, static_cast<std::size_t>(cursor_ - keep.base));
  blocks_[0] = keep;
  count_ = 1;
  cursor_ = keep.base;
  limit_ = keep.base + std::min(keep.size, kMaxBlock);
  // prepared_ stays: the kept block is the one it was kept for.
  ReserveNoText();
}

// ---- Blocks ---------------------------------------------------------------

uint32_t JsonArena::RefOf(const void* place) const {
  const char* p = static_cast<const char*>(place);
  for (int i = 0; i < count_; ++i) {
    const Block& b = blocks_[i];
    if (p >= b.base && p < b.base + std::min(b.size, kMaxBlock)) {
      return kJsonArenaRef | static_cast<uint32_t>(i) << kOffsetBits | static_cast<uint32_t>((p - b.base) >> 3);
    }
  }
  return 0;
}

JsonBlock* JsonDocument::NewBlock(uint32_t capacity, uint32_t& ref, bool exact) {
  if (capacity == 0) capacity = 1;
  if (capacity > JsonNode::kMaxChildren) return nullptr;
  if (!exact) {
    // Room to grow by doubling, from a free block of the class when there is one.
    capacity = capacity <= 1 ? 1 : 1u << (32 - __builtin_clz(capacity - 1));
    const int cls = ClassOf(capacity);
    if (freeBlocks_[cls] != 0) {
      ref = freeBlocks_[cls];
      JsonBlock* b = BlockAt(ref);
      freeBlocks_[cls] = b->nextFree;
      b->parent = nullptr;
      b->valueStart = -1;
      return b;
    }
  }
  auto* b = static_cast<JsonBlock*>(
      arena.Allocate(sizeof(JsonBlock) + static_cast<std::size_t>(capacity) * sizeof(JsonNode), ref));
  if (b == nullptr) return nullptr;
  b->parent = nullptr;
  b->valueStart = -1;
  b->end = -1;
  if (!exact) b->SetCapacity(capacity);
  return b;
}

void JsonDocument::FreeBlock(JsonBlock* block, uint32_t ref, uint32_t capacity) {
  if (ref == 0 || capacity == 0) return;
  const int cls = ClassOf(capacity);
  block->SetCapacity(capacity);
  block->nextFree = freeBlocks_[cls];
  freeBlocks_[cls] = ref;
}

JsonNode* JsonDocument::NewAlone(const JsonNode& node, int32_t start) {
  uint32_t ref = 0;
  JsonBlock* b = NewBlock(1, ref, false);
  if (b == nullptr) return nullptr;
  b->valueStart = start - 1;
  Place(b->Nodes(), node, 0);
  return b->Nodes();
}

void JsonDocument::FreeSubtree(const JsonNode* owner) {
  // Depth first over the blocks, by their parent links (no list of them,
  // whatever the depth): a block is freed once every block below its nodes
  // is, and the walk goes on after its node in the block above.
  const JsonNode* o = owner;
  uint32_t i = 0;
  for (;;) {
    JsonBlock* b = BlockAt(o->text);
    JsonNode* nodes = b->Nodes();
    while (i < o->length && !nodes[i].HasBlock()) ++i;
    if (i < o->length) {
      o = &nodes[i];
      i = 0;
      continue;
    }
    FreeBlock(b, o->text, b->Capacity(o->length));
    if (o == owner) return;
    i = static_cast<uint32_t>(o->Index()) + 1;
    o = o->Parent();
  }
}

JsonNode* JsonDocument::InsertChild(JsonNode* parent, uint32_t at, const JsonNode& node) {
  const uint32_t count = static_cast<uint32_t>(parent->ChildCount());
  if (count >= JsonNode::kMaxChildren || at > count) return nullptr;
  JsonBlock* b = count > 0 ? BlockAt(parent->text) : nullptr;
  JsonNode* nodes;
  if (b == nullptr || b->Capacity(count) < count + 1) {
    uint32_t ref = 0;
    JsonBlock* grown = NewBlock(count + 1, ref, false);
    if (grown == nullptr) return nullptr;
    grown->parent = parent;
    grown->valueStart = b != nullptr ? b->valueStart : static_cast<int32_t>(parent->text);
    nodes = grown->Nodes();
    if (b != nullptr) {
      JsonNode* old = b->Nodes();
      for (uint32_t k = 0; k < count; ++k) Place(&nodes[k < at ? k : k + 1], old[k], k < at ? k : k + 1);
      FreeBlock(b, parent->text, b->Capacity(count));
    }
    parent->text = ref;
  } else {
    nodes = b->Nodes();
    for (uint32_t k = count; k > at; --k) Place(&nodes[k], nodes[k - 1], k);
  }
  Place(&nodes[at], node, at);
  parent->length = count + 1;
  return &nodes[at];
}

void JsonDocument::RemoveChild(JsonNode* parent, uint32_t at) {
  const uint32_t count = static_cast<uint32_t>(parent->ChildCount());
  if (at >= count) return;
  JsonBlock* b = BlockAt(parent->text);
  JsonNode* nodes = b->Nodes();
  if (nodes[at].HasBlock()) FreeSubtree(&nodes[at]);
  for (uint32_t k = at; k + 1 < count; ++k) Place(&nodes[k], nodes[k + 1], k);
  parent->length = count - 1;
  if (count == 1) {
    // An empty container keeps the place of its bracket in place of a block.
    const uint32_t ref = parent->text;
    parent->text = static_cast<uint32_t>(b->valueStart);
    FreeBlock(b, ref, b->Capacity(count));
  }
}

void JsonDocument::DeleteChildren(JsonNode* node) {
  if (!node->HasBlock()) return;
  const int32_t bracket = BlockAt(node->text)->valueStart;
  FreeSubtree(node);
  node->text = static_cast<uint32_t>(bracket);
  node->length = 0;
}

// ---- Text records -----------------------------------------------------------

namespace {
// Record: two int32 fields, the text, a NUL.
char* NewRecord(JsonArena& arena, int32_t length, int32_t a, int32_t b, uint32_t& ref) {
  if (length < 0 || length > INT32_MAX - 16) return nullptr;
  char* r = static_cast<char*>(arena.Allocate(static_cast<std::size_t>(length) + 9, ref));
  if (r == nullptr) return nullptr;
  std::memcpy(r, &a, 4);
  std::memcpy(r + 4, &b, 4);
  r[8 + length] = 0;
  return r + 8;
}
}  // namespace

char* JsonDocument::NewValueSpace(int32_t length, int32_t valueStart, int32_t end, uint32_t& ref) {
  return NewRecord(arena, length, valueStart, end, ref);
}

bool JsonDocument::NewValueText(const char* data, int32_t length, int32_t valueStart, int32_t end, uint32_t& ref) {
  char* p = NewRecord(arena, length, valueStart, end, ref);
  if (p == nullptr) return false;
  if (length > 0) std::memcpy(p, data, static_cast<std::size_t>(length));
  return true;
}

char* JsonDocument::NewNameSpace(int32_t length, int32_t position, uint32_t& ref) {
  return NewRecord(arena, length, length, position, ref);
}

bool JsonDocument::NewNameText(const char* data, int32_t length, int32_t position, uint32_t& ref) {
  char* p = NewRecord(arena, length, length, position, ref);
  if (p == nullptr) return false;
  if (length > 0) std::memcpy(p, data, static_cast<std::size_t>(length));
  return true;
}

}  // namespace velquor

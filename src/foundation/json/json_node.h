// The JSON document tree: a 16-byte JsonNode per element, the children of
// an object or array side by side in one JsonBlock, the texts read where
// they lie in the parsed document or, when they had to be changed (escapes
// decoded, a text set by editing, a document not kept whole), in a record
// of the document's arena.
//
// So a child is reached by its index in constant time, a node finds its
// parent through the block that holds it (its index says where the block
// begins), and a tree of a kept document costs about 16 bytes an element
// and 24 a container with children, without a copy of its texts. Building
// a tree costs no heap call per node and releasing it one per arena block
// (no walk over the tree, whatever its depth). Blocks of removed or grown
// children go to the document's free lists and serve later edits; texts
// replaced by editing stay in the arena until the document is cleared.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velquor {

// Element type codes shared by the parser, the tree, the paths and the writer.
enum JsonType : int32_t {
  kJsonObject = 0,
  kJsonArray = 1,
  kJsonString = 2,
  kJsonNumber = 3,
  kJsonBoolean = 4,
  kJsonNull = 5,
};

// A text of the tree: length bytes at data, not NUL-terminated in general
// (a text read in place is followed by the document's next byte).
struct JsonTextView {
  const char* data = "";
  int32_t length = 0;
};

// References to the tree's texts and blocks, 32 bits each: an offset into
// the document's text, or, with kJsonArenaRef, a place in the arena.
inline constexpr uint32_t kJsonArenaRef = 0x80000000u;
// No text (an array item's name, a scalar root's): the arena's first bytes,
// never handed out.
inline constexpr uint32_t kJsonNoText = kJsonArenaRef;

struct JsonBlock;

struct JsonNode {
  // A scalar's text; for a container with children the arena reference of
  // their block; for an empty one the offset of its opening bracket.
  uint32_t text;
  uint32_t length;  // the text's bytes, or the container's children
  uint32_t name;    // the member name's text; kJsonNoText for items and the scalar root
  uint32_t bits;    // index in the parent's block, type, modified, path suffix

  static constexpr int kIndexBits = 26;
  // Children of one object or array: the index takes 26 bits.
  static constexpr uint32_t kMaxChildren = 1u << kIndexBits;
  static constexpr uint32_t kIndexMask = kMaxChildren - 1;
  static constexpr uint32_t kModifiedBit = 1u << 29;

  int Type() const { return static_cast<int>((bits >> kIndexBits) & 7); }
  bool IsContainer() const { return Type() <= kJsonArray; }
  int ChildCount() const { return IsContainer() ? static_cast<int>(length) : 0; }
  bool HasBlock() const { return IsContainer() && length > 0; }
  int Index() const { return static_cast<int>(bits & kIndexMask); }
  bool Modified() const { return (bits & kModifiedBit) != 0; }
  // The "[n]" the last positional path step that reached the node left:
  // 0 none, 1 counting from 1 (XPath), 2 counting from 0 (JSONPath).
  int PathSuffix() const { return static_cast<int>(bits >> 30); }

  void SetType(int type) { bits = (bits & ~(7u << kIndexBits)) | (static_cast<uint32_t>(type) & 7) << kIndexBits; }
  void SetIndex(uint32_t index) { bits = (bits & ~kIndexMask) | index; }
  void SetModified() { bits |= kModifiedBit; }
  void SetPathSuffix(int suffix) { bits = (bits & 0x3FFFFFFFu) | static_cast<uint32_t>(suffix) << 30; }

  // The block that holds the node, and its parent (NULL for the root and a
  // node built apart). Only for nodes of the tree (not of the parse stack).
  JsonBlock* HoldingBlock() const;
  JsonNode* Parent() const;
  // The siblings before and after it; NULL at either end.
  JsonNode* PrevSibling() const;
  JsonNode* NextSibling() const;

  // A node of the given type and texts, index 0.
  static JsonNode Make(int type, uint32_t text, uint32_t length, uint32_t name) {
    JsonNode n{text, length, name, 0};
    n.SetType(type);
    return n;
  }
};
static_assert(sizeof(JsonNode) == 16, "JsonNode grew past 16 bytes");

// The children of one container, or a root or a node built apart alone.
struct JsonBlock {
  union {
    JsonNode* parent;   // the container; NULL for the root's block and a node built apart
    uint32_t nextFree;  // on a free list: the next free block's reference (0 none)
  };
  int32_t valueStart;  // the container's opening bracket (a root's block: its first byte, less one)
  // The byte after the container's closing bracket; -1 in a block that
  // editing made to size; in a block with room to grow (or free), minus
  // its capacity less one.
  int32_t end;
  JsonNode* Nodes() { return reinterpret_cast<JsonNode*>(this + 1); }
  // The nodes there is room for, given the count of those it holds.
  uint32_t Capacity(uint32_t count) const { return end <= -2 ? static_cast<uint32_t>(-(end + 1)) : count; }
  void SetCapacity(uint32_t capacity) { end = -static_cast<int32_t>(capacity) - 1; }
};
static_assert(sizeof(JsonBlock) == 16, "JsonBlock grew");

inline JsonBlock* JsonNode::HoldingBlock() const {
  return reinterpret_cast<JsonBlock*>(const_cast<JsonNode*>(this - Index())) - 1;
}
inline JsonNode* JsonNode::Parent() const { return HoldingBlock()->parent; }
inline JsonNode* JsonNode::PrevSibling() const {
  return Index() > 0 && Parent() != nullptr ? const_cast<JsonNode*>(this - 1) : nullptr;
}
inline JsonNode* JsonNode::NextSibling() const {
  const JsonNode* parent = Parent();
  return parent != nullptr && static_cast<uint32_t>(Index()) + 1 < parent->length ? const_cast<JsonNode*>(this + 1)
                                                                                   : nullptr;
}

// Bump allocator in blocks taken from AllocateLargeBlock (memory.h): the
// large ones of a released tree are kept for the next tree of about its
// size, in this process, instead of going back to the system. Each place
// handed out has a 32-bit reference (kJsonArenaRef, the block's number and
// the place's offset in 8-byte units): at most 256 blocks, each referred to
// in its first 64 MiB.
class JsonArena {
 public:
  JsonArena() = default;
  JsonArena(const JsonArena&) = delete;
  JsonArena& operator=(const JsonArena&) = delete;
  ~JsonArena();

  // size bytes aligned to 8 and their reference; NULL when memory runs out
  // (or the references do).
  void* Allocate(std::size_t size, uint32_t& ref) {
    size = (size + 7) & ~static_cast<std::size_t>(7);
    if (static_cast<std::size_t>(limit_ - cursor_) >= size) {
      char* p = cursor_;
      ref = kJsonArenaRef | static_cast<uint32_t>(count_ - 1) << kOffsetBits |
            static_cast<uint32_t>((p - blocks_[count_ - 1].base) >> 3);
      cursor_ += size;
      if (cursor_ > prepared_) PrepareAhead();
      return p;
    }
    return AllocateSlow(size, ref);
  }
  // As Allocate, when the block has `room` bytes (at least size) from the
  // place on, which the caller may write (a short copy in whole moves);
  // NULL when it has not.
  void* AllocateInRoom(std::size_t size, std::size_t room, uint32_t& ref) {
    if (static_cast<std::size_t>(limit_ - cursor_) < room) return nullptr;
    return Allocate(size, ref);
  }
  char* At(uint32_t ref) const {
    return blocks_[(ref >> kOffsetBits) & 0xFF].base + (static_cast<std::size_t>(ref & kOffsetMask) << 3);
  }
  // The reference of a place the arena handed out (found among its blocks).
  uint32_t RefOf(const void* place) const;
  // Releases every block but the last, largest one, which is kept for reuse.
  void Clear();
  // The tree of a document of about `bytes` bytes comes next: the next block
  // is sized for it, so that it takes one block instead of a series of
  // doubling ones.
  void Expect(std::size_t bytes);

 private:
  static constexpr int kOffsetBits = 23;
  static constexpr uint32_t kOffsetMask = (1u << kOffsetBits) - 1;
  static constexpr int kMaxBlocks = 256;
  struct Block {
    char* base;
    std::size_t size;
  };
  void* AllocateSlow(std::size_t size, uint32_t& ref);
  // A large block is backed by memory a stretch ahead of the cursor at a
  // time (PrepareForWriting), rather than one page fault per page.
  void PrepareAhead();
  // The first bytes of block 0 are the reference kJsonNoText.
  void ReserveNoText();

  Block* blocks_ = nullptr;  // room for tableSize_ of them
  int count_ = 0;
  int tableSize_ = 0;
  char* cursor_ = nullptr;
  char* limit_ = nullptr;
  char* prepared_ = nullptr;  // the end of the current block's part backed so far
  std::size_t nextSize_ = 16 * 1024;
};

// The arena, the free blocks and the block operations of one tree.
class JsonDocument {
 public:
  JsonBlock* BlockAt(uint32_t ref) const { return reinterpret_cast<JsonBlock*>(arena.At(ref)); }
  // The children of a container (NULL without any).
  JsonNode* Children(const JsonNode* n) const { return n->HasBlock() ? BlockAt(n->text)->Nodes() : nullptr; }

  // A block for capacity nodes, its header set (parent NULL); NULL when
  // memory runs out. Exact: a parse's block, sized as it stays.
  JsonBlock* NewBlock(uint32_t capacity, uint32_t& ref, bool exact);
  // A node alone in a block of its own (a root, or built apart).
  JsonNode* NewAlone(const JsonNode& node, int32_t start);
  // Copies node to `to` at index, and points the block of its children
  // (if any) at its new place.
  void Place(JsonNode* to, const JsonNode& node, uint32_t index) {
    *to = node;
    to->SetIndex(index);
    if (to->HasBlock()) BlockAt(to->text)->parent = to;
  }
  // Links a copy of node as parent's child at index `at` (0..count): the
  // later children move up one, the block grows when full. The new child,
  // or NULL when memory runs out or the container is full. Every node of
  // the block may move.
  JsonNode* InsertChild(JsonNode* parent, uint32_t at, const JsonNode& node);
  // Unlinks parent's child at index `at` and frees its subtree's blocks;
  // the later children move down one.
  void RemoveChild(JsonNode* parent, uint32_t at);
  // Frees the children of node; its count becomes 0.
  void DeleteChildren(JsonNode* node);
  // Frees the block that holds a node built apart (the blocks below it
  // stay: another node has taken them over).
  void FreeAlone(JsonNode* node) {
    JsonBlock* b = node->HoldingBlock();
    FreeBlock(b, arena.RefOf(b), 1);
  }
  // Frees the children block of a container and every block below its
  // nodes (iteratively).
  void FreeSubtree(const JsonNode* owner);

  // A record of a value text (its document positions before it): the text
  // copied and NUL-terminated, or room for length bytes to write (and the
  // NUL after them). false / NULL when memory runs out.
  bool NewValueText(const char* data, int32_t length, int32_t valueStart, int32_t end, uint32_t& ref);
  char* NewValueSpace(int32_t length, int32_t valueStart, int32_t end, uint32_t& ref);
  // The same for a name, whose record holds its length and the place of its
  // first byte in the document (-1 for a name set by editing).
  bool NewNameText(const char* data, int32_t length, int32_t position, uint32_t& ref);
  char* NewNameSpace(int32_t length, int32_t position, uint32_t& ref);
  // The same for a text of up to 31 bytes of a source with `readable`
  // bytes from data on: one or two 16-byte moves when the source and the
  // arena have room for them, else as NewValueText and NewNameText.
  bool NewShortValueText(const char* data, int32_t length, std::ptrdiff_t readable, int32_t valueStart, int32_t end,
                         uint32_t& ref) {
    return NewShortRecord(data, length, readable, valueStart, end, ref) ||
           NewValueText(data, length, valueStart, end, ref);
  }
  bool NewShortNameText(const char* data, int32_t length, std::ptrdiff_t readable, int32_t position, uint32_t& ref) {
    return NewShortRecord(data, length, readable, length, position, ref) || NewNameText(data, length, position, ref);
  }
  // The text of a record.
  static const char* RecordText(const char* record) { return record + 8; }
  static int32_t RecordField(const char* record, int i) {
    int32_t v;
    __builtin_memcpy(&v, record + 4 * i, 4);
    return v;
  }

  // Releases the whole tree.
  void Clear() {
    arena.Clear();
    for (uint32_t& head : freeBlocks_) head = 0;
  }

  JsonArena arena;

 private:
  static constexpr int kFreeClasses = JsonNode::kIndexBits + 1;
  // By capacity class (the capacity's highest bit): the first free block's
  // reference, 0 for none.
  uint32_t freeBlocks_[kFreeClasses] = {};
  void FreeBlock(JsonBlock* block, uint32_t ref, uint32_t capacity);
  bool NewShortRecord(const char* data, int32_t length, std::ptrdiff_t readable, int32_t a, int32_t b, uint32_t& ref) {
    if (length >= 32 || readable < 32) return false;
    auto* r = static_cast<char*>(arena.AllocateInRoom(9 + static_cast<std::size_t>(length), 40, ref));
    if (r == nullptr) return false;
    __builtin_memcpy(r, &a, 4);
    __builtin_memcpy(r + 4, &b, 4);
    __builtin_memcpy(r + 8, data, 16);
    if (length >= 16) __builtin_memcpy(r + 24, data + 16, 16);
    r[8 + length] = 0;
    return true;
  }
};

}  // namespace velquor

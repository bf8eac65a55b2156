// The JSON document tree: JsonNode elements carved from a JsonArena.
//
// Nodes and their texts live in the arena of the document that holds them, so
// building a tree costs no heap call per node and releasing it costs one call
// per arena block (no walk over the tree, whatever its depth). Removed nodes
// go to the document's free list and are reused by later insertions; texts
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

// A NUL-terminated text of known length, owned by an arena or static.
struct JsonText {
  const char* data = "";
  int32_t length = 0;
};

// Bump allocator in blocks taken from AllocateLargeBlock (memory.h): the
// large ones of a released tree are kept for the next tree of about their
// size, in this process, instead of going back to the system.
class JsonArena {
 public:
  JsonArena() = default;
  JsonArena(const JsonArena&) = delete;
  JsonArena& operator=(const JsonArena&) = delete;
  ~JsonArena();

  // size bytes aligned to 8; NULL when memory runs out.
  void* Allocate(std::size_t size) {
    size = (size + 7) & ~static_cast<std::size_t>(7);
    if (static_cast<std::size_t>(limit_ - cursor_) >= size) {
      char* p = cursor_;
      cursor_ += size;
      return p;
    }
    return AllocateSlow(size);
  }
  // A NUL-terminated copy of length bytes; false when memory runs out.
  bool CopyText(const char* data, int32_t length, JsonText& out) {
    if (length <= 0) {
      out = JsonText{};
      return true;
    }
    char* p = static_cast<char*>(Allocate(static_cast<std::size_t>(length) + 1));
    if (p == nullptr) return false;
    if (length <= 16) {
      for (int32_t i = 0; i < length; ++i) p[i] = data[i];
    } else {
      __builtin_memcpy(p, data, static_cast<std::size_t>(length));
    }
    p[length] = 0;
    out.data = p;
    out.length = length;
    return true;
  }
  // The same for a text of up to 31 bytes whose source has readable bytes
  // from data on: one 16-byte move (a length below 16, 16 readable) or two
  // (below 32, 32 readable) when the block has room for them; else as
  // CopyText.
  bool CopyShortText(const char* data, int32_t length, std::ptrdiff_t readable, JsonText& out) {
    if (length <= 0) {
      out = JsonText{};
      return true;
    }
    const int32_t span = length < 16 ? 16 : 32;
    if (length >= 32 || readable < span || limit_ - cursor_ < span) return CopyText(data, length, out);
    char* p = cursor_;
    __builtin_memcpy(p, data, 16);
    if (span == 32) __builtin_memcpy(p + 16, data + 16, 16);
    p[length] = 0;
    cursor_ += (length + 8) & ~7;  // length + 1, aligned to 8
    out.data = p;
    out.length = length;
    return true;
  }
  // Releases every block but the last, largest one, which is kept for reuse.
  void Clear();
  // The tree of a document of about `bytes` bytes comes next: the next block
  // is sized for it (a few times its size, which most documents' trees fit),
  // so that it takes one block instead of a series of doubling ones.
  void Expect(std::size_t bytes);

 private:
  struct Block {
    Block* next;
    std::size_t size;  // bytes of the whole block, header included
  };
  void* AllocateSlow(std::size_t size);

  Block* head_ = nullptr;
  char* cursor_ = nullptr;
  char* limit_ = nullptr;
  std::size_t nextSize_ = 16 * 1024;
};

struct JsonNode {
  JsonNode* parent;
  JsonNode* prev;
  JsonNode* next;
  JsonNode* firstChild;
  JsonNode* lastChild;
  JsonText value;        // scalar text as stored; empty for containers
  JsonText name;         // member name; "json" for the root; "" for array items
  int32_t start;         // offsets into the parser's input buffer
  int32_t end;
  int32_t valueStart;
  int32_t childCount;
  int32_t indexSuffix;   // n + 1 of the "[n]" the last positional path step wrote; 0 none
  int8_t type;           // a JsonType; with the two fields below, the node fits 96 bytes
  int8_t modified;
  uint16_t depth;        // levels below the root (saturating), the place the parser's
                         // child cursors keep for the node's children

  // Links child after `after` (NULL or an empty list: at the front).
  void AddChildAfter(JsonNode* after, JsonNode* child);
  // Links child as the last child.
  void AppendChild(JsonNode* child) {
    ++childCount;
    child->parent = this;
    child->depth = ChildDepth();
    child->next = nullptr;
    child->prev = lastChild;
    if (lastChild != nullptr) {
      lastChild->next = child;
    } else {
      firstChild = child;
    }
    lastChild = child;
  }
  // Unlinks child from this node's list (the subtree is not released).
  void Unlink(JsonNode* child);
  // The first child whose name matches by NameMatches, or NULL.
  JsonNode* FindChildByName(const char* name) const;
  uint16_t ChildDepth() const { return depth < UINT16_MAX ? static_cast<uint16_t>(depth + 1) : depth; }
};
static_assert(sizeof(JsonNode) <= 96, "JsonNode grew past 96 bytes");

// True when text is empty or "*", or equals the node's name ignoring ASCII case.
bool NameMatches(const JsonNode* node, const char* text);
// Sets the modified flag on node and every ancestor.
void MarkModifiedUpward(JsonNode* node);
// Sets the modified flag on every descendant of node (iteratively).
void MarkSubtreeModified(JsonNode* node);
// Sets the depth of every descendant of node from node's (iteratively): a
// subtree built apart and linked into the tree.
void SetSubtreeDepth(JsonNode* node);

// The arena and the free nodes of one tree.
class JsonDocument {
 public:
  // A zeroed node appended to parent (when given) with start and end at
  // position; NULL when memory runs out.
  JsonNode* NewNode(JsonNode* parent, int32_t position) {
    JsonNode* n = freeList_;
    if (n != nullptr) {
      freeList_ = n->next;
    } else {
      n = static_cast<JsonNode*>(arena.Allocate(sizeof(JsonNode)));
      if (n == nullptr) return nullptr;
    }
    *n = JsonNode{nullptr, nullptr, nullptr, nullptr, nullptr, {}, {}, position, position, position, 0, 0, 0, 0, 0};
    if (parent != nullptr) parent->AppendChild(n);
    return n;
  }
  // Unlinks child from its parent and returns its subtree to the free list.
  void RemoveChild(JsonNode* parent, JsonNode* child);
  // Returns node's children to the free list; the count becomes 0.
  void DeleteChildren(JsonNode* node);
  // Replaces a text of a node with a copy; false when memory runs out.
  bool SetText(JsonText& field, const char* data, int32_t length) { return arena.CopyText(data, length, field); }
  // Releases the whole tree.
  void Clear() {
    arena.Clear();
    freeList_ = nullptr;
  }

  JsonArena arena;

 private:
  void Release(JsonNode* subtree);
  JsonNode* freeList_ = nullptr;
};

}  // namespace velquor

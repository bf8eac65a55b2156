// DerElement: BER element tree.

#include "foundation/der/der_element.h"

#include <cstddef>
#include <new>

#include "foundation/core/memory.h"
#include "foundation/core/process_flags.h"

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
inline bool DecodeShallow(const uint8_t* d, int32_t pos, int32_t limit, BerSpan* out, bool* eoc) {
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

// Follows an indefinite content from `out->contentStart` (iteratively) to
// its matching end-of-contents marker; indefinite elements nested deeper than
// kDerMaxNestingDepth fail.
bool FindIndefiniteEnd(const uint8_t* d, int32_t limit, BerSpan* out) {
  bool eoc = false;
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

// The whole element at pos within [pos, limit), indefinite contents followed.
inline bool DecodeBer(const uint8_t* d, int32_t pos, int32_t limit, BerSpan* out) {
  bool eoc = false;
  if (!DecodeShallow(d, pos, limit, out, &eoc)) return false;
  return out->contentEnd >= 0 || FindIndefiniteEnd(d, limit, out);
}

// The emptied arena this thread keeps for its next tree (see
// DerElement::Arena::Destroy), and what frees it when the thread ends; from
// then on the thread keeps none.
thread_local void* t_kept_arena = nullptr;

void* KeptArenaClosed() { return &t_kept_arena; }

struct KeptArenaRelease {
  void (*release)(void*) = nullptr;
  ~KeptArenaRelease() {
    void* kept = t_kept_arena;
    t_kept_arena = KeptArenaClosed();
    if (kept != nullptr && kept != KeptArenaClosed() && release != nullptr) release(kept);
  }
};

thread_local KeptArenaRelease t_kept_arena_release;

}  // namespace

// The element store of one tree: blocks of element slots taken from the core
// allocator, the first one together with this header. Elements are made at
// the end of the current block and destroyed all at once, or back to a mark
// when a split fails half-way. Blocks once taken stay until the arena goes.
class DerElement::Arena {
 public:
  struct Mark {
    void* block;
    int32_t used;
  };

  // An empty arena: the one this thread released last when it kept one,
  // else a new one. Null when memory is exhausted.
  static Arena* Create() {
    if (t_kept_arena != nullptr && t_kept_arena != KeptArenaClosed()) {
      Arena* kept = static_cast<Arena*>(t_kept_arena);
      t_kept_arena = nullptr;
      return kept;
    }
    void* memory = AllocateBlock(kHeaderSize + BlockSize(kFirstCapacity));
    if (memory == nullptr) return nullptr;
    Arena* arena = new (memory) Arena();
    Block* first = new (static_cast<char*>(memory) + kHeaderSize) Block{nullptr, 0, kFirstCapacity};
    arena->first_ = first;
    arena->current_ = first;
    return arena;
  }

  // Destroys every element. The thread keeps the emptied arena, its blocks up
  // to kKeptBytes, for the next tree when it holds none yet: parsing tree
  // after tree then reuses warm memory rather than handing a few hundred
  // kilobytes back to the system and faulting them in again each time.
  static void Destroy(Arena* arena) {
    if (arena == nullptr) return;
    arena->RollBack(Mark{arena->first_, 0});
    if (t_kept_arena == nullptr) {
      t_kept_arena_release.release = &Free;
      std::size_t kept = kHeaderSize + BlockSize(kFirstCapacity);
      Block* last = arena->first_;
      while (last->next != nullptr && kept + BlockSize(last->next->capacity) <= kKeptBytes) {
        last = last->next;
        kept += BlockSize(last->capacity);
      }
      FreeBlocks(last->next);
      last->next = nullptr;
      t_kept_arena = arena;
      return;
    }
    Free(arena);
  }

  // Releases the arena's memory; its elements must be gone.
  static void Free(void* memory) {
    Arena* arena = static_cast<Arena*>(memory);
    FreeBlocks(arena->first_->next);
    arena->~Arena();
    FreeBlock(arena, kHeaderSize + BlockSize(kFirstCapacity));
  }

  // A new empty element, or null when memory is exhausted.
  DerElement* New() {
    Block* block = current_;
    if (block->used == block->capacity) {
      if (block->next == nullptr) {
        const int32_t capacity = block->capacity < kMaxCapacity ? block->capacity * 2 : kMaxCapacity;
        void* memory = AllocateBlock(BlockSize(capacity));
        if (memory == nullptr) return nullptr;
        block->next = new (memory) Block{nullptr, 0, capacity};
      }
      block = block->next;
      current_ = block;
    }
    // Default-initialised: the members set themselves, the inline areas need
    // no zeroing.
    return new (Slot(block, block->used++)) DerElement;
  }

  Mark Position() const { return Mark{current_, current_->used}; }

  // Destroys the elements made after `mark`; their slots are made again.
  void RollBack(Mark mark) {
    Block* from = static_cast<Block*>(mark.block);
    const bool wipe = ZeroMemoryFlag() != 0;
    for (Block* block = from;; block = block->next) {
      const int32_t keep = block == from ? mark.used : 0;
      for (int32_t i = keep; i < block->used; ++i) {
        DerElement* e = Slot(block, i);
        // An element that holds no block and needs no wiping has nothing to
        // release; its slot is simply made again.
        if (!wipe && e->HoldsNoBlock()) continue;
        e->DerElement::~DerElement();
      }
      block->used = keep;
      if (block == current_) break;
    }
    current_ = from;
  }

 private:
  struct Block {
    Block* next;
    int32_t used;
    int32_t capacity;
  };

  static void FreeBlocks(Block* block) {
    while (block != nullptr) {
      Block* next = block->next;
      FreeBlock(block, BlockSize(block->capacity));
      block = next;
    }
  }

  static constexpr std::size_t kKeptBytes = 512 * 1024;
  static constexpr int32_t kFirstCapacity = 16;
  static constexpr int32_t kMaxCapacity = 256;
  static constexpr std::size_t kAlign = alignof(DerElement) > 16 ? alignof(DerElement) : 16;
  static constexpr std::size_t kBlockHeader = (sizeof(Block) + kAlign - 1) / kAlign * kAlign;
  static constexpr std::size_t kHeaderSize = (sizeof(Block*) * 2 + kAlign - 1) / kAlign * kAlign;

  static std::size_t BlockSize(int32_t capacity) {
    return kBlockHeader + static_cast<std::size_t>(capacity) * sizeof(DerElement);
  }
  static DerElement* Slot(Block* block, int32_t i) {
    return reinterpret_cast<DerElement*>(reinterpret_cast<char*>(block) + kBlockHeader) + i;
  }

  Block* first_ = nullptr;
  Block* current_ = nullptr;
};

// Empties a sibling chain and everything below it (bytes released, links
// cut) with constant stack: a node with a child is rotated under that child
// (the child's siblings become the node's children). The nodes themselves
// stay in their arena until it goes.
void DerElement::ClearChain(DerElement* node) {
  while (node != nullptr) {
    if (node->first_child_ != nullptr) {
      DerElement* child = node->first_child_;
      node->first_child_ = child->next_sibling_;
      child->next_sibling_ = node;
      node = child;
    } else {
      DerElement* next = node->next_sibling_;
      node->next_sibling_ = nullptr;
      node->child_count_ = 0;
      node->Clear();
      node = next;
    }
  }
}

DerElement::~DerElement() {
  // Children live in the arena; the element that owns it takes them along.
  if (owns_arena_) Arena::Destroy(arena_);
}

void DerElement::DeleteChildren() {
  DerElement* node = first_child_;
  first_child_ = nullptr;
  child_count_ = 0;
  if (owns_arena_) {
    Arena::Destroy(arena_);
    arena_ = nullptr;
    owns_arena_ = false;
  } else {
    ClearChain(node);
  }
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

  // An element below another adds its children to the tree's arena; the top
  // element (or one split again) builds into a new arena, so that the
  // previous children stay whole until the new ones are.
  Arena* fresh = nullptr;
  Arena* arena = arena_;
  if (arena == nullptr || owns_arena_) {
    fresh = Arena::Create();
    if (fresh == nullptr) return kOutOfMemory;
    arena = fresh;
  }
  const Arena::Mark mark = arena->Position();
  DerElement* head = nullptr;
  DerElement* tail = nullptr;
  int32_t count = 0;
  int rc = kOk;
  int32_t pos = self.contentStart;
  for (;;) {
    DerElement* child = arena->New();
    if (child == nullptr || child->Assign(d + pos, span.end - pos) != kOk) {
      if (fresh != nullptr) {
        Arena::Destroy(fresh);
      } else {
        arena->RollBack(mark);
      }
      return kOutOfMemory;
    }
    child->arena_ = arena;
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
  if (first_child_ != nullptr || owns_arena_) DeleteChildren();
  if (fresh != nullptr) {
    arena_ = fresh;
    owns_arena_ = true;
  }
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
    // Every element below was just made by a split: it holds a whole element
    // and its tag is set, so a primitive is passed without touching its bytes.
    if ((node->tag_ & kConstructedFlag) == 0) continue;
    rc = node->DerElement::SplitChildren(discard, nullptr);  // made by the arena: no subclass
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

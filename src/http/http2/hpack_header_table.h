// HpackHeaderTable: the HPACK header table of one side of an HTTP/2
// connection. Index 0 is an empty field, 1 to 61 the static table and 62 on
// the dynamic table, newest first. Size counts the dynamic entries as
// RFC 7541 section 4.1 does (32 + name length + value length).
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/strings/inline_string.h"

namespace velquor {

class HeaderFieldEntry {
 public:
  // 32 + name length + value length.
  int EntrySize() const { return 32 + Name.Length() + Value.Length(); }

  ByteString Name;
  ByteString Value;
};

// The static entries are one shared, read-only array. The dynamic entries lie
// in a ring of slots, oldest to newest, that doubles when it is full: adding
// and evicting an entry moves no other. A table that is searched (the
// encoder's) also keeps a hash index over the names of its dynamic entries.
class HpackHeaderTable {
 public:
  static constexpr int kStaticCount = 61;
  static constexpr int kFirstDynamic = 62;

  HpackHeaderTable() = default;
  ~HpackHeaderTable();
  HpackHeaderTable(const HpackHeaderTable&) = delete;
  HpackHeaderTable& operator=(const HpackHeaderTable&) = delete;

  // Deletes every dynamic entry, leaving entry 0 and the static table; Size 0.
  // Always 0.
  int Clear();
  // The first index from 1 whose name and value equal the texts byte for
  // byte, -1 when none (static entries first, then the newest dynamic one).
  int FindEntry(const char* name, int nameLength, const char* value, int valueLength) const;
  // The first index from 1 whose name equals the text; -1 when none.
  int FindName(const char* name, int nameLength) const;
  // Both searches in one pass: returns what FindEntry returns and sets
  // nameIndex to what FindName returns.
  int Find(const char* name, int nameLength, const char* value, int valueLength, int& nameIndex) const;
  // Puts the field at index 62 and adds its size to Size. The texts are copied
  // before anything is evicted or moved, so they may come from an entry of
  // this table. 0 or 200.
  int Insert(const char* name, int nameLength, const char* value, int valueLength);
  // Removes the oldest dynamic entries while Size is above limit.
  void EvictTo(int limit);
  // The entry at index, null when index is not in the table. Valid until the
  // next Insert, EvictTo or Clear.
  const HeaderFieldEntry* GetEntry(int index) const;

  // From now on keeps a hash index of the dynamic entries' names, so that
  // FindEntry and FindName look only at entries of the name's bucket: for a
  // table that is searched (the encoder's), not for one that is only indexed.
  // 0, or 200 with the table searched entry by entry as before.
  int KeepSearchHashes();

  int Count() const { return kFirstDynamic + count_; }
  int DynamicCount() const { return count_; }

  int32_t Size = 0;

 private:
  // What a search looks at before it reads an entry, kept apart from the
  // entries so that a chain is walked in a few cache lines.
  // Each entry is in two chains: of its name's bucket (for the newest entry
  // with a name) and of its field's bucket (name and value, for an exact
  // match).
  struct SearchKey {
    uint32_t nameHash;
    int32_t valueLength;
    uint64_t valueEdge;  // the value's first and last bytes, folded
    // The sequence numbers of the next older entries of the same buckets; a
    // number below the oldest entry's ends a chain.
    int64_t olderByName;
    int64_t olderByField;
  };
  static uint32_t FieldHash(const SearchKey& k);

  // A ring of count slots and, when the index is kept, its count keys and
  // 2 * count heads of each kind of bucket (one block, keys first); false
  // (nothing allocated) when memory runs out.
  bool AllocateRing(int count, HeaderFieldEntry*& slots, SearchKey*& keys) const;
  static void FreeRing(HeaderFieldEntry* slots, int count, SearchKey* keys);
  static std::size_t IndexBytes(int count) {
    return (sizeof(SearchKey) + 4 * sizeof(int64_t)) * static_cast<std::size_t>(count);
  }
  static int64_t* BucketsOf(SearchKey* keys, int count) { return reinterpret_cast<int64_t*>(keys + count); }
  // Links every entry into the buckets, oldest first so that chains run
  // newest to oldest.
  void Rehash();
  void Link(int64_t seq);
  HeaderFieldEntry& SlotOf(int64_t seq) const { return slots_[seq & (capacity_ - 1)]; }
  SearchKey& KeyOf(int64_t seq) const { return keys_[seq & (capacity_ - 1)]; }
  int64_t Oldest() const { return nextSeq_ - count_; }

  HeaderFieldEntry* slots_ = nullptr;
  int capacity_ = 0;  // a power of two, or 0 before the first entry
  int count_ = 0;
  // Entries are numbered in the order they arrive; the newest is nextSeq_ - 1
  // and lives in slot (number mod capacity_).
  int64_t nextSeq_ = 0;
  SearchKey* keys_ = nullptr;     // capacity_ keys when keepHashes_
  int64_t* buckets_ = nullptr;    // then 2 * capacity_ name heads, 2 * capacity_ field heads
  bool keepHashes_ = false;
};

}  // namespace velquor

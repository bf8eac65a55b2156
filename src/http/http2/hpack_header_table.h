// HpackHeaderTable: the HPACK header table of one side of an HTTP/2
// connection. Index 0 is an empty field, 1 to 61 the static table and 62 on
// the dynamic table, newest first. Size counts the dynamic entries as
// RFC 7541 section 4.1 does (32 + name length + value length).
#pragma once

#include <cstdint>

#include "foundation/containers/lazy_pointer_array.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

class HeaderFieldEntry {
 public:
  HeaderFieldEntry() = default;
  // A new entry with copies of both texts, or null when memory runs out.
  HeaderFieldEntry* Clone() const;
  // 32 + name length + value length.
  int EntrySize() const { return 32 + Name.Length() + Value.Length(); }

  ByteString Name;
  ByteString Value;
};

class HpackHeaderTable {
 public:
  static constexpr int kStaticCount = 61;
  static constexpr int kFirstDynamic = 62;

  HpackHeaderTable();
  HpackHeaderTable(const HpackHeaderTable&) = delete;
  HpackHeaderTable& operator=(const HpackHeaderTable&) = delete;

  // Deletes every entry and refills entry 0 and the static table; Size 0.
  // 0 or 200.
  int Clear();
  // Appends an entry at the end without changing Size. 0 or 200.
  int Add(const char* name, int nameLength, const char* value, int valueLength);
  // The first index from 1 whose name and value equal the texts byte for
  // byte, -1 when none (static entries first, then the newest dynamic one).
  int FindEntry(const char* name, int nameLength, const char* value, int valueLength) const;
  // The first index from 1 whose name equals the text; -1 when none.
  int FindName(const char* name, int nameLength) const;
  // Both searches in one pass: returns what FindEntry returns and sets
  // nameIndex to what FindName returns.
  int Find(const char* name, int nameLength, const char* value, int valueLength, int& nameIndex) const;
  // Puts the field at index 62 and adds its size to Size. The texts are copied
  // before anything is evicted, so they may come from an entry of this table.
  // 0 or 200.
  int Insert(const char* name, int nameLength, const char* value, int valueLength);
  // Removes the oldest dynamic entries while Size is above limit.
  void EvictTo(int limit);
  // The entry at index, null when index is not in the table.
  const HeaderFieldEntry* GetEntry(int index) const;

  // From now on keeps a hash of every entry's name and value, so that
  // FindEntry and FindName compare texts only where the hashes match: for a
  // table that is searched (the encoder's), not for one that is only indexed.
  // 0, or 200 with the table searched entry by entry as before.
  int KeepSearchHashes();

  int Count() const { return Entries.Count(); }
  int DynamicCount() const { return Entries.Count() - kFirstDynamic < 0 ? 0 : Entries.Count() - kFirstDynamic; }

  LazyPointerArray<HeaderFieldEntry> Entries;
  int32_t Size = 0;

 private:
  // A hash of the bytes, so that a search compares texts only on a match.
  static uint32_t TextHash(const char* text, int length);
  int InsertHashes(int index, uint32_t nameHash, uint32_t valueHash);
  void RemoveLastHashes();

  // The hashes of each entry's name and value, four bytes each, in the order
  // of Entries. A search runs through the contiguous name hashes, several at
  // a step, and looks at an entry only when its name hash matches.
  ByteString nameHashes_;
  ByteString valueHashes_;
  bool keepHashes_ = false;
};

}  // namespace velquor

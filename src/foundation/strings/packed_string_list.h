// PackedStringList: byte strings back to back in one buffer. Each item is a
// 3-byte big-endian length L (0 to 0xFFFFFF), L content bytes and a NUL, so an
// item's content can be handed out as a C string without copying. The
// offsets of the items reached so far are kept (4 bytes an item), so that
// reading item i walks no items it has walked before: reading every item, in
// any order, costs time linear in the list. A change before an item drops
// the offsets from there on. A pointer from GetItem stays valid until the
// list next changes.
#pragma once

#include <climits>
#include <cstdint>
#include <utility>

#include "foundation/strings/inline_string.h"

namespace velquor {

class PackedStringList {
 public:
  static constexpr int kMaxItemLength = 0xFFFFFF;

  PackedStringList() = default;

  int Count() const { return count_; }
  // The offsets are ints: the storage never grows past this many bytes.
  static constexpr int64_t kMaxStorage = INT32_MAX - 1;
  // Whether bytes more fit the storage (nothing is allocated).
  bool CanGrowBy(int64_t bytes) const { return bytes <= kMaxStorage - storage_.Length(); }
  // The bytes the items take in the storage (4 an item beyond their texts).
  int StorageLength() const { return storage_.Length(); }

  // Appends an item of len bytes (zeroes when data is null). 200 when len
  // exceeds 0xFFFFFF or memory runs out; the list is then unchanged.
  int AppendBytes(const void* data, int len);
  int AppendText(const char* text);
  int AppendInt(int32_t value);
  int AppendInt(long value);  // printed as its full 64-bit value
  int AppendInt64(int64_t value);

  // Item i as a C string; "" when i is out of range.
  const char* GetItem(int i) const;
  int GetItemLength(int i) const;
  int64_t GetItemAsInt64(int i) const;
  uint64_t GetItemAsUInt64(int i) const;

  // Walks the items in order without counting from the first each time:
  // begin with offset 0; hands out the item stored at offset and returns the
  // offset of the next one, or -1 (nothing handed out) past the last item.
  int NextItem(int offset, const char*& data, int& length) const;

  // Replaces item i; 432 when i is out of range, 200 as for AppendBytes.
  int SetItemBytes(int i, const void* data, int len);
  int SetItemText(int i, const char* text);
  int SetItemInt(int i, int32_t value);
  int SetItemInt(int i, long value);  // printed as its full 64-bit value
  int SetItemInt64(int i, int64_t value);

  // Appends text to the last item (a new item on an empty list); 200 when the
  // item would exceed 0xFFFFFF bytes or memory runs out.
  int AppendToLastItem(const char* text);

  // Index of the first item at or after start equal to text; -1 when none.
  int IndexOf(const char* text, int start) const;

  // Removes item i, moving the later items by their lengths; 432 when out of range.
  int RemoveAt(int i);
  // Keeps, in order and in one pass, the groups of size items (group g is
  // items g * size to g * size + size - 1; a short last group counts as
  // one) for which keep(g) holds. 0, or 200 with the list unchanged.
  template <class Keep>
  int KeepGroups(int size, Keep keep) {
    if (size < 1) return kOk;
    PackedStringList kept;
    for (int g = 0; g * size < count_; ++g) {
      if (!keep(g)) continue;
      for (int i = g * size; i < g * size + size && i < count_; ++i) {
        if (const int rc = kept.AppendBytes(GetItem(i), GetItemLength(i)); rc != kOk) return rc;
      }
    }
    storage_ = std::move(kept.storage_);
    count_ = kept.count_;
    indexed_ = 0;
    return kOk;
  }
  // 433 when the list is empty.
  int RemoveLast();
  // Appends empty items up to n or cuts after item n - 1; negative n: nothing.
  int Resize(int n);
  int Clear();
  // The items of other, in order. 0, or 200 with the list emptied.
  int CopyFrom(const PackedStringList& other);
  // Empties the list and keeps its storage, so that a list filled again and
  // again (the fields of each header block) allocates only when it outgrows
  // it. Always 0.
  int ClearKeepCapacity();

  // Clears the list and fills it with the pieces of text between occurrences
  // of separator, each trimmed of bytes 0x00-0x20; empty pieces are skipped
  // when skipEmpty is set. 0 or 200.
  int Split(const char* text, const char* separator, int skipEmpty);

  // The packed storage, for tests of its layout.
  const ByteString& StorageForTesting() const { return storage_; }

 private:
  // Offset of item i's length field; the storage length for i == count.
  // Extends the offset index up to i (a walk without it when it cannot
  // grow).
  int OffsetOf(int i) const;
  int IndexedOffset(int i) const;
  // The index keeps the offsets of the items before i only.
  void ForgetOffsetsFrom(int i) const {
    if (indexed_ > i) indexed_ = i < 0 ? 0 : i;
  }
  int LengthAt(int offset) const;
  void WriteLength(int offset, int len);
  bool InStorage(const void* data) const;
  // AppendBytes of bytes that lie in this list's storage, through a copy:
  // apart, so that the common append needs no string of its own.
  __attribute__((noinline)) int AppendCopyOf(const void* data, int len);

  int32_t count_ = 0;
  ByteString storage_;
  // The offsets (int32, native order) of items 0 to indexed_ - 1.
  mutable ByteString index_;
  mutable int32_t indexed_ = 0;
};

}  // namespace velquor

// RssItemStore: the items of an RSS feed, field by field, with every read,
// write and insertion at either end in constant (amortized) time, so that
// feeds of any number of items are read, changed and built in linear time.
// An item is a slot (where its record is, its span and its two flags); its
// record in the store's one pool holds the fields that are not empty: a
// mask of them, then each as its length and its bytes, NUL-terminated
// (offset 0 is the empty record). The slots' storage grows by doubling, its
// free room at the end that grew: AddItem inserts at the front, a parse
// appends. A changed item's record is written again at the end of the pool;
// the old one stays until the pool is more waste than records, when it is
// rewritten with the live records only.
//
// One field (the item's XML) may instead be a span of an outside text, the
// feed text the item was read from or built into: it is not copied.
//
// Memory: the texts themselves with a NUL and a byte of length each, and
// 18 bytes per item.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"

namespace velquor {

class RssItemStore {
 public:
  static constexpr int kFields = 16;

  // spanField: the field that may be a span of source.
  RssItemStore(int spanField, const ByteString* source);
  RssItemStore(const RssItemStore&) = delete;
  RssItemStore& operator=(const RssItemStore&) = delete;

  int Count() const { return count_; }
  // Field f of item i; "" outside. The pointer stays valid until the store
  // next changes; a span is copied out for it, into one buffer that the
  // next Text of a span reuses.
  const char* Text(int f, int i) const;
  // The bytes of field f of item i, where they lie.
  const char* View(int f, int i, int& length) const;
  // 0, or 200 with the item unchanged. A span of the field goes.
  int SetText(int f, int i, const char* data, int length);
  // The span field of item i becomes the bytes at..at + length of the
  // source text.
  void SetSpan(int i, uint32_t at, uint32_t length);
  // Every span copied into its item: the source text is about to change.
  // 0, or 200 with the spans that were not copied left as they were.
  int DetachSpans();
  bool Stale(int i) const { return Flags(i).stale != 0; }
  bool PermaLink(int i) const { return Flags(i).permaLink != 0; }
  void SetStale(int i, bool on);
  void SetPermaLink(int i, bool on);

  // A new last item with these texts (kFields of them). 0, or 200 with the
  // store as it was.
  int Append(const ByteString* texts, bool permaLink);
  // A new empty item 0 (isPermaLink set, not stale); the others move one
  // place down. 0 or 200.
  int InsertFront();
  // n items: new ones empty (isPermaLink set, not stale), the texts of
  // the ones that go dropped from the pools as replaced ones are (n 0
  // releases the pools). 0, or 200 with the store as it was.
  int Resize(int n);
  // No items, the pools released.
  void Clear();

 private:
  struct Slot {
    uint32_t record;      // in pool_; 0: every field empty
    uint32_t spanAt;
    uint32_t spanLength;  // 0: no span
    uint8_t stale;
    uint8_t permaLink;
    uint8_t unused[2];
  };
  static Slot EmptySlot();
  Slot Get(int i) const;
  void Put(int i, const Slot& slot);
  Slot Flags(int i) const { return i >= 0 && i < count_ ? Get(i) : EmptySlot(); }
  // Field f of the record at record, and its length.
  const char* Field(uint32_t record, int f, int& length) const;
  // The bytes of the record at record.
  int64_t RecordBytes(uint32_t record) const;
  // A record of the kFields texts appended to the pool (none when all are
  // empty: record 0). 0, or 200 with the pool as it was.
  int AppendRecord(const char* const* data, const int* lengths, uint32_t& record);
  // Room for extra more slots at the front or the back. 0 or 200.
  int MakeRoom(bool front, int extra);
  // The pool rewritten with the records of the items only (as it was where
  // memory runs out).
  void Compact();
  // Compact once the pool holds enough waste, and more waste than records.
  void CompactIfWasteful();

  ByteString slots_;  // capacity_ slots, the items at head_ .. head_ + count_
  int head_ = 0;
  int count_ = 0;
  int capacity_ = 0;
  ByteString pool_;
  int64_t waste_ = 0;
  const int spanField_;
  const ByteString* source_;
  mutable ByteString spanText_;
};

}  // namespace velquor

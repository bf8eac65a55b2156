#include "web/services/rss_item_store.h"

#include <climits>
#include <cstring>
#include <utility>

#include "foundation/core/result_codes.h"

namespace velquor {

namespace {

// The pool is rewritten once it holds this much waste and more waste than
// records.
constexpr int64_t kCompactWaste = 1 << 16;

// A record's field lengths: one byte below kLongLength, else that byte and
// four more.
constexpr uint8_t kLongLength = 0xFF;

uint32_t ReadLength(const char*& p) {
  const uint8_t first = static_cast<uint8_t>(*p++);
  if (first != kLongLength) return first;
  uint32_t length = 0;
  std::memcpy(&length, p, sizeof length);
  p += sizeof length;
  return length;
}

// The bytes a field of length takes in a record, NUL included.
int64_t FieldBytes(int64_t length) { return (length < kLongLength ? 1 : 5) + length + 1; }

}  // namespace

RssItemStore::RssItemStore(int spanField, const ByteString* source) : spanField_(spanField), source_(source) {
  Clear();
}

RssItemStore::Slot RssItemStore::EmptySlot() {
  Slot slot{};
  slot.permaLink = 1;
  return slot;
}

RssItemStore::Slot RssItemStore::Get(int i) const {
  Slot slot;
  std::memcpy(&slot, slots_.Data() + static_cast<size_t>(head_ + i) * sizeof(Slot), sizeof(Slot));
  return slot;
}

void RssItemStore::Put(int i, const Slot& slot) {
  std::memcpy(slots_.MutableData() + static_cast<size_t>(head_ + i) * sizeof(Slot), &slot, sizeof(Slot));
}

const char* RssItemStore::Field(uint32_t record, int f, int& length) const {
  length = 0;
  if (record == 0) return "";
  const char* p = pool_.Data() + record;
  uint16_t mask = 0;
  std::memcpy(&mask, p, sizeof mask);
  p += sizeof mask;
  if ((mask >> f & 1) == 0) return "";
  for (int g = 0; g < f; ++g) {
    if ((mask >> g & 1) == 0) continue;
    const uint32_t skip = ReadLength(p);
    p += skip + 1;
  }
  length = static_cast<int>(ReadLength(p));
  return p;
}

int64_t RssItemStore::RecordBytes(uint32_t record) const {
  if (record == 0) return 0;
  const char* start = pool_.Data() + record;
  const char* p = start;
  uint16_t mask = 0;
  std::memcpy(&mask, p, sizeof mask);
  p += sizeof mask;
  for (int f = 0; f < kFields; ++f) {
    if ((mask >> f & 1) == 0) continue;
    const uint32_t length = ReadLength(p);
    p += length + 1;
  }
  return p - start;
}

const char* RssItemStore::Text(int f, int i) const {
  int length = 0;
  const char* data = View(f, i, length);
  if (f != spanField_ || Get(i).spanLength == 0) return data;
  if (spanText_.Assign(data, length) != kOk) return "";
  return spanText_.CStr();
}

const char* RssItemStore::View(int f, int i, int& length) const {
  length = 0;
  if (f < 0 || f >= kFields || i < 0 || i >= count_) return "";
  const Slot slot = Get(i);
  if (f == spanField_ && slot.spanLength != 0 && source_ != nullptr &&
      int64_t{slot.spanAt} + slot.spanLength <= source_->Length()) {
    length = static_cast<int>(slot.spanLength);
    return source_->Data() + slot.spanAt;
  }
  return Field(slot.record, f, length);
}

void RssItemStore::SetSpan(int i, uint32_t at, uint32_t length) {
  if (i < 0 || i >= count_) return;
  Slot slot = Get(i);
  slot.spanAt = at;
  slot.spanLength = length;
  Put(i, slot);
}

int RssItemStore::DetachSpans() {
  for (int i = 0; i < count_; ++i) {
    const Slot slot = Get(i);
    if (slot.spanLength == 0) continue;
    int length = 0;
    const char* data = View(spanField_, i, length);
    // The bytes are the source's, which the copy does not touch.
    if (SetText(spanField_, i, data, length) != kOk) return kOutOfMemory;
  }
  return kOk;
}

int RssItemStore::AppendRecord(const char* const* data, const int* lengths, uint32_t& record) {
  uint16_t mask = 0;
  int64_t bytes = sizeof mask;
  for (int f = 0; f < kFields; ++f) {
    if (lengths[f] <= 0) continue;
    mask = static_cast<uint16_t>(mask | 1u << f);
    bytes += FieldBytes(lengths[f]);
  }
  record = 0;
  if (mask == 0) return kOk;
  const int64_t at = pool_.Length();
  if (at + bytes > INT_MAX - 1 || at + bytes > UINT32_MAX) return kOutOfMemory;
  if (pool_.Resize(static_cast<int>(at + bytes)) != kOk) return kOutOfMemory;
  char* p = pool_.MutableData() + at;
  std::memcpy(p, &mask, sizeof mask);
  p += sizeof mask;
  for (int f = 0; f < kFields; ++f) {
    const uint32_t length = static_cast<uint32_t>(lengths[f]);
    if (lengths[f] <= 0) continue;
    if (length < kLongLength) {
      *p++ = static_cast<char>(length);
    } else {
      *p++ = static_cast<char>(kLongLength);
      std::memcpy(p, &length, sizeof length);
      p += sizeof length;
    }
    std::memcpy(p, data[f], length);
    p += length;
    *p++ = 0;
  }
  record = static_cast<uint32_t>(at);
  return kOk;
}

int RssItemStore::SetText(int f, int i, const char* data, int length) {
  if (f < 0 || f >= kFields || i < 0 || i >= count_) return kOk;
  Slot slot = Get(i);
  // The item's record written again with the field replaced, at the end of
  // the pool; the texts are copied first, as they may be the pool's own and
  // the pool may move as it grows.
  const char* texts[kFields];
  int lengths[kFields];
  for (int g = 0; g < kFields; ++g) texts[g] = Field(slot.record, g, lengths[g]);
  texts[f] = data;
  lengths[f] = length > 0 ? length : 0;
  int64_t bytes = 0;
  for (int g = 0; g < kFields; ++g) bytes += lengths[g];
  // A record past what the pool holds is refused before anything is copied.
  ByteString copy;
  if (bytes > INT_MAX - 1 || copy.Resize(static_cast<int>(bytes)) != kOk) return kOutOfMemory;
  int64_t at = 0;
  for (int g = 0; g < kFields; ++g) {
    if (lengths[g] == 0) continue;
    std::memcpy(copy.MutableData() + at, texts[g], static_cast<size_t>(lengths[g]));
    texts[g] = copy.Data() + at;
    at += lengths[g];
  }
  const int64_t old = RecordBytes(slot.record);
  uint32_t record = 0;
  if (AppendRecord(texts, lengths, record) != kOk) return kOutOfMemory;
  waste_ += old;
  slot.record = record;
  if (f == spanField_) slot.spanLength = 0;
  Put(i, slot);
  CompactIfWasteful();
  return kOk;
}

void RssItemStore::CompactIfWasteful() {
  if (waste_ >= kCompactWaste && waste_ * 2 > pool_.Length()) Compact();
}

void RssItemStore::Compact() {
  // The live records first, the slots only once they are all copied: where
  // memory runs out, the pool and the slots stay as they are.
  ByteString fresh;
  if (fresh.AppendChar(0) != kOk) return;
  for (int i = 0; i < count_; ++i) {
    const uint32_t record = Get(i).record;
    if (record == 0) continue;
    if (fresh.AppendBytes(pool_.Data() + record, static_cast<int>(RecordBytes(record))) != kOk) return;
  }
  uint32_t at = 1;
  for (int i = 0; i < count_; ++i) {
    Slot slot = Get(i);
    if (slot.record == 0) continue;
    const int64_t bytes = RecordBytes(slot.record);
    slot.record = at;
    Put(i, slot);
    at += static_cast<uint32_t>(bytes);
  }
  pool_ = std::move(fresh);
  waste_ = 0;
}

void RssItemStore::SetStale(int i, bool on) {
  if (i < 0 || i >= count_) return;
  Slot slot = Get(i);
  slot.stale = on ? 1 : 0;
  Put(i, slot);
}

void RssItemStore::SetPermaLink(int i, bool on) {
  if (i < 0 || i >= count_) return;
  Slot slot = Get(i);
  slot.permaLink = on ? 1 : 0;
  Put(i, slot);
}

int RssItemStore::MakeRoom(bool front, int extra) {
  if (front ? head_ >= extra : int64_t{head_} + count_ + extra <= capacity_) return kOk;
  // Twice what the items then need, the free room at the end that grows.
  // The room is not written to until it is used, so that it takes no
  // memory meanwhile.
  const int64_t total = int64_t{count_} + extra;
  const int64_t capacity = total < 8 ? 16 : total * 2;
  if (capacity * static_cast<int64_t>(sizeof(Slot)) > INT_MAX - 1) return kOutOfMemory;
  ByteString grown;
  if (grown.Resize(static_cast<int>(capacity * static_cast<int64_t>(sizeof(Slot)))) != kOk) return kOutOfMemory;
  const int head = front ? static_cast<int>(capacity - total + extra) : 0;
  if (count_ > 0) {
    std::memcpy(grown.MutableData() + static_cast<size_t>(head) * sizeof(Slot),
                slots_.Data() + static_cast<size_t>(head_) * sizeof(Slot), static_cast<size_t>(count_) * sizeof(Slot));
  }
  slots_ = std::move(grown);
  head_ = head;
  capacity_ = static_cast<int>(capacity);
  return kOk;
}

int RssItemStore::Append(const ByteString* texts, bool permaLink) {
  if (count_ == INT_MAX || MakeRoom(false, 1) != kOk) return kOutOfMemory;
  const char* data[kFields];
  int lengths[kFields];
  for (int f = 0; f < kFields; ++f) {
    data[f] = texts[f].Data();
    lengths[f] = texts[f].Length();
  }
  Slot slot = EmptySlot();
  if (AppendRecord(data, lengths, slot.record) != kOk) return kOutOfMemory;
  slot.permaLink = permaLink ? 1 : 0;
  ++count_;
  Put(count_ - 1, slot);
  return kOk;
}

int RssItemStore::InsertFront() {
  if (count_ == INT_MAX || MakeRoom(true, 1) != kOk) return kOutOfMemory;
  --head_;
  ++count_;
  Put(0, EmptySlot());
  return kOk;
}

int RssItemStore::Resize(int n) {
  if (n < 0) return kOk;
  if (n == 0) {
    Clear();
    return kOk;
  }
  // The records of the items that go are waste of the pool.
  for (; count_ > n; --count_) waste_ += RecordBytes(Get(count_ - 1).record);
  CompactIfWasteful();
  if (n > count_ && MakeRoom(false, n - count_) != kOk) return kOutOfMemory;
  while (count_ < n) {
    ++count_;
    Put(count_ - 1, EmptySlot());
  }
  return kOk;
}

void RssItemStore::Clear() {
  slots_.Clear();
  head_ = count_ = capacity_ = 0;
  pool_.Clear();
  pool_.AppendChar(0);
  waste_ = 0;
}

}  // namespace velquor

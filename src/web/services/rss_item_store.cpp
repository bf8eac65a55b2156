#include "web/services/rss_item_store.h"

#include <climits>
#include <cstring>
#include <utility>

#include "foundation/core/result_codes.h"

namespace velquor {

namespace {

// A pool is rewritten once it holds this much waste and more waste than text.
constexpr int64_t kCompactWaste = 1 << 16;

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
  const char* text = pool_[f].Data() + slot.at[f];
  length = static_cast<int>(std::strlen(text));
  return text;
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

int RssItemStore::SetText(int f, int i, const char* data, int length) {
  if (f < 0 || f >= kFields || i < 0 || i >= count_) return kOk;
  Slot slot = Get(i);
  const uint32_t old = slot.at[f];
  uint32_t at = 0;
  ByteString copy;
  if (length > 0 && data >= pool_[f].Data() && data < pool_[f].Data() + pool_[f].Length()) {
    // A text of the pool itself: the pool may move as it grows.
    if (copy.Assign(data, length) != kOk) return kOutOfMemory;
    data = copy.Data();
  }
  if (length > 0) {
    ByteString& pool = pool_[f];
    // Offset 0 is the empty text.
    if (pool.IsEmpty() && pool.AppendChar(0) != kOk) return kOutOfMemory;
    at = static_cast<uint32_t>(pool.Length());
    if (pool.AppendBytes(data, length) != kOk || pool.AppendChar(0) != kOk) {
      pool.Resize(static_cast<int>(at));
      return kOutOfMemory;
    }
  }
  if (old != 0) waste_[f] += static_cast<int64_t>(std::strlen(pool_[f].Data() + old)) + 1;
  slot.at[f] = at;
  if (f == spanField_) slot.spanLength = 0;
  Put(i, slot);
  CompactIfWasteful(f);
  return kOk;
}

void RssItemStore::CompactIfWasteful(int f) {
  if (waste_[f] >= kCompactWaste && waste_[f] * 2 > pool_[f].Length()) Compact(f);
}

void RssItemStore::Compact(int f) {
  // The live texts first, the slots only once they are all copied: where
  // memory runs out, the pool and the slots stay as they are.
  ByteString fresh;
  if (fresh.AppendChar(0) != kOk) return;
  for (int i = 0; i < count_; ++i) {
    const uint32_t at = Get(i).at[f];
    if (at == 0) continue;
    const char* text = pool_[f].Data() + at;
    if (fresh.AppendBytes(text, static_cast<int>(std::strlen(text)) + 1) != kOk) return;
  }
  uint32_t at = 1;
  for (int i = 0; i < count_; ++i) {
    Slot slot = Get(i);
    if (slot.at[f] == 0) continue;
    slot.at[f] = at;
    Put(i, slot);
    at += static_cast<uint32_t>(std::strlen(fresh.Data() + at)) + 1;
  }
  pool_[f] = std::move(fresh);
  waste_[f] = 0;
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
  ++count_;
  Put(count_ - 1, EmptySlot());
  for (int f = 0; f < kFields; ++f) {
    if (SetText(f, count_ - 1, texts[f].Data(), texts[f].Length()) != kOk) {
      --count_;
      return kOutOfMemory;
    }
  }
  SetPermaLink(count_ - 1, permaLink);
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
  // The texts of the items that go are waste of their pools.
  for (; count_ > n; --count_) {
    const Slot slot = Get(count_ - 1);
    for (int f = 0; f < kFields; ++f) {
      if (slot.at[f] != 0) waste_[f] += static_cast<int64_t>(std::strlen(pool_[f].Data() + slot.at[f])) + 1;
    }
  }
  for (int f = 0; f < kFields; ++f) CompactIfWasteful(f);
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
  for (int f = 0; f < kFields; ++f) {
    pool_[f].Clear();
    pool_[f].AppendChar(0);
    waste_[f] = 0;
  }
}

}  // namespace velquor

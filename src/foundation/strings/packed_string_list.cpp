#include "foundation/strings/packed_string_list.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "foundation/strings/text_utils.h"

namespace velquor {

int PackedStringList::IndexedOffset(int i) const {
  int32_t offset = 0;
  std::memcpy(&offset, index_.Data() + static_cast<size_t>(i) * sizeof offset, sizeof offset);
  return offset;
}

int PackedStringList::OffsetOf(int i) const {
  if (i >= count_) return storage_.Length();
  if (i < indexed_) return IndexedOffset(i);
  int offset = indexed_ > 0 ? IndexedOffset(indexed_ - 1) + LengthAt(IndexedOffset(indexed_ - 1)) + 4 : 0;
  // The walk from the last offset known, each one reached kept.
  bool keeping = index_.Resize(indexed_ * static_cast<int>(sizeof(int32_t))) == kOk;
  for (int k = indexed_; k <= i; ++k) {
    keeping = keeping && index_.AppendBytes(&offset, sizeof offset) == kOk;
    if (keeping) indexed_ = k + 1;
    if (k < i) offset += LengthAt(offset) + 4;
  }
  return offset;
}

int PackedStringList::LengthAt(int offset) const {
  const unsigned char* p = storage_.Bytes() + offset;
  return (p[0] << 16) | (p[1] << 8) | p[2];
}

void PackedStringList::WriteLength(int offset, int len) {
  unsigned char* p = reinterpret_cast<unsigned char*>(storage_.MutableData()) + offset;
  p[0] = static_cast<unsigned char>(len >> 16);
  p[1] = static_cast<unsigned char>(len >> 8);
  p[2] = static_cast<unsigned char>(len);
}

bool PackedStringList::InStorage(const void* data) const {
  const auto p = reinterpret_cast<std::uintptr_t>(data);
  const auto begin = reinterpret_cast<std::uintptr_t>(storage_.Data());
  return p >= begin && p <= begin + static_cast<std::uintptr_t>(storage_.Length());
}

int PackedStringList::AppendCopyOf(const void* data, int len) {
  ByteString copy;
  int rc = copy.Resize(len, data);
  if (rc != kOk) return rc;
  return AppendBytes(copy.Data(), len);
}

int PackedStringList::AppendBytes(const void* data, int len) {
  if (len < 0) len = 0;
  if (len > kMaxItemLength) return kOutOfMemory;
  // Bytes from this list's own storage (a GetItem result) are copied first:
  // growing the storage may move it.
  if (data != nullptr && len > 0 && InStorage(data)) return AppendCopyOf(data, len);
  if (!CanGrowBy(static_cast<int64_t>(len) + 4)) return kOutOfMemory;
  const int offset = storage_.Length();
  int rc = storage_.Resize(offset + len + 4);
  if (rc != kOk) return rc;
  WriteLength(offset, len);
  char* content = storage_.MutableData() + offset + 3;
  if (data != nullptr) {
    std::memcpy(content, data, static_cast<std::size_t>(len));
  } else {
    std::memset(content, 0, static_cast<std::size_t>(len));
  }
  content[len] = 0;
  ++count_;
  return kOk;
}

int PackedStringList::AppendText(const char* text) {
  if (text == nullptr) text = "";
  return AppendBytes(text, static_cast<int>(std::strlen(text)));
}

int PackedStringList::AppendInt(int32_t value) {
  char text[16];
  return AppendBytes(text, std::snprintf(text, sizeof text, "%d", value));
}

int PackedStringList::AppendInt(long value) { return AppendInt64(static_cast<int64_t>(value)); }

int PackedStringList::AppendInt64(int64_t value) {
  char text[24];
  return AppendBytes(text, std::snprintf(text, sizeof text, "%" PRId64, value));
}

int PackedStringList::NextItem(int offset, const char*& data, int& length) const {
  if (offset < 0 || offset + 4 > storage_.Length()) return -1;
  length = LengthAt(offset);
  data = storage_.Data() + offset + 3;
  return offset + length + 4;
}

const char* PackedStringList::GetItem(int i) const {
  if (i < 0 || i >= count_) return "";
  return storage_.Data() + OffsetOf(i) + 3;
}

int PackedStringList::GetItemLength(int i) const {
  if (i < 0 || i >= count_) return 0;
  return LengthAt(OffsetOf(i));
}

int64_t PackedStringList::GetItemAsInt64(int i) const {
  if (i < 0 || i >= count_) return 0;
  return ParseInt64(GetItem(i));
}

uint64_t PackedStringList::GetItemAsUInt64(int i) const {
  if (i < 0 || i >= count_) return 0;
  return ParseUInt64(GetItem(i));
}

int PackedStringList::SetItemBytes(int i, const void* data, int len) {
  if (i < 0 || i >= count_) return kArrayIndexOutOfRange;
  if (len < 0) len = 0;
  if (len > kMaxItemLength) return kOutOfMemory;
  if (data != nullptr && len > 0 && InStorage(data)) {
    ByteString copy;
    int rc = copy.Resize(len, data);
    if (rc != kOk) return rc;
    return SetItemBytes(i, copy.Data(), len);
  }
  const int offset = OffsetOf(i);
  const int oldLength = LengthAt(offset);
  const int oldEnd = offset + oldLength + 4;
  const int newEnd = offset + len + 4;
  if (len != oldLength) ForgetOffsetsFrom(i + 1);
  const int total = storage_.Length();
  const int tail = total - oldEnd;
  if (newEnd > oldEnd) {
    if (!CanGrowBy(static_cast<int64_t>(len) - oldLength)) return kOutOfMemory;
    int rc = storage_.Resize(total + (newEnd - oldEnd));
    if (rc != kOk) return rc;
  }
  char* base = storage_.MutableData();
  std::memmove(base + newEnd, base + oldEnd, static_cast<std::size_t>(tail));
  if (newEnd < oldEnd) storage_.Resize(total - (oldEnd - newEnd));
  base = storage_.MutableData();
  WriteLength(offset, len);
  if (data != nullptr) {
    std::memcpy(base + offset + 3, data, static_cast<std::size_t>(len));
  } else {
    std::memset(base + offset + 3, 0, static_cast<std::size_t>(len));
  }
  base[offset + 3 + len] = 0;
  return kOk;
}

int PackedStringList::SetItemText(int i, const char* text) {
  if (text == nullptr) text = "";
  return SetItemBytes(i, text, static_cast<int>(std::strlen(text)));
}

int PackedStringList::SetItemInt(int i, int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return SetItemText(i, text);
}

int PackedStringList::SetItemInt(int i, long value) { return SetItemInt64(i, static_cast<int64_t>(value)); }

int PackedStringList::SetItemInt64(int i, int64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%" PRId64, value);
  return SetItemText(i, text);
}

int PackedStringList::AppendToLastItem(const char* text) {
  if (count_ == 0) return AppendText(text);
  if (text == nullptr) text = "";
  const std::size_t add = std::strlen(text);
  if (add == 0) return kOk;
  const int offset = OffsetOf(count_ - 1);
  const int oldLength = LengthAt(offset);
  if (add > static_cast<std::size_t>(kMaxItemLength - oldLength)) return kOutOfMemory;
  if (InStorage(text)) {
    ByteString copy(text);
    if (copy.Length() != static_cast<int>(add)) return kOutOfMemory;
    return AppendToLastItem(copy.Data());
  }
  if (!CanGrowBy(static_cast<int64_t>(add))) return kOutOfMemory;
  const int newLength = oldLength + static_cast<int>(add);
  int rc = storage_.Resize(offset + newLength + 4);
  if (rc != kOk) return rc;
  char* base = storage_.MutableData();
  std::memcpy(base + offset + 3 + oldLength, text, add);
  base[offset + 3 + newLength] = 0;
  WriteLength(offset, newLength);
  return kOk;
}

int PackedStringList::IndexOf(const char* text, int start) const {
  if (text == nullptr) text = "";
  if (start < 0) start = 0;
  if (start >= count_) return -1;
  int offset = OffsetOf(start);
  for (int i = start; i < count_; ++i) {
    const int len = LengthAt(offset);
    if (std::strcmp(storage_.Data() + offset + 3, text) == 0) return i;
    offset += len + 4;
  }
  return -1;
}

int PackedStringList::RemoveAt(int i) {
  if (i < 0 || i >= count_) return kArrayIndexOutOfRange;
  const int offset = OffsetOf(i);
  int rc = storage_.RemoveAt(offset, LengthAt(offset) + 4);
  if (rc != kOk) return rc;
  ForgetOffsetsFrom(i);
  --count_;
  return kOk;
}

int PackedStringList::RemoveLast() {
  if (count_ == 0) return kRemoveFromEmpty;
  return RemoveAt(count_ - 1);
}

int PackedStringList::Resize(int n) {
  if (n < 0 || n == count_) return kOk;
  if (n < count_) {
    int rc = storage_.Resize(OffsetOf(n));
    if (rc != kOk) return rc;
    ForgetOffsetsFrom(n);
    count_ = n;
    return kOk;
  }
  const int offset = storage_.Length();
  const int64_t added = static_cast<int64_t>(n - count_) * 4;
  if (!CanGrowBy(added)) return kOutOfMemory;
  int rc = storage_.SetLengthZeroFill(offset + static_cast<int>(added));
  if (rc != kOk) return rc;
  count_ = n;
  return kOk;
}

int PackedStringList::Clear() {
  count_ = 0;
  indexed_ = 0;
  index_.Clear();
  return storage_.Clear();
}

int PackedStringList::CopyFrom(const PackedStringList& other) {
  if (&other == this) return kOk;
  indexed_ = 0;
  const int rc = storage_.CopyFrom(other.storage_);
  if (rc != kOk) {
    Clear();
    return rc;
  }
  count_ = other.count_;
  return kOk;
}

int PackedStringList::ClearKeepCapacity() {
  count_ = 0;
  indexed_ = 0;
  index_.ClearKeepCapacity();
  return storage_.ClearKeepCapacity();
}

int PackedStringList::Split(const char* text, const char* separator, int skipEmpty) {
  // The text is copied before the list is cleared: it may be one of our items.
  ByteString work(text);
  if (text != nullptr && work.Length() != static_cast<int>(std::strlen(text))) return kOutOfMemory;
  PackedStringList result;
  const int sepLength = separator != nullptr ? static_cast<int>(std::strlen(separator)) : 0;
  const char* p = work.Data();
  const char* end = p + work.Length();
  for (;;) {
    const char* next = nullptr;
    if (sepLength > 0) {
      for (const char* q = p; q + sepLength <= end; ++q) {
        if (std::memcmp(q, separator, static_cast<std::size_t>(sepLength)) == 0) {
          next = q;
          break;
        }
      }
    }
    const char* pieceEnd = next != nullptr ? next : end;
    const char* b = p;
    const char* e = pieceEnd;
    while (b < e && static_cast<unsigned char>(*b) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(e[-1]) <= 0x20) --e;
    if (e > b || !skipEmpty) {
      int rc = result.AppendBytes(b, static_cast<int>(e - b));
      if (rc != kOk) return rc;
    }
    if (next == nullptr) break;
    p = next + sepLength;
  }
  // The pieces replace the list only once all of them could be stored.
  int rc = storage_.Resize(result.storage_.Length(), result.storage_.Data());
  if (rc != kOk) return rc;
  indexed_ = 0;
  count_ = result.count_;
  return kOk;
}

}  // namespace velquor

// The HPACK header table: the static entries of RFC 7541 Appendix A, and the
// dynamic entries in a ring with a hash index over their names.
#include "http/http2/hpack_header_table.h"

#include <cstring>
#include <new>
#include <utility>

#include "foundation/core/memory.h"

namespace velquor {

namespace {

struct StaticField {
  const char* name;
  const char* value;
};

constexpr StaticField kStaticTable[HpackHeaderTable::kStaticCount] = {
    {":authority", ""},
    {":method", "GET"},
    {":method", "POST"},
    {":path", "/"},
    {":path", "/index.html"},
    {":scheme", "http"},
    {":scheme", "https"},
    {":status", "200"},
    {":status", "204"},
    {":status", "206"},
    {":status", "304"},
    {":status", "400"},
    {":status", "404"},
    {":status", "500"},
    {"accept-charset", ""},
    {"accept-encoding", "gzip, deflate"},
    {"accept-language", ""},
    {"accept-ranges", ""},
    {"accept", ""},
    {"access-control-allow-origin", ""},
    {"age", ""},
    {"allow", ""},
    {"authorization", ""},
    {"cache-control", ""},
    {"content-disposition", ""},
    {"content-encoding", ""},
    {"content-language", ""},
    {"content-length", ""},
    {"content-location", ""},
    {"content-range", ""},
    {"content-type", ""},
    {"cookie", ""},
    {"date", ""},
    {"etag", ""},
    {"expect", ""},
    {"expires", ""},
    {"from", ""},
    {"host", ""},
    {"if-match", ""},
    {"if-modified-since", ""},
    {"if-none-match", ""},
    {"if-range", ""},
    {"if-unmodified-since", ""},
    {"last-modified", ""},
    {"link", ""},
    {"location", ""},
    {"max-forwards", ""},
    {"proxy-authenticate", ""},
    {"proxy-authorization", ""},
    {"range", ""},
    {"referer", ""},
    {"refresh", ""},
    {"retry-after", ""},
    {"server", ""},
    {"set-cookie", ""},
    {"strict-transport-security", ""},
    {"transfer-encoding", ""},
    {"user-agent", ""},
    {"vary", ""},
    {"via", ""},
    {"www-authenticate", ""},
};

uint64_t Load64(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

uint32_t Load32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// The last bytes of a text shorter than 8, as one word: two 4-byte loads
// that may overlap, or the bytes one by one. Reads only inside the text.
uint64_t ShortWord(const char* p, int n) {
  if (n >= 4) return static_cast<uint64_t>(Load32(p)) << 32 | Load32(p + n - 4);
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | static_cast<unsigned char>(p[i]);
  return v;
}

// Header names and values are mostly short: up to 16 bytes they are
// compared as two words that may overlap, without a call.
bool SameBytes(const char* a, const char* b, int n) {
  if (n > 16) return std::memcmp(a, b, static_cast<std::size_t>(n)) == 0;
  if (n >= 8) return ((Load64(a) ^ Load64(b)) | (Load64(a + n - 8) ^ Load64(b + n - 8))) == 0;
  return ShortWord(a, n) == ShortWord(b, n);
}

bool SameText(const ByteString& s, const char* text, int length) {
  return s.Length() == length && SameBytes(s.Data(), text, length);
}

// A hash of a name, so that a search compares texts only on a match: eight
// bytes a step, each multiplied in, the last step over the last eight bytes
// (or the short word of a shorter text); the length seeds it.
uint32_t NameHash(const char* text, int length) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(length);
  const auto mix = [&h](uint64_t word) {
    h = (h ^ word) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
  };
  if (length < 8) {
    mix(ShortWord(text, length));
  } else {
    for (int i = 0; i + 8 < length; i += 8) mix(Load64(text + i));
    mix(Load64(text + length - 8));
  }
  return static_cast<uint32_t>(h ^ (h >> 32));
}

constexpr unsigned kStaticNameSlots = 128;

// Entry 0 and the static entries, built once and shared by every table; and
// an open-addressing index from each static name to the first entry with it
// (entries of one name are neighbours).
struct StaticEntries {
  HeaderFieldEntry entries[HpackHeaderTable::kFirstDynamic];
  uint32_t nameHashes[HpackHeaderTable::kFirstDynamic] = {};
  uint8_t byName[kStaticNameSlots] = {};

  StaticEntries() {
    for (int i = 1; i <= HpackHeaderTable::kStaticCount; ++i) {
      const StaticField& f = kStaticTable[i - 1];
      // The texts fit the inline storage: nothing here allocates.
      entries[i].Name.Assign(f.name);
      entries[i].Value.Assign(f.value);
      nameHashes[i] = NameHash(f.name, entries[i].Name.Length());
      if (i > 1 && entries[i].Name.Equals(entries[i - 1].Name)) continue;
      unsigned at = nameHashes[i] % kStaticNameSlots;
      while (byName[at] != 0) at = (at + 1) % kStaticNameSlots;
      byName[at] = static_cast<uint8_t>(i);
    }
  }

  // The first static index with the name, 0 when none.
  int FirstWithName(const char* name, int length, uint32_t h) const {
    for (unsigned at = h % kStaticNameSlots; byName[at] != 0; at = (at + 1) % kStaticNameSlots)
      if (nameHashes[byName[at]] == h && SameText(entries[byName[at]].Name, name, length)) return byName[at];
    return 0;
  }
};

// The first and last eight bytes of a value (the short word of a shorter
// one), folded: with the length, what tells most values apart in O(1).
uint64_t ValueEdge(const char* text, int length) {
  if (length < 8) return ShortWord(text, length);
  return Load64(text) ^ (Load64(text + length - 8) * 0x9E3779B97F4A7C15ull);
}

const StaticEntries& Statics() {
  static const StaticEntries statics;
  return statics;
}

}  // namespace

HpackHeaderTable::~HpackHeaderTable() { FreeRing(slots_, capacity_, keys_); }

bool HpackHeaderTable::AllocateRing(int count, HeaderFieldEntry*& slots, SearchKey*& keys) const {
  const std::size_t n = static_cast<std::size_t>(count);
  slots = static_cast<HeaderFieldEntry*>(AllocateBlock(sizeof(HeaderFieldEntry) * n));
  keys = nullptr;
  if (slots == nullptr) return false;
  if (keepHashes_) {
    keys = static_cast<SearchKey*>(AllocateBlock(IndexBytes(count)));
    if (keys == nullptr) {
      FreeBlock(slots, sizeof(HeaderFieldEntry) * n);
      slots = nullptr;
      return false;
    }
  }
  for (int i = 0; i < count; ++i) new (slots + i) HeaderFieldEntry();
  return true;
}

void HpackHeaderTable::FreeRing(HeaderFieldEntry* slots, int count, SearchKey* keys) {
  const std::size_t n = static_cast<std::size_t>(count);
  if (slots != nullptr) {
    for (int i = 0; i < count; ++i) slots[i].~HeaderFieldEntry();
    FreeBlock(slots, sizeof(HeaderFieldEntry) * n);
  }
  if (keys != nullptr) FreeBlock(keys, IndexBytes(count));
}

uint32_t HpackHeaderTable::FieldHash(const SearchKey& k) {
  uint64_t h = (k.valueEdge ^ (static_cast<uint64_t>(k.nameHash) << 32 | static_cast<uint32_t>(k.valueLength))) *
               0xFF51AFD7ED558CCDull;
  return static_cast<uint32_t>(h >> 32);
}

void HpackHeaderTable::Link(int64_t seq) {
  SearchKey& k = KeyOf(seq);
  const uint32_t mask = 2 * static_cast<uint32_t>(capacity_) - 1;
  int64_t& byName = buckets_[k.nameHash & mask];
  k.olderByName = byName;
  byName = seq;
  int64_t& byField = buckets_[2 * capacity_ + (FieldHash(k) & mask)];
  k.olderByField = byField;
  byField = seq;
}

void HpackHeaderTable::Rehash() {
  for (int i = 0; i < 4 * capacity_; ++i) buckets_[i] = -1;
  for (int64_t seq = Oldest(); seq < nextSeq_; ++seq) Link(seq);
}

int HpackHeaderTable::KeepSearchHashes() {
  if (keepHashes_) return kOk;
  if (capacity_ > 0) {
    keys_ = static_cast<SearchKey*>(AllocateBlock(IndexBytes(capacity_)));
    if (keys_ == nullptr) return kOutOfMemory;
    buckets_ = BucketsOf(keys_, capacity_);
    for (int64_t seq = Oldest(); seq < nextSeq_; ++seq) {
      const HeaderFieldEntry& e = SlotOf(seq);
      SearchKey& k = KeyOf(seq);
      k.nameHash = NameHash(e.Name.Data(), e.Name.Length());
      k.valueLength = e.Value.Length();
      k.valueEdge = ValueEdge(e.Value.Data(), e.Value.Length());
    }
  }
  keepHashes_ = true;
  if (capacity_ > 0) Rehash();
  return kOk;
}

int HpackHeaderTable::Clear() {
  EvictTo(0);
  return kOk;
}

int HpackHeaderTable::Find(const char* name, int nameLength, const char* value, int valueLength,
                           int& nameIndex) const {
  nameIndex = -1;
  const uint32_t h = NameHash(name, nameLength);
  const StaticEntries& statics = Statics();
  const int first = statics.FirstWithName(name, nameLength, h);
  if (first > 0) {
    nameIndex = first;
    if (valueLength < 0) return -1;  // only the name was asked for
    for (int i = first; i <= kStaticCount && (i == first || statics.entries[i].Name.Equals(statics.entries[first].Name));
         ++i)
      if (SameText(statics.entries[i].Value, value, valueLength)) return i;
  }
  if (count_ == 0) return -1;
  const int64_t newest = nextSeq_ - 1;
  const int64_t oldest = Oldest();
  if (keepHashes_) {
    const uint32_t mask = 2 * static_cast<uint32_t>(capacity_) - 1;
    if (nameIndex < 0) {
      // The newest entry with the name.
      for (int64_t seq = buckets_[h & mask]; seq >= oldest; seq = KeyOf(seq).olderByName) {
        if (KeyOf(seq).nameHash == h && SameText(SlotOf(seq).Name, name, nameLength)) {
          nameIndex = kFirstDynamic + static_cast<int>(newest - seq);
          break;
        }
      }
      if (nameIndex < 0 || valueLength < 0) return -1;
    }
    // The newest entry with name and value.
    SearchKey wanted = {h, valueLength, ValueEdge(value, valueLength), -1, -1};
    for (int64_t seq = buckets_[2 * capacity_ + (FieldHash(wanted) & mask)]; seq >= oldest;) {
      const SearchKey& k = KeyOf(seq);
      if (k.nameHash == h && k.valueLength == valueLength && k.valueEdge == wanted.valueEdge) {
        const HeaderFieldEntry& e = SlotOf(seq);
        if (SameText(e.Name, name, nameLength) && SameText(e.Value, value, valueLength))
          return kFirstDynamic + static_cast<int>(newest - seq);
      }
      seq = k.olderByField;
    }
    return -1;
  }
  for (int64_t seq = newest; seq >= oldest; --seq) {
    const HeaderFieldEntry& e = SlotOf(seq);
    if (!SameText(e.Name, name, nameLength)) continue;
    const int index = kFirstDynamic + static_cast<int>(newest - seq);
    if (nameIndex < 0) {
      nameIndex = index;
      if (valueLength < 0) return -1;
    }
    if (SameText(e.Value, value, valueLength)) return index;
  }
  return -1;
}

int HpackHeaderTable::FindEntry(const char* name, int nameLength, const char* value, int valueLength) const {
  int nameIndex;
  return Find(name, nameLength, value, valueLength, nameIndex);
}

int HpackHeaderTable::FindName(const char* name, int nameLength) const {
  int nameIndex;
  Find(name, nameLength, nullptr, -1, nameIndex);
  return nameIndex;
}

int HpackHeaderTable::Insert(const char* name, int nameLength, const char* value, int valueLength) {
  SearchKey key = {};
  if (keepHashes_) key = {NameHash(name, nameLength), valueLength, ValueEdge(value, valueLength), -1, -1};
  // A full ring doubles. The new entry is copied into the new ring first,
  // while the texts (perhaps in an entry of the old one) are still in place.
  HeaderFieldEntry* ring = slots_;
  SearchKey* keys = keys_;
  int capacity = capacity_;
  if (count_ == capacity_) {
    if (capacity_ > (1 << 28)) return kOutOfMemory;
    capacity = capacity_ == 0 ? 16 : 2 * capacity_;
    if (!AllocateRing(capacity, ring, keys)) return kOutOfMemory;
  }
  HeaderFieldEntry& e = ring[nextSeq_ & (capacity - 1)];
  if (e.Name.Assign(name, nameLength) != kOk || e.Value.Assign(value, valueLength) != kOk) {
    e.Name.Clear();
    e.Value.Clear();
    if (ring != slots_) FreeRing(ring, capacity, keys);
    return kOutOfMemory;
  }
  if (ring != slots_) {
    for (int64_t seq = Oldest(); seq < nextSeq_; ++seq) {
      HeaderFieldEntry& to = ring[seq & (capacity - 1)];
      to.Name = std::move(SlotOf(seq).Name);
      to.Value = std::move(SlotOf(seq).Value);
      if (keepHashes_) keys[seq & (capacity - 1)] = KeyOf(seq);
    }
    FreeRing(slots_, capacity_, keys_);
    slots_ = ring;
    keys_ = keys;
    buckets_ = keys == nullptr ? nullptr : BucketsOf(keys, capacity);
    capacity_ = capacity;
    if (keepHashes_) Rehash();
  }
  if (keepHashes_) {
    KeyOf(nextSeq_) = key;
    Link(nextSeq_);
  }
  ++nextSeq_;
  ++count_;
  Size += e.EntrySize();
  return kOk;
}

void HpackHeaderTable::EvictTo(int limit) {
  if (limit < 0) limit = 0;
  while (Size > limit && count_ > 0) {
    HeaderFieldEntry& e = SlotOf(Oldest());
    Size -= e.EntrySize();
    e.Name.Clear();
    e.Value.Clear();
    --count_;
  }
}

const HeaderFieldEntry* HpackHeaderTable::GetEntry(int index) const {
  if (index < 0) return nullptr;
  if (index < kFirstDynamic) return &Statics().entries[index];
  if (index - kFirstDynamic >= count_) return nullptr;
  return &SlotOf(nextSeq_ - 1 - (index - kFirstDynamic));
}

}  // namespace velquor

// The HPACK header table: the static entries of RFC 7541 Appendix A and the
// dynamic entries in front of the oldest.
#include "http/http2/hpack_header_table.h"

#include <cstring>
#include <new>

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

bool SameText(const ByteString& s, const char* text, int length) {
  return s.Length() == length && (length == 0 || std::memcmp(s.Data(), text, static_cast<std::size_t>(length)) == 0);
}

uint32_t HashAt(const char* hashes, int index) {
  uint32_t h;
  std::memcpy(&h, hashes + 4 * static_cast<std::size_t>(index), 4);
  return h;
}

int InsertHash(ByteString& hashes, int index, uint32_t h) {
  const int old = hashes.Length();
  if (hashes.Resize(old + 4) != kOk) return kOutOfMemory;
  char* at = hashes.MutableData() + 4 * static_cast<std::size_t>(index);
  std::memmove(at + 4, at, static_cast<std::size_t>(old) - 4 * static_cast<std::size_t>(index));
  std::memcpy(at, &h, 4);
  return kOk;
}

// The first index from `from` on whose hash is h, or count when none: eight
// hashes a step, compared all at once.
int FindHash(const char* hashes, int from, int count, uint32_t h) {
  typedef uint32_t Lanes __attribute__((vector_size(16)));
  const Lanes wanted = {h, h, h, h};
  int i = from;
  for (; i + 8 <= count; i += 8) {
    Lanes a, b;
    std::memcpy(&a, hashes + 4 * static_cast<std::size_t>(i), 16);
    std::memcpy(&b, hashes + 4 * static_cast<std::size_t>(i) + 16, 16);
    const Lanes hit = (a == wanted) | (b == wanted);
    uint64_t any[2];
    std::memcpy(any, &hit, 16);
    if ((any[0] | any[1]) != 0) break;
  }
  for (; i < count; ++i)
    if (HashAt(hashes, i) == h) return i;
  return count;
}

}  // namespace

uint32_t HpackHeaderTable::TextHash(const char* text, int length) {
  // Eight bytes a step, each multiplied in; the length seeds it.
  uint64_t h = 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(length);
  int i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t word;
    std::memcpy(&word, text + i, 8);
    h = (h ^ word) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
  }
  if (i < length) {
    uint64_t word = 0;
    std::memcpy(&word, text + i, static_cast<std::size_t>(length - i));
    h = (h ^ word) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
  }
  return static_cast<uint32_t>(h ^ (h >> 32));
}

int HpackHeaderTable::InsertHashes(int index, uint32_t nameHash, uint32_t valueHash) {
  if (InsertHash(nameHashes_, index, nameHash) != kOk) return kOutOfMemory;
  if (InsertHash(valueHashes_, index, valueHash) != kOk) {
    std::memmove(nameHashes_.MutableData() + 4 * static_cast<std::size_t>(index),
                 nameHashes_.Data() + 4 * static_cast<std::size_t>(index) + 4,
                 static_cast<std::size_t>(nameHashes_.Length()) - 4 * static_cast<std::size_t>(index) - 4);
    nameHashes_.Resize(nameHashes_.Length() - 4);
    return kOutOfMemory;
  }
  return kOk;
}

int HpackHeaderTable::KeepSearchHashes() {
  if (keepHashes_) return kOk;
  nameHashes_.Clear();
  valueHashes_.Clear();
  for (int i = 0; i < Entries.Count(); ++i) {
    const HeaderFieldEntry* e = GetEntry(i);
    if (e == nullptr || InsertHashes(i, TextHash(e->Name.Data(), e->Name.Length()),
                                     TextHash(e->Value.Data(), e->Value.Length())) != kOk) {
      nameHashes_.Clear();
      valueHashes_.Clear();
      return kOutOfMemory;
    }
  }
  keepHashes_ = true;
  return kOk;
}

void HpackHeaderTable::RemoveLastHashes() {
  nameHashes_.Resize(nameHashes_.Length() - 4);
  valueHashes_.Resize(valueHashes_.Length() - 4);
}

HeaderFieldEntry* HeaderFieldEntry::Clone() const {
  auto* copy = new (std::nothrow) HeaderFieldEntry();
  if (copy == nullptr) return nullptr;
  if (copy->Name.CopyFrom(Name) != kOk || copy->Value.CopyFrom(Value) != kOk) {
    delete copy;
    return nullptr;
  }
  return copy;
}

HpackHeaderTable::HpackHeaderTable() { Clear(); }

int HpackHeaderTable::Clear() {
  Entries.Clear();
  nameHashes_.Clear();
  valueHashes_.Clear();
  Size = 0;
  int rc = Add("", 0, "", 0);
  for (int i = 0; i < kStaticCount && rc == kOk; ++i) {
    const StaticField& f = kStaticTable[i];
    rc = Add(f.name, static_cast<int>(std::strlen(f.name)), f.value, static_cast<int>(std::strlen(f.value)));
  }
  return rc;
}

int HpackHeaderTable::Add(const char* name, int nameLength, const char* value, int valueLength) {
  const int index = Entries.Count();
  if (Entries.Resize(index + 1) != kOk) return kOutOfMemory;
  HeaderFieldEntry* entry = Entries.At(index);
  if (entry == nullptr || entry->Name.Assign(name, nameLength) != kOk ||
      entry->Value.Assign(value, valueLength) != kOk ||
      (keepHashes_ && InsertHashes(index, TextHash(name, nameLength), TextHash(value, valueLength)) != kOk)) {
    Entries.Resize(index);
    return kOutOfMemory;
  }
  return kOk;
}

int HpackHeaderTable::Find(const char* name, int nameLength, const char* value, int valueLength,
                           int& nameIndex) const {
  nameIndex = -1;
  if (!keepHashes_) {
    for (int i = 1; i < Entries.Count(); ++i) {
      const HeaderFieldEntry* e = GetEntry(i);
      if (!SameText(e->Name, name, nameLength)) continue;
      if (nameIndex < 0) nameIndex = i;
      if (valueLength < 0) break;  // only the name was asked for
      if (SameText(e->Value, value, valueLength)) return i;
    }
    return -1;
  }
  const uint32_t nameHash = TextHash(name, nameLength);
  uint32_t valueHash = 0;
  const char* names = nameHashes_.Data();
  const char* values = valueHashes_.Data();
  const int count = nameHashes_.Length() / 4;
  for (int i = FindHash(names, 1, count, nameHash); i < count; i = FindHash(names, i + 1, count, nameHash)) {
    if (nameIndex >= 0 && HashAt(values, i) != valueHash) continue;  // the name is known to be there
    const HeaderFieldEntry* e = GetEntry(i);
    if (!SameText(e->Name, name, nameLength)) continue;
    if (nameIndex < 0) {
      nameIndex = i;
      if (valueLength < 0) break;  // only the name was asked for
      valueHash = TextHash(value, valueLength);
    }
    if (HashAt(values, i) == valueHash && SameText(e->Value, value, valueLength)) return i;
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
  auto* entry = new (std::nothrow) HeaderFieldEntry();
  if (entry == nullptr) return kOutOfMemory;
  if (entry->Name.Assign(name, nameLength) != kOk || entry->Value.Assign(value, valueLength) != kOk ||
      Entries.InsertAt(kFirstDynamic, entry) != kOk) {
    delete entry;
    return kOutOfMemory;
  }
  if (keepHashes_ && InsertHashes(kFirstDynamic, TextHash(name, nameLength), TextHash(value, valueLength)) != kOk) {
    Entries.RemoveAt(kFirstDynamic);
    return kOutOfMemory;
  }
  Size += entry->EntrySize();
  return kOk;
}

void HpackHeaderTable::EvictTo(int limit) {
  if (limit < 0) limit = 0;
  while (Size > limit && Entries.Count() > kFirstDynamic) {
    const int last = Entries.Count() - 1;
    Size -= GetEntry(last)->EntrySize();
    Entries.RemoveAt(last);
    if (keepHashes_) RemoveLastHashes();
  }
}

const HeaderFieldEntry* HpackHeaderTable::GetEntry(int index) const {
  return const_cast<LazyPointerArray<HeaderFieldEntry>&>(Entries).At(index);
}

}  // namespace velquor

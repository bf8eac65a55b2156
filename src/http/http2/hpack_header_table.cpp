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

}  // namespace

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
      entry->Value.Assign(value, valueLength) != kOk) {
    Entries.Resize(index);
    return kOutOfMemory;
  }
  return kOk;
}

int HpackHeaderTable::Find(const char* name, int nameLength, const char* value, int valueLength,
                           int& nameIndex) const {
  nameIndex = -1;
  for (int i = 1; i < Entries.Count(); ++i) {
    const HeaderFieldEntry* e = GetEntry(i);
    if (!SameText(e->Name, name, nameLength)) continue;
    if (nameIndex < 0) nameIndex = i;
    if (SameText(e->Value, value, valueLength)) return i;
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
  Size += entry->EntrySize();
  return kOk;
}

void HpackHeaderTable::EvictTo(int limit) {
  if (limit < 0) limit = 0;
  while (Size > limit && Entries.Count() > kFirstDynamic) {
    const int last = Entries.Count() - 1;
    Size -= GetEntry(last)->EntrySize();
    Entries.RemoveAt(last);
  }
}

const HeaderFieldEntry* HpackHeaderTable::GetEntry(int index) const {
  return const_cast<LazyPointerArray<HeaderFieldEntry>&>(Entries).At(index);
}

}  // namespace velquor

// TlsSessionCache: the sessions a server engine completed, kept for
// resumption by session id. It owns copies of its entries and holds at most
// its limit of them (200 for an engine).
#pragma once

#include <cstdint>

#include "foundation/containers/lazy_pointer_array.h"
#include "foundation/strings/inline_string.h"
#include "tls/engine/session_cache_entry.h"

namespace velquor {

class TlsSessionCache {
 public:
  TlsSessionCache() = default;
  TlsSessionCache(const TlsSessionCache&) = delete;
  TlsSessionCache& operator=(const TlsSessionCache&) = delete;

  // Appends a copy of entry, then evicts when the count exceeds the limit.
  // 0, -1 for a limit below 1, or 200.
  int Add(const TlsSessionCacheEntry& entry);
  // The first entry with exactly that id when it is still valid; an expired
  // match is removed. Null for none (also for an empty id).
  TlsSessionCacheEntry* Find(const ByteString& id);
  TlsSessionCacheEntry* FindById(const ByteString& id) { return Find(id); }
  // Removes every invalid entry (from the last to the first); when none was
  // invalid, the valid entry created first (the later one of equal times).
  void Evict();
  // Takes other's limit and copies of its entries. 0 or 200.
  int CopyFrom(const TlsSessionCache& other);
  void Clear() { entries_.Clear(); }
  int Count() const { return entries_.Count(); }

  int32_t limit = 200;

 private:
  LazyPointerArray<TlsSessionCacheEntry> entries_;
};

}  // namespace velquor

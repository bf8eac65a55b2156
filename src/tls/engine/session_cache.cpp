#include "tls/engine/session_cache.h"

#include "foundation/core/result_codes.h"
#include "foundation/text/tick_clock.h"

namespace velquor {

int TlsSessionCache::Add(const TlsSessionCacheEntry& entry) {
  if (limit < 1) return -1;
  const int rc = entries_.AppendCopy(entry);
  if (rc != kOk) return rc;
  if (entries_.Count() > limit) Evict();
  return kOk;
}

TlsSessionCacheEntry* TlsSessionCache::Find(const ByteString& id) {
  if (id.IsEmpty()) return nullptr;
  for (int i = 0; i < entries_.Count(); ++i) {
    TlsSessionCacheEntry* entry = entries_.At(i);
    if (entry == nullptr || !entry->MatchesSessionId(id)) continue;
    if (entry->IsValid()) return entry;
    entries_.RemoveAt(i);
    return nullptr;
  }
  return nullptr;
}

void TlsSessionCache::Evict() {
  bool removed = false;
  for (int i = entries_.Count() - 1; i >= 0; --i) {
    TlsSessionCacheEntry* entry = entries_.At(i);
    if (entry == nullptr || !entry->IsValid()) {
      entries_.RemoveAt(i);
      removed = true;
    }
  }
  if (removed || entries_.Count() == 0) return;
  // The oldest on the 64-bit monotonic clock; of equal times the later one.
  int oldest = 0;
  for (int i = 1; i < entries_.Count(); ++i) {
    if (entries_.At(i)->createdMs <= entries_.At(oldest)->createdMs) oldest = i;
  }
  entries_.RemoveAt(oldest);
}

int TlsSessionCache::CopyFrom(const TlsSessionCache& other) {
  if (&other == this) return kOk;
  limit = other.limit;
  return entries_.CopyFrom(other.entries_);
}

}  // namespace velquor

// TlsSessionCacheEntry: one session kept for resumption (session id or
// ticket, master or resumption secret, host name, ticket data and suite).
// The engine holds the one it resumes; the server's cache holds copies.
#pragma once

#include <cstdint>
#include <new>

#include "foundation/strings/inline_string.h"
#include "foundation/text/tick_clock.h"

namespace velquor {

class TlsSessionCacheEntry {
 public:
  // Empties every text and zeroes every number. 0.
  int Clear() {
    sessionId.Clear();
    secret.Clear();
    hostName.Clear();
    ticketNonce.Clear();
    ticket.Clear();
    lifetime = 0;
    ageAdd = 0;
    cipherSuite = 0;
    createdMs = 0;
    return 0;
  }
  // Every field of entry. 0 or 200 (this entry then partly copied).
  int CopyFrom(const TlsSessionCacheEntry& entry) {
    if (&entry == this) return 0;
    int rc = sessionId.CopyFrom(entry.sessionId);
    if (rc == 0) rc = secret.CopyFrom(entry.secret);
    if (rc == 0) rc = hostName.CopyFrom(entry.hostName);
    if (rc == 0) rc = ticketNonce.CopyFrom(entry.ticketNonce);
    if (rc == 0) rc = ticket.CopyFrom(entry.ticket);
    lifetime = entry.lifetime;
    ageAdd = entry.ageAdd;
    cipherSuite = entry.cipherSuite;
    createdMs = entry.createdMs;
    return rc;
  }

  // A new entry holding a copy; null when memory runs out.
  TlsSessionCacheEntry* Clone() const {
    auto* copy = new (std::nothrow) TlsSessionCacheEntry();
    if (copy != nullptr && copy->CopyFrom(*this) != 0) {
      delete copy;
      copy = nullptr;
    }
    return copy;
  }

  // Clear, then the session id and master secret, stamped with the
  // millisecond tick. 0 or 200.
  int Set(const ByteString& id, const ByteString& masterSecret) {
    Clear();
    int rc = sessionId.CopyFrom(id);
    if (rc == 0) rc = secret.CopyFrom(masterSecret);
    createdMs = static_cast<uint32_t>(GetTickCountMs());
    return rc;
  }
  int SetSession(const ByteString& id, const ByteString& masterSecret) { return Set(id, masterSecret); }
  // With a ticket: while its lifetime has not run out since createdMs.
  // Without: when it holds a session id and a master secret.
  bool IsValid() const {
    if (!ticket.IsEmpty()) {
      const uint32_t age = TickDifferenceMs(GetTickCountMs(), static_cast<int32_t>(createdMs));
      return static_cast<uint64_t>(age) < static_cast<uint64_t>(lifetime) * 1000u;
    }
    return !sessionId.IsEmpty() && !secret.IsEmpty();
  }
  // A TLS 1.3 ticket carries an age-add value or a nonce.
  bool IsTls13Ticket() const { return ageAdd > 0 || !ticketNonce.IsEmpty(); }
  bool MatchesSessionId(const ByteString& id) const {
    return !id.IsEmpty() && id.Equals(sessionId) != 0;
  }

  ByteString sessionId;
  ByteString secret;
  ByteString hostName;
  ByteString ticketNonce;
  ByteString ticket;
  uint32_t lifetime = 0;
  uint32_t ageAdd = 0;
  int32_t cipherSuite = 0;
  uint32_t createdMs = 0;
};

}  // namespace velquor

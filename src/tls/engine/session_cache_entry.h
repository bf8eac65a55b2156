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

  // Lifetime of a session kept by id alone (no ticket).
  static constexpr uint32_t kSessionIdLifetimeSeconds = 86400;

  // Clear, then the session id and master secret with the session-id
  // lifetime, stamped with the 64-bit monotonic clock. 0 or 200.
  int Set(const ByteString& id, const ByteString& masterSecret) {
    Clear();
    int rc = sessionId.CopyFrom(id);
    if (rc == 0) rc = secret.CopyFrom(masterSecret);
    lifetime = kSessionIdLifetimeSeconds;
    createdMs = MonotonicMs();
    return rc;
  }
  int SetSession(const ByteString& id, const ByteString& masterSecret) { return Set(id, masterSecret); }
  // A session with a received ticket: the ticket's lifetime replaces the
  // session-id one. 0 or 200.
  int SetSession(const ByteString& id, const ByteString& masterSecret, const ByteString& ticketBytes,
                 uint32_t lifetimeSeconds, uint32_t ticketAgeAdd, const ByteString& nonce, const ByteString& host,
                 int32_t suite) {
    int rc = Set(id, masterSecret);
    if (rc == 0) rc = ticket.CopyFrom(ticketBytes);
    if (rc == 0) rc = ticketNonce.CopyFrom(nonce);
    if (rc == 0) rc = hostName.CopyFrom(host);
    lifetime = lifetimeSeconds;
    ageAdd = ticketAgeAdd;
    cipherSuite = suite;
    return rc;
  }
  // A TLS 1.2 ticket: a lifetime hint of 0 leaves the lifetime unspecified
  // (RFC 5077, 3.3), and the session-id lifetime applies.
  int SetSession(const ByteString& id, const ByteString& masterSecret, const ByteString& ticketBytes,
                 uint32_t lifetimeSeconds, const ByteString& host) {
    return SetSession(id, masterSecret, ticketBytes, lifetimeSeconds != 0 ? lifetimeSeconds : kSessionIdLifetimeSeconds,
                      0, ByteString(), host, 0);
  }
  // Milliseconds since the entry was stored (monotonic, never wraps).
  uint64_t AgeMs() const {
    const uint64_t now = MonotonicMs();
    return now > createdMs ? now - createdMs : 0;
  }
  // While its lifetime has not run out since createdMs, and it holds a
  // ticket, or a session id and a secret.
  bool IsValid() const {
    if (ticket.IsEmpty() && (sessionId.IsEmpty() || secret.IsEmpty())) return false;
    return AgeMs() < static_cast<uint64_t>(lifetime) * 1000u;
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
  uint64_t createdMs = 0;  // MonotonicMs() when stored
};

}  // namespace velquor

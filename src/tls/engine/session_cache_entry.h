// TlsSessionCacheEntry: one session kept for resumption (session id or
// ticket, master or resumption secret, host name, ticket data and suite).
// The engine holds the one it resumes; the server's cache holds copies.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"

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

// TlsHandshakeWork: what only a running handshake uses, held apart from the
// engine so that an idle connection holds none of it: the status text kept
// while the handshake runs, the scratch of its log lines, the suites,
// groups and key shares a client offered, the TLS 1.3 resumption offer
// (binder, the cached resumption secret and nonce), the ticket a server
// accepted, and the TLS 1.2 signature algorithms the peer named.
#pragma once

#include "foundation/containers/lazy_pointer_array.h"
#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"
#include "tls/keys/key_share.h"
#include "tls/messages/hello_records.h"

namespace velquor {

struct TlsHandshakeWork {
  // The last failure of the running handshake, which a close of the peer
  // reports again: its code and text.
  int32_t lastStatusCode = 0;
  ByteString lastStatusText;
  ByteString textScratch;
  ByteString versionText;
  // The suites and groups this client offered, and its key shares.
  PackedStringList offeredCipherSuites;
  PackedStringList offeredGroups;
  LazyPointerArray<TlsKeyShare> clientKeyShares;
  ByteString binder;
  ByteString resumedMasterSecret;
  ByteString ticketNonce;
  // The ticket an accepted pre-shared key opened (server).
  TlsSessionTicket receivedTicket;
  // TLS 1.2 signature algorithms (byte pairs) of the peer: a server keeps
  // the client's signature_algorithms for its ServerKeyExchange, a client
  // the CertificateRequest's list for its CertificateVerify. Empty when the
  // peer sent none.
  ByteString peerSignatureAlgorithms;
};

}  // namespace velquor

// The master secret of SSL 3.0 to TLS 1.2 (with and without the extended
// master secret of RFC 7627), the digest helpers of the SSL 3.0 handshake
// hashes and the SSL 3.0 handshake hash itself.
#pragma once

#include "crypto/provider/crypto_provider.h"
#include "foundation/io/wire_buffer.h"
#include "foundation/strings/inline_string.h"
#include "tls/keys/handshake_secrets.h"

namespace velquor {

// Where the derivation writes its log line ("Use extended master secret",
// "Master Secret Key generated"); the engine forwards it to its owner.
class TlsLogSink {
 public:
  virtual int Log(const char* text) = 0;

 protected:
  ~TlsLogSink() = default;
};

// TLS 1.0 to 1.2: the PRF of pending over "extended master secret" and the
// session hash of transcript (extendedMasterSecret nonzero), else over
// "master secret" and the two randoms; 48 bytes. 276 for an unknown PRF
// kind, or the PRF's code. log may be null.
int DeriveTlsMasterSecret(const TlsHandshakeSecrets& pending, int extendedMasterSecret, const WireBuffer& transcript,
                          const ByteString& premaster, ByteString& out, TlsLogSink* log);
// SSL 3.0: the derivation over client random || server random, no label.
int DeriveSsl3MasterSecret(const TlsHandshakeSecrets& pending, const ByteString& premaster, ByteString& out);
// The one of the two the pending version calls for (0x0301 and above: TLS),
// stored as pending's masterSecret; logs "Master Secret Key generated".
int DeriveMasterSecret(TlsHandshakeSecrets& pending, int extendedMasterSecret, const WireBuffer& transcript,
                       const ByteString& premaster, TlsLogSink* log);

// out = digest(a || b) and digest(a || b || c) with the provider's current
// digest, restarted first. 0 or the digest's code.
int HashOfTwo(CryptoProvider& hash, const ByteString& a, const ByteString& b, ByteString& out);
int HashOfThree(CryptoProvider& hash, const ByteString& a, const ByteString& b, const ByteString& c,
                ByteString& out);

// The SSL 3.0 handshake hash (RFC 6101, 5.6.9): MD5 and then SHA-1 of
// master || pad_2 || H(messages || sender || master || pad_1), 36 bytes in
// out. A null sender leaves it out (the CertificateVerify form). 0 or the
// first digest code, out then unchanged.
int Ssl3HandshakeHash(const ByteString* sender, const ByteString& masterSecret, const uint8_t* messages, int length,
                      ByteString& out);

}  // namespace velquor

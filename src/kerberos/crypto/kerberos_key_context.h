// Per-token key state of the GSS-API per-message operations: the key, its
// encryption type and key usage, and the crypto providers that carry a
// running HMAC (KerberosKeyContext) and a running cipher with the bytes it
// holds back (KerberosCipherContext) across the calls of one token.
#pragma once

#include <cstdint>

#include "crypto/provider/crypto_provider.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

class KerberosKeyContext {
 public:
  KerberosKeyContext() = default;
  KerberosKeyContext(const KerberosKeyContext&) = delete;
  KerberosKeyContext& operator=(const KerberosKeyContext&) = delete;
  virtual ~KerberosKeyContext() = default;

  // Stores the three values, marks the context initialised, drops a running
  // MAC and the pending MIC token. 0 or 200.
  virtual int Reset(int etype, int usage, const ByteString& key);

  int32_t Initialized = 0;
  int32_t EncryptionType = -1;
  int32_t KeyUsage = -1;
  WipingStringBuffer Key;
  CryptoProvider Mac;
  ByteString PendingMicToken;
};

class KerberosCipherContext : public KerberosKeyContext {
 public:
  // The base reset, then the running cipher, the pending input, the output
  // and the state are dropped. 0 or 200.
  int Reset(int etype, int usage, const ByteString& key) override;

  CryptoProvider Cipher;
  ByteString PendingInput;
  ByteString Output;
  int32_t State = 0;
  // The 16-byte token header that a streaming Wrap encrypts after the
  // message, or that a streaming Unwrap reads and compares at the end.
  ByteString Header;
};

}  // namespace velquor

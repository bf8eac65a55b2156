/*
 * Turns a premaster secret into the 48-byte master secret and computes the digests that SSL 3.0
 * needs. DeriveMasterSecret picks the TLS or the SSL 3.0 derivation by the pending version, runs
 * it into a local buffer and copies the result into the pending secrets. The version, both randoms
 * and, for the extended form, the transcript must therefore be in place before it is called. The
 * digest helpers share HashParts, which Ssl3HandshakeHash also relies on for its outer pass.
 */
#include "tls/keys/master_secret.h"

#include "foundation/core/result_codes.h"
#include "tls/messages/handshake_values.h"

namespace velquor {

namespace {

constexpr int kMasterSecretLength = 48;

// The final flag goes with the last part alone (for two parts the flags are 0, then 1), and the
// result is read after that. The restart lets a provider that has already finished one hash be
// used again.
int HashParts(CryptoProvider& hash, const ByteString* const* parts, int count, ByteString& out) {
  MessageOperation* digest = hash.Message();
  if (digest == nullptr) return provider_codes::kNotAvailable;
  int rc = hash.ResetOperation();
  for (int i = 0; rc == kOk && i < count; ++i)
    rc = digest->Update(parts[i]->Bytes(), parts[i]->Length(), i == count - 1 ? 1 : 0);
  return rc != kOk ? rc : out.Assign(digest->ResultData(), digest->ResultLength());
}

}  // namespace

int DeriveTlsMasterSecret(const TlsHandshakeSecrets& pending, int extendedMasterSecret, const WireBuffer& transcript,
                          const ByteString& premaster, ByteString& out, TlsLogSink* log) {
  ByteString seed;
  if (extendedMasterSecret != 0) {
    if (log != nullptr) log->Log("Use extended master secret");
    // The session hash replaces the randoms as seed, which binds the secret to the handshake
    // messages. RFC 7627 has the hash run through ClientKeyExchange, so the transcript must have
    // reached exactly that point.
    const int rc = pending.SessionHash(transcript, seed);
    return rc != kOk ? rc : pending.Prf(premaster, "extended master secret", seed, kMasterSecretLength, out);
  }
  // The client random comes first; with the order swapped the secret would differ from the peer's.
  const int rc = ConcatBuffers(&pending.clientRandom, &pending.serverRandom, seed);
  return rc != kOk ? rc : pending.Prf(premaster, "master secret", seed, kMasterSecretLength, out);
}

int DeriveSsl3MasterSecret(const TlsHandshakeSecrets& pending, const ByteString& premaster, ByteString& out) {
  ByteString seed;
  const int rc = ConcatBuffers(&pending.clientRandom, &pending.serverRandom, seed);
  return rc != kOk ? rc : pending.Prf(premaster, static_cast<const char*>(nullptr), seed, kMasterSecretLength, out);
}

int DeriveMasterSecret(TlsHandshakeSecrets& pending, int extendedMasterSecret, const WireBuffer& transcript,
                       const ByteString& premaster, TlsLogSink* log) {
  // A local target keeps pending.masterSecret as it was when the derivation fails.
  WipingStringBuffer secret;
  // 0x0303 takes the TLS branch and 0x0300 the SSL 3.0 one, where extendedMasterSecret and
  // transcript have no effect.
  const int rc = pending.version >= tls_versions::kTls10
                     ? DeriveTlsMasterSecret(pending, extendedMasterSecret, transcript, premaster, secret, log)
                     : DeriveSsl3MasterSecret(pending, premaster, secret);
  if (rc != kOk) return rc;
  const int copied = pending.masterSecret.CopyFrom(secret);
  if (copied == kOk && log != nullptr) log->Log("Master Secret Key generated");
  return copied;
}

int HashOfTwo(CryptoProvider& hash, const ByteString& a, const ByteString& b, ByteString& out) {
  const ByteString* parts[] = {&a, &b};
  return HashParts(hash, parts, 2, out);
}

int HashOfThree(CryptoProvider& hash, const ByteString& a, const ByteString& b, const ByteString& c,
                ByteString& out) {
  const ByteString* parts[] = {&a, &b, &c};
  return HashParts(hash, parts, 3, out);
}

int Ssl3HandshakeHash(const ByteString* sender, const ByteString& masterSecret, const uint8_t* messages, int length,
                      ByteString& out) {
  // The pad length depends on the digest. With a 48-byte master secret the outer input is 48 + 48
  // + 16 = 112 bytes for MD5 and 48 + 40 + 20 = 108 for SHA-1.
  static const struct {
    const char* name;
    int padLength;
  } kHalves[] = {{"MD5", 48}, {"SHA1", 40}};
  ByteString result;
  for (const auto& half : kHalves) {
    CryptoProvider hash;
    int rc = hash.BeginHash(CryptoProvider::HashIdFromName(half.name), CryptoProvider::kDefaultProvider);
    MessageOperation* digest = hash.Message();
    if (rc == kOk && digest == nullptr) rc = provider_codes::kNotAvailable;
    ByteString pad1, pad2, inner;
    if (rc == kOk) rc = pad1.AppendRepeated(half.padLength, 0x36);
    if (rc == kOk) rc = pad2.AppendRepeated(half.padLength, 0x5C);
    if (rc == kOk) rc = digest->Update(messages, length, 0);
    if (rc == kOk && sender != nullptr) rc = digest->Update(sender->Bytes(), sender->Length(), 0);
    if (rc == kOk) rc = digest->Update(masterSecret.Bytes(), masterSecret.Length(), 0);
    if (rc == kOk) rc = digest->Update(pad1.Bytes(), pad1.Length(), 1);
    // The inner digest has to be copied out here, because HashOfThree restarts the same digest
    // object.
    if (rc == kOk) rc = inner.Assign(digest->ResultData(), digest->ResultLength());
    ByteString outer;
    if (rc == kOk) rc = HashOfThree(hash, masterSecret, pad2, inner, outer);
    if (rc == kOk) rc = result.AppendString(outer);
    if (rc != kOk) return rc;
  }
  return out.CopyFrom(result);
}

}  // namespace velquor

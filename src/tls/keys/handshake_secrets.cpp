/*
 * Keeps what one TLS handshake knows (randoms, master secret, both certificates, cipher
 * selections, TLS 1.3 secrets) and computes from it. The hash and PRF helpers are steered by
 * version and prfKind, the labels by isClient, so those must be set before the helpers are called.
 * RSA operations pick between a temporary key and a certificate slot, and hand the work to the
 * provider or to CertificateKeyOps. Reset and the copy methods chain their steps through rc: the
 * first failure skips the remaining fallible steps and leaves the record partly changed.
 */
#include "tls/keys/handshake_secrets.h"

#include <cstring>
#include <initializer_list>

#include "crypto/provider/crypto_provider.h"
#include "crypto/pubkey/big_integer_bytes.h"
#include "foundation/core/result_codes.h"
#include "tls/keys/certificate_key_ops.h"
#include "tls/messages/handshake_values.h"
#include "tls/keys/tls_prf.h"

namespace velquor {

namespace {

using Field = ByteString TlsHandshakeSecrets::*;

// The TLS 1.3 secrets of the record itself.
constexpr Field kTls13Fields[] = {
    &TlsHandshakeSecrets::exporterMasterSecret,
    &TlsHandshakeSecrets::clientApplicationSecret,
    &TlsHandshakeSecrets::serverApplicationSecret,
};

using TrafficField = ByteString TlsHandshakeTrafficKeys::*;

// Reset and CopyFrom both walk this table. A ByteString added to TlsHandshakeTrafficKeys but not
// listed here would keep its old bytes through a Reset, which clears the object in place, and
// would be missed by copies.
constexpr TrafficField kTrafficFields[] = {
    &TlsHandshakeTrafficKeys::clientEarlyKey,       &TlsHandshakeTrafficKeys::clientEarlyIv,
    &TlsHandshakeTrafficKeys::clientHandshakeKey,   &TlsHandshakeTrafficKeys::clientHandshakeIv,
    &TlsHandshakeTrafficKeys::clientFinishedKey,    &TlsHandshakeTrafficKeys::serverHandshakeKey,
    &TlsHandshakeTrafficKeys::serverHandshakeIv,    &TlsHandshakeTrafficKeys::serverFinishedKey,
    &TlsHandshakeTrafficKeys::clientApplicationKey, &TlsHandshakeTrafficKeys::clientApplicationIv,
    &TlsHandshakeTrafficKeys::serverApplicationKey, &TlsHandshakeTrafficKeys::serverApplicationIv,
    &TlsHandshakeTrafficKeys::certificateRequestContext, &TlsHandshakeTrafficKeys::psk,
};

constexpr const char kRsaOnlyText[] = "Public Key Encryption only supported with RSA certificates";

int ClearSelection(TlsSuiteSelection& selection) {
  selection.CompressionMethod = 0;
  selection.SequenceNumber = 0;
  selection.Active = 0;
  return selection.Suite.Clear();
}

// Gives 0 when there is no current key or it cannot be read as RSA, so callers cannot tell the two
// apart. The modulus is read as an unsigned number, so a leading zero byte does not add to the
// size.
int RsaModulusBits(TlsCertificateSlot& certificate, int publicOnly) {
  RsaKey key;
  AsymmetricKey* current = certificate.CurrentKey();
  if (current == nullptr || current->GetRsaKey(key, publicOnly) != kOk) return 0;
  return UnsignedFromBytes(key.n).BitLength();
}

}  // namespace

// The record becomes a client's (isClient 1) until the caller says otherwise. The key share and
// traffic objects are emptied but stay allocated, while the temporary RSA keys are released.
int TlsHandshakeSecrets::Reset() {
  generatedRsaKey_.Release();
  // Must fall together with the release above: GetTemporaryRsaKey trusts this flag alone and would
  // otherwise copy from a key that is gone.
  generatedRsaKeyReady_ = false;
  hasTemporaryRsaKey = 0;
  isClient = 1;
  certificateRequested = 0;
  version = 0;
  clientHelloVersion = 0;
  prfKind = 0;
  temporaryRsaKey.Release();
  int rc = kOk;
  for (ByteString* s : {&sessionId, &masterSecret, &clientRandom, &serverRandom}) {
    if (rc == kOk) rc = s->Clear();
  }
  if (rc == kOk) rc = peerCertificate.Clear();
  if (rc == kOk) rc = ownCertificate.Clear();
  // A share's group outlives a reset (Clear keeps it).
  if (rc == kOk && keyShare_.Exists()) rc = keyShare_->Clear();
  if (rc == kOk) rc = ClearSelection(readSelection);
  if (rc == kOk) rc = ClearSelection(writeSelection);
  for (Field f : kTls13Fields) {
    if (rc == kOk) rc = (this->*f).Clear();
  }
  if (traffic_.Exists()) {
    for (TrafficField f : kTrafficFields) {
      if (rc == kOk) rc = ((*traffic_).*f).Clear();
    }
  }
  // The four values below are reset only once every buffer has been cleared; after a failure they
  // still hold the previous handshake's values.
  if (rc != kOk) return rc;
  remoteSignatureSchemeCode = 0;
  localSignatureSchemeCode = 0;
  selectedKeyShareGroup = 0;
  helloRetryRequest = 0;
  return kOk;
}

// Takes over what a session consists of: randoms, master secret, session id, versions, temporary
// key and certificates. The role, cipher selections, key share, TLS 1.3 secrets and traffic keys
// of this record stay as they are. The certificate slots share their key and encoded bytes with
// other instead of duplicating them.
int TlsHandshakeSecrets::CopySessionFrom(const TlsHandshakeSecrets& other) {
  if (&other == this) return kOk;
  int rc = clientRandom.CopyFrom(other.clientRandom);
  if (rc == kOk) rc = serverRandom.CopyFrom(other.serverRandom);
  if (rc == kOk) rc = masterSecret.CopyFrom(other.masterSecret);
  if (rc == kOk) rc = sessionId.CopyFrom(other.sessionId);
  if (rc == kOk) rc = CopyTemporaryRsaKey(other);
  if (rc != kOk) return rc;
  clientHelloVersion = other.clientHelloVersion;
  certificateRequested = other.certificateRequested;
  version = other.version;
  prfKind = other.prfKind;
  hasTemporaryRsaKey = other.hasTemporaryRsaKey;
  rc = ownCertificate.CopyFrom(other.ownCertificate);
  return rc != kOk ? rc : peerCertificate.CopyFrom(other.peerCertificate);
}

// Mirrors absence too: when other has no temporary key, this record's own is released, so no stale
// key stays behind. The flag hasTemporaryRsaKey is not touched here; both callers copy it
// themselves.
int TlsHandshakeSecrets::CopyTemporaryRsaKey(const TlsHandshakeSecrets& other) {
  if (!other.temporaryRsaKey.Exists()) {
    temporaryRsaKey.Release();
    return kOk;
  }
  RsaKey* key = temporaryRsaKey.Make();
  return key != nullptr ? key->CopyFrom(*other.temporaryRsaKey) : kOutOfMemory;
}

// The group is noted before the share goes, since it lives inside the share. A second call returns
// early and so keeps the group noted by the first.
void TlsHandshakeSecrets::ReleaseKeyShare() {
  if (!keyShare_.Exists()) return;
  releasedKeyShareGroup_ = keyShare_->Group;
  keyShare_.Release();
}

// With withoutSelections nonzero, readSelection and writeSelection keep this record's own suites,
// keys and sequence numbers; everything else listed here is still copied. The RSA key cached by
// GetTemporaryRsaKey is not carried over.
int TlsHandshakeSecrets::CopyFrom(const TlsHandshakeSecrets& other, int withoutSelections) {
  if (&other == this) return kOk;
  hasTemporaryRsaKey = other.hasTemporaryRsaKey;
  isClient = other.isClient;
  certificateRequested = other.certificateRequested;
  version = other.version;
  clientHelloVersion = other.clientHelloVersion;
  prfKind = other.prfKind;
  int rc = CopyTemporaryRsaKey(other);
  if (rc == kOk) rc = sessionId.CopyFrom(other.sessionId);
  if (rc == kOk) rc = masterSecret.CopyFrom(other.masterSecret);
  if (rc == kOk) rc = clientRandom.CopyFrom(other.clientRandom);
  if (rc == kOk) rc = serverRandom.CopyFrom(other.serverRandom);
  if (rc == kOk) rc = peerCertificate.CopyFrom(other.peerCertificate);
  if (rc == kOk) rc = ownCertificate.CopyFrom(other.ownCertificate);
  if (rc == kOk && withoutSelections == 0) rc = readSelection.CopyFrom(other.readSelection);
  if (rc == kOk && withoutSelections == 0) rc = writeSelection.CopyFrom(other.writeSelection);
  if (rc == kOk && other.keyShare_.Exists()) {
    rc = keyShare_.Make() != nullptr ? keyShare_->CopyFrom(*other.keyShare_) : kOutOfMemory;
  } else if (rc == kOk) {
    // With no share to copy, the group other remembers from its released share is taken instead,
    // so that knowledge survives the copy.
    keyShare_.Release();
    releasedKeyShareGroup_ = other.releasedKeyShareGroup_;
  }
  for (Field f : kTls13Fields) {
    if (rc == kOk) rc = (this->*f).CopyFrom(other.*f);
  }
  if (rc == kOk && !other.traffic_.Exists()) {
    traffic_.Release();
  } else if (rc == kOk) {
    // If Make fails, rc stops the loop below from dereferencing a traffic object that does not
    // exist.
    rc = traffic_.Make() != nullptr ? kOk : kOutOfMemory;
    for (TrafficField f : kTrafficFields) {
      if (rc == kOk) rc = ((*traffic_).*f).CopyFrom((*other.traffic_).*f);
    }
  }
  if (rc != kOk) return rc;
  remoteSignatureSchemeCode = other.remoteSignatureSchemeCode;
  localSignatureSchemeCode = other.localSignatureSchemeCode;
  selectedKeyShareGroup = other.selectedKeyShareGroup;
  helloRetryRequest = other.helloRetryRequest;
  return kOk;
}

// Hashes the whole transcript afresh on each call, so the buffer can go on growing between calls.
// prfKind picks the digest: 0 gives the 36-byte MD5 and SHA-1 pair, 1 gives 32 bytes, 2 gives 48.
// The range check has to come first because prfKind indexes kNames.
int TlsHandshakeSecrets::TranscriptHash(const WireBuffer& transcript, ByteString& out) const {
  static constexpr const char* kNames[] = {"MD5SHA1", "SHA256", "SHA384"};
  if (prfKind < 0 || prfKind > 2) return handshake_secret_codes::kUnknownPrfKind;
  CryptoProvider hash;
  int rc = hash.BeginHash(CryptoProvider::HashIdFromName(kNames[prfKind]), 0);
  if (rc == kOk) rc = hash.Message()->Update(transcript.Bytes(), transcript.Length(), 1);
  return rc != kOk ? rc : out.Assign(hash.Message()->ResultData(), hash.Message()->ResultLength());
}

int TlsHandshakeSecrets::FinishedLabel(int own, ByteString& out) const {
  // The two flags agree when the message comes from the client: own 1 on a client, or own 0 on a
  // server looking at its peer. With own 1 on a server they differ, and the server text is chosen.
  const bool client = (own != 0) == (isClient != 0);
  if (version == tls_versions::kSsl30) return out.Assign(client ? "CLNT" : "SRVR");
  return out.Assign(client ? "client finished" : "server finished");
}

// Builds 64 spaces, a 33-character context text, one zero byte and the transcript hash. With
// SHA-256 that is 64 + 33 + 1 + 32 = 130 bytes. The text differs by sender, so a signature made by
// one side does not verify as the other's.
int TlsHandshakeSecrets::BuildTls13SignedContent(const WireBuffer& transcript, int own, ByteString& out) const {
  const bool client = (own != 0) == (isClient != 0);
  ByteString hash;
  int rc = TranscriptHash(transcript, hash);
  if (rc == kOk) rc = out.Clear();
  if (rc == kOk) rc = out.AppendRepeated(64, 0x20);
  if (rc == kOk) rc = out.AppendText(client ? "TLS 1.3, client CertificateVerify" : "TLS 1.3, server CertificateVerify");
  if (rc == kOk) rc = out.AppendChar(0);
  return rc != kOk ? rc : out.AppendString(hash);
}

// The label goes in front of the seed before the version is looked at, so under SSL 3.0 a label
// that is not empty becomes part of the seed as well. An empty label passes the seed on unchanged.
int TlsHandshakeSecrets::Prf(const ByteString& secret, const ByteString& label, const ByteString& seed, int length,
                             ByteString& out) const {
  if (label.IsEmpty()) return ApplyPrf(secret, seed, length, out);
  ByteString joined;
  const int rc = ConcatBuffers(&label, &seed, joined);
  return rc != kOk ? rc : ApplyPrf(secret, joined, length, out);
}

// A null label counts as empty and so takes the path without a label.
int TlsHandshakeSecrets::Prf(const ByteString& secret, const char* label, const ByteString& seed, int length,
                             ByteString& out) const {
  ByteString text;
  const int rc = text.Assign(label == nullptr ? "" : label);
  return rc != kOk ? rc : Prf(secret, text, seed, length, out);
}

int TlsHandshakeSecrets::ApplyPrf(const ByteString& secret, const ByteString& seed, int length,
                                  ByteString& out) const {
  // SSL 3.0 is tested first because its derivation does not depend on prfKind. After that, any
  // kind other than 1 or 2 ends in the TLS 1.0 function.
  if (version == tls_versions::kSsl30) return TlsPrf::Ssl3KeyDerivation(secret, seed, length, out);
  if (prfKind == 2) return TlsPrf::PSha384(secret, seed, length, out);
  if (prfKind == 1) return TlsPrf::PSha256(secret, seed, length, out);
  return TlsPrf::Tls10Prf(secret, seed, length, out);
}

int TlsHandshakeSecrets::SetClientCipherKeys(const ByteString& key, const ByteString& iv) {
  return ClientDirection().Suite.SetCipherKeys(key, iv);
}

int TlsHandshakeSecrets::SetServerCipherKeys(const ByteString& key, const ByteString& iv) {
  return ServerDirection().Suite.SetCipherKeys(key, iv);
}

// The client's key is set first; if that fails, the server's direction is left untouched.
int TlsHandshakeSecrets::SetMacKeys(const ByteString& clientKey, const ByteString& serverKey) {
  const int rc = ClientDirection().Suite.SetMacKey(clientKey);
  return rc != kOk ? rc : ServerDirection().Suite.SetMacKey(serverKey);
}

int TlsHandshakeSecrets::SetAeadIvs(const ByteString& clientIv, const ByteString& serverIv) {
  const int rc = ClientDirection().Suite.AeadIv.Assign(clientIv.Data(), clientIv.Length());
  return rc != kOk ? rc : ServerDirection().Suite.AeadIv.Assign(serverIv.Data(), serverIv.Length());
}

int TlsHandshakeSecrets::Encrypt(const ByteString& premaster, ByteString& out, ByteString& errorText) {
  return ApplyRsa(0, premaster, out, errorText);
}

int TlsHandshakeSecrets::Decrypt(const ByteString& encrypted, ByteString& out, ByteString& errorText) {
  return ApplyRsa(1, encrypted, out, errorText);
}

// The flag hasTemporaryRsaKey decides, not the certificate: once set, both directions use the
// temporary key. errorText is written only when no RSA key is found; other failures report through
// the code alone.
int TlsHandshakeSecrets::ApplyRsa(int decrypt, const ByteString& in, ByteString& out, ByteString& errorText) {
  if (hasTemporaryRsaKey != 0) {
    CryptoProvider provider;
    RsaKey* temporary = temporaryRsaKey.Make();
    if (temporary == nullptr) return kOutOfMemory;
    const int rc = provider.SetRsaKey(*temporary, 0);
    if (rc != kOk) return rc;
    return decrypt != 0 ? provider.RsaDecrypt(in.Bytes(), in.Length(), out, 0, nullptr, 0, nullptr, nullptr)
                        : provider.RsaEncrypt(in.Bytes(), in.Length(), out, 0, nullptr, 0, nullptr, nullptr);
  }
  // Encryption is for the other side and needs its public key; decryption needs the private key of
  // this side.
  TlsCertificateSlot& certificate = decrypt != 0 ? ownCertificate : peerCertificate;
  AsymmetricKey* key = certificate.CurrentKey();
  if (key != nullptr && key->type == AsymmetricKey::kRsa) {
    return decrypt != 0 ? CertificateKeyOps::Decrypt(&certificate, in.Bytes(), in.Length(), out)
                        : CertificateKeyOps::Encrypt(&certificate, in.Bytes(), in.Length(), out);
  }
  errorText.Assign(kRsaOnlyText);
  return handshake_secret_codes::kNotRsaCertificate;
}

// Takes the signed message itself, not its digest. -1 asks for a PSS salt as long as the digest,
// and 1 for a comparison of the whole DigestInfo. Verify returns 0 even for a bad signature, so
// valid has to be tested separately and is turned into kBadSignature.
int TlsHandshakeSecrets::VerifyPeerSignature(const ByteString& signedData, const ByteString& signature,
                                             const char* hashName, int usePss) {
  int32_t valid = 0;
  const int rc = CertificateKeyOps::Verify(&peerCertificate, signature.Bytes(), signature.Length(), signedData.Bytes(),
                                           signedData.Length(), hashName, usePss, -1, 1, valid);
  if (rc != kOk) return rc;
  return valid != 0 ? kOk : handshake_secret_codes::kBadSignature;
}

// A null certificate or one without a key gives kOk and leaves out as it was, so success alone
// does not mean that a key was delivered. The three getters below follow the same rule.
int TlsHandshakeSecrets::GetCertificateRsaKey(TlsCertificateSlot* certificate, RsaKey& out) {
  AsymmetricKey* key = certificate != nullptr ? certificate->CurrentKey() : nullptr;
  return key == nullptr ? kOk : key->GetRsaKey(out, 0);
}

int TlsHandshakeSecrets::GetCertificateRsaPublicKey(TlsCertificateSlot* certificate, RsaKey& out) {
  AsymmetricKey* key = certificate != nullptr ? certificate->CurrentKey() : nullptr;
  return key == nullptr ? kOk : key->GetRsaKey(out, 1);
}

int TlsHandshakeSecrets::GetCertificateEcKey(TlsCertificateSlot* certificate, EcKey& out) {
  AsymmetricKey* key = certificate != nullptr ? certificate->CurrentKey() : nullptr;
  return key == nullptr ? kOk : key->GetEcKey(out, 0);
}

int TlsHandshakeSecrets::GetCertificateEcPublicKey(TlsCertificateSlot* certificate, EcKey& out) {
  AsymmetricKey* key = certificate != nullptr ? certificate->CurrentKey() : nullptr;
  return key == nullptr ? kOk : key->GetEcKey(out, 1);
}

int TlsHandshakeSecrets::NeedsTemporaryRsaKey() {
  if (!CipherSuite::IsExportKeyExchange(readSelection.Suite.KeyExchangeKind)) return 0;
  // Tested before the getter is called, because GetCertificateRsaKey would report success without
  // filling key and the size test would then run on an empty one.
  if (!ownCertificate.IsLoaded() || ownCertificate.CurrentKey() == nullptr) return 1;
  RsaKey key;
  if (GetCertificateRsaKey(&ownCertificate, key) != kOk) return 1;
  // An export suite allows at most 512 bits here: a 2048-bit certificate key gives 1, a 512-bit
  // one gives 0 and is used directly.
  return UnsignedFromBytes(key.n).BitLength() > 512 ? 1 : 0;
}

// The key is generated on the first call and cached, so later calls hand out copies of the same
// key until Reset. The ready flag is set only after success, so a failed generation is tried again
// next time. ApplyRsa does not use this cached key but temporaryRsaKey.
int TlsHandshakeSecrets::GetTemporaryRsaKey(RsaKey& out) {
  if (!generatedRsaKeyReady_) {
    if (generatedRsaKey_.Make() == nullptr) return kOutOfMemory;
    const int rc = CryptoProvider::GenerateRsaKey(512, *generatedRsaKey_, nullptr);
    if (rc != kOk) return rc;
    generatedRsaKeyReady_ = true;
  }
  return out.CopyFrom(*generatedRsaKey_);
}

// The answer is in bits, from the first source that applies: a key share with a known size, then
// the temporary key, then the server's certificate, which is the peer's on a client and the own
// one on a server. A server with an export suite, no key share and a 2048-bit certificate reports
// 512. Without a usable RSA key the last step gives 0.
int TlsHandshakeSecrets::KeyExchangeStrength() {
  if (keyShare_.Exists() && keyShare_->KeyBits != 0) return keyShare_->KeyBits;
  if (NeedsTemporaryRsaKey() != 0) return 512;
  return isClient != 0 ? RsaModulusBits(peerCertificate, 1) : RsaModulusBits(ownCertificate, 0);
}

int TlsHandshakeSecrets::StripLeadingZero(ByteString& bytes) { return StripLeadingZeroByte(bytes); }

}  // namespace velquor

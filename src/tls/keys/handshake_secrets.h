// TlsHandshakeSecrets: one connection-state record of the TLS engine. The
// engine keeps two: the state in force for the records now flowing and the
// pending state that the running handshake fills (version, PRF kind,
// randoms, session id, master secret, certificates, read and write suites
// with their keys, the key share, the TLS 1.3 secrets and keys, and the
// temporary RSA key of the RSA export key exchange).
//
// Besides the fields it carries what every key schedule needs: the
// transcript hash, the Finished label, the TLS 1.3 CertificateVerify
// content, the version's PRF, the setters that key the two directions, the
// RSA premaster encryption and the check of a peer signature.
#pragma once

#include <cstdint>

#include "crypto/pubkey/key_material.h"
#include "foundation/containers/on_demand.h"
#include "foundation/io/wire_buffer.h"
#include "foundation/strings/inline_string.h"
#include "tls/keys/certificate_slot.h"
#include "tls/suites/cipher_suite.h"
#include "tls/keys/key_share.h"

namespace velquor {

namespace handshake_secret_codes {
constexpr int kUnknownPrfKind = 276;      // a PRF kind other than 0, 1 or 2
constexpr int kNotRsaCertificate = 278;   // RSA premaster encryption without an RSA key
constexpr int kBadSignature = 1;          // VerifyPeerSignature: the check ran and failed
}  // namespace handshake_secret_codes

// The TLS 1.3 keys, IVs and finished keys that only a running handshake
// uses (early data, handshake traffic, the application keys until they key
// the record protection), the PSK the key schedule starts from and the
// CertificateRequest context.
struct TlsHandshakeTrafficKeys {
  ByteString clientEarlyKey;
  ByteString clientEarlyIv;
  ByteString clientHandshakeKey;
  ByteString clientHandshakeIv;
  ByteString clientFinishedKey;
  ByteString serverHandshakeKey;
  ByteString serverHandshakeIv;
  ByteString serverFinishedKey;
  ByteString clientApplicationKey;
  ByteString clientApplicationIv;
  ByteString serverApplicationKey;
  ByteString serverApplicationIv;
  ByteString certificateRequestContext;
  ByteString psk;
};

class TlsHandshakeSecrets {
 public:
  TlsHandshakeSecrets() { Reset(); }
  TlsHandshakeSecrets(const TlsHandshakeSecrets&) = delete;
  TlsHandshakeSecrets& operator=(const TlsHandshakeSecrets&) = delete;
  ~TlsHandshakeSecrets() = default;

  // Back to the start of a handshake: flags and versions 0 (isClient 1),
  // every secret, certificate, selection and the key share emptied, the
  // temporary RSA key discarded; resumptionMasterSecret and cookie stay.
  // 0 or the first clearing code.
  int Reset();
  // Every field but resumptionMasterSecret and cookie; the two selections
  // only with withoutSelections 0. 0 or the first failing code.
  int CopyFrom(const TlsHandshakeSecrets& other, int withoutSelections);
  // The session part: randoms, master secret, session id, temporary RSA
  // key, versions, PRF kind, flags and both certificates.
  int CopySessionFrom(const TlsHandshakeSecrets& other);

  // The hash of every byte of transcript (whatever its cursor) with the
  // PRF kind's algorithm: 0 MD5SHA1 (36 bytes), 1 SHA-256, 2 SHA-384.
  // 276 for another kind (no output).
  int TranscriptHash(const WireBuffer& transcript, ByteString& out) const;
  // The extended-master-secret session hash: the same hash.
  int SessionHash(const WireBuffer& transcript, ByteString& out) const { return TranscriptHash(transcript, out); }
  // own 1: this side's Finished label, 0: the peer's. SSL 3.0 "CLNT" /
  // "SRVR", otherwise "client finished" / "server finished".
  int FinishedLabel(int own, ByteString& out) const;
  // 64 x 0x20, "TLS 1.3, client CertificateVerify" or the server one (the
  // signer is this side with own 1), 0x00, the transcript hash.
  int BuildTls13SignedContent(const WireBuffer& transcript, int own, ByteString& out) const;

  // The version's PRF over label || seed (an empty or null label leaves the
  // seed alone): SSL 3.0 derivation, P_SHA384 (PRF kind 2), P_SHA256 (1),
  // else the TLS 1.0 PRF. Exactly length bytes in out.
  int Prf(const ByteString& secret, const ByteString& label, const ByteString& seed, int length,
          ByteString& out) const;
  int Prf(const ByteString& secret, const char* label, const ByteString& seed, int length, ByteString& out) const;
  int ApplyPrf(const ByteString& secret, const ByteString& seed, int length, ByteString& out) const;

  // Keys of the client and the server direction (writeSelection is the
  // client direction on a client, readSelection on a server).
  int SetClientCipherKeys(const ByteString& key, const ByteString& iv);
  int SetServerCipherKeys(const ByteString& key, const ByteString& iv);
  int SetMacKeys(const ByteString& clientKey, const ByteString& serverKey);
  int SetAeadIvs(const ByteString& clientIv, const ByteString& serverIv);
  TlsSuiteSelection& ClientDirection() { return isClient != 0 ? writeSelection : readSelection; }
  TlsSuiteSelection& ServerDirection() { return isClient != 0 ? readSelection : writeSelection; }

  // RSA PKCS#1 v1.5 of the premaster with the temporary RSA key, else with
  // the peer's (Encrypt) or own (Decrypt) RSA certificate key; 278 with
  // "Public Key Encryption only supported with RSA certificates" in
  // errorText otherwise.
  int Encrypt(const ByteString& premaster, ByteString& out, ByteString& errorText);
  int Decrypt(const ByteString& encrypted, ByteString& out, ByteString& errorText);
  // 0 when signature verifies over signedData with the peer certificate's
  // key, 1 when it does not, else the code of a check that could not run.
  int VerifyPeerSignature(const ByteString& signedData, const ByteString& signature, const char* hashName,
                          int usePss);

  // Copies of a certificate's key: 0 with out unchanged for a null slot or
  // one without a key, -1 for a key of another type, else the copy's code.
  static int GetCertificateRsaKey(TlsCertificateSlot* certificate, RsaKey& out);
  static int GetCertificateRsaPublicKey(TlsCertificateSlot* certificate, RsaKey& out);
  static int GetCertificateEcKey(TlsCertificateSlot* certificate, EcKey& out);
  static int GetCertificateEcPublicKey(TlsCertificateSlot* certificate, EcKey& out);

  // 1 for an export suite on readSelection that ownCertificate cannot serve
  // (no certificate, no RSA key, or a modulus above 512 bits); else 0.
  int NeedsTemporaryRsaKey();
  // The 512-bit temporary RSA key of this record, generated on first use
  // after a Reset. 0 or the generation's code.
  int GetTemporaryRsaKey(RsaKey& out);
  // The key-exchange strength in bits: the key share's size, else 512 for a
  // temporary RSA key, else the RSA modulus of the peer's (client) or own
  // (server) certificate, 0 when none can be read.
  int KeyExchangeStrength();
  // Removes one leading 0x00 byte. 0.
  static int StripLeadingZero(ByteString& bytes);

  // The temporary RSA key of an RSA export key exchange (the one a server
  // signed, on both sides), made when first asked for; hasTemporaryRsaKey
  // says whether the exchange uses it. Null from Make when memory runs out.
  OnDemand<RsaKey> temporaryRsaKey;
  int32_t hasTemporaryRsaKey = 0;
  int32_t isClient = 1;
  int32_t certificateRequested = 0;
  uint16_t version = 0;
  uint16_t clientHelloVersion = 0;
  int32_t prfKind = 0;
  ByteString sessionId;
  ByteString masterSecret;
  ByteString clientRandom;
  ByteString serverRandom;
  TlsCertificateSlot peerCertificate;
  TlsCertificateSlot ownCertificate;
  TlsSuiteSelection readSelection;
  TlsSuiteSelection writeSelection;
  // The (EC)DH key share of the handshake, made when first asked for
  // (MakeKeyShare: null when memory runs out; KeyShare: the steps after
  // the one that made it). ReleaseKeyShare gives it back with its private
  // part once the handshake no longer needs it; its group stays readable
  // (KeyShareGroup).
  TlsKeyShare* MakeKeyShare() { return keyShare_.Make(); }
  TlsKeyShare& KeyShare() { return *keyShare_.Make(); }
  bool HasKeyShare() const { return keyShare_.Exists(); }
  int KeyShareGroup() const { return keyShare_.Exists() ? keyShare_->Group : releasedKeyShareGroup_; }
  void ReleaseKeyShare();
  ByteString resumptionMasterSecret;
  // TLS 1.3 secrets: the exporter secret, and the application traffic
  // secrets in force, kept so that a KeyUpdate can derive the next
  // generation of either direction.
  ByteString exporterMasterSecret;
  ByteString clientApplicationSecret;
  ByteString serverApplicationSecret;
  // The handshake's traffic keys, made when first asked for (MakeTraffic:
  // null when memory runs out; Traffic: the steps after the one that made
  // them) and wiped when given back (ReleaseTraffic, at the end of the
  // handshake).
  TlsHandshakeTrafficKeys* MakeTraffic() { return traffic_.Make(); }
  TlsHandshakeTrafficKeys& Traffic() { return *traffic_.Make(); }
  bool HasTraffic() const { return traffic_.Exists(); }
  void ReleaseTraffic() { traffic_.Release(); }
  ByteString cookie;
  int32_t remoteSignatureSchemeCode = 0;
  int32_t localSignatureSchemeCode = 0;
  int32_t selectedKeyShareGroup = 0;
  int32_t helloRetryRequest = 0;

 private:
  // temporaryRsaKey := a copy of other's (none when other has none). 0 or 200.
  int CopyTemporaryRsaKey(const TlsHandshakeSecrets& other);
  // Encrypt (decrypt 0) or Decrypt (1).
  int ApplyRsa(int decrypt, const ByteString& in, ByteString& out, ByteString& errorText);

  // The temporary RSA key a server makes for export suites, kept with the
  // record (so with its engine), made when first needed and discarded by
  // Reset.
  OnDemand<RsaKey> generatedRsaKey_;
  bool generatedRsaKeyReady_ = false;
  OnDemand<TlsKeyShare> keyShare_;
  OnDemand<TlsHandshakeTrafficKeys> traffic_;
  int32_t releasedKeyShareGroup_ = 0;
};

}  // namespace velquor

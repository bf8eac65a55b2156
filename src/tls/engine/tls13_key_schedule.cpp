// The TLS 1.3 key schedule that both roles run (RFC 8446, 7.1 to 7.3): the
// early, handshake and master secrets from the (EC)DHE secret and the
// transcript, the handshake and application traffic keys, the finished
// keys, and the key-log file in the NSS format.
#include "crypto/provider/crypto_provider.h"
#include "foundation/core/result_codes.h"
#include "foundation/io/file_handle.h"
#include "tls/engine/tls_engine.h"

namespace velquor {

namespace {

constexpr int kTls13IvLength = 12;

// The derivations of one suite: HKDF with its HMAC, L its digest length.
class Schedule {
 public:
  explicit Schedule(const CipherSuite& suite)
      : mac_(suite.MacAlgorithm), length_(CryptoProvider::DigestLengthOf(suite.MacAlgorithm)),
        keyLength_(suite.KeyLength) {}

  int Length() const { return length_; }
  // HKDF-Extract(salt, ikm).
  int Extract(const ByteString& salt, const ByteString& ikm, ByteString& out) const {
    return CryptoProvider::ComputeHmac(mac_, salt, ikm, out);
  }
  int Expand(const ByteString& secret, const char* label, const ByteString& context, int length,
             ByteString& out) const {
    return CipherSuite::HkdfExpandLabel(mac_, secret, label, context, length, "tls13 ", out);
  }
  // Derive-Secret with a transcript hash given as context.
  int Derive(const ByteString& secret, const char* label, const ByteString& hash, ByteString& out) const {
    return Expand(secret, label, hash, length_, out);
  }
  // The traffic key and IV of a traffic secret.
  int TrafficKeys(const ByteString& secret, ByteString& key, ByteString& iv) const {
    const ByteString none;
    const int rc = Expand(secret, "key", none, keyLength_, key);
    return rc != kOk ? rc : Expand(secret, "iv", none, kTls13IvLength, iv);
  }

 private:
  int mac_;
  int length_;
  int keyLength_;
};

// Both selections: sequence 0, active.
void Activate(TlsHandshakeSecrets& secrets) {
  for (TlsSuiteSelection* selection : {&secrets.readSelection, &secrets.writeSelection}) {
    selection->Active = 1;
    selection->SequenceNumber = 0;
  }
}

}  // namespace

int TlsEngine::DeriveTls13HandshakeSecrets() {
  TlsHandshakeSecrets& pending = Pending();
  const CipherSuite& suite = pending.readSelection.Suite;
  const Schedule schedule(suite);
  const int length = schedule.Length();
  if (length <= 0 || suite.KeyLength <= 0) return kUnsupportedAlgorithm;
  TlsHandshakeTrafficKeys* traffic = pending.MakeTraffic();
  if (traffic == nullptr) return kOutOfMemory;
  ByteString& psk = traffic->psk;
  int rc = psk.Clear();
  WipingStringBuffer shared;
  if (rc == kOk && pending.KeyShare().IsEc == 0) rc = pending.KeyShare().ComputeDhSecret();
  if (rc == kOk) rc = pending.KeyShare().ComputeSharedSecretSized(shared);
  if (rc != kOk) return rc;
  pending.prfKind = suite.PrfKind;

  WipingStringBuffer zeros, early, derived, handshake, clientSecret, serverSecret;
  if ((rc = zeros.SetLengthZeroFill(length)) != kOk) return rc;
  // A resumed session brings the PSK of its ticket; otherwise it is zeros.
  rc = resumed != 0 ? schedule.Expand(Work().resumedMasterSecret, "resumption", Work().ticketNonce, length, psk)
                    : psk.CopyFrom(zeros);
  ByteString emptyHash, helloHash;
  const WireBuffer nothing;
  if (rc == kOk) rc = schedule.Extract(zeros, psk, early);
  if (rc == kOk) rc = pending.TranscriptHash(nothing, emptyHash);
  if (rc == kOk) rc = schedule.Derive(early, "derived", emptyHash, derived);
  if (rc == kOk) rc = schedule.Extract(derived, shared, handshake);
  if (rc == kOk) rc = pending.TranscriptHash(transcript, helloHash);
  if (rc == kOk) rc = schedule.Derive(handshake, "c hs traffic", helloHash, clientSecret);
  if (rc == kOk) rc = schedule.Derive(handshake, "s hs traffic", helloHash, serverSecret);
  if (rc != kOk) return rc;
  if (!Texts().keyLogFile.IsEmpty()) {
    WriteKeyLogLine("CLIENT_HANDSHAKE_TRAFFIC_SECRET", pending.clientRandom, clientSecret);
    WriteKeyLogLine("SERVER_HANDSHAKE_TRAFFIC_SECRET", pending.clientRandom, serverSecret);
  }
  TlsHandshakeTrafficKeys& keys = pending.Traffic();
  rc = schedule.TrafficKeys(clientSecret, keys.clientHandshakeKey, keys.clientHandshakeIv);
  if (rc == kOk) rc = schedule.TrafficKeys(serverSecret, keys.serverHandshakeKey, keys.serverHandshakeIv);
  if (rc == kOk) rc = schedule.Derive(handshake, "derived", emptyHash, derived);
  if (rc == kOk) rc = schedule.Extract(derived, zeros, pending.masterSecret);
  if (rc == kOk) rc = pending.SetClientCipherKeys(keys.clientHandshakeKey, keys.clientHandshakeIv);
  if (rc == kOk) rc = pending.SetServerCipherKeys(keys.serverHandshakeKey, keys.serverHandshakeIv);
  const ByteString none;
  if (rc == kOk) rc = schedule.Expand(clientSecret, "finished", none, length, keys.clientFinishedKey);
  if (rc == kOk) rc = schedule.Expand(serverSecret, "finished", none, length, keys.serverFinishedKey);
  if (rc == kOk) rc = pending.SetMacKeys(keys.clientFinishedKey, keys.serverFinishedKey);
  if (rc == kOk) rc = pending.SetAeadIvs(keys.clientHandshakeIv, keys.serverHandshakeIv);
  if (rc != kOk) return rc;
  Activate(pending);
  return currentState.CopyFrom(pending, 0);
}

int TlsEngine::DeriveTls13ApplicationSecrets(int useWriteSuite) {
  TlsHandshakeSecrets& current = currentState;
  const Schedule schedule(useWriteSuite != 0 ? current.writeSelection.Suite : current.readSelection.Suite);
  if (schedule.Length() <= 0) return kUnsupportedAlgorithm;
  if (current.MakeTraffic() == nullptr || Pending().MakeTraffic() == nullptr) return kOutOfMemory;
  ByteString hash;
  int rc = current.TranscriptHash(transcript, hash);
  if (rc == kOk) rc = schedule.Derive(current.masterSecret, "c ap traffic", hash, current.clientApplicationSecret);
  if (rc == kOk) rc = schedule.Derive(current.masterSecret, "s ap traffic", hash, current.serverApplicationSecret);
  // RFC 8446, 7.1: the exporter secret's label is "exp master".
  if (rc == kOk) rc = schedule.Derive(current.masterSecret, "exp master", hash, current.exporterMasterSecret);
  if (rc != kOk) return rc;
  if (!Texts().keyLogFile.IsEmpty()) {
    WriteKeyLogLine("CLIENT_TRAFFIC_SECRET_0", current.clientRandom, current.clientApplicationSecret);
    WriteKeyLogLine("SERVER_TRAFFIC_SECRET_0", current.clientRandom, current.serverApplicationSecret);
    WriteKeyLogLine("EXPORTER_SECRET", current.clientRandom, current.exporterMasterSecret);
  }
  rc = schedule.TrafficKeys(current.clientApplicationSecret, current.Traffic().clientApplicationKey,
                            current.Traffic().clientApplicationIv);
  if (rc == kOk) {
    rc = schedule.TrafficKeys(current.serverApplicationSecret, current.Traffic().serverApplicationKey,
                              current.Traffic().serverApplicationIv);
  }
  // Pending() takes the keys and the exporter secret; the application
  // secrets stay with currentState only, for a later KeyUpdate.
  TlsHandshakeSecrets& pending = Pending();
  using Field = ByteString TlsHandshakeSecrets::*;
  for (Field f : {&TlsHandshakeSecrets::exporterMasterSecret, &TlsHandshakeSecrets::clientApplicationSecret,
                  &TlsHandshakeSecrets::serverApplicationSecret}) {
    if (rc == kOk) rc = (pending.*f).CopyFrom(current.*f);
  }
  using TrafficField = ByteString TlsHandshakeTrafficKeys::*;
  for (TrafficField f : {&TlsHandshakeTrafficKeys::clientApplicationKey, &TlsHandshakeTrafficKeys::clientApplicationIv,
                         &TlsHandshakeTrafficKeys::serverApplicationKey,
                         &TlsHandshakeTrafficKeys::serverApplicationIv}) {
    if (rc == kOk) rc = (pending.Traffic().*f).CopyFrom(current.Traffic().*f);
  }
  return rc;
}

int TlsEngine::ActivateTls13ApplicationKeys(TlsHandshakeSecrets& secrets) {
  int rc = kOk;
  for (TlsSuiteSelection* selection : {&secrets.readSelection, &secrets.writeSelection}) {
    // A fresh descriptor: the handshake keys, finished keys and AEAD state
    // go with the old one.
    const CipherSuite* table = CipherSuite::FindByCode(selection->Suite.Code);
    if (table == nullptr) return kUnsupportedAlgorithm;
    if ((rc = selection->Suite.Clear()) != kOk || (rc = selection->Suite.CopyFrom(*table)) != kOk) return rc;
  }
  const TlsHandshakeTrafficKeys* keys = secrets.MakeTraffic();
  if (keys == nullptr) return kOutOfMemory;
  rc = secrets.SetClientCipherKeys(keys->clientApplicationKey, keys->clientApplicationIv);
  if (rc == kOk) rc = secrets.SetServerCipherKeys(keys->serverApplicationKey, keys->serverApplicationIv);
  if (rc == kOk) rc = secrets.SetAeadIvs(keys->clientApplicationIv, keys->serverApplicationIv);
  if (rc != kOk) return rc;
  Activate(secrets);
  return kOk;
}

int TlsEngine::WriteKeyLogLine(const char* label, const ByteString& clientRandom, const ByteString& secret) {
  if (Texts().keyLogFile.IsEmpty() || label == nullptr) return kOk;
  WipingStringBuffer line;
  int rc = line.Assign(label);
  if (rc == kOk) rc = line.AppendChar(' ');
  if (rc == kOk) rc = line.AppendHex(clientRandom.Data(), clientRandom.Length());
  if (rc == kOk) rc = line.AppendChar(' ');
  if (rc == kOk) rc = line.AppendHex(secret.Data(), secret.Length());
  if (rc == kOk) rc = line.AppendChar('\n');
  if (rc != kOk) return rc;
  // The file holds every secret of the connection: a new one is readable
  // by its owner only.
  FileHandle file;
  if ((rc = file.OpenForAppend(Texts().keyLogFile.CStr(), true)) != kOk) return rc;
  rc = file.Write(line.Data(), line.Length());
  file.Close();
  return rc;
}

}  // namespace velquor

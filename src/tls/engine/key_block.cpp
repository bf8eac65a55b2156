// The key schedule of SSL 3.0 to TLS 1.2 that both roles run: the master
// secret from the premaster, the key block that keys the two directions of
// a state, the Finished messages (also the TLS 1.3 ones, whose finished keys
// the TLS 1.3 schedule sets) and this side's ChangeCipherSpec.
#include <cstring>

#include "crypto/ct_utils.h"
#include "foundation/core/result_codes.h"
#include "tls/engine/handshake_steps.h"
#include "tls/engine/tls_engine.h"
#include "tls/keys/master_secret.h"
#include "tls/messages/handshake_values.h"

namespace velquor {

namespace {

constexpr int kVerifyDataLength = 12;
constexpr int kTls12AeadIvLength = 4;

// The engine's log as the master-secret derivation writes to it.
class EngineLog : public TlsLogSink {
 public:
  explicit EngineLog(TlsEngine& engine) : engine_(engine) {}
  int Log(const char* text) override { return engine_.Log(text); }

 private:
  TlsEngine& engine_;
};

// Cuts the next n bytes of the block into out. 0 or 200.
int Take(const ByteString& block, int& at, int n, ByteString& out) {
  const int rc = out.Assign(block.Data() + at, n);
  at += n;
  return rc;
}

}  // namespace

int TlsEngine::ComputeMasterSecret(const ByteString& premaster) {
  EngineLog log(*this);
  const int rc = DeriveMasterSecret(Pending(), extendedMasterSecretInUse, transcript, premaster, &log);
  if (rc != kOk) return rc;
  // A key log that cannot be written never fails the handshake.
  if (!Texts().keyLogFile.IsEmpty()) WriteKeyLogLine("CLIENT_RANDOM", Pending().clientRandom, Pending().masterSecret);
  return kOk;
}

int TlsEngine::WipePremaster(ByteString& premaster) {
  if (premaster.Length() > 0) std::memset(premaster.MutableData(), 0, static_cast<size_t>(premaster.Length()));
  return premaster.Clear();
}

int TlsEngine::DeriveKeys(TlsHandshakeSecrets& secrets) {
  const char* label = secrets.version == tls_versions::kSsl30 ? nullptr : "key expansion";
  ByteString seed;
  int rc = ConcatBuffers(&secrets.serverRandom, &secrets.clientRandom, seed);
  if (rc != kOk) return rc;
  const CipherSuite& suite = secrets.readSelection.Suite;
  const int keyLength = suite.KeyLength;
  WipingStringBuffer block, clientKey, serverKey, clientIv, serverIv;
  int at = 0;
  if (suite.IsAead()) {
    const int ivLength = suite.HasWholeIvNonce() ? suite.IvLength() : kTls12AeadIvLength;
    rc = secrets.Prf(secrets.masterSecret, label, seed, 2 * keyLength + 2 * ivLength, block);
    if (rc == kOk) rc = Take(block, at, keyLength, clientKey);
    if (rc == kOk) rc = Take(block, at, keyLength, serverKey);
    if (rc == kOk) rc = Take(block, at, ivLength, clientIv);
    if (rc == kOk) rc = Take(block, at, ivLength, serverIv);
    // The 4-byte salts of the nonces (the whole 12-byte IVs of
    // ChaCha20-Poly1305); no MAC keys.
    const ByteString none;
    if (rc == kOk) rc = secrets.SetClientCipherKeys(clientKey, none);
    if (rc == kOk) rc = secrets.SetServerCipherKeys(serverKey, none);
    return rc != kOk ? rc : secrets.SetAeadIvs(clientIv, serverIv);
  }
  const int macLength = CryptoProvider::DigestLengthOf(suite.MacAlgorithm);
  const int ivLength = suite.IvLength();
  if (macLength < 0 || ivLength < 0) return kUnsupportedAlgorithm;
  // Only the bytes the suite uses, in their order (the block is a prefix of
  // any longer one).
  rc = secrets.Prf(secrets.masterSecret, label, seed, 2 * (macLength + keyLength + ivLength), block);
  WipingStringBuffer clientMac, serverMac;
  if (rc == kOk) rc = Take(block, at, macLength, clientMac);
  if (rc == kOk) rc = Take(block, at, macLength, serverMac);
  if (rc == kOk) rc = Take(block, at, keyLength, clientKey);
  if (rc == kOk) rc = Take(block, at, keyLength, serverKey);
  if (rc != kOk) return rc;
  if (suite.IsExportKind()) {
    // RFC 2246, 6.3: the final keys and the IVs from the randoms alone.
    ByteString exportSeed;
    WipingStringBuffer finalKey, ivBlock;
    const int finalLength = suite.ExportKeyLength();
    rc = ConcatBuffers(&secrets.clientRandom, &secrets.serverRandom, exportSeed);
    if (rc == kOk) rc = secrets.Prf(clientKey, "client write key", exportSeed, finalLength, finalKey);
    if (rc == kOk) rc = clientKey.CopyFrom(finalKey);
    if (rc == kOk) rc = secrets.Prf(serverKey, "server write key", exportSeed, finalLength, finalKey);
    if (rc == kOk) rc = serverKey.CopyFrom(finalKey);
    if (rc == kOk) rc = secrets.Prf(ByteString(), "IV block", exportSeed, 2 * ivLength, ivBlock);
    at = 0;
    if (rc == kOk) rc = Take(ivBlock, at, ivLength, clientIv);
    if (rc == kOk) rc = Take(ivBlock, at, ivLength, serverIv);
  } else {
    rc = Take(block, at, ivLength, clientIv);
    if (rc == kOk) rc = Take(block, at, ivLength, serverIv);
  }
  if (rc == kOk) rc = secrets.SetMacKeys(clientMac, serverMac);
  if (rc == kOk) rc = secrets.SetClientCipherKeys(clientKey, clientIv);
  return rc != kOk ? rc : secrets.SetServerCipherKeys(serverKey, serverIv);
}

int TlsEngine::ComputeVerifyData(TlsHandshakeSecrets& secrets, const ByteString& label, int own, ByteString& out) {
  if (secrets.version == tls_versions::kSsl30) {
    return Ssl3HandshakeHash(&label, secrets.masterSecret, transcript.Bytes(), transcript.Length(), out);
  }
  ByteString hash;
  int rc = secrets.TranscriptHash(transcript, hash);
  if (rc != kOk) return rc;
  if (secrets.version == tls_versions::kTls13) {
    CipherSuite& suite = own != 0 ? secrets.writeSelection.Suite : secrets.readSelection.Suite;
    return suite.ComputeFinishedMac(hash, out);
  }
  return secrets.Prf(secrets.masterSecret, label, hash, kVerifyDataLength, out);
}

int TlsEngine::SendFinished(TlsHandshakeSecrets& secrets) {
  ByteString label, verifyData;
  int rc = secrets.FinishedLabel(1, label);
  if (rc == kOk) rc = ComputeVerifyData(secrets, label, 1, verifyData);
  WireBuffer message;
  if (rc == kOk) rc = TlsHandshakeSteps::BeginHandshakeMessage(tls_handshake_types::kFinished, message);
  if (rc == kOk) rc = message.PutBytes(verifyData.Data(), 0, verifyData.Length());
  // Kept for renegotiation_info (RFC 5746).
  if (rc == kOk) rc = (isClient != 0 ? clientVerifyData : serverVerifyData).CopyFrom(verifyData);
  if (rc == kOk) rc = TlsHandshakeSteps::SendHandshakeMessage(*this, message);
  if (rc != kOk && rc != tls_engine_codes::kWouldBlock) return rc;
  const int logged = Log("Finished message sent");
  return rc != kOk ? rc : logged;
}

int TlsEngine::ProcessFinished(WireBuffer& message, int bodyLength) {
  if (handshakeStep != TlsHandshakeStep::AwaitFinished) return RejectUnexpectedMessage("Finished");
  // Up to TLS 1.2 the Finished is the first record under the peer's new
  // keys: one that comes before the peer's ChangeCipherSpec is out of turn.
  if (isTls13 == 0 && currentState.readSelection.Active == 0) return RejectUnexpectedMessage("Finished");
  ByteString theirs, label, ours;
  int rc = message.ReadExact(bodyLength, theirs);
  if (rc == kOk) rc = currentState.FinishedLabel(0, label);
  if (rc == kOk) rc = ComputeVerifyData(currentState, label, 0, ours);
  if (rc != kOk) return rc;
  if (theirs.Length() == ours.Length() &&
      ct::BytesEqual(theirs.Data(), ours.Data(), static_cast<size_t>(ours.Length())) != 0) {
    if ((rc = (isClient != 0 ? serverVerifyData : clientVerifyData).CopyFrom(theirs)) != kOk) return rc;
    return Log("Finished message received and verified successfully");
  }
  rc = SendAlert(tls_alerts::kFatal, tls_alerts::kHandshakeFailure);
  if (rc != kOk && rc != tls_engine_codes::kWouldBlock) return rc;
  return ReportStatus(tls_engine_codes::kBadRecord, "Could not verify the Finished message received");
}

int TlsEngine::SendChangeCipherSpec() {
  TlsHandshakeSecrets& pending = Pending();
  const char body[1] = {1};
  int rc = SendRecord(tls_content_types::kChangeCipherSpec, pending.version, body, 1);
  if (rc != kOk && rc != tls_engine_codes::kWouldBlock) return rc;
  const int sent = rc;
  // The session a later connection may resume: a client keeps its own, a
  // server adds each full session to its cache (a resumed one is there
  // already). A server sends this only after the client's Finished checked
  // out, or when resuming, so a failed handshake leaves no session behind.
  // A client that resumed keeps the entry it resumed with (and a ticket the
  // server just sent): the session is the same one.
  if (isClient != 0 && (resumed == 0 || CachedSession().ticket.IsEmpty())) {
    TlsSessionCacheEntry* kept = MakeCachedSession();
    if (kept == nullptr) return kOutOfMemory;
    if ((rc = kept->SetSession(pending.sessionId, pending.masterSecret)) != kOk) return rc;
    if ((rc = kept->hostName.CopyFrom(Texts().remoteHostName)) != kOk) return rc;
  } else if (resumed == 0) {
    TlsSessionCacheEntry entry;
    if ((rc = entry.SetSession(pending.sessionId, pending.masterSecret)) != kOk) return rc;
    TlsSessionCache* sessions = Sessions();
    if (sessions == nullptr) return kOutOfMemory;
    if (entry.IsValid() && sessions->limit > 0 && (rc = sessions->Add(entry)) != kOk) return rc;
  }
  TlsHandshakeSecrets& current = currentState;
  if (!IsEstablished(current)) {
    rc = current.CopyFrom(pending, 0);
  } else if (isClient == 0) {
    rc = current.CopyFrom(pending, 1);
  }
  if (rc != kOk) return rc;
  TlsSuiteSelection& write = current.writeSelection;
  if ((rc = write.CopyFrom(pending.writeSelection)) != kOk) return rc;
  write.Active = 1;
  write.SequenceNumber = 0;
  const int logged = Log("ChangeCipherSpec message sent. Switching write context");
  return sent != kOk ? sent : logged;
}

}  // namespace velquor

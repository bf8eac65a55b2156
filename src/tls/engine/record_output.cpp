// The sending half of the record layer: framing, protection with the write
// side of currentState, output batching for handshake flights, the cutting
// of application data into records, and alerts.
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "crypto/provider/crypto_provider.h"
#include "foundation/core/result_codes.h"
#include "tls/engine/tls_engine.h"
#include "tls/keys/record_mac.h"
#include "tls/suites/algorithm_names.h"

namespace velquor {

namespace {
constexpr int kHeaderBytes = 5;
constexpr int kTagBytes = 16;
// The largest record data this side frames: with protection added the
// length field still holds it.
constexpr int kMaxOutgoingData = 65535 - 2048;
// An AEAD record's ciphertext starts on this boundary in the wire buffer: at
// an odd address (as right after the 5-byte header of an aligned buffer)
// ChaCha20-Poly1305 runs about a twelfth slower, its unaligned reads and
// writes of the ciphertext split across cache lines.
constexpr int kCiphertextAlignment = 32;

int PutHeader(ByteString& out, int type, int version, int length) {
  char header[kHeaderBytes];
  WriteRecordHeader(header, type, version, length);
  return out.AppendBytes(header, kHeaderBytes);
}

// The length field of the record that starts at `at` in `wire` and runs to its end.
void PatchLength(ByteString& wire, int at) {
  const uint8_t* h = wire.Bytes() + at;
  WriteRecordHeader(wire.MutableData() + at, h[0], (h[1] << 8) | h[2], wire.Length() - at - kHeaderBytes);
}

// Empties `wire` with room for `bytes` of record after a lead-in that puts
// its byte `offset` on a kCiphertextAlignment boundary; the lead-in's length.
int AlignedStart(ByteString& wire, int offset, int bytes, int& lead) {
  lead = 0;
  wire.ClearKeepCapacity();
  if (wire.Capacity() < kCiphertextAlignment + bytes) {
    const int rc = wire.Resize(kCiphertextAlignment + bytes);
    if (rc != kOk) return rc;
    wire.ClearKeepCapacity();
  }
  const auto at = reinterpret_cast<uintptr_t>(wire.Data()) + static_cast<uintptr_t>(offset);
  lead = static_cast<int>((kCiphertextAlignment - at % kCiphertextAlignment) % kCiphertextAlignment);
  return wire.AppendRepeated(lead, 0);
}
}  // namespace

int TlsEngine::SendRecord(int type, int version, const char* data, int length) {
  if (length < 0 || (length > 0 && data == nullptr)) length = 0;
  if (length > kMaxOutgoingData) return ReportStatus(tls_engine_codes::kRecordTooLong, "Record too long.");
  if (isTls13 != 0) version = tls_versions::kTls12;
  const bool protect = currentState.writeSelection.Active != 0;
  if (protect && logRecords == 0) return Protect(type, version, data, length, nullptr);
  ByteString framed;
  int rc = PutHeader(framed, type, version, length);
  if (rc == kOk) rc = framed.AppendBytes(data, length);
  if (rc != kOk) return rc;
  if (protect) return ProtectRecord(framed);
  rc = WriteRecordBytes(framed.Data(), framed.Length());
  if (rc == kOk && logRecords != 0) LogRecord(framed, nullptr, true);
  return rc;
}

int TlsEngine::ProtectRecord(const ByteString& framed) {
  if (framed.Length() < kHeaderBytes) return kFailed;
  const uint8_t* header = framed.Bytes();
  return Protect(header[0], (header[1] << 8) | header[2], framed.Data() + kHeaderBytes,
                 framed.Length() - kHeaderBytes, logRecords != 0 ? &framed : nullptr);
}

int TlsEngine::Protect(int type, int version, const char* data, int dataLength, const ByteString* framedForTrace) {
  TlsSuiteSelection& write = currentState.writeSelection;
  CipherSuite& suite = write.Suite;
  RecordScratch* scratch = scratch_.Make();
  if (scratch == nullptr) return kOutOfMemory;
  ByteString& wire = scratch->wire;
  wire.ClearKeepCapacity();
  int lead = 0;  // bytes of wire before the record
  int rc = kOk;
  if (suite.IsAead()) {
    SymmetricCipher* writer = nullptr;
    if ((rc = suite.DirectionCipher(0, writer)) != kOk) return rc;
    if (writer == nullptr) return kUnsupportedAlgorithm;
    ByteString& iv = scratch->iv;
    if (CopyAeadIv(suite, iv) != kOk) return kOutOfMemory;
    const bool wholeIv = isTls13 != 0 || suite.HasWholeIvNonce();
    const int ahead = kHeaderBytes + (wholeIv ? 0 : 8);  // header and explicit nonce
    if (AlignedStart(wire, ahead, ahead + dataLength + 1 + kTagBytes, lead) != kOk) return kOutOfMemory;
    const uint64_t seq = write.SequenceNumber++;
    scratch->nonce.AssignBytes(nullptr, 0, 0);
    scratch->aad.AssignBytes(nullptr, 0, 0);
    if (isTls13 != 0) {
      // The content type travels inside the protection; outside it is 23.
      rc = XorSequenceIntoIv(iv, seq, scratch->nonce);
      if (rc == kOk) rc = PutHeader(wire, tls_content_types::kApplicationData, version, dataLength + 1 + kTagBytes);
      if (rc == kOk) rc = scratch->aad.PutBytes(wire.Data() + lead, 0, kHeaderBytes);
    } else {
      if (wholeIv) {
        rc = XorSequenceIntoIv(iv, seq, scratch->nonce);
      } else {
        rc = scratch->nonce.PutBytes(iv.Data(), 0, iv.Length());
        if (rc == kOk) rc = scratch->nonce.PutUInt64(seq);
      }
      if (rc == kOk) rc = scratch->aad.PutUInt64(seq);
      if (rc == kOk) rc = scratch->aad.PutByte(type);
      if (rc == kOk) rc = scratch->aad.PutUInt16(static_cast<uint32_t>(version));
      if (rc == kOk) rc = scratch->aad.PutUInt16(static_cast<uint32_t>(dataLength));
      if (rc == kOk) rc = PutHeader(wire, type, version, (wholeIv ? 0 : 8) + dataLength + kTagBytes);
      if (rc == kOk && !wholeIv) rc = wire.AppendBytes(scratch->nonce.Bytes() + iv.Length(), 8);
    }
    SymmetricCipher& cipher = *writer;
    if (rc == kOk) {
      rc = cipher.BeginAead(scratch->nonce.Bytes(), scratch->nonce.Length(), kTagBytes, scratch->aad.Bytes(),
                            scratch->aad.Length(), 0);
    }
    const auto* in = reinterpret_cast<const uint8_t*>(data);
    if (isTls13 != 0 && rc == kOk) {
      // data || type as one message, the data encrypted where it lies and
      // the type byte as the final step: no copy of the plaintext.
      const uint8_t inner = static_cast<uint8_t>(type);
      if (dataLength > 0) rc = cipher.EncryptAead(in, 0, dataLength, wire, 0);
      if (rc == kOk) rc = cipher.EncryptAead(&inner, 0, 1, wire, 1);
    } else if (rc == kOk) {
      rc = cipher.EncryptAead(in, 0, dataLength, wire, 1);
    }
    if (rc != kOk) return rc;
  } else {
    const bool stream = suite.CipherAlgorithm() == kCipherRc4;
    const int blockSize = stream ? 1 : suite.IvLength();
    const int recordVersion = currentState.version;
    const bool explicitIv =
        !stream && (recordVersion >= tls_versions::kTls11 || recordVersion == tls_protocol_bits::kDtls12);
    ByteString body;
    if (explicitIv) {
      // A fresh unpredictable IV block for each record.
      rc = body.Resize(blockSize);
      if (rc != kOk) return rc;
      CryptoProvider::SharedRandom.Fill(reinterpret_cast<uint8_t*>(body.MutableData()), 0, blockSize);
    }
    if (rc == kOk) rc = body.AppendBytes(data, dataLength);
    const uint64_t seq = write.SequenceNumber++;
    if (rc == kOk) rc = AppendRecordMac(data, dataLength, body, seq, type);
    if (rc == kOk && !stream) {
      const int pad = blockSize - ((body.Length() + 1) % blockSize);
      const int value = pad == blockSize ? 0 : pad;
      rc = body.AppendRepeated(value + 1, static_cast<char>(value));
    }
    if (rc == kOk) rc = PutHeader(wire, type, version, 0);
    if (rc == kOk) rc = suite.Encrypt(body.Data(), body.Length(), wire);
    if (rc != kOk) return rc;
  }
  if (wire.Length() - lead - kHeaderBytes > 0xFFFF) {
    return ReportStatus(tls_engine_codes::kRecordTooLong, "Record too long.");
  }
  PatchLength(wire, lead);
  rc = WriteRecordBytes(wire.Data() + lead, wire.Length() - lead);
  if (framedForTrace != nullptr && (rc == kOk || rc == tls_engine_codes::kWouldBlock)) {
    wire.DropFrontKeepCapacity(lead);
    LogRecord(*framedForTrace, &wire, true);
  }
  return rc;
}

int TlsEngine::CopyAeadIv(const CipherSuite& suite, ByteString& iv) {
  // The TLS 1.3 IV (or the TLS 1.2 salt) as the key schedule left it; a
  // suite keyed with its IV in the cipher IV slot works as well.
  if (suite.AeadIv.IsEmpty()) return iv.CopyFrom(suite.CipherIv);
  return iv.Assign(suite.AeadIv.Data(), suite.AeadIv.Length());
}

int TlsEngine::AppendRecordMac(const char* fragment, int length, ByteString& out, uint64_t seq, int type) {
  ByteString mac;
  const int rc = ComputeRecordMac(currentState.writeSelection, currentState.version,
                                  reinterpret_cast<const uint8_t*>(fragment), 0, length, seq, type, mac);
  return rc != kOk ? rc : out.AppendBytes(mac.Data(), mac.Length());
}

int TlsEngine::XorSequenceIntoIv(const ByteString& iv, uint64_t seq, WireBuffer& out) {
  int rc = out.AssignBytes(iv.Data(), 0, iv.Length());
  if (rc != kOk) return rc;
  const int length = iv.Length();
  for (int i = 0; i < 8 && i < length; ++i) {
    const uint8_t byte = static_cast<uint8_t>(iv.Bytes()[length - 1 - i] ^ static_cast<uint8_t>(seq >> (8 * i)));
    if ((rc = out.WriteAt(&byte, length - 1 - i, 1)) != kOk) return rc;
  }
  return kOk;
}

int TlsEngine::WriteRecordBytes(const char* data, int length) {
  if (outputBatch != nullptr) return outputBatch->PutBytes(data, 0, length);
  return WriteRaw(data, length);
}

int TlsEngine::BeginOutputBatch() {
  outputBatch.reset(new (std::nothrow) WireBuffer());
  return outputBatch != nullptr ? kOk : kOutOfMemory;
}

int TlsEngine::FlushOutputBatch() {
  std::unique_ptr<WireBuffer> batch = std::move(outputBatch);
  if (batch == nullptr || batch->Length() == 0) return kOk;
  return WriteRaw(reinterpret_cast<const char*>(batch->Bytes()), batch->Length());
}

int TlsEngine::FinishFinalFlight() {
  if (!holdFinalFlight || renegotiating != 0 || !pendingOutput.IsEmpty()) return FlushOutputBatch();
  std::unique_ptr<WireBuffer> batch = std::move(outputBatch);
  if (batch == nullptr || batch->Length() == 0) return kOk;
  finalFlightHeld = true;
  return pendingOutput.AppendBytes(batch->Bytes(), batch->Length());
}

int TlsEngine::WriteApplicationRecords(const char* data, int length, int& sent) {
  sent = 0;
  while (sent < length) {
    const int chunk = length - sent < kTlsMaxPlaintext ? length - sent : kTlsMaxPlaintext;
    const int rc = SendRecord(tls_content_types::kApplicationData, currentState.version, data + sent, chunk);
    if (rc == kOk || rc == tls_engine_codes::kWouldBlock) sent += chunk;
    if (rc != kOk) return rc;
  }
  return kOk;
}

int TlsEngine::HandshakeRecordVersion() const {
  const TlsHandshakeSecrets* pending = pendingState_.Get();
  return pending != nullptr && IsEstablished(*pending) ? pending->version : currentState.version;
}

int TlsEngine::SendAlert(int level, int description) {
  if (suppressAlerts != 0) return kOk;
  const int version = HandshakeRecordVersion();
  // A handshake that this side ends with a fatal alert fails for that alert
  // when nothing more telling is reported, not for the peer's close that
  // follows it.
  TlsHandshakeWork* work = level == tls_alerts::kFatal && state == TlsEngineState::Handshaking ? MakeWork() : nullptr;
  if (work != nullptr && work->lastStatusText.IsEmpty()) {
    work->lastStatusCode = tls_engine_codes::kHandshakeFailed;
    work->lastStatusText.Format("Sent fatal alert: %s", TlsAlertName(description));
  }
  const char alert[2] = {static_cast<char>(level), static_cast<char>(description)};
  return SendRecord(tls_content_types::kAlert, version, alert, 2);
}

int TlsEngine::RejectUnexpectedMessage(const char* what) {
  const int rc = SendAlert(tls_alerts::kFatal, tls_alerts::kUnexpectedMessage);
  if (rc != kOk && rc != tls_engine_codes::kWouldBlock) return rc;
  ByteString line;
  line.Format("Unexpected %s message received from peer. Aborting.", what);
  Log(line.CStr());
  return ReportStatus(tls_engine_codes::kHandshakeFailed, what);
}

}  // namespace velquor

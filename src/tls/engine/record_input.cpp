// The receiving half of the record layer: records cut from the input,
// their protection removed with the read side of currentState, and each
// routed by content type.
//
// CBC records are checked without a padding oracle: the padding bytes, the
// lengths and the MAC are judged with masks over a fixed amount of work, the
// MAC is always computed (over the data as the padding says when it is
// sound, else as if there were no padding) and every failure ends in the
// same alert.
#include <cstring>

#include "crypto/ct_utils.h"
#include "crypto/provider/crypto_provider.h"
#include "foundation/core/result_codes.h"
#include "tls/engine/tls_engine.h"
#include "tls/keys/record_mac.h"

namespace velquor {

namespace {
constexpr int kHeaderBytes = 5;
constexpr int kTagBytes = 16;
constexpr int kExplicitNonceBytes = 8;

bool IsTlsContentType(int type) { return (type & ~3) == 20; }
}  // namespace

bool TlsEngine::IsEstablished(const TlsHandshakeSecrets& record) const {
  return isClient != 0 ? !record.clientRandom.IsEmpty() : !record.serverRandom.IsEmpty();
}

int TlsEngine::ProcessInput(WireBuffer& input) {
  // Records are read where they lie; only a tail is copied (into
  // inputBuffer) to wait for the rest of its record.
  int offset = 0;
  for (;;) {
    int total = 0;
    int rc = MeasureRecord(input, offset, total);
    if (rc != kOk || total == 0) return rc;
    if ((rc = ProcessRecordBytes(input.Bytes() + offset, total)) != kOk) return rc;
    offset += total;
  }
}

int TlsEngine::MeasureRecord(WireBuffer& input, int offset, int& total) {
  total = 0;
  const int remaining = input.Length() - offset;
  if (remaining <= 4) return KeepUnprocessedInput(input, offset);
  const int first = input.Bytes()[offset];
  int length = 0;
  if (IsTlsContentType(first)) {
    length = input.PeekUInt16At(offset + 3);
    if (length > kTlsMaxFragment) {
      return FailRecord(tls_alerts::kRecordOverflow, tls_engine_codes::kBadRecord,
                        "Record length exceeds the maximum.");
    }
    length += kHeaderBytes;
  } else if (isClient != 0) {
    return ReportStatus(tls_engine_codes::kHandshakeFailed, "Unrecognized SSL packet data received.");
  } else {
    length = (input.PeekUInt16At(offset) & 0x7FFF) + 2;
  }
  if (remaining < length) return KeepUnprocessedInput(input, offset);
  total = length;
  return kOk;
}

int TlsEngine::NextRecord(WireBuffer& input, int offset, ByteString& record) {
  record.ClearKeepCapacity();
  int total = 0;
  const int rc = MeasureRecord(input, offset, total);
  return rc != kOk || total == 0 ? rc : record.Assign(input.Bytes() + offset, total);
}

int TlsEngine::KeepUnprocessedInput(WireBuffer& input, int offset) {
  const int remaining = input.Length() - offset;
  if (remaining <= 0) return inputBuffer.Clear();
  return inputBuffer.Assign(input.Bytes() + offset, remaining);
}

int TlsEngine::ProcessRecord(ByteString& record) {
  return record.IsEmpty() ? kOk : ProcessRecordBytes(record.Bytes(), record.Length());
}

int TlsEngine::ProcessRecordBytes(const uint8_t* recordBytes, int recordLength) {
  // After close_notify nothing more is taken from the peer.
  if (handshakeStep == TlsHandshakeStep::Closing) return kOk;
  const int outerType = recordBytes[0];
  const bool tlsFraming = IsTlsContentType(outerType) && recordLength >= kHeaderBytes;
  const bool readActive = IsEstablished(currentState) && currentState.readSelection.Active != 0;
  bool unprotect = false;
  if (readActive && tlsFraming) {
    if (isTls13 == 0 || outerType == tls_content_types::kApplicationData) {
      unprotect = true;
    } else if (outerType != tls_content_types::kChangeCipherSpec &&
               !(outerType == tls_content_types::kAlert && state == TlsEngineState::Handshaking)) {
      // Once TLS 1.3 keys are in force only ChangeCipherSpec may come plain,
      // and, while the handshake runs, an alert of a peer that has no write
      // keys yet (a client that refuses the server's flight before it keys
      // its own side sends it in the clear).
      return RejectUnexpectedMessage(outerType == tls_content_types::kAlert ? "Alert" : "Handshake");
    }
  }
  const uint8_t* current = recordBytes;
  int currentLength = recordLength;
  if (unprotect) {
    RecordScratch* scratch = scratch_.Make();
    if (scratch == nullptr) return kOutOfMemory;
    ByteString& clear = scratch->clear;
    clear.ClearKeepCapacity();
    const int rc = Unprotect(recordBytes, recordLength, clear);
    if (rc != kOk) return rc;
    current = clear.Bytes();
    currentLength = clear.Length();
  }
  if (!IsEstablished(currentState) && (!HasPending() || !IsEstablished(Pending()))) HighestEnabledVersion();
  if (logRecords != 0) {
    ByteString wire;
    if (unprotect) wire.Assign(recordBytes, recordLength);
    ByteString shown;
    shown.Assign(current, currentLength);
    LogRecord(shown, unprotect ? &wire : nullptr, false);
  }

  if (!tlsFraming) {
    if (handshakeStep == TlsHandshakeStep::AwaitClientHello && protocolSteps_ != nullptr) {
      if (MakePending() == nullptr) return kOutOfMemory;
      return protocolSteps_->ProcessSsl2Record(*this, reinterpret_cast<const char*>(recordBytes), recordLength);
    }
    return ReportStatus(tls_engine_codes::kUnsupportedVersion, "SSL data packet with unknown Content Type");
  }
  int type = current[0];
  const char* fragment = reinterpret_cast<const char*>(current) + kHeaderBytes;
  int length = currentLength - kHeaderBytes;
  // Only a handshake record continues a handshake message; the handshake
  // steps add its bytes to the message kept in handshakeCarry.
  if (!handshakeCarry.IsEmpty() && type != tls_content_types::kHandshake) return RejectUnexpectedMessage("Handshake");

  switch (type) {
    case tls_content_types::kChangeCipherSpec:
      // The steps refuse a ChangeCipherSpec that comes before keys exist.
      if (protocolSteps_ == nullptr) return RejectUnexpectedMessage("ChangeCipherSpec");
      return protocolSteps_->ProcessChangeCipherSpec(*this, fragment, length);
    case tls_content_types::kAlert:
      if (protocolSteps_ == nullptr) return RejectUnexpectedMessage("Alert");
      return protocolSteps_->ProcessAlert(*this, fragment, length);
    case tls_content_types::kHandshake:
      if (protocolSteps_ == nullptr) return RejectUnexpectedMessage("Handshake");
      if (MakePending() == nullptr) return kOutOfMemory;
      return protocolSteps_->ProcessHandshakeRecord(*this, fragment, length);
    case tls_content_types::kApplicationData:
      if (!unprotect) return RejectUnexpectedMessage("Application Data");
      return ProcessApplicationData(fragment, length);
    default:
      return ReportStatus(tls_engine_codes::kUnsupportedVersion, "SSL data packet with unknown Content Type");
  }
}

int TlsEngine::ProcessApplicationData(const char* fragment, int length) {
  DeliverPlaintext(const_cast<char*>(fragment), length);
  return kOk;
}

int TlsEngine::FailRecord(int alert, int code, const char* text) {
  const int rc = SendAlert(tls_alerts::kFatal, alert);
  if (rc != kOk && rc != tls_engine_codes::kWouldBlock) return rc;
  return ReportStatus(code, text);
}

int TlsEngine::UnprotectRecord(const ByteString& in, ByteString& out) {
  out.ClearKeepCapacity();
  if (in.Length() < kHeaderBytes) return kFailed;
  return Unprotect(in.Bytes(), in.Length(), out);
}

int TlsEngine::Unprotect(const uint8_t* in, int length, ByteString& out) {
  // type, version and fragment length as received.
  const RecordHeader header{in, in[0], (in[1] << 8) | in[2], length - kHeaderBytes};
  if (currentState.readSelection.Suite.IsAead()) return UnprotectAead(header, out);
  return UnprotectCbcOrStream(header, out);
}

int TlsEngine::UnprotectAead(const RecordHeader& record, ByteString& out) {
  TlsSuiteSelection& read = currentState.readSelection;
  CipherSuite& suite = read.Suite;
  const uint8_t* header = record.bytes;
  const int type = record.type;
  const int version = record.version;
  const int n = record.fragmentLength;
  // TLS 1.2 ChaCha20-Poly1305 sends no explicit nonce.
  const int explicitNonce = isTls13 != 0 || suite.HasWholeIvNonce() ? 0 : kExplicitNonceBytes;
  const int minimum = isTls13 != 0 ? kTagBytes + 1 : explicitNonce + kTagBytes;
  if (n < minimum) return FailRecord(tls_alerts::kDecodeError, tls_engine_codes::kBadRecord,
                                     "AEAD encrypted packet is too short.");
  RecordScratch* scratch = scratch_.Make();
  if (scratch == nullptr) return kOutOfMemory;
  ByteString& iv = scratch->iv;
  if (CopyAeadIv(suite, iv) != kOk) return kOutOfMemory;
  const uint64_t seq = read.SequenceNumber++;
  const uint8_t* body = header + kHeaderBytes;
  int ciphertextLength = n;
  scratch->nonce.AssignBytes(nullptr, 0, 0);
  scratch->aad.AssignBytes(nullptr, 0, 0);
  int rc = kOk;
  if (isTls13 != 0) {
    rc = XorSequenceIntoIv(iv, seq, scratch->nonce);
    if (rc == kOk) rc = scratch->aad.PutBytes(header, 0, kHeaderBytes);
  } else {
    ciphertextLength = n - explicitNonce;
    if (explicitNonce == 0) {
      rc = XorSequenceIntoIv(iv, seq, scratch->nonce);
    } else {
      rc = scratch->nonce.PutBytes(iv.Data(), 0, iv.Length());
      if (rc == kOk) rc = scratch->nonce.PutBytes(body, 0, kExplicitNonceBytes);
    }
    if (rc == kOk) rc = scratch->aad.PutUInt64(seq);
    if (rc == kOk) rc = scratch->aad.PutByte(type);
    if (rc == kOk) rc = scratch->aad.PutUInt16(static_cast<uint32_t>(version));
    if (rc == kOk) rc = scratch->aad.PutUInt16(static_cast<uint32_t>(ciphertextLength - kTagBytes));
    body += explicitNonce;
  }
  if (rc != kOk) return rc;
  SymmetricCipher* reader = nullptr;
  if ((rc = suite.DirectionCipher(1, reader)) != kOk) return rc;
  if (reader == nullptr) return FailRecord(tls_alerts::kBadRecordMac, tls_engine_codes::kBadRecord, "AEAD decrypt failed.");
  rc = reader->BeginAead(scratch->nonce.Bytes(), scratch->nonce.Length(), kTagBytes, scratch->aad.Bytes(),
                         scratch->aad.Length(), 0);
  // Room for the header in front of the plaintext, written once it is known.
  if (rc == kOk) rc = out.Resize(kHeaderBytes);
  if (rc == kOk) rc = reader->DecryptAead(body, 0, ciphertextLength, out, 1);
  if (rc != kOk) {
    const int alertRc = SendAlert(tls_alerts::kFatal, tls_alerts::kBadRecordMac);
    if (alertRc != kOk && alertRc != tls_engine_codes::kWouldBlock) return alertRc;
    Log("AEAD decrypt failed.");
    return rc;
  }
  int innerType = type;
  int end = out.Length();
  if (isTls13 != 0) {
    // Zero padding, then the inner content type; all zero: type 0, no data.
    while (end > kHeaderBytes && out.Bytes()[end - 1] == 0) --end;
    innerType = end > kHeaderBytes ? out.Bytes()[--end] : 0;
  }
  const int dataLength = end - kHeaderBytes;
  out.Resize(end);
  WriteRecordHeader(out.MutableData(), innerType, version, dataLength);
  return kOk;
}

int TlsEngine::UnprotectCbcOrStream(const RecordHeader& record, ByteString& out) {
  TlsSuiteSelection& read = currentState.readSelection;
  CipherSuite& suite = read.Suite;
  const int type = record.type;
  const int n = record.fragmentLength;
  const bool stream = suite.CipherAlgorithm() == kCipherRc4;
  const int blockSize = stream ? 1 : suite.IvLength();
  const int macLength = CryptoProvider::DigestLengthOf(suite.MacAlgorithm);
  const int recordVersion = currentState.version;
  const int explicitIv = !stream && (recordVersion >= tls_versions::kTls11 || recordVersion == tls_protocol_bits::kDtls12)
                             ? blockSize
                             : 0;
  const uint64_t seq = read.SequenceNumber++;
  // Lengths alone (no secret) decide whether a record can hold its MAC and
  // padding at all.
  const int minimum = explicitIv + (macLength < 0 ? 0 : macLength) + (stream ? 0 : 1);
  if (macLength < 0 || n < minimum || (!stream && (n % blockSize) != 0)) {
    return FailRecord(tls_alerts::kBadRecordMac, tls_engine_codes::kBadRecord,
                      "Invalid padding found in encrypted packet");
  }
  RecordScratch* scratch = scratch_.Make();
  if (scratch == nullptr) return kOutOfMemory;
  ByteString& plain = scratch->plain;
  plain.ClearKeepCapacity();
  int rc = suite.Decrypt(reinterpret_cast<const char*>(record.bytes + kHeaderBytes), n, plain);
  if (rc != kOk) return rc;
  const int total = plain.Length();
  const uint8_t* p = plain.Bytes();
  uint32_t good = ~0u;
  uint32_t pad = 0;
  if (!stream) {
    pad = p[total - 1];
    // The padding must fit beside the IV and the MAC.
    good &= ct::GreaterOrEqualMask(static_cast<uint32_t>(total),
                                   pad + 1 + static_cast<uint32_t>(explicitIv + macLength));
    if (recordVersion >= tls_versions::kTls10) {
      // Every padding byte equals the pad value; the scan covers the largest
      // padding that fits, whatever the pad value is.
      const int scan = total - explicitIv - macLength < 256 ? total - explicitIv - macLength : 256;
      for (int i = 1; i <= scan; ++i) {
        const uint32_t inPadding = ct::LessThanMask(static_cast<uint32_t>(i - 1), pad + 1);
        good &= ~inPadding | ct::EqualMask(p[total - i], pad);
      }
    }
    pad = ct::Select(good, pad + 1, 0);  // bytes to drop: the padding and its length byte
  }
  const int dataLength = total - explicitIv - macLength - static_cast<int>(pad);
  rc = ComputeRecordMac(read, recordVersion, p, explicitIv, dataLength, seq, type, scratch->mac);
  if (rc != kOk) return rc;
  if (!stream) {
    // Hash as many bytes again as the padding took, so that the work done
    // does not tell the padding length.
    ByteString filler;
    ComputeRecordMac(read, recordVersion, p, explicitIv, static_cast<int>(pad), seq, type, filler);
  }
  const bool macMatches = RecordMacMatches(scratch->mac, p + explicitIv + dataLength, macLength);
  const uint32_t padGood = good;
  good &= macMatches ? ~0u : 0u;
  if (good == 0) {
    return FailRecord(tls_alerts::kBadRecordMac, tls_engine_codes::kBadRecord,
                      padGood == 0 ? "Invalid padding found in encrypted packet"
                                   : "Invalid MAC found in encrypted packet");
  }
  rc = out.Resize(kHeaderBytes + dataLength);
  if (rc != kOk) return rc;
  WriteRecordHeader(out.MutableData(), type, record.version, dataLength);
  std::memcpy(out.MutableData() + kHeaderBytes, p + explicitIv, static_cast<size_t>(dataLength));
  return kOk;
}

}  // namespace velquor

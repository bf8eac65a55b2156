/*
 * Moves the engine through its handshake from the records that carry alerts, ChangeCipherSpec, SSL
 * 2.0 and handshake fragments. Fragments are joined or cut into whole messages, dispatched by
 * type, and handled here or passed to the engine's own method. The dispatcher also feeds the
 * running transcript, and whether a message is recorded before or after its handler runs matters
 * to the protocol. New secrets gather in engine.Pending() and reach engine.currentState when the
 * read side switches or the handshake ends. An accepted Finished leads to CompleteHandshake, which
 * sends what this side still owes and then calls the engine's completion.
 */
#include "tls/engine/handshake_steps.h"

#include <cstring>
#include <utility>

#include "crypto/provider/crypto_provider.h"
#include "foundation/core/result_codes.h"
#include "tls/suites/algorithm_names.h"
#include "tls/messages/handshake_values.h"
#include "tls/messages/hello_records.h"
#include "tls/messages/wire_fields.h"

namespace velquor {

namespace {

constexpr int kHeaderBytes = 4;
constexpr int kSsl2ClientHello = 1;

// Reads a big-endian 24-bit length; the caller guarantees three readable bytes. The unsigned view
// matters, since a plain char of 0x80 or more could be sign-extended and spoil the sum. Bytes 00
// 01 2C give 300.
int UInt24At(const char* p) {
  const auto* b = reinterpret_cast<const uint8_t*>(p);
  return (b[0] << 16) | (b[1] << 8) | b[2];
}

bool Tls13Enabled(const TlsEngine& engine) {
  return (engine.enabledProtocols & tls_protocol_bits::kTls13) == tls_protocol_bits::kTls13;
}

int Refuse(TlsEngine& engine, const char* name) { return engine.RejectUnexpectedMessage(name); }

// A fatal alert, then code reported with text (the alert's write error
// instead when it fails).
int RefuseWithAlert(TlsEngine& engine, int alert, int code, const char* text) {
  const int rc = engine.SendAlert(tls_alerts::kFatal, alert);
  // An alert that would block does not replace the error being reported; a real write failure
  // does.
  if (rc != kOk && rc != tls_engine_codes::kWouldBlock) return rc;
  return engine.ReportStatus(code, text);
}

int RefuseTooLong(TlsEngine& engine) {
  return RefuseWithAlert(engine, tls_alerts::kIllegalParameter, tls_engine_codes::kHandshakeFailed,
                         "Handshake message too long.");
}

// A TLS 1.3 direction keyed with key and iv: fresh cipher state, sequence
// number 0, active.
int RekeyAead(TlsSuiteSelection& selection, const ByteString& key, const ByteString& iv) {
  int rc = selection.Suite.SetCipherKeys(key, ByteString());
  if (rc == kOk) rc = selection.Suite.AeadIv.Assign(iv.Data(), iv.Length());
  if (rc != kOk) return rc;
  // The record nonce of TLS 1.3 is made from the IV and the sequence number, and the peer also
  // starts again at 0 under a new key. Keeping the old count would make the next record fail to
  // decrypt.
  selection.SequenceNumber = 0;
  selection.Active = 1;
  return kOk;
}

// The traffic key and IV of a TLS 1.3 secret, then the direction keyed with
// them.
int KeyFromSecret(TlsSuiteSelection& selection, const ByteString& secret) {
  CipherSuite& suite = selection.Suite;
  ByteString key, iv;
  const ByteString none;
  // Key and IV both come from the same secret with an empty context and differ by label alone. The
  // key length follows the suite, while the IV is 12 bytes for the TLS 1.3 suites.
  int rc = CipherSuite::HkdfExpandLabel(suite.MacAlgorithm, secret, "key", none, suite.KeyLength, "tls13 ", key);
  if (rc == kOk) rc = CipherSuite::HkdfExpandLabel(suite.MacAlgorithm, secret, "iv", none, 12, "tls13 ", iv);
  return rc != kOk ? rc : RekeyAead(selection, key, iv);
}

// secret = its next generation (the "traffic upd" expansion).
int NextGeneration(const CipherSuite& suite, ByteString& secret) {
  const int length = CryptoProvider::DigestLengthOf(suite.MacAlgorithm);
  // A suite without a known digest length, or a secret that was never derived, cannot be advanced.
  if (length <= 0 || secret.IsEmpty()) return tls_engine_codes::kHandshakeFailed;
  // The expansion goes into a separate buffer because secret is its input. If the expansion fails,
  // secret still holds the old generation.
  ByteString next;
  const int rc = CipherSuite::HkdfExpandLabel(suite.MacAlgorithm, secret, "traffic upd", ByteString(), length,
                                              "tls13 ", next);
  return rc != kOk ? rc : secret.CopyFrom(next);
}

}  // namespace

// ---- Alerts, ChangeCipherSpec, SSL 2.0 ------------------------------------

int TlsHandshakeSteps::FailWithAlert(TlsEngine& engine, int alert, int result) {
  // The caller's result is returned unless writing the alert fails with something other than
  // kWouldBlock, in which case that write error is returned instead.
  const int rc = engine.SendAlert(tls_alerts::kFatal, alert);
  return rc != kOk && rc != tls_engine_codes::kWouldBlock ? rc : result;
}

// Returns 0 when the server's answer names a protocol the client offered, and otherwise the alert
// to send, not a result code. chosen is written on a match and is not touched before one is found.
int TlsHandshakeSteps::JudgeAlpnAnswer(const TlsExtension& answer, const TlsClientHello& offered,
                                       ByteString& chosen) {
  const TlsExtension* offer = offered.Extensions.Find(tls_extension_types::kAlpn);
  if (offer == nullptr) return tls_alerts::kIllegalParameter;
  const auto* b = reinterpret_cast<const uint8_t*>(answer.Data.Data());
  const int n = answer.Data.Length();
  // The answer must be a list of exactly one name. For h2 the data is 00 03 02 68 32, so n is 5,
  // the list length is n - 2 = 3 and the name length is n - 3 = 2. A second name or stray bytes
  // break one of these equalities.
  if (n < 3 || ((b[0] << 8) | b[1]) != n - 2 || b[2] != n - 3) return tls_alerts::kDecodeError;
  if (n == 3) return tls_alerts::kIllegalParameter;  // an empty name
  WireBuffer in;
  in.AttachBytes(offer->Data.Data(), 0, offer->Data.Length());
  int listLength = 0;
  if (in.ReadUInt16(listLength) != kOk) return tls_alerts::kIllegalParameter;
  while (in.Remaining() > 0) {
    int nameLength = 0;
    ByteString name;
    // An entry of the offer that cannot be read ends the search, and the answer is then treated as
    // not offered.
    if (in.ReadByte(nameLength) != kOk || in.ReadExact(nameLength, name) != kOk) break;
    if (name.Length() == n - 3 && std::memcmp(name.Data(), b + 3, static_cast<size_t>(n - 3)) == 0) {
      return chosen.Assign(name.Data(), name.Length()) == kOk ? 0 : tls_alerts::kDecodeError;
    }
  }
  return tls_alerts::kIllegalParameter;
}

int TlsHandshakeSteps::ProcessAlert(TlsEngine& engine, const char* fragment, int length) {
  if (length < 2) {
    return RefuseWithAlert(engine, tls_alerts::kDecodeError, tls_engine_codes::kBadRecord,
                           "Invalid alert record received.");
  }
  const int level = static_cast<uint8_t>(fragment[0]);
  const int description = static_cast<uint8_t>(fragment[1]);
  ByteString text;
  if (description == tls_alerts::kCloseNotify) {
    const int rc = engine.Log("Received ALERT_CLOSE_NOTIFY, closing SSL connection");
    if (rc != kOk) return rc;
    // The peer's close_notify is answered once: not when this side is already closing, nor when
    // its own close_notify has gone out. The flag is set before the send, and the step moves to
    // Closing whatever the send returns.
    if (engine.handshakeStep != TlsHandshakeStep::Closing && engine.closeNotifySent == 0) {
      engine.closeNotifySent = 1;
      engine.SendAlert(tls_alerts::kWarning, tls_alerts::kCloseNotify);
    }
    engine.handshakeStep = TlsHandshakeStep::Closing;
    return kOk;
  }
  // A fatal alert becomes an error for the caller. Any other level is just logged, and the
  // connection goes on.
  if (level == tls_alerts::kFatal) {
    text.Format("Received fatal alert: %s", TlsAlertName(description));
    return engine.ReportStatus(tls_engine_codes::kBadRecord, text.CStr());
  }
  text.Format("Warning Alert: %s", TlsAlertName(description));
  return engine.Log(text.CStr());
}

// Switches the read direction to the pending keys in versions before TLS 1.3. The write direction
// is switched separately, when this side sends its own ChangeCipherSpec.
int TlsHandshakeSteps::ProcessChangeCipherSpec(TlsEngine& engine, const char* fragment, int length) {
  if (engine.isTls13 != 0) {
    // The one-byte compatibility record a TLS 1.3 peer may send during the
    // handshake carries nothing; at any other time, or in another form, it
    // is refused.
    if (engine.state == TlsEngineState::Handshaking && length == 1 && fragment[0] == 1) return kOk;
    return Refuse(engine, "ChangeCipherSpec");
  }
  // Keys exist only once the master secret does; an earlier switch (either
  // side) would move the read side to keys the peer does not have.
  if (!engine.HasPending() || engine.Pending().masterSecret.IsEmpty()) return Refuse(engine, "ChangeCipherSpec");
  TlsHandshakeSecrets& current = engine.currentState;
  TlsHandshakeSecrets& pending = engine.Pending();
  int rc = kOk;
  // In a first handshake nothing is in force yet, so the whole pending state is taken over. During
  // a renegotiation the established state stays and takes the read selection and the session from
  // pending, because records are still being written under the existing keys.
  if (!engine.IsEstablished(current) && (rc = current.CopyFrom(pending, 0)) != kOk) return rc;
  if ((rc = current.readSelection.CopyFrom(pending.readSelection)) != kOk) return rc;
  current.readSelection.Active = 1;
  // Record sequence numbers restart with each ChangeCipherSpec. The peer counts its next record as
  // 0, so an old count here would fail that record's MAC or tag.
  current.readSelection.SequenceNumber = 0;
  if ((rc = engine.Log("ChangeCipherSpec message received. Switching read context")) != kOk) return rc;
  if ((rc = current.CopySessionFrom(pending)) != kOk) return rc;
  const int version = current.version;
  current.prfKind = version == tls_versions::kTls12 || version == tls_versions::kTls13 ||
                            version == tls_protocol_bits::kDtls12
                        ? current.readSelection.Suite.PrfKind
                        : 0;
  return kOk;
}

int TlsHandshakeSteps::PreparePendingHandshake(TlsEngine& engine) {
  TlsHandshakeSecrets& pending = engine.Pending();
  // Reset comes first so that nothing from an earlier attempt survives; the key share and traffic
  // holders are then made for the new one.
  int rc = pending.Reset();
  if (rc != kOk) return rc;
  if (pending.MakeKeyShare() == nullptr || pending.MakeTraffic() == nullptr) return kOutOfMemory;
  pending.isClient = engine.isClient;
  uint8_t random[32];
  CryptoProvider::SharedRandom.Fill(random, 0, 32);
  // Only this side's random is drawn here. The other one has to come from the peer's hello.
  ByteString& own = engine.isClient != 0 ? pending.clientRandom : pending.serverRandom;
  return own.Assign(random, 32);
}

int TlsHandshakeSteps::ProcessSsl2Record(TlsEngine& engine, const char* record, int length) {
  // The check for five bytes covers the type at offset 2 and the version at offsets 3 and 4. Bytes
  // 03 01 there give version 0x0301. The hello is still refused, but with a pending state that
  // holds the version it asked for.
  if (length >= 5 && static_cast<uint8_t>(record[2]) == kSsl2ClientHello) {
    int rc = PreparePendingHandshake(engine);
    if (rc != kOk) return rc;
    engine.Pending().version =
        static_cast<uint16_t>((static_cast<uint8_t>(record[3]) << 8) | static_cast<uint8_t>(record[4]));
    return RefuseWithAlert(engine, tls_alerts::kHandshakeFailure, tls_engine_codes::kUnsupportedVersion,
                           "SSL 3.0 and SSL 2.0 are not supported");
  }
  return engine.ReportStatus(tls_engine_codes::kUnsupportedVersion, "SSL 2.0 not supported");
}

int TlsHandshakeSteps::SendSsl2ClientHello(TlsEngine& engine) { return engine.SendSsl2ClientHello(); }
int TlsHandshakeSteps::SendClientHello12(TlsEngine& engine) { return engine.SendClientHello12(); }
int TlsHandshakeSteps::SendClientHello13(TlsEngine& engine) { return engine.SendClientHello13(); }

// ---- Message assembly -------------------------------------------------------

int TlsHandshakeSteps::MaxBodyLength(int type) {
  // These limits are checked as soon as the four header bytes are known, before the body is
  // buffered. Without them a peer could announce up to 16 MB in the 24-bit length and have it
  // collected in handshakeCarry.
  switch (type) {
    case tls_handshake_types::kCertificate:
    case tls_handshake_types::kCertificateRequest:
      // Certificate chains and the CA name lists of a request.
      return 1 << 20;
    case tls_handshake_types::kClientHello:
    case tls_handshake_types::kServerHello:
    case tls_handshake_types::kServerKeyExchange:
    case tls_handshake_types::kClientKeyExchange:
    case tls_handshake_types::kNewSessionTicket:
    case tls_handshake_types::kEncryptedExtensions:
    case tls_handshake_types::kCertificateVerify:
      return 1 << 16;
    case tls_handshake_types::kFinished:
      // Verify data is at most one hash long, and the longest TLS hash, SHA-512, has 64 bytes.
      return 64;
    default:
      // Empty messages, KeyUpdate and the types this engine skips.
      return 1 << 10;
  }
}

namespace {
// Room for a message of total bytes, so that the rest of it is appended
// where it will stay; a carry short enough to live inline simply grows as
// it is appended.
void ReserveCarry(ByteString& carry, int total) {
  const int filled = carry.Length();
  // A total of 0, which the caller passes while the header is still incomplete, returns here as
  // well.
  if (carry.Capacity() >= total || filled <= ByteString::kInlineSize) return;
  // Growing and then shrinking back is meant to leave the room behind while the length stays at
  // the bytes received. A failure is not reported, because the append that follows has its own
  // check.
  if (carry.Resize(total) == kOk) carry.Resize(filled);
}
}  // namespace

// Handshake messages and records do not line up: a message can span records and a record can hold
// several messages. This first completes the message in handshakeCarry, then dispatches the whole
// messages that follow in the fragment, and finally keeps an unfinished tail for the next record.
// An empty fragment changes nothing.
int TlsHandshakeSteps::ProcessHandshakeRecord(TlsEngine& engine, const char* fragment, int length) {
  ByteString& carry = engine.handshakeCarry;
  if (length < 1) return kOk;
  int at = 0;
  if (!carry.IsEmpty()) {
    // The record continues the message that handshakeCarry holds.
    if (carry.Length() < kHeaderBytes) {
      // The header itself can be split, so it is completed first; the body length cannot be read
      // before that. With 2 bytes carried and a 10-byte record, 2 bytes finish the header and 8
      // are left for the body.
      const int take = length < kHeaderBytes - carry.Length() ? length : kHeaderBytes - carry.Length();
      if (carry.AppendBytes(fragment, take) != kOk) return kOutOfMemory;
      at = take;
      if (carry.Length() < kHeaderBytes) return kOk;
    }
    const int body = UInt24At(carry.Data() + 1);
    if (body > MaxBodyLength(static_cast<uint8_t>(carry[0]))) {
      // The refused message is dropped from the carry so that a later record is not joined to it.
      carry.Clear();
      return RefuseTooLong(engine);
    }
    const int total = kHeaderBytes + body;
    const int missing = total - carry.Length();
    // Takes no more than the message lacks, because the rest of the record belongs to the next
    // message. Going on with the example, a body of 300 makes total 304 and missing 300; the 8
    // bytes left are taken, the carry holds 12, and the method waits for more records.
    const int take = length - at < missing ? length - at : missing;
    ReserveCarry(carry, total);
    if (take > 0 && carry.AppendBytes(fragment + at, take) != kOk) return kOutOfMemory;
    at += take;
    if (carry.Length() < total) return kOk;
    // The handler gets the message in a buffer of its own, so that a step
    // that empties handshakeCarry cannot pull it away.
    ByteString message(std::move(carry));
    carry.Clear();
    const int rc = DispatchBytes(engine, message.Data(), message.Length());
    if (rc != kOk) return rc;
  }
  while (at < length) {
    const int left = length - at;
    // Stays 0 when fewer than four bytes are left, as the size of the message is then unknown.
    int total = 0;
    if (left >= kHeaderBytes) {
      const int body = UInt24At(fragment + at + 1);
      if (body > MaxBodyLength(static_cast<uint8_t>(fragment[at]))) return RefuseTooLong(engine);
      total = kHeaderBytes + body;
      if (left >= total) {
        // Whole: dispatched where it lies.
        const int rc = DispatchBytes(engine, fragment + at, total);
        if (rc != kOk) return rc;
        at += total;
        continue;
      }
    }
    // The start of a message that the next records continue.
    if (carry.Assign(fragment + at, left) != kOk) return kOutOfMemory;
    ReserveCarry(carry, total);
    return kOk;
  }
  return carry.Clear();
}

// The message is a view: bytes points into the record or into the caller's buffer and is valid
// while the handler runs. total includes the header, so it must be at least 4.
int TlsHandshakeSteps::DispatchBytes(TlsEngine& engine, const char* bytes, int total) {
  TlsHandshakeMessage message;
  message.type = static_cast<uint8_t>(bytes[0]);
  message.bytes = bytes;
  message.bodyLength = total - kHeaderBytes;
  return DispatchHandshakeMessage(engine, message);
}

int TlsHandshakeSteps::DispatchHandshakeMessage(TlsEngine& engine, const TlsHandshakeMessage& message) {
  using namespace tls_handshake_types;
  WireBuffer& transcript = engine.transcript;
  // Adds the complete message, header included, to the transcript. Record headers are never part
  // of it.
  auto record = [&]() { return transcript.PutBytes(message.bytes, 0, message.Total()); };
  const int tls13 = engine.Pending().version == tls_versions::kTls13 ? 1 : 0;
  int rc = kOk;
  switch (message.type) {
    case kHelloRequest:
      // TLS leaves HelloRequest out of the handshake hashes, so it is not recorded.
      return OnHelloRequest(engine, message);
    case kClientHello:
      engine.Log("ClientHello message received");
      // A ClientHello starts a new transcript. The exception is the second hello after a TLS 1.3
      // HelloRetryRequest, where the transcript has to continue from the first exchange or the two
      // sides would hash different data.
      if (engine.isTls13 == 0 || engine.Pending().helloRetryRequest == 0) transcript.AssignBytes(nullptr, 0, 0);
      if ((rc = record()) != kOk) return rc;
      return ProcessClientHello(engine, message, Tls13Enabled(engine) ? 1 : 0);
    case kServerHello:
      if ((rc = record()) != kOk) return rc;
      return ProcessServerHello(engine, message, Tls13Enabled(engine) ? 1 : 0);
    case kNewSessionTicket: {
      // Before TLS 1.3 the ticket precedes the server's Finished and is covered by it. In TLS 1.3
      // it arrives after the handshake, outside the transcript.
      if (engine.isTls13 == 0 && (rc = record()) != kOk) return rc;
      int consumed = 0;
      if ((rc = ProcessNewSessionTicket(engine, message, consumed)) != kOk) return rc;
      // The handler reports how far it read. Bytes left over after a well-formed ticket make the
      // message a decode error.
      return consumed == message.bodyLength ? kOk : FailWithAlert(engine, tls_alerts::kDecodeError, -1);
    }
    case kEndOfEarlyData:
      if ((rc = record()) != kOk) return rc;
      return ProcessEndOfEarlyData(engine, message);
    case kEncryptedExtensions: {
      if ((rc = record()) != kOk) return rc;
      int consumed = 0;
      if ((rc = ProcessEncryptedExtensions(engine, message, consumed)) != kOk) return rc;
      return consumed == message.bodyLength ? kOk : FailWithAlert(engine, tls_alerts::kDecodeError, -1);
    }
    case kCertificate:
      if ((rc = record()) != kOk) return rc;
      return ProcessCertificate(engine, message, tls13);
    case kServerKeyExchange:
      if ((rc = record()) != kOk) return rc;
      return ProcessServerKeyExchange(engine, message);
    case kCertificateRequest:
      if ((rc = record()) != kOk) return rc;
      return ProcessCertificateRequest(engine, message, tls13);
    case kServerHelloDone:
      if ((rc = record()) != kOk) return rc;
      return OnServerHelloDone(engine, message);
    case kCertificateVerify:
      // The signature covers the messages before this one. Recording it first would make a correct
      // signature fail, so the check runs first.
      if ((rc = CheckCertificateVerify(engine, message, tls13)) != kOk) return rc;
      return record();
    case kClientKeyExchange:
      if ((rc = record()) != kOk) return rc;
      return ProcessClientKeyExchange(engine, message);
    case kFinished:
      // Finished is also computed over the messages before it, so it is checked first. It must
      // then be recorded before CompleteHandshake, because a Finished sent in reply and the TLS
      // 1.3 resumption secret both cover it.
      if ((rc = CheckFinished(engine, message)) != kOk) return rc;
      if ((rc = record()) != kOk) return rc;
      return CompleteHandshake(engine);
    case kKeyUpdate:
      // Before TLS 1.3 a KeyUpdate is treated like an unknown type: it is logged and skipped,
      // without an alert.
      if (engine.isTls13 != 0) return ProcessKeyUpdate(engine, message);
      break;
    default:
      break;
  }
  ByteString text;
  text.Format("Unexpected Handshake message: %d", message.type);
  return engine.Log(text.CStr());
}

// Writes the type and three zero bytes for the length. The caller appends the body, and
// SendHandshakeMessage then fills in the length.
int TlsHandshakeSteps::BeginHandshakeMessage(int type, WireBuffer& out) {
  const int rc = out.PutByte(type);
  return rc != kOk ? rc : out.PutUInt24(0);
}

// Fills in the length, records the message and sends it. A message of 304 bytes gets length 300.
// Anything shorter than a header was not started with BeginHandshakeMessage and is refused.
int TlsHandshakeSteps::SendHandshakeMessage(TlsEngine& engine, WireBuffer& message) {
  const int total = message.Length();
  if (total < kHeaderBytes) return kFailed;
  int rc = message.PatchUInt24(1, static_cast<uint32_t>(total - kHeaderBytes));
  // The message is recorded once and whole, before it is split, since the peer hashes the joined
  // message too.
  if (rc == kOk) rc = engine.transcript.PutBytes(message.Bytes(), 0, total);
  // A message longer than one record's plaintext goes out in several
  // records; the peer joins them again.
  const char* bytes = reinterpret_cast<const char*>(message.Bytes());
  for (int at = 0; rc == kOk && at < total; at += kTlsMaxPlaintext) {
    const int n = total - at < kTlsMaxPlaintext ? total - at : kTlsMaxPlaintext;
    rc = engine.SendRecord(tls_content_types::kHandshake, engine.Pending().version, bytes + at, n);
  }
  return rc;
}

// ---- Vector readers ---------------------------------------------------------

namespace {
// Any width other than 1, 2 or 3 is read as four bytes, so the callers check the range or pass
// constants.
int ReadWidth(WireBuffer& in, int width, int& value) {
  switch (width) {
    case 1: return in.ReadByte(value);
    case 2: return in.ReadUInt16(value);
    case 3: return in.ReadUInt24(value);
    default: return in.ReadUInt32(value);
  }
}
}  // namespace

// Reads a length prefix and then integers of itemWidth bytes, and returns the bytes read with the
// prefix included. With both widths 2, the input 00 04 00 1D 00 17 appends 29 and 23 and returns
// 6. An empty list returns just prefixWidth. Bad widths or an unreadable prefix return -1.
int TlsHandshakeSteps::ReadIntegerVector(WireBuffer& in, int prefixWidth, int itemWidth, PackedStringList& out) {
  if (prefixWidth < 1 || prefixWidth > 4 || itemWidth < 1 || itemWidth > 4) return -1;
  int total = 0;
  if (ReadWidth(in, prefixWidth, total) != kOk) return -1;
  if (total < 1) return prefixWidth;
  int read = 0;
  while (read < total) {
    int value = 0;
    // An item past the end of the input is the last one read.
    const bool past = ReadWidth(in, itemWidth, value) != kOk;
    // A missing item is stored as -1 and still counted, so the result exceeds the real input and a
    // caller comparing lengths notices. The input 00 04 00 1D returns 6 although it has 4 bytes.
    if (out.AppendInt(past ? -1 : value) != kOk) return kVectorOutOfMemory;
    read += itemWidth;
    if (past) break;
  }
  return prefixWidth + read;
}

namespace {
// The typed entries at the cursor; consumed = the bytes read, prefix
// included. 0 or the code of the failed read or append.
int ReadEntries(WireBuffer& in, int prefixWidth, int typeWidth, int entryWidth, PackedStringList& types,
                PackedStringList& entries, int& consumed) {
  const int start = in.Cursor();
  int total = 0;
  int rc = ReadWidth(in, prefixWidth, total);
  const int bodyStart = in.Cursor();
  // The bound is checked between entries, so an entry that runs over the declared total is still
  // read whole. consumed then exceeds the declared size, which is why callers compare it with the
  // real length. The input 00 04 00 2A 00 00 gives type 42 with no data and consumed 6.
  while (rc == kOk && in.Cursor() - bodyStart < total) {
    int type = 0, length = 0;
    if (typeWidth > 0 && (rc = ReadWidth(in, typeWidth, type)) == kOk) rc = types.AppendInt(type);
    if (rc == kOk) rc = ReadWidth(in, entryWidth, length);
    ByteString bytes;
    if (rc == kOk) rc = in.ReadExact(length, bytes);
    if (rc == kOk) rc = entries.AppendBytes(bytes.Data(), bytes.Length());
  }
  consumed = in.Cursor() - start;
  return rc;
}
}  // namespace

int TlsHandshakeSteps::ReadTypedEntryVector(WireBuffer& in, int prefixWidth, int typeWidth, int entryWidth,
                                            PackedStringList& types, PackedStringList& entries) {
  // A typeWidth of 0 is allowed and means entries without a type, in which case types stays as it
  // was. The other widths must be 1 to 4, the range ReadWidth can tell apart.
  if (prefixWidth < 1 || prefixWidth > 4 || typeWidth < 0 || typeWidth > 4 || entryWidth < 1 || entryWidth > 4) {
    return -1;
  }
  int consumed = 0;
  const int rc = ReadEntries(in, prefixWidth, typeWidth, entryWidth, types, entries, consumed);
  return rc != kOk ? rc : consumed;
}

// ---- TLS 1.3 messages handled here -----------------------------------------

int TlsHandshakeSteps::ProcessEncryptedExtensions(TlsEngine& engine, const TlsHandshakeMessage& message,
                                                  int& consumed) {
  // Set at once so that an early return leaves a defined value. It becomes the full length near
  // the end, after every extension has been accepted.
  consumed = 0;
  if (engine.isClient == 0 || engine.isTls13 == 0 ||
      engine.handshakeStep != TlsHandshakeStep::AwaitEncryptedExtensions) {
    return Refuse(engine, "EncryptedExtensions");
  }
  WireBuffer in;
  in.AttachBytes(message.Body(), 0, message.bodyLength);
  PackedStringList types, entries;
  int read = 0;
  const int rc = ReadEntries(in, 2, 2, 2, types, entries, read);
  // Truncated input falls through to the decode_error alert below. Other failures, such as lack of
  // memory, are not the peer's doing and return without an alert.
  if (rc != kOk && rc != kReadPastEnd && rc != -1) return rc;
  // A list that does not fill the body exactly is a decode error.
  if (rc != kOk || read != message.bodyLength) return FailWithAlert(engine, tls_alerts::kDecodeError, -1);
  TlsClientHello offered;
  bool haveOffer = false;
  for (int i = 0; i < types.Count(); ++i) {
    const int type = static_cast<int>(types.GetItemAsInt64(i));
    const char* data = entries.GetItem(i);
    const int length = entries.GetItemLength(i);
    WireBuffer body;
    body.AttachBytes(data, 0, length);
    if (type == tls_extension_types::kServerName) {
      // A server acknowledges the name with an empty extension. A non-empty one is read for its
      // form, and the name is not kept.
      if (length == 0) continue;
      int listLength = 0, nameType = 0, nameLength = 0;
      ByteString name;
      int rc = body.ReadUInt16(listLength);
      if (rc == kOk) rc = body.ReadByte(nameType);
      if (rc == kOk) rc = body.ReadUInt16(nameLength);
      if (rc == kOk) rc = body.ReadExact(nameLength, name);
      if (rc != kOk) return rc;
      continue;
    }
    if (type == tls_extension_types::kSupportedGroups) {
      PackedStringList groups;
      // The groups are checked for form and then dropped; they do not change this handshake.
      const int read = ReadIntegerVector(body, 2, 2, groups);
      if (read == kVectorOutOfMemory) return kOutOfMemory;
      if (read != length) return FailWithAlert(engine, tls_alerts::kDecodeError, -1);
      continue;
    }
    if (type == tls_extension_types::kAlpn || type == tls_extension_types::kEarlyData) {
      // Answers to what the ClientHello offered; refused when it did not.
      if (!haveOffer) {
        // The offered hello is fetched when the first extension needs it and then reused for the
        // others in the list.
        const int found = engine.FindOfferedHello(offered);
        if (found == kOutOfMemory) return found;
        if (found != kOk) return FailWithAlert(engine, tls_alerts::kIllegalParameter, -1);
      }
      haveOffer = true;
      if (type == tls_extension_types::kEarlyData) {
        // In EncryptedExtensions early_data is a bare flag, so any content is malformed.
        if (length != 0) return FailWithAlert(engine, tls_alerts::kDecodeError, -1);
        if (offered.Extensions.Find(tls_extension_types::kEarlyData) == nullptr) {
          return FailWithAlert(engine, tls_alerts::kIllegalParameter, -1);
        }
        continue;
      }
      TlsExtension answer;
      answer.Type = type;
      if (answer.Data.Assign(data, length) != kOk) return kOutOfMemory;
      const int alert = JudgeAlpnAnswer(answer, offered, engine.negotiatedAlpn);
      if (alert != 0) return FailWithAlert(engine, alert, -1);
      continue;
    }
    // Every type not handled above ends the handshake.
    return FailWithAlert(engine, tls_alerts::kIllegalParameter, -1);
  }
  consumed = read;
  // A resumed handshake is authenticated by the pre-shared key, so the server sends no certificate
  // and its Finished comes next.
  engine.handshakeStep =
      engine.resumed != 0 ? TlsHandshakeStep::AwaitFinished : TlsHandshakeStep::AwaitCertificateOrRequest;
  return kOk;
}

// The client's early data has ended. Reading moves on to the client handshake traffic key, under
// which the client's Finished arrives.
int TlsHandshakeSteps::ProcessEndOfEarlyData(TlsEngine& engine, const TlsHandshakeMessage& message) {
  if (engine.handshakeStep != TlsHandshakeStep::AwaitEndOfEarlyData || message.bodyLength != 0) {
    return Refuse(engine, "EndOfEarlyData");
  }
  engine.handshakeStep = TlsHandshakeStep::AwaitFinished;
  TlsHandshakeSecrets& current = engine.currentState;
  return RekeyAead(current.readSelection, current.Traffic().clientHandshakeKey, current.Traffic().clientHandshakeIv);
}

// The peer has moved its sending keys one generation on, so the read keys here must follow before
// the next record is opened. This is accepted on an open connection after the handshake, and not
// during it.
int TlsHandshakeSteps::ProcessKeyUpdate(TlsEngine& engine, const TlsHandshakeMessage& message) {
  if (engine.state != TlsEngineState::Open || engine.handshakeStep != TlsHandshakeStep::Complete) {
    return Refuse(engine, "KeyUpdate");
  }
  if (message.bodyLength != 1) return FailWithAlert(engine, tls_alerts::kDecodeError, -1);
  const int request = static_cast<uint8_t>(message.Body()[0]);
  if (request > 1) return FailWithAlert(engine, tls_alerts::kIllegalParameter, -1);
  TlsHandshakeSecrets& current = engine.currentState;
  // The secret of the sending side is the one to advance: the server's when this engine is a
  // client, the client's when it is a server.
  ByteString& peerSecret =
      engine.isClient != 0 ? current.serverApplicationSecret : current.clientApplicationSecret;
  int rc = NextGeneration(current.readSelection.Suite, peerSecret);
  if (rc == kOk) rc = KeyFromSecret(current.readSelection, peerSecret);
  if (rc != kOk) return FailWithAlert(engine, tls_alerts::kIllegalParameter, rc);
  engine.Log("KeyUpdate received: read keys updated");
  // The reply carries request 0. Answering with 1 would make the peer answer in turn, and the
  // exchange would not end.
  return request == 1 ? SendKeyUpdate(engine, 0) : kOk;
}

int TlsHandshakeSteps::SendKeyUpdate(TlsEngine& engine, int requestUpdate) {
  TlsHandshakeSecrets& current = engine.currentState;
  ByteString& ownSecret = engine.isClient != 0 ? current.clientApplicationSecret : current.serverApplicationSecret;
  WireBuffer message;
  int rc = BeginHandshakeMessage(tls_handshake_types::kKeyUpdate, message);
  if (rc == kOk) rc = message.PutByte(requestUpdate != 0 ? 1 : 0);
  // The body is the single request byte, so the length is written directly as 1.
  // SendHandshakeMessage is not used because it would add the message to the transcript.
  if (rc == kOk) rc = message.PatchUInt24(1, 1);
  // Not part of any transcript: it goes out directly, under the old keys.
  if (rc == kOk) {
    rc = engine.SendRecord(tls_content_types::kHandshake, current.version,
                           reinterpret_cast<const char*>(message.Bytes()), message.Length());
  }
  // The write keys move on after the message has been given to SendRecord, since the peer reads it
  // with the old ones. A would-block result counts as sent here, and is still returned once the
  // new keys are in place.
  if (rc == kOk || rc == tls_engine_codes::kWouldBlock) {
    const int next = NextGeneration(current.writeSelection.Suite, ownSecret);
    const int keyed = next != kOk ? next : KeyFromSecret(current.writeSelection, ownSecret);
    if (keyed != kOk) return keyed;
  }
  return rc;
}

// ---- Handlers of the negotiation steps --------------------------------------

namespace {
// A cursor at the body of the message.
void AttachBody(WireBuffer& in, const TlsHandshakeMessage& message) {
  in.AttachBytes(message.bytes, kHeaderBytes, message.bodyLength);
}
}  // namespace

int TlsHandshakeSteps::OnHelloRequest(TlsEngine& engine, const TlsHandshakeMessage& message) {
  if (message.bodyLength != 0) return FailWithAlert(engine, tls_alerts::kDecodeError, -1);
  return engine.OnHelloRequest();
}
// The parser is picked by whether this engine has TLS 1.3 enabled, not by what the client offers.
// ProcessServerHello chooses in the same way.
int TlsHandshakeSteps::ProcessClientHello(TlsEngine& engine, const TlsHandshakeMessage& message, int tls13Enabled) {
  if (engine.isClient != 0) return Refuse(engine, "ClientHello");
  WireBuffer in;
  AttachBody(in, message);
  return tls13Enabled != 0 ? engine.ProcessClientHello(in, message.bodyLength)
                           : engine.ProcessLegacyClientHello(in, message.bodyLength);
}
int TlsHandshakeSteps::ProcessServerHello(TlsEngine& engine, const TlsHandshakeMessage& message, int tls13Enabled) {
  if (engine.isClient == 0) return Refuse(engine, "ServerHello");
  WireBuffer in;
  AttachBody(in, message);
  return tls13Enabled != 0 ? engine.ProcessServerHello(in, message.bodyLength)
                           : engine.ProcessLegacyServerHello(in, message.bodyLength);
}
int TlsHandshakeSteps::ProcessNewSessionTicket(TlsEngine& engine, const TlsHandshakeMessage& message, int& consumed) {
  // A server's tickets (RFC 5077 before its ChangeCipherSpec, TLS 1.3 after
  // the handshake) become the session this client offers next; each one
  // replaces the one before.
  const TlsHandshakeStep expected = engine.isTls13 != 0 ? TlsHandshakeStep::Complete : TlsHandshakeStep::AwaitFinished;
  // Checking the step also keeps a TLS 1.3 ticket out until the resumption secret exists, because
  // CompleteHandshake derives it before the step becomes Complete.
  if (engine.isClient == 0 || engine.handshakeStep != expected) return Refuse(engine, "NewSessionTicket");
  int rc = kOk;
  if (engine.isTls13 != 0) {
    TlsNewSessionTicket ticket(1);
    int offset = 0;
    rc = ticket.Parse(message.Body(), offset, message.bodyLength);
    // Copied before the result is checked, so the dispatcher can compare it with the body length
    // once parsing succeeds.
    consumed = offset;
    if (rc == kOutOfMemory) return rc;
    if (rc != kOk) return FailWithAlert(engine, tls_alerts::kDecodeError, -1);
    const TlsHandshakeSecrets& current = engine.currentState;
    TlsSessionCacheEntry* kept = engine.MakeCachedSession();
    if (kept == nullptr) return kOutOfMemory;
    // The session keeps the resumption secret together with the ticket's nonce, as TLS 1.3 derives
    // a separate pre-shared key for each ticket from the two. The suite code is kept because that
    // key is tied to the suite's hash.
    rc = kept->SetSession(current.sessionId, current.resumptionMasterSecret, ticket.Ticket, ticket.Lifetime,
                          ticket.AgeAdd, ticket.Nonce, engine.Texts().remoteHostName,
                          static_cast<int32_t>(current.readSelection.Suite.Code));
  } else {
    WireBuffer in;
    AttachBody(in, message);
    int lifetime = 0;
    ByteString ticket;
    rc = in.ReadUInt32(lifetime);
    if (rc == kOk) rc = tls_wire::ReadPrefixed(in, 2, ticket);
    consumed = in.Cursor();
    if (rc == kOutOfMemory) return rc;
    if (rc != kOk) return FailWithAlert(engine, tls_alerts::kDecodeError, -1);
    // The id a ticket session is offered under: the handshake's, or a
    // fresh one when the server gave none.
    ByteString id;
    rc = engine.Pending().sessionId.IsEmpty() ? FillTlsRandom(32, id) : id.CopyFrom(engine.Pending().sessionId);
    TlsSessionCacheEntry* kept = rc == kOk ? engine.MakeCachedSession() : nullptr;
    if (rc == kOk && kept == nullptr) rc = kOutOfMemory;
    if (rc == kOk) {
      // Before TLS 1.3 the master secret itself is what a later handshake resumes from. It is read
      // from the pending state, as this handshake has not finished.
      rc = kept->SetSession(id, engine.Pending().masterSecret, ticket, static_cast<uint32_t>(lifetime),
                            engine.Texts().remoteHostName);
    }
  }
  if (rc != kOk) return rc;
  return engine.Log("NewSessionTicket message received");
}
int TlsHandshakeSteps::ProcessCertificate(TlsEngine& engine, const TlsHandshakeMessage& message, int tls13) {
  WireBuffer in;
  AttachBody(in, message);
  return tls13 != 0 ? engine.ProcessTls13Certificate(in, message.bodyLength)
                    : engine.ProcessCertificate(in, message.bodyLength);
}
int TlsHandshakeSteps::ProcessServerKeyExchange(TlsEngine& engine, const TlsHandshakeMessage& message) {
  if (engine.isClient == 0) return Refuse(engine, "ServerKeyExchange");
  WireBuffer in;
  AttachBody(in, message);
  return engine.ProcessServerKeyExchange(in, message.bodyLength);
}
int TlsHandshakeSteps::ProcessCertificateRequest(TlsEngine& engine, const TlsHandshakeMessage& message, int tls13) {
  WireBuffer in;
  AttachBody(in, message);
  return tls13 != 0 ? engine.ProcessTls13CertificateRequest(in, message.bodyLength)
                    : engine.ProcessCertificateRequest(in, message.bodyLength);
}
int TlsHandshakeSteps::OnServerHelloDone(TlsEngine& engine, const TlsHandshakeMessage& message) {
  if (engine.isClient == 0) return Refuse(engine, "ServerHelloDone");
  // ServerHelloDone has no content; it just marks the end of the server's flight.
  if (message.bodyLength != 0) return FailWithAlert(engine, tls_alerts::kDecodeError, -1);
  return engine.OnServerHelloDone();
}
int TlsHandshakeSteps::CheckCertificateVerify(TlsEngine& engine, const TlsHandshakeMessage& message, int tls13) {
  WireBuffer in;
  AttachBody(in, message);
  return tls13 != 0 ? engine.ProcessTls13CertificateVerify(in, message.bodyLength)
                    : engine.ProcessCertificateVerify(in, message.bodyLength);
}
int TlsHandshakeSteps::ProcessClientKeyExchange(TlsEngine& engine, const TlsHandshakeMessage& message) {
  WireBuffer in;
  AttachBody(in, message);
  const int rc = engine.ProcessClientKeyExchange(in, message.bodyLength);
  // Keys are derived as soon as the exchange succeeds, because the client's ChangeCipherSpec can
  // follow and is refused while the pending master secret is empty.
  return rc != kOk ? rc : engine.DeriveKeys(engine.Pending());
}
int TlsHandshakeSteps::CheckFinished(TlsEngine& engine, const TlsHandshakeMessage& message) {
  WireBuffer in;
  AttachBody(in, message);
  return engine.ProcessFinished(in, message.bodyLength);
}

// Runs once the peer's Finished has been accepted and recorded. It sends whatever this side still
// owes, puts the final keys in force and ends in the engine's own completion. Whether anything is
// owed depends on the version, the role and whether the session was resumed.
int TlsHandshakeSteps::CompleteHandshake(TlsEngine& engine) {
  TlsHandshakeSecrets& pending = engine.Pending();
  int rc = kOk;
  if (engine.isTls13 != 0) {
    // The application traffic secrets cover the transcript up to the server's Finished, so the
    // client derives them before its own certificate and Finished are added. A TLS 1.3 server sent
    // its Finished earlier and has no flight left to send.
    if (engine.isClient != 0) {
      // The client's flight under the handshake keys: its certificate when
      // asked for one, then its Finished, in one write.
      rc = engine.DeriveTls13ApplicationSecrets(0);
      if (rc == kOk) rc = engine.BeginOutputBatch();
      if (rc == kOk && pending.certificateRequested != 0) rc = engine.SendTls13Certificate();
      // CertificateVerify signs a transcript that includes the certificate, so it has to follow
      // it.
      if (rc == kOk && pending.certificateRequested != 0) rc = engine.SendTls13CertificateVerify();
      if (rc == kOk) rc = engine.SendFinished(pending);
      // The batch is finished even when a step above failed, so that it is not left open. The
      // earlier error is the one returned.
      const int flushed = engine.FinishFinalFlight();
      if (rc == kOk) rc = flushed;
    }
    // The switch to application keys waits until the final flight is done, because that flight
    // must go out under the handshake keys.
    if (rc == kOk) rc = engine.ActivateTls13ApplicationKeys(pending);
    // The engine's completion reads currentState, so the finished secrets have to be copied there
    // first.
    if (rc == kOk) rc = engine.currentState.CopyFrom(pending, 0);
  } else if ((engine.isClient != 0) == (engine.resumed != 0)) {
    // This side's ChangeCipherSpec and Finished follow the peer's: a client
    // of a resumed session, a server of a full handshake.
    rc = engine.BeginOutputBatch();
    // ChangeCipherSpec goes first so that Finished is the first message under the new keys. In the
    // other two cases, a client of a full handshake and a server resuming a session, this side's
    // Finished came before the peer's, and nothing is sent here.
    if (rc == kOk) rc = engine.SendChangeCipherSpec();
    if (rc == kOk) rc = engine.SendFinished(pending);
    const int flushed = engine.isClient != 0 ? engine.FinishFinalFlight() : engine.FlushOutputBatch();
    if (rc == kOk) rc = flushed;
  }
  return rc != kOk ? rc : engine.CompleteHandshake();
}

}  // namespace velquor

// TlsHandshakeSteps: the protocol steps of the engine that this file set
// builds: alerts and close_notify, the ChangeCipherSpec read switch, the
// refusal of SSL 2.0-format hellos, and the handshake message stream (cut
// out of handshake records, kept in place while a message runs over several
// records, added to the transcript and handed to the handler of its type).
//
// The handlers of the messages are virtual and call the engine's operations
// (ClientHello, ServerHello, Certificate, ServerKeyExchange,
// CertificateRequest, ServerHelloDone, HelloRequest, ClientKeyExchange,
// CertificateVerify, Finished) and the completion steps after the last
// Finished. The TLS 1.3 client's EncryptedExtensions, the server's
// EndOfEarlyData, KeyUpdate on both sides and a client's reading of the
// server's tickets are handled here.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"
#include "tls/engine/tls_engine.h"

namespace velquor {

namespace tls_handshake_types {
constexpr int kHelloRequest = 0;
constexpr int kClientHello = 1;
constexpr int kServerHello = 2;
constexpr int kNewSessionTicket = 4;
constexpr int kEndOfEarlyData = 5;
constexpr int kEncryptedExtensions = 8;
constexpr int kCertificate = 11;
constexpr int kServerKeyExchange = 12;
constexpr int kCertificateRequest = 13;
constexpr int kServerHelloDone = 14;
constexpr int kCertificateVerify = 15;
constexpr int kClientKeyExchange = 16;
constexpr int kFinished = 20;
constexpr int kKeyUpdate = 24;
}  // namespace tls_handshake_types

// One whole handshake message: bytes points at its 4-byte header.
struct TlsHandshakeMessage {
  int type = 0;
  const char* bytes = nullptr;
  int bodyLength = 0;
  const char* Body() const { return bytes + 4; }
  int Total() const { return bodyLength + 4; }
};

class TlsHandshakeSteps : public TlsProtocolSteps {
 public:
  virtual ~TlsHandshakeSteps() = default;

  // ---- Records routed by the record layer ---------------------------------
  // Close_notify (any level): logged, answered once with a warning
  // close_notify, handshakeStep Closing, 0. Other fatal alerts: 286
  // "Received fatal alert: <name>"; warnings: a log line, 0.
  int ProcessAlert(TlsEngine& engine, const char* fragment, int length) override;
  // TLS 1.2 and earlier: the read side of currentState takes the pending
  // read suite (sequence 0, active) and the session parameters; refused as
  // unexpected on either side before a master secret exists. TLS 1.3: the
  // compatibility record is dropped while handshaking, refused afterwards.
  int ProcessChangeCipherSpec(TlsEngine& engine, const char* fragment, int length) override;
  // A CLIENT-HELLO: handshake_failure in a record of the hello's version and
  // 278 "SSL 3.0 and SSL 2.0 are not supported"; anything else 278 "SSL 2.0
  // not supported" without an alert.
  int ProcessSsl2Record(TlsEngine& engine, const char* record, int length) override;
  // Cuts the messages of one handshake fragment. Whole messages are
  // dispatched where they lie; a message that runs past the record is
  // collected in handshakeCarry, given room for its announced size once its
  // header is known, and dispatched when its last byte arrives. A message longer than the cap of
  // its type is refused with illegal_parameter (276).
  int ProcessHandshakeRecord(TlsEngine& engine, const char* fragment, int length) override;

  // The ClientHello senders of the engine.
  int SendSsl2ClientHello(TlsEngine& engine) override;
  int SendClientHello12(TlsEngine& engine) override;
  int SendClientHello13(TlsEngine& engine) override;

  // ---- Messages -----------------------------------------------------------
  // Routes one whole message by type (transcript first unless the type says
  // otherwise). Unknown types are logged and skipped.
  int DispatchHandshakeMessage(TlsEngine& engine, const TlsHandshakeMessage& message);
  // The largest body this engine buffers for a message type.
  static int MaxBodyLength(int type);
  // Writes the type byte and a zero 24-bit length at the end of out.
  static int BeginHandshakeMessage(int type, WireBuffer& out);
  // Fills in the length of the one message in out, adds it to transcript
  // and sends it as one handshake record with Pending()'s version.
  static int SendHandshakeMessage(TlsEngine& engine, WireBuffer& message);

  // w-byte length L, then i-byte integers (decimal) until L bytes are read;
  // an item past the input is appended as -1. Bytes consumed, -1 for a
  // width outside 1 to 4, kVectorOutOfMemory when an item could not be
  // appended.
  static constexpr int kVectorOutOfMemory = -2;
  static int ReadIntegerVector(WireBuffer& in, int prefixWidth, int itemWidth, PackedStringList& out);
  // w-byte length L, then entries of a t-byte type (t > 0), an e-byte length
  // and the bytes until L bytes are read. Bytes consumed, -1 for a width out
  // of range, or the code of a failed read.
  static int ReadTypedEntryVector(WireBuffer& in, int prefixWidth, int typeWidth, int entryWidth,
                                  PackedStringList& types, PackedStringList& entries);
  // The server's ALPN answer (TLS 1.2 ServerHello, TLS 1.3
  // EncryptedExtensions): a list of exactly one name, one the client
  // offered; chosen gets it. 0, or the alert that refuses it.
  static int JudgeAlpnAnswer(const TlsExtension& answer, const TlsClientHello& offered, ByteString& chosen);

  // TLS 1.3 client at AwaitEncryptedExtensions: server_name and
  // supported_groups read, ALPN and early_data accepted when the ClientHello
  // offered them (the ALPN name becomes negotiatedAlpn), anything else
  // illegal_parameter. consumed = the bytes of the extension list.
  int ProcessEncryptedExtensions(TlsEngine& engine, const TlsHandshakeMessage& message, int& consumed);
  // TLS 1.3 server at AwaitEndOfEarlyData: the read side moves to the
  // client handshake keys; AwaitFinished.
  int ProcessEndOfEarlyData(TlsEngine& engine, const TlsHandshakeMessage& message);
  // TLS 1.3 once the handshake is complete: the peer's application secret
  // moves to its next generation and the read side is keyed from it; with
  // update_requested this side answers with its own KeyUpdate and moves its
  // write side.
  int ProcessKeyUpdate(TlsEngine& engine, const TlsHandshakeMessage& message);
  // Sends a KeyUpdate under the current write keys, then moves the write
  // side to the next generation of this side's application secret.
  int SendKeyUpdate(TlsEngine& engine, int requestUpdate);

 protected:
  // ---- Handlers of the negotiation steps. bytes/bodyLength of message
  // describe the whole message.
  virtual int OnHelloRequest(TlsEngine& engine, const TlsHandshakeMessage& message);
  virtual int ProcessClientHello(TlsEngine& engine, const TlsHandshakeMessage& message, int tls13Enabled);
  virtual int ProcessServerHello(TlsEngine& engine, const TlsHandshakeMessage& message, int tls13Enabled);
  // consumed = the body bytes the ticket took.
  virtual int ProcessNewSessionTicket(TlsEngine& engine, const TlsHandshakeMessage& message, int& consumed);
  virtual int ProcessCertificate(TlsEngine& engine, const TlsHandshakeMessage& message, int tls13);
  virtual int ProcessServerKeyExchange(TlsEngine& engine, const TlsHandshakeMessage& message);
  virtual int ProcessCertificateRequest(TlsEngine& engine, const TlsHandshakeMessage& message, int tls13);
  virtual int OnServerHelloDone(TlsEngine& engine, const TlsHandshakeMessage& message);
  // Checks only; the message joins the transcript after a 0.
  virtual int CheckCertificateVerify(TlsEngine& engine, const TlsHandshakeMessage& message, int tls13);
  virtual int ProcessClientKeyExchange(TlsEngine& engine, const TlsHandshakeMessage& message);
  virtual int CheckFinished(TlsEngine& engine, const TlsHandshakeMessage& message);
  // The steps after a verified Finished (the transcript holds it): TLS 1.3
  // the client's application secrets and its flight (Certificate and
  // CertificateVerify when asked, Finished), then both sides on the
  // application keys; up to TLS 1.2 the ChangeCipherSpec and Finished of the
  // side whose turn it is; then the engine's CompleteHandshake.
  virtual int CompleteHandshake(TlsEngine& engine);

  // Prepares Pending() for a handshake this side answers: reset, this
  // side's role and a fresh random of this side.
  static int PreparePendingHandshake(TlsEngine& engine);

 private:
  int DispatchBytes(TlsEngine& engine, const char* bytes, int total);
  // A fatal alert, then result (the alert's write error instead when it
  // fails).
  static int FailWithAlert(TlsEngine& engine, int alert, int result);
};

}  // namespace velquor

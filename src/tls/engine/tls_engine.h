// TlsEngine: the library's own TLS, one object per TCP connection. It does no
// I/O: the owner (the connection, a TlsEngineOwner) hands it received bytes
// and application data, and the engine answers through eight callback slots
// (protected bytes to write, decrypted data, log lines, errors, status, the
// peer certificate, the end of the handshake, the server's certificate
// choice).
//
// This file holds the frame (fields, states, settings, the entry operations
// and the owner slots) and the record layer: cutting the input into records,
// removing and adding record protection with the read and write sides of
// currentState, routing records by content type, output batching and the
// "LogSSLPackets" trace. The handshake messages, alerts and ChangeCipherSpec
// are processed by a TlsProtocolSteps object that the engine is given.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/containers/lazy_pointer_array.h"
#include "foundation/containers/on_demand.h"
#include "foundation/io/wire_buffer.h"
#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"
#include "tls/engine/handshake_work.h"
#include "tls/engine/session_cache.h"
#include "tls/engine/session_cache_entry.h"
#include "tls/engine/tls_engine_bridge.h"
#include "tls/engine/tls_engine_texts.h"
#include "tls/keys/certificate_slot.h"
#include "tls/keys/handshake_secrets.h"
#include "tls/keys/key_share.h"
#include "tls/messages/hello_records.h"

namespace velquor {

class TlsEngine;

// Whether the link carries application data.
enum class TlsEngineState : int32_t { Closed = 0, Handshaking = 1, Open = 2 };

// The message the handshake expects next.
enum class TlsHandshakeStep : int32_t {
  AwaitServerHello = 0,
  AwaitServerHelloDone = 1,
  AwaitClientHello = 2,
  AwaitCertificate = 3,
  AwaitCertificateVerify = 4,
  AwaitFinished = 8,
  Complete = 10,
  Closing = 20,
  AwaitEncryptedExtensions = 30,
  AwaitCertificateOrRequest = 31,
  AwaitEndOfEarlyData = 32,
};

namespace tls_content_types {
constexpr int kChangeCipherSpec = 20;
constexpr int kAlert = 21;
constexpr int kHandshake = 22;
constexpr int kApplicationData = 23;
}  // namespace tls_content_types

namespace tls_alerts {
constexpr int kWarning = 1;
constexpr int kFatal = 2;
constexpr int kCloseNotify = 0;
constexpr int kUnexpectedMessage = 10;
constexpr int kBadRecordMac = 20;
constexpr int kRecordOverflow = 22;
constexpr int kHandshakeFailure = 40;
constexpr int kBadCertificate = 42;
constexpr int kCertificateUnknown = 46;
constexpr int kIllegalParameter = 47;
constexpr int kDecodeError = 50;
constexpr int kDecryptError = 51;
constexpr int kInappropriateFallback = 86;
constexpr int kNoRenegotiation = 100;
constexpr int kMissingExtension = 109;
constexpr int kUnsupportedExtension = 110;
}  // namespace tls_alerts

// The two bits of each version in enabledProtocols.
namespace tls_protocol_bits {
constexpr int kSsl20 = 0x000C;
constexpr int kSsl30 = 0x0030;
constexpr int kTls10 = 0x00C0;
constexpr int kTls11 = 0x0300;
constexpr int kTls12 = 0x0C00;
constexpr int kTls13 = 0x3000;
constexpr int kDtls12 = 0xFEFD;  // a record version that counts as TLS 1.1 and later
}  // namespace tls_protocol_bits

namespace tls_engine_codes {
constexpr int kWouldBlock = 35;
constexpr int kNotOpen = 57;        // application data before the handshake finished
constexpr int kCertificateRefused = 275;  // a refused peer certificate
constexpr int kHandshakeFailed = 276;
constexpr int kUnsupportedVersion = 278;
constexpr int kBadRecord = 286;
constexpr int kRecordTooLong = 432;  // an outgoing record beyond the 16-bit length field
}  // namespace tls_engine_codes

// The TLS 1.2 signature algorithms a server's CertificateRequest names,
// and so the ones it takes in the client's CertificateVerify.
constexpr const char* kServerCertificateRequestAlgorithms = "sha256-rsa,sha1-dsa";

// The largest plaintext of one application-data record, and the largest
// fragment accepted from the peer (plaintext plus the expansion protection
// may add).
constexpr int kTlsMaxPlaintext = 16384;
constexpr int kTlsMaxFragment = 16384 + 2048;

// Writes a record header (type, version, fragment length, big-endian) to
// the five bytes at out.
inline void WriteRecordHeader(char* out, int type, int version, int length) {
  out[0] = static_cast<char>(type);
  out[1] = static_cast<char>(version >> 8);
  out[2] = static_cast<char>(version);
  out[3] = static_cast<char>(length >> 8);
  out[4] = static_cast<char>(length);
}

// The steps that take routed records and send the first ClientHello. The
// handshake, alert and ChangeCipherSpec processing plug in here; an engine
// without them refuses such records (unexpected_message) and cannot start a
// client handshake. Each returns 0 or an error code that stops processing.
class TlsProtocolSteps {
 public:
  virtual int ProcessChangeCipherSpec(TlsEngine& engine, const char* fragment, int length) = 0;
  virtual int ProcessAlert(TlsEngine& engine, const char* fragment, int length) = 0;
  virtual int ProcessHandshakeRecord(TlsEngine& engine, const char* fragment, int length) = 0;
  // An SSL 2.0-format record (header included) reaching a server that waits
  // for its ClientHello.
  virtual int ProcessSsl2Record(TlsEngine& engine, const char* record, int length) = 0;
  virtual int SendSsl2ClientHello(TlsEngine& engine) = 0;
  virtual int SendClientHello12(TlsEngine& engine) = 0;
  virtual int SendClientHello13(TlsEngine& engine) = 0;

 protected:
  ~TlsProtocolSteps() = default;
};

class TlsEngine : public TlsConnectionEngine {
 public:
  TlsEngine();
  TlsEngine(const TlsEngine&) = delete;
  TlsEngine& operator=(const TlsEngine&) = delete;
  ~TlsEngine();

  // ---- Owner slots, in order; each does nothing and returns 0 without an owner.
  virtual int FireError(int code, const char* text);
  virtual int Log(const char* text);
  // accept is preset from status (1 when 0); a nonzero status prefixes the
  // text with "[0x..] ".
  virtual int VerifyPeerCertificate(const char* encoded, int length, CertificateHandle* certificate, int status,
                                    const char* text, int& accept);
  // Writes through the owner. Bytes the owner did not take (35) wait in
  // pendingOutput while handshaking or open; output already waiting there
  // goes first. Returns 35 for a would-block while open or closed, 0 when a
  // handshake write was queued, else the owner's code.
  virtual int WriteRaw(const char* data, int length);
  // FireError, the text kept in lastStatusText while handshaking, then the
  // owner's status; returns the owner's code.
  virtual int ReportStatus(int code, const char* text);
  // state Open, lastStatusText emptied, then the owner.
  virtual int OnHandshakeComplete(const char* text);
  virtual int DeliverPlaintext(char* data, int length);
  virtual int RequestClientCertificate(const char* cipherSuites, const char* signatureAlgorithms, int& storeType,
                                       ByteString& store, ByteString& password, ByteString& subject);

  // ---- Entry operations (TlsConnectionEngine) ------------------------------
  void Init(TlsEngineOwner* owner, int role) override;
  int Start() override;
  int ProcessReceivedBytes(const char* data, int length) override;
  // 0 all sent, 35 would block (sent covers the record whose tail waits),
  // 57 before the handshake finished, else the error that stopped it.
  int SendApplicationData(const char* data, int length, int& sent) override;
  int OnPeerClosed(int code, int peerInitiated) override;
  // Writes pendingOutput while handshaking or open. 0, 35 or the write's code.
  int FlushPendingOutput() override;
  bool HasPendingOutput() const override { return !pendingOutput.IsEmpty(); }
  int SendCloseNotify() override;
  // Empties the record scratch with its storage (none while an entry
  // operation runs).
  void ReleaseIdleBuffers() override;
  // Settings, session, both connection states and the certificate of other;
  // this engine ends closed with no key shares. 0 or the first failing copy.
  int CopySessionFrom(TlsConnectionEngine& other) override;
  int CopySessionFrom(TlsEngine& other);
  void SetResumption(bool on) override { resumptionEnabled = on ? 1 : 0; }
  // The connection's settings: mask and flags, the texts through their
  // setters, the own certificate, the switches (tls_engine_connection.cpp).
  int ApplySettings(const TlsConnectionSettings& settings) override;
  TlsLinkState LinkState() const override;
  bool CloseNotifySent() const override { return closeNotifySent != 0; }
  const char* NegotiatedProtocol() const override { return negotiatedAlpn.CStr(); }
  // localCertificate := the selected certificate of handle with its key and
  // the handle's store, password and subject (empty for null or no
  // selection). 0 or a code.
  int LoadOwnCertificate(CertificateHandle* handle);

  // Labelled dumps of handshake values (randoms, seeds, keys) that the
  // handshake steps pass. Keys and secrets never reach a log: nothing is
  // written whatever dumpSwitch holds. 0.
  int LogHex(const char*, const void*, int) { return 0; }

  // The steps that process routed records (not owned; null = none). A new
  // engine has the library's handshake steps.
  void SetProtocolSteps(TlsProtocolSteps* steps) { protocolSteps_ = steps; }

  // ---- Setters: 0 or 200 --------------------------------------------------
  // The text settings of the next handshake: the engine's own record while
  // one differs from the defaults, else the shared defaults.
  const TlsEngineTexts& Texts() const { return texts_.Exists() ? *texts_.Get() : TlsEngineTexts::Defaults(); }
  int SetEnabledCipherSuites(const char* text);
  int SetRemoteHostName(const char* text) { return SetText(&TlsEngineTexts::remoteHostName, text); }
  int SetCACerts(const char* text) { return SetText(&TlsEngineTexts::caCerts, text); }
  int SetCACertFilePaths(const char* text) { return SetText(&TlsEngineTexts::caCertFilePaths, text); }
  int SetExcludedCACerts(const char* text) { return SetText(&TlsEngineTexts::excludedCaCerts, text); }
  int SetServerCACerts(const char* text) { return SetText(&TlsEngineTexts::serverCaCerts, text); }
  int SetTls12SupportedGroups(const char* text) { return SetText(&TlsEngineTexts::tls12SupportedGroups, text); }
  int SetTls13KeyShareGroups(const char* text) { return SetText(&TlsEngineTexts::tls13KeyShareGroups, text); }
  int SetTls13SupportedGroups(const char* text) { return SetText(&TlsEngineTexts::tls13SupportedGroups, text); }
  int SetTls13SignatureAlgorithms(const char* text) { return SetText(&TlsEngineTexts::tls13SignatureAlgorithms, text); }
  int SetTls12SignatureAlgorithms(const char* text) { return SetText(&TlsEngineTexts::tls12SignatureAlgorithms, text); }
  int SetAlpnProtocols(const char* text) { return SetText(&TlsEngineTexts::alpnProtocols, text); }
  int SetKeyLogFile(const char* text) { return SetText(&TlsEngineTexts::keyLogFile, text); }
  // The certificate to accept from a server, PEM or DER (length bytes).
  int SetAcceptedServerCertificate(const char* data, int length) {
    return SetText(&TlsEngineTexts::acceptedServerCertificate, data, length);
  }

  // ---- Versions -----------------------------------------------------------
  // Both bits of the version's pair are set in enabledProtocols.
  bool IsVersionEnabled(int version) const;
  // 0x0303 (TLS 1.3 or 1.2 enabled), 0x0302, 0x0301; else 278 reported with
  // "No supported protocol versions enabled" and returned.
  int HighestEnabledVersion();
  // "Enabling TLS versions: " and the enabled versions' names.
  const char* EnabledVersionsText();
  // The first of the client's versions (client order) that is enabled;
  // 0x0304 only when excludeTls13 is 0. 0, 278 for a legacy version below
  // SSL 3.0, 276 after a handshake_failure alert when none fits.
  int NegotiateServerVersion(const TlsClientHello& hello, int excludeTls13, int& version);
  int NegotiateVersion(const TlsClientHello& hello, int excludeTls13, int& version) {
    return NegotiateServerVersion(hello, excludeTls13, version);
  }
  // The first ClientHello: TLS 1.3 form when TLS 1.3 is enabled, else the
  // SSL 2.0 form when SSL 3.0 is, else the TLS 1.0 to 1.2 form.
  int SendClientHello();

  // ---- ClientHello (client_hello.cpp) --------------------------------------
  // The TLS 1.0 to 1.2 first flight, also the renegotiation hello.
  int SendClientHello12();
  // The TLS 1.3-capable first flight, also the second hello after a
  // HelloRetryRequest (which keeps the first one's random and session id).
  int SendClientHello13();
  int SendTls13ClientHello() { return SendClientHello13(); }
  // The SSL 2.0-format CLIENT-HELLO (TLS 1.3 off, SSL 3.0 on), written raw.
  int SendSsl2ClientHello();
  // The whole handshake message with a zero length (SendHandshakeMessage
  // fills it in). 0, -1 for a group or scheme name the lookup does not
  // know, 200, or a key generation's code.
  int BuildClientHello12(WireBuffer& out);
  // The extension block of that hello without its two-byte length.
  int BuildClientHelloExtensions12(WireBuffer& out);
  int BuildClientHello13(WireBuffer& out);
  // Obfuscated ticket age and binder of the cached TLS 1.3 ticket, over a
  // trial build of the hello. 0 or the first failing code.
  int PreparePskBinder();
  // Session reuse on and the cached entry valid with a session id or ticket.
  bool CanResumeSession() const;
  // u16 type, u16 (body length + prefixWidth), the body length in
  // prefixWidth bytes (1 or 2; none for another width), the body. 0 or 200.
  static int PutExtension(WireBuffer& out, int type, const WireBuffer& body, int prefixWidth);
  // A state for a new handshake: reset, this side's role, record version
  // 0x0301, the own certificate, a resumable cached session's id and master
  // secret, a fresh random of this side. 0 or the first code.
  int ResetConnectionState(TlsHandshakeSecrets& state);
  // The TLS 1.3 PSK binder: HMAC of the finished key of the binder key (from
  // the resumption secret and nonce of a ticket under suiteCode) over the
  // transcript hash of helloPrefix (the hello up to its binders list).
  int CalcPskBinder(int suiteCode, const ByteString& resumptionSecret, const ByteString& nonce,
                    const char* helloPrefix, int prefixLength, ByteString& binder);

  // ---- ServerHello on a client (server_hello.cpp) ---------------------------
  // message's cursor is at the body; the dispatcher has added the message to
  // transcript. 0, -1 after a fatal alert, or a code.
  int ProcessServerHello(WireBuffer& message, int bodyLength);
  int ProcessLegacyServerHello(WireBuffer& message, int bodyLength);
  // extended_master_secret and ALPN of a TLS 1.2-and-earlier ServerHello,
  // and its renegotiation_info checked against the verify data of the
  // previous handshake; other types are skipped.
  int ParseServerHelloExtensions(WireBuffer& message, int extensionsLength);
  int OnServerHelloDone();
  int OnHelloRequest();
  bool IsServerVersionAcceptable(int version) const;
  // "Selected TLS Version: " and the version's name, in versionText.
  const char* SelectedVersionText(int version);
  // a followed by b, in textScratch.
  const char* JoinText(const char* a, const char* b);

  // ---- Certificate messages (certificate_messages.cpp) ----------------------
  int SendCertificate();
  int SendTls13Certificate();
  int ProcessCertificate(WireBuffer& message, int length);
  int ProcessTls13Certificate(WireBuffer& message, int length);
  // This side has a certificate to send: a client whose certificate fits
  // none of the signature algorithms of a TLS 1.2 request has dropped it
  // from the handshake (Pending().ownCertificate emptied).
  bool HasOwnCertificate() const {
    const TlsHandshakeSecrets* pending = pendingState_.Get();
    return !localCertificate.Encoded().IsEmpty() &&
           (isClient == 0 || pending == nullptr || pending->certificateRequested == 0 ||
            pending->ownCertificate.IsLoaded());
  }
  // The DER of the own chain to send, root left out. 0 or a code.
  int CollectOwnChain(PackedStringList& entries);

  // ---- Peer certificate check (peer_certificate_check.cpp) ------------------
  // 0 when the handshake may go on; 200 when memory ran out before a
  // verdict; 275 when it must stop (the check has reported its texts).
  // peerCertificate holds the first received certificate, derCertificates
  // every one in received order.
  int CheckPeerCertificate(CertificateHandle& peerCertificate, const PackedStringList& derCertificates);

  // ---- Server hello negotiation (server_hello_negotiation.cpp) --------------
  // message's cursor is at the ClientHello body; the dispatcher has added the
  // message to transcript. Both settle the handshake and end with the server
  // flight. 0, -1 after a fatal alert, or a code.
  int ProcessClientHello(WireBuffer& message, int bodyLength);
  int ProcessLegacyClientHello(WireBuffer& message, int bodyLength);
  // The owner's choice of this server's certificate for the client's suite
  // and scheme texts: another store than localCertificate's is loaded into
  // it and into Pending().ownCertificate. 0 or the owner's or the load's
  // code.
  int SelectServerCertificate(const char* suiteText, const char* schemeText);

  // ---- Server flight (server_flight.cpp, server_hello_flight.cpp) ----------
  // The answer to a settled ClientHello: the whole TLS 1.3 flight, or the
  // TLS 1.0 to 1.2 ServerHello followed by the resumed session's
  // ChangeCipherSpec and Finished or (resumedSession null) by the rest of a
  // full flight in one write. 0 or the first code.
  int SendServerFlight(TlsSessionCacheEntry* resumedSession);
  // Each sends one message through SendHandshakeMessage and logs it. 0 or
  // the first code.
  int SendServerHello12(TlsHandshakeSecrets& pending);
  int SendServerHello13(TlsHandshakeSecrets& pending);
  int SendCertificateRequest12();
  int SendCertificateRequest13();
  int SendServerHelloDone();
  int SendHelloRetryRequest(TlsHandshakeSecrets& pending, int suiteCode, int group);
  int SendEncryptedExtensions();
  // A TLS 1.3 server's ticket after the client's Finished (nothing when
  // enable is 0): lifetime seven days, a fresh age add, an empty nonce and
  // this session sealed (TlsSessionTicket). Not part of the transcript.
  int SendNewSessionTicket(int enable);
  // The client's pre_shared_key extension (identities and binders, the
  // cursor at its data) against the tickets this server issued: the index
  // of the first identity whose ticket opens, is at most seven days old and
  // whose binder verifies, else -1. 0, 276 for identity and binder counts
  // that differ, or the code of a read.
  virtual int CheckPreSharedKey(WireBuffer& extension, WireBuffer& clientHelloBytes, int& selectedIdentity,
                                TlsSessionTicket& ticket);

  // ---- ServerKeyExchange (server_key_exchange.cpp) ---------------------------
  // The form the suite's key exchange needs (DHE, ECDHE, RSA export), or
  // nothing. 0 or the first code.
  int SendServerKeyExchange();
  int SendServerKeyExchangeDhe();
  int SendServerKeyExchangeEcdhe();
  int SendServerKeyExchangeRsaExport();
  // signature = the own certificate's signature over client random, server
  // random and params, hashed with hashName (Edwards keys sign the bytes
  // themselves); pss 1 for RSA-PSS. 0 or the signer's code.
  int SignServerParams(const ByteString& params, const char* hashName, ByteString& signature, int pss = 0);

  // ---- CertificateRequest and CertificateVerify (certificate_verify.cpp) ----
  // A client's reading of the server's request: the TLS 1.0 to 1.2 form
  // (types and the server's signature algorithms kept) and the TLS 1.3 form
  // (context and the scheme of the own CertificateVerify). 0, -1 after a
  // fatal alert, or a read code.
  int ProcessCertificateRequest(WireBuffer& message, int length);
  int ProcessTls13CertificateRequest(WireBuffer& message, int length);
  // The TLS 1.3 schemes of the comma list text that certificate's key signs
  // with, in the text's order, as decimal codes. 0, or -1 for a name the
  // scheme table does not know.
  int SelectOwnSignatureSchemes(TlsCertificateSlot& certificate, const char* text, PackedStringList& out);
  // The peer's CertificateVerify against Pending().peerCertificate and
  // the transcript without it. 0, 276 reported after a fatal alert, or a
  // read code.
  int ProcessCertificateVerify(WireBuffer& message, int length);
  int ProcessTls13CertificateVerify(WireBuffer& message, int length);
  // This side's signature over the transcript with ownCertificate; nothing
  // without an own certificate. 0 or the signer's or the send's code.
  int SendCertificateVerify();
  int SendTls13CertificateVerify();
  // out = "<key>_<hash>[_PSS]" for the key of certificate (RSA, DSA,
  // IdEcPublicKey, EdDSA); emptied for a null certificate or one without a
  // key. 0 or 200.
  static int FormatSignatureSchemeName(TlsCertificateSlot* certificate, const char* hashName, int pss,
                                       ByteString& out);

  // The last ClientHello this side sent or received, parsed from the
  // transcript; 1 when the transcript holds none (or only the SSL 2.0 form).
  int FindOfferedHello(TlsClientHello& hello) const;

  // ---- Key exchange up to TLS 1.2, client (key_exchange_client.cpp) --------
  // The virtual steps here and below can be stood aside by tests and fuzz
  // targets that run a negotiation in the clear.
  // The message's cursor is at the body. ServerKeyExchange by the suite's
  // key-exchange kind: RSA export, ECDHE (kinds 11, 12, 15) or DHE; the
  // parameters go to Pending() (keyShare, temporaryRsaKey) once their
  // signature verified. 0, -1 after a fatal alert, or a code.
  int ProcessServerKeyExchange(WireBuffer& message, int bodyLength);
  int ProcessRsaExportServerKeyExchange(WireBuffer& message, int bodyLength);
  int ProcessEcdheServerKeyExchange(WireBuffer& message, int bodyLength);
  int ProcessDheServerKeyExchange(WireBuffer& message, int bodyLength);
  // The server's signature behind params (the signed parameter bytes) at
  // the cursor of body, over client random || server random || params.
  // 0, or 276 after a fatal handshake_failure.
  int VerifyKeyExchangeSignature(const ByteString& params, WireBuffer& body, const char* hashName, int usePss);
  // The client's ClientKeyExchange by kind (ECDH for 11 to 15, RSA for 1
  // and 2, else DH), then the key block of Pending().
  virtual int SendClientKeyExchange();
  // Each sends its message, derives the master secret and wipes the
  // premaster. 0 or the first code.
  int SendClientKeyExchangeRsa();
  int SendClientKeyExchangeEcdh();
  int SendClientKeyExchangeDh();

  // ---- Key exchange up to TLS 1.2, server (key_exchange_server.cpp) --------
  // ClientKeyExchange by kind; each branch ends with the master secret and
  // the premaster wiped.
  int ProcessClientKeyExchange(WireBuffer& message, int bodyLength);
  int ProcessRsaClientKeyExchange(WireBuffer& message, int bodyLength);
  int ProcessEcdhClientKeyExchange(WireBuffer& message, int bodyLength);
  int ProcessDhClientKeyExchange(WireBuffer& message, int bodyLength);

  // ---- Key block, Finished and ChangeCipherSpec (key_block.cpp) -----------
  // The master secret of Pending() from premaster (TLS or SSL 3.0
  // derivation, extended master secret when in use) and its CLIENT_RANDOM
  // key-log line.
  int ComputeMasterSecret(const ByteString& premaster);
  // Overwrites and empties the premaster. 0.
  static int WipePremaster(ByteString& premaster);
  // The key block of secrets (TLS 1.2 and earlier): keys, IVs and MAC keys
  // of both selections, not yet active.
  int DeriveKeys(TlsHandshakeSecrets& secrets);
  virtual int DeriveKeyBlock(TlsHandshakeSecrets& secrets) { return DeriveKeys(secrets); }
  // The verify_data of a Finished over the transcript so far: TLS 1.3 the
  // HMAC of the direction's finished key (own 1: the write side), TLS 1.0
  // to 1.2 the PRF over label and the transcript hash, SSL 3.0 the SSL 3.0
  // handshake hash with label as the sender.
  int ComputeVerifyData(TlsHandshakeSecrets& secrets, const ByteString& label, int own, ByteString& out);
  virtual int SendFinished(TlsHandshakeSecrets& secrets);
  // The peer's Finished against currentState: 0, or 286 after a fatal
  // handshake_failure.
  int ProcessFinished(WireBuffer& message, int bodyLength);
  // The ChangeCipherSpec record, the session kept for resumption (client),
  // and the write side of currentState switched to the pending keys.
  virtual int SendChangeCipherSpec();

  // ---- TLS 1.3 key schedule and key log (tls13_key_schedule.cpp) -----------
  // Early, handshake and master secrets of Pending() from its key share
  // and the transcript; both directions keyed with the handshake keys and
  // active; currentState a copy of Pending().
  virtual int DeriveTls13HandshakeSecrets();
  // Application keys and IVs and the exporter secret of currentState from
  // the transcript through the server Finished (copied to Pending());
  // the suite of the write (1) or read (0) selection.
  virtual int DeriveTls13ApplicationSecrets(int useWriteSuite);
  // Both selections of secrets keyed with the application keys, fresh
  // suites, sequence 0, active.
  int ActivateTls13ApplicationKeys(TlsHandshakeSecrets& secrets);
  // Appends "label client-random secret" (lower-case hex) to keyLogFile,
  // created readable by its owner only. 0 or the file's code.
  int WriteKeyLogLine(const char* label, const ByteString& clientRandom, const ByteString& secret);

  // ---- End of a handshake (handshake_completion.cpp) ------------------------
  // The negotiated-parameter report (log line and the owner's negotiated
  // values), the TLS 1.3 resumption secret, the transcript emptied, step
  // Complete; then "Rehandshake done" or OnHandshakeComplete.
  int CompleteHandshake();
  // Gives back what only a running handshake uses: the transcript, the
  // ClientHello read, the offered suites, groups and key shares, and the
  // text scratch. A new handshake makes them again.
  void ReleaseHandshakeState();

  // ---- Record layer -------------------------------------------------------
  int ProcessInput(WireBuffer& input);
  // Copies the record at offset into record (empty when none is whole; the
  // tail is then kept). 0 or the code of a refused header.
  int NextRecord(WireBuffer& input, int offset, ByteString& record);
  int KeepUnprocessedInput(WireBuffer& input, int offset);
  int ProcessRecord(ByteString& record);
  int UnprotectRecord(const ByteString& in, ByteString& out);
  int ProcessApplicationData(const char* fragment, int length);
  int SendRecord(int type, int version, const char* data, int length);
  int ProtectRecord(const ByteString& framed);
  int WriteRecordBytes(const char* data, int length);
  int BeginOutputBatch();
  int FlushOutputBatch();
  // The client's last handshake flight: written now, or with
  // holdFinalFlight kept in pendingOutput for the first application data.
  int FinishFinalFlight();
  int WriteApplicationRecords(const char* data, int length, int& sent);
  int LogRecord(const ByteString& clear, const ByteString* wire, bool outgoing);
  static int XorSequenceIntoIv(const ByteString& iv, uint64_t seq, WireBuffer& out);
  int AppendRecordMac(const char* fragment, int length, ByteString& out, uint64_t seq, int type);
  // A two-byte alert record (nothing with suppressAlerts): the version of
  // Pending() once it is established for this side, else currentState's.
  int SendAlert(int level, int description);
  // A fatal unexpected_message alert and 276 reported with text.
  int RejectUnexpectedMessage(const char* what);
  // This side's random of the record is set.
  bool IsEstablished(const TlsHandshakeSecrets& record) const;

  // ---- Fields -------------------------------------------------------------
  int32_t isClient = 1;
  int32_t requestClientCertificate = 0;
  int32_t renegotiationEnabled = 1;
  int32_t resumed = 0;
  int32_t isTls13 = 0;
  TlsEngineState state = TlsEngineState::Closed;
  int32_t securityFlags = 0;
  int32_t enabledProtocols = 0xFFFF;
  int32_t preferredDhGroupBits = 2048;
  TlsHandshakeStep handshakeStep = TlsHandshakeStep::AwaitServerHello;
  int32_t renegotiating = 0;
  // Our close notification went out (SendCloseNotify): the peer's is not
  // answered with a second one.
  int32_t closeNotifySent = 0;
  ByteString inputBuffer;
  ByteString negotiatedAlpn;
  ByteString handshakeCarry;
  int32_t secureRenegotiation = 0;
  ByteString clientVerifyData;
  ByteString serverVerifyData;
  ByteString remoteSignatureScheme;
  ByteString localSignatureScheme;
  int32_t checkCrl = 0;
  int32_t checkOcsp = 0;
  int32_t useExtendedMasterSecret = 1;
  int32_t maxEarlyDataSize = 0;
  // The session a client keeps for resumption, made when the first one is
  // kept (a server keeps none): the entry, or an empty one while there is
  // none, and the entry for writing (null when memory runs out).
  const TlsSessionCacheEntry& CachedSession() const;
  TlsSessionCacheEntry* MakeCachedSession() { return cachedSession_.Make(); }
  TlsHandshakeSecrets currentState;
  // The connection-state record the running handshake fills. It exists
  // only while a handshake runs: made by the first use (a handshake that
  // starts, a handshake record read), given back when an entry operation
  // ends with the handshake complete (ReleasePendingState). One made again
  // after a finished handshake starts from the version and role in force,
  // as the record of that handshake would have read. Start and the record
  // router make it first and answer 200 when memory runs out; other callers
  // (tests) rely on it being made.
  TlsHandshakeSecrets& Pending();
  bool HasPending() const { return pendingState_.Exists(); }
  // The pending record, made when there is none; null when memory runs out.
  TlsHandshakeSecrets* MakePending();
  // The version the next handshake-layer record carries: the pending
  // record's once it is established for this side, else currentState's.
  int HandshakeRecordVersion() const;
  TlsCertificateSlot localCertificate;
  std::unique_ptr<WireBuffer> outputBatch;
  WireBuffer transcript;
  int32_t resumptionEnabled = 0;
  int32_t extendedMasterSecretInUse = 0;
  int32_t logRecords = 0;
  // Debug switch of the trace: with it 0 (the default) the clear form of
  // application data is left out of "LogSSLPackets" lines.
  int32_t logDecryptedData = 0;
  TlsEngineOwner* owner = nullptr;
  ByteString pendingOutput;
  bool holdFinalFlight = false;
  // pendingOutput holds the final flight, and nothing the socket refused.
  bool finalFlightHeld = false;
  int32_t suppressAlerts = 0;
  int32_t dumpSwitch = 0;
  // TLS 1.3 resumption offer: the obfuscated ticket age (the binder and the
  // cached resumption secret and nonce are in Work()).
  uint32_t obfuscatedTicketAge = 0;
  // Whether the last ClientHello offered a pre-shared key.
  int32_t pskOffered = 0;
  // The server's renegotiation_info of the first handshake was good (RFC
  // 5746): only then does this client renegotiate, and every later
  // ServerHello must carry it with both verify data.
  int32_t renegotiationInfoAgreed = 0;
  int32_t renegotiationInfoSeen = 0;  // in the ServerHello being read
  // Server negotiation: the ticket an accepted pre-shared key
  // opened and its identity (-1 for none), whether early data is taken, and
  // the sessions of earlier handshakes.
  int32_t selectedPskIdentity = -1;
  int32_t earlyDataAccepted = 0;
  // The cache of a server's connections (ApplySettings); null: the engine's
  // own cache, made on its first use (a client never uses one).
  std::shared_ptr<TlsSessionCache> sharedSessionCache;
  // The cache in use; null when memory runs out.
  TlsSessionCache* Sessions() {
    return sharedSessionCache != nullptr ? sharedSessionCache.get() : ownSessionCache_.Make();
  }
  // The working set of the running handshake (handshake_work.h), made with the
  // pending record and given back with it; one made again after a finished
  // handshake lasts to the end of the entry operation. Null from MakeWork
  // when memory runs out.
  TlsHandshakeWork& Work() { return *work_.Make(); }
  TlsHandshakeWork* MakeWork() { return work_.Make(); }
  // The working set made earlier (null when none is).
  const TlsHandshakeWork* MadeWork() const { return work_.Get(); }

 private:
  // The record operations over bytes in place (the ByteString forms above
  // wrap these).
  int ProcessRecordBytes(const uint8_t* record, int length);
  // total = the length of the whole record at offset, 0 when it is not yet
  // whole (the tail then waits in inputBuffer). 0 or the code of a refused
  // header.
  int MeasureRecord(WireBuffer& input, int offset, int& total);
  // A received record: its bytes (header first) and the header's fields.
  struct RecordHeader {
    const uint8_t* bytes;
    int type;
    int version;
    int fragmentLength;
  };
  // The read side of currentState on a whole record: AEAD, or CBC and RC4.
  int Unprotect(const uint8_t* in, int length, ByteString& out);
  int UnprotectAead(const RecordHeader& record, ByteString& out);
  int UnprotectCbcOrStream(const RecordHeader& record, ByteString& out);
  int Protect(int type, int version, const char* data, int length, const ByteString* framedForTrace);
  int FailRecord(int alert, int code, const char* text);
  // The fixed part of the AEAD nonce of suite.
  static int CopyAeadIv(const CipherSuite& suite, ByteString& iv);
  int CheckFragmentLength(int length);

  // Entry operations (start, received bytes, application data) on the
  // stack: while one runs the record scratch is in use.
  struct EntryScope {
    explicit EntryScope(TlsEngine& engine) : engine_(engine) { ++engine_.entryDepth_; }
    ~EntryScope() {
      if (--engine_.entryDepth_ == 0) engine_.ReleasePendingState();
    }
    TlsEngine& engine_;
  };

  // Gives back the pending record once the handshake is complete and the
  // link open, outside every entry operation.
  void ReleasePendingState();

  // field := length bytes of data (null: empty; length -1: up to the NUL),
  // in the engine's text record, which is made only for a text other than
  // the default. 0 or 200.
  int SetText(ByteString TlsEngineTexts::*field, const char* data, int length = -1);

  TlsProtocolSteps* protocolSteps_;
  int32_t entryDepth_ = 0;
  OnDemand<TlsEngineTexts> texts_;
  OnDemand<TlsHandshakeWork> work_;
  OnDemand<TlsSessionCacheEntry> cachedSession_;
  OnDemand<TlsHandshakeSecrets> pendingState_;
  OnDemand<TlsSessionCache> ownSessionCache_;
  // Scratch of the record paths, made by the first record that needs it,
  // reused record after record and given back with its storage when the
  // connection goes idle (ReleaseIdleBuffers).
  struct RecordScratch {
    ByteString plain;  // a CBC or stream record decrypted
    ByteString clear;  // a record's unprotected fragment
    ByteString wire;   // a record protected
    ByteString mac;
    ByteString iv;
    WireBuffer nonce;
    WireBuffer aad;
  };
  OnDemand<RecordScratch> scratch_;
};

// The display name of a version code ("TLS1.2", ... "Unknown SSL/TLS version").
const char* TlsVersionName(int version);
// The client's versions in its order: its supported_versions extension, else
// the legacy version and every lower version down to SSL 3.0.
int GetSupportedVersions(const TlsClientHello& hello, PackedStringList& versions);

}  // namespace velquor

// The bridge between a TCP connection and the TLS engine that protects it.
//
// TlsEngineOwner is what an engine asks of the connection that owns it: the
// callbacks through which it writes protected bytes, hands decrypted data up,
// reports errors, status and log lines, has certificates checked and tells
// the negotiated parameters. The connection (TcpClientSocket) implements them.
//
// TlsConnectionEngine is what the connection drives: initialisation for a
// connection, the settings of the next handshake, the start of the
// handshake, received bytes, application data, the flush of pending output,
// the copy of a session, and what it reports back (the link state and the
// protocol the server chose). The library's TLS engine implements it; the
// connection makes its engine with NewTlsConnectionEngine, reaches it only
// through these operations, and checks its settings with the functions at
// the end of this file.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/strings/inline_string.h"

namespace velquor {

class CertificateHandle;
// The TLS 1.2 sessions a server completed, kept for resumption by session
// id; one object serves every connection of a server.
class TlsSessionCache;

// A new, empty session cache; null when memory runs out.
std::shared_ptr<TlsSessionCache> NewTlsSessionCache();

// What the connection hands its engine before each handshake. Texts are
// never null while the engine reads them; each is copied.
struct TlsConnectionSettings {
  int32_t enabledProtocols = 0;  // two bits per version
  int32_t securityFlags = 0;
  bool renegotiation = true;
  const char* cipherSuites = "*";
  const char* remoteHostName = "";
  const char* caCerts = "";
  const char* caCertFilePaths = "";
  const char* excludedCaCerts = "";
  const char* serverCaCerts = "";
  const char* tls12SupportedGroups = "";
  const char* tls13KeyShareGroups = "";
  const char* tls13SupportedGroups = "";
  const char* tls13SignatureAlgorithms = "";
  const char* tls12SignatureAlgorithms = "";
  const char* alpnProtocols = "";
  // The certificate to accept from the server (PEM or DER), "" for none.
  const char* acceptedServerCertificate = "";
  int acceptedServerCertificateLength = 0;
  bool logPackets = false;
  const char* keyLogFile = "";
  int32_t checkCrl = 0;
  int32_t checkOcsp = 0;
  bool extendedMasterSecret = true;
  int32_t maxEarlyDataSize = 0;
  // Client role: the flight that ends a handshake the server spoke last in
  // (the TLS 1.3 Finished, the Finished of a resumed TLS 1.2 session) waits
  // for the first application data, so that both leave in one write and
  // the data does not wait for the acknowledgement of the flight (Nagle).
  // The owner flushes it (FlushPendingOutput) the next time the socket is
  // writable, when HasPendingOutput says it waits after HandshakeComplete.
  bool holdFinalFlight = false;
  // Server role: ask the client for a certificate, and the size in bits of
  // the Diffie-Hellman group of DHE suites (0 keeps the engine's).
  bool requestClientCertificate = false;
  int32_t dhGroupBits = 0;
  // Server role: the cache the connections of one server share; null keeps
  // the engine's own.
  std::shared_ptr<TlsSessionCache> sessionCache;
  // The own certificate with its key; null, or a handle without a
  // selection, for none.
  CertificateHandle* certificate = nullptr;
};

// Where the engine's link stands, as the connection sees it.
enum class TlsLinkState : int32_t {
  Closed = 0,
  Handshaking = 1,
  Open = 2,
  PeerClosed = 20,  // the peer's close notification has arrived
};

// What a finished handshake settled: the texts and strengths the connection
// returns for its read-only "SSLNegotiated..." settings.
struct TlsNegotiatedParameters {
  const char* version = "";
  const char* cipher = "";
  const char* cipherSuite = "";
  int cipherBits = 0;
  const char* keyExchange = "";
  int keyExchangeBits = 0;
};

class TlsEngineOwner {
 public:
  // An error to raise (the TLS levels raise their Error event).
  virtual int TlsError(int code, const char* text) = 0;
  // One log line of the engine (the TLS levels raise SSLStatus).
  virtual int TlsLog(const char* text) = 0;
  // The peer's certificate (encoded, length, the decoded handle), the
  // engine's own verdict (status 0 = verified) and its text; accept may be
  // changed. A nonzero result ends the handshake.
  virtual int VerifyPeerCertificate(const char* encoded, int length, CertificateHandle* certificate, int status,
                                    const char* text, int& accept) = 0;
  // The peer's certificate (DER) when the host accepted it in advance, so
  // that no verification is asked for; the owner may keep it.
  virtual void PeerCertificateAccepted(const char* der, int length) {
    (void)der;
    (void)length;
  }
  // Writes protected bytes; on 35 (would block) sent is what was taken.
  virtual int WriteToSocket(const char* data, int length, int& sent) = 0;
  // The engine ends an operation with an error: the text becomes the last
  // error text. Returns code.
  virtual int TlsStatus(int code, const char* text) = 0;
  // The handshake has finished (status null = success).
  virtual int HandshakeComplete(const char* status) = 0;
  // Decrypted application data.
  virtual int DeliverPlaintext(char* data, int length) = 0;
  // A server engine asks which certificate to use for the client's offer.
  virtual int ClientCertificateRequest(const char* cipherSuites, const char* signatureAlgorithms, int& storeType,
                                       ByteString& store, ByteString& password, ByteString& subject) = 0;
  // The negotiated parameters, once per handshake before HandshakeComplete.
  virtual int TlsNegotiated(const TlsNegotiatedParameters&) { return 0; }

 protected:
  ~TlsEngineOwner() = default;
};

class TlsConnectionEngine {
 public:
  virtual ~TlsConnectionEngine() = default;

  // Prepares the engine for a new connection of owner; role nonzero = client.
  virtual void Init(TlsEngineOwner* owner, int role) = 0;
  // Takes the settings of the next handshake (after Init), in the order of
  // the struct. 0 or the code of the first setting that fails.
  virtual int ApplySettings(const TlsConnectionSettings& settings) = 0;
  // Begins the handshake (a client sends its first flight).
  virtual int Start() = 0;
  // The transport was closed by the peer.
  virtual int OnPeerClosed(int code, int flag) = 0;
  // Bytes received from the socket; nonzero on failure.
  virtual int ProcessReceivedBytes(const char* data, int length) = 0;
  // Protects and writes application data; 35 when the socket would block.
  virtual int SendApplicationData(const char* data, int length, int& sent) = 0;
  // Writes protected bytes the socket did not take earlier. 0 or a code.
  virtual int FlushPendingOutput() = 0;
  // Protected bytes wait to be written (FlushPendingOutput).
  virtual bool HasPendingOutput() const { return false; }
  // Tells the peer that no more data follows (the close_notify alert) on
  // an open link, before the connection is closed. 0, 35 when the socket
  // would block, or a code.
  virtual int SendCloseNotify() { return 0; }
  // This side's close_notify has gone out.
  virtual bool CloseNotifySent() const { return false; }
  // The socket holds no more bytes for now: the engine gives back the
  // buffers of the records it processed, so that an idle connection holds
  // none. Nothing while one of its operations is running.
  virtual void ReleaseIdleBuffers() {}
  // Takes over another engine's session for resumption. 0 or a code.
  virtual int CopySessionFrom(TlsConnectionEngine& other) = 0;
  virtual void SetResumption(bool on) = 0;
  virtual TlsLinkState LinkState() const = 0;
  // The application protocol the server selected (ALPN), "" for none.
  virtual const char* NegotiatedProtocol() const = 0;
};

// A new engine of the library's own TLS; null when memory runs out.
std::unique_ptr<TlsConnectionEngine> NewTlsConnectionEngine();

// True when the library's engine has a cipher suite of that name (compared
// without regard to ASCII case).
bool TlsEngineKnowsCipherSuite(const char* name);

// out = the display text of a cipher-suite code, "NAME (0xcode)" ("Unknown
// (0x...)" for a code without a name). 0 or 200.
int TlsCipherSuiteDisplayName(uint32_t code, ByteString& out);

// The defaults of the TLS list settings, as the engine starts with them.
struct TlsListDefaults {
  const char* tls12SupportedGroups;
  const char* tls13SupportedGroups;
  const char* tls13KeyShareGroups;
  const char* tls13SignatureAlgorithms;
  const char* tls12SignatureAlgorithms;
  const char* excludedCaCerts;
};
const TlsListDefaults& TlsDefaultLists();

// The checks of the list settings (the text is stored on success, stored is
// unchanged on failure): a group list (TLS 1.3 groups when tls13), 0 or -1;
// a TLS 1.3 signature-scheme list, 0 or -1; the TLS 1.2 "hash-signature"
// list, 0 or 202 with errorText naming the item.
int TlsCheckSupportedGroups(const char* text, bool tls13, ByteString& stored);
int TlsCheckTls13SignatureAlgorithms(const char* text, ByteString& stored);
int TlsCheckTls12SignatureAlgorithms(const char* text, ByteString& stored, ByteString& errorText);

}  // namespace velquor

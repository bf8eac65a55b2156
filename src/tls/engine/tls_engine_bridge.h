// The bridge between a TCP connection and the TLS engine that protects it.
//
// TlsEngineOwner is what an engine asks of the connection that owns it: eight
// callbacks through which it writes protected bytes, hands decrypted data up,
// reports errors, status and log lines, and has certificates checked. The
// connection (TcpClientSocket) implements them.
//
// TlsConnectionEngine is what the connection drives: initialisation for a
// connection, the start of the handshake, received bytes, application data,
// the flush of pending output and the copy of a session. The library's TLS
// engine implements it; the connection holds one per connection and reaches it
// only through these operations, and checks its suite settings with
// TlsEngineKnowsCipherSuite.
#pragma once

#include "foundation/strings/inline_string.h"

namespace velquor {

class CertificateHandle;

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

 protected:
  ~TlsEngineOwner() = default;
};

class TlsConnectionEngine {
 public:
  // Prepares the engine for a new connection of owner; role nonzero = client.
  virtual void Init(TlsEngineOwner* owner, int role) = 0;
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
  // Takes over another engine's session for resumption. 0 or a code.
  virtual int CopySessionFrom(TlsConnectionEngine& other) = 0;
  virtual void SetResumption(bool on) = 0;

 protected:
  ~TlsConnectionEngine() = default;
};

// True when the library's engine has a cipher suite of that name (compared
// without regard to ASCII case).
bool TlsEngineKnowsCipherSuite(const char* name);

}  // namespace velquor

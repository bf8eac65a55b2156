// TlsClientSocket: the TLS level of the engine class chain, between the TCP
// connection and the command and reply client. Every client engine that may
// speak TLS derives from it. Per connection it decides from its start mode
// whether TLS runs, chooses the provider (the library's own engine, which
// the TCP level holds, or the platform TLS), stands between the TCP level's
// socket hooks and the engine (ciphertext goes to the engine, plaintext
// comes back through a TLS line buffer that splits lines as the TCP receive
// queue does for plain data), and introduces the event operations that the
// engines above override.
//
// The line delimiter follows the data path: while TLS runs it lives in the
// TLS line buffer, otherwise in the TCP receive queue.
//
// When a connection closes, TLS goes back to what the start mode says (on
// for automatic and implicit, off for explicit and none), so that every new
// connection starts as configured, whatever an earlier one did with
// StartTls or EndTls. Engines that set keepPlain keep TLS as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/io/byte_queue.h"
#include "foundation/strings/inline_string.h"
#include "net/platform_tls_transport.h"
#include "net/tcp_client_socket.h"
#include "platform/security/platform_tls.h"

namespace velquor {

// SSLStartMode.
enum SslStartMode : uint8_t {
  kSslStartAutomatic = 0,  // TLS at connect
  kSslStartImplicit = 1,   // TLS at connect
  kSslStartExplicit = 2,   // plain until StartTls
  kSslStartNone = 3,       // plain throughout
};

// States of the platform TLS of a connection.

constexpr uint32_t kTlsLineBufferSize = 2048;
// The platform TLS reads into one buffer of this size per connection.
constexpr uint32_t kPlatformReadBufferSize = 4096;

// A partial line is held while at least this many bytes of the TLS line
// buffer are free; with less room it is handed out as a piece.
constexpr uint32_t kPartialLineHoldRoom = 256;

class TlsClientSocket : public TcpClientSocket {
 public:
  TlsClientSocket();
  ~TlsClientSocket() override;

  // The TCP level's reset, the TLS line buffer back to 2048 bytes, and TLS
  // as the start mode says. Start mode, TLS AcceptData and the ALPN list
  // keep their values. 1, or 0 when an allocation fails.
  int Reset();

  // ---- Start mode and the TLS switch ----------------------------------------
  // Stores a changed mode (OnSslStartModeChanged), then TLS on for 0 and 1,
  // off otherwise. A mode outside 0 to 3 is stored as it is. 0 or the code
  // of switching TLS on.
  int SetSslStartMode(int mode);
  int GetSslStartMode() const { return startMode; }
  // On: start mode 0 unless the mode already asks for TLS; off: mode 3.
  int SetSslEnabled(bool on);
  // The connection settings of a new component object: no firewall, both
  // certificate sets on the system store with nothing selected, the
  // automatic TLS provider, TLS off.
  void ApplyConnectionDefaults();

  // ---- Connection ------------------------------------------------------------
  // Opens (connect true) or closes the connection at TLS level; without TLS
  // active the TCP level's. Opening on an open TCP connection starts TLS on
  // it at once, else TLS starts when the TCP connection stands. A close on
  // the own engine with a code (the failure that ends the connection) gives
  // Disconnected that code and the last error text.
  int SetConnected(bool connect, int32_t code);
  int SetConnected(bool on) override { return SetConnected(on, 0); }
  // Without TLS: the TCP connection stands (and no tunnel negotiates); with
  // the own engine: its handshake has completed; with the platform TLS: the
  // platform channel is established.
  bool IsConnected();
  // With TLS the bytes go through the provider (35 when the socket would
  // block, lastTlsWriteCount tells how much was taken); without, straight
  // to the socket with the send flags.
  int Send(const char* data, int length, int sendFlags);
  // Starts TLS on the open connection (explicit mode). 0 or a code.
  int StartTls();
  // StartTls, then waits until the handshake has completed. 0; 276 "Peer
  // disconnected during SSL handshake" when a wait step fails or the
  // connection goes first (TLS is then ended and the connection closed);
  // a failure the engine reports ends the wait with its code and text.
  int StartTlsAndWait();
  int SetAlpnProtocols(const char* text) { return alpnProtocols.Assign(text); }
  const char* GetNegotiatedAlpn() const { return negotiatedAlpn.CStr(); }
  void ClearAuxText() { negotiatedAlpn.Clear(); }
  // Decrypted bytes into the TLS line buffer, then what can be delivered
  // (with no data only what is held is delivered). 0 or 200.
  int FeedTlsPlaintext(const char* data, int length);
  // Ends an unsplit block inside the piece just delivered: unsplitBytes 0,
  // and the bytes of the piece that follow the block go back in front of
  // what is received next (into the empty line buffer of the level that
  // delivered it). 0, or kOutOfMemory when they do not fit.
  int HandBackUnsplit(const char* data, int length);

  // ---- Overrides of the lower levels ----------------------------------------
  int SetMaxLineLength(uint32_t length) override;
  uint32_t GetMaxLineLength() override;
  int SetEol(const char* bytes, int length) override;
  void SetSplitCrLf(bool on) override;
  bool GetSplitCrLf() override;
  int CloseSocket() override;
  int ReceiveData(int mode) override;
  // Engine callbacks.
  int DeliverPlaintext(char* data, int length) override;
  int HandshakeComplete(const char* errorText) override;
  int TlsLog(const char* text) override { return FireSSLStatus(text); }
  int TlsError(int code, const char* text) override { return FireError(code, text); }
  int TlsStatus(int code, const char* text) override;
  int VerifyPeerCertificate(const char* encoded, int length, CertificateHandle* certificate, int status,
                            const char* text, int& accept) override;
  // A certificate accepted in advance is still the server's certificate of
  // this handshake (not kept when memory runs out: the engine has accepted
  // it already).
  void PeerCertificateAccepted(const char* der, int length) override {
    if (CertificateHandle* server = serverCertificate().Make()) server->SetEncoded(der, length);
  }
  // TCP-level hooks.
  int OnSocketConnected(int code) override;
  int OnSocketClosed(int code) override;
  int OnSocketData(char* data, int length, bool eol) override;
  int ForwardError(int code, const char* text) override { return FireError(code, text); }
  int OnSocketWritable() override;
  int ReportConnectionStatus(const char* text, int code) override;

  // ---- Introduced here; the engines above override them ---------------------
  virtual int ReportSslStatus(const char* text) { return FireSSLStatus(text); }
  virtual int ReportReadyToSend() { return FireReadyToSend(); }
  virtual int OnConnectComplete(int code);
  virtual int ReportDataIn(char* data, int length, bool eol) { return FireDataIn(data, length, eol); }
  virtual int OnDisconnectComplete(int code);
  // A server certificate from the platform TLS: kept as the received one,
  // then FireSSLServerAuthentication.
  virtual int ReportServerCertificate(const char* certificate, int length, const char* subject, const char* issuer,
                                      const char* status, int& accept);
  virtual int FireConnected(int, const char*) { return 0; }
  virtual int FireDataIn(char*, int, bool) { return 0; }
  virtual int FireDisconnected(int, const char*) { return 0; }
  virtual int FireReadyToSend() { return 0; }
  virtual int FireConnectionStatus(const char*, int, const char*) { return 0; }
  // On: TLS active, handshake pending, the delimiter moved into the TLS
  // line buffer (with the platform TLS a platform context is made first;
  // its code is the result). Off: the delimiter moved back. 0 or a code.
  virtual int SetTlsActive(bool on);
  // Ends TLS on the connection, which stays open: without a graceful
  // shutdown the connection is plain again at once. 0 or a code.
  virtual int EndTls();
  // Ends TLS by the exchange of close notifications (FTP's CCC): sends
  // ours unless the peer's came first, waits for the peer's, and goes on
  // in the clear. 0, or 301 when the wait ends by the deadline or an
  // interrupt (TLS is then ended as it is), or 276 when the connection
  // went.
  int EndTlsByCloseNotify();
  // Delivery of decrypted data (with TLS active) or of plain data.
  virtual int SetAcceptData(bool on);
  virtual bool GetAcceptData();
  virtual int FireSSLServerAuthentication(const char*, int, const char*, const char*, const char*, int&) { return 0; }
  virtual int FireSSLStatus(const char*) { return 0; }
  virtual int OnSslStartModeChanged() { return 0; }

  // ---- Members ---------------------------------------------------------------
  uint8_t startMode = kSslStartNone;
  ByteQueue tlsLineBuffer;
  ByteString pendingPlaintext;  // decrypted bytes that did not fit the line buffer
  bool tlsAcceptData = true;
  ByteString alpnProtocols;  // "ALPNExtension", offered by the own engine
  ByteString negotiatedAlpn;
  int32_t lastTlsWriteCount = 0;
  bool handshakePending = true;
  // Set while the TCP level is closed after a platform TLS close.
  bool closingGuard = false;
  int32_t platformState = platform_tls_states::kClosed;
  // The platform TLS of the connection (platform_tls_bridge.cpp): its
  // context holder (made on first need), the read buffer, the server's
  // certificate as received (PEM, or Base64 DER when the platform judged
  // it) and the status text of the last certificate decision.
  std::unique_ptr<CfObjectHolder> platformHolder;
  std::unique_ptr<char[]> platformReadBuffer;
  ByteString serverCertificateText;
  ByteString verificationStatus;
  // The code of the failure the engine reported during the running
  // handshake (0 none).
  int32_t handshakeFailure = 0;
  // The engine's code for a failure it reported while the stream was open
  // (a fatal alert received, a refused record), during one receive.
  int32_t openStreamFailure = 0;
  // The peer's close notification ends TLS only: the connection goes on in
  // the clear (set around EndTlsByCloseNotify and the command before it).
  bool endTlsAtCloseNotify = false;

  // The platform TLS resumes the session that other's platform context
  // negotiated in the next handshake of this connection (a connection
  // beside other to the same server). 0; 0 without a session to resume,
  // whose handshake is then a full one.
  int ResumePlatformSessionOf(TlsClientSocket& other);
  // Forgets a session still waiting for the next handshake.
  void DropPlatformSessionToResume();

 protected:
  // The own engine serves TLS (the provider word is not 0).
  bool OwnEngine() const { return securityProvider != 0; }

  // ---- The platform TLS (platform_tls_bridge.cpp) ----------------------------
  // A fresh context in the holder with the I/O callbacks and the cipher
  // list. 0, or 284 "Cannot create SSL context" (the Error event too).
  int CreatePlatformContext();
  // The context's settings before a handshake: socket, the stop for the
  // server's check (UsePlatformCertVerification off), the peer name, the
  // client certificate and the protocol versions. 0, 284 "SSL unable to
  // connect", or the platform's code for the client certificate.
  int ConfigurePlatformContext();
  // Runs the handshake as far as it goes: 0 (established or waiting for
  // the socket), or 276 when it failed (the connection is then closed).
  int PlatformHandshake();
  // The decision on the server certificate when the platform stopped for
  // it: the pinned certificate, else the trust and the host name; the
  // SSLServerAuthentication event may change it.
  bool VerifyServerCertificate();
  // Decrypted data to the TLS line buffer: 0, 35 when the socket would
  // block, 200, 1 after a failed read (the connection is closed), or the
  // code of closing the platform TLS.
  int PlatformReceive();
  // 0, 35 (would block or partly taken; lastTlsWriteCount tells how much),
  // or 1 after a failed write (the connection is closed).
  int PlatformSend(const char* data, int length);
  // Sends the close notification and switches TLS off; the connection
  // stays open. 0 or the code of SetTlsActive(false).
  int PlatformClose();
  // As PlatformClose, then (unless keepTcp) closes the connection. true.
  bool ClosePlatformTls(bool keepTcp);
  // Drops the holder and its context: state closed, no TLS write count.
  void ResetPlatformSession();

 private:
  // The engine's hand-over and start: "Using internal security API.", then
  // the first flight. A failed hand-over while connecting ends the connect
  // (OnConnectComplete). 0 or a code.
  int StartOwnEngine(bool connecting);
  // Adds the interest the holder's direction asks for (WRITE for 2, READ
  // for 1); false for another direction.
  bool WatchPlatformDirection();
  // The description of a connect or disconnect code: "OK" for 0, else the
  // last error text (the system text of the code when none is set, unless
  // the code is 118 and except118).
  const char* Describe(int code, bool except118);
  // The next complete line of the TLS line buffer (everything buffered
  // without a delimiter). False when there is none.
  bool NextTlsLine(const char** data, uint32_t* length);
  // Hands out what the TLS line buffer holds as a piece (eol false).
  void DeliverBufferedPiece();
  int DeliverHeldPlaintext();

  bool feeding_ = false;  // FeedTlsPlaintext is on the stack
  // The platform session the next handshake offers (ResumePlatformSessionOf).
  PlatformObjectRef resumeSession_ = nullptr;
};

}  // namespace velquor

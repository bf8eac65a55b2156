// The TLS level: start modes and the TLS switch, connecting and closing at
// TLS level, receiving and sending through the provider, the engine's
// callbacks and the TCP level's hooks.
#include "net/client/tls_client_socket.h"

#include <new>

#include "foundation/core/result_codes.h"
#include "platform/sockets/socket_errors.h"

namespace velquor {
namespace {

constexpr int kAlreadyConnected = 104;
constexpr int kHandshakeFailed = 276;
constexpr int kInterruptedOrTimedOut = 301;

// Moves the line delimiter (and the CR/LF line mode) from one queue to the
// other. 1, or 0 when the copy cannot be allocated.
int MoveDelimiter(ByteQueue& from, ByteQueue& to) {
  if (from.LineMode()) {
    to.SetLineMode(true);
  } else {
    uint32_t length = 0;
    const char* bytes = from.Delimiter(&length);
    if (to.SetDelimiter(bytes, length) == 0) return 0;
  }
  from.SetLineMode(false);
  return 1;
}

}  // namespace

TlsClientSocket::TlsClientSocket() { tlsLineBuffer.Allocate(kTlsLineBufferSize); }

TlsClientSocket::~TlsClientSocket() {
  // Only this level's operations run now: no event reaches an engine.
  if (platformState != platform_tls_states::kClosed) ClosePlatformTls(true);
  ResetPlatformSession();
  DropPlatformSessionToResume();
}

int TlsClientSocket::Reset() {
  int ok = TcpClientSocket::Reset();
  tlsLineBuffer.Reset();
  if (tlsLineBuffer.Allocate(kTlsLineBufferSize) == 0) ok = 0;
  platformReadBuffer.reset(new (std::nothrow) char[kPlatformReadBufferSize]);
  if (platformReadBuffer == nullptr) ok = 0;
  pendingPlaintext.Clear();
  negotiatedAlpn.Clear();
  lastTlsWriteCount = 0;
  handshakePending = true;
  closingGuard = false;
  handshakeFailure = 0;
  // The socket level's reset switched TLS off: it follows the start mode.
  if (SetTlsActive(startMode < kSslStartExplicit) != 0) ok = 0;
  return ok;
}

// ---- Start mode and the TLS switch ------------------------------------------------

int TlsClientSocket::SetSslStartMode(int mode) {
  const uint8_t value = static_cast<uint8_t>(mode);
  if (value != startMode) {
    startMode = value;
    OnSslStartModeChanged();
  }
  return SetTlsActive(startMode < kSslStartExplicit);
}

void TlsClientSocket::ApplyConnectionDefaults() {
  tunnel.FirewallPort = 0;
  tunnel.ClearFirewall();
  tunnel.SetFirewallHost("");
  tunnel.SetFirewallPassword("");
  tunnel.SetFirewallUser("");
  ResetClientCertificates();
  SetSslProvider(kSslProviderAutomatic);
  SetSslStartMode(kSslStartNone);
}

int TlsClientSocket::SetSslEnabled(bool on) {
  if ((startMode != kSslStartNone) == on) return 0;
  startMode = on ? kSslStartAutomatic : kSslStartNone;
  OnSslStartModeChanged();
  return SetTlsActive(startMode < kSslStartExplicit);
}

int TlsClientSocket::SetTlsActive(bool on) {
  if (on) {
    if (!OwnEngine() && (platformHolder == nullptr || platformHolder->context == nullptr)) {
      const int rc = CreatePlatformContext();
      if (rc != 0) return rc;
    }
    if (!tlsActive) {
      tlsActive = true;
      handshakePending = true;
      if (MoveDelimiter(receiveQueue, tlsLineBuffer) == 0) return kOutOfMemory;
    }
    return 0;
  }
  if (tlsActive) {
    tlsActive = false;
    if (MoveDelimiter(tlsLineBuffer, receiveQueue) == 0) return kOutOfMemory;
    platformState = platform_tls_states::kClosed;
  }
  return 0;
}

int TlsClientSocket::EndTls() {
  if (!tlsActive) return 0;
  if (GracefullyShutDownSSL) {
    // The platform TLS sends its close notification; the own engine sends
    // none here.
    return OwnEngine() ? 0 : PlatformClose();
  }
  // The engine forgets the session's link, so that TLS can start again on
  // this connection.
  if (OwnEngine()) {
    lastTlsWriteCount = 0;
    platformState = platform_tls_states::kClosed;
    TlsPeerClosed(0, 0);
  } else {
    // The context goes without a close notification.
    ResetPlatformSession();
  }
  return SetTlsActive(false);
}

int TlsClientSocket::EndTlsByCloseNotify() {
  if (!tlsActive) return 0;
  endTlsAtCloseNotify = true;
  if (OwnEngine()) {
    TlsSendCloseNotify();
    TlsFlush();
  } else if (platformHolder != nullptr && platformHolder->context != nullptr) {
    // The context stays to read the peer's notification.
    CurrentPlatformTls().Close(platformHolder->context);
  }
  // The receive path ends TLS when the peer's notification arrives (the
  // platform TLS does so at every close notification).
  SetAcceptData(true);
  int rc = 0;
  while (tlsActive && rc == 0) {
    if (!connected) {
      rc = SetError(kHandshakeFailed, "Peer disconnected");
    } else if (Wait(SelectWaitMillis, this) == 0) {
      rc = kInterruptedOrTimedOut;
    }
  }
  endTlsAtCloseNotify = false;
  if (tlsActive) EndTls();
  return rc;
}

int TlsClientSocket::CloseSocket() {
  if (!keepPlain) {
    const int rc = SetTlsActive(startMode < kSslStartExplicit);
    if (rc != 0) return rc;
  }
  return TcpClientSocket::CloseSocket();
}

// ---- Connecting and closing ---------------------------------------------------------

bool TlsClientSocket::IsConnected() {
  if (!tlsActive) return !tunnel.Negotiating && connected;
  if (OwnEngine()) return connected && tlsEngine != nullptr && tlsEngine->LinkState() == TlsLinkState::Open;
  using namespace platform_tls_states;
  return (platformState == kEstablished || platformState == kWriteWaitingToRead ||
          platformState == kWriteWaitingToWrite) &&
         !handshakePending;
}

int TlsClientSocket::StartOwnEngine(bool connecting) {
  handshakePending = true;
  handshakeFailure = 0;
  const int rc = PrepareTlsEngine(alpnProtocols.CStr());
  // A connect waits for a report: a failed hand-over ends it.
  if (rc != 0) return connecting ? OnConnectComplete(rc) : rc;
  FireSSLStatus("Using internal security API.");
  // The engine reports a failed start itself (TlsStatus); the Connected
  // event comes from HandshakeComplete.
  return TlsStart();
}

int TlsClientSocket::SetConnected(bool connect, int32_t code) {
  if (!tlsActive) return TcpClientSocket::SetConnected(connect);
  if (!connect) {
    if (OwnEngine()) {
      // An open stream ends with this side's close_notify; a close for a
      // failure (code) gives Disconnected that code.
      TlsCloseOwnSide();
      const int rc = TlsPeerClosed(code, 0);
      if (rc != 0) return rc;
      return code != 0 ? Disconnect(static_cast<int64_t>(code) << 16) : TcpClientSocket::SetConnected(false);
    }
    if (platformState == platform_tls_states::kClosed) {
      // The platform TLS is closed already: a connection still open is closed.
      return socketHandle >= 0 ? Disconnect(0) : 0;
    }
    if (platformState == platform_tls_states::kTcpConnecting) {
      platformState = platform_tls_states::kClosed;
      return Disconnect(0);
    }
    const int rc = PlatformClose();
    if (rc != 0) return rc;
    inReceive = false;
    if (code != 0) {
      ReportConnectionStatus("SSL handshake failed.", code);
      OnConnectComplete(code & 0xFFFF);
    }
    closingGuard = true;
    const int closed = Disconnect(0);
    closingGuard = false;
    return closed;
  }
  int rc = ApplySslProvider();
  if (rc == 0) rc = CheckUnsupportedProtocols(securityProvider, tlsActive, SSLEnabledProtocols, *this);
  if (rc != 0) return rc;
  if (platformState != platform_tls_states::kClosed || (OwnEngine() && IsConnected())) {
    return SetError(kAlreadyConnected, "Already connected. If you want to reconnect, close the current connection first.");
  }
  FireSSLStatus("Attempting to connect to server.");
  serverCertificateText.Clear();
  if (connected && !tunnel.Negotiating) {
    // TLS starts on the open connection.
    ByteString errorText;
    rc = ValidateCipherSuiteList(OwnEngine(), SSLEnabledCipherSuites.CStr(), errorText);
    if (rc != 0) return SetError(rc, errorText.CStr());
    if (!OwnEngine()) {
      handshakePending = true;
      rc = ConfigurePlatformContext();
      return rc != 0 ? rc : PlatformHandshake();
    }
    return StartOwnEngine(false);
  }
  rc = TcpClientSocket::SetConnected(true);
  if (rc == 0 && !OwnEngine()) platformState = platform_tls_states::kTcpConnecting;
  return rc;
}

int TlsClientSocket::OnSocketConnected(int code) {
  if (code != 0) {
    // No platform TLS follows a connection that failed.
    if (platformState == platform_tls_states::kTcpConnecting) platformState = platform_tls_states::kClosed;
    ReportConnectionStatus("Remote host connection failed.", code);
    return OnConnectComplete(code);
  }
  ReportConnectionStatus("Remote host connection complete.", 0);
  if (!tlsActive) return OnConnectComplete(0);
  // The connect waits for a report: every failure of the TLS start before
  // the engine runs ends the connection attempt with its code.
  int rc = ApplySslProvider();
  ByteString errorText;
  if (rc == 0) rc = ValidateCipherSuiteList(OwnEngine(), SSLEnabledCipherSuites.CStr(), errorText);
  if (rc != 0) {
    if (!errorText.IsEmpty()) SetLastErrorText(errorText.CStr());
    return OnConnectComplete(rc);
  }
  if (!OwnEngine()) {
    FireSSLStatus("Using platform security API.");
    FireSSLStatus("Socket connection established.");
    handshakePending = true;
    rc = ConfigurePlatformContext();
    if (rc != 0) {
      // The connect waits for a report: it ends with the failure.
      platformState = platform_tls_states::kClosed;
      return OnConnectComplete(rc);
    }
    FireSSLStatus("Starting to establish secure channel.");
    return PlatformHandshake();
  }
  return StartOwnEngine(true);
}

int TlsClientSocket::OnSocketClosed(int code) {
  ReportConnectionStatus("Remote host disconnected.", code);
  if (tlsActive && OwnEngine()) {
    FireSSLStatus("SSL connection closed.");
    TlsPeerClosed(code, 1);
    // A handshake that failed, or that the close ended, gives the close its
    // code and text.
    if (handshakePending && handshakeFailure != 0) code = handshakeFailure;
  } else if (tlsActive && platformState != platform_tls_states::kClosed) {
    // The connection is gone: its Disconnected event follows the close of
    // the platform TLS, as it does for the other paths.
    PlatformClose();
  }
  platformState = platform_tls_states::kClosed;
  return OnDisconnectComplete(code);
}

int TlsClientSocket::ReceiveData(int mode) {
  if (closingGuard) return 0;
  if (!tlsActive) return TcpClientSocket::ReceiveData(mode);
  if (!OwnEngine()) {
    using namespace platform_tls_states;
    // A tunnel negotiates before the platform TLS starts.
    if (platformState == kTcpConnecting) return TcpClientSocket::ReceiveData(mode);
    if (platformState == kEstablished && tlsAcceptData) {
      PlatformReceive();
      return 0;
    }
    if (platformState == kHandshakeWaitingToRead) return PlatformHandshake();
    // A write waits for readable: the data it needs goes through the
    // context, so the read goes on.
    if (platformState == kWriteWaitingToRead) {
      platformState = kEstablished;
      readyToSend = true;
      return ReportReadyToSend();
    }
    return 0;
  }
  const int rc = TcpClientSocket::ReceiveData(mode);
  // The peer's close notification ends the connection, whatever the last
  // read gave.
  if (tlsEngine != nullptr && tlsEngine->LinkState() == TlsLinkState::PeerClosed) {
    // Unless only TLS ends; the engine has answered with its own.
    if (endTlsAtCloseNotify) {
      endTlsAtCloseNotify = false;
      const int ended = EndTls();
      return ended != 0 ? ended : rc;
    }
    AcceptData = false;
    TlsPeerClosed(0, 0);
    // The receive run has ended: the close is not deferred to it.
    inReceive = false;
    return TcpClientSocket::SetConnected(false);
  }
  return rc;
}

int TlsClientSocket::OnSocketData(char* data, int length, bool eol) {
  if (!(tlsActive && OwnEngine())) return ReportDataIn(data, length, eol);
  openStreamFailure = 0;
  const int rc = TlsReceive(data, length);
  // A fatal alert received, or a record the engine refused, on an open
  // stream ends the connection with the engine's code and text; nothing
  // more is read from it, and no close_notify follows a fatal alert.
  if (rc != 0 && openStreamFailure != 0 && !handshakePending && IsConnected()) {
    const int failure = openStreamFailure;
    openStreamFailure = 0;
    TlsPeerClosed(failure, 0);
    return Disconnect(static_cast<int64_t>(failure) << 16);
  }
  return rc;
}

int TlsClientSocket::Send(const char* data, int length, int sendFlags) {
  if (!tlsActive) return SendRaw(data, length, sendFlags, true);
  lastTlsWriteCount = 0;
  if (!OwnEngine()) {
    if (platformState == platform_tls_states::kClosed) {
      platform::SetLastSystemError(platform::kErrNotConnected);
      return platform::kErrNotConnected;
    }
    if (length <= 0 || data == nullptr) return 0;
    const int rc = PlatformSend(data, length);
    if (lastTlsWriteCount > 0) RecordTraffic(0, data, lastTlsWriteCount);
    return rc;
  }
  const int rc = TlsSend(data, length, lastTlsWriteCount);
  if (lastTlsWriteCount > 0) RecordTraffic(0, data, lastTlsWriteCount);
  return rc;
}

int TlsClientSocket::OnSocketWritable() {
  if (tlsActive && OwnEngine()) {
    TlsFlush();
    if (!IsConnected()) return 0;
  }
  if (tlsActive && !OwnEngine() && platformState == platform_tls_states::kHandshakeWaitingToWrite) {
    return PlatformHandshake();
  }
  readyToSend = true;
  return ReportReadyToSend();
}

int TlsClientSocket::StartTls() {
  int rc = SetTlsActive(true);
  if (rc != 0) return rc;
  TcpClientSocket::SetAcceptData(true);
  tlsAcceptData = true;
  return SetConnected(true, 0);
}

int TlsClientSocket::StartTlsAndWait() {
  if (tlsActive && IsConnected()) return 0;
  int rc = StartTls();
  if (rc != 0) return rc;
  while (!IsConnected()) {
    if (handshakeFailure != 0) {
      // The engine's code and text explain the failure.
      const int failure = handshakeFailure;
      ByteString text;
      text.CopyFrom(lastErrorText);
      EndTls();
      // The close says why: Disconnected with the failure's code and text.
      SetLastErrorText(text.CStr());
      Disconnect(static_cast<int64_t>(failure) << 16);
      return SetError(failure, text.CStr());
    }
    const bool waited = Wait(SelectWaitMillis, this) != 0;
    // A failure the wait brought (a fatal alert before the peer's close)
    // is the answer, whatever else the wait saw.
    if (handshakeFailure != 0) continue;
    if (!waited || tunnel.Negotiating || !connected) {
      EndTls();
      SetConnected(false, 0);
      return SetError(kHandshakeFailed, "Peer disconnected during SSL handshake");
    }
  }
  return 0;
}

// ---- Reports --------------------------------------------------------------------

const char* TlsClientSocket::Describe(int code, bool except118) {
  if (code == 0) return "OK";
  if (lastErrorText.IsEmpty() && !(except118 && code == kFirewallError)) SetSystemErrorText(code);
  return lastErrorText.CStr();
}

int TlsClientSocket::OnConnectComplete(int code) { return FireConnected(code, Describe(code, true)); }

int TlsClientSocket::OnDisconnectComplete(int code) { return FireDisconnected(code, Describe(code, true)); }

int TlsClientSocket::ReportConnectionStatus(const char* text, int code) {
  return FireConnectionStatus(text, code, Describe(code, false));
}

int TlsClientSocket::ReportServerCertificate(const char* certificate, int length, const char* subject,
                                             const char* issuer, const char* status, int& accept) {
  CertificateHandle* server = serverCertificate().Make();
  if (server == nullptr) return kOutOfMemory;
  server->SetEncoded(certificate, length);
  return FireSSLServerAuthentication(certificate, length, subject, issuer, status, accept);
}

// ---- Engine callbacks -----------------------------------------------------------

int TlsClientSocket::HandshakeComplete(const char* errorText) {
  if (errorText != nullptr && *errorText != 0) {
    FireConnectionStatus("SSL handshake complete.", kHandshakeFailed, errorText);
    return 0;
  }
  handshakePending = false;
  if (tlsEngine != nullptr) negotiatedAlpn.Assign(tlsEngine->NegotiatedProtocol());
  // The engine holds its last flight for the first data sent: the next
  // writable event writes it, unless data goes with it first.
  if (tlsEngine != nullptr && tlsEngine->HasPendingOutput()) AddInterest(kSocketWrite);
  FireConnectionStatus("SSL handshake complete.", 0, "OK");
  OnConnectComplete(0);
  readyToSend = true;
  FireReadyToSend();
  return 0;
}

int TlsClientSocket::TlsStatus(int code, const char* text) {
  if (code != 0 && handshakePending) handshakeFailure = code;
  if (code != 0 && !handshakePending) openStreamFailure = code;
  return TcpClientSocket::TlsStatus(code, text);
}

int TlsClientSocket::VerifyPeerCertificate(const char* encoded, int length, CertificateHandle* certificate,
                                           int, const char* text, int& accept) {
  CertificateHandle* server = serverCertificate().Make();
  if (server == nullptr) return kOutOfMemory;
  server->SetEncoded(encoded, length);
  const char* subject = certificate != nullptr ? certificate->GetSubject() : "";
  const char* issuer = certificate != nullptr ? certificate->GetIssuer() : "";
  return FireSSLServerAuthentication(encoded, length, subject, issuer, text, accept);
}

}  // namespace velquor

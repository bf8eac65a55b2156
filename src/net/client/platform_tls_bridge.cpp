// The platform TLS of a connection: the context and its settings, the
// handshake with its stops for the socket and for the check of the server,
// the certificate decision, reads and writes with the platform's
// would-block results turned into socket interest, closing, and the I/O
// callbacks through which the platform reads and writes the socket.
#include <cstring>
#include <new>

#include "foundation/core/result_codes.h"
#include "net/client/tls_client_socket.h"
#include "pki/formats/certificate_formats.h"
#include "pki/store/security_framework_bridge.h"
#include "pki/x509/certificate.h"
#include "platform/sockets/socket_calls.h"
#include "platform/sockets/socket_errors.h"

namespace velquor {
namespace {

namespace st = platform_tls_status;
namespace states = platform_tls_states;

constexpr int kHandshakeFailed = 276;
constexpr int kPlatformContextFailed = 284;
constexpr uint32_t kPlatformCheckSkipsHostName = 0x80000000u;
constexpr int kMaxNameText = 4095;

// The last error texts of the handshake's failures.
struct HandshakeText {
  int status;
  const char* text;
};
constexpr HandshakeText kHandshakeTexts[] = {
    {-50, "SSL Handshake Error [errSSLInternal]: Internal SSL engine error encountered during the handshake"},
    {-9801, "SSL Handshake Error [errSSLNegotiation]: Could not negotiate a SSL cipher suite with the server"},
    {-9802, "SSL Handshake Error [errSSLFatalAlert]: Fatal Alert during the SSL handshake"},
    {-9806, "SSL Handshake Error [errSSLClosedAbort]: Server aborted the SSL handshake"},
    {-9807, "SSL Certificate Validation Failed [errSSLXCertChainInvalid]: Invalid certificate chain"},
    {-9808, "SSL Certificate Validation Failed [errSSLBadCert]: Invalid certificate format"},
    {-9810, "SSL Handshake Error [errSSLInternal]: Internal SSL engine error encountered during the handshake"},
    {-9812, "SSL Certificate Validation Failed [errSSLUnknownRootCert]: Untrusted root certificate"},
    {-9813, "SSL Certificate Validation Failed [errSSLNoRootCert]: No root certificate"},
    {-9814, "SSL Certificate Validation Failed [errSSLCertExpired]: Certificate chain had an expired certificate"},
    {-9824,
     "SSL Peer Handshake Failed [errSSLPeerHandshakeFail]. The server most likely requires a client certificate to "
     "connect"},
    {-9831,
     "SSL Client Authentication Failed [errSSLPeerUnknownCA]: SSL server rejected the client certificate due to the "
     "certificate being issued by an unknown certificate authority"},
    {-9843, "SSL Certificate Validation Failed [errSSLHostNameMismatch]: Host name does not match certificate"},
    {-9844, "SSL Handshake Error [errSSLConnectionRefused]: Server refused the connection during the SSL handshake"},
    {-25293, "SSL Client Authentication Failed [errSecAuthFailed]"},
};

const char* HandshakeFailureText(int status) {
  for (const HandshakeText& row : kHandshakeTexts) {
    if (row.status == status) return row.text;
  }
  return nullptr;
}

// The protocol versions a mask enables, in the order they are switched on.
struct ProtocolBits {
  uint32_t bits;
  int protocol;
};
constexpr ProtocolBits kProtocolBits[] = {
    {0xC00, platform_tls_protocols::kTls12}, {0x300, platform_tls_protocols::kTls11},
    {0x0C0, platform_tls_protocols::kTls10}, {0x030, platform_tls_protocols::kSsl3},
    {0x00C, platform_tls_protocols::kSsl2},
};


// Cuts a text to its first kMaxNameText bytes.
void CutName(ByteString& text) {
  if (text.Length() > kMaxNameText) text.Resize(kMaxNameText, nullptr);
}

}  // namespace

// ---- The context -------------------------------------------------------------------

int TlsClientSocket::CreatePlatformContext() {
  PlatformTls& tls = CurrentPlatformTls();
  if (platformHolder != nullptr) {
    if (platformHolder->context != nullptr) tls.Release(platformHolder->context);
    platformHolder->context = nullptr;
  } else {
    platformHolder.reset(new (std::nothrow) CfObjectHolder());
  }
  bool ok = platformHolder != nullptr && tls.CreateContext(&platformHolder->context) == st::kOk &&
            platformHolder->context != nullptr;
  if (ok) ok = tls.SetIoFuncs(platformHolder->context, SecureTransportReadCb, SecureTransportWriteCb) == st::kOk;
  if (ok && !SSLEnabledCipherSuites.IsEmpty() && std::strcmp(SSLEnabledCipherSuites.CStr(), "*") != 0) {
    ok = SecurityFrameworkBridge::SetEnabledCiphers(platformHolder->context, SSLEnabledCipherSuites.CStr()) == kOk;
  }
  if (ok) return 0;
  if (platformHolder != nullptr && platformHolder->context != nullptr) tls.Release(platformHolder->context);
  platformHolder.reset();
  return ReportError(true, "Cannot create SSL context", kPlatformContextFailed);
}

int TlsClientSocket::ConfigurePlatformContext() {
  if (platformHolder == nullptr || platformHolder->context == nullptr) {
    const int rc = CreatePlatformContext();
    if (rc != 0) return rc;
  }
  PlatformTls& tls = CurrentPlatformTls();
  CfObjectHolder& holder = *platformHolder;
  PlatformObjectRef context = holder.context;
  const auto refused = [this]() { return ReportError(true, "SSL unable to connect", kPlatformContextFailed); };
  holder.socket = socketHandle;
  holder.direction = 1;
  holder.pendingWrite = 0;
  if (tls.SetConnection(context, &holder) != st::kOk) return refused();
  if (!UsePlatformCertVerification &&
      tls.SetSessionOption(context, PlatformTlsOption::kBreakOnServerAuth, true) != st::kOk) {
    return refused();
  }
  if (tls.SetPeerDomainName(context, RemoteHost.CStr(), static_cast<std::size_t>(RemoteHost.Length())) != st::kOk) {
    return refused();
  }
  // The host's CA files beside the system's roots (the default list names
  // the system's own files, which the platform reads already).
  const ByteString& caCertFilePaths = TlsLists().CACertFilePaths;
  if (UsePlatformCertVerification && !caCertFilePaths.IsEmpty() &&
      std::strcmp(caCertFilePaths.CStr(), kDefaultCaCertFilePaths) != 0 &&
      tls.AddTrustedCertificateFiles(context, caCertFilePaths.CStr()) != st::kOk) {
    return refused();
  }
  if (resumeSession_ != nullptr) {
    // A session the server does not take back gives a full handshake.
    tls.SetSession(context, resumeSession_);
    DropPlatformSessionToResume();
  }
  int certificateCode = 0;
  // Without certificates held no client certificate is selected.
  CertificateHandle* cert = SSLCert().Held();
  if (cert != nullptr && cert->store.CurrentEntry() != nullptr &&
      (cert->platformIdentity == nullptr || cert->platformCertificates == nullptr)) {
    cert->CreatePlatformIdentity();
  }
  if (cert != nullptr && cert->platformIdentity != nullptr && cert->platformCertificates != nullptr) {
    if (tls.SetSessionOption(context, PlatformTlsOption::kBreakOnCertRequested, true) != st::kOk) return refused();
    certificateCode = SetPlatformIdentity(context, *cert);
    if (certificateCode < 0) return refused();
  }
  if (SSLEnabledProtocols == kDefaultSslEnabledProtocols) return certificateCode;
  if (tls.SetProtocolVersionEnabled(context, platform_tls_protocols::kAll, false) != st::kOk) return refused();
  // The TLS 1.3 bits have no counterpart among the platform's switches.
  for (const ProtocolBits& row : kProtocolBits) {
    if ((SSLEnabledProtocols & row.bits) == 0) continue;
    if (tls.SetProtocolVersionEnabled(context, row.protocol, true) != st::kOk) return refused();
  }
  return certificateCode;
}

int TlsClientSocket::ResumePlatformSessionOf(TlsClientSocket& other) {
  DropPlatformSessionToResume();
  if (other.platformHolder == nullptr || other.platformHolder->context == nullptr ||
      other.platformState == states::kClosed) {
    return 0;
  }
  PlatformObjectRef session = nullptr;
  if (CurrentPlatformTls().CopySession(other.platformHolder->context, &session) == st::kOk) resumeSession_ = session;
  return 0;
}

void TlsClientSocket::DropPlatformSessionToResume() {
  if (resumeSession_ != nullptr) CurrentPlatformTls().Release(resumeSession_);
  resumeSession_ = nullptr;
}

// ---- Handshake -----------------------------------------------------------------------

bool TlsClientSocket::WatchPlatformDirection() {
  if (platformHolder == nullptr) return false;
  if (platformHolder->direction == 2) {
    AddInterest(kSocketWrite);
    return true;
  }
  if (platformHolder->direction == 1) {
    AddInterest(kSocketRead);
    return true;
  }
  return false;
}

int TlsClientSocket::PlatformHandshake() {
  PlatformTls& tls = CurrentPlatformTls();
  if (platformHolder == nullptr || platformHolder->context == nullptr) {
    return ReportError(true, "Cannot create SSL context", kPlatformContextFailed);
  }
  // The handshake runs: a failure from here on closes the platform TLS and
  // reports the connect's end.
  if (platformState == states::kClosed || platformState == states::kTcpConnecting) {
    platformState = states::kHandshakeWaitingToRead;
  }
  for (;;) {
    const int r = tls.Handshake(platformHolder->context);
    if (r == st::kOk) break;
    if (r == st::kWouldBlock) {
      const int direction = platformHolder->direction;
      if (!WatchPlatformDirection()) return kHandshakeFailed;
      platformState = direction == 2 ? states::kHandshakeWaitingToWrite : states::kHandshakeWaitingToRead;
      return 0;
    }
    if (r == st::kServerAuthCompleted) {
      if (VerifyServerCertificate()) continue;
      SetConnected(false, kHandshakeFailed);
      return kHandshakeFailed;
    }
    // The client certificate was set with the context's settings.
    if (r == st::kClientCertRequested) continue;
    const char* text = HandshakeFailureText(r);
    if (text != nullptr) SetLastErrorText(text);
    SetConnected(false, kHandshakeFailed);
    ReportError(true, "Error in writing to SSL SSL_call_connect", kHandshakeFailed);
    return kHandshakeFailed;
  }
  platformState = states::kEstablished;
  handshakePending = false;
  FireSSLStatus("Secure channel established.");
  int protocol = 0;
  uint16_t suite = 0;
  tls.GetNegotiatedProtocolVersion(platformHolder->context, &protocol);
  tls.GetNegotiatedCipher(platformHolder->context, &suite);
  ByteString protocolName;
  ByteString cipher;
  SecurityFrameworkBridge::ProtocolName(protocol, protocolName);
  TlsCipherSuiteDisplayName(suite, cipher);
  ByteString status;
  status.AppendFormat("Negotiated SSL parameters: Protocol: %s Cipher: %s", protocolName.CStr(), cipher.CStr());
  FireSSLStatus(status.CStr());
  SetNegotiatedTexts(protocolName.CStr(), cipher.CStr(), cipher.CStr(), nullptr);
  if (UsePlatformCertVerification && serverCertificateText.IsEmpty()) {
    PlatformObjectRef chain = nullptr;
    ByteString subject, summary, issuer;
    SecurityFrameworkBridge::CopyPeerCertificates(platformHolder->context, &chain, subject, summary, issuer, nullptr);
    if (chain != nullptr) {
      PlatformSecurity& security = CurrentPlatformSecurity();
      SecurityFrameworkBridge::CertificateBase64(security.ArrayItem(chain, 0), serverCertificateText);
      security.Release(chain);
    }
  }
  FireSSLStatus("SSL connection established.");
  return OnConnectComplete(0);
}

bool TlsClientSocket::VerifyServerCertificate() {
  bool accept = false;
  PlatformObjectRef chain = nullptr;
  ByteString subject, summary, issuer;
  int trusted = 0;
  if (SecurityFrameworkBridge::CopyPeerCertificates(platformHolder->context, &chain, subject, summary, issuer,
                                                    &trusted) != kOk ||
      chain == nullptr) {
    return false;
  }
  PlatformSecurity& security = CurrentPlatformSecurity();
  const int count = security.ArrayCount(chain);
  CutName(subject);
  CutName(issuer);
  accept = trusted == 1;
  ByteString leaf;
  SecurityFrameworkBridge::CertificateDer(security.ArrayItem(chain, 0), leaf);
  serverCertificateText.CopyFrom(leaf);
  // The certificate the application accepts in advance, compared by its DER
  // bytes: the same certificate is accepted; another one is judged as if
  // none were set.
  ByteString pinned;
  bool pinnedMatch = false;
  CertificateHandle* acceptHandle = SSLAcceptServerCert().Held();
  if (acceptHandle != nullptr && !acceptedServerCertificate().IsEmpty() && acceptHandle->GetEncodedDer(pinned) == kOk &&
      !pinned.IsEmpty()) {
    pinnedMatch = pinned.Length() == leaf.Length() && std::memcmp(pinned.Data(), leaf.Data(), leaf.Length()) == 0;
  }
  if (pinnedMatch) {
    accept = true;
    verificationStatus.Assign("The certificate matches the accepted server certificate.");
  } else if (!accept) {
    verificationStatus.Assign("The certificate is not trusted.");
  } else if ((static_cast<uint32_t>(SSLSecurityFlags) & kPlatformCheckSkipsHostName) == 0) {
    CertificateHandle check;
    bool matches = false;
    if (check.SetEncoded(leaf.Data(), leaf.Length()) == kOk && check.store.X509() != nullptr) {
      matches = CertificateFormats::MatchPeerHostName(*check.store.X509(), RemoteHost.CStr()) == 1;
    }
    accept = matches;
    verificationStatus.Assign(matches ? "OK" : "Server name does not match server certificate");
  } else {
    verificationStatus.Assign("OK");
  }
  if (!accept) FireError(kHandshakeFailed, verificationStatus.CStr());
  // The text the application sees: PEM, the whole chain when asked for.
  serverCertificateText.Clear();
  const int shown = SSLIncludeCertChain && count >= 2 ? count : 1;
  for (int i = 0; i < shown; ++i) {
    ByteString der;
    ByteString pem;
    if (SecurityFrameworkBridge::CertificateDer(security.ArrayItem(chain, i), der) != kOk ||
        CertificateFormats::EncodePem(der.Data(), der.Length(), "CERTIFICATE", pem) != kOk) {
      break;
    }
    if (i > 0) serverCertificateText.AppendText("\r\n");
    serverCertificateText.AppendString(pem);
  }
  security.Release(chain);
  int answer = accept ? 1 : 0;
  ReportServerCertificate(serverCertificateText.CStr(), serverCertificateText.Length(), subject.CStr(),
                          issuer.CStr(), verificationStatus.CStr(), answer);
  accept = answer != 0;
  if (!accept) {
    FireSSLStatus("Server certificate verification failed. Aborting connection...");
    SetLastErrorText("Server certificate verification failed. Connection aborted.");
  }
  return accept;
}

// ---- Reading and writing ---------------------------------------------------------------

int TlsClientSocket::PlatformReceive() {
  PlatformTls& tls = CurrentPlatformTls();
  if (platformHolder == nullptr || platformHolder->context == nullptr || platformReadBuffer == nullptr) return 0;
  int r = st::kOk;
  for (;;) {
    std::size_t n = 0;
    r = tls.Read(platformHolder->context, platformReadBuffer.get(), kPlatformReadBufferSize, &n);
    if (n == 0) break;
    ByteString status;
    status.AppendFormat("Read %lu bytes over the SSL connection.", static_cast<unsigned long>(n));
    FireSSLStatus(status.CStr());
    if (FeedTlsPlaintext(platformReadBuffer.get(), static_cast<int>(n)) != 0) return kOutOfMemory;
    // A handler closed the connection: nothing is left to read.
    if (platformHolder == nullptr) return 0;
    if (r == st::kClosedGraceful || r == st::kClosedAbort || r == st::kClosedNoNotify) return PlatformClose();
    if (r != st::kOk) break;
    // A handler closed the connection, or a send is waiting.
    if (platformState != states::kEstablished) return 0;
  }
  if (r == st::kOk) {
    platformState = states::kEstablished;
    return 0;
  }
  if (r == st::kClosedGraceful || r == st::kClosedAbort || r == st::kClosedNoNotify) return PlatformClose();
  if (r == st::kWouldBlock) {
    platform::SetLastSystemError(platform::kErrWouldBlock);
    if (!WatchPlatformDirection()) return platform::kErrWouldBlock;
    platformState = states::kEstablished;
    return platform::kErrWouldBlock;
  }
  ReportError(true, "Error in reading from SSL Connection", r);
  ClosePlatformTls(false);
  return 1;
}

int TlsClientSocket::PlatformSend(const char* data, int length) {
  if (platformHolder == nullptr || platformHolder->context == nullptr) {
    platform::SetLastSystemError(platform::kErrNotConnected);
    return platform::kErrNotConnected;
  }
  std::size_t written = 0;
  const int r = SecureTransportWrite(*platformHolder, data, static_cast<std::size_t>(length), written);
  if (r == st::kOk) {
    ByteString status;
    status.AppendFormat("Wrote %lu bytes over the SSL connection.", static_cast<unsigned long>(written));
    FireSSLStatus(status.CStr());
    platformState = states::kEstablished;
    lastTlsWriteCount = static_cast<int32_t>(written);
    if (!AbsoluteTimeout) StartDeadline();
    if (written == static_cast<std::size_t>(length)) return 0;
    platform::SetLastSystemError(platform::kErrWouldBlock);
    readyToSend = false;
    return platform::kErrWouldBlock;
  }
  if (r == st::kWouldBlock) {
    if (platformHolder->direction == 2) {
      AddInterest(kSocketWrite);
      platformState = states::kWriteWaitingToWrite;
      if (!AbsoluteTimeout) StartDeadline();
    } else {
      AddInterest(kSocketRead);
      platformState = states::kWriteWaitingToRead;
    }
    platform::SetLastSystemError(platform::kErrWouldBlock);
    readyToSend = false;
    return platform::kErrWouldBlock;
  }
  ReportError(true, "Error in writing to SSL Connection", r);
  ClosePlatformTls(false);
  return 1;
}

// ---- Closing -----------------------------------------------------------------------------

void TlsClientSocket::ResetPlatformSession() {
  if (platformHolder != nullptr && platformHolder->context != nullptr) {
    CurrentPlatformTls().Release(platformHolder->context);
  }
  platformHolder.reset();
  platformState = states::kClosed;
  lastTlsWriteCount = 0;
}

int TlsClientSocket::PlatformClose() {
  if (platformHolder == nullptr || platformHolder->context == nullptr) return 0;
  SecureTransportClose(*platformHolder);
  ResetPlatformSession();
  const int rc = SetTlsActive(false);
  if (rc != 0) return rc;
  FireSSLStatus("SSL connection closed.");
  return 0;
}

bool TlsClientSocket::ClosePlatformTls(bool keepTcp) {
  if (platformHolder == nullptr || platformHolder->context == nullptr) return true;
  SecureTransportClose(*platformHolder);
  ResetPlatformSession();
  FireSSLStatus("SSL connection closed.");
  SetTlsActive(false);
  if (!keepTcp) TcpClientSocket::SetConnected(false);
  return true;
}

}  // namespace velquor

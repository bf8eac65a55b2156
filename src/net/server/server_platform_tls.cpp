// The platform TLS in the server role on a connection (SSLProvider 1): the
// server context made at connect with the server's certificate, the
// handshake as far as the socket lets it go, the host's judgement of a
// client certificate, reads into the TLS line buffer, writes, and the
// socket interest that a blocked step waits for.
#include <cstring>
#include <new>

#include "foundation/core/result_codes.h"
#include "net/server/tcp_server_base.h"
#include "pki/store/security_framework_bridge.h"
#include "platform/sockets/socket_errors.h"
#include "tls/engine/tls_engine_bridge.h"

namespace velquor {
namespace {

namespace st = platform_tls_status;
namespace states = platform_tls_states;

constexpr int kInvalidConnectionId = 126;
constexpr int kHandshakeFailed = 276;
constexpr int kPlatformFailed = 284;
constexpr std::size_t kPlatformServerReadSize = 8192;

// SSLEnabledProtocols bits and the platform's protocol numbers.
struct ProtocolBits {
  uint32_t bits;
  int protocol;
};
// One bit of a mask is enough to select its row. A value of 0x3C00 meets the first two masks and
// enables kTls13 and kTls12 alone.
constexpr ProtocolBits kProtocolBits[] = {
    {0x3000, platform_tls_protocols::kTls13},
    {0xC00, platform_tls_protocols::kTls12},
    {0x300, platform_tls_protocols::kTls11},
    {0x0C0, platform_tls_protocols::kTls10},
};

}  // namespace

// Direction 2 means that the blocked step needs the socket writable; any other value waits for it
// to be readable. A TLS read can need a write and the other way round, so callers go by the
// holder's direction and not by the operation they were running.
void TcpServerBase::WatchPlatformDirection(TcpServerConnection& c) {
  if (c.platformHolder == nullptr) return;
  c.AddInterest(c.platformHolder->direction == 2 ? kSocketWrite : kSocketRead);
  SyncWatch(c);
}

// Returning 0 means that the context is configured, not that the handshake has run;
// PlatformTlsHandshake does that. Each setup step runs only while ok holds, so the first failure
// skips the rest and reaches the single cleanup at the end.
int TcpServerBase::StartPlatformTls(int id) {
  TcpServerConnection* c = connections.At(id);
  if (c == nullptr) return SetError(kInvalidConnectionId, "Invalid ConnectionId");
  if (StartConnectionTls(*c) != 0) return kOutOfMemory;
  c->platformState = states::kHandshakeWaitingToRead;
  // Cleared for each start, so that a judgement from an earlier session on the same connection
  // cannot stand in for this one.
  c->clientCertificateJudged = false;
  PlatformTls& tls = CurrentPlatformTls();
  // A holder left from an earlier start is used again. A failed allocation shows up as ok being
  // false and ends as a handshake error, not as kOutOfMemory.
  if (c->platformHolder == nullptr) c->platformHolder.reset(new (std::nothrow) CfObjectHolder());
  CfObjectHolder* holder = c->platformHolder.get();
  bool ok = holder != nullptr && tls.CreateServerContext(&holder->context) == st::kOk && holder->context != nullptr;
  if (ok) {
    holder->socket = c->socketHandle;
    holder->direction = 1;
    holder->pendingWrite = 0;
    // The context hands this holder pointer to the read and write callbacks, so the holder must
    // outlive the context's use and keep its address.
    ok = tls.SetIoFuncs(holder->context, SecureTransportReadCb, SecureTransportWriteCb) == st::kOk &&
         tls.SetConnection(holder->context, holder) == st::kOk;
  }
  const char* suites = SSLEnabledCipherSuites.CStr();
  // An empty list or "*" makes no call, and the context keeps the platform's own choice of
  // ciphers.
  if (ok && *suites != 0 && std::strcmp(suites, "*") != 0) {
    ok = SecurityFrameworkBridge::SetEnabledCiphers(holder->context, suites) == kOk;
  }
  if (ok && SSLAuthenticateClients) {
    ok = tls.SetSessionOption(holder->context, PlatformTlsOption::kBreakOnServerAuth, true) == st::kOk;
  }
  if (ok) {
    // Everything is switched off first, so that SSLEnabledProtocols alone decides what is offered
    // and no platform default remains on.
    ok = tls.SetProtocolVersionEnabled(holder->context, platform_tls_protocols::kAll, false) == st::kOk;
    for (const ProtocolBits& row : kProtocolBits) {
      if (ok && (SSLEnabledProtocols & row.bits) != 0) {
        ok = tls.SetProtocolVersionEnabled(holder->context, row.protocol, true) == st::kOk;
      }
    }
  }
  if (ok && SetPlatformIdentity(holder->context, SSLCert) < 0) {
    FireError(id, kHandshakeFailed, "Certificate handle is unavailable.");
    ok = false;
  }
  if (ok) return 0;
  // The holder is null here when its own allocation failed.
  if (holder != nullptr) SecureTransportClose(*holder);
  c->platformState = states::kClosed;
  ByteString text;
  text.Format("Error handshaking with connection #%d.", id);
  SetLastErrorText(text.CStr());
  return ReportError(true, text.CStr(), kHandshakeFailed);
}

bool TcpServerBase::VerifyClientCertificate(int id) {
  TcpServerConnection* c = connections.At(id);
  if (c == nullptr || c->platformHolder == nullptr || !SSLAuthenticateClients) return false;
  // Set before the certificates are fetched, so a failed fetch also counts as a judgement and
  // PlatformTlsHandshake does not ask a second time.
  c->clientCertificateJudged = true;
  PlatformObjectRef chain = nullptr;
  ByteString subject, summary, issuer, encoded;
  int trusted = 0;
  if (SecurityFrameworkBridge::CopyPeerCertificates(c->platformHolder->context, &chain, subject, summary, issuer,
                                                    &trusted) != kOk ||
      chain == nullptr) {
    return false;
  }
  PlatformSecurity& security = CurrentPlatformSecurity();
  // The encoding must come before the Release, as it reads an item of the chain; the event below
  // needs only the copied texts.
  SecurityFrameworkBridge::CertificateBase64(security.ArrayItem(chain, 0), encoded);
  security.Release(chain);
  // The platform's trust result is only the starting answer. accept is read again after the event,
  // and that value decides whether the connection goes on.
  int32_t accept = trusted != 0 ? 1 : 0;
  FireSSLClientAuthentication(id, encoded.CStr(), encoded.Length(), subject.CStr(), issuer.CStr(),
                              trusted != 0 ? "OK" : "Could not verify client certificate (0).", accept);
  if (accept != 0) return true;
  FireSSLStatus(id, "Client certificate verification failed. Aborting connection...");
  return false;
}

// Returns 0 both when the handshake is complete and when it waits for the socket; platformState
// tells the two apart. After a wait, calling again resumes the same handshake in the context.
int TcpServerBase::PlatformTlsHandshake(int id) {
  TcpServerConnection* c = connections.At(id);
  if (c == nullptr || c->platformHolder == nullptr || c->platformHolder->context == nullptr) return 0;
  PlatformTls& tls = CurrentPlatformTls();
  int r = st::kOk;
  for (;;) {
    r = tls.Handshake(c->platformHolder->context);
    if (r == st::kWouldBlock) {
      c->platformState = c->platformHolder->direction == 2 ? states::kHandshakeWaitingToWrite
                                                           : states::kHandshakeWaitingToRead;
      WatchPlatformDirection(*c);
      return 0;
    }
    // On acceptance the loop calls Handshake again to continue. On refusal r keeps
    // kServerAuthCompleted, which is not kOk, so the failure branch below ends the connection.
    if (r == st::kServerAuthCompleted) {
      if (VerifyClientCertificate(id)) continue;
      break;
    }
    if (r == st::kClientCertRequested) continue;
    break;
  }
  // A handshake that did not stop for the client's certificate (TLS 1.3
  // checks it without the pause) has it judged now; a client without one
  // is refused.
  if (r == st::kOk && SSLAuthenticateClients && !c->clientCertificateJudged && !VerifyClientCertificate(id)) {
    r = st::kPeerHandshakeFailure;
  }
  if (r != st::kOk) {
    ByteString text;
    text.Format("SSL handshake did not complete for connection #%d.", id);
    ReportError(false, text.CStr(), kHandshakeFailed);
    FireError(id, kHandshakeFailed, text.CStr());
    c->handshakePending = false;
    RaiseConnected(id, kHandshakeFailed, text.CStr());
    // The Connected event runs before this line and its handler may have ended the connection, so
    // the slot is looked up again and TLS is ended only if it still holds c.
    if (connections.At(id) == c) EndConnectionTls(id);
    return kHandshakeFailed;
  }
  c->platformState = states::kEstablished;
  c->handshakePending = false;
  int protocol = 0;
  uint16_t suite = 0;
  tls.GetNegotiatedProtocolVersion(c->platformHolder->context, &protocol);
  tls.GetNegotiatedCipher(c->platformHolder->context, &suite);
  ByteString protocolName, cipher, status;
  SecurityFrameworkBridge::ProtocolName(protocol, protocolName);
  TlsCipherSuiteDisplayName(suite, cipher);
  // The connection answers its own negotiated parameters.
  c->SetNegotiatedTexts(protocolName.CStr(), cipher.CStr(), cipher.CStr(), nullptr);
  status.Format("Negotiated SSL parameters: Protocol: %s Cipher: %s", protocolName.CStr(), cipher.CStr());
  FireSSLStatus(id, status.CStr());
  FireSSLStatus(id, "SSL connection established.");
  RaiseConnected(id, 0, "OK");
  // Connected is raised before ReadyToSend, and the connection may be gone or disconnected once it
  // returns; only a surviving one is marked ready.
  if (connections.At(id) != c || !c->connected) return 0;
  c->readyToSend = true;
  RaiseReadyToSend(id);
  // Application data may have come with the client's last flight.
  return connections.At(id) == c && c->platformState == states::kEstablished ? PlatformTlsRead(id) : 0;
}

// Reads until the context has nothing more to give, since plaintext already held inside it would
// cause no new socket readiness. With 20000 bytes waiting, the passes can deliver 8192, 8192 and
// 3616.
int TcpServerBase::PlatformTlsRead(int id) {
  TcpServerConnection* c = connections.At(id);
  if (c == nullptr || c->platformHolder == nullptr || c->platformHolder->context == nullptr) return 0;
  if (c->platformReadBuffer == nullptr) c->platformReadBuffer.reset(new (std::nothrow) char[kPlatformServerReadSize]);
  if (c->platformReadBuffer == nullptr) return kOutOfMemory;
  PlatformTls& tls = CurrentPlatformTls();
  TcpServerConnection::ReentrancyScope scope(*c);
  for (;;) {
    std::size_t n = 0;
    const int r = tls.Read(c->platformHolder->context, c->platformReadBuffer.get(), kPlatformServerReadSize, &n);
    // A read can return bytes together with a status other than kOk. The bytes are delivered first
    // and the status is handled afterwards, so data that arrives just before a close is not lost.
    if (n > 0) {
      ByteString status;
      status.Format("Read %lu bytes over the SSL connection.", static_cast<unsigned long>(n));
      FireSSLStatus(id, status.CStr());
      SplitTlsPlaintext(id, c->platformReadBuffer.get(), static_cast<int>(n));
      // Delivering the plaintext may end the connection or its TLS, so both are checked again
      // before the context is used.
      if (connections.At(id) != c || c->platformHolder == nullptr || c->platformHolder->context == nullptr) return 0;
      if (r == st::kOk) continue;
    }
    // kOk without bytes is treated like a blocked read; looping on it could spin without progress.
    if (r == st::kOk || r == st::kWouldBlock) {
      c->platformState = states::kEstablished;
      WatchPlatformDirection(*c);
      return 0;
    }
    // A close without the peer's notify counts as an ordinary end here, with no error event.
    if (r == st::kClosedGraceful || r == st::kClosedAbort || r == st::kClosedNoNotify) {
      CloseConnectionTls(id, false);
      return 0;
    }
    ByteString text;
    text.Format("Error decrypting data from connection #%d.", id);
    ReportError(false, text.CStr(), kPlatformFailed);
    FireError(id, kPlatformFailed, text.CStr());
    CloseConnectionTls(id, false);
    return kPlatformFailed;
  }
}

// Returns 0 only when all bytes were taken; writtenCount tells how many were. It is reset first,
// so a blocked or failed write leaves it at 0.
int TcpServerBase::PlatformTlsWrite(int id, const char* data, int length) {
  TcpServerConnection* c = connections.At(id);
  if (c == nullptr || c->platformHolder == nullptr) return platform::kErrNotConnected;
  c->writtenCount = 0;
  if (data == nullptr || length <= 0) {
    c->platformState = states::kEstablished;
    return 0;
  }
  std::size_t written = 0;
  const int r = SecureTransportWrite(*c->platformHolder, data, static_cast<std::size_t>(length), written);
  if (r == st::kOk) {
    ByteString status;
    status.Format("Wrote %lu bytes over the SSL connection.", static_cast<unsigned long>(written));
    FireSSLStatus(id, status.CStr());
    c->platformState = states::kEstablished;
    c->writtenCount = static_cast<int32_t>(written);
    // With length 1000 and 600 bytes taken, writtenCount is 600 and the result is kErrWouldBlock,
    // so the caller has to send only the remaining 400. This differs from the blocked case below,
    // where the same bytes are sent again.
    if (static_cast<int>(written) >= length) return 0;
    c->readyToSend = false;
    platform::SetLastSystemError(platform::kErrWouldBlock);
    return platform::kErrWouldBlock;
  }
  if (r == st::kWouldBlock) {
    // The context holds the bytes: the same bytes sent again once the
    // socket is ready flush them.
    c->platformState = c->platformHolder->direction == 2 ? states::kWriteWaitingToWrite
                                                         : states::kWriteWaitingToRead;
    WatchPlatformDirection(*c);
    c->readyToSend = false;
    platform::SetLastSystemError(platform::kErrWouldBlock);
    return platform::kErrWouldBlock;
  }
  ByteString text;
  text.Format("Error decrypting data from connection #%d.", id);
  ReportError(false, text.CStr(), kPlatformFailed);
  FireError(id, kPlatformFailed, text.CStr());
  CloseConnectionTls(id, false);
  return kPlatformFailed;
}

}  // namespace velquor

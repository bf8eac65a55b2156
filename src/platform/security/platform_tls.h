// PlatformTls: the operating system's TLS, as the platform TLS path of the
// connections drives it: a client-side stream context per connection whose
// handshake, reads and writes go through two I/O callbacks of the caller
// (which read and write the connection's socket), with the platform's status
// numbers. The backend in force is the one installed, else the system's own:
// on Linux the libssl that platform/libssl_tls.h loads at run time, or, when
// it cannot be loaded, a backend that makes no context. Tests install a
// scripted fake.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/security/platform_security.h"

namespace velquor {

// The platform's statuses.
namespace platform_tls_status {
constexpr int kOk = 0;
constexpr int kIoError = -36;             // the transport failed
constexpr int kParameter = -50;           // a call was given what it cannot take
constexpr int kProtocol = -9800;          // the peer broke the protocol
constexpr int kNegotiation = -9801;       // no protocol version or cipher suite in common
constexpr int kFatalAlert = -9802;        // the peer sent a fatal alert
constexpr int kWouldBlock = -9803;        // the transport would block: call again when it is ready
constexpr int kClosedGraceful = -9805;    // the peer closed the connection with a close notification
constexpr int kClosedAbort = -9806;       // the connection was aborted
constexpr int kCertificateChainInvalid = -9807;
constexpr int kBadCertificate = -9808;
constexpr int kInternal = -9810;
constexpr int kUnknownRootCertificate = -9812;
constexpr int kNoRootCertificate = -9813;
constexpr int kCertificateExpired = -9814;
constexpr int kClosedNoNotify = -9816;    // the peer closed the connection without a close notification
constexpr int kPeerHandshakeFailure = -9824;
constexpr int kPeerUnknownCa = -9831;
constexpr int kServerAuthCompleted = -9841;  // the handshake stopped for the server certificate's check
constexpr int kClientCertRequested = -9842;  // the handshake stopped: the server asks for a certificate
constexpr int kHostNameMismatch = -9843;
constexpr int kConnectionRefused = -9844;
}  // namespace platform_tls_status

// Protocol numbers of SetProtocolVersionEnabled and of the negotiated
// version (SecurityFrameworkBridge::ProtocolName names them).
namespace platform_tls_protocols {
constexpr int kSsl2 = 1;
constexpr int kSsl3 = 2;
constexpr int kTls10 = 4;
constexpr int kAll = 6;
constexpr int kTls11 = 7;
constexpr int kTls12 = 8;
constexpr int kTls13 = 10;
}  // namespace platform_tls_protocols

enum class PlatformTlsOption {
  kBreakOnServerAuth,     // stop the handshake (kServerAuthCompleted) for the caller to judge the server
  kBreakOnCertRequested,  // stop the handshake (kClientCertRequested) when the server asks for a certificate
};

// The caller's transport. *length is the number of bytes asked for and
// becomes the number moved. 0 when all were moved, kWouldBlock when the
// socket would block (after moving what it could), kClosedGraceful at the
// end of the stream, kClosedAbort when the peer reset the connection,
// kIoError otherwise.
using PlatformTlsRead = int (*)(const void* connection, void* data, std::size_t* length);
using PlatformTlsWrite = int (*)(const void* connection, const void* data, std::size_t* length);

class PlatformTls {
 public:
  virtual ~PlatformTls() = default;

  // True when contexts can be made.
  virtual bool Available() = 0;
  // *context := a new client-side stream context (left alone on failure).
  virtual int CreateContext(PlatformObjectRef* context) = 0;
  // *context := a new server-side stream context, which waits for the
  // client's hello; kBreakOnServerAuth asks the client for a certificate
  // and stops the handshake (kServerAuthCompleted) for the caller to judge
  // it. kInternal where the backend has no server role.
  virtual int CreateServerContext(PlatformObjectRef* context) {
    (void)context;
    return platform_tls_status::kInternal;
  }
  virtual int SetIoFuncs(PlatformObjectRef context, PlatformTlsRead read, PlatformTlsWrite write) = 0;
  // The value handed to the I/O callbacks.
  virtual int SetConnection(PlatformObjectRef context, const void* connection) = 0;
  virtual int SetSessionOption(PlatformObjectRef context, PlatformTlsOption option, bool on) = 0;
  // The name sent to the server and, when the platform judges the server
  // itself, checked against its certificate.
  virtual int SetPeerDomainName(PlatformObjectRef context, const char* name, std::size_t length) = 0;
  // Certificate files (';'-separated paths) whose certificates the
  // platform's check of the server trusts besides its own roots; a path
  // that cannot be read adds nothing. A platform without the choice keeps
  // its roots alone.
  virtual int AddTrustedCertificateFiles(PlatformObjectRef context, const char* paths) {
    (void)context;
    (void)paths;
    return platform_tls_status::kOk;
  }
  // The client identity and its chain: an array (made with the security
  // services of Security()) of the identity followed by the chain's other
  // certificates.
  virtual int SetCertificate(PlatformObjectRef context, PlatformObjectRef identityAndChain) = 0;
  virtual int SetProtocolVersionEnabled(PlatformObjectRef context, int protocol, bool enable) = 0;
  // Runs the handshake as far as the transport lets it: 0 once it has
  // completed, kWouldBlock, kServerAuthCompleted or kClientCertRequested to
  // be called again, else the failure's status.
  virtual int Handshake(PlatformObjectRef context) = 0;
  virtual int GetNegotiatedProtocolVersion(PlatformObjectRef context, int* protocol) = 0;
  virtual int GetNegotiatedCipher(PlatformObjectRef context, uint16_t* suite) = 0;
  // Decrypted bytes into data; *processed is how many. 0, kWouldBlock,
  // kClosedGraceful, kClosedAbort, kClosedNoNotify or another failure.
  virtual int Read(PlatformObjectRef context, void* data, std::size_t length, std::size_t* processed) = 0;
  // Protects and writes length bytes; *processed is how many were taken.
  // kWouldBlock means the context has taken all of them and holds what the
  // transport did not; a later Write of no bytes flushes that. 0 with fewer
  // processed than given: the rest is to be written again.
  virtual int Write(PlatformObjectRef context, const void* data, std::size_t length, std::size_t* processed) = 0;
  // *session := the context's negotiated session as a record that another
  // context can resume (released with Release); kParameter while it has
  // none that can be resumed. kInternal where the backend resumes none.
  virtual int CopySession(PlatformObjectRef context, PlatformObjectRef* session) {
    (void)context;
    (void)session;
    return platform_tls_status::kInternal;
  }
  // The context offers session (from CopySession) in its handshake; the
  // server may still choose a full one. Before the first handshake step.
  virtual int SetSession(PlatformObjectRef context, PlatformObjectRef session) {
    (void)context;
    (void)session;
    return platform_tls_status::kInternal;
  }
  // Sends the close notification (when the handshake completed).
  virtual int Close(PlatformObjectRef context) = 0;
  virtual void Release(PlatformObjectRef context) = 0;
  // The certificate services that go with this backend's contexts (the
  // peer's chain and its trust, cipher choices, client identities); null
  // when it has none.
  virtual PlatformSecurity* Security() { return nullptr; }
};

// The backend in force: the one installed, else the system's own.
PlatformTls& CurrentPlatformTls();
// Installs a backend (not owned); null restores the system's own.
void InstallPlatformTls(PlatformTls* backend);
// A backend without the platform TLS: Available is false and no context is
// ever made.
PlatformTls& UnavailablePlatformTls();

}  // namespace velquor

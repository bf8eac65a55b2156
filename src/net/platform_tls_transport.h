// The transport of a connection's platform TLS context, shared by the TLS
// client level and the server's connections: the holder that the platform
// hands the I/O callbacks, the callbacks over its socket, the write that
// keeps what the context holds, the close, and the connection's identity.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/security/platform_tls.h"

namespace velquor {

class CertificateHandle;

// Where a connection's platform TLS stands.
namespace platform_tls_states {
constexpr int32_t kEstablished = 1;
constexpr int32_t kWriteWaitingToRead = 4;
constexpr int32_t kWriteWaitingToWrite = 5;
constexpr int32_t kHandshakeWaitingToRead = 10;
constexpr int32_t kHandshakeWaitingToWrite = 11;
constexpr int32_t kClosed = 12;
constexpr int32_t kTcpConnecting = 13;  // TLS follows once the TCP connection stands
}  // namespace platform_tls_states

// The platform context of a connection, and what its I/O callbacks need:
// the holder is the connection value the platform hands them.
struct CfObjectHolder {
  PlatformObjectRef context = nullptr;
  int32_t socket = 0;
  // Set by the callbacks when the socket would block: 1 reading, 2 writing.
  int32_t direction = 1;
  // Bytes taken by a write that the context still holds (0 none).
  int32_t pendingWrite = 0;
};

// The platform TLS's transport over the holder's socket (the callbacks of
// the platform context) and the platform calls on a holder.
int SecureTransportReadCb(const void* connection, void* buffer, std::size_t* length);
int SecureTransportWriteCb(const void* connection, const void* data, std::size_t* length);
// A write that takes the whole buffer or holds it: with a write pending
// only flushes, then reports the pending length as written. The platform's
// status.
int SecureTransportWrite(CfObjectHolder& holder, const char* data, std::size_t length, std::size_t& written);
// Sends the close notification and releases the context; the socket field
// becomes 0. 0.
int SecureTransportClose(CfObjectHolder& holder);

// Sets the certificate of the handle (made a platform identity on first
// use) with its chain as the context's own. 0, the platform's status, or
// -1 when the identity or the array cannot be made.
int SetPlatformIdentity(PlatformObjectRef context, CertificateHandle& certificate);

}  // namespace velquor

// The transport of a platform TLS context over a connection's socket.
#include "net/platform_tls_transport.h"

#include <new>

#include "pki/store/certificate_handle.h"
#include "platform/security/platform_security.h"
#include "platform/sockets/socket_calls.h"
#include "platform/sockets/socket_errors.h"

namespace velquor {
namespace {

namespace st = platform_tls_status;

// The platform passes the connection as const, but the callbacks record the waiting direction in
// the holder, so the const is cast away.
CfObjectHolder& HolderOf(const void* connection) {
  return *static_cast<CfObjectHolder*>(const_cast<void*>(connection));
}

}  // namespace

// On entry length holds the bytes wanted, on return the bytes delivered, whatever the status. If 5
// are wanted and 3 arrive before the socket would block, the result is kWouldBlock with length 3,
// and those 3 bytes count as read.
int SecureTransportReadCb(const void* connection, void* buffer, std::size_t* length) {
  CfObjectHolder& holder = HolderOf(connection);
  const std::size_t wanted = *length;
  std::size_t done = 0;
  int status = st::kOk;
  while (done < wanted) {
    int error = 0;
    const long n = platform::Receive(holder.socket, static_cast<char*>(buffer) + done, wanted - done, error);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    // A receive of 0 bytes is the peer's orderly end of the stream, kept apart from a reset, which
    // reports kClosedAbort.
    if (n == 0) {
      status = st::kClosedGraceful;
    } else if (error == platform::kErrInterrupted) {
      continue;
    } else if (error == platform::kErrWouldBlock) {
      holder.direction = 1;
      status = st::kWouldBlock;
    } else if (error == platform::kErrConnectionReset) {
      status = st::kClosedAbort;
    } else {
      status = st::kIoError;
    }
    break;
  }
  *length = done;
  return status;
}

int SecureTransportWriteCb(const void* connection, const void* data, std::size_t* length) {
  CfObjectHolder& holder = HolderOf(connection);
  const std::size_t wanted = *length;
  std::size_t done = 0;
  int status = st::kOk;
  while (done < wanted) {
    int error = 0;
    const long n = platform::Send(holder.socket, static_cast<const char*>(data) + done, wanted - done, 0, error);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    // The error is looked at for a negative result alone. A send of 0 bytes falls through to
    // kIoError, so the loop cannot spin without progress.
    if (n < 0 && error == platform::kErrInterrupted) continue;
    if (n < 0 && error == platform::kErrWouldBlock) {
      holder.direction = 2;
      status = st::kWouldBlock;
    } else {
      status = st::kIoError;
    }
    break;
  }
  *length = done;
  return status;
}

int SecureTransportWrite(CfObjectHolder& holder, const char* data, std::size_t length, std::size_t& written) {
  PlatformTls& tls = CurrentPlatformTls();
  written = 0;
  // After kWouldBlock the context still holds the data, so the caller repeats the call until it
  // succeeds. With 1000 bytes pending, that later call ignores its data and length, flushes, and
  // reports 1000 written; passing the buffer on again would send it twice.
  if (holder.pendingWrite == 0) {
    const int r = tls.Write(holder.context, data, length, &written);
    if (r == st::kWouldBlock) {
      written = 0;
      holder.pendingWrite = static_cast<int32_t>(length);
    }
    return r;
  }
  std::size_t flushed = 0;
  const int r = tls.Write(holder.context, nullptr, 0, &flushed);
  // pendingWrite stays set when the flush fails or would block, so the next call flushes again.
  if (r != st::kOk) return r;
  written = static_cast<std::size_t>(holder.pendingWrite);
  holder.pendingWrite = 0;
  return st::kOk;
}

int SecureTransportClose(CfObjectHolder& holder) {
  if (holder.context == nullptr) return 0;
  PlatformObjectRef context = holder.context;
  // The field is cleared before the platform calls, so a repeated close returns at once and the
  // context is released a single time. The socket stays set until after Close, whose notification
  // goes out through the write callback.
  holder.context = nullptr;
  PlatformTls& tls = CurrentPlatformTls();
  tls.Close(context);
  tls.Release(context);
  holder.socket = 0;
  return 0;
}

int SetPlatformIdentity(PlatformObjectRef context, CertificateHandle& certificate) {
  // The identity is made when the store has a current entry and either part is missing. The result
  // of the creation is judged by the second test of the two members.
  if (certificate.store.CurrentEntry() != nullptr &&
      (certificate.platformIdentity == nullptr || certificate.platformCertificates == nullptr)) {
    certificate.CreatePlatformIdentity();
  }
  if (certificate.platformIdentity == nullptr || certificate.platformCertificates == nullptr) return -1;
  PlatformSecurity& security = CurrentPlatformSecurity();
  // The chain with the identity in place of its first certificate.
  const int count = security.ArrayCount(certificate.platformCertificates);
  // An empty chain still yields an array of one, the identity alone. With a count of 3 the array
  // holds the identity and items 1 and 2.
  const int items = count > 0 ? count : 1;
  PlatformObjectRef* list = new (std::nothrow) PlatformObjectRef[static_cast<std::size_t>(items)];
  if (list == nullptr) return -1;
  list[0] = certificate.platformIdentity;
  for (int i = 1; i < count; ++i) list[i] = security.ArrayItem(certificate.platformCertificates, i);
  PlatformObjectRef array = nullptr;
  const int made = security.CreateArray(list, items, &array);
  delete[] list;
  if (made != 0 || array == nullptr) return -1;
  const int rc = CurrentPlatformTls().SetCertificate(context, array);
  // The reference from CreateArray belongs to this function and is given up whether or not the
  // context accepted the certificate.
  security.Release(array);
  return rc;
}

}  // namespace velquor

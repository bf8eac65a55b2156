// The sending side of a TCP connection: sends with would-block handling and
// transfer pacing.
#include <cerrno>

#include "foundation/io/file_handle.h"
#include "net/tcp_client_socket.h"
#include "platform/sockets/socket_calls.h"
#include "platform/sockets/socket_errors.h"

namespace velquor {
namespace {

// A window whose last send lies this far back starts anew.
constexpr uint64_t kPacingWindowIdleMs = 60001;

// A send that found the connection reset or broken: the close that follows
// reports it.
void NoteSendError(int error, uint16_t& resetError) {
  if (error == platform::kErrConnectionReset || error == platform::kErrBrokenPipe) {
    resetError = static_cast<uint16_t>(error);
  }
}

}  // namespace

int TcpClientSocket::SendRaw(const char* data, int32_t length, int32_t flags, bool checkTunnel) {
  ClearLastError();
  if (!connected || (checkTunnel && tunnel.Negotiating)) {
    platform::SetLastSystemError(platform::kErrNotConnected);
    return platform::kErrNotConnected;
  }
  if (length <= 0 || data == nullptr) return 0;
  int error = 0;
  const long n = platform::Send(socketHandle, data, static_cast<std::size_t>(length), flags, error);
  if (n < 0) {
    lastSendCount = 0;
    AddInterest(kSocketWrite);
    NoteSendError(error, sendResetError);
    if (error != platform::kErrWouldBlock) return error;
  } else {
    if (!AbsoluteTimeout) StartDeadline();
    lastSendCount = static_cast<int32_t>(n);
    if (n > 0) ++sendsTaken;
    // With TLS on, the plaintext is recorded by the TLS level instead.
    if (!tlsActive && !(tunnel.FirewallType != 0 && tunnel.Negotiating)) RecordTraffic(0, data, static_cast<int>(n));
    if (n == length) return 0;
    AddInterest(kSocketWrite);
    platform::SetLastSystemError(platform::kErrWouldBlock);
  }
  readyToSend = false;
  return platform::kErrWouldBlock;
}

bool TcpClientSocket::CanSendFileRaw() const {
  return connected && !tlsActive && !(tunnel.FirewallType != 0 && tunnel.Negotiating) && !RecordsTraffic();
}

int TcpClientSocket::SendFileRaw(int fileFd, int64_t offset, int32_t length) {
  ClearLastError();
  if (!connected) {
    platform::SetLastSystemError(platform::kErrNotConnected);
    return platform::kErrNotConnected;
  }
  if (length <= 0) return 0;
  int error = 0;
  const long n = platform::SendFileBytes(socketHandle, fileFd, offset, static_cast<std::size_t>(length), error);
  if (n < 0) {
    lastSendCount = 0;
    AddInterest(kSocketWrite);
    NoteSendError(error, sendResetError);
    if (error != platform::kErrWouldBlock) return error;
  } else {
    lastSendCount = static_cast<int32_t>(n);
    if (n == 0) return kFileEndedEarly;
    if (!AbsoluteTimeout) StartDeadline();
    ++sendsTaken;
    if (n == length) return 0;
    AddInterest(kSocketWrite);
    platform::SetLastSystemError(platform::kErrWouldBlock);
  }
  readyToSend = false;
  return platform::kErrWouldBlock;
}

void TcpClientSocket::PushSentBytes() {
  if (sendsPushed == sendsTaken) return;
  sendsPushed = sendsTaken;
  if (TcpNoDelay || !connected || socketHandle < 0) return;
  platform::SetOption(socketHandle, platform::SocketOption::kNoDelay, 1);
  platform::SetOption(socketHandle, platform::SocketOption::kNoDelay, 0);
}

void TcpClientSocket::CountPacedBytes(int64_t count) {
  pacingBytes += count;
  pacingLastSend = clockMs();
}

int64_t TcpClientSocket::GetTransferRate() {
  const uint64_t now = clockMs();
  if (now - pacingLastSend >= kPacingWindowIdleMs) {
    pacingWindowStart = now;
    pacingLastSend = now;
    pacingBytes = 0;
  }
  if (MaxTransferRate < 1) return -1;
  // Bytes per second from the milliseconds: whole seconds alone would divide
  // by 0 during the window's first second. Less than 1 ms counts as 1 ms, so
  // a burst at the window's start is paced from its first block instead of
  // passing unmeasured.
  const uint64_t elapsed = now - pacingWindowStart;
  return pacingBytes * 1000 / static_cast<int64_t>(elapsed < 1 ? 1 : elapsed);
}

int TcpClientSocket::WaitForTransferRate() {
  if (MaxTransferRate < 1) return 0;
  while (GetTransferRate() > MaxTransferRate) {
    if (Wait(SelectWaitMillis, this) == 0) return kInterrupted;
  }
  return 0;
}

}  // namespace velquor

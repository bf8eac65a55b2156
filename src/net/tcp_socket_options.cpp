// Socket options of a TCP connection. Each setter stores its value and, with
// a socket open, applies it; 0 or the system error code.
#include "net/tcp_client_socket.h"
#include "platform/socket_calls.h"

namespace velquor {

using platform::SocketOption;

int TcpClientSocket::SetKeepAlive(bool on) {
  ClearLastError();
  TCPKeepAlive = on;
  if (socketHandle < 0) return 0;
  int rc = platform::SetOption(socketHandle, SocketOption::kKeepAlive, on ? 1 : 0);
  if (rc != 0) {
    int actual = 0;
    if (platform::GetOption(socketHandle, SocketOption::kKeepAlive, actual) == 0) TCPKeepAlive = actual != 0;
    return rc;
  }
  if (on && KeepAliveTime > 0) {
    // Whole seconds; a remainder counts as one more.
    const int seconds = KeepAliveTime / 1000 + (KeepAliveTime % 1000 != 0 ? 1 : 0);
    return platform::SetOption(socketHandle, SocketOption::kKeepAliveIdle, seconds);
  }
  return 0;
}

namespace {

bool AnyKeepAlive(const TcpClientSocket& s) {
  return s.KeepAliveTime > 0 || s.KeepAliveInterval > 0 || s.keepAliveProbes > 0 || s.TCPKeepAlive;
}

}  // namespace

int TcpClientSocket::SetKeepAliveTime(int32_t millis) {
  KeepAliveTime = millis;
  return SetKeepAlive(AnyKeepAlive(*this));
}

int TcpClientSocket::SetKeepAliveInterval(int32_t millis) {
  KeepAliveInterval = millis;
  return SetKeepAlive(AnyKeepAlive(*this));
}

int TcpClientSocket::SetKeepAliveProbes(int32_t count) {
  keepAliveProbes = count;
  return SetKeepAlive(AnyKeepAlive(*this));
}

int TcpClientSocket::SetLinger(bool on) {
  ClearLastError();
  if (socketHandle >= 0) {
    // Off: linger with time 0, so that the close resets the connection.
    const int onoff = on ? (LingerTime > 0 ? 1 : 0) : 1;
    const int seconds = on ? LingerTime : 0;
    int rc = platform::SetLinger(socketHandle, onoff, seconds);
    if (rc != 0) return rc;
  }
  Linger = on;
  return 0;
}

int TcpClientSocket::SetLingerTime(int32_t seconds) {
  LingerTime = seconds;
  return SetLinger(Linger);
}

int TcpClientSocket::SetOobInline(bool on) {
  ClearLastError();
  if (socketHandle < 0) return 0;
  return platform::SetOption(socketHandle, SocketOption::kOobInline, on ? 1 : 0);
}

int TcpClientSocket::SetTcpNoDelay(bool on) {
  ClearLastError();
  if (socketHandle >= 0) {
    int rc = platform::SetOption(socketHandle, SocketOption::kNoDelay, on ? 1 : 0);
    if (rc != 0) return rc;
  }
  TcpNoDelay = on;
  return 0;
}

int TcpClientSocket::SetShareLocalPort(bool on) {
  ClearLastError();
  ShareLocalPort = on;
  if (socketHandle < 0 || !on) return 0;
  int rc = platform::SetOption(socketHandle, SocketOption::kReuseAddress, 1);
  if (rc != 0) return rc;
  if (platform::ReusePortAvailable()) rc = platform::SetOption(socketHandle, SocketOption::kReusePort, 1);
  return rc;
}

}  // namespace velquor

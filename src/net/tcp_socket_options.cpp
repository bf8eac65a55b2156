// TCP socket options: the shared setters and configuration names, and the
// connection's own ShareLocalPort.
#include "net/tcp_socket_options.h"

#include "net/tcp_client_socket.h"
#include "platform/sockets/socket_calls.h"

namespace velquor {

using platform::SocketOption;

int TcpSocketOptions::SetKeepAlive(bool on) {
  const int socket = BeginOptionChange();
  TCPKeepAlive = on;
  if (socket < 0) return 0;
  int rc = platform::SetOption(socket, SocketOption::kKeepAlive, on ? 1 : 0);
  if (rc != 0) {
    int actual = 0;
    if (platform::GetOption(socket, SocketOption::kKeepAlive, actual) == 0) TCPKeepAlive = actual != 0;
    return rc;
  }
  if (on && KeepAliveTime > 0) {
    // Whole seconds; a remainder counts as one more.
    const int seconds = KeepAliveTime / 1000 + (KeepAliveTime % 1000 != 0 ? 1 : 0);
    return platform::SetOption(socket, SocketOption::kKeepAliveIdle, seconds);
  }
  return 0;
}

bool TcpSocketOptions::AnyKeepAlive() const {
  return KeepAliveTime > 0 || KeepAliveInterval > 0 || KeepAliveProbes > 0 || TCPKeepAlive;
}

int TcpSocketOptions::SetKeepAliveTime(int32_t millis) {
  KeepAliveTime = millis;
  return SetKeepAlive(AnyKeepAlive());
}

int TcpSocketOptions::SetKeepAliveInterval(int32_t millis) {
  KeepAliveInterval = millis;
  return SetKeepAlive(AnyKeepAlive());
}

int TcpSocketOptions::SetKeepAliveProbes(int32_t count) {
  KeepAliveProbes = count;
  return SetKeepAlive(AnyKeepAlive());
}

int TcpSocketOptions::SetLinger(bool on) {
  const int socket = BeginOptionChange();
  if (socket >= 0) {
    // Off: linger with time 0, so that the close resets the connection.
    const int onoff = on ? (LingerTime > 0 ? 1 : 0) : 1;
    const int seconds = on ? LingerTime : 0;
    int rc = platform::SetLinger(socket, onoff, seconds);
    if (rc != 0) return rc;
  }
  Linger = on;
  return 0;
}

int TcpSocketOptions::SetLingerTime(int32_t seconds) {
  LingerTime = seconds;
  return SetLinger(Linger);
}

int TcpSocketOptions::SetOobInline(bool on) {
  const int socket = BeginOptionChange();
  if (socket < 0) return 0;
  return platform::SetOption(socket, SocketOption::kOobInline, on ? 1 : 0);
}

int TcpSocketOptions::SetTcpNoDelay(bool on) {
  const int socket = BeginOptionChange();
  if (socket >= 0) {
    int rc = platform::SetOption(socket, SocketOption::kNoDelay, on ? 1 : 0);
    if (rc != 0) return rc;
  }
  TcpNoDelay = on;
  return 0;
}

void TcpSocketOptions::ResetTcpOptions() {
  TCPKeepAlive = false;
  KeepAliveTime = 0;
  KeepAliveInterval = 0;
  KeepAliveProbes = 0;
  Linger = true;
  LingerTime = 0;
  TcpNoDelay = false;
  MaxReceiveDataTime = kDefaultMaxReceiveDataTime;
  MaxTransferRate = 0;
}

int TcpSocketOptions::ConfigureTcpOption(ConfigSetting* setting, ConfigAnswer& answer, const char*& result,
                                         bool* handled) {
  const bool query = setting->isQuery;
  *handled = true;
  if (setting->NameIs("KeepAlive") || setting->NameIs("TCPKeepAlive")) {
    return query ? answer.Return(result, TCPKeepAlive ? "1" : "0") : SetKeepAlive(setting->IsTrue());
  }
  if (setting->NameIs("Linger")) {
    return query ? answer.Return(result, Linger ? "1" : "0") : SetLinger(setting->IsTrue());
  }
  if (setting->NameIs("TcpNoDelay")) {
    return query ? answer.Return(result, TcpNoDelay ? "True" : "False") : SetTcpNoDelay(setting->IsTrue());
  }
  if (setting->NameIs("MaxTransferRate")) {
    if (query) return answer.Return(result, MaxTransferRate);
    MaxTransferRate = setting->GetInt64Value();
    return 0;
  }
  struct Number {
    const char* name;
    const char* otherName;
    int32_t TcpSocketOptions::*field;
    int (TcpSocketOptions::*set)(int32_t);  // null: stored only
  };
  static constexpr Number kNumbers[] = {
      {"KeepAliveTime", nullptr, &TcpSocketOptions::KeepAliveTime, &TcpSocketOptions::SetKeepAliveTime},
      {"KeepAliveInterval", nullptr, &TcpSocketOptions::KeepAliveInterval, &TcpSocketOptions::SetKeepAliveInterval},
      {"KeepAliveProbes", "KeepAliveRetryCount", &TcpSocketOptions::KeepAliveProbes,
       &TcpSocketOptions::SetKeepAliveProbes},
      {"LingerTime", nullptr, &TcpSocketOptions::LingerTime, &TcpSocketOptions::SetLingerTime},
      {"MaxReceiveDataTime", "MaxReadTime", &TcpSocketOptions::MaxReceiveDataTime, nullptr},
  };
  for (const Number& n : kNumbers) {
    if (!setting->NameIs(n.name) && (n.otherName == nullptr || !setting->NameIs(n.otherName))) continue;
    if (query) return answer.Return(result, this->*n.field);
    const int32_t value = setting->GetIntValue();
    if (n.set != nullptr) return (this->*n.set)(value);
    this->*n.field = value;
    return 0;
  }
  *handled = false;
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

// The TCP record framing of the KDC exchange and the connection it runs on.
#include "kerberos/kerberos_tcp_transport.h"

#include <cstring>

#include "kerberos/kerberos_client.h"
#include "platform/sockets/socket_calls.h"

namespace velquor {

namespace {
constexpr int kAlreadyActive = 104;
constexpr int kConnectTimeoutUnits = 60;
constexpr int kPrefixLength = 4;
}  // namespace

KerberosTcpSocket::~KerberosTcpSocket() { Transport = nullptr; }

int KerberosTcpSocket::FireDataIn(char* data, int length, bool) {
  if (Transport == nullptr) return 0;
  return Transport->OnTcpData(data, length, GetRemoteHost(), RemotePort);
}

int KerberosTcpTransport::Reset(KerberosClient* client) {
  Client = client;
  const int rc = Socket.Reset();
  Socket.Transport = this;
  ReplyBuffer.Clear();
  Active = 0;
  return rc;
}

int KerberosTcpTransport::SetActive(bool on) {
  if (on && Active != 0) return kAlreadyActive;
  Active = on ? 1 : 0;
  ReplyBuffer.Clear();
  return 0;
}

int KerberosTcpTransport::TakeSocketError(int code) {
  SetLastErrorText(Socket.lastErrorText.CStr());
  return code;
}

int KerberosTcpTransport::Connect(bool on) {
  Socket.SetTimeout(kConnectTimeoutUnits, false);
  Socket.deadline = 0;
  const int rc = Socket.SetConnected(on);
  if (rc != 0) return TakeSocketError(rc);
  if (on) {
    int32_t timeout = Client->GetTimeout();
    if (!Socket.TimeoutInMilliseconds && timeout > kMaxTimeoutUnits) timeout = kMaxTimeoutUnits;
    Socket.SetTimeout(timeout, false);
  }
  return 0;
}

int KerberosTcpTransport::Send(const char* data, int length) {
  if (data == nullptr || length <= 0) return 0;
  const char* host = Client->GetRemoteHost();
  const int port = Client->GetRemotePort();
  // A connection the KDC closed since its last reply is not used again.
  if (Socket.IsConnected() && platform::PeerHasClosed(Socket.socketHandle)) Connect(false);
  sentOnKeptConnection_ =
      Socket.IsConnected() && std::strcmp(Socket.GetRemoteHost(), host) == 0 && Socket.RemotePort == port;
  if (!sentOnKeptConnection_) {
    int rc = Socket.IsConnected() ? Connect(false) : 0;
    if (rc == 0) rc = Socket.SetRemoteHost(host);
    if (rc == 0) rc = Socket.SetRemotePort(port);
    if (rc != 0) return TakeSocketError(rc);
    if ((rc = Connect(true)) != 0) return rc;
  }
  const unsigned char prefix[kPrefixLength] = {
      static_cast<unsigned char>(static_cast<uint32_t>(length) >> 24),
      static_cast<unsigned char>(length >> 16), static_cast<unsigned char>(length >> 8),
      static_cast<unsigned char>(length)};
  if (sentRecord_.Assign(prefix, kPrefixLength) != kOk || sentRecord_.AppendBytes(data, length) != kOk) {
    return SetOutOfMemoryText(kOutOfMemory);
  }
  const int rc = Socket.SendBytes(sentRecord_.Data(), sentRecord_.Length());
  return rc != 0 ? TakeSocketError(rc) : 0;
}

int KerberosTcpTransport::ResendIfDropped() {
  if (!sentOnKeptConnection_ || !ReplyBuffer.IsEmpty()) return 0;
  if (Socket.IsConnected() && !platform::PeerHasClosed(Socket.socketHandle)) return 0;
  sentOnKeptConnection_ = false;
  int rc = Socket.IsConnected() ? Connect(false) : 0;
  if (rc == 0) rc = Connect(true);
  if (rc == 0 && (rc = Socket.SendBytes(sentRecord_.Data(), sentRecord_.Length())) != 0) rc = TakeSocketError(rc);
  return rc;
}

int KerberosTcpTransport::OnTcpData(const char* data, int length, const char* host, int port) {
  (void)host;
  (void)port;
  if (data != nullptr && length > 0 && ReplyBuffer.AppendBytes(data, length) != kOk) {
    return SetOutOfMemoryText(kOutOfMemory);
  }
  if (ReplyBuffer.Length() < kPrefixLength) return 0;
  const unsigned char* b = ReplyBuffer.Bytes();
  const uint32_t announced = (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
                             (static_cast<uint32_t>(b[2]) << 8) | b[3];
  if (announced > static_cast<uint32_t>(ReplyBuffer.Length() - kPrefixLength)) return 0;
  const int recordLength = static_cast<int>(announced);
  const int rc = Client->OnKdcData(ReplyBuffer.Data() + kPrefixLength, recordLength);
  if (rc != 0) return rc;
  return ReplyBuffer.DropFront(kPrefixLength + recordLength);
}

int KerberosTcpTransport::Config(ConfigSetting* setting, const char*& result) {
  return Socket.Config(setting, result);
}

}  // namespace velquor

// SyslogTcpTransport: listening, sending and reassembly.
#include "messaging/syslog/syslog_tcp_transport.h"

#include <cstring>

#include "foundation/core/result_codes.h"
#include "messaging/syslog/syslog_engine.h"

namespace velquor {
namespace {

// Connecting and disconnecting wait at most this long.
constexpr int32_t kSenderConnectSeconds = 60;

}  // namespace

// The connection id is turned into the peer's address and port here, because the reassembly
// buffers are kept per address and port and not per connection id.
int SyslogTcpListener::FireDataIn(int id, const char* data, int length, bool) {
  if (transport == nullptr) return 0;
  return transport->OnPeerData(data, length, GetRemoteHost(id), GetRemotePort(id));
}

int SyslogTcpListener::FireConnected(int id, int code, const char* text) {
  if (transport == nullptr || transport->Owner == nullptr) return 0;
  return transport->Owner->FireConnected(GetRemoteHost(id), GetRemotePort(id), code, text);
}

int SyslogTcpListener::FireDisconnected(int id, int code, const char* text) {
  if (transport == nullptr) return 0;
  // A later peer on the same address and port starts with a clean buffer.
  transport->Frames.DropPeer(GetRemoteHost(id), GetRemotePort(id));
  // The owner is checked only after the buffer is dropped, so a peer's partial data goes away even
  // when no engine is attached.
  if (transport->Owner == nullptr) return 0;
  return transport->Owner->FireDisconnected(GetRemoteHost(id), GetRemotePort(id), code, text);
}

int SyslogTcpListener::FireSSLStatus(int id, const char* text) {
  if (transport == nullptr || transport->Owner == nullptr) return 0;
  return transport->Owner->FireSSLStatus(GetRemoteHost(id), GetRemotePort(id), text);
}

int SyslogTcpListener::FireSSLClientAuthentication(int id, const char* certificate, int length, const char* subject,
                                                   const char* issuer, const char* status, int32_t& accept) {
  if (transport == nullptr || transport->Owner == nullptr) return 0;
  // The local starts with the caller's accept value, so a handler that leaves it alone keeps the
  // default decision. Only accept carries the verdict back; the engine's return code is not passed
  // on.
  int verdict = accept;
  transport->Owner->FireSSLClientAuthentication(GetRemoteHost(id), GetRemotePort(id), certificate, length, subject,
                                                issuer, status, verdict);
  accept = verdict;
  return 0;
}

// The connection id is ignored, so the engine gets the code and text without the peer they belong
// to.
int SyslogTcpListener::FireError(int, int code, const char* text) {
  if (transport != nullptr && transport->Owner != nullptr) transport->Owner->FireError(code, text);
  return 0;
}

// Bytes that come back on the outgoing connection take the same path as those of accepted peers,
// keyed by the remote host and port.
int SyslogTcpSender::DeliverDataIn(char* data, int length, bool) {
  if (transport == nullptr) return 0;
  return transport->OnPeerData(data, length, GetRemoteHost(), RemotePort);
}

int SyslogTcpSender::FireConnected(int code, const char* text) {
  if (transport == nullptr || transport->Owner == nullptr) return 0;
  return transport->Owner->FireConnected(GetRemoteHost(), RemotePort, code, text);
}

int SyslogTcpSender::FireConnectionStatus(const char* event, int code, const char* text) {
  if (transport == nullptr || transport->Owner == nullptr) return 0;
  return transport->Owner->FireConnectionStatus(event, code, text);
}

int SyslogTcpSender::FireDisconnected(int code, const char* text) {
  if (transport == nullptr || transport->Owner == nullptr) return 0;
  return transport->Owner->FireDisconnected(GetRemoteHost(), RemotePort, code, text);
}

int SyslogTcpSender::FireSSLStatus(const char* text) {
  if (transport == nullptr || transport->Owner == nullptr) return 0;
  return transport->Owner->FireSSLStatus(GetRemoteHost(), RemotePort, text);
}

int SyslogTcpSender::FireSSLServerAuthentication(const char* certificate, int length, const char* subject,
                                                 const char* issuer, const char* status, int& accept) {
  if (transport == nullptr || transport->Owner == nullptr) return 0;
  return transport->Owner->FireSSLServerAuthentication(GetRemoteHost(), RemotePort, certificate, length, subject,
                                                        issuer, status, accept);
}

int SyslogTcpTransport::SetSSLEnabled(bool on) {
  // The sender's start mode doubles as the stored setting. Asking for the state already in force
  // returns 0 even while active; only a real change is refused with 117.
  if ((Sender.startMode != kSslStartNone) == on) return 0;
  if (Active) {
    if (Owner != nullptr) Owner->SetError(117, "Control is already Active.");
    return 117;
  }
  // The sender goes first because its call can fail; the listener's mode is then still the old
  // one.
  const int rc = Sender.SetSslEnabled(on);
  if (rc != 0) return Fail(Sender, rc);
  // The listener's connections run TLS from their accept.
  Listener.SetSslStartMode(on ? kServerTlsAutomatic : kServerTlsNone);
  return 0;
}

int SyslogTcpTransport::Reset(SyslogEngine* owner) {
  Owner = owner;
  Active = false;
  LocalPortAssigned = false;
  const int a = Listener.Reset();
  const int b = Sender.Reset();
  // The event overrides of both parts return 0 without doing anything while this pointer is null,
  // so nothing reaches the engine before these two lines have run.
  Listener.transport = this;
  Sender.transport = this;
  return a != 0 && b != 0 ? 1 : 0;
}

// The part passed must be the one that returned the code, since its lastErrorText is what the
// owner receives. Without an owner the code is still returned.
int SyslogTcpTransport::Fail(ComponentBase& part, int code) {
  if (Owner != nullptr) Owner->SetError(code, part.lastErrorText.Data());
  return code;
}

int SyslogTcpTransport::SetActive(bool on) {
  if (Owner == nullptr) return 0;
  if (on) {
    if (Active) return 0;
    // Host and port must be in place before listening starts, and each step runs only if the one
    // before it returned 0. On a failure Active stays false.
    int rc = Listener.SetLocalHost(Owner->GetLocalHostSetting());
    if (rc == 0) rc = Listener.SetLocalPort(Owner->LocalPort);
    if (rc == 0) rc = Listener.SetListening(true);
    if (rc != 0) return Fail(Listener, rc);
    // Port 0 asks the system for a free port. If it picks 50000, the owner's LocalPort becomes
    // 50000, and LocalPortAssigned makes the stop put 0 back, so that the next start asks for a
    // free port again.
    if (Owner->LocalPort == 0) {
      Owner->LocalPort = Listener.GetLocalPort();
      LocalPortAssigned = true;
    }
    Active = true;
    return 0;
  }
  // Stopping does not depend on Active: SendMessage can connect the sender without it, and that
  // connection has to be closed as well.
  if (Listener.IsListening()) {
    const int rc = Listener.SetListening(false);
    if (rc != 0) return Fail(Listener, rc);
  }
  Listener.Shutdown();
  // A failure here or above returns before the flags change, so Active stays true and the stop can
  // be tried again.
  const int rc = Sender.SetConnected(false);
  if (rc != 0) return Fail(Sender, rc);
  if (LocalPortAssigned) Owner->LocalPort = 0;
  LocalPortAssigned = false;
  Active = false;
  return 0;
}

// Ids run from 1, which leaves 0 free to mean no match, and ids without a connection are skipped.
// The address is compared as exact text, so another spelling of the same host is not found.
int SyslogTcpTransport::FindInbound(const char* address, int port) {
  for (int id = 1; id <= Listener.GetMaxConnections(); ++id) {
    if (Listener.Connection(id) == nullptr) continue;
    if (Listener.GetRemotePort(id) == port && std::strcmp(Listener.GetRemoteHost(id), address) == 0) return id;
  }
  return 0;
}

int SyslogTcpTransport::SendMessage(const char* data, int length, int delimiter) {
  if (length <= 0 || Owner == nullptr) return 0;
  int rc = FrameSyslogMessage(data, length, delimiter, SendBuffer);
  if (rc != kOk) return Owner->SetOutOfMemoryText(rc);
  const char* host = Owner->GetRemoteHost();
  const int32_t port = Owner->RemotePort;
  // An accepted connection from the target is preferred, so a message to a peer that connected to
  // the listener uses that link and opens no second one.
  const int inbound = FindInbound(host, port);
  if (inbound != 0) {
    rc = Listener.Send(inbound, SendBuffer.Data(), SendBuffer.Length());
    return rc != 0 ? Fail(Listener, rc) : 0;
  }
  // The sender's connection is reused only while host and port both match. Changing just the port,
  // say from 514 to 601, leads to a disconnect and a new connect below.
  const bool sameTarget = Sender.connected && Sender.RemotePort == port &&
                          std::strcmp(Sender.RemoteHost.Data(), host) == 0;
  if (!sameTarget) {
    if (Sender.connected) {
      Sender.SetTimeout(kSenderConnectSeconds, false);
      Sender.SetConnected(false);
    } else {
      Sender.SetLocalHost(Owner->GetLocalHostSetting());
    }
    Sender.SetRemoteHost(host);
    Sender.SetRemotePort(port);
    Sender.SetTimeout(kSenderConnectSeconds, false);
    rc = Sender.SetConnected(true);
    // The owner's timeout is put back before rc is looked at, so a failed connect does not leave
    // the sender on the connect limit. A timeout of 10 gives 10; 0 or less gives 60.
    const int32_t timeout = Owner->GetTimeout();
    Sender.SetTimeout(timeout > 0 ? timeout : kSenderConnectSeconds, false);
    if (rc != 0) return Fail(Sender, rc);
  }
  rc = Sender.SendBytes(SendBuffer.Data(), SendBuffer.Length());
  return rc != 0 ? Fail(Sender, rc) : 0;
}

int SyslogTcpTransport::OnPeerData(const char* data, int length, const char* address, int port) {
  // Passing this object as the sink brings the results back through OnFrame and OnFramingError
  // below.
  return Frames.OnPeerData(data, length, address, port, *this);
}

int SyslogTcpTransport::OnFrame(const char* message, int length, const char* address, int port) {
  return Owner != nullptr ? Owner->OnPacket(message, length, address, port) : 0;
}

void SyslogTcpTransport::OnFramingError(int code, const char* text) {
  if (Owner != nullptr) Owner->FireError(code, text);
}

void SyslogTcpTransport::DoEvents(int millis) {
  // With the sender connected the listener is only polled, so the wait is spent once: for 100
  // milliseconds the listener gets 0 and the sender 100. Without a sender the listener gets the
  // full 100.
  if (Listener.IsListening()) Listener.DispatchForWait(Sender.connected ? 0 : millis);
  if (Sender.connected) Sender.DispatchForWait(millis);
}

int SyslogTcpTransport::Config(ConfigSetting* setting, const char*& result) {
  // Setting UseIPv6 has to reach both parts, so the listener gets it first and its return code is
  // dropped. Queries and other settings are answered by the sender alone.
  if (setting->NameIs("UseIPv6") && !setting->isQuery) Listener.Config(setting, result);
  return Sender.Config(setting, result);
}

}  // namespace velquor

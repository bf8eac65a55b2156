// SyslogTcpTransport: syslog over TCP for the engine's UseTCP. A listener
// accepts peers on the engine's LocalHost and LocalPort; a sender connects
// to RemoteHost and RemotePort on the first message for them. Sent messages
// are framed by a delimiter or by octet counting; with SSLEnabled both the
// sender and the listener's peers run TLS. Received bytes are cut into
// messages per peer (address and port) and handed to the engine.
#pragma once

#include <cstdint>

#include "foundation/frame/component_base.h"
#include "messaging/syslog/syslog_frames.h"
#include "net/client/tcp_stream_client.h"
#include "net/server/tcp_server_base.h"

namespace velquor {

class SyslogEngine;
class SyslogTcpTransport;

class SyslogTcpListener : public TcpServerBase {
 public:
  int FireDataIn(int id, const char* data, int length, bool eol) override;
  int FireConnected(int id, int code, const char* text) override;
  int FireDisconnected(int id, int code, const char* text) override;
  int FireSSLStatus(int id, const char* text) override;
  int FireError(int id, int code, const char* text) override;
  // A peer's certificate, raised as the engine's SSLClientAuthentication
  // with the peer's address and port in front.
  int FireSSLClientAuthentication(int id, const char* certificate, int length, const char* subject,
                                  const char* issuer, const char* status, int32_t& accept) override;
  using TcpServerBase::FireError;
  SyslogTcpTransport* transport = nullptr;
};

class SyslogTcpSender : public TcpStreamClient {
 public:
  int DeliverDataIn(char* data, int length, bool eol) override;
  int FireConnected(int code, const char* text) override;
  int FireConnectionStatus(const char* event, int code, const char* text) override;
  int FireDisconnected(int code, const char* text) override;
  int FireSSLStatus(const char* text) override;
  // The server's certificate, raised as the engine's SSLServerAuthentication
  // with the remote host and port in front.
  int FireSSLServerAuthentication(const char* certificate, int length, const char* subject, const char* issuer,
                                  const char* status, int& accept) override;
  SyslogTcpTransport* transport = nullptr;
};

class SyslogTcpTransport : public ComponentBase, private SyslogFrameSink {
 public:
  // Stores the owner and resets the listener and the sender. 1, or 0.
  int Reset(SyslogEngine* owner);
  // Listening on the owner's LocalHost and LocalPort (a port of the
  // system's choice is written back), or stopping it and the sender. 0 or
  // the code, whose text goes to the owner's last error.
  int SetActive(bool on);
  // TLS of the sender and of the listener's peers; 117 while active.
  int SetSSLEnabled(bool on);
  bool GetSSLEnabled() const { return Sender.startMode != kSslStartNone; }
  bool IsActive() const { return Active; }
  // Frames and sends one message to the owner's RemoteHost and RemotePort:
  // over an accepted connection from that peer, else over the sender. 0 or
  // the code; a length of 0 sends nothing.
  int SendMessage(const char* data, int length, int delimiter);
  // Received bytes of a peer: every complete message to the owner.
  int OnPeerData(const char* data, int length, const char* address, int port);
  // Dispatches the listener's sockets and the sender's for at most millis.
  void DoEvents(int millis);
  int Config(ConfigSetting* setting, const char*& result) override;

  SyslogEngine* Owner = nullptr;
  SyslogTcpListener Listener;
  SyslogTcpSender Sender;
  bool Active = false;
  bool LocalPortAssigned = false;
  SyslogFrameReassembler Frames;
  ByteString SendBuffer;

 private:
  int OnFrame(const char* message, int length, const char* address, int port) override;
  void OnFramingError(int code, const char* text) override;
  // Copies the code and text of a failed part into the owner. Returns code.
  int Fail(ComponentBase& part, int code);
  // The accepted connection from address:port, 0 when none.
  int FindInbound(const char* address, int port);
};

}  // namespace velquor

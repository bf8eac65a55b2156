// CUDPPort: the datagram level of the engine class chain. It owns one UDP
// socket: binds it to LocalHost and LocalPort, sends datagrams to RemoteHost
// and RemotePort (or over a connected socket, UseConnection), reads every
// datagram that arrives and hands it with its source to ReportDataIn, which
// raises DataIn unless a derived engine consumes datagrams itself. Beside
// that: broadcast (SO_BROADCAST on every IPv4 socket), the type-of-service
// byte, the unicast hop limit, port sharing, delivery pausing, a chosen
// source address for sending and the destination address of each datagram
// (CaptureIPPacketInfo).
//
// Derived engines override the Fire operations, ReportDataIn and
// ForwardError to reach their event interface or to consume datagrams. A
// resolver's engine (resolverSocket) asks for less of each socket: no
// broadcast, no ReadyToSend, and over a connection no bind of its own when
// the local end is the system's choice (the connect picks it).
#pragma once

#include <netinet/in.h>

#include <cstdint>

#include "foundation/strings/inline_string.h"
#include "net/datagram/datagram_socket_core.h"
#include "net/socket_component_base.h"

namespace velquor {

constexpr uint32_t kDefaultUdpPacketSize = 8192;

class CUDPPort : public SocketComponentBase, protected DatagramOwner {
 public:
  CUDPPort();
  ~CUDPPort() override;

  // ---- Overrides of the socket level --------------------------------------
  // Stores the UDP log level only. 0.
  int SetLogLevel(int level) override;
  int HandleSocketMessage(int messageId, unsigned long socket, long event) override;
  int Config(ConfigSetting* setting, const char*& result) override;
  // While active, the socket's own address; otherwise the socket level's.
  const char* GetLocalHost() override;
  // 107 while active.
  int SetLocalHost(const char* name) override;
  // Delivers the datagrams already queued (no target, or PumpDataInDoEvents),
  // then one wait step of the socket level.
  int Wait(int millis, void* target) override;

  // ---- Operations of this level -------------------------------------------
  virtual bool IsActive() { return datagram.IsActive(); }
  // true: activation (0 or the code); false: Deactivate.
  virtual int SetActive(bool on);
  // One datagram (of 0 bytes too) to the remote endpoint. 0, 109 inactive,
  // 116 RemotePort 0, or the system code.
  virtual int Send(const char* data, int length);
  // Each received datagram; nonzero stops the receive loop. Calls FireDataIn.
  virtual int ReportDataIn(char* data, int length, const char* address, int port);
  virtual int FireDataIn(char* data, int length, const char* address, int port);
  virtual int FireReadyToSend();
  // Receive errors; calls FireError.
  virtual int ForwardError(int code, const char* text);

  // Deactivation (see DatagramSocketCore::Deactivate). 0 or the code of close().
  int Deactivate();
  // Back to the initial settings; an open socket is closed and unregistered
  // first. 1, or 0 when the receive buffer cannot be allocated.
  int Reset();

  int SetRemoteHost(const char* text);
  const char* GetRemoteHost();
  int SetRemotePort(int32_t port);
  int32_t GetRemotePort() const { return RemotePort; }
  int SetLocalPort(int32_t port);
  int32_t GetLocalPort();
  void SetAcceptData(bool on);
  bool GetAcceptData() const { return datagram.AcceptData; }
  int SetUseConnection(bool on);
  bool GetUseConnection() const { return UseConnection; }
  int SetMaxPacketSize(int32_t n);
  uint32_t GetMaxPacketSize() const { return datagram.MaxPacketSize(); }
  int SetQOSFlags(int32_t value);
  int32_t GetQOSFlags();
  int SetTimeToLive(int32_t value);
  int SetDontRoute(bool on);
  bool GetDontRoute() const { return DontRoute; }
  // Receives the queued datagrams (draining: before a close).
  int ReceiveDatagrams(bool draining) { return datagram.ReceiveDatagrams(draining); }

  // ---- Members ------------------------------------------------------------
  DatagramSocketCore datagram{*this, *this};
  uint32_t remoteIPv4 = 0;  // network order; all bits set = 255.255.255.255
  sockaddr_in6 remoteIPv6{};
  char remoteText[60] = {};
  int32_t RemotePort = 0;
  int32_t LocalPort = 0;
  int32_t TimeToLive = 0;
  bool PumpDataInDoEvents = false;
  bool DontRoute = false;
  bool UseConnection = false;
  bool ShareLocalPort = false;
  int32_t CaptureIPPacketInfo = 0;
  ByteString DestinationAddress;
  ByteString SourceIPAddress;  // kept across resets
  bool DontFragment = false;
  int32_t udpLogLevel = 1;
  bool resolverSocket = false;  // see the file comment

 protected:
  // ---- DatagramOwner ------------------------------------------------------
  long ReadDatagram(char* room, uint32_t size, sockaddr_storage& from, int& error, bool& truncated) override;
  int DeliverDatagram(char* data, int length, const char* address, int port) override {
    return ReportDataIn(data, length, address, port);
  }
  int DeliverReceiveError(int code, const char* text) override { return ForwardError(code, text); }
  int DeliverReadyToSend() override { return FireReadyToSend(); }

 private:
  int Activate();
  // The remote endpoint as a socket address of the socket's family.
  socklen_t RemoteAddress(sockaddr_storage& out) const;
  int SendFromSource(const char* data, int length, int& error, long& sent);
};

}  // namespace velquor

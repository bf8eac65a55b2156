// MulticastEngine: the engine of the MCast component. One UDP socket that
// joins IP multicast groups and sends and receives datagrams. It stands on
// the socket level directly and shares the datagram socket machinery with
// CUDPPort (DatagramSocketCore): the same activation, deactivation, receive
// loop and send path, without connected mode, packet information or a chosen
// source address, and with the multicast options in their place: group
// membership, the interfaces for sending and joining, the multicast hop limit
// and loopback of its own datagrams. Its events go to the MCast component
// object directly.
#pragma once

#include <netinet/in.h>

#include <cstdint>

#include "foundation/strings/inline_string.h"
#include "net/datagram/datagram_socket_core.h"
#include "net/socket_component_base.h"

namespace velquor {

constexpr uint32_t kDefaultMulticastPacketSize = 2048;
constexpr int32_t kDefaultMulticastTimeToLive = 7;

// One address setting of the engine in both families.
struct MulticastAddress {
  uint32_t v4 = 0;  // network order; 0 = none
  sockaddr_in6 v6{};
  char text[60] = {};

  void Clear();
  // The numeric text of the form the socket uses ("" for none).
  const char* Text(bool ipv6);
};

class MulticastEngine : public SocketComponentBase, protected DatagramOwner {
 public:
  MulticastEngine();
  ~MulticastEngine() override;

  int HandleSocketMessage(int messageId, unsigned long socket, long event) override;
  int Config(ConfigSetting* setting, const char*& result) override;
  const char* GetLocalHost() override;
  int SetLocalHost(const char* name) override;

  // The component's events; nothing at this level. 0.
  virtual int FireDataIn(char* data, int length, const char* address, int port);
  virtual int FireReadyToSend();

  // 1, or 0 when the receive buffer cannot be allocated; an open socket is
  // closed and unregistered first.
  int Reset();
  bool IsActive() const { return datagram.IsActive(); }
  int SetActive(bool on);
  int Deactivate() { return datagram.Deactivate(); }
  // One datagram to RemoteHost and RemotePort. 0, 109 inactive, or the code.
  int Send(const char* data, int length);

  int SetRemoteHost(const char* text);
  const char* GetRemoteHost();
  void SetRemotePort(int32_t port) { RemotePort = port; }
  int32_t GetRemotePort() const { return RemotePort; }
  int SetLocalPort(int32_t port);
  int32_t GetLocalPort();
  int SetTimeToLive(int32_t value);
  int SetLoopback(bool on);
  bool GetLoopback() const { return Loopback; }
  int SetSendInterface(const char* text);
  const char* GetSendInterface() { return SendInterface.Text(UseIPv6); }
  int SetReceiveInterface(const char* text);
  const char* GetReceiveInterface() { return ReceiveInterface.Text(UseIPv6); }
  // Joins ("+group" or "group") or leaves ("-group"). 0, 109 when a prefix
  // is given while inactive, 22 for a text that is no IPv4 address, the
  // parser's code for one that is no IPv6 address, or the option's code.
  int SetMulticastGroup(const char* text);
  const char* GetMulticastGroup() { return MulticastGroup.Text(UseIPv6); }
  int SetQOSFlags(int32_t value) { return datagram.SetQOSFlags(value); }
  int32_t GetQOSFlags() { return datagram.GetQOSFlags(); }
  void SetAcceptData(bool on) { datagram.SetAcceptData(on); }
  bool GetAcceptData() const { return datagram.AcceptData; }
  int SetMaxPacketSize(int32_t n);
  uint32_t GetMaxPacketSize() const { return datagram.MaxPacketSize(); }

  DatagramSocketCore datagram{*this, *this};
  uint32_t remoteIPv4 = 0;  // network order; all bits set = broadcast
  sockaddr_in6 remoteIPv6{};
  char remoteText[60] = {};
  int32_t RemotePort = 0;
  int32_t LocalPort = 0;
  int32_t TimeToLive = kDefaultMulticastTimeToLive;
  MulticastAddress SendInterface;
  MulticastAddress ReceiveInterface;
  MulticastAddress MulticastGroup;
  bool Loopback = true;
  bool ShareLocalPort = true;
  int32_t CaptureIPPacketInfo = 0;

 protected:
  long ReadDatagram(char* room, uint32_t size, sockaddr_storage& from, int& error, bool& truncated) override;
  int DeliverDatagram(char* data, int length, const char* address, int port) override {
    return FireDataIn(data, length, address, port);
  }
  int DeliverReceiveError(int code, const char* text) override { return FireError(code, text); }
  int DeliverReadyToSend() override { return FireReadyToSend(); }

 private:
  int Activate();
  // An interface text into its forms (no socket option). 0 or the parser's code.
  int ParseInterface(const char* text, MulticastAddress& into);
  // A group text that is no multicast address: 22 with a text that names it.
  int RefuseGroup(const char* text);
};

}  // namespace velquor

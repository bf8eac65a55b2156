// IcmpEngine: one ICMP or ICMPv6 socket on the socket level. It knows no
// message semantics beyond the 4-byte ICMP header: a derived engine chooses
// type, code and body, and receives each arriving message through
// OnIcmpPacket. The base of the ICMP component's engine and of the
// traceroute engine. Its texts call the object "ICMPPort".
#pragma once

#include <netinet/in.h>

#include <cstdint>

#include "foundation/io/byte_queue.h"
#include "net/socket_component_base.h"
#include "platform/sockets/icmp_socket.h"

namespace velquor {

// Codes of the ICMP engines.
enum IcmpErrorCode : int {
  kIcmpInvalidRemoteHost = 102,
  kIcmpAlreadyActive = 104,
  kIcmpLocalHostWhileActive = 107,
  kIcmpNotActive = 109,
  kIcmpPacketSizeWhileActive = 112,
  kIcmpRemoteHostWithConnection = 114,
  kIcmpUseConnectionWhileActive = 117,
  kIcmpMessageTooLong = 118,
  kIcmpMessageTooShort = 119,
  kIcmpNoHandle = 120,
  kIcmpIPv6WithIcmpDll = 306,
};

constexpr int kIcmpDefaultMaxPacketSize = 2048;
constexpr int kIcmpLargestPacketSize = 65536;
constexpr int kIcmpDefaultBufferSize = 2048;
constexpr uint32_t kIcmpSocketMessage = 105;
// The receive buffer holds MaxPacketSize + 4 bytes of message, and beside
// them room for an IPv4 header with options and the NUL behind the data.
constexpr int kIcmpReceiveHeadroom = 60 + 1;

class IcmpEngine : public SocketComponentBase {
 public:
  IcmpEngine();
  ~IcmpEngine() override;

  // Socket level back first, then the ICMP defaults. 1, or 0 when the receive
  // buffer cannot be allocated.
  int Reset();

  // ---- Virtual operations -------------------------------------------------
  // Opens (on) or closes the socket. 0 or a code with its text.
  virtual int SetActive(bool on);
  // Each received message: type, code, the body after the 4-byte header, the
  // checksum result and the sender (text, or its 4 or 16 address bytes with
  // the binary-source flag; sourceLength counts them). Nonzero ends the
  // receive loop and is returned. An engine calls NoteAnswer for a message
  // it takes as the answer it waits for; others leave the deadline alone.
  virtual int OnIcmpPacket(int type, int code, char* body, int bodyLength, bool checksumValid, const char* source,
                           int sourceLength);
  virtual int FireReadyToSend();
  int HandleSocketMessage(int messageId, unsigned long socket, long event) override;
  int Config(ConfigSetting* setting, const char*& result) override;
  int SetLocalHost(const char* name) override;

  // ---- Operations ---------------------------------------------------------
  bool IsActive() const { return socketHandle >= 0; }
  // Type, code, checksum, data to RemoteHost. 0 or a code.
  int Send(const char* data, int length);
  // Send and, when a Timeout is set, wait for the first message to arrive.
  // 0, a send code, or 301 when none came.
  int SendAndWait(const char* data, int length);
  // One wait step of SelectWaitMillis that dispatches the socket's events;
  // the deadline of an earlier operation does not end it. 0, or 301 when
  // the host interrupted it.
  int DoEvents();
  // Reads every waiting datagram (once: a single one). 35 when none is left,
  // another code on failure, or the first nonzero OnIcmpPacket result.
  int Receive(bool once);

  int SetRemoteHost(const char* name);
  const char* GetRemoteHost();
  bool HasRemoteHost() const { return remoteSet; }
  // kind 0 TimeToLive, 1 MulticastTTL; a nonzero value is applied to an open
  // socket at once. 0 or a code.
  int SetTimeToLive(int value, int kind);
  int GetTimeToLive(int kind);
  int SetDontRoute(bool on);
  int SetQosFlags(int value);
  int GetQosFlags();
  // Turning delivery on while open lets the next dispatch read.
  void SetAcceptData(bool on);
  int SetMaxPacketSize(int value);
  int GetMaxPacketSize() const { return MaxPacketSize; }
  int SetUseConnection(bool on);

  bool IPv6Mode() const { return UseIPv6; }
  platform::IcmpSocketKind SocketKind() const { return socketKind; }

  // ---- Fields -------------------------------------------------------------
  uint8_t MessageType = 0;
  uint8_t MessageSubType = 0;
  bool AcceptData = true;
  bool UseConnection = false;
  bool DontRoute = false;
  bool DontFragment = false;
  int32_t TimeToLive = 0;
  int32_t MulticastTTL = 0;
  int32_t QOSFlags = 0;
  int32_t MaxPacketSize = kIcmpDefaultMaxPacketSize;
  int32_t ReceiveAllMode = -1;
  bool UseICMPDLL = false;
  bool UseIPHLPDLL = false;
  int32_t IcmpDllTimeout = 0;
  int32_t IphlpDllTimeout = 0;
  bool binarySourceAddress = false;
  bool replyReceived = false;

 protected:
  // Closes the socket now, or at the end of the receive pass that runs.
  void CloseSocket();
  // A message that answers this engine: the Timeout deadline starts again
  // (unless AbsoluteTimeout is on) and SendAndWait's wait ends.
  void NoteAnswer();

 private:
  int OpenSocket();
  int ApplyOpenOptions();
  int DeliverDatagram(char* datagram, int length, const sockaddr_storage& from, const in6_addr& destination);
  // The ICMP errors of the error queue (a connected raw socket), each
  // delivered as the message the router sent: 4 unused bytes, an IP header
  // of the family's size (zeros), then our message as it came back. 0 or the
  // first nonzero OnIcmpPacket result.
  int DeliverQueuedErrors();
  // The sender as the receive path reports it: numeric text in text, or
  // its raw address bytes with the binary-source flag.
  void SourceOf(const sockaddr_storage& from, char (&text)[60], const char*& source, int& sourceLength, in6_addr& sender);
  const sockaddr* RemoteAddress(socklen_t& length) const;

  ByteQueue receiveBuffer;
  platform::IcmpSocketKind socketKind = platform::IcmpSocketKind::kNone;
  bool remoteSet = false;
  uint32_t remoteIPv4 = 0;  // network order
  sockaddr_in6 remoteIPv6{};
  sockaddr_in remoteIPv4Address{};
  char remoteText[60] = {};
  bool receiving = false;
  bool closeAfterReceive = false;
  bool errorQueue = false;  // the socket's ICMP errors arrive in its error queue
};

}  // namespace velquor

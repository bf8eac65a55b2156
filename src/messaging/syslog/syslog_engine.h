// SyslogEngine: sends and receives syslog messages over UDP (one datagram,
// one message). Outgoing messages are built in the RFC 3164 or RFC 5424
// layout from the facility, severity and text plus the header fields and
// structured data set through Config; every received datagram is parsed in
// either layout and raised as PacketIn with its fields. The RFC 5424 fields
// of a received message are readable through Config during PacketIn only.
#pragma once

#include <cstdint>

#include "messaging/syslog/syslog_message.h"
#include "messaging/syslog/syslog_tcp_transport.h"
#include "net/datagram/udp_port.h"
#include "pki/store/certificate_property_block.h"

namespace velquor {

constexpr int kSyslogNoSystemTime = 451;
constexpr int kSyslogIndexOutOfRange = 105;
constexpr int kSyslogActive = 117;
// An AppName, ProcID or MsgID that RFC 5424 does not allow.
constexpr int kSyslogHeaderField = 452;
// Over TCP with a delimiter framing: a message or field holding CR or LF.
constexpr int kSyslogLineEndInFrame = 453;
constexpr int kSyslogTlsWhileActive = 306;

// The fields PacketIn carries.
struct SyslogPacketIn {
  int32_t facility;
  const char* facilityText;
  int32_t severity;
  const char* severityText;
  const char* timestamp;
  const char* hostname;
  const char* message;
  bool conforms;
  const char* packet;
  int32_t packetLength;
  const char* sourceAddress;
  int32_t sourcePort;
};

class SyslogEngine : public CUDPPort {
 public:
  SyslogEngine();

  // The datagram level's reset, then the syslog defaults (ports 514, remote
  // host 255.255.255.255, RFC 3164, both records empty). 1, or 0.
  int Reset();
  // Builds one message and sends it; the outgoing record is cleared either
  // way. 0 or the code.
  int SendPacket(int32_t facility, int32_t severity, const char* message);
  // Parses one datagram and raises PacketIn; the received record lives for
  // the event. 0 or 200.
  int OnPacket(const char* data, int length, const char* address, int port);
  int Config(ConfigSetting* setting, const char*& result) override;
  // In the RFC 5424 layout: 0, or 452 with a text naming the first of
  // AppName, ProcID and MsgID that RFC 5424 does not allow.
  int CheckHeaderFields();
  // With UseTCP and a delimiter framing (TCPMessageDelimiter 1 to 4): 0, or
  // 453 with a text naming the part of the built message that holds CR or
  // LF. Receivers end a delimited frame at LF (this one also at CR), so
  // such a byte would start a record of the sender's making.
  int CheckFrameDelimiter(const ByteString& built, const char* message, const char* host);
  // With UseTCP the transport's state and activation, else the UDP socket's.
  bool IsActive() override { return UseTCP ? Transport.IsActive() : CUDPPort::IsActive(); }
  int SetActive(bool on) override { return UseTCP ? Transport.SetActive(on) : CUDPPort::SetActive(on); }
  // 117 while active.
  int SetUseTCP(bool on);
  // TLS settings, for the sender and the listener; 306 while active. A
  // failing side's text becomes the engine's.
  int SetSSLEnabled(bool on);
  int SetSSLAuthenticateClients(bool on);
  // One writable member of the own certificate: the sender's, then the
  // listener's (security-key store types refused on both).
  int SetSSLCertProperty(CertificateProperty member, const PropertyValue& in);
  // One writable member of the server certificate the sender accepts.
  int SetSSLAcceptServerCertProperty(CertificateProperty member, const PropertyValue& in);
  // One dispatch step of the transport (with UseTCP) and of the UDP socket.
  int DoEvents(int millis);

  int ReportDataIn(char* data, int length, const char* address, int port) override {
    return OnPacket(data, length, address, port);
  }
  // The sender's view of a TLS server certificate; accept as the platform
  // judged it unless changed.
  virtual int FireSSLServerAuthentication(const char* address, int port, const char* certificate, int length,
                                          const char* subject, const char* issuer, const char* status,
                                          int& accept) {
    (void)address, (void)port, (void)certificate, (void)length, (void)subject, (void)issuer, (void)status,
        (void)accept;
    return 0;
  }
  // The listener's view of a TLS peer's certificate (asked for with the
  // listener's SSLAuthenticateClients); accept as the engine judged it
  // unless changed.
  virtual int FireSSLClientAuthentication(const char* address, int port, const char* certificate, int length,
                                          const char* subject, const char* issuer, const char* status,
                                          int& accept) {
    (void)address, (void)port, (void)certificate, (void)length, (void)subject, (void)issuer, (void)status,
        (void)accept;
    return 0;
  }
  virtual int FirePacketIn(const SyslogPacketIn& packet) {
    (void)packet;
    return 0;
  }
  // Connection events of the listener's peers and of the sender, with the
  // peer's address and port.
  virtual int FireConnected(const char* address, int port, int code, const char* text) {
    (void)address, (void)port, (void)code, (void)text;
    return 0;
  }
  virtual int FireConnectionStatus(const char* event, int code, const char* text) {
    (void)event, (void)code, (void)text;
    return 0;
  }
  virtual int FireDisconnected(const char* address, int port, int code, const char* text) {
    (void)address, (void)port, (void)code, (void)text;
    return 0;
  }
  virtual int FireSSLStatus(const char* address, int port, const char* text) {
    (void)address, (void)port, (void)text;
    return 0;
  }

  ByteString HostnameText;
  bool UseLocalTime = false;
  bool UseHostname = true;
  bool UseTCP = false;
  int32_t TCPMessageDelimiter = 0;
  SyslogTcpTransport Transport;
  int32_t Version = 0;
  int32_t SDElementIndex = 0;
  ByteString AppName;
  ByteString ProcID;
  ByteString MsgID;
  ByteString StructData;
  SyslogElementList SDElements;
  int32_t ReceivedSDElementIndex = 0;
  SyslogReceived Received;

 private:
  void ClearOutgoing();
  void ClearReceived();
  // The HOSTNAME field without UseHostname: the IPv6 local address when one
  // is set, else the host name's first IPv4 address, else the name.
  void AddressHostname(ByteString& out);
  // The SD element settings on one list and index. *handled false when the
  // name is none of them.
  int ConfigElements(ConfigSetting* setting, const char*& result, const char* prefix, SyslogElementList& list,
                     int32_t& index, bool* handled);
};

}  // namespace velquor

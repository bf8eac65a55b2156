// TelnetClientEngine: the client side of Telnet over a TCP connection with
// optional TLS. It splits the received byte stream into plain data and
// Telnet commands, reports every command, option request and
// sub-negotiation through its Fire operations, and sends data, urgent data,
// commands, option requests and sub-negotiations. It negotiates nothing by
// itself: every answer to DO, DONT, WILL or WONT is the host's.
#pragma once

#include <cstdint>

#include "net/client/protocol_client.h"

namespace velquor::telnet {

// Telnet bytes.
inline constexpr uint8_t kIac = 255;
inline constexpr uint8_t kDont = 254;
inline constexpr uint8_t kDo = 253;
inline constexpr uint8_t kWont = 252;
inline constexpr uint8_t kWill = 251;
inline constexpr uint8_t kSb = 250;
inline constexpr uint8_t kSe = 240;

inline constexpr int kDefaultPort = 23;
// Parameter bytes of a sub-negotiation kept (received) and sent at most.
inline constexpr int kMaxSubOptionParameters = 1020;
inline constexpr int kMaxSubOptionSend = 1020;
inline constexpr int kSubOptionTooLong = 191;
inline constexpr const char* kSubOptionTooLongText = "SubOption string too long. Truncated.";
inline constexpr int kWouldBlock = 35;

// The receive state machine alone, so that it can be driven without a
// connection: Feed takes a received block and calls the sink's hooks.
class TelnetReceiver {
 public:
  enum State : uint8_t {
    kData,       // plain data
    kAfterIac,   // IAC seen
    kOptionDue,  // IAC and one of SB, WILL, WONT, DO, DONT: the option byte is due
    kSub,        // inside a sub-negotiation
    kSubIac,     // IAC seen inside a sub-negotiation
  };

  virtual ~TelnetReceiver() = default;
  // Walks the block; with transparent every byte is data. The first
  // nonzero hook result ends the walk and is returned.
  int Feed(const uint8_t* data, int length, bool transparent);
  void ResetReceiver() {
    state = kData;
    command = 0;
    subLength = 0;
  }

  // The hooks: a run of plain data, a command byte after IAC (not an option
  // request), an option request (verb WILL, WONT, DO or DONT), a finished
  // sub-negotiation (option code and parameters) and a sub-negotiation that
  // grew past its buffer (once per dropped byte).
  virtual int OnData(const uint8_t* data, int length) = 0;
  virtual int OnCommand(int code) = 0;
  virtual int OnOption(int verb, int option) = 0;
  virtual int OnSubOption(const uint8_t* data, int length) = 0;
  virtual int OnSubOptionOverflow() = 0;

  State state = kData;
  uint8_t command = 0;
  // The option code, then the parameter bytes received so far.
  uint8_t sub[1 + kMaxSubOptionParameters] = {};
  int subLength = 0;

 private:
  // The byte after IAC, in or outside a sub-negotiation.
  int AfterIac(uint8_t byte);
  int SubByte(uint8_t byte);
};

class TelnetClientEngine : public ProtocolClient, public TelnetReceiver {
 public:
  TelnetClientEngine();

  // The command client's reset, the receive state back to plain data,
  // RemotePort 23, Transparent off. 1, or 0 when a lower level failed.
  int Reset();
  int ResetComponent() override { return Reset() != 0 ? 0 : 1; }

  // With SSLStartMode explicit or none TLS is switched off first; then the
  // command client's connect to host:RemotePort, after which data flows.
  int ConnectTo(const char* host);
  int Connect() override { return ConnectTo(RemoteHost.CStr()); }
  // Timeout 0: closes without waiting (Disconnected follows); otherwise
  // closes and waits until the socket is closed.
  int Disconnect() override;

  // Timeout 0: one send, 35 when only part was taken (BytesSent tells how
  // much); otherwise everything is sent, waiting for the socket until the
  // deadline (301). Refused while a proxy tunnel negotiates: the tunnel's
  // handshake goes out through the socket's SendData, the host's data only
  // once the tunnel is up.
  int SendBytes(const char* data, int length);
  // One send with MSG_OOB after SO_OOBINLINE is switched on; with TLS the
  // bytes go through the TLS connection like other data.
  int SendUrgentData(const char* data, int length);
  int SendUrgentText(const char* text);
  // IAC SB, the first 1020 bytes of data as they are (the option code
  // first), IAC SE, in one send.
  int SendSubOption(const char* data, int length);
  // IAC and the low byte of code, in one send.
  int SendCommand(int code);
  // IAC, verb (WILL, WONT, DO or DONT) and the low byte of option.
  int SendOption(uint8_t verb, int option);
  int64_t BytesSent() const { return tlsActive ? lastTlsWriteCount : lastSendCount; }

  // Received data: the state machine instead of the reply machinery.
  int FireDataIn(char* data, int length, bool) override {
    return Feed(reinterpret_cast<const uint8_t*>(data), length, Transparent);
  }

  // The events of this engine; nothing here.
  virtual int FireCommand(int) { return 0; }
  virtual int FireData(const char*, int) { return 0; }
  virtual int FireDo(int) { return 0; }
  virtual int FireDont(int) { return 0; }
  virtual int FireWill(int) { return 0; }
  virtual int FireWont(int) { return 0; }
  virtual int FireSubOption(const char*, int) { return 0; }

  int OnData(const uint8_t* data, int length) override {
    return FireData(reinterpret_cast<const char*>(data), length);
  }
  int OnCommand(int code) override { return FireCommand(code); }
  int OnOption(int verb, int option) override;
  int OnSubOption(const uint8_t* data, int length) override {
    return FireSubOption(reinterpret_cast<const char*>(data), length);
  }
  int OnSubOptionOverflow() override { return FireError(kSubOptionTooLong, kSubOptionTooLongText); }

  bool Transparent = false;

 private:
  // One send of a short control sequence, whatever Timeout is.
  int SendControl(const uint8_t* bytes, int length);
};

}  // namespace velquor::telnet

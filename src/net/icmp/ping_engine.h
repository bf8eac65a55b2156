// PingEngine: the engine of the Ping component. Echo requests with a
// generated payload and request id, the evaluation of the answers (echo
// replies and destination-unreachable messages) with response time and
// status, blocking pings (Timeout set: one connected socket per ping) and
// non-blocking ones (Timeout 0 or the broadcast address: every answer is
// reported while the host dispatches), and a wake-on-LAN sender.
#pragma once

#include <cstdint>

#include "foundation/frame/component_event.h"
#include "net/icmp/icmp_engine.h"
#include "velquor/net/ping.h"

namespace velquor {

namespace ping_events {
using namespace event_arg;
inline constexpr Event<Int, Text> kError{VELQUOR_EVENT(PING, ERROR, "Error"), EventRole::kError};
inline constexpr Event<Int, Text, Text, Int> kResponse{VELQUOR_EVENT(PING, RESPONSE, "Response")};
inline constexpr EventInfo kAll[] = {kError.Info(), kResponse.Info()};
}  // namespace ping_events

enum PingErrorCode : int {
  kPingUnreachable = 127,
  kPingBadMac = 128,
};

constexpr int kPingDefaultPacketSize = 64;
constexpr int kPingSmallestPacketSize = 8;
constexpr int kPingLargestPacketSize = 65515;
// MaxPacketSize stays at least this far above PacketSize.
constexpr int kPingPacketSizeMargin = 16;
constexpr int kPingDefaultTimeout = 60;

class PingEngine : public IcmpEngine {
 public:
  PingEngine();

  // The ping defaults around the ICMP engine's reset. Its result.
  int Reset();
  // One echo request; blocking when Timeout is not 0. 0, 301 without a
  // matching answer, 127 for a destination-unreachable answer, or the code of
  // resolving, opening or sending.
  int PingHost(const char* host);
  // The wake-on-LAN pattern for mac to host. 0, 128 for a bad MAC text, or
  // the code of resolving, opening or sending.
  int WakeOnLAN(const char* host, const char* mac);
  // 0 closes the socket and turns UseConnection off; the value is stored
  // clamped (seconds, or milliseconds with TimeoutInMilliseconds). 0.
  using SocketComponentBase::SetTimeout;
  int SetTimeout(int32_t value);
  // The socket is closed or Timeout is 0.
  bool IsIdle() const { return !IsActive() || Timeout == 0; }
  // The text of an unreachable code; codes above 12 get "Destination
  // unreachable: N." built in the last-error text.
  const char* UnreachableText(int code);
  // Stores 8..65515 and raises MaxPacketSize to PacketSize + 16 when it is
  // smaller. 0, or 112 while open (PacketSize unchanged).
  int SetPacketSize(int value);

  int OnIcmpPacket(int type, int code, char* body, int bodyLength, bool checksumValid, const char* source,
                   int sourceLength) override;
  int FireError(int code, const char* text) override { return ping_events::kError.Fire(*this, code, text); }
  int FireReadyToSend() override { return 0; }

  uint16_t PacketSize = kPingDefaultPacketSize;
  int32_t RequestId = 0;
  int64_t sendTime = 0;  // socket-level milliseconds of the last request
  int64_t ResponseTime = 0;
  ByteString ResponseStatus;
  char ResponseSource[60] = {};  // at most 59 characters
  int32_t unreachableCode = -1;

 private:
  bool RemoteIsBroadcast();
  // Ends a ping: the socket closed with the last-error text kept. Returns code.
  int EndPing(int code);

  // Differs between engine objects, so that two pings never share an id.
  uint32_t idSalt_ = 0;
};

}  // namespace velquor

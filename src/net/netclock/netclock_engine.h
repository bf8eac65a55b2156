// NetClockEngine: the engine of the NetClock component. Asks a time server
// for the current time over UDP, with SNTP (RFC 4330) or the TIME protocol
// (RFC 868), and presents the answer as the server's time in UTC and the
// same instant in the local time zone. Each query opens a connected socket,
// sends one request, takes the first datagram as the answer and closes it.
#pragma once

#include <cstdint>

#include "foundation/frame/component_event.h"
#include "net/datagram/udp_port.h"
#include "net/netclock/time_answer.h"
#include "velquor/net/netclock.h"

namespace velquor {

namespace netclock_events {
using namespace event_arg;
inline constexpr Event<Int, Text> kError{VELQUOR_EVENT(NETCLOCK, ERROR, "Error"), EventRole::kError};
inline constexpr EventInfo kAll[] = {kError.Info()};
}  // namespace netclock_events

enum NetClockErrorCode : int {
  kNetClockTimeServerWhileActive = 114,
  kNetClockStillActive = 117,
  kNetClockInvalidProtocol = 119,
};

enum NetClockProtocol : int32_t {
  kTimeProtocol = 0,  // RFC 868
  kSntpProtocol = 1,  // RFC 4330
};

constexpr int32_t kSntpPort = 123;
constexpr int32_t kTimeProtocolPort = 37;
constexpr int32_t kNetClockDefaultTimeout = 60;
inline constexpr char kDefaultTimeServer[] = "pool.ntp.org";

class NetClockEngine : public CUDPPort {
 public:
  NetClockEngine();

  // The datagram level's reset, then the time client's defaults. 1, or 0
  // when the datagram level's reset fails.
  int Reset();
  // 0 or 1 (RemotePort 123 or 37); 119 for any other value.
  int SetProtocol(int32_t value);
  // 114 while a query has the socket open.
  int SetTimeServer(const char* text);
  // RemoteHost = TimeServer, then the query. 0, 301, 125 for an answer
  // without a usable time, the receive error that ended the wait (61 the
  // server's port refused it), or the code of resolving, opening or sending.
  int GetTime();
  // The same query; the system clock is not changed.
  int GetAndSetTime();
  // Action 0 closes the socket; 1 and 2 run one query.
  int PerformTimeAction(int action);
  int Config(ConfigSetting* setting, const char*& result) override;

  // The evaluation of the answer: the first datagram of a query.
  int FireDataIn(char* data, int length, const char* address, int port) override;
  // Raises Error; a receive error while a query waits (the server's port
  // refused the request, the host is unreachable) ends the query with it.
  int ForwardError(int code, const char* text) override;
  int FireError(int code, const char* text) override { return netclock_events::kError.Fire(*this, code, text); }
  int FireReadyToSend() override { return 0; }

  bool IsIdle() const { return action == 0; }

  uint8_t action = 0;
  char ServerTime[kTimeTextSize] = {};
  char LocalTime[kTimeTextSize] = {};
  uint64_t seconds = 0;   // since 1900, eras applied; 0: no answer yet
  uint32_t fraction = 0;  // ten-thousandths
  int32_t Protocol = kSntpProtocol;
  bool ReturnSecondsFraction = false;
  ByteString TimeServer;

 private:
  // The end of a query from the request on: action 0, the socket closed
  // with the last-error text kept. Returns code.
  int EndQuery(int code);

  // Ends the waiting of the query with code and text (0: the time came).
  void Answer(int code, const char* text);

  bool answered_ = false;   // the query's answer (or its failure) came
  int answerCode_ = 0;      // 0, 125 for an answer without a time, or a receive error
  ByteString answerText_;   // the text of answerCode_
  uint64_t requestStamp_ = 0;  // the transmit timestamp of the SNTP request
};

}  // namespace velquor

// TcpSocketOptions: the TCP socket settings that a TCP connection applies to
// its socket and that a TCP server keeps for every connection it accepts:
// keep-alive, linger, TCP_NODELAY, the time budget of one receive run and
// the transfer-rate limit. One set of fields, setters and configuration
// names serves both, so that the two cannot drift apart.
//
// Each setter first asks BeginOptionChange for the socket to apply the
// option to: a connection answers its open socket (and clears its last
// error); the default, -1, stores the value only, as a server does. Each
// returns 0 or the system error number.
#pragma once

#include <cstdint>

#include "foundation/frame/config_setting.h"

namespace velquor {

constexpr int32_t kDefaultMaxReceiveDataTime = 50;

class TcpSocketOptions {
 public:
  // SO_KEEPALIVE; with on and a positive KeepAliveTime also the idle time
  // before the first probe, in whole seconds (a remainder counts as one
  // more). When the option cannot be set it is read back into TCPKeepAlive.
  int SetKeepAlive(bool on);
  // The three keep-alive numbers are stored, then keep-alive follows them:
  // on when any of them is positive or TCPKeepAlive already is, else off.
  int SetKeepAliveTime(int32_t millis);
  int SetKeepAliveInterval(int32_t millis);
  int SetKeepAliveProbes(int32_t count);
  // SO_LINGER {1, LingerTime} when on with a positive LingerTime, {0, 0} when
  // on with LingerTime 0, {1, 0} when off (the close then resets the
  // connection). Linger is stored once the socket took it.
  int SetLinger(bool on);
  // Stores the seconds, then SetLinger(Linger).
  int SetLingerTime(int32_t seconds);
  // TCP_NODELAY; TcpNoDelay is stored once the socket took it.
  int SetTcpNoDelay(bool on);
  // SO_OOBINLINE (nothing is stored).
  int SetOobInline(bool on);

  // The settings of these options by name, ASCII case ignored; the two
  // spellings that connections and servers use both answer:
  //   "KeepAlive", "TCPKeepAlive"                  bool, query "1" / "0"
  //   "KeepAliveTime", "KeepAliveInterval"         int, ms
  //   "KeepAliveProbes", "KeepAliveRetryCount"     int
  //   "Linger"                                     bool, query "1" / "0"
  //   "LingerTime"                                 int, s
  //   "TcpNoDelay"                                 bool, query "True" / "False"
  //   "MaxReceiveDataTime", "MaxReadTime"          int, ms
  //   "MaxTransferRate"                            int64 (decimal or 0x), bytes/s
  // Numbers are answered in decimal. A set returns the setter's code; a
  // query 0 or 200. *handled is false, and nothing happens, for any other
  // name.
  int ConfigureTcpOption(ConfigSetting* setting, ConfigAnswer& answer, const char*& result, bool* handled);

  // Back to the values below.
  void ResetTcpOptions();

  bool TCPKeepAlive = false;
  int32_t KeepAliveTime = 0;      // ms
  int32_t KeepAliveInterval = 0;  // ms
  int32_t KeepAliveProbes = 0;
  bool Linger = true;
  int32_t LingerTime = 0;  // s
  bool TcpNoDelay = false;
  // Budget of one receive run started by a READ event; 0 = none.
  int32_t MaxReceiveDataTime = kDefaultMaxReceiveDataTime;
  int64_t MaxTransferRate = 0;  // bytes per second; 0 = no pacing

 protected:
  ~TcpSocketOptions() = default;

  // The socket the next option goes to, -1 to store it only.
  virtual int BeginOptionChange() { return -1; }

 private:
  bool AnyKeepAlive() const;
};

}  // namespace velquor

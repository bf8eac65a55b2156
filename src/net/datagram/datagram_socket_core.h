// DatagramSocketCore: what the datagram engines (CUDPPort and the multicast
// engine) share: one UDP socket registered with the socket level, a receive
// buffer that holds one datagram at a time, delivery pausing, deactivation
// that is deferred while a DataIn handler runs, the receive loop that drains
// the socket on each READ event, and the bound-address getters. Each engine
// keeps its own activation steps and send path and answers the few calls
// that differ through DatagramOwner.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

#include "foundation/io/byte_queue.h"
#include "net/socket_component_base.h"

namespace velquor {

// The message id of a datagram socket's registration.
constexpr uint32_t kDatagramSocketMessage = 102;
// The largest receive buffer (MaxPacketSize).
constexpr uint32_t kMaxDatagramBuffer = 65536;

inline constexpr char kDestinationUnreachableText[] = "Destination unreachable (service unavailable?).";
inline constexpr char kReceiveErrorText[] = "Winsock error in recv()";

class DatagramOwner {
 public:
  // Reads one datagram into room (cut to size): the byte count, or -1 with
  // error set. from gets the sender; truncated tells whether the datagram
  // was longer than size.
  virtual long ReadDatagram(char* room, uint32_t size, sockaddr_storage& from, int& error, bool& truncated) = 0;
  // A datagram for the host; nonzero stops the receive loop.
  virtual int DeliverDatagram(char* data, int length, const char* address, int port) = 0;
  virtual int DeliverReceiveError(int code, const char* text) = 0;
  virtual int DeliverReadyToSend() = 0;

 protected:
  ~DatagramOwner() = default;
};

// The settings the datagram engines answer alike: MaxPacketSize, QOSFlags,
// SocketHandle (a query), InBufferSize and OutBufferSize. *handled is false
// for any other name.
template <class Engine>
int ConfigureDatagramSettings(Engine& e, ConfigSetting* setting, const char*& result, bool* handled) {
  const bool query = setting->isQuery;
  *handled = true;
  if (setting->NameIs("MaxPacketSize")) {
    return query ? e.ReturnConfigValue(result, e.GetMaxPacketSize()) : e.SetMaxPacketSize(setting->GetIntValue());
  }
  if (setting->NameIs("QOSFlags")) {
    return query ? e.ReturnConfigValue(result, e.GetQOSFlags()) : e.SetQOSFlags(setting->GetIntValue());
  }
  if (setting->NameIs("SocketHandle") && query) return e.ReturnConfigValue(result, e.socketHandle);
  if (setting->NameIs("InBufferSize")) {
    return query ? e.ReturnConfigValue(result, e.GetInBufferSize()) : e.SetInBufferSize(setting->GetInt64Value());
  }
  if (setting->NameIs("OutBufferSize")) {
    return query ? e.ReturnConfigValue(result, e.GetOutBufferSize()) : e.SetOutBufferSize(setting->GetInt64Value());
  }
  *handled = false;
  return 0;
}

class DatagramSocketCore {
 public:
  DatagramSocketCore(SocketComponentBase& socket, DatagramOwner& owner) : socket_(socket), owner_(owner) {}
  DatagramSocketCore(const DatagramSocketCore&) = delete;
  DatagramSocketCore& operator=(const DatagramSocketCore&) = delete;

  bool IsActive() const { return socket_.socketHandle != -1; }

  // Back to the initial state with a receive buffer of capacity bytes. An
  // open socket is unregistered and closed first (without draining). 1, or 0
  // when the buffer cannot be allocated.
  int Reset(uint32_t capacity);

  // The first activation steps: a UDP socket of the family, SO_REUSEADDR
  // and SO_REUSEPORT when shareLocalPort is set. 0 or the code (with the
  // system text).
  int OpenSocket(bool ipv6, bool shareLocalPort);
  // Binds to the socket level's local address of the family and port. 0 or the code.
  int BindLocal(bool ipv6, int port);
  // Registers the socket for READ and WRITE (the WRITE event becomes one
  // ReadyToSend). 0 or the code.
  int Register();
  bool wantWrite = true;  // false: READ only, no ReadyToSend
  // Ends a failed activation: the system text for code, the socket closed.
  // Returns code.
  int FailActivation(int code);

  // Deactivation: unregisters; deferred (close-pending) inside the receive
  // loop; otherwise drains what is queued (AcceptData on) and closes.
  // AcceptData is on afterwards. 0 or the code of close().
  int Deactivate();
  // Socket events of the registration (message 102): READ runs the receive
  // loop, WRITE raises ReadyToSend. Always 0.
  int HandleSocketMessage(int message, unsigned long socket, long event);
  // One receive loop under the in-receive guard, as a READ event runs it: a
  // deactivation asked for by a handler waits until the handler returns.
  void DeliverQueued();
  // The receive loop: every queued datagram, empty ones included, to
  // DeliverDatagram until the socket would block; one longer than the
  // receive buffer is delivered cut, after an error (40) that says so.
  // Returns the code that ended it (35 normally).
  int ReceiveDatagrams(bool draining);

  // Pausing: off leaves datagrams queued in the system; on, while active,
  // marks a pending read so that the next dispatch pass delivers them.
  void SetAcceptData(bool on);
  // The receive buffer's capacity: min(n, 65536) as an unsigned number. 0 or 200.
  int SetMaxPacketSize(int32_t n);
  uint32_t MaxPacketSize() const { return receiveBuffer.Capacity(); }

  // IP_TOS: stored, and applied to an open socket (stored only when that
  // works). 0 or the code.
  int SetQOSFlags(int32_t value);
  int32_t GetQOSFlags();

  // The port the open socket is bound to (0 when it cannot be read).
  int32_t BoundPort() const;
  // The numeric text of the open socket's local address, or null when it
  // cannot be read.
  const char* BoundHost();
  // The numeric text of an address (dotted quad or IPv6 text) into text.
  static const char* AddressText(const sockaddr_storage& address, char (&text)[60], int& port);

  // Restarts the Timeout deadline after traffic unless AbsoluteTimeout is on.
  void NoteTraffic();

  ByteQueue receiveBuffer;
  bool AcceptData = true;
  bool inReceive = false;
  bool closePending = false;
  int32_t QOSFlags = 0;

 private:
  // Closes the socket: handle -1, AcceptData on, in-receive off. 0 or the code.
  int CloseNow();

  SocketComponentBase& socket_;
  DatagramOwner& owner_;
  char sourceText_[60] = {};
  sockaddr_storage lastSource_{};  // the address sourceText_ was made for
  char localText_[60] = {};
};

}  // namespace velquor

// ListeningDataSocket: a connection that the peer opens back to us. It
// listens on a port (a fixed one, or the next free one of a range list that
// successive listens walk through), tells the argument of an FTP "PORT"
// command, and accepts one incoming connection, which then runs as this
// object's own connection (TLS started on it by the level above when
// needed). Only a connection from the allowed peer's address is taken: any
// other is closed at once and reported, and the listening goes on, so that a
// third host cannot steal or inject the data by connecting first.
#pragma once

#include <sys/socket.h>

#include <cstdint>

#include "foundation/strings/inline_string.h"
#include "net/client/tls_client_socket.h"

namespace velquor {

inline constexpr int kAcceptFailed = 311;
inline constexpr const char* kAcceptFailedText = "Failed to accept new socket.";
inline constexpr int kAcceptRegistrationFailed = 312;

class ListeningDataSocket : public TlsClientSocket {
 public:
  ListeningDataSocket() = default;
  ~ListeningDataSocket() override;

  // Closes the listening socket, forgets the range walk and the allowed
  // peer, then the TLS level's reset. 1, or 0 when that fails.
  int Reset();

  // Listens for one connection on port, or, with a range text, on the next
  // free port of the range after the one taken last (a port that is taken
  // or forbidden moves on to the next; the walk stops when it comes round).
  // The socket has the family of UseIPv6 and the unspecified address, and a
  // backlog of 8, so that the allowed peer's connection finds room behind
  // others that are refused. 0 or the system error number.
  int Listen(uint16_t port, const char* portRange);
  void CloseListening();
  bool Listening() const { return listeningSocket >= 0; }
  // The bound port of the listening socket; 0 when it cannot be read.
  uint16_t GetListeningPort();
  // "a,b,c,d,p1,p2": the IPv4 address of the control socket's local end and
  // the listening port. 0 or the system error number.
  int GetPortArgument(ByteString& out, int controlSocket);
  // The next port of a range list such as "5000-5002,6000": the first port
  // above lastPort, wrapping to the first start; -1 when the text holds no
  // range.
  static int NextPortInRange(const char* rangeText, int lastPort);

  // The incoming connection must come from the address of the peer of this
  // connected socket (the server of a control connection). Until one is
  // named, every incoming connection is refused. 0 or the system error
  // number.
  int AllowPeerOf(int connectedSocket);

  // Accept events of the listening socket; everything else goes to the
  // connection.
  int HandleSocketMessage(int messageId, unsigned long socket, long event) override;

  int32_t listeningSocket = -1;
  uint16_t lastRangePort = 0;
  sockaddr_storage allowedPeer{};

 private:
  void AcceptConnection();
  // True when fd's peer has the allowed address; peerText gets the address.
  bool FromAllowedPeer(int fd, ByteString& peerText);
};

}  // namespace velquor

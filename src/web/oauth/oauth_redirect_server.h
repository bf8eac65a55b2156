// OAuthRedirectWebServer: the local HTTP server that receives the
// authorization server's answer at the redirect URI. It listens on loopback
// only, accepts loopback clients only, reads one request per connection
// (a GET line, or a body posted in form-post mode) within fixed bounds, and
// hands it to its engine, which answers with a result page.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"
#include "net/server/tcp_server_base.h"
#include "net/server/tcp_server_connection.h"

namespace velquor {

class OAuthClientEngine;

// The longest request head (request line and headers together) and the
// largest posted body that a browser's redirect needs; a client that sends
// more is disconnected without an answer.
constexpr int kMaxRedirectLineBytes = 16384;
constexpr int64_t kMaxRedirectBodyBytes = 65536;

class OAuthRedirectConnection : public TcpServerConnection {
 public:
  bool InBody = false;
  int64_t ContentLength = 0;
  // Bytes of the head read so far, its request line's method and target.
  int HeadBytes = 0;
  ByteString Method;
  ByteString Target;
  ByteString BodyText;
  ByteString LineText;
};

class OAuthRedirectWebServer : public TcpServerBase {
 public:
  explicit OAuthRedirectWebServer(OAuthClientEngine* owner) : engine(owner) {}

  // Stops, sets the host, listens. 0 or the listening code.
  int StartListening(const char* host);
  // Stops listening; clears the flow's wait. 0 or a code.
  int StopListening();

  TcpServerConnection* CreateConnection() override { return new (std::nothrow) OAuthRedirectConnection(); }
  int FireConnectionRequest(const char* address, int port, int32_t& accept) override;
  int FireConnected(int id, int code, const char* text) override;
  int FireDataIn(int id, const char* data, int length, bool eol) override;
  int FireError(int id, int code, const char* text) override;
  // The host hooks go to the engine, so that in run-loop mode the host
  // watches the listening socket and the browser connections through the
  // OAuth component. A watch is asked for only in run-loop mode.
  int HostWait(int64_t& millis) override;
  int HostWatchSocket(int socket, uint64_t mask, void*& handle) override;
  int HostUnwatchSocket(void* handle) override;
  // Run-loop mode of the listening socket and of the live connections.
  int SetProcessIdleEvents(bool on) override;

  // One chunk of a connection's input (split at CR LF): the head is read
  // whole, then a GET (or a POST, with its form body) goes to the engine;
  // another method is answered with 405. 0 or the handler's code.
  int OnRequestData(int id, const char* data, int length, bool lineComplete);
  // The head's end: the request goes to the engine, or 405 for a method
  // other than GET and POST. 0 or a code.
  int EndOfHead(int id, OAuthRedirectConnection& c);

  OAuthClientEngine* engine;
  bool WaitingForRedirect = false;
  int32_t lastCode = 0;
  ByteString lastText;
};

// Whether a peer address is a loopback one (127.0.0.0/8, ::1, or an
// IPv4-mapped 127 address).
bool IsLoopbackAddress(const char* address);

}  // namespace velquor

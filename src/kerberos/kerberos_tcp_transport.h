// The KDC transport over TCP: each request goes out with its length as a
// 4-byte big-endian prefix, and the replies that come back are collected
// until one whole record is there, which is handed to the client. The
// connection stays open between attempts and is reused while the client's
// KDC address and port stay the same.
#pragma once

#include <cstdint>

#include "foundation/frame/component_base.h"
#include "net/client/tcp_stream_client.h"

namespace velquor {

class KerberosClient;
class KerberosTcpTransport;

// The TCP connection to the KDC; received blocks go to its transport.
class KerberosTcpSocket : public TcpStreamClient {
 public:
  ~KerberosTcpSocket() override;
  int FireDataIn(char* data, int length, bool eol) override;

  KerberosTcpTransport* Transport = nullptr;  // not owned
};

class KerberosTcpTransport : public ComponentBase {
 public:
  KerberosTcpTransport() = default;

  // Client = client, the socket reset and pointed back here, buffer empty,
  // inactive. 1, or 0 when the socket's reset failed.
  int Reset(KerberosClient* client);
  // on while active: 104. Otherwise Active = on and the buffer emptied. 0.
  int SetActive(bool on);
  // Frames and sends one request, connecting (or reconnecting to a changed
  // KDC) first. 0 for an empty request; 0 or the socket's code, whose text
  // becomes this transport's.
  int Send(const char* data, int length);
  // Collects received bytes and hands one complete record to the client.
  // 0, or the client's code.
  int OnTcpData(const char* data, int length, const char* host, int port);
  // Connects (on) or disconnects with the connect timeout of 60 units, then
  // gives the socket the client's Timeout. 0 or the socket's code.
  int Connect(bool on);
  // A request sent on a kept connection that the KDC closed before it
  // answered (MIT's KDC closes after each reply, and the close may come
  // after the request went out) goes out once more on a new connection.
  // 0, or the code of the new connect or send.
  int ResendIfDropped();
  // Every setting goes to the socket's configuration.
  int Config(ConfigSetting* setting, const char*& result) override;

  KerberosClient* Client = nullptr;  // not owned
  KerberosTcpSocket Socket;
  ByteString ReplyBuffer;
  int32_t Active = 0;

 private:
  // The record sent last, and whether it went out on a kept connection.
  ByteString sentRecord_;
  bool sentOnKeptConnection_ = false;

  int TakeSocketError(int code);
};

}  // namespace velquor

// DnsStreamTransport: the DNS engine's road for TCP and TLS (each message
// with its length as a 2-byte big-endian prefix, RFC 1035 and RFC 7858) and
// for HTTPS (RFC 8484: POST of the wire form, GET with it in base64url, and
// the JSON form). A stream connection to the same server is kept for the
// next query; answers that arrive in pieces are collected until one is
// whole. Received answers and the TLS events go to the engine.
#pragma once

#include <cstdint>

#include "foundation/frame/component_base.h"
#include "http/engine/http_client_engine.h"
#include "net/client/tcp_stream_client.h"

namespace velquor {

class DnsResolverEngine;
class DnsStreamTransport;

// The TCP or TLS connection to the server.
class DnsStreamSocket : public TcpStreamClient {
 public:
  ~DnsStreamSocket() override;
  int FireDataIn(char* data, int length, bool eol) override;
  int FireSSLServerAuthentication(const char* certificate, int length, const char* subject, const char* issuer,
                                  const char* status, int& accept) override;
  int FireSSLStatus(const char* text) override;

  DnsStreamTransport* Transport = nullptr;  // not owned
};

// The HTTPS client of DNS over HTTPS.
class DnsHttpsClient : public HttpClientEngine {
 public:
  ~DnsHttpsClient() override;
  int FireSSLServerAuthentication(const char* certificate, int length, const char* subject, const char* issuer,
                                  const char* status, int& accept) override;
  int FireSSLStatus(const char* text) override;

  DnsStreamTransport* Transport = nullptr;  // not owned
};

enum DnsProtocol : int32_t { kDnsUdp = 0, kDnsTcp = 1, kDnsTls = 2, kDnsHttps = 3 };
enum DnsDohMethod : int32_t { kDohPost = 0, kDohGet = 1, kDohJson = 2 };

class DnsStreamTransport : public ComponentBase {
 public:
  DnsStreamTransport() = default;

  // Engine = engine; buffer emptied; Protocol 3 selects the HTTPS client
  // (TLS on), 1 and 2 the stream socket (TLS on for 2). Both clients reset.
  // 1, or 0 when a reset failed.
  int Reset(DnsResolverEngine* engine);
  // on while active: 104. Otherwise stores the flag, empties the buffer and
  // gives the client in use the engine's Timeout. 0.
  int SetActive(bool on);
  bool IsActive() const { return active_; }
  // true while the stream socket is connected (HTTPS: while active).
  bool IsConnected();
  int Disconnect();
  // Sends one query message (see the file comment). 0 or the code of
  // connecting, sending or the HTTP request, with its text as this
  // transport's last error.
  int Send(const char* message, int length, const char* domain);
  // Stream: collects bytes and hands each whole message to the engine.
  // HTTPS: hands the body over. 0 or the engine's code.
  int OnDataIn(const char* data, int length);
  // One wait step of the client in use. 1 to go on, 0 with its text.
  int WaitStep(int millis);
  void StartDeadline();
  int Interrupt() override;
  // Settings go to the client in use.
  int Config(ConfigSetting* setting, const char*& result) override;

  int ForwardSslServerAuthentication(const char* host, int port, const char* certificate, int length,
                                     const char* subject, const char* issuer, const char* status, int& accept);
  int ForwardSslStatus(const char* host, int port, const char* text);

  DnsStreamSocket Socket;
  DnsHttpsClient Https;

 private:
  int TakeError(int code, const ComponentBase& from);
  // The engine's Timeout (in its unit) and AbsoluteTimeout into the client
  // in use; blocking: 60 s for a Timeout of 0.
  void ApplyTimeout(bool blocking);
  int SendStream(const char* message, int length);
  int SendHttps(const char* message, int length, const char* domain);

  DnsResolverEngine* engine_ = nullptr;  // not owned
  bool active_ = false;
  bool https_ = false;
  ByteString buffer_;
  ByteString framed_;
  uint32_t sends_ = 0;  // stream queries sent, to see one sent from an event
};

}  // namespace velquor

// HttpHttp2Link: the HTTP engine as the host of its HTTP/2 connection: the
// connection's writes, wait steps, log lines and response events go to the
// engine's operations of the same role.
#pragma once

#include "http/http2/http2_host.h"

namespace velquor {

class HttpClientEngine;

class HttpHttp2Link final : public Http2Host {
 public:
  explicit HttpHttp2Link(HttpClientEngine* engine) : engine_(engine) {}
  HttpHttp2Link(const HttpHttp2Link&) = delete;
  HttpHttp2Link& operator=(const HttpHttp2Link&) = delete;

  int Http2Send(const char* data, int length) override;
  int Http2SendInBlocks(const char* data, int length, int blockSize, int framing) override;
  int Http2ProcessEvents() override;
  int Http2Event(int32_t kind, const PackedStringList* fields) override;
  int Http2ResponseBody(const char* data, int length) override;
  int Http2EndResponse() override;
  void Http2Log(int level, const char* text, const char* type) override;
  int32_t Http2LogLevel() override;
  int32_t Http2WriteBlockSize() override;
  bool Http2Interrupted() override;
  bool Http2Connected() override;
  void Http2Disconnect() override;

 private:
  HttpClientEngine* engine_;
};

}  // namespace velquor

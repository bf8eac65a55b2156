// A client's opening handshake as the WebSocket server reads it, with no
// socket behind the connection: request line, header lines, draft-76 key
// bytes, in pieces of the sizes the first input byte picks. The head the
// server reads ends within one line past MaxHandshakeSize, and the fields it fills stay
// within what was received. What reaches the host's WebSocketOpenRequest is
// a host with an optional port and lines without a bare CR or a NUL.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "http/engine/http_field_values.h"
#include "http/wsserver/ws_server_engine.h"

using namespace velquor;

namespace {

// CR only as the first byte of CR LF, and no NUL.
bool IsLineText(const char* text, int length) {
  for (int i = 0; i < length; ++i) {
    if (text[i] == 0 || (text[i] == '\r' && (i + 1 == length || text[i + 1] != '\n'))) return false;
  }
  return true;
}

class Engine : public WebSocketServerEngine {
 public:
  int FireWebSocketOpenRequest(int id, const char* uri, const char* host, const char* origin, ByteString&,
                               const char* extensions, const char*, int32_t&, ByteString&) override {
    if (!IsHostAndPort(host, static_cast<int>(std::strlen(host)))) abort();
    for (const char* text : {uri, origin, extensions}) {
      if (HoldsLineBreak(text, static_cast<int>(std::strlen(text)))) abort();
    }
    for (WebSocketServerConnectionState* s = states; s != nullptr; s = s->next) {
      if (s->ConnectionId == id && !IsLineText(s->requestHeaders.Data(), s->requestHeaders.Length())) abort();
    }
    return 0;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  const size_t piece = 1 + data[0] % 64;
  Engine engine;
  engine.MaxHandshakeSize = 4096;
  engine.RaiseConnected(1, 0, "OK");
  std::string copy(reinterpret_cast<const char*>(data + 1), size - 1);
  for (size_t at = 0; at < copy.size(); at += piece) {
    std::string part = copy.substr(at, piece);
    part.push_back(0);
    engine.DeliverDataIn(1, part.data(), static_cast<int>(part.size() - 1), false);
  }
  for (WebSocketServerConnectionState* s = engine.states; s != nullptr; s = s->next) {
    // At most one line beyond the limit is read before the refusal.
    if (s->headBytes > 2 * engine.MaxHandshakeSize + static_cast<int>(piece)) abort();
    if (s->requestHeaders.Length() > 2 * s->headBytes) abort();
    if (s->receiveBuffer.Length() > engine.MaxHandshakeSize + static_cast<int>(piece)) abort();
    if (s->state == kWsPhaseOpen) abort();  // no socket: no answer can be written
  }
  return 0;
}

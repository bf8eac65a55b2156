// A client's opening handshake as the WebSocket server reads it, with no
// socket behind the connection: request line, header lines, draft-76 key
// bytes, in pieces of the sizes the first input byte picks. The head the
// server reads ends within one line past MaxHandshakeSize, and the fields it fills stay
// within what was received.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "http/wsserver/ws_server_engine.h"

using namespace velquor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  const size_t piece = 1 + data[0] % 64;
  WebSocketServerEngine engine;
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

// The WebSocket client's receive path on server bytes: frames parsed from
// the receive buffer, control frames (close, ping, pong) answered,
// fragments reassembled, permessage-deflate inflated, line and
// single-packet modes, all on a client that is open but has no socket (its
// answers fail to go out). The first byte chooses the modes and the piece
// size the bytes arrive in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "http/websocket/websocket_client.h"

namespace {

using velquor::WebSocketClient;

class Client : public WebSocketClient {
 public:
  int RaiseDataIn(int, const char* data, int length, int, int) override {
    if (length < 0 || (length > 0 && data == nullptr)) abort();
    delivered += length;
    return 0;
  }
  int64_t delivered = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1 << 16)) return 0;
  Client client;
  client.Reset();
  client.SetTimeout(1, true);
  const uint8_t modes = data[0];
  client.state = velquor::kWsClientOpen;
  client.receiveFrame.maskRule = velquor::kWsMaskForbidden;
  if (modes & 0x01) {
    client.deflateActive = 1;
    client.receiveFrame.allowedRsv = velquor::kWsRsv1;
    client.serverNoContextTakeover = (modes & 0x02) != 0;
  }
  if (modes & 0x04) client.ChangeLineMode(true);
  if (modes & 0x08) client.bufferMessage = 1;
  if (modes & 0x10) client.singlePacketMode = 1;
  const size_t piece = 1 + (modes >> 5) * 97;
  std::vector<char> bytes(data + 1, data + size);
  for (size_t at = 0; at < bytes.size() && client.state != velquor::kWsClientClosed; at += piece) {
    const size_t n = bytes.size() - at < piece ? bytes.size() - at : piece;
    client.OnDataIn(bytes.data() + at, static_cast<int>(n), false);
    if (client.singlePacketMode != 0) client.dataInText.Clear();
    if (!client.GetAcceptData()) client.SetAcceptData(true);
  }
  if (client.receiveBuffer.Length() > static_cast<int>(bytes.size())) abort();
  return 0;
}

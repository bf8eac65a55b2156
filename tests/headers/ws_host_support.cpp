// The peers of the WebSocket host, for its C side: the python3-websockets
// echo server of the client tests, and a python3-websockets client that
// opens the given paths of a server on 127.0.0.1 one after the other and
// prints what each upgrade answered. Both stop with the host.
#include <fstream>
#include <memory>
#include <string>

#include "http/websocket/websocket_echo_server.h"

namespace {
// Per path: "OK <path> <sub-protocol> <X-Test header> <echo of hello>" or
// "REFUSED <path> <status>".
const char* kClient = R"PY(
import asyncio, sys, websockets
port = sys.argv[1]
async def one(path):
    try:
        async with websockets.connect("ws://127.0.0.1:" + port + path, subprotocols=["chat"]) as ws:
            await ws.send("hello")
            echo = await ws.recv()
            print("OK", path, ws.subprotocol, ws.response_headers.get("X-Test"), echo, flush=True)
    except websockets.InvalidStatusCode as e:
        print("REFUSED", path, e.status_code, flush=True)
    except Exception as e:
        print("FAILED", path, type(e).__name__, e, flush=True)
async def main():
    for path in sys.argv[2:]:
        await one(path)
    print("DONE", flush=True)
asyncio.run(asyncio.wait_for(main(), 30))
)PY";

struct Peers {
  velquor::peer_test::PeerFolder folder;
  std::unique_ptr<velquor::ws_test::EchoServer> echo;
  std::unique_ptr<velquor::peer_test::PeerProcess> client;
};
Peers* g_peers = nullptr;
std::string g_text;

Peers& P() {
  if (g_peers == nullptr) g_peers = new Peers;
  return *g_peers;
}
}  // namespace

extern "C" {

// The echo server's port, or 0.
int WsEchoStart(void) {
  P().echo = std::make_unique<velquor::ws_test::EchoServer>();
  return P().echo->port();
}

// Starts the client on port for the blank-separated paths; 0 when it did not start.
int WsClientStart(int port, const char* paths) {
  std::ofstream(P().folder.File("client.py")) << kClient;
  std::vector<std::string> argv = {"/usr/bin/python3", P().folder.File("client.py"), std::to_string(port)};
  std::string rest = paths;
  for (size_t at = 0; at < rest.size();) {
    const size_t end = rest.find(' ', at);
    argv.push_back(rest.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  P().client = std::make_unique<velquor::peer_test::PeerProcess>();
  return P().client->Start(argv, P().folder.File("client.out")) ? 1 : 0;
}

// What the client printed so far.
const char* WsClientOutput(void) {
  g_text = g_peers != nullptr && g_peers->client ? g_peers->client->Output() : "";
  return g_text.c_str();
}

int WsHaveWebsockets(void) { return std::system("/usr/bin/python3 -c 'import websockets' >/dev/null 2>&1") == 0; }

void PeersStop(void) {
  delete g_peers;
  g_peers = nullptr;
}
}

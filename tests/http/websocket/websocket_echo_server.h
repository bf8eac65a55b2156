// A python3-websockets echo server on 127.0.0.1 for the WebSocket client
// tests, over ws or wss; it stops with the test.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "net/client/scripted_peer.h"

namespace velquor::ws_test {

using peer_test::PeerFolder;
using peer_test::PeerProcess;

// Echoes every message; "close:<code>" closes with that code; the request
// path and the extensions offered go to the log.
inline const char* kEchoServer = R"PY(
import asyncio, sys, websockets
from websockets.extensions import permessage_deflate
folder = sys.argv[1]
log = open(folder + "/server.log", "w", buffering=1)
async def handler(ws, path):
    log.write("PATH " + path + "\n")
    log.write("EXT " + str(ws.request_headers.get("Sec-WebSocket-Extensions")) + "\n")
    async for message in ws:
        if isinstance(message, str) and message.startswith("close:"):
            await ws.close(int(message[6:]), "")
            return
        if isinstance(message, str) and message == "fragments":
            await ws.send(["ab", "cd", "ef"])
            continue
        await ws.send(message)
async def main():
    context = None
    if len(sys.argv) > 2:
        import ssl
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(folder + "/cert.pem", folder + "/key.pem")
    async with websockets.serve(handler, "127.0.0.1", 0, max_size=None,
                                compression="deflate", ssl=context) as server:
        print("PORT", server.sockets[0].getsockname()[1], flush=True)
        await asyncio.sleep(60)
asyncio.run(main())
)PY";

class EchoServer {
 public:
  // tls: the server speaks wss with the folder's certificate.
  explicit EchoServer(bool tls = false) : tls_(tls) {
    std::ofstream(folder_.File("server.py")) << kEchoServer;
    std::vector<std::string> argv = {"/usr/bin/python3", folder_.File("server.py"), folder_.Path()};
    if (tls) argv.push_back("tls");
    if ((!tls || folder_.ok()) && process_.Start(argv, folder_.File("out"))) {
      port_ = process_.WaitForNumberAfter("PORT ");
    }
  }
  int port() const { return port_; }
  std::string Url(const std::string& path = "/echo") const {
    return (tls_ ? "wss://127.0.0.1:" : "ws://127.0.0.1:") + std::to_string(port_) + path;
  }
  std::string Log() const { return folder_.Read("server.log"); }
  std::string Certificate() const { return folder_.Read("cert.pem"); }

 private:
  PeerFolder folder_;
  PeerProcess process_;
  int port_ = 0;
  bool tls_ = false;
};

}  // namespace velquor::ws_test

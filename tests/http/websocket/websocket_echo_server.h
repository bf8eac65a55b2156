// Echo servers on 127.0.0.1 for the WebSocket client tests: python3-websockets
// over ws or wss, and node-ws; they stop with the test.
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

// The echo server of node-ws (Debian's node-ws module), permessage-deflate
// on; it ends by itself after 60 s.
inline const char* kNodeEchoServer = R"JS(
const WebSocket = require('/usr/share/nodejs/ws');
const wss = new WebSocket.Server({host: '127.0.0.1', port: 0, perMessageDeflate: true}, () => {
  console.log('PORT ' + wss.address().port);
});
wss.on('connection', (ws) => {
  ws.on('message', (m, isBinary) => {
    if (!isBinary && m.toString().startsWith('close:')) return ws.close(parseInt(m.toString().slice(6)));
    ws.send(m, {binary: isBinary});
  });
});
setTimeout(() => process.exit(0), 60000);
)JS";

class NodeEchoServer {
 public:
  NodeEchoServer() {
    std::ofstream(folder_.File("server.js")) << kNodeEchoServer;
    if (process_.Start({"/usr/bin/node", folder_.File("server.js")}, folder_.File("out"))) {
      port_ = process_.WaitForNumberAfter("PORT ");
    }
  }
  int port() const { return port_; }
  std::string Url() const { return "ws://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  PeerFolder folder_;
  PeerProcess process_;
  int port_ = 0;
};

}  // namespace velquor::ws_test

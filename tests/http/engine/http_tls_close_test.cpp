// A response whose body ends at the close, over TLS from a python server
// (python's ssl): complete when the server ends the stream with
// close_notify, refused as incomplete (165) when it only closes TCP; a body
// of a stated length is complete either way.
#include <gtest/gtest.h>

#include <string>

#include "http/engine/http_client_engine.h"
#include "net/client/scripted_peer.h"

namespace velquor {
namespace {

using peer_test::PeerFolder;
using peer_test::ScriptedPeer;

TEST(HttpTlsClose, BodyToTheCloseNeedsCloseNotify) {
  const struct {
    const char* name;
    const char* answer;
    const char* ending;  // python after the answer
    int result;
  } cases[] = {
      {"to the close, close_notify", "HTTP/1.1 200 OK\\r\\n\\r\\nall of it", "c = c.unwrap()", 0},
      {"to the close, cut", "HTTP/1.1 200 OK\\r\\n\\r\\nall of it", "c.shutdown(socket.SHUT_RDWR)", 165},
      {"stated length, cut", "HTTP/1.1 200 OK\\r\\nContent-Length: 9\\r\\n\\r\\nall of it", "c.shutdown(socket.SHUT_RDWR)",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PeerFolder folder;
    ScriptedPeer peer(folder, std::string("tls()\nhead = b''\nwhile not head.endswith(b'\\r\\n\\r\\n'):\n"
                                          "    data = c.recv(1)\n    if not data:\n        break\n    head += data\n"
                                          "c.sendall(b'") +
                                  c.answer + "')\ntime.sleep(0.1)\n" + c.ending + "\n");
    REQUIRE_PEER(peer);
    HttpClientEngine engine;
    ASSERT_TRUE(engine.Reset());
    engine.SetTimeout(10, true);
    const std::string pem = folder.Read("cert.pem");
    engine.SetSslAcceptServerCertEncoded(pem.data(), static_cast<int>(pem.size()));
    EXPECT_EQ(engine.Get(("https://127.0.0.1:" + std::to_string(peer.port()) + "/").c_str()), c.result)
        << engine.lastErrorText.CStr();
    EXPECT_EQ(std::string(engine.TransferredData.Data(), engine.TransferredData.Length()), "all of it");
    if (c.result != 0) {
      EXPECT_STREQ(engine.lastErrorText.CStr(),
                   "The server closed the connection without a TLS close_notify. Http response data may be "
                   "incomplete.");
    }
  }
}

}  // namespace
}  // namespace velquor

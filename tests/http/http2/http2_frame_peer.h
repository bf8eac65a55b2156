// The scripted HTTP/2 peer of the road tests: python3 (hpack from
// python3-h2's stack for the header blocks) reading and writing frames
// itself on one connection of the scripted peer (tests/net/client), over
// prior knowledge or, after tls_h2(), over TLS with ALPN h2; and the
// fixture of an engine set up for it.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "http/engine/http_client_engine.h"
#include "net/client/scripted_peer.h"

namespace velquor::http2_test {

// Frame helpers of the scripts:
//   frame(type, flags, stream, payload): one frame's bytes
//   read_frame(): (type, flags, stream, payload) of the next client frame
//   preface(): takes the client's preface, logs its first frames until the
//              HEADERS of stream 1 and returns that HEADERS frame's fields
//   until(type): frames up to one of that type, each logged as "F type flags
//                stream payload" (DATA and HEADERS with the payload's length)
//   block(fields): an HPACK header block
//   answer(stream, status, body, extra): HEADERS (and DATA) of a response
//   tls_h2(): the connection becomes the server side of TLS with ALPN h2
//             and the folder's certificate
const std::string kFrames = R"PY(
import struct, hpack
enc, dec = hpack.Encoder(), hpack.Decoder()
buf = [b""]
def take(n):
    while len(buf[0]) < n:
        d = c.recv(65536)
        if not d:
            raise EOFError()
        buf[0] += d
    x, buf[0] = buf[0][:n], buf[0][n:]
    return x
def frame(t, f, s, p=b""):
    return struct.pack(">I", len(p))[1:] + bytes([t, f]) + struct.pack(">I", s) + p
def read_frame():
    h = take(9)
    return h[3], h[4], int.from_bytes(h[5:9], "big") & 0x7fffffff, take(int.from_bytes(h[:3], "big"))
def logf(f):
    log("F %d %d %d %s" % (f[0], f[1], f[2], len(f[3]) if f[0] in (0, 1) else f[3].hex()))
def until(t):
    while True:
        f = read_frame()
        logf(f)
        if f[0] == t:
            return f
def fields(f):
    return [(n.decode() if isinstance(n, bytes) else n, v.decode() if isinstance(v, bytes) else v) for n, v in dec.decode(f[3])]
def block(h):
    return enc.encode(h)
def preface():
    log("P " + take(24).decode().replace("\r\n", "|"))
    h = until(1)
    log("H " + repr(fields(h)))
    return h
def answer(s, status="200", body=b"", extra=[]):
    c.sendall(frame(1, 4 | (0 if body else 1), s, block([(":status", status)] + extra)) +
              (frame(0, 1, s, body) if body else b""))
def tls_h2():
    global c
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(folder + "/cert.pem", folder + "/key.pem")
    context.set_alpn_protocols(["h2"])
    c = context.wrap_socket(c, server_side=True)
)PY";

class Http2Peer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/bin/python3", X_OK) != 0 ||
        std::system("/usr/bin/python3 -c 'import hpack' >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "python3 with hpack (python3-h2) is not installed";
    }
    ResetEngine();
  }
  // The engine as a test starts with it: reset, HTTP/2 over prior knowledge,
  // a 10 s Timeout, User-Agent "UA".
  void ResetEngine() {
    ASSERT_TRUE(engine.Reset());
    engine.SetTimeout(10, true);
    engine.SetUserAgent("UA");
    engine.pauseAfterReply = false;
    ASSERT_EQ(engine.SetHttpVersion("2.0"), 0);
    engine.Http2PriorKnowledge = 1;
  }
  std::string Url(const peer_test::ScriptedPeer& peer, const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(peer.port()) + path;
  }
  std::string Body() const { return std::string(engine.TransferredData.Data(), engine.TransferredData.Length()); }
  HttpClientEngine engine;
};

}  // namespace velquor::http2_test

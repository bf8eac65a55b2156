// The HTTP/2 road of the engine against peers on 127.0.0.1: the scripted
// frame peer (http2_frame_peer.h) over prior knowledge, for the exact frames
// the client writes, CONTINUATION, stream-0 frames between requests, peer
// settings that change the open stream's window, resets, GOAWAY, stray
// stream ids and frames the client must refuse; and nginx with http2 over TLS
// with ALPN h2 for GET and POST bodies on one kept connection.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "http/engine/http_client_engine.h"
#include "http/http2/http2_frame_peer.h"
#include "net/client/scripted_peer.h"
#include "net/net_test_util.h"

namespace velquor {
namespace {

using http2_test::Http2Peer;
using http2_test::kFrames;
using peer_test::PeerFolder;
using peer_test::PeerProcess;
using peer_test::ScriptedPeer;

// The client's first frames byte for byte; a header block in HEADERS and
// two CONTINUATION frames; then, between the requests, a PING, a SETTINGS
// and a connection WINDOW_UPDATE that the idle connection must answer; the
// second request on stream 3 of the same connection.
TEST_F(Http2Peer, TwoRequestsOnOneConnectionWithContinuationAndIdleFrames) {
  PeerFolder folder;
  ScriptedPeer peer(folder, kFrames + R"PY(
preface()
b = block([(":status", "200"), ("content-type", "text/plain"), ("x-long", "v" * 300)])
c.sendall(frame(4, 0, 0, struct.pack(">HI", 4, 1 << 20)) + frame(1, 0, 1, b[:5]) + frame(9, 0, 1, b[5:20]) +
          frame(9, 4, 1, b[20:]) + frame(0, 0, 1, b"hello ") + frame(0, 1, 1, b"world"))
until(3)
c.sendall(frame(6, 0, 0, b"12345678") + frame(4, 0, 0, struct.pack(">HI", 3, 50)) + frame(8, 0, 0, struct.pack(">I", 1000)))
until(6)
until(4)
h = until(1)
log("H " + repr(fields(h)))
answer(3, "404", b"gone")
until(3)
)PY");
  REQUIRE_PEER(peer);
  engine.KeepAlive = 1;
  ASSERT_EQ(engine.Get(Url(peer, "/one?a=b").c_str()), 0) << engine.lastErrorText.CStr();
  EXPECT_EQ(Body(), "hello world");
  EXPECT_EQ(engine.StatusCode, 200);
  EXPECT_STREQ(engine.StatusLine.CStr(), "HTTP/2.0 200 OK");
  EXPECT_NE(std::string(engine.TransferredHeaders.CStr()).find("x-long: " + std::string(300, 'v')), std::string::npos);
  // The peer's initial window reached the stream opened after it.
  EXPECT_EQ(engine.Http2.PeerInitialWindowSize, 1 << 20);
  for (int i = 0; i < 20; ++i) engine.ProcessEvents();  // the idle connection reads the stream-0 frames
  EXPECT_EQ(engine.Http2.SendWindow, 65535 + 1000);
  EXPECT_EQ(engine.Http2.MaxConcurrentStreams, 50);
  EXPECT_EQ(engine.Get(Url(peer, "/two").c_str()), kHttpProtocolError);
  EXPECT_EQ(engine.StatusCode, 404);
  EXPECT_STREQ(engine.StatusLine.CStr(), "HTTP/2.0 404 Not Found");
  const std::string fields = "(':scheme', 'http'), (':path', '{path}'), (':authority', '127.0.0.1:" +
                             std::to_string(peer.port()) + "'), ('accept-encoding', 'gzip, deflate'), ('user-agent', 'UA')]";
  auto request = [&](const std::string& path) {
    std::string text = "H [(':method', 'GET'), " + fields;
    return text.replace(text.find("{path}"), 6, path);
  };
  EXPECT_EQ(peer.Log(),
            "P PRI * HTTP/2.0||SM||\n"
            // ENABLE_PUSH 0, MAX_CONCURRENT_STREAMS 100, INITIAL_WINDOW_SIZE 2097152,
            // MAX_HEADER_LIST_SIZE 1048576
            "F 4 0 0 000200000000000300000064000400200000000600100000\n"
            "F 8 0 0 00200000\n"
            "F 1 5 1 29\n" +
                request("/one?a=b") +
                "\n"
                "F 4 1 0 \n"
                "F 3 0 1 00000008\n"
                // answered while no stream is open
                "F 6 1 0 3132333435363738\n"
                "F 4 1 0 \n"
                "F 1 5 3 10\n" +
                request("/two") + "\nF 3 0 3 00000008\n");
}

// A header block longer than the peer's 16384-byte frames goes out as
// HEADERS and CONTINUATION frames, END_HEADERS on the last, and decodes
// whole; the next request's block decodes against the same tables.
TEST_F(Http2Peer, LongHeaderBlockGoesOutInContinuationFrames) {
  PeerFolder folder;
  ScriptedPeer peer(folder, kFrames + R"PY(
take(24)
for stream in (1, 3):
    f = until(1)
    data, flags = f[3], f[1]
    while not flags & 4:
        f = read_frame()
        logf(f)
        data, flags = data + f[3], f[1]
    got = [(n.decode() if isinstance(n, bytes) else n, v) for n, v in dec.decode(data)]
    log("X %d %d" % (len([n for n, v in got if n.startswith("x-")]), sum(len(v) for n, v in got if n.startswith("x-"))))
    answer(stream, "200", b"ok")
until(3)
)PY");
  REQUIRE_PEER(peer);
  engine.KeepAlive = 1;
  std::string several;
  for (char name = 'a'; name < 'h'; ++name) {
    std::string value(4000, ' ');
    for (size_t i = 0; i < value.size(); ++i) value[i] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"[(i * 7 + i / 62 + name) % 62];
    several += std::string("X-") + name + ": " + value + "\r\n";
  }
  engine.SetOtherHeaders(several.c_str());
  ASSERT_EQ(engine.Get(Url(peer, "/long").c_str()), 0) << engine.lastErrorText.CStr();
  engine.SetOtherHeaders("X-Short: 1");
  ASSERT_EQ(engine.Get(Url(peer, "/short").c_str()), 0) << engine.lastErrorText.CStr();
  const std::string log = peer.Log();
  EXPECT_NE(log.find("F 1 1 1 16384\nF 9 4 1 "), std::string::npos) << log;
  EXPECT_NE(log.find("X 7 28000\n"), std::string::npos) << log;
  EXPECT_NE(log.find("F 1 5 3 "), std::string::npos) << log;
  EXPECT_NE(log.find("X 1 1\n"), std::string::npos) << log;
}

// A header block that the frame refuses once encoded (past the 16 MiB a
// frame can announce; the peer takes lists of 64 MiB) fails that request
// alone: its fields, the last one left in the encoder's table, never reach
// the peer, and the next block opens with table size updates that empty
// the peer's table too, so that the request after it decodes as sent on
// the same connection.
TEST_F(Http2Peer, BlockRefusedOnceEncodedLeavesTheConnectionUsable) {
  PeerFolder folder;
  ScriptedPeer peer(folder, kFrames + R"PY(
take(24)
c.sendall(frame(4, 0, 0, struct.pack(">HI", 6, 64 << 20)))
for n in range(2):
    f = until(1)
    log("X " + repr([(k, v) for k, v in fields(f) if k.startswith("x-")]))
    answer(f[2], "200", b"ok")
until(3)
)PY");
  REQUIRE_PEER(peer);
  engine.KeepAlive = 1;
  engine.SetOtherHeaders("X-Keep: 1");
  ASSERT_EQ(engine.Get(Url(peer, "/first").c_str()), 0) << engine.lastErrorText.CStr();
  std::string huge;
  for (int i = 0; i < 20; ++i) {
    std::string value(1 << 20, 'A');
    for (size_t j = 0; j < value.size(); ++j) value[j] = static_cast<char>('A' + (j * 7 + i) % 26);
    huge += "X-Big-" + std::to_string(i) + ": " + value + "\r\n";
  }
  engine.SetOtherHeaders((huge + "X-Small: 2").c_str());
  EXPECT_EQ(engine.Get(Url(peer, "/refused").c_str()), kHttpProtocolError);
  EXPECT_STREQ(engine.lastErrorText.CStr(), "FRAME_SIZE_ERROR: payload of 18451183 bytes does not fit a frame's 24-bit length.");
  engine.SetOtherHeaders("X-Small: 2");
  ASSERT_EQ(engine.Get(Url(peer, "/after").c_str()), 0) << engine.lastErrorText.CStr();
  EXPECT_EQ(Body(), "ok");
  // The third block (on stream 3) is longer than it would be on tables kept
  // in step: it carries the size updates and every field as a literal.
  EXPECT_EQ(peer.Log(),
            "F 4 0 0 000200000000000300000064000400200000000600100000\nF 8 0 0 00200000\nF 1 5 1 36\nX [('x-keep', '1')]\n"
            "F 4 1 0 \nF 3 0 1 00000008\nF 1 5 3 41\nX [('x-small', '2')]\nF 3 0 3 00000008\n");
}

// Peers that reset, go away, send frames of other streams, break the rules
// or the framing. Each case runs up to two requests on one engine with
// KeepAlive on; none may wait for the timeout (10 s).
TEST_F(Http2Peer, ResetsGoAwayStrayAndHostileFrames) {
  struct Request {
    int result;
    const char* text;  // the engine's error text begins so (result not 0)
    const char* body;
  };
  struct Case {
    const char* name;
    const char* script;
    std::vector<Request> requests;
    const char* connectionText;  // the connection's last refusal after the last request
  };
  const Case cases[] = {
      // A reset with an error code fails its request with 162; the code
      // does not stay for the next request on the connection.
      {"reset",
       "preface()\n"
       "c.sendall(frame(1, 4, 1, block([(':status', '200')])) + frame(3, 0, 1, struct.pack('>I', 2)))\n"
       "until(1)\n"
       "answer(3, '200', b'fine')\n"
       "until(3)\n",
       {{162,
         "HTTP/2 Protocol Error: Stream reset. The endpoint encountered an unexpected internal error. Error code 0x2 "
         "(INTERNAL_ERROR).",
         ""},
        {0, "", "fine"}},
       ""},
      // GOAWAY before the stream was processed fails it at once, and the
      // next request takes a new connection.
      {"goaway",
       "preface()\n"
       "c.sendall(frame(7, 0, 0, struct.pack('>II', 0, 0) + b'bye'))\n"
       "time.sleep(0.3)\n"
       "c.close()\n"
       "c, _ = s.accept()\n"
       "buf[0] = b''\n"
       "enc = hpack.Encoder()\n"
       "preface()\n"
       "answer(1, '200', b'again')\n"
       "until(3)\n",
       {{162, "HTTP/2 GOAWAY frame received. (Error: 0x0 (INTERNAL_ERROR)-bye)", ""}, {0, "", "again"}},
       ""},
      // Frames of other streams reach neither the headers nor the body;
      // their header blocks still keep HPACK in step.
      {"stray",
       "preface()\n"
       "c.sendall(frame(0, 0, 3, b'evil') + frame(1, 5, 5, block([(':status', '500'), ('x-evil', '1')])) +\n"
       "  frame(1, 4, 1, block([(':status', '200'), ('x-evil', '1')])) + frame(0, 1, 1, b'good'))\n"
       "until(3)\n",
       {{0, "", "good"}},
       "PROTOCOL_ERROR: Receive Headers Frame on stream 5, the open stream is 1."},
      // A frame of an unknown type is skipped; the errors of streams not
      // open (a PRIORITY of the wrong size, a WINDOW_UPDATE of 0) are
      // refused alone and do not end the request; a PING behind them is
      // still answered. (What breaks the connection ends it:
      // http2_hostile_peer_test.cpp.)
      {"hostile",
       "preface()\n"
       "c.sendall(frame(10, 0, 0, b'x') + frame(2, 0, 3, b'1234') + frame(8, 0, 7, struct.pack('>I', 0)) +\n"
       "  frame(6, 0, 0, b'abcdefgh') + frame(1, 4, 1, block([(':status', '200')])) + frame(0, 1, 1, b'ok'))\n"
       "until(6)\n"
       "until(3)\n",
       {{0, "", "ok"}},
       "PROTOCOL_ERROR: WINDOW_UPDATE with an increment of 0."},
      // A frame above the size the client allows breaks the framing: the
      // stream fails and the connection ends (GOAWAY FRAME_SIZE_ERROR).
      {"oversized",
       "preface()\n"
       "c.sendall(frame(1, 4, 1, block([(':status', '200')])) + frame(0, 0, 1, b'x' * 20000))\n"
       "until(7)\n",
       {{151, "FRAME_SIZE_ERROR", ""}},
       "FRAME_SIZE_ERROR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PeerFolder folder;
    ScriptedPeer peer(folder, kFrames + c.script);
    REQUIRE_PEER(peer);
    ASSERT_NO_FATAL_FAILURE(ResetEngine());
    engine.KeepAlive = 1;
    for (const Request& r : c.requests) {
      const time_t started = time(nullptr);
      EXPECT_EQ(engine.Get(Url(peer, "/x").c_str()), r.result) << engine.lastErrorText.CStr();
      EXPECT_LT(time(nullptr) - started, 5);
      if (r.result != 0) {
        EXPECT_EQ(std::string(engine.lastErrorText.CStr()).rfind(r.text, 0), 0u) << engine.lastErrorText.CStr();
      }
      EXPECT_EQ(Body(), r.body);
    }
    const std::string headers = engine.TransferredHeaders.CStr();
    EXPECT_EQ(std::string(engine.Http2.lastErrorText.CStr()).rfind(c.connectionText, 0), 0u)
        << engine.Http2.lastErrorText.CStr();
    const std::string log = peer.Log();
    EXPECT_EQ(log.find("SCRIPT"), std::string::npos) << log;
    if (std::string(c.name) == "hostile") {
      EXPECT_NE(log.find("F 6 1 0 6162636465666768\n"), std::string::npos) << log;
    }
    if (std::string(c.name) == "stray") {
      EXPECT_NE(headers.find("x-evil: 1"), std::string::npos);
    }
    if (std::string(c.name) == "oversized") {
      EXPECT_NE(log.find("F 7 0 0 0000000000000006\n"), std::string::npos) << log;
    }
  }
}

// Interim answers (1xx but 101) are not the response: a server that answers
// 100 (Continue), or 103 with fields, and only then reads the body gets the
// whole upload, past the 65535 bytes of its first window, and the final
// answer is the response, with no trace of the interim ones in its status,
// events or fields. The peer echoes the body it read.
TEST_F(Http2Peer, InterimAnswersAreNotTheResponse) {
  struct Case {
    const char* name;
    const char* interims;  // Python list of the interim header blocks
    int bytes;             // the body, 0 for a GET
    bool file;             // sent as AttachedFile instead of PostData
  };
  const Case cases[] = {
      {"100 before a 1 MB PostData", "[[(':status', '100')]]", 1 << 20, false},
      {"100 before a 1 MB AttachedFile", "[[(':status', '100')]]", 1 << 20, true},
      {"100 before a 20 kB body", "[[(':status', '100')]]", 20000, false},
      {"103 with fields, then 100", "[[(':status', '103'), ('link', '</s.css>; rel=preload')], [(':status', '100')]]",
       300000, true},
      {"103 before a GET's answer", "[[(':status', '103'), ('link', '</s.css>; rel=preload')]]", 0, false},
  };
  struct StatusEvents : HttpEventInterface {
    void Status(const char*, int32_t code, const char*) override { codes.push_back(code); }
    std::vector<int> codes;
  } events;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PeerFolder folder;
    ScriptedPeer peer(folder, kFrames + "interims = " + c.interims + R"PY(
h = preface()
for b in interims:
    c.sendall(frame(1, 4, 1, block(b)))
body = b""
end = h[1] & 1
while not end:
    f = read_frame()
    if f[0] == 0:
        body += f[3]
        end = f[1] & 1
        if f[3]:
            c.sendall(frame(8, 0, 0, struct.pack(">I", len(f[3]))) + frame(8, 0, 1, struct.pack(">I", len(f[3]))))
log("read %d" % len(body))
out = frame(1, 4, 1, block([(":status", "201")]))
for at in range(0, len(body), 16384):
    out += frame(0, 0, 1, body[at:at + 16384])
c.sendall(out + frame(0, 1, 1, b"."))
until(3)
)PY");
    REQUIRE_PEER(peer);
    ASSERT_NO_FATAL_FAILURE(ResetEngine());
    engine.httpEvents = &events;
    events.codes.clear();
    std::string upload(static_cast<size_t>(c.bytes), 0);
    for (size_t i = 0; i < upload.size(); ++i) upload[i] = static_cast<char>((i * 131 + i / 7919) & 0xFF);
    engine.SetOtherHeaders("Expect: 100-continue");
    engine.PostData.Clear();
    if (c.file) {
      std::ofstream(folder.File("upload.bin"), std::ios::binary) << upload;
      ASSERT_EQ(engine.SetAttachedFile(folder.File("upload.bin").c_str()), 0);
    } else {
      engine.PostData.Assign(upload.data(), static_cast<int>(upload.size()));
    }
    const std::string url = Url(peer, "/up");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(c.bytes > 0 ? engine.Post(url.c_str()) : engine.Get(url.c_str()), 0) << engine.lastErrorText.CStr();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(engine.StatusCode, 201);
    EXPECT_STREQ(engine.StatusLine.CStr(), "HTTP/2.0 201 Created");
    EXPECT_EQ(events.codes, std::vector<int>{201});
    EXPECT_STREQ(engine.TransferredHeaders.CStr(), ":status: 201\r\n");
    EXPECT_STREQ(engine.GetHeader("link"), "");
    EXPECT_TRUE(Body() == upload + ".") << Body().size();
    const std::string log = peer.Log();
    EXPECT_NE(log.find("read " + std::to_string(c.bytes) + "\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("SCRIPT"), std::string::npos) << log;
    engine.SetAttachedFile("");
    engine.httpEvents = nullptr;
  }
}

// Flow control of an upload: a SETTINGS_INITIAL_WINDOW_SIZE that shrinks
// the open stream's window moves it by the change (RFC 7540 6.9.2), so the
// client never sends more than the peer allowed.
TEST_F(Http2Peer, UploadKeepsToShrunkenStreamWindow) {
  PeerFolder folder;
  ScriptedPeer peer(folder, kFrames + R"PY(
preface()
got = 0
while got < 49152:
    f = read_frame()
    if f[0] == 0:
        got += len(f[3])
# The stream's window is now 16383; the new initial size takes 49151 off
# it, the update adds 49152: 16384 more bytes may come.
c.sendall(frame(4, 0, 0, struct.pack(">HI", 4, 16384)) + frame(8, 0, 1, struct.pack(">I", 49152)) +
          frame(8, 0, 0, struct.pack(">I", 1 << 20)))
allowed = got + 16384
c.settimeout(0.5)
try:
    while True:
        f = read_frame()
        if f[0] == 0:
            got += len(f[3])
except socket.timeout:
    pass
log("stalled at %d, allowed %d" % (got, allowed))
c.settimeout(10)
c.sendall(frame(8, 0, 1, struct.pack(">I", 1 << 20)))
end = False
while not end:
    f = read_frame()
    if f[0] == 0:
        got += len(f[3])
        end = f[1] & 1
log("received %d" % got)
answer(1, "200", b"stored")
until(3)
)PY");
  REQUIRE_PEER(peer);
  std::string body(100000, 'b');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
  engine.PostData.Assign(body.data(), static_cast<int>(body.size()));
  ASSERT_EQ(engine.Post(Url(peer, "/up").c_str()), 0) << engine.lastErrorText.CStr();
  EXPECT_EQ(Body(), "stored");
  const std::string log = peer.Log();
  EXPECT_NE(log.find("stalled at 65536, allowed 65536\nreceived 100000\n"), std::string::npos) << log;
}

// Keepalive PINGs: set while the connection is open, they go out from the
// engine's wait steps once a second passes without traffic; their payload
// is the millisecond clock as eight upper-case hexadecimal digits.
TEST_F(Http2Peer, KeepalivePingsWhileTheResponseIsSlow) {
  PeerFolder folder;
  ScriptedPeer peer(folder, kFrames + R"PY(
preface()
answer(1, "200", b"first")
until(3)
until(1)
c.settimeout(0.2)
pings = []
end = time.time() + 2.6
while time.time() < end:
    try:
        f = read_frame()
        if f[0] == 6:
            pings.append(f[3])
    except socket.timeout:
        pass
c.settimeout(10)
log("pings %d %s" % (len(pings), all(len(p) == 8 and all(ch in b"0123456789ABCDEF" for ch in p) for p in pings)))
answer(3, "200", b"late")
until(3)
)PY");
  REQUIRE_PEER(peer);
  engine.KeepAlive = 1;
  ASSERT_EQ(engine.Get(Url(peer, "/a").c_str()), 0) << engine.lastErrorText.CStr();
  engine.Http2.KeepaliveInterval = 1;
  ASSERT_EQ(engine.Get(Url(peer, "/b").c_str()), 0) << engine.lastErrorText.CStr();
  EXPECT_EQ(Body(), "late");
  const std::string log = peer.Log();
  const size_t at = log.find("pings ");
  ASSERT_NE(at, std::string::npos) << log;
  const int pings = std::atoi(log.c_str() + at + 6);
  EXPECT_GE(pings, 2) << log;
  EXPECT_LE(pings, 3) << log;
  EXPECT_NE(log.find(" True\n", at), std::string::npos) << log;
}

// ---- nginx with http2 over TLS ------------------------------------------------------

class Http2Nginx : public Http2Peer {
 protected:
  void SetUp() override {
    Http2Peer::SetUp();
    if (IsSkipped()) return;
    engine.Http2PriorKnowledge = 0;
    if (!folder_.ok()) GTEST_SKIP() << "openssl could not make a certificate";
    if (access("/usr/sbin/nginx", X_OK) != 0) GTEST_SKIP() << "nginx is not installed";
    port_ = net_test::ClosedLoopbackPort();
    const std::string d = folder_.Path();
    mkdir((d + "/files").c_str(), 0755);
    std::string big(3 << 20, 0);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7 + i / 4096) & 0xFF);
    std::ofstream(d + "/files/big.bin", std::ios::binary) << big;
    big_ = big;
    std::ofstream(folder_.File("nginx.conf"))
        << "daemon off;\nmaster_process off;\nworker_processes 1;\npid " << d << "/nginx.pid;\nerror_log " << d
        << "/error.log;\nevents { worker_connections 16; }\nhttp {\n"
        << "  log_format raw '$request|$status|$content_length|$connection';\n  access_log " << d
        << "/access.log raw;\n"
        << "  client_body_temp_path " << d << "/body;\n  proxy_temp_path " << d << "/proxy;\n"
        << "  fastcgi_temp_path " << d << "/fastcgi;\n  uwsgi_temp_path " << d << "/uwsgi;\n"
        << "  scgi_temp_path " << d << "/scgi;\n  large_client_header_buffers 8 64k;\n"
        << "  server {\n    listen 127.0.0.1:" << port_ << " ssl http2;\n"
        << "    ssl_certificate " << folder_.File("cert.pem") << ";\n    ssl_certificate_key "
        << folder_.File("key.pem") << ";\n"
        << "    location /files/ { root " << d << "; dav_methods PUT; client_max_body_size 10m; }\n"
        << "    location / { default_type text/plain; return 200 \"hello over h2\\n\"; }\n  }\n}\n";
    if (!nginx_.Start({"/usr/sbin/nginx", "-p", d, "-e", d + "/error.log", "-c", folder_.File("nginx.conf")},
                      folder_.File("nginx.out")) ||
        !nginx_.WaitUntilAccepts({port_})) {
      GTEST_SKIP() << "nginx did not start: " << nginx_.Why() << "; error.log: " << folder_.Read("error.log");
    }
    const std::string pem = folder_.Read("cert.pem");
    engine.SetSslAcceptServerCertEncoded(pem.data(), static_cast<int>(pem.size()));
  }
  std::string Url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port_) + path; }
  // The access log's lines (request|status|length|connection), waiting up
  // to 2 s for count of them.
  std::vector<std::string> Logged(size_t count) {
    std::string log;
    for (int i = 0; i < 100; ++i, usleep(20000)) {
      log = folder_.Read("access.log");
      if (static_cast<size_t>(std::count(log.begin(), log.end(), '\n')) >= count) break;
    }
    std::vector<std::string> lines;
    for (size_t at = 0; at < log.size();) {
      const size_t end = log.find('\n', at);
      lines.push_back(log.substr(at, end - at));
      at = end == std::string::npos ? log.size() : end + 1;
    }
    return lines;
  }
  PeerFolder folder_;
  PeerProcess nginx_;
  int port_ = 0;
  std::string big_;
};

// GET, a 3 MiB download (stream and connection windows refilled), a 1 MiB
// PUT (the peer's 65535 window makes the upload wait for its updates) read
// back, and a 404, all on one kept connection over ALPN h2.
TEST_F(Http2Nginx, GetDownloadPutAnd404OnOneConnection) {
  engine.KeepAlive = 1;
  ASSERT_EQ(engine.Get(Url("/hello").c_str()), 0) << engine.lastErrorText.CStr() << folder_.Read("error.log");
  EXPECT_STREQ(engine.NegotiatedVersion.CStr(), "2.0");
  EXPECT_EQ(Body(), "hello over h2\n");
  EXPECT_STREQ(engine.StatusLine.CStr(), "HTTP/2.0 200 OK");
  ASSERT_EQ(engine.Get(Url("/files/big.bin").c_str()), 0) << engine.lastErrorText.CStr();
  EXPECT_EQ(engine.TransferredData.Length(), static_cast<int>(big_.size()));
  EXPECT_TRUE(Body() == big_);
  std::string up(1 << 20, 0);
  for (size_t i = 0; i < up.size(); ++i) up[i] = static_cast<char>('A' + (i * 13) % 57);
  engine.PostData.Assign(up.data(), static_cast<int>(up.size()));
  ASSERT_EQ(engine.Put(Url("/files/up.bin").c_str()), 0) << engine.lastErrorText.CStr() << folder_.Read("error.log");
  EXPECT_EQ(engine.StatusCode, 201);
  engine.PostData.Clear();
  ASSERT_EQ(engine.Get(Url("/files/up.bin").c_str()), 0) << engine.lastErrorText.CStr();
  EXPECT_TRUE(Body() == up);
  EXPECT_EQ(engine.Get(Url("/files/none").c_str()), kHttpProtocolError);
  EXPECT_EQ(engine.StatusCode, 404);
  EXPECT_EQ(engine.Http2.NextStreamId, 11);
  // One connection number for all five requests, each over HTTP/2.0.
  const std::vector<std::string> lines = Logged(5);
  ASSERT_EQ(lines.size(), 5u);
  const std::string connection = lines[0].substr(lines[0].find("|200|") + 5);
  EXPECT_EQ(lines[0], "GET /hello HTTP/2.0|200|" + connection);
  EXPECT_EQ(lines[1], "GET /files/big.bin HTTP/2.0|200|" + connection);
  EXPECT_EQ(lines[2].rfind("PUT /files/up.bin HTTP/2.0|201|", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3], "GET /files/up.bin HTTP/2.0|200|" + connection);
  EXPECT_EQ(lines[4], "GET /files/none HTTP/2.0|404|" + connection);
}

// A header list past the peer's limit fails that request alone, before the
// encoder sees it; one past the frame size goes out in CONTINUATION frames;
// the requests around them run on the one connection, whose compression
// state nginx keeps reading.
TEST_F(Http2Nginx, LargeHeaderBlocksFailAloneOrGoOutInContinuations) {
  engine.KeepAlive = 1;
  auto field = [](char name, size_t length) {
    std::string value(length, ' ');
    for (size_t i = 0; i < length; ++i) value[i] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"[(i * 7 + i / 62) % 62];
    return std::string("X-") + name + ": " + value + "\r\n";
  };
  ASSERT_EQ(engine.Get(Url("/first").c_str()), 0) << engine.lastErrorText.CStr() << folder_.Read("error.log");
  engine.SetOtherHeaders(field('a', 40000).c_str());
  EXPECT_EQ(engine.Get(Url("/refused").c_str()), kHttpProtocolError);
  EXPECT_NE(std::string(engine.lastErrorText.CStr()).find("is above the peer's limit of 32768 bytes."), std::string::npos)
      << engine.lastErrorText.CStr();
  std::string several;
  for (char name = 'a'; name < 'h'; ++name) several += field(name, 4000);
  engine.SetOtherHeaders(several.c_str());
  ASSERT_EQ(engine.Get(Url("/continued").c_str()), 0) << engine.lastErrorText.CStr() << folder_.Read("error.log");
  EXPECT_EQ(Body(), "hello over h2\n");
  engine.SetOtherHeaders("");
  ASSERT_EQ(engine.Get(Url("/after").c_str()), 0) << engine.lastErrorText.CStr() << folder_.Read("error.log");
  const std::vector<std::string> lines = Logged(3);
  ASSERT_EQ(lines.size(), 3u);
  const std::string connection = lines[0].substr(lines[0].find("|200|") + 5);
  EXPECT_EQ(lines[0], "GET /first HTTP/2.0|200|" + connection);
  EXPECT_EQ(lines[1], "GET /continued HTTP/2.0|200|" + connection);
  EXPECT_EQ(lines[2], "GET /after HTTP/2.0|200|" + connection);
}

// Without KeepAlive every request runs on a connection of its own, on
// stream 1 after its own preface.
TEST_F(Http2Nginx, WithoutKeepAliveEachRequestConnectsAgain) {
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(engine.Get(Url("/hello").c_str()), 0) << engine.lastErrorText.CStr();
    EXPECT_EQ(Body(), "hello over h2\n");
    EXPECT_EQ(engine.Http2.NextStreamId, 1);
  }
  const std::vector<std::string> lines = Logged(2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].substr(lines[0].rfind('|')), lines[1].substr(lines[1].rfind('|')));
}

// ---- nghttpd ---------------------------------------------------------------------------

// nghttpd over TLS (ALPN h2) and over plain TCP (prior knowledge), with a
// zero header table, 16383-byte windows, padded frames and a push it must
// not make: per server a GET of 200 kB, a POST of 150 kB echoed back
// (--echo-upload) and a second GET, on one kept connection.
TEST_F(Http2Peer, NghttpdVariants) {
  if (access("/usr/sbin/nghttpd", X_OK) != 0) GTEST_SKIP() << "nghttpd (nghttp2-server) is not installed";
  PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  const std::string d = folder.Path();
  mkdir((d + "/docs").c_str(), 0755);
  std::string file(200000, 0);
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>('0' + (i * 31 + i / 1000) % 75);
  std::ofstream(d + "/docs/a.txt") << file;
  std::ofstream(d + "/docs/b.txt") << "pushed";
  std::string upload(150000, 0);
  for (size_t i = 0; i < upload.size(); ++i) upload[i] = static_cast<char>('a' + (i * 7) % 26);
  struct Case {
    const char* name;
    bool tls;
    std::vector<std::string> options;
  };
  const Case cases[] = {
      {"tls", true, {}},
      {"no-tls", false, {"--no-tls"}},
      {"header-table-size 0", true, {"--header-table-size=0"}},
      {"window-bits 14", true, {"--window-bits=14", "--connection-window-bits=14"}},
      {"padding", false, {"--no-tls", "--padding=255"}},
      {"push", true, {"--push=/a.txt=/b.txt"}},
  };
  const std::string pem = folder.Read("cert.pem");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int port = net_test::ClosedLoopbackPort();
    std::vector<std::string> argv = {"/usr/sbin/nghttpd", "-a", "127.0.0.1", "-d", d + "/docs", "--echo-upload"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    argv.push_back(std::to_string(port));
    if (c.tls) {
      argv.push_back(folder.File("key.pem"));
      argv.push_back(folder.File("cert.pem"));
    }
    PeerProcess server;
    if (!server.Start(argv, folder.File("nghttpd.out")) || !server.WaitUntilAccepts({port})) {
      ADD_FAILURE() << "nghttpd did not start: " << server.Why();
      continue;
    }
    ASSERT_TRUE(engine.Reset());
    engine.SetTimeout(10, true);
    engine.pauseAfterReply = false;
    ASSERT_EQ(engine.SetHttpVersion("2.0"), 0);
    engine.Http2PriorKnowledge = c.tls ? 0 : 1;
    engine.SetSslAcceptServerCertEncoded(pem.data(), static_cast<int>(pem.size()));
    engine.KeepAlive = 1;
    const std::string url = std::string(c.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port) + "/a.txt";
    const time_t started = time(nullptr);
    ASSERT_EQ(engine.Get(url.c_str()), 0) << engine.lastErrorText.CStr();
    EXPECT_STREQ(engine.NegotiatedVersion.CStr(), "2.0");
    EXPECT_TRUE(Body() == file) << Body().size();
    engine.PostData.Assign(upload.data(), static_cast<int>(upload.size()));
    ASSERT_EQ(engine.Post(url.c_str()), 0) << engine.lastErrorText.CStr();
    EXPECT_TRUE(Body() == upload) << Body().size();
    engine.PostData.Clear();
    ASSERT_EQ(engine.Get(url.c_str()), 0) << engine.lastErrorText.CStr();
    EXPECT_TRUE(Body() == file);
    EXPECT_EQ(engine.Http2.NextStreamId, 7);
    EXPECT_LT(time(nullptr) - started, 5);
  }
}

// With Nagle (the default) HTTP/2 keeps pace with TcpNoDelay against
// nghttpd (prior knowledge): 50 GETs on one connection, whose HEADERS would
// wait behind the RST_STREAM of the stream before for the server's delayed
// acknowledgement, and a 4 MB POST, whose writes stop at each of nghttpd's
// 64 KiB windows: what the client wrote leaves before it waits.
TEST_F(Http2Peer, NghttpdWithNagleKeepsPaceWithTcpNoDelay) {
  if (access("/usr/sbin/nghttpd", X_OK) != 0) GTEST_SKIP() << "nghttpd (nghttp2-server) is not installed";
  PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  mkdir((folder.Path() + "/docs").c_str(), 0755);
  std::ofstream(folder.Path() + "/docs/a.txt") << "small";
  const int port = net_test::ClosedLoopbackPort();
  PeerProcess server;
  ASSERT_TRUE(server.Start({"/usr/sbin/nghttpd", "-a", "127.0.0.1", "-d", folder.Path() + "/docs", "--no-tls",
                            std::to_string(port)},
                           folder.File("nghttpd.out")) &&
              server.WaitUntilAccepts({port}))
      << server.Why();
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/a.txt";
  const std::string upload(4 << 20, 'u');
  // The seconds of the GETs and of the POST on a fresh engine.
  auto rounds = [&](bool noDelay) -> std::pair<double, double> {
    ResetEngine();
    engine.KeepAlive = 1;
    const char* answer = nullptr;
    if (noDelay) {
      EXPECT_EQ(engine.Configure("TcpNoDelay=true", answer), 0);
    }
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 50; ++i) EXPECT_EQ(engine.Get(url.c_str()), 0) << engine.lastErrorText.CStr();
    const double gets = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    engine.PostData.Assign(upload.data(), static_cast<int>(upload.size()));
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(engine.Post(url.c_str()), 0) << engine.lastErrorText.CStr();
    const double post = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    engine.PostData.Clear();
    return {gets, post};
  };
  const auto fast = rounds(true);
  const auto plain = rounds(false);
  // 40 ms per request or per window would be 2 s and 2.5 s.
  EXPECT_LT(plain.first, 3 * fast.first + 0.25) << "TcpNoDelay " << fast.first << " s, default " << plain.first << " s";
  EXPECT_LT(plain.second, 3 * fast.second + 0.25) << "TcpNoDelay " << fast.second << " s, default " << plain.second
                                                  << " s";
  std::printf("50 GETs: default %.3f s, TcpNoDelay %.3f s; 4 MB POST: default %.3f s, TcpNoDelay %.3f s\n",
              plain.first, fast.first, plain.second, fast.second);
}

// ---- apache2 with mod_http2 ---------------------------------------------------------

// apache2 (mpm_event, mod_ssl, mod_http2, "Protocols h2") over TLS with
// ALPN h2, serving htdocs and taking PUTs into htdocs/up (mod_dav_fs).
class Http2Apache : public Http2Peer {
 protected:
  void SetUp() override {
    Http2Peer::SetUp();
    if (IsSkipped()) return;
    const std::string m = "/usr/lib/apache2/modules/";
    for (const char* module : {"mod_http2.so", "mod_ssl.so", "mod_dav.so", "mod_dav_fs.so"}) {
      if (access("/usr/sbin/apache2", X_OK) != 0 || access((m + module).c_str(), R_OK) != 0) {
        GTEST_SKIP() << "apache2 with " << module << " is not installed";
      }
    }
    if (!folder_.ok()) GTEST_SKIP() << "openssl could not make a certificate";
    const std::string d = folder_.Path();
    mkdir((d + "/htdocs").c_str(), 0755);
    mkdir((d + "/htdocs/up").c_str(), 0777);
    chmod((d + "/htdocs/up").c_str(), 0777);
    mkdir((d + "/lock").c_str(), 0777);
    chmod((d + "/lock").c_str(), 0777);
    port_ = net_test::ClosedLoopbackPort();
    std::ofstream(d + "/httpd.conf")
        << "ServerRoot " << d << "\nServerName 127.0.0.1\nListen 127.0.0.1:" << port_ << "\nPidFile " << d
        << "/httpd.pid\nDefaultRuntimeDir " << d << "\nErrorLog " << d << "/error.log\nLogLevel warn\n"
        << "LoadModule mpm_event_module " << m << "mod_mpm_event.so\n"
        << "LoadModule authz_core_module " << m << "mod_authz_core.so\n"
        << "LoadModule ssl_module " << m << "mod_ssl.so\n"
        << "LoadModule http2_module " << m << "mod_http2.so\n"
        << "LoadModule dav_module " << m << "mod_dav.so\n"
        << "LoadModule dav_fs_module " << m << "mod_dav_fs.so\n"
        << "User nobody\nGroup nogroup\nProtocols h2 http/1.1\n"
        << "SSLEngine on\nSSLCertificateFile " << folder_.File("cert.pem") << "\nSSLCertificateKeyFile "
        << folder_.File("key.pem") << "\n"
        << "LogFormat \"%r|%>s|%{remote}p\" raw\nCustomLog " << d << "/access.log raw\n"
        << "DocumentRoot " << d << "/htdocs\nDavLockDB " << d << "/lock/DavLock\n"
        << "<Directory " << d << "/htdocs/up>\n  Dav On\n</Directory>\n";
    std::system(("chmod -R a+rX " + d).c_str());
    if (!apache_.Start({"/usr/sbin/apache2", "-X", "-f", d + "/httpd.conf"}, d + "/apache.out") ||
        !apache_.WaitUntilAccepts({port_})) {
      GTEST_SKIP() << "apache2 did not start: " << apache_.Why() << "; error.log: " << folder_.Read("error.log");
    }
    engine.Http2PriorKnowledge = 0;
    const std::string pem = folder_.Read("cert.pem");
    engine.SetSslAcceptServerCertEncoded(pem.data(), static_cast<int>(pem.size()));
    engine.KeepAlive = 1;
  }
  std::string Url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port_) + path; }
  PeerFolder folder_;
  PeerProcess apache_;
  int port_ = 0;
};

// Two GETs and a 404 on one kept connection, each logged as HTTP/2.0.
TEST_F(Http2Apache, GetsOverH2) {
  std::string file(120000, 0);
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>('A' + (i * 3 + i / 999) % 50);
  std::ofstream(folder_.Path() + "/htdocs/a.txt") << file;
  chmod((folder_.Path() + "/htdocs/a.txt").c_str(), 0644);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(engine.Get(Url("/a.txt").c_str()), 0) << engine.lastErrorText.CStr() << folder_.Read("error.log");
    EXPECT_STREQ(engine.NegotiatedVersion.CStr(), "2.0");
    EXPECT_TRUE(Body() == file) << Body().size();
  }
  EXPECT_EQ(engine.Get(Url("/none").c_str()), kHttpProtocolError);
  EXPECT_STREQ(engine.StatusLine.CStr(), "HTTP/2.0 404 Not Found");
  std::string log;
  for (int i = 0; i < 100 && std::count(log.begin(), log.end(), '\n') < 3; ++i, usleep(20000)) {
    log = folder_.Read("access.log");
  }
  const std::string client = log.substr(log.rfind('|') + 1);
  EXPECT_EQ(log, "GET /a.txt HTTP/2.0|200|" + client.substr(0, client.size() - 1) + "\nGET /a.txt HTTP/2.0|200|" +
                     client.substr(0, client.size() - 1) + "\nGET /none HTTP/2.0|404|" + client);
}

// PUTs with "Expect: 100-continue": apache answers 100 (Continue) when
// mod_dav_fs starts to read the body, long after the client's first 65535
// bytes have spent the stream's window. The uploads go on past it and
// arrive byte for byte, and the final answer (201 Created, 204 No Content
// for a file replaced) is the response; all on one kept connection.
TEST_F(Http2Apache, UploadsWithExpectContinueArriveWhole) {
  struct Case {
    const char* name;
    int bytes;
    bool file;  // AttachedFile, else PostData
    int status;
  };
  const Case cases[] = {
      {"1 MB from PostData", 1 << 20, false, 201},
      {"1 MB from an AttachedFile", 1 << 20, true, 204},
      {"10 MB from an AttachedFile", 10 << 20, true, 204},
  };
  engine.SetOtherHeaders("Expect: 100-continue");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string upload(static_cast<size_t>(c.bytes), 0);
    for (size_t i = 0; i < upload.size(); ++i) upload[i] = static_cast<char>((i * 131 + i / 7919 + c.bytes) & 0xFF);
    engine.PostData.Clear();
    engine.SetAttachedFile("");
    if (c.file) {
      std::ofstream(folder_.File("upload.bin"), std::ios::binary) << upload;
      ASSERT_EQ(engine.SetAttachedFile(folder_.File("upload.bin").c_str()), 0);
    } else {
      engine.PostData.Assign(upload.data(), static_cast<int>(upload.size()));
    }
    ASSERT_EQ(engine.Put(Url("/up/file.bin").c_str()), 0) << engine.lastErrorText.CStr() << folder_.Read("error.log");
    EXPECT_EQ(engine.StatusCode, c.status);
    EXPECT_TRUE(folder_.Read("htdocs/up/file.bin") == upload) << folder_.Read("htdocs/up/file.bin").size();
  }
  engine.SetAttachedFile("");
  EXPECT_EQ(engine.Http2.NextStreamId, 7);
}

}  // namespace
}  // namespace velquor

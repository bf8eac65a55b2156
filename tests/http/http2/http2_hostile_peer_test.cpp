// The HTTP/2 client against a scripted peer (http2_frame_peer.h) that breaks
// what the client must hold it to: header blocks past the bound the client
// announces, SETTINGS and WINDOW_UPDATE values outside their ranges, a push
// promise, DATA past the windows the client opened (also while the client's
// upload waits for a peer that does not read), frames that do not parse or
// sit on the wrong stream, header blocks that do not decode, a connection
// closed while an upload waits for a window, and bodies that end without
// END_STREAM or run past their Content-Length (over TLS, with and without
// close_notify).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "http/engine/http_client_engine.h"
#include "http/http2/http2_frame_peer.h"
#include "net/client/scripted_peer.h"
#include "test_util.h"

namespace velquor {
namespace {

using http2_test::Http2Peer;
using http2_test::kFrames;
using peer_test::PeerFolder;
using peer_test::ScriptedPeer;

// Script helpers beside kFrames:
//   blocks(block, stream, flags): the block as HEADERS and CONTINUATION
//     frames of 16384 bytes, END_HEADERS on the last, flags on the HEADERS
//   quietly(data): sends data, as far as the client still reads
const std::string kHostileFrames = kFrames + R"PY(
def blocks(b, s, flags=0):
    out = frame(1, flags | (4 if len(b) <= 16384 else 0), s, b[:16384])
    for at in range(16384, len(b), 16384):
        out += frame(9, 4 if at + 16384 >= len(b) else 0, s, b[at:at + 16384])
    return out
def quietly(data):
    try:
        c.sendall(data)
    except OSError:
        pass
)PY";

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Header blocks are bounded as the client announces in its SETTINGS
// (MAX_HEADER_LIST_SIZE 1 MiB), by what they decode to and by their bytes
// on the wire, frame headers included; a peer past it ends the connection
// (GOAWAY ENHANCE_YOUR_CALM) and the request fails at once, holding no more
// than the bound.
TEST_F(Http2Peer, HeaderBlocksPastTheBoundEndTheConnection) {
  struct Case {
    const char* name;
    const char* script;
    int result;
  };
  const Case cases[] = {
      // 800 kB of fields across CONTINUATION frames stay within the bound
      // (written without Huffman codes, which take Python seconds).
      {"within the bound",
       "preface()\n"
       "fields = [(':status', '200')] + [('x-%d' % i, 'v' * 40000) for i in range(20)]\n"
       "c.sendall(blocks(enc.encode(fields, huffman=False), 1) +\n"
       "          frame(0, 1, 1, b'ok'))\n"
       "until(3)\n",
       0},
      // A 4 kB entry referenced 20000 times: 24 kB on the wire, 80 MB
      // decoded.
      {"indexes of a long entry",
       "preface()\n"
       "b = block([(':status', '200'), ('x-long', 'a' * 4000)])\n"
       "quietly(blocks(b + b'\\xbe' * 20000, 1) + frame(0, 1, 1, b'ok'))\n"
       "until(7)\n",
       kHttpProtocolError},
      // CONTINUATION frames that never end the block.
      {"endless continuation",
       "preface()\n"
       "quietly(frame(1, 0, 1, block([(':status', '200')])) + b''.join(frame(9, 0, 1, b'\\x40' * 16384) for i in "
       "range(100)))\n"
       "until(7)\n",
       kHttpProtocolError},
      // Empty CONTINUATION frames that never end the block: 1.8 MB of
      // frame headers and no field.
      {"endless empty continuation",
       "preface()\n"
       "quietly(frame(1, 0, 1, block([(':status', '200')])) + frame(9, 0, 1, b'') * 200000)\n"
       "until(7)\n",
       kHttpProtocolError},
      // Blocks of 15 kB each, one after the other on one stream.
      {"many blocks of one stream",
       "preface()\n"
       "quietly(frame(1, 4, 1, block([(':status', '200')])) +\n"
       "        b''.join(frame(1, 4, 1, enc.encode([('x-t', 'v' * 15000)], huffman=False)) for i in range(80)) +\n"
       "        frame(0, 1, 1, b'ok'))\n"
       "until(7)\n",
       kHttpProtocolError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PeerFolder folder;
    ScriptedPeer peer(folder, kHostileFrames + c.script);
    REQUIRE_PEER(peer);
    ASSERT_NO_FATAL_FAILURE(ResetEngine());
    engine.KeepAlive = 1;
    const auto start = std::chrono::steady_clock::now();
    int result = -1;
    const long grown = test_util::PeakResidentGrowthKib([&] { result = engine.Get(Url(peer, "/h").c_str()); });
    EXPECT_LT(SecondsSince(start), 5);
    EXPECT_EQ(result, c.result) << engine.lastErrorText.CStr();
    const std::string log = peer.Log();
    if (c.result == 0) {
      EXPECT_EQ(Body(), "ok");
      EXPECT_NE(std::string(engine.TransferredHeaders.CStr()).find("x-19: " + std::string(40000, 'v')),
                std::string::npos);
    } else {
      EXPECT_STREQ(engine.lastErrorText.CStr(), "The response header block is too large.");
      EXPECT_NE(log.find("F 7 0 0 000000000000000b\n"), std::string::npos) << log;
      EXPECT_LE(engine.TransferredHeaders.Length(), Http2Connection::kMaxHeaderListSize);
      if (test_util::kResidentSizesMeasure) {
        EXPECT_LT(grown, 32 << 10) << "KiB";
      }
    }
    EXPECT_EQ(log.find("SCRIPT"), std::string::npos) << log;
  }
}

// What RFC 9113 makes a connection error ends the connection at once with
// GOAWAY and the error's code, and the request with 151, within a few
// seconds (the Timeout is 10 s): SETTINGS values outside their ranges
// (6.5.2), a window pushed past 2^31 - 1 (6.9.1), a push promise after the
// client's ENABLE_PUSH 0 (8.4), DATA past the window the client opened
// (6.9.1), a header block that does not decode, a table size update above
// the size the client announced included (4.3), frames on stream 0 that
// belong to a stream or on a stream that belong to stream 0 (6.1 to 6.10),
// padding past its frame (6.1, 6.2), frames of the wrong size (4.2) and a
// CONTINUATION with no header block open (6.10). A stream's window pushed
// past 2^31 - 1 resets that stream alone, with that reason as the text
// whatever came after it (the response's frames, the upload's next DATA),
// and the next request runs on the same connection; so do the other errors
// RFC 9113 makes a stream's: a malformed field (8.2.1), a WINDOW_UPDATE of 0
// (6.9) and a PRIORITY of the wrong size (6.3). An upload that waits
// for a window the peer keeps at 0 ends as soon as the peer closes the
// connection, not at the timeout.
TEST_F(Http2Peer, ConnectionErrorsEndTheCallAtOnce) {
  struct Case {
    const char* name;
    const char* script;
    int localWindow;  // HTTP2LocalWindowSize, 0 for the default
    int body;         // bytes of PostData, 0 for a GET
    const char* text;  // the error text begins so
    const char* sent;  // the frame of the client that says why
    bool again;        // a second GET runs on the same connection (the
                       // peer then waits for the reset and answers it)
  };
  const std::string again = "until(3)\nuntil(1)\nanswer(3, '200', b'again')\nuntil(3)\n";
  const Case cases[] = {
      {"initial window size 2^31",
       "preface()\n"
       "quietly(frame(4, 0, 0, struct.pack('>HI', 4, 1 << 31)))\n"
       "until(7)\n",
       0, 0, "FLOW_CONTROL_ERROR: Receive Settings Frame with SETTINGS_INITIAL_WINDOW_SIZE 2147483648, above",
       "F 7 0 0 0000000000000003", false},
      {"max frame size 100",
       "preface()\n"
       "quietly(frame(4, 0, 0, struct.pack('>HI', 5, 100)))\n"
       "until(7)\n",
       0, 0, "PROTOCOL_ERROR: Receive Settings Frame with SETTINGS_MAX_FRAME_SIZE 100, outside",
       "F 7 0 0 0000000000000001", false},
      {"connection window past 2^31 - 1",
       "preface()\n"
       "quietly(frame(8, 0, 0, struct.pack('>I', 0x7fffffff)))\n"
       "until(7)\n",
       0, 0, "FLOW_CONTROL_ERROR: Receive WindowUpdate Frame that takes the connection's send window to 2147549182",
       "F 7 0 0 0000000000000003", false},
      {"stream window past 2^31 - 1",
       "preface()\n"
       "c.sendall(frame(8, 0, 1, struct.pack('>I', 0x7fffffff)) + frame(1, 4, 1, block([(':status', '200')])) +\n"
       "          frame(0, 1, 1, b'late'))\n",
       0, 0, "FLOW_CONTROL_ERROR: Receive WindowUpdate Frame that takes the stream's send window to 2147549182",
       "F 3 0 1 00000003", true},
      // Two updates of 2^30 take the window past 2^31 - 1 however much of
      // it the upload has spent.
      {"stream window past 2^31 - 1 during an upload",
       "preface()\n"
       "c.sendall(frame(8, 0, 1, struct.pack('>I', 1 << 30)) + frame(8, 0, 1, struct.pack('>I', 1 << 30)))\n",
       0, 100000, "Cannot upload PostData: FLOW_CONTROL_ERROR: Receive WindowUpdate Frame that takes the stream's send",
       "F 3 0 1 00000003", true},
      // Errors of the open stream alone: it is reset with the error's code.
      {"field with a NUL byte",
       "preface()\n"
       "c.sendall(frame(1, 4, 1, block([(':status', '200'), ('x-a', 'a\\x00b')])) + frame(0, 1, 1, b'body'))\n",
       0, 0, "PROTOCOL_ERROR: header field 1 holds a NUL, CR or LF byte.", "F 3 0 1 00000001", true},
      {"window update of 0 on the open stream",
       "preface()\n"
       "c.sendall(frame(8, 0, 1, struct.pack('>I', 0)) + frame(1, 4, 1, block([(':status', '200')])))\n",
       0, 0, "PROTOCOL_ERROR: WINDOW_UPDATE with an increment of 0.", "F 3 0 1 00000001", true},
      {"priority of 4 bytes on the open stream",
       "preface()\n"
       "c.sendall(frame(2, 0, 1, b'\\0\\0\\0\\3'))\n",
       0, 0, "FRAME_SIZE_ERROR: PriorityFrame payload of 4 bytes, not 5.", "F 3 0 1 00000006", true},
      {"table size update above the announced size",
       "preface()\n"
       "quietly(frame(1, 4, 1, b'\\x3f\\xe1\\x3f' + block([(':status', '200')])))\n"
       "until(7)\n",
       0, 0, "COMPRESSION_ERROR: table size update to 8192 above the announced 4096.", "F 7 0 0 0000000000000009",
       false},
      {"header index beyond the table",
       "preface()\n"
       "quietly(frame(1, 4, 1, b'\\xff\\x00'))\n"
       "until(7)\n",
       0, 0, "COMPRESSION_ERROR: header index 127 beyond the table's", "F 7 0 0 0000000000000009", false},
      {"data on stream 0",
       "preface()\n"
       "quietly(frame(0, 0, 0, b'zz'))\n"
       "until(7)\n",
       0, 0, "PROTOCOL_ERROR: Receive Data Frame with StreamIdentifier is 0.", "F 7 0 0 0000000000000001", false},
      {"padding past the data frame",
       "preface()\n"
       "quietly(frame(1, 4, 1, block([(':status', '200')])) + frame(0, 8, 1, b'\\x05ab'))\n"
       "until(7)\n",
       0, 0, "PROTOCOL_ERROR: Receive Data Frame with PadLength 5 more than dataLen -3.", "F 7 0 0 0000000000000001",
       false},
      {"padding past the headers frame",
       "preface()\n"
       "quietly(frame(1, 12, 1, b'\\x09' + block([(':status', '200')])))\n"
       "until(7)\n",
       0, 0, "PROTOCOL_ERROR: Receive HeadersFrame have padLength more than dataLength", "F 7 0 0 0000000000000001",
       false},
      {"reset of stream 0",
       "preface()\n"
       "quietly(frame(3, 0, 0, struct.pack('>I', 2)))\n"
       "until(7)\n",
       0, 0, "PROTOCOL_ERROR: Receive RstStream Frame with StreamIdentifier is 0.", "F 7 0 0 0000000000000001", false},
      {"ping on stream 1",
       "preface()\n"
       "quietly(frame(6, 0, 1, b'abcdefgh'))\n"
       "until(7)\n",
       0, 0, "PROTOCOL_ERROR: Receive Ping Frame with StreamIdentifier is not 0.", "F 7 0 0 0000000000000001", false},
      {"ping of 7 bytes",
       "preface()\n"
       "quietly(frame(6, 0, 0, b'1234567'))\n"
       "until(7)\n",
       0, 0, "FRAME_SIZE_ERROR: PingFrame payload of 7 bytes, not 8.", "F 7 0 0 0000000000000006", false},
      {"settings acknowledgement with a payload",
       "preface()\n"
       "quietly(frame(4, 1, 0, b'123456'))\n"
       "until(7)\n",
       0, 0, "FRAME_SIZE_ERROR: SETTINGS acknowledgement with a payload of 6 bytes.", "F 7 0 0 0000000000000006",
       false},
      {"connection window update of 0",
       "preface()\n"
       "quietly(frame(8, 0, 0, struct.pack('>I', 0)))\n"
       "until(7)\n",
       0, 0, "PROTOCOL_ERROR: WINDOW_UPDATE with an increment of 0.", "F 7 0 0 0000000000000001", false},
      {"continuation with no header block open",
       "preface()\n"
       "quietly(frame(9, 4, 1, block([(':status', '200')])))\n"
       "until(7)\n",
       0, 0, "PROTOCOL_ERROR: CONTINUATION on stream 1 with no header block open.", "F 7 0 0 0000000000000001",
       false},
      {"push promise",
       "preface()\n"
       "quietly(frame(5, 4, 1, struct.pack('>I', 2) + block([(':method', 'GET'), (':scheme', 'http'), "
       "(':path', '/pushed'), (':authority', 'peer')])))\n"
       "until(7)\n",
       0, 0, "PROTOCOL_ERROR: Receive PushPromise Frame, but enable accept PushPromise ia false.",
       "F 7 0 0 0000000000000001", false},
      {"data past the stream window",
       "preface()\n"
       "quietly(frame(4, 1, 0) + frame(1, 4, 1, block([(':status', '200')])) + frame(0, 0, 1, b'x' * 5000))\n"
       "until(7)\n",
       1000, 0, "FLOW_CONTROL_ERROR: Receive Data Frame of 5000 bytes past the stream's flow-control window of 1000",
       "F 7 0 0 0000000000000003", false},
      // The first 65535 bytes go out on the default window, which the
      // SETTINGS then takes back to 0; the peer reads them and closes.
      {"window at 0, then closed",
       "preface()\n"
       "c.sendall(frame(4, 0, 0, struct.pack('>HI', 4, 0)))\n"
       "c.settimeout(0.2)\n"
       "try:\n"
       "    while True:\n"
       "        logf(read_frame())\n"
       "except socket.timeout:\n"
       "    pass\n",
       0, 100000, "Cannot upload PostData: The connection closed while the upload waited for the peer's flow-control",
       "F 0 0 1 16384", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PeerFolder folder;
    ScriptedPeer peer(folder, kHostileFrames + c.script + (c.again ? again : ""));
    REQUIRE_PEER(peer);
    ASSERT_NO_FATAL_FAILURE(ResetEngine());
    engine.KeepAlive = 1;
    engine.Http2.LocalWindowSize = c.localWindow > 0 ? c.localWindow : Http2Connection::kDefaultLocalWindowSize;
    engine.PostData.Assign(std::string(static_cast<size_t>(c.body), 'p').c_str());
    const auto start = std::chrono::steady_clock::now();
    const std::string url = Url(peer, "/c");
    EXPECT_EQ(c.body > 0 ? engine.Post(url.c_str()) : engine.Get(url.c_str()), kHttpProtocolError);
    EXPECT_LT(SecondsSince(start), 3);
    EXPECT_EQ(std::string(engine.lastErrorText.CStr()).rfind(c.text, 0), 0u) << engine.lastErrorText.CStr();
    // The response's frames that came after the reset reach nothing.
    if (std::string(c.name) == "stream window past 2^31 - 1") {
      EXPECT_EQ(engine.StatusCode, 0);
      EXPECT_EQ(Body(), "");
    }
    if (c.again) {
      engine.PostData.Clear();
      ASSERT_EQ(engine.Get(url.c_str()), 0) << engine.lastErrorText.CStr();
      EXPECT_EQ(Body(), "again");
    }
    const std::string log = peer.Log();
    EXPECT_NE(log.find(std::string(c.sent) + "\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("SCRIPT"), std::string::npos) << log;
  }
  engine.Http2.LocalWindowSize = Http2Connection::kDefaultLocalWindowSize;
}

// A peer that does not read the upload and sends DATA without regard to
// the windows: while the client's write waits, the client reads what comes,
// but opens no window it has not sent, so that the DATA past its 2 MiB
// window ends the connection at once (FLOW_CONTROL_ERROR) with no more than
// the window held, instead of taking all that comes until the timeout.
TEST_F(Http2Peer, DataPastTheWindowWhileTheUploadWaitsEndsTheConnection) {
  PeerFolder folder;
  ScriptedPeer peer(folder, kHostileFrames + R"PY(
take(24)
c.sendall(frame(4, 0, 0, struct.pack(">HI", 4, 0x7fffffff)) + frame(8, 0, 0, struct.pack(">I", 0x7fffffff - 65535)))
# The client writes until the socket takes no more.
time.sleep(1)
c.sendall(frame(1, 4, 1, block([(":status", "200")])))
sent = 0
try:
    while sent < 64 << 20:
        c.sendall(frame(0, 0, 1, b"d" * 16384))
        sent += 16384
except OSError:
    pass
log("sent at least %d" % min(sent, 2 << 20))
)PY");
  REQUIRE_PEER(peer);
  const std::string body(48 << 20, 'u');
  engine.PostData.Assign(body.data(), static_cast<int>(body.size()));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(engine.Post(Url(peer, "/up").c_str()), kHttpProtocolError);
  EXPECT_LT(SecondsSince(start), 6);
  EXPECT_NE(std::string(engine.lastErrorText.CStr()).find("FLOW_CONTROL_ERROR: Receive Data Frame of 16384 bytes past"),
            std::string::npos)
      << engine.lastErrorText.CStr();
  EXPECT_LE(engine.TransferredData.Length(), Http2Connection::kDefaultLocalWindowSize + 65535);
  EXPECT_EQ(peer.Log(), "sent at least 2097152\n");
}

// Only END_STREAM ends an HTTP/2 body (TLS with ALPN h2): a stream that the
// close cuts is incomplete (165) with close_notify as without, and DATA past
// the Content-Length resets the stream (PROTOCOL_ERROR) and fails with 151.
TEST_F(Http2Peer, BodiesEndOnlyWithEndStream) {
  struct Case {
    const char* name;
    const char* script;
    int result;
    const char* body;
  };
  const Case cases[] = {
      {"no length, cut by close_notify",
       "c.sendall(frame(1, 4, 1, block([(':status', '200')])) + frame(0, 0, 1, b'x' * 50))\n"
       "time.sleep(0.2)\n"
       "try:\n"
       "    c = c.unwrap()\n"
       "except (OSError, ValueError):\n"
       "    pass\n",
       kHttpIncomplete, "50"},
      {"no length, cut by a close",
       "c.sendall(frame(1, 4, 1, block([(':status', '200')])) + frame(0, 0, 1, b'x' * 50))\n"
       "time.sleep(0.2)\n",
       kHttpIncomplete, "50"},
      {"longer than its length",
       "c.sendall(frame(1, 4, 1, block([(':status', '200'), ('content-length', '10')])) + frame(0, 1, 1, b'x' * 50))\n"
       "until(3)\n",
       kHttpProtocolError, "0"},
      {"shorter than its length",
       "c.sendall(frame(1, 4, 1, block([(':status', '200'), ('content-length', '100')])) + frame(0, 1, 1, b'x' * 50))\n"
       "time.sleep(0.2)\n",
       kHttpIncomplete, "50"},
      {"as long as its length",
       "c.sendall(frame(1, 4, 1, block([(':status', '200'), ('content-length', '50')])) + frame(0, 0, 1, b'x' * 30) +\n"
       "          frame(0, 1, 1, b'x' * 20))\n"
       "until(3)\n",
       0, "50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PeerFolder folder;
    REQUIRE_PEER_FOLDER(folder);
    ScriptedPeer peer(folder, kHostileFrames + "tls_h2()\npreface()\n" + c.script);
    REQUIRE_PEER(peer);
    ASSERT_NO_FATAL_FAILURE(ResetEngine());
    engine.Http2PriorKnowledge = 0;
    engine.KeepAlive = 1;
    const std::string pem = folder.Read("cert.pem");
    engine.SetSslAcceptServerCertEncoded(pem.data(), static_cast<int>(pem.size()));
    const std::string url = "https://127.0.0.1:" + std::to_string(peer.port()) + "/b";
    EXPECT_EQ(engine.Get(url.c_str()), c.result) << engine.lastErrorText.CStr();
    EXPECT_STREQ(engine.NegotiatedVersion.CStr(), "2.0");
    EXPECT_EQ(std::to_string(engine.TransferredData.Length()), c.body);
    const std::string log = peer.Log();
    if (c.result == kHttpProtocolError) {
      EXPECT_STREQ(engine.lastErrorText.CStr(),
                   "PROTOCOL_ERROR: The response body is longer than its Content-Length of 10 bytes.");
      EXPECT_NE(log.find("F 3 0 1 00000001\n"), std::string::npos) << log;
    }
    EXPECT_EQ(log.find("SCRIPT"), std::string::npos) << log;
  }
}

}  // namespace
}  // namespace velquor

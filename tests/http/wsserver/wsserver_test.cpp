// The WSServer component through its exported functions, against Debian's
// python3-websockets as the client (plain and TLS, with and without
// permessage-deflate), node-ws, headless chromium, and python scripts that
// speak the handshake and the framing by hand: handshake answers and
// refusals, subprotocol and deflate negotiation, draft-76, echo of text and
// binary messages, pings both ways, blocking and non-blocking sends,
// MessageLength, the close handshake in both directions, and what hostile
// peers are refused with.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "http/websocket/fragmented_messages.h"
#include "net/client/scripted_peer.h"
#include "velquor/http/wsserver.h"

namespace velquor {
namespace {

intptr_t AsInt(void* p) { return reinterpret_cast<intptr_t>(p); }
void* IntArg(intptr_t v) { return reinterpret_cast<void*>(v); }

constexpr char kPython[] = "/usr/bin/python3";

// The client side. argv: port, mode, "tls" or "plain". Prints one result per line.
constexpr char kPeerScript[] = R"PY(
import asyncio, base64, hashlib, os, socket, ssl, struct, sys, time, zlib
port, mode, tls = int(sys.argv[1]), sys.argv[2], sys.argv[3] == "tls"

def context():
    ctx = ssl.create_default_context()
    ctx.check_hostname = False
    ctx.verify_mode = ssl.CERT_NONE
    return ctx

def raw():
    s = socket.create_connection(("127.0.0.1", port), timeout=10)
    return context().wrap_socket(s) if tls else s

def head(s):
    data = b""
    while b"\r\n\r\n" not in data:
        b = s.recv(65536)
        if not b:
            break
        data += b
    return data

def request(extra, method="GET /chat HTTP/1.1", key=None):
    key = key or base64.b64encode(os.urandom(16)).decode()
    lines = [method, "Host: 127.0.0.1", "Upgrade: WebSocket", "Connection: keep-alive, Upgrade",
             "Sec-WebSocket-Key: " + key, "Sec-WebSocket-Version: 13"] + extra
    return ("\r\n".join(lines) + "\r\n\r\n").encode(), key

def expected_accept(key):
    return base64.b64encode(hashlib.sha1((key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11").encode()).digest()).decode()

def frame(opcode, payload, fin=True, rsv1=False, mask=True):
    b0 = (0x80 if fin else 0) | (0x40 if rsv1 else 0) | opcode
    n = len(payload)
    h = bytes([b0])
    m = 0x80 if mask else 0
    if n < 126: h += bytes([m | n])
    elif n < 65536: h += bytes([m | 126]) + struct.pack(">H", n)
    else: h += bytes([m | 127]) + struct.pack(">Q", n)
    if not mask:
        return h + payload
    key = os.urandom(4)
    return h + key + bytes(p ^ key[i % 4] for i, p in enumerate(payload))

def read_frames(s, limit=10):
    # (opcode, payload) of each frame until the close frame or the end.
    buf, out = b"", []
    while len(out) < limit:
        try:
            b = s.recv(65536)
        except (ConnectionResetError, socket.timeout):
            b = b""
        if b:
            buf += b
        while len(buf) >= 2:
            n = buf[1] & 0x7F
            at = 2
            if n == 126: n, at = struct.unpack(">H", buf[2:4])[0], 4
            elif n == 127: n, at = struct.unpack(">Q", buf[2:10])[0], 10
            if len(buf) < at + n: break
            out.append((buf[0] & 0x0F, buf[at:at + n], buf[0] & 0x40 != 0, buf[0] & 0x80 != 0))
            buf = buf[at + n:]
            if out[-1][0] == 8: return out
        if not b: return out
    return out

def close_code(frames):
    for op, p, _, _ in frames:
        if op == 8: return struct.unpack(">H", p[:2])[0] if len(p) >= 2 else 0
    return -1

def handshake_cases():
    smuggled = frame(1, b"smuggled")
    cases = {
        "ok": request([])[0],
        "post": request([], "POST /chat HTTP/1.1")[0],
        "version8": request(["Sec-WebSocket-Version: 8"])[0].replace(b"Sec-WebSocket-Version: 13\r\n", b""),
        "http10": request([], "GET /chat HTTP/1.0")[0],
        "nover": request([], "GET /chat")[0],
        "forbidden": request([], "GET /forbidden HTTP/1.1")[0],
        "protocols": request(["Sec-WebSocket-Protocol: chat, superchat"])[0],
        "chosen": request(["Sec-WebSocket-Protocol: one, two"], "GET /choose HTTP/1.1")[0],
        "deflate_browser": request(["Sec-WebSocket-Extensions: permessage-deflate; client_max_window_bits"])[0],
        "deflate_takeover": request(["Sec-WebSocket-Extensions: permessage-deflate; server_no_context_takeover"])[0],
        "deflate_window10": request(["Sec-WebSocket-Extensions: permessage-deflate; server_max_window_bits=10"])[0],
        "deflate_second": request(["Sec-WebSocket-Extensions: permessage-deflate; server_max_window_bits=10, "
                                   "permessage-deflate; client_max_window_bits=12"])[0],
        "shortkey": request([], key="c2hvcnQ=")[0],
        "noupgrade": request([])[0].replace(b"Upgrade: WebSocket\r\n", b""),
        "longhead": b"GET /chat HTTP/1.1\r\nX-Long: " + b"a" * 40000 + b"\r\n\r\n",
        "dupkey": request(["Sec-WebSocket-Key: " + base64.b64encode(os.urandom(16)).decode()])[0],
        "nohost": request([])[0].replace(b"Host: 127.0.0.1\r\n", b""),
        "zerolength": request(["Content-Length: 0"])[0],
        # A body must never reach the frame reader: a frame inside it would
        # be echoed.
        "twolengths": request(["Content-Length: 0", "Content-Length: %d" % len(smuggled)])[0] + smuggled,
        "body": request(["Content-Length: %d" % len(smuggled)])[0] + smuggled,
        "chunked": request(["Transfer-Encoding: chunked"])[0] + b"%x\r\n" % len(smuggled) + smuggled + b"\r\n0\r\n\r\n",
        # RFC 9112: white space before a colon, a folded line, a line
        # without a colon, a second Host; RFC 6455 takes HTTP/1.1 only.
        "spacecolon": request(["Content-Length : %d" % len(smuggled)])[0] + smuggled,
        "folded": request(["X-Folded: a", " b"])[0],
        "nocolon": request(["No colon here"])[0],
        "twohosts": request(["Host: other.test"])[0],
        "http12": request([], "GET /chat HTTP/1.2")[0],
        "http20": request([], "GET /chat HTTP/2.0")[0],
    }
    # The Host value and field values, each request to /case-<name>.
    def hosted(name, host, extra=()):
        data = request(list(extra), "GET /case-%s HTTP/1.1" % name)[0]
        return data.replace(b"Host: 127.0.0.1\r\n", b"Host: " + host + b"\r\n")
    for name, host, extra in [
            ("host_list", b"a, b", ()), ("host_list_tight", b"a,b", ()), ("host_userinfo", b"u@x", ()),
            ("host_path", b"x/evil", ()), ("host_control", b"x\x01y", ()), ("host_bare_cr", b"x\rY: z", ()),
            ("host_nul", b"x\0y", ()), ("host_blank", b"a b", ()), ("host_empty", b"", ()),
            ("host_bad_port", b"x:8a", ()), ("host_two_ports", b"x:1:2", ()), ("host_v6_open", b"[::1", ()),
            ("host_v4_in_brackets", b"[127.0.0.1]", ()), ("host_v6_tail", b"[::1]x", ()),
            ("value_bare_cr", b"127.0.0.1", ("X-A: a\rInjected: 1",)),
            ("value_nul", b"127.0.0.1", ("X-A: a\0b", "X-After: seen")),
            ("protocol_bare_cr", b"127.0.0.1", ("Sec-WebSocket-Protocol: chat\rX-Evil: 1",)),
            ("host_name", b"example.com", ()), ("host_port", b"example.com:8080", ()),
            ("host_v6_port", b"[::1]:8080", ()), ("host_v6", b"[2001:db8::7]", ()),
            ("host_v4_port", b"127.0.0.1:80", ()), ("host_trailing_blanks", b"example.com \t", ()),
            ("value_lf", b"127.0.0.1", ("X-A: a\nX-B: b",))]:
        cases[name] = hosted(name, host, extra)
    # A bare CR in the request line.
    cases["line_bare_cr"] = request([], "GET /case-line_bare_cr\rX HTTP/1.1")[0]
    for name, data in cases.items():
        s = raw()
        s.sendall(data)
        h = head(s).decode("latin-1")
        status = h.split("\r\n")[0]
        print("case", name, "|" + status + "|", " ".join(l for l in h.split("\r\n")[1:] if l.lower().startswith(("sec-websocket", "x-"))))
        if name == "ok":
            key = data.split(b"Sec-WebSocket-Key: ")[1].split(b"\r\n")[0].decode()
            print("accept", expected_accept(key) in h)
        s.close()

def draft76():
    key3 = os.urandom(8)
    # Key numbers: 1800 / 3 spaces and 3 / 1 space.
    k1 = "1x 8 0 0"
    k2 = "3 w"
    req = ("GET /demo HTTP/1.1\r\nHost: example.com\r\nConnection: Upgrade\r\nUpgrade: WebSocket\r\n"
           "Origin: http://example.com\r\nSec-WebSocket-Key1: " + k1 + "\r\nSec-WebSocket-Key2: " + k2 + "\r\n\r\n").encode()
    s = raw()
    s.sendall(req + key3)
    data = b""
    while b"\r\n\r\n" not in data or len(data.split(b"\r\n\r\n", 1)[1]) < 16:
        b = s.recv(4096)
        if not b: break
        data += b
    h, body = data.split(b"\r\n\r\n", 1)
    want = hashlib.md5(struct.pack(">I", 1800 // 3) + struct.pack(">I", 3 // 1) + key3).digest()
    print("d76 status", h.split(b"\r\n")[0].decode())
    print("d76 location", b"Sec-WebSocket-Location: ws://example.com/demo" in h)
    print("d76 digest", body[:16] == want)
    s.sendall(b"\x00hello draft\xff")
    got = b""
    while b"\xff" not in got:
        b = s.recv(4096)
        if not b: break
        got += b
    print("d76 echo", got == b"\x00hello draft\xff")
    s.close()

def send_some(s, data):
    try:
        s.sendall(data)
    except OSError:
        pass

def hostile(kind):
    s = raw()
    ext = ["Sec-WebSocket-Extensions: permessage-deflate"] if kind in ("bomb", "deflatedutf8", "incompressible") else []
    s.sendall(request(ext)[0])
    head(s)
    if kind == "hugelen":
        send_some(s, bytes([0x82, 0xFF]) + struct.pack(">Q", 1 << 40) + os.urandom(4) + b"x" * 1000)
    elif kind == "opcode":
        send_some(s, frame(3, b"abc"))
    elif kind == "bomb":
        c = zlib.compressobj(9, zlib.DEFLATED, -15)
        data = c.compress(b"\0" * (64 << 20)) + c.flush(zlib.Z_SYNC_FLUSH)
        send_some(s, frame(2, data[:-4], rsv1=True))
    elif kind == "fragments":
        send_some(s, frame(2, b"a", fin=False) + b"".join(frame(0, b"a", fin=False) for _ in range(70000)))
    elif kind == "bigframe":
        send_some(s, frame(2, b"z" * (2 << 20)))
    elif kind == "unmasked":
        send_some(s, frame(1, b"hello", mask=False))
    elif kind == "badutf8":
        send_some(s, frame(1, b"ok \xff\xfe"))
    elif kind == "surrogate":
        send_some(s, frame(1, b"\xed\xa0\x80"))
    elif kind == "overlong":
        send_some(s, frame(1, b"\xc0\xaf"))
    elif kind == "splitbad":
        # A code point begun in one fragment and not continued in the next.
        send_some(s, frame(1, b"caf\xc3", fin=False) + frame(0, b"x"))
    elif kind == "cututf8":
        send_some(s, frame(1, b"caf\xc3"))
    elif kind == "splitgood":
        send_some(s, frame(1, b"caf\xc3", fin=False) + frame(0, b"\xa9") + frame(8, struct.pack(">H", 1000)))
    elif kind == "deflatedutf8":
        c = zlib.compressobj(9, zlib.DEFLATED, -15)
        data = c.compress(b"bad \xff") + c.flush(zlib.Z_SYNC_FLUSH)
        send_some(s, frame(1, data[:-4], rsv1=True))
    elif kind == "incompressible":
        # A message of exactly MaxMessageSize that deflate makes larger.
        c = zlib.compressobj(9, zlib.DEFLATED, -15)
        data = c.compress(os.urandom(1 << 20)) + c.flush(zlib.Z_SYNC_FLUSH)
        send_some(s, frame(2, data[:-4], rsv1=True) + frame(8, struct.pack(">H", 1000)))
    elif kind == "control":
        # A ping between the fragments of a message, then a close with 1001.
        send_some(s, frame(1, b"abc", fin=False) + frame(9, b"pp") + frame(0, b"def") +
                  frame(8, struct.pack(">H", 1001)))
    frames = read_frames(s, 100)  # the server may close while the peer still writes
    print("hostile", kind, close_code(frames), " ".join("%d:%s" % (op, p[:8].hex()) for op, p, _, _ in frames))
    rest = b""
    try:
        rest = s.recv(10)
    except Exception:
        pass
    print("closed", rest == b"")
    s.close()

def silent():
    # Sends one message, then reads the server's close frame and never
    # answers it, holding the connection open until the server ends it.
    s = raw()
    s.sendall(request([])[0])
    head(s)
    s.sendall(frame(1, b"hello"))
    frames = read_frames(s, 10)
    print("silent close", close_code(frames))
    s.settimeout(30)
    try:
        while s.recv(4096):
            pass
    except OSError:
        pass
    s.close()

def vanish(deflate):
    # Sends one message, waits for the server's answer, then resets the
    # connection.
    s = raw()
    s.sendall(request(["Sec-WebSocket-Extensions: permessage-deflate"] if deflate else [])[0])
    head(s)
    s.sendall(frame(1, b"bye"))
    frames = read_frames(s, 1)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    s.close()
    print("gone", len(frames))

async def client(mode):
    import websockets
    uri = ("wss" if tls else "ws") + "://127.0.0.1:%d/chat?x=1" % port
    deflate = "deflate" if mode != "echo_plain" else None
    async with websockets.connect(uri, ssl=context() if tls else None, subprotocols=["chat", "superchat"],
                                  compression=deflate, max_size=None, origin="http://origin.test") as ws:
        print("protocol", ws.subprotocol)
        print("extensions", ",".join(e.name for e in ws.extensions))
        if mode.startswith("echo"):
            await ws.send("hello")
            print("text", await ws.recv())
            small = bytes(range(256)) * 4
            await ws.send(small)
            r = await ws.recv()
            print("binary", len(r), r == small)
            big = b"\0\1" * 150000
            await ws.send(big)
            r = await ws.recv()
            print("large", len(r), r == big)
            pong = await ws.ping(b"abcd")
            await asyncio.wait_for(pong, 5)
            print("pong ok")
            await ws.close(1001)
            print("closed", ws.close_code)
        elif mode == "stream":
            # Sends until the server closes, then waits for the close.
            try:
                for i in range(48):
                    await ws.send(b"s" * 65536)
            except websockets.ConnectionClosed:
                pass
            try:
                await asyncio.wait_for(ws.wait_closed(), 10)
            except asyncio.TimeoutError:
                pass
            print("closed", ws.close_code, ws.close_reason)
        else:
            try:
                async for m in ws:
                    print("msg", type(m).__name__, len(m))
            except websockets.ConnectionClosed:
                pass
            print("closed", ws.close_code, ws.close_reason)

async def pieces(no_takeover):
    # Takes the messages msg0.bin, msg1.bin ... of the script's folder in
    # order, then closes.
    import websockets
    from websockets.extensions.permessage_deflate import ClientPerMessageDeflateFactory
    folder = os.path.dirname(os.path.abspath(sys.argv[0]))
    offer = ClientPerMessageDeflateFactory(server_no_context_takeover=no_takeover,
                                           client_no_context_takeover=no_takeover)
    async with websockets.connect("ws://127.0.0.1:%d/pieces" % port, compression=None, extensions=[offer],
                                  max_size=None) as ws:
        print("extensions", ws.response_headers.get("Sec-WebSocket-Extensions"))
        i = 0
        while os.path.exists(folder + "/msg%d.bin" % i):
            want = open(folder + "/msg%d.bin" % i, "rb").read()
            got = await ws.recv()
            kind = "text" if isinstance(got, str) else "binary"
            got = got.encode() if isinstance(got, str) else got
            print("msg", i, kind, len(got), "same" if got == want else "differs")
            i += 1
        await ws.close(1000, "done")
        print("closed", ws.close_code)

if mode == "handshakes": handshake_cases()
elif mode.startswith("pieces_"): asyncio.run(pieces(mode == "pieces_notakeover"))
elif mode == "draft76": draft76()
elif mode.startswith("hostile_"): hostile(mode[8:])
elif mode == "silent": silent()
elif mode.startswith("vanish_"): vanish(mode == "vanish_deflate")
else: asyncio.run(client(mode))
sys.stdout.flush()
)PY";

// node-ws as the client: it offers permessage-deflate with
// client_max_window_bits, as browsers do. argv: port. Echo of a text and a
// 1 MB binary message, a ping, the close.
constexpr char kNodeScript[] = R"JS(
const WebSocket = require("ws");
const ws = new WebSocket("ws://127.0.0.1:" + process.argv[2] + "/node", ["chat"]);
const big = Buffer.alloc(1 << 20, 7);
let step = 0;
ws.on("open", () => {
  console.log("extensions " + ws.extensions);
  console.log("protocol " + ws.protocol);
  ws.send("hi node");
});
ws.on("message", (data, isBinary) => {
  if (step === 0) {
    console.log("text " + data.toString());
    step = 1;
    ws.send(big);
  } else {
    console.log("binary " + data.length + " " + (isBinary && Buffer.compare(data, big) === 0));
    ws.ping(Buffer.from("nd"));
  }
});
ws.on("pong", (data) => {
  console.log("pong " + data.toString());
  ws.close(1000, "done");
});
ws.on("close", (code) => console.log("closed " + code));
ws.on("error", (e) => console.log("error " + e.message));
setTimeout(() => process.exit(1), 20000).unref();
)JS";

// node-ws receiving text: argv: port, "deflate" or "plain", the file of
// the text it is to get. Each message must be text (ws fails one that is
// not UTF-8 with 1007); once all of it has come it prints the number of
// messages, the largest in bytes and whether they join into the file's
// text, and closes.
constexpr char kNodeTextScript[] = R"JS(
const fs = require("fs");
const WebSocket = require("ws");
const ws = new WebSocket("ws://127.0.0.1:" + process.argv[2] + "/text",
                         {perMessageDeflate: process.argv[3] === "deflate"});
const want = fs.readFileSync(process.argv[4]);
const parts = [];
let bytes = 0, largest = 0, binary = 0;
ws.on("message", (data, isBinary) => {
  if (isBinary) ++binary;
  parts.push(data);
  bytes += data.length;
  largest = Math.max(largest, data.length);
  if (bytes >= want.length) {
    console.log("messages " + parts.length + " binary " + binary + " largest " + largest +
                " same " + (Buffer.compare(Buffer.concat(parts), want) === 0));
    ws.close(1000, "done");
  }
});
ws.on("close", (code) => console.log("closed " + code));
ws.on("error", (e) => console.log("error " + e.message));
setTimeout(() => process.exit(1), 20000).unref();
)JS";

// node-ws taking the messages msg0.bin, msg1.bin ... of its folder in order,
// then closing. argv: port, "takeover" or "notakeover" (the
// no_context_takeover parameters it offers).
constexpr char kNodePiecesScript[] = R"JS(
const fs = require("fs");
const path = require("path");
const WebSocket = require("ws");
const noTakeover = process.argv[3] === "notakeover";
const ws = new WebSocket("ws://127.0.0.1:" + process.argv[2] + "/pieces", {
  perMessageDeflate: {serverNoContextTakeover: noTakeover, clientNoContextTakeover: noTakeover},
});
let i = 0;
const file = (n) => path.join(__dirname, "msg" + n + ".bin");
ws.on("upgrade", (response) => console.log("extensions " + response.headers["sec-websocket-extensions"]));
ws.on("message", (data, isBinary) => {
  const want = fs.readFileSync(file(i));
  console.log("msg " + i + " " + (isBinary ? "binary" : "text") + " " + data.length + " " +
              (Buffer.compare(data, want) === 0 ? "same" : "differs"));
  if (!fs.existsSync(file(++i))) ws.close(1000, "done");
});
ws.on("close", (code) => console.log("closed " + code));
ws.on("error", (e) => console.log("error " + e.message));
setTimeout(() => process.exit(1), 30000).unref();
)JS";

// The page a browser loads from 127.0.0.1: it opens a WebSocket to the port
// in its query, sends a text and a 300000-byte binary message, checks both
// echoes, sends a result text of five characters ("r", text echo right,
// binary echo right, "d" for permessage-deflate, "c" for the subprotocol
// chat) and closes with 1000 once that comes back.
constexpr char kBrowserPage[] = R"HTML(<!DOCTYPE html>
<html><body><script>
const ws = new WebSocket("ws://127.0.0.1:" + location.search.substring(1) + "/browser", ["chat"]);
ws.binaryType = "arraybuffer";
const big = new Uint8Array(300000);
for (let i = 0; i < big.length; ++i) big[i] = (i * 7) & 255;
let step = 0, textOk = 0;
ws.onopen = () => ws.send("hi chromium");
ws.onmessage = (e) => {
  if (step === 0) {
    textOk = e.data === "hi chromium" ? 1 : 0;
    step = 1;
    ws.send(big);
  } else if (step === 1) {
    const got = new Uint8Array(e.data);
    let same = got.length === big.length ? 1 : 0;
    for (let i = 0; same && i < got.length; ++i) if (got[i] !== big[i]) same = 0;
    step = 2;
    ws.send("r" + textOk + same + (ws.extensions.indexOf("permessage-deflate") === 0 ? "d" : "-") +
            (ws.protocol === "chat" ? "c" : "-"));
  } else {
    ws.close(1000, "done");
  }
};
</script></body></html>
)HTML";

// Serves the folder in argv[1] on 127.0.0.1 and prints "port <n>".
constexpr char kPageServer[] = R"PY(
import http.server, os, sys
os.chdir(sys.argv[1])
class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args): pass
server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print("port", server.server_address[1], flush=True)
server.serve_forever()
)PY";

struct WsServer {
  std::vector<std::string> events;
  std::vector<int> opened;
  bool echo = true;
  std::function<void(int)> onConnected;
  // Called with each DataIn's connection id once it is recorded.
  std::function<void(int)> onDataIn;
  void* handle = nullptr;

  static int Sink(void* context, int id, int, void** argv, int* lens) {
    WsServer& s = *static_cast<WsServer*>(context);
    if (id >= 2000) return 0;
    std::string e = std::to_string(id);
    switch (id) {
      case VELQUOR_WSSERVER_EVENT_CONNECTED:
        e += " " + std::to_string(AsInt(argv[0]));
        s.opened.push_back(static_cast<int>(AsInt(argv[0])));
        s.events.push_back(e);
        if (s.onConnected) s.onConnected(static_cast<int>(AsInt(argv[0])));
        return 0;
      case VELQUOR_WSSERVER_EVENT_DATAIN: {
        const int cid = static_cast<int>(AsInt(argv[0]));
        const char* data = static_cast<const char*>(argv[2]);
        e += " " + std::to_string(cid) + " f" + std::to_string(AsInt(argv[1])) + " n" + std::to_string(lens[2]) +
             " eom" + std::to_string(AsInt(argv[3])) + " eol" + std::to_string(AsInt(argv[4]));
        if (lens[2] <= 16) e += " " + std::string(data, static_cast<size_t>(lens[2]));
        s.events.push_back(e);
        if (data[lens[2]] != 0) s.events.push_back("data without NUL");
        if (s.echo) {
          void* args[] = {IntArg(cid), const_cast<char*>(data), nullptr};
          int l[] = {0, lens[2], 0};
          Velquor_WSServer_Do(s.handle, VELQUOR_WSSERVER_METHOD_SEND, 2, args, l, nullptr);
        }
        if (s.onDataIn) s.onDataIn(cid);
        return 0;
      }
      case VELQUOR_WSSERVER_EVENT_DISCONNECTED:
      case VELQUOR_WSSERVER_EVENT_ERROR:
        e += " " + std::to_string(AsInt(argv[0])) + " " + std::to_string(AsInt(argv[1])) + " " +
             static_cast<const char*>(argv[2]);
        break;
      case VELQUOR_WSSERVER_EVENT_PING:
        e += " " + std::to_string(AsInt(argv[0])) + " " + std::string(static_cast<const char*>(argv[1]), lens[1]) +
             " " + std::to_string(AsInt(argv[2]));
        break;
      case VELQUOR_WSSERVER_EVENT_LOG:
        e += " " + std::to_string(AsInt(argv[0])) + " " + static_cast<const char*>(argv[2]);
        break;
      case VELQUOR_WSSERVER_EVENT_WEBSOCKETOPENREQUEST: {
        const std::string uri = static_cast<const char*>(argv[1]);
        e += " " + uri + " host=" + static_cast<const char*>(argv[2]) + " origin=" +
             static_cast<const char*>(argv[3]) + " protocols=" +
             static_cast<const char*>(Velquor_EvtStr(argv[4], 0, nullptr)) + " ext=" +
             static_cast<const char*>(argv[5]) + " headers=" + static_cast<const char*>(argv[6]);
        if (uri == "/forbidden") {
          argv[7] = IntArg(403);
          Velquor_EvtStr(argv[8], 2, "X-Reason: not here");
        }
        if (uri == "/choose") Velquor_EvtStr(argv[4], 2, "two");
        break;
      }
      default:
        break;
    }
    s.events.push_back(e);
    return 0;
  }
  WsServer() : handle(Velquor_WSServer_Create(&WsServer::Sink, this, 0)) {}
  ~WsServer() { Velquor_WSServer_Destroy(handle); }
  intptr_t Int(int property, int index = 0) {
    int length = 0;
    return AsInt(Velquor_WSServer_Get(handle, property, index, &length, nullptr));
  }
  std::string Text(int property, int index = 0) {
    int length = 0;
    const char* t = static_cast<const char*>(Velquor_WSServer_Get(handle, property, index, &length, nullptr));
    return t != nullptr ? t : "";
  }
  int SetInt(int property, intptr_t value, int index = 0) {
    return Velquor_WSServer_Set(handle, property, index, IntArg(value), 0);
  }
  int SetText(int property, const std::string& text, int index = 0) {
    return Velquor_WSServer_Set(handle, property, index, text.c_str(), static_cast<int>(text.size()));
  }
  int Do(int method, std::vector<void*> args = {}, std::vector<int> lens = {}) {
    args.resize(args.size() + 1);
    lens.resize(args.size());
    return Velquor_WSServer_Do(handle, method, static_cast<int>(args.size()) - 1, args.data(), lens.data(), nullptr);
  }
  std::string Config(const std::string& setting, int* rc = nullptr) {
    std::vector<void*> args = {const_cast<char*>(setting.c_str()), nullptr, nullptr};
    std::vector<int> lens(3);
    const int code = Velquor_WSServer_Do(handle, VELQUOR_WSSERVER_METHOD_CONFIG, 1, args.data(), lens.data(), nullptr);
    if (rc != nullptr) *rc = code;
    return args[1] != nullptr ? static_cast<const char*>(args[1]) : "";
  }
  int SendBytes(int id, const std::string& data) {
    return Do(VELQUOR_WSSERVER_METHOD_SEND, {IntArg(id), const_cast<char*>(data.data())},
              {0, static_cast<int>(data.size())});
  }
  // TLS at connect with the folder's certificate: 0 or the first failure.
  int UseTls(const peer_test::PeerFolder& f) {
    int rc = SetInt(VELQUOR_WSSERVER_PROP_SSLCERTSTORETYPE, 7);
    if (rc == 0) rc = SetText(VELQUOR_WSSERVER_PROP_SSLCERTSTORE, f.Read("cert.pem") + f.Read("key.pem"));
    if (rc == 0) rc = SetText(VELQUOR_WSSERVER_PROP_SSLCERTSUBJECT, "*");
    if (rc == 0) rc = SetInt(VELQUOR_WSSERVER_PROP_USESSL, 1);
    return rc;
  }
  int Listen() {
    SetText(VELQUOR_WSSERVER_PROP_LOCALHOST, "127.0.0.1");
    const int rc = Do(VELQUOR_WSSERVER_METHOD_STARTLISTENING);
    return rc == 0 ? static_cast<int>(Int(VELQUOR_WSSERVER_PROP_LOCALPORT)) : -rc;
  }
  bool Saw(const std::string& prefix) const {
    for (const std::string& e : events) {
      if (e.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& e : events) n += e.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }
  std::string All() const {
    std::string out;
    for (const std::string& e : events) out += e.substr(0, 200) + "\n";
    return out;
  }
};

// The peer script in a scratch folder; Run starts it and serves until it ends.
class Peer {
 public:
  Peer() {
    if (!folder_.ok()) return;
    std::ofstream(folder_.File("peer.py")) << kPeerScript;
    std::ofstream(folder_.File("peer.js")) << kNodeScript;
    std::ofstream(folder_.File("text.js")) << kNodeTextScript;
    std::ofstream(folder_.File("pieces.js")) << kNodePiecesScript;
  }
  bool ok() const { return folder_.ok() && access(kPython, X_OK) == 0; }
  peer_test::PeerFolder& Folder() { return folder_; }
  // Runs the client with mode against port while the server's loop turns;
  // its output, or "" when it did not end in limitMs.
  std::string Run(WsServer& s, int port, const std::string& mode, bool tls = false, int limitMs = 60000,
                  const std::function<void()>& step = nullptr) {
    return RunArgv(s, {kPython, folder_.File("peer.py"), std::to_string(port), mode, tls ? "tls" : "plain"}, limitMs,
                   step);
  }
  std::string RunArgv(WsServer& s, const std::vector<std::string>& argv, int limitMs = 60000,
                      const std::function<void()>& step = nullptr) {
    peer_test::PeerProcess p;
    if (!p.Start(argv, folder_.File("out.txt"))) return "";
    for (int waited = 0; waited < limitMs; waited += 5) {
      s.Do(VELQUOR_WSSERVER_METHOD_DOEVENTS);
      if (step) step();
      if (p.WaitForExit(1)) {
        for (int i = 0; i < 20; ++i) s.Do(VELQUOR_WSSERVER_METHOD_DOEVENTS);
        return p.Output();
      }
    }
    return "";
  }

 private:
  peer_test::PeerFolder folder_;
};

bool HaveWebsockets() { return std::system("/usr/bin/python3 -c 'import websockets' >/dev/null 2>&1") == 0; }

std::string LineOf(const std::string& text, const std::string& prefix) {
  const size_t at = text.find("\n" + prefix);
  const size_t start = text.rfind(prefix, 0) == 0 ? 0 : (at == std::string::npos ? std::string::npos : at + 1);
  if (start == std::string::npos) return "";
  return text.substr(start, text.find('\n', start) - start);
}

TEST(WSServerComponent, DefaultsNumbersAndRefusals) {
  WsServer s;
  EXPECT_EQ(VELQUOR_WSSERVER_PROP_USESSL, 52);
  EXPECT_EQ(VELQUOR_WSSERVER_METHOD_STOPLISTENING, 15);
  EXPECT_EQ(VELQUOR_WSSERVER_EVENT_WEBSOCKETOPENREQUEST, 12);
  EXPECT_EQ(s.Int(VELQUOR_WSSERVER_PROP_CONNECTIONBACKLOG), 128);
  EXPECT_EQ(s.Int(VELQUOR_WSSERVER_PROP_DEFAULTTIMEOUT), 0);
  EXPECT_EQ(s.Int(VELQUOR_WSSERVER_PROP_USESSL), 0);
  EXPECT_EQ(s.Text(VELQUOR_WSSERVER_PROP_SSLCERTSTORE), "MY");
  EXPECT_EQ(s.SetInt(VELQUOR_WSSERVER_PROP_LISTENING, 1), -1);
  EXPECT_EQ(s.SetInt(VELQUOR_WSSERVER_PROP_WSCONNECTIONCOUNT, 1), -1);
  EXPECT_EQ(s.SetInt(VELQUOR_WSSERVER_PROP_SSLPROVIDER, 3), 202);
  EXPECT_EQ(s.SetInt(VELQUOR_WSSERVER_PROP_SSLCERTSTORETYPE, 20), 278);
  EXPECT_EQ(s.Do(VELQUOR_WSSERVER_METHOD_UNUSED12), 0);
  EXPECT_EQ(Velquor_WSServer_CheckIndex(s.handle, VELQUOR_WSSERVER_PROP_WSCONNECTIONHOST, 5), 280);
  EXPECT_EQ(s.Text(VELQUOR_WSSERVER_PROP_WSCONNECTIONHOST, 5), "");
  EXPECT_EQ(Velquor_WSServer_GetLastErrorCode(s.handle), 432);
  EXPECT_EQ(s.SetInt(VELQUOR_WSSERVER_PROP_WSCONNECTIONDATAFORMAT, 1, 5), 432);
  EXPECT_EQ(s.Do(VELQUOR_WSSERVER_METHOD_DISCONNECT, {IntArg(5)}), 126);
  EXPECT_EQ(s.Do(VELQUOR_WSSERVER_METHOD_PING, {IntArg(5)}), 126);
  EXPECT_EQ(s.Config("MaxFrameSize"), "131072");
  EXPECT_EQ(s.Config("WaitForCloseResponse"), "1");
  EXPECT_EQ(s.Config("MaxMessageSize"), "16777216");
  int rc = 0;
  s.Config("MaxFrameSize=1000", &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(s.Config("maxframesize"), "1000");
  EXPECT_EQ(s.Config("MessageLength(3)=10", &rc), "");
  EXPECT_EQ(s.SetInt(VELQUOR_WSSERVER_PROP_USESSL, 1), 0);
  EXPECT_EQ(s.Int(VELQUOR_WSSERVER_PROP_USESSL), 1);
}

TEST(WSServerComponent, HandshakeAnswersAndRefusals) {
  Peer peer;
  if (!peer.ok()) GTEST_SKIP() << "no python3 or openssl for the peer";
  WsServer s;
  const int port = s.Listen();
  ASSERT_GT(port, 0);
  const std::string out = peer.Run(s, port, "handshakes");
  ASSERT_FALSE(out.empty()) << "peer did not finish\n" << s.All();
  struct Case {
    const char* name;
    const char* status;
    const char* headers;  // the Sec-WebSocket-* and X- lines, in order
  };
  const Case cases[] = {
      {"ok", "HTTP/1.1 101 Switching Protocols", ""},
      {"post", "HTTP/1.1 405 Method Not Allowed", ""},
      {"version8", "HTTP/1.1 400 Bad Request", "Sec-WebSocket-Version: 13"},
      {"http10", "HTTP/1.0 400 Bad Request", ""},
      {"nover", "HTTP/1.1 400 Bad Request", ""},
      {"forbidden", "HTTP/1.1 403 Forbidden", "X-Reason: not here"},
      {"protocols", "HTTP/1.1 101 Switching Protocols", "Sec-WebSocket-Protocol: chat"},
      {"chosen", "HTTP/1.1 101 Switching Protocols", "Sec-WebSocket-Protocol: two"},
      {"deflate_browser", "HTTP/1.1 101 Switching Protocols", "Sec-WebSocket-Extensions: permessage-deflate"},
      {"deflate_takeover", "HTTP/1.1 101 Switching Protocols",
       "Sec-WebSocket-Extensions: permessage-deflate; server_no_context_takeover"},
      {"deflate_window10", "HTTP/1.1 101 Switching Protocols", ""},
      {"deflate_second", "HTTP/1.1 101 Switching Protocols", "Sec-WebSocket-Extensions: permessage-deflate"},
      {"shortkey", "HTTP/1.1 400 Bad Request", ""},
      {"noupgrade", "HTTP/1.1 400 Bad Request", ""},
      {"longhead", "HTTP/1.1 400 Bad Request", ""},
      {"dupkey", "HTTP/1.1 400 Bad Request", ""},
      {"nohost", "HTTP/1.1 400 Bad Request", ""},
      {"zerolength", "HTTP/1.1 101 Switching Protocols", ""},
      {"twolengths", "HTTP/1.1 400 Bad Request", ""},
      {"body", "HTTP/1.1 400 Bad Request", ""},
      {"chunked", "HTTP/1.1 400 Bad Request", ""},
      {"spacecolon", "HTTP/1.1 400 Bad Request", ""},
      {"folded", "HTTP/1.1 400 Bad Request", ""},
      {"nocolon", "HTTP/1.1 400 Bad Request", ""},
      {"twohosts", "HTTP/1.1 400 Bad Request", ""},
      {"http12", "HTTP/1.1 400 Bad Request", ""},
      {"http20", "HTTP/1.1 400 Bad Request", ""},
  };
  for (const Case& c : cases) {
    std::string line = LineOf(out, std::string("case ") + c.name + " ");
    ASSERT_FALSE(line.empty()) << c.name << "\n" << out;
    line = line.substr(std::strlen("case ") + std::strlen(c.name) + 1);
    const std::string status = line.substr(1, line.find('|', 1) - 1);
    std::string headers = line.substr(line.find('|', 1) + 2);
    // Sec-WebSocket-Accept is checked apart.
    const size_t accept = headers.find("Sec-WebSocket-Accept: ");
    if (accept != std::string::npos) headers = headers.substr(0, accept == 0 ? 0 : accept - 1);
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(headers, c.headers) << c.name;
  }
  EXPECT_EQ(LineOf(out, "accept "), "accept True");
  // A Host value that is not a host with an optional port, and a bare CR or
  // a NUL in a line, are answered 400 and never reach WebSocketOpenRequest
  // (null: refused); the host forms that are one come with the value as
  // sent, its trailing blanks cut. An LF ends a line: the host sees two.
  const struct {
    const char* name;
    const char* host;
  } kHostCases[] = {
      {"host_list", nullptr},          {"host_list_tight", nullptr},     {"host_userinfo", nullptr},
      {"host_path", nullptr},          {"host_control", nullptr},        {"host_bare_cr", nullptr},
      {"host_nul", nullptr},           {"host_blank", nullptr},          {"host_empty", nullptr},
      {"host_bad_port", nullptr},      {"host_two_ports", nullptr},      {"host_v6_open", nullptr},
      {"host_v4_in_brackets", nullptr}, {"host_v6_tail", nullptr},       {"value_bare_cr", nullptr},
      {"value_nul", nullptr},          {"protocol_bare_cr", nullptr},    {"line_bare_cr", nullptr},
      {"host_name", "example.com"},    {"host_port", "example.com:8080"}, {"host_v6_port", "[::1]:8080"},
      {"host_v6", "[2001:db8::7]"},    {"host_v4_port", "127.0.0.1:80"}, {"host_trailing_blanks", "example.com"},
      {"value_lf", "127.0.0.1"},
  };
  int refused = 0;
  for (const auto& c : kHostCases) {
    SCOPED_TRACE(c.name);
    std::string line = LineOf(out, std::string("case ") + c.name + " ");
    ASSERT_FALSE(line.empty()) << out;
    EXPECT_EQ(line.substr(std::strlen("case ") + std::strlen(c.name) + 1, 27),
              c.host != nullptr ? "|HTTP/1.1 101 Switching Pro" : "|HTTP/1.1 400 Bad Request| ");
    const std::string event = "12 /case-" + std::string(c.name);
    if (c.host == nullptr) {
      ++refused;
      EXPECT_FALSE(s.Saw(event)) << s.All();
    } else {
      EXPECT_TRUE(s.Saw(event + " host=" + c.host + " ")) << s.All();
    }
  }
  EXPECT_TRUE(std::any_of(s.events.begin(), s.events.end(), [](const std::string& e) {
    return e.rfind("12 /case-value_lf ", 0) == 0 && e.find("\r\nX-A: a\r\nX-B: b\r\n") != std::string::npos;
  })) << s.All();
  // Refusals by a check raise Error 4003; the host's refusal does not.
  EXPECT_EQ(s.Count("5 "), 18 + refused) << s.All();
  EXPECT_EQ(s.Count(std::to_string(VELQUOR_WSSERVER_EVENT_DATAIN) + " "), 0) << s.All();
  EXPECT_TRUE(s.Saw("5 ") && s.Saw("12 /chat host=127.0.0.1 origin= protocols=chat, superchat ext=")) << s.All();
}

TEST(WSServerComponent, Draft76HandshakeAndFraming) {
  Peer peer;
  if (!peer.ok()) GTEST_SKIP() << "no python3 or openssl for the peer";
  WsServer s;
  const int port = s.Listen();
  ASSERT_GT(port, 0);
  const std::string out = peer.Run(s, port, "draft76");
  EXPECT_EQ(LineOf(out, "d76 status"), "d76 status HTTP/1.1 101 Switching Protocols") << out;
  EXPECT_EQ(LineOf(out, "d76 location"), "d76 location True");
  EXPECT_EQ(LineOf(out, "d76 digest"), "d76 digest True");
  EXPECT_EQ(LineOf(out, "d76 echo"), "d76 echo True") << s.All();
}

// python3-websockets: echo of text, 1 KB and 300 KB binary messages (a
// blocking connection: one message in frames of MaxFrameSize), a client
// ping, the client's close with 1001; with deflate and without, plain and TLS.
TEST(WSServerComponent, EchoWithPythonWebsockets) {
  Peer peer;
  if (!peer.ok() || !HaveWebsockets()) GTEST_SKIP() << "python3-websockets is not installed";
  struct Run {
    const char* mode;
    bool tls;
    const char* extensions;
  };
  for (const Run& r : {Run{"echo", false, "permessage-deflate"}, Run{"echo_plain", false, ""},
                       Run{"echo", true, "permessage-deflate"}}) {
    SCOPED_TRACE(std::string(r.mode) + (r.tls ? " tls" : " plain"));
    WsServer s;
    s.SetInt(VELQUOR_WSSERVER_PROP_DEFAULTTIMEOUT, 10);
    if (r.tls) {
      ASSERT_EQ(s.UseTls(peer.Folder()), 0);
    }
    const int port = s.Listen();
    ASSERT_GT(port, 0);
    std::string subprotocols;
    s.onConnected = [&](int id) { subprotocols = s.Text(VELQUOR_WSSERVER_PROP_WSCONNECTIONSUBPROTOCOLS, id); };
    const std::string out = peer.Run(s, port, r.mode, r.tls);
    EXPECT_EQ(LineOf(out, "protocol"), "protocol chat") << out;
    EXPECT_EQ(LineOf(out, "extensions"), std::string("extensions ") + r.extensions);
    EXPECT_EQ(LineOf(out, "text"), "text hello");
    EXPECT_EQ(LineOf(out, "binary"), "binary 1024 True");
    EXPECT_EQ(LineOf(out, "large"), "large 300000 True");
    EXPECT_EQ(LineOf(out, "pong"), "pong ok");
    EXPECT_EQ(LineOf(out, "closed"), "closed 1000");  // the server answers 1000
    EXPECT_EQ(subprotocols, "chat");
    EXPECT_TRUE(s.Saw("3 1 f1 n5 eom1 eol0 hello")) << s.All();
    EXPECT_TRUE(s.Saw("3 1 f2 n300000 eom1")) << s.All();
    EXPECT_TRUE(s.Saw("7 1 abcd 0")) << s.All();
    EXPECT_TRUE(s.Saw("4 1 1001 Going Away")) << s.All();
    EXPECT_TRUE(s.Saw("6 1 WebSocket Connection Complete"));
    EXPECT_FALSE(s.Saw("data without NUL"));
  }
}

TEST(WSServerComponent, EchoWithNodeWs) {
  Peer peer;
  if (!peer.ok() || access("/usr/bin/node", X_OK) != 0 || access("/usr/share/nodejs/ws/package.json", R_OK) != 0) {
    GTEST_SKIP() << "node-ws is not installed";
  }
  WsServer s;
  s.SetInt(VELQUOR_WSSERVER_PROP_DEFAULTTIMEOUT, 10);
  const int port = s.Listen();
  ASSERT_GT(port, 0);
  const std::string out = peer.RunArgv(
      s, {"/usr/bin/env", "NODE_PATH=/usr/share/nodejs", "/usr/bin/node", peer.Folder().File("peer.js"),
          std::to_string(port)});
  EXPECT_EQ(out, "extensions permessage-deflate\nprotocol chat\ntext hi node\nbinary 1048576 true\npong nd\nclosed 1000\n")
      << s.All();
  EXPECT_TRUE(s.Saw("3 1 f2 n1048576 eom1")) << s.All();
  EXPECT_TRUE(s.Saw("4 1 1000 done")) << s.All();
}

// A non-blocking Send (Timeout 0) of text: each piece of MaxFrameSize is a
// message of its own, cut only between characters, so that node-ws takes
// every one as UTF-8 (a piece cut inside a character failed the connection
// with 1007): 150,000 bytes of three-byte characters in the default pieces,
// and characters of one to four bytes in pieces smaller than some of them
// (such a character goes whole); with and without permessage-deflate.
TEST(WSServerComponent, NonBlockingTextIsCutBetweenCharacters) {
  Peer peer;
  if (!peer.ok() || access("/usr/bin/node", X_OK) != 0 || access("/usr/share/nodejs/ws/package.json", R_OK) != 0) {
    GTEST_SKIP() << "node-ws is not installed";
  }
  std::string euros, mixed;
  for (int i = 0; i < 50000; ++i) euros += "\xe2\x82\xac";
  for (int i = 0; i < 3000; ++i) mixed += "a\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e";
  const struct {
    const char* mode;
    const std::string* text;
    int maxFrameSize;
    const char* summary;  // what node-ws prints of the messages
  } kCases[] = {
      // 131072 bytes hold 43690 characters and two bytes of the next.
      {"plain", &euros, 0, "messages 2 binary 0 largest 131070 same true"},
      {"deflate", &euros, 0, "messages 2 binary 0 largest 131070 same true"},
      // In pieces of 3: "a" and "é" in one, "€" in the next, "𝄞" whole.
      {"plain", &mixed, 3, "messages 9000 binary 0 largest 4 same true"},
      {"deflate", &mixed, 3, "messages 9000 binary 0 largest 4 same true"},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(std::string(k.mode) + " " + std::to_string(k.text->size()) + " bytes");
    const std::string file = peer.Folder().File("want.txt");
    std::ofstream(file, std::ios::binary) << *k.text;
    WsServer s;
    s.echo = false;
    if (k.maxFrameSize > 0) s.Config("MaxFrameSize=" + std::to_string(k.maxFrameSize));
    const int port = s.Listen();
    ASSERT_GT(port, 0);
    // What the socket does not take goes at the next ReadyToSend, from
    // where BytesSent says.
    size_t sent = 0;
    int id = 0;
    auto sendRest = [&] {
      const int rc = s.SendBytes(id, k.text->substr(sent));
      EXPECT_TRUE(rc == 0 || rc == 35) << rc;
      sent += static_cast<size_t>(s.Int(VELQUOR_WSSERVER_PROP_WSCONNECTIONBYTESSENT, id));
    };
    s.onConnected = [&](int connection) {
      id = connection;
      s.SetInt(VELQUOR_WSSERVER_PROP_WSCONNECTIONDATAFORMAT, 1, id);
      sendRest();
    };
    const std::string out = peer.RunArgv(
        s,
        {"/usr/bin/env", "NODE_PATH=/usr/share/nodejs", "/usr/bin/node", peer.Folder().File("text.js"),
         std::to_string(port), k.mode, file},
        60000, [&] {
          if (id != 0 && sent < k.text->size() && s.Int(VELQUOR_WSSERVER_PROP_WSCONNECTIONREADYTOSEND, id)) sendRest();
        });
    EXPECT_EQ(out, std::string(k.summary) + "\nclosed 1000\n") << s.All().substr(0, 2000);
    EXPECT_TRUE(s.Saw("4 1 1000 done"));
  }
}

// Non-blocking Sends of a message in pieces (MessageLength) with
// permessage-deflate: RSV1 on its first frame only, the pieces one DEFLATE
// stream, the deflater reset after the message only when the client asked
// for server_no_context_takeover. python3-websockets and node-ws clients,
// asking for it and not, take the messages of kPiecedMessages byte-identical
// (node-ws fails a connection whose continuation frames carry RSV1).
TEST(WSServerComponent, CompressedMessagesInPiecesArriveWhole) {
  Peer peer;
  if (!peer.ok() || !HaveWebsockets() || access("/usr/bin/node", X_OK) != 0 ||
      access("/usr/share/nodejs/ws/package.json", R_OK) != 0) {
    GTEST_SKIP() << "python3-websockets or node-ws is not installed";
  }
  std::vector<std::string> messages;
  std::string expected;
  for (const ws_test::PiecedMessage& m : ws_test::kPiecedMessages) {
    const std::string n = std::to_string(messages.size());
    messages.push_back(m.Bytes());
    std::ofstream(peer.Folder().File("msg" + n + ".bin"), std::ios::binary) << messages.back();
    expected += "msg " + n + (m.text ? " text " : " binary ") + std::to_string(m.size) + " same\n";
  }
  const struct {
    bool node;
    bool noTakeover;
    const char* extensions;  // the server's answer
  } kClients[] = {
      {false, false, "permessage-deflate"},
      {false, true, "permessage-deflate; server_no_context_takeover; client_no_context_takeover"},
      {true, false, "permessage-deflate"},
      {true, true, "permessage-deflate; server_no_context_takeover; client_no_context_takeover"},
  };
  for (const auto& k : kClients) {
    SCOPED_TRACE(std::string(k.node ? "node-ws" : "python3-websockets") +
                 (k.noTakeover ? ", no context takeover" : ", context takeover"));
    WsServer s;
    s.echo = false;
    const int port = s.Listen();
    ASSERT_GT(port, 0);
    // What the socket does not take goes at the next ReadyToSend, from
    // where BytesSent says; a piece is sent by one Send.
    int id = 0;
    size_t index = 0, at = 0;
    std::vector<int> failures;
    auto sendSome = [&] {
      while (index < messages.size()) {
        const ws_test::PiecedMessage& m = ws_test::kPiecedMessages[index];
        if (at == 0) {
          s.Config("MessageLength(" + std::to_string(id) + ")=" + std::to_string(m.size));
          s.SetInt(VELQUOR_WSSERVER_PROP_WSCONNECTIONDATAFORMAT, m.text ? 1 : 2, id);
        }
        const size_t end = std::min(m.size, (at / m.pieceSize + 1) * m.pieceSize);
        const int rc = s.SendBytes(id, messages[index].substr(at, end - at));
        at += static_cast<size_t>(s.Int(VELQUOR_WSSERVER_PROP_WSCONNECTIONBYTESSENT, id));
        if (at == m.size) {
          ++index;
          at = 0;
        }
        if (rc != 0) {
          if (rc != 35) failures.push_back(rc);
          return;
        }
      }
    };
    s.onConnected = [&](int connection) {
      id = connection;
      sendSome();
    };
    const auto step = [&] {
      if (id != 0 && index < messages.size() && s.Int(VELQUOR_WSSERVER_PROP_WSCONNECTIONREADYTOSEND, id)) sendSome();
    };
    const std::string mode = k.noTakeover ? "notakeover" : "takeover";
    const std::string out =
        k.node ? peer.RunArgv(s,
                              {"/usr/bin/env", "NODE_PATH=/usr/share/nodejs", "/usr/bin/node",
                               peer.Folder().File("pieces.js"), std::to_string(port), mode},
                              60000, step)
               : peer.Run(s, port, "pieces_" + mode, false, 60000, step);
    EXPECT_EQ(out, std::string("extensions ") + k.extensions + "\n" + expected + "closed 1000\n")
        << s.All().substr(0, 2000);
    EXPECT_TRUE(failures.empty());
    EXPECT_TRUE(s.Saw("4 1 1000 done")) << s.All().substr(0, 2000);
  }
}

// Headless chromium as the client, with a page served on 127.0.0.1: the
// browser's handshake (its Origin, subprotocol and deflate offer with
// client_max_window_bits), a text and a 300000-byte binary echo, the close.
TEST(WSServerComponent, EchoWithHeadlessChromium) {
  Peer peer;
  if (!peer.ok() || access("/usr/bin/chromium", X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
  peer_test::PeerFolder& folder = peer.Folder();
  ASSERT_EQ(mkdir(folder.File("site").c_str(), 0700), 0);
  std::ofstream(folder.File("site/page.html")) << kBrowserPage;
  std::ofstream(folder.File("pages.py")) << kPageServer;
  peer_test::PeerProcess pages;
  ASSERT_TRUE(pages.Start({kPython, folder.File("pages.py"), folder.File("site")}, folder.File("pages.txt")));
  const int pagePort = pages.WaitForNumberAfter("port ");
  if (pagePort <= 0) GTEST_SKIP() << "the page server did not start: " << pages.Why();
  WsServer s;
  s.SetInt(VELQUOR_WSSERVER_PROP_DEFAULTTIMEOUT, 10);
  const int port = s.Listen();
  ASSERT_GT(port, 0);
  ASSERT_EQ(mkdir(folder.File("profile").c_str(), 0700), 0);
  std::vector<std::string> argv = {"/usr/bin/chromium",
                                   "--headless",
                                   "--disable-gpu",
                                   "--disable-quic",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--user-data-dir=" + folder.File("profile")};
  // Chromium refuses to run as root inside its sandbox.
  if (geteuid() == 0) argv.push_back("--no-sandbox");
  argv.push_back("http://127.0.0.1:" + std::to_string(pagePort) + "/page.html?" + std::to_string(port));
  peer_test::PeerProcess browser;
  ASSERT_TRUE(browser.Start(argv, folder.File("chromium.txt")));
  const std::string closed = "4 1 1000 done";
  bool exited = false;
  for (int turn = 0; turn < 12000 && !s.Saw(closed); ++turn) {
    s.Do(VELQUOR_WSSERVER_METHOD_DOEVENTS);
    if (turn % 20 == 0 && (exited = browser.WaitForExit(1))) break;
  }
  for (int i = 0; i < 20; ++i) s.Do(VELQUOR_WSSERVER_METHOD_DOEVENTS);
  if (exited && s.opened.empty()) GTEST_SKIP() << "chromium did not start: " << browser.Output().substr(0, 2000);
  ASSERT_FALSE(s.opened.empty()) << "chromium never connected: " << browser.Output().substr(0, 2000);
  const std::string origin = "origin=http://127.0.0.1:" + std::to_string(pagePort);
  EXPECT_TRUE(s.Saw("12 /browser host=127.0.0.1:" + std::to_string(port) + " " + origin + " protocols=chat ext=")) << s.All();
  EXPECT_NE(s.All().find("client_max_window_bits"), std::string::npos) << s.All();
  EXPECT_TRUE(s.Saw("3 1 f1 n11 eom1 eol0 hi chromium")) << s.All();
  EXPECT_TRUE(s.Saw("3 1 f2 n300000 eom1")) << s.All();
  EXPECT_TRUE(s.Saw("3 1 f1 n5 eom1 eol0 r11dc")) << s.All();
  EXPECT_TRUE(s.Saw(closed)) << s.All();
}

// Sends started by the server: a non-blocking Send cut into messages of
// MaxFrameSize, MessageLength joining two Sends into one message, SendText,
// Ping answered by the client, SendFile refused without a Timeout, and a
// Disconnect with the host's close code, used once.
TEST(WSServerComponent, ServerSendsPingAndDisconnect) {
  Peer peer;
  if (!peer.ok() || !HaveWebsockets()) GTEST_SKIP() << "python3-websockets is not installed";
  WsServer s;
  s.echo = false;
  const int port = s.Listen();
  ASSERT_GT(port, 0);
  std::map<std::string, int> results;
  bool done = false;
  const std::string file = peer.Folder().File("data.bin");
  std::ofstream(file) << std::string(200000, 'f');
  auto step = [&]() {
    if (done || s.opened.empty()) return;
    done = true;
    const int id = s.opened[0];
    results["send"] = s.SendBytes(id, std::string(300000, 'p'));
    results["bytes"] = static_cast<int>(s.Int(VELQUOR_WSSERVER_PROP_WSCONNECTIONBYTESSENT, id));
    s.Config("MessageLength(" + std::to_string(id) + ")=10");
    results["piece1"] = s.SendBytes(id, "abcd");
    results["piece2"] = s.SendBytes(id, "efghij");
    s.Config("MessageLength(" + std::to_string(id) + ")=0");
    results["text"] = s.Do(VELQUOR_WSSERVER_METHOD_SENDTEXT, {IntArg(id), const_cast<char*>("caf\xc3\xa9")});
    results["empty"] = s.Do(VELQUOR_WSSERVER_METHOD_SENDTEXT, {IntArg(id), const_cast<char*>("")});
    results["filenb"] = s.Do(VELQUOR_WSSERVER_METHOD_SENDFILE, {IntArg(id), const_cast<char*>(file.c_str())});
    s.SetInt(VELQUOR_WSSERVER_PROP_WSCONNECTIONTIMEOUT, 10, id);
    results["file"] = s.Do(VELQUOR_WSSERVER_METHOD_SENDFILE, {IntArg(id), const_cast<char*>(file.c_str())});
    results["ping"] = s.Do(VELQUOR_WSSERVER_METHOD_PING, {IntArg(id)});
    s.Config("DisconnectStatusCode=4000");
    s.Config("DisconnectStatusDescription=bye now");
    results["disconnect"] = s.Do(VELQUOR_WSSERVER_METHOD_DISCONNECT, {IntArg(id)});
    results["code_after"] = std::atoi(s.Config("DisconnectStatusCode").c_str());
  };
  const std::string out = peer.Run(s, port, "listen", false, 60000, step);
  ASSERT_TRUE(done) << s.All();
  EXPECT_EQ(results["send"], 0);
  EXPECT_EQ(results["bytes"], 300000);
  EXPECT_EQ(results["piece1"], 0);
  EXPECT_EQ(results["piece2"], 0);
  EXPECT_EQ(results["text"], 0);
  EXPECT_EQ(results["empty"], 0);
  EXPECT_EQ(results["filenb"], VELQUOR_WSSERVER_ERR_NON_BLOCKING);
  EXPECT_EQ(results["file"], 0);
  EXPECT_EQ(results["ping"], 0);
  EXPECT_EQ(results["disconnect"], 0);
  EXPECT_EQ(results["code_after"], -1);
  // Three text messages of one frame each, the joined one, the text, the
  // empty text, the file.
  EXPECT_EQ(out,
            "protocol chat\nextensions permessage-deflate\nmsg str 131072\nmsg str 131072\nmsg str 37856\n"
            "msg str 10\nmsg str 4\nmsg str 0\nmsg bytes 200000\nclosed 4000 bye now\n")
      << s.All();
  EXPECT_TRUE(s.Saw("4 1 4000 bye now")) << s.All();
}

// SendFile to a client that has reset the connection fails with 4001, a
// part of the file or none of it sent, compressed or not (it returned 0).
// The file, compressed or not, is larger than what the connection's buffers
// take while the client reads nothing (some 4 MiB on loopback), so the write
// is still under way when the reset comes, however late the client is.
TEST(WSServerComponent, SendFileToAVanishedClientFails) {
  Peer peer;
  if (!peer.ok()) GTEST_SKIP() << "no python3 or openssl for the peer";
  const std::string file = peer.Folder().File("data.bin");
  constexpr int kFileBytes = 16 << 20;
  std::ofstream(file, std::ios::binary) << ws_test::MessageOf(kFileBytes, false, 9);
  for (const char* mode : {"vanish_plain", "vanish_deflate"}) {
    SCOPED_TRACE(mode);
    WsServer s;
    s.echo = false;
    const int port = s.Listen();
    ASSERT_GT(port, 0);
    int rc = -1;
    intptr_t sent = -1;
    s.onDataIn = [&](int id) {
      // The answer lets the client go; it resets the connection once it read it.
      s.Do(VELQUOR_WSSERVER_METHOD_SENDTEXT, {IntArg(id), const_cast<char*>("now")});
      s.SetInt(VELQUOR_WSSERVER_PROP_WSCONNECTIONTIMEOUT, 10, id);
      rc = s.Do(VELQUOR_WSSERVER_METHOD_SENDFILE, {IntArg(id), const_cast<char*>(file.c_str())});
      sent = s.Int(VELQUOR_WSSERVER_PROP_WSCONNECTIONBYTESSENT, id);
    };
    const std::string out = peer.Run(s, port, mode);
    EXPECT_EQ(out, "gone 1\n");
    EXPECT_EQ(rc, VELQUOR_WSSERVER_ERR_SEND_FAILED) << s.All();
    EXPECT_GE(sent, 0);
    EXPECT_LT(sent, kFileBytes);
  }
}

// Disconnect without waiting for the client's close frame: the close frame
// goes out, the TCP connection ends after one wait step, Disconnected tells
// the code this side sent.
TEST(WSServerComponent, DisconnectWithoutWaitingForCloseResponse) {
  Peer peer;
  if (!peer.ok() || !HaveWebsockets()) GTEST_SKIP() << "python3-websockets is not installed";
  WsServer s;
  s.echo = false;
  s.Config("WaitForCloseResponse=false");
  const int port = s.Listen();
  ASSERT_GT(port, 0);
  int rc = -1;
  bool done = false;
  const std::string out = peer.Run(s, port, "listen", false, 60000, [&]() {
    if (done || s.opened.empty()) return;
    done = true;
    rc = s.Do(VELQUOR_WSSERVER_METHOD_DISCONNECT, {IntArg(s.opened[0])});
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(LineOf(out, "closed"), "closed 1000 Normal Closure") << out;
  EXPECT_EQ(s.Count("4 1 1000 Normal Closure"), 1) << s.All();
}

// A host that disconnects from DataIn while the client is still sending
// (3 MB in 64 KiB messages): Disconnect returns at once inside the handler,
// the close frame reaches the client, whose answer ends the connection with
// one Disconnected and nothing after it; plain and over TLS.
TEST(WSServerComponent, DisconnectFromDataInWhileTheClientSends) {
  Peer peer;
  if (!peer.ok() || !HaveWebsockets()) GTEST_SKIP() << "python3-websockets is not installed";
  for (const bool tls : {false, true}) {
    SCOPED_TRACE(tls ? "tls" : "plain");
    WsServer s;
    s.echo = false;
    if (tls) {
      ASSERT_EQ(s.UseTls(peer.Folder()), 0);
    }
    const int port = s.Listen();
    ASSERT_GT(port, 0);
    std::vector<int> codes;
    int64_t longestMs = 0;
    s.onDataIn = [&](int id) {
      if (!codes.empty()) return;  // the messages on their way still come
      const auto start = std::chrono::steady_clock::now();
      codes.push_back(s.Do(VELQUOR_WSSERVER_METHOD_DISCONNECT, {IntArg(id)}));
      longestMs = std::max<int64_t>(longestMs, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                   std::chrono::steady_clock::now() - start)
                                                   .count());
    };
    const std::string out = peer.Run(s, port, "stream", tls, 30000);
    EXPECT_EQ(LineOf(out, "closed"), "closed 1000 Normal Closure") << out << s.All();
    EXPECT_EQ(codes, std::vector<int>{0}) << s.All();
    EXPECT_LT(longestMs, 1000);
    EXPECT_EQ(s.Count("4 1 "), 1) << s.All();
    const std::string all = s.All();
    const std::string after = all.substr(all.find("\n4 1 ") + 1);
    EXPECT_EQ(after.find("\n3 "), std::string::npos) << all;
    EXPECT_EQ(all.find("\n5 "), std::string::npos) << all;
  }
}

// A client that never answers the close frame holds Disconnect no longer
// than the connection's Timeout, or a few seconds without one; from the
// host's loop Disconnect returns then, from an event at once (DoEvents ends
// the connection then). Disconnected tells the code this side sent.
TEST(WSServerComponent, CloseWaitForASilentClientIsBounded) {
  Peer peer;
  if (!peer.ok()) GTEST_SKIP() << "no python3 or openssl for the peer";
  const struct {
    bool fromEvent;
    int timeout;
    int64_t waitMs;
  } kCases[] = {{false, 0, 5000}, {false, 1, 1000}, {true, 0, 5000}, {true, 2, 2000}};
  for (const auto& k : kCases) {
    SCOPED_TRACE(std::string(k.fromEvent ? "from DataIn" : "from the loop") + ", Timeout " +
                 std::to_string(k.timeout));
    WsServer s;
    s.echo = false;
    s.SetInt(VELQUOR_WSSERVER_PROP_DEFAULTTIMEOUT, k.timeout);
    const int port = s.Listen();
    ASSERT_GT(port, 0);
    using Clock = std::chrono::steady_clock;
    int rc = -1;
    Clock::time_point called{}, returned{}, closed{};
    auto disconnect = [&](int id) {
      called = Clock::now();
      rc = s.Do(VELQUOR_WSSERVER_METHOD_DISCONNECT, {IntArg(id)});
      returned = Clock::now();
    };
    s.onDataIn = [&](int id) {
      if (k.fromEvent && rc == -1) disconnect(id);
    };
    const std::string out = peer.Run(s, port, "silent", false, 30000, [&] {
      if (!k.fromEvent && rc == -1 && s.Saw("3 1 ")) disconnect(1);
      if (closed == Clock::time_point{} && s.Saw("4 1 ")) closed = Clock::now();
    });
    auto ms = [](Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(LineOf(out, "silent close"), "silent close 1000") << out;
    ASSERT_NE(closed, Clock::time_point{}) << s.All();
    EXPECT_EQ(s.Count("4 1 1000 Normal Closure"), 1) << s.All();
    EXPECT_GE(ms(closed - called), k.waitMs - 100);
    EXPECT_LT(ms(closed - called), k.waitMs + 1500);
    EXPECT_LT(ms(returned - called), k.fromEvent ? 500 : k.waitMs + 1500);
  }
}

// Hostile peers: each is failed with the close code that names the fault,
// and the server holds no more than its limits allow.
TEST(WSServerComponent, HostileFramesAreRefused) {
  Peer peer;
  if (!peer.ok()) GTEST_SKIP() << "no python3 or openssl for the peer";
  struct Case {
    const char* kind;
    int closeCode;
  };
  for (const Case& c : {Case{"hugelen", 1009}, Case{"opcode", 1002}, Case{"bomb", 1009}, Case{"fragments", 1009},
                        Case{"bigframe", 1009}, Case{"control", 1000}, Case{"unmasked", 1002}, Case{"badutf8", 1007},
                        Case{"surrogate", 1007}, Case{"overlong", 1007}, Case{"splitbad", 1007}, Case{"cututf8", 1007},
                        Case{"deflatedutf8", 1007}, Case{"splitgood", 1000}, Case{"incompressible", 1000}}) {
    SCOPED_TRACE(c.kind);
    WsServer s;
    s.echo = false;
    s.Config("MaxMessageSize=1048576");
    const int port = s.Listen();
    ASSERT_GT(port, 0);
    const std::string out = peer.Run(s, port, std::string("hostile_") + c.kind);
    const std::string line = LineOf(out, std::string("hostile ") + c.kind);
    ASSERT_FALSE(line.empty()) << out;
    EXPECT_EQ(std::atoi(line.c_str() + std::strlen("hostile ") + std::strlen(c.kind) + 1), c.closeCode) << line;
    EXPECT_EQ(LineOf(out, "closed"), "closed True");
    if (std::string(c.kind) == "control") {
      // The ping between the fragments is answered, the message delivered
      // in its two pieces, the peer's close code reported.
      EXPECT_NE(line.find(" 10:7070 "), std::string::npos) << line;
      EXPECT_TRUE(s.Saw("7 1 pp 0")) << s.All();
      EXPECT_TRUE(s.Saw("3 1 f1 n3 eom0 eol0 abc")) << s.All();
      EXPECT_TRUE(s.Saw("3 1 f1 n3 eom1 eol0 def")) << s.All();
      EXPECT_TRUE(s.Saw("4 1 1001 Going Away")) << s.All();
    } else if (std::string(c.kind) == "splitgood") {
      // A code point split between fragments is text (delivered whole or
      // in its two pieces).
      EXPECT_TRUE(s.Saw("3 1 f1 n5 eom1 eol0 caf\xc3\xa9") || s.Saw("3 1 f1 n1 eom1 eol0 \xa9")) << s.All();
      EXPECT_FALSE(s.Saw("5 1 4003")) << s.All();
    } else if (std::string(c.kind) == "incompressible") {
      // Held to its inflated size, which is within the limit.
      EXPECT_TRUE(s.Saw("3 1 f2 n1048576 eom1")) << s.All();
      EXPECT_FALSE(s.Saw("5 1 4003")) << s.All();
    } else {
      EXPECT_TRUE(s.Saw("5 1 4003")) << s.All();
    }
  }
}

}  // namespace
}  // namespace velquor

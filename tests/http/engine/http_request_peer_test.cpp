// The request road over real connections on 127.0.0.1 and ::1: a scripted
// peer (python3) that logs the head and the body it receives byte for byte
// (chunk sizes, gzip, cookies, the Host line of an IPv6 literal), the
// host's run loop driving the waits, nginx over http and over https (the
// library's own TLS engine) with framed and compressed bodies on one kept
// connection, directly and through tinyproxy and squid (absolute form for
// http, a CONNECT tunnel for https). Every peer runs with its own
// configuration in a scratch folder and stops with the test; one that
// cannot start skips its case.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/core/result_codes.h"
#include "foundation/frame/event_interface.h"
#include "foundation/io/memory_stream.h"

#include "http/engine/http_client_engine.h"
#include "net/client/scripted_peer.h"
#include "net/net_test_util.h"

namespace velquor {
namespace {

using peer_test::PeerFolder;
using peer_test::PeerProcess;
using peer_test::ScriptedPeer;

// The events the engine raised, one text each.
struct Recorder : HttpEventInterface {
  void Connected(int32_t code, const char*) override { events.push_back("Connected " + std::to_string(code)); }
  void Disconnected(int32_t, const char*) override { events.push_back("Disconnected"); }
  void Log(int32_t level, const char* text, const char* type) override {
    events.push_back("Log " + std::to_string(level) + " " + type + " " + text);
    if (duringLog) std::exchange(duringLog, nullptr)();
  }
  void Transfer(int32_t direction, int64_t bytes, int32_t percent, const char* text, int32_t length) override {
    events.push_back("Transfer " + std::to_string(direction) + " " + std::to_string(bytes) + " " +
                     std::to_string(percent) + " " + std::string(text, static_cast<size_t>(length)));
  }
  void SSLStatus(const char* text) override { events.push_back(std::string("SSLStatus ") + text); }
  // Runs inside the Log event, once.
  std::function<void()> duringLog;
  bool Has(const std::string& prefix) const {
    for (const std::string& e : events) {
      if (e.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }
  std::vector<std::string> events;
};

// The scripts' reader of one head: the bytes up to its blank line, taken
// one at a time so that nothing after it is consumed.
const std::string kReadHead = R"PY(
def read_head():
    head = b""
    while not head.endswith(b"\r\n\r\n"):
        data = c.recv(1)
        if not data:
            break
        head += data
    return head
)PY";

// Logs one head as received, then answers with a short response.
const std::string kOneRequest = kReadHead + R"PY(
log(read_head().hex())
c.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")
time.sleep(0.5)
)PY";

std::string Unhex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size() && hex[i] != '\n'; i += 2) {
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

class HttpRequestPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine.Reset());
    engine.httpEvents = &recorder;
    engine.SetTimeout(10, true);
    engine.SetUserAgent("UA");
    engine.pauseAfterReply = false;
  }
  // Runs the event loop until the response body holds text (or 5 s pass).
  bool ReplyHolds(const std::string& text) {
    auto holds = [&] { return std::string(engine.TransferredData.CStr()).find(text) != std::string::npos; };
    for (int i = 0; i < 250 && !holds(); ++i) engine.ProcessEvents();
    return holds();
  }
  HttpClientEngine engine;
  Recorder recorder;
};

TEST_F(HttpRequestPeer, HeadGoesOutByteForByte) {
  PeerFolder folder;
  ScriptedPeer peer(folder, kOneRequest);
  REQUIRE_PEER(peer);
  engine.SetUser("joe");
  engine.SetPassword("secret");
  engine.SetOtherHeaders("X-Test: 1");
  engine.KeepSentRequest = 1;
  engine.DebugTrace = 1;
  const std::string url = "http://127.0.0.1:" + std::to_string(peer.port()) + "/a/b?c=d";
  ASSERT_EQ(engine.Get(url.c_str()), 0) << engine.lastErrorText.CStr();
  EXPECT_TRUE(ReplyHolds("ok"));
  const std::string sent = Unhex(peer.Log());
  EXPECT_EQ(sent, "GET /a/b?c=d HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(peer.port()) +
                      "\r\nAuthorization: Basic am9lOnNlY3JldA==\r\nAccept-Encoding: gzip, deflate\r\n"
                      "User-Agent: UA\r\nConnection: close\r\nX-Test: 1\r\n\r\n");
  // What is kept and traced carries the credentials masked.
  const std::string masked = "Authorization: Basic ******\r\n";
  EXPECT_NE(std::string(engine.SentHeaders.CStr()).find(masked), std::string::npos);
  EXPECT_EQ(std::string(engine.SentHeaders.CStr()).find("am9lOnNlY3JldA"), std::string::npos);
  bool traced = false;
  for (const std::string& e : recorder.events) {
    EXPECT_EQ(e.find("am9lOnNlY3JldA"), std::string::npos) << e;
    traced |= e.rfind("Transfer 0 ", 0) == 0 && e.find(masked) != std::string::npos && e.find(" -1 ") != std::string::npos;
  }
  EXPECT_TRUE(traced);
  EXPECT_TRUE(recorder.Has("Log 1 Info Sending Request: GET (HTTP 1.1) to " + url));
  EXPECT_TRUE(recorder.Has("Connected 0"));
  EXPECT_EQ(engine.Busy, 0);
}

TEST_F(HttpRequestPeer, DebugLinesMaskCredentialsAndShowNoAddress) {
  PeerFolder folder;
  ScriptedPeer peer(folder, kOneRequest);
  REQUIRE_PEER(peer);
  engine.SetLogLevel(3);
  engine.LogLevel = 3;
  engine.SetAuthorization("Bearer topsecret");
  const std::string url = "http://127.0.0.1:" + std::to_string(peer.port()) + "/";
  ASSERT_EQ(engine.Get(url.c_str()), 0) << engine.lastErrorText.CStr();
  peer.Log();
  EXPECT_TRUE(recorder.Has("Log 2 Info URL: " + url));
  EXPECT_TRUE(recorder.Has("Log 2 Info HTTP Method: GET"));
  EXPECT_TRUE(recorder.Has("Log 3 Info Remote Host IP: 127.0.0.1"));
  EXPECT_TRUE(recorder.Has("Log 3 RequestHeaders GET / HTTP/1.1\r\nHost: "));
  for (const std::string& e : recorder.events) {
    EXPECT_EQ(e.find("topsecret"), std::string::npos) << e;
    EXPECT_EQ(e.find("buffer"), std::string::npos) << e;
  }
}

TEST_F(HttpRequestPeer, Http2WithoutH2FallsBackOrRefuses) {
  struct Case {
    int fallback;
    const char* text;
  };
  for (const Case c : {Case{1, "Plaintext URLs are not supported over HTTP/2."},
                       Case{0, "Server does not support HTTP/2 and AllowHTTPFallback is False."}}) {
    PeerFolder folder;
    ScriptedPeer peer(folder, kOneRequest);
    REQUIRE_PEER(peer);
    ASSERT_TRUE(engine.Reset());
    engine.SetHttpVersion("2.0");
    engine.AllowHTTPFallback = c.fallback;
    const std::string url = "http://127.0.0.1:" + std::to_string(peer.port()) + "/";
    EXPECT_EQ(engine.Get(url.c_str()), kHttpNoHttp2);
    EXPECT_STREQ(engine.lastErrorText.CStr(), c.text);
    engine.Disconnect();
  }
}

TEST_F(HttpRequestPeer, KeptConnectionIsReusedForTheSameTarget) {
  PeerFolder folder;
  ScriptedPeer peer(folder, kReadHead + R"PY(
for n in range(2):
    log(read_head().split(b"\r\n")[0])
    c.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")
time.sleep(0.3)
)PY");
  REQUIRE_PEER(peer);
  engine.KeepAlive = 1;
  const std::string base = "http://127.0.0.1:" + std::to_string(peer.port());
  ASSERT_EQ(engine.Get((base + "/one").c_str()), 0) << engine.lastErrorText.CStr();
  ASSERT_TRUE(ReplyHolds("ok"));
  ASSERT_EQ(engine.Get((base + "/two").c_str()), 0) << engine.lastErrorText.CStr();
  EXPECT_EQ(peer.Log(), "GET /one HTTP/1.1\nGET /two HTTP/1.1\n");
  int connects = 0;
  for (const std::string& e : recorder.events) connects += e == "Connected 0";
  EXPECT_EQ(connects, 1);
}

TEST_F(HttpRequestPeer, CookiesGoOutAsTheLiteralTextOnceThenAsTheList) {
  PeerFolder folder;
  ScriptedPeer peer(folder, kReadHead + R"PY(
for n in range(2):
    cookies = [l for l in read_head().split(b"\r\n") if l.startswith(b"Cookie")]
    log(b"|".join(cookies))
    c.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")
time.sleep(0.3)
)PY");
  REQUIRE_PEER(peer);
  engine.KeepAlive = 1;
  const std::string base = "http://127.0.0.1:" + std::to_string(peer.port());
  ASSERT_EQ(engine.SetUrl((base + "/").c_str(), 0), 0);
  engine.AddOrUpdateCookie("sid", "\"a b\"", "", "127.0.0.1", "/", 0, 0);
  engine.AddOrUpdateCookie("lang", "en", "", "", "", 0, 1);
  engine.HttpCookies.Assign("once=1");
  ASSERT_EQ(engine.PerformAction(kHttpGet), 0) << engine.lastErrorText.CStr();
  ASSERT_TRUE(ReplyHolds("ok"));
  ASSERT_EQ(engine.PerformAction(kHttpGet), 0) << engine.lastErrorText.CStr();
  EXPECT_EQ(peer.Log(), "Cookie: once=1\nCookie: sid=\"a b\"; lang=en\n");
}

TEST_F(HttpRequestPeer, ValuesThatWouldAddALineAreRefusedBeforeAnythingIsSent) {
  PeerFolder folder;
  ScriptedPeer peer(folder, kOneRequest);
  REQUIRE_PEER(peer);
  const std::string base = "http://127.0.0.1:" + std::to_string(peer.port());
  const char* injected = "v\r\nX-Inj: 1";
  struct Case {
    const char* field;  // named in the error text
    std::function<void(HttpClientEngine&)> set;
  };
  const Case cases[] = {
      {"Referer", [&](HttpClientEngine& e) { e.SetReferer(injected); }},
      {"From", [&](HttpClientEngine& e) { e.SetFrom("a@b\nX-Inj: 1"); }},
      {"Accept", [&](HttpClientEngine& e) { e.SetAccept(injected); }},
      {"IfModifiedSince", [&](HttpClientEngine& e) { e.SetIfModifiedSince(injected); }},
      {"Range", [&](HttpClientEngine& e) { e.SetRange("0-1\r"); }},
      {"Pragma", [&](HttpClientEngine& e) { e.SetPragma(injected); }},
      {"UserAgent", [&](HttpClientEngine& e) { e.SetUserAgent(injected); }},
      {"HttpCookies", [&](HttpClientEngine& e) { e.HttpCookies.Assign(injected); }},
      {"Cookies", [&](HttpClientEngine& e) { e.AddOrUpdateCookie("c", injected, "", "", "", 0, 1); }},
      {"Cookies", [&](HttpClientEngine& e) { e.AddOrUpdateCookie("c\nX", "1", "", "", "", 0, 1); }},
      {"ContentType", [&](HttpClientEngine& e) { e.SetContentType(injected); }},
      {"ContentType", [&](HttpClientEngine& e) { e.ContentType.Assign("text/plain\0X", 12); }},
      {"HTTPMethod", [&](HttpClientEngine& e) { e.SetHttpMethod("GET / HTTP/1.1\r\nX-Inj: 1\r\n\r\nGET"); }},
      {"HTTPMethod", [&](HttpClientEngine& e) { e.SetHttpMethod("GET /x"); }},
      {"URL", [&](HttpClientEngine& e) { e.SetUrl((base + "/a\r\nX-Inj: 1").c_str(), 0); }},
      {"OtherHeaders", [&](HttpClientEngine& e) { e.SetOtherHeaders("X-A: 1\rX-Inj: 1"); }},
      {"OtherHeaders", [&](HttpClientEngine& e) { e.SetOtherHeaders("A: v\nX-Inj: 1"); }},
      {"OtherHeaders", [&](HttpClientEngine& e) { e.SetOtherHeaders("\nX-Inj: 1"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    HttpClientEngine fresh;
    ASSERT_TRUE(fresh.Reset());
    fresh.SetTimeout(10, true);
    ASSERT_EQ(fresh.SetUrl((base + "/").c_str(), 0), 0);
    c.set(fresh);
    EXPECT_EQ(fresh.PerformAction(fresh.ContentType.Length() > 0 ? kHttpPost : kHttpGet), kHttpBadValue);
    EXPECT_EQ(std::string(fresh.lastErrorText.CStr()),
              std::string("Invalid character in ") + c.field + ": CR, LF and NUL may not be part of a request value.");
    EXPECT_FALSE(fresh.IsConnected());
  }
  // OtherHeaders keeps its lines; an empty line ends them, so nothing after
  // it reaches the head.
  engine.SetOtherHeaders("X-A: 1\r\nX-B: 2\r\nX-C: 3\r\n\r\nGET /smuggled HTTP/1.1\r\n");
  ASSERT_EQ(engine.Get((base + "/").c_str()), 0) << engine.lastErrorText.CStr();
  EXPECT_EQ(Unhex(peer.Log()), "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(peer.port()) +
                                   "\r\nAccept-Encoding: gzip, deflate\r\nUser-Agent: UA\r\nConnection: close\r\n"
                                   "X-A: 1\r\nX-B: 2\r\nX-C: 3\r\n\r\n");
}

// The host side of the socket level's hooks: records the watch requests
// and the wait slices; interruptNow, when set, decides whether a wait
// slice is interrupted.
class HostLoop : public ComponentEventInterface {
 public:
  void SetEventCodePage(int) override {}
  int WaitForEvents(int64_t& millis) override {
    waits.push_back(millis);
    if (interruptNow && interruptNow()) millis = kWaitInterrupted;
    return 0;
  }
  int WatchSocket(int64_t socket, int64_t mask, void*& handle) override {
    watches.emplace_back(static_cast<int>(socket), mask);
    handle = reinterpret_cast<void*>(static_cast<intptr_t>(0x1000 + socket));
    live[handle] = static_cast<int>(socket);
    return 0;
  }
  int UnwatchSocket(void* handle) override {
    live.erase(handle);
    ++unwatched;
    return 0;
  }
  int FireEvent(const EventInfo&, EventArg*, int) override { return 0; }
  int FirePlatformRequest(int&, int&, void**, int*) override { return 0; }

  std::function<bool()> interruptNow;
  std::vector<int64_t> waits;
  std::vector<std::pair<int, int64_t>> watches;
  std::map<void*, int> live;  // handles given out and not yet unwatched
  int unwatched = 0;
};

TEST_F(HttpRequestPeer, RunLoopModeHandsTheSocketAndTheWaitsToTheHost) {
  PeerFolder folder;
  ScriptedPeer peer(folder, kOneRequest);
  REQUIRE_PEER(peer);
  HostLoop host;
  engine.eventInterface = &host;
  ASSERT_EQ(engine.SetProcessIdleEvents(true), 0);
  engine.SelectWaitMillis = 40;
  const std::string url = "http://127.0.0.1:" + std::to_string(peer.port()) + "/hosted";
  ASSERT_EQ(engine.Get(url.c_str()), 0) << engine.lastErrorText.CStr();
  ASSERT_TRUE(ReplyHolds("ok"));
  // Get returns once the response ended and the connection closed; the
  // socket is the one the host was first asked to watch.
  ASSERT_FALSE(host.watches.empty());
  const int socket = host.watches.front().first;
  EXPECT_EQ(Unhex(peer.Log()).rfind("GET /hosted HTTP/1.1\r\n", 0), 0u);
  ASSERT_FALSE(host.watches.empty());
  bool read = false;
  for (const auto& [watched, mask] : host.watches) {
    EXPECT_EQ(watched, socket) << "only the request's connection is watched";
    read = read || (mask & kSocketRead) != 0;
  }
  EXPECT_TRUE(read) << "the host is asked to watch for the response";
  ASSERT_FALSE(host.waits.empty());
  for (int64_t slice : host.waits) EXPECT_EQ(slice, 40) << "each wait slice goes to the host as it is";
  engine.Disconnect();
  EXPECT_TRUE(host.live.empty()) << host.live.size() << " handles still watched";
  EXPECT_GT(host.unwatched, 0);
}

// Reads one request with its body as the head announces it (chunks, a
// Content-Length, gzip) and logs: the body lines of the head, the chunk
// size lines, whether the body is gzip, its length and whether it is the
// test pattern, and what arrived after it.
const std::string kBodyRequest = kReadHead + R"PY(
import gzip
def exact(n):
    while len(pending[0]) < n:
        data = c.recv(65536)
        if not data:
            break
        pending[0] += data
    out, pending[0] = pending[0][:n], pending[0][n:]
    return out
head = read_head()
names = (b"content-length", b"transfer-encoding", b"content-encoding")
log(b"|".join(l for l in head.split(b"\r\n") if l.split(b":")[0].lower() in names))
body = b""
if b"Transfer-Encoding: chunked" in head:
    sizes = []
    while True:
        size = line()
        sizes.append(size)
        if int(size, 16) == 0:
            log(b"trailer [" + line() + b"]")
            break
        body += exact(int(size, 16))
        if exact(2) != b"\r\n":
            log("chunk not ended by CR LF")
    log(b" ".join(sizes))
else:
    body = exact(int(head.split(b"Content-Length: ")[1].split(b"\r\n")[0]))
if body[:2] == b"\x1f\x8b":
    body = gzip.decompress(body)
    log("one gzip member")
log("%d %s" % (len(body), body == bytes(i % 251 for i in range(len(body)))))
c.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")
c.settimeout(0.5)
try:
    extra = pending[0] + c.recv(65536)
except socket.timeout:
    extra = pending[0]
log("extra %d" % len(extra))
)PY";

// n bytes of the pattern the body script checks, from offset on.
std::string Pattern(size_t n, size_t offset = 0) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out.push_back(static_cast<char>((offset + i) % 251));
  return out;
}

std::string Replaced(std::string text, const std::string& mark, const std::string& by) {
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size())) {
    text.replace(at, mark.size(), by);
  }
  return text;
}

// A caller stream over the pattern that reports no length.
class UnknownLengthStream : public MemoryStream {
 public:
  int64_t GetLength() override { return -1; }
};

TEST_F(HttpRequestPeer, BodiesGoOutFramedAndCompressed) {
  enum Stream { kNoStream, kKnownLength, kUnknownLength };
  struct Case {
    const char* name;
    size_t postData;
    size_t file;  // bytes of an AttachedFile, or of the stream, after PostData
    Stream stream;
    int chunked;
    int chunkSize;
    int compress;
    int ntlm;
    // {gz} is the compressed body's length, {gzx} the same in hex.
    const char* expected;
    // A part of the file as the body: rangeLength bytes from rangeOffset (a
    // multiple of 251 keeps the peer's pattern check); the Post's code.
    int64_t rangeOffset = 0;
    int64_t rangeLength = -1;
    int code = 0;
  };
  const Case cases[] = {
      {"ChunkedPostData", 40000, 0, kNoStream, 1, 10000, 0, 0,
       "Transfer-Encoding: chunked\ntrailer []\n2710 2710 2710 2710 0\n40000 True\nextra 0\n"},
      {"ChunkedFileInPiecesOf16384", 0, 40000, kNoStream, 1, 10000, 0, 0,
       "Transfer-Encoding: chunked\ntrailer []\n4000 4000 1c40 0\n40000 True\nextra 0\n"},
      {"PostDataThenFile", 100, 30000, kNoStream, 0, 0, 0, 0, "Content-Length: 30100\n30100 True\nextra 0\n"},
      {"ChunkedStreamInPiecesOf16384", 0, 40000, kKnownLength, 1, 10000, 0, 0,
       "Transfer-Encoding: chunked\ntrailer []\n4000 4000 1c40 0\n40000 True\nextra 0\n"},
      {"PostDataThenStream", 100, 30000, kKnownLength, 0, 0, 0, 0, "Content-Length: 30100\n30100 True\nextra 0\n"},
      // A stream without a length: pieces of the block size, framed as
      // they are read.
      {"ChunkedStreamWithoutLength", 0, 40000, kUnknownLength, 1, 10000, 0, 0,
       "Transfer-Encoding: chunked\ntrailer []\n2710 2710 2710 2710 0\n40000 True\nextra 0\n"},
      {"ChunkedWithoutBody", 0, 0, kNoStream, 1, 0, 0, 0,
       "Transfer-Encoding: chunked\ntrailer []\n0\n0 True\nextra 0\n"},
      {"GzipPostData", 3, 0, kNoStream, 0, 0, 1, 0,
       "Content-encoding: gzip|Content-Length: {gz}\none gzip member\n3 True\nextra 0\n"},
      {"GzipPostDataAndFile", 100, 40000, kNoStream, 0, 0, 1, 0,
       "Content-encoding: gzip|Content-Length: {gz}\none gzip member\n40100 True\nextra 0\n"},
      {"GzipPostDataAndStream", 100, 40000, kUnknownLength, 0, 0, 1, 0,
       "Content-encoding: gzip|Content-Length: {gz}\none gzip member\n40100 True\nextra 0\n"},
      // Chunked framing wins the head: the gzip body goes without its line.
      {"GzipChunked", 40000, 0, kNoStream, 1, 0, 1, 0,
       "Transfer-Encoding: chunked\ntrailer []\n{gzx} 0\none gzip member\n40000 True\nextra 0\n"},
      {"WithheldForNtlm", 500, 0, kNoStream, 1, 0, 1, 1, "Content-Length: 0\n0 True\nextra 0\n"},
      // Unframed on a plain connection a file goes straight from it; a part
      // past the file's end fails the send as a short read does.
      {"FilePart", 0, 200000, kNoStream, 0, 0, 0, 0, "Content-Length: 100000\n100000 True\nextra 0\n", 5020, 100000},
      {"FilePartToItsEnd", 0, 200000, kNoStream, 0, 0, 0, 0, "Content-Length: 194980\n194980 True\nextra 0\n", 5020,
       194980},
      {"FilePartPastItsEnd", 0, 200000, kNoStream, 0, 0, 0, 0, "Content-Length: 20000\n10000 False\nextra 0\n", 190000,
       20000, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PeerFolder folder;
    ScriptedPeer peer(folder, kBodyRequest);
    REQUIRE_PEER(peer);
    ASSERT_TRUE(engine.Reset());
    engine.SetTimeout(10, true);
    engine.pauseAfterReply = false;
    engine.PostData.Assign(Pattern(c.postData).data(), static_cast<int>(c.postData));
    std::ofstream(folder.File("body.bin"), std::ios::binary) << Pattern(c.file, c.postData);
    engine.SetAttachedFile(c.file > 0 && c.stream == kNoStream ? folder.File("body.bin").c_str() : "");
    engine.RequestBody.offset = c.rangeOffset;
    engine.RequestBody.length = c.rangeLength;
    MemoryStream known;
    UnknownLengthStream unknown;
    MemoryStream& stream = c.stream == kUnknownLength ? unknown : known;
    stream.Data().Assign(Pattern(c.file, c.postData).data(), static_cast<int>(c.file));
    engine.UploadStream = c.stream != kNoStream ? &stream : nullptr;
    engine.KeepSentRequest = 1;
    engine.SentBody.Clear();
    engine.UseChunkedEncoding = c.chunked;
    if (c.chunkSize > 0) engine.ChunkSize = c.chunkSize;
    engine.CompressHTTPRequest = c.compress;
    if (c.ntlm != 0) engine.SetAuthScheme(kAuthNtlm);
    const std::string url = "http://127.0.0.1:" + std::to_string(peer.port()) + "/upload";
    ASSERT_EQ(engine.Post(url.c_str()), c.code) << engine.lastErrorText.CStr();
    // A body cut short leaves the peer waiting for the rest until the close.
    if (c.code == 0) {
      EXPECT_TRUE(ReplyHolds("ok"));
    } else {
      engine.Disconnect();
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(engine.CompressedBody.Length()));
    std::string expected = Replaced(c.expected, "{gz}", std::to_string(engine.CompressedBody.Length()));
    EXPECT_EQ(peer.Log(), Replaced(expected, "{gzx}", hex));
    // Kept: what went out, except a caller stream's bytes.
    const std::string kept = c.ntlm != 0 ? ""
                             : c.compress != 0 ? std::string(engine.CompressedBody.Data(),
                                                             static_cast<size_t>(engine.CompressedBody.Length()))
                             : c.rangeLength >= 0 ? Pattern(static_cast<size_t>(c.rangeLength))
                             : Pattern(c.postData + (c.stream == kNoStream ? c.file : 0));
    if (c.code == 0) {
      EXPECT_EQ(std::string(engine.SentBody.Data(), static_cast<size_t>(engine.SentBody.Length())), kept);
    }
    engine.UploadStream = nullptr;
    engine.Disconnect();
  }
}

// 50 POSTs on one kept connection: the head and the body (with its chunk
// lines) leave in as few writes as they can, and what a request wrote
// leaves before it waits for the answer, so that with Nagle (the default)
// no write waits behind another for the server's delayed acknowledgement.
// Each body kind takes a small multiple of what it takes with TcpNoDelay,
// not some 40 ms per request: a short PostData, chunked or not, a stream, a
// file of 700 bytes and one of 20 KiB (its first 16 KiB with the head, the
// rest sent apart), a chunked file of 20 KiB, PostData of 16 and 40 KiB
// over TLS (records written one after the other).
TEST_F(HttpRequestPeer, KeptPostsWithNagleKeepPaceWithTcpNoDelay) {
  enum Source { kPostData, kStream, kFile };
  struct Case {
    const char* name;
    Source source;
    int bytes;
    bool chunked;
    bool tls;
  };
  const Case cases[] = {
      {"short PostData", kPostData, 14, false, false}, {"short PostData chunked", kPostData, 14, true, false},
      {"stream", kStream, 900, false, false},          {"file of 700 bytes", kFile, 700, false, false},
      {"file of 20 KiB", kFile, 20 << 10, false, false}, {"chunked file of 20 KiB", kFile, 20 << 10, true, false},
      {"PostData of 16 KiB over TLS", kPostData, 16 << 10, false, true},
      {"PostData of 40 KiB over TLS", kPostData, 40 << 10, false, true},
  };
  constexpr int kPosts = 50;
  const std::string script = kReadHead + R"PY(
import socket
c.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
if peek()[:1] == b"\x16":
    tls()
def exact(n):
    data = b""
    while len(data) < n:
        more = c.recv(n - len(data))
        if not more:
            raise EOFError()
        data += more
    return data
def line_():
    data = b""
    while not data.endswith(b"\r\n"):
        data += exact(1)
    return data
for n in range(50):
    head = read_head().lower()
    if b"transfer-encoding: chunked" in head:
        while True:
            size = int(line_().strip(), 16)
            exact(size + 2)
            if size == 0:
                break
    else:
        exact(int(head.split(b"content-length: ")[1].split(b"\r\n")[0]))
    c.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")
log("served")
)PY";
  PeerFolder files;
  // The seconds of kPosts POSTs of one case.
  auto posts = [&](const Case& c, bool noDelay) -> double {
    PeerFolder folder;
    ScriptedPeer peer(folder, script);
    if (!peer.ok() || !folder.ok()) return -1;
    HttpClientEngine e;
    EXPECT_TRUE(e.Reset());
    e.SetTimeout(10, true);
    e.KeepAlive = 1;
    const char* answer = nullptr;
    if (noDelay) {
      EXPECT_EQ(e.Configure("TcpNoDelay=true", answer), 0);
    }
    e.UseChunkedEncoding = c.chunked ? 1 : 0;
    const std::string bytes(static_cast<size_t>(c.bytes), 'f');
    if (c.source == kFile) {
      std::ofstream(files.File("body.bin"), std::ios::binary) << bytes;
      e.SetAttachedFile(files.File("body.bin").c_str());
    }
    const std::string pem = folder.Read("cert.pem");
    if (c.tls) e.SetSslAcceptServerCertEncoded(pem.data(), static_cast<int>(pem.size()));
    MemoryStream stream;
    const std::string url = (c.tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(peer.port()) + "/p";
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kPosts; ++i) {
      if (c.source == kPostData) e.PostData.Assign(bytes.data(), c.bytes);
      if (c.source == kStream) {
        stream.Data().Assign(bytes.c_str());
        stream.Seek(0, 0);
        e.UploadStream = &stream;
        e.CloseStreamAfterTransfer = false;
      }
      EXPECT_EQ(e.Post(url.c_str()), 0) << e.lastErrorText.CStr();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(peer.Log(), std::string(c.tls ? "TLS TLSv1.3\n" : "") + "served\n");
    return seconds;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double fast = posts(c, true);
    const double plain = posts(c, false);
    if (fast < 0 || plain < 0) GTEST_SKIP() << "the peer did not start";
    // 40 ms of delayed acknowledgement per request would be 2 s.
    EXPECT_LT(plain, 3 * fast + 0.25) << "TcpNoDelay " << fast << " s, default " << plain << " s";
    std::printf("%d POSTs, %s: default %.3f s, TcpNoDelay %.3f s\n", kPosts, c.name, plain, fast);
  }
}

TEST_F(HttpRequestPeer, UploadProgressReachesTransferWithPercentages) {
  PeerFolder folder;
  ScriptedPeer peer(folder, kBodyRequest);
  REQUIRE_PEER(peer);
  engine.PostData.Assign(Pattern(40000).data(), 40000);
  engine.ChunkSize = 10000;
  engine.UseChunkedEncoding = 1;
  const std::string url = "http://127.0.0.1:" + std::to_string(peer.port()) + "/progress";
  ASSERT_EQ(engine.Post(url.c_str()), 0) << engine.lastErrorText.CStr();
  EXPECT_EQ(peer.Log(), "Transfer-Encoding: chunked\ntrailer []\n2710 2710 2710 2710 0\n40000 True\nextra 0\n");
  std::vector<std::string> transfers;
  for (const std::string& e : recorder.events) {
    if (e.rfind("Transfer 0 ", 0) == 0) transfers.push_back(e);
  }
  // After each block: the bytes so far, the percentage of UploadLength
  // kept below 100.
  EXPECT_EQ(transfers, (std::vector<std::string>{"Transfer 0 10000 24 ", "Transfer 0 20000 49 ",
                                                 "Transfer 0 30000 74 ", "Transfer 0 40000 99 "}));
  // The response's status line starts its own count.
  EXPECT_EQ(engine.DecodedBytes, 2);
}

// A body the server is slow to take, plain and chunked: the writes wait,
// and the bytes the Transfer events report only grow, up to the body's
// length (a wait inside a joined write does not report its place among
// the head, chunk lines and body it holds).
TEST_F(HttpRequestPeer, UploadProgressOnlyGrowsWhileTheWritesWait) {
  constexpr int kBody = 4 << 20;
  const char* answer = nullptr;
  ASSERT_EQ(engine.Configure("OutBufferSize=16384", answer), 0);
  engine.PostData.SetLengthZeroFill(kBody);
  for (const uint8_t chunked : {0, 1}) {
    SCOPED_TRACE(chunked);
    PeerFolder folder;
    ScriptedPeer peer(folder, kReadHead + R"PY(
chunked = b"chunked" in read_head().lower()
time.sleep(0.3)
got, tail = 0, b""
while not tail.endswith(b"0\r\n\r\n") if chunked else got < 4 << 20:
    data = c.recv(65536)
    if not data:
        break
    got, tail = got + len(data), tail[-8:] + data
log("body")
c.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok")
)PY");
    REQUIRE_PEER(peer);
    engine.UseChunkedEncoding = chunked;
    recorder.events.clear();
    const std::string url = "http://127.0.0.1:" + std::to_string(peer.port()) + "/slow";
    ASSERT_EQ(engine.Post(url.c_str()), 0) << engine.lastErrorText.CStr();
    EXPECT_EQ(peer.Log(), "body\n");
    int64_t last = 0;
    for (const std::string& e : recorder.events) {
      if (e.rfind("Transfer 0 ", 0) != 0) continue;
      const int64_t bytes = std::stoll(e.substr(11));
      EXPECT_GE(bytes, last) << e;
      last = bytes;
    }
    EXPECT_EQ(last, kBody);
  }
}

TEST_F(HttpRequestPeer, HostInterruptsAStalledBodyAndTheConnectionCloses) {
  PeerFolder folder;
  // The head is read, the body never: the socket's buffers fill up.
  ScriptedPeer peer(folder, kReadHead + R"PY(
read_head()
log("head")
time.sleep(3)
)PY");
  REQUIRE_PEER(peer);
  HostLoop host;
  host.interruptNow = [&] { return engine.SendingRequest != 0; };
  engine.eventInterface = &host;
  ASSERT_EQ(engine.SetProcessIdleEvents(true), 0);
  engine.SelectWaitMillis = 40;
  engine.PostData.SetLengthZeroFill(32 << 20);
  const std::string url = "http://127.0.0.1:" + std::to_string(peer.port()) + "/stalled";
  const uint64_t start = engine.Now();
  EXPECT_EQ(engine.Post(url.c_str()), kInterrupted);
  EXPECT_STREQ(engine.lastErrorText.CStr(), "Interrupted.");
  EXPECT_LT(engine.Now() - start, 3000u);
  EXPECT_FALSE(engine.connected) << "an interrupted body closes the connection";
  EXPECT_EQ(engine.SendingRequest, 0);
  EXPECT_EQ(engine.Busy, 0);
}

TEST_F(HttpRequestPeer, EarlyAnswerToALargeBodyIsTheResult) {
  // The server answers after the head and closes without reading the body:
  // the body's send fails, and the answer is what the request gives. Held,
  // the body starts only once the peer has answered and closed: its first
  // bytes draw a reset that the next send meets with no read between, the
  // answer still unread in the receive queue.
  struct Case {
    const char* name;
    const char* close;  // how the peer leaves: a reset (unread bytes) or after a pause
    bool holdBody;
  };
  for (const Case& c : {Case{"ClosedAtOnce", "", false}, Case{"ClosedAfterAPause", "time.sleep(0.3)\n", false},
                        Case{"GoneBeforeTheBody", "", true}}) {
    SCOPED_TRACE(c.name);
    PeerFolder folder;
    ScriptedPeer peer(folder, kReadHead + R"PY(
read_head()
c.sendall(b"HTTP/1.1 413 Payload Too Large\r\nContent-Length: 9\r\nConnection: close\r\n\r\ntoo large")
log("answered")
)PY" + std::string(c.close));
    REQUIRE_PEER(peer);
    ASSERT_TRUE(engine.Reset());
    engine.httpEvents = &recorder;
    engine.SetTimeout(10, true);
    engine.pauseAfterReply = false;
    engine.PostData.SetLengthZeroFill(32 << 20);
    recorder.events.clear();
    std::function<void()> hold = [&] {
      if (recorder.events.back().find("Sending Body") == std::string::npos) {
        recorder.duringLog = hold;
        return;
      }
      for (int i = 0; i < 500 && peer.LogSoFar() != "answered\n"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the peer's close, after its log line
    };
    if (c.holdBody) {
      engine.LogLevel = 2;
      recorder.duringLog = hold;
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(peer.port()) + "/early";
    EXPECT_EQ(engine.Post(url.c_str()), kHttpProtocolError) << engine.lastErrorText.CStr();
    EXPECT_EQ(engine.StatusCode, 413);
    EXPECT_STREQ(engine.lastErrorText.CStr(), "HTTP protocol error. 413 Payload Too Large.");
    EXPECT_STREQ(engine.TransferredData.CStr(), "too large");
    EXPECT_FALSE(engine.connected) << "a body cut short leaves the connection unusable";
    EXPECT_EQ(engine.SendingRequest, 0);
    EXPECT_EQ(peer.Log(), "answered\n");
    recorder.duringLog = nullptr;
  }
}

TEST_F(HttpRequestPeer, HostLineOfAnIPv6PeerOnTheLoopback) {
  struct Case {
    const char* name;
    const char* server;  // the URL's authority before the port
    const char* otherHeaders;
    const char* host;    // the Host line's value before the port, or the whole line
  };
  const Case cases[] = {
      {"Literal", "[::1]", "", "Host: [::1]:"},
      {"ZoneDropped", "[::1%lo]", "", "Host: [::1]:"},
      {"HostFromOtherHeaders", "[::1]", "Host: v6.test", "Host: v6.test"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PeerFolder folder;
    ScriptedPeer peer(folder, kOneRequest, "::1");
    if (!peer.ok()) GTEST_SKIP() << "no peer on ::1 (python3 missing or no IPv6 loopback)";
    ASSERT_TRUE(engine.Reset());
    engine.SetTimeout(10, true);
    engine.pauseAfterReply = false;
    engine.SetUserAgent("UA");
    const char* answer = nullptr;
    ASSERT_EQ(engine.Configure("UseIPv6=2", answer), 0);
    engine.SetOtherHeaders(c.otherHeaders);
    const std::string port = std::to_string(peer.port());
    const std::string url = std::string("http://") + c.server + ":" + port + "/six";
    ASSERT_EQ(engine.Get(url.c_str()), 0) << engine.lastErrorText.CStr();
    EXPECT_TRUE(ReplyHolds("ok"));
    EXPECT_EQ(std::string(engine.GetRemoteAddress()).rfind("::1", 0), 0u) << engine.GetRemoteAddress();
    const std::string host = *c.otherHeaders != 0 ? "" : std::string(c.host) + port + "\r\n";
    const std::string other = *c.otherHeaders != 0 ? std::string(c.host) + "\r\n" : "";
    EXPECT_EQ(Unhex(peer.Log()), "GET /six HTTP/1.1\r\n" + host + "Accept-Encoding: gzip, deflate\r\nUser-Agent: UA\r\n"
                                 "Connection: close\r\n" + other + "\r\n");
    engine.Disconnect();
  }
}

TEST_F(HttpRequestPeer, NegativeTimeoutSendsTheRequestWhenTheConnectCompletes) {
  PeerFolder folder;
  ScriptedPeer peer(folder, kOneRequest);
  REQUIRE_PEER(peer);
  engine.Timeout = -1;  // only a derived engine writes a negative value
  const std::string url = "http://127.0.0.1:" + std::to_string(peer.port()) + "/later";
  ASSERT_EQ(engine.Get(url.c_str()), 0) << engine.lastErrorText.CStr();
  EXPECT_FALSE(recorder.Has("Connected"));
  EXPECT_TRUE(ReplyHolds("ok"));
  EXPECT_EQ(Unhex(peer.Log()).rfind("GET /later HTTP/1.1\r\n", 0), 0u);
  EXPECT_TRUE(recorder.Has("Connected 0"));
  EXPECT_EQ(engine.Timeout, -1);
}

TEST_F(HttpRequestPeer, HttpMethodReplacesTheVerbWithAndWithoutBody) {
  PeerFolder folder;
  ScriptedPeer peer(folder, kReadHead + R"PY(
for n in range(2):
    head = read_head()
    log(head.split(b"\r\n")[0])
    if b"Content-Length: 3" in head:
        log(c.recv(3))
    c.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")
time.sleep(0.3)
)PY");
  REQUIRE_PEER(peer);
  engine.KeepAlive = 1;
  engine.SetHttpMethod("OPTIONS");
  engine.SetUrl(("http://127.0.0.1:" + std::to_string(peer.port()) + "/m").c_str(), 0);
  ASSERT_EQ(engine.PerformAction(kHttpGet), 0) << engine.lastErrorText.CStr();
  ASSERT_TRUE(ReplyHolds("ok"));
  engine.PostData.Assign("abc");
  ASSERT_EQ(engine.PerformAction(kHttpPost), 0) << engine.lastErrorText.CStr();
  EXPECT_EQ(peer.Log(), "OPTIONS /m HTTP/1.1\nOPTIONS /m HTTP/1.1\nabc\n");
}

TEST_F(HttpRequestPeer, HandlersMayOnlyInterrupt) {
  PeerFolder folder;
  ScriptedPeer peer(folder, kOneRequest);
  REQUIRE_PEER(peer);
  int nested = -1;
  recorder.duringLog = [&] { nested = engine.PerformAction(kHttpGet); };
  const std::string url = "http://127.0.0.1:" + std::to_string(peer.port()) + "/";
  ASSERT_EQ(engine.Get(url.c_str()), 0) << engine.lastErrorText.CStr();
  EXPECT_EQ(nested, kHttpBusy);
  EXPECT_EQ(Unhex(peer.Log()).rfind("GET / HTTP/1.1\r\n", 0), 0u);
}

TEST_F(HttpRequestPeer, ProxyExceptionsGoDirect) {
  PeerFolder folder;
  ScriptedPeer peer(folder, kOneRequest);
  REQUIRE_PEER(peer);
  engine.SetProxyServer("127.0.0.1");
  engine.ProxyPort = net_test::ClosedLoopbackPort();
  engine.SetProxyExceptionsList("127.0.0.1");
  const std::string url = "http://127.0.0.1:" + std::to_string(peer.port()) + "/direct";
  ASSERT_EQ(engine.Get(url.c_str()), 0) << engine.lastErrorText.CStr();
  EXPECT_EQ(Unhex(peer.Log()).rfind("GET /direct HTTP/1.1\r\n", 0), 0u);
}

TEST_F(HttpRequestPeer, TunnelSendsConnectThenTheOriginForm) {
  PeerFolder folder;
  ScriptedPeer peer(folder, kReadHead + R"PY(
log(read_head().hex())
c.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
log(read_head().hex())
c.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")
time.sleep(0.5)
)PY");
  REQUIRE_PEER(peer);
  engine.SetProxyServer("127.0.0.1");
  engine.ProxyPort = peer.port();
  engine.ProxySSL = kProxySslTunnel;
  ASSERT_EQ(engine.Get("http://origin.test:8080/t"), 0) << engine.lastErrorText.CStr();
  const std::string log = peer.Log();
  const size_t split = log.find('\n');
  ASSERT_NE(split, std::string::npos) << log;
  EXPECT_EQ(Unhex(log).rfind("CONNECT origin.test:8080 HTTP/1.", 0), 0u) << Unhex(log);
  EXPECT_NE(Unhex(log).find("User-Agent: UA\r\n"), std::string::npos);
  EXPECT_EQ(Unhex(log.substr(split + 1)), "GET /t HTTP/1.1\r\nHost: origin.test:8080\r\n"
                                          "Accept-Encoding: gzip, deflate\r\nUser-Agent: UA\r\n"
                                          "Connection: close\r\n\r\n");
}

TEST_F(HttpRequestPeer, PlainProxyGetsTheAbsoluteForm) {
  PeerFolder folder;
  ScriptedPeer peer(folder, kOneRequest);
  REQUIRE_PEER(peer);
  engine.SetProxyServer("127.0.0.1");
  engine.ProxyPort = peer.port();
  engine.SetProxyUser("pu");
  engine.SetProxyPassword("pp");
  ASSERT_EQ(engine.Get("http://origin.test:8080/x?y=1"), 0) << engine.lastErrorText.CStr();
  EXPECT_EQ(Unhex(peer.Log()),
            "GET http://origin.test:8080/x?y=1 HTTP/1.1\r\nHost: origin.test:8080\r\n"
            "Proxy-Authorization: Basic cHU6cHA=\r\nAccept-Encoding: gzip, deflate\r\nUser-Agent: UA\r\n"
            "Connection: close\r\n\r\n");
  EXPECT_TRUE(recorder.Has("Log 1 Info Sending Request: GET (HTTP 1.1) to http://origin.test:8080/x?y=1 via proxy "
                           "server '127.0.0.1:" + std::to_string(peer.port()) + "' with credentials 'pu\\******' (Basic)"));
}

// A followed redirect: URL reads the absolute URL fetched, and a Location
// on another origin (127.0.0.2 on the same port) gets none of the
// credential lines the host put in OtherHeaders (RFC 9110 section 15.4),
// in either redirect mode; the same origin gets them all.
TEST_F(HttpRequestPeer, RedirectToAnotherOriginLeavesTheHostsCredentialLines) {
  struct Case {
    const char* location;  // PORT stands for the peer's port
    int follow;
    const char* fetched;
    bool credentials;
  };
  const Case cases[] = {
      {"http://127.0.0.2:PORT/next?q=1", 1, "http://127.0.0.2:PORT/next?q=1", false},
      {"//127.0.0.2:PORT/next?q=1", 2, "http://127.0.0.2:PORT/next?q=1", false},
      {"/next?q=1", 1, "http://127.0.0.1:PORT/next?q=1", true},
      {"next?q=1", 2, "http://127.0.0.1:PORT/a/next?q=1", true},
  };
  auto withPort = [](std::string text, int port) {
    const size_t at = text.find("PORT");
    return at == std::string::npos ? text : text.replace(at, 4, std::to_string(port));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    PeerFolder folder;
    ScriptedPeer peer(folder, kReadHead + R"PY(
import socket
port = s.getsockname()[1]
other = socket.socket()
other.bind(("127.0.0.2", port))
other.listen(1)
other.settimeout(10)
read_head()
location = open(folder + "/location").read().replace("PORT", str(port))
c.sendall(("HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n").encode())
c.close()
c, _ = (other if location.find("127.0.0.2") >= 0 else s).accept()
c.settimeout(10)
head = read_head().split(b"\r\n")
log(head[0])
log(b"|".join(l for l in head[1:] if l.startswith((b"X-", b"Authorization", b"cookie"))))
c.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")
time.sleep(0.3)
)PY");
    std::ofstream(folder.File("location")) << c.location;
    REQUIRE_PEER(peer);
    HttpClientEngine fresh;
    ASSERT_TRUE(fresh.Reset());
    fresh.SetTimeout(10, true);
    fresh.FollowRedirects = static_cast<uint8_t>(c.follow);
    fresh.SetOtherHeaders("Authorization: Bearer t0ken\r\nX-Keep: 1\r\ncookie: sid=1\r\n\tmore\r\nX-Last: 2");
    const std::string url = "http://127.0.0.1:" + std::to_string(peer.port()) + "/a/b";
    ASSERT_EQ(fresh.Get(url.c_str()), 0) << fresh.lastErrorText.CStr() << peer.Log();
    EXPECT_EQ(std::string(fresh.URL.CStr()), withPort(c.fetched, peer.port()));
    const std::string path = withPort(c.fetched, peer.port()).substr(withPort(c.fetched, peer.port()).find('/', 8));
    EXPECT_EQ(peer.Log(), "GET " + path + " HTTP/1.1\n" +
                              (c.credentials ? "Authorization: Bearer t0ken|X-Keep: 1|cookie: sid=1|X-Last: 2\n"
                                             : "X-Keep: 1|X-Last: 2\n"));
  }
}

TEST_F(HttpRequestPeer, KeptConnectionClosedByTheServerIsOpenedAgain) {
  PeerFolder folder;
  ScriptedPeer peer(folder, kReadHead + R"PY(
def one():
    log(read_head().split(b"\r\n")[0])
    c.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")
one()
c.close()
c, _ = s.accept()
c.settimeout(10)
one()
time.sleep(0.3)
)PY");
  REQUIRE_PEER(peer);
  engine.KeepAlive = 1;
  const std::string base = "http://127.0.0.1:" + std::to_string(peer.port());
  ASSERT_EQ(engine.Get((base + "/one").c_str()), 0) << engine.lastErrorText.CStr();
  ASSERT_TRUE(ReplyHolds("ok"));
  usleep(200000);  // the server has closed by now
  ASSERT_EQ(engine.Get((base + "/two").c_str()), 0) << engine.lastErrorText.CStr();
  EXPECT_EQ(peer.Log(), "GET /one HTTP/1.1\nGET /two HTTP/1.1\n");
  int connects = 0;
  for (const std::string& e : recorder.events) connects += e == "Connected 0";
  EXPECT_EQ(connects, 2);
}

// ---- nginx, directly and through tinyproxy and squid ------------------------------------

class HttpNginx : public HttpRequestPeer {
 protected:
  void SetUp() override {
    HttpRequestPeer::SetUp();
    if (!folder_.ok()) GTEST_SKIP() << "openssl could not make a certificate";
    if (access("/usr/sbin/nginx", X_OK) != 0) GTEST_SKIP() << "nginx is not installed";
    httpPort_ = net_test::ClosedLoopbackPort();
    httpsPort_ = net_test::ClosedLoopbackPort();
    const std::string d = folder_.Path();
    std::ofstream(folder_.File("nginx.conf"))
        << "daemon off;\nmaster_process off;\nworker_processes 1;\npid " << d << "/nginx.pid;\nerror_log " << d
        << "/error.log;\nevents { worker_connections 16; }\nhttp {\n"
        << "  log_format raw '$request|$http_host|$http_connection';\n  access_log " << d << "/access.log raw;\n"
        << "  log_format body '$request|$status|$http_transfer_encoding|$http_content_encoding|$http_content_length';\n"
        << "  access_log " << d << "/body.log body;\n"
        << "  client_body_temp_path " << d << "/body;\n  proxy_temp_path " << d << "/proxy;\n"
        << "  fastcgi_temp_path " << d << "/fastcgi;\n  uwsgi_temp_path " << d << "/uwsgi;\n"
        << "  scgi_temp_path " << d << "/scgi;\n"
        << "  server {\n    listen 127.0.0.1:" << httpPort_ << ";\n    listen 127.0.0.1:" << httpsPort_ << " ssl;\n"
        << "    ssl_certificate " << folder_.File("cert.pem") << ";\n    ssl_certificate_key "
        << folder_.File("key.pem") << ";\n"
        << "    location /files/ { root " << d << "; types { text/plain txt; } default_type application/octet-stream; gzip on; gzip_types text/plain; gzip_min_length 1; }\n"
        << "    location / { default_type text/plain; return 200 \"hello from nginx\\n\"; }\n  }\n}\n";
    if (!nginx_.Start({"/usr/sbin/nginx", "-p", d, "-e", d + "/error.log", "-c", folder_.File("nginx.conf")},
                      folder_.File("nginx.out")) ||
        !nginx_.WaitUntilAccepts({httpPort_, httpsPort_})) {
      GTEST_SKIP() << "nginx did not start: " << nginx_.Why() << "; error.log: " << folder_.Read("error.log");
    }
    const std::string pem = folder_.Read("cert.pem");
    engine.SetSslAcceptServerCertEncoded(pem.data(), static_cast<int>(pem.size()));
  }
  // Starts squid with its cache, logs and pid in the folder; false when it
  // cannot.
  bool StartSquid() {
    if (access("/usr/sbin/squid", X_OK) != 0) return false;
    proxyPort_ = net_test::ClosedLoopbackPort();
    // squid drops to its own user, which must reach and write its folder.
    const std::string d = folder_.File("squid");
    if (mkdir(d.c_str(), 0777) != 0 || chmod(d.c_str(), 0777) != 0 || chmod(folder_.Path().c_str(), 0711) != 0) {
      return false;
    }
    std::ofstream(folder_.File("squid.conf"))
        << "visible_hostname localhost\nhttp_port 127.0.0.1:" << proxyPort_ << "\npid_filename " << d << "/squid.pid\n"
        << "cache_log " << d << "/squid-cache.log\naccess_log " << d << "/squid-access.log\n"
        << "coredump_dir " << d << "\ncache deny all\ncache_mem 8 MB\nshutdown_lifetime 0 seconds\n"
        << "acl to_local dst 127.0.0.1\nacl all_ports port 1-65535\nhttp_access allow localhost to_local\n"
        << "http_access deny all\nvia off\nforwarded_for delete\nnetdb_filename none\n";
    return proxy_.Start({"/usr/sbin/squid", "-N", "-f", folder_.File("squid.conf")}, folder_.File("proxy.out")) &&
           proxy_.WaitUntilAccepts({proxyPort_});
  }
  // Starts tinyproxy; false when it cannot.
  bool StartProxy() {
    proxyPort_ = net_test::ClosedLoopbackPort();
    std::ofstream(folder_.File("tinyproxy.conf"))
        << "Port " << proxyPort_ << "\nListen 127.0.0.1\nTimeout 10\nMaxClients 4\nAllow 127.0.0.1\n"
        << "User nobody\nGroup nogroup\nLogLevel Critical\nDisableViaHeader Yes\n";
    return access("/usr/bin/tinyproxy", X_OK) == 0 &&
           proxy_.Start({"/usr/bin/tinyproxy", "-d", "-c", folder_.File("tinyproxy.conf")}, folder_.File("proxy.out")) &&
           proxy_.WaitUntilAccepts({proxyPort_});
  }
  // The access log's line that holds path, waiting up to 2 s for nginx to
  // write it.
  std::string Logged(const std::string& path) {
    for (int i = 0; i < 100; ++i) {
      const std::string log = folder_.Read("access.log");
      size_t at = log.find(path + " ");
      if (at != std::string::npos) {
        at = log.rfind('\n', at);
        at = at == std::string::npos ? 0 : at + 1;
        return log.substr(at, log.find('\n', at) - at);
      }
      usleep(20000);
    }
    return "";
  }
  // A GET of path from nginx over scheme; the access log's line of it.
  std::string GetFromNginx(const std::string& scheme, int port, const std::string& path) {
    const std::string url = scheme + "://127.0.0.1:" + std::to_string(port) + path;
    EXPECT_EQ(engine.Get(url.c_str()), 0) << engine.lastErrorText.CStr() << folder_.Read("error.log")
                                          << folder_.Read("proxy.out");
    EXPECT_TRUE(ReplyHolds("hello from nginx")) << engine.reply.CStr();
    engine.Disconnect();
    engine.reply.Clear();
    return Logged(path);
  }
  // GETs over http and https through the proxy started on proxyPort_.
  void ProxiedGets();
  PeerFolder folder_;
  PeerProcess nginx_;
  PeerProcess proxy_;
  int httpPort_ = 0;
  int httpsPort_ = 0;
  int proxyPort_ = 0;
};

TEST_F(HttpNginx, GetOverHttpAndHttps) {
  for (const auto& [scheme, port] : {std::pair{"http", httpPort_}, std::pair{"https", httpsPort_}}) {
    SCOPED_TRACE(scheme);
    const std::string path = std::string("/direct-") + scheme;
    EXPECT_EQ(GetFromNginx(scheme, port, path),
              "GET " + path + " HTTP/1.1|127.0.0.1:" + std::to_string(port) + "|close");
  }
}

TEST_F(HttpNginx, Http2WithoutH2FallsBackToHttp11OverTls) {
  ASSERT_EQ(engine.SetHttpVersion("2.0"), 0);
  // nginx without h2 ends a handshake whose ALPN list it cannot serve at
  // all: with fallback on (the default) the offer names HTTP/1.1 beside h2.
  const std::string url = "https://127.0.0.1:" + std::to_string(httpsPort_) + "/h2-fallback";
  ASSERT_EQ(engine.Get(url.c_str()), 0) << engine.lastErrorText.CStr();
  EXPECT_TRUE(ReplyHolds("hello from nginx")) << engine.reply.CStr();
  EXPECT_TRUE(recorder.Has("SSLStatus Server does not support ALPN protocol h2. Falling back to HTTP/1.1"));
  EXPECT_STREQ(engine.NegotiatedVersion.CStr(), "1.1");
  EXPECT_EQ(Logged("/h2-fallback").rfind("GET /h2-fallback HTTP/1.1|", 0), 0u);
  // Off, the offer is h2 alone, which the same server refuses in the
  // handshake.
  engine.Disconnect();
  engine.AllowHTTPFallback = 0;
  EXPECT_NE(engine.Get(url.c_str()), 0);
  const char* answer = nullptr;
  ASSERT_EQ(engine.Configure("ALPNExtension", answer), 0);
  EXPECT_STREQ(answer, "h2");
}

TEST_F(HttpNginx, FramedAndCompressedBodiesKeepTheConnectionInStep) {
  struct Case {
    const char* name;
    int chunked;
    int compress;
    const char* logged;  // status and body lines as nginx saw them
  };
  const Case cases[] = {
      {"plain", 0, 0, "200|-|-|40000"},
      {"chunked", 1, 0, "200|chunked|-|-"},
      {"gzip", 0, 1, "200|-|gzip|{gz}"},
      {"chunked-gzip", 1, 1, "200|chunked|-|-"},
  };
  // One kept connection: a body framed wrongly would spill into the next
  // request, which nginx would refuse with 400.
  engine.KeepAlive = 1;
  engine.PostData.Assign(Pattern(40000).data(), 40000);
  engine.ChunkSize = 10000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.UseChunkedEncoding = c.chunked;
    engine.CompressHTTPRequest = c.compress;
    const std::string path = std::string("/body-") + c.name;
    const std::string url = "http://127.0.0.1:" + std::to_string(httpPort_) + path;
    ASSERT_EQ(engine.Post(url.c_str()), 0) << engine.lastErrorText.CStr();
    EXPECT_TRUE(ReplyHolds("hello from nginx")) << engine.reply.CStr();
    engine.reply.Clear();
    const std::string expected =
        "POST " + path + " HTTP/1.1|" + Replaced(c.logged, "{gz}", std::to_string(engine.CompressedBody.Length()));
    std::string line;
    for (int i = 0; i < 100 && line.empty(); ++i, usleep(20000)) {
      const std::string log = folder_.Read("body.log");
      const size_t at = log.find("POST " + path + " ");
      if (at != std::string::npos) line = log.substr(at, log.find('\n', at) - at);
    }
    EXPECT_EQ(line, expected);
  }
  engine.UseChunkedEncoding = 0;
  engine.CompressHTTPRequest = 0;
  EXPECT_EQ(GetFromNginx("http", httpPort_, "/after-bodies"),
            "GET /after-bodies HTTP/1.1|127.0.0.1:" + std::to_string(httpPort_) + "|-");
  int connects = 0;
  for (const std::string& e : recorder.events) connects += e == "Connected 0";
  EXPECT_EQ(connects, 1);
}

// Static files from nginx on one kept connection: a text file compressed on
// the fly (gzip, chunked), a binary one with a Content-Length, into
// TransferredData and into a LocalFile, and a missing one.
TEST_F(HttpNginx, GzipChunkedAndSizedBodiesOnOneKeptConnection) {
  mkdir(folder_.File("files").c_str(), 0755);
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + " of the text file\n";
  std::string binary(300000, '\0');
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>((i * 2654435761u) >> 13);
  std::ofstream(folder_.File("files/text.txt"), std::ios::binary) << text;
  std::ofstream(folder_.File("files/data.bin"), std::ios::binary) << binary;
  engine.KeepAlive = 1;
  const std::string base = "http://127.0.0.1:" + std::to_string(httpPort_) + "/files/";
  auto body = [&] { return std::string(engine.TransferredData.Data(), static_cast<size_t>(engine.TransferredData.Length())); };
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(engine.Get((base + "text.txt").c_str()), 0) << engine.lastErrorText.CStr();
    EXPECT_STREQ(engine.GetHeader("Content-Encoding"), "gzip");
    EXPECT_EQ(engine.ChunkedResponse, 1);
    EXPECT_LT(engine.BytesTransferred, static_cast<int64_t>(text.size()) / 4);
    EXPECT_EQ(engine.DecodedBytes, static_cast<int64_t>(text.size()));
    EXPECT_TRUE(body() == text);
    ASSERT_EQ(engine.Get((base + "data.bin").c_str()), 0) << engine.lastErrorText.CStr();
    EXPECT_EQ(engine.ContentLength, static_cast<int64_t>(binary.size()));
    EXPECT_TRUE(body() == binary);
  }
  ASSERT_EQ(engine.SetLocalFile(folder_.File("copy.bin").c_str()), 0);
  ASSERT_EQ(engine.Get((base + "data.bin").c_str()), 0) << engine.lastErrorText.CStr();
  EXPECT_TRUE(folder_.Read("copy.bin") == binary);
  EXPECT_EQ(engine.Get((base + "missing.txt").c_str()), kHttpProtocolError);
  EXPECT_EQ(engine.StatusCode, 404);
  EXPECT_STREQ(engine.lastErrorText.CStr(), "HTTP protocol error. 404 Not Found.");
  int connects = 0;
  for (const std::string& e : recorder.events) connects += e == "Connected 0";
  EXPECT_EQ(connects, 1);
}

TEST_F(HttpNginx, GetThroughTinyproxy) {
  if (!StartProxy()) GTEST_SKIP() << "tinyproxy did not start: " << proxy_.Why();
  ProxiedGets();
}

TEST_F(HttpNginx, GetThroughSquid) {
  if (!StartSquid()) {
    GTEST_SKIP() << "squid did not start: " << proxy_.Why() << "; cache.log: " << folder_.Read("squid/cache.log");
  }
  ProxiedGets();
}

void HttpNginx::ProxiedGets() {
  engine.SetProxyServer("127.0.0.1");
  engine.ProxyPort = proxyPort_;
  // Both carry the absolute form: the proxy passes it on as the path for
  // http, and nginx takes it inside the tunnel.
  for (const auto& [scheme, port] : {std::pair{"http", httpPort_}, std::pair{"https", httpsPort_}}) {
    SCOPED_TRACE(scheme);
    const std::string path = std::string("/via-proxy-") + scheme;
    const std::string target =
        scheme[4] == 's' ? std::string(scheme) + "://127.0.0.1:" + std::to_string(port) + path : path;
    const std::string line = GetFromNginx(scheme, port, path);
    EXPECT_EQ(line.rfind("GET " + target + " HTTP/1.", 0), 0u) << line;
  }
  EXPECT_TRUE(recorder.Has("Log 1 Info Sending Request: GET (HTTP 1.1) to http://127.0.0.1:" +
                           std::to_string(httpPort_) + "/via-proxy-http via proxy server '127.0.0.1:" +
                           std::to_string(proxyPort_) + "'"));
}

}  // namespace
}  // namespace velquor

// The HTTP engine's platform path (UsePlatformHTTPClient) against scripted
// peers (python3) on 127.0.0.1, over http and https: the message the engine
// builds (field order, Host, cookies, Connection, OtherHeaders, bodies with
// an attached file, the withheld body of an authentication exchange), the
// reply passed through as received so that chunks and gzip are undone once,
// the security level table, the timeout and a cut reply.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "http/engine/http_client_engine.h"
#include "net/client/scripted_peer.h"

namespace velquor {
namespace {

using peer_test::PeerFolder;
using peer_test::ScriptedPeer;

struct Events : HttpEventInterface {
  void StartTransfer(int32_t direction) override { log.push_back("Start " + std::to_string(direction)); }
  void EndTransfer(int32_t direction) override { log.push_back("End " + std::to_string(direction)); }
  void Status(const char*, int32_t code, const char*) override { log.push_back("Status " + std::to_string(code)); }
  std::vector<std::string> log;
};

// Logs the head (hex) and the body the Content-Length announces, then
// sends the answer given as hex.
std::string Answer(const std::string& hexAnswer, bool tls = false) {
  return std::string(tls ? "tls()\n" : "") + R"PY(
head = b""
while not head.endswith(b"\r\n\r\n"):
    data = c.recv(1)
    if not data:
        break
    head += data
n = 0
for l in head.split(b"\r\n"):
    if l.lower().startswith(b"content-length:"):
        n = int(l.split(b":")[1])
body = b""
while len(body) < n:
    body += c.recv(n - len(body))
log(head.hex())
log(body.hex())
c.sendall(bytes.fromhex(")PY" + hexAnswer + R"PY("))
time.sleep(0.1)
)PY";
}

std::string Hex(const std::string& bytes) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(d[c >> 4]);
    out.push_back(d[c & 15]);
  }
  return out;
}

std::string Unhex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// The peer's log: the head and the body it received.
void Received(ScriptedPeer& peer, std::string& head, std::string& body) {
  const std::string log = peer.Log();
  const size_t nl = log.find('\n');
  head = Unhex(log.substr(0, nl));
  body = nl == std::string::npos ? "" : Unhex(log.substr(nl + 1, log.find('\n', nl + 1) - nl - 1));
}

std::string Gzip(const std::string& text) {
  z_stream s{};
  deflateInit2(&s, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&s, text.size()) + 32, '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  s.avail_in = static_cast<uInt>(text.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(out.size());
  deflate(&s, Z_FINISH);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

// Runs request with the one proxy variable name set to value (the other
// proxy variables unset), then puts name back as it was.
int WithProxy(const char* name, const std::string& value, const std::function<int()>& request) {
  const char* saved = std::getenv(name);
  const std::string savedText = saved != nullptr ? saved : "";
  for (const char* n : {"HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) unsetenv(n);
  setenv(name, value.c_str(), 1);
  const int result = request();
  if (saved != nullptr) {
    setenv(name, savedText.c_str(), 1);
  } else {
    unsetenv(name);
  }
  return result;
}

class HttpPlatformPath : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine.Reset());
    engine.httpEvents = &events;
    engine.SetTimeout(10, true);
    engine.UsePlatformHTTPClient = 1;
    engine.SetUserAgent("UA");
  }
  std::string Url(const ScriptedPeer& peer, const std::string& scheme = "http") const {
    return scheme + "://127.0.0.1:" + std::to_string(peer.port()) + "/p?q=1";
  }
  std::string Body() const { return std::string(engine.TransferredData.Data(), engine.TransferredData.Length()); }
  HttpClientEngine engine;
  Events events;
};

TEST_F(HttpPlatformPath, ChunkedGzipReplyIsDecodedOnceByTheResponseRoad) {
  const std::string text = "platform body, decoded once\n";
  const std::string zipped = Gzip(text);
  char size[16];
  std::snprintf(size, sizeof size, "%zx", zipped.size() - 5);
  const std::string reply = "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n"
                            "Set-Cookie: s=1\r\n\r\n" +
                            std::string(size) + "\r\n" + zipped.substr(0, zipped.size() - 5) + "\r\n5\r\n" +
                            zipped.substr(zipped.size() - 5) + "\r\n0\r\n\r\n";
  PeerFolder folder;
  ScriptedPeer peer(folder, Answer(Hex(reply)));
  REQUIRE_PEER(peer);
  engine.KeepSentRequest = 1;
  engine.AddOrUpdateCookie("u", "2", "", "", "", 0, 1);
  ASSERT_EQ(engine.Get(Url(peer).c_str()), 0) << engine.lastErrorText.CStr();
  EXPECT_EQ(Body(), text);
  EXPECT_EQ(engine.StatusCode, 200);
  EXPECT_EQ(engine.CookieCount(), 2);
  std::string head, body;
  Received(peer, head, body);
  const std::string port = std::to_string(peer.port());
  EXPECT_EQ(head, "GET /p?q=1 HTTP/1.1\r\nHost: 127.0.0.1:" + port +
                      "\r\nUser-Agent: UA\r\nCookie: u=2\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(std::string(engine.SentHeaders.CStr()),
            "Host: 127.0.0.1:" + port + "\r\nUser-Agent: UA\r\nCookie: u=2\r\nConnection: close");
  EXPECT_EQ(events.log, (std::vector<std::string>{"Status 200", "Start 1", "End 1"}));
}

TEST_F(HttpPlatformPath, BodiesAndOtherHeaders) {
  PeerFolder folder;
  const std::string file = folder.File("attached.bin");
  std::ofstream(file) << "FILE";
  ScriptedPeer peer(folder, Answer(Hex("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")));
  REQUIRE_PEER(peer);
  engine.PostData.Assign("post+");
  engine.SetAttachedFile(file.c_str());
  engine.SetContentType("text/plain");
  // Host: in OtherHeaders replaces the engine's; a piece after an empty
  // one is not read.
  engine.SetOtherHeaders("Host: other.test\r\nX-A:  \"a:b\"\r\n\r\nX-Late: 1");
  ASSERT_EQ(engine.Post(Url(peer).c_str()), 0) << engine.lastErrorText.CStr();
  std::string head, body;
  Received(peer, head, body);
  EXPECT_EQ(head, "POST /p?q=1 HTTP/1.1\r\nUser-Agent: UA\r\nConnection: close\r\nHost: other.test\r\nX-A: \"a:b\"\r\n"
                  "Content-Type: text/plain\r\nContent-Length: 9\r\n\r\n");
  EXPECT_EQ(body, "post+FILE");
  EXPECT_EQ(Body(), "ok");
  EXPECT_EQ(events.log, (std::vector<std::string>{"Start 0", "End 0", "Status 200", "Start 1", "End 1"}));
}

TEST_F(HttpPlatformPath, LowerCaseHostInOtherHeadersKeepsTheEnginesAndNtlmWithholdsTheBody) {
  PeerFolder folder;
  ScriptedPeer peer(folder, Answer(Hex("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")));
  REQUIRE_PEER(peer);
  engine.SetAuthScheme(kAuthNtlm);
  engine.KeepAlive = 1;
  engine.PostData.Assign("secret body");
  engine.SetOtherHeaders("host: x");
  ASSERT_EQ(engine.Post(Url(peer).c_str()), 0) << engine.lastErrorText.CStr();
  std::string head, body;
  Received(peer, head, body);
  // The stack sets fields by name: the later "host" replaces the value.
  EXPECT_NE(head.find("\r\nHost: x\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nAuthorization: NTLM "), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nContent-Length: 0\r\n"), std::string::npos) << head;
  EXPECT_EQ(body, "");
  EXPECT_EQ(events.log, (std::vector<std::string>{"Start 0", "End 0", "Status 200", "Start 1", "End 1"}));
}

TEST_F(HttpPlatformPath, HttpsFollowsTheSecurityLevelTable) {
  PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  ScriptedPeer peer(folder, Answer(Hex("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\ntls"), true));
  REQUIRE_PEER(peer);
  const std::string pem = folder.Read("cert.pem");
  engine.SetSslAcceptServerCertEncoded(pem.data(), static_cast<int>(pem.size()));
  // A value outside the table ends the request before anything is sent.
  engine.SSLEnabledProtocols = 0x3FC0;
  EXPECT_EQ(engine.Get(Url(peer, "https").c_str()), 151);
  EXPECT_STREQ(engine.lastErrorText.CStr(),
               "SSLEnabledProtocols property value 0x3fc0 is not supported for Platform HTTP request.");
  engine.SSLEnabledProtocols = 0xC00;
  ASSERT_EQ(engine.Get(Url(peer, "https").c_str()), 0) << engine.lastErrorText.CStr();
  EXPECT_EQ(Body(), "tls");
  EXPECT_EQ(peer.Log().rfind("TLS TLSv1.2\n", 0), 0u);
}

TEST_F(HttpPlatformPath, TimeoutAndACutReply) {
  {
    PeerFolder folder;
    ScriptedPeer peer(folder, "c.recv(4096)\ntime.sleep(3)\n");
    REQUIRE_PEER(peer);
    engine.SetTimeout(1, false);
    EXPECT_EQ(engine.Get(Url(peer).c_str()), 301);
    EXPECT_STREQ(engine.lastErrorText.CStr(), "Timeout.");
  }
  {
    PeerFolder folder;
    ScriptedPeer peer(folder, "c.recv(4096)\nc.sendall(b'HTTP/1.1 200 OK\\r\\nContent-Le')\n");
    REQUIRE_PEER(peer);
    engine.SetTimeout(10, false);
    EXPECT_EQ(engine.Get(Url(peer).c_str()), 151);
    EXPECT_STREQ(engine.lastErrorText.CStr(), "Server disconnected before sending a complete response.");
  }
  {
    // A body cut short: the response road's check, as on the socket road.
    PeerFolder folder;
    ScriptedPeer peer(folder, "c.recv(4096)\nc.sendall(b'HTTP/1.1 200 OK\\r\\nContent-Length: 10\\r\\n\\r\\nabc')\n");
    REQUIRE_PEER(peer);
    EXPECT_EQ(engine.Get(Url(peer).c_str()), 165);
  }
}

// The system proxy of the platform path: http_proxy, as curl reads it.
TEST_F(HttpPlatformPath, SystemProxyFromTheEnvironment) {
  PeerFolder folder;
  ScriptedPeer peer(folder, Answer(Hex("HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\nproxied")));
  REQUIRE_PEER(peer);
  const int result = WithProxy("http_proxy", "http://127.0.0.1:" + std::to_string(peer.port()),
                                [&] { return engine.Get("http://origin.invalid/x"); });
  ASSERT_EQ(result, 0) << engine.lastErrorText.CStr();
  EXPECT_EQ(Body(), "proxied");
  std::string head, body;
  Received(peer, head, body);
  EXPECT_EQ(head.substr(0, head.find("\r\n")), "GET http://origin.invalid/x HTTP/1.1");
}

// A persistent stream (KeepAlive on) keeps its connection across requests
// when the reply ends by its framing; a kept connection the server closed
// is replaced by a new one for the next request.
const char* kReadHeads = R"PY(
def read_head(conn):
    head = b""
    while not head.endswith(b"\r\n\r\n"):
        data = conn.recv(1)
        if not data:
            return b""
        head += data
    return head
)PY";

TEST_F(HttpPlatformPath, KeptConnectionCarriesTheNextRequests) {
  PeerFolder folder;
  // One connection only: three requests, answered with a length, with
  // chunks (and a trailer) and with no body for HEAD.
  ScriptedPeer peer(folder, std::string(kReadHeads) + R"PY(
for answer in [b"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\none",
               b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\ntw\r\n1\r\no\r\n0\r\nX-T: 1\r\n\r\n",
               b"HTTP/1.1 200 OK\r\nContent-Length: 99\r\n\r\n"]:
    head = read_head(c)
    log(head.split(b"\r\n")[0].decode() + (" close" if b"Connection: close" in head else ""))
    c.sendall(answer)
time.sleep(0.2)
)PY");
  REQUIRE_PEER(peer);
  engine.KeepAlive = 1;
  ASSERT_EQ(engine.Get(Url(peer).c_str()), 0) << engine.lastErrorText.CStr();
  EXPECT_EQ(Body(), "one");
  ASSERT_EQ(engine.Get(Url(peer).c_str()), 0) << engine.lastErrorText.CStr();
  EXPECT_EQ(Body(), "two");
  engine.SetTimeout(2, true);
  ASSERT_EQ(engine.Head(Url(peer).c_str()), 0) << engine.lastErrorText.CStr();
  EXPECT_EQ(peer.Log(), "GET /p?q=1 HTTP/1.1\nGET /p?q=1 HTTP/1.1\nHEAD /p?q=1 HTTP/1.1\n");
}

TEST_F(HttpPlatformPath, KeptConnectionClosedByTheServerIsReplaced) {
  PeerFolder folder;
  ScriptedPeer peer(folder, std::string(kReadHeads) + R"PY(
log(read_head(c).split(b"\r\n")[0].decode())
c.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nfirst")
time.sleep(0.2)
c.close()
c, _ = s.accept()
log(read_head(c).split(b"\r\n")[0].decode())
c.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecond")
time.sleep(0.2)
)PY");
  REQUIRE_PEER(peer);
  engine.KeepAlive = 1;
  ASSERT_EQ(engine.Get(Url(peer).c_str()), 0) << engine.lastErrorText.CStr();
  EXPECT_EQ(Body(), "first");
  usleep(400 * 1000);  // the server has closed the kept connection
  ASSERT_EQ(engine.Get(Url(peer).c_str()), 0) << engine.lastErrorText.CStr();
  EXPECT_EQ(Body(), "second");
  EXPECT_EQ(peer.Log(), "GET /p?q=1 HTTP/1.1\nGET /p?q=1 HTTP/1.1\n");
}

// https through the system proxy: a CONNECT tunnel (with the proxy's
// credentials from https_proxy), then TLS with the origin inside it.
TEST_F(HttpPlatformPath, HttpsThroughTheSystemProxyTakesATunnel) {
  PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  const std::string connect = std::string(kReadHeads) + R"PY(
log(read_head(c).hex())
c.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
)PY";
  ScriptedPeer peer(folder, connect + Answer(Hex("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\ntunnel"), true));
  REQUIRE_PEER(peer);
  const std::string pem = folder.Read("cert.pem");
  engine.SetSslAcceptServerCertEncoded(pem.data(), static_cast<int>(pem.size()));
  const int result = WithProxy("https_proxy", "http://pu:pp@127.0.0.1:" + std::to_string(peer.port()),
                                [&] { return engine.Get("https://origin.invalid:8443/t"); });
  ASSERT_EQ(result, 0) << engine.lastErrorText.CStr();
  EXPECT_EQ(Body(), "tunnel");
  const std::string log = peer.Log();
  const std::string connectHead = Unhex(log.substr(0, log.find('\n')));
  EXPECT_EQ(connectHead.rfind("CONNECT origin.invalid:8443 HTTP/1.", 0), 0u) << connectHead;
  EXPECT_NE(connectHead.find("Proxy-Authorization: Basic cHU6cHA=\r\n"), std::string::npos) << connectHead;
  EXPECT_NE(log.find("TLS "), std::string::npos) << log;
}

// The fields, the end of the head, body bytes and the end of a response as
// the HTTP/2 session hands them over.
TEST(HttpHttp2Events, ResponseEventsReachTheResponseRoad) {
  HttpClientEngine engine;
  ASSERT_TRUE(engine.Reset());
  Events events;
  engine.httpEvents = &events;
  engine.CurrentVerb.Assign("GET");
  engine.StatusCode = 200;
  engine.ResponseState = kHeaders;
  engine.StatusLine.Assign("HTTP/2.0 200");
  engine.NegotiatedVersion.Assign("2.0");
  PackedStringList field;
  field.AppendText("content-type");
  field.AppendText("text/plain");
  EXPECT_EQ(engine.OnHttp2Event(0, &field, nullptr, 0), 0);
  field.SetItemText(0, "set-cookie");
  field.SetItemText(1, "h2=1");
  EXPECT_EQ(engine.OnHttp2Event(0, &field, nullptr, 0), 0);
  EXPECT_EQ(std::string(engine.TransferredHeaders.CStr()), "content-type: text/plain\r\nset-cookie: h2=1\r\n");
  EXPECT_EQ(std::string(engine.ResponseContentType.CStr()), "text/plain");
  EXPECT_EQ(engine.CookieCount(), 1);
  EXPECT_EQ(engine.OnHttp2Event(1, nullptr, nullptr, 0), 0);
  EXPECT_EQ(engine.ResponseState, kBody);
  EXPECT_EQ(engine.OnHttp2Event(2, nullptr, "abc", 3), 0);
  EXPECT_EQ(engine.OnHttp2Event(3, nullptr, nullptr, 0), 0);
  EXPECT_EQ(std::string(engine.TransferredData.CStr()), "abc");
  EXPECT_EQ(engine.ResponseComplete, 1);
  EXPECT_EQ(events.log, (std::vector<std::string>{"Start 1", "End 1"}));
  EXPECT_EQ(engine.OnHttp2Event(9, nullptr, nullptr, 0), 0);
}

}  // namespace
}  // namespace velquor

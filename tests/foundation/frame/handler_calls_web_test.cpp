// The handler-call matrix (handler_calls.h) of the components on the HTTP
// engine: HTTP, WSClient, REST, S3, ... each against a scripted loopback peer.
#include <zlib.h>

#include "foundation/frame/handler_calls.h"
#include "http/wsserver/ws_server_engine.h"

namespace velquor::handler_calls {
namespace {

std::string Url(const Case& c, const std::string& path = "/") {
  return "http://127.0.0.1:" + c.notes.at("port") + path;
}

// A body of several chunks (the transfer raises Transfer more than once),
// compressed with deflate.
const std::string& HttpBody() {
  static const std::string body = [] {
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i) + " of the body\n";
    return text;
  }();
  return body;
}

std::string Deflated(const std::string& text) {
  uLongf size = compressBound(text.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()), text.size(), 6);
  out.resize(size);
  return out;
}

std::string Chunked(const std::string& body, std::size_t piece) {
  std::string out;
  for (std::size_t at = 0; at < body.size(); at += piece) {
    const std::string part = body.substr(at, piece);
    char size[16];
    std::snprintf(size, sizeof size, "%zx\r\n", part.size());
    out += size + part + "\r\n";
  }
  return out + "0\r\n\r\n";
}

// HTTP: a GET that is redirected once, then answered with a cookie and a
// chunked, deflated body.
const Scenario kHttp = {
    "HTTP",
    [](Case& c) {
      TcpPeer* peer = c.AddPeer(HttpPeer([](const std::string& request) {
        if (request.rfind("GET /start", 0) == 0) {
          return HttpAnswer("moved", "text/plain", "Location: /final\r\n", "302 Found");
        }
        static const std::string zipped = Deflated(HttpBody());
        return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Encoding: deflate\r\n"
               "Set-Cookie: session=abc; Path=/\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
               Chunked(zipped, 1500);
      }));
      c.notes["port"] = std::to_string(peer->port());
      c.obj.SetInt(VELQUOR_HTTP_PROP_FOLLOWREDIRECTS, 1);
      c.obj.Config("LogLevel=2");
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_HTTP_METHOD_GET, {Text(Url(c, "/start"))}); },
    [](Case& c) {
      if (c.obj.Text(VELQUOR_HTTP_PROP_TRANSFERREDDATA) != HttpBody()) return std::string("the body");
      if (c.obj.Text(VELQUOR_HTTP_PROP_STATUSLINE).find("200") == std::string::npos) return std::string("the status");
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_HTTP_METHOD_GET, {Text(Url(c, "/final"))}); },
};
TEST(HandlerCalls, HTTP) { RunMatrix(kHttp); }

// WSClient: the upgrade, then a text message and a ping from the server,
// read by DoEvents.
std::string WebSocketFrame(int opcode, const std::string& payload) {
  std::string f;
  f += static_cast<char>(0x80 | opcode);
  f += static_cast<char>(payload.size());
  return f + payload;
}

const Scenario kWsClient = {
    "WSClient",
    [](Case& c) {
      TcpPeer* peer = c.AddPeer(std::make_unique<TcpPeer>(
          [](Conn& conn) {
            std::string head;
            if (!conn.ReadUntil("\r\n\r\n", &head)) return;
            const std::size_t k = head.find("Sec-WebSocket-Key: ");
            if (k == std::string::npos) return;
            const std::string key = head.substr(k + 19, head.find("\r\n", k) - k - 19);
            ByteString accept;
            WebSocketServerEngine::AcceptValue(key.c_str(), accept);
            conn.Send("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                      "Sec-WebSocket-Accept: " + std::string(accept.CStr()) + "\r\n\r\n");
            conn.Send(WebSocketFrame(1, "hello") + WebSocketFrame(9, "are you there"));
            conn.AwaitClose(3000);
          },
          1));
      c.notes["port"] = std::to_string(peer->port());
      c.onEvent = [](Case& k, int id, int, void** argv, int* lens) {
        if (id == VELQUOR_WSCLIENT_EVENT_DATAIN) k.notes["data"] += std::string(static_cast<const char*>(argv[1]), lens[1]);
        if (id == VELQUOR_WSCLIENT_EVENT_PING) k.notes["ping"] = "1";
        return 0;
      };
      return std::string();
    },
    [](Case& c) {
      const std::string url = "ws://127.0.0.1:" + c.notes["port"] + "/chat";
      int rc = c.obj.Do(VELQUOR_WSCLIENT_METHOD_CONNECTTO, {Text(url)});
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (rc == 0 && !c.destroyed && (c.notes["data"] != "hello" || c.notes["ping"].empty()) &&
             std::chrono::steady_clock::now() < end) {
        rc = c.obj.Do(VELQUOR_WSCLIENT_METHOD_DOEVENTS);
      }
      return rc;
    },
    [](Case& c) {
      if (c.obj.Int(VELQUOR_WSCLIENT_PROP_CONNECTED) != 1) return std::string("the connection");
      if (c.notes["data"] != "hello") return "the message (\"" + c.notes["data"] + "\")";
      if (c.notes["ping"].empty()) return std::string("the ping");
      return std::string();
    },
    [](Case& c) {
      return c.obj.Do(VELQUOR_WSCLIENT_METHOD_CONNECTTO, {Text("ws://127.0.0.1:" + c.notes["port"] + "/chat")});
    },
};
TEST(HandlerCalls, WSClient) { RunMatrix(kWsClient); }

// REST: a GET answered with an XML document of every kind of node.
const char kRestDocument[] =
    "<?xml version=\"1.0\"?>\n<!-- the list -->\n<?app note?>\n"
    "<root xmlns:a=\"urn:a\">\n  <a:item k=\"v\">text</a:item>\n  <![CDATA[raw]]>\n  <last>end</last>\n</root>\n";

const Scenario kRest = {
    "REST",
    [](Case& c) {
      TcpPeer* peer = c.AddPeer(HttpPeer([](const std::string&) { return HttpAnswer(kRestDocument, "text/xml"); }));
      c.notes["port"] = std::to_string(peer->port());
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_REST_METHOD_GET, {Text(Url(c, "/doc"))}); },
    [](Case& c) {
      if (c.obj.Text(VELQUOR_REST_PROP_TRANSFERREDDATA) != kRestDocument) return std::string("the body");
      if (c.obj.Set(VELQUOR_REST_PROP_XPATH, "/root/last") != 0) return std::string("the document (XPath)");
      if (c.obj.Text(VELQUOR_REST_PROP_XTEXT) != "end") return "the document (XText " + c.obj.Text(VELQUOR_REST_PROP_XTEXT) + ")";
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_REST_METHOD_GET, {Text(Url(c, "/doc"))}); },
};
TEST(HandlerCalls, REST) { RunMatrix(kRest); }

// S3: ListObjects of a bucket of three objects.
const char kObjectList[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<ListBucketResult xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\"><Name>alpha</Name><Prefix></Prefix>"
    "<Marker></Marker><MaxKeys>1000</MaxKeys><IsTruncated>false</IsTruncated>"
    "<Contents><Key>one.txt</Key><LastModified>2024-01-01T00:00:00.000Z</LastModified><ETag>\"e1\"</ETag>"
    "<Size>1</Size><StorageClass>STANDARD</StorageClass></Contents>"
    "<Contents><Key>two.txt</Key><LastModified>2024-01-01T00:00:00.000Z</LastModified><ETag>\"e2\"</ETag>"
    "<Size>2</Size><StorageClass>STANDARD</StorageClass></Contents>"
    "<Contents><Key>three.txt</Key><LastModified>2024-01-01T00:00:00.000Z</LastModified><ETag>\"e3\"</ETag>"
    "<Size>3</Size><StorageClass>STANDARD</StorageClass></Contents>"
    "</ListBucketResult>";

const Scenario kS3 = {
    "S3",
    [](Case& c) {
      TcpPeer* peer = c.AddPeer(HttpPeer([](const std::string&) { return HttpAnswer(kObjectList, "application/xml"); }));
      c.notes["port"] = std::to_string(peer->port());
      c.obj.SetInt(VELQUOR_S3_PROP_SERVICEPROVIDER, 255);
      c.obj.Config("URL=http://127.0.0.1:" + c.notes["port"]);
      c.obj.SetInt(VELQUOR_S3_PROP_USEVIRTUALHOSTING, 0);
      c.obj.SetInt(VELQUOR_S3_PROP_USESSL, 0);
      c.obj.Set(VELQUOR_S3_PROP_ACCESSKEY, "AKIDLOCAL");
      c.obj.Set(VELQUOR_S3_PROP_SECRETKEY, "secret");
      c.obj.Set(VELQUOR_S3_PROP_BUCKET, "alpha");
      c.obj.Config("LogLevel=2");
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_S3_METHOD_LISTOBJECTS); },
    [](Case& c) {
      if (c.obj.Int(VELQUOR_S3_PROP_OBJECTSCOUNT) != 3) {
        return std::to_string(c.obj.Int(VELQUOR_S3_PROP_OBJECTSCOUNT)) + " objects, not 3";
      }
      if (c.obj.Text(VELQUOR_S3_PROP_OBJECTSNAME, 2) != "three.txt") return std::string("the third object's name");
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_S3_METHOD_LISTOBJECTS); },
};
TEST(HandlerCalls, S3) { RunMatrix(kS3); }

}  // namespace
}  // namespace velquor::handler_calls

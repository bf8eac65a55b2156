// The handler-call matrix (handler_calls.h) of the components on the HTTP
// engine: HTTP, WSClient, REST, S3, ... each against a scripted loopback peer.
#include <zlib.h>

#include "foundation/frame/handler_calls.h"
#include "http/wsserver/ws_server_engine.h"

namespace velquor::handler_calls {
namespace {

// The port is read with at(), since the Case is const, and that throws if no port has been stored.
// Setup must therefore have added its peer first. With port 8080 and "/start" the result ends in
// ":8080/start".
std::string Url(const Case& c, const std::string& path = "/") {
  return "http://127.0.0.1:" + c.notes.at("port") + path;
}

// A body of several chunks (the transfer raises Transfer more than once),
// compressed with deflate.
const std::string& HttpBody() {
  // The text is built on first use and then shared, so the peer's answer and the check compare the
  // same string. Initialisation of a static local also holds up when the peer and the test reach
  // it from different threads.
  static const std::string body = [] {
    std::string text;
    // Each line has 18 fixed characters plus the digits of its number, which makes 64890 bytes in
    // total.
    for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i) + " of the body\n";
    return text;
  }();
  return body;
}

std::string Deflated(const std::string& text) {
  // compressBound gives the largest size the result can have, so the buffer is allocated once.
  // compress2 then overwrites the variable with the number of bytes really used.
  uLongf size = compressBound(text.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()), text.size(), 6);
  // Without this cut the unused tail of the buffer would be sent as part of the body.
  out.resize(size);
  return out;
}

std::string Chunked(const std::string& body, std::size_t piece) {
  // Splits a body into HTTP chunks, each preceded by its size in hexadecimal. 3200 bytes in pieces
  // of 1500 give the sizes 5dc, 5dc and c8. The piece must be larger than zero, or the loop would
  // not advance.
  std::string out;
  for (std::size_t at = 0; at < body.size(); at += piece) {
    // substr stops at the end of the body, so the last piece may be shorter, and the size line is
    // taken from the piece itself.
    const std::string part = body.substr(at, piece);
    char size[16];
    std::snprintf(size, sizeof size, "%zx\r\n", part.size());
    out += size + part + "\r\n";
  }
  // A chunk of size zero marks the end. An empty body consists of this terminator alone.
  return out + "0\r\n\r\n";
}

// HTTP: a GET that is redirected once, then answered with a cookie and a
// chunked, deflated body.
const Scenario kHttp = {
    "HTTP",
    [](Case& c) {
      TcpPeer* peer = c.AddPeer(HttpPeer([](const std::string& request) {
        // rfind with position 0 tests for a prefix. The start path is redirected with a relative
        // Location, and any other request receives the real body.
        if (request.rfind("GET /start", 0) == 0) {
          return HttpAnswer("moved", "text/plain", "Location: /final\r\n", "302 Found");
        }
        // The compressed form is kept between requests, so the body is compressed once however
        // often the scenario fetches it.
        static const std::string zipped = Deflated(HttpBody());
        // This answer is written out by hand because its length is conveyed by chunks instead of a
        // Content-Length header.
        return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Encoding: deflate\r\n"
               "Set-Cookie: session=abc; Path=/\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
               Chunked(zipped, 1500);
      }));
      c.notes["port"] = std::to_string(peer->port());
      // Without this setting the 302 answer would be the final one, and the check would see its
      // short text in place of the long body.
      c.obj.SetInt(VELQUOR_HTTP_PROP_FOLLOWREDIRECTS, 1);
      c.obj.Config("LogLevel=2");
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_HTTP_METHOD_GET, {Text(Url(c, "/start"))}); },
    [](Case& c) {
      // Equality with the original text shows that the chunks were joined and the data inflated,
      // and that the text of the redirect was not kept.
      if (c.obj.Text(VELQUOR_HTTP_PROP_TRANSFERREDDATA) != HttpBody()) return std::string("the body");
      // The status must be that of the second answer; a status line left over from the redirect
      // would contain 302.
      if (c.obj.Text(VELQUOR_HTTP_PROP_STATUSLINE).find("200") == std::string::npos) return std::string("the status");
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_HTTP_METHOD_GET, {Text(Url(c, "/final"))}); },
    false,
    0,
    {},
    20,
    [](Case& c) { return c.obj.Int(VELQUOR_HTTP_PROP_FOLLOWREDIRECTS) == 0 ? std::string() : std::string("FollowRedirects"); },
};
TEST(HandlerCalls, HTTP) { RunMatrix(kHttp); }

// WSClient: the upgrade, then a text message and a ping from the server,
// read by DoEvents.
std::string WebSocketFrame(int opcode, const std::string& payload) {
  // Builds a final frame without a mask, as a server sends it: opcode 1 with "hello" gives 81 05
  // and the five characters. The length fits into one byte just up to 125.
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
            // The request has to be read in full first, because the answer depends on the key in
            // its headers.
            if (!conn.ReadUntil("\r\n\r\n", &head)) return;
            const std::size_t k = head.find("Sec-WebSocket-Key: ");
            if (k == std::string::npos) return;
            // The prefix "Sec-WebSocket-Key: " has 19 characters, so the value starts at k + 19
            // and runs to the next line end. The same 19 is taken off the length.
            const std::string key = head.substr(k + 19, head.find("\r\n", k) - k - 19);
            ByteString accept;
            // The accept value is derived from the client's key. A client refuses the upgrade if
            // it does not match, so a fixed answer would not do.
            WebSocketServerEngine::AcceptValue(key.c_str(), accept);
            conn.Send("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                      "Sec-WebSocket-Accept: " + std::string(accept.CStr()) + "\r\n\r\n");
            // Both frames leave in one send, so the client must find the second one behind the
            // first in the data it has read. Opcode 9 is a ping.
            conn.Send(WebSocketFrame(1, "hello") + WebSocketFrame(9, "are you there"));
            // The connection stays open while the client reads, since the check expects it to be
            // connected still.
            conn.AwaitClose(3000);
          },
          1));
      c.notes["port"] = std::to_string(peer->port());
      c.onEvent = [](Case& k, int id, int, void** argv, int* lens) {
        // The message is the second argument of this event; the first one is not used here.
        if (id == VELQUOR_WSCLIENT_EVENT_DATAIN) k.notes["data"] += Bytes(argv[1], lens[1]);
        if (id == VELQUOR_WSCLIENT_EVENT_PING) k.notes["ping"] = "1";
        return 0;
      };
      return std::string();
    },
    [](Case& c) {
      const std::string url = "ws://127.0.0.1:" + c.notes["port"] + "/chat";
      int rc = c.obj.Do(VELQUOR_WSCLIENT_METHOD_CONNECTTO, {Text(url)});
      // The loop waits for two different events and sets its own limit of five seconds. When time
      // runs out the code is still zero, and the check then names what did not arrive.
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      // The data and the ping may be reported by separate DoEvents calls, so the loop goes on
      // until both notes are filled, or until an error or the destruction of the object.
      while (rc == 0 && !c.destroyed && (c.notes["data"] != "hello" || c.notes["ping"].empty()) &&
             std::chrono::steady_clock::now() < end) {
        rc = c.obj.Do(VELQUOR_WSCLIENT_METHOD_DOEVENTS);
      }
      return rc;
    },
    [](Case& c) {
      // The peer has not closed yet at this point, so a connection that is down would mean that
      // the client dropped it.
      if (c.obj.Int(VELQUOR_WSCLIENT_PROP_CONNECTED) != 1) return std::string("the connection");
      if (c.notes["data"] != "hello") return "the message (\"" + c.notes["data"] + "\")";
      if (c.notes["ping"].empty()) return std::string("the ping");
      return std::string();
    },
    [](Case& c) {
      return c.obj.Do(VELQUOR_WSCLIENT_METHOD_CONNECTTO, {Text("ws://127.0.0.1:" + c.notes["port"] + "/chat")});
    },
    false,
    0,
    {},
    20,
    [](Case& c) { return c.obj.Int(VELQUOR_WSCLIENT_PROP_CONNECTED) == 0 ? std::string() : std::string("the connection"); },
};
TEST(HandlerCalls, WSClient) { RunMatrix(kWsClient); }

// REST: a GET answered with an XML document of every kind of node.
const char kRestDocument[] =
    "<?xml version=\"1.0\"?>\n<!-- the list -->\n<?app note?>\n"
    "<root xmlns:a=\"urn:a\">\n  <a:item k=\"v\">text</a:item>\n  <![CDATA[raw]]>\n  <last>end</last>\n</root>\n";

const Scenario kRest = {
    "REST",
    [](Case& c) {
      // The request is ignored and the same document is returned for any path.
      TcpPeer* peer = c.AddPeer(HttpPeer([](const std::string&) { return HttpAnswer(kRestDocument, "text/xml"); }));
      c.notes["port"] = std::to_string(peer->port());
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_REST_METHOD_GET, {Text(Url(c, "/doc"))}); },
    [](Case& c) {
      // The body is compared as text first, which separates a transfer problem from a problem with
      // the parsed document below.
      if (c.obj.Text(VELQUOR_REST_PROP_TRANSFERREDDATA) != kRestDocument) return std::string("the body");
      // The path can be set successfully just when the document was parsed and has this element,
      // so the assignment is itself part of the test.
      if (c.obj.Set(VELQUOR_REST_PROP_XPATH, "/root/last") != 0) return std::string("the document (XPath)");
      // XText belongs to the element selected by the XPath above, so the two steps cannot be
      // exchanged.
      if (c.obj.Text(VELQUOR_REST_PROP_XTEXT) != "end") return "the document (XText " + c.obj.Text(VELQUOR_REST_PROP_XTEXT) + ")";
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_REST_METHOD_GET, {Text(Url(c, "/doc"))}); },
    false,
    0,
    {},
    20,
    [](Case& c) { return c.obj.Text(VELQUOR_REST_PROP_TRANSFERREDDATA).empty() ? std::string() : std::string("the body"); },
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
      // The listing is returned for any request, so neither the path nor the signature of the
      // request influences the result.
      TcpPeer* peer = c.AddPeer(HttpPeer([](const std::string&) { return HttpAnswer(kObjectList, "application/xml"); }));
      c.notes["port"] = std::to_string(peer->port());
      c.obj.SetInt(VELQUOR_S3_PROP_SERVICEPROVIDER, 255);
      // The address of the service is replaced by that of the loopback peer.
      c.obj.Config("URL=http://127.0.0.1:" + c.notes["port"]);
      // With virtual hosting the bucket would become part of the host name, which cannot work with
      // a numeric address; in path style it follows the host.
      c.obj.SetInt(VELQUOR_S3_PROP_USEVIRTUALHOSTING, 0);
      // The peer speaks plain HTTP and could not answer a TLS handshake.
      c.obj.SetInt(VELQUOR_S3_PROP_USESSL, 0);
      c.obj.Set(VELQUOR_S3_PROP_ACCESSKEY, "AKIDLOCAL");
      // Signing a request needs some key pair, but the peer does not verify signatures, so
      // arbitrary text is enough.
      c.obj.Set(VELQUOR_S3_PROP_SECRETKEY, "secret");
      c.obj.Set(VELQUOR_S3_PROP_BUCKET, "alpha");
      c.obj.Config("LogLevel=2");
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_S3_METHOD_LISTOBJECTS); },
    [](Case& c) {
      // The answer holds three Contents elements, and the count must match them.
      if (c.obj.Int(VELQUOR_S3_PROP_OBJECTSCOUNT) != 3) {
        return std::to_string(c.obj.Int(VELQUOR_S3_PROP_OBJECTSCOUNT)) + " objects, not 3";
      }
      // Objects are indexed from zero, so index 2 is the last entry of the listing, which also
      // shows that their order was kept.
      if (c.obj.Text(VELQUOR_S3_PROP_OBJECTSNAME, 2) != "three.txt") return std::string("the third object's name");
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_S3_METHOD_LISTOBJECTS); },
    false,
    0,
    {},
    20,
    [](Case& c) { return c.obj.Text(VELQUOR_S3_PROP_BUCKET).empty() ? std::string() : std::string("the bucket"); },
};
TEST(HandlerCalls, S3) { RunMatrix(kS3); }

// An HTTP peer that answers every request with answer and keeps what it
// received in the case's inbox; its port in notes["port"].
void ServeHttp(Case& c, const std::string& answer) {
  // Must run before Url is used, because it stores the port that Url reads. Setups that need an
  // address in a property therefore call it first.
  std::shared_ptr<Inbox> inbox = c.inbox;
  // The answer is captured by value: the parameter is a reference, often to a temporary, and the
  // peer replies after this function has returned.
  TcpPeer* peer = c.AddPeer(HttpPeer([inbox, answer](const std::string& request) {
    // The request is stored before the answer is returned, so it is in the inbox by the time the
    // client has its reply.
    inbox->Add(request);
    return answer;
  }));
  c.notes["port"] = std::to_string(peer->port());
}

// RSS: a feed of two items.
const char kFeed[] =
    "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>News</title><link>http://example.test/</link>"
    "<description>d</description><item><title>one</title><link>http://example.test/1</link></item>"
    "<item><title>two</title><link>http://example.test/2</link></item></channel></rss>";

const Scenario kRss = {
    "RSS",
    [](Case& c) {
      ServeHttp(c, HttpAnswer(kFeed, "application/rss+xml"));
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_RSS_METHOD_GETFEED, {Text(Url(c, "/feed"))}); },
    [](Case& c) {
      // The feed contains three title elements; this one must be the channel's own and not that of
      // an item.
      if (c.obj.Text(VELQUOR_RSS_PROP_CHANNELTITLE) != "News") return std::string("the channel's title");
      // Two item elements are in the feed, so a different count points to the parsing of the
      // items.
      if (c.obj.Int(VELQUOR_RSS_PROP_ITEMCOUNT) != 2) return std::to_string(c.obj.Int(VELQUOR_RSS_PROP_ITEMCOUNT)) + " items";
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_RSS_METHOD_GETFEED, {Text(Url(c, "/feed"))}); },
};
TEST(HandlerCalls, RSS) { RunMatrix(kRss); }

// SOAP: a request whose answer returns one value.
const char kSoapAnswer[] =
    "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
    "<m:AddResponse xmlns:m=\"urn:calc\"><result>42</result></m:AddResponse></soap:Body></soap:Envelope>";

const Scenario kSoap = {
    "SOAP",
    [](Case& c) {
      // The peer comes first because the URL set on the next line contains its port.
      ServeHttp(c, HttpAnswer(kSoapAnswer, "text/xml"));
      c.obj.Set(VELQUOR_SOAP_PROP_URL, Url(c, "/calc"));
      c.obj.Set(VELQUOR_SOAP_PROP_METHOD, "Add");
      c.obj.Set(VELQUOR_SOAP_PROP_METHODURI, "urn:calc");
      // The parameter is added during setup and not in the run, so it is part of the object's
      // state before the request is sent.
      c.obj.Do(VELQUOR_SOAP_METHOD_ADDPARAM, {Text("a"), Text("40")});
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_SOAP_METHOD_SENDREQUEST); },
    [](Case& c) {
      // The value is the text of the element inside AddResponse, so the client has to unwrap the
      // envelope, the body and the response element to find it.
      if (c.obj.Text(VELQUOR_SOAP_PROP_RETURNVALUE) != "42") return "the return value (" + c.obj.Text(VELQUOR_SOAP_PROP_RETURNVALUE) + ")";
      // The answer is fixed and would come back for any request. Looking into the inbox is what
      // proves that the parameter was really sent, as an element with its own name.
      if (c.inbox->Text().find("<a>40</a>") == std::string::npos) return std::string("the request's parameter");
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_SOAP_METHOD_SENDREQUEST); },
};
TEST(HandlerCalls, SOAP) { RunMatrix(kSoap); }

// OData: a query whose JSON answer holds two entries.
const char kODataFeed[] =
    "{\"@odata.context\":\"http://127.0.0.1/svc/$metadata#People\",\"value\":["
    "{\"@odata.id\":\"People(1)\",\"@odata.etag\":\"W/\\\"1\\\"\",\"Id\":1,\"Name\":\"Ann\"},"
    "{\"@odata.id\":\"People(2)\",\"@odata.etag\":\"W/\\\"2\\\"\",\"Id\":2,\"Name\":\"Bob\"}]}";

const Scenario kOData = {
    "OData",
    [](Case& c) {
      // The content type declares minimal metadata, in line with the annotations that the two
      // entries of the feed contain.
      ServeHttp(c, HttpAnswer(kODataFeed, "application/json;odata.metadata=minimal"));
      c.obj.Set(VELQUOR_ODATA_PROP_SERVICEROOTURI, Url(c, "/svc/"));
      c.obj.Set(VELQUOR_ODATA_PROP_RESOURCEPATH, "People");
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_ODATA_METHOD_QUERYSERVICE); },
    [](Case& c) {
      // The array named value has two elements, Ann and Bob, and each must become one entry.
      if (c.obj.Int(VELQUOR_ODATA_PROP_ENTRYCOUNT) != 2) return std::to_string(c.obj.Int(VELQUOR_ODATA_PROP_ENTRYCOUNT)) + " entries";
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_ODATA_METHOD_QUERYSERVICE); },
};
TEST(HandlerCalls, OData) { RunMatrix(kOData); }

// OData again: the metadata document read (Entity events), then an entity
// set selected (Property events).
const char kODataMetadata[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<edmx:Edmx Version=\"4.0\" "
    "xmlns:edmx=\"http://docs.oasis-open.org/odata/ns/edmx\"><edmx:DataServices>"
    "<Schema Namespace=\"NS\" xmlns=\"http://docs.oasis-open.org/odata/ns/edm\">"
    "<EntityType Name=\"Customer\"><Key><PropertyRef Name=\"Id\"/></Key>"
    "<Property Name=\"Id\" Type=\"Edm.Int32\" Nullable=\"false\"/><Property Name=\"Name\" Type=\"Edm.String\"/>"
    "<Property Name=\"City\" Type=\"Edm.String\"/></EntityType>"
    "<EntityContainer Name=\"C\"><EntitySet Name=\"Customers\" EntityType=\"NS.Customer\"/>"
    "<EntitySet Name=\"Orders\" EntityType=\"NS.Customer\"/></EntityContainer></Schema>"
    "</edmx:DataServices></edmx:Edmx>";

const Scenario kODataSchema = {
    "OData",
    [](Case& c) {
      ServeHttp(c, HttpAnswer(kODataMetadata, "application/xml"));
      c.obj.Set(VELQUOR_ODATA_PROP_SERVICEROOTURI, Url(c, "/svc/"));
      return std::string();
    },
    [](Case& c) {
      // The schema has to be loaded before an entity set can be selected, since the name Customers
      // comes from the metadata document.
      const int rc = c.obj.Do(VELQUOR_ODATA_METHOD_GETSCHEMA);
      // Entity events are raised while the schema is read, and a handler may destroy the object
      // there, so it is not called again in that case.
      if (rc != 0 || c.destroyed) return rc;
      return c.obj.Do(VELQUOR_ODATA_METHOD_SETSCHEMAENTITY, {Text("Customers")});
    },
    [](Case& c) {
      // The container declares two sets, Customers and Orders. Both refer to the same entity type,
      // so sets are counted here and not types.
      if (c.obj.Int(VELQUOR_ODATA_PROP_SCHEMAENTITYCOUNT) != 2) return std::string("the entity sets");
      // The type behind Customers has the properties Id, Name and City. They become available
      // through the selection made as the second step of the run.
      if (c.obj.Int(VELQUOR_ODATA_PROP_SCHEMAPROPERTYCOUNT) != 3) return std::string("the properties");
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_ODATA_METHOD_GETSCHEMA); },
};
TEST(HandlerCalls, ODataSchema) { RunMatrix(kODataSchema); }

// OAuth: the client-credentials grant against a token endpoint.
const char kToken[] = "{\"access_token\":\"tok123\",\"token_type\":\"Bearer\",\"expires_in\":3600}";

const Scenario kOAuth = {
    "OAuth",
    [](Case& c) {
      // The same token is returned for any request, so the client id and secret are not verified
      // by the peer.
      ServeHttp(c, HttpAnswer(kToken, "application/json"));
      c.obj.SetInt(VELQUOR_OAUTH_PROP_GRANTTYPE, 3);
      c.obj.Set(VELQUOR_OAUTH_PROP_CLIENTID, "client");
      c.obj.Set(VELQUOR_OAUTH_PROP_CLIENTSECRET, "secret");
      // This grant needs just the token endpoint; there is no user to send to an authorization
      // page first.
      c.obj.Set(VELQUOR_OAUTH_PROP_SERVERTOKENURL, Url(c, "/token"));
      return std::string();
    },
    [](Case& c) {
      std::string authorization;
      // The method returns its text through the extra argument, while the return value remains the
      // error code.
      const int rc = c.obj.Do(VELQUOR_OAUTH_METHOD_GETAUTHORIZATION, {}, &authorization);
      // The text is kept in the notes because the check runs as a separate lambda and has no
      // access to this local variable.
      c.notes["authorization"] = authorization;
      return rc;
    },
    [](Case& c) {
      // The expected text joins the token type and the access token of the JSON answer with a
      // space, the form used in an Authorization header.
      if (c.notes["authorization"] != "Bearer tok123") return "the authorization (" + c.notes["authorization"] + ")";
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_OAUTH_METHOD_GETAUTHORIZATION); },
};
TEST(HandlerCalls, OAuth) { RunMatrix(kOAuth); }

// WebForm: two variables posted URL-encoded.
const Scenario kWebForm = {
    "WebForm",
    [](Case& c) {
      ServeHttp(c, HttpAnswer("thanks", "text/plain"));
      c.obj.Set(VELQUOR_WEBFORM_PROP_URL, Url(c, "/form"));
      // The order of the two calls matters, because the check looks for both variables as one
      // string, name before city.
      c.obj.Do(VELQUOR_WEBFORM_METHOD_ADDFORMVAR, {Text("name"), Text("Ann")});
      c.obj.Do(VELQUOR_WEBFORM_METHOD_ADDFORMVAR, {Text("city"), Text("Oslo")});
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_WEBFORM_METHOD_SUBMIT); },
    [](Case& c) {
      if (c.obj.Text(VELQUOR_WEBFORM_PROP_TRANSFERREDDATA) != "thanks") return std::string("the answer");
      // The fixed answer says nothing about the form, so the request in the inbox is searched for
      // the encoded pairs joined by an ampersand.
      if (c.inbox->Text().find("name=Ann&city=Oslo") == std::string::npos) return std::string("the posted form");
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_WEBFORM_METHOD_SUBMIT); },
    false,
    VELQUOR_WEBFORM_ERR_BUSY,
};
TEST(HandlerCalls, WebForm) { RunMatrix(kWebForm); }

// WebUpload: a form variable and a file posted as multipart/form-data.
const Scenario kWebUpload = {
    "WebUpload",
    [](Case& c) {
      ServeHttp(c, HttpAnswer("stored", "text/plain"));
      std::string content;
      // The lines have 11 fixed characters plus the digits of their number, 28890 bytes in all, so
      // the upload is much larger than its headers.
      for (int i = 0; i < 2000; ++i) content += "file line " + std::to_string(i) + "\n";
      // The text is kept for the check, which compares it with what the peer received.
      c.notes["content"] = content;
      c.obj.Set(VELQUOR_WEBUPLOAD_PROP_URL, Url(c, "/upload"));
      c.obj.Do(VELQUOR_WEBUPLOAD_METHOD_ADDFORMVAR, {Text("title"), Text("report")});
      // The component is given a path, so the content has to be in a file before the upload
      // starts.
      c.obj.Do(VELQUOR_WEBUPLOAD_METHOD_ADDFILEVAR, {Text("file"), Text(c.File("upload.txt", content))});
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_WEBUPLOAD_METHOD_UPLOAD); },
    [](Case& c) {
      if (c.obj.Text(VELQUOR_WEBUPLOAD_PROP_TRANSFERREDDATA) != "stored") return std::string("the answer");
      const std::string request = c.inbox->Text();
      // The content must occur in the request as one unbroken piece, which shows that the file was
      // sent unencoded and complete. The form variable is found by its value.
      if (request.find("report") == std::string::npos || request.find(c.notes["content"]) == std::string::npos) {
        return std::string("the uploaded form");
      }
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_WEBUPLOAD_METHOD_UPLOAD); },
    false,
    VELQUOR_WEBUPLOAD_ERR_BUSY,
};
TEST(HandlerCalls, WebUpload) { RunMatrix(kWebUpload); }

// WebDAV: a listing of a collection of two files.
std::string DavResponse(const std::string& href, const std::string& props) {
  // Describes one resource: its address and a group of properties with the status that applies to
  // them. The properties are inserted as they are, so the caller supplies well-formed XML.
  return "<D:response><D:href>" + href + "</D:href><D:propstat><D:prop>" + props +
         "</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>";
}

std::string Multistatus(const std::string& namespaces, const std::string& responses) {
  // The extra namespaces are placed inside the start tag right after the DAV one, so a non-empty
  // argument must begin with a space. Prefixes used in the responses have to be declared there.
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<D:multistatus xmlns:D=\"DAV:\"" + namespaces + ">" + responses +
         "</D:multistatus>";
}

const Scenario kWebDav = {
    "WebDAV",
    [](Case& c) {
      // The first response is the collection itself, marked by its resource type. The two files
      // have an empty resource type and a length instead.
      const std::string body = Multistatus(
          "", DavResponse("/dav/", "<D:displayname>dav</D:displayname><D:resourcetype><D:collection/></D:resourcetype>") +
                  DavResponse("/dav/a.txt", "<D:displayname>a.txt</D:displayname><D:getcontentlength>5"
                                            "</D:getcontentlength><D:resourcetype/>") +
                  DavResponse("/dav/b.txt", "<D:displayname>b.txt</D:displayname><D:getcontentlength>7"
                                            "</D:getcontentlength><D:resourcetype/>"));
      // The empty argument stands for no further headers, and the status must be 207, since a
      // multistatus body belongs to that code.
      ServeHttp(c, HttpAnswer(body, "application/xml; charset=utf-8", "", "207 Multi-Status"));
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_WEBDAV_METHOD_LISTDIRECTORY, {Text(Url(c, "/dav/"))}); },
    [](Case& c) {
      // The count is three and not two because the listed collection is included along with its
      // two files.
      if (c.obj.Int(VELQUOR_WEBDAV_PROP_RESOURCECOUNT) != 3) return std::to_string(c.obj.Int(VELQUOR_WEBDAV_PROP_RESOURCECOUNT)) + " resources";
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_WEBDAV_METHOD_LISTDIRECTORY, {Text(Url(c, "/dav/"))}); },
    false,
    VELQUOR_HTTP_ERR_BUSY,
};
TEST(HandlerCalls, WebDAV) { RunMatrix(kWebDav); }

// CardDAV: an address-book report of two contacts.
std::string Card(const std::string& name) {
  // vCard lines end in CR LF. The name also forms the UID, so each card gets its own.
  return "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:" + name + "-uid\r\nFN:" + name + "\r\nEND:VCARD\r\n";
}

const Scenario kCardDav = {
    "CardDAV",
    [](Case& c) {
      // The card is embedded as the text of an element. It contains no characters that XML would
      // require to be escaped, and a new name must keep to that.
      auto contact = [](const std::string& name) {
        return DavResponse("/book/" + name + ".vcf", "<D:getetag>\"" + name + "\"</D:getetag><C:address-data>" +
                                                         Card(name) + "</C:address-data>");
      };
      // The address data uses the prefix C, which this extra declaration binds; without it the
      // document would not be well-formed for a parser that knows namespaces.
      const std::string body = Multistatus(" xmlns:C=\"urn:ietf:params:xml:ns:carddav\"", contact("Ann") + contact("Bob"));
      ServeHttp(c, HttpAnswer(body, "application/xml; charset=utf-8", "", "207 Multi-Status"));
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_CARDDAV_METHOD_GETADDRESSBOOKREPORT, {Text(Url(c, "/book/"))}); },
    [](Case& c) {
      // At least two events are required, one for each contact in the report.
      if (c.Count(VELQUOR_CARDDAV_EVENT_CONTACTDETAILS) < 2) return std::string("the contacts");
      // The properties describe the contact reported last, so the order of the responses decides
      // the expected name: Ann first, then Bob.
      if (c.obj.Text(VELQUOR_CARDDAV_PROP_FORMATTEDNAME) != "Bob") return "the last contact (" + c.obj.Text(VELQUOR_CARDDAV_PROP_FORMATTEDNAME) + ")";
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_CARDDAV_METHOD_GETADDRESSBOOKREPORT, {Text(Url(c, "/book/"))}); },
};
TEST(HandlerCalls, CardDAV) { RunMatrix(kCardDav); }

// CalDAV: a calendar report of two events.
std::string CalendarEvent(const std::string& summary) {
  // An event needs its UID and time stamp, and the summary is reused for the UID so that the two
  // events differ. The times end in Z and therefore do not depend on a local zone.
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:" + summary +
         "-uid\r\nDTSTAMP:20240101T000000Z\r\nDTSTART:20240102T100000Z\r\nDTEND:20240102T110000Z\r\nSUMMARY:" +
         summary + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

const Scenario kCalDav = {
    "CalDAV",
    [](Case& c) {
      auto event = [](const std::string& summary) {
        return DavResponse("/cal/" + summary + ".ics", "<D:getetag>\"" + summary + "\"</D:getetag><C:calendar-data>" +
                                                           CalendarEvent(summary) + "</C:calendar-data>");
      };
      // The calendar data uses the same prefix letter as the address book, but here it is bound to
      // the CalDAV namespace.
      const std::string body = Multistatus(" xmlns:C=\"urn:ietf:params:xml:ns:caldav\"", event("standup") + event("review"));
      ServeHttp(c, HttpAnswer(body, "application/xml; charset=utf-8", "", "207 Multi-Status"));
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_CALDAV_METHOD_GETCALENDARREPORT, {Text(Url(c, "/cal/"))}); },
    [](Case& c) {
      if (c.Count(VELQUOR_CALDAV_EVENT_EVENTDETAILS) < 2) return std::string("the events");
      // As with contacts, the property keeps the event reported last, which is "review" because it
      // comes second in the report.
      if (c.obj.Text(VELQUOR_CALDAV_PROP_SUMMARY) != "review") return "the last event (" + c.obj.Text(VELQUOR_CALDAV_PROP_SUMMARY) + ")";
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_CALDAV_METHOD_GETCALENDARREPORT, {Text(Url(c, "/cal/"))}); },
};
TEST(HandlerCalls, CalDAV) { RunMatrix(kCalDav); }

// GRPC: a unary call over h2c to a peer that speaks just enough HTTP/2:
// its SETTINGS, then for stream 1 the response headers, one message and
// the trailers. Header blocks are HPACK literals without indexing.
std::string H2Frame(int type, int flags, int stream, const std::string& payload) {
  // Writes the nine-byte frame header and the payload: a 24-bit length, type, flags and a 32-bit
  // stream number, high bytes first. H2Frame(4, 1, 0, "") gives 00 00 00 04 01 00 00 00 00.
  std::string f;
  f += static_cast<char>(payload.size() >> 16);
  f += static_cast<char>(payload.size() >> 8);
  f += static_cast<char>(payload.size());
  f += static_cast<char>(type);
  f += static_cast<char>(flags);
  for (int i = 3; i >= 0; --i) f += static_cast<char>(stream >> (8 * i));
  return f + payload;
}

std::string HpackLiteral(const std::string& name, const std::string& value) {
  // The leading zero byte means a literal with a new name that is not added to the table. Both
  // lengths must stay below 127 to fit into one byte, with the top bit clear for plain text.
  // "grpc-status" and "0" become 00 0B, the name, 01 and 30.
  return std::string(1, '\0') + static_cast<char>(name.size()) + name + static_cast<char>(value.size()) + value;
}

// A protobuf message with one string: 0A is field 1 with wire type 2, since 1 * 8 + 2 = 10, and 05
// is the length of "hello".
const char kGrpcReply[] = "\x0a\x05hello";

const Scenario kGrpc = {
    "GRPC",
    [](Case& c) {
      TcpPeer* peer = c.AddPeer(std::make_unique<TcpPeer>(
          [](Conn& conn) {
            if (!conn.ReadExactly(24)) return;  // the client's preface
            // A server's first frame must be SETTINGS. An empty one on stream 0 leaves the
            // defaults in force.
            conn.Send(H2Frame(4, 0, 0, ""));
            for (;;) {
              std::string head, payload;
              if (!conn.ReadExactly(9, &head)) return;
              // The bytes are converted to unsigned before shifting, because a char may be signed
              // and a value above 7F would spoil the sum. 00 01 02 gives 258.
              const std::size_t length = (static_cast<uint8_t>(head[0]) << 16) | (static_cast<uint8_t>(head[1]) << 8) |
                                         static_cast<uint8_t>(head[2]);
              // The payload is read even for frame types that are ignored; otherwise the next
              // header would be taken from the middle of it.
              if (!conn.ReadExactly(length, &payload)) return;
              const int type = head[3], flags = head[4];
              // The client's SETTINGS must be acknowledged. Flag 1 marks an acknowledgement, which
              // must not be answered in turn.
              if (type == 4 && (flags & 1) == 0) conn.Send(H2Frame(4, 1, 0, ""));
              if (type == 7) return;  // GOAWAY
              // On DATA and HEADERS frames the same bit means the end of the stream. The answer is
              // sent after the loop, once the request is complete.
              if ((type == 0 || type == 1) && (flags & 1) != 0) break;  // the request's end
            }
            // The array's final NUL is not part of the message, hence the length of one less than
            // its size.
            const std::string message(kGrpcReply, sizeof kGrpcReply - 1);
            // gRPC puts five bytes before a message: a zero for uncompressed and the length, high
            // byte first. The seven bytes of this reply give 00 00 00 00 07.
            std::string framed(1, '\0');
            for (int i = 3; i >= 0; --i) framed += static_cast<char>(message.size() >> (8 * i));
            // 88 refers to entry 8 of the static HPACK table, the status 200. Flag 4 ends the
            // header block. The DATA frame does not end the stream, because the trailers follow;
            // their flag 5 combines the end of headers with the end of the stream.
            conn.Send(H2Frame(1, 4, 1, "\x88" + HpackLiteral("content-type", "application/grpc")) +
                      H2Frame(0, 0, 1, framed + message) + H2Frame(1, 5, 1, HpackLiteral("grpc-status", "0")));
            conn.AwaitClose(2000);
          },
          2));
      c.notes["port"] = std::to_string(peer->port());
      c.obj.Do(VELQUOR_GRPC_METHOD_BEGINWRITEMESSAGE);
      // A field is written as its number followed by its value, between the begin and end calls.
      // The message is finished during setup, so the run has it ready to send.
      c.obj.Do(VELQUOR_GRPC_METHOD_WRITEFIELDNUMBER, {Int(1)});
      c.obj.Do(VELQUOR_GRPC_METHOD_WRITESTRING, {Text("grpc")});
      c.obj.Do(VELQUOR_GRPC_METHOD_ENDWRITEMESSAGE);
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_GRPC_METHOD_POST, {Text(Url(c, "/test.Echo/Say"))}); },
    [](Case& c) {
      // The status comes from the trailers after the message, not from the HTTP status in the
      // first header block.
      if (c.obj.Text(VELQUOR_GRPC_PROP_STATUS) != "0") return "the status (" + c.obj.Text(VELQUOR_GRPC_PROP_STATUS) + ")";
      // The raw bytes are expected, with field tag and length but without the five-byte prefix
      // that belongs to the transport.
      if (c.obj.Text(VELQUOR_GRPC_PROP_MESSAGEDATA) != std::string(kGrpcReply, sizeof kGrpcReply - 1)) return std::string("the message");
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_GRPC_METHOD_POST, {Text(Url(c, "/test.Echo/Say"))}); },
};
TEST(HandlerCalls, GRPC) { RunMatrix(kGrpc); }

}  // namespace
}  // namespace velquor::handler_calls

// The peers of the web-service classes' host, for its C side, each started
// on first use on 127.0.0.1 in a scratch folder of its own and stopped by
// WsPeersStop:
//   nginx        REST bodies in XML, JSON and text/plain, an XML error body,
//                an RSS feed and its PUT target, a cookie setter;
//   spyne        the SOAP 1.1 service of peers/soap_spyne_peer.py;
//   form echo    peers/form_echo_peer.py, a JSON account of each request;
//   grpcio       peers/grpc_echo_peer.py over h2c and over TLS;
//   s_server     openssl s_server -www with the scratch folder's certificate.
// Each start function returns the port, 0 when the peer did not start
// (WsPeerWhy tells why).
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "host_nginx.h"
#include "loopback_ports.h"
#include "net/client/scripted_peer.h"
#include "web/logged_requests.h"
#include "web/services/grpc_test_schema.h"

namespace {

std::string PeerScript(const char* name) { return std::string(VELQUOR_TEST_DATA) + "/../peers/" + name; }

struct Peers {
  velquor::peer_test::PeerFolder folder;
  velquor::peer_test::PeerProcess nginx;
  velquor::peer_test::PeerProcess tls;
  velquor::peer_test::LoggingService soap;
  velquor::peer_test::LoggingService form;
  std::unique_ptr<velquor::grpc_test::CompiledSchema> schema;
  std::unique_ptr<velquor::grpc_test::EchoPeer> grpcPlain;
  std::unique_ptr<velquor::grpc_test::EchoPeer> grpcTls;
  int nginxPort = 0, tlsPort = 0, soapPort = 0, formPort = 0;
  bool nginxTried = false, tlsTried = false, soapTried = false, formTried = false;
};
Peers* g_peers = nullptr;
std::string g_text;

Peers& P() {
  if (g_peers == nullptr) g_peers = new Peers;
  return *g_peers;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

extern "C" {

int WsNginxPort(void) {
  Peers& p = P();
  if (p.nginxTried) return p.nginxPort;
  p.nginxTried = true;
  g_text = "no scratch folder";
  if (!p.folder.ok()) return 0;
  const std::string d = p.folder.Path();
  if (std::system(("mkdir -p " + d + "/www/put " + d + "/body").c_str()) != 0) return 0;
  const std::string feed =
      "<?xml version=\"1.0\"?>\n<rss version=\"0.92\"><channel><title>Feed</title><link>http://x/</link>"
      "<description>d</description><item><title>First</title><link>http://x/1</link></item>"
      "<item><title>Second</title><guid isPermaLink=\"false\">g2</guid></item></channel></rss>\n";
  if (!WriteFile(d + "/www/items.xml", "<items a=\"1\"><item id=\"x\">one</item><item>two</item></items>") ||
      !WriteFile(d + "/www/items.json", "{\"items\":[{\"name\":\"one\"},{\"name\":\"two\"}],\"count\":2}") ||
      !WriteFile(d + "/www/plain.txt", "just text") ||
      !WriteFile(d + "/www/error.xml", "<reply><error>quota exceeded</error></reply>") ||
      !WriteFile(d + "/www/feed.xml", feed) ||
      !WriteFile(d + "/www/feed-bad.xml", "<rss version=\"1.5\"><channel><title>T</title></channel></rss>")) {
    return 0;
  }
  const int port = velquor::loopback::FreePort();
  const std::string ps = std::to_string(port);
  const std::string servers =
      "  server {\n    listen 127.0.0.1:" + ps + ";\n    root " + d + "/www;\n" +
      "    client_body_temp_path " + d + "/body;\n" +
      "    location = /items.xml { default_type \"text/xml; charset=utf-8\"; }\n" +
      "    location = /items.json { default_type application/json; }\n" +
      "    location = /plain.txt { default_type text/plain; }\n" +
      "    location = /error.xml { default_type application/xml; }\n" +
      "    location = /both.xml { default_type application/xml+json; alias " + d + "/www/items.xml; }\n" +
      "    location = /caps.json { default_type APPLICATION/JSON; alias " + d + "/www/items.json; }\n" +
      "    location /put/ { dav_methods PUT; create_full_put_path on; }\n" +
      "    location = /cookie { add_header Set-Cookie \"SID=abc; Path=/; Expires=Wed, 09 Jun 2027 10:18:14 GMT\"; "
      "add_header Set-Cookie \"sid=low; Path=/\"; default_type text/plain; return 200 \"ok\"; }\n" +
      "    location = /cookie-echo { default_type text/plain; return 200 \"$http_cookie\"; }\n  }\n";
  if (!velquor::peer_test::StartNginx(p.nginx, d, servers, {port})) {
    g_text = p.nginx.Why() + " " + p.folder.Read("error.log");
    return 0;
  }
  p.nginxPort = port;
  return port;
}

// A file of the nginx document root (PUT targets land under put/).
const char* WsNginxFile(const char* name) {
  g_text = P().folder.Read(std::string("www/") + name);
  return g_text.c_str();
}

// The scratch folder's certificate and key (EC P-256, CN=localhost).
const char* WsScratch(const char* name) {
  g_text = P().folder.File(name);
  return g_text.c_str();
}

int WsTlsServerPort(void) {
  Peers& p = P();
  if (p.tlsTried) return p.tlsPort;
  p.tlsTried = true;
  g_text = "no scratch folder";
  if (!p.folder.ok()) return 0;
  const int port = velquor::loopback::FreePort();
  if (!p.tls.Start({"/usr/bin/openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-cert",
                    p.folder.File("cert.pem"), "-key", p.folder.File("key.pem"), "-www", "-quiet"},
                   p.folder.File("s_server.out")) ||
      !p.tls.WaitUntilAccepts({port})) {
    g_text = "openssl s_server: " + p.tls.Why();
    return 0;
  }
  p.tlsPort = port;
  return port;
}

int WsSoapPort(void) {
  Peers& p = P();
  if (p.soapTried) return p.soapPort;
  p.soapTried = true;
  g_text = p.soap.Start(PeerScript("soap_spyne_peer.py").c_str());
  p.soapPort = g_text.empty() ? p.soap.Port() : 0;
  return p.soapPort;
}

int WsFormPort(void) {
  Peers& p = P();
  if (p.formTried) return p.formPort;
  p.formTried = true;
  g_text = p.form.Start(PeerScript("form_echo_peer.py").c_str());
  p.formPort = g_text.empty() ? p.form.Port() : 0;
  return p.formPort;
}

// The gRPC echo service over h2c (tls 0) or TLS with the scratch folder's
// certificate (tls 1).
int WsGrpcPort(int tls) {
  Peers& p = P();
  std::unique_ptr<velquor::grpc_test::EchoPeer>& peer = tls ? p.grpcTls : p.grpcPlain;
  if (peer) return peer->port();
  if (!p.schema) p.schema = std::make_unique<velquor::grpc_test::CompiledSchema>();
  if (!p.schema->ok()) {
    g_text = "protoc --python_out failed (protobuf-compiler, python3-protobuf)";
    return 0;
  }
  if (!p.folder.ok()) {
    g_text = "no scratch folder";
    return 0;
  }
  peer = tls ? std::make_unique<velquor::grpc_test::EchoPeer>(*p.schema, p.folder.File("key.pem"),
                                                               p.folder.File("cert.pem"))
             : std::make_unique<velquor::grpc_test::EchoPeer>(*p.schema);
  if (peer->port() == 0) g_text = "python3-grpcio server: " + peer->Why();
  return peer->port();
}

const char* WsPeerWhy(void) { return g_text.c_str(); }

void WsPeersStop(void) {
  delete g_peers;
  g_peers = nullptr;
}
}

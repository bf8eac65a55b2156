// The peers and fixtures of the VelquorCertMgr host, for its C side, in a
// scratch folder of their own that goes with them: a CA "Rev CA" and the
// leaves good and revoked made by openssl (PEM files, a PEM store of each
// leaf with the CA, a PFX of good, the CA's CRL), nginx serving the CRL and
// openssl ocsp answering for the CA. openssl's responder listens on every
// interface, so the host first moves into a network namespace of its own
// whose only interface is loopback.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "host_nginx.h"
#include "loopback_ports.h"
#include "net/client/scripted_peer.h"
#include "netns_probe.h"

namespace {
struct Peers {
  velquor::peer_test::PeerFolder folder;
  velquor::peer_test::PeerProcess nginx;
  velquor::peer_test::PeerProcess ocsp;
};
Peers* g_peers = nullptr;
std::string g_text;
std::string g_startWhy;

std::string Run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  pclose(p);
  return out;
}
}  // namespace

extern "C" {

// A network namespace with loopback up, for the whole process; "" when the
// host is in one, else why not.
const char* CertPeerNamespace(void) {
  const char* why = VelquorEnterLoopbackNamespace();
  return why != nullptr ? why : "";
}

// Makes the fixtures and starts both peers; "" when all is up, else why not.
const char* CertPeerStart(const char* pfxPassword) {
  if (g_peers == nullptr) g_peers = new Peers;
  if (!g_peers->folder.ok()) return (g_startWhy = "openssl could not make a scratch folder").c_str();
  const std::string d = g_peers->folder.Path();
  const auto ports = velquor::loopback::FreePorts(2);
  const std::string http = "http://127.0.0.1:" + std::to_string(ports[0]);
  const std::string ext = "crlDistributionPoints=URI:" + http + "/ca.crl\nauthorityInfoAccess=OCSP;URI:http://127.0.0.1:" +
                          std::to_string(ports[1]) + "/\nsubjectAltName=DNS:good.example\n";
  std::ofstream(d + "/leaf.ext") << ext;
  std::ofstream(d + "/ca.cnf") << "[ca]\ndefault_ca = d\n[d]\ndatabase = ca.index\ncrlnumber = ca.crlnumber\n"
                                  "certificate = ca.pem\nprivate_key = ca.key\ndefault_md = sha256\ndefault_crl_days = 1\n";
  std::string script = "set -e\ncd " + d + "\ntouch ca.index; echo 01 > ca.crlnumber\n" +
                       "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout ca.key -out ca.pem "
                       "-subj '/CN=Rev CA' -days 10 -addext basicConstraints=critical,CA:TRUE "
                       "-addext keyUsage=keyCertSign,cRLSign,digitalSignature\n";
  int serial = 0x1001;
  for (const char* leaf : {"good", "revoked"}) {
    const std::string n = leaf;
    script += "openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " + n + ".key -out " + n +
              ".csr -subj /CN=" + n + "\nopenssl x509 -req -in " + n + ".csr -CA ca.pem -CAkey ca.key -set_serial " +
              std::to_string(serial++) + " -days 5 -extfile leaf.ext -out " + n + ".pem\ncat " + n + ".pem ca.pem > " +
              n + ".store.pem\n";
  }
  script += "openssl ca -config ca.cnf -valid good.pem\n"
            "openssl ca -config ca.cnf -revoke revoked.pem -crl_reason keyCompromise\n"
            "openssl ca -config ca.cnf -gencrl -out ca.crl.pem\nopenssl crl -in ca.crl.pem -outform DER -out ca.crl\n"
            "openssl x509 -in good.pem -outform DER -out good.der\n"
            "openssl pkcs12 -export -in good.pem -inkey good.key -name good -passout 'pass:" +
            std::string(pfxPassword) + "' -out good.pfx\necho made\n";
  std::ofstream(d + "/make.sh") << script;
  if (Run("bash " + d + "/make.sh 2>&1").find("made") == std::string::npos) return (g_startWhy = "openssl did not make the fixtures").c_str();
  const std::string servers = "  server {\n    listen 127.0.0.1:" + std::to_string(ports[0]) + ";\n    location / { root " +
                              d + "; default_type application/pkix-crl; }\n  }\n";
  if (!velquor::peer_test::StartNginx(g_peers->nginx, d, servers, {ports[0]})) return (g_startWhy = "nginx did not start").c_str();
  if (!g_peers->ocsp.Start({"/usr/bin/openssl", "ocsp", "-index", d + "/ca.index", "-CA", d + "/ca.pem", "-rsigner",
                            d + "/ca.pem", "-rkey", d + "/ca.key", "-port", std::to_string(ports[1]), "-nrequest", "4",
                            "-ndays", "1"},
                           d + "/ocsp.log") ||
      !g_peers->ocsp.WaitUntil([&] { return g_peers->folder.Read("ocsp.log").find("waiting for OCSP client") !=
                                            std::string::npos; })) {
    return (g_startWhy = "openssl ocsp did not start").c_str();
  }
  return (g_startWhy = "").c_str();
}

// A file of the folder by name: its path, or the output of openssl on it.
const char* CertPeerPath(const char* name) {
  g_text = g_peers != nullptr ? g_peers->folder.File(name) : "";
  return g_text.c_str();
}
const char* CertPeerRead(const char* name) {
  g_text = g_peers != nullptr ? g_peers->folder.Read(name) : "";
  return g_text.c_str();
}
// `openssl <arguments>` with its standard output.
const char* CertPeerOpenssl(const char* arguments) {
  g_text = Run(std::string("openssl ") + arguments + " 2>/dev/null");
  return g_text.c_str();
}

void PeersStop(void) {
  delete g_peers;
  g_peers = nullptr;
}
}

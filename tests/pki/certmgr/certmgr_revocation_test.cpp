// CertMgr's CRL and OCSP checks against peers on loopback: CRLs made by
// `openssl ca -gencrl` served by python's http.server, and `openssl ocsp` as
// responder. Everything runs in a child process with a network namespace
// whose only interface is loopback (openssl's responder listens on every
// interface); each case reports "name check code errorText".
#include <gtest/gtest.h>

#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "../pki_test_support.h"
#include "child_process.h"
#include "loopback_ports.h"
#include "netns_probe.h"
#include "velquor.h"

namespace velquor {
namespace {

// Starts a command in the background with its output in log; its process
// id, 0 when it did not start.
int Start(const std::string& command, const std::string& log = "/dev/null") {
  // Both output streams of the subshell go to the log, so the pid printed by echo is the one thing
  // the shell writes back. The pid is that of the subshell: callers begin their command with exec,
  // so the peer's timeout process takes over that very pid and a later kill reaches it.
  const std::string pid = pki_test::Run("(" + command + ") >" + log + " 2>&1 & echo $!");
  return std::atoi(pid.c_str());
}

// openssl's responder stops answering after a connection that sends
// nothing, so its readiness is read from its log instead of probed.
bool WaitForLog(const std::string& log, const char* text) {
  // Up to 250 rounds of 20 ms, so about five seconds plus the reading time. The whole log is read
  // again each round, so a line caught half written is found in a later round.
  for (int waited = 0; waited < 5000; waited += 20) {
    if (pki_test::ReadFile(log).find(text) != std::string::npos) return true;
    usleep(20000);
  }
  return false;
}

void WriteText(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  // A file that cannot be opened is passed over silently; the failure shows later, when the script
  // or the peer that needs the file does not work.
  if (f == nullptr) return;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// The CA "Rev CA", a forger of the same name with another key, an unrelated
// CA, the leaves, the CRLs and the CA-issuers files, made by openssl in dir.
bool MakeFixtures(const std::string& dir, int httpPort, int ocspPort) {
  // The ports become part of the signed certificates, so they have to be chosen before the
  // fixtures are made, and the peers must then listen on exactly these two.
  const std::string http = "http://127.0.0.1:" + std::to_string(httpPort);
  const std::string aia = "authorityInfoAccess=OCSP;URI:http://127.0.0.1:" + std::to_string(ocspPort) + "/";
  // Each entry is a leaf name and the text of its extension file. The name also serves as CN and
  // as stem of the leaf's files. aia ends without a newline so that a caIssuers entry can be
  // joined to the same line.
  const std::pair<const char*, std::string> leaves[] = {
      {"good", "crlDistributionPoints=URI:" + http + "/ca.crl\n" + aia + ",caIssuers;URI:" + http + "/ca.der"},
      // The first list was made before the revocation: the second one decides.
      {"revoked", "crlDistributionPoints=URI:" + http + "/early.crl,URI:" + http + "/ca.crl\n" + aia},
      {"otherca", "crlDistributionPoints=URI:" + http + "/other.crl"},
      {"unknown", aia},
      {"httpsonly", "crlDistributionPoints=URI:https://127.0.0.1:" + std::to_string(httpPort) + "/ca.crl"},
      {"ldaponly", "crlDistributionPoints=URI:ldap://127.0.0.1/cn=Rev%20CA?certificateRevocationList"},
      {"stale", "crlDistributionPoints=URI:" + http + "/stale.crl"},
      {"forged", "crlDistributionPoints=URI:" + http + "/forged.crl"},
      {"missing", "crlDistributionPoints=URI:" + http + "/missing.crl,URI:" + http + "/ca.crl"},
      {"redirected", "crlDistributionPoints=URI:" + http + "/moved/ca.crl"},
      {"pemcrl", "crlDistributionPoints=URI:" + http + "/ca.crl.pem"},
      {"bundled", aia + ",caIssuers;URI:" + http + "/bundle.pem"},
      {"pemissuer", aia + ",caIssuers;URI:" + http + "/ca.pem"},
      {"impostor", aia + ",caIssuers;URI:" + http + "/forger.pem"},
  };
  // With set -e the first failing command ends the script, so the closing "made" is not printed
  // and the caller learns of the failure.
  std::string script = "set -e\ncd " + dir + "\n";
  for (const char* ca : {"ca", "forger", "other"}) {
    const std::string c = ca;
    WriteText(dir + "/" + c + ".cnf", "[ca]\ndefault_ca = d\n[d]\ndatabase = " + c + ".index\ncrlnumber = " + c +
                                          ".crlnumber\ncertificate = " + c + ".pem\nprivate_key = " + c +
                                          ".key\ndefault_md = sha256\ndefault_crl_days = 1\n");
    script += "touch " + c + ".index; echo 01 > " + c + ".crlnumber\n";
    // "ca" and "forger" get the same subject but each a fresh key, so nothing but the signature
    // tells their CRLs and certificates apart. The CA key signs certificates, CRLs and, through
    // -rsigner, the OCSP answers.
    script += "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " + c + ".key -out " + c +
              ".pem -subj '/CN=" + (c == "other" ? "Other CA" : "Rev CA") +
              "' -days 10 -addext basicConstraints=critical,CA:TRUE -addext keyUsage=keyCertSign,cRLSign,digitalSignature\n";
  }
  // The forger stands first in the bundle, so a search that settles for the first certificate with
  // the right name picks the wrong key.
  script += "openssl x509 -in ca.pem -outform DER -out ca.der\ncat forger.pem ca.pem > bundle.pem\n";
  // CRLs and the responder's index identify a certificate by its serial, so each leaf needs its
  // own. They are passed in decimal: good gets 256, revoked 257, otherca 258.
  int serial = 0x100;
  for (const auto& leaf : leaves) {
    const std::string name = leaf.first;
    WriteText(dir + "/" + name + ".ext", leaf.second + "\n");
    script += "openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " + name + ".key -out " + name +
              ".csr -subj /CN=" + name + "\n";
    // All leaves are signed by the real CA, also otherca and forged; for those two it is the CRL
    // behind the URL that comes from another key.
    script += "openssl x509 -req -in " + name + ".csr -CA ca.pem -CAkey ca.key -set_serial " + std::to_string(serial++) +
              " -days 5 -extfile " + name + ".ext -out " + name + ".pem\n";
    script += "cat " + name + ".pem ca.pem > " + name + ".store.pem\n";
  }
  // The order matters. -valid enters the good leaves in ca.index, early.crl is made while nothing
  // is revoked, and ca.crl follows the revocations. The leaf "unknown" is not entered at all,
  // which is what makes the responder answer unknown. -crlsec 1 replaces the one-day default, so
  // stale.crl expires a second after it is made. The forger signs a copy of the same index, so its
  // CRL differs from the real one by signature, not by entries. gencrl writes PEM, hence the final
  // conversion to DER.
  script +=
      "for leaf in good bundled pemissuer redirected; do openssl ca -config ca.cnf -valid $leaf.pem; done\n"
      "openssl ca -config ca.cnf -gencrl -out early.crl.pem\n"
      "for leaf in revoked forged missing; do openssl ca -config ca.cnf -revoke $leaf.pem -crl_reason keyCompromise; "
      "done\n"
      "openssl ca -config ca.cnf -gencrl -out ca.crl.pem\n"
      "openssl ca -config ca.cnf -gencrl -crlsec 1 -out stale.crl.pem\n"
      "openssl ca -config other.cnf -gencrl -out other.crl.pem\n"
      "cp ca.index forger.index\n"
      "openssl ca -config forger.cnf -gencrl -out forged.crl.pem\n"
      "for crl in early ca stale other forged; do openssl crl -in $crl.crl.pem -outform DER -out $crl.crl; done\n"
      "echo made\n";
  WriteText(dir + "/make.sh", script);
  return pki_test::Run("bash " + dir + "/make.sh").find("made") != std::string::npos;
}

// The check of one leaf: selected from a PEM store holding it and the CA,
// or alone (the CA then only at its CA-issuers URL).
std::string Check(const std::string& dir, const std::string& name, int method, bool withCa) {
  // A fresh handle for each check keeps certificates and errors of one case out of the next.
  void* h = Velquor_CertMgr_Create(nullptr, nullptr, 0);
  if (withCa) {
    const std::string store = dir + "/" + name + ".store.pem";
    // The store type is a number carried in the pointer argument itself, not the address of one.
    Velquor_CertMgr_Set(h, VELQUOR_CERTMGR_PROP_CERTSTORETYPE, 0, reinterpret_cast<void*>(6), 0);
    Velquor_CertMgr_Set(h, VELQUOR_CERTMGR_PROP_CERTSTORE, 0, store.data(), static_cast<int>(store.size()));
    const std::string subject = "CN=" + name;
    Velquor_CertMgr_Set(h, VELQUOR_CERTMGR_PROP_CERTSUBJECT, 0, subject.c_str(), 0);
  } else {
    const std::string pem = pki_test::ReadFile(dir + "/" + name + ".pem");
    Velquor_CertMgr_Set(h, VELQUOR_CERTMGR_PROP_CERTENCODED, 0, pem.data(), static_cast<int>(pem.size()));
  }
  const int rc = Velquor_CertMgr_Do(h, method, 0, nullptr, nullptr, nullptr);
  // The error text is read before the handle is destroyed. A check without an error leaves a
  // trailing space, as in "good-alone ocsp 0 ", which is why the test expects "0 " with the space.
  const std::string line = name + (withCa ? "" : "-alone") +
                           (method == VELQUOR_CERTMGR_METHOD_CHECKCRL ? " crl " : " ocsp ") + std::to_string(rc) +
                           " " + Velquor_CertMgr_GetLastError(h) + "\n";
  Velquor_CertMgr_Destroy(h);
  return line;
}

std::string RunChecks() {
  // The empty result is kept for this case and makes the test skip. The namespace has to be
  // entered before the ports are picked, since they must be free inside it.
  if (VelquorEnterLoopbackNamespace() != nullptr) return "";
  // mkdtemp replaces the X characters in place, so the pattern must be a writable array and not a
  // literal.
  char pattern[] = "/tmp/vqrevoke_XXXXXX";
  if (mkdtemp(pattern) == nullptr) return "no scratch folder\n";
  const std::string dir = pattern;
  const auto ports = loopback::FreePorts(2);
  std::string out;
  if (!MakeFixtures(dir, ports[0], ports[1])) {
    out = "fixtures not made\n";
  } else {
    // Both peers end by themselves after 60 s at the latest. The file server
    // answers /moved/<name> with a redirect to /<name>.
    WriteText(dir + "/serve.py",
              "import functools, http.server, sys\n"
              "class H(http.server.SimpleHTTPRequestHandler):\n"
              "    def do_GET(self):\n"
              "        if self.path.startswith('/moved/'):\n"
              "            self.send_response(302)\n"
              "            self.send_header('Location', self.path[6:])\n"
              "            self.send_header('Content-Length', '0')\n"
              "            self.end_headers()\n"
              "            return\n"
              "        super().do_GET()\n"
              "h = functools.partial(H, directory=sys.argv[2])\n"
              "http.server.ThreadingHTTPServer(('127.0.0.1', int(sys.argv[1])), h).serve_forever()\n");
    const int http = Start("exec timeout 60 python3 " + dir + "/serve.py " + std::to_string(ports[0]) + " " + dir);
    // The responder exits after six requests, and six checks are expected to reach it: good,
    // revoked and unknown with the CA, then good, bundled and pemissuer alone. httpsonly names no
    // responder and impostor fails at the issuer. Another check that asks the responder needs a
    // higher -nrequest.
    const int ocsp = Start("exec timeout 60 openssl ocsp -index " + dir + "/ca.index -CA " + dir +
                           "/ca.pem -rsigner " + dir + "/ca.pem -rkey " + dir + "/ca.key -port " +
                           std::to_string(ports[1]) + " -nrequest 6 -ndays 1",
                           dir + "/ocsp.log");
    if (!loopback::WaitUntilAccepts(ports[0]) || !WaitForLog(dir + "/ocsp.log", "waiting for OCSP client")) {
      out = "peers not started\n";
    } else {
      sleep(2);  // the CRL made with -crlsec 1 is now past its next update
      const int crl = VELQUOR_CERTMGR_METHOD_CHECKCRL;
      const int ocspCheck = VELQUOR_CERTMGR_METHOD_CHECKOCSP;
      for (const char* name : {"good", "revoked", "otherca", "httpsonly", "ldaponly", "stale", "forged", "missing",
                               "redirected", "unknown", "pemcrl"}) {
        out += Check(dir, name, crl, true);
      }
      out += Check(dir, "good", crl, false);
      for (const char* name : {"good", "revoked", "unknown", "httpsonly"}) out += Check(dir, name, ocspCheck, true);
      for (const char* name : {"good", "bundled", "pemissuer", "impostor"}) out += Check(dir, name, ocspCheck, false);
    }
    // Start gives 0 for a peer that did not start, and kill with pid 0 would signal the whole
    // process group, this process included.
    if (http > 0) kill(http, SIGTERM);
    if (ocsp > 0) kill(ocsp, SIGTERM);
  }
  pki_test::Run("rm -rf " + dir);
  return out;
}

TEST(CertMgrRevocationTest, CrlAndOcspAgainstLoopbackPeers) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl is not installed";
  if (pki_test::Run("python3 -c 'import http.server'; echo ok").empty()) GTEST_SKIP() << "python3 is not installed";
  // Entering a namespace changes the process for good, so it happens in a child and the test
  // runner keeps its own network.
  const std::string out = test_util::InChildProcess(RunChecks);
  if (out.empty()) GTEST_SKIP() << "network namespaces cannot be made here";
  if (out == "fixtures not made\n" || out == "peers not started\n") GTEST_SKIP() << out;
  std::map<std::string, std::string> results;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    // The key ends at the second space: "unknown ocsp 275 Unknown certificate" is stored as
    // "unknown ocsp" with the value "275 Unknown certificate". For a line without a space npos + 1
    // wraps to 0, the search again finds nothing and the line is dropped.
    const std::size_t second = line.find(' ', line.find(' ') + 1);
    if (second != std::string::npos) results[line.substr(0, second)] = line.substr(second + 1);
  }
  // A full run gives 20 results. A text such as "no scratch folder" parses to a single entry and
  // fails here, with the output shown.
  ASSERT_GT(results.size(), 5u) << out;
  constexpr char kNotChecked[] = "280 CRL check failed: no distribution point of the certificate can be checked.";
  constexpr char kMismatch[] = "280 Server CRL cert check failed: CRL signature doesn't match CA calculated.";
  EXPECT_EQ(results["good crl"], "0 ") << out;
  // rfind with position 0 tests for a prefix, because the date that follows differs from run to
  // run.
  EXPECT_EQ(results["revoked crl"].rfind("280 The certificate was revoked. The revocation date is: ", 0), 0u) << out;
  EXPECT_EQ(results["httpsonly crl"], kNotChecked) << out;
  EXPECT_EQ(results["ldaponly crl"], kNotChecked) << out;
  EXPECT_EQ(results["stale crl"].rfind("280 CRL check failed: the CRL is outside its validity period", 0), 0u) << out;
  EXPECT_EQ(results["forged crl"], kMismatch) << out;
  EXPECT_EQ(results["otherca crl"], kMismatch) << out;
  // The second URL of this leaf serves ca.crl, which lists it as revoked. Expecting the fetch
  // error pins down that a failure at the first URL ends the check instead of moving on to the
  // next.
  EXPECT_EQ(results["missing crl"].rfind("280 Failed to get a valid response from the CRL server: h", 0), 0u) << out;
  // The server answers /moved/ca.crl with a Location of /ca.crl, without scheme or host, so the
  // client must resolve it against the first URL.
  EXPECT_EQ(results["redirected crl"], "0 ") << out;
  EXPECT_EQ(results["unknown crl"], "280 CRL check failed: CRL is not supported by the certificate.") << out;
  // A CRL served as PEM, as `openssl ca -gencrl` writes it: the decoder's code with a text.
  const std::string pemCrl = results["pemcrl crl"];
  EXPECT_EQ(pemCrl.rfind("447 Failed to decode the CRL (a DER CertificateList) from the CRL server: http://", 0), 0u)
      << out;
  // The message ends with the URL that was fetched; 11 is the length of "/ca.crl.pem".
  EXPECT_EQ(pemCrl.substr(pemCrl.size() - 11), "/ca.crl.pem") << out;
  // Same leaf and same CRL as "good crl", but without the CA in a store; the CRL's signature is
  // then reported as not matching, although the leaf has a CA-issuers URL.
  EXPECT_EQ(results["good-alone crl"], kMismatch) << out;
  EXPECT_EQ(results["good ocsp"], "0 ") << out;
  EXPECT_EQ(results["revoked ocsp"].rfind("275 Certificate is revoked, RevocationTime: ", 0), 0u) << out;
  // 1 is the CRL reason code for keyCompromise, the reason given to openssl when the leaf was
  // revoked.
  EXPECT_NE(results["revoked ocsp"].find("RevokeReason: 1"), std::string::npos) << out;
  EXPECT_EQ(results["unknown ocsp"], "275 Unknown certificate") << out;
  EXPECT_EQ(results["httpsonly ocsp"], "280 OCSP check failed: OCSP is not supported by the certificate.") << out;
  EXPECT_EQ(results["good-alone ocsp"], "0 ") << out;
  // Passes when the forger at the head of the bundle is skipped and the real CA behind it is
  // found.
  EXPECT_EQ(results["bundled-alone ocsp"], "0 ") << out;
  EXPECT_EQ(results["pemissuer-alone ocsp"], "0 ") << out;
  // The one certificate at this URL has the issuer's name but not its key, so a name match alone
  // must not be accepted as the issuer.
  EXPECT_EQ(results["impostor-alone ocsp"], "275 Failed to find the Issuer of the certificate: CN=Rev CA") << out;
}

}  // namespace
}  // namespace velquor

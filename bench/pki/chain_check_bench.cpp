// The check of a server's chain per handshake, with a CA file of the system
// bundle's roots and a local root (RSA-2048 root, intermediate and leaf made
// by openssl at start): the engine's peer check (the received leaf and
// intermediate judged, the chain built against the CA file, whose roots are
// parsed once and cached, and the host name matched) against libcrypto's
// X509_verify_cert with the same CA file loaded once into an X509_STORE and
// the two certificates decoded per check, as `openssl verify
// -verify_hostname` does. Prints ours/peer of checks per second.
#include <benchmark/benchmark.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "pki/store/certificate_handle.h"
#include "tls/engine/tls_engine.h"

#include "bench_ratio.h"

namespace {

// Measures how fast a server's leaf and intermediate are verified against a large CA file, once
// with the TLS engine and once with libcrypto. The fixture creates the keys, certificates and CA
// file in a temporary folder, and Chain shares that one instance between both benchmarks. Each
// benchmark checks the ok flag first and skips itself when the chain could not be made. Loading or
// configuring the trust side happens before the loop, while the received certificates are handed
// over afresh in each iteration.
struct Fixture {
  std::string dir, caFile, leafDer, interDer;
  int roots = 0;
  bool ok = false;

  // A file that cannot be opened yields an empty string, which the constructor turns into ok ==
  // false for the two DER files.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Each early return leaves ok false. The folder name is stored before any later step can fail,
  // so the destructor can remove a half-made fixture.
  Fixture() {
    // mkdtemp overwrites the X characters with the chosen name, so this must be a writable array
    // and not a pointer to a literal.
    char path[] = "/tmp/velquor_chain_bench_XXXXXX";
    if (mkdtemp(path) == nullptr) return;
    dir = path;
    const std::string cnf = dir + "/ca.cnf";
    // The temporary stream is closed at the end of this statement, so the configuration is on disk
    // before the shell commands read it.
    std::ofstream(cnf) << "[req]\ndistinguished_name = dn\nprompt = no\n[dn]\n"
                          "[ca]\nbasicConstraints = critical,CA:TRUE\nkeyUsage = critical,keyCertSign,cRLSign\n"
                          "[leaf]\nbasicConstraints = CA:FALSE\nsubjectAltName = DNS:localhost\n";
    // The steps are joined with && because each needs the files of the one before: root,
    // intermediate signed by the root, leaf signed by the intermediate, DER copies, then the CA
    // file. A failure anywhere, including a missing system bundle, gives a non-zero status.
    const std::string script =
        "cd " + dir + " && openssl req -x509 -config ca.cnf -extensions ca -newkey rsa:2048 -nodes -keyout root.key "
        "-out root.pem -subj '/CN=Bench Root' -days 30 && "
        "openssl req -new -config ca.cnf -newkey rsa:2048 -nodes -keyout inter.key -out inter.csr "
        "-subj '/CN=Bench Intermediate' && openssl x509 -req -in inter.csr -CA root.pem -CAkey root.key "
        "-set_serial 2 -extfile ca.cnf -extensions ca -days 30 -out inter.pem && "
        "openssl req -new -config ca.cnf -newkey rsa:2048 -nodes -keyout leaf.key -out leaf.csr -subj /CN=localhost "
        "&& openssl x509 -req -in leaf.csr -CA inter.pem -CAkey inter.key -set_serial 3 -extfile ca.cnf "
        "-extensions leaf -days 30 -out leaf.pem && "
        "openssl x509 -in leaf.pem -outform DER -out leaf.der && openssl x509 -in inter.pem -outform DER -out inter.der"
        " && cat /etc/ssl/certs/ca-certificates.crt root.pem > roots.pem";
    // The parentheses make the redirection cover the whole sequence and not just its last command.
    if (std::system(("(" + script + ") >/dev/null 2>&1").c_str()) != 0) return;
    caFile = dir + "/roots.pem";
    leafDer = Read(dir + "/leaf.der");
    interDer = Read(dir + "/inter.der");
    const std::string bundle = Read(caFile);
    // Counts one hit per PEM header. Stepping at forward by one after a hit keeps find from
    // returning the same position forever.
    for (size_t at = 0; (at = bundle.find("BEGIN CERTIFICATE", at)) != std::string::npos; ++at) ++roots;
    ok = !leafDer.empty() && !interDer.empty();
  }
  ~Fixture() {
    // When mkdtemp failed there is no folder, and nothing must be removed.
    if (!dir.empty()) std::system(("rm -rf " + dir).c_str());
  }
};

const Fixture& Chain() {
  // Built on the first call and destroyed at program exit, so the slow key generation stays
  // outside the timed loops and happens once for both benchmarks.
  static Fixture fixture;
  return fixture;
}

// An owner that lets the engine run without a socket or an application. Its callbacks report
// success or pass the status code through, and VerifyPeerCertificate leaves its output argument
// untouched.
class QuietOwner : public velquor::TlsEngineOwner {
 public:
  int TlsError(int, const char*) override { return 0; }
  int TlsLog(const char*) override { return 0; }
  int VerifyPeerCertificate(const char*, int, velquor::CertificateHandle*, int, const char*, int&) override {
    return 0;
  }
  int WriteToSocket(const char*, int length, int& sent) override {
    // Reporting the full length as sent means the engine never sees a partial write.
    sent = length;
    return 0;
  }
  int TlsStatus(int code, const char*) override { return code; }
  int HandshakeComplete(const char*) override { return 0; }
  int DeliverPlaintext(char*, int) override { return 0; }
  int ClientCertificateRequest(const char*, const char*, int&, velquor::ByteString&, velquor::ByteString&,
                               velquor::ByteString&) override {
    return 0;
  }
};

void Ours_ChainCheck(benchmark::State& state) {
  const Fixture& f = Chain();
  if (!f.ok) {
    state.SkipWithError("openssl could not make the chain");
    return;
  }
  // Declared before the engine, so it is destroyed after it; the engine was given its address.
  QuietOwner owner;
  velquor::TlsEngine engine;
  engine.Init(&owner, 1);
  engine.SetRemoteHostName("localhost");
  engine.SetCACertFilePaths(f.caFile.c_str());
  // 0x0304 is the protocol number of TLS 1.3.
  engine.Pending().version = 0x0304;
  velquor::PackedStringList received;
  // The leaf goes first and its issuer second, the order in which a TLS server sends them.
  received.AppendBytes(f.leafDer.data(), static_cast<int>(f.leafDer.size()));
  received.AppendBytes(f.interDer.data(), static_cast<int>(f.interDer.size()));
  for (auto _ : state) {
    velquor::CertificateHandle peer;
    peer.SetEncoded(f.leafDer.data(), static_cast<int>(f.leafDer.size()));
    // Zero means the chain was not accepted. The benchmark then stops, because the speed of a
    // refusal would not be comparable.
    if (engine.CheckPeerCertificate(peer, received) == 0) {
      state.SkipWithError("the chain was refused");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["roots"] = f.roots;
}

void Peer_ChainCheck(benchmark::State& state) {
  const Fixture& f = Chain();
  if (!f.ok) {
    state.SkipWithError("openssl could not make the chain");
    return;
  }
  X509_STORE* store = X509_STORE_new();
  // Parsing the whole CA file happens here once, outside the measured time.
  X509_STORE_load_file(store, f.caFile.c_str());
  for (auto _ : state) {
    // d2i_X509 advances the pointer it is given, so p is a scratch copy that is set again for the
    // second certificate.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(f.leafDer.data());
    X509* leaf = d2i_X509(nullptr, &p, static_cast<long>(f.leafDer.size()));
    p = reinterpret_cast<const unsigned char*>(f.interDer.data());
    X509* inter = d2i_X509(nullptr, &p, static_cast<long>(f.interDer.size()));
    STACK_OF(X509)* untrusted = sk_X509_new_null();
    // The stack now owns the intermediate: sk_X509_pop_free releases it together with the stack,
    // while the leaf needs its own free.
    sk_X509_push(untrusted, inter);
    X509_STORE_CTX* ctx = X509_STORE_CTX_new();
    X509_STORE_CTX_init(ctx, store, leaf, untrusted);
    // The host name goes into this context's parameters after init, so it applies to this one
    // check. Length 0 tells libcrypto to measure the string itself.
    X509_VERIFY_PARAM_set1_host(X509_STORE_CTX_get0_param(ctx), "localhost", 0);
    const int verified = X509_verify_cert(ctx);
    // The context only points at the leaf and the stack, so it is freed before them. All per-check
    // objects are gone before the result is tested, and the break below leaks nothing.
    X509_STORE_CTX_free(ctx);
    sk_X509_pop_free(untrusted, X509_free);
    X509_free(leaf);
    if (verified != 1) {
      state.SkipWithError("libcrypto refused the chain");
      break;
    }
  }
  X509_STORE_free(store);
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(Ours_ChainCheck)->MinTime(1.0);
BENCHMARK(Peer_ChainCheck)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& reporter) {
    reporter.ForEachOursPeer([](const std::string& x, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(12, x, ratio, "OpenSSL libcrypto X509_verify_cert, roots loaded once");
    });
  });
}

// Server certificates for the handshake tests, made by openssl once per test
// program: a P-256 root and, under it, leaves for "localhost" (DNS and
// 127.0.0.1) with an RSA-2048, a P-256 and, on first use, a DSA-2048 key.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "tls/tls_oracle.h"

namespace velquor::tls_test {

class PeerCertificates {
 public:
  static PeerCertificates& Get() {
    static PeerCertificates certificates;
    return certificates;
  }

  bool Ok() const { return ok_; }
  std::string Root() const { return dir_.File("root.pem"); }
  // The leaf of a key kind ("rsa", "ecdsa", "dsa", "rsapss", "ed25519"), made on first use; ""
  // when openssl could not make it.
  std::string Leaf(const std::string& kind) { return Make(kind) ? dir_.File(kind + ".pem") : ""; }
  std::string Key(const std::string& kind) { return Make(kind) ? dir_.File(kind + ".key") : ""; }
  std::string Dir() const { return dir_.Path(); }

 private:
  PeerCertificates() {
    const std::string cnf = dir_.Write("ca.cnf", kConfig);
    Shell("openssl req -x509 -config " + cnf + " -extensions v3_root -newkey ec -pkeyopt ec_paramgen_curve:P-256 "
          "-nodes -keyout " + dir_.File("root.key") + " -out " + dir_.File("root.pem") +
          " -subj '/CN=Velquor Peer Root' -days 30 2>/dev/null");
    ok_ = !dir_.Read("root.pem").empty();
  }

  bool Make(const std::string& kind) {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = made_.find(kind);
    if (found != made_.end()) return found->second;
    std::string key;
    if (kind == "rsa") key = "-newkey rsa:2048";
    if (kind == "ecdsa") key = "-newkey ec -pkeyopt ec_paramgen_curve:P-256";
    if (kind == "rsapss") key = "-newkey rsa-pss -pkeyopt rsa_keygen_bits:2048";
    if (kind == "ed25519") key = "-newkey ed25519";
    if (kind == "dsa") {
      Shell("openssl genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:2048 -out " +
            dir_.File("dsa.param") + " 2>/dev/null");
      key = "-newkey dsa:" + dir_.File("dsa.param");
    }
    const std::string cnf = dir_.File("ca.cnf");
    Shell("openssl req -new -config " + cnf + " " + key + " -nodes -keyout " + dir_.File(kind + ".key") +
          " -out " + dir_.File(kind + ".csr") + " -subj '/CN=localhost/O=Velquor Peer' 2>/dev/null && "
          "openssl x509 -req -in " + dir_.File(kind + ".csr") + " -CA " + Root() + " -CAkey " +
          dir_.File("root.key") + " -set_serial " + std::to_string(++serial_) + " -extfile " + cnf +
          " -extensions v3_leaf -days 30 -out " + dir_.File(kind + ".pem") + " 2>/dev/null");
    const bool ok = !key.empty() && !dir_.Read(kind + ".pem").empty();
    made_[kind] = ok;
    return ok;
  }

  static constexpr const char* kConfig =
      "[req]\ndistinguished_name = dn\nprompt = no\n[dn]\n"
      "[v3_root]\nbasicConstraints = critical,CA:TRUE\nkeyUsage = critical,keyCertSign,cRLSign\n"
      "subjectKeyIdentifier = hash\n"
      "[v3_leaf]\nbasicConstraints = CA:FALSE\nkeyUsage = critical,digitalSignature,keyEncipherment\n"
      "extendedKeyUsage = serverAuth\nsubjectAltName = DNS:localhost,IP:127.0.0.1\n"
      "authorityKeyIdentifier = keyid\n";

  TempDir dir_;
  std::mutex lock_;
  std::map<std::string, bool> made_;
  int serial_ = 0x3000;
  bool ok_ = false;
};

}  // namespace velquor::tls_test

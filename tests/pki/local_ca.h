// A three-level certificate authority made by openssl for one test program
// run, P-256 throughout: a root, an intermediate (pathlen 0) and a leaf for
// "localhost" (DNS:localhost, IP:127.0.0.1), and beside them the
// certificates the attacks and refusals need: a leaf that expired in 2020
// and an intermediate that expired then (signed under faketime), an unrelated root with its own leaf, a lookalike
// root (the real root's subject and serial, another key) with a leaf, and a
// certificate that the valid leaf signed as if it were a CA, an intermediate
// beyond the first one's path length, the root re-issued with its own key,
// two CAs that issue each other, leaves for other extended key usages, a
// leaf with keyCertSign but CA:FALSE, an intermediate and a root with an
// empty subject,
// the root and the intermediate re-keyed (self-issued under their old keys),
// and leaves signed with MD5, RSASSA-PSS and Ed25519.
#pragma once

#include <map>
#include <string>
#include <tuple>

#include "tls/tls_oracle.h"

namespace velquor::test_ca {

class LocalCa {
 public:
  LocalCa() {
    const std::string cnf = dir_.Write("ca.cnf", kConfig);
    auto key = [&](const std::string& name) {
      return " -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " + File(name + ".key");
    };
    auto root = [&](const std::string& name, const std::string& subject) {
      tls_test::Shell("openssl req -x509 -config " + cnf + " -extensions v3_root" + key(name) + " -out " +
                      File(name + ".pem") + " -subj '" + subject + "' -set_serial 4097 -days 30 2>/dev/null");
    };
    auto issue = [&](const std::string& name, const std::string& subject, const std::string& issuer,
                     const std::string& extensions, const std::string& prefix = "") {
      tls_test::Shell("openssl req -new -config " + cnf + key(name) + " -out " + File(name + ".csr") + " -subj '" +
                      subject + "' 2>/dev/null && " + prefix + "openssl x509 -req -in " + File(name + ".csr") +
                      " -CA " + File(issuer + ".pem") + " -CAkey " + File(issuer + ".key") +
                      " -set_serial 0x" + std::to_string(++serial_) + " -extfile " + cnf + " -extensions " +
                      extensions + " -days 30 -out " + File(name + ".pem") + " 2>/dev/null");
    };
    root("root", "/CN=Velquor Test Root/O=Velquor");
    issue("inter", "/CN=Velquor Test Intermediate/O=Velquor", "root", "v3_inter");
    issue("leaf", "/CN=localhost/O=Velquor", "inter", "v3_leaf");
    if (tls_test::Shell("command -v faketime").empty()) {
      hasExpired_ = false;
    } else {
      issue("expired", "/CN=localhost/O=Velquor Expired", "inter", "v3_leaf", "faketime '2020-01-01 00:00:00' ");
      // An intermediate that expired in 2020, and a current leaf under it.
      issue("oldinter", "/CN=Velquor Old Intermediate", "root", "v3_inter", "faketime '2020-01-01 00:00:00' ");
      issue("oldleaf", "/CN=localhost/O=Under Old", "oldinter", "v3_leaf");
    }
    root("other", "/CN=Velquor Other Root");
    issue("otherleaf", "/CN=localhost/O=Other", "other", "v3_leaf");
    root("lookalike", "/CN=Velquor Test Root/O=Velquor");
    issue("fakeleaf", "/CN=localhost/O=Fake", "lookalike", "v3_leaf");
    issue("victim", "/CN=victim.example", "leaf", "v3_victim");
    // An intermediate under the pathlen-0 intermediate, with its leaf.
    issue("inter2", "/CN=Velquor Second Intermediate", "inter", "v3_inter");
    issue("deepleaf", "/CN=localhost/O=Deep", "inter2", "v3_leaf");
    // The root re-issued with its own key: same subject and key, another
    // serial and validity.
    tls_test::Shell("openssl req -x509 -config " + cnf + " -extensions v3_root -key " + File("root.key") +
                    " -out " + File("reissued.pem") + " -subj '/CN=Velquor Test Root/O=Velquor' -set_serial 77 "
                    "-days 60 2>/dev/null");
    // Two CAs that issue each other, and a leaf under one of them.
    // A (key of self_a) is issued by B's key, B (key of self_b) by A's.
    root("self_a", "/CN=Cycle A");
    root("self_b", "/CN=Cycle B");
    for (const auto& [name, subject, key, issuer] :
         {std::tuple{"cycle_a", "/CN=Cycle A", "self_a", "self_b"},
          std::tuple{"cycle_b", "/CN=Cycle B", "self_b", "self_a"}}) {
      tls_test::Shell(std::string("openssl req -new -config ") + cnf + " -key " + File(std::string(key) + ".key") +
                      " -subj '" + subject + "' -out " + File(std::string(name) + ".csr") + " 2>/dev/null && " +
                      "openssl x509 -req -in " + File(std::string(name) + ".csr") + " -CA " +
                      File(std::string(issuer) + ".pem") + " -CAkey " + File(std::string(issuer) + ".key") +
                      " -set_serial " + std::to_string(++serial_) + " -extfile " + cnf +
                      " -extensions v3_root -days 30 -out " + File(std::string(name) + ".pem") + " 2>/dev/null");
    }
    issue("cycleleaf", "/CN=localhost/O=Cycle", "self_a", "v3_leaf");
    // Leaves for other purposes: clientAuth, emailProtection and
    // anyExtendedKeyUsage; one with keyCertSign but CA:FALSE.
    issue("clientleaf", "/CN=localhost/O=Client", "inter", "v3_client");
    issue("mailleaf", "/CN=localhost/O=Mail", "inter", "v3_mail");
    issue("anyleaf", "/CN=localhost/O=Any", "inter", "v3_any");
    issue("kcsleaf", "/CN=localhost/O=Cert Sign", "inter", "v3_kcs");
    // An intermediate with an empty subject (so its leaf has an empty
    // issuer), and a self-signed leaf with empty names.
    issue("emptyinter", "/", "root", "v3_inter");
    issue("emptyleaf", "/CN=localhost/O=Empty Issuer", "emptyinter", "v3_leaf");
    tls_test::Shell("openssl req -x509 -config " + cnf + " -extensions v3_leaf" + key("emptyself") + " -out " +
                    File("emptyself.pem") + " -subj / -days 30 2>/dev/null");
    // A root with an empty subject, and a leaf under it whose issuer is empty.
    root("emptyroot", "/");
    issue("emptyrootleaf", "/CN=localhost/O=Empty Root", "emptyroot", "v3_leaf");
    // Re-keyed CAs: the root's name with a new key, signed by the old one
    // (self-issued), with an intermediate and a leaf under it; and the
    // pathlen-0 intermediate re-keyed the same way with a leaf under it.
    issue("rekeyroot", "/CN=Velquor Test Root/O=Velquor", "root", "v3_rekey");
    issue("rekeyinter", "/CN=Velquor Test Intermediate/O=Velquor", "inter", "v3_inter");
    issue("underrekey", "/CN=Velquor Rekeyed Intermediate", "rekeyroot", "v3_inter");
    issue("rekeyleaf", "/CN=localhost/O=Rekeyed Root", "underrekey", "v3_leaf");
    issue("rekeyinterleaf", "/CN=localhost/O=Rekeyed Intermediate", "rekeyinter", "v3_leaf");
    // Leaves signed with MD5 and RSA, with RSASSA-PSS, and with Ed25519.
    tls_test::Shell("openssl req -x509 -config " + cnf + " -extensions v3_root -newkey rsa:2048 -nodes -keyout " +
                    File("rsaroot.key") + " -out " + File("rsaroot.pem") + " -subj '/CN=Velquor RSA Root' -days 30 "
                    "2>/dev/null");
    issue("md5leaf", "/CN=localhost/O=MD5", "rsaroot", "v3_leaf -md5");
    issue("pssleaf", "/CN=localhost/O=PSS", "rsaroot",
          "v3_leaf -sigopt rsa_padding_mode:pss -sigopt rsa_pss_saltlen:32");
    tls_test::Shell("openssl req -x509 -config " + cnf + " -extensions v3_leaf -newkey ed25519 -nodes -keyout " +
                    File("edleaf.key") + " -out " + File("edleaf.pem") + " -subj '/CN=localhost/O=Ed25519' -days 30 "
                    "2>/dev/null");
    ok_ = !Read("leaf.pem").empty() && !Read("lookalike.pem").empty() && !Read("victim.pem").empty() &&
          !Read("deepleaf.pem").empty() && !Read("cycleleaf.pem").empty() && !Read("reissued.pem").empty() &&
          !Read("rekeyleaf.pem").empty() && !Read("rekeyinterleaf.pem").empty() && !Read("emptyleaf.pem").empty() &&
          !Read("emptyrootleaf.pem").empty() && !Read("emptyself.pem").empty() && !Read("kcsleaf.pem").empty() &&
          !Read("anyleaf.pem").empty();
  }

  bool Ok() const { return ok_; }
  bool HasExpired() const { return hasExpired_ && !Read("expired.pem").empty(); }
  std::string File(const std::string& name) const { return dir_.File(name); }
  std::string Read(const std::string& name) const { return dir_.Read(name); }
  // The DER bytes of a certificate made here.
  std::string Der(const std::string& name) const {
    std::string& der = der_[name];
    if (der.empty()) der = tls_test::Shell("openssl x509 -in " + File(name + ".pem") + " -outform DER 2>/dev/null");
    return der;
  }
  std::string Path() const { return dir_.Path(); }

 private:
  static constexpr const char* kConfig =
      "[req]\ndistinguished_name = dn\nprompt = no\n[dn]\n"
      "[v3_root]\nbasicConstraints = critical,CA:TRUE\nkeyUsage = critical,keyCertSign,cRLSign\n"
      "subjectKeyIdentifier = hash\n"
      "[v3_inter]\nbasicConstraints = critical,CA:TRUE,pathlen:0\nkeyUsage = critical,keyCertSign,cRLSign\n"
      "subjectKeyIdentifier = hash\nauthorityKeyIdentifier = keyid\n"
      "[v3_leaf]\nbasicConstraints = CA:FALSE\nkeyUsage = critical,digitalSignature\n"
      "extendedKeyUsage = serverAuth\nsubjectAltName = DNS:localhost,IP:127.0.0.1\n"
      "authorityKeyIdentifier = keyid\n"
      "[v3_victim]\nbasicConstraints = CA:FALSE\nsubjectAltName = DNS:victim.example\n"
      "[v3_client]\nbasicConstraints = CA:FALSE\nkeyUsage = critical,digitalSignature\n"
      "extendedKeyUsage = clientAuth\nsubjectAltName = DNS:localhost,IP:127.0.0.1\n"
      "authorityKeyIdentifier = keyid\n"
      "[v3_mail]\nbasicConstraints = CA:FALSE\nkeyUsage = critical,digitalSignature\n"
      "extendedKeyUsage = emailProtection\nsubjectAltName = DNS:localhost,IP:127.0.0.1\n"
      "authorityKeyIdentifier = keyid\n"
      "[v3_any]\nbasicConstraints = CA:FALSE\nkeyUsage = critical,digitalSignature\n"
      "extendedKeyUsage = anyExtendedKeyUsage\nsubjectAltName = DNS:localhost,IP:127.0.0.1\n"
      "authorityKeyIdentifier = keyid\n"
      "[v3_kcs]\nbasicConstraints = CA:FALSE\nkeyUsage = critical,digitalSignature,keyCertSign\n"
      "extendedKeyUsage = serverAuth\nsubjectAltName = DNS:localhost,IP:127.0.0.1\n"
      "authorityKeyIdentifier = keyid\n"
      "[v3_rekey]\nbasicConstraints = critical,CA:TRUE\nkeyUsage = critical,keyCertSign,cRLSign\n"
      "subjectKeyIdentifier = hash\nauthorityKeyIdentifier = keyid\n";

  tls_test::TempDir dir_;
  mutable std::map<std::string, std::string> der_;
  int serial_ = 0x2000;
  bool ok_ = false;
  bool hasExpired_ = true;
};

}  // namespace velquor::test_ca

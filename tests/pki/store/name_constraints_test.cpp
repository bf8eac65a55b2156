// Name constraints in chain building, over chains openssl makes: permitted
// and excluded DNS, IP and e-mail subtrees of a root and of an
// intermediate, judged against alternative names, the subject's e-mail
// address and a leaf's common name without alternative names; a critical
// constraint of a form not processed; names times subtrees past the bound
// of the check. `openssl verify` gives the verdicts, but for the two cases
// where this library is stricter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pki/store/certificate_handle.h"
#include "tls/tls_oracle.h"

namespace velquor {
namespace {

constexpr const char* kConfig =
    "[req]\ndistinguished_name = dn\nprompt = no\n[dn]\n"
    "[constrained]\nbasicConstraints = critical,CA:TRUE\nkeyUsage = critical,keyCertSign,cRLSign\n"
    "nameConstraints = critical,permitted;DNS:example.com,permitted;IP:10.0.0.0/255.0.0.0,"
    "permitted;email:example.com,permitted;email:.mail.example.com,excluded;DNS:bad.example.com,"
    "excluded;IP:10.9.0.0/255.255.0.0,excluded;email:boss@example.com\n"
    "[directory]\nbasicConstraints = critical,CA:TRUE\nkeyUsage = critical,keyCertSign,cRLSign\n"
    "nameConstraints = critical,permitted;dirName:dir\n"
    "[dir]\nO = Velquor\n"
    "[uri]\nbasicConstraints = critical,CA:TRUE\nkeyUsage = critical,keyCertSign,cRLSign\n"
    "nameConstraints = permitted;URI:.example.com\n"
    "[plain]\nbasicConstraints = critical,CA:TRUE\nkeyUsage = critical,keyCertSign,cRLSign\n"
    "[inter]\nbasicConstraints = critical,CA:TRUE\nkeyUsage = critical,keyCertSign,cRLSign\n"
    "nameConstraints = critical,permitted;DNS:example.net\n"
    "[leaf]\nbasicConstraints = CA:FALSE\nkeyUsage = critical,digitalSignature\nextendedKeyUsage = serverAuth\n"
    "subjectAltName = $ENV::SAN\n"
    "[bare]\nbasicConstraints = CA:FALSE\nkeyUsage = critical,digitalSignature\nextendedKeyUsage = serverAuth\n";

// n DNS names n0.example.com, n1.example.com ... each behind prefix,
// joined by commas.
std::string ManyNames(int n, const std::string& prefix) {
  // The prefix makes the list fit either use: with "DNS:" it is a subjectAltName value such as
  // DNS:n0.example.com,DNS:n1.example.com, and with "permitted;DNS:" it is a list of subtrees that
  // covers those same names.
  std::string names;
  for (int i = 0; i < n; ++i) names += (i > 0 ? "," : "") + prefix + "n" + std::to_string(i) + ".example.com";
  return names;
}

// Makes the roots and the intermediate once, in the constructor, and leaves on demand. One name
// ties everything together: a certificate called inter has inter.pem, inter.key and inter.csr in
// dir_, and naming it as issuer picks up the first two. An issuer must therefore exist before
// anything is issued under it.
class ConstrainedCas {
 public:
  ConstrainedCas() {
    // A CA of 1,100 permitted subtrees.
    cnf_ = dir_.Write("ca.cnf", std::string(kConfig) +
                                    "[many]\nbasicConstraints = critical,CA:TRUE\nkeyUsage = critical,keyCertSign\n"
                                    "nameConstraints = critical," +
                                    ManyNames(1100, "permitted;DNS:") + "\n");
    // Each name serves as extension section, file name and part of the common name. SAN=DNS:x only
    // satisfies the variable in the configuration; no root section uses it.
    for (const char* ca : {"constrained", "directory", "uri", "plain", "many"}) {
      Run(std::string("SAN=DNS:x openssl req -x509 -config ") + cnf_ + " -extensions " + ca + Key(ca) + " -out " +
          dir_.File(std::string(ca) + ".pem") + " -subj '/O=Velquor/CN=" + ca + " root' -days 30");
    }
    // Issued under the unconstrained root, so that its own example.net subtree is the only
    // constraint on the path.
    Issue("inter", "/O=Velquor/CN=constrained intermediate", "plain", "inter", "");
    // Run drops the exit status, so success is read from the files: one certificate stands for the
    // self-signed step and one for issuing under a CA.
    ok_ = !dir_.Read("constrained.pem").empty() && !dir_.Read("inter.pem").empty();
  }
  bool Ok() const { return ok_; }
  // A leaf under issuer with the alternative names (none when empty).
  std::string Leaf(const std::string& name, const std::string& subject, const std::string& issuer,
                   const std::string& altNames) {
    // Empty altNames selects the section without subjectAltName, which is the case where the
    // leaf's common name is judged as a host name.
    Issue(name, subject, issuer, altNames.empty() ? "bare" : "leaf", altNames);
    return dir_.File(name + ".pem");
  }
  std::string File(const std::string& name) const { return dir_.File(name + ".pem"); }
  std::string Read(const std::string& name) const { return dir_.Read(name + ".pem"); }

 private:
  // Options for a new P-256 key, with a leading blank so that they can be appended to a command.
  // The key file is unencrypted (-nodes), so a later -CAkey reads it without asking for a
  // password.
  std::string Key(const std::string& name) const {
    return " -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " + dir_.File(name + ".key");
  }
  void Issue(const std::string& name, const std::string& subject, const std::string& issuer,
             const std::string& extensions, const std::string& altNames) {
    // A request, then its signing, joined by && so that a failed request is not signed. SAN stands
    // before each command because a shell assignment of this kind holds for one command only. The
    // extensions come from -extfile at signing. The serial is raised before use: the intermediate
    // gets 101 and the first leaf 102.
    Run("SAN='" + (altNames.empty() ? std::string("DNS:x") : altNames) + "' openssl req -new -config " + cnf_ +
        Key(name) + " -out " + dir_.File(name + ".csr") + " -subj '" + subject + "' && SAN='" +
        (altNames.empty() ? std::string("DNS:x") : altNames) + "' openssl x509 -req -in " + dir_.File(name + ".csr") +
        " -CA " + File(issuer) + " -CAkey " + dir_.File(issuer + ".key") + " -set_serial " +
        std::to_string(++serial_) + " -extfile " + cnf_ + " -extensions " + extensions + " -days 30 -out " +
        File(name));
  }
  // The parentheses make the redirection cover both commands of an && chain, not just the last
  // one.
  static void Run(const std::string& command) { tls_test::Shell("(" + command + ") 2>/dev/null"); }

  tls_test::TempDir dir_;
  std::string cnf_;
  int serial_ = 100;
  bool ok_ = false;
};

// Built at the first call and then shared, so the key generation for the CAs runs once.
ConstrainedCas& Cas() {
  static ConstrainedCas cas;
  return cas;
}

// 0 when the chain of the leaf (with the intermediates) to the trusted root
// is trusted, else the status bits.
int Status(const std::string& leaf, const std::vector<std::string>& intermediates, const std::string& root) {
  // Returns -1 when the leaf does not load or the call fails. That differs from both 0 and 0x20,
  // so a leaf that openssl failed to make cannot pass as a refused one.
  CertificateHandle handle;
  // The leaf is given as a path, while intermediates and root are names that Cas() resolves.
  const std::string pem = tls_test::Shell("cat " + leaf);
  if (handle.SetEncoded(pem.data(), static_cast<int>(pem.size())) != 0) return -1;
  std::string extra;
  for (const std::string& name : intermediates) extra += Cas().Read(name);
  int status = -1;
  // The chain itself is not wanted, so null is passed for it. The intermediates go in as untrusted
  // extras and the root through the list of CA files; flags 0 leaves every check on.
  if (handle.BuildChain(nullptr, &status, 0, extra.c_str(), nullptr, Cas().File(root).c_str(), nullptr) != 0) return -1;
  return status;
}

// Reads the verdict from the exit status alone. A leaf that openssl cannot read gives 0 like a
// refused one; Status tells the two apart with its -1.
int OpensslTrusts(const std::string& leaf, const std::vector<std::string>& intermediates, const std::string& root) {
  std::string command = "openssl verify -CAfile " + Cas().File(root);
  for (const std::string& name : intermediates) command += " -untrusted " + Cas().File(name);
  int status = 0;
  tls_test::Shell(command + " " + leaf + " >/dev/null 2>&1", &status);
  return status == 0 ? 1 : 0;
}

TEST(NameConstraints, SubtreesOfEachKindAgreeWithOpenssl) {
  if (!Cas().Ok()) GTEST_SKIP() << "openssl could not make the constrained CAs";
  struct Case {
    const char* name;
    const char* subject;
    const char* root;
    std::vector<std::string> intermediates;
    std::string altNames;
    bool trusted;
    // False means that openssl must give the opposite verdict, not that its verdict is ignored.
    bool opensslAgrees = true;
  } cases[] = {
      {"dns within", "/CN=www.example.com", "constrained", {}, "DNS:www.example.com", true},
      {"dns equal to the base", "/CN=example.com", "constrained", {}, "DNS:example.com", true},
      {"dns outside", "/CN=www.example.org", "constrained", {}, "DNS:www.example.com,DNS:www.example.org", false},
      {"dns that only ends like the base", "/CN=x", "constrained", {}, "DNS:badexample.com", false},
      {"dns in the excluded subtree", "/CN=x", "constrained", {}, "DNS:a.bad.example.com", false},
      // The wildcard may stand for bad.example.com, which is excluded; openssl
      // compares the text "*.example.com" alone.
      {"wildcard over an excluded name", "/CN=x", "constrained", {}, "DNS:*.example.com", false, false},
      {"ip within", "/CN=x", "constrained", {}, "IP:10.1.2.3", true},
      {"ip outside", "/CN=x", "constrained", {}, "IP:192.168.1.1", false},
      {"ip in the excluded subtree", "/CN=x", "constrained", {}, "IP:10.9.1.1", false},
      {"ipv6 where only IPv4 is permitted", "/CN=x", "constrained", {}, "IP:2001:db8::1", false},
      {"email on the host", "/CN=x", "constrained", {}, "email:a@example.com", true},
      {"email below the domain", "/CN=x", "constrained", {}, "email:a@eu.mail.example.com", true},
      {"email on another host", "/CN=x", "constrained", {}, "email:a@evil.com", false},
      {"excluded mailbox", "/CN=x", "constrained", {}, "email:boss@example.com", false},
      {"subject email outside", "/emailAddress=a@evil.com/CN=www.example.com", "constrained", {},
       "DNS:www.example.com", false},
      {"unconstrained kind", "/CN=x", "constrained", {}, "DNS:www.example.com,URI:http://www.example.org/", true},
      {"common name within, no alternative names", "/CN=www.example.com", "constrained", {}, "", true},
      {"common name outside, no alternative names", "/CN=www.example.org", "constrained", {}, "", false},
      // Not processed: a critical directoryName constraint refuses the chain.
      {"critical directoryName constraint", "/O=Velquor/CN=www.example.com", "directory", {}, "DNS:www.example.com",
       false, false},
      {"non-critical URI constraint", "/CN=x", "uri", {}, "DNS:www.example.org", true},
      {"intermediate's subtree", "/CN=x", "plain", {"inter"}, "DNS:www.example.net", true},
      {"outside the intermediate's subtree", "/CN=x", "plain", {"inter"}, "DNS:www.example.com", false},
      // 550,000 comparisons are judged; 1,100,000 pass the bound of 2^20.
      {"500 names under 1,100 subtrees", "/CN=x", "many", {}, ManyNames(500, "DNS:"), true},
      {"1,000 names under 1,100 subtrees", "/CN=x", "many", {}, ManyNames(1000, "DNS:"), false},
  };
  // Each leaf gets a file of its own. With a shared name, a failed openssl run would leave the
  // previous leaf in place and the case would judge the wrong certificate.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first intermediate signs the leaf if there is one, otherwise the root does. The root
    // stays the trust anchor in both verdicts.
    const std::string issuer = c.intermediates.empty() ? c.root : c.intermediates[0];
    const std::string leaf = Cas().Leaf("leaf" + std::to_string(n++), c.subject, issuer, c.altNames);
    const int status = Status(leaf, c.intermediates, c.root);
    // Exactly 0x20 is expected for a refusal, so a failed call (-1) or an added validity bit
    // (0x21) does not count as one.
    EXPECT_EQ(status, c.trusted ? 0 : 0x20);
    // The comparison binds before the ?:, so openssl must trust the leaf when both flags are
    // equal. The wildcard case has trusted false and opensslAgrees false, which gives 1: refused
    // here, trusted by openssl. An ordinary refusal has false and true, which gives 0.
    EXPECT_EQ(OpensslTrusts(leaf, c.intermediates, c.root), c.opensslAgrees == c.trusted ? 1 : 0);
  }
}

}  // namespace
}  // namespace velquor

// Chain building over a local three-level CA that openssl makes: the four
// statuses, the excluded thumbprint, the bound on cycles, the CA
// constraints, the profile's rules on names and key usage, re-keyed CAs,
// and the attacks a name-only trust match let through: a
// lookalike root and a leaf that signs as a CA. Trust verdicts are compared
// with `openssl verify`.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pki/local_ca.h"
#include "pki/store/certificate_handle.h"

namespace velquor {
namespace {

using test_ca::LocalCa;

const LocalCa& Ca() {
  static LocalCa ca;
  return ca;
}

struct Built {
  int rc = -1;
  int status = -1;
  std::vector<std::string> subjects;
};

// Every name is a certificate of the CA; extras travel as PEM text joined by
// CR LF, trusted and files as paths.
Built Build(const std::string& leaf, const std::vector<std::string>& extras, const std::string& trusted,
            const std::string& files, int flags = 0, const char* excluded = nullptr) {
  const LocalCa& ca = Ca();
  CertificateHandle handle;
  Built built;
  const std::string pem = ca.Read(leaf + ".pem");
  if (handle.SetEncoded(pem.data(), static_cast<int>(pem.size())) != 0) return built;
  std::string extra;
  for (const std::string& name : extras) extra += (extra.empty() ? "" : "\r\n") + ca.Read(name + ".pem");
  auto paths = [&](const std::string& names) {
    std::string out;
    for (size_t at = 0; at < names.size();) {
      size_t end = names.find(';', at);
      if (end == std::string::npos) end = names.size();
      out += (out.empty() ? "" : ";") + ca.File(names.substr(at, end - at) + ".pem");
      at = end + 1;
    }
    return out;
  };
  LazyPointerArray<CertificateHandle> chain;
  built.rc = handle.BuildChain(&chain, &built.status, flags, extra.c_str(), paths(trusted).c_str(),
                               paths(files).c_str(), excluded);
  for (int i = 0; i < chain.Count(); ++i) built.subjects.push_back(chain.At(i)->GetSubject());
  return built;
}

// openssl's verdict: 1 trusted, 0 not; strict adds -x509_strict, which
// applies the certificate profile's rules on names and key usage, and
// -partial_chain, with which any trusted certificate anchors (as here).
int OpensslVerdict(const std::string& leaf, const std::vector<std::string>& untrusted, const std::string& root,
                   bool strict = false) {
  const LocalCa& ca = Ca();
  tls_test::TempDir scratch;
  std::string command = std::string("openssl verify ") + (strict ? "-x509_strict -partial_chain " : "") + "-CAfile " +
                        ca.File(root + ".pem");
  if (!untrusted.empty()) {
    std::string text;
    for (const std::string& name : untrusted) text += ca.Read(name + ".pem");
    command += " -untrusted " + scratch.Write("u.pem", text);
  }
  int status = 0;
  tls_test::Shell(command + " " + ca.File(leaf + ".pem") + " >/dev/null 2>&1", &status);
  return status == 0 ? 1 : 0;
}

class ChainBuilding : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Ca().Ok()) GTEST_SKIP() << "openssl could not make the test CA";
  }
};

TEST_F(ChainBuilding, StatusesAndFlags) {
  const bool expired = Ca().HasExpired();
  struct Case {
    const char* name;
    const char* leaf;
    std::vector<std::string> extras;
    const char* files;
    int flags;
    int status;
    size_t length;
  } cases[] = {
      {"trusted through the CA file", "leaf", {"inter"}, "root", 0, 0, 3},
      // Trust by the CA file clears the validity bit: the peer check tests
      // the leaf's dates on its own.
      {"expired leaf, trusted", "expired", {"inter"}, "root", 0, 0, 3},
      // An expired issuer keeps the validity bit in a trusted chain.
      {"expired intermediate, trusted", "oldleaf", {"oldinter"}, "root", 0, 0x01, 3},
      {"expired intermediate, dates ignored", "oldleaf", {"oldinter"}, "root", 0x01, 0, 3},
      {"untrusted root", "leaf", {"inter", "root"}, "other", 0, 0x20, 3},
      {"untrusted root, expired leaf", "expired", {"inter", "root"}, "other", 0, 0x21, 3},
      {"validity ignored", "expired", {"inter", "root"}, "other", 0x01, 0x20, 3},
      {"self-signed top accepted", "expired", {"inter", "root"}, "other", 0x10, 0x01, 3},
      {"self-signed top accepted, valid", "leaf", {"inter", "root"}, "other", 0x10, 0, 3},
      {"issuer missing", "leaf", {}, "root", 0, 0x20, 1},
      // The root re-issued with its own key and subject is the same anchor.
      {"re-issued root as anchor", "leaf", {"inter", "root"}, "reissued", 0, 0, 3},
  };
  for (const Case& c : cases) {
    if (!expired && (std::string(c.leaf) == "expired" || std::string(c.leaf) == "oldleaf")) continue;
    SCOPED_TRACE(c.name);
    const Built built = Build(c.leaf, c.extras, "", c.files, c.flags);
    EXPECT_EQ(built.rc, 0);
    EXPECT_EQ(built.status, c.status);
    EXPECT_EQ(built.subjects.size(), c.length);
  }
  const Built built = Build("leaf", {"inter"}, "", "root");
  ASSERT_EQ(built.subjects.size(), 3u);
  EXPECT_NE(built.subjects[0].find("CN=localhost"), std::string::npos);
  EXPECT_NE(built.subjects[1].find("Intermediate"), std::string::npos);
  EXPECT_NE(built.subjects[2].find("Root"), std::string::npos);
}

TEST_F(ChainBuilding, TrustVerdictsAgreeWithOpenssl) {
  struct Case {
    const char* leaf;
    std::vector<std::string> untrusted;
    const char* root;
  } cases[] = {
      {"leaf", {"inter"}, "root"},         {"leaf", {"inter"}, "other"},      {"otherleaf", {}, "other"},
      {"fakeleaf", {"lookalike"}, "root"}, {"victim", {"leaf", "inter"}, "root"},
      {"deepleaf", {"inter2", "inter"}, "root"}, {"cycleleaf", {"cycle_a", "cycle_b"}, "root"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.leaf) + " under " + c.root);
    const Built built = Build(c.leaf, c.untrusted, "", c.root);
    ASSERT_EQ(built.rc, 0);
    EXPECT_EQ(built.status == 0 ? 1 : 0, OpensslVerdict(c.leaf, c.untrusted, c.root));
  }
}

TEST_F(ChainBuilding, AttacksOnTrustAreRefused) {
  // A root that copies the trusted root's subject, issuer and serial but has
  // its own key: its leaf must not be trusted.
  Built built = Build("fakeleaf", {"lookalike"}, "", "root");
  EXPECT_EQ(built.status, 0x20);
  EXPECT_EQ(built.subjects.size(), 2u);
  // The same lookalike offered as the trusted certificate's stand-in while the
  // real root is trusted: still nothing.
  built = Build("fakeleaf", {"lookalike", "root"}, "root", "");
  EXPECT_EQ(built.status, 0x20);
  // A valid leaf (CA:FALSE) used as an issuer: the walk stops at the victim.
  built = Build("victim", {"leaf", "inter"}, "", "root");
  EXPECT_EQ(built.status, 0x20);
  EXPECT_EQ(built.subjects.size(), 1u);
  // An intermediate beyond its issuer's path length (0) is no issuer.
  built = Build("deepleaf", {"inter2", "inter"}, "", "root");
  EXPECT_EQ(built.status, 0x20);
  EXPECT_EQ(built.subjects.size(), 2u);
}

// Certificates the profile forbids, and chains through re-keyed CAs: a
// self-issued CA under the old key of its name is an ordinary member of the
// path and not counted against an issuer's path length. openssl verify
// -x509_strict gives the same verdicts.
TEST_F(ChainBuilding, ProfileRulesAndReKeyedCas) {
  struct Case {
    const char* name;
    const char* leaf;
    std::vector<std::string> extras;
    const char* root;
    int status;
    size_t length;
    bool opensslAgrees = true;
  } cases[] = {
      {"leaf with keyCertSign, CA:FALSE", "kcsleaf", {"inter"}, "root", 0x20, 3},
      // The intermediate without a subject is no issuer.
      {"CA with an empty subject", "emptyleaf", {"emptyinter"}, "root", 0x20, 1},
      // openssl does not judge a trust anchor's own fields; here the leaf's
      // missing issuer name refuses it even where it is trusted.
      {"self-signed leaf with empty names, trusted", "emptyself", {}, "emptyself", 0x20, 1, false},
      // A leaf with an empty issuer (RFC 5280, 4.1.2.4), under a trusted
      // root of that empty name.
      {"leaf with an empty issuer", "emptyrootleaf", {}, "emptyroot", 0x20, 1},
      {"root re-keyed", "rekeyleaf", {"underrekey", "rekeyroot"}, "root", 0, 4},
      {"re-keyed root trusted itself", "rekeyleaf", {"underrekey"}, "rekeyroot", 0, 3},
      // rekeyinter sits below the pathlen-0 intermediate.
      {"pathlen-0 intermediate re-keyed", "rekeyinterleaf", {"rekeyinter", "inter"}, "root", 0, 4},
      {"re-keyed intermediate without its old self", "rekeyinterleaf", {"rekeyinter"}, "root", 0x20, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Built built = Build(c.leaf, c.extras, "", c.root);
    EXPECT_EQ(built.rc, 0);
    EXPECT_EQ(built.status, c.status);
    EXPECT_EQ(built.subjects.size(), c.length);
    const int ours = c.status == 0 ? 1 : 0;
    EXPECT_EQ(OpensslVerdict(c.leaf, c.extras, c.root, true), c.opensslAgrees ? ours : 1 - ours);
  }
}

TEST_F(ChainBuilding, CyclesEndAndExcludedThumbprints) {
  // Two CAs that issue each other: the walk ends with each once.
  const Built cycle = Build("cycleleaf", {"cycle_a", "cycle_b"}, "", "other");
  EXPECT_EQ(cycle.rc, 0);
  EXPECT_EQ(cycle.status, 0x20);
  EXPECT_EQ(cycle.subjects.size(), 3u);

  // The last extra certificate is dropped when its thumbprint is excluded;
  // the walk then ends at the intermediate.
  CertificateHandle root;
  const std::string rootPem = Ca().Read("root.pem");
  ASSERT_EQ(root.SetEncoded(rootPem.data(), static_cast<int>(rootPem.size())), 0);
  const std::string thumbprint = root.GetThumbprintSHA256();
  const std::string excluded = "00ff," + thumbprint;
  Built built = Build("leaf", {"inter", "root"}, "", "other", 0x10);
  EXPECT_EQ(built.status, 0);
  built = Build("leaf", {"inter", "root"}, "", "other", 0x10, excluded.c_str());
  EXPECT_EQ(built.status, 0x20);
  EXPECT_EQ(built.subjects.size(), 2u);
  // Only the last certificate is tested.
  built = Build("leaf", {"root", "inter"}, "", "other", 0x10, excluded.c_str());
  EXPECT_EQ(built.subjects.size(), 3u);
}

TEST_F(ChainBuilding, CaListItems) {
  // A missing file among the CA files is skipped; among the trusted list it
  // fails the call with the opener's text.
  Built built = Build("leaf", {"inter"}, "", "missing;root");
  EXPECT_EQ(built.rc, 0);
  EXPECT_EQ(built.status, 0);
  CertificateHandle handle;
  const std::string pem = Ca().Read("leaf.pem");
  ASSERT_EQ(handle.SetEncoded(pem.data(), static_cast<int>(pem.size())), 0);
  int status = -1;
  EXPECT_NE(handle.BuildChain(nullptr, &status, 0, nullptr, "/nonexistent/ca.pem", nullptr, nullptr), 0);
  EXPECT_FALSE(handle.lastErrorText.IsEmpty());
  // Certificate text in the trusted list, and a folder of CA files.
  const std::string root = Ca().Read("root.pem");
  const std::string inter = Ca().Read("inter.pem");
  EXPECT_EQ(handle.BuildChain(nullptr, &status, 0, inter.c_str(), root.c_str(), nullptr, nullptr), 0);
  EXPECT_EQ(status, 0);
  tls_test::TempDir folder;
  folder.Write("a.pem", Ca().Read("other.pem"));
  folder.Write("b.pem", root);
  EXPECT_EQ(handle.BuildChain(nullptr, &status, 0, inter.c_str(), nullptr, folder.Path().c_str(), nullptr), 0);
  EXPECT_EQ(status, 0);
  // Certificates a peer sends are text: a file name among them is not opened.
  const std::string name = Ca().File("inter.pem");
  EXPECT_NE(handle.BuildChain(nullptr, &status, 0, name.c_str(), nullptr, Ca().File("root.pem").c_str(), nullptr),
            0);
}

}  // namespace
}  // namespace velquor

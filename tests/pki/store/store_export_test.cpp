// Export of a store's current entry: each format read back by its peer
// (openssl, ssh-keygen, puttygen, python3-jwcrypto) and compared with the
// key or certificate it came from, the refusals with their texts, and the
// small tables beside the exporter.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "file_test_dir.h"
#include "foundation/der/der_buffer.h"
#include "pki/formats/certificate_formats.h"
#include "pki/store/certificate_handle.h"
#include "pki/store/certificate_store.h"
#include "pki/x509/x509_codec.h"
#include "pki/pkcs_tool_fixtures.h"
#include "pki/pki_test_support.h"
#include "tool_oracle.h"

namespace velquor {
namespace {

using pki_test::Bytes;

struct Exported {
  int rc = 0;
  std::string out;
  std::string error;
};

Exported Export(CertificateStore& store, const char* format, int includePrivate, const char* password = "",
                const std::vector<std::pair<std::string, std::string>>& parameters = {}) {
  PackedStringList names, values;
  for (const auto& p : parameters) {
    names.AppendText(p.first.c_str());
    values.AppendText(p.second.c_str());
  }
  Exported e;
  ByteString out, error;
  e.rc = CertificateFormats::ExportStoreEntry(store, format, includePrivate, password, names, values,
                                              "2.16.840.1.101.3.4.1.42", "2.16.840.1.101.3.4.1.42", out, &error);
  e.out = Bytes(out);
  e.error = Bytes(error);
  return e;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class StoreExport : public FileTestDir {
 protected:
  void SetUp() override {
    FileTestDir::SetUp();
    if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl missing";
    pki_test::Run("openssl genpkey -algorithm ed25519 -out " + Path("ed25519.pem"));
    keys = {{"rsa", pki_test::DataPath("pem/rsa.trad.pem")},
            {"ec", pki_test::DataPath("pem/ec.trad.pem")},
            {"ed25519", Path("ed25519.pem")}};
  }

  void OpenFile(CertificateStore& store, const std::string& path, const char* password = nullptr) {
    ASSERT_EQ(store.Open(path.c_str(), -1, true, password, nullptr, nullptr), 0) << path;
  }
  // openssl's public key PEM of a key file.
  std::string PublicOf(const std::string& path, const std::string& options = "") {
    return pki_test::Run("openssl pkey -pubout " + options + " -in " + path);
  }
  std::string Put(const std::string& name, const std::string& bytes) {
    WriteFile(name, bytes);
    chmod(Path(name).c_str(), 0600);
    return Path(name);
  }

  std::vector<std::pair<std::string, std::string>> keys;
};

TEST_F(StoreExport, PemKeyFormatsReadByOpenssl) {
  for (const auto& [kind, path] : keys) {
    SCOPED_TRACE(kind);
    CertificateStore store;
    OpenFile(store, path);
    const std::string expected = PublicOf(path);
    ASSERT_FALSE(expected.empty());
    const bool traditional = kind == "rsa";
    struct Row {
      const char* format;
      int includePrivate;
      const char* password;
      const char* label;
    };
    const Row rows[] = {
        {"Auto", 0, "", "PUBLIC KEY"},
        {"Auto", 1, "", "PRIVATE KEY"},
        // A password given to "Auto" encrypts the key.
        {"Auto", 1, "secret", "ENCRYPTED PRIVATE KEY"},
        {"PKCS8", 0, "", "PUBLIC KEY"},
        {"pkcs8", 1, "secret", "ENCRYPTED PRIVATE KEY"},
        {"PEM", 1, "", traditional ? "RSA PRIVATE KEY" : "PRIVATE KEY"},
        {"pem", 0, "", traditional ? "RSA PUBLIC KEY" : "PUBLIC KEY"},
    };
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.format) + " " + std::to_string(row.includePrivate) + " " + row.password);
      Exported e = Export(store, row.format, row.includePrivate, row.password);
      ASSERT_EQ(e.rc, 0) << e.error;
      EXPECT_TRUE(Has(e.out, std::string("-----BEGIN ") + row.label + "-----")) << e.out;
      const std::string file = Put("out.pem", e.out);
      std::string read;
      if (std::string(row.label).find("PRIVATE") != std::string::npos) {
        read = PublicOf(file, std::string("-passin pass:") + (row.password[0] ? row.password : "x"));
      } else if (std::string(row.label) == "RSA PUBLIC KEY") {
        read = pki_test::Run("openssl pkey -pubin -inform PEM -pubout -in " + file);
        if (read.empty()) read = pki_test::Run("openssl rsa -RSAPublicKey_in -pubout -in " + file);
      } else {
        read = pki_test::Run("openssl pkey -pubin -pubout -in " + file);
      }
      EXPECT_EQ(read, expected);
    }
    // A public key has no private form to give.
    CertificateStore publicOnly;
    OpenFile(publicOnly, Put("public.pem", expected));
    EXPECT_EQ(Export(publicOnly, "PKCS8", 1).error, "Cannot export public key to PKCS8 private key format.");
    EXPECT_EQ(Export(publicOnly, "Auto", 1).rc, 288);
  }
}

TEST_F(StoreExport, CertificateFormats) {
  const std::string leafPath = pki_test::DataPath("stores/leaf.der");
  const std::string leaf = pki_test::ReadFile(leafPath);
  CertificateStore store;
  OpenFile(store, leafPath);
  for (const char* format : {"X509", "Auto", "pem"}) {
    SCOPED_TRACE(format);
    Exported e = Export(store, format, 0);
    ASSERT_EQ(e.rc, 0);
    EXPECT_EQ(pki_test::Run("openssl x509 -outform DER -in " + Put("c.pem", e.out)), leaf);
  }
  {
    Exported e = Export(store, "P7B", 0);
    ASSERT_EQ(e.rc, 0);
    EXPECT_EQ(pki_test::Run("openssl pkcs7 -inform DER -print_certs -in " + Put("c.p7b", e.out) +
                            " | openssl x509 -outform DER"),
              leaf);
  }
  {
    Exported e = Export(store, "XML", 0);
    ASSERT_EQ(e.rc, 0);
    EXPECT_EQ(e.out.rfind("<X509Data><X509Certificate>", 0), 0u);
    CertificateStore again;
    ASSERT_EQ(again.Open(e.out.data(), static_cast<int>(e.out.size()), false, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Bytes(again.X509()->encoded), leaf);
  }
  {
    // A P7B entry gives back the bytes it was read from.
    const std::string p7b = pki_test::DataPath("stores/root_leaf_intermediate.p7b");
    CertificateStore bundle;
    OpenFile(bundle, p7b);
    EXPECT_EQ(Export(bundle, "P7B", 0).out, pki_test::ReadFile(p7b));
  }
  {
    // A PFX entry with its key, and a lone certificate, read by openssl.
    CertificateStore pfx;
    OpenFile(pfx, pki_test::DataPath("stores/leaf_aes.p12"), "secret");
    for (const char* format : {"pfx", "PKCS12", "Auto"}) {
      SCOPED_TRACE(format);
      Exported e = Export(pfx, format, 1, "other");
      ASSERT_EQ(e.rc, 0) << e.error;
      const std::string file = Put("out.p12", e.out);
      EXPECT_EQ(pki_test::Run("openssl pkcs12 -in " + file + " -passin pass:other -nokeys -clcerts | openssl x509 "
                              "-outform DER"),
                leaf);
      EXPECT_FALSE(pki_test::Run("openssl pkcs12 -in " + file + " -passin pass:other -nocerts -nodes").empty());
    }
    Exported alone = Export(store, "PFX", 0, "other");
    ASSERT_EQ(alone.rc, 0) << alone.error;
    EXPECT_EQ(pki_test::Run("openssl pkcs12 -in " + Put("c.p12", alone.out) +
                            " -passin pass:other -nokeys | openssl x509 -outform DER"),
              leaf);
  }
  CertificateStore key;
  OpenFile(key, keys[0].second);
  {
    // RSA key values, read back by the library's XML reader.
    Exported xml = Export(key, "XML", 1);
    ASSERT_EQ(xml.rc, 0) << xml.error;
    EXPECT_EQ(xml.out.rfind("<RSAKeyValue>", 0), 0u);
    CertificateStore again;
    ASSERT_EQ(again.Open(xml.out.data(), static_cast<int>(xml.out.size()), false, nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(again.CurrentKey()->HasPrivateKey());
    AsymmetricKey read, source;
    ASSERT_EQ(again.CurrentKey()->CopyPublicTo(read), 0);
    ASSERT_EQ(key.CurrentKey()->CopyPublicTo(source), 0);
    EXPECT_TRUE(read.Equals(source));
  }
  EXPECT_EQ(Export(key, "X509", 0).error, "Cannot export key to X509 format.");
  EXPECT_EQ(Export(key, "P7B", 0).error, "Cannot export key to P7B format.");
}

// The comment of an ssh-keygen or puttygen file, of every key type, is
// written back when the key is exported again without a comment of its own:
// the peers' listings show it.
TEST_F(StoreExport, KeyFileCommentsAreWrittenBack) {
  if (!testing_oracle::HaveTool("ssh-keygen")) GTEST_SKIP() << "ssh-keygen missing";
  const bool puttygen = testing_oracle::HaveTool("puttygen");
  for (const char* type : {"rsa", "dsa", "ecdsa", "ed25519"}) {
    SCOPED_TRACE(type);
    const std::string source = Path(std::string("id_") + type);
    pki_test::Run(std::string("ssh-keygen -q -t ") + type + " -N '' -C 'kept comment' -f " + source);
    CertificateStore fromOpenSsh;
    OpenFile(fromOpenSsh, source);
    Exported openssh = Export(fromOpenSsh, "OpenSSH", 1);
    ASSERT_EQ(openssh.rc, 0) << openssh.error;
    EXPECT_TRUE(Has(pki_test::Run("ssh-keygen -l -f " + Put("again", openssh.out)), "kept comment"));
    if (!puttygen) continue;
    // puttygen's own file of the key, with its comment, read and written back as PPK.
    WriteFile("empty", "");
    const std::string ppk = Path(std::string("id_") + type + ".ppk");
    pki_test::Run("puttygen " + source + " -C 'putty comment' --new-passphrase " + Path("empty") + " -o " + ppk);
    CertificateStore fromPutty;
    OpenFile(fromPutty, ppk);
    Exported again = Export(fromPutty, "PPK", 1);
    ASSERT_EQ(again.rc, 0) << again.error;
    EXPECT_TRUE(Has(again.out, "Comment: putty comment\r\n")) << again.out;
    EXPECT_TRUE(Has(pki_test::Run("puttygen " + Put("again.ppk", again.out) + " -O public-openssh -o /dev/stdout"),
                    "putty comment"));
  }
}

TEST_F(StoreExport, SshFormatsReadBySshKeygenAndPuttygen) {
  if (!testing_oracle::HaveTool("ssh-keygen")) GTEST_SKIP() << "ssh-keygen missing";
  for (const auto& [kind, path] : keys) {
    SCOPED_TRACE(kind);
    CertificateStore store;
    OpenFile(store, path);
    // ssh-keygen's public line of the source key: type and blob. It does not
    // read an Ed25519 PKCS#8 file; that key's line comes from our OpenSSH file.
    const std::string source =
        kind == "ed25519" ? Put("source", Export(store, "OpenSSH", 1).out) : Put("source", pki_test::ReadFile(path));
    std::string line = pki_test::Run("ssh-keygen -y -f " + source);
    const std::string blob = line.substr(0, std::min(line.find(' ', line.find(' ') + 1), line.find('\n')));
    ASSERT_FALSE(blob.empty());

    Exported pub = Export(store, "OpenSSH", 0, "", {{"Comment", "the comment"}});
    ASSERT_EQ(pub.rc, 0);
    EXPECT_EQ(pub.out, blob + " the comment");

    Exported priv = Export(store, "openssh", 1, "secret");
    ASSERT_EQ(priv.rc, 0) << priv.error;
    line = pki_test::Run("ssh-keygen -y -P secret -f " + Put("id", priv.out));
    EXPECT_EQ(line.substr(0, blob.size()), blob);

    Exported ssh2 = Export(store, "ssh2publickey|64", 0, "", {{"Comment", "c"}});
    ASSERT_EQ(ssh2.rc, 0);
    EXPECT_TRUE(Has(ssh2.out, "---- BEGIN SSH2 PUBLIC KEY ----"));
    std::size_t widest = 0, start = 0;
    while (start < ssh2.out.size()) {
      std::size_t end = ssh2.out.find('\n', start);
      if (end == std::string::npos) end = ssh2.out.size();
      std::string piece = ssh2.out.substr(start, end - start);
      if (!piece.empty() && piece.back() == '\r') piece.pop_back();
      if (piece.find(':') == std::string::npos && piece.find("----") == std::string::npos) {
        widest = std::max(widest, piece.size());
      }
      start = end + 1;
    }
    EXPECT_EQ(widest, 64u);
    line = pki_test::Run("ssh-keygen -i -m RFC4716 -f " + Put("ssh2.pub", ssh2.out));
    EXPECT_EQ(line.substr(0, blob.size()), blob);

    if (testing_oracle::HaveTool("puttygen")) {
      Exported ppk = Export(store, "PPK", 1, "", {{"Comment", "first"}});
      ASSERT_EQ(ppk.rc, 0) << ppk.error;
      line = pki_test::Run("puttygen " + Put("k.ppk", ppk.out) + " -O public-openssh -o /dev/stdout");
      EXPECT_EQ(line.substr(0, blob.size()), blob);
      EXPECT_TRUE(Has(line, "first"));
      // A second export writes its own comment.
      ppk = Export(store, "PPK", 1, "", {{"Comment", "second"}});
      line = pki_test::Run("puttygen " + Put("k.ppk", ppk.out) + " -O public-openssh -o /dev/stdout");
      EXPECT_TRUE(Has(line, "second")) << line;
      if (kind == "rsa") {  // puttygen reads this format for RSA and DSA keys only
        WriteFile("pw", "secret\n");
        Exported sshcom = Export(store, "SSH2PrivateKey", 1, "secret");
        ASSERT_EQ(sshcom.rc, 0) << sshcom.error;
        line = pki_test::Run("puttygen " + Put("k.ssh2", sshcom.out) + " --old-passphrase " + Path("pw") +
                             " -O public-openssh -o /dev/stdout");
        EXPECT_EQ(line.substr(0, blob.size()), blob);
      }
    }
  }
  CertificateStore publicOnly;
  OpenFile(publicOnly, Put("public.pem", PublicOf(keys[0].second)));
  EXPECT_EQ(Export(publicOnly, "OpenSSH", 1).error, "Cannot export public key to OpenSSHPrivateKey format.");
  EXPECT_EQ(Export(publicOnly, "PPK", 0).error, "Cannot export public key to PPK format.");
}

TEST_F(StoreExport, JwkReadByJwcrypto) {
  if (!testing_oracle::HaveTool("/usr/bin/python3")) GTEST_SKIP() << "python3 missing";
  for (const auto& [kind, path] : keys) {
    SCOPED_TRACE(kind);
    CertificateStore store;
    OpenFile(store, path);
    AsymmetricKey* key = store.CurrentKey();
    const int attributesBefore = key->attributeNames.Count();
    Exported e = Export(store, "JWK", 1, "", {{"JWK_2_kid", "key-1"}, {"Comment", "not a member"}});
    ASSERT_EQ(e.rc, 0) << e.error;
    EXPECT_EQ(key->attributeNames.Count(), attributesBefore);
    std::string out;
    ASSERT_TRUE(testing_oracle::RunSystemPython("import sys\nfrom jwcrypto import jwk\n"
                                                "k = jwk.JWK.from_json(open(sys.argv[1]).read())\n"
                                                "print(k.get('kid'))\n"
                                                "sys.stdout.write(k.export_to_pem().decode())\n",
                                                e.out, &out))
        << out;
    EXPECT_EQ(out, "key-1\n" + PublicOf(path));
  }
  CertificateStore publicOnly;
  OpenFile(publicOnly, Put("public.pem", PublicOf(keys[1].second)));
  Exported refused = Export(publicOnly, "JWK", 1);
  EXPECT_EQ(refused.rc, 288);
  EXPECT_EQ(refused.error, "Canot export public key to JWK private key format.");
}

// A key without a certificate gets one made for it: openssl reads its name,
// finds the entry's public key in it and verifies the self-signed form; the
// PFX of a lone key opens in openssl and in the library's own opener.
TEST_F(StoreExport, LoneKeyGetsMadeCertificate) {
  for (const auto& k : keys) {
    for (bool withPrivate : {true, false}) {
      SCOPED_TRACE(k.first + (withPrivate ? " private" : " public"));
      const std::string publicPem = PublicOf(k.second);
      ASSERT_FALSE(publicPem.empty());
      const std::string keyFile = withPrivate ? k.second : Put("pub.pem", publicPem);
      CertificateStore store;
      OpenFile(store, keyFile);
      ASSERT_EQ(store.X509(), nullptr);
      ASSERT_EQ(store.CurrentKey()->HasPrivateKey(), withPrivate);

      Certificate made;
      ASSERT_EQ(CertificateFormats::MakeCertificateForKey(*store.CurrentKey(), made), 0);
      DerBuffer der;
      ASSERT_EQ(X509Codec::EncodeCertificate(made, der), 0);
      ByteString pem;
      ASSERT_EQ(CertificateFormats::EncodePem(der.Data(), der.Length(), "CERTIFICATE", pem), 0);
      const std::string certFile = Put("made.pem", Bytes(pem));
      EXPECT_EQ(pki_test::Run("openssl x509 -noout -subject -issuer -serial -in " + certFile),
                "subject=CN = pem_cert\nissuer=CN = pem_cert\nserial=01\n");
      EXPECT_EQ(pki_test::Run("openssl x509 -noout -pubkey -in " + certFile), publicPem);
      const std::string verified =
          pki_test::Run("openssl verify -check_ss_sig -CAfile " + certFile + " " + certFile + " 2>&1");
      // Only the key itself can sign; a public key alone is signed by a key of its own.
      EXPECT_EQ(verified == certFile + ": OK\n", withPrivate) << verified;

      // The Encoded text of a key-only entry is that certificate's PEM.
      CertificateHandle handle;
      OpenFile(handle.store, keyFile);
      ByteString encoded;
      ASSERT_EQ(handle.GetEncoded(encoded), 0);
      const std::string encodedFile = Put("encoded.pem", Bytes(encoded));
      EXPECT_EQ(pki_test::Run("openssl x509 -noout -subject -in " + encodedFile), "subject=CN = pem_cert\n");
      EXPECT_EQ(pki_test::Run("openssl x509 -noout -pubkey -in " + encodedFile), publicPem);

      Exported pfx = Export(store, "PFX", withPrivate ? 1 : 0, "other");
      ASSERT_EQ(pfx.rc, 0) << pfx.error;
      const std::string pfxFile = Put("lone.p12", pfx.out);
      const std::string info = pki_test::Run("openssl pkcs12 -info -nodes -passin pass:other -in " + pfxFile + " 2>&1");
      EXPECT_TRUE(Has(info, "subject=CN = pem_cert")) << info;
      EXPECT_EQ(Has(info, "PRIVATE KEY-----"), withPrivate) << info;
      EXPECT_EQ(pki_test::Run("openssl pkcs12 -nokeys -passin pass:other -in " + pfxFile +
                              " | openssl x509 -noout -pubkey"),
                publicPem);
      CertificateStore opened;
      ASSERT_EQ(opened.Open(pfx.out.data(), static_cast<int>(pfx.out.size()), false, "other", nullptr, nullptr), 0);
      ASSERT_NE(opened.X509(), nullptr);
      ByteString openedDer;
      ASSERT_EQ(opened.GetCertificateDer(openedDer), 0);
      EXPECT_EQ(pki_test::Run("openssl x509 -inform DER -noout -subject -in " + Put("opened.der", Bytes(openedDer))),
                "subject=CN = pem_cert\n");
      if (withPrivate) {
        ASSERT_NE(opened.CurrentKey(), nullptr);
        EXPECT_TRUE(opened.CurrentKey()->HasPrivateKey());
        AsymmetricKey read, source;
        ASSERT_EQ(opened.CurrentKey()->CopyPublicTo(read), 0);
        ASSERT_EQ(store.CurrentKey()->CopyPublicTo(source), 0);
        EXPECT_TRUE(read.Equals(source));
      }
    }
  }
}

TEST_F(StoreExport, RefusalsAndTables) {
  CertificateStore store;
  OpenFile(store, keys[1].second);  // an EC key
  Exported e = Export(store, "DER", 0);
  EXPECT_EQ(e.rc, 292);
  EXPECT_EQ(e.error, "Unsupported export format: DER.");
  PackedStringList two, one;
  two.AppendText("a");
  two.AppendText("b");
  one.AppendText("x");
  ByteString out;
  EXPECT_EQ(CertificateFormats::ExportStoreEntry(store, "PEM", 0, "", two, one, "", "", out, nullptr), 202);
  EXPECT_EQ(Export(store, "XML", 1).error, "Cannot export ECDSA key or EdDSA key to xml format.");

  // A token reference never gives out a private key.
  CertificateStore reference;
  SecurityKeyStore token;
  ASSERT_EQ(reference.AddSecurityKey(token), 0);
  EXPECT_EQ(Export(reference, "PEM", 1).error, "Cannot export PKCS#11 certificate's private key");

  EXPECT_STREQ(CertificateFormats::StoreTypeName(13), "SSH Public Key");
  EXPECT_STREQ(CertificateFormats::StoreTypeName(12), "P7B");
  EXPECT_STREQ(CertificateFormats::StoreTypeName(20), "Unknown");
  EXPECT_STREQ(CertificateFormats::PbeAlgorithmOid("PBES2-AES-256-CBC"), "2.16.840.1.101.3.4.1.42");
  EXPECT_STREQ(CertificateFormats::PbeAlgorithmOid("PBES1-RC2-40-CBC"), "1.2.840.113549.1.12.1.6");
  EXPECT_STREQ(CertificateFormats::PbeAlgorithmOid("pbes2-aes-256-cbc"), "pbes2-aes-256-cbc");
  EXPECT_STREQ(CertificateFormats::PbeAlgorithmOid("1.2.3.4"), "1.2.3.4");
  struct Serials {
    const char* a;
    const char* b;
    int equal;
  };
  for (const Serials& s : {Serials{"00ABCD", "abcd", 1}, Serials{"", nullptr, 0}, Serials{nullptr, nullptr, 1},
                           Serials{"", "", 1}, Serials{"01", "0100", 0}, Serials{"0000", "00", 1}}) {
    EXPECT_EQ(CertificateFormats::SerialNumbersEqual(s.a, s.b), s.equal)
        << (s.a ? s.a : "null") << " " << (s.b ? s.b : "null");
  }
}

// PFX files of openssl (leaf first), NSS's pk12util and gnutls's certtool
// (the CA first), opened and exported again: every certificate of the file
// and its private key come back, each bag with the friendlyName and
// localKeyID it had, as `openssl pkcs12 -info` lists them.
class PfxReexport : public pkcs_test::ToolFixtures {
 protected:
  static std::string Hex(const std::string& bytes) {
    static const char* kDigits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) out += std::string{kDigits[c >> 4], kDigits[c & 15]};
    return out;
  }
  // The bags openssl lists (kind, the start of their DER, friendlyName and
  // localKeyID), sorted.
  static std::vector<std::string> Listing(const std::string& pfx) {
    const std::string path = File("listed.p12");
    pki_test::Run("rm -f " + path);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return {};
    std::fwrite(pfx.data(), 1, pfx.size(), f);
    std::fclose(f);
    std::vector<std::string> out;
    for (const store_test::Bag& bag : store_test::ParseListing(
             pki_test::Run("openssl pkcs12 -info -noenc -passin pass:secret -in " + path + " 2>/dev/null"))) {
      out.push_back((bag.isKey ? "key " : "certificate ") + Hex(bag.der.substr(0, 64)) + " name '" +
                    bag.friendlyName + "' id " + Hex(bag.localKeyId));
    }
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(PfxReexport, ChainKeyNamesAndIdsAreKept) {
  std::vector<std::pair<std::string, std::string>> files = {{"openssl", store_test::StorePath("leaf_aes.p12")}};
  if (!pki_test::Run("command -v certtool").empty()) {
    files.emplace_back("certtool, CA first", store_test::StorePath("certtool_ca_first.p12"));
  }
  if (!pki_test::Run("command -v pk12util").empty()) {
    const std::string nss = File("nss");
    pki_test::Run("mkdir -p " + nss + " && certutil -N -d sql:" + nss + " --empty-password");
    pki_test::Run("pk12util -i " + store_test::StorePath("leaf_aes.p12") + " -d sql:" + nss + " -W secret");
    pki_test::Run("pk12util -o " + File("nss.p12") + " -n 'store.example.com - Velquor Tests' -d sql:" + nss +
                  " -W secret");
    files.emplace_back("pk12util, CA first", File("nss.p12"));
  }
  for (const auto& [name, path] : files) {
    SCOPED_TRACE(name);
    const std::string source = pki_test::ReadFile(path);
    ASSERT_FALSE(source.empty());
    const std::vector<std::string> expected = Listing(source);
    ASSERT_EQ(expected.size(), 4u);  // the key and three certificates
    CertificateStore store;
    ASSERT_EQ(store.Open(path.c_str(), -1, true, "secret", nullptr, nullptr), 0);
    Exported again = Export(store, "PFX", 1, "secret");
    ASSERT_EQ(again.rc, 0) << again.error;
    EXPECT_EQ(Listing(again.out), expected);
    // Read back, the leaf is the first certificate and its key pairs with it.
    CertificateStore reread;
    ASSERT_EQ(reread.Open(again.out.data(), static_cast<int>(again.out.size()), false, "secret", nullptr, nullptr), 0);
    ASSERT_NE(reread.X509(), nullptr);
    EXPECT_STREQ(reread.X509()->tbs.subject.CStr(), "O=Velquor Tests, CN=store.example.com");
    ASSERT_NE(reread.CurrentKey(), nullptr);
    EXPECT_TRUE(reread.CurrentKey()->HasPrivateKey());
  }
}

}  // namespace
}  // namespace velquor

// Helpers of the SSH, PuTTY and JWK key-file tests: fresh keys made by
// openssl and loaded with the library's key record readers, and the peers
// (ssh-keygen, puttygen, Debian's python3) run on files in a test directory.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "file_test_dir.h"
#include "foundation/strings/inline_string.h"
#include "pki/formats/certificate_formats.h"
#include "pki/formats/pem_armor.h"
#include "pki/x509/asymmetric_key.h"
#include "pki_test_support.h"

namespace velquor::ssh_test {

using pki_test::Bytes;


inline bool HaveTools(std::initializer_list<const char*> tools) {
  for (const char* tool : tools) {
    if (pki_test::Run(std::string("command -v ") + tool).empty()) return false;
  }
  return true;
}

// The key kinds every SSH format carries, by the names these tests use.
inline const char* const kSshKinds[] = {"rsa", "dsa", "p256", "p384", "p521", "ed25519"};

class KeyFileTest : public FileTestDir {
 protected:
  // Writes a file that ssh-keygen accepts as a private key (mode 0600).
  std::string PutFile(const std::string& name, const std::string& bytes) const {
    WriteFile(name, bytes);
    chmod(Path(name).c_str(), 0600);
    return Path(name);
  }

  // A fresh key of the kind from openssl (DSA: the 1024-bit fixture, the
  // largest size ssh-keygen takes), read with the library's record readers.
  // pemPath := the PEM file it came from (empty for the Edwards curves,
  // whose PKCS#8 form ssh-keygen does not read).
  void MakeKey(const std::string& kind, AsymmetricKey& key, std::string* pemPath = nullptr) {
    const std::string pem = Path(kind + ".pem");
    std::string label;
    if (kind == "rsa") {
      pki_test::Run("openssl genrsa -traditional -out " + pem + " 2048");
      label = "RSA PRIVATE KEY";
    } else if (kind == "dsa") {
      PutFile(kind + ".pem", pki_test::ReadFixture("pem/dsa.trad.pem"));
      label = "DSA PRIVATE KEY";
    } else if (kind[0] == 'p') {
      const char* curve = kind == "p256" ? "prime256v1" : kind == "p384" ? "secp384r1" : "secp521r1";
      pki_test::Run("openssl ecparam -genkey -noout -name " + std::string(curve) + " -out " + pem);
      label = "EC PRIVATE KEY";
    } else {
      pki_test::Run("openssl genpkey -algorithm " + kind + " -out " + pem);
      auto dump = pki_test::KeyDump(pki_test::Run("openssl pkey -text -noout -in " + pem));
      key.type = AsymmetricKey::kEdwards;
      key.edwards.curveIndex = kind == "ed25519" ? EcKey::kEd25519 : EcKey::kEd448;
      key.edwards.rawPrivateKey.Assign(dump["priv"].data(), static_cast<int>(dump["priv"].size()));
      key.edwards.rawPublicKey.Assign(dump["pub"].data(), static_cast<int>(dump["pub"].size()));
      ASSERT_FALSE(key.edwards.rawPublicKey.IsEmpty()) << kind;
      if (pemPath != nullptr) pemPath->clear();
      return;
    }
    chmod(pem.c_str(), 0600);
    ByteString der;
    ASSERT_EQ(CertificateFormats::DecodePem(ReadFile(pem).c_str(), label.c_str(), der, nullptr), 0) << kind;
    int rc = 0;
    if (kind == "rsa") {
      key.type = AsymmetricKey::kRsa;
      rc = CertificateFormats::DecodeRsaPrivateKey(der.Data(), der.Length(), key.rsa);
    } else if (kind == "dsa") {
      key.type = AsymmetricKey::kDsa;
      rc = CertificateFormats::DecodeDsaPrivateKey(der.Data(), der.Length(), key.dsa);
    } else {
      key.type = AsymmetricKey::kEc;
      rc = CertificateFormats::DecodeEcPrivateKey(der.Data(), der.Length(), key.ec);
    }
    ASSERT_EQ(rc, 0) << kind;
    if (pemPath != nullptr) *pemPath = pem;
  }

  // The one-line public text of the key with the library's writer.
  static std::string PublicLine(AsymmetricKey& key, const char* comment = "") {
    PemArmor line;
    EXPECT_EQ(CertificateFormats::WriteSshPublicKey(key, 0, 72, comment, line), 0);
    return Bytes(line);
  }

  // "type base64" of an authorized-keys line (the comment dropped).
  static std::string TypeAndBlob(const std::string& line) {
    const auto first = line.find(' ');
    if (first == std::string::npos) return line;
    const auto second = line.find_first_of(" \r\n", first + 1);
    return line.substr(0, second);
  }

  // Signs a message with ssh-keygen under the private key file and checks
  // the signature against the public line: true when the private fields
  // belong to the public ones.
  bool SignsAndVerifies(const std::string& privatePath, const std::string& publicLine, const char* password = "") {
    PutFile("message", "signed by the written key\n");
    const std::string signature = Path("message.sig");
    remove(signature.c_str());
    const std::string pub = PutFile("check.pub", publicLine + "\n");
    pki_test::Run("ssh-keygen -q -Y sign -n file -P '" + std::string(password) + "' -f " + privatePath + " " +
        Path("message"));
    const std::string out = pki_test::Run("ssh-keygen -Y check-novalidate -n file -f " + pub + " -s " + signature + " < " +
                                Path("message") + " 2>&1; echo rc=$?");
    return out.find("rc=0") != std::string::npos;
  }
};

}  // namespace velquor::ssh_test

// The libssl backend's certificate services: certificates made from DER
// (the same bytes again, and bytes that are not exactly one certificate)
// and the trust evaluation against the system's places, the CA file and the
// folder of hashed names that SSL_CERT_FILE and SSL_CERT_DIR point at.
// openssl makes the root, the leaf and the hashed name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "file_test_dir.h"
#include "platform/security/libssl_tls.h"
#include "platform/security/platform_security.h"
#include "platform/security/platform_tls.h"
#include "platform/text_output.h"

namespace velquor {
namespace {

struct StringOutput final : platform::TextOutput {
  int Set(const char* data, std::size_t length) override {
    text.assign(data, length);
    return 0;
  }
  std::string text;
};

// Sets an environment variable for the scope, restoring its old value.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

class LibsslCertificates : public FileTestDir {
 protected:
  void SetUp() override {
    FileTestDir::SetUp();
    const std::string script =
        "cd " + dir_ +
        " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout root.key -out root.pem "
        "-subj '/CN=Trust Test Root' -days 2 -addext basicConstraints=critical,CA:TRUE "
        "-addext keyUsage=critical,keyCertSign && "
        "openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout leaf.key -out leaf.csr "
        "-subj /CN=localhost && "
        "openssl x509 -req -in leaf.csr -CA root.pem -CAkey root.key -set_serial 7 -days 1 -out leaf.pem && "
        "openssl x509 -in leaf.pem -outform DER -out leaf.der && mkdir hashed && "
        "cp root.pem hashed/$(openssl x509 -in root.pem -noout -hash).0";
    made_ = std::system(("(" + script + ") >/dev/null 2>&1").c_str()) == 0;
    leafDer_ = ReadFile(Path("leaf.der"));
  }

  // A backend on the system's places; null when libssl cannot be loaded.
  static std::unique_ptr<PlatformTls> SystemBackend() { return OpenLibsslTls(kSystemLibsslName); }

  // The certificate of der, null for none; fails the test on an error code.
  static PlatformObjectRef Make(PlatformSecurity& security, const std::string& der) {
    PlatformObjectRef certificate = nullptr;
    EXPECT_EQ(security.CertificateFromData(der.data(), static_cast<int>(der.size()), &certificate), 0);
    return certificate;
  }

  // The backend's verdict on the leaf alone: 1 trusted, 0 not, -1 an error.
  int Verdict(PlatformSecurity& security) const {
    PlatformObjectRef leaf = Make(security, leafDer_);
    PlatformObjectRef array = nullptr;
    int trusted = -1;
    if (leaf != nullptr && security.CreateArray(&leaf, 1, &array) == 0 &&
        security.EvaluateSslTrust(array, &trusted, nullptr) != 0) {
      trusted = -1;
    }
    if (array != nullptr) security.Release(array);
    if (leaf != nullptr) security.Release(leaf);
    return trusted;
  }

  bool made_ = false;
  std::string leafDer_;
};

// The same bytes make certificates that live apart: releasing one leaves
// the other whole. Bytes with more or less than the certificate make none,
// also after the certificate itself was made.
TEST_F(LibsslCertificates, CertificatesFromDer) {
  if (!made_ || leafDer_.empty()) GTEST_SKIP() << "openssl could not make the certificates";
  std::unique_ptr<PlatformTls> backend = SystemBackend();
  if (backend == nullptr) GTEST_SKIP() << "the system's libssl cannot be loaded";
  PlatformSecurity& security = *backend->Security();
  PlatformObjectRef first = Make(security, leafDer_);
  PlatformObjectRef second = Make(security, leafDer_);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  security.Release(first);
  StringOutput der;
  EXPECT_EQ(security.CertificateData(second, der), 0);
  EXPECT_EQ(der.text, leafDer_);
  security.Release(second);

  const struct {
    const char* name;
    std::string bytes;
  } kNotOne[] = {
      {"a byte after the certificate", leafDer_ + '\0'},
      {"the certificate cut short", leafDer_.substr(0, leafDer_.size() - 1)},
      {"the certificate twice", leafDer_ + leafDer_},
  };
  for (const auto& k : kNotOne) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(Make(security, k.bytes), nullptr);
  }
}

// The system's places: a root in the CA file or in the hashed folder is
// trusted, a root in neither is not; each verdict holds when asked again.
TEST_F(LibsslCertificates, TrustFromTheSystemPlaces) {
  if (!made_ || leafDer_.empty()) GTEST_SKIP() << "openssl could not make the certificates";
  if (SystemBackend() == nullptr) GTEST_SKIP() << "the system's libssl cannot be loaded";
  const std::string nowhere = Path("missing");
  const struct {
    const char* name;
    std::string file;
    std::string folder;
    int trusted;
  } kCases[] = {
      {"the root in the CA file", Path("root.pem"), nowhere, 1},
      {"the root in the hashed folder", nowhere, Path("hashed"), 1},
      {"the root in neither", nowhere, dir_, 0},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    const ScopedVariable file("SSL_CERT_FILE", k.file);
    const ScopedVariable folder("SSL_CERT_DIR", k.folder);
    std::unique_ptr<PlatformTls> backend = SystemBackend();
    ASSERT_NE(backend, nullptr);
    EXPECT_EQ(Verdict(*backend->Security()), k.trusted);
    EXPECT_EQ(Verdict(*backend->Security()), k.trusted) << "asked again";
  }
}

}  // namespace
}  // namespace velquor

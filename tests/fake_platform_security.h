// A PlatformSecurity backend for tests, installed while it lives. Its
// objects are records it owns; every Release and keychain deletion is
// logged. A keychain is a real file in the given directory, created by
// CreateKeychain and removed by DeleteKeychain, so tests can see when the
// handle deletes it. The peer chain, issuer values, summary and trust
// verdict are set by the test.
#pragma once

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "platform/security/platform_security.h"

namespace velquor::test {

class FakePlatformSecurity : public PlatformSecurity {
 public:
  struct Object {
    std::string kind;  // "certificate", "array", "keychain", "identity", "trust", "key"
    std::string data;  // DER bytes, keychain path
    std::vector<PlatformObjectRef> items;
  };

  explicit FakePlatformSecurity(std::string keychainDirectory = "") : directory(std::move(keychainDirectory)) {
    InstallPlatformSecurity(this);
  }
  ~FakePlatformSecurity() override { InstallPlatformSecurity(nullptr); }

  PlatformObjectRef MakeCertificate(const std::string& der) { return Make({"certificate", der, {}}); }
  static const Object& Of(PlatformObjectRef ref) { return *static_cast<const Object*>(ref); }

  int CopyPeerCertificates(PlatformObjectRef, PlatformObjectRef* certificates) override {
    if (peerStatus != 0) return peerStatus;
    if (peerChain.empty()) return 0;
    std::vector<PlatformObjectRef> items;
    for (const std::string& der : peerChain) items.push_back(MakeCertificate(der));
    *certificates = Make({"array", "", items});
    return 0;
  }
  int ArrayCount(PlatformObjectRef array) override { return static_cast<int>(Of(array).items.size()); }
  PlatformObjectRef ArrayItem(PlatformObjectRef array, int index) override {
    return index >= 0 && index < ArrayCount(array) ? Of(array).items[index] : nullptr;
  }
  int CreateArray(const PlatformObjectRef* items, int count, PlatformObjectRef* array) override {
    *array = Make({"array", "", std::vector<PlatformObjectRef>(items, items + count)});
    return 0;
  }
  int CertificateData(PlatformObjectRef certificate, platform::TextOutput& der) override {
    const std::string& bytes = Of(certificate).data;
    return der.Set(bytes.data(), bytes.size());
  }
  // Any bytes that start a DER SEQUENCE pass for a certificate here.
  int CertificateFromData(const char* der, int length, PlatformObjectRef* certificate) override {
    *certificate = length > 0 && static_cast<unsigned char>(der[0]) == 0x30
                       ? MakeCertificate(std::string(der, static_cast<size_t>(length)))
                       : nullptr;
    return 0;
  }
  int CertificateSummary(PlatformObjectRef, platform::TextOutput& out) override {
    return summary.empty() ? -25300 : out.SetText(summary.c_str());
  }
  int CertificateIssuerValues(PlatformObjectRef, platform::TextListOutput& values) override {
    if (issuerUnreadable) return -25300;
    for (const std::string& v : issuerValues) values.Add(v.data(), v.size());
    return 0;
  }
  // Trusts by the verdict set; the chain it reports is the array as given.
  int EvaluateSslTrust(PlatformObjectRef certificates, int* trusted, platform::TextListOutput* chain) override {
    *trusted = trustVerdict;
    evaluated.clear();
    for (PlatformObjectRef item : Of(certificates).items) evaluated.push_back(Of(item).data);
    if (chain != nullptr) {
      chain->Clear();
      for (const std::string& der : evaluated) chain->Add(der.data(), der.size());
    }
    return 0;
  }
  int SetEnabledCiphers(PlatformObjectRef, const uint16_t* suites, int count) override {
    ++cipherCalls;
    enabledSuites.assign(suites, suites + count);
    return 0;
  }
  int CreateKeychain(const char* name, const char* password, PlatformObjectRef* keychain) override {
    keychainNames.push_back(name);
    keychainPasswords.push_back(password);
    const std::string path = directory + "/" + name;
    if (std::FILE* f = std::fopen(path.c_str(), "wx")) {
      std::fclose(f);
    } else {
      return -25296;  // the file is there already: the old keychain was not deleted
    }
    *keychain = Make({"keychain", path, {}});
    return 0;
  }
  void DeleteKeychain(PlatformObjectRef keychain) override {
    deletedKeychains.push_back(keychain);
    std::remove(Of(keychain).data.c_str());
  }
  int ImportPkcs12(const char* data, int length, const char* passphrase, PlatformObjectRef keychain,
                   PlatformObjectRef* identity, PlatformObjectRef* trust, PlatformObjectRef* chain) override {
    importPassphrases.push_back(passphrase);
    importedBytes = std::string(data, static_cast<size_t>(length));
    if (keychain == nullptr) return -25291;
    *identity = Make({"identity", "", {}});
    if (trust != nullptr) *trust = Make({"trust", "", {}});
    *chain = Make({"array", "", {}});
    return 0;
  }
  int ImportPemKey(const char* pem, int length, const char* passphrase, PlatformObjectRef* key,
                   PlatformObjectRef*) override {
    importPassphrases.push_back(passphrase);
    *key = Make({"key", std::string(pem, static_cast<size_t>(length)), {}});
    return 0;
  }
  int CopyIdentityPrivateKey(PlatformObjectRef, PlatformObjectRef* key) override {
    *key = Make({"key", "", {}});
    return 0;
  }
  void Release(PlatformObjectRef object) override { released.push_back(object); }

  std::string directory;
  std::vector<std::string> peerChain;
  int peerStatus = 0;
  std::vector<std::string> issuerValues;
  bool issuerUnreadable = false;
  std::string summary;
  int trustVerdict = 1;
  int cipherCalls = 0;
  std::vector<uint16_t> enabledSuites;
  std::vector<std::string> evaluated;
  std::vector<std::string> keychainNames;
  std::vector<std::string> keychainPasswords;
  std::vector<std::string> importPassphrases;
  std::string importedBytes;
  std::vector<PlatformObjectRef> released;
  std::vector<PlatformObjectRef> deletedKeychains;

 private:
  PlatformObjectRef Make(Object object) {
    objects_.push_back(std::move(object));
    return &objects_.back();
  }
  std::deque<Object> objects_;
};

}  // namespace velquor::test

// Certificate fixtures of the certificate tests: the openssl-made certificates
// of tests/data/pki/certs, the copied cryptography-vectors corpus and the
// ca-certificates bundle, each as (name, DER bytes).
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "pki/x509/certificate.h"
#include "pki/x509/x509_codec.h"
#include "pki_test_support.h"

namespace velquor::pki_test {

using NamedDer = std::pair<std::string, std::string>;

inline std::string CertificateFixture(const std::string& name) { return ReadFixture("certs/" + name + ".der"); }

// The certificates of a PEM bundle, in order.
inline std::vector<std::string> PemCertificates(const std::string& text) {
  std::vector<std::string> out;
  const std::string begin = "-----BEGIN CERTIFICATE-----";
  const std::string end = "-----END CERTIFICATE-----";
  for (std::size_t at = text.find(begin); at != std::string::npos; at = text.find(begin, at)) {
    const std::size_t from = at + begin.size();
    const std::size_t to = text.find(end, from);
    if (to == std::string::npos) break;
    ByteString base64 = Buffer(text.substr(from, to - from));
    base64.DecodeBase64(0, 0, 0);
    out.push_back(Bytes(base64));
    at = to;
  }
  return out;
}

inline std::vector<NamedDer> Bundle() {
  std::vector<NamedDer> out;
  int i = 0;
  for (const std::string& der : PemCertificates(ReadFixture("certs/ca-certificates.crt"))) {
    out.emplace_back("bundle#" + std::to_string(i++), der);
  }
  return out;
}

// The fixtures made by make_certificates.sh, by name.
inline const std::vector<std::string>& FixtureNames() {
  static const std::vector<std::string> names = {"rsa_sha256", "rsa_sha1", "rsa_pss", "rsapss_key", "dsa_sha256",
                                                 "dsa_sha1",   "p256",     "p384",    "ed25519",    "ed448",
                                                 "ca",         "leaf",     "v1"};
  return names;
}

// Every certificate the tests have: fixtures, corpus and bundle.
inline std::vector<NamedDer> AllCertificates() {
  std::vector<NamedDer> out;
  for (const std::string& name : FixtureNames()) out.emplace_back(name, CertificateFixture(name));
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(DataPath("certs/corpus"))) {
    files.push_back(entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  for (const std::string& file : files) out.emplace_back(file, ReadFixture("certs/corpus/" + file));
  for (NamedDer& item : Bundle()) out.push_back(std::move(item));
  return out;
}

inline int Decode(const std::string& der, Certificate& certificate) {
  return X509Codec::DecodeCertificate(der.data(), static_cast<int32_t>(der.size()), certificate);
}

}  // namespace velquor::pki_test

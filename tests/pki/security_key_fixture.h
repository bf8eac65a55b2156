// A PKCS#11 token reference text for the reader and opener tests: the module
// path line and a PEM "SECURITY KEY" block whose SEQUENCE of OCTET STRING
// fields openssl encodes from the values (files made in dir).
#pragma once

#include <string>
#include <vector>

#include "pki/formats/certificate_formats.h"
#include "pki_test_support.h"

namespace velquor::security_key_test {

inline std::string ReferenceText(const std::string& dir, const std::string& modulePath,
                                 const std::vector<std::string>& values) {
  std::string config = "asn1=SEQUENCE:fields\n[fields]\n";
  for (std::size_t i = 0; i < values.size(); ++i) {
    ByteString hex;
    hex.AppendHex(values[i].data(), static_cast<int>(values[i].size()));
    config += 'f';
    config += std::to_string(i);
    config += "=FORMAT:HEX,OCTETSTRING:";
    config += pki_test::Bytes(hex);
    config += '\n';
  }
  const std::string cnf = dir + "/fields.cnf", der = dir + "/fields.der";
  FILE* f = std::fopen(cnf.c_str(), "wb");
  if (f == nullptr) return "";
  std::fwrite(config.data(), 1, config.size(), f);
  std::fclose(f);
  pki_test::Run("openssl asn1parse -noout -genconf " + cnf + " -out " + der);
  const std::string bytes = pki_test::ReadFile(der);
  if (bytes.empty()) return "";
  ByteString pem;
  if (CertificateFormats::EncodePem(bytes.data(), static_cast<int>(bytes.size()), "SECURITY KEY", pem) != 0) return "";
  return modulePath + "\n" + pki_test::Bytes(pem);
}

}  // namespace velquor::security_key_test

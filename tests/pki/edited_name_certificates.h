// Certificates whose names hold bytes that an openssl request cannot write
// (a NUL, a byte outside the name's string type, a string type openssl
// does not choose), under a P-256 root and an intermediate whose name
// constraints permit only DNS names in example.com and the addresses of
// 10/8 and 127/8, and exclude bad.example.com. openssl makes each leaf with
// a placeholder of the same length in its subject or alternative names; the
// placeholder is replaced in the TBSCertificate and openssl signs the
// edited TBSCertificate again with the issuer's key, so the certificate
// verifies and only the name differs from what openssl wrote.
#pragma once

#include <string>

#include "foundation/der/der_buffer.h"
#include "pki/pki_test_support.h"
#include "pki/store/certificate_handle.h"
#include "platform/sockets/name_resolution.h"
#include "tls/tls_oracle.h"

namespace velquor::test_ca {

// A leaf to make: its issuer ("root" or "inter"), subject, subjectAltName
// value (none when empty), the placeholder in them and the bytes that
// replace it (none when empty), and openssl's string_mask for the names
// ("utf8only" writes UTF8String, "default" PrintableString where it can).
struct EditedLeaf {
  std::string issuer;
  std::string subject;
  std::string altNames;
  std::string placeholder;
  std::string replacement;
  const char* stringMask = "utf8only";
};

// The characters of a text as BMPString (width 2, UTF-16BE) or
// UniversalString (width 4, UCS-4BE) contents; the text is Latin-1, one
// byte a character.
inline std::string Wide(const std::string& text, int width) {
  std::string out;
  for (char c : text) out += std::string(static_cast<std::size_t>(width - 1), '\0') + c;
  return out;
}

// A leaf whose common name is the value element of tag with the contents
// (at most 64 bytes): openssl writes a UTF8String of as many bytes, whose
// element the value's element replaces.
inline EditedLeaf CommonNameLeaf(const char* issuer, uint8_t tag, const std::string& contents,
                                 const char* altNames = "") {
  const std::string filler(contents.size(), 'q');
  const char length = static_cast<char>(contents.size());
  return {issuer, "/CN=" + filler, altNames, std::string("\x0c") + length + filler,
          std::string(1, static_cast<char>(tag)) + length + contents};
}

class EditedNameCertificates {
 public:
  EditedNameCertificates() {
    const std::string cnf = dir_.Write("ca.cnf", kConfig);
    tls_test::Shell("openssl req -x509 -config " + cnf + " -extensions v3_root" + NewKey("root") + " -out " +
                    File("root.pem") + " -subj '/CN=Edited Names Root' -days 30 2>/dev/null");
    ok_ = Sign("inter", "/CN=Edited Names Constrained", "root", "v3_constrained") && !dir_.Read("root.pem").empty();
  }

  bool Ok() const { return ok_; }
  std::string File(const std::string& name) const { return dir_.File(name); }
  std::string Read(const std::string& name) const { return dir_.Read(name); }

  // Makes name.pem, name.edited.der and name.key: the leaf as openssl
  // issues it, then every placeholder in its TBSCertificate replaced and the
  // result signed again. False when a step failed.
  bool Issue(const std::string& name, const EditedLeaf& leaf) {
    const std::string &issuer = leaf.issuer, &subject = leaf.subject, &altNames = leaf.altNames;
    const std::string &placeholder = leaf.placeholder, &replacement = leaf.replacement;
    const std::string extensions = name + ".ext";
    dir_.Write(extensions, std::string("[leaf]\nbasicConstraints = CA:FALSE\nkeyUsage = critical,digitalSignature\n"
                                       "extendedKeyUsage = serverAuth\n") +
                               (altNames.empty() ? "" : "subjectAltName = " + altNames + "\n"));
    const std::string cnf =
        dir_.Write(name + ".cnf", "[req]\ndistinguished_name = dn\nprompt = no\nstring_mask = " + std::string(leaf.stringMask) +
                                    "\n[dn]\n");
    tls_test::Shell("openssl req -new -config " + cnf + NewKey(name) + " -out " + File(name + ".csr") + " -subj '" +
                    subject + "' 2>/dev/null && openssl x509 -req -in " + File(name + ".csr") + " -CA " +
                    File(issuer + ".pem") + " -CAkey " + File(issuer + ".key") + " -set_serial " +
                    std::to_string(++serial_) + " -extfile " + File(extensions) +
                    " -extensions leaf -days 30 -outform DER -out " + File(name + ".der") + " 2>/dev/null");
    const std::string der = dir_.Read(name + ".der");
    std::string tbs = pki_test::ElementAt(der, {0});
    if (tbs.empty() || placeholder.size() != replacement.size()) return false;
    bool replaced = placeholder.empty();  // no placeholder: signed again as openssl wrote it
    for (std::size_t at = placeholder.empty() ? std::string::npos : tbs.find(placeholder); at != std::string::npos;
         at = tbs.find(placeholder, at + 1)) {
      tbs.replace(at, placeholder.size(), replacement);
      replaced = true;
    }
    dir_.Write(name + ".tbs", tbs);
    const std::string signature = tls_test::Shell("openssl dgst -sha256 -sign " + File(issuer + ".key") + " " +
                                                  File(name + ".tbs") + " 2>/dev/null");
    if (!replaced || signature.empty()) return false;
    DerBuffer bits;
    bits.AppendBitString(signature.data(), static_cast<int>(signature.size()));
    const std::string edited =
        pki_test::ReplaceElementAt(pki_test::ReplaceElementAt(der, {0}, tbs), {2}, pki_test::Bytes(bits));
    dir_.Write(name + ".edited.der", edited);
    tls_test::Shell("openssl x509 -inform DER -in " + File(name + ".edited.der") + " -out " + File(name + ".pem") +
                    " 2>/dev/null");
    return !dir_.Read(name + ".pem").empty();
  }

  // openssl verify's answer for the leaf and the host name (-verify_ip for
  // an address): "OK" or its error text (such as "hostname mismatch").
  std::string Verify(const std::string& name, const std::string& hostName) const {
    uint8_t address[16];
    const char* option = platform::ParseAddressLiteral(hostName.c_str(), address) != 0 ? " -verify_ip '"
                                                                                        : " -verify_hostname '";
    const std::string out = tls_test::Shell("openssl verify -CAfile " + File("root.pem") + " -untrusted " +
                                            File("inter.pem") + option + hostName + "' " + File(name + ".pem") +
                                            " 2>&1");
    if (out.find(": OK") != std::string::npos) return "OK";
    const std::size_t lookup = out.find("lookup: ");
    return lookup == std::string::npos ? out : out.substr(lookup + 8, out.find('\n', lookup) - lookup - 8);
  }

  // Whether the library's chain check trusts the leaf, with the
  // intermediate beside it and the root as the trusted file, as the TLS
  // client builds the chain a server sends.
  bool ChainTrusted(const std::string& name) const {
    const std::string leaf = Read(name + ".edited.der");
    const std::string inter = Read("inter.pem");
    CertificateHandle handle;
    int status = -1;
    return handle.SetEncoded(leaf.data(), static_cast<int>(leaf.size())) == 0 &&
           handle.BuildChain(nullptr, &status, 0, inter.c_str(), nullptr, File("root.pem").c_str(), nullptr) == 0 &&
           status == 0;
  }

 private:
  std::string NewKey(const std::string& name) const {
    return " -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " + File(name + ".key");
  }

  // An intermediate of the root, with the extensions of the section.
  bool Sign(const std::string& name, const std::string& subject, const std::string& issuer,
            const std::string& section) {
    const std::string cnf = File("ca.cnf");
    tls_test::Shell("openssl req -new -config " + cnf + NewKey(name) + " -out " + File(name + ".csr") + " -subj '" +
                    subject + "' 2>/dev/null && openssl x509 -req -in " + File(name + ".csr") + " -CA " +
                    File(issuer + ".pem") + " -CAkey " + File(issuer + ".key") + " -set_serial " +
                    std::to_string(++serial_) + " -extfile " + cnf + " -extensions " + section + " -days 30 -out " +
                    File(name + ".pem") + " 2>/dev/null");
    return !dir_.Read(name + ".pem").empty();
  }

  static constexpr const char* kConfig =
      "[req]\ndistinguished_name = dn\nprompt = no\n[dn]\n"
      "[v3_root]\nbasicConstraints = critical,CA:TRUE\nkeyUsage = critical,keyCertSign,cRLSign\n"
      "[v3_constrained]\nbasicConstraints = critical,CA:TRUE,pathlen:0\nkeyUsage = critical,keyCertSign,cRLSign\n"
      "nameConstraints = critical,permitted;DNS:example.com,permitted;IP:10.0.0.0/255.0.0.0,"
      "permitted;IP:127.0.0.0/255.0.0.0,excluded;DNS:bad.example.com\n";

  tls_test::TempDir dir_;
  int serial_ = 0x3000;
  bool ok_ = false;
};

}  // namespace velquor::test_ca

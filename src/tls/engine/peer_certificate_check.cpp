// The engine's judgement of the peer's certificate: a certificate the host
// accepts in advance, the validity period, the chain to a trusted root, the
// leaf's extended key usage, the host name and, on a TLS 1.2 client, the certificate's signature
// algorithm; then the owner's event, which may overturn the finding.
#include <cstring>

#include "foundation/core/result_codes.h"
#include "pki/formats/certificate_formats.h"
#include "pki/store/certificate_handle.h"
#include "pki/x509/algorithm_identifier.h"
#include "pki/x509/certificate.h"
#include "tls/engine/tls_engine.h"
#include "tls/suites/list_settings.h"

namespace velquor {

namespace {

constexpr uint32_t kNotWithinValidity = 0x800B0101;
constexpr uint32_t kUntrustedRoot = 0x800B0109;
constexpr uint32_t kWrongUsage = 0x800B0110;
constexpr int kVerifyError = 280;

struct SignatureRow {
  const char* key;
  const char* hash;  // "" for a scheme that names no separate hash (EdDSA)
  const char* signature;
};

// The certificate signature algorithms a TLS 1.2 client judges, by their
// upper-cased display name. RSASSA-PSS takes its hash from the parameters;
// Ed25519 and Ed448 (shown by their OIDs) sign without a separate hash.
constexpr SignatureRow kSignatureRows[] = {
    {"SHA1RSA", "sha1", "rsa"},           {"DATA_STRUCTURE", "sha1", "dsa"},
    {"DSA-SHA1", "sha1", "dsa"},          {"DSA-WITH-SHA256", "sha256", "dsa"},
    {"RSA_MD5", "md5", "rsa"},            {"RSA_MD5RSA", "md5", "rsa"},
    {"RSA_SHA1", "sha1", "rsa"},          {"RSA-SHA256", "sha256", "rsa"},
    {"RSA-SHA384", "sha384", "rsa"},      {"RSA-SHA512", "sha512", "rsa"},
    {"RSA-SHA224", "sha224", "rsa"},      {"RSA_SHA1RSA", "sha1", "rsa"},
    {"RSA_SHA256RSA", "sha256", "rsa"},   {"RSA_SHA384RSA", "sha384", "rsa"},
    {"RSA_SHA512RSA", "sha512", "rsa"},   {"RSA_SHA224RSA", "sha224", "rsa"},
    {"ECDSA_SHA1", "sha1", "ecdsa"},      {"ECDSA_SHA224", "sha224", "ecdsa"},
    {"ECDSA_SHA256", "sha256", "ecdsa"},  {"ECDSA_SHA384", "sha384", "ecdsa"},
    {"ECDSA_SHA512", "sha512", "ecdsa"},  {"ECDSA-WITH-SHA224", "sha224", "ecdsa"},
    {"ECDSA-WITH-SHA256", "sha256", "ecdsa"}, {"ECDSA-WITH-SHA384", "sha384", "ecdsa"},
    {"ECDSA-WITH-SHA512", "sha512", "ecdsa"}, {"RSASSA_PSS", nullptr, "rsa"},
    {"1.3.101.112", "", "ed25519"},       {"1.3.101.113", "", "ed448"},
};

// The hash word of an RSASSA-PSS hash OID, "" for one not listed.
const char* PssHashName(const Certificate& certificate) {
  static const struct {
    const char* oid;
    const char* name;
  } kHashes[] = {{"1.3.14.3.2.26", "sha1"},
                 {"2.16.840.1.101.3.4.2.4", "sha224"},
                 {"2.16.840.1.101.3.4.2.1", "sha256"},
                 {"2.16.840.1.101.3.4.2.2", "sha384"},
                 {"2.16.840.1.101.3.4.2.3", "sha512"}};
  const RsaPssParameters* pss = certificate.signatureAlgorithm.pssParameters;
  if (pss == nullptr) return "sha1";  // the parameters' default
  for (const auto& h : kHashes) {
    if (std::strcmp(pss->hashAlgorithm.algorithm.CStr(), h.oid) == 0) return h.name;
  }
  return "";
}

const SignatureRow* FindSignatureRow(const ByteString& key) {
  for (const SignatureRow& row : kSignatureRows) {
    const bool match = std::strcmp(row.key, "SHA1RSA") == 0 ? key.EqualsIgnoreCase(row.key) != 0
                                                              : std::strcmp(key.CStr(), row.key) == 0;
    if (match) return &row;
  }
  return nullptr;
}

// What a step that failed with rc makes of the check: out of memory stays
// itself, anything else refuses the certificate.
int Unchecked(int rc) { return rc == kOutOfMemory ? kOutOfMemory : tls_engine_codes::kCertificateRefused; }

}  // namespace

int TlsEngine::CheckPeerCertificate(CertificateHandle& peerCertificate, const PackedStringList& derCertificates) {
  uint32_t status = 0;
  ByteString statusText;
  if (statusText.Assign("OK") != kOk) return kOutOfMemory;
  const char* role = isClient != 0 ? "Server" : "Client";
  ByteString peerDer;
  int rc = peerCertificate.GetEncodedDer(peerDer);
  if (rc != kOk) return Unchecked(rc);
  Certificate* certificate = peerCertificate.store.X509();
  if (certificate == nullptr) return tls_engine_codes::kCertificateRefused;

  // A certificate the host accepts in advance, compared byte for byte.
  if (isClient != 0 && !Texts().acceptedServerCertificate.IsEmpty()) {
    ByteString expected;
    if (Texts().acceptedServerCertificate.Contains("BEGIN CERTIFICATE") == 0 ||
        CertificateFormats::DecodePem(Texts().acceptedServerCertificate.CStr(), "CERTIFICATE", expected, "") != kOk ||
        expected.IsEmpty()) {
      if (expected.CopyFrom(Texts().acceptedServerCertificate) != kOk) return kOutOfMemory;
    }
    if (expected.Equals(peerDer)) {
      if (owner != nullptr) owner->PeerCertificateAccepted(peerDer.Data(), peerDer.Length());
      return kOk;
    }
  }

  bool datesValid = true;
  if ((securityFlags & 0x01) == 0 &&
      CertificateFormats::CheckValidityPeriod(certificate->tbs.notBefore.CStr(), certificate->tbs.notAfter.CStr()) !=
          0) {
    status = kNotWithinValidity;
    if (statusText.Assign("A required certificate is not within its validity period.") != kOk) return kOutOfMemory;
    datesValid = false;
  }

  ByteString chainText;
  for (int i = 0; i < derCertificates.Count(); ++i) {
    ByteString pem;
    if ((rc = CertificateFormats::EncodePem(derCertificates.GetItem(i), derCertificates.GetItemLength(i),
                                            "CERTIFICATE", pem)) != kOk) {
      return Unchecked(rc);
    }
    if ((i > 0 && chainText.AppendText("\r\n") != kOk) || chainText.AppendString(pem) != kOk) return kOutOfMemory;
  }

  if (datesValid) {
    int chainStatus = 0;
    rc = peerCertificate.BuildChain(nullptr, &chainStatus, securityFlags, chainText.CStr(),
                                    Texts().serverCaCerts.CStr(), Texts().caCertFilePaths.CStr(),
                                    Texts().excludedCaCerts.CStr());
    // A chain that could not be judged for want of memory is no verdict.
    if (rc == kOutOfMemory) return rc;
    // A leaf whose extendedKeyUsage leaves out this connection's purpose
    // (id-kp-serverAuth of a server, id-kp-clientAuth of a client).
    const char* purpose = isClient != 0 ? "1.3.6.1.5.5.7.3.1" : "1.3.6.1.5.5.7.3.2";
    if (rc == kOk && chainStatus == 0 && !certificate->AllowsPurpose(purpose)) {
      status = kWrongUsage;
      if (statusText.Assign("The certificate is not valid for the requested usage.") != kOk) return kOutOfMemory;
    } else if (rc == kOk && chainStatus == 0) {
      if (isClient != 0 && (static_cast<uint32_t>(securityFlags) & 0x80000000u) == 0 &&
          CertificateFormats::MatchPeerHostName(*certificate, Texts().remoteHostName.CStr()) == 0) {
        status = tls_engine_codes::kCertificateRefused;
        if (statusText.Assign("Server name does not match server certificate") != kOk) return kOutOfMemory;
      }
    } else {
      status = kUntrustedRoot;
      if (statusText.Assign("A certification chain processed correctly but terminated in a root certificate not "
                            "trusted by the trust provider.") != kOk) {
        return kOutOfMemory;
      }
    }
  }

  // The certificate's own signature algorithm, on a TLS 1.2 client.
  ByteString name;
  if (name.Assign(peerCertificate.GetSignatureAlgorithm()) != kOk) return kOutOfMemory;
  name.TrimWhitespace();
  if (isClient != 0 && Pending().version == tls_versions::kTls12 && !Texts().tls12SignatureAlgorithms.IsEmpty() &&
      !name.IsEmpty()) {
    name.ToUpperAscii();
    const SignatureRow* row = FindSignatureRow(name);
    const char* hash = row == nullptr ? nullptr : row->hash != nullptr ? row->hash : PssHashName(*certificate);
    ByteString text;
    int formatted = kOk;
    if (row == nullptr) {
      formatted = text.Format("Unrecognized server certificate signature algorithm (%s).", name.CStr());
    } else if (*hash != 0 &&
               !Tls12SignatureAlgorithmAllowed(Texts().tls12SignatureAlgorithms.CStr(), hash, row->signature)) {
      formatted = text.Format("Unsupported certificate signature algorithm (%s). Supported signature algorithms: %s",
                              name.CStr(), Texts().tls12SignatureAlgorithms.CStr());
    }
    if (formatted != kOk) return Unchecked(formatted);
    if (!text.IsEmpty()) {
      Log(text.CStr());
      ReportStatus(tls_engine_codes::kCertificateRefused, text.CStr());
      return tls_engine_codes::kCertificateRefused;
    }
  }

  if (status != 0) {
    ByteString text;
    if ((rc = text.Format("Error verifying %s certificate: %4x %s", role, status, statusText.CStr())) != kOk ||
        (rc = Log(text.CStr())) != kOk || (rc = FireError(kVerifyError, text.CStr())) != kOk) {
      return Unchecked(rc);
    }
  }
  int accept = status == 0 ? 1 : 0;
  if ((rc = VerifyPeerCertificate(chainText.Data(), chainText.Length(), &peerCertificate, static_cast<int>(status),
                                  statusText.CStr(), accept)) != kOk) {
    return Unchecked(rc);
  }
  if (accept != 0) return kOk;
  if (isClient == 0 && isTls13 != 0) suppressAlerts = 1;
  const int sent = SendAlert(tls_alerts::kFatal, tls_alerts::kCertificateUnknown);
  if (sent != kOk && sent != tls_engine_codes::kWouldBlock) return Unchecked(sent);
  ByteString text;
  text.Format("%s certificate verification failed. Aborting connection...", role);
  Log(text.CStr());
  text.Format("%s certificate verification failed. Connection aborted.", role);
  ReportStatus(kVerifyError, text.CStr());
  return tls_engine_codes::kCertificateRefused;
}

}  // namespace velquor

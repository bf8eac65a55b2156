// The suite a server answers a client's offer with.
#include <cstring>

#include "foundation/core/result_codes.h"
#include "tls/suites/certificate_key_type.h"
#include "tls/suites/cipher_suite.h"

namespace velquor {

namespace {

// The named group of a prime-curve key (P-256, P-384, P-521); -1 for other
// curves. Only these keys can take part in a static ECDH exchange.
int StaticEcdhGroupOf(int curveIndex) {
  switch (curveIndex) {
    case 0:
      return 23;
    case 1:
      return 24;
    case 2:
      return 25;
    default:
      return -1;
  }
}

bool IsEcGroup(int64_t group) { return group == 23 || group == 24 || group == 25 || group == 29 || group == 30; }

struct ServerKey {
  int type = kTlsKeyNone;
  int curveIndex = -1;
  bool ecGroupOffered = false;           // the client named an elliptic-curve group
  bool certificateGroupOffered = false;  // ... and the curve of a prime-curve key
};

// Whether the certificate's key can serve a suite of this key-exchange kind
// at the version: RSA keys sign RSA and ECDHE_RSA exchanges and decrypt RSA
// ones; RSA-PSS keys only sign them, with the PSS schemes of TLS 1.2 (RFC
// 8446, 4.2.3); DSA keys sign DHE_DSS; prime-curve keys sign ECDHE_ECDSA
// and take part in static ECDH, both only when the client names their
// curve; Ed25519 and Ed448 keys sign ECDHE_ECDSA.
bool KeyServes(const ServerKey& key, int kind, int version) {
  switch (key.type) {
    case kTlsKeyRsa:
      return kind == kKxRsa || kind == kKxRsaExport || kind == kKxDheRsa || kind == kKxDheRsaExport ||
             kind == kKxEcdheRsa;
    case kTlsKeyRsaPss:
      return version >= tls_versions::kTls12 && (kind == kKxDheRsa || kind == kKxEcdheRsa);
    case kTlsKeyDsa:
      return kind == kKxDheDss || kind == kKxDheDssExport;
    case kTlsKeyEc:
      // The ECDSA signature is made on the certificate's curve, which the
      // client's groups must name as well (RFC 8422, 5.1).
      if (kind == kKxEcdheEcdsa) return key.ecGroupOffered && key.certificateGroupOffered;
      return (kind == kKxEcdhEcdsa || kind == kKxEcdhRsa) && key.certificateGroupOffered;
    case kTlsKeyEdwards:
      return kind == kKxEcdheEcdsa && key.ecGroupOffered && (key.curveIndex == 3 || key.curveIndex == 4);
    default:
      return false;
  }
}

}  // namespace

// Walks the client's codes in its order and takes the first that the server
// implements and enables, that is not static DH or export, whose lowest
// version the negotiation reaches, and that the certificate's key can serve:
// in TLS 1.3 a TLS 1.3 suite, which needs nothing of the key; below it
// anonymous suites (unless client certificates are asked for, which they
// exclude) or suites of the key's kinds. A TLS 1.3 negotiation whose client
// offers no TLS 1.3 suite gets the suite of TLS 1.2, and the caller falls
// back to that version.
int CipherSuite::SelectForServer(const PackedStringList& offered, TlsCertificateKeySource* certificate,
                                 const PackedStringList* clientGroups, const char* enabledText,
                                 int requestClientCertificate, int tls13, int maxVersion, CipherSuite& chosen) {
  const bool useDefaults = enabledText == nullptr || std::strchr(enabledText, '*') != nullptr;
  PackedStringList enabledNames;
  int rc = useDefaults ? kOk : enabledNames.Split(enabledText, ";", 1);
  if (rc != kOk) return rc;

  ServerKey key;
  if (certificate != nullptr && (rc = certificate->ReadCertificateKey(key.type, key.curveIndex)) != kOk) return rc;
  const int certificateGroup = key.type == kTlsKeyEc ? StaticEcdhGroupOf(key.curveIndex) : -1;
  for (int i = 0; clientGroups != nullptr && i < clientGroups->Count(); ++i) {
    const int64_t group = clientGroups->GetItemAsInt64(i);
    if (IsEcGroup(group)) key.ecGroupOffered = true;
    if (certificateGroup > 0 && group == certificateGroup) key.certificateGroupOffered = true;
  }

  if (offered.Count() == 0) return tls_suite_codes::kNoSuiteQualifies;
  // The first code of the walk that passes; tls13Only takes TLS 1.3 suites
  // alone, otherwise the suites below TLS 1.3.
  auto walk = [&](bool tls13Only) -> const CipherSuite* {
    for (int i = 0; i < offered.Count(); ++i) {
      const int64_t code = offered.GetItemAsInt64(i);
      if (code <= 0 || code > 0xFFFF) continue;
      const CipherSuite* suite = FindByCode(static_cast<uint32_t>(code));
      if (suite == nullptr || std::strcmp(suite->KeyExchangeName(), "DH") == 0 || suite->IsExportKind()) continue;
      if (useDefaults ? !IsDefaultSuiteName(suite->Name.CStr()) : !suite->IsNamedIn(enabledNames)) continue;
      if (suite->MinimumVersion > maxVersion) continue;
      const bool tls13Suite = suite->MinimumVersion == tls_versions::kTls13;
      if (tls13Only || tls13Suite) {
        if (tls13Only && tls13Suite) return suite;
        continue;
      }
      if (suite->IsAnonymousKind() ? requestClientCertificate == 0
                                   : KeyServes(key, suite->KeyExchangeKind, maxVersion)) {
        return suite;
      }
    }
    return nullptr;
  };
  const CipherSuite* suite = tls13 == 1 ? walk(true) : nullptr;
  if (suite == nullptr) suite = walk(false);
  if (suite != nullptr) return chosen.CopyFrom(*suite);
  return tls_suite_codes::kNoSuiteQualifies;
}

}  // namespace velquor

// The protocol versions: their names, the client's list as a ClientHello
// gives it, and the server's choice from that list.
#include "foundation/core/result_codes.h"
#include "tls/engine/tls_engine.h"

namespace velquor {

const char* TlsVersionName(int version) {
  switch (version) {
    case tls_versions::kSsl30: return "SSL3.0";
    case tls_versions::kTls10: return "TLS1.0";
    case tls_versions::kTls11: return "TLS1.1";
    case tls_versions::kTls12: return "TLS1.2";
    case tls_versions::kTls13: return "TLS1.3";
    default: return "Unknown SSL/TLS version";
  }
}

int GetSupportedVersions(const TlsClientHello& hello, PackedStringList& versions) {
  return hello.GetSupportedVersions(versions);
}

int TlsEngine::NegotiateServerVersion(const TlsClientHello& hello, int excludeTls13, int& version) {
  if (hello.LegacyVersion < tls_versions::kSsl30) {
    return ReportStatus(tls_engine_codes::kUnsupportedVersion, "SSL 2.0 not supported");
  }
  PackedStringList offered;
  int rc = GetSupportedVersions(hello, offered);
  if (rc != kOk) return rc;
  ByteString names;
  for (int i = 0; i < offered.Count(); ++i) {
    const int candidate = static_cast<int>(offered.GetItemAsInt64(i));
    const bool accepted = candidate == tls_versions::kTls13
                              ? excludeTls13 == 0 && IsVersionEnabled(candidate)
                              : candidate >= tls_versions::kSsl30 && candidate <= tls_versions::kTls12 &&
                                    IsVersionEnabled(candidate);
    if (accepted) {
      version = candidate;
      return kOk;
    }
    if (i > 0) names.AppendChar(',');
    names.AppendText(TlsVersionName(candidate));
  }
  rc = SendAlert(tls_alerts::kFatal, tls_alerts::kHandshakeFailure);
  if (rc != kOk && rc != tls_engine_codes::kWouldBlock) return rc;
  ByteString text;
  text.Format("Negotiate SSL version failed: client wants %s", names.CStr());
  return ReportStatus(tls_engine_codes::kHandshakeFailed, text.CStr());
}

}  // namespace velquor

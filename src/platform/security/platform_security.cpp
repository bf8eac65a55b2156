#include "platform/security/platform_security.h"

#include "platform/security/platform_tls.h"

namespace velquor {

namespace {

// A platform without the security services: every call says so, no object
// is ever made, so there is nothing to release or delete.
class UnavailablePlatformSecurity final : public PlatformSecurity {
 public:
  int CopyPeerCertificates(PlatformObjectRef, PlatformObjectRef*) override { return kPlatformSecurityUnavailable; }
  int ArrayCount(PlatformObjectRef) override { return 0; }
  PlatformObjectRef ArrayItem(PlatformObjectRef, int) override { return nullptr; }
  int CreateArray(const PlatformObjectRef*, int, PlatformObjectRef*) override { return kPlatformSecurityUnavailable; }
  int CertificateData(PlatformObjectRef, platform::TextOutput&) override { return kPlatformSecurityUnavailable; }
  int CertificateFromData(const char*, int, PlatformObjectRef*) override { return kPlatformSecurityUnavailable; }
  int CertificateSummary(PlatformObjectRef, platform::TextOutput&) override { return kPlatformSecurityUnavailable; }
  int CertificateIssuerValues(PlatformObjectRef, platform::TextListOutput&) override {
    return kPlatformSecurityUnavailable;
  }
  int EvaluateSslTrust(PlatformObjectRef, int*, platform::TextListOutput*) override {
    return kPlatformSecurityUnavailable;
  }
  int SetEnabledCiphers(PlatformObjectRef, const uint16_t*, int) override { return kPlatformSecurityUnavailable; }
  int CreateKeychain(const char*, const char*, PlatformObjectRef*) override { return kPlatformSecurityUnavailable; }
  void DeleteKeychain(PlatformObjectRef) override {}
  int ImportPkcs12(const char*, int, const char*, PlatformObjectRef, PlatformObjectRef*, PlatformObjectRef*,
                   PlatformObjectRef*) override {
    return kPlatformSecurityUnavailable;
  }
  int ImportPemKey(const char*, int, const char*, PlatformObjectRef*, PlatformObjectRef*) override {
    return kPlatformSecurityUnavailable;
  }
  int CopyIdentityPrivateKey(PlatformObjectRef, PlatformObjectRef*) override { return kPlatformSecurityUnavailable; }
  void Release(PlatformObjectRef) override {}
};

UnavailablePlatformSecurity unavailable;
PlatformSecurity* installed = nullptr;

}  // namespace

PlatformSecurity& CurrentPlatformSecurity() {
  if (installed != nullptr) return *installed;
  PlatformSecurity* services = CurrentPlatformTls().Security();
  return services != nullptr ? *services : unavailable;
}

void InstallPlatformSecurity(PlatformSecurity* backend) { installed = backend; }

}  // namespace velquor

#include "platform/security/platform_tls.h"

#include <memory>

#include "platform/security/libssl_tls.h"

namespace velquor {

namespace {

namespace st = platform_tls_status;

// A system without the platform TLS: no context is ever made, so every
// other call has nothing to act on.
class NoPlatformTls final : public PlatformTls {
 public:
  bool Available() override { return false; }
  int CreateContext(PlatformObjectRef*) override { return kPlatformSecurityUnavailable; }
  int SetIoFuncs(PlatformObjectRef, PlatformTlsRead, PlatformTlsWrite) override { return st::kParameter; }
  int SetConnection(PlatformObjectRef, const void*) override { return st::kParameter; }
  int SetSessionOption(PlatformObjectRef, PlatformTlsOption, bool) override { return st::kParameter; }
  int SetPeerDomainName(PlatformObjectRef, const char*, std::size_t) override { return st::kParameter; }
  int SetCertificate(PlatformObjectRef, PlatformObjectRef) override { return st::kParameter; }
  int SetProtocolVersionEnabled(PlatformObjectRef, int, bool) override { return st::kParameter; }
  int Handshake(PlatformObjectRef) override { return st::kParameter; }
  int GetNegotiatedProtocolVersion(PlatformObjectRef, int*) override { return st::kParameter; }
  int GetNegotiatedCipher(PlatformObjectRef, uint16_t*) override { return st::kParameter; }
  int Read(PlatformObjectRef, void*, std::size_t, std::size_t*) override { return st::kParameter; }
  int Write(PlatformObjectRef, const void*, std::size_t, std::size_t*) override { return st::kParameter; }
  int Close(PlatformObjectRef) override { return st::kParameter; }
  void Release(PlatformObjectRef) override {}
};

NoPlatformTls unavailable;
PlatformTls* installed = nullptr;

// The system's own, opened on first need and kept for the process.
PlatformTls& SystemPlatformTls() {
  static std::unique_ptr<PlatformTls> system = OpenLibsslTls(kSystemLibsslName);
  return system != nullptr ? *system : unavailable;
}

}  // namespace

PlatformTls& CurrentPlatformTls() { return installed != nullptr ? *installed : SystemPlatformTls(); }

void InstallPlatformTls(PlatformTls* backend) { installed = backend; }

PlatformTls& UnavailablePlatformTls() { return unavailable; }

}  // namespace velquor

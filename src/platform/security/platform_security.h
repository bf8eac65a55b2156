// PlatformSecurity: the operating system's security services that the
// platform TLS path needs (peer trust of an SSL context, certificate
// references, cipher-suite switches, temporary keychains and identity
// import), as primitive calls on opaque references. SecurityFrameworkBridge
// builds its operations on the backend in force: the one installed, else
// the services of the platform TLS in force (platform/platform_tls.h; on
// Linux those of the system's libssl), else a backend that answers every
// call with kPlatformSecurityUnavailable and never makes an object. Tests
// install a fake. References that a call hands out belong to the caller,
// who gives them back with Release.
#pragma once

#include <cstdint>

#include "platform/text_output.h"

namespace velquor {

using PlatformObjectRef = const void*;

// The status the platform itself gives for a service it does not implement.
constexpr int kPlatformSecurityUnavailable = -4;

class PlatformSecurity {
 public:
  virtual ~PlatformSecurity() = default;

  // *certificates := a new array of the peer's certificates, leaf first
  // (left alone when the peer sent none). The platform's status.
  virtual int CopyPeerCertificates(PlatformObjectRef sslContext, PlatformObjectRef* certificates) = 0;
  virtual int ArrayCount(PlatformObjectRef array) = 0;
  // The element at index, not retained; null outside the array.
  virtual PlatformObjectRef ArrayItem(PlatformObjectRef array, int index) = 0;
  // *array := a new array of the given references (each retained).
  virtual int CreateArray(const PlatformObjectRef* items, int count, PlatformObjectRef* array) = 0;
  // der := the certificate's DER bytes.
  virtual int CertificateData(PlatformObjectRef certificate, platform::TextOutput& der) = 0;
  // *certificate := a new certificate of the length DER bytes (null when they
  // are none).
  virtual int CertificateFromData(const char* der, int length, PlatformObjectRef* certificate) = 0;
  // summary := the platform's one-line summary of the subject, UTF-8.
  virtual int CertificateSummary(PlatformObjectRef certificate, platform::TextOutput& summary) = 0;
  // values += the attribute values of the issuer name as written, UTF-8.
  virtual int CertificateIssuerValues(PlatformObjectRef certificate, platform::TextListOutput& values) = 0;
  // *trusted := 1 when the platform trusts the array under its SSL policy;
  // chain (when given) := the DER encodings of the chain it built.
  virtual int EvaluateSslTrust(PlatformObjectRef certificates, int* trusted, platform::TextListOutput* chain) = 0;
  virtual int SetEnabledCiphers(PlatformObjectRef sslContext, const uint16_t* suites, int count) = 0;
  // Creates, opens and unlocks the keychain file name with the password.
  virtual int CreateKeychain(const char* name, const char* password, PlatformObjectRef* keychain) = 0;
  // Removes the keychain from disk; its reference is released separately.
  virtual void DeleteKeychain(PlatformObjectRef keychain) = 0;
  // Imports length PKCS#12 bytes into the keychain; the first identity, its
  // trust (when asked for) and its certificate chain.
  virtual int ImportPkcs12(const char* data, int length, const char* passphrase, PlatformObjectRef keychain,
                           PlatformObjectRef* identity, PlatformObjectRef* trust, PlatformObjectRef* chain) = 0;
  // Imports length bytes of PEM key text: the first key and an array of the
  // certificates found (null when none).
  virtual int ImportPemKey(const char* pem, int length, const char* passphrase, PlatformObjectRef* key,
                           PlatformObjectRef* certificates) = 0;
  virtual int CopyIdentityPrivateKey(PlatformObjectRef identity, PlatformObjectRef* key) = 0;
  virtual void Release(PlatformObjectRef object) = 0;
};

// The backend in force: the one installed, else the platform's own.
PlatformSecurity& CurrentPlatformSecurity();
// Installs a backend (not owned); null restores the platform's own.
void InstallPlatformSecurity(PlatformSecurity* backend);

}  // namespace velquor

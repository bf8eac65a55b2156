// The libssl backend's objects and its class, shared by its two halves: the
// TLS contexts (libssl_tls.cpp) and the certificate services
// (libssl_certificates.cpp). Every reference it hands out is one of the
// records below, counted as the platform counts its objects: made with one
// reference, Release drops one, an array holds one of each item.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/security/libssl_functions.h"
#include "platform/security/platform_security.h"
#include "platform/security/platform_tls.h"

namespace velquor {
namespace libssl {

enum class Kind { kContext, kCertificate, kArray, kIdentity, kKey, kKeychain, kSession };

struct Object {
  explicit Object(Kind k, const Functions* f) : kind(k), fn(f) {}
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  Kind kind;
  const Functions* fn;
  int references = 1;
};

// Drops one reference; the last one frees the record.
void Unref(Object* object);
inline void Retain(Object* object) { ++object->references; }

struct Certificate final : Object {
  Certificate(const Functions* f, X509* x) : Object(Kind::kCertificate, f), x509(x) {}
  ~Certificate() override { fn->X509_free(x509); }
  X509* x509;
};

struct Array final : Object {
  explicit Array(const Functions* f) : Object(Kind::kArray, f) {}
  ~Array() override;
  // Appends the item with a reference of its own. False when memory runs out.
  bool Add(Object* item);
  Object** items = nullptr;
  int count = 0;
  int capacity = 0;
};

// A certificate with its private key.
struct Identity final : Object {
  Identity(const Functions* f, X509* x, PrivateKey* k) : Object(Kind::kIdentity, f), x509(x), key(k) {}
  ~Identity() override {
    fn->X509_free(x509);
    fn->EVP_PKEY_free(key);
  }
  X509* x509;
  PrivateKey* key;
};

struct Key final : Object {
  Key(const Functions* f, PrivateKey* k) : Object(Kind::kKey, f), key(k) {}
  ~Key() override { fn->EVP_PKEY_free(key); }
  PrivateKey* key;
};

// A negotiated session that another context may resume.
struct Session final : Object {
  Session(const Functions* f, SslSession* s) : Object(Kind::kSession, f), session(s) {}
  ~Session() override { fn->SSL_SESSION_free(session); }
  SslSession* session;
};

// Identities live in memory here; the keychain only stands for them.
struct Keychain final : Object {
  explicit Keychain(const Functions* f) : Object(Kind::kKeychain, f) {}
};

struct Context final : Object {
  Context(const Functions* f) : Object(Kind::kContext, f) {}
  ~Context() override;
  SslContext* sslContext = nullptr;
  Ssl* ssl = nullptr;
  PlatformTlsRead read = nullptr;
  PlatformTlsWrite write = nullptr;
  const void* connection = nullptr;
  bool breakOnServerAuth = false;
  bool breakOnCertRequested = false;
  bool server = false;  // the server role: waits for the client's hello
  // A server's view of the client's certificate while its check is paused
  // (a reference of its own; libssl names the peer only once it passed).
  X509* pausedLeaf = nullptr;
  bool started = false;
  bool verifyPaused = false;
  bool failed = false;  // a fatal error ended the session: no close notification
  bool protocolsChosen = false;
  unsigned enabledProtocols = 0;  // bit n: protocol number n
  char* peerName = nullptr;
  int lastIoStatus = 0;  // of the last transport call
  // What a blocked write took and the transport has not yet: written on
  // the next Write.
  unsigned char* pending = nullptr;
  std::size_t pendingLength = 0;
  std::size_t pendingDone = 0;
};

class LibsslTls final : public PlatformTls, public PlatformSecurity {
 public:
  LibsslTls(const Functions& functions, BioMethod* bioMethod, const char* trustFile);
  ~LibsslTls() override;

  // ---- PlatformTls (libssl_tls.cpp) ----------------------------------------
  bool Available() override { return true; }
  int CreateContext(PlatformObjectRef* context) override;
  int CreateServerContext(PlatformObjectRef* context) override;
  int SetIoFuncs(PlatformObjectRef context, PlatformTlsRead read, PlatformTlsWrite write) override;
  int SetConnection(PlatformObjectRef context, const void* connection) override;
  int SetSessionOption(PlatformObjectRef context, PlatformTlsOption option, bool on) override;
  int SetPeerDomainName(PlatformObjectRef context, const char* name, std::size_t length) override;
  // A store of the context's own: the system's roots and each file's
  // certificates.
  int AddTrustedCertificateFiles(PlatformObjectRef context, const char* paths) override;
  int SetCertificate(PlatformObjectRef context, PlatformObjectRef identityAndChain) override;
  int SetProtocolVersionEnabled(PlatformObjectRef context, int protocol, bool enable) override;
  int Handshake(PlatformObjectRef context) override;
  int GetNegotiatedProtocolVersion(PlatformObjectRef context, int* protocol) override;
  int GetNegotiatedCipher(PlatformObjectRef context, uint16_t* suite) override;
  int Read(PlatformObjectRef context, void* data, std::size_t length, std::size_t* processed) override;
  int Write(PlatformObjectRef context, const void* data, std::size_t length, std::size_t* processed) override;
  int CopySession(PlatformObjectRef context, PlatformObjectRef* session) override;
  int SetSession(PlatformObjectRef context, PlatformObjectRef session) override;
  int Close(PlatformObjectRef context) override;
  PlatformSecurity* Security() override { return this; }

  // ---- PlatformSecurity (libssl_certificates.cpp) ---------------------------
  int CopyPeerCertificates(PlatformObjectRef sslContext, PlatformObjectRef* certificates) override;
  int ArrayCount(PlatformObjectRef array) override;
  PlatformObjectRef ArrayItem(PlatformObjectRef array, int index) override;
  int CreateArray(const PlatformObjectRef* items, int count, PlatformObjectRef* array) override;
  int CertificateData(PlatformObjectRef certificate, platform::TextOutput& der) override;
  int CertificateFromData(const char* der, int length, PlatformObjectRef* certificate) override;
  int CertificateSummary(PlatformObjectRef certificate, platform::TextOutput& summary) override;
  int CertificateIssuerValues(PlatformObjectRef certificate, platform::TextListOutput& values) override;
  int EvaluateSslTrust(PlatformObjectRef certificates, int* trusted, platform::TextListOutput* chain) override;
  int SetEnabledCiphers(PlatformObjectRef sslContext, const uint16_t* suites, int count) override;
  int CreateKeychain(const char* name, const char* password, PlatformObjectRef* keychain) override;
  void DeleteKeychain(PlatformObjectRef) override {}
  int ImportPkcs12(const char* data, int length, const char* passphrase, PlatformObjectRef keychain,
                   PlatformObjectRef* identity, PlatformObjectRef* trust, PlatformObjectRef* chain) override;
  int ImportPemKey(const char* pem, int length, const char* passphrase, PlatformObjectRef* key,
                   PlatformObjectRef* certificates) override;
  int CopyIdentityPrivateKey(PlatformObjectRef identity, PlatformObjectRef* key) override;
  // Both interfaces release the same records.
  void Release(PlatformObjectRef object) override;

 private:
  // The trust anchors, loaded on first need; null when they cannot be.
  X509Store* TrustStore();
  // The session's setup before its first handshake step.
  void Prepare(Context& context);
  int MakeContext(bool server, PlatformObjectRef* context);
  // The status of a failed handshake step, from the error queue and the
  // verification result.
  int HandshakeFailure(Context& context, int error);
  // The certificate (or identity) of a reference; null for other records.
  X509* CertificateOf(PlatformObjectRef reference) const;

  // The decoded certificate of der, from the recent ones or decoded now and
  // kept: a chain check hands the same certificates over on every
  // handshake, and the library's decoding costs more than the check. Null
  // for bytes that are no single certificate; the caller owns a reference.
  X509* DecodedCertificate(const char* der, int length);

  // Recently decoded certificates by their DER bytes, the oldest replaced.
  struct DecodedSlot {
    unsigned char* der = nullptr;
    int length = 0;
    X509* x509 = nullptr;
    uint64_t lastUse = 0;
  };
  static constexpr int kDecodedSlots = 32;
  std::mutex decodedLock_;
  DecodedSlot decoded_[kDecodedSlots];
  uint64_t decodedClock_ = 0;

  Functions fn_;
  BioMethod* bioMethod_;
  char* trustFile_ = nullptr;
  X509Store* trustStore_ = nullptr;
  bool trustLoaded_ = false;
};

}  // namespace libssl
}  // namespace velquor

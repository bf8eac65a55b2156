// SecurityFrameworkBridge: the operations of the platform TLS path over the
// PlatformSecurity backend in force: the peer's chain with its leaf texts and
// trust verdict, certificate bytes and names, protocol names, cipher-suite
// numbers by name, and the import of an identity into a temporary keychain.
// Every operation returns 0 or a code; platform statuses pass unchanged.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"
#include "platform/security/platform_security.h"

namespace velquor {

namespace security_bridge_codes {
constexpr int kUnknownCipherSuite = 284;
constexpr uint16_t kNoSuite = 0xFFFF;
}  // namespace security_bridge_codes

class SecurityFrameworkBridge {
 public:
  // The peer's certificates of an SSL context. certificates (when given)
  // receives the array; subjectText, subjectSummary and issuerText are the
  // leaf's (the issuer falls back to the second certificate's subject);
  // trusted (when given) the platform's verdict. Without peer certificates
  // 0 with the outputs untouched; else the first failing step's code.
  static int CopyPeerCertificates(PlatformObjectRef sslContext, PlatformObjectRef* certificates,
                                  ByteString& subjectText, ByteString& subjectSummary, ByteString& issuerText,
                                  int* trusted);
  // The subject distinguished-name text, read from the certificate's DER by
  // the library's own parser.
  static int CertificateSubjectText(PlatformObjectRef certificate, ByteString& subject);
  static int SubjectFromDer(const ByteString& der, ByteString& subject);
  // The platform's subject summary; empty when it gives none. 0.
  static int CertificateSubjectSummary(PlatformObjectRef certificate, ByteString& summary);
  // The value of the issuer name's last attribute; issuer untouched when the
  // platform cannot read the name. 0.
  static int CertificateIssuerName(PlatformObjectRef certificate, ByteString& issuer);
  static int CertificateDer(PlatformObjectRef certificate, ByteString& der);
  // Base64 of the DER bytes in lines of 64 characters.
  static int CertificateBase64(PlatformObjectRef certificate, ByteString& out);
  // *certificate := a platform certificate of the "CERTIFICATE" block of the
  // text, of the whole text as Base64, or of DER bytes as given; null when the
  // bytes are no certificate. 0, or the decoder's code with *certificate
  // untouched.
  static int CertificateFromPem(const char* text, int length, PlatformObjectRef* certificate);
  // 1 when the platform trusts the chain of the PEM (or DER) texts, else 0,
  // also when one of them is no certificate; chain := the chain it built.
  static int EvaluateChain(const PackedStringList& pemTexts, PackedStringList* chain);
  // 1 when the platform trusts the certificates under its SSL policy, else 0
  // (every platform failure included); chain := the chain it built.
  static int EvaluateTrust(PlatformObjectRef certificates, PackedStringList* chain);

  // The suite number of a platform cipher-suite constant name (length bytes,
  // all of a NUL-terminated text when negative): the whole name must equal a
  // row's, in its letter case unless ignoreCase; 0xFFFF for any other text,
  // the empty one included.
  static uint16_t CipherSuiteCode(const char* name, int length, bool ignoreCase = false);
  // Enables the suites of a ";"-separated list of names (any letter case,
  // blanks around items ignored) on the context. 0 without a context or
  // list; 284 before any platform call when an item is empty or names no
  // suite; else the platform's status.
  static int SetEnabledCiphers(PlatformObjectRef sslContext, const char* list);
  // The name of a platform SSL protocol number; "" for an unknown number.
  static int ProtocolName(int protocol, ByteString& out);

  // The temporary keychain file name of an owner: "velquor_<decimal
  // address>.keychain", so one owner always reuses its own name.
  static int KeychainName(const void* owner, ByteString& out);
  // Creates the owner's temporary keychain with a fresh random password
  // (never stored, logged or shown) and imports the PKCS#12 bytes into it:
  // the first identity, its trust (when trust is given) and chain. The
  // keychain is handed out as soon as it exists. The first failing status.
  static int ImportPkcs12Identity(const ByteString& data, const char* password, const void* owner,
                                  PlatformObjectRef* identity, PlatformObjectRef* chain, PlatformObjectRef* trust,
                                  PlatformObjectRef* keychain);
  // Imports PEM key text after releasing what key and certificates held: a
  // traditional "RSA PRIVATE KEY" encrypted with AES-128-CBC is decrypted
  // here and imported as clear PEM without passphrase; any other text goes
  // to the platform with the password as passphrase. The decoder's or the
  // platform's code.
  static int ImportPemPrivateKey(const ByteString& pem, const char* password, PlatformObjectRef* key,
                                 PlatformObjectRef* certificates);
};

}  // namespace velquor

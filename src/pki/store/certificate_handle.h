// CertificateHandle: the certificate object that components expose and
// accept. It names a store (a path or the store's bytes, a store type and a
// password) and a subject selector; selecting opens the store into `store`
// and makes one entry current, from which every certificate and key
// property is read. It also holds the platform objects made for the
// platform TLS and releases them on Reset and destruction. Failing
// operations put their message into the handle's last-error text.
// Text getters return pointers into the handle (scratchText, the current
// certificate's strings, or constant texts), never null.
#pragma once

#include <cstdint>

#include "foundation/containers/lazy_pointer_array.h"
#include "foundation/core/error_holder.h"
#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"
#include "pki/store/certificate_store.h"
#include "platform/security/platform_security.h"

namespace velquor {

namespace certificate_handle_codes {
constexpr int kWrongStoreType = 271;
constexpr int kCertificateNotFound = 272;
constexpr int kEmptyCertificateText = 282;
constexpr int kNoCertificateSelected = 144;
}  // namespace certificate_handle_codes

class CertificateHandle : public ErrorHolder {
 public:
  CertificateHandle() = default;
  CertificateHandle(const CertificateHandle&) = delete;
  CertificateHandle& operator=(const CertificateHandle&) = delete;
  ~CertificateHandle();

  // storePassword := the first length bytes of text (NUL-terminated for a
  // negative length; null gives ""). Does not reopen the store. 0 or 200.
  int SetStorePassword(const char* text, int length);
  // storeType 0, the strings emptied, the platform objects released, the
  // store cleared. 0.
  int Reset();
  // The store with deep copies of its entries and every string; platform
  // objects are neither copied nor released. 0 or the first buffer error.
  int CopyFrom(const CertificateHandle& other);
  // A new handle made by CopyFrom; null when memory runs out.
  CertificateHandle* Clone() const;
  // Reset, then storeType, storeData (empty for storeLength < 1) and the
  // password are set and the subject is selected (SelectSubject's result).
  int Load(const char* store, int storeLength, const char* password, const char* subject, int storeType,
           ByteString* logText);
  // subject := the text (null as ""); opens storeData into the store and
  // selects the subject ("*" or "": the first entry). Nothing is opened for
  // storeType 0 with an empty subject. 0, the store's code, 272 or 271.
  int SelectSubject(const char* subject, ByteString* logText);
  // Selects a certificate by its bytes: inside the configured PFX or P7B
  // store when it holds them, else the bytes become the store. 0 or a code.
  int SetEncoded(const char* data, int length);
  // The index of the store entry whose certificate has the DER bytes of the
  // certificate that data holds (now current), or -1.
  int SelectByEncoded(const char* data, int length);
  // out := the current entry in a named export format. 0 or the
  // exporter's code, whose text becomes the last-error text.
  int Export(const char* format, const char* password, int includePrivateKey, const PackedStringList& names,
             const PackedStringList& values, const char* certificateEncryption, const char* keyEncryption,
             ByteString& out, const char* trailing);
  // 0 when the store's detected type satisfies the requested type; else
  // 271 with "The certificate store could not be opened (0x80092002).".
  int CheckStoreType(int requested);
  // Releases the identity, the private key and the certificate array,
  // deletes the temporary keychain, and nulls each. 0.
  int ReleasePlatformObjects();
  // Makes the platform objects of the current entry for the platform TLS,
  // after releasing the old ones: a PKCS#12 entry is imported (decoded first
  // when its bytes are Base64 text) into this handle's temporary keychain as
  // identity, certificate array and private key; a certificate entry gives a
  // one-certificate array and no identity; a key-only entry's PEM key is
  // imported as private key. 0, the platform's status, or -1 when the
  // PKCS#12 bytes cannot be copied.
  int CreatePlatformIdentity();

  const char* GetStore() const { return storeData.Data(); }
  int GetStoreLength() const { return storeData.Length(); }
  int GetStoreType() const { return storeType; }
  const char* GetSubject() const { return subject.CStr(); }
  // The password of the last opening (kept by the store), not the pending one.
  const char* GetStorePassword() const { return store.password.CStr(); }

  // out := the DER bytes of the selected certificate; out untouched and 0
  // without one.
  int GetEncodedDer(ByteString& out);

  // The selected certificate as PEM text labelled "CERTIFICATE", or "".
  const char* GetCertificatePem();
  // data := the certificate's PEM text (in scratchText) with its length;
  // without a certificate "" and 0. 0, 282 when the PEM text is empty.
  int GetEncoded(char** data, int* length);
  int GetEncoded(ByteString& out);
  // The current key's SSH fingerprint ("aa:bb:..." under MD5, SHA-1 or
  // SHA-256), or "".
  const char* GetFingerprint();
  const char* GetFingerprintSHA1();
  const char* GetFingerprintSHA256();
  // out := the current key as XML "RSAKeyValue" or "DSAKeyValue" text
  // (private members only with includePrivate); other key types give an
  // empty out and 0; 144 without a key.
  int ExportKeyXml(int includePrivate, ByteString& out);
  // Orders the selected certificate into its chain, leaf first, over this
  // store, extraCertificates (text in any form the opener reads, never a
  // file name), the ";"-separated trustedCaList (each item a CA file or
  // folder, or certificate text; one that cannot be opened fails the call)
  // and caFileList (the same; items that cannot be opened are skipped); the
  // system bundle is trusted when neither list names anything. The last
  // extra certificate is dropped when its SHA-256 thumbprint is one of the
  // ","-separated excludedThumbprints. status := 0 trusted, 0x20 not ending
  // in a trusted certificate, 0x01 a certificate outside its validity
  // period (a trusted chain keeps it only for an issuer: the leaf's dates
  // are its user's to judge; flags 0x01 clears it; flags 0x10 counts a
  // self-signed top as trusted). chain (when not null) gets one handle per certificate.
  // 0 or a code with the last-error text set; an untrusted chain is no
  // error.
  int BuildChain(LazyPointerArray<CertificateHandle>* chain, int* status, int flags, const char* extraCertificates,
                 const char* trustedCaList, const char* caFileList, const char* excludedThumbprints);
  // The platform's trust evaluation of the store's certificates: list gets
  // the chain it built (DER), status 1 when trusted. 0 or a PEM code.
  int BuildPlatformChain(PackedStringList* list, int* status);
  // True when this certificate's issuer is issuer's subject and the issuer
  // certificate's key verifies its signature; false without either.
  bool IsIssuedBy(CertificateHandle* issuer);
  // The current key's public part as PEM "PUBLIC KEY", or "".
  const char* GetPublicKey();
  // The current entry's private key as PKCS#8 PEM "PRIVATE KEY", or "".
  const char* GetPrivateKey();

  // Certificate texts ("" without a certificate).
  const char* GetEffectiveDate();
  const char* GetExpirationDate();
  const char* GetExtendedKeyUsage();
  // The CRL distribution points of the certificate, for revocation checks.
  const char* GetCrlDistributionPoints();
  const char* GetIssuer();
  const char* GetSerialNumber();  // "00" without a certificate or serial
  const char* GetSignatureAlgorithm();
  // form 0: the property text; form 1: the text for host-name tests.
  const char* GetSubjectAltNames(int form);
  const char* GetThumbprintMD5();
  const char* GetThumbprintSHA1();
  const char* GetThumbprintSHA256();
  const char* GetUsage();
  int GetUsageFlags();
  const char* GetVersion();  // "V1", "V2", "V3" for version fields 0-2

  // Key answers of the current entry.
  int GetPrivateKeyAvailable();
  const char* GetPrivateKeyContainer() const { return ""; }
  const char* GetPublicKeyAlgorithm();
  int GetPublicKeyLength();
  int GetKeyType();
  bool IsRsaKey() { return GetKeyType() == AsymmetricKey::kRsa; }
  bool IsEcKey() { return GetKeyType() == AsymmetricKey::kEc; }
  bool IsEdwardsKey() { return GetKeyType() == AsymmetricKey::kEdwards; }

  // The extensions of the selected certificate in their order; an index
  // outside the list gives "", an empty value and 0. A value is the content
  // of its OCTET STRING, in scratchText; a DER error is the result.
  int GetExtensionCount();
  const char* GetExtensionOid(int i);
  int GetExtensionValue(int i, char** data, int* length);
  int GetExtensionCritical(int i);

  CertificateStore store;
  int32_t storeType = 0;
  ByteString storeData;
  ByteString encoded;
  ByteString subject;
  WipingStringBuffer storePassword;
  ByteString scratchText;
  PlatformObjectRef platformIdentity = nullptr;
  PlatformObjectRef platformPrivateKey = nullptr;
  PlatformObjectRef platformCertificates = nullptr;
  PlatformObjectRef temporaryKeychain = nullptr;

 private:
  // subject := the subject text of the selected certificate (unchanged
  // without one). 0 or 200.
  int TakeSelectedSubject();
  const char* Thumbprint(const char* hashName);
  CertificateExtension* ExtensionAt(int i);
};

}  // namespace velquor

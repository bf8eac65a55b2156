// CertificateManagerEngine: the engine of the CertMgr component. It keeps one
// selected certificate (a CertificateHandle), the settings for making keys
// and self-signed certificates, the key that createKey made and the result
// of the last export or save. It opens no connection of its own; the
// revocation checks fetch through a temporary HTTP engine
// (revocation_check.h).
#pragma once

#include "foundation/frame/component_event.h"
#include "foundation/strings/packed_string_list.h"
#include "net/socket_component_base.h"
#include "pki/store/certificate_handle.h"
#include "pki/store/certificate_store.h"
#include "velquor/pki/certmgr.h"

namespace velquor {

namespace certmgr_events {
using namespace event_arg;
inline constexpr Event<Bytes, Text, Text, Text, Int, Int> kCertChain{
    VELQUOR_EVENT(CERTMGR, CERTCHAIN, "CertChain")};
inline constexpr Event<Bytes, Text, Text, Text, Int> kCertList{VELQUOR_EVENT(CERTMGR, CERTLIST, "CertList")};
inline constexpr Event<Int, Text> kError{VELQUOR_EVENT(CERTMGR, ERROR, "Error"), EventRole::kError};
inline constexpr Event<Text, Int, Text, Int> kKeyList{VELQUOR_EVENT(CERTMGR, KEYLIST, "KeyList")};
inline constexpr Event<Int, Text, Text> kLog{VELQUOR_EVENT(CERTMGR, LOG, "Log")};
inline constexpr Event<Text> kStoreList{VELQUOR_EVENT(CERTMGR, STORELIST, "StoreList")};
inline constexpr EventInfo kAll[] = {kCertChain.Info(), kCertList.Info(), kError.Info(),
                                     kKeyList.Info(),   kLog.Info(),      kStoreList.Info()};
}  // namespace certmgr_events

class CertificateManagerEngine : public SocketComponentBase {
 public:
  CertificateManagerEngine() = default;

  // The reset method: the creation and export settings back to their
  // defaults, the selection emptied, store type 2 and store "MY". LogLevel,
  // MaskSensitiveData, CACerts, SerialNumber and the created key stay. 0.
  int ResetComponent();
  int Config(ConfigSetting* setting, const char*& result) override;
  int FireError(int code, const char* text) override { return certmgr_events::kError.Fire(*this, code, text); }

  // A new key pair into the created-key store. 0, or the generator's code
  // (the store then empty).
  int CreateKey(const char* keyName);
  // A self-signed certificate with a new key, routed by the working store
  // type (0-3 PFX, 6 PEM with its private key, 11 P7B). 0 or the first
  // failing code with its text; 281 for another store type.
  int CreateCertificate(const char* subject, int32_t serialNumber);

  // Property setters.
  int SetCertStore(const char* data, int length);
  int SetCertStorePassword(const char* password);
  int SetCertStoreType(int type);
  int SetCertSubject(const char* subject);
  int SetCertEncoded(const char* data, int length);

  // Methods.
  int ReadCertificate(const char* fileName);
  // The two raise an event per certificate; from one of them either is
  // refused with 143 before anything changes.
  int ListStoreCertificates(const char*& result);
  int ShowCertificateChain(const char*& result);
  int ExportCertificate(const char* certFile, const char* password);
  int SaveCertificate(const char* fileName);
  int CheckCRL();
  int CheckOCSP();

  // Property readers that differ from the handle's own.
  const char* GetCertSubject();
  const char* GetCertIssuer();
  const char* GetPublicKeyAlgorithm();
  int GetCertUsageFlags();
  int GetStoreValue(const char*& data) const;

  // Log level 1 "Info" with the text (LogLevel at least 1).
  void LogInfo(const char* text);
  // Log level 3 "Certificate Store": label, ": ", LF and the content (a
  // path's file content; Base64 when it holds bytes of 0x80 and above), or
  // "******" when masked.
  int LogContent(const char* data, int length, const char* label, bool masked);

  CertificateHandle cert;        // the selected certificate
  CertificateStore createdKeys;  // the key createKey made
  ByteString storeValue;         // the working copy of CertStore
  ByteString storePassword;
  int32_t reportedStoreType = 2;
  int32_t workingStoreType = 2;
  ByteString selectedSubject;
  PackedStringList keyAttributeNames;
  PackedStringList keyAttributeValues;

  int32_t CertKeyLength = 2048;
  int32_t CertValidityTime = 365;
  int32_t CertValidityOffset = 0;
  int32_t keyUsageFlags = 0;
  ByteString SubjectAltNames;
  ByteString CertExtendedKeyUsage;
  ByteString CertSignatureAlgorithm;
  ByteString CertPublicKeyAlgorithm;
  ByteString SerialNumber;
  ByteString PFXKeyEncryptionAlgorithm;
  ByteString PFXCertEncryptionAlgorithm;
  ByteString CertComment;
  ByteString ExportFormat;
  bool ExportPrivateKey = true;
  ByteString CertificateOutputFormat;
  ByteString ExportedCert;
  bool EncodeExportedCert = false;
  ByteString CACerts;
  bool MaskSensitiveData = true;
  ByteString resultText;

 private:
  int ListStore();
  int ShowChain();
  bool listing_ = false;  // ListStoreCertificates or ShowCertificateChain runs
  // Loads the selection from the created bytes and writes them to the store
  // file under the rule of the store type. 0 or the failing code.
  int TakeCreated(const ByteString& bytes, int loadType, bool writeFile);
  // The extra name/value lists of JWK and comment export.
  int ExtraLists(bool jwk, bool logJwk, PackedStringList& names, PackedStringList& values);
  int WriteExported(const char* fileName);
  // The PEM texts of the selected certificate's chain.
  int ChainTexts(PackedStringList& texts);
  void TakeKeyAttributes();

  ByteString scratch_;
};

}  // namespace velquor

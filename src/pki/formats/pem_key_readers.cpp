// Readers of the standard key containers into a key holder: PKCS#8
// PrivateKeyInfo (plain or encrypted, DER or Base64), SubjectPublicKeyInfo,
// and PEM text holding either.

#include <cstring>

#include "foundation/core/result_codes.h"
#include "foundation/strings/inline_string.h"
#include "pki/formats/certificate_formats.h"
#include "pki/formats/pem_armor.h"
#include "pki/formats/private_key_encryption.h"
#include "pki/x509/asymmetric_key.h"
#include "pki/x509/certificate.h"
#include "pki/x509/x509_codec.h"

namespace velquor {

// Turns DER, Base64 or PEM bytes into an AsymmetricKey. The PEM reader picks a label from the
// text, unwraps that block and hands the DER to the private or the public reader. Both of these
// decode into a local object and copy it to the caller's key only after success, so a failed
// decode leaves that key as it was.
int CertificateFormats::ReadPkcs8PrivateKey(AsymmetricKey& key, const char* data, int length, int isBase64,
                                            int isEncrypted, const char* password) {
  if (data == nullptr || length < 0) length = 0;
  PemArmor der;
  int rc = der.Assign(data, length);
  if (rc == 0 && isBase64 != 0) rc = der.DecodeBase64(0, 0, 0);
  if (rc == 0 && isEncrypted != 0) {
    PemArmor plain;
    // Base64 has to be gone before this step, which takes DER. The result goes to a second buffer
    // because der is still being read as the input.
    rc = PrivateKeyEncryption::DecryptPrivateKeyInfo(plain, der.Data(), der.Length(), password);
    if (rc == 0) rc = der.CopyFrom(plain);
  }
  if (rc != 0) return rc;
  AsymmetricKey read;
  int32_t version = 0;
  ByteString algorithm;
  rc = X509Codec::DecodePrivateKeyInfo(der.Data(), der.Length(), version, algorithm, read);
  return rc != 0 ? rc : key.CopyFrom(read);
}

int CertificateFormats::ReadPublicKeyInfo(AsymmetricKey& key, const char* der, int length) {
  if (der == nullptr || length < 0) length = 0;
  ByteString copy;
  int rc = copy.Assign(der, length);
  PublicKeyInfo info;
  if (rc == 0) rc = X509Codec::DecodePublicKeyInfo(copy, info);
  if (rc != 0) return rc;
  // A key algorithm the reader does not know leaves no key to return.
  if (info.key.type == AsymmetricKey::kNone) return kUnsupportedAlgorithm;
  return key.CopyFrom(info.key);
}

int CertificateFormats::ReadPemKey(AsymmetricKey& key, const char* text) {
  if (text == nullptr) text = "";
  // The search covers the whole text, so a text with a public block followed by a private one is
  // read as private. Without any match the public label is tried.
  const bool isPrivate = std::strstr(text, "PRIVATE KEY") != nullptr;
  ByteString der;
  int rc = DecodePem(text, isPrivate ? "PRIVATE KEY" : "PUBLIC KEY", der, nullptr);
  if (rc != 0) return rc;
  return isPrivate ? ReadPkcs8PrivateKey(key, der.Data(), der.Length(), 0, 0, nullptr)
                   : ReadPublicKeyInfo(key, der.Data(), der.Length());
}

}  // namespace velquor

// PKCS#11 token references in their text form: the module path line and a
// PEM "SECURITY KEY" block of 14 or 15 DER fields. The fields are stored as
// bytes; nothing here loads the module or talks to a token.

#include <cstring>

#include "foundation/core/result_codes.h"
#include "foundation/der/der_buffer.h"
#include "pki/formats/certificate_formats.h"
#include "pki/store/store_entry_records.h"
#include "pki/x509/x509_codec.h"

namespace velquor {

namespace {

constexpr int kBadReference = 202;
constexpr int kRequiredFields = 14;

constexpr const char* kFieldNames[] = {
    "PKCS11_SLOT_ID",          "PKCS11_SLOT_DESC",          "PKCS11_MANUFACTURER_ID",
    "PKCS11_HARDWARE_VERSION", "PKCS11_FIRMWARE_VERSION",   "PKCS11_TOKEN_LABEL",
    "PKCS11_TOKEN_MANUFACTURER_ID", "PKCS11_TOKEN_MODEL",   "PKCS11_SERIAL_NUMBER",
    "PKCS11_PUBLIC_KEY_PEM",   "PKCS11_KEY_ID",             "PKCS11_CERT_NAME",
    "PKCS11_PRIVATE_KEY_HANDLE", "PKCS11_PUBLIC_KEY_HANDLE", "PKCS11_CERT_SUBJECT",
};
constexpr int kFieldCount = static_cast<int>(sizeof kFieldNames / sizeof kFieldNames[0]);

// The public key of a PEM "PUBLIC KEY" text.
int ReadPublicKeyPem(const char* text, AsymmetricKey& key) {
  ByteString spki;
  int rc = CertificateFormats::DecodePem(text, "PUBLIC KEY", spki, nullptr);
  PublicKeyInfo info;
  if (rc == kOk) rc = X509Codec::DecodePublicKeyInfo(spki, info);
  if (rc == kOk) rc = key.CopyFrom(info.key);
  return rc;
}

}  // namespace

int SecurityKeyStore::AddField(const char* name, const char* value, int length) {
  int rc = fieldNames.AppendText(name);
  if (rc == kOk) rc = fieldValues.AppendBytes(value, length);
  return rc;
}

const char* SecurityKeyStore::Field(const char* name) const {
  const int i = fieldNames.IndexOf(name, 0);
  return i >= 0 ? fieldValues.GetItem(i) : "";
}

int SecurityKeyStore::Load(const char* input) {
  ByteString text;
  int rc = text.Assign(input != nullptr ? input : "");
  if (rc == kOk) rc = text.ReplaceAll("\r\n", "\n");
  if (rc == kOk) rc = text.ReplaceAll("\r", "\n");
  if (rc != kOk) return rc;
  const char* lineEnd = std::strchr(text.CStr(), '\n');
  if (text.Length() == 0 || lineEnd == nullptr) return kBadReference;
  const int pathLength = static_cast<int>(lineEnd - text.CStr());

  ByteString der;
  if ((rc = CertificateFormats::DecodePem(lineEnd + 1, "SECURITY KEY", der, nullptr)) != kOk) return rc;
  DerBuffer outer;
  ByteString sequence;
  if ((rc = outer.Assign(der.Data(), der.Length())) != kOk) return rc;
  if ((rc = outer.GetElement(0, sequence)) != kOk) return rc;
  DerBuffer fields;
  if ((rc = fields.Assign(sequence.Data(), sequence.Length())) != kOk) return rc;
  ByteString values[kFieldCount];
  int count = 0;
  for (; count < kFieldCount; ++count) {
    rc = fields.GetElement(count, values[count]);
    if (rc == 447) break;
    if (rc != kOk) return rc;
  }
  if (count < kRequiredFields) return kBadReference;

  // The path is kept as a field like the others; it is never opened.
  if ((rc = AddField("PKCS11_DLL_PATH", text.Data(), pathLength)) != kOk) return rc;
  for (int i = 0; i < count; ++i) {
    if ((rc = AddField(kFieldNames[i], values[i].Data(), values[i].Length())) != kOk) return rc;
  }

  const char* publicKey = Field("PKCS11_PUBLIC_KEY_PEM");
  if (std::strstr(publicKey, "-----BEGIN CERTIFICATE-----") != nullptr) {
    ByteString certificateDer;
    rc = CertificateFormats::DecodePem(publicKey, "CERTIFICATE", certificateDer, nullptr);
    if (rc == kOk) rc = X509Codec::DecodeCertificate(certificateDer.Data(), certificateDer.Length(), *this);
    if (rc == kOk) rc = key.CopyFrom(tbs.subjectPublicKeyInfo.key);
  } else {
    rc = ReadPublicKeyPem(publicKey, key);
  }
  if (rc != kOk) return rc;
  if ((rc = key.attributeNames.CopyFrom(fieldNames)) != kOk) return rc;
  return key.attributeValues.CopyFrom(fieldValues);
}

}  // namespace velquor

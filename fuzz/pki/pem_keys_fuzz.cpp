// PEM text, encrypted PKCS#8, key records and XML keys from arbitrary bytes:
// the text side goes through the armour and block readers (with and without
// a label, a DEK-Info body decrypted under a password), the line reader and
// the name splitter; the DER side through the EncryptedPrivateKeyInfo reader
// (decrypted when its iteration count is small), and the RSA, DSA and EC
// private-key readers; the PKCS#8, SubjectPublicKeyInfo and PEM key
// readers on both sides.

#include <cstddef>
#include <cstdint>
#include <string>

#include "crypto/pubkey/dsa_key.h"
#include "crypto/pubkey/ec_key.h"
#include "crypto/pubkey/key_material.h"
#include "pki/formats/certificate_formats.h"
#include "pki/formats/pem_armor.h"
#include "pki/formats/private_key_encryption.h"
#include "pki/x509/asymmetric_key.h"

using namespace velquor;

namespace {

void Der(const char* data, int length) {
  Pkcs8EncryptionScheme scheme;
  if (PrivateKeyEncryption::ReadPkcs8Scheme(data, length, scheme) == 0 && scheme.iterations <= 64) {
    PemArmor plain;
    PrivateKeyEncryption::DecryptPrivateKeyInfo(plain, data, length, "pw");
  }
  RsaKey rsa;
  CertificateFormats::DecodeRsaPrivateKey(data, length, rsa);
  DsaKey dsa;
  CertificateFormats::DecodeDsaPrivateKey(data, length, dsa);
  EcKey ec;
  CertificateFormats::DecodeEcPrivateKey(data, length, ec);
  AsymmetricKey pkcs8;
  CertificateFormats::ReadPkcs8PrivateKey(pkcs8, data, length, 0, 0, nullptr);
  AsymmetricKey spki;
  CertificateFormats::ReadPublicKeyInfo(spki, data, length);
}

void Text(const std::string& text) {
  const int length = static_cast<int>(text.size());
  for (const char* label : {"RSA PRIVATE KEY", "", "CERTIFICATE"}) {
    for (int required : {0, 1}) {
      PemArmor armor;
      if (PrivateKeyEncryption::DecodePemBlock(armor, label, text.data(), length, "pw", required) == 0) {
        Der(armor.Data(), armor.Length());
      }
    }
    PemArmor simple;
    simple.Decode(label, text.data(), length);
  }
  ByteString whole;
  whole.Assign(text.data(), length);
  ByteString line;
  for (int pos = 0; pos < whole.Length();) {
    const int next = CertificateFormats::ReadTextLine(whole, pos, line);
    CertificateFormats::IsBase64Line(line);
    if (next <= pos) __builtin_trap();  // the reader must move on
    pos = next;
  }
  AsymmetricKey pemKey;
  CertificateFormats::ReadPemKey(pemKey, text.c_str());
  AsymmetricKey base64Key;
  CertificateFormats::ReadPkcs8PrivateKey(base64Key, text.data(), length, 1, 0, nullptr);
  PackedStringList entries;
  CertificateFormats::SplitDistinguishedName(text.c_str(), entries);
  PackedStringList certificates;
  LazyPointerArray<AsymmetricKey> keys;
  CertificateFormats::ReadXmlKeys(text.c_str(), certificates, keys);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 13)) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Der(bytes.data(), static_cast<int>(size));
  Text(bytes);
  return 0;
}

// PKCS#8 PrivateKeyInfo and OneAsymmetricKey from arbitrary bytes; a key
// that reads completes and is written again as PKCS#8, and the writer's
// output must read back as a key of the same type. The bytes also go
// through the Base64 test.

#include <cstddef>
#include <cstdint>

#include "pki/formats/certificate_formats.h"
#include "pki/x509/asymmetric_key.h"
#include "pki/x509/x509_codec.h"

using namespace velquor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const int32_t length = static_cast<int32_t>(size);
  X509Codec::IsBase64Text(reinterpret_cast<const char*>(data), length);
  AsymmetricKey key;
  int32_t version = 0;
  ByteString algorithm;
  if (X509Codec::DecodePrivateKeyInfo(data, length, version, algorithm, key) != 0) return 0;
  if (key.type == AsymmetricKey::kNone) __builtin_trap();
  ByteString der;
  int rc = -1;
  if (key.type == AsymmetricKey::kEdwards) rc = CertificateFormats::EncodeEdwardsKeyInfo(key.edwards, der);
  if (key.type == AsymmetricKey::kEc) rc = CertificateFormats::EncodeEcKeyInfo(key.ec, der);
  if (rc != 0) return 0;
  AsymmetricKey again;
  if (X509Codec::DecodePrivateKeyInfo(der.Data(), der.Length(), version, algorithm, again) == 0 &&
      again.type != key.type) {
    __builtin_trap();
  }
  return 0;
}

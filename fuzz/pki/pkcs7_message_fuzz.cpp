// PKCS#7 messages and P7B bundles from arbitrary bytes: the ContentInfo
// reader with its SignedData and EnvelopedData readers; a SignedData that
// reads is written and read again, and a bundle is ordered and searched.

#include <cstddef>
#include <cstdint>

#include "foundation/der/der_buffer.h"
#include "pki/formats/pkcs/pkcs7_message.h"
#include "pki/store/p7b_certificate_bundle.h"
#include "pki/x509/x509_codec.h"

using namespace velquor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const int32_t length = static_cast<int32_t>(size);
  Pkcs7Message message;
  message.input.Assign(data, length);
  if (message.Parse() == 0 && message.signedData != nullptr) {
    DerBuffer written;
    if (X509Codec::EncodeSignedData(*message.signedData, written) == 0) {
      Pkcs7SignedData again;
      X509Codec::DecodeSignedData(written, again);
    }
  }
  P7bCertificateBundle bundle;
  if (X509Codec::DecodeP7bBundle(data, length, bundle) == 0) {
    bundle.OrderChain();
    bundle.FindSubject("CN=x");
    if (bundle.CertificateCount() < 1) __builtin_trap();
  }
  ByteString raw;
  raw.Assign(data, length);
  Pkcs7SignedData signedData;
  X509Codec::DecodeSignedData(raw, signedData);
  Pkcs7EnvelopedData enveloped;
  Pkcs7Message::DecodeEnvelopedData(raw, enveloped);
  return 0;
}

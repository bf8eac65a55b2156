// PFX shells, certificate bundles and store selections from arbitrary bytes:
// the whole input as a PFX for Pkcs12Store::Parse; then the input cut at its
// first bytes into up to four certificates that a PFX pairs with keys, a
// bundle orders and a store searches with the rest of the input as subject
// or thumbprint text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "pki/store/certificate_store.h"
#include "pki/store/p7b_certificate_bundle.h"
#include "pki/store/pkcs12_store.h"
#include "pki/x509/x509_codec.h"

using namespace velquor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  {
    Pkcs12Store pfx;
    pfx.pfxData.Assign(data, static_cast<int>(size));
    pfx.Parse();
    Pkcs12Store* copy = pfx.Clone();
    delete copy;
  }
  if (size < 1) return 0;
  const int pieces = 1 + data[0] % 4;
  std::size_t offset = 1;
  P7bCertificateBundle bundle;
  CertificateStore store;
  for (int i = 0; i < pieces && offset + 2 <= size; ++i) {
    const std::size_t prefix = static_cast<std::size_t>(data[offset]) << 8 | data[offset + 1];
    offset += 2;
    const std::size_t length = prefix % (size - offset + 1);
    Certificate* certificate = &bundle.signedData.certificates.AppendNew()->certificate;
    X509Codec::DecodeCertificate(data + offset, static_cast<int32_t>(length), *certificate);
    store.AddCertificate(*certificate);
    offset += length;
  }
  const std::string text(reinterpret_cast<const char*>(data) + offset, size - offset);
  // The certificates as a PFX whose key bags are their public keys in
  // reverse order: every certificate looks for its key by public key.
  Pkcs12Store keyed;
  const int count = bundle.CertificateCount();
  for (int i = 0; i < count; ++i) {
    keyed.certificates.AppendCopy(*bundle.CertificateAt(i));
    Pkcs12KeyBag* bag = keyed.keyBags.AppendNew();
    if (bag != nullptr) bag->key.CopyFrom(bundle.CertificateAt(count - 1 - i)->tbs.subjectPublicKeyInfo.key);
  }
  for (int i = 0; i <= count; ++i) {
    keyed.currentIndex = i;
    keyed.CurrentKey();
  }
  store.AddPkcs12(keyed);
  bundle.OrderChain();
  bundle.FindSubject(text.c_str());
  store.AddP7bBundle(bundle);
  store.SelectBySubject(text.c_str());
  store.SelectByEncoded(text.data(), static_cast<int>(text.size()));
  int paired = 0;
  store.PairKeysWithCertificates(paired);
  ByteString der;
  store.GetCertificateDer(der);
  return 0;
}

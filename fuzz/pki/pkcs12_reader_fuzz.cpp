// PFX files from arbitrary bytes: the first byte chooses an empty password,
// "secret" or the null password; the rest is read by X509Codec::OpenPkcs12
// (shell, MAC, encrypted and clear bags), and whatever was read is copied
// and paired with its certificates.

#include <cstddef>
#include <cstdint>

#include "pki/store/pkcs12_store.h"
#include "pki/x509/x509_codec.h"

using namespace velquor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  const char* const passwords[] = {"", "secret", nullptr};
  Pkcs12Store store;
  X509Codec::OpenPkcs12(data + 1, static_cast<int32_t>(size - 1), passwords[data[0] % 3], store);
  if (store.certificates.Count() != store.certificateKeyIds.Count()) __builtin_trap();
  if (store.keyBags.Count() != store.keyBagKeyIds.Count()) __builtin_trap();
  for (int i = 0; i < store.certificates.Count(); ++i) {
    store.currentIndex = i;
    store.CurrentKey();
  }
  delete store.Clone();
  return 0;
}

// Certificate input detection over arbitrary bytes: every format reader in
// turn from memory, with and without a password, then the selections over
// whatever entries came out. Memory input must never be taken as a file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "foundation/containers/pod_array.h"
#include "pki/formats/certificate_formats.h"
#include "pki/store/certificate_store.h"
#include "pki/store/store_entry_records.h"

using namespace velquor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  const char* bytes = reinterpret_cast<const char*>(data);
  const int length = static_cast<int>(size);
  for (const char* password : {static_cast<const char*>(nullptr), "secret"}) {
    CertificateStore store;
    ByteString log, errorText;
    int wasFile = -1, storeType = -1;
    const int rc =
        CertificateFormats::OpenStore(store, bytes, length, false, password, &log, &wasFile, &storeType, &errorText);
    if (wasFile != 0) std::abort();
    // A failure says why; a success has a detected type unless nothing was read.
    if (rc != 0 && errorText.Length() == 0 && store.entries.Count() == 0 && log.Length() == 0) std::abort();
    store.SelectBySubject("*");
    store.SelectBySubject("CN=fuzz");
    store.CurrentKey();
    ByteString der;
    store.GetCertificateDer(der);
    PodArray<Certificate*> certificates;
    store.CollectCertificates(certificates);
    CertificateStore copy;
    copy.CopyFrom(store);
  }
  ByteString text;
  if (text.Assign(bytes, length) == 0) {
    JwkStore jwk;
    jwk.Parse(text.CStr());
    SecurityKeyStore reference;
    reference.Load(text.CStr());
  }
  return 0;
}

// CertMgr against OpenSSL libcrypto: a self-signed P-256 certificate with a
// new key written as a PFX (createCertificate with store type 0 against
// EVP_EC_gen, X509_sign and PKCS12_create with PBES2 AES-256-CBC and 2000
// iterations), and a PFX export of the selected certificate (exportCertificate
// against PKCS12_create over the same key and certificate). Prints ours/peer
// ratios.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdint>
#include <string>

#include "bench_ratio.h"
#include "velquor.h"

namespace {

// Times certificate creation and PFX export through the manager's C interface, and the same two
// jobs done directly with libcrypto. NewManager returns a configured handle, and Create must
// succeed on it before anything can be exported. On the peer side, PeerCertificate builds and
// signs the certificate and PeerPfx encodes it together with its key. The creation pair makes a
// new key in each timed iteration, while the export pair makes key and certificate once before the
// loop, so only the PFX writing is measured there.
void* NewManager() {
  void* h = Velquor_CertMgr_Create(nullptr, nullptr, 0);
  void* argv[2] = {const_cast<char*>("CertPublicKeyAlgorithm=ECDSA_P256"), nullptr};
  int lens[2] = {0, 0};
  Velquor_CertMgr_Do(h, VELQUOR_CERTMGR_METHOD_CONFIG, 1, argv, lens, nullptr);
  Velquor_CertMgr_Set(h, VELQUOR_CERTMGR_PROP_CERTSTOREPASSWORD, 0, "password", 0);
  return h;
}

int Create(void* h) {
  // The second parameter is the number 1234 carried in the pointer value itself, not the address
  // of anything. The count passed below is 2, so the closing null is not counted.
  void* argv[3] = {const_cast<char*>("CN=bench, O=Velquor"), reinterpret_cast<void*>(intptr_t{1234}), nullptr};
  int lens[3] = {0, 0, 0};
  return Velquor_CertMgr_Do(h, VELQUOR_CERTMGR_METHOD_CREATECERTIFICATE, 2, argv, lens, nullptr);
}

X509* PeerCertificate(EVP_PKEY* key) {
  X509* x = X509_new();
  // The version field counts from zero, so 2 marks an X.509 v3 certificate.
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), 0x1234);
  X509_gmtime_adj(X509_getm_notBefore(x), 0);
  X509_gmtime_adj(X509_getm_notAfter(x), 365L * 86400);
  // This pointer belongs to the certificate: the entries are added in place and the name must not
  // be freed. Both must be added before the name is copied to the issuer, or subject and issuer
  // would differ.
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("bench"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Velquor"), -1, -1, 0);
  X509_set_issuer_name(x, name);
  X509_set_pubkey(x, key);
  // The signature covers every field set above, so signing has to come last.
  X509_sign(x, key, EVP_sha256());
  return x;
}

int PeerPfx(EVP_PKEY* key, X509* x) {
  PKCS12* p12 = PKCS12_create("password", nullptr, key, x, nullptr, NID_aes_256_cbc, NID_aes_256_cbc, 2000, 2000, 0);
  // A null pointer makes i2d_PKCS12 allocate the output buffer, which is why it is released with
  // OPENSSL_free. Only the length outlives the call.
  unsigned char* der = nullptr;
  const int length = i2d_PKCS12(p12, &der);
  OPENSSL_free(der);
  PKCS12_free(p12);
  return length;
}

void Ours_CreatePfx(benchmark::State& state) {
  void* h = NewManager();
  for (auto _ : state) {
    if (Create(h) != 0) state.SkipWithError(Velquor_CertMgr_GetLastError(h));
  }
  state.SetItemsProcessed(state.iterations());
  Velquor_CertMgr_Destroy(h);
}

void Peer_CreatePfx(benchmark::State& state) {
  for (auto _ : state) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* x = PeerCertificate(key);
    benchmark::DoNotOptimize(PeerPfx(key, x));
    // The certificate holds its own reference to the key, so both objects need a free. Doing this
    // in the loop counts the release in the measured time.
    X509_free(x);
    EVP_PKEY_free(key);
  }
  state.SetItemsProcessed(state.iterations());
}

void Ours_ExportPfx(benchmark::State& state) {
  void* h = NewManager();
  // An error set before the loop makes the loop run zero times, so control still reaches the
  // Destroy call below.
  if (Create(h) != 0) state.SkipWithError("no certificate");
  void* argv[3] = {const_cast<char*>(""), const_cast<char*>("password"), nullptr};
  int lens[3] = {0, 0, 0};
  for (auto _ : state) {
    if (Velquor_CertMgr_Do(h, VELQUOR_CERTMGR_METHOD_EXPORTCERTIFICATE, 2, argv, lens, nullptr) != 0) {
      state.SkipWithError(Velquor_CertMgr_GetLastError(h));
    }
  }
  state.SetItemsProcessed(state.iterations());
  Velquor_CertMgr_Destroy(h);
}

void Peer_ExportPfx(benchmark::State& state) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* x = PeerCertificate(key);
  // The same key and certificate are encoded each time. DoNotOptimize keeps the returned length in
  // use so the call cannot be dropped.
  for (auto _ : state) benchmark::DoNotOptimize(PeerPfx(key, x));
  state.SetItemsProcessed(state.iterations());
  X509_free(x);
  EVP_PKEY_free(key);
}

BENCHMARK(Ours_CreatePfx)->Unit(benchmark::kMillisecond);
BENCHMARK(Peer_CreatePfx)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_ExportPfx)->Unit(benchmark::kMillisecond);
BENCHMARK(Peer_ExportPfx)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& reporter) {
    reporter.ForEachOursPeer([](const std::string& name, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(10, name, ratio, "OpenSSL libcrypto");
    });
  });
}

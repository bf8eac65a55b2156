// A 100,000-entry CRL against OpenSSL libcrypto: reading it
// (CertificateRevocationList::Parse against d2i_X509_CRL) and looking up
// serial numbers in it (FindRevokedSerial against X509_CRL_get0_by_serial;
// both sort an index on the first lookup and search it afterwards). The CRL
// is made and signed with libcrypto at start-up. Prints ours/peer ratios.
#include <benchmark/benchmark.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <string>
#include <vector>

#include "foundation/strings/inline_string.h"
#include "pki/x509/certificate_revocation_list.h"

#include "bench_ratio.h"

namespace {

// Measures parsing of one large CRL and serial lookups in it, with the library and libcrypto
// working from identical bytes. CrlDer generates and signs the list on first use and keeps it for
// all four benchmarks. SerialOf defines the entries, and QuerySerial derives the looked-up values
// from it; the library receives them as hex text from SerialHex, libcrypto as ASN1_INTEGER
// objects. The parse benchmarks decode in every iteration, whereas the lookup benchmarks decode
// and prepare their queries before the loop.
constexpr int kEntries = 100000;
constexpr int kQueries = 4096;

// Scatters the serials so the entries are not in ascending order. The modulus 2^31 - 1 is prime
// and larger than any index used, so no two entries share a serial. The product needs a 64-bit
// long: for i = 3000 it is 3000009000, which reduces to 852525353.
long SerialOf(int i) { return 1000003L * i % 0x7fffffff; }

const std::string& CrlDer() {
  static const std::string der = [] {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509_CRL* crl = X509_CRL_new();
    X509_CRL_set_version(crl, X509_CRL_VERSION_2);
    X509_NAME* name = X509_NAME_new();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Bench CA"), -1, -1, 0);
    X509_CRL_set_issuer_name(crl, name);
    // One fixed time serves as the update time and as each entry's revocation date. The setters
    // copy it, so it is freed once after the loop.
    ASN1_TIME* now = ASN1_TIME_set(nullptr, 1767225600);
    X509_CRL_set1_lastUpdate(crl, now);
    for (int i = 0; i < kEntries; ++i) {
      X509_REVOKED* entry = X509_REVOKED_new();
      ASN1_INTEGER* serial = ASN1_INTEGER_new();
      ASN1_INTEGER_set(serial, SerialOf(i));
      X509_REVOKED_set_serialNumber(entry, serial);
      X509_REVOKED_set_revocationDate(entry, now);
      // The CRL takes ownership of the entry here, so it must not be freed. The serial was copied
      // into the entry and is still ours to free.
      X509_CRL_add0_revoked(crl, entry);
      ASN1_INTEGER_free(serial);
    }
    // Signing covers the finished list, so it follows the last entry.
    X509_CRL_sign(crl, key, EVP_sha256());
    unsigned char* out = nullptr;
    const int length = i2d_X509_CRL(crl, &out);
    // DER contains zero bytes, so the string is built with the explicit length.
    std::string bytes(reinterpret_cast<char*>(out), static_cast<std::size_t>(length));
    OPENSSL_free(out);
    ASN1_TIME_free(now);
    X509_NAME_free(name);
    X509_CRL_free(crl);
    EVP_PKEY_free(key);
    return bytes;
  }();
  return der;
}

// The serial INTEGER contents in hex as the CRL holds them.
std::string SerialHex(long value) {
  ASN1_INTEGER* serial = ASN1_INTEGER_new();
  ASN1_INTEGER_set(serial, value);
  unsigned char* der = nullptr;
  const int length = i2d_ASN1_INTEGER(serial, &der);
  velquor::ByteString hex;
  // Skips the tag and the single length byte, which suffices because a long never needs 128
  // content bytes. For 1000003 the DER is 02 03 0F 42 43 and the hex covers 0F 42 43; for 200 the
  // contents are 00 C8, with the leading zero that keeps the number positive.
  hex.AppendHex(der + 2, length - 2);
  OPENSSL_free(der);
  ASN1_INTEGER_free(serial);
  return hex.CStr();
}

// Half the queries hit an entry, half miss.
long QuerySerial(int i) { return i % 2 == 0 ? SerialOf(i * 7 % kEntries) : SerialOf(i) + 1; }

void Ours_Parse(benchmark::State& state) {
  const std::string& der = CrlDer();
  for (auto _ : state) {
    // A fresh object per iteration means that its destruction is timed along with the parse.
    velquor::CertificateRevocationList crl;
    crl.Parse(der.data(), static_cast<int32_t>(der.size()));
    benchmark::DoNotOptimize(crl.revokedSerials.Count());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(der.size()));
}

void Peer_Parse(benchmark::State& state) {
  const std::string& der = CrlDer();
  for (auto _ : state) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
    X509_CRL* crl = d2i_X509_CRL(nullptr, &p, static_cast<long>(der.size()));
    benchmark::DoNotOptimize(crl);
    X509_CRL_free(crl);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(der.size()));
}

void Ours_Lookup(benchmark::State& state) {
  const std::string& der = CrlDer();
  velquor::CertificateRevocationList crl;
  crl.Parse(der.data(), static_cast<int32_t>(der.size()));
  std::vector<std::string> queries;
  // Converting the queries beforehand keeps the hex formatting out of the lookup time. Query 2 is
  // entry 14's serial, 14000042, while query 3 is 3000009 + 1 = 3000010.
  for (int i = 0; i < kQueries; ++i) queries.push_back(SerialHex(QuerySerial(i)));
  int found = 0;
  int i = 0;
  for (auto _ : state) {
    // The index wraps after kQueries, so query 4096 is query 0 again. A result of zero or more
    // counts as a hit.
    found += crl.FindRevokedSerial(queries[static_cast<std::size_t>(i++ % kQueries)].c_str()) >= 0;
  }
  // Query 0 asks for an existing entry, so even a single iteration should find something; zero
  // hits means the parse or the lookup failed.
  if (found == 0) state.SkipWithError("no serial found");
  state.SetItemsProcessed(state.iterations());
}

void Peer_Lookup(benchmark::State& state) {
  const std::string& der = CrlDer();
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  X509_CRL* crl = d2i_X509_CRL(nullptr, &p, static_cast<long>(der.size()));
  std::vector<ASN1_INTEGER*> queries;
  for (int i = 0; i < kQueries; ++i) {
    queries.push_back(ASN1_INTEGER_new());
    ASN1_INTEGER_set(queries.back(), QuerySerial(i));
  }
  int found = 0;
  int i = 0;
  for (auto _ : state) {
    X509_REVOKED* entry = nullptr;
    // On a hit, entry points into the CRL and must not be freed. libcrypto sorts its list at the
    // first lookup, so that cost falls inside the timed loop.
    found += X509_CRL_get0_by_serial(crl, &entry, queries[static_cast<std::size_t>(i++ % kQueries)]) == 1;
  }
  if (found == 0) state.SkipWithError("no serial found");
  state.SetItemsProcessed(state.iterations());
  // The vector holds plain pointers, so each integer has to be released by hand.
  for (ASN1_INTEGER* q : queries) ASN1_INTEGER_free(q);
  X509_CRL_free(crl);
}

// Parsing is reported in milliseconds; the lookups keep the default unit because each is very
// short.
BENCHMARK(Ours_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(Peer_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_Lookup);
BENCHMARK(Peer_Lookup);

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& reporter) {
    reporter.ForEachOursPeer([](const std::string& name, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(8, name, ratio, "OpenSSL libcrypto");
    });
  });
}

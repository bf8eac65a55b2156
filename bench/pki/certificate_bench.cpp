// Certificates against OpenSSL libcrypto: decoding the ca-certificates bundle
// (X509Codec::DecodeCertificate against d2i_X509, both into their records),
// and checking a certificate's signature (CertificateFormats::VerifySignature
// against X509_verify) for RSA-2048 and P-256 issuers. A third pair sets the
// signature check against the raw provider verify plus the digest that it is
// built from, to show what the certificate layer adds.
#include <benchmark/benchmark.h>
#include <openssl/x509.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "crypto/provider/crypto_provider.h"
#include "pki/formats/certificate_formats.h"
#include "pki/x509/certificate.h"
#include "pki/x509/x509_codec.h"

#include "bench_ratio.h"

namespace {

// Reads in binary mode so that DER bytes arrive unchanged. A file that cannot be opened yields an
// empty string, not an error.
std::string ReadData(const std::string& name) {
  const std::string path = std::string(VELQUOR_SOURCE_DIR) + "/tests/data/pki/certs/" + name;
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The DER certificates of the copied ca-certificates bundle.
const std::vector<std::string>& BundleCertificates() {
  // The lambda runs once, on the first call. The benchmark library may call a benchmark function
  // several times while it settles the iteration count, and the later calls reuse the decoded
  // list.
  static const std::vector<std::string> certificates = [] {
    std::vector<std::string> out;
    const std::string text = ReadData("ca-certificates.crt");
    const std::string begin = "-----BEGIN CERTIFICATE-----", end = "-----END CERTIFICATE-----";
    // Each pass resumes the search at the END marker just found, so the next BEGIN marker belongs
    // to the following certificate. Text between the blocks is skipped.
    for (std::size_t at = text.find(begin); at != std::string::npos; at = text.find(begin, at)) {
      const std::size_t to = text.find(end, at);
      velquor::ByteString base64;
      // The BEGIN marker is 27 characters long, so the copied range starts at at + 27 and holds to
      // - at - 27 characters, line breaks included.
      base64.Assign(text.data() + at + begin.size(), static_cast<int>(to - at - begin.size()));
      base64.DecodeBase64(0, 0, 0);
      // DecodeBase64 leaves its result in the same object. DER may contain zero bytes, so the
      // string is built from pointer and length, and it copies the bytes before base64 goes out of
      // scope.
      out.emplace_back(base64.Data(), static_cast<std::size_t>(base64.Length()));
      at = to;
    }
    return out;
  }();
  return certificates;
}

// Adds up the decoded DER sizes, not the PEM text. Both decode benchmarks use this one figure, so
// their byte rates compare directly.
int64_t BundleBytes() {
  int64_t bytes = 0;
  for (const std::string& der : BundleCertificates()) bytes += static_cast<int64_t>(der.size());
  return bytes;
}

void Ours_DecodeBundle(benchmark::State& state) {
  const auto& certificates = BundleCertificates();
  for (auto _ : state) {
    for (const std::string& der : certificates) {
      // A new record per certificate puts its construction and destruction inside the timing,
      // matching the allocation and X509_free on the OpenSSL side.
      velquor::Certificate certificate;
      benchmark::DoNotOptimize(
          velquor::X509Codec::DecodeCertificate(der.data(), static_cast<int32_t>(der.size()), certificate));
    }
  }
  state.SetBytesProcessed(state.iterations() * BundleBytes());
}

void Peer_DecodeBundle(benchmark::State& state) {
  const auto& certificates = BundleCertificates();
  for (auto _ : state) {
    for (const std::string& der : certificates) {
      // d2i_X509 moves the pointer it is given past the bytes it parsed, so each certificate needs
      // its own p. The null first argument makes it allocate a new X509, which is freed below.
      const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
      X509* x = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
      benchmark::DoNotOptimize(x);
      X509_free(x);
    }
  }
  state.SetBytesProcessed(state.iterations() * BundleBytes());
}

// Holds a certificate parsed from DER. The encoding has to be assigned first, because Parse takes
// no argument and works from the object itself.
struct Parsed {
  velquor::Certificate certificate;
  explicit Parsed(const std::string& der) {
    certificate.encoded.Assign(der.data(), static_cast<int>(der.size()));
    certificate.Parse();
  }
};

// The signature is checked with the certificate's own public key, so name must refer to a
// self-signed certificate. Reading and parsing happen before the loop and are not timed.
void OursVerify(benchmark::State& state, const char* name) {
  Parsed parsed(ReadData(name));
  velquor::Certificate& c = parsed.certificate;
  for (auto _ : state) {
    // A result of 0 means the signature holds, the opposite of X509_verify, where 1 does.
    if (velquor::CertificateFormats::VerifySignature(c.tbs.subjectPublicKeyInfo.key, c.signatureValue, c.tbsEncoding,
                                                     c.signatureAlgorithm) != 0) {
      state.SkipWithError("signature does not verify");
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void PeerVerify(benchmark::State& state, const char* name) {
  const std::string der = ReadData(name);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  X509* x = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
  // The key is borrowed from x and must not be freed here. It is valid only as long as x, which is
  // why x is released after the loop.
  EVP_PKEY* key = X509_get0_pubkey(x);
  for (auto _ : state) {
    // X509_verify returns 0 for a bad signature and a negative value for an error, so anything but
    // 1 counts as failure.
    if (X509_verify(x, key) != 1) state.SkipWithError("signature does not verify");
  }
  X509_free(x);
  state.SetItemsProcessed(state.iterations());
}

// The provider operations VerifySignature runs for an RSA certificate, called
// directly with the key already in place: the digest and RsaVerify.
void RawVerify(benchmark::State& state, const char* name) {
  Parsed parsed(ReadData(name));
  velquor::Certificate& c = parsed.certificate;
  velquor::AsymmetricKey& key = c.tbs.subjectPublicKeyInfo.key;
  for (auto _ : state) {
    // The digest is computed anew in each iteration because the layer being compared hashes the
    // signed part on each call too. The hash is fixed to SHA-256, so a sample file signed with
    // another hash would fail here.
    velquor::ByteString digest;
    velquor::CryptoProvider::ComputeHash(velquor::CryptoProvider::HashIdFromName("SHA256"), c.tbsEncoding.Bytes(),
                                         c.tbsEncoding.Length(), digest);
    // A new provider per iteration means that its construction and the handing over of the key are
    // part of the raw time.
    velquor::CryptoProvider provider;
    // Starting from 0 means a verify call that leaves valid untouched is reported as a failure.
    int32_t valid = 0;
    // Any key that is not RSA is treated as an EC key. RsaVerify also takes the hash name, whereas
    // ECDSA works on the digest value alone.
    if (key.type == velquor::AsymmetricKey::kRsa) {
      provider.SetRsaKey(key.rsa, 2);
      provider.RsaVerify(digest.Bytes(), digest.Length(), c.signatureValue.Bytes(), c.signatureValue.Length(),
                         "SHA256", valid, 0, 0, 1);
    } else {
      provider.SetEcKey(key.ec, 2);
      provider.EcdsaVerify(digest.Bytes(), digest.Length(), c.signatureValue.Bytes(), c.signatureValue.Length(), valid);
    }
    if (valid != 1) state.SkipWithError("signature does not verify");
  }
  state.SetItemsProcessed(state.iterations());
}

void Ours_VerifyRsa2048(benchmark::State& state) { OursVerify(state, "rsa_sha256.der"); }
void Peer_VerifyRsa2048(benchmark::State& state) { PeerVerify(state, "rsa_sha256.der"); }
void Ours_VerifyP256(benchmark::State& state) { OursVerify(state, "p256.der"); }
void Peer_VerifyP256(benchmark::State& state) { PeerVerify(state, "p256.der"); }
// Runs the same body as Ours_VerifyRsa2048. The separate name gives the Raw_ benchmark a partner
// of its own, registered right beside it.
void Layer_VerifyRsa2048(benchmark::State& state) { OursVerify(state, "rsa_sha256.der"); }
void Raw_VerifyRsa2048(benchmark::State& state) { RawVerify(state, "rsa_sha256.der"); }
void Layer_VerifyP256(benchmark::State& state) { OursVerify(state, "p256.der"); }
void Raw_VerifyP256(benchmark::State& state) { RawVerify(state, "p256.der"); }

}  // namespace

BENCHMARK(Ours_DecodeBundle);
BENCHMARK(Peer_DecodeBundle);
BENCHMARK(Ours_VerifyRsa2048);
BENCHMARK(Peer_VerifyRsa2048);
BENCHMARK(Ours_VerifyP256);
BENCHMARK(Peer_VerifyP256);
BENCHMARK(Layer_VerifyRsa2048);
BENCHMARK(Raw_VerifyRsa2048);
BENCHMARK(Layer_VerifyP256);
BENCHMARK(Raw_VerifyP256);

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& reporter) {
    reporter.ForEachOursPeer([](const std::string& x, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(16, x, ratio, "OpenSSL libcrypto");
    });
    // These pairs do not use the Ours_ and Peer_ prefixes, so they are looked up by full name, for
    // example Layer_VerifyP256 against Raw_VerifyP256. The result can be empty and is tested
    // before use.
    for (const char* x : {"VerifyRsa2048", "VerifyP256"}) {
      const auto ratio = reporter.PairRatio(std::string("Layer_") + x, std::string("Raw_") + x);
      if (ratio) velquor::bench::PrintRatio(16, x, *ratio, "raw provider verify + digest");
    }
  });
}

// TLS 1.3 record protection: one 16 KiB application-data record protected by
// one engine and opened by another, against an OpenSSL libssl client and
// server joined by a memory BIO pair (SSL_write then SSL_read of the same
// 16 KiB). The AEAD alone, one-shot through EVP as `openssl speed -evp` runs
// it, is the ceiling; the ratios of protect-only and open-only against it
// come last, with `openssl speed -evp` itself for reference, and then the
// same two in rounds taken in turn with the EVP one-shot (bench_ratio.h), so
// that a change in the machine's load between two rows does not move them.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "crypto/cipher/symmetric_cipher.h"
#include "tls/engine/tls_engine.h"

namespace {

using velquor::ByteString;
using velquor::TlsEngine;

constexpr int kRecord = 16384;

struct Aead {
  const char* label;
  uint32_t code;
  int keyLength;
  const char* sslName;
  const char* evpName;
  const char* speedName;
};

const Aead kAeads[] = {
    {"AES128GCM", 0x1301, 16, "TLS_AES_128_GCM_SHA256", "AES-128-GCM", "aes-128-gcm"},
    {"AES256GCM", 0x1302, 32, "TLS_AES_256_GCM_SHA384", "AES-256-GCM", "aes-256-gcm"},
    {"CHACHA20POLY1305", 0x1303, 32, "TLS_CHACHA20_POLY1305_SHA256", "ChaCha20-Poly1305", "chacha20-poly1305"},
};

// A loopback owner: what one engine writes, the other is fed. A socket owner
// hands the record to the kernel; this one copies it into its own buffer,
// placed 2 KiB from the engine's buffer modulo the 4 KiB page. (A copy whose
// destination lies 1-31 bytes past its source modulo 4 KiB runs about thirty
// times slower in glibc's memcpy, and would be timed instead of the record.)
class Pipe : public velquor::TlsEngineOwner {
 public:
  const char* Data() const { return storage_.data() + start_; }
  size_t Size() const { return size_; }
  void Clear() { size_ = 0; }
  size_t delivered = 0;
  int TlsError(int, const char*) override { return 0; }
  int TlsLog(const char*) override { return 0; }
  int VerifyPeerCertificate(const char*, int, velquor::CertificateHandle*, int, const char*, int&) override {
    return 0;
  }
  int WriteToSocket(const char* data, int length, int& sent) override {
    if (size_ == 0) {
      const auto distance = reinterpret_cast<uintptr_t>(data) - reinterpret_cast<uintptr_t>(storage_.data());
      start_ = (distance + 2048) & 4095;
    }
    if (start_ + size_ + static_cast<size_t>(length) > storage_.size()) {
      storage_.resize(start_ + size_ + static_cast<size_t>(length));
    }
    std::memcpy(storage_.data() + start_ + size_, data, static_cast<size_t>(length));
    size_ += static_cast<size_t>(length);
    sent = length;
    return 0;
  }
  int TlsStatus(int code, const char*) override { return code; }
  int HandshakeComplete(const char*) override { return 0; }
  int DeliverPlaintext(char*, int length) override {
    delivered += static_cast<size_t>(length);
    return 0;
  }
  int ClientCertificateRequest(const char*, const char*, int&, ByteString&, ByteString&, ByteString&) override {
    return 0;
  }

 private:
  std::vector<char> storage_ = std::vector<char>(4096 + 2 * kRecord);
  size_t start_ = 0, size_ = 0;
};

void Key(TlsEngine& engine, velquor::TlsSuiteSelection& selection, const Aead& aead) {
  engine.state = velquor::TlsEngineState::Open;
  engine.isTls13 = 1;
  engine.currentState.clientRandom.Assign("random");
  engine.currentState.version = 0x0303;
  selection.SelectCode(aead.code);
  ByteString key, iv;
  key.SetLengthZeroFill(aead.keyLength);
  iv.SetLengthZeroFill(12);
  selection.Suite.SetCipherKeys(key, ByteString());
  selection.Suite.AeadIv.Assign(iv.Data(), iv.Length());
  selection.Active = 1;
}

struct EnginePair {
  explicit EnginePair(const Aead& aead) {
    writer.Init(&out, 1);
    reader.Init(&in, 1);
    Key(writer, writer.currentState.writeSelection, aead);
    Key(reader, reader.currentState.readSelection, aead);
  }
  Pipe out, in;
  TlsEngine writer, reader;
};

// One record protected by the writer; its owner's copy is the record.
void ProtectOne(EnginePair& pair, const std::string& data) {
  int sent = 0;
  pair.out.Clear();
  pair.writer.SendApplicationData(data.data(), kRecord, sent);
}

// The reader opens `record` again (sequence number rewound); false when it
// does not open.
bool OpenAgain(EnginePair& pair, const std::string& record) {
  pair.reader.currentState.readSelection.SequenceNumber = 0;
  return pair.reader.ProcessReceivedBytes(record.data(), static_cast<int>(record.size())) == 0;
}

// A record protected once by the pair's writer, for OpenAgain.
std::string ProtectedRecord(EnginePair& pair, const std::string& data) {
  ProtectOne(pair, data);
  return std::string(pair.out.Data(), pair.out.Size());
}

void OursRecord(benchmark::State& state, const Aead& aead) {
  EnginePair pair(aead);
  const std::string data(kRecord, 'd');
  int sent = 0;
  for (auto _ : state) {
    pair.out.Clear();
    pair.writer.SendApplicationData(data.data(), kRecord, sent);
    if (pair.reader.ProcessReceivedBytes(pair.out.Data(), static_cast<int>(pair.out.Size())) != 0) {
      state.SkipWithError("record did not open");
      return;
    }
  }
  if (pair.in.delivered != static_cast<size_t>(state.iterations()) * kRecord) state.SkipWithError("data lost");
  state.SetBytesProcessed(state.iterations() * kRecord);
}

void OursProtect(benchmark::State& state, const Aead& aead) {
  EnginePair pair(aead);
  const std::string data(kRecord, 'd');
  for (auto _ : state) ProtectOne(pair, data);
  state.SetBytesProcessed(state.iterations() * kRecord);
}

void OursOpen(benchmark::State& state, const Aead& aead) {
  // One record protected once; the reader's sequence number is rewound so
  // that the same record opens every time.
  EnginePair pair(aead);
  const std::string record = ProtectedRecord(pair, std::string(kRecord, 'd'));
  for (auto _ : state) {
    if (!OpenAgain(pair, record)) {
      state.SkipWithError("record did not open");
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * kRecord);
}

// ---- OpenSSL libssl over a memory BIO pair ----------------------------------

struct SslPair {
  explicit SslPair(const Aead& aead) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("bench"), -1, -1, 0);
    X509_set_issuer_name(cert, X509_get_subject_name(cert));
    X509_set_pubkey(cert, key);
    X509_sign(cert, key, EVP_sha256());
    serverCtx = SSL_CTX_new(TLS_server_method());
    clientCtx = SSL_CTX_new(TLS_client_method());
    for (SSL_CTX* ctx : {serverCtx, clientCtx}) {
      SSL_CTX_set_min_proto_version(ctx, TLS1_3_VERSION);
      SSL_CTX_set_ciphersuites(ctx, aead.sslName);
    }
    SSL_CTX_use_certificate(serverCtx, cert);
    SSL_CTX_use_PrivateKey(serverCtx, key);
    X509_free(cert);
    EVP_PKEY_free(key);
    server = SSL_new(serverCtx);
    client = SSL_new(clientCtx);
    BIO *a = nullptr, *b = nullptr;
    BIO_new_bio_pair(&a, 1 << 17, &b, 1 << 17);
    SSL_set_bio(client, a, a);
    SSL_set_bio(server, b, b);
    SSL_set_connect_state(client);
    SSL_set_accept_state(server);
    for (int i = 0; i < 20 && !(SSL_is_init_finished(client) && SSL_is_init_finished(server)); ++i) {
      SSL_do_handshake(client);
      SSL_do_handshake(server);
    }
    // Let the client take the server's tickets before timing starts.
    char byte;
    SSL_read(client, &byte, 0);
    ok = SSL_is_init_finished(client) && SSL_is_init_finished(server);
  }
  ~SslPair() {
    SSL_free(client);
    SSL_free(server);
    SSL_CTX_free(clientCtx);
    SSL_CTX_free(serverCtx);
  }
  SSL_CTX *serverCtx = nullptr, *clientCtx = nullptr;
  SSL *server = nullptr, *client = nullptr;
  bool ok = false;
};

void PeerRecord(benchmark::State& state, const Aead& aead) {
  SslPair pair(aead);
  if (!pair.ok) {
    state.SkipWithError("handshake failed");
    return;
  }
  const std::string data(kRecord, 'd');
  std::string back(kRecord, '\0');
  for (auto _ : state) {
    if (SSL_write(pair.client, data.data(), kRecord) != kRecord ||
        SSL_read(pair.server, back.data(), kRecord) != kRecord) {
      state.SkipWithError("SSL_write/SSL_read failed");
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * kRecord);
}

// ---- The AEAD alone, as openssl speed -evp runs it ----------------------------

// The cipher keyed once; Seal is one message: nonce, 16 KiB, tag.
class EvpOneShot {
 public:
  explicit EvpOneShot(const Aead& aead)
      : cipher_(EVP_CIPHER_fetch(nullptr, aead.evpName, nullptr)), ctx_(EVP_CIPHER_CTX_new()) {
    const unsigned char key[32] = {0};
    EVP_EncryptInit_ex(ctx_, cipher_, nullptr, key, iv_);
  }
  ~EvpOneShot() {
    EVP_CIPHER_CTX_free(ctx_);
    EVP_CIPHER_free(cipher_);
  }
  EvpOneShot(const EvpOneShot&) = delete;
  EvpOneShot& operator=(const EvpOneShot&) = delete;

  void Seal() {
    int n = 0;
    EVP_EncryptInit_ex(ctx_, nullptr, nullptr, nullptr, iv_);
    EVP_EncryptUpdate(ctx_, reinterpret_cast<unsigned char*>(out_.data()), &n,
                      reinterpret_cast<const unsigned char*>(in_.data()), kRecord);
    EVP_EncryptFinal_ex(ctx_, reinterpret_cast<unsigned char*>(out_.data()) + n, &n);
    EVP_CIPHER_CTX_ctrl(ctx_, EVP_CTRL_AEAD_GET_TAG, 16, tag_);
    benchmark::DoNotOptimize(tag_);
  }

 private:
  EVP_CIPHER* cipher_;
  EVP_CIPHER_CTX* ctx_;
  const unsigned char iv_[12] = {0};
  unsigned char tag_[16] = {0};
  std::string in_ = std::string(kRecord, 'd');
  std::string out_ = std::string(kRecord + 16, '\0');
};

void PeerAead(benchmark::State& state, const Aead& aead) {
  EvpOneShot evp(aead);
  for (auto _ : state) evp.Seal();
  state.SetBytesProcessed(state.iterations() * kRecord);
}

// Protect-only and open-only against the EVP one-shot in nine rounds of
// kRoundRecords records a side, the side that goes first alternating.
constexpr int kRoundRecords = 1000;

void PairedProtect(benchmark::State& state, const Aead& aead) {
  EnginePair pair(aead);
  EvpOneShot evp(aead);
  const std::string data(kRecord, 'd');
  const auto peer = [&] {
    for (int i = 0; i < kRoundRecords; ++i) evp.Seal();
    return true;
  };
  const auto ours = [&] {
    for (int i = 0; i < kRoundRecords; ++i) ProtectOne(pair, data);
    return true;
  };
  for (auto _ : state) velquor::bench::RunInterleaved(state, 9, ours, peer);
}

void PairedOpen(benchmark::State& state, const Aead& aead) {
  EnginePair pair(aead);
  EvpOneShot evp(aead);
  const std::string record = ProtectedRecord(pair, std::string(kRecord, 'd'));
  const auto peer = [&] {
    for (int i = 0; i < kRoundRecords; ++i) evp.Seal();
    return true;
  };
  const auto ours = [&] {
    for (int i = 0; i < kRoundRecords; ++i) {
      if (!OpenAgain(pair, record)) {
        state.SkipWithError("record did not open");
        return false;
      }
    }
    return true;
  };
  for (auto _ : state) {
    if (!velquor::bench::RunInterleaved(state, 9, ours, peer)) break;
  }
}

// The library's own AEAD alone, one-shot like PeerAead: what the record
// layer adds shows as Protect / OwnAead.
void OwnAead(benchmark::State& state, const Aead& aead) {
  EnginePair pair(aead);
  velquor::SymmetricCipher& cipher = *pair.writer.currentState.writeSelection.Suite.Writer();
  const uint8_t iv[12] = {0};
  std::string in(kRecord, 'd');
  ByteString out;
  for (auto _ : state) {
    out.ClearKeepCapacity();
    cipher.BeginAead(iv, 12, 16, iv, 5, 0);
    cipher.EncryptAead(reinterpret_cast<const uint8_t*>(in.data()), 0, kRecord, out, 1);
    benchmark::DoNotOptimize(out.Data());
  }
  state.SetBytesProcessed(state.iterations() * kRecord);
}

// `openssl speed -evp NAME -bytes 16384` in bytes per second, 0 when it
// cannot be run.
double OpensslSpeed(const char* name) {
  const std::string command =
      std::string("openssl speed -evp ") + name + " -bytes 16384 -seconds 1 -mr 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return 0;
  char line[512];
  double rate = 0;
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    // "+F:<n>:<name>:<bytes per second>"
    std::string text(line);
    if (text.rfind("+F:", 0) != 0) continue;
    const size_t last = text.rfind(':');
    if (last != std::string::npos) rate = std::atof(text.c_str() + last + 1);
  }
  pclose(pipe);
  return rate;
}

}  // namespace

int main(int argc, char** argv) {
  for (const Aead& aead : kAeads) {
    const std::string x = std::string("_TLS13_") + aead.label;
    benchmark::RegisterBenchmark(("Ours_Record" + x).c_str(), OursRecord, aead);
    benchmark::RegisterBenchmark(("Peer_Record" + x).c_str(), PeerRecord, aead);
    benchmark::RegisterBenchmark(("Ours_Protect" + x).c_str(), OursProtect, aead);
    benchmark::RegisterBenchmark(("Ours_Open" + x).c_str(), OursOpen, aead);
    benchmark::RegisterBenchmark(("Evp" + x).c_str(), PeerAead, aead);
    benchmark::RegisterBenchmark(("OwnAead" + x).c_str(), OwnAead, aead);
  }
  for (const Aead& aead : kAeads) {
    const std::string x = std::string("_TLS13_") + aead.label;
    benchmark::RegisterBenchmark(("PairedProtect" + x).c_str(), PairedProtect, aead)->Iterations(1)->UseRealTime();
    benchmark::RegisterBenchmark(("PairedOpen" + x).c_str(), PairedOpen, aead)->Iterations(1)->UseRealTime();
  }
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& reporter) {
    std::printf(
        "\nTimed per iteration, one 16 KiB application-data record:\n"
        "  Ours_Record   protect by one engine, the owner's copy of the record, open by another engine\n"
        "  Peer_Record   SSL_write into a memory BIO pair, SSL_read from the other end\n"
        "  Ours_Protect  protect and the owner's copy (placed 2 KiB from the source modulo 4 KiB)\n"
        "  Ours_Open     open of one record held by the bench (sequence number rewound)\n"
        "  Evp, OwnAead  the AEAD alone, one-shot: nonce, 16 KiB, tag\n"
        "  PairedProtect, PairedOpen  Ours_Protect and Ours_Open against Evp, %d records a side, nine\n"
        "                rounds taken in turn; the ratio is the rounds' median\n\n",
        kRoundRecords);
    reporter.ForEachOursPeer([](const std::string& x, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(34, x, ratio, "OpenSSL libssl memory-BIO pair");
    });
    for (const Aead& aead : kAeads) {
      const std::string x = std::string("_TLS13_") + aead.label;
      const double speed = OpensslSpeed(aead.speedName);
      if (const auto ratio = reporter.PairRatio("OwnAead" + x, "Evp" + x)) {
        velquor::bench::PrintRatio(34, "Aead" + x, *ratio, "EVP AEAD one-shot (the library's AEAD alone)");
      }
      if (const auto ratio = reporter.PairRatio("Ours_Protect" + x, "OwnAead" + x)) {
        velquor::bench::PrintRatio(34, "Protect" + x, *ratio, "the library's AEAD alone (record cost)");
      }
      for (const char* op : {"Protect", "Open"}) {
        const std::string ours = std::string("Ours_") + op + x;
        if (const auto ratio = reporter.PairRatio(ours, "Evp" + x)) {
          velquor::bench::PrintRatio(34, std::string(op) + x, *ratio, "EVP AEAD one-shot (openssl speed -evp)");
        }
        // openssl speed runs once, after the rounds: a figure beside them.
        const auto rate = reporter.Rate(ours);
        if (rate && speed > 0) {
          velquor::bench::PrintDerivedRatio(34, std::string(op) + x, *rate / speed, "openssl speed -evp, run now");
        }
      }
    }
    reporter.ForEachPaired([](const std::string& name, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(34, name.substr(6), ratio, "EVP AEAD one-shot, rounds taken in turn");
    });
  });
}

// A 1 GiB upload body: its SHA-256 and MD5 as the S3 engine computes them
// for signing and Content-MD5 (HashUploadBody over the file, and the two
// side by side on two threads as a PUT with Content-MD5 does) against
// OpenSSL's EVP digests over the same file; and the upload itself to the
// tests' S3 fake (its "sink" bucket reads and hashes each body without
// keeping it), ours through CreateObject with LocalFile, signed, the payload
// hashed, in one PUT and as an automatic multipart upload, against libcurl's
// PUT of the same file to the same server, signed by libcurl with the
// payload unsigned (the sink checks no signature, for either side). The
// single PUT hashes the whole file before its first byte, as a signed
// payload must be; it is also set against the same work done with libcurl:
// EVP SHA-256 of the file, then a PUT signed over it. The client-side encryption
// transform of an upload: the file encrypted with AES-256-CBC into a
// temporary file and that file's SHA-256 (the payload hash), ours through
// the engine (TransformBody, HashUploadBody) against OpenSSL's EVP cipher and
// digest doing the same reads and writes; peak memory above idle is printed
// for both. The same encrypted upload through the C interface (a fresh S3
// object, default settings and a password) against EVP encryption to a
// file, its EVP SHA-256 (ours signs the payload) and libcurl's PUT of it.
// Rounds alternate; prints the ratios peer time / our time.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <openssl/evp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "sparse_file.h"
#include "velquor.h"
#include "web/s3/s3_client_engine.h"

namespace {

constexpr int64_t kSize = int64_t{1} << 30;
const std::string kFile = "/tmp/velquor_s3_upload_bench.bin";
const std::string kSealed = "/tmp/velquor_s3_upload_bench.sealed";
const char* kKeyHex = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
const char* kIvHex = "f0e0d0c0b0a090807060504030201000";

// The S3 fake on a port of the system's choice; stopped at exit.
struct Fake {
  pid_t pid = -1;
  int port = 0;
  Fake() {
    int out[2];
    if (pipe(out) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(out[1], 1);
      close(out[0]);
      execl("/usr/bin/python3", "python3", VELQUOR_SOURCE_DIR "/tests/peers/s3_fake_peer.py", "/dev/null", nullptr);
      _exit(127);
    }
    close(out[1]);
    FILE* in = fdopen(out[0], "r");
    if (in != nullptr && std::fscanf(in, "PORT %d", &port) != 1) port = 0;
    if (in != nullptr) std::fclose(in);
  }
  ~Fake() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

Fake& Server() {
  static Fake fake;
  return fake;
}

bool OursHash(velquor::S3ClientEngine& engine) {
  velquor::ByteString sha, md5;
  return engine.HashUploadBody(25, nullptr, 0, kFile.c_str(), sha) == 0 &&
         engine.HashUploadBody(24, nullptr, 0, kFile.c_str(), md5) == 0 && sha.Length() == 32 && md5.Length() == 16;
}

// EVP digest md of a file read in blocks of the size given, as lower-case
// hex (the payload hash of a signed PUT for SHA-256); "" when a read fails.
std::string PeerDigestHex(const std::string& file, const EVP_MD* md, size_t blockSize = 262144) {
  FILE* f = std::fopen(file.c_str(), "rb");
  if (f == nullptr) return "";
  bool ok = true;
  std::vector<unsigned char> block(blockSize);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  ok = ok && EVP_DigestInit_ex(ctx, md, nullptr) == 1;
  size_t n = 0;
  while (ok && (n = std::fread(block.data(), 1, block.size(), f)) > 0) {
    ok = EVP_DigestUpdate(ctx, block.data(), n) == 1;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  ok = ok && EVP_DigestFinal_ex(ctx, digest, &length) == 1 && length > 0;
  EVP_MD_CTX_free(ctx);
  std::fclose(f);
  std::string hex;
  static const char kDigits[] = "0123456789abcdef";
  for (unsigned int i = 0; ok && i < length; ++i) {
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 15];
  }
  return hex;
}

bool PeerHash() {
  return !PeerDigestHex(kFile, EVP_sha256(), 1 << 20).empty() && !PeerDigestHex(kFile, EVP_md5(), 1 << 20).empty();
}

void Hash_1GiB(benchmark::State& state) {
  if (!velquor::bench::MakeCachedSparseFile(kFile, kSize)) {
    state.SkipWithError("no 1 GiB file");
    return;
  }
  velquor::S3ClientEngine engine;
  engine.Reset(0);
  for (auto _ : state) {
    if (!velquor::bench::RunInterleaved(state, velquor::bench::kPairedRounds, [&] { return OursHash(engine); }, PeerHash)) {
      state.SkipWithError("a digest failed");
    }
  }
}
BENCHMARK(Hash_1GiB)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same two digests as a single PUT with Content-MD5 computes them: side
// by side (HashUploadBodies: MD5 and the file's next block on a worker
// thread, SHA-256 here), against the same EVP digests one after the other.
void HashSideBySide_1GiB(benchmark::State& state) {
  if (!velquor::bench::MakeCachedSparseFile(kFile, kSize)) {
    state.SkipWithError("no 1 GiB file");
    return;
  }
  velquor::S3ClientEngine engine;
  engine.Reset(0);
  auto ours = [&] {
    const int32_t ids[2] = {25, 24};
    velquor::ByteString digests[2];
    return engine.HashUploadBodies(ids, nullptr, 0, kFile.c_str(), digests) == 0 && digests[0].Length() == 32 &&
           digests[1].Length() == 16;
  };
  for (auto _ : state) {
    if (!velquor::bench::RunInterleaved(state, velquor::bench::kPairedRounds, ours, PeerHash)) state.SkipWithError("a digest failed");
  }
}
BENCHMARK(HashSideBySide_1GiB)->Iterations(1)->Unit(benchmark::kMillisecond);

bool OursUpload(bool multipart) {
  velquor::S3ClientEngine engine;
  engine.Reset(0);
  const std::string url = "http://127.0.0.1:" + std::to_string(Server().port);
  engine.SetServiceUrl(url.c_str());
  engine.UseVirtualHosting = 0;
  engine.SetAccessKey("AKIDBENCH");
  engine.SetSecretKey("bench/secret+key");
  engine.SetBucket("sink");
  engine.SetLocalFile(kFile.c_str());
  engine.SimpleUploadLimit = multipart ? 104857600 : -1;
  return engine.CreateObject("big.bin") == 0;
}


size_t ReadFile(char* buffer, size_t size, size_t count, void* file) {
  return std::fread(buffer, size, count, static_cast<FILE*>(file));
}

// libcurl's PUT of the file to the fake's sink bucket, signed as an
// application signs an S3 upload with libcurl: its own Signature Version 4
// (CURLOPT_AWS_SIGV4) over the payload hash given, by default the payload
// declared unsigned, as libcurl cannot hash a body it reads through a
// callback.
bool CurlPut(const std::string& file, int64_t size, const char* object,
             const std::string& payloadHash = "UNSIGNED-PAYLOAD") {
  FILE* f = std::fopen(file.c_str(), "rb");
  CURL* curl = curl_easy_init();
  if (f == nullptr || curl == nullptr) return false;
  const std::string url = "http://127.0.0.1:" + std::to_string(Server().port) + "/sink/" + object;
  const std::string hashHeader = "x-amz-content-sha256: " + payloadHash;
  curl_slist* headers = curl_slist_append(nullptr, hashHeader.c_str());
  curl_easy_setopt(curl, CURLOPT_AWS_SIGV4, "aws:amz:us-east-1:s3");
  curl_easy_setopt(curl, CURLOPT_USERPWD, "AKIDBENCH:bench/secret+key");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadFile);
  curl_easy_setopt(curl, CURLOPT_READDATA, f);
  curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
  curl_easy_setopt(curl, CURLOPT_UPLOAD_BUFFERSIZE, 1L << 20);
  const bool ok = curl_easy_perform(curl) == CURLE_OK;
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  curl_slist_free_all(headers);
  std::fclose(f);
  return ok && status == 200;
}

bool PeerUpload() { return CurlPut(kFile, kSize, "big.bin"); }

// The same work as our single PUT: the file's SHA-256 first (EVP), then
// libcurl's PUT signed over it.
bool PeerSignedPayloadUpload() {
  const std::string hash = PeerDigestHex(kFile, EVP_sha256());
  return !hash.empty() && CurlPut(kFile, kSize, "big.bin", hash);
}

void Upload_1GiB(benchmark::State& state) {
  const bool multipart = state.range(0) != 0;
  if (Server().port <= 0 || !velquor::bench::MakeCachedSparseFile(kFile, kSize)) {
    state.SkipWithError("the S3 fake or the file is missing");
    return;
  }
  for (auto _ : state) {
    if (!velquor::bench::RunInterleaved(state, velquor::bench::kPairedRounds, [&] { return OursUpload(multipart); }, PeerUpload)) {
      state.SkipWithError("an upload failed");
    }
  }
}
BENCHMARK(Upload_1GiB)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// Our single PUT against a libcurl application that signs the payload too.
void SignedPayloadUpload_1GiB(benchmark::State& state) {
  if (Server().port <= 0 || !velquor::bench::MakeCachedSparseFile(kFile, kSize)) {
    state.SkipWithError("the S3 fake or the file is missing");
    return;
  }
  for (auto _ : state) {
    if (!velquor::bench::RunInterleaved(state, velquor::bench::kPairedRounds, [] { return OursUpload(false); }, PeerSignedPayloadUpload)) {
      state.SkipWithError("an upload failed");
    }
  }
}
BENCHMARK(SignedPayloadUpload_1GiB)->Iterations(1)->Unit(benchmark::kMillisecond);

// Resident and peak resident kilobytes of this process (/proc/self/status).
long StatusKb(const char* field) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return -1;
  char line[256];
  long value = -1;
  const size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::strncmp(line, field, n) == 0) value = std::strtol(line + n + 1, nullptr, 10);
  }
  std::fclose(f);
  return value;
}

// The peak memory above the resident size before `run`, in MiB (the peak
// mark is reset first).
double PeakAboveIdleMb(const std::function<bool()>& run) {
  FILE* reset = std::fopen("/proc/self/clear_refs", "w");
  if (reset != nullptr) {
    std::fputs("5", reset);
    std::fclose(reset);
  }
  const long idle = StatusKb("VmRSS:");
  if (!run()) return -1;
  return static_cast<double>(StatusKb("VmHWM:") - idle) / 1024.0;
}

bool OursTransform() {
  velquor::S3ClientEngine engine;
  engine.Reset(0);
  engine.SetLocalFile(kFile.c_str());
  engine.EncryptionKey.Assign(kKeyHex);
  engine.EncryptionIV.Assign(kIvHex);
  velquor::ByteString sha;
  const bool ok = engine.TransformBody(kSealed.c_str(), true, nullptr, nullptr, 0, nullptr) == 0 &&
                  engine.HashUploadBody(25, nullptr, 0, kSealed.c_str(), sha) == 0 && sha.Length() == 32;
  unlink(kSealed.c_str());
  return ok;
}

std::vector<unsigned char> Unhex(const char* text) {
  std::vector<unsigned char> out;
  for (; text[0] != 0 && text[1] != 0; text += 2) {
    out.push_back(static_cast<unsigned char>(std::stoi(std::string(text, 2), nullptr, 16)));
  }
  return out;
}

// OpenSSL's side: the same 256 KiB reads, EVP AES-256-CBC into the file,
// then EVP SHA-256 over that file.
bool PeerEncryptToFile() {
  FILE* in = std::fopen(kFile.c_str(), "rb");
  FILE* out = std::fopen(kSealed.c_str(), "wb");
  if (in == nullptr || out == nullptr) return false;
  const std::vector<unsigned char> key = Unhex(kKeyHex), iv = Unhex(kIvHex);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  bool ok = EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) == 1;
  std::vector<unsigned char> block(262144), sealed(262144 + 32);
  size_t n = 0;
  int length = 0;
  while (ok && (n = std::fread(block.data(), 1, block.size(), in)) > 0) {
    ok = EVP_EncryptUpdate(ctx, sealed.data(), &length, block.data(), static_cast<int>(n)) == 1 &&
         std::fwrite(sealed.data(), 1, static_cast<size_t>(length), out) == static_cast<size_t>(length);
  }
  ok = ok && EVP_EncryptFinal_ex(ctx, sealed.data(), &length) == 1 &&
       std::fwrite(sealed.data(), 1, static_cast<size_t>(length), out) == static_cast<size_t>(length);
  EVP_CIPHER_CTX_free(ctx);
  std::fclose(in);
  std::fclose(out);
  return ok;
}

bool PeerTransform() {
  const bool ok = PeerEncryptToFile() && !PeerDigestHex(kSealed, EVP_sha256()).empty();
  unlink(kSealed.c_str());
  return ok;
}

void EncryptTransform_1GiB(benchmark::State& state) {
  if (!velquor::bench::MakeCachedSparseFile(kFile, kSize)) {
    state.SkipWithError("no 1 GiB file");
    return;
  }
  state.counters["ours_peak_mb"] = PeakAboveIdleMb(OursTransform);
  state.counters["peer_peak_mb"] = PeakAboveIdleMb(PeerTransform);
  for (auto _ : state) {
    if (!velquor::bench::RunInterleaved(state, 5, OursTransform, PeerTransform)) {
      state.SkipWithError("a transform failed");
    }
  }
}
BENCHMARK(EncryptTransform_1GiB)->Iterations(1)->Unit(benchmark::kMillisecond);

void SetText(void* h, int property, const std::string& text) {
  Velquor_S3_Set(h, property, 0, const_cast<char*>(text.c_str()), static_cast<int>(text.size()));
}

// A fresh component with its default settings, the fake's keys and a
// password: CreateObject encrypts the file and sends it in one PUT.
bool OursEncryptedUpload() {
  void* h = Velquor_S3_Create(nullptr, nullptr, 0);
  if (h == nullptr) return false;
  const std::string url = "URL=http://127.0.0.1:" + std::to_string(Server().port);
  for (const std::string& setting :
       {url, std::string("UseVirtualHosting=False"), std::string("SimpleUploadLimit=-1")}) {
    std::string copy = setting;
    void* args[2] = {copy.data(), nullptr};
    int lengths[2] = {0, 0};
    Velquor_S3_Do(h, VELQUOR_S3_METHOD_CONFIG, 1, args, lengths, nullptr);
  }
  SetText(h, VELQUOR_S3_PROP_ACCESSKEY, "AKIDBENCH");
  SetText(h, VELQUOR_S3_PROP_SECRETKEY, "bench/secret+key");
  SetText(h, VELQUOR_S3_PROP_BUCKET, "sink");
  SetText(h, VELQUOR_S3_PROP_LOCALFILE, kFile);
  SetText(h, VELQUOR_S3_PROP_ENCRYPTIONPASSWORD, "bench password");
  std::string name = "sealed.bin";
  void* args[2] = {name.data(), nullptr};
  int lengths[2] = {0, 0};
  const bool ok = Velquor_S3_Do(h, VELQUOR_S3_METHOD_CREATEOBJECT, 1, args, lengths, nullptr) == 0;
  Velquor_S3_Destroy(h);
  return ok;
}

// The same work as ours: encrypt, hash the body, PUT the file signed over
// that hash.
bool PeerEncryptedUpload() {
  std::string hash;
  const bool ok = PeerEncryptToFile() && !(hash = PeerDigestHex(kSealed, EVP_sha256())).empty() &&
                  CurlPut(kSealed, kSize + 16, "sealed.bin", hash);
  unlink(kSealed.c_str());
  return ok;
}

void EncryptedUpload_1GiB(benchmark::State& state) {
  if (Server().port <= 0 || !velquor::bench::MakeCachedSparseFile(kFile, kSize)) {
    state.SkipWithError("the S3 fake or the file is missing");
    return;
  }
  for (auto _ : state) {
    if (!velquor::bench::RunInterleaved(state, velquor::bench::kPairedRounds, OursEncryptedUpload, PeerEncryptedUpload)) {
      state.SkipWithError("an upload failed");
    }
  }
}
BENCHMARK(EncryptedUpload_1GiB)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const int rc = velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& reporter) {
    reporter.ForEachPaired([](const std::string& name, const velquor::bench::Ratio& ratio) {
      const char* peer = "libcurl signed PUT of the same file, same server (/1: ours multipart)";
      if (name.rfind("Hash", 0) == 0) peer = "OpenSSL EVP SHA-256 + MD5, same file";
      if (name.rfind("HashSideBySide", 0) == 0) peer = "OpenSSL EVP SHA-256 then MD5, same file (ours: two threads)";
      if (name.rfind("EncryptTransform", 0) == 0) peer = "OpenSSL EVP AES-256-CBC to a file + EVP SHA-256 of it";
      if (name.rfind("EncryptedUpload", 0) == 0) peer = "OpenSSL EVP AES-256-CBC to a file, EVP SHA-256, libcurl PUT of it";
      if (name.rfind("SignedPayload", 0) == 0) peer = "EVP SHA-256 of the file, then libcurl's PUT signed over it";
      velquor::bench::PrintRatio(24, name, ratio, peer);
    });
  });
  unlink(kFile.c_str());
  curl_global_cleanup();
  return rc;
}

// A 1 GiB upload body: its SHA-256 and MD5 as the S3 engine computes them
// for signing and Content-MD5 (HashUploadBody over the file) against
// OpenSSL's EVP digests over the same file; and the upload itself to the
// tests' S3 fake (its "sink" bucket reads and hashes each body without
// keeping it), ours through CreateObject with LocalFile, signed, the payload
// hashed, in one PUT and as an automatic multipart upload, against libcurl's
// PUT of the same file to the same server. Rounds alternate; prints the
// ratios peer time / our time.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <openssl/evp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "sparse_file.h"
#include "web/s3/s3_client_engine.h"

namespace {

constexpr int64_t kSize = int64_t{1} << 30;
const std::string kFile = "/tmp/velquor_s3_upload_bench.bin";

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

bool PeerHash() {
  FILE* f = std::fopen(kFile.c_str(), "rb");
  if (f == nullptr) return false;
  std::vector<unsigned char> block(1 << 20);
  bool ok = true;
  for (const EVP_MD* md : {EVP_sha256(), EVP_md5()}) {
    std::rewind(f);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ok = ok && EVP_DigestInit_ex(ctx, md, nullptr) == 1;
    size_t n = 0;
    while (ok && (n = std::fread(block.data(), 1, block.size(), f)) > 0) ok = EVP_DigestUpdate(ctx, block.data(), n) == 1;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    ok = ok && EVP_DigestFinal_ex(ctx, digest, &length) == 1;
    EVP_MD_CTX_free(ctx);
  }
  std::fclose(f);
  return ok;
}

void Hash_1GiB(benchmark::State& state) {
  if (!velquor::bench::MakeCachedSparseFile(kFile, kSize)) {
    state.SkipWithError("no 1 GiB file");
    return;
  }
  velquor::S3ClientEngine engine;
  engine.Reset(0);
  for (auto _ : state) {
    if (!velquor::bench::RunInterleaved(state, 3, [&] { return OursHash(engine); }, PeerHash)) {
      state.SkipWithError("a digest failed");
    }
  }
}
BENCHMARK(Hash_1GiB)->Iterations(1)->Unit(benchmark::kMillisecond);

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

bool PeerUpload() {
  FILE* f = std::fopen(kFile.c_str(), "rb");
  CURL* curl = curl_easy_init();
  if (f == nullptr || curl == nullptr) return false;
  const std::string url = "http://127.0.0.1:" + std::to_string(Server().port) + "/sink/big.bin";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadFile);
  curl_easy_setopt(curl, CURLOPT_READDATA, f);
  curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(kSize));
  curl_easy_setopt(curl, CURLOPT_UPLOAD_BUFFERSIZE, 1L << 20);
  const bool ok = curl_easy_perform(curl) == CURLE_OK;
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  std::fclose(f);
  return ok && status == 200;
}

void Upload_1GiB(benchmark::State& state) {
  const bool multipart = state.range(0) != 0;
  if (Server().port <= 0 || !velquor::bench::MakeCachedSparseFile(kFile, kSize)) {
    state.SkipWithError("the S3 fake or the file is missing");
    return;
  }
  for (auto _ : state) {
    if (!velquor::bench::RunInterleaved(state, 3, [&] { return OursUpload(multipart); }, PeerUpload)) {
      state.SkipWithError("an upload failed");
    }
  }
}
BENCHMARK(Upload_1GiB)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const int rc = velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& reporter) {
    reporter.ForEachPaired([](const std::string& name, double ratio) {
      const bool hash = name.rfind("Hash", 0) == 0;
      velquor::bench::PrintRatio(14, name, ratio,
                                 hash ? "OpenSSL EVP SHA-256 + MD5, same file"
                                      : "libcurl PUT of the same file, same server (/1: ours multipart)");
    });
  });
  unlink(kFile.c_str());
  curl_global_cleanup();
  return rc;
}

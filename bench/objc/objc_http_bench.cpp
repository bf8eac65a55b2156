// A 256 MiB download over http:// from nginx on 127.0.0.1 (started here, in a
// scratch folder) through VelquorHTTP, each time from a fresh object with its
// defaults and a delegate that takes every onTransfer:::: block as NSData:
// in run-loop mode (as the class sets it up) and switched back to blocking
// waits, each against libcurl's easy interface whose write callback counts
// each block and keeps the body in memory, as the component keeps it in
// transferredData. Rounds interleaved; prints ours/libcurl for both modes.
#include <curl/curl.h>

#include <cstdint>
#include <string>

#include "bench_ratio.h"
#include "nginx_server.h"
#include "sparse_file.h"

extern "C" long long ObjcHttpDownload(const char* url, int runLoopMode, char* error, int errorSize);

namespace {

constexpr int64_t kFileSize = int64_t{256} << 20;
constexpr int kRounds = velquor::bench::kPairedRounds;

struct Server {
  velquor::bench::NginxServer nginx{"vqobjchttp"};
  int port = 0;
  Server() {
    if (!velquor::bench::MakeCachedSparseFile(nginx.Root() + "/big.bin", kFileSize)) return;
    if (nginx.Start("    listen 127.0.0.1:@PORT0@;\n", 1)) port = nginx.ports[0];
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/big.bin"; }
};

Server& TheServer() {
  static Server server;
  return server;
}

int64_t g_curlBytes = 0;

size_t Take(char* data, size_t size, size_t count, void* body) {
  g_curlBytes += static_cast<int64_t>(size * count);
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

bool Curl(const std::string& url) {
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  std::string body;
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Take);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  g_curlBytes = 0;
  const bool ok = curl_easy_perform(curl) == CURLE_OK && g_curlBytes == kFileSize;
  curl_easy_cleanup(curl);
  return ok;
}

void Download(benchmark::State& state, int runLoopMode) {
  Server& server = TheServer();
  if (server.port == 0) return state.SkipWithError("nginx did not start");
  const std::string url = server.Url();
  char error[256] = "";
  for (auto _ : state) {
    const bool ran = velquor::bench::RunInterleaved(
        state, kRounds, [&] { return ObjcHttpDownload(url.c_str(), runLoopMode, error, sizeof error) == kFileSize; },
        [&] { return Curl(url); });
    if (!ran) return state.SkipWithError(error[0] != 0 ? error : "a download was short");
  }
  state.SetBytesProcessed(state.iterations() * kRounds * kFileSize);
}

void RunLoopMode256MiB(benchmark::State& state) { Download(state, 1); }
void BlockingMode256MiB(benchmark::State& state) { Download(state, 0); }

BENCHMARK(RunLoopMode256MiB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BlockingMode256MiB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& r) {
    r.ForEachPaired([](const std::string& name, const velquor::bench::Ratio& ratio) { velquor::bench::PrintRatio(20, name, ratio, "libcurl"); });
  });
}

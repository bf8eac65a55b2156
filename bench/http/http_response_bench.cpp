// HTTP downloads from nginx on 127.0.0.1 (started here, in a scratch
// folder): a sparse 1 GiB file to a sink, and 10,000 GETs of a small file
// on one kept connection; the library's engine against libcurl's http:// in
// the same run, in interleaved rounds (medians), with our default socket
// buffers and with the system's.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench_ratio.h"
#include "discard_sinks.h"
#include "sparse_file.h"
#include "nginx_server.h"
#include "foundation/io/data_stream.h"
#include "http/engine/http_client_engine.h"

namespace {

constexpr int64_t kFileSize = int64_t{1} << 30;
constexpr int kSmallGets = 10000;

// nginx serving big.bin (sparse, 1 GiB) and small.txt; gone with the run.
struct Server {
  velquor::bench::NginxServer nginx{"vqhttpbench"};
  int port = 0;
  Server() {
    if (!velquor::bench::MakeCachedSparseFile(nginx.Root() + "/big.bin", kFileSize)) return;
    std::ofstream(nginx.Root() + "/small.txt") << "a small body of a few bytes\n";
    if (nginx.Start("    listen 127.0.0.1:@PORT0@;\n", 1, true)) port = nginx.ports[0];
  }
  std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
};

Server& TheServer() {
  static Server server;
  return server;
}

// Rounds of each pair, ours and libcurl in turn.
constexpr int kDownloadRounds = 5;
constexpr int kGetRounds = velquor::bench::kPairedRounds;

// Argument 0 keeps our default socket buffers (65536 bytes each, fixed, so
// the kernel does not grow the TCP window); -1 is InBufferSize=0 and
// OutBufferSize=0: the system's buffers, which the kernel sizes as it does
// for libcurl's sockets.
void Download1GiB(benchmark::State& state) {
  Server& server = TheServer();
  if (server.port == 0) return state.SkipWithError("nginx did not start");
  velquor::HttpClientEngine http;
  http.Reset();
  http.SetTimeout(60, true);
  velquor::bench::DiscardStream sink;
  http.ResponseStream = &sink;
  http.CloseStreamAfterTransfer = false;
  if (state.range(0) < 0) {
    http.SetInBufferSize(0);
    http.SetOutBufferSize(0);
  }
  const std::string url = server.Url("/big.bin");
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, velquor::bench::CurlDiscard);
  curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
  auto ours = [&] {
    if (http.Get(url.c_str()) == 0 && http.BytesTransferred == kFileSize) return true;
    state.SkipWithError(http.lastErrorText.CStr());
    return false;
  };
  auto peer = [&] {
    if (curl_easy_perform(curl) == CURLE_OK) return true;
    state.SkipWithError("curl failed");
    return false;
  };
  for (auto _ : state) {
    if (!velquor::bench::RunInterleaved(state, kDownloadRounds, ours, peer)) break;
  }
  curl_easy_cleanup(curl);
}

// 10,000 GETs of small.txt on one kept connection, each side.
void KeptGets(benchmark::State& state) {
  Server& server = TheServer();
  if (server.port == 0) return state.SkipWithError("nginx did not start");
  velquor::HttpClientEngine http;
  http.Reset();
  http.SetTimeout(60, true);
  http.KeepAlive = 1;
  const std::string url = server.Url("/small.txt");
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, velquor::bench::CurlDiscard);
  auto ours = [&] {
    for (int i = 0; i < kSmallGets; ++i) {
      if (http.Get(url.c_str()) != 0) {
        state.SkipWithError(http.lastErrorText.CStr());
        return false;
      }
    }
    return true;
  };
  auto peer = [&] {
    for (int i = 0; i < kSmallGets; ++i) {
      if (curl_easy_perform(curl) != CURLE_OK) {
        state.SkipWithError("curl failed");
        return false;
      }
    }
    return true;
  };
  for (auto _ : state) {
    if (!velquor::bench::RunInterleaved(state, kGetRounds, ours, peer)) break;
  }
  curl_easy_cleanup(curl);
}

BENCHMARK(Download1GiB)->Arg(0)->Arg(-1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(KeptGets)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& r) {
    r.ForEachPaired([](const std::string& x, const velquor::bench::Ratio& ratio) { velquor::bench::PrintRatio(16, x, ratio, "libcurl http://"); });
  });
}

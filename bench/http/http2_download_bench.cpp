// A 1 GiB download over HTTP/2 (TLS with ALPN h2) from nginx on 127.0.0.1,
// started here with a fresh certificate: the library's engine against
// libcurl with nghttp2 (CURL_HTTP_VERSION_2TLS) in the same run, both
// taking the body into a sink; and ToFile: the HTTP component through the C
// interface, a fresh object with its default settings, HTTPVersion "2.0" and
// the server's certificate accepted, writing LocalFile, against a fresh
// libcurl handle writing the same file with fwrite, in alternating rounds.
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
#include "http_file_downloads.h"
#include "discard_sinks.h"
#include "sparse_file.h"
#include "nginx_server.h"
#include "foundation/io/data_stream.h"
#include "http/engine/http_client_engine.h"

namespace {

constexpr int64_t kFileSize = int64_t{1} << 30;

// nginx with http2 over TLS serving big.bin (sparse, 1 GiB); gone with the run.
struct Server {
  velquor::bench::NginxServer nginx{"vqh2bench"};
  int port = 0;
  Server() {
    if (!velquor::bench::MakeCachedSparseFile(nginx.Root() + "/big.bin", kFileSize)) return;
    if (!nginx.MakeCertificate()) return;
    if (nginx.Start("    listen 127.0.0.1:@PORT0@ ssl http2;\n    ssl_certificate @DIR@/cert.pem;\n"
                    "    ssl_certificate_key @DIR@/key.pem;\n",
                    1, true)) {
      port = nginx.ports[0];
    }
  }
  std::string Url(const char* path) const { return "https://127.0.0.1:" + std::to_string(port) + path; }
};

Server& TheServer() {
  static Server server;
  return server;
}

void Ours_H2Download1GiB(benchmark::State& state) {
  Server& server = TheServer();
  if (server.port == 0) return state.SkipWithError("nginx did not start");
  std::ifstream file(server.nginx.dir + "/cert.pem");
  const std::string pem((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  velquor::HttpClientEngine http;
  http.Reset();
  http.SetTimeout(30, true);
  http.SetHttpVersion("2.0");
  http.SetSslAcceptServerCertEncoded(pem.data(), static_cast<int>(pem.size()));
  velquor::bench::DiscardStream sink;
  http.ResponseStream = &sink;
  http.CloseStreamAfterTransfer = false;
  if (state.range(0) != 0) http.SetInBufferSize(state.range(0) < 0 ? 0 : state.range(0));
  // The second argument is the HTTP2LocalWindowSize setting (0: 2 MiB).
  if (state.range(1) > 0) http.Http2.LocalWindowSize = static_cast<int32_t>(state.range(1));
  const std::string url = server.Url("/big.bin");
  for (auto _ : state) {
    if (http.Get(url.c_str()) != 0 || http.BytesTransferred != kFileSize ||
        !http.NegotiatedVersion.EqualsIgnoreCase("2.0")) {
      return state.SkipWithError(http.lastErrorText.CStr());
    }
  }
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

void Peer_H2Download1GiB(benchmark::State& state) {
  Server& server = TheServer();
  if (server.port == 0) return state.SkipWithError("nginx did not start");
  CURL* curl = curl_easy_init();
  const std::string url = server.Url("/big.bin");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, velquor::bench::CurlDiscard);
  curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
  for (auto _ : state) {
    long version = 0;
    if (curl_easy_perform(curl) != CURLE_OK ||
        curl_easy_getinfo(curl, CURLINFO_HTTP_VERSION, &version) != CURLE_OK || version != CURL_HTTP_VERSION_2_0) {
      curl_easy_cleanup(curl);
      return state.SkipWithError("curl failed or did not use h2");
    }
  }
  curl_easy_cleanup(curl);
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

void H2DownloadToFile(benchmark::State& state) {
  Server& server = TheServer();
  if (server.port == 0) return state.SkipWithError("nginx did not start");
  std::ifstream pemFile(server.nginx.dir + "/cert.pem");
  const std::string pem((std::istreambuf_iterator<char>(pemFile)), std::istreambuf_iterator<char>());
  velquor::bench::DownloadToFileRounds(
      state, 3, server.Url("/big.bin"), server.nginx.dir + "/download.bin", kFileSize,
      [&pem](void* http) {
        Velquor_HTTP_Set(http, VELQUOR_HTTP_PROP_HTTPVERSION, 0, "2.0", 0);
        Velquor_HTTP_Set(http, VELQUOR_HTTP_PROP_SSLACCEPTSERVERCERTENCODED, 0, pem.data(),
                         static_cast<int>(pem.size()));
      },
      [](CURL* curl) {
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
      });
}

// Arguments: our receive buffer ("InBufferSize", 0 the default 65536, -1
// "InBufferSize=0": no SO_RCVBUF, the kernel sizes the window as for
// libcurl) and our local window ("HTTP2LocalWindowSize", 0 the default
// 2 MiB); 32 MiB is the window libcurl itself announces.
// The peer ignores them: it pairs with each of ours. The last pair runs 20
// downloads in a row with the system's buffers, each bounded by the
// Timeout (a stalled one fails the run) and each timed on a line of its own.
BENCHMARK(Ours_H2Download1GiB)
    ->Args({0, 0})
    ->Args({0, 32 << 20})
    ->Args({-1, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();
BENCHMARK(Peer_H2Download1GiB)
    ->Args({0, 0})
    ->Args({0, 32 << 20})
    ->Args({-1, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();
BENCHMARK(H2DownloadToFile)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(Ours_H2Download1GiB)->Args({-1, 0})->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(20)->UseRealTime();
BENCHMARK(Peer_H2Download1GiB)->Args({-1, 0})->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(20)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& r) {
    r.ForEachOursPeer([](const std::string& x, const velquor::bench::Ratio& ratio) { velquor::bench::PrintRatio(22, x, ratio, "curl --http2"); });
    r.ForEachPaired([](const std::string& x, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(22, x + " (C interface, fresh object, defaults)", ratio,
                                 "libcurl h2 writing the same file");
    });
  });
}

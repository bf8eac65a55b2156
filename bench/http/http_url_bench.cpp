// Splitting request URLs into scheme, host, port and path: the HTTP
// engine's SplitUrl against libcurl's URL API (curl_url_set of the whole
// URL, then the parts read back), over a mix of plain, secure, IPv6,
// credential and query URLs. Prints the ratio ours/peer of URLs per second.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <string>
#include <vector>

#include "http/engine/http_client_engine.h"

#include "bench_ratio.h"

namespace {

const std::vector<std::string>& Urls() {
  static const std::vector<std::string> urls = {
      "http://www.example.test/",
      "https://api.example.test/v1/items?limit=10&offset=20",
      "http://user:secret@host.example.test:8080/private/file.txt",
      "https://[2001:db8::1]:8443/a/b/c",
      "http://cdn.example.test/static/js/app.min.js?v=12345",
      "https://login.example.test/oauth2/authorize?response_type=code&client_id=abc&redirect_uri=x",
      "http://127.0.0.1:3000/health",
      "https://very.long.subdomain.chain.example.test/a/very/long/path/with/many/segments/index.html",
  };
  return urls;
}

void Ours_SplitUrl(benchmark::State& state) {
  velquor::HttpClientEngine engine;
  engine.Reset();
  velquor::ByteString scheme, server, path, user, password;
  int32_t port = 80;
  for (auto _ : state) {
    for (const std::string& url : Urls()) {
      engine.SplitUrl(url.c_str(), scheme, server, path, port, user, password, 0);
      benchmark::DoNotOptimize(port);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Urls().size()));
}

void Peer_SplitUrl(benchmark::State& state) {
  CURLU* handle = curl_url();
  for (auto _ : state) {
    for (const std::string& url : Urls()) {
      curl_url_set(handle, CURLUPART_URL, url.c_str(), 0);
      char* parts[4] = {};
      curl_url_get(handle, CURLUPART_SCHEME, &parts[0], 0);
      curl_url_get(handle, CURLUPART_HOST, &parts[1], 0);
      curl_url_get(handle, CURLUPART_PORT, &parts[2], CURLU_DEFAULT_PORT);
      curl_url_get(handle, CURLUPART_PATH, &parts[3], 0);
      for (char* p : parts) curl_free(p);
    }
  }
  curl_url_cleanup(handle);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Urls().size()));
}

BENCHMARK(Ours_SplitUrl);
BENCHMARK(Peer_SplitUrl);

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& reporter) {
    reporter.ForEachOursPeer(
        [](const std::string& name, const velquor::bench::Ratio& ratio) { velquor::bench::PrintRatio(10, name, ratio, "libcurl URL API"); });
  });
}

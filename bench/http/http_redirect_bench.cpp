// Redirect chains with cookies from nginx on 127.0.0.1 (started here, in a
// scratch folder): each request follows two 302 replies that set cookies to
// a 200 reply that reads them, on one kept connection; the library's engine
// against libcurl (FOLLOWLOCATION, its cookie engine on) in the same run;
// and the HTTP component through the C interface, a fresh object with its
// default settings and FollowRedirects 1, against a fresh libcurl handle, in
// alternating rounds.
#include <arpa/inet.h>
#include <curl/curl.h>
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
#include "nginx_server.h"
#include "http/engine/http_client_engine.h"
#include "velquor/http/http.h"

namespace {

constexpr int kChains = 2000;


// nginx with /a -> /b -> /c, each hop setting a cookie; gone with the run.
struct Server {
  velquor::bench::NginxServer nginx{"vqredirbench"};
  int port = 0;
  Server() {
    if (nginx.Start("    listen 127.0.0.1:@PORT0@;\n"
                    "    location = /a { add_header Set-Cookie \"a=1; Path=/\"; return 302 /b; }\n"
                    "    location = /b { add_header Set-Cookie \"b=2; Path=/; Max-Age=600\"; return 302 /c; }\n"
                    "    location = /c { return 200 \"$http_cookie\\n\"; }\n",
                    1)) {
      port = nginx.ports[0];
    }
  }
  std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
};

Server& TheServer() {
  static Server server;
  return server;
}

void Ours_RedirectChains(benchmark::State& state) {
  Server& server = TheServer();
  if (server.port == 0) return state.SkipWithError("nginx did not start");
  velquor::HttpClientEngine http;
  http.Reset();
  http.SetTimeout(60, true);
  http.KeepAlive = 1;
  http.FollowRedirects = 1;
  const std::string url = server.Url("/a");
  for (auto _ : state) {
    for (int i = 0; i < kChains; ++i) {
      if (http.Get(url.c_str()) != 0) return state.SkipWithError(http.lastErrorText.CStr());
    }
  }
  if (std::string(http.TransferredData.CStr()) != "a=1; b=2\n") return state.SkipWithError("cookies not sent");
  state.SetItemsProcessed(state.iterations() * kChains);
}

size_t Keep(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->assign(data, size * count);
  return size * count;
}

// The chains over one libcurl handle; the last body, or "" when a chain
// failed.
std::string CurlChains(const Server& server) {
  CURL* curl = curl_easy_init();
  std::string body;
  const std::string url = server.Url("/a");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Keep);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
  bool failed = false;
  for (int i = 0; i < kChains && !failed; ++i) failed = curl_easy_perform(curl) != CURLE_OK;
  curl_easy_cleanup(curl);
  return failed ? std::string() : body;
}

bool CookiesSent(const std::string& body) {
  return body.find("a=1") != std::string::npos && body.find("b=2") != std::string::npos;
}

void Peer_RedirectChains(benchmark::State& state) {
  Server& server = TheServer();
  if (server.port == 0) return state.SkipWithError("nginx did not start");
  for (auto _ : state) {
    const std::string body = CurlChains(server);
    if (body.empty()) return state.SkipWithError("curl failed");
    if (!CookiesSent(body)) return state.SkipWithError("curl sent other cookies");
  }
  state.SetItemsProcessed(state.iterations() * kChains);
}

// The chains as a user of the HTTP component follows them: a fresh object
// with its default settings and FollowRedirects 1; the last body read from
// TransferredData.
bool ComponentChains(benchmark::State& state, const Server& server) {
  void* http = Velquor_HTTP_Create(nullptr, nullptr, 0);
  Velquor_HTTP_Set(http, VELQUOR_HTTP_PROP_FOLLOWREDIRECTS, 0, reinterpret_cast<void*>(intptr_t{1}), 0);
  std::string url = server.Url("/a");
  void* args[2] = {url.data(), nullptr};
  int lens[2] = {0, 0};
  int rc = 0;
  for (int i = 0; rc == 0 && i < kChains; ++i) rc = Velquor_HTTP_Do(http, VELQUOR_HTTP_METHOD_GET, 1, args, lens, nullptr);
  int length = 0;
  const auto* body = static_cast<const char*>(Velquor_HTTP_Get(http, VELQUOR_HTTP_PROP_TRANSFERREDDATA, 0, &length, nullptr));
  if (rc != 0) {
    state.SkipWithError(Velquor_HTTP_GetLastError(http));
  } else if (body == nullptr || !CookiesSent(std::string(body, static_cast<size_t>(length)))) {
    state.SkipWithError("the component sent other cookies");
    rc = -1;
  }
  Velquor_HTTP_Destroy(http);
  return rc == 0;
}

void Component_RedirectChains(benchmark::State& state) {
  Server& server = TheServer();
  if (server.port == 0) return state.SkipWithError("nginx did not start");
  const auto peer = [&] {
    if (CookiesSent(CurlChains(server))) return true;
    state.SkipWithError("curl failed or sent other cookies");
    return false;
  };
  for (auto _ : state) {
    if (!velquor::bench::RunInterleaved(state, velquor::bench::kPairedRounds, [&] { return ComponentChains(state, server); }, peer)) break;
  }
  state.SetItemsProcessed(state.iterations() * 3 * kChains);
}

BENCHMARK(Ours_RedirectChains)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(Peer_RedirectChains)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(Component_RedirectChains)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& r) {
    r.ForEachOursPeer([](const std::string& x, const velquor::bench::Ratio& ratio) { velquor::bench::PrintRatio(16, x, ratio, "libcurl"); });
    r.ForEachPaired([](const std::string& x, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(16, x + " (C interface, fresh object, defaults)", ratio, "libcurl");
    });
  });
}

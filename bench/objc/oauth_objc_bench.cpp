// Token refreshes against a token endpoint of nginx on 127.0.0.1 (started
// here, in a scratch folder, answering every request with a fixed Bearer
// token in JSON): 200 refreshes per round, each from a fresh VelquorOAuth with
// its defaults and a refresh token (in run-loop mode, as the class makes it),
// and the same from a fresh handle of the exported C interface, each against
// libcurl's easy interface posting the same form to the same endpoint from a
// fresh easy handle and keeping the answer. Rounds interleaved; prints
// ours/libcurl for the class and for the C interface.
#include <curl/curl.h>

#include <string>

#include "bench_ratio.h"
#include "curl_fetches.h"
#include "nginx_server.h"
#include "velquor.h"

extern "C" int ObjcOAuthRefresh(const char* url, int runLoopMode, char* error, int errorSize);

namespace {

constexpr int kRefreshes = 200;
constexpr int kRounds = 5;
constexpr char kForm[] = "client_id=cid&grant_type=refresh_token&refresh_token=r-1";

struct Server {
  velquor::bench::NginxServer nginx{"vqobjcoauth"};
  int port = 0;
  Server() {
    const char* lines =
        "    listen 127.0.0.1:@PORT0@;\n"
        "    location = /token { default_type application/json; return 200 "
        "'{\"access_token\":\"eyJhbGciOiJub25lIn0.eyJzdWIiOiJ1c2VyLTEifQ.sig\",\"token_type\":\"bearer\","
        "\"expires_in\":\"3599\",\"refresh_token\":\"r-2\"}'; }\n";
    if (nginx.Start(lines, 1)) port = nginx.ports[0];
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/token"; }
};

Server& TheServer() {
  static Server server;
  return server;
}

bool Curl(const std::string& url) {
  return velquor::bench::CurlFetches(
      url, kRefreshes, [](const std::string& body) { return body.find("access_token") != std::string::npos; }, kForm);
}

// The exported interface on a fresh handle per refresh, no sink.
bool CInterface(const std::string& url, std::string& error) {
  for (int i = 0; i < kRefreshes; ++i) {
    void* o = Velquor_OAuth_Create(nullptr, nullptr, 0);
    Velquor_OAuth_Set(o, VELQUOR_OAUTH_PROP_CLIENTID, 0, "cid", 0);
    Velquor_OAuth_Set(o, VELQUOR_OAUTH_PROP_SERVERTOKENURL, 0, url.c_str(), 0);
    Velquor_OAuth_Set(o, VELQUOR_OAUTH_PROP_REFRESHTOKEN, 0, "r-1", 0);
    void* argv[1] = {nullptr};
    int lens[1] = {0};
    const bool ok = Velquor_OAuth_Do(o, VELQUOR_OAUTH_METHOD_GETAUTHORIZATION, 0, argv, lens, nullptr) == 0;
    if (!ok) error = Velquor_OAuth_GetLastError(o);
    Velquor_OAuth_Destroy(o);
    if (!ok) return false;
  }
  return true;
}

// objc: 0 the C interface, 1 the class in run-loop mode, 2 the class with
// blocking waits.
void Refresh(benchmark::State& state, int objc) {
  Server& server = TheServer();
  if (server.port == 0) return state.SkipWithError("nginx did not start");
  const std::string url = server.Url();
  char error[256] = "";
  std::string cError;
  for (auto _ : state) {
    const bool ran = velquor::bench::RunInterleaved(
        state, kRounds,
        [&] {
          if (!objc) return CInterface(url, cError);
          for (int i = 0; i < kRefreshes; ++i) {
            if (ObjcOAuthRefresh(url.c_str(), objc == 1, error, sizeof error) != 0) return false;
          }
          return true;
        },
        [&] { return Curl(url); });
    if (!ran) return state.SkipWithError(objc ? error : cError.c_str());
  }
  state.SetItemsProcessed(state.iterations() * kRounds * kRefreshes);
}

void ObjcRunLoopMode200Refreshes(benchmark::State& state) { Refresh(state, 1); }
void ObjcBlockingMode200Refreshes(benchmark::State& state) { Refresh(state, 2); }
void CInterface200Refreshes(benchmark::State& state) { Refresh(state, 0); }

BENCHMARK(ObjcRunLoopMode200Refreshes)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(ObjcBlockingMode200Refreshes)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(CInterface200Refreshes)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& r) {
    r.ForEachPaired([](const std::string& name, const velquor::bench::Ratio& ratio) { velquor::bench::PrintRatio(24, name, ratio, "libcurl"); });
  });
}

// The HTTP component through its exported functions against libcurl's easy
// interface, to nginx on 127.0.0.1 (started here, in a scratch folder with a
// fresh certificate): 2,000 GETs of a small file on one kept connection, over
// https (TLS 1.2) and over plain http, the body taken from each request's
// events (ours: Transfer, libcurl: its write callback); and a 1 GiB
// download over http written to a file (ours: LocalFile, libcurl: fwrite),
// on loopback and over a link with 20 ms of delay each way between two
// network namespaces made here (vde_switch and wirefilter; nginx in one,
// both clients in the other).
#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "bench_ratio.h"
#include "http_file_downloads.h"
#include "net/delayed_link.h"
#include "nginx_server.h"
#include "sparse_file.h"
#include "velquor/http/http.h"

namespace {

constexpr int kGets = 2000;
constexpr int64_t kFileSize = int64_t{1} << 30;
constexpr int kFileRounds = velquor::bench::kPairedRounds;


// nginx serving small.txt over https and http; gone with the run.
struct Server {
  velquor::bench::NginxServer nginx{"vqhttpcomp"};
  int port = 0;       // https
  int plainPort = 0;  // http
  std::string certificate;  // the PEM text of the server's certificate
  Server() {
    std::ofstream(nginx.Root() + "/small.txt") << "a small body of a few bytes\n";
    if (!velquor::bench::MakeCachedSparseFile(nginx.Root() + "/big.bin", kFileSize)) return;
    if (!nginx.MakeCertificate()) return;
    certificate = nginx.certificate;
    if (nginx.Start("    listen 127.0.0.1:@PORT0@ ssl;\n    listen 127.0.0.1:@PORT1@;\n"
                    "    ssl_certificate @DIR@/cert.pem;\n    ssl_certificate_key @DIR@/key.pem;\n"
                    "    ssl_protocols TLSv1.2;\n",
                    2)) {
      port = nginx.ports[0];
      plainPort = nginx.ports[1];
    }
  }
  std::string Url(bool https, const char* path) const {
    return (https ? "https://127.0.0.1:" + std::to_string(port) : "http://127.0.0.1:" + std::to_string(plainPort)) +
           path;
  }
};

Server& TheServer() {
  static Server server;
  return server;
}

// Counts the body bytes each side hands the host.
int64_t g_bodyBytes = 0;

int Sink(void*, int id, int, void**, int* lens) {
  if (id == VELQUOR_HTTP_EVENT_TRANSFER) g_bodyBytes += lens[3];
  return 0;
}

size_t Take(char*, size_t size, size_t count, void*) {
  g_bodyBytes += static_cast<int64_t>(size * count);
  return size * count;
}

void OursKeptGets(benchmark::State& state, bool https) {
  Server& server = TheServer();
  if (server.port == 0) return state.SkipWithError("nginx did not start");
  void* http = Velquor_HTTP_Create(Sink, nullptr, 0);
  Velquor_HTTP_Set(http, VELQUOR_HTTP_PROP_SSLACCEPTSERVERCERTENCODED, 0, server.certificate.data(),
                   static_cast<int>(server.certificate.size()));
  char keepAlive[] = "KeepAlive=true";
  void* config[2] = {keepAlive, nullptr};
  int configLens[2] = {0, 0};
  Velquor_HTTP_Do(http, VELQUOR_HTTP_METHOD_CONFIG, 1, config, configLens, nullptr);
  std::string url = server.Url(https, "/small.txt");
  for (auto _ : state) {
    g_bodyBytes = 0;
    for (int i = 0; i < kGets; ++i) {
      void* args[2] = {url.data(), nullptr};
      int lens[2] = {0, 0};
      if (Velquor_HTTP_Do(http, VELQUOR_HTTP_METHOD_GET, 1, args, lens, nullptr) != 0) {
        state.SkipWithError(Velquor_HTTP_GetLastError(http));
        Velquor_HTTP_Destroy(http);
        return;
      }
    }
    if (g_bodyBytes != 28 * kGets) state.SkipWithError("bodies were lost");
  }
  Velquor_HTTP_Destroy(http);
  state.SetItemsProcessed(state.iterations() * kGets);
}

void PeerKeptGets(benchmark::State& state, bool https) {
  Server& server = TheServer();
  if (server.port == 0) return state.SkipWithError("nginx did not start");
  CURL* curl = curl_easy_init();
  const std::string url = server.Url(https, "/small.txt");
  const std::string ca = server.nginx.dir + "/cert.pem";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Take);
  curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
  curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2));
  for (auto _ : state) {
    g_bodyBytes = 0;
    for (int i = 0; i < kGets; ++i) {
      if (curl_easy_perform(curl) != CURLE_OK) {
        curl_easy_cleanup(curl);
        return state.SkipWithError("curl failed");
      }
    }
    if (g_bodyBytes != 28 * kGets) state.SkipWithError("bodies were lost");
  }
  curl_easy_cleanup(curl);
  state.SetItemsProcessed(state.iterations() * kGets);
}

// A 1 GiB download over http:// written to a file, each side from a fresh
// object with its defaults: ours with LocalFile, libcurl with its own
// fwrite into a FILE*. Both write the same path; rounds interleaved.
void DownloadToFile1GiB(benchmark::State& state) {
  Server& server = TheServer();
  if (server.plainPort == 0) return state.SkipWithError("nginx did not start");
  velquor::bench::DownloadToFileRounds(
      state, kFileRounds, server.Url(false, "/big.bin"), server.nginx.dir + "/download.bin", kFileSize, [](void*) {},
      [](CURL*) {});
}

// The same download over the delayed link: nginx runs in the server's
// namespace, this thread enters the client's for the rounds.
void DownloadToFile1GiBDelayedLink(benchmark::State& state) {
  velquor::netns_test::DelayedLink link(20);
  if (!link.Ok()) return state.SkipWithError(link.Why().c_str());
  velquor::bench::NginxServer nginx("vqhttpdelay");
  if (!velquor::bench::MakeCachedSparseFile(nginx.Root() + "/big.bin", kFileSize)) {
    return state.SkipWithError("no file to serve");
  }
  const std::string address = velquor::netns_test::DelayedLink::kServerAddress;
  if (!link.EnterServer()) return state.SkipWithError("cannot enter the server's namespace");
  const bool started = nginx.Start("    listen 127.0.0.1:@PORT0@;\n    listen " + address + ":8080;\n", 1);
  if (!link.EnterClient()) return state.SkipWithError("cannot enter the client's namespace");
  if (started) {
    velquor::bench::DownloadToFileRounds(state, kFileRounds, "http://" + address + ":8080/big.bin",
                                         nginx.dir + "/download.bin", kFileSize, [](void*) {}, [](CURL*) {});
  } else {
    state.SkipWithError("nginx did not start");
  }
  link.Leave();
}

void Ours_KeptHttpsGets(benchmark::State& state) { OursKeptGets(state, true); }
void Peer_KeptHttpsGets(benchmark::State& state) { PeerKeptGets(state, true); }
void Ours_KeptHttpGets(benchmark::State& state) { OursKeptGets(state, false); }
void Peer_KeptHttpGets(benchmark::State& state) { PeerKeptGets(state, false); }

BENCHMARK(DownloadToFile1GiB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(DownloadToFile1GiBDelayedLink)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(Ours_KeptHttpsGets)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(Peer_KeptHttpsGets)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(Ours_KeptHttpGets)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(Peer_KeptHttpGets)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& r) {
    r.ForEachOursPeer([](const std::string& x, const velquor::bench::Ratio& ratio) { velquor::bench::PrintRatio(18, x, ratio, "libcurl"); });
    r.ForEachPaired([](const std::string& x, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(18, x, ratio, "libcurl writing the same file");
    });
  });
}

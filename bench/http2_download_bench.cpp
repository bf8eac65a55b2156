// A 1 GiB download over HTTP/2 (TLS with ALPN h2) from nginx on 127.0.0.1,
// started here with a fresh certificate: the library's engine against
// libcurl with nghttp2 (CURL_HTTP_VERSION_2TLS) in the same run, both
// taking the body into a sink.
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
#include "foundation/io/data_stream.h"
#include "http/engine/http_client_engine.h"

namespace {

// The size given to big.bin, the size our side's download must reach, and the factor in both
// throughput figures. The 64-bit type matters: two iterations already make 2,147,483,648 bytes,
// one more than a 32-bit int holds.
constexpr int64_t kFileSize = int64_t{1} << 30;

// A bare TCP connect, closed at once with no TLS handshake: true means only that something listens
// on the port.
bool Accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  const bool up = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
  close(fd);
  return up;
}

// nginx with http2 over TLS serving big.bin (sparse, 1 GiB); gone with the run.
struct Server {
  std::string dir;
  pid_t pid = -1;
  int port = 0;
  // Every early return leaves port at 0, which both benchmarks take as "not started" and skip;
  // port is set only once a connect has succeeded.
  Server() {
    char pattern[] = "/tmp/vqh2bench.XXXXXX";
    if (mkdtemp(pattern) == nullptr || access("/usr/sbin/nginx", X_OK) != 0) return;
    dir = pattern;
    mkdir((dir + "/root").c_str(), 0755);
    const int fd = open((dir + "/root/big.bin").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0 || ftruncate(fd, kFileSize) != 0) return;
    close(fd);
    const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " +
                                dir + "/key.pem -out " + dir + "/cert.pem -subj /CN=localhost -days 1 >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return;
    // Lands in 40000 to 59999 and varies with the process id: pid 12345 gives 40000 + 12356 =
    // 52356.
    const int candidate = 40000 + static_cast<int>((getpid() + 11) % 20000);
    // With daemon and master process off, nginx serves from the forked process itself, so pid is
    // the one to signal and wait for. The temporary stream closes at the end of this statement, so
    // the file is complete before the fork.
    std::ofstream(dir + "/nginx.conf")
        << "daemon off;\nmaster_process off;\nworker_processes 1;\npid " << dir << "/nginx.pid;\nerror_log " << dir
        << "/error.log;\nevents { worker_connections 16; }\nhttp {\n  access_log off;\n  sendfile on;\n"
        << "  keepalive_requests 100000;\n  client_body_temp_path " << dir << "/body;\n  proxy_temp_path " << dir
        << "/proxy;\n  fastcgi_temp_path " << dir << "/fastcgi;\n  uwsgi_temp_path " << dir << "/uwsgi;\n"
        << "  scgi_temp_path " << dir << "/scgi;\n  server {\n    listen 127.0.0.1:" << candidate << " ssl http2;\n"
        << "    ssl_certificate " << dir << "/cert.pem;\n    ssl_certificate_key " << dir << "/key.pem;\n    root "
        << dir << "/root;\n  }\n}\n";
    pid = fork();
    if (pid == 0) {
      // Covers a benchmark that dies without running the destructor: the kernel then sends nginx
      // SIGTERM. The setting survives the execl.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      execl("/usr/sbin/nginx", "/usr/sbin/nginx", "-p", dir.c_str(), "-e", (dir + "/error.log").c_str(), "-c",
            (dir + "/nginx.conf").c_str(), nullptr);
      // Reached only when execl fails; _exit keeps the child from running the parent's exit
      // handlers and static destructors.
      _exit(127);
    }
    // Up to 250 tries 20 ms apart, so about 5 seconds for nginx to come up.
    for (int i = 0; i < 250 && pid > 0; ++i) {
      if (Accepts(candidate)) {
        port = candidate;
        break;
      }
      usleep(20000);
    }
  }
  ~Server() {
    if (pid > 0) {
      // Stop and reap nginx first, so it no longer uses the folder when that is removed.
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    if (!dir.empty()) std::system(("rm -rf " + dir).c_str());
  }
  std::string Url(const char* path) const { return "https://127.0.0.1:" + std::to_string(port) + path; }
};

// Built on the first call and shared by every benchmark run, so the certificate and nginx start
// are paid for once, before any timed loop.
Server& TheServer() {
  static Server server;
  return server;
}

// Takes the body and keeps nothing.
class Sink : public velquor::DataStream {
 public:
  int Read(void*, int) override { return 0; }
  // Reports the full count as written, so the transfer sees no short write.
  int Write(const void*, int count) override { return count; }
  int64_t GetLength() override { return 0; }
  int64_t Seek(int64_t, int) override { return -1; }
};

void Ours_H2Download1GiB(benchmark::State& state) {
  Server& server = TheServer();
  if (server.port == 0) return state.SkipWithError("nginx did not start");
  std::ifstream file(server.dir + "/cert.pem");
  const std::string pem((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  velquor::HttpClientEngine http;
  http.Reset();
  http.SetTimeout(120, true);
  http.SetHttpVersion("2.0");
  // The certificate is self-signed and new in each run, so the engine is handed the same PEM that
  // nginx serves.
  http.SetSslAcceptServerCertEncoded(pem.data(), static_cast<int>(pem.size()));
  Sink sink;
  http.ResponseStream = &sink;
  http.CloseStreamAfterTransfer = false;
  if (state.range(0) > 0) http.SetInBufferSize(state.range(0));
  // The second argument is the HTTP2LocalWindowSize setting (0: 2 MiB).
  if (state.range(1) > 0) http.Http2.LocalWindowSize = static_cast<int32_t>(state.range(1));
  const std::string url = server.Url("/big.bin");
  for (auto _ : state) {
    // A short body or a fallback to another HTTP version counts as failure, so neither is timed as
    // a full HTTP/2 download.
    if (http.Get(url.c_str()) != 0 || http.BytesTransferred != kFileSize ||
        !http.NegotiatedVersion.EqualsIgnoreCase("2.0")) {
      return state.SkipWithError(http.lastErrorText.CStr());
    }
  }
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

// libcurl aborts the transfer if the callback returns anything but the number of bytes it was
// given.
size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

void Peer_H2Download1GiB(benchmark::State& state) {
  Server& server = TheServer();
  if (server.port == 0) return state.SkipWithError("nginx did not start");
  CURL* curl = curl_easy_init();
  const std::string url = server.Url("/big.bin");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
  // Closes the connection after each transfer, so every iteration includes a new connect and TLS
  // handshake.
  curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
  // This option still lets libcurl settle for HTTP/1.1, hence the version check after each
  // transfer. The cast is there because the variadic call reads a long.
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
  for (auto _ : state) {
    long version = 0;
    if (curl_easy_perform(curl) != CURLE_OK ||
        curl_easy_getinfo(curl, CURLINFO_HTTP_VERSION, &version) != CURLE_OK || version != CURL_HTTP_VERSION_2_0) {
      // The return skips the cleanup below the loop, so the handle is freed here.
      curl_easy_cleanup(curl);
      return state.SkipWithError("curl failed or did not use h2");
    }
  }
  curl_easy_cleanup(curl);
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

// Arguments: our receive buffer ("InBufferSize", 0 the default 65536) and
// our local window ("HTTP2LocalWindowSize", 0 the default 2 MiB); the
// second pair gives the window libcurl itself announces, 32 MiB.
// The peer ignores them: it pairs with each of ours.
BENCHMARK(Ours_H2Download1GiB)
    ->Args({0, 0})
    ->Args({0, 32 << 20})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();
// Wall-clock time is used because nginx does its share of the work in another process, which this
// one's CPU time would miss.
BENCHMARK(Peer_H2Download1GiB)
    ->Args({0, 0})
    ->Args({0, 32 << 20})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& r) {
    r.ForEachOursPeer([](const std::string& x, double ratio) { velquor::bench::PrintRatio(22, x, ratio, "curl --http2"); });
  });
}

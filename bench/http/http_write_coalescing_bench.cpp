// Requests whose bytes go out in several writes, with the default settings
// (Nagle on) against TcpNoDelay, through the C interface on a fresh object
// per round: with Nagle a write that follows one not yet acknowledged waits
// for the server's delayed acknowledgement (some 40 ms) unless the client
// pushes what it wrote before it waits for the answer. Rows, in the same
// run: 20 kept-alive POSTs of a 20 KiB AttachedFile, the same chunk-framed,
// and of 16, 32 and 64 KiB PostData over TLS, to nginx; 100 GETs and one
// 10 MB POST over HTTP/2 (TLS, ALPN h2) to nghttpd, whose windows of 64 KiB
// the upload waits on. Each row prints the median milliseconds of a round
// with the default settings and with TcpNoDelay, and their ratio
// (TcpNoDelay time / default time: 1 is the same pace).
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "loopback_ports.h"
#include "nginx_server.h"
#include "velquor/http/http.h"

namespace {

constexpr int kPosts = 20;
constexpr int kH2Gets = 100;
constexpr int kFileBytes = 20 << 10;
constexpr int kH2PostBytes = 10 << 20;

// nginx answering every request with a short body over http and https,
// and nghttpd serving a small file over TLS; gone with the run.
struct Servers {
  velquor::bench::NginxServer nginx{"vqcoalesce"};
  int plainPort = 0;
  int tlsPort = 0;
  int h2Port = 0;
  pid_t nghttpd = -1;
  std::string file;  // the AttachedFile
  Servers() {
    file = nginx.dir + "/body.bin";
    std::string bytes(kFileBytes, 0);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 23);
    std::ofstream(file, std::ios::binary) << bytes;
    std::ofstream(nginx.Root() + "/small.txt") << "a small answer\n";
    if (!nginx.MakeCertificate()) return;
    if (nginx.Start("    listen 127.0.0.1:@PORT0@;\n    listen 127.0.0.1:@PORT1@ ssl;\n"
                    "    ssl_certificate @DIR@/cert.pem;\n    ssl_certificate_key @DIR@/key.pem;\n"
                    "    client_max_body_size 20m;\n    location / { return 200 \"ok\\n\"; }\n",
                    2)) {
      plainPort = nginx.ports[0];
      tlsPort = nginx.ports[1];
    }
    const int port = velquor::loopback::FreePorts(1)[0];
    nghttpd = fork();
    if (nghttpd == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      const std::string portText = std::to_string(port);
      execl("/usr/sbin/nghttpd", "/usr/sbin/nghttpd", "-a", "127.0.0.1", "-d", nginx.Root().c_str(), portText.c_str(),
            (nginx.dir + "/key.pem").c_str(), (nginx.dir + "/cert.pem").c_str(), nullptr);
      _exit(127);
    }
    if (nghttpd > 0 && velquor::loopback::WaitUntilAccepts(port)) h2Port = port;
  }
  ~Servers() {
    if (nghttpd > 0) {
      kill(nghttpd, SIGTERM);
      waitpid(nghttpd, nullptr, 0);
    }
  }
};

Servers& TheServers() {
  static Servers servers;
  return servers;
}

int Sink(void*, int, int, void**, int*) { return 0; }

int Configure(void* http, const char* setting) {
  char* text = const_cast<char*>(setting);
  void* args[2] = {text, nullptr};
  int lens[2] = {0, 0};
  return Velquor_HTTP_Do(http, VELQUOR_HTTP_METHOD_CONFIG, 1, args, lens, nullptr);
}

// What one round sends: count requests of a fresh object, POSTs of the
// AttachedFile or of bodyBytes of PostData (GETs with neither).
struct Row {
  const char* name;
  bool https;
  bool http2;
  bool file;
  bool chunked;
  int bodyBytes;
  int count;
};

// One round of a row: false with the error when a request failed.
bool RunRow(benchmark::State& state, const Row& row, bool noDelay) {
  Servers& servers = TheServers();
  void* http = Velquor_HTTP_Create(Sink, nullptr, 0);
  Velquor_HTTP_Set(http, VELQUOR_HTTP_PROP_SSLACCEPTSERVERCERTENCODED, 0, servers.nginx.certificate.data(),
                   static_cast<int>(servers.nginx.certificate.size()));
  Configure(http, "KeepAlive=true");
  if (noDelay) Configure(http, "TcpNoDelay=true");
  if (row.chunked) Configure(http, "UseChunkedEncoding=true");
  if (row.http2) Velquor_HTTP_Set(http, VELQUOR_HTTP_PROP_HTTPVERSION, 0, "2.0", 0);
  if (row.file) Velquor_HTTP_Set(http, VELQUOR_HTTP_PROP_ATTACHEDFILE, 0, servers.file.c_str(), 0);
  const std::string body(static_cast<size_t>(row.bodyBytes), 'p');
  const std::string url = row.http2   ? "https://127.0.0.1:" + std::to_string(servers.h2Port) + "/small.txt"
                          : row.https ? "https://127.0.0.1:" + std::to_string(servers.tlsPort) + "/p"
                                      : "http://127.0.0.1:" + std::to_string(servers.plainPort) + "/p";
  const bool post = row.file || row.bodyBytes > 0;
  bool ok = true;
  for (int i = 0; i < row.count && ok; ++i) {
    if (row.bodyBytes > 0) Velquor_HTTP_Set(http, VELQUOR_HTTP_PROP_POSTDATA, 0, body.data(), row.bodyBytes);
    void* args[2] = {const_cast<char*>(url.c_str()), nullptr};
    int lens[2] = {0, 0};
    if (Velquor_HTTP_Do(http, post ? VELQUOR_HTTP_METHOD_POST : VELQUOR_HTTP_METHOD_GET, 1, args, lens, nullptr) != 0) {
      state.SkipWithError(Velquor_HTTP_GetLastError(http));
      ok = false;
    }
  }
  Velquor_HTTP_Destroy(http);
  return ok;
}

const Row kRows[] = {
    {"FileBody20KiB", false, false, true, false, 0, kPosts},
    {"ChunkedFile20KiB", false, false, true, true, 0, kPosts},
    {"TlsBody16KiB", true, false, false, false, 16 << 10, kPosts},
    {"TlsBody32KiB", true, false, false, false, 32 << 10, kPosts},
    {"TlsBody64KiB", true, false, false, false, 64 << 10, kPosts},
    {"H2Gets", true, true, false, false, 0, kH2Gets},
    {"H2Post10MB", true, true, false, false, kH2PostBytes, 1},
};

// Rounds of the row's default side and its TcpNoDelay side in turn.
void DefaultAgainstTcpNoDelay(benchmark::State& state) {
  const Row& row = kRows[state.range(0)];
  state.SetLabel(row.name);
  Servers& servers = TheServers();
  if ((row.http2 ? servers.h2Port : servers.plainPort) == 0) return state.SkipWithError("the server did not start");
  for (auto _ : state) {
    if (!velquor::bench::RunInterleaved(
            state, velquor::bench::kPairedRounds, [&] { return RunRow(state, row, false); },
            [&] { return RunRow(state, row, true); })) {
      return;
    }
  }
}

BENCHMARK(DefaultAgainstTcpNoDelay)
    ->DenseRange(0, static_cast<int>(sizeof kRows / sizeof kRows[0]) - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// The rows' seconds and ratios, from the counters RunInterleaved set.
class RowReporter : public velquor::bench::RatioReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      auto counter = [&](const char* key) {
        auto it = run.counters.find(key);
        return it != run.counters.end() ? static_cast<double>(it->second) : 0.0;
      };
      if (!run.error_occurred && run.counters.count("ratio") != 0) {
        lines_.push_back(Line(run.report_label, counter("ours_s"), counter("peer_s"), counter("ratio"),
                              counter("ratio_min"), counter("ratio_max")));
      }
    }
    velquor::bench::RatioReporter::ReportRuns(runs);
  }
  // On a line of their own after the table's last (colour codes end it).
  void Print() const {
    std::printf("\n");
    for (const std::string& line : lines_) std::printf("%s", line.c_str());
  }

 private:
  static std::string Line(const std::string& name, double ours, double peer, double ratio, double low, double high) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "ratio %-17s default %.1f ms, TcpNoDelay %.1f ms: ours/peer = %.2f [%.2f-%.2f, %d rounds] "
                  "(peer: TcpNoDelay)\n",
                  name.c_str(), ours * 1000, peer * 1000, ratio, low, high, velquor::bench::kPairedRounds);
    return text;
  }
  std::vector<std::string> lines_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RowReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.Print();
  benchmark::Shutdown();
  return 0;
}

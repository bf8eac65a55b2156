// TFTP download: a 100 MB file from tftpd-hpa on loopback, fetched by the
// TFTPClient component and, as the peer, by atftp (tftp-hpa's client knows
// no "blksize"), each at block sizes 1428 and 8192, in the same run. Bytes
// per second of the whole GET, file written included.
#include <benchmark/benchmark.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_ratio.h"
#include "velquor.h"

namespace {

constexpr long kFileSize = 100L * 1000 * 1000;

struct Peer {
  std::string dir;
  int port = 0;
  pid_t pid = -1;
  bool ready = false;
  Peer() {
    char pattern[] = "/tmp/vqtftpbench.XXXXXX";
    if (mkdtemp(pattern) == nullptr || access("/usr/sbin/in.tftpd", X_OK) != 0) return;
    dir = pattern;
    mkdir((dir + "/srv").c_str(), 0755);
    FILE* f = std::fopen((dir + "/srv/big.bin").c_str(), "wb");
    std::string chunk(1 << 20, '\0');
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 131 + 7);
    for (long left = kFileSize; left > 0; left -= static_cast<long>(chunk.size())) {
      std::fwrite(chunk.data(), 1, static_cast<size_t>(left < static_cast<long>(chunk.size()) ? left : chunk.size()), f);
    }
    std::fclose(f);
    port = 35469;
    pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      const std::string address = "127.0.0.1:" + std::to_string(port);
      execl("/usr/sbin/in.tftpd", "in.tftpd", "-L", "-a", address.c_str(), "-u", "root", "-s",
            (dir + "/srv").c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    usleep(300000);
    ready = true;
  }
  ~Peer() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (!dir.empty()) std::system(("rm -rf " + dir).c_str());
  }
};

Peer& TheServer() {
  static Peer peer;
  return peer;
}

void Ours(benchmark::State& state, int blockSize) {
  Peer& p = TheServer();
  if (!p.ready) return state.SkipWithError("tftpd-hpa is not installed");
  void* c = Velquor_TFTPClient_Create(nullptr, nullptr, 0);
  Velquor_TFTPClient_Set(c, VELQUOR_TFTPCLIENT_PROP_TFTPSERVER, 0, "127.0.0.1", 0);
  Velquor_TFTPClient_Set(c, VELQUOR_TFTPCLIENT_PROP_TFTPPORT, 0, reinterpret_cast<void*>(static_cast<intptr_t>(p.port)), 0);
  Velquor_TFTPClient_Set(c, VELQUOR_TFTPCLIENT_PROP_REMOTEFILE, 0, "big.bin", 0);
  const std::string out = p.dir + "/ours.bin";
  Velquor_TFTPClient_Set(c, VELQUOR_TFTPCLIENT_PROP_LOCALFILE, 0, out.c_str(), 0);
  const std::string setting = "BlockSize=" + std::to_string(blockSize);
  void* argv[2] = {const_cast<char*>(setting.c_str()), nullptr};
  int lens[2] = {0, 0};
  Velquor_TFTPClient_Do(c, VELQUOR_TFTPCLIENT_METHOD_CONFIG, 1, argv, lens, nullptr);
  for (auto _ : state) {
    if (Velquor_TFTPClient_Do(c, VELQUOR_TFTPCLIENT_METHOD_GETFILE, 0, nullptr, nullptr, nullptr) != 0) {
      state.SkipWithError(Velquor_TFTPClient_GetLastError(c));
      break;
    }
  }
  Velquor_TFTPClient_Destroy(c);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
}

void Atftp(benchmark::State& state, int blockSize) {
  Peer& p = TheServer();
  if (!p.ready || access("/usr/bin/atftp", X_OK) != 0) return state.SkipWithError("atftp is not installed");
  const std::string command = "/usr/bin/atftp --option 'blksize " + std::to_string(blockSize) + "' -g -r big.bin -l " +
                              p.dir + "/peer.bin 127.0.0.1 " + std::to_string(p.port) + " >/dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("atftp failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
}

void Ours_Get_1428(benchmark::State& s) { Ours(s, 1428); }
void Peer_Get_1428(benchmark::State& s) { Atftp(s, 1428); }
void Ours_Get_8192(benchmark::State& s) { Ours(s, 8192); }
void Peer_Get_8192(benchmark::State& s) { Atftp(s, 8192); }

}  // namespace

BENCHMARK(Ours_Get_1428)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Peer_Get_1428)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Ours_Get_8192)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Peer_Get_8192)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& r) {
    r.ForEachOursPeer([](const std::string& x, const velquor::bench::Ratio& ratio) { velquor::bench::PrintRatio(10, x, ratio, "atftp"); });
  });
}

// The TCP connection level on loopback against plain peers in the same run:
//   Transfer_1GiB: receiving 1 GiB from a socat source, the library's
//     connection against socat itself as the receiver (readbytes=1 GiB);
//   Lines: DataIn events per second for 64-byte lines, the library's
//     line-splitting receive against a bare poll()+recv()+memchr() loop.
// Every peer is a socat process on 127.0.0.1 that this benchmark starts.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_ratio.h"
#include "loopback_lines.h"
#include "net/tcp_client_socket.h"

namespace {

using velquor::bench::StartLineSource;

constexpr int64_t kTransferBytes = int64_t{1} << 30;
constexpr int kLineLength = 64;  // 63 bytes and LF
constexpr int kLines = 1 << 19;  // 32 MiB of lines

// A connection that counts what it is given.
class CountingSocket : public velquor::TcpClientSocket {
 public:
  int OnSocketConnected(int code) override {
    result = code;
    done = code != 0;
    return 0;
  }
  int OnSocketClosed(int) override {
    closed = true;
    return 0;
  }
  int OnSocketData(char*, int length, bool) override {
    bytes += length;
    ++events;
    return 0;
  }
  int ForwardError(int, const char*) override { return 0; }
  int OnSocketWritable() override { return 0; }
  int ReportConnectionStatus(const char*, int) override { return 0; }

  int result = -1;
  bool done = false;
  bool closed = false;
  int64_t bytes = 0;
  int64_t events = 0;
};

// Receives from 127.0.0.1:port until `until` holds or the peer closes.
template <class Until>
bool ReceiveWithLibrary(CountingSocket& s, int port, Until until) {
  if (s.SetRemoteHost("127.0.0.1") != 0 || s.SetRemotePort(port) != 0 || s.SetConnected(true) != 0) return false;
  while (s.result < 0) s.Wait(s.SelectWaitMillis, &s);
  if (s.result != 0) return false;
  while (!until(s) && !s.closed) s.Wait(s.SelectWaitMillis, &s);
  s.SetConnected(false);
  return true;
}

void TransferOurs(benchmark::State& state, bool tunedQueue) {
  SocatPeer source;
  if (SocatStart(&source, "TCP4-LISTEN:0,bind=127.0.0.1,reuseaddr,fork", "OPEN:/dev/zero") != 0) {
    state.SkipWithError("socat is not available");
    return;
  }
  for (auto _ : state) {
    CountingSocket s;
    if (tunedQueue) {
      // Bulk receivers read in 64 KiB blocks and leave the receive buffer to
      // the kernel's autotuning.
      s.SetMaxLineLength(65536);
      s.SetInBufferSize(0);
    }
    if (!ReceiveWithLibrary(s, source.port, [](CountingSocket& c) { return c.bytes >= kTransferBytes; })) {
      state.SkipWithError("connect failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * kTransferBytes);
  SocatStop(&source);
}

void Ours_Transfer_1GiB(benchmark::State& state) { TransferOurs(state, true); }
void Ours_Transfer_1GiB_DefaultQueue(benchmark::State& state) { TransferOurs(state, false); }

void Peer_Transfer_1GiB(benchmark::State& state) {
  SocatPeer source;
  if (SocatStart(&source, "TCP4-LISTEN:0,bind=127.0.0.1,reuseaddr,fork", "OPEN:/dev/zero") != 0) {
    state.SkipWithError("socat is not available");
    return;
  }
  const std::string command = "socat -u TCP4:127.0.0.1:" + std::to_string(source.port) +
                              ",readbytes=" + std::to_string(kTransferBytes) + " OPEN:/dev/null,wronly";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("socat receiver failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * kTransferBytes);
  SocatStop(&source);
}

void Ours_Lines(benchmark::State& state) {
  SocatPeer source;
  if (!StartLineSource(source, kLineLength, kLines)) {
    state.SkipWithError("socat is not available");
    return;
  }
  int64_t lines = 0;
  for (auto _ : state) {
    CountingSocket s;
    s.SetEol("\n", 1);
    if (!ReceiveWithLibrary(s, source.port, [](CountingSocket& c) { return c.events >= kLines; })) {
      state.SkipWithError("connect failed");
      break;
    }
    lines += s.events;
  }
  state.SetItemsProcessed(lines);
  SocatStop(&source);
}

void Peer_Lines(benchmark::State& state) { velquor::bench::PlainLineReader(state, kLineLength, kLines); }

BENCHMARK(Ours_Transfer_1GiB)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Ours_Transfer_1GiB_DefaultQueue)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Peer_Transfer_1GiB)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Ours_Lines)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Peer_Lines)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& r) {
    auto ratio = [&r](const char* ours, const char* peer, const char* label, const char* peerName) {
      auto a = r.Rate(ours);
      auto b = r.Rate(peer);
      if (a && b && *b != 0) velquor::bench::PrintRatio(28, label, *a / *b, peerName);
    };
    ratio("Ours_Transfer_1GiB/iterations:1/repeats:3/real_time", "Peer_Transfer_1GiB/iterations:1/repeats:3/real_time",
          "1 GiB transfer (64 KiB queue)", "socat receiver");
    ratio("Ours_Transfer_1GiB_DefaultQueue/iterations:1/repeats:3/real_time",
          "Peer_Transfer_1GiB/iterations:1/repeats:3/real_time", "1 GiB transfer (default)", "socat receiver");
    ratio("Ours_Lines/iterations:1/repeats:3/real_time", "Peer_Lines/iterations:1/repeats:3/real_time",
          "DataIn events/s", "poll+recv+memchr");
  });
}

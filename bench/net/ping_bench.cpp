// Echo round trips per second on loopback, one request at a time: the Ping
// engine's blocking PingHost against iputils ping in flood mode (-f, which
// sends the next request as soon as the answer is back), same count, same
// 64-byte messages. Both need raw ICMP sockets (root).
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "bench_ratio.h"
#include "net/icmp/ping_engine.h"

namespace {

constexpr int kPings = 2000;

void Ours_Echo_64B(benchmark::State& state) {
  if (geteuid() != 0) {
    state.SkipWithError("needs root for a raw ICMP socket");
    return;
  }
  velquor::PingEngine ping;
  ping.SetTimeout(5);
  for (auto _ : state) {
    for (int i = 0; i < kPings; ++i) {
      if (ping.PingHost("127.0.0.1") != 0) {
        state.SkipWithError("a ping failed");
        return;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kPings);
}

void Peer_Echo_64B(benchmark::State& state) {
  if (geteuid() != 0 || (access("/usr/bin/ping", X_OK) != 0 && access("/bin/ping", X_OK) != 0)) {
    state.SkipWithError("needs root and iputils-ping");
    return;
  }
  const std::string command = "ping -f -q -n -s 56 -c " + std::to_string(kPings) + " 127.0.0.1 >/dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("iputils ping failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kPings);
}

}  // namespace

BENCHMARK(Ours_Echo_64B)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Peer_Echo_64B)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& r) {
    r.ForEachOursPeer(
        [](const std::string& x, double ratio) { velquor::bench::PrintRatio(8, x, ratio, "iputils ping -f"); });
  });
}

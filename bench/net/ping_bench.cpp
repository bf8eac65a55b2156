// Echo round trips per second on loopback, one request at a time: the Ping
// engine's blocking PingHost against iputils ping in flood mode (-f, which
// sends the next request as soon as the answer is back), same count, same
// 64-byte messages. Both need raw ICMP sockets (root). Component: the same
// pings through the Ping component's C interface, a fresh object with its
// default settings per round, against ping -f in alternating rounds.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "bench_ratio.h"
#include "net/icmp/ping_engine.h"
#include "velquor.h"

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

bool CanRunPeer() {
  return geteuid() == 0 && (access("/usr/bin/ping", X_OK) == 0 || access("/bin/ping", X_OK) == 0);
}

bool RunPeer() {
  const std::string command = "ping -f -q -n -s 56 -c " + std::to_string(kPings) + " 127.0.0.1 >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

void Peer_Echo_64B(benchmark::State& state) {
  if (!CanRunPeer()) return state.SkipWithError("needs root and iputils-ping");
  for (auto _ : state) {
    if (!RunPeer()) return state.SkipWithError("iputils ping failed");
  }
  state.SetItemsProcessed(state.iterations() * kPings);
}

// The pings as a user of the Ping component sends them: a fresh object with
// its default settings, PingHost per echo.
bool ComponentPings() {
  void* ping = Velquor_Ping_Create(nullptr, nullptr, 0);
  char host[] = "127.0.0.1";
  void* args[2] = {host, nullptr};
  int lens[2] = {0, 0};
  int rc = 0;
  for (int i = 0; rc == 0 && i < kPings; ++i) rc = Velquor_Ping_Do(ping, VELQUOR_PING_METHOD_PINGHOST, 1, args, lens, nullptr);
  Velquor_Ping_Destroy(ping);
  return rc == 0;
}

void Component_Echo_64B(benchmark::State& state) {
  if (!CanRunPeer()) return state.SkipWithError("needs root and iputils-ping");
  const auto ours = [&] { return ComponentPings() || (state.SkipWithError("a ping failed"), false); };
  const auto peer = [&] { return RunPeer() || (state.SkipWithError("iputils ping failed"), false); };
  for (auto _ : state) {
    if (!velquor::bench::RunInterleaved(state, velquor::bench::kPairedRounds, ours, peer)) break;
  }
  state.SetItemsProcessed(state.iterations() * 3 * kPings);
}

}  // namespace

BENCHMARK(Ours_Echo_64B)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Peer_Echo_64B)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Component_Echo_64B)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& r) {
    r.ForEachOursPeer(
        [](const std::string& x, const velquor::bench::Ratio& ratio) { velquor::bench::PrintRatio(8, x, ratio, "iputils ping -f"); });
    r.ForEachPaired([](const std::string&, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(8, "Echo_64B (C interface, fresh object, defaults)", ratio, "iputils ping -f");
    });
  });
}

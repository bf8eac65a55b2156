// Shared by the benchmarks that compare the library with a peer in the same
// run: a console reporter that keeps each benchmark's rate by name, and a main
// that runs the benchmarks and then prints the "ours/peer" ratios.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velquor::bench {

// Keeps bytes per second (items per second where a benchmark counts items) by
// run name; with repetitions only the median stands for a benchmark.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      for (const char* counter : {"bytes_per_second", "items_per_second"}) {
        auto it = run.counters.find(counter);
        if (it != run.counters.end()) rates_[run.run_name.str()] = it->second;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The rate of the benchmark `name`, or nothing when it did not run.
  std::optional<double> Rate(const std::string& name) const {
    auto it = rates_.find(name);
    if (it == rates_.end()) return std::nullopt;
    return it->second;
  }

  // Calls `pair(x, ratio)` for every "Ours_<x>" with a nonzero "Peer_<x>", in
  // name order.
  void ForEachOursPeer(const std::function<void(const std::string& x, double ratio)>& pair) const {
    for (const auto& [name, rate] : rates_) {
      if (name.rfind("Ours_", 0) != 0) continue;
      auto peer = rates_.find("Peer_" + name.substr(5));
      if (peer == rates_.end() || peer->second == 0) continue;
      pair(name.substr(5), rate / peer->second);
    }
  }

 private:
  std::map<std::string, double> rates_;
};

// Prints "ratio <label> ours/peer = <ratio> (peer: <peer>)", the label padded
// to `width`.
inline void PrintRatio(int width, const std::string& label, double ratio, const std::string& peer) {
  std::printf("ratio %-*s ours/peer = %.2f (peer: %s)\n", width, label.c_str(), ratio, peer.c_str());
}

// Runs the benchmarks named on the command line, then `print_ratios` with
// what the reporter collected; returns main's exit code.
inline int RunAndPrintRatios(int argc, char** argv, const std::function<void(const RatioReporter&)>& print_ratios) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_ratios(reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace velquor::bench

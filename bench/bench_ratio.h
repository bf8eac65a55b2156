// Shared by the benchmarks that compare the library with a peer in the same
// run: a console reporter that keeps each benchmark's rate by name, rounds of
// ours and the peer taken in turn, and a main that runs the benchmarks and
// then prints the "ours/peer" ratios.
#pragma once

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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
      auto ratio = run.counters.find("ratio");
      if (ratio != run.counters.end() && !run.error_occurred) {
        const std::string& args = run.run_name.args;
        pairedRatios_[run.run_name.function_name + (args.empty() ? "" : "/" + args)] = ratio->second;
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

  // Calls `pair(name, ratio)` for every benchmark that ran its rounds with
  // RunInterleaved, in name order (the name with its arguments).
  void ForEachPaired(const std::function<void(const std::string& name, double ratio)>& pair) const {
    for (const auto& [name, ratio] : pairedRatios_) pair(name, ratio);
  }

 private:
  std::map<std::string, double> rates_;
  std::map<std::string, double> pairedRatios_;
};

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t mid = values.size() / 2;
  return values.size() % 2 != 0 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Runs `rounds` rounds of one run of ours and one of the peer (each returns
// false when it failed, having called state.SkipWithError), the side that
// goes first alternating, so that a change in the machine's load falls on
// both alike. Sets the counters: "ratio", the median of the rounds'
// ours/peer rates (peer time / our time); "ratio_min" and "ratio_max"; the
// median wall seconds "ours_s" and "peer_s", and the median CPU seconds of
// this process (the server's are not counted) "ours_cpu" and "peer_cpu".
// Call it once per benchmark iteration.
inline bool RunInterleaved(benchmark::State& state, int rounds, const std::function<bool()>& ours,
                           const std::function<bool()>& peer) {
  auto seconds = [](clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  };
  struct Side {
    std::vector<double> wall, cpu;
  };
  Side sides[2];
  std::vector<double> ratios;
  for (int round = 0; round < rounds; ++round) {
    for (int turn = 0; turn < 2; ++turn) {
      const int side = (round + turn) % 2;  // 0 ours, 1 the peer
      const double wall = seconds(CLOCK_MONOTONIC);
      const double cpu = seconds(CLOCK_PROCESS_CPUTIME_ID);
      if (!(side == 0 ? ours() : peer())) return false;
      sides[side].wall.push_back(seconds(CLOCK_MONOTONIC) - wall);
      sides[side].cpu.push_back(seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu);
    }
    ratios.push_back(sides[1].wall.back() / sides[0].wall.back());
  }
  state.counters["ratio"] = Median(ratios);
  state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
  state.counters["ours_s"] = Median(sides[0].wall);
  state.counters["peer_s"] = Median(sides[1].wall);
  state.counters["ours_cpu"] = Median(sides[0].cpu);
  state.counters["peer_cpu"] = Median(sides[1].cpu);
  return true;
}

// RunInterleaved for sides that time themselves: each returns the seconds
// of its work (a peer script its own loop's, so that the interpreter's start
// is not counted), or a value <= 0 when it failed. Sets "ratio" (the median
// of the rounds' peer seconds / our seconds), "ours_s" and "peer_s"; false,
// with the benchmark skipped with `failure`, when a side failed.
inline bool RunInterleavedSelfTimed(benchmark::State& state, int rounds, const std::function<double()>& ours,
                                    const std::function<double()>& peer, const char* failure) {
  std::vector<double> ratios, sides[2];
  for (int round = 0; round < rounds; ++round) {
    for (int turn = 0; turn < 2; ++turn) {
      const int side = (round + turn) % 2;  // 0 ours, 1 the peer
      const double seconds = side == 0 ? ours() : peer();
      if (seconds <= 0) {
        state.SkipWithError(failure);
        return false;
      }
      sides[side].push_back(seconds);
    }
    ratios.push_back(sides[1].back() / sides[0].back());
  }
  state.counters["ratio"] = Median(ratios);
  state.counters["ours_s"] = Median(sides[0]);
  state.counters["peer_s"] = Median(sides[1]);
  return true;
}

// The number at the start of the first line a command prints (a peer
// script's seconds); -1 when it cannot be run, fails or prints nothing.
inline double CommandSeconds(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char line[64] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  if (pclose(pipe) != 0 || !read) return -1;
  return std::atof(line);
}

// RunInterleavedSelfTimed (with one benchmark iteration per state loop)
// beside a Python peer script that reads `input` from a temporary file named
// as its argument and prints its own seconds; the file is gone afterwards.
inline void RunAgainstPythonOnFile(benchmark::State& state, int rounds, const std::string& input,
                                   const std::string& script, const std::function<double()>& ours,
                                   const char* failure) {
  char path[] = "/tmp/velquor_peer_input_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return state.SkipWithError("no temporary file");
  const bool written = write(fd, input.data(), input.size()) == static_cast<ssize_t>(input.size());
  close(fd);
  const std::string command = "/usr/bin/python3 " + script + " " + path;
  for (auto _ : state) {
    if (!written || !RunInterleavedSelfTimed(state, rounds, ours, [&] { return CommandSeconds(command); }, failure)) {
      break;
    }
  }
  unlink(path);
}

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

// Shared by the benchmarks that compare the library with a peer in the same
// run. Every ratio comes from paired rounds, ours and the peer taken in turn:
//
// - RunAndPrintRatios runs each benchmark once per round, kPairedRounds
//   rounds at least ("--rounds=N" asks for more). In each round the
//   benchmarks that share a case (the name after its first word: Ours_X,
//   Peer_X, Simdjson_X/...) run one after the other, the one that goes first
//   changing from round to round, and the whole order turns around every
//   other round, so that a change in the machine's load falls on both sides
//   alike. A benchmark that pairs its sides itself (RunInterleaved) runs in
//   the first round only.
// - RatioReporter keeps each benchmark's rate per round; a ratio of two
//   benchmarks is the median of their rounds' ratios with the lowest and the
//   highest (Ratio), which PrintRatio prints.
// - RunInterleaved and RunInterleavedSelfTimed take the rounds inside one
//   benchmark (a fresh object, a server or a peer process per round where a
//   host would make one), at least kPairedRounds of them; a bench's own loop
//   of rounds takes its sides in turn with InTurn and prints RatioOf them.
#pragma once

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace velquor::bench {

// The fewest rounds a printed ratio comes from.
inline constexpr int kPairedRounds = 5;

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t mid = values.size() / 2;
  return values.size() % 2 != 0 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// A ratio ours/peer over paired rounds: the median and the spread.
struct Ratio {
  double median = 0;
  double low = 0;
  double high = 0;
  int rounds = 0;
};

// The Ratio of per-round ratios (values that are not finite and positive,
// rounds where a side failed, are left out).
inline Ratio RatioOf(const std::vector<double>& perRound) {
  std::vector<double> kept;
  for (double r : perRound) {
    if (std::isfinite(r) && r > 0) kept.push_back(r);
  }
  if (kept.empty()) return {};
  const auto [low, high] = std::minmax_element(kept.begin(), kept.end());
  return Ratio{Median(kept), *low, *high, static_cast<int>(kept.size())};
}

// Keeps bytes per second (items per second where a benchmark counts items,
// else iterations per second of its time) by run name, one value per round;
// with repetitions only the median stands for a round.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // The machine's description once, with room for the longest name.
  bool ReportContext(const Context& context) override {
    if (contextShown_) return true;
    contextShown_ = true;
    Context wide = context;
    wide.name_field_width = std::max(wide.name_field_width, nameWidth_);
    return ConsoleReporter::ReportContext(wide);
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      if (run.error_occurred) continue;
      const std::string name = run.run_name.str();
      const double time = run.GetAdjustedRealTime();
      if (time > 0) pending_[name] = benchmark::GetTimeUnitMultiplier(run.time_unit) / time;
      for (const char* counter : {"bytes_per_second", "items_per_second"}) {
        auto it = run.counters.find(counter);
        if (it != run.counters.end()) pending_[name] = it->second;
      }
      auto ratio = run.counters.find("ratio");
      if (ratio != run.counters.end()) {
        auto counter = [&](const char* key, double otherwise) {
          auto it = run.counters.find(key);
          return it != run.counters.end() ? static_cast<double>(it->second) : otherwise;
        };
        const std::string& args = run.run_name.args;
        paired_[run.run_name.function_name + (args.empty() ? "" : "/" + args)] =
            Ratio{ratio->second, counter("ratio_min", ratio->second), counter("ratio_max", ratio->second),
                  static_cast<int>(counter("rounds", 1))};
        selfPaired_.push_back(name);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The rate of the benchmark `name` (the median of its rounds), or nothing
  // when it did not run.
  std::optional<double> Rate(const std::string& name) const {
    auto it = rates_.find(name);
    if (it == rates_.end()) return std::nullopt;
    std::vector<double> ran;
    for (double r : it->second) {
      if (!std::isnan(r)) ran.push_back(r);
    }
    if (ran.empty()) return std::nullopt;
    return Median(ran);
  }

  // The ratio of the rates of `ours` and `peer` over the rounds where both
  // ran, or nothing.
  std::optional<Ratio> PairRatio(const std::string& ours, const std::string& peer) const {
    auto a = rates_.find(ours);
    auto b = rates_.find(peer);
    if (a == rates_.end() || b == rates_.end()) return std::nullopt;
    std::vector<double> perRound;
    for (size_t r = 0; r < a->second.size() && r < b->second.size(); ++r) {
      perRound.push_back(a->second[r] / b->second[r]);
    }
    const Ratio ratio = RatioOf(perRound);
    if (ratio.rounds == 0) return std::nullopt;
    return ratio;
  }

  // Calls `pair(x, ratio)` for every "Ours_<x>" with a "Peer_<x>", in name
  // order.
  void ForEachOursPeer(const std::function<void(const std::string& x, const Ratio& ratio)>& pair) const {
    for (const auto& entry : rates_) {
      const std::string& name = entry.first;
      if (name.rfind("Ours_", 0) != 0) continue;
      const std::optional<Ratio> ratio = PairRatio(name, "Peer_" + name.substr(5));
      if (ratio) pair(name.substr(5), *ratio);
    }
  }

  // Calls `pair(name, ratio)` for every benchmark that ran its rounds with
  // RunInterleaved, in name order (the name with its arguments).
  void ForEachPaired(const std::function<void(const std::string& name, const Ratio& ratio)>& pair) const {
    for (const auto& [name, ratio] : paired_) pair(name, ratio);
  }

  // For RunAndPrintRatios: the rates of one run go to round `round`.
  void EndRun(int round) {
    for (const auto& [name, rate] : pending_) {
      std::vector<double>& rounds = rates_[name];
      if (static_cast<int>(rounds.size()) <= round) rounds.resize(static_cast<size_t>(round) + 1, std::nan(""));
      rounds[static_cast<size_t>(round)] = rate;
    }
    pending_.clear();
  }
  bool PairsItself(const std::string& name) const {
    return std::find(selfPaired_.begin(), selfPaired_.end(), name) != selfPaired_.end();
  }
  void SetNameWidth(size_t width) { nameWidth_ = width; }

 private:
  std::map<std::string, std::vector<double>> rates_;  // NaN for a round it did not run
  std::map<std::string, double> pending_;
  std::map<std::string, Ratio> paired_;
  std::vector<std::string> selfPaired_;
  bool contextShown_ = false;
  size_t nameWidth_ = 0;
};

// Runs `rounds` rounds (kPairedRounds at least) of one run of ours and one
// of the peer (each returns false when it failed, having called
// state.SkipWithError), the side that goes first alternating, so that a
// change in the machine's load falls on both alike. Sets the counters:
// "ratio", the median of the rounds' ours/peer rates (peer time / our time);
// "ratio_min" and "ratio_max"; "rounds"; the median wall seconds "ours_s"
// and "peer_s", and the median CPU seconds of this process (the server's are
// not counted) "ours_cpu" and "peer_cpu". Call it once per benchmark
// iteration.
inline bool RunInterleaved(benchmark::State& state, int rounds, const std::function<bool()>& ours,
                           const std::function<bool()>& peer) {
  rounds = std::max(rounds, kPairedRounds);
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
  const Ratio ratio = RatioOf(ratios);
  state.counters["ratio"] = ratio.median;
  state.counters["ratio_min"] = ratio.low;
  state.counters["ratio_max"] = ratio.high;
  state.counters["rounds"] = rounds;
  state.counters["ours_s"] = Median(sides[0].wall);
  state.counters["peer_s"] = Median(sides[1].wall);
  state.counters["ours_cpu"] = Median(sides[0].cpu);
  state.counters["peer_cpu"] = Median(sides[1].cpu);
  return true;
}

// RunInterleaved for sides that time themselves: each returns the seconds
// of its work (a peer script its own loop's, so that the interpreter's start
// is not counted), or a value <= 0 when it failed. Sets "ratio" (the median
// of the rounds' peer seconds / our seconds), "ratio_min", "ratio_max",
// "rounds", "ours_s" and "peer_s"; false, with the benchmark skipped with
// `failure`, when a side failed.
inline bool RunInterleavedSelfTimed(benchmark::State& state, int rounds, const std::function<double()>& ours,
                                    const std::function<double()>& peer, const char* failure) {
  rounds = std::max(rounds, kPairedRounds);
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
  const Ratio ratio = RatioOf(ratios);
  state.counters["ratio"] = ratio.median;
  state.counters["ratio_min"] = ratio.low;
  state.counters["ratio_max"] = ratio.high;
  state.counters["rounds"] = rounds;
  state.counters["ours_s"] = Median(sides[0]);
  state.counters["peer_s"] = Median(sides[1]);
  return true;
}

// Runs the sides of one round of a bench's own loop, in the order given on
// even rounds and in the reverse order on odd ones, so that what goes first
// alternates.
inline void InTurn(int round, std::initializer_list<std::function<void()>> sides) {
  std::vector<const std::function<void()>*> order;
  for (const auto& side : sides) order.push_back(&side);
  if (round % 2 != 0) std::reverse(order.begin(), order.end());
  for (const auto* side : order) (*side)();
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

// Prints "ratio <label> ours/peer = <median> [<low>-<high>, <n> rounds]
// (peer: <peer>)", the label padded to `width`.
inline void PrintRatio(int width, const std::string& label, const Ratio& ratio, const std::string& peer) {
  std::printf("ratio %-*s ours/peer = %.2f [%.2f-%.2f, %d rounds] (peer: %s)\n", width, label.c_str(), ratio.median,
              ratio.low, ratio.high, ratio.rounds, peer.c_str());
}

// A figure derived from ratios (a geometric mean over cases), printed as
// "ratio <label> ours/peer = <value> (peer: <peer>)".
inline void PrintDerivedRatio(int width, const std::string& label, double value, const std::string& peer) {
  std::printf("ratio %-*s ours/peer = %.2f (peer: %s)\n", width, label.c_str(), value, peer.c_str());
}

namespace detail {

// Sets one of the library's flags by parsing "--<flag>" as a command line.
inline void SetBenchmarkFlag(const char* program, const std::string& flag) {
  std::string arg = "--" + flag;
  std::string name = program;
  char* argv[] = {name.data(), arg.data(), nullptr};
  int argc = 2;
  benchmark::Initialize(&argc, argv);
}

// The names of the benchmarks the command line selects, in their order.
inline std::vector<std::string> ListBenchmarks(const char* program) {
  std::ostringstream listed;
  benchmark::ConsoleReporter lister;
  lister.SetOutputStream(&listed);
  lister.SetErrorStream(&listed);
  SetBenchmarkFlag(program, "benchmark_list_tests=true");
  benchmark::RunSpecifiedBenchmarks(&lister);
  SetBenchmarkFlag(program, "benchmark_list_tests=false");
  std::vector<std::string> names;
  std::istringstream lines(listed.str());
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) names.push_back(line);
  }
  return names;
}

// The case a benchmark measures: its name after the first word ("Ours_",
// "Peer_", "openssl/"), up to the next '/'.
inline std::string CaseOf(const std::string& name) {
  const size_t word = name.find_first_of("_/");
  if (word == std::string::npos) return name;
  const size_t end = name.find('/', word + 1);
  return name.substr(word + 1, end == std::string::npos ? std::string::npos : end - word - 1);
}

// A filter that matches exactly `name`.
inline std::string Exactly(const std::string& name) {
  std::string re = "^";
  for (char c : name) {
    if (std::strchr(".^$|()[]{}*+?\\", c) != nullptr) re += '\\';
    re += c;
  }
  return re + "$";
}

}  // namespace detail

// Runs the benchmarks named on the command line in paired rounds (above),
// then `print_ratios` with what the reporter collected; returns main's exit
// code. "--rounds=N" beside the library's flags asks for N rounds.
inline int RunAndPrintRatios(int argc, char** argv, const std::function<void(const RatioReporter&)>& print_ratios) {
  int rounds = kPairedRounds;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strncmp(argv[i], "--rounds=", 9) == 0) {
      rounds = std::max(rounds, std::atoi(argv[i] + 9));
      continue;
    }
    args.push_back(argv[i]);
  }
  args.push_back(nullptr);
  int count = static_cast<int>(args.size()) - 1;
  benchmark::Initialize(&count, args.data());
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--benchmark_list_tests") == 0 ||
        std::strcmp(argv[i], "--benchmark_list_tests=true") == 0) {
      benchmark::RunSpecifiedBenchmarks();
      return 0;
    }
  }
  const char* program = argc > 0 ? argv[0] : "bench";
  const std::vector<std::string> names = detail::ListBenchmarks(program);
  // The benchmarks by case, the cases in the order they first appear.
  std::vector<std::vector<std::string>> cases;
  std::map<std::string, size_t> caseIndex;
  size_t width = 10;
  for (const std::string& name : names) {
    width = std::max(width, name.size());
    const std::string key = detail::CaseOf(name);
    auto [it, added] = caseIndex.emplace(key, cases.size());
    if (added) cases.emplace_back();
    cases[it->second].push_back(name);
  }
  RatioReporter reporter;
  reporter.SetNameWidth(width);
  for (int round = 0; round < rounds; ++round) {
    for (size_t c = 0; c < cases.size(); ++c) {
      const std::vector<std::string>& group = cases[round % 2 == 0 ? c : cases.size() - 1 - c];
      for (size_t k = 0; k < group.size(); ++k) {
        const std::string& name = group[(k + static_cast<size_t>(round)) % group.size()];
        if (round > 0 && reporter.PairsItself(name)) continue;
        benchmark::RunSpecifiedBenchmarks(&reporter, detail::Exactly(name));
        reporter.EndRun(round);
      }
    }
  }
  print_ratios(reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace velquor::bench

// Events through the Objective-C binding's sink (VelquorBindTest with a
// delegate that reads each string or byte array) against a bare C sink that
// reads the same, on the same component: 10^6 string events and 10^6 byte
// events per iteration. Prints the binding's event rate as a ratio of the
// bare sink's.
#include <benchmark/benchmark.h>

#include "bench_ratio.h"
#include "bind_test_component.h"

extern "C" {
void* ObjcBenchCreate(void);
void ObjcBenchFire(void* object, int event, int count);
void ObjcBenchDestroy(void* object);
void* CBenchCreate(void);
void CBenchFire(void* handle, int event, int count);
void CBenchDestroy(void* handle);
}

namespace {

constexpr int kEvents = 1000000;

void Run(benchmark::State& state, void* (*create)(), void (*fire)(void*, int, int), void (*destroy)(void*), int event) {
  void* target = create();
  for (auto _ : state) fire(target, event, kEvents);
  state.SetItemsProcessed(state.iterations() * kEvents);
  destroy(target);
}

void Ours_StringEvents(benchmark::State& s) { Run(s, ObjcBenchCreate, ObjcBenchFire, ObjcBenchDestroy, VELQUOR_BINDTEST_EVENT_TEXT); }
void Peer_StringEvents(benchmark::State& s) { Run(s, CBenchCreate, CBenchFire, CBenchDestroy, VELQUOR_BINDTEST_EVENT_TEXT); }
void Ours_DataEvents(benchmark::State& s) { Run(s, ObjcBenchCreate, ObjcBenchFire, ObjcBenchDestroy, VELQUOR_BINDTEST_EVENT_BINARY); }
void Peer_DataEvents(benchmark::State& s) { Run(s, CBenchCreate, CBenchFire, CBenchDestroy, VELQUOR_BINDTEST_EVENT_BINARY); }

BENCHMARK(Ours_StringEvents)->Unit(benchmark::kMillisecond);
BENCHMARK(Peer_StringEvents)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_DataEvents)->Unit(benchmark::kMillisecond);
BENCHMARK(Peer_DataEvents)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& r) {
    r.ForEachOursPeer([](const std::string& x, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(14, x, ratio, "bare C sink");
    });
  });
}

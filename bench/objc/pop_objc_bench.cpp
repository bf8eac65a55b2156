// POP3 retrieval through the Objective-C class VelquorPOP (a delegate that
// reads every Transfer event's bytes) against the same retrieval through the
// exported C interface with a bare C sink that reads the same: 1000 messages
// of 100 KB each from Dovecot's POP3 server on 127.0.0.1 (started here as
// root from a scratch folder, never the system's service), one connection
// per side, RETR n per message. Prints the class's rate as a ratio of the C
// interface's.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench_ratio.h"
#include "dovecot_server.h"
#include "velquor/mail/pop.h"

extern "C" {
void* ObjcPopOpen(int port);
long long ObjcPopRetrieveAll(void* object, int count);
void ObjcPopClose(void* object);
}

namespace {

using velquor::bench::Dovecot;
using velquor::bench::kMessages;

Dovecot& TheServer() {
  static Dovecot server("pop3");
  return server;
}

int BareSink(void* context, int event, int argc, void** argv, int* lens) {
  if (event == VELQUOR_POP_EVENT_TRANSFER && argc > 3 && argv[3] != nullptr) {
    *static_cast<long long*>(context) += lens[3];
  }
  return 0;
}

struct CPop {
  long long bytes = 0;
  void* handle = nullptr;
};

bool COpen(CPop& pop, int port) {
  pop.handle = Velquor_POP_Create(BareSink, &pop.bytes, 0);
  Velquor_POP_Set(pop.handle, VELQUOR_POP_PROP_MAILSERVER, 0, "127.0.0.1", 0);
  Velquor_POP_Set(pop.handle, VELQUOR_POP_PROP_MAILPORT, 0, reinterpret_cast<void*>(static_cast<intptr_t>(port)), 0);
  Velquor_POP_Set(pop.handle, VELQUOR_POP_PROP_USER, 0, "ann", 0);
  Velquor_POP_Set(pop.handle, VELQUOR_POP_PROP_PASSWORD, 0, "pw", 0);
  void* argv[1] = {nullptr};
  int lens[1] = {0};
  return Velquor_POP_Do(pop.handle, VELQUOR_POP_METHOD_CONNECT, 0, argv, lens, nullptr) == 0;
}

long long CRetrieveAll(CPop& pop, int count) {
  pop.bytes = 0;
  for (int i = 1; i <= count; ++i) {
    Velquor_POP_Set(pop.handle, VELQUOR_POP_PROP_MESSAGENUMBER, 0, reinterpret_cast<void*>(static_cast<intptr_t>(i)), 0);
    void* argv[1] = {nullptr};
    int lens[1] = {0};
    if (Velquor_POP_Do(pop.handle, VELQUOR_POP_METHOD_RETRIEVE, 0, argv, lens, nullptr) != 0) return -1;
  }
  return pop.bytes;
}

void Ours_Retrieve(benchmark::State& state) {
  Dovecot& server = TheServer();
  if (server.port == 0) return state.SkipWithError(server.why.c_str());
  void* pop = ObjcPopOpen(server.port);
  if (pop == nullptr) return state.SkipWithError("VelquorPOP did not log in");
  int64_t bytes = 0;
  for (auto _ : state) {
    const long long got = ObjcPopRetrieveAll(pop, kMessages);
    if (got < 0) {
      ObjcPopClose(pop);
      return state.SkipWithError("VelquorPOP retrieve failed");
    }
    bytes += got;
  }
  state.SetBytesProcessed(bytes);
  ObjcPopClose(pop);
}

void Peer_Retrieve(benchmark::State& state) {
  Dovecot& server = TheServer();
  if (server.port == 0) return state.SkipWithError(server.why.c_str());
  CPop pop;
  if (!COpen(pop, server.port)) {
    Velquor_POP_Destroy(pop.handle);
    return state.SkipWithError("the C interface did not log in");
  }
  int64_t bytes = 0;
  for (auto _ : state) {
    const long long got = CRetrieveAll(pop, kMessages);
    if (got < 0) {
      Velquor_POP_Destroy(pop.handle);
      return state.SkipWithError("the C interface's retrieve failed");
    }
    bytes += got;
  }
  state.SetBytesProcessed(bytes);
  Velquor_POP_Destroy(pop.handle);
}

BENCHMARK(Ours_Retrieve)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Peer_Retrieve)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& r) {
    r.ForEachOursPeer([](const std::string& x, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(10, x, ratio, "the C interface");
    });
  });
}

// The SOAP component through its exported functions against spyne's own
// SOAP client (python3-spyne's HttpClient), both calling Add(a, b) of the
// same spyne service (tests/peers/soap_spyne_peer.py on 127.0.0.1, started
// here): 200 calls per iteration, each a fresh connection on default
// settings, the envelope built, posted and the response evaluated into the
// return value, which both sides check. The peer times its calls itself
// (without the interpreter's start) and hands the time over; ours is timed
// the same way, by the wall clock around the calls.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "../tests/peer_process.h"
#include "bench_ratio.h"
#include "velquor/web/soap.h"

namespace {

constexpr int kCalls = 200;
const std::string kPeerDir = std::string(VELQUOR_SOURCE_DIR) + "/tests/peers";

struct Server {
  velquor::peer_test::PeerProcess peer;
  std::string output;
  int port = 0;
  Server() {
    char pattern[] = "/tmp/vqsoapbench.XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0) return;
    close(fd);
    output = pattern;
    if (peer.Start({"/usr/bin/python3", kPeerDir + "/soap_spyne_peer.py", "/dev/null", "900"}, output)) {
      port = peer.WaitForNumberAfter("PORT ");
    }
  }
  ~Server() {
    peer.Stop();
    if (!output.empty()) unlink(output.c_str());
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }
};

Server& TheServer() {
  static Server server;
  return server;
}

void Ours_Calls(benchmark::State& state) {
  Server& server = TheServer();
  if (server.port <= 0) return state.SkipWithError("the spyne service did not start (python3-spyne)");
  void* soap = Velquor_SOAP_Create(nullptr, nullptr, 0);
  Velquor_SOAP_Set(soap, VELQUOR_SOAP_PROP_URL, 0, server.Url().c_str(), 0);
  Velquor_SOAP_Set(soap, VELQUOR_SOAP_PROP_METHODURI, 0, "urn:calc", 0);
  Velquor_SOAP_Set(soap, VELQUOR_SOAP_PROP_METHOD, 0, "Add", 0);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i) {
      // The response's parameter replaces the request's: a and b again.
      Velquor_SOAP_Set(soap, VELQUOR_SOAP_PROP_PARAMCOUNT, 0, nullptr, 0);
      std::string a = std::to_string(i);
      char b[] = "2";
      char nameA[] = "a", nameB[] = "b";
      void* argsA[3] = {nameA, a.data(), nullptr};
      void* argsB[3] = {nameB, b, nullptr};
      int lens[3] = {0, 0, 0};
      Velquor_SOAP_Do(soap, VELQUOR_SOAP_METHOD_ADDPARAM, 2, argsA, lens, nullptr);
      Velquor_SOAP_Do(soap, VELQUOR_SOAP_METHOD_ADDPARAM, 2, argsB, lens, nullptr);
      if (Velquor_SOAP_Do(soap, VELQUOR_SOAP_METHOD_SENDREQUEST, 0, nullptr, nullptr, nullptr) != 0) {
        state.SkipWithError(Velquor_SOAP_GetLastError(soap));
        Velquor_SOAP_Destroy(soap);
        return;
      }
      const char* sum = static_cast<const char*>(Velquor_SOAP_Get(soap, VELQUOR_SOAP_PROP_RETURNVALUE, 0, nullptr, nullptr));
      if (std::to_string(i + 2) != sum) {
        state.SkipWithError("a wrong sum");
        break;
      }
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  Velquor_SOAP_Destroy(soap);
  state.SetItemsProcessed(state.iterations() * kCalls);
}

// spyne's client in its own interpreter; the time of its calls alone.
void Peer_Calls(benchmark::State& state) {
  Server& server = TheServer();
  if (server.port <= 0) return state.SkipWithError("the spyne service did not start (python3-spyne)");
  const std::string script =
      "import sys, time\n"
      "sys.path.insert(0, '" + kPeerDir + "')\n"
      "import soap_spyne_peer as p\n"
      "from spyne import Application\n"
      "from spyne.protocol.soap import Soap11\n"
      "from spyne.client.http import HttpClient\n"
      "app = Application([p.Calc], tns='urn:calc', in_protocol=Soap11(), out_protocol=Soap11())\n"
      "c = HttpClient('" + server.Url() + "', app)\n"
      "t = time.perf_counter()\n"
      "for i in range(" + std::to_string(kCalls) + "):\n"
      "    assert c.service.Add(i, 2) == i + 2\n"
      "print('SECONDS %.6f' % (time.perf_counter() - t))\n";
  const std::string command = "/usr/bin/python3 -c \"$VQ_SCRIPT\"";
  setenv("VQ_SCRIPT", script.c_str(), 1);
  for (auto _ : state) {
    FILE* pipe = popen(command.c_str(), "r");
    double seconds = -1;
    if (pipe != nullptr) {
      char line[128];
      while (std::fgets(line, sizeof line, pipe) != nullptr) std::sscanf(line, "SECONDS %lf", &seconds);
      if (pclose(pipe) != 0) seconds = -1;
    }
    if (seconds <= 0) return state.SkipWithError("spyne's client failed");
    state.SetIterationTime(seconds);
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
}

BENCHMARK(Ours_Calls)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(Peer_Calls)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& r) {
    r.ForEachOursPeer([](const std::string& x, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(10, x.substr(0, x.find('/')), ratio, "spyne's HttpClient");
    });
  });
}

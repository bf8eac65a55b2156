// POP3 retrieval of 1000 messages of 100 KB each from Dovecot's POP3 server
// on 127.0.0.1 (started here as root from a scratch folder with its own
// configuration and Maildir, never the system's service) over one
// connection kept open for every message: the library's engine against
// libcurl's pop3:// in the same run, both sending RETR n per message.
#include <curl/curl.h>

#include <string>

#include "bench_ratio.h"
#include "discard_sinks.h"
#include "dovecot_server.h"
#include "mail/pop_client_engine.h"

namespace {

using velquor::bench::Dovecot;
using velquor::bench::kMessages;

Dovecot& TheServer() {
  static Dovecot server("pop3");
  return server;
}

void Ours_Retrieve(benchmark::State& state) {
  Dovecot& server = TheServer();
  if (server.port == 0) return state.SkipWithError(server.why.c_str());
  velquor::PopClientEngine pop;
  pop.ApplyComponentDefaults();
  pop.SetRemoteHost("127.0.0.1");
  pop.SetRemotePort(server.port);
  pop.User.Assign("ann");
  pop.Password.Assign("pw");
  pop.SetTcpNoDelay(true);  // libcurl sets it by default
  if (pop.PerformAction(1) != 0) return state.SkipWithError(pop.lastErrorText.CStr());
  int64_t bytes = 0;
  for (auto _ : state) {
    for (int i = 1; i <= kMessages; ++i) {
      pop.SetMessageNumber(i);
      if (pop.Retrieve() != 0) return state.SkipWithError(pop.lastErrorText.CStr());
      bytes += pop.MessageText.Length();
    }
  }
  pop.PerformAction(2);
  state.SetBytesProcessed(bytes);
}

void Peer_Retrieve(benchmark::State& state) {
  Dovecot& server = TheServer();
  if (server.port == 0) return state.SkipWithError(server.why.c_str());
  CURL* curl = curl_easy_init();
  int64_t bytes = 0;
  curl_easy_setopt(curl, CURLOPT_USERNAME, "ann");
  curl_easy_setopt(curl, CURLOPT_PASSWORD, "pw");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, velquor::bench::CurlDiscardCounted);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &bytes);
  bool failed = false;
  for (auto _ : state) {
    for (int i = 1; i <= kMessages && !failed; ++i) {
      const std::string url = "pop3://127.0.0.1:" + std::to_string(server.port) + "/" + std::to_string(i);
      curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
      failed = curl_easy_perform(curl) != CURLE_OK;
    }
  }
  curl_easy_cleanup(curl);
  if (failed) return state.SkipWithError("curl failed");
  state.SetBytesProcessed(bytes);
}

BENCHMARK(Ours_Retrieve)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(Peer_Retrieve)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& r) {
    r.ForEachOursPeer([](const std::string& x, double ratio) { velquor::bench::PrintRatio(1, x, ratio, "libcurl pop3://"); });
  });
}

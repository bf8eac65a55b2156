// POP3 retrieval of 1000 messages of 100 KB each from Dovecot's POP3 server
// on 127.0.0.1 (started here as root from a scratch folder with its own
// configuration and Maildir, never the system's service) over one
// connection kept open for every message: the library's engine against
// libcurl's pop3:// in the same run, both sending RETR n per message; and the
// POP component through the C interface, a fresh object with its default
// settings per round, against libcurl in alternating rounds.
#include <curl/curl.h>

#include <string>

#include "bench_ratio.h"
#include "discard_sinks.h"
#include "dovecot_server.h"
#include "mail/pop_client_engine.h"
#include "velquor.h"
#include "web/component_host.h"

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

// Every message over one libcurl handle; false when a transfer failed.
bool CurlRetrieveAll(int port, int64_t& bytes) {
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_USERNAME, "ann");
  curl_easy_setopt(curl, CURLOPT_PASSWORD, "pw");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, velquor::bench::CurlDiscardCounted);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &bytes);
  bool failed = false;
  for (int i = 1; i <= kMessages && !failed; ++i) {
    const std::string url = "pop3://127.0.0.1:" + std::to_string(port) + "/" + std::to_string(i);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    failed = curl_easy_perform(curl) != CURLE_OK;
  }
  curl_easy_cleanup(curl);
  return !failed;
}

void Peer_Retrieve(benchmark::State& state) {
  Dovecot& server = TheServer();
  if (server.port == 0) return state.SkipWithError(server.why.c_str());
  int64_t bytes = 0;
  bool failed = false;
  for (auto _ : state) failed = failed || !CurlRetrieveAll(server.port, bytes);
  if (failed) return state.SkipWithError("curl failed");
  state.SetBytesProcessed(bytes);
}

// The POP component as a user retrieves with it: a fresh object with its
// default settings, connect, every message read from Message, disconnect.
bool ComponentRetrieveAll(benchmark::State& state, int port, int64_t& bytes) {
  velquor::peer_test::ComponentHost pop(VELQUOR_COMPONENT_FUNCTIONS(POP, VELQUOR_POP_METHOD_CONFIG), nullptr, nullptr);
  pop.SetText(VELQUOR_POP_PROP_MAILSERVER, "127.0.0.1");
  pop.SetInt(VELQUOR_POP_PROP_MAILPORT, port);
  pop.SetText(VELQUOR_POP_PROP_USER, "ann");
  pop.SetText(VELQUOR_POP_PROP_PASSWORD, "pw");
  int rc = pop.Do(VELQUOR_POP_METHOD_CONNECT);
  for (int i = 1; rc == 0 && i <= kMessages; ++i) {
    pop.SetInt(VELQUOR_POP_PROP_MESSAGENUMBER, i);
    rc = pop.Do(VELQUOR_POP_METHOD_RETRIEVE);
    int length = 0;
    if (rc == 0 && Velquor_POP_Get(pop.handle, VELQUOR_POP_PROP_MESSAGE, 0, &length, nullptr) != nullptr) {
      bytes += length;
    }
  }
  if (rc == 0) rc = pop.Do(VELQUOR_POP_METHOD_DISCONNECT);
  if (rc != 0) state.SkipWithError(pop.LastError().c_str());
  return rc == 0;
}

void Component_Retrieve(benchmark::State& state) {
  Dovecot& server = TheServer();
  if (server.port == 0) return state.SkipWithError(server.why.c_str());
  int64_t ours = 0, peer = 0;
  for (auto _ : state) {
    if (!velquor::bench::RunInterleaved(
            state, 3, [&] { return ComponentRetrieveAll(state, server.port, ours); },
            [&] { return CurlRetrieveAll(server.port, peer) || (state.SkipWithError("curl failed"), false); })) {
      break;
    }
  }
  state.SetBytesProcessed(ours);
}

BENCHMARK(Ours_Retrieve)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(Peer_Retrieve)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(Component_Retrieve)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& r) {
    r.ForEachOursPeer([](const std::string& x, const velquor::bench::Ratio& ratio) { velquor::bench::PrintRatio(1, x, ratio, "libcurl pop3://"); });
    r.ForEachPaired([](const std::string& name, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(1, name + " (C interface, fresh object, defaults)", ratio, "libcurl pop3://");
    });
  });
}

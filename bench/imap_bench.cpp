// IMAP retrieval of 1000 messages of 100 KB each from Dovecot's IMAP server
// on 127.0.0.1 (started here as root from a scratch folder with its own
// configuration and Maildir, never the system's service) over one
// connection kept open for every message: the library's engine reading each
// message literal line by line into its message text, against libcurl's
// imap:// in the same run; both send FETCH n BODY[] per message after one
// SELECT.
#include <curl/curl.h>

#include <string>

#include "bench_ratio.h"
#include "dovecot_server.h"
#include "mail/imap/imap_client_engine.h"

namespace {

using velquor::bench::Dovecot;
using velquor::bench::kMessages;

Dovecot& TheServer() {
  static Dovecot server("imap");
  return server;
}

void Ours_Retrieve(benchmark::State& state) {
  Dovecot& server = TheServer();
  if (server.port == 0) return state.SkipWithError(server.why.c_str());
  velquor::ImapClientEngine imap;
  imap.Reset();
  imap.SetRemoteHost("127.0.0.1");
  imap.SetRemotePort(server.port);
  imap.SetSslStartMode(velquor::kSslStartNone);
  imap.User.Assign("ann");
  imap.Password.Assign("pw");
  imap.SetTcpNoDelay(true);  // libcurl sets it by default
  if (imap.PerformAction(velquor::kImapConnect) != 0) return state.SkipWithError(imap.lastErrorText.CStr());
  imap.CurrentAction = velquor::kImapSelect;
  if (imap.ExecuteCommand("SELECT", "INBOX", nullptr, nullptr, -2, true, nullptr) != 0) {
    return state.SkipWithError(imap.lastErrorText.CStr());
  }
  int64_t bytes = 0;
  for (auto _ : state) {
    for (int i = 1; i <= kMessages; ++i) {
      const std::string number = std::to_string(i);
      imap.CurrentAction = velquor::kImapFetchText;
      if (imap.ExecuteCommand("FETCH", number.c_str(), "BODY[]", nullptr, 0, true, nullptr) != 0) {
        return state.SkipWithError(imap.lastErrorText.CStr());
      }
      bytes += imap.MessageText.Length();
    }
  }
  imap.CurrentAction = 0;
  imap.PerformAction(velquor::kImapLogout);
  state.SetBytesProcessed(bytes);
}

size_t Discard(char*, size_t size, size_t count, void* user) {
  *static_cast<int64_t*>(user) += static_cast<int64_t>(size * count);
  return size * count;
}

void Peer_Retrieve(benchmark::State& state) {
  Dovecot& server = TheServer();
  if (server.port == 0) return state.SkipWithError(server.why.c_str());
  CURL* curl = curl_easy_init();
  int64_t bytes = 0;
  curl_easy_setopt(curl, CURLOPT_USERNAME, "ann");
  curl_easy_setopt(curl, CURLOPT_PASSWORD, "pw");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &bytes);
  bool failed = false;
  for (auto _ : state) {
    for (int i = 1; i <= kMessages && !failed; ++i) {
      const std::string url =
          "imap://127.0.0.1:" + std::to_string(server.port) + "/INBOX;MAILINDEX=" + std::to_string(i);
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
    r.ForEachOursPeer([](const std::string& x, double ratio) { velquor::bench::PrintRatio(1, x, ratio, "libcurl imap://"); });
  });
}

// SMTP sends of 100 KB messages to aiosmtpd on 127.0.0.1 (the tests' sink,
// started here, discarding what it takes) over one connection kept open for
// every message: the library's engine against libcurl's smtp:// in the same
// run. Both send the same command sequence per message (MAIL, RCPT, DATA,
// the dot-stuffed message) and QUIT once at the end.
#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_ratio.h"
#include "smtp_sink_server.h"
#include "mail/smtp_client_engine.h"

namespace {

using velquor::bench::Server;
using velquor::bench::TheServer;

constexpr int kMessages = 1000;
constexpr int kBodySize = 100 * 1024;

// 100 KB of 76-byte lines; every 16th starts with a dot, so stuffing works.
const std::string& Body() {
  static const std::string body = [] {
    std::string b;
    for (int i = 0; static_cast<int>(b.size()) < kBodySize; ++i) {
      std::string line(76, static_cast<char>('A' + i % 26));
      if (i % 16 == 0) line[0] = '.';
      b += line + "\r\n";
    }
    b.resize(kBodySize);
    return b;
  }();
  return body;
}

void Ours_Send(benchmark::State& state) {
  Server& server = TheServer();
  if (server.port == 0) return state.SkipWithError("aiosmtpd (python3-aiosmtpd) did not start");
  velquor::SmtpClientEngine smtp;
  smtp.Reset();
  smtp.SetSslStartMode(velquor::kSslStartNone);
  smtp.SetRemoteHost("127.0.0.1");
  smtp.SetRemotePort(server.port);
  smtp.SetHello("bench.example");
  smtp.AuthMechanism = 3;
  smtp.SendRSET = false;      // libcurl sends none either
  smtp.SetTcpNoDelay(true);   // libcurl sets it by default
  smtp.From.Assign("ann@x.example");
  smtp.Subject.Assign("Benchmark");
  smtp.Recipients.AddAddresses("bo@y.example", 0);
  if (smtp.PerformAction(1) != 0) return state.SkipWithError(smtp.lastErrorText.CStr());
  const std::string& body = Body();
  for (auto _ : state) {
    for (int i = 0; i < kMessages; ++i) {
      smtp.SetMessageText(body.c_str());
      if (smtp.PerformAction(3) != 0) return state.SkipWithError(smtp.lastErrorText.CStr());
    }
  }
  smtp.PerformAction(2);
  state.SetBytesProcessed(state.iterations() * kMessages * int64_t{kBodySize});
}

struct Reader {
  const std::string* message;
  size_t at;
};

size_t ReadMessage(char* buffer, size_t size, size_t count, void* user) {
  Reader* r = static_cast<Reader*>(user);
  const size_t n = std::min(size * count, r->message->size() - r->at);
  std::memcpy(buffer, r->message->data() + r->at, n);
  r->at += n;
  return n;
}

void Peer_Send(benchmark::State& state) {
  Server& server = TheServer();
  if (server.port == 0) return state.SkipWithError("aiosmtpd (python3-aiosmtpd) did not start");
  // The header block our engine sends, with fixed Date and Message-Id.
  const std::string message =
      "To: bo@y.example\r\nFrom: ann@x.example\r\nSubject: Benchmark\r\n"
      "Date: Tue, 14 Nov 2023 22:13:20 GMT\r\nMessage-Id: <0123456789abcdef0123456789abcdef01234567@bench.example>\r\n"
      "\r\n" + Body();
  CURL* curl = curl_easy_init();
  const std::string url = "smtp://127.0.0.1:" + std::to_string(server.port) + "/bench.example";
  curl_slist* rcpt = curl_slist_append(nullptr, "<bo@y.example>");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, "<ann@x.example>");
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadMessage);
  Reader reader{&message, 0};
  curl_easy_setopt(curl, CURLOPT_READDATA, &reader);
  bool failed = false;
  for (auto _ : state) {
    for (int i = 0; i < kMessages && !failed; ++i) {
      reader.at = 0;
      failed = curl_easy_perform(curl) != CURLE_OK;
    }
  }
  curl_easy_cleanup(curl);
  curl_slist_free_all(rcpt);
  if (failed) return state.SkipWithError("curl failed");
  state.SetBytesProcessed(state.iterations() * kMessages * int64_t{kBodySize});
}

BENCHMARK(Ours_Send)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(Peer_Send)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& r) {
    r.ForEachOursPeer([](const std::string& x, double ratio) { velquor::bench::PrintRatio(6, x, ratio, "libcurl smtp://"); });
  });
}

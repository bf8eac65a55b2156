// SMTP sends to aiosmtpd on 127.0.0.1 (the tests' sink, started here,
// discarding what it takes) over one connection kept open for every message,
// in the same run:
// - 100 KB messages: the library's engine against libcurl's smtp://, both
//   with the same command sequence per message (MAIL, RCPT, DATA, the
//   dot-stuffed message) and QUIT once at the end;
// - 1,000 small messages as a user sends them: the SMTP component through
//   the C interface, a fresh object with its default settings, against
//   Python's smtplib (bench/mail/smtp_small_peer.py) and libcurl smtp://
//   with theirs, in rounds taken in turn; beside it the same with SendRSET
//   off (the peers send no RSET), the share of that round trip.
#include <curl/curl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "bench_ratio.h"
#include "smtp_sink_server.h"
#include "mail/smtp_client_engine.h"
#include "velquor.h"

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

// libcurl's smtp:// on one handle: the connection stays open from send to
// send and QUIT goes when the handle is cleaned up.
class CurlSender {
 public:
  CurlSender(int port, const std::string& message) : reader_{&message, 0} {
    const std::string url = "smtp://127.0.0.1:" + std::to_string(port) + "/bench.example";
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_MAIL_FROM, "<ann@x.example>");
    curl_easy_setopt(curl_, CURLOPT_MAIL_RCPT, rcpt_);
    curl_easy_setopt(curl_, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl_, CURLOPT_READFUNCTION, ReadMessage);
    curl_easy_setopt(curl_, CURLOPT_READDATA, &reader_);
  }
  ~CurlSender() {
    curl_easy_cleanup(curl_);
    curl_slist_free_all(rcpt_);
  }
  // The message count times; false at the first failure.
  bool Send(int count) {
    for (int i = 0; i < count; ++i) {
      reader_.at = 0;
      if (curl_easy_perform(curl_) != CURLE_OK) return false;
    }
    return true;
  }

 private:
  CURL* curl_ = curl_easy_init();
  curl_slist* rcpt_ = curl_slist_append(nullptr, "<bo@y.example>");
  Reader reader_;
};

void Peer_Send(benchmark::State& state) {
  Server& server = TheServer();
  if (server.port == 0) return state.SkipWithError("aiosmtpd (python3-aiosmtpd) did not start");
  // The header block our engine sends, with fixed Date and Message-Id.
  const std::string message =
      "To: bo@y.example\r\nFrom: ann@x.example\r\nSubject: Benchmark\r\n"
      "Date: Tue, 14 Nov 2023 22:13:20 GMT\r\nMessage-Id: <0123456789abcdef0123456789abcdef01234567@bench.example>\r\n"
      "\r\n" + Body();
  CurlSender sender(server.port, message);
  bool failed = false;
  for (auto _ : state) failed = failed || !sender.Send(kMessages);
  if (failed) return state.SkipWithError("curl failed");
  state.SetBytesProcessed(state.iterations() * kMessages * int64_t{kBodySize});
}

constexpr int kSmallMessages = 1000;
constexpr int kSmallRounds = 5;
constexpr char kSmallBody[] = "A short note.";

void SetText(void* smtp, int property, const char* text) {
  Velquor_SMTP_Set(smtp, property, 0, text, static_cast<int>(std::strlen(text)));
}

// The SMTP component as a user sends with it: a fresh object, its default
// settings (or one Config setting), connect, the messages, disconnect.
bool OursSmall(benchmark::State& state, int port, const char* setting) {
  void* smtp = Velquor_SMTP_Create(nullptr, nullptr, 0);
  SetText(smtp, VELQUOR_SMTP_PROP_MAILSERVER, "127.0.0.1");
  Velquor_SMTP_Set(smtp, VELQUOR_SMTP_PROP_MAILPORT, 0, reinterpret_cast<void*>(static_cast<intptr_t>(port)), 0);
  SetText(smtp, VELQUOR_SMTP_PROP_FROM, "ann@x.example");
  SetText(smtp, VELQUOR_SMTP_PROP_SENDTO, "bo@y.example");
  SetText(smtp, VELQUOR_SMTP_PROP_SUBJECT, "Small");
  if (setting != nullptr) {
    void* config[2] = {const_cast<char*>(setting), nullptr};
    int configLens[2] = {0, 0};
    Velquor_SMTP_Do(smtp, VELQUOR_SMTP_METHOD_CONFIG, 1, config, configLens, nullptr);
  }
  int rc = Velquor_SMTP_Do(smtp, VELQUOR_SMTP_METHOD_CONNECT, 0, nullptr, nullptr, nullptr);
  for (int i = 0; rc == 0 && i < kSmallMessages; ++i) {
    SetText(smtp, VELQUOR_SMTP_PROP_MESSAGETEXT, kSmallBody);
    rc = Velquor_SMTP_Do(smtp, VELQUOR_SMTP_METHOD_SEND, 0, nullptr, nullptr, nullptr);
  }
  if (rc == 0) rc = Velquor_SMTP_Do(smtp, VELQUOR_SMTP_METHOD_DISCONNECT, 0, nullptr, nullptr, nullptr);
  const std::string error = Velquor_SMTP_GetLastError(smtp);
  Velquor_SMTP_Destroy(smtp);
  if (rc != 0) state.SkipWithError(error.c_str());
  return rc == 0;
}

// Python's smtplib (bench/mail/smtp_small_peer.py) started once and told
// to send for each round, so that the interpreter's start is not timed.
class PythonSender {
 public:
  explicit PythonSender(int port) {
    int in[2], out[2];
    if (pipe(in) != 0) return;
    if (pipe(out) != 0) {
      close(in[0]);
      close(in[1]);
      return;
    }
    const std::string script = std::string(VELQUOR_SOURCE_DIR) + "/bench/mail/smtp_small_peer.py";
    const std::string portText = std::to_string(port), count = std::to_string(kSmallMessages);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      execl("/usr/bin/python3", "/usr/bin/python3", script.c_str(), portText.c_str(), count.c_str(), nullptr);
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = fdopen(in[1], "w");
    from_ = fdopen(out[0], "r");
  }
  ~PythonSender() {
    if (to_ != nullptr) std::fclose(to_);  // the peer ends at the end of its input
    if (from_ != nullptr) std::fclose(from_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  // One round: connect, the messages, QUIT. False when the peer failed.
  bool Send() {
    if (to_ == nullptr || from_ == nullptr || std::fputs("go\n", to_) < 0 || std::fflush(to_) != 0) return false;
    double seconds = 0;
    return std::fscanf(from_, " SECONDS %lf", &seconds) == 1;
  }

 private:
  pid_t pid_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
};

const std::string& SmallMessage() {
  static const std::string message =
      "To: bo@y.example\r\nFrom: ann@x.example\r\nSubject: Small\r\n"
      "Date: Tue, 14 Nov 2023 22:13:20 GMT\r\nMessage-Id: <small@bench.example>\r\n\r\n" + std::string(kSmallBody) + "\r\n";
  return message;
}

// 1,000 small messages on one connection, ours and the peer in turn
// (range 0: smtplib, 1: libcurl smtp:// with one handle); range 1 of the
// second argument sends with SendRSET off, the one round trip per message
// that the peers do not make.
void SmallMessages(benchmark::State& state) {
  Server& server = TheServer();
  if (server.port == 0) return state.SkipWithError("aiosmtpd (python3-aiosmtpd) did not start");
  const bool python = state.range(0) == 0;
  const char* setting = state.range(1) != 0 ? "SendRSET=False" : nullptr;
  std::optional<PythonSender> smtplib;
  if (python) smtplib.emplace(server.port);
  const auto ours = [&] { return OursSmall(state, server.port, setting); };
  const auto peer = [&] {
    if (python) {
      if (!smtplib->Send()) state.SkipWithError("the smtplib send failed");
      return !state.error_occurred();
    }
    CurlSender sender(server.port, SmallMessage());
    if (!sender.Send(kSmallMessages)) state.SkipWithError("curl failed");
    return !state.error_occurred();
  };
  for (auto _ : state) {
    if (!velquor::bench::RunInterleaved(state, kSmallRounds, ours, peer)) break;
  }
  state.SetItemsProcessed(state.iterations() * kSmallRounds * kSmallMessages);
}

BENCHMARK(Ours_Send)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(Peer_Send)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(SmallMessages)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->ArgNames({"peer", "norset"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& r) {
    r.ForEachOursPeer([](const std::string& x, const velquor::bench::Ratio& ratio) { velquor::bench::PrintRatio(14, x, ratio, "libcurl smtp://"); });
    r.ForEachPaired([](const std::string& name, const velquor::bench::Ratio& ratio) {
      const bool python = name.find("peer:0") != std::string::npos;
      const bool noRset = name.find("norset:1") != std::string::npos;
      velquor::bench::PrintRatio(27, noRset ? "SmallMessages, SendRSET off" : "SmallMessages", ratio,
                                 python ? "Python smtplib" : "libcurl smtp://");
    });
  });
}

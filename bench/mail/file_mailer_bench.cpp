// A 50 MB file attachment composed and sent to aiosmtpd on 127.0.0.1 (the
// tests' sink, discarding what it takes): the FileMailer engine against
// Python's email package with smtplib (bench/mail/file_mailer_peer.py, one process
// per send, its start included). Beside the rate each side reports its peak
// resident size above its size before the send (peak_MiB): the engine
// composes into a temporary file and streams it, so its peak stays bounded.
// Component_SendAttachment: the FileMailer component through the C
// interface, a fresh object with its default settings per send, against the
// Python peer in alternating rounds.
#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "bench_ratio.h"
#include "mail/file_mailer_engine.h"
#include "smtp_sink_server.h"
#include "velquor.h"
#include "web/component_host.h"

namespace {

using velquor::bench::Server;
using velquor::bench::TheServer;

constexpr int64_t kFileSize = 50 * 1000 * 1000;

// The attachment: pseudo-random bytes, written in blocks.
const std::string& AttachmentFile() {
  static const std::string path = [] {
    std::string p = "/tmp/vqfmbench.XXXXXX";
    const int fd = mkstemp(p.data());
    if (fd < 0) return std::string();
    std::string block(1 << 20, '\0');
    uint32_t x = 12345;
    for (int64_t written = 0; written < kFileSize; written += static_cast<int64_t>(block.size())) {
      for (char& c : block) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
      }
      const size_t n = static_cast<size_t>(std::min<int64_t>(kFileSize - written, static_cast<int64_t>(block.size())));
      if (write(fd, block.data(), n) != static_cast<ssize_t>(n)) break;
    }
    close(fd);
    return p;
  }();
  return path;
}

struct RemoveFile {
  ~RemoveFile() {
    if (!AttachmentFile().empty()) unlink(AttachmentFile().c_str());
  }
} removeAtExit;

// Kernel counters of this process, in KiB.
int64_t StatusKib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, n, field) == 0) return std::atoll(line.c_str() + n + 1);
  }
  return -1;
}

// Sets the peak resident size back to the current size.
void ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

void Ours_SendAttachment(benchmark::State& state) {
  Server& server = TheServer();
  if (server.port == 0) return state.SkipWithError("aiosmtpd (python3-aiosmtpd) did not start");
  if (AttachmentFile().empty()) return state.SkipWithError("no attachment file");
  velquor::FileMailerEngine mailer;
  mailer.Reset();
  mailer.SetSslStartMode(velquor::kSslStartNone);
  mailer.SetRemoteHost("127.0.0.1");
  mailer.SetRemotePort(server.port);
  mailer.SetHello("bench.example");
  mailer.AuthMechanism = 3;
  mailer.SetTcpNoDelay(true);
  mailer.From.Assign("ann@x.example");
  mailer.Subject.Assign("Benchmark");
  mailer.Recipients.AddAddresses("bo@y.example", 0);
  double peakMib = 0;
  for (auto _ : state) {
    mailer.SetMailerText("The file is attached.");
    mailer.SetAttachmentCount(0);
    mailer.AddAttachment(AttachmentFile().c_str());
    ResetPeak();
    const int64_t idle = StatusKib("VmRSS:");
    if (mailer.PerformMailerAction(1) != 0) return state.SkipWithError(mailer.lastErrorText.CStr());
    const double peak = static_cast<double>(StatusKib("VmHWM:") - idle) / 1024.0;
    if (peak > peakMib) peakMib = peak;
  }
  state.counters["peak_MiB"] = peakMib;
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

// One send by the Python peer: its peak resident size in MiB, or -1 when it
// failed.
double PythonSend(int port) {
  const std::string command = "/usr/bin/python3 " + std::string(VELQUOR_SOURCE_DIR) + "/bench/mail/file_mailer_peer.py " +
                              AttachmentFile() + " " + std::to_string(port);
  FILE* peer = popen(command.c_str(), "r");
  if (peer == nullptr) return -1;
  long long kib = -1;
  const bool read = std::fscanf(peer, "PEAK_KIB %lld", &kib) == 1;
  if (pclose(peer) != 0 || !read) return -1;
  return static_cast<double>(kib) / 1024.0;
}

void Peer_SendAttachment(benchmark::State& state) {
  Server& server = TheServer();
  if (server.port == 0) return state.SkipWithError("aiosmtpd (python3-aiosmtpd) did not start");
  if (AttachmentFile().empty()) return state.SkipWithError("no attachment file");
  double peakMib = 0;
  for (auto _ : state) {
    const double peak = PythonSend(server.port);
    if (peak < 0) return state.SkipWithError("the Python send failed");
    if (peak > peakMib) peakMib = peak;
  }
  state.counters["peak_MiB"] = peakMib;
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

// The FileMailer component as a user sends with it: a fresh object with its
// default settings, the addresses, the text and the attachment, Send.
bool ComponentSend(benchmark::State& state, int port) {
  velquor::peer_test::ComponentHost mailer(
      VELQUOR_COMPONENT_FUNCTIONS(FileMailer, VELQUOR_FILEMAILER_METHOD_CONFIG), nullptr, nullptr);
  mailer.SetText(VELQUOR_FILEMAILER_PROP_MAILSERVER, "127.0.0.1");
  mailer.SetInt(VELQUOR_FILEMAILER_PROP_MAILPORT, port);
  mailer.SetText(VELQUOR_FILEMAILER_PROP_FROM, "ann@x.example");
  mailer.SetText(VELQUOR_FILEMAILER_PROP_SENDTO, "bo@y.example");
  mailer.SetText(VELQUOR_FILEMAILER_PROP_SUBJECT, "Benchmark");
  mailer.SetText(VELQUOR_FILEMAILER_PROP_MESSAGETEXT, "The file is attached.");
  int rc = mailer.Do(VELQUOR_FILEMAILER_METHOD_ADDATTACHMENT, {AttachmentFile()});
  if (rc == 0) rc = mailer.Do(VELQUOR_FILEMAILER_METHOD_SEND);
  if (rc != 0) state.SkipWithError(mailer.LastError().c_str());
  return rc == 0;
}

void Component_SendAttachment(benchmark::State& state) {
  Server& server = TheServer();
  if (server.port == 0) return state.SkipWithError("aiosmtpd (python3-aiosmtpd) did not start");
  if (AttachmentFile().empty()) return state.SkipWithError("no attachment file");
  const auto peer = [&] {
    if (PythonSend(server.port) >= 0) return true;
    state.SkipWithError("the Python send failed");
    return false;
  };
  for (auto _ : state) {
    if (!velquor::bench::RunInterleaved(state, velquor::bench::kPairedRounds, [&] { return ComponentSend(state, server.port); }, peer)) break;
  }
  state.SetBytesProcessed(state.iterations() * 3 * kFileSize);
}

BENCHMARK(Ours_SendAttachment)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(Peer_SendAttachment)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(Component_SendAttachment)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& r) {
    r.ForEachOursPeer([](const std::string& x, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(6, x, ratio, "Python email + smtplib");
    });
    r.ForEachPaired([](const std::string& name, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(6, name + " (C interface, fresh object, defaults)", ratio, "Python email + smtplib");
    });
  });
}

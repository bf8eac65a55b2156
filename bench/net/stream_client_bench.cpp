// Bulk transfer through TcpStreamClient on loopback against peers in the
// same run:
//   Tls_AES128GCM, Tls_ChaCha20: 256 MiB from openssl s_server (TLS 1.2,
//     ECDHE-ECDSA with the cipher named) received by TcpStreamClient on
//     the platform TLS, against openssl s_client receiving the same;
//   Plain: 256 MiB from a socat source of /dev/zero, TcpStreamClient against
//     a socat receiver.
// The peers are processes on 127.0.0.1 that this benchmark starts, with a
// certificate it makes in a scratch folder.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_ratio.h"
#include "loopback_lines.h"
#include "net/client/tcp_stream_client.h"
#include "../tests/loopback_ports.h"

namespace {

constexpr int64_t kBytes = int64_t{256} << 20;

// Counts what arrives and accepts the server's certificate.
class CountingStream : public velquor::TcpStreamClient {
 public:
  CountingStream() { Reset(); }
  int FireDataIn(char*, int length, bool) override {
    bytes += length;
    return 0;
  }
  int FireSSLServerAuthentication(const char*, int, const char*, const char*, const char*, int& accept) override {
    accept = 1;
    return 0;
  }
  int FireDisconnected(int, const char*) override {
    closed = true;
    return 0;
  }
  int64_t bytes = 0;
  bool closed = false;
};

// A scratch folder with a P-256 certificate; empty when openssl fails.
std::string Folder() {
  static std::string folder;
  if (!folder.empty()) return folder;
  char pattern[] = "/tmp/vqbench.XXXXXX";
  if (mkdtemp(pattern) == nullptr) return "";
  const std::string f = pattern;
  const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " + f +
                              "/key.pem -out " + f + "/cert.pem -subj /CN=localhost -days 1 >/dev/null 2>&1";
  if (std::system(command.c_str()) == 0) folder = f;
  return folder;
}

using velquor::loopback::FreePort;

// s_server on the port, sending kBytes of zeros to one client, in the
// background (bounded by timeout(1)); waits until it listens.
bool StartSource(int port, const char* cipher) {
  const std::string f = Folder();
  if (f.empty()) return false;
  const std::string command = "(head -c " + std::to_string(kBytes) + " /dev/zero | timeout 60 openssl s_server " +
                              "-accept 127.0.0.1:" + std::to_string(port) + " -naccept 1 -cert " + f +
                              "/cert.pem -key " + f + "/key.pem -tls1_2 -cipher " + cipher +
                              " -quiet >/dev/null 2>&1 &)";
  if (std::system(command.c_str()) != 0) return false;
  // A probe connection would be the server's one client: the listening
  // socket is looked for instead.
  const std::string listening = "ss -Hltn 'sport = :" + std::to_string(port) + "' | grep -q LISTEN";
  for (int i = 0; i < 250; ++i) {
    if (std::system(listening.c_str()) == 0) return true;
    usleep(20000);
  }
  return false;
}

void OursTls(benchmark::State& state, const char* cipher) {
  for (auto _ : state) {
    state.PauseTiming();
    const int port = FreePort();
    const bool started = StartSource(port, cipher);
    state.ResumeTiming();
    if (!started) {
      state.SkipWithError("openssl s_server did not start");
      break;
    }
    CountingStream s;
    s.SetTimeout(0, false);
    s.SetSslProvider(1);
    const char* result = nullptr;
    s.Configure("UsePlatformCertVerification=false", result);
    s.SetSslStartMode(velquor::kSslStartImplicit);
    s.SetMaxLineLength(65536);
    if (s.ConnectTo("127.0.0.1", port) != 0) {
      state.SkipWithError("connect failed");
      break;
    }
    while (!s.closed && s.bytes < kBytes) s.Wait(s.SelectWaitMillis, &s);
    if (s.bytes < kBytes) state.SkipWithError("the transfer ended early");
    s.SetConnected(false);
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void PeerTls(benchmark::State& state, const char* cipher) {
  for (auto _ : state) {
    state.PauseTiming();
    const int port = FreePort();
    const bool started = StartSource(port, cipher);
    state.ResumeTiming();
    if (!started) {
      state.SkipWithError("openssl s_server did not start");
      break;
    }
    const std::string command =
        "timeout 60 openssl s_client -connect 127.0.0.1:" + std::to_string(port) + " -quiet </dev/null 2>/dev/null >/dev/null";
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("openssl s_client failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void Ours_Tls_AES128GCM(benchmark::State& state) { OursTls(state, "ECDHE-ECDSA-AES128-GCM-SHA256"); }
void Peer_Tls_AES128GCM(benchmark::State& state) { PeerTls(state, "ECDHE-ECDSA-AES128-GCM-SHA256"); }
void Ours_Tls_ChaCha20(benchmark::State& state) { OursTls(state, "ECDHE-ECDSA-CHACHA20-POLY1305"); }
void Peer_Tls_ChaCha20(benchmark::State& state) { PeerTls(state, "ECDHE-ECDSA-CHACHA20-POLY1305"); }

void Ours_Plain(benchmark::State& state) {
  SocatPeer source;
  if (SocatStart(&source, "TCP4-LISTEN:0,bind=127.0.0.1,reuseaddr,fork", "OPEN:/dev/zero") != 0) {
    state.SkipWithError("socat is not available");
    return;
  }
  for (auto _ : state) {
    CountingStream s;
    s.SetTimeout(0, false);
    s.SetMaxLineLength(65536);
    s.SetInBufferSize(0);
    if (s.ConnectTo("127.0.0.1", source.port) != 0) {
      state.SkipWithError("connect failed");
      break;
    }
    while (!s.closed && s.bytes < kBytes) s.Wait(s.SelectWaitMillis, &s);
    s.SetConnected(false);
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
  SocatStop(&source);
}

void Peer_Plain(benchmark::State& state) {
  SocatPeer source;
  if (SocatStart(&source, "TCP4-LISTEN:0,bind=127.0.0.1,reuseaddr,fork", "OPEN:/dev/zero") != 0) {
    state.SkipWithError("socat is not available");
    return;
  }
  const std::string command = "socat -u TCP4:127.0.0.1:" + std::to_string(source.port) +
                              ",readbytes=" + std::to_string(kBytes) + " OPEN:/dev/null,wronly";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("socat receiver failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
  SocatStop(&source);
}

BENCHMARK(Ours_Tls_AES128GCM)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Peer_Tls_AES128GCM)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Ours_Tls_ChaCha20)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Peer_Tls_ChaCha20)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Ours_Plain)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Peer_Plain)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  const int rc = velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& r) {
    auto ratio = [&r](const char* name, const char* label, const char* peerName) {
      const std::string suffix = "/iterations:1/repeats:3/real_time";
      const auto pair = r.PairRatio(std::string("Ours_") + name + suffix, std::string("Peer_") + name + suffix);
      if (pair) velquor::bench::PrintRatio(28, label, *pair, peerName);
    };
    ratio("Tls_AES128GCM", "TLS 1.2 AES-128-GCM", "s_client");
    ratio("Tls_ChaCha20", "TLS 1.2 ChaCha20-Poly1305", "s_client");
    ratio("Plain", "plain 256 MiB", "socat receiver");
  });
  if (!Folder().empty()) std::system(("rm -rf " + Folder()).c_str());
  return rc;
}

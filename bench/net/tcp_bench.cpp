// The TCP connection level on loopback against plain peers in the same run:
//   Transfer_1GiB: receiving 1 GiB from a socat source, the library's
//     connection against socat itself as the receiver (readbytes=1 GiB);
//   Lines: DataIn events per second for 64-byte lines, the library's
//     line-splitting receive against a bare poll()+recv()+memchr() loop.
//   Component: both through the TCPClient component's C interface, a fresh
//     object with its default settings per round (EOL "\n" for the lines),
//     the data taken from its DataIn events, against the same peers in
//     alternating rounds.
// Every peer is a socat process on 127.0.0.1 that this benchmark starts.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_ratio.h"
#include "loopback_lines.h"
#include "net/tcp_client_socket.h"
#include "velquor.h"

namespace {

using velquor::bench::StartLineSource;

constexpr int64_t kTransferBytes = int64_t{1} << 30;
constexpr int kLineLength = 64;  // 63 bytes and LF
constexpr int kLines = 1 << 19;  // 32 MiB of lines

// A connection that counts what it is given.
class CountingSocket : public velquor::TcpClientSocket {
 public:
  int OnSocketConnected(int code) override {
    result = code;
    done = code != 0;
    return 0;
  }
  int OnSocketClosed(int) override {
    closed = true;
    return 0;
  }
  int OnSocketData(char*, int length, bool) override {
    bytes += length;
    ++events;
    return 0;
  }
  int ForwardError(int, const char*) override { return 0; }
  int OnSocketWritable() override { return 0; }
  int ReportConnectionStatus(const char*, int) override { return 0; }

  int result = -1;
  bool done = false;
  bool closed = false;
  int64_t bytes = 0;
  int64_t events = 0;
};

// Receives from 127.0.0.1:port until `until` holds or the peer closes.
template <class Until>
bool ReceiveWithLibrary(CountingSocket& s, int port, Until until) {
  if (s.SetRemoteHost("127.0.0.1") != 0 || s.SetRemotePort(port) != 0 || s.SetConnected(true) != 0) return false;
  while (s.result < 0) s.Wait(s.SelectWaitMillis, &s);
  if (s.result != 0) return false;
  while (!until(s) && !s.closed) s.Wait(s.SelectWaitMillis, &s);
  s.SetConnected(false);
  return true;
}

void TransferOurs(benchmark::State& state, bool tunedQueue) {
  SocatPeer source;
  if (SocatStart(&source, "TCP4-LISTEN:0,bind=127.0.0.1,reuseaddr,fork", "OPEN:/dev/zero") != 0) {
    state.SkipWithError("socat is not available");
    return;
  }
  for (auto _ : state) {
    CountingSocket s;
    if (tunedQueue) {
      // Bulk receivers read in 64 KiB blocks and leave the receive buffer to
      // the kernel's autotuning.
      s.SetMaxLineLength(65536);
      s.SetInBufferSize(0);
    }
    if (!ReceiveWithLibrary(s, source.port, [](CountingSocket& c) { return c.bytes >= kTransferBytes; })) {
      state.SkipWithError("connect failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * kTransferBytes);
  SocatStop(&source);
}

void Ours_Transfer_1GiB(benchmark::State& state) { TransferOurs(state, true); }
void Ours_Transfer_1GiB_DefaultQueue(benchmark::State& state) { TransferOurs(state, false); }

void Peer_Transfer_1GiB(benchmark::State& state) {
  SocatPeer source;
  if (SocatStart(&source, "TCP4-LISTEN:0,bind=127.0.0.1,reuseaddr,fork", "OPEN:/dev/zero") != 0) {
    state.SkipWithError("socat is not available");
    return;
  }
  const std::string command = "socat -u TCP4:127.0.0.1:" + std::to_string(source.port) +
                              ",readbytes=" + std::to_string(kTransferBytes) + " OPEN:/dev/null,wronly";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("socat receiver failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * kTransferBytes);
  SocatStop(&source);
}

void Ours_Lines(benchmark::State& state) {
  SocatPeer source;
  if (!StartLineSource(source, kLineLength, kLines)) {
    state.SkipWithError("socat is not available");
    return;
  }
  int64_t lines = 0;
  for (auto _ : state) {
    CountingSocket s;
    s.SetEol("\n", 1);
    if (!ReceiveWithLibrary(s, source.port, [](CountingSocket& c) { return c.events >= kLines; })) {
      state.SkipWithError("connect failed");
      break;
    }
    lines += s.events;
  }
  state.SetItemsProcessed(lines);
  SocatStop(&source);
}

void Peer_Lines(benchmark::State& state) { velquor::bench::PlainLineReader(state, kLineLength, kLines); }

// What a TCPClient component's events brought.
struct Received {
  int64_t bytes = 0, events = 0;
  bool closed = false;
};

int CountSink(void* context, int event, int, void**, int* lens) {
  Received& r = *static_cast<Received*>(context);
  if (event == VELQUOR_TCPCLIENT_EVENT_DATAIN) {
    r.bytes += lens[0];
    ++r.events;
  } else if (event == VELQUOR_TCPCLIENT_EVENT_DISCONNECTED) {
    r.closed = true;
  }
  return 0;
}

// One receive through the C interface: a fresh TCPClient with its defaults
// (and EOL "\n" for lines) connects and runs DoEvents until `bytes` or
// `lines` have come or the peer closed.
bool ComponentReceive(int port, bool lines) {
  Received r;
  void* tcp = Velquor_TCPClient_Create(CountSink, &r, 0);
  if (lines) Velquor_TCPClient_Set(tcp, VELQUOR_TCPCLIENT_PROP_EOL, 0, "\n", 1);
  char host[] = "127.0.0.1";
  void* args[3] = {host, reinterpret_cast<void*>(static_cast<intptr_t>(port)), nullptr};
  int lens[3] = {0, 0, 0};
  int rc = Velquor_TCPClient_Do(tcp, VELQUOR_TCPCLIENT_METHOD_CONNECTTO, 2, args, lens, nullptr);
  const auto enough = [&] { return lines ? r.events >= kLines : r.bytes >= kTransferBytes; };
  while (rc == 0 && !enough() && !r.closed) rc = Velquor_TCPClient_Do(tcp, VELQUOR_TCPCLIENT_METHOD_DOEVENTS, 0, args, lens, nullptr);
  const bool done = rc == 0 && enough();
  Velquor_TCPClient_Do(tcp, VELQUOR_TCPCLIENT_METHOD_DISCONNECT, 0, args, lens, nullptr);
  Velquor_TCPClient_Destroy(tcp);
  return done;
}

// Range 0: the 1 GiB transfer against the socat receiver; 1: the lines
// against the plain reader.
void Component(benchmark::State& state) {
  const bool lines = state.range(0) != 0;
  SocatPeer source;
  const bool started = lines ? StartLineSource(source, kLineLength, kLines)
                             : SocatStart(&source, "TCP4-LISTEN:0,bind=127.0.0.1,reuseaddr,fork", "OPEN:/dev/zero") == 0;
  if (!started) return state.SkipWithError("socat is not available");
  const std::string receiver = "socat -u TCP4:127.0.0.1:" + std::to_string(source.port) +
                               ",readbytes=" + std::to_string(kTransferBytes) + " OPEN:/dev/null,wronly";
  const auto ours = [&] {
    if (ComponentReceive(source.port, lines)) return true;
    state.SkipWithError("the TCPClient receive failed");
    return false;
  };
  const auto peer = [&] {
    bool done = false;
    if (lines) {
      const int fd = velquor::bench::ConnectPlain(source.port);
      done = fd >= 0 && velquor::bench::CountLinesPlain(fd, kLines) == kLines;
      if (fd >= 0) close(fd);
    } else {
      done = std::system(receiver.c_str()) == 0;
    }
    if (!done) state.SkipWithError("the peer failed");
    return done;
  };
  for (auto _ : state) {
    if (!velquor::bench::RunInterleaved(state, velquor::bench::kPairedRounds, ours, peer)) break;
  }
  SocatStop(&source);
}

BENCHMARK(Ours_Transfer_1GiB)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Ours_Transfer_1GiB_DefaultQueue)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Peer_Transfer_1GiB)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Ours_Lines)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Peer_Lines)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Component)->Arg(0)->Arg(1)->ArgName("lines")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& r) {
    auto ratio = [&r](const char* ours, const char* peer, const char* label, const char* peerName) {
      if (const auto pair = r.PairRatio(ours, peer)) velquor::bench::PrintRatio(28, label, *pair, peerName);
    };
    ratio("Ours_Transfer_1GiB/iterations:1/repeats:3/real_time", "Peer_Transfer_1GiB/iterations:1/repeats:3/real_time",
          "1 GiB transfer (64 KiB queue)", "socat receiver");
    ratio("Ours_Transfer_1GiB_DefaultQueue/iterations:1/repeats:3/real_time",
          "Peer_Transfer_1GiB/iterations:1/repeats:3/real_time", "1 GiB transfer (default)", "socat receiver");
    ratio("Ours_Lines/iterations:1/repeats:3/real_time", "Peer_Lines/iterations:1/repeats:3/real_time",
          "DataIn events/s", "poll+recv+memchr");
    r.ForEachPaired([](const std::string& x, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(28, x + " (C interface, fresh object, defaults)", ratio,
                                 x.find("lines:1") != std::string::npos ? "poll+recv+memchr" : "socat receiver");
    });
  });
}

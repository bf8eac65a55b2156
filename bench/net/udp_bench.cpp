// Datagrams received per second on loopback, the UDP level against plain
// peers in the same run:
//   Drain_64B, Drain_8KiB: a socket holding N queued datagrams is drained,
//     the library's receive loop (DataIn per datagram) against a bare
//     non-blocking recvfrom() loop;
//   Stream_8KiB: a sender thread sends 8 KiB datagrams for a second, the
//     library receiving, against iperf3 -u (its server's count of datagrams
//     received over its own one-second test); Component_Stream_8KiB: the
//     same receive through the UDP component's C interface, a fresh object
//     with its default settings, DataIn events counted;
//     Component_Stream_8KiB_SystemBuffer: the component again with the engine
//     row's receive buffer, to tell the default InBufferSize (65536) from the
//     component's own cost.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "bench_ratio.h"
#include "net/datagram/udp_port.h"
#include "velquor.h"

namespace {

constexpr int kQueueBytes = 64 << 20;  // receive buffer of the drained socket

class CountingPort : public velquor::CUDPPort {
 public:
  int FireDataIn(char*, int length, const char*, int) override {
    ++datagrams;
    bytes += length;
    return 0;
  }
  int64_t datagrams = 0;
  int64_t bytes = 0;
};

std::string SystemReceiveBuffer() {
  FILE* f = std::fopen("/proc/sys/net/core/rmem_default", "r");
  long n = 212992;
  if (f != nullptr) {
    if (std::fscanf(f, "%ld", &n) != 1) n = 212992;
    std::fclose(f);
  }
  return std::to_string(n);
}

int Port(int fd) {
  sockaddr_in a{};
  socklen_t n = sizeof(a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  return ntohs(a.sin_port);
}

void Fill(int port, int count, int size) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string d(static_cast<size_t>(size), 'd');
  for (int i = 0; i < count; ++i) sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
  close(fd);
}

void BigQueue(int fd) {
  if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &kQueueBytes, sizeof(kQueueBytes)) != 0) {
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kQueueBytes, sizeof(kQueueBytes));
  }
}

void OursDrain(benchmark::State& state, int size, int count) {
  CountingPort p;
  const char* r = nullptr;
  p.Configure(("MaxPacketSize=" + std::to_string(size)).c_str(), r);
  p.SetLocalHost("127.0.0.1");
  if (p.SetActive(true) != 0) {
    state.SkipWithError("activation failed");
    return;
  }
  BigQueue(p.socketHandle);
  int64_t total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    p.datagrams = 0;
    Fill(p.GetLocalPort(), count, size);
    state.ResumeTiming();
    p.Wait(0, nullptr);  // one step drains the whole queue
    total += p.datagrams;
  }
  state.SetItemsProcessed(total);
}

void PeerDrain(benchmark::State& state, int size, int count) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  fcntl(fd, F_SETFL, O_NONBLOCK);
  BigQueue(fd);
  std::string buffer(static_cast<size_t>(size), 0);
  int64_t total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Fill(Port(fd), count, size);
    state.ResumeTiming();
    for (;;) {
      sockaddr_storage from{};
      socklen_t n = sizeof(from);
      if (recvfrom(fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &n) < 0) break;
      ++total;
    }
  }
  close(fd);
  state.SetItemsProcessed(total);
}

void Ours_Drain_64B(benchmark::State& s) { OursDrain(s, 64, 50000); }
void Peer_Drain_64B(benchmark::State& s) { PeerDrain(s, 64, 50000); }
void Ours_Drain_8KiB(benchmark::State& s) { OursDrain(s, 8192, 4000); }
void Peer_Drain_8KiB(benchmark::State& s) { PeerDrain(s, 8192, 4000); }

// A sender thread sends 8 KiB datagrams to the port at full speed for one
// second while `step` receives; the seconds it ran.
double SendForASecond(int port, const std::function<void()>& step) {
  std::atomic<bool> stop{false};
  std::thread sender([&] {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string d(8192, 's');
    while (!stop.load(std::memory_order_relaxed)) {
      sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    }
    close(fd);
  });
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) step();
  stop = true;
  sender.join();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int CountSink(void* context, int event, int, void**, int*) {
  if (event == VELQUOR_UDP_EVENT_DATAIN) ++*static_cast<int64_t*>(context);
  return 0;
}

// The stream as a user of the UDP component receives it: a fresh object
// with its default settings, bound to 127.0.0.1, DoEvents for a second.
void ComponentStream(benchmark::State& state, const char* setting) {
  int64_t total = 0;
  double seconds = 0;
  for (auto _ : state) {
    int64_t datagrams = 0;
    void* udp = Velquor_UDP_Create(CountSink, &datagrams, 0);
    Velquor_UDP_Set(udp, VELQUOR_UDP_PROP_LOCALHOST, 0, "127.0.0.1", 0);
    void* args[2] = {nullptr, nullptr};
    int lens[2] = {0, 0};
    if (setting != nullptr) {
      args[0] = const_cast<char*>(setting);
      Velquor_UDP_Do(udp, VELQUOR_UDP_METHOD_CONFIG, 1, args, lens, nullptr);
      args[0] = nullptr;
    }
    if (Velquor_UDP_Do(udp, VELQUOR_UDP_METHOD_ACTIVATE, 0, args, lens, nullptr) != 0) {
      state.SkipWithError(Velquor_UDP_GetLastError(udp));
      Velquor_UDP_Destroy(udp);
      return;
    }
    const int port = static_cast<int>(
        reinterpret_cast<intptr_t>(Velquor_UDP_Get(udp, VELQUOR_UDP_PROP_LOCALPORT, 0, nullptr, nullptr)));
    seconds += SendForASecond(port, [&] { Velquor_UDP_Do(udp, VELQUOR_UDP_METHOD_DOEVENTS, 0, args, lens, nullptr); });
    Velquor_UDP_Destroy(udp);
    total += datagrams;
  }
  state.counters["items_per_second"] = benchmark::Counter(static_cast<double>(total) / seconds);
}

void Component_Stream_8KiB(benchmark::State& state) { ComponentStream(state, nullptr); }

// The same with the engine row's receive buffer (the system's default): what
// is left between the two rows is the component's own cost.
void Component_Stream_8KiB_SystemBuffer(benchmark::State& state) {
  static const std::string setting = "InBufferSize=" + SystemReceiveBuffer();
  ComponentStream(state, setting.c_str());
}

// A sender thread at full speed for one second; the library receives.
void Ours_Stream_8KiB(benchmark::State& state) {
  CountingPort p;
  const char* r = nullptr;
  p.Configure("MaxPacketSize=8192", r);
  // The receive buffer iperf3 gets: the system's default.
  p.Configure(("InBufferSize=" + SystemReceiveBuffer()).c_str(), r);
  p.SetLocalHost("127.0.0.1");
  if (p.SetActive(true) != 0) {
    state.SkipWithError("activation failed");
    return;
  }
  int64_t total = 0;
  double seconds = 0;
  for (auto _ : state) {
    p.datagrams = 0;
    seconds += SendForASecond(p.GetLocalPort(), [&] { p.Wait(1, nullptr); });
    total += p.datagrams;
  }
  state.counters["items_per_second"] = benchmark::Counter(static_cast<double>(total) / seconds);
}

// iperf3 -u on loopback: the server's datagrams received per second.
void Peer_Stream_8KiB(benchmark::State& state) {
  if (access("/usr/bin/iperf3", X_OK) != 0) {
    state.SkipWithError("iperf3 is not installed");
    return;
  }
  double rate = 0;
  int runs = 0;
  for (auto _ : state) {
    const int port = 35201;
    pid_t server = fork();
    if (server == 0) {
      execl("/usr/bin/iperf3", "iperf3", "-s", "-1", "-B", "127.0.0.1", "-p", "35201", "-J", "--logfile",
            "/dev/null", static_cast<char*>(nullptr));
      _exit(127);
    }
    usleep(300000);
    const std::string command = "iperf3 -u -c 127.0.0.1 -p " + std::to_string(port) +
                                " -b 0 -l 8192 -t 1 -J 2>/dev/null | python3 -c \"import json,sys; s=json.load(sys.stdin)"
                                "['end']['sum']; print((s['packets']-s['lost_packets'])/s['seconds'])\"";
    FILE* out = popen(command.c_str(), "r");
    double r = 0;
    if (out != nullptr) {
      if (std::fscanf(out, "%lf", &r) == 1) {
        rate += r;
        ++runs;
      }
      pclose(out);
    }
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
  }
  state.counters["items_per_second"] = benchmark::Counter(runs > 0 ? rate / runs : 0);
}

}  // namespace

BENCHMARK(Ours_Drain_64B)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Peer_Drain_64B)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Ours_Drain_8KiB)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Peer_Drain_8KiB)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Ours_Stream_8KiB)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Peer_Stream_8KiB)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Component_Stream_8KiB)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Component_Stream_8KiB_SystemBuffer)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& r) {
    r.ForEachOursPeer([](const std::string& x, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(14, x, ratio, x.rfind("Stream", 0) == 0 ? "iperf3 -u" : "recvfrom loop");
    });
    const auto ratio = r.PairRatio("Component_Stream_8KiB/iterations:1/repeats:3/real_time",
                                   "Peer_Stream_8KiB/iterations:1/repeats:3/real_time");
    if (ratio) velquor::bench::PrintRatio(14, "Stream_8KiB (C interface, fresh object, defaults)", *ratio, "iperf3 -u");
  });
}

// Syslog intake against rsyslog in one run: the same stream of 1,000,000
// octet-counted RFC 5424 messages (with structured data) cut into messages
// and parsed. Ours: the per-peer reassembly and the parse of every message,
// fed in 64 KiB pieces as a socket delivers them. Peer: rsyslogd (imptcp,
// its RFC 5424 parser, a ruleset that drops every message but the last,
// which it writes to a file) fed over loopback TCP; the time runs from the
// first byte sent until the last message is in the file. Component: the
// SysLog component through the C interface, a fresh object with its default
// settings listening over TCP (UseTCP), fed over loopback by a thread in
// 64 KiB writes, timed from the first byte sent until its PacketIn event has
// delivered every message; against rsyslogd in alternating rounds.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "bench_ratio.h"
#include "messaging/syslog/syslog_frames.h"
#include "messaging/syslog/syslog_message.h"
#include "velquor.h"

namespace {

constexpr int kMessages = 1000000;
constexpr int kPiece = 65536;

const std::string& Stream() {
  static const std::string stream = [] {
    std::string s;
    s.reserve(static_cast<size_t>(kMessages) * 150);
    for (int i = 0; i < kMessages; ++i) {
      const std::string m = "<134>1 2024-03-05T14:07:09.123456+01:00 host.example.org app " + std::to_string(i % 5000) +
                            " ID47 [meta@32473 seq=\"" + std::to_string(i) + "\" zone=\"a\\\"b\"] " +
                            (i == kMessages - 1 ? std::string("LAST") : "message text of an ordinary log line");
      s += std::to_string(m.size()) + " " + m;
    }
    return s;
  }();
  return stream;
}

struct Parser : velquor::SyslogFrameSink {
  velquor::SyslogReceived received;
  long messages = 0;
  int OnFrame(const char* message, int length, const char*, int) override {
    if (velquor::ParseSyslogPacket(message, length, received) == 0 && received.conforms) ++messages;
    return 0;
  }
  void OnFramingError(int, const char*) override {}
};

void Ours_Rfc5424Intake(benchmark::State& state) {
  const std::string& s = Stream();
  for (auto _ : state) {
    velquor::SyslogFrameReassembler frames;
    Parser parser;
    for (size_t at = 0; at < s.size(); at += kPiece) {
      const int n = static_cast<int>(s.size() - at < kPiece ? s.size() - at : kPiece);
      frames.OnPeerData(s.data() + at, n, "127.0.0.1", 40000, parser);
    }
    if (parser.messages != kMessages) state.SkipWithError("not every message was parsed as conforming");
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes the stream to a connection in 64 KiB pieces; false when a write
// failed.
bool WriteStream(int fd) {
  const std::string& s = Stream();
  for (size_t at = 0; at < s.size();) {
    const ssize_t n = write(fd, s.data() + at, s.size() - at < kPiece ? s.size() - at : kPiece);
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

// A connection to 127.0.0.1:port, tried for up to 4 s; -1 when none came.
int ConnectWithin4s(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  for (int tries = 0; tries < 200; ++tries) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0) return fd;
    close(fd);
    usleep(20000);
  }
  return -1;
}

// One rsyslogd intake: the seconds from the first byte sent until the last
// message was in its file, or -1 when it failed.
double RsyslogSeconds() {
  char dir[] = "/tmp/velquor-rsyslog-bench-XXXXXX";
  if (mkdtemp(dir) == nullptr) return -1;
  // A port of the system's choice, handed to rsyslogd.
  int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(a);
  bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  getsockname(probe, reinterpret_cast<sockaddr*>(&a), &len);
  const int port = ntohs(a.sin_port);
  close(probe);
  const std::string d = dir;
  std::ofstream(d + "/rsyslog.conf")
      << "global(workDirectory=\"" << d << "\" maxMessageSize=\"8k\")\n"
      << "module(load=\"imptcp\")\n"
      << "input(type=\"imptcp\" address=\"127.0.0.1\" port=\"" << port << "\" ruleset=\"r\")\n"
      << "template(name=\"m\" type=\"string\" string=\"%msg%\\n\")\n"
      << "ruleset(name=\"r\") {\n  if $msg == \"LAST\" then action(type=\"omfile\" file=\"" << d
      << "/last.log\" template=\"m\")\n  stop\n}\n";
  const std::string conf = d + "/rsyslog.conf", pid = d + "/pid";
  const pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (freopen("/dev/null", "w", stderr) == nullptr) _exit(126);
    execl("/usr/sbin/rsyslogd", "rsyslogd", "-n", "-f", conf.c_str(), "-i", pid.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const int fd = ConnectWithin4s(port);
  double seconds = -1;
  if (fd >= 0) {
    const auto start = std::chrono::steady_clock::now();
    bool done = WriteStream(fd);
    // Bounded: at most 60 s for rsyslogd to take the rest.
    for (int tries = 0; done && tries < 60000; ++tries) {
      if (ReadFile(d + "/last.log").find("LAST") != std::string::npos) {
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        break;
      }
      usleep(1000);
    }
    close(fd);
  }
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  std::system(("rm -rf " + d).c_str());
  return seconds;
}

void Peer_Rfc5424Intake(benchmark::State& state) {
  if (access("/usr/sbin/rsyslogd", X_OK) != 0) {
    state.SkipWithError("rsyslogd is not installed");
    return;
  }
  for (auto _ : state) {
    const double seconds = RsyslogSeconds();
    if (seconds < 0) return state.SkipWithError("rsyslogd did not take the stream");
    state.SetIterationTime(seconds);
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}

int CountPackets(void* context, int event, int, void**, int*) {
  if (event == VELQUOR_SYSLOG_EVENT_PACKETIN) ++*static_cast<long*>(context);
  return 0;
}

// One intake by a fresh SysLog component listening over TCP: the seconds
// from the first byte sent until every message came as a PacketIn event, or
// -1 when it failed (at most 60 s).
double ComponentSeconds() {
  long packets = 0;
  void* syslog = Velquor_SysLog_Create(CountPackets, &packets, 0);
  Velquor_SysLog_Set(syslog, VELQUOR_SYSLOG_PROP_USETCP, 0, reinterpret_cast<void*>(intptr_t{1}), 0);
  Velquor_SysLog_Set(syslog, VELQUOR_SYSLOG_PROP_LOCALHOST, 0, "127.0.0.1", 0);
  Velquor_SysLog_Set(syslog, VELQUOR_SYSLOG_PROP_LOCALPORT, 0, nullptr, 0);
  const auto run = [&](int method) { return Velquor_SysLog_Do(syslog, method, 0, nullptr, nullptr, nullptr); };
  double seconds = -1;
  if (run(VELQUOR_SYSLOG_METHOD_ACTIVATE) == 0) {
    const int port = static_cast<int>(
        reinterpret_cast<intptr_t>(Velquor_SysLog_Get(syslog, VELQUOR_SYSLOG_PROP_LOCALPORT, 0, nullptr, nullptr)));
    const auto start = std::chrono::steady_clock::now();
    std::thread writer([port] {
      const int fd = ConnectWithin4s(port);
      if (fd >= 0) {
        WriteStream(fd);
        close(fd);
      }
    });
    const auto limit = start + std::chrono::seconds(60);
    while (packets < kMessages && std::chrono::steady_clock::now() < limit) run(VELQUOR_SYSLOG_METHOD_DOEVENTS);
    if (packets == kMessages) seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    writer.join();
  }
  Velquor_SysLog_Destroy(syslog);
  return seconds;
}

void Component(benchmark::State& state) {
  if (access("/usr/sbin/rsyslogd", X_OK) != 0) return state.SkipWithError("rsyslogd is not installed");
  for (auto _ : state) {
    if (!velquor::bench::RunInterleavedSelfTimed(state, velquor::bench::kPairedRounds, ComponentSeconds, RsyslogSeconds,
                                                 "the component or rsyslogd did not take the stream")) {
      break;
    }
  }
}

BENCHMARK(Ours_Rfc5424Intake)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Peer_Rfc5424Intake)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(Component)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& r) {
    // The run names carry the fixed iteration count and the peer's manual time.
    if (const auto ratio = r.PairRatio("Ours_Rfc5424Intake/iterations:3", "Peer_Rfc5424Intake/iterations:3/manual_time")) {
      velquor::bench::PrintRatio(14, "Rfc5424Intake", *ratio, "rsyslogd imptcp");
    }
    r.ForEachPaired([](const std::string&, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(14, "Rfc5424Intake (C interface, fresh object, defaults)", ratio, "rsyslogd imptcp");
    });
  });
}

// rcp copies of a 64 MiB file of pseudo-random bytes both ways through rshd
// (rsh-redone-server under openbsd-inetd on 127.0.0.1:514, in a mount
// namespace whose /root is a scratch folder with its .rhosts): the
// library's engine against rsh-client's rcp program in the same run. Each
// copy includes rshd's start and the remote rcp, for both sides. Needs root
// (reserved ports) and port 514 free on 127.0.0.1, which rsh-client's rcp
// always dials. Component: both copies through the RCP component's C
// interface, a fresh object with its default settings apart from the
// protocol (rsh), host, port, user and files, against rcp in alternating
// rounds.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "velquor.h"
#include "web/component_host.h"

#include "bench_ratio.h"
#include "transfer/rcp/rcp_client_engine.h"
#include "../tests/loopback_ports.h"

namespace {

constexpr int64_t kFileSize = int64_t{64} << 20;
constexpr int kShellPort = 514;

struct Server {
  std::string dir;
  pid_t pid = -1;
  bool up = false;
  Server() {
    char pattern[] = "/tmp/vqrcpbench.XXXXXX";
    if (getuid() != 0 || mkdtemp(pattern) == nullptr || access("/usr/sbin/in.rshd", X_OK) != 0 ||
        access("/usr/sbin/inetd", X_OK) != 0 || velquor::loopback::Accepts(kShellPort)) {
      return;
    }
    dir = pattern;
    mkdir((dir + "/home").c_str(), 0700);
    std::ofstream(dir + "/home/.rhosts") << "127.0.0.1 root\nlocalhost root\n";
    chmod((dir + "/home/.rhosts").c_str(), 0600);
    std::ofstream(dir + "/inetd.conf") << "127.0.0.1:514 stream tcp nowait root /usr/sbin/in.rshd in.rshd\n";
    std::mt19937_64 random(7);
    std::vector<uint64_t> block(1 << 17);
    std::ofstream source(dir + "/source.bin", std::ios::binary);
    for (int64_t written = 0; written < kFileSize; written += static_cast<int64_t>(block.size() * 8)) {
      for (uint64_t& v : block) v = random();
      source.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
    }
    source.close();
    pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      freopen("/dev/null", "w", stdout);
      freopen("/dev/null", "w", stderr);
      const std::string script =
          "mount --bind '" + dir + "/home' /root && exec /usr/sbin/inetd -d '" + dir + "/inetd.conf'";
      execl("/usr/bin/unshare", "unshare", "-m", "/bin/sh", "-c", script.c_str(), nullptr);
      _exit(127);
    }
    up = velquor::loopback::WaitUntilAccepts(kShellPort, 5000);
  }
  ~Server() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    if (!dir.empty()) std::system(("rm -rf " + dir).c_str());
  }
};

Server& TheServer() {
  static Server server;
  return server;
}

void Prepare(velquor::rcp::RcpClientEngine& rcp) {
  rcp.ResetComponent();
  rcp.Protocol = 1;
  rcp.SetRemoteHost("127.0.0.1");
  rcp.SetRemotePort(kShellPort);
  rcp.SetUser("root");
}

void Run(benchmark::State& state, int action, const std::string& local, const std::string& remote) {
  Server& server = TheServer();
  if (!server.up) return state.SkipWithError("rshd on 127.0.0.1:514 did not start (root, port 514 free?)");
  velquor::rcp::RcpClientEngine rcp;
  Prepare(rcp);
  rcp.LocalFile.SetFileName((server.dir + local).c_str());
  rcp.RemoteFile.Assign((server.dir + remote).c_str());
  for (auto _ : state) {
    if (rcp.PerformAction(action) != 0) return state.SkipWithError(rcp.lastErrorText.CStr());
  }
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

// One copy by rsh-client's rcp; false when it failed.
bool PeerCopy(const std::string& from, const std::string& to) {
  const pid_t child = fork();
  if (child == 0) {
    execl("/usr/bin/rcp", "rcp", from.c_str(), to.c_str(), nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void RunPeer(benchmark::State& state, const std::string& from, const std::string& to) {
  Server& server = TheServer();
  if (!server.up) return state.SkipWithError("rshd on 127.0.0.1:514 did not start (root, port 514 free?)");
  if (access("/usr/bin/rcp", X_OK) != 0) return state.SkipWithError("rsh-client's rcp is not installed");
  for (auto _ : state) {
    if (!PeerCopy(from, to)) return state.SkipWithError("rcp failed");
  }
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

// A copy as a user of the RCP component makes it: a fresh object, rsh to
// 127.0.0.1:514 as root, GetFile or PutFile.
bool ComponentCopy(benchmark::State& state, bool upload, const std::string& local, const std::string& remote) {
  velquor::peer_test::ComponentHost rcp(VELQUOR_COMPONENT_FUNCTIONS(RCP, VELQUOR_RCP_METHOD_CONFIG), nullptr, nullptr);
  rcp.SetInt(VELQUOR_RCP_PROP_PROTOCOL, 1);
  rcp.SetText(VELQUOR_RCP_PROP_REMOTEHOST, "127.0.0.1");
  rcp.SetInt(VELQUOR_RCP_PROP_REMOTEPORT, kShellPort);
  rcp.SetText(VELQUOR_RCP_PROP_USER, "root");
  rcp.SetText(VELQUOR_RCP_PROP_LOCALFILE, local);
  rcp.SetText(VELQUOR_RCP_PROP_REMOTEFILE, remote);
  const int rc = rcp.Do(upload ? VELQUOR_RCP_METHOD_PUTFILE : VELQUOR_RCP_METHOD_GETFILE);
  if (rc != 0) state.SkipWithError(rcp.LastError().c_str());
  return rc == 0;
}

// Range 0: download, 1: upload.
void Component(benchmark::State& state) {
  Server& server = TheServer();
  if (!server.up) return state.SkipWithError("rshd on 127.0.0.1:514 did not start (root, port 514 free?)");
  if (access("/usr/bin/rcp", X_OK) != 0) return state.SkipWithError("rsh-client's rcp is not installed");
  const bool upload = state.range(0) != 0;
  const std::string& dir = server.dir;
  const std::string remote = "root@127.0.0.1:" + dir;
  const auto ours = [&] {
    return upload ? ComponentCopy(state, true, dir + "/source.bin", dir + "/ours-up.bin")
                  : ComponentCopy(state, false, dir + "/ours-down.bin", dir + "/source.bin");
  };
  const auto peer = [&] {
    const bool done = upload ? PeerCopy(dir + "/source.bin", remote + "/peer-up.bin")
                             : PeerCopy(remote + "/source.bin", dir + "/peer-down.bin");
    if (!done) state.SkipWithError("rcp failed");
    return done;
  };
  for (auto _ : state) {
    if (!velquor::bench::RunInterleaved(state, velquor::bench::kPairedRounds, ours, peer)) break;
  }
  state.SetBytesProcessed(state.iterations() * 3 * kFileSize);
}

void Ours_Download(benchmark::State& state) {
  Run(state, velquor::rcp::kActionDownload, "/ours-down.bin", "/source.bin");
}
void Peer_Download(benchmark::State& state) {
  const std::string dir = TheServer().dir;
  RunPeer(state, "root@127.0.0.1:" + dir + "/source.bin", dir + "/peer-down.bin");
}
void Ours_Upload(benchmark::State& state) { Run(state, velquor::rcp::kActionUpload, "/source.bin", "/ours-up.bin"); }
void Peer_Upload(benchmark::State& state) {
  const std::string dir = TheServer().dir;
  RunPeer(state, dir + "/source.bin", "root@127.0.0.1:" + dir + "/peer-up.bin");
}

BENCHMARK(Ours_Download)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(Peer_Download)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(Ours_Upload)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(Peer_Upload)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(Component)->Arg(0)->Arg(1)->ArgName("upload")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& r) {
    r.ForEachOursPeer([](const std::string& x, const velquor::bench::Ratio& ratio) { velquor::bench::PrintRatio(10, x, ratio, "rsh-client rcp"); });
    r.ForEachPaired([](const std::string& x, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(10, x + " (C interface, fresh object, defaults)", ratio, "rsh-client rcp");
    });
  });
}

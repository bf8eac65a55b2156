// Peers of the syslog tests: rsyslogd and syslog-ng started with a
// configuration of the test's own in a scratch folder (they die with the
// test process), logger runs, free loopback ports, and a pump of the engine
// until a condition holds.
#pragma once

#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "peer_process.h"

namespace velquor::syslog_test {

inline bool Executable(const char* path) { return access(path, X_OK) == 0; }

// A port that was free on 127.0.0.1 a moment ago.
inline int FreePort(int type) {
  const int fd = socket(AF_INET, type, 0);
  if (fd < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(a);
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
    port = ntohs(a.sin_port);
  }
  close(fd);
  return port;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs until done() or the time is up; pump() does one step.
inline bool PumpUntil(const std::function<void()>& pump, const std::function<bool()>& done, int millis = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    pump();
  }
  return true;
}

// A daemon in the foreground on a configuration file of the test's own in a
// scratch folder, where "@DIR@" in the configuration and in the prepare
// command (a shell command run first in the folder) stands for that folder.
// Its stderr goes to the file "stderr" there; it dies with the test process.
class FolderDaemon {
 public:
  FolderDaemon(const FolderDaemon&) = delete;
  FolderDaemon& operator=(const FolderDaemon&) = delete;
  ~FolderDaemon() {
    process_.Stop();
    if (!dir_.empty()) std::system(("rm -rf " + dir_).c_str());
  }
  bool Running() { return process_.Running(); }
  // Why the daemon is not up: its exit status and standard error.
  std::string Why() { return process_.Why(); }
  std::string File(const char* name) const { return ReadFile(dir_ + "/" + name); }
  const std::string& Dir() const { return dir_; }

 protected:
  FolderDaemon() = default;
  // Writes the configuration as file confName; false when a step failed.
  bool Prepare(const char* confName, std::string config, std::string prepare) {
    char dir[] = "/tmp/velquor-syslogd-XXXXXX";
    if (mkdtemp(dir) == nullptr) return false;
    dir_ = dir;
    for (std::size_t at; (at = config.find("@DIR@")) != std::string::npos;) config.replace(at, 5, dir_);
    for (std::size_t at; (at = prepare.find("@DIR@")) != std::string::npos;) prepare.replace(at, 5, dir_);
    if (!prepare.empty() && std::system((prepare + " >/dev/null 2>&1").c_str()) != 0) return false;
    std::ofstream(dir_ + "/" + confName) << config;
    return true;
  }
  // Runs binary with args (argv[0] first); libraries, when not empty,
  // becomes LD_LIBRARY_PATH.
  void Start(const std::string& binary, const std::vector<std::string>& args, const std::string& libraries = "") {
    std::vector<std::string> argv = args;
    argv[0] = binary;
    std::vector<std::string> environment;
    if (!libraries.empty()) environment.push_back("LD_LIBRARY_PATH=" + libraries);
    process_.Start(argv, dir_ + "/stderr", environment);
  }

 private:
  std::string dir_;
  peer_test::PeerProcess process_;
};

// rsyslogd on the test's configuration.
class Rsyslog : public FolderDaemon {
 public:
  static bool Available() { return Executable("/usr/sbin/rsyslogd"); }
  explicit Rsyslog(std::string config, std::string prepare = "") {
    if (!Prepare("rsyslog.conf", std::move(config), std::move(prepare))) return;
    Start("/usr/sbin/rsyslogd", {"rsyslogd", "-n", "-f", Dir() + "/rsyslog.conf", "-i", Dir() + "/rsyslog.pid"});
  }
};

// syslog-ng (unpacked by scripts/install-deps.sh, as its package conflicts
// with rsyslog's) on the test's configuration and its own module path, with
// persist file, pid file and control socket in the folder.
class SyslogNg : public FolderDaemon {
 public:
  static constexpr const char* kRoot = "/opt/velquor-peers/syslog-ng";
  static bool Available() { return Executable((std::string(kRoot) + "/usr/sbin/syslog-ng").c_str()); }
  explicit SyslogNg(std::string config, std::string prepare = "") {
    if (!Prepare("syslog-ng.conf", std::move(config), std::move(prepare))) return;
    const std::string root = kRoot;
    Start(root + "/usr/sbin/syslog-ng",
          {"syslog-ng", "-F", "-e", "--no-caps", "--module-path=" + root + "/usr/lib/syslog-ng/3.38", "-f",
           Dir() + "/syslog-ng.conf", "-R", Dir() + "/persist", "-p", Dir() + "/pid", "-c", Dir() + "/ctl"},
          root + "/usr/lib/syslog-ng");
  }
};

// logger with the arguments; its exit status.
inline int Logger(const std::string& args) {
  return std::system(("timeout 10 /usr/bin/logger " + args + " >/dev/null 2>&1").c_str());
}

}  // namespace velquor::syslog_test

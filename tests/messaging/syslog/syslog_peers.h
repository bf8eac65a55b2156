// Peers of the syslog tests: rsyslogd started with a configuration of the
// test's own in a scratch folder (it dies with the test process), logger
// runs, free loopback ports, and a pump of the engine until a condition holds.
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

// rsyslogd in the foreground on a configuration whose "@DIR@" stands for its
// scratch folder.
class Rsyslog {
 public:
  static bool Available() { return Executable("/usr/sbin/rsyslogd"); }

  // prepare: a shell command run first in the folder (@DIR@ replaced too).
  explicit Rsyslog(std::string config, std::string prepare = "") {
    char dir[] = "/tmp/velquor-rsyslog-XXXXXX";
    if (mkdtemp(dir) == nullptr) return;
    dir_ = dir;
    for (std::size_t at; (at = config.find("@DIR@")) != std::string::npos;) config.replace(at, 5, dir_);
    for (std::size_t at; (at = prepare.find("@DIR@")) != std::string::npos;) prepare.replace(at, 5, dir_);
    if (!prepare.empty() && std::system((prepare + " >/dev/null 2>&1").c_str()) != 0) return;
    std::ofstream(dir_ + "/rsyslog.conf") << config;
    const std::string conf = dir_ + "/rsyslog.conf", pid = dir_ + "/rsyslog.pid", err = dir_ + "/stderr";
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (freopen(err.c_str(), "w", stderr) == nullptr) _exit(126);
      execl("/usr/sbin/rsyslogd", "rsyslogd", "-n", "-f", conf.c_str(), "-i", pid.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Rsyslog() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (!dir_.empty()) std::system(("rm -rf " + dir_).c_str());
  }
  bool Running() {
    if (pid_ <= 0) return false;
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
    return pid_ > 0;
  }
  std::string File(const char* name) const { return ReadFile(dir_ + "/" + name); }
  const std::string& Dir() const { return dir_; }

 private:
  std::string dir_;
  pid_t pid_ = -1;
};

// logger with the arguments; its exit status.
inline int Logger(const std::string& args) {
  return std::system(("timeout 10 /usr/bin/logger " + args + " >/dev/null 2>&1").c_str());
}

}  // namespace velquor::syslog_test

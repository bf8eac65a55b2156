// A peer program that a test starts for itself: a child in a process group
// of its own, its standard output and error in a file, that dies with the
// test process. Every wait is bounded: the readiness waits probe the peer
// (a number it prints, a port that listens or accepts) and end at once
// when it exits; the stop ends the whole group (SIGTERM, then SIGKILL after
// a bound), so no peer holds a test until its timeout. Why() says what the
// peer gave when it did not come up: its exit status and the end of its
// output, and the end of its own log when it keeps one. RemoveFolder takes
// a peer's scratch folder away in this process, so no teardown waits on a
// command. Header-only and free of test helpers, for the benchmarks too.
#pragma once

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "loopback_ports.h"

namespace velquor::peer_test {

// How long a peer may take to come up: long enough for a machine whose
// every core is busy (a peer that fails exits and ends the wait sooner).
constexpr int kPeerStartMillis = 30000;
// How long a stopped peer may take to end before its group is killed.
constexpr int kPeerStopMillis = 3000;

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Removes a folder and everything under it (a symbolic link itself, not
// what it names), going on past an entry it cannot remove.
inline void RemoveFolder(const std::string& path) {
  if (path.empty()) return;
  nftw(
      path.c_str(),
      [](const char* entry, const struct stat*, int, struct FTW*) {
        remove(entry);
        return 0;
      },
      16, FTW_DEPTH | FTW_PHYS);
}

// Waits up to limitMs for a child process to end, reaping it (its wait
// status into status); true when it did.
inline bool ReapWithin(pid_t pid, int limitMs, int* status = nullptr) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  for (;;) {
    const pid_t done = waitpid(pid, status, WNOHANG);
    if (done == pid || (done < 0 && errno == ECHILD)) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}
// Ends a child that a fixture runs with pipes of its own rather than as a
// PeerProcess: SIGTERM, then SIGKILL once limitMs have passed, and no more
// than limitMs again for it to be gone.
inline void EndChild(pid_t pid, int limitMs = kPeerStopMillis) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  if (ReapWithin(pid, limitMs)) return;
  kill(pid, SIGKILL);
  ReapWithin(pid, limitMs);
}

// The last limit bytes of text, from a line start where there is one.
inline std::string TailOf(const std::string& text, size_t limit = 1500) {
  if (text.size() <= limit) return text;
  const size_t from = text.size() - limit;
  const size_t line = text.find('\n', from);
  return "..." + text.substr(line != std::string::npos && line + 1 < text.size() ? line + 1 : from);
}

class PeerProcess {
 public:
  PeerProcess() = default;
  // Runs a shell command line (redirections and all) with its output in
  // outputPath.
  PeerProcess(const std::string& command, const std::string& outputPath) { StartShell(command, outputPath); }
  ~PeerProcess() { Stop(); }
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  // Runs argv (argv[0] a path) with the "NAME=value" environment entries
  // added or replacing those of the test; false when it cannot be run.
  bool Start(const std::vector<std::string>& argv, const std::string& outputPath,
             const std::vector<std::string>& environment = {}) {
    if (argv.empty() || access(argv[0].c_str(), X_OK) != 0) {
      status_ = argv.empty() ? "no program" : argv[0] + " cannot be run";
      return false;
    }
    return Spawn(argv, outputPath, environment);
  }
  bool StartShell(const std::string& command, const std::string& outputPath) {
    return Spawn({"/bin/sh", "-c", "exec " + command}, outputPath, {});
  }

  bool Started() const { return started_; }
  pid_t pid() const { return pid_; }
  // True while the process has not ended.
  bool Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) Reaped(status);
    return pid_ > 0;
  }
  // Waits up to limitMs for the process to end by itself; true when it did.
  bool WaitForExit(int limitMs) {
    if (pid_ <= 0) return true;
    int status = -1;  // stays so when another wait took it: no status to tell
    if (!ReapWithin(pid_, limitMs, &status)) return false;
    Reaped(status);
    return true;
  }
  // Waits up to limitMs until ready() holds (true), ending early, false,
  // when the process exits.
  template <class Ready>
  bool WaitUntil(Ready ready, int limitMs = kPeerStartMillis) {
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::milliseconds(limitMs);
    for (;;) {
      if (ready()) return true;
      if (!Running()) return ready();
      if (std::chrono::steady_clock::now() >= end) {
        waitedOut_ = limitMs;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // Until every port accepts a connection on 127.0.0.1 and is this peer's:
  // a port picked free may have been taken by another program since, whose
  // answers would be taken for the peer's.
  bool WaitUntilAccepts(std::initializer_list<int> ports, int limitMs = kPeerStartMillis) {
    return WaitUntil(
        [&] {
          for (int port : ports) {
            if (!loopback::Accepts(port) || !Listens(port)) return false;
          }
          return true;
        },
        limitMs);
  }
  // True when a process of the peer holds a socket that listens on the TCP
  // port, or one bound to the UDP port.
  bool Listens(int port) const { return Holds(loopback::ListeningSockets(port)); }
  bool BindsUdp(int port) const { return Holds(loopback::UdpSockets(port)); }
  // Until the peer listens on the port, seen in /proc: the probe does not
  // spend a peer that serves one connection.
  bool WaitListening(int port, int limitMs = kPeerStartMillis) {
    return WaitUntil([&] { return Listens(port); }, limitMs);
  }
  // The first number after marker on a complete line of the output, or 0
  // when the process ends or the time runs out first.
  int WaitForNumberAfter(const std::string& marker, int limitMs = kPeerStartMillis) {
    int number = 0;
    WaitUntil(
        [&] {
          const std::string text = Output();
          const size_t at = text.find(marker);
          if (at == std::string::npos || text.find('\n', at) == std::string::npos) return false;
          number = std::atoi(text.c_str() + at + marker.size());
          return true;
        },
        limitMs);
    return number;
  }

  // Ends the peer: SIGTERM to its processes (its group and descendants that
  // left it), up to limitMs for the one started to end, then SIGKILL to
  // every one of them.
  void Stop(int limitMs = kPeerStopMillis) {
    if (pid_ <= 0) return;
    const pid_t group = pid_;
    const std::vector<pid_t> members = Members();
    kill(-group, SIGTERM);
    for (pid_t member : members) kill(member, SIGTERM);
    if (!WaitForExit(limitMs)) {
      kill(-group, SIGKILL);
      WaitForExit(limitMs);
    }
    kill(-group, SIGKILL);
    for (pid_t member : members) {
      if (member != group) kill(member, SIGKILL);
    }
    // One that does not end even when killed (held in the kernel) is left
    // to init rather than waited for.
    pid_ = -1;
  }
  // Ends the process group at once, as a lost link.
  void Kill() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGKILL);
    WaitForExit(kPeerStopMillis);
    pid_ = -1;
  }

  std::string Output() const { return ReadWhole(output_); }
  // The log file the peer writes besides its output (its log_path, its
  // error log), read by LostAPort and Why; the fixture that starts the
  // peer again removes it before.
  void SetLog(const std::string& path) { log_ = path; }
  std::string Log() const { return log_.empty() ? "" : ReadWhole(log_); }
  // True when the peer said, in its output or its log, that an address it
  // was to bind is in use: a port picked free was taken before the peer
  // bound it, and a start on other ports may well succeed.
  bool LostAPort() const { return (Output() + Log()).find("ddress already in use") != std::string::npos; }
  // Why the peer is not up: how it ended (or that it still ran when the
  // wait ran out), the end of its output and the end of its log.
  std::string Why() {
    std::string why;
    if (!started_) {
      why = status_.empty() ? "it could not be started" : status_;
    } else if (Running()) {
      why = waitedOut_ == 0                ? "it runs"
            : waitedOut_ % 1000 == 0       ? "it did not come up within " + std::to_string(waitedOut_ / 1000) + " s"
                                           : "it did not come up within " + std::to_string(waitedOut_) + " ms";
    } else {
      why = status_;
    }
    const std::string output = TailOf(Output());
    why += output.empty() ? ", no output" : ", its output: " + output;
    const std::string log = TailOf(Log());
    return log.empty() ? why : why + "; its log: " + log;
  }

 private:
  bool Spawn(const std::vector<std::string>& argv, const std::string& outputPath,
             const std::vector<std::string>& environment) {
    output_ = outputPath;
    status_.clear();
    waitedOut_ = 0;
    // An earlier peer's output must not be read as this one's.
    unlink(outputPath.c_str());
    // Everything the child needs is made before the fork: the child of a
    // process with threads may only make async-signal-safe calls.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) {
      bool replaced = false;
      for (const std::string& variable : environment) {
        const size_t name = variable.find('=') + 1;
        replaced = replaced || std::string(*e).compare(0, name, variable, 0, name) == 0;
      }
      if (!replaced) env.push_back(*e);
    }
    for (const std::string& variable : environment) env.push_back(const_cast<char*>(variable.c_str()));
    env.push_back(nullptr);
    pid_ = fork();
    if (pid_ < 0) {
      status_ = "fork failed";
      return false;
    }
    if (pid_ == 0) {
      setpgid(0, 0);
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      const int fd = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
      dup2(fd, 1);
      dup2(fd, 2);
      execve(args[0], args.data(), env.data());
      _exit(127);
    }
    setpgid(pid_, pid_);
    started_ = true;
    return true;
  }
  // True when a process of the peer has one of the sockets open.
  bool Holds(const std::vector<std::string>& sockets) const {
    if (sockets.empty() || pid_ <= 0) return false;
    for (pid_t pid : Members()) {
      const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
      DIR* dir = opendir(fds.c_str());
      if (dir == nullptr) continue;
      bool found = false;
      while (dirent* e = readdir(dir)) {
        char target[64];
        const ssize_t n = readlink((fds + "/" + e->d_name).c_str(), target, sizeof target - 1);
        if (n <= 0) continue;
        target[n] = 0;
        for (const std::string& inode : sockets) found = found || "socket:[" + inode + "]" == target;
      }
      closedir(dir);
      if (found) return true;
    }
    return false;
  }
  // The processes of the peer: the one started, its process group, and
  // every descendant, also one that made a group or session of its own.
  std::vector<pid_t> Members() const {
    std::vector<pid_t> members;
    if (pid_ <= 0) return members;
    members.push_back(pid_);
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return members;
    std::vector<std::pair<pid_t, pid_t>> parents;  // pid, its parent
    while (dirent* e = readdir(proc)) {
      const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
      if (pid <= 0 || pid == pid_) continue;
      // "pid (name) state ppid pgrp": the name may hold spaces, so after the last ')'.
      const std::string stat = ReadWhole("/proc/" + std::to_string(pid) + "/stat");
      const size_t close = stat.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream fields(stat.substr(close + 1));
      std::string state;
      long parent = 0, group = 0;
      fields >> state >> parent >> group;
      if (group == pid_) {
        members.push_back(pid);
      } else {
        parents.emplace_back(pid, static_cast<pid_t>(parent));
      }
    }
    closedir(proc);
    for (bool grew = true; grew;) {
      grew = false;
      for (auto& [pid, parent] : parents) {
        if (pid <= 0) continue;
        for (size_t i = 0; i < members.size() && pid > 0; ++i) {
          if (members[i] != parent) continue;
          members.push_back(pid);
          pid = 0;
          grew = true;
        }
      }
    }
    return members;
  }
  void Reaped(int status) {
    pid_ = -1;
    if (WIFEXITED(status)) {
      status_ = WEXITSTATUS(status) == 127 ? "it could not be run (exit status 127)"
                                            : "it exited with status " + std::to_string(WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
      status_ = "it was ended by signal " + std::to_string(WTERMSIG(status));
    }
  }

  pid_t pid_ = -1;
  bool started_ = false;
  int waitedOut_ = 0;
  std::string output_;
  std::string log_;
  std::string status_;
};

}  // namespace velquor::peer_test

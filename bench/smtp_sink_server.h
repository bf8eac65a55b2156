// The tests' SMTP sink (tests/mail/smtp_sink.py, aiosmtpd on 127.0.0.1) in
// its discarding mode, started once for a benchmark run and gone with it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../tests/loopback_ports.h"

namespace velquor::bench {

using loopback::Accepts;

// The sink in its discarding mode; gone with the run.
struct Server {
  pid_t pid = -1;
  int port = 0;
  std::string output;
  Server() {
    const std::string script = std::string(VELQUOR_SOURCE_DIR) + "/tests/mail/smtp_sink.py";
    if (access("/usr/bin/python3", X_OK) != 0 || access(script.c_str(), R_OK) != 0) return;
    char pattern[] = "/tmp/vqsmtpbench.XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0) return;
    output = pattern;
    pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      dup2(fd, 1);
      dup2(fd, 2);
      execl("/usr/bin/python3", "/usr/bin/python3", script.c_str(), "/tmp", "discard", "600", nullptr);
      _exit(127);
    }
    close(fd);
    for (int i = 0; i < 500 && pid > 0 && port == 0; ++i) {
      usleep(20000);
      FILE* f = std::fopen(output.c_str(), "r");
      int p = 0;
      if (f != nullptr && std::fscanf(f, "PORT %d", &p) == 1 && Accepts(p)) port = p;
      if (f != nullptr) std::fclose(f);
    }
  }
  ~Server() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    if (!output.empty()) unlink(output.c_str());
  }
};

inline Server& TheServer() {
  static Server server;
  return server;
}

}  // namespace velquor::bench

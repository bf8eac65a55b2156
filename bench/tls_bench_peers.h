// Shared by the TLS handshake benchmarks: shell commands, a free loopback
// port, a root with an RSA-2048 and a P-256 leaf for "localhost" made by
// openssl, and an openssl s_server run in a process group of its own.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "../tests/loopback_ports.h"

namespace velquor::bench {

inline std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

using loopback::FreePort;

// A root and two leaves for "localhost" in a folder of their own:
// kind.pem, kind.key and kind.both.pem (certificate and key) for the kinds
// "rsa" (RSA-2048) and "ecdsa" (P-256), and root.pem.
struct Certificates {
  std::string dir;
  bool ok = false;
  Certificates() {
    char path[] = "/tmp/velquor_tls_bench_XXXXXX";
    if (mkdtemp(path) == nullptr) return;
    dir = path;
    std::ofstream(dir + "/ca.cnf") << "[req]\ndistinguished_name = dn\nprompt = no\n[dn]\n"
                                      "[ca]\nbasicConstraints = critical,CA:TRUE\nkeyUsage = critical,keyCertSign\n"
                                      "[leaf]\nbasicConstraints = CA:FALSE\nsubjectAltName = DNS:localhost\n";
    std::string script = "cd " + dir +
                         " && openssl req -x509 -config ca.cnf -extensions ca -newkey ec -pkeyopt "
                         "ec_paramgen_curve:P-256 -nodes -keyout root.key -out root.pem -subj '/CN=Bench Root' -days 30";
    for (const char* kind : {"rsa", "ecdsa"}) {
      const std::string key = std::string(kind) == "rsa" ? "rsa:2048" : "ec -pkeyopt ec_paramgen_curve:P-256";
      script += std::string(" && openssl req -new -config ca.cnf -newkey ") + key + " -nodes -keyout " + kind +
                ".key -out " + kind + ".csr -subj /CN=localhost && openssl x509 -req -in " + kind +
                ".csr -CA root.pem -CAkey root.key -set_serial " + (std::string(kind) == "rsa" ? "2" : "3") +
                " -extfile ca.cnf -extensions leaf -days 30 -out " + kind + ".pem && cat " + kind + ".pem " + kind +
                ".key > " + kind + ".both.pem";
    }
    ok = std::system(("(" + script + ") >/dev/null 2>&1").c_str()) == 0;
  }
  ~Certificates() {
    if (!dir.empty()) std::system(("rm -rf " + dir).c_str());
  }
  Certificates(const Certificates&) = delete;
  Certificates& operator=(const Certificates&) = delete;
  std::string File(const std::string& name) const { return dir + "/" + name; }
};

// openssl s_server with the kind's certificate and options (env: variable
// settings put before it), ended with the object.
struct OpensslServer {
  pid_t pid = -1;
  int port = FreePort();
  OpensslServer(const Certificates& certificates, const std::string& kind, const std::string& options,
                const std::string& env = "") {
    const std::string command = "exec env " + env + " openssl s_server -quiet -accept 127.0.0.1:" +
                                std::to_string(port) + " -cert " + certificates.File(kind + ".pem") + " -key " +
                                certificates.File(kind + ".key") + " " + options + " >/dev/null 2>&1 </dev/null";
    pid = fork();
    if (pid == 0) {
      setpgid(0, 0);
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~OpensslServer() {
    if (pid <= 0) return;
    kill(-pid, SIGTERM);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  OpensslServer(const OpensslServer&) = delete;
  OpensslServer& operator=(const OpensslServer&) = delete;
  // The server listens, within five seconds.
  bool Up() const {
    for (int i = 0; i < 250; ++i) {
      if (!Shell("ss -Hltn 'sport = :" + std::to_string(port) + "' 2>/dev/null").empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
};

}  // namespace velquor::bench

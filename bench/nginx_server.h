// nginx for the HTTP benchmarks: started from a scratch folder whose root/ is
// its document root, with the lines of one server block, on loopback ports
// the system picks; stopped and removed with the object.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../tests/loopback_ports.h"

namespace velquor::bench {

class NginxServer {
 public:
  // The scratch folder and root/; false without nginx.
  explicit NginxServer(const char* name) {
    std::string pattern = std::string("/tmp/") + name + ".XXXXXX";
    if (access("/usr/sbin/nginx", X_OK) != 0 || mkdtemp(pattern.data()) == nullptr) return;
    dir = pattern;
    mkdir(Root().c_str(), 0755);
  }
  ~NginxServer() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    if (!dir.empty()) std::system(("rm -rf " + dir).c_str());
  }
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  std::string Root() const { return dir + "/root"; }
  // A self-signed P-256 certificate for localhost as cert.pem and key.pem,
  // and its PEM text in certificate.
  bool MakeCertificate() {
    const std::string make = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " + dir +
                             "/key.pem -out " + dir + "/cert.pem -subj /CN=localhost -days 1 >/dev/null 2>&1";
    if (dir.empty() || std::system(make.c_str()) != 0) return false;
    std::ifstream pem(dir + "/cert.pem");
    certificate.assign(std::istreambuf_iterator<char>(pem), std::istreambuf_iterator<char>());
    return true;
  }
  // Starts nginx with lines inside its server block, in which each "@PORT0@",
  // "@PORT1@", ... stands for a free loopback port (in ports once it runs) and
  // "@DIR@" for the folder; workerConnections bounds its connections. True
  // once every port accepts.
  bool Start(std::string lines, int portCount, bool sendfile = false, int workerConnections = 16) {
    if (dir.empty()) return false;
    const std::vector<int> free = loopback::FreePorts(portCount);
    for (int i = 0; i < portCount; ++i) Substitute(lines, "@PORT" + std::to_string(i) + "@", std::to_string(free[i]));
    Substitute(lines, "@DIR@", dir);
    std::ofstream(dir + "/nginx.conf")
        << "daemon off;\nmaster_process off;\nworker_processes 1;\npid " << dir << "/nginx.pid;\nerror_log " << dir
        << "/error.log;\nevents { worker_connections " << workerConnections
        << "; }\nhttp {\n  access_log off;\n"
        << (sendfile ? "  sendfile on;\n" : "") << "  keepalive_requests 100000;\n  client_body_temp_path " << dir
        << "/body;\n  proxy_temp_path " << dir << "/proxy;\n  fastcgi_temp_path " << dir << "/fastcgi;\n"
        << "  uwsgi_temp_path " << dir << "/uwsgi;\n  scgi_temp_path " << dir << "/scgi;\n  server {\n"
        << lines << "    root " << Root() << ";\n  }\n}\n";
    pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      execl("/usr/sbin/nginx", "/usr/sbin/nginx", "-p", dir.c_str(), "-e", (dir + "/error.log").c_str(), "-c",
            (dir + "/nginx.conf").c_str(), nullptr);
      _exit(127);
    }
    for (int port : free) {
      if (pid < 0 || !loopback::WaitUntilAccepts(port)) return false;
    }
    ports = free;
    return true;
  }

  std::string dir;
  std::string certificate;
  std::vector<int> ports;
  pid_t pid = -1;

 private:
  static void Substitute(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
  }
};

}  // namespace velquor::bench

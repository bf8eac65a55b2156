// openbsd-inetd in the foreground (-d) with a configuration of the test's
// own: one stream service on 127.0.0.1 and a port the system picked, whose
// server program is started for each connection. With a home folder the
// daemon runs in a mount namespace of its own where that folder stands in
// for /root, so that a server reading root's files (rshd's .rhosts) reads
// the test's and the machine's stay untouched.
#pragma once

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "loopback_ports.h"
#include "net/client/scripted_peer.h"

namespace velquor::inetd_test {

class InetdService {
 public:
  // serverArgs: the program's path, then its argv (argv[0] first).
  bool Start(const std::string& folder, const std::vector<std::string>& serverArgs, const std::string& home = "") {
    if (access("/usr/sbin/inetd", X_OK) != 0 || access(serverArgs[0].c_str(), X_OK) != 0) return false;
    port_ = loopback::FreePort();
    if (port_ == 0) return false;
    const std::string conf = folder + "/inetd.conf";
    {
      std::ofstream out(conf);
      out << "127.0.0.1:" << port_ << " stream tcp nowait root";
      for (const std::string& a : serverArgs) out << " " << a;
      out << "\n";
    }
    std::vector<std::string> argv = {"/usr/sbin/inetd", "-d", conf};
    if (!home.empty()) {
      if (access("/usr/bin/unshare", X_OK) != 0) return false;
      argv = {"/usr/bin/unshare", "-m", "/bin/sh", "-c",
              "mount --bind '" + home + "' /root && exec /usr/sbin/inetd -d '" + conf + "'"};
    }
    if (!process_.Start(argv, folder + "/inetd.log")) return false;
    return process_.WaitUntilAccepts({port_});
  }
  int port() const { return port_; }
  std::string Log() const { return process_.Output(); }

 private:
  peer_test::PeerProcess process_;
  int port_ = 0;
};

}  // namespace velquor::inetd_test

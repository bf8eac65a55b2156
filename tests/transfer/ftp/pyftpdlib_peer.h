// pyftpdlib (Debian's python3-pyftpdlib) as an FTP peer of tests: a server
// on 127.0.0.1 with anonymous logons that may write, on the shared scratch
// root, stopped with the test.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "loopback_ports.h"
#include "net/client/scripted_peer.h"
#include "transfer/ftp/vsftpd_peer.h"

namespace velquor {

class Pyftpdlib : public FtpPeerServer {
 public:
  explicit Pyftpdlib(const peer_test::PeerFolder& folder) {
    if (std::system("/usr/bin/python3 -c 'import pyftpdlib' 2>/dev/null") != 0) {
      reason_ = "python3-pyftpdlib is not installed (scripts/install-deps.sh)";
      return;
    }
    const std::string root = MakeFtpRoot(folder);
    const int port = loopback::FreePort();
    std::ofstream(folder.File("pyftpd.py")) << R"PY(
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
authorizer = DummyAuthorizer()
authorizer.add_anonymous(sys.argv[1], perm="elradfmw")
FTPHandler.authorizer = authorizer
FTPServer(("127.0.0.1", int(sys.argv[2])), FTPHandler).serve_forever(timeout=0.2)
)PY";
    Run({"/usr/bin/python3", folder.File("pyftpd.py"), root, std::to_string(port)}, folder.File("pyftpd.out"), port,
        "pyftpdlib");
  }
};

}  // namespace velquor

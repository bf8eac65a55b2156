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
  // tls: explicit TLS (AUTH TLS) with the folder's certificate, through
  // pyOpenSSL (python3-openssl).
  explicit Pyftpdlib(const peer_test::PeerFolder& folder, bool tls = false) {
    if (std::system("/usr/bin/python3 -c 'import pyftpdlib' 2>/dev/null") != 0) {
      reason_ = "python3-pyftpdlib is not installed (scripts/install-deps.sh)";
      return;
    }
    if (tls && std::system("/usr/bin/python3 -c 'import OpenSSL' 2>/dev/null") != 0) {
      reason_ = "python3-openssl is not installed (scripts/install-deps.sh)";
      return;
    }
    const std::string root = MakeFtpRoot(folder);
    const int port = loopback::FreePort();
    std::ofstream(folder.File("pyftpd.py")) << R"PY(
import logging, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer
logging.basicConfig(level=logging.DEBUG)
authorizer = DummyAuthorizer()
authorizer.add_anonymous(sys.argv[1], perm="elradfmw")
handler = FTPHandler
if sys.argv[3] == "tls":
    handler = TLS_FTPHandler
    handler.certfile = sys.argv[4] + "/cert.pem"
    handler.keyfile = sys.argv[4] + "/key.pem"
handler.authorizer = authorizer
handler.permit_foreign_addresses = False
FTPServer(("127.0.0.1", int(sys.argv[2])), handler).serve_forever(timeout=0.2)
)PY";
    Run({"/usr/bin/python3", folder.File("pyftpd.py"), root, std::to_string(port), tls ? "tls" : "plain",
         folder.Path()},
        folder.File("pyftpd.out"), port, "pyftpdlib");
  }
};

}  // namespace velquor

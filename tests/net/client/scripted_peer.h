// Peers of the TLS-level and command-client tests, on 127.0.0.1 (a scripted
// peer also on ::1) with a port the system picks and a scratch folder of
// their own that goes with them:
// - ScriptedPeer: Debian's python3 accepts one connection and runs a few
//   lines of script on it (send, read lines, log what arrived, switch to TLS
//   with the folder's certificate), then closes it;
// - OpensslServer: openssl s_server with the folder's certificate.
// The certificate is an EC P-256 one for CN=localhost that openssl makes
// for the folder. Every peer is bounded in time and stops with the test
// (PeerProcess, tests/peer_process.h).
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "peer_process.h"

namespace velquor::peer_test {

// A scratch folder with key.pem and cert.pem (CN=localhost).
class PeerFolder {
 public:
  PeerFolder() {
    char pattern[] = "/tmp/vqpeer.XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    path_ = pattern;
    const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " +
                                File("key.pem") + " -out " + File("cert.pem") +
                                " -subj /CN=localhost -days 1 >/dev/null 2>&1";
    haveCertificate_ = std::system(command.c_str()) == 0;
  }
  ~PeerFolder() {
    RemoveFolder(path_);
  }
  PeerFolder(const PeerFolder&) = delete;
  PeerFolder& operator=(const PeerFolder&) = delete;

  bool ok() const { return !path_.empty() && haveCertificate_; }
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  std::string Read(const std::string& name) const { return ReadWhole(File(name)); }

 private:
  std::string path_;
  bool haveCertificate_ = false;
};

// The harness around a script: one connection c, and the helpers
//   line(): the next line without its CR LF (b"" at the end of the stream)
//   log(x): x (bytes or text) as one line of the log file
//   tls(): the connection becomes the server side of a TLS connection with
//          the folder's certificate; the log gets "TLS <version>" or
//          "TLS FAILED <reason>" (and the script ends on failure)
//   peek(): the first bytes the client sent, without taking them
inline const char* kHarness = R"PY(
import socket, ssl, sys, time
folder, script, address = sys.argv[1], sys.argv[2], sys.argv[3]
out = open(folder + "/peer.log", "wb", buffering=0)
def log(x):
    out.write((x if isinstance(x, bytes) else x.encode()) + b"\n")
s = socket.socket(socket.AF_INET6 if ":" in address else socket.AF_INET)
s.bind((address, 0))
s.listen(1)
s.settimeout(10)
print("PORT", s.getsockname()[1], flush=True)
c, _ = s.accept()
c.settimeout(10)
pending = [b""]
def line():
    while b"\n" not in pending[0]:
        data = c.recv(4096)
        if not data:
            rest, pending[0] = pending[0], b""
            return rest
        pending[0] += data
    text, pending[0] = pending[0].split(b"\n", 1)
    return text.rstrip(b"\r")
def peek():
    return c.recv(16, socket.MSG_PEEK)
def tls():
    global c
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(folder + "/cert.pem", folder + "/key.pem")
    try:
        c = context.wrap_socket(c, server_side=True)
        log("TLS " + c.version())
    except Exception as e:
        log("TLS FAILED " + type(e).__name__)
        sys.exit(0)
try:
    exec(open(script).read())
except Exception as e:
    log("SCRIPT " + type(e).__name__)
c.close()
)PY";

class ScriptedPeer {
 public:
  // address: where the peer listens, 127.0.0.1 or ::1.
  ScriptedPeer(const PeerFolder& folder, const std::string& script, const std::string& address = "127.0.0.1")
      : folder_(folder) {
    std::ofstream(folder.File("harness.py")) << kHarness;
    std::ofstream(folder.File("script.py")) << script;
    if (!process_.Start(
            {"/usr/bin/python3", folder.File("harness.py"), folder.Path(), folder.File("script.py"), address},
            folder.File("peer.out"))) {
      return;
    }
    port_ = process_.WaitForNumberAfter("PORT ");
  }
  bool ok() const { return port_ > 0; }
  int port() const { return port_; }
  // The log once the script has ended (up to 10 s).
  std::string Log() {
    process_.WaitForExit(10000);
    return folder_.Read("peer.log");
  }
  std::string LogSoFar() const { return folder_.Read("peer.log"); }
  std::string Why() { return process_.Why(); }

 private:
  const PeerFolder& folder_;
  PeerProcess process_;
  int port_ = 0;
};

// openssl s_server on 127.0.0.1 with the folder's certificate, serving one
// connection; options are added as given (for example "-tls1_3", "-msg").
class OpensslServer {
 public:
  OpensslServer(const PeerFolder& folder, std::vector<std::string> options) {
    std::vector<std::string> argv = {"/usr/bin/openssl", "s_server", "-accept", "127.0.0.1:0", "-naccept", "1",
                                     "-cert", folder.File("cert.pem"), "-key", folder.File("key.pem")};
    argv.insert(argv.end(), options.begin(), options.end());
    if (!process_.Start(argv, folder.File("s_server.out"))) return;
    port_ = process_.WaitForNumberAfter("ACCEPT 127.0.0.1:");
  }
  bool ok() const { return port_ > 0; }
  int port() const { return port_; }
  std::string Output() const { return process_.Output(); }
  bool WaitForExit(int limitMs) { return process_.WaitForExit(limitMs); }
  std::string Why() { return process_.Why(); }

 private:
  PeerProcess process_;
  int port_ = 0;
};

#define REQUIRE_PEER_FOLDER(folder)                                                              \
  do {                                                                                           \
    if (!(folder).ok()) GTEST_SKIP() << "openssl could not make the peer's certificate";         \
  } while (0)
#define REQUIRE_PEER(peer)                                                                       \
  do {                                                                                           \
    if (!(peer).ok()) GTEST_SKIP() << "the peer did not start: " << (peer).Why();               \
  } while (0)

}  // namespace velquor::peer_test

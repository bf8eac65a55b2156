// The schema of the gRPC tests (tests/peers/grpc_echo.proto) compiled by
// protoc for python3-protobuf into a scratch folder that goes with the
// object, and the gRPC peer of python3-grpcio (tests/peers/grpc_echo_peer.py)
// that serves it on loopback, over h2c or TLS.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "peer_process.h"

namespace velquor::grpc_test {

inline std::string PeerFile(const char* name) { return std::string(VELQUOR_TEST_DATA) + "/../peers/" + name; }

class CompiledSchema {
 public:
  CompiledSchema() {
    char pattern[] = "/tmp/vqproto.XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    dir_ = pattern;
    const std::string proto = PeerFile("grpc_echo.proto");
    const std::string folder = proto.substr(0, proto.rfind('/'));
    ok_ = std::system(("protoc -I" + folder + " --python_out=" + dir_ + " " + proto + " >/dev/null 2>&1").c_str()) == 0;
  }
  ~CompiledSchema() {
    if (!dir_.empty()) std::system(("rm -rf " + dir_).c_str());
  }
  CompiledSchema(const CompiledSchema&) = delete;
  CompiledSchema& operator=(const CompiledSchema&) = delete;
  bool ok() const { return ok_; }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  bool ok_ = false;
};

// The peer on a port it picks; port() is 0 when it did not come up (Why()
// says how it ended).
class EchoPeer {
 public:
  // key and cert empty: h2c.
  EchoPeer(const CompiledSchema& schema, const std::string& key = "", const std::string& cert = "",
           int lifetimeSeconds = 120) {
    std::vector<std::string> argv = {"/usr/bin/python3", PeerFile("grpc_echo_peer.py"), "--module", schema.dir(),
                                     "--lifetime", std::to_string(lifetimeSeconds)};
    if (!key.empty()) argv.insert(argv.end(), {"--key", key, "--cert", cert});
    output_ = schema.dir() + (key.empty() ? "/peer-h2c.out" : "/peer-tls.out");
    if (process_.Start(argv, output_)) port_ = process_.WaitForNumberAfter("PORT ");
    if (port_ != 0 && !process_.WaitListening(port_)) port_ = 0;
  }
  int port() const { return port_; }
  std::string Why() { return process_.Why(); }

 private:
  peer_test::PeerProcess process_;
  std::string output_;
  int port_ = 0;
};

}  // namespace velquor::grpc_test

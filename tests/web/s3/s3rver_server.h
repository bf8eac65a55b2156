// The npm s3rver (pinned by scripts/install-deps.sh) on 127.0.0.1 at a port
// the system picks, with the bucket "alpha", its files in a scratch folder
// that goes with it. It takes the default S3rver/S3rver login and does not
// check V4 signatures; it keeps objects, their types and metadata as S3
// does.
#pragma once

#include <unistd.h>

#include <string>

#include "net/client/scripted_peer.h"

namespace velquor::s3_test {

class S3rverServer {
 public:
  // "" when it runs, else why not.
  std::string Start() {
    const std::string script = std::string(VELQUOR_NPM_PEERS) + "/s3rver/bin/s3rver.js";
    if (access("/usr/bin/node", X_OK) != 0) return "node is not installed";
    if (access(script.c_str(), R_OK) != 0) return script + " is missing (scripts/install-deps.sh installs it)";
    if (!folder_.ok()) return "no scratch folder";
    if (!process_.Start({"/usr/bin/node", script, "-d", folder_.File("data"), "-a", "127.0.0.1", "-p", "0",
                         "--configure-bucket", "alpha"},
                        folder_.File("s3rver.out"))) {
      return "node cannot start";
    }
    port_ = process_.WaitForNumberAfter("listening on 127.0.0.1:");
    return port_ > 0 ? "" : "s3rver did not start: " + process_.Why();
  }
  int port() const { return port_; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  peer_test::PeerFolder folder_;
  peer_test::PeerProcess process_;
  int port_ = 0;
};

}  // namespace velquor::s3_test

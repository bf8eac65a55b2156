// The S3-compatible server of the storage tests: peers/s3_fake_peer.py on
// 127.0.0.1 at a port the system picks, logging every request line (with
// its Range header) into a scratch folder that goes with it.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "net/client/scripted_peer.h"

namespace velquor::s3_test {

class S3FakeServer {
 public:
  // "" when it runs, else why not. With keys ("ACCESS:SECRET") every
  // request's signature is checked with botocore.
  std::string Start(const std::string& keys = "") {
    return StartScript(VELQUOR_S3_FAKE_PEER, keys.empty() ? std::vector<std::string>{} : std::vector{keys});
  }
  // Another fake of the same kind: python3 script log-file args...; with
  // args the signatures are checked with botocore.
  std::string StartScript(const char* script, const std::vector<std::string>& args) {
    if (!folder_.ok()) return "no scratch folder";
    std::vector<std::string> command = {"/usr/bin/python3", script, folder_.File("requests.log")};
    if (!args.empty()) {
      if (std::system("/usr/bin/python3 -c 'import botocore.auth' 2>/dev/null") != 0) return "python3-botocore missing";
      command.insert(command.end(), args.begin(), args.end());
    }
    if (!process_.Start(command, folder_.File("peer.out"))) {
      return "python3 cannot start";
    }
    port_ = process_.WaitForNumberAfter("PORT ");
    return port_ > 0 ? "" : std::string("the fake did not start: ") + process_.Output();
  }
  int port() const { return port_; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }
  // The request lines received so far.
  std::vector<std::string> Requests() const {
    std::vector<std::string> lines;
    const std::string text = folder_.Read("requests.log");
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
      lines.push_back(text.substr(at, end - at));
    }
    return lines;
  }
  const peer_test::PeerFolder& folder() const { return folder_; }

 private:
  peer_test::PeerFolder folder_;
  peer_test::PeerProcess process_;
  int port_ = 0;
};

}  // namespace velquor::s3_test

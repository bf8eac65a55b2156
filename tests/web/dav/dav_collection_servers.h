// A CalDAV and CardDAV server on 127.0.0.1 for the tests: radicale (no
// authentication, so any user and password pass, the principal named after
// the user) or xandikos (its defaults: one principal "user" with a calendar
// and an address book), started from a scratch folder with its own
// collection root.
#pragma once

#include <unistd.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "net/client/scripted_peer.h"
#include "net/net_test_util.h"

namespace velquor::peer_test {

enum class CollectionServer { kRadicale, kXandikos };

// The name of a test parameter.
inline std::string CollectionServerName(const ::testing::TestParamInfo<CollectionServer>& info) {
  return info.param == CollectionServer::kRadicale ? "radicale" : "xandikos";
}

class CollectionServerProcess {
 public:
  // false when the scratch folder or the server cannot be had; Failure()
  // then says why.
  bool Start(CollectionServer kind) {
    kind_ = kind;
    d_ = folder_.Path();
    if (d_.empty()) {
      failure_ = "no scratch folder";
      return false;
    }
    // A port picked free may be taken by another process before the server
    // binds it: then another port.
    for (int attempt = 1;; ++attempt) {
      port_ = net_test::ClosedLoopbackPort();
      if (kind == CollectionServer::kRadicale ? StartRadicale() : StartXandikos()) return true;
      failure_ = "the server did not start: " + folder_.Read("server.out");
      if (attempt == 3 || failure_.find("ddress already in use") == std::string::npos) return false;
      server_.Stop();
      unlink((d_ + "/server.out").c_str());
    }
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  bool Radicale() const { return kind_ == CollectionServer::kRadicale; }
  const std::string& Failure() const { return failure_; }

 private:
  bool StartRadicale() {
    if (access("/usr/bin/radicale", X_OK) != 0) return false;
    std::ofstream(d_ + "/config") << "[server]\nhosts = 127.0.0.1:" << port_ << "\n[auth]\ntype = none\n"
                                  << "[storage]\nfilesystem_folder = " << d_ << "/collections\n"
                                  << "[logging]\nlevel = warning\n";
    return server_.Start({"/usr/bin/radicale", "--config", d_ + "/config"}, d_ + "/server.out") &&
           server_.WaitUntilAccepts({port_});
  }
  bool StartXandikos() {
    if (access("/usr/bin/xandikos", X_OK) != 0) return false;
    return server_.Start({"/usr/bin/xandikos", "-d", d_ + "/root", "--defaults", "-l", "127.0.0.1", "-p",
                          std::to_string(port_)},
                         d_ + "/server.out") &&
           server_.WaitUntilAccepts({port_});
  }

  PeerFolder folder_;
  PeerProcess server_;
  CollectionServer kind_ = CollectionServer::kRadicale;
  std::string d_;
  std::string failure_;
  int port_ = 0;
};

}  // namespace velquor::peer_test

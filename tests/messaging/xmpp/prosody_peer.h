// A prosody server that a test starts for itself: one virtual host
// "localhost" on 127.0.0.1 with a plain/STARTTLS port and a direct-TLS port
// that the system picks, accounts stored in plain form (so that every
// password mechanism can be checked), configuration, certificate, data and
// log in a scratch folder that goes with the peer.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "net/client/scripted_peer.h"
#include "net/net_test_util.h"

namespace velquor::xmpp_test {

class ProsodyPeer {
 public:
  static constexpr char kProsody[] = "/usr/bin/prosody";

  // Writes the configuration, registers the accounts and starts prosody;
  // false with the reason.
  // extraModules: more entries of modules_enabled (each ", \"name\"");
  // extraSettings: more global lines.
  bool Start(std::string* why, const std::string& extraModules = "", const std::string& extraSettings = "") {
    if (access(kProsody, X_OK) != 0) return Fail(why, "prosody is not installed");
    if (!folder_.ok()) return Fail(why, "no scratch folder with a certificate");
    const std::string dir = folder_.Path();
    // The accounts are registered first (prosodyctl takes seconds on a
    // loaded machine); the ports are picked just before prosody starts, so
    // that no other program takes one in between, and once more on others
    // when one was taken all the same.
    const auto writeConfig = [&] {
      std::ofstream cfg(folder_.File("prosody.cfg.lua"));
      cfg << "pidfile = \"" << dir << "/prosody.pid\"\n"
          << "data_path = \"" << dir << "\"\n"
          << "run_as_root = true\n"
          << "interfaces = { \"127.0.0.1\" }\n"
          << "c2s_ports = { " << port_ << " }\n"
          << "c2s_direct_tls_ports = { " << tlsPort_ << " }\n"
          << "s2s_ports = { }\ncomponent_ports = { }\nhttp_ports = { }\nhttps_ports = { }\n"
          << "modules_enabled = { \"roster\", \"saslauth\", \"tls\", \"disco\", \"ping\", \"posix\""
          << extraModules << " }\n"
          << "modules_disabled = { \"s2s\" }\n"
          << "authentication = \"internal_plain\"\n"
          << "c2s_require_encryption = false\n"
          << "allow_unencrypted_plain_auth = true\n"
          << "log = { debug = \"" << dir << "/prosody.log\" }\n"
          << extraSettings
          << "ssl = { key = \"" << folder_.File("key.pem") << "\", certificate = \"" << folder_.File("cert.pem")
          << "\" }\n"
          << "VirtualHost \"localhost\"\n";
      cfg.close();
    };
    writeConfig();
    for (const char* account : {"alice secret1", "bob s3cr3t"}) {
      const std::string command = "timeout 60 prosodyctl --config " + folder_.File("prosody.cfg.lua") + " register " +
                                  std::string(account).replace(std::string(account).find(' '), 1, " localhost ") +
                                  " >/dev/null 2>&1";
      if (std::system(command.c_str()) != 0) return Fail(why, "prosodyctl could not register the accounts");
    }
    process_.SetLog(folder_.File("prosody.log"));
    for (int attempt = 1;; ++attempt) {
      // Bound at once, so that the two differ.
      const std::vector<int> ports = loopback::FreePorts(2);
      port_ = ports[0];
      tlsPort_ = ports[1];
      if (port_ == 0 || tlsPort_ == 0) return Fail(why, "no free port");
      writeConfig();
      if (!process_.Start({kProsody, "-F", "--config", folder_.File("prosody.cfg.lua")}, folder_.File("out.txt"))) {
        return Fail(why, "prosody did not start: " + process_.Why());
      }
      // prosody goes on without a port it could not bind: its log says so.
      if (process_.WaitUntil([&] {
            return (process_.Listens(port_) && process_.Listens(tlsPort_)) || process_.LostAPort();
          }) &&
          !process_.LostAPort()) {
        return true;
      }
      if (attempt < 3 && process_.LostAPort()) {
        process_.Stop();
        std::remove(folder_.File("prosody.log").c_str());
        continue;
      }
      return Fail(why, "prosody did not listen: " + process_.Why());
    }
  }

  int port() const { return port_; }
  int tlsPort() const { return tlsPort_; }
  std::string certificatePem() const { return folder_.Read("cert.pem"); }
  std::string Log() const { return folder_.Read("prosody.log"); }

 private:
  static bool Fail(std::string* why, const std::string& reason) {
    *why = reason;
    return false;
  }

  peer_test::PeerFolder folder_;
  peer_test::PeerProcess process_;
  int port_ = 0;
  int tlsPort_ = 0;
};

}  // namespace velquor::xmpp_test

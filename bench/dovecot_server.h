// The Dovecot of the mail benchmarks: started as root from a scratch folder
// with its own configuration and a Maildir of kMessages messages of
// kBodySize bytes each (lines of 76 characters, every 16th beginning with a
// dot), on 127.0.0.1 for one protocol (pop3 or imap), never the system's
// service; stopped and removed with the object (tests/peer_process.h: the
// start and the stop are bounded, and a start that fails says why). An extra message, when
// given, is stored as message kMessages + 1.
#pragma once

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "../tests/loopback_ports.h"
#include "../tests/peer_process.h"
#include "smtp_sink_server.h"

namespace velquor::bench {

constexpr int kMessages = 1000;
constexpr int kBodySize = 100 * 1024;

struct Dovecot {
  velquor::peer_test::PeerProcess process;
  int port = 0;
  std::string folder;
  std::string why;
  explicit Dovecot(const std::string& protocol, const std::string& extra = "") {
    const std::string login = "/usr/lib/dovecot/" + protocol + "-login";
    if (getuid() != 0 || access("/usr/sbin/dovecot", X_OK) != 0 || access(login.c_str(), X_OK) != 0 ||
        getpwnam("dovenull") == nullptr) {
      why = "dovecot for " + protocol + " is not installed, or not root";
      return;
    }
    char pattern[] = "/tmp/vqmailbench.XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    folder = pattern;
    chmod(folder.c_str(), 0755);
    const std::string maildir = folder + "/Maildir";
    for (const char* sub : {"", "/cur", "/new", "/tmp"}) {
      mkdir((maildir + sub).c_str(), 0700);
      if (chown((maildir + sub).c_str(), 65534, 65534) != 0) return;
    }
    std::string body;
    for (int i = 0; static_cast<int>(body.size()) < kBodySize; ++i) {
      std::string line(76, static_cast<char>('A' + i % 26));
      if (i % 16 == 0) line[0] = '.';
      body += line + "\r\n";
    }
    for (int i = 1; i <= kMessages; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "/cur/%04d.m:2,", i);
      std::ofstream(maildir + name) << "Subject: message " << i << "\r\nFrom: a@x.example\r\n\r\n" << body;
      if (chown((maildir + name).c_str(), 65534, 65534) != 0) return;
    }
    if (!extra.empty()) {
      const std::string name = maildir + "/cur/9999.m:2,";
      std::ofstream(name) << extra;
      if (chown(name.c_str(), 65534, 65534) != 0) return;
    }
    std::ofstream(folder + "/users") << "ann:{PLAIN}pw\n";
    mkdir((folder + "/run").c_str(), 0755);
    process.SetLog(folder + "/dovecot.log");
    // A port picked free may be taken before dovecot binds it: then the
    // start is tried again on another.
    for (int attempt = 1;; ++attempt) {
      port = velquor::loopback::FreePort();
      unlink((folder + "/dovecot.log").c_str());
      std::ofstream(folder + "/dovecot.conf")
          << "protocols = " << protocol << "\nlisten = 127.0.0.1\nbase_dir = " << folder << "/run\nstate_dir = "
          << folder << "/run\nlog_path = " << folder << "/dovecot.log\nssl = no\ndisable_plaintext_auth = no\n"
          << "first_valid_uid = 1\nmail_location = maildir:" << maildir << "\n"
          << "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u " << folder << "/users\n}\n"
          << "userdb {\n  driver = static\n  args = uid=65534 gid=65534 home=" << folder << "\n}\n"
          << "service " << protocol << "-login {\n  inet_listener " << protocol
          << " {\n    address = 127.0.0.1\n    port = " << port << "\n  }\n}\n";
      if (process.Start({"/usr/sbin/dovecot", "-F", "-c", folder + "/dovecot.conf"}, folder + "/dovecot.out") &&
          process.WaitUntilAccepts({port})) {
        return;
      }
      port = 0;
      if (attempt < 3 && process.LostAPort()) {
        process.Stop();
        continue;
      }
      why = "dovecot did not start: " + process.Why();
      return;
    }
  }
  ~Dovecot() {
    process.Stop();
    velquor::peer_test::RemoveFolder(folder);
  }
};

}  // namespace velquor::bench

// Dovecot as a mail test peer: started here in the foreground as root from a
// scratch folder (whose cert.pem and key.pem it serves), for one protocol on
// two free loopback ports (plain, and TLS from the start), with the user ann
// (password pw) and a Maildir of the given messages owned by nobody; never
// the system's service.
#pragma once

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "loopback_ports.h"
#include "net/client/scripted_peer.h"

namespace velquor::mail_test {

struct MaildirMessage {
  std::string file;  // under Maildir/cur
  std::string text;
};

class DovecotPeer {
 public:
  // "" once it accepts on both ports, else why it does not. protocol is
  // "pop3" or "imap"; mechanisms its auth_mechanisms; settings more lines of
  // its configuration.
  std::string Start(const peer_test::PeerFolder& folder, const std::string& protocol,
                    const std::vector<MaildirMessage>& messages, const std::string& mechanisms,
                    const std::string& settings = "") {
    if (!folder.ok()) return "openssl could not make the certificate";
    if (access("/usr/sbin/dovecot", X_OK) != 0 || access(("/usr/lib/dovecot/" + protocol + "-login").c_str(), X_OK) != 0) {
      return "dovecot-core or dovecot-" + protocol + "d is not installed";
    }
    if (getuid() != 0 || getpwnam("dovecot") == nullptr || getpwnam("dovenull") == nullptr) {
      return "dovecot runs from a scratch folder only as root with its own users";
    }
    const std::string d = folder.Path();
    chmod(d.c_str(), 0755);
    maildir = d + "/home/Maildir";
    for (const char* sub : {"/home", "/home/Maildir", "/home/Maildir/cur", "/home/Maildir/new", "/home/Maildir/tmp"}) {
      mkdir((d + sub).c_str(), 0700);
      if (chown((d + sub).c_str(), 65534, 65534) != 0) return "could not hand the Maildir to nobody";
    }
    mkdir((d + "/run").c_str(), 0755);
    for (const MaildirMessage& m : messages) {
      const std::string name = maildir + "/cur/" + m.file;
      std::ofstream(name) << m.text;
      if (chown(name.c_str(), 65534, 65534) != 0) return "could not hand the messages to nobody";
    }
    std::ofstream(d + "/users") << "ann:{PLAIN}pw\n";
    process_.SetLog(d + "/dovecot.log");
    // A port picked free may be taken before dovecot binds it: then the
    // start is tried again on others.
    for (int attempt = 1;; ++attempt) {
      const std::vector<int> ports = loopback::FreePorts(2);
      plainPort = ports[0];
      implicitPort = ports[1];
      unlink((d + "/dovecot.log").c_str());
      std::ofstream(d + "/dovecot.conf")
          << "protocols = " << protocol << "\nlisten = 127.0.0.1\nbase_dir = " << d << "/run\nstate_dir = " << d
          << "/run\nlog_path = " << d << "/dovecot.log\nssl = yes\nssl_cert = <" << d << "/cert.pem\nssl_key = <" << d
          << "/key.pem\ndisable_plaintext_auth = no\n"
          << "auth_mechanisms = " << mechanisms << "\nauth_failure_delay = 0\n"
          << "first_valid_uid = 1\nmail_location = maildir:" << maildir << "\n" << settings
          << "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u " << d << "/users\n}\n"
          << "userdb {\n  driver = static\n  args = uid=65534 gid=65534 home=" << d << "/home\n}\n"
          << "service " << protocol << "-login {\n  inet_listener " << protocol << " {\n    address = 127.0.0.1\n"
          << "    port = " << plainPort << "\n  }\n  inet_listener " << protocol << "s {\n    address = 127.0.0.1\n"
          << "    port = " << implicitPort << "\n    ssl = yes\n  }\n}\n";
      if (process_.Start({"/usr/sbin/dovecot", "-F", "-c", d + "/dovecot.conf"}, d + "/dovecot.out") &&
          process_.WaitUntilAccepts({plainPort, implicitPort})) {
        return "";
      }
      if (attempt < 3 && process_.LostAPort()) {
        process_.Stop();
        continue;
      }
      return "dovecot did not start: " + process_.Why();
    }
  }

  int plainPort = 0;
  int implicitPort = 0;
  std::string maildir;

 private:
  peer_test::PeerProcess process_;
};

}  // namespace velquor::mail_test

// proftpd as the second FTP peer of tests: unpacked by
// scripts/install-deps.sh under /opt/velquor-peers/proftpd (its package
// conflicts with vsftpd's) and started in the foreground on 127.0.0.1 with
// a configuration of its own: anonymous logons on the shared scratch root,
// uploads into incoming/, and on request TLS (mod_tls, the folder's
// certificate), which proftpd requires on the data connections too, each
// resuming the control connection's session.
#pragma once

#include <unistd.h>

#include <fstream>
#include <string>

#include "loopback_ports.h"
#include "net/client/scripted_peer.h"
#include "transfer/ftp/vsftpd_peer.h"

namespace velquor {

constexpr const char* kProftpdDir = "/opt/velquor-peers/proftpd";

class Proftpd : public FtpPeerServer {
 public:
  Proftpd(const peer_test::PeerFolder& folder, bool tls) {
    const std::string dir = kProftpdDir;
    if (access((dir + "/usr/sbin/proftpd").c_str(), X_OK) != 0) {
      reason_ = "proftpd is not unpacked under " + dir + " (scripts/install-deps.sh)";
      return;
    }
    const std::string root = MakeFtpRoot(folder);
    const int port = loopback::FreePort();
    std::ofstream conf(folder.File("proftpd.conf"));
    conf << "ServerName \"test\"\nServerType standalone\nDefaultServer on\nUseIPv6 off\n"
            "DefaultAddress 127.0.0.1\nSocketBindTight on\nPort " << port
         << "\nUser daemon\nGroup daemon\nPidFile " << folder.File("proftpd.pid")
         << "\nScoreboardFile " << folder.File("proftpd.scoreboard")
         << "\nDelayTable none\nWtmpLog off\nUseReverseDNS off\nControlsEngine off\nAuthPAM off\n"
            "UseFtpUsers off\nTransferLog none\nSystemLog " << folder.File("proftpd.log") << "\n";
    if (tls) {
      conf << "ModulePath " << dir << "/usr/lib/proftpd\nLoadModule mod_tls.c\n"
           << "TLSEngine on\nTLSProtocol TLSv1.2 TLSv1.3\nTLSRequired auth+data\nTLSVerifyClient off\n"
           << "TLSECCertificateFile " << folder.File("cert.pem") << "\nTLSECCertificateKeyFile "
           << folder.File("key.pem") << "\nTLSLog " << folder.File("tls.log") << "\n";
    }
    conf << "<Anonymous " << root
         << ">\n  User daemon\n  Group daemon\n  UserAlias anonymous daemon\n  RequireValidShell off\n"
            "  AnonRequirePassword off\n  <Directory incoming>\n    AllowOverwrite on\n    AllowStoreRestart on\n    <Limit WRITE>\n      AllowAll\n"
            "    </Limit>\n  </Directory>\n</Anonymous>\n";
    conf.close();
    Run({dir + "/usr/sbin/proftpd", "-n", "-c", folder.File("proftpd.conf")}, folder.File("proftpd.out"), port,
        "proftpd");
  }
};

}  // namespace velquor

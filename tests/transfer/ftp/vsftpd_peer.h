// vsftpd as the FTP peer of tests: started in the foreground on 127.0.0.1
// from a scratch folder, with anonymous logons on a scratch root (the same
// root as the other FTP peers').
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "loopback_ports.h"
#include "net/client/scripted_peer.h"

namespace velquor {

// The vsftpd settings that let anonymous users upload into incoming/ and
// overwrite or append to files there.
constexpr const char* kVsftpdUploads = "write_enable=YES\nanon_upload_enable=YES\nanon_other_write_enable=YES\n";

// The anonymous root of the FTP peers in the folder: pub/a.txt ("abc"),
// pub/sub dir/, big.bin (3 MiB), and incoming/ that anyone may write.
// Returns its path.
inline std::string MakeFtpRoot(const peer_test::PeerFolder& folder) {
  // The unprivileged user of the session must reach the root.
  chmod(folder.Path().c_str(), 0755);
  const std::string root = folder.File("root");
  mkdir(root.c_str(), 0555);
  mkdir((root + "/pub").c_str(), 0755);
  mkdir((root + "/pub/sub dir").c_str(), 0755);
  // Where anonymous uploads go when the configuration allows them.
  mkdir((root + "/incoming").c_str(), 0777);
  chmod((root + "/incoming").c_str(), 0777);
  std::ofstream(root + "/pub/a.txt") << "abc";
  std::string big(3 << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 5);
  std::ofstream(root + "/big.bin", std::ios::binary) << big;
  return root;
}

// An FTP server process of the tests, stopped with the test: ok once it
// accepts on its port, else why it is missing.
class FtpPeerServer {
 public:
  virtual ~FtpPeerServer() = default;
  bool ok() const { return port_ > 0; }
  int port() const { return port_; }
  const std::string& reason() const { return reason_; }

 protected:
  // Starts argv with its output in output and waits until port accepts.
  void Run(const std::vector<std::string>& argv, const std::string& output, int port, const std::string& name) {
    if (!process_.Start(argv, output) || !process_.WaitUntilAccepts({port})) {
      reason_ = name + " did not start: " + process_.Why();
      return;
    }
    port_ = port;
  }
  std::string reason_;

 private:
  peer_test::PeerProcess process_;
  int port_ = 0;
};

// vsftpd in the foreground on 127.0.0.1, anonymous logons on a scratch root.
class Vsftpd {
 public:
  explicit Vsftpd(const peer_test::PeerFolder& folder, const std::string& extra = "") {
    if (access("/usr/sbin/vsftpd", X_OK) != 0) return;
    const std::string root = MakeFtpRoot(folder);
    mkdir(folder.File("empty").c_str(), 0755);
    // A port the system picks; another process may take it before vsftpd
    // binds it, so vsftpd must still be running once the port accepts.
    for (int attempt = 0; attempt < 3 && port_ == 0; ++attempt) {
      const int port = loopback::FreePort();
      if (port == 0) continue;
      std::ofstream(folder.File("vsftpd.conf"))
          << "listen=YES\nlisten_address=127.0.0.1\nlisten_port=" << port
          << "\nbackground=NO\nanonymous_enable=YES\nno_anon_password=YES\nanon_root=" << root
          << "\nlocal_enable=NO\nwrite_enable=NO\nseccomp_sandbox=NO\nsecure_chroot_dir=" << folder.File("empty")
          << "\nftp_username=daemon\nnopriv_user=daemon\npasv_enable=YES\npasv_address=127.0.0.1\n"
             "xferlog_enable=NO\nvsftpd_log_file=" << folder.File("vsftpd.log") << "\n" << extra;
      if (!process_.Start({"/usr/sbin/vsftpd", folder.File("vsftpd.conf")}, folder.File("vsftpd.out"))) return;
      if (process_.WaitUntilAccepts({port}) && process_.Running()) {
        port_ = port;
      } else {
        process_.Stop();
      }
    }
  }
  bool ok() const { return port_ > 0; }
  int port() const { return port_; }

 private:
  peer_test::PeerProcess process_;
  int port_ = 0;
};

}  // namespace velquor

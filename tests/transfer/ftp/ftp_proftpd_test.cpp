// The FTP engine against proftpd, the second real server: HOST, its logon, its
// passive (PASV, EPSV) and active (PORT, EPRT) data connections, its long
// listing, NLST and MLSD forms, restarts, uploads and appends, and TLS on
// both connections (proftpd requires each data connection to resume the
// control connection's session) with either TLS provider, CCC, and the
// file actions.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <string>

#include "net/client/scripted_peer.h"
#include "transfer/ftp/ftp_trail_engine.h"
#include "transfer/ftp/proftpd_peer.h"

namespace velquor::ftp {
namespace {

using peer_test::PeerFolder;

// The DirList entries of the last listing by file name: size, is-directory.
std::map<std::string, std::pair<std::string, std::string>> Entries(FtpClientEngine& ftp) {
  std::map<std::string, std::pair<std::string, std::string>> out;
  for (int i = 0; i + 4 < ftp.DirList.Count(); i += 5) {
    out[ftp.DirList.Get(i + 1)] = {ftp.DirList.Get(i + 2), ftp.DirList.Get(i + 4)};
  }
  return out;
}

void AimAtProftpd(TrailEngine& ftp, const Proftpd& server) {
  ftp.Aim(server.port(), "anonymous");
  ftp.Password.Assign("tester@example.org");
  ftp.TransferMode = 2;
}

TEST(FtpProftpd, ListingsAndTransfers) {
  PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  Proftpd server(folder, false);
  if (!server.ok()) GTEST_SKIP() << server.reason();
  const std::string big = folder.Read("root/big.bin");
  struct Case {
    const char* name;
    bool passive;
    bool extended;  // EPSV or EPRT
  };
  const Case cases[] = {{"PASV", true, false}, {"EPSV", true, true}, {"PORT", false, false}, {"EPRT", false, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TrailEngine ftp;
    AimAtProftpd(ftp, server);
    ftp.Passive = k.passive;
    ftp.UseEPSV = ftp.UseEPRT = k.extended;
    // HOST names the virtual host before the logon.
    ftp.VirtualHostName.Assign("127.0.0.1");
    ASSERT_EQ(ftp.PerformAction(kActionLogon), 0) << ftp.lastErrorText.CStr() << ftp.Trail();
    EXPECT_EQ(ftp.Sent().rfind("HOST 127.0.0.1\nUSER anonymous\nPASS ******\n", 0), 0u) << ftp.Sent();
    EXPECT_STREQ(ftp.QueryRemotePath(), "/");

    // The long listing in proftpd's Unix form.
    ftp.RemoteFile.Assign("pub");
    ASSERT_EQ(ftp.PerformAction(kActionLongList), 0) << ftp.lastErrorText.CStr() << ftp.Trail();
    auto entries = Entries(ftp);
    ASSERT_EQ(entries.size(), 2u) << testing::PrintToString(ftp.trail);
    EXPECT_EQ(entries["a.txt"], std::make_pair(std::string("3"), std::string("0")));
    EXPECT_EQ(entries["sub dir"].second, "1");
    EXPECT_NE(std::string(ftp.DirList.Get(0)).find("a.txt"), std::string::npos);
    EXPECT_FALSE(std::string(ftp.DirList.Get(3)).empty());

    // Names only, in the server's order, with the directory in front.
    ASSERT_EQ(ftp.PerformAction(kActionNameList), 0) << ftp.lastErrorText.CStr();
    ASSERT_EQ(ftp.DirListCount(), 2);
    EXPECT_EQ((std::set<std::string>{ftp.GetDirListFileName(0), ftp.GetDirListFileName(1)}),
              (std::set<std::string>{"pub/a.txt", "pub/sub dir"}));

    // Facts: the directory itself comes as "." (cdir), which is no
    // directory entry of its own.
    ftp.UseMLSD = 1;
    ASSERT_EQ(ftp.PerformAction(kActionLongList), 0) << ftp.lastErrorText.CStr();
    ftp.UseMLSD = 0;
    EXPECT_NE(ftp.Sent().find("MLSD pub\n"), std::string::npos);
    entries = Entries(ftp);
    EXPECT_EQ(entries["a.txt"], std::make_pair(std::string("3"), std::string("0")));
    EXPECT_EQ(entries["sub dir"].second, "1");
    if (entries.count(".") != 0) {
      EXPECT_EQ(entries["."].second, "0");
    }

    // A download, then a restart from an offset into a fresh file.
    ftp.RemoteFile.Assign("big.bin");
    ftp.LocalFile.SetFileName(folder.File("copy").c_str());
    ASSERT_EQ(ftp.PerformAction(kActionDownload), 0) << ftp.lastErrorText.CStr() << ftp.Trail();
    EXPECT_TRUE(folder.Read("copy") == big);
    unlink(folder.File("tail").c_str());
    ftp.LocalFile.SetFileName(folder.File("tail").c_str());
    ftp.StartByte.Assign("1000000");
    ASSERT_EQ(ftp.PerformAction(kActionDownload), 0) << ftp.lastErrorText.CStr();
    ftp.StartByte.Clear();
    const std::string tail = folder.Read("tail");
    ASSERT_EQ(tail.size(), big.size());
    EXPECT_TRUE(tail.substr(1000000) == big.substr(1000000));
    EXPECT_NE(ftp.Sent().find("REST 1000000\nRETR big.bin\n"), std::string::npos);

    // An upload and an append to it.
    const std::string remote = std::string("incoming/") + k.name + ".bin";
    ftp.RemoteFile.Assign(remote.c_str());
    ftp.LocalFile.SetFileName(folder.File("copy").c_str());
    ASSERT_EQ(ftp.PerformAction(kActionUpload), 0) << ftp.lastErrorText.CStr() << ftp.Trail();
    EXPECT_TRUE(folder.Read("root/" + remote) == big);
    std::ofstream(folder.File("small")) << "more";
    ftp.LocalFile.SetFileName(folder.File("small").c_str());
    ASSERT_EQ(ftp.PerformAction(kActionAppend), 0) << ftp.lastErrorText.CStr();
    EXPECT_TRUE(folder.Read("root/" + remote) == big + "more");

    EXPECT_EQ(ftp.PerformAction(kActionLogoff), 0);
    EXPECT_TRUE(ftp.errors.empty()) << testing::PrintToString(ftp.errors);
    const std::string sent = ftp.Sent();
    const char* command = k.passive ? (k.extended ? "EPSV\n" : "PASV\n") : (k.extended ? "EPRT |1|" : "PORT 127,0,0,1,");
    EXPECT_NE(sent.find(command), std::string::npos) << sent;
  }
}

// Explicit TLS with PROT P: proftpd (TLSRequired) takes no plain data
// connection and none that does not resume the control connection's
// session, so a listing, a download and an upload only work with both.
TEST(FtpProftpd, TlsOnBothConnections) {
  PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  Proftpd server(folder, true);
  if (!server.ok()) GTEST_SKIP() << server.reason();
  struct Case {
    const char* name;
    int provider;  // 1 platform, 2 the library's own engine
    bool passive;
    bool reuse;  // ReusePISSLSessionInDI and ReuseSSLSessionInDI
  };
  const Case cases[] = {{"own, passive", 2, true, true},
                        {"own, active", 2, false, true},
                        {"platform, passive", 1, true, true},
                        {"platform, active", 1, false, true},
                        {"own, passive, no reuse", 2, true, false},
                        {"platform, passive, no reuse", 1, true, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TrailEngine ftp;
    ASSERT_EQ(ftp.SetSslProvider(k.provider), 0) << ftp.lastErrorText.CStr();
    const char* result = nullptr;
    ftp.Configure("UsePlatformCertVerification=false", result);
    const std::string pem = folder.Read("cert.pem");
    ASSERT_EQ(ftp.SetSslAcceptServerCertEncoded(pem.data(), static_cast<int>(pem.size())), 0);
    ASSERT_EQ(ftp.SetSslStartMode(2), 0);
    AimAtProftpd(ftp, server);
    ftp.Passive = k.passive;
    ftp.RemoteFile.Assign("pub");
    ftp.ReusePISSLSessionInDI = ftp.ReuseSSLSessionInDI = k.reuse;
    if (!k.reuse) {
      EXPECT_NE(ftp.PerformAction(kActionLongList), 0) << ftp.Trail();
      continue;
    }
    ASSERT_EQ(ftp.PerformAction(kActionLongList), 0) << ftp.lastErrorText.CStr() << ftp.Trail()
                                                      << folder.Read("tls.log");
    EXPECT_EQ(Entries(ftp).size(), 2u);
    ftp.RemoteFile.Assign("big.bin");
    ftp.LocalFile.SetFileName(folder.File("copy").c_str());
    ASSERT_EQ(ftp.PerformAction(kActionDownload), 0) << ftp.lastErrorText.CStr() << ftp.Trail();
    EXPECT_TRUE(folder.Read("copy") == folder.Read("root/big.bin"));
    const std::string remote = std::string("incoming/tls ") + k.name;
    ftp.RemoteFile.Assign(remote.c_str());
    ASSERT_EQ(ftp.PerformAction(kActionUpload), 0) << ftp.lastErrorText.CStr() << ftp.Trail();
    EXPECT_TRUE(folder.Read("root/" + remote) == folder.Read("copy"));
    EXPECT_EQ(ftp.PerformAction(kActionLogoff), 0);
    EXPECT_TRUE(ftp.errors.empty()) << testing::PrintToString(ftp.errors);
    EXPECT_NE(ftp.Sent().find("AUTH TLS\nUSER anonymous\nPASS ******\nPBSZ 0\nPROT P\n"), std::string::npos)
        << ftp.Sent();
  }
}

// The file actions on what proftpd offers beyond vsftpd (MLST, MFMT): an
// upload that carries the local time (MFMT), STOU, SIZE, MDTM, MLST,
// rename, MKD/RMD, a download stamped with the server's time, DELE.
TEST(FtpProftpd, FileActions) {
  PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  Proftpd server(folder, false);
  if (!server.ok()) GTEST_SKIP() << server.reason();
  auto modified = [](const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_mtime) : -1;
  };
  const std::string local = folder.File("up.txt");
  std::ofstream(local) << "uploaded";
  // 2001-02-03 04:05:06 UTC.
  const timespec stamp[2] = {{981173106, 0}, {981173106, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, local.c_str(), stamp, 0), 0);
  TrailEngine ftp;
  AimAtProftpd(ftp, server);
  ftp.RemotePath.Assign("incoming");
  ftp.PreserveFileTime = 1;
  ftp.LocalFile.SetFileName(local.c_str());
  ftp.RemoteFile.Assign("up.txt");
  ASSERT_EQ(ftp.PerformAction(kActionUpload), 0) << ftp.lastErrorText.CStr() << ftp.Trail();
  EXPECT_EQ(modified(folder.File("root/incoming/up.txt")), 981173106) << ftp.Sent();
  ftp.PreserveFileTime = 0;
  ftp.RemoteFile.Clear();
  ASSERT_EQ(ftp.PerformAction(kActionUniqueUpload), 0) << ftp.lastErrorText.CStr();

  ftp.RemoteFile.Assign("up.txt");
  EXPECT_EQ(ftp.QueryFileSize(), 8);
  ftp.FileTimeFormat.Clear();
  EXPECT_STREQ(ftp.QueryFileTime(), "20010203040506");
  ftp.UseMLST = 1;
  ASSERT_EQ(ftp.PerformAction(kActionLongList), 0) << ftp.lastErrorText.CStr();
  ftp.UseMLST = 0;
  ASSERT_EQ(ftp.DirListCount(), 1);
  EXPECT_STREQ(ftp.GetDirListFileName(0), "/incoming/up.txt");
  EXPECT_EQ(ftp.GetDirListFileSize(0), 8);
  EXPECT_EQ(ftp.GetDirListIsDir(0), 0);

  EXPECT_EQ(ftp.RenameFile("renamed.txt"), 0) << ftp.lastErrorText.CStr();
  ftp.RemoteFile.Assign("missing");
  EXPECT_EQ(ftp.RenameFile("other"), 141);
  EXPECT_EQ(ftp.MakeDirectory("made"), 0) << ftp.lastErrorText.CStr();
  EXPECT_EQ(ftp.MakeDirectory("made"), 141);
  EXPECT_EQ(ftp.RemoveDirectory("made"), 0) << ftp.lastErrorText.CStr();

  ftp.PreserveFileTime = 1;
  ftp.RemoteFile.Assign("renamed.txt");
  ftp.LocalFile.SetFileName(folder.File("down.txt").c_str());
  ASSERT_EQ(ftp.PerformAction(kActionDownload), 0) << ftp.lastErrorText.CStr();
  EXPECT_EQ(folder.Read("down.txt"), "uploaded");
  EXPECT_EQ(modified(folder.File("down.txt")), 981173106);
  EXPECT_EQ(ftp.DeleteFile("renamed.txt"), 0) << ftp.lastErrorText.CStr();
  EXPECT_EQ(ftp.DeleteFile("renamed.txt"), 141);
  EXPECT_EQ(ftp.PerformAction(kActionLogoff), 0);
  EXPECT_TRUE(ftp.errors.empty()) << testing::PrintToString(ftp.errors);
  const std::string sent = ftp.Sent();
  for (const char* expected : {"STOR up.txt\nMFMT 20010203040506", "STOU\n", "SIZE up.txt\n", "MDTM up.txt\n",
                               "MLST up.txt\n", "RNFR up.txt\nRNTO renamed.txt\n", "RNFR missing\nMKD made\n",
                               "RMD made\n", "RETR renamed.txt\nMDTM renamed.txt\n", "DELE renamed.txt\n"}) {
    EXPECT_NE(sent.find(expected), std::string::npos) << expected << " not in\n" << sent;
  }
}

// CCC after the logon leaves the control connection plain while the data
// connections keep their TLS.
TEST(FtpProftpd, ClearCommandChannel) {
  PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  Proftpd server(folder, true);
  if (!server.ok()) GTEST_SKIP() << server.reason();
  for (const int provider : {2, 1}) {
    SCOPED_TRACE(provider == 2 ? "own" : "platform");
    TrailEngine ftp;
    ASSERT_EQ(ftp.SetSslProvider(provider), 0) << ftp.lastErrorText.CStr();
    const char* result = nullptr;
    ftp.Configure("UsePlatformCertVerification=false", result);
    const std::string pem = folder.Read("cert.pem");
    ASSERT_EQ(ftp.SetSslAcceptServerCertEncoded(pem.data(), static_cast<int>(pem.size())), 0);
    ASSERT_EQ(ftp.SetSslStartMode(2), 0);
    AimAtProftpd(ftp, server);
    ftp.UseClearChannel = 1;
    ASSERT_EQ(ftp.PerformAction(kActionLogon), 0) << ftp.lastErrorText.CStr() << ftp.Trail();
    EXPECT_STREQ(ftp.QueryRemotePath(), "/") << ftp.Trail();
    ftp.RemoteFile.Assign("pub");
    ASSERT_EQ(ftp.PerformAction(kActionLongList), 0) << ftp.lastErrorText.CStr() << ftp.Trail()
                                                      << folder.Read("tls.log");
    EXPECT_EQ(Entries(ftp).size(), 2u);
    EXPECT_EQ(ftp.PerformAction(kActionLogoff), 0);
    EXPECT_TRUE(ftp.errors.empty()) << testing::PrintToString(ftp.errors);
    EXPECT_NE(ftp.Sent().find("PROT P\nTYPE I\nCCC\nPWD\n"), std::string::npos) << ftp.Sent();
  }
}

}  // namespace
}  // namespace velquor::ftp

// The control session against a scripted server (python3 on 127.0.0.1) for
// the reply forms that real servers seldom send, and against vsftpd.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "net/client/scripted_peer.h"
#include "transfer/ftp/ftp_trail_engine.h"
#include "transfer/ftp/vsftpd_peer.h"

namespace velquor::ftp {
namespace {

using peer_test::PeerFolder;
using peer_test::PeerProcess;
using peer_test::ScriptedPeer;

class FtpSession : public ::testing::Test {
 protected:
  PeerFolder folder_;
};

// The server side of a logon: the greeting lines, then a reply per command.
constexpr const char* kAnonymousLogon = R"PY(
c.sendall(b"220-Welcome\r\n220-Second line\r\n220 Ready\r\n")
log(line()); c.sendall(b"331 Send your password\r\n")
log(line()); c.sendall(b"230 Logged on\r\n")
log(line()); c.sendall(b"221 Bye\r\n")
)PY";

TEST_F(FtpSession, MultiLineGreetingAndEmptyPassword) {
  ScriptedPeer peer(folder_, kAnonymousLogon);
  REQUIRE_PEER(peer);
  TrailEngine ftp;
  ftp.Aim(peer.port(), "anonymous");
  ASSERT_EQ(ftp.PerformAction(kActionLogon), 0) << ftp.lastErrorText.CStr() << testing::PrintToString(ftp.trail);
  EXPECT_STREQ(ftp.MultiLineReplyText().CStr(), "220-Second line\r\n");
  EXPECT_EQ(ftp.PerformAction(kActionLogoff), 0);
  EXPECT_FALSE(ftp.IsConnected());
  EXPECT_EQ(peer.Log(), "USER anonymous\nPASS\nQUIT\n");
  const std::vector<std::string> start(ftp.trail.begin(), ftp.trail.begin() + 5);
  EXPECT_EQ(start, (std::vector<std::string>{"2 Connecting to FTP server at 127.0.0.1:" + std::to_string(peer.port()) + ".",
                                             "2 Connected.", "1 220-Welcome", "1 220-Second line", "1 220 Ready"}));
  EXPECT_EQ(ftp.Sent(), "USER anonymous\nPASS\nQUIT\n");
}

TEST_F(FtpSession, LogonRules) {
  struct Case {
    const char* name;
    const char* user;
    const char* password;
    const char* script;
    int rc;
    const char* serverLog;
    bool connectedAfter;
  };
  const Case cases[] = {
      {"230 after USER sends no empty PASS", "u", "",
       "c.sendall(b'220 hi\\r\\n'); log(line()); c.sendall(b'230 in\\r\\n'); log(line())", 0, "USER u\n\n", true},
      {"password without user", "", "secret",
       "c.sendall(b'220 hi\\r\\n'); log(line()); c.sendall(b'230 in\\r\\n'); log(line())", 0, "PASS secret\n\n", true},
      {"530 after PASS fails and closes", "u", "wrong",
       "c.sendall(b'220 hi\\r\\n'); log(line()); c.sendall(b'331 pw\\r\\n'); log(line());"
       " c.sendall(b'530 Login incorrect.\\r\\n'); log(line())",
       141, "USER u\nPASS wrong\n\n", false},
      {"421 greeting", "u", "p", "c.sendall(b'421 go away\\r\\n'); log(line())", 141, "\n", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ScriptedPeer peer(folder_, k.script);
    REQUIRE_PEER(peer);
    TrailEngine ftp;
    ftp.Aim(peer.port(), k.user);
    ftp.Password.Assign(k.password);
    EXPECT_EQ(ftp.PerformAction(kActionLogon), k.rc);
    EXPECT_EQ(ftp.IsConnected(), k.connectedAfter);
    if (k.rc == 141) {
      EXPECT_EQ(std::string(ftp.lastErrorText.CStr()).rfind("FTP protocol error: ", 0), 0u);
    }
    ftp.Disconnect();
    EXPECT_EQ(peer.Log(), k.serverLog);
    for (const std::string& line : ftp.trail) EXPECT_EQ(line.find(k.password[0] ? k.password : "\x01"), std::string::npos);
  }
}

TEST_F(FtpSession, CommandsAndTheirReplies) {
  ScriptedPeer peer(folder_, R"PY(
c.sendall(b"220 hi\r\n")
log(line()); c.sendall(b"230 in\r\n")
log(line()); c.sendall(b"150 opening\r\n226 done\r\n")
log(line()); c.sendall(b"150 only this\r\n")
log(line()); c.sendall(b"426 aborted\r\n226 abort done\r\n")
log(line()); c.sendall(b"257 \"/pub/x\" is current\r\n")
log(line()); c.sendall(b"200 Type set\r\n")
log(line()); c.sendall(b"250 ok\r\n")
log(line()); c.sendall(b"211-Features\r\n MDTM\r\n211\r\n")
log(line()); c.sendall(b"230 ok\r\n")
log(line()); c.sendall(b"9xx what\r\n")
log(line())
)PY");
  REQUIRE_PEER(peer);
  TrailEngine ftp;
  ftp.Aim(peer.port(), "u");
  ASSERT_EQ(ftp.PerformAction(kActionLogon), 0);
  EXPECT_EQ(ftp.SendCommand("RETR x"), 0);
  EXPECT_STREQ(ftp.LastReply().CStr(), "226 done");
  ftp.SingleLineCommandResponse = true;
  EXPECT_EQ(ftp.SendCommand("LIST"), 0);
  EXPECT_STREQ(ftp.LastReply().CStr(), "150 only this");
  ftp.SingleLineCommandResponse = false;
  EXPECT_EQ(ftp.PerformAction(kActionAbort), 0) << ftp.lastErrorText.CStr();
  EXPECT_STREQ(ftp.LastReply().CStr(), "226 abort done");
  EXPECT_STREQ(ftp.QueryRemotePath(), "/pub/x");
  EXPECT_EQ(ftp.ChangeTransferMode(2), 0);
  EXPECT_EQ(ftp.TransferMode, 2);
  EXPECT_EQ(ftp.ChangeRemotePath(".."), 0);
  EXPECT_EQ(ftp.SendCommand("FEAT"), 0);
  EXPECT_STREQ(ftp.MultiLineReplyText().CStr(), " MDTM\r\n");
  EXPECT_EQ(ftp.SendCommand("pass hidden"), 0);
  for (const std::string& line : ftp.trail) EXPECT_EQ(line.find("hidden"), std::string::npos) << line;
  EXPECT_TRUE(ftp.IsConnected());
  EXPECT_EQ(ftp.PerformAction(kActionReset), kFtpBusy);
  EXPECT_STREQ(ftp.lastErrorText.CStr(), kBusyText);
  // A reply without a code: what the server meant is unknown, and the
  // connection closes before a later reply could answer the next command.
  EXPECT_EQ(ftp.SendCommand("NOOP"), 141);
  EXPECT_STREQ(ftp.lastErrorText.CStr(), "FTP protocol error: 9xx what");
  EXPECT_FALSE(ftp.IsConnected());
  EXPECT_EQ(ftp.PerformAction(kActionLogoff), 0);
  const std::string log = peer.Log();
  // The abort's urgent Telnet bytes come before ABOR on the same line.
  EXPECT_NE(log.find("ABOR\nPWD\nTYPE I\nCDUP\nFEAT\npass hidden\nNOOP\n\n"), std::string::npos) << log;
  EXPECT_EQ(log.rfind("USER u\nRETR x\nLIST\n", 0), 0u) << log;
  ftp.User.Assign("changed");
  EXPECT_EQ(ftp.PerformAction(kActionReset), 0);
  EXPECT_STREQ(ftp.User.CStr(), "");
  EXPECT_EQ(ftp.TransferMode, 0);
}

TEST_F(FtpSession, LogoffWithoutAnAnswerDrainsAndCloses) {
  ScriptedPeer peer(folder_, R"PY(
c.sendall(b"220 hi\r\n")
log(line()); c.sendall(b"230 in\r\n")
log(line()); time.sleep(3)
)PY");
  REQUIRE_PEER(peer);
  TrailEngine ftp;
  ftp.SetTimeout(1, true);
  ftp.Aim(peer.port(), "u");
  ASSERT_EQ(ftp.PerformAction(kActionLogon), 0);
  EXPECT_EQ(ftp.PerformAction(kActionLogoff), 0);
  EXPECT_FALSE(ftp.IsConnected());
}

// The passive replies: an address the server names for the data connection
// is not where the connection goes (the control host is); replies that are
// not 22x or that cannot be read fail the listing.
TEST_F(FtpSession, PassiveRepliesFromAScriptedServer) {
  struct Case {
    const char* name;
    const char* reply;  // %d: the data port
    bool epsv;
    int rc;
    const char* error;
  };
  const Case cases[] = {
      {"public address in PASV", "227 Entering Passive Mode (203,0,113,9,%d,%d)", false, 0, ""},
      {"EPSV", "229 Entering Extended Passive Mode (|||%d|)", true, 0, ""},
      {"PASV refused", "500 no", false, 141, "FTP protocol error: 500 no"},
      {"PASV not 22x", "200 odd", false, 141, "Unexpected server reply."},
      {"EPSV unreadable", "229 Entering Extended Passive Mode (|||x|)", true, 141,
       "FTP protocol error: invalid server response to EPSV command."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::string script = R"PY(
c.sendall(b"220 hi\r\n")
log(line()); c.sendall(b"230 in\r\n")
log(line())
d = socket.socket(); d.bind(("127.0.0.1", 0)); d.listen(1); d.settimeout(5)
p = d.getsockname()[1]
r = "REPLY"
r = r % ((p // 256, p % 256) if r.count("%d") == 2 else (p,) if "%d" in r else ())
c.sendall(r.encode() + b"\r\n")
if r.startswith("22") and "|x|" not in r:
    log(line())
    x, _ = d.accept()
    c.sendall(b"150 here\r\n")
    x.sendall(b"-rw-r--r-- 1 u g 5 Jan 1 2023 f\r\n")
    x.close()
    c.sendall(b"226 done\r\n")
log(line())
)PY";
    script.replace(script.find("REPLY"), 5, k.reply);
    ScriptedPeer peer(folder_, script);
    REQUIRE_PEER(peer);
    TrailEngine ftp;
    ftp.Aim(peer.port(), "u");
    ftp.UseEPSV = k.epsv;
    EXPECT_EQ(ftp.PerformAction(kActionLongList), k.rc) << ftp.lastErrorText.CStr();
    EXPECT_STREQ(ftp.lastErrorText.CStr(), k.error);
    if (k.rc == 0) {
      ASSERT_EQ(ftp.DirList.Count(), 5);
      EXPECT_STREQ(ftp.DirList.Get(1), "f");
    }
    ftp.Disconnect();
    EXPECT_EQ(peer.Log().substr(0, 12), k.epsv ? "USER u\nEPSV\n" : "USER u\nPASV\n");
  }
}

// A server that ends a listing with 226 although no data connection ever
// stood (nobody listens on its passive port; it never connects to ours)
// has transferred nothing: the listing fails with 147.
TEST_F(FtpSession, TransferWithoutADataConnectionFails) {
  for (const bool passive : {true, false}) {
    SCOPED_TRACE(passive ? "passive" : "active");
    ScriptedPeer peer(folder_, R"PY(
c.sendall(b"220 hi\r\n")
log(line()); c.sendall(b"230 in\r\n")
cmd = line(); log(cmd)
if cmd == b"PASV":
    d = socket.socket(); d.bind(("127.0.0.1", 0)); p = d.getsockname()[1]; d.close()
    c.sendall(("227 Entering Passive Mode (127,0,0,1,%d,%d)\r\n" % (p // 256, p % 256)).encode())
else:
    c.sendall(b"200 PORT ok\r\n")
log(line()); c.sendall(b"150 here\r\n226 done\r\n")
log(line())
)PY");
    REQUIRE_PEER(peer);
    TrailEngine ftp;
    ftp.Aim(peer.port(), "u");
    ftp.Passive = passive;
    EXPECT_EQ(ftp.PerformAction(kActionLongList), 147);
    EXPECT_STREQ(ftp.lastErrorText.CStr(), "DI Connect timeout.");
    EXPECT_TRUE(ftp.IsConnected());
    ftp.Disconnect();
  }
}

// BlockConnectOnPASV: the refused passive connection fails the listing
// before its command goes out.
TEST_F(FtpSession, BlockConnectOnPasvFailsBeforeTheCommand) {
  ScriptedPeer peer(folder_, R"PY(
c.sendall(b"220 hi\r\n")
log(line()); c.sendall(b"230 in\r\n")
log(line())
d = socket.socket(); d.bind(("127.0.0.1", 0)); p = d.getsockname()[1]; d.close()
c.sendall(("227 Entering Passive Mode (127,0,0,1,%d,%d)\r\n" % (p // 256, p % 256)).encode())
log(line()); c.sendall(b"221 bye\r\n")
)PY");
  REQUIRE_PEER(peer);
  TrailEngine ftp;
  ftp.Aim(peer.port(), "u");
  ftp.BlockConnectOnPASV = true;
  EXPECT_EQ(ftp.PerformAction(kActionLongList), 147);
  EXPECT_EQ(ftp.PerformAction(kActionLogoff), 0);
  EXPECT_EQ(peer.Log(), "USER u\nPASV\nQUIT\n");
}

// MODE Z against a scripted server (vsftpd has no MODE Z): a listing whose
// inflated pieces end between CR and LF yields each line once and no empty
// line; a download is inflated into LocalFile; an upload goes out deflated,
// the server inflating the same bytes.
TEST_F(FtpSession, ModeZTransfers) {
  ScriptedPeer peer(folder_, R"PY(
import hashlib, zlib
c.sendall(b"220 hi\r\n")
log(line()); c.sendall(b"230 in\r\n")
log(line()); c.sendall(b"200 MODE Z ok\r\n")
log(line()); c.sendall(b"200 level ok\r\n")
def data_connection(reply):
    d = socket.socket(); d.bind(("127.0.0.1", 0)); d.listen(1); d.settimeout(5)
    p = d.getsockname()[1]
    log(line()); c.sendall(("227 Entering Passive Mode (127,0,0,1,%d,%d)\r\n" % (p // 256, p % 256)).encode())
    log(line())
    x, _ = d.accept()
    c.sendall(reply)
    return x
x = data_connection(b"150 here\r\n")
z = zlib.compressobj()
for piece in [b"-rw-r--r-- 1 u g 5 Jan 1 2023 first\r", b"\n-rw-r--r-- 1 u g 7 Jan 1 2023 second\r\n-rw",
              b"-r--r-- 1 u g 9 Jan 1 2023 third\r\n"]:
    x.sendall(z.compress(piece) + z.flush(zlib.Z_FULL_FLUSH))
    time.sleep(0.1)
x.sendall(z.flush()); x.close(); c.sendall(b"226 done\r\n")
body = bytes((i * 7) % 251 for i in range(100000))
log(line()); c.sendall(b"213 100000\r\n")
x = data_connection(b"150 here\r\n")
z = zlib.compressobj(); x.sendall(z.compress(body) + z.flush()); x.close(); c.sendall(b"226 done\r\n")
x = data_connection(b"150 send\r\n")
got = b""
while True:
    b = x.recv(65536)
    if not b:
        break
    got += b
plain = zlib.decompressobj().decompress(got)
log("UPLOAD %d %s" % (len(plain), "same" if plain == body else "different"))
c.sendall(b"226 ok\r\n")
log(line())
)PY");
  REQUIRE_PEER(peer);
  TrailEngine ftp;
  ftp.Aim(peer.port(), "u");
  ftp.UseModeZ = 1;
  ASSERT_EQ(ftp.PerformAction(kActionLongList), 0) << ftp.lastErrorText.CStr() << ftp.Trail();
  ASSERT_EQ(ftp.DirList.Count(), 15);
  EXPECT_STREQ(ftp.DirList.Get(1), "first");
  EXPECT_STREQ(ftp.DirList.Get(6), "second");
  EXPECT_STREQ(ftp.DirList.Get(11), "third");
  std::string body(100000, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7 % 251);
  ftp.RemoteFile.Assign("f");
  ftp.LocalFile.SetFileName(folder_.File("copy").c_str());
  ASSERT_EQ(ftp.PerformAction(kActionDownload), 0) << ftp.lastErrorText.CStr() << ftp.Trail();
  EXPECT_TRUE(folder_.Read("copy") == body);
  ASSERT_EQ(ftp.PerformAction(kActionUpload), 0) << ftp.lastErrorText.CStr() << ftp.Trail();
  EXPECT_EQ(ftp.PerformAction(kActionLogoff), 0);
  EXPECT_EQ(peer.Log(), "USER u\nMODE Z\nOPTS MODE Z LEVEL 7\nPASV\nLIST\nSIZE f\nPASV\nRETR f\nPASV\nSTOR f\n"
                        "UPLOAD 100000 same\nQUIT\n");
}

TEST_F(FtpSession, VsftpdAnonymousSession) {
  Vsftpd server(folder_);
  if (!server.ok()) GTEST_SKIP() << "vsftpd did not start";
  TrailEngine ftp;
  ftp.Aim(server.port(), "anonymous");
  ftp.TransferMode = 2;
  ftp.RemotePath.Assign("pub");
  ASSERT_EQ(ftp.PerformAction(kActionLogon), 0) << ftp.lastErrorText.CStr();
  EXPECT_STREQ(ftp.QueryRemotePath(), "/pub");
  EXPECT_EQ(ftp.ChangeRemotePath("/missing"), 141);
  EXPECT_EQ(std::string(ftp.LastReply().CStr()).substr(0, 3), "550");
  EXPECT_EQ(ftp.ChangeRemotePath(".."), 0);
  EXPECT_STREQ(ftp.QueryRemotePath(), "/");
  EXPECT_EQ(ftp.PerformAction(kActionLogoff), 0);
  // no_anon_password: the 230 after USER leaves PASS out.
  EXPECT_EQ(ftp.Sent(), "USER anonymous\nTYPE I\nCWD pub\nPWD\nCWD /missing\nCDUP\nPWD\nQUIT\n");
}

// Listings over passive data connections (PASV and EPSV) from vsftpd.
TEST_F(FtpSession, VsftpdListings) {
  Vsftpd server(folder_);
  if (!server.ok()) GTEST_SKIP() << "vsftpd did not start";
  for (const bool epsv : {false, true}) {
    SCOPED_TRACE(epsv ? "EPSV" : "PASV");
    TrailEngine ftp;
    ftp.Aim(server.port(), "anonymous");
    ftp.UseEPSV = epsv;
    ftp.RemoteFile.Assign("pub");
    ASSERT_EQ(ftp.PerformAction(kActionLongList), 0) << ftp.lastErrorText.CStr() << testing::PrintToString(ftp.trail);
    ASSERT_EQ(ftp.DirList.Count(), 10);
    EXPECT_STREQ(ftp.DirList.Get(1), "a.txt");
    EXPECT_STREQ(ftp.DirList.Get(2), "3");
    EXPECT_STREQ(ftp.DirList.Get(4), "0");
    EXPECT_STREQ(ftp.DirList.Get(6), "sub dir");
    EXPECT_STREQ(ftp.DirList.Get(9), "1");
    ASSERT_EQ(ftp.PerformAction(kActionNameList), 0) << ftp.lastErrorText.CStr();
    ASSERT_EQ(ftp.DirList.Count(), 10);
    EXPECT_STREQ(ftp.DirList.Get(0), "pub/a.txt");
    EXPECT_STREQ(ftp.DirList.Get(5), "pub/sub dir");
    EXPECT_EQ(ftp.PerformAction(kActionLogoff), 0);
  }
}

// Downloads over passive data connections into LocalFile; a local file that
// cannot take the data fails the download.
TEST_F(FtpSession, VsftpdDownloads) {
  Vsftpd server(folder_);
  if (!server.ok()) GTEST_SKIP() << "vsftpd did not start";
  TrailEngine ftp;
  ftp.Aim(server.port(), "anonymous");
  ftp.TransferMode = 2;
  for (const char* name : {"pub/a.txt", "big.bin"}) {
    SCOPED_TRACE(name);
    ftp.RemoteFile.Assign(name);
    ftp.LocalFile.SetFileName(folder_.File("copy").c_str());
    ASSERT_EQ(ftp.PerformAction(kActionDownload), 0) << ftp.lastErrorText.CStr();
    EXPECT_TRUE(folder_.Read("copy") == folder_.Read(std::string("root/") + name));
  }
  ftp.RemoteFile.Assign("big.bin");
  ftp.LocalFile.SetFileName("/dev/full");
  EXPECT_NE(ftp.PerformAction(kActionDownload), 0);
  EXPECT_STREQ(ftp.lastErrorText.CStr(), "Error writing to local file.");
  // The session goes on.
  ftp.RemoteFile.Assign("pub/a.txt");
  ftp.LocalFile.SetFileName(folder_.File("copy").c_str());
  EXPECT_EQ(ftp.PerformAction(kActionDownload), 0) << ftp.lastErrorText.CStr();
  EXPECT_EQ(folder_.Read("copy"), "abc");
  EXPECT_EQ(ftp.PerformAction(kActionLogoff), 0);
}

// The port of an active-mode command line: "PORT h1,h2,h3,h4,p1,p2" or
// "EPRT |proto|address|port|"; 0 for any other line.
int ActivePort(const std::string& line) {
  if (line.rfind("PORT ", 0) == 0) {
    int n[6] = {};
    if (sscanf(line.c_str() + 5, "%d,%d,%d,%d,%d,%d", &n[0], &n[1], &n[2], &n[3], &n[4], &n[5]) != 6) return 0;
    return n[4] * 256 + n[5];
  }
  if (line.rfind("EPRT ", 0) == 0) {
    const size_t end = line.rfind('|', line.size() - 2);
    return end == std::string::npos ? 0 : std::atoi(line.c_str() + end + 1);
  }
  return 0;
}

// A TCP connection from 127.0.0.2 to 127.0.0.1:port that sends bytes; -1
// when it cannot be made.
int ConnectFromSecondLoopback(int port, const std::string& bytes) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = inet_addr("127.0.0.2");
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  remote.sin_port = htons(static_cast<uint16_t>(port));
  if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 ||
      connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof(remote)) != 0) {
    close(fd);
    return -1;
  }
  if (send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Active mode: vsftpd connects back to our listening socket after PORT or
// EPRT, for listings and downloads.
TEST_F(FtpSession, VsftpdActiveMode) {
  Vsftpd server(folder_);
  if (!server.ok()) GTEST_SKIP() << "vsftpd did not start";
  for (const bool eprt : {false, true}) {
    SCOPED_TRACE(eprt ? "EPRT" : "PORT");
    TrailEngine ftp;
    ftp.Aim(server.port(), "anonymous");
    ftp.Passive = false;
    ftp.UseEPRT = eprt;
    ftp.TransferMode = 2;
    ftp.RemoteFile.Assign("pub");
    ASSERT_EQ(ftp.PerformAction(kActionLongList), 0) << ftp.lastErrorText.CStr() << testing::PrintToString(ftp.trail);
    ASSERT_EQ(ftp.DirList.Count(), 10);
    EXPECT_STREQ(ftp.DirList.Get(6), "sub dir");
    ftp.RemoteFile.Assign("big.bin");
    ftp.LocalFile.SetFileName(folder_.File("copy").c_str());
    ASSERT_EQ(ftp.PerformAction(kActionDownload), 0) << ftp.lastErrorText.CStr();
    EXPECT_TRUE(folder_.Read("copy") == folder_.Read("root/big.bin"));
    EXPECT_EQ(ftp.PerformAction(kActionLogoff), 0);
    EXPECT_TRUE(ftp.errors.empty()) << testing::PrintToString(ftp.errors);
    const std::string sent = ftp.Sent();
    EXPECT_NE(sent.find(eprt ? "EPRT |1|127.0.0.1|" : "PORT 127,0,0,1,"), std::string::npos) << sent;
  }
}

// Restarts and the progress of downloads: StartByte goes out as REST and
// the local file is written from that offset without truncation; without
// StartByte the file is truncated; AppendToLocalFile writes at its end;
// without LocalFile the data comes in the Transfer events. PercentDone is
// counted against the size SIZE reported.
TEST_F(FtpSession, VsftpdRestartsAndProgress) {
  Vsftpd server(folder_);
  if (!server.ok()) GTEST_SKIP() << "vsftpd did not start";
  const std::string big = folder_.Read("root/big.bin");
  const std::string local(200, 'X');
  struct Case {
    const char* name;
    const char* remote;
    const char* startByte;
    bool append;
    bool toEvents;
    std::string expected;
    const char* commands;
  };
  const Case cases[] = {
      {"StartByte 100", "big.bin", "100", false, false, local.substr(0, 100) + big.substr(100),
       "SIZE big.bin\nEPSV\nREST 100\nRETR big.bin\n"},
      {"no StartByte truncates", "pub/a.txt", "", false, false, "abc", "SIZE pub/a.txt\nEPSV\nRETR pub/a.txt\n"},
      {"AppendToLocalFile", "pub/a.txt", "", true, false, local + "abc", "SIZE pub/a.txt\nEPSV\nRETR pub/a.txt\n"},
      {"into Transfer events", "big.bin", "", false, true, big, "SIZE big.bin\nEPSV\nRETR big.bin\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::ofstream(folder_.File("copy"), std::ios::binary | std::ios::trunc) << local;
    TrailEngine ftp;
    ftp.Aim(server.port(), "anonymous");
    ftp.UseEPSV = true;
    ftp.TransferMode = 2;
    ASSERT_EQ(ftp.PerformAction(kActionLogon), 0) << ftp.lastErrorText.CStr();
    ftp.trail.clear();
    ftp.RemoteFile.Assign(k.remote);
    ftp.StartByte.Assign(k.startByte);
    ftp.AppendToLocalFile = k.append;
    ftp.LocalFile.SetFileName(k.toEvents ? "" : folder_.File("copy").c_str());
    ASSERT_EQ(ftp.PerformAction(kActionDownload), 0) << ftp.lastErrorText.CStr() << ftp.Trail();
    EXPECT_EQ(ftp.Sent(), k.commands);
    const std::string got = k.toEvents ? ftp.transferred : folder_.Read("copy");
    EXPECT_TRUE(got == k.expected) << got.size() << " bytes, not " << k.expected.size();
    const std::string size = std::to_string(std::string(k.remote) == "big.bin" ? big.size() : 3);
    EXPECT_EQ(ftp.lastTransfer, "1 " + size + " 100");
    EXPECT_EQ(ftp.progress, (std::vector<std::string>{"start 1", "end 1"}));
    EXPECT_EQ(ftp.PerformAction(kActionLogoff), 0);
  }
}

// Uploads from LocalFile, passive and active: STOR in blocks of 16000
// bytes with a Transfer event for each, STOR after REST from StartByte on,
// APPE; EndTransfer carries direction 1 after an upload too.
TEST_F(FtpSession, VsftpdUploads) {
  Vsftpd server(folder_, kVsftpdUploads);
  if (!server.ok()) GTEST_SKIP() << "vsftpd did not start";
  std::string body(40000, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 31 + 7);
  std::ofstream(folder_.File("up.bin"), std::ios::binary) << body;
  const std::string big = folder_.Read("root/big.bin");
  std::ofstream(folder_.File("big.bin"), std::ios::binary) << big;
  std::ofstream(folder_.File("root/incoming/restarted"), std::ios::binary) << std::string(100, 'Y');
  std::ofstream(folder_.File("root/incoming/appended"), std::ios::binary) << "head";
  chmod(folder_.File("root/incoming/restarted").c_str(), 0666);
  chmod(folder_.File("root/incoming/appended").c_str(), 0666);
  struct Case {
    const char* name;
    bool passive;
    int action;
    const char* local;
    const char* remote;
    const char* startByte;
    std::string expected;
    std::vector<int> percents;  // empty: not compared
  };
  const Case cases[] = {
      {"passive STOR", true, kActionUpload, "up.bin", "incoming/up.bin", "", body, {40, 80, 100}},
      {"active STOR", false, kActionUpload, "big.bin", "incoming/big.bin", "", big, {}},
      {"STOR after REST", true, kActionUpload, "up.bin", "incoming/restarted", "100",
       std::string(100, 'Y') + body.substr(100), {}},
      {"APPE", false, kActionAppend, "up.bin", "incoming/appended", "", "head" + body, {40, 80, 100}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TrailEngine ftp;
    ftp.Aim(server.port(), "anonymous");
    ftp.Passive = k.passive;
    ftp.TransferMode = 2;
    ftp.LocalFile.SetFileName(folder_.File(k.local).c_str());
    ftp.RemoteFile.Assign(k.remote);
    ftp.StartByte.Assign(k.startByte);
    ASSERT_EQ(ftp.PerformAction(k.action), 0) << ftp.lastErrorText.CStr() << ftp.Trail();
    EXPECT_EQ(ftp.PerformAction(kActionLogoff), 0);
    const std::string got = folder_.Read(std::string("root/") + k.remote);
    EXPECT_TRUE(got == k.expected) << got.size() << " bytes, not " << k.expected.size();
    if (!k.percents.empty()) {
      EXPECT_EQ(ftp.percents, k.percents);
    }
    EXPECT_EQ(ftp.lastTransfer, "0 " + std::to_string(k.expected.size() - (k.action == kActionAppend ? 4 : 0)) + " 100");
    EXPECT_EQ(ftp.progress, (std::vector<std::string>{"start 0", "end 1"}));
    EXPECT_TRUE(ftp.errors.empty()) << testing::PrintToString(ftp.errors);
  }
  {
    // RealTimeUpload: what is appended to the file while it goes out goes
    // too, and the upload ends once the file has stopped growing for the
    // age limit; the size being unknown, PercentDone is -1.
    SCOPED_TRACE("RealTimeUpload");
    std::ofstream(folder_.File("grow.bin"), std::ios::binary) << body.substr(0, 20000);
    TrailEngine ftp;
    ftp.Aim(server.port(), "anonymous");
    ftp.TransferMode = 2;
    ftp.DataChannel().RealTimeUpload = true;
    ftp.DataChannel().RealTimeUploadAgeLimit = 1;
    ftp.LocalFile.SetFileName(folder_.File("grow.bin").c_str());
    ftp.RemoteFile.Assign("incoming/grow.bin");
    bool grown = false;
    ftp.onTransfer = [&]() {
      if (grown) return;
      grown = true;
      std::ofstream(folder_.File("grow.bin"), std::ios::binary | std::ios::app) << body.substr(20000);
    };
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(ftp.PerformAction(kActionUpload), 0) << ftp.lastErrorText.CStr();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_TRUE(folder_.Read("root/incoming/grow.bin") == body);
    EXPECT_EQ(ftp.percents, std::vector<int>(ftp.percents.size(), -1));
    EXPECT_EQ(ftp.PerformAction(kActionLogoff), 0);
  }
  // A local file that does not exist fails before anything goes out.
  TrailEngine ftp;
  ftp.Aim(server.port(), "anonymous");
  ftp.LocalFile.SetFileName(folder_.File("missing").c_str());
  ftp.RemoteFile.Assign("incoming/missing");
  EXPECT_EQ(ftp.PerformAction(kActionUpload), kLocalFileError);
  EXPECT_EQ(ftp.Sent().find("STOR"), std::string::npos);
}

// A connection to the listening socket from another address than the
// server's is refused and reported; the server's own connection still
// brings the file, with nothing of the intruder's bytes in it.
TEST_F(FtpSession, ActiveModeRefusesAnotherPeer) {
  Vsftpd server(folder_);
  if (!server.ok()) GTEST_SKIP() << "vsftpd did not start";
  for (const bool eprt : {false, true}) {
    SCOPED_TRACE(eprt ? "EPRT" : "PORT");
    TrailEngine ftp;
    ftp.Aim(server.port(), "anonymous");
    ftp.Passive = false;
    ftp.UseEPRT = eprt;
    ftp.TransferMode = 2;
    int intruder = -1;
    bool intruderTried = false;
    ftp.onCommand = [&](const std::string& line) {
      const int port = ActivePort(line);
      if (port == 0) return;
      intruderTried = true;
      intruder = ConnectFromSecondLoopback(port, "injected bytes");
    };
    ftp.RemoteFile.Assign("pub/a.txt");
    ftp.LocalFile.SetFileName(folder_.File("copy").c_str());
    const int rc = ftp.PerformAction(kActionDownload);
    ASSERT_TRUE(intruderTried);
    if (intruder < 0) GTEST_SKIP() << "no connection from 127.0.0.2 could be made";
    EXPECT_EQ(rc, 0) << ftp.lastErrorText.CStr();
    EXPECT_EQ(folder_.Read("copy"), "abc");
    EXPECT_EQ(ftp.errors, (std::vector<std::string>{
                              "311 Refused a data connection from 127.0.0.2: not the server's address."}));
    // The intruder's connection was closed (reset, as its bytes went unread).
    char byte = 0;
    EXPECT_LE(recv(intruder, &byte, 1, 0), 0);
    close(intruder);
    EXPECT_EQ(ftp.PerformAction(kActionLogoff), 0);
  }
}

// PortRange: a port of the range that is taken is passed over, and the
// next transfer goes on from the port taken last.
TEST_F(FtpSession, VsftpdActivePortRange) {
  Vsftpd server(folder_);
  if (!server.ok()) GTEST_SKIP() << "vsftpd did not start";
  // A port that stays taken, and the two above it for the range, below the
  // ephemeral ports so that no other connection of the machine takes them.
  // Bound as the listening socket binds (SO_REUSEADDR: a closed connection
  // of an earlier run does not count).
  auto bound = [](int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || listen(fd, 1) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  };
  int first = 0;
  int taken = -1;
  for (int attempt = 0; attempt < 20 && taken < 0; ++attempt) {
    first = 12000 + static_cast<int>((getpid() * 3 + attempt * 97) % 7000);
    taken = bound(first);
    for (const int port : {first + 1, first + 2}) {
      const int probe = bound(port);
      if (probe >= 0) close(probe);
      if (probe < 0 && taken >= 0) {
        close(taken);
        taken = -1;
      }
    }
  }
  if (taken < 0) GTEST_SKIP() << "no three free ports in a row";
  TrailEngine ftp;
  ftp.Aim(server.port(), "anonymous");
  ftp.Passive = false;
  ftp.PortRange.Assign((std::to_string(first) + "-" + std::to_string(first + 2)).c_str());
  std::vector<int> ports;
  ftp.onCommand = [&](const std::string& line) {
    if (const int port = ActivePort(line)) ports.push_back(port);
  };
  ftp.RemoteFile.Assign("pub");
  ASSERT_EQ(ftp.PerformAction(kActionNameList), 0) << ftp.lastErrorText.CStr();
  ASSERT_EQ(ftp.PerformAction(kActionNameList), 0) << ftp.lastErrorText.CStr();
  EXPECT_EQ(ports, (std::vector<int>{first + 1, first + 2}));
  EXPECT_EQ(ftp.DirList.Count(), 10);
  close(taken);
  EXPECT_EQ(ftp.PerformAction(kActionLogoff), 0);
}

// vsftpd with TLS on the control connection: explicit ("AUTH TLS", then the
// credentials and "PBSZ 0"/"PROT P" inside the opening) and implicit.
TEST_F(FtpSession, VsftpdTlsSessions) {
  REQUIRE_PEER_FOLDER(folder_);
  struct Case {
    const char* name;
    int startMode;
    const char* config;
    const char* sent;
  };
  const Case cases[] = {
      {"explicit", 2, "", "AUTH TLS\nUSER anonymous\nPBSZ 0\nPROT P\nPWD\nQUIT\n"},
      {"implicit", 1, "implicit_ssl=YES\n", "USER anonymous\nPBSZ 0\nPROT P\nPWD\nQUIT\n"},
      {"explicit, clear data channel", 2, "", "AUTH TLS\nUSER anonymous\nPBSZ 0\nPROT C\nPWD\nQUIT\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Vsftpd server(folder_, std::string("ssl_enable=YES\nallow_anon_ssl=YES\nforce_anon_logins_ssl=NO\n"
                                       "force_anon_data_ssl=NO\nrequire_ssl_reuse=NO\nssl_ciphers=HIGH\nrsa_cert_file=") +
                               folder_.File("cert.pem") + "\nrsa_private_key_file=" + folder_.File("key.pem") +
                               "\n" + k.config);
    if (!server.ok()) GTEST_SKIP() << "vsftpd did not start";
    TrailEngine ftp;
    // TLS through the platform provider (the system libssl).
    ftp.SetSslProvider(1);
    const char* result = nullptr;
    ftp.Configure("UsePlatformCertVerification=false", result);
    // The server's self-signed certificate is pinned.
    const std::string pem = folder_.Read("cert.pem");
    ASSERT_EQ(ftp.SetSslAcceptServerCertEncoded(pem.data(), static_cast<int>(pem.size())), 0);
    ASSERT_EQ(ftp.SetSslStartMode(k.startMode), 0);
    ftp.Aim(server.port(), "anonymous");
    ftp.UseClearDataChannel = strstr(k.name, "clear") != nullptr ? 1 : 0;
    ASSERT_EQ(ftp.PerformAction(kActionLogon), 0) << ftp.lastErrorText.CStr() << testing::PrintToString(ftp.trail);
    EXPECT_STREQ(ftp.QueryRemotePath(), "/");
    EXPECT_EQ(ftp.PerformAction(kActionLogoff), 0);
    EXPECT_EQ(ftp.Sent(), k.sent);
  }
}

// TLS on the data connection after PROT P: vsftpd refuses plain data
// connections (force_anon_data_ssl), so a listing, a download and an upload
// only work when the data connection runs TLS, passive or active, with
// either TLS provider.
TEST_F(FtpSession, VsftpdTlsDataConnections) {
  REQUIRE_PEER_FOLDER(folder_);
  struct Case {
    const char* name;
    int startMode;
    bool passive;
    int provider;  // 1 platform, 2 the library's own engine
    bool reuse;    // ReusePISSLSessionInDI and ReuseSSLSessionInDI
  };
  const Case cases[] = {
      {"explicit, passive, platform", 2, true, 1, true},
      {"explicit, active, platform", 2, false, 1, true},
      {"implicit, passive, platform", 1, true, 1, true},
      {"implicit, active, platform", 1, false, 1, true},
      {"explicit, passive, own", 2, true, 2, true},
      {"explicit, active, own", 2, false, 2, true},
      {"explicit, passive, platform, no reuse", 2, true, 1, false},
      {"explicit, passive, own, no reuse", 2, true, 2, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The data connections resume the control connection's TLS session,
    // which vsftpd insists on.
    Vsftpd server(folder_, std::string("ssl_enable=YES\nallow_anon_ssl=YES\nforce_anon_logins_ssl=NO\n"
                                       "force_anon_data_ssl=YES\nssl_ciphers=HIGH\nrequire_ssl_reuse=YES"
                                       "\nrsa_cert_file=") +
                               folder_.File("cert.pem") + "\nrsa_private_key_file=" + folder_.File("key.pem") + "\n" +
                               (k.startMode == 1 ? "implicit_ssl=YES\n" : "") + kVsftpdUploads);
    if (!server.ok()) GTEST_SKIP() << "vsftpd did not start";
    TrailEngine ftp;
    ASSERT_EQ(ftp.SetSslProvider(k.provider), 0) << ftp.lastErrorText.CStr();
    const char* result = nullptr;
    ftp.Configure("UsePlatformCertVerification=false", result);
    const std::string pem = folder_.Read("cert.pem");
    ASSERT_EQ(ftp.SetSslAcceptServerCertEncoded(pem.data(), static_cast<int>(pem.size())), 0);
    ASSERT_EQ(ftp.SetSslStartMode(k.startMode), 0);
    ftp.Aim(server.port(), "anonymous");
    ftp.Passive = k.passive;
    ftp.TransferMode = 2;
    ftp.RemoteFile.Assign("pub");
    ftp.ReusePISSLSessionInDI = ftp.ReuseSSLSessionInDI = k.reuse;
    if (!k.reuse) {
      // A full handshake on the data connection is refused.
      EXPECT_NE(ftp.PerformAction(kActionLongList), 0) << ftp.Trail();
      continue;
    }
    ASSERT_EQ(ftp.PerformAction(kActionLongList), 0) << ftp.lastErrorText.CStr() << ftp.Trail()
                                                      << testing::PrintToString(ftp.errors);
    ASSERT_EQ(ftp.DirList.Count(), 10);
    EXPECT_STREQ(ftp.DirList.Get(6), "sub dir");
    ftp.RemoteFile.Assign("big.bin");
    ftp.LocalFile.SetFileName(folder_.File("copy").c_str());
    ASSERT_EQ(ftp.PerformAction(kActionDownload), 0) << ftp.lastErrorText.CStr() << testing::PrintToString(ftp.errors)
                                                      << ftp.Trail();
    EXPECT_TRUE(folder_.Read("copy") == folder_.Read("root/big.bin"));
    ftp.RemoteFile.Assign("incoming/up.bin");
    ASSERT_EQ(ftp.PerformAction(kActionUpload), 0) << ftp.lastErrorText.CStr() << testing::PrintToString(ftp.errors);
    EXPECT_TRUE(folder_.Read("root/incoming/up.bin") == folder_.Read("copy"));
    unlink(folder_.File("root/incoming/up.bin").c_str());
    EXPECT_EQ(ftp.PerformAction(kActionLogoff), 0);
    EXPECT_TRUE(ftp.errors.empty()) << testing::PrintToString(ftp.errors) << ftp.Trail();
    // The data connection's TLS reports are told apart from the control's.
    EXPECT_NE(ftp.Trail().find("S [DI] "), std::string::npos);
  }
}


// Through a SOCKS 5 proxy (microsocks, connecting out from 127.0.0.2): the
// data connections take the control connection's proxy, or vsftpd, which
// sees the control from 127.0.0.2, would refuse a data connection from
// 127.0.0.1.
TEST_F(FtpSession, VsftpdThroughASocksProxy) {
  Vsftpd server(folder_);
  if (!server.ok()) GTEST_SKIP() << "vsftpd did not start";
  const int proxyPort = loopback::FreePort();
  PeerProcess proxy;
  if (!proxy.Start({"/usr/bin/microsocks", "-i", "127.0.0.1", "-p", std::to_string(proxyPort), "-b", "127.0.0.2"},
                   folder_.File("microsocks.out")) ||
      !loopback::WaitUntilAccepts(proxyPort)) {
    GTEST_SKIP() << "microsocks did not start (scripts/install-deps.sh)";
  }
  for (const bool block : {false, true}) {
    SCOPED_TRACE(block ? "BlockConnectOnPASV" : "connect while the command goes");
    TrailEngine ftp;
    ftp.Aim(server.port(), "anonymous");
    ftp.TransferMode = 2;
    ftp.BlockConnectOnPASV = block;
    ASSERT_EQ(ftp.tunnel.SetFirewallType(3), 0);
    ASSERT_EQ(ftp.tunnel.SetFirewallHost("127.0.0.1"), 0);
    ftp.tunnel.FirewallPort = proxyPort;
    ftp.RemoteFile.Assign("pub");
    ASSERT_EQ(ftp.PerformAction(kActionLongList), 0) << ftp.lastErrorText.CStr() << ftp.Trail();
    EXPECT_EQ(ftp.DirList.Count(), 10);
    ftp.RemoteFile.Assign("big.bin");
    ftp.LocalFile.SetFileName(folder_.File("copy").c_str());
    ASSERT_EQ(ftp.PerformAction(kActionDownload), 0) << ftp.lastErrorText.CStr();
    EXPECT_TRUE(folder_.Read("copy") == folder_.Read("root/big.bin"));
    EXPECT_EQ(ftp.PerformAction(kActionLogoff), 0);
  }
}

// The mtime of a file in seconds, -1 when it cannot be read.
int64_t ModifiedSeconds(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_mtime) : -1;
}

// Downloads onto an existing LocalFile (Overwrite, AppendToLocalFile), the
// local file after a failed download, PreserveFileTime from MDTM, and the
// size and time queries, against vsftpd.
TEST_F(FtpSession, VsftpdDownloadRules) {
  // 2001-02-03 04:05:06 UTC on the remote file, before vsftpd serves it.
  constexpr int64_t kStamp = 981173106;
  Vsftpd server(folder_);
  if (!server.ok()) GTEST_SKIP() << "vsftpd did not start";
  const std::string remote = folder_.File("root/pub/a.txt");
  const timespec stamp[2] = {{kStamp, 0}, {kStamp, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, remote.c_str(), stamp, 0), 0);
  std::ofstream(folder_.File("root/pub/empty"));
  const std::string local = folder_.File("local");
  struct Case {
    const char* name;
    const char* remote;
    bool overwrite;
    bool append;
    bool percent;
    bool existing;  // "old" is in the local file first
    int rc;
    const char* commands;
    const char* content;  // null: the local file is absent
  };
  const Case cases[] = {
      {"existing file, Overwrite off", "pub/a.txt", false, false, true, true, 148, "", "old"},
      {"existing file, append", "pub/a.txt", false, true, true, true, 0, "SIZE pub/a.txt\nPASV\nRETR pub/a.txt\n",
       "oldabc"},
      // A refused SIZE costs only the percentage: RETR's refusal ends it.
      {"SIZE refused", "pub/missing", true, false, true, true, 141, "SIZE pub/missing\nPASV\nRETR pub/missing\n",
       "old"},
      {"RETR refused, existing file untouched", "pub/missing", true, false, false, true, 141,
       "PASV\nRETR pub/missing\n", "old"},
      {"RETR refused, no file made", "pub/missing", true, false, false, false, 141, "PASV\nRETR pub/missing\n",
       nullptr},
      {"empty file", "pub/empty", false, false, false, false, 0, "PASV\nRETR pub/empty\n", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::remove(local.c_str());
    if (k.existing) std::ofstream(local) << "old";
    TrailEngine ftp;
    ftp.Aim(server.port(), "anonymous");
    ftp.TransferMode = 2;
    ASSERT_EQ(ftp.PerformAction(kActionLogon), 0) << ftp.lastErrorText.CStr();
    ftp.trail.clear();
    ftp.Overwrite = k.overwrite;
    ftp.AppendToLocalFile = k.append;
    ftp.CalculatePercentDone = k.percent;
    ftp.RemoteFile.Assign(k.remote);
    ftp.LocalFile.SetFileName(local.c_str());
    EXPECT_EQ(ftp.PerformAction(kActionDownload), k.rc) << ftp.lastErrorText.CStr();
    if (k.rc == 148) {
      EXPECT_STREQ(ftp.lastErrorText.CStr(), "LocalFile already exists and Overwrite is False.");
    }
    EXPECT_EQ(ftp.Sent(), k.commands);
    if (k.content == nullptr) {
      EXPECT_FALSE(FileHandle::Exists(local.c_str()));
    } else {
      EXPECT_EQ(folder_.Read("local"), k.content);
    }
    ftp.Disconnect();
  }

  TrailEngine ftp;
  ftp.Aim(server.port(), "anonymous");
  ftp.TransferMode = 2;
  // A local file that cannot be made fails the download.
  ftp.RemoteFile.Assign("pub/a.txt");
  ftp.LocalFile.SetFileName(folder_.File("no such folder/a.txt").c_str());
  EXPECT_EQ(ftp.PerformAction(kActionDownload), kFileCannotCreate);
  EXPECT_STREQ(ftp.lastErrorText.CStr(), "Error opening local file.");
  // A download interrupted after its first block removes the file it made.
  ftp.RemoteFile.Assign("big.bin");
  ftp.LocalFile.SetFileName(local.c_str());
  std::remove(local.c_str());
  ftp.onTransfer = [&]() { ftp.PerformAction(kActionInterrupt); };
  EXPECT_EQ(ftp.PerformAction(kActionDownload), 301);
  EXPECT_GT(ftp.transfers, 0);
  EXPECT_FALSE(FileHandle::Exists(local.c_str()));
  // The session goes on: the interrupted command's replies were read.
  // PreserveFileTime: the local copy gets the server's time.
  ftp.onTransfer = nullptr;
  ftp.PreserveFileTime = 1;
  ftp.RemoteFile.Assign("pub/a.txt");
  ASSERT_EQ(ftp.PerformAction(kActionDownload), 0) << ftp.lastErrorText.CStr();
  EXPECT_EQ(folder_.Read("local"), "abc");
  EXPECT_EQ(ModifiedSeconds(local), kStamp);
  // The queries.
  EXPECT_EQ(ftp.QueryFileSize(), 3);
  ftp.FileTimeFormat.Clear();
  EXPECT_STREQ(ftp.QueryFileTime(), "20010203040506");
  ftp.FileTimeFormat.Assign("yyyy-MM-dd HH:mm:ss");
  EXPECT_STREQ(ftp.QueryFileTime(), "2001-02-03 04:05:06");
  ftp.RemoteFile.Assign("pub/missing");
  EXPECT_EQ(ftp.QueryFileSize(), 141);
  EXPECT_STREQ(ftp.QueryFileTime(), "");
  EXPECT_EQ(ftp.lastErrorCode, 141);
  EXPECT_EQ(ftp.PerformAction(kActionLogoff), 0);
}

// The remote file and directory actions against vsftpd: store, store
// unique, rename, delete, directories, existence, and the DirList readers.
TEST_F(FtpSession, VsftpdFileActions) {
  Vsftpd server(folder_, std::string(kVsftpdUploads) + "anon_mkdir_write_enable=YES\n");
  if (!server.ok()) GTEST_SKIP() << "vsftpd did not start";
  std::ofstream(folder_.File("up.txt")) << "uploaded";
  TrailEngine ftp;
  ftp.Aim(server.port(), "anonymous");
  ftp.TransferMode = 2;
  ftp.RemotePath.Assign("incoming");
  // The upload's arguments are checked before anything goes out.
  struct Refusal {
    int action;
    const char* local;
    const char* remote;
    int rc;
    const char* text;
  };
  const std::string missing = folder_.File("missing");
  const Refusal refusals[] = {
      {kActionUpload, "", "", 146, "Please specify a remote file for upload."},
      {kActionAppend, "", "", 146, "Please specify a remote file for upload."},
      {kActionUpload, "", "x", 145, "Please specify a local file for upload."},
      {kActionUniqueUpload, missing.c_str(), "", 145, "Can't open LocalFile for reading."},
  };
  for (const Refusal& k : refusals) {
    ftp.LocalFile.SetFileName(k.local);
    ftp.RemoteFile.Assign(k.remote);
    EXPECT_EQ(ftp.PerformAction(k.action), k.rc);
    EXPECT_STREQ(ftp.lastErrorText.CStr(), k.text);
  }
  ftp.trail.clear();
  ftp.LocalFile.SetFileName(folder_.File("up.txt").c_str());
  ftp.RemoteFile.Assign("up.txt");
  ASSERT_EQ(ftp.PerformAction(kActionUpload), 0) << ftp.lastErrorText.CStr();
  // STOU with no name: the server picks one.
  ftp.RemoteFile.Clear();
  ASSERT_EQ(ftp.PerformAction(kActionUniqueUpload), 0) << ftp.lastErrorText.CStr();
  ftp.RemoteFile.Assign("up.txt");
  EXPECT_EQ(ftp.RenameFile("renamed.txt"), 0) << ftp.lastErrorText.CStr();
  ftp.RemoteFile.Assign("missing");
  EXPECT_EQ(ftp.RenameFile("other"), 141);
  EXPECT_EQ(ftp.MakeDirectory("made"), 0) << ftp.lastErrorText.CStr();
  EXPECT_EQ(ftp.MakeDirectory("made"), 141);
  ftp.RemoteFile.Assign("renamed.txt");
  EXPECT_TRUE(ftp.CheckFileExists());
  EXPECT_STREQ(ftp.GetDirListFileName(0), "renamed.txt");
  EXPECT_EQ(ftp.lastErrorCode, 0);
  for (const int bad : {-1, 1}) {
    EXPECT_STREQ(ftp.GetDirListFileName(bad), "");
    EXPECT_EQ(ftp.lastErrorCode, 432);
    EXPECT_STREQ(ftp.lastErrorText.CStr(), "Invalid index (EntryIndex).");
  }
  ftp.RemoteFile.Clear();
  ASSERT_EQ(ftp.PerformAction(kActionLongList), 0) << ftp.lastErrorText.CStr();
  ASSERT_EQ(ftp.DirListCount(), 3);
  int dirs = 0;
  for (int i = 0; i < 3; ++i) {
    const std::string name = ftp.GetDirListFileName(i);
    dirs += ftp.GetDirListIsDir(i);
    if (name == "renamed.txt") {
      EXPECT_EQ(ftp.GetDirListFileSize(i), 8);
    }
    EXPECT_NE(std::string(ftp.GetDirListEntry(i)).find(name), std::string::npos);
    EXPECT_FALSE(std::string(ftp.GetDirListFileTime(i)).empty());
  }
  EXPECT_EQ(dirs, 1);
  EXPECT_EQ(ftp.DeleteFile("renamed.txt"), 0) << ftp.lastErrorText.CStr();
  EXPECT_EQ(ftp.DeleteFile("renamed.txt"), 141);
  EXPECT_FALSE(ftp.CheckFileExists());
  EXPECT_EQ(ftp.RemoveDirectory("made"), 0) << ftp.lastErrorText.CStr();
  const size_t before = ftp.trail.size();
  ftp.RemoteFile.Clear();
  EXPECT_FALSE(ftp.CheckFileExists());
  EXPECT_EQ(ftp.trail.size(), before);
  EXPECT_EQ(ftp.PerformAction(kActionLogoff), 0);
  EXPECT_EQ(folder_.Read("root/incoming/renamed.txt"), "");
  EXPECT_FALSE(FileHandle::Exists(folder_.File("root/incoming/made").c_str()));
  // Sent: the upload, STOU without an argument, no RNTO after the refused
  // RNFR.
  const std::string sent = ftp.Sent();
  for (const char* expected :
       {"STOR up.txt\n", "STOU\n", "RNFR up.txt\nRNTO renamed.txt\n", "RNFR missing\nMKD made\n", "MKD made\n",
        "DELE renamed.txt\n", "RMD made\n"}) {
    EXPECT_NE(sent.find(expected), std::string::npos) << expected << " not in\n" << sent;
  }
}


// What vsftpd does not offer, from a scripted server: MLST on the control
// connection, MFMT after STOR with PreserveFileTime, and a refused MDTM
// after a download, which fails it but keeps the complete file.
TEST_F(FtpSession, FactsAndRemoteTimes) {
  ScriptedPeer peer(folder_, R"PY(
c.sendall(b"220 hi\r\n")
log(line()); c.sendall(b"230 in\r\n")
log(line()); c.sendall(b"250-Listing f\r\n type=file;size=12;modify=20010203040506; f\r\n250 End\r\n")
def data_connection(reply):
    d = socket.socket(); d.bind(("127.0.0.1", 0)); d.listen(1); d.settimeout(5)
    p = d.getsockname()[1]
    log(line()); c.sendall(("227 Entering Passive Mode (127,0,0,1,%d,%d)\r\n" % (p // 256, p % 256)).encode())
    log(line())
    x, _ = d.accept()
    c.sendall(reply)
    return x
x = data_connection(b"150 send\r\n")
got = b""
while True:
    b = x.recv(65536)
    if not b:
        break
    got += b
log("UPLOAD " + got.decode())
c.sendall(b"226 ok\r\n")
log(line()); c.sendall(b"213 File modification time set.\r\n")
log(line()); c.sendall(b"213 5\r\n")
x = data_connection(b"150 here\r\n")
x.sendall(b"12345"); x.close(); c.sendall(b"226 done\r\n")
log(line()); c.sendall(b"550 no time\r\n")
log(line())
)PY");
  REQUIRE_PEER(peer);
  const std::string local = folder_.File("up.txt");
  std::ofstream(local) << "payload";
  // 2001-02-03 04:05:06 UTC.
  const timespec stamp[2] = {{981173106, 0}, {981173106, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, local.c_str(), stamp, 0), 0);
  TrailEngine ftp;
  ftp.Aim(peer.port(), "u");
  ftp.UseMLST = 1;
  ftp.RemoteFile.Assign("f");
  ASSERT_EQ(ftp.PerformAction(kActionLongList), 0) << ftp.lastErrorText.CStr();
  ASSERT_EQ(ftp.DirListCount(), 1);
  EXPECT_STREQ(ftp.GetDirListFileName(0), "f");
  EXPECT_EQ(ftp.GetDirListFileSize(0), 12);
  ftp.PreserveFileTime = 1;
  ftp.LocalFile.SetFileName(local.c_str());
  ftp.RemoteFile.Assign("r.txt");
  ASSERT_EQ(ftp.PerformAction(kActionUpload), 0) << ftp.lastErrorText.CStr();
  ftp.LocalFile.SetFileName(folder_.File("down.txt").c_str());
  EXPECT_EQ(ftp.PerformAction(kActionDownload), 141);
  EXPECT_STREQ(ftp.lastErrorText.CStr(), "FTP protocol error: 550 no time");
  EXPECT_EQ(folder_.Read("down.txt"), "12345");
  EXPECT_EQ(ftp.PerformAction(kActionLogoff), 0);
  EXPECT_EQ(peer.Log(), "USER u\nMLST f\nPASV\nSTOR r.txt\nUPLOAD payload\nMFMT 20010203040506.0000 r.txt\n"
                        "SIZE r.txt\nPASV\nRETR r.txt\nMDTM r.txt\nQUIT\n");
}

}  // namespace
}  // namespace velquor::ftp

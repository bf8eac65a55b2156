// The FTP engine where real and hostile servers showed faults: arguments
// with line breaks (vsftpd must never see the command they would add),
// ASCII mode with its line ends both ways and a SIZE the server refuses
// there (proftpd, pyftpdlib, and a scripted server that shows the bytes on
// the wire), an EPSV reply naming another host, replies without end, and
// an IPv6 literal RemoteHost whatever UseIPv6 says.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/client/scripted_peer.h"
#include "test_util.h"
#include "transfer/ftp/ftp_trail_engine.h"
#include "transfer/ftp/proftpd_peer.h"
#include "transfer/ftp/pyftpdlib_peer.h"
#include "transfer/ftp/vsftpd_peer.h"

namespace velquor::ftp {
namespace {

using peer_test::PeerFolder;
using peer_test::ScriptedPeer;

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

TEST(FtpPeerFaults, ArgumentsWithALineBreakNeverReachVsftpd) {
  PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  Vsftpd server(folder, kVsftpdUploads);
  if (!server.ok()) GTEST_SKIP() << "vsftpd did not start (scripts/install-deps.sh)";
  const std::string victim = folder.File("root/incoming/victim1");
  std::ofstream(victim) << "keep";
  chmod(victim.c_str(), 0666);
  TrailEngine ftp;
  ftp.Aim(server.port(), "anonymous");
  ftp.TransferMode = 2;
  ASSERT_EQ(ftp.PerformAction(kActionLogon), 0) << ftp.lastErrorText.CStr() << ftp.Trail();
  const char* injected = "a\r\nDELE incoming/victim1";
  struct Case {
    const char* name;
    std::function<int()> run;
  };
  const Case cases[] = {
      {"Download", [&] {
         ftp.RemoteFile.Assign(injected);
         ftp.LocalFile.SetFileName(folder.File("got").c_str());
         return ftp.PerformAction(kActionDownload);
       }},
      {"DeleteFile", [&] { return ftp.DeleteFile(injected); }},
      {"MakeDirectory", [&] { return ftp.MakeDirectory("x\nDELE incoming/victim1"); }},
      {"RenameFile", [&] {
         ftp.RemoteFile.Assign("incoming/victim1");
         return ftp.RenameFile("y\rDELE incoming/victim1");
       }},
      {"ChangeRemotePath", [&] { return ftp.ChangeRemotePath(injected); }},
      {"SendCommand", [&] { return ftp.SendCommand("NOOP\r\nDELE incoming/victim1"); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(k.run(), -1);
    EXPECT_STREQ(ftp.lastErrorText.CStr(), "A command holds a line break.");
    EXPECT_TRUE(Exists(victim));
  }
  EXPECT_EQ(ftp.Sent().find("DELE"), std::string::npos) << ftp.Sent();
  // The session goes on.
  ftp.RemoteFile.Assign("incoming/victim1");
  ftp.LocalFile.SetFileName(folder.File("got").c_str());
  ASSERT_EQ(ftp.PerformAction(kActionDownload), 0) << ftp.lastErrorText.CStr() << ftp.Trail();
  EXPECT_EQ(folder.Read("got"), "keep");
}

// A text file in ASCII mode against real servers: a download turns the
// network's CR LF into LF, an upload that comes back is the file it was,
// and the SIZE these servers refuse in ASCII mode costs only the
// percentage.
TEST(FtpPeerFaults, AsciiModeAgainstRealServers) {
  struct Server {
    const char* name;
    std::function<std::unique_ptr<FtpPeerServer>(const PeerFolder&)> start;
  };
  const Server servers[] = {
      {"proftpd", [](const PeerFolder& folder) { return std::make_unique<Proftpd>(folder, false); }},
      {"pyftpdlib", [](const PeerFolder& folder) { return std::make_unique<Pyftpdlib>(folder); }},
  };
  const std::string text = "first line\nsecond line\n\nlast line without end";
  for (const Server& s : servers) {
    SCOPED_TRACE(s.name);
    PeerFolder folder;
    REQUIRE_PEER_FOLDER(folder);
    const std::unique_ptr<FtpPeerServer> server = s.start(folder);
    if (!server->ok()) GTEST_SKIP() << server->reason();
    const int port = server->port();
    std::ofstream(folder.File("root/pub/text.txt"), std::ios::binary) << text;
    TrailEngine ftp;
    ftp.Aim(port, "anonymous");
    ftp.Password.Assign("tester@example.org");
    ftp.TransferMode = 1;
    ASSERT_EQ(ftp.CalculatePercentDone, 1);
    ftp.RemoteFile.Assign("pub/text.txt");
    ftp.LocalFile.SetFileName(folder.File("down.txt").c_str());
    ASSERT_EQ(ftp.PerformAction(kActionDownload), 0) << ftp.lastErrorText.CStr() << ftp.Trail();
    EXPECT_NE(ftp.Sent().find("TYPE A\n"), std::string::npos) << ftp.Sent();
    EXPECT_NE(ftp.Trail().find("1 550"), std::string::npos) << "the server took SIZE in ASCII mode\n" << ftp.Trail();
    EXPECT_EQ(folder.Read("down.txt"), text);
    for (int percent : ftp.percents) EXPECT_EQ(percent, 0);
    // Up in ASCII mode, down again in binary mode: the server keeps its
    // own LF line ends.
    ftp.RemoteFile.Assign("incoming/up.txt");
    ftp.LocalFile.SetFileName(folder.File("down.txt").c_str());
    ASSERT_EQ(ftp.PerformAction(kActionUpload), 0) << ftp.lastErrorText.CStr() << ftp.Trail();
    ASSERT_EQ(ftp.ChangeTransferMode(2), 0);
    ftp.LocalFile.SetFileName(folder.File("binary.txt").c_str());
    ASSERT_EQ(ftp.PerformAction(kActionDownload), 0) << ftp.lastErrorText.CStr() << ftp.Trail();
    EXPECT_EQ(folder.Read("binary.txt"), text);
    EXPECT_TRUE(ftp.errors.empty()) << testing::PrintToString(ftp.errors);
  }
}

// The bytes of ASCII transfers on the wire, where a real server would hide
// them: the server logs an upload's bytes and sends a download's, with
// line ends cut across its writes.
TEST(FtpPeerFaults, AsciiLineEndsOnTheWire) {
  struct Case {
    const char* name;
    int action;
    std::string local;   // the file the client has (upload) or gets (download)
    std::string wire;    // what the server logs (upload) or sends (download)
    int cutAt;           // a download's bytes go in two writes cut here
  };
  const Case cases[] = {
      {"upload", kActionUpload, "a\nb\r\nc\rd\n\n", "a\r\nb\r\nc\rd\r\n\r\n", 0},
      {"download", kActionDownload, "a\nb\nc\rd\n\ne", "a\r\nb\r\nc\rd\r\n\r\ne", 0},
      {"download, CR LF cut apart", kActionDownload, "a\nb\n", "a\r\nb\r\n", 2},
      {"download, a CR at the end", kActionDownload, "a\nb\r", "a\r\nb\r", 0},
      {"download, CR CR LF", kActionDownload, "a\r\nb", "a\r\r\nb", 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    PeerFolder folder;
    REQUIRE_PEER_FOLDER(folder);
    std::ofstream(folder.File("wire"), std::ios::binary) << k.wire;
    std::ofstream(folder.File("cut")) << k.cutAt;
    ScriptedPeer peer(folder, R"PY(
wire = open(folder + "/wire", "rb").read()
cut = int(open(folder + "/cut").read())
c.sendall(b"220 hi\r\n")
while True:
    command = line()
    if not command: break
    verb = command.split(b" ")[0]
    if verb == b"PASV":
        d = socket.socket(); d.bind(("127.0.0.1", 0)); d.listen(1); d.settimeout(5)
        p = d.getsockname()[1]
        c.sendall(("227 ok (127,0,0,1,%d,%d)\r\n" % (p // 256, p % 256)).encode())
    elif verb == b"RETR":
        x, _ = d.accept()
        c.sendall(b"150 here\r\n")
        if cut:
            x.sendall(wire[:cut]); time.sleep(0.2); x.sendall(wire[cut:])
        else:
            x.sendall(wire)
        x.close()
        c.sendall(b"226 done\r\n")
    elif verb == b"STOR":
        x, _ = d.accept()
        c.sendall(b"150 send\r\n")
        got = b""
        while True:
            b = x.recv(65536)
            if not b: break
            got += b
        log(got.hex())
        c.sendall(b"226 done\r\n")
    elif verb == b"SIZE":
        c.sendall(b"550 not in ASCII mode\r\n")
    elif verb == b"QUIT":
        c.sendall(b"221 bye\r\n"); break
    else:
        c.sendall(b"200 ok\r\n")
)PY");
    REQUIRE_PEER(peer);
    TrailEngine ftp;
    ftp.Aim(peer.port(), "u");
    ftp.TransferMode = 1;
    ftp.RemoteFile.Assign("f");
    const std::string local = folder.File("local");
    if (k.action == kActionUpload) std::ofstream(local, std::ios::binary) << k.local;
    ftp.LocalFile.SetFileName(local.c_str());
    ASSERT_EQ(ftp.PerformAction(k.action), 0) << ftp.lastErrorText.CStr() << ftp.Trail();
    EXPECT_EQ(ftp.PerformAction(kActionLogoff), 0);
    if (k.action == kActionUpload) {
      std::string hex;
      for (unsigned char ch : k.wire) hex += std::string{"0123456789abcdef"[ch >> 4], "0123456789abcdef"[ch & 15]};
      EXPECT_EQ(peer.Log(), hex + "\n");
    } else {
      EXPECT_EQ(folder.Read("local"), k.local);
    }
  }
}

// EPSV gives only a port: the data connection goes to the control
// connection's host, whatever address the reply names.
TEST(FtpPeerFaults, EpsvConnectsToTheControlConnectionsHost) {
  struct Case {
    const char* name;
    const char* form;  // the reply's text around the port (%d)
  };
  const Case cases[] = {
      {"another host", "229 ok (|1|127.0.0.2|%d|)\r\n"},
      {"no address", "229 ok (|||%d|)\r\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    PeerFolder folder;
    REQUIRE_PEER_FOLDER(folder);
    std::ofstream(folder.File("form")) << k.form;
    ScriptedPeer peer(folder, R"PY(
form = open(folder + "/form").read()
c.sendall(b"220 hi\r\n")
log(line()); c.sendall(b"230 in\r\n")
log(line()); c.sendall(b"200 ok\r\n")
log(line())
d = socket.socket(); d.bind(("127.0.0.1", 0)); d.listen(1); d.settimeout(5)
p = d.getsockname()[1]
# A listener on the other host's address and the same port, which must stay
# unused.
other = socket.socket(); other.bind(("127.0.0.2", p)); other.listen(1); other.settimeout(0.5)
c.sendall((form % p).encode())
log(line())
x, _ = d.accept()
c.sendall(b"150 here\r\n")
x.sendall(b"data")
x.close()
c.sendall(b"226 done\r\n")
try:
    other.accept()
    log("127.0.0.2 was reached")
except OSError:
    pass
log(line()); c.sendall(b"221 bye\r\n")
)PY");
    REQUIRE_PEER(peer);
    TrailEngine ftp;
    ftp.Aim(peer.port(), "u");
    ftp.TransferMode = 2;
    ftp.UseEPSV = 1;
    ftp.CalculatePercentDone = 0;
    ftp.RemoteFile.Assign("f");
    ftp.LocalFile.SetFileName(folder.File("got").c_str());
    ASSERT_EQ(ftp.PerformAction(kActionDownload), 0) << ftp.lastErrorText.CStr() << ftp.Trail();
    EXPECT_EQ(folder.Read("got"), "data");
    EXPECT_EQ(ftp.PerformAction(kActionLogoff), 0);
    EXPECT_EQ(peer.Log(), "USER u\nTYPE I\nEPSV\nRETR f\nQUIT\n");
  }
}

// Replies that never end: a greeting line without an end, and multi-line
// replies whose final line never comes, fast or slow.
TEST(FtpPeerFaults, RepliesWithoutEnd) {
  struct Case {
    const char* name;
    const char* script;
    int code;
    const char* text;
  };
  const Case cases[] = {
      {"a greeting line without end", "    c.sendall(b'220 ')\n    while True: c.sendall(b'x' * 65536)\n",
       kReplyRefused, "The server sent a line longer than 1048576 bytes."},
      {"continuation lines, fast", "    while True: c.sendall(b'220-more\\r\\n' * 1000)\n", kReplyRefused,
       "The server's reply has more than 10000 lines or 8388608 bytes."},
      {"continuation lines, slow", "    while True: c.sendall(b'220-more\\r\\n'); time.sleep(0.01)\n", 301,
       "Timeout."},
      {"preliminary replies, fast", "    c.sendall(b'220 hi\\r\\n'); line()\n"
                                    "    while True: c.sendall(b'150 wait\\r\\n' * 1000)\n",
       kReplyRefused, "The server's reply has more than 10000 lines or 8388608 bytes."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    PeerFolder folder;
    REQUIRE_PEER_FOLDER(folder);
    ScriptedPeer peer(folder, std::string("try:\n") + k.script + "except OSError:\n    log('closed by the client')\n");
    REQUIRE_PEER(peer);
    TrailEngine ftp;
    ftp.Aim(peer.port(), "u");
    ftp.SetTimeout(1, true);
    const auto start = std::chrono::steady_clock::now();
    int rc = 0;
    const long growth = test_util::PeakResidentGrowthKib([&] { rc = ftp.PerformAction(kActionLogon); });
    EXPECT_EQ(rc, k.code);
    EXPECT_STREQ(ftp.lastErrorText.CStr(), k.text);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_LT(growth, 16 << 10);
    EXPECT_FALSE(ftp.IsConnected());
    EXPECT_EQ(peer.Log(), "closed by the client\n");
  }
}

// pyftpdlib closes a data connection on which anything arrives (a TLS
// ClientHello, an upload's first bytes) before it has taken the transfer
// command: the connection stands idle until the command's preliminary
// reply. Active mode (the server connects on PORT, before the command; an
// upload failed about once in 40), passive and active over TLS with a
// resumed download (REST before the command): 20 uploads and 20 downloads
// each.
TEST(FtpPeerFaults, PyftpdlibTakesTheDataConnectionWithTheCommand) {
  struct Case {
    const char* name;
    bool tls;
    bool passive;
    bool resume;
  };
  const Case cases[] = {
      {"active", false, false, false},
      {"passive over TLS, resumed", true, true, true},
      {"active over TLS, resumed", true, false, true},
  };
  std::string content(300000, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 131) >> 3);
  constexpr size_t kResumeAt = 1000;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    PeerFolder folder;
    REQUIRE_PEER_FOLDER(folder);
    Pyftpdlib server(folder, k.tls);
    if (!server.ok()) GTEST_SKIP() << server.reason();
    std::ofstream(folder.File("up.bin"), std::ios::binary) << content;
    TrailEngine ftp;
    ftp.Aim(server.port(), "anonymous");
    ftp.Password.Assign("tester@example.org");
    ftp.TransferMode = 2;
    ftp.Passive = k.passive;
    if (k.tls) {
      ASSERT_EQ(ftp.SetSslStartMode(2), 0);
      const std::string pem = folder.Read("cert.pem");
      ftp.SetSslAcceptServerCertEncoded(pem.data(), static_cast<int>(pem.size()));
    }
    ASSERT_EQ(ftp.PerformAction(kActionLogon), 0) << ftp.lastErrorText.CStr() << ftp.Trail();
    ftp.RemoteFile.Assign("incoming/up.bin");
    for (int round = 0; round < 20; ++round) {
      SCOPED_TRACE(round);
      ftp.trail.clear();
      ftp.StartByte.Clear();
      ftp.LocalFile.SetFileName(folder.File("up.bin").c_str());
      ASSERT_EQ(ftp.PerformAction(kActionUpload), 0) << ftp.lastErrorText.CStr() << ftp.Trail();
      // A resumed download adds to what the local file holds.
      std::ofstream(folder.File("down.bin"), std::ios::binary) << content.substr(0, k.resume ? kResumeAt : 0);
      if (k.resume) ftp.StartByte.Assign(std::to_string(kResumeAt).c_str());
      ftp.LocalFile.SetFileName(folder.File("down.bin").c_str());
      ASSERT_EQ(ftp.PerformAction(kActionDownload), 0) << ftp.lastErrorText.CStr() << ftp.Trail();
      ASSERT_TRUE(folder.Read("down.bin") == content);
      ASSERT_TRUE(folder.Read("root/incoming/up.bin") == content);
    }
    if (k.resume) {
      EXPECT_NE(ftp.Sent().find("REST 1000\n"), std::string::npos) << ftp.Sent();
    }
    EXPECT_TRUE(ftp.errors.empty()) << testing::PrintToString(ftp.errors);
    EXPECT_EQ(ftp.PerformAction(kActionLogoff), 0);
  }
}

// A SIZE whose reply comes after the Timeout: the connection closes, so
// that the late "213" never answers the DELE that follows (it read as
// success where the server refused the delete).
TEST(FtpPeerFaults, ALateReplyNeverAnswersTheNextCommand) {
  PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  ScriptedPeer peer(folder, R"(
c.sendall(b"220 hi\r\n")
log(line()); c.sendall(b"230 in\r\n")
log(line()); time.sleep(1.5)
try:
    c.sendall(b"213 3\r\n")
    log(line()); c.sendall(b"550 no such file\r\n")
    log(line())
except OSError:
    log("closed by the client")
)");
  REQUIRE_PEER(peer);
  TrailEngine ftp;
  ftp.Aim(peer.port(), "u");
  ftp.SetTimeout(1, true);
  ASSERT_EQ(ftp.PerformAction(kActionLogon), 0) << ftp.lastErrorText.CStr();
  ftp.RemoteFile.Assign("x");
  EXPECT_EQ(ftp.QueryFileSize(), 301);
  EXPECT_STREQ(ftp.lastErrorText.CStr(), "Timeout.");
  EXPECT_FALSE(ftp.IsConnected());
  EXPECT_NE(ftp.DeleteFile("x"), 0);
  const std::string log = peer.Log();
  EXPECT_EQ(log.find("DELE"), std::string::npos) << log;
  EXPECT_EQ(log.rfind("USER u\nSIZE x\n", 0), 0u) << log;
}

// Active mode on a slow client: by the time it reads the final reply, the
// server's data connection waits at the listening socket behind one or two
// from another address (127.0.0.2). Every one of those is refused (311) and
// the server's is still taken after the final reply: the download comes
// whole. The listening socket has room for the server's connection behind
// them, so that it does not wait for the retry of a SYN a full queue
// dropped.
TEST(FtpPeerFaults, ActiveModeTakesTheServersConnectionBehindIntruders) {
  std::string bytes;
  for (int i = 0; i < 20000; ++i) bytes.push_back(static_cast<char>((i * 131 + i / 7) & 0xFF));
  for (const int intruders : {1, 2}) {
    SCOPED_TRACE(std::to_string(intruders) + " intruders");
    PeerFolder folder;
    REQUIRE_PEER_FOLDER(folder);
    std::ofstream(folder.File("data"), std::ios::binary) << bytes;
    std::ofstream(folder.File("intruders")) << intruders;
    // After its 150 the server lets the client fall asleep over it, then
    // queues the intruders and its own connection with the whole file on
    // it, and sends 226.
    ScriptedPeer peer(folder, R"PY(
data = open(folder + "/data", "rb").read()
intruders = int(open(folder + "/intruders").read())
held = []
c.sendall(b"220 hi\r\n")
while True:
    command = line()
    if not command: break
    verb = command.split(b" ")[0]
    if verb == b"PORT":
        n = [int(x) for x in command.split(b" ")[1].split(b",")]
        port = n[4] * 256 + n[5]
        c.sendall(b"200 ok\r\n")
    elif verb == b"RETR":
        c.sendall(b"150 here\r\n")
        time.sleep(0.1)
        try:
            for i in range(intruders):
                x = socket.socket(); x.bind(("127.0.0.2", 0)); x.connect(("127.0.0.1", port))
                x.sendall(b"injected bytes"); held.append(x)
        except OSError as e:
            log("no intruder from 127.0.0.2: " + str(e))
        d = socket.socket(); started = time.time(); d.connect(("127.0.0.1", port))
        if time.time() - started > 0.5:
            log("the server's connection waited for room")
        d.sendall(data); d.close()
        c.sendall(b"226 done\r\n")
    elif verb == b"QUIT":
        c.sendall(b"221 bye\r\n"); break
    else:
        c.sendall(b"200 ok\r\n")
for x in held:
    x.settimeout(5)
    try:
        log("intruder read " + str(len(x.recv(100))))
    except OSError:
        log("intruder reset")
)PY");
    REQUIRE_PEER(peer);
    // A host that takes its time over the preliminary reply.
    class SlowHost : public TrailEngine {
     public:
      int FirePITrail(int direction, const char* text) override {
        if (direction == 1 && std::strncmp(text, "150", 3) == 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds(600));
        }
        return TrailEngine::FirePITrail(direction, text);
      }
    };
    SlowHost ftp;
    ftp.Aim(peer.port(), "u");
    ftp.Passive = false;
    ftp.TransferMode = 2;
    ftp.CalculatePercentDone = 0;
    ftp.RemoteFile.Assign("f");
    ftp.LocalFile.SetFileName(folder.File("got").c_str());
    const int rc = ftp.PerformAction(kActionDownload);
    EXPECT_EQ(ftp.PerformAction(kActionLogoff), 0);
    const std::string log = peer.Log();
    if (log.find("no intruder") != std::string::npos) GTEST_SKIP() << log;
    EXPECT_EQ(rc, 0) << ftp.lastErrorText.CStr() << ftp.Trail();
    EXPECT_EQ(folder.Read("got"), bytes);
    const std::vector<std::string> refused(static_cast<std::size_t>(intruders),
                                           "311 Refused a data connection from 127.0.0.2: not the server's address.");
    EXPECT_EQ(ftp.errors, refused);
    // Each intruder's connection was closed without a byte (reset, as its
    // own bytes went unread).
    std::istringstream lines(log);
    int ended = 0;
    for (std::string l; std::getline(lines, l); ++ended) {
      EXPECT_TRUE(l == "intruder reset" || l == "intruder read 0") << l;
    }
    EXPECT_EQ(ended, intruders) << log;
  }
}

// RemoteHost "::1" is an IPv6 address whatever UseIPv6 says, and whether
// UseIPv6 is set before or after it.
TEST(FtpPeerFaults, AnIpv6LiteralWhateverUseIPv6Says) {
  struct Case {
    const char* name;
    const char* before;  // UseIPv6 set before RemoteHost ("" none)
    const char* after;   // and after it
  };
  const Case cases[] = {
      {"UseIPv6 off", "", ""},
      {"UseIPv6 set after RemoteHost", "", "UseIPv6=True"},
      {"UseIPv6 set off after RemoteHost", "UseIPv6=True", "UseIPv6=False"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    PeerFolder folder;
    REQUIRE_PEER_FOLDER(folder);
    ScriptedPeer peer(folder, "c.sendall(b'220 hi\\r\\n')\nlog(line()); c.sendall(b'230 in\\r\\n')\n"
                              "log(line()); c.sendall(b'221 bye\\r\\n')\n", "::1");
    if (!peer.ok()) GTEST_SKIP() << "no scripted peer on ::1 (IPv6 loopback missing?)";
    TrailEngine ftp;
    const char* result = nullptr;
    if (*k.before != 0) {
      ASSERT_EQ(ftp.Configure(k.before, result), 0);
    }
    ASSERT_EQ(ftp.SetRemoteHost("::1"), 0) << ftp.lastErrorText.CStr();
    if (*k.after != 0) {
      ASSERT_EQ(ftp.Configure(k.after, result), 0);
    }
    ASSERT_EQ(ftp.SetRemotePort(peer.port()), 0);
    ftp.User.Assign("u");
    EXPECT_EQ(ftp.PerformAction(kActionLogon), 0) << ftp.lastErrorText.CStr();
    EXPECT_STREQ(ftp.GetRemoteHost(), "::1");
    EXPECT_EQ(ftp.PerformAction(kActionLogoff), 0);
    EXPECT_EQ(peer.Log(), "USER u\nQUIT\n");
  }
}

}  // namespace
}  // namespace velquor::ftp

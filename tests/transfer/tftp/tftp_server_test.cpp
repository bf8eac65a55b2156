// The TFTPServer component against tftp-hpa, curl and atftp as clients, and
// against a plain socket for the packets those clients never send.
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "file_test_dir.h"
#include "transfer/tftp/tftp_test_host.h"

namespace velquor {
namespace {

using namespace tftp_test;

struct Server : Host {
  Server() : Host(ServerCalls()) {}
  int DoEvents() { return Do(VELQUOR_TFTPSERVER_METHOD_DOEVENTS); }
  // DoEvents until done() holds; false after limitMs.
  bool PumpUntil(const std::function<bool()>& done, int limitMs = 5000) {
    const auto start = std::chrono::steady_clock::now();
    while (!done()) {
      if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(limitMs)) return false;
      DoEvents();
    }
    return true;
  }
  void PumpFor(int ms) {
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(ms)) DoEvents();
  }
  std::vector<int> DisconnectCodes() const {
    std::vector<int> codes;
    for (const Event& e : Events(VELQUOR_TFTPSERVER_EVENT_DISCONNECTED)) codes.push_back(static_cast<int>(e.numbers[1]));
    return codes;
  }
};

class TftpServerTest : public FileTestDir {
 protected:
  void SetUp() override {
    FileTestDir::SetUp();
    ASSERT_EQ(mkdir(Path("srv").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(Path("out").c_str(), 0755), 0);
    server_.SetText(VELQUOR_TFTPSERVER_PROP_LOCALDIR, Path("srv"));
    server_.SetText(VELQUOR_TFTPSERVER_PROP_LOCALHOST, "127.0.0.1");
    server_.SetInt(VELQUOR_TFTPSERVER_PROP_LOCALPORT, 0);
    ASSERT_EQ(server_.Do(VELQUOR_TFTPSERVER_METHOD_STARTLISTENING), 0) << server_.LastError();
    port_ = server_.GetInt(VELQUOR_TFTPSERVER_PROP_LOCALPORT);
    server_.recordTransferBytes = false;
  }
  // Runs a peer client to its end while the server is pumped.
  int RunPeer(const std::vector<std::string>& argv) {
    Child peer;
    if (!peer.Start(argv, Path("out"))) return -100;
    if (!server_.PumpUntil([&] { return peer.Exited(); }, 20000)) return -101;
    return peer.ExitCode();
  }
  // Sends a request from c; the server's first answer ("" when none came).
  std::string Ask(const RawPeer& c, int op, const std::string& name) {
    server_.events.clear();
    c.SendTo(port_, Request(op, name));
    server_.PumpFor(30);
    std::string got;
    c.Receive(got, 1000);
    return got;
  }
  std::vector<std::string> Listing(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(Path(dir).c_str());
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    }
    closedir(d);
    return names;
  }
  Server server_;
  int port_ = 0;
};

TEST_F(TftpServerTest, ServesPeerClients) {
  const std::string content = Pattern(300000, 5);
  WriteFile("srv/f.bin", content);
  const std::string p = std::to_string(port_);
  struct Case {
    const char* name;
    std::vector<std::string> argv;
  } cases[] = {
      {"tftp-hpa", {"/usr/bin/tftp", "127.0.0.1", p, "-m", "binary", "-c", "get", "f.bin", "hpa.bin"}},
      {"tftp-hpa blksize", {"/usr/bin/tftp", "127.0.0.1", p, "-m", "binary", "-c", "get", "f.bin", "hpa2.bin"}},
      {"curl", {"/usr/bin/curl", "-s", "--tftp-blksize", "1428", "-o", "curl.bin", "tftp://127.0.0.1:" + p + "/f.bin"}},
      {"atftp", {"/usr/bin/atftp", "--option", "blksize 8192", "--option", "tsize 0", "-g", "-r", "f.bin", "-l",
                 "atftp.bin", "127.0.0.1", p}},
  };
  cases[1].argv.insert(cases[1].argv.begin() + 1, {"-v"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.events.clear();
    ASSERT_EQ(RunPeer(c.argv), 0);
    EXPECT_TRUE(ReadFile(Path("out/" + c.argv[c.argv[0] == "/usr/bin/atftp" ? 9 : c.argv[0] == "/usr/bin/curl" ? 5 : c.argv.size() - 1])) == content);
    EXPECT_EQ(server_.DisconnectCodes(), std::vector<int>{0});
    EXPECT_EQ(server_.GetInt(VELQUOR_TFTPSERVER_PROP_CONNCOUNT), 0);
  }
}

TEST_F(TftpServerTest, UploadsNeedTheHostsAcceptAndLeaveFilesWhole) {
  const std::string p = std::to_string(port_);
  WriteFile("out/up.bin", Pattern(70000, 9));
  WriteFile("srv/up.bin", "old");
  // Refused by default: the old file stays.
  EXPECT_EQ(RunPeer({"/usr/bin/tftp", "127.0.0.1", p, "-m", "binary", "-c", "put", "up.bin"}), 0);
  EXPECT_EQ(ReadFile(Path("srv/up.bin")), "old");
  EXPECT_TRUE(server_.Events(VELQUOR_TFTPSERVER_EVENT_CONNECTED).empty());
  server_.onEvent = [](Event& e, void** argv) {
    if (e.id == VELQUOR_TFTPSERVER_EVENT_CONNECTIONREQUEST) argv[5] = Int(1);
  };
  EXPECT_EQ(RunPeer({"/usr/bin/tftp", "127.0.0.1", p, "-m", "binary", "-c", "put", "up.bin"}), 0);
  EXPECT_TRUE(ReadFile(Path("srv/up.bin")) == Pattern(70000, 9));
  EXPECT_EQ(RunPeer({"/usr/bin/curl", "-s", "--tftp-blksize", "8192", "-T", "up.bin", "tftp://127.0.0.1:" + p + "/c.bin"}), 0);
  EXPECT_TRUE(ReadFile(Path("srv/c.bin")) == Pattern(70000, 9));
  EXPECT_EQ(Listing("srv").size(), 2u);
}

TEST_F(TftpServerTest, OptionsOackAndDuplicateAck) {
  WriteFile("srv/k.bin", Pattern(1000, 2));
  RawPeer c;
  std::string got;
  struct Case {
    std::vector<std::string> options;
    std::string oack;  // empty: DATA(1) comes at once
    size_t firstBlock;
  } cases[] = {
      {{"blksize", "1024", "tsize", "0"}, std::string("blksize\0" "1024\0" "tsize\0" "1000\0", 24), 1000},
      {{"BLKSIZE", "70000"}, std::string("BLKSIZE\0" "65464\0", 14), 1000},
      {{"blksize", "0"}, "", 512},
      {{"blksize", "4", "timeout", "0", "rollover", "7"}, "", 512},
      {{"blksizeXXXX"}, "", 512},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.options[0] + " " + (k.options.size() > 1 ? k.options[1] : ""));
    c.SendTo(port_, Request(1, "k.bin", k.options));
    server_.PumpUntil([&] { return server_.GetInt(VELQUOR_TFTPSERVER_PROP_CONNCOUNT) == 1; });
    server_.PumpFor(30);
    ASSERT_TRUE(c.Receive(got, 1000));
    if (!k.oack.empty()) {
      EXPECT_EQ(got, U16(6) + k.oack);
      c.SendTo(port_, Ack(0));
      server_.PumpFor(30);
      ASSERT_TRUE(c.Receive(got, 1000));
    }
    EXPECT_EQ(Opcode(got), 3);
    EXPECT_EQ(got.size() - 4, k.firstBlock);
    if (k.firstBlock == 512) {
      c.SendTo(port_, Ack(1));
      server_.PumpFor(30);
      ASSERT_TRUE(c.Receive(got, 1000));
      EXPECT_EQ(got, Data(2, Pattern(1000, 2).substr(512)));
      // The previous ACK again: nothing (only the timer sends a block again).
      c.SendTo(port_, Ack(1));
      server_.PumpFor(30);
      EXPECT_FALSE(c.Receive(got, 50));
      c.SendTo(port_, Ack(2));
    } else {
      c.SendTo(port_, Ack(1));
    }
    ASSERT_TRUE(server_.PumpUntil([&] { return server_.GetInt(VELQUOR_TFTPSERVER_PROP_CONNCOUNT) == 0; }));
    EXPECT_EQ(server_.DisconnectCodes().back(), 0);
  }
}

// One stray duplicate ACK must not double the rest of the transfer (the
// Sorcerer's Apprentice fault that RFC 1123 section 4.2.3.1 forbids): a
// scripted client acknowledges every block once and block 1 twice.
TEST_F(TftpServerTest, ARepeatedAckSendsNothing) {
  constexpr int kBlocks = 300;
  WriteFile("srv/d.bin", Pattern(512 * (kBlocks - 1) + 100, 8));
  ASSERT_EQ(server_.Config("SelectWaitMillis=1"), 0);
  RawPeer c;
  c.SendTo(port_, Request(1, "d.bin"));
  int dataPackets = 0;
  int last = 0;
  std::string got;
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    server_.DoEvents();
    while (c.Receive(got, 0)) {
      if (Opcode(got) != 3) continue;
      ++dataPackets;
      last = Block(got);
      c.SendTo(port_, Ack(last));
      if (last == 1) c.SendTo(port_, Ack(1));  // the stray one
    }
    if (last == kBlocks && server_.GetInt(VELQUOR_TFTPSERVER_PROP_CONNCOUNT) == 0) break;
  }
  EXPECT_EQ(last, kBlocks);
  EXPECT_EQ(dataPackets, kBlocks);  // not 2 x kBlocks - 1
  EXPECT_EQ(server_.DisconnectCodes(), std::vector<int>{0});
  bool ignored = false;
  for (const Event& e : server_.Events(VELQUOR_TFTPSERVER_EVENT_LOG)) {
    ignored = ignored || e.texts[0] == "Ignore [ACK]<1> packet: the current block is <2>.";
  }
  EXPECT_TRUE(ignored);
}

// "octet" and "netascii" in any case; any other mode, or none, is refused
// with ERROR 0 before a transfer is set up.
TEST_F(TftpServerTest, UnknownModesAreRefused) {
  WriteFile("srv/m.bin", "mode");
  RawPeer c;
  std::string got;
  for (const std::string mode : {"bogus", "", "mail", "octets"}) {
    SCOPED_TRACE(mode);
    server_.events.clear();
    c.SendTo(port_, Request(1, "m.bin", {}, mode));
    server_.PumpFor(30);
    ASSERT_TRUE(c.Receive(got, 1000));
    EXPECT_EQ(got, Error(0, "Unknown transfer mode."));
    EXPECT_TRUE(server_.Events(VELQUOR_TFTPSERVER_EVENT_CONNECTIONREQUEST).empty());
    EXPECT_EQ(server_.GetInt(VELQUOR_TFTPSERVER_PROP_CONNCOUNT), 0);
  }
  // A request that ends after the file name names no mode at all.
  c.SendTo(port_, U16(1) + std::string("m.bin\0", 6));
  server_.PumpFor(30);
  ASSERT_TRUE(c.Receive(got, 1000));
  EXPECT_EQ(got, Error(0, "Unknown transfer mode."));
  for (const std::string mode : {"OCTET", "NetAscii"}) {
    RawPeer d;
    d.SendTo(port_, Request(1, "m.bin", {}, mode));
    server_.PumpFor(30);
    ASSERT_TRUE(d.Receive(got, 1000)) << mode;
    EXPECT_EQ(got, Data(1, "mode")) << mode;
    d.SendTo(port_, Ack(1));
  }
  ASSERT_TRUE(server_.PumpUntil([&] { return server_.GetInt(VELQUOR_TFTPSERVER_PROP_CONNCOUNT) == 0; }));
}

// The DATA payloads of a netascii read of name, acknowledged one by one;
// pump runs the server under test between packets (nothing for tftpd-hpa).
std::string NetasciiWire(int port, const std::string& name, const std::function<void()>& pump) {
  RawPeer c;
  c.SendTo(port, Request(1, name, {}, "netascii"));
  std::string wire, got;
  int expected = 1;
  int transferPort = 0;
  for (int idle = 0; idle < 200;) {
    pump();
    if (!c.Receive(got, 10, &transferPort)) {
      ++idle;
      continue;
    }
    if (Opcode(got) != 3 || Block(got) != expected) continue;
    wire += got.substr(4);
    c.SendTo(transferPort, Ack(expected));
    if (got.size() < 4 + 512) break;
    ++expected;
  }
  pump();
  return wire;
}

// Netascii both ways: the bytes on the wire are those tftpd-hpa sends for
// the same file (CR LF for LF, CR NUL for a bare CR), and tftp-hpa's client
// gets and puts the file unchanged through the conversion.
TEST_F(TftpServerTest, NetasciiAsTftpHpaSpeaksIt) {
  const std::string text = NetasciiSample();
  WriteFile("srv/t.txt", text);
  Tftpd hpa;
  ASSERT_TRUE(hpa.Start(Path("srv"))) << "tftpd-hpa did not start: " << hpa.process.Why();
  const std::string theirs = NetasciiWire(hpa.port, "t.txt", [] {});
  const std::string ours = NetasciiWire(port_, "t.txt", [&] { server_.DoEvents(); });
  EXPECT_NE(theirs.find("\r\n"), std::string::npos);
  EXPECT_NE(theirs.find(std::string("\r\0", 2)), std::string::npos);
  EXPECT_GT(ours.size(), text.size());
  EXPECT_TRUE(ours == theirs) << ours.size() << " bytes against " << theirs.size();

  const std::string p = std::to_string(port_);
  ASSERT_EQ(RunPeer({"/usr/bin/tftp", "127.0.0.1", p, "-m", "netascii", "-c", "get", "t.txt", "got.txt"}), 0);
  EXPECT_TRUE(ReadFile(Path("out/got.txt")) == text);
  server_.onEvent = [](Event& e, void** argv) {
    if (e.id == VELQUOR_TFTPSERVER_EVENT_CONNECTIONREQUEST) argv[5] = Int(1);
  };
  WriteFile("out/up.txt", text + "\n\r\n");
  ASSERT_EQ(RunPeer({"/usr/bin/tftp", "127.0.0.1", p, "-m", "netascii", "-c", "put", "up.txt"}), 0);
  EXPECT_TRUE(ReadFile(Path("srv/up.txt")) == text + "\n\r\n");
  EXPECT_EQ(server_.DisconnectCodes(), (std::vector<int>{0, 0, 0}));  // the wire read too
}

TEST_F(TftpServerTest, BadInputIsRefusedAndServingGoesOn) {
  WriteFile("srv/ok.bin", "fine");
  WriteFile("secret.txt", "secret");
  server_.onEvent = [](Event& e, void** argv) {
    if (e.id == VELQUOR_TFTPSERVER_EVENT_CONNECTIONREQUEST) argv[5] = Int(1);  // writes too
  };
  RawPeer c;
  std::string got;
  // Nothing comes back for these.
  for (const std::string& p : {std::string(), std::string(1, '\0'), std::string("\0\3", 2), std::string("\0\4\0", 3),
                               std::string("\0\x09xyz", 5), U16(6) + "blksize", std::string("\0\5", 2)}) {
    c.SendTo(port_, p.empty() ? std::string("\0", 1) : p);
    server_.PumpFor(20);
    EXPECT_FALSE(c.Receive(got, 20)) << Opcode(p);
  }
  // Names that would leave LocalDir: ERROR 1, transfer closed with 126.
  for (const std::string& name : {std::string("../secret.txt"), std::string("/etc/passwd"), std::string("a/../../x"),
                                  std::string("")}) {
    for (int op : {1, 2}) {
      SCOPED_TRACE(name + " " + std::to_string(op));
      server_.events.clear();
      c.SendTo(port_, Request(op, name));
      server_.PumpFor(30);
      ASSERT_TRUE(c.Receive(got, 1000));
      EXPECT_EQ(Opcode(got), 5);
      EXPECT_EQ(Block(got), 1);
      EXPECT_EQ(server_.DisconnectCodes(), std::vector<int>{VELQUOR_TFTPSERVER_ERR_NO_LOCAL_FILE});
    }
  }
  EXPECT_EQ(ReadFile(Path("secret.txt")), "secret");
  // The server still serves.
  EXPECT_EQ(RunPeer({"/usr/bin/tftp", "127.0.0.1", std::to_string(port_), "-m", "binary", "-c", "get", "ok.bin"}), 0);
  EXPECT_EQ(ReadFile(Path("out/ok.bin")), "fine");
  EXPECT_EQ(Listing("srv"), std::vector<std::string>{"ok.bin"});
}

// Symbolic links inside LocalDir that lead out of it are not followed, for
// reading or for writing; a link within LocalDir serves reads, and a write
// never goes through a link that is the name's last part.
TEST_F(TftpServerTest, LinksOutOfLocalDirAreRefusedBothWays) {
  ASSERT_EQ(mkdir(Path("outside").c_str(), 0755), 0);
  WriteFile("outside/secret.txt", "secret");
  WriteFile("srv/real.txt", "inside");
  ASSERT_EQ(symlink("../outside", Path("srv/linkdir").c_str()), 0);
  ASSERT_EQ(symlink("../outside/secret.txt", Path("srv/leak.txt").c_str()), 0);
  ASSERT_EQ(symlink("real.txt", Path("srv/alias.txt").c_str()), 0);
  server_.onEvent = [](Event& e, void** argv) {
    if (e.id == VELQUOR_TFTPSERVER_EVENT_CONNECTIONREQUEST) argv[5] = Int(1);  // writes too
  };
  struct Case {
    int op;
    const char* name;
    bool served;
  };
  const Case cases[] = {
      {1, "linkdir/secret.txt", false}, {1, "leak.txt", false},       {1, "alias.txt", true},
      {2, "linkdir/pwn.txt", false},    {2, "linkdir/new/pwn.txt", false}, {2, "alias.txt", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.name) + " " + std::to_string(k.op));
    RawPeer c;
    const std::string got = Ask(c, k.op, k.name);
    ASSERT_FALSE(got.empty());
    if (k.served) {
      EXPECT_EQ(Opcode(got), 3);
      EXPECT_EQ(got.substr(4), "inside");
      continue;
    }
    EXPECT_EQ(Opcode(got), 5);
    EXPECT_EQ(Block(got), 1);
    EXPECT_EQ(server_.DisconnectCodes(), std::vector<int>{VELQUOR_TFTPSERVER_ERR_NO_LOCAL_FILE});
  }
  EXPECT_EQ(Listing("outside"), std::vector<std::string>{"secret.txt"});
  EXPECT_EQ(ReadFile(Path("srv/real.txt")), "inside");
}

// A link swapped in under LocalDir after the name was checked, in the
// StartTransfer event that comes between the check and the open, leads
// nowhere out of LocalDir: a directory of the name or the name itself made
// a link out is refused for reading and writing, and a write whose target
// became a link replaces the link inside LocalDir.
TEST_F(TftpServerTest, LinksSwappedInAfterTheCheckLeadNowhereOut) {
  ASSERT_EQ(mkdir(Path("outside").c_str(), 0755), 0);
  WriteFile("outside/file.txt", "secret");
  struct Case {
    int op;
    const char* name;
    const char* swapped;  // made a link to ../outside (or ../outside/file.txt)
    bool served;
  };
  const Case cases[] = {
      {1, "sub/file.txt", "srv/sub", false},
      {2, "sub/file.txt", "srv/sub", false},
      {2, "sub/new/file.txt", "srv/sub", false},
      {1, "file.txt", "srv/file.txt", false},
      {2, "file.txt", "srv/file.txt", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.name) + " " + std::to_string(k.op));
    ASSERT_EQ(std::system(("rm -rf " + Path("srv") + "/*").c_str()), 0);
    ASSERT_EQ(mkdir(Path("srv/sub").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(Path("srv/sub/new").c_str(), 0755), 0);
    WriteFile("srv/sub/file.txt", "inside");
    WriteFile("srv/file.txt", "inside");
    const bool directory = std::string(k.swapped) == "srv/sub";
    server_.onEvent = [&](Event& e, void** argv) {
      if (e.id == VELQUOR_TFTPSERVER_EVENT_CONNECTIONREQUEST) argv[5] = Int(1);  // writes too
      if (e.id != VELQUOR_TFTPSERVER_EVENT_STARTTRANSFER) return;
      ASSERT_EQ(rename(Path(k.swapped).c_str(), Path("swapped").c_str()), 0);
      ASSERT_EQ(symlink(directory ? "../outside" : "../outside/file.txt", Path(k.swapped).c_str()), 0);
    };
    RawPeer c;
    std::string got = Ask(c, k.op, k.name);
    ASSERT_FALSE(got.empty());
    if (k.served) {
      ASSERT_EQ(got, Ack(0));
      c.SendTo(port_, Data(1, "upload"));
      server_.PumpFor(30);
      ASSERT_TRUE(c.Receive(got, 1000));
      EXPECT_EQ(got, Ack(1));
      struct stat st;
      ASSERT_EQ(lstat(Path(k.swapped).c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(ReadFile(Path(k.swapped)), "upload");
    } else {
      EXPECT_EQ(Opcode(got), 5) << got;
      EXPECT_EQ(server_.DisconnectCodes(), std::vector<int>{VELQUOR_TFTPSERVER_ERR_NO_LOCAL_FILE});
    }
    EXPECT_EQ(Listing("outside"), std::vector<std::string>{"file.txt"});
    EXPECT_EQ(ReadFile(Path("outside/file.txt")), "secret");
    ASSERT_EQ(std::system(("rm -rf " + Path("swapped")).c_str()), 0);
  }
}

TEST_F(TftpServerTest, AbandonedWritesTimeOutWhileOthersGoOn) {
  WriteFile("srv/ok.bin", Pattern(40000, 4));
  // The table fills while the first transfers still wait: a loaded machine
  // may take a second or more for the requests, so their time is longer.
  server_.SetInt(VELQUOR_TFTPSERVER_PROP_RETRANSMITTIMEOUT, 3);
  server_.SetInt(VELQUOR_TFTPSERVER_PROP_MAXRETRANSMITS, 0);
  int most = 0;
  server_.onEvent = [&](Event& e, void** argv) {
    if (e.id == VELQUOR_TFTPSERVER_EVENT_CONNECTIONREQUEST) argv[5] = Int(1);
    if (e.id == VELQUOR_TFTPSERVER_EVENT_CONNECTED) most = std::max(most, server_.GetInt(VELQUOR_TFTPSERVER_PROP_CONNCOUNT));
  };
  server_.events.reserve(20000);
  // 1000 write requests that never send data, from 1000 ports. The ports
  // stay this test's until the server has given up on them: the server's
  // "Timeout." errors would otherwise reach whatever socket of another test
  // the system gave the port to next (a TFTP client there takes it for its
  // server's answer).
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 2048 && files.rlim_max > files.rlim_cur) {
    files.rlim_cur = files.rlim_max < 2048 ? files.rlim_max : 2048;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  std::vector<std::unique_ptr<RawPeer>> writers;
  for (int i = 0; i < 1000; ++i) {
    writers.push_back(std::make_unique<RawPeer>());
    ASSERT_GE(writers.back()->fd, 0) << "no socket for writer " << i;
    writers.back()->SendTo(port_, Request(2, "w" + std::to_string(i)));
    if (i % 50 == 0) server_.DoEvents();
  }
  server_.PumpFor(100);
  EXPECT_EQ(most, 128);
  // The abandoned transfers time out and a read goes through again.
  // The requests the full table left waiting in the socket get their turn
  // and time out as well.
  ASSERT_TRUE(server_.PumpUntil([&] { return server_.GetInt(VELQUOR_TFTPSERVER_PROP_CONNCOUNT) == 0; }, 30000));
  EXPECT_EQ(RunPeer({"/usr/bin/tftp", "127.0.0.1", std::to_string(port_), "-m", "binary", "-c", "get", "ok.bin"}), 0);
  EXPECT_TRUE(ReadFile(Path("out/ok.bin")) == Pattern(40000, 4));
  int timedOut = 0;
  for (int code : server_.DisconnectCodes()) timedOut += code == VELQUOR_TFTPSERVER_ERR_TIMEOUT ? 1 : 0;
  EXPECT_GE(timedOut, 128);
  // Nothing of the abandoned uploads is left.
  EXPECT_EQ(Listing("srv"), std::vector<std::string>{"ok.bin"});
}

TEST_F(TftpServerTest, NumberTablesAndHostHooks) {
  // Properties without a transfer behind the index.
  EXPECT_EQ(server_.GetText(VELQUOR_TFTPSERVER_PROP_CONNFILENAME, 0), "");
  EXPECT_EQ(server_.LastErrorCode(), VELQUOR_ERR_ARRAY_INDEX);
  EXPECT_EQ(server_.LastError(), "Invalid ConnectionId.");
  EXPECT_EQ(server_.CheckIndex(VELQUOR_TFTPSERVER_PROP_CONNFILENAME, 0), VELQUOR_ERR_INDEX_CHECK);
  EXPECT_EQ(server_.SetText(VELQUOR_TFTPSERVER_PROP_CONNLOCALFILE, "x", 5), VELQUOR_ERR_ARRAY_INDEX);
  for (int unused : {VELQUOR_TFTPSERVER_PROP_UNUSED3, VELQUOR_TFTPSERVER_PROP_UNUSED10}) {
    EXPECT_EQ(server_.GetInt(unused), 0);
    EXPECT_EQ(server_.SetInt(unused, 1), -1);
  }
  EXPECT_EQ(server_.GetInt(VELQUOR_TFTPSERVER_PROP_LISTENING), 1);
  EXPECT_EQ(server_.SetInt(VELQUOR_TFTPSERVER_PROP_LOCALPORT, 70), 106);
  EXPECT_EQ(server_.LastError(), "You cannot change the LocalPort while the control is Active.");
  EXPECT_EQ(server_.GetInt(VELQUOR_TFTPSERVER_PROP_LOCALPORT), port_);
  EXPECT_EQ(server_.Query("IgnoreClientTimeout"), "False");
  Server fresh;
  EXPECT_EQ(fresh.GetInt(VELQUOR_TFTPSERVER_PROP_LOCALPORT), 69);
  EXPECT_EQ(fresh.GetInt(VELQUOR_TFTPSERVER_PROP_MAXRETRANSMITS), 3);
  EXPECT_EQ(fresh.GetInt(VELQUOR_TFTPSERVER_PROP_RETRANSMITTIMEOUT), 5);

  // Three transfers from three ports; the host serves the first from memory
  // and refuses the read of "no.bin".
  server_.onEvent = [&](Event& e, void** argv) {
    if (e.id == VELQUOR_TFTPSERVER_EVENT_CONNECTIONREQUEST && e.texts[1] == "no.bin") argv[5] = Int(0);
    if (e.id == VELQUOR_TFTPSERVER_EVENT_CONNECTED && e.numbers[0] == 0) {
      server_.SetBytes(VELQUOR_TFTPSERVER_PROP_CONNFILEDATA, "from memory", 0);
    }
  };
  RawPeer a, b, d, refused;
  std::string got;
  a.SendTo(port_, Request(1, "mem.bin", {"tsize", "0"}));
  server_.PumpFor(30);
  ASSERT_TRUE(a.Receive(got, 1000));
  EXPECT_EQ(got, U16(6) + std::string("tsize\0" "0\0", 8));  // the client's value for host data
  WriteFile("srv/big.bin", Pattern(5000));
  b.SendTo(port_, Request(1, "big.bin", {}, "netascii"));
  d.SendTo(port_, Request(1, "big.bin"));
  refused.SendTo(port_, Request(1, "no.bin"));
  server_.PumpFor(50);
  ASSERT_TRUE(refused.Receive(got, 1000));
  EXPECT_EQ(got, Error(0, "server refuse the client"));
  EXPECT_EQ(server_.Query("ConnList"), "0 1 2");
  EXPECT_EQ(server_.GetText(VELQUOR_TFTPSERVER_PROP_CONNFILENAME, 1), "big.bin");
  EXPECT_EQ(server_.GetText(VELQUOR_TFTPSERVER_PROP_CONNTRANSFERMODE, 1), "netascii");
  EXPECT_EQ(server_.GetText(VELQUOR_TFTPSERVER_PROP_CONNREMOTEHOST, 1), "127.0.0.1");
  EXPECT_EQ(server_.GetInt(VELQUOR_TFTPSERVER_PROP_CONNREMOTEPORT, 2), d.port);
  EXPECT_EQ(server_.GetText(VELQUOR_TFTPSERVER_PROP_CONNLOCALFILE, 2), Path("srv/big.bin"));
  EXPECT_EQ(server_.CheckIndex(VELQUOR_TFTPSERVER_PROP_CONNFILENAME, 2), 0);
  // A repeated request from the same port starts nothing.
  d.SendTo(port_, Request(1, "big.bin"));
  server_.PumpFor(30);
  EXPECT_EQ(server_.GetInt(VELQUOR_TFTPSERVER_PROP_CONNCOUNT), 3);
  // ERROR from the clients: the standard text when no message comes, else the message.
  const std::string longText(5000, 'm');
  server_.events.clear();
  b.SendTo(port_, U16(5) + U16(1));
  d.SendTo(port_, Error(3, longText));
  a.SendTo(port_, Ack(0));
  server_.PumpFor(50);
  ASSERT_TRUE(a.Receive(got, 1000));
  EXPECT_EQ(got, Data(1, "from memory"));
  const auto closed = server_.Events(VELQUOR_TFTPSERVER_EVENT_DISCONNECTED);
  ASSERT_EQ(closed.size(), 2u);
  EXPECT_EQ(closed[0].numbers[1], 1);
  EXPECT_EQ(closed[0].texts[0], "File not found.");
  EXPECT_EQ(closed[1].numbers[1], 3);
  EXPECT_EQ(closed[1].texts[0], longText);
  EXPECT_EQ(server_.Query("ConnList"), "0");
  // The packet trace names every packet.
  bool traced = false;
  for (const Event& e : server_.Events(VELQUOR_TFTPSERVER_EVENT_LOG)) {
    if (e.numbers[1] == 3 && e.texts[1] == "PITrail" && e.texts[0].rfind("[DATA]<1> Send 15 bytes\r\n", 0) == 0) traced = true;
  }
  EXPECT_TRUE(traced);
}

// A client's ERROR of code 0 is an abort, not a finished transfer; an ACK
// from a port that is no transfer's gets ERROR 5 and the transfer it
// names goes on to its end.
TEST_F(TftpServerTest, AbortsAndAcksFromOtherPorts) {
  WriteFile("srv/a.bin", Pattern(700, 3));
  RawPeer c, stranger;
  std::string got;
  const auto send = [&](const RawPeer& from, const std::string& packet) {
    from.SendTo(port_, packet);
    server_.PumpFor(30);
  };
  send(c, Request(1, "a.bin"));
  ASSERT_TRUE(c.Receive(got, 1000));
  EXPECT_EQ(Block(got), 1);
  send(c, Error(0, "abort"));
  std::vector<Event> closed = server_.Events(VELQUOR_TFTPSERVER_EVENT_DISCONNECTED);
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(closed[0].numbers[1], VELQUOR_TFTPSERVER_ERR_CLIENT_ABORTED);
  EXPECT_EQ(closed[0].texts[0], "abort");

  server_.events.clear();
  send(c, Request(1, "a.bin"));
  ASSERT_TRUE(c.Receive(got, 1000));
  send(stranger, Ack(1));
  ASSERT_TRUE(stranger.Receive(got, 1000));
  EXPECT_EQ(got, Error(5, "Unknown transfer ID."));
  EXPECT_FALSE(c.Receive(got, 50));  // the transfer is left as it was
  // An ERROR from a stranger is never answered.
  send(stranger, Error(0, "x"));
  EXPECT_FALSE(stranger.Receive(got, 50));
  send(c, Ack(1));
  ASSERT_TRUE(c.Receive(got, 1000));
  EXPECT_EQ(got, Data(2, Pattern(700, 3).substr(512)));
  send(c, Ack(2));
  EXPECT_EQ(server_.DisconnectCodes(), std::vector<int>{0});
}

TEST_F(TftpServerTest, UnansweredBlocksAreResentThenGivenUp) {
  WriteFile("srv/t.bin", Pattern(2000));
  server_.SetInt(VELQUOR_TFTPSERVER_PROP_RETRANSMITTIMEOUT, 1);
  server_.SetInt(VELQUOR_TFTPSERVER_PROP_MAXRETRANSMITS, 1);
  RawPeer c;
  c.SendTo(port_, Request(1, "t.bin"));
  std::vector<std::string> got;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(server_.PumpUntil([&] { return server_.GetInt(VELQUOR_TFTPSERVER_PROP_CONNCOUNT) == 1; }));
  // Only the server's packets count: under a parallel run the peer's port may
  // have served a client of another test whose server still resends to it.
  const auto take = [&](int ms) {
    std::string p;
    int from = 0;
    while (c.Receive(p, ms, &from)) {
      if (from == port_) got.push_back(p);
    }
  };
  server_.PumpUntil([&] {
    take(0);
    return server_.GetInt(VELQUOR_TFTPSERVER_PROP_CONNCOUNT) == 0;
  }, 6000);
  take(50);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], got[1]);  // DATA(1) and its resend
  EXPECT_EQ(got[2], Error(0, "Timeout."));
  EXPECT_GE(ms, 1900);
  EXPECT_EQ(server_.DisconnectCodes(), std::vector<int>{VELQUOR_TFTPSERVER_ERR_TIMEOUT});
}

}  // namespace
}  // namespace velquor

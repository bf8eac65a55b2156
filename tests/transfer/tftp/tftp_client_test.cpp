// The TFTPClient component against tftpd-hpa on loopback, and against a
// scripted server socket for the replies tftpd-hpa never sends.
#include <dirent.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "file_test_dir.h"
#include "transfer/tftp/tftp_test_host.h"

namespace velquor {
namespace {

using namespace tftp_test;

struct Client : Host {
  Client() : Host(ClientCalls()) {}
  void Aim(int port) {
    SetText(VELQUOR_TFTPCLIENT_PROP_TFTPSERVER, "127.0.0.1");
    SetInt(VELQUOR_TFTPCLIENT_PROP_TFTPPORT, port);
  }
  int Get(const std::string& remote, const std::string& local) {
    SetText(VELQUOR_TFTPCLIENT_PROP_REMOTEFILE, remote);
    SetText(VELQUOR_TFTPCLIENT_PROP_LOCALFILE, local);
    return Do(VELQUOR_TFTPCLIENT_METHOD_GETFILE);
  }
  int Put(const std::string& local, const std::string& remote) {
    SetText(VELQUOR_TFTPCLIENT_PROP_REMOTEFILE, remote);
    SetText(VELQUOR_TFTPCLIENT_PROP_LOCALFILE, local);
    return Do(VELQUOR_TFTPCLIENT_METHOD_PUTFILE);
  }
};

class TftpClientTest : public FileTestDir {
 protected:
  void SetUp() override {
    FileTestDir::SetUp();
    ASSERT_EQ(mkdir(Path("srv").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(Path("out").c_str(), 0755), 0);
  }
  void StartServer(const std::vector<std::string>& extra = {}) {
    ASSERT_TRUE(server_.Start(Path("srv"), extra)) << "tftpd-hpa did not start: " << server_.process.Why();
    client_.Aim(server_.port);
  }
  Tftpd server_;
  Client client_;
};

TEST_F(TftpClientTest, GetWithAndWithoutOptions) {
  StartServer();
  struct Case {
    size_t size;
    int blockSize;
    const char* extra;
  } cases[] = {
      {0, 512, ""}, {1000, 512, ""}, {1024, 512, ""},              // an empty last block after a full one
      {100000, 1428, ""}, {1428 * 3, 1428, "TimeoutOption=2"},    // blksize and timeout options
      {20000, 8, ""}, {70000, 65464, "SendRolloverOption=true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string content = Pattern(c.size, static_cast<unsigned>(c.size));
    WriteFile("srv/f.bin", content);
    ASSERT_EQ(client_.Config("BlockSize=" + std::to_string(c.blockSize)), 0);
    if (*c.extra != 0) {
      ASSERT_EQ(client_.Config(c.extra), 0);
    }
    client_.events.clear();
    ASSERT_EQ(client_.Get("f.bin", Path("out/f.bin")), 0) << client_.LastError();
    EXPECT_EQ(ReadFile(Path("out/f.bin")), content);
    EXPECT_EQ(client_.Query("BlockSize"), std::to_string(c.blockSize));
    const auto transfers = client_.Events(VELQUOR_TFTPCLIENT_EVENT_TRANSFER);
    ASSERT_FALSE(transfers.empty());
    // Direction 1, the running byte count, PercentDone -1.
    EXPECT_EQ(transfers.back().numbers[0], 1);
    EXPECT_EQ(transfers.back().numbers[1], static_cast<int64_t>(c.size));
    EXPECT_EQ(transfers.back().numbers[2], -1);
    if (c.size % c.blockSize == 0) {
      EXPECT_EQ(transfers.back().bytes, "");  // the closing empty block
    }
    EXPECT_EQ(client_.Events(VELQUOR_TFTPCLIENT_EVENT_STARTTRANSFER).size(), 1u);
    EXPECT_EQ(client_.Events(VELQUOR_TFTPCLIENT_EVENT_ENDTRANSFER).size(), 1u);
    EXPECT_EQ(client_.GetInt(VELQUOR_TFTPCLIENT_PROP_IDLE), 1);
  }
}

TEST_F(TftpClientTest, GetWithoutLocalFileDeliversEventsOnly) {
  StartServer();
  const std::string content = Pattern(3000);
  WriteFile("srv/e.bin", content);
  ASSERT_EQ(client_.Get("e.bin", ""), 0) << client_.LastError();
  std::string got;
  for (const Event& e : client_.Events(VELQUOR_TFTPCLIENT_EVENT_TRANSFER)) got += e.bytes;
  EXPECT_EQ(got, content);
}

TEST_F(TftpClientTest, BlockNumbersRollOver) {
  StartServer();
  // 65540 blocks of 8 bytes: the block after 65535 is 0.
  const std::string content = Pattern(8 * 65540 + 3);
  WriteFile("srv/big.bin", content);
  ASSERT_EQ(client_.Config("BlockSize=8"), 0);
  client_.recordTransferBytes = false;
  ASSERT_EQ(client_.Get("big.bin", Path("out/big.bin")), 0) << client_.LastError();
  EXPECT_TRUE(ReadFile(Path("out/big.bin")) == content);
  // The byte count keeps growing past the rollover.
  EXPECT_EQ(client_.Events(VELQUOR_TFTPCLIENT_EVENT_TRANSFER).back().numbers[1], static_cast<int64_t>(content.size()));
}

TEST_F(TftpClientTest, PutWithPercentAndEmptyLastBlock) {
  StartServer();
  for (size_t size : {size_t{0}, size_t{512}, size_t{5000}}) {
    SCOPED_TRACE(size);
    const std::string content = Pattern(size, 7);
    WriteFile("out/up.bin", content);
    client_.events.clear();
    ASSERT_EQ(client_.Put(Path("out/up.bin"), "up" + std::to_string(size)), 0) << client_.LastError();
    EXPECT_EQ(ReadFile(Path("srv/up" + std::to_string(size))), content);
    const auto transfers = client_.Events(VELQUOR_TFTPCLIENT_EVENT_TRANSFER);
    ASSERT_FALSE(transfers.empty());
    EXPECT_EQ(transfers.back().numbers[0], 0);
    EXPECT_EQ(transfers.back().numbers[1], static_cast<int64_t>(size));
    EXPECT_EQ(transfers.back().numbers[2], size > 0 ? 100 : 0);
  }
}

TEST_F(TftpClientTest, FailedGetLeavesTheLocalFile) {
  StartServer();
  WriteFile("out/keep.txt", "precious");
  EXPECT_EQ(client_.Get("missing.bin", Path("out/keep.txt")), VELQUOR_TFTPCLIENT_ERR_SERVER_ERROR);
  EXPECT_EQ(client_.LastError().rfind("Server error: [1] ", 0), 0u) << client_.LastError();
  EXPECT_EQ(ReadFile(Path("out/keep.txt")), "precious");
  // No temporary file is left behind.
  std::string listing;
  DIR* d = opendir(Path("out").c_str());
  while (dirent* e = readdir(d)) listing += std::string(e->d_name) + " ";
  closedir(d);
  EXPECT_EQ(listing.find("vqrtmp"), std::string::npos) << listing;
}

TEST_F(TftpClientTest, LocalErrorsAndSettings) {
  StartServer();
  EXPECT_EQ(client_.Put("", "x"), VELQUOR_TFTPCLIENT_ERR_NO_LOCAL_FILE);
  EXPECT_EQ(client_.LastError(), "A valid LocalFile must be provided for PUT operations.");
  EXPECT_EQ(client_.Put(Path("none.bin"), "x"), VELQUOR_TFTPCLIENT_ERR_CANNOT_OPEN);
  EXPECT_EQ(client_.Get("x", Path("nodir/x")), VELQUOR_TFTPCLIENT_ERR_CANNOT_OPEN);
  EXPECT_EQ(client_.LastError(), "Can't open local file.");
  for (const char* bad : {"BlockSize=7", "BlockSize=65465"}) {
    EXPECT_EQ(client_.Config(bad), VELQUOR_TFTPCLIENT_ERR_BLOCK_SIZE) << bad;
    EXPECT_EQ(client_.LastError(), "Block size must be between 8 and 65464");
  }
  EXPECT_EQ(client_.Config("BlockSize=8"), 0);
  EXPECT_EQ(client_.Config("BlockSize=65464"), 0);
  EXPECT_EQ(client_.Config("RollOverNumber=2"), VELQUOR_TFTPCLIENT_ERR_ROLLOVER);
  EXPECT_EQ(client_.LastError(), "RollOverNumber must be 1 or 0 ");
  EXPECT_EQ(client_.Query("SendRolloverOption"), "0");
  // Timeout in seconds, clamped.
  EXPECT_EQ(client_.SetInt(VELQUOR_TFTPCLIENT_PROP_TIMEOUT, 3000000), 0);
  EXPECT_EQ(client_.GetInt(VELQUOR_TFTPCLIENT_PROP_TIMEOUT), 2147483);
  // Reset: defaults again, LocalFile and RemoteFile kept.
  client_.SetText(VELQUOR_TFTPCLIENT_PROP_LOCALHOST, "127.0.0.1");
  client_.SetInt(VELQUOR_TFTPCLIENT_PROP_MAXRETRANSMITS, 9);
  client_.SetText(VELQUOR_TFTPCLIENT_PROP_REMOTEFILE, "r");
  ASSERT_EQ(client_.Do(VELQUOR_TFTPCLIENT_METHOD_RESET), 0);
  EXPECT_EQ(client_.GetInt(VELQUOR_TFTPCLIENT_PROP_TIMEOUT), 60);
  EXPECT_EQ(client_.GetInt(VELQUOR_TFTPCLIENT_PROP_MAXRETRANSMITS), 3);
  EXPECT_EQ(client_.GetInt(VELQUOR_TFTPCLIENT_PROP_RETRANSMITTIMEOUT), 5);
  EXPECT_EQ(client_.GetInt(VELQUOR_TFTPCLIENT_PROP_TFTPPORT), 69);
  EXPECT_EQ(client_.Query("BlockSize"), "512");
  EXPECT_EQ(client_.GetText(VELQUOR_TFTPCLIENT_PROP_TFTPSERVER), "");
  Client fresh;  // an unset LocalHost reads as the machine's own
  EXPECT_EQ(client_.GetText(VELQUOR_TFTPCLIENT_PROP_LOCALHOST), fresh.GetText(VELQUOR_TFTPCLIENT_PROP_LOCALHOST));
  EXPECT_EQ(client_.GetText(VELQUOR_TFTPCLIENT_PROP_REMOTEFILE), "r");
}

// Without a server or a file name the transfer is refused at once, before
// any packet goes out.
TEST_F(TftpClientTest, MissingServerOrFileIsRefusedAtOnce) {
  WriteFile("out/p.bin", "abc");
  struct Case {
    const char* server;
    const char* remote;
    int code;
    const char* text;
  } cases[] = {
      {"", "r", VELQUOR_TFTPCLIENT_ERR_NO_SERVER, "TFTPServer must be set before a transfer."},
      {"0.0.0.0", "r", VELQUOR_TFTPCLIENT_ERR_NO_SERVER, "TFTPServer must be set before a transfer."},
      {"127.0.0.1", "", VELQUOR_TFTPCLIENT_ERR_NO_REMOTE_FILE, "RemoteFile must be set before a transfer."},
  };
  for (const Case& c : cases) {
    for (const bool put : {false, true}) {
      SCOPED_TRACE(std::string(c.server) + "/" + c.remote + (put ? " put" : " get"));
      Client fresh;
      ASSERT_EQ(fresh.SetText(VELQUOR_TFTPCLIENT_PROP_TFTPSERVER, c.server), 0);
      const auto start = std::chrono::steady_clock::now();
      const int rc = put ? fresh.Put(Path("out/p.bin"), c.remote) : fresh.Get(c.remote, Path("out/g.bin"));
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
      EXPECT_EQ(rc, c.code);
      EXPECT_EQ(fresh.LastError(), c.text);
      EXPECT_EQ(fresh.GetInt(VELQUOR_TFTPCLIENT_PROP_IDLE), 1);
    }
  }
  EXPECT_EQ(ReadFile(Path("out/g.bin")), "<missing>");
}

// Netascii against tftpd-hpa, which converts too: the file comes and goes
// unchanged through CR LF and CR NUL on the wire.
TEST_F(TftpClientTest, NetasciiBothWaysAgainstTftpd) {
  StartServer();
  const std::string text = NetasciiSample();
  WriteFile("srv/t.txt", text);
  ASSERT_EQ(client_.Config("TransferMode=1"), 0);
  client_.events.clear();
  ASSERT_EQ(client_.Get("t.txt", Path("out/t.txt")), 0) << client_.LastError();
  EXPECT_TRUE(ReadFile(Path("out/t.txt")) == text);
  // The events carry the bytes as on the wire.
  std::string wire;
  for (const Event& e : client_.Events(VELQUOR_TFTPCLIENT_EVENT_TRANSFER)) wire += e.bytes;
  EXPECT_NE(wire.find(std::string("\r\0", 2)), std::string::npos);
  EXPECT_GT(wire.size(), text.size());
  for (const std::string& tail : {std::string(), std::string("\n"), std::string("x\r")}) {
    SCOPED_TRACE(tail.size());
    WriteFile("out/up.txt", text + tail);
    client_.events.clear();
    ASSERT_EQ(client_.Put(Path("out/up.txt"), "up.txt"), 0) << client_.LastError();
    EXPECT_TRUE(ReadFile(Path("srv/up.txt")) == text + tail);
    EXPECT_EQ(client_.Events(VELQUOR_TFTPCLIENT_EVENT_TRANSFER).back().numbers[2], 100);
  }
}

TEST_F(TftpClientTest, InterruptAndBusyFromAHandler) {
  StartServer();
  WriteFile("srv/i.bin", Pattern(20000));
  int busy = -1;
  int transfers = 0;
  client_.onEvent = [&](Event& e, void**) {
    if (e.id != VELQUOR_TFTPCLIENT_EVENT_TRANSFER) return;
    ++transfers;
    if (transfers == 2) busy = client_.Do(VELQUOR_TFTPCLIENT_METHOD_GETFILE);
    if (transfers == 4) client_.Do(VELQUOR_TFTPCLIENT_METHOD_INTERRUPT);
  };
  EXPECT_EQ(client_.Get("i.bin", Path("out/i.bin")), 301);  // common.h: Interrupt from a handler
  EXPECT_EQ(client_.LastError(), "Interrupted.");
  EXPECT_EQ(busy, VELQUOR_TFTPCLIENT_ERR_BUSY);
  EXPECT_EQ(transfers, 4);  // nothing after the interrupt
  EXPECT_EQ(ReadFile(Path("out/i.bin")), "<missing>");
}

TEST_F(TftpClientTest, ScriptedServerReplies) {
  client_.SetInt(VELQUOR_TFTPCLIENT_PROP_RETRANSMITTIMEOUT, 1);
  struct Case {
    const char* name;
    int action;  // GETFILE or PUTFILE
    std::function<void(RawPeer& listen, RawPeer& transfer, int clientPort)> script;
    int code;
    const char* text;
  } cases[] = {
      {"ACK to a read request", VELQUOR_TFTPCLIENT_METHOD_GETFILE,
       [](RawPeer&, RawPeer& t, int c) { t.SendTo(c, Ack(1)); }, VELQUOR_TFTPCLIENT_ERR_WRONG_RESPONSE,
       "Wrong response type from server."},
      {"DATA to a write request", VELQUOR_TFTPCLIENT_METHOD_PUTFILE,
       [](RawPeer&, RawPeer& t, int c) { t.SendTo(c, Data(0, "")); }, VELQUOR_TFTPCLIENT_ERR_INVALID_RESPONSE,
       "Invalid server response."},
      {"OACK with blksize 70000", VELQUOR_TFTPCLIENT_METHOD_GETFILE,
       [](RawPeer&, RawPeer& t, int c) { t.SendTo(c, U16(6) + std::string("blksize\0" "70000\0", 14)); },
       VELQUOR_TFTPCLIENT_ERR_BLOCK_SIZE, "Block size must be between 8 and 65464"},
      {"ERROR without a message", VELQUOR_TFTPCLIENT_METHOD_GETFILE,
       [](RawPeer&, RawPeer& t, int c) { t.SendTo(c, U16(5) + U16(2)); }, VELQUOR_TFTPCLIENT_ERR_SERVER_ERROR,
       "Server error: [2] Access violation.."},
      {"no answer at all", VELQUOR_TFTPCLIENT_METHOD_GETFILE, [](RawPeer&, RawPeer&, int) {},
       VELQUOR_ERR_INTERRUPTED, "Timeout."},
  };
  WriteFile("out/p.bin", "abc");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawPeer listen, transfer;
    client_.Aim(listen.port);
    client_.SetInt(VELQUOR_TFTPCLIENT_PROP_MAXRETRANSMITS, 1);
    std::thread server([&] {
      std::string request;
      int from = 0;
      if (!listen.Receive(request, 3000, &from)) return;
      c.script(listen, transfer, from);
    });
    const int rc = c.action == VELQUOR_TFTPCLIENT_METHOD_GETFILE ? client_.Get("r", Path("out/g.bin"))
                                                                  : client_.Put(Path("out/p.bin"), "r");
    server.join();
    EXPECT_EQ(rc, c.code);
    EXPECT_EQ(client_.LastError(), c.text);
  }
}

TEST_F(TftpClientTest, TransferIdLockAndOversizedPackets) {
  RawPeer listen, transfer, stranger;
  client_.Aim(listen.port);
  std::thread server([&] {
    std::string p;
    int client = 0;
    if (!listen.Receive(p, 3000, &client)) return;
    transfer.SendTo(client, Data(1, Pattern(512, 1)));
    if (!transfer.Receive(p, 3000) || p != Ack(1)) return;
    // Another port of the same host, then a packet too large, then the real block.
    stranger.SendTo(client, Data(2, "intruder"));
    transfer.SendTo(client, Data(2, Pattern(600, 3)));
    usleep(100000);
    transfer.SendTo(client, Data(2, "end"));
    transfer.Receive(p, 3000);
    std::string none;
    // The stranger got no reply.
    EXPECT_FALSE(stranger.Receive(none, 200));
  });
  ASSERT_EQ(client_.Get("r", Path("out/lock.bin")), 0) << client_.LastError();
  server.join();
  EXPECT_EQ(ReadFile(Path("out/lock.bin")), Pattern(512, 1) + "end");
  const auto errors = client_.Events(VELQUOR_TFTPCLIENT_EVENT_ERROR);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].numbers[0], VELQUOR_TFTPCLIENT_ERR_PACKET_TOO_LARGE);
  EXPECT_EQ(errors[0].texts[0], "Packet too large.");
}

// Copies of the request against a server that answers one copy (or none).
// The counts rest on what the protocol fixes, not on how the threads are
// scheduled: the server reads until the client has returned and its socket
// is empty, and a copy after the answered one is allowed only when the
// answer was taken after that copy's RetransmitTimeout had run out.
TEST_F(TftpClientTest, RetransmitsAndMaxRetransmitsZero) {
  using Clock = std::chrono::steady_clock;
  const auto since = [](Clock::time_point from) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from).count();
  };
  struct Case {
    int retransmits;
    int answered;  // the copy the server answers, 0 none
    int code;
    int copies;
  } cases[] = {
      {0, 2, VELQUOR_ERR_INTERRUPTED, 1},  // MaxRetransmits 0: one copy, no retransmission
      {2, 2, 0, 2},                        // the answer to a retransmitted copy is taken
      {2, 0, VELQUOR_ERR_INTERRUPTED, 3},  // all copies go out, each waits its full second
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.retransmits) + " retransmits, copy " + std::to_string(c.answered) + " answered");
    RawPeer listen;
    client_.Aim(listen.port);
    client_.SetInt(VELQUOR_TFTPCLIENT_PROP_RETRANSMITTIMEOUT, 1);
    client_.SetInt(VELQUOR_TFTPCLIENT_PROP_MAXRETRANSMITS, c.retransmits);
    std::atomic<bool> returned{false};
    int requests = 0;
    bool requestAfterAck = false;
    bool acked = false;
    std::thread server([&] {
      std::string p;
      int client = 0;
      // Until the client has returned and nothing more is queued (bounded:
      // the client gives up after (retransmits + 1) seconds).
      while (listen.Receive(p, 500, &client) || !returned) {
        if (p.empty()) continue;
        if (Opcode(p) == 4) acked = true;
        if (Opcode(p) == 1) {
          requestAfterAck = requestAfterAck || acked;
          if (++requests == c.answered) listen.SendTo(client, Data(1, "x"));
        }
        p.clear();
      }
    });
    const auto start = Clock::now();
    int64_t takenMs = -1;  // when the client took the answer
    client_.onEvent = [&](Event& e, void**) {
      if (e.id == VELQUOR_TFTPCLIENT_EVENT_STARTTRANSFER) takenMs = since(start);
    };
    const int rc = client_.Get("r", "");
    const int64_t ms = since(start);
    returned = true;
    server.join();
    client_.onEvent = nullptr;
    EXPECT_EQ(rc, c.code) << client_.LastError();
    EXPECT_FALSE(requestAfterAck);
    if (c.code != 0) {
      EXPECT_EQ(client_.LastError(), "Timeout.");
      EXPECT_EQ(requests, c.copies);
      EXPECT_GE(ms, 1000 * c.copies - 20);  // each copy waited its RetransmitTimeout
      continue;
    }
    EXPECT_TRUE(acked);
    // Copy 2 goes out 1 s or more after the start and copy 3 not before 1 s
    // after copy 2: an answer taken before 2 s (less the clocks' millisecond
    // rounding) leaves no room for a third copy. One taken later (a thread
    // held off the CPU that long) may follow one more copy per second.
    ASSERT_GE(takenMs, 0);
    if (takenMs < 1990) {
      EXPECT_EQ(requests, c.copies) << "answer taken after " << takenMs << " ms";
    } else {
      EXPECT_GE(requests, c.copies);
      EXPECT_LE(requests, c.retransmits + 1);
    }
  }
}

TEST_F(TftpClientTest, MaxRetransmitsZeroAgainstTftpd) {
  StartServer();
  WriteFile("srv/z.bin", Pattern(5000));
  client_.SetInt(VELQUOR_TFTPCLIENT_PROP_MAXRETRANSMITS, 0);
  ASSERT_EQ(client_.Get("z.bin", Path("out/z.bin")), 0) << client_.LastError();
  EXPECT_EQ(ReadFile(Path("out/z.bin")), Pattern(5000));
}

}  // namespace
}  // namespace velquor

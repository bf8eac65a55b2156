// The TCP server: listening, ids and UIDs, the slot table and the socket map,
// client filters, deferred deletion, the send paths, file sending, record
// framing, idle deadlines and bad clients. Every client is on loopback.
#include <sys/stat.h>

#include <algorithm>

#include "file_test_dir.h"
#include "net/server/server_test_util.h"
#include "net/socat_peer.h"

namespace velquor::server_test {
namespace {

TEST(TcpServerListening, StatesAndSettings) {
  RecordingServer s;
  EXPECT_EQ(s.GetConnectionList(), std::string());
  struct Case {
    // The accepted range is 1 to 100000, both ends included. The last row leaves 1000 in force for
    // the Listen that follows.
    int n;
    int code;
  } cases[] = {{0, 108}, {100001, 108}, {1, 0}, {100000, 0}, {1000, 0}};
  for (const Case& c : cases) EXPECT_EQ(s.SetMaxConnections(c.n), c.code) << c.n;
  EXPECT_STREQ(s.lastErrorText.Data(), "");
  ASSERT_EQ(s.Listen(), 0);
  EXPECT_GT(s.GetLocalPort(), 0);
  // Asking for the state the server is already in succeeds and changes nothing that the following
  // checks can see.
  EXPECT_EQ(s.SetListening(true), 0);
  EXPECT_EQ(s.SetLocalPort(1), 106);
  EXPECT_STREQ(s.lastErrorText.Data(), "Cannot change LocalPort when Sentrond is Listening.");
  EXPECT_EQ(s.SetLocalHost("127.0.0.1"), 107);
  EXPECT_EQ(s.SetListening(false), 0);
  // The table size stays locked after listening has stopped, unlike the port and host, whose
  // refusals are tested while the server still listens.
  EXPECT_EQ(s.SetMaxConnections(50), 108);
  EXPECT_STREQ(s.lastErrorText.Data(), "Can't change MaxConnections after setting Listening to True.");
  EXPECT_EQ(s.Reset(), 0);  // Reset stops at the table size
}

TEST(TcpServerTable, IdsUidsReuseAndConnectionList) {
  RecordingServer s;
  ASSERT_EQ(s.Listen(), 0);
  int c[4];
  for (int i = 0; i < 3; ++i) {
    c[i] = Connect(s.GetLocalPort());
    // Each accept is awaited before the next connect, so the clients are sure to get ids 1, 2 and
    // 3 in that order.
    ASSERT_TRUE(s.RunUntil([&] { return s.connected.size() == static_cast<size_t>(i + 1); }));
  }
  EXPECT_STREQ(s.GetConnectionList(), "1 2 3");
  // UIDs count up from 16777216, which is 2^24, so the third connection has 2^24 + 2.
  EXPECT_EQ(s.GetConnectionUid(1), 16777216u);
  EXPECT_EQ(s.GetConnectionUid(3), 16777218u);
  close(c[1]);
  ASSERT_TRUE(s.RunUntil([&] { return s.disconnected.size() == 1; }));
  EXPECT_EQ(s.disconnected[0].id, 2);
  // An orderly close by the peer is not an error: it is reported with code 0 and the text OK.
  EXPECT_EQ(s.disconnected[0].code, 0);
  EXPECT_EQ(s.disconnected[0].text, "OK");
  c[3] = Connect(s.GetLocalPort());
  ASSERT_TRUE(s.RunUntil([&] { return s.connected.size() == 4; }));
  // The freed slot is handed out again, so an id alone cannot tell the new client from the old
  // one. The UID can: it moves on to 2^24 + 3 and is not reused here.
  EXPECT_EQ(s.connected[3].id, 2);
  EXPECT_EQ(s.GetConnectionUid(2), 16777219u);
  EXPECT_STREQ(s.GetConnectionList(), "1 2 3");
  EXPECT_EQ(s.connectionCount, 3);
  EXPECT_EQ(s.GetConnectionUid(7), 0u);
  // The UID lookup and CheckConnectionId use two different texts, one without and one with a final
  // period. Code that compares them must keep them apart.
  EXPECT_STREQ(s.lastErrorText.Data(), "Invalid ConnectionId");
  EXPECT_EQ(s.Send(7, "x", 1), 126);
  EXPECT_EQ(s.CheckConnectionId(7), 126);
  EXPECT_STREQ(s.lastErrorText.Data(), "Invalid ConnectionId.");
  EXPECT_EQ(s.Shutdown(), 0);
  // Shutdown reports the three open connections before it returns, as no DoEvents runs in between:
  // one earlier event plus three makes four.
  EXPECT_EQ(s.disconnected.size(), 4u);
  for (int fd : {c[0], c[2], c[3]}) close(fd);
}

TEST(TcpServerTable, OutOfConnectionSlots) {
  RecordingServer s;
  ASSERT_EQ(s.SetMaxConnections(1), 0);
  ASSERT_EQ(s.Listen(), 0);
  const int a = Connect(s.GetLocalPort());
  ASSERT_TRUE(s.RunUntil([&] { return s.connected.size() == 1; }));
  const int b = Connect(s.GetLocalPort());
  ASSERT_TRUE(s.RunUntil([&] { return !s.errors.empty(); }));
  // The error carries id 0 because the refused client never got a slot.
  EXPECT_EQ(s.errors[0].id, 0);
  EXPECT_EQ(s.errors[0].code, 200);
  EXPECT_EQ(s.errors[0].text, "Out of connection slots.");
  bool closed = false;
  // The system completes the handshake from the listen queue, so b connects without trouble and
  // learns of the refusal only when its socket is closed.
  ReadFor(b, 2000, SIZE_MAX, &closed);
  EXPECT_TRUE(closed) << "the refused client is closed at once";
  close(a);
  close(b);
}

TEST(SocketSlotHashMapTest, CollisionsTombstonesFullAndDuplicates) {
  SocketSlotHashMap m;
  ASSERT_EQ(m.Size(1), 0);
  ASSERT_EQ(m.TableSize(), 103);
  ASSERT_EQ(m.StepModulus(), 101);
  // 5, 108 and 211 share their first entry (mod 103).
  EXPECT_EQ(m.Insert(5, 1), 0);
  EXPECT_EQ(m.Insert(108, 2), 0);
  EXPECT_EQ(m.Insert(211, 3), 0);
  EXPECT_EQ(m.Insert(108, 9), 2);
  EXPECT_EQ(m.Find(211), 3);
  EXPECT_TRUE(m.Remove(108));
  EXPECT_FALSE(m.Remove(108));
  // The first entry of 108 is 108 mod 103 = 5, already held by key 5. Its step is 108 mod 101 + 1
  // = 8, so it was placed at entry 13, and removal must leave the deleted mark there instead of an
  // empty entry.
  EXPECT_EQ(m.KeyAt(108 % 103 == 5 ? (5 + 108 % 101 + 1) % 103 : 0), SocketSlotHashMap::kDeleted);
  // Find answers 0 for a missing key, so 0 cannot be used as a stored value; the values here start
  // at 1.
  EXPECT_EQ(m.Find(108), 0);
  EXPECT_EQ(m.Find(211), 3) << "a lookup passes over a tombstone";
  EXPECT_EQ(m.Insert(314, 4), 0) << "the tombstone's place is taken again";
  EXPECT_EQ(m.Find(314), 4);
  // Full: every entry taken, the next insert finds no place.
  SocketSlotHashMap full;
  full.Size(1);
  // Keys 0 to 102 each have a first entry of their own mod 103, so they fill the table without a
  // collision. It also shows that 0 is a valid key.
  for (int i = 0; i < 103; ++i) ASSERT_EQ(full.Insert(i, i + 1), 0);
  // With no empty entry left to stop at, the search must still end and report 1.
  EXPECT_EQ(full.Insert(1000, 1), 1);
  struct Row {
    // The table is larger than the count asked for: 102 still fits the table of 103, while 103
    // already needs the one of 1021.
    int n, step, size;
  } rows[] = {{102, 101, 103}, {103, 1019, 1021}, {10038, 10037, 10039}, {100000, 100103, 100109}};
  for (const Row& r : rows) {
    SocketSlotHashMap sized;
    sized.Size(r.n);
    EXPECT_EQ(sized.StepModulus(), r.step);
    EXPECT_EQ(sized.TableSize(), r.size);
  }
}

TEST(TcpServerFilters, AllowedAndDeniedLists) {
  RecordingServer s;
  struct Case {
    const char* allowed;
    const char* denied;
    const char* address;
    bool allowedResult;
    bool deniedResult;
  } cases[] = {
      {"*", "", "10.0.0.7", true, false},
      {"", "", "10.0.0.7", true, false},
      {"10.0.0.*", "10.0.0.*", "10.0.0.7", true, true},
      {"10.0.0.1", "10.0.0.1", "110.0.0.15", false, false},
      {" 10.0.0.9 , 127.0.0.1 ", " 10.0.0.9 , 127.0.0.1 ", "127.0.0.1", true, true},
      {"localhost", "localhost", "127.0.0.1", true, true},
      {"localhost", "localhost", "127.0.0.10", false, false},
      {"10.0.0.1", "10.0.0.1", "", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.allowed) + " / " + c.address);
    // The same server serves every row, so setting a list must replace the previous one
    // completely.
    s.SetAllowedClients(c.allowed);
    s.SetDeniedClients(c.denied);
    EXPECT_EQ(s.IsAllowedClient(c.address), c.allowedResult);
    EXPECT_EQ(s.IsDeniedClient(c.address), c.deniedResult);
  }
}

TEST(TcpServerFilters, RefusedClientsGetNoEvents) {
  RecordingServer s;
  ASSERT_EQ(s.Listen(), 0);
  // The list is set while the server already listens and must apply to the next client without a
  // restart.
  s.SetDeniedClients("127.0.0.1");
  const int a = Connect(s.GetLocalPort());
  ASSERT_TRUE(s.RunUntil([&] { return s.requests.size() == 1; }));
  EXPECT_EQ(s.requests[0].code, 0) << "the filter's answer reaches ConnectionRequest";
  bool closed = false;
  ReadFor(a, 2000, SIZE_MAX, &closed);
  EXPECT_TRUE(closed);
  // With the deny list empty again, the second refusal can only come from the handler, which
  // writes 0 into the accept argument.
  s.SetDeniedClients("");
  // The host may refuse too.
  s.onRequest = [](int32_t& accept) { accept = 0; };
  const int b = Connect(s.GetLocalPort());
  ASSERT_TRUE(s.RunUntil([&] { return s.requests.size() == 2; }));
  closed = false;
  ReadFor(b, 2000, SIZE_MAX, &closed);
  EXPECT_TRUE(closed);
  // A refused client never counts as connected, so it must not produce a disconnect event either.
  // A host that pairs the two events relies on this.
  EXPECT_TRUE(s.connected.empty());
  EXPECT_TRUE(s.disconnected.empty());
  EXPECT_STREQ(s.GetConnectionList(), "");
  close(a);
  close(b);
}

TEST(TcpServerConnections, DisconnectInsideDataInIsDeferred) {
  RecordingServer s;
  ASSERT_EQ(s.Listen(), 0);
  // The line end belongs to the connection, so it has to be set in the connect event, before any
  // of its data is split.
  s.onConnected = [&](int id) { s.SetConnectionEol(id, "\n", 1); };
  bool stillThere = false;
  s.onData = [&](int id, const std::string&, bool) {
    EXPECT_EQ(s.DisconnectConnection(id), 0);
    // The connection object must outlive the handler that disconnects it, because the code that
    // called the handler may still use it on return.
    stillThere = s.Connection(id) != nullptr;
  };
  const int a = Connect(s.GetLocalPort());
  SendAllBytes(a, "bye\n");
  ASSERT_TRUE(s.RunUntil([&] { return s.disconnected.size() == 1; }));
  EXPECT_TRUE(stillThere);
  EXPECT_EQ(s.disconnected[0].text, "OK");
  EXPECT_EQ(s.data[0].text, "bye");
  // The slot stays taken until a later step reaps it.
  s.DoEvents();
  EXPECT_EQ(s.Connection(1), nullptr);
  // The count of removals still to do returns to zero, so later passes have nothing left to reap.
  EXPECT_EQ(s.pendingRemovals, 0);
  close(a);
}

// The receive buffer exists only while data waits in it: none after the
// accept, one while part of a line is held, none once the line went up. A
// DataIn handler that runs the event loop again still reads its own line.
TEST(TcpServerConnections, ReceiveBufferOnlyWhileDataWaits) {
  class Nested : public RecordingServer {
   public:
    int FireDataIn(int id, const char* text, int length, bool eol) override {
      const std::string before(text, static_cast<size_t>(length));
      // The nested pass runs while the caller's text is still in use. The comparison after it
      // reads the same memory again, which fails if the pass freed or overwrote the buffer.
      if (before == "nested") DoEvents();
      EXPECT_EQ(before, std::string(text, static_cast<size_t>(length)));
      return RecordingServer::FireDataIn(id, text, length, eol);
    }
  } s;
  s.DefaultEOL.Assign("\n");
  ASSERT_EQ(s.Listen(), 0);
  const int a = Connect(s.GetLocalPort());
  ASSERT_TRUE(s.RunUntil([&] { return s.connected.size() == 1; }));
  // The pointer is kept across the passes below, which is valid only because this connection stays
  // open until the end of the test.
  TcpServerConnection* c = s.Connection(1);
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(c->receiveQueue.HasStorage());
  SendAllBytes(a, "par");
  ASSERT_TRUE(s.RunUntil([&] { return c->receiveQueue.BufferedLength() == 3; }));
  EXPECT_TRUE(c->receiveQueue.HasStorage());
  // One send completes the held line and brings a whole second one, so the buffer has to deliver
  // two lines before it may be given back.
  SendAllBytes(a, "t\nnested\n");
  ASSERT_TRUE(s.RunUntil([&] { return s.data.size() == 2; }));
  EXPECT_EQ(s.data[0].text, "part");
  EXPECT_EQ(s.data[1].text, "nested");
  s.DoEvents();
  EXPECT_FALSE(c->receiveQueue.HasStorage());
  // The line limit is still reported when no buffer exists, so it cannot be derived from the
  // buffer itself.
  EXPECT_EQ(c->GetMaxLineLength(), kDefaultMaxLineLength);
  close(a);
}

TEST(TcpServerConnections, RecordsAndLines) {
  RecordingServer s;
  ASSERT_EQ(s.Listen(), 0);
  s.onConnected = [&](int id) { s.ChangeRecordLength(id, 10); };
  const int a = Connect(s.GetLocalPort());
  SendAllBytes(a, std::string(25, 'r'));
  // 25 bytes make two records of 10, and the remaining 5 are held back because they do not fill a
  // third.
  ASSERT_TRUE(s.RunUntil([&] { return s.data.size() == 2; }));
  EXPECT_EQ(s.data[0].text.size(), 10u);
  EXPECT_EQ(s.data[1].text.size(), 10u);
  // Going back to length 0 hands up the 5 held bytes inside the call itself; no DoEvents runs
  // before the next check.
  EXPECT_EQ(s.ChangeRecordLength(1, 0), 0);
  ASSERT_EQ(s.data.size(), 3u);
  EXPECT_EQ(s.data[2].text, "rrrrr");
  // Single-line mode: CR, LF, CRLF all end a line.
  s.SetConnectionSingleLineMode(1, true);
  EXPECT_TRUE(s.GetConnectionSingleLineMode(1));
  SendAllBytes(a, "one\rtwo\nthree\r\n");
  // Three records came before, so the three lines are entries 3 to 5. The closing CRLF must count
  // as one line end, not as two.
  ASSERT_TRUE(s.RunUntil([&] { return s.data.size() == 6; }));
  EXPECT_EQ(s.data[3].text, "one");
  EXPECT_EQ(s.data[5].text, "three");
  EXPECT_EQ(s.data[5].code, 1);
  close(a);
}

TEST(TcpServerSend, WouldBlockThenReadyToSendCompletesInOrder) {
  RecordingServer s;
  ASSERT_EQ(s.Listen(), 0);
  const int a = Connect(s.GetLocalPort(), 4096);
  ASSERT_TRUE(s.RunUntil([&] { return s.connected.size() == 1; }));
  // 8 MiB is meant to be more than the socket buffers on both sides take at once, so the first
  // Send cannot finish.
  std::string payload(8 << 20, 0);
  // The first term repeats every 256 bytes and the second changes with each 4096-byte block, so
  // lost, doubled or swapped parts show up in the comparison.
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7 + i / 4096);
  size_t sent = 0;
  int rc = s.Send(1, payload.data(), static_cast<int>(payload.size()));
  ASSERT_EQ(rc, 35);
  // Code 35 does not mean that nothing was sent. The count tells how much this one Send took, and
  // the caller must go on from there; resending from the start would repeat data.
  sent += static_cast<size_t>(s.GetConnectionBytesSent(1));
  EXPECT_LT(sent, payload.size());
  std::string got;
  while (sent < payload.size() || got.size() < payload.size()) {
    got += ReadFor(a, 5, payload.size() - got.size());
    s.DoEvents();
    // The loop offers the rest only when the connection is ready again, while the client keeps
    // reading to make that room.
    if (sent < payload.size() && s.GetConnectionReadyToSend(1)) {
      rc = s.Send(1, payload.data() + sent, static_cast<int>(payload.size() - sent));
      ASSERT_TRUE(rc == 0 || rc == 35);
      sent += static_cast<size_t>(s.GetConnectionBytesSent(1));
    }
    if (got.size() >= payload.size()) break;
  }
  // The first event belongs to the fresh connection, so more than one proves that it came again
  // after a blocked Send.
  EXPECT_GT(s.readyToSend, 1);
  EXPECT_TRUE(got == payload);
  close(a);
}

TEST(TcpServerSend, SendLineIsBoundedWhenThePeerStopsReading) {
  RecordingServer s;
  ASSERT_EQ(s.Listen(), 0);
  s.SetTimeout(1, false);  // the server's own Timeout: one second
  const int a = Connect(s.GetLocalPort(), 4096);
  ASSERT_TRUE(s.RunUntil([&] { return s.connected.size() == 1; }));
  EXPECT_EQ(s.SendLine(1, "hello"), 0);
  // SendLine adds CR and LF itself: five letters and two end bytes make the seven read here.
  EXPECT_EQ(ReadFor(a, 2000, 7), "hello\r\n");
  const std::string big(16 << 20, 'x');
  const auto start = std::chrono::steady_clock::now();
  // The client reads nothing after the greeting, so the buffers fill up and only the one-second
  // timeout can end the call.
  EXPECT_EQ(s.SendLine(1, big.c_str()), 301);
  EXPECT_STREQ(s.lastErrorText.Data(), "Timeout.");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // Timeout above 0: Send blocks and ends by the connection's deadline.
  s.SetConnectionTimeout(1, 1);
  EXPECT_EQ(s.Send(1, big.data(), static_cast<int>(big.size())), 301);
  // A blocking Send that runs into its deadline reports 0 bytes sent, so this count gives no point
  // to resume from.
  EXPECT_EQ(s.GetConnectionBytesSent(1), 0);
  close(a);
}

class TcpServerFile : public FileTestDir {
 protected:
  // Puts a file into the fixture's directory and returns the full path that SendFile needs.
  std::string Write(const char* name, const std::string& bytes) {
    WriteFile(name, bytes);
    return Path(name);
  }
};

TEST_F(TcpServerFile, NonBlockingAndBlockingSendFile) {
  RecordingServer s;
  ASSERT_EQ(s.Listen(), 0);
  std::string bytes(1 << 20, 0);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131) ^ (i >> 12));
  const std::string path = Write("big.bin", bytes);
  const std::string empty = Write("empty.bin", "");
  const int a = Connect(s.GetLocalPort(), 4096);
  // The first ReadyToSend is awaited as well, so that the next one can be taken as the end of the
  // file transfer.
  ASSERT_TRUE(s.RunUntil([&] { return s.connected.size() == 1 && s.readyToSend == 1; }));
  EXPECT_EQ(s.SendFile(1, ""), 3);
  EXPECT_STREQ(s.lastErrorText.Data(), "You must provide the name of a file to send.");
  ASSERT_EQ(s.SendFile(1, path.c_str()), 0);
  // While a file is on its way the connection refuses other output with 703; bytes sent in between
  // would end up in the middle of the file.
  EXPECT_EQ(s.Send(1, "x", 1), 703);
  EXPECT_EQ(s.SendFile(1, path.c_str()), 703);
  EXPECT_STREQ(s.lastErrorText.Data(), "Component is busy.");
  // A slow reader: parts are taken partly and resumed where they stopped.
  std::string got;
  const auto start = std::chrono::steady_clock::now();
  while (got.size() < bytes.size() && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    s.DoEvents();
    got += ReadFor(a, 1, 65536);
  }
  EXPECT_TRUE(got == bytes);
  ASSERT_TRUE(s.RunUntil([&] { return s.readyToSend >= 2; })) << "ReadyToSend comes once the file is done";
  const int ready = s.readyToSend;
  // An empty file ends at once.
  ASSERT_EQ(s.SendFile(1, empty.c_str()), 0);
  // Nothing has to be waited for with an empty file, so the event comes from inside SendFile,
  // before any DoEvents.
  EXPECT_EQ(s.readyToSend, ready + 1);
  // Blocking mode.
  s.SetConnectionTimeout(1, 10);
  EXPECT_EQ(s.SendFile(1, Path("missing").c_str()), 3);
  EXPECT_STREQ(s.lastErrorText.Data(), "Cannot open file for reading.");
  const std::string small = Write("small.bin", bytes.substr(0, 5000));
  EXPECT_EQ(s.SendFile(1, small.c_str()), 0);
  // All 5000 bytes arrive although no DoEvents ran after SendFile, so the call did the whole
  // transfer itself.
  EXPECT_EQ(ReadFor(a, 2000, 5000), bytes.substr(0, 5000));
  close(a);
}

TEST(TcpServerIdle, IdleConnectionsAreClosedOthersStay) {
  RecordingServer s;
  // With this set, the 300 below means milliseconds instead of seconds.
  s.TimeoutInMilliseconds = true;
  s.DefaultIdleTimeout = 300;
  ASSERT_EQ(s.Listen(), 0);
  const int quiet = Connect(s.GetLocalPort());
  const int busy = Connect(s.GetLocalPort());
  ASSERT_TRUE(s.RunUntil([&] { return s.connected.size() == 2; }));
  const auto start = std::chrono::steady_clock::now();
  // 900 ms is three times the idle limit. Only the steady data keeps the busy client alive, and it
  // needs no line end to count as activity.
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(900)) {
    SendAllBytes(busy, "tick");
    s.DoEvents();
  }
  ASSERT_EQ(s.disconnected.size(), 1u);
  EXPECT_EQ(s.disconnected[0].id, 1);
  // An idle close is reported like an orderly one, with code 0 and OK, so the host cannot tell the
  // two apart by the event.
  EXPECT_EQ(s.disconnected[0].code, 0);
  EXPECT_EQ(s.disconnected[0].text, "OK");
  EXPECT_NE(s.Connection(2), nullptr);
  // Setting it on a live connection restarts its deadline.
  EXPECT_EQ(s.SetConnectionIdleTimeout(2, 100), 0);
  EXPECT_EQ(s.GetConnectionIdleTimeout(2), 100);
  ASSERT_TRUE(s.RunUntil([&] { return s.disconnected.size() == 2; }, 3000));
  close(quiet);
  close(busy);
}

TEST(TcpServerBadInput, LongLinesHalfClosesResetsAndSilentClients) {
  RecordingServer s;
  s.TimeoutInMilliseconds = true;
  s.DefaultIdleTimeout = 500;
  s.DefaultEOL.Assign("\n");
  ASSERT_EQ(s.Listen(), 0);
  // Ids follow the order of the connects: flood is 1, half 2, reset 3, silent 4 and good 5. The
  // handler and the checks below depend on that order.
  const int flood = Connect(s.GetLocalPort());
  const int half = Connect(s.GetLocalPort());
  const int reset = Connect(s.GetLocalPort());
  const int silent = Connect(s.GetLocalPort());
  const int good = Connect(s.GetLocalPort());
  ASSERT_TRUE(s.RunUntil([&] { return s.connected.size() == 5; }));
  size_t floodBytes = 0;
  size_t longestPiece = 0;
  int goodLines = 0;
  s.onData = [&](int id, const std::string& text, bool eol) {
    if (id == 1) {
      floodBytes += text.size();
      longestPiece = std::max(longestPiece, text.size());
      EXPECT_FALSE(eol);
    }
    if (id == 5 && eol) {
      ++goodLines;
      s.Send(id, "ok\n", 3);
    }
  };
  SendAllBytes(half, "partial");
  // Ends only the sending direction: the server sees the end of the stream while this client could
  // still read.
  shutdown(half, SHUT_WR);
  SendAllBytes(reset, "mid-li");
  // Lingering switched on with zero seconds makes close send a reset instead of an orderly end.
  linger l{1, 0};
  setsockopt(reset, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
  close(reset);
  const std::string million(1000000, 'm');
  size_t off = 0;
  int replies = 0;
  const auto start = std::chrono::steady_clock::now();
  while ((off < million.size() || replies < 20) && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    if (off < million.size()) {
      // Must not block: this thread also runs the server, so waiting here for room in the socket
      // would stop the only reader that can make it.
      const ssize_t n = send(flood, million.data() + off, std::min<size_t>(65536, million.size() - off), MSG_DONTWAIT);
      if (n > 0) off += static_cast<size_t>(n);
    }
    if (replies < 20 && goodLines == replies) SendAllBytes(good, "ping\n");
    s.DoEvents();
    // Each reply is the three bytes of ok and its newline, so six bytes read count as two replies.
    replies += static_cast<int>(ReadFor(good, 1).size() / 3);
  }
  // All but the unfinished last piece, which stays in the line buffer.
  ASSERT_TRUE(s.RunUntil([&] { return floodBytes > million.size() - 2048; })) << floodBytes;
  EXPECT_LE(longestPiece, 2048u) << "a line without end is handed out in pieces of the line buffer";
  EXPECT_EQ(replies, 20);
  // The half-closed, reset and silent clients are gone; the flood client
  // stopped sending and goes idle too.
  ASSERT_TRUE(s.RunUntil([&] { return s.disconnected.size() >= 3; }, 3000));
  // Only the ids are compared, because the order in which these clients go is not fixed.
  std::vector<int> gone;
  for (const Record& r : s.disconnected) gone.push_back(r.id);
  EXPECT_NE(std::find(gone.begin(), gone.end(), 2), gone.end());
  EXPECT_NE(std::find(gone.begin(), gone.end(), 3), gone.end());
  ASSERT_TRUE(s.RunUntil([&] { return s.Connection(4) == nullptr; }, 3000)) << "a silent client is closed when idle";
  bool sawPartial = false;
  for (const Record& r : s.data) sawPartial |= r.id == 2 && r.text == "partial";
  EXPECT_TRUE(sawPartial) << "the rest of a half-closed client's line is delivered";
  for (int fd : {flood, half, silent, good}) close(fd);
}

// socat as the client: a file of lines goes in, each line comes back.
TEST(TcpServerPeers, SocatClientLinesEchoed) {
  if (!SocatAvailable()) GTEST_SKIP() << "socat is not installed";
  RecordingServer s;
  s.DefaultEOL.Assign("\n");
  ASSERT_EQ(s.Listen(), 0);
  s.onData = [&](int id, const std::string& text, bool) { s.SendLine(id, ("echo " + text).c_str()); };
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    // The shell and socat inherit this standard output, so what socat receives from the server can
    // be read from the pipe.
    dup2(out[1], 1);
    close(out[0]);
    const std::string target = "TCP4:127.0.0.1:" + std::to_string(s.GetLocalPort());
    // After its input ends, socat stays up to 2 seconds for answers still on their way; without
    // that wait it could leave before the last echo.
    execl("/bin/sh", "sh", "-c", ("printf 'a\\nb\\nc\\n' | socat -t 2 - " + target).c_str(), (char*)nullptr);
    // Reached only if the exec fails. It leaves the forked copy at once, without running the exit
    // handlers of the test process.
    _exit(127);
  }
  close(out[1]);
  // The read sits in the condition that RunUntil checks, so it must return at once; a blocking
  // read would keep the server from producing the echo.
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  std::string echoed;
  s.RunUntil([&] {
    char b[256];
    const ssize_t n = read(out[0], b, sizeof(b));
    if (n > 0) echoed.append(b, static_cast<size_t>(n));
    return echoed.size() >= 21;
  });
  EXPECT_EQ(echoed, "echo a\r\necho b\r\necho c\r\n");
  // Collects the ended child so that it does not stay behind as a zombie.
  waitpid(pid, nullptr, 0);
  close(out[0]);
}

}  // namespace
}  // namespace velquor::server_test

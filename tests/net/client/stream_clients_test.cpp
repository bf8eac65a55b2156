// The upload and stream clients: file bodies in pieces of the transfer
// buffer with their progress, SMTP dot-stuffing to a file and to the
// socket, and the stream client's blocking and event-driven operations
// (SendFile, SendLine, GetLine, records, StartSsl) against scripted python
// peers on 127.0.0.1, TLS on the library's engine and on the platform TLS
// (the system's libssl).
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "net/client/client_test_support.h"
#include "net/client/scripted_peer.h"
#include "net/client/tcp_stream_client.h"
#include "net/client/upload_protocol_client.h"
#include "platform/security/libssl_tls.h"

namespace velquor {
namespace {

using peer_test::PeerFolder;
using peer_test::ScriptedPeer;

class Uploader : public client_test::Recording<UploadProtocolClient> {
 public:
  Uploader() { Reset(); }
  int OnUploadProgress(int64_t bytes, int32_t code) override {
    progress.push_back(bytes);
    return code;
  }
  // What framed sends (flags) hand to the framing hook.
  int BeforeSend(const char* data, int length, bool, int) override {
    framed.append(data, static_cast<size_t>(length));
    return 0;
  }
  std::vector<int64_t> progress;
  std::string framed;
};

class Stream : public client_test::Recording<TcpStreamClient> {
 public:
  Stream() { Reset(); }
  int FireDataIn(char* data, int length, bool eol) override {
    dataIn.push_back({std::string(data, static_cast<size_t>(length)), eol});
    return 0;
  }
  std::vector<client_test::Piece> dataIn;
};

void Write(const PeerFolder& folder, const std::string& name, const std::string& bytes) {
  std::ofstream(folder.File(name), std::ios::binary) << bytes;
}

// A body whose bytes tell their offset apart.
std::string Body(size_t length) {
  std::string s(length, 0);
  for (size_t i = 0; i < length; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return s;
}

// The peer reads until the client closes and logs the byte count and the
// bytes' SHA-256.
constexpr const char* kSink = R"(
import hashlib
data = b""
while True:
    d = c.recv(65536)
    if not d:
        break
    data += d
log(str(len(data)))
log(hashlib.sha256(data).hexdigest())
)";

std::string Sha256Line(const std::string& bytes, const PeerFolder& folder) {
  Write(folder, "expected.bin", bytes);
  const std::string command = "sha256sum " + folder.File("expected.bin") + " > " + folder.File("expected.sha");
  if (std::system(command.c_str()) != 0) return "";
  const std::string line = folder.Read("expected.sha");
  return line.substr(0, line.find(' '));
}

class StreamClients : public ::testing::Test {
 protected:
  void SetUp() override { REQUIRE_PEER_FOLDER(folder_); }
  PeerFolder folder_;
};

TEST_F(StreamClients, DotStuffingToAFile) {
  const std::string piece(16384, 'x');  // a second piece starts after it
  const std::string x = piece.substr(1);
  struct Case {
    const char* name;
    std::string in;
    std::string out;
    const char* trailer = nullptr;
    const char* leader = nullptr;  // written as it stands
  };
  const Case kCases[] = {
      {"a leading dot", ".a\r\n", "..a\r\n"},
      {"a dot after CR LF", "a\r\n.b", "a\r\n..b"},
      {"a dot after a bare CR", "a\r.b", "a\r.b"},
      {"a line of a dot only after bare LFs", "x\n.\n..\n", "x\r\n..\r\n...\r\n"},
      {"a dot inside a line", "a.b\r\n", "a.b\r\n"},
      {"a dot opening the second piece", x + "\n.y\n", x + "\r\n..y\r\n"},
      {"a bare LF opening the second piece", piece + "\n.w", piece + "\r\n..w"},
      {"a CR ending the first piece", x + "\r\n.z", x + "\r\n..z"},
      {"an empty file", "", ""},
      {"a trailer after the last piece", piece + "\r\nend", piece + "\r\nend", "\r\n.\r\n"},
      {"a trailer after an empty file", "", "", "\r\n.\r\n"},
      {"a leader before the first piece", ".a\r\n", "..a\r\n", "\r\n.\r\n", "H: 1\r\n\r\n."},
      {"a leader before an empty file", "", "", "\r\n.\r\n", "H: 1\r\n\r\n"},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    Write(folder_, "message.txt", k.in);
    Uploader u;
    DataSource source;
    ASSERT_EQ(source.SetFileName(folder_.File("message.txt").c_str()), 0);
    FileHandle target;
    ASSERT_EQ(target.OpenForWrite(folder_.File("stuffed.txt").c_str(), 0, true), 0);
    FileOrUserStream out;
    out.SetFile(&target);
    ByteString leader;
    ASSERT_EQ(leader.Assign(k.leader != nullptr ? k.leader : ""), 0);
    EXPECT_EQ(u.SendSourceDotStuffed(source, &out, &leader, k.trailer), 0);
    target.Close();
    EXPECT_EQ(folder_.Read("stuffed.txt"),
              (k.leader != nullptr ? k.leader : "") + k.out + (k.trailer != nullptr ? k.trailer : ""));
    EXPECT_FALSE(u.uploadInProgress);
  }
}

// Recorded, the file goes through the transfer buffer; otherwise, on the
// plain connection, straight from the file in pieces of 1 MiB, or of a
// smaller block size asked for.
TEST_F(StreamClients, UploadsInPiecesOfTheBuffer) {
  struct Case {
    const char* name;
    size_t length;
    int blockSize;
    bool recorded;
    std::vector<int64_t> progress;
  };
  const Case kCases[] = {
      {"two pieces and a rest", 2 * 16384 + 5, 16384, true, {16384, 32768, 32773}},
      {"a block size above 16384 keeps 16384", 16384 + 1, 65536, true, {16384, 16385}},
      {"a smaller block size reads that much", 2500, 1000, true, {1000, 2000, 2500}},
      {"an empty file", 0, 16384, true, {0}},
      {"straight: one piece", 2 * 16384 + 5, 16384, false, {32773}},
      {"straight: pieces of 1 MiB", 2 * 1048576 + 5, 65536, false, {1048576, 2097152, 2097157}},
      {"straight: a smaller block size", 2500, 1000, false, {1000, 2000, 2500}},
      {"straight: an empty file", 0, 16384, false, {0}},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    const std::string body = Body(k.length);
    Write(folder_, "body.bin", body);
    ScriptedPeer peer(folder_, kSink);
    REQUIRE_PEER(peer);
    Uploader u;
    u.SetTimeout(10, true);
    u.RecordToString = k.recorded;
    ASSERT_EQ(u.ConnectTo("127.0.0.1", peer.port()), 0) << u.lastErrorText.CStr();
    DataSource source;
    ASSERT_EQ(source.SetFileName(folder_.File("body.bin").c_str()), 0);
    EXPECT_EQ(u.SendSource(source, k.blockSize, 0), 0);
    EXPECT_EQ(u.progress, k.progress);
    EXPECT_FALSE(u.uploadInProgress);
    u.TlsClientSocket::SetConnected(false, 0);
    EXPECT_EQ(peer.Log(), std::to_string(k.length) + "\n" + Sha256Line(body, folder_) + "\n");
  }
}

// A leader goes in the same write as the file's first piece; framed, every
// byte of the file passes the framing hook and the leader goes alone
// before it, never framed.
TEST_F(StreamClients, LeaderBeforeTheFile) {
  const std::string body = Body(16384 + 5);
  Write(folder_, "body.bin", body);
  const ByteString leader("HEAD\r\n");
  for (const int flags : {0, 1}) {
    SCOPED_TRACE(flags);
    ScriptedPeer peer(folder_, kSink);
    REQUIRE_PEER(peer);
    Uploader u;
    u.SetTimeout(10, true);
    u.RecordToString = true;
    ASSERT_EQ(u.ConnectTo("127.0.0.1", peer.port()), 0) << u.lastErrorText.CStr();
    DataSource source;
    ASSERT_EQ(source.SetFileName(folder_.File("body.bin").c_str()), 0);
    EXPECT_EQ(u.SendSource(source, 16384, flags, &leader), 0);
    EXPECT_EQ(u.framed.size(), flags != 0 ? body.size() : 0u);
    EXPECT_TRUE(u.framed.empty() || u.framed == body);
    EXPECT_EQ(u.progress, (std::vector<int64_t>{16384, 16389}));
    u.TlsClientSocket::SetConnected(false, 0);
    EXPECT_EQ(peer.Log(), std::to_string(6 + body.size()) + "\n" + Sha256Line("HEAD\r\n" + body, folder_) + "\n");
  }
}

TEST_F(StreamClients, DotStuffedToTheSocket) {
  const std::string longLine = std::string(16383, 'x') + "\n";
  const std::string message = ".first\r\n" + longLine + ".second\r\n";
  Write(folder_, "message.txt", message);
  ScriptedPeer peer(folder_, kSink);
  REQUIRE_PEER(peer);
  Uploader u;
  u.SetTimeout(10, true);
  ASSERT_EQ(u.ConnectTo("127.0.0.1", peer.port()), 0);
  DataSource source;
  ASSERT_EQ(source.SetFileName(folder_.File("message.txt").c_str()), 0);
  EXPECT_EQ(u.SendSourceDotStuffed(source, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(u.progress, (std::vector<int64_t>{16384, static_cast<int64_t>(message.size())}));
  u.TlsClientSocket::SetConnected(false, 0);
  const std::string stuffed = "..first\r\n" + longLine.substr(0, 16383) + "\r\n..second\r\n";
  EXPECT_EQ(peer.Log(), std::to_string(stuffed.size()) + "\n" + Sha256Line(stuffed, folder_) + "\n");
}

TEST_F(StreamClients, UploadSourceErrors) {
  Uploader u;
  DataSource literal;
  literal.kind = 1;
  DataSource missing;
  ASSERT_EQ(missing.SetFileName(folder_.File("absent.bin").c_str()), 0);
  for (const DataSource* source : {&literal, &missing}) {
    EXPECT_EQ(u.SendSource(*source, 16384, 0), 302);
    EXPECT_STREQ(u.lastErrorText.CStr(), "Can't open file for reading.");
    EXPECT_EQ(u.SendSourceDotStuffed(*source, nullptr, nullptr, nullptr), 302);
  }
  EXPECT_TRUE(u.progress.empty());
}

TEST_F(StreamClients, SendFileCodes) {
  Stream s;
  struct Case {
    const char* name;
    int timeout;
    std::string file;
    int code;
    const char* text;
  };
  const Case kCases[] = {
      {"no name", 10, "", 3, "You must provide the name of a file to send."},
      {"non-blocking", 0, folder_.File("cert.pem"), 702, "This operation cannot be performed in a non-blocking manner."},
      {"a missing file", 10, folder_.File("absent.bin"), 3, "Cannot open file for reading."},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    s.SetTimeout(k.timeout, true);
    EXPECT_EQ(s.SendFile(k.file.c_str()), k.code);
    EXPECT_STREQ(s.lastErrorText.CStr(), k.text);
  }
}

TEST_F(StreamClients, SendFileAndBytesSent) {
  for (size_t length : {size_t{40000}, size_t{0}}) {
    SCOPED_TRACE(length);
    const std::string body = Body(length);
    Write(folder_, "body.bin", body);
    ScriptedPeer peer(folder_, kSink);
    REQUIRE_PEER(peer);
    Stream s;
    ASSERT_EQ(s.ConnectTo("127.0.0.1", peer.port()), 0) << s.lastErrorText.CStr();
    EXPECT_EQ(s.SendFile(folder_.File("body.bin").c_str()), 0);
    EXPECT_EQ(s.BytesSent(), static_cast<int64_t>(length));
    ASSERT_EQ(s.SendBytes("tail", 4), 0);
    EXPECT_EQ(s.BytesSent(), 4) << "the next send reports its own count";
    s.TlsClientSocket::SetConnected(false, 0);
    EXPECT_EQ(peer.Log(), std::to_string(length + 4) + "\n" + Sha256Line(body + "tail", folder_) + "\n");
  }
}

TEST_F(StreamClients, LinesInSingleLineMode) {
  ScriptedPeer peer(folder_, R"(
log(line())
c.sendall(b"answer one\r\nanswer two\r\n")
log(line())
c.sendall(b"last\r\n")
)");
  REQUIRE_PEER(peer);
  Stream s;
  ASSERT_EQ(s.ConnectTo("127.0.0.1", peer.port()), 0);
  // A plain connection splits lines at the TCP level's delimiter.
  ASSERT_EQ(s.SetEol("\r\n", 2), 0);
  ASSERT_EQ(s.SetSingleLineMode(true), 0);
  ASSERT_EQ(s.SendLine("first"), 0);
  const char* line = nullptr;
  ASSERT_EQ(s.GetLine(line), 0) << s.lastErrorText.CStr();
  EXPECT_STREQ(line, "answer one");
  ASSERT_EQ(s.GetLine(line), 0);
  EXPECT_STREQ(line, "answer two");
  ASSERT_EQ(s.SendLine("second"), 0);
  ASSERT_EQ(s.GetLine(line), 0);
  EXPECT_STREQ(line, "last");
  // The peer has gone: nothing is left to read.
  EXPECT_EQ(s.GetLine(line), 301);
  EXPECT_STREQ(s.lastErrorText.CStr(), "Disconnected.");
  EXPECT_EQ(peer.Log(), "first\nsecond\n");
  s.SetTimeout(0, true);
  EXPECT_EQ(s.GetLine(line), 301);
  EXPECT_STREQ(s.lastErrorText.CStr(), "GetLine requires a positive Timeout value.");
}

// The limit of a reply line is the command exchange's: data read as a
// stream, also in long pieces without line ends, keeps flowing.
TEST_F(StreamClients, AStreamWithoutLineEndsIsNoReplyLine) {
  ScriptedPeer peer(folder_, "c.sendall(b'x' * (4 << 20))\ntime.sleep(0.5)\n");
  REQUIRE_PEER(peer);
  Stream s;
  ASSERT_EQ(s.SetMaxLineLength(65536), 0);
  ASSERT_EQ(s.SetEol("\r\n", 2), 0);
  ASSERT_EQ(s.ConnectTo("127.0.0.1", peer.port()), 0);
  size_t received = 0;
  ASSERT_TRUE(s.WaitUntil([&] {
    for (; !s.dataIn.empty(); s.dataIn.pop_back()) received += s.dataIn.back().data.size();
    return received >= (4u << 20);
  }));
  EXPECT_EQ(received, 4u << 20);
}

TEST_F(StreamClients, RecordsOfRecordLength) {
  ScriptedPeer peer(folder_, "c.sendall(b'0123456789abcdefghijKLMNO')\ntime.sleep(0.5)\n");
  REQUIRE_PEER(peer);
  Stream s;
  s.RecordLength = 10;
  ASSERT_EQ(s.ConnectTo("127.0.0.1", peer.port()), 0);
  ASSERT_TRUE(s.WaitUntil([&] { return s.dataIn.size() >= 2; }, 3000));
  EXPECT_EQ(s.dataIn, (std::vector<client_test::Piece>{{"0123456789", false}, {"abcdefghij", false}}));
}

TEST_F(StreamClients, EventDrivenConnectAndSend) {
  ScriptedPeer peer(folder_, "log(line())\n");
  REQUIRE_PEER(peer);
  Stream s;
  s.SetTimeout(0, true);
  ASSERT_EQ(s.ConnectTo("127.0.0.1", peer.port()), 0);
  EXPECT_FALSE(s.IsConnected()) << "the connect only started";
  ASSERT_TRUE(s.WaitUntil([&] { return s.log.Has("Connected 0 OK"); }));
  EXPECT_EQ(s.SendBytes("hello\n", 6), 0);
  EXPECT_EQ(s.BytesSent(), 6);
  ASSERT_EQ(s.SetConnected(false), 0);
  EXPECT_EQ(peer.Log(), "hello\n");
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// TLS for a stream client: the library's engine, or the platform TLS on
// the system's libssl trusting the peer's certificate.
struct TlsProvider {
  const char* name;
  bool platform;
};
constexpr TlsProvider kProviders[] = {{"the library's engine", false}, {"the platform TLS", true}};

class StreamClientsTls : public StreamClients {
 protected:
  // Prepares s for provider p; false (with the test skipped) when the
  // platform TLS cannot be loaded.
  bool Use(Stream& s, const TlsProvider& p) {
    s.log.acceptAnswer = 1;  // the peer's certificate is self-signed
    if (!p.platform) return true;
    if (libssl_ == nullptr) libssl_ = OpenLibsslTls(kSystemLibsslName, folder_.File("cert.pem").c_str());
    if (libssl_ == nullptr) return false;
    InstallPlatformTls(libssl_.get());
    s.UsePlatformCertVerification = false;
    return s.SetSslProvider(1) == 0;
  }
  void TearDown() override { InstallPlatformTls(nullptr); }
  std::unique_ptr<PlatformTls> libssl_;
};

// StartSsl on a plain connection after a STARTTLS exchange: blocking, it
// returns with the handshake done; with Timeout 0 it returns at once and
// the Connected event reports the handshake.
TEST_F(StreamClientsTls, StartSslAfterStartTls) {
  for (const TlsProvider& p : kProviders) {
    for (const bool blocking : {true, false}) {
      SCOPED_TRACE(std::string(p.name) + (blocking ? ", blocking" : ", event-driven"));
      // The peer answers the ClientHello only after a pause: a handshake
      // that StartSsl with Timeout 0 could finish at once would make the
      // event-driven case a race.
      ScriptedPeer peer(folder_, R"(
c.sendall(b"220 ready\r\n")
log(line())
c.sendall(b"220 go ahead\r\n")
time.sleep(0.3)
tls()
l = line()
log(l)
c.sendall(l[::-1] + b"\r\n")
)");
      REQUIRE_PEER(peer);
      Stream s;
      if (!Use(s, p)) GTEST_SKIP() << "the system's libssl cannot be loaded";
      s.SetTimeout(10, true);
      ASSERT_EQ(s.SetSslStartMode(kSslStartExplicit), 0);
      ASSERT_EQ(s.ConnectTo("127.0.0.1", peer.port()), 0) << s.lastErrorText.CStr();
      ASSERT_EQ(s.SetEol("\r\n", 2), 0);  // the plain lines' delimiter
      const char* line = nullptr;
      ASSERT_EQ(s.GetLine(line), 0) << s.lastErrorText.CStr();
      EXPECT_STREQ(line, "220 ready");
      ASSERT_EQ(s.SendLine("STARTTLS"), 0);
      ASSERT_EQ(s.GetLine(line), 0);
      EXPECT_STREQ(line, "220 go ahead");
      EXPECT_FALSE(s.tlsActive) << "plain until StartSsl";
      const size_t eventsBefore = s.log.events.size();
      if (blocking) {
        ASSERT_EQ(s.StartSsl(), 0) << s.lastErrorText.CStr();
        EXPECT_TRUE(s.IsConnected());
      } else {
        s.SetTimeout(0, true);
        ASSERT_EQ(s.StartSsl(), 0) << s.lastErrorText.CStr();
        EXPECT_FALSE(s.IsConnected()) << "the handshake only started";
        ASSERT_TRUE(s.WaitUntil([&] { return s.IsConnected(); }, 10000)) << s.lastErrorText.CStr();
        s.SetTimeout(10, true);
      }
      std::vector<std::string> connected;
      for (size_t i = eventsBefore; i < s.log.events.size(); ++i) {
        if (s.log.events[i].rfind("Connected", 0) == 0) connected.push_back(s.log.events[i]);
      }
      EXPECT_EQ(connected, (std::vector<std::string>{"Connected 0 OK"}));
      ASSERT_EQ(s.SendLine("secured"), 0);
      ASSERT_EQ(s.GetLine(line), 0) << s.lastErrorText.CStr();
      EXPECT_STREQ(line, "deruces");
      s.TlsClientSocket::SetConnected(false, 0);
      const std::string log = peer.Log();
      EXPECT_EQ(log.rfind("STARTTLS\nTLS TLSv1.", 0), 0u) << log;
      EXPECT_TRUE(EndsWith(log, "\nsecured\n")) << log;
    }
  }
}

// The peer sends two lines over TLS and closes: the first is read while
// connected, the second is still in the TLS line buffer once the
// connection is gone and GetLine returns it; then "Disconnected.".
TEST_F(StreamClientsTls, GetLineFromTheTlsLineBufferAfterThePeerClosed) {
  for (const TlsProvider& p : kProviders) {
    SCOPED_TRACE(p.name);
    ScriptedPeer peer(folder_, R"(
tls()
log(line())
c.sendall(b"one\r\ntwo\r\n")
)");
    REQUIRE_PEER(peer);
    Stream s;
    if (!Use(s, p)) GTEST_SKIP() << "the system's libssl cannot be loaded";
    s.SetTimeout(10, true);
    ASSERT_EQ(s.SetSslStartMode(kSslStartImplicit), 0);
    ASSERT_EQ(s.ConnectTo("127.0.0.1", peer.port()), 0) << s.lastErrorText.CStr();
    ASSERT_EQ(s.SetSingleLineMode(true), 0);
    ASSERT_EQ(s.SendLine("go"), 0);
    const char* line = nullptr;
    ASSERT_EQ(s.GetLine(line), 0) << s.lastErrorText.CStr();
    EXPECT_STREQ(line, "one");
    const std::string log = peer.Log();  // the peer has closed
    EXPECT_TRUE(EndsWith(log, "\ngo\n")) << log;
    ASSERT_TRUE(s.WaitUntil([&] { return !s.IsConnected(); }, 10000)) << "the peer's close was not noticed";
    ASSERT_EQ(s.GetLine(line), 0) << s.lastErrorText.CStr();
    EXPECT_STREQ(line, "two");
    EXPECT_EQ(s.GetLine(line), 301);
    EXPECT_STREQ(s.lastErrorText.CStr(), "Disconnected.");
  }
}

}  // namespace
}  // namespace velquor

// The rexec side of the RCP component against a scripted rexec server (no
// Debian package serves rexec any more): the start-up bytes, the reserved
// source port, the error-output connection and its port search, the status
// byte, and download answers that rshd never gives (a refusal, a folder
// line, a short file, a header too long to be a reply). Also the output
// accumulation of the command level, fed directly.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "loopback_ports.h"
#include "net/client/scripted_peer.h"
#include "transfer/rcp/remote_exec_engine.h"
#include "velquor/transfer/rcp.h"

namespace velquor {
namespace {

using peer_test::PeerFolder;
using peer_test::ReadWhole;
using peer_test::ScriptedPeer;

struct Host {
  std::vector<std::string> errors;
  std::vector<int> progress;
  static int Sink(void* context, int id, int, void** argv, int*) {
    Host& h = *static_cast<Host*>(context);
    if (id == VELQUOR_RCP_EVENT_ERROR) h.errors.push_back(static_cast<const char*>(argv[1]));
    if (id == VELQUOR_RCP_EVENT_PROGRESS) h.progress.push_back(static_cast<int>(reinterpret_cast<intptr_t>(argv[0])));
    return 0;
  }
  Host() : handle(Velquor_RCP_Create(&Host::Sink, this, 0)) {}
  ~Host() { Velquor_RCP_Destroy(handle); }
  int64_t Int(int property) {
    int length = 0;
    return reinterpret_cast<intptr_t>(Velquor_RCP_Get(handle, property, 0, &length, nullptr));
  }
  int SetInt(int property, int value) {
    return Velquor_RCP_Set(handle, property, 0, reinterpret_cast<void*>(static_cast<intptr_t>(value)), 0);
  }
  int SetText(int property, const std::string& text) {
    return Velquor_RCP_Set(handle, property, 0, text.c_str(), static_cast<int>(text.size()));
  }
  int Config(const std::string& setting) {
    void* args[2] = {const_cast<char*>(setting.c_str()), nullptr};
    int lens[2] = {0, 0};
    return Velquor_RCP_Do(handle, VELQUOR_RCP_METHOD_CONFIG, 1, args, lens, nullptr);
  }
  int GetFile() {
    void* args[1] = {nullptr};
    int lens[1] = {0};
    return Velquor_RCP_Do(handle, VELQUOR_RCP_METHOD_GETFILE, 0, args, lens, nullptr);
  }
  void Aim(int port, const std::string& local) {
    SetText(VELQUOR_RCP_PROP_REMOTEHOST, "127.0.0.1");
    SetInt(VELQUOR_RCP_PROP_REMOTEPORT, port);
    SetText(VELQUOR_RCP_PROP_LOCALFILE, local);
    SetText(VELQUOR_RCP_PROP_REMOTEFILE, "dir/na me");
    SetText(VELQUOR_RCP_PROP_USER, "alice");
    SetText(VELQUOR_RCP_PROP_PASSWORD, "pw");
    SetInt(VELQUOR_RCP_PROP_TIMEOUT, 5);
  }
  std::string LastError() { return Velquor_RCP_GetLastError(handle); }
  void* handle;
};

// The rexec server: reads the start-up message, logs its fields and the
// client's port, opens the error-output connection when asked for one
// (sending STDERR there), then sends the status byte and plays ANSWERS:
// each item is sent after one byte from the client, None closes.
const char* kRexecServer = R"PY(
data = b""
while data.count(b"\0") < 4:
    d = c.recv(4096)
    if not d: break
    data += d
fields = data.split(b"\0")
log(b"START " + b"|".join(fields[:4]))
log("FROM %d" % c.getpeername()[1])
if int(fields[0]):
    e = socket.create_connection(("127.0.0.1", int(fields[0])))
    log("STDERR FROM %d" % e.getsockname()[1])
    e.sendall(STDERR)
    if not LATE: e.close()
    time.sleep(0.1)
c.sendall(STATUS)
# The client's first byte may have come with the start-up message.
early = len(b"\0".join(fields[4:]))
for a in ANSWERS:
    if a is None:
        c.shutdown(socket.SHUT_RDWR)
        break
    if early: early -= 1
    else: c.recv(1)
    c.sendall(a)
else:
    if LATE:
        time.sleep(0.3)
        e.sendall(LATE)
        e.close()
    log("LAST " + c.recv(16).hex())
)PY";

std::string Script(const std::string& status, const std::string& answers, const std::string& stderrText = "b''",
                   const std::string& lateStderr = "b''") {
  return "STATUS = " + status + "\nANSWERS = " + answers + "\nSTDERR = " + stderrText + "\nLATE = " + lateStderr +
         "\n" + kRexecServer;
}

TEST(RexecPeer, DownloadsAndRefusals) {
  if (getuid() != 0) GTEST_SKIP() << "reserved ports need root";
  struct Case {
    const char* name;
    std::string script;
    bool enableStderr;
    int code;
    std::string file;   // expected LocalFile content on success
    std::string error;  // expected start of the error text otherwise
  } cases[] = {
      {"zero bytes in the data", Script("b'\\0'", "[b'C0644 6 na me\\n', b'he\\0lo\\0\\0']", "b'note\\n'"), true, 0,
       std::string("he\0lo\0", 6), ""},
      {"folder line first", Script("b'\\0'", "[b'D0755 0 dir\\n', b'C0600 3 f\\n', b'abc\\0']"), false, 0, "abc", ""},
      {"refused by the server", Script("b'\\1Permission denied.\\n'", "[None]"), false, VELQUOR_RCP_ERR_SERVER, "",
       "Permission denied."},
      {"refused by rcp", Script("b'\\0'", "[b'\\1rcp: dir/na me: No such file\\n']"), false, VELQUOR_RCP_ERR_SERVER, "",
       "rcp: dir/na me: No such file"},
      // The source closes before the announced size has arrived.
      {"short file", Script("b'\\0'", "[b'C0644 10 f\\n', b'abcd', None]"), false, VELQUOR_RCP_ERR_SHORT_DATA, "",
       "The server closed the connection before the whole file arrived."},
      // A header of more than 99 bytes is not taken as the reply: the
      // error output is the text.
      {"long header", Script("b'\\0'", "[b'C0644 5 ' + b'n' * 120 + b'\\n']", "b'oops'"), true,
       VELQUOR_RCP_ERR_SERVER, "", "oops"},
      // The error output is still on its way when the header arrives: it is
      // waited for.
      {"long header, error output late", Script("b'\\0'", "[b'C0644 5 ' + b'n' * 120 + b'\\n']", "b'oo'", "b'ps'"),
       true, VELQUOR_RCP_ERR_SERVER, "", "oops"},
  };
  for (const Case& c : cases) {
    PeerFolder folder;
    REQUIRE_PEER_FOLDER(folder);
    ScriptedPeer peer(folder, c.script);
    REQUIRE_PEER(peer);
    Host h;
    h.Aim(peer.port(), folder.File("local"));
    h.Config(c.enableStderr ? "EnableStderr=true" : "EnableStderr=false");
    const int rc = h.GetFile();
    const std::string log = peer.Log();
    EXPECT_EQ(rc, c.code) << c.name << ": " << h.LastError() << "\n" << log;
    if (c.code == 0) {
      EXPECT_EQ(ReadWhole(folder.File("local")), c.file) << c.name;
      EXPECT_NE(log.find("LAST 00"), std::string::npos) << c.name << ": the data is acknowledged\n" << log;
      ASSERT_FALSE(h.progress.empty());
      EXPECT_EQ(h.progress.front(), 0);
      EXPECT_EQ(h.progress.back(), 100);
    } else {
      EXPECT_EQ(h.LastError().substr(0, c.error.size()), c.error) << c.name;
    }
    EXPECT_EQ(h.Int(VELQUOR_RCP_PROP_IDLE), 1);
    // The start-up message: the error-output port, both user fields and the
    // command with the name quoted for the shell.
    const size_t start = log.find("START ");
    ASSERT_NE(start, std::string::npos) << c.name << "\n" << log;
    const std::string fields = log.substr(start + 6, log.find('\n', start) - start - 6);
    const std::string rest = "|alice|pw|rcp -f 'dir/na me'";
    ASSERT_GT(fields.size(), rest.size());
    EXPECT_EQ(fields.substr(fields.size() - rest.size()), rest) << c.name;
    const int stderrPort = std::atoi(fields.c_str());
    if (c.enableStderr) {
      EXPECT_GE(stderrPort, 512) << c.name;
      EXPECT_LE(stderrPort, 999) << c.name;
    } else {
      EXPECT_EQ(stderrPort, 0) << c.name;
    }
    // The command connection comes from a reserved port of the walk.
    const int from = std::atoi(log.c_str() + log.find("FROM ") + 5);
    EXPECT_GE(from, 525) << c.name;
    EXPECT_LE(from, 999) << c.name;
  }
}

// A bound socket on port, on every address (as the listener binds).
int Hold(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // An earlier case's connection on the port may still be in TIME_WAIT.
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 1) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

TEST(RexecPeer, PortsInUse) {
  if (getuid() != 0) GTEST_SKIP() << "reserved ports need root";
  PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  // Port 512 taken: the error-output listener moves on to the next port.
  // The rcp and rexec tests running beside this one bind reserved ports for
  // moments at a time, 512 among them: wait for it to be free, within a bound.
  int held = Hold(512);
  for (int i = 0; held < 0 && i < 200; ++i) {
    usleep(50 * 1000);
    held = Hold(512);
  }
  if (held < 0) GTEST_SKIP() << "port 512 stayed in use for 10 s";
  {
    ScriptedPeer peer(folder, Script("b'\\0'", "[b'C0644 1 f\\n', b'x\\0']"));
    REQUIRE_PEER(peer);
    Host h;
    h.Aim(peer.port(), folder.File("local"));
    EXPECT_EQ(h.GetFile(), 0) << h.LastError();
    const std::string log = peer.Log();
    const int port = std::atoi(log.c_str() + log.find("START ") + 6);
    EXPECT_GT(port, 512) << log;
    EXPECT_LE(port, 999) << log;
  }
  // A fixed StderrPort that is taken fails the command with 48 and is
  // forgotten; so does a configured LocalPort that is taken (no fallback).
  {
    Host h;
    h.Aim(loopback::FreePort(), folder.File("local"));
    ASSERT_EQ(h.Config("StderrPort=512"), 0);
    EXPECT_EQ(h.GetFile(), VELQUOR_RCP_ERR_ADDRESS_IN_USE);
    void* args[2] = {const_cast<char*>("StderrPort"), nullptr};
    int lens[2] = {0, 0};
    ASSERT_EQ(Velquor_RCP_Do(h.handle, VELQUOR_RCP_METHOD_CONFIG, 1, args, lens, nullptr), 0);
    EXPECT_STREQ(static_cast<const char*>(args[1]), "0");
    h.Config("EnableStderr=false");
    h.SetInt(VELQUOR_RCP_PROP_LOCALPORT, 512);
    EXPECT_EQ(h.GetFile(), VELQUOR_RCP_ERR_ADDRESS_IN_USE);
    EXPECT_TRUE(h.errors.empty());
  }
  close(held);
}

// Without the right to bind reserved ports the command connection is made
// from any port after an Error event that says so. The copy runs in a
// child that gives up root.
TEST(RexecPeer, FallsBackToAnyPortWithoutRoot) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to give it up";
  PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  ScriptedPeer peer(folder, Script("b'\\0'", "[b'C0644 2 f\\n', b'ok\\0']"));
  REQUIRE_PEER(peer);
  // A folder the child may write in once it is nobody.
  char dir[] = "/tmp/vqrcp-nobody-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  chmod(dir, 0777);
  const std::string local = std::string(dir) + "/got";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
    Host h;
    h.Aim(peer.port(), local);
    h.Config("EnableStderr=false");
    if (h.GetFile() != 0) {
      fprintf(stderr, "GetFile: %s\n", h.LastError().c_str());
      _exit(11);
    }
    if (h.errors.size() != 1 || h.errors[0] != "Could not connect through secure port. Trying alternate...") _exit(12);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << peer.Log();
  EXPECT_EQ(ReadWhole(local), "ok");
  unlink(local.c_str());
  rmdir(dir);
  const std::string log = peer.Log();
  EXPECT_GE(std::atoi(log.c_str() + log.find("FROM ") + 5), 1024) << log;
}

// The command level's receipt, fed directly: the status byte is stripped
// once per command (a nonzero one keeps the rest as the server's text) and
// output is accumulated up to the limits.
struct Recorder : rcp::RemoteExecEngine {
  std::vector<std::string> out;
  int OnStdoutData(char* data, int length, bool) override {
    out.emplace_back(data, length);
    return 0;
  }
  int OnStderrData(char*, int, bool) override { return 0; }
};

TEST(RemoteExecEngine, StatusByteAndOutputLimits) {
  Recorder e;
  ASSERT_EQ(e.Reset(), 1);
  char first[] = "\0out";
  e.FireDataIn(first, 4, false);
  char second[] = "\0more";
  e.FireDataIn(second, 5, false);
  EXPECT_EQ(e.out, (std::vector<std::string>{"out", std::string("\0more", 5)}));
  EXPECT_TRUE(e.ServerErrorText.IsEmpty());

  e.StatusSeen = false;
  e.out.clear();
  char refused[] = "\1Permission denied.";
  e.FireDataIn(refused, 19, true);
  EXPECT_STREQ(e.ServerErrorText.CStr(), "Permission denied.");
  EXPECT_EQ(e.out, (std::vector<std::string>{"Permission denied."}));

  const struct {
    int limit;
    int expected;
  } kLimits[] = {{-1, 32}, {0, 0}, {10, 16}, {-5, 0}};
  for (const auto& l : kLimits) {
    e.StdoutText.Clear();
    e.StatusSeen = true;
    e.MaxStdout = l.limit;
    char piece[] = "12345678";
    for (int i = 0; i < 4; ++i) e.FireDataIn(piece, 8, false);
    EXPECT_EQ(e.StdoutText.Length(), l.expected) << l.limit;
  }
  // A line's delimiter is accumulated with it.
  e.StdoutText.Clear();
  e.MaxStdout = -1;
  char line[] = "ab";
  e.FireDataIn(line, 2, true);
  EXPECT_STREQ(e.StdoutText.CStr(), "ab\n");
}

}  // namespace
}  // namespace velquor

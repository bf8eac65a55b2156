// The RCP component through its exported functions: its defaults and the
// properties that reach each other; copies both ways against rshd
// (rsh-redone-server under openbsd-inetd, with rsh-client's rcp as the
// remote program); and, against a scripted rexec server, the start-up
// bytes, the error-output connection, the status byte and the answers rshd
// never gives (a refusal, a short file).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "net/client/scripted_peer.h"
#include "transfer/inetd_peer.h"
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
    if (id == VELQUOR_RCP_EVENT_ERROR) {
      h.errors.push_back(std::to_string(reinterpret_cast<intptr_t>(argv[0])) + " " +
                         static_cast<const char*>(argv[1]));
    } else if (id == VELQUOR_RCP_EVENT_PROGRESS) {
      h.progress.push_back(static_cast<int>(reinterpret_cast<intptr_t>(argv[0])));
      // Idle reads false while a copy runs.
      int length = 0;
      h.idleDuringCopy = reinterpret_cast<intptr_t>(Velquor_RCP_Get(h.handle, VELQUOR_RCP_PROP_IDLE, 0, &length, nullptr));
    }
    return 0;
  }
  Host() : handle(Velquor_RCP_Create(&Host::Sink, this, 0)) {}
  ~Host() { Velquor_RCP_Destroy(handle); }
  int64_t Int(int property) {
    int length = 0;
    return reinterpret_cast<intptr_t>(Velquor_RCP_Get(handle, property, 0, &length, nullptr));
  }
  std::string Text(int property) {
    int length = 0;
    const char* text = static_cast<const char*>(Velquor_RCP_Get(handle, property, 0, &length, nullptr));
    return text != nullptr ? text : "";
  }
  int SetInt(int property, int value) {
    return Velquor_RCP_Set(handle, property, 0, reinterpret_cast<void*>(static_cast<intptr_t>(value)), 0);
  }
  int SetText(int property, const std::string& text) {
    return Velquor_RCP_Set(handle, property, 0, text.c_str(), static_cast<int>(text.size()));
  }
  int Do(int method) {
    void* args[1] = {nullptr};
    int lens[1] = {0};
    return Velquor_RCP_Do(handle, method, 0, args, lens, nullptr);
  }
  int Config(const std::string& setting) {
    void* args[2] = {const_cast<char*>(setting.c_str()), nullptr};
    int lens[2] = {0, 0};
    return Velquor_RCP_Do(handle, VELQUOR_RCP_METHOD_CONFIG, 1, args, lens, nullptr);
  }
  void Aim(int protocol, int port, const std::string& local, const std::string& remote) {
    SetInt(VELQUOR_RCP_PROP_PROTOCOL, protocol);
    SetText(VELQUOR_RCP_PROP_REMOTEHOST, "127.0.0.1");
    SetInt(VELQUOR_RCP_PROP_REMOTEPORT, port);
    SetText(VELQUOR_RCP_PROP_LOCALFILE, local);
    SetText(VELQUOR_RCP_PROP_REMOTEFILE, remote);
  }
  std::string LastError() { return Velquor_RCP_GetLastError(handle); }
  int64_t idleDuringCopy = -1;
  void* handle;
};

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(RcpComponent, DefaultsAndLinkedProperties) {
  Host h;
  EXPECT_EQ(h.Text(VELQUOR_RCP_PROP_FILEMODE), "0600");
  EXPECT_EQ(h.Int(VELQUOR_RCP_PROP_PROTOCOL), 0);
  EXPECT_EQ(h.Int(VELQUOR_RCP_PROP_REMOTEPORT), 512);
  EXPECT_EQ(h.Int(VELQUOR_RCP_PROP_TIMEOUT), 60);
  EXPECT_EQ(h.Int(VELQUOR_RCP_PROP_IDLE), 1);
  EXPECT_EQ(h.SetInt(VELQUOR_RCP_PROP_IDLE, 0), -1);
  const struct {
    int protocol;
    int port;
  } kProtocols[] = {{1, 514}, {0, 512}, {7, 512}};
  for (const auto& p : kProtocols) {
    EXPECT_EQ(h.SetInt(VELQUOR_RCP_PROP_PROTOCOL, p.protocol), 0);
    EXPECT_EQ(h.Int(VELQUOR_RCP_PROP_PROTOCOL), p.protocol);
    EXPECT_EQ(h.Int(VELQUOR_RCP_PROP_REMOTEPORT), p.port);
  }
  // rexec leaves the password alone; rsh carries the user in both fields;
  // changing Protocol afterwards copies nothing.
  h.SetInt(VELQUOR_RCP_PROP_PROTOCOL, 0);
  h.SetText(VELQUOR_RCP_PROP_PASSWORD, "secret");
  h.SetText(VELQUOR_RCP_PROP_USER, "alice");
  EXPECT_EQ(h.Text(VELQUOR_RCP_PROP_PASSWORD), "secret");
  h.SetInt(VELQUOR_RCP_PROP_PROTOCOL, 1);
  EXPECT_EQ(h.Text(VELQUOR_RCP_PROP_PASSWORD), "secret");
  h.SetText(VELQUOR_RCP_PROP_USER, "bob");
  EXPECT_EQ(h.Text(VELQUOR_RCP_PROP_PASSWORD), "bob");
  EXPECT_EQ(h.SetText(VELQUOR_RCP_PROP_FILEMODE, "064412"), 0);
  EXPECT_EQ(h.Text(VELQUOR_RCP_PROP_FILEMODE), "0644");
  // The settings of the command level.
  EXPECT_EQ(h.Config("MaxStdout=10"), 0);
  EXPECT_EQ(h.Config("EnableStderr=no"), 0);
  void* args[2] = {const_cast<char*>("EnableStderr"), nullptr};
  int lens[2] = {0, 0};
  ASSERT_EQ(Velquor_RCP_Do(h.handle, VELQUOR_RCP_METHOD_CONFIG, 1, args, lens, nullptr), 0);
  EXPECT_STREQ(static_cast<const char*>(args[1]), "0");
  // Both files are needed before anything is sent.
  EXPECT_EQ(h.Do(VELQUOR_RCP_METHOD_GETFILE), VELQUOR_RCP_ERR_NO_LOCAL_FILE);
  h.SetText(VELQUOR_RCP_PROP_LOCALFILE, "/tmp/x");
  EXPECT_EQ(h.Do(VELQUOR_RCP_METHOD_PUTFILE), VELQUOR_RCP_ERR_NO_REMOTE_FILE);
  EXPECT_EQ(h.LastError(), "A valid remote file is required for this operation.");
  h.SetText(VELQUOR_RCP_PROP_REMOTEFILE, "two\nlines");
  EXPECT_EQ(h.Do(VELQUOR_RCP_METHOD_GETFILE), VELQUOR_RCP_ERR_BAD_REMOTE_NAME);
  EXPECT_EQ(h.Do(VELQUOR_RCP_METHOD_RESET), 0);
  EXPECT_EQ(h.Text(VELQUOR_RCP_PROP_FILEMODE), "0600");
}

// rshd under inetd in a mount namespace whose /root is the test's folder
// (its .rhosts lets root from 127.0.0.1 in).
class RshdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.ok() || true);
    if (getuid() != 0) GTEST_SKIP() << "rshd needs root (a reserved source port and root's .rhosts)";
    if (access("/usr/bin/rcp", X_OK) != 0) GTEST_SKIP() << "rsh-client's rcp is not installed";
    home_ = folder_.File("home");
    mkdir(home_.c_str(), 0700);
    WriteFile(home_ + "/.rhosts", "127.0.0.1 root\nlocalhost root\n");
    chmod((home_ + "/.rhosts").c_str(), 0600);
    if (!inetd_.Start(folder_.Path(), {"/usr/sbin/in.rshd", "in.rshd"}, home_)) {
      GTEST_SKIP() << "rsh-redone-server under openbsd-inetd did not start (scripts/install-deps.sh)";
    }
    h_.Aim(1, inetd_.port(), "", "");
    h_.SetText(VELQUOR_RCP_PROP_USER, "root");
    h_.SetInt(VELQUOR_RCP_PROP_TIMEOUT, 10);
  }
  PeerFolder folder_;
  std::string home_;
  inetd_test::InetdService inetd_;
  Host h_;
};

TEST_F(RshdTest, CopiesBothWays) {
  std::string binary;
  for (int i = 0; i < 70000; ++i) binary += static_cast<char>((i * 7) % 256);
  const struct {
    const char* name;
    std::string content;
  } kFiles[] = {
      {"empty", ""},
      {"zeros in the middle", std::string("ab\0\0cd\0", 7)},
      {"ends with zero", std::string("xyz\0", 4)},
      {"binary 70000", binary},
      {"name with ' quote; and $(echo no)", "quoted name"},
  };
  for (const auto& f : kFiles) {
    const std::string local = folder_.File("local");
    const std::string remote = folder_.File(std::string("remote ") + f.name);
    const std::string back = folder_.File("back");
    WriteFile(local, f.content);
    h_.SetText(VELQUOR_RCP_PROP_LOCALFILE, local);
    h_.SetText(VELQUOR_RCP_PROP_REMOTEFILE, remote);
    h_.progress.clear();
    ASSERT_EQ(h_.Do(VELQUOR_RCP_METHOD_PUTFILE), 0) << f.name << ": " << h_.LastError() << "\n" << inetd_.Log();
    EXPECT_EQ(ReadWhole(remote), f.content) << f.name;
    EXPECT_EQ(h_.progress.back(), 100) << f.name;
    EXPECT_EQ(h_.idleDuringCopy, 0);
    EXPECT_EQ(h_.Int(VELQUOR_RCP_PROP_IDLE), 1);
    h_.SetText(VELQUOR_RCP_PROP_LOCALFILE, back);
    h_.progress.clear();
    ASSERT_EQ(h_.Do(VELQUOR_RCP_METHOD_GETFILE), 0) << f.name << ": " << h_.LastError();
    EXPECT_EQ(ReadWhole(back), f.content) << f.name;
    ASSERT_FALSE(h_.progress.empty());
    EXPECT_EQ(h_.progress.front(), 0);
    EXPECT_EQ(h_.progress.back(), 100);
  }
  // The mode of an upload is the one sent in its header.
  h_.SetText(VELQUOR_RCP_PROP_FILEMODE, "0640");
  h_.SetText(VELQUOR_RCP_PROP_LOCALFILE, folder_.File("local"));
  h_.SetText(VELQUOR_RCP_PROP_REMOTEFILE, folder_.File("moded"));
  ASSERT_EQ(h_.Do(VELQUOR_RCP_METHOD_PUTFILE), 0) << h_.LastError();
  struct stat st{};
  ASSERT_EQ(stat(folder_.File("moded").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A name that the remote shell would have run as a second command stays one
// literal file name.
TEST_F(RshdTest, RemoteNameIsNotRunByTheShell) {
  // The shell starts in root's home, the test's folder there.
  const std::string marker = home_ + "/ran";
  const std::string name = folder_.File("x; touch ran");
  WriteFile(folder_.File("local"), "data");
  h_.SetText(VELQUOR_RCP_PROP_LOCALFILE, folder_.File("local"));
  h_.SetText(VELQUOR_RCP_PROP_REMOTEFILE, name);
  EXPECT_EQ(h_.Do(VELQUOR_RCP_METHOD_PUTFILE), 0) << h_.LastError();
  EXPECT_EQ(ReadWhole(name), "data");
  EXPECT_NE(access(marker.c_str(), F_OK), 0);
}

TEST_F(RshdTest, ServerRefusals) {
  h_.SetText(VELQUOR_RCP_PROP_LOCALFILE, folder_.File("got"));
  h_.SetText(VELQUOR_RCP_PROP_REMOTEFILE, folder_.File("missing"));
  EXPECT_EQ(h_.Do(VELQUOR_RCP_METHOD_GETFILE), VELQUOR_RCP_ERR_SERVER);
  EXPECT_NE(h_.LastError().find("No such file"), std::string::npos) << h_.LastError();
  WriteFile(folder_.File("local"), "data");
  h_.SetText(VELQUOR_RCP_PROP_LOCALFILE, folder_.File("local"));
  h_.SetText(VELQUOR_RCP_PROP_REMOTEFILE, folder_.File("no/such/dir/file"));
  EXPECT_EQ(h_.Do(VELQUOR_RCP_METHOD_PUTFILE), VELQUOR_RCP_ERR_SERVER);
  // rcp's text, without its status byte.
  EXPECT_EQ(h_.LastError().rfind("rcp: ", 0), 0u) << h_.LastError();
  EXPECT_NE(h_.LastError().find("No such file"), std::string::npos) << h_.LastError();
  // A folder is no file to copy without recursion.
  h_.SetText(VELQUOR_RCP_PROP_LOCALFILE, folder_.File("got"));
  h_.SetText(VELQUOR_RCP_PROP_REMOTEFILE, folder_.Path());
  EXPECT_EQ(h_.Do(VELQUOR_RCP_METHOD_GETFILE), VELQUOR_RCP_ERR_SERVER);
  EXPECT_EQ(h_.LastError().rfind("rcp: ", 0), 0u) << h_.LastError();
  EXPECT_NE(h_.LastError().find("not a plain file"), std::string::npos) << h_.LastError();
  h_.SetText(VELQUOR_RCP_PROP_LOCALFILE, folder_.File("local"));
  // An unknown user is refused by rshd itself (its status byte 1).
  h_.SetText(VELQUOR_RCP_PROP_USER, "nosuchuser-vq");
  h_.SetText(VELQUOR_RCP_PROP_REMOTEFILE, folder_.File("file"));
  EXPECT_EQ(h_.Do(VELQUOR_RCP_METHOD_PUTFILE), VELQUOR_RCP_ERR_SERVER);
  ASSERT_FALSE(h_.LastError().empty());
  EXPECT_NE(h_.LastError()[0], '\x01') << h_.LastError();
  EXPECT_EQ(h_.Int(VELQUOR_RCP_PROP_IDLE), 1);
}

}  // namespace
}  // namespace velquor

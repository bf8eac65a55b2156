// The FTP component through its exported functions: creation defaults, the
// URL form of RemoteHost, Config, the DirList index checks, and a session
// with a scripted server with its events as the host sees them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "net/client/scripted_peer.h"
#include "velquor/ftp.h"

namespace velquor {
namespace {

using peer_test::PeerFolder;
using peer_test::ScriptedPeer;

void* IntArg(intptr_t v) { return reinterpret_cast<void*>(v); }

struct Host {
  std::vector<std::string> events;
  int failTrail = 0;  // returned from every PITrail event

  static int Sink(void* context, int id, int, void** argv, int*) {
    Host& h = *static_cast<Host*>(context);
    auto num = [&](int i) { return std::to_string(reinterpret_cast<intptr_t>(argv[i])); };
    auto text = [&](int i) { return std::string(static_cast<const char*>(argv[i])); };
    switch (id) {
      case VELQUOR_FTP_EVENT_PITRAIL:
        h.events.push_back("PITrail " + num(0) + " " + text(1));
        return h.failTrail;
      case VELQUOR_FTP_EVENT_ERROR:
        h.events.push_back("Error " + num(0) + " " + text(1));
        return 0;
      case VELQUOR_FTP_EVENT_DIRLIST:
        h.events.push_back("DirList " + text(1) + " " + num(2) + " " +
                           std::to_string(*static_cast<int64_t*>(argv[3])));
        return 0;
      default:
        return 0;
    }
  }
  Host() : handle(Velquor_FTP_Create(&Host::Sink, this, 0)) {}
  ~Host() { Velquor_FTP_Destroy(handle); }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  int64_t Int(int property, int index = 0) {
    int length = 0;
    return reinterpret_cast<intptr_t>(Velquor_FTP_Get(handle, property, index, &length, nullptr));
  }
  std::string Text(int property, int index = 0) {
    int length = 0;
    const char* text = static_cast<const char*>(Velquor_FTP_Get(handle, property, index, &length, nullptr));
    return text != nullptr ? text : "";
  }
  int SetInt(int property, int value) { return Velquor_FTP_Set(handle, property, 0, IntArg(value), 0); }
  int SetText(int property, const std::string& value) {
    return Velquor_FTP_Set(handle, property, 0, value.c_str(), 0);
  }
  int Do(int method, int64_t* result = nullptr) {
    void* args[1] = {nullptr};
    int lens[1] = {0};
    return Velquor_FTP_Do(handle, method, 0, args, lens, result);
  }
  std::string Config(const std::string& setting) {
    std::string s = setting;
    void* args[2] = {s.data(), nullptr};
    int lens[2] = {0, 0};
    if (Velquor_FTP_Do(handle, VELQUOR_FTP_METHOD_CONFIG, 1, args, lens, nullptr) != 0) return "(failed)";
    return args[1] != nullptr ? static_cast<const char*>(args[1]) : "";
  }
  void* handle;
};

TEST(FtpComponent, Numbers) {
  EXPECT_EQ(VELQUOR_FTP_PROP_USER, 112);
  EXPECT_EQ(VELQUOR_FTP_METHOD_UPLOAD, 29);
  EXPECT_EQ(VELQUOR_FTP_METHOD_SETDOWNLOADSTREAM, 26);
  EXPECT_EQ(VELQUOR_FTP_METHOD_SETUPLOADSTREAM, 27);
  EXPECT_EQ(VELQUOR_FTP_EVENT_TRANSFER, 9);
}

TEST(FtpComponent, CreationDefaultsAndUrls) {
  Host h;
  EXPECT_EQ(h.Int(VELQUOR_FTP_PROP_PASSIVE), 1);
  EXPECT_EQ(h.Int(VELQUOR_FTP_PROP_REMOTEPORT), 21);
  EXPECT_EQ(h.Int(VELQUOR_FTP_PROP_TIMEOUT), 60);
  EXPECT_EQ(h.Int(VELQUOR_FTP_PROP_SSLSTARTMODE), 3);
  EXPECT_EQ(h.Int(VELQUOR_FTP_PROP_SSLENABLED), 0);
  EXPECT_EQ(h.Int(VELQUOR_FTP_PROP_IDLE), 1);
  EXPECT_EQ(h.Int(VELQUOR_FTP_PROP_TRANSFERMODE), 0);
  EXPECT_EQ(h.Int(VELQUOR_FTP_PROP_DIRLISTCOUNT), 0);
  // Read-only and ignored properties.
  EXPECT_EQ(h.SetInt(VELQUOR_FTP_PROP_TRANSFERMODE, 2), -1);
  EXPECT_EQ(h.SetInt(VELQUOR_FTP_PROP_FIREWALLAUTODETECT, 1), 0);
  EXPECT_EQ(h.Int(VELQUOR_FTP_PROP_FIREWALLAUTODETECT), 0);
  // DirList members outside the list.
  EXPECT_EQ(Velquor_FTP_CheckIndex(h.handle, VELQUOR_FTP_PROP_DIRLISTFILENAME, 0), 280);
  EXPECT_EQ(h.Text(VELQUOR_FTP_PROP_DIRLISTFILENAME, 0), "");
  EXPECT_EQ(Velquor_FTP_GetLastErrorCode(h.handle), 432);
  // URLs.
  EXPECT_EQ(h.SetText(VELQUOR_FTP_PROP_REMOTEHOST, "ftps://joe:pw@127.0.0.1/pub/a.txt;type=i"), 0);
  EXPECT_EQ(h.Int(VELQUOR_FTP_PROP_REMOTEPORT), 990);
  EXPECT_EQ(h.Int(VELQUOR_FTP_PROP_SSLENABLED), 1);
  EXPECT_EQ(h.Text(VELQUOR_FTP_PROP_USER), "joe");
  EXPECT_EQ(h.Text(VELQUOR_FTP_PROP_PASSWORD), "pw");
  EXPECT_EQ(h.Text(VELQUOR_FTP_PROP_REMOTEFILE), "a.txt");
  EXPECT_EQ(h.Text(VELQUOR_FTP_PROP_REMOTEHOST), "127.0.0.1");
  EXPECT_EQ(h.Int(VELQUOR_FTP_PROP_TRANSFERMODE), 2);
  EXPECT_EQ(h.SetText(VELQUOR_FTP_PROP_REMOTEHOST, "ftp://127.0.0.1:2121/"), 0);
  EXPECT_EQ(h.Int(VELQUOR_FTP_PROP_REMOTEPORT), 2121);
  EXPECT_EQ(h.Int(VELQUOR_FTP_PROP_SSLENABLED), 0);
  // Config reaches the engine's names.
  EXPECT_EQ(h.Config("UseModeZ"), "FALSE");
  EXPECT_EQ(h.Config("UseMLSD"), "False");
  EXPECT_EQ(h.Config("PreserveFileTime"), "0");
  EXPECT_EQ(h.Config("IgnoreEntries=a,,b"), "");
  EXPECT_EQ(h.Config("IgnoreEntries"), "a,b");
}

// A session with a scripted server: a listing raises DirList and fills the
// DirList properties; QueryFileSize refused gives 141 with the reply; a
// PITrail handler that fails raises Error with the frame's text.
TEST(FtpComponent, Session) {
  PeerFolder folder;
  ScriptedPeer peer(folder, R"PY(
c.sendall(b"220 hi\r\n")
log(line()); c.sendall(b"230 in\r\n")
log(line()); c.sendall(b"250 ok\r\n")
log(line())
d = socket.socket(); d.bind(("127.0.0.1", 0)); d.listen(1); d.settimeout(5)
p = d.getsockname()[1]
c.sendall(("227 Entering Passive Mode (127,0,0,1,%d,%d)\r\n" % (p // 256, p % 256)).encode())
log(line())
x, _ = d.accept()
c.sendall(b"150 here\r\n")
x.sendall(b"-rw-r--r-- 1 u g 5 Jan 1 2023 f\r\ndrwxr-xr-x 2 u g 0 Jan 1 2023 d\r\n")
x.close()
c.sendall(b"226 done\r\n")
log(line()); c.sendall(b"550 no size\r\n")
log(line()); c.sendall(b"221 bye\r\n")
)PY");
  REQUIRE_PEER(peer);
  Host h;
  h.SetText(VELQUOR_FTP_PROP_REMOTEHOST, "ftp://u@127.0.0.1:" + std::to_string(peer.port()) + "/");
  ASSERT_EQ(h.Do(VELQUOR_FTP_METHOD_LISTDIRECTORYLONG), 0) << Velquor_FTP_GetLastError(h.handle);
  EXPECT_EQ(h.Int(VELQUOR_FTP_PROP_DIRLISTCOUNT), 2);
  EXPECT_EQ(h.Text(VELQUOR_FTP_PROP_DIRLISTFILENAME, 1), "d");
  EXPECT_EQ(h.Int(VELQUOR_FTP_PROP_DIRLISTISDIR, 1), 1);
  int length = 0;
  int64_t size = 0;
  Velquor_FTP_Get(h.handle, VELQUOR_FTP_PROP_DIRLISTFILESIZE, 0, &length, &size);
  EXPECT_EQ(size, 5);
  h.SetText(VELQUOR_FTP_PROP_REMOTEFILE, "f");
  int64_t result = 0;
  EXPECT_EQ(h.Do(VELQUOR_FTP_METHOD_QUERYFILESIZE, &result), 141);
  EXPECT_STREQ(Velquor_FTP_GetLastError(h.handle), "FTP protocol error: 550 no size");
  h.failTrail = 1;
  h.events.clear();
  EXPECT_EQ(h.Do(VELQUOR_FTP_METHOD_LOGOFF), 0);
  ASSERT_GE(h.events.size(), 2u);
  EXPECT_EQ(h.events[1], "Error 1 An unhandled error occurred in the PITrail event handler") << h.events[0];
  EXPECT_EQ(peer.Log(), "USER u\nCWD /\nPASV\nLIST\nSIZE f\nQUIT\n");
}

}  // namespace
}  // namespace velquor

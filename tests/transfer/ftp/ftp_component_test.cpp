// The FTP component through its exported functions: creation defaults, the
// URL form of RemoteHost, Config, the DirList index checks, a session with a
// scripted server with its events as the host sees them, and transfers
// through the host's streams against vsftpd.
#include <gtest/gtest.h>

#include <poll.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/io/data_stream.h"
#include "net/client/scripted_peer.h"
#include "transfer/ftp/vsftpd_peer.h"
#include "velquor/transfer/ftp.h"

namespace velquor {
namespace {

using peer_test::PeerFolder;
using peer_test::ScriptedPeer;

void* IntArg(intptr_t v) { return reinterpret_cast<void*>(v); }

struct Host {
  std::vector<std::string> events;
  int failTrail = 0;  // returned from every PITrail event
  // The host side of the callback streams: uploads read `source` from
  // `read`, downloads append to `written`; failWrites makes writes fail.
  std::string source;
  size_t read = 0;
  std::string written;
  bool failWrites = false;
  std::vector<int> streamMethods;  // the method number of every stream call
  // Run-loop mode: the sockets the component gave the host to watch, with
  // their interest, every socket it ever gave, and how often the host's
  // dispatch (method 2002) ran for each. With serveRunLoop the host's wait
  // (sink 2000) polls the watched sockets for the slice it is given and
  // dispatches the ready ones;
  // it answers -1 (interrupt) once interruptAfter Transfer events came.
  std::map<int, int64_t> watched;
  std::set<int> watchedEver;
  std::map<int, int> dispatched;
  int waits = 0;
  bool serveRunLoop = false;
  int transfers = 0;
  int interruptAfter = -1;

  static int Sink(void* context, int id, int, void** argv, int* lens) {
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
      case 2000:
        ++h.waits;
        if (h.interruptAfter >= 0 && h.transfers >= h.interruptAfter) {
          argv[0] = IntArg(-1);
          return 0;
        }
        if (h.serveRunLoop) {
          // The host's loop takes the whole slice and hands none back.
          h.ServeReadySockets(static_cast<int>(reinterpret_cast<intptr_t>(argv[0])));
          argv[0] = IntArg(0);
        }
        return 0;
      case 2001: {
        const int fd = static_cast<int>(reinterpret_cast<intptr_t>(argv[0]));
        h.watched[fd] = reinterpret_cast<intptr_t>(argv[1]);
        h.watchedEver.insert(fd);
        argv[2] = IntArg(fd + 1);  // the host's handle: never null
        return 0;
      }
      case 2002:
        h.watched.erase(static_cast<int>(reinterpret_cast<intptr_t>(argv[0])) - 1);
        return 0;
      case VELQUOR_FTP_EVENT_TRANSFER:
        ++h.transfers;
        return 0;
      case VELQUOR_FTP_EVENT_DIRLIST:
        h.events.push_back("DirList " + text(1) + " " + num(2) + " " +
                           std::to_string(*static_cast<int64_t*>(argv[3])));
        return 0;
      case 500: {  // read
        h.streamMethods.push_back(*static_cast<int*>(argv[0]));
        const size_t n = std::min<size_t>(static_cast<size_t>(lens[1]), h.source.size() - h.read);
        h.source.copy(static_cast<char*>(argv[1]), n, h.read);
        h.read += n;
        lens[1] = static_cast<int>(n);
        return 0;
      }
      case 501:  // write
        h.streamMethods.push_back(*static_cast<int*>(argv[0]));
        if (h.failWrites) return 1;
        h.written.append(static_cast<const char*>(argv[1]), static_cast<size_t>(lens[1]));
        return 0;
      case 506:  // length
        *static_cast<int64_t*>(argv[1]) = static_cast<int64_t>(h.source.size());
        return 0;
      default:
        return 0;
    }
  }
  // One round of the host's run loop: method 2002 for every watched socket
  // that poll() finds ready within millis (a dispatch may change what is
  // watched).
  void ServeReadySockets(int millis) {
    std::vector<pollfd> ready;
    for (const auto& [fd, mask] : watched) {
      short events = 0;
      if ((mask & (1 | 8 | 32)) != 0) events |= POLLIN;
      if ((mask & (2 | 16)) != 0) events |= POLLOUT;
      ready.push_back({fd, events, 0});
    }
    if (ready.empty() || poll(ready.data(), ready.size(), millis) <= 0) return;
    for (const pollfd& p : ready) {
      if (p.revents == 0 || watched.count(p.fd) == 0) continue;
      ++dispatched[p.fd];
      void* args[1] = {IntArg(p.fd)};
      int lens[1] = {0};
      Velquor_FTP_Do(handle, 2002, 1, args, lens, nullptr);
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
  int DoWith(int method, intptr_t value) {
    void* args[1] = {IntArg(value)};
    int lens[1] = {0};
    return Velquor_FTP_Do(handle, method, 1, args, lens, nullptr);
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

// A caller's stream object: reads from and writes to a string.
class StringStream : public DataStream {
 public:
  explicit StringStream(std::string text = "") : text_(std::move(text)) {}
  int Read(void* buffer, int count) override {
    const size_t n = std::min<size_t>(static_cast<size_t>(count), text_.size() - at_);
    text_.copy(static_cast<char*>(buffer), n, at_);
    at_ += n;
    return static_cast<int>(n);
  }
  int Write(const void* buffer, int count) override {
    text_.append(static_cast<const char*>(buffer), static_cast<size_t>(count));
    return count;
  }
  int64_t GetLength() override { return static_cast<int64_t>(text_.size()); }
  int64_t Seek(int64_t offset, int) override { return static_cast<int64_t>(at_ = static_cast<size_t>(offset)); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  size_t at_ = 0;
};

TEST(FtpComponent, TransfersThroughHostStreams) {
  PeerFolder folder;
  Vsftpd server(folder, std::string(kVsftpdUploads) + "anon_umask=022\n");
  if (!server.ok()) GTEST_SKIP() << "vsftpd did not start (scripts/install-deps.sh)";
  Host h;
  h.SetText(VELQUOR_FTP_PROP_REMOTEHOST, "127.0.0.1");
  h.SetInt(VELQUOR_FTP_PROP_REMOTEPORT, server.port());
  h.SetText(VELQUOR_FTP_PROP_USER, "anonymous");
  ASSERT_EQ(h.Do(VELQUOR_FTP_METHOD_LOGON), 0) << Velquor_FTP_GetLastError(h.handle);
  ASSERT_EQ(h.DoWith(VELQUOR_FTP_METHOD_CHANGETRANSFERMODE, 2), 0);
  const std::string incoming = folder.File("root/incoming/");
  auto stored = [&](const std::string& name) {
    std::ifstream in(incoming + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };

  // The object's own stream: the data comes from the host's reads, and
  // without a file there is no time for MFMT (1).
  h.source.assign(200000, '\0');
  for (size_t i = 0; i < h.source.size(); ++i) h.source[i] = static_cast<char>(i * 131 >> 3);
  h.SetText(VELQUOR_FTP_PROP_LOCALFILE, "unused");
  ASSERT_EQ(h.DoWith(VELQUOR_FTP_METHOD_SETUPLOADSTREAM, 1), 0);
  EXPECT_EQ(h.Text(VELQUOR_FTP_PROP_LOCALFILE), "");
  h.SetText(VELQUOR_FTP_PROP_REMOTEFILE, "incoming/up.bin");
  h.Config("PreserveFileTime=1");
  h.events.clear();
  EXPECT_EQ(h.Do(VELQUOR_FTP_METHOD_UPLOAD), 1) << Velquor_FTP_GetLastError(h.handle);
  EXPECT_TRUE(stored("up.bin") == h.source);
  for (const std::string& e : h.events) EXPECT_EQ(e.find("MFMT"), std::string::npos) << e;
  h.Config("PreserveFileTime=0");

  // Downloads write the host's stream and leave LocalFile empty; the
  // stream calls name the method that set the stream.
  ASSERT_EQ(h.DoWith(VELQUOR_FTP_METHOD_SETDOWNLOADSTREAM, 1), 0);
  h.streamMethods.clear();
  ASSERT_EQ(h.Do(VELQUOR_FTP_METHOD_DOWNLOAD), 0) << Velquor_FTP_GetLastError(h.handle);
  EXPECT_TRUE(h.written == h.source);
  ASSERT_FALSE(h.streamMethods.empty());
  EXPECT_EQ(h.streamMethods.front(), VELQUOR_FTP_METHOD_SETDOWNLOADSTREAM);
  EXPECT_EQ(h.Text(VELQUOR_FTP_PROP_LOCALFILE), "");

  // A host stream that refuses the data fails the download.
  h.failWrites = true;
  EXPECT_EQ(h.Do(VELQUOR_FTP_METHOD_DOWNLOAD), 145);
  EXPECT_STREQ(Velquor_FTP_GetLastError(h.handle), "Error writing to local file.");
  h.failWrites = false;

  // A caller's stream object, from StartByte on: REST and a seek agree.
  StringStream up("0123456789");
  ASSERT_EQ(h.DoWith(VELQUOR_FTP_METHOD_SETUPLOADSTREAM, reinterpret_cast<intptr_t>(&up)), 0);
  h.SetText(VELQUOR_FTP_PROP_REMOTEFILE, "incoming/small.txt");
  ASSERT_EQ(h.Do(VELQUOR_FTP_METHOD_UPLOAD), 0) << Velquor_FTP_GetLastError(h.handle);
  EXPECT_EQ(stored("small.txt"), "0123456789");
  StringStream down;
  ASSERT_EQ(h.DoWith(VELQUOR_FTP_METHOD_SETDOWNLOADSTREAM, reinterpret_cast<intptr_t>(&down)), 0);
  h.SetText(VELQUOR_FTP_PROP_STARTBYTE, "4");
  ASSERT_EQ(h.Do(VELQUOR_FTP_METHOD_DOWNLOAD), 0) << Velquor_FTP_GetLastError(h.handle);
  EXPECT_EQ(down.text(), "456789");
  h.SetText(VELQUOR_FTP_PROP_STARTBYTE, "");

  // A file name detaches the upload stream; 0 detaches the download one.
  h.SetText(VELQUOR_FTP_PROP_LOCALFILE, "x");
  h.SetText(VELQUOR_FTP_PROP_LOCALFILE, "");
  EXPECT_EQ(h.Do(VELQUOR_FTP_METHOD_UPLOAD), 145);
  EXPECT_STREQ(Velquor_FTP_GetLastError(h.handle), "Please specify a local file for upload.");
  ASSERT_EQ(h.DoWith(VELQUOR_FTP_METHOD_SETDOWNLOADSTREAM, 0), 0);
  h.written.clear();
  ASSERT_EQ(h.Do(VELQUOR_FTP_METHOD_DOWNLOAD), 0);
  EXPECT_EQ(h.written, "");
  EXPECT_EQ(down.text(), "456789");
  EXPECT_EQ(h.Do(VELQUOR_FTP_METHOD_LOGOFF), 0);
}

// Run-loop mode (method 2001): the data socket is handed to the host beside
// the control socket (sink 2001) and taken back when its transfer ends
// (2002); the host's run loop, run in every wait step (2000), serves the
// ready sockets through method 2002, which reaches the data connection for
// the data socket; an interrupt the host answers in that wait ends the
// download with 301.
TEST(FtpComponent, RunLoopModeHandsTheDataSocketToTheHost) {
  PeerFolder folder;
  // Slow enough that the interrupt comes in the middle of the transfer.
  Vsftpd server(folder, "anon_max_rate=2000000\n");
  if (!server.ok()) GTEST_SKIP() << "vsftpd did not start (scripts/install-deps.sh)";
  Host h;
  ASSERT_EQ(h.Do(2001), 0);
  h.serveRunLoop = true;
  h.SetText(VELQUOR_FTP_PROP_REMOTEHOST, "127.0.0.1");
  h.SetInt(VELQUOR_FTP_PROP_REMOTEPORT, server.port());
  h.SetText(VELQUOR_FTP_PROP_USER, "anonymous");
  ASSERT_EQ(h.Do(VELQUOR_FTP_METHOD_LOGON), 0) << Velquor_FTP_GetLastError(h.handle);
  ASSERT_EQ(h.watched.size(), 1u);
  const int control = h.watched.begin()->first;
  ASSERT_EQ(h.DoWith(VELQUOR_FTP_METHOD_CHANGETRANSFERMODE, 2), 0);
  h.SetText(VELQUOR_FTP_PROP_REMOTEFILE, "big.bin");
  h.SetText(VELQUOR_FTP_PROP_LOCALFILE, folder.File("copy"));
  h.SetInt(VELQUOR_FTP_PROP_OVERWRITE, 1);
  ASSERT_EQ(h.Do(VELQUOR_FTP_METHOD_DOWNLOAD), 0) << Velquor_FTP_GetLastError(h.handle);
  EXPECT_TRUE(folder.Read("copy") == folder.Read("root/big.bin"));
  int data = -1;
  for (int fd : h.watchedEver) {
    if (fd != control) data = fd;
  }
  ASSERT_GE(data, 0) << "the data socket was not handed to the host";
  EXPECT_GT(h.dispatched[data], 0) << "the host's dispatch never served the data socket";
  EXPECT_GT(h.waits, 0);
  // Only the control socket is left to watch.
  ASSERT_EQ(h.watched.size(), 1u);
  EXPECT_EQ(h.watched.begin()->first, control);

  h.interruptAfter = h.transfers + 1;
  EXPECT_EQ(h.Do(VELQUOR_FTP_METHOD_DOWNLOAD), 301);
  EXPECT_LT(folder.Read("copy").size(), folder.Read("root/big.bin").size());
}

}  // namespace
}  // namespace velquor

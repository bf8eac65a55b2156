// Pieces of the TFTP tests: the TFTPClient and TFTPServer components driven
// through their exported functions with their events recorded, Debian's
// tftpd-hpa started on a loopback port with a directory of its own, peer
// clients (tftp-hpa, curl, atftp) run as child processes, and a plain UDP
// socket that plays a scripted server or client. Every address is a
// loopback one and every wait is bounded.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "peer_process.h"
#include "velquor.h"

namespace velquor::tftp_test {

inline void* Int(intptr_t v) { return reinterpret_cast<void*>(v); }
inline int AsInt(void* p) { return static_cast<int>(reinterpret_cast<intptr_t>(p)); }

inline std::string Pattern(size_t n, unsigned seed = 1) {
  std::string s(n, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    s[i] = static_cast<char>(x >> 24);
  }
  return s;
}

// A text for netascii transfers: LF line ends and bare CRs, with a CR LF
// pair cut by the end of the first 512-byte block on the wire (byte 511 a
// line end) and a CR NUL pair cut by the second (byte 1023 a bare CR), and
// a CR as its last byte.
inline std::string NetasciiSample() {
  std::string s = std::string(511, 'a') + "\n" + std::string(510, 'c') + "\rd";
  uint32_t x = 7;
  for (int line = 0; line < 120; ++line) {
    for (int i = 0, n = 5 + line % 37; i < n; ++i) {
      x = x * 1103515245u + 12345u;
      s += (x >> 24) % 23 == 0 ? '\r' : static_cast<char>('A' + (x >> 24) % 26);
    }
    s += '\n';
  }
  return s + "end\r";
}

// A UDP port on 127.0.0.1 that was free a moment ago.
inline int FreeUdpPort() {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  socklen_t n = sizeof(a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  close(fd);
  return ntohs(a.sin_port);
}

// A child process that dies with the test; Stop ends it.
struct Child {
  pid_t pid = -1;
  int status = -1;
  // argv[0] is the program's path.
  bool Start(const std::vector<std::string>& argv, const std::string& workDir = "") {
    if (access(argv[0].c_str(), X_OK) != 0) return false;
    pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(126);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      freopen("/dev/null", "r", stdin);
      freopen("/dev/null", "w", stdout);
      execv(args[0], args.data());
      _exit(127);
    }
    return true;
  }
  bool Exited() {
    if (pid <= 0) return true;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      return true;
    }
    return false;
  }
  int ExitCode() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
  void Stop() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    pid = -1;
  }
  ~Child() { Stop(); }
};

// tftpd-hpa in the foreground on 127.0.0.1:port serving dir (uploads may
// create files).
struct Tftpd {
  peer_test::PeerProcess process;
  int port = 0;
  bool Start(const std::string& dir, const std::vector<std::string>& extra = {}) {
    port = FreeUdpPort();
    std::vector<std::string> argv = {"/usr/sbin/in.tftpd", "-L", "-a", "127.0.0.1:" + std::to_string(port),
                                     "-c", "-u", "root", "-s", dir};
    argv.insert(argv.end() - 2, extra.begin(), extra.end());
    // Seen in /proc: a probe that bound the port would refuse tftpd's bind.
    return process.Start(argv, dir + "/../tftpd.out") && process.WaitUntil([&] { return process.BindsUdp(port); });
  }
};

// A plain UDP socket on 127.0.0.1.
struct RawPeer {
  int fd = -1;
  int port = 0;
  RawPeer() {
    fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t n = sizeof(a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin_port);
  }
  ~RawPeer() { close(fd); }
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;
  void SendTo(int toPort, const std::string& bytes) const {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(toPort));
    sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  }
  // One datagram within ms, or false; *from gets the sender's port.
  bool Receive(std::string& out, int ms, int* from = nullptr) const {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    char buf[70000];
    sockaddr_in a{};
    socklen_t n = sizeof(a);
    const ssize_t got = recvfrom(fd, buf, sizeof(buf), 0, reinterpret_cast<sockaddr*>(&a), &n);
    if (got < 0) return false;
    out.assign(buf, static_cast<size_t>(got));
    if (from != nullptr) *from = ntohs(a.sin_port);
    return true;
  }
};

// Packets as bytes.
inline std::string U16(int v) { return std::string{static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)}; }
inline std::string Request(int opcode, const std::string& name, const std::vector<std::string>& options = {},
                           const std::string& mode = "octet") {
  std::string p = U16(opcode) + name + std::string(1, '\0') + mode + std::string(1, '\0');
  for (const std::string& o : options) p += o + std::string(1, '\0');
  return p;
}
inline std::string Data(int block, const std::string& bytes) { return U16(3) + U16(block) + bytes; }
inline std::string Ack(int block) { return U16(4) + U16(block); }
inline std::string Error(int code, const std::string& text) { return U16(5) + U16(code) + text + std::string(1, '\0'); }
inline int Opcode(const std::string& p) { return p.size() >= 2 ? (static_cast<unsigned char>(p[0]) << 8) | static_cast<unsigned char>(p[1]) : -1; }
inline int Block(const std::string& p) { return p.size() >= 4 ? (static_cast<unsigned char>(p[2]) << 8) | static_cast<unsigned char>(p[3]) : -1; }

struct Event {
  int id;
  std::vector<std::string> texts;  // string arguments
  std::vector<int64_t> numbers;    // int and 64-bit arguments, in order
  std::string bytes;               // a byte argument
};

// A component through its exported functions, recording every event.
struct ComponentCalls {
  void* (*create)(VelquorSink, void*, int);
  int (*destroy)(void*);
  int (*checkIndex)(void*, int, int);
  void* (*get)(void*, int, int, int*, int64_t*);
  int (*set)(void*, int, int, const void*, int);
  int (*doMethod)(void*, int, int, void**, int*, int64_t*);
  const char* (*lastError)(void*);
  int (*lastErrorCode)(void*);
  int config;
  const char* signatures[9];  // per event number: letters i s b l r (int ref)
};

class Host {
 public:
  explicit Host(const ComponentCalls& calls) : c_(calls) { handle = c_.create(&Sink, this, 0); }
  ~Host() { c_.destroy(handle); }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  int SetInt(int property, int value, int index = 0) { return c_.set(handle, property, index, Int(value), 0); }
  int SetText(int property, const std::string& text, int index = 0) {
    return c_.set(handle, property, index, text.c_str(), 0);
  }
  int SetBytes(int property, const std::string& bytes, int index) {
    return c_.set(handle, property, index, bytes.data(), static_cast<int>(bytes.size()));
  }
  int GetInt(int property, int index = 0) { return AsInt(c_.get(handle, property, index, nullptr, nullptr)); }
  std::string GetText(int property, int index = 0) {
    const char* p = static_cast<const char*>(c_.get(handle, property, index, nullptr, nullptr));
    return p != nullptr ? p : "(null)";
  }
  int CheckIndex(int property, int index) { return c_.checkIndex(handle, property, index); }
  int Do(int method) { return c_.doMethod(handle, method, 0, nullptr, nullptr, nullptr); }
  int Config(const std::string& text) {
    void* argv[2] = {const_cast<char*>(text.c_str()), nullptr};
    int lens[2] = {0, 0};
    return c_.doMethod(handle, c_.config, 1, argv, lens, nullptr);
  }
  std::string Query(const std::string& name) {
    void* argv[2] = {const_cast<char*>(name.c_str()), nullptr};
    int lens[2] = {0, 0};
    c_.doMethod(handle, c_.config, 1, argv, lens, nullptr);
    return argv[1] != nullptr ? static_cast<const char*>(argv[1]) : "(null)";
  }
  std::string LastError() { return c_.lastError(handle); }
  int LastErrorCode() { return c_.lastErrorCode(handle); }

  std::vector<Event> Events(int id) const {
    std::vector<Event> out;
    for (const Event& e : events) {
      if (e.id == id) out.push_back(e);
    }
    return out;
  }

  void* handle = nullptr;
  std::vector<Event> events;
  bool recordTransferBytes = true;
  // Runs inside the sink after the event is recorded; may write by-reference ints.
  std::function<void(Event&, void** argv)> onEvent;

 private:
  static int Sink(void* context, int id, int argc, void** argv, int* lens) {
    Host* h = static_cast<Host*>(context);
    if (id < 1 || id > 8) return 0;
    const char* sig = h->c_.signatures[id];
    Event e{id, {}, {}, {}};
    for (int i = 0; i < argc && sig != nullptr && sig[i] != 0; ++i) {
      switch (sig[i]) {
        case 'i': case 'r': e.numbers.push_back(AsInt(argv[i])); break;
        case 'l': e.numbers.push_back(*static_cast<int64_t*>(argv[i])); break;
        case 's': e.texts.push_back(static_cast<const char*>(argv[i])); break;
        case 'b':
          if (h->recordTransferBytes) e.bytes.assign(static_cast<const char*>(argv[i]), static_cast<size_t>(lens[i]));
          e.numbers.push_back(lens[i]);
          break;
      }
    }
    h->events.push_back(e);
    if (h->onEvent) h->onEvent(h->events.back(), argv);
    return 0;
  }
  ComponentCalls c_;
};

inline ComponentCalls ClientCalls() {
  return {Velquor_TFTPClient_Create, Velquor_TFTPClient_Destroy, Velquor_TFTPClient_CheckIndex,
          Velquor_TFTPClient_Get, Velquor_TFTPClient_Set, Velquor_TFTPClient_Do, Velquor_TFTPClient_GetLastError,
          Velquor_TFTPClient_GetLastErrorCode, VELQUOR_TFTPCLIENT_METHOD_CONFIG,
          {nullptr, "i", "is", "i", "ilib"}};
}

inline ComponentCalls ServerCalls() {
  return {Velquor_TFTPServer_Create, Velquor_TFTPServer_Destroy, Velquor_TFTPServer_CheckIndex,
          Velquor_TFTPServer_Get, Velquor_TFTPServer_Set, Velquor_TFTPServer_Do, Velquor_TFTPServer_GetLastError,
          Velquor_TFTPServer_GetLastErrorCode, VELQUOR_TFTPSERVER_METHOD_CONFIG,
          {nullptr, "iis", "sissir", "iis", "ii", "is", "iiss", "ii", "iilib"}};
}

}  // namespace velquor::tftp_test

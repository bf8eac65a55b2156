// The harness of the handler-call matrix: every component that raises
// events is driven through one scenario (its main action against a scripted
// loopback peer, or on local data), and for the first occurrence of each
// kind of event that scenario raises, a handler calls the object back:
// Destroy, Reset, Interrupt, the main action nested, a Get of every
// property (then a CheckIndex past the end of each collection), a Set of
// every writable property with the value it reads. Each
// case runs in a process of its own (fork), so that a sanitizer report, a
// crash or a hang is that case's alone, and the cases of a component run
// side by side. A case passes when the child ends cleanly (no sanitizer or
// leak report, no socket left open, in bounded time), no event reaches the
// sink after Destroy, and the outer call ends as the rule of common.h
// ("Calls from a handler") says: 301 "Interrupted." after a Reset or an
// Interrupt, the nested call alone refused, and otherwise 0 with the whole
// result and no error text.
#pragma once

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/frame/component_description.h"
#include "foundation/frame/declared_components.h"
#include "velquor.h"

extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

namespace velquor::handler_calls {

// ---- The exported functions of one component (the library's static copy) ----

struct Api {
  void* (*create)(VelquorSink, void*, int) = nullptr;
  int (*destroy)(void*) = nullptr;
  int (*checkIndex)(void*, int, int) = nullptr;
  void* (*get)(void*, int, int, int*, int64_t*) = nullptr;
  int (*set)(void*, int, int, const void*, int) = nullptr;
  int (*doMethod)(void*, int, int, void**, int*, int64_t*) = nullptr;
  const char* (*getLastError)(void*) = nullptr;
  int (*getLastErrorCode)(void*) = nullptr;
  const ComponentDescription* desc = nullptr;
};

inline Api ApiOf(const std::string& name) {
  Api api;
#define VELQUOR_HANDLER_CALLS_API(Comp)                                                                   \
  if (name == #Comp) {                                                                                   \
    api = {&Velquor_##Comp##_Create, &Velquor_##Comp##_Destroy, &Velquor_##Comp##_CheckIndex,            \
           &Velquor_##Comp##_Get,    &Velquor_##Comp##_Set,     &Velquor_##Comp##_Do,                    \
           &Velquor_##Comp##_GetLastError, &Velquor_##Comp##_GetLastErrorCode, &DescribeComponent_##Comp()}; \
  }
  VELQUOR_COMPONENTS(VELQUOR_HANDLER_CALLS_API)
#undef VELQUOR_HANDLER_CALLS_API
  return api;
}

// One argument of a method call.
struct Arg {
  enum Kind { kInt, kText, kBytes, kWide } kind = kInt;
  intptr_t number = 0;
  std::string text;
  int64_t wide = 0;
};
inline Arg Int(intptr_t v) { return Arg{Arg::kInt, v, "", 0}; }
inline Arg Text(const std::string& t) { return Arg{Arg::kText, 0, t, 0}; }
inline Arg Bytes(const std::string& t) { return Arg{Arg::kBytes, 0, t, 0}; }
inline Arg Wide(int64_t v) { return Arg{Arg::kWide, 0, "", v}; }

// An object of a component with the calls the scenarios make.
class Object {
 public:
  Api api;
  void* h = nullptr;
  const bool* destroyed = nullptr;  // set once a handler destroyed the object

  int Set(int property, const std::string& text) { return api.set(h, property, 0, text.c_str(), 0); }
  int SetAt(int property, int index, const std::string& text) { return api.set(h, property, index, text.c_str(), 0); }
  int SetBytes(int property, const std::string& bytes) {
    return api.set(h, property, 0, bytes.data(), static_cast<int>(bytes.size()));
  }
  int SetInt(int property, intptr_t value) { return api.set(h, property, 0, reinterpret_cast<void*>(value), 0); }
  int SetIntAt(int property, int index, intptr_t value) {
    return api.set(h, property, index, reinterpret_cast<void*>(value), 0);
  }
  int SetWide(int property, int64_t value) { return api.set(h, property, 0, &value, 0); }
  std::string Text(int property, int index = 0) {
    int length = -1;
    void* r = api.get(h, property, index, &length, nullptr);
    if (r == nullptr) return "";
    return length >= 0 ? std::string(static_cast<const char*>(r), static_cast<std::size_t>(length))
                       : std::string(static_cast<const char*>(r));
  }
  int Int(int property, int index = 0) {
    return static_cast<int>(reinterpret_cast<intptr_t>(api.get(h, property, index, nullptr, nullptr)));
  }
  int64_t Wide(int property, int index = 0) {
    int64_t v = 0;
    api.get(h, property, index, nullptr, &v);
    return v;
  }
  // Calls a method; the result slot's text (or number) in *answer.
  int Do(int method, std::vector<Arg> args = {}, std::string* answer = nullptr, int64_t* wide = nullptr) {
    std::vector<void*> argv(args.size() + 1, nullptr);
    std::vector<int> lens(args.size() + 1, 0);
    for (std::size_t i = 0; i < args.size(); ++i) {
      switch (args[i].kind) {
        case Arg::kInt: argv[i] = reinterpret_cast<void*>(args[i].number); break;
        case Arg::kText: argv[i] = const_cast<char*>(args[i].text.c_str()); break;
        case Arg::kBytes:
          argv[i] = const_cast<char*>(args[i].text.data());
          lens[i] = static_cast<int>(args[i].text.size());
          break;
        case Arg::kWide: argv[i] = &args[i].wide; break;
      }
    }
    int64_t result = 0;
    const int code = api.doMethod(h, method, static_cast<int>(args.size()), argv.data(), lens.data(), &result);
    // What a destroyed object answered went with it.
    if (destroyed != nullptr && *destroyed) return code;
    if (answer != nullptr) {
      const char* text = static_cast<const char*>(argv[args.size()]);
      *answer = text != nullptr ? std::string(text) : "";
    }
    if (wide != nullptr) *wide = result;
    return code;
  }
  int Config(const std::string& setting, std::string* answer = nullptr) {
    return Do(api.desc->configMethod, {handler_calls::Text(setting)}, answer);
  }
  std::string LastError() {
    const char* t = api.getLastError(h);
    return t != nullptr ? t : "(null)";
  }
  int LastCode() { return api.getLastErrorCode(h); }
  // The number of a method of the component, -1 when it has none.
  int MethodNumber(const char* name, int arguments = 0) const {
    for (const MemberDescription& m : api.desc->methods) {
      if (std::strcmp(m.name, name) == 0 && m.arguments == arguments) return m.number;
    }
    return -1;
  }
};

// ---- Scripted loopback peers (threads of the case's process) ----------------

// Bounded, buffered reads and writes on one socket; every wait gives up
// after a few seconds or when the peer is told to stop.
class Conn {
 public:
  Conn(int fd, const std::atomic<bool>* stop) : fd_(fd), stop_(stop) {}
  ~Conn() { Close(); }
  Conn(const Conn&) = delete;
  Conn& operator=(const Conn&) = delete;

  int fd() const { return fd_; }
  // The other side closed, or the case stops its peers.
  bool Ended() const { return closed_ || *stop_; }
  bool Send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size() && fd_ >= 0) {
      const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        if (!WaitFor(POLLOUT)) return false;
        continue;
      }
      return false;
    }
    return done == bytes.size();
  }
  // Reads until marker has arrived; the bytes up to and with it in *out.
  bool ReadUntil(const std::string& marker, std::string* out = nullptr) {
    for (;;) {
      const std::size_t at = buffer_.find(marker);
      if (at != std::string::npos) {
        if (out != nullptr) *out = buffer_.substr(0, at + marker.size());
        buffer_.erase(0, at + marker.size());
        return true;
      }
      if (!Fill()) return false;
    }
  }
  bool ReadExactly(std::size_t n, std::string* out = nullptr) {
    while (buffer_.size() < n) {
      if (!Fill()) return false;
    }
    if (out != nullptr) *out = buffer_.substr(0, n);
    buffer_.erase(0, n);
    return true;
  }
  std::string ReadLine() {
    std::string line;
    if (!ReadUntil("\n", &line)) return "";
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
  }
  // Whatever arrives within millis (or until the peer closes).
  std::string ReadSome(int millis) {
    if (buffer_.empty()) Fill(millis);
    std::string out;
    out.swap(buffer_);
    return out;
  }
  // One HTTP request: head and Content-Length body (or chunked body).
  std::string ReadHttpRequest() {
    std::string head;
    if (!ReadUntil("\r\n\r\n", &head)) return "";
    std::string lower = head;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t cl = lower.find("\r\ncontent-length:");
    if (cl != std::string::npos) {
      const std::size_t n = std::strtoul(lower.c_str() + cl + 17, nullptr, 10);
      std::string body;
      if (!ReadExactly(n, &body)) return "";
      return head + body;
    }
    if (lower.find("transfer-encoding: chunked") != std::string::npos) {
      std::string body;
      for (;;) {
        const std::string size = ReadLine();
        const std::size_t n = std::strtoul(size.c_str(), nullptr, 16);
        std::string chunk;
        if (!ReadExactly(n + 2, &chunk)) return "";
        body += chunk.substr(0, n);
        if (n == 0) break;
      }
      return head + body;
    }
    return head;
  }
  // Waits up to millis for the other side to close (or send more).
  void AwaitClose(int millis = 1000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
    char scratch[4096];
    while (fd_ >= 0 && std::chrono::steady_clock::now() < end && !*stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      if (::recv(fd_, scratch, sizeof scratch, 0) <= 0) return;
    }
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  bool WaitFor(short events, int millis = 3000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
    while (!*stop_ && std::chrono::steady_clock::now() < end) {
      pollfd p{fd_, events, 0};
      const int r = ::poll(&p, 1, 20);
      if (r > 0) return true;
      if (r < 0 && errno != EINTR) return false;
    }
    return false;
  }
  bool Fill(int millis = 3000) {
    if (fd_ < 0 || !WaitFor(POLLIN, millis)) return false;
    char chunk[16384];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

  int fd_;
  const std::atomic<bool>* stop_;
  std::string buffer_;
  bool closed_ = false;
};

inline sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  return a;
}

// A thread of the case that serves a peer's side until its script ends or
// the case stops it.
class Peer {
 public:
  virtual ~Peer() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int port() const { return port_; }

 protected:
  std::atomic<bool> stop_{false};
  std::thread thread_;
  int fd_ = -1;
  int port_ = 0;
};

// Listens on 127.0.0.1 and runs the script on each connection it accepts,
// one after the other, up to connections of them.
class TcpPeer : public Peer {
 public:
  explicit TcpPeer(std::function<void(Conn&)> script, int connections = 8) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a = Loopback(0);
    socklen_t n = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
      return;
    }
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this, script, connections] {
      for (int i = 0; i < connections && !stop_; ++i) {
        int c = -1;
        while (!stop_ && c < 0) {
          pollfd p{fd_, POLLIN, 0};
          if (::poll(&p, 1, 20) > 0) c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        }
        if (c < 0) return;
        Conn conn(c, &stop_);
        script(conn);
      }
    });
  }
};

// Connects to a server of the case on 127.0.0.1 (waiting up to 3 s for it
// to listen) and runs the script on the connection.
class TcpClientPeer : public Peer {
 public:
  TcpClientPeer(int port, std::function<void(Conn&)> script) {
    port_ = port;
    thread_ = std::thread([this, port, script] {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
      while (!stop_ && std::chrono::steady_clock::now() < end) {
        const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = Loopback(port);
        if (::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
          Conn conn(c, &stop_);
          script(conn);
          done = true;
          return;
        }
        ::close(c);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      done = true;
    });
  }
  std::atomic<bool> done{false};
};

// A UDP socket on 127.0.0.1 whose script receives and answers datagrams.
class UdpPeer : public Peer {
 public:
  struct Datagram {
    std::string bytes;
    sockaddr_in from{};
  };
  class Socket {
   public:
    Socket(int fd, const std::atomic<bool>* stop) : fd_(fd), stop_(stop) {}
    bool Receive(Datagram* d, int millis = 3000) {
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
      while (!*stop_ && std::chrono::steady_clock::now() < end) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        char buffer[65536];
        socklen_t n = sizeof d->from;
        const ssize_t r = ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&d->from), &n);
        if (r < 0) return false;
        d->bytes.assign(buffer, static_cast<std::size_t>(r));
        return true;
      }
      return false;
    }
    bool SendTo(const std::string& bytes, const sockaddr_in& to) {
      return ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
             static_cast<ssize_t>(bytes.size());
    }
    int fd() const { return fd_; }

   private:
    int fd_;
    const std::atomic<bool>* stop_;
  };
  explicit UdpPeer(std::function<void(Socket&)> script, int port = 0) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(port);
    socklen_t n = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
      return;
    }
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this, script] {
      Socket s(fd_, &stop_);
      script(s);
    });
  }
};

// What a peer thread received, for the case's checks.
class Inbox {
 public:
  void Add(const std::string& text) {
    std::lock_guard<std::mutex> hold(lock_);
    text_ += text;
  }
  std::string Text() {
    std::lock_guard<std::mutex> hold(lock_);
    return text_;
  }

 private:
  std::mutex lock_;
  std::string text_;
};

// A free port of 127.0.0.1 for a server of the case (TCP, UDP when udp).
inline int FreePort(bool udp = false) {
  const int fd = ::socket(AF_INET, (udp ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0);
  sockaddr_in a = Loopback(0);
  socklen_t n = sizeof a;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0) {
    port = ntohs(a.sin_port);
  }
  ::close(fd);
  return port;
}

// An HTTP/1.1 answer with Content-Length (extra: more header lines, each
// ending in CR LF).
inline std::string HttpAnswer(const std::string& body, const std::string& type = "text/plain",
                              const std::string& extra = "", const std::string& status = "200 OK") {
  return "HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n" + extra + "\r\n" + body;
}

// Serves each request of a connection with answer(request) and closes.
inline std::unique_ptr<TcpPeer> HttpPeer(std::function<std::string(const std::string&)> answer,
                                         int connections = 8) {
  return std::make_unique<TcpPeer>(
      [answer](Conn& c) {
        const std::string request = c.ReadHttpRequest();
        if (request.empty()) return;
        c.Send(answer(request));
        c.AwaitClose(200);
      },
      connections);
}

inline std::string ReadFile(const std::string& path) {
  std::string out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
  std::fclose(f);
  return out;
}

// A file of the test data (tests/data).
inline std::string TestData(const std::string& name) { return ReadFile(std::string(VELQUOR_TEST_DATA) + "/" + name); }

inline std::string Base64(const std::string& bytes, std::size_t lineLength = 0) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t line = 0;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<uint8_t>(bytes[i + 2]);
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[v & 63] : '=';
    if (lineLength != 0 && (line += 4) >= lineLength && i + 3 < bytes.size()) {
      out += "\n";
      line = 0;
    }
  }
  return out;
}

// ---- One case -------------------------------------------------------------------

enum class Action { kNone, kDestroy, kReset, kInterrupt, kNested, kGetAll, kSetAll };

inline const char* ActionName(Action a) {
  switch (a) {
    case Action::kNone: return "none";
    case Action::kDestroy: return "Destroy";
    case Action::kReset: return "Reset";
    case Action::kInterrupt: return "Interrupt";
    case Action::kNested: return "nested call";
    case Action::kGetAll: return "Get of every property";
    case Action::kSetAll: return "Set of every writable property";
  }
  return "?";
}

struct Case;

struct Scenario {
  const char* component;
  // Starts the peers and prepares the object; a text says why the scenario
  // cannot run here (the case is then skipped).
  std::function<std::string(Case&)> setup;
  // The outer call (or the calls of a server's wait loop); its result.
  std::function<int(Case&)> run;
  // "" when the outer call's result is whole, else what is missing.
  std::function<std::string(Case&)> whole;
  // The main action of the object, called again from inside an event.
  std::function<int(Case&)> nested;
  // The nested call may run (it is not an action of its own that the
  // running one would meet): it must leave the outer result whole.
  bool nestedMayRun = false;
  // Reset from an event is refused with this code (the component's own
  // rule) instead of being deferred; 0: deferred.
  int resetRefusedWith = 0;
  // Events (by number) whose first occurrence is not taken as a case: an
  // event the scenario raises only now and then (timing).
  std::vector<int> notEveryTime = {};
  int limitSeconds = 20;
  // "" when the object reads as reset (a Reset from a handler ran once the
  // outer call had returned), else what still reads as before.
  std::function<std::string(Case&)> resetShows = nullptr;
};

struct Case {
  const Scenario* scenario = nullptr;
  Object obj;
  std::vector<std::unique_ptr<Peer>> peers;
  std::map<std::string, std::string> notes;  // what setup tells run and whole
  int target = -1;                            // the event whose first occurrence acts
  Action action = Action::kNone;
  bool fired = false;
  bool destroyed = false;
  int eventsAfterDestroy = 0;
  int actionCode = 0;  // the code of the call made from the handler
  std::string actionStep;
  std::vector<int> firstSeen;
  std::vector<bool> seen;
  std::vector<void*> eventArgs;  // the arguments of the event that acted
  int progressFd = -1;
  std::function<int(Case&, int, int, void**, int*)> onEvent;  // a scenario's own answer to events
  std::vector<std::string> files;  // removed when the case ends

  // A file of the case's own with these bytes; its path.
  std::string File(const std::string& name, const std::string& bytes) {
    const std::string path = "/tmp/vq_handler_calls_" + std::to_string(::getpid()) + "_" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f != nullptr) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    files.push_back(path);
    return path;
  }
  // A path of the case's own for a file the object writes.
  std::string Path(const std::string& name) {
    const std::string path = "/tmp/vq_handler_calls_" + std::to_string(::getpid()) + "_" + name;
    files.push_back(path);
    return path;
  }
  ~Case() {
    for (const std::string& f : files) std::remove(f.c_str());
  }

  void Step(const std::string& text) {
    actionStep = text;
    if (std::getenv("VELQUOR_HANDLER_CALLS_ONLY") != nullptr) {
      static const auto start = std::chrono::steady_clock::now();
      std::fprintf(stderr, "%8.3f %s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                   text.c_str());
    }
    if (progressFd >= 0) {
      const std::string line = "step: " + text + "\n";
      (void)!::write(progressFd, line.data(), line.size());
    }
  }
  TcpPeer* AddPeer(std::unique_ptr<TcpPeer> p) {
    TcpPeer* raw = p.get();
    peers.push_back(std::move(p));
    return raw;
  }
  template <class P>
  P* Add(std::unique_ptr<P> p) {
    P* raw = p.get();
    peers.push_back(std::move(p));
    return raw;
  }
  void StopPeers() {
    for (auto& p : peers) p->Stop();
  }
  // The requests the case's peers received.
  std::shared_ptr<Inbox> inbox = std::make_shared<Inbox>();
  // How many times the event came.
  int Count(int id) const { return counts.count(id) != 0 ? counts.at(id) : 0; }
  std::map<int, int> counts;
};

// Calls step (a DoEvents) until done(), the object's Destroy or a limit;
// the first nonzero result ends it.
inline int WaitLoop(Case& c, const std::function<int()>& step, const std::function<bool()>& done, int seconds = 5) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!c.destroyed && !done() && std::chrono::steady_clock::now() < end) {
    if (const int rc = step(); rc != 0) return rc;
  }
  return 0;
}

// An event's byte argument.
inline std::string Bytes(void* p, int length) {
  return std::string(static_cast<const char*>(p), static_cast<std::size_t>(length));
}

// Every property read; every writable one written back with what it reads.
// A read ends with a CheckIndex past the end of each collection, which
// fails (some components leave its text, code 0) under a call that is to
// end without a failure text.
inline void GetEveryProperty(Case& c, bool writeBack) {
  const ComponentDescription& d = *c.obj.api.desc;
  for (const PropertyDescription& p : d.properties) {
    if (p.kind == 'p') continue;
    if (writeBack && !p.writable) continue;
    const bool hasIndex = !p.indexed || c.obj.api.checkIndex(c.obj.h, p.number, 0) == 0;
    if (!hasIndex) continue;
    c.Step(std::string(writeBack ? "set " : "get ") + p.name);
    int length = 0;
    int64_t wide = 0;
    void* r = c.obj.api.get(c.obj.h, p.number, 0, &length, &wide);
    if (c.destroyed || !writeBack) continue;
    switch (p.kind) {
      case 's': {
        const std::string text = r != nullptr ? static_cast<const char*>(r) : "";
        c.obj.api.set(c.obj.h, p.number, 0, text.c_str(), 0);
        break;
      }
      case 'b': {
        const std::string bytes = r != nullptr ? std::string(static_cast<const char*>(r), static_cast<std::size_t>(length)) : "";
        c.obj.api.set(c.obj.h, p.number, 0, bytes.data(), static_cast<int>(bytes.size()));
        break;
      }
      case 'l': c.obj.api.set(c.obj.h, p.number, 0, &wide, 0); break;
      default: c.obj.api.set(c.obj.h, p.number, 0, r, 0); break;
    }
  }
  for (const PropertyDescription& p : d.properties) {
    if (writeBack || c.destroyed || !p.indexed) continue;
    c.Step(std::string("check an index past the end of ") + p.name);
    c.obj.api.checkIndex(c.obj.h, p.number, 1 << 20);
  }
}

inline int Sink(void* context, int id, int argc, void** argv, int* lens) {
  Case& c = *static_cast<Case*>(context);
  if (id < 1 || id >= 500) return 0;  // stream callbacks and host hooks
  if (c.destroyed) {
    ++c.eventsAfterDestroy;
    return 0;
  }
  if (static_cast<std::size_t>(id) >= c.seen.size()) c.seen.resize(static_cast<std::size_t>(id) + 1, false);
  ++c.counts[id];
  if (!c.seen[static_cast<std::size_t>(id)]) {
    c.seen[static_cast<std::size_t>(id)] = true;
    c.firstSeen.push_back(id);
  }
  if (c.onEvent) {
    const int r = c.onEvent(c, id, argc, argv, lens);
    if (r != 0) return r;
  }
  if (c.fired || id != c.target) return 0;
  c.fired = true;
  c.eventArgs.assign(argv, argv + argc);
  switch (c.action) {
    case Action::kNone: break;
    case Action::kDestroy:
      c.Step("Destroy");
      c.destroyed = true;
      c.actionCode = c.obj.api.destroy(c.obj.h);
      break;
    case Action::kReset:
      c.Step("Reset");
      c.actionCode = c.obj.Do(c.obj.MethodNumber("Reset"));
      break;
    case Action::kInterrupt:
      c.Step("Interrupt");
      c.actionCode = c.obj.Do(c.obj.MethodNumber("Interrupt"));
      break;
    case Action::kNested:
      c.Step("nested call");
      c.actionCode = c.scenario->nested(c);
      break;
    case Action::kGetAll: GetEveryProperty(c, false); break;
    case Action::kSetAll: GetEveryProperty(c, true); break;
  }
  c.Step("handler returned");
  return 0;
}

// The sockets this process holds open (the case's peers excluded once stopped).
inline int OpenSockets() {
  int n = 0;
  DIR* d = ::opendir("/proc/self/fd");
  if (d == nullptr) return -1;
  while (dirent* e = ::readdir(d)) {
    char link[64] = {};
    const std::string path = std::string("/proc/self/fd/") + e->d_name;
    if (::readlink(path.c_str(), link, sizeof link - 1) > 0 && std::strncmp(link, "socket:", 7) == 0) ++n;
  }
  ::closedir(d);
  return n;
}

// Runs one case in this (child) process; the verdict line for the parent.
inline std::string RunCase(const Scenario& s, int target, Action action, int progressFd) {
  const int socketsBefore = OpenSockets();
  std::string verdict;
  {
    Case c;
    c.scenario = &s;
    c.target = target;
    c.action = action;
    c.progressFd = progressFd;
    c.obj.api = ApiOf(s.component);
    c.obj.destroyed = &c.destroyed;
    c.obj.h = c.obj.api.create(&Sink, &c, 0);
    if (c.obj.h == nullptr) return "fail: Create answered NULL";
    c.Step("setup");
    const std::string skip = s.setup(c);
    if (!skip.empty()) {
      c.obj.api.destroy(c.obj.h);
      c.StopPeers();
      return "skip: " + skip;
    }
    c.Step("outer call");
    const int outer = s.run(c);
    c.Step("after the outer call");
    std::string fault;
    auto fail = [&](const std::string& why) {
      if (fault.empty()) fault = why;
    };
    if (action == Action::kNone) {
      if (outer != 0) fail("the scenario's own run failed with " + std::to_string(outer) + " " + c.obj.LastError());
    } else if (!c.fired) {
      fail("the event was not raised in this run");
    }
    const std::string code = std::to_string(outer);
    if (c.destroyed) {
      if (c.eventsAfterDestroy != 0) fail(std::to_string(c.eventsAfterDestroy) + " events after Destroy");
    } else if (c.fired || action == Action::kNone) {
      const bool resetRefused = action == Action::kReset && s.resetRefusedWith != 0;
      const bool interrupted = (action == Action::kReset && !resetRefused) || action == Action::kInterrupt;
      if (interrupted) {
        if (c.actionCode != 0) fail(std::string(ActionName(action)) + " from the handler answered " + std::to_string(c.actionCode));
        if (outer != 301) fail("the outer call ended with " + code + " (\"" + c.obj.LastError() + "\"), not 301");
        if (outer == 301 && c.obj.LastError() != "Interrupted.") fail("301 with the text \"" + c.obj.LastError() + "\"");
        if (action == Action::kReset && s.resetShows) {
          const std::string kept = s.resetShows(c);
          if (!kept.empty()) fail("the Reset did not follow the call: " + kept);
        }
      } else {
        if (resetRefused && c.actionCode != s.resetRefusedWith) {
          fail("Reset from the handler answered " + std::to_string(c.actionCode) + ", not " + std::to_string(s.resetRefusedWith));
        }
        if (action == Action::kNested && !s.nestedMayRun && c.actionCode == 0) fail("the nested call was not refused");
        if (outer != 0) {
          fail("the outer call failed with " + code + " \"" + c.obj.LastError() + "\"");
        } else {
          const std::string missing = s.whole(c);
          if (!missing.empty()) fail("the outer call returned 0 without its whole result: " + missing);
          if (c.obj.LastCode() != 0 || c.obj.LastError() != "") {
            fail("0 with the last error " + std::to_string(c.obj.LastCode()) + " \"" + c.obj.LastError() + "\"");
          }
        }
      }
    }
    if (!c.destroyed) {
      c.Step("Destroy after the case");
      c.obj.api.destroy(c.obj.h);
    }
    c.Step("peers stop");
    c.StopPeers();
    if (action == Action::kNone) {
      std::string events = "events:";
      for (int id : c.firstSeen) events += " " + std::to_string(id);
      verdict = events + "\n";
    }
    if (c.fired && !c.destroyed) verdict += "code: " + std::to_string(c.actionCode) + "\n";
    verdict += fault.empty() ? "ok" : "fail: " + fault;
  }
  const int socketsAfter = OpenSockets();
  if (socketsAfter > socketsBefore && verdict.find("fail:") == std::string::npos) {
    verdict = "fail: " + std::to_string(socketsAfter - socketsBefore) + " socket(s) left open";
  }
  if (__lsan_do_recoverable_leak_check != nullptr && __lsan_do_recoverable_leak_check() != 0 &&
      verdict.find("fail:") == std::string::npos) {
    verdict = "fail: leak report";
  }
  return verdict;
}

// ---- The parent: children side by side -------------------------------------------

struct Outcome {
  int target;
  Action action;
  std::string verdict;  // the child's last line, or what went wrong with it
  std::string events;   // discovery: the events seen
  std::string lastStep;
  std::string report;   // a sanitizer's words, when any
  double seconds = 0;   // how long the child ran
  int code = 0;         // what the call from the handler answered
};

class ChildRunner {
 public:
  explicit ChildRunner(const Scenario& s) : s_(s) {}

  void Add(int target, Action action) { queue_.push_back({target, action}); }

  std::vector<Outcome> RunAll(int parallel) {
    std::vector<Outcome> done;
    std::size_t next = 0;
    std::vector<Running> running;
    while (next < queue_.size() || !running.empty()) {
      while (next < queue_.size() && static_cast<int>(running.size()) < parallel) running.push_back(Start(queue_[next++]));
      std::vector<pollfd> fds;
      for (const Running& r : running) fds.push_back({r.pipe, POLLIN, 0});
      ::poll(fds.data(), fds.size(), 20);
      for (std::size_t i = 0; i < running.size();) {
        Running& r = running[i];
        bool finished = false;
        if ((fds[i].revents & (POLLIN | POLLHUP)) != 0) {
          char buffer[4096];
          const ssize_t n = ::read(r.pipe, buffer, sizeof buffer);
          if (n > 0) {
            r.output.append(buffer, static_cast<std::size_t>(n));
          } else {
            finished = true;
          }
        }
        const bool late = std::chrono::steady_clock::now() - r.start > std::chrono::seconds(s_.limitSeconds);
        if (late && !finished) {
          ::kill(r.pid, SIGKILL);
          r.hung = true;
          finished = true;
        }
        if (!finished) {
          ++i;
          continue;
        }
        done.push_back(Finish(r));
        running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
        fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
    return done;
  }

 private:
  struct Queued {
    int target;
    Action action;
  };
  struct Running {
    Queued q;
    pid_t pid;
    int pipe;
    int log;
    std::string output;
    std::chrono::steady_clock::time_point start;
    bool hung = false;
  };

  Running Start(Queued q) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) std::abort();
    char path[] = "/tmp/vq_handler_calls.XXXXXX";
    const int log = ::mkstemp(path);
    ::unlink(path);
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      ::dup2(log, 1);
      ::dup2(log, 2);
      const std::string verdict = RunCase(s_, q.target, q.action, fds[1]) + "\n";
      (void)!::write(fds[1], verdict.data(), verdict.size());
      ::_exit(0);
    }
    ::close(fds[1]);
    return Running{q, pid, fds[0], log, "", std::chrono::steady_clock::now()};
  }

  Outcome Finish(Running& r) {
    ::close(r.pipe);
    int status = 0;
    ::waitpid(r.pid, &status, 0);
    Outcome o{r.q.target, r.q.action, "", "", "", "",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - r.start).count(), 0};
    std::string verdict;
    for (std::size_t at = 0; at < r.output.size();) {
      std::size_t end = r.output.find('\n', at);
      if (end == std::string::npos) end = r.output.size();
      const std::string line = r.output.substr(at, end - at);
      if (line.rfind("step: ", 0) == 0) {
        o.lastStep = line.substr(6);
      } else if (line.rfind("events:", 0) == 0) {
        o.events = line.substr(7);
      } else if (line.rfind("code: ", 0) == 0) {
        o.code = std::atoi(line.c_str() + 6);
      } else if (!line.empty()) {
        verdict = line;
      }
      at = end + 1;
    }
    std::string log;
    ::lseek(r.log, 0, SEEK_SET);
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(r.log, buffer, sizeof buffer)) > 0 && log.size() < 20000) log.append(buffer, static_cast<std::size_t>(n));
    ::close(r.log);
    const bool sanitizer = log.find("Sanitizer") != std::string::npos || log.find("runtime error") != std::string::npos;
    if (sanitizer || std::getenv("VELQUOR_HANDLER_CALLS_ONLY") != nullptr) o.report = log.substr(0, 3000);
    if (r.hung) {
      o.verdict = "fail: hang (no end within " + std::to_string(s_.limitSeconds) + " s)";
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      o.verdict = WIFSIGNALED(status) ? "fail: crashed with signal " + std::to_string(WTERMSIG(status))
                                      : "fail: exit status " + std::to_string(WEXITSTATUS(status));
    } else if (verdict.empty()) {
      o.verdict = "fail: no verdict";
    } else {
      o.verdict = verdict;
    }
    if (sanitizer && o.verdict.rfind("fail", 0) != 0) o.verdict = "fail: sanitizer report";
    return o;
  }

  const Scenario& s_;
  std::vector<Queued> queue_;
};

inline int Parallel() {
  const char* text = std::getenv("VELQUOR_HANDLER_CALLS_PARALLEL");
  const int n = text != nullptr ? std::atoi(text) : 4;
  return n > 0 ? n : 4;
}

// The name of an event of the component.
inline std::string EventName(const ComponentDescription& d, int id) {
  for (const EventInfo& e : d.events) {
    if (e.id == id) return e.name;
  }
  return "event " + std::to_string(id);
}

// The whole matrix of one scenario: a run without calls finds the events,
// then every (event, call) case runs in a child of its own.
inline void RunMatrix(const Scenario& s) {
  const Api api = ApiOf(s.component);
  ASSERT_NE(api.desc, nullptr) << s.component;
  ChildRunner discovery(s);
  discovery.Add(-1, Action::kNone);
  const Outcome plain = discovery.RunAll(1)[0];
  if (plain.verdict.rfind("skip: ", 0) == 0) GTEST_SKIP() << plain.verdict.substr(6);
  ASSERT_EQ(plain.verdict, "ok") << "the scenario itself (last step: " << plain.lastStep << ")\n" << plain.report;
  std::vector<int> events;
  {
    std::string list = plain.events;
    for (char* p = list.data(); *p != 0;) {
      char* end = nullptr;
      const long id = std::strtol(p, &end, 10);
      if (end == p) break;
      bool sometimes = false;
      for (int n : s.notEveryTime) sometimes = sometimes || n == id;
      if (!sometimes) events.push_back(static_cast<int>(id));
      p = end;
    }
  }
  ASSERT_FALSE(events.empty()) << "the scenario raised no event";
  bool hasReset = false, hasInterrupt = false;
  for (const MemberDescription& m : api.desc->methods) {
    hasReset = hasReset || (std::strcmp(m.name, "Reset") == 0 && m.arguments == 0);
    hasInterrupt = hasInterrupt || (std::strcmp(m.name, "Interrupt") == 0 && m.arguments == 0);
  }
  ChildRunner runner(s);
  // VELQUOR_HANDLER_CALLS_ONLY="<call>/<event>" runs that one case (while a
  // fault is looked into).
  const char* only = std::getenv("VELQUOR_HANDLER_CALLS_ONLY");
  for (int id : events) {
    for (Action a : {Action::kDestroy, Action::kReset, Action::kInterrupt, Action::kNested, Action::kGetAll,
                     Action::kSetAll}) {
      if ((a == Action::kReset && !hasReset) || (a == Action::kInterrupt && !hasInterrupt)) continue;
      if (a == Action::kNested && !s.nested) continue;
      if (only != nullptr && std::string(only) != std::string(ActionName(a)) + "/" + EventName(*api.desc, id)) continue;
      runner.Add(id, a);
    }
  }
  const std::vector<Outcome> outcomes = runner.RunAll(Parallel());
  int failures = 0;
  const bool times = std::getenv("VELQUOR_HANDLER_CALLS_TIMES") != nullptr;
  for (const Outcome& o : outcomes) {
    if (times) std::printf("  %6.2f s  %s from %s\n", o.seconds, ActionName(o.action), EventName(*api.desc, o.target).c_str());
    if (o.verdict == "ok" && only == nullptr) continue;
    ++failures;
    ADD_FAILURE() << s.component << ", " << ActionName(o.action) << " from " << EventName(*api.desc, o.target)
                  << ": " << o.verdict << " (last step: " << o.lastStep << ")" << (o.report.empty() ? "" : "\n")
                  << o.report;
  }
  // What the nested call and Reset answered, for the record.
  std::map<int, int> nestedCodes, resetCodes;
  for (const Outcome& o : outcomes) {
    if (o.action == Action::kNested) ++nestedCodes[o.code];
    if (o.action == Action::kReset) ++resetCodes[o.code];
  }
  auto list = [](const std::map<int, int>& codes) {
    std::string text;
    for (const auto& [code, n] : codes) text += (text.empty() ? "" : ", ") + std::to_string(code) + " x" + std::to_string(n);
    return text.empty() ? std::string("-") : text;
  };
  std::printf("[ handler calls ] %s: %zu event kinds, %zu cases, %d failed; nested call answered %s; Reset %s\n",
              s.component, events.size(), outcomes.size(), failures, list(nestedCodes).c_str(), list(resetCodes).c_str());
}

}  // namespace velquor::handler_calls

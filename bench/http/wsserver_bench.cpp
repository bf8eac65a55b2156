// Echo of 1 KB and 1 MB binary WebSocket messages on loopback: the library's
// WebSocket server against two Boost.Beast echo servers, all driven by the
// same client in this process:
// - async: Beast's asynchronous server, one thread running an io_context
//   that serves every connection (the design of ours: one event loop);
// - sync: Beast's synchronous server, a thread blocked in each connection's
//   read (two system calls an echo, where an event loop adds its wait).
// The client opens one connection, sends a masked message, reads the whole
// echo, and repeats; no compression is offered. Rates are messages echoed
// per second; ours and a peer are measured back to back in rounds, each
// taking the lead in every other round, and the median of the rounds'
// ratios is printed as ours/peer.
// Beside them, 100,000 echoes of a 64-byte message against node's `ws`
// echo server (Debian's node-ws), ours with its default settings: through
// the C interface (a fresh WSServer whose DataIn handler sends the message
// back) and, as the inner path, the engine itself.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/throw_exception.hpp>

#include "bench_ratio.h"
#include "http/wsserver/ws_server_engine.h"
#include "velquor/http/wsserver.h"

// The library builds without exceptions, so Boost's throw points end here.
namespace boost {
void throw_exception(const std::exception&) { std::abort(); }
void throw_exception(const std::exception&, const boost::source_location&) { std::abort(); }
}  // namespace boost

namespace {

constexpr int kRounds = 5;

class EchoServer : public velquor::WebSocketServerEngine {
 public:
  int FireWsDataIn(int id, int, const char* data, int length, bool, bool) override {
    return Send(id, data, length);
  }
};

// ---- The client ------------------------------------------------------------------

bool SendAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    const ssize_t n = send(fd, data, length, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

bool ReadExactly(int fd, char* out, size_t length) {
  while (length > 0) {
    const ssize_t n = recv(fd, out, length, 0);
    if (n <= 0) return false;
    out += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int i = 0; i < 200; ++i) {
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0) {
      const int one = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
      return fd;
    }
    usleep(10000);
  }
  close(fd);
  return -1;
}

// The handshake, then `count` echoes of a message of `size` bytes; the
// seconds they took, or -1.
double RunClient(int port, size_t size, int count) {
  const int fd = Connect(port);
  if (fd < 0) return -1;
  const std::string request =
      "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Key: MDEyMzQ1Njc4OWFiY2RlZg==\r\nSec-WebSocket-Version: 13\r\n\r\n";
  SendAll(fd, request.data(), request.size());
  std::string head;
  char c = 0;
  while (head.find("\r\n\r\n") == std::string::npos && recv(fd, &c, 1, 0) == 1) head += c;
  if (head.find(" 101 ") == std::string::npos) {
    close(fd);
    return -1;
  }
  std::string payload(size, 'x');
  for (size_t i = 0; i < size; ++i) payload[i] = static_cast<char>(i * 31);
  std::string frame;
  frame += static_cast<char>(0x82);
  if (size < 126) {
    frame += static_cast<char>(0x80 | size);
  } else if (size < 65536) {
    frame += static_cast<char>(0x80 | 126);
    frame += static_cast<char>(size >> 8);
    frame += static_cast<char>(size);
  } else {
    frame += static_cast<char>(0x80 | 127);
    for (int i = 7; i >= 0; --i) frame += static_cast<char>(static_cast<uint64_t>(size) >> (8 * i));
  }
  const char key[4] = {0x11, 0x22, 0x33, 0x44};
  frame.append(key, 4);
  for (size_t i = 0; i < size; ++i) frame += static_cast<char>(payload[i] ^ key[i % 4]);
  std::vector<char> in(size + 16);
  const auto start = std::chrono::steady_clock::now();
  for (int n = 0; n < count; ++n) {
    if (!SendAll(fd, frame.data(), frame.size())) return -1;
    // The echo, in as many frames as the server cut it into.
    size_t got = 0;
    bool fin = false;
    while (!fin) {
      unsigned char h[10];
      if (!ReadExactly(fd, reinterpret_cast<char*>(h), 2)) return -1;
      fin = (h[0] & 0x80) != 0;
      uint64_t length = h[1] & 0x7F;
      if (length == 126) {
        if (!ReadExactly(fd, reinterpret_cast<char*>(h + 2), 2)) return -1;
        length = (static_cast<uint64_t>(h[2]) << 8) | h[3];
      } else if (length == 127) {
        if (!ReadExactly(fd, reinterpret_cast<char*>(h + 2), 8)) return -1;
        length = 0;
        for (int i = 2; i < 10; ++i) length = (length << 8) | h[i];
      }
      if (got + length > in.size()) return -1;
      if (!ReadExactly(fd, in.data() + got, length)) return -1;
      got += length;
    }
    if (got != size || std::memcmp(in.data(), payload.data(), size) != 0) return -1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const char closeFrame[] = {static_cast<char>(0x88), static_cast<char>(0x82), 0, 0, 0, 0, 0x03, static_cast<char>(0xE8)};
  SendAll(fd, closeFrame, sizeof(closeFrame));
  close(fd);
  return seconds;
}

// ---- The two servers -------------------------------------------------------------

// The client against a server of ours on `port`, whose loop turns (one
// `step` at a time) in this thread while the client runs in another.
double ServeWhileClientRuns(int port, size_t size, int count, const std::function<void()>& step) {
  std::atomic<bool> done{false};
  double seconds = -1;
  std::thread client([&] {
    seconds = RunClient(port, size, count);
    done = true;
  });
  while (!done) step();
  client.join();
  return seconds;
}

// Our server listening on loopback, its loop turning while the client runs.
double RunOurs(EchoServer& server, size_t size, int count) {
  server.SetLocalHost("127.0.0.1");
  if (server.SetListening(true) != 0) return -1;
  return ServeWhileClientRuns(server.GetLocalPort(), size, count, [&] { server.DoEvents(); });
}

double MeasureOurs(size_t size, int count) {
  EchoServer server;
  server.Reset();
  server.DefaultTimeout = 10;
  // The system's own socket buffer sizes (with their autotuning), as Beast.
  server.InBufferSize = 0;
  server.OutBufferSize = 0;
  // Reads of 64 KB rather than the 2 KB line buffer (line mode is off).
  server.MaxLineLength = 65536;
  // As the Beast server below: no Nagle delay on the connections.
  server.TcpNoDelay = true;
  return RunOurs(server, size, count);
}

// One echo session of Beast's asynchronous server: read a message, write it
// back, read the next.
class AsyncSession : public std::enable_shared_from_this<AsyncSession> {
 public:
  explicit AsyncSession(boost::asio::ip::tcp::socket socket) : ws_(std::move(socket)) {}

  void Start() {
    ws_.read_message_max(64 << 20);
    ws_.async_accept([self = shared_from_this()](boost::beast::error_code ec) {
      if (!ec) self->Read();
    });
  }

 private:
  void Read() {
    ws_.async_read(buffer_, [self = shared_from_this()](boost::beast::error_code ec, size_t) {
      if (ec) return;
      self->ws_.binary(self->ws_.got_binary());
      self->ws_.async_write(self->buffer_.data(), [self](boost::beast::error_code ec, size_t) {
        if (ec) return;
        self->buffer_.consume(self->buffer_.size());
        self->Read();
      });
    });
  }

  boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws_;
  boost::beast::flat_buffer buffer_;
};

double MeasurePeerAsync(size_t size, int count) {
  namespace net = boost::asio;
  net::io_context io(1);
  net::ip::tcp::acceptor acceptor(io, {net::ip::make_address("127.0.0.1"), 0});
  const int port = acceptor.local_endpoint().port();
  acceptor.async_accept([](boost::system::error_code ec, net::ip::tcp::socket socket) {
    if (ec) return;
    socket.set_option(net::ip::tcp::no_delay(true), ec);
    std::make_shared<AsyncSession>(std::move(socket))->Start();
  });
  std::thread server([&] { io.run(); });
  const double seconds = RunClient(port, size, count);
  server.join();
  return seconds;
}

double MeasurePeerSync(size_t size, int count) {
  namespace net = boost::asio;
  namespace websocket = boost::beast::websocket;
  net::io_context io;
  net::ip::tcp::acceptor acceptor(io, {net::ip::make_address("127.0.0.1"), 0});
  const int port = acceptor.local_endpoint().port();
  std::thread server([&] {
    boost::system::error_code ec;
    net::ip::tcp::socket socket(io);
    acceptor.accept(socket, ec);
    if (ec) return;
    socket.set_option(net::ip::tcp::no_delay(true), ec);
    websocket::stream<net::ip::tcp::socket> ws(std::move(socket));
    ws.read_message_max(64 << 20);
    ws.accept(ec);
    if (ec) return;
    boost::beast::flat_buffer buffer;
    for (;;) {
      ws.read(buffer, ec);
      if (ec) return;
      ws.binary(ws.got_binary());
      ws.write(buffer.data(), ec);
      if (ec) return;
      buffer.consume(buffer.size());
    }
  });
  const double seconds = RunClient(port, size, count);
  server.join();
  return seconds;
}

// The engine with its defaults, listening on loopback (the inner path of
// the component row below).
double MeasureOursDefaults(size_t size, int count) {
  EchoServer server;
  server.Reset();
  return RunOurs(server, size, count);
}

// Ours as a host of the C interface gets it: a fresh component with its
// defaults, the echo sent back from its DataIn event.
int EchoSink(void* context, int event, int, void** argv, int* lens) {
  if (event != VELQUOR_WSSERVER_EVENT_DATAIN) return 0;
  void* args[] = {argv[0], argv[2], nullptr};
  int argLens[] = {0, lens[2], 0};
  return Velquor_WSServer_Do(*static_cast<void**>(context), VELQUOR_WSSERVER_METHOD_SEND, 2, args, argLens, nullptr);
}

double MeasureOursComponent(size_t size, int count) {
  // The handle is the sink's context, so the variable is named first.
  void* server = nullptr;
  server = Velquor_WSServer_Create(EchoSink, &server, 0);
  Velquor_WSServer_Set(server, VELQUOR_WSSERVER_PROP_LOCALHOST, 0, "127.0.0.1", 0);
  void* args[1] = {nullptr};
  int lens[1] = {0};
  auto run = [&](int method) { return Velquor_WSServer_Do(server, method, 0, args, lens, nullptr); };
  double seconds = -1;
  if (run(VELQUOR_WSSERVER_METHOD_STARTLISTENING) == 0) {
    int length = 0;
    const int port = static_cast<int>(
        reinterpret_cast<intptr_t>(Velquor_WSServer_Get(server, VELQUOR_WSSERVER_PROP_LOCALPORT, 0, &length, nullptr)));
    seconds = ServeWhileClientRuns(port, size, count, [&] { run(VELQUOR_WSSERVER_METHOD_DOEVENTS); });
  }
  Velquor_WSServer_Destroy(server);
  return seconds;
}

// node's `ws` echo server, one process for the run (it ends with this one).
struct NodeServer {
  pid_t pid = -1;
  int port = 0;
  std::string script;
  NodeServer() {
    if (access("/usr/bin/node", X_OK) != 0 || access("/usr/share/nodejs/ws", R_OK) != 0) return;
    script = "/tmp/vqwsbench_" + std::to_string(getpid()) + ".js";
    std::ofstream(script) << "const WebSocket = require('/usr/share/nodejs/ws');\n"
                             "const wss = new WebSocket.Server({host: '127.0.0.1', port: 0, perMessageDeflate: false},"
                             " () => console.log('PORT ' + wss.address().port));\n"
                             "wss.on('connection', (ws) => ws.on('message', (m, b) => ws.send(m, {binary: b})));\n";
    int out[2];
    if (pipe(out) != 0) return;
    pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      dup2(out[1], 1);
      close(out[0]);
      execl("/usr/bin/node", "node", script.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    std::string line;
    char c = 0;
    while (line.find('\n') == std::string::npos && read(out[0], &c, 1) == 1) line += c;
    close(out[0]);
    if (line.rfind("PORT ", 0) == 0) port = std::atoi(line.c_str() + 5);
  }
  ~NodeServer() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    if (!script.empty()) unlink(script.c_str());
  }
};

NodeServer& TheNodeServer() {
  static NodeServer server;
  return server;
}

double MeasurePeerNode(size_t size, int count) {
  if (TheNodeServer().port <= 0) return -1;
  return RunClient(TheNodeServer().port, size, count);
}

}  // namespace

int main() {
  signal(SIGPIPE, SIG_IGN);
  struct Load {
    const char* name;
    size_t size;
    int count;
  };
  struct Peer {
    const char* name;
    double (*measure)(size_t, int);
    const char* label;
  };
  struct Pairing {
    Peer peer;
    double (*ours)(size_t, int);
    std::vector<Load> loads;
  };
  const Pairing pairings[] = {
      {Peer{"async", MeasurePeerAsync, "Boost.Beast async echo server, same client"}, MeasureOurs,
       {Load{"ws_echo_1KB", 1024, 20000}, Load{"ws_echo_1MB", 1 << 20, 200}}},
      {Peer{"sync", MeasurePeerSync, "Boost.Beast sync echo server, same client"}, MeasureOurs,
       {Load{"ws_echo_1KB", 1024, 20000}, Load{"ws_echo_1MB", 1 << 20, 200}}},
      {Peer{"node", MeasurePeerNode, "node ws echo server, same client"}, MeasureOursComponent,
       {Load{"ws_echo_64B_100k", 64, 100000}}},
      {Peer{"node", MeasurePeerNode, "node ws echo server, same client; ours the engine"}, MeasureOursDefaults,
       {Load{"ws_echo_64B_100k_engine", 64, 100000}}},
  };
  for (const Pairing& pairing : pairings) {
    const Peer& peer = pairing.peer;
    for (const Load& load : pairing.loads) {
      std::vector<double> ratios;
      for (int round = 0; round < kRounds; ++round) {
        // Whichever runs second may find the machine in another state
        // (caches, clock, the neighbours' load): the order alternates.
        double ours = 0, theirs = 0;
        if (round % 2 == 0) {
          ours = pairing.ours(load.size, load.count);
          theirs = peer.measure(load.size, load.count);
        } else {
          theirs = peer.measure(load.size, load.count);
          ours = pairing.ours(load.size, load.count);
        }
        std::printf("%s %s round %d: ours %.0f msg/s, peer %.0f msg/s\n", load.name, peer.name, round + 1,
                    ours > 0 ? load.count / ours : 0, theirs > 0 ? load.count / theirs : 0);
        if (ours > 0 && theirs > 0) ratios.push_back(theirs / ours);
      }
      if (ratios.empty()) continue;
      const std::string name = std::string(load.name) + "_" + peer.name;
      velquor::bench::PrintRatio(20, name.c_str(), velquor::bench::RatioOf(ratios), peer.label);
    }
  }
  return 0;
}

// The WebSocket client's send and receive throughput against a Boost.Beast
// client, both talking to the same Beast server on 127.0.0.1 (a thread of
// this run, one connection per client), for binary messages of 1 KiB and
// 1 MiB:
// - send: a batch of messages, then a text "done" that the server answers
//   with "ok" once it has read everything before it;
// - receive: a text "give <count> <size>" after which the server writes the
//   batch.
// Prints the ratio ours/peer of the median payload bytes per second.
// Component: the same send and receive through the WSClient component's C
// interface, a fresh object with its default settings per round (connect,
// the batch, disconnect), against a fresh Beast connection per round, in
// alternating rounds.
#include <benchmark/benchmark.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <sys/socket.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "http/websocket/websocket_client.h"
#include "velquor.h"

#include "bench_ratio.h"

namespace {

namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// About 16 MiB of payload per iteration.
int BatchCount(int size) { return size >= (1 << 20) ? 16 : 16384; }

void Serve(tcp::socket socket) {
  try {
    // Without it a message's short tail waits under Nagle for the client's
    // delayed ACK (40 ms), which measures the ACK timing, not the client.
    socket.set_option(tcp::no_delay(true));
    websocket::stream<tcp::socket> ws(std::move(socket));
    ws.auto_fragment(false);
    ws.read_message_max(64 << 20);
    ws.accept();
    beast::flat_buffer buffer;
    std::string payload;
    for (;;) {
      buffer.clear();
      ws.read(buffer);
      if (!ws.got_text()) continue;
      const std::string text = beast::buffers_to_string(buffer.data());
      if (text == "done") {
        ws.text(true);
        ws.write(net::buffer(std::string("ok")));
      } else if (text.rfind("give ", 0) == 0) {
        int count = 0, size = 0;
        std::sscanf(text.c_str() + 5, "%d %d", &count, &size);
        payload.assign(static_cast<size_t>(size), '\x07');
        ws.binary(true);
        for (int i = 0; i < count; ++i) ws.write(net::buffer(payload));
      }
    }
  } catch (...) {
    // The client went away.
  }
}

struct Server {
  net::io_context io;
  tcp::acceptor acceptor{io, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0)};
  std::thread thread;
  Server() {
    thread = std::thread([this] {
      for (;;) {
        beast::error_code ec;
        tcp::socket s(io);
        acceptor.accept(s, ec);
        if (ec) return;
        std::thread(Serve, std::move(s)).detach();
      }
    });
  }
  int Port() const { return acceptor.local_endpoint().port(); }
};

Server& TheServer() {
  static Server* server = new Server();
  return *server;
}

class Client : public velquor::WebSocketClient {
 public:
  int RaiseDataIn(int format, const char*, int length, int eom, int) override {
    if (format == velquor::kWsText && eom != 0) {
      ++texts;
    } else {
      bytes += length;
      if (eom != 0) ++messages;
    }
    return 0;
  }
  bool WaitFor(int64_t& counter, int64_t target) {
    StartDeadline();
    while (counter < target) {
      if (Wait(SelectWaitMillis, nullptr) == 0) return false;
    }
    return true;
  }
  int64_t bytes = 0, messages = 0, texts = 0;
};

std::unique_ptr<Client> Connect() {
  auto client = std::make_unique<Client>();
  client->Reset();
  client->SetTimeout(30, true);
  // The system's own socket buffer sizes (with their autotuning), as the
  // Beast client has them.
  client->InBufferSize = 0;
  client->OutBufferSize = 0;
  const std::string url = "ws://127.0.0.1:" + std::to_string(TheServer().Port()) + "/";
  if (client->ConnectTo(url.c_str()) != 0 || !client->IsOpen()) return nullptr;
  client->maxFrameSize = 0;  // one frame per message, as the Beast client writes
  return client;
}

void Ours_Send(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const int count = BatchCount(size);
  auto client = Connect();
  if (!client) return state.SkipWithError("no connection");
  const std::string payload(static_cast<size_t>(size), '\x07');
  client->dataFormat = velquor::kWsBinary;
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      if (client->SendBytes(payload.data(), size) != 0) return state.SkipWithError("send failed");
    }
    const int64_t target = client->texts + 1;
    client->SendText("done");
    if (!client->WaitFor(client->texts, target)) return state.SkipWithError("no answer");
  }
  state.SetBytesProcessed(state.iterations() * count * static_cast<int64_t>(size));
  client->SetOpen(false);
}

void Ours_Receive(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const int count = BatchCount(size);
  auto client = Connect();
  if (!client) return state.SkipWithError("no connection");
  const std::string request = "give " + std::to_string(count) + " " + std::to_string(size);
  for (auto _ : state) {
    const int64_t target = client->messages + count;
    client->SendText(request.c_str());
    if (!client->WaitFor(client->messages, target)) return state.SkipWithError("batch incomplete");
  }
  state.SetBytesProcessed(state.iterations() * count * static_cast<int64_t>(size));
  client->SetOpen(false);
}

std::unique_ptr<websocket::stream<tcp::socket>> PeerConnect(net::io_context& io) {
  auto ws = std::make_unique<websocket::stream<tcp::socket>>(io);
  ws->next_layer().connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), TheServer().Port()));
  ws->auto_fragment(false);
  ws->read_message_max(64 << 20);
  ws->handshake("127.0.0.1", "/");
  return ws;
}

void Peer_Send(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const int count = BatchCount(size);
  net::io_context io;
  auto ws = PeerConnect(io);
  const std::string payload(static_cast<size_t>(size), '\x07');
  beast::flat_buffer buffer;
  for (auto _ : state) {
    ws->binary(true);
    for (int i = 0; i < count; ++i) ws->write(net::buffer(payload));
    ws->text(true);
    ws->write(net::buffer(std::string("done")));
    buffer.clear();
    ws->read(buffer);
  }
  state.SetBytesProcessed(state.iterations() * count * static_cast<int64_t>(size));
  ws->close(websocket::close_code::normal);
}

void Peer_Receive(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const int count = BatchCount(size);
  net::io_context io;
  auto ws = PeerConnect(io);
  const std::string request = "give " + std::to_string(count) + " " + std::to_string(size);
  beast::flat_buffer buffer;
  int64_t bytes = 0;
  for (auto _ : state) {
    ws->text(true);
    ws->write(net::buffer(request));
    for (int i = 0; i < count; ++i) {
      buffer.clear();
      ws->read(buffer);
      bytes += static_cast<int64_t>(buffer.size());
    }
  }
  benchmark::DoNotOptimize(bytes);
  state.SetBytesProcessed(state.iterations() * count * static_cast<int64_t>(size));
  ws->close(websocket::close_code::normal);
}

// The receive batch read by a bare recv loop on the Beast client's socket
// (no frame parsing, no copy out): the server's own pace, which bounds any
// client.
void Floor_Receive(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const int count = BatchCount(size);
  net::io_context io;
  auto ws = PeerConnect(io);
  const std::string request = "give " + std::to_string(count) + " " + std::to_string(size);
  const int header = size < 126 ? 2 : (size < 65536 ? 4 : 10);
  const int64_t batch = static_cast<int64_t>(count) * (size + header);
  std::vector<char> block(1 << 18);
  const int fd = ws->next_layer().native_handle();
  for (auto _ : state) {
    ws->text(true);
    ws->write(net::buffer(request));
    for (int64_t got = 0; got < batch;) {
      const ssize_t n = recv(fd, block.data(), block.size(), 0);
      if (n <= 0) return state.SkipWithError("connection lost");
      got += n;
    }
  }
  state.SetBytesProcessed(state.iterations() * count * static_cast<int64_t>(size));
  ws->next_layer().close();
}

// What the WSClient component's DataIn events brought.
struct Counts {
  int64_t messages = 0, texts = 0;
};

int CountSink(void* context, int event, int, void** argv, int*) {
  if (event != VELQUOR_WSCLIENT_EVENT_DATAIN) return 0;
  Counts& counts = *static_cast<Counts*>(context);
  const bool text = reinterpret_cast<intptr_t>(argv[0]) == velquor::kWsText;
  if (reinterpret_cast<intptr_t>(argv[2]) != 0) ++(text ? counts.texts : counts.messages);
  return 0;
}

// One round through the C interface: a fresh WSClient with its defaults
// connects, sends the batch and "done" (or asks for the batch) and waits
// for the answer with DoEvents, then disconnects.
bool ComponentRound(bool send, int size, int count) {
  Counts counts;
  void* client = Velquor_WSClient_Create(CountSink, &counts, 0);
  const std::string url = "ws://127.0.0.1:" + std::to_string(TheServer().Port()) + "/";
  void* args[2] = {const_cast<char*>(url.c_str()), nullptr};
  int lens[2] = {0, 0};
  const auto run = [&](int method, int argc) { return Velquor_WSClient_Do(client, method, argc, args, lens, nullptr); };
  int rc = run(VELQUOR_WSCLIENT_METHOD_CONNECTTO, 1);
  const std::string payload(static_cast<size_t>(size), '\x07');
  const std::string request = "give " + std::to_string(count) + " " + std::to_string(size);
  if (send) {
    Velquor_WSClient_Set(client, VELQUOR_WSCLIENT_PROP_DATAFORMAT, 0, reinterpret_cast<void*>(intptr_t{2}), 0);
    for (int i = 0; rc == 0 && i < count; ++i) {
      args[0] = const_cast<char*>(payload.data());
      lens[0] = size;
      rc = run(VELQUOR_WSCLIENT_METHOD_SEND, 1);
    }
    args[0] = const_cast<char*>("done");
  } else {
    args[0] = const_cast<char*>(request.c_str());
  }
  lens[0] = 0;
  if (rc == 0) rc = run(VELQUOR_WSCLIENT_METHOD_SENDTEXT, 1);
  int64_t& counter = send ? counts.texts : counts.messages;
  const int64_t target = send ? 1 : count;
  for (int steps = 0; rc == 0 && counter < target && steps < 1000000; ++steps) rc = run(VELQUOR_WSCLIENT_METHOD_DOEVENTS, 0);
  const bool done = rc == 0 && counter >= target;
  run(VELQUOR_WSCLIENT_METHOD_DISCONNECT, 0);
  Velquor_WSClient_Destroy(client);
  return done;
}

// The same round by a fresh Beast client.
bool BeastRound(bool send, int size, int count) {
  try {
    net::io_context io;
    auto ws = PeerConnect(io);
    beast::flat_buffer buffer;
    if (send) {
      const std::string payload(static_cast<size_t>(size), '\x07');
      ws->binary(true);
      for (int i = 0; i < count; ++i) ws->write(net::buffer(payload));
      ws->text(true);
      ws->write(net::buffer(std::string("done")));
      ws->read(buffer);
    } else {
      ws->text(true);
      ws->write(net::buffer("give " + std::to_string(count) + " " + std::to_string(size)));
      for (int i = 0; i < count; ++i) {
        buffer.clear();
        ws->read(buffer);
      }
    }
    ws->close(websocket::close_code::normal);
    return true;
  } catch (...) {
    return false;
  }
}

// Arguments: 1 send, 0 receive; the message size.
void Component(benchmark::State& state) {
  const bool send = state.range(0) != 0;
  const int size = static_cast<int>(state.range(1));
  const int count = BatchCount(size);
  const auto ours = [&] { return ComponentRound(send, size, count) || (state.SkipWithError("WSClient failed"), false); };
  const auto peer = [&] { return BeastRound(send, size, count) || (state.SkipWithError("Beast failed"), false); };
  for (auto _ : state) {
    if (!velquor::bench::RunInterleaved(state, 5, ours, peer)) break;
  }
  state.SetBytesProcessed(state.iterations() * 5 * count * static_cast<int64_t>(size));
}

// Five repetitions each, the median standing for the benchmark.
BENCHMARK(Ours_Send)->Arg(1024)->Arg(1 << 20)->Repetitions(5)->UseRealTime();
BENCHMARK(Peer_Send)->Arg(1024)->Arg(1 << 20)->Repetitions(5)->UseRealTime();
BENCHMARK(Ours_Receive)->Arg(1024)->Arg(1 << 20)->Repetitions(5)->UseRealTime();
BENCHMARK(Peer_Receive)->Arg(1024)->Arg(1 << 20)->Repetitions(5)->UseRealTime();
BENCHMARK(Floor_Receive)->Arg(1024)->Arg(1 << 20)->Repetitions(5)->UseRealTime();
BENCHMARK(Component)
    ->ArgsProduct({{1, 0}, {1024, 1 << 20}})
    ->ArgNames({"send", "size"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The repetitions of ours and of the peer's run interleaved, so that a
  // change in the machine's load meets both alike (a later flag overrides).
  std::vector<char*> args(argv, argv + argc);
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  return velquor::bench::RunAndPrintRatios(count, args.data(), [](const velquor::bench::RatioReporter& r) {
    r.ForEachOursPeer([](const std::string& x, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(18, x, ratio, "Boost.Beast client");
    });
    r.ForEachPaired([](const std::string& x, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(18, x + " (C interface, fresh object, defaults)", ratio, "Boost.Beast client");
    });
    // How near the server's pace each client's receive comes.
    for (const char* x : {"Receive/1024/repeats:5/real_time", "Receive/1048576/repeats:5/real_time"}) {
      const auto floor = r.Rate(std::string("Floor_") + x);
      const auto ours = r.Rate(std::string("Ours_") + x);
      const auto peer = r.Rate(std::string("Peer_") + x);
      if (!floor || !ours || !peer || *floor == 0) continue;
      std::printf("bare recv loop %s: ours %.2f, Beast client %.2f of its rate\n", x, *ours / *floor, *peer / *floor);
    }
  });
}

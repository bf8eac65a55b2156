// The command and reply client and the TLS line buffer against plain peers
// in the same run:
//   Replies: command/reply round trips per second over loopback, SendCommand
//     and WaitForReply against a socat echo peer, against a blocking
//     send()+recv() loop on the same peer;
//   ReplyLines: reply lines per second read one WaitForReply at a time
//     (delivery paused after each line, as the line protocols read), against
//     a bare poll()+recv()+memchr() loop over the same stream;
//   TlsLineBuffer: decrypted 16 KiB records split into 64-byte lines by the
//     TLS line buffer, against memchr() over the same records.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench_ratio.h"
#include "loopback_lines.h"
#include "net/client/protocol_client.h"

namespace {

constexpr int kRoundTrips = 20000;
constexpr int kLineLength = 64;  // 63 bytes and LF
constexpr int kReplyLines = 200 * 1024;
constexpr int kRecordSize = 16384;
constexpr int kRecords = 4096;  // 64 MiB of plaintext

using velquor::bench::ConnectPlain;
using velquor::bench::StartLineSource;

class Client : public velquor::ProtocolClient {
 public:
  Client() {
    Reset();
    SetTimeout(30, true);
    SetEol("\n", 1);
  }
};

// ---- Command/reply round trips ----------------------------------------------------

void Ours_Replies(benchmark::State& state) {
  SocatPeer echo;
  if (SocatStart(&echo, "TCP4-LISTEN:0,bind=127.0.0.1,reuseaddr,fork", "PIPE") != 0) {
    state.SkipWithError("socat is not available");
    return;
  }
  int64_t done = 0;
  for (auto _ : state) {
    Client c;
    if (c.ConnectTo("127.0.0.1", echo.port) != 0) {
      state.SkipWithError("connect failed");
      break;
    }
    for (int i = 0; i < kRoundTrips; ++i) {
      if (c.SendCommand("NOOP\n", 5, true) != 0) {
        state.SkipWithError("round trip failed");
        break;
      }
      ++done;
    }
    c.Disconnect();
  }
  state.SetItemsProcessed(done);
  SocatStop(&echo);
}

void Peer_Replies(benchmark::State& state) {
  SocatPeer echo;
  if (SocatStart(&echo, "TCP4-LISTEN:0,bind=127.0.0.1,reuseaddr,fork", "PIPE") != 0) {
    state.SkipWithError("socat is not available");
    return;
  }
  int64_t done = 0;
  char buffer[256];
  for (auto _ : state) {
    const int fd = ConnectPlain(echo.port);
    if (fd < 0) {
      state.SkipWithError("connect failed");
      break;
    }
    for (int i = 0; i < kRoundTrips; ++i) {
      if (send(fd, "NOOP\n", 5, 0) != 5) break;
      size_t got = 0;
      while (got == 0 || buffer[got - 1] != '\n') {
        const ssize_t n = recv(fd, buffer + got, sizeof(buffer) - got, 0);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
      }
      benchmark::DoNotOptimize(buffer);
      ++done;
    }
    close(fd);
  }
  state.SetItemsProcessed(done);
  SocatStop(&echo);
}

// ---- Reply lines --------------------------------------------------------------------

void Ours_ReplyLines(benchmark::State& state) {
  SocatPeer source;
  if (!StartLineSource(source, kLineLength, kReplyLines)) {
    state.SkipWithError("socat is not available");
    return;
  }
  int64_t lines = 0;
  for (auto _ : state) {
    Client c;
    if (c.ConnectTo("127.0.0.1", source.port) != 0) {
      state.SkipWithError("connect failed");
      break;
    }
    for (int i = 0; i < kReplyLines; ++i) {
      if (c.WaitForReply() != 0) break;
      ++lines;
    }
    c.Disconnect();
  }
  state.SetItemsProcessed(lines);
  SocatStop(&source);
}

void Peer_ReplyLines(benchmark::State& state) { velquor::bench::PlainLineReader(state, kLineLength, kReplyLines); }

// ---- The TLS line buffer ------------------------------------------------------------

const std::string& Record() {
  static const std::string record = [] {
    std::string line(kLineLength - 1, 't');
    line += '\n';
    std::string r;
    while (r.size() < static_cast<size_t>(kRecordSize)) r += line;
    r.resize(kRecordSize);  // the last line runs on into the next record
    return r;
  }();
  return record;
}

class LineCounter : public velquor::TlsClientSocket {
 public:
  int FireDataIn(char*, int, bool) override {
    ++lines;
    return 0;
  }
  int64_t lines = 0;
};

void Ours_TlsLineBuffer(benchmark::State& state) {
  const std::string& record = Record();
  for (auto _ : state) {
    LineCounter s;
    s.Reset();
    s.SetSslStartMode(velquor::kSslStartImplicit);
    s.SetEol("\n", 1);
    for (int i = 0; i < kRecords; ++i) s.FeedTlsPlaintext(record.data(), kRecordSize);
    benchmark::DoNotOptimize(s.lines);
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kRecords} * kRecordSize);
}

void Peer_TlsLineBuffer(benchmark::State& state) {
  const std::string& record = Record();
  for (auto _ : state) {
    int64_t lines = 0;
    std::string carry;
    for (int i = 0; i < kRecords; ++i) {
      const char* at = record.data();
      const char* end = at + kRecordSize;
      while (at < end) {
        const char* lf = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
        if (lf == nullptr) {
          carry.assign(at, end);  // a partial line waits, as the buffer holds it
          break;
        }
        carry.clear();
        ++lines;
        at = lf + 1;
      }
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kRecords} * kRecordSize);
}

BENCHMARK(Ours_Replies)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Peer_Replies)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Ours_ReplyLines)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Peer_ReplyLines)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Ours_TlsLineBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(Peer_TlsLineBuffer)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& r) {
    auto ratio = [&r](const char* ours, const char* peer, const char* label, const char* peerName) {
      if (const auto pair = r.PairRatio(ours, peer)) velquor::bench::PrintRatio(24, label, *pair, peerName);
    };
    ratio("Ours_Replies/iterations:1/repeats:3/real_time", "Peer_Replies/iterations:1/repeats:3/real_time",
          "command round trips/s", "blocking send+recv");
    ratio("Ours_ReplyLines/iterations:1/repeats:3/real_time", "Peer_ReplyLines/iterations:1/repeats:3/real_time",
          "reply lines/s", "poll+recv+memchr");
    ratio("Ours_TlsLineBuffer", "Peer_TlsLineBuffer", "TLS line buffer bytes/s", "memchr over the records");
  });
}

// Shared by the benchmarks of the connection levels: a plain connection to
// a loopback port, a file of equal lines served by socat to every
// connection, and the bare poll()+recv()+memchr() line counter that the
// library's line reading is compared with.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "../tests/net/socat_peer.h"

namespace velquor::bench {

// A blocking connection to 127.0.0.1:port; -1 when it fails.
inline int ConnectPlain(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A file of `lines` lines of `length` bytes (the last one LF), made once per
// shape and kept for the run.
inline std::string LinesFile(int length, int lines) {
  static std::map<std::pair<int, int>, std::string> made;
  std::string& path = made[{length, lines}];
  if (!path.empty()) return path;
  char name[] = "/tmp/velquor-lines-XXXXXX";
  const int fd = mkstemp(name);
  std::string line(static_cast<size_t>(length - 1), 'l');
  line += '\n';
  std::string block;
  for (int i = 0; i < 1024 && i < lines; ++i) block += line;
  const int blocks = lines / 1024 > 0 ? lines / 1024 : 1;
  for (int i = 0; i < blocks; ++i) {
    if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) break;
  }
  close(fd);
  path = name;
  return path;
}

// socat serving the lines file to every connection.
inline bool StartLineSource(SocatPeer& source, int length, int lines) {
  const std::string other = "OPEN:" + LinesFile(length, lines) + ",rdonly";
  return SocatStart(&source, "TCP4-LISTEN:0,bind=127.0.0.1,reuseaddr,fork", other.c_str()) == 0;
}

// Reads lines from the connection with poll()+recv()+memchr() until `lines`
// have arrived or the peer stops; the count.
inline int64_t CountLinesPlain(int fd, int64_t lines) {
  static char buffer[65536];
  int64_t count = 0;
  pollfd p{fd, POLLIN, 0};
  while (count < lines) {
    if (poll(&p, 1, 1000) <= 0) break;
    const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
    if (n <= 0) break;
    for (const char* at = buffer; at < buffer + n;) {
      const char* lf = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(buffer + n - at)));
      if (lf == nullptr) break;
      benchmark::DoNotOptimize(lf);
      ++count;
      at = lf + 1;
    }
  }
  return count;
}

// The peer side of a line benchmark: each iteration connects to the lines
// file's source and counts its lines with CountLinesPlain.
inline void PlainLineReader(benchmark::State& state, int length, int lines) {
  SocatPeer source;
  if (!StartLineSource(source, length, lines)) {
    state.SkipWithError("socat is not available");
    return;
  }
  int64_t count = 0;
  for (auto _ : state) {
    const int fd = ConnectPlain(source.port);
    if (fd < 0) {
      state.SkipWithError("connect failed");
      break;
    }
    count += CountLinesPlain(fd, lines);
    close(fd);
  }
  state.SetItemsProcessed(count);
  SocatStop(&source);
}

}  // namespace velquor::bench

// Socket events: what the dispatch pass hands to an engine's
// HandleSocketMessage. The low 16 bits hold one event kind, the high 16 bits
// an error number (0 for success), so a refused connect is (61 << 16) | 16.
// The same bits form the interest mask an engine registers its socket with.
#pragma once

#include <cstdint>

namespace velquor {

enum SocketEventKind : uint32_t {
  kSocketRead = 1,
  kSocketWrite = 2,
  kSocketAccept = 8,
  kSocketConnect = 16,
  kSocketClose = 32,
};

// Message ids passed back with the events of a registration.
constexpr uint32_t kConnectionSocketMessage = 101;
constexpr uint32_t kListeningSocketMessage = 104;

// The interest mask of a connecting TCP socket: READ|WRITE|CONNECT|CLOSE.
constexpr uint64_t kConnectingSocketMask = kSocketRead | kSocketWrite | kSocketConnect | kSocketClose;

constexpr uint32_t MakeSocketEvent(uint32_t kind, int error) {
  return (static_cast<uint32_t>(error) << 16) | (kind & 0xFFFFu);
}
constexpr uint32_t SocketEventKindOf(uint32_t event) { return event & 0xFFFFu; }
constexpr int SocketEventErrorOf(uint32_t event) { return static_cast<int>(event >> 16); }

}  // namespace velquor

// The messages that the WebSocket client and server tests send fragmented
// (non-blocking sends with MessageLength) with permessage-deflate: small,
// around 16 KiB and 1 MiB, text and binary, in sends from one byte to
// several frames of MaxFrameSize (300000 bytes: three frames a send), a
// small one repeated right after itself (with context takeover its copy
// deflates to references into the one before).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velquor::ws_test {

// Words from a small vocabulary (deflate finds its matches across the
// pieces) or bytes that repeat with a twist; the same for a seed.
inline std::string MessageOf(size_t size, bool text, uint32_t seed) {
  static const char* const kWords[] = {"piece", "frame", "stream", "deflate", "message", "tail", "block", "sync"};
  std::string out;
  out.reserve(size + 8);
  while (out.size() < size) {
    seed = seed * 1103515245 + 12345;
    if (text) {
      out += kWords[(seed >> 16) % 8];
      out += (seed >> 8) % 5 == 0 ? '\n' : ' ';
    } else {
      out += static_cast<char>(seed >> 24);
      out.append(out, out.size() > 64 ? out.size() - 64 + (seed >> 8) % 32 : 0, (seed >> 4) % 6);
    }
  }
  out.resize(size);
  return out;
}

struct PiecedMessage {
  size_t size;
  bool text;
  int pieceSize;
  uint32_t seed;

  std::string Bytes() const { return MessageOf(size, text, seed); }
};

inline constexpr PiecedMessage kPiecedMessages[] = {
    {40, true, 7, 1},           {40, true, 7, 1},           {16387, true, 1000, 2},    {16384, false, 4096, 3},
    {16387, true, 16387, 4},    {1 << 20, true, 65536, 5},  {1 << 20, false, 300000, 6}, {1 << 20, true, 1000, 7},
    {5, true, 1, 8},
};

}  // namespace velquor::ws_test

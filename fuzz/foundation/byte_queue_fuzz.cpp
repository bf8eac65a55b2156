// Fuzzes ByteQueue line splitting over peer bytes. The same input is fed to
// one queue whole and to another in pieces whose sizes the input chooses; both
// must hand out the same lines and keep the same rest, in every line mode.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/io/byte_queue.h"

using velquor::ByteQueue;

namespace {

constexpr uint32_t kCapacity = 4096;

void Setup(ByteQueue& q, uint8_t mode) {
  q.Allocate(kCapacity);
  if (mode % 3 == 1) q.SetLineMode(true);
  if (mode % 3 == 2) q.SetDelimiter("\r\n.", 3);
}

// Without a delimiter ReadLine hands out whatever is buffered (and answers 0
// once that empties the queue), so those pieces are joined into one entry.
void Drain(ByteQueue& q, uint8_t mode, std::vector<std::string>& lines) {
  for (;;) {
    const char* line = nullptr;
    uint32_t length = 0;
    const int rc = q.ReadLine(&line, &length);
    if (line == nullptr && length > 0) abort();
    if (rc == 1 || length > 0) {
      std::string text = line == nullptr ? "" : std::string(line, length);
      if (mode % 3 == 0 && !lines.empty()) {
        lines.back() += text;
      } else {
        lines.push_back(text);
      }
    }
    if (rc != 1) return;
  }
}

void Feed(ByteQueue& q, uint8_t mode, const uint8_t* bytes, size_t size, std::vector<std::string>& lines) {
  char* space;
  uint32_t room = static_cast<uint32_t>(size);
  if (q.GetWriteSpace(&space, &room) != 1 || room < size) abort();
  memcpy(space, bytes, size);
  if (q.CommitWrite(static_cast<uint32_t>(size)) != 1) abort();
  Drain(q, mode, lines);
}

std::string Rest(ByteQueue& q) {
  const char* data;
  uint32_t length = 0;
  q.ReadAvailable(&data, &length);
  return std::string(data, length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t mode = data[0];
  const uint8_t cutSeed = data[1];
  data += 2;
  size -= 2;
  if (size > kCapacity) size = kCapacity;

  ByteQueue whole;
  Setup(whole, mode);
  std::vector<std::string> expected;
  if (size > 0) Feed(whole, mode, data, size, expected);

  ByteQueue split;
  Setup(split, mode);
  std::vector<std::string> got;
  size_t at = 0;
  unsigned step = cutSeed;
  while (at < size) {
    step = step * 1103515245u + 12345u;
    size_t piece = 1 + (step >> 16) % 7;
    if (piece > size - at) piece = size - at;
    Feed(split, mode, data + at, piece, got);
    at += piece;
  }
  if (got != expected || Rest(whole) != Rest(split)) abort();
  return 0;
}

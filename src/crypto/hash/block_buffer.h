// The input buffering of the Merkle-Damgard digests (MD4, MD5, SHA-1, SHA-2,
// RIPEMD-160): bytes gather in a partial block, whole blocks of the input are
// compressed straight from it, and what is left waits for the next update.
#pragma once

#include <cstdint>
#include <cstring>

namespace velquor::block_buffer {

// Adds `length` bytes of `data` to `block`, whose first `used` bytes (less
// than kBlock) are pending, calling `compress(p, n)` on n whole blocks at p.
// Afterwards the first (used + length) % kBlock bytes of `block` are pending.
template <unsigned kBlock, class Compress>
inline void Absorb(uint8_t* block, unsigned used, const uint8_t* data, unsigned length, Compress&& compress) {
  static_assert((kBlock & (kBlock - 1)) == 0, "block size is a power of two");
  const unsigned room = kBlock - used;
  if (length < room) {
    std::memcpy(block + used, data, length);
    return;
  }
  if (used != 0) {
    std::memcpy(block + used, data, room);
    compress(block, 1u);
    data += room;
    length -= room;
  }
  compress(data, length / kBlock);
  data += length & ~(kBlock - 1);
  std::memcpy(block, data, length & (kBlock - 1));
}

// Adds `length` bytes to a 64-bit bit count kept as two 32-bit halves.
inline void AddBitCount(uint32_t& low, uint32_t& high, unsigned length) {
  const uint32_t sum = low + (length << 3);
  if (sum < low) ++high;
  low = sum;
  high += length >> 29;
}

// How many padding bytes (0x80 then zeros) bring `used` pending bytes to the
// point where a length field of `lengthBytes` ends the last block.
template <unsigned kBlock, unsigned lengthBytes>
constexpr unsigned PadLength(unsigned used) {
  return used < kBlock - lengthBytes ? kBlock - lengthBytes - used : 2 * kBlock - lengthBytes - used;
}

// Pads the pending block in place for the last compression: 0x80 after the
// `used` pending bytes, then zeros up to the length field of `lengthBytes` at
// the block's end. When the pending bytes leave no room for the field, that
// block is compressed (`compress(block)`) and a zero block begun. The caller
// then writes the length field and compresses the block.
template <unsigned kBlock, unsigned lengthBytes, class Compress>
inline void PadInPlace(uint8_t* block, unsigned used, Compress&& compress) {
  constexpr unsigned kField = kBlock - lengthBytes;
  block[used] = 0x80;
  if (used >= kField) {
    std::memset(block + used + 1, 0, kBlock - 1 - used);
    compress(block);
    std::memset(block, 0, kField);
  } else {
    std::memset(block + used + 1, 0, kField - 1 - used);
  }
}

}  // namespace velquor::block_buffer

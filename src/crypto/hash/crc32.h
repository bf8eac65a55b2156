// CRC-32 of ISO 3309 / ITU-T V.42, the checksum of gzip, PNG and yEnc:
// reflected polynomial 0xEDB88320, initial value all ones, final complement.
// Crc32Update(0, data, n) gives the CRC of the bytes, and feeding pieces one
// after another gives the CRC of their concatenation. Portable code is
// slicing-by-8; x86-64 processors with PCLMULQDQ fold 64 bytes per step.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velquor {

// The CRC of the bytes that came before (`crc`, 0 for none) extended by the
// n bytes at `data`.
uint32_t Crc32Update(uint32_t crc, const void* data, std::size_t n);

struct Crc32Table {
  // Writes the 256-entry table (entry b: the CRC register after the single
  // byte b) into `table`.
  static void Copy(uint32_t table[256]);
};

namespace crc32_detail {
// The folding path: handles a multiple of 16 bytes (at least 64) and returns
// the raw register (not complemented) after them; `reg` is the raw register
// before them.
uint32_t FoldPclmul(uint32_t reg, const uint8_t* data, std::size_t n);
// The portable path over the raw register.
uint32_t SliceBy8(uint32_t reg, const uint8_t* data, std::size_t n);
}  // namespace crc32_detail

}  // namespace velquor

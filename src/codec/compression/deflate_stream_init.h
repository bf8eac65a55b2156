// DeflateStreamInit: a raw-deflate zlib stream with its output chunk and the
// running CRC-32 and Adler-32 of everything it was given, for owners that
// write the gzip or zlib framing themselves. The owner drives deflate on
// Stream() directly and keeps TotalIn.
#pragma once

#include <zlib.h>

#include <cstdint>

namespace velquor {

class DeflateStreamInit {
 public:
  static constexpr int kChunkSize = 16384;

  DeflateStreamInit();
  ~DeflateStreamInit();
  DeflateStreamInit(const DeflateStreamInit&) = delete;
  DeflateStreamInit& operator=(const DeflateStreamInit&) = delete;

  // Ends any previous stream and starts a raw one at Level with fresh
  // checksums; 0, or 112 when zlib cannot start it.
  int Reset();
  // Folds the bytes into Crc32 and Adler32 (those that KeepCrc32 and
  // KeepAdler32 ask for); returns 0.
  int UpdateChecksums(const void* data, int offset, int length);

  z_stream& Stream() { return stream_; }
  uint8_t* Chunk() { return chunk_; }

  int32_t Level = Z_DEFAULT_COMPRESSION;
  // An owner that writes only one framing skips the other checksum.
  bool KeepCrc32 = true;
  bool KeepAdler32 = true;
  int32_t LastResult = 0;
  uint32_t Crc32 = 0;
  uint64_t TotalIn = 0;
  uint32_t Adler32 = 1;

 private:
  z_stream stream_;
  bool started_ = false;
  uint8_t chunk_[kChunkSize];
};

}  // namespace velquor

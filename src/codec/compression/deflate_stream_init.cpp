/*
 * Keeps one zlib deflate stream reusable: started_ records that deflateInit2 succeeded, and both
 * Reset and the destructor call deflateEnd only then, so a failed start leaves nothing to end.
 */
#include "codec/compression/deflate_stream_init.h"

#include <cstring>

#include "crypto/hash/crc32.h"

namespace velquor {

DeflateStreamInit::DeflateStreamInit() { std::memset(&stream_, 0, sizeof stream_); }

DeflateStreamInit::~DeflateStreamInit() {
  if (started_) deflateEnd(&stream_);
}

int DeflateStreamInit::Reset() {
  if (started_) deflateEnd(&stream_);
  started_ = false;
  std::memset(&stream_, 0, sizeof stream_);
  Crc32 = 0;
  TotalIn = 0;
  std::memset(chunk_, 0, sizeof chunk_);
  LastResult = 0;
  Adler32 = static_cast<uint32_t>(adler32(0, nullptr, 0));
  // Negative window bits make zlib write bare deflate data, without header or trailer, over a 32
  // KiB window.
  if (deflateInit2(&stream_, Level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return 112;
  started_ = true;
  return 0;
}

int DeflateStreamInit::UpdateChecksums(const void* data, int offset, int length) {
  if (data == nullptr || length <= 0) return 0;
  const uint8_t* p = static_cast<const uint8_t*>(data) + offset;
  if (KeepCrc32) Crc32 = Crc32Update(Crc32, p, static_cast<std::size_t>(length));
  if (KeepAdler32) Adler32 = static_cast<uint32_t>(adler32(Adler32, p, static_cast<uInt>(length)));
  return 0;
}

}  // namespace velquor

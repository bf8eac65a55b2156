// The decompressors over peer bytes: GzipBufferCodec in the framing the
// first byte picks, fed in pieces whose size the second byte picks, with an
// output bound; and ZlibCodec's Decompress (zlib or raw) on the same bytes.
#include <cstdint>
#include <cstdlib>

#include "codec/compression/gzip_buffer_codec.h"
#include "codec/compression/zlib_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 1 << 16) return 0;
  const int mode = data[0] % 3;
  const size_t piece = 1 + data[1] % 64;
  data += 2;
  size -= 2;
  velquor::GzipBufferCodec codec;
  codec.Mode = mode;
  codec.MaxOutput = 1 << 22;
  uint64_t total = 0;
  for (size_t at = 0; at < size; at += piece) {
    const uint8_t* out;
    int n;
    const int chunk = static_cast<int>(size - at < piece ? size - at : piece);
    if (codec.DecompressBuffer(data + at, chunk, out, n) != 0) break;
    total += static_cast<uint64_t>(n);
  }
  if (total > (1u << 22)) std::abort();
  codec.FinishDecompress();

  velquor::ZlibCodec zlib;
  zlib.Raw = mode == 0;
  zlib.MaxOutput = 1 << 22;
  const uint8_t* out;
  int n;
  if (zlib.Decompress(data, static_cast<int>(size), out, n) == 0 && n > (1 << 22)) std::abort();
  return 0;
}

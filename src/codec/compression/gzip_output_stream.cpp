/*
 * Builds the bytes that stand before and after raw deflate data in a gzip member. Both builders
 * append to the caller's string piece by piece, and the first append that fails ends the build
 * with 200.
 */
#include "codec/compression/gzip_output_stream.h"

namespace velquor {

namespace {

// Lowest byte first: 0x12345678 is appended as 78 56 34 12.
int AppendLe32(uint32_t v, ByteString& out) {
  const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
  return out.AppendBytes(b, 4);
}

}  // namespace

int GzipOutputStream::BuildHeader(const char* name, const char* comment, int64_t timeMs, ByteString& out) {
  const bool hasName = name != nullptr && name[0] != '\0';
  const bool hasComment = comment != nullptr && comment[0] != '\0';
  // A name alone gives the flag byte 8, a comment alone 16, both 24. Readers find the fields by
  // these bits, so they must match the appends below.
  const char fixed[4] = {'\x1F', '\x8B', 8, static_cast<char>((hasName ? 8 : 0) | (hasComment ? 16 : 0))};
  if (out.AppendBytes(fixed, 4) != 0) return 200;
  if (AppendLe32(static_cast<uint32_t>(timeMs / 1000), out) != 0) return 200;
  if (out.AppendChar(0) != 0 || out.AppendChar('\xFF') != 0) return 200;
  if (hasName && (out.AppendText(name) != 0 || out.AppendChar(0) != 0)) return 200;
  if (hasComment && (out.AppendText(comment) != 0 || out.AppendChar(0) != 0)) return 200;
  return 0;
}

int GzipOutputStream::BuildTrailer(uint32_t crc, uint32_t size, ByteString& out) {
  if (AppendLe32(crc, out) != 0 || AppendLe32(size, out) != 0) return 200;
  return 0;
}

}  // namespace velquor

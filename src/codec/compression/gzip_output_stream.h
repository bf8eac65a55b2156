// GzipOutputStream: the gzip member header and trailer (RFC 1952) that the
// library writes around raw deflate data.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"

namespace velquor {

struct GzipOutputStream {
  // Appends ID1 ID2 CM=8, FLG (FNAME when the name is not empty, FCOMMENT
  // when the comment is not empty), MTIME = timeMs / 1000, XFL 0, OS 255,
  // then the name and the comment, each with its zero byte. 0 or 200.
  static int BuildHeader(const char* name, const char* comment, int64_t timeMs, ByteString& out);
  // Appends the CRC-32 and the size, four little-endian bytes each. 0 or 200.
  static int BuildTrailer(uint32_t crc, uint32_t size, ByteString& out);
};

}  // namespace velquor

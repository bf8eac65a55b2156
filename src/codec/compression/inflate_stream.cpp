/*
 * Wraps zlib's inflate for raw deflate data taken in several steps. Reset must succeed before
 * Inflate does any work, and it zeroes the stream, so the owner sets the input after it.
 */
#include "codec/compression/inflate_stream.h"

#include <cstring>

namespace velquor {

InflateStream::InflateStream() { std::memset(&stream_, 0, sizeof stream_); }

InflateStream::~InflateStream() {
  if (started_) inflateEnd(&stream_);
  std::memset(&stream_, 0, sizeof stream_);
}

int InflateStream::Reset() {
  InputLength = Finished = RemainingInput = 0;
  if (started_) inflateEnd(&stream_);
  started_ = false;
  std::memset(&stream_, 0, sizeof stream_);
  if (inflateInit2(&stream_, -15) != Z_OK) return 1;
  started_ = true;
  return 0;
}

int InflateStream::Inflate(uint8_t* out, int offset, int capacity, int& produced) {
  produced = 0;
  if (!started_) return 1;
  if (Finished) return 0;
  // Noted before the call, since inflate lowers avail_in: Z_BUF_ERROR without waiting input only
  // means there was nothing to do.
  const bool pending = stream_.avail_in > 0;
  stream_.next_out = out + offset;
  stream_.avail_out = static_cast<uInt>(capacity);
  const int rc = inflate(&stream_, Z_SYNC_FLUSH);
  if (rc == Z_OK || rc == Z_STREAM_END || (rc == Z_BUF_ERROR && !pending)) {
    produced = capacity - static_cast<int>(stream_.avail_out);
    // Bytes behind the end of the deflate data stay unread: with 8 trailing bytes in the input,
    // RemainingInput ends at 8.
    RemainingInput = static_cast<int32_t>(stream_.avail_in);
    if (rc == Z_STREAM_END) Finished = 1;
    return 0;
  }
  return 1;
}

}  // namespace velquor

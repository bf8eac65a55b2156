// The base of the codec streams: progress marks, the error field and the
// byte-by-byte WriteString.
#include "codec/streams/codec_stream.h"

#include <cstring>

#include "foundation/io/data_stream.h"
#include "foundation/io/file_paths.h"

namespace velquor {

CodecStream::CodecStream(CodecProgressCallback callback, void* context, uint16_t progressStep)
    : progressStep_(progressStep), callback_(callback), context_(context) {}

CodecStream::~CodecStream() = default;

int CodecStream::OpenBeneath(const char* root, const char* name, int openFlags, int binary, int64_t expectedSize) {
  ByteString path;
  return Open(JoinPath(root, name, path), openFlags, binary, expectedSize);
}

int CodecStream::WriteString(const void* bytes, int length) {
  if (bytes == nullptr) return 0;
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  if (length == 0) length = static_cast<int>(std::strlen(static_cast<const char*>(bytes)));
  for (int i = 0; i < length; ++i) {
    const int rc = PutChar(p[i]);
    if (rc != 0) return rc;
  }
  return 0;
}

// nextMark_ is the lowest percentage not yet reported, and one large read can raise several marks
// at once. With step 10, totalSize_ 200 and a first count of 50, percent is 25: the callback gets
// 0, 10 and 20, and nextMark_ becomes 30. A count of 0 at the start still raises mark 0.
void CodecStream::ReportProgress(int64_t count) {
  position_ += count;
  if (progressStep_ == 0 || callback_ == nullptr) return;
  // A total of zero counts as 0 percent, which avoids the division and leaves mark 0 as the only
  // one due.
  int64_t percent = totalSize_ > 0 ? position_ * 100 / totalSize_ : 0;
  if (percent < 0) percent = 0;
  if (percent > 0xFFFF) percent = 0xFFFF;
  // Counted wide, so a step that would wrap the 16-bit mark ends the run.
  uint32_t mark = nextMark_;
  while (mark <= percent) {
    callback_(context_, static_cast<int>(mark));
    mark += progressStep_;
  }
  nextMark_ = static_cast<uint16_t>(mark > 0xFFFF ? 0xFFFF : mark);
  if (mark > 0xFFFF) progressStep_ = 0;
}

int CodecStream::TakeError() {
  const int e = error_;
  error_ = 0;
  return e;
}

namespace codec_stream_detail {

int LineLength(const char* data, int limit, bool stopAtNul) {
  if (limit <= 0) return 0;
  const void* lf = std::memchr(data, '\n', static_cast<std::size_t>(limit));
  int n = lf != nullptr ? static_cast<int>(static_cast<const char*>(lf) - data) + 1 : limit;
  if (stopAtNul) {
    // Only the bytes up to the LF are searched, so whichever of the two comes first ends the line:
    // "ab", NUL, "cd", LF gives 3 with stopAtNul and 6 without.
    const void* nul = std::memchr(data, '\0', static_cast<std::size_t>(n));
    if (nul != nullptr) n = static_cast<int>(static_cast<const char*>(nul) - data) + 1;
  }
  return n;
}

int FoldLineEnd(char* buffer, int n, bool textMode) {
  // "ab" CR LF with n 4 becomes "ab" LF with a NUL after it, and 3 is returned.
  if (textMode && n >= 2 && buffer[n - 2] == '\r' && buffer[n - 1] == '\n') {
    buffer[n - 2] = '\n';
    buffer[n - 1] = '\0';
    return n - 1;
  }
  return n;
}

int WriteToDataStream(DataStream* stream, const void* bytes, int length, int64_t* position) {
  if (bytes == nullptr) return 0;
  if (length == 0) length = static_cast<int>(std::strlen(static_cast<const char*>(bytes)));
  const char* p = static_cast<const char*>(bytes);
  while (length > 0) {
    const int n = stream != nullptr ? stream->Write(p, length) : -1;
    // A count of zero or one beyond the request is taken as a refusal, so each round either
    // advances or ends the loop; *position keeps the bytes accepted before a failure.
    if (n <= 0 || n > length) return -1;
    p += n;
    length -= n;
    *position += n;
  }
  return 0;
}

}  // namespace codec_stream_detail

}  // namespace velquor

// What the codec functions share: the end-of-run results of the calling
// convention and a small output buffer in front of the sink.
#pragma once

#include <cstring>

#include "codec/streams/codec_stream.h"
#include "foundation/strings/inline_string.h"

namespace velquor::codec_support {

// A failure taken from a stream: clears the source's completion mark.
inline int Fail(CodecStream& source, int code) {
  if (code != 0) source.SetCompletionMark(0);
  return code;
}

// The end of a decoder: the sink's pending error, else the source's unless
// it is 17 (the end of a multi-part source), else 0.
inline int FinishDecode(CodecStream& source, CodecStream& sink) {
  int rc = sink.TakeError();
  if (rc == 0) {
    rc = source.TakeError();
    if (rc == kCodecNoMoreParts) rc = 0;
  }
  return Fail(source, rc);
}

// The end of an encoder: the source's pending error (17 aside), else the sink's.
inline int FinishEncode(CodecStream& source, CodecStream& sink) {
  int rc = source.TakeError();
  if (rc == kCodecNoMoreParts) rc = 0;
  if (rc == 0) rc = sink.TakeError();
  return Fail(source, rc);
}

// The last path segment of a file name found in encoded data (after its last
// "/" or "\\"), with blanks, tabs and line ends trimmed; empty for "." and
// "..". Data names are never used as paths. 0 or 200.
int DataFileBaseName(const char* text, int length, ByteString& out);

// Collects output bytes and hands them to the sink in one WriteString per
// fill; Flush returns the first write failure (0 when none).
class SinkWriter {
 public:
  explicit SinkWriter(CodecStream& sink) : sink_(sink) {}
  ~SinkWriter() { Flush(); }
  SinkWriter(const SinkWriter&) = delete;
  SinkWriter& operator=(const SinkWriter&) = delete;

  void Put(char c) {
    if (n_ == kSize) Flush();
    buffer_[n_++] = c;
  }
  void Write(const void* data, int length) {
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
      if (n_ == kSize) Flush();
      const int take = kSize - n_ < length ? kSize - n_ : length;
      std::memcpy(buffer_ + n_, p, static_cast<std::size_t>(take));
      n_ += take;
      p += take;
      length -= take;
    }
  }
  void Text(const char* text) { Write(text, static_cast<int>(std::strlen(text))); }
  // Room for `count` bytes written straight into the buffer (count <= kSize);
  // Commit says how many were written.
  char* Reserve(int count) {
    if (kSize - n_ < count) Flush();
    return buffer_ + n_;
  }
  void Commit(int count) { n_ += count; }
  int Flush() {
    int rc = 0;
    if (n_ > 0) rc = sink_.WriteString(buffer_, n_);
    n_ = 0;
    if (rc != 0 && failure_ == 0) failure_ = rc;
    return rc;
  }
  int Failure() const { return failure_; }

  static constexpr int kSize = 8192;

 private:
  CodecStream& sink_;
  char buffer_[kSize];
  int n_ = 0;
  int failure_ = 0;
};

}  // namespace velquor::codec_support

// InflateStream: a raw-inflate (RFC 1951, no framing) zlib stream that its
// owner feeds: the owner points the stream's input at its bytes and sets
// InputLength and RemainingInput, then calls Inflate into output areas of
// its own until Finished or the input is used up.
#pragma once

#include <zlib.h>

#include <cstdint>

namespace velquor {

class InflateStream {
 public:
  InflateStream();
  ~InflateStream();
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;

  // Ends any previous stream and starts a new raw one; 0, or nonzero when
  // zlib cannot start it.
  int Reset();
  // One inflate call into out[offset, offset + capacity): produced = the bytes
  // written. 0 (also when there was nothing to do), or 1 on a zlib error
  // (produced 0). Sets Finished at the end of the deflate data.
  int Inflate(uint8_t* out, int offset, int capacity, int& produced);

  z_stream& Stream() { return stream_; }

  int32_t InputLength = 0;
  int32_t Finished = 0;
  int32_t RemainingInput = 0;

 private:
  z_stream stream_;
  bool started_ = false;
};

}  // namespace velquor

// Outputs for the benches that take what they are given and keep nothing
// but, at most, the count: ours as a stream, libcurl's as write callbacks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/io/data_stream.h"

namespace velquor::bench {

class DiscardStream : public velquor::DataStream {
 public:
  int Read(void*, int) override { return 0; }
  int Write(const void*, int count) override {
    bytes += count;
    return count;
  }
  int64_t GetLength() override { return bytes; }
  int64_t Seek(int64_t, int) override { return -1; }
  int64_t bytes = 0;
};

// A CURLOPT_WRITEFUNCTION that drops the data.
inline size_t CurlDiscard(char*, size_t size, size_t count, void*) { return size * count; }

// One that also counts it into the int64_t set as CURLOPT_WRITEDATA.
inline size_t CurlDiscardCounted(char*, size_t size, size_t count, void* bytes) {
  *static_cast<int64_t*>(bytes) += static_cast<int64_t>(size * count);
  return size * count;
}

}  // namespace velquor::bench

// SharedByteBuffer: a reference-counted byte block, the storage behind
// WireBuffer.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"

namespace velquor {

class SharedByteBuffer {
 public:
  // A new block with reference count 1, or null when memory runs out.
  static SharedByteBuffer* Create();

  SharedByteBuffer(const SharedByteBuffer&) = delete;
  SharedByteBuffer& operator=(const SharedByteBuffer&) = delete;

  // Appends count bytes; nothing for a count below 1 or a null pointer. 0 or 200.
  int Append(const void* bytes, int count);
  void Clear() { data_.Clear(); }
  void AddRef() { ++refCount_; }
  // Drops one reference and deletes the block when none is left.
  void Release();

  int RefCount() const { return refCount_; }
  ByteString& Data() { return data_; }
  const ByteString& Data() const { return data_; }

 private:
  SharedByteBuffer() = default;
  ~SharedByteBuffer() = default;

  int32_t refCount_ = 1;
  ByteString data_;
};

}  // namespace velquor

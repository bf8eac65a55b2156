// SharedByteBuffer: reference-counted byte block.
#include "foundation/io/shared_byte_buffer.h"

#include <new>

#include "foundation/core/memory.h"

namespace velquor {

// Creates, fills and destroys a byte block governed by a reference count that starts at 1, so the
// creator holds the first reference.
SharedByteBuffer* SharedByteBuffer::Create() {
  void* block = AllocateBlock(sizeof(SharedByteBuffer));
  if (block == nullptr) return nullptr;
  return new (block) SharedByteBuffer();
}

int SharedByteBuffer::Append(const void* bytes, int count) {
  if (bytes == nullptr || count < 1) return kOk;
  return data_.AppendBytes(bytes, count);
}

void SharedByteBuffer::Release() {
  if (--refCount_ > 0) return;
  // Placement new built the object in a raw block, so the destructor runs first and the memory is
  // freed separately.
  this->~SharedByteBuffer();
  FreeBlock(this, sizeof(SharedByteBuffer));
}

}  // namespace velquor

// ForwardingDataStream: a window onto another stream.
#include "foundation/io/forwarding_data_stream.h"

namespace velquor {

// The inner stream is forgotten even when its Close fails, so a second call returns 0 without
// reaching it.
int ForwardingDataStream::Close() {
  if (inner_ == nullptr) return 0;
  const int rc = inner_->Close();
  inner_ = nullptr;
  baseOffset_ = 0;
  return rc;
}

int64_t ForwardingDataStream::GetLength() {
  if (inner_ == nullptr) return 0;
  const int64_t length = inner_->GetLength();
  return length < 0 ? -1 : length - baseOffset_;
}

int64_t ForwardingDataStream::Seek(int64_t offset, int whence) {
  if (inner_ == nullptr) return 0;
  // Only an absolute offset is shifted. With base 200, Seek(50, 0) moves the inner stream to 250
  // and returns 50; other offsets are already relative, so only their result is shifted back.
  const int64_t position = inner_->Seek(whence == 0 ? offset + baseOffset_ : offset, whence);
  return position < 0 ? -1 : position - baseOffset_;
}

}  // namespace velquor

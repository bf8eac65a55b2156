// ForwardingDataStream: shows another stream from a base offset on. The inner
// stream is not owned.
#pragma once

#include <cstdint>

#include "foundation/io/data_stream.h"

namespace velquor {

class ForwardingDataStream : public DataStream {
 public:
  ForwardingDataStream() = default;
  ForwardingDataStream(DataStream* inner, int64_t baseOffset) : inner_(inner), baseOffset_(baseOffset) {}
  void Set(DataStream* inner, int64_t baseOffset) {
    inner_ = inner;
    baseOffset_ = baseOffset;
  }

  // Every operation gives 0 without an inner stream.
  int Read(void* buffer, int count) override { return inner_ == nullptr ? 0 : inner_->Read(buffer, count); }
  int Write(const void* buffer, int count) override { return inner_ == nullptr ? 0 : inner_->Write(buffer, count); }
  // Closes the inner stream and forgets it (it is not deleted).
  int Close() override;
  // The inner length minus the base offset; a failed inner length stays -1.
  int64_t GetLength() override;
  // whence 0 seeks the inner stream to offset + base; the result is the inner
  // position minus the base, or -1 when the inner seek fails.
  int64_t Seek(int64_t offset, int whence) override;
  bool IsNonBlocking() override { return inner_ != nullptr && inner_->IsNonBlocking(); }
  bool CanRead() override { return inner_ == nullptr || inner_->CanRead(); }
  bool CanWrite() override { return inner_ == nullptr || inner_->CanWrite(); }
  bool CanSeek() override { return inner_ == nullptr || inner_->CanSeek(); }

  DataStream* Inner() const { return inner_; }
  int64_t BaseOffset() const { return baseOffset_; }

 private:
  DataStream* inner_ = nullptr;
  int64_t baseOffset_ = 0;
};

}  // namespace velquor

// CallbackDataStream: stream operations passed to the host's sink.
#include "foundation/io/data_stream_callback.h"

namespace velquor {

// Replaces all three values together. No sink call is made here, so a stream set earlier is not
// closed by setting a new one.
void CallbackDataStream::Set(VelquorSink sink, void* context, int methodId) {
  sink_ = sink;
  context_ = context;
  methodId_ = methodId;
}

// lens_[1] works in both directions: it carries the count in, and Read and Write take their result
// from it once the sink has returned 0. The slots are refilled for each call because the host may
// have changed them.
bool CallbackDataStream::Call(int id, void* pointer, int count) {
  if (sink_ == nullptr) return false;
  argv_[0] = &methodId_;
  argv_[1] = pointer;
  argv_[2] = nullptr;
  lens_[0] = 0;
  lens_[1] = count;
  lens_[2] = 0;
  return sink_(context_, id, 0, argv_, lens_) == 0;
}

int CallbackDataStream::Read(void* buffer, int count) {
  if (count <= 0) return count == 0 ? 0 : -1;
  if (!Call(kStreamRead, buffer, count)) return -1;
  const int got = lens_[1];
  // A host that returns 0 without touching lens[1] is taken to have filled the whole request. For
  // count 100, a reported 40 gives 40, while 101 gives -1.
  return got >= 0 && got <= count ? got : -1;
}

int CallbackDataStream::Write(const void* buffer, int count) {
  if (count <= 0) return count == 0 ? 0 : -1;
  if (!Call(kStreamWrite, const_cast<void*>(buffer), count)) return -1;
  const int written = lens_[1];
  return written >= 0 && written <= count ? written : -1;
}

// Fills the slots itself instead of using Call, which would reduce the sink's result to true or
// false.
int CallbackDataStream::Close() {
  if (sink_ == nullptr) return 0;
  argv_[0] = &methodId_;
  argv_[1] = nullptr;
  argv_[2] = nullptr;
  lens_[0] = lens_[1] = lens_[2] = 0;
  return sink_(context_, kStreamClose, 0, argv_, lens_);
}

int64_t CallbackDataStream::GetLength() {
  int64_t length = 0;
  if (!Call(kStreamLength, &length, 0)) return -1;
  return length < 0 ? -1 : length;
}

int64_t CallbackDataStream::Seek(int64_t offset, int whence) {
  if (sink_ == nullptr) return -1;
  int64_t position = offset;
  int how = whence;
  // Call leaves the third slot null, so seek sets up its own arguments. Both pointers lead to
  // locals that live only for this call.
  argv_[0] = &methodId_;
  argv_[1] = &position;
  argv_[2] = &how;
  lens_[0] = lens_[1] = lens_[2] = 0;
  if (sink_(context_, kStreamSeek, 0, argv_, lens_) != 0) return -1;
  return position;
}

}  // namespace velquor

// CallbackDataStream: a stream served by the host through its event sink. Each
// operation calls sink(context, id, 0, argv, lens) with argv[0] pointing at
// the number of the component method that installed the stream (so the host
// can tell an object's streams apart) and the operation's pointer in argv[1]
// and count in lens[1]:
//   500 read    argv[1] buffer, lens[1] count in / count read out
//   501 write   argv[1] buffer, lens[1] count in / count written out
//   502 seek    argv[1] -> int64 offset (new position out), argv[2] -> int whence
//   504 close   argv[1] NULL
//   506 length  argv[1] -> int64 set to 0 (length out)
// A nonzero sink result is a failure of the host's stream, and is reported as
// one (never as the end of the data): reads and writes give -1, seek -1,
// length -1.
#pragma once

#include <cstdint>

#include "foundation/io/data_stream.h"
#include "velquor/common.h"

namespace velquor {

enum StreamSinkId : int {
  kStreamRead = 500,
  kStreamWrite = 501,
  kStreamSeek = 502,
  kStreamFlush = 503,
  kStreamClose = 504,
  kStreamQuery = 505,
  kStreamLength = 506,
  kStreamSet = 507,
  kStreamErrorText = 508,
  kStreamErrorCode = 509,
};

class CallbackDataStream : public DataStream {
 public:
  CallbackDataStream() = default;
  CallbackDataStream(VelquorSink sink, void* context, int methodId) { Set(sink, context, methodId); }
  void Set(VelquorSink sink, void* context, int methodId);

  // The count the host read, 0 at the end; -1 when the sink fails, when there
  // is no sink, or when the host reports a count outside 0..count.
  int Read(void* buffer, int count) override;
  // The count the host wrote; -1 as for Read.
  int Write(const void* buffer, int count) override;
  // The sink's result; 0 when no sink is set.
  int Close() override;
  // The length as the host left it; -1 when the sink fails or the host leaves
  // a negative (unknown) length.
  int64_t GetLength() override;
  // The position as the host left it; -1 when the sink fails.
  int64_t Seek(int64_t offset, int whence) override;

  int MethodId() const { return methodId_; }

 private:
  // Calls the sink with argv[1] = pointer and lens[1] = count; false when
  // there is no sink or it returned nonzero.
  bool Call(int id, void* pointer, int count);

  VelquorSink sink_ = nullptr;
  void* context_ = nullptr;
  int32_t methodId_ = 0;
  // Three slots: seek passes whence in the third.
  void* argv_[3] = {nullptr, nullptr, nullptr};
  int lens_[3] = {0, 0, 0};
};

}  // namespace velquor

// The library side of callback_stream_host.c: a callback stream as a
// component object would install it, and the engine's view of it through a
// FileOrUserStream, reachable from C.
#include <new>

#include "foundation/io/data_stream_callback.h"
#include "foundation/io/file_or_user_stream.h"

using velquor::CallbackDataStream;
using velquor::FileOrUserStream;

extern "C" {

void* vqtest_callback_stream_new(VelquorSink sink, void* context, int methodId) {
  return new (std::nothrow) CallbackDataStream(sink, context, methodId);
}
void vqtest_callback_stream_free(void* s) { delete static_cast<CallbackDataStream*>(s); }
int vqtest_callback_stream_read(void* s, void* buffer, int count) {
  return static_cast<CallbackDataStream*>(s)->Read(buffer, count);
}
int vqtest_callback_stream_write(void* s, const void* buffer, int count) {
  return static_cast<CallbackDataStream*>(s)->Write(buffer, count);
}
long long vqtest_callback_stream_seek(void* s, long long offset, int whence) {
  return static_cast<CallbackDataStream*>(s)->Seek(offset, whence);
}
int vqtest_callback_stream_close(void* s) { return static_cast<CallbackDataStream*>(s)->Close(); }
long long vqtest_callback_stream_length(void* s) { return static_cast<CallbackDataStream*>(s)->GetLength(); }

// An engine's input: the length query, then one exact read of count bytes.
// Returns the code of the first step that fails, else 0.
int vqtest_engine_read(void* s, void* buffer, int count, long long* length) {
  FileOrUserStream target;
  target.SetUserStream(static_cast<CallbackDataStream*>(s), true);
  int64_t n = 0;
  int rc = target.QueryLength(n);
  *length = n;
  if (rc != 0) return rc;
  return target.ReadExact(buffer, count);
}

// An engine's output: all bytes through WriteAll.
int vqtest_engine_write(void* s, const void* buffer, int count) {
  FileOrUserStream target;
  target.SetUserStream(static_cast<CallbackDataStream*>(s), false);
  return target.WriteAll(buffer, count);
}

}  // extern "C"

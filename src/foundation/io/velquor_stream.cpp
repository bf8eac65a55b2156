// Velquor_Stream: the exported entry through which a host bridge drives a
// stream object of its own. The object is a record whose first field points
// to a table of fifteen operations, each called with the object first:
//    0, 1 destructors (not called)   2, 6 unused
//    3 release()                     4 error text() -> const char*
//    5 error code() -> int           7 query(int) -> bool (one byte)
//    8 length() -> int64             9 set(int64) -> int
//   10 read(buffer, count, out)     11 write(buffer, count, out)
//   12 seek(int64 offset, whence, out)  13 flush()  14 close(args, out)
// A C++ object whose class declares its virtual operations in this order has
// exactly this layout.
#include <cstdint>

#include "velquor/common.h"

namespace {

using ReleaseFn = void (*)(void*);
using ErrorTextFn = const char* (*)(void*);
using ErrorCodeFn = int (*)(void*);
using QueryFn = int (*)(void*, int32_t);
using LengthFn = int64_t (*)(void*);
using SetFn = int (*)(void*, int64_t);
using ReadFn = int (*)(void*, void*, int, void*);
using WriteFn = int (*)(void*, const void*, int, void*);
using SeekFn = int (*)(void*, int64_t, int, void*);
using FlushFn = int (*)(void*);
using CloseFn = int (*)(void*, void**, void*);

struct HostStreamObject {
  void* const* table;
};

template <class Fn>
Fn Entry(void* stream, int index) {
  void* const* table = static_cast<HostStreamObject*>(stream)->table;
  return table == nullptr ? nullptr : reinterpret_cast<Fn>(table[index]);
}

int ArgInt(void** args, int i) { return static_cast<int>(reinterpret_cast<intptr_t>(args[i])); }

int NullStream(int op, void* out) {
  switch (op) {
    case 504: return 0;
    case 505:
      if (out != nullptr) *static_cast<unsigned char*>(out) = 0;
      return 0;
    case 508:
      if (out != nullptr) *static_cast<const char**>(out) = "Invalid stream pointer.";
      return 0;
    case 509:
      if (out != nullptr) *static_cast<int32_t*>(out) = -1;
      return 0;
    default: return -1;
  }
}

}  // namespace

extern "C" int Velquor_Stream(void* stream, int op, void** args, void* out) {
  if (stream == nullptr) return NullStream(op, out);
  switch (op) {
    case 500: {
      ReadFn read = Entry<ReadFn>(stream, 10);
      if (read == nullptr || args == nullptr) return -1;
      return read(stream, args[0], ArgInt(args, 1), out);
    }
    case 501: {
      WriteFn write = Entry<WriteFn>(stream, 11);
      if (write == nullptr || args == nullptr) return -1;
      return write(stream, args[0], ArgInt(args, 1), out);
    }
    case 502: {
      SeekFn seek = Entry<SeekFn>(stream, 12);
      if (seek == nullptr || args == nullptr || args[0] == nullptr) return -1;
      return seek(stream, *static_cast<int64_t*>(args[0]), ArgInt(args, 1), out);
    }
    case 503: {
      FlushFn flush = Entry<FlushFn>(stream, 13);
      return flush == nullptr ? -1 : flush(stream);
    }
    case 504: {
      CloseFn close = Entry<CloseFn>(stream, 14);
      ReleaseFn release = Entry<ReleaseFn>(stream, 3);
      if (close != nullptr) close(stream, args, out);
      if (release != nullptr) release(stream);
      return 0;
    }
    case 505: {
      QueryFn query = Entry<QueryFn>(stream, 7);
      if (query == nullptr || args == nullptr) return -1;
      const unsigned char answer = static_cast<unsigned char>(query(stream, *reinterpret_cast<int32_t*>(args)));
      if (out != nullptr) *static_cast<unsigned char*>(out) = answer;
      return 0;
    }
    case 506: {
      LengthFn length = Entry<LengthFn>(stream, 8);
      if (length == nullptr) return -1;
      const int64_t value = length(stream);
      if (out != nullptr) *static_cast<int64_t*>(out) = value;
      return 0;
    }
    case 507: {
      SetFn set = Entry<SetFn>(stream, 9);
      if (set == nullptr || args == nullptr || args[0] == nullptr) return -1;
      return set(stream, *static_cast<int64_t*>(args[0]));
    }
    case 508: {
      ErrorTextFn text = Entry<ErrorTextFn>(stream, 4);
      if (text == nullptr) return -1;
      const char* value = text(stream);
      if (out != nullptr) *static_cast<const char**>(out) = value;
      return 0;
    }
    case 509: {
      ErrorCodeFn code = Entry<ErrorCodeFn>(stream, 5);
      if (code == nullptr) return -1;
      const int32_t value = code(stream);
      if (out != nullptr) *static_cast<int32_t*>(out) = value;
      return 0;
    }
    default: return 0;
  }
}

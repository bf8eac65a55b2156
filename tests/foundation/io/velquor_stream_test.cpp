// Velquor_Stream driving a C++ host object: a class that declares its
// virtual operations in the table's order has the table's layout, so the
// exported entry reaches each member with the object as `this`.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "velquor.h"

namespace {

// Serves a ten-byte string as a stream and counts the calls that arrive through the exported C
// entry. The order of the virtual members is the contract: moving one, or adding one in between,
// would send ops to the wrong member. Read and Seek share position, and a refused Read leaves its
// text and code in error and errorCode for ops 508 and 509 to fetch. The tests call only through
// Velquor_Stream and then inspect the public fields.
class HostStream {
 public:
  // Counts through a pointer that aims at the object's own destroyedCount by default; the members
  // are still alive while this body runs.
  virtual ~HostStream() { ++*destroyed; }  // entries 0 and 1
  // Holds entry 2 so that Release lands on 3; Unused6 does the same ahead of Query at 7.
  virtual void Unused2() {}
  virtual void Release() { ++released; }
  // The pointer belongs to error and is good only until that string changes or the host goes away.
  virtual const char* ErrorText() { return error.c_str(); }
  virtual int ErrorCode() { return errorCode; }
  virtual void Unused6() {}
  virtual bool Query(int32_t what) { return what == 1; }
  virtual int64_t Length() { return static_cast<int64_t>(content.size()); }
  virtual int Set(int64_t value) {
    setValue = value;
    return 0;
  }
  virtual int Read(void* buffer, int count, void* /*out*/) {
    if (failReads) {
      error = "read refused";
      errorCode = 5;
      return -1;
    }
    // Clamps to what is left: at position 8 a request for 4 gives 2, and at 10 it gives 0. The
    // subtraction is unsigned, so position must not lie past the end.
    const int n = std::min<int>(count, static_cast<int>(content.size() - position));
    std::memcpy(buffer, content.data() + position, static_cast<size_t>(n));
    position += static_cast<size_t>(n);
    return n;
  }
  virtual int Write(const void* buffer, int count, void* /*out*/) {
    written.append(static_cast<const char*>(buffer), static_cast<size_t>(count));
    return count;
  }
  virtual int Seek(int64_t offset, int whence, void* /*out*/) {
    if (!seekable) return -1;
    // Whence 0 is absolute; any other value counts from the current position.
    position = static_cast<size_t>(whence == 0 ? offset : static_cast<int64_t>(position) + offset);
    return static_cast<int>(position);
  }
  // Returns the running count, so the first flush answers 1 and the result is traceable to this
  // member.
  virtual int Flush() { return ++flushes; }
  virtual int Close(void** /*args*/, void* /*out*/) {
    ++closes;
    return 0;
  }

  std::string content = "0123456789";
  size_t position = 0;
  std::string written;
  std::string error;
  int errorCode = 0;
  int64_t setValue = 0;
  bool failReads = false;
  bool seekable = true;
  int released = 0, closes = 0, flushes = 0;
  int* destroyed = &destroyedCount;
  int destroyedCount = 0;
};

// Packs the two argument slots, with b stored by value rather than by address. The result is
// void*, hence the casts at the calls.
void* Args(void** args, void* a, intptr_t b) {
  args[0] = a;
  args[1] = reinterpret_cast<void*>(b);
  return args;
}

TEST(VelquorStreamCppHostTest, EveryOperationReachesItsMember) {
  HostStream host;
  void* args[2];
  char buffer[8] = {0};
  EXPECT_EQ(4, Velquor_Stream(&host, 500, static_cast<void**>(Args(args, buffer, 4)), nullptr));
  EXPECT_EQ("0123", std::string(buffer, 4));
  EXPECT_EQ(0, Velquor_Stream(&host, 500, static_cast<void**>(Args(args, buffer, 0)), nullptr));  // 0 bytes
  EXPECT_EQ(4u, host.position);

  EXPECT_EQ(3, Velquor_Stream(&host, 501, static_cast<void**>(Args(args, const_cast<char*>("xyz"), 3)), nullptr));
  EXPECT_EQ("xyz", host.written);

  // Passed by address, with whence 0 beside it. Landing on 8 leaves two bytes for the next read.
  int64_t offset = 8;
  EXPECT_EQ(8, Velquor_Stream(&host, 502, static_cast<void**>(Args(args, &offset, 0)), nullptr));
  EXPECT_EQ(2, Velquor_Stream(&host, 500, static_cast<void**>(Args(args, buffer, 4)), nullptr));  // then the end
  EXPECT_EQ(0, Velquor_Stream(&host, 500, static_cast<void**>(Args(args, buffer, 4)), nullptr));

  EXPECT_EQ(1, Velquor_Stream(&host, 503, nullptr, nullptr));

  int32_t what = 1;
  // Starts at 9, which is neither answer, so a missing store would show.
  unsigned char answer = 9;
  EXPECT_EQ(0, Velquor_Stream(&host, 505, reinterpret_cast<void**>(&what), &answer));
  EXPECT_EQ(1, answer);
  what = 2;
  EXPECT_EQ(0, Velquor_Stream(&host, 505, reinterpret_cast<void**>(&what), &answer));
  EXPECT_EQ(0, answer);

  int64_t length = -1;
  EXPECT_EQ(0, Velquor_Stream(&host, 506, nullptr, &length));
  EXPECT_EQ(10, length);

  int64_t value = -42;
  EXPECT_EQ(0, Velquor_Stream(&host, 507, static_cast<void**>(Args(args, &value, 0)), nullptr));
  EXPECT_EQ(-42, host.setValue);

  // A single close op leads to both Close and Release.
  EXPECT_EQ(0, Velquor_Stream(&host, 504, nullptr, nullptr));
  EXPECT_EQ(1, host.closes);
  EXPECT_EQ(1, host.released);
  EXPECT_EQ(0, host.destroyedCount);  // the destructors are never called
}

// A failing read and a stream that cannot seek come back as failures, with
// the host's error text and code readable afterwards.
TEST(VelquorStreamCppHostTest, FailuresReachTheCaller) {
  HostStream host;
  host.failReads = true;
  host.seekable = false;
  void* args[2];
  char buffer[4];
  EXPECT_EQ(-1, Velquor_Stream(&host, 500, static_cast<void**>(Args(args, buffer, 4)), nullptr));
  const char* text = nullptr;
  int32_t code = 0;
  EXPECT_EQ(0, Velquor_Stream(&host, 508, nullptr, &text));
  EXPECT_STREQ("read refused", text);
  EXPECT_EQ(0, Velquor_Stream(&host, 509, nullptr, &code));
  EXPECT_EQ(5, code);
  int64_t offset = 0;
  // Seek refuses before it touches position, and its -1 is returned unchanged.
  EXPECT_EQ(-1, Velquor_Stream(&host, 502, static_cast<void**>(Args(args, &offset, 0)), nullptr));
}

TEST(VelquorStreamCppHostTest, NullStream) {
  const char* text = nullptr;
  EXPECT_EQ(0, Velquor_Stream(nullptr, 508, nullptr, &text));
  EXPECT_STREQ("Invalid stream pointer.", text);
  // Starts at 0 so that the stored -1 is visible.
  int32_t code = 0;
  EXPECT_EQ(0, Velquor_Stream(nullptr, 509, nullptr, &code));
  EXPECT_EQ(-1, code);
  EXPECT_EQ(-1, Velquor_Stream(nullptr, 500, nullptr, nullptr));
}

}  // namespace

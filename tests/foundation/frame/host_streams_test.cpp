// The streams a host passes to a component: none, the component's own
// callback streams (one per stream number, each calling the host's sink
// with its number), or the host's own stream objects.
#include "foundation/frame/host_streams.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/io/memory_stream.h"

namespace velquor {
namespace {

struct Engine {};

// The stream numbers of the sink calls.
int RecordStreamNumber(void* context, int, int, void** argv, int* lens) {
  static_cast<std::vector<int>*>(context)->push_back(*static_cast<int32_t*>(argv[0]));
  lens[1] = 0;
  return 0;
}

TEST(HostStreams, NoneOwnOrTheHostsStream) {
  std::vector<int> calls;
  WithHostStreams<Engine> e;
  e.AttachHost(RecordStreamNumber, &calls);
  void* const own = reinterpret_cast<void*>(static_cast<intptr_t>(1));

  DataStream* stream = reinterpret_cast<DataStream*>(&calls);
  EXPECT_EQ(e.SelectHostStream(nullptr, 7, stream), 0);
  EXPECT_EQ(stream, nullptr);

  MemoryStream host;
  EXPECT_EQ(e.SelectHostStream(&host, 7, stream), 0);
  EXPECT_EQ(stream, &host);

  DataStream* first = nullptr;
  DataStream* second = nullptr;
  DataStream* again = nullptr;
  ASSERT_EQ(e.SelectHostStream(own, 7, first), 0);
  ASSERT_EQ(e.SelectHostStream(own, (3 << 16) + 7, second), 0);
  ASSERT_EQ(e.SelectHostStream(own, 7, again), 0);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(first, again);
  char byte;
  first->Read(&byte, 1);
  second->Read(&byte, 1);
  EXPECT_EQ(calls, (std::vector<int>{7, (3 << 16) + 7}));
}

}  // namespace
}  // namespace velquor

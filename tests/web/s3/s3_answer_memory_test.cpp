// What an S3 listing of hostile size costs: the peak memory of parsing
// listings of objects of about 230 bytes (100 MB) and of 200 bytes (10 MB),
// by an engine with an event sink and one without, each in a child process
// (the factors s3.h states), and TransferredDataLimit, which bounds what a
// listing takes in before it is refused. The sanitized build reads a tenth
// of each and checks the results only: its allocator keeps freed blocks and
// the peak says nothing there.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "child_process.h"
#include "test_util.h"
#include "web/answer_file_peer.h"
#include "web/s3/s3_test_engine.h"

namespace velquor {
namespace {

constexpr bool kMeasured = test_util::kResidentSizesMeasure;

// A ListObjectsV2 answer of at least size bytes, as a whole HTTP response;
// keys of keyPrefix and the object's number.
std::string ListingResponse(size_t size, const std::string& keyPrefix) {
  std::string body =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ListBucketResult xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">"
      "<Name>alpha</Name><Prefix></Prefix><KeyCount>0</KeyCount><MaxKeys>1000</MaxKeys><IsTruncated>false</IsTruncated>";
  for (int i = 0; body.size() < size; ++i) {
    body += "<Contents><Key>" + keyPrefix + std::to_string(i) +
            "</Key><LastModified>2026-01-02T03:04:05.000Z</LastModified><ETag>&quot;9b2cf535f27731c974343645a3985328"
            "&quot;</ETag><Size>" + std::to_string(1000 + i) + "</Size><StorageClass>STANDARD</StorageClass></Contents>";
  }
  body += "</ListBucketResult>";
  return "HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

// The engine that counts the ObjectList events it raises.
class CountingEngine : public s3_test::TestEngine {
 public:
  int FireObjectList(const char*, const S3ObjectRecord&) override {
    ++events;
    return 0;
  }
  int events = 0;
};

// Points the engine at the endpoint on port and lists the bucket; the peak
// growth of it in growthKib.
int List(s3_test::TestEngine& e, int port, long* growthKib) {
  e.SetServiceProvider(kS3Custom);
  e.SetServiceUrl(("http://127.0.0.1:" + std::to_string(port)).c_str());
  e.UseVirtualHosting = 0;
  e.SetAccessKey("AKIDLOCAL");
  e.SetSecretKey("local/secret+key");
  e.SetBucket("alpha");
  e.Timeout = 60000;
  int rc = 0;
  *growthKib = test_util::PeakResidentGrowthKib([&] { rc = e.ListObjects(); });
  return rc;
}

// The peak of reading a listing: the body once (it moves to the parser),
// its document and the records; s3.h states the factors.
TEST(S3AnswerMemory, ListingsOfSmallObjectsWithAndWithoutASink) {
  peer_test::PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  const struct {
    const char* what;
    const char* keyPrefix;
    size_t bytes;
    bool sink;
    double factor;  // the bound of the peak growth, times the answer's size
  } cases[] = {
      {"230-byte objects", "photos/2026/01/img-", kMeasured ? 100u << 20 : 10u << 20, false, 5.0},
      {"230-byte objects", "photos/2026/01/img-", kMeasured ? 100u << 20 : 10u << 20, true, 5.0},
      {"200-byte objects", "", kMeasured ? 10u << 20 : 1u << 20, false, 6.0},
      {"200-byte objects", "", kMeasured ? 10u << 20 : 1u << 20, true, 6.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + (c.sink ? ", with a sink" : ", without a sink"));
    const std::string response = ListingResponse(c.bytes, c.keyPrefix);
    std::ofstream(folder.File("answer"), std::ios::binary) << response;
    peer_test::AnswerFilePeer peer(folder);
    REQUIRE_PEER(peer);
    const std::string answer = test_util::InChildProcess([&] {
      test_util::ReturnFreeMemory();
      CountingEngine counting;
      s3_test::TestEngine plain;
      s3_test::TestEngine& e = c.sink ? counting : plain;
      long growth = 0;
      const int rc = List(e, peer.port(), &growth);
      return std::to_string(rc) + " " + std::to_string(e.Objects.Count()) + " " + std::to_string(counting.events) +
             " " + std::to_string(growth) + " " + (e.Objects.Count() > 1 ? e.Objects.At(1)->Name.CStr() : "-") + " " +
             std::to_string(e.Objects.Count() > 1 ? e.Objects.At(1)->Size : -1);
    });
    int rc = -1, objects = -1, events = -1;
    long growth = -1, size = -1;
    char name[128] = "";
    ASSERT_EQ(std::sscanf(answer.c_str(), "%d %d %d %ld %127s %ld", &rc, &objects, &events, &growth, name, &size), 6)
        << answer;
    EXPECT_EQ(rc, 0);
    EXPECT_GT(objects, static_cast<int>(c.bytes / 240));
    EXPECT_EQ(events, c.sink ? objects : 0);
    EXPECT_EQ(std::string(name), std::string(c.keyPrefix) + "1");
    EXPECT_EQ(size, 1001);
    const double factor = static_cast<double>(growth) * 1024 / static_cast<double>(response.size());
    std::printf("[ memory   ] S3 listing of %zu bytes, %d %s%s: peak growth %ld KiB, %.2f times the answer\n",
                response.size(), objects, c.what, c.sink ? " with a sink" : "", growth, factor);
    if (kMeasured) {
      EXPECT_LT(factor, c.factor);
    }
  }
}

// With TransferredDataLimit a listing over it is refused and what it holds
// stays within the limit.
TEST(S3AnswerMemory, LimitKeptByAListing) {
  peer_test::PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  std::ofstream(folder.File("answer"), std::ios::binary) << ListingResponse(100 << 20, "photos/2026/01/img-");
  s3_test::TestEngine e;
  ASSERT_EQ(e.Set("TransferredDataLimit=10485760"), 0);
  long growth = 0;
  {
    peer_test::AnswerFilePeer peer(folder);
    REQUIRE_PEER(peer);
    EXPECT_EQ(List(e, peer.port(), &growth), 613);
  }
  EXPECT_EQ(e.Error(), "The response is larger than TransferredDataLimit.");
  EXPECT_EQ(e.Objects.Count(), 0);
  std::printf("S3 listing of over 100 MB with a 10 MB limit: peak growth %ld KiB\n", growth);
  if (kMeasured) {
    EXPECT_LT(growth, 40 << 10);
  }
  // An answer within the limit is read.
  std::ofstream(folder.File("answer"), std::ios::binary) << ListingResponse(1 << 20, "photos/2026/01/img-");
  peer_test::AnswerFilePeer peer(folder);
  REQUIRE_PEER(peer);
  EXPECT_EQ(List(e, peer.port(), &growth), 0) << e.Error();
  EXPECT_GT(e.Objects.Count(), 4000);
}

}  // namespace
}  // namespace velquor

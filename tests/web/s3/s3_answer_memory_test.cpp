// What an S3 listing of hostile size costs: the peak memory of parsing a
// 100 MB answer (the factor s3.h states), and TransferredDataLimit, which
// bounds what a listing takes in before it is refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "test_util.h"
#include "web/answer_file_peer.h"
#include "web/s3/s3_test_engine.h"

namespace velquor {
namespace {

// A ListObjectsV2 answer of at least size bytes, as a whole HTTP response.
std::string ListingResponse(size_t size) {
  std::string body =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ListBucketResult xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">"
      "<Name>alpha</Name><Prefix></Prefix><KeyCount>0</KeyCount><MaxKeys>1000</MaxKeys><IsTruncated>false</IsTruncated>";
  for (int i = 0; body.size() < size; ++i) {
    body += "<Contents><Key>photos/2026/01/img-" + std::to_string(i) +
            ".jpg</Key><LastModified>2026-01-02T03:04:05.000Z</LastModified><ETag>&quot;9b2cf535f27731c974343645a3985328"
            "&quot;</ETag><Size>" + std::to_string(1000 + i) + "</Size><StorageClass>STANDARD</StorageClass></Contents>";
  }
  body += "</ListBucketResult>";
  return "HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

class S3AnswerMemory : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.ok()); }
  // Serves the response file once; the engine lists the bucket.
  int List(s3_test::TestEngine& e, long* growthKib) {
    peer_test::AnswerFilePeer peer(folder_);
    if (!peer.ok()) return -1;
    e.SetServiceProvider(kS3Custom);
    e.SetServiceUrl(("http://127.0.0.1:" + std::to_string(peer.port())).c_str());
    e.UseVirtualHosting = 0;
    e.SetAccessKey("AKIDLOCAL");
    e.SetSecretKey("local/secret+key");
    e.SetBucket("alpha");
    e.Timeout = 60000;
    int rc = 0;
    *growthKib = test_util::PeakResidentGrowthKib([&] { rc = e.ListObjects(); });
    return rc;
  }
  peer_test::PeerFolder folder_;
};

// The peak of reading a 100 MB listing: the body once (it moves to the
// parser), its document and the records; s3.h states the factor.
TEST_F(S3AnswerMemory, ListingOf100MB) {
  const std::string response = ListingResponse(100 << 20);
  std::ofstream(folder_.File("answer"), std::ios::binary) << response;
  s3_test::TestEngine e;
  long growth = 0;
  ASSERT_EQ(List(e, &growth), 0) << e.Error();
  const double factor = static_cast<double>(growth) * 1024 / static_cast<double>(response.size());
  std::printf("S3 listing of %zu bytes, %d objects: peak growth %ld KiB, %.2f times the answer\n", response.size(),
              e.Objects.Count(), growth, factor);
  EXPECT_GT(e.Objects.Count(), 400000);
  EXPECT_STREQ(e.Objects.At(1)->Name.CStr(), "photos/2026/01/img-1.jpg");
  EXPECT_EQ(e.Objects.At(1)->Size, 1001);
  if (test_util::kResidentSizesMeasure) {
    EXPECT_LT(factor, 5.0);
  }
}

// With TransferredDataLimit a listing over it is refused and what it holds
// stays within the limit.
TEST_F(S3AnswerMemory, LimitKeptByAListing) {
  const std::string response = ListingResponse(100 << 20);
  std::ofstream(folder_.File("answer"), std::ios::binary) << response;
  s3_test::TestEngine e;
  ASSERT_EQ(e.Set("TransferredDataLimit=10485760"), 0);
  long growth = 0;
  EXPECT_EQ(List(e, &growth), 613);
  EXPECT_EQ(e.Error(), "The response is larger than TransferredDataLimit.");
  EXPECT_EQ(e.Objects.Count(), 0);
  std::printf("S3 listing of %zu bytes with a 10 MB limit: peak growth %ld KiB\n", response.size(), growth);
  if (test_util::kResidentSizesMeasure) {
    EXPECT_LT(growth, 40 << 10);
  }
  // An answer within the limit is read.
  std::ofstream(folder_.File("answer"), std::ios::binary) << ListingResponse(1 << 20);
  EXPECT_EQ(List(e, &growth), 0) << e.Error();
  EXPECT_GT(e.Objects.Count(), 4000);
}

}  // namespace
}  // namespace velquor

// What a REST answer of hostile size costs: the peak memory of reading a
// 100 MB JSON answer of small objects into its tree (the factor rest.h
// states), served once by a scripted endpoint, and the tree read after.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "test_util.h"
#include "web/answer_file_peer.h"
#include "web/services/rest_client_engine.h"

namespace velquor {
namespace {

// A list of objects of about 80 bytes, as an API that lists records
// answers: an id, a name, a price, a flag and two tags; at least size bytes.
std::string SmallObjects(size_t size, int* count) {
  std::string body = "{\"items\":[";
  int n = 0;
  for (; body.size() < size; ++n) {
    const std::string id = std::to_string(100000 + n);
    if (n > 0) body += ",";
    body += "{\"id\":" + id + ",\"name\":\"item " + id + "\",\"price\":" + std::to_string(n % 1000) +
            ".5,\"active\":" + (n % 2 == 0 ? "true" : "false") + ",\"tags\":[\"a\",\"b\"]}";
  }
  *count = n;
  return body + "]}";
}

TEST(RestAnswerMemory, JsonAnswerOf100MBOfSmallObjects) {
  peer_test::PeerFolder folder;
  ASSERT_TRUE(folder.ok());
  int count = 0;
  const std::string body = SmallObjects(100 << 20, &count);
  const std::string response = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  std::ofstream(folder.File("answer"), std::ios::binary) << response;
  peer_test::AnswerFilePeer peer(folder);
  ASSERT_TRUE(peer.ok());
  RestClientEngine e;
  e.Reset();
  e.Timeout = 60000;
  e.SetBuildDom(true);
  int rc = -1;
  const std::string url = "http://127.0.0.1:" + std::to_string(peer.port()) + "/items";
  const long growth = test_util::PeakResidentGrowthKib([&] { rc = e.SendRequest(url.c_str(), kHttpGet); });
  ASSERT_EQ(rc, 0) << e.lastErrorText.CStr();
  const double factor = static_cast<double>(growth) * 1024 / static_cast<double>(body.size());
  std::printf("REST JSON answer of %zu bytes, %d objects: peak growth %ld KiB, %.2f times the answer\n", body.size(),
              count, growth, factor);
  // The tree reads as the answer: the last object's members (strings as
  // written, quotes included, by default).
  ASSERT_EQ(e.SetNavPath("/json/items/[last()]"), 0) << e.lastErrorText.CStr();
  EXPECT_EQ(e.NavChildCount(), 5);
  EXPECT_STREQ(e.NavChildText(1), ("\"item " + std::to_string(100000 + count - 1) + "\"").c_str());
  ASSERT_EQ(e.SetNavPath("/json/items"), 0);
  EXPECT_EQ(e.NavChildCount(), count);
  if (test_util::kResidentSizesMeasure) {
    EXPECT_LT(factor, 4.0);
  }
}

}  // namespace
}  // namespace velquor

// What an OData answer of hostile size costs: the peak memory of reading a
// 100 MB Atom feed and a 100 MB JSON feed (the factors odata.h states),
// each served once by a scripted endpoint.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "test_util.h"
#include "web/answer_file_peer.h"
#include "web/odata/odata_client_engine.h"

namespace velquor {
namespace {

std::string Http(const std::string& type, const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nDataServiceVersion: 3.0\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// An Atom feed of entries of about 2.4 KB (a long description each), at
// least size bytes.
std::string AtomFeed(size_t size, int* count) {
  std::string body =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><feed xml:base=\"http://h/v3/\" xmlns=\"http://www.w3.org/2005/Atom\" "
      "xmlns:d=\"http://schemas.microsoft.com/ado/2007/08/dataservices\" "
      "xmlns:m=\"http://schemas.microsoft.com/ado/2007/08/dataservices/metadata\"><id>http://h/v3/Products</id>"
      "<title type=\"text\">Products</title><updated>2026-01-01T00:00:00Z</updated>";
  const std::string text(2000, 'd');
  int n = 0;
  for (; body.size() < size; ++n) {
    const std::string id = std::to_string(n);
    body += "<entry><id>http://h/v3/Products(" + id + ")</id><title type=\"text\">Item " + id +
            "</title><updated>2026-01-01T00:00:00Z</updated><author><name/></author><link rel=\"edit\" title=\"Product\" "
            "href=\"Products(" + id + ")\"/><category term=\"Shop.Product\" "
            "scheme=\"http://schemas.microsoft.com/ado/2007/08/dataservices/scheme\"/><content type=\"application/xml\">"
            "<m:properties><d:ID m:type=\"Edm.Int32\">" + id + "</d:ID><d:Name>Item " + id + "</d:Name><d:Text>" + text +
            "</d:Text><d:Price m:type=\"Edm.Decimal\">2.5</d:Price></m:properties></content></entry>";
  }
  *count = n;
  return body + "</feed>";
}

// A version 4 JSON feed of entries of about 2.4 KB, at least size bytes.
std::string JsonFeed(size_t size, int* count) {
  std::string body = "{\"@odata.context\":\"http://h/v4/$metadata#Products\",\"value\":[";
  const std::string text(2000, 'd');
  int n = 0;
  for (; body.size() < size; ++n) {
    const std::string id = std::to_string(n);
    if (n > 0) body += ",";
    body += "{\"@odata.id\":\"http://h/v4/Products(" + id + ")\",\"@odata.etag\":\"W/\\\"" + id + "\\\"\",\"ID\":" + id +
            ",\"Name\":\"Item " + id + "\",\"Text\":\"" + text + "\",\"Price\":2.5}";
  }
  *count = n;
  return body + "]}";
}

class ODataAnswerMemory : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.ok()); }
  // Serves the answer file once to a query; the peak growth of reading it.
  int Query(ODataClientEngine& e, int version, long* growthKib) {
    peer_test::AnswerFilePeer peer(folder_);
    if (!peer.ok()) return -1;
    e.Reset();
    e.Timeout = 60000;
    e.SetODataVersion(version);
    e.ServiceRootURI.Assign(("http://127.0.0.1:" + std::to_string(peer.port()) + "/v").c_str());
    e.ResourcePath.Assign("Products");
    int rc = 0;
    *growthKib = test_util::PeakResidentGrowthKib([&] { rc = e.QueryService(); });
    return rc;
  }
  peer_test::PeerFolder folder_;

  // Reads a 100 MB feed of the form; its factor, bounded by bound.
  void ReadFeed(const char* name, int version, const char* type, std::string (*make)(size_t, int*), double bound) {
    int count = 0;
    const std::string response = Http(type, make(100 << 20, &count));
    std::ofstream(folder_.File("answer"), std::ios::binary) << response;
    ODataClientEngine e;
    long growth = 0;
    ASSERT_EQ(Query(e, version, &growth), 0) << e.lastErrorText.CStr();
    EXPECT_EQ(e.Entries.Count(), count);
    const double factor = static_cast<double>(growth) * 1024 / static_cast<double>(response.size());
    std::printf("OData %s feed of %zu bytes, %d entries: peak growth %ld KiB, %.2f times the answer\n", name,
                response.size(), count, growth, factor);
    ASSERT_GT(e.Entries.Count(), 1);
    EXPECT_NE(std::string(e.Entries.At(1)->GetId()).find("Products(1)"), std::string::npos);
    if (version == 1) {
      EXPECT_STREQ(e.Entries.At(1)->GetTitle(), "Item 1");  // read from the feed's document
    }
    if (test_util::kResidentSizesMeasure) {
      EXPECT_LT(factor, bound);
    }
  }
};

TEST_F(ODataAnswerMemory, AtomFeedOf100MB) { ReadFeed("Atom", 1, "application/atom+xml;charset=utf-8", AtomFeed, 6.0); }

TEST_F(ODataAnswerMemory, JsonFeedOf100MB) {
  ReadFeed("JSON", 2, "application/json;odata.metadata=minimal", JsonFeed, 4.0);
}

// A 100 MB JSON answer that is no OData document fails with 902; its error
// text is the start of the body, not all of it.
TEST_F(ODataAnswerMemory, JsonThatIsNoODataOf100MB) {
  std::string body = "{\"items\":[";
  for (int i = 0; body.size() < (100u << 20); ++i) body += (i > 0 ? ",\"" : "\"") + std::string(1000, 'x') + "\"";
  body += "]}";
  const std::string response = Http("application/json", body);
  std::ofstream(folder_.File("answer"), std::ios::binary) << response;
  ODataClientEngine e;
  long growth = 0;
  EXPECT_EQ(Query(e, 2, &growth), 902);
  EXPECT_EQ(e.lastErrorText.Length(), 4096 + 3);
  EXPECT_EQ(std::string(e.lastErrorText.CStr()).rfind("{\"items\":[\"xxx", 0), 0u);
  const double factor = static_cast<double>(growth) * 1024 / static_cast<double>(response.size());
  std::printf("OData JSON answer of %zu bytes that is no OData document: peak growth %ld KiB, %.2f times the answer\n",
              response.size(), growth, factor);
  if (test_util::kResidentSizesMeasure) {
    EXPECT_LT(factor, 4.5);
  }
}

}  // namespace
}  // namespace velquor

// What an OData answer of hostile size costs: the peak memory of reading
// Atom and JSON feeds of large entries (2.4 KB) and of small ones (a few
// dozen bytes), with and without a host that receives the Entry events,
// each served once by a scripted endpoint and read in a child process whose
// peak resident memory is measured (the factors odata.h states). The
// sanitized build reads smaller answers and checks the results only: its
// allocator keeps freed blocks and the peak says nothing there.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "child_process.h"
#include "test_util.h"
#include "web/answer_file_peer.h"
#include "web/odata/odata_client_engine.h"

namespace velquor {
namespace {

constexpr bool kMeasured = test_util::kResidentSizesMeasure;

std::string Http(const std::string& type, const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nDataServiceVersion: 3.0\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

constexpr char kAtomFeedStart[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><feed xml:base=\"http://h/v3/\" xmlns=\"http://www.w3.org/2005/Atom\" "
    "xmlns:d=\"http://schemas.microsoft.com/ado/2007/08/dataservices\" "
    "xmlns:m=\"http://schemas.microsoft.com/ado/2007/08/dataservices/metadata\"><id>http://h/v3/Products</id>"
    "<title type=\"text\">Products</title><updated>2026-01-01T00:00:00Z</updated>";

// An Atom entry of about 2.4 KB (a long description) and its title.
std::string LargeAtomEntry(int n, std::string* title) {
  static const std::string text(2000, 'd');
  const std::string id = std::to_string(n);
  *title = "Item " + id;
  return "<entry><id>http://h/v3/Products(" + id + ")</id><title type=\"text\">Item " + id +
         "</title><updated>2026-01-01T00:00:00Z</updated><author><name/></author><link rel=\"edit\" title=\"Product\" "
         "href=\"Products(" + id + ")\"/><category term=\"Shop.Product\" "
         "scheme=\"http://schemas.microsoft.com/ado/2007/08/dataservices/scheme\"/><content type=\"application/xml\">"
         "<m:properties><d:ID m:type=\"Edm.Int32\">" + id + "</d:ID><d:Name>Item " + id + "</d:Name><d:Text>" + text +
         "</d:Text><d:Price m:type=\"Edm.Decimal\">2.5</d:Price></m:properties></content></entry>";
}

// An Atom entry of a few dozen bytes: an id, a title and one property.
std::string SmallAtomEntry(int n, std::string* title) {
  const std::string id = std::to_string(n);
  *title = "t" + id;
  return "<entry><id>P(" + id + ")</id><title>t" + id + "</title><m:properties><d:ID>" + id +
         "</d:ID></m:properties></entry>";
}

// A version 4 JSON entry of about 2.4 KB.
std::string LargeJsonEntry(int n, std::string* title) {
  static const std::string text(2000, 'd');
  const std::string id = std::to_string(n);
  title->clear();
  return "{\"@odata.id\":\"http://h/v4/Products(" + id + ")\",\"@odata.etag\":\"W/\\\"" + id + "\\\"\",\"ID\":" + id +
         ",\"Name\":\"Item " + id + "\",\"Text\":\"" + text + "\",\"Price\":2.5}";
}

// A JSON entry of a few dozen bytes: a key and a name.
std::string SmallJsonEntry(int n, std::string* title) {
  const std::string id = std::to_string(n);
  title->clear();
  return "{\"ID\":" + id + ",\"N\":\"n" + id + "\"}";
}

// A feed of entries made by entry, at least size bytes; the entries' count.
std::string AtomFeed(size_t size, std::string (*entry)(int, std::string*), int* count) {
  std::string body = kAtomFeedStart;
  std::string title;
  int n = 0;
  for (; body.size() < size; ++n) body += entry(n, &title);
  *count = n;
  return body + "</feed>";
}

std::string JsonFeed(size_t size, std::string (*entry)(int, std::string*), int* count) {
  std::string body = "{\"@odata.context\":\"http://h/v4/$metadata#Products\",\"value\":[";
  std::string title;
  int n = 0;
  for (; body.size() < size; ++n) body += (n > 0 ? "," : "") + entry(n, &title);
  *count = n;
  return body + "]}";
}

// Counts the Entry events and keeps the id and title of the second.
class EntryCounter : public ODataEventInterface {
 public:
  void Entry(const char* id, const char* title, const char*, const char*) override {
    if (++count == 2) second = std::string(id) + "|" + title;
  }
  int count = 0;
  std::string second;
};

struct Shape {
  const char* what;
  bool json;
  std::string (*entry)(int, std::string*);
  size_t bytes;   // of the answer, about (a tenth under the sanitizers)
  bool sink;
  double factor;  // the bound of the peak growth, times the answer's size
};

// Reads the answer of the shape in a child process: "rc entries events
// growth-KiB" of the query, then on lines of their own the id and title of
// entry 1 as the entry reads them and as the Entry event gave them.
std::string QueryInChild(const Shape& s, int port) {
  return test_util::InChildProcess([&] {
    test_util::ReturnFreeMemory();
    ODataClientEngine e;
    EntryCounter counter;
    e.Reset();
    e.Timeout = 60000;
    if (s.sink) e.SetEventInterface(&counter);
    e.SetODataVersion(s.json ? 2 : 1);
    e.ServiceRootURI.Assign(("http://127.0.0.1:" + std::to_string(port) + "/v").c_str());
    e.ResourcePath.Assign("Products");
    int rc = 0;
    const long growth = test_util::PeakResidentGrowthKib([&] { rc = e.QueryService(); });
    std::string read;
    if (e.Entries.Count() > 1) {
      read = e.Entries.At(1)->GetId();
      read += std::string("|") + e.Entries.At(1)->GetTitle();
    }
    return std::to_string(rc) + " " + std::to_string(e.Entries.Count()) + " " + std::to_string(counter.count) + " " +
           std::to_string(growth) + "\n" + read + "\n" + (s.sink ? counter.second : read) + "\n";
  });
}

TEST(ODataAnswerMemory, FeedsOfLargeAndSmallEntriesWithAndWithoutASink) {
  peer_test::PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  const size_t large = kMeasured ? 100u << 20 : 10u << 20;
  const size_t small = kMeasured ? 10u << 20 : 1u << 20;
  const Shape shapes[] = {
      {"Atom, 2.4 KB entries", false, LargeAtomEntry, large, false, 4.0},
      {"Atom, 2.4 KB entries", false, LargeAtomEntry, large, true, 4.0},
      {"Atom, 100-byte entries", false, SmallAtomEntry, small, false, 11.0},
      {"Atom, 100-byte entries", false, SmallAtomEntry, small, true, 11.0},
      {"JSON, 2.4 KB entries", true, LargeJsonEntry, large, false, 1.5},
      {"JSON, 2.4 KB entries", true, LargeJsonEntry, large, true, 1.5},
      {"JSON, 27-byte entries", true, SmallJsonEntry, small, false, 10.5},
      {"JSON, 27-byte entries", true, SmallJsonEntry, small, true, 10.5},
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(std::string(s.what) + (s.sink ? ", with a sink" : ", without a sink"));
    int count = 0;
    const std::string body = s.json ? JsonFeed(s.bytes, s.entry, &count) : AtomFeed(s.bytes, s.entry, &count);
    const std::string response =
        Http(s.json ? "application/json;odata.metadata=minimal" : "application/atom+xml;charset=utf-8", body);
    std::ofstream(folder.File("answer"), std::ios::binary) << response;
    peer_test::AnswerFilePeer peer(folder);
    REQUIRE_PEER(peer);
    const std::string answer = QueryInChild(s, peer.port());
    int rc = -1, entries = -1, events = -1;
    long growth = -1;
    ASSERT_EQ(std::sscanf(answer.c_str(), "%d %d %d %ld", &rc, &entries, &events, &growth), 4) << answer;
    std::istringstream lines(answer);
    std::string read, fired;
    std::getline(lines, read);
    std::getline(lines, read);
    std::getline(lines, fired);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(entries, count);
    EXPECT_EQ(events, s.sink ? count : 0);
    std::string title;
    (void)s.entry(1, &title);
    const std::string id = s.json ? "http://h/v4/Products(1)" : s.entry == SmallAtomEntry ? "P(1)" : "http://h/v3/Products(1)";
    EXPECT_EQ(read, id + "|" + title);
    EXPECT_EQ(fired, id + "|" + title);
    const double factor = static_cast<double>(growth) * 1024 / static_cast<double>(response.size());
    std::printf("[ memory   ] OData %s%s: %zu bytes, %d entries, peak growth %ld KiB, %.2f times the answer\n", s.what,
                s.sink ? " with a sink" : "", response.size(), count, growth, factor);
    if (kMeasured) {
      EXPECT_LT(factor, s.factor);
    }
  }
}

// A 100 MB JSON answer that is no OData document fails with 902; its error
// text is the start of the body, not all of it.
TEST(ODataAnswerMemory, JsonThatIsNoODataOf100MB) {
  peer_test::PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  // Measured as in a fresh process: the allocator's mapping threshold is held
  // at its starting value (large blocks freed before, by an earlier test or
  // the fixture's own strings, would raise it, and the process would then
  // hold the heap copies of the body's growth below 32 MiB).
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  std::string body = "{\"items\":[";
  for (int i = 0; body.size() < (100u << 20); ++i) body += (i > 0 ? ",\"" : "\"") + std::string(1000, 'x') + "\"";
  body += "]}";
  const std::string response = Http("application/json", body);
  std::ofstream(folder.File("answer"), std::ios::binary) << response;
  peer_test::AnswerFilePeer peer(folder);
  REQUIRE_PEER(peer);
  ODataClientEngine e;
  e.Reset();
  e.Timeout = 60000;
  e.SetODataVersion(2);
  e.ServiceRootURI.Assign(("http://127.0.0.1:" + std::to_string(peer.port()) + "/v").c_str());
  e.ResourcePath.Assign("Products");
  int rc = 0;
  const long growth = test_util::PeakResidentGrowthKib([&] { rc = e.QueryService(); });
  EXPECT_EQ(rc, 902);
  EXPECT_EQ(e.lastErrorText.Length(), 4096 + 3);
  EXPECT_EQ(std::string(e.lastErrorText.CStr()).rfind("{\"items\":[\"xxx", 0), 0u);
  const double factor = static_cast<double>(growth) * 1024 / static_cast<double>(response.size());
  std::printf("OData JSON answer of %zu bytes that is no OData document: peak growth %ld KiB, %.2f times the answer\n",
              response.size(), growth, factor);
  if (kMeasured) {
    EXPECT_LT(factor, 1.2);
  }
}

}  // namespace
}  // namespace velquor

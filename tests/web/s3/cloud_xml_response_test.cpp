// The XML response level: responses parsed into the response engine, the
// path helpers (the position restored where they say so), and the XML
// settings, which answer about the last parsed response; also a body
// fetched from the S3 fake.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/frame/config_setting.h"
#include "web/s3/s3_client_engine.h"
#include "web/s3/s3_fake_server.h"

namespace velquor {
namespace {

constexpr char kListing[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<ListBucketResult xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">"
    "<Name>alpha</Name><IsTruncated>TRUE</IsTruncated><KeyCount>2</KeyCount>"
    "<Contents><Key>a.txt</Key><Size>12</Size></Contents>"
    "<Contents><Key>b &amp; c.txt</Key><Size>4294967296</Size></Contents>"
    "<CommonPrefixes><Prefix>  spaced  </Prefix></CommonPrefixes>"
    "</ListBucketResult>";

class XmlLevel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(engine.Reset(kS3Amazon), 1);
    ByteString body;
    body.Assign(kListing);
    ASSERT_EQ(engine.LoadXmlResponse(body), 0) << engine.lastErrorText.CStr();
  }
  std::string Query(const std::string& name) {
    const char* result = nullptr;
    code = ConfigureFromText(engine, name.c_str(), result);
    return result != nullptr ? result : "";
  }
  int Set(const std::string& text) {
    const char* result = nullptr;
    return ConfigureFromText(engine, text.c_str(), result);
  }
  S3ClientEngine engine;
  int code = 0;
};

TEST_F(XmlLevel, HelpersMoveOrKeepThePosition) {
  ASSERT_EQ(engine.MoveToXPath("/ListBucketResult", "/Name"), 1);
  EXPECT_EQ(Query("XPath"), "/ListBucketResult/Name");
  EXPECT_EQ(Query("XText"), "alpha");
  // A missing path: 0 and the position stays.
  EXPECT_EQ(engine.MoveToXPath("/ListBucketResult", "/Owner"), 0);
  EXPECT_EQ(Query("XPath"), "/ListBucketResult/Name");
  EXPECT_EQ(engine.XPathExists("/ListBucketResult", "/KeyCount"), 1);
  EXPECT_EQ(engine.XPathExists("/ListBucketResult", "/Marker"), 0);
  EXPECT_EQ(Query("XPath"), "/ListBucketResult/Name");

  // GetTextAt reads elsewhere and comes back.
  ByteString text;
  ASSERT_EQ(engine.GetTextAt("/ListBucketResult/Contents[2]/Key", text), 1);
  EXPECT_STREQ(text.CStr(), "b & c.txt");
  EXPECT_EQ(Query("XPath"), "/ListBucketResult/Name");
  EXPECT_EQ(engine.GetTextAt("/ListBucketResult/Contents[3]/Key", text), 0);
  EXPECT_EQ(Query("XPath"), "/ListBucketResult/Name");

  // The indexed form counts children from 1.
  ASSERT_EQ(engine.SetIndexedXPath("/ListBucketResult", 5, "/Size"), 0);
  EXPECT_EQ(engine.CurrentTextAsInt64(), 4294967296LL);
  ASSERT_EQ(engine.SetIndexedXPath("/ListBucketResult", 4, "/Size"), 0);
  EXPECT_EQ(engine.CurrentTextAsInt(), 12);
  EXPECT_NE(engine.SetIndexedXPath("/ListBucketResult", 9, ""), 0);
  ASSERT_EQ(engine.MoveToXPath("/ListBucketResult/IsTruncated", ""), 1);
  EXPECT_EQ(engine.CurrentTextIsTrue(), 1);
  ASSERT_EQ(engine.MoveToXPath("/ListBucketResult/KeyCount", ""), 1);
  EXPECT_EQ(engine.CurrentTextIsTrue(), 0);
}

// A number in a response is its leading digits with their sign; one that
// 64 bits cannot hold stops at the largest value of its sign.
TEST_F(XmlLevel, NumbersOfAResponseStayInRange) {
  const struct {
    const char* text;
    int64_t value;
  } kCases[] = {
      {" 42 MB", 42},
      {"-17", -17},
      {"+9223372036854775807", INT64_MAX},
      {"9223372036854775808", INT64_MAX},
      {"123456789012345678901234567890", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"-99999999999999999999999", INT64_MIN},
      {"size", 0},
  };
  for (const auto& c : kCases) {
    ByteString body;
    body.Assign(("<P><Size>" + std::string(c.text) + "</Size></P>").c_str());
    ASSERT_EQ(engine.LoadXmlResponse(body), 0) << c.text;
    ASSERT_EQ(engine.MoveToXPath("/P/Size", ""), 1) << c.text;
    EXPECT_EQ(engine.CurrentTextAsInt64(), c.value) << c.text;
  }
}

TEST_F(XmlLevel, SettingsAnswerAboutTheLastResponse) {
  ASSERT_EQ(Set("XPath=/ListBucketResult/Contents[1]"), 0);
  EXPECT_EQ(Query("XChildCount"), "2");
  EXPECT_EQ(Query("XChildName[0]"), "Key");
  EXPECT_EQ(Query("XChildXText[1]"), "12");
  // An index equal to the count, or negative, answers nothing.
  EXPECT_EQ(Query("XChildName[2]"), "");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Query("XChildXText[-1]"), "");
  EXPECT_EQ(Query("XElement"), "Contents");
  EXPECT_EQ(Query("XParent"), "ListBucketResult");
  EXPECT_EQ(Query("XSubTree"), "<Contents><Key>a.txt</Key><Size>12</Size></Contents>");
  // A value given to a query-only name is accepted and ignored.
  EXPECT_EQ(Set("XText=changed"), 0);
  EXPECT_EQ(Set("XChildCount=9"), 0);
  EXPECT_EQ(Query("XChildCount"), "2");
  // A path that does not resolve fails with the XML engine's code.
  EXPECT_NE(Set("XPath=/ListBucketResult/Nothing"), 0);
  EXPECT_FALSE(engine.lastErrorText.IsEmpty());
}

TEST_F(XmlLevel, PreserveWhitespaceAppliesAtTheNextParse) {
  EXPECT_EQ(Query("XMLPreserveWhitespace"), "0");
  ASSERT_EQ(Set("XPath=/ListBucketResult/CommonPrefixes/Prefix"), 0);
  const std::string trimmed = Query("XText");
  EXPECT_EQ(trimmed, "spaced");
  ASSERT_EQ(Set("XMLPreserveWhitespace=true"), 0);
  EXPECT_EQ(Query("XMLPreserveWhitespace"), "1");
  EXPECT_EQ(Query("XText"), trimmed);  // the held response is unchanged
  ByteString body;
  body.Assign(kListing);
  ASSERT_EQ(engine.LoadXmlResponse(body), 0);
  ASSERT_EQ(Set("XPath=/ListBucketResult/CommonPrefixes/Prefix"), 0);
  EXPECT_EQ(Query("XText"), "  spaced  ");
  // The component reset keeps it; the full reset turns it off.
  ASSERT_EQ(engine.ResetComponent(), 0);
  EXPECT_EQ(Query("XMLPreserveWhitespace"), "1");
  ASSERT_EQ(engine.Reset(kS3Amazon), 1);
  EXPECT_EQ(Query("XMLPreserveWhitespace"), "0");
}

TEST_F(XmlLevel, MalformedBodyFailsAndEmptyBodyClears) {
  ByteString body;
  body.Assign("<ListBucketResult><Name>alpha</ListBucketResult>");
  EXPECT_NE(engine.LoadXmlResponse(body), 0);
  EXPECT_FALSE(engine.lastErrorText.IsEmpty());
  body.Clear();
  EXPECT_EQ(engine.LoadXmlResponse(body), 0);
  EXPECT_EQ(engine.XPathExists("/ListBucketResult", ""), 0);
}

TEST(XmlLevelPeer, BodiesOfTheFake) {
  s3_test::S3FakeServer server;
  const std::string why = server.Start();
  if (!why.empty()) GTEST_SKIP() << why;
  S3ClientEngine engine;
  ASSERT_EQ(engine.Reset(kS3Amazon), 1);
  engine.SetUrl((server.Url() + "/").c_str(), 0);
  ASSERT_EQ(engine.RunStorageRequest(kHttpGet, true), 0) << engine.lastErrorText.CStr();
  EXPECT_EQ(engine.ResponseIsXml(), 1);
  ByteString text;
  ASSERT_EQ(engine.GetTextAt("/ListAllMyBucketsResult/Owner/DisplayName", text), 1);
  EXPECT_STREQ(text.CStr(), "tester");
  ASSERT_EQ(engine.GetTextAt("/ListAllMyBucketsResult/Buckets/Bucket[2]/Name", text), 1);
  EXPECT_STREQ(text.CStr(), "beta");
  // An error answer: the body is parsed and its code and message are the
  // error text of code 600.
  engine.SetUrl((server.Url() + "/alpha/none.txt").c_str(), 0);
  EXPECT_EQ(engine.RunStorageRequest(kHttpGet, true), 600);
  EXPECT_EQ(engine.StatusCode, 404);
  EXPECT_STREQ(engine.lastErrorText.CStr(), "NoSuchKey: The specified key does not exist.");
  ASSERT_EQ(engine.GetTextAt("/Error/Code", text), 1);
  EXPECT_STREQ(text.CStr(), "NoSuchKey");
}

}  // namespace
}  // namespace velquor

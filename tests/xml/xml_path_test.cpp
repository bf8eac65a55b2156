// Path navigation over the parsed document.
#include <gtest/gtest.h>

#include <string>

#include "xml/xml_parser.h"
#include "xml_recorder.h"

namespace velquor {
namespace {

using testing::ParseWhole;

class XmlPath : public ::testing::Test {
 protected:
  void SetUp() override {
    parser.buildDom = 1;
    ASSERT_EQ(ParseWhole(parser, "<r><a x=\"1\"/><b/><a x=\"2\"><c/></a><a x=\"1/2\"/></r>"), 0);
  }
  // Identifies the current element by name and its x attribute.
  std::string Here() {
    XmlCompactDom& d = parser.Document();
    std::string s = d.GetLocalName();
    for (uint32_t i = 0; i < d.GetAttributeCount(); ++i) s += std::string("@") + d.GetAttributeValue(i);
    return s;
  }
  XmlParser parser;
};

TEST_F(XmlPath, AbsoluteAndRelativeSteps) {
  struct Case {
    const char* path;
    int code;
    const char* at;    // position after the call ("" to skip)
    const char* text;  // currentPath after success, or the error text
  };
  const Case cases[] = {
      {"/r/a[2]/c", 0, "c", "/r/a[2]/c"},
      {"/r/a[@x='2']", 0, "a@2", "/r/a[2]"},
      {"/r/a[@x=2]", 0, "a@2", "/r/a[2]"},
      {"/r/a[@x=\"2\"]", 0, "a@2", "/r/a[2]"},
      {"/r/a[@x]", 0, "a@1", "/r/a"},
      {"/r/a[@x='1/2']", 0, "a@1/2", "/r/a[3]"},
      {"/r/a[@x=3]", 208, "r", "No such child."},
      {"/r/[2]", 0, "b", "/r/[2]"},
      {"/r/[last()]", 0, "a@1/2", "/r/[4]"},
      {"/r/[LAST()]", 0, "a@1/2", "/r/[4]"},
      {"/r/[last()-3]", 0, "a@1", "/r/[1]"},
      {"/r/[last()+1]", 207, "r", "Invalid XPath."},
      {"/r/[0]", 207, "r", ""},
      {"/r/[9]", 207, "r", ""},
      {"/q", 209, "", "Top element does not match start of path."},
      {"/r/1a", 207, "r", "Invalid XPath."},
      {"/r/a!", 207, "r", "Invalid XPath."},
      {"/r/z", 208, "r", "No such child."},
      {"/r/a/next()", 0, "b", "/r/b"},
      {"/r/b/following-sibling::*[1]", 0, "a@2", "/r/a"},
      {"/r/a[2]/prev()", 0, "b", "/r/b"},
      {"/r/a/prev()", 0, "a@1", "/r/a"},
      {"/r/b/preceding-sibling::*[1]", 0, "a@1", "/r/a"},
      {"/r/a/last()", 0, "a@1/2", "/r/a"},
      {"/r/child::*[1]", 0, "a@1", "/r/a"},
      {"/r/--", 0, "a@1", "/r/a"},
      {"/r/a[2]/c/..", 0, "a@2", "/r/a[2]"},
      {"/r/a[2]/c/../prev()", 0, "b", "/r/b"},
      {"/r/a[2]/c/Parent::/++", 0, "r", "/r"},
      {"/r/..", 208, "r", ""},
      {"/", 0, "r", "/r"},
      {"/[1]/b", 0, "b", "/r/b"},
      {"/[last()]", 0, "r", "/r"},
      {"/r[1]/b", 0, "b", "/r/b"},
      {"/r[2]", 207, "", "Invalid XPath."},
      {"/r/a[2]/c/../../b", 0, "b", "/r/b"},
      {"/r//b", 0, "b", "/r/b"},
      {"*0", 0, "r", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    parser.SetError(0, "previous");
    parser.Document().SetCurrent(0);
    EXPECT_EQ(parser.SetXPath(c.path, 1), c.code);
    if (*c.at) {
      EXPECT_EQ(Here(), c.at);
    }
    if (c.code == 0 && *c.text) {
      EXPECT_STREQ(parser.CurrentPath(), c.text);
    }
    if (c.code != 0) {
      EXPECT_STREQ(parser.ErrorText(), *c.text ? c.text : "previous");
    }
  }
}

TEST_F(XmlPath, EmptyPathRecordJumpsAndRelativePaths) {
  ASSERT_EQ(parser.SetXPath("/r/b", 1), 0);
  EXPECT_EQ(parser.SetXPath("", 1), 0);
  EXPECT_EQ(Here(), "b");
  EXPECT_EQ(parser.SetXPath("../a[2]/c", 1), 0);
  EXPECT_EQ(Here(), "c");
  EXPECT_STREQ(parser.CurrentPath(), "/r/a[2]/c");
  const uint32_t c = parser.Document().Current();
  ASSERT_EQ(parser.SetXPath("/r", 1), 0);
  EXPECT_EQ(parser.SetXPath(("*" + std::to_string(c)).c_str(), 1), 0);
  EXPECT_EQ(Here(), "c");
  EXPECT_EQ(parser.SetXPath("*16", 1), 0);  // the root's record follows the empty prefix record
  EXPECT_EQ(Here(), "r");
  EXPECT_EQ(parser.SetXPath("*4", 1), 207);
  EXPECT_EQ(parser.SetXPath("*999999", 1), 0);  // beyond the document: nothing moves
  // After a parent step the rest may jump again.
  ASSERT_EQ(parser.SetXPath("/r/b", 1), 0);
  EXPECT_EQ(parser.SetXPath(("../*" + std::to_string(c)).c_str(), 1), 0);
  EXPECT_EQ(Here(), "c");
}

TEST_F(XmlPath, TryAndExists) {
  ASSERT_EQ(parser.SetXPath("/r/b", 1), 0);
  EXPECT_EQ(parser.XPathExists("/r/z"), 0);
  EXPECT_EQ(Here(), "b");
  EXPECT_EQ(parser.XPathExists("/r/a[2]/c"), 1);
  EXPECT_EQ(Here(), "b");
  EXPECT_EQ(parser.XPathExists(""), 0);
  EXPECT_EQ(parser.TryMoveToXPath("/r/a[2]"), 1);
  EXPECT_EQ(Here(), "a@2");
  EXPECT_EQ(parser.TryMoveToXPath("c/zz"), 0);
  EXPECT_EQ(Here(), "a@2");
  EXPECT_EQ(parser.TryMoveToXPath(nullptr), 0);
  // After a sibling step the path text names the first sibling of that name.
  ASSERT_EQ(parser.SetXPath("/r/b/next()", 1), 0);
  EXPECT_EQ(Here(), "a@2");
  EXPECT_EQ(parser.TryMoveToXPath("zz"), 0);
  EXPECT_EQ(Here(), "a@1");
}

TEST(XmlPathDocument, UnavailableAndUnclosed) {
  XmlParser parser;
  EXPECT_EQ(parser.SetXPath("/a", 1), 210);
  EXPECT_STREQ(parser.ErrorText(), "DOM tree unavailable (set BuildDOM to TRUE and reparse).");
  // A handler may navigate to the deepest element still open while parsing.
  struct Navigator : XmlSaxHandler {
    XmlParser* parser = nullptr;
    std::string seen;
    int Characters(const char*) override {
      if (parser->SetXPath("/[lastUnclosed()]", 1) == 0) seen += parser->Document().GetLocalName();
      return 0;
    }
  } handler;
  parser.buildDom = 1;
  handler.parser = &parser;
  parser.handler = &handler;
  ASSERT_EQ(ParseWhole(parser, "<r><a><b/>x</a>y</r>"), 0);
  EXPECT_EQ(handler.seen, "ar");
}

TEST(XmlPathDocument, NamespacedNames) {
  XmlParser parser;
  parser.buildDom = 1;
  ASSERT_EQ(ParseWhole(parser, "<s:r xmlns:s='urn:s'><s:a/></s:r>"), 0);
  for (const char* path : {"/s:r/s:a", "/r/a", "/urn:sr/urn:sa"}) {
    EXPECT_EQ(parser.SetXPath(path, 1), 0) << path;
    EXPECT_STREQ(parser.CurrentPath(), "/s:r/s:a");
  }
}

TEST(XmlPathDocument, RemoveCurrent) {
  XmlParser parser;
  EXPECT_EQ(parser.RemoveCurrent(0), 210);
  parser.buildDom = 1;
  ASSERT_EQ(ParseWhole(parser, "<r><a><x/></a><b/></r>"), 0);
  ASSERT_EQ(parser.SetXPath("/r/a", 1), 0);
  ASSERT_EQ(parser.RemoveCurrent(0), 0);
  EXPECT_EQ(parser.Document().GetChildCount(), 0u);
  ASSERT_EQ(parser.RemoveCurrent(1), 0);
  EXPECT_STREQ(parser.Document().GetLocalName(), "r");
  EXPECT_EQ(parser.Document().GetChildCount(), 1u);
  EXPECT_EQ(parser.SetXPath("/r/b", 1), 0);
  ASSERT_EQ(parser.SetXPath("/r", 1), 0);
  ASSERT_EQ(parser.RemoveCurrent(1), 0);
  EXPECT_EQ(parser.SetXPath("/r", 1), 210);
}

}  // namespace
}  // namespace velquor

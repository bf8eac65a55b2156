/*
 * Pins down how HeaderList stores, finds, edits and parses header fields. Most checks build a list
 * through AddHeader or ParseHeaders, then flatten it with FieldsOf and compare the complete
 * result, so a lost, extra or reordered field fails as well as a wrong value. The parsing checks
 * rest on the same continuation rule that the AddHeader checks exercise directly: text without a
 * name of its own joins the field before it.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/text/header_list.h"

namespace velquor {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

Fields FieldsOf(const HeaderList& list) {
  Fields out;
  for (int i = 0; i < list.HeaderCount(); ++i) out.emplace_back(list.HeaderName(i), list.HeaderValue(i));
  return out;
}

TEST(HeaderList, LookupIgnoresCaseOfWholeNames) {
  HeaderList list;
  list.AddHeader("Content-Type", "text/plain");
  list.AddHeader("X-Dup", "first");
  list.AddHeader("x-dup", "second");
  list.AddHeader("Empty", nullptr);
  EXPECT_STREQ(list.GetHeader("content-type"), "text/plain");
  EXPECT_STREQ(list.GetHeader("CONTENT-TYPE"), "text/plain");
  // A prefix of a stored name and a longer name both miss. GetHeader gives "" for a miss and for a
  // field with an empty value, so only FindHeader's return code tells the two apart.
  EXPECT_STREQ(list.GetHeader("Content"), "");
  EXPECT_STREQ(list.GetHeader("Content-Type-X"), "");
  EXPECT_STREQ(list.GetHeader("X-DUP"), "first");
  EXPECT_STREQ(list.GetHeader("Empty"), "");
  // The preset text shows whether FindHeader writes its output: a hit replaces it, a miss must
  // leave it alone.
  ByteString value("untouched");
  EXPECT_EQ(list.FindHeader("x-dup", value), 0);
  EXPECT_STREQ(value.Data(), "first");
  value.Assign("untouched");
  EXPECT_EQ(list.FindHeader("Missing", value), kHeaderNotFound);
  EXPECT_STREQ(value.Data(), "untouched");
}

TEST(HeaderList, ContinuationsAndSetters) {
  HeaderList list;
  list.AddHeader("", "orphan");  // nothing to continue
  EXPECT_EQ(list.HeaderCount(), 0);
  list.AddHeader("A", "a");
  list.AddHeader("", "b");
  // B starts empty, so "c" arrives without the joining blank that "a" and "b" get, and the null
  // continuation adds nothing, not even a trailing blank.
  list.AddHeader("B", "");
  list.AddHeader("", "c");
  list.AddHeader("", nullptr);
  EXPECT_EQ(FieldsOf(list), (Fields{{"A", "a b"}, {"B", "c"}}));
  EXPECT_EQ(list.SetHeaderName(1, "Renamed"), 0);
  EXPECT_EQ(list.SetHeaderValue(0, nullptr), 0);
  // With two fields, index 2 is the first one past the end. The comparison after these calls also
  // proves that the refused ones changed nothing.
  EXPECT_EQ(list.SetHeaderValue(2, "x"), kArrayIndexOutOfRange);
  EXPECT_EQ(list.SetHeaderName(-1, "x"), kArrayIndexOutOfRange);
  EXPECT_EQ(FieldsOf(list), (Fields{{"A", ""}, {"Renamed", "c"}}));
  EXPECT_EQ(list.Clear(), 0);
  EXPECT_EQ(list.HeaderCount(), 0);
}

TEST(HeaderList, ParseHeaders) {
  struct Case {
    const char* text;
    Fields fields;
  };
  // Colons inside double quotes do not separate. In the X-Quoted row the quotes enclose the first
  // colon, so the name runs on to the colon after "a" and keeps its quote characters.
  const Case cases[] = {
      {"Subject: hello\r\n\tworld\r\n", {{"Subject", "hello world"}}},
      {"Subject: hello\r\n  world  \r\nTo: a@b", {{"Subject", "hello world"}, {"To", "a@b"}}},
      {"A: 1\r\nB:2\r\n", {{"A", "1"}, {"B", "2"}}},
      {"A: 1\nB: 2\n", {{"A", "1"}, {"B", "2"}}},
      {" Name : value ", {}},  // a continuation with nothing before it
      {"X-Quoted\": \"a: b", {{"X-Quoted\": \"a", "b"}}},
      {"\"a:b\": c", {{"\"a:b\"", "c"}}},
      {"NoColon\r\nK: v", {{"NoColon", ""}, {"K", "v"}}},
      // An empty line ends the block: the body is not glued to the last field.
      {"A: 1\r\nB: 2\r\n\r\nbody line\r\nC: not a header\r\n", {{"A", "1"}, {"B", "2"}}},
      {"A: 1\n\nbody", {{"A", "1"}}},
      {"\r\nA: 1", {}},
      // Only a blank or tab continues a field; a line starting with another
      // byte keeps that byte and is a field of its own.
      {"A: 1\r\n\xc3\xa9t\xc3\xa9: summer\r\n", {{"A", "1"}, {"\xc3\xa9t\xc3\xa9", "summer"}}},
      {"A: 1\r\n\x80\x81\r\n", {{"A", "1"}, {"\x80\x81", ""}}},
      {"A: 1\r\n: no name\r\n", {{"A", "1"}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    HeaderList list;
    EXPECT_EQ(list.ParseHeaders(c.text), 0);
    EXPECT_EQ(FieldsOf(list), c.fields) << c.text;
  }
  HeaderList list;
  EXPECT_EQ(list.ParseHeaders(nullptr), 0);
  // Parsing adds to what the list holds, so a leading tab line in the second call extends A from
  // the first.
  list.ParseHeaders("A: 1");
  list.ParseHeaders("\tmore\r\nB: 2");
  EXPECT_EQ(FieldsOf(list), (Fields{{"A", "1 more"}, {"B", "2"}}));
}

TEST(HeaderList, NumberedLines) {
  HeaderList list;
  list.AddHeader("Keep", "me");
  list.AppendNumberedLine(3, "abc");
  list.AppendNumberedLine(-12, nullptr);
  EXPECT_EQ(std::string(list.LineBuffer().Data()), "3\tabc\r\n-12\t\r\n");
  // Numbered lines live apart from the fields: emptying their buffer leaves "Keep" in place.
  list.ClearLineBuffer();
  EXPECT_EQ(list.LineBuffer().Length(), 0);
  EXPECT_EQ(list.HeaderCount(), 1);
}

}  // namespace
}  // namespace velquor

/*
 * Checks the edits and searches of ByteString through the return code of each call and the
 * contents it leaves. Edits change the string in place, so the table rows each build a fresh one,
 * while the checks after a table or an edit go on with the state the previous call left. A refused
 * edit returns 432 and must leave the text as it was.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/strings/inline_string.h"
#include "test_util.h"

namespace velquor {
namespace {

using test_util::Str;

TEST(InlineStringEdit, SubstringAndRemoveAt) {
  struct Case {
    const char* text;
    int start;
    int end;  // -2: the one-argument form
    int rc;
    const char* result;
  };
  const Case cases[] = {
      {"hello", 2, -2, 0, "llo"},
      {"hello", 5, -2, 0, ""},  // start at the length clears
      {"hello", 6, -2, 432, "hello"},
      {"hello", -1, -2, 432, "hello"},
      {"hello", 1, 3, 0, "el"},
      {"hello", 1, 99, 0, "ello"},  // end clamped
      {"hello", 3, 1, 0, ""},       // end before start
      {"hello", 5, 5, 432, "hello"},
      {"hello", 0, -1, 432, "hello"},
  };
  for (const auto& c : cases) {
    ByteString s(c.text);
    // The marker is -2 because -1 is itself tested as an end value that is refused.
    const int rc = c.end == -2 ? s.Substring(c.start) : s.Substring(c.start, c.end);
    EXPECT_EQ(rc, c.rc) << c.text << " " << c.start << " " << c.end;
    EXPECT_EQ(Str(s), c.result);
  }
  ByteString r("abcdef");
  EXPECT_EQ(r.RemoveAt(1, 2), 0);
  EXPECT_EQ(Str(r), "adef");
  // Four bytes are left, so 2 + 3 would reach 5. RemoveAt refuses such a count, while Substring
  // clamps its end.
  EXPECT_EQ(r.RemoveAt(2, 3), 432);
  EXPECT_EQ(r.RemoveAt(-1, 1), 432);
  // A start equal to the length is accepted when nothing is to be removed.
  EXPECT_EQ(r.RemoveAt(4, 0), 0);
  EXPECT_EQ(Str(r), "adef");
  ByteString d("abc");
  d.DropFront(10);
  EXPECT_EQ(d.Length(), 0);
}

TEST(InlineStringEdit, TrimsAndCase) {
  ByteString w(" \t\r\n caf\xc3\xa9 \r\n");
  w.TrimWhitespace();
  // The bytes of the last letter are above 0x7F and must not be taken for white space.
  EXPECT_EQ(Str(w), "caf\xc3\xa9");
  ByteString c("xxaxbxx");
  c.TrimChar('x');
  EXPECT_EQ(Str(c), "axb");
  ByteString a("-+a+b-+");
  a.TrimAny("+-");
  EXPECT_EQ(Str(a), "a+b");
  a.TrimAny("");
  EXPECT_EQ(Str(a), "a+b");
  ByteString u("MiXeD \xc3\x89");
  u.ToUpperAscii();
  EXPECT_EQ(Str(u), "MIXED \xc3\x89");
  u.ToLowerAscii();
  EXPECT_EQ(Str(u), "mixed \xc3\x89");
}

TEST(InlineStringQuery, SearchesAndComparisons) {
  ByteString empty;
  ByteString s("abcabc");
  EXPECT_EQ(empty.IndexOf(""), 0);
  EXPECT_EQ(empty.IndexOf("a"), -1);
  EXPECT_EQ(s.IndexOf("ca"), 2);
  EXPECT_EQ(s.IndexOf("bc", 2), 4);
  EXPECT_EQ(s.IndexOf("bc", 6), -1);
  EXPECT_EQ(s.IndexOf("bc", -1), -1);
  EXPECT_EQ(s.IndexOf("abcabcd"), -1);
  EXPECT_EQ(s.LastIndexOf("abc"), 3);
  // The empty text is found at 0 here, but not at all in an empty string, where IndexOf still
  // gives 0.
  EXPECT_EQ(s.LastIndexOf(""), 0);
  EXPECT_EQ(empty.LastIndexOf(""), -1);
  EXPECT_EQ(empty.Contains(""), 1);
  EXPECT_EQ(s.Contains("cab"), 1);
  EXPECT_EQ(empty.Contains("a"), 0);
  EXPECT_EQ(s.StartsWith(""), 1);
  EXPECT_EQ(s.EndsWith(""), 1);
  EXPECT_EQ(s.StartsWith("abca"), 1);
  EXPECT_EQ(s.EndsWith("cabc"), 1);
  EXPECT_EQ(s.EndsWith("xabcabc"), 0);
  EXPECT_EQ(s.EqualsIgnoreCase("ABCabc"), 1);
  EXPECT_EQ(s.EqualsIgnoreCase("ABCab"), 0);

  // A match never extends across a NUL byte of the contents.
  ByteString nul;
  nul.Resize(5, "ab\0cd");
  EXPECT_EQ(nul.IndexOf("cd"), 3);
  EXPECT_EQ(nul.IndexOf("b"), 1);
  // With length -1 the comparison ends at the first NUL, so five bytes equal "ab". A given length
  // compares the bytes behind the NUL too.
  EXPECT_EQ(nul.EqualsBytes("ab", -1), 1);
  EXPECT_EQ(nul.EqualsBytes("ab\0cd", 5), 1);
  EXPECT_EQ(nul.EqualsBytes("ab\0ce", 5), 0);
  ByteString other;
  other.Resize(5, "ab\0cd");
  EXPECT_EQ(nul.Equals(other), 1);
}

}  // namespace
}  // namespace velquor

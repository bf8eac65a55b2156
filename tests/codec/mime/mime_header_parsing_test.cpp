#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/encodings/codec_functions.h"
#include "codec/mime/mime_header_parsing.h"
#include "foundation/strings/string_list.h"
#include "test_util.h"

namespace velquor {
namespace {

using test_util::Str;

struct Parsed {
  int result;
  std::string name, value, params, rest;
};

Parsed Parse(const std::string& text, bool withParams) {
  std::vector<char> block(text.begin(), text.end());
  block.push_back(0);
  char* value = nullptr;
  char* params = nullptr;
  char* rest = nullptr;
  Parsed p;
  p.result = ParseNextHeader(block.data(), &value, withParams ? &params : nullptr, &rest);
  p.name = block.data();
  p.value = value;
  p.params = withParams ? params : "";
  p.rest = rest;
  return p;
}

TEST(MimeParseNextHeader, SplitsNameValueParametersAndRest) {
  Parsed p = Parse("Subject: Hi\r\nTo: a\r\n", false);
  EXPECT_EQ(p.result, 1);
  EXPECT_EQ(p.name, "Subject");
  EXPECT_EQ(p.value, "Hi");
  EXPECT_EQ(p.rest, "To: a\r\n");

  p = Parse("Content-Type: text/plain; charset=us-ascii", true);
  EXPECT_EQ(p.value, "text/plain");
  EXPECT_EQ(p.params, "charset=us-ascii");
  EXPECT_EQ(p.rest, "");

  // Without the parameter text the value runs to the line end.
  p = Parse("Content-Type: text/plain; charset=us-ascii\r\nX: y", false);
  EXPECT_EQ(p.value, "text/plain; charset=us-ascii");
  EXPECT_EQ(p.rest, "X: y");

  // A folded value keeps its CR LF and the blank of the continuation line.
  p = Parse("Subject: one\r\n two\r\nTo: a", false);
  EXPECT_EQ(p.value, "one\r\n two");
  EXPECT_EQ(p.rest, "To: a");

  // Folded parameters end at the next header; the block's last line end is
  // not part of them.
  p = Parse("Content-Type: multipart/mixed;\r\n\tboundary=\"abc\"\r\nX: y\r\n", true);
  EXPECT_EQ(p.value, "multipart/mixed");
  EXPECT_EQ(p.params, "boundary=\"abc\"");
  EXPECT_EQ(p.rest, "X: y\r\n");
  p = Parse("Content-Type: text/plain; charset=x\r\n", true);
  EXPECT_EQ(p.params, "charset=x");
  EXPECT_EQ(p.rest, "");
}

TEST(MimeParseNextHeader, EmptyBlocksAndMissingValues) {
  EXPECT_EQ(Parse("", true).result, 0);
  EXPECT_EQ(Parse("NoColonHere", true).result, 0);
  EXPECT_EQ(Parse("Empty:", true).result, 0);
  // A quoted colon does not end the name.
  Parsed p = Parse("\"a:b\": v", false);
  EXPECT_EQ(p.name, "\"a:b\"");
  EXPECT_EQ(p.value, "v");
}

TEST(MimeClassifyTransferEncoding, Table) {
  const struct {
    const char* value;
    int code;
  } cases[] = {
      {" Base64 ", 2}, {"X-UUE", 5}, {"x-uuencode", 5}, {"Quoted-Printable", 1}, {"", 0},  {"gzip", 7},
      {"7bit", 0},     {"8BIT", 3},  {"binary", 4},     {"b", 2},                {"bin", 4}, {"uuencode", 5},
      {"unknown", 6},  {"base 64", 2}, {"base64x", 7},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyTransferEncoding(c.value), c.code) << c.value;
}

TEST(MimeExtractParamValue, QuotedPlainAndUnclosed) {
  const struct {
    const char* text;
    const char* value;
  } cases[] = {
      {"\"a;b.txt\"; size=3", "a;b.txt"},
      {"a.txt; size=3", "a.txt"},
      {"\"never closed; x", "never closed; x"},
      {"a.txt ; x", "a.txt "},
      {"\"multi\r\n line\"", "multi line"},
      {"abc\r\n  def", "abcdef"},
      {"\"a \\\"q\\\".txt\"; x", "a \"q\".txt"},  // escapes inside quotes
      {"\"a\\\\b\\c\"", "a\\bc"},
  };
  for (const auto& c : cases) {
    std::string buffer = c.text;
    EXPECT_STREQ(ExtractParamValue(buffer.data()), c.value) << c.text;
  }
}

struct Expanded {
  int rc;
  bool found;
  std::string out;
  std::vector<std::string> names, values;
};

Expanded Expand(const char* value, const char* before = "") {
  Expanded e;
  ByteString out(before);
  StringList names;
  StringList values;
  e.found = false;
  e.rc = ExpandRfc2231Params(value, out, 0, e.found, &names, &values);
  e.out = Str(out);
  for (int i = 0; i < names.Count(); ++i) {
    e.names.push_back(names.Get(i));
    e.values.push_back(values.Get(i));
  }
  return e;
}

TEST(MimeExpandRfc2231Params, ContinuationsAndCharsets) {
  Expanded e = Expand("attachment; filename*0*=UTF-8''%E2%82%AC; filename*1*=%20rates.txt");
  EXPECT_EQ(e.rc, 0);
  EXPECT_TRUE(e.found);
  EXPECT_EQ(e.out, "filename=\"\xE2\x82\xAC rates.txt\"");
  ASSERT_EQ(e.names.size(), 1u);
  EXPECT_EQ(e.names[0], "filename");
  EXPECT_EQ(e.values[0], "\xE2\x82\xAC rates.txt");

  // A plain quoted parameter leaves the flag clear and the output untouched.
  e = Expand("attachment; filename=\"plain.txt\"; size=3", "untouched");
  EXPECT_FALSE(e.found);
  EXPECT_EQ(e.out, "untouched");
  EXPECT_EQ(e.names, (std::vector<std::string>{"filename", "size"}));
  EXPECT_EQ(e.values, (std::vector<std::string>{"plain.txt", "3"}));

  // Twelve pieces in reverse order are joined in numeric order.
  std::string value = "attachment";
  for (int i = 11; i >= 0; --i) value += "; name*" + std::to_string(i) + "=p" + std::to_string(i);
  e = Expand(value.c_str());
  ASSERT_EQ(e.values.size(), 1u);
  EXPECT_EQ(e.values[0], "p0p1p2p3p4p5p6p7p8p9p10p11");

  // Of a plain filename and a filename* the first one counts.
  e = Expand("attachment; filename=\"a\"; filename*=UTF-8''b%41");
  ASSERT_EQ(e.values.size(), 1u);
  EXPECT_EQ(e.values[0], "a");
  e = Expand("attachment; filename*=UTF-8''b%41; filename=\"a\"");
  EXPECT_EQ(e.values[0], "bA");
  // Two base names keep their order and are separated by "; ".
  e = Expand("form-data; name*=UTF-8''f%C3%A9; filename*0=x; filename*1=y");
  EXPECT_EQ(e.names, (std::vector<std::string>{"name", "filename"}));
  EXPECT_EQ(e.out, "name=\"f\xC3\xA9\"; filename=\"xy\"");
  // An ISO-8859-1 value is converted into the code page (UTF-8).
  e = Expand("attachment; filename*=iso-8859-1'en'caf%E9.txt");
  EXPECT_EQ(e.values[0], "caf\xC3\xA9.txt");
}

TEST(MimeFileNames, SanitizeAndBaseName) {
  ByteString name("a:b/c?.txt \"q\" <x>|\\*\x01\xC3\xA9");
  EXPECT_EQ(SanitizeFileName(name), 0);
  EXPECT_EQ(Str(name), "a_b_c_.txt _q_ _x_____\xC3\xA9");
  const struct {
    const char* path;
    const char* base;
  } cases[] = {{"C:\\dir\\f.txt", "f.txt"}, {"/dir/f.txt", "f.txt"}, {"/dir/", ""}, {"plain.txt", "plain.txt"},
               {"a/b\\c", "c"},             {"a\\b/c", "c"}};
  for (const auto& c : cases) EXPECT_STREQ(CodecFunctions::BaseName(c.path), c.base) << c.path;
}

}  // namespace
}  // namespace velquor

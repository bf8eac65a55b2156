#include "xml/xml_path_value_rewriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velquor {
namespace {

class Owner : public ComponentBase {};

// Parses children inside <p>...</p>, positions on p and rewrites path.
struct Rewrite {
  int code = 0;
  std::string out;
  std::string error;
};

Rewrite RewriteAt(const std::string& children, const char* path, const char* value, bool keepText = true) {
  XmlDomReader reader;
  reader.parser.buildDom = 1;
  reader.parser.keepOriginalText = keepText ? 1 : 0;
  reader.parser.Clear();
  std::string doc = "<p>" + children + "</p>";
  EXPECT_EQ(0, reader.Input(doc.c_str()));
  EXPECT_EQ(0, reader.Finish(1));
  EXPECT_EQ(0, reader.SetXPath("/p"));
  Owner owner;
  XmlPathValueRewriter rewriter;
  rewriter.errorTarget = &owner;
  ByteString out;
  std::vector<char> writable(path, path + std::strlen(path) + 1);
  Rewrite r;
  r.code = rewriter.WriteWithValueAtPath(reader, out, writable.data(), value);
  r.out.assign(out.Data(), out.Length());
  r.error = owner.lastErrorText.Data();
  EXPECT_STREQ("/p", reader.parser.CurrentPath());
  EXPECT_STREQ("p", reader.parser.Document().GetLocalName());
  return r;
}

TEST(XmlPathValueRewriter, PlacesValues) {
  const struct {
    const char* children;
    const char* path;
    const char* value;
    const char* expected;
  } cases[] = {
      {"<title>A</title><link>x</link>", "title", "B", "<title>B</title><link>x</link>"},
      {"<title>A</title><link>x</link>", "guid", "g", "<title>A</title><link>x</link><guid>g</guid>"},
      {"<link>x</link>", "link[2]", "y", "<link>x</link><link>y</link>"},
      {"<link>x</link><link>y</link>", "link[2]", "z", "<link>x</link><link>z</link>"},
      {"<enclosure url=\"a\" length=\"1\"/>", "enclosure@url", "NEW", "<enclosure url=\"NEW\" length=\"1\" />"},
      {"<enclosure length=\"1\"/>", "enclosure@url", "u", "<enclosure length=\"1\" url=\"u\" />"},
      {"<enclosure length=\"1\">t</enclosure>", "enclosure@url", "u",
       "<enclosure length=\"1\" url=\"u\">t</enclosure>"},
      {"", "name", "", "<name/>"},
      {"", "author/name", "n", "<author><name>n</name></author>"},
      {"", "content@type", "html", "<content type=\"html\" />"},
      {"<author><name>a</name><email>e</email></author>", "author/name", "b",
       "<author><name>b</name><email>e</email></author>"},
      {"<x/>", "/abs", "v", ""},
      {"<x/>", "", "v", ""},
  };
  for (const auto& c : cases) {
    Rewrite r = RewriteAt(c.children, c.path, c.value);
    EXPECT_EQ(0, r.code) << c.path << ": " << r.error;
    EXPECT_EQ(c.expected, r.out) << c.children << " " << c.path;
  }
}

TEST(XmlPathValueRewriter, RefusesWhatItCannotWrite) {
  Rewrite tooFar = RewriteAt("<link>x</link>", "link[3]", "v");
  EXPECT_EQ(555, tooFar.code);
  EXPECT_EQ("Invalid index. There are not that many tags in the XML.", tooFar.error);

  // An attribute belongs to the last step only.
  Rewrite attribute = RewriteAt("<a/>", "a@x/b", "v");
  EXPECT_EQ(555, attribute.code);
  EXPECT_EQ("Internal error parsing attribute.", attribute.error);
  EXPECT_EQ("", attribute.out);

  // Without the kept input an unchanged child cannot be copied: the call
  // fails and names it instead of leaving it out.
  Rewrite lost = RewriteAt("<keep>k</keep><title>A</title>", "title", "B", false);
  EXPECT_EQ(214, lost.code);
  EXPECT_NE(std::string::npos, lost.error.find("\"keep\"")) << lost.error;
}

TEST(XmlPathValueRewriter, EscapesValuesAndKeptAttributes) {
  const struct {
    const char* children;
    const char* path;
    const char* value;
    const char* expected;
  } cases[] = {
      {"<title>A</title>", "title", "a & b < c", "<title>a &amp; b &lt; c</title>"},
      {"<title>A</title>", "title", "</title><evil/>", "<title>&lt;/title&gt;&lt;evil/&gt;</title>"},
      {"<e a=\"1 &amp; &lt;2&gt; &quot;q&quot;\">t</e>", "e", "v",
       "<e a=\"1 &amp; &lt;2&gt; &quot;q&quot;\">v</e>"},
      {"<e/>", "e@a", "x\" onload=\"y", "<e a=\"x&quot; onload=&quot;y\" />"},
      {"", "n@a", "&\"", "<n a=\"&amp;&quot;\" />"},
      {"", "n", "<&>", "<n>&lt;&amp;&gt;</n>"},
      {"<e>a &amp; b</e>", "e@k", "1", "<e k=\"1\">a &amp; b</e>"},
      // What a reader would normalise: CR in text, TAB, LF and CR in values
      // (a value read from a reference, and one written).
      {"<title>A</title>", "title", "a\r\nb\rc", "<title>a&#13;\nb&#13;c</title>"},
      {"<e a=\"1&#9;2&#10;3&#13;\"/>", "e", "v", "<e a=\"1&#9;2&#10;3&#13;\">v</e>"},
      {"", "n@a", "\t\n\r", "<n a=\"&#9;&#10;&#13;\" />"},
  };
  for (const auto& c : cases) {
    Rewrite r = RewriteAt(c.children, c.path, c.value);
    EXPECT_EQ(0, r.code) << c.path;
    EXPECT_EQ(c.expected, r.out) << c.children << " " << c.path;
    // The output is well-formed inside a parent.
    XmlDomReader check;
    check.parser.Clear();
    std::string wrapped = "<p>" + r.out + "</p>";
    EXPECT_EQ(0, check.Input(wrapped.c_str())) << wrapped;
    EXPECT_EQ(0, check.Finish(1)) << wrapped;
  }
}

}  // namespace
}  // namespace velquor

/*
 * Exercises XmlDomReader through its public calls: settings given as strings, indexed access
 * around a current element, source text of subtrees, encoding detection, stop requests and saved
 * documents. RecordingReader acts as handler for its own parser and switches on document building.
 * Text goes through Clear, Input and Finish, while files and streams are parsed in one call.
 * SetXPath then picks the element that the getters read, so it has to come before them. Failures
 * show up as a numeric code together with an error text, and the tests mostly check both.
 */
#include "xml/xml_dom_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "file_test_dir.h"
#include "foundation/io/memory_stream.h"

namespace velquor {
namespace {

std::string Query(XmlDomReader& r, const char* name) {
  const char* result = nullptr;
  EXPECT_EQ(0, r.Configure(name, result)) << name;
  return result != nullptr ? result : "<null>";
}

// A reader that builds the document and records the start tags it sees.
class RecordingReader : public XmlDomReader {
 public:
  RecordingReader() {
    parser.handler = this;
    parser.buildDom = 1;
  }
  int StartElement(const char* uri, const char* element, const char* qname, int isEmpty) override {
    (void)isEmpty;
    // Written as qname{uri}local, so p:b bound to urn:p becomes "p:b{urn:p}b;" and an element
    // without a namespace has empty braces.
    seen += std::string(qname) + "{" + uri + "}" + element + ";";
    return 0;
  }
  std::string seen;
};

// Gives the first nonzero code, so Finish is not reached after a failed Input. Clear lets a reader
// be used again, but also returns UseEncoding to ASCII.
int ParseText(XmlDomReader& r, const char* text) {
  r.parser.Clear();
  int rc = r.Input(text);
  return rc != 0 ? rc : r.Finish(1);
}

TEST(XmlDomReader, SettingsTable) {
  const struct {
    const char* name;
    // The form of the answer belongs to the setting: some flags answer True or False, others 1 or
    // 0, whichever word was used to set them.
    const char* defaultAnswer;
    // Letter case does not matter, and a word that is not a yes counts as no: "x" turns
    // ValidateLessThanSign off.
    const char* setTo;
    const char* answerAfter;
  } cases[] = {
      {"IgnoreBadAttributePrefixes", "True", "no", "False"},
      {"IgnoreBadElementPrefixes", "True", "FALSE", "False"},
      {"AllowMoreThanOneRoot", "True", "0", "False"},
      {"AllowTextOutsideRoot", "True", "off", "False"},
      {"IncludeUnknownPrefixes", "False", "TRUE", "True"},
      {"CacheContent", "1", "false", "0"},
      {"KeepOriginalText", "1", "no", "0"},
      {"DisableEvalEntityEvent", "False", "yes", "True"},
      {"HTMLComments", "0", "1", "1"},
      {"UseEncoding", "ASCII", "utf-8", "UTF-8"},
      {"PreserveWhitespace", "False", "True", "True"},
      {"ErrorOnEmptyAttr", "False", "YES", "True"},
      {"AllowLeadingDigit", "False", "true", "True"},
      {"ValidateLessThanSign", "True", "x", "False"},
      {"AllowReservedCharacters", "False", "1", "True"},
  };
  for (const auto& c : cases) {
    // A new reader for each row, so that the first query sees the default and not what an earlier
    // row set.
    XmlDomReader r;
    EXPECT_EQ(c.defaultAnswer, Query(r, c.name)) << c.name;
    const char* result = nullptr;
    EXPECT_EQ(0, r.Configure((std::string(c.name) + "=" + c.setTo).c_str(), result)) << c.name;
    EXPECT_EQ(c.answerAfter, Query(r, c.name)) << c.name;
  }
  // A flag setting clears only its own bit.
  XmlDomReader r;
  const char* result = nullptr;
  r.Configure("AllowMoreThanOneRoot=false", result);
  EXPECT_EQ("True", Query(r, "IgnoreBadElementPrefixes"));
  EXPECT_EQ(0, r.Configure("CodePage=65001", result));
  EXPECT_EQ(65001, r.parser.codePage);
  EXPECT_EQ("65001", Query(r, "CodePage"));
  EXPECT_EQ(-1, r.Configure("NoSuchSetting", result));
}

TEST(XmlDomReader, AttributeNamespaceAndChildAccess) {
  RecordingReader r;
  ASSERT_EQ(0, ParseText(r, "<a xmlns:p=\"urn:p\" href=\"h\" p:x=\"1\"><p:b/><c>t</c></a>"));
  ASSERT_EQ(0, r.SetXPath("/a"));
  EXPECT_EQ("a{}a;p:b{urn:p}b;c{}c;", r.seen);

  const char* value = nullptr;
  // Lookup by name ignores case. A missing attribute is an empty value with code 0 until
  // errorOnEmptyAttr turns it into error 107.
  EXPECT_EQ(0, r.GetAttribute("HREF", value));
  EXPECT_STREQ("h", value);
  EXPECT_EQ(0, r.GetAttribute("missing", value));
  EXPECT_STREQ("", value);
  r.errorOnEmptyAttr = 1;
  EXPECT_EQ(107, r.GetAttribute("missing", value));
  EXPECT_STREQ("Attribute does not exist.", r.lastErrorText.Data());

  // The tag holds three name=value pairs, but xmlns:p counts as a namespace, which leaves href at
  // index 0 and p:x at index 1.
  ASSERT_EQ(2, r.AttributeCount());
  EXPECT_STREQ("x", r.GetAttributeName(1));
  EXPECT_STREQ("p", r.GetAttributePrefix(1));
  EXPECT_STREQ("urn:p", r.GetAttributeNamespace(1));
  EXPECT_EQ(nullptr, r.GetAttributeName(2));
  EXPECT_EQ(101, r.CheckAttributeIndex(2));
  EXPECT_STREQ("Invalid attribute index.", r.lastErrorText.Data());
  EXPECT_EQ(101, r.CheckAttributeIndex(-1));

  ASSERT_GE(r.NamespaceCount(), 1);
  EXPECT_EQ(103, r.CheckNamespaceIndex(r.NamespaceCount()));
  EXPECT_STREQ("Invalid namespace index.", r.lastErrorText.Data());

  EXPECT_EQ(0, r.CheckChildIndex(0));
  EXPECT_STREQ("p:b", r.GetChildName(0));
  EXPECT_STREQ("urn:p", r.GetChildNamespace(0));
  EXPECT_STREQ("p", r.GetChildPrefix(0));
  EXPECT_STREQ("t", r.GetChildText(1));
  EXPECT_EQ(105, r.CheckChildIndex(2));
  EXPECT_STREQ("Invalid element index.", r.lastErrorText.Data());

  // Neither child of a has attributes or child elements, so even index 0 gives the "none
  // available" codes 106 and 102 instead of the bad index codes 105 and 101.
  ASSERT_EQ(0, r.SetXPath("/a/[1]"));
  EXPECT_EQ(106, r.CheckChildIndex(0));
  EXPECT_STREQ("No elements available.", r.lastErrorText.Data());
  EXPECT_EQ(102, r.CheckAttributeIndex(0));
  EXPECT_STREQ("No attributes available.", r.lastErrorText.Data());

  XmlDomReader plain;
  EXPECT_EQ(104, plain.CheckNamespaceIndex(0));
  EXPECT_STREQ("No namespaces available.", plain.lastErrorText.Data());
}

TEST(XmlDomReader, SubtreeNeedsKeptText) {
  RecordingReader r;
  ASSERT_EQ(0, ParseText(r, "<r><a x='1'>in<b/></a></r>"));
  ASSERT_EQ(0, r.SetXPath("/r/a"));
  // The text comes back as written in the input, single quotes included.
  EXPECT_STREQ("<a x='1'>in<b/></a>", r.GetSubTree());
  EXPECT_STREQ("in<b/>", r.GetContents());
  EXPECT_EQ("<a x='1'>in<b/></a>", Query(r, "XSubTree"));
  EXPECT_EQ("in<b/>", Query(r, "XContents"));

  RecordingReader off;
  // Has to be set before the parse, since the source text is kept while parsing. The message is
  // read from the parser here, not from lastErrorText.
  off.parser.keepOriginalText = 0;
  ASSERT_EQ(0, ParseText(off, "<r><a/></r>"));
  ASSERT_EQ(0, off.SetXPath("/r/a"));
  EXPECT_EQ(nullptr, off.GetSubTree());
  EXPECT_STREQ("Subtree not available unless KeepOriginalText is set.", off.parser.ErrorText());
}

TEST(XmlDomReader, Utf16InputIsRefused) {
  for (const char* encoding : {"UTF-16LE", "UTF-16BE"}) {
    XmlDomReader r;
    const char* result = nullptr;
    // Input is called directly below because the Clear in ParseText would undo this encoding.
    r.Configure((std::string("UseEncoding=") + encoding).c_str(), result);
    EXPECT_EQ(306, r.Input("<a/>")) << encoding;
    EXPECT_STREQ("UTF-16 support not currently available.", r.lastErrorText.Data());
  }
}

class XmlDomReaderFiles : public FileTestDir {};

TEST_F(XmlDomReaderFiles, DetectsEncodingOfFiles) {
  // Widens ASCII only: 'a' becomes 61 00 here and 00 61 in the big-endian twin.
  auto utf16le = [](const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
      out += c;
      out += '\0';
    }
    return out;
  };
  auto utf16be = [](const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
      out += '\0';
      out += c;
    }
    return out;
  };
  // Without a mark only the leading "<?" can tell the encoding: 3C 00 3F 00 in little-endian
  // order, 00 3C 00 3F in big-endian.
  const std::string doc = "<?xml version=\"1.0\"?><a x=\"1\">t</a>";
  const struct {
    const char* what;
    // A std::string with its own length, because the UTF-16 rows contain zero bytes.
    std::string bytes;
    const char* encoding;
  } cases[] = {
      {"UTF-8 with mark", "\xEF\xBB\xBF<a x=\"1\">t</a>", "UTF-8"},
      {"UTF-8 without mark", doc, "UTF-8"},
      {"UTF-16LE with mark", "\xFF\xFE" + utf16le(doc), "UTF-16LE"},
      {"UTF-16BE with mark", "\xFE\xFF" + utf16be(doc), "UTF-16BE"},
      {"UTF-16LE without mark", utf16le(doc), "UTF-16LE"},
      {"UTF-16BE without mark", utf16be(doc), "UTF-16BE"},
  };
  for (const auto& c : cases) {
    WriteFile("in.xml", c.bytes);
    RecordingReader r;
    ASSERT_EQ(0, r.ParseFile(Path("in.xml").c_str())) << c.what << ": " << r.lastErrorText.Data();
    EXPECT_EQ(c.encoding, Query(r, "UseEncoding")) << c.what;
    ASSERT_EQ(0, r.SetXPath("/a")) << c.what;
    EXPECT_STREQ("t", r.parser.Document().GetText()) << c.what;
    EXPECT_STREQ("<a x=\"1\">t</a>", r.GetSubTree()) << c.what;
    r.parser.Clear();
    EXPECT_EQ("ASCII", Query(r, "UseEncoding")) << c.what;
  }
  RecordingReader bom;
  WriteFile("bom.xml", "\xEF\xBB\xBF<a/>");
  ASSERT_EQ(0, bom.ParseFile(Path("bom.xml").c_str()));
  bom.SetXPath("/a");
  // The three bytes of the mark must not shift the positions from which the subtree is cut.
  EXPECT_STREQ("<a/>", bom.GetSubTree());

  XmlDomReader missing;
  EXPECT_EQ(302, missing.ParseFile(Path("none.xml").c_str()));
  EXPECT_STREQ("Can't open file for reading.", missing.lastErrorText.Data());

  // A stream gives the same result, and a failed parse reports the parser's code.
  MemoryStream stream;
  stream.Data().Assign("<a><b></a>");
  RecordingReader bad;
  EXPECT_NE(0, bad.ParseFileOrStream("", &stream, 0));
  EXPECT_NE(0, bad.lastErrorText.Length());
}

TEST(XmlDomReader, StopRequestEndsAStreamParse) {
  std::string doc = "<a>";
  for (int i = 0; i < 2000; ++i) doc += "<b>text</b>";
  doc += "</a>";
  MemoryStream stream;
  stream.Data().Assign(doc.c_str());
  RecordingReader r;
  // Set before the parse begins, so the request must survive its start. The parse then ends with
  // code 0, resets the flag for the next one and leaves no root.
  r.stopRequested = 1;
  EXPECT_EQ(0, r.ParseFileOrStream("", &stream, 0));
  EXPECT_EQ(0, r.stopRequested);
  EXPECT_EQ(0u, r.parser.Document().Root());
}

TEST_F(XmlDomReaderFiles, DomFileRoundTrip) {
  RecordingReader r;
  ASSERT_EQ(0, ParseText(r, "<a><b>x</b></a>"));
  ASSERT_EQ(0, r.SaveDom(Path("d.dom").c_str()));
  // Needs neither a handler nor buildDom, as the tree comes from the file.
  XmlDomReader loaded;
  ASSERT_EQ(0, loaded.LoadDom(Path("d.dom").c_str()));
  ASSERT_EQ(0, loaded.SetXPath("/a/b"));
  EXPECT_STREQ("x", loaded.parser.Document().GetText());

  EXPECT_EQ(3, loaded.LoadDom(Path("none.dom").c_str()));
  EXPECT_STREQ("Can't open DOM file.", loaded.lastErrorText.Data());
  WriteFile("bad.dom", "garbage!");
  EXPECT_NE(0, loaded.LoadDom(Path("bad.dom").c_str()));
  EXPECT_STREQ("Can't read from DOM file.", loaded.lastErrorText.Data());

  XmlDomReader empty;
  EXPECT_EQ(210, empty.SaveDom(Path("e.dom").c_str()));
  EXPECT_STREQ("DOM tree unavailable (set BuildDOM to TRUE and reparse).", empty.lastErrorText.Data());
  // The directory does not exist. Failing to open for writing is 4, for reading 3.
  EXPECT_EQ(4, r.SaveDom(Path("no/dir/x.dom").c_str()));
}

}  // namespace
}  // namespace velquor

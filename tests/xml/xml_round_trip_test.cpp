// Round trips through the XML engine: Parse -> Save and Parse -> SaveDOM ->
// LoadDOM -> Save must give back the document (compared in xmllint's
// canonical form) with its xml: attributes and the order of mixed content,
// whatever KeepOriginalText, BuildDOM and Validate say.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "file_test_dir.h"
#include "xml/xml_component_engine.h"
#include "xml_test_files.h"

namespace velquor {
namespace {

using testing::Canonical;

struct Options {
  bool keepOriginalText, buildDom, validate;
};

struct Engine : XmlComponentEngine {
  // The options set as the component's properties set them, BuildDOM then
  // Validate: BuildDOM on turns Validate on, Validate off turns BuildDOM off.
  explicit Engine(const Options& o) {
    XmlParser& p = reader.parser;
    p.keepOriginalText = o.keepOriginalText ? 1 : 0;
    p.buildDom = o.buildDom ? 1 : 0;
    if (o.buildDom) p.validate = 1;
    p.validate = o.validate ? 1 : 0;
    if (!o.validate) p.buildDom = 0;
    includeXmlDeclaration = 0;
  }
  // What Save writes from the top of the document.
  std::string SaveAll() {
    const size_t before = std::string(GetOutputData()).size();
    SetXPath("/");  // 210 when no document was built
    EXPECT_EQ(0, Save()) << lastErrorText.Data();
    return std::string(GetOutputData()).substr(before);
  }
};

const char* const kDocuments[] = {
    "<r xml:lang=\"en\" xml:space=\"preserve\"/>",
    "<r xmlns:lang=\"urn:l\" lang:a=\"1\" xml:lang=\"en\"/>",
    "<r xmlns:p=\"urn:p\" p:lang=\"x\" xml:lang=\"y\"><p:c xml:lang=\"z\">t</p:c><d xml:space=\"default\"/></r>",
    "<r>t<s/>u<v/>w</r>",
    "<doc><p>A<b>bold</b>and<i>it<u>x</u>y</i>.</p><p xml:lang=\"de\">Hallo<br/>Welt</p><q><e/>tail</q></doc>",
    "<r>x<![CDATA[<y>]]>z<e/>&amp;&#233;</r>",
    "<r a=\"x\ny\tz\r\nw\" b=\"p&#10;q&#9;r&#13;s\"/>",
    "<\xE7\x9B\xAE\xE9\x8C\xB2><\xE6\x9C\xAC xml:lang=\"ja\">\xE3\x80\x8C\xE7\x84\xA1\xE9\x89\x84\xE7\xA0\xB2\xE3\x80\x8D"
    "\xE3\x81\xAA<\xE5\xBC\xB7\xE8\xAA\xBF>\xE4\xB8\xBB\xE4\xBA\xBA\xE5\x85\xAC</\xE5\xBC\xB7\xE8\xAA\xBF>\xE3\x81\xAE"
    "</\xE6\x9C\xAC></\xE7\x9B\xAE\xE9\x8C\xB2>",
    "<caf\xC3\xA9 men\xC3\xBC=\"cr\xC3\xA8me\"><\xC3\xA9l\xC3\xA9" "ment/>\xC3\xA7" "a</caf\xC3\xA9>",
};

class XmlRoundTrip : public FileTestDir {};

TEST_F(XmlRoundTrip, EveryOptionCombinationGivesTheDocumentBack) {
  for (int combination = 0; combination < 8; ++combination) {
    const Options o{(combination & 1) != 0, (combination & 2) != 0, (combination & 4) != 0};
    // Without a document (BuildDOM off, or Validate off, which turns it
    // off), Save has nothing to write.
    const bool built = o.buildDom && o.validate;
    for (const char* doc : kDocuments) {
      SCOPED_TRACE(std::string(doc) + " keep=" + std::to_string(o.keepOriginalText) +
                   " dom=" + std::to_string(o.buildDom) + " validate=" + std::to_string(o.validate));
      const std::string expected = Canonical(doc);
      ASSERT_FALSE(expected.empty());
      Engine e(o);
      e.inputData.Assign(doc);
      ASSERT_EQ(0, e.Parse()) << e.lastErrorText.Data();
      const std::string saved = e.SaveAll();
      if (!built) {
        EXPECT_EQ("", saved);
        continue;
      }
      EXPECT_EQ(expected, Canonical(saved)) << saved;

      ASSERT_EQ(0, e.SaveDom(Path("doc.dom").c_str())) << e.lastErrorText.Data();
      Engine loaded(o);
      ASSERT_EQ(0, loaded.LoadDom(Path("doc.dom").c_str())) << loaded.lastErrorText.Data();
      const std::string fromDom = loaded.SaveAll();
      EXPECT_EQ(expected, Canonical(fromDom)) << fromDom;
    }
  }
}

TEST_F(XmlRoundTrip, XmlAttributesKeepPrefixAndNamespace) {
  const Options o{true, true, true};
  Engine e(o);
  e.inputData.Assign("<r xmlns:p=\"urn:p\" p:lang=\"x\" xml:lang=\"en\"><c xml:space=\"preserve\"/></r>");
  ASSERT_EQ(0, e.Parse());
  ASSERT_EQ(0, e.SetXPath("/r"));
  XmlDomReader& r = e.reader;
  ASSERT_EQ(2, r.AttributeCount());
  EXPECT_STREQ("lang", r.GetAttributeName(1));
  EXPECT_STREQ("xml", r.GetAttributePrefix(1));
  EXPECT_STREQ("http://www.w3.org/XML/1998/namespace", r.GetAttributeNamespace(1));
  EXPECT_STREQ("p", r.GetAttributePrefix(0));
  // The "xml" prefix is bound without a declaration: only p is in scope.
  EXPECT_EQ(1, r.NamespaceCount());
  const char* value = nullptr;
  ASSERT_EQ(0, e.GetAttr("xml:lang", value));
  EXPECT_STREQ("en", value);
  ASSERT_EQ(0, e.GetAttr("p:lang", value));
  EXPECT_STREQ("x", value);
  ASSERT_EQ(0, e.SetXPath("/r/c[@xml:space='preserve']"));
  EXPECT_STREQ("xml", r.GetAttributePrefix(0));

  // A start tag that an attribute without a value opens (accepted when
  // validating), and KeepOriginalText off: the prefix comes from the document.
  for (bool keep : {true, false}) {
    Engine e2(Options{keep, true, true});
    e2.inputData.Assign("<r checked xml:lang=\"en\"/>");
    ASSERT_EQ(0, e2.Parse());
    EXPECT_EQ("<r checked=\"\" xml:lang=\"en\" />", e2.SaveAll());
  }
}

TEST_F(XmlRoundTrip, EditedTextKeepsTheChildrenInPlace) {
  for (bool keep : {true, false}) {
    Engine e(Options{keep, true, true});
    e.inputData.Assign("<r>t<s/>u<v/>w</r>");
    ASSERT_EQ(0, e.Parse());
    ASSERT_EQ(0, e.SetXPath("/r"));
    ASSERT_EQ(0, e.SetText("TUW"));
    EXPECT_EQ("<r>T<s />U<v />W</r>", e.SaveAll());
    // A shorter text: places beyond its end fall at its end, and none cuts
    // a character.
    ASSERT_EQ(0, e.SetXPath("/r"));
    ASSERT_EQ(0, e.SetText("ab"));
    EXPECT_EQ("<r>a<s />b<v /></r>", e.SaveAll());
    ASSERT_EQ(0, e.SetXPath("/r"));
    ASSERT_EQ(0, e.SetText("\xC3\xA9"));
    EXPECT_EQ("<r><s />\xC3\xA9<v /></r>", e.SaveAll());
  }
}

}  // namespace
}  // namespace velquor

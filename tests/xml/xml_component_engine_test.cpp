#include "xml/xml_component_engine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "file_test_dir.h"
#include "velquor.h"
#include "xml_test_files.h"

namespace velquor {
namespace {

using testing::Canonical;
using testing::Xmllint;

// An engine set up as the component creates it: document built, input kept.
struct Engine : XmlComponentEngine {
  Engine() {
    reader.parser.buildDom = 1;
    reader.parser.keepOriginalText = 1;
  }
  std::string Config(const char* text) {
    const char* result = nullptr;
    EXPECT_EQ(0, Configure(text, result)) << text;
    return result != nullptr ? result : "";
  }
};

// eventsReachHost false: as a component whose host gave no sink, which
// parses without raising events.
std::string SaveOf(const std::string& xml, const char* path = "/", bool declaration = false,
                   bool eventsReachHost = true) {
  Engine e;
  e.eventsReachHost = eventsReachHost;
  if (!declaration) e.includeXmlDeclaration = 0;
  e.inputData.Assign(xml.c_str());
  EXPECT_EQ(0, e.Parse()) << e.lastErrorText.Data();
  EXPECT_EQ(0, e.SetXPath(path)) << e.lastErrorText.Data();
  EXPECT_EQ(0, e.Save()) << e.lastErrorText.Data();
  return e.GetOutputData();
}

bool XmllintAccepts(const std::string& xml) {
  char path[] = "/tmp/vqxmlengine.XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return false;
  FILE* f = fdopen(fd, "wb");
  fwrite(xml.data(), 1, xml.size(), f);
  fclose(f);
  int status = std::system((std::string("xmllint --noout ") + path + " 2>/dev/null").c_str());
  std::remove(path);
  return status == 0;
}

TEST(XmlComponentEngine, SaveAfterParseKeepsMixedContentOrder) {
  EXPECT_EQ("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\r\n<a x=\"1\"><b />t<c /></a>",
            SaveOf("<a x=\"1\"><b/>t<c/></a>", "/a", true));
}

TEST(XmlComponentEngine, SaveRightAfterParseWritesTheDocument) {
  Engine e;
  e.includeXmlDeclaration = 0;
  e.inputData.Assign("<a><b>1</b></a>");
  ASSERT_EQ(0, e.Parse());
  ASSERT_EQ(0, e.Save());
  EXPECT_STREQ("<a>\r\n\t<b>1</b>\r\n</a>", e.GetOutputData());
}

TEST(XmlComponentEngine, RoundTripsKeepTheDocument) {
  const char* documents[] = {
      // Prefixed attributes keep their prefixes and namespaces.
      "<doc xmlns:xlink=\"http://www.w3.org/1999/xlink\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xml:lang=\"en\"><link xlink:href=\"http://x/\" xsi:type=\"t\"/></doc>",
      // Mixed content, comments, CDATA and processing instructions inside elements.
      "<p>one <b>two</b> three <i>four</i>five<!-- note --><![CDATA[<raw & text>]]><?pi data?> end</p>",
      // Default namespaces, a child that leaves the default, escaped text and attributes.
      "<r xmlns=\"urn:d\"><c xmlns=\"\" q=\"&quot;&amp;&lt;\">a &amp; b &lt; c</c><d>x</d></r>",
      // A prefixed element in a namespace declared on an ancestor.
      "<p:a xmlns:p=\"urn:p\"><p:b p:x=\"1\">t</p:b></p:a>",
      "<a>\n  <b>1</b>\n  <c/>\n</a>",
  };
  for (const char* doc : documents) {
    const std::string saved = SaveOf(doc);
    EXPECT_TRUE(XmllintAccepts(saved)) << saved;
    // Parsed with no events raised, the document is the same.
    EXPECT_EQ(saved, SaveOf(doc, "/", false, false)) << doc;
    EXPECT_EQ(Canonical(doc), Canonical(saved)) << doc << "\n=> " << saved;
    // What we write parses again in our own parser to the same document.
    EXPECT_EQ(Canonical(saved), Canonical(SaveOf(saved))) << saved;
    // And what libxml2 writes parses in ours to the same document.
    const std::string theirs = Xmllint("--format", doc);
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(Canonical(doc), Canonical(SaveOf(theirs))) << theirs;
  }
}

TEST(XmlComponentEngine, EditsShowInSave) {
  Engine e;
  e.includeXmlDeclaration = 0;
  e.inputData.Assign("<a>x<b>old</b>y<c/>z</a>");
  ASSERT_EQ(0, e.Parse());
  ASSERT_EQ(0, e.SetXPath("/a/b"));
  ASSERT_EQ(0, e.SetText("new & <improved>"));
  ASSERT_EQ(0, e.SetXPath("/a"));
  ASSERT_EQ(0, e.Save());
  const std::string edited = e.GetOutputData();
  // The edited element takes its new text; its parent keeps its mixed order.
  EXPECT_EQ("<a>x<b>new &amp; &lt;improved&gt;</b>y<c />z</a>", edited);
  EXPECT_TRUE(XmllintAccepts(edited));

  Engine r;
  r.includeXmlDeclaration = 0;
  r.inputData.Assign("<a>x<b/>y<c/>z</a>");
  ASSERT_EQ(0, r.Parse());
  ASSERT_EQ(0, r.SetXPath("/a/b"));
  ASSERT_EQ(0, r.RemoveElement());
  ASSERT_EQ(0, r.SetXPath("/a"));
  ASSERT_EQ(0, r.Save());
  const std::string removed = r.GetOutputData();
  // The removed child's tags are not in the kept text between the others any
  // more: the parent falls back to its stored text after the children.
  EXPECT_EQ(std::string::npos, removed.find("<b")) << removed;
  EXPECT_NE(std::string::npos, removed.find("<c />")) << removed;
  EXPECT_TRUE(XmllintAccepts(removed)) << removed;

  Engine n;
  EXPECT_EQ(210, n.RemoveChildren());
  EXPECT_STREQ("DOM tree unavailable (set BuildDOM to TRUE and reparse).", n.lastErrorText.Data());
}

TEST(XmlComponentEngine, WritingThroughTheEngine) {
  Engine e;
  ASSERT_EQ(0, e.StartElement("a", ""));
  ASSERT_EQ(0, e.PutAttr("x", "", "1"));
  ASSERT_EQ(0, e.PutElement("b", "", "t"));
  ASSERT_EQ(0, e.PutCData("]]>"));
  ASSERT_EQ(0, e.Save());
  EXPECT_STREQ(
      "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\r\n<a x=\"1\">\r\n\t<b>t</b><![CDATA[]]]]><![CDATA[>]]></a>",
      e.GetOutputData());

  Engine v;
  v.declaration.version.Clear();
  v.PutElement("a", "", "");
  v.Save();
  EXPECT_STREQ("<a />", v.GetOutputData());

  Engine noEncoding;
  noEncoding.declaration.encoding.Clear();
  noEncoding.declaration.standalone = 0;
  noEncoding.PutElement("a", "", "");
  noEncoding.Save();
  EXPECT_STREQ("<?xml version=\"1.0\"?>\r\n<a />", noEncoding.GetOutputData());

  Engine bad;
  EXPECT_EQ(402, bad.StartElement("a b", ""));
  EXPECT_STREQ("Invalid XML name: \"a b\".", bad.lastErrorText.Data());
}

TEST(XmlComponentEngine, ConfigurationNames) {
  Engine e;
  EXPECT_EQ("True", e.Config("KeepOriginalText"));
  e.Config("CacheContent=false");
  EXPECT_EQ("False", e.Config("KeepOriginalText"));
  EXPECT_EQ("True", e.Config("ProcessNamespace"));
  e.Config("ProcessNamespace=false");
  EXPECT_EQ(0, e.writer.processNamespaces);
  EXPECT_EQ("1", e.Config("FlushOnEOL"));
  EXPECT_EQ("0", e.Config("HTMLComments"));
  EXPECT_EQ("\r\n", e.Config("EOL"));
  e.Config("EOL=\n");
  e.Config("Indent=\"  \"");
  e.Config("QuoteChar='");
  e.Config("Charset=iso-8859-1");
  e.Config("IncludeXMLDeclaration=false");
  EXPECT_EQ("False", e.Config("IncludeXMLDeclaration"));
  EXPECT_EQ("True", e.Config("CloseStream"));
  e.Config("CloseOutputStreamAfterProcess=no");
  EXPECT_EQ("False", e.Config("CloseStream"));
  e.Config("StringProcessingOptions=3");
  EXPECT_EQ("3", e.Config("StringProcessingOptions"));
  e.Config("AllowMoreThanOneRoot=false");
  EXPECT_EQ("False", e.Config("AllowMoreThanOneRoot"));
  e.Config("CodePage=1252");
  EXPECT_EQ(1252, e.writer.CodePage);
  EXPECT_EQ(1252, e.reader.parser.codePage);
  e.StartElement("a", "");
  e.PutAttr("k", "", "v");
  e.PutElement("b", "", "t");
  e.Save();
  EXPECT_STREQ("<a k='v'>\n  <b>t</b>\n</a>", e.GetOutputData());
}

TEST(XmlComponentEngine, EvalEntityValueIsReplaced) {
  // Without an event interface the reference keeps its own value.
  Engine e;
  e.inputData.Assign("<a>&amp;&#65;</a>");
  ASSERT_EQ(0, e.Parse());
  ASSERT_EQ(0, e.SetXPath("/a"));
  EXPECT_STREQ("&A", e.reader.parser.Document().GetText());
}

// A document of more than one parser slice (256 KiB), which Parse reads and
// keeps where InputData holds it.
std::string LargeDocument() {
  std::string doc = "<r>";
  while (doc.size() < (600u << 10)) doc += "<i a=\"v\">text &amp; more</i>\n";
  return doc + "<last>tail</last></r>";
}

// What the sink does: set InputData again on the first start tag, from within
// the parse that reads the old InputData.
struct Resetter {
  void* xml = nullptr;
  int starts = 0;
};

int ResettingSink(void* context, int id, int, void**, int*) {
  auto* r = static_cast<Resetter*>(context);
  if (id == VELQUOR_XML_EVENT_STARTELEMENT && r->starts++ == 0) {
    Velquor_XML_Set(r->xml, VELQUOR_XML_PROP_INPUTDATA, 0, "<other/>", 0);
  }
  return 0;
}

// The kept text of a parse stays readable (XSubTree) after InputData is set
// again, whether after the parse or from one of its events: the old bytes
// go to the parser instead of being freed under it (ASan shows a use after
// free otherwise).
TEST(XmlComponent, KeptTextOutlivesTheNextInputData) {
  const std::string doc = LargeDocument();
  for (const bool fromEvent : {false, true}) {
    SCOPED_TRACE(fromEvent ? "set from an event" : "set after the parse");
    Resetter resetter;
    void* xml = fromEvent ? Velquor_XML_Create(ResettingSink, &resetter, 0) : Velquor_XML_Create(nullptr, nullptr, 0);
    ASSERT_NE(nullptr, xml);
    resetter.xml = xml;
    ASSERT_EQ(0, Velquor_XML_Set(xml, VELQUOR_XML_PROP_INPUTDATA, 0, doc.c_str(), 0));
    ASSERT_EQ(0, Velquor_XML_Do(xml, VELQUOR_XML_METHOD_PARSE, 0, nullptr, nullptr, nullptr));
    if (!fromEvent) {
      ASSERT_EQ(0, Velquor_XML_Set(xml, VELQUOR_XML_PROP_INPUTDATA, 0, "<other/>", 0));
    }
    ASSERT_EQ(0, Velquor_XML_Set(xml, VELQUOR_XML_PROP_XPATH, 0, "/r/last", 0));
    EXPECT_STREQ("<last>tail</last>",
                 static_cast<const char*>(Velquor_XML_Get(xml, VELQUOR_XML_PROP_XSUBTREE, 0, nullptr, nullptr)));
    EXPECT_STREQ("<other/>",
                 static_cast<const char*>(Velquor_XML_Get(xml, VELQUOR_XML_PROP_INPUTDATA, 0, nullptr, nullptr)));
    // The next parse reads the new InputData.
    ASSERT_EQ(0, Velquor_XML_Do(xml, VELQUOR_XML_METHOD_PARSE, 0, nullptr, nullptr, nullptr));
    ASSERT_EQ(0, Velquor_XML_Set(xml, VELQUOR_XML_PROP_XPATH, 0, "/other", 0));
    Velquor_XML_Destroy(xml);
  }
}

// What a host reads of a start tag's attributes while its StartElement event
// runs: the count, then per attribute its prefix, name, namespace and value,
// and GetAttr of the first name. The parser leaves the attributes in the
// input until the first of these reads.
struct AttributeReader {
  void* xml = nullptr;
  bool read = true;  // false: the host reads nothing of the attributes
  std::string seen;
};

int AttributeReadingSink(void* context, int id, int, void** argv, int*) {
  auto* r = static_cast<AttributeReader*>(context);
  if (id != VELQUOR_XML_EVENT_STARTELEMENT || !r->read) return 0;
  auto text = [r](int property, int i) {
    const void* v = Velquor_XML_Get(r->xml, property, i, nullptr, nullptr);
    return std::string(v != nullptr ? static_cast<const char*>(v) : "(null)");
  };
  const int count = static_cast<int>(reinterpret_cast<intptr_t>(
      Velquor_XML_Get(r->xml, VELQUOR_XML_PROP_ATTRCOUNT, 0, nullptr, nullptr)));
  r->seen += std::string(static_cast<const char*>(argv[2])) + "(";
  for (int i = 0; i < count; ++i) {
    r->seen += (i > 0 ? " " : "") + text(VELQUOR_XML_PROP_ATTRPREFIX, i) + "|" + text(VELQUOR_XML_PROP_ATTRNAME, i) +
               "|" + text(VELQUOR_XML_PROP_ATTRNAMESPACE, i) + "=" + text(VELQUOR_XML_PROP_ATTRVALUE, i);
  }
  if (count > 0) {
    const std::string first = text(VELQUOR_XML_PROP_ATTRNAME, 0);
    void* args[3] = {const_cast<char*>(first.c_str()), nullptr, nullptr};
    int lens[3] = {};
    if (Velquor_XML_Do(r->xml, VELQUOR_XML_METHOD_GETATTR, 1, args, lens, nullptr) == 0 && args[1] != nullptr) {
      r->seen += " get=" + std::string(static_cast<const char*>(args[1]));
    }
  }
  r->seen += ")";
  return 0;
}

// Attributes read from StartElement as they are written, whether the values
// stand in the input as they are or differ from it (references, whitespace
// made spaces), with the document built and without (references then stay
// as written); and the document built from them the same whether the host
// read them or not.
TEST(XmlComponent, AttributesReadDuringStartElement) {
  const struct {
    const char* xml;
    const char* seen;         // BuildDOM on
    const char* seenNoTree;   // BuildDOM off
  } kCases[] = {
      {"<r xmlns:p=\"urn:p\" a=\"1\" p:b=\"x&amp;y\" c=\"t&#9;u\" d=\"n\no\"><e/><f k=''/></r>",
       "r(|a|=1 p|b|urn:p=x&y |c|=t\tu |d|=n o get=1)e()f(|k|= get=)",
       "r(|a|=1 p|b|urn:p=x&amp;y |c|=t&#9;u |d|=n o get=1)e()f(|k|= get=)"},
      {"<q:x xmlns:q=\"urn:q\" q:v=\"1\" w=\"2\"/>", "q:x(q|v|urn:q=1 |w|=2 get=1)", "q:x(q|v|urn:q=1 |w|=2 get=1)"},
      {"<a xml:lang=\"en\" z=\"&lt;&gt;\">t</a>", "a(xml|lang|http://www.w3.org/XML/1998/namespace=en |z|=<> get=en)",
       "a(xml|lang|http://www.w3.org/XML/1998/namespace=en |z|=&lt;&gt; get=en)"},
  };
  for (const auto& c : kCases) {
    for (const int buildDom : {0, 1}) {
      SCOPED_TRACE(std::string(c.xml) + (buildDom ? " (BuildDOM)" : ""));
      AttributeReader reader;
      void* xml = Velquor_XML_Create(AttributeReadingSink, &reader, 0);
      ASSERT_NE(nullptr, xml);
      reader.xml = xml;
      ASSERT_EQ(0, Velquor_XML_Set(xml, VELQUOR_XML_PROP_BUILDDOM, 0, reinterpret_cast<void*>(intptr_t{buildDom}), 0));
      ASSERT_EQ(0, Velquor_XML_Set(xml, VELQUOR_XML_PROP_INPUTDATA, 0, c.xml, 0));
      ASSERT_EQ(0, Velquor_XML_Do(xml, VELQUOR_XML_METHOD_PARSE, 0, nullptr, nullptr, nullptr));
      EXPECT_EQ(buildDom ? c.seen : c.seenNoTree, reader.seen);
      Velquor_XML_Destroy(xml);
    }
  }
  // The built document's attributes, with the host reading them during the
  // parse and without.
  const char* doc = "<r xmlns:p=\"urn:p\" a=\"1\" p:b=\"x&amp;y\"><e k=\"v\"/></r>";
  for (const bool read : {false, true}) {
    SCOPED_TRACE(read ? "read during the parse" : "not read");
    AttributeReader reader;
    reader.read = read;
    void* xml = Velquor_XML_Create(AttributeReadingSink, &reader, 0);
    ASSERT_NE(nullptr, xml);
    reader.xml = xml;
    ASSERT_EQ(0, Velquor_XML_Set(xml, VELQUOR_XML_PROP_INPUTDATA, 0, doc, 0));
    ASSERT_EQ(0, Velquor_XML_Do(xml, VELQUOR_XML_METHOD_PARSE, 0, nullptr, nullptr, nullptr));
    ASSERT_EQ(0, Velquor_XML_Set(xml, VELQUOR_XML_PROP_XPATH, 0, "/r", 0));
    EXPECT_EQ("1", std::string(static_cast<const char*>(Velquor_XML_Get(xml, VELQUOR_XML_PROP_ATTRVALUE, 0, nullptr, nullptr))));
    EXPECT_EQ("p", std::string(static_cast<const char*>(Velquor_XML_Get(xml, VELQUOR_XML_PROP_ATTRPREFIX, 1, nullptr, nullptr))));
    EXPECT_EQ("x&y", std::string(static_cast<const char*>(Velquor_XML_Get(xml, VELQUOR_XML_PROP_ATTRVALUE, 1, nullptr, nullptr))));
    ASSERT_EQ(0, Velquor_XML_Set(xml, VELQUOR_XML_PROP_XPATH, 0, "/r/e", 0));
    EXPECT_EQ("v", std::string(static_cast<const char*>(Velquor_XML_Get(xml, VELQUOR_XML_PROP_ATTRVALUE, 0, nullptr, nullptr))));
    Velquor_XML_Destroy(xml);
  }
}

// A long document read in slices: every start tag's attributes, wherever the
// slices cut the tags, are its own when the host reads them from the event
// (BuildDOM off: references stay as written).
TEST(XmlComponent, AttributesReadDuringStartElementAcrossSlices) {
  std::string doc = "<r>";
  for (int i = 0; i < 40000; ++i) doc += "<i n=\"" + std::to_string(i) + "\" m=\"a&amp;" + std::to_string(i) + "\"/>";
  doc += "</r>";
  AttributeReader reader;
  void* xml = Velquor_XML_Create(AttributeReadingSink, &reader, 0);
  ASSERT_NE(nullptr, xml);
  reader.xml = xml;
  ASSERT_EQ(0, Velquor_XML_Set(xml, VELQUOR_XML_PROP_BUILDDOM, 0, nullptr, 0));
  ASSERT_EQ(0, Velquor_XML_Set(xml, VELQUOR_XML_PROP_INPUTDATA, 0, doc.c_str(), 0));
  ASSERT_EQ(0, Velquor_XML_Do(xml, VELQUOR_XML_METHOD_PARSE, 0, nullptr, nullptr, nullptr));
  std::string expected = "r()";
  for (int i = 0; i < 40000; ++i) {
    expected += "i(|n|=" + std::to_string(i) + " |m|=a&amp;" + std::to_string(i) + " get=" + std::to_string(i) + ")";
  }
  EXPECT_TRUE(reader.seen == expected) << reader.seen.substr(0, 200);
  Velquor_XML_Destroy(xml);
}

class XmlComponentEngineFiles : public FileTestDir {};

TEST_F(XmlComponentEngineFiles, OutputFileAndOverwrite) {
  WriteFile("exists.xml", "old");
  Engine e;
  e.outputSource.SetFileName(Path("exists.xml").c_str());
  EXPECT_EQ(304, e.PutElement("a", "", "x"));
  EXPECT_STREQ("OutputFile already exists and Overwrite is False.", e.lastErrorText.Data());
  EXPECT_EQ("old", ReadFile(Path("exists.xml")));

  e.overwrite = 1;
  ASSERT_EQ(0, e.PutElement("a", "", "x"));
  ASSERT_EQ(0, e.Save());
  EXPECT_EQ("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\r\n<a>x</a>",
            ReadFile(Path("exists.xml")));

  Engine in;
  in.inputSource.SetFileName(Path("exists.xml").c_str());
  ASSERT_EQ(0, in.Parse());
  ASSERT_EQ(0, in.SetXPath("/a"));
  EXPECT_STREQ("x", in.reader.parser.Document().GetText());

  Engine missing;
  missing.inputSource.SetFileName(Path("none.xml").c_str());
  EXPECT_EQ(302, missing.Parse());
  EXPECT_STREQ("Can't open file for reading.", missing.lastErrorText.Data());
}

// Flush ends a parse's input and leaves the writer alone: on an object that
// has only written it finds no markup, with OutputData holding the writing;
// a file written without Save receives every byte when the object is reset.
TEST_F(XmlComponentEngineFiles, FlushEndsTheParseNotTheWriter) {
  const std::string written = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\r\n<a>x</a>";
  for (const int buildDom : {1, 0}) {
    SCOPED_TRACE(buildDom);
    Engine e;
    e.reader.parser.buildDom = static_cast<uint8_t>(buildDom);
    ASSERT_EQ(0, e.PutElement("a", "", "x"));
    EXPECT_EQ(buildDom ? 210 : 205, e.Flush());
    EXPECT_STREQ(buildDom ? "DOM tree unavailable: no XML markup was found in input text."
                          : "no XML markup was found in input text.",
                 e.lastErrorText.Data());
    EXPECT_EQ(written, e.GetOutputData());
  }
  Engine e;
  e.outputSource.SetFileName(Path("out.xml").c_str());
  ASSERT_EQ(0, e.PutElement("a", "", "x"));
  ASSERT_EQ(0, e.Reset());
  EXPECT_EQ(written, ReadFile(Path("out.xml")));
}

}  // namespace
}  // namespace velquor

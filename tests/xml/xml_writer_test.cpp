/*
 * Drives XmlWriter through short call sequences and compares the exact bytes, result codes and
 * error texts that come back. A test fills a writer, ends its elements with EndElement or Close,
 * and reads the buffer through Out, or the file or stream it wrote to. Where a matching string
 * does not show that a reader would agree, the output also goes to xmllint, run as a separate
 * process, or to libxml2, which returns the attribute value and text it read. The tests share no
 * writer, so the state and last error of one cannot reach another.
 */
#include "xml/xml_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "file_test_dir.h"
#include "xml_test_files.h"
#include "foundation/io/memory_stream.h"

namespace velquor {
namespace {

// Built from pointer and length, so a zero byte in the buffer would show up in a comparison
// instead of cutting the string short.
std::string Out(const XmlWriter& w) { return std::string(w.Buffer().Data(), w.Buffer().Length()); }

// True when xmllint accepts the text as a well-formed document.
bool XmllintAccepts(const std::string& xml) {
  // mkstemp replaces the X's in place and creates the file, so the array must be writable and path
  // names the real file afterwards.
  char path[] = "/tmp/vqxmlwriter.XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return false;
  FILE* f = fdopen(fd, "wb");
  fwrite(xml.data(), 1, xml.size(), f);
  // Closing flushes the buffered text; xmllint opens the file by name and must find all of it
  // there.
  fclose(f);
  std::string command = std::string("xmllint --noout ") + path + " 2>/dev/null";
  int status = std::system(command.c_str());
  std::remove(path);
  // Only exit status 0 counts, so a machine without xmllint gives false, just like a malformed
  // document.
  return status == 0;
}

TEST(XmlWriter, EscapesAttributeValuesAndText) {
  XmlWriter w;
  ASSERT_EQ(0, w.StartElement("a", ""));
  ASSERT_EQ(0, w.PutAttribute("x", "", "1 < 2"));
  ASSERT_EQ(0, w.PutString("t&u"));
  ASSERT_EQ(0, w.EndElement());
  EXPECT_EQ("<a x=\"1 &lt; 2\">t&amp;u</a>", Out(w));

  // One value holds the five markup characters and the three whitespace controls, which come out
  // as references, while the two UTF-8 bytes of the accented letter pass through unchanged.
  XmlWriter all;
  all.StartElement("e", "");
  all.PutAttribute("v", "", "&<>\"'\t\n\r\xc3\xa9");
  all.EndElement();
  EXPECT_EQ("<e v=\"&amp;&lt;&gt;&quot;&apos;&#9;&#10;&#13;\xc3\xa9\" />", Out(all));
}

// The value of attribute v and the text of the root element as libxml2 reads
// the document; "<refused>" when it does not.
std::pair<std::string, std::string> Libxml2ValueAndText(const std::string& xml) {
  // The options keep the parser off the network and silence its messages; a refused document shows
  // up only as a null result.
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (doc == nullptr) return {"<refused>", "<refused>"};
  xmlNode* root = xmlDocGetRootElement(doc);
  // Null when the root has no attribute v, which the pair below turns into "", the same as an
  // empty value.
  xmlChar* value = xmlGetProp(root, reinterpret_cast<const xmlChar*>("v"));
  xmlChar* text = xmlNodeGetContent(root);
  std::pair<std::string, std::string> out{value ? reinterpret_cast<char*>(value) : "",
                                          text ? reinterpret_cast<char*>(text) : ""};
  // Both strings are separate allocations and not part of the tree, so freeing the document would
  // not release them. The pair already holds copies.
  xmlFree(value);
  xmlFree(text);
  xmlFreeDoc(doc);
  return out;
}

TEST(XmlWriter, WhitespaceAndControlCharactersReachAReaderUnchangedOrAreRefused) {
  // Every character below U+0020: TAB, LF and CR reach libxml2 as written, in
  // attribute values, in text and in a CDATA section (which a reader would
  // otherwise normalise: CR LF and a lone CR to LF, in values to spaces);
  // the others are refused with 403 before anything of the call is written.
  for (int c = 1; c < 0x20; ++c) {
    SCOPED_TRACE(c);
    // The loop starts at 1 because a zero would end the C string. Each piece also carries a CR LF
    // between spaces, so line ends are tested whichever character c is.
    const std::string piece = std::string("a") + static_cast<char>(c) + "b \r\n c";
    XmlWriter w;
    ASSERT_EQ(0, w.StartElement("r", ""));
    // Both results are kept and judged later, since the expected code depends on c.
    const int attribute = w.PutAttribute("v", "", piece.c_str());
    const int text = w.PutString(piece.c_str());
    ASSERT_EQ(0, w.EndElement());
    if (c == '\t' || c == '\n' || c == '\r') {
      ASSERT_EQ(0, attribute);
      ASSERT_EQ(0, text);
      const auto [value, content] = Libxml2ValueAndText(Out(w));
      EXPECT_EQ(piece, value) << Out(w);
      EXPECT_EQ(piece, content) << Out(w);
      // The CDATA section gets a writer of its own, so the text libxml2 returns comes from that
      // section alone.
      XmlWriter cdata;
      ASSERT_EQ(0, cdata.StartElement("r", ""));
      ASSERT_EQ(0, cdata.PutCData(piece.c_str()));
      ASSERT_EQ(0, cdata.EndElement());
      EXPECT_EQ(piece, Libxml2ValueAndText(Out(cdata)).second) << Out(cdata);
    } else {
      EXPECT_EQ(kXmlWriterCharacter, attribute);
      EXPECT_EQ(kXmlWriterCharacter, text);
      // Six characters and the terminator need 7 bytes; c = 31 gives "U+001F".
      char code[8];
      std::snprintf(code, sizeof code, "U+%04X", c);
      EXPECT_EQ(std::string("The character ") + code + " cannot be written in an XML document.",
                w.lastErrorText.Data());
      // The empty tag shows that the refused PutString did not even close the pending start tag.
      EXPECT_EQ("<r />", Out(w));
      EXPECT_TRUE(XmllintAccepts(Out(w)));
    }
  }
}

TEST(XmlWriter, IndentsNestedElements) {
  // By default a line ends in CR LF and each level is indented by one tab. An element that holds
  // only elements gets its end tag on a line of its own.
  XmlWriter w;
  w.StartElement("a", "");
  w.StartElement("b", "");
  w.EndElement();
  w.EndElement();
  EXPECT_EQ("<a>\r\n\t<b />\r\n</a>", Out(w));

  // Text inside an element turns pretty-printing off inside it.
  XmlWriter mixed;
  mixed.StartElement("a", "");
  mixed.PutString("x");
  mixed.StartElement("b", "");
  mixed.EndElement();
  mixed.EndElement();
  EXPECT_EQ("<a>x<b /></a>", Out(mixed));

  // The indent is repeated once per open element: the comment lies inside a and b, so it gets two
  // indents of two spaces.
  XmlWriter custom;
  custom.SetIndent("  ");
  custom.SetLineEnd("\n");
  custom.StartElement("a", "");
  custom.StartElement("b", "");
  custom.PutComment("c");
  custom.EndElement();
  custom.EndElement();
  EXPECT_EQ("<a>\n  <b>\n    <!-- c -->\n  </b>\n</a>", Out(custom));
}

TEST(XmlWriter, NamespaceDeclarations) {
  // The first inner p:b finds p already bound to urn:x and declares nothing. The second binds p to
  // urn:y, so it carries its own declaration, which hides the outer one.
  XmlWriter w;
  w.StartElement("p:a", "urn:x");
  w.StartElement("p:b", "urn:x");
  w.EndElement();
  w.StartElement("p:b", "urn:y");
  w.EndElement();
  w.EndElement();
  EXPECT_EQ("<p:a xmlns:p=\"urn:x\">\r\n\t<p:b />\r\n\t<p:b xmlns:p=\"urn:y\" />\r\n</p:a>", Out(w));

  // Putting the same declaration twice writes it once, after the ordinary attributes although it
  // was put first. The inner element inherits the default namespace, and xml:lang needs no
  // declaration.
  XmlWriter d;
  d.StartElement("a", "urn:d");
  d.StartElement("b", "urn:d");
  d.PutAttribute("xmlns:q", "", "urn:q");
  d.PutAttribute("xmlns:q", "", "urn:q");
  d.PutAttribute("q:x", "urn:q", "1");
  d.PutAttribute("xml:lang", "", "en");
  d.EndElement();
  d.EndElement();
  EXPECT_EQ("<a xmlns=\"urn:d\">\r\n\t<b q:x=\"1\" xml:lang=\"en\" xmlns:q=\"urn:q\" />\r\n</a>", Out(d));
  EXPECT_TRUE(XmllintAccepts(Out(d)));

  // An attribute prefix that the element binds to another URI.
  XmlWriter clash;
  // The start tag already uses p for urn:x, and one tag cannot bind a prefix to two URIs, so the
  // attribute is refused.
  clash.StartElement("p:a", "urn:x");
  EXPECT_EQ(401, clash.PutAttribute("p:z", "urn:other", "1"));
  EXPECT_STREQ("The prefix \"p\" cannot be mapped to namespace \"urn:other\" because it has already been mapped to "
               "\"urn:x\".",
               clash.lastErrorText.Data());

  // An attribute in a namespace bound only further out gets a declaration.
  XmlWriter outer;
  // The prefix n is in scope from a, so n:k is written without a new declaration; m is bound
  // nowhere, so b gets xmlns:m.
  outer.StartElement("a", "");
  outer.PutAttribute("xmlns:n", "", "urn:n");
  outer.StartElement("b", "");
  outer.PutAttribute("n:k", "urn:n", "v");
  outer.PutAttribute("m:k", "urn:m", "w");
  outer.EndElement();
  outer.EndElement();
  EXPECT_EQ("<a xmlns:n=\"urn:n\">\r\n\t<b n:k=\"v\" m:k=\"w\" xmlns:m=\"urn:m\" />\r\n</a>", Out(outer));
  EXPECT_TRUE(XmllintAccepts(Out(outer)));

  XmlWriter off;
  // With namespace processing off, the URI given to StartElement adds no declaration. The single
  // xmlns:p in the output is the one put as an attribute.
  off.processNamespaces = 0;
  off.StartElement("p:a", "urn:x");
  off.PutAttribute("xmlns:p", "", "urn:x");
  off.EndElement();
  EXPECT_EQ("<p:a xmlns:p=\"urn:x\" />", Out(off));
}

TEST(XmlWriter, RefusesCallsOutOfOrder) {
  // Lambdas without captures convert to the plain function pointer run. Each returns the code of
  // its last call, the one under test. In this table 401 marks a call at the wrong time and 402 a
  // bad name.
  struct Case {
    const char* what;
    int (*run)(XmlWriter&);
    int code;
    const char* text;
  };
  const Case cases[] = {
      {"attribute after text",
       [](XmlWriter& w) {
         w.StartElement("a", "");
         w.PutString("t");
         return w.PutAttribute("x", "", "1");
       },
       401, "Attributes cannot be written at this time."},
      {"end with nothing open", [](XmlWriter& w) { return w.EndElement(); }, 401, "No elements are currently open."},
      {"text outside an element", [](XmlWriter& w) { return w.PutString("t"); }, 401, "Can't write content text here."},
      {"declaration after an end tag",
       [](XmlWriter& w) {
         w.StartElement("a", "");
         w.EndElement();
         return w.WriteDeclaration("1.0", 1, 1);
       },
       401, "Cannot write an XML declaration at this time."},
      {"leading digit", [](XmlWriter& w) { return w.StartElement("1a", ""); }, 402, "Invalid XML name: \"1a\"."},
      {"empty name", [](XmlWriter& w) { return w.StartElement("", ""); }, 402, "Invalid XML name: \"\"."},
      {"leading colon", [](XmlWriter& w) { return w.StartElement(":a", ""); }, 402, "Invalid XML name: \":a\"."},
      {"bad local part", [](XmlWriter& w) { return w.StartElement("p:1", ""); }, 402, "Invalid XML name: \"p:1\"."},
      {"empty local part", [](XmlWriter& w) { return w.StartElement("p:", ""); }, 402, "Invalid XML name: \"p:\"."},
      // Every character of a name is checked, not only the first.
      {"space inside", [](XmlWriter& w) { return w.StartElement("a b", ""); }, 402, "Invalid XML name: \"a b\"."},
      {"markup inside", [](XmlWriter& w) { return w.StartElement("a><x", ""); }, 402, "Invalid XML name: \"a><x\"."},
      {"second colon", [](XmlWriter& w) { return w.StartElement("p:a:b", ""); }, 402,
       "Invalid XML name: \"p:a:b\"."},
      {"attribute with quote",
       [](XmlWriter& w) {
         w.StartElement("a", "");
         return w.PutAttribute("x\"=\"y", "", "1");
       },
       402, "Invalid XML name: \"x\"=\"y\"."},
  };
  for (const Case& c : cases) {
    // A new writer per case, so the error text compared comes from this case's calls.
    XmlWriter w;
    EXPECT_EQ(c.code, c.run(w)) << c.what;
    EXPECT_STREQ(c.text, w.lastErrorText.Data()) << c.what;
  }
  // Digits, hyphen, dot and non-ASCII letters are accepted after the first character, together
  // with a single colon.
  XmlWriter ok;
  EXPECT_EQ(0, ok.StartElement("_a-1.b\xc3\xa9:x9", ""));

  // A refused call leaves the state as it was: the element still ends with
  // an end tag, not with the empty-tag closer of a pending start tag.
  XmlWriter after;
  after.StartElement("a", "");
  after.PutString("t");
  EXPECT_EQ(401, after.PutAttribute("x", "", "1"));
  EXPECT_EQ(0, after.EndElement());
  EXPECT_EQ(401, after.EndElement());
  // The conditional turns the expected 401 into 0, so the line passes only when the late
  // declaration is refused.
  EXPECT_EQ(0, after.WriteDeclaration("1.0", 0, 0) == 401 ? 0 : 1);
  EXPECT_EQ("<a>t</a>", Out(after));
}

TEST(XmlWriter, DeclarationCommentsPisAndRaw) {
  XmlWriter w;
  // The second argument adds the encoding and the third standalone; with both 0, as below, only
  // the version is written.
  ASSERT_EQ(0, w.WriteDeclaration("1.0", 1, 1));
  EXPECT_EQ("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>", Out(w));

  XmlWriter q;
  const char* result = nullptr;
  // The quote character delimits the declaration's values as well as attributes, and an apostrophe
  // inside a value is escaped so that it cannot end it.
  ASSERT_EQ(0, q.Configure("QuoteChar='", result));
  q.WriteDeclaration("1.0", 0, 0);
  q.StartElement("a", "");
  q.PutAttribute("x", "", "it's");
  q.PutProcessingInstruction("pi data");
  // Raw text goes out without escaping or indentation, and no line break follows it before the end
  // tag.
  q.PutRaw("<raw/>");
  q.EndElement();
  EXPECT_EQ("<?xml version='1.0'?>\r\n<a x='it&apos;s'>\r\n\t<?pi data?><raw/></a>", Out(q));

  // Empty content succeeds but writes nothing, and the start tag stays pending; otherwise the
  // result would be <a></a> and not <a />.
  XmlWriter empty;
  empty.StartElement("a", "");
  EXPECT_EQ(0, empty.PutString(""));
  EXPECT_EQ(0, empty.PutCData(""));
  EXPECT_EQ(0, empty.PutComment(""));
  EXPECT_EQ(0, empty.PutRaw(""));
  EXPECT_EQ(0, empty.PutProcessingInstruction(""));
  empty.EndElement();
  EXPECT_EQ("<a />", Out(empty));

  XmlWriter pe;
  pe.PutElement("a", "", "");
  pe.PutElement("b", "", "v");
  EXPECT_EQ("<a />\r\n<b>v</b>", Out(pe));
}

TEST(XmlWriter, CDataWithTerminatorIsSplit) {
  // The terminator is cut after its two brackets: "x]]>y" becomes one section holding "x]]" and
  // one holding ">y", which a reader joins again. A CR at the very end leaves an empty last
  // section.
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"plain <&>", "<a><![CDATA[plain <&>]]></a>"},
      {"x]]>y", "<a><![CDATA[x]]]]><![CDATA[>y]]></a>"},
      {"]]>", "<a><![CDATA[]]]]><![CDATA[>]]></a>"},
      {"]]]>>", "<a><![CDATA[]]]]]><![CDATA[>>]]></a>"},
      {"a]]>b]]>c", "<a><![CDATA[a]]]]><![CDATA[>b]]]]><![CDATA[>c]]></a>"},
      // A CR goes between two sections as a reference.
      {"a\r\n]]>\r", "<a><![CDATA[a]]>&#13;<![CDATA[\n]]]]><![CDATA[>]]>&#13;<![CDATA[]]></a>"},
  };
  for (const auto& c : cases) {
    XmlWriter w;
    w.StartElement("a", "");
    ASSERT_EQ(0, w.PutCData(c.text));
    w.EndElement();
    EXPECT_EQ(c.expected, Out(w)) << c.text;
    EXPECT_TRUE(XmllintAccepts(Out(w))) << c.text;
  }
}

TEST(XmlWriter, CommentWithDoubleHyphenIsMended) {
  // A space goes between neighbouring hyphens, since "--" may not occur inside a comment. The
  // space before the closing mark also keeps the last hyphen of "x-" apart from it.
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"a--b", "<!-- a- -b -->"},
      {"---", "<!-- - - - -->"},
      {"x-", "<!-- x- -->"},
      {"1 < 2", "<!-- 1 &lt; 2 -->"},
  };
  for (const auto& c : cases) {
    XmlWriter w;
    ASSERT_EQ(0, w.PutComment(c.text));
    EXPECT_EQ(c.expected, Out(w)) << c.text;
    // A comment alone is no document, so a root element is added before xmllint judges it.
    EXPECT_TRUE(XmllintAccepts(Out(w) + "<r/>")) << c.text;
  }
}

// GoogleTest does not let TEST and TEST_F share a suite name, so the tests that need a directory
// have a fixture of their own.
class XmlWriterFiles : public FileTestDir {};

TEST_F(XmlWriterFiles, WritesFilesAndStreams) {
  XmlWriter w;
  DataSource source;
  source.SetFileName(Path("out.xml").c_str());
  ASSERT_EQ(0, w.SetOutput(source));
  w.WriteDeclaration("1.0", 1, 0);
  w.StartElement("a", "");
  w.PutElement("b", "", "x");
  // The element a is still open; Close writes its end tag before the file is read back.
  ASSERT_EQ(0, w.Close());
  EXPECT_EQ("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<a>\r\n\t<b>x</b>\r\n</a>", ReadFile(Path("out.xml")));
  EXPECT_EQ(0, w.Buffer().Length());
  EXPECT_TRUE(XmllintAccepts(ReadFile(Path("out.xml"))));

  XmlWriter bad;
  source.SetFileName(Path("missing/dir/out.xml").c_str());
  bad.SetOutput(source);
  // SetOutput's result is not checked; the failure to open is expected from StartElement, the
  // first call that writes.
  EXPECT_EQ(4, bad.StartElement("a", ""));
  EXPECT_EQ("Could not open file \"" + Path("missing/dir/out.xml") + "\".", bad.lastErrorText.Data());

  // A stream output carries no line ends or indentation.
  MemoryStream stream;
  // The writer is declared after the stream it points to and is therefore destroyed first.
  XmlWriter s;
  s.SetOutputStream(&stream);
  s.StartElement("a", "");
  s.StartElement("b", "");
  s.EndElement();
  s.PutComment("c");
  ASSERT_EQ(0, s.Close());
  EXPECT_EQ("<a><b /><!-- c --></a>", std::string(stream.Data().Data(), stream.Data().Length()));
}

TEST(XmlWriter, CloseEndsOpenElementsAndResetAbandons) {
  XmlWriter w;
  w.StartElement("a", "");
  w.StartElement("b", "");
  w.PutString("t");
  // Close ends b, then a, and leaves the text in the buffer, where Out can still read it.
  // ResetOutput then empties the buffer and the next element starts a new document.
  ASSERT_EQ(0, w.Close());
  EXPECT_EQ("<a>\r\n\t<b>t</b>\r\n</a>", Out(w));
  EXPECT_EQ(0, w.OpenElementCount());
  EXPECT_EQ(0, w.lastOperation);

  w.ResetOutput();
  EXPECT_EQ(0, w.Buffer().Length());
  w.StartElement("c", "");
  w.EndElement();
  EXPECT_EQ("<c />", Out(w));

  const char* result = nullptr;
  // A setting with "=" is stored, and the bare name reads it back through result in the writer's
  // own spelling: "no" returns as "False".
  EXPECT_EQ(0, w.Configure("CloseStream=no", result));
  EXPECT_EQ(0, w.Configure("CloseStream", result));
  EXPECT_STREQ("False", result);
  EXPECT_EQ(0, w.Configure("Charset=iso-8859-1", result));
  // Reset also puts settings back, so the charset set just before reads as the default again.
  w.Reset();
  EXPECT_EQ(0, w.Configure("Charset", result));
  EXPECT_STREQ("utf-8", result);
}

TEST(XmlWriter, LargeDocumentIsWellFormed) {
  XmlWriter w;
  w.WriteDeclaration("1.0", 1, 1);
  w.StartElement("root", "urn:r");
  // Each item declares x anew, because the binding ends with the element. The loop mixes escaped
  // text, a split CDATA section and a mended comment, and only well-formedness is checked at the
  // end.
  for (int i = 0; i < 200; ++i) {
    w.StartElement("x:item", "urn:x");
    w.PutAttribute("id", "", std::to_string(i).c_str());
    w.PutAttribute("xml:lang", "", "en");
    w.PutString("a & b < c > \"d\"");
    w.PutCData("]]>");
    w.EndElement();
    w.PutComment("--");
  }
  ASSERT_EQ(0, w.Close());
  EXPECT_TRUE(XmllintAccepts(Out(w)));
}

}  // namespace
}  // namespace velquor

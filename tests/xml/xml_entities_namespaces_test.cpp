// References, namespace scopes and their event order, and the lenient mode
// used for HTML.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "xml/xml_parser.h"
#include "xml_recorder.h"

namespace velquor {
namespace {

using testing::EventRecorder;
using testing::ParseWhole;

// Runs each reference with expansion off, where it must come through untouched, and with expansion
// on.
TEST(XmlEntities, Table) {
  struct Case {
    const char* reference;
    const char* expanded;  // with expansion on
  };
  // Numbers become UTF-8: 233 is E9 hex, which splits into C3 A9. What cannot be resolved stays as
  // written: a capital X, zero, a surrogate such as D800, anything above 10FFFF, and unknown
  // names, which are case-sensitive.
  const Case cases[] = {
      {"&lt;", "<"},          {"&gt;", ">"},          {"&amp;", "&"},        {"&quot;", "\""},
      {"&apos;", "'"},        {"&#65;", "A"},         {"&#x42;", "B"},       {"&#xe9;", "\xC3\xA9"},
      {"&#233;", "\xC3\xA9"}, {"&#x20AC;", "\xE2\x82\xAC"}, {"&#128512;", "\xF0\x9F\x98\x80"},
      {"&#X41;", "&#X41;"},   {"&#0;", "&#0;"},       {"&foo;", "&foo;"},    {"&LT;", "&LT;"},
      {"&#xD800;", "&#xD800;"}, {"&#x110000;", "&#x110000;"}, {"&#99999999999;", "&#99999999999;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reference);
    // The loop value goes straight into stringProcessingOptions, where 1 turns expansion on for
    // text events.
    for (int expand : {0, 1}) {
      XmlParser parser;
      EventRecorder rec;
      parser.handler = &rec;
      parser.stringProcessingOptions = expand;
      ASSERT_EQ(ParseWhole(parser, std::string("<a>") + c.reference + "</a>"), 0);
      EXPECT_EQ(rec.Joined(), expand ? c.expanded : c.reference);
    }
  }
}

// The option affects only what the handler receives. The document holds expanded text even though
// neither parser here sets it.
TEST(XmlEntities, DomTextAndUnexpandedEvents) {
  const std::string doc = "<a>&amp;&lt;&#65;&#x42;&#233;&#128512;</a>";
  XmlParser parser;
  parser.buildDom = 1;
  ASSERT_EQ(ParseWhole(parser, doc), 0);
  ASSERT_EQ(parser.SetXPath("/a", 1), 0);
  EXPECT_STREQ(parser.Document().GetText(), "&<AB\xC3\xA9\xF0\x9F\x98\x80");
  XmlParser plain;
  EventRecorder rec;
  plain.handler = &rec;
  ASSERT_EQ(ParseWhole(plain, doc), 0);
  EXPECT_EQ(rec.Joined(), "&amp;&lt;&#65;&#x42;&#233;&#128512;");
}

TEST(XmlEntities, TerminatorsAndEvalEntity) {
  XmlParser parser;
  EventRecorder rec;
  rec.recordEntities = true;
  parser.handler = &rec;
  parser.stringProcessingOptions = 1;
  // The space ends &foo without a semicolon. The unknown name is still offered to the handler,
  // then passed on as text, and the rest follows as a separate piece.
  ASSERT_EQ(ParseWhole(parser, "<a>&foo x&amp;</a>"), 0);
  EXPECT_EQ(rec.All(), "Start:|a|a|0\nEntity:foo=&foo\nC:&foo\nC: x\nEntity:amp=&\nC:&\nEnd:|a|a|0\n");
  rec.events.clear();
  rec.recordEntities = false;
  rec.replaceEntity = "amp";
  rec.replacement = "and";
  // The handler's replacement takes the place of the character the parser would have used. With
  // the event disabled further down, the handler is not asked and the plain & returns.
  ASSERT_EQ(ParseWhole(parser, "<a b='x&amp;y'>1&amp;2</a>"), 0);
  EXPECT_EQ(rec.Joined(), "1and2");
  parser.disableEvalEntityEvent = 1;
  rec.events.clear();
  ASSERT_EQ(ParseWhole(parser, "<a>1&amp;2</a>"), 0);
  EXPECT_EQ(rec.Joined(), "1&2");
  // A nonzero EvalEntity result stops the parse.
  parser.disableEvalEntityEvent = 0;
  rec.events.clear();
  // Events count from 0: the start tag is 0 and the entity event is 1. Entity recording therefore
  // has to be on for the stop to fall on the entity.
  rec.stopAt = 1;
  rec.stopCode = 55;
  rec.recordEntities = true;
  EXPECT_EQ(ParseWhole(parser, "<a>&amp;</a>"), 55);
}

TEST(XmlEntities, AttributeValuesWithReferences) {
  XmlParser parser;
  parser.buildDom = 1;
  // The third value has no quotes and ends at the space. References are expanded in all of these
  // values without setting stringProcessingOptions.
  ASSERT_EQ(ParseWhole(parser, "<a q=\"1&lt;2&gt;3\" s='&#233;' u=&amp;x&quot; e=\"\"/>"), 0);
  XmlCompactDom& d = parser.Document();
  d.SetCurrent(d.Root());
  EXPECT_STREQ(d.GetAttributeValue(0), "1<2>3");
  EXPECT_STREQ(d.GetAttributeValue(1), "\xC3\xA9");
  EXPECT_STREQ(d.GetAttributeValue(2), "&x\"");
  EXPECT_STREQ(d.GetAttributeValue(3), "");
  // An ampersand that begins no reference is an error inside an attribute value, unlike the
  // unterminated &foo in text above.
  EXPECT_EQ(ParseWhole(parser, "<a b='x & y'/>"), 204);
}

TEST(XmlNamespaces, EventOrder) {
  struct Case {
    const char* name;
    std::string input;
    std::function<void(XmlParser&)> setup;
    int code;
    // A start is written uri|local|qname|isEmpty, then " @uri|name=value" for each attribute. Thus
    // "Start:u|a|p:a|1" is an empty p:a whose prefix p maps to u.
    std::string events;
  };
  auto none = [](XmlParser&) {};
  // StartPrefix precedes the start of the declaring element and EndPrefix follows its end, in
  // reverse order of declaration. In the scopes row x means 3 inside x:b and is back to 1 for x:c.
  // A default namespace covers elements but not unprefixed attributes, and an unknown element
  // prefix is reported at both the start and the end tag.
  const Case cases[] = {
      {"prefixed declaration", "<p:a xmlns:p=\"u\"/>", none, 0,
       "StartPrefix:p|u\nStart:u|a|p:a|1\nEnd:u|a|p:a|1\nEndPrefix:p\n"},
      {"default namespace", "<a xmlns=\"d\"><b c=\"1\"/></a>", none, 0,
       "StartPrefix:|d\nStart:d|a|a|0\nStart:d|b|b|1 @|c=1\nEnd:d|b|b|1\nEnd:d|a|a|0\nEndPrefix:\n"},
      {"unknown element prefix", "<q:a/>", none, 0,
       "Error:202|Unknown element prefix (can't find namespace): q\nStart:|a|q:a|1\n"
       "Error:202|Unknown element prefix (can't find namespace): q\nEnd:|a|q:a|1\n"},
      {"unknown prefix kept", "<q:a/>", [](XmlParser& p) { p.includeUnknownPrefixes = 1; }, 0,
       "Error:202|Unknown element prefix (can't find namespace): q\nStart:|q:a|q:a|1\n"
       "Error:202|Unknown element prefix (can't find namespace): q\nEnd:|q:a|q:a|1\n"},
      {"unknown prefix refused", "<q:a/>",
       [](XmlParser& p) { p.prefixFlags &= ~XmlParser::kIgnoreBadElementPrefixes; }, 202, ""},
      {"xml prefix needs no declaration", "<a xml:lang=\"en\"/>", none, 0,
       "Start:|a|a|1 @http://www.w3.org/XML/1998/namespace|lang=en\nEnd:|a|a|1\n"},
      {"unknown attribute prefix", "<a z:k='1'/>", none, 0,
       "Error:203|Unknown attribute prefix (can't find namespace): z\nStart:|a|a|1 @|k=1\nEnd:|a|a|1\n"},
      {"scopes close innermost first",
       "<a xmlns:x='1' xmlns:y='2'><x:b xmlns:x='3'/><x:c/></a>", none, 0,
       "StartPrefix:x|1\nStartPrefix:y|2\nStart:|a|a|0\nStartPrefix:x|3\nStart:3|b|x:b|1\nEnd:3|b|x:b|1\n"
       "EndPrefix:x\nStart:1|c|x:c|1\nEnd:1|c|x:c|1\nEnd:|a|a|0\nEndPrefix:y\nEndPrefix:x\n"},
      {"declarations apply to attributes of their element", "<a xmlns:p='u' p:k='v'/>", none, 0,
       "StartPrefix:p|u\nStart:|a|a|1 @u|k=v\nEnd:|a|a|1\nEndPrefix:p\n"},
      {"no resolution without namespace processing", "<p:a xmlns:p='u'/>",
       [](XmlParser& p) { p.processNamespace = 0; }, 0, "Start:|p:a|p:a|1 @|p=u\nEnd:|p:a|p:a|1\n"},
      {"lenient mode keeps xmlns as attributes", "<p:a xmlns:p='u'/>", [](XmlParser& p) { p.validate = 0; }, 0,
       "Start:|p:a|p:a|1 @|p=u\nEnd:|p:a|p:a|1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XmlParser parser;
    // The recorder gets the parser so that it can read the attributes of each start tag. Recorders
    // made without it list none.
    EventRecorder rec(&parser);
    parser.handler = &rec;
    c.setup(parser);
    EXPECT_EQ(ParseWhole(parser, c.input), c.code);
    // A row that fails leaves its events field empty, so only its code is compared.
    if (c.code == 0) {
      EXPECT_EQ(rec.All(), c.events);
    }
  }
}

TEST(XmlNamespaces, DocumentRecordsAndAccessors) {
  XmlParser parser;
  parser.buildDom = 1;
  ASSERT_EQ(ParseWhole(parser, "<a xmlns='d' xmlns:p='u'><p:b p:k='v' j='w'/><c/></a>"), 0);
  ASSERT_EQ(parser.SetXPath("/a/p:b", 1), 0);
  // Both declarations sit on the parent a but are in scope here, in the order written, the default
  // one with an empty prefix.
  EXPECT_EQ(parser.GetNamespaceCount(), 2u);
  EXPECT_STREQ(parser.GetNamespacePrefix(0), "");
  EXPECT_STREQ(parser.GetNamespaceUri(0), "d");
  EXPECT_STREQ(parser.GetNamespacePrefix(1), "p");
  EXPECT_EQ(parser.GetNamespacePrefix(2), nullptr);
  EXPECT_STREQ(parser.GetAttributeName(0), "k");
  EXPECT_STREQ(parser.GetAttributePrefix(0), "p");
  EXPECT_STREQ(parser.GetAttributeNamespace(0), "u");
  // The unprefixed j does not take the default namespace d, whereas the unprefixed element c below
  // does.
  EXPECT_STREQ(parser.GetAttributeNamespace(1), "");
  EXPECT_STREQ(parser.Document().GetNamespaceUri(), "u");
  ASSERT_EQ(parser.SetXPath("/a/c", 1), 0);
  EXPECT_STREQ(parser.Document().GetNamespaceUri(), "d");
  EXPECT_EQ(parser.SetXPath("/a/dc", 1), 0);  // namespace URI followed by the local name
}

// The prefix xml of attribute names takes a declaration of it while that is
// in scope and the undeclared prefix outside it, also where a later
// declaration takes the declaration's place in the table of those in scope.
TEST(XmlNamespaces, XmlPrefixFollowsTheDeclarationsInScope) {
  const char* const kXml = "http://www.w3.org/XML/1998/namespace";
  XmlParser parser;
  parser.buildDom = 1;
  // The element s declares xml itself. By the time u opens, that scope has closed and the
  // declaration of q can take its place in the table, and v declares nothing.
  ASSERT_EQ(ParseWhole(parser, "<r><s xmlns:xml='http://www.w3.org/XML/1998/namespace' xml:space='preserve'/>"
                               "<u xmlns:q='urn:q' xml:lang='b' q:a='1'/><v xml:lang='c'/></r>"),
            0);
  for (const char* path : {"/r/s", "/r/u", "/r/v"}) {
    SCOPED_TRACE(path);
    ASSERT_EQ(parser.SetXPath(path, 1), 0);
    EXPECT_STREQ(parser.GetAttributePrefix(0), "xml");
    EXPECT_STREQ(parser.GetAttributeNamespace(0), kXml);
  }
  // The declaration xmlns:q is not counted, so xml:lang is attribute 0 and q:a is 1. Each must
  // keep its own namespace.
  ASSERT_EQ(parser.SetXPath("/r/u", 1), 0);
  EXPECT_STREQ(parser.GetAttributePrefix(1), "q");
  EXPECT_STREQ(parser.GetAttributeNamespace(1), "urn:q");
}

TEST(XmlNamespaces, HandlerResultsStopTheParse) {
  // Four events occur: StartPrefix, Start, End and EndPrefix. Stopping at 0 and at 3 covers the
  // first and the last, and both must return the handler's code.
  for (int stopAt : {0, 3}) {
    XmlParser parser;
    EventRecorder rec;
    rec.stopAt = stopAt;
    rec.stopCode = 9;
    parser.handler = &rec;
    EXPECT_EQ(ParseWhole(parser, "<p:a xmlns:p='u'/>"), 9) << stopAt;
  }
}

TEST(XmlHtmlMode, ScriptAndComments) {
  XmlParser parser;
  EventRecorder rec;
  parser.handler = &rec;
  parser.validate = 0;
  // Inside a script a < that opens no end tag or comment is text, though it starts a new piece,
  // hence two C events.
  ASSERT_EQ(ParseWhole(parser, "<script>if (a<b) x();</script>"), 0);
  EXPECT_EQ(rec.All(), "Start:|script|script|0\nC:if (a\nC:<b) x();\nEnd:|script|script|0\n");
  rec.events.clear();
  // Other end tags inside a script are still end tags; comments still count.
  ASSERT_EQ(ParseWhole(parser, "<SCRIPT>a<b></i><!--c--></Script><p>x<b>y</p>"), 0);
  EXPECT_EQ(rec.All(),
            "Start:|SCRIPT|SCRIPT|0\nC:a\nC:<b>\nEnd:|i|i|0\nComment:c\nEnd:|Script|Script|0\n"
            "Start:|p|p|0\nC:x\nStart:|b|b|0\nC:y\nEnd:|p|p|0\n");
  rec.events.clear();
  // An empty script tag sets and clears raw text at once.
  ASSERT_EQ(ParseWhole(parser, "<script/><b>x</b>"), 0);
  // Events 0 and 1 are the start and end of the script. If raw text had stayed on, <b> would
  // arrive here as characters.
  EXPECT_EQ(rec.events[2], "Start:|b|b|0");
  rec.events.clear();
  parser.htmlComments = 1;
  // With htmlComments on, a double hyphen may stand inside a comment. The conditional section
  // arrives as a Meta event, an attribute without a value is accepted, and &nbsp; passes through
  // as written. The ? before the closing > is not part of the PI text.
  ASSERT_EQ(ParseWhole(parser, "<html><!-- a -- b --><![if !IE]><p a=1 b>&nbsp;</p><?php echo 1 ?></html>"), 0);
  EXPECT_EQ(rec.All(),
            "Start:|html|html|0\nComment: a -- b \nMeta:[if !IE]\nStart:|p|p|0\nC:&nbsp;\nEnd:|p|p|0\n"
            "PI:php echo 1 \nEnd:|html|html|0\n");
  rec.events.clear();
  // A lenient processing instruction ends at the first '>'.
  ASSERT_EQ(ParseWhole(parser, "<a><?x a>b?></a>"), 0);
  EXPECT_EQ(rec.events[1], "PI:x a");
}

}  // namespace
}  // namespace velquor

// Markup state machine: events, errors with their texts, end-of-input checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

#include "foundation/core/cpu_features.h"
#include "xml/xml_parser.h"
#include "xml_recorder.h"
#include "xml_test_files.h"

namespace velquor {
namespace {

using testing::EventRecorder;
using testing::ParseWhole;

// Feeds doc to the parser in pieces of chunk bytes (0: all at once) until
// one fails; the code of the last piece fed.
int FeedInChunks(XmlParser& parser, const std::string& doc, size_t chunk) {
  const size_t step = chunk == 0 ? doc.size() : chunk;
  int rc = 0;
  for (size_t at = 0; at < doc.size() && rc == 0; at += step) {
    rc = parser.AppendAndProcess(doc.data() + at, static_cast<uint32_t>(std::min(step, doc.size() - at)));
  }
  return rc;
}

struct ErrorCase {
  const char* name;
  std::string input;
  std::function<void(XmlParser&)> setup;
  int code;
  std::string text;
};

TEST(XmlParserErrors, EveryMarkupErrorCodeAndText) {
  auto none = [](XmlParser&) {};
  auto dom = [](XmlParser& p) { p.buildDom = 1; };
  const ErrorCase cases[] = {
      {"unbalanced end tag", "<a></b>", none, 201, "Unbalanced element tag: b"},
      {"stray end tag", "</a>", none, 201, "Unbalanced element tag: a"},
      {"unknown element prefix refused", "<q:a/>",
       [](XmlParser& p) { p.prefixFlags &= ~XmlParser::kIgnoreBadElementPrefixes; }, 202,
       "Unknown element prefix (can't find namespace): q"},
      {"unknown attribute prefix refused", "<a q:b='1'/>",
       [](XmlParser& p) { p.prefixFlags &= ~XmlParser::kIgnoreBadAttributePrefixes; }, 203,
       "Unknown attribute prefix (can't find namespace): q"},
      {"unescaped less-than", "<a>1 < 2</a>", none, 204, "Unescaped character < in the XML"},
      {"unescaped ampersand", "<a>a & b</a>", none, 204, "Unescaped character & in the XML"},
      {"attribute name starts with a digit", "<a 1b=\"x\">", none, 204,
       "Invalid character 1 used as the Attribute Name"},
      {"invalid byte inside an attribute name", "<a b!c=\"x\"/>", none, 204,
       "Invalid character ! used as the Attribute Name"},
      {"equals then end of tag", "<a b=>", none, 204, "Invalid XML markup."},
      {"double hyphen in a comment", "<a><!-- a -- b --></a>", none, 204, "Invalid XML markup."},
      {"junk in an end tag", "<a></a x>", none, 204, "Invalid XML markup."},
      {"unfinished markup", "<a/><!-- x", none, 205, "Invalid end state for parser."},
      {"no markup at all", "just text", none, 205, "no XML markup was found in input text."},
      {"unclosed element", "<a>", none, 206, "Document contains unbalanced elements."},
      {"no element with a required document", "<!-- only -->", dom, 210,
       "DOM tree unavailable: no XML markup was found in input text."},
      {"second root refused", "<a/><b/>",
       [](XmlParser& p) {
         p.buildDom = 1;
         p.prefixFlags &= ~XmlParser::kAllowMoreThanOneRoot;
       },
       211, "Invalid XML: the document has more than one root element."},
      {"text outside the root refused", "<a/>tail",
       [](XmlParser& p) {
         p.buildDom = 1;
         p.prefixFlags &= ~XmlParser::kAllowTextOutsideRoot;
       },
       212, "Invalid XML: the document contains text outside the root element."},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    XmlParser parser;
    c.setup(parser);
    EXPECT_EQ(ParseWhole(parser, c.input, 1), c.code);
    EXPECT_EQ(std::string(parser.ErrorText()), c.text);
  }
}

TEST(XmlParserErrors, StandardTexts) {
  const std::pair<int, const char*> texts[] = {
      {200, "Out of memory."},
      {201, "Unbalanced element tag."},
      {202, "Unknown element prefix (can't find namespace)."},
      {203, "Unknown attribute prefix (can't find namespace)."},
      {204, "Invalid XML markup."},
      {205, "Invalid end state for parser."},
      {206, "Document contains unbalanced elements."},
      {207, "Invalid XPath."},
      {208, "No such child."},
      {209, "Top element does not match start of path."},
      {210, "DOM tree unavailable (set BuildDOM to TRUE and reparse)."},
      {211, "Invalid XML: the document has more than one root element."},
      {212, "Invalid XML: the document contains text outside the root element."},
      {214, "Subtree not available unless KeepOriginalText is set."},
      {999, "xmlpimpl: unknown error"},
  };
  XmlParser parser;
  for (const auto& [code, text] : texts) {
    EXPECT_EQ(parser.SetErrorCode(code), code);
    EXPECT_STREQ(parser.ErrorText(), text);
  }
}

TEST(XmlParserErrors, LenientModeAcceptsWhatValidationRefuses) {
  const char* inputs[] = {"<a>1 < 2</a>", "<a>a & b</a>", "<a 1b=\"x\">", "<a b=>", "<a></a x>", "</a>", "text"};
  for (const char* input : inputs) {
    SCOPED_TRACE(input);
    XmlParser parser;
    parser.validate = 0;
    EXPECT_EQ(ParseWhole(parser, input), 0);
  }
  XmlParser parser;
  EventRecorder rec;
  parser.handler = &rec;
  parser.validate = 0;
  ASSERT_EQ(ParseWhole(parser, "<a>a & b</a>"), 0);
  EXPECT_EQ(rec.Joined(), "a & b");
}

TEST(XmlParserErrors, FullTablesFail) {
  std::string manyAttributes = "<a";
  for (int i = 0; i < 257; ++i) manyAttributes += " a" + std::to_string(i) + "='v'";
  manyAttributes += "/>";
  const std::string innerAttributes = "<r>" + manyAttributes;  // past the root's start tag
  std::string deep;
  for (int i = 0; i < 257; ++i) deep += "<e>";
  std::string namespaces = "<a";
  for (int i = 0; i < 257; ++i) namespaces += " xmlns:p" + std::to_string(i) + "='u'";
  namespaces += "/>";
  // Nesting has a code of its own; the other tables answer 200 with a text
  // that names the limit reached.
  const struct {
    const std::string* input;
    int code;
    const char* text;
  } limits[] = {
      {&manyAttributes, 200, "Too many attributes in one start tag: the limit is 256."},
      {&innerAttributes, 200, "Too many attributes in one start tag: the limit is 256."},
      {&deep, 213, "The document nests deeper than 256 levels."},
      {&namespaces, 200, "Too many namespace declarations in scope: the limit is 256."},
  };
  for (const auto& [input, code, text] : limits) {
    XmlParser parser;
    parser.buildDom = 1;
    EXPECT_EQ(ParseWhole(parser, *input), code);
    EXPECT_STREQ(parser.ErrorText(), text);
  }
  // 256 of each are fine.
  std::string ok = "<a";
  for (int i = 0; i < 256; ++i) ok += " a" + std::to_string(i) + "='v'";
  ok += "/>";
  XmlParser parser;
  EXPECT_EQ(ParseWhole(parser, ok), 0);
}

TEST(XmlParserErrors, HandlerResultStopsTheParse) {
  XmlParser parser;
  EventRecorder rec;
  rec.stopAt = 1;
  rec.stopCode = 77;
  parser.handler = &rec;
  EXPECT_EQ(ParseWhole(parser, "<a><b/></a>"), 77);
  EXPECT_EQ(rec.events.size(), 2u);
}

struct EventCase {
  const char* name;
  std::string input;
  std::function<void(XmlParser&)> setup;
  std::string events;
};

TEST(XmlParserEvents, Sequences) {
  auto none = [](XmlParser&) {};
  const EventCase cases[] = {
      {"text split at a reference", "<a>x &lt; y</a>", [](XmlParser& p) { p.buildDom = 1; },
       "Start:|a|a|0\nC:x \nC:<\nC: y\nEnd:|a|a|0\n"},
      {"empty element", "<a/>", none, "Start:|a|a|1\nEnd:|a|a|1\n"},
      {"attributes with and without values", "<a b=\"1\" c>", none, ""},
      {"flush on line feed", "<a>line1\nline2</a>", none, "Start:|a|a|0\nC:line1\nC:\nline2\nEnd:|a|a|0\n"},
      {"no flush on line feed", "<a>line1\nline2</a>", [](XmlParser& p) { p.flushOnEol = 0; },
       "Start:|a|a|0\nC:line1\nline2\nEnd:|a|a|0\n"},
      {"whitespace around markup", "<a> <b/> x </a>", none,
       "Start:|a|a|0\nW: \nStart:|b|b|1\nEnd:|b|b|1\nW: \nC:x\nW: \nEnd:|a|a|0\n"},
      {"preserved whitespace", "<a> x </a>", [](XmlParser& p) { p.preserveWhitespace = 1; },
       "Start:|a|a|0\nC: x \nEnd:|a|a|0\n"},
      {"CDATA section", "<a><![CDATA[ a<b ]]></a>", none, "Start:|a|a|0\nSection:CDATA| a<b \nEnd:|a|a|0\n"},
      {"processing instruction", "<?xml version=\"1.0\"?><a/>", none,
       "PI:xml version=\"1.0\"\nStart:|a|a|1\nEnd:|a|a|1\n"},
      {"declaration with an internal subset", "<!DOCTYPE a [<!ENTITY x 'y'>]><a/>", none,
       "Meta:DOCTYPE a [<!ENTITY x 'y'>]\nStart:|a|a|1\nEnd:|a|a|1\n"},
      {"comment", "<a><!-- hi - there --></a>", none, "Start:|a|a|0\nComment: hi - there \nEnd:|a|a|0\n"},
      {"HTML comment with double hyphen", "<a><!-- a -- b --></a>", [](XmlParser& p) { p.htmlComments = 1; },
       "Start:|a|a|0\nComment: a -- b \nEnd:|a|a|0\n"},
      {"HTML conditional declaration", "<a><![if !IE]>x<![endif]></a>", [](XmlParser& p) { p.htmlComments = 1; },
       "Start:|a|a|0\nMeta:[if !IE]\nC:x\nMeta:[endif]\nEnd:|a|a|0\n"},
      {"empty declaration", "<!><a/>", none, "Start:|a|a|1\nEnd:|a|a|1\n"},
      {"less-than as text", "<a>1 < 2</a>", [](XmlParser& p) { p.validateLessThanSign = 0; },
       "Start:|a|a|0\nC:1\nW: \nC:< 2\nEnd:|a|a|0\n"},
      {"end tag with whitespace", "<a></a  >", none, "Start:|a|a|0\nEnd:|a|a|0\n"},
      {"unquoted values", "<a b=1 c=x/>", [](XmlParser& p) { p.validate = 0; }, "Start:|a|a|1\nEnd:|a|a|1\n"},
      {"element prefix cut", "<p:a/>",
       [](XmlParser& p) {
         p.processNamespace = 0;
         p.includeElementPrefix = 0;
       },
       "Start:|a|p:a|1\nEnd:|a|p:a|1\n"},
  };
  for (const EventCase& c : cases) {
    SCOPED_TRACE(c.name);
    XmlParser parser;
    EventRecorder rec;
    parser.handler = &rec;
    c.setup(parser);
    const int rc = ParseWhole(parser, c.input);
    if (c.events.empty()) {
      EXPECT_EQ(rc, 206);  // an open element, but the tag itself was accepted
      continue;
    }
    EXPECT_EQ(rc, 0) << parser.ErrorText();
    EXPECT_EQ(rec.All(), c.events);
  }
}

// The texts of a built document: each element's name, attribute values and
// text, and the comments and processing instructions kept in it.
std::string DocumentTexts(XmlCompactDom& d, uint32_t element) {
  d.SetCurrent(element);
  std::string out = std::string("<") + d.GetLocalName();
  for (uint32_t i = 0; i < d.GetAttributeCount(); ++i) out += std::string(" ") + d.GetAttributeValueAt(element, i);
  out += std::string(">") + d.GetText() + "\n";
  uint32_t position = 0;
  for (uint32_t c = d.NextChildNode(element, 0, &position); c != 0; c = d.NextChildNode(element, c, &position)) {
    if (d.KindAt(c) == 'E') {
      out += DocumentTexts(d, c);
    } else {
      const uint32_t at = c + XmlCompactDom::kNodeText;
      out += std::string(1, d.KindAt(c)) + ":" + (at < d.Size() ? d.Data() + at : "") + "\n";
    }
  }
  return out;
}

// Line ends as XML reads them (section 2.11): each CR LF pair and each lone
// CR in text, whitespace, CDATA sections, comments, processing instructions
// and declarations is read as one LF, in attribute values as one space,
// whatever the settings and wherever the input is cut (a CR ending one chunk
// and a LF starting the next are one line end); a reference &#13; stays a
// CR. Every document gives the events (with a handler) and the texts of its
// document (built without one) that the same document written with LF line
// ends gives. (The lenient mode, which reads HTML, keeps text as written;
// the HTML mailer's tests hold it.)
TEST(XmlParserEvents, LineEndsReadAsLineFeeds) {
  const std::string docs[] = {
      "<r>a\r\nb\rc\r\r\nd\r</r>",
      "<r>\r\n  <a x=\"1\r\n2\r3\" y='\r'>t\r\n</a>\r\n  <b>\r</b>\r\n\r\n<c>\r\n\t</c></r>\r\n",
      "<r><![CDATA[x\r\ny\rz]]>\r\n<!-- c\r\nd\r --><?p q\r\nr\r?>\r</r>",
      "<?xml version=\"1.0\"?>\r\n<!DOCTYPE r\r\n>\r\n<r>a&#13;\r\nb&amp;\r\rc<e/>\r\n\r\ne</r>\r\n",
      "<r>lead\r\n<![CDATA[\r\n]]>\r\ntrail\r<i>\r\n  <![CDATA[\r]]>\r</i></r>",
      "<r>\x81\r\x82\n\r</r>",
  };
  const struct {
    const char* name;
    std::function<void(XmlParser&)> setup;
  } settings[] = {
      {"defaults", [](XmlParser&) {}},
      {"whitespace kept", [](XmlParser& p) { p.preserveWhitespace = 1; }},
      {"no flush at line ends", [](XmlParser& p) { p.flushOnEol = 0; }},
      {"comments kept", [](XmlParser& p) { p.preserveAll = 1; }},
      {"double-byte text", [](XmlParser& p) { p.doubleByteMode = 1; }},
  };
  auto run = [](const std::string& doc, const std::function<void(XmlParser&)>& setup, bool handler, size_t cut,
                size_t step) {
    XmlParser parser;
    EventRecorder rec(&parser);
    if (handler) parser.handler = &rec;
    parser.buildDom = 1;
    setup(parser);
    parser.keepOriginalText = step == 1 ? 0 : 1;
    parser.Clear();
    int rc = parser.AppendAndProcess(doc.data(), static_cast<uint32_t>(cut));
    for (size_t at = cut; rc == 0 && at < doc.size(); at += step) {
      rc = parser.AppendAndProcess(doc.data() + at, static_cast<uint32_t>(std::min(step, doc.size() - at)));
    }
    if (rc == 0) rc = parser.FinishParse(0);
    std::string out = std::to_string(rc) + " " + parser.ErrorText() + "\n" + rec.All();
    if (!handler && parser.buildDom && rc == 0) out += DocumentTexts(parser.Document(), parser.Document().Root());
    return out;
  };
  for (const std::string& doc : docs) {
    const std::string lineFeeds = testing::NormaliseLineEnds(doc);
    for (const auto& setting : settings) {
      SCOPED_TRACE(doc + ", " + setting.name);
      for (const bool handler : {true, false}) {
        const std::string expected = run(lineFeeds, setting.setup, handler, lineFeeds.size(), lineFeeds.size());
        EXPECT_EQ(expected.rfind("0 ", 0), 0u) << expected;
        for (size_t cut = 0; cut <= doc.size(); ++cut) {
          for (const size_t step : {doc.size(), size_t{1}}) {
            if (step == 1 && cut != 0) continue;
            EXPECT_EQ(run(doc, setting.setup, handler, cut, step), expected)
                << "cut at " << cut << (step == 1 ? ", a byte at a time" : "") << (handler ? "" : ", no handler");
          }
        }
      }
    }
  }
}

TEST(XmlParserEvents, AttributesDuringStartElement) {
  XmlParser parser;
  EventRecorder rec(&parser);
  parser.handler = &rec;
  ASSERT_EQ(ParseWhole(parser, "<a b=\"1\" c d='x&amp;y' e=\"&lt;\"/>"), 0);
  EXPECT_EQ(rec.events[0], "Start:|a|a|1 @|b=1 @|c= @|d=x&amp;y @|e=&lt;");
  parser.stringProcessingOptions = 1;
  rec.events.clear();
  ASSERT_EQ(ParseWhole(parser, "<a d='x&amp;y' e=\"&lt;\" f=a&gt;b/>"), 0);
  EXPECT_EQ(rec.events[0], "Start:|a|a|1 @|d=x&y @|e=< @|f=a>b");
  // Outside the event the accessors read the document's current element.
  EXPECT_EQ(parser.GetAttributeValue(0), nullptr);
}

TEST(XmlParserEvents, RootAndTextChecks) {
  XmlParser parser;
  parser.buildDom = 1;
  EXPECT_EQ(ParseWhole(parser, "<a/><b/>"), 0);
  EXPECT_EQ(parser.Document().CountTopLevelElements(), 2u);
  EXPECT_EQ(ParseWhole(parser, "<a/>tail"), 0);
  parser.buildDom = 0;
  EXPECT_EQ(ParseWhole(parser, "no markup", 0), 205);
  parser.validate = 0;
  EXPECT_EQ(ParseWhole(parser, "no markup", 0), 0);
}

TEST(XmlParserEvents, NonAsciiNamesInEveryInputMode) {
  // <café x·y="1"><名前 属性="v"/></café>: a name may start with and hold
  // characters above U+007F, read as bytes, as UTF-8 (where the decoder makes
  // them references) and as UTF-16, fed whole and byte by byte.
  const std::string doc =
      "<caf\xC3\xA9 x\xC2\xB7y=\"1\"><\xE5\x90\x8D\xE5\x89\x8D \xE5\xB1\x9E\xE6\x80\xA7=\"v\"/></caf\xC3\xA9>";
  std::string utf16;
  for (size_t i = 0; i < doc.size();) {
    const unsigned char c = static_cast<unsigned char>(doc[i]);
    const int extra = c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    uint32_t code = extra ? c & (0x3F >> extra) : c;
    for (int k = 1; k <= extra; ++k) code = (code << 6) | (static_cast<unsigned char>(doc[i + k]) & 0x3F);
    i += 1 + extra;
    utf16 += static_cast<char>(code & 0xFF);
    utf16 += static_cast<char>(code >> 8);
  }
  const std::pair<const char*, const std::string*> modes[] = {{"ASCII", &doc}, {"UTF-8", &doc}, {"UTF-16LE", &utf16}};
  for (const auto& [encoding, input] : modes) {
    for (size_t chunk : {input->size(), size_t{1}}) {
      SCOPED_TRACE(std::string(encoding) + " chunk " + std::to_string(chunk));
      XmlParser parser;
      parser.buildDom = 1;
      EventRecorder rec(&parser);
      parser.handler = &rec;
      parser.Clear();
      parser.SetEncoding(encoding);
      const int rc = FeedInChunks(parser, *input, chunk);
      ASSERT_EQ(rc == 0 ? parser.FinishParse(1) : rc, 0) << parser.ErrorText();
      ASSERT_EQ(rec.events.size(), 4u);
      EXPECT_EQ(rec.events[0], "Start:|caf\xC3\xA9|caf\xC3\xA9|0 @|x\xC2\xB7y=1");
      EXPECT_EQ(rec.events[1], "Start:|\xE5\x90\x8D\xE5\x89\x8D|\xE5\x90\x8D\xE5\x89\x8D|1 @|\xE5\xB1\x9E\xE6\x80\xA7=v");
      EXPECT_EQ(rec.events[3], "End:|caf\xC3\xA9|caf\xC3\xA9|0");
      ASSERT_EQ(parser.SetXPath("/caf\xC3\xA9/\xE5\x90\x8D\xE5\x89\x8D", 1), 0);
      EXPECT_STREQ(parser.GetAttributeName(0), "\xE5\xB1\x9E\xE6\x80\xA7");
    }
  }
  // Where characters are decoded, one that is no name character still ends
  // a name: U+00D7.
  XmlParser parser;
  parser.SetEncoding("UTF-8");
  const std::string times = "<a b\xC3\x97" "c=\"1\"/>";
  EXPECT_EQ(parser.AppendAndProcess(times.data(), static_cast<uint32_t>(times.size())), 204);
}

// Text is delivered up to each line feed with its trailing blanks kept
// pending: a run of blank lines (or of lines that end in blanks) is scanned
// once, not from its start at every line feed. Four times the lines take
// about four times as long (a scan from the start at each took sixteen
// times as long, minutes for a few megabytes), whole and in small chunks,
// and the text between the lines arrives as written.
TEST(XmlParserEvents, BlankLinesCostLinearTime) {
  const auto parseTime = [](int lines, size_t chunk, std::string* text) {
    std::string doc = "<r>a";
    for (int i = 0; i < lines; ++i) doc += i % 2 == 0 ? "\n" : " \t\n";
    doc += "b</r>";
    XmlParser parser;
    parser.preserveWhitespace = 1;
    parser.buildDom = 1;
    parser.Clear();
    const auto start = std::chrono::steady_clock::now();
    const int rc = FeedInChunks(parser, doc, chunk);
    EXPECT_EQ(rc == 0 ? parser.FinishParse(1) : rc, 0) << parser.ErrorText();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(parser.SetXPath("/r", 1), 0);
    *text = parser.Document().GetText();
    return seconds;
  };
  for (size_t chunk : {size_t{1} << 20, size_t{7}}) {
    SCOPED_TRACE(chunk);
    std::string small, large;
    const double t1 = parseTime(50000, chunk, &small), t4 = parseTime(200000, chunk, &large);
    EXPECT_LT(t4, 8 * t1 + 0.05) << t1 << " s for 50,000 lines";
    ASSERT_EQ(large.size(), 2 + 100000 * (1 + 3));
    EXPECT_EQ(large.substr(0, 5), "a\n \t\n");
    EXPECT_EQ(large.back(), 'b');
  }
}

TEST(XmlParserEvents, ByteClassesAndLeadingDigit) {
  XmlParser parser;
  parser.AddSpaceChars("");
  EXPECT_STREQ(parser.ExtraSpaceChars(), "");
  EXPECT_EQ(ParseWhole(parser, "<1a/>"), 204);
  parser.SetAllowLeadingDigit(1);
  EventRecorder rec;
  parser.handler = &rec;
  EXPECT_EQ(ParseWhole(parser, "<1a/>"), 0);
  EXPECT_EQ(rec.events[0], "Start:|1a|1a|1");
  EXPECT_EQ(ParseWhole(parser, "<;a/>"), 204);
  parser.AddNameChars("!");
  rec.events.clear();
  EXPECT_EQ(ParseWhole(parser, "<a!b/>"), 0);
  EXPECT_EQ(rec.events[0], "Start:|a!b|a!b|1");
}

TEST(XmlParserEvents, DoubleByteModeHidesTrailBytes) {
  XmlParser parser;
  parser.doubleByteMode = 1;
  EventRecorder rec;
  parser.handler = &rec;
  // 0x81 0x3C is one Shift_JIS character whose trail byte is '<'.
  ASSERT_EQ(ParseWhole(parser, std::string("<a>\x81<x</a>")), 0);
  EXPECT_EQ(rec.Joined(), "\x81<x");
}

TEST(XmlParserEvents, InterruptClearsTheParser) {
  struct Interrupter : XmlSaxHandler {
    XmlParser* parser = nullptr;
    int starts = 0;
    int StartElement(const char*, const char*, const char*, int) override {
      if (++starts == 1) parser->interruptRequested = 1;
      return 0;
    }
  } handler;
  XmlParser parser;
  handler.parser = &parser;
  parser.handler = &handler;
  parser.Clear();
  const std::string doc = "<a><b/><c/></a>";
  EXPECT_EQ(parser.AppendAndProcess(doc.data(), static_cast<uint32_t>(doc.size())), 0);
  EXPECT_EQ(handler.starts, 1);
  EXPECT_EQ(parser.InputLength(), 0u);
}

// Without a handler the parser copies no texts out for events: names and
// plain values are read where they stand in the input, and a text that an
// end tag follows goes into its record at once. The records must still be
// the ones a parse with a handler builds, whole or fed in small chunks (the
// input compacted between them, so a tag or text is split anywhere): for
// comments kept or not, CDATA sections (of other names, empty, names with
// spaces), attributes with references, whitespace to normalise, a NUL,
// declarations after the attributes that use them, the "xml" prefix,
// unknown prefixes, end tags with whitespace, mixed content around a text
// that an end tag follows, and UTF-8 input whose characters the decoder
// turns into references (also first met inside a tag).
TEST(XmlParserDocument, RecordsAreTheSameWithAndWithoutHandler) {
  const std::string docs[] = {
      "<r>a<![CDATA[<raw & text>]]>b<!-- note -->c</r>",
      "<r><![CDATA[]]><![ CDATA [x]]><![INCLUDE[y]]><x><![CDATA[z]]></x></r>",
      "<r>t<!---->u<![CDATA[\xC3\xA9]]><!-- \xC3\xA9 -->v</r>",
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><r>\xC3\xA9<![CDATA[\xE2\x82\xAC]]><!--\xE2\x82\xAC--></r>",
      "<r a=\"1\" b='x &amp; y' c=\"t\tu\r\nv\" d=\"&#0;z\" e=\"\"><e  f = \"2\" /><p:q p:g=\"3\" xmlns:p=\"urn:p\""
      " xml:lang=\"en\"></p:q  ><u:v u:h=\"4\"/><s xmlns=\"urn:d\"><t/></s ></r>",
      "<r><a>one</a><b>two &lt; three</b><c>x<d>y</d>z</c><e>p<![CDATA[q]]></e><f>m<!-- n -->o</f><g>k<?pi j?></g>"
      "<h>tail</h\n><i>  lead and trail  </i><j><k/>after</j></r>",
      std::string("<r a=\"") + std::string(40, 'v') +
          "\" x:b=\"w\" \xC3\xA9=\"1\" c=\"\xC3\xA9\"><\xC3\xA9 d=\"2\">t</\xC3\xA9></r>",
      // Attributes read in one pass and those the state machine reads:
      // quotes of either kind, no space between, spaces around '=', '/'
      // between, references, unquoted.
      "<r a=\"1\"b='2' c = \"3\" d=\"v'v\" e='v\"v'><s f=\"x\"/ g=\"y\"/><t h=\"&lt;&#233;\" i=\"p&amp;q\" j=k/></r>",
      // Entities in text: predefined, numeric, unknown.
      "<r>&lt;&gt;&amp;&quot;&apos;<e>a&amp;b</e>&#65;&#x42;&bogus;c&amp</r>",
      // Inside the root, where the usual markup is read at once without a
      // handler: declarations and prefixes, references of every kind, tags
      // it leaves to the general steps, empty comments and sections, a
      // long text with '>' and tabs.
      "<r><a xmlns:p=\"urn:p\" xmlns=\"urn:d\"><p:b p:c=\"1\" d='2' xml:lang=\"en\">t&#65;u&#x42;&unknown;v&amp;</p:b>"
      "<c/></a><e a=\"1\"b=\"2\"/><f a = \"1\"/><g\ta=\"1\"\n/><h></h ><i><!----></i><j><![CDATA[]]>x</j>"
      "<k><![CDATA[x]]]]></k><l><!-- a - b -->m<!---->n</l><q:u xmlns:q=\"urn:q\"><q:v/></q:u>"
      "<t>a text longer than thirty-two bytes, with > and\ttabs\tin it</t></r>",
      // Line ends to normalise in text, sections, comments and values.
      "<r>a\r\nb<![CDATA[c\r\nd\r]]>e\r<!-- f\r\n --><?p g\r\n?>\r\n<x y=\"1\r\n2\">z\r</x>\r\n<w>\r</w></r>",
  };
  // chunk 0: whole; else fed chunk bytes at a time without the text kept
  // (the input offsets in the records are then those of the compacted input).
  auto records = [](const std::string& doc, int preserveAll, bool withHandler, uint32_t chunk, std::string* out) {
    XmlParser parser;
    EventRecorder rec;
    if (withHandler) parser.handler = &rec;
    parser.buildDom = 1;
    parser.preserveAll = preserveAll;
    parser.keepOriginalText = chunk == 0 ? 1 : 0;
    parser.Clear();
    int rc = FeedInChunks(parser, doc, chunk);
    if (rc != 0) return rc;
    rc = parser.FinishParse(0);
    out->assign(parser.Document().Data(), parser.Document().Size());
    return rc;
  };
  for (const std::string& doc : docs) {
    for (int preserveAll = 0; preserveAll <= 1; ++preserveAll) {
      for (uint32_t chunk = 0; chunk <= 7; ++chunk) {
        SCOPED_TRACE(doc + " preserveAll " + std::to_string(preserveAll) + " chunk " + std::to_string(chunk));
        std::string expected, plain;
        ASSERT_EQ(records(doc, preserveAll, true, chunk, &expected), 0);
        ASSERT_EQ(records(doc, preserveAll, false, chunk, &plain), 0);
        EXPECT_EQ(plain, expected);
      }
    }
  }
  // Added space and name bytes that change how a tag reads: '=' or a quote
  // taken as a space, a quote or '=' taken into names.
  const struct {
    const char* spaces;
    const char* names;
  } classes[] = {{"=", ""}, {"\"'", ""}, {"", "\"="}, {"|", "'"}};
  for (const auto& c : classes) {
    const std::string doc = "<r a=\"1\" b='2' c=3|d=\"4\"><e f = \"5\"/></r>";
    std::string withHandler, plain;
    for (bool handler : {true, false}) {
      XmlParser parser;
      EventRecorder rec;
      if (handler) parser.handler = &rec;
      parser.buildDom = 1;
      parser.AddSpaceChars(c.spaces);
      parser.AddNameChars(c.names);
      parser.Clear();
      const int rc = ParseWhole(parser, doc);
      std::string& out = handler ? withHandler : plain;
      out = std::to_string(rc) + ":" + parser.ErrorText() + ":";
      out.append(parser.Document().Data(), parser.Document().Size());
    }
    EXPECT_EQ(plain, withHandler) << "spaces " << c.spaces << " names " << c.names;
  }
}

TEST(XmlParserDocument, ErrorsAreTheSameWithAndWithoutHandler) {
  // Faults inside the constructs that have a path of their own without a
  // handler (attributes read in one pass, entities in text, CDATA sections):
  // the same code and text whatever the handler, the document and the
  // chunking.
  const char* const docs[] = {
      "<r>a&;b</r>",
      "<r>a&lt;b&</r>",
      "<r a=\"1\" \x01=\"2\"/>",
      "<r a=\"1\" b\x01=\"2\"/>",
      "<r a=\"1\" b=>",
      "<r a=\"1\" b=\"2\"></s>",
      "<r><![CDATA[x]]></s>",
      "<r a=\"1\" p:b=\"2\"/>",
      // The same inside the root.
      "<r><a>x&;y</a></r>",
      "<r><!-- a -- b --></r>",
      "<r><a b=\"1\" \x01=\"2\"/></r>",
      "<r><a b=\"1\"></c></r>",
      "<r><a><![CDATA[x]]></b></r>",
      "<r><p:a/></r>",
      "<r><a p:b=\"1\"/></r>",
  };
  auto parse = [](const std::string& doc, bool withHandler, int buildDom, uint32_t chunk, std::string* error) {
    XmlParser parser;
    EventRecorder rec;
    if (withHandler) parser.handler = &rec;
    parser.buildDom = static_cast<uint8_t>(buildDom);
    parser.keepOriginalText = chunk == 0 ? 1 : 0;
    parser.prefixFlags = 0;
    parser.Clear();
    int rc = FeedInChunks(parser, doc, chunk);
    if (rc == 0) rc = parser.FinishParse(0);
    *error = parser.ErrorText();
    return rc;
  };
  for (const char* doc : docs) {
    for (int buildDom = 0; buildDom <= 1; ++buildDom) {
      for (uint32_t chunk = 0; chunk <= 7; ++chunk) {
        SCOPED_TRACE(std::string(doc) + " buildDom " + std::to_string(buildDom) + " chunk " + std::to_string(chunk));
        std::string expected, plain;
        const int rc = parse(doc, true, buildDom, chunk, &expected);
        EXPECT_NE(rc, 0);
        EXPECT_EQ(parse(doc, false, buildDom, chunk, &plain), rc);
        EXPECT_EQ(plain, expected);
      }
    }
  }
}

TEST(XmlParserEvents, CompactionKeepsPendingMarkup) {
  // With the original text not kept, consumed input is dropped between
  // chunks; events stay the same for any chunking.
  const std::string doc = "<r a='1'>text &amp; more<b x=\"y\">in</b><!-- c --><?pi d?><![CDATA[z]]></r>";
  XmlParser whole;
  EventRecorder expected;
  whole.handler = &expected;
  ASSERT_EQ(ParseWhole(whole, doc), 0);
  for (uint32_t chunk = 1; chunk <= 7; ++chunk) {
    XmlParser parser;
    EventRecorder rec;
    parser.handler = &rec;
    parser.keepOriginalText = 0;
    parser.flushOnEol = 1;
    parser.Clear();
    for (uint32_t i = 0; i < doc.size(); i += chunk) {
      const uint32_t n = std::min<uint32_t>(chunk, static_cast<uint32_t>(doc.size()) - i);
      ASSERT_EQ(parser.AppendAndProcess(doc.data() + i, n), 0);
    }
    ASSERT_EQ(parser.FinishParse(0), 0);
    EXPECT_EQ(rec.All(), expected.All()) << chunk;
    EXPECT_LT(parser.InputLength(), doc.size());
  }
}

TEST(XmlParserEvents, ScanVariantsAtBlockBoundaries) {
  // Text runs ending in '<', a reference or a line feed, quoted values
  // ending in their quote or a reference, and element and attribute names,
  // at every length across the 16- and 32-byte steps of the scans, and text
  // that runs to the very end of the input. Every scan variant, on the whole text, gives the events of the
  // parse fed one byte at a time (where each scan sees a byte or two).
  std::vector<std::string> docs;
  std::string all = "<r>";
  for (int len = 0; len <= 40; ++len) {
    const std::string run(static_cast<size_t>(len), 'a');
    const std::string pieces = "<e>" + run + "</e><e>" + run + "&amp;" + run + "</e><e>" + run + "\n" + run +
                               "</e><e a=\"" + run + "\" b='" + run + "' c=\"" + run + "&lt;" + run + "\"/>";
    docs.push_back("<r>" + pieces + "</r>");
    docs.push_back("<r/>" + run + "&gt;" + run);
    all += pieces;
    // Names of every length across the 16-byte steps of the name scan, of
    // every kind of name byte, ending at each byte that ends a name.
    std::string name = "n";
    for (int i = 0; i < len; ++i) name += "aZ9-._:\xC3\xA9"[i % 9];
    const std::string names = "<" + name + "/><" + name + ">t</" + name + "><" + name + " " + name + "=\"v\" " + name +
                              "='w'\t" + name + "=\"x&amp;\"/><" + name + "\n" + name + "\n=\"y\">" + "</" + name + " >";
    docs.push_back("<r>" + names + "</r>");
    all += names;
  }
  docs.push_back(all + "</r>");
  struct Variant {
    const char* name;
    uint32_t mask;
  };
  const Variant variants[] = {{"portable", 0}, {"sse2", ~static_cast<uint32_t>(kCpuAvx2)}, {"avx2", ~0u}};
  // Without a handler (where attributes are read in one pass) the document's
  // records are compared the same way.
  auto records = [](const std::string& doc, bool oneByOne, std::string* out) {
    XmlParser parser;
    parser.buildDom = 1;
    parser.Clear();
    const uint32_t step = oneByOne ? 1 : static_cast<uint32_t>(doc.size());
    for (uint32_t i = 0; i < doc.size(); i += step) {
      if (parser.AppendAndProcess(doc.data() + i, std::min<uint32_t>(step, static_cast<uint32_t>(doc.size()) - i)) != 0) {
        return 1;
      }
    }
    out->assign(parser.Document().Data(), parser.Document().Size());
    return parser.FinishParse(0);
  };
  for (const std::string& doc : docs) {
    XmlParser slow;
    EventRecorder expected(&slow);
    slow.handler = &expected;
    for (char c : doc) ASSERT_EQ(slow.AppendAndProcess(&c, 1), 0) << doc;
    ASSERT_EQ(slow.FinishParse(0), 0) << doc;
    std::string expectedRecords;
    ASSERT_EQ(records(doc, true, &expectedRecords), 0) << doc;
    for (const Variant& v : variants) {
      if (v.mask == ~0u && !HasCpuFeature(kCpuAvx2)) continue;
      ScopedCpuFeatures features(v.mask);
      XmlParser fast;
      EventRecorder rec(&fast);
      fast.handler = &rec;
      ASSERT_EQ(ParseWhole(fast, doc), 0) << v.name << " " << doc;
      EXPECT_EQ(rec.All(), expected.All()) << v.name << " " << doc;
      std::string plain;
      ASSERT_EQ(records(doc, false, &plain), 0) << v.name << " " << doc;
      EXPECT_EQ(plain, expectedRecords) << v.name << " " << doc;
    }
  }
}

TEST(XmlParserEvents, LargeChunkWithoutKeptTextGivesTheEventsOfAWholeParse) {
  // Without the original text kept, a chunk of more than 256 KiB is read in
  // slices. A two-byte character is placed across the first slice boundary,
  // a reference across the second; the events must be those of the parse
  // that keeps the whole chunk, and an interrupt in a later slice still ends
  // the parse.
  constexpr size_t kSlice = XmlParser::kInputSlice;
  std::string doc = "<?xml version=\"1.0\"?><r xmlns:p=\"urn:p\">";
  auto fill = [&doc](size_t until) {
    for (int i = 0; doc.size() + 40 < until; ++i) doc += "<p:i n=\"" + std::to_string(i) + "\">t &lt; x</p:i>";
    doc += "<s>";
    doc.append(until - doc.size(), 'a');
  };
  fill(kSlice - 1);
  doc += "\xC3\xA9</s>";
  fill(2 * kSlice - 2);
  doc += "&amp;</s><e a='&#233;'/></r>";
  for (const std::string& tail : {std::string(), std::string(kSlice, ' ')}) {
    const std::string text = doc + tail;
    XmlParser whole;
    EventRecorder expected(&whole);
    whole.handler = &expected;
    ASSERT_EQ(ParseWhole(whole, text), 0);
    XmlParser sliced;
    EventRecorder rec(&sliced);
    sliced.handler = &rec;
    sliced.keepOriginalText = 0;
    sliced.Clear();
    ASSERT_EQ(sliced.AppendAndProcess(text.data(), static_cast<uint32_t>(text.size())), 0);
    ASSERT_EQ(sliced.FinishParse(1), 0);
    EXPECT_EQ(rec.All(), expected.All());
    EXPECT_LT(sliced.InputLength(), 2 * kSlice);
  }

  struct Interrupter : EventRecorder {
    XmlParser* parser = nullptr;
    int StartElement(const char* uri, const char* element, const char* qname, int isEmpty) override {
      if (std::string(element) == "s" && ++blocks == 2) parser->interruptRequested = 1;
      return EventRecorder::StartElement(uri, element, qname, isEmpty);
    }
    int blocks = 0;
  } interrupter;
  XmlParser parser;
  interrupter.parser = &parser;
  parser.handler = &interrupter;
  parser.keepOriginalText = 0;
  parser.Clear();
  ASSERT_EQ(parser.AppendAndProcess(doc.data(), static_cast<uint32_t>(doc.size())), 0);
  EXPECT_EQ(interrupter.blocks, 2);
  EXPECT_EQ(interrupter.events.back(), "Start:|s|s|0");
  EXPECT_EQ(parser.InputLength(), 0u);
}

// A chunk of several slices without kept text, read where it lies, gives
// what the same slices fed one call each give: the outcome, the events, the
// document's records and the input kept afterwards. Also when the reading in
// place ends early: a slice with non-ASCII bytes, a declaration of another
// charset, an error, an interrupt, or a handler that asks for the text to
// be kept.
TEST(XmlParserEvents, LargeChunkReadInPlaceGivesWhatItsSlicesGiveOneByOne) {
  constexpr size_t kSlice = XmlParser::kInputSlice;
  auto body = [](std::string& d, size_t until) {
    for (int i = 0; d.size() < until; ++i) {
      d += "<i n=\"" + std::to_string(i) + "\" x:h='u'>t &amp; x<b>y</b><!-- c --><![CDATA[z]]></i>\n";
    }
  };
  auto document = [&](const std::string& head, const std::string& middle, const std::string& tail) {
    std::string d = head + "<r xmlns:x=\"urn:x\">";
    body(d, kSlice + kSlice / 2);
    d += middle;
    body(d, 3 * kSlice + 1234);
    return d + tail + "</r>";
  };
  struct Stopper : EventRecorder {
    using EventRecorder::EventRecorder;
    XmlParser* target = nullptr;
    int interruptAt = -1, keepAt = -1, starts = 0;
    int StartElement(const char* uri, const char* element, const char* qname, int isEmpty) override {
      ++starts;
      if (starts == interruptAt) target->interruptRequested = 1;
      if (starts == keepAt) target->keepOriginalText = 1;
      return EventRecorder::StartElement(uri, element, qname, isEmpty);
    }
  };
  struct Case {
    const char* name;
    std::string doc;
    int interruptAt = -1;
    int keepAt = -1;
  };
  const std::string utf8 = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
  const Case cases[] = {
      {"ascii", document(utf8, "<s>plain</s>", "")},
      {"bytes taken as they are", document("", "<s>\xC3\xA9</s>", "")},
      {"non-ascii in the second slice", document(utf8, "<s>caf\xC3\xA9</s>", "")},
      {"another charset", document("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "<s>\xE9</s>", "")},
      {"error in the second slice", document(utf8, "<s></t>", "")},
      {"interrupt in the second slice", document(utf8, "", ""), 12000},
      {"text kept from the second slice", document(utf8, "", ""), -1, 12000},
  };
  struct Outcome {
    int code = 0;
    std::string events, records, input;
  };
  auto run = [&](const Case& c, bool whole) {
    XmlParser parser;
    Stopper rec(&parser);
    rec.target = &parser;
    rec.interruptAt = c.interruptAt;
    rec.keepAt = c.keepAt;
    parser.handler = &rec;
    parser.buildDom = 1;
    parser.keepOriginalText = 0;
    parser.Clear();
    Outcome o;
    const uint32_t size = static_cast<uint32_t>(c.doc.size());
    if (whole) {
      o.code = parser.AppendAndProcess(c.doc.data(), size);
    } else {
      for (uint32_t at = 0; at < size; at += kSlice) {
        const uint32_t n = std::min<uint32_t>(kSlice, size - at);
        if (parser.keepOriginalText) {
          // The rest goes whole, as a chunk does once the text is kept.
          o.code = parser.AppendAndProcess(c.doc.data() + at, size - at);
          break;
        }
        o.code = parser.AppendAndProcess(c.doc.data() + at, n);
        if (o.code != 0) {
          parser.AppendInput(c.doc.data() + at + n, size - at - n);
          break;
        }
        if (rec.starts >= c.interruptAt && c.interruptAt > 0) break;
      }
    }
    if (o.code == 0 && c.interruptAt < 0) o.code = parser.FinishParse(1);
    o.events = rec.All();
    o.records.assign(parser.Document().Data(), parser.Document().Size());
    o.input.assign(parser.Input(), parser.InputLength());
    return o;
  };
  for (const Case& c : cases) {
    const Outcome sliced = run(c, false);
    const Outcome inPlace = run(c, true);
    EXPECT_EQ(inPlace.code, sliced.code) << c.name;
    EXPECT_EQ(inPlace.events, sliced.events) << c.name;
    EXPECT_TRUE(inPlace.records == sliced.records) << c.name;
    EXPECT_TRUE(inPlace.input == sliced.input) << c.name;
  }
}

}  // namespace
}  // namespace velquor

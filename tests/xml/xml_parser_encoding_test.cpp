// Input decoding: every encoding, with and without a byte-order mark, fed
// whole and split at every point, gives the same events; broken sequences
// never swallow markup; only the XML declaration switches the encoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "xml/xml_parser.h"
#include "xml_recorder.h"

namespace velquor {
namespace {

using testing::EventRecorder;

const char32_t kDocument[] =
    U"<r xmlns:n=\"urn:x\" a=\"caf\u00e9 &amp; \U0001F600\"><n:e>h\u00e9llo \u4e2d\u6587 &lt;\U0001F600&gt;</n:e>"
    U"<!-- \u00fc --><![CDATA[\u00e9<]]><t>line\nnext</t></r>";

std::string Encode(const std::u32string& text, int encoding, bool bom) {
  std::string out;
  auto put16 = [&](uint32_t u) {
    if (encoding == XmlParser::kUtf16Le) {
      out += static_cast<char>(u & 0xFF);
      out += static_cast<char>(u >> 8);
    } else {
      out += static_cast<char>(u >> 8);
      out += static_cast<char>(u & 0xFF);
    }
  };
  auto put32 = [&](uint32_t u) {
    for (int i = 0; i < 4; ++i) {
      const int shift = encoding == XmlParser::kUtf32Le ? 8 * i : 8 * (3 - i);
      out += static_cast<char>((u >> shift) & 0xFF);
    }
  };
  std::u32string all = bom ? std::u32string(1, U'\uFEFF') + text : text;
  for (char32_t ch : all) {
    const uint32_t c = static_cast<uint32_t>(ch);
    switch (encoding) {
      case XmlParser::kUtf8:
        if (c < 0x80) {
          out += static_cast<char>(c);
        } else if (c < 0x800) {
          out += static_cast<char>(0xC0 | (c >> 6));
          out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
          out += static_cast<char>(0xE0 | (c >> 12));
          out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
          out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
          out += static_cast<char>(0xF0 | (c >> 18));
          out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
          out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
          out += static_cast<char>(0x80 | (c & 0x3F));
        }
        break;
      case XmlParser::kUtf16Le:
      case XmlParser::kUtf16Be:
        if (c >= 0x10000) {
          put16(0xD800 + ((c - 0x10000) >> 10));
          put16(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
          put16(c);
        }
        break;
      default:
        put32(c);
        break;
    }
  }
  return out;
}

const char* EncodingName(int e) {
  switch (e) {
    case XmlParser::kUtf8: return "UTF-8";
    case XmlParser::kUtf16Le: return "UTF-16LE";
    case XmlParser::kUtf16Be: return "UTF-16BE";
    case XmlParser::kUtf32Le: return "UTF-32LE";
    default: return "UTF-32BE";
  }
}

// Parses bytes with the given encoding in chunks split at `split` (0: whole).
std::string Events(const std::string& bytes, int encoding, size_t split, int expand, int* rc) {
  XmlParser parser;
  EventRecorder rec(&parser);
  parser.handler = &rec;
  parser.stringProcessingOptions = expand;
  parser.Clear();
  parser.SetEncoding(EncodingName(encoding));
  *rc = 0;
  const uint32_t n = static_cast<uint32_t>(bytes.size());
  if (split == 0 || split >= n) {
    *rc = parser.AppendAndProcess(bytes.data(), n);
  } else {
    *rc = parser.AppendAndProcess(bytes.data(), static_cast<uint32_t>(split));
    if (*rc == 0) *rc = parser.AppendAndProcess(bytes.data() + split, n - static_cast<uint32_t>(split));
  }
  if (*rc == 0) *rc = parser.FinishParse(1);
  return rec.All();
}

TEST(XmlParserEncoding, EveryEncodingWholeAndSplitGivesTheSameEvents) {
  const std::u32string doc(kDocument);
  int rc = 0;
  for (int expand : {0, 1}) {
    const std::string expected = Events(Encode(doc, XmlParser::kUtf8, false), XmlParser::kUtf8, 0, expand, &rc);
    ASSERT_EQ(rc, 0);
    if (expand) {
      EXPECT_NE(expected.find("C:h\n"), std::string::npos);
      EXPECT_NE(expected.find("@|a=caf\xC3\xA9 & \xF0\x9F\x98\x80"), std::string::npos) << expected;
    } else {
      EXPECT_NE(expected.find("@|a=caf&#233; &amp; &#128512;"), std::string::npos) << expected;
    }
    for (int encoding = XmlParser::kUtf8; encoding <= XmlParser::kUtf32Be; ++encoding) {
      for (bool bom : {false, true}) {
        const std::string bytes = Encode(doc, encoding, bom);
        // A leading mark is the character U+FEFF; it reaches the events as text
        // before the root, so compare the rest.
        for (size_t split = 0; split < bytes.size(); ++split) {
          std::string got = Events(bytes, encoding, split, expand, &rc);
          ASSERT_EQ(rc, 0) << EncodingName(encoding) << " split " << split;
          if (bom) {
            const std::string mark = expand ? "C:\xEF\xBB\xBF\n" : "C:&#65279;\n";
            ASSERT_EQ(got.rfind(mark, 0), 0u) << got;
            got = got.substr(mark.size());
          }
          ASSERT_EQ(got, expected) << EncodingName(encoding) << (bom ? " with mark" : "") << " split " << split;
        }
      }
    }
  }
}

std::string Decoded(int encoding, const std::string& bytes, size_t split = 0, bool utf8Text = false) {
  XmlParser parser;
  parser.utf8Text = utf8Text ? 1 : 0;
  parser.SetEncoding(EncodingName(encoding));
  if (split == 0) {
    parser.AppendInput(bytes.data(), static_cast<uint32_t>(bytes.size()));
  } else {
    parser.AppendInput(bytes.data(), static_cast<uint32_t>(split));
    parser.AppendInput(bytes.data() + split, static_cast<uint32_t>(bytes.size() - split));
  }
  return std::string(parser.Input(), parser.InputLength());
}

TEST(XmlParserEncoding, DecoderOutput) {
  EXPECT_EQ(Decoded(XmlParser::kUtf8, "\xC3\xA9"), "&#233;");
  EXPECT_EQ(Decoded(XmlParser::kUtf8, "\xC3\xA9", 1), "&#233;");
  EXPECT_EQ(Decoded(XmlParser::kUtf8, "a\x80z"), "a\x80z");  // a stray continuation byte is copied
  // A mark given to the UTF-16LE decoder is the character U+FEFF.
  EXPECT_EQ(Decoded(XmlParser::kUtf16Le, std::string("\xFF\xFE<\0", 4)), "&#65279;<");
  // FE FF read as little endian is 0xFFFE: switch to big endian and drop it.
  EXPECT_EQ(Decoded(XmlParser::kUtf16Le, std::string("\xFE\xFF\0<\0a", 6)), "<a");
  // Only the first unit can switch the byte order.
  EXPECT_EQ(Decoded(XmlParser::kUtf16Le, std::string("a\0\xFE\xFF", 4)), "a&#65534;");
  EXPECT_EQ(Decoded(XmlParser::kUtf32Be, std::string("\0\x01\xF6\x00\0\0\0<", 8)), "&#128512;<");
  XmlParser bytes;
  EXPECT_EQ(bytes.Encoding(), XmlParser::kBytes);
  bytes.AppendInput("\xC3\xA9", 2);
  EXPECT_EQ(std::string(bytes.Input()), "\xC3\xA9");
}

// With the text kept as UTF-8: well-formed UTF-8 stays as it stands, each
// broken sequence (its longest right start) becomes U+FFFD and the byte after
// it is read again, wherever the input is split; the other decoders write
// UTF-8.
TEST(XmlParserEncoding, TextKeptAsUtf8) {
  const std::string fffd = "\xEF\xBF\xBD";
  const struct {
    std::string bytes, decoded;
  } kUtf8[] = {
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF"},
      {"\xC3<b/>", fffd + "<b/>"},
      {"\xE4\xB8\"x", fffd + "\"x"},
      {"\xF0\x9F\x98<", fffd + "<"},
      {"\xC3\xC3\xA9", fffd + "\xC3\xA9"},
      {"a\x80z\xBF", "a" + fffd + "z" + fffd},                     // stray continuation bytes
      {"\xC0\x80\xC1\xBF", fffd + fffd + fffd + fffd},             // overlong two-byte forms
      {"\xE0\x80\x80", fffd + fffd + fffd},                       // overlong three-byte form
      {"\xED\xA0\x80x", fffd + fffd + fffd + "x"},                // a surrogate
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},             // past U+10FFFF
      {"\xF5\xFF\xFE", fffd + fffd + fffd},
      {"\xE2\x82", ""},                                          // cut by the end: waits
  };
  for (const auto& c : kUtf8) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(Decoded(XmlParser::kUtf8, c.bytes, 0, true), c.decoded);
    for (size_t split = 1; split < c.bytes.size(); ++split) {
      EXPECT_EQ(Decoded(XmlParser::kUtf8, c.bytes, split, true), c.decoded) << split;
    }
  }
  EXPECT_EQ(Decoded(XmlParser::kUtf16Le, std::string("\xE9\0\x3D\xD8\x00\xDE\x00\xD8<\0", 10), 0, true),
            "\xC3\xA9\xF0\x9F\x98\x80" + fffd + "<");
  EXPECT_EQ(Decoded(XmlParser::kUtf32Be, std::string("\0\x01\xF6\x00\0\0\xD8\x00\0\x11\0\0", 12), 0, true),
            "\xF0\x9F\x98\x80" + fffd + fffd);
}

TEST(XmlParserEncoding, BrokenUtf8NeverSwallowsMarkup) {
  // A lead byte followed by ASCII: the sequence ends, U+FFFD stands for it
  // and the ASCII byte is read normally.
  struct Case {
    std::string bytes;
    std::string decoded;
  };
  const Case cases[] = {
      {"\xC3<b/>", "&#65533;<b/>"},
      {"\xE4\xB8\"x", "&#65533;\"x"},
      {"\xF0\x9F\x98<", "&#65533;<"},
      {"\xC3\xC3\xA9", "&#65533;&#233;"},
      {"\xE4<\xB8\xAD", "&#65533;<\xB8\xAD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decoded(XmlParser::kUtf8, c.bytes), c.decoded);
    for (size_t split = 1; split < c.bytes.size(); ++split) {
      EXPECT_EQ(Decoded(XmlParser::kUtf8, c.bytes, split), c.decoded) << split;
    }
  }
  // The structure of a document with a broken sequence before markup survives.
  XmlParser parser;
  EventRecorder rec(&parser);
  parser.handler = &rec;
  parser.Clear();
  parser.SetEncoding("UTF-8");
  const std::string doc = "<r a=\"x\xC3\" b=\"y\"><c>\xE4</c></r>";
  ASSERT_EQ(parser.AppendAndProcess(doc.data(), static_cast<uint32_t>(doc.size())), 0);
  ASSERT_EQ(parser.FinishParse(1), 0);
  EXPECT_EQ(rec.events[0], "Start:|r|r|0 @|a=x&#65533; @|b=y");
  EXPECT_EQ(rec.events[1], "Start:|c|c|0");
  EXPECT_EQ(rec.events[2], "C:&#65533;");
  // A broken UTF-16 surrogate pair does not swallow the unit after it either.
  EXPECT_EQ(Decoded(XmlParser::kUtf16Le, std::string("\x00\xD8<\0", 4)), "&#65533;<");
}

TEST(XmlParserEncoding, EncodingNames) {
  XmlParser parser;
  const std::pair<const char*, int> names[] = {
      {"utf-8", 1}, {"UTF-16LE", 2}, {"utf-16be", 3}, {"UTF-32le", 4}, {"UTF-32BE", 5},
      {"ISO-8859-1", XmlParser::kCharset}, {"no-such-charset", 0},
      // Other names of UTF-8 read as UTF-8 does, not through the converter
      // (which reads a broken sequence otherwise).
      {"utf8", 1}, {"UTF-8***", 1},
  };
  for (const auto& [name, value] : names) {
    EXPECT_EQ(parser.SetEncoding(name), 0);
    EXPECT_EQ(parser.Encoding(), value) << name;
  }
  parser.SetEncoding("UTF-16BE");
  parser.SetEncoding("UTF-16");
  EXPECT_EQ(parser.Encoding(), 3);
  parser.SetEncoding("UTF-32");
  EXPECT_EQ(parser.Encoding(), 0);
  EXPECT_STREQ(parser.EncodingName(), "ASCII");
  parser.SetEncoding("UTF-32LE");
  parser.SetEncoding("utf-32");
  EXPECT_STREQ(parser.EncodingName(), "UTF-32LE");
  parser.Clear();
  EXPECT_EQ(parser.Encoding(), 0);
}

// Feeds the document the way a stream reader does: byte by byte up to the
// first '>', then the rest at once.
int StreamParse(XmlParser& parser, const std::string& doc) {
  parser.Clear();
  size_t i = 0;
  for (; i < doc.size(); ++i) {
    const int rc = parser.AppendAndProcess(doc.data() + i, 1);
    if (rc != 0) return rc;
    if (doc[i] == '>') {
      ++i;
      break;
    }
  }
  if (i < doc.size()) {
    const int rc = parser.AppendAndProcess(doc.data() + i, static_cast<uint32_t>(doc.size() - i));
    if (rc != 0) return rc;
  }
  return parser.FinishParse(0);
}

TEST(XmlParserEncoding, OnlyTheDeclarationAtTheStartSwitchesTheEncoding) {
  XmlParser parser;
  std::string utf16 = "<?xml version=\"1.0\" encoding=\"utf-16le\"?>";
  for (char c : std::string("<a>x</a>")) {
    utf16 += c;
    utf16 += '\0';
  }
  EventRecorder rec;
  parser.handler = &rec;
  ASSERT_EQ(StreamParse(parser, utf16), 0) << parser.ErrorText();
  EXPECT_EQ(parser.Encoding(), XmlParser::kUtf16Le);
  EXPECT_EQ(rec.Joined(), "x");
  EXPECT_EQ(StreamParse(parser, "<?xml version='1.0' encoding = 'ISO-8859-1'?><a/>"), 0);
  EXPECT_EQ(parser.Encoding(), XmlParser::kCharset);
  EXPECT_STREQ(parser.EncodingName(), "ISO-8859-1");
  // Processing instructions later in the document, or one that is not the XML
  // declaration, change nothing.
  const std::pair<const char*, const char*> ignored[] = {
      {"<a><?xml encoding=\"utf-16le\"?><b>x</b></a>", "x"},
      {"<a/><?xml version=\"1.0\" encoding=\"UTF-32BE\"?>", ""},
      {"<?other encoding=\"utf-16le\"?><a>x</a>", "x"},
      {" <?xml version=\"1.0\" encoding=\"utf-16le\"?><a>x</a>", "x"},
      {"<!-- c --><?xml version=\"1.0\" encoding=\"utf-16le\"?><a>x</a>", "x"},
  };
  for (const auto& [doc, text] : ignored) {
    SCOPED_TRACE(doc);
    rec.events.clear();
    ASSERT_EQ(StreamParse(parser, doc), 0) << parser.ErrorText();
    EXPECT_EQ(parser.Encoding(), 0);
    EXPECT_EQ(rec.Joined(), text);
  }
  // A UTF-8 mark before the declaration still counts as the start.
  EXPECT_EQ(StreamParse(parser, "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>"), 0);
  EXPECT_EQ(parser.Encoding(), XmlParser::kUtf8);
}

}  // namespace
}  // namespace velquor

namespace velquor {
namespace {

TEST(XmlParserEncoding, MarkupTextKeepsNonAsciiCharacters) {
  // References mean nothing in CDATA, comments and processing instructions:
  // the characters the decoder turned into references come back as UTF-8,
  // while a reference written in the document stays as written.
  for (bool keep : {true, false}) {
    XmlParser parser;
    EventRecorder rec;
    parser.handler = &rec;
    parser.buildDom = 1;
    parser.keepOriginalText = keep ? 1 : 0;
    parser.Clear();
    parser.SetEncoding("UTF-8");
    const std::string doc =
        "<a><![CDATA[caf\xC3\xA9 &#233; &amp;]]><!-- \xE2\x80\x9Cq\xE2\x80\x9D &#8220; --><?pi \xC3\xBC?></a>";
    for (size_t i = 0; i < doc.size(); i += 5) {
      ASSERT_EQ(parser.AppendAndProcess(doc.data() + i, static_cast<uint32_t>(std::min<size_t>(5, doc.size() - i))), 0);
    }
    ASSERT_EQ(parser.FinishParse(1), 0);
    EXPECT_EQ(rec.events[1], "Section:CDATA|caf\xC3\xA9 &#233; &amp;");
    EXPECT_EQ(rec.events[2], "Comment: \xE2\x80\x9Cq\xE2\x80\x9D &#8220; ");
    EXPECT_EQ(rec.events[3], "PI:pi \xC3\xBC");
    ASSERT_EQ(parser.SetXPath("/a", 1), 0);
    EXPECT_STREQ(parser.Document().GetText(), "caf\xC3\xA9 &#233; &amp;");
  }
}

TEST(XmlParserEncoding, WrittenReferencesSplitAtEveryPointStayAsWritten) {
  // The decoder copies ASCII runs in words and notes only the '&' bytes a
  // '#' may follow: a split anywhere, also between "&" and "#", or an '&'
  // just before a non-ASCII character, gives the same events as one chunk.
  const std::string doc =
      "<a><!-- 0123456789abcdef&#233;\xC3\xA9&\xC3\xA9 &#x41;&--><![CDATA[ABCDEFGH&#8220;\xE2\x80\x9C&]]>"
      "t\xC3\xA9xt 01234567 &#233;</a>";
  auto run = [&](size_t split) {
    XmlParser parser;
    EventRecorder rec;
    parser.handler = &rec;
    parser.keepOriginalText = 0;
    parser.Clear();
    parser.SetEncoding("UTF-8");
    // Separate copies, so that nothing past a chunk's end can be read.
    const std::string first = doc.substr(0, split), second = doc.substr(split);
    EXPECT_EQ(parser.AppendAndProcess(first.data(), static_cast<uint32_t>(first.size())), 0);
    EXPECT_EQ(parser.AppendAndProcess(second.data(), static_cast<uint32_t>(second.size())), 0);
    EXPECT_EQ(parser.FinishParse(1), 0);
    return rec.All();
  };
  const std::string whole = run(doc.size());
  EXPECT_NE(whole.find("Comment: 0123456789abcdef&#233;\xC3\xA9&\xC3\xA9 &#x41;&"), std::string::npos) << whole;
  EXPECT_NE(whole.find("Section:CDATA|ABCDEFGH&#8220;\xE2\x80\x9C&"), std::string::npos) << whole;
  for (size_t split = 0; split < doc.size(); ++split) {
    SCOPED_TRACE(split);
    EXPECT_EQ(run(split), whole);
  }
}

}  // namespace
}  // namespace velquor

namespace velquor {
namespace {

std::string ReadData(const std::string& name) {
  std::ifstream in(std::string(VELQUOR_TEST_DATA) + "/xml/encodings/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The events of a document fed as a stream reader feeds it (byte by byte up
// to the first '>'), the rest in chunks of the given size.
std::string EventsOf(const std::string& doc, size_t chunk, const char* encoding, int* rc) {
  XmlParser parser;
  EventRecorder rec(&parser);
  parser.handler = &rec;
  parser.Clear();
  parser.SetEncoding(encoding);
  size_t at = 0;
  *rc = 0;
  for (bool sawClose = false; at < doc.size() && !sawClose && *rc == 0; ++at) {
    *rc = parser.AppendAndProcess(doc.data() + at, 1);
    sawClose = doc[at] == '>';
  }
  for (; at < doc.size() && *rc == 0; at += chunk) {
    *rc = parser.AppendAndProcess(doc.data() + at, static_cast<uint32_t>(std::min(chunk, doc.size() - at)));
  }
  if (*rc == 0) *rc = parser.FinishParse(1);
  std::string out;
  for (const std::string& e : rec.events) {
    if (e.rfind("PI:", 0) != 0) out += e + "\n";  // the declarations name different encodings
  }
  return *rc == 0 ? out : parser.ErrorText();
}

TEST(XmlParserEncoding, DeclaredCharsetsAreConvertedInEveryChunking) {
  // The same Japanese document in Shift_JIS and EUC-JP gives the events of its
  // UTF-8 form, the Latin one in ISO-8859-1 those of its UTF-8 form;
  // characters cut by every chunk boundary included.
  int rc = 0;
  const std::string japanese = EventsOf(ReadData("japanese-utf-8.xml"), 4096, "UTF-8", &rc);
  ASSERT_EQ(rc, 0) << japanese;
  const std::string latin = EventsOf(ReadData("non-ascii-names-utf-8.xml"), 4096, "UTF-8", &rc);
  ASSERT_EQ(rc, 0) << latin;
  const std::pair<const char*, const std::string*> cases[] = {
      {"japanese-shift_jis.xml", &japanese}, {"japanese-euc-jp.xml", &japanese},
      {"latin-1.xml", &latin}};
  for (const auto& [name, expected] : cases) {
    const std::string doc = ReadData(name);
    for (size_t chunk : {size_t{1}, size_t{2}, size_t{3}, size_t{4096}}) {
      SCOPED_TRACE(std::string(name) + " chunk " + std::to_string(chunk));
      EXPECT_EQ(EventsOf(doc, chunk, "UTF-8", &rc), *expected);
      EXPECT_EQ(rc, 0);
    }
    // Given whole, as InputData is, the rest of the document after the
    // declaration is decoded again.
    SCOPED_TRACE(std::string(name) + " whole");
    XmlParser parser;
    EventRecorder rec(&parser);
    parser.handler = &rec;
    parser.Clear();
    ASSERT_EQ(parser.AppendAndProcess(doc.data(), static_cast<uint32_t>(doc.size())), 0) << parser.ErrorText();
    ASSERT_EQ(parser.FinishParse(1), 0);
    std::string whole;
    for (const std::string& e : rec.events) {
      if (e.rfind("PI:", 0) != 0) whole += e + "\n";
    }
    EXPECT_EQ(whole, *expected);
  }
}

// The events of doc fed chunk bytes at a time (a parse that fails fails the test).
std::string EventsInChunks(const std::string& doc, size_t chunk, bool keepOriginalText = true) {
  XmlParser parser;
  EventRecorder rec(&parser);
  parser.handler = &rec;
  parser.keepOriginalText = keepOriginalText ? 1 : 0;
  parser.Clear();
  int rc = 0;
  for (size_t at = 0; rc == 0 && at < doc.size(); at += chunk) {
    rc = parser.AppendAndProcess(doc.data() + at, static_cast<uint32_t>(std::min(chunk, doc.size() - at)));
  }
  if (rc == 0) rc = parser.FinishParse(1);
  EXPECT_EQ(rc, 0) << parser.ErrorText();
  return rec.All();
}

// A document given whole from bytes whose declaration switches the
// encoding: the rest is decoded again (and grows, a non-ASCII character
// becoming a reference), and the parse reads on to its new end, so that the
// end of the bytes as given cuts no name where a reference stands. Element
// names of non-ASCII characters fill the document, so that for some counts
// of them that end falls inside a name; the events are those of the parse
// fed a byte at a time.
TEST(XmlParserEncoding, ADeclarationThatDecodesTheRestAgainIsReadToItsEnd) {
  const struct {
    const char* encoding;
    std::string character;
  } kCases[] = {{"ISO-8859-1", "\xE9"}, {"UTF-8", "\xC3\xA9"}};
  for (const auto& c : kCases) {
    for (int count = 1; count <= 24; ++count) {
      SCOPED_TRACE(std::string(c.encoding) + " " + std::to_string(count));
      std::string doc = std::string("<?xml version=\"1.0\" encoding=\"") + c.encoding + "\"?><r>";
      for (int i = 0; i < count; ++i) doc += "<" + c.character + c.character + c.character + " a='" + c.character + "'/>";
      doc += "</r>";
      EXPECT_EQ(EventsInChunks(doc, doc.size()), EventsInChunks(doc, 1));
    }
  }
}

// The same for a document large enough to be read where it lies (more than
// a 256 KiB slice): literal references in a CDATA section stay as written
// and the characters around them read as characters ("&#38;" stands where
// the first character's reference moves the second one's).
TEST(XmlParserEncoding, ADeclarationThatDecodesTheRestAgainKeepsLiteralReferences) {
  const struct {
    const char* encoding;
    std::string character;
  } kCases[] = {{"ISO-8859-1", "\xE9"}, {"UTF-8", "\xC3\xA9"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.encoding);
    const std::string padding = c.character.size() == 1 ? "abcd" : "ab";
    std::string doc = std::string("<?xml version=\"1.0\" encoding=\"") + c.encoding + "\"?><r><![CDATA[" +
                      c.character + c.character + padding + "&#38;" + c.character + "]]>";
    while (doc.size() < 600 * 1024) doc += "<i/>\n";
    doc += "</r>";
    const std::string whole = EventsInChunks(doc, doc.size(), false);
    EXPECT_NE(whole.find("Section:CDATA|\xC3\xA9\xC3\xA9" + padding + "&#38;\xC3\xA9\n"), std::string::npos)
        << whole.substr(0, 120);
    EXPECT_TRUE(whole == EventsInChunks(doc, 4096, false));
  }
}

TEST(XmlParserEncoding, AnUnknownDeclaredEncodingFailsTheParse) {
  XmlParser parser;
  parser.Clear();
  const std::string doc = "<?xml version=\"1.0\" encoding=\"x-no-such\"?><a>\xE9</a>";
  EXPECT_EQ(parser.AppendAndProcess(doc.data(), static_cast<uint32_t>(doc.size())), 434);
  EXPECT_STREQ(parser.ErrorText(), "Unsupported encoding in the XML declaration: x-no-such");
  // UseEncoding with such a name still reads the bytes as they are.
  EXPECT_EQ(parser.SetEncoding("x-no-such"), 0);
  EXPECT_EQ(parser.Encoding(), XmlParser::kBytes);
}

}  // namespace
}  // namespace velquor

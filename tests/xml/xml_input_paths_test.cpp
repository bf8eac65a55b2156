// The same bytes through every way a document reaches the XML parser: the
// component's InputData, InputFile and input stream, and the parser fed in
// chunks of 1 byte, 4 KiB, 256 KiB and whole (as the network engines feed
// it), with the document built and without, for documents around the
// 256 KiB slices in which large chunks are read, with and without an
// encoding declaration, ASCII and not. Through the component every path
// gives the same events and document; so does the parser on every path that
// reads the bytes in the same encoding.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>

#include "velquor.h"
#include "xml/xml_parser.h"
#include "xml_recorder.h"
#include "xml_test_files.h"

namespace velquor {
namespace {

using testing::EventRecorder;

constexpr size_t kSlice = velquor::XmlParser::kInputSlice;

struct Doc {
  std::string name;
  std::string bytes;
  bool sameReading;  // ASCII or declared: read alike as bytes and as UTF-8
};

// The item of the documents with CR LF and lone CR line ends: in an
// attribute value, text, a CDATA section, a comment and between elements.
const std::string kCrItem =
    "  <i a=\"1\r\n2\"><t>caf\xC3\xA9 &amp; b\r\nline\rend</t><s><![CDATA[x\r\n<y> & z\r]]></s><!-- c\r\n --></i>\r\n";

// Items of the issue's document (a text with a reference, a CDATA section)
// repeated after a run of spaces of pad bytes, then more spaces so that the
// document is size bytes long (size 0: as long as it comes); with crItem
// the items are kCrItem.
std::string MakeDocument(bool declaration, bool nonAscii, size_t pad, size_t size, bool crItem = false) {
  const std::string item = crItem ? kCrItem
                                  : std::string("  <i a=\"1\"><t>caf") + (nonAscii ? "\xC3\xA9" : "e") +
                                        " &amp; b</t><s><![CDATA[x <y> & z]]></s></i>\n";
  std::string doc = declaration ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>\n" : "<r>\n";
  doc.append(pad, ' ');
  const std::string tail = "</r>\n";
  const size_t target = size != 0 ? size : 2 * kSlice + 4096;
  while (doc.size() + item.size() + tail.size() <= target) doc += item;
  if (size != 0) doc.append(size - doc.size() - tail.size(), ' ');
  return doc + tail;
}

std::vector<Doc> Documents() {
  std::vector<Doc> docs;
  for (const bool declaration : {false, true}) {
    for (const bool nonAscii : {false, true}) {
      const std::string kind = std::string(declaration ? "declared" : "undeclared") + (nonAscii ? " UTF-8" : " ASCII");
      for (const size_t size : {kSlice - 1, kSlice, kSlice + 1, 2 * kSlice - 1, 2 * kSlice, 2 * kSlice + 1}) {
        docs.push_back({kind + " of " + std::to_string(size) + " bytes", MakeDocument(declaration, nonAscii, 0, size),
                        declaration || !nonAscii});
      }
      if (!nonAscii) continue;
      // The first slice boundary inside the non-ASCII character, just before
      // and after it, in a reference and in a CDATA section's opening.
      const std::string probe = MakeDocument(declaration, true, 0, 0);
      const size_t firstItem = probe.find("  <i ");
      const size_t itemLength = probe.find("  <i ", firstItem + 1) - firstItem;
      const std::string item = probe.substr(firstItem, itemLength);
      for (const auto& [what, at] : std::vector<std::pair<const char*, size_t>>{
               {"\xC3", 0}, {"\xC3", 1}, {"\xC3", 2}, {"&amp;", 2}, {"<![CDATA[", 4}, {"</i>", 1}}) {
        const size_t offsetInItem = item.find(what) + at;
        // The item whose byte lands on the boundary starts at firstItem + pad
        // plus a whole number of items.
        const size_t pad = (kSlice - firstItem - offsetInItem) % itemLength;
        docs.push_back({kind + ", a slice boundary at byte " + std::to_string(at) + " of " +
                            (what[0] == '\xC3' ? std::string("the character") : std::string(what)),
                        MakeDocument(declaration, true, pad, 0), declaration});
      }
      // Each CR of the CR item in turn the last byte of the first slice.
      const std::string crProbe = MakeDocument(declaration, true, 0, 0, true);
      const size_t firstCrItem = crProbe.find("  <i ");
      for (size_t cr = kCrItem.find('\r'); cr != std::string::npos; cr = kCrItem.find('\r', cr + 1)) {
        const size_t pad = (kSlice - 1 - firstCrItem - cr) % kCrItem.size();
        docs.push_back({kind + ", CR line ends, a slice boundary after the CR at byte " + std::to_string(cr) +
                            " of an item",
                        MakeDocument(declaration, true, pad, 0, true), declaration});
      }
    }
  }
  return docs;
}

// ---- The parser in chunks ---------------------------------------------------------------

struct ParserRun {
  int rc = 0;
  std::string events;
  std::string document;
};

// chunk 0: the document as one borrowed chunk (read and kept in place).
ParserRun ParseInChunks(const std::string& doc, bool buildDom, bool utf8Text, const char* encoding, size_t chunk) {
  XmlParser parser;
  parser.utf8Text = utf8Text ? 1 : 0;
  EventRecorder recorder(&parser);
  parser.handler = &recorder;
  parser.buildDom = buildDom ? 1 : 0;
  parser.keepOriginalText = buildDom ? 1 : 0;
  parser.Clear();
  parser.SetEncoding(encoding);
  ParserRun run;
  if (chunk == 0) {
    run.rc = parser.AppendAndProcess(doc.data(), static_cast<uint32_t>(doc.size()), true);
  } else {
    for (size_t at = 0; run.rc == 0 && at < doc.size(); at += chunk) {
      const size_t n = doc.size() - at < chunk ? doc.size() - at : chunk;
      run.rc = parser.AppendAndProcess(doc.data() + at, static_cast<uint32_t>(n));
    }
  }
  if (run.rc == 0) run.rc = parser.FinishParse(1);
  if (run.rc != 0) run.events = parser.ErrorText();
  run.events += recorder.All();
  run.document.assign(parser.Document().Data(), parser.Document().Size());
  return run;
}

// ---- The component --------------------------------------------------------------------

// A host that records the events as the parser's recorder writes them (the
// attributes read from StartElement) and serves the input stream.
struct Host {
  void* xml = nullptr;
  std::string events;
  const std::string* input = nullptr;
  size_t inputAt = 0;
};

std::string Property(void* xml, int property, int i) {
  const void* v = Velquor_XML_Get(xml, property, i, nullptr, nullptr);
  return v != nullptr ? static_cast<const char*>(v) : "";
}

int HostSink(void* context, int id, int, void** argv, int* lens) {
  auto* h = static_cast<Host*>(context);
  auto text = [argv](int i) { return std::string(static_cast<const char*>(argv[i])); };
  switch (id) {
    case 500: {
      const size_t n = h->input->size() - h->inputAt < static_cast<size_t>(lens[1]) ? h->input->size() - h->inputAt
                                                                                   : static_cast<size_t>(lens[1]);
      std::memcpy(argv[1], h->input->data() + h->inputAt, n);
      h->inputAt += n;
      lens[1] = static_cast<int>(n);
      return 0;
    }
    case 506: *static_cast<int64_t*>(argv[1]) = -1; return 0;
    case VELQUOR_XML_EVENT_CHARACTERS: h->events += "C:" + text(0) + "\n"; return 0;
    case VELQUOR_XML_EVENT_IGNORABLEWHITESPACE: h->events += "W:" + text(0) + "\n"; return 0;
    case VELQUOR_XML_EVENT_PI: h->events += "PI:" + text(0) + "\n"; return 0;
    case VELQUOR_XML_EVENT_COMMENT: h->events += "Comment:" + text(0) + "\n"; return 0;
    case VELQUOR_XML_EVENT_SPECIALSECTION: h->events += "Section:" + text(0) + "|" + text(1) + "\n"; return 0;
    case VELQUOR_XML_EVENT_ENDELEMENT:
    case VELQUOR_XML_EVENT_STARTELEMENT: {
      const int isEmpty = static_cast<int>(reinterpret_cast<intptr_t>(argv[3]));
      std::string line = (id == VELQUOR_XML_EVENT_STARTELEMENT ? "Start:" : "End:") + text(0) + "|" + text(1) + "|" +
                         text(2) + "|" + std::to_string(isEmpty);
      if (id == VELQUOR_XML_EVENT_STARTELEMENT) {
        const int count = static_cast<int>(
            reinterpret_cast<intptr_t>(Velquor_XML_Get(h->xml, VELQUOR_XML_PROP_ATTRCOUNT, 0, nullptr, nullptr)));
        for (int i = 0; i < count; ++i) {
          line += " @" + Property(h->xml, VELQUOR_XML_PROP_ATTRNAMESPACE, i) + "|" +
                  Property(h->xml, VELQUOR_XML_PROP_ATTRNAME, i) + "=" + Property(h->xml, VELQUOR_XML_PROP_ATTRVALUE, i);
        }
      }
      h->events += line + "\n";
      return 0;
    }
    case VELQUOR_XML_EVENT_ERROR: h->events += "Error:" + text(1) + "\n"; return 0;
    default: return 0;
  }
}

enum class Source { kInputData, kInputFile, kStream };

struct ComponentRun {
  int rc = 0;
  std::string events;
  std::string saved;  // Save's OutputData with the document built
};

ComponentRun ParseThroughComponent(const std::string& doc, bool buildDom, Source source, const char* file) {
  Host h;
  h.input = &doc;
  void* xml = Velquor_XML_Create(HostSink, &h, 0);
  h.xml = xml;
  ComponentRun run;
  Velquor_XML_Set(xml, VELQUOR_XML_PROP_BUILDDOM, 0, reinterpret_cast<void*>(intptr_t{buildDom ? 1 : 0}), 0);
  void* args[2] = {reinterpret_cast<void*>(intptr_t{1}), nullptr};
  int lens[2] = {};
  switch (source) {
    case Source::kInputData: Velquor_XML_Set(xml, VELQUOR_XML_PROP_INPUTDATA, 0, doc.c_str(), 0); break;
    case Source::kInputFile: Velquor_XML_Set(xml, VELQUOR_XML_PROP_INPUTFILE, 0, file, 0); break;
    case Source::kStream: Velquor_XML_Do(xml, VELQUOR_XML_METHOD_SETINPUTSTREAM, 1, args, lens, nullptr); break;
  }
  run.rc = Velquor_XML_Do(xml, VELQUOR_XML_METHOD_PARSE, 0, nullptr, nullptr, nullptr);
  if (run.rc != 0) run.events = Velquor_XML_GetLastError(xml);
  run.events += h.events;
  if (buildDom && run.rc == 0) {
    Velquor_XML_Set(xml, VELQUOR_XML_PROP_XPATH, 0, "/", 0);
    run.rc = Velquor_XML_Do(xml, VELQUOR_XML_METHOD_SAVE, 0, nullptr, nullptr, nullptr);
    run.saved = Property(xml, VELQUOR_XML_PROP_OUTPUTDATA, 0);
  }
  Velquor_XML_Destroy(xml);
  return run;
}

// Where two texts first differ, for the failure message.
std::string FirstDifference(const std::string& a, const std::string& b) {
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  const size_t from = at < 40 ? 0 : at - 40;
  return "at byte " + std::to_string(at) + ": '" + a.substr(from, 80) + "' against '" + b.substr(from, 80) + "'";
}

const std::vector<Doc>& AllDocuments() {
  static const std::vector<Doc> docs = Documents();
  return docs;
}

class XmlInputPaths : public ::testing::TestWithParam<size_t> {};

TEST_P(XmlInputPaths, EveryPathGivesTheSameEventsAndDocument) {
  const Doc& doc = AllDocuments()[GetParam()];
  char file[] = "/tmp/vqxmlpaths.XXXXXX";
  const int fd = mkstemp(file);
  ASSERT_GE(fd, 0);
  close(fd);
  FILE* f = std::fopen(file, "wb");
  ASSERT_NE(nullptr, f);
  std::fwrite(doc.bytes.data(), 1, doc.bytes.size(), f);
  std::fclose(f);
  for (const bool buildDom : {false, true}) {
    SCOPED_TRACE(buildDom ? "BuildDOM" : "no document");
    // The parser fed 4 KiB at a time, taking the bytes as they are until a
    // declaration (as InputData and the network engines read) and reading
    // UTF-8 from the start (as files and streams without a byte-order mark
    // are read), with the text kept as UTF-8 (as the component reads) and
    // with a reference for each non-ASCII character. The two readings
    // differ only there, where a document without a declaration holds
    // non-ASCII text.
    for (const bool utf8Text : {true, false}) {
      SCOPED_TRACE(utf8Text ? "text as UTF-8" : "text with references");
      const ParserRun asBytes = ParseInChunks(doc.bytes, buildDom, utf8Text, "", 4096);
      const ParserRun asUtf8 = ParseInChunks(doc.bytes, buildDom, utf8Text, "UTF-8", 4096);
      ASSERT_EQ(0, asBytes.rc) << asBytes.events.substr(0, 200);
      ASSERT_EQ(0, asUtf8.rc) << asUtf8.events.substr(0, 200);
      if (utf8Text || doc.sameReading) {
        EXPECT_TRUE(asUtf8.events == asBytes.events) << FirstDifference(asUtf8.events, asBytes.events);
        EXPECT_TRUE(asUtf8.document == asBytes.document);
      }
      if (doc.bytes.find('\r') != std::string::npos) {
        // Line ends read as those of the same document written with LFs.
        const ParserRun lineFeeds =
            ParseInChunks(testing::NormaliseLineEnds(doc.bytes), buildDom, utf8Text, "", 4096);
        EXPECT_TRUE(lineFeeds.events == asBytes.events) << FirstDifference(asBytes.events, lineFeeds.events);
      }
      for (const char* encoding : {"", "UTF-8"}) {
        const ParserRun& reference = *encoding == 0 ? asBytes : asUtf8;
        for (const size_t chunk : {size_t{1}, size_t{4096}, kSlice, doc.bytes.size(), size_t{0}}) {
          if (chunk == 1 && *encoding != 0) continue;  // one byte at a time once is enough
          SCOPED_TRACE(std::string("parser from ") + (*encoding ? encoding : "bytes") + " in chunks of " +
                       (chunk == 0 ? std::string("the whole, borrowed") : std::to_string(chunk)));
          const ParserRun run = ParseInChunks(doc.bytes, buildDom, utf8Text, encoding, chunk);
          EXPECT_EQ(0, run.rc);
          EXPECT_TRUE(run.events == reference.events) << FirstDifference(run.events, reference.events);
          EXPECT_TRUE(run.document == reference.document);
        }
      }
      if (!utf8Text) continue;
      // The component: the same events and document from every source.
      const ComponentRun data = ParseThroughComponent(doc.bytes, buildDom, Source::kInputData, file);
      ASSERT_EQ(0, data.rc) << data.events.substr(0, 200);
      EXPECT_TRUE(data.events == asBytes.events) << FirstDifference(data.events, asBytes.events);
      for (const Source source : {Source::kInputFile, Source::kStream}) {
        SCOPED_TRACE(source == Source::kInputFile ? "InputFile" : "input stream");
        const ComponentRun run = ParseThroughComponent(doc.bytes, buildDom, source, file);
        EXPECT_EQ(0, run.rc) << run.events.substr(0, 200);
        EXPECT_TRUE(run.events == data.events) << FirstDifference(run.events, data.events);
        EXPECT_TRUE(run.saved == data.saved) << FirstDifference(run.saved, data.saved);
      }
    }
  }
  std::remove(file);
}

INSTANTIATE_TEST_SUITE_P(Documents, XmlInputPaths, ::testing::Range(size_t{0}, AllDocuments().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           std::string name;
                           for (const char c : AllDocuments()[info.param].name) {
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return name;
                         });

// Without a handler the parser takes shortcuts that a recorded parse never
// takes: an end tag found by comparing it with the open element's name, and
// an element's text left in the input until its end tag. Cut in two at every
// byte, and fed a byte at a time, each document gives the document (or the
// error) that a recorded parse of the same chunks gives, and with the input
// kept that of the recorded whole parse.
TEST(XmlInputPathsWithoutHandler, EveryCutGivesTheRecordedDocument) {
  const char* const kDocuments[] = {
      "<r><a x=\"1\">leaf text</a><b>caf\xC3\xA9</b><c/><a>text &amp; more</a>"
      "<m>before<i>inner</i>after<![CDATA[ <raw> ]]>end</m><n><![CDATA[only]]></n>"
      "<p>one<!-- note -->two</p><q:e xmlns:q=\"urn:q\">prefixed</q:e ><s>sp</s  ><l>\nlines\n</l></r>",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><a>x</a><ab>y</ab><a>z</ab></r>",
      "<r><long-element-name-past-sixteen>t</long-element-name-past-sixteen><a>t</a.b></r>",
  };
  struct Run {
    int rc;
    std::string document;
  };
  auto parse = [](const std::string& doc, bool recorded, bool keepText, size_t cut, size_t step) {
    XmlParser parser;
    EventRecorder recorder(&parser);
    if (recorded) parser.handler = &recorder;
    parser.buildDom = 1;
    parser.keepOriginalText = keepText ? 1 : 0;
    parser.Clear();
    int rc = parser.AppendAndProcess(doc.data(), static_cast<uint32_t>(cut));
    for (size_t at = cut; rc == 0 && at < doc.size(); at += step) {
      const size_t n = doc.size() - at < step ? doc.size() - at : step;
      rc = parser.AppendAndProcess(doc.data() + at, static_cast<uint32_t>(n));
    }
    if (rc == 0) rc = parser.FinishParse(1);
    return Run{rc, std::string(parser.Document().Data(), parser.Document().Size())};
  };
  for (const char* text : kDocuments) {
    const std::string doc = text;
    SCOPED_TRACE(doc);
    const Run whole = parse(doc, true, true, doc.size(), 1);
    for (const bool keepText : {true, false}) {
      for (size_t cut = 0; cut <= doc.size(); ++cut) {
        for (const size_t step : {doc.size(), size_t{1}}) {
          if (step == 1 && cut != 0) continue;
          SCOPED_TRACE("cut at " + std::to_string(cut) + (step == 1 ? " a byte at a time" : "") +
                       (keepText ? "" : ", compacted"));
          const Run plain = parse(doc, false, keepText, cut, step);
          const Run recorded = parse(doc, true, keepText, cut, step);
          EXPECT_EQ(recorded.rc, plain.rc);
          EXPECT_TRUE(plain.document == recorded.document);
          if (keepText) {
            EXPECT_EQ(whole.rc, plain.rc);
            EXPECT_TRUE(plain.document == whole.document);
          }
        }
      }
    }
  }
}

// The steps that take the usual markup at once (names 16 bytes a step, an
// attribute kept as soon as its value is found, the xml prefix resolved once
// per scope, two inline masks over a run of text, records written together)
// against the general steps, which a space character added to the classes
// (a byte none of these documents holds) and the double-byte text search
// select: names, values and texts of every
// length around 16 and 32 bytes, values to normalise, references, the xml
// prefix declared in a scope and out of it. Each document, whole and cut at
// every byte, gives the same result both ways, and with a handler too.
TEST(XmlInputPathsWithoutHandler, FastStepsGiveTheGeneralStepsDocument) {
  std::vector<std::string> documents;
  std::string sized = "<r xmlns=\"urn:d\" xmlns:p=\"urn:p\">";
  for (const size_t n : {1, 7, 15, 16, 17, 31, 32, 33}) {
    const std::string name(n, 'n');
    const std::string value(n, 'v');
    sized += "<" + name + " " + name + "=\"" + value + "\" p:" + name + "='" + value + "'>" + std::string(n, 't') +
             "  </" + name + ">\n<p:" + name + " xml:lang=\"" + value + "\">" + std::string(n, 'u') + "&amp;" +
             std::string(n, 'w') + "</p:" + name + "><e" + name + " a=\"\"/>";
  }
  documents.push_back(sized + "</r>");
  documents.push_back(
      "<r a=\"tab\there\" b=\"line\nfeed\" c=\"cr\r\nlf\" d=\"&lt;ref&gt;\" e='mixed &amp; \"quoted\"' f=\"\">"
      "<s xmlns:xml=\"http://www.w3.org/XML/1998/namespace\" xml:space=\"preserve\"><t xml:lang=\"in\"/></s>"
      "<u xml:lang=\"out\" xmlns:q=\"urn:q\" q:a=\"1\"><q:v q:b=\"2\" c=\"3\">mixed<i>inner</i>tail</q:v></u>"
      "<w   a = \"spaced\"   b\t=\t'tabbed'  /><x a=\"1\"/><y>text\nover\nlines</y><z>cr\r\nlf\rcr</z>\r\n</r>");
  struct Run {
    int rc;
    std::string document;
  };
  auto parse = [](const std::string& doc, bool recorded, bool generalSteps, size_t cut) {
    XmlParser parser;
    EventRecorder recorder(&parser);
    if (recorded) parser.handler = &recorder;
    if (generalSteps) {
      parser.AddSpaceChars("\x01");
      parser.doubleByteMode = 1;  // text searched byte by byte (the documents are ASCII)
    }
    parser.buildDom = 1;
    parser.Clear();
    int rc = parser.AppendAndProcess(doc.data(), static_cast<uint32_t>(cut));
    if (rc == 0) rc = parser.AppendAndProcess(doc.data() + cut, static_cast<uint32_t>(doc.size() - cut));
    if (rc == 0) rc = parser.FinishParse(1);
    return Run{rc, std::string(parser.Document().Data(), parser.Document().Size())};
  };
  for (const std::string& doc : documents) {
    SCOPED_TRACE(doc);
    const Run general = parse(doc, false, true, doc.size());
    EXPECT_EQ(0, general.rc);
    for (size_t cut = 0; cut <= doc.size(); ++cut) {
      SCOPED_TRACE("cut at " + std::to_string(cut));
      for (const bool recorded : {false, true}) {
        for (const bool generalSteps : {false, true}) {
          const Run run = parse(doc, recorded, generalSteps, cut);
          EXPECT_EQ(general.rc, run.rc);
          EXPECT_TRUE(general.document == run.document);
        }
      }
    }
  }
}

}  // namespace
}  // namespace velquor

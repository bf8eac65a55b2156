// XML reading and writing against libxml2, expat and pugixml in one run: a
// 50 MB document parsed to a tree and parsed as events (SAX), and a large
// document written. Every event parser's handlers count start tags and text
// callbacks. The tree is built twice by ours: as a host gets it (a fresh
// component with default settings through the C interface, creating and
// destroying it timed) and by the C++ reader. Events come three ways: through
// the C interface on a fresh component and on a reused one (the text set as
// InputData and parsed whole, the sink called for every event; setting the
// text is timed) and through the C++ reader fed 64 KiB chunks, as the peers
// are.
// pugixml has no event interface; its in-place parse (no tree copies of the
// text) stands in as its fastest reading mode. Prints the ratio ours/peer of
// throughput for each pair.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlwriter.h>
#include <pugixml.hpp>
#if defined(VELQUOR_HAVE_EXPAT)
#include <expat.h>
#endif

#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "velquor.h"
#include "xml/xml_dom_reader.h"
#include "xml/xml_writer.h"

namespace {

// About 50 MB of records with namespaces, attributes, references, CDATA,
// comments and mixed content.
const std::string& Document() {
  static const std::string doc = [] {
    std::string d;
    d.reserve(52u << 20);
    d += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<catalog xmlns=\"urn:catalog\" "
         "xmlns:x=\"http://www.w3.org/1999/xlink\">\n";
    char line[512];
    for (int i = 0; d.size() < (50u << 20); ++i) {
      std::snprintf(line, sizeof line,
                    "  <item id=\"%d\" x:href=\"http://example.com/items/%d\" kind=\"k%d\">\n"
                    "    <name>Item number %d &amp; friends</name>\n"
                    "    <price currency=\"EUR\">%d.%02d</price>\n"
                    "    <!-- comment %d -->\n"
                    "    <note>Some <b>mixed</b> text with &lt;markup&gt; and <![CDATA[raw <data> %d]]></note>\n"
                    "  </item>\n",
                    i, i, i % 7, i, i % 1000, i % 100, i, i);
      d += line;
    }
    d += "</catalog>\n";
    return d;
  }();
  return doc;
}

// ---- tree ----------------------------------------------------------------------

// As a host calls it: a fresh component with its default settings (BuildDOM
// on, the input text kept), the document set as InputData, Parse, Destroy.
void Ours_TreeCapi(benchmark::State& state) {
  const std::string& doc = Document();
  for (auto _ : state) {
    void* xml = Velquor_XML_Create(nullptr, nullptr, 0);
    if (xml == nullptr || Velquor_XML_Set(xml, VELQUOR_XML_PROP_INPUTDATA, 0, doc.c_str(), 0) != 0 ||
        Velquor_XML_Do(xml, VELQUOR_XML_METHOD_PARSE, 0, nullptr, nullptr, nullptr) != 0) {
      Velquor_XML_Destroy(xml);
      state.SkipWithError("parse failed");
      break;
    }
    Velquor_XML_Destroy(xml);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}

void Ours_Tree(benchmark::State& state) {
  const std::string& doc = Document();
  for (auto _ : state) {
    velquor::XmlDomReader reader;
    reader.parser.buildDom = 1;
    reader.parser.keepOriginalText = 0;
    reader.parser.Clear();
    if (reader.InputBytes(doc.data(), static_cast<uint32_t>(doc.size())) != 0 || reader.Finish(1) != 0) {
      state.SkipWithError("parse failed");
      break;
    }
    benchmark::DoNotOptimize(reader.parser.Document().Size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}

void Libxml2_Tree(benchmark::State& state) {
  const std::string& doc = Document();
  for (auto _ : state) {
    xmlDocPtr d = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_HUGE);
    if (d == nullptr) {
      state.SkipWithError("libxml2 parse failed");
      break;
    }
    benchmark::DoNotOptimize(d);
    xmlFreeDoc(d);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}

void Pugixml_Tree(benchmark::State& state) {
  const std::string& doc = Document();
  for (auto _ : state) {
    pugi::xml_document d;
    pugi::xml_parse_result r = d.load_buffer(doc.data(), doc.size(), pugi::parse_default | pugi::parse_comments);
    if (!r) {
      state.SkipWithError("pugixml parse failed");
      break;
    }
    benchmark::DoNotOptimize(d.first_child());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}

// ---- tree, paired rounds ---------------------------------------------------------

// The documents of the paired tree rows: about 21 MB of the records above,
// and freedesktop.org's MIME database (Debian's shared-mime-info), whose
// many translations make it mostly non-ASCII text.
constexpr const char* kMimeDatabase = "/usr/share/mime/packages/freedesktop.org.xml";

struct PairedDocument {
  const char* name;
  std::string path;   // the document as a file
  std::string bytes;  // and in memory
};

const PairedDocument* PairedDocumentAt(int64_t which) {
  static PairedDocument docs[2];
  static bool made = false;
  if (!made) {
    made = true;
    docs[0].name = "generated";
    docs[0].bytes = Document().substr(0, Document().find("  <item", 21u << 20)) + "</catalog>\n";
    docs[0].path = "/tmp/velquor_xml_bench_generated.xml";
    std::ofstream(docs[0].path, std::ios::binary) << docs[0].bytes;
    docs[1].name = "freedesktop.org";
    docs[1].path = kMimeDatabase;
    std::ifstream in(kMimeDatabase, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    docs[1].bytes = text.str();
  }
  const PairedDocument& d = docs[which];
  return d.bytes.empty() ? nullptr : &d;
}

// A fresh component with its default settings parses the document from
// InputData (arg 1: 0) or InputFile (1), against pugixml's load_buffer or
// load_file, in seven rounds taken in turn.
void TreePaired(benchmark::State& state) {
  const PairedDocument* doc = PairedDocumentAt(state.range(0));
  if (doc == nullptr) return state.SkipWithError("shared-mime-info is not installed");
  const bool fromFile = state.range(1) != 0;
  auto ours = [&] {
    void* xml = Velquor_XML_Create(nullptr, nullptr, 0);
    const int set = fromFile ? Velquor_XML_Set(xml, VELQUOR_XML_PROP_INPUTFILE, 0, doc->path.c_str(), 0)
                             : Velquor_XML_Set(xml, VELQUOR_XML_PROP_INPUTDATA, 0, doc->bytes.c_str(), 0);
    const bool ok = xml != nullptr && set == 0 && Velquor_XML_Do(xml, VELQUOR_XML_METHOD_PARSE, 0, nullptr, nullptr, nullptr) == 0;
    Velquor_XML_Destroy(xml);
    if (!ok) state.SkipWithError("parse failed");
    return ok;
  };
  auto peer = [&] {
    pugi::xml_document d;
    const pugi::xml_parse_result r = fromFile ? d.load_file(doc->path.c_str(), pugi::parse_default | pugi::parse_comments)
                                              : d.load_buffer(doc->bytes.data(), doc->bytes.size(),
                                                              pugi::parse_default | pugi::parse_comments);
    if (!r) state.SkipWithError("pugixml parse failed");
    return static_cast<bool>(r);
  };
  for (auto _ : state) {
    if (!velquor::bench::RunInterleaved(state, 7, ours, peer)) break;
  }
  state.SetLabel(std::string(doc->name) + (fromFile ? " InputFile/load_file" : " InputData/load_buffer"));
}

// ---- events --------------------------------------------------------------------

class CountingReader : public velquor::XmlDomReader {
 public:
  CountingReader() { parser.handler = this; }
  int StartElement(const char*, const char* element, const char*, int) override {
    count += element[0] != 0;
    return 0;
  }
  int Characters(const char* text) override {
    count += text[0] != 0;
    return 0;
  }
  long count = 0;
};

// Through the C interface: one component, BuildDOM off, the sink counting.
int CountingSink(void* context, int id, int, void** argv, int*) {
  if (id == VELQUOR_XML_EVENT_STARTELEMENT) {
    *static_cast<long*>(context) += static_cast<const char*>(argv[1])[0] != 0;
  } else if (id == VELQUOR_XML_EVENT_CHARACTERS) {
    *static_cast<long*>(context) += static_cast<const char*>(argv[0])[0] != 0;
  }
  return 0;
}

void Ours_Sax(benchmark::State& state) {
  const std::string& doc = Document();
  long count = 0;
  void* xml = Velquor_XML_Create(CountingSink, &count, 0);
  Velquor_XML_Set(xml, VELQUOR_XML_PROP_BUILDDOM, 0, nullptr, 0);
  for (auto _ : state) {
    if (Velquor_XML_Set(xml, VELQUOR_XML_PROP_INPUTDATA, 0, doc.c_str(), 0) != 0 ||
        Velquor_XML_Do(xml, VELQUOR_XML_METHOD_PARSE, 0, nullptr, nullptr, nullptr) != 0) {
      state.SkipWithError("parse failed");
      break;
    }
  }
  Velquor_XML_Destroy(xml);
  benchmark::DoNotOptimize(count);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}

// The same on a fresh component per document, BuildDOM the one setting
// changed from its default, as a host that only reads events would.
void Ours_SaxCapi(benchmark::State& state) {
  const std::string& doc = Document();
  long count = 0;
  for (auto _ : state) {
    void* xml = Velquor_XML_Create(CountingSink, &count, 0);
    if (xml == nullptr || Velquor_XML_Set(xml, VELQUOR_XML_PROP_BUILDDOM, 0, nullptr, 0) != 0 ||
        Velquor_XML_Set(xml, VELQUOR_XML_PROP_INPUTDATA, 0, doc.c_str(), 0) != 0 ||
        Velquor_XML_Do(xml, VELQUOR_XML_METHOD_PARSE, 0, nullptr, nullptr, nullptr) != 0) {
      Velquor_XML_Destroy(xml);
      state.SkipWithError("parse failed");
      break;
    }
    Velquor_XML_Destroy(xml);
  }
  benchmark::DoNotOptimize(count);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}

void Ours_SaxReader(benchmark::State& state) {
  const std::string& doc = Document();
  long count = 0;
  for (auto _ : state) {
    CountingReader reader;
    reader.parser.buildDom = 0;
    reader.parser.keepOriginalText = 0;
    reader.parser.Clear();
    // Fed in 64 KiB chunks, as a stream parse would.
    int rc = 0;
    for (size_t at = 0; rc == 0 && at < doc.size(); at += 65536) {
      const size_t n = doc.size() - at < 65536 ? doc.size() - at : 65536;
      rc = reader.InputBytes(doc.data() + at, static_cast<uint32_t>(n));
    }
    if (rc != 0 || reader.Finish(1) != 0) {
      state.SkipWithError("parse failed");
      break;
    }
    count = reader.count;
  }
  benchmark::DoNotOptimize(count);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}

long g_libxml2Count = 0;

void Libxml2_Sax(benchmark::State& state) {
  const std::string& doc = Document();
  xmlSAXHandler handler;
  std::memset(&handler, 0, sizeof handler);
  handler.initialized = XML_SAX2_MAGIC;
  handler.startElementNs = [](void*, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**, int, int,
                              const xmlChar**) { ++g_libxml2Count; };
  handler.characters = [](void*, const xmlChar*, int) { ++g_libxml2Count; };
  for (auto _ : state) {
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, nullptr);
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_HUGE);
    int rc = 0;
    for (size_t at = 0; rc == 0 && at < doc.size(); at += 65536) {
      const size_t n = doc.size() - at < 65536 ? doc.size() - at : 65536;
      rc = xmlParseChunk(ctxt, doc.data() + at, static_cast<int>(n), 0);
    }
    if (rc == 0) rc = xmlParseChunk(ctxt, nullptr, 0, 1);
    xmlFreeParserCtxt(ctxt);
    if (rc != 0) {
      state.SkipWithError("libxml2 parse failed");
      break;
    }
  }
  benchmark::DoNotOptimize(g_libxml2Count);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}

#if defined(VELQUOR_HAVE_EXPAT)
// expat with namespace processing on (as ours and libxml2's SAX2 resolve
// prefixes), one parser created per document.
void Expat_Sax(benchmark::State& state) {
  const std::string& doc = Document();
  long count = 0;
  for (auto _ : state) {
    XML_Parser p = XML_ParserCreateNS(nullptr, '\x01');
    XML_SetUserData(p, &count);
    XML_SetStartElementHandler(p, [](void* user, const XML_Char*, const XML_Char**) { ++*static_cast<long*>(user); });
    XML_SetCharacterDataHandler(p, [](void* user, const XML_Char*, int) { ++*static_cast<long*>(user); });
    XML_Status st = XML_STATUS_OK;
    for (size_t at = 0; st == XML_STATUS_OK && at < doc.size(); at += 65536) {
      const size_t n = doc.size() - at < 65536 ? doc.size() - at : 65536;
      st = XML_Parse(p, doc.data() + at, static_cast<int>(n), 0);
    }
    if (st == XML_STATUS_OK) st = XML_Parse(p, nullptr, 0, 1);
    XML_ParserFree(p);
    if (st != XML_STATUS_OK) {
      state.SkipWithError("expat parse failed");
      break;
    }
  }
  benchmark::DoNotOptimize(count);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}
#endif

void Pugixml_Sax(benchmark::State& state) {
  const std::string& doc = Document();
  std::vector<char> copy(doc.begin(), doc.end());
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(copy.data(), doc.data(), doc.size());
    state.ResumeTiming();
    pugi::xml_document d;
    pugi::xml_parse_result r = d.load_buffer_inplace(copy.data(), copy.size(), pugi::parse_default);
    if (!r) {
      state.SkipWithError("pugixml parse failed");
      break;
    }
    benchmark::DoNotOptimize(d.first_child());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}

// ---- writing -------------------------------------------------------------------

constexpr int kWriteItems = 200000;

void Ours_Write(benchmark::State& state) {
  size_t bytes = 0;
  char id[16];
  for (auto _ : state) {
    velquor::XmlWriter w;
    w.WriteDeclaration("1.0", 1, 0);
    w.StartElement("catalog", "urn:catalog");
    for (int i = 0; i < kWriteItems; ++i) {
      std::snprintf(id, sizeof id, "%d", i);
      w.StartElement("item", "urn:catalog");
      w.PutAttribute("id", "", id);
      w.PutAttribute("kind", "", "k&d");
      w.PutElement("name", "urn:catalog", "Item & friends <1>");
      w.PutElement("price", "urn:catalog", "12.50");
      w.EndElement();
    }
    w.Close();
    bytes = static_cast<size_t>(w.Buffer().Length());
    benchmark::DoNotOptimize(w.Buffer().Data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void Libxml2_Write(benchmark::State& state) {
  size_t bytes = 0;
  char id[16];
  for (auto _ : state) {
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlTextWriterPtr w = xmlNewTextWriterMemory(buffer, 0);
    xmlTextWriterSetIndent(w, 1);
    xmlTextWriterSetIndentString(w, BAD_CAST "\t");
    xmlTextWriterStartDocument(w, "1.0", "utf-8", nullptr);
    xmlTextWriterStartElementNS(w, nullptr, BAD_CAST "catalog", BAD_CAST "urn:catalog");
    for (int i = 0; i < kWriteItems; ++i) {
      std::snprintf(id, sizeof id, "%d", i);
      xmlTextWriterStartElement(w, BAD_CAST "item");
      xmlTextWriterWriteAttribute(w, BAD_CAST "id", BAD_CAST id);
      xmlTextWriterWriteAttribute(w, BAD_CAST "kind", BAD_CAST "k&d");
      xmlTextWriterWriteElement(w, BAD_CAST "name", BAD_CAST "Item & friends <1>");
      xmlTextWriterWriteElement(w, BAD_CAST "price", BAD_CAST "12.50");
      xmlTextWriterEndElement(w);
    }
    xmlTextWriterEndDocument(w);
    xmlFreeTextWriter(w);
    bytes = static_cast<size_t>(xmlBufferLength(buffer));
    benchmark::DoNotOptimize(xmlBufferContent(buffer));
    xmlBufferFree(buffer);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

BENCHMARK(TreePaired)->ArgsProduct({{0, 1}, {0, 1}})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_TreeCapi)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Ours_Tree)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Libxml2_Tree)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Pugixml_Tree)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Ours_SaxCapi)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Ours_Sax)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Ours_SaxReader)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Libxml2_Sax)->Unit(benchmark::kMillisecond)->MinTime(2.0);
#if defined(VELQUOR_HAVE_EXPAT)
BENCHMARK(Expat_Sax)->Unit(benchmark::kMillisecond)->MinTime(2.0);
#endif
BENCHMARK(Pugixml_Sax)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Ours_Write)->Unit(benchmark::kMillisecond);
BENCHMARK(Libxml2_Write)->Unit(benchmark::kMillisecond);

// Collects bytes per second by benchmark name to print the ratios at the end;
// with repetitions only the median stands for a benchmark.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      auto it = run.counters.find("bytes_per_second");
      if (it != run.counters.end()) rates_[run.run_name.function_name] = it->second;
      auto ratio = run.counters.find("ratio");
      if (ratio != run.counters.end() && !run.error_occurred) {
        char line[200];
        std::snprintf(line, sizeof line, "ratio tree %-38s ours/pugixml = %.2f [%.2f-%.2f] (median of %d paired rounds)",
                      run.report_label.c_str(), ratio->second.value, run.counters.at("ratio_min").value,
                      run.counters.at("ratio_max").value, static_cast<int>(run.counters.at("rounds").value));
        paired_.push_back(line);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios() const {
    for (const std::string& line : paired_) std::printf("%s\n", line.c_str());
    for (const auto& [name, rate] : rates_) {
      if (name.rfind("Ours_", 0) != 0) continue;
      const std::string what = name.substr(5);
      // The fresh C-interface rows and the C++ reader are more of ours
      // against the same peers.
      std::string peerWhat = what;
      for (const char* suffix : {"Capi", "Reader"}) {
        const size_t n = std::strlen(suffix);
        if (peerWhat.size() > n && peerWhat.compare(peerWhat.size() - n, n, suffix) == 0) peerWhat.resize(peerWhat.size() - n);
      }
      static const struct {
        const char* prefix;
        const char* name;
      } kPeers[] = {{"Libxml2", "libxml2"}, {"Expat", "expat"}, {"Pugixml", "pugixml"}};
      for (const auto& peer : kPeers) {
        auto it = rates_.find(std::string(peer.prefix) + "_" + peerWhat);
        if (it == rates_.end() || it->second == 0) continue;
        std::printf("ratio %-9s ours/peer = %.2f (peer: %s)\n", what.c_str(), rate / it->second, peer.name);
      }
    }
  }

 private:
  std::map<std::string, double> rates_;
  std::vector<std::string> paired_;  // the paired rows' ratio lines
};

}  // namespace

int main(int argc, char** argv) {
  // The same heap for both sides: glibc keeps freed blocks of up to 64 MiB
  // in the heap and does not give its top back under 256 MiB, so that a
  // peer's tree of a large document is written into pages it had before, as
  // the library's kept blocks are (with the default settings each of its
  // rounds would fault in and zero fresh pages).
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  std::printf("heap: glibc, M_MMAP_THRESHOLD 64 MiB and M_TRIM_THRESHOLD 256 MiB for both sides\n");
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}

// Reading OData responses: a 10,000-entry Atom feed and a 10,000-entry
// version 4 JSON collection (six properties an entry). Ours hands the body
// to the engine's response reader, as a request does, and reads the name
// and value of every property of every entry from the entry list; the peers
// parse the same bytes into libxml2's DOM and simdjson's DOM and read every
// property's name and value there (libxml2: the text of each m:properties
// child; simdjson: each member's key and value, numbers as numbers). Both
// sides count the bytes they read, checked equal before timing. Prints our
// rate as a ratio of each peer's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench_ratio.h"
#include "web/odata/odata_client_engine.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <simdjson.h>

namespace {

// Used for both bodies, so feed and collection hold the same entries and the loops in both makers
// stay in step.
constexpr int kEntries = 10000;

std::string MakeFeed() {
  std::string f =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><feed xml:base=\"http://h/svc/\" xmlns=\"http://www.w3.org/2005/Atom\" "
      "xmlns:d=\"http://schemas.microsoft.com/ado/2007/08/dataservices\" "
      "xmlns:m=\"http://schemas.microsoft.com/ado/2007/08/dataservices/metadata\"><id>http://h/svc/Products</id>"
      "<title type=\"text\">Products</title><updated>2026-01-01T00:00:00Z</updated>"
      "<link rel=\"self\" title=\"Products\" href=\"Products\"/>";
  for (int i = 0; i < kEntries; ++i) {
    const std::string n = std::to_string(i);
    f += "<entry><id>http://h/svc/Products(" + n + ")</id><title type=\"text\">Product " + n +
         "</title><updated>2026-01-01T00:00:00Z</updated><author><name/></author>"
         "<link rel=\"edit\" title=\"Product\" href=\"Products(" + n + ")\"/>"
         "<category term=\"Shop.Product\" scheme=\"http://schemas.microsoft.com/ado/2007/08/dataservices/scheme\"/>"
         "<content type=\"application/xml\"><m:properties><d:ID m:type=\"Edm.Int32\">" + n +
         "</d:ID><d:Name>Product number " + n + "</d:Name><d:Description>A product &amp; its description</d:Description>"
         "<d:Price m:type=\"Edm.Decimal\">" + std::to_string(i % 100) + ".5</d:Price><d:Rating m:type=\"Edm.Int16\">" +
         std::to_string(i % 5) + "</d:Rating><d:Discontinued m:type=\"Edm.Boolean\">false</d:Discontinued>"
         "</m:properties></content></entry>";
  }
  return f + "</feed>";
}

std::string MakeCollection() {
  std::string j = "{\"@odata.context\":\"http://h/svc/$metadata#Products\",\"value\":[";
  for (int i = 0; i < kEntries; ++i) {
    const std::string n = std::to_string(i);
    // The comma goes before every entry but the first, so none is left over before the closing
    // bracket.
    if (i > 0) j += ",";
    // For i = 107 the price is 7.5 and the rating 2. Every price ends in .5 and stays below 100,
    // so "%g" in ReadSimdjson gives back exactly the text written here.
    j += "{\"ID\":" + n + ",\"Name\":\"Product number " + n +
         "\",\"Description\":\"A product \\u0026 its description\",\"Price\":" + std::to_string(i % 100) +
         ".5,\"Rating\":" + std::to_string(i % 5) + ",\"Discontinued\":false}";
  }
  return j + "]}";
}

// Built on first use and kept. The check in main reads both bodies before a benchmark runs, so
// building them is not timed.
const std::string& Feed() {
  static const std::string f = MakeFeed();
  return f;
}
const std::string& Collection() {
  static const std::string c = MakeCollection();
  return c;
}

// Ours: the response reader, then every property of every entry.
long long ReadOurs(velquor::ODataClientEngine& engine, bool json) {
  const int rc = json ? engine.ParseJsonResponse(Collection().c_str(), "application/json;odata.metadata=minimal")
                      : engine.ParseXmlResponse(Feed().c_str());
  // -1 marks a refused body and cannot be taken for a count, which is never negative.
  if (rc != 0) return -1;
  long long bytes = 0;
  for (int i = 0; i < engine.Entries.Count(); ++i) {
    velquor::ODataEntry* entry = engine.Entries.At(i);
    const int count = entry->GetPropertyCount();
    for (int p = 0; p < count; ++p) {
      const velquor::ODataEntryProperty* property = entry->PropertyAt(p);
      // Only names and values count, not type attributes or the entry's id and links. Entry 0
      // gives 40 bytes of names and 1 + 16 + 27 + 3 + 1 + 5 = 53 bytes of values, 93 in all.
      bytes += property->Name.Length() + property->Value.Length();
    }
  }
  return bytes;
}

// libxml2: each m:properties element's children, local name and text.
long long ReadLibxml2() {
  xmlDocPtr doc = xmlReadMemory(Feed().data(), static_cast<int>(Feed().size()), nullptr, nullptr, XML_PARSE_NONET);
  if (doc == nullptr) return -1;
  long long bytes = 0;
  for (xmlNodePtr entry = xmlDocGetRootElement(doc)->children; entry != nullptr; entry = entry->next) {
    // The feed's own id, title, updated and link elements are siblings of the entries and are
    // passed over here. In libxml2 the name of a node excludes its prefix, so d:ID counts as two
    // bytes, like the ID our side reports.
    if (entry->type != XML_ELEMENT_NODE || std::strcmp(reinterpret_cast<const char*>(entry->name), "entry") != 0) continue;
    for (xmlNodePtr c = entry->children; c != nullptr; c = c->next) {
      if (c->type != XML_ELEMENT_NODE || std::strcmp(reinterpret_cast<const char*>(c->name), "content") != 0) continue;
      for (xmlNodePtr props = c->children; props != nullptr; props = props->next) {
        if (props->type != XML_ELEMENT_NODE) continue;
        for (xmlNodePtr p = props->children; p != nullptr; p = p->next) {
          if (p->type != XML_ELEMENT_NODE) continue;
          // The text comes back as a new string with entities resolved, owned by the caller, hence
          // the xmlFree in each round.
          xmlChar* text = xmlNodeGetContent(p);
          bytes += static_cast<long long>(std::strlen(reinterpret_cast<const char*>(p->name)) +
                                          std::strlen(reinterpret_cast<const char*>(text)));
          xmlFree(text);
        }
      }
    }
  }
  xmlFreeDoc(doc);
  return bytes;
}

// simdjson: every member of every element of "value"; numbers and booleans
// are counted by the length of their text, as ours reads them.
long long ReadSimdjson(simdjson::dom::parser& parser) {
  // The elements refer to memory held by the parser and last only until its next parse. The caller
  // keeps the parser, so its buffers are reused from one pass to the next.
  simdjson::dom::element root;
  if (parser.parse(Collection().data(), Collection().size(), false).get(root) != simdjson::SUCCESS) return -1;
  simdjson::dom::array value;
  if (root["value"].get_array().get(value) != simdjson::SUCCESS) return -1;
  long long bytes = 0;
  char number[32];
  for (simdjson::dom::element item : value) {
    simdjson::dom::object entry;
    if (item.get_object().get(entry) != simdjson::SUCCESS) return -1;
    for (simdjson::dom::key_value_pair field : entry) {
      bytes += static_cast<long long>(field.key.size());
      std::string_view text;
      int64_t integer = 0;
      double real = 0;
      bool flag = false;
      // The DOM has already turned numbers and booleans into values, so their text lengths have to
      // be worked out again to compare with the strings our side holds.
      switch (field.value.type()) {
        case simdjson::dom::element_type::STRING:
          if (field.value.get_string().get(text) == simdjson::SUCCESS) bytes += static_cast<long long>(text.size());
          break;
        case simdjson::dom::element_type::INT64:
          if (field.value.get_int64().get(integer) == simdjson::SUCCESS) {
            bytes += std::snprintf(number, sizeof number, "%lld", static_cast<long long>(integer));
          }
          break;
        case simdjson::dom::element_type::DOUBLE:
          if (field.value.get_double().get(real) == simdjson::SUCCESS) {
            // "%g" drops trailing zeros and keeps six significant digits: 99.5 counts as 4 bytes
            // and 0.5 as 3.
            bytes += std::snprintf(number, sizeof number, "%g", real);
          }
          break;
        case simdjson::dom::element_type::BOOL:
          // The lengths of "true" and "false".
          if (field.value.get_bool().get(flag) == simdjson::SUCCESS) bytes += flag ? 4 : 5;
          break;
        // Other types add nothing. The collection has none of them; if it gained some, the totals
        // compared in main could differ.
        default:
          break;
      }
    }
  }
  return bytes;
}

void Ours_AtomFeed(benchmark::State& state) {
  velquor::ODataClientEngine engine;
  // The engine is set up once outside the loop, so an iteration covers parsing and reading but not
  // construction.
  engine.Reset();
  for (auto _ : state) benchmark::DoNotOptimize(ReadOurs(engine, false));
  // The rate is based on the size of the body, not on the smaller count ReadOurs returns, so both
  // sides are measured over the same bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Feed().size()));
}
void Peer_AtomFeed(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ReadLibxml2());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Feed().size()));
}
void Ours_JsonCollection(benchmark::State& state) {
  velquor::ODataClientEngine engine;
  engine.Reset();
  for (auto _ : state) benchmark::DoNotOptimize(ReadOurs(engine, true));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Collection().size()));
}
void Peer_JsonCollection(benchmark::State& state) {
  // Kept across iterations, as the engine is on our side, so neither side pays for its setup in
  // each pass.
  simdjson::dom::parser parser;
  for (auto _ : state) benchmark::DoNotOptimize(ReadSimdjson(parser));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Collection().size()));
}

// Each Ours_ name has a Peer_ name with the same ending. The report pairs them by it and compares
// it with "AtomFeed" below, so a renaming has to cover all of these places.
BENCHMARK(Ours_AtomFeed)->Unit(benchmark::kMillisecond);
BENCHMARK(Peer_AtomFeed)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_JsonCollection)->Unit(benchmark::kMillisecond);
BENCHMARK(Peer_JsonCollection)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Both sides must read the same data before their times mean anything.
  velquor::ODataClientEngine engine;
  engine.Reset();
  simdjson::dom::parser parser;
  const long long oursXml = ReadOurs(engine, false), peerXml = ReadLibxml2();
  const long long oursJson = ReadOurs(engine, true), peerJson = ReadSimdjson(parser);
  std::printf("read bytes: feed ours %lld libxml2 %lld; collection ours %lld simdjson %lld\n", oursXml, peerXml,
              oursJson, peerJson);
  // The tests for <= 0 are needed beside the comparison: if both sides failed, each would return
  // -1 and the two would look equal.
  if (oursXml <= 0 || oursXml != peerXml || oursJson <= 0 || oursJson != peerJson) {
    std::fprintf(stderr, "the sides read different data\n");
    return 1;
  }
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& r) {
    r.ForEachOursPeer([](const std::string& x, const velquor::bench::Ratio& ratio) {
      // The name arrives without its prefix and tells which peer was used; whatever is not the
      // feed is the collection read by simdjson.
      velquor::bench::PrintRatio(16, x, ratio, x == "AtomFeed" ? "libxml2 DOM" : "simdjson DOM");
    });
  });
}

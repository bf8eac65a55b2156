// Parsing JSON into a document tree: our JsonParser (BuildDOM, escapes
// decoded) against RapidJSON's DOM (rapidjson::Document, strings copied,
// its memory pool reused between documents) and simdjson's DOM
// (simdjson::dom::parser, reused), on the same inputs in one run: one 20 MB
// document of mixed records, 100000 small documents of about 1 KB, and four
// documents of 0.5-3 MB made here in the shapes of common public ones: two
// string-heavy (social-media posts with Unicode text and escapes; a product
// catalogue with long runs of text without escapes) and two number-heavy
// (polygon coordinates; a mesh of floats and integers).
// Ours runs twice: the parser reused (the inner path) and, as a host calls
// it, a fresh component through the C interface with default settings (rows
// ending in "Capi").
// Prints our throughput as a ratio of each peer's (the medians when run with
// --benchmark_repetitions; --benchmark_enable_random_interleaving=true evens
// out a busy machine), and the geometric mean over the four shaped documents.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "foundation/json/json_parser.h"
#include "velquor.h"
#include "bench_ratio.h"

#if __has_include(<rapidjson/document.h>)
#include <rapidjson/document.h>
#define HAVE_RAPIDJSON 1
#endif
#if defined(VELQUOR_HAVE_SIMDJSON)
#include <simdjson.h>
#endif

namespace {

constexpr size_t kPadding = 64;  // simdjson reads up to this far past the end

// One record with strings (some escaped, some non-ASCII), integers, floats,
// literals and nesting.
void AppendRecord(std::string& s, std::mt19937& rng, int id) {
  static const char* const kWords[] = {"alpha", "beta", "gamma", "delta", "caf\xC3\xA9", "na\\u00efve",
                                       "line\\nbreak", "quote\\\"d", "\xE4\xB8\xAD\xE6\x96\x87", "path\\/to"};
  auto word = [&] { return kWords[rng() % 10]; };
  char num[64];
  s += "{\"id\":";
  s += std::to_string(id);
  s += ",\"name\":\"";
  s += word();
  s += ' ';
  s += word();
  s += "\",\"active\":";
  s += (rng() & 1) ? "true" : "false";
  std::snprintf(num, sizeof num, ",\"score\":%.6f", (rng() % 1000000) / 1000.0);
  s += num;
  std::snprintf(num, sizeof num, ",\"balance\":-%u.%02u", static_cast<unsigned>(rng() % 100000),
                static_cast<unsigned>(rng() % 100));
  s += num;
  s += ",\"tags\":[";
  int tags = static_cast<int>(rng() % 5);
  for (int i = 0; i < tags; ++i) {
    if (i) s += ',';
    s += '"';
    s += word();
    s += '"';
  }
  s += "],\"point\":{\"x\":";
  s += std::to_string(rng() % 10000);
  s += ",\"y\":";
  s += std::to_string(rng() % 10000);
  s += ",\"label\":null},\"history\":[";
  int hist = static_cast<int>(rng() % 4);
  for (int i = 0; i < hist; ++i) {
    if (i) s += ',';
    s += "{\"t\":";
    s += std::to_string(1700000000 + rng() % 1000000);
    s += ",\"v\":[1,2,3]}";
  }
  s += "]}";
}

struct Inputs {
  std::string large;               // one document, padded
  std::vector<std::string> small;  // each padded
  size_t smallBytes = 0;           // without padding
  Inputs() {
    std::mt19937 rng(8259);
    large = "[";
    int id = 0;
    while (large.size() < 20u * 1024 * 1024) {
      if (id) large += ",\n";
      AppendRecord(large, rng, id++);
    }
    large += "]";
    small.reserve(100000);
    for (int d = 0; d < 100000; ++d) {
      std::string s = "{\"records\":[";
      for (int r = 0; s.size() < 900; ++r) {
        if (r) s += ',';
        AppendRecord(s, rng, r);
      }
      s += "]}";
      smallBytes += s.size();
      small.push_back(std::move(s));
    }
    large.reserve(large.size() + kPadding);
    for (auto& s : small) s.reserve(s.size() + kPadding);
  }
};

const Inputs& Data() {
  static Inputs inputs;
  return inputs;
}

// ---- shaped documents ----------------------------------------------------

// Words of several scripts as raw UTF-8 (two, three and four bytes a
// character), and the same kind of text as \u escapes (a surrogate pair
// for the character above U+FFFF).
const char* const kUnicodeWords[] = {"\xE3\x81\x8A\xE3\x81\xAF\xE3\x82\x88\xE3\x81\x86",
                                     "\xE6\x9D\xB1\xE4\xBA\xAC",
                                     "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
                                     "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1",
                                     "d\xC3\xA9j\xC3\xA0 vu",
                                     "\xF0\x9F\x98\x80",
                                     "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4",
                                     "caf\xC3\xA9",
                                     "\xE2\x9C\xA8"};
const char* const kEscapedWords[] = {"\\u3053\\u3093\\u306b\\u3061\\u306f", "\\u6771\\u4eac",
                                     "\\u041f\\u0440\\u0438\\u0432\\u0435\\u0442", "\\ud83d\\ude00", "caf\\u00e9",
                                     "\\u2728"};
const char* const kAsciiWords[] = {"morning", "coffee", "weekend", "release", "the", "and", "new", "today", "with",
                                   "city", "photo", "great", "train", "music", "open", "for"};

template <size_t N>
const char* Pick(std::mt19937& rng, const char* const (&words)[N]) {
  return words[rng() % N];
}

// Appends the members of JSON objects one statement at a time (so that the
// random numbers are drawn in a fixed order): a comma before every member
// but an object's first.
class Members {
 public:
  explicit Members(std::string& out) : s_(out) {}
  void Open(const char* name = nullptr) { Container(name, '{'); }
  void OpenArray(const char* name) { Container(name, '['); }
  void Close(char c = '}') {
    s_ += c;
    first_ = false;
  }
  void Raw(const char* name, const std::string& raw) {
    Begin(name);
    s_ += raw;
  }
  void Text(const char* name, const std::string& text) { Raw(name, '"' + text + '"'); }
  void Number(const char* name, unsigned long long n) { Raw(name, std::to_string(n)); }

 private:
  void Container(const char* name, char bracket) {
    Begin(name);
    s_ += bracket;
    first_ = true;
  }
  void Begin(const char* name) {
    if (!first_) s_ += ',';
    first_ = false;
    if (name != nullptr) s_ += std::string("\"") + name + "\":";
  }
  std::string& s_;
  bool first_ = true;
};

// Posts in the shape of a social-media search result: short ASCII keys,
// text mixing ASCII, raw UTF-8 and \u escapes, escaped slashes in URLs and
// markup, quotes and line breaks as escapes, ids as numbers and strings.
std::string SocialDocument() {
  std::mt19937 rng(1201);
  auto text = [&](int words, bool escaped) {
    std::string t;
    for (int w = 0; w < words; ++w) {
      if (w) t += ' ';
      const unsigned r = rng() % 10;
      if (r < 5) t += Pick(rng, kAsciiWords);
      else if (r < 8 || !escaped) t += Pick(rng, kUnicodeWords);
      else t += Pick(rng, kEscapedWords);
      if (rng() % 23 == 0) t += "\\n";
      if (rng() % 31 == 0) t += " \\\"quoted\\\"";
    }
    return t;
  };
  std::string s;
  Members m(s);
  m.Open();
  m.OpenArray("statuses");
  for (int i = 0; s.size() < 1200u * 1024; ++i) {
    m.Open();
    m.Open("metadata");
    m.Text("result_type", "recent");
    m.Text("iso_language_code", "ja");
    m.Close();
    m.Text("created_at", "Sun Aug 31 00:29:15 +0000 2014");
    const std::string id = std::to_string(505874924095815681ull + rng() % 100000000);
    m.Raw("id", id);
    m.Text("id_str", id);
    std::string post = "@user" + std::to_string(rng() % 1000) + " ";
    post += text(6 + static_cast<int>(rng() % 10), i % 3 == 0);
    post += " http:\\/\\/t.co\\/" + std::to_string(rng());
    m.Text("text", post);
    m.Text("source", "<a href=\\\"http:\\/\\/twitter.com\\/download\\/iphone\\\" rel=\\\"nofollow\\\">Twitter<\\/a>");
    m.Raw("truncated", "false");
    m.Raw("in_reply_to_status_id", "null");
    m.Raw("in_reply_to_user_id", "null");
    m.Open("user");
    m.Number("id", rng() % 3000000000u);
    m.Text("name", text(2, i % 4 == 1));
    m.Text("screen_name", "user_" + std::to_string(rng() % 100000));
    m.Text("location", text(1, false));
    m.Text("description", text(10 + static_cast<int>(rng() % 20), i % 2 == 0));
    m.Text("url", "http:\\/\\/example.com\\/u\\/" + std::to_string(rng() % 100000));
    m.Raw("protected", "false");
    m.Number("followers_count", rng() % 100000);
    m.Number("friends_count", rng() % 5000);
    m.Number("listed_count", rng() % 100);
    m.Text("created_at", "Thu Jul 04 07:01:22 +0000 2013");
    m.Number("favourites_count", rng() % 10000);
    m.Raw("verified", "false");
    m.Number("statuses_count", rng() % 50000);
    m.Text("lang", "ja");
    m.Text("profile_image_url", "http:\\/\\/pbs.example.com\\/profile_images\\/" + std::to_string(rng()) + "\\/a.jpeg");
    m.Text("profile_background_color", "C0DEED");
    m.Raw("default_profile", "true");
    m.Close();
    m.Raw("geo", "null");
    m.Raw("coordinates", "null");
    m.Open("entities");
    m.OpenArray("hashtags");
    const int tags = static_cast<int>(rng() % 3);
    for (int t = 0; t < tags; ++t) {
      m.Open();
      m.Text("text", text(1, false));
      m.Raw("indices", "[" + std::to_string(10 + t * 12) + "," + std::to_string(20 + t * 12) + "]");
      m.Close();
    }
    m.Close(']');
    m.Raw("symbols", "[]");
    m.Raw("urls", "[]");
    m.OpenArray("user_mentions");
    m.Open();
    m.Text("screen_name", "user" + std::to_string(rng() % 1000));
    m.Text("name", text(2, false));
    m.Number("id", rng());
    m.Raw("indices", "[0,9]");
    m.Close();
    m.Close(']');
    m.Close();
    m.Number("retweet_count", rng() % 100);
    m.Number("favorite_count", rng() % 100);
    m.Raw("favorited", "false");
    m.Raw("retweeted", "false");
    m.Text("lang", "ja");
    m.Close();
  }
  m.Close(']');
  m.Raw("search_metadata", "{\"completed_in\":0.087,\"max_id\":505874924095815681,\"count\":100}");
  m.Close();
  return s;
}

// A product catalogue: long descriptions and reviews without a single
// escape (mostly ASCII, some raw UTF-8), titles, tags and a few numbers.
std::string CatalogDocument() {
  std::mt19937 rng(1202);
  static const char* const kWords[] = {"durable", "stainless", "steel", "handle", "designed", "for", "everyday",
                                       "use", "with", "a", "comfortable", "grip", "and", "dishwasher", "safe",
                                       "finish", "the", "set", "includes", "two", "sizes", "ideal", "kitchen",
                                       "na\xC3\xAFve", "cr\xC3\xA8me", "br\xC3\xBBl\xC3\xA9" "e", "\xE2\x80\x94",
                                       "\xC2\xBD-inch"};
  auto prose = [&](int words) {
    std::string t;
    for (int w = 0; w < words; ++w) {
      if (w) t += ' ';
      t += Pick(rng, kWords);
      if (rng() % 12 == 0) t += '.';
    }
    return t;
  };
  std::string s;
  Members m(s);
  m.Open();
  m.Open("catalog");
  m.Text("name", "Home and kitchen");
  m.Text("currency", "EUR");
  m.OpenArray("items");
  char text[32];
  for (int i = 0; s.size() < 1600u * 1024; ++i) {
    m.Open();
    std::snprintf(text, sizeof text, "SKU-%07d", i);
    m.Text("sku", text);
    m.Text("title", prose(4 + static_cast<int>(rng() % 6)));
    m.Text("description", prose(60 + static_cast<int>(rng() % 120)));
    m.Raw("category", "[\"Home\",\"Kitchen\",\"" + prose(1) + "\"]");
    std::snprintf(text, sizeof text, "%u.%02u", static_cast<unsigned>(rng() % 200), static_cast<unsigned>(rng() % 100));
    m.Raw("price", text);
    m.Number("stock", rng() % 500);
    m.Open("attributes");
    m.Text("color", prose(1));
    m.Text("material", prose(2));
    m.Text("size", "M");
    m.Close();
    m.OpenArray("reviews");
    const int reviews = static_cast<int>(rng() % 3);
    for (int r = 0; r < reviews; ++r) {
      m.Open();
      m.Text("author", prose(2));
      m.Number("rating", 1 + rng() % 5);
      m.Text("body", prose(20 + static_cast<int>(rng() % 60)));
      m.Close();
    }
    m.Close(']');
    m.Close();
  }
  m.Close(']');
  m.Close();
  m.Close();
  return s;
}

// Polygons as in a map of borders: long arrays of [longitude, latitude]
// pairs printed with 15 to 17 significant digits.
std::string GeometryDocument() {
  std::mt19937 rng(1203);
  std::string s = "{\"type\":\"FeatureCollection\",\"features\":[";
  char pair[96];
  for (int f = 0; s.size() < 2200u * 1024; ++f) {
    if (f) s += ',';
    s += "{\"type\":\"Feature\",\"properties\":{\"name\":\"Region " + std::to_string(f) +
         "\"},\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[[";
    double lon = -140.0 + (rng() % 8000) / 100.0, lat = 42.0 + (rng() % 3000) / 100.0;
    const int points = 500 + static_cast<int>(rng() % 3000);
    for (int k = 0; k < points; ++k) {
      lon += (static_cast<int>(rng() % 2001) - 1000) * 1e-6;
      lat += (static_cast<int>(rng() % 2001) - 1000) * 1e-6;
      std::snprintf(pair, sizeof pair, "%s[%.15f,%.15f]", k ? "," : "", lon, lat);
      s += pair;
    }
    s += "]]}}";
  }
  s += "]}";
  return s;
}

// A 3D mesh: vertex positions and normals as short floats, texture
// coordinates, and triangle indices as integers.
std::string MeshDocument() {
  std::mt19937 rng(1204);
  char num[48];
  auto floats = [&](std::string& s, int count, double scale) {
    for (int i = 0; i < count; ++i) {
      std::snprintf(num, sizeof num, "%s%.6g", i ? "," : "", (static_cast<int>(rng() % 200001) - 100000) * scale);
      s += num;
    }
  };
  std::string s = "{\"batches\":[{\"indexRange\":[0,98304],\"vertexRange\":[0,32768],\"usesLights\":true}],";
  s += "\"morphTargets\":{},\"positions\":[";
  floats(s, 3 * 24000, 1e-4);
  s += "],\"normals\":[";
  floats(s, 3 * 24000, 1e-5);
  s += "],\"tex0\":[";
  floats(s, 2 * 24000, 1e-5);
  s += "],\"indices\":[";
  for (int i = 0; i < 3 * 40000; ++i) {
    s += i ? "," : "";
    s += std::to_string(rng() % 24000);
  }
  s += "]}";
  return s;
}

// The document indented as a pretty-printer writes it: a line for each
// member and item, two spaces per level, "key": value.
std::string Indented(const std::string& compact) {
  std::string s;
  s.reserve(compact.size() * 2);
  int depth = 0;
  bool inString = false;
  auto newline = [&] {
    s += '\n';
    s.append(static_cast<size_t>(2 * depth), ' ');
  };
  for (size_t i = 0; i < compact.size(); ++i) {
    const char c = compact[i];
    if (inString) {
      s += c;
      if (c == '\\') s += compact[++i];
      else if (c == '"') inString = false;
      continue;
    }
    switch (c) {
      case '"': inString = true; s += c; break;
      case '{': case '[':
        s += c;
        if (compact[i + 1] == (c == '{' ? '}' : ']')) {
          s += compact[++i];
          break;
        }
        ++depth;
        newline();
        break;
      case '}': case ']': --depth; newline(); s += c; break;
      case ',': s += c; newline(); break;
      case ':': s += ": "; break;
      default: s += c; break;
    }
  }
  return s;
}

struct ShapedDocument {
  const char* name;
  std::string text;  // padded for simdjson
};

const std::vector<ShapedDocument>& Shaped() {
  static const std::vector<ShapedDocument> docs = [] {
    std::vector<ShapedDocument> d = {{"Social", Indented(SocialDocument())},
                                     {"Catalog", Indented(CatalogDocument())},
                                     {"Geometry", GeometryDocument()},
                                     {"Mesh", MeshDocument()}};
    for (auto& doc : d) doc.text.reserve(doc.text.size() + kPadding);
    return d;
  }();
  return docs;
}

// ---- Ours -----------------------------------------------------------------

bool OursParse(velquor::JsonParser& p, const std::string& doc) {
  p.ResetParser();
  return p.ParseChunk(doc.data(), static_cast<int>(doc.size())) == 0 && p.FinishParse() == 0 &&
         p.Root() != nullptr;
}

velquor::JsonParser& OursParser() {
  static velquor::JsonParser* p = [] {
    auto* parser = new velquor::JsonParser;
    parser->BuildDOM = 1;
    parser->StringProcessingOptions = 3;
    return parser;
  }();
  return *p;
}

void Ours_Large(benchmark::State& state) {
  const Inputs& in = Data();
  velquor::JsonParser& p = OursParser();
  for (auto _ : state) {
    if (!OursParse(p, in.large)) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(p.Root());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.large.size()));
}

void Ours_Small(benchmark::State& state) {
  const Inputs& in = Data();
  velquor::JsonParser& p = OursParser();
  for (auto _ : state) {
    for (const std::string& doc : in.small) {
      if (!OursParse(p, doc)) state.SkipWithError("parse failed");
      benchmark::DoNotOptimize(p.Root());
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.smallBytes));
}

// ---- RapidJSON DOM --------------------------------------------------------

#if HAVE_RAPIDJSON
void RapidJSON_Large(benchmark::State& state) {
  const Inputs& in = Data();
  rapidjson::MemoryPoolAllocator<> pool;
  for (auto _ : state) {
    {
      rapidjson::Document d(&pool);
      d.Parse(in.large.data(), in.large.size());
      if (d.HasParseError()) state.SkipWithError("parse failed");
      benchmark::DoNotOptimize(d.Size());
    }
    pool.Clear();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.large.size()));
}

void RapidJSON_Small(benchmark::State& state) {
  const Inputs& in = Data();
  rapidjson::MemoryPoolAllocator<> pool;
  for (auto _ : state) {
    for (const std::string& doc : in.small) {
      {
        rapidjson::Document d(&pool);
        d.Parse(doc.data(), doc.size());
        if (d.HasParseError()) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(d.MemberCount());
      }
      pool.Clear();
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.smallBytes));
}
BENCHMARK(RapidJSON_Large)->Unit(benchmark::kMillisecond);
BENCHMARK(RapidJSON_Small)->Unit(benchmark::kMillisecond);
#endif

// ---- simdjson DOM ---------------------------------------------------------

#if defined(VELQUOR_HAVE_SIMDJSON)
void Simdjson_Large(benchmark::State& state) {
  const Inputs& in = Data();
  simdjson::dom::parser parser;
  for (auto _ : state) {
    simdjson::dom::element e;
    if (parser.parse(in.large.data(), in.large.size(), false).get(e) != simdjson::SUCCESS) {
      state.SkipWithError("parse failed");
    }
    benchmark::DoNotOptimize(e);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.large.size()));
}

void Simdjson_Small(benchmark::State& state) {
  const Inputs& in = Data();
  simdjson::dom::parser parser;
  for (auto _ : state) {
    for (const std::string& doc : in.small) {
      simdjson::dom::element e;
      if (parser.parse(doc.data(), doc.size(), false).get(e) != simdjson::SUCCESS) state.SkipWithError("parse failed");
      benchmark::DoNotOptimize(e);
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.smallBytes));
}
BENCHMARK(Simdjson_Large)->Unit(benchmark::kMillisecond);
BENCHMARK(Simdjson_Small)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(Ours_Large)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_Small)->Unit(benchmark::kMillisecond);

// As a host calls it: a fresh component with its default settings (BuildDOM
// on), no sink, the document set as InputData, Parse, Destroy, all timed.
bool OursCapiParse(const std::string& doc) {
  void* json = Velquor_JSON_Create(nullptr, nullptr, 0);
  const bool ok = json != nullptr && Velquor_JSON_Set(json, VELQUOR_JSON_PROP_INPUTDATA, 0, doc.c_str(), 0) == 0 &&
                  Velquor_JSON_Do(json, VELQUOR_JSON_METHOD_PARSE, 0, nullptr, nullptr, nullptr) == 0;
  Velquor_JSON_Destroy(json);
  return ok;
}

void Ours_LargeCapi(benchmark::State& state) {
  const Inputs& in = Data();
  for (auto _ : state) {
    if (!OursCapiParse(in.large)) state.SkipWithError("parse failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.large.size()));
}
BENCHMARK(Ours_LargeCapi)->Unit(benchmark::kMillisecond);

// ---- the shaped documents, each parsed whole by ours and the peers ---------

void Ours_Shaped(benchmark::State& state, const ShapedDocument* doc) {
  velquor::JsonParser& p = OursParser();
  for (auto _ : state) {
    if (!OursParse(p, doc->text)) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(p.Root());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(doc->text.size()));
}

void Ours_ShapedCapi(benchmark::State& state, const ShapedDocument* doc) {
  for (auto _ : state) {
    if (!OursCapiParse(doc->text)) state.SkipWithError("parse failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(doc->text.size()));
}

#if HAVE_RAPIDJSON
void RapidJSON_Shaped(benchmark::State& state, const ShapedDocument* doc) {
  rapidjson::MemoryPoolAllocator<> pool;
  for (auto _ : state) {
    {
      rapidjson::Document d(&pool);
      d.Parse(doc->text.data(), doc->text.size());
      if (d.HasParseError()) state.SkipWithError("parse failed");
      benchmark::DoNotOptimize(d.IsObject());
    }
    pool.Clear();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(doc->text.size()));
}
#endif

#if defined(VELQUOR_HAVE_SIMDJSON)
void Simdjson_Shaped(benchmark::State& state, const ShapedDocument* doc) {
  simdjson::dom::parser parser;
  for (auto _ : state) {
    simdjson::dom::element e;
    if (parser.parse(doc->text.data(), doc->text.size(), false).get(e) != simdjson::SUCCESS) {
      state.SkipWithError("parse failed");
    }
    benchmark::DoNotOptimize(e);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(doc->text.size()));
}
#endif

void RegisterShaped() {
  for (const ShapedDocument& doc : Shaped()) {
    const std::string name = doc.name;
#if HAVE_RAPIDJSON
    benchmark::RegisterBenchmark(("RapidJSON_" + name).c_str(), RapidJSON_Shaped, &doc)->Unit(benchmark::kMillisecond);
#endif
#if defined(VELQUOR_HAVE_SIMDJSON)
    benchmark::RegisterBenchmark(("Simdjson_" + name).c_str(), Simdjson_Shaped, &doc)->Unit(benchmark::kMillisecond);
#endif
    benchmark::RegisterBenchmark(("Ours_" + name).c_str(), Ours_Shaped, &doc)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("Ours_" + name + "Capi").c_str(), Ours_ShapedCapi, &doc)
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  RegisterShaped();
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& reporter) {
    std::vector<std::string> inputs = {"Large", "Small"};
    for (const ShapedDocument& doc : Shaped()) inputs.push_back(doc.name);
    // Per input the inner parser's row, then the fresh component's ("Capi").
    double logSum = 0, capiLogSum = 0;
    int shaped = 0, capiShaped = 0;
    for (const std::string& input : inputs) {
      for (const char* suffix : {"", "Capi"}) {
        const std::optional<double> ours = reporter.Rate("Ours_" + input + suffix);
        if (!ours) continue;
        const bool capi = *suffix != 0;
        for (const char* peer : {"RapidJSON", "Simdjson"}) {
          const std::optional<double> p = reporter.Rate(std::string(peer) + "_" + input);
          if (!p || *p == 0) continue;
          const bool simd = std::strcmp(peer, "Simdjson") == 0;
          velquor::bench::PrintRatio(12, input + suffix, *ours / *p, simd ? "simdjson DOM" : "RapidJSON DOM");
          if (simd && input != "Large" && input != "Small") {
            (capi ? capiLogSum : logSum) += std::log(*ours / *p);
            ++(capi ? capiShaped : shaped);
          }
        }
      }
    }
    for (const ShapedDocument& doc : Shaped()) std::printf("%s %.2f MB; ", doc.name, doc.text.size() / 1048576.0);
    std::printf("\n");
    if (shaped > 0) {
      velquor::bench::PrintRatio(12, "shaped", std::exp(logSum / shaped), "simdjson DOM, geometric mean of " +
                                                                             std::to_string(shaped) + " documents");
    }
    if (capiShaped > 0) {
      velquor::bench::PrintRatio(12, "shapedCapi", std::exp(capiLogSum / capiShaped),
                                 "simdjson DOM, geometric mean of " + std::to_string(capiShaped) + " documents");
    }
  });
}

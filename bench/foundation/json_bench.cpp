// Parsing JSON into a document tree, and walking it: ours against
// RapidJSON's DOM (rapidjson::Document, strings copied) and simdjson's DOM
// (simdjson::dom::parser), on the same inputs in one run, in paired rounds
// (bench_ratio.h). The documents, made here: three in the shapes of the
// common public ones (social-media posts with Unicode text and escapes, like
// twitter.json; an event catalogue of ids and short names, indented, like
// citm_catalog.json; polygon coordinates, like canada.json), a product
// catalogue of long texts, a mesh of floats and integers, one 20 MB document
// of mixed records and 100000 small documents of about 1 KB.
//
// Each document is read four ways, every side in the same way:
// - "inner": the parser reused (ours JsonParser, RapidJSON's pool cleared,
//   simdjson's parser), as the engines of the library hold one;
// - "fresh": as a host calls it, a new object per document: ours a component
//   through the C interface with its default settings (Create, InputData,
//   Parse, Destroy), a new rapidjson::Document, a new simdjson parser;
// - "fresh_walk": the same, then every element read: ours through the C
//   interface (XChildCount, XChildElementType, XChildName, XChildXText, and
//   XPath to step into each container and back), the peers through their
//   DOM (member names, string lengths, numbers as numbers);
// - in a new process per round ("Process_" rows): the fresh parse, and the
//   fresh parse and walk, timed inside a process of its own that has read
//   the document from a file first, so that no page of the heap is warm;
//   each child also gives its peak resident size and the page faults of
//   the timed part, printed as medians beside the ratio.
// (The 20 MB document and the small ones are parsed only.) The "FlatWalk/N"
// rows read the N values of a parsed flat array by index, for N = 2,000,
// 8,000, 32,000 and 64,000: ours the text of each through XChildXText(i),
// the peers each number; ours also each once in a random order, printed as
// times the walk in order.
// Both sides run with the same heap settings: the environment's (printed at
// the end), which every child inherits.
// Prints each ratio ours/peer as the median of the rounds with its spread.
// "--json-write NAME FILE" writes a document to a file instead (to look at
// it with other tools).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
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


// An event catalogue in the shape of citm_catalog.json: objects keyed by
// numeric ids with short names, events with id lists and many nulls,
// performances with nested prices and seat categories of area lists; long
// ids as numbers; indented.
std::string CitmDocument() {
  std::mt19937 rng(1205);
  static const char* const kNames[] = {"Orchestre",
                                       "Balcon",
                                       "Arri\xC3\xA8re-sc\xC3\xA8ne central",
                                       "Loges",
                                       "Parterre",
                                       "Galerie",
                                       "Premi\xC3\xA8re cat\xC3\xA9gorie",
                                       "Amphith\xC3\xA9\xC3\xA2tre",
                                       "30th Anniversary Tour",
                                       "Quatuor",
                                       "Symphonie",
                                       "R\xC3\xA9" "cital"};
  auto id = [&] { return std::to_string(100000000 + rng() % 300000000); };
  std::vector<std::string> areas, topics, seatCategories;
  for (int i = 0; i < 60; ++i) areas.push_back(id());
  for (int i = 0; i < 40; ++i) topics.push_back(id());
  for (int i = 0; i < 60; ++i) seatCategories.push_back(id());
  std::string s;
  Members m(s);
  m.Open();
  auto names = [&](const char* member, const std::vector<std::string>& ids) {
    m.Open(member);
    for (const std::string& k : ids) m.Text(k.c_str(), Pick(rng, kNames));
    m.Close();
  };
  names("areaNames", areas);
  m.Open("audienceSubCategoryNames");
  m.Text("337100890", "Abonn\xC3\xA9");
  m.Close();
  m.Raw("blockNames", "{}");
  m.Open("events");
  std::vector<std::string> events;
  for (int e = 0; e < 180; ++e) {
    events.push_back(id());
    m.Open(events.back().c_str());
    m.Raw("description", "null");
    m.Raw("id", events.back());
    m.Raw("logo", rng() % 3 == 0 ? "\"/images/UE0AAAAACEKo6QAAAAZDSVRN\"" : "null");
    m.Text("name", Pick(rng, kNames));
    m.Raw("subTopicIds", "[" + topics[rng() % 40] + "," + topics[rng() % 40] + "," + topics[rng() % 40] + "]");
    m.Raw("subjectCode", "null");
    m.Raw("subtitle", "null");
    m.Raw("topicIds", "[" + topics[rng() % 40] + "," + topics[rng() % 40] + "]");
    m.Close();
  }
  m.Close();
  m.OpenArray("performances");
  for (int p = 0; s.size() < 700u * 1024; ++p) {
    m.Open();
    m.Raw("eventId", events[rng() % events.size()]);
    m.Raw("id", id());
    m.Raw("logo", "null");
    m.Raw("name", "null");
    m.OpenArray("prices");
    const int prices = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < prices; ++k) {
      m.Open();
      m.Number("amount", 10000 + rng() % 90000);
      m.Raw("audienceSubCategoryId", "337100890");
      m.Raw("seatCategoryId", seatCategories[rng() % 60]);
      m.Close();
    }
    m.Close(']');
    m.OpenArray("seatCategories");
    const int categories = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < categories; ++k) {
      m.Open();
      m.OpenArray("areas");
      const int count = 1 + static_cast<int>(rng() % 8);
      for (int a = 0; a < count; ++a) {
        m.Open();
        m.Raw("areaId", areas[rng() % 60]);
        m.Raw("blockIds", "[]");
        m.Close();
      }
      m.Close(']');
      m.Raw("seatCategoryId", seatCategories[rng() % 60]);
      m.Close();
    }
    m.Close(']');
    m.Raw("seatMapImage", "null");
    m.Number("start", 1372701600000ull + (rng() % 100000) * 60000ull);
    m.Text("venueCode", "PLEYEL_PLEYEL");
    m.Close();
  }
  m.Close(']');
  names("seatCategoryNames", seatCategories);
  names("subTopicNames", topics);
  m.Raw("subjectNames", "{}");
  names("topicNames", topics);
  m.Open("venueNames");
  m.Text("PLEYEL_PLEYEL", "Salle Pleyel");
  m.Close();
  m.Close();
  return s;
}

// ---- the documents --------------------------------------------------------

struct Document {
  std::string name;
  std::string text;  // with room for simdjson's padding after it
};

const std::vector<Document>& Documents() {
  static const std::vector<Document> docs = [] {
    std::vector<Document> d = {{"Social", Indented(SocialDocument())}, {"Citm", Indented(CitmDocument())},
                               {"Geometry", GeometryDocument()},       {"Catalog", Indented(CatalogDocument())},
                               {"Mesh", MeshDocument()},               {"Large", Data().large}};
    for (auto& doc : d) doc.text.reserve(doc.text.size() + kPadding);
    return d;
  }();
  return docs;
}

// ---- ours -----------------------------------------------------------------

velquor::JsonParser& InnerParser() {
  static velquor::JsonParser* p = [] {
    auto* parser = new velquor::JsonParser;
    parser->BuildDOM = 1;
    parser->StringProcessingOptions = 3;
    return parser;
  }();
  return *p;
}

bool OursInner(const std::string& doc) {
  velquor::JsonParser& p = InnerParser();
  p.ResetParser();
  return p.ParseChunk(doc.data(), static_cast<int>(doc.size())) == 0 && p.FinishParse() == 0 && p.Root() != nullptr;
}

const char* Text(void* json, int property, int index = 0) {
  return static_cast<const char*>(Velquor_JSON_Get(json, property, index, nullptr, nullptr));
}
int Number(void* json, int property, int index = 0) {
  return static_cast<int>(reinterpret_cast<intptr_t>(Velquor_JSON_Get(json, property, index, nullptr, nullptr)));
}

// The step "[n]" into step (room for 16 bytes), written without printf so
// that the host's formatting does not stand in the measurement.
void IndexStep(char* step, int n) {
  char digits[12];
  int k = 0;
  do {
    digits[k++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  *step++ = '[';
  while (k > 0) *step++ = digits[--k];
  *step++ = ']';
  *step = 0;
}

// Every element below the current one, read as a host reads them through
// the C interface; the sum of the lengths of the texts read.
double OursWalkCurrent(void* json) {
  double sum = 0;
  const int count = Number(json, VELQUOR_JSON_PROP_XCHILDCOUNT);
  const bool object = Number(json, VELQUOR_JSON_PROP_XELEMENTTYPE) == VELQUOR_JSON_TYPE_OBJECT;
  char step[24];
  for (int i = 0; i < count; ++i) {
    const int type = Number(json, VELQUOR_JSON_PROP_XCHILDELEMENTTYPE, i);
    if (object) sum += static_cast<double>(std::strlen(Text(json, VELQUOR_JSON_PROP_XCHILDNAME, i)));
    if (type == VELQUOR_JSON_TYPE_OBJECT || type == VELQUOR_JSON_TYPE_ARRAY) {
      IndexStep(step, i + 1);
      if (Velquor_JSON_Set(json, VELQUOR_JSON_PROP_XPATH, 0, step, 0) != 0) return -1;
      const double inner = OursWalkCurrent(json);
      if (inner < 0 || Velquor_JSON_Set(json, VELQUOR_JSON_PROP_XPATH, 0, "..", 0) != 0) return -1;
      sum += inner;
    } else {
      sum += static_cast<double>(std::strlen(Text(json, VELQUOR_JSON_PROP_XCHILDXTEXT, i)));
    }
  }
  return sum;
}

// A fresh component with its default settings, the document set as
// InputData, Parse, a walk when asked, Destroy.
bool OursFresh(const std::string& doc, bool walk) {
  void* json = Velquor_JSON_Create(nullptr, nullptr, 0);
  bool ok = json != nullptr &&
            Velquor_JSON_Set(json, VELQUOR_JSON_PROP_INPUTDATA, 0, doc.data(), static_cast<int>(doc.size())) == 0 &&
            Velquor_JSON_Do(json, VELQUOR_JSON_METHOD_PARSE, 0, nullptr, nullptr, nullptr) == 0;
  if (ok && walk) {
    ok = Velquor_JSON_Set(json, VELQUOR_JSON_PROP_XPATH, 0, "/json", 0) == 0;
    double sum = ok ? OursWalkCurrent(json) : -1;
    benchmark::DoNotOptimize(sum);
    ok = ok && sum >= 0;
  }
  Velquor_JSON_Destroy(json);
  return ok;
}

// ---- RapidJSON DOM --------------------------------------------------------

#if HAVE_RAPIDJSON
double RapidWalk(const rapidjson::Value& v) {
  switch (v.GetType()) {
    case rapidjson::kObjectType: {
      double sum = 0;
      for (const auto& m : v.GetObject()) sum += m.name.GetStringLength() + RapidWalk(m.value);
      return sum;
    }
    case rapidjson::kArrayType: {
      double sum = 0;
      for (const auto& e : v.GetArray()) sum += RapidWalk(e);
      return sum;
    }
    case rapidjson::kStringType: return v.GetStringLength();
    case rapidjson::kNumberType: return v.GetDouble();
    case rapidjson::kTrueType: return 1;
    default: return 0;
  }
}

rapidjson::MemoryPoolAllocator<>& InnerPool() {
  static rapidjson::MemoryPoolAllocator<>* pool = new rapidjson::MemoryPoolAllocator<>;
  return *pool;
}

bool RapidInner(const std::string& doc) {
  bool ok;
  {
    rapidjson::Document d(&InnerPool());
    d.Parse(doc.data(), doc.size());
    ok = !d.HasParseError();
  }
  InnerPool().Clear();
  return ok;
}

bool RapidFresh(const std::string& doc, bool walk) {
  rapidjson::Document d;
  d.Parse(doc.data(), doc.size());
  if (d.HasParseError()) return false;
  if (walk) {
    double sum = RapidWalk(d);
    benchmark::DoNotOptimize(sum);
  }
  return true;
}
#endif

// ---- simdjson DOM ---------------------------------------------------------

#if defined(VELQUOR_HAVE_SIMDJSON)
double SimdWalk(simdjson::dom::element e) {
  double sum = 0;
  switch (e.type()) {
    case simdjson::dom::element_type::OBJECT: {
      simdjson::dom::object object;
      if (e.get(object) != simdjson::SUCCESS) return -1;
      for (simdjson::dom::key_value_pair field : object) {
        sum += static_cast<double>(field.key.size()) + SimdWalk(field.value);
      }
      return sum;
    }
    case simdjson::dom::element_type::ARRAY: {
      simdjson::dom::array array;
      if (e.get(array) != simdjson::SUCCESS) return -1;
      for (simdjson::dom::element item : array) sum += SimdWalk(item);
      return sum;
    }
    case simdjson::dom::element_type::STRING: {
      std::string_view text;
      return e.get(text) == simdjson::SUCCESS ? static_cast<double>(text.size()) : -1;
    }
    case simdjson::dom::element_type::INT64: {
      int64_t n = 0;
      return e.get(n) == simdjson::SUCCESS ? static_cast<double>(n) : -1;
    }
    case simdjson::dom::element_type::UINT64: {
      uint64_t n = 0;
      return e.get(n) == simdjson::SUCCESS ? static_cast<double>(n) : -1;
    }
    case simdjson::dom::element_type::DOUBLE: {
      double d = 0;
      return e.get(d) == simdjson::SUCCESS ? d : -1;
    }
    case simdjson::dom::element_type::BOOL: {
      bool b = false;
      return e.get(b) == simdjson::SUCCESS && b ? 1 : 0;
    }
    default: return 0;
  }
}

bool SimdInner(const std::string& doc) {
  static simdjson::dom::parser* parser = new simdjson::dom::parser;
  simdjson::dom::element e;
  return parser->parse(doc.data(), doc.size(), false).get(e) == simdjson::SUCCESS;
}

bool SimdFresh(const std::string& doc, bool walk) {
  simdjson::dom::parser parser;
  simdjson::dom::element e;
  if (parser.parse(doc.data(), doc.size(), false).get(e) != simdjson::SUCCESS) return false;
  if (walk) {
    double sum = SimdWalk(e);
    benchmark::DoNotOptimize(sum);
  }
  return true;
}
#endif

// ---- the sides ------------------------------------------------------------

struct Side {
  const char* name;
  const char* label;
  bool (*inner)(const std::string&);
  bool (*fresh)(const std::string&, bool walk);
};

const std::vector<Side>& Sides() {
  static const std::vector<Side> sides = {
      {"Ours", "ours", OursInner, OursFresh},
#if HAVE_RAPIDJSON
      {"RapidJSON", "RapidJSON DOM", RapidInner, RapidFresh},
#endif
#if defined(VELQUOR_HAVE_SIMDJSON)
      {"Simdjson", "simdjson DOM", SimdInner, SimdFresh},
#endif
  };
  return sides;
}

const Side* FindSide(const std::string& name) {
  for (const Side& s : Sides()) {
    if (name == s.name) return &s;
  }
  return nullptr;
}

// ---- a new process per round ----------------------------------------------

// The child: reads the document from a file, then times one fresh parse
// (and walk) and prints its seconds, the process's peak resident size in
// KiB and the page faults of the timed part. Called by main with the side,
// "parse" or "walk", and the file.
int ChildMain(const char* sideName, const char* mode, const char* path) {
  const Side* side = FindSide(sideName);
  std::ifstream in(path, std::ios::binary);
  std::stringstream read;
  read << in.rdbuf();
  std::string doc = read.str();
  doc.reserve(doc.size() + kPadding);
  if (side == nullptr || doc.empty()) return 2;
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  timespec a{}, b{};
  clock_gettime(CLOCK_MONOTONIC, &a);
  const bool ok = side->fresh(doc, std::strcmp(mode, "walk") == 0);
  clock_gettime(CLOCK_MONOTONIC, &b);
  getrusage(RUSAGE_SELF, &after);
  if (!ok) return 1;
  std::printf("%.9f %ld %ld\n", static_cast<double>(b.tv_sec - a.tv_sec) + static_cast<double>(b.tv_nsec - a.tv_nsec) * 1e-9,
              after.ru_maxrss, after.ru_minflt - before.ru_minflt);
  return 0;
}

// What a child printed: seconds (-1 when it failed), peak KiB, faults.
struct ChildFigures {
  double seconds = -1;
  double peakKib = 0;
  double faults = 0;
};

ChildFigures RunChild(const std::string& command) {
  ChildFigures f;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return f;
  char line[128] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  if (pclose(pipe) != 0 || !read) return f;
  if (std::sscanf(line, "%lf %lf %lf", &f.seconds, &f.peakKib, &f.faults) != 3) f.seconds = -1;
  return f;
}

// The medians of the children's peak sizes and faults, by row and side.
struct ProcessFigures {
  std::vector<double> peakKib[2], faults[2];
};
std::map<std::string, ProcessFigures>& ProcessRows() {
  static std::map<std::string, ProcessFigures> rows;
  return rows;
}

// The files of the documents, each written once.
std::map<std::string, std::string>& DocumentFiles() {
  static std::map<std::string, std::string> files;
  return files;
}

const std::string& DocumentFile(const Document& doc) {
  std::map<std::string, std::string>& files = DocumentFiles();
  auto it = files.find(doc.name);
  if (it != files.end()) return it->second;
  char path[] = "/tmp/velquor_json_bench_XXXXXX";
  const int fd = mkstemp(path);
  if (fd >= 0) {
    const bool written = write(fd, doc.text.data(), doc.text.size()) == static_cast<ssize_t>(doc.text.size());
    close(fd);
    if (!written) path[0] = 0;
  } else {
    path[0] = 0;
  }
  return files[doc.name] = path;
}

void RemoveDocumentFiles() {
  for (const auto& [name, file] : DocumentFiles()) {
    if (!file.empty()) unlink(file.c_str());
  }
}

std::string ChildCommand(const Side& side, const char* mode, const Document& doc) {
  return "/proc/" + std::to_string(getpid()) + "/exe --json-child " + side.name + " " + mode + " " + DocumentFile(doc);
}

// ---- the benchmarks ---------------------------------------------------------

void Inner(benchmark::State& state, const Side* side, const Document* doc) {
  for (auto _ : state) {
    if (!side->inner(doc->text)) state.SkipWithError("parse failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(doc->text.size()));
}

void Fresh(benchmark::State& state, const Side* side, const Document* doc, bool walk) {
  for (auto _ : state) {
    if (!side->fresh(doc->text, walk)) state.SkipWithError("parse failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(doc->text.size()));
}

void InNewProcesses(benchmark::State& state, const Side* peer, const Document* doc, const char* mode) {
  const Side& ours = Sides().front();
  const std::string oursCommand = ChildCommand(ours, mode, *doc);
  const std::string peerCommand = ChildCommand(*peer, mode, *doc);
  ProcessFigures& figures = ProcessRows()[doc->name + " " + mode + "|" + peer->label];
  auto run = [&](const std::string& command, int side) {
    const ChildFigures f = RunChild(command);
    figures.peakKib[side].push_back(f.peakKib);
    figures.faults[side].push_back(f.faults);
    return f.seconds;
  };
  for (auto _ : state) {
    if (!velquor::bench::RunInterleavedSelfTimed(
            state, velquor::bench::kPairedRounds, [&] { return run(oursCommand, 0); },
            [&] { return run(peerCommand, 1); }, "a child process failed")) {
      break;
    }
  }
}

// Many small documents, each on a fresh object (ours through the C
// interface), as a host reads answers one by one.
void SmallDocuments(benchmark::State& state, const Side* side, bool fresh) {
  const Inputs& in = Data();
  for (auto _ : state) {
    for (const std::string& doc : in.small) {
      if (!(fresh ? side->fresh(doc, false) : side->inner(doc))) state.SkipWithError("parse failed");
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.smallBytes));
}

// ---- walking a flat array by index ---------------------------------------------

std::string FlatArray(int n) {
  std::string s = "[";
  for (int i = 0; i < n; ++i) s += (i > 0 ? "," : "") + std::to_string(i * 7 + 0.25);
  s += "]";
  s.reserve(s.size() + kPadding);
  return s;
}

// Reads the n values of a flat array by index through the C interface, in
// order or each once in a random order.
void OursFlatWalkIn(benchmark::State& state, bool random) {
  const int n = static_cast<int>(state.range(0));
  const std::string doc = FlatArray(n);
  std::vector<int> order(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
  if (random) std::shuffle(order.begin(), order.end(), std::mt19937(169));
  void* json = Velquor_JSON_Create(nullptr, nullptr, 0);
  if (Velquor_JSON_Set(json, VELQUOR_JSON_PROP_INPUTDATA, 0, doc.c_str(), 0) != 0 ||
      Velquor_JSON_Do(json, VELQUOR_JSON_METHOD_PARSE, 0, nullptr, nullptr, nullptr) != 0 ||
      Velquor_JSON_Set(json, VELQUOR_JSON_PROP_XPATH, 0, "/json", 0) != 0) {
    state.SkipWithError("parse failed");
  }
  for (auto _ : state) {
    double sum = 0;
    for (const int i : order) sum += static_cast<double>(std::strlen(Text(json, VELQUOR_JSON_PROP_XCHILDXTEXT, i)));
    benchmark::DoNotOptimize(sum);
  }
  Velquor_JSON_Destroy(json);
  state.SetItemsProcessed(state.iterations() * n);
}

void OursFlatWalk(benchmark::State& state) { OursFlatWalkIn(state, false); }
void OursFlatWalkRandom(benchmark::State& state) { OursFlatWalkIn(state, true); }

#if HAVE_RAPIDJSON
void RapidFlatWalk(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string doc = FlatArray(n);
  rapidjson::Document d;
  d.Parse(doc.data(), doc.size());
  for (auto _ : state) {
    double sum = 0;
    for (rapidjson::SizeType i = 0; i < d.Size(); ++i) sum += d[i].GetDouble();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
#endif

#if defined(VELQUOR_HAVE_SIMDJSON)
void SimdFlatWalk(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string doc = FlatArray(n);
  simdjson::dom::parser parser;
  simdjson::dom::element e;
  if (parser.parse(doc.data(), doc.size(), false).get(e) != simdjson::SUCCESS) state.SkipWithError("parse failed");
  simdjson::dom::array array;
  if (e.get(array) != simdjson::SUCCESS) state.SkipWithError("not an array");
  for (auto _ : state) {
    double sum = 0;
    for (simdjson::dom::element item : array) {
      double d = 0;
      if (item.get(d) == simdjson::SUCCESS) sum += d;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
#endif

constexpr int kFlatSizes[] = {2000, 8000, 32000, 64000};

// Each benchmark runs for at least this long a round; its name carries it.
constexpr double kMinTime = 0.2;
const std::string kMinTimeSuffix = "/min_time:0.200";

void Register() {
  for (const Document& doc : Documents()) {
    for (const Side& side : Sides()) {
      const std::string base = std::string(side.name) + "_" + doc.name;
      benchmark::RegisterBenchmark((base + "/inner").c_str(), Inner, &side, &doc)
          ->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
      benchmark::RegisterBenchmark((base + "/fresh").c_str(), Fresh, &side, &doc, false)
          ->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
      if (doc.name != "Large") {
        benchmark::RegisterBenchmark((base + "/fresh_walk").c_str(), Fresh, &side, &doc, true)
            ->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
      }
    }
    if (doc.name == "Large") continue;
    for (const Side& peer : Sides()) {
      if (&peer == &Sides().front()) continue;
      for (const char* mode : {"parse", "walk"}) {
        benchmark::RegisterBenchmark(("Process_" + doc.name + "/" + mode + "/" + peer.name).c_str(), InNewProcesses,
                                     &peer, &doc, mode)
            ->Iterations(1)->Unit(benchmark::kMillisecond);
      }
    }
  }
  for (const Side& side : Sides()) {
    benchmark::RegisterBenchmark((std::string(side.name) + "_Small/inner").c_str(), SmallDocuments, &side, false)
        ->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
    benchmark::RegisterBenchmark((std::string(side.name) + "_Small/fresh").c_str(), SmallDocuments, &side, true)
        ->Unit(benchmark::kMillisecond)->MinTime(kMinTime);
  }
  for (int n : kFlatSizes) {
    auto flat = [&](const char* name, void (*walk)(benchmark::State&)) {
      benchmark::RegisterBenchmark(name, walk)->Arg(n)->Unit(benchmark::kMicrosecond)->MinTime(kMinTime);
    };
    flat("Ours_FlatWalk", OursFlatWalk);
    flat("Ours_FlatWalkRandom", OursFlatWalkRandom);
#if HAVE_RAPIDJSON
    flat("RapidJSON_FlatWalk", RapidFlatWalk);
#endif
#if defined(VELQUOR_HAVE_SIMDJSON)
    flat("Simdjson_FlatWalk", SimdFlatWalk);
#endif
  }
}

void PrintRatios(const velquor::bench::RatioReporter& reporter) {
  constexpr int kWidth = 26;
  std::vector<std::string> names;
  for (const Document& doc : Documents()) names.push_back(doc.name);
  names.push_back("Small");
  // The geometric mean over the three documents in public shapes, per way
  // and peer.
  std::map<std::string, std::pair<double, int>> shaped;
  for (const std::string& doc : names) {
    for (const char* way : {"inner", "fresh", "fresh_walk"}) {
      for (const Side& peer : Sides()) {
        if (&peer == &Sides().front()) continue;
        const std::string suffix = "_" + doc + "/" + way + kMinTimeSuffix;
        const auto ratio = reporter.PairRatio("Ours" + suffix, peer.name + suffix);
        if (!ratio) continue;
        velquor::bench::PrintRatio(kWidth, doc + " " + way, *ratio, peer.label);
        if (doc == "Social" || doc == "Citm" || doc == "Geometry") {
          auto& [logSum, count] = shaped[std::string(way) + "|" + peer.label];
          logSum += std::log(ratio->median);
          ++count;
        }
      }
    }
  }
  reporter.ForEachPaired([&](const std::string& name, const velquor::bench::Ratio& ratio) {
    // Process_<doc>/<mode>/<peer>/iterations:1
    const std::string rest = name.substr(8);
    std::vector<std::string> parts;
    std::stringstream split(rest);
    for (std::string part; std::getline(split, part, '/');) parts.push_back(part);
    if (parts.size() < 3) return;
    const Side* peer = FindSide(parts[2]);
    velquor::bench::PrintRatio(kWidth, parts[0] + " new process " + parts[1], ratio, peer ? peer->label : parts[2]);
    const auto row = ProcessRows().find(parts[0] + " " + parts[1] + "|" + (peer ? peer->label : parts[2]));
    if (row != ProcessRows().end()) {
      const ProcessFigures& f = row->second;
      using velquor::bench::Median;
      std::printf("      %-*s peak %.1f MB against %.1f MB, %.0f page faults against %.0f (medians)\n", kWidth, "",
                  Median(f.peakKib[0]) / 1024, Median(f.peakKib[1]) / 1024, Median(f.faults[0]), Median(f.faults[1]));
    }
  });
  for (int n : kFlatSizes) {
    for (const Side& peer : Sides()) {
      if (&peer == &Sides().front()) continue;
      const std::string arg = "_FlatWalk/" + std::to_string(n) + kMinTimeSuffix;
      const auto ratio = reporter.PairRatio("Ours" + arg, peer.name + arg);
      if (ratio) velquor::bench::PrintRatio(kWidth, "FlatWalk " + std::to_string(n), *ratio, peer.label);
    }
    const auto rate = reporter.Rate("Ours_FlatWalk/" + std::to_string(n) + kMinTimeSuffix);
    if (rate) std::printf("walk FlatWalk %-6d ours: %.3f ms for %d values\n", n, n / *rate * 1e3, n);
    // Each value once in a random order against in order: about 1 when a
    // child is reached by its index in constant time.
    const std::string random = "Ours_FlatWalkRandom/" + std::to_string(n) + kMinTimeSuffix;
    const auto randomRate = reporter.Rate(random);
    const auto slower = reporter.PairRatio("Ours_FlatWalk/" + std::to_string(n) + kMinTimeSuffix, random);
    if (randomRate && slower) {
      std::printf("walk FlatWalk %-6d ours in random order: %.3f ms for %d values, %.2f [%.2f-%.2f] times in order\n",
                  n, n / *randomRate * 1e3, n, slower->median, slower->low, slower->high);
    }
  }
  for (const auto& [key, sum] : shaped) {
    const size_t bar = key.find('|');
    velquor::bench::PrintDerivedRatio(kWidth, "Social+Citm+Geometry " + key.substr(0, bar),
                                      std::exp(sum.first / sum.second),
                                      key.substr(bar + 1) + ", geometric mean of " + std::to_string(sum.second));
  }
  for (const Document& doc : Documents()) std::printf("%s %.2f MB; ", doc.name.c_str(), doc.text.size() / 1048576.0);
  std::printf("\n");
  // Both sides run with one heap: this process's, and every child's with
  // this process's environment.
  std::printf("heap settings of both sides:");
  bool any = false;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "MALLOC_", 7) == 0 || std::strncmp(*e, "GLIBC_TUNABLES=", 15) == 0) {
      std::printf(" %s", *e);
      any = true;
    }
  }
  std::printf("%s\n", any ? "" : " the C library's defaults (no MALLOC_ or GLIBC_TUNABLES variable set)");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--json-child") == 0) return ChildMain(argv[2], argv[3], argv[4]);
  if (argc == 4 && std::strcmp(argv[1], "--json-write") == 0) {
    for (const Document& d : Documents()) {
      if (d.name == argv[2]) std::ofstream(argv[3], std::ios::binary) << d.text;
    }
    return 0;
  }
  Register();
  const int rc = velquor::bench::RunAndPrintRatios(argc, argv, PrintRatios);
  RemoveDocumentFiles();
  return rc;
}

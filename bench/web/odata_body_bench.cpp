// Building OData JSON request bodies: 10,000 entries of nine properties each
// (strings, numbers, a boolean, a complex value and a collection). Ours fills
// one reused item list from each record, in the record's own order (so the
// builder sorts it), and builds the body with ODataJsonBodyBuilder, as a
// request does; the peer is RapidJSON's Writer writing the same members in
// body order into a reused StringBuffer. A record holds its numbers both as
// the texts OData properties take and as the integers RapidJSON's Writer
// takes, made before timing, so neither side formats anything the other does
// not (the peer still writes its integers' digits itself). Both produce the
// same bytes, checked before timing. Rounds of ours and the peer interleaved;
// prints ours/peer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "web/odata/odata_json_body.h"

#if __has_include(<rapidjson/writer.h>)
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#define HAVE_RAPIDJSON 1
#endif

namespace {

constexpr int kEntries = 10000;

struct Record {
  std::string name, city, zip, tag1, tag2, note, idText, ageText;
  int age;
  long long id;
  bool active;
};

std::vector<Record> MakeRecords() {
  std::vector<Record> records;
  for (int i = 0; i < kEntries; ++i) {
    const int age = 20 + i % 60;
    const long long id = 1000000LL + i;
    records.push_back({"Customer " + std::to_string(i), i % 2 ? "Paris" : "Lyon \"centre\"", std::to_string(75000 + i % 100),
                       "red", "blue", "line\nbreak", std::to_string(id), std::to_string(age), age, id, i % 3 == 0});
  }
  return records;
}

// The items of one entry in the order its properties arrive, in a list that
// keeps its nine items from body to body.
void FillItems(const Record& r, velquor::LazyPointerArray<velquor::ODataJsonPathValue>& items) {
  if (items.Count() != 9) items.Resize(9);
  int next = 0;
  auto add = [&](const char* path, const std::string& value, int type) {
    items.At(next++)->Init(path, static_cast<int>(std::strlen(path)), value.c_str(), static_cast<int>(value.size()),
                           type);
  };
  static const std::string truth = "true", falsehood = "false";
  add("Id", r.idText, 3);
  add("Name", r.name, 2);
  add("Age", r.ageText, 3);
  add("Address/City", r.city, 2);
  add("Address/Zip", r.zip, 2);
  add("Tags/[1]", r.tag1, 2);
  add("Tags/[2]", r.tag2, 2);
  add("Active", r.active ? truth : falsehood, 4);
  add("Note", r.note, 2);
}

const std::vector<Record>& Records() {
  static const std::vector<Record> records = MakeRecords();
  return records;
}

// One body: the items filled from the record, then built.
int Ours(const Record& r, velquor::LazyPointerArray<velquor::ODataJsonPathValue>& items,
         velquor::ODataJsonBodyBuilder& builder, const char*& text, int& length) {
  FillItems(r, items);
  return builder.Build(items, text, length);
}

#ifdef HAVE_RAPIDJSON
void Peer(const Record& r, rapidjson::StringBuffer& buffer) {
  buffer.Clear();
  rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
  w.StartObject();
  w.Key("Active");
  w.Bool(r.active);
  w.Key("Address");
  w.StartObject();
  w.Key("City");
  w.String(r.city.c_str(), static_cast<rapidjson::SizeType>(r.city.size()));
  w.Key("Zip");
  w.String(r.zip.c_str(), static_cast<rapidjson::SizeType>(r.zip.size()));
  w.EndObject();
  w.Key("Age");
  w.Int(r.age);
  w.Key("Id");
  w.Int64(r.id);
  w.Key("Name");
  w.String(r.name.c_str(), static_cast<rapidjson::SizeType>(r.name.size()));
  w.Key("Note");
  w.String(r.note.c_str(), static_cast<rapidjson::SizeType>(r.note.size()));
  w.Key("Tags");
  w.StartArray();
  w.String(r.tag1.c_str(), static_cast<rapidjson::SizeType>(r.tag1.size()));
  w.String(r.tag2.c_str(), static_cast<rapidjson::SizeType>(r.tag2.size()));
  w.EndArray();
  w.EndObject();
}

#endif

// One pass over every record on each side, rounds taken in turn.
void Bodies(benchmark::State& state) {
  velquor::ODataJsonBodyBuilder builder;
  velquor::LazyPointerArray<velquor::ODataJsonPathValue> items;
  const char* text = nullptr;
  int length = 0;
#ifdef HAVE_RAPIDJSON
  rapidjson::StringBuffer buffer;
  for (int i = 0; i < kEntries; i += 997) {
    Peer(Records()[i], buffer);
    if (Ours(Records()[i], items, builder, text, length) != 0 || std::string(text, length) != buffer.GetString()) {
      state.SkipWithError("the bodies differ from the peer's");
      return;
    }
  }
  auto ours = [&] {
    for (const Record& r : Records()) {
      if (Ours(r, items, builder, text, length) != 0) {
        state.SkipWithError("a body failed");
        return false;
      }
      benchmark::DoNotOptimize(text);
    }
    return true;
  };
  auto peer = [&] {
    for (const Record& r : Records()) {
      Peer(r, buffer);
      benchmark::DoNotOptimize(buffer.GetString());
    }
    return true;
  };
  for (auto _ : state) {
    if (!velquor::bench::RunInterleaved(state, 15, ours, peer)) return;
  }
#else
  state.SkipWithError("RapidJSON is not installed");
#endif
}
BENCHMARK(Bodies)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& reporter) {
    reporter.ForEachPaired([](const std::string& name, double ratio) {
      velquor::bench::PrintRatio(6, name, ratio, "RapidJSON Writer, same bytes");
    });
  });
}

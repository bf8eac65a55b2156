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
//
// CreateEntry is the same through the exported C interface against nginx on
// 127.0.0.1 (started here): for each of 200 records a fresh OData handle with
// default settings, its nine entry properties set, then CreateEntry, which
// reads $metadata (the version is automatic by default) and posts the body;
// the peer builds the body with RapidJSON's Writer and makes the same two
// requests with libcurl from a fresh easy handle. The bodies are compared
// before timing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "nginx_server.h"
#include "velquor.h"
#include "web/odata/odata_json_body.h"

#include <curl/curl.h>
#include <sys/stat.h>

#if __has_include(<rapidjson/writer.h>)
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#define HAVE_RAPIDJSON 1
#endif

namespace {

constexpr int kEntries = 10000;
const std::string kTrue = "true", kFalse = "false";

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

  add("Id", r.idText, 3);
  add("Name", r.name, 2);
  add("Age", r.ageText, 3);
  add("Address/City", r.city, 2);
  add("Address/Zip", r.zip, 2);
  add("Tags/[1]", r.tag1, 2);
  add("Tags/[2]", r.tag2, 2);
  add("Active", r.active ? kTrue : kFalse, 4);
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

#ifdef HAVE_RAPIDJSON
// ---- Through the C interface ---------------------------------------------------

constexpr int kCreates = 200;

const char kMetadata[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><edmx:Edmx Version=\"4.0\" "
    "xmlns:edmx=\"http://docs.oasis-open.org/odata/ns/edmx\"><edmx:DataServices><Schema Namespace=\"Shop\" "
    "xmlns=\"http://docs.oasis-open.org/odata/ns/edm\"><ComplexType Name=\"Address\"><Property Name=\"City\" "
    "Type=\"Edm.String\"/><Property Name=\"Zip\" Type=\"Edm.String\"/></ComplexType><EntityType Name=\"Customer\">"
    "<Key><PropertyRef Name=\"Id\"/></Key><Property Name=\"Id\" Type=\"Edm.Int64\" Nullable=\"false\"/><Property "
    "Name=\"Name\" Type=\"Edm.String\"/><Property Name=\"Age\" Type=\"Edm.Int32\"/><Property Name=\"Address\" "
    "Type=\"Shop.Address\"/><Property Name=\"Tags\" Type=\"Collection(Edm.String)\"/><Property Name=\"Active\" "
    "Type=\"Edm.Boolean\"/><Property Name=\"Note\" Type=\"Edm.String\"/></EntityType><EntityContainer "
    "Name=\"Container\"><EntitySet Name=\"Customers\" EntityType=\"Shop.Customer\"/></EntityContainer></Schema>"
    "</edmx:DataServices></edmx:Edmx>";

// nginx answering GET $metadata with the document and POST Customers with
// 201 and the created entry (a POST to a static file is refused with 405,
// which error_page turns into the entry's file), marked OData-Version 4.0.
struct Service {
  velquor::bench::NginxServer nginx{"vqodatabody"};
  std::string root;
  Service() {
    if (nginx.dir.empty()) return;
    mkdir((nginx.Root() + "/svc").c_str(), 0755);
    std::ofstream(nginx.Root() + "/metadata.xml") << kMetadata;
    std::ofstream(nginx.Root() + "/svc/Customers") << "";
    std::ofstream(nginx.Root() + "/created.json")
        << "{\"@odata.context\":\"http://127.0.0.1/svc/$metadata#Customers/$entity\",\"Id\":1000000,\"Name\":\"Customer 0\"}";
    const char* lines =
        "    listen 127.0.0.1:@PORT0@;\n"
        "    add_header OData-Version 4.0 always;\n"
        "    location ~ ^/svc/.metadata$ { default_type application/xml; try_files /metadata.xml =404; }\n"
        "    location = /svc/Customers { error_page 405 =201 /created.json; }\n"
        "    location = /created.json { default_type application/json; }\n";
    if (nginx.Start(lines, 1)) root = "http://127.0.0.1:" + std::to_string(nginx.ports[0]) + "/svc";
  }
};

Service& TheService() {
  static Service service;
  return service;
}

// One entry created from a fresh handle; the body it sent in *sent when
// given (kept only then). False when a call fails.
bool CreateThroughC(const Record& r, const std::string& root, std::string* sent = nullptr) {
  void* o = Velquor_OData_Create(nullptr, nullptr, 0);
  if (o == nullptr) return false;
  auto text = [o](int property, const char* value, int index = 0) {
    return Velquor_OData_Set(o, property, index, value, 0) == 0;
  };
  struct Property {
    const char* name;
    const std::string& value;
    const char* type;
  } properties[] = {{"Id", r.idText, "Edm.Int64"},   {"Name", r.name, ""},         {"Age", r.ageText, "Edm.Int32"},
                    {"Address/City", r.city, ""},    {"Address/Zip", r.zip, ""},   {"Tags/[1]", r.tag1, ""},
                    {"Tags/[2]", r.tag2, ""},        {"Active", r.active ? kTrue : kFalse, "Edm.Boolean"},
                    {"Note", r.note, ""}};
  // The count is read before it is set: a count set on a fresh handle
  // before its property list was ever read is replaced by that first read.
  bool ok = text(VELQUOR_ODATA_PROP_SERVICEROOTURI, root.c_str()) && text(VELQUOR_ODATA_PROP_RESOURCEPATH, "Customers") &&
            Velquor_OData_Get(o, VELQUOR_ODATA_PROP_ENTRYPROPERTIESCOUNT, 0, nullptr, nullptr) == nullptr &&
            Velquor_OData_Set(o, VELQUOR_ODATA_PROP_ENTRYPROPERTIESCOUNT, 0, reinterpret_cast<void*>(intptr_t{9}), 0) == 0;
  for (int i = 0; ok && i < 9; ++i) {
    const Property& p = properties[i];
    ok = text(VELQUOR_ODATA_PROP_ENTRYPROPERTIESNAME, p.name, i) &&
         text(VELQUOR_ODATA_PROP_ENTRYPROPERTIESVALUE, p.value.c_str(), i) &&
         (*p.type == 0 || text(VELQUOR_ODATA_PROP_ENTRYPROPERTIESTYPE, p.type, i));
  }
  auto config = [o](const char* setting) {
    void* argv[2] = {const_cast<char*>(setting), nullptr};
    int lens[2] = {0, 0};
    return Velquor_OData_Do(o, VELQUOR_ODATA_METHOD_CONFIG, 1, argv, lens, nullptr) == 0 ? static_cast<const char*>(argv[1])
                                                                                           : nullptr;
  };
  if (ok && sent != nullptr) ok = config("TransferredRequest=on") != nullptr;
  ok = ok && Velquor_OData_Do(o, VELQUOR_ODATA_METHOD_CREATEENTRY, 0, nullptr, nullptr, nullptr) == 0;
  if (ok && sent != nullptr) {
    const char* body = config("TransferredRequest");
    ok = body != nullptr;
    if (ok) *sent = body;
  }
  if (!ok) std::fprintf(stderr, "through the C interface: %d %s\n", Velquor_OData_GetLastErrorCode(o), Velquor_OData_GetLastError(o));
  Velquor_OData_Destroy(o);
  return ok;
}

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

// The peer: the body from RapidJSON's Writer, then GET $metadata and POST
// the body on one fresh easy handle.
bool CreateThroughCurl(const Record& r, const std::string& root, rapidjson::StringBuffer& buffer) {
  Peer(r, buffer);
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return false;
  const std::string metadata = root + "/$metadata", customers = root + "/Customers";
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
  curl_easy_setopt(curl, CURLOPT_URL, metadata.c_str());
  long status = 0;
  bool ok = curl_easy_perform(curl) == CURLE_OK &&
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(curl, CURLOPT_URL, customers.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, buffer.GetString());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(buffer.GetSize()));
  ok = ok && curl_easy_perform(curl) == CURLE_OK &&
       curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 201;
  curl_easy_cleanup(curl);
  curl_slist_free_all(headers);
  return ok;
}

void CreateEntry(benchmark::State& state) {
  const std::string& root = TheService().root;
  if (root.empty()) return state.SkipWithError("nginx did not start");
  rapidjson::StringBuffer buffer;
  std::string sent;
  if (!CreateThroughC(Records()[7], root, &sent)) return state.SkipWithError("CreateEntry through the C interface failed");
  Peer(Records()[7], buffer);
  if (sent != buffer.GetString()) return state.SkipWithError("the posted body differs from the peer's");
  auto ours = [&] {
    for (int i = 0; i < kCreates; ++i) {
      if (!CreateThroughC(Records()[i], root)) {
        state.SkipWithError("CreateEntry failed");
        return false;
      }
    }
    return true;
  };
  auto peer = [&] {
    for (int i = 0; i < kCreates; ++i) {
      if (!CreateThroughCurl(Records()[i], root, buffer)) {
        state.SkipWithError("libcurl's requests failed");
        return false;
      }
    }
    return true;
  };
  for (auto _ : state) {
    if (!velquor::bench::RunInterleaved(state, 7, ours, peer)) return;
  }
}
BENCHMARK(CreateEntry)->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& reporter) {
    reporter.ForEachPaired([](const std::string& name, const velquor::bench::Ratio& ratio) {
      velquor::bench::PrintRatio(11, name, ratio,
                                 name == "CreateEntry" ? "RapidJSON Writer + libcurl, same two requests to nginx"
                                                       : "RapidJSON Writer, same bytes");
    });
  });
}

// VelquorREST from a fresh object (its defaults, keep-alive on) against
// libcurl fetching the same documents from the same nginx (on 127.0.0.1,
// started here) and parsing them with libxml2 (a tree) and RapidJSON (a DOM):
// 200 GETs per iteration of an XML and of a JSON document of about 40 KB.
// Ours parses each response and hands every element to the delegate as an
// onStartElement:::: call with NSStrings; the peer counts the same elements
// in its tree. Prints ours/peer per document.
#include <curl/curl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <rapidjson/document.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "bench_ratio.h"
#include "nginx_server.h"

extern "C" long long ObjcRestGets(const char* url, int gets, long long* bytes, char* error, int errorSize);

namespace {

constexpr int kGets = 200;
constexpr int kRecords = 400;

// nginx serving doc.json and doc.xml with their types; gone with the run.
struct Server {
  velquor::bench::NginxServer nginx{"vqobjcrest"};
  int port = 0;
  Server() {
    std::ofstream json(nginx.Root() + "/doc.json");
    std::ofstream xml(nginx.Root() + "/doc.xml");
    json << "{\"records\":[";
    xml << "<?xml version=\"1.0\"?>\n<records>";
    for (int i = 0; i < kRecords; ++i) {
      json << (i > 0 ? "," : "") << "{\"id\":" << i << ",\"name\":\"record number " << i
           << "\",\"tags\":[\"a\",\"b\"],\"ok\":true}";
      xml << "<record id=\"" << i << "\"><name>record number " << i << "</name><tag>a</tag><tag>b</tag></record>";
    }
    json << "]}";
    xml << "</records>\n";
    json.close();
    xml.close();
    if (nginx.Start("    listen 127.0.0.1:@PORT0@;\n"
                    "    location = /doc.json { default_type application/json; }\n"
                    "    location = /doc.xml { default_type \"text/xml; charset=utf-8\"; }\n",
                    1)) {
      port = nginx.ports[0];
    }
  }
  std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
};

Server& TheServer() {
  static Server server;
  return server;
}

void OursGets(benchmark::State& state, const char* path) {
  Server& server = TheServer();
  if (server.port == 0) return state.SkipWithError("nginx did not start");
  const std::string url = server.Url(path);
  char error[256] = "";
  int64_t bytes = 0;
  for (auto _ : state) {
    long long body = 0;
    const long long elements = ObjcRestGets(url.c_str(), kGets, &body, error, sizeof error);
    if (elements < 0) return state.SkipWithError(error);
    if (elements < static_cast<long long>(kRecords) * kGets) return state.SkipWithError("elements were lost");
    bytes += body * kGets;
  }
  state.SetBytesProcessed(bytes);
}

size_t Append(char* data, size_t size, size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

int64_t CountXml(xmlNodePtr node) {
  int64_t n = 0;
  for (; node != nullptr; node = node->next) {
    if (node->type == XML_ELEMENT_NODE) n += 1 + CountXml(node->children);
  }
  return n;
}

int64_t CountJson(const rapidjson::Value& v) {
  int64_t n = 0;
  if (v.IsObject()) {
    for (auto& m : v.GetObject()) n += 1 + CountJson(m.value);
  } else if (v.IsArray()) {
    for (auto& item : v.GetArray()) n += 1 + CountJson(item);
  }
  return n;
}

void PeerGets(benchmark::State& state, const char* path, bool json) {
  Server& server = TheServer();
  if (server.port == 0) return state.SkipWithError("nginx did not start");
  const std::string url = server.Url(path);
  int64_t bytes = 0;
  for (auto _ : state) {
    // A fresh handle per iteration, as ours takes a fresh object.
    CURL* curl = curl_easy_init();
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    int64_t elements = 0;
    for (int i = 0; i < kGets; ++i) {
      body.clear();
      if (curl_easy_perform(curl) != CURLE_OK) {
        curl_easy_cleanup(curl);
        return state.SkipWithError("curl failed");
      }
      if (json) {
        rapidjson::Document d;
        d.Parse(body.data(), body.size());
        if (d.HasParseError()) return state.SkipWithError("RapidJSON failed");
        elements += CountJson(d);
      } else {
        xmlDocPtr d = xmlReadMemory(body.data(), static_cast<int>(body.size()), "doc.xml", nullptr, XML_PARSE_NONET);
        if (d == nullptr) return state.SkipWithError("libxml2 failed");
        elements += CountXml(xmlDocGetRootElement(d));
        xmlFreeDoc(d);
      }
      bytes += static_cast<int64_t>(body.size());
    }
    curl_easy_cleanup(curl);
    if (elements < static_cast<int64_t>(kRecords) * kGets) return state.SkipWithError("elements were lost");
  }
  state.SetBytesProcessed(bytes);
}

void Ours_XmlGets(benchmark::State& state) { OursGets(state, "/doc.xml"); }
void Peer_XmlGets(benchmark::State& state) { PeerGets(state, "/doc.xml", false); }
void Ours_JsonGets(benchmark::State& state) { OursGets(state, "/doc.json"); }
void Peer_JsonGets(benchmark::State& state) { PeerGets(state, "/doc.json", true); }

BENCHMARK(Ours_XmlGets)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(Peer_XmlGets)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(Ours_JsonGets)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(Peer_JsonGets)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& r) {
    r.ForEachOursPeer([](const std::string& x, double ratio) {
      const std::string name = x.substr(0, x.find('/'));
      velquor::bench::PrintRatio(10, name, ratio, name == "JsonGets" ? "libcurl + RapidJSON" : "libcurl + libxml2");
    });
  });
}

// What the REST benches share: nginx serving a JSON and an XML document of
// about 40 KB each (400 records) with their types, and the peer's side of a
// GET: libcurl's body parsed by RapidJSON (a DOM) or libxml2 (a tree) and
// its elements counted, as ours counts its element events.
#pragma once

#include <curl/curl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <rapidjson/document.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "nginx_server.h"

namespace velquor::bench {

constexpr int kRestRecords = 400;

// nginx serving doc.json and doc.xml; gone with the run.
struct RestDocumentsServer {
  NginxServer nginx;
  int port = 0;
  explicit RestDocumentsServer(const char* name) : nginx{name} {
    std::ofstream json(nginx.Root() + "/doc.json");
    std::ofstream xml(nginx.Root() + "/doc.xml");
    json << "{\"records\":[";
    xml << "<?xml version=\"1.0\"?>\n<records>";
    for (int i = 0; i < kRestRecords; ++i) {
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

inline size_t AppendCurlBody(char* data, size_t size, size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

// The element nodes of a libxml2 tree.
inline int64_t CountXmlElements(xmlNodePtr node) {
  int64_t n = 0;
  for (; node != nullptr; node = node->next) {
    if (node->type == XML_ELEMENT_NODE) n += 1 + CountXmlElements(node->children);
  }
  return n;
}

// The members and array items of a RapidJSON value.
inline int64_t CountJsonElements(const rapidjson::Value& v) {
  int64_t n = 0;
  if (v.IsObject()) {
    for (auto& m : v.GetObject()) n += 1 + CountJsonElements(m.value);
  } else if (v.IsArray()) {
    for (auto& item : v.GetArray()) n += 1 + CountJsonElements(item);
  }
  return n;
}

// One GET on curl (set up to write into body) and the parse of its body:
// the elements counted, or null with the failure in *error.
inline const char* PeerGetAndCount(CURL* curl, std::string& body, bool json, int64_t& elements) {
  body.clear();
  if (curl_easy_perform(curl) != CURLE_OK) return "curl failed";
  if (json) {
    rapidjson::Document d;
    d.Parse(body.data(), body.size());
    if (d.HasParseError()) return "RapidJSON failed";
    elements += CountJsonElements(d);
  } else {
    xmlDocPtr d = xmlReadMemory(body.data(), static_cast<int>(body.size()), "doc.xml", nullptr, XML_PARSE_NONET);
    if (d == nullptr) return "libxml2 failed";
    elements += CountXmlElements(xmlDocGetRootElement(d));
    xmlFreeDoc(d);
  }
  return nullptr;
}

}  // namespace velquor::bench

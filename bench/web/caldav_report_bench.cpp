// A calendar-query answer of 5,000 events (a 207 multistatus whose
// responses carry an href, an ETag and the calendar-data of one VEVENT with
// a time zone reference, an escaped description, a recurrence rule and an
// alarm) read by the CalDAV component and by libical.
//
// Report row: ours is a fresh CalDAV handle with its default settings,
// GetCalendarReport through the exported functions against nginx on
// 127.0.0.1 (started here; it answers every REPORT with the file), which
// reads the answer into the event members and raises EventDetails per
// object; the peer sends the same REPORT with libcurl, reads the answer
// with libxml2 (a tree) and each calendar-data with libical
// (icalparser_parse_string), reading the same members from the VEVENT and
// its VALARM. Inner row (Parse): the same answer already received, ours
// through the engine's answer reader, the peer through libxml2 and libical.
// The CardDAV rows do the same with an addressbook-query answer of 5,000
// contacts (href, ETag and the address-data of one vCard 3.0): ours a fresh
// CardDAV handle's GetAddressbookReport, which reads each vCard into the
// contact members and raises ContactDetails, the peer libcurl and libxml2
// taking the href, ETag and address-data text of every response (no vCard
// reader of its own). Ours and the peer take turns (RunInterleaved); the
// ratio is peer time over our time.
#include <curl/curl.h>
#include <libical/ical.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "bench_ratio.h"
#include "nginx_server.h"
#include "velquor/web/caldav.h"
#include "velquor/web/carddav.h"
#include "web/dav/caldav_client_engine.h"
#include "web/dav/carddav_client_engine.h"

namespace {

constexpr int kEvents = 5000;
constexpr int kContacts = 5000;
constexpr int kRounds = 5;

const std::string& Answer() {
  static const std::string text = [] {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<multistatus xmlns=\"DAV:\" "
        "xmlns:C=\"urn:ietf:params:xml:ns:caldav\">\n";
    char buffer[2048];
    for (int i = 0; i < kEvents; ++i) {
      const int day = 1 + i % 28;
      const int hour = 8 + i % 10;
      std::snprintf(
          buffer, sizeof buffer,
          "<response><href>/alice/cal/event-%05d.ics</href><propstat><prop><getetag>\"%08x\"</getetag>"
          "<C:calendar-data>BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Radicale//NONSGML Radicale Server//EN\r\n"
          "BEGIN:VEVENT\r\nUID:event-%05d@example.org\r\nDTSTAMP:20261220T101500Z\r\n"
          "DTSTART;TZID=Europe/Berlin:202701%02dT%02d0000\r\nDTEND;TZID=Europe/Berlin:202701%02dT%02d3000\r\n"
          "SUMMARY:Planning meeting %d\\, room %d\r\n"
          "DESCRIPTION:Agenda: figures for R&amp;D\\; travel\\nBring the notes of the last meeting.\r\n"
          "LOCATION:Building %d\\, floor %d\r\nORGANIZER;CN=Alice:mailto:alice@example.org\r\n"
          "ATTENDEE;CN=Bob;PARTSTAT=ACCEPTED:mailto:bob@example.org\r\nCATEGORIES:WORK,PLANNING\r\n"
          "%sSEQUENCE:%d\r\nSTATUS:CONFIRMED\r\nTRANSP:OPAQUE\r\nBEGIN:VALARM\r\nTRIGGER:-PT15M\r\n"
          "ACTION:DISPLAY\r\nDESCRIPTION:Reminder\r\nEND:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"
          "</C:calendar-data></prop><status>HTTP/1.1 200 OK</status></propstat></response>\n",
          i, static_cast<unsigned>(i * 2654435761u), i, day, hour, day, hour, i, i % 40, i % 7, i % 5,
          i % 3 == 0 ? "RRULE:FREQ=WEEKLY;COUNT=10\r\n" : "", i % 4);
      s += buffer;
    }
    s += "</multistatus>\n";
    return s;
  }();
  return text;
}

const std::string& ContactsAnswer() {
  static const std::string text = [] {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<multistatus xmlns=\"DAV:\" "
        "xmlns:CR=\"urn:ietf:params:xml:ns:carddav\">\n";
    char buffer[2048];
    for (int i = 0; i < kContacts; ++i) {
      std::snprintf(buffer, sizeof buffer,
                    "<response><href>/alice/book/contact-%05d.vcf</href><propstat><prop><getetag>\"%08x\"</getetag>"
                    "<CR:address-data>BEGIN:VCARD\r\nVERSION:3.0\r\nUID:urn:uuid:contact-%05d\r\n"
                    "FN:Ann Lee %d\\, PhD\r\nN:Lee;Ann;;;PhD\r\nEMAIL;TYPE=work:ann%d@example.org\r\n"
                    "TEL;TYPE=cell:+44 20 7946 %04d\r\nADR;TYPE=home:;;%d High Street;Oxford;;OX1 1AA;United Kingdom\r\n"
                    "NOTE:Met at R&amp;D\\nthen again\\; twice\r\nORG:Example Ltd;Research\r\nEND:VCARD\r\n"
                    "</CR:address-data></prop><status>HTTP/1.1 200 OK</status></propstat></response>\n",
                    i, static_cast<unsigned>(i * 2654435761u), i, i, i, i, i);
      s += buffer;
    }
    s += "</multistatus>\n";
    return s;
  }();
  return text;
}

// nginx answering REPORT (any method but GET) on /alice/cal/ and
// /alice/book/ with the files.
struct Server {
  velquor::bench::NginxServer nginx{"vqcaldavbench"};
  int port = 0;
  Server() {
    std::ofstream(nginx.Root() + "/answer.xml") << Answer();
    std::ofstream(nginx.Root() + "/contacts.xml") << ContactsAnswer();
    if (nginx.Start("    listen 127.0.0.1:@PORT0@;\n"
                    "    location = /alice/cal/ { error_page 405 =207 /answer.xml; return 405; }\n"
                    "    location = /alice/book/ { error_page 405 =207 /contacts.xml; return 405; }\n"
                    "    location = /answer.xml { internal; default_type \"application/xml; charset=utf-8\"; }\n"
                    "    location = /contacts.xml { internal; default_type \"application/xml; charset=utf-8\"; }\n",
                    1)) {
      port = nginx.ports[0];
    }
  }
  std::string Url(const char* path = "/alice/cal/") const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }
};

Server& TheServer() {
  static Server server;
  return server;
}

// ---- Ours ---------------------------------------------------------------------------

int g_details = 0;

int Sink(void*, int id, int, void**, int*) {
  if (id == VELQUOR_CALDAV_EVENT_EVENTDETAILS) ++g_details;
  return 0;
}

int ContactSink(void*, int id, int, void**, int*) {
  if (id == VELQUOR_CARDDAV_EVENT_CONTACTDETAILS) ++g_details;
  return 0;
}

// ---- The peer: libxml2 and libical --------------------------------------------------

struct PeerEvent {
  std::string uid, summary, description, location, rrule, etag, href;
  icaltimetype start{};
  int alarms = 0;
};

const xmlNode* Child(const xmlNode* node, const char* name) {
  for (const xmlNode* c = node != nullptr ? node->children : nullptr; c != nullptr; c = c->next) {
    if (c->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(c->name), name) == 0) return c;
  }
  return nullptr;
}

std::string Content(const xmlNode* node) {
  if (node == nullptr) return "";
  xmlChar* text = xmlNodeGetContent(node);
  std::string out = text != nullptr ? reinterpret_cast<const char*>(text) : "";
  xmlFree(text);
  return out;
}

const char* Text(const char* s) { return s != nullptr ? s : ""; }

// The answer read as ours reads it: every response, its calendar-data
// parsed and the event's members taken. The number of events read.
int PeerRead(const char* body, size_t length, PeerEvent& last) {
  xmlDocPtr doc = xmlReadMemory(body, static_cast<int>(length), "answer.xml", nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
  if (doc == nullptr) return -1;
  int events = 0;
  for (const xmlNode* r = xmlDocGetRootElement(doc)->children; r != nullptr; r = r->next) {
    if (r->type != XML_ELEMENT_NODE) continue;
    last.href = Content(Child(r, "href"));
    const xmlNode* prop = Child(Child(r, "propstat"), "prop");
    last.etag = Content(Child(prop, "getetag"));
    const std::string data = Content(Child(prop, "calendar-data"));
    icalcomponent* calendar = icalparser_parse_string(data.c_str());
    if (calendar == nullptr) continue;
    icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
    if (event != nullptr) {
      last.uid = Text(icalcomponent_get_uid(event));
      last.summary = Text(icalcomponent_get_summary(event));
      last.description = Text(icalcomponent_get_description(event));
      last.location = Text(icalcomponent_get_location(event));
      last.start = icalcomponent_get_dtstart(event);
      icalproperty* rule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
      last.rrule = rule != nullptr ? Text(icalproperty_get_value_as_string(rule)) : "";
      last.alarms = icalcomponent_count_components(event, ICAL_VALARM_COMPONENT);
      ++events;
    }
    icalcomponent_free(calendar);
  }
  xmlFreeDoc(doc);
  return events;
}

// The contacts answer as far as libxml2 reads it: href, ETag and
// address-data of every response. The number of responses read.
int PeerReadContacts(const char* body, size_t length, std::string& lastData) {
  xmlDocPtr doc = xmlReadMemory(body, static_cast<int>(length), "contacts.xml", nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
  if (doc == nullptr) return -1;
  int contacts = 0;
  std::string href, etag;
  for (const xmlNode* r = xmlDocGetRootElement(doc)->children; r != nullptr; r = r->next) {
    if (r->type != XML_ELEMENT_NODE) continue;
    href = Content(Child(r, "href"));
    const xmlNode* prop = Child(Child(r, "propstat"), "prop");
    etag = Content(Child(prop, "getetag"));
    lastData = Content(Child(prop, "address-data"));
    if (!lastData.empty()) ++contacts;
  }
  xmlFreeDoc(doc);
  return contacts;
}

size_t Append(char* data, size_t size, size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

// ---- The rows ---------------------------------------------------------------------------

// The peer's side of a REPORT: libcurl sending query to url and keeping
// the answer in body.
struct CurlReport {
  CURL* curl = curl_easy_init();
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/xml; charset=\"utf-8\"");
  std::string body;
  CurlReport(const std::string& url, const char* query) {
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "REPORT");
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, query);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  }
  ~CurlReport() {
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
  }
  bool Perform() {
    body.clear();
    return curl_easy_perform(curl) == CURLE_OK;
  }
};

// Ours and the peer in turns, the bytes of the answer counted per round.
void Interleave(benchmark::State& state, size_t bytes, const std::function<bool()>& ours,
                const std::function<bool()>& peer) {
  for (auto _ : state) {
    if (!velquor::bench::RunInterleaved(state, kRounds, ours, peer)) break;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kRounds * static_cast<int64_t>(bytes));
}

// One kind of report: the component's exported functions and method, the
// path nginx answers it on with answer, the query libcurl sends, the
// number of details events the answer raises and the peer's reader of a
// body (the number it read).
struct Kind {
  decltype(&Velquor_CalDAV_Create) create;
  decltype(&Velquor_CalDAV_Do) call;
  decltype(&Velquor_CalDAV_Destroy) destroy;
  decltype(&Velquor_CalDAV_GetLastError) lastError;
  int method;
  VelquorSink sink;
  const char* path;
  const std::string& (*answer)();
  const char* query;
  int count;
  int (*peerRead)(const char* body, size_t length);
};

// The report through the exported functions against libcurl and the peer's
// reader.
void ReportRow(benchmark::State& state, const Kind& kind) {
  Server& server = TheServer();
  if (server.port == 0) return state.SkipWithError("nginx did not start");
  std::string url = server.Url(kind.path);
  void* handle = kind.create(kind.sink, nullptr, 0);
  CurlReport curl(url, kind.query);
  auto ours = [&] {
    g_details = 0;
    void* args[2] = {url.data(), nullptr};
    int lens[2] = {0, 0};
    if (kind.call(handle, kind.method, 1, args, lens, nullptr) != 0) {
      state.SkipWithError(kind.lastError(handle));
      return false;
    }
    if (g_details != kind.count) {
      state.SkipWithError("details events were lost");
      return false;
    }
    return true;
  };
  auto peer = [&] {
    if (!curl.Perform()) {
      state.SkipWithError("curl failed");
      return false;
    }
    if (kind.peerRead(curl.body.data(), curl.body.size()) != kind.count) {
      state.SkipWithError("the peer read fewer objects");
      return false;
    }
    return true;
  };
  Interleave(state, kind.answer().size(), ours, peer);
  kind.destroy(handle);
}

// The answer already received: the engine's reader, whose last object
// lastFound checks, against the peer's reader.
template <class Engine>
void ParseRow(benchmark::State& state, const Kind& kind, bool (*lastFound)(const Engine&)) {
  const std::string& doc = kind.answer();
  Engine engine;
  const std::string url = std::string("http://127.0.0.1") + kind.path;
  auto ours = [&] {
    if (engine.TransferredData.Assign(doc.data(), static_cast<int>(doc.size())) != 0 ||
        engine.ParseReportResponse(url.c_str()) != 0) {
      state.SkipWithError(engine.lastErrorText.CStr());
      return false;
    }
    if (!lastFound(engine)) {
      state.SkipWithError("the last object is not in the members");
      return false;
    }
    return true;
  };
  auto peer = [&] {
    if (kind.peerRead(doc.data(), doc.size()) != kind.count) {
      state.SkipWithError("the peer read fewer objects");
      return false;
    }
    return true;
  };
  Interleave(state, doc.size(), ours, peer);
}

int PeerReadEvents(const char* body, size_t length) {
  PeerEvent last;
  const int n = PeerRead(body, length, last);
  return last.uid == "event-04999@example.org" ? n : -1;
}

int PeerReadContactsOnly(const char* body, size_t length) {
  std::string lastData;
  return PeerReadContacts(body, length, lastData);
}

const Kind kEventKind = {
    &Velquor_CalDAV_Create, &Velquor_CalDAV_Do, &Velquor_CalDAV_Destroy, &Velquor_CalDAV_GetLastError,
    VELQUOR_CALDAV_METHOD_GETCALENDARREPORT, Sink, "/alice/cal/", Answer,
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<C:calendar-query xmlns:D=\"DAV:\" "
    "xmlns:C=\"urn:ietf:params:xml:ns:caldav\">\r\n<D:prop>\r\n<D:getetag/>\r\n<C:calendar-data/>\r\n</D:prop>\r\n"
    "<C:filter>\r\n<C:comp-filter name=\"VCALENDAR\">\r\n<C:comp-filter name=\"VEVENT\">\r\n</C:comp-filter>\r\n"
    "</C:comp-filter>\r\n</C:filter>\r\n</C:calendar-query>\r\n",
    kEvents, PeerReadEvents};

const Kind kContactKind = {
    &Velquor_CardDAV_Create, &Velquor_CardDAV_Do, &Velquor_CardDAV_Destroy, &Velquor_CardDAV_GetLastError,
    VELQUOR_CARDDAV_METHOD_GETADDRESSBOOKREPORT, ContactSink, "/alice/book/", ContactsAnswer,
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<CR:addressbook-query xmlns:D=\"DAV:\" "
    "xmlns:CR=\"urn:ietf:params:xml:ns:carddav\">\r\n<D:prop>\r\n<D:getetag/>\r\n<CR:address-data/>\r\n"
    "</D:prop>\r\n<CR:filter>\r\n</CR:filter>\r\n</CR:addressbook-query>\r\n",
    kContacts, PeerReadContactsOnly};

void Report(benchmark::State& state) { ReportRow(state, kEventKind); }

void Parse(benchmark::State& state) {
  ParseRow<velquor::CalDavClientEngine>(state, kEventKind, [](const velquor::CalDavClientEngine& e) {
    return std::strcmp(e.UID.CStr(), "event-04999@example.org") == 0;
  });
}

void CardReport(benchmark::State& state) { ReportRow(state, kContactKind); }

void CardParse(benchmark::State& state) {
  ParseRow<velquor::CardDavClientEngine>(state, kContactKind, [](const velquor::CardDavClientEngine& e) {
    return std::strstr(e.URL.CStr(), "contact-04999.vcf") != nullptr;
  });
}

}  // namespace

BENCHMARK(Report)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(Parse)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(CardReport)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(CardParse)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv) {
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& reporter) {
    reporter.ForEachPaired([](const std::string& name, const velquor::bench::Ratio& ratio) {
      const bool card = name.rfind("Card", 0) == 0;
      const bool component = name.rfind(card ? "CardReport" : "Report", 0) == 0;
      const char* label = card ? (component ? "5,000-contact addressbook-query answer (component)"
                                            : "5,000-contact answer, inner reader")
                               : (component ? "5,000-event calendar-query answer (component)"
                                            : "5,000-event answer, inner reader");
      velquor::bench::PrintRatio(50, label, ratio, card ? "libcurl + libxml2 (no vCard reader)"
                                                        : "libcurl + libxml2 + libical");
    });
  });
}

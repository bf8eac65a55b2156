// Fetches of one contact and one event from nginx on 127.0.0.1 (started here,
// in a scratch folder, serving a vCard and an iCalendar file): 200 fetches
// per round, each from a fresh VelquorCardDAV (getContact:, the vCard read
// into the contact) or VelquorCalDAV (getEvent:, the calendar read into the
// event) with its defaults, in run-loop mode as the classes make it, and the
// same from a fresh handle of the exported C interface, each against
// libcurl's easy interface fetching the same file from a fresh easy handle
// and keeping the body. Rounds interleaved; prints ours/libcurl for each.
#include <curl/curl.h>

#include <fstream>
#include <string>

#include "bench_ratio.h"
#include "curl_fetches.h"
#include "nginx_server.h"
#include "velquor.h"

extern "C" {
int ObjcCardDavGet(const char* url, char* error, int errorSize);
int ObjcCalDavGet(const char* url, char* error, int errorSize);
}

namespace {

constexpr int kFetches = 200;
constexpr int kRounds = 5;

constexpr char kContact[] =
    "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:alice-1\r\nFN:Alice Liddell\r\nN:Liddell;Alice;;;\r\n"
    "TEL;TYPE=cell:+44 20 7946 0000\r\nEMAIL;TYPE=work:alice@example.org\r\nADR;TYPE=home:;;1 Rabbit Hole;"
    "Oxford;;OX1;UK\r\nNOTE:Down the rabbit hole\\; then strange things\r\nEND:VCARD\r\n";
constexpr char kEvent[] =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:VEVENT\r\nUID:plan-1@example.org\r\n"
    "DTSTAMP:20270101T000000Z\r\nDTSTART:20270105T090000Z\r\nDTEND:20270105T100000Z\r\nSUMMARY:Planning\r\n"
    "DESCRIPTION:numbers and tea\r\nLOCATION:Room 4\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\n"
    "DESCRIPTION:Soon\r\nEND:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

struct Server {
  velquor::bench::NginxServer nginx{"vqobjcdav"};
  int port = 0;
  Server() {
    std::ofstream(nginx.Root() + "/alice.vcf", std::ios::binary) << kContact;
    std::ofstream(nginx.Root() + "/plan.ics", std::ios::binary) << kEvent;
    if (nginx.Start("    listen 127.0.0.1:@PORT0@;\n", 1)) port = nginx.ports[0];
  }
  std::string Url(const char* file) const { return "http://127.0.0.1:" + std::to_string(port) + "/" + file; }
};

Server& TheServer() {
  static Server server;
  return server;
}

bool Curl(const std::string& url) {
  return velquor::bench::CurlFetches(url, kFetches, [](const std::string& body) { return body.find("BEGIN:") == 0; });
}

// The exported interface on a fresh handle per fetch, no sink.
bool CCardDav(const std::string& url, std::string& error) {
  for (int i = 0; i < kFetches; ++i) {
    void* o = Velquor_CardDAV_Create(nullptr, nullptr, 0);
    void* argv[2] = {const_cast<char*>(url.c_str()), nullptr};
    int lens[2] = {0, 0};
    bool ok = Velquor_CardDAV_Do(o, VELQUOR_CARDDAV_METHOD_GETCONTACT, 1, argv, lens, nullptr) == 0;
    ok = ok && std::string(static_cast<const char*>(
                   Velquor_CardDAV_Get(o, VELQUOR_CARDDAV_PROP_FORMATTEDNAME, 0, nullptr, nullptr))) == "Alice Liddell";
    if (!ok) error = Velquor_CardDAV_GetLastError(o);
    Velquor_CardDAV_Destroy(o);
    if (!ok) return false;
  }
  return true;
}

bool CCalDav(const std::string& url, std::string& error) {
  for (int i = 0; i < kFetches; ++i) {
    void* o = Velquor_CalDAV_Create(nullptr, nullptr, 0);
    void* argv[2] = {const_cast<char*>(url.c_str()), nullptr};
    int lens[2] = {0, 0};
    bool ok = Velquor_CalDAV_Do(o, VELQUOR_CALDAV_METHOD_GETEVENT, 1, argv, lens, nullptr) == 0;
    ok = ok && std::string(static_cast<const char*>(
                   Velquor_CalDAV_Get(o, VELQUOR_CALDAV_PROP_SUMMARY, 0, nullptr, nullptr))) == "Planning";
    if (!ok) error = Velquor_CalDAV_GetLastError(o);
    Velquor_CalDAV_Destroy(o);
    if (!ok) return false;
  }
  return true;
}

// card: the contact (else the event); objc: the class (else the C interface).
void Fetch(benchmark::State& state, bool card, bool objc) {
  Server& server = TheServer();
  if (server.port == 0) return state.SkipWithError("nginx did not start");
  const std::string url = server.Url(card ? "alice.vcf" : "plan.ics");
  char error[256] = "";
  std::string cError;
  for (auto _ : state) {
    const bool ran = velquor::bench::RunInterleaved(
        state, kRounds,
        [&] {
          if (!objc) return card ? CCardDav(url, cError) : CCalDav(url, cError);
          for (int i = 0; i < kFetches; ++i) {
            const int rc = card ? ObjcCardDavGet(url.c_str(), error, sizeof error)
                                : ObjcCalDavGet(url.c_str(), error, sizeof error);
            if (rc != 0) return false;
          }
          return true;
        },
        [&] { return Curl(url); });
    if (!ran) return state.SkipWithError(objc ? error : cError.c_str());
  }
  state.SetItemsProcessed(state.iterations() * kRounds * kFetches);
}

void ObjcCardDav200Contacts(benchmark::State& state) { Fetch(state, true, true); }
void CInterfaceCardDav200Contacts(benchmark::State& state) { Fetch(state, true, false); }
void ObjcCalDav200Events(benchmark::State& state) { Fetch(state, false, true); }
void CInterfaceCalDav200Events(benchmark::State& state) { Fetch(state, false, false); }

BENCHMARK(ObjcCardDav200Contacts)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(CInterfaceCardDav200Contacts)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(ObjcCalDav200Events)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(CInterfaceCalDav200Events)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  return velquor::bench::RunAndPrintRatios(argc, argv, [](const velquor::bench::RatioReporter& r) {
    r.ForEachPaired([](const std::string& name, const velquor::bench::Ratio& ratio) { velquor::bench::PrintRatio(28, name, ratio, "libcurl"); });
  });
}

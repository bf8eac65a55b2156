// A host that calls the DAV components back from their events: a listing
// (WebDAV) or a report (CardDAV, CalDAV) runs against a scripted server, and
// at the first event of each kind it raises the handler calls one of the
// component's methods that start a request or an import. That call is
// refused with 143 before it changes anything: the outer call ends with the
// result, the events of its objects and the members it ends with of a run
// without the nested call, and the server never sees a request of the
// nested one. Each case is a handle of its own through the exported
// functions (the sanitized build runs the same cases).
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "velquor/web/caldav.h"
#include "velquor/web/carddav.h"
#include "velquor/web/webdav.h"
#include "web/component_host.h"
#include "web/dav/dav_scripted_answer.h"

namespace velquor {
namespace {

using peer_test::ComponentFunctions;

// A method called from an event: its number and arguments, "{url}" in a
// text standing for a URL of the server and "#n" for the integer n.
struct NestedCall {
  int method;
  const char* name;
  std::vector<std::string> arguments;
};

// The kinds of objects the outer call reads.
enum class Objects { kResources, kContacts, kEvents };

// What one component is driven with.
struct Component {
  const char* name;
  ComponentFunctions functions;
  Objects objects;
  int outerMethod;           // the listing or report
  int detailsEvent;          // DirList, ContactDetails, EventDetails
  int detailsArguments;      // its leading text arguments, recorded
  int followRedirects;       // the FollowRedirects property
  std::vector<int> members;  // text properties read after the call
  int countProperty;         // ResourceCount, or 0
  std::vector<NestedCall> nested;
};

const std::string kVCard = "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:n-1\r\nFN:Nested\r\nEND:VCARD\r\n";
const std::string kICal =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//n//n//EN\r\nBEGIN:VEVENT\r\nUID:n-1\r\nDTSTAMP:20270101T000000Z\r\n"
    "DTSTART:20270105T090000Z\r\nSUMMARY:Nested\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

const Component kWebDav = {
    "WebDAV", VELQUOR_COMPONENT_FUNCTIONS(WebDAV, VELQUOR_WEBDAV_METHOD_CONFIG), Objects::kResources,
    VELQUOR_WEBDAV_METHOD_LISTDIRECTORY, VELQUOR_WEBDAV_EVENT_DIRLIST, 2, VELQUOR_WEBDAV_PROP_FOLLOWREDIRECTS,
    {VELQUOR_WEBDAV_PROP_STATUSLINE, VELQUOR_WEBDAV_PROP_NAMESPACEURI, VELQUOR_WEBDAV_PROP_RESOURCEURI},
    VELQUOR_WEBDAV_PROP_RESOURCECOUNT,
    {
        {VELQUOR_WEBDAV_METHOD_CHECKFILEEXISTS, "CheckFileExists", {"{url}/x"}},
        {VELQUOR_WEBDAV_METHOD_COPYRESOURCE, "CopyResource", {"{url}/x", "{url}/y"}},
        {VELQUOR_WEBDAV_METHOD_DELETERESOURCE, "DeleteResource", {"{url}/x"}},
        {VELQUOR_WEBDAV_METHOD_FINDPROPERTIES, "FindProperties", {"{url}/x"}},
        {VELQUOR_WEBDAV_METHOD_FINDPROPERTYNAMES, "FindPropertyNames", {"{url}/x"}},
        {VELQUOR_WEBDAV_METHOD_GETRESOURCE, "GetResource", {"{url}/x"}},
        {VELQUOR_WEBDAV_METHOD_LISTDIRECTORY, "ListDirectory", {"{url}/x/"}},
        {VELQUOR_WEBDAV_METHOD_LOCKRESOURCE, "LockResource", {"{url}/x"}},
        {VELQUOR_WEBDAV_METHOD_MAKEDIRECTORY, "MakeDirectory", {"{url}/x/"}},
        {VELQUOR_WEBDAV_METHOD_MOVERESOURCE, "MoveResource", {"{url}/x", "{url}/y"}},
        {VELQUOR_WEBDAV_METHOD_PATCHPROPERTIES, "PatchProperties", {"{url}/x"}},
        {VELQUOR_WEBDAV_METHOD_POSTTORESOURCE, "PostToResource", {"{url}/x"}},
        {VELQUOR_WEBDAV_METHOD_PUTRESOURCE, "PutResource", {"{url}/x"}},
        {VELQUOR_WEBDAV_METHOD_SENDCUSTOMREQUEST, "SendCustomRequest", {"REPORT", "{url}/x", "<a/>"}},
        {VELQUOR_WEBDAV_METHOD_UNLOCKRESOURCE, "UnLockResource", {"{url}/x"}},
    }};

const Component kCardDav = {
    "CardDAV", VELQUOR_COMPONENT_FUNCTIONS(CardDAV, VELQUOR_CARDDAV_METHOD_CONFIG), Objects::kContacts,
    VELQUOR_CARDDAV_METHOD_GETADDRESSBOOKREPORT, VELQUOR_CARDDAV_EVENT_CONTACTDETAILS, 4,
    VELQUOR_CARDDAV_PROP_FOLLOWREDIRECTS,
    {VELQUOR_CARDDAV_PROP_URL, VELQUOR_CARDDAV_PROP_ETAG, VELQUOR_CARDDAV_PROP_FORMATTEDNAME}, 0,
    {
        {VELQUOR_CARDDAV_METHOD_COPYCONTACT, "CopyContact", {"{url}/x.vcf", "{url}/y.vcf"}},
        {VELQUOR_CARDDAV_METHOD_CREATEADDRESSBOOK, "CreateAddressbook", {"{url}/x/", "X", "x"}},
        {VELQUOR_CARDDAV_METHOD_CREATECONTACT, "CreateContact", {"{url}/x.vcf"}},
        {VELQUOR_CARDDAV_METHOD_DELETEADDRESSBOOK, "DeleteAddressbook", {"{url}/x/"}},
        {VELQUOR_CARDDAV_METHOD_DELETECONTACT, "DeleteContact", {"{url}/x.vcf"}},
        {VELQUOR_CARDDAV_METHOD_GETADDRESSBOOKOPTIONS, "GetAddressbookOptions", {"{url}/x/"}},
        {VELQUOR_CARDDAV_METHOD_GETADDRESSBOOKREPORT, "GetAddressbookReport", {"{url}/x/"}},
        {VELQUOR_CARDDAV_METHOD_GETCONTACT, "GetContact", {"{url}/x.vcf"}},
        {VELQUOR_CARDDAV_METHOD_IMPORTVCF, "ImportVCF", {kVCard}},
        {VELQUOR_CARDDAV_METHOD_LISTADDRESSBOOKS, "ListAddressbooks", {"{url}/x/"}},
        {VELQUOR_CARDDAV_METHOD_MOVECONTACT, "MoveContact", {"{url}/x.vcf", "{url}/y.vcf"}},
        {VELQUOR_CARDDAV_METHOD_SENDCUSTOMREQUEST, "SendCustomRequest", {"REPORT", "{url}/x/", "<a/>"}},
        {VELQUOR_CARDDAV_METHOD_UPDATEADDRESSBOOK, "UpdateAddressbook", {"{url}/x/", "#0"}},
        {VELQUOR_CARDDAV_METHOD_UPDATECONTACT, "UpdateContact", {"{url}/x.vcf"}},
    }};

const Component kCalDav = {
    "CalDAV", VELQUOR_COMPONENT_FUNCTIONS(CalDAV, VELQUOR_CALDAV_METHOD_CONFIG), Objects::kEvents,
    VELQUOR_CALDAV_METHOD_GETCALENDARREPORT, VELQUOR_CALDAV_EVENT_EVENTDETAILS, 4, VELQUOR_CALDAV_PROP_FOLLOWREDIRECTS,
    {VELQUOR_CALDAV_PROP_URL, VELQUOR_CALDAV_PROP_ETAG, VELQUOR_CALDAV_PROP_SUMMARY}, 0,
    {
        {VELQUOR_CALDAV_METHOD_CONFIG, "Config ListCalendars", {"ListCalendars={url}/x/"}},
        {VELQUOR_CALDAV_METHOD_COPYEVENT, "CopyEvent", {"{url}/x.ics", "{url}/y.ics"}},
        {VELQUOR_CALDAV_METHOD_CREATECALENDAR, "CreateCalendar", {"{url}/x/", "X", "x"}},
        {VELQUOR_CALDAV_METHOD_CREATEEVENT, "CreateEvent", {"{url}/x.ics"}},
        {VELQUOR_CALDAV_METHOD_DELETECALENDAR, "DeleteCalendar", {"{url}/x/"}},
        {VELQUOR_CALDAV_METHOD_DELETEEVENT, "DeleteEvent", {"{url}/x.ics"}},
        {VELQUOR_CALDAV_METHOD_GETCALENDAROPTIONS, "GetCalendarOptions", {"{url}/x/"}},
        {VELQUOR_CALDAV_METHOD_GETCALENDARREPORT, "GetCalendarReport", {"{url}/x/"}},
        {VELQUOR_CALDAV_METHOD_GETEVENT, "GetEvent", {"{url}/x.ics"}},
        {VELQUOR_CALDAV_METHOD_GETFREEBUSYREPORT, "GetFreeBusyReport", {"{url}/x/"}},
        {VELQUOR_CALDAV_METHOD_IMPORTICS, "ImportICS", {kICal}},
        {VELQUOR_CALDAV_METHOD_LISTCALENDARS, "ListCalendars", {"{url}/x/"}},
        {VELQUOR_CALDAV_METHOD_LOCKCALENDAR, "LockCalendar", {"{url}/x/"}},
        {VELQUOR_CALDAV_METHOD_MOVEEVENT, "MoveEvent", {"{url}/x.ics", "{url}/y.ics"}},
        {VELQUOR_CALDAV_METHOD_SENDCUSTOMREQUEST, "SendCustomRequest", {"REPORT", "{url}/x/", "<a/>"}},
        {VELQUOR_CALDAV_METHOD_UNLOCKCALENDAR, "UnLockCalendar", {"{url}/x/"}},
        {VELQUOR_CALDAV_METHOD_UPDATECALENDAR, "UpdateCalendar", {"{url}/x/", "#0"}},
        {VELQUOR_CALDAV_METHOD_UPDATEEVENT, "UpdateEvent", {"{url}/x.ics"}},
    }};

// Three objects of the component's kind.
std::string Multistatus(Objects objects) {
  std::string body = "<?xml version=\"1.0\" encoding=\"utf-8\"?><D:multistatus xmlns:D=\"DAV:\" "
                     "xmlns:C=\"urn:ietf:params:xml:ns:carddav\" xmlns:K=\"urn:ietf:params:xml:ns:caldav\">";
  for (int i = 1; i <= 3; ++i) {
    const std::string n = std::to_string(i);
    std::string prop;
    switch (objects) {
      case Objects::kResources:
        prop = "<D:displayname>File " + n + "</D:displayname><D:getcontentlength>" + n + "0</D:getcontentlength>";
        break;
      case Objects::kContacts:
        prop = "<D:getetag>\"c" + n + "\"</D:getetag><C:address-data>BEGIN:VCARD\r\nVERSION:4.0\r\nUID:c-" + n +
               "\r\nFN:Person " + n + "\r\nEND:VCARD\r\n</C:address-data>";
        break;
      case Objects::kEvents:
        prop = "<D:getetag>\"e" + n + "\"</D:getetag><K:calendar-data>BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
               "PRODID:-//x//y//EN\r\nBEGIN:VEVENT\r\nUID:e-" + n + "\r\nDTSTAMP:20270101T000000Z\r\n"
               "DTSTART:20270105T090000Z\r\nSUMMARY:Event " + n + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n</K:calendar-data>";
        break;
    }
    body += "<D:response><D:href>/c/o" + n + "</D:href><D:propstat><D:prop>" + prop +
            "</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>";
  }
  return body + "</D:multistatus>";
}

// Answers every request, one per connection, until none comes for 10 s:
// /r/ with a redirect to /c/ (Redirect is raised), /c/ with the objects
// (chunked, with a cookie: SetCookie), /e/ with an answer that raises
// Error: a multistatus that does not parse, or for a report an empty body
// (701). Each request line is logged.
std::string Server(Objects objects) {
  const std::string error = objects == Objects::kResources
                                ? "<D:multistatus xmlns:D=\"DAV:\"><D:response></D:nope></D:multistatus>"
                                : "";
  return kReadRequestFunction + "answers = {b'/c/': " + testing::PrintToString(Multistatus(objects)) + ".encode(), b'/e/': " +
         testing::PrintToString(error) + ".encode()}\n"
         "def chunk(b):\n"
         "    return b'%x\\r\\n' % len(b) + b + b'\\r\\n'\n"
         "first = True\n"
         "while True:\n"
         "    if not first:\n"
         "        c, _ = s.accept()\n"
         "        c.settimeout(10)\n"
         "        pending[0] = b''\n"
         "    first = False\n"
         "    head, data = read_request()\n"
         "    if head:\n"
         "        log(head[0])\n"
         "        path = head[0].split(b' ')[1]\n"
         "        if path == b'/r/':\n"
         "            c.sendall(b'HTTP/1.1 307 Temporary Redirect\\r\\nLocation: /c/\\r\\nContent-Length: 0\\r\\n'\n"
         "                      b'Connection: close\\r\\n\\r\\n')\n"
         "        else:\n"
         "            body = answers.get(path, b'')\n"
         "            half = len(body) // 2\n"
         "            framed = chunk(body[:half]) + chunk(body[half:]) + b'0\\r\\n\\r\\n' if body else b''\n"
         "            c.sendall(b'HTTP/1.1 207 Multi-Status\\r\\nContent-Type: text/xml\\r\\nSet-Cookie: s=1; Path=/\\r\\n' +\n"
         "                      (b'Transfer-Encoding: chunked' if body else b'Content-Length: 0') +\n"
         "                      b'\\r\\nConnection: close\\r\\n\\r\\n' + framed)\n"
         "    c.close()\n";
}

// What an outer call ended with.
struct Outcome {
  int rc = -1;
  int code = -1;
  std::vector<std::string> details;  // the objects' events, their leading texts
  std::vector<std::string> members;
  int64_t count = 0;
  bool operator==(const Outcome&) const = default;
};

std::string Show(const Outcome& o) {
  std::string text = "rc " + std::to_string(o.rc) + " code " + std::to_string(o.code) + " count " +
                     std::to_string(o.count) + "\n";
  for (const std::string& d : o.details) text += "  " + d + "\n";
  for (const std::string& m : o.members) text += "  member " + m + "\n";
  return text;
}

// One handle making the outer call to url, with the nested call (when
// given) at the first event nestAt.
class OuterCall {
 public:
  OuterCall(const Component& c, std::string base, int nestAt, const NestedCall* nested)
      : c_(c), base_(std::move(base)), nestAt_(nestAt), nested_(nested),
        host_(c.functions, &OuterCall::Sink, this) {}

  Outcome Call(const std::string& path) {
    host_.SetInt(c_.followRedirects, 1);
    host_.Config("LogLevel=3");
    Outcome o;
    o.rc = host_.Do(c_.outerMethod, {base_ + path});
    o.code = host_.Code();
    o.details = details_;
    for (int member : c_.members) o.members.push_back(host_.Text(member));
    if (c_.countProperty != 0) o.count = host_.Int(c_.countProperty);
    return o;
  }
  const std::set<int>& Seen() const { return seen_; }
  int NestedCalls() const { return nestedCalls_; }
  int NestedResult() const { return nestedRc_; }

 private:
  static int Sink(void* context, int id, int, void** argv, int*) {
    OuterCall& r = *static_cast<OuterCall*>(context);
    r.seen_.insert(id);
    if (id == r.c_.detailsEvent) {
      std::string d;
      for (int i = 0; i < r.c_.detailsArguments; ++i) d += std::string(static_cast<const char*>(argv[i])) + "|";
      r.details_.push_back(d);
    }
    if (id == r.nestAt_ && r.nestedCalls_ == 0) {
      ++r.nestedCalls_;
      r.nestedRc_ = r.CallNested();
    }
    return 0;
  }
  int CallNested() {
    std::vector<std::string> texts;
    for (std::string a : nested_->arguments) {
      for (size_t at; (at = a.find("{url}")) != std::string::npos;) a.replace(at, 5, base_);
      texts.push_back(a);
    }
    std::vector<void*> args;
    for (std::string& t : texts) {
      args.push_back(t[0] == '#' ? reinterpret_cast<void*>(static_cast<intptr_t>(std::stoi(t.substr(1)))) : t.data());
    }
    args.push_back(nullptr);
    std::vector<int> lens(args.size());
    return c_.functions.doMethod(host_.handle, nested_->method, static_cast<int>(texts.size()), args.data(),
                                 lens.data(), nullptr);
  }

  const Component& c_;
  std::string base_;
  int nestAt_;
  const NestedCall* nested_;
  std::vector<std::string> details_;
  std::set<int> seen_;
  int nestedCalls_ = 0;
  int nestedRc_ = -2;
  peer_test::ComponentHost host_;
};

class DavNestedCalls : public ::testing::TestWithParam<const Component*> {};

// For each answer (the objects after a redirect; one that raises Error),
// every kind of event the outer call raises, and every method that starts
// an action: the nested call is refused with 143 and the outer call ends
// as without it; no request of a nested call reaches the server.
TEST_P(DavNestedCalls, ARefusedCallLeavesTheRunningOneWhole) {
  const Component& c = *GetParam();
  peer_test::PeerFolder folder;
  REQUIRE_PEER_FOLDER(folder);
  peer_test::ScriptedPeer peer(folder, Server(c.objects));
  REQUIRE_PEER(peer);
  const std::string base = "http://127.0.0.1:" + std::to_string(peer.port());
  int requests = 0;  // the outer calls': two after the redirect, else one
  int cases = 0;
  for (const char* path : {"/r/", "/e/"}) {
    SCOPED_TRACE(path);
    OuterCall plain(c, base, 0, nullptr);
    const Outcome expected = plain.Call(path);
    const int each = std::string(path) == "/r/" ? 2 : 1;
    requests += each;
    if (std::string(path) == "/r/") {
      ASSERT_EQ(expected.rc, 0) << Show(expected);
      ASSERT_EQ(expected.details.size(), 3u) << Show(expected);
    } else {
      ASSERT_TRUE(plain.Seen().count(c.objects == Objects::kResources ? VELQUOR_WEBDAV_EVENT_ERROR
                                     : c.objects == Objects::kContacts ? VELQUOR_CARDDAV_EVENT_ERROR
                                                                        : VELQUOR_CALDAV_EVENT_ERROR))
          << Show(expected);
    }
    for (int event : plain.Seen()) {
      for (const NestedCall& nested : c.nested) {
        SCOPED_TRACE(std::string(nested.name) + " from event " + std::to_string(event));
        OuterCall run(c, base, event, &nested);
        const Outcome outcome = run.Call(path);
        requests += each;
        ++cases;
        EXPECT_EQ(run.NestedCalls(), 1);
        EXPECT_EQ(run.NestedResult(), VELQUOR_WEBDAV_ERR_BUSY);
        EXPECT_EQ(outcome, expected) << "got\n" << Show(outcome) << "expected\n" << Show(expected);
      }
    }
  }
  const std::string log = peer.LogSoFar();
  int logged = 0;
  for (size_t at = 0; (at = log.find(" HTTP/1.1", at)) != std::string::npos; ++at) ++logged;
  EXPECT_EQ(logged, requests) << log;
  EXPECT_EQ(log.find("/x"), std::string::npos) << log;
  std::printf("[ nested   ] %s: %d cases\n", c.name, cases);
}

INSTANTIATE_TEST_SUITE_P(Components, DavNestedCalls, ::testing::Values(&kWebDav, &kCardDav, &kCalDav),
                         [](const auto& info) { return std::string(info.param->name); });

}  // namespace
}  // namespace velquor

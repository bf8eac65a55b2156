// The calendar-query and free-busy-query bodies of the CalDAV engine for
// each filter setting, and the errors that stop a report before anything is
// sent.
#include <gtest/gtest.h>

#include <string>

#include "web/dav/caldav_client_engine.h"

namespace velquor {
namespace {

constexpr const char* kHead =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<C:calendar-query xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">\r\n";

std::string Body(CalDavClientEngine& engine) {
  ByteString out("stale");
  EXPECT_EQ(engine.BuildReportBody(out), 0) << engine.lastErrorText.CStr();
  return out.CStr();
}

TEST(CalDavReportBody, DefaultsAskForEtagAndDataOfEvents) {
  CalDavClientEngine engine;
  EXPECT_EQ(Body(engine), std::string(kHead) +
                              "<D:prop>\r\n<D:getetag/>\r\n<C:calendar-data/>\r\n</D:prop>\r\n<C:filter>\r\n"
                              "<C:comp-filter name=\"VCALENDAR\">\r\n<C:comp-filter name=\"VEVENT\">\r\n"
                              "</C:comp-filter>\r\n</C:comp-filter>\r\n</C:filter>\r\n</C:calendar-query>\r\n");
}

TEST(CalDavReportBody, FilterSettings) {
  struct Case {
    const char* what;
    void (*set)(CalDavClientEngine&);
    const char* filter;  // from <C:filter> on, without the closing query tag
    const char* prop;    // the <D:prop> block
  };
  static const char* kEtagAndData = "<D:prop>\r\n<D:getetag/>\r\n<C:calendar-data/>\r\n</D:prop>\r\n";
  static const Case kCases[] = {
      {"any component", [](CalDavClientEngine& e) { e.ReportFilter.EventType = 4; },
       "<C:filter>\r\n<C:comp-filter name=\"VCALENDAR\">\r\n</C:comp-filter>\r\n</C:filter>\r\n", kEtagAndData},
      {"etag only",
       [](CalDavClientEngine& e) {
         e.ReportFilter.ReturnCalendarData = 0;
         e.ReportFilter.EventType = 1;
       },
       "<C:filter>\r\n<C:comp-filter name=\"VCALENDAR\">\r\n<C:comp-filter name=\"VTODO\">\r\n</C:comp-filter>\r\n"
       "</C:comp-filter>\r\n</C:filter>\r\n",
       "<D:prop>\r\n<D:getetag/>\r\n</D:prop>\r\n"},
      {"free/busy with a start",
       [](CalDavClientEngine& e) {
         e.ReportFilter.EventType = 3;
         e.ReportFilter.StartDate.Assign("20270101T000000Z");
       },
       "<C:filter>\r\n<C:comp-filter name=\"VCALENDAR\">\r\n<C:comp-filter name=\"VFREEBUSY\">\r\n"
       "<C:time-range start=\"20270101T000000Z\"/>\r\n</C:comp-filter>\r\n</C:comp-filter>\r\n</C:filter>\r\n",
       "<D:prop>\r\n<C:calendar-data>\r\n<C:limit-freebusy-set start=\"20270101T000000Z\"/>\r\n"
       "</C:calendar-data>\r\n</D:prop>\r\n"},
      {"expanded recurrences from a start",
       [](CalDavClientEngine& e) {
         e.ExpandRecurringEvents = 1;
         e.ReportFilter.RecurStart.Assign("20270101T000000Z");
       },
       "<C:filter>\r\n<C:comp-filter name=\"VCALENDAR\">\r\n<C:comp-filter name=\"VEVENT\">\r\n</C:comp-filter>\r\n"
       "</C:comp-filter>\r\n</C:filter>\r\n",
       "<D:prop>\r\n<C:calendar-data>\r\n<C:expand start=\"20270101T000000Z\"/>\r\n</C:calendar-data>\r\n"
       "</D:prop>\r\n"},
      {"limited recurrence set",
       [](CalDavClientEngine& e) {
         e.ReportFilter.RecurStart.Assign("20270101T000000Z");
         e.ReportFilter.RecurEnd.Assign("20270201T000000Z");
       },
       "<C:filter>\r\n<C:comp-filter name=\"VCALENDAR\">\r\n<C:comp-filter name=\"VEVENT\">\r\n</C:comp-filter>\r\n"
       "</C:comp-filter>\r\n</C:filter>\r\n",
       "<D:prop>\r\n<C:calendar-data>\r\n"
       "<C:limit-recurrence-set start=\"20270101T000000Z\" end=\"20270201T000000Z\"/>\r\n</C:calendar-data>\r\n"
       "</D:prop>\r\n"},
      {"end date alone, alarm end alone",
       [](CalDavClientEngine& e) {
         e.ReportFilter.EndDate.Assign("20270301T000000Z");
         e.ReportFilter.AlarmEnd.Assign("20270201T000000Z");
       },
       "<C:filter>\r\n<C:comp-filter name=\"VCALENDAR\">\r\n<C:comp-filter name=\"VEVENT\">\r\n"
       "<C:time-range end=\"20270301T000000Z\"/>\r\n<C:comp-filter name=\"VALARM\">\r\n"
       "<C:time-range end=\"20270201T000000Z\"/>\r\n</C:comp-filter>\r\n</C:comp-filter>\r\n</C:comp-filter>\r\n"
       "</C:filter>\r\n",
       kEtagAndData},
      {"UID first, then the property pairs, then the custom filter",
       [](CalDavClientEngine& e) {
         e.ReportFilter.UID.Assign("a<b@example.org");
         e.ReportFilter.Property.Assign("SUMMARY=Lunch,LOCATION=Room 1, DESCRIPTION=a=b,\x01\x90STATUS,");
         e.ReportFilter.CustomFilter.Assign("<x:extra/>");
       },
       "<C:filter>\r\n<C:comp-filter name=\"VCALENDAR\">\r\n<C:comp-filter name=\"VEVENT\">\r\n"
       "<C:prop-filter name=\"UID\">\r\n<C:text-match>a&lt;b@example.org</C:text-match>\r\n</C:prop-filter>\r\n"
       "<C:prop-filter name=\"SUMMARY\" collation=\"i;ascii-octet\">\r\n<C:text-match>Lunch</C:text-match>\r\n"
       "</C:prop-filter>\r\n"
       "<C:prop-filter name=\"LOCATION\" collation=\"i;ascii-octet\">\r\n<C:text-match>Room 1</C:text-match>\r\n"
       "</C:prop-filter>\r\n"
       "<C:prop-filter name=\" DESCRIPTION\" collation=\"i;ascii-octet\">\r\n<C:text-match>a=b</C:text-match>\r\n"
       "</C:prop-filter>\r\n"
       "<C:prop-filter name=\"STATUS\"/>\r\n"
       "</C:comp-filter>\r\n</C:comp-filter>\r\n</C:filter>\r\n<x:extra/>",
       kEtagAndData},
      {"a date cannot close its attribute",
       [](CalDavClientEngine& e) { e.ReportFilter.StartDate.Assign("2027\"/><C:x a=\""); },
       "<C:filter>\r\n<C:comp-filter name=\"VCALENDAR\">\r\n<C:comp-filter name=\"VEVENT\">\r\n"
       "<C:time-range start=\"2027&quot;/&gt;&lt;C:x a=&quot;\"/>\r\n</C:comp-filter>\r\n</C:comp-filter>\r\n"
       "</C:filter>\r\n",
       kEtagAndData},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    CalDavClientEngine engine;
    c.set(engine);
    EXPECT_EQ(Body(engine), std::string(kHead) + c.prop + c.filter + "</C:calendar-query>\r\n");
  }
}

TEST(CalDavReportBody, PropertyListsKeptWhenPropertyIsEmpty) {
  CalDavClientEngine engine;
  engine.ReportFilter.Property.Assign("SUMMARY=x");
  Body(engine);
  engine.ReportFilter.Property.Clear();
  Body(engine);
  ASSERT_EQ(engine.ReportFilter.PropertyNames.Count(), 1);
  EXPECT_STREQ(engine.ReportFilter.PropertyValues.GetItem(0), "x");
}

TEST(CalDavReportBody, FreeBusyQuery) {
  CalDavClientEngine engine;
  engine.ReportFilter.StartDate.Assign("20270101T000000Z");
  ByteString out;
  ASSERT_EQ(engine.BuildFreeBusyQueryBody(out), 0);
  EXPECT_STREQ(out.CStr(),
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
               "<C:free-busy-query xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">\r\n"
               "<C:time-range start=\"20270101T000000Z\"/>\r\n</C:free-busy-query>\r\n");
}

// Both refusals come before any request: the URL names no server.
TEST(CalDavReportBody, RefusedBeforeSending) {
  CalDavClientEngine engine;
  engine.SetSummary("kept?");
  EXPECT_EQ(engine.GetFreeBusyReport("http://127.0.0.1:1/cal/"), 704);
  EXPECT_STREQ(engine.lastErrorText.CStr(), "You must set a ReportFilterStartDate before requesting a Free/Busy report.");
  EXPECT_TRUE(engine.Summary.IsEmpty());
  EXPECT_EQ(engine.FreeBusyList.Count(), 0);

  engine.ReportFilter.RecurStart.Assign("20270101T000000Z");
  engine.ReportFilter.ReturnCalendarData = 0;
  EXPECT_EQ(engine.GetCalendarReport("http://127.0.0.1:1/cal/"), 704);
  EXPECT_STREQ(engine.lastErrorText.CStr(),
               "The ReturnCalendarData property must be true when filtering by Recurrence dates.");
  EXPECT_TRUE(engine.SentHeaders.IsEmpty());
}

// Settings whose set and query forms differ: each row is a set (or
// nothing) followed by a query and its answer.
TEST(CalDavSettings, SetThenQuery) {
  struct Case {
    const char* set;  // nullptr: query the default
    const char* query;
    const char* answer;
  };
  static const Case kCases[] = {
      {nullptr, "Version", "2.0"},
      {nullptr, "ProductId", kCalDavProductId},
      {nullptr, "ExpandRecurringEvents", "0"},
      {"ExpandRecurringEvents=true", "ExpandRecurringEvents", "1"},
      {"ServerProductId=ignored", "ServerProductId", ""},
      {"AuthScheme=1", "AuthScheme", "1"},
      {"Depth=2", "Depth", "2"},
      {"AttendeeFormat=1", "attendeeformat", "1"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.query);
    CalDavClientEngine engine;
    const char* result = "";
    if (c.set != nullptr) {
      ASSERT_EQ(engine.Configure(c.set, result), 0) << engine.lastErrorText.CStr();
    }
    ASSERT_EQ(engine.Configure(c.query, result), 0) << engine.lastErrorText.CStr();
    EXPECT_STREQ(result, c.answer);
  }
}

}  // namespace
}  // namespace velquor

// The CalDAV component through its exported functions: the creation
// defaults, the property rules (ranges, read-only URL, index errors of the
// four lists and CheckIndex), export and import, the calendar built piece by
// piece through Config, the events reaching the sink from scripted answers
// (EventDetails, FreeBusy, Error, a failing handler), then calendars and
// events end to end against radicale and xandikos started by the test on
// loopback, and the WebDAV requests of events (COPY, MOVE, LOCK, UNLOCK)
// against apache2's mod_dav.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "net/client/scripted_peer.h"
#include "net/net_test_util.h"
#include "velquor/web/caldav.h"
#include "web/component_host.h"
#include "web/dav/dav_scripted_answer.h"
#include "web/dav/webdav_servers.h"

namespace velquor {
namespace {

using peer_test::PeerFolder;
using peer_test::PeerProcess;
using peer_test::ScriptedPeer;

// Exercises the CalDAV component by setting members, running methods and comparing the exported
// text, the error codes and the recorded events. Host supplies the sink: each event becomes one
// line of text in the order of arrival, and the tests filter those lines by kind. The early tests
// need no server, the scripted ones play back a fixed answer, and the last ones repeat the work
// against real servers and are skipped when those cannot start. Recorded events pile up in a Host
// until a test clears them, so a test that counts events clears the list before the call or starts
// from a new Host.
struct Host : peer_test::ComponentHost {
  std::vector<std::string> events;
  // The Summary member read inside each EventDetails handler.
  std::vector<std::string> summaries;
  int failEventDetails = 0;  // returned by the sink for EventDetails

  // The context is the Host that created the handle. Only EventDetails can return a failure; the
  // other events are answered with 0. The text helper needs a non-null argument, since it builds a
  // std::string from it directly.
  static int Sink(void* context, int id, int, void** argv, int*) {
    Host& h = *static_cast<Host*>(context);
    auto num = [&](int i) { return std::to_string(reinterpret_cast<intptr_t>(argv[i])); };
    auto text = [&](int i) { return std::string(static_cast<const char*>(argv[i])); };
    switch (id) {
      case VELQUOR_CALDAV_EVENT_EVENTDETAILS:
        // A calendar text is shortened to "data", so expected lines do not depend on how a server
        // formats it. Other text stays as it is: an event with no calendar data shows an empty
        // field, as in "url|HTTP/1.1 404 Not Found|||".
        h.events.push_back("EventDetails " + text(0) + "|" + text(1) + "|" + text(2) + "|" +
                           (text(3).find("BEGIN:VCALENDAR") != std::string::npos ? "data" : text(3)) + "|" + text(4));
        // Calls back into the component through the same handle while its method is still running.
        // This shows that the members already hold the event being reported, which a read after
        // the method could show for the last event alone.
        h.summaries.push_back(h.Text(VELQUOR_CALDAV_PROP_SUMMARY));
        return h.failEventDetails;
      case VELQUOR_CALDAV_EVENT_FREEBUSY: h.events.push_back("FreeBusy " + text(0) + "|" + text(1)); return 0;
      case VELQUOR_CALDAV_EVENT_ERROR: h.events.push_back("Error " + num(0) + " " + text(1)); return 0;
      default: return 0;
    }
  }
  Host() : ComponentHost(VELQUOR_COMPONENT_FUNCTIONS(CalDAV, VELQUOR_CALDAV_METHOD_CONFIG), &Host::Sink, this) {}

  std::string Export() { return Result(VELQUOR_CALDAV_METHOD_EXPORTICS, {}); }
  // Joins the lines of all kinds, so a comparison with it also proves that no other recorded event
  // arrived.
  std::string Joined() const {
    std::string all;
    for (const std::string& e : events) all += e + "\n";
    return all;
  }
  // The events of one kind, in order.
  std::vector<std::string> Of(const std::string& kind) const {
    std::vector<std::string> out;
    for (const std::string& e : events) {
      // The space belongs to the prefix, so one kind cannot match a longer name that begins the
      // same way. It is cut off with the kind: "Error 701 Calendar is empty." gives "701 Calendar
      // is empty.".
      if (e.rfind(kind + " ", 0) == 0) out.push_back(e.substr(kind.size() + 1));
    }
    return out;
  }
};

// The lines of an iCalendar text, each of which must end in CR LF.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  // "A\r\nB\r\n" gives "A" with at moved to 3, then "B" with at moved to 6, the size of the text.
  // If the last line has no CR LF, at stays at its start, the check below fails and that line is
  // missing from the result.
  for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) out.push_back(text.substr(at, end - at));
  EXPECT_EQ(at, text.size()) << "a line without CR LF: " << text.substr(at);
  return out;
}

// ---- A fresh handle -------------------------------------------------------------------

TEST(CalDavComponent, CreationDefaults) {
  Host h;
  const struct {
    int property;
    int64_t value;
  } kNumbers[] = {
      {VELQUOR_CALDAV_PROP_ALARMCOUNT, 0},         {VELQUOR_CALDAV_PROP_AUTHSCHEME, 0},
      {VELQUOR_CALDAV_PROP_CALENDARCOUNT, 0},      {VELQUOR_CALDAV_PROP_CUSTOMPROPERTYCOUNT, 0},
      {VELQUOR_CALDAV_PROP_EVENTTYPE, 0},          {VELQUOR_CALDAV_PROP_FOLLOWREDIRECTS, 0},
      {VELQUOR_CALDAV_PROP_FREEBUSYCOUNT, 0},      {VELQUOR_CALDAV_PROP_IDLE, 1},
      {VELQUOR_CALDAV_PROP_PRIORITY, 0},           {VELQUOR_CALDAV_PROP_PROXYPORT, 80},
      {VELQUOR_CALDAV_PROP_REPORTFILTEREVENTTYPE, 0}, {VELQUOR_CALDAV_PROP_REPORTFILTERRETURNCALENDARDATA, 1},
      {VELQUOR_CALDAV_PROP_SEQUENCE, 0},           {VELQUOR_CALDAV_PROP_SSLPROVIDER, 0},
      {VELQUOR_CALDAV_PROP_SSLCERTSTORETYPE, 0},   {VELQUOR_CALDAV_PROP_TIMEOUT, 60},
  };
  // The rows carry no name, so the property number in the message is what identifies a failing
  // one.
  for (const auto& c : kNumbers) EXPECT_EQ(h.Int(c.property), c.value) << "property " << c.property;
  const struct {
    int property;
    const char* value;
  } kTexts[] = {
      {VELQUOR_CALDAV_PROP_LOCKTYPE, "write"},  {VELQUOR_CALDAV_PROP_LOCKOWNER, ""},
      {VELQUOR_CALDAV_PROP_LOCKTOKEN, ""},      {VELQUOR_CALDAV_PROP_ORGANIZER, ""},
      {VELQUOR_CALDAV_PROP_OTHERHEADERS, ""},   {VELQUOR_CALDAV_PROP_AUTHORIZATION, ""},
      {VELQUOR_CALDAV_PROP_SUMMARY, ""},        {VELQUOR_CALDAV_PROP_TIMEZONEID, ""},
      {VELQUOR_CALDAV_PROP_REPORTFILTERSTARTDATE, ""}, {VELQUOR_CALDAV_PROP_URL, ""},
      {VELQUOR_CALDAV_PROP_SSLCERTSTORE, "MY"}, {VELQUOR_CALDAV_PROP_SSLACCEPTSERVERCERTSTORE, "MY"},
  };
  for (const auto& c : kTexts) EXPECT_EQ(h.Text(c.property), c.value) << "property " << c.property;
  EXPECT_EQ(h.Config("Version"), "2.0");
  EXPECT_EQ(h.Config("ProductId"), "Kestrivon Velquor CalDAV Component - https://velquor.kestrivon.com");
}

// Values a setter refuses leave the member as it was; URL is read only.
TEST(CalDavComponent, RefusedValues) {
  Host h;
  // Starts from 1 and not from the default 0, so the last check can tell a value left alone from
  // one set back to its default.
  ASSERT_EQ(h.SetInt(VELQUOR_CALDAV_PROP_EVENTTYPE, 1), 0);
  EXPECT_EQ(h.SetInt(VELQUOR_CALDAV_PROP_EVENTTYPE, 4), 222);
  EXPECT_EQ(h.LastError(), "Invalid value for EventType.");
  EXPECT_EQ(h.Int(VELQUOR_CALDAV_PROP_EVENTTYPE), 1);

  // 4 is accepted here although EventType refuses it: the filter has one more value, which the
  // report test uses for any component. The loop then tries the first number past each end, 5 and
  // -1.
  ASSERT_EQ(h.SetInt(VELQUOR_CALDAV_PROP_REPORTFILTEREVENTTYPE, 4), 0);
  for (int bad : {5, -1}) {
    EXPECT_EQ(h.SetInt(VELQUOR_CALDAV_PROP_REPORTFILTEREVENTTYPE, bad), 222);
    EXPECT_EQ(h.LastError(), "Invalid EventType.");
  }
  EXPECT_EQ(h.Int(VELQUOR_CALDAV_PROP_REPORTFILTEREVENTTYPE), 4);

  // The list needs an entry first, since alarm members are addressed by index and index 0 is
  // outside an empty list.
  ASSERT_EQ(h.SetInt(VELQUOR_CALDAV_PROP_ALARMCOUNT, 1), 0);
  ASSERT_EQ(h.SetInt(VELQUOR_CALDAV_PROP_ALARMACTION, 3, 0), 0);
  EXPECT_EQ(h.SetInt(VELQUOR_CALDAV_PROP_ALARMACTION, 4, 0), 222);
  EXPECT_FALSE(h.LastError().empty());
  EXPECT_EQ(h.Int(VELQUOR_CALDAV_PROP_ALARMACTION, 0), 3);

  // Members that cannot be set answer -1, in contrast to the 222 of a settable member given a bad
  // value.
  EXPECT_EQ(h.SetText(VELQUOR_CALDAV_PROP_URL, "http://x/"), -1);
  EXPECT_EQ(h.SetInt(VELQUOR_CALDAV_PROP_FREEBUSYCOUNT, 2), -1);
  EXPECT_EQ(h.SetText(VELQUOR_CALDAV_PROP_CALENDARPROPERTYNAME, "x"), -1);
}

// Every indexed member outside its list: Get 432 with the list's text,
// Set 432, CheckIndex 280 with the same text; inside it all succeed.
TEST(CalDavComponent, IndexChecksOfTheLists) {
  Host h;
  // Gives three lists a length. The free/busy list stays empty because its count cannot be set, so
  // index 0 is already outside it.
  ASSERT_EQ(h.SetInt(VELQUOR_CALDAV_PROP_ALARMCOUNT, 2), 0);
  ASSERT_EQ(h.SetInt(VELQUOR_CALDAV_PROP_CALENDARCOUNT, 1), 0);
  ASSERT_EQ(h.SetInt(VELQUOR_CALDAV_PROP_CUSTOMPROPERTYCOUNT, 1), 0);
  const struct {
    int property;
    int count;
    const char* text;
  } kLists[] = {
      {VELQUOR_CALDAV_PROP_ALARMACTION, 2, "Invalid AlarmIndex (out of bounds)."},
      {VELQUOR_CALDAV_PROP_ALARMREPEAT, 2, "Invalid AlarmIndex (out of bounds)."},
      {VELQUOR_CALDAV_PROP_ALARMTRIGGER, 2, "Invalid AlarmIndex (out of bounds)."},
      {VELQUOR_CALDAV_PROP_CALENDARPROPERTYCOUNT, 1, "Invalid CalendarIndex (out of bounds)."},
      {VELQUOR_CALDAV_PROP_CALENDARURL, 1, "Invalid CalendarIndex (out of bounds)."},
      {VELQUOR_CALDAV_PROP_CUSTOMPROPERTYNAME, 1, "Invalid CustomProperty index."},
      {VELQUOR_CALDAV_PROP_FREEBUSYRANGE, 0, "Invalid FreeBusyIndex (out of bounds)."},
  };
  for (const auto& c : kLists) {
    SCOPED_TRACE(c.property);
    // One past the end and one before the start: for the two alarms these are 2 and -1.
    for (int bad : {c.count, -1}) {
      // The value is dropped. Get has no return code of its own, so its failure shows only in the
      // last error code and text read next.
      h.Text(c.property, bad);
      EXPECT_EQ(h.Code(), 432);
      EXPECT_EQ(h.LastError(), c.text);
      EXPECT_EQ(h.CheckIndex(c.property, bad), 280);
      EXPECT_EQ(h.LastError(), c.text);
    }
    // The empty free/busy list has no valid index to try.
    if (c.count > 0) {
      EXPECT_EQ(h.CheckIndex(c.property, c.count - 1), 0);
    }
  }
  EXPECT_EQ(h.SetText(VELQUOR_CALDAV_PROP_ALARMTRIGGER, "-PT5M", 2), 432);
  EXPECT_EQ(h.SetText(VELQUOR_CALDAV_PROP_CALENDARDISPLAYNAME, "x", 1), 432);
  EXPECT_EQ(h.SetText(VELQUOR_CALDAV_PROP_CUSTOMPROPERTYVALUE, "x", 1), 432);

  // Inside the lists: a calendar's pairs by name and by position.
  ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_CALENDARDISPLAYNAME, "Work", 0), 0);
  ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_CALENDARCOLOR, "#00ff00", 0), 0);
  // Each of the two setters above added a name and value pair to calendar 0. The pair index set
  // next chooses the second one, and the name and value are then read with the index of the
  // calendar, not of the pair.
  EXPECT_EQ(h.Int(VELQUOR_CALDAV_PROP_CALENDARPROPERTYCOUNT, 0), 2);
  ASSERT_EQ(h.SetInt(VELQUOR_CALDAV_PROP_CALENDARPROPERTYINDEX, 1, 0), 0);
  EXPECT_EQ(h.Text(VELQUOR_CALDAV_PROP_CALENDARPROPERTYNAME, 0), "calendar-color");
  EXPECT_EQ(h.Text(VELQUOR_CALDAV_PROP_CALENDARPROPERTYVALUE, 0), "#00ff00");
  EXPECT_EQ(h.Config("ListCalendarsResultCount"), "1");
  EXPECT_EQ(h.Config("ListCalendarsResultDisplayName[0]"), "Work");
  // With one calendar, index 1 is just past the end. The Config query reports this as 202, not as
  // the 432 of the indexed members.
  EXPECT_EQ(h.Config("ListCalendarsResultURL[1]"), "error 202 Invalid index");
}

// ---- Export, import and the calendar built piece by piece ---------------------------------

TEST(CalDavComponent, ExportOfTheMembers) {
  Host h;
  // Nothing set: the frame of the calendar, the stamp and the two numbers
  // that are always written.
  std::vector<std::string> lines = Lines(h.Export());
  // Must stop the test on a wrong count, because fixed positions up to lines[9] are read below.
  ASSERT_EQ(lines.size(), 10u) << h.Export();
  EXPECT_EQ(lines[0], "BEGIN:VCALENDAR");
  EXPECT_EQ(lines[1], "PRODID:Kestrivon Velquor CalDAV Component - https://velquor.kestrivon.com");
  EXPECT_EQ(lines[2], "VERSION:2.0");
  EXPECT_EQ(lines[3], "METHOD:REQUEST");
  EXPECT_EQ(lines[4], "BEGIN:VEVENT");
  // Only the start of the line is compared: no timestamp was set, so the component supplies a
  // value the test cannot know.
  EXPECT_EQ(lines[5].rfind("DTSTAMP:", 0), 0u);
  EXPECT_EQ(lines[6], "PRIORITY:0");
  EXPECT_EQ(lines[7], "SEQUENCE:0");
  EXPECT_EQ(lines[8], "END:VEVENT");
  EXPECT_EQ(lines[9], "END:VCALENDAR");

  // Members of every kind; a summary with CR LF cannot start a line of its own.
  ASSERT_EQ(h.SetInt(VELQUOR_CALDAV_PROP_EVENTTYPE, 1), 0);
  ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_UID, "t-1"), 0);
  // A fixed stamp makes the whole export predictable, so it can be compared as one text below.
  ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_TIMESTAMP, "20270101T000000Z"), 0);
  ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_SUMMARY, "Pay\r\nATTENDEE:mailto:evil@example.org"), 0);
  ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_TIMEZONEID, "Europe/Berlin"), 0);
  ASSERT_EQ(h.SetInt(VELQUOR_CALDAV_PROP_ALARMCOUNT, 1), 0);
  ASSERT_EQ(h.SetInt(VELQUOR_CALDAV_PROP_ALARMACTION, 2, 0), 0);
  ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_ALARMTRIGGER, "-PT15M", 0), 0);
  ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_ALARMMESSAGE, "Soon", 0), 0);
  ASSERT_EQ(h.Do(VELQUOR_CALDAV_METHOD_ADDCUSTOMPROPERTY, {"X-COLOR", "red"}), 0);
  ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_CUSTOMPROPERTYATTRIBUTE, "VALUE=TEXT", 0), 0);
  // Pins the order of the output as well as its content: the time zone comes before the event, and
  // the alarm and the custom property come inside it. Type 1 is written as VTODO and alarm action
  // 2 as DISPLAY. The line break in the summary comes out as a backslash and an n, so ATTENDEE
  // stays part of the SUMMARY line.
  EXPECT_EQ(h.Export(),
            "BEGIN:VCALENDAR\r\nPRODID:Kestrivon Velquor CalDAV Component - https://velquor.kestrivon.com\r\n"
            "VERSION:2.0\r\nMETHOD:REQUEST\r\nBEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nEND:VTIMEZONE\r\n"
            "BEGIN:VTODO\r\nUID:t-1\r\nDTSTAMP:20270101T000000Z\r\nPRIORITY:0\r\nSEQUENCE:0\r\n"
            "SUMMARY:Pay\\nATTENDEE:mailto:evil@example.org\r\nBEGIN:VALARM\r\nTRIGGER:-PT15M\r\nREPEAT:0\r\n"
            "ACTION:DISPLAY\r\nDESCRIPTION:Soon\r\nEND:VALARM\r\nX-COLOR;VALUE=TEXT:red\r\nEND:VTODO\r\n"
            "END:VCALENDAR\r\n");

  // The alarm checks of the writer.
  ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_ALARMTRIGGER, "", 0), 0);
  EXPECT_EQ(h.Export(), "error 702");
  // The trigger is put back so that the next failure, 703, can come only from the repeat count of
  // 2 and not from the empty trigger.
  ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_ALARMTRIGGER, "-PT15M", 0), 0);
  ASSERT_EQ(h.SetInt(VELQUOR_CALDAV_PROP_ALARMREPEAT, 2, 0), 0);
  EXPECT_EQ(h.Export(), "error 703");
  // The alarm is still the one that gave 703, yet the answer is now 222, so the check of the event
  // type wins over the alarm checks.
  ASSERT_EQ(h.SetInt(VELQUOR_CALDAV_PROP_EVENTTYPE, 3), 0);
  EXPECT_EQ(h.Export(), "error 222");
  EXPECT_EQ(h.LastError(), "You cannot Put VFREEBUSY events.");
  // The failed export leaves its result slot empty, not an empty text.
  void* slot = nullptr;
  // Calls Do directly because Result turns a failure into a text and would hide what the slot
  // holds.
  EXPECT_EQ(h.Do(VELQUOR_CALDAV_METHOD_EXPORTICS, {}, &slot), 222);
  EXPECT_EQ(slot, nullptr);
}

TEST(CalDavComponent, ExportOfAnImport) {
  Host h;
  const std::string text =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//y//EN\r\nBEGIN:VEVENT\r\nUID:i-1\r\nSUMMARY:Imported\r\n"
      "X-KEPT:yes\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  ASSERT_EQ(h.Do(VELQUOR_CALDAV_METHOD_IMPORTICS, {text}), 0) << h.LastError();
  EXPECT_EQ(h.Text(VELQUOR_CALDAV_PROP_SUMMARY), "Imported");
  EXPECT_EQ(h.Config("ServerProductId"), "-//x//y//EN");
  // Setting this name is accepted with an empty answer but changes nothing; the query after it
  // still gives the product id of the imported text.
  EXPECT_EQ(h.Config("ServerProductId=other"), "");
  EXPECT_EQ(h.Config("ServerProductId"), "-//x//y//EN");
  // "BEGIN:VCALENDAR" is 15 characters long, so substr(15) starts at its CR LF. The expected text
  // is therefore the import with one METHOD line put in after its first line and nothing else
  // altered.
  const std::string expected = "BEGIN:VCALENDAR\r\nMETHOD:REQUEST" + text.substr(15);
  EXPECT_EQ(h.Export(), expected);
  // A second export must give the same text. If the METHOD line were put into the stored calendar,
  // it would appear twice here.
  EXPECT_EQ(h.Export(), expected);

  // A change of any member rebuilds the calendar from the members, which
  // hold the X- property read as a custom property.
  for (int property : {VELQUOR_CALDAV_PROP_SUMMARY, VELQUOR_CALDAV_PROP_TIMEZONESTDNAME,
                       VELQUOR_CALDAV_PROP_CUSTOMPROPERTYCOUNT}) {
    SCOPED_TRACE(property);
    // Each round imports again, so the rebuild is caused by the one member changed in that round
    // and not by an earlier change.
    ASSERT_EQ(h.Do(VELQUOR_CALDAV_METHOD_IMPORTICS, {text}), 0);
    if (property == VELQUOR_CALDAV_PROP_CUSTOMPROPERTYCOUNT) {
      ASSERT_EQ(h.SetInt(property, 0), 0);
    } else {
      ASSERT_EQ(h.SetText(property, "Changed"), 0);
    }
    const std::string rebuilt = h.Export();
    // Both sides are booleans: X-KEPT must survive the two text changes and must be gone once the
    // custom property count is set to 0.
    EXPECT_EQ(rebuilt.find("\r\nX-KEPT:yes\r\n") != std::string::npos, property != VELQUOR_CALDAV_PROP_CUSTOMPROPERTYCOUNT)
        << rebuilt;
    // The imported product id has given way to the component's own, which tells a rebuilt calendar
    // from the kept text.
    EXPECT_NE(rebuilt.find("PRODID:Kestrivon"), std::string::npos) << rebuilt;
  }

  // A text whose BEGIN line is folded reads as a calendar but has no
  // "BEGIN:VCALENDAR" to put the METHOD line after.
  ASSERT_EQ(h.Do(VELQUOR_CALDAV_METHOD_IMPORTICS, {"BEGIN:VCAL\r\n ENDAR\r\nBEGIN:VEVENT\r\nUID:f\r\nEND:VEVENT\r\n"
                                                   "END:VCALENDAR\r\n"}),
            0)
      << h.LastError();
  // The UID was read, so the folded first line was joined for parsing. The export searches the
  // text as it was imported, where the words are still split, and fails.
  EXPECT_EQ(h.Text(VELQUOR_CALDAV_PROP_UID), "f");
  EXPECT_EQ(h.Export(), "error 704");
  EXPECT_EQ(h.LastError(), "Unable to export this calendar. Missing BEGIN:VCALENDAR.");
}

TEST(CalDavComponent, CalendarBuiltPieceByPiece) {
  Host h;
  // Set before StartCalendar and left alone, so that the one VTIMEZONE expected below can be told
  // from one for each event.
  ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_TIMEZONEID, "UTC"), 0);
  EXPECT_EQ(h.Config("StartCalendar"), "");
  // Both rounds reuse the same members. BuildEvent has to write out their present values, or the
  // second round would overwrite the first event.
  for (const char* summary : {"First", "Second"}) {
    ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_UID, std::string(summary) + "@x"), 0);
    ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_SUMMARY, summary), 0);
    EXPECT_EQ(h.Config("BuildEvent"), "");
  }
  const std::string calendar = h.Config("EndCalendar");
  std::vector<std::string> lines = Lines(calendar);
  // Guards lines[0] and lines.back(), which must not be read from an empty list.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "BEGIN:VCALENDAR");
  EXPECT_EQ(lines.back(), "END:VCALENDAR");
  // Compares whole lines, so text that merely contains one of these words is not counted.
  auto count = [&](const std::string& line) { return std::count(lines.begin(), lines.end(), line); };
  EXPECT_EQ(count("BEGIN:VEVENT"), 2);
  EXPECT_EQ(count("BEGIN:VTIMEZONE"), 1);
  EXPECT_EQ(count("VERSION:2.0"), 1);
  // A calendar built this way has no METHOD line, unlike the result of the export method.
  EXPECT_EQ(count("METHOD:REQUEST"), 0);
  EXPECT_LT(calendar.find("SUMMARY:First"), calendar.find("SUMMARY:Second"));
  // The set forms of the building names do nothing.
  EXPECT_EQ(h.Config("StartCalendar=1"), "");
  // The first part equals the earlier answer, so "StartCalendar=1" did not begin a new calendar.
  // Each query of EndCalendar adds its closing line to the text built so far, which is why a
  // second END:VCALENDAR follows.
  EXPECT_EQ(h.Config("EndCalendar"), calendar + "END:VCALENDAR\r\n");
}

TEST(CalDavComponent, ResetAndSettings) {
  Host h;
  // These settings and the two members below move away from their defaults first; otherwise the
  // checks after Reset would pass even if it did nothing.
  EXPECT_EQ(h.Config("Version=1.0"), "");
  EXPECT_EQ(h.Config("ProductId=-//me//EN"), "");
  EXPECT_EQ(h.Config("ExpandRecurringEvents=yes"), "");
  ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_SUMMARY, "x"), 0);
  ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_REPORTFILTERUID, "u"), 0);
  ASSERT_EQ(h.Do(VELQUOR_CALDAV_METHOD_RESET), 0);
  EXPECT_EQ(h.Config("Version"), "2.0");
  EXPECT_EQ(h.Config("ProductId"), "Kestrivon Velquor CalDAV Component - https://velquor.kestrivon.com");
  EXPECT_EQ(h.Config("ExpandRecurringEvents"), "0");
  EXPECT_EQ(h.Text(VELQUOR_CALDAV_PROP_SUMMARY), "");
  EXPECT_EQ(h.Text(VELQUOR_CALDAV_PROP_REPORTFILTERUID), "");
  EXPECT_EQ(h.Int(VELQUOR_CALDAV_PROP_REPORTFILTERRETURNCALENDARDATA), 1);
  // A query of ListCalendars lists from an empty URL, which names no server.
  const int code = h.Do(VELQUOR_CALDAV_METHOD_LISTCALENDARS, {""});
  // The exact code is left open. What matters is that the setting name and the method fail in the
  // same way.
  EXPECT_NE(code, 0);
  // C++ does not fix whether the query or LastError runs first here. The comparison holds either
  // way, because the method call above and the query leave the same error text.
  EXPECT_EQ(h.Config("ListCalendars"), "error " + std::to_string(code) + " " + h.LastError());
  // The result names are queries only; a value goes on down the chain.
  EXPECT_EQ(h.Config("ListCalendarsResultCount=3").rfind("error -1 ", 0), 0u);
  EXPECT_EQ(h.Config("StatusLine"), "");

  // Settings that are members of the event: stored, answered, and written.
  const struct {
    const char* set;
    const char* query;
    const char* answer;
  } kSettings[] = {
      {"ServerVersion=3.0", "ServerVersion", "3.0"},
      {"Created=20261231T120000Z", "created", "20261231T120000Z"},
      {"RecurrenceExceptionDatesAttrs=VALUE=DATE,VALUE=DATE", "RecurrenceExceptionDatesAttrs", "VALUE=DATE,VALUE=DATE"},
      {"AttendeeFormat=1", "AttendeeFormat", "1"},
      {"Depth=3", "Depth", "3"},
      {"AuthScheme=1", "AuthScheme", "1"},
  };
  // Loads a calendar first, so the settings below are made on top of imported text. That text has
  // no CREATED line, so finding one in the export shows that it was rebuilt from the members.
  ASSERT_EQ(h.Do(VELQUOR_CALDAV_METHOD_IMPORTICS, {"BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:s\r\nEND:VEVENT\r\n"
                                                   "END:VCALENDAR\r\n"}),
            0);
  for (const auto& c : kSettings) {
    SCOPED_TRACE(c.set);
    EXPECT_EQ(h.Config(c.set), "");
    // The Created row is set with a capital letter and queried without one, so the names are
    // matched without regard to case.
    EXPECT_EQ(h.Config(c.query), c.answer);
  }
  // Two dates go with the two attributes set above, paired by position. Each pair becomes an
  // EXDATE line of its own, with VALUE=DATE in both.
  ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_RECURRENCEEXCEPTIONDATES, "20270105,20270112"), 0);
  const std::string written = h.Export();
  EXPECT_NE(written.find("\r\nCREATED:20261231T120000Z\r\n"), std::string::npos) << written;
  EXPECT_NE(written.find("\r\nEXDATE;VALUE=DATE:20270105\r\nEXDATE;VALUE=DATE:20270112\r\n"), std::string::npos)
      << written;
}

// ---- Events from scripted answers -------------------------------------------------------

class CalDavComponentScripted : public ::testing::Test {
 protected:
  // Runs before each test of the fixture. The timeout of 10 replaces the default of 60, so a peer
  // that does not answer holds up the test for less time.
  void SetUp() override {
    REQUIRE_PEER_FOLDER(folder_);
    h.SetInt(VELQUOR_CALDAV_PROP_TIMEOUT, 10);
  }
  std::string Url(const ScriptedPeer& peer, const char* path) const {
    return "http://127.0.0.1:" + std::to_string(peer.port()) + path;
  }
  // Declared before the handle, so the handle is destroyed first and the folder goes last.
  PeerFolder folder_;
  Host h;
};

TEST_F(CalDavComponentScripted, ReportEventsReachTheSink) {
  const std::string data =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//y//EN\r\nBEGIN:VEVENT\r\nUID:a\r\nSUMMARY:One\r\n"
      "END:VEVENT\r\nEND:VCALENDAR\r\n";
  // Two responses of different shape: the first has a bare status and no properties, the second
  // has an ETag and calendar data. Both must reach the sink, each with its own status line.
  const std::string answer =
      "<d:multistatus xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:response>"
      "<d:href>/c/gone.ics</d:href><d:status>HTTP/1.1 404 Not Found</d:status></d:response>"
      "<d:response><d:href>/c/a.ics</d:href><d:propstat><d:prop><d:getetag>\"e1\"</d:getetag><c:calendar-data>" +
      data + "</c:calendar-data></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>"
             "</d:multistatus>";
  {
    // Each block starts its own peer for its request, while the handle h is shared. Members set in
    // one block, such as the property filter below, are therefore still set in the next.
    ScriptedPeer peer(folder_, OneAnswer("207 Multi-Status", answer));
    REQUIRE_PEER(peer);
    // Covers both forms of a filter entry: a name with a value, and a bare name. LOCATION has no
    // value, so the request must carry an empty prop-filter element for it.
    ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_REPORTFILTERPROPERTY, "SUMMARY=One,LOCATION"), 0);
    ASSERT_EQ(h.Do(VELQUOR_CALDAV_METHOD_GETCALENDARREPORT, {Url(peer, "/c/")}), 0) << h.LastError();
    // The last argument is the custom information, always empty.
    EXPECT_EQ(h.Of("EventDetails"), (std::vector<std::string>{
                                        Url(peer, "/c/gone.ics") + "|HTTP/1.1 404 Not Found|||",
                                        Url(peer, "/c/a.ics") + "|HTTP/1.1 200 OK|\"e1\"|data|"}));
    // After the call the members hold the last event of the answer, here a.ics and not the 404
    // entry before it.
    EXPECT_EQ(h.Text(VELQUOR_CALDAV_PROP_SUMMARY), "One");
    EXPECT_EQ(h.Text(VELQUOR_CALDAV_PROP_ETAG), "\"e1\"");
    // The answer names only the path /c/a.ics. The component completes it with the scheme, host
    // and port of the request.
    EXPECT_EQ(h.Text(VELQUOR_CALDAV_PROP_URL), Url(peer, "/c/a.ics"));
    const std::string log = peer.Log();
    EXPECT_NE(log.find("REPORT /c/ HTTP/1.1"), std::string::npos) << log;
    EXPECT_NE(log.find("<C:prop-filter name=\"LOCATION\"/>"), std::string::npos) << log;
  }
  {
    // Failing EventDetails handlers: the event error, and one Error event
    // for each failure.
    h.events.clear();
    // Makes each EventDetails handler return a failure. The method must still finish with 0 and go
    // on to the second response, which is why two Error lines are expected below.
    h.failEventDetails = 1;
    ScriptedPeer peer(folder_, OneAnswer("207 Multi-Status", answer));
    REQUIRE_PEER(peer);
    EXPECT_EQ(h.Do(VELQUOR_CALDAV_METHOD_GETCALENDARREPORT, {Url(peer, "/c/")}), 0) << h.LastError();
    EXPECT_EQ(std::string(Velquor_CalDAV_GetEventError(h.handle)),
              "An unhandled error occurred in the EventDetails event handler");
    EXPECT_EQ(h.Of("Error"), (std::vector<std::string>(
                                 2, "1 An unhandled error occurred in the EventDetails event handler")));
    // The handle is used again by the blocks below, so the failure is switched off.
    h.failEventDetails = 0;
  }
  {
    // An empty answer: Error 701, and the request succeeds.
    h.events.clear();
    ScriptedPeer peer(folder_, OneAnswer("207 Multi-Status", ""));
    REQUIRE_PEER(peer);
    EXPECT_EQ(h.Do(VELQUOR_CALDAV_METHOD_GETCALENDARREPORT, {Url(peer, "/c/")}), 0) << h.LastError();
    // Compares the complete record, so this also shows that no EventDetails was raised for the
    // empty answer.
    EXPECT_EQ(h.Joined(), "Error 701 Calendar is empty.\n");
  }
  {
    // A recurrence range without calendar data is refused before sending.
    ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_REPORTFILTERRECURSTART, "20270101T000000Z"), 0);
    ASSERT_EQ(h.SetInt(VELQUOR_CALDAV_PROP_REPORTFILTERRETURNCALENDARDATA, 0), 0);
    EXPECT_EQ(h.Do(VELQUOR_CALDAV_METHOD_GETCALENDARREPORT, {"http://127.0.0.1:9/c/"}), 704);
    EXPECT_EQ(h.LastError(), "The ReturnCalendarData property must be true when filtering by Recurrence dates.");
  }
}

TEST_F(CalDavComponentScripted, FreeBusyReport) {
  // No start date is set yet, so the call is refused with 704, and the peer for the real request
  // is not needed until later.
  EXPECT_EQ(h.Do(VELQUOR_CALDAV_METHOD_GETFREEBUSYREPORT, {"http://127.0.0.1:9/c/"}), 704);
  EXPECT_EQ(h.LastError(), "You must set a ReportFilterStartDate before requesting a Free/Busy report.");
  const std::string answer =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//y//EN\r\nBEGIN:VFREEBUSY\r\nDTSTART:20270101T000000Z\r\n"
      "FREEBUSY;FBTYPE=BUSY:20270105T120000Z/20270105T130000Z\r\n"
      "FREEBUSY;FBTYPE=BUSY-TENTATIVE:20270106T090000Z/PT1H\r\nEND:VFREEBUSY\r\nEND:VCALENDAR\r\n";
  ScriptedPeer peer(folder_, OneAnswer("200 OK", answer));
  REQUIRE_PEER(peer);
  ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_REPORTFILTERSTARTDATE, "20270101T000000Z"), 0);
  ASSERT_EQ(h.Do(VELQUOR_CALDAV_METHOD_GETFREEBUSYREPORT, {Url(peer, "/c/")}), 0) << h.LastError();
  // The ranges are passed on as written, one ending with a time and the other with the duration
  // PT1H. Neither is converted to the form of the other.
  EXPECT_EQ(h.Of("FreeBusy"), (std::vector<std::string>{"20270105T120000Z/20270105T130000Z|BUSY",
                                                         "20270106T090000Z/PT1H|BUSY-TENTATIVE"}));
  ASSERT_EQ(h.Int(VELQUOR_CALDAV_PROP_FREEBUSYCOUNT), 2);
  EXPECT_EQ(h.Text(VELQUOR_CALDAV_PROP_FREEBUSYRANGE, 1), "20270106T090000Z/PT1H");
  EXPECT_EQ(h.Text(VELQUOR_CALDAV_PROP_FREEBUSYTYPE, 1), "BUSY-TENTATIVE");
  // Type 3 is the free/busy kind, the same value that ExportOfTheMembers sees refused for export.
  EXPECT_EQ(h.Int(VELQUOR_CALDAV_PROP_EVENTTYPE), 3);
  // The answer raises one EventDetails in all, besides one FreeBusy for each range.
  EXPECT_EQ(h.Of("EventDetails").size(), 1u) << h.Joined();
  const std::string log = peer.Log();
  EXPECT_NE(log.find("<C:free-busy-query"), std::string::npos) << log;
  // The time range has a start and no end attribute, because no end date was set.
  EXPECT_NE(log.find("<C:time-range start=\"20270101T000000Z\"/>"), std::string::npos) << log;
}

// ---- radicale and xandikos -------------------------------------------------------------

enum class Server { kRadicale, kXandikos };

// Runs each test once per server. The helpers below hide the differences in paths and in whether a
// calendar exists at the start, so a test branches only where the servers behave differently.
class CalDavComponentServers : public ::testing::TestWithParam<Server> {
 protected:
  void SetUp() override {
    d_ = folder_.Path();
    if (d_.empty()) GTEST_SKIP() << "no scratch folder";
    // The port is chosen before the start because it has to go into the configuration file or the
    // command line.
    port_ = net_test::ClosedLoopbackPort();
    bool started = false;
    if (Radicale()) {
      // The stream is a temporary that is closed at the end of this statement, so the file is
      // complete on disk before the server is started to read it.
      std::ofstream(d_ + "/config") << "[server]\nhosts = 127.0.0.1:" << port_ << "\n[auth]\ntype = none\n"
                                    << "[storage]\nfilesystem_folder = " << d_ << "/collections\n"
                                    << "[logging]\nlevel = warning\n";
      // Looks for the program first. When it is missing, Start is not called and the test is
      // skipped below instead of failing.
      started = access("/usr/bin/radicale", X_OK) == 0 &&
                server_.Start({"/usr/bin/radicale", "--config", d_ + "/config"}, d_ + "/server.out");
    } else {
      started = access("/usr/bin/xandikos", X_OK) == 0 &&
                server_.Start({"/usr/bin/xandikos", "-d", d_ + "/root", "--defaults", "-l", "127.0.0.1", "-p",
                               std::to_string(port_)},
                              d_ + "/server.out");
    }
    // A started process may not be listening yet, so the tests wait until the port accepts
    // connections. The server's own output goes into the skip message.
    if (!started || !server_.WaitUntilAccepts({port_})) {
      GTEST_SKIP() << "the server did not start: " << folder_.Read("server.out");
    }
    h.SetInt(VELQUOR_CALDAV_PROP_TIMEOUT, 10);
    // The name matches the /alice/ folder that Home uses for radicale, whose configuration above
    // asks for no authentication.
    h.SetText(VELQUOR_CALDAV_PROP_USER, "alice");
    h.SetText(VELQUOR_CALDAV_PROP_PASSWORD, "secret");
  }
  bool Radicale() const { return GetParam() == Server::kRadicale; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::string Home() const { return Radicale() ? Url("/alice/") : Url("/user/calendars/"); }
  // The calendar the event tests use: radicale has none until one is made.
  std::string Calendar() {
    const std::string cal = Radicale() ? Url("/alice/cal/") : Url("/user/calendars/calendar/");
    if (Radicale()) {
      // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot be
      // used in a function that returns a string.
      EXPECT_EQ(h.Do(VELQUOR_CALDAV_METHOD_CREATECALENDAR, {cal, "", ""}), 0) << h.LastError();
    }
    return cal;
  }
  int FindCalendar(const std::string& url) {
    // Searches the list held by the handle, not the server. The index is good until the next
    // listing, so callers look it up again after each ListCalendars.
    for (int i = 0; i < h.Int(VELQUOR_CALDAV_PROP_CALENDARCOUNT); ++i) {
      if (h.Text(VELQUOR_CALDAV_PROP_CALENDARURL, i) == url) return i;
    }
    return -1;
  }
  // One event through the members, written to url.
  void PutEvent(const std::string& url, const std::string& uid, const std::string& summary, const std::string& start,
                const std::string& end) {
    // Clears what the previous event left in the members, so nothing carries over into this one. A
    // failing ASSERT in this helper leaves the helper only; the calling test goes on.
    ASSERT_EQ(h.Do(VELQUOR_CALDAV_METHOD_RESET), 0);
    ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_UID, uid), 0);
    ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_TIMESTAMP, "20270101T000000Z"), 0);
    ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_SUMMARY, summary), 0);
    ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_STARTDATE, start), 0);
    ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_ENDDATE, end), 0);
    ASSERT_EQ(h.Do(VELQUOR_CALDAV_METHOD_CREATEEVENT, {url}), 0) << h.LastError();
  }

  // Members are destroyed in reverse order: the handle, then the server process, then the folder
  // in which the server keeps its files.
  PeerFolder folder_;
  std::string d_;
  PeerProcess server_;
  int port_ = 0;
  Host h;
};

TEST_P(CalDavComponentServers, CalendarsListedRenamedAndDeleted) {
  ASSERT_EQ(h.Do(VELQUOR_CALDAV_METHOD_LISTCALENDARS, {Url("/")}), 0) << h.LastError();
  const int before = static_cast<int>(h.Int(VELQUOR_CALDAV_PROP_CALENDARCOUNT));
  // radicale begins with an empty folder, and xandikos is started with --defaults and already
  // lists one calendar. Later checks count from this number, so they suit both servers.
  EXPECT_EQ(before, Radicale() ? 0 : 1);

  const std::string cal = Home() + "work/";
  ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_TIMEZONEID, "Europe/Berlin"), 0);
  ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_TIMEZONESTDOFFSETFROM, "+0200"), 0);
  ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_TIMEZONESTDOFFSETTO, "+0100"), 0);
  ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_TIMEZONESTDSTART, "19701025T030000"), 0);
  ASSERT_EQ(h.Do(VELQUOR_CALDAV_METHOD_CREATECALENDAR, {cal, "Work", "Meetings"}), 0) << h.LastError();

  // The "ListCalendars" setting is the method under another name.
  ASSERT_EQ(h.Config("ListCalendars=" + Url("/")), "");
  ASSERT_EQ(h.Int(VELQUOR_CALDAV_PROP_CALENDARCOUNT), before + 1);
  EXPECT_EQ(h.Config("ListCalendarsResultCount"), std::to_string(before + 1));
  int at = FindCalendar(cal);
  ASSERT_GE(at, 0);
  EXPECT_EQ(h.Text(VELQUOR_CALDAV_PROP_CALENDARDISPLAYNAME, at), "Work");
  EXPECT_EQ(h.Config("ListCalendarsResultDisplayName[" + std::to_string(at) + "]"), "Work");
  EXPECT_EQ(h.Config("ListCalendarsResultURL[" + std::to_string(at) + "]"), cal);
  // The value of the tag is up to the server, so it is only required not to be empty.
  EXPECT_NE(h.Text(VELQUOR_CALDAV_PROP_CALENDARCTAG, at), "");
  EXPECT_GE(h.Int(VELQUOR_CALDAV_PROP_CALENDARPROPERTYCOUNT, at), 3);
  // No pair index has been chosen, so this reads the first pair, the href, whose value is the
  // calendar's full URL.
  EXPECT_EQ(h.Text(VELQUOR_CALDAV_PROP_CALENDARPROPERTYNAME, at), "href");
  EXPECT_EQ(h.Text(VELQUOR_CALDAV_PROP_CALENDARPROPERTYVALUE, at), cal);

  // Changes the entry in the local list only. UpdateCalendar below is what sends it to the server.
  ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_CALENDARDISPLAYNAME, "Renamed", at), 0);
  ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_CALENDARCOLOR, "#ff0000ff", at), 0);
  // The host's Do passes texts, but the second argument here is a number carried inside the
  // pointer, so the exported function is called directly. The array has a third slot for the
  // result, and the count passed is 2.
  void* index = reinterpret_cast<void*>(static_cast<intptr_t>(at));
  std::string url = cal;
  void* args[3] = {url.data(), index, nullptr};
  int lens[3] = {0, 0, 0};
  ASSERT_EQ(Velquor_CalDAV_Do(h.handle, VELQUOR_CALDAV_METHOD_UPDATECALENDAR, 2, args, lens, nullptr), 0)
      << h.LastError();
  // The list has before + 1 entries, so this index is one past its end: 1 for radicale and 2 for
  // xandikos.
  args[1] = reinterpret_cast<void*>(static_cast<intptr_t>(before + 1));
  EXPECT_EQ(Velquor_CalDAV_Do(h.handle, VELQUOR_CALDAV_METHOD_UPDATECALENDAR, 2, args, lens, nullptr), 202);
  EXPECT_EQ(h.LastError(), "Invalid Calendar index");
  // Lists again because the local entry already says "Renamed"; only a new listing shows what the
  // server stored.
  ASSERT_EQ(h.Do(VELQUOR_CALDAV_METHOD_LISTCALENDARS, {Url("/")}), 0) << h.LastError();
  at = FindCalendar(cal);
  ASSERT_GE(at, 0);
  EXPECT_EQ(h.Text(VELQUOR_CALDAV_PROP_CALENDARDISPLAYNAME, at), "Renamed");

  ASSERT_EQ(h.Do(VELQUOR_CALDAV_METHOD_DELETECALENDAR, {cal}), 0) << h.LastError();
  ASSERT_EQ(h.Do(VELQUOR_CALDAV_METHOD_LISTCALENDARS, {Url("/")}), 0) << h.LastError();
  EXPECT_EQ(FindCalendar(cal), -1);
}

TEST_P(CalDavComponentServers, EventWrittenReadExportedMovedAndDeleted) {
  const std::string cal = Calendar();
  const std::string event = cal + "ev-1.ics";
  ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_UID, "ev-1@example.org"), 0);
  ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_TIMESTAMP, "20270101T000000Z"), 0);
  ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_STARTDATE, "20270105T090000Z"), 0);
  ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_ENDDATE, "20270105T100000Z"), 0);
  // The comma, the semicolon and the line break in the description have a meaning of their own in
  // iCalendar text. They must be escaped when written and restored when read for the comparisons
  // below to hold.
  ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_SUMMARY, "Planning, round 2; agenda"), 0);
  ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_DESCRIPTION, "Bring:\n- numbers"), 0);
  ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_LOCATION, "Room 1"), 0);
  ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_RECURRENCERULE, "FREQ=WEEKLY;COUNT=3"), 0);
  ASSERT_EQ(h.SetInt(VELQUOR_CALDAV_PROP_PRIORITY, 5), 0);
  ASSERT_EQ(h.SetInt(VELQUOR_CALDAV_PROP_ALARMCOUNT, 1), 0);
  ASSERT_EQ(h.SetInt(VELQUOR_CALDAV_PROP_ALARMACTION, 2, 0), 0);
  ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_ALARMTRIGGER, "-PT15M", 0), 0);
  ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_ALARMMESSAGE, "Soon", 0), 0);
  ASSERT_EQ(h.Do(VELQUOR_CALDAV_METHOD_CREATEEVENT, {event}), 0) << h.LastError();
  EXPECT_NE(h.Text(VELQUOR_CALDAV_PROP_ETAG), "");

  // Empties the members, so that the values checked after GetEvent must have come from the server.
  ASSERT_EQ(h.Do(VELQUOR_CALDAV_METHOD_RESET), 0);
  // Drops events recorded so far, so the count of one below belongs to GetEvent.
  h.events.clear();
  ASSERT_EQ(h.Do(VELQUOR_CALDAV_METHOD_GETEVENT, {event}), 0) << h.LastError();
  EXPECT_EQ(h.Text(VELQUOR_CALDAV_PROP_UID), "ev-1@example.org");
  EXPECT_EQ(h.Text(VELQUOR_CALDAV_PROP_SUMMARY), "Planning, round 2; agenda");
  EXPECT_EQ(h.Text(VELQUOR_CALDAV_PROP_DESCRIPTION), "Bring:\n- numbers");
  EXPECT_EQ(h.Text(VELQUOR_CALDAV_PROP_RECURRENCERULE), "FREQ=WEEKLY;COUNT=3");
  EXPECT_EQ(h.Int(VELQUOR_CALDAV_PROP_PRIORITY), 5);
  ASSERT_EQ(h.Int(VELQUOR_CALDAV_PROP_ALARMCOUNT), 1);
  EXPECT_EQ(h.Int(VELQUOR_CALDAV_PROP_ALARMACTION, 0), 2);
  EXPECT_EQ(h.Text(VELQUOR_CALDAV_PROP_ALARMTRIGGER, 0), "-PT15M");
  ASSERT_EQ(h.Of("EventDetails").size(), 1u) << h.Joined();
  EXPECT_EQ(h.Of("EventDetails")[0].rfind(event + "|", 0), 0u) << h.Joined();
  const std::string exported = h.Export();
  // The text came from the server, and the export puts its METHOD line directly after the first
  // line, as it does for an import.
  EXPECT_EQ(exported.find("BEGIN:VCALENDAR\r\nMETHOD:REQUEST\r\n"), 0u) << exported;

  // UpdateEvent is CreateEvent's request; the change reads back.
  ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_LOCATION, "Room 4"), 0);
  ASSERT_EQ(h.Do(VELQUOR_CALDAV_METHOD_UPDATEEVENT, {event}), 0) << h.LastError();
  ASSERT_EQ(h.Do(VELQUOR_CALDAV_METHOD_GETEVENT, {event}), 0) << h.LastError();
  EXPECT_EQ(h.Text(VELQUOR_CALDAV_PROP_LOCATION), "Room 4");

  // OPTIONS: the answer's headers; the event emptied.
  ASSERT_EQ(h.Do(VELQUOR_CALDAV_METHOD_GETCALENDAROPTIONS, {cal}), 0) << h.LastError();
  // An OPTIONS answer carries no event, and the one read before must not stay in the members.
  EXPECT_EQ(h.Text(VELQUOR_CALDAV_PROP_UID), "");
  bool calendarAccess = false;
  for (int i = 0; i < h.Int(VELQUOR_CALDAV_PROP_PARSEDHEADERCOUNT); ++i) {
    // Looks through the values of all headers and accepts "calendar-access" anywhere in one, since
    // a server lists it among other words.
    calendarAccess = calendarAccess || h.Text(VELQUOR_CALDAV_PROP_PARSEDHEADERVALUE, i).find("calendar-access") !=
                                           std::string::npos;
  }
  EXPECT_TRUE(calendarAccess);

  // MOVE to a new name: the event is there, not at the old name. xandikos
  // refuses MOVE, which comes back as the server's status.
  std::string moved = cal + "ev-moved.ics";
  if (Radicale()) {
    ASSERT_EQ(h.Do(VELQUOR_CALDAV_METHOD_MOVEEVENT, {event, moved}), 0) << h.LastError();
    ASSERT_EQ(h.Do(VELQUOR_CALDAV_METHOD_GETEVENT, {moved}), 0) << h.LastError();
    EXPECT_EQ(h.Text(VELQUOR_CALDAV_PROP_UID), "ev-1@example.org");
    EXPECT_NE(h.Do(VELQUOR_CALDAV_METHOD_GETEVENT, {event}), 0);
  } else {
    EXPECT_EQ(h.Do(VELQUOR_CALDAV_METHOD_MOVEEVENT, {event, moved}), 151);
    EXPECT_EQ(h.LastError(), "HTTP protocol error. 405 Method Not Allowed.");
    // The event still has its old name, so the deletion below must use that one.
    moved = event;
  }

  ASSERT_EQ(h.Do(VELQUOR_CALDAV_METHOD_DELETEEVENT, {moved}), 0) << h.LastError();
  EXPECT_NE(h.Do(VELQUOR_CALDAV_METHOD_GETEVENT, {moved}), 0);
}

TEST_P(CalDavComponentServers, ReportsThroughTheFilterMembers) {
  const std::string cal = Calendar();
  // The two events lie on either side of 1 February 2027, and they differ in UID and summary, so
  // each filter below can pick out exactly one of them.
  PutEvent(cal + "lunch.ics", "lunch@example.org", "Lunch", "20270105T120000Z", "20270105T130000Z");
  PutEvent(cal + "review.ics", "review@example.org", "Review", "20270210T090000Z", "20270210T100000Z");
  ASSERT_EQ(h.Do(VELQUOR_CALDAV_METHOD_RESET), 0);
  ASSERT_EQ(h.Config("Depth=2"), "");
  // One filter setting and the summaries it should let through. Property 0 means that nothing is
  // set, and a null text means that value is passed as a number.
  struct Case {
    const char* what;
    int property;
    const char* text;  // nullptr: an int value
    int value;
    const char* summaries;  // sorted, as read inside the handlers
  };
  const Case kCases[] = {
      {"defaults", 0, nullptr, 0, "Lunch,Review"},
      {"time range", VELQUOR_CALDAV_PROP_REPORTFILTERSTARTDATE, "20270201T000000Z", 0, "Review"},
      {"property", VELQUOR_CALDAV_PROP_REPORTFILTERPROPERTY, "SUMMARY=Lunch", 0, "Lunch"},
      {"UID", VELQUOR_CALDAV_PROP_REPORTFILTERUID, "review@example.org", 0, "Review"},
      {"any component", VELQUOR_CALDAV_PROP_REPORTFILTEREVENTTYPE, nullptr, 4, "Lunch,Review"},
      {"to-dos", VELQUOR_CALDAV_PROP_REPORTFILTEREVENTTYPE, nullptr, 1, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a reset handle, so the filter of the case before it does not narrow
    // this one. Depth is then set again for the new request.
    ASSERT_EQ(h.Do(VELQUOR_CALDAV_METHOD_RESET), 0);
    ASSERT_EQ(h.Config("Depth=2"), "");
    if (c.property != 0) {
      ASSERT_EQ(c.text != nullptr ? h.SetText(c.property, c.text) : h.SetInt(c.property, c.value), 0);
    }
    h.events.clear();
    h.summaries.clear();
    ASSERT_EQ(h.Do(VELQUOR_CALDAV_METHOD_GETCALENDARREPORT, {cal}), 0) << h.LastError();
    for (const std::string& e : h.Of("EventDetails")) {
      EXPECT_EQ(e.rfind(cal, 0), 0u) << e;
      // The sink writes "data" in place of calendar text, so this shows that each reported event
      // came with its calendar.
      EXPECT_NE(e.find("|data|"), std::string::npos) << e;
    }
    // The order in which a server reports events is not part of the test, so the summaries are
    // sorted before they are joined as "Lunch,Review".
    std::sort(h.summaries.begin(), h.summaries.end());
    std::string all;
    for (const std::string& summary : h.summaries) all += (all.empty() ? "" : ",") + summary;
    // The to-do case expects an empty text: both stored objects are events, so no handler should
    // have run.
    EXPECT_EQ(all, c.summaries);
  }

  ASSERT_EQ(h.Do(VELQUOR_CALDAV_METHOD_RESET), 0);
  // The range covers both events, so both should be reported as busy times.
  ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_REPORTFILTERSTARTDATE, "20270101T000000Z"), 0);
  ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_REPORTFILTERENDDATE, "20270301T000000Z"), 0);
  ASSERT_EQ(h.Config("Depth=2"), "");
  h.events.clear();
  const int rc = h.Do(VELQUOR_CALDAV_METHOD_GETFREEBUSYREPORT, {cal});
  if (Radicale()) {
    // radicale answers a free-busy-query with an error status.
    EXPECT_NE(rc, 0);
    return;
  }
  ASSERT_EQ(rc, 0) << h.LastError();
  std::vector<std::string> busy = h.Of("FreeBusy");
  std::sort(busy.begin(), busy.end());
  // The part after the bar is the busy type, which is empty here, whereas the scripted answer in
  // FreeBusyReport names one for each range.
  EXPECT_EQ(busy, (std::vector<std::string>{"20270105T120000Z/20270105T130000Z|",
                                            "20270210T090000Z/20270210T100000Z|"}));
  EXPECT_EQ(h.Int(VELQUOR_CALDAV_PROP_FREEBUSYCOUNT), 2);
  EXPECT_EQ(h.Of("EventDetails").size(), 1u);
}

// Each name becomes part of the test's full name, so a failure shows which server it belongs to.
// gtest allows only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Servers, CalDavComponentServers, ::testing::Values(Server::kRadicale, Server::kXandikos),
                         [](const ::testing::TestParamInfo<Server>& info) {
                           return info.param == Server::kRadicale ? "radicale" : "xandikos";
                         });

// ---- apache2 (mod_dav): COPY, MOVE, LOCK and UNLOCK of an event ------------------------

TEST(CalDavComponentApache, EventCopiedMovedLockedAndUnlocked) {
  // Declared before both handles, so it is destroyed after them.
  peer_test::WebDavServerProcess server;
  if (!server.Start(peer_test::DavServer::kApache)) GTEST_SKIP() << server.Failure();
  Host h;
  h.SetInt(VELQUOR_CALDAV_PROP_TIMEOUT, 10);
  ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_UID, "a-1"), 0);
  ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_SUMMARY, "Copied"), 0);
  ASSERT_EQ(h.Do(VELQUOR_CALDAV_METHOD_CREATEEVENT, {server.Url("/a.ics")}), 0) << h.LastError();
  ASSERT_EQ(h.Do(VELQUOR_CALDAV_METHOD_COPYEVENT, {server.Url("/a.ics"), server.Url("/b.ics")}), 0) << h.LastError();
  ASSERT_EQ(h.Do(VELQUOR_CALDAV_METHOD_MOVEEVENT, {server.Url("/b.ics"), server.Url("/c.ics")}), 0) << h.LastError();
  // Reads c.ics, which was reached by a copy and then a move, so the right summary proves both
  // steps. The next read shows that the move left nothing at b.ics.
  ASSERT_EQ(h.Do(VELQUOR_CALDAV_METHOD_GETEVENT, {server.Url("/c.ics")}), 0) << h.LastError();
  EXPECT_EQ(h.Text(VELQUOR_CALDAV_PROP_SUMMARY), "Copied");
  EXPECT_EQ(h.Do(VELQUOR_CALDAV_METHOD_GETEVENT, {server.Url("/b.ics")}), 151);

  // A lock with the lock members; another handle cannot write until UNLOCK.
  ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_LOCKSCOPE, "exclusive"), 0);
  ASSERT_EQ(h.SetText(VELQUOR_CALDAV_PROP_LOCKOWNER, "caldav"), 0);
  ASSERT_EQ(h.SetInt(VELQUOR_CALDAV_PROP_LOCKTIMEOUT, 60), 0);
  ASSERT_EQ(h.Do(VELQUOR_CALDAV_METHOD_LOCKCALENDAR, {server.Url("/a.ics")}), 0) << h.LastError();
  // The token of the lock is kept in the handle that asked for it. The second handle below never
  // receives it, which is why its write is refused.
  ASSERT_NE(h.Text(VELQUOR_CALDAV_PROP_LOCKTOKEN), "");
  Host other;
  other.SetInt(VELQUOR_CALDAV_PROP_TIMEOUT, 10);
  // The second handle reads the event first, so its update sends a complete event with a changed
  // summary. Reading is possible in spite of the lock.
  ASSERT_EQ(other.Do(VELQUOR_CALDAV_METHOD_GETEVENT, {server.Url("/a.ics")}), 0) << other.LastError();
  ASSERT_EQ(other.SetText(VELQUOR_CALDAV_PROP_SUMMARY, "Changed"), 0);
  EXPECT_EQ(other.Do(VELQUOR_CALDAV_METHOD_UPDATEEVENT, {server.Url("/a.ics")}), 151);
  // 423 is the HTTP status for a locked resource. Code 151 alone would not do, since it also
  // stands for other HTTP errors such as the 405 seen with xandikos.
  EXPECT_NE(other.LastError().find("423"), std::string::npos) << other.LastError();
  ASSERT_EQ(h.Do(VELQUOR_CALDAV_METHOD_UNLOCKCALENDAR, {server.Url("/a.ics")}), 0) << h.LastError();
  EXPECT_EQ(h.Text(VELQUOR_CALDAV_PROP_LOCKTOKEN), "");
  // The same update that was refused now succeeds with nothing changed in this handle, so the lock
  // was what had stopped it.
  EXPECT_EQ(other.Do(VELQUOR_CALDAV_METHOD_UPDATEEVENT, {server.Url("/a.ics")}), 0) << other.LastError();
}

}  // namespace
}  // namespace velquor

// The CalDAV engine against real servers on 127.0.0.1: radicale and
// xandikos, each started here on a scratch collection root. Calendars are
// listed, created (with a time zone in CDATA), renamed and recoloured;
// events are written, read back, exported and deleted.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "net/client/scripted_peer.h"
#include "tool_oracle.h"
#include "web/dav/caldav_client_engine.h"
#include "web/dav/dav_collection_servers.h"
#include "web/dav/dav_scripted_answer.h"

namespace velquor {
namespace {


// Keeps what the engine reports in the order it arrives. Nothing here empties the lists, so a test
// that counts events clears them just before the call it looks at; otherwise the callbacks of
// earlier calls count too.
struct Recorder : CalDavEventInterface {
  // Code and text are joined by one blank, so code 701 with "Calendar is empty." is stored as "701
  // Calendar is empty.".
  void Error(int32_t code, const char* text) override { errors.push_back(std::to_string(code) + " " + text); }
  // The blank goes in even when the type is empty, so a period without a type is stored with a
  // leading blank, as " 20270105T120000Z/20270105T130000Z". Expected values have to include it.
  void FreeBusy(const char* type, const char* range) override { busy.push_back(std::string(type) + " " + range); }
  // The texts are copied into strings, so the records stay valid after the callback returns. The
  // pointers must not be null, as a std::string is built from them.
  void EventDetails(const char* url, const char* status, const char* etag, const char* data,
                    const char* summary) override {
    events.push_back({url, status, etag, data, summary});
  }
  // The field order matches the braces in EventDetails, which fill the struct by position. As the
  // fields share one type, a changed order would still compile and would swap values silently.
  struct Event {
    std::string url, status, etag, data, summary;
  };
  std::vector<Event> events;
  std::vector<std::string> busy, errors;
};

using Server = peer_test::CollectionServer;

// A name set by PROPPATCH, UTF-8 and markup: it reads back as written.
constexpr const char* kRenamed = "Gr\xc3\xbc\xc3\x9f" "e & <Co>";

// Runs its tests once per server named in the instantiation below. GoogleTest builds a new fixture
// for each run, so no calendar, ETag or recorded callback passes from one test to the next. The
// helpers hide the different paths of the two servers; a test asks Radicale() just where their
// behaviour differs.
class CalDavServers : public ::testing::TestWithParam<Server> {
 protected:
  // GTEST_SKIP in SetUp also keeps the test body from running, so a machine where the server
  // cannot be started reports a skip with the reason instead of a failure.
  void SetUp() override {
    if (!server_.Start(GetParam())) GTEST_SKIP() << server_.Failure();
    engine.SetEventInterface(&recorder);
    // Set before the first request, as the tests look into SentHeaders and SentBody after their
    // calls.
    engine.KeepSentRequest = 1;
    SignIn(engine);
  }
  // A client of the server's user.
  static void SignIn(CalDavClientEngine& client) {
    // Static and with the client as argument, so that a test can sign in a second engine for the
    // same user. Such an engine gets no recorder and no KeepSentRequest: its callbacks do not mix
    // with those of the fixture's engine.
    client.SetTimeout(10, true);
    client.SetUser("alice");
    client.SetPassword("secret");
  }
  bool Radicale() const { return server_.Radicale(); }
  std::string Url(const std::string& path) const { return server_.Url(path); }
  // Ends with a slash, so that a collection name can be appended: "work/" becomes /alice/work/ on
  // radicale and /user/calendars/work/ on xandikos.
  std::string Home() const { return Radicale() ? Url("/alice/") : Url("/user/calendars/"); }
  std::string Error() const { return engine.lastErrorText.CStr(); }
  std::string SentBody() const { return engine.SentBody.CStr(); }
  // The object at url as the server holds it, as the python3 script prints
  // it from cal (python3-icalendar's reading).
  std::string ReadBack(const std::string& url, const std::string& script) {
    // The object is fetched with the fixture's own engine, so its event members and ETag
    // afterwards are those of this GET and unsaved changes are gone. EXPECT is used because ASSERT
    // returns without a value, which a function returning a string cannot do; after a failure the
    // caller's comparison still runs.
    std::string lines;
    EXPECT_EQ(engine.GetEvent(url.c_str()), 0) << Error();
    // The script finds the served text in the file named by sys.argv[1] and opens it as bytes, so
    // python changes neither line ends nor charset before the parser sees it. What the script
    // printed is shown if the run fails.
    EXPECT_TRUE(testing_oracle::RunSystemPython(
        "import sys, icalendar\ncal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())\n" + script,
        engine.TransferredData.CStr(), &lines))
        << lines;
    return lines;
  }
  // Compares the whole href, the trailing slash included, and gives -1 if the calendar is not
  // listed. The index belongs to the list as it is now: search again after another ListCalendars.
  int FindCalendar(const std::string& url) {
    for (int i = 0; i < engine.CalendarCount(); ++i) {
      if (url == engine.Calendar(i)->GetValue("href")) return i;
    }
    return -1;
  }

  // The server's calendar (radicale has none: one is made).
  std::string Cal() {
    // Call this once in a test and keep the URL: on radicale a further call would send
    // CreateCalendar for a collection that already exists.
    const std::string cal = Radicale() ? Url("/alice/cal/") : Url("/user/calendars/calendar/");
    if (Radicale()) {
      EXPECT_EQ(engine.CreateCalendar(cal.c_str(), "", ""), 0) << Error();
    }
    return cal;
  }

  // Declared first and so destroyed last: the engine is gone before the object that holds its
  // server.
  peer_test::CollectionServerProcess server_;
  CalDavClientEngine engine;
  Recorder recorder;
};

// Updates and deletes carry the ETag of the event read: a change made on the
// server in between makes them fail with the server's 412.
TEST_P(CalDavServers, UpdatesCarryTheETagRead) {
  // The engine holds no ETag at this point, which is why the first PUT goes out as a create.
  const std::string event = Cal() + "e.ics";
  engine.SetUID("e-1@example.org");
  engine.SetTimestamp("20270101T000000Z");
  engine.SetStartDate("20270105T090000Z");
  engine.SetSummary("First");
  ASSERT_EQ(engine.PutEvent(event.c_str()), 0) << Error();
  EXPECT_NE(std::string(engine.SentHeaders.CStr()).find("\r\nIf-None-Match: *\r\n"), std::string::npos);
  // Fetches the ETag the server gave the object. It is copied because engine.ETag follows later
  // answers, while the check below needs the value as it was before the other client's change.
  ASSERT_EQ(engine.GetEvent(event.c_str()), 0) << Error();
  const std::string read = engine.ETag.CStr();
  ASSERT_FALSE(read.empty());

  // Plays another user of the same object. It reads first, so its PUT carries the current ETag and
  // is accepted; from then on the ETag in the first engine is stale.
  CalDavClientEngine other;
  SignIn(other);
  ASSERT_EQ(other.GetEvent(event.c_str()), 0) << other.lastErrorText.CStr();
  ASSERT_EQ(other.SetSummary("Theirs"), 0);
  ASSERT_EQ(other.PutEvent(event.c_str()), 0) << other.lastErrorText.CStr();

  ASSERT_EQ(engine.SetSummary("Mine"), 0);
  // The return value is the engine's own code, 151; the HTTP status stands apart in StatusCode.
  EXPECT_EQ(engine.PutEvent(event.c_str()), 151);
  EXPECT_EQ(engine.StatusCode, 412);
  EXPECT_NE(std::string(engine.SentHeaders.CStr()).find("\r\nIf-Match: " + read + "\r\n"), std::string::npos);
  // A DELETE without a condition would have removed the object. That it is refused too shows that
  // the failed PUT did not make the engine drop its precondition.
  EXPECT_EQ(engine.DeleteEvent(event.c_str()), 151);
  EXPECT_EQ(engine.StatusCode, 412);
  // Read through the other client, to show that neither refused request touched the object on the
  // server.
  ASSERT_EQ(other.GetEvent(event.c_str()), 0);
  EXPECT_STREQ(other.Summary.CStr(), "Theirs");

  // Reading again takes over the new ETag, but it also replaces Summary by "Theirs", so "Mine" has
  // to be set after the GET and not before it.
  ASSERT_EQ(engine.GetEvent(event.c_str()), 0) << Error();
  ASSERT_EQ(engine.SetSummary("Mine"), 0);
  ASSERT_EQ(engine.PutEvent(event.c_str()), 0) << Error();
  // There is no GET between this DELETE and the PUT, which changed the object. It passes just if
  // the engine does not send the ETag from before its own PUT.
  ASSERT_EQ(engine.DeleteEvent(event.c_str()), 0) << Error();
}

// An event the host imports is a new object: the ETag of the answer before
// (another object's) is not taken for it, so its create asks for no match.
TEST_P(CalDavServers, AnImportedEventIsCreatedAsANewObject) {
  const std::string cal = Cal();
  const std::string read = cal + "read.ics";
  const std::string imported = cal + "imported.ics";
  engine.SetUID("read-1@example.org");
  engine.SetTimestamp("20270101T000000Z");
  engine.SetStartDate("20270105T090000Z");
  engine.SetSummary("Read");
  ASSERT_EQ(engine.PutEvent(read.c_str()), 0) << Error();
  ASSERT_EQ(engine.GetEvent(read.c_str()), 0) << Error();
  ASSERT_FALSE(engine.ETag.IsEmpty());
  // The host drops the ETag of read.ics itself. Sent as If-Match for imported.ics, where nothing
  // is stored yet, it could not match and the PUT would be refused.
  ASSERT_EQ(engine.SetETag(""), 0);
  ASSERT_EQ(engine.ImportICS("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//y//EN\r\nBEGIN:VEVENT\r\n"
                             "UID:imported-1@example.org\r\nDTSTAMP:20270101T000000Z\r\n"
                             "DTSTART:20270106T090000Z\r\nSUMMARY:Imported\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"),
            0)
      << Error();
  // The import must not bring an ETag in either: it is still empty when the PUT below decides
  // between create and update.
  EXPECT_STREQ(engine.ETag.CStr(), "");
  ASSERT_EQ(engine.PutEvent(imported.c_str()), 0) << Error();
  const std::string sent = engine.SentHeaders.CStr();
  EXPECT_NE(sent.find("\r\nIf-None-Match: *\r\n"), std::string::npos) << sent;
  // "If-None-Match" does not contain the text "If-Match", so this search and the one above do not
  // get in each other's way.
  EXPECT_EQ(sent.find("If-Match"), std::string::npos) << sent;
  ASSERT_EQ(engine.GetEvent(imported.c_str()), 0) << Error();
  EXPECT_STREQ(engine.Summary.CStr(), "Imported");
}

// What the event read holds beside its members is written back after a
// change of another field: the calendar's own lines (X-WR-CALNAME,
// CALSCALE), every part of its time zones (the historical rules of
// Europe/Berlin, a second VTIMEZONE), X- properties, a second RDATE, an
// alarm's own X- line, and the parameters of the properties the event holds
// (SUMMARY;LANGUAGE, DESCRIPTION;ALTREP kept when its value changes,
// ORGANIZER;CN as the host sets it); blanks around a value stay.
// python3-icalendar reads what the server then holds.
TEST_P(CalDavServers, WhatTheEventReadHoldsSurvivesAnUpdate) {
  if (!testing_oracle::HaveTool("/usr/bin/python3")) GTEST_SKIP() << "python3 is not installed";
  const std::string event = Cal() + "k.ics";
  // The Berlin zone has two STANDARD parts, the one from 1996 before the one from 1981. Start and
  // end use different zones: 09:00 in Berlin at +0100 is 08:00 UTC, and 04:00 in New York at -0500
  // is 09:00 UTC, so the event lasts one hour. A zone lost or mixed up on the way would change
  // that.
  const std::string text =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//y//EN\r\nCALSCALE:GREGORIAN\r\nX-WR-CALNAME:Team\r\n"
      "X-WR-TIMEZONE:Europe/Berlin\r\nBEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nX-LIC-LOCATION:Europe/Berlin\r\n"
      "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nTZNAME:CEST\r\nDTSTART:19810329T020000\r\n"
      "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\nBEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\n"
      "TZOFFSETTO:+0100\r\nTZNAME:CET\r\nDTSTART:19961027T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
      "COMMENT:current rule\r\nEND:STANDARD\r\nBEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
      "TZNAME:CET\r\nDTSTART:19810927T030000\r\nRRULE:FREQ=YEARLY;UNTIL=19950924T010000Z;BYMONTH=9;BYDAY=-1SU\r\n"
      "END:STANDARD\r\nEND:VTIMEZONE\r\nBEGIN:VTIMEZONE\r\nTZID:America/New_York\r\nBEGIN:STANDARD\r\n"
      "DTSTART:19701101T020000\r\nTZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
      "BEGIN:VEVENT\r\nUID:k-1@example.org\r\nDTSTAMP:20270101T000000Z\r\n"
      "DTSTART;TZID=Europe/Berlin:20270105T090000\r\nDTEND;TZID=America/New_York:20270105T040000\r\n"
      "SUMMARY;LANGUAGE=de: lead and trail \r\nDESCRIPTION;ALTREP=\"cid:part1@example.org\":Agenda\r\n"
      "ORGANIZER;CN=\"Doe, Jane\":mailto:jane@example.org\r\nRDATE:20270112T090000Z\r\nRDATE:20270119T090000Z\r\n"
      "X-APPLE-TRAVEL-ADVISORY-BEHAVIOR:AUTOMATIC\r\nX-CUSTOM;X-P=1:value\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
      "TRIGGER:-PT15M\r\nDESCRIPTION:Soon\r\nX-WR-ALARMUID:alarm-1\r\nEND:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  ASSERT_EQ(engine.ImportICS(text.c_str()), 0) << Error();
  // Puts the text on the server and reads it back, so that the update below starts from an event
  // that was read and not from one that was imported.
  ASSERT_EQ(engine.PutEvent(event.c_str()), 0) << Error();
  ASSERT_EQ(engine.GetEvent(event.c_str()), 0) << Error();
  EXPECT_STREQ(engine.Summary.CStr(), " lead and trail ");
  EXPECT_STREQ(engine.Organizer.CStr(), "mailto:jane@example.org");
  // The members have room for one standard rule, here the one from 1996. The one from 1981 can
  // come back just if the engine keeps it beside its members.
  EXPECT_STREQ(engine.TimeZone.StdStart.CStr(), "19961027T030000");
  // A change is needed for this test to mean anything: after a GET without one, PutEvent sends the
  // fetched text again, and that would trivially keep each line.
  ASSERT_EQ(engine.SetLocation("Room 4"), 0);
  ASSERT_EQ(engine.SetDescription("New agenda"), 0);
  ASSERT_EQ(engine.SetOrganizer("mailto:bob@example.org"), 0);
  const char* result = "";
  // The brackets name the property and the text after the next equals sign is the parameter,
  // CN=Bob. It takes the place of the CN that was read, "Doe, Jane", which belongs to the former
  // organizer.
  ASSERT_EQ(engine.Configure("PropertyAttribute[ORGANIZER]=CN=Bob", result), 0) << Error();
  ASSERT_EQ(engine.PutEvent(event.c_str()), 0) << Error();
  // Zone parts and RDATE values are sorted before printing, so their order in the stored text does
  // not matter. ical() turns the bytes of to_ical() into a string, which keeps python's b'' prefix
  // out of the output. Iterating e['RDATE'] relies on the event having two RDATE lines, for which
  // the parser gives a list.
  const std::string lines = ReadBack(
      event,
      "def ical(v):\n"
      "    v = v.to_ical()\n"
      "    return v.decode() if isinstance(v, bytes) else v\n"
      "print('CAL', cal['CALSCALE'], cal['X-WR-CALNAME'], cal['X-WR-TIMEZONE'])\n"
      "for z in cal.walk('VTIMEZONE'):\n"
      "    print('TZ', z['TZID'], z.get('X-LIC-LOCATION'), sorted((p.name, ical(p['DTSTART']), ical(p['TZOFFSETTO']),\n"
      "          str(p.get('COMMENT', ''))) for p in z.subcomponents))\n"
      "for e in cal.walk('VEVENT'):\n"
      "    for name in ('SUMMARY', 'DESCRIPTION', 'ORGANIZER', 'LOCATION', 'X-CUSTOM'):\n"
      "        print(name, repr(str(e[name])), dict(e[name].params))\n"
      "    print('RDATE', sorted(d.dt.isoformat() for r in e['RDATE'] for d in r.dts))\n"
      "    print('X-APPLE', e['X-APPLE-TRAVEL-ADVISORY-BEHAVIOR'])\n"
      "for a in cal.walk('VALARM'):\n"
      "    print('ALARM', a['X-WR-ALARMUID'])\n");
  // The parts of a zone are sorted by name and then by DTSTART, so 1981 stands before 1996 here
  // although the text has them the other way round. "None" for America/New_York means that the
  // zone had no X-LIC-LOCATION and got none.
  EXPECT_EQ(lines,
            "CAL GREGORIAN Team Europe/Berlin\n"
            "TZ Europe/Berlin Europe/Berlin [('DAYLIGHT', '19810329T020000', '+0200', ''), "
            "('STANDARD', '19810927T030000', '+0100', ''), ('STANDARD', '19961027T030000', '+0100', 'current rule')]\n"
            "TZ America/New_York None [('STANDARD', '19701101T020000', '-0500', '')]\n"
            "SUMMARY ' lead and trail ' {'LANGUAGE': 'de'}\n"
            "DESCRIPTION 'New agenda' {'ALTREP': 'cid:part1@example.org'}\n"
            "ORGANIZER 'mailto:bob@example.org' {'CN': 'Bob'}\n"
            "LOCATION 'Room 4' {}\n"
            "X-CUSTOM 'value' {'X-P': '1'}\n"
            "RDATE ['2027-01-12T09:00:00+00:00', '2027-01-19T09:00:00+00:00']\n"
            "X-APPLE AUTOMATIC\nALARM alarm-1\n")
      << engine.TransferredData.CStr();
}

// Alarms, attendees and lines without a value come back as read after a
// change of the summary: every alarm (ACTION:NONE and an X- action as well)
// with its trigger's parameters (RELATED=END, VALUE=DATE-TIME), the replies
// of the attendees the host keeps in Attendees (AttendeeFormat 0 shows the
// bare addresses), the parameters of PRIORITY, and X- lines without a value
// at every level. python3-icalendar reads what the server then holds.
TEST_P(CalDavServers, AlarmsRepliesAndEmptyLinesSurviveAnUpdate) {
  if (!testing_oracle::HaveTool("/usr/bin/python3")) GTEST_SKIP() << "python3 is not installed";
  const std::string event = Cal() + "a.ics";
  // The comma in CN="Doe, Carol" stands inside quotes and must not be taken for a separator,
  // although Attendees joins its addresses with commas. The empty X- lines sit in the calendar,
  // the event and an alarm, and X-EMPTY-P also has a parameter to keep.
  const std::string text =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//y//EN\r\nX-CAL-EMPTY:\r\nBEGIN:VEVENT\r\n"
      "UID:a-1@example.org\r\nDTSTAMP:20270101T000000Z\r\nDTSTART:20270105T090000Z\r\nDTEND:20270105T100000Z\r\n"
      "SUMMARY:Review\r\nPRIORITY;X-P=1:5\r\nORGANIZER;CN=Ann:mailto:ann@example.org\r\n"
      "ATTENDEE;CN=Bob;PARTSTAT=ACCEPTED;ROLE=REQ-PARTICIPANT;RSVP=TRUE:mailto:bob@example.org\r\n"
      "ATTENDEE;CN=\"Doe, Carol\";PARTSTAT=DECLINED:mailto:carol@example.org\r\n"
      "X-EMPTY:\r\nX-EMPTY-P;X-Q=1:\r\n"
      "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER;RELATED=END:-PT10M\r\nDESCRIPTION:Wrap up\r\n"
      "X-ALARM-EMPTY:\r\nEND:VALARM\r\n"
      "BEGIN:VALARM\r\nACTION:AUDIO\r\nTRIGGER;VALUE=DATE-TIME:20270105T084500Z\r\nEND:VALARM\r\n"
      "BEGIN:VALARM\r\nACTION:NONE\r\nTRIGGER;VALUE=DATE-TIME:19760401T005545Z\r\nEND:VALARM\r\n"
      "BEGIN:VALARM\r\nACTION:X-VENDOR-PUSH\r\nTRIGGER:-PT5M\r\nDESCRIPTION:Push\r\nEND:VALARM\r\n"
      "END:VEVENT\r\nEND:VCALENDAR\r\n";
  ASSERT_EQ(engine.ImportICS(text.c_str()), 0) << Error();
  ASSERT_EQ(engine.PutEvent(event.c_str()), 0) << Error();
  ASSERT_EQ(engine.GetEvent(event.c_str()), 0) << Error();
  // The expected address list and the list given to SetAttendees below both rest on this format,
  // so the default is checked first.
  ASSERT_EQ(engine.AttendeeFormat, 0);
  EXPECT_STREQ(engine.Attendees.CStr(), "mailto:bob@example.org,mailto:carol@example.org");
  EXPECT_EQ(engine.AlarmCount(), 4);
  ASSERT_EQ(engine.SetSummary("Review, moved"), 0);
  // Three cases in one call: bob stays and must get back the CN, PARTSTAT, ROLE and RSVP that the
  // list of bare addresses does not show; carol is left out and must go; dave is new and must get
  // no parameters from the others.
  ASSERT_EQ(engine.SetAttendees("mailto:bob@example.org,mailto:dave@example.org"), 0);
  ASSERT_EQ(engine.PutEvent(event.c_str()), 0) << Error();
  // Lost and empty lines have to be told apart. The calendar line prints 'None' if it is lost and
  // '' if it is empty; for the alarm, "in" asks whether the line is there, as its value says
  // nothing. The alarms are printed unsorted, so a changed order fails too.
  const std::string lines = ReadBack(
      event,
      "def ical(v):\n"
      "    v = v.to_ical()\n"
      "    return v.decode() if isinstance(v, bytes) else v\n"
      "print('CAL', repr(str(cal.get('X-CAL-EMPTY'))))\n"
      "for e in cal.walk('VEVENT'):\n"
      "    print('SUMMARY', str(e['SUMMARY']))\n"
      "    print('PRIORITY', ical(e['PRIORITY']), dict(e['PRIORITY'].params))\n"
      "    for a in e['ATTENDEE']:\n"
      "        print('ATTENDEE', str(a), sorted(a.params.items()))\n"
      "    for name in ('X-EMPTY', 'X-EMPTY-P'):\n"
      "        print(name, repr(str(e[name])), dict(e[name].params))\n"
      "    for a in e.walk('VALARM'):\n"
      "        print('ALARM', str(a['ACTION']), ical(a['TRIGGER']), sorted(a['TRIGGER'].params.items()),\n"
      "              repr(str(a.get('DESCRIPTION', ''))), 'X-ALARM-EMPTY' in a)\n");
  EXPECT_EQ(lines,
            "CAL ''\n"
            "SUMMARY Review, moved\n"
            "PRIORITY 5 {'X-P': '1'}\n"
            "ATTENDEE mailto:bob@example.org [('CN', 'Bob'), ('PARTSTAT', 'ACCEPTED'), ('ROLE', 'REQ-PARTICIPANT'), "
            "('RSVP', 'TRUE')]\n"
            "ATTENDEE mailto:dave@example.org []\n"
            "X-EMPTY '' {}\n"
            "X-EMPTY-P '' {'X-Q': '1'}\n"
            "ALARM DISPLAY -PT10M [('RELATED', 'END')] 'Wrap up' True\n"
            "ALARM AUDIO 20270105T084500Z [('VALUE', 'DATE-TIME')] '' False\n"
            "ALARM NONE 19760401T005545Z [('VALUE', 'DATE-TIME')] '' False\n"
            "ALARM X-VENDOR-PUSH -PT5M [] 'Push' False\n")
      << engine.TransferredData.CStr();
}

// A recurring event and an occurrence of it edited apart are one object:
// two VEVENTs of one UID, the second with RECURRENCE-ID (RFC 4791 section
// 4.1). The members hold the last one read; a change of it writes back the
// other one as it was, whichever comes first. python3-icalendar reads what
// the server then holds.
TEST_P(CalDavServers, EveryComponentOfTheObjectSurvivesAnUpdate) {
  if (!testing_oracle::HaveTool("/usr/bin/python3")) GTEST_SKIP() << "python3 is not installed";
  // The lines after BEGIN and UID (a calendar holds one object of a UID).
  const std::string master =
      "DTSTAMP:20270101T000000Z\r\nDTSTART:20270104T090000Z\r\n"
      "DURATION:PT1H\r\nRRULE:FREQ=WEEKLY;COUNT=5\r\nSUMMARY:Weekly\r\nX-CUSTOM:master\r\nEND:VEVENT\r\n";
  // The series runs weekly from 4 January 09:00, so its second occurrence falls on 11 January
  // 09:00. RECURRENCE-ID names it by that original time, while DTSTART has the new one, 14:00.
  const std::string moved =
      "DTSTAMP:20270101T000000Z\r\nRECURRENCE-ID:20270111T090000Z\r\n"
      "DTSTART:20270111T140000Z\r\nDURATION:PT1H\r\nSUMMARY:Moved\r\nX-CUSTOM:moved\r\nEND:VEVENT\r\n";
  // "held" is the summary the engine's members must show after the GET, and so the event that is
  // then changed; "expected" is what the script prints after the update.
  struct Case {
    const char* file;
    bool masterFirst;
    const char* held;
    const char* expected;
  };
  // The event that comes last in the text is the one held: with the master first it is "Moved",
  // with the order turned round it is "Weekly". Just that one gets ", changed" in the expected
  // lines.
  const Case cases[] = {
      {"r1.ics", true, "Moved",
       "- 'Weekly' FREQ=WEEKLY;COUNT=5 20270104T090000Z master\n"
       "20270111T090000Z 'Moved, changed' - 20270111T140000Z moved\n"},
      {"r2.ics", false, "Weekly",
       "- 'Weekly, changed' FREQ=WEEKLY;COUNT=5 20270104T090000Z master\n"
       "20270111T090000Z 'Moved' - 20270111T140000Z moved\n"},
  };
  const std::string cal = Cal();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string event = cal + c.file;
    // Both VEVENTs of one case share this UID, which makes them one object; taking it from the
    // file name gives the second case another UID in the same calendar.
    const std::string uid = "UID:" + std::string(c.file) + "@example.org\r\n";
    const std::string begin = "BEGIN:VEVENT\r\n" + uid;
    const std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//y//EN\r\n" +
                             (c.masterFirst ? begin + master + begin + moved : begin + moved + begin + master) +
                             "END:VCALENDAR\r\n";
    // Written by another client.
    CalDavClientEngine other;
    SignIn(other);
    ASSERT_EQ(other.ImportICS(text.c_str()), 0) << other.lastErrorText.CStr();
    ASSERT_EQ(other.PutEvent(event.c_str()), 0) << other.lastErrorText.CStr();
    // This engine has not seen the text before, so the component it does not hold in its members
    // can come back just from what this GET kept.
    ASSERT_EQ(engine.GetEvent(event.c_str()), 0) << Error();
    ASSERT_STREQ(engine.Summary.CStr(), c.held);
    ASSERT_EQ(engine.SetSummary((std::string(c.held) + ", changed").c_str()), 0);
    ASSERT_EQ(engine.PutEvent(event.c_str()), 0) << Error();
    // An absent property prints as '-', which sorts before the digits of a RECURRENCE-ID. The
    // master therefore comes out first whatever order the stored text has, and one expected text
    // serves for both.
    const std::string lines = ReadBack(
        event,
        "def ical(e, name):\n"
        "    return e[name].to_ical().decode() if name in e else '-'\n"
        "for line in sorted('%s %r %s %s %s' % (ical(e, 'RECURRENCE-ID'), str(e['SUMMARY']), ical(e, 'RRULE'),\n"
        "                   ical(e, 'DTSTART'), e['X-CUSTOM']) for e in cal.walk('VEVENT')):\n"
        "    print(line)\n");
    EXPECT_EQ(lines, c.expected) << engine.TransferredData.CStr();
  }
}

// A custom REPORT with an XML body goes as application/xml (xandikos
// refuses one without a type with 415), or with the type the host's lines
// give.
TEST_P(CalDavServers, CustomReportWithAnXmlBody) {
  const std::string cal = Cal();
  // One stored event is enough: it gives the REPORT a getetag to return, which the check at the
  // end of the loop needs.
  engine.SetUID("r-1@example.org");
  engine.SetTimestamp("20270101T000000Z");
  engine.SetStartDate("20270105T090000Z");
  ASSERT_EQ(engine.PutEvent((cal + "r.ics").c_str()), 0) << Error();
  // The filter names just VCALENDAR and sets no further condition, so the event stored above
  // matches without a time range or property.
  const std::string query =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><C:calendar-query xmlns:D=\"DAV:\" "
      "xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><D:prop><D:getetag/></D:prop><C:filter>"
      "<C:comp-filter name=\"VCALENDAR\"/></C:filter></C:calendar-query>";
  // The second case writes the header name in lower case: names of HTTP headers ignore case, so
  // the engine has to recognise the line as the host's own content type.
  for (const char* lines : {"Depth: 1", "Depth: 1\r\ncontent-type: text/xml"}) {
    SCOPED_TRACE(lines);
    engine.SetOtherHeaders(lines);
    ASSERT_EQ(engine.CustomRequest("REPORT", cal.c_str(), query.c_str()), 0) << Error();
    const std::string head = engine.SentHeaders.CStr();
    const bool own = std::string(lines).find("content-type") != std::string::npos;
    // Both directions in one comparison: without a type from the host the default header must be
    // there, with one it must be absent, since a request is to have a single Content-Type.
    EXPECT_EQ(head.find("Content-Type: application/xml; charset=utf-8\r\n") != std::string::npos, !own) << head;
    const char* result = "";
    // Selects an element of the parsed answer by its path, written without namespace prefixes;
    // "XText" then reads the text of that element. A text that is not empty shows that the answer
    // was a real multistatus with an ETag in it.
    ASSERT_EQ(engine.Configure("XPath=/multistatus/response/propstat/prop/getetag", result), 0) << Error();
    engine.Configure("XText", result);
    EXPECT_STRNE(result, "");
  }
  engine.SetOtherHeaders("");
}

// Takes one calendar through its whole life: created, found by a listing, changed, listed again
// and deleted. The listings start at the server's root, so the engine has to find the user's
// calendars from there. Radicale starts without one; xandikos has its own from the start.
TEST_P(CalDavServers, Calendars) {
  ASSERT_EQ(engine.ListCalendars(Url("/").c_str()), 0) << Error();
  EXPECT_EQ(engine.CalendarCount(), Radicale() ? 0 : 1);

  // MKCALENDAR with a name, a description and a time zone in CDATA.
  engine.TimeZone.Id.Assign("Europe/Berlin");
  engine.TimeZone.StdStart.Assign("19701025T030000");
  engine.TimeZone.StdOffsetFrom.Assign("+0200");
  engine.TimeZone.StdOffsetTo.Assign("+0100");
  engine.TimeZone.StdName.Assign("CET");
  // The trailing slash matters for more than the request: FindCalendar compares this string with
  // the href the server lists.
  const std::string cal = Home() + "work/";
  ASSERT_EQ(engine.CreateCalendar(cal.c_str(), "Work & Play", "Meetings"), 0) << Error();
  const std::string body = SentBody();
  // The two ways of quoting side by side: the zone's text stands unescaped in a CDATA section,
  // line ends included, while the ampersand of the name is escaped. The searched texts start after
  // the namespace prefix, so the check does not depend on which prefix is used.
  EXPECT_NE(body.find("calendar-timezone><![CDATA[BEGIN:VCALENDAR\r\nPRODID:"), std::string::npos) << body;
  EXPECT_NE(body.find("BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"), std::string::npos) << body;
  EXPECT_NE(body.find("displayname>Work &amp; Play</"), std::string::npos) << body;
  EXPECT_NE(body.find("calendar-data version=\"2.0\" content-type=\"text/calendar\"/>"), std::string::npos) << body;

  ASSERT_EQ(engine.ListCalendars(Url("/").c_str()), 0) << Error();
  int at = FindCalendar(cal);
  ASSERT_GE(at, 0) << engine.CalendarCount();
  // The listing gives the name with its markup resolved, so "&amp;" is a plain ampersand again.
  EXPECT_STREQ(engine.Calendar(at)->GetValue("displayname"), "Work & Play");
  EXPECT_STRNE(engine.Calendar(at)->GetValue("getctag"), "");

  // PROPPATCH of the display name and colour.
  engine.Calendar(at)->SetValue("displayname", kRenamed);
  engine.Calendar(at)->SetValue("calendar-color", "#ff0000ff");
  // SetValue changes just the entry in the engine's list. This call takes the values from the
  // entry at the given index and sends them to the URL.
  ASSERT_EQ(engine.UpdateCalendar(cal.c_str(), at), 0) << Error();
  EXPECT_NE(SentBody().find("calendar-color>#ff0000ff</"), std::string::npos) << SentBody();
  // Lists again so that the values compared come from the server and not from the entry changed
  // above; the index is looked up anew with them.
  ASSERT_EQ(engine.ListCalendars(Url("/").c_str()), 0) << Error();
  at = FindCalendar(cal);
  ASSERT_GE(at, 0);
  EXPECT_STREQ(engine.Calendar(at)->GetValue("displayname"), kRenamed);
  if (Radicale()) {
    // xandikos keeps the colour but does not list it under allprop.
    EXPECT_STREQ(engine.Calendar(at)->GetValue("calendar-color"), "#ff0000ff");
  }
  // The count is one past the last index, the smallest one that must be refused. The engine does
  // so with its own code and text.
  EXPECT_EQ(engine.UpdateCalendar(cal.c_str(), engine.CalendarCount()), kDavBadArgument);
  EXPECT_STREQ(engine.lastErrorText.CStr(), "Invalid Calendar index");

  ASSERT_EQ(engine.DeleteCalendar(cal.c_str()), 0) << Error();
  ASSERT_EQ(engine.ListCalendars(Url("/").c_str()), 0) << Error();
  EXPECT_EQ(FindCalendar(cal), -1);
}

// One event goes through the calls in a fixed order, and the steps build on each other: the export
// needs the text just fetched, the first PUT after it needs an unchanged event, and the second one
// needs the change.
TEST_P(CalDavServers, Events) {
  const std::string cal = Radicale() ? Url("/alice/cal/") : Url("/user/calendars/calendar/");
  if (Radicale()) {
    ASSERT_EQ(engine.CreateCalendar(cal.c_str(), "", ""), 0) << Error();
  }
  engine.SetUID("ev-1@example.org");
  engine.SetTimestamp("20270101T000000Z");
  // Without a trailing Z these are local times. They get their meaning from the TZID parameter set
  // through StartDateAttrs and EndDateAttrs and from the zone with the same Id.
  engine.SetStartDate("20270105T090000");
  engine.SetEndDate("20270105T100000");
  const char* result = "";
  engine.Configure("StartDateAttrs=TZID=Europe/Berlin", result);
  engine.Configure("EndDateAttrs=TZID=Europe/Berlin", result);
  engine.TimeZone.Id.Assign("Europe/Berlin");
  engine.TimeZone.StdStart.Assign("19701025T030000");
  engine.TimeZone.StdOffsetFrom.Assign("+0200");
  engine.TimeZone.StdOffsetTo.Assign("+0100");
  engine.TimeZone.DstStart.Assign("19700329T020000");
  engine.TimeZone.DstOffsetFrom.Assign("+0100");
  engine.TimeZone.DstOffsetTo.Assign("+0200");
  // Comma, semicolon and line break are special in iCalendar text and have to be escaped there.
  // The GET below must give them back plain, as they are written here.
  engine.SetSummary("Planning, round 2; agenda");
  engine.SetDescription("Bring:\n- numbers\n- caf\xc3\xa9");
  engine.SetAlarmCount(1);
  engine.Alarm(0)->Action = ICalAlarm::kDisplay;
  engine.Alarm(0)->Trigger.Assign("-PT15M");
  engine.Alarm(0)->Message.Assign("Soon");
  // The URL is already percent-encoded. The event must be reported under exactly this form,
  // neither decoded to a blank nor encoded a second time to %2520.
  const std::string event = cal + "ev%201.ics";
  ASSERT_EQ(engine.PutEvent(event.c_str()), 0) << Error();
  EXPECT_NE(std::string(engine.SentHeaders.CStr()).find("Content-Type: text/calendar\r\n"), std::string::npos);
  EXPECT_FALSE(engine.ETag.IsEmpty());

  // GET: the record and one EventDetails.
  recorder.events.clear();
  ASSERT_EQ(engine.GetEvent(event.c_str()), 0) << Error();
  EXPECT_STREQ(engine.UID.CStr(), "ev-1@example.org");
  EXPECT_STREQ(engine.Summary.CStr(), "Planning, round 2; agenda");
  EXPECT_STREQ(engine.Description.CStr(), "Bring:\n- numbers\n- caf\xc3\xa9");
  EXPECT_STREQ(engine.StartDate.CStr(), "20270105T090000");
  EXPECT_STREQ(engine.StartDateAttrs.CStr(), "TZID=Europe/Berlin");
  EXPECT_STREQ(engine.TimeZone.Id.CStr(), "Europe/Berlin");
  ASSERT_EQ(engine.AlarmCount(), 1);
  EXPECT_STREQ(engine.Alarm(0)->Trigger.CStr(), "-PT15M");
  ASSERT_EQ(recorder.events.size(), 1u);
  EXPECT_EQ(recorder.events[0].url, event);
  EXPECT_EQ(recorder.events[0].summary, "Planning, round 2; agenda");
  EXPECT_FALSE(recorder.events[0].etag.empty());
  // Copied, because the requests that follow replace the engine's transferred data, and the next
  // PUT is compared with this text.
  const std::string fetched = engine.TransferredData.CStr();
  EXPECT_EQ(std::string(engine.RawCalendar.CStr()), fetched);

  // ExportICS of the fetched text: METHOD put in after BEGIN.
  const char* text = "";
  ASSERT_EQ(engine.ExportICS(text), 0);
  EXPECT_EQ(std::string(text).find("BEGIN:VCALENDAR\r\nMETHOD:REQUEST\r\n"), 0u) << text;

  // PUT right after GET sends the fetched text; after a change the record.
  ASSERT_EQ(engine.PutEvent(event.c_str()), 0) << Error();
  EXPECT_EQ(SentBody(), fetched);
  engine.SetLocation("Room 4");
  ASSERT_EQ(engine.PutEvent(event.c_str()), 0) << Error();
  // The line breaks on both sides make the search match a whole line, not the end of another
  // property's name or a longer value.
  EXPECT_NE(SentBody().find("\r\nLOCATION:Room 4\r\n"), std::string::npos);
  // The text is now built from the members, so this shows that the start date keeps its TZID
  // parameter on that path too.
  EXPECT_NE(SentBody().find("\r\nDTSTART;TZID=Europe/Berlin:20270105T090000\r\n"), std::string::npos) << SentBody();
  ASSERT_EQ(engine.GetEvent(event.c_str()), 0) << Error();
  EXPECT_STREQ(engine.Location.CStr(), "Room 4");

  // OPTIONS, then DELETE.
  ASSERT_EQ(engine.GetCalendarOptions(cal.c_str()), 0) << Error();
  // Checked against null before use, as a std::string must not be built from a null pointer.
  const char* dav = engine.GetHeader("DAV");
  ASSERT_NE(dav, nullptr);
  EXPECT_NE(std::string(dav).find("calendar-access"), std::string::npos) << dav;
  // The OPTIONS call has emptied the event members. The DELETE after it works from the URL alone.
  EXPECT_TRUE(engine.UID.IsEmpty());
  ASSERT_EQ(engine.DeleteEvent(event.c_str()), 0) << Error();
  // The GET must fail now: this proves the deletion on the server and not just by the answer to
  // the DELETE.
  EXPECT_NE(engine.GetEvent(event.c_str()), 0);
}

// calendar-query REPORTs with the filter settings over two events, and the
// free-busy-query REPORT (which radicale does not offer).
TEST_P(CalDavServers, Reports) {
  const std::string cal = Radicale() ? Url("/alice/cal/") : Url("/user/calendars/calendar/");
  if (Radicale()) {
    ASSERT_EQ(engine.CreateCalendar(cal.c_str(), "", ""), 0) << Error();
  }
  struct Put {
    const char *uid, *summary, *start, *end;
  };
  for (const Put& p : {Put{"lunch@example.org", "Lunch", "20270105T120000Z", "20270105T130000Z"},
                       Put{"review@example.org", "Review", "20270210T090000Z", "20270210T100000Z"}}) {
    // Starts from empty members, so that nothing of "Lunch", such as the ETag its PUT left behind,
    // goes out with "Review", which is a new object.
    engine.ResetEvent();
    engine.SetUID(p.uid);
    engine.SetTimestamp("20270101T000000Z");
    engine.SetSummary(p.summary);
    engine.SetStartDate(p.start);
    engine.SetEndDate(p.end);
    ASSERT_EQ(engine.PutEvent((cal + p.uid + ".ics").c_str()), 0) << Error();
  }
  // No Depth set: the REPORTs send "Depth: 1" (xandikos answers one of
  // Depth 0 with no events).
  auto summaries = [&] {
    // Joins the summaries with commas, giving "Lunch,Review" for two events and an empty string
    // for none, which is what the to-do case expects.
    std::string all;
    for (const Recorder::Event& e : recorder.events) all += (all.empty() ? "" : ",") + e.summary;
    return all;
  };
  // "set" is a plain function pointer: the lambdas in the table convert to it because they capture
  // nothing.
  struct Case {
    const char* what;
    void (*set)(CalendarReportFilter&);
    const char* summaries;  // in href order: the servers list by name
  };
  // The time range has a start and no end: from 1 February on, "Lunch" on 5 January falls out and
  // "Review" on 10 February stays. The to-do case finds nothing, as both stored objects are
  // events.
  static const Case kCases[] = {
      {"defaults", [](CalendarReportFilter&) {}, "Lunch,Review"},
      {"time range", [](CalendarReportFilter& f) { f.StartDate.Assign("20270201T000000Z"); }, "Review"},
      {"property", [](CalendarReportFilter& f) { f.Property.Assign("SUMMARY=Lunch"); }, "Lunch"},
      {"UID", [](CalendarReportFilter& f) { f.UID.Assign("review@example.org"); }, "Review"},
      {"any component", [](CalendarReportFilter& f) { f.EventType = 4; }, "Lunch,Review"},
      {"to-dos", [](CalendarReportFilter& f) { f.EventType = 1; }, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Without this the filters would add up: the UID of the fourth case would still be set in the
    // fifth and leave just "Review".
    engine.ReportFilter.Clear();
    c.set(engine.ReportFilter);
    recorder.events.clear();
    ASSERT_EQ(engine.GetCalendarReport(cal.c_str()), 0) << Error();
    EXPECT_NE(std::string(engine.SentHeaders.CStr()).find("\r\nDepth: 1\r\n"), std::string::npos);
    // Sorted by URL to match the expected order whatever order the answer had. The file names
    // start with the UIDs, so lunch@ comes before review@.
    std::sort(recorder.events.begin(), recorder.events.end(),
              [](const Recorder::Event& a, const Recorder::Event& b) { return a.url < b.url; });
    EXPECT_EQ(summaries(), c.summaries);
    for (const Recorder::Event& e : recorder.events) {
      // rfind with position 0 looks just at the start of the string: the URL reported must be a
      // full one below the calendar, even if the server's href was a bare path.
      EXPECT_EQ(e.url.rfind(cal, 0), 0u) << e.url;
      EXPECT_FALSE(e.etag.empty());
      EXPECT_NE(e.data.find("BEGIN:VCALENDAR"), std::string::npos);
    }
  }
  // A Depth the host set is the one sent.
  engine.ReportFilter.Clear();
  // The argument is a setting and not the number sent: 1 goes out as "Depth: 0". Setting 0
  // afterwards brings back the default, under which the REPORTs below send "Depth: 1" again.
  ASSERT_EQ(engine.SetDepth(1), 0);
  ASSERT_EQ(engine.GetCalendarReport(cal.c_str()), 0) << Error();
  EXPECT_NE(std::string(engine.SentHeaders.CStr()).find("\r\nDepth: 0\r\n"), std::string::npos);
  ASSERT_EQ(engine.SetDepth(0), 0);
  // Without calendar data: one EventDetails per resource, the event empty.
  engine.ReportFilter.Clear();
  engine.ReportFilter.ReturnCalendarData = 0;
  recorder.events.clear();
  ASSERT_EQ(engine.GetCalendarReport(cal.c_str()), 0) << Error();
  // The first event is checked without sorting, since the same holds for both resources: no data
  // and no summary, but an ETag and a status.
  ASSERT_EQ(recorder.events.size(), 2u);
  EXPECT_EQ(recorder.events[0].data, "");
  EXPECT_EQ(recorder.events[0].summary, "");
  EXPECT_FALSE(recorder.events[0].etag.empty());
  EXPECT_NE(recorder.events[0].status.find("200"), std::string::npos) << recorder.events[0].status;
  EXPECT_TRUE(engine.Summary.IsEmpty());

  engine.ReportFilter.Clear();
  // The range covers both events, from the one on 5 January to the one on 10 February, so two busy
  // periods are expected.
  engine.ReportFilter.StartDate.Assign("20270101T000000Z");
  engine.ReportFilter.EndDate.Assign("20270301T000000Z");
  recorder.events.clear();
  // The result is kept and not asserted at once, because the servers differ here. For radicale the
  // test ends in the branch below, so checks meant for both servers have to stand above it.
  const int rc = engine.GetFreeBusyReport(cal.c_str());
  if (Radicale()) {
    EXPECT_NE(rc, 0);
    return;
  }
  ASSERT_EQ(rc, 0) << Error();
  // With an empty type each string starts with a blank and then the start time, so sorting the
  // text puts the periods in order of time.
  std::sort(recorder.busy.begin(), recorder.busy.end());
  // xandikos writes no FBTYPE: the type is empty.
  EXPECT_EQ(recorder.busy, (std::vector<std::string>{" 20270105T120000Z/20270105T130000Z",
                                                     " 20270210T090000Z/20270210T100000Z"}));
  ASSERT_EQ(engine.FreeBusyList.Count(), 4);
  // The whole answer is also reported as one EventDetails, whose data holds a VFREEBUSY and not an
  // event.
  ASSERT_EQ(recorder.events.size(), 1u);
  EXPECT_NE(recorder.events[0].data.find("BEGIN:VFREEBUSY"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Servers, CalDavServers, ::testing::Values(Server::kRadicale, Server::kXandikos),
                         peer_test::CollectionServerName);

// ---- Scripted answers ---------------------------------------------------------------

using CalDavScripted = DavScripted<CalDavClientEngine, Recorder>;

// Feeds the engine answers that are hard to get from a real server. Each block has its own peer
// with one answer, but engine and recorder are shared by the blocks: the check of the errors
// relies on being first, and blocks that count events clear them before the call.
TEST_F(CalDavScripted, ReportAnswers) {
  using peer_test::ScriptedPeer;
  {
    // An empty body: Error 701 raised, the REPORT succeeds.
    ScriptedPeer peer(folder_, OneAnswer("207 Multi-Status", ""));
    REQUIRE_PEER(peer);
    EXPECT_EQ(engine.GetCalendarReport(Url(peer, "/c/").c_str()), 0) << engine.lastErrorText.CStr();
    EXPECT_EQ(recorder.errors, (std::vector<std::string>{"701 Calendar is empty."}));
  }
  {
    // Well-formed XML with the wrong root element. It gets a code and a text of its own, apart
    // from the broken XML in the next block.
    ScriptedPeer peer(folder_, OneAnswer("207 Multi-Status", "<D:error xmlns:D=\"DAV:\"/>"));
    REQUIRE_PEER(peer);
    EXPECT_EQ(engine.GetCalendarReport(Url(peer, "/c/").c_str()), kDavUnrecognizedReport);
    EXPECT_STREQ(engine.lastErrorText.CStr(), "Unrecognized response.");
  }
  {
    // The document breaks off inside a response. Which code results is left open; the call must
    // fail and leave an error text.
    ScriptedPeer peer(folder_, OneAnswer("207 Multi-Status", "<multistatus xmlns=\"DAV:\"><response>"));
    REQUIRE_PEER(peer);
    EXPECT_NE(engine.GetCalendarReport(Url(peer, "/c/").c_str()), 0);
    EXPECT_FALSE(engine.lastErrorText.IsEmpty());
  }
  {
    // The root has another prefix bound to the DAV: namespace, so it must be recognised by
    // namespace and not by spelling. A multistatus without responses is a success with no events.
    ScriptedPeer peer(folder_, OneAnswer("207 Multi-Status", "<x:multistatus xmlns:x=\"DAV:\"/>"));
    REQUIRE_PEER(peer);
    recorder.events.clear();
    EXPECT_EQ(engine.GetCalendarReport(Url(peer, "/c/").c_str()), 0) << engine.lastErrorText.CStr();
    EXPECT_TRUE(recorder.events.empty());
  }
  {
    // A status-only response, an absolute href without calendar data, and a
    // relative one whose data holds two events.
    const std::string data =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//y//EN\r\nBEGIN:VEVENT\r\nUID:a\r\nSUMMARY:One\r\n"
        "END:VEVENT\r\nBEGIN:VEVENT\r\nUID:b\r\nSUMMARY:Two\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    // The prefixes m and c differ from the usual ones on purpose of the same rule as above. The
    // three responses lead to four callbacks: one for the status alone, one for the resource
    // without data, and two for the resource whose data holds two events.
    ScriptedPeer peer(
        folder_,
        OneAnswer("207 Multi-Status",
                  "<m:multistatus xmlns:m=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><m:response>"
                  "<m:href>/c/gone.ics</m:href><m:status>HTTP/1.1 404 Not Found</m:status></m:response>"
                  "<m:response><m:href>http://elsewhere.example/c/x.ics</m:href><m:propstat><m:prop>"
                  "<m:getetag>\"e1\"</m:getetag></m:prop><m:status>HTTP/1.1 200 OK</m:status></m:propstat>"
                  "</m:response><m:response><m:href>two%20events.ics</m:href><m:propstat><m:prop>"
                  "<m:getetag>\"e2\"</m:getetag><c:calendar-data>" + data +
                      "</c:calendar-data></m:prop><m:status>HTTP/1.1 200 OK</m:status></m:propstat></m:response>"
                      "</m:multistatus>"));
    REQUIRE_PEER(peer);
    recorder.events.clear();
    ASSERT_EQ(engine.GetCalendarReport(Url(peer, "/c/").c_str()), 0) << engine.lastErrorText.CStr();
    ASSERT_EQ(recorder.events.size(), 4u);
    // A path on its own is completed with the peer's scheme, host and port, while the absolute
    // href below is reported as it came, even though it names another host.
    EXPECT_EQ(recorder.events[0].url, Url(peer, "/c/gone.ics"));
    EXPECT_EQ(recorder.events[0].status, "HTTP/1.1 404 Not Found");
    EXPECT_EQ(recorder.events[1].url, "http://elsewhere.example/c/x.ics");
    EXPECT_EQ(recorder.events[1].etag, "\"e1\"");
    EXPECT_EQ(recorder.events[1].data, "");
    EXPECT_EQ(recorder.events[2].summary, "One");
    EXPECT_EQ(recorder.events[3].summary, "Two");
    // Both events of one resource carry that resource's ETag and status, as the answer has them
    // once per href.
    EXPECT_EQ(recorder.events[3].etag, "\"e2\"");
    EXPECT_EQ(recorder.events[3].status, "HTTP/1.1 200 OK");
    // After a report with several events the members hold the last one.
    EXPECT_STREQ(engine.UID.CStr(), "b");
    EXPECT_NE(peer.Log().find("REPORT /c/ HTTP/1.1"), std::string::npos) << peer.Log();
  }
}

}  // namespace
}  // namespace velquor

// The event of the CalDAV engine as iCalendar text, without a server: the
// writer's exact output, the alarm checks, the time zone, the date
// parameters and multi-value lines, the reader in report and plain mode,
// the export, the piecewise calendar of the settings, python3-icalendar
// reading what the writer made; and the small records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool_oracle.h"
#include "web/dav/caldav_client_engine.h"

namespace velquor {
namespace {

// Drives CalDavClientEngine through its setters, its string settings and its open record members,
// then compares the text it writes with exact lines. Reading is mostly tested in a circle: a text
// goes in through ImportICS, one field is changed, and the text written from the record must still
// hold what the record has no member for. Each test builds its own engines, so nothing passes
// between tests, but inside a test the order of calls matters: an import or reset replaces the
// event held, and a setter called after an import makes the export come from the record instead of
// the kept text.
const std::string kHead = std::string("BEGIN:VCALENDAR\r\nPRODID:") + kCalDavProductId + "\r\nVERSION:2.0\r\n";

// Turns each callback into one string, marked E or F, so the order and content of a whole report
// can be compared as a single vector. The texts are copied during the call, and the unnamed fourth
// argument is not recorded.
struct Events : CalDavEventInterface {
  void EventDetails(const char* url, const char* status, const char* etag, const char*, const char* summary) override {
    lines.push_back(std::string("E ") + url + "|" + status + "|" + etag + "|" + summary);
  }
  void FreeBusy(const char* type, const char* range) override { lines.push_back(std::string("F ") + type + "|" + range); }
  std::vector<std::string> lines;
};

// Uses EXPECT because ASSERT cannot return from a function with a result; after a failed write the
// caller still gets whatever text was produced, and the test goes on.
std::string Write(CalDavClientEngine& e) {
  ByteString out;
  EXPECT_EQ(e.WriteCalendar(out, false), 0) << e.lastErrorText.CStr();
  return out.CStr();
}

TEST(ICalWriter, UidAndStartEventIsExact) {
  CalDavClientEngine e;
  e.SetUID("u-1@example.org");
  e.SetStartDate("20270105T090000Z");
  const std::string text = Write(e);
  // DTSTAMP is the time of writing: its shape is checked, then it is
  // compared as a fixed stamp with the rest.
  const std::string stampLabel = "\r\nDTSTAMP:";
  // The label starts with the CRLF of the line before, so only a property at the start of a line
  // can match.
  const size_t stamp = text.find(stampLabel);
  ASSERT_NE(stamp, std::string::npos) << text;
  // 16 characters are eight digits, T, six digits and Z.
  std::string shape = text.substr(stamp + stampLabel.size(), 16);
  // Turning digits into d makes the check independent of the clock: 20270105T090000Z becomes
  // ddddddddTddddddZ.
  for (char& c : shape) {
    if (c >= '0' && c <= '9') c = 'd';
  }
  EXPECT_EQ(shape, "ddddddddTddddddZ") << text;
  std::string fixed = text;
  fixed.replace(stamp + stampLabel.size(), 16, "20270101T000000Z");
  // Comparing the whole text also shows that PRIORITY:0 and SEQUENCE:0 are written without being
  // set, and that this path adds no METHOD line.
  EXPECT_EQ(fixed, kHead + "BEGIN:VEVENT\r\nUID:u-1@example.org\r\nDTSTAMP:20270101T000000Z\r\n"
                           "DTSTART:20270105T090000Z\r\nPRIORITY:0\r\nSEQUENCE:0\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  EXPECT_STREQ(e.ContentType.CStr(), "text/calendar");
  // A timestamp set by the host takes the place of the time of writing, which is why later tests
  // set one when they compare exact text.
  e.SetTimestamp("20270101T000000Z");
  EXPECT_NE(Write(e).find("\r\nDTSTAMP:20270101T000000Z\r\n"), std::string::npos);
  // VFREEBUSY is not written; an EventType outside 0 to 3 is refused.
  EXPECT_EQ(e.SetEventType(4), kCalDavBadValue);
  EXPECT_STREQ(e.lastErrorText.CStr(), "Invalid value for EventType.");
  // The setter accepts this type, since such components can be read; the refusal comes only when
  // the event is written.
  e.SetEventType(CalDavClientEngine::kFreeBusy);
  ByteString out;
  EXPECT_EQ(e.WriteCalendar(out, false), kCalDavBadValue);
  EXPECT_STREQ(e.lastErrorText.CStr(), "You cannot Put VFREEBUSY events.");
  // The buffer is checked after the failure too: no opening line of the refused component may be
  // left in it.
  EXPECT_EQ(std::string(out.CStr()).find("BEGIN:VFREEBUSY"), std::string::npos);
}

TEST(ICalWriter, AlarmChecks) {
  struct Case {
    int32_t action;
    const char* trigger;
    const char* duration;
    int32_t repeat;
    const char* attachmentType;
    int rc;
    const char* text;  // the error text, or a part of the output
  };
  // Duration and repeat count go together: PT5M with 0 and an empty duration with 2 both fail,
  // while empty with 0 and PT1M with 3 pass. Action 0 leaves the alarm out, so it needs no
  // trigger. Every row has both a message and an attachment, yet DISPLAY writes only the message
  // and AUDIO only the attachment, whose type loses its outer blanks.
  const Case cases[] = {
      {0, "", "", 0, "", 0, ""},
      {2, "", "", 0, "", kCalDavNoTrigger, "An AlarmTrigger is required for each alarm."},
      {2, "-PT15M", "PT5M", 0, "", kCalDavRepeatMismatch,
       "AlarmDuration and AlarmRepeat must both have a value, or both be 0."},
      {2, "-PT15M", "", 2, "", kCalDavRepeatMismatch,
       "AlarmDuration and AlarmRepeat must both have a value, or both be 0."},
      {2, "-PT15M", "", 0, "", 0,
       "BEGIN:VALARM\r\nTRIGGER:-PT15M\r\nREPEAT:0\r\nACTION:DISPLAY\r\nDESCRIPTION:Wake\\, up\r\nEND:VALARM\r\n"},
      {1, "-PT5M", "PT1M", 3, " audio/basic ", 0,
       "BEGIN:VALARM\r\nTRIGGER:-PT5M\r\nDURATION:PT1M\r\nREPEAT:3\r\nACTION:AUDIO\r\n"
       "ATTACH;FMTTYPE=audio/basic:http://example.org/b.au\r\nEND:VALARM\r\n"},
      {5, "-PT5M", "", 0, "", kCalDavBadValue, "Invalid enumeration."},
  };
  for (const Case& c : cases) {
    CalDavClientEngine e;
    e.SetUID("a");
    e.SetAlarmCount(1);
    // The alarm exists only after SetAlarmCount. Its members are filled directly, with no setter
    // in between, so the errors expected below have to come from WriteCalendar itself.
    ICalAlarm* alarm = e.Alarm(0);
    ASSERT_NE(alarm, nullptr);
    alarm->Action = c.action;
    alarm->Trigger.Assign(c.trigger);
    alarm->Duration.Assign(c.duration);
    alarm->Repeat = c.repeat;
    alarm->AttachmentType.Assign(c.attachmentType);
    alarm->Attachment.Assign("http://example.org/b.au");
    alarm->Message.Assign("Wake, up");
    ByteString out;
    EXPECT_EQ(e.WriteCalendar(out, false), c.rc) << c.action << c.trigger;
    const std::string text = out.CStr();
    if (c.rc != 0) {
      EXPECT_STREQ(e.lastErrorText.CStr(), c.text);
      // A failed write stops before the event is closed, so the buffer never holds something that
      // looks like a complete event.
      EXPECT_EQ(text.find("END:VEVENT"), std::string::npos);
    } else if (*c.text == '\0') {
      // An empty expected text stands for success with no alarm block at all.
      EXPECT_EQ(text.find("VALARM"), std::string::npos);
    } else {
      EXPECT_NE(text.find(c.text), std::string::npos) << text;
    }
  }
}

TEST(ICalWriter, TimeZoneAndDateParameters) {
  CalDavClientEngine e;
  e.SetUID("tz-1");
  e.SetTimestamp("20270101T000000Z");
  // Only the standard-time members are filled; the DAYLIGHT part must then be left out rather than
  // written empty.
  e.TimeZone.Id.Assign("Europe/Berlin");
  e.TimeZone.StdStart.Assign("19701025T030000");
  e.TimeZone.StdOffsetFrom.Assign("+0200");
  e.TimeZone.StdOffsetTo.Assign("+0100");
  e.TimeZone.StdName.Assign("CET");
  e.SetStartDate("20270105T090000");
  const char* result = "";
  // The setting is split at its first equals sign, so the value stored is TZID=Europe/Berlin with
  // its own equals sign intact.
  ASSERT_EQ(e.Configure("StartDateAttrs=TZID=Europe/Berlin", result), 0);
  e.SetEndDate("20270106");
  ASSERT_EQ(e.Configure("EndDateAttrs=VALUE=DATE", result), 0);
  // Under AttendeeFormat 1 an entry may carry its parameters.
  e.AttendeeFormat = 1;
  // The comma inside the quoted CN does not end the entry, and the blank after the separating
  // comma is dropped, so this gives two ATTENDEE lines and not three.
  e.SetAttendees("mailto:a@example.org, CN=\"Doe, Jo\";PARTSTAT=ACCEPTED:mailto:jo@example.org");
  e.SetRecurrenceExceptionDates("20270112T090000,20270119");
  // The parameters pair with the exception dates by position: the first date gets TZID, the second
  // VALUE=DATE. Each date therefore needs an EXDATE line of its own.
  ASSERT_EQ(e.Configure("RecurrenceExceptionDatesAttrs=TZID=Europe/Berlin,VALUE=DATE", result), 0);
  const std::string text = Write(e);
  // Position 0 fixes the order as well as the content: header, then time zone, then the event that
  // refers to it.
  EXPECT_EQ(text.find(kHead + "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
                              "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
                              "BEGIN:VEVENT\r\n"),
            0u)
      << text;
  EXPECT_EQ(text.find("DAYLIGHT"), std::string::npos);
  for (const char* line : {"\r\nDTSTART;TZID=Europe/Berlin:20270105T090000\r\n", "\r\nDTEND;VALUE=DATE:20270106\r\n",
                           "\r\nATTENDEE:mailto:a@example.org\r\n",
                           "\r\nATTENDEE;CN=\"Doe, Jo\";PARTSTAT=ACCEPTED:mailto:jo@example.org\r\n",
                           "\r\nEXDATE;TZID=Europe/Berlin:20270112T090000\r\n", "\r\nEXDATE;VALUE=DATE:20270119\r\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  // A time zone without any text writes no VTIMEZONE.
  e.TimeZone.Clear();
  EXPECT_EQ(Write(e).find("VTIMEZONE"), std::string::npos);

  // Read back: the parameters stay with their dates, so the text written
  // from the record keeps them.
  CalDavClientEngine r;
  // Has to be set before the import, because the format decides what the reader stores: with the
  // default, ReportAndPlainReading gets the bare address without its parameters.
  r.AttendeeFormat = 1;
  ASSERT_EQ(r.ImportICS(text.c_str()), 0) << r.lastErrorText.CStr();
  EXPECT_STREQ(r.StartDateAttrs.CStr(), "TZID=Europe/Berlin");
  EXPECT_STREQ(r.EndDateAttrs.CStr(), "VALUE=DATE");
  EXPECT_STREQ(r.RecurrenceExceptionDates.CStr(), "20270112T090000,20270119");
  EXPECT_STREQ(r.RecurrenceExceptionDatesAttrs.CStr(), "TZID=Europe/Berlin,VALUE=DATE");
  // Entries are joined by a bare comma, so the blank given in the list above does not come back,
  // while the one inside the quotes does.
  EXPECT_STREQ(r.Attendees.CStr(), "mailto:a@example.org,CN=\"Doe, Jo\";PARTSTAT=ACCEPTED:mailto:jo@example.org");
  EXPECT_STREQ(r.TimeZone.StdName.CStr(), "CET");
  r.SetSummary("changed");
  const std::string again = Write(r);
  for (const char* line : {"\r\nDTSTART;TZID=Europe/Berlin:20270105T090000\r\n", "\r\nDTEND;VALUE=DATE:20270106\r\n",
                           "\r\nATTENDEE;CN=\"Doe, Jo\";PARTSTAT=ACCEPTED:mailto:jo@example.org\r\n",
                           "\r\nEXDATE;VALUE=DATE:20270119\r\n"}) {
    EXPECT_NE(again.find(line), std::string::npos) << line << "\n" << again;
  }
}

// A time zone read keeps its parts in their order: the first STANDARD and
// DAYLIGHT are written from the members (a change of one shows in its
// part, the part's other lines and the parameters of its members stay),
// the others and the zone's own lines as read. The calendar's own lines go back beside the writer's METHOD,
// not as a second one.
TEST(ICalReader, TimeZonePartsAndCalendarLinesAroundTheMembers) {
  const std::string zone =
      "BEGIN:VTIMEZONE\r\nTZID;X-Z=1:Europe/Berlin\r\nX-LIC-LOCATION:Europe/Berlin\r\n"
      "BEGIN:STANDARD\r\nDTSTART:19810927T030000\r\nRRULE:FREQ=YEARLY;UNTIL=19950924T010000Z;BYMONTH=9;BYDAY=-1SU\r\n"
      "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME;LANGUAGE=de:CET\r\nEND:STANDARD\r\n"
      "BEGIN:DAYLIGHT\r\nDTSTART:19810329T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nTZNAME:CEST\r\n"
      "END:DAYLIGHT\r\nBEGIN:STANDARD\r\nDTSTART:19961027T030000\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
      "TZNAME:CET\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
  const std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Peer//EN\r\nMETHOD:PUBLISH\r\n"
                           "X-WR-CALNAME;X-P=1:Team\r\n" + zone +
                           "BEGIN:VEVENT\r\nUID:z-1\r\nDTSTAMP:20270101T000000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  CalDavClientEngine e;
  ASSERT_EQ(e.ImportICS(text.c_str()), 0) << e.lastErrorText.CStr();
  EXPECT_STREQ(e.TimeZone.StdStart.CStr(), "19810927T030000");
  // Without a change the export would return the imported text; after it the text is built from
  // the record, and this is what the test is about.
  ASSERT_EQ(e.SetSummary("changed"), 0);
  const char* exported = "";
  ASSERT_EQ(e.ExportICS(exported), 0);
  // The same zone string is input and expected output, so a lost, reordered or reformatted line
  // fails. The imported METHOD:PUBLISH gives way to METHOD:REQUEST, and the peer's PRODID to the
  // engine's own.
  const std::string head = kHead + "METHOD:REQUEST\r\nX-WR-CALNAME;X-P=1:Team\r\n" + zone + "BEGIN:VEVENT\r\n";
  EXPECT_EQ(std::string(exported).find(head), 0u) << exported;

  // The member pointer selects which text of the zone to set; the members stand for the first
  // STANDARD part.
  ASSERT_EQ(e.SetTimeZoneText(&ICalTimeZone::StdOffsetTo, "+0000"), 0);
  ASSERT_EQ(e.SetTimeZoneText(&ICalTimeZone::StdName, "GMT"), 0);
  std::string changed = zone;
  // The LANGUAGE parameter makes this piece unique to the first STANDARD part. The later one, with
  // plain TZNAME:CET, must keep +0100 and CET in the expected text.
  const std::string part = "TZOFFSETTO:+0100\r\nTZNAME;LANGUAGE=de:CET";
  changed.replace(changed.find(part), part.size(), "TZOFFSETTO:+0000\r\nTZNAME;LANGUAGE=de:GMT");
  EXPECT_NE(Write(e).find(changed), std::string::npos) << Write(e);

  // Another event starts from nothing read.
  e.ResetEvent();
  e.SetUID("z-2");
  e.TimeZone.Id.Assign("UTC");
  // A zone with nothing but an Id is still written, without parts. The match at position 0 also
  // shows that the X-WR-CALNAME line and the old zone's extra lines are gone.
  EXPECT_EQ(Write(e).find(kHead + "BEGIN:VTIMEZONE\r\nTZID:UTC\r\nEND:VTIMEZONE\r\nBEGIN:VEVENT\r\n"), 0u) << Write(e);
}

TEST(ICalReader, ReportAndPlainReading) {
  const std::string text =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Peer//EN\r\n"
      "BEGIN:VEVENT\r\nUID:one\r\nSUMMARY:First\\, of two\r\nDTSTART;VALUE=DATE:20270101\r\n"
      "EXDATE:20270108\r\nEXDATE:20270115\r\nRDATE:20270201\r\nRDATE:20270202\r\n"
      "ATTENDEE;CN=Ann;PARTSTAT=TENTATIVE:mailto:ann@example.org\r\n"
      "X-CUSTOM:ignored\r\n"
      "BEGIN:VALARM\r\nACTION:EMAIL\r\nTRIGGER:-PT1H\r\nSUMMARY:Reminder\r\nATTENDEE:mailto:x@example.org\r\n"
      "ATTACH;FMTTYPE=text/plain:http://example.org/a.txt\r\nEND:VALARM\r\n"
      "END:VEVENT\r\n"
      "\r\n"  // a blank line in between is skipped
      "BEGIN:VEVENT\r\nUID:two\r\nSUMMARY:Caf\xc3\xa9 <b>\r\nDESCRIPTION:line\\nbreak\r\n"
      " folded\r\nEND:VEVENT\r\n"
      "BEGIN:VFREEBUSY\r\nUID:fb\r\nFREEBUSY;FBTYPE=BUSY:20270101T100000Z/PT1H\r\nEND:VFREEBUSY\r\n"
      "END:VCALENDAR\r\n\r\n\r\n";
  Events events;
  CalDavClientEngine plain;
  plain.SetEventInterface(&events);
  // With false as the last argument no callback is made and the record keeps the first component,
  // although the text holds three.
  ASSERT_EQ(plain.ParseCalendar(text.c_str(), static_cast<int>(text.size()), false), 0) << plain.lastErrorText.CStr();
  EXPECT_TRUE(events.lines.empty());
  EXPECT_STREQ(plain.UID.CStr(), "one");
  EXPECT_STREQ(plain.Summary.CStr(), "First, of two");
  // Repeated EXDATE lines are gathered into one list, but of the two RDATE lines only the first
  // value is kept.
  EXPECT_STREQ(plain.RecurrenceExceptionDates.CStr(), "20270108,20270115");
  EXPECT_STREQ(plain.RecurrenceDates.CStr(), "20270201");
  EXPECT_STREQ(plain.Attendees.CStr(), "mailto:ann@example.org");
  EXPECT_STREQ(plain.StartDateAttrs.CStr(), "VALUE=DATE");
  ASSERT_EQ(plain.AlarmCount(), 1);
  EXPECT_EQ(plain.Alarm(0)->Action, ICalAlarm::kEmail);
  // SUMMARY inside the alarm becomes the alarm's Subject and does not overwrite the event's
  // Summary checked above.
  EXPECT_STREQ(plain.Alarm(0)->Subject.CStr(), "Reminder");
  EXPECT_STREQ(plain.Alarm(0)->AttachmentType.CStr(), "text/plain");
  EXPECT_STREQ(plain.ServerProductId.CStr(), "-//Peer//EN");

  CalDavClientEngine report;
  report.SetEventInterface(&events);
  // ETag and status are set before the import, since the reader passes them on with each event it
  // reports; the text itself contains neither.
  report.SetETag("\"kept\"");
  report.ResponseStatus.Assign("HTTP/1.1 200 OK");
  ASSERT_EQ(report.ImportICS(text.c_str()), 0) << report.lastErrorText.CStr();
  // Three components give four lines: the free/busy period is reported while its component is
  // read, ahead of that component's own E line. The empty summary in the last line shows that
  // nothing of event two is carried over.
  EXPECT_EQ(events.lines, (std::vector<std::string>{"E |HTTP/1.1 200 OK|\"kept\"|First, of two",
                                                    "E |HTTP/1.1 200 OK|\"kept\"|Caf\xc3\xa9 <b>",
                                                    "F BUSY|20270101T100000Z/PT1H", "E |HTTP/1.1 200 OK|\"kept\"|"}));
  // The record holds the last component: the free/busy one.
  EXPECT_EQ(report.EventType, CalDavClientEngine::kFreeBusy);
  // One FREEBUSY line fills two entries, the period first and its type second, the reverse of the
  // callback's argument order.
  ASSERT_EQ(report.FreeBusyList.Count(), 2);
  EXPECT_STREQ(report.FreeBusyList.GetItem(0), "20270101T100000Z/PT1H");
  EXPECT_STREQ(report.FreeBusyList.GetItem(1), "BUSY");
  // The kept text is the input byte for byte, including the blank lines in the middle and at the
  // end.
  EXPECT_EQ(std::string(report.RawCalendar.CStr()), text);

  // The second component alone: no EXDATE of the first one stays.
  const std::string second = text.substr(0, text.find("BEGIN:VEVENT")) +
                             text.substr(text.find("BEGIN:VEVENT\r\nUID:two"), text.find("BEGIN:VFREEBUSY") -
                                                                                      text.find("BEGIN:VEVENT\r\nUID:two")) +
                             "END:VCALENDAR\r\n";
  ASSERT_EQ(report.ImportICS(second.c_str()), 0);
  EXPECT_STREQ(report.RecurrenceExceptionDates.CStr(), "");
  // Unfolding removes the line break and the one blank after it, joining break and folded; the
  // escaped \n becomes a real line feed.
  EXPECT_STREQ(report.Description.CStr(), "line\nbreakfolded");

  // Errors of the reader: a BEGIN without its END.
  CalDavClientEngine bad;
  // Only a nonzero result and some error text are required here, not a particular code.
  EXPECT_NE(bad.ImportICS("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:x\r\nEND:VCALENDAR\r\n"), 0);
  EXPECT_STRNE(bad.lastErrorText.CStr(), "");
}

// What the record shows in part is written back whole after a change: a
// line without a value at every level (a component with nothing in it is
// no such line, and goes), the parameters of the attendees the host leaves
// in Attendees whatever their order or case, an alarm with an action of
// another name until the host sets one.
TEST(ICalReader, EmptyLinesRepliesAndOtherActions) {
  const std::string text =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Peer//EN\r\nX-A:\r\nBEGIN:VEVENT\r\nUID:x-1\r\n"
      "DTSTAMP:20270101T000000Z\r\nDESCRIPTION:\r\nX-EMPTY;X-Q=1:\r\nBEGIN:X-THING\r\nEND:X-THING\r\n"
      "ATTENDEE;PARTSTAT=ACCEPTED:mailto:a@example.org\r\nATTENDEE;PARTSTAT=DECLINED:mailto:b@example.org\r\n"
      "ATTENDEE:mailto:c@example.org\r\nBEGIN:VALARM\r\nEND:VALARM\r\n"
      "BEGIN:VALARM\r\nACTION:NONE\r\nTRIGGER;VALUE=DATE-TIME:19760401T005545Z\r\nX-ALARM:\r\nEND:VALARM\r\n"
      "END:VEVENT\r\nEND:VCALENDAR\r\n";
  CalDavClientEngine e;
  ASSERT_EQ(e.ImportICS(text.c_str()), 0) << e.lastErrorText.CStr();
  // The empty VALARM is not counted; the one with ACTION:NONE is.
  ASSERT_EQ(e.AlarmCount(), 1);
  // Addresses are matched to the attendees read without regard to case: MAILTO:B finds the
  // DECLINED of mailto:b but is written as the host spelled it. The address ending in d was not
  // read before and gets no parameters.
  ASSERT_EQ(e.SetAttendees("MAILTO:B@example.org, mailto:c@example.org,mailto:a@example.org,mailto:d@example.org"), 0);
  // DESCRIPTION was read without a value and is not expected here, while X-EMPTY, which has no
  // member in the record, is expected after the alarms.
  const std::string event =
      "BEGIN:VEVENT\r\nUID:x-1\r\nDTSTAMP:20270101T000000Z\r\n"
      "ATTENDEE;PARTSTAT=DECLINED:MAILTO:B@example.org\r\nATTENDEE:mailto:c@example.org\r\n"
      "ATTENDEE;PARTSTAT=ACCEPTED:mailto:a@example.org\r\nATTENDEE:mailto:d@example.org\r\nPRIORITY:0\r\n"
      "SEQUENCE:0\r\n";
  // Shared by both expected texts, because changing the action must leave the trigger and its
  // VALUE parameter as they were.
  const std::string alarm = "TRIGGER;VALUE=DATE-TIME:19760401T005545Z\r\nREPEAT:0\r\n";
  const std::string head = kHead + "X-A:\r\n" + event;
  // Full equality is needed here: it is what shows that X-THING and the empty VALARM are gone.
  EXPECT_EQ(Write(e), head + "BEGIN:VALARM\r\n" + alarm + "ACTION:NONE\r\nX-ALARM:\r\nEND:VALARM\r\n" +
                          "X-EMPTY;X-Q=1:\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  ASSERT_EQ(e.SetAlarmAction(0, ICalAlarm::kDisplay), 0);
  ASSERT_EQ(e.SetAlarmText(0, &ICalAlarm::Message, "Now"), 0);
  EXPECT_NE(Write(e).find(alarm + "ACTION:DISPLAY\r\nDESCRIPTION:Now\r\nX-ALARM:\r\n"), std::string::npos) << Write(e);
  // None set by the host removes the whole alarm, unlike the ACTION:NONE that was read, which was
  // written back above.
  ASSERT_EQ(e.SetAlarmAction(0, ICalAlarm::kNone), 0);
  EXPECT_EQ(Write(e).find("VALARM"), std::string::npos) << Write(e);
}

// The components before the one the record holds (a recurring event
// before an occurrence edited apart) are written back as read, ahead of it;
// the next object read holds none of them.
TEST(ICalReader, ComponentsBeforeTheOneHeldWrittenBackAsRead) {
  // Has no DTSTAMP, PRIORITY or SEQUENCE, which the writer adds to an event built from the record.
  // Finding it unchanged in the output therefore proves that it was copied and not rebuilt.
  const std::string master =
      "BEGIN:VEVENT\r\nUID:r-1\r\nDTSTART:20270104T090000Z\r\nRRULE:FREQ=WEEKLY;COUNT=5\r\n"
      "SUMMARY;LANGUAGE=de:Weekly\\, all\r\nX-CUSTOM;X-P=1:master\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
      "TRIGGER:-PT5M\r\nEND:VALARM\r\nEND:VEVENT\r\n";
  const std::string moved = "BEGIN:VEVENT\r\nUID:r-1\r\nDTSTAMP:20270101T000000Z\r\nRECURRENCE-ID:20270111T090000Z\r\n"
                            "DTSTART:20270111T140000Z\r\nSUMMARY:Moved\r\nEND:VEVENT\r\n";
  const std::string todo = "BEGIN:VTODO\r\nUID:t-1\r\nSUMMARY:Other\r\nEND:VTODO\r\n";
  const std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Peer//EN\r\n" + master + todo + moved +
                           "END:VCALENDAR\r\n";
  Events events;
  CalDavClientEngine e;
  e.SetEventInterface(&events);
  ASSERT_EQ(e.ImportICS(text.c_str()), 0) << e.lastErrorText.CStr();
  // One report line for each component, the VTODO included, even though the record ends up holding
  // only the last.
  EXPECT_EQ(events.lines.size(), 3u);
  EXPECT_STREQ(e.RecurrenceId.CStr(), "20270111T090000Z");
  ASSERT_EQ(e.SetSummary("Moved again"), 0);
  const std::string written = Write(e);
  EXPECT_EQ(written.find(kHead + master + todo + "BEGIN:VEVENT\r\nUID:r-1\r\n"), 0u) << written;
  EXPECT_NE(written.find("SUMMARY:Moved again\r\n"), std::string::npos) << written;
  // The line end belongs to the search text; without it SUMMARY:Moved again would match too.
  EXPECT_EQ(written.find("SUMMARY:Moved\r\n"), std::string::npos) << written;

  // A single event read next, and a reset event, hold none of them.
  const std::string single = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + moved + "END:VCALENDAR\r\n";
  ASSERT_EQ(e.ImportICS(single.c_str()), 0) << e.lastErrorText.CStr();
  ASSERT_EQ(e.SetSummary("Alone"), 0);
  EXPECT_EQ(Write(e).find(kHead + "BEGIN:VEVENT\r\nUID:r-1\r\n"), 0u) << Write(e);
  // Read again so that the reset has earlier components to drop; the import of the single event
  // had already removed them.
  ASSERT_EQ(e.ImportICS(text.c_str()), 0);
  e.ResetEvent();
  e.SetUID("n-1");
  EXPECT_EQ(Write(e).find(kHead + "BEGIN:VEVENT\r\nUID:n-1\r\n"), 0u) << Write(e);
  EXPECT_EQ(Write(e).find("r-1"), std::string::npos) << Write(e);
}

TEST(ICalWriter, ExportAndPiecewiseCalendar) {
  CalDavClientEngine e;
  const char* text = "";
  e.SetUID("x");
  e.SetTimestamp("20270101T000000Z");
  ASSERT_EQ(e.ExportICS(text), 0);
  EXPECT_NE(std::string(text).find(kHead + "METHOD:REQUEST\r\nBEGIN:VEVENT\r\n"), std::string::npos) << text;
  // A kept text gets the METHOD line after its BEGIN line, once.
  const std::string kept = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:k\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  // No setter follows this import, so the export works on the kept text: METHOD goes in right
  // after the BEGIN line, ahead of VERSION, and no PRODID is added. Text built from the record has
  // METHOD after VERSION instead.
  ASSERT_EQ(e.ImportICS(kept.c_str()), 0);
  ASSERT_EQ(e.ExportICS(text), 0);
  EXPECT_EQ(std::string(text), "BEGIN:VCALENDAR\r\nMETHOD:REQUEST\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:k\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  // Assigned directly to put a text without a calendar in place of the kept one; the export then
  // fails and does not fall back to the record.
  e.RawCalendar.Assign("UID:no begin\r\n");
  EXPECT_EQ(e.ExportICS(text), kCalDavExportNoBegin);
  EXPECT_STREQ(e.lastErrorText.CStr(), "Unable to export this calendar. Missing BEGIN:VCALENDAR.");

  // Two events into one calendar through the settings.
  CalDavClientEngine b;
  const char* result = "";
  // These settings act as commands and must come in this order: StartCalendar opens the text, each
  // BuildEvent adds the event as it stands at that moment, and EndCalendar hands back the result.
  ASSERT_EQ(b.Configure("StartCalendar", result), 0);
  for (const char* uid : {"first", "second"}) {
    b.SetUID(uid);
    b.SetTimestamp("20270101T000000Z");
    ASSERT_EQ(b.Configure("BuildEvent", result), 0);
  }
  ASSERT_EQ(b.Configure("EndCalendar", result), 0);
  const std::string built = result;
  EXPECT_EQ(built.find(kHead + "BEGIN:VEVENT\r\nUID:first\r\n"), 0u) << built;
  // The second event follows the first directly, so the calendar header was written only once.
  EXPECT_NE(built.find("END:VEVENT\r\nBEGIN:VEVENT\r\nUID:second\r\n"), std::string::npos) << built;
  EXPECT_EQ(built.find("METHOD"), std::string::npos);
}

TEST(ICalWriter, Python3IcalendarReadsIt) {
  CalDavClientEngine e;
  e.SetUID("py-1@example.org");
  e.SetTimestamp("20270101T000000Z");
  e.SetStartDate("20270105T090000");
  const char* result = "";
  e.Configure("StartDateAttrs=TZID=Europe/Berlin", result);
  e.SetEndDate("20270105T100000");
  e.Configure("EndDateAttrs=TZID=Europe/Berlin", result);
  // Holds a semicolon, a comma and a backslash, the characters that iCalendar text has to escape.
  std::string summary = "Review; budget, Q1 \\ plan";
  e.SetSummary(summary.c_str());
  std::string description = "First line\nSecond line with a long tail:";
  // Each round adds 10 bytes, so the value reaches 140 and must be folded, with two- and
  // three-byte characters around the places where a line may be cut.
  for (int i = 0; i < 10; ++i) description += " \xc3\xa9t\xc3\xa9 \xe2\x82\xac";
  e.SetDescription(description.c_str());
  e.SetAttendees("mailto:a@example.org,mailto:b@example.org");
  e.SetAlarmCount(1);
  e.Alarm(0)->Action = ICalAlarm::kDisplay;
  e.Alarm(0)->Trigger.Assign("-PT10M");
  e.Alarm(0)->Message.Assign("Soon, really");
  // repr keeps a value with line breaks on one output line, so the result can be compared as plain
  // text.
  const std::string script =
      "import sys, icalendar\n"
      "cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())\n"
      "ev = cal.walk('VEVENT')[0]\n"
      "print(repr(str(ev['SUMMARY'])))\n"
      "print(repr(str(ev['DESCRIPTION'])))\n"
      "print(ev['DTSTART'].params['TZID'], ev['DTSTART'].to_ical().decode())\n"
      "print([str(a) for a in ev['ATTENDEE']])\n"
      "al = ev.walk('VALARM')[0]\n"
      "print(str(al['ACTION']), str(al['DESCRIPTION']), al['TRIGGER'].to_ical().decode())\n";
  std::string out;
  ASSERT_TRUE(testing_oracle::RunSystemPython(script, Write(e), &out)) << out;
  // Imitates Python's repr for the strings used here only. A single quote in the text would make
  // Python switch to double quotes, and other control characters would be escaped, neither of
  // which is covered.
  auto repr = [](const std::string& s) {
    std::string r = "'";
    for (char c : s) r += c == '\n' ? std::string("\\n") : c == '\\' ? std::string("\\\\") : std::string(1, c);
    return r + "'";
  };
  EXPECT_EQ(out, repr(summary) + "\n" + repr(description) +
                     "\nEurope/Berlin 20270105T090000\n['mailto:a@example.org', 'mailto:b@example.org']\n"
                     "DISPLAY Soon, really -PT10M\n");
}

TEST(ICalRecords, AlarmMapAndFilter) {
  ICalAlarm alarm;
  alarm.Action = ICalAlarm::kEmail;
  alarm.Repeat = 2;
  alarm.Subject.Assign("s");
  alarm.AttachmentType.Assign("t");
  ICalAlarm* copy = alarm.Clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Action, ICalAlarm::kEmail);
  EXPECT_EQ(copy->Repeat, 2);
  EXPECT_STREQ(copy->Subject.CStr(), "s");
  EXPECT_STREQ(copy->AttachmentType.CStr(), "t");
  // The clone belongs to the caller and is released here; the original is a local object.
  DeleteOwned(copy);

  CaseInsensitiveNameValueMap map;
  // Add does not look for an existing name, so the map now holds two pairs with the same one.
  // GetValue returns the first, whatever Index says.
  map.Add("displayname", "Work");
  map.Add("displayname", "second");
  map.Index = 1;
  EXPECT_STREQ(map.GetValue("DisplayName"), "Work");
  // A name that is not found gives an empty string and not null, since EXPECT_STREQ tells the two
  // apart.
  EXPECT_STREQ(map.GetValue("display-name"), "");
  // Changes the first matching pair in place, so the count stays at 2; the unknown name set next
  // is added and makes it 3.
  map.SetValue("DISPLAYNAME", "Home");
  EXPECT_EQ(map.Count(), 2);
  map.SetValue("calendar-color", "#ff0000");
  EXPECT_EQ(map.Count(), 3);
  CaseInsensitiveNameValueMap clone;
  ASSERT_EQ(clone.CopyFrom(map), 0);
  EXPECT_EQ(clone.Index, 1);
  // CurrentValue reads the pair at the copied Index 1. That it is still second shows that SetValue
  // left the duplicate alone.
  EXPECT_STREQ(clone.CurrentValue(), "second");

  CalendarReportFilter filter;
  filter.EventType = 3;
  filter.ReturnCalendarData = 0;
  filter.UID.Assign("u");
  filter.Clear();
  // Clear restores defaults rather than zeros: calendar data is asked for again.
  EXPECT_EQ(filter.ReturnCalendarData, 1);
  EXPECT_EQ(filter.EventType, 0);
  EXPECT_TRUE(filter.UID.IsEmpty());
  filter.Property.Assign("a=1,b");
  ASSERT_EQ(filter.Parse(), 0);
  ASSERT_EQ(filter.PropertyNames.Count(), 2);
  EXPECT_STREQ(filter.PropertyNames.GetItem(1), "b");
  EXPECT_STREQ(filter.PropertyValues.GetItem(0), "1");
  // A name without an equals sign still gets an empty value, which keeps names and values aligned
  // by index.
  EXPECT_STREQ(filter.PropertyValues.GetItem(1), "");

  // The calendar list is read by index within its count only.
  CalDavClientEngine e;
  EXPECT_EQ(e.CheckCalendarIndex(0), kCalDavBadCalendarIndex);
  EXPECT_STREQ(e.lastErrorText.CStr(), "Invalid CalendarIndex (out of bounds).");
  ASSERT_EQ(e.SetCalendarCount(2), 0);
  EXPECT_EQ(e.CheckCalendarIndex(1), 0);
  // The setting with [1] below reads this same entry, under the lower-case name href.
  e.Calendar(1)->SetValue("href", "http://h/c/");
  const char* result = "";
  ASSERT_EQ(e.Configure("ListCalendarsResultURL[1]", result), 0);
  EXPECT_STREQ(result, "http://h/c/");
  // With a count of 2 the last valid index is 1. The settings path refuses index 2 with its own
  // code and text, different from those of CheckCalendarIndex.
  EXPECT_EQ(e.Configure("ListCalendarsResultURL[2]", result), kDavBadArgument);
  EXPECT_STREQ(e.lastErrorText.CStr(), "Invalid index");
}

}  // namespace
}  // namespace velquor

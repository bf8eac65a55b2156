// CalDavClientEngine: the CalDAV client (RFC 4791) on the WebDAV engine. It
// discovers a user's calendars (current-user-principal, calendar-home-set,
// the home set's members), creates, renames, recolours and deletes
// calendars, and reads, writes and deletes iCalendar resources (RFC 5545).
// It holds one current event (VEVENT, VTODO or VJOURNAL) with its alarms,
// the calendar's time zone and custom properties, written as iCalendar text
// for a PUT or an export and filled from the text a server returns; the
// text last read stays in RawCalendar and is sent unchanged until a field
// changes. Every calendar component read raises EventDetails, every busy
// period of a free/busy component FreeBusy.
#pragma once

#include <cstdint>

#include "foundation/containers/lazy_pointer_array.h"
#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"
#include "web/dav/dav_collections.h"
#include "web/dav/dav_content_lines.h"
#include "web/dav/dav_name_value_map.h"
#include "web/dav/ical_records.h"
#include "web/dav/webdav_client_engine.h"

namespace velquor {

constexpr const char* kCalDavNamespace = "urn:ietf:params:xml:ns:caldav";
// The PRODID written after every component reset.
constexpr const char* kCalDavProductId = "Kestrivon Velquor CalDAV Component - https://velquor.kestrivon.com";
constexpr int kCalDavExportNoBegin = 704;  // "Unable to export this calendar. Missing BEGIN:VCALENDAR."
constexpr int kCalDavNoStartDate = 704;  // recurrence range without calendar data; free/busy without a start
constexpr int kCalDavBadCalendarIndex = 432;  // "Invalid CalendarIndex (out of bounds)."

// The host side of the engine's events: the WebDAV ones (of which the
// engine raises none of its own), EventDetails and FreeBusy.
class CalDavEventInterface : public WebDavEventInterface {
 public:
  virtual void EventDetails(const char* /*url*/, const char* /*status*/, const char* /*etag*/, const char* /*data*/,
                            const char* /*summary*/) {}
  virtual void FreeBusy(const char* /*busyType*/, const char* /*busyRange*/) {}
};

class CalDavClientEngine : public WebDavClientEngine {
 public:
  // Component codes of EventType.
  enum : int32_t { kEvent = 0, kTodo = 1, kJournal = 2, kFreeBusy = 3 };

  CalDavClientEngine();
  ~CalDavClientEngine() override;

  void SetEventInterface(CalDavEventInterface* events) {
    calEvents = events;
    WebDavClientEngine::SetEventInterface(events);
  }

  // The WebDAV-level fields, the resource state and the event emptied, the
  // D and C namespaces declared, ExpandRecurringEvents and AttendeeFormat 0,
  // the report filter cleared; Version "2.0", ProductId the default, the
  // request state reset.
  // The calendar list and the custom properties keep their values.
  int ResetComponent() override;
  int Config(ConfigSetting* setting, const char*& result) override;

  // ---- Prefix rules ------------------------------------------------------------
  int GetDavPrefix(ByteString& out) override;
  int GetCalDavPrefix(ByteString& out);
  int EnsureDavNamespace();
  int EnsureCalDavNamespace();
  int AppendNamespaceDeclarations(ByteString& out) override;
  static int AppendXmlStartTag(ByteString& out, const char* prefix, const char* name, const char* attributes);
  static int AppendXmlEndTag(ByteString& out, const char* prefix, const char* name);

  // ---- Requests ------------------------------------------------------------------
  int ListCalendars(const char* url);
  int CreateCalendar(const char* url, const char* displayName, const char* description);
  int UpdateCalendar(const char* url, int index);
  int DeleteCalendar(const char* url);
  int GetEvent(const char* url);
  int PutEvent(const char* url);
  int DeleteEvent(const char* url);
  int GetCalendarOptions(const char* url);
  int CustomRequest(const char* method, const char* url, const char* body);
  int CopyEvent(const char* source, const char* destination);
  int MoveEvent(const char* source, const char* destination);
  // LOCK and UNLOCK of a calendar or event with the WebDAV lock fields, the
  // body declared as XML and the D and C namespaces made sure of.
  int LockCalendar(const char* url);
  int UnlockCalendar(const char* url);
  int ImportICS(const char* text);
  // calendar-query REPORT from the report filter: one EventDetails per
  // response element (per calendar component when data comes back).
  int GetCalendarReport(const char* url);
  // free-busy-query REPORT over ReportFilterStartDate (required, 704) to
  // ReportFilterEndDate: FreeBusyList, FreeBusy per period, one EventDetails.
  int GetFreeBusyReport(const char* url);
  int BuildReportBody(ByteString& out);
  int BuildFreeBusyQueryBody(ByteString& out);
  // The multistatus answer of a calendar-query in TransferredData, read as
  // GetCalendarReport reads one while it arrives; url resolves its hrefs.
  int ParseReportResponse(const char* url);
  // <prefix name start=".." end=".."/> with the attributes that are not
  // empty (escaped); nothing when both are empty. 0 or 200.
  static int AppendTimeRangeElement(ByteString& out, const char* prefix, const char* name, const ByteString& start,
                                    const ByteString& end);
  // The calendar with METHOD:REQUEST: RawCalendar (the line put in when it
  // has none; 704 without BEGIN:VCALENDAR) or the written calendar.
  int ExportICS(const char*& text);

  // ---- Event ---------------------------------------------------------------------
  // The event record and the resource state emptied.
  void ResetEvent();
  // The event record alone.
  void ResetEventRecord();
  void ClearResourceState();
  // ETag from the last answer's header (empty without one).
  int ReadETagHeader();
  int AddCustomProperty(const char* name, const char* value, const char* attribute);

  int WriteCalendar(ByteString& out, bool method);
  int WriteCalendarHeader(ByteString& out, bool method);
  int WriteEvent(ByteString& out);
  int WriteCalendarEnd(ByteString& out) { return out.AppendText("END:VCALENDAR\r\n"); }
  // Reads the text into the record; with the report flag EventDetails is
  // raised for every component, with the component's URL line, else url
  // (null: the request's URL), and the record holds the last component,
  // the ones before it kept in CalendarComponents. fromAnswer: the text is
  // the last answer's, whose ETag header is the object's when the record
  // has none; false for a text the host gives.
  int ParseCalendar(const char* text, int length, bool report, const char* url = nullptr, bool fromAnswer = true);
  int ReadEventXml(XmlDomReader& reader, const char* path);
  // CalendarLines and CalendarComponents from the document's VCALENDAR.
  int ReadCalendarLines(XmlDomReader& reader);
  // The component at the DOM offset component.
  int ReadEventAt(XmlDomReader& reader, uint32_t component);
  // The property at the reader's current element appended to the custom
  // properties: its name, value and parameters. 0 or 200.
  int AddReadProperty(XmlDomReader& reader);
  // The message texts of 222, 702 and 703, which the records return bare;
  // returns code.
  int SetCodeText(int code);
  // The end of a component call: those texts when the call left none, the
  // lower levels' texts for the other codes.
  int SetErrorText(int code) override;

  int SetField(ByteString& field, const char* text);
  int SetUID(const char* t) { return SetField(UID, t); }
  int SetTimestamp(const char* t) { return SetField(Timestamp, t); }
  int SetStartDate(const char* t) { return SetField(StartDate, t); }
  int SetAttendees(const char* t) { return SetField(Attendees, t); }
  int SetCategories(const char* t) { return SetField(Categories, t); }
  int SetClassification(const char* t) { return SetField(Classification, t); }
  int SetCompleted(const char* t) { return SetField(Completed, t); }
  int SetCreated(const char* t) { return SetField(Created, t); }
  int SetDescription(const char* t) { return SetField(Description, t); }
  int SetDuration(const char* t) { return SetField(Duration, t); }
  int SetDueDate(const char* t) { return SetField(DueDate, t); }
  int SetEndDate(const char* t) { return SetField(EndDate, t); }
  int SetLastModified(const char* t) { return SetField(LastModified, t); }
  int SetLocation(const char* t) { return SetField(Location, t); }
  int SetOrganizer(const char* t) { return SetField(Organizer, t); }
  int SetRecurrenceDates(const char* t) { return SetField(RecurrenceDates, t); }
  int SetRecurrenceExceptionDates(const char* t) { return SetField(RecurrenceExceptionDates, t); }
  int SetRecurrenceExceptionRule(const char* t) { return SetField(RecurrenceExceptionRule, t); }
  int SetRecurrenceId(const char* t) { return SetField(RecurrenceId, t); }
  int SetRecurrenceRule(const char* t) { return SetField(RecurrenceRule, t); }
  int SetStatus(const char* t) { return SetField(Status, t); }
  int SetSummary(const char* t) { return SetField(Summary, t); }
  int SetTransparency(const char* t) { return SetField(Transparency, t); }
  int SetRelatedTo(const char* t) { return SetField(RelatedTo, t); }
  int SetEventUrl(const char* t) { return SetField(EventUrl, t); }
  int SetPriority(int32_t v) {
    RawCalendar.Clear();
    Priority = v;
    return 0;
  }
  int SetSequence(int32_t v) {
    RawCalendar.Clear();
    Sequence = v;
    return 0;
  }
  // 0 to 3; 222 "Invalid value for EventType." otherwise.
  int SetEventType(int32_t v);
  int SetAlarmCount(int n);
  int AlarmCount() const { return Alarms.Count(); }
  // Alarm i, created empty on first access; null outside the list.
  ICalAlarm* Alarm(int i) { return Alarms.At(i); }
  // The alarm members of alarm i (the caller checks i); each drops the
  // text last read. Action 0 to 3, else 222 and no change.
  int SetAlarmAction(int i, int32_t action);
  int SetAlarmRepeat(int i, int32_t repeat);
  int SetAlarmText(int i, ByteString ICalAlarm::*field, const char* text);
  // A member of the time zone; drops the text last read.
  int SetTimeZoneText(ByteString ICalTimeZone::*field, const char* text);

  // ---- Custom properties -----------------------------------------------------------
  int CustomPropertyCount() const { return CustomPropertyName.Count(); }
  // The three lists to n entries (new ones empty); drops the text last read.
  int SetCustomPropertyCount(int n);
  // Item i of one of the three lists (the caller checks i).
  int SetCustomPropertyText(PackedStringList& list, int i, const char* text);

  // ---- Calendars -------------------------------------------------------------------
  int CalendarCount() const { return Calendars.Count(); }
  int SetCalendarCount(int n);
  // Entry i for 0 <= i < count; null otherwise (432 through CheckCalendarIndex).
  CaseInsensitiveNameValueMap* Calendar(int i) { return i >= 0 && i < Calendars.Count() ? Calendars.At(i) : nullptr; }
  int CheckCalendarIndex(int i);
  // Sets or adds the pair name of calendar i (the caller checks i).
  int SetCalendarValue(int i, const char* name, const char* value);
  int SetCalendarPropertyIndex(int i, int32_t index);

  // ---- Event operations ---------------------------------------------------------
  virtual int FireEventDetails(const char* url, const char* status, const char* etag, const char* data,
                               const char* summary);
  virtual int FireFreeBusy(const char* busyType, const char* busyRange);
  int FireDirList(const char*, const char*, const char*, int64_t, const char*, const char*) override { return 0; }
  // Raises no event: reads the response elements of a calendar-query's
  // answer while it arrives (EventDetails for each).
  int FireResourceProperties(const char* uri, const char* responseText) override;

  // ---- Fields ------------------------------------------------------------------------
  int32_t EventType = 0;
  ByteString UID, Timestamp, StartDate, Attendees, Categories, Classification, Completed, Created, Description,
      Duration, DueDate, EndDate, LastModified, Location, Organizer, RecurrenceDates, RecurrenceExceptionDates,
      RecurrenceExceptionDatesAttrs, RecurrenceExceptionRule, RecurrenceId, RecurrenceRule, Status, Summary,
      Transparency, RelatedTo;
  // The parameters of the date properties (TZID=..., VALUE=DATE), read and
  // written with them.
  ByteString StartDateAttrs, EndDateAttrs, DueDateAttrs, RecurrenceIdAttrs;
  // The URL property of the event and the resource's URL.
  ByteString EventUrl;
  int32_t Priority = 0;
  int32_t Sequence = 0;
  int32_t AttendeeFormat = 0;
  int32_t ExpandRecurringEvents = 0;
  LazyPointerArray<ICalAlarm> Alarms;
  ICalTimeZone TimeZone;
  PackedStringList FreeBusyList;
  PackedStringList CustomPropertyName, CustomPropertyValue, CustomPropertyAttribute;
  // The parameter texts of the properties the event holds once without a
  // member for them (SUMMARY;LANGUAGE=de, ORGANIZER;CN=...), by name: read
  // with the value and written with it, whatever value it then has.
  CaseInsensitiveNameValueMap PropertyParams;
  // The parameters read with each attendee (PARTSTAT, CN, ROLE, RSVP...)
  // while AttendeeFormat is not 1, by address, in the order read: written
  // with every attendee of Attendees whose address is one of them, so that
  // a change of the event keeps the replies (Attendees holds the bare
  // addresses then).
  PackedStringList AttendeeAddresses, AttendeeParams;
  // The lines of the component read without a value that no field holds
  // (X-EMPTY:), as read: written after the custom properties.
  ByteString ValuelessLines;
  // What the calendar read holds beside the event and its time zone, as
  // content lines written back around them: its own properties but PRODID,
  // VERSION and METHOD (X-WR-CALNAME, CALSCALE), and its other components
  // (a second VTIMEZONE; read as a report, the event components before the
  // one the record holds).
  ByteString CalendarLines, CalendarComponents;
  ByteString ProductId, Version, ServerProductId, ServerVersion;
  ByteString ResponseStatus, CalendarData, RawCalendar;
  CalendarReportFilter ReportFilter;
  LazyPointerArray<CaseInsensitiveNameValueMap> Calendars;
  // The "StartCalendar", "BuildEvent" and "EndCalendar" buffer.
  ByteString BuildBuffer;
  // Not owned; null: EventDetails and FreeBusy are skipped.
  CalDavEventInterface* calEvents = nullptr;
  dav_collections::StreamedReport Report;

 private:
  // The resource state but the URL.
  void ClearResponseFields();
  // A report's Depth: the host's, or "Depth: 1" (RFC 4791 section 7.8)
  // when it set none; then SendDavXmlRequest.
  int SendReport(const char* url, const char* body);
  int BuildMkcalendarBody(ByteString& out, const char* displayName, const char* description);
  int AppendEventLines(ByteString& out);
};

}  // namespace velquor

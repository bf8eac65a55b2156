// The CalDAV component: CalDavClientEngine with the shared web-service
// members, the event, alarm, time-zone, report-filter, calendar-list,
// custom-property and free/busy rows, its requests, and the exported
// functions Velquor_CalDAV_*.
#include <span>

#include "foundation/frame/component_api.h"
#include "http/engine/http_component_events.h"
#include "velquor/web/caldav.h"
#include "web/dav/caldav_client_engine.h"
#include "web/dav/dav_action_rows.h"
#include "web/services/web_service_properties.h"

namespace velquor {

// The component's events, numbered in the order of their names.
struct CalDavEvents {
  using Text = event_arg::Text;
  // The macro takes each event name twice, in capitals for the id and in mixed case for the
  // constant, so CONNECTED, Connected gives the kConnected that kAll lists below. It also settles
  // the argument types, which is why EventDetails and FreeBusy, being declared by hand, spell
  // theirs out.
  VELQUOR_HTTP_COMMON_EVENT(CALDAV, CONNECTED, Connected);
  VELQUOR_HTTP_COMMON_EVENT(CALDAV, CONNECTIONSTATUS, ConnectionStatus);
  VELQUOR_HTTP_COMMON_EVENT(CALDAV, DISCONNECTED, Disconnected);
  VELQUOR_HTTP_COMMON_EVENT(CALDAV, ENDTRANSFER, EndTransfer);
  VELQUOR_HTTP_COMMON_EVENT(CALDAV, ERROR, Error);
  // Five texts in the order the host receives them: URL, status, ETag, calendar data and the
  // custom information. The number and order of types must agree with the arguments that
  // CalDavComponentEngine::FireEventDetails hands to Fire.
  static constexpr Event<Text, Text, Text, Text, Text> kEventDetails{
      VELQUOR_EVENT(CALDAV, EVENTDETAILS, "EventDetails")};
  // The range comes first and the type second, the same order in which FreeBusyList keeps the two
  // texts of a period.
  static constexpr Event<Text, Text> kFreeBusy{VELQUOR_EVENT(CALDAV, FREEBUSY, "FreeBusy")};
  VELQUOR_HTTP_COMMON_EVENT(CALDAV, HEADER, Header);
  VELQUOR_HTTP_COMMON_EVENT(CALDAV, LOG, Log);
  VELQUOR_HTTP_COMMON_EVENT(CALDAV, REDIRECT, Redirect);
  VELQUOR_HTTP_COMMON_EVENT(CALDAV, SETCOOKIE, SetCookie);
  VELQUOR_HTTP_COMMON_EVENT(CALDAV, SSLSERVERAUTHENTICATION, SSLServerAuthentication);
  VELQUOR_HTTP_COMMON_EVENT(CALDAV, SSLSTATUS, SSLStatus);
  VELQUOR_HTTP_COMMON_EVENT(CALDAV, STARTTRANSFER, StartTransfer);
  VELQUOR_HTTP_COMMON_EVENT(CALDAV, STATUS, Status);
  VELQUOR_HTTP_COMMON_EVENT(CALDAV, TRANSFER, Transfer);
  // The table that CalDavComponent::Events() hands out. Declaring a constant above does not enter
  // it here, so a new event needs both, at the same place in the order of names.
  static constexpr EventInfo kAll[] = {
      kConnected.Info(),    kConnectionStatus.Info(), kDisconnected.Info(), kEndTransfer.Info(),
      kError.Info(),        kEventDetails.Info(),     kFreeBusy.Info(),     kHeader.Info(),
      kLog.Info(),          kRedirect.Info(),         kSetCookie.Info(),    kSSLServerAuthentication.Info(),
      kSSLStatus.Info(),    kStartTransfer.Info(),    kStatus.Info(),       kTransfer.Info()};
};

// The engine as the component drives it: EventDetails and FreeBusy raised
// to the host. The component's EventDetails carries no summary: its last
// argument is the custom information, which is always empty.
class CalDavComponentEngine : public HttpEventRaisers<CalDavClientEngine, CalDavEvents> {
 public:
  // Overrides the engine's hook, so the calls in the request code arrive here and go on to the
  // host. The fifth parameter is left unnamed because its value is dropped: GetFreeBusyReport
  // passes Summary there, and the host still gets an empty text.
  int FireEventDetails(const char* url, const char* status, const char* etag, const char* data,
                       const char*) override {
    return CalDavEvents::kEventDetails.Fire(*this, url, status, etag, data, "");
  }
  // The hook receives the type before the range, while the event carries the range before the
  // type, so the two are swapped on purpose. Passing them straight through would still compile,
  // since both are texts, and would give the host each value under the other's name.
  int FireFreeBusy(const char* busyType, const char* busyRange) override {
    return CalDavEvents::kFreeBusy.Fire(*this, busyRange, busyType);
  }
};

namespace {

using E = CalDavComponentEngine;
using PV = PropertyValue;
using property_helpers::Number;
using property_helpers::Text;

// These four texts belong to the indexed rows of the tables below. Each row names the text of its
// own collection next to the count function that bounds its index, so the two must be chosen
// together.
constexpr char kAlarmIndexText[] = "Invalid AlarmIndex (out of bounds).";
constexpr char kCalendarIndexText[] = "Invalid CalendarIndex (out of bounds).";
constexpr char kCustomIndexText[] = "Invalid CustomProperty index.";
constexpr char kFreeBusyIndexText[] = "Invalid FreeBusyIndex (out of bounds).";
// The count functions give an indexed row the size of its collection at the time of the call.
// Valid indexes run from 0 to the count less one, and the accessors of the rows rely on that for
// the index they are given.
int CountAlarms(E& e) { return e.AlarmCount(); }
int CountCalendars(E& e) { return e.CalendarCount(); }
int CountCustom(E& e) { return e.CustomPropertyCount(); }
// The list is flat, with two items for each period: the range at 2 * i and the type at 2 * i + 1.
// Six items therefore make three periods, and period 2 is read from items 4 and 5. Code that adds
// to the list has to add both texts, range first, or later periods shift.
int CountFreeBusy(E& e) { return e.FreeBusyList.Count() / 2; }
// Folds each failure of a setter into kOutOfMemory, which suits setters that can fail just by not
// storing the text. Setters with results of their own, such as SetEventType, SetPriority or
// SetCalendarCount, are returned directly in their rows so that their code reaches the host.
int Stored(int code) { return code == kOk ? kOk : kOutOfMemory; }

// The three short forms fix the component's prefix, so that a row names just its member. They and
// the row macros built on them are undefined again after the method table.
#define PROP(NAME, name) VELQUOR_PROP(CALDAV, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(CALDAV, NAME, name)
#define WEB(MEMBER) VELQUOR_WEB_PROPERTY(CALDAV, MEMBER)
// A text of the engine written through its setter.
#define FIELD(NAME, name, field, setter)                                                                \
  {PROP(NAME, name), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.field.CStr()); },    \
   [](E& e, int, const PV& v) { return Stored(e.setter(v.data)); }, nullptr},
// A text of the time zone.
#define ZONE(NAME, name, member)                                                                        \
  {PROP(NAME, name), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.TimeZone.member.CStr()); }, \
   [](E& e, int, const PV& v) { return Stored(e.SetTimeZoneText(&ICalTimeZone::member, v.data)); }, nullptr},
// A text of the report filter, stored as it is.
#define FILTER(NAME, name, member)                                                                      \
  {PROP(NAME, name), PropertyKind::kString,                                                            \
   [](E& e, int, PV& o) { return Text(o, e.ReportFilter.member.CStr()); },                              \
   [](E& e, int, const PV& v) { return Stored(e.ReportFilter.member.Assign(v.data)); }, nullptr},
// A text of alarm i.
#define ALARM(NAME, name, member)                                                                       \
  {PROP(NAME, name), PropertyKind::kString,                                                            \
   [](E& e, int i, PV& o) {                                                                             \
     const ICalAlarm* a = e.Alarm(i);                                                                   \
     return a != nullptr ? Text(o, a->member.CStr()) : kOutOfMemory;                                    \
   },                                                                                                   \
   [](E& e, int i, const PV& v) { return e.SetAlarmText(i, &ICalAlarm::member, v.data); }, CountAlarms, false, \
   kAlarmIndexText},
// A pair of calendar i, read and set by its name.
#define CALENDAR(NAME, name, key)                                                                       \
  {PROP(NAME, name), PropertyKind::kString,                                                            \
   [](E& e, int i, PV& o) { return Text(o, e.Calendar(i)->GetValue(key)); },                            \
   [](E& e, int i, const PV& v) { return e.SetCalendarValue(i, key, v.data); }, CountCalendars, false,  \
   kCalendarIndexText},
// An item of custom property i.
#define CUSTOM(NAME, name, list)                                                                        \
  {PROP(NAME, name), PropertyKind::kString, [](E& e, int i, PV& o) { return Text(o, e.list.GetItem(i)); }, \
   [](E& e, int i, const PV& v) { return e.SetCustomPropertyText(e.list, i, v.data); }, CountCustom, false, \
   kCustomIndexText},
// A WebDAV lock text.
#define LOCK(NAME, name, field, setter)                                                                 \
  {PROP(NAME, name), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.field.CStr()); },    \
   [](E& e, int, const PV& v) { return Stored(e.setter(v.data)); }, nullptr},

// One row for each property: id and name, kind, getter, setter, then the count function of its
// collection. A null setter leaves the host no way to write the property, as with FreeBusyCount
// and URL, and a null count function marks a single value that ignores the index. The row macros
// bring their own trailing comma, so rows made by them stand without one; a second comma would not
// compile. Rows written out in full need theirs.
constexpr PropertyInfo<E> kProperties[] = {
    {PROP(ALARMCOUNT, "AlarmCount"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.AlarmCount()); },
     [](E& e, int, const PV& v) { return Stored(e.SetAlarmCount(static_cast<int>(v.number))); }, nullptr},
    {PROP(ALARMACTION, "AlarmAction"), PropertyKind::kInt,
     [](E& e, int i, PV& o) {
       // CountAlarms bounds the index, so a null pointer here does not stand for a wrong index. It
       // is taken as an alarm that could not be created and reported as kOutOfMemory, here as in
       // the ALARM rows and AlarmRepeat.
       const ICalAlarm* a = e.Alarm(i);
       return a != nullptr ? Number(o, a->Action) : kOutOfMemory;
     },
     [](E& e, int i, const PV& v) { return e.SetAlarmAction(i, static_cast<int32_t>(v.number)); }, CountAlarms,
     false, kAlarmIndexText},
    ALARM(ALARMATTACHMENT, "AlarmAttachment", Attachment)
    ALARM(ALARMATTACHMENTTYPE, "AlarmAttachmentType", AttachmentType)
    ALARM(ALARMDURATION, "AlarmDuration", Duration)
    ALARM(ALARMMESSAGE, "AlarmMessage", Message)
    ALARM(ALARMRECIPIENT, "AlarmRecipient", Recipient)
    {PROP(ALARMREPEAT, "AlarmRepeat"), PropertyKind::kInt,
     [](E& e, int i, PV& o) {
       const ICalAlarm* a = e.Alarm(i);
       return a != nullptr ? Number(o, a->Repeat) : kOutOfMemory;
     },
     [](E& e, int i, const PV& v) { return e.SetAlarmRepeat(i, static_cast<int32_t>(v.number)); }, CountAlarms,
     false, kAlarmIndexText},
    ALARM(ALARMSUBJECT, "AlarmSubject", Subject)
    ALARM(ALARMTRIGGER, "AlarmTrigger", Trigger)
    FIELD(ATTENDEES, "Attendees", Attendees, SetAttendees)
    WEB(AUTHORIZATION)
    WEB(AUTHSCHEME)
    {PROP(CALENDARCOUNT, "CalendarCount"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.CalendarCount()); },
     [](E& e, int, const PV& v) { return e.SetCalendarCount(static_cast<int>(v.number)); }, nullptr},
    CALENDAR(CALENDARCOLOR, "CalendarColor", "calendar-color")
    CALENDAR(CALENDARCTAG, "CalendarCTag", "getctag")
    CALENDAR(CALENDARDESCRIPTION, "CalendarDescription", "calendar-description")
    CALENDAR(CALENDARDISPLAYNAME, "CalendarDisplayName", "displayname")
    {PROP(CALENDARPROPERTYCOUNT, "CalendarPropertyCount"), PropertyKind::kInt,
     [](E& e, int i, PV& o) { return Number(o, e.Calendar(i)->Count()); }, nullptr, CountCalendars, false,
     kCalendarIndexText},
    {PROP(CALENDARPROPERTYINDEX, "CalendarPropertyIndex"), PropertyKind::kInt,
     [](E& e, int i, PV& o) { return Number(o, e.Calendar(i)->Index); },
     [](E& e, int i, const PV& v) { return e.SetCalendarPropertyIndex(i, static_cast<int32_t>(v.number)); },
     CountCalendars, false, kCalendarIndexText},
    {PROP(CALENDARPROPERTYNAME, "CalendarPropertyName"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.Calendar(i)->CurrentName()); }, nullptr, CountCalendars, false,
     kCalendarIndexText},
    {PROP(CALENDARPROPERTYVALUE, "CalendarPropertyValue"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.Calendar(i)->CurrentValue()); }, nullptr, CountCalendars, false,
     kCalendarIndexText},
    CALENDAR(CALENDARURL, "CalendarURL", "href")
    FIELD(CATEGORIES, "Categories", Categories, SetCategories)
    FIELD(CLASSIFICATION, "Classification", Classification, SetClassification)
    FIELD(COMPLETED, "Completed", Completed, SetCompleted)
    WEB(CONNECTED)
    WEB(COOKIES)
    {PROP(CUSTOMPROPERTYCOUNT, "CustomPropertyCount"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.CustomPropertyCount()); },
     [](E& e, int, const PV& v) { return e.SetCustomPropertyCount(static_cast<int>(v.number)); }, nullptr},
    CUSTOM(CUSTOMPROPERTYATTRIBUTE, "CustomPropertyAttribute", CustomPropertyAttribute)
    CUSTOM(CUSTOMPROPERTYNAME, "CustomPropertyName", CustomPropertyName)
    CUSTOM(CUSTOMPROPERTYVALUE, "CustomPropertyValue", CustomPropertyValue)
    FIELD(DESCRIPTION, "Description", Description, SetDescription)
    FIELD(DUEDATE, "DueDate", DueDate, SetDueDate)
    FIELD(DURATION, "Duration", Duration, SetDuration)
    FIELD(ENDDATE, "EndDate", EndDate, SetEndDate)
    FIELD(ETAG, "ETag", ETag, SetETag)
    {PROP(EVENTTYPE, "EventType"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.EventType); },
     [](E& e, int, const PV& v) { return e.SetEventType(static_cast<int32_t>(v.number)); }, nullptr},
    WEB(FIREWALL)
    WEB(FOLLOWREDIRECTS)
    {PROP(FREEBUSYCOUNT, "FreeBusyCount"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, CountFreeBusy(e)); },
     nullptr, nullptr},
    {PROP(FREEBUSYRANGE, "FreeBusyRange"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.FreeBusyList.GetItem(2 * i)); }, nullptr, CountFreeBusy, false,
     kFreeBusyIndexText},
    {PROP(FREEBUSYTYPE, "FreeBusyType"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Text(o, e.FreeBusyList.GetItem(2 * i + 1)); }, nullptr, CountFreeBusy, false,
     kFreeBusyIndexText},
    WEB(IDLE)
    FIELD(LASTMODIFIED, "LastModified", LastModified, SetLastModified)
    WEB(LOCALHOST)
    FIELD(LOCATION, "Location", Location, SetLocation)
    LOCK(LOCKTYPE, "LockType", LockType, SetLockType)
    LOCK(LOCKOWNER, "LockOwner", LockOwner, SetLockOwner)
    LOCK(LOCKSCOPE, "LockScope", LockScope, SetLockScope)
    {PROP(LOCKTIMEOUT, "LockTimeout"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.GetLockTimeout()); },
     [](E& e, int, const PV& v) { return e.SetLockTimeout(static_cast<int32_t>(v.number)); }, nullptr},
    LOCK(LOCKTOKEN, "LockToken", LockToken, SetLockToken)
    FIELD(ORGANIZER, "Organizer", Organizer, SetOrganizer)
    // The WebDAV level's own header lines, which every request adds to its own.
    LOCK(OTHERHEADERS, "OtherHeaders", DavOtherHeaders, SetOtherHeaders)
    WEB(PARSEDHEADERS)
    WEB(PASSWORD)
    {PROP(PRIORITY, "Priority"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.Priority); },
     [](E& e, int, const PV& v) { return e.SetPriority(static_cast<int32_t>(v.number)); }, nullptr},
    WEB(PROXY)
    FIELD(RECURRENCEDATES, "RecurrenceDates", RecurrenceDates, SetRecurrenceDates)
    FIELD(RECURRENCEEXCEPTIONDATES, "RecurrenceExceptionDates", RecurrenceExceptionDates, SetRecurrenceExceptionDates)
    FIELD(RECURRENCEEXCEPTIONRULE, "RecurrenceExceptionRule", RecurrenceExceptionRule, SetRecurrenceExceptionRule)
    FIELD(RECURRENCEID, "RecurrenceId", RecurrenceId, SetRecurrenceId)
    FIELD(RECURRENCERULE, "RecurrenceRule", RecurrenceRule, SetRecurrenceRule)
    FIELD(RELATEDTO, "RelatedTo", RelatedTo, SetRelatedTo)
    FILTER(REPORTFILTERALARMEND, "ReportFilterAlarmEnd", AlarmEnd)
    FILTER(REPORTFILTERALARMSTART, "ReportFilterAlarmStart", AlarmStart)
    FILTER(REPORTFILTERCUSTOMFILTER, "ReportFilterCustomFilter", CustomFilter)
    FILTER(REPORTFILTERENDDATE, "ReportFilterEndDate", EndDate)
    {PROP(REPORTFILTEREVENTTYPE, "ReportFilterEventType"), PropertyKind::kInt,
     [](E& e, int, PV& o) { return Number(o, e.ReportFilter.EventType); },
     [](E& e, int, const PV& v) {
       // The range is tested before the cast, so whatever the width of v.number, the cast sees
       // nothing but 0 to 4. Those are five values, one more than BuildReportBody has component
       // names: a value outside kEvent to kFreeBusy makes a query on the whole calendar, without a
       // filter on a component. A refused value leaves the filter as it was.
       if (v.number < 0 || v.number > 4) return e.SetError(kCalDavBadValue, "Invalid EventType.");
       e.ReportFilter.EventType = static_cast<int32_t>(v.number);
       return 0;
     },
     nullptr},
    FILTER(REPORTFILTERPROPERTY, "ReportFilterProperty", Property)
    FILTER(REPORTFILTERRECUREND, "ReportFilterRecurEnd", RecurEnd)
    FILTER(REPORTFILTERRECURSTART, "ReportFilterRecurStart", RecurStart)
    {PROP(REPORTFILTERRETURNCALENDARDATA, "ReportFilterReturnCalendarData"), PropertyKind::kBool,
     [](E& e, int, PV& o) { return Number(o, e.ReportFilter.ReturnCalendarData); },
     [](E& e, int, const PV& v) {
       // The number is kept as it comes. BuildReportBody compares it with zero, so each nonzero
       // value asks for the calendar data. With zero, a report that has recurrence bounds is
       // refused there.
       e.ReportFilter.ReturnCalendarData = static_cast<int32_t>(v.number);
       return 0;
     },
     nullptr},
    FILTER(REPORTFILTERSTARTDATE, "ReportFilterStartDate", StartDate)
    FILTER(REPORTFILTERUID, "ReportFilterUID", UID)
    {PROP(SEQUENCE, "Sequence"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, e.Sequence); },
     [](E& e, int, const PV& v) { return e.SetSequence(static_cast<int32_t>(v.number)); }, nullptr},
    WEB(SSLACCEPTSERVERCERT)
    WEB(SSLCERT)
    WEB(SSLPROVIDER)
    WEB(SSLSERVERCERT)
    FIELD(STARTDATE, "StartDate", StartDate, SetStartDate)
    FIELD(STATUS, "Status", Status, SetStatus)
    FIELD(SUMMARY, "Summary", Summary, SetSummary)
    WEB(TIMEOUT)
    FIELD(TIMESTAMP, "Timestamp", Timestamp, SetTimestamp)
    ZONE(TIMEZONEDSTNAME, "TimezoneDSTName", DstName)
    ZONE(TIMEZONEDSTOFFSETFROM, "TimezoneDSTOffsetFrom", DstOffsetFrom)
    ZONE(TIMEZONEDSTOFFSETTO, "TimezoneDSTOffsetTo", DstOffsetTo)
    ZONE(TIMEZONEDSTRULE, "TimezoneDSTRule", DstRule)
    ZONE(TIMEZONEDSTSTART, "TimezoneDSTStart", DstStart)
    ZONE(TIMEZONELASTMODIFIED, "TimezoneLastModified", LastModified)
    ZONE(TIMEZONESTDNAME, "TimezoneStdName", StdName)
    ZONE(TIMEZONESTDOFFSETFROM, "TimezoneStdOffsetFrom", StdOffsetFrom)
    ZONE(TIMEZONESTDOFFSETTO, "TimezoneStdOffsetTo", StdOffsetTo)
    ZONE(TIMEZONESTDRULE, "TimezoneStdRule", StdRule)
    ZONE(TIMEZONESTDSTART, "TimezoneStdStart", StdStart)
    ZONE(TIMEZONEID, "TimezoneId", Id)
    ZONE(TIMEZONEURL, "TimezoneURL", Url)
    FIELD(TRANSPARENCY, "Transparency", Transparency, SetTransparency)
    FIELD(UID, "UID", UID, SetUID)
    {PROP(URL, "URL"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.URL.CStr()); }, nullptr,
     nullptr},
    WEB(USER)
};

// The expression given to the macro uses the names e for the engine and c for the call, as the
// rows written out below do. Arguments are taken from the call by position, so c.Text(1) is the
// second one the host passed.
#define ACTION(NAME, name, ...) VELQUOR_DAV_ACTION(CALDAV, NAME, name, __VA_ARGS__)
// A request (or an import) of the text of argument 0.
#define URL_REQUEST(NAME, name, request) ACTION(NAME, name, e.request(c.Text(0)))

// CreateEvent and UpdateEvent both run PutEvent. What separates a new object from a changed one is
// the condition PutEvent builds from the object read before, not the method the host calls.
// AddCustomProperty passes an empty attribute, which the host can fill in afterwards through
// CustomPropertyAttribute at the index of the new item.
constexpr MethodInfo<E> kMethods[] = {
    VELQUOR_WEB_METHOD(CALDAV, ADDCOOKIE)
    {METHOD(ADDCUSTOMPROPERTY, "AddCustomProperty"),
     [](E& e, MethodCall& c) { return e.AddCustomProperty(c.Text(0), c.Text(1), ""); }},
    ACTION(COPYEVENT, "CopyEvent", e.CopyEvent(c.Text(0), c.Text(1)))
    ACTION(CREATECALENDAR, "CreateCalendar", e.CreateCalendar(c.Text(0), c.Text(1), c.Text(2)))
    URL_REQUEST(CREATEEVENT, "CreateEvent", PutEvent)
    URL_REQUEST(DELETECALENDAR, "DeleteCalendar", DeleteCalendar)
    URL_REQUEST(DELETEEVENT, "DeleteEvent", DeleteEvent)
    VELQUOR_WEB_METHOD(CALDAV, DOEVENTS)
    {METHOD(EXPORTICS, "ExportICS"), [](E& e, MethodCall& c) {
       // ExportICS receives the pointer by name and sets it. Starting from an empty text means
       // that the pointer is valid to return whatever the export does with it.
       const char* text = "";
       const int rc = e.ExportICS(text);
       // A failed export leaves the result slot as it came (NULL).
       if (rc == kOk) c.ReturnText(text);
       return rc;
     }},
    URL_REQUEST(GETCALENDAROPTIONS, "GetCalendarOptions", GetCalendarOptions)
    URL_REQUEST(GETCALENDARREPORT, "GetCalendarReport", GetCalendarReport)
    URL_REQUEST(GETEVENT, "GetEvent", GetEvent)
    URL_REQUEST(GETFREEBUSYREPORT, "GetFreeBusyReport", GetFreeBusyReport)
    URL_REQUEST(IMPORTICS, "ImportICS", ImportICS)
    VELQUOR_WEB_METHOD(CALDAV, INTERRUPT)
    URL_REQUEST(LISTCALENDARS, "ListCalendars", ListCalendars)
    URL_REQUEST(LOCKCALENDAR, "LockCalendar", LockCalendar)
    ACTION(MOVEEVENT, "MoveEvent", e.MoveEvent(c.Text(0), c.Text(1)))
    {METHOD(RESET, "Reset"), [](E& e, MethodCall&) { return e.ResetComponent(); }},
    ACTION(SENDCUSTOMREQUEST, "SendCustomRequest", e.CustomRequest(c.Text(0), c.Text(1), c.Text(2)))
    URL_REQUEST(UNLOCKCALENDAR, "UnLockCalendar", UnlockCalendar)
    ACTION(UPDATECALENDAR, "UpdateCalendar", e.UpdateCalendar(c.Text(0), c.Int(1)))
    URL_REQUEST(UPDATEEVENT, "UpdateEvent", PutEvent)
};

#undef URL_REQUEST
#undef ACTION
#undef LOCK
#undef CUSTOM
#undef CALENDAR
#undef ALARM
#undef FILTER
#undef ZONE
#undef FIELD
#undef WEB
#undef PROP
#undef METHOD

}  // namespace

// The description of the component from which ComponentApi is instantiated and the exports are
// made. It has static members alone: the state of a component lives in its Engine object, so
// nothing kept here could differ from one instance to another.
struct CalDavComponent {
  static constexpr char kName[] = "CalDAV";
  using Engine = CalDavComponentEngine;
  // Config has no row in kMethods; its id and name are given apart, so looking for it in the table
  // leads nowhere.
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(CALDAV, CONFIG, "Config");
  // The spans look straight at the constant tables, which last as long as the program, so nothing
  // is copied and a caller may keep the span. Rows added to a table are seen here without further
  // change.
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return CalDavEvents::kAll; }
  // CheckIndex leaves the text a Get outside the collection would.
  static constexpr bool kCheckIndexSetsText = true;
  // After the engine's reset: the common defaults, then LockType "write".
  static void ApplyDefaults(Engine& e) {
    // The common defaults go first, so that a default particular to this component, set after
    // them, has the last word.
    ApplyCommonHttpDefaults(e);
    // RFC 4918 defines no lock type but "write", so a host can call LockCalendar without choosing
    // one.
    e.SetLockType("write");
  }
  // The cookies' CheckIndex is the cookie list's.
  static void OnCheckIndex(Engine& e, int property, int index) {
    // The test takes the ids from COOKIEDOMAIN to COOKIEVALUE as one unbroken run of cookie
    // properties. Ids follow the order of names, so a property whose name sorts between the two
    // would be caught here as well and checked against the cookie list. CheckCookieIndex is called
    // for its effect on the engine, as this function returns nothing.
    if (property >= VELQUOR_CALDAV_PROP_COOKIEDOMAIN && property <= VELQUOR_CALDAV_PROP_COOKIEVALUE) {
      e.CheckCookieIndex(index);
    }
  }
};

using CalDavComponentApi = ComponentApi<CalDavComponent>;

}  // namespace velquor

// The macro stands outside the namespace, which is why the component type is written with its full
// name. Its first argument is the plain name that goes into the exported functions.
VELQUOR_DEFINE_COMPONENT_EXPORTS(CalDAV, velquor::CalDavComponent)

/* VelquorCalDAV from an Objective-C host: its member numbers, which members
 * have setters, the event's Description as the instance's description (never
 * raising) and under its second name, the groups with their index errors,
 * iCalendar import and export, the checks made before anything is sent, and,
 * against radicale started by the host on 127.0.0.1: calendars found,
 * created, renamed by index and deleted; events written, read back and
 * reported one EventDetails each (an exception in the handler reported and
 * the report going on), filtered, moved and deleted; OPTIONS into the parsed
 * headers; and against xandikos, which answers free/busy queries, FreeBusy
 * per busy period with the free/busy group. Exits nonzero on failure. */
#import "VelquorCalDAV.h"

#include "expected_blocks.h"
#include "indexed_groups.h"
#include "objc_check.h"
#include "request_recorder.h"

int DavPeerStart(int server);
const char* DavPeerWhy(int server);
const char* DavPeerUrl(int server, const char* path);
void DavPeerStop(void);

enum { kRadicale = 0, kXandikos = 1 };

static NSString* PeerUrl(int server, const char* path) { return [NSString stringWithUTF8String:DavPeerUrl(server, path)]; }
static BOOL Contains(NSString* text, NSString* part) {
  return text != nil && [text rangeOfString:part].location != NSNotFound;
}

/* ---- numbers ------------------------------------------------------------------------------ */

static void MemberNumbers(void) {
  static const ExpectedMember properties[] = {
      {"alarmCount", 1, VELQUOR_CALDAV_PROP_ALARMCOUNT},
      {"alarmAction", 2, VELQUOR_CALDAV_PROP_ALARMACTION},
      {"alarmAttachment", 3, VELQUOR_CALDAV_PROP_ALARMATTACHMENT},
      {"alarmAttachmentType", 4, VELQUOR_CALDAV_PROP_ALARMATTACHMENTTYPE},
      {"alarmDuration", 5, VELQUOR_CALDAV_PROP_ALARMDURATION},
      {"alarmMessage", 6, VELQUOR_CALDAV_PROP_ALARMMESSAGE},
      {"alarmRecipient", 7, VELQUOR_CALDAV_PROP_ALARMRECIPIENT},
      {"alarmRepeat", 8, VELQUOR_CALDAV_PROP_ALARMREPEAT},
      {"alarmSubject", 9, VELQUOR_CALDAV_PROP_ALARMSUBJECT},
      {"alarmTrigger", 10, VELQUOR_CALDAV_PROP_ALARMTRIGGER},
      {"attendees", 11, VELQUOR_CALDAV_PROP_ATTENDEES},
      {"authorization", 12, VELQUOR_CALDAV_PROP_AUTHORIZATION},
      {"authScheme", 13, VELQUOR_CALDAV_PROP_AUTHSCHEME},
      {"calendarCount", 14, VELQUOR_CALDAV_PROP_CALENDARCOUNT},
      {"calendarColor", 15, VELQUOR_CALDAV_PROP_CALENDARCOLOR},
      {"calendarCTag", 16, VELQUOR_CALDAV_PROP_CALENDARCTAG},
      {"calendarDescription", 17, VELQUOR_CALDAV_PROP_CALENDARDESCRIPTION},
      {"calendarDisplayName", 18, VELQUOR_CALDAV_PROP_CALENDARDISPLAYNAME},
      {"calendarPropertyCount", 19, VELQUOR_CALDAV_PROP_CALENDARPROPERTYCOUNT},
      {"calendarPropertyIndex", 20, VELQUOR_CALDAV_PROP_CALENDARPROPERTYINDEX},
      {"calendarPropertyName", 21, VELQUOR_CALDAV_PROP_CALENDARPROPERTYNAME},
      {"calendarPropertyValue", 22, VELQUOR_CALDAV_PROP_CALENDARPROPERTYVALUE},
      {"calendarURL", 23, VELQUOR_CALDAV_PROP_CALENDARURL},
      {"categories", 24, VELQUOR_CALDAV_PROP_CATEGORIES},
      {"classification", 25, VELQUOR_CALDAV_PROP_CLASSIFICATION},
      {"completed", 26, VELQUOR_CALDAV_PROP_COMPLETED},
      {"connected", 27, VELQUOR_CALDAV_PROP_CONNECTED},
      EXPECTED_COOKIE_BLOCK(CALDAV, 28)
      {"customPropertyCount", 35, VELQUOR_CALDAV_PROP_CUSTOMPROPERTYCOUNT},
      {"customPropertyAttribute", 36, VELQUOR_CALDAV_PROP_CUSTOMPROPERTYATTRIBUTE},
      {"customPropertyName", 37, VELQUOR_CALDAV_PROP_CUSTOMPROPERTYNAME},
      {"customPropertyValue", 38, VELQUOR_CALDAV_PROP_CUSTOMPROPERTYVALUE},
      {"description", 39, VELQUOR_CALDAV_PROP_DESCRIPTION},
      {"dueDate", 40, VELQUOR_CALDAV_PROP_DUEDATE},
      {"duration", 41, VELQUOR_CALDAV_PROP_DURATION},
      {"endDate", 42, VELQUOR_CALDAV_PROP_ENDDATE},
      {"ETag", 43, VELQUOR_CALDAV_PROP_ETAG},
      {"eventType", 44, VELQUOR_CALDAV_PROP_EVENTTYPE},
      EXPECTED_FIREWALL_BLOCK(CALDAV, 45)
      {"followRedirects", 51, VELQUOR_CALDAV_PROP_FOLLOWREDIRECTS},
      {"freeBusyCount", 52, VELQUOR_CALDAV_PROP_FREEBUSYCOUNT},
      {"freeBusyRange", 53, VELQUOR_CALDAV_PROP_FREEBUSYRANGE},
      {"freeBusyType", 54, VELQUOR_CALDAV_PROP_FREEBUSYTYPE},
      {"idle", 55, VELQUOR_CALDAV_PROP_IDLE},
      {"lastModified", 56, VELQUOR_CALDAV_PROP_LASTMODIFIED},
      {"localHost", 57, VELQUOR_CALDAV_PROP_LOCALHOST},
      {"location", 58, VELQUOR_CALDAV_PROP_LOCATION},
      {"lockType", 59, VELQUOR_CALDAV_PROP_LOCKTYPE},
      {"lockOwner", 60, VELQUOR_CALDAV_PROP_LOCKOWNER},
      {"lockScope", 61, VELQUOR_CALDAV_PROP_LOCKSCOPE},
      {"lockTimeout", 62, VELQUOR_CALDAV_PROP_LOCKTIMEOUT},
      {"lockToken", 63, VELQUOR_CALDAV_PROP_LOCKTOKEN},
      {"organizer", 64, VELQUOR_CALDAV_PROP_ORGANIZER},
      {"otherHeaders", 65, VELQUOR_CALDAV_PROP_OTHERHEADERS},
      {"parsedHeaderCount", 66, VELQUOR_CALDAV_PROP_PARSEDHEADERCOUNT},
      {"parsedHeaderField", 67, VELQUOR_CALDAV_PROP_PARSEDHEADERFIELD},
      {"parsedHeaderValue", 68, VELQUOR_CALDAV_PROP_PARSEDHEADERVALUE},
      {"password", 69, VELQUOR_CALDAV_PROP_PASSWORD},
      {"priority", 70, VELQUOR_CALDAV_PROP_PRIORITY},
      EXPECTED_PROXY_BLOCK(CALDAV, 71)
      {"recurrenceDates", 78, VELQUOR_CALDAV_PROP_RECURRENCEDATES},
      {"recurrenceExceptionDates", 79, VELQUOR_CALDAV_PROP_RECURRENCEEXCEPTIONDATES},
      {"recurrenceExceptionRule", 80, VELQUOR_CALDAV_PROP_RECURRENCEEXCEPTIONRULE},
      {"recurrenceId", 81, VELQUOR_CALDAV_PROP_RECURRENCEID},
      {"recurrenceRule", 82, VELQUOR_CALDAV_PROP_RECURRENCERULE},
      {"relatedTo", 83, VELQUOR_CALDAV_PROP_RELATEDTO},
      {"reportFilterAlarmEnd", 84, VELQUOR_CALDAV_PROP_REPORTFILTERALARMEND},
      {"reportFilterAlarmStart", 85, VELQUOR_CALDAV_PROP_REPORTFILTERALARMSTART},
      {"reportFilterCustomFilter", 86, VELQUOR_CALDAV_PROP_REPORTFILTERCUSTOMFILTER},
      {"reportFilterEndDate", 87, VELQUOR_CALDAV_PROP_REPORTFILTERENDDATE},
      {"reportFilterEventType", 88, VELQUOR_CALDAV_PROP_REPORTFILTEREVENTTYPE},
      {"reportFilterProperty", 89, VELQUOR_CALDAV_PROP_REPORTFILTERPROPERTY},
      {"reportFilterRecurEnd", 90, VELQUOR_CALDAV_PROP_REPORTFILTERRECUREND},
      {"reportFilterRecurStart", 91, VELQUOR_CALDAV_PROP_REPORTFILTERRECURSTART},
      {"reportFilterReturnCalendarData", 92, VELQUOR_CALDAV_PROP_REPORTFILTERRETURNCALENDARDATA},
      {"reportFilterStartDate", 93, VELQUOR_CALDAV_PROP_REPORTFILTERSTARTDATE},
      {"reportFilterUID", 94, VELQUOR_CALDAV_PROP_REPORTFILTERUID},
      {"sequence", 95, VELQUOR_CALDAV_PROP_SEQUENCE},
      EXPECTED_CERT_BLOCK(CALDAV, SSLAcceptServerCert, SSLACCEPTSERVERCERT, 96)
      EXPECTED_CERT_BLOCK(CALDAV, SSLCert, SSLCERT, 123)
      {"SSLProvider", 150, VELQUOR_CALDAV_PROP_SSLPROVIDER},
      EXPECTED_CERT_BLOCK(CALDAV, SSLServerCert, SSLSERVERCERT, 151)
      {"startDate", 178, VELQUOR_CALDAV_PROP_STARTDATE},
      {"status", 179, VELQUOR_CALDAV_PROP_STATUS},
      {"summary", 180, VELQUOR_CALDAV_PROP_SUMMARY},
      {"timeout", 181, VELQUOR_CALDAV_PROP_TIMEOUT},
      {"timestamp", 182, VELQUOR_CALDAV_PROP_TIMESTAMP},
      {"timezoneDSTName", 183, VELQUOR_CALDAV_PROP_TIMEZONEDSTNAME},
      {"timezoneDSTOffsetFrom", 184, VELQUOR_CALDAV_PROP_TIMEZONEDSTOFFSETFROM},
      {"timezoneDSTOffsetTo", 185, VELQUOR_CALDAV_PROP_TIMEZONEDSTOFFSETTO},
      {"timezoneDSTRule", 186, VELQUOR_CALDAV_PROP_TIMEZONEDSTRULE},
      {"timezoneDSTStart", 187, VELQUOR_CALDAV_PROP_TIMEZONEDSTSTART},
      {"timezoneLastModified", 188, VELQUOR_CALDAV_PROP_TIMEZONELASTMODIFIED},
      {"timezoneStdName", 189, VELQUOR_CALDAV_PROP_TIMEZONESTDNAME},
      {"timezoneStdOffsetFrom", 190, VELQUOR_CALDAV_PROP_TIMEZONESTDOFFSETFROM},
      {"timezoneStdOffsetTo", 191, VELQUOR_CALDAV_PROP_TIMEZONESTDOFFSETTO},
      {"timezoneStdRule", 192, VELQUOR_CALDAV_PROP_TIMEZONESTDRULE},
      {"timezoneStdStart", 193, VELQUOR_CALDAV_PROP_TIMEZONESTDSTART},
      {"timezoneId", 194, VELQUOR_CALDAV_PROP_TIMEZONEID},
      {"timezoneURL", 195, VELQUOR_CALDAV_PROP_TIMEZONEURL},
      {"transparency", 196, VELQUOR_CALDAV_PROP_TRANSPARENCY},
      {"UID", 197, VELQUOR_CALDAV_PROP_UID},
      {"URL", 198, VELQUOR_CALDAV_PROP_URL},
      {"user", 199, VELQUOR_CALDAV_PROP_USER},
  };
  static const ExpectedMember methods[] = {
      {"addCookie", 2, VELQUOR_CALDAV_METHOD_ADDCOOKIE},
      {"addCustomProperty", 3, VELQUOR_CALDAV_METHOD_ADDCUSTOMPROPERTY},
      {"config", 4, VELQUOR_CALDAV_METHOD_CONFIG},
      {"copyEvent", 5, VELQUOR_CALDAV_METHOD_COPYEVENT},
      {"createCalendar", 6, VELQUOR_CALDAV_METHOD_CREATECALENDAR},
      {"createEvent", 7, VELQUOR_CALDAV_METHOD_CREATEEVENT},
      {"deleteCalendar", 8, VELQUOR_CALDAV_METHOD_DELETECALENDAR},
      {"deleteEvent", 9, VELQUOR_CALDAV_METHOD_DELETEEVENT},
      {"doEvents", 10, VELQUOR_CALDAV_METHOD_DOEVENTS},
      {"exportICS", 11, VELQUOR_CALDAV_METHOD_EXPORTICS},
      {"getCalendarOptions", 12, VELQUOR_CALDAV_METHOD_GETCALENDAROPTIONS},
      {"getCalendarReport", 13, VELQUOR_CALDAV_METHOD_GETCALENDARREPORT},
      {"getEvent", 14, VELQUOR_CALDAV_METHOD_GETEVENT},
      {"getFreeBusyReport", 15, VELQUOR_CALDAV_METHOD_GETFREEBUSYREPORT},
      {"importICS", 16, VELQUOR_CALDAV_METHOD_IMPORTICS},
      {"interrupt", 17, VELQUOR_CALDAV_METHOD_INTERRUPT},
      {"listCalendars", 18, VELQUOR_CALDAV_METHOD_LISTCALENDARS},
      {"lockCalendar", 19, VELQUOR_CALDAV_METHOD_LOCKCALENDAR},
      {"moveEvent", 20, VELQUOR_CALDAV_METHOD_MOVEEVENT},
      {"reset", 21, VELQUOR_CALDAV_METHOD_RESET},
      {"sendCustomRequest", 22, VELQUOR_CALDAV_METHOD_SENDCUSTOMREQUEST},
      {"unLockCalendar", 23, VELQUOR_CALDAV_METHOD_UNLOCKCALENDAR},
      {"updateCalendar", 24, VELQUOR_CALDAV_METHOD_UPDATECALENDAR},
      {"updateEvent", 25, VELQUOR_CALDAV_METHOD_UPDATEEVENT},
  };
  static const ExpectedMember events[] = {
      {"Connected", 1, VELQUOR_CALDAV_EVENT_CONNECTED},
      {"ConnectionStatus", 2, VELQUOR_CALDAV_EVENT_CONNECTIONSTATUS},
      {"Disconnected", 3, VELQUOR_CALDAV_EVENT_DISCONNECTED},
      {"EndTransfer", 4, VELQUOR_CALDAV_EVENT_ENDTRANSFER},
      {"Error", 5, VELQUOR_CALDAV_EVENT_ERROR},
      {"EventDetails", 6, VELQUOR_CALDAV_EVENT_EVENTDETAILS},
      {"FreeBusy", 7, VELQUOR_CALDAV_EVENT_FREEBUSY},
      {"Header", 8, VELQUOR_CALDAV_EVENT_HEADER},
      {"Log", 9, VELQUOR_CALDAV_EVENT_LOG},
      {"Redirect", 10, VELQUOR_CALDAV_EVENT_REDIRECT},
      {"SetCookie", 11, VELQUOR_CALDAV_EVENT_SETCOOKIE},
      {"SSLServerAuthentication", 12, VELQUOR_CALDAV_EVENT_SSLSERVERAUTHENTICATION},
      {"SSLStatus", 13, VELQUOR_CALDAV_EVENT_SSLSTATUS},
      {"StartTransfer", 14, VELQUOR_CALDAV_EVENT_STARTTRANSFER},
      {"Status", 15, VELQUOR_CALDAV_EVENT_STATUS},
      {"Transfer", 16, VELQUOR_CALDAV_EVENT_TRANSFER},
  };
  CHECK_MEMBER_NUMBERS("VelquorCalDAV properties", VELQUOR_CALDAV_PROPERTIES, MEMBER_PROPERTY_ROW, properties);
  CHECK_MEMBER_NUMBERS("VelquorCalDAV methods", VELQUOR_CALDAV_METHODS, MEMBER_METHOD_ROW, methods);
  CHECK_MEMBER_NUMBERS("VelquorCalDAV events", VELQUOR_CALDAV_EVENTS, MEMBER_EVENT_ROW, events);
}

/* ---- without a server ------------------------------------------------------------------- */

static void Setters(void) {
  VelquorCalDAV* c = [VelquorCalDAV caldav];
  const char* readOnly[] = {"URL", "Connected", "Idle", "FreeBusyCount", "ParsedHeaderCount",
                            "CalendarPropertyCount:", "CalendarPropertyName:", "CalendarPropertyValue:",
                            "FreeBusyRange:", "FreeBusyType:", "ParsedHeaderField:", "ParsedHeaderValue:",
                            "SSLServerCertStore", "SSLServerCertStoreB", "SSLServerCertSubject",
                            "SSLServerCertEncoded", "SSLAcceptServerCertIssuer", "SSLCertPublicKeyLength"};
  for (int i = 0; i < MEMBER_COUNT(readOnly); ++i) {
    if ([c respondsToSelector:NSSelectorFromString([NSString stringWithFormat:@"set%s:", readOnly[i]])]) {
      fprintf(stderr, "set%s: exists\n", readOnly[i]);
      ++g_failures;
    }
  }
  const char* writable[] = {"setAlarmAction::", "setAlarmRepeat::", "setCalendarPropertyIndex::",
                            "setCalendarColor::", "setDescription:", "setDescription_:", "setLockType:",
                            "setLockOwner:", "setTimezoneId:", "setReportFilterReturnCalendarData:",
                            "setSSLCertStoreB:", "setSSLAcceptServerCertEncodedB:", "setETag:", "setUID:"};
  for (int i = 0; i < MEMBER_COUNT(writable); ++i) {
    if (![c respondsToSelector:sel_registerName(writable[i])]) {
      fprintf(stderr, "%s is missing\n", writable[i]);
      ++g_failures;
    }
  }
}

/* The event's Description stands in for NSObject's description. */
static void Description(void) {
  VelquorCalDAV* c = [VelquorCalDAV caldav];
  c.description = @"Bring tea";
  CHECK_NS(([NSString stringWithFormat:@"%@", c]), @"Bring tea");
  CHECK_NS(c.description_, @"Bring tea");
  [c setDescription_:@"Bring cake"];
  CHECK_NS([c description], @"Bring cake");
  // A read that fails (here: no handle) gives what the component gave
  // instead of raising, where every other getter raises.
  void* handle = c->m_pObj;
  c->m_pObj = NULL;
  CHECK_NO_RAISE(CHECK([c description] == nil));
  CHECK_NO_RAISE(CHECK(c.description_ == nil));
  CHECK_NO_RAISE((void)([NSString stringWithFormat:@"an instance without its handle: %@", c]));
  CHECK_RAISES((void)c.summary, nil);
  CHECK_RAISES([c setDescription:@"x"], nil);
  c->m_pObj = handle;
  CHECK_NS(c.description, @"Bring cake");
}

static void Groups(void) {
  const IndexedGroup groups[] = {
      {"Invalid AlarmIndex (out of bounds).", @selector(alarmCount), @selector(setAlarmCount:),
       @selector(alarmMessage:), @selector(setAlarmMessage::)},
      {"Invalid CalendarIndex (out of bounds).", @selector(calendarCount), @selector(setCalendarCount:),
       @selector(calendarDisplayName:), @selector(setCalendarDisplayName::)},
      {"Invalid CustomProperty index.", @selector(customPropertyCount), @selector(setCustomPropertyCount:),
       @selector(customPropertyValue:), @selector(setCustomPropertyValue::)},
      {"Invalid cookie index (out of range).", @selector(cookieCount), @selector(setCookieCount:),
       @selector(cookieName:), @selector(setCookieName::)},
  };
  CheckIndexedGroups([VelquorCalDAV class], groups, MEMBER_COUNT(groups));

  // The int items are refused like the text items of their group.
  VelquorCalDAV* c = [VelquorCalDAV caldav];
  NSString* alarms = @"Invalid AlarmIndex (out of bounds).";
  NSString* calendars = @"Invalid CalendarIndex (out of bounds).";
  CHECK_RAISES([c alarmAction:0], alarms);
  CHECK_RAISES([c alarmRepeat:-1], alarms);
  CHECK_RAISES([c setAlarmAction:0 :2], alarms);
  CHECK_RAISES([c calendarPropertyCount:0], calendars);
  CHECK_RAISES([c calendarPropertyIndex:0], calendars);
  CHECK_RAISES([c setCalendarPropertyIndex:-1 :0], calendars);
  CHECK_RAISES([c calendarPropertyName:0], calendars);
  c.alarmCount = 1;
  [c setAlarmAction:0 :2];
  [c setAlarmRepeat:0 :-3];
  CHECK([c alarmAction:0] == 2 && [c alarmRepeat:0] == -3);
  // No report and no response yet: the free/busy and header items are
  // refused with 432.
  CHECK(c.freeBusyCount == 0 && c.parsedHeaderCount == 0);
  CHECK_RAISES([c freeBusyRange:0], nil);
  CHECK(c.lastErrorCode == 432);
  CHECK_RAISES([c freeBusyType:-1], nil);
  CHECK_RAISES([c parsedHeaderField:0], nil);
  CHECK(c.lastErrorCode == 432);
}

/* The SUMMARY value of iCalendar text; "" without one. */
static NSString* SummaryOf(NSString* data) {
  NSRange at = [data rangeOfString:@"\r\nSUMMARY:"];
  if (at.location == NSNotFound) return @"";
  NSString* rest = [data substringFromIndex:at.location + at.length];
  return [rest substringToIndex:[rest rangeOfString:@"\r\n"].location];
}

@interface CalRecorder : RequestRecorder <VelquorCalDAVDelegate> {
 @public
  NSMutableArray* details;  // "url|status|etag|info|summary" per EventDetails: the summary read from the data
  NSMutableArray* datas;    // the calendar data of each EventDetails
  NSMutableArray* busy;     // "type|range" per FreeBusy
  int throwAt;              // the EventDetails (counted from 1) whose handler throws; 0 none
  BOOL throwInFreeBusy;
}
@end
@implementation CalRecorder
- (id)init {
  self = [super init];
  details = [[NSMutableArray alloc] init];
  datas = [[NSMutableArray alloc] init];
  busy = [[NSMutableArray alloc] init];
  return self;
}
- (void)dealloc {
  [details release];
  [datas release];
  [busy release];
  [super dealloc];
}
- (void)clear {
  [super clear];
  [details removeAllObjects];
  [datas removeAllObjects];
  [busy removeAllObjects];
}
- (void)onEventDetails:(NSString*)url :(NSString*)status :(NSString*)etag :(NSString*)data :(NSString*)info {
  [details addObject:[NSString stringWithFormat:@"%@|%@|%@|%@|%@", url, status, etag, info, SummaryOf(data)]];
  [datas addObject:data];
  if ((int)[details count] == throwAt) [NSException raise:@"HostFailure" format:@"event refused"];
}
- (void)onFreeBusy:(NSString*)range :(NSString*)type {
  [busy addObject:[NSString stringWithFormat:@"%@|%@", type, range]];
  if (throwInFreeBusy) [NSException raise:@"HostFailure" format:@"busy refused"];
}
@end

/* Implements EventDetails only. */
@interface DetailsOnly : NSObject <VelquorCalDAVDelegate> {
 @public
  int details;
}
@end
@implementation DetailsOnly
- (void)onEventDetails:(NSString*)url :(NSString*)status :(NSString*)etag :(NSString*)data :(NSString*)info {
  (void)url;
  (void)status;
  (void)etag;
  (void)data;
  (void)info;
  ++details;
}
@end

static NSString* const kPlanning =
    @"BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//host//test//EN\r\nBEGIN:VEVENT\r\nUID:plan-1@example.org\r\n"
    @"DTSTAMP:20270101T000000Z\r\nDTSTART:20270105T090000Z\r\nDTEND:20270105T100000Z\r\n"
    @"SUMMARY:Planning\\, round 2\r\nDESCRIPTION:caf\u00e9 and numbers\r\nLOCATION:Room 4\r\nPRIORITY:3\r\n"
    @"X-ROOM-SIZE:12\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nDESCRIPTION:Soon\r\nEND:VALARM\r\n"
    @"END:VEVENT\r\nEND:VCALENDAR\r\n";

static void FrameAndEvent(void) {
  VelquorCalDAV* c = [VelquorCalDAV caldav];
  CHECK_NS(c.VERSION, @"VELQUOR_VERSION_24_0_9357");
  CHECK(c.raiseNSException && c.lastErrorCode == 0 && c.eventErrorCode == 0);
  CHECK_NS([[c config:@"ProcessIdleEvents"] lowercaseString], @"true");  // made in run-loop mode
  CHECK_NS([c config:@"BuildInfo"], @"24.0.9357");
  CHECK_NS([c config:@"MajorVersion"], @"24");
  CHECK(c.timeout == 60 && c.idle && !c.connected && c.reportFilterReturnCalendarData);
  CHECK_NS(c.lockType, @"write");

  // importICS: the fields and one EventDetails with the summary; exportICS.
  DetailsOnly* only = [[[DetailsOnly alloc] init] autorelease];
  c.delegate = only;
  [c importICS:kPlanning];
  CHECK(only->details == 1);
  CHECK_NS(c.summary, @"Planning, round 2");
  CHECK_NS(c.description, @"caf\u00e9 and numbers");
  CHECK_NS(c.UID, @"plan-1@example.org");
  CHECK_NS(c.startDate, @"20270105T090000Z");
  CHECK_NS(c.location, @"Room 4");
  CHECK(c.priority == 3 && c.eventType == 0);
  CHECK(c.alarmCount == 1);
  CHECK([c alarmAction:0] == 2);
  CHECK_NS([c alarmTrigger:0], @"-PT15M");
  CHECK_NS([c alarmMessage:0], @"Soon");
  NSString* ics = [c exportICS];
  CHECK([ics hasPrefix:@"BEGIN:VCALENDAR\r\n"] && Contains(ics, @"\r\nSUMMARY:Planning\\, round 2\r\n"));
  // A changed field builds the text from the fields; the X- property read
  // is a custom property and is written with the one added.
  CHECK(c.customPropertyCount == 1);
  CHECK_NS([c customPropertyName:0], @"X-ROOM-SIZE");
  [c addCustomProperty:@"X-HOST" :@"tea"];
  CHECK(c.customPropertyCount == 2);
  CHECK_NS([c customPropertyName:1], @"X-HOST");
  CHECK_NS([c customPropertyAttribute:1], @"");
  c.sequence = 2;
  ics = [c exportICS];
  CHECK(Contains(ics, @"\r\nX-ROOM-SIZE:12\r\nX-HOST:tea\r\n") && Contains(ics, @"\r\nSEQUENCE:2\r\n"));
  CHECK(Contains(ics, @"\r\nBEGIN:VALARM\r\n") && Contains(ics, @"\r\nDESCRIPTION:caf\u00e9 and numbers\r\n"));
  // An alarm without a trigger cannot be written; raising off, no text.
  [c setAlarmTrigger:0 :@""];
  CHECK_RAISES([c exportICS], @"An AlarmTrigger is required for each alarm.");
  CHECK(c.lastErrorCode == 702);
  c.raiseNSException = NO;
  CHECK([c exportICS] == nil);
  CHECK(c.lastErrorCode == 702);
  c.raiseNSException = YES;

  // Free/busy needs a start date: refused before anything is sent, no event.
  CalRecorder* r = [[[CalRecorder alloc] init] autorelease];
  c.delegate = r;
  CHECK_RAISES([c getFreeBusyReport:@"http://127.0.0.1:1/cal/"],
               @"You must set a ReportFilterStartDate before requesting a Free/Busy report.");
  CHECK(c.lastErrorCode == 704);
  CHECK([r->events count] == 0 && [r->busy count] == 0 && [r->details count] == 0);

  // updateCalendar:: checks its index against the calendar list first.
  CHECK_RAISES([c updateCalendar:@"http://127.0.0.1:1/cal/" :0], @"Invalid Calendar index");
  CHECK(c.lastErrorCode == 202);
  c.calendarCount = 1;
  CHECK_RAISES([c updateCalendar:@"http://127.0.0.1:1/cal/" :-1], @"Invalid Calendar index");
  CHECK_RAISES([c updateCalendar:@"http://127.0.0.1:1/cal/" :1], @"Invalid Calendar index");
  CHECK([r->events count] == 0);

  // Plain ints pass sign-extended; the one settable BOOL as 0 or 1.
  c.lockTimeout = -1;
  CHECK(c.lockTimeout == -1);
  c.reportFilterReturnCalendarData = NO;
  CHECK(!c.reportFilterReturnCalendarData);
  [c reset];
  CHECK(c.reportFilterReturnCalendarData);
  CHECK_NS(c.summary, @"");
  c.delegate = nil;
  // The reserved sink id answers 0 at once.
  CHECK(CalDAV_cSink(c, 2003, 2, NULL, NULL) == 0);
}

/* ---- against the servers ---------------------------------------------------------------- */

static int FindCalendar(VelquorCalDAV* c, NSString* url) {
  for (int i = 0; i < c.calendarCount; ++i) {
    if ([[c calendarURL:i] isEqualToString:url]) return i;
  }
  return -1;
}

static VelquorCalDAV* Client(void) {
  VelquorCalDAV* c = [VelquorCalDAV caldav];
  c.user = @"alice";
  c.password = @"secret";
  c.timeout = 10;
  return c;
}

static void Calendars(void) {
  VelquorCalDAV* c = Client();
  [c listCalendars:PeerUrl(kRadicale, "/")];
  CHECK(c.calendarCount == 0);  // radicale makes none by itself
  NSString* cal = PeerUrl(kRadicale, "/alice/work/");
  [c createCalendar:cal :@"Work & Play" :@"Meetings"];
  [c listCalendars:PeerUrl(kRadicale, "/")];
  const int at = FindCalendar(c, cal);
  CHECK(at >= 0);
  if (at < 0) return;
  CHECK_NS([c calendarDisplayName:at], @"Work & Play");
  CHECK_NS([c calendarDescription:at], @"Meetings");
  CHECK(![[c calendarCTag:at] isEqualToString:@""]);
  // The calendar's property list, one selection at a time, by calendar index.
  const int pairs = [c calendarPropertyCount:at];
  CHECK(pairs > 1);
  BOOL sawName = NO;
  for (int k = 0; k < pairs; ++k) {
    [c setCalendarPropertyIndex:at :k];
    CHECK([c calendarPropertyIndex:at] == k);
    if ([[c calendarPropertyName:at] isEqualToString:@"displayname"]) {
      sawName = YES;
      CHECK_NS([c calendarPropertyValue:at], @"Work & Play");
    }
  }
  CHECK(sawName);

  // PROPPATCH of the display name and colour of the entry at its index.
  [c setCalendarDisplayName:at :@"Renamed"];
  [c setCalendarColor:at :@"#ff0000ff"];
  CHECK_NO_RAISE([c updateCalendar:cal :at]);
  CHECK_RAISES([c updateCalendar:cal :c.calendarCount], @"Invalid Calendar index");
  CHECK_RAISES([c updateCalendar:cal :-1], @"Invalid Calendar index");
  VelquorCalDAV* other = Client();
  [other listCalendars:PeerUrl(kRadicale, "/")];
  const int again = FindCalendar(other, cal);
  CHECK(again >= 0);
  if (again >= 0) {
    CHECK_NS([other calendarDisplayName:again], @"Renamed");
    CHECK_NS([other calendarColor:again], @"#ff0000ff");
  }

  // OPTIONS: the answer's headers are the parsed headers.
  [c getCalendarOptions:cal];
  BOOL dav = NO;
  for (int i = 0; i < c.parsedHeaderCount; ++i) {
    if ([[c parsedHeaderField:i] isEqualToString:@"DAV"]) dav = Contains([c parsedHeaderValue:i], @"calendar-access");
  }
  CHECK(dav);

  [c deleteCalendar:cal];
  [c listCalendars:PeerUrl(kRadicale, "/")];
  CHECK(FindCalendar(c, cal) == -1);
}

/* Puts one event from the event properties. */
static void PutEvent(VelquorCalDAV* c, NSString* url, NSString* uid, NSString* summary, NSString* start,
                     NSString* end) {
  [c reset];
  c.UID = uid;
  c.timestamp = @"20270101T000000Z";
  c.summary = summary;
  c.startDate = start;
  c.endDate = end;
  CHECK_NO_RAISE([c createEvent:url]);
}

static void Events(void) {
  VelquorCalDAV* c = Client();
  CalRecorder* r = [[[CalRecorder alloc] init] autorelease];
  c.delegate = r;
  NSString* cal = PeerUrl(kRadicale, "/alice/cal/");
  [c createCalendar:cal :@"" :@""];

  // PUT from the fields; its entity tag kept; updateEvent: sends the same.
  NSString* lunch = [cal stringByAppendingString:@"lunch.ics"];
  PutEvent(c, lunch, @"lunch@example.org", @"Lunch", @"20270105T120000Z", @"20270105T130000Z");
  c.description = @"soup; bread";
  c.alarmCount = 1;
  [c setAlarmAction:0 :2];
  [c setAlarmTrigger:0 :@"-PT15M"];
  [c setAlarmMessage:0 :@"Soon"];
  [r clear];
  CHECK_NO_RAISE([c createEvent:lunch]);
  CHECK([r->events containsObject:@"Status 204"] || [r->events containsObject:@"Status 201"]);
  NSString* tag = [[c.ETag copy] autorelease];
  CHECK([tag length] > 0);
  CHECK_NO_RAISE([c updateEvent:lunch]);
  CHECK_NS(c.ETag, tag);
  NSString* review = [cal stringByAppendingString:@"review.ics"];
  PutEvent(c, review, @"review@example.org", @"Review", @"20270210T090000Z", @"20270210T100000Z");

  // GET: the fields, one EventDetails with the summary, the body as Transfer.
  [c reset];
  [r clear];
  CHECK_NO_RAISE([c getEvent:lunch]);
  CHECK_NS(c.summary, @"Lunch");
  CHECK_NS(c.description, @"soup; bread");
  CHECK_NS(([NSString stringWithFormat:@"%@", c]), @"soup; bread");
  CHECK(c.alarmCount == 1);
  CHECK_NS([c alarmTrigger:0], @"-PT15M");
  CHECK([r->details count] == 1);
  if ([r->details count] == 1) {
    NSString* d = [r->details objectAtIndex:0];
    // The fifth argument is the component's custom information, empty.
    CHECK([d hasPrefix:[lunch stringByAppendingString:@"|"]] && [d hasSuffix:@"||Lunch"]);
    CHECK([[[r->datas objectAtIndex:0] dataUsingEncoding:NSUTF8StringEncoding] isEqualToData:r->received]);
  }
  CHECK([r->events containsObject:@"Status 200"]);
  CHECK([r->events containsObject:@"StartTransfer 1"] && [r->events containsObject:@"EndTransfer 1"]);
  CHECK(![r->events containsObject:@"Transfer without a count"]);

  // REPORT: one EventDetails per event; a handler that throws on the first
  // is reported as the event error and the report goes on.
  [r clear];
  r->throwAt = 1;
  CHECK_NO_RAISE([c getCalendarReport:cal]);
  r->throwAt = 0;
  NSArray* sorted = [r->details sortedArrayUsingSelector:@selector(compare:)];
  CHECK([sorted count] == 2);
  if ([sorted count] == 2) {
    CHECK([[sorted objectAtIndex:0] hasPrefix:lunch] && [[sorted objectAtIndex:0] hasSuffix:@"|Lunch"]);
    CHECK([[sorted objectAtIndex:1] hasPrefix:review] && [[sorted objectAtIndex:1] hasSuffix:@"|Review"]);
    CHECK(Contains([sorted objectAtIndex:0], @"200"));
  }
  for (NSString* data in r->datas) CHECK(Contains(data, @"BEGIN:VCALENDAR"));
  CHECK([r->events containsObject:@"Error -1 An unhandled error occurred in the EventDetails event handler: event refused"]);
  CHECK(c.eventErrorCode == -1);
  // A delegate of EventDetails alone gets the report's events.
  DetailsOnly* only = [[[DetailsOnly alloc] init] autorelease];
  c.delegate = only;
  [c getCalendarReport:cal];
  CHECK(only->details == 2);
  c.delegate = r;

  // Filters: a time range, the UID; without calendar data the summaries are empty.
  struct {
    NSString* start;
    NSString* uid;
    BOOL data;
    NSString* summaries;
  } cases[] = {{@"20270201T000000Z", @"", YES, @"Review"},
               {@"", @"lunch@example.org", YES, @"Lunch"},
               {@"", @"", NO, @","}};
  for (int i = 0; i < 3; ++i) {
    [c reset];
    c.reportFilterStartDate = cases[i].start;
    c.reportFilterUID = cases[i].uid;
    c.reportFilterReturnCalendarData = cases[i].data;
    [r clear];
    CHECK_NO_RAISE([c getCalendarReport:cal]);
    NSMutableArray* summaries = [NSMutableArray array];
    for (NSString* d in [r->details sortedArrayUsingSelector:@selector(compare:)]) {
      [summaries addObject:[[d componentsSeparatedByString:@"|"] lastObject]];
    }
    CHECK_NS([summaries componentsJoinedByString:@","], cases[i].summaries);
  }

  // MOVE, DELETE; COPY is refused by radicale.
  NSString* moved = [cal stringByAppendingString:@"review-moved.ics"];
  CHECK_NO_RAISE([c moveEvent:review :moved]);
  CHECK_NO_RAISE([c getEvent:moved]);
  CHECK_NS(c.summary, @"Review");
  CHECK_RAISES([c getEvent:review], nil);
  CHECK_RAISES([c copyEvent:moved :review], @"HTTP protocol error. 405 Method Not Allowed.");
  CHECK_NO_RAISE([c deleteEvent:moved]);
  c.raiseNSException = NO;
  [c getEvent:moved];
  CHECK(c.lastErrorCode != 0);
  c.raiseNSException = YES;
  [c deleteCalendar:cal];
  c.delegate = nil;
}

/* Free/busy against xandikos (radicale has no free-busy-query). */
static void FreeBusy(void) {
  VelquorCalDAV* c = Client();
  CalRecorder* r = [[[CalRecorder alloc] init] autorelease];
  c.delegate = r;
  NSString* cal = PeerUrl(kXandikos, "/user/calendars/calendar/");
  PutEvent(c, [cal stringByAppendingString:@"lunch.ics"], @"lunch@example.org", @"Lunch", @"20270105T120000Z",
           @"20270105T130000Z");
  PutEvent(c, [cal stringByAppendingString:@"review.ics"], @"review@example.org", @"Review", @"20270210T090000Z",
           @"20270210T100000Z");
  [c reset];
  // xandikos answers for the collection alone without "Depth: 1".
  [c config:@"Depth=2"];
  c.reportFilterStartDate = @"20270101T000000Z";
  c.reportFilterEndDate = @"20270301T000000Z";
  [r clear];
  // A handler that throws on every period: each is reported, all still come.
  r->throwInFreeBusy = YES;
  CHECK_NO_RAISE([c getFreeBusyReport:cal]);
  r->throwInFreeBusy = NO;
  // xandikos writes no FBTYPE: the type is the empty string, not nil.
  NSArray* sorted = [r->busy sortedArrayUsingSelector:@selector(compare:)];
  CHECK_NS([sorted componentsJoinedByString:@","],
           @"|20270105T120000Z/20270105T130000Z,|20270210T090000Z/20270210T100000Z");
  CHECK(c.freeBusyCount == 2);
  if (c.freeBusyCount == 2) {
    CHECK_NS([c freeBusyType:0], @"");
    CHECK(Contains([c freeBusyRange:0], @"/") && Contains([c freeBusyRange:1], @"/"));
  }
  CHECK_RAISES([c freeBusyRange:2], nil);
  CHECK([r->details count] == 1 && [r->datas count] == 1);
  if ([r->datas count] == 1) CHECK(Contains([r->datas objectAtIndex:0], @"BEGIN:VFREEBUSY"));
  int reports = 0;
  for (NSString* e in r->events) {
    if ([e isEqualToString:@"Error -1 An unhandled error occurred in the FreeBusy event handler: busy refused"]) ++reports;
  }
  CHECK(reports == 2);
  c.delegate = nil;
}

int main(void) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  MemberNumbers();
  Setters();
  Description();
  Groups();
  FrameAndEvent();
  if (!DavPeerStart(kRadicale)) {
    fprintf(stderr, "radicale did not start: %s\n", DavPeerWhy(kRadicale));
    ++g_failures;
  } else {
    Calendars();
    Events();
  }
  if (!DavPeerStart(kXandikos)) {
    fprintf(stderr, "xandikos did not start: %s\n", DavPeerWhy(kXandikos));
    ++g_failures;
  } else {
    FreeBusy();
  }
  DavPeerStop();
  [pool drain];
  return HostChecksDone("caldav_host");
}

/* VelquorCalDAV: the CalDAV client component for Objective-C hosts. Finds
 * the calendars of an account (listCalendars:), creates, renames and deletes
 * them, and reads and writes iCalendar events: the event properties
 * (summary, startDate, endDate, UID, the alarm and custom-property groups
 * ...) are the current event that createEvent:, updateEvent: and exportICS
 * write and that getEvent:, importICS: and getCalendarReport: fill;
 * getFreeBusyReport: asks for the busy periods of a time range.
 *
 *   VelquorCalDAV* dav = [VelquorCalDAV caldav];
 *   dav.delegate = watcher;             // onEventDetails:::::, onFreeBusy:: ...
 *   dav.user = @"alice";
 *   dav.password = secret;
 *   [dav listCalendars:@"https://dav.example/"];
 *   dav.summary = @"Tea";
 *   dav.startDate = @"20270102T150000Z";
 *   dav.endDate = @"20270102T160000Z";
 *   dav.UID = @"tea-1";
 *   [dav createEvent:[[dav calendarURL:0] stringByAppendingString:@"tea.ics"]];
 *   dav.reportFilterStartDate = @"20270101T000000Z";
 *   [dav getFreeBusyReport:[dav calendarURL:0]];  // onFreeBusy:: per busy period
 *
 * The event's Description property is description / setDescription:, which
 * take the place of NSObject's description: "%@" and NSLog show the event's
 * description text, and the getter never raises. description_ and
 * setDescription_: are the same property under a second name. onFreeBusy::
 * receives the busy range, then the busy type ("" when the period has none).
 * The groups take the index first; an index outside a group fails with 432.
 * updateCalendar:: sends the display name and colour of one entry of the
 * calendar group (202 "Invalid Calendar index" outside it). onRedirect:: and
 * onSSLServerAuthentication::::: answer through their int* (0 refuses). */
#ifndef VELQUOR_CALDAV_OBJC_H
#define VELQUOR_CALDAV_OBJC_H

#import "VelquorBinding.h"
#import "VelquorBlocks.h"
#include "velquor/web/caldav.h"

#define VELQUOR_CALDAV_PROPERTIES(X)                                                                                              \
  X(INT, RW, alarmCount, AlarmCount, VELQUOR_CALDAV_PROP_ALARMCOUNT)                                                              \
  X(INT, IRW, alarmAction, AlarmAction, VELQUOR_CALDAV_PROP_ALARMACTION)                                                          \
  X(STR, IRW, alarmAttachment, AlarmAttachment, VELQUOR_CALDAV_PROP_ALARMATTACHMENT)                                              \
  X(STR, IRW, alarmAttachmentType, AlarmAttachmentType, VELQUOR_CALDAV_PROP_ALARMATTACHMENTTYPE)                                  \
  X(STR, IRW, alarmDuration, AlarmDuration, VELQUOR_CALDAV_PROP_ALARMDURATION)                                                    \
  X(STR, IRW, alarmMessage, AlarmMessage, VELQUOR_CALDAV_PROP_ALARMMESSAGE)                                                       \
  X(STR, IRW, alarmRecipient, AlarmRecipient, VELQUOR_CALDAV_PROP_ALARMRECIPIENT)                                                 \
  X(INT, IRW, alarmRepeat, AlarmRepeat, VELQUOR_CALDAV_PROP_ALARMREPEAT)                                                          \
  X(STR, IRW, alarmSubject, AlarmSubject, VELQUOR_CALDAV_PROP_ALARMSUBJECT)                                                       \
  X(STR, IRW, alarmTrigger, AlarmTrigger, VELQUOR_CALDAV_PROP_ALARMTRIGGER)                                                       \
  X(STR, RW, attendees, Attendees, VELQUOR_CALDAV_PROP_ATTENDEES)                                                                 \
  X(STR, RW, authorization, Authorization, VELQUOR_CALDAV_PROP_AUTHORIZATION)                                                     \
  X(INT, RW, authScheme, AuthScheme, VELQUOR_CALDAV_PROP_AUTHSCHEME)                                                              \
  X(INT, RW, calendarCount, CalendarCount, VELQUOR_CALDAV_PROP_CALENDARCOUNT)                                                     \
  X(STR, IRW, calendarColor, CalendarColor, VELQUOR_CALDAV_PROP_CALENDARCOLOR)                                                    \
  X(STR, IRW, calendarCTag, CalendarCTag, VELQUOR_CALDAV_PROP_CALENDARCTAG)                                                       \
  X(STR, IRW, calendarDescription, CalendarDescription, VELQUOR_CALDAV_PROP_CALENDARDESCRIPTION)                                  \
  X(STR, IRW, calendarDisplayName, CalendarDisplayName, VELQUOR_CALDAV_PROP_CALENDARDISPLAYNAME)                                  \
  X(INT, IRO, calendarPropertyCount, CalendarPropertyCount, VELQUOR_CALDAV_PROP_CALENDARPROPERTYCOUNT)                            \
  X(INT, IRW, calendarPropertyIndex, CalendarPropertyIndex, VELQUOR_CALDAV_PROP_CALENDARPROPERTYINDEX)                            \
  X(STR, IRO, calendarPropertyName, CalendarPropertyName, VELQUOR_CALDAV_PROP_CALENDARPROPERTYNAME)                               \
  X(STR, IRO, calendarPropertyValue, CalendarPropertyValue, VELQUOR_CALDAV_PROP_CALENDARPROPERTYVALUE)                            \
  X(STR, IRW, calendarURL, CalendarURL, VELQUOR_CALDAV_PROP_CALENDARURL)                                                          \
  X(STR, RW, categories, Categories, VELQUOR_CALDAV_PROP_CATEGORIES)                                                              \
  X(STR, RW, classification, Classification, VELQUOR_CALDAV_PROP_CLASSIFICATION)                                                  \
  X(STR, RW, completed, Completed, VELQUOR_CALDAV_PROP_COMPLETED)                                                                 \
  X(BOOL, RO, connected, Connected, VELQUOR_CALDAV_PROP_CONNECTED)                                                                \
  VELQUOR_COOKIE_BLOCK(X, VELQUOR_CALDAV_PROP_COOKIECOUNT)                                                                        \
  X(INT, RW, customPropertyCount, CustomPropertyCount, VELQUOR_CALDAV_PROP_CUSTOMPROPERTYCOUNT)                                   \
  X(STR, IRW, customPropertyAttribute, CustomPropertyAttribute, VELQUOR_CALDAV_PROP_CUSTOMPROPERTYATTRIBUTE)                      \
  X(STR, IRW, customPropertyName, CustomPropertyName, VELQUOR_CALDAV_PROP_CUSTOMPROPERTYNAME)                                     \
  X(STR, IRW, customPropertyValue, CustomPropertyValue, VELQUOR_CALDAV_PROP_CUSTOMPROPERTYVALUE)                                  \
  X(STR, RWQ, description, Description, VELQUOR_CALDAV_PROP_DESCRIPTION)                                                          \
  X(STR, RW, dueDate, DueDate, VELQUOR_CALDAV_PROP_DUEDATE)                                                                       \
  X(STR, RW, duration, Duration, VELQUOR_CALDAV_PROP_DURATION)                                                                    \
  X(STR, RW, endDate, EndDate, VELQUOR_CALDAV_PROP_ENDDATE)                                                                       \
  X(STR, RW, ETag, ETag, VELQUOR_CALDAV_PROP_ETAG)                                                                                \
  X(INT, RW, eventType, EventType, VELQUOR_CALDAV_PROP_EVENTTYPE)                                                                 \
  VELQUOR_FIREWALL_BLOCK(X, VELQUOR_CALDAV_PROP_FIREWALLAUTODETECT)                                                               \
  X(INT, RW, followRedirects, FollowRedirects, VELQUOR_CALDAV_PROP_FOLLOWREDIRECTS)                                               \
  X(INT, RO, freeBusyCount, FreeBusyCount, VELQUOR_CALDAV_PROP_FREEBUSYCOUNT)                                                     \
  X(STR, IRO, freeBusyRange, FreeBusyRange, VELQUOR_CALDAV_PROP_FREEBUSYRANGE)                                                    \
  X(STR, IRO, freeBusyType, FreeBusyType, VELQUOR_CALDAV_PROP_FREEBUSYTYPE)                                                       \
  X(BOOL, RO, idle, Idle, VELQUOR_CALDAV_PROP_IDLE)                                                                               \
  X(STR, RW, lastModified, LastModified, VELQUOR_CALDAV_PROP_LASTMODIFIED)                                                        \
  X(STR, RW, localHost, LocalHost, VELQUOR_CALDAV_PROP_LOCALHOST)                                                                 \
  X(STR, RW, location, Location, VELQUOR_CALDAV_PROP_LOCATION)                                                                    \
  X(STR, RW, lockType, LockType, VELQUOR_CALDAV_PROP_LOCKTYPE)                                                                    \
  X(STR, RW, lockOwner, LockOwner, VELQUOR_CALDAV_PROP_LOCKOWNER)                                                                 \
  X(STR, RW, lockScope, LockScope, VELQUOR_CALDAV_PROP_LOCKSCOPE)                                                                 \
  X(INT, RW, lockTimeout, LockTimeout, VELQUOR_CALDAV_PROP_LOCKTIMEOUT)                                                           \
  X(STR, RW, lockToken, LockToken, VELQUOR_CALDAV_PROP_LOCKTOKEN)                                                                 \
  X(STR, RW, organizer, Organizer, VELQUOR_CALDAV_PROP_ORGANIZER)                                                                 \
  X(STR, RW, otherHeaders, OtherHeaders, VELQUOR_CALDAV_PROP_OTHERHEADERS)                                                        \
  X(INT, RO, parsedHeaderCount, ParsedHeaderCount, VELQUOR_CALDAV_PROP_PARSEDHEADERCOUNT)                                         \
  X(STR, IRO, parsedHeaderField, ParsedHeaderField, VELQUOR_CALDAV_PROP_PARSEDHEADERFIELD)                                        \
  X(STR, IRO, parsedHeaderValue, ParsedHeaderValue, VELQUOR_CALDAV_PROP_PARSEDHEADERVALUE)                                        \
  X(STR, RW, password, Password, VELQUOR_CALDAV_PROP_PASSWORD)                                                                    \
  X(INT, RW, priority, Priority, VELQUOR_CALDAV_PROP_PRIORITY)                                                                    \
  VELQUOR_PROXY_BLOCK(X, VELQUOR_CALDAV_PROP_PROXYAUTHSCHEME)                                                                     \
  X(STR, RW, recurrenceDates, RecurrenceDates, VELQUOR_CALDAV_PROP_RECURRENCEDATES)                                               \
  X(STR, RW, recurrenceExceptionDates, RecurrenceExceptionDates, VELQUOR_CALDAV_PROP_RECURRENCEEXCEPTIONDATES)                    \
  X(STR, RW, recurrenceExceptionRule, RecurrenceExceptionRule, VELQUOR_CALDAV_PROP_RECURRENCEEXCEPTIONRULE)                       \
  X(STR, RW, recurrenceId, RecurrenceId, VELQUOR_CALDAV_PROP_RECURRENCEID)                                                        \
  X(STR, RW, recurrenceRule, RecurrenceRule, VELQUOR_CALDAV_PROP_RECURRENCERULE)                                                  \
  X(STR, RW, relatedTo, RelatedTo, VELQUOR_CALDAV_PROP_RELATEDTO)                                                                 \
  X(STR, RW, reportFilterAlarmEnd, ReportFilterAlarmEnd, VELQUOR_CALDAV_PROP_REPORTFILTERALARMEND)                                \
  X(STR, RW, reportFilterAlarmStart, ReportFilterAlarmStart, VELQUOR_CALDAV_PROP_REPORTFILTERALARMSTART)                          \
  X(STR, RW, reportFilterCustomFilter, ReportFilterCustomFilter, VELQUOR_CALDAV_PROP_REPORTFILTERCUSTOMFILTER)                    \
  X(STR, RW, reportFilterEndDate, ReportFilterEndDate, VELQUOR_CALDAV_PROP_REPORTFILTERENDDATE)                                   \
  X(INT, RW, reportFilterEventType, ReportFilterEventType, VELQUOR_CALDAV_PROP_REPORTFILTEREVENTTYPE)                             \
  X(STR, RW, reportFilterProperty, ReportFilterProperty, VELQUOR_CALDAV_PROP_REPORTFILTERPROPERTY)                                \
  X(STR, RW, reportFilterRecurEnd, ReportFilterRecurEnd, VELQUOR_CALDAV_PROP_REPORTFILTERRECUREND)                                \
  X(STR, RW, reportFilterRecurStart, ReportFilterRecurStart, VELQUOR_CALDAV_PROP_REPORTFILTERRECURSTART)                          \
  X(BOOL, RW, reportFilterReturnCalendarData, ReportFilterReturnCalendarData, VELQUOR_CALDAV_PROP_REPORTFILTERRETURNCALENDARDATA) \
  X(STR, RW, reportFilterStartDate, ReportFilterStartDate, VELQUOR_CALDAV_PROP_REPORTFILTERSTARTDATE)                             \
  X(STR, RW, reportFilterUID, ReportFilterUID, VELQUOR_CALDAV_PROP_REPORTFILTERUID)                                               \
  X(INT, RW, sequence, Sequence, VELQUOR_CALDAV_PROP_SEQUENCE)                                                                    \
  VELQUOR_CERT_BLOCK(X, SSLAcceptServerCert, VELQUOR_CALDAV_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE, RW)                            \
  VELQUOR_CERT_BLOCK(X, SSLCert, VELQUOR_CALDAV_PROP_SSLCERTEFFECTIVEDATE, RW)                                                    \
  X(INT, RW, SSLProvider, SSLProvider, VELQUOR_CALDAV_PROP_SSLPROVIDER)                                                           \
  VELQUOR_CERT_BLOCK(X, SSLServerCert, VELQUOR_CALDAV_PROP_SSLSERVERCERTEFFECTIVEDATE, RO)                                        \
  X(STR, RW, startDate, StartDate, VELQUOR_CALDAV_PROP_STARTDATE)                                                                 \
  X(STR, RW, status, Status, VELQUOR_CALDAV_PROP_STATUS)                                                                          \
  X(STR, RW, summary, Summary, VELQUOR_CALDAV_PROP_SUMMARY)                                                                       \
  X(INT, RW, timeout, Timeout, VELQUOR_CALDAV_PROP_TIMEOUT)                                                                       \
  X(STR, RW, timestamp, Timestamp, VELQUOR_CALDAV_PROP_TIMESTAMP)                                                                 \
  X(STR, RW, timezoneDSTName, TimezoneDSTName, VELQUOR_CALDAV_PROP_TIMEZONEDSTNAME)                                               \
  X(STR, RW, timezoneDSTOffsetFrom, TimezoneDSTOffsetFrom, VELQUOR_CALDAV_PROP_TIMEZONEDSTOFFSETFROM)                             \
  X(STR, RW, timezoneDSTOffsetTo, TimezoneDSTOffsetTo, VELQUOR_CALDAV_PROP_TIMEZONEDSTOFFSETTO)                                   \
  X(STR, RW, timezoneDSTRule, TimezoneDSTRule, VELQUOR_CALDAV_PROP_TIMEZONEDSTRULE)                                               \
  X(STR, RW, timezoneDSTStart, TimezoneDSTStart, VELQUOR_CALDAV_PROP_TIMEZONEDSTSTART)                                            \
  X(STR, RW, timezoneLastModified, TimezoneLastModified, VELQUOR_CALDAV_PROP_TIMEZONELASTMODIFIED)                                \
  X(STR, RW, timezoneStdName, TimezoneStdName, VELQUOR_CALDAV_PROP_TIMEZONESTDNAME)                                               \
  X(STR, RW, timezoneStdOffsetFrom, TimezoneStdOffsetFrom, VELQUOR_CALDAV_PROP_TIMEZONESTDOFFSETFROM)                             \
  X(STR, RW, timezoneStdOffsetTo, TimezoneStdOffsetTo, VELQUOR_CALDAV_PROP_TIMEZONESTDOFFSETTO)                                   \
  X(STR, RW, timezoneStdRule, TimezoneStdRule, VELQUOR_CALDAV_PROP_TIMEZONESTDRULE)                                               \
  X(STR, RW, timezoneStdStart, TimezoneStdStart, VELQUOR_CALDAV_PROP_TIMEZONESTDSTART)                                            \
  X(STR, RW, timezoneId, TimezoneId, VELQUOR_CALDAV_PROP_TIMEZONEID)                                                              \
  X(STR, RW, timezoneURL, TimezoneURL, VELQUOR_CALDAV_PROP_TIMEZONEURL)                                                           \
  X(STR, RW, transparency, Transparency, VELQUOR_CALDAV_PROP_TRANSPARENCY)                                                        \
  X(STR, RW, UID, UID, VELQUOR_CALDAV_PROP_UID)                                                                                   \
  X(STR, RO, URL, URL, VELQUOR_CALDAV_PROP_URL)                                                                                   \
  X(STR, RW, user, User, VELQUOR_CALDAV_PROP_USER)

/* A row holds the return type, the first part of the selector, the method number and then one type
   per argument, or NONE when there are none. The list is one to three entries long, so the X that
   receives it has to be variadic. Arguments after the first have no label: copyEvent with STR, STR
   is called as copyEvent::, and createCalendar with three as createCalendar:::. Only config and
   exportICS return a value. The get... and list... rows are VOID, so a caller reads what they
   fetched from properties or delegate events. The INT of updateCalendar is the calendar index. */
#define VELQUOR_CALDAV_METHODS(X)                                                      \
  X(VOID, addCookie, VELQUOR_CALDAV_METHOD_ADDCOOKIE, STR, STR)                        \
  X(VOID, addCustomProperty, VELQUOR_CALDAV_METHOD_ADDCUSTOMPROPERTY, STR, STR)        \
  X(STR, config, VELQUOR_CALDAV_METHOD_CONFIG, STR)                                    \
  X(VOID, copyEvent, VELQUOR_CALDAV_METHOD_COPYEVENT, STR, STR)                        \
  X(VOID, createCalendar, VELQUOR_CALDAV_METHOD_CREATECALENDAR, STR, STR, STR)         \
  X(VOID, createEvent, VELQUOR_CALDAV_METHOD_CREATEEVENT, STR)                         \
  X(VOID, deleteCalendar, VELQUOR_CALDAV_METHOD_DELETECALENDAR, STR)                   \
  X(VOID, deleteEvent, VELQUOR_CALDAV_METHOD_DELETEEVENT, STR)                         \
  X(VOID, doEvents, VELQUOR_CALDAV_METHOD_DOEVENTS, NONE)                              \
  X(STR, exportICS, VELQUOR_CALDAV_METHOD_EXPORTICS, NONE)                             \
  X(VOID, getCalendarOptions, VELQUOR_CALDAV_METHOD_GETCALENDAROPTIONS, STR)           \
  X(VOID, getCalendarReport, VELQUOR_CALDAV_METHOD_GETCALENDARREPORT, STR)             \
  X(VOID, getEvent, VELQUOR_CALDAV_METHOD_GETEVENT, STR)                               \
  X(VOID, getFreeBusyReport, VELQUOR_CALDAV_METHOD_GETFREEBUSYREPORT, STR)             \
  X(VOID, importICS, VELQUOR_CALDAV_METHOD_IMPORTICS, STR)                             \
  X(VOID, interrupt, VELQUOR_CALDAV_METHOD_INTERRUPT, NONE)                            \
  X(VOID, listCalendars, VELQUOR_CALDAV_METHOD_LISTCALENDARS, STR)                     \
  X(VOID, lockCalendar, VELQUOR_CALDAV_METHOD_LOCKCALENDAR, STR)                       \
  X(VOID, moveEvent, VELQUOR_CALDAV_METHOD_MOVEEVENT, STR, STR)                        \
  X(VOID, reset, VELQUOR_CALDAV_METHOD_RESET, NONE)                                    \
  X(VOID, sendCustomRequest, VELQUOR_CALDAV_METHOD_SENDCUSTOMREQUEST, STR, STR, STR)   \
  X(VOID, unLockCalendar, VELQUOR_CALDAV_METHOD_UNLOCKCALENDAR, STR)                   \
  X(VOID, updateCalendar, VELQUOR_CALDAV_METHOD_UPDATECALENDAR, STR, INT)              \
  X(VOID, updateEvent, VELQUOR_CALDAV_METHOD_UPDATEEVENT, STR)

/* Each row becomes a delegate method named "on" plus the first entry, with one colon per argument
   type: EventDetails has five STR entries, hence onEventDetails:::::. The arguments carry no
   labels, so their order here is the only thing that tells them apart; swapping two STR entries
   would compile and hand the host the wrong text. Error is the one row of kind ERROR rather than
   EVENT. INTREF ends the Redirect and SSLServerAuthentication rows and is the int* the host
   answers through, while the other types only carry values in. Transfer has an I64 as its second
   argument, beside plain INT ones. */
#define VELQUOR_CALDAV_EVENTS(X)                                                                              \
  X(Connected, VELQUOR_CALDAV_EVENT_CONNECTED, EVENT, INT, STR)                                               \
  X(ConnectionStatus, VELQUOR_CALDAV_EVENT_CONNECTIONSTATUS, EVENT, STR, INT, STR)                            \
  X(Disconnected, VELQUOR_CALDAV_EVENT_DISCONNECTED, EVENT, INT, STR)                                         \
  X(EndTransfer, VELQUOR_CALDAV_EVENT_ENDTRANSFER, EVENT, INT)                                                \
  X(Error, VELQUOR_CALDAV_EVENT_ERROR, ERROR, INT, STR)                                                       \
  X(EventDetails, VELQUOR_CALDAV_EVENT_EVENTDETAILS, EVENT, STR, STR, STR, STR, STR)                          \
  X(FreeBusy, VELQUOR_CALDAV_EVENT_FREEBUSY, EVENT, STR, STR)                                                 \
  X(Header, VELQUOR_CALDAV_EVENT_HEADER, EVENT, STR, STR)                                                     \
  X(Log, VELQUOR_CALDAV_EVENT_LOG, EVENT, INT, STR, STR)                                                      \
  X(Redirect, VELQUOR_CALDAV_EVENT_REDIRECT, EVENT, STR, INTREF)                                              \
  X(SetCookie, VELQUOR_CALDAV_EVENT_SETCOOKIE, EVENT, STR, STR, STR, STR, STR, BOOL)                          \
  X(SSLServerAuthentication, VELQUOR_CALDAV_EVENT_SSLSERVERAUTHENTICATION, EVENT, DATA, STR, STR, STR, INTREF) \
  X(SSLStatus, VELQUOR_CALDAV_EVENT_SSLSTATUS, EVENT, STR)                                                    \
  X(StartTransfer, VELQUOR_CALDAV_EVENT_STARTTRANSFER, EVENT, INT)                                            \
  X(Status, VELQUOR_CALDAV_EVENT_STATUS, EVENT, STR, INT, STR)                                                \
  X(Transfer, VELQUOR_CALDAV_EVENT_TRANSFER, EVENT, INT, I64, INT, DATA)

/* The three tables are passed by bare name. A function-like macro isn't expanded until parentheses
   follow its name, so the receiving macro can apply each table to a row macro of its own choosing.
   That row macro is also handed on to the cookie, firewall, proxy and certificate blocks, which is
   why their rows are treated just like those written out in the property table. A new property,
   method or event is therefore added as a table row, not here. This has to come before the
   category below, because Objective-C accepts a category only on a class whose interface it has
   already seen. */
VELQUOR_BINDING_INTERFACE(VelquorCalDAV, CalDAV, caldav, VELQUOR_CALDAV_PROPERTIES, VELQUOR_CALDAV_METHODS,
                          VELQUOR_CALDAV_EVENTS)

/* The Description property under its second name. */
@interface VelquorCalDAV (SecondNames)
- (NSString*)description_;
- (void)setDescription_:(NSString*)value;
/* These two selectors differ from NSObject's by the trailing underscore, so unlike description
   they override nothing. Both names reach one property: after setDescription_: with @"Tea at
   four", description gives that same text, and a value set through setDescription: is read back by
   description_. They are declared by hand and not by a table row, so a change to the Description
   row doesn't alter them. A category declaration creates no code either: a further name added here
   needs a body in an implementation, or calls to it compile and then fail at run time with an
   unrecognized selector. */
@end

#endif

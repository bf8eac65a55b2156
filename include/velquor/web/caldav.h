/* The CalDAV component (Velquor_CalDAV_*): its property, method and event
 * numbers, its result codes and its fourteen functions. */
#ifndef VELQUOR_CALDAV_H
#define VELQUOR_CALDAV_H

#include "../common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A CalDAV client (RFC 4791) on the WebDAV client: it holds one calendar
 * event (VEVENT, VTODO or VJOURNAL) with its alarms, its time zone and
 * custom properties, written as iCalendar text (RFC 5545: TEXT values
 * escaped, lines folded at 75 octets) for CreateEvent, UpdateEvent and
 * ExportICS and filled from the text that GetEvent, GetCalendarReport and
 * ImportICS read. Text read stays as it came and is sent again unchanged
 * until an event member changes. ListCalendars finds a user's calendars
 * (current-user-principal, calendar-home-set, the home set's members) for
 * the Calendar* members. GetCalendarReport sends a calendar-query REPORT
 * built from the ReportFilter* members and raises EventDetails per calendar
 * object; GetFreeBusyReport a free-busy-query, raising FreeBusy per busy
 * period. An error status fails with 151 and the status line.
 *
 * What the event holds no member for is read into the custom properties,
 * with its parameters, and written back with the event: X- properties,
 * properties of other names (COMMENT, GEO, ATTACH), a second line of a
 * property the event holds once (a second RDATE). A line read without a
 * value (X-EMPTY:), which a custom property would leave out, is kept apart
 * and written back after them. An alarm keeps its own such lines
 * (X-WR-ALARMUID) and the parameters of its members (TRIGGER;RELATED=END,
 * TRIGGER;VALUE=DATE-TIME, ATTACH;ENCODING=BASE64) and writes them back;
 * one read with an action of another name (ACTION:NONE, an X- action) has
 * AlarmAction 0 and is written back with that action and its members until
 * the host sets AlarmAction. Reading an event replaces the custom
 * properties with its own. The calendar's own properties
 * (X-WR-CALNAME, X-WR-TIMEZONE, CALSCALE; not PRODID and VERSION, which
 * have their settings, nor METHOD, which the writer puts in for ExportICS)
 * and its components beside the event and the time zone (a second
 * VTIMEZONE) are kept as read and written back around them. An object of
 * several event components (a recurring event and the occurrences of it
 * edited apart: VEVENTs of one UID with RECURRENCE-ID, RFC 4791 section
 * 4.1) fills the event members from the last component; each one before it
 * is kept as read, alarms and all, and written back unchanged ahead of the
 * event, so that CreateEvent or UpdateEvent after GetEvent (or after a
 * report, of its last object) writes the whole object. The time zone keeps
 * every part it was read with (the STANDARD and DAYLIGHT parts of its
 * history, X-LIC-LOCATION): the Timezone members hold the first
 * STANDARD and DAYLIGHT part, which are written from them in their place,
 * the rest as read. The parameters of a property the event holds once
 * without a parameter setting of its own (SUMMARY;LANGUAGE=de,
 * DESCRIPTION;ALTREP=..., ORGANIZER;CN=..., RDATE;VALUE=PERIOD) are kept
 * with it and written back with whatever value it then has, until the host
 * sets others ("PropertyAttribute[NAME]"). All of this goes when the event
 * is reset or another is read. A value is all that stands after the colon,
 * blanks at either end included.
 *
 * Updates do not replace a change made since the event was read (RFC 4791
 * section 5.3.4): ETag is the entity tag of the event read (by GetEvent or
 * as the last response of a report) or written, kept with its URL;
 * CreateEvent, UpdateEvent and DeleteEvent of that URL send it as If-Match,
 * and a PUT of a URL whose ETag is not held sends If-None-Match: * (a new
 * event does not replace one made meanwhile). The server's 412 fails the
 * request (151) and ETag keeps what it was. A weak ETag (W/..., which
 * If-Match never matches) goes in the If header instead, "If: <url>
 * ([W/...])", which compares it weakly (RFC 4918 section 10.4), with
 * If-Unmodified-Since and the Last-Modified of the GET or PUT answer that
 * gave it; an answer with a Last-Modified and no ETag gives
 * If-Unmodified-Since alone. A PUT answered with neither (apache's
 * mod_dav_fs, nginx) is followed by a HEAD of its URL, one request more,
 * whose ETag and Last-Modified are held instead (StatusLine and the parsed
 * headers stay the PUT's; the HEAD raises its own events). A GET (or that
 * HEAD) answered with neither, or a report response without getetag, gives
 * no condition: the update then writes over whatever is there, as it does
 * on a server that checks no condition of a PUT (nginx). An ETag set by
 * the host goes with the next update or delete whatever its URL ("*"
 * writes over whatever is there). None of this is sent when OtherHeaders
 * holds an If, If-Match, If-None-Match or If-Unmodified-Since line of the
 * host's.
 *
 * Calls from a handler. A method that sends a request or reads iCalendar
 * text (all but AddCookie, AddCustomProperty, Config, DoEvents, ExportICS,
 * Interrupt and Reset; of Config, the "ListCalendars" setting does),
 * called from an event of the one under way, is refused with 143 "Busy
 * performing current action." before it changes anything: the call under
 * way goes on and ends as if it had not been made.
 *
 * Memory per answer. A calendar-query answer is read while it arrives, one
 * response element at a time: besides TransferredData (the HTTP level's
 * copy of the body, up to TransferredDataLimit) it holds the element at
 * hand, its iCalendar text and what is read from it, a few times that
 * element. A 100 MB REPORT of 100,000 events peaked at 1.0 times its size
 * without a limit (nearly all of it TransferredData) and at 13 MB with a
 * TransferredDataLimit of 10 MB; a response element longer than the limit,
 * or namespace declarations whose list (the texts of its entries and 4
 * bytes each) passes it, fail with 474 (and an Error event). A REPORT of
 * responses each within the limit is read to its end however long it is,
 * one response held at a time (Interrupt from EventDetails ends it). A
 * GetEvent body, a free-busy answer and a discovery answer are read whole:
 * one that passes the limit fails with 474 "The answer is larger than
 * TransferredDataLimit." and nothing of it is read. Without a limit a
 * property value (a calendar-data) whose text passes 16777215 bytes fails
 * with 474. Either way the request stops there, when it passes, and the
 * connection closes: an answer without end ends then.
 *
 * Properties (Get also takes the number + 10000 and + 20000). An index
 * outside a collection: Get "" or 0 and 432, Set 432, CheckIndex 280; the
 * texts are "Invalid AlarmIndex (out of bounds)." (alarms), "Invalid
 * CalendarIndex (out of bounds)." (calendars), "Invalid CustomProperty
 * index." (custom properties), "Invalid FreeBusyIndex (out of bounds)."
 * (busy periods) and "Invalid cookie index (out of range)." (cookies).
 * Setting an event, alarm, time-zone or custom-property member drops the
 * text last read, so that the event is written from its members. Each
 * certificate set has the same 27 members in the same order; of
 * SSLAcceptServerCert and SSLCert only Store, StorePassword, StoreType,
 * Subject and Encoded are writable.
 *
 * Config names beside those of the HTTP component (http.h):
 * "ProductId" (the PRODID written; after Reset "Kestrivon Velquor CalDAV
 * Component - " and the maker's address), "Version" ("2.0"),
 * "ServerProductId" (read only: the PRODID of the last calendar read; a
 * value is accepted and changes nothing), "ServerVersion" (the VERSION of
 * the last calendar read), "AuthScheme" (as the property),
 * "ExpandRecurringEvents" (bool, false: reports ask for "expand" instead
 * of "limit-recurrence-set"), "AttendeeFormat" (0: attendees read as their
 * addresses, the parameters read with each (PARTSTAT, CN, ROLE, RSVP) kept
 * and written back with every address of Attendees that has them, in any
 * order or case; 1: as their parameters name=value joined by ";", ":" and
 * the address), "Created" (the CREATED date-time),
 * "RecurrenceExceptionDatesAttrs" (the parameter text of the EXDATE lines,
 * one item per date, joined by ","), "StartDateAttrs", "EndDateAttrs",
 * "DueDateAttrs" and "RecurrenceIdAttrs" (the parameter texts of DTSTART,
 * DTEND, DUE and RECURRENCE-ID, such as TZID=Europe/Berlin),
 * "PropertyAttribute[NAME]" (the parameter text of the property NAME, any
 * case, that the event holds once without a setting above: SUMMARY,
 * DESCRIPTION, LOCATION, ORGANIZER, RDATE, RRULE and the others but
 * ATTENDEE and EXDATE; read with the value, written with it; "" sets
 * none; a write drops the text last read; 202 "A property name is
 * required." without NAME), "Depth" (the
 * Depth header of the requests that take one: 0 none, 1 "0", 2 "1", 3
 * "infinity"; the REPORTs send "Depth: 1" while it is 0),
 * "ListCalendars" (a value: ListCalendars on that URL; the answer is its
 * code), "ListCalendarsResultCount", "ListCalendarsResultURL[i]" and
 * "ListCalendarsResultDisplayName[i]" (read only: the calendar list; 202
 * "Invalid index" outside it), "StartCalendar", "BuildEvent" and
 * "EndCalendar" (queries that build a calendar of several events:
 * StartCalendar begins it with its header, BuildEvent adds the event as the
 * members hold it now, EndCalendar closes it and answers the whole text);
 * and those of the WebDAV component (webdav.h): "UseEncoding", "IsDir[i]",
 * "DirListContentLength", "TransferredDataLimit", "XPath", "XElement",
 * "XParent", "XText", "XSubTree", "XChildCount", "XChildName[i]",
 * "XChildXText[i]" (the navigation of the last XML answer).
 *
 * Reset from a handler. Reset from an event returns 0 and follows once the
 * request under way has returned, which then fails with 301 "Interrupted."
 * (common.h, "Calls from a handler").
 */
#define VELQUOR_CALDAV_PROP_ALARMCOUNT 1 /* int, 0: the alarms of the event; a Set keeps the first n or appends empty ones (the imported text is dropped) */
#define VELQUOR_CALDAV_PROP_ALARMACTION 2 /* int, indexed, 0: 0 none (the alarm is not written, unless it was read with an action of another name, which it keeps), 1 AUDIO, 2 DISPLAY, 3 EMAIL; other values give 222 */
#define VELQUOR_CALDAV_PROP_ALARMATTACHMENT 3 /* text, indexed, "": the ATTACH value (the sound of an AUDIO alarm, a file of an EMAIL one) */
#define VELQUOR_CALDAV_PROP_ALARMATTACHMENTTYPE 4 /* text, indexed, "": the FMTTYPE parameter of ATTACH */
#define VELQUOR_CALDAV_PROP_ALARMDURATION 5 /* text, indexed, "": the DURATION between repetitions; set together with AlarmRepeat (else 703) */
#define VELQUOR_CALDAV_PROP_ALARMMESSAGE 6 /* text, indexed, "": the DESCRIPTION of a DISPLAY or EMAIL alarm */
#define VELQUOR_CALDAV_PROP_ALARMRECIPIENT 7 /* text, indexed, "": the ATTENDEE of an EMAIL alarm */
#define VELQUOR_CALDAV_PROP_ALARMREPEAT 8 /* int, indexed, 0: the REPEAT count (always written) */
#define VELQUOR_CALDAV_PROP_ALARMSUBJECT 9 /* text, indexed, "": the SUMMARY of an EMAIL alarm */
#define VELQUOR_CALDAV_PROP_ALARMTRIGGER 10 /* text, indexed, "": the TRIGGER ("-PT15M", a date-time); required for every alarm written (702) */
#define VELQUOR_CALDAV_PROP_ATTENDEES 11 /* text, "": the ATTENDEE addresses, joined by "," (with AttendeeFormat 1 each as params:address) */
#define VELQUOR_CALDAV_PROP_AUTHORIZATION 12 /* text, "": the Authorization value as it is */
#define VELQUOR_CALDAV_PROP_AUTHSCHEME 13 /* int, 0: 0 Basic, 1 Digest, 2 the Authorization text as it is, 4 NTLM, 5 Negotiate, 6 as 2 */
#define VELQUOR_CALDAV_PROP_CALENDARCOUNT 14 /* int, 0: the calendars of the last ListCalendars; a Set keeps the first n or appends empty ones (231 for a negative value) */
#define VELQUOR_CALDAV_PROP_CALENDARCOLOR 15 /* text, indexed: the "calendar-color" of calendar i */
#define VELQUOR_CALDAV_PROP_CALENDARCTAG 16 /* text, indexed: the "getctag" of calendar i */
#define VELQUOR_CALDAV_PROP_CALENDARDESCRIPTION 17 /* text, indexed: the "calendar-description" of calendar i */
#define VELQUOR_CALDAV_PROP_CALENDARDISPLAYNAME 18 /* text, indexed: the "displayname" of calendar i */
#define VELQUOR_CALDAV_PROP_CALENDARPROPERTYCOUNT 19 /* int, read only, indexed: the properties listed for calendar i */
#define VELQUOR_CALDAV_PROP_CALENDARPROPERTYINDEX 20 /* int, indexed, 0: the property of calendar i that CalendarPropertyName and CalendarPropertyValue read */
#define VELQUOR_CALDAV_PROP_CALENDARPROPERTYNAME 21 /* text, read only, indexed: the name (local name) of that property */
#define VELQUOR_CALDAV_PROP_CALENDARPROPERTYVALUE 22 /* text, read only, indexed: the value of that property */
#define VELQUOR_CALDAV_PROP_CALENDARURL 23 /* text, indexed: the href of calendar i, resolved against the request URL */
#define VELQUOR_CALDAV_PROP_CATEGORIES 24 /* text, "": the CATEGORIES value */
#define VELQUOR_CALDAV_PROP_CLASSIFICATION 25 /* text, "": the CLASS ("PUBLIC", "PRIVATE", "CONFIDENTIAL") */
#define VELQUOR_CALDAV_PROP_COMPLETED 26 /* text, "": the COMPLETED date-time of a to-do */
#define VELQUOR_CALDAV_PROP_CONNECTED 27 /* bool, read only: the connection stands */
#define VELQUOR_CALDAV_PROP_COOKIECOUNT 28 /* int, 0: a Set keeps the first n cookies or appends empty ones */
#define VELQUOR_CALDAV_PROP_COOKIEDOMAIN 29 /* text, read only, indexed: the cookie's domain */
#define VELQUOR_CALDAV_PROP_COOKIEEXPIRATION 30 /* text, read only, indexed: the cookie's expiry date */
#define VELQUOR_CALDAV_PROP_COOKIENAME 31 /* text, indexed: the cookie's name */
#define VELQUOR_CALDAV_PROP_COOKIEPATH 32 /* text, read only, indexed: the cookie's path */
#define VELQUOR_CALDAV_PROP_COOKIESECURE 33 /* bool, read only, indexed: (0 for an index outside the list, without an error) */
#define VELQUOR_CALDAV_PROP_COOKIEVALUE 34 /* text, indexed: the cookie's value */
#define VELQUOR_CALDAV_PROP_CUSTOMPROPERTYCOUNT 35 /* int, 0: the extra properties of the event (the three lists together); when read, every line the event holds no member for (see above) */
#define VELQUOR_CALDAV_PROP_CUSTOMPROPERTYATTRIBUTE 36 /* text, indexed, "": the parameter text of custom property i (written between the name and ":") */
#define VELQUOR_CALDAV_PROP_CUSTOMPROPERTYNAME 37 /* text, indexed, "": the name of custom property i ("X-...", "RDATE") */
#define VELQUOR_CALDAV_PROP_CUSTOMPROPERTYVALUE 38 /* text, indexed, "": the value of custom property i */
#define VELQUOR_CALDAV_PROP_DESCRIPTION 39 /* text, "": the DESCRIPTION */
#define VELQUOR_CALDAV_PROP_DUEDATE 40 /* text, "": the DUE date-time of a to-do */
#define VELQUOR_CALDAV_PROP_DURATION 41 /* text, "": the DURATION ("PT1H") */
#define VELQUOR_CALDAV_PROP_ENDDATE 42 /* text, "": the DTEND date-time */
#define VELQUOR_CALDAV_PROP_ETAG 43 /* text, "": the ETag of the last PUT, DELETE, GET or report response; the If-Match of the next update or delete of it (see above) */
#define VELQUOR_CALDAV_PROP_EVENTTYPE 44 /* int, 0: the component: 0 VEVENT, 1 VTODO, 2 VJOURNAL, 3 VFREEBUSY (received only: writing one gives 222 "You cannot Put VFREEBUSY events."); other values give 222 "Invalid value for EventType." */
#define VELQUOR_CALDAV_PROP_FIREWALLAUTODETECT 45 /* bool, false: always false; a Set is accepted and changes nothing */
#define VELQUOR_CALDAV_PROP_FIREWALLTYPE 46 /* int, 0: 0 none, 1 HTTP CONNECT, 2 SOCKS 4, 3 SOCKS 5, 10 SOCKS 4A */
#define VELQUOR_CALDAV_PROP_FIREWALLHOST 47 /* text, "": the firewall's name or address */
#define VELQUOR_CALDAV_PROP_FIREWALLPASSWORD 48 /* text, "": the firewall password */
#define VELQUOR_CALDAV_PROP_FIREWALLPORT 49 /* int, 0: the firewall port */
#define VELQUOR_CALDAV_PROP_FIREWALLUSER 50 /* text, "": the firewall user name */
#define VELQUOR_CALDAV_PROP_FOLLOWREDIRECTS 51 /* int, 0: 0 never, 1 always, 2 to the same scheme */
#define VELQUOR_CALDAV_PROP_FREEBUSYCOUNT 52 /* int, read only, 0: the busy periods of the last GetFreeBusyReport */
#define VELQUOR_CALDAV_PROP_FREEBUSYRANGE 53 /* text, read only, indexed: the period of entry i ("start/end" or "start/duration") */
#define VELQUOR_CALDAV_PROP_FREEBUSYTYPE 54 /* text, read only, indexed: the FBTYPE of entry i ("BUSY", "FREE", ...; "" when none) */
#define VELQUOR_CALDAV_PROP_IDLE 55 /* bool, read only: no request runs */
#define VELQUOR_CALDAV_PROP_LASTMODIFIED 56 /* text, "": the LAST-MODIFIED date-time */
#define VELQUOR_CALDAV_PROP_LOCALHOST 57 /* text: the local address to bind */
#define VELQUOR_CALDAV_PROP_LOCATION 58 /* text, "": the LOCATION */
#define VELQUOR_CALDAV_PROP_LOCKTYPE 59 /* text, "write": the lock type of the next LockCalendar ("": none sent); an element name: a new lock with one that is no XML name fails with 202, nothing sent */
#define VELQUOR_CALDAV_PROP_LOCKOWNER 60 /* text, "": the owner text of the next LOCK */
#define VELQUOR_CALDAV_PROP_LOCKSCOPE 61 /* text, "": the lock scope of the next LOCK ("exclusive", "shared"; "": none sent); an element name like LockType */
#define VELQUOR_CALDAV_PROP_LOCKTIMEOUT 62 /* int, 0: seconds of the next LOCK: -1 infinite, 0 no Timeout header */
#define VELQUOR_CALDAV_PROP_LOCKTOKEN 63 /* text, "": the token of the last LOCK; a token set goes with the requests that change a resource */
#define VELQUOR_CALDAV_PROP_ORGANIZER 64 /* text, "": the ORGANIZER ("mailto:...") */
#define VELQUOR_CALDAV_PROP_OTHERHEADERS 65 /* text, "": extra request header lines; a Set appends CR LF when the text does not end with it */
#define VELQUOR_CALDAV_PROP_PARSEDHEADERCOUNT 66 /* int, read only: the header fields of the last response */
#define VELQUOR_CALDAV_PROP_PARSEDHEADERFIELD 67 /* text, read only, indexed: the name of a response header */
#define VELQUOR_CALDAV_PROP_PARSEDHEADERVALUE 68 /* text, read only, indexed: the value of a response header */
#define VELQUOR_CALDAV_PROP_PASSWORD 69 /* text, "": the password of the login */
#define VELQUOR_CALDAV_PROP_PRIORITY 70 /* int, 0: the PRIORITY (0 undefined, 1 highest to 9 lowest) */
#define VELQUOR_CALDAV_PROP_PROXYAUTHSCHEME 71 /* int, 0: as AuthScheme, for the proxy */
#define VELQUOR_CALDAV_PROP_PROXYAUTODETECT 72 /* bool, false: always false; a Set is accepted */
#define VELQUOR_CALDAV_PROP_PROXYPASSWORD 73 /* text, "": the password for the HTTP proxy */
#define VELQUOR_CALDAV_PROP_PROXYPORT 74 /* int, 80: the HTTP proxy's port */
#define VELQUOR_CALDAV_PROP_PROXYSERVER 75 /* text, "": the HTTP proxy's name or address ("": none; set: requests carry Cache-Control: no-cache) */
#define VELQUOR_CALDAV_PROP_PROXYSSL 76 /* int, 0: 0 automatic, 1 always, 2 never, 3 tunnel (FirewallType 1, FirewallPort 80 when 0); other values clear the firewall */
#define VELQUOR_CALDAV_PROP_PROXYUSER 77 /* text, "": the user name for the HTTP proxy */
#define VELQUOR_CALDAV_PROP_RECURRENCEDATES 78 /* text, "": the RDATE values, joined by "," */
#define VELQUOR_CALDAV_PROP_RECURRENCEEXCEPTIONDATES 79 /* text, "": the EXDATE values, joined by "," (one line each; parameters from "RecurrenceExceptionDatesAttrs") */
#define VELQUOR_CALDAV_PROP_RECURRENCEEXCEPTIONRULE 80 /* text, "": the EXRULE */
#define VELQUOR_CALDAV_PROP_RECURRENCEID 81 /* text, "": the RECURRENCE-ID of one instance of a recurring event */
#define VELQUOR_CALDAV_PROP_RECURRENCERULE 82 /* text, "": the RRULE ("FREQ=WEEKLY;COUNT=4") */
#define VELQUOR_CALDAV_PROP_RELATEDTO 83 /* text, "": the RELATED-TO UID */
#define VELQUOR_CALDAV_PROP_REPORTFILTERALARMEND 84 /* text, "": the end of the alarm time range of GetCalendarReport (UTC date-time) */
#define VELQUOR_CALDAV_PROP_REPORTFILTERALARMSTART 85 /* text, "": the start of that alarm time range */
#define VELQUOR_CALDAV_PROP_REPORTFILTERCUSTOMFILTER 86 /* text, "": XML put into the calendar-query body as it is, after the filter element */
#define VELQUOR_CALDAV_PROP_REPORTFILTERENDDATE 87 /* text, "": the end of the time range of both reports */
#define VELQUOR_CALDAV_PROP_REPORTFILTEREVENTTYPE 88 /* int, 0: the component filtered on: 0 VEVENT, 1 VTODO, 2 VJOURNAL, 3 VFREEBUSY, 4 any; other values give 222 "Invalid EventType." */
#define VELQUOR_CALDAV_PROP_REPORTFILTERPROPERTY 89 /* text, "": property filters, name=value items joined by "," (a bare name: the property exists) */
#define VELQUOR_CALDAV_PROP_REPORTFILTERRECUREND 90 /* text, "": the end of the range recurrences are expanded or limited to */
#define VELQUOR_CALDAV_PROP_REPORTFILTERRECURSTART 91 /* text, "": the start of that range */
#define VELQUOR_CALDAV_PROP_REPORTFILTERRETURNCALENDARDATA 92 /* bool, true: the report asks for each object's calendar-data (required with a recurrence range: 704) */
#define VELQUOR_CALDAV_PROP_REPORTFILTERSTARTDATE 93 /* text, "": the start of the time range (required by GetFreeBusyReport: 704) */
#define VELQUOR_CALDAV_PROP_REPORTFILTERUID 94 /* text, "": the UID the report matches */
#define VELQUOR_CALDAV_PROP_SEQUENCE 95 /* int, 0: the SEQUENCE number */
/* 96-122: SSLAcceptServerCert, a [certificate] set: the server's certificate taken without the checks. */
#define VELQUOR_CALDAV_PROP_SSLACCEPTSERVERCERTEFFECTIVEDATE 96
#define VELQUOR_CALDAV_PROP_SSLACCEPTSERVERCERTEXPIRATIONDATE 97
#define VELQUOR_CALDAV_PROP_SSLACCEPTSERVERCERTEXTENDEDKEYUSAGE 98
#define VELQUOR_CALDAV_PROP_SSLACCEPTSERVERCERTFINGERPRINT 99
#define VELQUOR_CALDAV_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA1 100
#define VELQUOR_CALDAV_PROP_SSLACCEPTSERVERCERTFINGERPRINTSHA256 101
#define VELQUOR_CALDAV_PROP_SSLACCEPTSERVERCERTISSUER 102
#define VELQUOR_CALDAV_PROP_SSLACCEPTSERVERCERTPRIVATEKEY 103
#define VELQUOR_CALDAV_PROP_SSLACCEPTSERVERCERTPRIVATEKEYAVAILABLE 104
#define VELQUOR_CALDAV_PROP_SSLACCEPTSERVERCERTPRIVATEKEYCONTAINER 105
#define VELQUOR_CALDAV_PROP_SSLACCEPTSERVERCERTPUBLICKEY 106
#define VELQUOR_CALDAV_PROP_SSLACCEPTSERVERCERTPUBLICKEYALGORITHM 107
#define VELQUOR_CALDAV_PROP_SSLACCEPTSERVERCERTPUBLICKEYLENGTH 108
#define VELQUOR_CALDAV_PROP_SSLACCEPTSERVERCERTSERIALNUMBER 109
#define VELQUOR_CALDAV_PROP_SSLACCEPTSERVERCERTSIGNATUREALGORITHM 110
#define VELQUOR_CALDAV_PROP_SSLACCEPTSERVERCERTSTORE 111
#define VELQUOR_CALDAV_PROP_SSLACCEPTSERVERCERTSTOREPASSWORD 112
#define VELQUOR_CALDAV_PROP_SSLACCEPTSERVERCERTSTORETYPE 113
#define VELQUOR_CALDAV_PROP_SSLACCEPTSERVERCERTSUBJECTALTNAMES 114
#define VELQUOR_CALDAV_PROP_SSLACCEPTSERVERCERTTHUMBPRINTMD5 115
#define VELQUOR_CALDAV_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA1 116
#define VELQUOR_CALDAV_PROP_SSLACCEPTSERVERCERTTHUMBPRINTSHA256 117
#define VELQUOR_CALDAV_PROP_SSLACCEPTSERVERCERTUSAGE 118
#define VELQUOR_CALDAV_PROP_SSLACCEPTSERVERCERTUSAGEFLAGS 119
#define VELQUOR_CALDAV_PROP_SSLACCEPTSERVERCERTVERSION 120
#define VELQUOR_CALDAV_PROP_SSLACCEPTSERVERCERTSUBJECT 121
#define VELQUOR_CALDAV_PROP_SSLACCEPTSERVERCERTENCODED 122
/* 123-149: SSLCert, a [certificate] set: the client certificate (Store "MY", StoreType 0; StoreType 20 and 23 give 278). */
#define VELQUOR_CALDAV_PROP_SSLCERTEFFECTIVEDATE 123
#define VELQUOR_CALDAV_PROP_SSLCERTEXPIRATIONDATE 124
#define VELQUOR_CALDAV_PROP_SSLCERTEXTENDEDKEYUSAGE 125
#define VELQUOR_CALDAV_PROP_SSLCERTFINGERPRINT 126
#define VELQUOR_CALDAV_PROP_SSLCERTFINGERPRINTSHA1 127
#define VELQUOR_CALDAV_PROP_SSLCERTFINGERPRINTSHA256 128
#define VELQUOR_CALDAV_PROP_SSLCERTISSUER 129
#define VELQUOR_CALDAV_PROP_SSLCERTPRIVATEKEY 130
#define VELQUOR_CALDAV_PROP_SSLCERTPRIVATEKEYAVAILABLE 131
#define VELQUOR_CALDAV_PROP_SSLCERTPRIVATEKEYCONTAINER 132
#define VELQUOR_CALDAV_PROP_SSLCERTPUBLICKEY 133
#define VELQUOR_CALDAV_PROP_SSLCERTPUBLICKEYALGORITHM 134
#define VELQUOR_CALDAV_PROP_SSLCERTPUBLICKEYLENGTH 135
#define VELQUOR_CALDAV_PROP_SSLCERTSERIALNUMBER 136
#define VELQUOR_CALDAV_PROP_SSLCERTSIGNATUREALGORITHM 137
#define VELQUOR_CALDAV_PROP_SSLCERTSTORE 138
#define VELQUOR_CALDAV_PROP_SSLCERTSTOREPASSWORD 139
#define VELQUOR_CALDAV_PROP_SSLCERTSTORETYPE 140
#define VELQUOR_CALDAV_PROP_SSLCERTSUBJECTALTNAMES 141
#define VELQUOR_CALDAV_PROP_SSLCERTTHUMBPRINTMD5 142
#define VELQUOR_CALDAV_PROP_SSLCERTTHUMBPRINTSHA1 143
#define VELQUOR_CALDAV_PROP_SSLCERTTHUMBPRINTSHA256 144
#define VELQUOR_CALDAV_PROP_SSLCERTUSAGE 145
#define VELQUOR_CALDAV_PROP_SSLCERTUSAGEFLAGS 146
#define VELQUOR_CALDAV_PROP_SSLCERTVERSION 147
#define VELQUOR_CALDAV_PROP_SSLCERTSUBJECT 148
#define VELQUOR_CALDAV_PROP_SSLCERTENCODED 149
#define VELQUOR_CALDAV_PROP_SSLPROVIDER 150 /* int, 0: 0 automatic, 1 platform, 2 internal */
/* 151-177: SSLServerCert, a [certificate] set: read only: the certificate the server presented. */
#define VELQUOR_CALDAV_PROP_SSLSERVERCERTEFFECTIVEDATE 151
#define VELQUOR_CALDAV_PROP_SSLSERVERCERTEXPIRATIONDATE 152
#define VELQUOR_CALDAV_PROP_SSLSERVERCERTEXTENDEDKEYUSAGE 153
#define VELQUOR_CALDAV_PROP_SSLSERVERCERTFINGERPRINT 154
#define VELQUOR_CALDAV_PROP_SSLSERVERCERTFINGERPRINTSHA1 155
#define VELQUOR_CALDAV_PROP_SSLSERVERCERTFINGERPRINTSHA256 156
#define VELQUOR_CALDAV_PROP_SSLSERVERCERTISSUER 157
#define VELQUOR_CALDAV_PROP_SSLSERVERCERTPRIVATEKEY 158
#define VELQUOR_CALDAV_PROP_SSLSERVERCERTPRIVATEKEYAVAILABLE 159
#define VELQUOR_CALDAV_PROP_SSLSERVERCERTPRIVATEKEYCONTAINER 160
#define VELQUOR_CALDAV_PROP_SSLSERVERCERTPUBLICKEY 161
#define VELQUOR_CALDAV_PROP_SSLSERVERCERTPUBLICKEYALGORITHM 162
#define VELQUOR_CALDAV_PROP_SSLSERVERCERTPUBLICKEYLENGTH 163
#define VELQUOR_CALDAV_PROP_SSLSERVERCERTSERIALNUMBER 164
#define VELQUOR_CALDAV_PROP_SSLSERVERCERTSIGNATUREALGORITHM 165
#define VELQUOR_CALDAV_PROP_SSLSERVERCERTSTORE 166
#define VELQUOR_CALDAV_PROP_SSLSERVERCERTSTOREPASSWORD 167
#define VELQUOR_CALDAV_PROP_SSLSERVERCERTSTORETYPE 168
#define VELQUOR_CALDAV_PROP_SSLSERVERCERTSUBJECTALTNAMES 169
#define VELQUOR_CALDAV_PROP_SSLSERVERCERTTHUMBPRINTMD5 170
#define VELQUOR_CALDAV_PROP_SSLSERVERCERTTHUMBPRINTSHA1 171
#define VELQUOR_CALDAV_PROP_SSLSERVERCERTTHUMBPRINTSHA256 172
#define VELQUOR_CALDAV_PROP_SSLSERVERCERTUSAGE 173
#define VELQUOR_CALDAV_PROP_SSLSERVERCERTUSAGEFLAGS 174
#define VELQUOR_CALDAV_PROP_SSLSERVERCERTVERSION 175
#define VELQUOR_CALDAV_PROP_SSLSERVERCERTSUBJECT 176
#define VELQUOR_CALDAV_PROP_SSLSERVERCERTENCODED 177
#define VELQUOR_CALDAV_PROP_STARTDATE 178 /* text, "": the DTSTART date-time */
#define VELQUOR_CALDAV_PROP_STATUS 179 /* text, "": the STATUS ("CONFIRMED", "TENTATIVE", "CANCELLED", ...) */
#define VELQUOR_CALDAV_PROP_SUMMARY 180 /* text, "": the SUMMARY */
#define VELQUOR_CALDAV_PROP_TIMEOUT 181 /* int, 60: seconds, at most 2147483 (larger values are taken as 2147483) */
#define VELQUOR_CALDAV_PROP_TIMESTAMP 182 /* text, "": the DTSTAMP (the current UTC time is written when empty) */
#define VELQUOR_CALDAV_PROP_TIMEZONEDSTNAME 183 /* text, "": the TZNAME of the time zone's DAYLIGHT part */
#define VELQUOR_CALDAV_PROP_TIMEZONEDSTOFFSETFROM 184 /* text, "": its TZOFFSETFROM ("+0100") */
#define VELQUOR_CALDAV_PROP_TIMEZONEDSTOFFSETTO 185 /* text, "": its TZOFFSETTO */
#define VELQUOR_CALDAV_PROP_TIMEZONEDSTRULE 186 /* text, "": its RRULE */
#define VELQUOR_CALDAV_PROP_TIMEZONEDSTSTART 187 /* text, "": its DTSTART */
#define VELQUOR_CALDAV_PROP_TIMEZONELASTMODIFIED 188 /* text, "": the LAST-MODIFIED of the VTIMEZONE */
#define VELQUOR_CALDAV_PROP_TIMEZONESTDNAME 189 /* text, "": the TZNAME of the time zone's STANDARD part */
#define VELQUOR_CALDAV_PROP_TIMEZONESTDOFFSETFROM 190 /* text, "": its TZOFFSETFROM */
#define VELQUOR_CALDAV_PROP_TIMEZONESTDOFFSETTO 191 /* text, "": its TZOFFSETTO */
#define VELQUOR_CALDAV_PROP_TIMEZONESTDRULE 192 /* text, "": its RRULE */
#define VELQUOR_CALDAV_PROP_TIMEZONESTDSTART 193 /* text, "": its DTSTART */
#define VELQUOR_CALDAV_PROP_TIMEZONEID 194 /* text, "": the TZID; a VTIMEZONE is written when any Timezone member is set (with the parts and lines read that the members do not hold) */
#define VELQUOR_CALDAV_PROP_TIMEZONEURL 195 /* text, "": the time zone's URL as received */
#define VELQUOR_CALDAV_PROP_TRANSPARENCY 196 /* text, "": the TRANSP ("OPAQUE", "TRANSPARENT") */
#define VELQUOR_CALDAV_PROP_UID 197 /* text, "": the UID */
#define VELQUOR_CALDAV_PROP_URL 198 /* text, read only: the URL of the last event received (its URL property, else its resource) */
#define VELQUOR_CALDAV_PROP_USER 199 /* text, "": the user name of the login */

/* Methods (Do also takes the number + 10000). */
#define VELQUOR_CALDAV_METHOD_ADDCOOKIE 2 /* (string name, string value): a cookie of the host's */
#define VELQUOR_CALDAV_METHOD_ADDCUSTOMPROPERTY 3 /* (string name, string value): a custom property appended (empty attribute) */
#define VELQUOR_CALDAV_METHOD_CONFIG 4 /* (string setting) -> string: "Name=Value" sets, "Name" queries */
#define VELQUOR_CALDAV_METHOD_COPYEVENT 5 /* (string source, string destination): COPY */
#define VELQUOR_CALDAV_METHOD_CREATECALENDAR 6 /* (string url, string displayName, string description): MKCALENDAR (with the time zone when one is set) */
#define VELQUOR_CALDAV_METHOD_CREATEEVENT 7 /* (string url): PUT of the event as text/calendar, with the condition of the event held (see above); ETag gets the answer's, or a HEAD's after an answer without validators (see above; a refusal keeps it) */
#define VELQUOR_CALDAV_METHOD_DELETECALENDAR 8 /* (string url): DELETE of a calendar */
#define VELQUOR_CALDAV_METHOD_DELETEEVENT 9 /* (string url): DELETE of an event, with the condition of the event held when ETag is url's (see above); ETag gets the answer's ("" without one); a refusal keeps it */
#define VELQUOR_CALDAV_METHOD_DOEVENTS 10 /* (): one wait step; 0 */
#define VELQUOR_CALDAV_METHOD_EXPORTICS 11 /* () -> string: the calendar with METHOD:REQUEST: the text imported (the line put in after BEGIN:VCALENDAR when it has none; 704 without BEGIN:VCALENDAR), else the event written from its members */
#define VELQUOR_CALDAV_METHOD_GETCALENDAROPTIONS 12 /* (string url): OPTIONS; the answer's headers in ParsedHeader* */
#define VELQUOR_CALDAV_METHOD_GETCALENDARREPORT 13 /* (string url): calendar-query REPORT ("Depth: 1" unless Depth is set): EventDetails per object as the answer arrives; an empty answer raises Error 701 "Calendar is empty." and succeeds; 700 for an answer that is no multistatus */
#define VELQUOR_CALDAV_METHOD_GETEVENT 14 /* (string url): GET of an event into the members (the last event component; those before it kept, see above), ETag the answer's; EventDetails per component (474 for a body cut by TransferredDataLimit) */
#define VELQUOR_CALDAV_METHOD_GETFREEBUSYREPORT 15 /* (string url): free-busy-query REPORT ("Depth: 1" unless Depth is set) into FreeBusy*; FreeBusy per period, then one EventDetails (704 without ReportFilterStartDate) */
#define VELQUOR_CALDAV_METHOD_IMPORTICS 16 /* (string text): the iCalendar text read into the members as by GetEvent (EventDetails per component) and kept for ExportICS and CreateEvent; ETag stays as it was (the text brings none: with ETag empty, CreateEvent sends If-None-Match: *) */
#define VELQUOR_CALDAV_METHOD_INTERRUPT 17 /* (): the running request ends */
#define VELQUOR_CALDAV_METHOD_LISTCALENDARS 18 /* (string url): the calendars of the principal of url into Calendar* (202 "Invalid response received" for an answer without multistatus) */
#define VELQUOR_CALDAV_METHOD_LOCKCALENDAR 19 /* (string url): LOCK with LockType, LockScope, LockOwner and LockTimeout; LockToken gets the token */
#define VELQUOR_CALDAV_METHOD_MOVEEVENT 20 /* (string source, string destination): MOVE */
#define VELQUOR_CALDAV_METHOD_RESET 21 /* (): the event, the response, the report filter and the WebDAV fields (LockType too) emptied; Version "2.0", ProductId its default */
#define VELQUOR_CALDAV_METHOD_SENDCUSTOMREQUEST 22 /* (string method, string url, string body): a request of any method (the event emptied first); a body that begins with "<" goes as "application/xml; charset=utf-8" unless OtherHeaders has a Content-Type line */
#define VELQUOR_CALDAV_METHOD_UNLOCKCALENDAR 23 /* (string url): UNLOCK with LockToken */
#define VELQUOR_CALDAV_METHOD_UPDATECALENDAR 24 /* (string url, int index): PROPPATCH of the display name and colour of calendar index (202 "Invalid Calendar index") */
#define VELQUOR_CALDAV_METHOD_UPDATEEVENT 25 /* (string url): the request of CreateEvent */

/* Events. */
#define VELQUOR_CALDAV_EVENT_CONNECTED 1 /* (int statusCode, text description) */
#define VELQUOR_CALDAV_EVENT_CONNECTIONSTATUS 2 /* (text connectionEvent, int statusCode, text description) */
#define VELQUOR_CALDAV_EVENT_DISCONNECTED 3 /* (int statusCode, text description) */
#define VELQUOR_CALDAV_EVENT_ENDTRANSFER 4 /* (int direction) */
#define VELQUOR_CALDAV_EVENT_ERROR 5 /* (int errorCode, text description) */
#define VELQUOR_CALDAV_EVENT_EVENTDETAILS 6 /* (text resourceURI, text responseStatus, text eTag, text calendarData, text customInfo): one calendar object read (customInfo is always "") */
#define VELQUOR_CALDAV_EVENT_FREEBUSY 7 /* (text busyRange, text busyType): one busy period of a free/busy answer */
#define VELQUOR_CALDAV_EVENT_HEADER 8 /* (text field, text value) */
#define VELQUOR_CALDAV_EVENT_LOG 9 /* (int logLevel, text message, text logType) */
#define VELQUOR_CALDAV_EVENT_REDIRECT 10 /* (text location, bool& accept): a redirect; accept false refuses it */
#define VELQUOR_CALDAV_EVENT_SETCOOKIE 11 /* (text name, text value, text expires, text domain, text path, int secure) */
#define VELQUOR_CALDAV_EVENT_SSLSERVERAUTHENTICATION 12 /* (bytes certEncoded, text certSubject, text certIssuer, text status, bool& accept) */
#define VELQUOR_CALDAV_EVENT_SSLSTATUS 13 /* (text message) */
#define VELQUOR_CALDAV_EVENT_STARTTRANSFER 14 /* (int direction) */
#define VELQUOR_CALDAV_EVENT_STATUS 15 /* (text httpVersion, int statusCode, text description) */
#define VELQUOR_CALDAV_EVENT_TRANSFER 16 /* (int direction, int64& bytesTransferred, int percentDone, bytes text) */

/* Result codes beside the shared ones and those of the HTTP component. */
#define VELQUOR_CALDAV_ERR_BUSY 143 /* "Busy performing current action.": a request or an import asked for from an event of another (see above) */
#define VELQUOR_CALDAV_ERR_PROTOCOL 151 /* the server's error status: "HTTP protocol error. " and the status line */
#define VELQUOR_CALDAV_ERR_BAD_ARGUMENT 202 /* "Invalid Calendar index", "Invalid index", "Invalid URL: ...", "Invalid response received", "A property name is required."; "Invalid character in <name>: ..." for a value with CR or LF that would reach a header line (a destination, LockToken, LockTimeout, ETag); "Invalid LockScope: ..." or "Invalid LockType: ..." for a lock name that is no XML name */
#define VELQUOR_CALDAV_ERR_BAD_VALUE 222 /* "Invalid value for EventType.", "Invalid EventType.", "You cannot Put VFREEBUSY events.", an AlarmAction above 3 */
#define VELQUOR_CALDAV_ERR_NEGATIVE_SIZE 231 /* "Array size cannot be negative." */
#define VELQUOR_CALDAV_ERR_STORE_TYPE 278 /* "The SecurityKey store type is not supported for this operation." */
#define VELQUOR_CALDAV_ERR_STATUS 471 /* a 207 (or for LOCK another status than 200 or 201) where the request expects none: the status line */
#define VELQUOR_CALDAV_ERR_TOO_LARGE 474 /* "... of the answer is larger than TransferredDataLimit.": an answer, or a response element of a REPORT, the limit cuts */
#define VELQUOR_CALDAV_ERR_NO_LOCK_TOKEN 476 /* "Server did not return a locktoken value." */
#define VELQUOR_CALDAV_ERR_NO_OPERATIONS 477 /* UpdateCalendar of a calendar with neither display name nor colour */
#define VELQUOR_CALDAV_ERR_UNRECOGNIZED 700 /* "Unrecognized response.": a REPORT answer that is no multistatus */
#define VELQUOR_CALDAV_ERR_EMPTY 701 /* "Calendar is empty.", raised as the Error event of an empty REPORT answer */
#define VELQUOR_CALDAV_ERR_NO_TRIGGER 702 /* "An AlarmTrigger is required for each alarm." */
#define VELQUOR_CALDAV_ERR_REPEAT 703 /* "AlarmDuration and AlarmRepeat must both have a value, or both be 0." */
#define VELQUOR_CALDAV_ERR_MISSING 704 /* "Unable to export this calendar. Missing BEGIN:VCALENDAR.", "You must set a ReportFilterStartDate before requesting a Free/Busy report.", "The ReturnCalendarData property must be true when filtering by Recurrence dates." */

/* Config names of this component: [component settings], [socket settings],
 * [connection settings] (common.h), [HTTP settings] (http.h), beside those
 * named above. */
VELQUOR_DECLARE_COMPONENT(CalDAV)

#ifdef __cplusplus
}
#endif

#endif /* VELQUOR_CALDAV_H */

// The records of the CalDAV engine's event: ICalAlarm (one VALARM),
// ICalTimeZone (the calendar's VTIMEZONE) and CalendarReportFilter (the
// criteria of the calendar REPORTs), each with its writer and reader where
// it has one.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"
#include "web/dav/dav_name_value_map.h"
#include "xml/xml_dom_reader.h"

namespace velquor {

// Result codes of the alarm checks.
constexpr int kCalDavBadValue = 222;        // "Invalid enumeration.", "Invalid value for EventType.", ...
constexpr int kCalDavNoTrigger = 702;       // "An AlarmTrigger is required for each alarm."
constexpr int kCalDavRepeatMismatch = 703;  // "AlarmDuration and AlarmRepeat must both have a value, or both be 0."

class ICalAlarm {
 public:
  enum : int32_t { kNone = 0, kAudio = 1, kDisplay = 2, kEmail = 3 };

  ICalAlarm() { Clear(); }
  void Clear();
  ICalAlarm* Clone() const;
  int CopyFrom(const ICalAlarm& other);
  // The checks, then BEGIN:VALARM ... END:VALARM; an alarm with Action 0 is
  // skipped unless it was read with an action of another name (ActionText),
  // which is written with every member text it has. 702, 703, 222 (lines up
  // to REPEAT written) or 200.
  int Write(ByteString& out) const;
  // Fills the alarm from the VALARM element at path.
  int ReadFromXml(XmlDomReader& reader, const char* path);
  // The same from the VALARM element at the DOM offset element.
  int ReadAt(XmlDomReader& reader, uint32_t element);
  int SetSubject(const char* t) { return Subject.Assign(t != nullptr ? t : ""); }
  int SetTrigger(const char* t) { return Trigger.Assign(t != nullptr ? t : ""); }
  int SetAttachment(const char* t) { return Attachment.Assign(t != nullptr ? t : ""); }
  int SetAttachmentType(const char* t) { return AttachmentType.Assign(t != nullptr ? t : ""); }

  ByteString Attachment, AttachmentType, Message, Recipient, Duration, Subject, Trigger;
  // The content lines of the properties read that the alarm holds no field
  // for (X-WR-ALARMUID, UID, a property given again), written back as read.
  ByteString OtherLines;
  // The ACTION read when it is none of AUDIO, DISPLAY and EMAIL (NONE, an
  // X- action; Action is then 0); emptied when the host sets Action.
  ByteString ActionText;
  // The parameters read with the properties the alarm holds (TRIGGER;
  // RELATED=END, TRIGGER;VALUE=DATE-TIME, ATTENDEE;CN=..., ATTACH's other
  // than FMTTYPE), by name: written with them, whatever value they have.
  CaseInsensitiveNameValueMap Params;
  int32_t Action = 0;
  int32_t Repeat = 0;
};

// The calendar's time zone: the members a host reads and sets (TZID, its
// URL and the first STANDARD and DAYLIGHT part), and what else the
// VTIMEZONE read holds, written back with them.
class ICalTimeZone {
 public:
  void Clear();
  // Whether a member text is set (the kept lines alone write nothing).
  bool HasData() const;
  // BEGIN:VTIMEZONE, TZID, LAST-MODIFIED, TZURL, OtherLines, the parts in
  // the order read (the first STANDARD and DAYLIGHT from the members, with
  // their kept lines), a STANDARD or DAYLIGHT part of the members that none
  // was read for, END:VTIMEZONE; a part with no text and no kept line is
  // left out; nothing without data. 0 or 200.
  int Write(ByteString& out) const;
  // Fills the time zone from "/VCALENDAR/VTIMEZONE"; without one it keeps
  // its values.
  int ReadFromXml(XmlDomReader& reader);

  ByteString Id, LastModified, Url;
  ByteString StdStart, StdRule, StdOffsetFrom, StdOffsetTo, StdName;
  ByteString DstStart, DstRule, DstOffsetFrom, DstOffsetTo, DstName;
  ByteString ReceivedText;
  // The VTIMEZONE's content lines that no member holds (X-LIC-LOCATION).
  ByteString OtherLines;
  // The parts read (STANDARD, DAYLIGHT), in order, each as its content
  // lines; the items StdPart and DstPart (-1: none read) are the parts the
  // members hold and keep only the lines the members do not (RDATE,
  // COMMENT, a second TZNAME).
  PackedStringList Parts;
  int32_t StdPart = -1;
  int32_t DstPart = -1;
  // The parameters read with the lines the members hold (TZID;X-...,
  // TZNAME;LANGUAGE=en), by name ("STANDARD/TZNAME" for a part's):
  // written with them, whatever value they have.
  CaseInsensitiveNameValueMap Params;
};

class CalendarReportFilter {
 public:
  CalendarReportFilter() { Clear(); }
  // The nine texts emptied, EventType 0, ReturnCalendarData 1.
  void Clear();
  // PropertyNames and PropertyValues from Property: cut at each ",", each
  // piece at its first "="; control bytes and bytes above 0x7F after a
  // comma are skipped. 0 or 200.
  int Parse();

  ByteString AlarmStart, AlarmEnd, RecurStart, RecurEnd, StartDate, EndDate, Property, UID, CustomFilter;
  int32_t EventType = 0;
  int32_t ReturnCalendarData = 1;
  PackedStringList PropertyNames;
  PackedStringList PropertyValues;
};

}  // namespace velquor

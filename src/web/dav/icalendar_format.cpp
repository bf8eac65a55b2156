// The event as iCalendar text: the writer (fixed property order, TEXT
// values escaped, lines folded, the date properties with their parameters)
// and the reader (the text turned into its XML form, then read by path
// into the record, raising EventDetails and FreeBusy in report mode).
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "foundation/core/result_codes.h"
#include "foundation/strings/text_utils.h"
#include "foundation/text/date_time_format.h"
#include "web/dav/caldav_client_engine.h"

namespace velquor {

namespace {

// The end of the item that starts at p: the next comma outside double
// quotes, or the end of the text.
const char* ItemEnd(const char* p) {
  bool quoted = false;
  for (; *p != '\0'; ++p) {
    if (*p == '"') quoted = !quoted;
    if (*p == ',' && !quoted) return p;
  }
  return p;
}

// The first colon of text outside double quotes; null when none.
const char* UnquotedColon(const char* text) {
  bool quoted = false;
  for (const char* q = text; *q != '\0'; ++q) {
    if (*q == '"') quoted = !quoted;
    if (*q == ':' && !quoted) return q;
  }
  return nullptr;
}

// Whether the part before the first colon of an attendee entry is its
// parameter text: empty, or name=value items whose names are parameter
// names (no URI scheme holds "=").
bool HasAttendeeParameters(const char* entry) {
  const char* colon = UnquotedColon(entry);
  if (colon == nullptr) return false;
  for (const char* p = entry; p < colon;) {
    const char* name = p;
    while (p < colon && ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9') || *p == '-')) {
      ++p;
    }
    // A name starts with a letter, as the reader's parameter names do.
    const bool letter = (*name >= 'A' && *name <= 'Z') || (*name >= 'a' && *name <= 'z');
    if (p == name || !letter || p == colon || *p != '=') return false;
    bool quoted = false;
    while (p < colon && (quoted || *p != ';')) {
      if (*p == '"') quoted = !quoted;
      ++p;
    }
    if (p < colon) ++p;
  }
  return true;
}

// The parameters read with the attendees, found by address (any case):
// the addresses sorted once, each entry of Attendees then looked up in
// them, whatever the order or the count the host leaves.
class ReadAttendees {
 public:
  ReadAttendees(const PackedStringList& addresses, const PackedStringList& params)
      : addresses_(addresses), params_(params), count_(addresses.Count()) {
    if (count_ == 0) return;
    order_.reset(new (std::nothrow) int[count_]);
    if (order_ == nullptr) return;
    for (int i = 0; i < count_; ++i) order_[i] = i;
    std::sort(order_.get(), order_.get() + count_, [this](int a, int b) { return Less(a, b); });
  }
  // false when the index could not be made (out of memory).
  bool Ok() const { return count_ == 0 || order_ != nullptr; }
  // The parameters read for address; null when none.
  const char* Find(const char* address) const {
    if (order_ == nullptr) return nullptr;
    const int* begin = order_.get();
    const int* end = begin + count_;
    const int* at = std::lower_bound(begin, end, address, [this](int i, const char* a) {
      return CompareNoCase(addresses_.GetItem(i), a) < 0;
    });
    return at != end && CompareNoCase(addresses_.GetItem(*at), address) == 0 ? params_.GetItem(*at) : nullptr;
  }

 private:
  // By address, then in the order read (the first of an address given
  // twice is found).
  bool Less(int a, int b) const {
    const int c = CompareNoCase(addresses_.GetItem(a), addresses_.GetItem(b));
    return c != 0 ? c < 0 : a < b;
  }
  const PackedStringList& addresses_;
  const PackedStringList& params_;
  int count_;
  std::unique_ptr<int[]> order_;
};

// An attendee entry: under AttendeeFormat 1 "params:address" (see
// HasAttendeeParameters), else the bare address with the parameters read
// for it.
int AppendAttendee(ByteString& out, const char* entry, int length, bool withParameters, const ReadAttendees& read) {
  ByteString text;
  int rc = text.Assign(entry, length);
  if (rc != kOk) return rc;
  text.TrimWhitespace();
  const char* p = text.CStr();
  if (withParameters && HasAttendeeParameters(p)) {
    const char* colon = UnquotedColon(p);
    ByteString params;
    ByteString address(colon + 1);
    rc = params.Assign(p, static_cast<int>(colon - p));
    if (rc == kOk) rc = address.TrimWhitespace();
    return rc == kOk ? AppendContentLine(out, "ATTENDEE", params.CStr(), address.CStr(), ContentValue::kRaw) : rc;
  }
  return AppendContentLine(out, "ATTENDEE", withParameters ? nullptr : read.Find(p), p, ContentValue::kRaw);
}

// One line per comma-separated value, value i with parameter text i.
int AppendMultiValueLine(ByteString& out, const char* name, const char* values, const char* params) {
  PackedStringList paramList;
  for (const char* p = params != nullptr ? params : ""; *p != '\0';) {
    const char* end = ItemEnd(p);
    if (paramList.AppendBytes(p, static_cast<int>(end - p)) != kOk) return kOutOfMemory;
    p = *end != '\0' ? end + 1 : end;
  }
  int rc = kOk;
  int i = 0;
  for (const char* p = values != nullptr ? values : ""; rc == kOk && *p != '\0'; ++i) {
    const char* end = ItemEnd(p);
    ByteString value;
    rc = value.Assign(p, static_cast<int>(end - p));
    // Blanks around the commas are not part of a date.
    if (rc == kOk) rc = value.TrimWhitespace();
    if (rc == kOk) rc = AppendContentLine(out, name, paramList.GetItem(i), value.CStr(), ContentValue::kRaw);
    p = *end != '\0' ? end + 1 : end;
  }
  return rc;
}

}  // namespace

// ---- Writer ------------------------------------------------------------------------

int CalDavClientEngine::WriteCalendarHeader(ByteString& out, bool method) {
  int rc = SetContentType("text/calendar");
  if (rc == kOk) rc = out.AppendText("BEGIN:VCALENDAR\r\n");
  if (rc == kOk) rc = AppendContentLine(out, "PRODID", nullptr, ProductId.CStr(), ContentValue::kText);
  if (rc == kOk) rc = AppendContentLine(out, "VERSION", nullptr, Version.CStr(), ContentValue::kRaw);
  if (rc == kOk && method) rc = out.AppendText("METHOD:REQUEST\r\n");
  if (rc == kOk) rc = out.AppendString(CalendarLines);
  if (rc == kOk) rc = TimeZone.Write(out);
  if (rc == kOk) rc = out.AppendString(CalendarComponents);
  return SetOutOfMemoryText(rc);
}

int CalDavClientEngine::AppendEventLines(ByteString& out) {
  constexpr ContentValue kText = ContentValue::kText;
  constexpr ContentValue kRaw = ContentValue::kRaw;
  ByteString stamp;
  int rc = Timestamp.IsEmpty() ? DateTimeFormat::FormatDaysFromNow(0, stamp, "yyyyMMdd'T'HHmmss'Z'")
                               : stamp.CopyFrom(Timestamp);
  ByteString priority;
  ByteString sequence;
  if (rc == kOk) rc = priority.Format("%d", Priority);
  if (rc == kOk) rc = sequence.Format("%d", Sequence);
  if (rc != kOk) return rc;
  struct Line {
    const char* name;
    const ByteString* value;
    const ByteString* params;
    ContentValue kind;
  };
  const Line before[] = {
      {"UID", &UID, nullptr, kText},
      {"DTSTAMP", &stamp, nullptr, kRaw},
      {"DTSTART", &StartDate, &StartDateAttrs, kRaw},
  };
  const Line after[] = {
      {"CATEGORIES", &Categories, nullptr, kRaw},
      {"CLASS", &Classification, nullptr, kText},
      {"COMPLETED", &Completed, nullptr, kRaw},
      {"CREATED", &Created, nullptr, kRaw},
      {"DESCRIPTION", &Description, nullptr, kText},
      {"DURATION", &Duration, nullptr, kRaw},
      {"DUE", &DueDate, &DueDateAttrs, kRaw},
      {"DTEND", &EndDate, &EndDateAttrs, kRaw},
      {"LAST-MODIFIED", &LastModified, nullptr, kRaw},
      {"LOCATION", &Location, nullptr, kText},
      {"ORGANIZER", &Organizer, nullptr, kRaw},
      {"PRIORITY", &priority, nullptr, kRaw},
      {"RDATE", &RecurrenceDates, nullptr, kRaw},
  };
  const Line last[] = {
      {"EXRULE", &RecurrenceExceptionRule, nullptr, kRaw},
      {"RECURRENCE-ID", &RecurrenceId, &RecurrenceIdAttrs, kRaw},
      {"RRULE", &RecurrenceRule, nullptr, kRaw},
      {"SEQUENCE", &sequence, nullptr, kRaw},
      {"STATUS", &Status, nullptr, kText},
      {"SUMMARY", &Summary, nullptr, kText},
      {"TRANSP", &Transparency, nullptr, kText},
      {"URL", &EventUrl, nullptr, kRaw},
      {"RELATED-TO", &RelatedTo, nullptr, kText},
  };
  // A property without a parameter member of its own has the parameters
  // read with it.
  auto lines = [&](const Line* list, int n) {
    int r = kOk;
    for (int i = 0; r == kOk && i < n; ++i) {
      const char* params = list[i].params != nullptr ? list[i].params->CStr() : PropertyParams.GetValue(list[i].name);
      r = AppendContentLine(out, list[i].name, params, list[i].value->CStr(), list[i].kind);
    }
    return r;
  };
  rc = lines(before, 3);
  const ReadAttendees read(AttendeeAddresses, AttendeeParams);
  if (!read.Ok()) rc = kOutOfMemory;
  for (const char* p = Attendees.CStr(); rc == kOk && *p != '\0';) {
    const char* end = ItemEnd(p);
    if (end > p) rc = AppendAttendee(out, p, static_cast<int>(end - p), AttendeeFormat == 1, read);
    p = *end != '\0' ? end + 1 : end;
  }
  if (rc == kOk) rc = lines(after, static_cast<int>(sizeof after / sizeof after[0]));
  if (rc == kOk) {
    rc = AppendMultiValueLine(out, "EXDATE", RecurrenceExceptionDates.CStr(), RecurrenceExceptionDatesAttrs.CStr());
  }
  if (rc == kOk) rc = lines(last, static_cast<int>(sizeof last / sizeof last[0]));
  return rc;
}

int CalDavClientEngine::WriteEvent(ByteString& out) {
  if (EventType == kFreeBusy) return SetError(kCalDavBadValue, "You cannot Put VFREEBUSY events.");
  const char* component = EventType == kTodo ? "VTODO" : EventType == kJournal ? "VJOURNAL" : "VEVENT";
  int rc = out.AppendFormat("BEGIN:%s\r\n", component);
  if (rc == kOk) rc = AppendEventLines(out);
  if (rc != kOk) return SetOutOfMemoryText(rc);
  for (int i = 0; i < Alarms.Count(); ++i) {
    const ICalAlarm* alarm = Alarms.Peek(i);
    if (alarm == nullptr) continue;  // never touched: an empty alarm, skipped
    rc = alarm->Write(out);
    if (rc != kOk) return rc == kOutOfMemory ? SetOutOfMemoryText(rc) : SetCodeText(rc);
  }
  for (int i = 0; rc == kOk && i < CustomPropertyName.Count(); ++i) {
    rc = AppendContentLine(out, CustomPropertyName.GetItem(i), CustomPropertyAttribute.GetItem(i),
                           CustomPropertyValue.GetItem(i), ContentValue::kRaw);
  }
  if (rc == kOk) rc = out.AppendString(ValuelessLines);
  if (rc == kOk) rc = out.AppendFormat("END:%s\r\n", component);
  return SetOutOfMemoryText(rc);
}

int CalDavClientEngine::WriteCalendar(ByteString& out, bool method) {
  int rc = WriteCalendarHeader(out, method);
  if (rc == kOk) rc = WriteEvent(out);
  if (rc == kOk) rc = SetOutOfMemoryText(WriteCalendarEnd(out));
  return rc;
}

int CalDavClientEngine::ExportICS(const char*& text) {
  text = "";
  if (RawCalendar.IsEmpty()) {
    CalendarData.Clear();
    const int rc = WriteCalendar(CalendarData, true);
    if (rc != kOk) return rc;
    text = CalendarData.CStr();
    return kOk;
  }
  const char* begin = std::strstr(RawCalendar.CStr(), "BEGIN:VCALENDAR");
  if (begin == nullptr) {
    return SetError(kCalDavExportNoBegin, "Unable to export this calendar. Missing BEGIN:VCALENDAR.");
  }
  if (std::strstr(RawCalendar.CStr(), "METHOD:") == nullptr) {
    // After the BEGIN line, whatever line break it ends with.
    const char* lineEnd = begin + std::strlen("BEGIN:VCALENDAR");
    while (*lineEnd == '\r' || *lineEnd == '\n') ++lineEnd;
    ByteString with;
    int rc = with.Assign(RawCalendar.CStr(), static_cast<int>(lineEnd - RawCalendar.CStr()));
    if (rc == kOk && lineEnd == begin + std::strlen("BEGIN:VCALENDAR")) rc = with.AppendText("\r\n");
    if (rc == kOk) rc = with.AppendText("METHOD:REQUEST\r\n");
    if (rc == kOk) rc = with.AppendText(lineEnd);
    if (rc == kOk) rc = CalendarData.CopyFrom(with);
    if (rc != kOk) return SetOutOfMemoryText(rc);
    text = CalendarData.CStr();
    return kOk;
  }
  text = RawCalendar.CStr();
  return kOk;
}

// ---- Reader ------------------------------------------------------------------------

int CalDavClientEngine::ParseCalendar(const char* text, int length, bool report, const char* url,
                                      bool fromAnswer) {
  ByteString xml;
  ContentXmlOptions options;
  options.bareParameterIsType = false;
  int rc = ContentTextToXml(text, length, xml, options);
  if (rc != kOk) return SetOutOfMemoryText(rc);
  if (DebugTrace != 0) FireTransfer(2, 0, 0, xml.CStr(), xml.Length());
  XmlDomReader reader;
  rc = DavXmlPath::Load(reader, xml.CStr(), xml.Length());
  if (rc != kOk) return SetError(rc, reader.lastErrorText.CStr());
  rc = TimeZone.ReadFromXml(reader);
  if (rc == kOk) rc = ReadCalendarLines(reader);
  if (rc == kOk) rc = ServerProductId.Assign(DavXmlPath::GetText(reader, "/VCALENDAR/PRODID"));
  if (rc == kOk) rc = ServerVersion.Assign(DavXmlPath::GetText(reader, "/VCALENDAR/VERSION"));
  if (rc != kOk) return SetOutOfMemoryText(rc);
  static const char* const kComponents[] = {"VEVENT", "VTODO", "VJOURNAL", "VFREEBUSY"};
  if (!report) {
    EventType = kEvent;
    for (const char* name : kComponents) {
      ByteString path("/VCALENDAR/");
      if (path.AppendText(name) != kOk) return SetOutOfMemoryText(kOutOfMemory);
      if (DavXmlPath::Select(reader, path.CStr())) return ReadEventXml(reader, path.CStr());
    }
    return kOk;
  }
  ByteString keptUrl;
  ByteString keptEtag;
  rc = keptUrl.CopyFrom(EventUrl);
  if (rc == kOk) rc = keptEtag.CopyFrom(ETag);
  // A report element's ETag is its getetag; a GET's is the answer's header.
  // A text the host imports has none: the last answer's header belongs to
  // another object (an update with it as If-Match would be refused).
  if (rc == kOk && keptEtag.IsEmpty() && fromAnswer) rc = ReadETagHeader();
  ByteString status;
  if (rc == kOk) rc = status.Assign(!ResponseStatus.IsEmpty() ? ResponseStatus.CStr() : StatusLine.CStr());
  ByteString fallback;
  if (rc == kOk) rc = fallback.Assign(!keptUrl.IsEmpty() ? keptUrl.CStr() : url != nullptr ? url : URL.CStr());
  if (rc != kOk) return SetOutOfMemoryText(rc);
  if (reader.SetXPath("/VCALENDAR") != kOk) return SetError(reader.lastErrorCode, reader.lastErrorText.CStr());
  XmlCompactDom& dom = reader.parser.Document();
  // The components one after the other, each found from the one before.
  // The record holds the last; each one before it is kept as read, so that
  // an update of the object writes back every component it holds (the
  // occurrences of a recurring event edited apart, RFC 4791 section 4.1).
  bool more = reader.ChildCount() > 0 && dom.MoveToChild(1, true) == kOk;
  bool held = false;
  uint32_t last = 0;
  while (more) {
    const uint32_t child = dom.Current();
    const char* name = dom.GetLocalName();
    bool component = false;
    for (const char* c : kComponents) component = component || CompareNoCase(name, c) == 0;
    if (component) {
      // The one held until now is kept as read.
      rc = held ? AppendElementLines(CalendarComponents, reader, last) : kOk;
      held = true;
      last = child;
      dom.SetCurrent(child);
      ByteString data;
      if (rc == kOk && DebugTrace != 0) {
        const char* subtree = reader.GetSubTree();
        rc = data.Assign(subtree != nullptr ? subtree : "");
      } else if (rc == kOk) {
        rc = data.CopyFrom(CalendarData);
      }
      if (rc == kOk) rc = ReadEventAt(reader, child);
      if (rc != kOk) return rc == kOutOfMemory ? SetOutOfMemoryText(rc) : rc;
      FireEventDetails(!EventUrl.IsEmpty() ? EventUrl.CStr() : fallback.CStr(), status.CStr(),
                       !ETag.IsEmpty() ? ETag.CStr() : keptEtag.CStr(), data.CStr(), Summary.CStr());
      dav_collections::PassEvents(*this);
    }
    dom.SetCurrent(child);
    more = dom.MoveToNextSibling(true) == kOk;
  }
  return kOk;
}

// One pass over the VCALENDAR's children: the event components and the
// first VTIMEZONE have their own readers, PRODID and VERSION their members,
// and METHOD is the writer's; the rest is kept as read.
int CalDavClientEngine::ReadCalendarLines(XmlDomReader& reader) {
  CalendarLines.Clear();
  CalendarComponents.Clear();
  if (!DavXmlPath::Select(reader, "/VCALENDAR")) return kOk;
  static const char* const kOwned[] = {"VEVENT", "VTODO", "VJOURNAL", "VFREEBUSY", "PRODID", "VERSION", "METHOD"};
  XmlCompactDom& dom = reader.parser.Document();
  bool zone = false;
  int rc = kOk;
  bool more = dom.GetChildCount() > 0 && dom.MoveToChild(1, true) == kOk;
  while (rc == kOk && more) {
    const uint32_t at = dom.Current();
    const char* name = dom.GetLocalName();
    bool owned = !zone && std::strcmp(name, "VTIMEZONE") == 0;
    zone = zone || owned;
    for (const char* o : kOwned) owned = owned || std::strcmp(name, o) == 0;
    if (!owned) rc = AppendElementLines(dom.GetChildCount() > 0 ? CalendarComponents : CalendarLines, reader, at);
    dom.SetCurrent(at);
    more = dom.MoveToNextSibling(true) == kOk;
  }
  return rc;
}

int CalDavClientEngine::AddReadProperty(XmlDomReader& reader) {
  XmlCompactDom& dom = reader.parser.Document();
  ByteString params;
  int rc = AppendParameterPairs(params, reader, true);
  if (rc == kOk) rc = CustomPropertyName.AppendText(dom.GetLocalName());
  if (rc == kOk) rc = CustomPropertyValue.AppendText(dom.GetText());
  if (rc == kOk) rc = CustomPropertyAttribute.AppendText(params.CStr());
  return rc;
}

int CalDavClientEngine::ReadEventXml(XmlDomReader& reader, const char* path) {
  if (!DavXmlPath::Select(reader, path)) {
    SetAlarmCount(0);
    EventType = kEvent;
    return SetError(reader.lastErrorCode, "No calendar component at the path.");
  }
  return ReadEventAt(reader, reader.parser.Document().Current());
}

// One pass over the component's children: each property fills its field
// the first time it comes, the lists take every occurrence; a field whose
// property is absent is empty afterwards. What the record holds no field
// for (an X- property, a property of another name, a property given again
// such as a second RDATE) becomes a custom property with its parameters,
// written back with the event.
int CalDavClientEngine::ReadEventAt(XmlDomReader& reader, uint32_t component) {
  SetAlarmCount(0);
  CustomPropertyName.Clear();
  CustomPropertyValue.Clear();
  CustomPropertyAttribute.Clear();
  ValuelessLines.Clear();
  Attendees.Clear();
  AttendeeAddresses.Clear();
  AttendeeParams.Clear();
  RecurrenceExceptionDates.Clear();
  RecurrenceExceptionDatesAttrs.Clear();
  XmlCompactDom& dom = reader.parser.Document();
  dom.SetCurrent(component);
  const char* componentName = dom.GetLocalName();
  EventType = CompareNoCase(componentName, "VTODO") == 0      ? kTodo
              : CompareNoCase(componentName, "VJOURNAL") == 0  ? kJournal
              : CompareNoCase(componentName, "VFREEBUSY") == 0 ? kFreeBusy
                                                              : kEvent;
  struct Field {
    const char* name;
    ByteString CalDavClientEngine::*field;
    bool unescape;
    // The field of the property's parameters, for the date properties.
    ByteString CalDavClientEngine::*params;
  };
  static const Field kFields[] = {
      {"CATEGORIES", &CalDavClientEngine::Categories, false, nullptr},
      {"CLASS", &CalDavClientEngine::Classification, true, nullptr},
      {"COMPLETED", &CalDavClientEngine::Completed, false, nullptr},
      {"CREATED", &CalDavClientEngine::Created, false, nullptr},
      {"DESCRIPTION", &CalDavClientEngine::Description, true, nullptr},
      {"DURATION", &CalDavClientEngine::Duration, false, nullptr},
      {"DUE", &CalDavClientEngine::DueDate, false, &CalDavClientEngine::DueDateAttrs},
      {"DTEND", &CalDavClientEngine::EndDate, false, &CalDavClientEngine::EndDateAttrs},
      {"LAST-MODIFIED", &CalDavClientEngine::LastModified, false, nullptr},
      {"LOCATION", &CalDavClientEngine::Location, true, nullptr},
      {"ORGANIZER", &CalDavClientEngine::Organizer, false, nullptr},
      {"RDATE", &CalDavClientEngine::RecurrenceDates, false, nullptr},
      {"EXRULE", &CalDavClientEngine::RecurrenceExceptionRule, false, nullptr},
      {"RECURRENCE-ID", &CalDavClientEngine::RecurrenceId, false, &CalDavClientEngine::RecurrenceIdAttrs},
      {"RRULE", &CalDavClientEngine::RecurrenceRule, false, nullptr},
      {"DTSTART", &CalDavClientEngine::StartDate, false, &CalDavClientEngine::StartDateAttrs},
      {"STATUS", &CalDavClientEngine::Status, true, nullptr},
      {"SUMMARY", &CalDavClientEngine::Summary, true, nullptr},
      {"DTSTAMP", &CalDavClientEngine::Timestamp, false, nullptr},
      {"TRANSP", &CalDavClientEngine::Transparency, true, nullptr},
      {"UID", &CalDavClientEngine::UID, true, nullptr},
      {"URL", &CalDavClientEngine::EventUrl, false, nullptr},
      {"RELATED-TO", &CalDavClientEngine::RelatedTo, true, nullptr},
  };
  constexpr int kFieldCount = static_cast<int>(sizeof kFields / sizeof kFields[0]);
  bool seen[kFieldCount] = {};
  for (const Field& f : kFields) {
    (this->*f.field).Clear();
    if (f.params != nullptr) (this->*f.params).Clear();
  }
  PropertyParams.Clear();
  bool prioritySeen = false;
  bool sequenceSeen = false;
  Priority = 0;
  Sequence = 0;
  int rc = kOk;
  int exdates = 0;
  bool more = dom.GetChildCount() > 0 && dom.MoveToChild(1, true) == kOk;
  while (rc == kOk && more) {
    const uint32_t at = dom.Current();
    const char* name = dom.GetLocalName();
    // A line with no value fills no field (the field stays empty, and is
    // written as nothing); one of another name is kept as it came.
    const bool empty = *dom.GetText() == '\0' && dom.GetChildCount() == 0;
    bool matched = false;
    bool again = false;
    for (int i = 0; i < kFieldCount && !matched; ++i) {
      const Field& f = kFields[i];
      if (std::strcmp(name, f.name) != 0) continue;
      matched = true;
      if (empty) break;
      again = seen[i];
      if (again) break;
      seen[i] = true;
      ByteString& field = this->*f.field;
      rc = f.unescape ? AppendUnescapedText(field, dom.GetText()) : field.Assign(dom.GetText());
      if (rc == kOk && f.params != nullptr) {
        rc = AppendParameterPairs(this->*f.params, reader, true);
      } else if (rc == kOk) {
        rc = KeepParameters(PropertyParams, reader, f.name);
      }
    }
    if (again) {
      rc = AddReadProperty(reader);
    } else if (matched) {
      // done
    } else if (std::strcmp(name, "PRIORITY") == 0 || std::strcmp(name, "SEQUENCE") == 0) {
      const bool priority = name[0] == 'P';
      bool& seenOnce = priority ? prioritySeen : sequenceSeen;
      if (seenOnce) {
        rc = AddReadProperty(reader);
      } else {
        (priority ? Priority : Sequence) = ParseInt32(dom.GetText());
        rc = KeepParameters(PropertyParams, reader, priority ? "PRIORITY" : "SEQUENCE");
      }
      seenOnce = true;
    } else if (std::strcmp(name, "VALARM") == 0) {
      ICalAlarm alarm;
      rc = alarm.ReadAt(reader, at);
      if (rc == kOk) rc = Alarms.AppendCopy(alarm);
    } else if (std::strcmp(name, "FREEBUSY") == 0) {
      const char* type = reader.FindAttribute("FBTYPE");
      ByteString range(dom.GetText());
      ByteString busyType(type != nullptr ? type : "");
      rc = FreeBusyList.AppendText(range.CStr());
      if (rc == kOk) rc = FreeBusyList.AppendText(busyType.CStr());
      if (rc == kOk) {
        FireFreeBusy(busyType.CStr(), range.CStr());
        dav_collections::PassEvents(*this);
      }
    } else if (std::strcmp(name, "ATTENDEE") == 0) {
      if (!Attendees.IsEmpty()) rc = Attendees.AppendChar(',');
      if (rc == kOk && AttendeeFormat == 1 && (dom.GetAttributeCount() > 0 || HasAttendeeParameters(dom.GetText()))) {
        // An address that could be read as parameters gets an empty
        // parameter text in front.
        rc = AppendParameterPairs(Attendees, reader, true);
        if (rc == kOk) rc = Attendees.AppendChar(':');
      } else if (rc == kOk && dom.GetAttributeCount() > 0) {
        // Bare addresses: their parameters are kept beside them.
        ByteString address(dom.GetText());
        ByteString params;
        rc = address.TrimWhitespace();
        if (rc == kOk) rc = AppendParameterPairs(params, reader, true);
        if (rc == kOk) rc = AttendeeAddresses.AppendText(address.CStr());
        if (rc == kOk) rc = AttendeeParams.AppendText(params.CStr());
      }
      if (rc == kOk) rc = Attendees.AppendText(dom.GetText());
    } else if (std::strcmp(name, "EXDATE") == 0) {
      // Each date of the line keeps the line's parameters, by position.
      ByteString params;
      const char* dates = dom.GetText();
      rc = AppendParameterPairs(params, reader, true);
      int count = 0;
      for (const char* p = dates; *p != '\0';) {
        const char* end = ItemEnd(p);
        ++count;
        p = *end != '\0' ? end + 1 : end;
      }
      if (rc == kOk && !RecurrenceExceptionDates.IsEmpty()) rc = RecurrenceExceptionDates.AppendChar(',');
      if (rc == kOk) rc = RecurrenceExceptionDates.AppendText(dates);
      for (int k = 0; rc == kOk && k < count; ++k) {
        if (exdates++ > 0) rc = RecurrenceExceptionDatesAttrs.AppendChar(',');
        if (rc == kOk) rc = RecurrenceExceptionDatesAttrs.AppendString(params);
      }
    } else if (dom.GetChildCount() == 0 && !IsStructureName(name)) {
      // A nested component other than VALARM is no line of this one, nor
      // is a BEGIN or END line that had parameters. A line without a value
      // (X-EMPTY:), which a custom property would leave out, is kept as
      // read.
      rc = empty ? AppendElementLines(ValuelessLines, reader, at) : AddReadProperty(reader);
    }
    dom.SetCurrent(at);
    more = dom.MoveToNextSibling(true) == kOk;
  }
  // Dates without parameters need no list of them.
  if (rc == kOk && std::strspn(RecurrenceExceptionDatesAttrs.CStr(), ",") ==
                       static_cast<size_t>(RecurrenceExceptionDatesAttrs.Length())) {
    RecurrenceExceptionDatesAttrs.Clear();
  }
  return SetOutOfMemoryText(rc);
}

}  // namespace velquor

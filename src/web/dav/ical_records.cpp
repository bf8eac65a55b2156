#include "web/dav/ical_records.h"

#include <cstring>

#include "foundation/containers/owned_element.h"
#include "foundation/core/result_codes.h"
#include "foundation/strings/text_utils.h"
#include "web/dav/dav_collections.h"
#include "web/dav/dav_content_lines.h"

namespace velquor {

namespace {

int Line(ByteString& out, const char* name, const ByteString& value, ContentValue kind) {
  return AppendContentLine(out, name, nullptr, value.CStr(), kind);
}

// The FMTTYPE attribute of the current element, any case; "" when absent.
const char* FormatType(XmlDomReader& reader) {
  const char* value = reader.FindAttribute("FMTTYPE");
  return value != nullptr ? value : "";
}

}  // namespace

// ---- ICalAlarm -----------------------------------------------------------------------

void ICalAlarm::Clear() {
  ByteString* texts[] = {&Attachment, &AttachmentType, &Message, &Recipient, &Duration, &Subject, &Trigger, &OtherLines};
  for (ByteString* text : texts) text->Clear();
  Action = kNone;
  Repeat = 0;
}

int ICalAlarm::CopyFrom(const ICalAlarm& other) {
  const ByteString* from[] = {&other.Attachment, &other.AttachmentType, &other.Message, &other.Recipient,
                              &other.Duration,   &other.Subject,        &other.Trigger, &other.OtherLines};
  ByteString* to[] = {&Attachment, &AttachmentType, &Message, &Recipient, &Duration, &Subject, &Trigger, &OtherLines};
  for (int i = 0; i < 8; ++i) {
    if (to[i]->CopyFrom(*from[i]) != kOk) return kOutOfMemory;
  }
  Repeat = other.Repeat;
  Action = other.Action >= 0 && other.Action < 4 ? other.Action : kNone;
  return kOk;
}

ICalAlarm* ICalAlarm::Clone() const { return CloneByCopy(*this); }

int ICalAlarm::Write(ByteString& out) const {
  if (Action == kNone) return kOk;
  if (Trigger.IsEmpty()) return kCalDavNoTrigger;
  if ((!Duration.IsEmpty() && Repeat == 0) || (Duration.IsEmpty() && Repeat > 0)) return kCalDavRepeatMismatch;
  ByteString attachParams;
  int rc = kOk;
  ByteString type(AttachmentType.CStr());
  type.TrimWhitespace();
  if (!type.IsEmpty()) rc = attachParams.Format("FMTTYPE=%s", type.CStr());
  ByteString repeat;
  if (rc == kOk) rc = repeat.Format("%d", Repeat);
  if (rc == kOk) rc = out.AppendText("BEGIN:VALARM\r\n");
  if (rc == kOk) rc = Line(out, "TRIGGER", Trigger, ContentValue::kRaw);
  if (rc == kOk) rc = Line(out, "DURATION", Duration, ContentValue::kRaw);
  if (rc == kOk) rc = Line(out, "REPEAT", repeat, ContentValue::kRaw);
  if (rc != kOk) return rc;
  switch (Action) {
    case kAudio:
      rc = out.AppendText("ACTION:AUDIO\r\n");
      if (rc == kOk) rc = AppendContentLine(out, "ATTACH", attachParams.CStr(), Attachment.CStr(), ContentValue::kRaw);
      break;
    case kDisplay:
      rc = out.AppendText("ACTION:DISPLAY\r\n");
      if (rc == kOk) rc = Line(out, "DESCRIPTION", Message, ContentValue::kText);
      break;
    case kEmail:
      rc = out.AppendText("ACTION:EMAIL\r\n");
      if (rc == kOk) rc = Line(out, "SUMMARY", Subject, ContentValue::kText);
      if (rc == kOk) rc = Line(out, "DESCRIPTION", Message, ContentValue::kText);
      if (rc == kOk) rc = Line(out, "ATTENDEE", Recipient, ContentValue::kRaw);
      if (rc == kOk) rc = AppendContentLine(out, "ATTACH", attachParams.CStr(), Attachment.CStr(), ContentValue::kRaw);
      break;
    default: return kCalDavBadValue;
  }
  if (rc == kOk) rc = out.AppendString(OtherLines);
  return rc == kOk ? out.AppendText("END:VALARM\r\n") : rc;
}

int ICalAlarm::ReadFromXml(XmlDomReader& reader, const char* path) {
  if (DavXmlPath::Select(reader, path)) return ReadAt(reader, reader.parser.Document().Current());
  Clear();
  return kOk;
}

// One pass over the VALARM's children; the first of repeated properties counts.
int ICalAlarm::ReadAt(XmlDomReader& reader, uint32_t element) {
  Clear();
  struct Field {
    const char* name;
    ByteString ICalAlarm::*field;
    bool unescape;
  };
  static const Field kFields[] = {
      {"DURATION", &ICalAlarm::Duration, false}, {"DESCRIPTION", &ICalAlarm::Message, true},
      {"ATTENDEE", &ICalAlarm::Recipient, false}, {"SUMMARY", &ICalAlarm::Subject, true},
      {"TRIGGER", &ICalAlarm::Trigger, false},    {"ATTACH", &ICalAlarm::Attachment, false},
  };
  constexpr int kFieldCount = static_cast<int>(sizeof kFields / sizeof kFields[0]);
  bool seen[kFieldCount + 2] = {};  // the fields, then ACTION and REPEAT
  XmlCompactDom& dom = reader.parser.Document();
  dom.SetCurrent(element);
  int rc = kOk;
  bool more = dom.GetChildCount() > 0 && dom.MoveToChild(1, true) == kOk;
  while (rc == kOk && more) {
    const uint32_t at = dom.Current();
    const char* name = dom.GetLocalName();
    const char* value = dom.GetText();
    // The field the name fills, the first time it comes: kFieldCount is
    // ACTION, kFieldCount + 1 REPEAT; -1 another name.
    int field = -1;
    for (int i = 0; i < kFieldCount && field < 0; ++i) field = std::strcmp(name, kFields[i].name) == 0 ? i : -1;
    if (field < 0 && std::strcmp(name, "ACTION") == 0) field = kFieldCount;
    if (field < 0 && std::strcmp(name, "REPEAT") == 0) field = kFieldCount + 1;
    if (field < 0 || seen[field]) {
      // Held as read: the name, its parameters, the value.
      ByteString params;
      rc = AppendParameterPairs(params, reader, true);
      if (rc == kOk && dom.GetChildCount() == 0 && !IsStructureName(name)) {
        rc = AppendContentLine(OtherLines, name, params.CStr(), value, ContentValue::kRaw);
      }
    } else if (field == kFieldCount) {
      Action = std::strcmp(value, "AUDIO") == 0     ? kAudio
               : std::strcmp(value, "DISPLAY") == 0 ? kDisplay
               : std::strcmp(value, "EMAIL") == 0   ? kEmail
                                                    : kNone;
    } else if (field == kFieldCount + 1) {
      Repeat = ParseInt32(value);
    } else {
      ByteString& text = this->*kFields[field].field;
      rc = kFields[field].unescape ? AppendUnescapedText(text, value) : text.Assign(value);
      if (rc == kOk && kFields[field].field == &ICalAlarm::Attachment) rc = AttachmentType.Assign(FormatType(reader));
    }
    if (field >= 0) seen[field] = true;
    dom.SetCurrent(at);
    more = dom.MoveToNextSibling(true) == kOk;
  }
  return rc;
}

// ---- ICalTimeZone ----------------------------------------------------------------------

void ICalTimeZone::Clear() {
  ByteString* texts[] = {&Id,       &LastModified, &Url,           &StdStart,    &StdRule,
                         &StdOffsetFrom, &StdOffsetTo, &StdName, &DstStart,    &DstRule,
                         &DstOffsetFrom, &DstOffsetTo, &DstName, &ReceivedText};
  for (ByteString* text : texts) text->Clear();
}

bool ICalTimeZone::HasData() const {
  const ByteString* texts[] = {&Id,           &LastModified,  &Url,         &StdStart, &StdRule,
                               &StdOffsetFrom, &StdOffsetTo, &StdName, &DstStart, &DstRule,
                               &DstOffsetFrom, &DstOffsetTo, &DstName};
  for (const ByteString* text : texts) {
    if (!text->IsEmpty()) return true;
  }
  return false;
}

int ICalTimeZone::Write(ByteString& out) const {
  if (!HasData()) return kOk;
  int rc = out.AppendText("BEGIN:VTIMEZONE\r\n");
  if (rc == kOk) rc = Line(out, "TZID", Id, ContentValue::kRaw);
  if (rc == kOk) rc = Line(out, "LAST-MODIFIED", LastModified, ContentValue::kRaw);
  if (rc == kOk) rc = Line(out, "TZURL", Url, ContentValue::kRaw);
  auto block = [&](const char* name, const ByteString& start, const ByteString& rule, const ByteString& from,
                   const ByteString& to, const ByteString& tzName) -> int {
    if (start.IsEmpty() && rule.IsEmpty() && from.IsEmpty() && to.IsEmpty() && tzName.IsEmpty()) return kOk;
    int r = out.AppendFormat("BEGIN:%s\r\n", name);
    if (r == kOk) r = Line(out, "DTSTART", start, ContentValue::kRaw);
    if (r == kOk) r = Line(out, "RRULE", rule, ContentValue::kRaw);
    if (r == kOk) r = Line(out, "TZOFFSETFROM", from, ContentValue::kRaw);
    if (r == kOk) r = Line(out, "TZOFFSETTO", to, ContentValue::kRaw);
    if (r == kOk) r = Line(out, "TZNAME", tzName, ContentValue::kText);
    return r == kOk ? out.AppendFormat("END:%s\r\n", name) : r;
  };
  if (rc == kOk) rc = block("STANDARD", StdStart, StdRule, StdOffsetFrom, StdOffsetTo, StdName);
  if (rc == kOk) rc = block("DAYLIGHT", DstStart, DstRule, DstOffsetFrom, DstOffsetTo, DstName);
  return rc == kOk ? out.AppendText("END:VTIMEZONE\r\n") : rc;
}

int ICalTimeZone::ReadFromXml(XmlDomReader& reader) {
  if (!DavXmlPath::Select(reader, "/VCALENDAR/VTIMEZONE")) return kOk;
  const char* subtree = reader.GetSubTree();
  int rc = ReceivedText.Assign(subtree != nullptr ? subtree : "");
  struct Field {
    ByteString ICalTimeZone::*field;
    const char* path;
    bool unescape;
  };
  static const Field kFields[] = {
      {&ICalTimeZone::Id, "/VCALENDAR/VTIMEZONE/TZID", false},
      {&ICalTimeZone::LastModified, "/VCALENDAR/VTIMEZONE/LAST-MODIFIED", false},
      {&ICalTimeZone::Url, "/VCALENDAR/VTIMEZONE/TZURL", false},
      {&ICalTimeZone::StdStart, "/VCALENDAR/VTIMEZONE/STANDARD/DTSTART", false},
      {&ICalTimeZone::StdRule, "/VCALENDAR/VTIMEZONE/STANDARD/RRULE", false},
      {&ICalTimeZone::StdOffsetFrom, "/VCALENDAR/VTIMEZONE/STANDARD/TZOFFSETFROM", false},
      {&ICalTimeZone::StdOffsetTo, "/VCALENDAR/VTIMEZONE/STANDARD/TZOFFSETTO", false},
      {&ICalTimeZone::StdName, "/VCALENDAR/VTIMEZONE/STANDARD/TZNAME", true},
      {&ICalTimeZone::DstStart, "/VCALENDAR/VTIMEZONE/DAYLIGHT/DTSTART", false},
      {&ICalTimeZone::DstRule, "/VCALENDAR/VTIMEZONE/DAYLIGHT/RRULE", false},
      {&ICalTimeZone::DstOffsetFrom, "/VCALENDAR/VTIMEZONE/DAYLIGHT/TZOFFSETFROM", false},
      {&ICalTimeZone::DstOffsetTo, "/VCALENDAR/VTIMEZONE/DAYLIGHT/TZOFFSETTO", false},
      {&ICalTimeZone::DstName, "/VCALENDAR/VTIMEZONE/DAYLIGHT/TZNAME", true},
  };
  for (const Field& f : kFields) {
    if (rc != kOk) break;
    ByteString& field = this->*f.field;
    field.Clear();
    rc = f.unescape ? AppendUnescapedText(field, DavXmlPath::GetText(reader, f.path))
                    : field.Assign(DavXmlPath::GetText(reader, f.path));
  }
  // An older form names the URL "URL".
  if (rc == kOk && Url.IsEmpty()) rc = Url.Assign(DavXmlPath::GetText(reader, "/VCALENDAR/VTIMEZONE/URL"));
  return rc;
}

// ---- CalendarReportFilter -------------------------------------------------------------

void CalendarReportFilter::Clear() {
  ByteString* texts[] = {&AlarmStart, &AlarmEnd, &RecurStart, &RecurEnd, &StartDate,
                         &EndDate,    &Property, &UID,        &CustomFilter};
  for (ByteString* text : texts) text->Clear();
  EventType = 0;
  ReturnCalendarData = 1;
}

int CalendarReportFilter::Parse() { return dav_collections::ParseFilterPairs(Property.CStr(), PropertyNames, PropertyValues, true); }

}  // namespace velquor

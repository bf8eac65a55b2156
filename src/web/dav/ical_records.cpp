#include "web/dav/ical_records.h"

#include <cstring>

#include "foundation/containers/owned_element.h"
#include "foundation/core/result_codes.h"
#include "foundation/strings/text_utils.h"
#include "web/dav/dav_collections.h"
#include "web/dav/dav_content_lines.h"

namespace velquor {

namespace {

// A line of a member with the parameters it was read with (params, by
// key; the line's name when key is null).
int KeptLine(const CaseInsensitiveNameValueMap& params, ByteString& out, const char* name, const ByteString& value,
             ContentValue kind, const char* key = nullptr) {
  return AppendContentLine(out, name, params.GetValue(key != nullptr ? key : name), value.CStr(), kind);
}

// The FMTTYPE attribute of the current element, any case; "" when absent.
const char* FormatType(XmlDomReader& reader) {
  const char* value = reader.FindAttribute("FMTTYPE");
  return value != nullptr ? value : "";
}

}  // namespace

// ---- ICalAlarm -----------------------------------------------------------------------

// The alarm's texts, which Clear empties and CopyFrom copies.
constexpr ByteString ICalAlarm::*kAlarmTexts[] = {
    &ICalAlarm::Attachment, &ICalAlarm::AttachmentType, &ICalAlarm::Message,    &ICalAlarm::Recipient,
    &ICalAlarm::Duration,   &ICalAlarm::Subject,        &ICalAlarm::Trigger,    &ICalAlarm::OtherLines,
    &ICalAlarm::ActionText};

void ICalAlarm::Clear() {
  for (ByteString ICalAlarm::*text : kAlarmTexts) (this->*text).Clear();
  Params.Clear();
  Action = kNone;
  Repeat = 0;
}

int ICalAlarm::CopyFrom(const ICalAlarm& other) {
  for (ByteString ICalAlarm::*text : kAlarmTexts) {
    if ((this->*text).CopyFrom(other.*text) != kOk) return kOutOfMemory;
  }
  if (Params.CopyFrom(other.Params) != kOk) return kOutOfMemory;
  Repeat = other.Repeat;
  Action = other.Action >= 0 && other.Action < 4 ? other.Action : kNone;
  return kOk;
}

ICalAlarm* ICalAlarm::Clone() const { return CloneByCopy(*this); }

int ICalAlarm::Write(ByteString& out) const {
  // An action of another name, read (NONE, X-...), is kept as it came.
  const bool other = Action == kNone && !ActionText.IsEmpty();
  if (Action == kNone && !other) return kOk;
  if (Trigger.IsEmpty()) return kCalDavNoTrigger;
  if ((!Duration.IsEmpty() && Repeat == 0) || (Duration.IsEmpty() && Repeat > 0)) return kCalDavRepeatMismatch;
  // FMTTYPE is AttachmentType's; the other parameters of ATTACH as read.
  ByteString attachParams;
  int rc = kOk;
  ByteString type(AttachmentType.CStr());
  type.TrimWhitespace();
  const char* kept = Params.GetValue("ATTACH");
  if (!type.IsEmpty()) rc = attachParams.Format(*kept != '\0' ? "FMTTYPE=%s;" : "FMTTYPE=%s", type.CStr());
  if (rc == kOk) rc = attachParams.AppendText(kept);
  ByteString repeat;
  if (rc == kOk) rc = repeat.Format("%d", Repeat);
  if (rc == kOk) rc = out.AppendText("BEGIN:VALARM\r\n");
  if (rc == kOk) rc = KeptLine(Params, out, "TRIGGER", Trigger, ContentValue::kRaw);
  if (rc == kOk) rc = KeptLine(Params, out, "DURATION", Duration, ContentValue::kRaw);
  if (rc == kOk) rc = KeptLine(Params, out, "REPEAT", repeat, ContentValue::kRaw);
  if (rc != kOk) return rc;
  static const char* const kActions[] = {"", "AUDIO", "DISPLAY", "EMAIL"};
  if (!other && (Action < kAudio || Action > kEmail)) return kCalDavBadValue;
  const ByteString action(other ? ActionText.CStr() : kActions[Action]);
  rc = KeptLine(Params, out, "ACTION", action, ContentValue::kRaw);
  // The lines each action has (RFC 5545 section 3.6.6); an action of
  // another name has all that are set.
  const bool email = Action == kEmail || other;
  if (rc == kOk && email) rc = KeptLine(Params, out, "SUMMARY", Subject, ContentValue::kText);
  if (rc == kOk && (Action == kDisplay || email)) rc = KeptLine(Params, out, "DESCRIPTION", Message, ContentValue::kText);
  if (rc == kOk && email) rc = KeptLine(Params, out, "ATTENDEE", Recipient, ContentValue::kRaw);
  if (rc == kOk && (Action == kAudio || email)) {
    rc = AppendContentLine(out, "ATTACH", attachParams.CStr(), Attachment.CStr(), ContentValue::kRaw);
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
    const bool first = field >= 0 && !seen[field];
    const bool attach = first && field < kFieldCount && kFields[field].field == &ICalAlarm::Attachment;
    if (!first) {
      // Held as read: the name, its parameters, the value.
      rc = AppendElementLines(OtherLines, reader, at);
    } else {
      // The parameters, but ATTACH's FMTTYPE, which is AttachmentType.
      rc = KeepParameters(Params, reader, name, attach ? "FMTTYPE" : nullptr);
    }
    if (rc != kOk || !first) {
      // done
    } else if (field == kFieldCount) {
      Action = std::strcmp(value, "AUDIO") == 0     ? kAudio
               : std::strcmp(value, "DISPLAY") == 0 ? kDisplay
               : std::strcmp(value, "EMAIL") == 0   ? kEmail
                                                    : kNone;
      if (Action == kNone) rc = ActionText.Assign(value);
    } else if (field == kFieldCount + 1) {
      Repeat = ParseInt32(value);
    } else {
      ByteString& text = this->*kFields[field].field;
      rc = kFields[field].unescape ? AppendUnescapedText(text, value) : text.Assign(value);
      if (rc == kOk && attach) rc = AttachmentType.Assign(FormatType(reader));
    }
    if (field >= 0) seen[field] = true;
    dom.SetCurrent(at);
    more = dom.MoveToNextSibling(true) == kOk;
  }
  return rc;
}

// ---- ICalTimeZone ----------------------------------------------------------------------

namespace {

// The five texts of a STANDARD or DAYLIGHT part, in the order they are
// written; TZNAME is TEXT.
struct ZonePart {
  const char* name;
  ByteString ICalTimeZone::*texts[5];
};
constexpr const char* kZonePartLines[5] = {"DTSTART", "RRULE", "TZOFFSETFROM", "TZOFFSETTO", "TZNAME"};
const ZonePart kStandard = {"STANDARD",
                            {&ICalTimeZone::StdStart, &ICalTimeZone::StdRule, &ICalTimeZone::StdOffsetFrom,
                             &ICalTimeZone::StdOffsetTo, &ICalTimeZone::StdName}};
const ZonePart kDaylight = {"DAYLIGHT",
                            {&ICalTimeZone::DstStart, &ICalTimeZone::DstRule, &ICalTimeZone::DstOffsetFrom,
                             &ICalTimeZone::DstOffsetTo, &ICalTimeZone::DstName}};

// The key of line i of a part's texts in the zone's Params
// ("STANDARD/TZNAME"). 0 or 200.
int PartKey(ByteString& key, const ZonePart& part, int i) { return key.Format("%s/%s", part.name, kZonePartLines[i]); }

// The part from its five texts, then the lines of it read that they do not
// hold; nothing when all of them are empty.
int WriteZonePart(const ICalTimeZone& zone, ByteString& out, const ZonePart& part, const char* kept) {
  bool any = *kept != '\0';
  for (ByteString ICalTimeZone::*text : part.texts) any = any || !(zone.*text).IsEmpty();
  if (!any) return kOk;
  int rc = out.AppendFormat("BEGIN:%s\r\n", part.name);
  for (int i = 0; rc == kOk && i < 5; ++i) {
    ByteString key;
    rc = PartKey(key, part, i);
    if (rc == kOk) {
      rc = KeptLine(zone.Params, out, kZonePartLines[i], zone.*part.texts[i],
                    i == 4 ? ContentValue::kText : ContentValue::kRaw, key.CStr());
    }
  }
  if (rc == kOk) rc = out.AppendText(kept);
  return rc == kOk ? out.AppendFormat("END:%s\r\n", part.name) : rc;
}

// The five texts of the part at the DOM offset part, the first time each
// comes; its other lines into kept.
int ReadZonePart(ICalTimeZone& zone, XmlDomReader& reader, uint32_t part, const ZonePart& texts, ByteString& kept) {
  XmlCompactDom& dom = reader.parser.Document();
  dom.SetCurrent(part);
  bool seen[5] = {};
  int rc = kOk;
  bool more = dom.GetChildCount() > 0 && dom.MoveToChild(1, true) == kOk;
  while (rc == kOk && more) {
    const uint32_t at = dom.Current();
    int field = -1;
    for (int i = 0; i < 5 && field < 0; ++i) {
      field = !seen[i] && std::strcmp(dom.GetLocalName(), kZonePartLines[i]) == 0 ? i : -1;
    }
    if (field >= 0 && dom.GetChildCount() == 0 && *dom.GetText() != '\0') {
      seen[field] = true;
      ByteString& text = zone.*texts.texts[field];
      rc = field == 4 ? AppendUnescapedText(text, dom.GetText()) : text.Assign(dom.GetText());
      ByteString key;
      if (rc == kOk) rc = PartKey(key, texts, field);
      if (rc == kOk) rc = KeepParameters(zone.Params, reader, key.CStr());
    } else {
      rc = AppendElementLines(kept, reader, at);
    }
    dom.SetCurrent(at);
    more = dom.MoveToNextSibling(true) == kOk;
  }
  return rc;
}

}  // namespace

void ICalTimeZone::Clear() {
  ByteString* texts[] = {&Id,       &LastModified, &Url,           &StdStart,    &StdRule,
                         &StdOffsetFrom, &StdOffsetTo, &StdName, &DstStart,    &DstRule,
                         &DstOffsetFrom, &DstOffsetTo, &DstName, &ReceivedText, &OtherLines};
  for (ByteString* text : texts) text->Clear();
  Parts.Clear();
  Params.Clear();
  StdPart = -1;
  DstPart = -1;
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
  if (rc == kOk) rc = KeptLine(Params, out, "TZID", Id, ContentValue::kRaw);
  if (rc == kOk) rc = KeptLine(Params, out, "LAST-MODIFIED", LastModified, ContentValue::kRaw);
  if (rc == kOk) rc = KeptLine(Params, out, "TZURL", Url, ContentValue::kRaw);
  if (rc == kOk) rc = out.AppendString(OtherLines);
  // The parts in the order read, the first STANDARD and DAYLIGHT from the
  // members; a part the members have and none was read for comes last.
  for (int i = 0; rc == kOk && i < Parts.Count(); ++i) {
    if (i == StdPart || i == DstPart) {
      rc = WriteZonePart(*this, out, i == StdPart ? kStandard : kDaylight, Parts.GetItem(i));
    } else {
      rc = out.AppendBytes(Parts.GetItem(i), Parts.GetItemLength(i));
    }
  }
  if (rc == kOk && StdPart < 0) rc = WriteZonePart(*this, out, kStandard, "");
  if (rc == kOk && DstPart < 0) rc = WriteZonePart(*this, out, kDaylight, "");
  return rc == kOk ? out.AppendText("END:VTIMEZONE\r\n") : rc;
}

// One pass over the VTIMEZONE: TZID, LAST-MODIFIED and TZURL (or URL, an
// older form, when there is no TZURL) the first time they come, the five
// texts of the first STANDARD and DAYLIGHT part; every other line and part
// kept as read (RFC 5545 section 3.6.5: a zone has as many parts as its
// history needs).
int ICalTimeZone::ReadFromXml(XmlDomReader& reader) {
  if (!DavXmlPath::Select(reader, "/VCALENDAR/VTIMEZONE")) return kOk;
  XmlCompactDom& dom = reader.parser.Document();
  const uint32_t zone = dom.Current();
  Clear();
  const char* subtree = reader.GetSubTree();
  int rc = ReceivedText.Assign(subtree != nullptr ? subtree : "");
  const bool tzurl = DavXmlPath::Select(reader, "/VCALENDAR/VTIMEZONE/TZURL");
  struct Field {
    const char* name;
    ByteString ICalTimeZone::*text;
  };
  const Field fields[] = {{"TZID", &ICalTimeZone::Id},
                          {"LAST-MODIFIED", &ICalTimeZone::LastModified},
                          {tzurl ? "TZURL" : "URL", &ICalTimeZone::Url}};
  bool seen[3] = {};
  dom.SetCurrent(zone);
  bool more = dom.GetChildCount() > 0 && dom.MoveToChild(1, true) == kOk;
  while (rc == kOk && more) {
    const uint32_t at = dom.Current();
    const ByteString name(dom.GetLocalName());
    int field = -1;
    for (int i = 0; i < 3 && field < 0; ++i) field = !seen[i] && std::strcmp(name.CStr(), fields[i].name) == 0 ? i : -1;
    const bool standard = StdPart < 0 && std::strcmp(name.CStr(), "STANDARD") == 0;
    const bool daylight = DstPart < 0 && std::strcmp(name.CStr(), "DAYLIGHT") == 0;
    if (field >= 0 && *dom.GetText() != '\0') {
      seen[field] = true;
      rc = (this->*fields[field].text).Assign(dom.GetText());
      // The URL of an older form is written as TZURL.
      if (rc == kOk) rc = KeepParameters(Params, reader, field == 2 ? "TZURL" : fields[field].name);
    } else if (standard || daylight) {
      ByteString kept;
      rc = ReadZonePart(*this, reader, at, standard ? kStandard : kDaylight, kept);
      (standard ? StdPart : DstPart) = Parts.Count();
      if (rc == kOk) rc = Parts.AppendText(kept.CStr());
    } else if (dom.GetChildCount() > 0) {
      ByteString part;
      rc = AppendElementLines(part, reader, at);
      if (rc == kOk) rc = Parts.AppendText(part.CStr());
    } else {
      rc = AppendElementLines(OtherLines, reader, at);
    }
    dom.SetCurrent(at);
    more = dom.MoveToNextSibling(true) == kOk;
  }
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

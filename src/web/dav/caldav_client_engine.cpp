// CalDavClientEngine: construction and resets, the namespace prefixes, the
// event setters, the calendar list and the configuration settings.
#include "web/dav/caldav_client_engine.h"

#include <cstring>

#include "foundation/core/result_codes.h"
#include "foundation/strings/text_utils.h"

namespace velquor {

// A virtual call made in a constructor reaches this class's own ResetComponent, not an override of
// a derived class.
CalDavClientEngine::CalDavClientEngine() { ResetComponent(); }

CalDavClientEngine::~CalDavClientEngine() = default;

int CalDavClientEngine::ResetComponent() {
  WebDavClientEngine::Clear();
  ClearResourceState();
  ResetEvent();
  AddNamespace("D", "DAV:");
  AddNamespace("C", kCalDavNamespace);
  ExpandRecurringEvents = 0;
  AttendeeFormat = 0;
  ReportFilter.Clear();
  BuildBuffer.Clear();
  // Version and ProductId are set here and not in ResetEventRecord, so clearing one event to build
  // the next keeps what the host chose for them.
  Version.Assign("2.0");
  ProductId.Assign(kCalDavProductId);
  return PerformAction(kHttpResetRequest);
}

// Empties what an answer filled in but keeps URL and RawCalendar, so the resource stays named and
// the text last read can still be sent.
void CalDavClientEngine::ClearResponseFields() {
  ClearValidators();
  CalendarData.Clear();
  ResponseStatus.Clear();
  ServerVersion.Clear();
  ServerProductId.Clear();
  FreeBusyList.Clear();
}

void CalDavClientEngine::ClearResourceState() {
  URL.Clear();
  ClearResponseFields();
}

void CalDavClientEngine::ResetEvent() {
  ResetEventRecord();
  ClearResourceState();
}

void CalDavClientEngine::ResetEventRecord() {
  RawCalendar.Clear();
  Alarms.Clear();
  TimeZone.Clear();
  PropertyParams.Clear();
  AttendeeAddresses.Clear();
  AttendeeParams.Clear();
  ValuelessLines.Clear();
  CalendarLines.Clear();
  CalendarComponents.Clear();
  // The event's text members that are emptied one by one. A new text member of the event has to be
  // added here, or its value would carry over into the next event. ProductId, Version and the
  // custom properties are left out, so they survive ResetEvent.
  ByteString* texts[] = {&ServerVersion,    &ServerProductId, &Attendees,    &Categories,
                         &Classification,   &Completed,       &Created,      &Description,
                         &DueDate,          &Duration,        &EndDate,      &LastModified,
                         &Location,         &Organizer,       &RecurrenceDates, &RecurrenceExceptionDates,
                         &RecurrenceExceptionDatesAttrs, &RecurrenceExceptionRule, &RecurrenceId, &RecurrenceRule,
                         &RelatedTo,        &StartDate,       &Status,       &Summary,
                         &Timestamp,        &Transparency,    &UID,          &EventUrl,
                         &StartDateAttrs,   &EndDateAttrs,    &DueDateAttrs, &RecurrenceIdAttrs};
  for (ByteString* text : texts) text->Clear();
  EventType = kEvent;
  Sequence = 0;
  Priority = 0;
}

int CalDavClientEngine::ReadETagHeader() {
  ByteString value;
  // value starts empty, so an answer without the header empties ETag instead of keeping the one of
  // an earlier answer.
  FindHeader("ETag", value);
  return ETag.CopyFrom(value);
}

int CalDavClientEngine::AddCustomProperty(const char* name, const char* value, const char* attribute) {
  RawCalendar.Clear();
  // Null is stored as an empty entry and not skipped, because the name, value and attribute of a
  // property are matched by their index in the three lists.
  int rc = CustomPropertyName.AppendText(name != nullptr ? name : "");
  if (rc == kOk) rc = CustomPropertyValue.AppendText(value != nullptr ? value : "");
  if (rc == kOk) rc = CustomPropertyAttribute.AppendText(attribute != nullptr ? attribute : "");
  return SetOutOfMemoryText(rc);
}

// ---- Prefixes ------------------------------------------------------------------------

int CalDavClientEngine::GetDavPrefix(ByteString& out) { return dav_collections::AppendPrefix(*this, out, "DAV:", "D"); }
int CalDavClientEngine::GetCalDavPrefix(ByteString& out) {
  return dav_collections::AppendPrefix(*this, out, kCalDavNamespace, "C");
}
int CalDavClientEngine::EnsureDavNamespace() { return dav_collections::EnsureNamespace(*this, "DAV:", "D"); }
int CalDavClientEngine::EnsureCalDavNamespace() {
  return dav_collections::EnsureNamespace(*this, kCalDavNamespace, "C");
}

int CalDavClientEngine::AppendNamespaceDeclarations(ByteString& out) {
  // Both namespaces are made sure of before the declarations are written, so that elements with
  // either prefix can follow in the body.
  int rc = EnsureDavNamespace();
  if (rc == kOk) rc = EnsureCalDavNamespace();
  return rc == kOk ? dav_collections::AppendDeclarations(*this, out) : rc;
}

int CalDavClientEngine::AppendXmlStartTag(ByteString& out, const char* prefix, const char* name,
                                          const char* attributes) {
  const int rc = dav_collections::AppendStartTag(out, prefix, name, attributes);
  // The tag is closed here, after the attributes, and ends its line.
  return rc == kOk ? out.AppendText(">\r\n") : rc;
}

int CalDavClientEngine::AppendXmlEndTag(ByteString& out, const char* prefix, const char* name) {
  // No colon is put between the two parts, so prefix has to bring its own: "D:" and "prop" give
  // "</D:prop>", an empty or null prefix gives "</prop>".
  return out.AppendFormat("</%s%s>\r\n", prefix != nullptr ? prefix : "", name != nullptr ? name : "");
}

// ---- Event setters ---------------------------------------------------------------------

int CalDavClientEngine::SetField(ByteString& field, const char* text) {
  // While RawCalendar holds text, that text is what gets sent; if it stayed, the new value would
  // never reach the server.
  RawCalendar.Clear();
  return field.Assign(text != nullptr ? text : "");
}

int CalDavClientEngine::SetEventType(int32_t v) {
  // Dropped before the range test, so a refused type also gives up the text last read.
  // SetAlarmAction tests first and changes nothing on a refusal.
  RawCalendar.Clear();
  if (v < kEvent || v > kFreeBusy) return SetError(kCalDavBadValue, "Invalid value for EventType.");
  EventType = v;
  return kOk;
}

int CalDavClientEngine::SetAlarmCount(int n) {
  RawCalendar.Clear();
  return Alarms.Resize(n);
}

int CalDavClientEngine::SetAlarmAction(int i, int32_t action) {
  if (action < ICalAlarm::kNone || action > ICalAlarm::kEmail) {
    // The code's own text (SetErrorText) replaces that of an earlier call.
    lastErrorText.Clear();
    return kCalDavBadValue;
  }
  ICalAlarm* alarm = Alarm(i);
  // The caller has checked i, so null can only mean that the alarm, created on first access, could
  // not be allocated. The other alarm setters read null the same way.
  if (alarm == nullptr) return SetOutOfMemoryText(kOutOfMemory);
  RawCalendar.Clear();
  alarm->Action = action;
  // The host's action replaces one of another name read.
  alarm->ActionText.Clear();
  return kOk;
}

int CalDavClientEngine::SetAlarmRepeat(int i, int32_t repeat) {
  ICalAlarm* alarm = Alarm(i);
  if (alarm == nullptr) return SetOutOfMemoryText(kOutOfMemory);
  RawCalendar.Clear();
  alarm->Repeat = repeat;
  return kOk;
}

// The member pointer lets this one method serve each text member of an alarm; SetField drops
// RawCalendar.
int CalDavClientEngine::SetAlarmText(int i, ByteString ICalAlarm::*field, const char* text) {
  ICalAlarm* alarm = Alarm(i);
  if (alarm == nullptr) return SetOutOfMemoryText(kOutOfMemory);
  return SetField(alarm->*field, text);
}

int CalDavClientEngine::SetTimeZoneText(ByteString ICalTimeZone::*field, const char* text) {
  return SetField(TimeZone.*field, text);
}

int CalDavClientEngine::SetCustomPropertyCount(int n) {
  RawCalendar.Clear();
  if (n < 0) return SetError(kDavNegativeSize, "Array size cannot be negative.");
  // The three lists are resized to the same n because an index names one property across all of
  // them, and CustomPropertyCount looks at the names alone.
  int rc = CustomPropertyName.Resize(n);
  if (rc == kOk) rc = CustomPropertyValue.Resize(n);
  if (rc == kOk) rc = CustomPropertyAttribute.Resize(n);
  return SetOutOfMemoryText(rc);
}

int CalDavClientEngine::SetCustomPropertyText(PackedStringList& list, int i, const char* text) {
  RawCalendar.Clear();
  return SetOutOfMemoryText(list.SetItemText(i, text != nullptr ? text : ""));
}

// Gives a text to the codes that come back bare from checks such as the one in SetAlarmAction.
// Other codes are returned as they are, with the last error untouched.
int CalDavClientEngine::SetCodeText(int code) {
  switch (code) {
    case kCalDavNoTrigger: return SetError(code, "An AlarmTrigger is required for each alarm.");
    case kCalDavRepeatMismatch:
      return SetError(code, "AlarmDuration and AlarmRepeat must both have a value, or both be 0.");
    case kCalDavBadValue: return SetError(code, "Invalid enumeration.");
    default: return code;
  }
}

int CalDavClientEngine::SetErrorText(int code) {
  const bool own = code == kCalDavNoTrigger || code == kCalDavRepeatMismatch || code == kCalDavBadValue;
  // A text already set is more exact and is kept: after SetEventType refuses a value, "Invalid
  // value for EventType." is not replaced by "Invalid enumeration.", although both have the same
  // code.
  if (own && lastErrorText.IsEmpty()) return SetCodeText(code);
  return WebDavClientEngine::SetErrorText(code);
}

// ---- Calendars -------------------------------------------------------------------------

int CalDavClientEngine::SetCalendarCount(int n) {
  if (n < 0) return SetError(kDavNegativeSize, "Array size cannot be negative.");
  // Exactly kMaxDavCollections entries are still allowed. Both tests come before Resize, so a
  // refused count leaves the list as it was.
  if (n > kMaxDavCollections) return SetError(kCalDavBadCalendarIndex, "Invalid CalendarIndex (out of bounds).");
  return Calendars.Resize(n);
}

int CalDavClientEngine::SetCalendarValue(int i, const char* name, const char* value) {
  CaseInsensitiveNameValueMap* entry = Calendar(i);
  // Calendar also gives null for an index outside the list, which would be reported here as lack
  // of memory; CheckCalendarIndex has to come first to get the index error.
  if (entry == nullptr) return SetOutOfMemoryText(kOutOfMemory);
  return SetOutOfMemoryText(entry->SetValue(name, value));
}

int CalDavClientEngine::SetCalendarPropertyIndex(int i, int32_t index) {
  CaseInsensitiveNameValueMap* entry = Calendar(i);
  if (entry == nullptr) return SetOutOfMemoryText(kOutOfMemory);
  entry->Index = index;
  return kOk;
}

int CalDavClientEngine::CheckCalendarIndex(int i) {
  // With an empty list every index is refused, 0 included.
  if (i < 0 || i >= Calendars.Count()) return SetError(kCalDavBadCalendarIndex, "Invalid CalendarIndex (out of bounds).");
  return kOk;
}

// ---- Events ------------------------------------------------------------------------------

int CalDavClientEngine::FireEventDetails(const char* url, const char* status, const char* etag, const char* data,
                                         const char* summary) {
  // Without a host interface the event is dropped and the call still succeeds, so reading goes on
  // the same way whether anyone listens or not.
  if (calEvents == nullptr) return 0;
  auto text = [](const char* s) { return s != nullptr ? s : ""; };
  // Passed on before each event, so that the interface has the current CodePage when the texts
  // arrive, even if it changed since the last one.
  calEvents->SetCodePage(CodePage);
  calEvents->EventDetails(text(url), text(status), text(etag), text(data), text(summary));
  return 0;
}

int CalDavClientEngine::FireFreeBusy(const char* busyType, const char* busyRange) {
  if (calEvents == nullptr) return 0;
  calEvents->SetCodePage(CodePage);
  calEvents->FreeBusy(busyType != nullptr ? busyType : "", busyRange != nullptr ? busyRange : "");
  return 0;
}

// ---- Configuration -------------------------------------------------------------------

int CalDavClientEngine::Config(ConfigSetting* setting, const char*& result) {
  const bool query = setting->isQuery;
  const char* value = setting->value.CStr();
  struct Text {
    const char* name;
    ByteString CalDavClientEngine::*field;
    bool eventField;  // a write empties RawCalendar
  };
  // A new plain text setting needs only a row here. The flag is true for fields that belong to the
  // written calendar; ServerVersion describes what a server sent, so writing it keeps RawCalendar.
  static const Text kTexts[] = {
      {"ProductId", &CalDavClientEngine::ProductId, true},
      {"Version", &CalDavClientEngine::Version, true},
      {"ServerVersion", &CalDavClientEngine::ServerVersion, false},
      {"Created", &CalDavClientEngine::Created, true},
      {"RecurrenceExceptionDatesAttrs", &CalDavClientEngine::RecurrenceExceptionDatesAttrs, true},
      {"StartDateAttrs", &CalDavClientEngine::StartDateAttrs, true},
      {"EndDateAttrs", &CalDavClientEngine::EndDateAttrs, true},
      {"DueDateAttrs", &CalDavClientEngine::DueDateAttrs, true},
      {"RecurrenceIdAttrs", &CalDavClientEngine::RecurrenceIdAttrs, true},
  };
  for (const Text& t : kTexts) {
    if (!setting->NameIs(t.name)) continue;
    ByteString& field = this->*t.field;
    if (query) return ReturnConfigValue(result, field.CStr());
    if (t.eventField) RawCalendar.Clear();
    return SetOutOfMemoryText(field.Assign(value));
  }
  // A write is accepted and ignored, so the value stays the one read from a server.
  if (setting->NameIs("ServerProductId")) return query ? ReturnConfigValue(result, ServerProductId.CStr()) : kOk;
  if (setting->NameIs("PropertyAttribute")) {
    // PropertyParams and RawCalendar are handed over together, since a change of a parameter
    // outdates the text last read just as a changed field does.
    return dav_collections::ConfigPropertyAttribute(*this, *setting, result, PropertyParams, RawCalendar);
  }
  if (setting->NameIs("ExpandRecurringEvents")) {
    // Any value other than 0 is reported as 1, whereas AttendeeFormat below is reported as the
    // number it holds.
    if (query) return ReturnConfigValue(result, ExpandRecurringEvents != 0 ? 1 : 0);
    ExpandRecurringEvents = setting->GetBoolValue();
    return kOk;
  }
  if (setting->NameIs("AttendeeFormat")) {
    if (query) return ReturnConfigValue(result, AttendeeFormat);
    AttendeeFormat = setting->GetIntValue();
    return kOk;
  }
  if (setting->NameIs("AuthScheme")) {
    if (query) return ReturnConfigValue(result, static_cast<int32_t>(AuthScheme));
    return SetAuthScheme(setting->GetIntValue());
  }
  if (setting->NameIs("Depth")) {
    if (query) return ReturnConfigValue(result, Depth);
    return SetDepth(setting->GetIntValue());
  }
  // A query lists from an empty URL, which names no server and fails.
  if (setting->NameIs("ListCalendars")) return RunHostAction([&] { return ListCalendars(query ? "" : value); });
  // The result names answer queries only; a value goes on down the chain.
  if (query && setting->NameIs("ListCalendarsResultCount")) return ReturnConfigValue(result, CalendarCount());
  if (query && (setting->NameIs("ListCalendarsResultURL") || setting->NameIs("ListCalendarsResultDisplayName"))) {
    const int i = setting->index;
    // Has to come before the lookup below, because Calendar gives null outside the list and its
    // result is used at once. The index counts from 0.
    if (i < 0 || i >= CalendarCount()) return SetError(kDavBadArgument, "Invalid index");
    return ReturnConfigValue(result, Calendar(i)->GetValue(setting->NameIs("ListCalendarsResultURL") ? "href" : "displayname"));
  }
  // The three names build one calendar over several queries. StartCalendar empties BuildBuffer and
  // writes the header, each BuildEvent appends the event as its fields stand then, and EndCalendar
  // adds the end line and returns the whole text. Start, Build, new field values, Build, End thus
  // gives one calendar with two components.
  if (setting->NameIs("StartCalendar") || setting->NameIs("BuildEvent") || setting->NameIs("EndCalendar")) {
    // Only a query does the work; a write is accepted without touching BuildBuffer.
    if (!query) return kOk;
    int rc = kOk;
    if (setting->NameIs("StartCalendar")) {
      // EndCalendar leaves the finished text in the buffer, so without this a second calendar
      // would be appended to the first.
      BuildBuffer.Clear();
      rc = WriteCalendarHeader(BuildBuffer, false);
    } else if (setting->NameIs("BuildEvent")) {
      rc = WriteEvent(BuildBuffer);
    } else {
      rc = WriteCalendarEnd(BuildBuffer);
      if (rc == kOk) return ReturnConfigValue(result, BuildBuffer.CStr());
    }
    // Only lack of memory gets its text here; other codes are returned as the writer gave them,
    // and SetErrorText can add a text to a bare one.
    if (rc != kOk) return rc == kOutOfMemory ? SetOutOfMemoryText(rc) : rc;
    // StartCalendar and BuildEvent answer with an empty text; the calendar itself comes only from
    // EndCalendar.
    return ReturnConfigValue(result, "");
  }
  return WebDavClientEngine::Config(setting, result);
}

}  // namespace velquor

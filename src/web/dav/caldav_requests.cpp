// CalDavClientEngine: the requests. Bodies are written line by line with
// the prefixes of the namespace list; answers are read by path.
#include <cstring>

#include "foundation/core/result_codes.h"
#include "web/dav/caldav_client_engine.h"
#include "xml/xml_path_value_rewriter.h"

namespace velquor {

namespace {

// Appends text as the contents of a CDATA section: a "]]>" in it closes
// the section and opens the next one between its brackets.
int AppendCdataText(ByteString& out, const char* text) {
  // An empty text skips the loop and appends nothing, which leaves the section opened by the
  // caller empty. The caller also writes the opening before this call and the closing after it.
  int rc = kOk;
  for (const char* p = text; rc == kOk && *p != '\0';) {
    const char* end = std::strstr(p, "]]>");
    if (end == nullptr) return out.AppendText(p);
    // The two brackets stay in the section being closed and the ">" begins the next one. For
    // a]]>b, end - p is 1, so three bytes go out, a]], and the next round appends >b. A reader
    // that joins the sections gets the text back unchanged.
    rc = out.AppendBytes(p, static_cast<int>(end - p) + 2);
    if (rc == kOk) rc = out.AppendText("]]><![CDATA[");
    // Moving on by two leaves p at the ">", so the same sequence cannot match again and the loop
    // gets ahead each time.
    p = end + 2;
  }
  // Reached for an empty text or after a failed append; a text with contents ends at the return
  // inside the loop.
  return rc;
}

}  // namespace

// Writes the MKCALENDAR body into out from the arguments and the engine's TimeZone, ProductId and
// Version. Each step runs only while rc is kOk, so the first failure ends the writing and is
// returned; out is then incomplete and must not be sent.
int CalDavClientEngine::BuildMkcalendarBody(ByteString& out, const char* displayName, const char* description) {
  ByteString d;
  ByteString c;
  int rc = GetDavPrefix(d);
  if (rc == kOk) rc = GetCalDavPrefix(c);
  if (rc == kOk) rc = dav_collections::BeginBody(*this, out, c.CStr(), "mkcalendar");
  // The prefixes go directly before the element name, so they have to carry their colon: "D:"
  // makes D:set. An empty prefix gives the bare name.
  if (rc == kOk) rc = out.AppendFormat("<%sset>\r\n<%sprop>\r\n", d.CStr(), d.CStr());
  // Null and empty are treated alike: the element is left out, instead of asking the server for an
  // empty name.
  if (rc == kOk && displayName != nullptr && *displayName != '\0') {
    rc = dav_collections::AppendXmlElement(out, d.CStr(), "displayname", displayName, nullptr);
  }
  if (rc == kOk && description != nullptr && *description != '\0') {
    rc = dav_collections::AppendXmlElement(out, c.CStr(), "calendar-description", description, "xml:lang=\"en\"");
  }
  // The property wants a complete iCalendar object, not a bare zone, so the zone is wrapped in a
  // VCALENDAR with the PRODID and VERSION that the format requires. It is built in a buffer of its
  // own because it must pass through AppendCdataText as a whole.
  if (rc == kOk && TimeZone.HasData()) {
    ByteString zone;
    rc = zone.AppendText("BEGIN:VCALENDAR\r\n");
    if (rc == kOk) rc = AppendContentLine(zone, "PRODID", nullptr, ProductId.CStr(), ContentValue::kText);
    if (rc == kOk) rc = AppendContentLine(zone, "VERSION", nullptr, Version.CStr(), ContentValue::kRaw);
    if (rc == kOk) rc = TimeZone.Write(zone);
    if (rc == kOk) rc = WriteCalendarEnd(zone);
    if (rc == kOk) rc = out.AppendFormat("<%scalendar-timezone><![CDATA[", c.CStr());
    if (rc == kOk) rc = AppendCdataText(out, zone.CStr());
    if (rc == kOk) rc = out.AppendFormat("]]></%scalendar-timezone>\r\n", c.CStr());
  }
  // The attribute text is put together first, since Version is a value that lands between quotes
  // and has to be escaped. A Version of 2.0 gives version="2.0" followed by the content type.
  ByteString version("version=\"");
  if (rc == kOk) rc = AppendXmlMarkupEscaped(version, Version.CStr());
  if (rc == kOk) rc = version.AppendText("\" content-type=\"text/calendar\"");
  if (rc == kOk) rc = AppendXmlStartTag(out, c.CStr(), "supported-calendar-data", nullptr);
  if (rc == kOk) rc = dav_collections::AppendXmlElement(out, c.CStr(), "calendar-data", nullptr, version.CStr());
  if (rc == kOk) rc = AppendXmlEndTag(out, c.CStr(), "supported-calendar-data");
  if (rc == kOk) {
    // Closes in reverse order what was opened: prop and set from the format above, and mkcalendar
    // from BeginBody.
    rc = out.AppendFormat("</%sprop>\r\n</%sset>\r\n</%smkcalendar>\r\n", d.CStr(), d.CStr(), c.CStr());
  }
  return rc;
}

// ---- Calendars -------------------------------------------------------------------------

int CalDavClientEngine::ListCalendars(const char* url) {
  // The listing asks for all properties (allprop), also after a REPORT has
  // left its properties in the list.
  static const dav_collections::Discovery kWhat = {"calendar-home-set", kCalDavNamespace, "calendar", nullptr, 0};
  // Room for what Discover finds on the way; it is dropped on return, and the calendars found are
  // what stays, in Calendars.
  ByteString home;
  return dav_collections::Discover(*this, url, kWhat, home, Calendars);
}

int CalDavClientEngine::CreateCalendar(const char* url, const char* displayName, const char* description) {
  ClearResourceState();
  ByteString body;
  // Besides the two arguments, the body takes in the engine's time zone, so a host that wants one
  // on the new calendar has to set it before this call.
  const int rc = BuildMkcalendarBody(body, displayName, description);
  if (rc != kOk) return SetOutOfMemoryText(rc);
  return SendDavXmlRequest(url, "MKCALENDAR", body.CStr());
}

int CalDavClientEngine::UpdateCalendar(const char* url, int index) {
  ClearResourceState();
  // The index arrives as a method argument and not through an indexed property row, so no count
  // function has checked it. With three calendars, 0 to 2 pass.
  if (index < 0 || index >= CalendarCount()) return SetError(kDavBadArgument, "Invalid Calendar index");
  CaseInsensitiveNameValueMap* entry = Calendar(index);
  if (entry == nullptr) return SetOutOfMemoryText(kOutOfMemory);
  // The engine's property list serves as the working list of the PROPPATCH. It is emptied first so
  // that properties left from an earlier request are not written to this calendar.
  int rc = SetPropertyCount(0);
  if (rc == kOk) rc = AddNamespace("I", kAppleICalNamespace);
  if (rc != kOk) return rc;
  // Takes the values the host may have changed through CalendarDisplayName and CalendarColor.
  // Other pairs of the entry, such as the description, are not sent.
  rc = dav_collections::AddSetProperty(*this, "displayname", "", entry->GetValue("displayname"));
  if (rc == kOk) {
    rc = dav_collections::AddSetProperty(*this, "calendar-color", kAppleICalNamespace, entry->GetValue("calendar-color"));
  }
  if (rc == kOk) rc = PatchProperties(url);
  // Runs after success and failure alike. Its result is not looked at, so that the outcome of the
  // update is what the caller gets.
  SetPropertyCount(0);
  return rc;
}

int CalDavClientEngine::DeleteCalendar(const char* url) {
  ClearResourceState();
  return DeleteResource(url);
}

// ---- Events ------------------------------------------------------------------------------

int CalDavClientEngine::GetEvent(const char* url) {
  // Comes before the request, so a request that fails does not leave the previous event looking
  // like its answer.
  ResetEvent();
  int rc = GetResource(url);
  if (rc != kOk) return rc;
  rc = CalendarData.Assign(TransferredData.CStr());
  if (rc != kOk) return SetOutOfMemoryText(rc);
  // ParseCalendar takes the answer's ETag: the object read, for the
  // condition of its update.
  rc = ParseCalendar(CalendarData.CStr(), CalendarData.Length(), true, URL.CStr());
  if (rc != kOk) return rc;
  // RawCalendar is filled once parsing has succeeded, and by length, so the bytes are those the
  // server sent. While it is not empty, PutEvent sends it in place of a calendar written from the
  // properties. SetOutOfMemoryText lets kOk through, so it can wrap a result directly.
  return SetOutOfMemoryText(RawCalendar.Assign(TransferredData.Data(), TransferredData.Length()));
}

int CalDavClientEngine::PutEvent(const char* url) {
  // Only a change of the object read may replace it: its ETag (or date)
  // as the condition, If-None-Match for a new one (RFC 4791 section
  // 5.3.4); the server's 412 is the result.
  ByteString condition;
  HeldObject held;
  // The condition and the held object are taken before ClearResourceState, since both describe the
  // object read earlier. Clearing first would leave nothing to build the condition from.
  int rc = AppendWriteCondition(condition, url, true, true, false);
  if (rc == kOk) rc = SaveHeldObject(held);
  if (rc != kOk) return SetOutOfMemoryText(rc);
  ClearResourceState();
  ByteString body;
  rc = RawCalendar.IsEmpty() ? WriteCalendar(body, false) : SetOutOfMemoryText(body.CopyFrom(RawCalendar));
  if (rc == kOk) rc = dav_collections::PutText(*this, url, "text/calendar", body, condition);
  // Called whether or not the PUT worked, with rc telling it which. A failed PUT takes precedence
  // in the result; a failure to keep the object shows up only after a successful write.
  const int kept = KeepHeldObjectAfterWrite(held, url, rc, true);
  return rc != kOk ? rc : SetOutOfMemoryText(kept);
}

// Unlike DeleteCalendar, this clears nothing itself before the request.
int CalDavClientEngine::DeleteEvent(const char* url) { return DeleteResource(url); }

int CalDavClientEngine::GetCalendarOptions(const char* url) {
  ResetEvent();
  return dav_collections::SendOptions(*this, url);
}

int CalDavClientEngine::CustomRequest(const char* method, const char* url, const char* body) {
  ResetEvent();
  return SendCustomRequest(method, url, body);
}

int CalDavClientEngine::CopyEvent(const char* source, const char* destination) {
  int rc = EnsureDavNamespace();
  if (rc == kOk) rc = EnsureCalDavNamespace();
  return rc == kOk ? CopyOrMoveResource("COPY", source, destination) : rc;
}

int CalDavClientEngine::MoveEvent(const char* source, const char* destination) {
  int rc = EnsureDavNamespace();
  if (rc == kOk) rc = EnsureCalDavNamespace();
  return rc == kOk ? CopyOrMoveResource("MOVE", source, destination) : rc;
}

int CalDavClientEngine::LockCalendar(const char* url) {
  // Set before the request because a lock request describes the lock in an XML body. Failures of
  // these preparations get the out-of-memory text here, while LockResource answers for its own
  // result.
  int rc = SetContentType("text/xml; charset=\"utf-8\"");
  if (rc == kOk) rc = EnsureDavNamespace();
  if (rc == kOk) rc = EnsureCalDavNamespace();
  return rc == kOk ? LockResource(url) : SetOutOfMemoryText(rc);
}

int CalDavClientEngine::UnlockCalendar(const char* url) {
  int rc = SetContentType("text/xml; charset=\"utf-8\"");
  if (rc == kOk) rc = EnsureDavNamespace();
  if (rc == kOk) rc = EnsureCalDavNamespace();
  return rc == kOk ? UnLockResource(url) : SetOutOfMemoryText(rc);
}

// ---- Reports -------------------------------------------------------------------------

int CalDavClientEngine::AppendTimeRangeElement(ByteString& out, const char* prefix, const char* name,
                                               const ByteString& start, const ByteString& end) {
  // With neither bound nothing is written, so callers need not test for it. With one bound the
  // other attribute is left out, which makes the range open on that side.
  if (start.IsEmpty() && end.IsEmpty()) return kOk;
  int rc = out.AppendFormat("<%s%s", prefix, name);
  if (rc == kOk && !start.IsEmpty()) rc = out.AppendText(" start=\"");
  if (rc == kOk && !start.IsEmpty()) rc = AppendXmlMarkupEscaped(out, start.CStr());
  if (rc == kOk && !start.IsEmpty()) rc = out.AppendChar('"');
  if (rc == kOk && !end.IsEmpty()) rc = out.AppendText(" end=\"");
  if (rc == kOk && !end.IsEmpty()) rc = AppendXmlMarkupEscaped(out, end.CStr());
  if (rc == kOk && !end.IsEmpty()) rc = out.AppendChar('"');
  return rc == kOk ? out.AppendText("/>\r\n") : rc;
}

int CalDavClientEngine::BuildReportBody(ByteString& out) {
  // Indexed by EventType, so the order must follow the values from kEvent to kFreeBusy.
  static const char* const kComponents[] = {"VEVENT", "VTODO", "VJOURNAL", "VFREEBUSY"};
  const CalendarReportFilter& f = ReportFilter;
  ByteString d;
  ByteString c;
  int rc = GetDavPrefix(d);
  if (rc == kOk) rc = GetCalDavPrefix(c);
  if (rc != kOk) return SetOutOfMemoryText(rc);
  const bool withData = f.ReturnCalendarData != 0;
  const bool recurrence = !f.RecurStart.IsEmpty() || !f.RecurEnd.IsEmpty();
  // Recurrence bounds are written inside the calendar-data element. Without data there is no place
  // for them, so the combination is refused before anything is written.
  if (recurrence && !withData) {
    return SetError(kCalDavNoStartDate,
                    "The ReturnCalendarData property must be true when filtering by Recurrence dates.");
  }
  rc = dav_collections::BeginBody(*this, out, c.CStr(), "calendar-query");
  if (rc == kOk) rc = AppendXmlStartTag(out, d.CStr(), "prop", nullptr);
  if (rc == kOk) {
    // This case is tested first, so for a free/busy query with data and a date range the
    // recurrence bounds are not used. The ETag is asked for in the plain case alone.
    if (f.EventType == kFreeBusy && withData && (!f.StartDate.IsEmpty() || !f.EndDate.IsEmpty())) {
      rc = AppendXmlStartTag(out, c.CStr(), "calendar-data", nullptr);
      if (rc == kOk) rc = AppendTimeRangeElement(out, c.CStr(), "limit-freebusy-set", f.StartDate, f.EndDate);
      if (rc == kOk) rc = AppendXmlEndTag(out, c.CStr(), "calendar-data");
    } else if (!recurrence) {
      rc = out.AppendFormat("<%sgetetag/>\r\n", d.CStr());
      if (rc == kOk && withData) rc = out.AppendFormat("<%scalendar-data/>\r\n", c.CStr());
    } else {
      rc = AppendXmlStartTag(out, c.CStr(), "calendar-data", nullptr);
      if (rc == kOk) {
        // With "expand" the server returns each occurrence as an event of its own;
        // "limit-recurrence-set" keeps the recurring event and limits the overridden occurrences
        // that come with it.
        rc = AppendTimeRangeElement(out, c.CStr(), ExpandRecurringEvents != 0 ? "expand" : "limit-recurrence-set",
                                    f.RecurStart, f.RecurEnd);
      }
      if (rc == kOk) rc = AppendXmlEndTag(out, c.CStr(), "calendar-data");
    }
  }
  if (rc == kOk) rc = AppendXmlEndTag(out, d.CStr(), "prop");
  if (rc == kOk) rc = AppendXmlStartTag(out, c.CStr(), "filter", nullptr);
  if (rc == kOk) rc = AppendXmlStartTag(out, c.CStr(), "comp-filter", "name=\"VCALENDAR\"");
  const bool component = f.EventType >= kEvent && f.EventType <= kFreeBusy;
  if (rc == kOk && component) {
    ByteString name;
    rc = name.Format("name=\"%s\"", kComponents[f.EventType]);
    if (rc == kOk) rc = AppendXmlStartTag(out, c.CStr(), "comp-filter", name.CStr());
  }
  // Lands inside the component's filter if one was opened, otherwise directly under VCALENDAR.
  if (rc == kOk) rc = AppendTimeRangeElement(out, c.CStr(), "time-range", f.StartDate, f.EndDate);
  if (rc == kOk && (!f.AlarmStart.IsEmpty() || !f.AlarmEnd.IsEmpty())) {
    rc = AppendXmlStartTag(out, c.CStr(), "comp-filter", "name=\"VALARM\"");
    if (rc == kOk) rc = AppendTimeRangeElement(out, c.CStr(), "time-range", f.AlarmStart, f.AlarmEnd);
    if (rc == kOk) rc = AppendXmlEndTag(out, c.CStr(), "comp-filter");
  }
  // A prop-filter with a value matches it byte for byte; one without tests
  // that the property is there.
  auto propFilter = [&](const char* name, const char* value, bool collation) {
    ByteString attribute("name=\"");
    int r = AppendXmlMarkupEscaped(attribute, name);
    if (r == kOk) r = attribute.AppendChar('"');
    if (r != kOk) return r;
    if (*value == '\0') return dav_collections::AppendXmlElement(out, c.CStr(), "prop-filter", nullptr, attribute.CStr());
    if (collation) r = attribute.AppendText(" collation=\"i;ascii-octet\"");
    if (r == kOk) r = AppendXmlStartTag(out, c.CStr(), "prop-filter", attribute.CStr());
    if (r == kOk) r = dav_collections::AppendXmlElement(out, c.CStr(), "text-match", value, nullptr);
    if (r == kOk) r = AppendXmlEndTag(out, c.CStr(), "prop-filter");
    return r;
  };
  if (rc == kOk && !f.UID.IsEmpty()) rc = propFilter("UID", f.UID.CStr(), false);
  if (rc == kOk && !f.Property.IsEmpty()) {
    // Parse fills PropertyNames and PropertyValues from Property. f refers to the same object, so
    // the loop sees the new lists; a name and its value share an index.
    rc = ReportFilter.Parse();
    for (int i = 0; rc == kOk && i < f.PropertyNames.Count(); ++i) {
      rc = propFilter(f.PropertyNames.GetItem(i), f.PropertyValues.GetItem(i), true);
    }
  }
  if (rc == kOk && component) rc = AppendXmlEndTag(out, c.CStr(), "comp-filter");
  if (rc == kOk) rc = AppendXmlEndTag(out, c.CStr(), "comp-filter");
  if (rc == kOk) rc = AppendXmlEndTag(out, c.CStr(), "filter");
  // Added without escaping, between the filter and the end of the query, so it has to be complete,
  // well-formed XML.
  if (rc == kOk) rc = out.AppendString(f.CustomFilter);
  if (rc == kOk) rc = AppendXmlEndTag(out, c.CStr(), "calendar-query");
  return SetOutOfMemoryText(rc);
}

int CalDavClientEngine::BuildFreeBusyQueryBody(ByteString& out) {
  ByteString c;
  int rc = GetCalDavPrefix(c);
  if (rc == kOk) rc = dav_collections::BeginBody(*this, out, c.CStr(), "free-busy-query");
  // Of the whole report filter, a free/busy query uses these two dates and nothing else.
  if (rc == kOk) rc = AppendTimeRangeElement(out, c.CStr(), "time-range", ReportFilter.StartDate, ReportFilter.EndDate);
  if (rc == kOk) rc = AppendXmlEndTag(out, c.CStr(), "free-busy-query");
  return SetOutOfMemoryText(rc);
}

int CalDavClientEngine::FireResourceProperties(const char*, const char* responseText) {
  // Acts only while a report is being read, between Report.Begin and Report.End; for other
  // requests it does nothing.
  if (!Report.Active()) return kOk;
  // The URL stays the request's while the answer arrives.
  ResetEventRecord();
  ClearResponseFields();
  const int rc = Report.ReadInto(*this, responseText, "calendar-data", CalendarData, ETag, ETagUrl, ResponseStatus);
  if (rc != kOk) return rc;
  const ByteString& href = Report.Fields.href;
  // A response without calendar data, as when the report asked for ETags alone, still raises
  // EventDetails, so the host learns of the object.
  if (CalendarData.IsEmpty()) {
    FireEventDetails(href.CStr(), ResponseStatus.CStr(), ETag.CStr(), "", "");
    return kOk;
  }
  return ParseCalendar(CalendarData.CStr(), CalendarData.Length(), true, href.CStr());
}

// Runs the reading cycle of GetCalendarReport over an answer already held. End is called even if
// an earlier step failed, and URL changes only if a response was read.
int CalDavClientEngine::ParseReportResponse(const char* url) {
  int rc = SetOutOfMemoryText(Report.Begin(url));
  if (rc == kOk) rc = ReadHeldAnswer();
  rc = Report.End(*this, rc, TransferredData.IsEmpty(), "Calendar is empty.");
  return rc == kOk && Report.Responses > 0 ? SetOutOfMemoryText(URL.CopyFrom(Report.Fields.href)) : rc;
}

int CalDavClientEngine::SendReport(const char* url, const char* body) {
  // A depth of 0 is replaced by 2 for this request. There is no early return in between, so the
  // host's own value comes back after a failure too.
  const int32_t depth = Depth;
  if (Depth == 0) Depth = 2;
  const int rc = SendDavXmlRequest(url, "REPORT", body);
  Depth = depth;
  return rc;
}

int CalDavClientEngine::GetCalendarReport(const char* url) {
  ResetEvent();
  ByteString body;
  int rc = BuildReportBody(body);
  // The answer is read while it arrives, one response element at a time.
  if (rc == kOk) rc = SetOutOfMemoryText(Report.Begin(url));
  if (rc == kOk) rc = SendReport(url, body.CStr());
  // End is reached on each path, even if building the body failed and Begin was not called.
  // Emptiness is judged by the bytes decoded, as the answer was consumed while arriving.
  rc = Report.End(*this, rc, DecodedBytes == 0, "Calendar is empty.");
  // The URL of the last event, as after reading one.
  return rc == kOk && Report.Responses > 0 ? SetOutOfMemoryText(URL.CopyFrom(Report.Fields.href)) : rc;
}

int CalDavClientEngine::GetFreeBusyReport(const char* url) {
  ResetEvent();
  if (ReportFilter.StartDate.IsEmpty()) {
    return SetError(kCalDavNoStartDate, "You must set a ReportFilterStartDate before requesting a Free/Busy report.");
  }
  ByteString body;
  int rc = BuildFreeBusyQueryBody(body);
  // The answer is read whole.
  const WholeAnswers whole(*this);
  if (rc == kOk) rc = SendReport(url, body.CStr());
  if (rc == kOk) rc = CheckWholeAnswer();
  if (rc == kOk) rc = SetOutOfMemoryText(CalendarData.Assign(TransferredData.CStr()));
  // Parses with false where the other readers pass true; the event for the whole answer is raised
  // below, once the ETag header has been read.
  if (rc == kOk) rc = ParseCalendar(CalendarData.CStr(), CalendarData.Length(), false, url);
  if (rc == kOk) rc = SetOutOfMemoryText(ReadETagHeader());
  if (rc != kOk) return rc;
  FireEventDetails(url, StatusLine.CStr(), ETag.CStr(), CalendarData.CStr(), Summary.CStr());
  return kOk;
}

int CalDavClientEngine::ImportICS(const char* text) {
  int rc = CalendarData.Assign(text != nullptr ? text : "");
  if (rc != kOk) return SetOutOfMemoryText(rc);
  rc = ParseCalendar(CalendarData.CStr(), CalendarData.Length(), true, URL.CStr(), false);
  if (rc != kOk) return rc;
  // Kept only after a successful parse, so a following CreateEvent sends the imported text itself.
  // Null counts as an empty text, as above.
  return SetOutOfMemoryText(RawCalendar.Assign(text != nullptr ? text : ""));
}

}  // namespace velquor

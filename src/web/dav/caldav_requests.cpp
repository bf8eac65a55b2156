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
  int rc = kOk;
  for (const char* p = text; rc == kOk && *p != '\0';) {
    const char* end = std::strstr(p, "]]>");
    if (end == nullptr) return out.AppendText(p);
    rc = out.AppendBytes(p, static_cast<int>(end - p) + 2);
    if (rc == kOk) rc = out.AppendText("]]><![CDATA[");
    p = end + 2;
  }
  return rc;
}

}  // namespace

int CalDavClientEngine::BuildMkcalendarBody(ByteString& out, const char* displayName, const char* description) {
  ByteString d;
  ByteString c;
  int rc = GetDavPrefix(d);
  if (rc == kOk) rc = GetCalDavPrefix(c);
  if (rc == kOk) rc = dav_collections::BeginBody(*this, out, c.CStr(), "mkcalendar");
  if (rc == kOk) rc = out.AppendFormat("<%sset>\r\n<%sprop>\r\n", d.CStr(), d.CStr());
  if (rc == kOk && displayName != nullptr && *displayName != '\0') {
    rc = dav_collections::AppendXmlElement(out, d.CStr(), "displayname", displayName, nullptr);
  }
  if (rc == kOk && description != nullptr && *description != '\0') {
    rc = dav_collections::AppendXmlElement(out, c.CStr(), "calendar-description", description, "xml:lang=\"en\"");
  }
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
  ByteString version("version=\"");
  if (rc == kOk) rc = AppendXmlMarkupEscaped(version, Version.CStr());
  if (rc == kOk) rc = version.AppendText("\" content-type=\"text/calendar\"");
  if (rc == kOk) rc = AppendXmlStartTag(out, c.CStr(), "supported-calendar-data", nullptr);
  if (rc == kOk) rc = dav_collections::AppendXmlElement(out, c.CStr(), "calendar-data", nullptr, version.CStr());
  if (rc == kOk) rc = AppendXmlEndTag(out, c.CStr(), "supported-calendar-data");
  if (rc == kOk) {
    rc = out.AppendFormat("</%sprop>\r\n</%sset>\r\n</%smkcalendar>\r\n", d.CStr(), d.CStr(), c.CStr());
  }
  return rc;
}

// ---- Calendars -------------------------------------------------------------------------

int CalDavClientEngine::ListCalendars(const char* url) {
  // The listing asks for all properties (allprop), also after a REPORT has
  // left its properties in the list.
  static const dav_collections::Discovery kWhat = {"calendar-home-set", kCalDavNamespace, "calendar", nullptr, 0};
  ByteString home;
  return dav_collections::Discover(*this, url, kWhat, home, Calendars);
}

int CalDavClientEngine::CreateCalendar(const char* url, const char* displayName, const char* description) {
  ClearResourceState();
  ByteString body;
  const int rc = BuildMkcalendarBody(body, displayName, description);
  if (rc != kOk) return SetOutOfMemoryText(rc);
  return SendDavXmlRequest(url, "MKCALENDAR", body.CStr());
}

int CalDavClientEngine::UpdateCalendar(const char* url, int index) {
  ClearResourceState();
  if (index < 0 || index >= CalendarCount()) return SetError(kDavBadArgument, "Invalid Calendar index");
  CaseInsensitiveNameValueMap* entry = Calendar(index);
  if (entry == nullptr) return SetOutOfMemoryText(kOutOfMemory);
  int rc = SetPropertyCount(0);
  if (rc == kOk) rc = AddNamespace("I", kAppleICalNamespace);
  if (rc != kOk) return rc;
  rc = dav_collections::AddSetProperty(*this, "displayname", "", entry->GetValue("displayname"));
  if (rc == kOk) {
    rc = dav_collections::AddSetProperty(*this, "calendar-color", kAppleICalNamespace, entry->GetValue("calendar-color"));
  }
  if (rc == kOk) rc = PatchProperties(url);
  SetPropertyCount(0);
  return rc;
}

int CalDavClientEngine::DeleteCalendar(const char* url) {
  ClearResourceState();
  return DeleteResource(url);
}

// ---- Events ------------------------------------------------------------------------------

int CalDavClientEngine::GetEvent(const char* url) {
  ResetEvent();
  int rc = GetResource(url);
  if (rc != kOk) return rc;
  rc = CalendarData.Assign(TransferredData.CStr());
  if (rc != kOk) return SetOutOfMemoryText(rc);
  rc = ParseCalendar(CalendarData.CStr(), CalendarData.Length(), true);
  if (rc != kOk) return rc;
  return SetOutOfMemoryText(RawCalendar.Assign(TransferredData.Data(), TransferredData.Length()));
}

int CalDavClientEngine::PutEvent(const char* url) {
  ClearResourceState();
  ByteString body;
  int rc = RawCalendar.IsEmpty() ? WriteCalendar(body, false) : SetOutOfMemoryText(body.CopyFrom(RawCalendar));
  if (rc == kOk) rc = dav_collections::PutText(*this, url, "text/calendar", body);
  return rc == kOk ? ReadETagHeader() : rc;
}

int CalDavClientEngine::DeleteEvent(const char* url) {
  const int rc = DeleteResource(url);
  ReadETagHeader();
  return rc;
}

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

int CalDavClientEngine::ImportICS(const char* text) {
  int rc = CalendarData.Assign(text != nullptr ? text : "");
  if (rc != kOk) return SetOutOfMemoryText(rc);
  rc = ParseCalendar(CalendarData.CStr(), CalendarData.Length(), true);
  if (rc != kOk) return rc;
  return SetOutOfMemoryText(RawCalendar.Assign(text != nullptr ? text : ""));
}

}  // namespace velquor

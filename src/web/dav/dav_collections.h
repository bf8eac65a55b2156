// What the CardDAV and CalDAV engines share on top of the WebDAV engine: the
// prefix rules with default letters, the XML element writer of their
// bodies, URLs from the hrefs of answers, the reading of answers by path,
// and the discovery of a user's collections (current-user-principal, the
// home set of the principal, then the home set's members of one resource
// type).
#pragma once

#include <cstdint>

#include "foundation/containers/lazy_pointer_array.h"
#include "foundation/strings/inline_string.h"
#include "web/dav/dav_content_lines.h"
#include "web/dav/dav_name_value_map.h"
#include "web/dav/webdav_client_engine.h"

namespace velquor {

constexpr int kDavBadArgument = 202;  // "Invalid URL: %s", "Invalid response received", index errors
constexpr int kDavUnrecognizedReport = 700;  // "Unrecognized response."
constexpr int kDavEmptyCollection = 701;     // "Addressbook is empty.", "Calendar is empty." (an Error event)
constexpr const char* kCalendarServerNamespace = "http://calendarserver.org/ns/";
constexpr const char* kAppleICalNamespace = "http://apple.com/ns/ical/";

// The most collections a discovered list holds.
constexpr int kMaxDavCollections = 4096;

namespace dav_collections {

// Appends the first prefix of the namespace list for uri that is neither
// empty nor the default letters, else the default; then ":". 0 or 200.
int AppendPrefix(WebDavClientEngine& engine, ByteString& out, const char* uri, const char* fallback);
// The first entry for uri gets the default prefix when it has none; an
// absent uri is appended with it. 0 or 200.
int EnsureNamespace(WebDavClientEngine& engine, const char* uri, const char* prefix);
// Every namespace of the list as an xmlns declaration (a default one for an
// empty or "xmlns" prefix). 0 or 200.
int AppendDeclarations(WebDavClientEngine& engine, ByteString& out);

// "<" prefix name, then a blank (none when they begin with one) and the
// attributes when there are any; the tag is left open. 0 or 200.
int AppendStartTag(ByteString& out, const char* prefix, const char* name, const char* attributes);
// out = the XML declaration and the root's start tag with the engine's
// namespace declarations, then ">" and CR LF. 0 or 200.
int BeginBody(WebDavClientEngine& engine, ByteString& out, const char* prefix, const char* root);

// "<" prefix name [attributes] then ">" value "</" prefix name ">" or "/>",
// and CR LF; the value escaped for XML, the attributes (markup the caller
// built) as they are. 0 or 200.
int AppendXmlElement(ByteString& out, const char* prefix, const char* name, const char* value, const char* attributes);

// out = the scheme and authority of base followed by path (a "/" put in
// front when it has none); path is kept as the server encoded it. 202
// "Invalid URL: %s" (on the engine) for a base without a path.
int BuildUrl(WebDavClientEngine& engine, const char* base, const char* path, ByteString& out);
// An href of an answer as a URL: absolute ones unchanged, "/..." on the
// base's authority, relative ones resolved against the base's folder.
int ResolveHref(WebDavClientEngine& engine, const char* base, const char* href, ByteString& out);

// Parses the engine's last response body into reader; the reader's code,
// its text on the engine.
int LoadAnswer(WebDavClientEngine& engine, XmlDomReader& reader);
// The text of prop/<name> in the first propstat of the response element at
// `response` that has it, with that propstat's status in *status when given;
// "" when none has it.
const char* FindProp(XmlDomReader& reader, const char* response, const char* name, ByteString* status);
// The same for the response element at the DOM offset response (name may
// be a path below prop, "current-user-principal/href"). The
// document's current element is left anywhere inside the response.
const char* FindPropAt(XmlCompactDom& dom, uint32_t response, const char* name, ByteString* status);
// The text of the first child element of the element at the DOM offset
// element whose local (or qualified) name is name; "" when none.
const char* ChildTextAt(XmlCompactDom& dom, uint32_t element, const char* name);

// One response of a REPORT answer as the CalDAV and CardDAV engines read
// it.
struct ReportResponse {
  ByteString href;    // resolved against the request URL
  ByteString data;    // the text of prop/<data name>; "" when no propstat has it
  ByteString etag;    // the text of prop/getetag
  ByteString status;  // the status of the propstat with the data, else of the one with the ETag, else the response's
};
// Reads the response element at the DOM offset response into out; the
// code of ResolveHref or of a copy (out of memory).
int ReadReportResponse(WebDavClientEngine& engine, XmlCompactDom& dom, uint32_t response, const char* url,
                       const char* dataName, ReportResponse& out);

// A REPORT answer read while it arrives: the multistatus reader hands each
// response element, once read, to the engine's FireResourceProperties,
// which reads it here; nothing of the answer is kept beyond the response
// at hand.
class StreamedReport {
 public:
  // The answer of a REPORT to url begins.
  int Begin(const char* requestUrl);
  bool Active() const { return active_; }
  // The response element (its XML text) into Fields, its href resolved
  // against the request URL; then its data, ETag (with its href as
  // etagUrl) and status copied into the engine's fields. 0, or the reader's
  // code with its text on the engine, or 200.
  int ReadInto(WebDavClientEngine& engine, const char* responseText, const char* dataName, ByteString& data,
               ByteString& etag, ByteString& etagUrl, ByteString& status);
  // The end of the answer: result, the request's result, is returned
  // unless it is 0; then an empty answer raises the Error event 701 with
  // emptyText and gives 0; a document element other than multistatus
  // gives 700 "Unrecognized response."; a document cut short, the reader's
  // end error. Responses is the count read.
  int End(WebDavClientEngine& engine, int result, bool empty, const char* emptyText);

  ReportResponse Fields;  // of the last response read
  int Responses = 0;

 private:
  bool active_ = false;
  ByteString url_;
  XmlDomReader reader_;
};

// One pass of event processing between two events that an answer raises:
// the socket's pending events and the host's, without waiting (a wait of
// the event step per contact or event would add 20 ms for each). Nothing
// while a request runs (an answer read as it arrives): its own wait passes
// them.
inline void PassEvents(WebDavClientEngine& engine) {
  if (engine.Busy == 0) engine.Wait(0, nullptr);
}

// The name=value items of a filter text separated by commas into two lists:
// an item without "=" has an empty value. With skipControlAfterComma, bytes
// below 32 as signed bytes (control bytes, 0x80 and above) after a comma are
// skipped. 0 or 200.
int ParseFilterPairs(const char* text, PackedStringList& names, PackedStringList& values, bool skipControlAfterComma);

// The "PropertyAttribute[NAME]" setting of both engines: a query answers
// the parameter text held in params for the property NAME ("" when none);
// a value replaces it and empties raw (the text last read), so that the
// record is written with it. 202 "A property name is required." without a
// name.
int ConfigPropertyAttribute(WebDavClientEngine& engine, const ConfigSetting& setting, const char*& result,
                            CaseInsensitiveNameValueMap& params, ByteString& raw);

// OPTIONS to url with the WebDAV request headers; the answer's headers stay
// in the HTTP engine.
int SendOptions(WebDavClientEngine& engine, const char* url);
// PUT of body as contentType with the WebDAV extra headers and the
// condition lines alone (no Depth, no cache header); the answer is not read
// as a multistatus.
int PutText(WebDavClientEngine& engine, const char* url, const char* contentType, const ByteString& body,
            const ByteString& condition);
// Appends a set operation of the property to the property list when value
// is not empty. 0 or 200.
int AddSetProperty(WebDavClientEngine& engine, const char* name, const char* uri, const char* value);

// One property asked for in the home set's listing.
struct WantedProperty {
  const char* name;
  const char* uri;
};

// What one discovery asks and keeps.
struct Discovery {
  const char* homeSetName;        // "addressbook-home-set", "calendar-home-set"
  const char* homeSetUri;         // the namespace of homeSetName
  const char* resourceType;       // "addressbook", "calendar"
  const WantedProperty* wanted;   // the properties of the listing
  int wantedCount;
};

// Runs a discovery from url: the property list (all six columns) and Depth
// are put back whatever happens; home = the home set's URL. Each member
// of the home set with the resource type becomes one entry of the list
// (emptied first): "href", then the leaf properties of its successful
// propstats.
template <class Entry>
int Discover(WebDavClientEngine& engine, const char* url, const Discovery& what, ByteString& home,
             LazyPointerArray<Entry>& list);

// The listing answer in the engine's response body into list.
template <class Entry>
int ReadCollections(WebDavClientEngine& engine, const char* url, const char* resourceType,
                    LazyPointerArray<Entry>& list);

// The entry at i of a list that grows on access, up to the cap; null for a
// negative index or one past it.
template <class Entry>
Entry* EntryAt(LazyPointerArray<Entry>& list, int i) {
  if (i < 0 || i >= kMaxDavCollections) return nullptr;
  if (i >= list.Count() && list.Resize(i + 1) != 0) return nullptr;
  return list.At(i);
}

// The non-template part of Discover: the principal and home set, then the
// listing PROPFIND of the home set.
int FindHomeAndList(WebDavClientEngine& engine, const char* url, const Discovery& what, ByteString& home);
// Appends the entry for the response element at path when it has the
// resource type; entry is made by make() (null: out of memory).
int ReadCollection(WebDavClientEngine& engine, XmlDomReader& reader, const char* url, const char* path,
                   const char* resourceType, CaseInsensitiveNameValueMap* (*make)(void*), void* list, bool& full);

template <class Entry>
int ReadCollections(WebDavClientEngine& engine, const char* url, const char* resourceType,
                    LazyPointerArray<Entry>& list) {
  list.Clear();
  XmlDomReader reader;
  int rc = LoadAnswer(engine, reader);
  if (rc != 0) return rc;
  if (!DavXmlPath::Select(reader, "/multistatus")) return engine.SetError(kDavBadArgument, "Invalid response received");
  const int m = reader.ChildCount();
  auto make = [](void* l) -> CaseInsensitiveNameValueMap* {
    auto* array = static_cast<LazyPointerArray<Entry>*>(l);
    return array->Count() < kMaxDavCollections ? array->AppendNew() : nullptr;
  };
  bool full = false;
  ByteString path;
  for (int r = 1; rc == 0 && r <= m && !full; ++r) {
    rc = path.Format("/multistatus/[%d]", r);
    if (rc == 0) rc = ReadCollection(engine, reader, url, path.CStr(), resourceType, make, &list, full);
  }
  return engine.SetOutOfMemoryText(rc);
}

template <class Entry>
int Discover(WebDavClientEngine& engine, const char* url, const Discovery& what, ByteString& home,
             LazyPointerArray<Entry>& list) {
  PackedStringList* columns[] = {&engine.PropertyNames,    &engine.PropertyValues,        &engine.PropertyOperations,
                                 &engine.PropertyStatuses, &engine.PropertyNamespaceUris, &engine.PropertyAttrs};
  PackedStringList saved[6];
  for (int i = 0; i < 6; ++i) {
    if (saved[i].CopyFrom(*columns[i]) != 0) return engine.SetOutOfMemoryText(200);
  }
  const int32_t depth = engine.Depth;
  // The answers are read whole.
  const WholeAnswers whole(engine);
  int rc = FindHomeAndList(engine, url, what, home);
  if (rc == 0) rc = ReadCollections(engine, url, what.resourceType, list);
  engine.Depth = depth;
  for (int i = 0; i < 6; ++i) columns[i]->CopyFrom(saved[i]);
  return rc;
}

}  // namespace dav_collections
}  // namespace velquor

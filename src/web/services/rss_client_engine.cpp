/*
 * Fetches, edits and publishes an RSS feed held as channel fields, items and namespaces, and reads
 * OPML outline files into events. Edits to the channel and the items raise FeedModified, and
 * GetRssData and Put then build the text in RSSData anew before using it. GetUrl and Put store the
 * server's answer in RSSData as plain text, while GetFeed hands it to ParseFeed. Items may refer
 * to bytes inside RSSData, so they are detached before that text is replaced. Both XML readers get
 * the same settings from PrepareReader and report their failures through the client's error text.
 */
#include "web/services/rss_client_engine.h"

#include <cstring>
#include <utility>

#include "foundation/frame/config_setting.h"

namespace velquor {

// ---- Reset and settings ---------------------------------------------------------------

RssClient::RssClient() { Reset(); }

bool RssClient::Reset() {
  feed.ClearLastError();
  // Without these back pointers the readers would still parse, but the root's namespaces would not
  // reach the client, and OPML events and error texts would be dropped silently.
  feed.engine = this;
  opml.engine = this;
  opml.errorTarget = this;
  if (!HttpClientEngine::Reset()) return false;
  // Set after the HTTP level's reset, so these values have the last word.
  TransferredDataLimit = 0;
  TCPKeepAlive = true;
  return ResetComponent() == kOk;
}

int RssClient::ResetComponent() {
  const int rc = ResetFeed();
  deadline = 0;
  Timeout = TimeoutInMilliseconds ? 60 : 60000;
  return rc;
}

// Keeps the first failure in rc and skips the remaining steps that can fail, but the plain
// clearing below runs in any case, so no old feed text survives a failed reset.
int RssClient::ResetFeed() {
  for (ByteString& field : channel_) field.Clear();
  int rc = channel_[kChannelGenerator].Assign(kRssDefaultGenerator) == kOk ? kOk : kOutOfMemory;
  // The items go before RSSData is emptied, because their XML may be spans of its bytes.
  if (rc == kOk) rc = SetItemCount(0);
  if (rc == kOk) rc = SetNamespaceCount(0);
  RSSVersion = kVersion20;
  ValueFormat = 0;
  XMLProlog.Clear();
  RSSData.Clear();
  ChannelExtraXml.Clear();
  FeedModified = 1;
  // A parse that stopped halfway leaves the depth above 0, and the next root element would then
  // not be recognized as the root.
  feed.ElementDepth = 0;
  feed.parser.Clear();
  opml.reader.parser.Clear();
  return rc;
}

int RssClient::Config(ConfigSetting* setting, const char*& result) {
  const bool query = setting->isQuery;
  if (setting->NameIs("ChannelGenerator")) {
    if (query) return ReturnConfigValue(result, channel_[kChannelGenerator].CStr());
    return SetChannelGenerator(setting->value.CStr());
  }
  if (setting->NameIs("ValueFormat")) {
    if (query) return ReturnConfigValue(result, ValueFormat);
    const int32_t value = setting->GetIntValue();
    // Only 0 and 1 are accepted: a 2 is refused with an error text and the old value stays.
    if (value != 0 && value != 1) return SetError(kRssIndex, "Invalid value for ValueFormat.");
    ValueFormat = value;
    return kOk;
  }
  if (setting->NameIs("OtherHeaders")) {
    if (query) return ReturnConfigValue(result, OtherHeaders.CStr());
    return SetOtherHeaders(setting->value.CStr()) == kOk ? kOk : kOutOfMemory;
  }
  if (setting->NameIs("XMLProlog")) {
    if (query) return ReturnConfigValue(result, XMLProlog.CStr());
    return XMLProlog.Assign(setting->value.CStr()) == kOk ? kOk : kOutOfMemory;
  }
  // This setting can only be written, so a query for it goes on to the HTTP level. An index
  // outside the items is ignored and still counts as success.
  if (!query && setting->NameIs("ItemAdditionalData")) {
    if (!IsItemIndex(setting->index)) return kOk;
    return SetItemAdditionalData(setting->index, setting->value.CStr());
  }
  return HttpClientEngine::Config(setting, result);
}

// ---- Channel ----------------------------------------------------------------------------

int RssClient::SetChannelField(int field, const char* text) {
  // The field number indexes channel_ directly, so it is checked first. A bad one gives the code
  // alone, without the error text that the item setters leave.
  if (field < 0 || field >= kChannelFieldCount) return kRssIndex;
  if (channel_[field].Assign(text != nullptr ? text : "") != kOk) return kOutOfMemory;
  FeedModified = 1;
  return kOk;
}

// ---- Items ------------------------------------------------------------------------------

int RssClient::SetItemCount(int n) {
  // A negative count is ignored and reported as success, with the items unchanged.
  if (n < 0) return kOk;
  if (items_.Resize(n) != kOk) return kOutOfMemory;
  FeedModified = 1;
  return kOk;
}

int RssClient::SetItemStale(int i, int flag) {
  if (!IsItemIndex(i)) return SetError(kRssIndex, kRssItemIndexText);
  items_.SetStale(i, flag != 0);
  // Setting the mark also marks the whole feed as changed. Clearing it leaves FeedModified alone,
  // since the channel or another item may still have changes waiting.
  if (flag != 0) FeedModified = 1;
  return kOk;
}

int RssClient::SetItemField(int field, int i, const char* text) {
  if (!IsItemIndex(i) || field < 0 || field >= kItemFieldCount) return SetError(kRssIndex, kRssItemIndexText);
  // Marked before the text is stored, so an item whose store fails is still treated as changed.
  // The result can be ignored because the index was checked above.
  SetItemStale(i, 1);
  const char* value = text != nullptr ? text : "";
  return items_.SetText(field, i, value, static_cast<int>(std::strlen(value)));
}

int RssClient::GetItemGuidIsPermaLink(int i) const {
  // An index outside the items reads as 0 and leaves no error, unlike the setter.
  return IsItemIndex(i) && items_.PermaLink(i) ? 1 : 0;
}

int RssClient::SetItemGuidIsPermaLink(int i, int flag) {
  if (!IsItemIndex(i)) return SetError(kRssIndex, kRssItemIndexText);
  items_.SetPermaLink(i, flag != 0);
  return SetItemStale(i, 1);
}

int RssClient::SetItemGuidIsPermaLinkText(int i, const char* text) {
  // Only the first character counts: "yes" and "1" give 1, "false" and "No" give 0. Null, an empty
  // text, a leading blank or a word such as "on" is refused and the flag stays as it was.
  switch (text != nullptr ? *text : 0) {
    case '0': case 'F': case 'N': case 'f': case 'n': return SetItemGuidIsPermaLink(i, 0);
    case '1': case 'T': case 'Y': case 't': case 'y': return SetItemGuidIsPermaLink(i, 1);
    default: return SetError(kRssBadPermaLink, "Invalid value for ItemGuidIsPermaLink");
  }
}

int RssClient::ClearItem(int i) {
  if (!IsItemIndex(i)) return SetError(kRssIndex, kRssItemIndexText);
  for (int field = 0; field < kItemFieldCount; ++field) {
    if (int rc = SetItemField(field, i, "")) return rc;
  }
  // A cleared item has its flag back at 1, not at 0.
  return SetItemGuidIsPermaLink(i, 1);
}

int RssClient::AddItem(const char* title, const char* description, const char* link) {
  // The other items move one place down with their fields, XML and flags.
  if (items_.InsertFront() != kOk) return kOutOfMemory;
  FeedModified = 1;
  // The new item is number 0. If one of these steps fails, the item stays in the list with the
  // fields set so far.
  int rc = SetItemStale(0, 1);
  if (rc == kOk) rc = SetItemTitle(0, title);
  if (rc == kOk) rc = SetItemDescription(0, description);
  if (rc == kOk) rc = SetItemLink(0, link);
  return rc;
}

const char* RssClient::GetItemXml(int i) {
  if (!IsItemIndex(i)) {
    SetError(kRssIndex, kRssItemIndexText);
    return "";
  }
  const int rc = RebuildItemXml(i);
  // The method returns text only, so this code is how a caller tells a failed rebuild from an item
  // without text. A success also overwrites the code of an earlier failure.
  lastErrorCode = rc;
  return rc == kOk ? items_.Text(kItemXml, i) : "";
}

// ---- Namespaces ----------------------------------------------------------------------

int RssClient::AddNamespace(const char* prefix, const char* uri) {
  if (NamespacePrefix.AppendText(prefix != nullptr ? prefix : "") != kOk) return kOutOfMemory;
  if (NamespaceURI.AppendText(uri != nullptr ? uri : "") != kOk) {
    // The two lists are parallel: entry i of one belongs to entry i of the other. Taking the
    // prefix back keeps them equally long when the URI cannot be stored.
    NamespacePrefix.RemoveLast();
    return kOutOfMemory;
  }
  FeedModified = 1;
  return kOk;
}

int RssClient::DeclareNamespace(const char* prefix, const char* uri) {
  const int at = NamespacePrefix.IndexOf(prefix != nullptr ? prefix : "", 0);
  // A known prefix gets its URI replaced in place: with "dc" at position 1, only URI 1 changes and
  // the count stays. The second test keeps the position inside the URI list.
  if (at < 0 || at >= NamespaceURI.Count()) return AddNamespace(prefix, uri);
  if (NamespaceURI.SetItemText(at, uri != nullptr ? uri : "") != kOk) return kOutOfMemory;
  FeedModified = 1;
  return kOk;
}

int RssClient::SetNamespaceCount(int n) {
  if (NamespacePrefix.Resize(n) != kOk || NamespaceURI.Resize(n) != kOk) return kOutOfMemory;
  return kOk;
}

// ---- Version and feed text --------------------------------------------------------------

int RssClient::SetRssVersion(int32_t version) {
  // The range test relies on the version constants being numbered without gaps from kNoVersion to
  // kVersion20.
  if (version < kNoVersion || version > kVersion20) return SetError(kRssBadVersion, "Invalid RSS version.");
  RSSVersion = version;
  FeedModified = 1;
  return kOk;
}

const ByteString& RssClient::GetRssData() {
  int rc = kOk;
  // Builds only when there is no text yet or something changed, so repeated reads cost nothing.
  // When the build fails, the caller learns it from lastErrorCode, since RSSData is returned
  // either way.
  if (RSSData.IsEmpty() || FeedModified != 0) rc = BuildFeed();
  lastErrorCode = rc;
  return RSSData;
}

// ---- Network ----------------------------------------------------------------------------

int RssClient::GetUrl(const char* url) {
  const int rc = HttpClientEngine::Get(url);
  if (rc != kOk) return rc;
  // The spans are detached first, while the old bytes of RSSData still exist; the || guarantees
  // that order. The channel and item fields are not read from the new text here.
  if (items_.DetachSpans() != kOk || RSSData.Assign(TransferredData.Data(), TransferredData.Length()) != kOk) {
    return kOutOfMemory;
  }
  // The fetched text is what RSSData reads now, until a field changes.
  FeedModified = 0;
  return kOk;
}

// After a successful request TransferredData has been moved from, so the body must be looked for
// in RSSData and not there.
int RssClient::GetFeed(const char* url) {
  const int rc = HttpClientEngine::Get(url);
  if (rc != kOk) return rc;
  // The body becomes RSSData without a copy: a feed is held once.
  return ParseFeed(std::move(TransferredData));
}

int RssClient::Put(const char* url) {
  // The body is the feed as it stands: built first when a field changed.
  if (RSSData.IsEmpty() || FeedModified != 0) {
    // A feed that cannot be built ends the call before anything is sent.
    if (int rc = BuildFeed()) return rc;
  }
  if (PostData.Assign(RSSData.Data(), RSSData.Length()) != kOk) return kOutOfMemory;
  const int rc = HttpClientEngine::Put(url);
  if (rc != kOk) return rc;
  // The server's answer replaces the feed text that was sent, so the items must let go of the old
  // bytes first.
  if (items_.DetachSpans() != kOk || RSSData.Assign(TransferredData.Data(), TransferredData.Length()) != kOk) {
    return kOutOfMemory;
  }
  // If the answer had no body, RSSData is empty and the next GetRssData builds the feed again
  // despite this 0.
  FeedModified = 0;
  return kOk;
}

// ---- Readers ------------------------------------------------------------------------------

int RssClient::PrepareReader(XmlDomReader& reader) {
  reader.ClearLastError();
  reader.parser.Clear();
  // The document must be kept after the parse, because it is then walked by path and child.
  reader.parser.buildDom = 1;
  reader.parser.keepOriginalText = 1;
  // Character data as written (XML 1.0 section 2.10): the blanks before
  // and after a CDATA section or a reference are part of the text.
  reader.parser.preserveWhitespace = 1;
  // Text as UTF-8, as the feed writes it: an item's XML is then the feed's
  // own bytes (a span of RSSData) whatever characters it holds.
  reader.parser.utf8Text = 1;
  reader.errorOnEmptyAttr = 0;
  // An item's or the channel's kept XML is read without the root's
  // declarations: a prefix bound there stays part of the element's name
  // ("dc:creator"), as in the whole feed.
  reader.parser.includeUnknownPrefixes = 1;
  // Configure needs somewhere to put an answer; nothing here reads it.
  const char* result = nullptr;
  int rc = reader.Configure("IgnoreBadAttributePrefixes=TRUE", result);
  if (rc == kOk) rc = reader.Configure("IgnoreBadElementPrefixes=TRUE", result);
  return rc;
}

int RssClient::ReaderFailed(XmlDomReader& reader, int code) {
  // The text is passed on from the reader to the client, where callers look for it.
  return SetError(code, reader.lastErrorText.CStr());
}

int RssXmlHandler::StartElement(const char*, const char*, const char*, int) {
  // Depth 0 is the root alone: for rss > channel > item the depths on entry are 0, 1 and 2, so
  // only declarations visible at rss are taken over. Those made deeper in the feed are not.
  if (ElementDepth == 0 && engine != nullptr) {
    const int count = NamespaceCount();
    for (int i = 0; i < count; ++i) {
      const char* prefix = parser.GetNamespacePrefix(static_cast<uint32_t>(i));
      const char* uri = parser.GetNamespaceUri(static_cast<uint32_t>(i));
      engine->DeclareNamespace(prefix != nullptr ? prefix : "", uri != nullptr ? uri : "");
    }
  }
  // Raised only after the test above, and also without an engine, so that it stays paired with
  // EndElement.
  ++ElementDepth;
  return kOk;
}

int RssXmlHandler::EndElement(const char*, const char*, const char*, int) {
  --ElementDepth;
  return kOk;
}

// ---- OPML ---------------------------------------------------------------------------------

int OpmlParser::OnOpmlHeader(const char*, const char*) { return kOk; }
// The base class ignores what it reads; a derived reader overrides these two callbacks to receive
// it.
int OpmlParser::OnOpmlOutline(int, const char*, const char*, const char*, const char*, const char*, const char*,
                              const char*, const char*, const char*) {
  return kOk;
}

int RssOpmlReader::OnOpmlHeader(const char* name, const char* value) {
  // The event's result is dropped, so a host cannot stop the walk from its handler.
  if (engine != nullptr) engine->FireOPMLHeader(name, value);
  return kOk;
}

int RssOpmlReader::OnOpmlOutline(int level, const char* text, const char* type, const char* title, const char* url,
                                 const char* xmlUrl, const char* htmlUrl, const char* created,
                                 const char* description, const char* otherAttrs) {
  if (engine != nullptr) {
    engine->FireOPMLOutline(level, text, type, title, url, xmlUrl, htmlUrl, created, description, otherAttrs);
  }
  return kOk;
}

int OpmlParser::SetError(int code, const char* text) {
  // The target is optional; the code is returned either way, so callers can return this call
  // directly.
  if (errorTarget != nullptr) errorTarget->SetError(code, text);
  return code;
}

int OpmlParser::ReaderFailed(int code) { return SetError(code, reader.lastErrorText.CStr()); }

const char* OpmlParser::Attribute(const char* name) {
  // A missing attribute gives "" and not null, so callers can use the result without a test.
  const char* value = "";
  reader.GetAttribute(name, value);
  return value != nullptr ? value : "";
}

int OpmlParser::ReadOpml(const char* path) {
  int rc = RssClient::PrepareReader(reader);
  // The whole file is parsed before the walk begins, so a malformed file raises no OPML events at
  // all.
  if (rc == kOk) rc = reader.ParseFile(path != nullptr ? path : "");
  if (rc != kOk) return ReaderFailed(rc);
  return ProcessDocument();
}

int OpmlParser::ProcessDocument() {
  if (int rc = reader.SetXPath("/")) return ReaderFailed(rc);
  XmlCompactDom& dom = reader.parser.Document();
  // The comparison is exact: "OPML" or a prefixed root is refused.
  if (std::strcmp(dom.GetQualifiedName(), "opml") != 0) return SetError(kRssNoOpmlRoot, "Missing OPML root element.");
  if (reader.parser.TryMoveToXPath("/opml/head") != 0) {
    ByteString name;
    const int rc = ForEachChild(reader, [&]() -> int {
      // Copied before GetText is called on the same document, so the name holds whatever that call
      // does to the reader's buffers.
      if (name.Assign(dom.GetQualifiedName()) != kOk) return kOutOfMemory;
      OnOpmlHeader(name.CStr(), dom.GetText());
      return kOk;
    });
    if (rc != kOk) return rc;
  }
  // A file without a body is accepted: its header events have been raised and no outlines follow.
  if (reader.parser.TryMoveToXPath("/opml/body") == 0) return kOk;
  return ForEachChild(reader, [&]() -> int {
    return std::strcmp(dom.GetQualifiedName(), "outline") == 0 ? ProcessOutline(0) : kOk;
  });
}

int OpmlParser::ProcessOutline(int level) {
  // A hostile file could nest outlines as deep as the reader allows; the
  // walk stops at a depth no real outline list reaches.
  if (level >= kOpmlMaxOutlineDepth) return SetError(kRssOpmlDepth, "OPML outlines are nested too deeply.");
  // The order here is the order of OnOpmlOutline's text arguments, and values[k] holds the
  // attribute kNames[k]; xmlUrl, for example, is number 4 in both. A new name must be added to the
  // list and to the call together.
  static constexpr const char* kNames[] = {"text", "type", "title", "url", "xmlUrl", "htmlUrl", "created",
                                           "description"};
  constexpr int kNameCount = static_cast<int>(sizeof(kNames) / sizeof(kNames[0]));
  ByteString values[kNameCount];
  ByteString otherAttrs, qualified;
  const int count = reader.AttributeCount();
  for (int i = 0; i < count; ++i) {
    const char* prefix = reader.GetAttributePrefix(i);
    const char* local = reader.GetAttributeName(i);
    const char* value = reader.GetAttributeValue(i);
    // The prefix is part of the name compared, so "x:text" does not count as "text". Case counts
    // too: "xmlurl" ends up among the other attributes.
    qualified.Clear();
    if (prefix != nullptr && *prefix != 0 && qualified.AppendFormat("%s:", prefix) != kOk) return kOutOfMemory;
    if (qualified.AppendText(local != nullptr ? local : "") != kOk) return kOutOfMemory;
    int k = 0;
    while (k < kNameCount && std::strcmp(qualified.CStr(), kNames[k]) != 0) ++k;
    if (k < kNameCount) {
      if (values[k].Assign(value != nullptr ? value : "") != kOk) return kOutOfMemory;
      continue;
    }
    // Only the names of the unlisted attributes are collected, not their values: category and x:id
    // give "category,x:id".
    if ((!otherAttrs.IsEmpty() && otherAttrs.AppendChar(',') != kOk) || otherAttrs.AppendString(qualified) != kOk) {
      return kOutOfMemory;
    }
  }
  // Raised before the children are visited, so a host sees each outline ahead of those nested in
  // it and can rebuild the tree from the levels.
  OnOpmlOutline(level, values[0].CStr(), values[1].CStr(), values[2].CStr(), values[3].CStr(), values[4].CStr(),
                values[5].CStr(), values[6].CStr(), values[7].CStr(), otherAttrs.CStr());
  XmlCompactDom& dom = reader.parser.Document();
  // Children other than outline elements are skipped. A failure deeper down comes back as this
  // call's result.
  return ForEachChild(reader, [&]() -> int {
    return std::strcmp(dom.GetQualifiedName(), "outline") == 0 ? ProcessOutline(level + 1) : kOk;
  });
}

}  // namespace velquor

// RssClient: the feed text built from the feed model, always an RSS
// 0.9x/2.0 document with the root rss. Values are escaped as element text
// and attribute values; the kept XML of the channel and of the items is
// inserted as it stands.
#include <cstring>
#include <initializer_list>
#include <utility>

#include "foundation/containers/pod_array.h"
#include "foundation/io/file_handle.h"
#include "foundation/strings/text_utils.h"
#include "web/services/rss_client_engine.h"
#include "xml/xml_path_value_rewriter.h"

namespace velquor {

namespace {

using Attribute = std::pair<const char*, const char*>;

// "<name>" value "</name>" and a line feed; nothing for an empty value.
int WriteElement(ByteString& out, const char* name, const char* value) {
  if (*value == 0) return kOk;
  if (out.AppendFormat("<%s>", name) != kOk || AppendXmlMarkupEscaped(out, value) != kOk ||
      out.AppendFormat("</%s>\n", name) != kOk) {
    return kOutOfMemory;
  }
  return kOk;
}

// The same with the attributes whose values are not empty; nothing at all
// for an empty element value.
int WriteElementWithAttributes(ByteString& out, const char* name, const char* value,
                               std::initializer_list<Attribute> attributes) {
  if (*value == 0) return kOk;
  // The value "News" with the domain "d" becomes <category domain="d">News</category>; with an
  // empty domain it is a plain <category>News</category>.
  if (out.AppendFormat("<%s", name) != kOk) return kOutOfMemory;
  for (const Attribute& a : attributes) {
    if (*a.second == 0) continue;
    if (out.AppendFormat(" %s=\"", a.first) != kOk || AppendXmlAttributeEscaped(out, a.second) != kOk ||
        out.AppendChar('"') != kOk) {
      return kOutOfMemory;
    }
  }
  if (out.AppendChar('>') != kOk || AppendXmlMarkupEscaped(out, value) != kOk ||
      out.AppendFormat("</%s>\n", name) != kOk) {
    return kOutOfMemory;
  }
  return kOk;
}

// "<name " and each attribute with a value followed by a space, then "/>"
// and a line feed.
int WriteAttributeElement(ByteString& out, const char* name, std::initializer_list<Attribute> attributes) {
  // The callers check first that at least one attribute has a value; with none this would still
  // write "<name />".
  if (out.AppendFormat("<%s ", name) != kOk) return kOutOfMemory;
  for (const Attribute& a : attributes) {
    if (*a.second == 0) continue;
    if (out.AppendFormat("%s=\"", a.first) != kOk || AppendXmlAttributeEscaped(out, a.second) != kOk ||
        out.AppendText("\" ") != kOk) {
      return kOutOfMemory;
    }
  }
  return out.AppendText("/>\n") == kOk ? kOk : kOutOfMemory;
}

}  // namespace

// Appends the channel's content without the channel tags and without the items. BuildFeed and
// GetPathValue both use it and add their own tags, so a path reads the same elements that the feed
// text holds.
int RssClient::WriteChannelElements(ByteString& out) {
  const ByteString* c = channel_;
  // The table is the one ParseChannelChild looks names up in, so an element added there is both
  // read and written.
  for (const RssNameField& t : kChannelTextElements) {
    if (int rc = WriteElement(out, t.name, c[t.field].CStr())) return rc;
  }
  int rc = WriteElementWithAttributes(out, "category", c[kChannelCategory].CStr(),
                                      {{"domain", c[kChannelCategoryDomain].CStr()}});
  if (rc == kOk) rc = WriteElement(out, "generator", c[kChannelGenerator].CStr());
  if (rc != kOk) return rc;
  // One filled field is enough for an image element. It is written in the attribute form, which
  // ParseRssChannel reads back before it looks at child elements.
  bool image = false;
  for (int f : {kChannelImageDescription, kChannelImageHeight, kChannelImageLink, kChannelImageTitle,
                kChannelImageUrl, kChannelImageWidth}) {
    image = image || !c[f].IsEmpty();
  }
  if (image) {
    rc = WriteAttributeElement(out, "image",
                               {{"description", c[kChannelImageDescription].CStr()},
                                {"height", c[kChannelImageHeight].CStr()},
                                {"width", c[kChannelImageWidth].CStr()},
                                {"link", c[kChannelImageLink].CStr()},
                                {"url", c[kChannelImageUrl].CStr()},
                                {"title", c[kChannelImageTitle].CStr()}});
    if (rc != kOk) return rc;
  }
  // These are the plain text forms. A list with day or hour elements was kept in ChannelExtraXml
  // when read and goes out with it below.
  rc = WriteElement(out, "skipDays", c[kChannelSkipDays].CStr());
  if (rc == kOk) rc = WriteElement(out, "skipHours", c[kChannelSkipHours].CStr());
  if (rc == kOk) rc = WriteElement(out, "ttl", c[kChannelTtl].CStr());
  if (rc != kOk) return rc;
  if (!c[kTextInputTitle].IsEmpty() || !c[kTextInputDescription].IsEmpty() || !c[kTextInputName].IsEmpty() ||
      !c[kTextInputLink].IsEmpty()) {
    rc = WriteAttributeElement(out, "textinput",
                               {{"title", c[kTextInputTitle].CStr()},
                                {"description", c[kTextInputDescription].CStr()},
                                {"name", c[kTextInputName].CStr()},
                                {"link", c[kTextInputLink].CStr()}});
    if (rc != kOk) return rc;
  }
  // Inserted unescaped because it is markup already; escaping would turn its tags into text.
  return out.AppendString(ChannelExtraXml) == kOk ? kOk : kOutOfMemory;
}

// Appends the item built from its fields to out, which is not cleared first. The kept XML of the
// item is neither read nor changed here; RebuildItemXml stores the result.
int RssClient::WriteItem(int i, ByteString& out) {
  // The texts point into the store and hold until a field is set, which does not happen while the
  // item is written. That is why several can be passed in one call.
  auto field = [&](int f) { return items_.Text(f, i); };
  if (out.AppendText("<item>") != kOk) return kOutOfMemory;
  for (const RssNameField& t : kItemTextElements) {
    if (int rc = WriteElement(out, t.name, field(t.field))) return rc;
  }
  int rc = WriteElementWithAttributes(out, "source", field(kItemSource), {{"url", field(kItemSourceUrl)}});
  if (rc == kOk) {
    rc = WriteElementWithAttributes(out, "category", field(kItemCategory), {{"domain", field(kItemCategoryDomain)}});
  }
  if (rc == kOk) {
    rc = WriteElementWithAttributes(out, "guid", field(kItemGuid),
                                    {{"isPermaLink", GetItemGuidIsPermaLink(i) != 0 ? "True" : "False"}});
  }
  if (rc != kOk) return rc;
  // An enclosure has no text of its own, and WriteElementWithAttributes would write nothing for
  // it, so it takes the attribute form if one of its values is set.
  if (*field(kItemEnclosureLength) != 0 || *field(kItemEnclosureType) != 0 || *field(kItemEnclosureUrl) != 0) {
    rc = WriteAttributeElement(out, "enclosure",
                               {{"length", field(kItemEnclosureLength)},
                                {"type", field(kItemEnclosureType)},
                                {"url", field(kItemEnclosureUrl)}});
    if (rc != kOk) return rc;
  }
  if (out.AppendText(field(kItemAdditionalData)) != kOk || out.AppendText("</item>") != kOk) return kOutOfMemory;
  return kOk;
}

// Brings the item's XML in line with its fields, and does so only for a stale item: one that was
// not changed keeps the text it was read with, byte for byte. An index out of range is no error.
int RssClient::RebuildItemXml(int i) {
  if (!IsItemIndex(i) || !items_.Stale(i)) return kOk;
  ByteString xml;
  if (int rc = WriteItem(i, xml)) return rc;
  // Storing the text drops the item's span, so the XML is read from the store and no longer from
  // RSSData. The stale mark goes only after that, so that a failure here leaves the item to be
  // rebuilt by the next call.
  if (items_.SetText(kItemXml, i, xml.Data(), xml.Length()) != kOk) return kOutOfMemory;
  items_.SetStale(i, false);
  return kOk;
}

// Builds the whole feed aside in out and replaces RSSData at the end. Items that were not changed
// are still read from the old RSSData while they are copied, so it must stay in place until the
// last one is done.
int RssClient::BuildFeed() {
  // The default goes into the model and not just into the text, so that the field and the written
  // feed agree.
  if (channel_[kChannelGenerator].IsEmpty()) {
    if (int rc = SetChannelGenerator(kRssDefaultGenerator)) return rc;
  }
  ByteString out;
  int rc = kOk;
  if (!XMLProlog.IsEmpty()) {
    rc = out.AppendString(XMLProlog);
    // A prolog that ends in a line break already gets no second one.
    if (rc == kOk && !XMLProlog.EndsWith("\r\n")) rc = out.AppendText("\r\n");
  } else {
    rc = out.AppendText("<?xml version=\"1.0\"?>\r\n");
  }
  if (rc == kOk) rc = out.AppendText("<rss");
  static constexpr const char* kVersions[] = {"", "0.91", "0.92", "2.0"};
  // RSSVersion indexes the table, so the order of the texts must follow the constants. The range
  // test keeps a value outside it from reaching the array and leaves the attribute out, as for
  // kNoVersion.
  if (rc == kOk && RSSVersion > kNoVersion && RSSVersion <= kVersion20) {
    rc = out.AppendFormat(" version=\"%s\"", kVersions[RSSVersion]);
  }
  for (int i = 0; rc == kOk && i < NamespaceURI.Count(); ++i) {
    // The prefix and the URI of a declaration share one index in two lists. An empty prefix gives
    // the default declaration xmlns="...", the prefix "dc" gives xmlns:dc="...".
    const char* prefix = NamespacePrefix.GetItem(i);
    rc = out.AppendText(" xmlns");
    if (rc == kOk && *prefix != 0) rc = out.AppendFormat(":%s", prefix);
    if (rc == kOk) rc = out.AppendText("=\"");
    if (rc == kOk) rc = AppendXmlAttributeEscaped(out, NamespaceURI.GetItem(i));
    if (rc == kOk) rc = out.AppendChar('"');
  }
  if (rc == kOk) rc = out.AppendText(">\r\n  <channel>\r\n");
  // The steps up to here only append to out, so any failure among them is reported as lack of
  // memory.
  if (rc != kOk) return kOutOfMemory;
  if ((rc = WriteChannelElements(out)) != kOk) return rc;
  // Where each item's XML lands: once the feed is RSSData, the items' XML
  // is read from there.
  PodArray<uint64_t> spans;  // start << 32 | length
  if (spans.SetCount(ItemCount()) != kOk) return kOutOfMemory;
  for (int i = 0; i < ItemCount(); ++i) {
    // Must come before View: storing rebuilt XML can move the store's memory, and a pointer taken
    // earlier would then dangle.
    if ((rc = RebuildItemXml(i)) != kOk) return rc;
    int length = 0;
    const char* xml = items_.View(kItemXml, i, length);
    // Taken before the append, when the length of out is where the item will start. With 300 bytes
    // written and an item of 50, the entry holds 300 in the upper half and 50 in the lower.
    spans.Set(i, static_cast<uint64_t>(out.Length()) << 32 | static_cast<uint32_t>(length));
    if (out.AppendBytes(xml, length) != kOk) return kOutOfMemory;
  }
  if (out.AppendText("  </channel>\r\n</rss>\r\n") != kOk) return kOutOfMemory;
  // From here until the loop below is done, spans of the earlier text would be applied to the new
  // one, so nothing may read item XML in between.
  RSSData = std::move(out);
  for (int i = 0; i < ItemCount(); ++i) {
    // The shift gives back the start, and the cast to 32 bits keeps just the length: 300 and 50 in
    // the case above.
    items_.SetSpan(i, static_cast<uint32_t>(spans.Get(i) >> 32), static_cast<uint32_t>(spans.Get(i)));
  }
  return kOk;
}

// Writes RSSData as it stands if the feed is unmodified, so a feed that was read and not changed
// keeps its own layout. The text is built first when there is none yet or when a change was made.
int RssClient::WriteFile(const char* path) {
  if (RSSData.IsEmpty() || FeedModified != 0) {
    if (int rc = BuildFeed()) return rc;
  }
  FileHandle file;
  if (file.OpenForWrite(path != nullptr ? path : "", 0, true) != kOk) {
    return SetError(kRssOpenFile, "Can't open file for writing.");
  }
  if (file.Write(RSSData.Data(), RSSData.Length()) != kOk) return SetError(kRssWriteFileFailed, "Error writing to local file.");
  file.Close();
  return kOk;
}

// ---- Paths ------------------------------------------------------------------------------

int RssClient::ParseItemPath(const char*& path) {
  if (*path == '/') ++path;
  if (std::strncmp(path, "rss/", 4) == 0) path += 4;
  if (std::strncmp(path, "channel/", 8) == 0) path += 8;
  if (std::strncmp(path, "item[", 5) != 0) return -1;
  const char* p = path + 5;
  const int32_t n = ParseInt32(p);
  const char* slash = std::strchr(p, '/');
  // Without a slash after the index, as in "item[2]", path ends up empty, which stands for the
  // item itself.
  path = slash != nullptr ? slash + 1 : p + std::strlen(p);
  // Paths count items from 1, the store from 0.
  if (n < 1 || n > ItemCount()) {
    SetLastErrorText(kRssItemIndexText);
    return -2;
  }
  return n - 1;
}

// Parses a small document, either the one item or the channel without its items, and reads the
// value from it. The caller gets a pointer into PathValueResult, which the next call overwrites;
// on failure value is "".
int RssClient::GetPathValue(const char* path, const char*& value) {
  value = "";
  PathValueResult.Clear();
  const char* inner = path != nullptr ? path : "";
  XmlDomReader reader;
  int rc = PrepareReader(reader);
  if (rc != kOk) return ReaderFailed(reader, rc);
  const int item = ParseItemPath(inner);
  if (item == -2) return SetError(kRssInvalidPath, "Invalid XPath.");
  if (item >= 0) {
    // The XML is what gets searched, so changes made to the fields must be written into it first.
    if ((rc = RebuildItemXml(item)) != kOk) return rc;
    int length = 0;
    const char* xml = items_.View(kItemXml, item, length);
    rc = reader.InputBytes(xml, static_cast<uint32_t>(length));
    if (rc == kOk) rc = reader.Finish(1);
    if (rc == kOk) rc = reader.SetXPath("/item");
  } else {
    // The elements are written one after another without a common root, so a channel element is
    // put around them to make one document.
    ByteString text;
    if (text.AppendText("<channel>") != kOk) return kOutOfMemory;
    if ((rc = WriteChannelElements(text)) != kOk) return rc;
    if (text.AppendText("</channel>") != kOk) return kOutOfMemory;
    rc = reader.InputBytes(text.Data(), static_cast<uint32_t>(text.Length()));
    if (rc == kOk) rc = reader.Finish(1);
    if (rc == kOk) rc = reader.SetXPath("/channel");
  }
  if (rc != kOk) return ReaderFailed(reader, rc);
  ByteString element;
  if (element.Assign(inner) != kOk) return kOutOfMemory;
  // Splits "enclosure@url" into the element "enclosure" and the attribute "url". The attribute
  // points into the caller's path, so cutting element short below does not affect it.
  const int at = element.IndexOf("@");
  const char* attribute = at >= 0 ? inner + at + 1 : nullptr;
  if (at >= 0) element.Resize(at);
  // An empty element, as for "@name" or an empty path, stays on the root chosen above. Otherwise
  // the path is taken from that root on.
  if (!element.IsEmpty() && (rc = reader.SetXPath(element.CStr())) != kOk) return ReaderFailed(reader, rc);
  const char* found = "";
  if (attribute != nullptr) {
    if ((rc = reader.GetAttribute(attribute, found)) != kOk) return ReaderFailed(reader, rc);
  } else {
    found = reader.parser.Document().GetText();
  }
  // Copied because the reader and its document are gone when the method returns.
  if (PathValueResult.Assign(found != nullptr ? found : "") != kOk) return kOutOfMemory;
  value = PathValueResult.CStr();
  return kOk;
}

// Sets the value at a path inside kept XML. The extra XML may be several elements in a row or
// none, so it is wrapped in one root element to be parsed as a document. The result goes to out,
// and the caller's string is not changed.
int RssClient::RewriteExtraXml(const char* wrapper, const ByteString& extra, const char* path, const char* value,
                               ByteString& out) {
  ByteString text, absolute, writablePath;
  if (text.AppendFormat("<%s>", wrapper) != kOk || text.AppendString(extra) != kOk ||
      text.AppendFormat("</%s>", wrapper) != kOk || absolute.Format("/%s", wrapper) != kOk ||
      writablePath.Assign(path) != kOk) {
    return kOutOfMemory;
  }
  XmlDomReader reader;
  int rc = PrepareReader(reader);
  if (rc == kOk) rc = reader.InputBytes(text.Data(), static_cast<uint32_t>(text.Length()));
  if (rc == kOk) rc = reader.Finish(1);
  if (rc == kOk) rc = reader.SetXPath(absolute.CStr());
  if (rc != kOk) return ReaderFailed(reader, rc);
  XmlPathValueRewriter rewriter;
  rewriter.errorTarget = this;
  // The rewriter is handed a path it can write to, hence the copy instead of the caller's text.
  return rewriter.WriteWithValueAtPath(reader, out, writablePath.MutableData(), value);
}

// Sets the value a path names. Paths with a field of their own go to the field setters; the rest
// are applied to the kept extra XML of the item or channel. A null value counts as empty.
int RssClient::SetPathValue(const char* path, const char* value) {
  const char* inner = path != nullptr ? path : "";
  if (value == nullptr) value = "";
  const int item = ParseItemPath(inner);
  if (item == -2) return SetError(kRssInvalidPath, "Invalid XPath.");
  if (item >= 0) {
    static constexpr RssNameField kItemPaths[] = {
        {"title", kItemTitle},           {"description", kItemDescription},
        {"link", kItemLink},             {"author", kItemAuthor},
        {"comments", kItemComments},     {"pubDate", kItemPubDate},
        {"source", kItemSource},         {"source@url", kItemSourceUrl},
        {"category", kItemCategory},     {"category@domain", kItemCategoryDomain},
        {"guid", kItemGuid},             {"enclosure@length", kItemEnclosureLength},
        {"enclosure@type", kItemEnclosureType}, {"enclosure@url", kItemEnclosureUrl},
    };
    // The match is on the whole remaining path, with the attribute joined by "@": for
    // "item[1]/source@url" that is "source@url" and the source's URL field of item 0.
    const int field = RssFieldNamed(kItemPaths, inner);
    if (field >= 0) return SetItemField(field, item, value);
    // Handled apart from the table because the flag is kept as a bit of the item and not as one of
    // its texts.
    if (std::strcmp(inner, "guid@isPermaLink") == 0) return SetItemGuidIsPermaLinkText(item, value);
    ByteString extra, rewritten;
    // A copy, since the text belongs to the store, whose memory may move when the result is set.
    if (extra.Assign(items_.Text(kItemAdditionalData, item)) != kOk) return kOutOfMemory;
    if (int rc = RewriteExtraXml("item", extra, inner, value, rewritten)) return rc;
    if (int rc = SetItemAdditionalData(item, rewritten.CStr())) return rc;
    // Set by hand in this branch so that WriteFile builds the feed again.
    FeedModified = 1;
    return kOk;
  }
  static constexpr RssNameField kChannelPaths[] = {
      {"title", kChannelTitle},
      {"link", kChannelLink},
      {"description", kChannelDescription},
      {"language", kChannelLanguage},
      {"copyright", kChannelCopyright},
      {"managingEditor", kChannelManagingEditor},
      {"webMaster", kChannelWebMaster},
      {"pubDate", kChannelPubDate},
      {"lastBuildDate", kChannelLastBuildDate},
      {"docs", kChannelDocs},
      {"generator", kChannelGenerator},
      {"category", kChannelCategory},
      {"category@domain", kChannelCategoryDomain},
      {"image@description", kChannelImageDescription},
      {"image@height", kChannelImageHeight},
      {"image@link", kChannelImageLink},
      {"image@title", kChannelImageTitle},
      {"image@url", kChannelImageUrl},
      {"image@width", kChannelImageWidth},
      {"skipDays", kChannelSkipDays},
      {"skipHours", kChannelSkipHours},
      {"ttl", kChannelTtl},
      {"textinput@title", kTextInputTitle},
      {"textinput@description", kTextInputDescription},
      {"textinput@name", kTextInputName},
      {"textinput@link", kTextInputLink},
  };
  // The names of image and textinput values carry "@" because the writer puts them out as
  // attributes, so the same path works here and in GetPathValue.
  const int field = RssFieldNamed(kChannelPaths, inner);
  if (field >= 0) return SetChannelField(field, value);
  ByteString rewritten;
  if (int rc = RewriteExtraXml("channel", ChannelExtraXml, inner, value, rewritten)) return rc;
  // Replaced after the rewrite has succeeded; a path that cannot be applied leaves the channel's
  // extra XML as it was.
  if (ChannelExtraXml.CopyFrom(rewritten) != kOk) return kOutOfMemory;
  FeedModified = 1;
  return kOk;
}

}  // namespace velquor

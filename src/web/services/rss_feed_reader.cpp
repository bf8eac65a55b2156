// RssClient: feed text into the feed model. RSS 0.91/0.92/2.0 (root rss)
// and RSS 1.0 (root RDF) documents are read into the feed reader's document
// and walked child by child; the item-XML reader serves ItemXML.
#include <cstring>
#include <utility>

#include "foundation/io/file_handle.h"
#include "web/services/rss_client_engine.h"

namespace velquor {

namespace {

bool Is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// The named attribute of the reader's current element; "" when absent.
const char* AttributeOf(XmlDomReader& reader, const char* name) {
  const char* value = reader.FindAttribute(name);
  return value != nullptr ? value : "";
}

// Maps the version attribute's text to the model's constant. An absent attribute arrives as "" and
// gives kNoVersion, for which BuildFeed writes no version attribute. A text such as "0.93" gives
// kVersion20, so it goes out as "2.0" once the feed is built again.
int32_t VersionOf(const char* text) {
  if (*text == 0) return RssClient::kNoVersion;
  if (Is(text, "0.91")) return RssClient::kVersion091;
  if (Is(text, "0.92")) return RssClient::kVersion092;
  return RssClient::kVersion20;  // "2.0", and texts it does not know
}

// One item's fields while its children are read.
struct ItemFields {
  // Indexed by the kItem constants and handed whole to the item store's Append, so each text must
  // sit at its own field number.
  ByteString text[RssClient::kItemFieldCount];
  ByteString permaLink;
};

}  // namespace

// Stores one channel child if its name has a field and returns false if not. ParseRssChannel keeps
// a refused child as XML; ParseRdfFeed ignores the result, so there the child is dropped.
bool RssClient::ParseChannelChild(XmlDomReader& reader, const char* name) {
  static constexpr RssNameField kOthers[] = {{"generator", kChannelGenerator}, {"skipDays", kChannelSkipDays},
                                             {"skipHours", kChannelSkipHours}, {"ttl", kChannelTtl},
                                             {"category", kChannelCategory}};
  int field = RssFieldNamed(kChannelTextElements, name);
  if (field < 0) field = RssFieldNamed(kOthers, name);
  if (field < 0) return false;
  // Set even when the attribute is absent, so that a later category without a domain does not keep
  // the domain of an earlier one.
  if (field == kChannelCategory) SetChannelField(kChannelCategoryDomain, AttributeOf(reader, "domain"));
  SetChannelField(field, reader.parser.Document().GetText());
  return true;
}

void RssClient::ParseImageChild(XmlDomReader& reader, const char* name) {
  const int field = RssFieldNamed(kImageElements, name);
  if (field >= 0) SetChannelField(field, reader.parser.Document().GetText());
}

// Copies the text before the overload below resets the feed. A null text counts as empty whatever
// the length says, and a failed copy leaves the current feed as it was.
int RssClient::ParseFeed(const char* text, int length) {
  ByteString body;
  if (body.Assign(text != nullptr ? text : "", text != nullptr ? length : 0) != kOk) return kOutOfMemory;
  return ParseFeed(std::move(body));
}

// Takes over the text as RSSData, reads it through the feed reader and fills the fields. The old
// feed is gone from the first step on, so a text that does not parse does not bring it back.
int RssClient::ParseFeed(ByteString&& body) {
  // The host's Timeout is no part of the feed: a parse leaves it alone.
  ResetFeed();
  RSSData = std::move(body);
  body.Clear();
  // An empty text is no error: it leaves an empty, unmodified feed.
  if (RSSData.IsEmpty()) {
    FeedModified = 0;
    return kOk;
  }
  if (int rc = PrepareReader(feed)) return rc;
  // The reader handles the parser's events itself while the text goes in; the handler is taken off
  // again after Finish, before the finished tree is walked.
  feed.parser.handler = &feed;
  feed.parser.codePage = feed.CodePage = GetCodePage();
  feed.ElementDepth = 0;
  // Read in place: RSSData stays as it is until the parser is cleared below.
  int rc = feed.InputBytes(RSSData.Data(), static_cast<uint32_t>(RSSData.Length()), true);
  if (rc == kOk) rc = feed.Finish(1);
  feed.parser.handler = nullptr;
  // The tree is walked only after a full parse. Either way the result is in rc before the parser
  // is cleared, so both outcomes share the cleanup below.
  if (rc == kOk) rc = ParseFeedDocument();
  else rc = ReaderFailed(feed, rc);
  // The fields hold what the document said: its tree goes at once.
  feed.parser.Clear();
  return rc;
}

int RssClient::ParseFeedDocument() {
  // TryMoveToXPath gives 0 when there is no such element. A root that is neither RDF nor rss
  // therefore ends as the error of the SetXPath below.
  if (feed.parser.TryMoveToXPath("/RDF") != 0) return ParseRdfFeed();
  if (int rc = feed.SetXPath("/rss")) return ReaderFailed(feed, rc);
  RSSVersion = VersionOf(AttributeOf(feed, "version"));
  if (int rc = ParseRssChannel()) return rc;
  // Cleared last, once the field setters have run, so that a feed just read counts as unmodified
  // and WriteFile puts out RSSData as it came in.
  FeedModified = 0;
  return kOk;
}

// Walks the channel's children once for fields, items and unknown elements, then goes to the image
// by path. Names are compared with their prefix, so a prefixed child does not land in the plain
// field of the same local name but goes to ChannelExtraXml.
int RssClient::ParseRssChannel() {
  int rc = feed.SetXPath("/rss/channel");
  if (rc != kOk) return ReaderFailed(feed, rc);
  XmlCompactDom& dom = feed.parser.Document();
  ByteString name;
  rc = ForEachChild(feed, [&]() -> int {
    // A copy of the name, so that element stays valid while the text and attributes are read from
    // the same document.
    if (name.Assign(dom.GetQualifiedName()) != kOk) return kOutOfMemory;
    const char* element = name.CStr();
    // skipDays and skipHours in their RSS 2.0 form hold day and hour
    // elements, which no field takes: the element is kept as XML instead.
    const bool skipList = (Is(element, "skipDays") || Is(element, "skipHours")) && feed.ChildCount() > 0;
    if (!skipList && ParseChannelChild(feed, element)) return kOk;
    if (Is(element, "textinput")) {
      SetChannelField(kTextInputTitle, AttributeOf(feed, "title"));
      SetChannelField(kTextInputDescription, AttributeOf(feed, "description"));
      SetChannelField(kTextInputName, AttributeOf(feed, "name"));
      SetChannelField(kTextInputLink, AttributeOf(feed, "link"));
    } else if (Is(element, "item")) {
      // Items are appended in the order they stand in the channel, which gives them their indexes.
      return ParseItem(feed);
    } else if (!Is(element, "image")) {
      const char* subtree = feed.GetSubTree();
      if (subtree == nullptr) return ReaderFailed(feed, feed.parser.SetErrorCode(XmlParser::kSubtreeUnavailable));
      if (ChannelExtraXml.AppendText(subtree) != kOk) return kOutOfMemory;
    }
    return kOk;
  });
  if (rc != kOk) return rc;
  // The image is optional: without one the channel is complete here.
  if (feed.parser.TryMoveToXPath("/rss/channel/image") == 0) return kOk;
  // The image as the writer puts it, attributes of one empty element, and
  // as other feeds write it, child elements (which win).
  for (const RssNameField& a : kImageElements) {
    const char* value = feed.FindAttribute(a.name);
    if (value != nullptr) SetChannelField(a.field, value);
  }
  return ParseImageChildren(feed);
}

// Expects the reader to stand on the image element. Children are matched by local name, and those
// without a field are dropped.
int RssClient::ParseImageChildren(XmlDomReader& reader) {
  XmlCompactDom& dom = reader.parser.Document();
  ByteString name;
  return ForEachChild(reader, [&]() -> int {
    if (name.Assign(dom.GetLocalName()) != kOk) return kOutOfMemory;
    ParseImageChild(reader, name.CStr());
    return kOk;
  });
}

// In this format the items, the image and the textinput are siblings of the channel under the
// root, so each is reached by its own path from /RDF instead of in one walk of the channel.
int RssClient::ParseRdfFeed() {
  // Read before any move, while the reader still stands on the root where TryMoveToXPath left it.
  RSSVersion = VersionOf(AttributeOf(feed, "version"));
  int rc = feed.SetXPath("/RDF/channel");
  if (rc != kOk) return ReaderFailed(feed, rc);
  XmlCompactDom& dom = feed.parser.Document();
  ByteString name;
  rc = ForEachChild(feed, [&]() -> int {
    if (name.Assign(dom.GetLocalName()) != kOk) return kOutOfMemory;
    ParseChannelChild(feed, name.CStr());
    return kOk;
  });
  if (rc != kOk) return rc;
  // Back to the root: the walk above was of the channel's children, and the items are not among
  // them.
  feed.SetXPath("/RDF");
  rc = ForEachChild(feed, [&]() -> int { return Is(dom.GetLocalName(), "item") ? ParseItem(feed) : kOk; });
  if (rc != kOk) return rc;
  if (feed.parser.TryMoveToXPath("/RDF/image") != 0 && (rc = ParseImageChildren(feed)) != kOk) return rc;
  if (feed.parser.TryMoveToXPath("/RDF/textinput") != 0) {
    // Here the four values are child elements of textinput, where ParseRssChannel takes them from
    // attributes.
    static constexpr RssNameField kTextInput[] = {{"title", kTextInputTitle}, {"description", kTextInputDescription},
                      {"name", kTextInputName}, {"link", kTextInputLink}};
    ForEachChild(feed, [&]() -> int {
      for (const auto& t : kTextInput) {
        if (Is(dom.GetLocalName(), t.name)) SetChannelField(t.field, dom.GetText());
      }
      return kOk;
    });
  }
  FeedModified = 0;
  return kOk;
}

// Gathers the item's fields in local strings and appends them to the store in one go. That writes
// a single record, where setting the fields one by one would write the record anew each time, and
// an item that fails midway adds nothing to the list.
int RssClient::ParseItem(XmlDomReader& reader) {
  XmlCompactDom& dom = reader.parser.Document();
  ItemFields item;
  ByteString* f = item.text;
  // The item's XML as it stands in RSSData is kept as a span of it; only
  // where the parser's text differs from RSSData's bytes is it copied.
  const uint32_t record = dom.Current();
  const uint32_t start = dom.FieldAt(record, XmlCompactDom::kSubtreeStart);
  const uint32_t end = dom.FieldAt(record, XmlCompactDom::kSubtreeEndInInput);
  // The offsets count in the parser's input, so they serve for RSSData only if the same bytes
  // stand at the same place. The bounds come first because memcmp reads both buffers up to end. An
  // item from 400 to 650 becomes the span at 400 with length 250.
  const bool span = start < end && end <= reader.parser.InputLength() && end <= static_cast<uint32_t>(RSSData.Length()) &&
                    std::memcmp(reader.parser.Input() + start, RSSData.Data() + start, end - start) == 0;
  if (!span) {
    // Taken before the walk of the children, while the reader stands on the item itself.
    const char* whole = reader.GetSubTree();
    if (whole == nullptr) return ReaderFailed(reader, reader.parser.SetErrorCode(XmlParser::kSubtreeUnavailable));
    if (f[kItemXml].Assign(whole) != kOk) return kOutOfMemory;
  }
  ByteString name;
  const int walked = ForEachChild(reader, [&]() -> int {
    if (name.Assign(dom.GetQualifiedName()) != kOk) return kOutOfMemory;
    const char* element = name.CStr();
    int taken = 0;  // 1 taken; 0 kept as extra XML
    for (const RssNameField& t : kItemTextElements) {
      // The first text that is not empty wins. With titles "", "A" and "B" the field ends as "A",
      // and the third element is kept as extra XML.
      if (Is(element, t.name) && f[t.field].IsEmpty()) {
        if (f[t.field].Assign(dom.GetText()) != kOk) return kOutOfMemory;
        taken = 1;
      }
    }
    // Unlike the elements around it, source has no test for an earlier value, so the last one in
    // the item stays.
    if (Is(element, "source")) {
      if (f[kItemSource].Assign(dom.GetText()) != kOk ||
          f[kItemSourceUrl].Assign(AttributeOf(reader, "url")) != kOk) {
        return kOutOfMemory;
      }
      taken = 1;
    } else if (Is(element, "category") && f[kItemCategory].IsEmpty() && f[kItemCategoryDomain].IsEmpty()) {
      if (f[kItemCategory].Assign(dom.GetText()) != kOk ||
          f[kItemCategoryDomain].Assign(AttributeOf(reader, "domain")) != kOk) {
        return kOutOfMemory;
      }
      taken = 1;
    } else if (Is(element, "guid") && f[kItemGuid].IsEmpty()) {
      if (f[kItemGuid].Assign(dom.GetText()) != kOk ||
          item.permaLink.Assign(AttributeOf(reader, "isPermaLink")) != kOk) {
        return kOutOfMemory;
      }
      taken = 1;
    } else if (Is(element, "enclosure") && f[kItemEnclosureLength].IsEmpty() && f[kItemEnclosureType].IsEmpty() &&
               f[kItemEnclosureUrl].IsEmpty()) {
      if (f[kItemEnclosureLength].Assign(AttributeOf(reader, "length")) != kOk ||
          f[kItemEnclosureType].Assign(AttributeOf(reader, "type")) != kOk ||
          f[kItemEnclosureUrl].Assign(AttributeOf(reader, "url")) != kOk) {
        return kOutOfMemory;
      }
      taken = 1;
    }
    if (taken == 0) {
      const char* subtree = reader.GetSubTree();
      if (subtree == nullptr) return ReaderFailed(reader, reader.parser.SetErrorCode(XmlParser::kSubtreeUnavailable));
      // Unread children are joined in document order, and WriteItem puts them back before the
      // closing tag.
      if (f[kItemAdditionalData].AppendText(subtree) != kOk) return kOutOfMemory;
    }
    return kOk;
  });
  if (walked != kOk) return walked;
  // The first letter decides: "false" and "no" turn the flag off, "true" leaves it on. A missing
  // attribute or a missing guid counts as on, the same default an empty slot of the store has.
  const char p = item.permaLink.IsEmpty() ? 'T' : item.permaLink[0];
  const bool off = p == '0' || p == 'F' || p == 'N' || p == 'f' || p == 'n';
  if (items_.Append(f, !off) != kOk) return kOutOfMemory;
  // The span needs the item's index, so it is set after Append. The XML field is empty in this
  // case, and the text is read out of RSSData.
  if (span) items_.SetSpan(items_.Count() - 1, start, end - start);
  return kOk;
}

// Replaces item i by what the given XML says; its root must be item. The item is cleared before
// the XML is read, so elements the XML lacks end up empty, and XML that does not parse leaves the
// item cleared.
int RssClient::SetItemXml(int i, const char* xml) {
  if (int rc = ClearItem(i)) return rc;
  XmlDomReader reader;
  int rc = PrepareReader(reader);
  if (rc == kOk) rc = reader.Input(xml != nullptr ? xml : "");
  if (rc == kOk) rc = reader.Finish(1);
  if (rc == kOk) rc = reader.SetXPath("/item");
  if (rc != kOk) return ReaderFailed(reader, rc);
  XmlCompactDom& dom = reader.parser.Document();
  ByteString name, extra;
  rc = ForEachChild(reader, [&]() -> int {
    int rc = kOk;
    if (name.Assign(dom.GetQualifiedName()) != kOk) return kOutOfMemory;
    const char* element = name.CStr();
    bool taken = false;
    const int field = RssFieldNamed(kItemTextElements, element);
    if (field >= 0) {
      // There is no test for an earlier value as in ParseItem: each repeated element is set again
      // over the one before.
      if ((rc = SetItemField(field, i, dom.GetText())) != kOk) return rc;
      taken = true;
    } else if (Is(element, "guid")) {
      if ((rc = SetItemField(kItemGuid, i, dom.GetText())) != kOk) return rc;
      taken = true;
      const char* flag = reader.FindAttribute("isPermaLink");
      // The flag is set even when the attribute is absent, with "1" as the default.
      if ((rc = SetItemGuidIsPermaLinkText(i, flag != nullptr ? flag : "1")) != kOk) return rc;
    } else if (Is(element, "source")) {
      rc = SetItemField(kItemSource, i, dom.GetText());
      if (rc == kOk) rc = SetItemField(kItemSourceUrl, i, AttributeOf(reader, "url"));
      taken = true;
    } else if (Is(element, "category")) {
      rc = SetItemField(kItemCategory, i, dom.GetText());
      if (rc == kOk) rc = SetItemField(kItemCategoryDomain, i, AttributeOf(reader, "domain"));
      taken = true;
    } else if (Is(element, "enclosure")) {
      rc = SetItemField(kItemEnclosureLength, i, AttributeOf(reader, "length"));
      if (rc == kOk) rc = SetItemField(kItemEnclosureType, i, AttributeOf(reader, "type"));
      if (rc == kOk) rc = SetItemField(kItemEnclosureUrl, i, AttributeOf(reader, "url"));
      taken = true;
    }
    if (rc != kOk) return rc;
    if (!taken) {
      const char* subtree = reader.GetSubTree();
      if (subtree == nullptr) return ReaderFailed(reader, reader.parser.SetErrorCode(XmlParser::kSubtreeUnavailable));
      // Collected aside and stored once after the walk, so that the item's record is not rewritten
      // for each unknown child.
      if (extra.AppendText(subtree) != kOk) return kOutOfMemory;
    }
    return kOk;
  });
  if (rc != kOk) return rc;
  if ((rc = SetItemAdditionalData(i, extra.CStr())) != kOk) return rc;
  // The XML goes in after the fields, and the stale mark is cleared after both. RebuildItemXml
  // then leaves the given text alone instead of writing it anew from the fields.
  if ((rc = SetItemField(kItemXml, i, xml != nullptr ? xml : "")) != kOk) return rc;
  items_.SetStale(i, false);
  FeedModified = 1;
  return kOk;
}

// Code 3 from the read is reported as a failure to open; other codes are passed on as they are.
// The current feed is untouched until the whole file has been read, and the content is then moved,
// not copied.
int RssClient::ReadFile(const char* path) {
  ByteString content;
  const int rc = FileHandle::ReadWholeFile(path != nullptr ? path : "", content);
  if (rc == 3) return SetError(kRssOpenFile, "Can't open file for reading.");
  if (rc != kOk) return SetError(rc, "Error reading from local file.");
  return ParseFeed(std::move(content));
}

}  // namespace velquor

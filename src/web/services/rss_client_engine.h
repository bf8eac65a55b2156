// RssClient: the engine of the RSS component. An HTTP client that keeps one
// feed in memory: the channel as text fields, the items as parallel lists
// (one entry per item), the namespace declarations of the root, and the
// feed text (RSSData). It reads RSS 0.91/0.92/2.0 and RSS 1.0 documents into
// the fields (rss_feed_reader.cpp), builds the text back from them
// (rss_feed_writer.cpp), reads and changes single values by path
// (rss_feed_writer.cpp) and walks OPML outline files (rss_client_engine.cpp).
//
// Nothing in the model interprets a value: dates, numbers and the like are
// kept as the text given or read. While FeedModified is set, RSSData is
// built again from the fields before it is read, written to a file or sent.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

#include "foundation/frame/component_event.h"
#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"
#include "http/engine/http_client_engine.h"
#include "http/engine/http_component_events.h"
#include "velquor/web/rss.h"
#include "web/services/rss_item_store.h"
#include "xml/xml_dom_reader.h"

namespace velquor {

// The component's events, numbered in the order of their names.
struct RssEvents {
  using Text = event_arg::Text;
  using Int = event_arg::Int;
  VELQUOR_HTTP_COMMON_EVENT(RSS, CONNECTED, Connected);
  VELQUOR_HTTP_COMMON_EVENT(RSS, CONNECTIONSTATUS, ConnectionStatus);
  VELQUOR_HTTP_COMMON_EVENT(RSS, DISCONNECTED, Disconnected);
  VELQUOR_HTTP_COMMON_EVENT(RSS, ENDTRANSFER, EndTransfer);
  VELQUOR_HTTP_COMMON_EVENT(RSS, ERROR, Error);
  VELQUOR_HTTP_COMMON_EVENT(RSS, HEADER, Header);
  VELQUOR_HTTP_COMMON_EVENT(RSS, LOG, Log);
  static constexpr Event<Text, Text> kOPMLHeader{VELQUOR_EVENT(RSS, OPMLHEADER, "OPMLHeader")};
  static constexpr Event<Int, Text, Text, Text, Text, Text, Text, Text, Text, Text> kOPMLOutline{
      VELQUOR_EVENT(RSS, OPMLOUTLINE, "OPMLOutline")};
  VELQUOR_HTTP_COMMON_EVENT(RSS, REDIRECT, Redirect);
  VELQUOR_HTTP_COMMON_EVENT(RSS, SETCOOKIE, SetCookie);
  VELQUOR_HTTP_COMMON_EVENT(RSS, SSLSERVERAUTHENTICATION, SSLServerAuthentication);
  VELQUOR_HTTP_COMMON_EVENT(RSS, SSLSTATUS, SSLStatus);
  VELQUOR_HTTP_COMMON_EVENT(RSS, STARTTRANSFER, StartTransfer);
  VELQUOR_HTTP_COMMON_EVENT(RSS, STATUS, Status);
  VELQUOR_HTTP_COMMON_EVENT(RSS, TRANSFER, Transfer);
  static constexpr EventInfo kAll[] = {
      kConnected.Info(),  kConnectionStatus.Info(), kDisconnected.Info(), kEndTransfer.Info(),
      kError.Info(),      kHeader.Info(),           kLog.Info(),          kOPMLHeader.Info(),
      kOPMLOutline.Info(), kRedirect.Info(),        kSetCookie.Info(),    kSSLServerAuthentication.Info(),
      kSSLStatus.Info(),  kStartTransfer.Info(),    kStatus.Info(),       kTransfer.Info()};
};

// Result codes and texts of the RSS level.
constexpr int kRssWriteFileFailed = VELQUOR_RSS_ERR_WRITE_FILE;
constexpr int kRssInvalidPath = VELQUOR_RSS_ERR_INVALID_PATH;
constexpr int kRssBadVersion = VELQUOR_RSS_ERR_BAD_VERSION;
constexpr int kRssBadPermaLink = VELQUOR_RSS_ERR_BAD_PERMALINK;
constexpr int kRssOpenFile = VELQUOR_RSS_ERR_OPEN_FILE;
constexpr int kRssIndex = VELQUOR_RSS_ERR_INDEX;
constexpr int kRssNoOpmlRoot = VELQUOR_RSS_ERR_NO_OPML_ROOT;
constexpr int kRssOpmlDepth = VELQUOR_RSS_ERR_OPML_DEPTH;
inline constexpr char kRssItemIndexText[] = "Invalid Index";
inline constexpr char kRssNamespaceIndexText[] = "Invalid index.";
inline constexpr char kRssDefaultGenerator[] = "Velquor RSS Component";
// Outlines below this many levels of outlines are not walked.
constexpr int kOpmlMaxOutlineDepth = 64;

class RssClient;

// One row of the tables that map element names, attribute names and paths
// onto the fields of the channel or of an item.
struct RssNameField {
  const char* name;
  int field;
};

// The feed reader: a document reader whose element callbacks record the
// namespace declarations of the root element.
class RssXmlHandler final : public XmlDomReader {
 public:
  int StartElement(const char* namespaceUri, const char* element, const char* qualifiedName, int isEmpty) override;
  int EndElement(const char* namespaceUri, const char* element, const char* qualifiedName, int isEmpty) override;

  int32_t ElementDepth = 0;
  RssClient* engine = nullptr;
};

// The walk of an OPML document: head children and body outlines reported in
// document order through the two hooks.
class OpmlParser {
 public:
  virtual ~OpmlParser() = default;
  virtual int OnOpmlHeader(const char* name, const char* value);
  virtual int OnOpmlOutline(int level, const char* text, const char* type, const char* title, const char* url,
                            const char* xmlUrl, const char* htmlUrl, const char* created, const char* description,
                            const char* otherAttrs);

  // Reads the file and walks it; 0 or an error code (its text in the engine).
  int ReadOpml(const char* path);
  int ProcessDocument();
  int ProcessOutline(int level);
  // The text becomes the engine's error text; returns code.
  int SetError(int code, const char* text);
  // The reader's error: its code with its text stored in the engine.
  int ReaderFailed(int code);
  // The named attribute of the reader's current element; "" when absent.
  const char* Attribute(const char* name);

  XmlDomReader reader;
  ErrorHolder* errorTarget = nullptr;
};

// The OPML walk of the RSS engine: the hooks raise its events.
class RssOpmlReader final : public OpmlParser {
 public:
  int OnOpmlHeader(const char* name, const char* value) override;
  int OnOpmlOutline(int level, const char* text, const char* type, const char* title, const char* url,
                    const char* xmlUrl, const char* htmlUrl, const char* created, const char* description,
                    const char* otherAttrs) override;

  RssClient* engine = nullptr;
};

// Calls visit() with the reader on each child element of its current one,
// in order, each reached from the one before (constant time a step, where a
// path "[n]" walks the n children before it); the reader is back on the
// element afterwards. visit's first nonzero code ends the walk.
template <class Visit>
int ForEachChild(XmlDomReader& reader, Visit visit) {
  XmlCompactDom& dom = reader.parser.Document();
  const uint32_t parent = dom.Current();
  if (dom.MoveToChild(1, true) != kOk) return kOk;
  int rc = kOk;
  do {
    const uint32_t child = dom.Current();
    rc = visit();
    dom.SetCurrent(child);
  } while (rc == kOk && dom.MoveToNextSibling(true) == kOk);
  dom.SetCurrent(parent);
  return rc;
}

// The field that name selects in table; -1 when none does (names exact).
inline int RssFieldNamed(std::span<const RssNameField> table, const char* name) {
  for (const RssNameField& row : table) {
    if (std::strcmp(row.name, name) == 0) return row.field;
  }
  return -1;
}

class RssClient : public HttpEventRaisers<HttpClientEngine, RssEvents> {
 public:
  // The channel's fields and those of the text input, in the order of the
  // component's Channel properties (the text input last).
  enum ChannelField : int {
    kChannelCategory,
    kChannelCategoryDomain,
    kChannelCopyright,
    kChannelDescription,
    kChannelDocs,
    kChannelGenerator,
    kChannelImageDescription,
    kChannelImageHeight,
    kChannelImageLink,
    kChannelImageTitle,
    kChannelImageUrl,
    kChannelImageWidth,
    kChannelLanguage,
    kChannelLastBuildDate,
    kChannelLink,
    kChannelManagingEditor,
    kChannelPubDate,
    kChannelSkipDays,
    kChannelSkipHours,
    kChannelTitle,
    kChannelTtl,
    kChannelWebMaster,
    kTextInputTitle,
    kTextInputDescription,
    kTextInputName,
    kTextInputLink,
    kChannelFieldCount
  };
  // The item lists; all have the item count as their count.
  enum ItemField : int {
    kItemTitle,
    kItemDescription,
    kItemLink,
    kItemAuthor,
    kItemComments,
    kItemPubDate,
    kItemSource,
    kItemSourceUrl,
    kItemCategory,
    kItemCategoryDomain,
    kItemGuid,
    kItemEnclosureLength,
    kItemEnclosureType,
    kItemEnclosureUrl,
    kItemXml,
    kItemAdditionalData,
    kItemFieldCount
  };
  // The channel's plain text elements in the order the feed is built with
  // them, the parts of its image, and the plain text elements of an item.
  static constexpr RssNameField kChannelTextElements[] = {
      {"title", kChannelTitle},         {"link", kChannelLink},
      {"description", kChannelDescription}, {"language", kChannelLanguage},
      {"copyright", kChannelCopyright}, {"managingEditor", kChannelManagingEditor},
      {"webMaster", kChannelWebMaster}, {"pubDate", kChannelPubDate},
      {"lastBuildDate", kChannelLastBuildDate}, {"docs", kChannelDocs},
  };
  static constexpr RssNameField kImageElements[] = {
      {"description", kChannelImageDescription}, {"height", kChannelImageHeight}, {"link", kChannelImageLink},
      {"title", kChannelImageTitle},             {"url", kChannelImageUrl},       {"width", kChannelImageWidth},
  };
  static constexpr RssNameField kItemTextElements[] = {
      {"title", kItemTitle},   {"description", kItemDescription}, {"link", kItemLink},
      {"author", kItemAuthor}, {"comments", kItemComments},       {"pubDate", kItemPubDate},
  };
  // RSSVersion codes.
  enum : int32_t { kNoVersion = 0, kVersion091 = 1, kVersion092 = 2, kVersion20 = 3 };

  RssClient();
  RssClient(const RssClient&) = delete;
  RssClient& operator=(const RssClient&) = delete;

  // At creation: the HTTP level's reset, no limit on kept data, TCP
  // keep-alive on, then ResetComponent. false when a step fails.
  bool Reset();
  // The component's Reset: the feed emptied (ResetFeed) and Timeout 60 s;
  // the other HTTP settings stay. 0 or the first failing step's code.
  int ResetComponent() override;
  // The feed model back to its defaults (the first step of every parse):
  // fields, items and namespaces empty, ChannelGenerator the default text,
  // RSSVersion 3, XMLProlog and RSSData empty, FeedModified set.
  int ResetFeed();
  // "ChannelGenerator", "ValueFormat", "OtherHeaders", "XMLProlog",
  // "ItemAdditionalData(i)"; other names go on to the HTTP level.
  int Config(ConfigSetting* setting, const char*& result) override;

  // ---- Fields ------------------------------------------------------------------------
  const char* ChannelText(int field) const { return channel_[field].CStr(); }
  // Stores the text (null as "") and marks the feed modified. 0 or 200.
  int SetChannelField(int field, const char* text);
  int SetChannelGenerator(const char* text) { return SetChannelField(kChannelGenerator, text); }

  int ItemCount() const { return items_.Count(); }
  bool IsItemIndex(int i) const { return i >= 0 && i < ItemCount(); }
  const char* ItemText(int field, int i) const { return items_.Text(field, i); }
  // Resizes every list (new items: empty, isPermaLink 1, not stale); a
  // negative n changes nothing. Marks the feed modified.
  int SetItemCount(int n);
  // Marks item i stale, then replaces its field; 432 "Invalid Index".
  int SetItemField(int field, int i, const char* text);
  int SetItemTitle(int i, const char* text) { return SetItemField(kItemTitle, i, text); }
  int SetItemDescription(int i, const char* text) { return SetItemField(kItemDescription, i, text); }
  int SetItemLink(int i, const char* text) { return SetItemField(kItemLink, i, text); }
  int SetItemAdditionalData(int i, const char* text) { return SetItemField(kItemAdditionalData, i, text); }
  int GetItemGuidIsPermaLink(int i) const;
  int SetItemGuidIsPermaLink(int i, int flag);
  // By the first character: 0 F N f n false, 1 T Y t y true; others 235.
  int SetItemGuidIsPermaLinkText(int i, const char* text);
  int SetItemStale(int i, int flag);
  int ClearItem(int i);
  // The new item becomes item 0; the others move one place down.
  int AddItem(const char* title, const char* description, const char* link);
  // Item i's XML, rebuilt first when stale; "" with "Invalid Index" outside.
  const char* GetItemXml(int i);
  // Replaces item i by the item the XML text describes.
  int SetItemXml(int i, const char* xml);

  // ---- Namespaces ----------------------------------------------------------------------
  int NamespaceCount() const { return NamespaceURI.Count(); }
  int AddNamespace(const char* prefix, const char* uri);
  int DeclareNamespace(const char* prefix, const char* uri);
  int SetNamespaceCount(int n);

  // ---- Version and feed text -------------------------------------------------------------
  int SetRssVersion(int32_t version);
  // RSSData, built first when empty or modified (the build's code as the
  // last error code).
  const ByteString& GetRssData();
  int SetRssData(const char* text, int length) { return ParseFeed(text, length); }

  // ---- Parsing (rss_feed_reader.cpp) ----------------------------------------------------
  int ParseFeed(const char* text, int length);
  // The same with the text moved in as RSSData (body is left empty).
  int ParseFeed(ByteString&& body);
  int ReadFile(const char* path);

  // ---- Writing (rss_feed_writer.cpp) -----------------------------------------------------
  int BuildFeed();
  int WriteChannelElements(ByteString& out);
  int RebuildItemXml(int i);
  int WriteFile(const char* path);

  // ---- Paths (rss_feed_writer.cpp) --------------------------------------------------------
  // Drops "/", "rss/" and "channel/" and reads an item selector: the item
  // index with path advanced past it, -1 for a channel path, -2 for an item
  // number outside 1..ItemCount.
  int ParseItemPath(const char*& path);
  int GetPathValue(const char* path, const char*& value);
  int SetPathValue(const char* path, const char* value);

  // ---- Network ---------------------------------------------------------------------------
  int GetUrl(const char* url);
  int GetFeed(const char* url);
  int Put(const char* url);

  // ---- OPML ------------------------------------------------------------------------------
  int ReadOpml(const char* path) { return opml.ReadOpml(path); }
  const char* OpmlAttribute(const char* name) { return opml.Attribute(name); }
  int FireOPMLHeader(const char* name, const char* value) {
    return RssEvents::kOPMLHeader.Fire(*this, name, value);
  }
  int FireOPMLOutline(int level, const char* text, const char* type, const char* title, const char* url,
                      const char* xmlUrl, const char* htmlUrl, const char* created, const char* description,
                      const char* otherAttrs) {
    return RssEvents::kOPMLOutline.Fire(*this, level, text, type, title, url, xmlUrl, htmlUrl, created,
                                        description, otherAttrs);
  }

  // Prepares a reader for a parse: cleared, building its document with the
  // text of every element kept, unknown prefixes accepted.
  static int PrepareReader(XmlDomReader& reader);

  ByteString RSSData;
  int32_t RSSVersion = kVersion20;
  int32_t ValueFormat = 0;
  uint8_t FeedModified = 1;
  ByteString XMLProlog;
  ByteString ChannelExtraXml;
  PackedStringList NamespacePrefix;
  PackedStringList NamespaceURI;
  ByteString PathValueResult;
  RssXmlHandler feed;
  RssOpmlReader opml;

 private:
  // The reader's failure: its code, its text as the engine's.
  int ReaderFailed(XmlDomReader& reader, int code);
  // The fields of the document the feed reader holds.
  int ParseFeedDocument();
  // The RSS 1.0 branch of ParseFeed, the reader on the root.
  int ParseRdfFeed();
  // The RSS 0.9x/2.0 channel, the reader on the root.
  int ParseRssChannel();
  // Stores the current element's text in the field the name selects; false
  // for a name outside the table.
  bool ParseChannelChild(XmlDomReader& reader, const char* name);
  void ParseImageChild(XmlDomReader& reader, const char* name);
  // The image's child elements, the reader on the image.
  int ParseImageChildren(XmlDomReader& reader);
  // The item at the reader's position appended after the last one.
  int ParseItem(XmlDomReader& reader);
  int WriteItem(int i, ByteString& out);
  // Rewrites the children of the wrapped XML text with value at path into
  // out; 0 or the reader's or the rewriter's code.
  int RewriteExtraXml(const char* wrapper, const ByteString& extra, const char* path, const char* value,
                      ByteString& out);

  ByteString channel_[kChannelFieldCount];
  // The items' XML is a span of RSSData while it is the text they were read
  // from or built into.
  RssItemStore items_{kItemXml, &RSSData};
  static_assert(kItemFieldCount == RssItemStore::kFields);
};

}  // namespace velquor

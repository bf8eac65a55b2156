// ODataClientEngine: the OData client on the HTTP engine. Every operation is
// one HTTP request: the URL from the service root, the resource path and the
// query options, the engine's own headers (Accept, the version headers,
// If-Match) in front of the host's, a body from the entry model; the answer
// goes to the response readers, which fill the entry list, the feed's
// Channel fields, the skip token and the schema model. A version header in
// any answer moves the engine to that version for the requests that follow.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "foundation/containers/lazy_pointer_array.h"
#include "foundation/json/json_parser.h"
#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"
#include "http/engine/http_client_engine.h"
#include "velquor/web/odata.h"
#include "web/odata/odata_entry.h"
#include "web/odata/odata_json_body.h"
#include "web/odata/odata_schema.h"
#include "xml/xml_dom_reader.h"

namespace velquor {

// Version codes.
enum ODataVersionCode : int32_t {
  kODataV2 = 0,
  kODataV3 = 1,
  kODataV4 = 2,
  kODataAuto = 3,
};

constexpr int kODataNoServiceRoot = VELQUOR_ODATA_ERR_NO_SERVICE_ROOT;
constexpr int kODataErrorResponse = VELQUOR_ODATA_ERR_RESPONSE;
constexpr int kODataMetadataError = VELQUOR_ODATA_ERR_METADATA;
constexpr int kCannotReadFile = 302;

// Bytes 0x20-0x7F; bit 0 set: written unchanged by AppendPercentEncoded.
// Path: letters, digits and * - . _ ~. Query: letters, digits and
// $ & * - . / = @ _.
extern const std::array<unsigned char, 96> kODataPathEncodeTable;
extern const std::array<unsigned char, 96> kODataQueryEncodeTable;

// The host side: the HTTP events plus the three of the OData level.
class ODataEventInterface : public HttpEventInterface {
 public:
  virtual void Entry(const char*, const char*, const char*, const char*) {}
  virtual void Entity(const char*) {}
  virtual void Property(const char*, const char*, int32_t) {}
};

class ODataClientEngine : public HttpClientEngine {
 public:
  ODataClientEngine() = default;
  ~ODataClientEngine() override { ODataEntry::CloseBlock(EntryBlock_); }

  // The reset after construction: the HTTP engine's, the readers cleared,
  // the defaults of the request fields.
  bool Reset();
  // Timeout 60 s, then ResetState.
  int ResetComponent() override;
  // Response state, selections and headers emptied; versions back to 3;
  // then the HTTP engine's request reset.
  int ResetState();
  void SetEventInterface(ODataEventInterface* events) {
    odataEvents = events;
    httpEvents = events;
  }

  // ---- Requests -----------------------------------------------------------------
  // The service's next link when one is held for the same query (the
  // token it gave unchanged in QuerySkipToken, the same root, resource path
  // and options); otherwise the query from the fields, and a held link and
  // its token are dropped.
  int QueryService();
  int GetSchema();
  int CreateEntry();
  int UpdateEntry();
  int UpdateProperty(const char* xPath, const char* value);
  int DeleteEntry();
  int CustomRequest(const char* method, const char* url, const char* postData);

  // ---- Request building -----------------------------------------------------------
  static int AppendPathSegment(ByteString& url, const char* segment, int encode);
  static int AppendQueryOption(ByteString& url, const char* option, int encode);
  // ServiceRootURI, ResourcePath, OtherQueryOptions.
  int BuildEntityUrl(ByteString& url);
  // The six query options of QueryService.
  int AppendQueryOptions(ByteString& url);
  // out = ServiceRootURI, OtherQueryOptions and the query options but the
  // skip token, each after its length: equal keys, equal queries. 0 or 200.
  int QueryKey(ByteString& out) const;
  // link as an absolute URL: as it is, or after the service root's scheme
  // and authority (a path from "/"), or after the service root.
  int ResolveAgainstServiceRoot(const char* link, ByteString& url);
  int SetAcceptForVersion();
  int AddVersionHeaders();
  int AddRequestHeader(const char* name, const char* value);
  // 1 when a line of the engine's headers or OtherHeaders carries that
  // header name (ASCII case-insensitive), else 0.
  int HasRequestHeader(const char* name);
  int AddIfMatch();
  // One request to url. otherOrigin: url is not the service's origin, so
  // the request goes as a redirect to another origin does, without the
  // Authorization and Cookie lines of OtherHeaders (on its own redirects
  // too).
  int SendRequest(int32_t action, const char* url, const char* body, int length, bool otherOrigin = false);
  // The value of the last response's first ETag header; null when none.
  const char* GetResponseETag();
  int ApplyServiceVersion(const char* value);
  int SetODataVersion(int32_t v) {
    ODataVersion = v;
    EffectiveVersion = v;
    return 0;
  }

  // ---- The current entry and indexes ------------------------------------------------
  ODataEntry* CurrentEntry();
  int SetEntryIndex(int32_t i);
  int SelectEntry(int32_t i);
  int CheckEntryLinkIndex(int32_t i);
  int CheckEntryPropertyIndex(int32_t i);
  int CheckSchemaKeyIndex(int32_t i);
  // ---- Entry values by path (odata_entry_paths.cpp) --------------------------------
  // The entry a path names: listed entry k of "entry[k]/" or
  // "/json/value/[k]/", the first listed entry (or EditEntry) for
  // "entry/" and "json/", the current entry for a relative path; null for
  // an index outside the list or another path from "/".
  ODataEntry* FindEntryForPath(const char* xPath);
  // The path under entry that the entry model reads; out stays empty when
  // the path cannot be used. 0 or 200.
  int TranslateEntryPath(const char* xPath, ODataEntry* entry, ByteString& out);
  // The value at the path: 0, or 207 "Invalid xPath, please check if xPath
  // is correct." when it names no entry or nothing under it.
  int GetEntryProperty(const char* xPath, const char*& value);
  int SetEntryProperty(const char* xPath, const char* value);
  // The full path of property i of the current entry, by ResponseKind;
  // null without such a property.
  const char* GetEntryPropertyXPath(int i);
  // The counts of the current entry's properties and links; 0 with the
  // error kept when the entry's text cannot be read into them.
  int EntryPropertyCount();
  // EntryXML: for an entry whose property list the host edited, the
  // document the list makes (an Atom entry's as "GenerateEntryXML", a JSON
  // entry's body as UpdateEntry sends it); otherwise the entry's text.
  const char* EntryXml();
  int EntryLinkCount();

  // "TransferredHeaders", "ReadFile", "ReadJSONFile", "NameAndEmailFormat",
  // "GenerateEntryXML", "EncodeResourcePath", "RequestFormat"; other names
  // go on to the HTTP level.
  int Config(ConfigSetting* setting, const char*& result) override;

  // ---- Responses (odata_responses.cpp) ---------------------------------------------
  // An answer body read (the JSON reader with a content type, else the
  // XML one) between BeginReading and EndReading.
  int ReadAnswer(const char* body, const char* jsonType);
  int ParseXmlResponse(const char* body);
  // 902 with the first 4096 bytes of a body (and "..." when there is more),
  // trimmed, as the error text.
  int SetBodyError(const char* body);
  // The listed entries copy the texts they still read from Xml's document,
  // before that document is replaced.
  void KeepEntryTexts();
  // The JSON tree that reads the last body in place in TransferredData takes
  // its storage, before TransferredData changes (a request, a reset).
  void KeepJsonBody();
  int ParseJsonResponse(const char* body, const char* contentType);
  int ParseFeed();
  int ParseFeedMetadata();
  int ParseEntryDocument();
  int ParseErrorDocument();
  int ParseServiceDocument();
  void ClearChannel();
  void ClearResponseLists();
  // Empties the entry list. The entries are kept aside and reused, cleared,
  // by NewEntry: page after page of a feed then reuses their records and
  // views instead of allocating them again.
  void DropEntries();
  // A cleared entry appended to the list; null when memory runs out.
  ODataEntry* NewEntry();
  // NextLink and QuerySkipToken from a response's next link: the token's
  // value ($skiptoken= or %24skiptoken=), cut at the next "&" and
  // percent-decoded once, or the whole link when it has none; both emptied
  // for no link (the last page).
  int TakeNextLink(const char* link);
  // Empties NextLink, its token and the query it continues.
  void DropNextLink();

  // ---- Schema model (odata_metadata.cpp) --------------------------------------------
  int ParseMetadataDocument();
  static int DetectCsdlVersion(const char* namespaceUri, const char* version);
  ODataSchemaEntitySet* CurrentEntitySet();
  ODataSchemaEntityType* CurrentEntityType();
  ODataSchemaComplexType* CurrentComplexType();
  int SetSchemaEntity(const char* name);
  int SetSchemaProperty(const char* name);
  int SetSchemaType(const char* name);
  int SetSchemaEntityIndex(int32_t v);
  int SetSchemaPropertyIndex(int32_t v);
  int SetSchemaTypeFieldIndex(int32_t v);
  int SetSchemaAssociationIndex(int32_t v);
  int SelectSchemaEntity(int32_t i);
  int SelectSchemaProperty(int32_t i);

  // ---- Events ----------------------------------------------------------------------
  int OnHeader(const char* name, const char* value) override;
  int FireConnectionStatus(const char*, int, const char*) override { return 0; }
  int FireRedirect(const char*, int32_t&) override { return 0; }
  virtual int FireEntry(const char* id, const char* title, const char* summary, const char* etag);
  virtual int FireEntity(const char* name);
  virtual int FireProperty(const char* name, const char* type, int32_t nullable);

  // ---- Request-side fields -------------------------------------------------------------
  ByteString ServiceRootURI;
  ByteString ResourcePath;
  ByteString OtherQueryOptions;
  ByteString QueryFilter;
  ByteString QueryOrderBy;
  ByteString QuerySelect;
  ByteString QuerySkip;
  ByteString QueryTop;
  ByteString QuerySkipToken;
  // The next link of the last response: QueryService requests it as it is
  // while QuerySkipToken holds the token taken from it.
  // The tree that borrows TransferredData's bytes, or null.
  velquor::JsonParser* jsonBodyHolder_ = nullptr;
  ByteString NextLink;
  ByteString nextLinkToken_;
  // The query the next link continues: its root and options (QueryKey)
  // and the resource path it was sent with, and the one selecting an entry
  // set since (either stands for the query).
  ByteString nextLinkQuery_;
  ByteString nextLinkPath_;
  ByteString nextLinkSelectedPath_;
  // While QueryService's answer is read: the key and path of its query.
  ByteString queryKey_;
  ByteString queryPath_;
  bool answeringQuery_ = false;
  ByteString ODataOtherHeaders;  // the host's extra lines of this level
  int32_t ODataVersion = kODataAuto;
  int32_t EffectiveVersion = kODataAuto;
  int32_t RequestFormat = 0;  // 0 JSON, 1 Atom
  int32_t EncodeResourcePath = 1;
  int32_t NameAndEmailFormat = 0;

  // ---- Response state -----------------------------------------------------------------
  LazyPointerArray<ODataEntry> Entries;
  LazyPointerArray<ODataEntry> SpareEntries;
  int32_t EntryIndex = 0;
  ODataEntry EditEntry;
  ByteString ResponseKind;
  ByteString ResponseErrorText;
  ByteString GeneratedEntryXml;
  XmlDomReader Xml;
  // The parsed JSON responses: Json is the last one's tree. The entries of
  // a response borrow their property texts from its tree, so the tree of
  // the response before stays in the other parser until the next response
  // is parsed there; entries still borrowing from that one then copy their
  // texts first.
  velquor::JsonParser JsonTrees[2];
  velquor::JsonParser* Json = &JsonTrees[0];
  // The ResourcePath each tree's response was read with: the edit link of
  // its entries that give none.
  ByteString JsonTreePaths[2];
  // The tree the entries of Entries were loaded from (null: none).
  const velquor::JsonParser* EntriesTree = nullptr;
  // The block new entries of a response are placed in.
  ODataEntryBlock* EntryBlock_ = nullptr;

  // The Channel fields of an Atom feed.
  ByteString ChannelAuthorEmail, ChannelAuthorName, ChannelAuthorUri;
  ByteString ChannelCategoryLabel, ChannelCategoryScheme, ChannelCategoryTerm;
  ByteString ChannelContributorEmail, ChannelContributorName, ChannelContributorUri;
  ByteString ChannelGenerator, ChannelIcon, ChannelId;
  ByteString ChannelLinkHref, ChannelLinkHrefLang, ChannelLinkLength, ChannelLinkRel, ChannelLinkTitle,
      ChannelLinkType;
  ByteString ChannelLogo, ChannelRights, ChannelSubtitle, ChannelTitle, ChannelUpdated;
  int32_t ChannelRightsTextType = 0;
  int32_t ChannelSubtitleTextType = 0;
  int32_t ChannelTitleTextType = 0;

  // ---- Schema model -------------------------------------------------------------------
  LazyPointerArray<ODataSchemaEntitySet> EntitySets;
  LazyPointerArray<ODataSchemaEntityType> EntityTypes;
  LazyPointerArray<ODataSchemaComplexType> ComplexTypes;
  LazyPointerArray<ODataSchemaAssociation> Associations;
  int32_t SchemaEntityIndex = 0;
  int32_t SchemaPropertyIndex = 0;
  int32_t SchemaTypeIndex = 0;
  int32_t SchemaTypeFieldIndex = 0;
  int32_t SchemaAssociationIndex = 0;

  // Not owned; null: the OData events are skipped.
  ODataEventInterface* odataEvents = nullptr;

 private:
  int SetIndexError();
  // Listed entry n of a path whose index text starts at indexStart and ends
  // at the path's first "]/".
  ODataEntry* ListedEntryAt(const std::string& path, size_t indexStart);
  // "ReadFile" and "ReadJSONFile": the file parsed as a response body, the
  // reader's code as the answer. 302 when it cannot be opened.
  int ReadResponseFile(const char* path, bool json, const char*& result);
  int LoadJsonEntry(ODataEntry& entry, int level, int position, const char* context);
  // The Entry event of an entry just read: its id, title, summary and ETag.
  // 0; 200 with its text; 301 when the host reset, interrupted or destroyed
  // the object in the event (the answer's reading ends; the component object
  // runs the reset once the call has returned).
  int FireEntryOf(ODataEntry& entry);
  // Around a loop that fires events over the answer's document, tree,
  // entries or schema: readingAnswer_ is set (true returned for the
  // outermost) until EndReading of the outermost, which returns rc.
  bool BeginReading();
  int EndReading(bool outer, int rc);
  // 143 "Busy performing current action." while a request runs or an
  // answer is read (a request or a saved answer asked for from one of
  // their events, which would rewrite the request under way or replace the
  // document and the entries being read), else 0.
  int RefuseWhileReading();
  bool readingAnswer_ = false;
  // The entries of Entries stop borrowing from the tree they were loaded
  // from (before that tree is replaced).
  void DetachEntries();
  int ParseVerboseJson();
  // QueryService's request to url (a next page to another origin goes
  // without the service's credentials).
  int SendQuery(const ByteString& url, bool nextPage);
  int ParseJsonError(const char* errorPath);
};

}  // namespace velquor

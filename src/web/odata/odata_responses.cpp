// The OData engine's response readers: an XML body is a metadata document,
// an Atom feed or entry, an error or a service document; a JSON body a
// collection, an entry or an error, in the version 4 form or the verbose
// form of versions 2 and 3. A body that none of them reads fails.
#include <cstring>

#include "foundation/core/result_codes.h"
#include "foundation/strings/text_utils.h"
#include "web/odata/odata_client_engine.h"
#include "web/odata/odata_json_nodes.h"

namespace velquor {

using odata::TypeOf;

namespace {

const char* TextOf(const JsonParser& json, const JsonNode* n) { return odata::ValueOf(json, n); }
const JsonNode* Member(const JsonParser& json, const JsonNode* object, const char* name) {
  return odata::MemberNamed(json, object, name);
}

const char* Attr(XmlCompactDom& dom, const char* name) {
  const uint32_t record = dom.Current();
  const uint32_t count = dom.GetAttributeCount();
  for (uint32_t i = 0; i < count; ++i) {
    if (std::strcmp(dom.GetAttributeName(record, i), name) == 0) return dom.GetAttributeValueAt(record, i);
  }
  return "";
}

const char* OwnText(XmlCompactDom& dom) {
  const char* t = dom.GetText();
  return t != nullptr ? t : "";
}

// The texts of the email, name and uri children of the current element.
int ReadPerson(XmlCompactDom& dom, ByteString& email, ByteString& name, ByteString& uri) {
  const uint32_t person = dom.Current();
  if (email.Clear() != kOk || name.Clear() != kOk || uri.Clear() != kOk) return kOutOfMemory;
  bool seenEmail = false, seenName = false, seenUri = false;
  for (int rc = dom.MoveToChild(1, true); rc == kOk; rc = dom.MoveToNextSibling(true)) {
    const char* n = dom.GetQualifiedName();
    int r = kOk;
    if (!seenEmail && std::strcmp(n, "email") == 0) {
      seenEmail = true;
      r = email.Assign(OwnText(dom));
    } else if (!seenName && std::strcmp(n, "name") == 0) {
      seenName = true;
      r = name.Assign(OwnText(dom));
    } else if (!seenUri && std::strcmp(n, "uri") == 0) {
      seenUri = true;
      r = uri.Assign(OwnText(dom));
    }
    if (r != kOk) {
      dom.SetCurrent(person);
      return kOutOfMemory;
    }
  }
  dom.SetCurrent(person);
  return kOk;
}

}  // namespace

void ODataClientEngine::DropEntries() {
  // Dropped entries are cleared before they are read again.
  EntriesTree = nullptr;
  if (SpareEntries.Count() == 0) {
    // NewEntry takes the last spare entry first: the list reversed is
    // reused in its order, which is the order of the entries' blocks.
    Entries.Swap(SpareEntries);
    SpareEntries.Reverse();
    return;
  }
  while (Entries.Count() > 0) {
    ODataEntry* entry = Entries.ReleaseLast();
    if (entry != nullptr && SpareEntries.InsertAt(SpareEntries.Count(), entry) != kOk) delete entry;
  }
}

// How many entries ahead NewEntry asks for the memory of the spare entries.
constexpr int kReuseAhead = 8;

ODataEntry* ODataClientEngine::NewEntry() {
  ODataEntry* entry = nullptr;
  while (entry == nullptr && SpareEntries.Count() > 0) entry = SpareEntries.ReleaseLast();
  if (entry != nullptr) {
    // The entries reused next are asked for now, so that their misses
    // overlap with the work on the ones before: the record of one some
    // steps ahead, what clearing touches of one half as far (its record was
    // asked for before).
    const int spare = SpareEntries.Count();
    if (const ODataEntry* far = SpareEntries.Peek(spare - kReuseAhead); far != nullptr) far->PrefetchRecord();
    if (const ODataEntry* near = SpareEntries.Peek(spare - kReuseAhead / 2); near != nullptr) near->PrefetchViews();
    entry->Clear();
  } else {
    entry = ODataEntry::NewInBlock(EntryBlock_);
    if (entry == nullptr) return nullptr;
  }
  if (Entries.InsertAt(Entries.Count(), entry) != kOk) {
    delete entry;
    return nullptr;
  }
  return entry;
}

void ODataClientEngine::ClearChannel() {
  ByteString* texts[] = {&ChannelAuthorEmail,   &ChannelAuthorName,       &ChannelAuthorUri,       &ChannelCategoryLabel,
                         &ChannelCategoryScheme, &ChannelCategoryTerm,     &ChannelContributorEmail, &ChannelContributorName,
                         &ChannelContributorUri, &ChannelGenerator,        &ChannelIcon,            &ChannelId,
                         &ChannelLinkHref,       &ChannelLinkHrefLang,     &ChannelLinkLength,      &ChannelLinkRel,
                         &ChannelLinkTitle,      &ChannelLinkType,         &ChannelLogo,            &ChannelRights,
                         &ChannelSubtitle,       &ChannelTitle,            &ChannelUpdated};
  for (ByteString* t : texts) t->Clear();
  ChannelRightsTextType = ChannelSubtitleTextType = ChannelTitleTextType = 0;
}

void ODataClientEngine::DropNextLink() {
  for (ByteString* text : {&NextLink, &nextLinkToken_, &nextLinkQuery_, &nextLinkPath_, &nextLinkSelectedPath_}) {
    text->Clear();
  }
}

int ODataClientEngine::TakeNextLink(const char* link) {
  if (link == nullptr || *link == 0) {
    DropNextLink();
    return QuerySkipToken.Clear();
  }
  if (NextLink.Assign(link) != kOk) return kOutOfMemory;
  // The query the link continues: the one QueryService sent, or for
  // another answer (a custom request, a file) the query as it stands.
  nextLinkSelectedPath_.Clear();
  if (answeringQuery_) {
    if (nextLinkQuery_.CopyFrom(queryKey_) != kOk || nextLinkPath_.CopyFrom(queryPath_) != kOk) return kOutOfMemory;
  } else if (QueryKey(nextLinkQuery_) != kOk || nextLinkPath_.CopyFrom(ResourcePath) != kOk) {
    return kOutOfMemory;
  }
  // The token in either spelling of its name; a link without one (a $skip,
  // say) is a next page all the same, and stands for its own token.
  const char* at = std::strstr(link, "$skiptoken=");
  int nameLength = 11;
  if (at == nullptr) {
    at = std::strstr(link, "%24skiptoken=");
    if (at == nullptr) at = std::strstr(link, "%24SKIPTOKEN=");
    nameLength = 13;
  }
  ByteString token;
  if (at == nullptr) {
    if (token.Assign(link) != kOk) return kOutOfMemory;
  } else {
    at += nameLength;
    const char* end = std::strchr(at, '&');
    if (token.Assign(at, end != nullptr ? static_cast<int>(end - at) : static_cast<int>(std::strlen(at))) != kOk) {
      return kOutOfMemory;
    }
    // Decoded once, as the host reads it; a literal plus stays a plus.
    if (token.ReplaceAll("+", "%2B") != kOk || token.PercentDecode(1) != kOk) return kOutOfMemory;
  }
  if (nextLinkToken_.CopyFrom(token) != kOk) return kOutOfMemory;
  return QuerySkipToken.CopyFrom(token);
}

// ---- XML ---------------------------------------------------------------------------------

void ODataClientEngine::KeepJsonBody() {
  if (jsonBodyHolder_ == nullptr) return;
  jsonBodyHolder_->TakeBorrowedInput(TransferredData);
  jsonBodyHolder_ = nullptr;
}

void ODataClientEngine::KeepEntryTexts() {
  for (int i = 0; i < Entries.Count(); ++i) {
    ODataEntry* entry = Entries.Peek(i);
    // On want of memory the text reads empty from then on.
    if (entry != nullptr && entry->BorrowsDocument()) (void)entry->LeaveDocument();
  }
}

int ODataClientEngine::ParseXmlResponse(const char* body) {
  // The entries of the last answer may still read their texts from its
  // document, which the new one replaces.
  KeepEntryTexts();
  int rc = ODataEntry::PrepareDom(Xml);
  if (rc == kOk) rc = Xml.Input(body != nullptr ? body : "");
  // The body is whole: a document cut short is an error, not a partial tree.
  if (rc == kOk) rc = Xml.Finish(1);
  if (rc == kOk) rc = Xml.SetXPath("/");
  if (rc != kOk) return SetError(rc, Xml.lastErrorText.Data());
  ByteString root;
  if (root.Assign(Xml.parser.Document().GetLocalName()) != kOk) return SetOutOfMemoryText(kOutOfMemory);

  GeneratedEntryXml.Clear();
  ResponseErrorText.Clear();
  ClearResponseLists();
  ClearChannel();

  static constexpr const char* kKinds[] = {"edmx", "feed", "entry", "error", "service"};
  for (int k = 0; k < 5; ++k) {
    if (AsciiEqualNocase(root.Data(), kKinds[k]) == 0) continue;
    if (ResponseKind.Assign(kKinds[k]) != kOk) return SetOutOfMemoryText(kOutOfMemory);
    switch (k) {
      case 0: return ParseMetadataDocument();
      case 1: return ParseFeed();
      case 2: return ParseEntryDocument();
      case 3: return ParseErrorDocument();
      default: return ParseServiceDocument();
    }
  }
  ResponseKind.Clear();
  // Not an OData document: the body stays unread, and the request says so.
  return SetBodyError(body);
}

int ODataClientEngine::ParseFeed() {
  DropEntries();
  int rc = Xml.SetXPath("/feed");
  if (rc == kOk) rc = ParseFeedMetadata();
  if (rc == kOk) rc = Xml.SetXPath("/feed");
  if (rc != kOk) return rc;
  XmlCompactDom& dom = Xml.parser.Document();
  const uint32_t feed = dom.Current();
  // Room for a slot a child, entries and the rest.
  if (Entries.Reserve(static_cast<int>(dom.GetChildCount())) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  bool tokenSeen = false;
  // The children in document order through the tree: a position step per
  // child would walk the feed from its start every time.
  for (int step = dom.MoveToChild(1, true); step == kOk; step = dom.MoveToNextSibling(true)) {
    const char* name = dom.GetLocalName();
    if (AsciiEqualNocase(name, "entry") != 0) {
      ODataEntry* entry = NewEntry();
      if (entry == nullptr) {
        dom.SetCurrent(feed);
        return SetOutOfMemoryText(kOutOfMemory);
      }
      rc = entry->Load(Xml, true);
      if (rc != kOk) {
        dom.SetCurrent(feed);
        return rc;
      }
      if (odataEvents != nullptr && (rc = FireEntryOf(*entry)) != kOk) {
        dom.SetCurrent(feed);
        return rc;
      }
    } else if (AsciiEqualNocase(name, "link") != 0) {
      if (std::strcmp(Attr(dom, "rel"), "next") != 0) continue;
      const uint32_t record = dom.Current();
      const uint32_t count = dom.GetAttributeCount();
      for (uint32_t i = 0; i < count; ++i) {
        const char* attribute = dom.GetAttributeName(record, i);
        const char* colon = std::strchr(attribute, ':');
        if (AsciiEqualNocase(colon != nullptr ? colon + 1 : attribute, "href") == 0) continue;
        const char* href = dom.GetAttributeValueAt(record, i);
        if (*href != 0) {
          if (TakeNextLink(href) != kOk) {
            dom.SetCurrent(feed);
            return SetOutOfMemoryText(kOutOfMemory);
          }
          tokenSeen = true;
        }
        break;
      }
    }
  }
  dom.SetCurrent(feed);
  // The last page: no token, so a paging loop ends.
  if (!tokenSeen) TakeNextLink(nullptr);
  return Entries.Count() > 0 ? SelectEntry(0) : kOk;
}

int ODataClientEngine::ParseFeedMetadata() {
  int rc = Xml.SetXPath("/feed");
  if (rc != kOk) return SetError(rc, Xml.lastErrorText.Data());
  XmlCompactDom& dom = Xml.parser.Document();
  const uint32_t feed = dom.Current();
  struct Single {
    const char* element;
    ByteString* text;
    int32_t* textType;
  };
  const Single singles[] = {{"icon", &ChannelIcon, nullptr},
                            {"id", &ChannelId, nullptr},
                            {"logo", &ChannelLogo, nullptr},
                            {"updated", &ChannelUpdated, nullptr},
                            {"generator", &ChannelGenerator, nullptr},
                            {"rights", &ChannelRights, &ChannelRightsTextType},
                            {"title", &ChannelTitle, &ChannelTitleTextType},
                            {"subtitle", &ChannelSubtitle, &ChannelSubtitleTextType}};
  rc = kOk;
  for (int step = dom.MoveToChild(1, true); step == kOk && rc == kOk; step = dom.MoveToNextSibling(true)) {
    const char* name = dom.GetQualifiedName();
    if (std::strcmp(name, "entry") == 0) continue;
    bool done = false;
    for (const Single& s : singles) {
      if (std::strcmp(name, s.element) != 0) continue;
      rc = s.text->Assign(OwnText(dom));
      if (s.textType != nullptr) *s.textType = ParseInt32(Attr(dom, "type"));
      done = true;
      break;
    }
    if (done) continue;
    if (std::strcmp(name, "author") == 0) {
      rc = ReadPerson(dom, ChannelAuthorEmail, ChannelAuthorName, ChannelAuthorUri);
    } else if (std::strcmp(name, "contributor") == 0) {
      rc = ReadPerson(dom, ChannelContributorEmail, ChannelContributorName, ChannelContributorUri);
    } else if (std::strcmp(name, "category") == 0) {
      if (ChannelCategoryLabel.Assign(Attr(dom, "label")) != kOk || ChannelCategoryScheme.Assign(Attr(dom, "scheme")) != kOk ||
          ChannelCategoryTerm.Assign(Attr(dom, "term")) != kOk) {
        rc = kOutOfMemory;
      }
    } else if (std::strcmp(name, "link") == 0) {
      if (ChannelLinkHref.Assign(Attr(dom, "href")) != kOk || ChannelLinkHrefLang.Assign(Attr(dom, "hreflang")) != kOk ||
          ChannelLinkLength.Assign(Attr(dom, "length")) != kOk || ChannelLinkRel.Assign(Attr(dom, "rel")) != kOk ||
          ChannelLinkTitle.Assign(Attr(dom, "title")) != kOk || ChannelLinkType.Assign(Attr(dom, "type")) != kOk) {
        rc = kOutOfMemory;
      }
    }
  }
  dom.SetCurrent(feed);
  return rc == kOk ? kOk : SetOutOfMemoryText(rc);
}

int ODataClientEngine::ParseEntryDocument() {
  DropEntries();
  int rc = Xml.SetXPath("/entry");
  if (rc != kOk) return SetError(rc, Xml.lastErrorText.Data());
  ODataEntry* entry = NewEntry();
  if (entry == nullptr) return SetOutOfMemoryText(kOutOfMemory);
  rc = entry->Load(Xml, true);
  if (rc != kOk) return rc;
  const char* etag = entry->EnsureLinks() == kOk ? entry->EditLink().ETag.Data() : "";
  if (*etag == 0) {
    const char* header = GetResponseETag();
    if (header != nullptr && *header != 0 && entry->SetETag(header) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  }
  if (odataEvents != nullptr && (rc = FireEntryOf(*entry)) != kOk) return rc;
  return SelectEntry(0);
}

int ODataClientEngine::ParseErrorDocument() {
  ResponseErrorText.Clear();
  if (Xml.SetXPath("/error/code") == kOk && *OwnText(Xml.parser.Document()) != 0) {
    ResponseErrorText.AppendText("Code: ");
    ResponseErrorText.AppendText(OwnText(Xml.parser.Document()));
  }
  if (Xml.SetXPath("/error/message") == kOk && *OwnText(Xml.parser.Document()) != 0) {
    if (!ResponseErrorText.IsEmpty()) ResponseErrorText.AppendText(", ");
    ResponseErrorText.AppendText("Message: ");
    ResponseErrorText.AppendText(OwnText(Xml.parser.Document()));
  }
  return SetError(kODataErrorResponse, ResponseErrorText.Data());
}

int ODataClientEngine::ParseServiceDocument() {
  const int rc = Xml.SetXPath("/service/workspace");
  return rc == kOk ? kOk : SetError(rc, Xml.lastErrorText.Data());
}

// ---- JSON -----------------------------------------------------------------------------------

int ODataClientEngine::LoadJsonEntry(ODataEntry& entry, int level, int position, const char* context) {
  // The tree is kept while entries loaded from it live (see Json), so their
  // texts, lists and links can come from it; so is the resource path they
  // were read with, their edit link where they give none.
  const int rc = entry.LoadFromTree(*Json, level, position, context, JsonTreePaths[Json - JsonTrees].Data());
  if (rc == kOk) EntriesTree = Json;
  return rc;
}

int ODataClientEngine::FireEntryOf(ODataEntry& entry) {
  // Read where the entry is, the response's document or tree, into texts
  // of the event's own: the event makes no part of the entry.
  ByteString id, etag, title, summary;
  if (entry.AppendId(id) != kOk || entry.AppendETag(etag) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  if (entry.IsJson == 0 && (title.Assign(entry.GetTitle()) != kOk || summary.Assign(entry.GetSummary()) != kOk)) {
    return SetOutOfMemoryText(kOutOfMemory);
  }
  FireEntry(id.Data(), title.Data(), summary.Data(), etag.Data());
  return hostStopAsked ? kInterrupted : kOk;
}

int ODataClientEngine::ReadAnswer(const char* body, const char* jsonType) {
  const bool outer = BeginReading();
  return EndReading(outer, jsonType != nullptr ? ParseJsonResponse(body, jsonType) : ParseXmlResponse(body));
}

bool ODataClientEngine::BeginReading() {
  const bool outer = !readingAnswer_;
  readingAnswer_ = true;
  return outer;
}

int ODataClientEngine::EndReading(bool outer, int rc) {
  if (!outer) return rc;
  readingAnswer_ = false;
  return rc;
}

int ODataClientEngine::RefuseWhileReading() {
  return readingAnswer_ || Busy != 0 ? RefuseAsBusy() : kOk;
}

void ODataClientEngine::DetachEntries() {
  if (EntriesTree == nullptr) return;
  for (int i = 0; i < Entries.Count(); ++i) {
    if (ODataEntry* entry = Entries.Peek(i); entry != nullptr) entry->DetachFromTree();
  }
  EntriesTree = nullptr;
}

int ODataClientEngine::ParseJsonResponse(const char* body, const char* contentType) {
  // Into the parser whose tree the listed entries do not read: they stay
  // as they are when this response does not replace them (an error, a body
  // that is no OData answer).
  velquor::JsonParser* incoming = EntriesTree == &JsonTrees[0] ? &JsonTrees[1] : &JsonTrees[0];
  Json = incoming;
  if (JsonTreePaths[Json - JsonTrees].CopyFrom(ResourcePath) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  Json->ResetParser();
  Json->BuildDOM = 1;
  Json->CacheContent = 1;
  Json->StringProcessingOptions = 3;
  const char* text = body != nullptr ? body : "";
  // A response body is read and kept in place: the tree borrows it from
  // TransferredData, and takes its storage before TransferredData changes
  // (KeepJsonBody).
  const char* received = TransferredData.Data();
  const bool borrowed = !TransferredData.IsInline() && text >= received && text <= received + TransferredData.Length();
  int rc = Json->ParseChunk(text, static_cast<int>(std::strlen(text)), borrowed);
  if (borrowed) jsonBodyHolder_ = Json;
  if (rc == kOk) rc = Json->FinishParse();
  if (rc == kOk) rc = Json->SetXPath("/");
  if (rc != kOk) return SetError(rc, Json->lastErrorText.Data());
  const int level = ODataEntry::GetJsonMetadataLevel(contentType);
  const JsonNode* root = Json->Root();
  const JsonNode* contextNode = Member(*Json, root, "@odata.context");
  if (contextNode == nullptr) {
    if (Member(*Json, root, "d") != nullptr) return ParseVerboseJson();
    if (Member(*Json, root, "error") != nullptr) return ParseJsonError("/json/error");
    return SetBodyError(text);
  }
  // The entries borrow the context from the tree, as their other texts.
  const char* context = TextOf(*Json, contextNode);
  const JsonNode* value = Member(*Json, root, "value");
  if (value == nullptr) {
    // A single entry.
    DropEntries();
    if (ResponseKind.Assign("/json/entry") != kOk) return SetOutOfMemoryText(kOutOfMemory);
    rc = Json->SetXPath("/json");
    if (rc != kOk) return SetError(rc, Json->lastErrorText.Data());
    ODataEntry* entry = NewEntry();
    if (entry == nullptr) return SetOutOfMemoryText(kOutOfMemory);
    rc = LoadJsonEntry(*entry, level, 1, context);
    if (rc != kOk) return rc;
    const JsonNode* etag = Member(*Json, root, "@odata.etag");
    if (etag != nullptr && *TextOf(*Json, etag) != 0 && entry->SetETag(TextOf(*Json, etag)) != kOk) {
      return SetOutOfMemoryText(kOutOfMemory);
    }
    if (odataEvents != nullptr && (rc = FireEntryOf(*entry)) != kOk) return rc;
    return SelectEntry(0);
  }
  if (TypeOf(value) != kJsonArray) return Entries.Count() > 0 ? SelectEntry(0) : kOk;
  DropEntries();
  if (ResponseKind.Assign("/json/value") != kOk) return SetOutOfMemoryText(kOutOfMemory);
  bool tokenSeen = false;
  for (const JsonNode& member : Json->Children(root)) {
    const JsonNode* m = &member;
    if (odata::NameIsNocase(*Json, m, "value")) {
      if (Entries.Reserve(Entries.Count() + odata::ChildCountOf(m)) != kOk) return SetOutOfMemoryText(kOutOfMemory);
      int n = 1;
      for (JsonNode& item : Json->Children(m)) {
        ODataEntry* entry = NewEntry();
        if (entry == nullptr) return SetOutOfMemoryText(kOutOfMemory);
        Json->SetCurrent(&item);
        rc = LoadJsonEntry(*entry, level, n++, context);
        if (rc != kOk) return rc;
        if (odataEvents != nullptr && (rc = FireEntryOf(*entry)) != kOk) return rc;
      }
    } else if (odata::NameIsNocase(*Json, m, "@odata.nextLink") && *TextOf(*Json, m) != 0) {
      if (TakeNextLink(TextOf(*Json, m)) != kOk) return SetOutOfMemoryText(kOutOfMemory);
      tokenSeen = true;
    }
  }
  if (!tokenSeen) TakeNextLink(nullptr);
  return Entries.Count() > 0 ? SelectEntry(0) : kOk;
}

// The verbose form: {"d": {"results": [...], "__next": ...}}, {"d": [...]}
// or {"d": entry}; each entry carries its uri, type and etag in
// "__metadata".
int ODataClientEngine::ParseVerboseJson() {
  const JsonNode* d = Member(*Json, Json->Root(), "d");
  const JsonNode* results = TypeOf(d) == kJsonArray ? d : Member(*Json, d, "results");
  DropEntries();
  int rc = kOk;
  auto load = [&](const JsonNode* item, int n) -> int {
    ODataEntry* entry = NewEntry();
    if (entry == nullptr) return SetOutOfMemoryText(kOutOfMemory);
    Json->SetCurrent(const_cast<JsonNode*>(item));
    const int r = LoadJsonEntry(*entry, 0, n, "");
    if (r != kOk) return r;
    // A member's text begins with its name; the entry is its value.
    const int32_t start = odata::StartOf(*Json, item);
    const int skip = start >= 0 ? odata::ValueStartOf(*Json, item) - start : 0;
    if (skip > 0 && entry->EnsureJsonText() != kOk) return SetOutOfMemoryText(kOutOfMemory);
    if (skip > 0 && skip < entry->JsonText().Length() && entry->SetJsonText(entry->JsonText().Data() + skip, 1) != kOk) {
      return SetOutOfMemoryText(kOutOfMemory);
    }
    return odataEvents != nullptr ? FireEntryOf(*entry) : kOk;
  };
  if (results != nullptr && TypeOf(results) == kJsonArray) {
    if (ResponseKind.Assign("/json/value") != kOk) return SetOutOfMemoryText(kOutOfMemory);
    if (Entries.Reserve(odata::ChildCountOf(results)) != kOk) return SetOutOfMemoryText(kOutOfMemory);
    int n = 1;
    for (const JsonNode& item : Json->Children(results)) {
      rc = load(&item, n++);
      if (rc != kOk) return rc;
    }
    const JsonNode* next = TypeOf(d) == kJsonObject ? Member(*Json, d, "__next") : nullptr;
    if (TakeNextLink(next != nullptr ? TextOf(*Json, next) : nullptr) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  } else if (TypeOf(d) == kJsonObject) {
    if (ResponseKind.Assign("/json/entry") != kOk) return SetOutOfMemoryText(kOutOfMemory);
    rc = load(d, 1);
    if (rc != kOk) return rc;
  } else {
    return SetError(kODataErrorResponse, "The response's \"d\" member is neither an entry nor a collection.");
  }
  return Entries.Count() > 0 ? SelectEntry(0) : kOk;
}

int ODataClientEngine::ParseJsonError(const char* errorPath) {
  const JsonNode* error = Member(*Json, Json->Root(), errorPath + 6);
  ResponseErrorText.Clear();
  const JsonNode* code = Member(*Json, error, "code");
  if (code != nullptr) {
    ResponseErrorText.AppendText("Code: ");
    ResponseErrorText.AppendText(TextOf(*Json, code));
  }
  const JsonNode* message = Member(*Json, error, "message");
  // The verbose form wraps the text: {"lang": ..., "value": ...}.
  if (message != nullptr && TypeOf(message) == kJsonObject) message = Member(*Json, message, "value");
  if (message != nullptr && *TextOf(*Json, message) != 0) {
    if (!ResponseErrorText.IsEmpty()) ResponseErrorText.AppendText(", ");
    ResponseErrorText.AppendText("Message: ");
    ResponseErrorText.AppendText(TextOf(*Json, message));
  }
  return SetError(kODataErrorResponse, ResponseErrorText.Data());
}

}  // namespace velquor

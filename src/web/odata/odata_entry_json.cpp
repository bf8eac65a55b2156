// The JSON form of an OData entry: the entry object's text, parsed on demand
// into the entry's own parser; properties, edit link, id and values read from
// the tree; a value changed in the text at its member; the request body.
#include <cstring>

#include "foundation/core/result_codes.h"
#include "velquor/web/odata.h"
#include "foundation/json/json_node.h"
#include "web/odata/odata_entry.h"
#include "web/odata/odata_json_body.h"

namespace velquor {

namespace {

constexpr int kBadEntryPath = VELQUOR_ODATA_ERR_BAD_ENTRY_PATH;
// The deepest entry the walks take; no entry type nests its properties
// near it, while the JSON reader takes far deeper documents.
constexpr int kMaxJsonEntryDepth = 256;

// The value of the first member of parent named exactly name; null when none.
const char* SiblingValue(const JsonParser& json, const JsonNode* parent, const char* name) {
  for (const JsonNode& c : json.Children(parent)) {
    if (json.NameIs(&c, name)) return json.ValueText(&c);
  }
  return nullptr;
}

}  // namespace

int ODataEntry::Load(velquor::JsonParser& parser, int metadataLevel, int position, const char* context,
                     const char* resourcePath) {
  return LoadJson(parser, metadataLevel, position, context, resourcePath, true);
}

int ODataEntry::LoadFromTree(velquor::JsonParser& parser, int metadataLevel, int position, const char* context,
                             const char* resourcePath, const LazyPointerArray<ODataEntry>* list, int index) {
  const int rc = LoadJson(parser, metadataLevel, position, context, resourcePath, false);
  if (rc == kOk) ReadListFromTree(parser, list, index);
  return rc;
}

int ODataEntry::EnsureJsonText() {
  if (TextPending_ == 0) return kOk;
  // The tree is unchanged until DetachFromTree, which calls this first.
  if (TextTree_->TreeVersion() != TextTreeVersion_) {
    TextPending_ = 0;
    return kOk;
  }
  ODataEntryExtra* extra = Extra();
  if (extra == nullptr) return kOutOfMemory;
  JsonNode* saved = TextTree_->Current();
  TextTree_->SetCurrent(TextNode_);
  extra->JsonText.ClearKeepCapacity();
  const int rc = TextTree_->AppendCurrentJson(extra->JsonText);
  TextTree_->SetCurrent(saved);
  if (rc != kOk) return kOutOfMemory;
  TextPending_ = 0;
  return kOk;
}

int ODataEntry::LoadJson(velquor::JsonParser& parser, int metadataLevel, int position, const char* context,
                         const char* resourcePath, bool copyText) {
  IsJson = 1;
  DomLoaded = PropsBuilt = PropsPrebuilt = PropsEdited = LinksBuilt = 0;
  JsonMetadataLevel = metadataLevel;
  JsonPosition = position;
  // Into the text's kept block when it has one. The kept texts are left
  // alone when they are empty since the last Clear: an entry read from the
  // tree then touches none of them.
  if (ExtraUsed_ != 0) Extra_->JsonText.ClearKeepCapacity();
  TextPending_ = 0;
  ContextPending_ = nullptr;
  if (!copyText) {
    TextTree_ = &parser;
    TextTreeVersion_ = parser.TreeVersion();
  }
  if (!copyText && parser.Current() != nullptr) {
    TextPending_ = 1;
    TextNode_ = parser.Current();
  } else {
    ODataEntryExtra* extra = Extra();
    if (extra == nullptr || parser.AppendCurrentJson(extra->JsonText) != kOk) return kOutOfMemory;
  }
  if (metadataLevel != 1) {
    if (!copyText) {
      ContextPending_ = context != nullptr ? context : "";
      if (ExtraUsed_ != 0) Extra_->JsonContext.Clear();
    } else {
      ODataEntryExtra* extra = Extra();
      if (extra == nullptr || extra->JsonContext.Assign(context) != kOk) return kOutOfMemory;
    }
  }
  if (resourcePath != nullptr && *resourcePath != 0) {
    ODataEntryExtra* extra = Extra();
    if (extra == nullptr || extra->EditLink.Href.Assign(resourcePath) != kOk) return kOutOfMemory;
  } else if (ExtraUsed_ != 0) {
    Extra_->EditLink.Href.Clear();
  }
  DropProperties();
  ListTree_ = nullptr;
  return kOk;
}

void ODataEntry::ReadListFromTree(const velquor::JsonParser& parser, const LazyPointerArray<ODataEntry>* list,
                                  int index) {
  // Only a tree parsed with the entry's own options gives the same list.
  ListTree_ = nullptr;
  if (IsJson == 0 || parser.Current() == nullptr || parser.StringProcessingOptions != 3) return;
  ListTree_ = &parser;
  ListNode_ = parser.Current();
  ListTreeVersion_ = parser.TreeVersion();
  ListOwner_ = list;
  ListIndex_ = index;
}

void ODataEntry::DetachFromTree() {
  // Without memory for the text the entry is left empty, not pointing into
  // a tree that goes.
  if (EnsureJsonText() != kOk) {
    TextPending_ = 0;
    if (Extra_ != nullptr) Extra_->JsonText.Clear();
  }
  if (EnsureJsonContext() != kOk) ContextPending_ = nullptr;
  ListTree_ = nullptr;
  if (ListBorrows_ == 0) return;
  ListBorrows_ = 0;
  for (int i = 0; i < Properties.Count(); ++i) {
    ODataEntryProperty* p = Properties.Peek(i);
    if (p == nullptr) continue;
    // Each on its own: a path borrowed from the name becomes its own copy.
    for (ODataText* text : {&p->Name, &p->Value, &p->XPath, &p->Type}) (void)text->Own();
  }
}

void ODataEntry::PrefetchListMemory() const {
  const char* records = static_cast<const char*>(RecordBlock_);
  for (std::size_t at = 0; at < static_cast<std::size_t>(RecordsLive_) * sizeof(ODataEntryProperty); at += 64) {
    __builtin_prefetch(records + at, 1);
  }
  // As much of the text block as the last list used (little when it
  // borrowed its texts).
  for (int at = 0; at < TextWanted_ && at < TextCapacity_ && at < 1024; at += 64) __builtin_prefetch(TextBlock_ + at, 1);
  // The nodes of an entry follow its own node in the tree's arena.
  const char* node = reinterpret_cast<const char*>(ListNode_);
  for (int at = 0; at < 1024; at += 64) __builtin_prefetch(node + at);
}

const char* ODataEntry::ContextText() const {
  if (ContextPending_ != nullptr) return TextTree_->TreeVersion() == TextTreeVersion_ ? ContextPending_ : "";
  return Extra_ != nullptr ? Extra_->JsonContext.Data() : "";
}

int ODataEntry::EnsureJsonContext() {
  if (ContextPending_ == nullptr) return kOk;
  const char* context = ContextText();
  ODataEntryExtra* extra = Extra();
  if (extra == nullptr || extra->JsonContext.Assign(context) != kOk) return kOutOfMemory;
  ContextPending_ = nullptr;
  return kOk;
}

int ODataEntry::GetJsonMetadataLevel(const char* contentType) {
  if (contentType == nullptr) return 0;
  const char* full = std::strstr(contentType, "odata.metadata=full");
  if (full != nullptr && full > contentType) return 1;
  const char* none = std::strstr(contentType, "odata.metadata=none");
  if (none != nullptr && none > contentType) return 2;
  return 0;
}

int ODataEntry::PrepareJson() {
  if (EntryJson == nullptr) {
    EntryJson.reset(new (std::nothrow) velquor::JsonParser());
    if (EntryJson == nullptr) return kOutOfMemory;
  }
  if (DomLoaded == 0) {
    if (EnsureJsonText() != kOk) return kOutOfMemory;
    EntryJson->ResetParser();
    EntryJson->BuildDOM = 1;
    EntryJson->CacheContent = 1;
    EntryJson->StringProcessingOptions = 3;
    const ByteString& text = JsonText();
    int rc = EntryJson->ParseChunk(text.Data(), text.Length());
    if (rc == kOk) rc = EntryJson->FinishParse();
    if (rc != kOk) return rc;
    DomLoaded = 1;
  }
  return EntryJson->SetXPath("/json");
}

int ODataEntry::ReadJsonProperties() {
  if (PropsBuilt != 0) return kOk;
  // The response's tree while it is unchanged, else the entry's own text
  // parsed once.
  const JsonNode* node = ListNode();
  const bool fromTree = node != nullptr;
  if (node == nullptr) {
    const int rc = PrepareJson();
    if (rc != kOk) return rc;
    node = EntryJson->Current();
  } else if (ListOwner_ != nullptr) {
    // Entries are mostly read in list order: the memory of an entry a few
    // places on is asked for now, and the fields of one twice as far (read
    // to find that memory later), so that their misses overlap with the
    // work on the entries before. The list holds only live entries.
    if (const ODataEntry* after = ListOwner_->Peek(ListIndex_ + 8); after != nullptr) {
      // The fields that reading a list touches.
      const void* fields[] = {&after->IsJson, &after->PropsBuilt, &after->Properties, &after->RecordBlock_,
                              &after->TextBlock_, &after->ListNode_, &after->ListIndex_};
      for (const void* field : fields) __builtin_prefetch(field);
      const char* slots = reinterpret_cast<const char*>(&after->Properties);
      for (std::size_t at = 64; at < sizeof(after->Properties); at += 64) __builtin_prefetch(slots + at);
    }
    if (const ODataEntry* next = ListOwner_->Peek(ListIndex_ + 4); next != nullptr) next->PrefetchListMemory();
  }
  DropProperties();
  if (fromTree) {
    // Borrowed texts need no room: the members of the entry's node, and
    // what the last list used (see BeginPropertyBlocks), are room enough
    // without a walk over the tree first.
    BeginPropertyBlocks(node->ChildCount(), 0);
  } else {
    BeginJsonBlocks(node);
  }
  const int rc = WalkJson(node, "", fromTree, 0);
  ListBorrows_ = fromTree ? 1 : 0;
  if (rc != kOk) return rc;
  PropsBuilt = 1;
  return kOk;
}

namespace {

// The values below node and the bytes of their texts, names with their
// paths' prefixes of up to 32 bytes a level.
void CountJsonLeaves(const JsonParser& json, const JsonNode* node, int depth, int64_t& leaves, int64_t& bytes) {
  for (const JsonNode& child : json.Children(node)) {
    const JsonNode* c = &child;
    if (c->ChildCount() > 0) {
      if (depth + 1 >= kMaxJsonEntryDepth) continue;  // the walk refuses it
      CountJsonLeaves(json, c, depth + 1, leaves, bytes);
    } else {
      ++leaves;
      bytes += 2 * (json.NameView(c).length + 1) + json.ValueView(c).length + 1 + 32 * depth;
    }
  }
}

}  // namespace

void ODataEntry::BeginJsonBlocks(const JsonNode* node) {
  int64_t leaves = 0, bytes = 0;
  if (node != nullptr) CountJsonLeaves(*EntryJson, node, 0, leaves, bytes);
  if (leaves < (1 << 20) && bytes < (1 << 26)) BeginPropertyBlocks(static_cast<int>(leaves), static_cast<int>(bytes));
}

int ODataEntry::WalkJson(const JsonNode* node, const char* prefix, bool borrow, int depth) {
  if (depth >= kMaxJsonEntryDepth) return VELQUOR_ODATA_ERR_RESPONSE;
  // A borrowing walk reads the list's tree, the other the entry's own.
  const JsonParser& json = borrow ? *ListTree_ : *EntryJson;
  const bool isArray = node->Type() == kJsonArray;
  int element = 1;
  ByteString w;
  auto setPrefix = [&]() -> int {
    if (*prefix == 0) return w.Clear();
    if (isArray) return w.Format("%s/[%d]", prefix, element);
    if (w.Assign(prefix) != kOk) return kOutOfMemory;
    return w.EndsWith("/") ? kOk : w.AppendChar('/');
  };
  if (setPrefix() != kOk) return kOutOfMemory;
  ByteString pendingName, pendingType;
  bool pending = false;
  for (const JsonNode& member : json.Children(node)) {
    const JsonNode* child = &member;
    const char* name = json.NameText(child);
    // The verbose form's entry metadata and deferred navigation links.
    if ((name[0] == '_' && std::strcmp(name, "__metadata") == 0) ||
        (child->Type() == kJsonObject && SiblingValue(json, child, "__deferred") != nullptr)) {
      continue;
    }
    if (child->ChildCount() > 0) {
      ByteString inner;
      if (inner.Assign(w.Data()) != kOk || inner.AppendText(name) != kOk) return kOutOfMemory;
      const int rc = WalkJson(child, inner.Data(), borrow, depth + 1);
      if (rc != kOk) return rc;
    } else if (name[0] == '@') {
      continue;  // an annotation of the entry
    } else if (const char* at = std::strchr(name, '@'); at != nullptr) {
      // A property annotation: only "@odata.type" is kept, for the member it names.
      if (pendingName.Assign(name, static_cast<int>(at - name)) != kOk) return kOutOfMemory;
      pending = true;
      if (std::strcmp(at, "@odata.type") == 0 && pendingType.Assign(json.ValueText(child)) != kOk) return kOutOfMemory;
      continue;
    } else {
      ODataEntryProperty* added = AppendProperty();
      if (added == nullptr) return kOutOfMemory;
      ODataEntryProperty& property = *added;
      // The record is new: its fields are set without reading them.
      const int nameLength = static_cast<int>(std::strlen(name));
      // A top-level name is the tree's text; a nested one gets its path.
      const bool nameBorrowed = borrow && w.Length() == 0;
      const bool nameInBlock = nameBorrowed || w.Length() + nameLength < TextCapacity_ - TextUsed_;
      int rc = kOk;
      if (nameBorrowed) {
        property.Name.BorrowNew(name, nameLength);
      } else {
        rc = PutNewText(property.Name, w.Data(), w.Length(), name, nameLength);
      }
      // The path is the name: the same text unless the name had no room.
      if (rc == kOk) {
        if (!nameInBlock) {
          rc = property.XPath.CopyFrom(property.Name);
        } else {
          property.XPath.BorrowNew(property.Name.Data(), property.Name.Length());
        }
      }
      if (rc == kOk) {
        if (pending && std::strcmp(pendingName.Data(), name) == 0) {
          const char* type = pendingType.Data();
          rc = PutNewText(property.Type, type[0] == '#' ? type + 1 : type);
          pending = false;
          pendingName.Clear();
          pendingType.Clear();
        } else if (child->Type() == kJsonNumber) {
          property.Type.BorrowNew("Int32", 5);
        } else if (child->Type() == kJsonBoolean) {
          property.Type.BorrowNew("Boolean", 7);
        }
      }
      if (rc == kOk) {
        const char* value = json.ValueText(child);
        if (value[0] == 'n' && std::strcmp(value, "null") == 0) {
          rc = property.SetIsNull(1);
        } else if (borrow) {
          property.Value.BorrowNew(value, static_cast<int>(std::strlen(value)));
        } else {
          rc = PutNewText(property.Value, value);
        }
      }
      if (rc != kOk) Properties.RemoveAt(Properties.Count() - 1);
      if (rc != kOk) return rc;
    }
    if (isArray) {
      ++element;
      if (setPrefix() != kOk) return kOutOfMemory;
    }
  }
  return kOk;
}

int ODataEntry::EnsureJsonLinks() {
  int rc = PrepareJson();
  if (rc != kOk || LinksBuilt != 0) return rc;
  ODataEntryExtra* extra = Extra();
  if (extra == nullptr) return kOutOfMemory;
  ODataEntryLink& editLink = extra->EditLink;
  Links.Clear();
  const JsonParser& json = *EntryJson;
  const JsonNode* entry = json.Current();
  for (const JsonNode& member : json.Children(entry)) {
    const JsonNode* m = &member;
    const char* name = json.NameText(m);
    const char* etagName = nullptr;
    if (std::strcmp(name, "__metadata") == 0 && m->Type() == kJsonObject) {
      // The verbose form: the entry's uri is its edit link.
      const char* uri = SiblingValue(json, m, "uri");
      const char* etag = SiblingValue(json, m, "etag");
      if (uri != nullptr && editLink.Href.Assign(uri) != kOk) return kOutOfMemory;
      if (etag != nullptr && *etag != 0 && editLink.ETag.Assign(etag) != kOk) return kOutOfMemory;
      continue;
    }
    if (AsciiEqualNocase(name, "@odata.editLink") != 0) {
      editLink.Clear();
      if (editLink.Href.Assign(json.ValueText(m)) != kOk) return kOutOfMemory;
      etagName = "@odata.etag";
    } else if (AsciiEqualNocase(name, "@odata.mediaEditLink") != 0) {
      etagName = "@odata.mediaEtag";
    } else {
      continue;
    }
    const char* etag = SiblingValue(json, entry, etagName);
    if (etag != nullptr && *etag != 0 && editLink.ETag.Assign(etag) != kOk) return kOutOfMemory;
  }
  LinksBuilt = 1;
  return kOk;
}

int ODataEntry::BuildIdFromContext(ByteString& out) {
  ByteString context;
  if (context.Assign(ContextText()) != kOk) return kOutOfMemory;
  const char* mark = std::strstr(context.Data(), "$metadata#");
  if (mark == nullptr || mark == context.Data()) return kOk;
  const int rootLength = static_cast<int>(mark - context.Data());
  for (const char* link : {"/json/@odata.readLink", "/json/@odata.editLink"}) {
    ByteString href;
    if (href.Assign(GetJsonValueAt(link)) != kOk) return kOutOfMemory;
    if (href.IsEmpty()) continue;
    if (!href.Contains("://") && out.AppendBytes(context.Data(), rootLength) != kOk) return kOutOfMemory;
    return out.AppendString(href);
  }
  if (PrepareJson() != kOk) return kOk;
  const JsonNode* key = nullptr;
  for (const JsonNode& m : EntryJson->Children(EntryJson->Current())) {
    if (AsciiEqualNocase(EntryJson->NameText(&m), "ID") != 0) {
      key = &m;
      break;
    }
  }
  if (key == nullptr) return kOk;
  const char* set = mark + 10;
  const int setLength = static_cast<int>(std::strcspn(set, "/("));
  ByteString value;
  EntryJson->SetCurrent(const_cast<JsonNode*>(key));
  const int rc = value.Assign(EntryJson->GetCurrentValueText());
  EntryJson->SetXPath("/json");
  if (rc != kOk) return kOutOfMemory;
  // A string key in quotes, its own quotes doubled (OData URL conventions).
  const bool quoted = key->Type() == kJsonString;
  if (quoted && value.ReplaceAll("'", "''") != kOk) return kOutOfMemory;
  if (out.AppendBytes(context.Data(), rootLength) != kOk || out.AppendBytes(set, setLength) != kOk ||
      out.AppendText(quoted ? "('" : "(") != kOk || out.AppendString(value) != kOk ||
      out.AppendText(quoted ? "')" : ")") != kOk) {
    return kOutOfMemory;
  }
  return kOk;
}

const char* ODataEntry::GetJsonValueAt(const char* path) {
  if (const ODataEntryProperty* edited = EditedPropertyAt(path); edited != nullptr) {
    return edited->IsNull != 0 ? "" : edited->Value.Data();
  }
  ODataEntryExtra* extra = Extra();
  if (extra == nullptr) return "";
  ByteString& value = extra->JsonValueText;
  value.Clear();
  if (PrepareJson() != kOk) return value.Data();
  JsonNode* saved = EntryJson->Current();
  if (EntryJson->TrySetXPath(path != nullptr ? path : "") == 1) {
    if (value.Assign(EntryJson->GetCurrentValueText()) != kOk) value.Clear();
  }
  EntryJson->SetCurrent(saved);
  return value.Data();
}

int ODataEntry::SetJsonValue(const char* path, const char* value) {
  if (ODataEntryProperty* edited = EditedPropertyAt(path); edited != nullptr) {
    return edited->SetValue(value != nullptr ? value : "");
  }
  int rc = PrepareJson();
  if (rc != kOk) return rc;
  const char* member = path != nullptr ? path : "";
  if (*member == '/') ++member;
  if (std::strncmp(member, "json/", 5) == 0) member += 5;
  if (*member == 0) return kBadEntryPath;
  ByteString full;
  if (full.Assign("/json/") != kOk || full.AppendText(member) != kOk) return kOutOfMemory;
  // The member at exactly this path, found in the tree; its value's place in
  // the text is known from the parse, so nothing else can be changed.
  if (EntryJson->TrySetXPath(full.Data()) != 1) return kBadEntryPath;
  const JsonNode* node = EntryJson->Current();
  const ByteString& json = JsonText();
  const int valueStart = EntryJson->ValueStartOf(node);
  const int valueEnd = EntryJson->EndOf(node);
  const bool placed = !node->Modified() && valueStart >= 0 && valueStart <= valueEnd && valueEnd <= json.Length() &&
                      node->Parent() != nullptr;
  if (!placed) {
    EntryJson->SetXPath("/json");
    return kBadEntryPath;
  }
  ByteString text;
  rc = text.Assign(json.Data(), valueStart);
  if (value == nullptr) value = "";
  if (rc == kOk) {
    if (node->Type() == kJsonString) {
      rc = text.AppendChar('"');
      if (rc == kOk) rc = AppendEscapedString(value, static_cast<int>(std::strlen(value)), text, 65001, false);
      if (rc == kOk) rc = text.AppendChar('"');
    } else {
      // A bare value is written as given; an empty one as null, so the text stays JSON.
      rc = text.AppendText(*value != 0 ? value : "null");
    }
  }
  if (rc == kOk) rc = text.AppendBytes(json.Data() + valueEnd, json.Length() - valueEnd);
  if (rc != kOk) return kOutOfMemory;
  return SetJsonText(text.Data(), 0);
}

int ODataEntry::SetJsonText(const char* json, int resetLinks) {
  ODataEntryExtra* extra = Extra();
  if (extra == nullptr || extra->JsonText.Assign(json) != kOk) return kOutOfMemory;
  TextPending_ = 0;
  if (EntryJson != nullptr) EntryJson->ResetParser();
  DomLoaded = 0;
  ForgetViews(resetLinks);
  return kOk;
}

int ODataEntry::WriteJsonBody(ByteString& out) {
  int rc = LoadProperties();
  if (rc != kOk) return rc;
  LazyPointerArray<ODataJsonPathValue> items;
  for (int i = 0; i < Properties.Count(); ++i) {
    ODataEntryProperty* p = Properties.At(i);
    if (p == nullptr) return kOutOfMemory;
    ODataJsonPathValue* item = items.AppendNew();
    if (item == nullptr) return kOutOfMemory;
    // A null property is written as null, whatever its type.
    const bool null = p->IsNull != 0;
    const int ok = null ? item->Init(p->Name.Data(), p->Name.Length(), "null", 4, kODataNull)
                        : item->Init(p->Name.Data(), p->Name.Length(), p->Value.Data(), p->Value.Length(),
                                     p->GetValueKind());
    if (ok == 0) return kOutOfMemory;
  }
  ODataJsonBodyBuilder builder;
  const char* body = nullptr;
  int length = 0;
  rc = builder.Build(items, body, length);
  if (rc != kOk) return rc;
  return out.AppendBytes(body, length);
}

int ODataEntryProperty::GetValueKind() const {
  const char* type = Type.Data();
  if (*type == 0) return kODataString;
  if (std::strstr(type, "Edm.Double") != nullptr || std::strstr(type, "Edm.Float") != nullptr ||
      std::strstr(type, "Edm.Int") != nullptr) {
    return kODataNumber;
  }
  if (std::strstr(type, "Edm.Boolean") != nullptr) return kODataBoolean;
  // The short names the JSON reader gives unannotated numbers and booleans.
  if (std::strncmp(type, "Int", 3) == 0 || std::strcmp(type, "Double") == 0 || std::strcmp(type, "Single") == 0) {
    return kODataNumber;
  }
  if (std::strcmp(type, "Boolean") == 0) return kODataBoolean;
  return kODataString;
}

}  // namespace velquor

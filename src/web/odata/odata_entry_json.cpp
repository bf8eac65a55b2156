// The JSON form of an OData entry: the entry object as a node of the
// response's tree, or as its own text parsed on demand into the entry's own
// parser; properties, edit link, id and values read from either; a value
// changed in the text at its member; the request body.
#include <cstring>

#include "foundation/core/result_codes.h"
#include "velquor/web/odata.h"
#include "web/odata/odata_entry.h"
#include "web/odata/odata_json_body.h"
#include "web/odata/odata_json_nodes.h"

namespace velquor {

using odata::ChildCountOf;
using odata::FirstChildOf;
using odata::MemberValue;
using odata::NameLengthOf;
using odata::NameOf;
using odata::NextOf;
using odata::TypeOf;
using odata::ValueLengthOf;
using odata::ValueOf;

namespace {

constexpr int kBadEntryPath = VELQUOR_ODATA_ERR_BAD_ENTRY_PATH;
// The deepest entry the walks take; no entry type nests its properties
// near it, while the JSON reader takes far deeper documents.
constexpr int kMaxJsonEntryDepth = 256;

// The path of the entry's own parse ("/json/...", or relative to the
// entry) as a path from the entry's node in a response's tree: "." for
// the entry itself, "./" and the rest below it. Null for a path the two
// trees read differently: another root, a JSONPath from "$", a step to a
// parent or a sibling.
const char* PathFromEntryNode(const char* path, ByteString& out) {
  if (path[0] == '$') return nullptr;
  for (const char* step : {"..", "++", "::", "()"}) {
    if (std::strstr(path, step) != nullptr) return nullptr;
  }
  if (path[0] != '/') return path;
  if (std::strncmp(path, "/json", 5) != 0 || (path[5] != 0 && path[5] != '/')) return nullptr;
  if (path[5] == 0 || path[6] == 0) return ".";
  return out.Assign("./") == kOk && out.AppendText(path + 6) == kOk ? out.Data() : nullptr;
}

// The edit link that the members of a JSON entry object give, over the
// href and etag given: the verbose form's __metadata uri and etag; an
// "@odata.editLink" (any case) clears the link (cleared is set) and takes
// its value and the "@odata.etag" member; an "@odata.mediaEditLink" takes
// the "@odata.mediaEtag" member. The texts are the tree's.
void ReadJsonEditLink(const JsonNode* entry, const char*& href, const char*& etag, bool& cleared) {
  for (const JsonNode* m = FirstChildOf(entry); m != nullptr; m = NextOf(m)) {
    const char* name = NameOf(m);
    const char* etagName = nullptr;
    if (std::strcmp(name, "__metadata") == 0 && TypeOf(m) == kJsonObject) {
      const char* uri = MemberValue(m, "uri");
      const char* tag = MemberValue(m, "etag");
      if (uri != nullptr) href = uri;
      if (tag != nullptr && *tag != 0) etag = tag;
      continue;
    }
    if (AsciiEqualNocase(name, "@odata.editLink") != 0) {
      cleared = true;
      href = ValueOf(m);
      etag = "";
      etagName = "@odata.etag";
    } else if (AsciiEqualNocase(name, "@odata.mediaEditLink") != 0) {
      etagName = "@odata.mediaEtag";
    } else {
      continue;
    }
    const char* tag = MemberValue(entry, etagName);
    if (tag != nullptr && *tag != 0) etag = tag;
  }
}

}  // namespace

int ODataEntry::Load(velquor::JsonParser& parser, int metadataLevel, int position, const char* context,
                     const char* resourcePath) {
  return LoadJson(parser, metadataLevel, position, context, resourcePath, false);
}

int ODataEntry::LoadFromTree(velquor::JsonParser& parser, int metadataLevel, int position, const char* context,
                             const char* resourcePath) {
  return LoadJson(parser, metadataLevel, position, context, resourcePath, true);
}

int ODataEntry::EnsureJsonText() {
  if (!TextPending_) return kOk;
  // The tree is unchanged until DetachFromTree, which calls this first.
  if (Tree_->TreeVersion() != TreeVersion_) {
    TextPending_ = false;
    return kOk;
  }
  ODataEntryTexts* texts = Texts();
  if (texts == nullptr) return kOutOfMemory;
  JsonNode* saved = Tree_->Current();
  Tree_->SetCurrent(const_cast<JsonNode*>(Node_));
  ByteString text;
  int rc = Tree_->AppendCurrentJson(text);
  Tree_->SetCurrent(saved);
  if (rc == kOk) rc = texts->JsonText.Assign(text.Data(), text.Length());
  if (rc != kOk) return kOutOfMemory;
  TextPending_ = false;
  return kOk;
}

int ODataEntry::LoadJson(velquor::JsonParser& parser, int metadataLevel, int position, const char* context,
                         const char* resourcePath, bool fromTree) {
  IsJson = 1;
  DomLoaded = PropsBuilt = PropsEdited = LinksBuilt = 0;
  JsonMetadataLevel = metadataLevel;
  JsonPosition = position;
  Doc_ = nullptr;
  ContentsKept_ = false;
  DropProperties();
  if (texts_ != nullptr) {
    for (ODataText* t : {&texts_->JsonText, &texts_->JsonContext, &texts_->DefaultHref}) t->Clear();
  }
  if (context == nullptr || metadataLevel == 1) context = "";
  if (resourcePath == nullptr) resourcePath = "";
  ContextPending_ = HrefPending_ = nullptr;
  Tree_ = nullptr;
  TextPending_ = TreeReadable_ = false;
  if (fromTree && parser.Current() != nullptr) {
    // Everything is read where the tree holds it.
    Tree_ = &parser;
    Node_ = parser.Current();
    TreeVersion_ = parser.TreeVersion();
    TextPending_ = true;
    // Only a tree parsed with the entry's own options reads the same.
    TreeReadable_ = parser.StringProcessingOptions == 3;
    ContextPending_ = context;
    HrefPending_ = resourcePath;
    return kOk;
  }
  ODataEntryTexts* texts = Texts();
  ByteString text;
  if (texts == nullptr || parser.AppendCurrentJson(text) != kOk || texts->JsonText.Assign(text.Data(), text.Length()) != kOk ||
      texts->JsonContext.Assign(context) != kOk || texts->DefaultHref.Assign(resourcePath) != kOk) {
    return kOutOfMemory;
  }
  return kOk;
}

void ODataEntry::DetachFromTree() {
  // Without memory for the text the entry is left empty, not pointing into
  // a tree that goes.
  if (EnsureJsonText() != kOk) {
    TextPending_ = false;
    if (texts_ != nullptr) texts_->JsonText.Clear();
  }
  if (KeepTreeTexts() != kOk) ContextPending_ = HrefPending_ = nullptr;
  Tree_ = nullptr;
  TreeReadable_ = false;
  if (LiveViews() == nullptr || !views_->ListBorrowsTree) return;
  views_->ListBorrowsTree = false;
  LazyPointerArray<ODataEntryProperty>& list = views_->Properties;
  for (int i = 0; i < list.Count(); ++i) {
    ODataEntryProperty* p = list.Peek(i);
    if (p == nullptr) continue;
    // Each on its own: a path borrowed from the name becomes its own copy.
    for (ODataText* text : {&p->Name, &p->Value, &p->XPath, &p->Type}) (void)text->Own();
  }
}

const char* ODataEntry::ContextText() const {
  if (ContextPending_ != nullptr) return TreeNode() != nullptr ? ContextPending_ : "";
  return texts_ != nullptr ? texts_->JsonContext.Data() : "";
}

const char* ODataEntry::DefaultHrefText() const {
  if (HrefPending_ != nullptr) return TreeNode() != nullptr ? HrefPending_ : "";
  return texts_ != nullptr ? texts_->DefaultHref.Data() : "";
}

int ODataEntry::KeepTreeTexts() {
  if (ContextPending_ == nullptr && HrefPending_ == nullptr) return kOk;
  const char* context = ContextText();
  const char* href = DefaultHrefText();
  ODataEntryTexts* texts = Texts();
  if (texts == nullptr || texts->JsonContext.Assign(context) != kOk || texts->DefaultHref.Assign(href) != kOk) {
    return kOutOfMemory;
  }
  ContextPending_ = HrefPending_ = nullptr;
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
  ODataEntryExtras* extras = Extras();
  if (extras == nullptr) return kOutOfMemory;
  if (extras->EntryJson == nullptr) {
    extras->EntryJson.reset(new (std::nothrow) velquor::JsonParser());
    if (extras->EntryJson == nullptr) return kOutOfMemory;
  }
  velquor::JsonParser& parser = *extras->EntryJson;
  if (DomLoaded == 0) {
    if (EnsureJsonText() != kOk) return kOutOfMemory;
    parser.ResetParser();
    parser.BuildDOM = 1;
    parser.CacheContent = 1;
    parser.StringProcessingOptions = 3;
    const ODataText& text = JsonText();
    int rc = parser.ParseChunk(text.Data(), text.Length());
    if (rc == kOk) rc = parser.FinishParse();
    if (rc != kOk) return rc;
    DomLoaded = 1;
  }
  return parser.SetXPath("/json");
}

const JsonNode* ODataEntry::JsonEntryNode(velquor::JsonParser*& parser, int& rc) {
  if (const JsonNode* node = ReadableTreeNode(); node != nullptr) {
    parser = Tree_;
    return node;
  }
  rc = PrepareJson();
  if (rc != kOk) return nullptr;
  parser = extras_->EntryJson.get();
  return parser->Current();
}

const char* ODataEntry::FindJsonValue(const char* path) {
  if (path == nullptr) path = "";
  velquor::JsonParser* parser = nullptr;
  const char* at = path;
  ByteString relative;
  if (ReadableTreeNode() != nullptr) at = PathFromEntryNode(path, relative);
  JsonNode* node = nullptr;
  if (ReadableTreeNode() != nullptr && at != nullptr) {
    parser = Tree_;
    node = const_cast<JsonNode*>(Node_);
  } else {
    if (PrepareJson() != kOk) return nullptr;
    parser = extras_->EntryJson.get();
    node = parser->Current();
    at = path;
  }
  JsonNode* saved = parser->Current();
  parser->SetCurrent(node);
  const char* value = parser->TrySetXPath(at) == 1 ? parser->GetCurrentValueText() : nullptr;
  parser->SetCurrent(saved);
  return value;
}

const char* ODataEntry::ReadJsonValue(const char* path) {
  const char* edited = EditedValueAt(path);
  return edited != nullptr ? edited : FindJsonValue(path);
}

const char* ODataEntry::GetJsonValueAt(const char* path) {
  ODataEntryExtras* extras = Extras();
  if (extras == nullptr) return "";
  const char* value = ReadJsonValue(path);
  if (extras->JsonValueText.Assign(value != nullptr ? value : "") != kOk) extras->JsonValueText.Clear();
  return extras->JsonValueText.Data();
}

int ODataEntry::ReadJsonProperties() {
  if (PropsBuilt != 0) return kOk;
  if (Views() == nullptr) return kOutOfMemory;
  // The response's tree while it is unchanged, else the entry's own text
  // parsed once.
  const JsonNode* node = ReadableTreeNode();
  const bool fromTree = node != nullptr;
  if (!fromTree) {
    const int rc = PrepareJson();
    if (rc != kOk) return rc;
    node = extras_->EntryJson->Current();
  } else {
    PrefetchAhead();
  }
  DropProperties();
  if (fromTree) {
    // Borrowed texts need no room: the members of the entry's node, and
    // what the last list used (see BeginPropertyBlocks), are room enough
    // without a walk over the tree first.
    BeginPropertyBlocks(ChildCountOf(node), 0);
  } else {
    BeginJsonBlocks(node);
  }
  const int rc = WalkJson(node, "", fromTree, 0);
  views_->ListBorrowsTree = fromTree;
  if (rc != kOk) return rc;
  PropsBuilt = 1;
  return kOk;
}

namespace {

// The values below node and the bytes of their texts, names with their
// paths' prefixes of up to 32 bytes a level.
void CountJsonLeaves(const JsonNode* node, int depth, int64_t& leaves, int64_t& bytes) {
  for (const JsonNode* c = FirstChildOf(node); c != nullptr; c = NextOf(c)) {
    if (ChildCountOf(c) > 0) {
      if (depth + 1 >= kMaxJsonEntryDepth) continue;  // the walk refuses it
      CountJsonLeaves(c, depth + 1, leaves, bytes);
    } else {
      ++leaves;
      bytes += 2 * (NameLengthOf(c) + 1) + ValueLengthOf(c) + 1 + 32 * depth;
    }
  }
}

}  // namespace

void ODataEntry::BeginJsonBlocks(const JsonNode* node) {
  int64_t leaves = 0, bytes = 0;
  if (node != nullptr) CountJsonLeaves(node, 0, leaves, bytes);
  if (leaves < (1 << 20) && bytes < (1 << 26)) BeginPropertyBlocks(static_cast<int>(leaves), static_cast<int>(bytes));
}

int ODataEntry::WalkJson(const JsonNode* node, const char* prefix, bool borrow, int depth) {
  if (depth >= kMaxJsonEntryDepth) return VELQUOR_ODATA_ERR_RESPONSE;
  const bool isArray = TypeOf(node) == kJsonArray;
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
  for (const JsonNode* child = FirstChildOf(node); child != nullptr; child = NextOf(child)) {
    const char* name = NameOf(child);
    // The verbose form's entry metadata and deferred navigation links.
    if ((name[0] == '_' && std::strcmp(name, "__metadata") == 0) ||
        (TypeOf(child) == kJsonObject && MemberValue(child, "__deferred") != nullptr)) {
      continue;
    }
    if (ChildCountOf(child) > 0) {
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
      if (std::strcmp(at, "@odata.type") == 0 && pendingType.Assign(ValueOf(child)) != kOk) return kOutOfMemory;
      continue;
    } else {
      ODataEntryProperty* added = AppendProperty();
      if (added == nullptr) return kOutOfMemory;
      ODataEntryProperty& property = *added;
      ODataEntryViews& v = *views_;
      // The record is new: its fields are set without reading them.
      const int nameLength = static_cast<int>(std::strlen(name));
      // A top-level name is the tree's text; a nested one gets its path.
      const bool nameBorrowed = borrow && w.Length() == 0;
      const bool nameInBlock = nameBorrowed || w.Length() + nameLength < v.TextCapacity - v.TextUsed;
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
        } else if (TypeOf(child) == kJsonNumber) {
          property.Type.BorrowNew("Int32", 5);
        } else if (TypeOf(child) == kJsonBoolean) {
          property.Type.BorrowNew("Boolean", 7);
        }
      }
      if (rc == kOk) {
        const char* value = ValueOf(child);
        if (value[0] == 'n' && std::strcmp(value, "null") == 0) {
          rc = property.SetIsNull(1);
        } else if (borrow) {
          property.Value.BorrowNew(value, static_cast<int>(std::strlen(value)));
        } else {
          rc = PutNewText(property.Value, value);
        }
      }
      if (rc != kOk) v.Properties.RemoveAt(v.Properties.Count() - 1);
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
  velquor::JsonParser* parser = nullptr;
  int rc = kOk;
  const JsonNode* entry = JsonEntryNode(parser, rc);
  if (entry == nullptr || LinksBuilt != 0) return rc;
  ODataEntryExtras* extras = Extras();
  if (extras == nullptr) return kOutOfMemory;
  ODataEntryLink& editLink = extras->EditLink;
  extras->Links.Clear();
  extras->LinksSet = true;
  // An entry without "@odata.editLink" keeps the resource path it was read
  // with as its edit link.
  ByteString href, etag;
  if (href.Assign(DefaultHrefText()) != kOk || etag.CopyFrom(editLink.ETag) != kOk) return kOutOfMemory;
  const char* hrefText = href.Data();
  const char* etagText = etag.Data();
  bool cleared = false;
  ReadJsonEditLink(entry, hrefText, etagText, cleared);
  if (cleared) editLink.Clear();
  if (editLink.Href.Assign(hrefText) != kOk || editLink.ETag.Assign(etagText) != kOk) return kOutOfMemory;
  LinksBuilt = 1;
  return kOk;
}

const char* ODataEntry::FindJsonETag() {
  const JsonNode* entry = ReadableTreeNode();
  if (entry == nullptr) return GetETag();
  const char* href = "";
  const char* etag = EditLink().ETag.Data();
  bool cleared = false;
  ReadJsonEditLink(entry, href, etag, cleared);
  return etag;
}

int ODataEntry::BuildIdFromContext(ByteString& out) {
  ByteString context;
  if (context.Assign(ContextText()) != kOk) return kOutOfMemory;
  const char* mark = std::strstr(context.Data(), "$metadata#");
  if (mark == nullptr || mark == context.Data()) return kOk;
  const int rootLength = static_cast<int>(mark - context.Data());
  for (const char* link : {"/json/@odata.readLink", "/json/@odata.editLink"}) {
    const char* href = ReadJsonValue(link);
    if (href == nullptr || *href == 0) continue;
    if (std::strstr(href, "://") == nullptr && out.AppendBytes(context.Data(), rootLength) != kOk) return kOutOfMemory;
    return out.AppendText(href);
  }
  velquor::JsonParser* parser = nullptr;
  int rc = kOk;
  const JsonNode* entry = JsonEntryNode(parser, rc);
  if (entry == nullptr) return kOk;
  const JsonNode* key = nullptr;
  for (const JsonNode* m = FirstChildOf(entry); m != nullptr && key == nullptr; m = NextOf(m)) {
    if (AsciiEqualNocase(NameOf(m), "ID") != 0) key = m;
  }
  if (key == nullptr) return kOk;
  const char* set = mark + 10;
  const int setLength = static_cast<int>(std::strcspn(set, "/("));
  ByteString value;
  if (value.Assign(ValueOf(key)) != kOk) return kOutOfMemory;
  // A string key in quotes, its own quotes doubled (OData URL conventions).
  const bool quoted = TypeOf(key) == kJsonString;
  if (quoted && value.ReplaceAll("'", "''") != kOk) return kOutOfMemory;
  if (out.AppendBytes(context.Data(), rootLength) != kOk || out.AppendBytes(set, setLength) != kOk ||
      out.AppendText(quoted ? "('" : "(") != kOk || out.AppendString(value) != kOk ||
      out.AppendText(quoted ? "')" : ")") != kOk) {
    return kOutOfMemory;
  }
  return kOk;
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
  // The member at exactly this path, found in the entry's own parse; its
  // value's place in the text is known from the parse, so nothing else can
  // be changed.
  velquor::JsonParser& parser = *extras_->EntryJson;
  if (parser.TrySetXPath(full.Data()) != 1) return kBadEntryPath;
  const JsonNode* node = parser.Current();
  const ODataText& json = JsonText();
  const int32_t valueStart = odata::ValueStartOf(node);
  const int32_t end = odata::EndOf(node);
  const bool placed = !odata::IsModified(node) && valueStart >= 0 && valueStart <= end && end <= json.Length() &&
                      odata::ParentOf(node) != nullptr;
  if (!placed) {
    parser.SetXPath("/json");
    return kBadEntryPath;
  }
  ByteString text;
  rc = text.Assign(json.Data(), valueStart);
  if (value == nullptr) value = "";
  if (rc == kOk) {
    if (TypeOf(node) == kJsonString) {
      rc = text.AppendChar('"');
      if (rc == kOk) rc = AppendEscapedString(value, static_cast<int>(std::strlen(value)), text, 65001, false);
      if (rc == kOk) rc = text.AppendChar('"');
    } else {
      // A bare value is written as given; an empty one as null, so the text stays JSON.
      rc = text.AppendText(*value != 0 ? value : "null");
    }
  }
  if (rc == kOk) rc = text.AppendBytes(json.Data() + end, json.Length() - end);
  if (rc != kOk) return kOutOfMemory;
  return SetJsonText(text.Data(), 0);
}

int ODataEntry::SetJsonText(const char* json, int resetLinks) {
  // The copy first: json may be the entry's own text.
  ODataEntryTexts* texts = Texts();
  if (texts == nullptr || texts->JsonText.Assign(json) != kOk) return kOutOfMemory;
  // The text is the entry's own now; the tree it was read from still holds
  // its context and default edit link, and the texts of a list it keeps.
  TextPending_ = false;
  TreeReadable_ = false;
  DropDocument();
  ForgetViews(resetLinks);
  return kOk;
}

int ODataEntry::WriteJsonBody(ByteString& out) {
  int rc = LoadProperties();
  if (rc != kOk) return rc;
  LazyPointerArray<ODataJsonPathValue> items;
  for (int i = 0; i < Properties().Count(); ++i) {
    ODataEntryProperty* p = Properties().At(i);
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

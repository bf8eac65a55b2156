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
using odata::MemberNamed;
using odata::MemberValue;
using odata::NameIsNocase;
using odata::NameLengthOf;
using odata::NameOf;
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

// A text of the tree as its NUL-terminated copy reads: up to a NUL it
// holds (an escaped one).
int TextLength(const JsonTextView& text) {
  return static_cast<int>(strnlen(text.data, static_cast<std::size_t>(text.length)));
}
int AssignText(ByteString& out, const JsonTextView& text) { return out.Assign(text.data, TextLength(text)); }

// The edit link that the members of a JSON entry object give, over the
// href and etag given: the verbose form's __metadata uri and etag; an
// "@odata.editLink" (any case) clears the link (cleared is set) and takes
// its value and the "@odata.etag" member; an "@odata.mediaEditLink" takes
// the "@odata.mediaEtag" member. The texts are read where the tree (json)
// holds them, as their C strings read.
void ReadJsonEditLink(const JsonParser& json, const JsonNode* entry, JsonTextView& href, JsonTextView& etag,
                      bool& cleared) {
  // The value of object's member of that name: false when there is none.
  auto member = [&json](const JsonNode* object, const char* name, JsonTextView& value) {
    const JsonNode* m = MemberNamed(json, object, name);
    if (m == nullptr) return false;
    const JsonTextView text = odata::ValueViewOf(json, m);
    value = {text.data, TextLength(text)};
    return true;
  };
  for (const JsonNode& item : json.Children(entry)) {
    const JsonNode* m = &item;
    const char* etagName = nullptr;
    JsonTextView tag;
    if (TypeOf(m) == kJsonObject && odata::NameIs(json, m, "__metadata")) {
      (void)member(m, "uri", href);
      if (member(m, "etag", tag) && tag.length > 0) etag = tag;
      continue;
    }
    if (NameIsNocase(json, m, "@odata.editLink")) {
      cleared = true;
      const JsonTextView text = odata::ValueViewOf(json, m);
      href = {text.data, TextLength(text)};
      etag = {};
      etagName = "@odata.etag";
    } else if (NameIsNocase(json, m, "@odata.mediaEditLink")) {
      etagName = "@odata.mediaEtag";
    } else {
      continue;
    }
    if (member(entry, etagName, tag) && tag.length > 0) etag = tag;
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
  ForgetSources();
  DropProperties();
  if (texts_ != nullptr) {
    for (ODataText* t : {&texts_->JsonText, &texts_->JsonContext, &texts_->DefaultHref}) t->Clear();
  }
  if (context == nullptr || metadataLevel == 1) context = "";
  if (resourcePath == nullptr) resourcePath = "";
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

bool ODataEntry::FindJsonValue(const char* path, JsonTextView& value) {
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
    if (PrepareJson() != kOk) return false;
    parser = extras_->EntryJson.get();
    node = parser->Current();
    at = path;
  }
  JsonNode* saved = parser->Current();
  parser->SetCurrent(node);
  const bool found = parser->TrySetXPath(at) == 1;
  if (found) {
    const JsonTextView text = odata::ValueViewOf(*parser, parser->Current());
    value = {text.data, TextLength(text)};
  }
  parser->SetCurrent(saved);
  return found;
}

bool ODataEntry::ReadJsonValue(const char* path, JsonTextView& value) {
  if (const char* edited = EditedValueAt(path); edited != nullptr) {
    value = {edited, static_cast<int32_t>(std::strlen(edited))};
    return true;
  }
  return FindJsonValue(path, value);
}

const char* ODataEntry::GetJsonValueAt(const char* path) {
  ODataEntryExtras* extras = Extras();
  if (extras == nullptr) return "";
  JsonTextView value;
  if (!ReadJsonValue(path, value)) value = {};
  if (extras->JsonValueText.Assign(value.data, value.length) != kOk) extras->JsonValueText.Clear();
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
  const JsonParser& json = fromTree ? *Tree_ : *extras_->EntryJson;
  DropProperties();
  if (fromTree) {
    // Borrowed texts need no room: the members of the entry's node, and
    // what the last list used (see BeginPropertyBlocks), are room enough
    // without a walk over the tree first.
    BeginPropertyBlocks(ChildCountOf(node), 0);
  } else {
    BeginJsonBlocks(json, node);
  }
  const int rc = WalkJson(json, node, "", fromTree, 0);
  views_->ListBorrowsTree = fromTree;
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
    if (ChildCountOf(c) > 0) {
      if (depth + 1 >= kMaxJsonEntryDepth) continue;  // the walk refuses it
      CountJsonLeaves(json, c, depth + 1, leaves, bytes);
    } else {
      ++leaves;
      bytes += 2 * (NameLengthOf(json, c) + 1) + ValueLengthOf(json, c) + 1 + 32 * depth;
    }
  }
}

}  // namespace

void ODataEntry::BeginJsonBlocks(const JsonParser& json, const JsonNode* node) {
  int64_t leaves = 0, bytes = 0;
  if (node != nullptr) CountJsonLeaves(json, node, 0, leaves, bytes);
  if (leaves < (1 << 20) && bytes < (1 << 26)) BeginPropertyBlocks(static_cast<int>(leaves), static_cast<int>(bytes));
}

int ODataEntry::WalkJson(const JsonParser& json, const JsonNode* node, const char* prefix, bool borrow, int depth) {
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
  ByteString pendingName, pendingType, nameText;
  bool pending = false;
  for (const JsonNode& member : json.Children(node)) {
    const JsonNode* child = &member;
    // The verbose form's entry metadata and deferred navigation links.
    if (odata::NameIs(json, child, "__metadata") ||
        (TypeOf(child) == kJsonObject && MemberNamed(json, child, "__deferred") != nullptr)) {
      continue;
    }
    // The name read from a copy of its own: the tree's text (NameOf) is
    // taken only where the list keeps it.
    const JsonTextView nameView = odata::NameViewOf(json, child);
    if (nameText.Assign(nameView.data, nameView.length) != kOk) return kOutOfMemory;
    const char* name = nameText.Data();
    if (ChildCountOf(child) > 0) {
      ByteString inner;
      if (inner.Assign(w.Data()) != kOk || inner.AppendText(name) != kOk) return kOutOfMemory;
      const int rc = WalkJson(json, child, inner.Data(), borrow, depth + 1);
      if (rc != kOk) return rc;
    } else if (name[0] == '@') {
      continue;  // an annotation of the entry
    } else if (const char* at = std::strchr(name, '@'); at != nullptr) {
      // A property annotation: only "@odata.type" is kept, for the member it names.
      if (pendingName.Assign(name, static_cast<int>(at - name)) != kOk) return kOutOfMemory;
      pending = true;
      if (std::strcmp(at, "@odata.type") == 0 && AssignText(pendingType, odata::ValueViewOf(json, child)) != kOk) {
        return kOutOfMemory;
      }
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
        const char* kept = NameOf(json, child);
        if (nameLength > 0 && *kept == 0) rc = kOutOfMemory;  // no room for its copy
        property.Name.BorrowNew(rc == kOk ? kept : "", rc == kOk ? nameLength : 0);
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
        // Read where it lies; a borrowing list keeps the tree's text.
        const JsonTextView value = odata::ValueViewOf(json, child);
        const int valueLength = TextLength(value);
        if (valueLength == 4 && std::memcmp(value.data, "null", 4) == 0) {
          rc = property.SetIsNull(1);
        } else if (borrow) {
          const char* kept = ValueOf(json, child);
          if (valueLength > 0 && *kept == 0) {
            rc = kOutOfMemory;  // no room for its copy
          } else {
            property.Value.BorrowNew(kept, valueLength);
          }
        } else {
          rc = PutNewText(property.Value, value.data, valueLength, "", 0);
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
  JsonTextView hrefText{href.Data(), href.Length()};
  JsonTextView etagText{etag.Data(), etag.Length()};
  bool cleared = false;
  ReadJsonEditLink(*parser, entry, hrefText, etagText, cleared);
  if (cleared) editLink.Clear();
  if (editLink.Href.Assign(hrefText.data, hrefText.length) != kOk ||
      editLink.ETag.Assign(etagText.data, etagText.length) != kOk) {
    return kOutOfMemory;
  }
  LinksBuilt = 1;
  return kOk;
}

int ODataEntry::AppendJsonETag(ByteString& out) {
  const JsonNode* entry = ReadableTreeNode();
  if (entry == nullptr) {
    const char* etag = GetETag();
    return out.AppendText(etag != nullptr ? etag : "");
  }
  JsonTextView href;
  JsonTextView etag{EditLink().ETag.Data(), EditLink().ETag.Length()};
  bool cleared = false;
  ReadJsonEditLink(*Tree_, entry, href, etag, cleared);
  return out.AppendBytes(etag.data, etag.length);
}

int ODataEntry::BuildIdFromContext(ByteString& out) {
  ByteString context;
  if (context.Assign(ContextText()) != kOk) return kOutOfMemory;
  const char* mark = std::strstr(context.Data(), "$metadata#");
  if (mark == nullptr || mark == context.Data()) return kOk;
  const int rootLength = static_cast<int>(mark - context.Data());
  for (const char* link : {"/json/@odata.readLink", "/json/@odata.editLink"}) {
    JsonTextView href;
    if (!ReadJsonValue(link, href) || href.length == 0) continue;
    const bool absolute = memmem(href.data, static_cast<std::size_t>(href.length), "://", 3) != nullptr;
    if (!absolute && out.AppendBytes(context.Data(), rootLength) != kOk) return kOutOfMemory;
    return out.AppendBytes(href.data, href.length);
  }
  velquor::JsonParser* parser = nullptr;
  int rc = kOk;
  const JsonNode* entry = JsonEntryNode(parser, rc);
  if (entry == nullptr) return kOk;
  const JsonNode* key = nullptr;
  for (const JsonNode& m : parser->Children(entry)) {
    if (NameIsNocase(*parser, &m, "ID")) {
      key = &m;
      break;
    }
  }
  if (key == nullptr) return kOk;
  const char* set = mark + 10;
  const int setLength = static_cast<int>(std::strcspn(set, "/("));
  // Read where it lies: no copy into the tree for each entry's id.
  ByteString value;
  if (AssignText(value, odata::ValueViewOf(*parser, key)) != kOk) return kOutOfMemory;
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
  const int32_t valueStart = odata::ValueStartOf(parser, node);
  const int32_t end = odata::EndOf(parser, node);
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

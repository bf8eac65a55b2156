// The parser's operations on its document tree: queries of the current node
// and the editing operations (insert, rename, set, remove).
#include <cstdint>
#include <cstring>

#include "foundation/json/json_parser.h"

namespace velquor {

namespace {

const char kNoSelection[] = "No element is selected by XPath.";

}  // namespace

int JsonParser::GetCurrentType() {
  if (!BuildDOM) return lastType_;
  JsonNode* n = current_ != nullptr ? current_ : cursor_;
  if (n == nullptr) return SetError(kJsonInvalidJsonPath, "Invalid JSONPath.");
  return n->type;
}

const char* JsonParser::GetCurrentValueText() {
  JsonNode* n = current_;
  if (n == nullptr) return "";
  if (ShowXTextForComplexElement && n->value.length == 0 && n->valueStart >= n->start && n->end <= KeptLength() &&
      n->valueStart <= n->end) {
    if (jsonScratch_.Assign(KeptText() + n->valueStart, n->end - n->valueStart) != kOk) return "";
    return jsonScratch_.Data();
  }
  return n->value.data;
}

const char* JsonParser::GetCurrentJson() {
  JsonNode* n = current_;
  if (n == nullptr || !CacheContent) return "";
  bool asRead = !n->modified && n->start >= 0 && n->start <= n->end && n->end <= KeptLength();
  int rc = asRead ? jsonScratch_.Assign(KeptText() + n->start, n->end - n->start)
                  : SerializeNode(n, nullptr, jsonScratch_);
  if (rc != kOk) return "";
  return jsonScratch_.Data();
}

int JsonParser::AppendCurrentJson(ByteString& out) {
  JsonNode* n = current_;
  if (n == nullptr || !CacheContent) return kOk;
  if (!n->modified && n->start >= 0 && n->start <= n->end && n->end <= KeptLength()) {
    return out.AppendBytes(KeptText() + n->start, n->end - n->start);
  }
  const char* text = GetCurrentJson();
  return out.AppendText(text);
}

int JsonParser::CheckChildIndex(int i) {
  if (current_ == nullptr || current_->childCount == 0) return SetError(106, "No elements available.");
  if (i < 0 || i >= current_->childCount) return SetError(105, "Invalid element index.");
  return kOk;
}

JsonNode* JsonParser::ChildAt(const JsonNode* parent, int i) const {
  if (parent == nullptr || i < 0 || i >= parent->childCount) return nullptr;
  // From the first child forward or the last one backward, or from a cursor
  // of the parent when it is nearer.
  JsonNode* c = parent->firstChild;
  int at = 0;
  if (parent->childCount - 1 - i < i) {
    c = parent->lastChild;
    at = parent->childCount - 1;
  }
  auto distance = [](int a, int b) { return a > b ? a - b : b - a; };
  ChildCursor* slots[2] = {nullptr, nullptr};
  if (parent->childCount > kDirectChildren) {
    const auto address = reinterpret_cast<std::uintptr_t>(parent);
    const auto byAddress = (address / sizeof(JsonNode) ^ address >> 16) % kChildCursorsByAddress;
    slots[0] = &childCursors_[parent->depth % kChildCursorsByDepth];
    slots[1] = &childCursors_[kChildCursorsByDepth + byAddress];
    for (const ChildCursor* cursor : slots) {
      if (cursor->parent == parent && cursor->version == treeVersion_ && cursor->index < parent->childCount &&
          distance(cursor->index, i) < distance(at, i)) {
        c = cursor->child;
        at = cursor->index;
      }
    }
  }
  for (; at < i; ++at) c = c->next;
  for (; at > i; --at) c = c->prev;
  for (ChildCursor* cursor : slots) {
    if (cursor != nullptr) *cursor = ChildCursor{parent, c, i, treeVersion_};
  }
  return c;
}

int JsonParser::GetChildType(int i) const {
  JsonNode* c = ChildAt(current_, i);
  return c != nullptr ? c->type : 0;
}

const char* JsonParser::GetChildName(int i) const {
  JsonNode* c = ChildAt(current_, i);
  return c != nullptr ? c->name.data : "";
}

const char* JsonParser::GetChildValue(int i) const {
  JsonNode* c = ChildAt(current_, i);
  return c != nullptr ? c->value.data : "";
}

int JsonParser::EscapeName(const char* name, JsonText& out) {
  if (name == nullptr) name = "";
  if ((StringProcessingOptions & 2) == 0) {
    if (EscapeString(name, valueScratch_, CodePage, EscapeForwardSlashes != 0) != kOk) {
      return SetOutOfMemoryText(kOutOfMemory);
    }
    return doc_.SetText(out, valueScratch_.Data(), valueScratch_.Length()) ? kOk : SetOutOfMemoryText(kOutOfMemory);
  }
  return doc_.SetText(out, name, static_cast<int>(std::strlen(name))) ? kOk : SetOutOfMemoryText(kOutOfMemory);
}

int JsonParser::MakeNodeFromJson(const char* value, int valueType, JsonNode* node) {
  JsonParser scratch;
  scratch.BuildDOM = 1;
  scratch.CacheContent = 1;
  scratch.StringProcessingOptions = StringProcessingOptions;
  scratch.ValidateValues = ValidateValues;
  int rc = scratch.ParseChunk(value);
  if (rc == kOk) rc = scratch.FinishParse();
  if (rc == kOutOfMemory || rc == 10000) return SetError(rc, scratch.lastErrorText.Data());  // memory, not the value
  if (rc != kOk || scratch.root_ == nullptr) return SetError(kJsonInvalidArgument, "Invalid value.");
  const JsonNode* src = scratch.root_;
  if (valueType != 6 && src->type != valueType) {
    return SetError(kJsonInvalidArgument, "Json value's type is inconsistent with value type.");
  }
  node->type = src->type;
  if (!doc_.SetText(node->value, src->value.data, src->value.length)) return SetOutOfMemoryText(kOutOfMemory);
  node->name = JsonText{};
  doc_.DeleteChildren(node);
  // Copy the parsed subtree into this tree, following the links (any depth).
  const JsonNode* s = src->firstChild;
  JsonNode* d = node;  // the copy of s's parent
  while (s != nullptr) {
    JsonNode* c = doc_.NewNode(d, 0);
    if (c == nullptr) return SetOutOfMemoryText(kOutOfMemory);
    c->type = s->type;
    c->modified = 1;
    if (!doc_.SetText(c->value, s->value.data, s->value.length) ||
        !doc_.SetText(c->name, s->name.data, s->name.length)) {
      return SetOutOfMemoryText(kOutOfMemory);
    }
    if (s->firstChild != nullptr) {
      s = s->firstChild;
      d = c;
      continue;
    }
    while (s != src && s->next == nullptr) {
      s = s->parent;
      if (s != src) d = d->parent;
    }
    if (s == src) break;
    s = s->next;
  }
  return kOk;
}

int JsonParser::SetNodeValue(const char* value, int valueType, JsonNode* node) {
  if (value == nullptr) value = "";
  switch (valueType) {
    case kJsonObject:
    case kJsonArray:
    case 6:
      if (value[0] == 0) {
        doc_.DeleteChildren(node);
        node->value = JsonText{};
        node->name = JsonText{};
        if (valueType == 6) {
          node->type = kJsonNull;
          node->value = JsonText{"null", 4};
        } else {
          node->type = valueType;
        }
      } else {
        int rc = MakeNodeFromJson(value, valueType, node);
        if (rc != kOk) return rc;
      }
      break;
    case kJsonString: {
      const char* text = value;
      if ((StringProcessingOptions & 2) == 0) {
        if (EscapeString(value, valueScratch_, CodePage, EscapeForwardSlashes != 0) != kOk) {
          return SetError(kJsonInvalidArgument, "Invalid value.");
        }
        text = valueScratch_.Data();
      }
      if ((StringProcessingOptions & 1) == 0) {
        if (jsonScratch_.Assign("\"") != kOk || jsonScratch_.AppendText(text) != kOk || jsonScratch_.AppendChar('"') != kOk) {
          return SetOutOfMemoryText(kOutOfMemory);
        }
        text = jsonScratch_.Data();
      }
      if (!doc_.SetText(node->value, text, static_cast<int>(std::strlen(text)))) return SetOutOfMemoryText(kOutOfMemory);
      node->type = kJsonString;
      break;
    }
    case kJsonNumber:
      // A number is written as stored: refuse what is not a JSON number, so
      // that text from outside cannot slip other JSON into the document.
      switch (NormalizeNumberValue(value, valueScratch_)) {
        case kOk:
          break;
        case kOutOfMemory:
          return SetOutOfMemoryText(kOutOfMemory);
        default:
          return SetError(kJsonInvalidArgument, "Invalid number value.");
      }
      if (!doc_.SetText(node->value, valueScratch_.Data(), valueScratch_.Length())) {
        return SetOutOfMemoryText(kOutOfMemory);
      }
      node->type = kJsonNumber;
      break;
    case kJsonBoolean:
      if (std::strcmp(value, "true") != 0 && std::strcmp(value, "false") != 0) {
        return SetError(kJsonInvalidArgument, "Bool values must be either 'true' or 'false'.");
      }
      if (!doc_.SetText(node->value, value, static_cast<int>(std::strlen(value)))) return SetOutOfMemoryText(kOutOfMemory);
      node->type = kJsonBoolean;
      break;
    case kJsonNull:
      node->value = JsonText{"null", 4};
      node->type = kJsonNull;
      break;
    default:
      return SetError(kJsonInvalidArgument, "Invalid value type.");
  }
  MarkSubtreeModified(node);
  return kOk;
}

// Shared by InsertProperty and InsertValue: checks, builds and links the node.
static int CheckInsert(JsonNode* current, int position, int kind, const char** error) {
  bool object = kind == kJsonObject;
  if (position == 0 || position == 1) {
    if (current->parent == nullptr) {
      *error = "Failed to insert sibling element: the parent cannot be null.";
      return kJsonInvalidArgument;
    }
    if (current->parent->type != kind) {
      *error = object ? "Failed to insert sibling element: the parent element must be an object."
                      : "Failed to insert sibling element: the parent element must be an array.";
      return kJsonInvalidArgument;
    }
  } else if (position == 2 || position == 3) {
    if (current->type != kind) {
      *error = object ? "Failed to insert child element: the current element must be an object."
                      : "Failed to insert child element: the current element must be an array.";
      return kJsonInvalidArgument;
    }
  }
  return kOk;
}

static void InsertRelative(JsonNode* reference, JsonNode* node, int position) {
  switch (position) {
    case 0: reference->parent->AddChildAfter(reference->prev, node); break;
    case 1: reference->parent->AddChildAfter(reference, node); break;
    case 2: reference->AddChildAfter(nullptr, node); break;
    case 3: reference->AppendChild(node); break;
    default: return;
  }
  SetSubtreeDepth(node);
}

int JsonParser::InsertProperty(const char* name, const char* value, int valueType, int position) {
  if (current_ == nullptr) return SetError(kJsonInvalidArgument, kNoSelection);
  const char* error = nullptr;
  if (CheckInsert(current_, position, kJsonObject, &error) != kOk) return SetError(kJsonInvalidArgument, error);
  if (position < 0 || position > 3) return kOk;
  JsonNode* n = doc_.NewNode(nullptr, 0);
  if (n == nullptr) return SetOutOfMemoryText(kOutOfMemory);
  int rc = SetNodeValue(value, valueType, n);
  if (rc == kOk) rc = EscapeName(name, n->name);
  if (rc != kOk) {
    doc_.RemoveChild(nullptr, n);
    return rc;
  }
  InsertRelative(current_, n, position);
  MarkEdited(n);
  return kOk;
}

int JsonParser::InsertValue(const char* value, int valueType, int position) {
  if (current_ == nullptr) return SetError(kJsonInvalidArgument, kNoSelection);
  const char* error = nullptr;
  if (CheckInsert(current_, position, kJsonArray, &error) != kOk) return SetError(kJsonInvalidArgument, error);
  if (position < 0 || position > 3) return kOk;
  JsonNode* n = doc_.NewNode(nullptr, 0);
  if (n == nullptr) return SetOutOfMemoryText(kOutOfMemory);
  int rc = SetNodeValue(value, valueType, n);
  if (rc != kOk) {
    doc_.RemoveChild(nullptr, n);
    return rc;
  }
  n->name = JsonText{};
  InsertRelative(current_, n, position);
  MarkEdited(n);
  return kOk;
}

int JsonParser::SetCurrentName(const char* name) {
  if (current_ == nullptr) return SetError(kJsonInvalidArgument, kNoSelection);
  if (current_->parent == nullptr || current_->parent->type == kJsonArray) {
    return SetError(kJsonInvalidArgument, "The selected element has no name.");
  }
  int rc = EscapeName(name, current_->name);
  if (rc != kOk) return rc;
  MarkEdited(current_);
  return kOk;
}

int JsonParser::SetCurrentValue(const char* value, int valueType) {
  if (current_ == nullptr) return SetError(kJsonInvalidArgument, kNoSelection);
  JsonNode* scratch = doc_.NewNode(nullptr, 0);
  if (scratch == nullptr) return SetOutOfMemoryText(kOutOfMemory);
  int rc = SetNodeValue(value, valueType, scratch);
  if (rc != kOk) {
    doc_.RemoveChild(nullptr, scratch);
    return rc;
  }
  JsonNode* n = current_;
  doc_.DeleteChildren(n);
  n->type = scratch->type;
  n->value = scratch->value;
  n->firstChild = scratch->firstChild;
  n->lastChild = scratch->lastChild;
  n->childCount = scratch->childCount;
  for (JsonNode* c = n->firstChild; c != nullptr; c = c->next) c->parent = n;
  SetSubtreeDepth(n);
  scratch->firstChild = scratch->lastChild = nullptr;
  scratch->childCount = 0;
  doc_.RemoveChild(nullptr, scratch);
  MarkSubtreeModified(n);
  MarkEdited(n);
  return kOk;
}

int JsonParser::RemoveCurrent() {
  if (current_ == nullptr) return SetError(kJsonInvalidArgument, "NO element is selected by XPath.");
  JsonNode* parent = current_->parent;
  if (parent != nullptr) {
    MarkEdited(parent);
    doc_.RemoveChild(parent, current_);
    current_ = parent;
    return kOk;
  }
  DropTree();
  return kOk;
}

}  // namespace velquor

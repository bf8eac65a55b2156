// The parser's operations on its document tree: queries of the current node
// and the editing operations (insert, rename, set, remove).
#include <cstdint>
#include <cstring>

#include "foundation/json/json_parser.h"

namespace velquor {

namespace {

const char kNoSelection[] = "No element is selected by XPath.";

// The place of a text or bracket that editing made: none in the document.
constexpr uint32_t kNoPlace = 0xFFFFFFFFu;

// Sets the modified flag on every descendant of node (iteratively, over the
// parent links).
void MarkSubtreeModified(const JsonDocument& doc, JsonNode* node) {
  // A node without a block has no first child to start from. The node itself is left unmarked
  // here; MarkEdited marks it along with its ancestors.
  if (!node->HasBlock()) return;
  JsonNode* n = doc.Children(node);
  for (;;) {
    n->SetModified();
    if (n->HasBlock()) {
      n = doc.Children(n);
      continue;
    }
    // Climbs until some ancestor has a next sibling. The test against node comes right after each
    // climb, so the walk ends there and never strays to the siblings of node.
    for (;;) {
      if (JsonNode* next = n->NextSibling(); next != nullptr) {
        n = next;
        break;
      }
      n = n->Parent();
      if (n == node) return;
    }
  }
}

}  // namespace

// Flags n and each ancestor up to the root, since the text of every enclosing container changes
// with it, and advances the tree version once per call, however deep n lies.
void JsonParser::MarkEdited(JsonNode* n) {
  for (; n != nullptr; n = n->Parent()) n->SetModified();
  ++treeVersion_;
}

int JsonParser::GetCurrentType() {
  if (!BuildDOM) return lastType_;
  // With a tree, the selected node comes first; with none, the stack entry at cursor_ answers. A
  // negative cursor_ means there is no such entry, and the error code is returned in place of a
  // type.
  const JsonNode* n = current_ != nullptr ? current_ : (cursor_ >= 0 ? &stack_[cursor_] : nullptr);
  if (n == nullptr) return SetError(kJsonInvalidJsonPath, "Invalid JSONPath.");
  return n->Type();
}

// For a container the result points into jsonScratch_, which GetCurrentJson, AppendCurrentJson and
// SetNodeValue for a string also overwrite, so a caller must use or copy it before calling those.
// A failure to build the text reads as an empty string.
const char* JsonParser::GetCurrentValueText() {
  JsonNode* n = current_;
  if (n == nullptr) return "";
  if (ShowXTextForComplexElement && n->IsContainer()) {
    // An object or array reads as its JSON text: as read when it is
    // unchanged and the document kept, else written out.
    const int32_t from = CacheContent ? ValueStartOf(n) : -1;
    const int32_t to = from >= 0 ? EndOf(n) : -1;
    // The range is half open: from 10 and to 25 copy 15 bytes. The false argument keeps the member
    // name out, so the written text starts at the bracket, like the copied one.
    const int rc = to >= from && from >= 0 ? jsonScratch_.Assign(treeText_ + from, to - from)
                                           : SerializeNode(n, nullptr, jsonScratch_, false);
    return rc == kOk ? jsonScratch_.Data() : "";
  }
  return ValueText(n);
}

int JsonParser::AppendCurrentJson(ByteString& out) {
  const JsonNode* n = current_;
  if (n == nullptr || !CacheContent) return kOk;
  const int32_t from = StartOf(n);
  const int32_t to = from >= 0 ? EndOf(n) : -1;
  if (from >= 0 && to >= from) return out.AppendBytes(treeText_ + from, to - from);
  // SerializeNode clears its output first, so it must write to the scratch string; given out
  // directly, it would wipe what the caller has gathered there.
  if (SerializeNode(n, nullptr, jsonScratch_) != kOk) return kOutOfMemory;
  return out.AppendString(jsonScratch_);
}

const char* JsonParser::GetCurrentJson() {
  const JsonNode* n = current_;
  if (n == nullptr || !CacheContent) return "";
  const int32_t from = StartOf(n);
  const int32_t to = from >= 0 ? EndOf(n) : -1;
  const int rc = from >= 0 && to >= from ? jsonScratch_.Assign(treeText_ + from, to - from)
                                         : SerializeNode(n, nullptr, jsonScratch_);
  return rc == kOk ? jsonScratch_.Data() : "";
}

// Tests for a missing or childless node before the range, so 105 is reported only when there are
// children to index. With three children, 0 to 2 pass and 3 gives 105.
int JsonParser::CheckChildIndex(int i) {
  if (current_ == nullptr || current_->ChildCount() == 0) return SetError(106, "No elements available.");
  if (i < 0 || i >= current_->ChildCount()) return SetError(105, "Invalid element index.");
  return kOk;
}

int JsonParser::GetChildType(int i) const {
  const JsonNode* n = current_;
  // The cast folds the negative case into the upper bound: -1 becomes 4294967295 and fails. The
  // container test must come first, because length counts children only there and is the byte
  // length of the text in other nodes. An empty container has length 0, so BlockAt is not reached
  // without a block.
  if (n == nullptr || !n->IsContainer() || static_cast<uint32_t>(i) >= n->length) return 0;
  return doc_.BlockAt(n->text)->Nodes()[i].Type();
}

const char* JsonParser::GetChildName(int i) const { return NameText(ChildAt(current_, i)); }

const char* JsonParser::GetChildValue(int i) const { return ValueText(ChildAt(current_, i)); }

int JsonParser::EscapeName(const char* name, uint32_t& ref) {
  if (name == nullptr) name = "";
  const char* text = name;
  int length = static_cast<int>(std::strlen(name));
  // The stored form must match what AppendQuoted expects. With bit 2 set, names are kept unescaped
  // and escaped on output; otherwise they are written out as stored, so they must be escaped now:
  // a"b is stored as a\"b.
  if ((StringProcessingOptions & 2) == 0) {
    if (EscapeString(name, valueScratch_, CodePage, EscapeForwardSlashes != 0) != kOk) {
      return SetOutOfMemoryText(kOutOfMemory);
    }
    text = valueScratch_.Data();
    length = valueScratch_.Length();
  }
  return doc_.NewNameText(text, length, -1, ref) ? kOk : SetOutOfMemoryText(kOutOfMemory);
}

// Stores text as the value of node and leaves the type to the caller. In a container the text
// field refers to the block of children, so callers delete the children first, or that reference
// would be overwritten. The length is set only once the text is stored.
int JsonParser::SetValueRecord(JsonNode* node, const char* text, int length) {
  if (!doc_.NewValueText(text, length, -1, -1, node->text)) return SetOutOfMemoryText(kOutOfMemory);
  node->length = static_cast<uint32_t>(length);
  return kOk;
}

// Needs a src that has a block, since the walk starts at its first child. On failure dst may
// already hold part of the copy, which the callers of SetNodeValue release with DeleteChildren.
int JsonParser::CopyChildren(const JsonParser& from, const JsonNode* src, JsonNode* dst) {
  // Each container's children become a block of this tree, in the order of
  // a walk over the links (any depth); every copy is marked modified.
  auto open = [&](const JsonNode* s, JsonNode* d) -> bool {
    uint32_t ref = 0;
    JsonBlock* b = doc_.NewBlock(s->length, ref, true);
    if (b == nullptr) return false;
    b->parent = d;
    JsonNode* nodes = b->Nodes();
    const JsonNode* children = from.doc_.Children(s);
    for (uint32_t k = 0; k < s->length; ++k) {
      const JsonNode& c = children[k];
      // A container child starts with no place and length 0, which is a valid empty container. If
      // it has children, the walk below opens it later and fills in both fields.
      JsonNode copy = JsonNode::Make(c.Type(), kNoPlace, 0, kJsonNoText);
      copy.SetModified();
      if (c.name != kJsonNoText) {
        const JsonTextView name = from.NameView(&c);
        if (!doc_.NewNameText(name.data, name.length, -1, copy.name)) return false;
      }
      if (!c.IsContainer()) {
        const JsonTextView value = from.ValueView(&c);
        if (!doc_.NewValueText(value.data, value.length, -1, -1, copy.text)) return false;
        copy.length = static_cast<uint32_t>(value.length);
      }
      nodes[k] = copy;
      // The index must be set after the assignment, which replaces the whole record.
      nodes[k].SetIndex(k);
    }
    d->text = ref;
    d->length = s->length;
    return true;
  };
  if (!open(src, dst)) return SetOutOfMemoryText(kOutOfMemory);
  const JsonNode* s = from.doc_.Children(src);
  // s and d move in step. For [1,[2,3],4] the first block holds three copies; the walk passes 1,
  // opens the inner array, passes 2 and 3, climbs back, passes 4 and climbs to src. ++d matches
  // NextSibling because siblings lie side by side in a block, and climbing d relies on the parent
  // link that open sets.
  JsonNode* d = doc_.Children(dst);
  for (;;) {
    // The children of s stand for it in the copy as they do in the source.
    if (s->HasBlock()) {
      if (!open(s, d)) return SetOutOfMemoryText(kOutOfMemory);
      s = from.doc_.Children(s);
      d = doc_.Children(d);
      continue;
    }
    for (;;) {
      if (const JsonNode* next = s->NextSibling(); next != nullptr) {
        s = next;
        ++d;
        break;
      }
      s = s->Parent();
      d = d->Parent();
      if (s == src) return kOk;
    }
  }
}

// Parses value in a parser of its own, so a malformed text or a wrong type is refused before node
// is touched. The string options are copied because the stored texts are taken over as they are
// and must have the form this parser uses.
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
  // Type 6 accepts whatever type was parsed; any other must match the root, so [1] offered as an
  // object is refused.
  if (valueType != 6 && src->Type() != valueType) {
    return SetError(kJsonInvalidArgument, "Json value's type is inconsistent with value type.");
  }
  doc_.DeleteChildren(node);
  node->SetType(src->Type());
  // The name is dropped here, so a caller that wants one must set it after the value, as
  // InsertProperty does.
  node->name = kJsonNoText;
  node->text = kNoPlace;
  node->length = 0;
  if (!src->IsContainer()) {
    const JsonTextView text = scratch.ValueView(src);
    return SetValueRecord(node, text.data, text.length);
  }
  return src->HasBlock() ? CopyChildren(scratch, src, node) : kOk;
}

// Gives node the type and value described by the arguments, replacing its children. The callers
// pass a node that stands outside the tree, so an error midway leaves the document as it was. An
// empty text makes an empty object or array, or null for type 6.
int JsonParser::SetNodeValue(const char* value, int valueType, JsonNode* node) {
  if (value == nullptr) value = "";
  switch (valueType) {
    case kJsonObject:
    case kJsonArray:
    case 6:
      if (value[0] == 0) {
        doc_.DeleteChildren(node);
        node->name = kJsonNoText;
        node->text = kNoPlace;
        node->length = 0;
        if (valueType == 6) {
          node->SetType(kJsonNull);
          int rc = SetValueRecord(node, "null", 4);
          if (rc != kOk) return rc;
        } else {
          node->SetType(valueType);
        }
      } else {
        int rc = MakeNodeFromJson(value, valueType, node);
        if (rc != kOk) return rc;
      }
      break;
    case kJsonString: {
      const char* text = value;
      // Bit 2 means strings are stored unescaped, bit 1 that they are stored without their quotes.
      // For the input a"b, options 0 store "a\"b" with the outer quotes, 1 stores a\"b, and 3
      // stores a"b unchanged. AppendQuoted reverses the same choices on output.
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
      doc_.DeleteChildren(node);
      int rc = SetValueRecord(node, text, static_cast<int>(std::strlen(text)));
      if (rc != kOk) return rc;
      node->SetType(kJsonString);
      break;
    }
    case kJsonNumber: {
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
      doc_.DeleteChildren(node);
      int rc = SetValueRecord(node, valueScratch_.Data(), valueScratch_.Length());
      if (rc != kOk) return rc;
      node->SetType(kJsonNumber);
      break;
    }
    case kJsonBoolean: {
      // The match is exact, so True or a text with spaces around it is refused.
      if (std::strcmp(value, "true") != 0 && std::strcmp(value, "false") != 0) {
        return SetError(kJsonInvalidArgument, "Bool values must be either 'true' or 'false'.");
      }
      doc_.DeleteChildren(node);
      int rc = SetValueRecord(node, value, static_cast<int>(std::strlen(value)));
      if (rc != kOk) return rc;
      node->SetType(kJsonBoolean);
      break;
    }
    case kJsonNull: {
      doc_.DeleteChildren(node);
      int rc = SetValueRecord(node, "null", 4);
      if (rc != kOk) return rc;
      node->SetType(kJsonNull);
      break;
    }
    default:
      return SetError(kJsonInvalidArgument, "Invalid value type.");
  }
  MarkSubtreeModified(doc_, node);
  return kOk;
}

// Shared by InsertProperty and InsertValue: the checks of the place.
static int CheckInsert(const JsonNode* current, int position, int kind, const char** error) {
  bool object = kind == kJsonObject;
  // Positions 0 and 1 place a sibling, so the parent must have the required kind; 2 and 3 place a
  // child, so the current node must. Other positions pass, and both callers then return kOk
  // without inserting.
  if (position == 0 || position == 1) {
    const JsonNode* parent = current->Parent();
    if (parent == nullptr) {
      *error = "Failed to insert sibling element: the parent cannot be null.";
      return kJsonInvalidArgument;
    }
    if (parent->Type() != kind) {
      *error = object ? "Failed to insert sibling element: the parent element must be an object."
                      : "Failed to insert sibling element: the parent element must be an array.";
      return kJsonInvalidArgument;
    }
  } else if (position == 2 || position == 3) {
    if (current->Type() != kind) {
      *error = object ? "Failed to insert child element: the current element must be an object."
                      : "Failed to insert child element: the current element must be an array.";
      return kJsonInvalidArgument;
    }
  }
  return kOk;
}

// Takes ownership of built in every case, so callers must not free it afterwards. It expects a
// position from 0 to 3 that CheckInsert has accepted.
int JsonParser::InsertBuilt(JsonNode* built, int position) {
  // Before or after the current node (which then moves, with its block), or
  // as its first or last child.
  JsonNode* reference = current_;
  JsonNode* parent = position <= 1 ? reference->Parent() : reference;
  // Read before the insertion, because reference may no longer point at the same node once the
  // block has moved.
  const uint32_t index = static_cast<uint32_t>(reference->Index());
  uint32_t at = 0;
  switch (position) {
    case 0: at = index; break;
    case 1: at = index + 1; break;
    case 2: at = 0; break;
    default: at = static_cast<uint32_t>(reference->ChildCount()); break;
  }
  const bool full = parent->ChildCount() >= static_cast<int>(JsonNode::kMaxChildren);
  JsonNode* placed = full ? nullptr : doc_.InsertChild(parent, at, *built);
  if (placed == nullptr) {
    // Nothing took over the children of built, so they go first; FreeAlone releases just the node.
    doc_.DeleteChildren(built);
    doc_.FreeAlone(built);
    return full ? SetError(kJsonInvalidArgument, "The object or array holds 67108864 elements already.")
                : SetOutOfMemoryText(kOutOfMemory);
  }
  // The built node's children are the placed copy's now.
  doc_.FreeAlone(built);
  // Finds the current node again in the parent's block. With index 2, inserting before puts the
  // new node at 2 and the current one at 3; inserting after puts the new one at 3 and the current
  // one stays at 2. For child positions the current node is the parent and keeps its place.
  if (position <= 1) current_ = doc_.Children(parent) + index + (position == 0 ? 1 : 0);
  MarkEdited(placed);
  return kOk;
}

int JsonParser::InsertProperty(const char* name, const char* value, int valueType, int position) {
  // The XPath text of the last selection reads as it did before the edit.
  SettlePathText();
  if (current_ == nullptr) return SetError(kJsonInvalidArgument, kNoSelection);
  const char* error = nullptr;
  if (CheckInsert(current_, position, kJsonObject, &error) != kOk) return SetError(kJsonInvalidArgument, error);
  if (position < 0 || position > 3) return kOk;
  JsonNode* n = doc_.NewAlone(JsonNode::Make(kJsonNull, kNoPlace, 0, kJsonNoText), 0);
  if (n == nullptr) return SetOutOfMemoryText(kOutOfMemory);
  int rc = SetNodeValue(value, valueType, n);
  // Must follow SetNodeValue, which clears the name when it builds the node from JSON text.
  if (rc == kOk) rc = EscapeName(name, n->name);
  if (rc != kOk) {
    doc_.DeleteChildren(n);
    doc_.FreeAlone(n);
    return rc;
  }
  return InsertBuilt(n, position);
}

int JsonParser::InsertValue(const char* value, int valueType, int position) {
  // The XPath text of the last selection reads as it did before the edit.
  SettlePathText();
  if (current_ == nullptr) return SetError(kJsonInvalidArgument, kNoSelection);
  const char* error = nullptr;
  if (CheckInsert(current_, position, kJsonArray, &error) != kOk) return SetError(kJsonInvalidArgument, error);
  if (position < 0 || position > 3) return kOk;
  JsonNode* n = doc_.NewAlone(JsonNode::Make(kJsonNull, kNoPlace, 0, kJsonNoText), 0);
  if (n == nullptr) return SetOutOfMemoryText(kOutOfMemory);
  int rc = SetNodeValue(value, valueType, n);
  if (rc != kOk) {
    doc_.DeleteChildren(n);
    doc_.FreeAlone(n);
    return rc;
  }
  n->name = kJsonNoText;
  return InsertBuilt(n, position);
}

int JsonParser::SetCurrentName(const char* name) {
  // The XPath text of the last selection reads as it did before the edit.
  SettlePathText();
  if (current_ == nullptr) return SetError(kJsonInvalidArgument, kNoSelection);
  const JsonNode* parent = current_->Parent();
  // Only members of an object have names; the root and the elements of an array are refused.
  if (parent == nullptr || parent->Type() == kJsonArray) {
    return SetError(kJsonInvalidArgument, "The selected element has no name.");
  }
  int rc = EscapeName(name, current_->name);
  if (rc != kOk) return rc;
  MarkEdited(current_);
  return kOk;
}

int JsonParser::SetCurrentValue(const char* value, int valueType) {
  // The XPath text of the last selection reads as it did before the edit.
  SettlePathText();
  if (current_ == nullptr) return SetError(kJsonInvalidArgument, kNoSelection);
  // The value is built in a separate node, so a refused value leaves the current node and its
  // children intact.
  JsonNode* scratch = doc_.NewAlone(JsonNode::Make(kJsonNull, kNoPlace, 0, kJsonNoText), 0);
  if (scratch == nullptr) return SetOutOfMemoryText(kOutOfMemory);
  int rc = SetNodeValue(value, valueType, scratch);
  if (rc != kOk) {
    doc_.DeleteChildren(scratch);
    doc_.FreeAlone(scratch);
    return rc;
  }
  // The current node takes the value (and the children) built apart; it
  // keeps its name and place.
  JsonNode* n = current_;
  doc_.DeleteChildren(n);
  n->SetType(scratch->Type());
  n->text = scratch->text;
  n->length = scratch->length;
  // The block still names scratch as its parent. Without this line, a walk that climbs from a
  // child would reach the node freed just below.
  if (n->HasBlock()) doc_.BlockAt(n->text)->parent = n;
  doc_.FreeAlone(scratch);
  MarkSubtreeModified(doc_, n);
  MarkEdited(n);
  return kOk;
}

int JsonParser::RemoveCurrent() {
  // The XPath text of the last selection reads as it did before the edit.
  SettlePathText();
  if (current_ == nullptr) return SetError(kJsonInvalidArgument, "NO element is selected by XPath.");
  JsonNode* parent = current_->Parent();
  if (parent != nullptr) {
    // Marking starts at the parent, as the removed node itself needs no flag. The parent then
    // becomes the current node, since current_ would otherwise refer to a removed child.
    MarkEdited(parent);
    doc_.RemoveChild(parent, static_cast<uint32_t>(current_->Index()));
    current_ = parent;
    return kOk;
  }
  // The root has no parent to be taken out of, so removing it drops the whole tree.
  DropTree();
  return kOk;
}

}  // namespace velquor

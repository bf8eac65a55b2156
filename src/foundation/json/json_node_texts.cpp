// The texts of the tree's nodes, read where they lie (in the kept document
// or in an arena record) or copied NUL-terminated on demand, the names
// compared, and the places of unchanged nodes in the kept document.
#include <cstring>

#include "foundation/json/json_parser.h"
#include "foundation/text/byte_scan.h"

namespace velquor {

int32_t JsonParser::NameLengthAt(uint32_t offset) const {
  // Up to the closing quote, a backslash and the byte after it (four more
  // after a u) skipped, as the parse skipped them.
  const char* p = treeText_ + offset;
  const char* const end = treeText_ + treeTextLength_;
  const auto level = static_cast<byte_scan::Level>(scanLevel_);
  if (end - p >= 16) {
    // Most names end within 16 bytes, without an escape: one mask.
    const uint32_t bits = byte_scan::Mask16(p, '"', '\\', '\\', level);
    if (bits != 0 && p[__builtin_ctz(bits)] == '"') return __builtin_ctz(bits);
  }
  for (;;) {
    p = byte_scan::FindAnyOf(p, end, '"', '\\', '\\', level);
    if (p >= end || *p == '"') break;
    p += p + 1 < end && p[1] == 'u' ? 6 : 2;
    if (p >= end) {
      p = end;
      break;
    }
  }
  return static_cast<int32_t>(p - (treeText_ + offset));
}

JsonTextView JsonParser::NameView(const JsonNode* node) const {
  if (node == nullptr || node->name == kJsonNoText) return {};
  if ((node->name & kJsonArenaRef) != 0) {
    const char* r = doc_.arena.At(node->name);
    return {JsonDocument::RecordText(r), JsonDocument::RecordField(r, 0)};
  }
  if (node->name >= static_cast<uint32_t>(treeTextLength_)) return {};
  return {treeText_ + node->name, NameLengthAt(node->name)};
}

JsonTextView JsonParser::ValueView(const JsonNode* node) const {
  if (node == nullptr || node->IsContainer() || node->length == 0 || node->text == kJsonNoText) return {};
  if ((node->text & kJsonArenaRef) != 0) {
    return {JsonDocument::RecordText(doc_.arena.At(node->text)), static_cast<int32_t>(node->length)};
  }
  if (static_cast<uint64_t>(node->text) + node->length > static_cast<uint64_t>(treeTextLength_)) return {};
  return {treeText_ + node->text, static_cast<int32_t>(node->length)};
}

// A copy in the arena changes no text the tree reads, so const callers make
// it too: the document is the parser's own, never a const object.
const char* JsonParser::NameText(const JsonNode* node) const {
  // An empty text is the static "" (whoever keeps the pointer keeps one
  // that outlives the tree).
  const JsonTextView name = NameView(node);
  if (name.length == 0) return "";
  if ((node->name & kJsonArenaRef) == 0) {
    uint32_t ref = 0;
    if (!const_cast<JsonDocument&>(doc_).NewNameText(name.data, name.length, static_cast<int32_t>(node->name), ref)) {
      return "";
    }
    const_cast<JsonNode*>(node)->name = ref;
  }
  return JsonDocument::RecordText(doc_.arena.At(node->name));
}

const char* JsonParser::ValueText(const JsonNode* node) const {
  if (node == nullptr || node->IsContainer() || node->length == 0 || node->text == kJsonNoText) return "";  // static
  if ((node->text & kJsonArenaRef) == 0) {
    const JsonTextView value = ValueView(node);
    uint32_t ref = 0;
    if (value.length == 0 || !const_cast<JsonDocument&>(doc_).NewValueText(value.data, value.length,
                                                                            ValueStartOf(node), EndOf(node), ref)) {
      return "";
    }
    const_cast<JsonNode*>(node)->text = ref;
  }
  return JsonDocument::RecordText(doc_.arena.At(node->text));
}

bool JsonParser::NameMatches(const JsonNode* node, const char* text) const {
  if (text == nullptr || text[0] == 0 || (text[0] == '*' && text[1] == 0)) return true;
  const JsonTextView name = NameView(node);
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
  // Compared as C strings are: the name ends at a NUL it holds.
  for (int i = 0; i < name.length; ++i) {
    const unsigned char a = static_cast<unsigned char>(name.data[i]);
    if (a == 0) return text[i] == 0;
    if (lower(a) != lower(static_cast<unsigned char>(text[i]))) return false;
  }
  return text[name.length] == 0;
}

bool JsonParser::NameIs(const JsonNode* node, const char* text) const {
  const JsonTextView name = NameView(node);
  const std::size_t length = std::strlen(text);
  return static_cast<std::size_t>(name.length) == length && std::memcmp(name.data, text, length) == 0;
}

JsonNode* JsonParser::FindChildByName(const JsonNode* node, const char* name) const {
  for (JsonNode& c : Children(node)) {
    if (NameMatches(&c, name)) return &c;
  }
  return nullptr;
}

// ---- Places in the kept document ------------------------------------------------

int32_t JsonParser::SkipGapForward(int32_t pos) const {
  const char* t = treeText_;
  const int32_t n = treeTextLength_;
  while (pos >= 0 && pos < n) {
    const char c = t[pos];
    if (byte_scan::IsSpaceByte<false>(static_cast<unsigned char>(c))) {
      ++pos;
    } else if (c == '/' && pos + 1 < n && t[pos + 1] == '*') {
      const void* close = pos + 2 < n ? memmem(t + pos + 2, static_cast<std::size_t>(n - pos - 2), "*/", 2) : nullptr;
      if (close == nullptr) return -1;
      pos = static_cast<int32_t>(static_cast<const char*>(close) - t) + 2;
    } else if (c == '/' && pos + 1 < n && t[pos + 1] == '/') {
      const void* lf = std::memchr(t + pos, '\n', static_cast<std::size_t>(n - pos));
      if (lf == nullptr) return -1;
      pos = static_cast<int32_t>(static_cast<const char*>(lf) - t) + 1;
    } else {
      return pos;
    }
  }
  return -1;
}

int32_t JsonParser::ValueStartOf(const JsonNode* node) const {
  if (node == nullptr || !treeInText_ || node->Modified()) return -1;
  if (node->IsContainer()) {
    return node->HasBlock() ? doc_.BlockAt(node->text)->valueStart : static_cast<int32_t>(node->text);
  }
  if ((node->text & kJsonArenaRef) != 0) return JsonDocument::RecordField(doc_.arena.At(node->text), 0);
  return static_cast<int32_t>(node->text) - (node->Type() == kJsonString && treeStrip_ ? 1 : 0);
}

int32_t JsonParser::EndOf(const JsonNode* node) const {
  if (node == nullptr || !treeInText_ || node->Modified()) return -1;
  if (node->IsContainer()) {
    if (node->HasBlock()) return doc_.BlockAt(node->text)->end;
    // An empty one: its closing bracket is the next token after the opening one.
    const int32_t close = SkipGapForward(static_cast<int32_t>(node->text) + 1);
    return close >= 0 ? close + 1 : -1;
  }
  if ((node->text & kJsonArenaRef) != 0) return JsonDocument::RecordField(doc_.arena.At(node->text), 1);
  return static_cast<int32_t>(node->text + node->length) + (node->Type() == kJsonString && treeStrip_ ? 1 : 0);
}

int32_t JsonParser::StartOf(const JsonNode* node) const {
  if (node == nullptr || !treeInText_ || node->Modified()) return -1;
  const JsonNode* parent = node->Parent();
  if (parent == nullptr) return node->HoldingBlock()->valueStart + 1;
  if (!treeComments_) {
    // The byte after the bracket or comma before the member's name or the
    // item's value: only white space lies between them.
    int32_t key = -1;
    if (parent->Type() != kJsonObject) {
      key = ValueStartOf(node);
    } else if ((node->name & kJsonArenaRef) == 0) {
      key = static_cast<int32_t>(node->name) - 1;
    } else if (node->name != kJsonNoText) {
      key = JsonDocument::RecordField(doc_.arena.At(node->name), 1) - 1;
    }
    if (key <= 0 || key > treeTextLength_) return -1;
    int32_t p = key;
    while (p > 0 && byte_scan::IsSpaceByte<false>(static_cast<unsigned char>(treeText_[p - 1]))) --p;
    const char before = p > 0 ? treeText_[p - 1] : 0;
    return before == ',' || before == '[' || before == '{' ? p : -1;
  }
  // With comments, only going forward from what came before is sure: the
  // bracket of an unchanged parent, or the comma after the sibling before.
  if (parent->Modified()) return -1;
  if (node->Index() == 0) return doc_.BlockAt(parent->text)->valueStart + 1;
  const int32_t comma = SkipGapForward(EndOf(node - 1));
  return comma >= 0 && treeText_[comma] == ',' ? comma + 1 : -1;
}

}  // namespace velquor

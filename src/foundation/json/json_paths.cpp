// JSON paths: the streaming path of open elements, the two path notations
// (XPath-like "/json/a/[2]" and JSONPath "$.a[1]") and the path texts of nodes.
#include <cstring>

#include "foundation/json/json_parser.h"
#include "foundation/strings/text_utils.h"

namespace velquor {

namespace {

constexpr int kMaxSegment = 268435455;

bool AllDigits(const char* p, int n) {
  if (n <= 0) return false;
  for (int i = 0; i < n; ++i) {
    if (!IsDigit(static_cast<unsigned char>(p[i]))) return false;
  }
  return true;
}

// Splits a step into name and index text. Backslash escapes \[ \] \\ stand for
// the literal characters in the name. hasIndex is false without a bracket
// pair.
struct StepParts {
  ByteString name;
  ByteString index;
  bool hasIndex = false;
};

int SplitStep(const char* step, int length, StepParts& out) {
  out.name.Clear();
  out.index.Clear();
  out.hasIndex = false;
  bool escaped = std::memchr(step, '\\', static_cast<std::size_t>(length)) != nullptr;
  int i = 0;
  if (!escaped) {
    const char* open = static_cast<const char*>(std::memchr(step, '[', static_cast<std::size_t>(length)));
    if (open != nullptr) {
      const char* close = static_cast<const char*>(
          std::memchr(open, ']', static_cast<std::size_t>(step + length - open)));
      if (close != nullptr) {
        out.hasIndex = true;
        if (out.index.Assign(open + 1, static_cast<int>(close - open - 1)) != kOk) return kOutOfMemory;
        return out.name.Assign(step, static_cast<int>(open - step));
      }
    }
    return out.name.Assign(step, length);
  }
  for (; i < length; ++i) {
    char c = step[i];
    if (c == '\\' && i + 1 < length && (step[i + 1] == '[' || step[i + 1] == ']' || step[i + 1] == '\\')) {
      if (out.name.AppendChar(step[++i]) != kOk) return kOutOfMemory;
      continue;
    }
    if (c == '[') {
      const char* close = static_cast<const char*>(
          std::memchr(step + i + 1, ']', static_cast<std::size_t>(length - i - 1)));
      if (close == nullptr) {
        // No index: the rest belongs to the name.
        return out.name.AppendBytes(step + i, length - i);
      }
      out.hasIndex = true;
      return out.index.Assign(step + i + 1, static_cast<int>(close - (step + i + 1)));
    }
    if (out.name.AppendChar(c) != kOk) return kOutOfMemory;
  }
  return kOk;
}

// k of "last()" or "last()-k"; false when the index is not of that form.
bool ParseLastIndex(const ByteString& index, int& k) {
  const char* p = index.Data();
  while (*p == ' ') ++p;
  if (std::strncmp(p, "last()", 6) != 0) return false;
  p += 6;
  while (*p == ' ') ++p;
  k = 0;
  if (*p == 0) return true;
  if (*p != '-') return false;
  ++p;
  while (*p == ' ') ++p;
  const char* d = p;
  while (IsDigit(static_cast<unsigned char>(*p))) ++p;
  if (p == d) return false;
  const char* e = p;
  while (*p == ' ') ++p;
  if (*p != 0) return false;
  int64_t v = 0;
  for (const char* q = d; q < e; ++q) {
    v = v * 10 + (*q - '0');
    if (v > 0x7FFFFFFF) return false;
  }
  k = static_cast<int>(v);
  return true;
}

// The child selected by an index among the children matching name; base 1 or
// 0 is where counting starts; NULL when nothing matches. With a name that
// every child matches ("", "*") the index is the child's position, which the
// parser's ChildAt reaches in constant time from the last one reached.
JsonNode* IndexedChild(const JsonParser& parser, JsonNode* parent, const StepParts& parts, int base, int& suffix) {
  int k = 0;
  const char* name = parts.name.Data();
  const bool anyName = name[0] == 0 || (name[0] == '*' && name[1] == 0);
  if (ParseLastIndex(parts.index, k)) {
    if (anyName) {
      JsonNode* c = parser.ChildAt(parent, parent->childCount - 1 - k);
      if (c != nullptr) suffix = parent->childCount - k - (base == 0 ? 1 : 0);
      return c;
    }
    int seen = 0;
    for (JsonNode* c = parent->lastChild; c != nullptr; c = c->prev) {
      if (!NameMatches(c, name)) continue;
      if (seen == k) {
        suffix = parent->childCount - k - (base == 0 ? 1 : 0);
        return c;
      }
      ++seen;
    }
    return nullptr;
  }
  if (!AllDigits(parts.index.Data(), parts.index.Length()) || parts.index.Length() > 9) return nullptr;
  int n = ParseInt32(parts.index.Data());
  if (base == 1 ? (n < 1 || n > parent->childCount) : (n >= parent->childCount)) return nullptr;
  int want = n - base;
  if (anyName) {
    JsonNode* c = parser.ChildAt(parent, want);
    if (c != nullptr) suffix = n;
    return c;
  }
  int seen = 0;
  for (JsonNode* c = parent->firstChild; c != nullptr; c = c->next) {
    if (!NameMatches(c, name)) continue;
    if (seen == want) {
      suffix = n;
      return c;
    }
    ++seen;
  }
  return nullptr;
}

// The child a split step names: by name, or by its index counted from base
// (which the child then records as its suffix); NULL when there is none.
JsonNode* StepChild(const JsonParser& parser, JsonNode* node, const StepParts& parts, int base) {
  if (!parts.hasIndex) return node->FindChildByName(parts.name.Data());
  int suffix = 0;
  JsonNode* next = IndexedChild(parser, node, parts, base, suffix);
  if (next != nullptr) next->indexSuffix = suffix + 1;
  return next;
}

// out = the path text of node (below); 0 or 200.
int BuildPathText(ByteString& out, const JsonNode* node, bool json);

}  // namespace

// ---- PathSegmentList ------------------------------------------------------

int PathSegmentList::Append(const char* text, int length) {
  if (length < 0 || length > kMaxSegment) return kOutOfMemory;
  if (offsets_.Count() <= depth_ && offsets_.SetCount(depth_ + 1) != kOk) return kOutOfMemory;
  if (counters_.Count() <= depth_ + 1 && counters_.SetCount(depth_ + 2) != kOk) return kOutOfMemory;
  offsets_.Set(depth_, text_.Length());
  if (text_.AppendBytes(text, length) != kOk || text_.AppendChar(0) != kOk) return kOutOfMemory;
  counters_.Set(depth_, counters_.Get(depth_) + 1);
  ++depth_;
  counters_.Set(depth_, 0);
  return kOk;
}

const char* PathSegmentList::Pop() {
  if (depth_ == 0) return "";
  counters_.Set(depth_, 0);
  --depth_;
  int at = offsets_.Get(depth_);
  text_.Resize(at);
  // The popped text stays readable just past the new end until the next Append.
  return text_.Data() + at;
}

const char* PathSegmentList::Last() const {
  if (depth_ == 0) return "";
  return text_.Data() + offsets_.Get(depth_ - 1);
}

int PathSegmentList::BuildPath(ByteString& out) const {
  out.Clear();
  for (int d = 0; d < depth_; ++d) {
    const char* seg = text_.Data() + offsets_.Get(d);
    int rc = out.AppendChar('/');
    if (rc == kOk) rc = seg[0] == 0 ? out.AppendFormat("[%d]", counters_.Get(d)) : out.AppendText(seg);
    if (rc != kOk) return kOutOfMemory;
  }
  return kOk;
}

void PathSegmentList::Clear() {
  if (!text_.IsEmpty() || !text_.IsInline()) text_.Clear();
  depth_ = 0;
  if (counters_.Count() > 0) counters_.Set(0, 0);
}

// ---- JsonPathParser -------------------------------------------------------

bool JsonPathParser::IsJsonPath(const char* path) {
  if (path == nullptr || path[0] == 0 || path[0] == '/') return false;
  if (path[0] == '$') return true;
  const char* open = std::strstr(path, "['");
  if (open != nullptr) {
    const char* close = std::strstr(path, "']");
    if (close != nullptr && close > path) return true;
  }
  const char* dot = std::strchr(path, '.');
  if (dot != nullptr && dot > path && dot[1] != 0 && dot[1] != '.' && dot[1] != '/') return true;
  return false;
}

int JsonPathParser::Add(const char* p, int length) {
  if (starts_.Count() <= count_ && starts_.SetCount(count_ + 1) != kOk) return kOutOfMemory;
  starts_.Set(count_, text_.Length());
  if (text_.AppendBytes(p, length) != kOk || text_.AppendChar(0) != kOk) return kOutOfMemory;
  ++count_;
  return kOk;
}

int JsonPathParser::Tokenize(const char* path) {
  text_.Clear();
  count_ = 0;
  if (path == nullptr) return kOk;
  int n = static_cast<int>(std::strlen(path));
  int start = 0;
  bool inBracket = false;
  for (int i = 0; i < n; ++i) {
    char c = path[i];
    if (c == '\'') {
      const char* q = static_cast<const char*>(std::memchr(path + i + 1, '\'', static_cast<std::size_t>(n - i - 1)));
      i = q != nullptr ? static_cast<int>(q - path) : n - 1;
      continue;
    }
    if (c == '[') {
      if (i > start && !inBracket && Add(path + start, i - start) != kOk) return kOutOfMemory;
      start = i;
      inBracket = true;
    } else if (c == ']' && inBracket) {
      int rc = (i - 1 > start && path[i - 1] == '\'' && path[start + 1] == '\'')
                   ? Add(path + start + 2, i - start - 3)
                   : Add(path + start, i - start + 1);
      if (rc != kOk) return rc;
      start = i + 1;
      inBracket = false;
    } else if (c == '.' && !inBracket) {
      if (i > start) {
        if (Add(path + start, i - start) != kOk) return kOutOfMemory;
      } else if (i > 0 && path[i - 1] == '.') {
        if (Add("..", 2) != kOk) return kOutOfMemory;
      }
      start = i + 1;
    }
  }
  if (n > start && Add(path + start, n - start) != kOk) return kOutOfMemory;
  return kOk;
}

// ---- Selection ------------------------------------------------------------

JsonNode* JsonParser::ResolveXPath(const char* path) {
  bool fromRoot = path[0] == '/' || current_ == nullptr;
  JsonNode* node = fromRoot ? root_ : current_;
  bool rootStep = fromRoot;
  StepParts parts;
  const char* p = path;
  while (node != nullptr) {
    while (*p == '/') ++p;
    if (*p == 0) break;
    const char* s = p;
    // A step ends at the next '/' outside brackets.
    int depth = 0;
    while (*p != 0 && (*p != '/' || depth > 0)) {
      if (*p == '\\' && p[1] != 0) {
        p += 2;
        continue;
      }
      if (*p == '[') ++depth;
      if (*p == ']' && depth > 0) --depth;
      ++p;
    }
    int len = static_cast<int>(p - s);
    auto is = [&](const char* t) { return static_cast<int>(std::strlen(t)) == len && std::strncmp(s, t, len) == 0; };
    if (rootStep) {
      rootStep = false;
      if (SplitStep(s, len, parts) != kOk) return nullptr;
      if (!NameMatches(node, parts.name.Data())) return nullptr;
      if (parts.hasIndex && !(parts.index.Length() == 1 && parts.index[0] == '1')) return nullptr;
      continue;
    }
    if (is(".")) continue;
    if (is("..") || is("++") || (len == 8 && CompareNoCaseN(s, "Parent::", 8) == 0)) {
      node = node->parent;
    } else if (is("next()") || is("following-sibling::*[1]")) {
      node = node->next;
    } else if (is("prev()") || is("preceding-sibling::*[1]")) {
      node = node->prev;
    } else if (is("last()")) {
      while (node->next != nullptr) node = node->next;
    } else if (is("child::*[1]") || is("--")) {
      node = node->firstChild;
    } else {
      if (SplitStep(s, len, parts) != kOk) return nullptr;
      node = StepChild(*this, node, parts, 1);
    }
  }
  return node;
}

JsonNode* JsonParser::ResolveJsonPath(const char* path) {
  JsonPathParser tokens;
  if (tokens.Tokenize(path) != kOk) return nullptr;
  JsonNode* node = (path[0] == '$' || current_ == nullptr) ? root_ : current_;
  StepParts parts;
  for (int i = 0; i < tokens.Count() && node != nullptr; ++i) {
    const char* s = tokens.Step(i);
    if (std::strcmp(s, "$") == 0 || std::strcmp(s, "@") == 0) continue;
    if (std::strcmp(s, "..") == 0) return nullptr;  // recursive descent is not supported
    if (SplitStep(s, static_cast<int>(std::strlen(s)), parts) != kOk) return nullptr;
    node = StepChild(*this, node, parts, 0);
  }
  return node;
}

int JsonParser::SelectPath(const char* path, bool isJsonPath, int& found) {
  found = 0;
  if (path == nullptr || path[0] == 0) return kOk;
  if (std::strcmp(path, isJsonPath ? "@" : ".") == 0) return kOk;
  if (root_ == nullptr) return SetError(kJsonNoTree, "DOM tree unavailable (set BuildDOM to TRUE and reparse).");
  JsonNode* node = isJsonPath ? ResolveJsonPath(path) : ResolveXPath(path);
  if (node == nullptr) return kOk;
  if (BuildPathText(pathScratch_, node, isJsonPath) != kOk ||
      xpath_.Assign(pathScratch_.Data(), pathScratch_.Length()) != kOk) {
    return SetOutOfMemoryText(kOutOfMemory);
  }
  current_ = node;
  found = 1;
  return kOk;
}

static bool UsesJsonPath(int notation, const char* path) {
  return notation == 2 || JsonPathParser::IsJsonPath(path);
}

int JsonParser::SetXPath(const char* path) {
  int found = 0;
  int rc = SelectPath(path, UsesJsonPath(XpathNotation, path), found);
  if (rc != kOk) return rc;
  if (!found) return SetError(kJsonInvalidXPath, "Invalid XPath.");
  return kOk;
}

int JsonParser::TrySetXPath(const char* path) {
  if (root_ == nullptr) return 0;
  int found = 0;
  if (SelectPath(path, UsesJsonPath(XpathNotation, path), found) != kOk) return 0;
  return found;
}

int JsonParser::PathExists(const char* path) {
  if (root_ == nullptr || path == nullptr || path[0] == 0) return 0;
  bool json = UsesJsonPath(XpathNotation, path);
  if (std::strcmp(path, json ? "@" : ".") == 0) return 0;
  JsonNode* node = json ? ResolveJsonPath(path) : ResolveXPath(path);
  return node != nullptr ? 1 : 0;
}

// ---- Path texts -----------------------------------------------------------

namespace {

// The bytes of a name up to its first NUL (a decoded \u0000 ends the text
// that a C string shows).
int ShownLength(const JsonText& name) {
  const void* nul = std::memchr(name.data, 0, static_cast<std::size_t>(name.length));
  return nul != nullptr ? static_cast<int>(static_cast<const char*>(nul) - name.data) : name.length;
}

bool IsJsonRootName(const JsonNode* n) { return n->name.length == 4 && std::strcmp(n->name.data, "json") == 0; }

// The decimal digits of v (at least 0), written backwards ending at end;
// returns where they start.
char* DigitsBefore(char* end, int v) {
  unsigned u = v < 0 ? 0u : static_cast<unsigned>(v);
  do {
    *--end = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  return end;
}

int DigitCount(int v) {
  int n = 1;
  for (unsigned u = v < 0 ? 0u : static_cast<unsigned>(v); u >= 10; u /= 10) ++n;
  return n;
}

// The length of the step of node n in a path text: "/name" or "/[n]" (or
// "/" before any positional step) in XPath; "$", "[n]" (or nothing) or
// "['name']" in JSONPath. The "[n]" is the one the last positional path step
// that reached the node wrote.
int StepLength(const JsonNode* n, bool json) {
  const int suffix = n->indexSuffix > 0 ? DigitCount(n->indexSuffix - 1) + 2 : 0;
  if (json) {
    if (IsJsonRootName(n)) return 1;
    return n->name.length == 0 ? suffix : ShownLength(n->name) + 4;
  }
  return 1 + (n->name.length == 0 ? suffix : ShownLength(n->name));
}

// Writes the step of n (of StepLength bytes) backwards ending at end;
// returns where it starts.
char* StepBefore(char* end, const JsonNode* n, bool json) {
  auto suffix = [&](char* at) {
    if (n->indexSuffix <= 0) return at;
    *--at = ']';
    at = DigitsBefore(at, n->indexSuffix - 1);
    *--at = '[';
    return at;
  };
  auto name = [&](char* at) {
    const int length = ShownLength(n->name);
    at -= length;
    std::memcpy(at, n->name.data, static_cast<std::size_t>(length));
    return at;
  };
  if (json) {
    if (IsJsonRootName(n)) {
      *--end = '$';
      return end;
    }
    if (n->name.length == 0) return suffix(end);
    *--end = ']';
    *--end = '\'';
    end = name(end);
    *--end = '\'';
    *--end = '[';
    return end;
  }
  end = n->name.length == 0 ? suffix(end) : name(end);
  *--end = '/';
  return end;
}

// out = the path of node from the root: the steps' lengths summed on the way
// up, then each step written backwards on a second way up (no list of the
// ancestors, whatever the depth).
int BuildPathText(ByteString& out, const JsonNode* node, bool json) {
  int64_t length = 0;
  for (const JsonNode* n = node; n != nullptr; n = n->parent) length += StepLength(n, json);
  if (length > 0x7FFFFFF0 || out.Resize(static_cast<int>(length)) != kOk) return kOutOfMemory;
  char* end = out.MutableData() + length;
  for (const JsonNode* n = node; n != nullptr; n = n->parent) end = StepBefore(end, n, json);
  return kOk;
}

}  // namespace

const char* JsonParser::BuildXPath(const JsonNode* node) {
  return BuildPathText(pathScratch_, node, false) == kOk ? pathScratch_.Data() : "";
}
const char* JsonParser::BuildJsonPath(const JsonNode* node) {
  return BuildPathText(pathScratch_, node, true) == kOk ? pathScratch_.Data() : "";
}

}  // namespace velquor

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
// every child matches ("", "*") the index is the child's position, reached
// in constant time.
JsonNode* IndexedChild(const JsonParser& parser, JsonNode* parent, const StepParts& parts, int base) {
  int k = 0;
  const char* name = parts.name.Data();
  const bool anyName = name[0] == 0 || (name[0] == '*' && name[1] == 0);
  const int count = parent->ChildCount();
  const JsonParser::ChildRange children = parser.Children(parent);
  if (ParseLastIndex(parts.index, k)) {
    if (anyName) return parser.ChildAt(parent, count - 1 - k);
    int seen = 0;
    for (int i = count - 1; i >= 0; --i) {
      JsonNode* c = children.first + i;
      if (!parser.NameMatches(c, name)) continue;
      if (seen == k) return c;
      ++seen;
    }
    return nullptr;
  }
  if (!AllDigits(parts.index.Data(), parts.index.Length()) || parts.index.Length() > 9) return nullptr;
  int n = ParseInt32(parts.index.Data());
  if (base == 1 ? (n < 1 || n > count) : (n >= count)) return nullptr;
  int want = n - base;
  if (anyName) return parser.ChildAt(parent, want);
  int seen = 0;
  for (JsonNode& c : children) {
    if (!parser.NameMatches(&c, name)) continue;
    if (seen == want) return &c;
    ++seen;
  }
  return nullptr;
}

// The child a split step names: by name, or by its index counted from base;
// NULL when there is none.
JsonNode* StepChild(const JsonParser& parser, JsonNode* node, const StepParts& parts, int base) {
  if (!parts.hasIndex) return parser.FindChildByName(node, parts.name.Data());
  return IndexedChild(parser, node, parts, base);
}

// out = the path text of node (below); 0 or 200.
int BuildPathText(const JsonParser& parser, ByteString& out, const JsonNode* node, bool json);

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
    // Only the steps below begin with these bytes; any other is a name or
    // an index.
    const char first = s[0];
    const bool movement = first == '.' || first == '+' || first == 'P' || first == 'p' || first == 'n' ||
                          first == 'f' || first == 'l' || first == 'c' || first == '-';
    if (movement && is(".")) continue;
    if (!movement) {
      if (SplitStep(s, len, parts) != kOk) return nullptr;
      node = StepChild(*this, node, parts, 1);
      if (parts.hasIndex) NoteSuffix(node, 1);
    } else if (is("..") || is("++") || (len == 8 && CompareNoCaseN(s, "Parent::", 8) == 0)) {
      node = node->Parent();
    } else if (is("next()") || is("following-sibling::*[1]")) {
      node = node->NextSibling();
    } else if (is("prev()") || is("preceding-sibling::*[1]")) {
      node = node->PrevSibling();
    } else if (is("last()")) {
      if (const JsonNode* parent = node->Parent(); parent != nullptr) node = ChildAt(parent, parent->ChildCount() - 1);
    } else if (is("child::*[1]") || is("--")) {
      node = ChildAt(node, 0);
    } else {
      if (SplitStep(s, len, parts) != kOk) return nullptr;
      node = StepChild(*this, node, parts, 1);
      if (parts.hasIndex) NoteSuffix(node, 1);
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
    if (parts.hasIndex) NoteSuffix(node, 2);
  }
  return node;
}

void JsonParser::NoteSuffix(JsonNode* node, int suffix) {
  // A positional step leaves its count on the node it reached: the node's
  // position from 1 (XPath) or from 0 (JSONPath) in the path text. The
  // text of the last selection is written first when the node is on its
  // path, so that it reads as it did when selected.
  if (node == nullptr || node->PathSuffix() == suffix) return;
  if (pathPending_) {
    for (const JsonNode* n = pathNode_; n != nullptr; n = n->Parent()) {
      if (n == node) {
        SettlePathText();
        break;
      }
    }
  }
  node->SetPathSuffix(suffix);
}

void JsonParser::SettlePathText() const {
  if (!pathPending_) return;
  pathPending_ = false;
  if (BuildPathText(*this, pathScratch_, pathNode_, pathJson_) != kOk ||
      xpath_.Assign(pathScratch_.Data(), pathScratch_.Length()) != kOk) {
    xpath_.Clear();
  }
}

const ByteString& JsonParser::XPathText() const {
  SettlePathText();
  return xpath_;
}

int JsonParser::SelectPath(const char* path, bool isJsonPath, int& found) {
  found = 0;
  if (path == nullptr || path[0] == 0) return kOk;
  if (std::strcmp(path, isJsonPath ? "@" : ".") == 0) return kOk;
  if (root_ == nullptr) return SetError(kJsonNoTree, "DOM tree unavailable (set BuildDOM to TRUE and reparse).");
  return SelectFound(isJsonPath ? ResolveJsonPath(path) : ResolveXPath(path), isJsonPath, found);
}

int JsonParser::SelectFound(JsonNode* node, bool isJsonPath, int& found) {
  if (node == nullptr) return kOk;
  // The XPath text is written when it is read (XPathText), or before any
  // change that would make it read otherwise.
  current_ = node;
  pathNode_ = node;
  pathJson_ = isJsonPath;
  pathPending_ = true;
  found = 1;
  return kOk;
}

bool JsonParser::QuickStep(const char* path, int& found, int& rc) {
  // The two steps a walk over the tree takes most, from the current node
  // in the XPath notation: ".." and "[n]" (1 to 9 digits), resolved as
  // ResolveXPath resolves them, without splitting the text.
  if (path == nullptr || (path[0] != '.' && path[0] != '[') || XpathNotation == 2 || current_ == nullptr) return false;
  JsonNode* node = nullptr;
  if (path[0] == '.' && path[1] == '.' && path[2] == 0) {
    node = current_->Parent();
  } else if (path[0] == '[') {
    uint32_t n = 0;
    int digits = 0;
    for (const char* p = path + 1; *p != ']'; ++p, ++digits) {
      const uint32_t d = static_cast<uint32_t>(static_cast<unsigned char>(*p)) - '0';
      if (d > 9 || digits == 9) return false;
      n = n * 10 + d;
    }
    if (digits == 0 || path[digits + 2] != 0) return false;
    node = n >= 1 ? ChildAt(current_, static_cast<int>(n - 1)) : nullptr;
    // A child of the node whose path the text is is on no path before it.
    if (node != nullptr && pathNode_ == current_) {
      node->SetPathSuffix(1);
    } else {
      NoteSuffix(node, 1);
    }
  } else {
    return false;
  }
  found = 0;
  rc = SelectFound(node, false, found);
  return true;
}

static bool UsesJsonPath(int notation, const char* path) {
  return notation == 2 || JsonPathParser::IsJsonPath(path);
}

int JsonParser::SetXPath(const char* path) {
  int found = 0, rc = kOk;
  if (!QuickStep(path, found, rc)) rc = SelectPath(path, UsesJsonPath(XpathNotation, path), found);
  if (rc != kOk) return rc;
  if (!found) return SetError(kJsonInvalidXPath, "Invalid XPath.");
  return kOk;
}

int JsonParser::TrySetXPath(const char* path) {
  if (root_ == nullptr) return 0;
  int found = 0, rc = kOk;
  if (!QuickStep(path, found, rc)) rc = SelectPath(path, UsesJsonPath(XpathNotation, path), found);
  return rc == kOk ? found : 0;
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
int ShownLength(const JsonTextView& name) {
  const void* nul = std::memchr(name.data, 0, static_cast<std::size_t>(name.length));
  return nul != nullptr ? static_cast<int>(static_cast<const char*>(nul) - name.data) : name.length;
}

bool IsJsonRootName(const JsonTextView& name) { return name.length == 4 && std::memcmp(name.data, "json", 4) == 0; }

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

// The "[n]" the last positional path step that reached n left: its
// position counted from 1 or from 0 as that step counted; -1 for none.
int SuffixOf(const JsonNode* n) {
  switch (n->PathSuffix()) {
    case 1: return n->Index() + 1;
    case 2: return n->Index();
    default: return -1;
  }
}

// The step of node n in a path text: "/name" or "/[n]" (or "/" before any
// positional step) in XPath; "$", "[n]" (or nothing) or "['name']" in
// JSONPath. Its length, and the step written backwards ending at end
// (returning where it starts).
int StepLength(const JsonNode* n, const JsonTextView& name, bool json) {
  const int suffix = SuffixOf(n);
  const int suffixLength = suffix >= 0 ? DigitCount(suffix) + 2 : 0;
  if (json) {
    if (IsJsonRootName(name)) return 1;
    return name.length == 0 ? suffixLength : ShownLength(name) + 4;
  }
  return 1 + (name.length == 0 ? suffixLength : ShownLength(name));
}

char* StepBefore(char* end, const JsonNode* n, const JsonTextView& name, bool json) {
  auto suffix = [&](char* at) {
    const int v = SuffixOf(n);
    if (v < 0) return at;
    *--at = ']';
    at = DigitsBefore(at, v);
    *--at = '[';
    return at;
  };
  auto named = [&](char* at) {
    const int length = ShownLength(name);
    at -= length;
    std::memcpy(at, name.data, static_cast<std::size_t>(length));
    return at;
  };
  if (json) {
    if (IsJsonRootName(name)) {
      *--end = '$';
      return end;
    }
    if (name.length == 0) return suffix(end);
    *--end = ']';
    *--end = '\'';
    end = named(end);
    *--end = '\'';
    *--end = '[';
    return end;
  }
  end = name.length == 0 ? suffix(end) : named(end);
  *--end = '/';
  return end;
}

// out = the path of node from the root: the steps' lengths summed on the way
// up, then each step written backwards on a second way up (no list of the
// ancestors, whatever the depth).
int BuildPathText(const JsonParser& parser, ByteString& out, const JsonNode* node, bool json) {
  // The names of the nearest levels are read once; deeper ones again on
  // the second way up.
  constexpr int kNear = 32;
  JsonTextView names[kNear];
  int64_t length = 0;
  int levels = 0;
  for (const JsonNode* n = node; n != nullptr; n = n->Parent(), ++levels) {
    const JsonTextView name = parser.NameView(n);
    if (levels < kNear) names[levels] = name;
    length += StepLength(n, name, json);
  }
  if (length > 0x7FFFFFF0 || out.Resize(static_cast<int>(length)) != kOk) return kOutOfMemory;
  char* end = out.MutableData() + length;
  int level = 0;
  for (const JsonNode* n = node; n != nullptr; n = n->Parent(), ++level) {
    end = StepBefore(end, n, level < kNear ? names[level] : parser.NameView(n), json);
  }
  return kOk;
}

}  // namespace

const char* JsonParser::BuildXPath(const JsonNode* node) {
  SettlePathText();
  return BuildPathText(*this, pathScratch_, node, false) == kOk ? pathScratch_.Data() : "";
}
const char* JsonParser::BuildJsonPath(const JsonNode* node) {
  SettlePathText();
  return BuildPathText(*this, pathScratch_, node, true) == kOk ? pathScratch_.Data() : "";
}

}  // namespace velquor

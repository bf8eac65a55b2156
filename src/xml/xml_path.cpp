// XmlParser path navigation: a small step language evaluated with the
// document's navigation operations, and currentPath, the text form of the
// position that the "try" operations use to return to where they were.
#include <cstring>
#include <initializer_list>

#include "xml/xml_parser.h"

namespace velquor {

namespace {

bool StepIs(const char* step, const char* text) { return std::strcmp(step, text) == 0; }

// Parses the digits of [p, end); false when there are none, another byte, or
// the number does not fit.
bool ParseCount(const char* p, const char* end, uint32_t* value) {
  if (p >= end) return false;
  uint64_t n = 0;
  for (; p < end; ++p) {
    if (*p < '0' || *p > '9') return false;
    n = n * 10 + static_cast<uint64_t>(*p - '0');
    if (n > 0xFFFFFFFFu) return false;
  }
  *value = static_cast<uint32_t>(n);
  return true;
}

// The end of the step starting at p: the next '/' outside quotes.
const char* StepEnd(const char* p) {
  char quote = 0;
  for (; *p; ++p) {
    if (quote != 0) {
      if (*p == '\\' && p[1] != '\0') ++p;
      else if (*p == quote) quote = 0;
    } else if (*p == '\'' || *p == '"') {
      quote = *p;
    } else if (*p == '/') {
      break;
    }
  }
  return p;
}

// "last()" in the three accepted spellings; the text after it in *after.
bool StartsWithLast(const char* p, const char** after) {
  for (const char* spelling : {"last()", "Last()", "LAST()"}) {
    if (std::strncmp(p, spelling, 6) == 0) {
      *after = p + 6;
      return true;
    }
  }
  return false;
}

void DropLastPart(ByteString& path) {
  const int slash = path.LastIndexOf("/");
  if (slash >= 0) path.Resize(slash);
}

}  // namespace

int XmlParser::SetXPath(const char* path, int isTop) {
  path = path ? path : "";
  if (!isTop) return RelativePath(path);
  if (*path == '\0') return kOk;
  XmlCompactDom& d = document_;
  const uint32_t root = d.Root();
  if (root == 0) return SetErrorCode(kDomUnavailable);
  if (path[0] == '/') {
    currentPath_.Assign("/");
    d.SetCurrent(root);
    const char* first = path + 1;
    const char* end = StepEnd(first);
    ByteString step;
    if (step.Assign(first, static_cast<int>(end - first)) != kOk) return SetErrorCode(kOutOfMemory);
    const char* s = step.Data();
    const char* after = nullptr;
    if (*s == '\0' || std::strncmp(s, "[1]", 3) == 0 || (s[0] == '[' && StartsWithLast(s + 1, &after) && *after == ']')) {
      // the root itself
    } else if (StepIs(s, "[lastUnclosed()]")) {
      uint32_t deepest = d.OpenRecord(1);
      for (uint32_t depth = 1; depth <= XmlCompactDom::kMaxDepth; ++depth) {
        const uint32_t r = d.OpenRecord(depth);
        if (!d.IsKind(r, 'E') || d.FieldAt(r, XmlCompactDom::kSubtreeEndInInput) != 0) break;
        deepest = r;
      }
      d.SetCurrent(d.IsKind(deepest, 'E') ? deepest : root);
    } else {
      const char* bracket = std::strchr(s, '[');
      const char* nameEnd = bracket != nullptr ? bracket : s + std::strlen(s);
      if (!IsNameStart(static_cast<unsigned char>(*s))) return SetErrorCode(kInvalidXPath);
      for (const char* q = s; q < nameEnd; ++q) {
        if (!IsName(static_cast<unsigned char>(*q))) return SetErrorCode(kInvalidXPath);
      }
      if (bracket != nullptr) {
        const char* close = std::strchr(bracket, ']');
        uint32_t n = 0;
        if (close == nullptr || close[1] != '\0' || !ParseCount(bracket + 1, close, &n) || n != 1) {
          return SetErrorCode(kInvalidXPath);
        }
      }
      ByteString name;
      name.Assign(s, static_cast<int>(nameEnd - s));
      const char* local = d.GetLocalName();
      if (std::strcmp(name.Data(), d.GetExpandedName()) != 0 && std::strcmp(name.Data(), d.GetQualifiedName()) != 0 &&
          std::strcmp(name.Data(), local) != 0) {
        return SetErrorCode(kTopElementMismatch);
      }
    }
    {
      const uint32_t saved = d.Current();
      d.SetCurrent(root);
      currentPath_.AppendText(d.GetQualifiedName());
      d.SetCurrent(saved);
    }
    return RelativePath(end);
  }
  if (path[0] == '*') {
    uint64_t offset = 0;
    for (const char* p = path + 1; *p >= '0' && *p <= '9'; ++p) {
      offset = offset * 10 + static_cast<uint64_t>(*p - '0');
      if (offset > 0xFFFFFFFFu) return kOk;
    }
    if (offset == 0) {
      d.SetCurrent(root);
      return kOk;
    }
    if (offset >= d.Size()) return kOk;
    if (!d.IsKind(static_cast<uint32_t>(offset), 'E')) return SetErrorCode(kInvalidXPath);
    d.SetCurrent(static_cast<uint32_t>(offset));
    return kOk;
  }
  return RelativePath(path);
}

int XmlParser::RelativePath(const char* path) {
  while (*path == '/') ++path;
  if (*path == '\0') return kOk;
  const char* end = StepEnd(path);
  return PathStep(path, static_cast<uint32_t>(end - path), end);
}

int XmlParser::PathStep(const char* stepText, uint32_t length, const char* rest) {
  XmlCompactDom& d = document_;
  ByteString step;
  if (step.Assign(stepText, static_cast<int>(length)) != kOk) return SetErrorCode(kOutOfMemory);
  const char* s = step.Data();
  int rc = kOk;

  if (s[0] == '[') {
    const char* close = std::strchr(s, ']');
    if (close == nullptr || close[1] != '\0') return SetErrorCode(kInvalidXPath);
    uint32_t n = 0;
    const char* after = nullptr;
    if (StartsWithLast(s + 1, &after)) {
      uint32_t k = 0;
      if (after != close && (*after != '-' || !ParseCount(after + 1, close, &k))) return SetErrorCode(kInvalidXPath);
      const uint32_t children = d.GetChildCount();
      n = k < children ? children - k : 0;
    } else if (!ParseCount(s + 1, close, &n)) {
      return SetErrorCode(kInvalidXPath);
    }
    rc = d.MoveToChild(n, true);
    if (rc != kOk) return rc;
    currentPath_.AppendFormat("/[%u]", n);
    return RelativePath(rest);
  }

  if (StepIs(s, "..") || StepIs(s, "Parent::") || StepIs(s, "++")) {
    rc = d.MoveToParent();
    if (rc != kOk) return rc;
    DropLastPart(currentPath_);
    while (*rest == '/') ++rest;
    return SetXPath(rest, 1);
  }

  if (StepIs(s, "next()") || StepIs(s, "following-sibling::*[1]")) {
    rc = d.MoveToNextSibling(true);
    if (rc != kOk) return rc;
    DropLastPart(currentPath_);
    currentPath_.AppendChar('/');
    currentPath_.AppendText(d.GetQualifiedName());
    return RelativePath(rest);
  }

  if (StepIs(s, "prev()") || StepIs(s, "preceding-sibling::*[1]")) {
    const uint32_t current = d.Current();
    if (current == 0 || current == d.Root()) return kInvalidXPath;
    if (d.FieldAt(current, XmlCompactDom::kParent) != 0) {
      rc = d.MoveToPreviousSibling();
      if (rc != kOk) return rc;
    } else {
      // A top-level element after the root: the root's children are walked.
      if (d.MoveToParent() != kOk || d.MoveToChild(1, true) != kOk) {
        d.SetCurrent(current);
        return kInvalidXPath;
      }
      uint32_t previous = d.Current();
      while (d.Current() != current && d.MoveToNextSibling(true) == kOk) {
        if (d.Current() != current) previous = d.Current();
      }
      d.SetCurrent(previous == current ? current : previous);
    }
    DropLastPart(currentPath_);
    currentPath_.AppendChar('/');
    currentPath_.AppendText(d.GetQualifiedName());
    return RelativePath(rest);
  }

  if (StepIs(s, "last()")) {
    while (d.MoveToNextSibling(true) == kOk) {
    }
    DropLastPart(currentPath_);
    currentPath_.AppendChar('/');
    currentPath_.AppendText(d.GetQualifiedName());
    return RelativePath(rest);
  }

  if (StepIs(s, "child::*[1]") || StepIs(s, "--")) {
    rc = d.MoveToChild(1, true);
    if (rc != kOk) return rc;
    currentPath_.AppendChar('/');
    currentPath_.AppendText(d.GetQualifiedName());
    return RelativePath(rest);
  }

  // name, name[n], name[@attr], name[@attr=value]
  if (!IsNameStart(static_cast<unsigned char>(s[0]))) return SetErrorCode(kInvalidXPath);
  const char* bracket = std::strchr(s, '[');
  const char* nameEnd = bracket != nullptr ? bracket : s + length;
  for (const char* q = s; q < nameEnd; ++q) {
    if (!IsName(static_cast<unsigned char>(*q))) return SetErrorCode(kInvalidXPath);
  }
  ByteString name;
  name.Assign(s, static_cast<int>(nameEnd - s));
  uint32_t index = 1;
  bool byAttribute = false;
  ByteString attribute, value;
  bool hasValue = false;
  if (bracket != nullptr) {
    if (s[length - 1] != ']') return SetErrorCode(kInvalidXPath);
    const char* inner = bracket + 1;
    const char* innerEnd = s + length - 1;
    if (*inner == '@') {
      byAttribute = true;
      const char* eq = static_cast<const char*>(std::memchr(inner, '=', static_cast<size_t>(innerEnd - inner)));
      const char* attributeEnd = eq != nullptr ? eq : innerEnd;
      attribute.Assign(inner + 1, static_cast<int>(attributeEnd - inner - 1));
      if (attribute.IsEmpty()) return SetErrorCode(kInvalidXPath);
      if (eq != nullptr) {
        hasValue = true;
        const char* v = eq + 1;
        const char* vEnd = innerEnd;
        if (vEnd > v && (*v == '\'' || *v == '"')) {
          if (vEnd - v < 2 || vEnd[-1] != *v) return SetErrorCode(kInvalidXPath);
          ++v;
          --vEnd;
          for (; v < vEnd; ++v) {
            if (*v == '\\' && v + 1 < vEnd) ++v;
            value.AppendChar(*v);
          }
        } else {
          value.Assign(v, static_cast<int>(vEnd - v));
        }
      }
    } else if (!ParseCount(inner, innerEnd, &index) || index < 1) {
      return SetErrorCode(kInvalidXPath);
    }
  }
  rc = byAttribute ? d.MoveToChildByName(name.Data(), 1, attribute.Data(), hasValue ? value.Data() : nullptr)
                   : d.MoveToChildByName(name.Data(), index, nullptr, nullptr);
  if (rc != kOk) return SetErrorCode(rc);
  ByteString qualified;
  qualified.Assign(d.GetQualifiedName());
  if (byAttribute) {
    // Record which of the same-named siblings was reached, so that the path
    // text leads back to it.
    const uint32_t reached = d.Current();
    index = 0;
    if (d.MoveToParent() == kOk && d.MoveToChild(1, true) == kOk) {
      do {
        if (std::strcmp(d.GetQualifiedName(), qualified.Data()) == 0) ++index;
        if (d.Current() == reached) break;
      } while (d.MoveToNextSibling(true) == kOk);
    }
    d.SetCurrent(reached);
  }
  currentPath_.AppendChar('/');
  currentPath_.AppendString(qualified);
  if (index >= 2) currentPath_.AppendFormat("[%u]", index);
  return RelativePath(rest);
}

int XmlParser::TryMoveToXPath(const char* path) {
  if (path == nullptr || *path == '\0') return 0;
  ByteString saved;
  saved.CopyFrom(currentPath_);
  const uint32_t savedRecord = document_.Current();
  if (SetXPath(path, 1) == kOk) return 1;
  if (saved.IsEmpty() || SetXPath(saved.Data(), 1) != kOk) {
    currentPath_.CopyFrom(saved);
    document_.SetCurrent(savedRecord);
  }
  return 0;
}

int XmlParser::XPathExists(const char* path) {
  if (path == nullptr || *path == '\0') return 0;
  ByteString saved;
  saved.CopyFrom(currentPath_);
  const uint32_t savedRecord = document_.Current();
  const int rc = SetXPath(path, 1);
  if (saved.IsEmpty() || SetXPath(saved.Data(), 1) != kOk) {
    currentPath_.CopyFrom(saved);
    document_.SetCurrent(savedRecord);
  }
  return rc == kOk ? 1 : 0;
}

}  // namespace velquor

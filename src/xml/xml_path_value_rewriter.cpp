/*
 * Copies the children of the current element to an output string and changes one value on the way.
 * A path is taken one step at a time: WalkChildren counts the children with the step's name,
 * copies the others as text and hands the wanted one to WriteElementWithValue, which comes back
 * through WriteWithValueAtPath for the steps that remain. BuildPath makes what the walk did not
 * find. Output is appended as the walk goes, so a failed call can leave part of it in out.
 */
#include "xml/xml_path_value_rewriter.h"

#include <cstring>

#include "foundation/strings/text_utils.h"

namespace velquor {

namespace {

// One parsed path step: name, occurrence (1 when missing or 0), attribute.
struct PathStep {
  ByteString name;
  ByteString attribute;
  ByteString rest;  // the steps after this one, empty for the last
  int32_t occurrence = 1;
  // Set by the slash alone, so "title/" has it with an empty rest.
  bool hasRest = false;
};

// Cuts the step from the right: first the slash, then "@", then "[". "link[2]@href" gives the
// attribute "href", then occurrence 2, then the name "link". An "@" in a step before the last is
// refused with kXmlRewriteIndex.
int ParseStep(const char* path, PathStep& step) {
  const char* slash = std::strchr(path, '/');
  const char* end = slash != nullptr ? slash : path + std::strlen(path);
  if (slash != nullptr) {
    step.hasRest = true;
    if (step.rest.Assign(slash + 1) != kOk) return kOutOfMemory;
  }
  const char* nameEnd = end;
  // "@" and "[" count from the second character of a step on. An attribute
  // belongs to the last step only; elsewhere it would become part of an
  // element name.
  if (step.hasRest && std::memchr(path + 1, '@', static_cast<size_t>(end > path ? end - path - 1 : 0)) != nullptr) {
    return kXmlRewriteIndex;
  }
  if (!step.hasRest) {
    for (const char* p = path + 1; p < end; ++p) {
      if (*p == '@') {
        if (step.attribute.Assign(p + 1, static_cast<int>(end - p - 1)) != kOk) return kOutOfMemory;
        nameEnd = p;
        break;
      }
    }
  }
  for (const char* p = path + 1; p < nameEnd; ++p) {
    if (*p != '[') continue;
    int32_t n = 0;
    for (const char* d = p + 1; d < nameEnd && *d >= '0' && *d <= '9'; ++d) {
      // The cap keeps the sum in 32 bits: the largest n that still grows is 99999999, which gives
      // at most 999999999. Further digits are read and dropped.
      if (n < 100000000) n = n * 10 + (*d - '0');
    }
    // "[]", "[0]" and "[x]" leave n at 0 and mean the first occurrence.
    step.occurrence = n == 0 ? 1 : n;
    nameEnd = p;
    break;
  }
  return step.name.Assign(path, static_cast<int>(nameEnd - path)) == kOk ? kOk : kOutOfMemory;
}

}  // namespace

int XmlPathValueRewriter::SetError(int code, const char* text) {
  if (errorTarget != nullptr) errorTarget->SetLastErrorText(text);
  return code;
}

// Writes the attributes of the element the reader stands on, in document order. The one whose name
// with prefix equals replaceName gets replaceValue in its old place, and *replaced tells the
// caller whether it still has to add the attribute. With a null replaceName nothing is replaced.
int XmlPathValueRewriter::AppendAttributes(XmlDomReader& reader, ByteString& out, const char* replaceName,
                                           const char* replaceValue, bool* replaced) {
  XmlParser& parser = reader.parser;
  const uint32_t count = parser.GetAttributeCount();
  int rc = kOk;
  for (uint32_t i = 0; rc == kOk && i < count; ++i) {
    ByteString name;
    const char* prefix = parser.GetAttributePrefix(i);
    if (prefix != nullptr && *prefix != 0) {
      name.Assign(prefix);
      name.AppendChar(':');
    }
    name.AppendText(parser.GetAttributeName(i));
    const char* value = parser.GetAttributeValue(i);
    if (replaceName != nullptr && std::strcmp(name.Data(), replaceName) == 0) {
      value = replaceValue;
      *replaced = true;
    }
    rc = out.AppendChar(' ');
    if (rc == kOk) rc = out.AppendString(name);
    if (rc == kOk) rc = out.AppendText("=\"");
    // The document holds the value with its references expanded.
    if (rc == kOk) rc = AppendXmlAttributeEscaped(out, value);
    if (rc == kOk) rc = out.AppendChar('"');
  }
  return rc;
}

int XmlPathValueRewriter::WriteWithValueAtPath(XmlDomReader& reader, ByteString& out, char* path, const char* value) {
  // An empty path, or one that starts with a slash, is accepted and writes nothing, not even the
  // copied children.
  if (path == nullptr || *path == 0 || *path == '/') return kOk;
  XmlCompactDom& document = reader.parser.Document();
  const uint32_t savedCurrent = document.Current();
  const uint32_t savedStart = document.ElementStart();
  int rc = WalkChildren(reader, out, path, value);
  document.SetCurrent(savedCurrent);
  document.SetElementStart(savedStart);
  return rc == kOutOfMemory ? SetError(rc, "Out of memory.") : rc;
}

int XmlPathValueRewriter::WalkChildren(XmlDomReader& reader, ByteString& out, char* path, const char* value) {
  PathStep step;
  int rc = ParseStep(path, step);
  if (rc == kXmlRewriteIndex) return SetError(rc, "Internal error parsing attribute.");
  if (rc != kOk) return rc;
  // The number of matches still to be met: above 1 a match is counted and copied, at 1 the next
  // match is rewritten, and 0 means done. For "link[2]" with three links, the first lowers it to
  // 1, the second is rewritten and the third is copied.
  int32_t wanted = step.occurrence;
  XmlCompactDom& document = reader.parser.Document();
  const uint32_t parent = document.Current();
  const uint32_t parentStart = document.ElementStart();
  const int count = reader.ChildCount();
  for (int k = 1; k <= count; ++k) {
    // Children are numbered from the parent, and the previous pass left the reader on a child.
    document.SetCurrent(parent);
    document.SetElementStart(parentStart);
    rc = document.MoveToChild(static_cast<uint32_t>(k), true);
    if (rc != kOk) return SetError(rc, XmlParser::StandardErrorText(rc));
    ByteString name;
    name.Assign(useLocalNames != 0 ? document.GetLocalName() : document.GetQualifiedName());
    const bool matches = std::strcmp(name.Data(), step.name.Data()) == 0;
    if (wanted == 1 && matches) {
      rc = WriteElementWithValue(reader, out, step.name.Data(), step.hasRest ? step.rest.MutableData() : nullptr,
                                 step.attribute.Length() > 0 ? step.attribute.Data() : nullptr, value);
      if (rc != kOk) return rc;
      wanted = 0;
      continue;
    }
    if (wanted > 1 && matches) --wanted;
    const char* subtree = reader.GetSubTree();
    if (subtree == nullptr) {
      // Without the kept input the child cannot be copied; dropping it would
      // lose data, so the operation fails and says which child.
      SetError(XmlParser::kSubtreeUnavailable, "");
      if (errorTarget != nullptr) {
        errorTarget->SetLastErrorText("Subtree not available unless KeepOriginalText is set; cannot write element \"",
                                      name.Data(), "\".", nullptr);
      }
      return XmlParser::kSubtreeUnavailable;
    }
    rc = out.AppendText(subtree);
    if (rc != kOk) return rc;
  }
  // Only the next new occurrence can be created. "link[2]" with one link ends at 1 and appends a
  // second; with no link it ends at 2 and is refused, after the children have already been copied
  // to out.
  if (wanted >= 2) return SetError(kXmlRewriteIndex, "Invalid index. There are not that many tags in the XML.");
  if (wanted == 1) {
    // The index is left out of the rebuilt path, since the new element itself is the occurrence
    // asked for: "link[2]@href" becomes "link@href".
    ByteString rebuilt;
    rebuilt.AppendString(step.name);
    if (step.hasRest) {
      rebuilt.AppendChar('/');
      rebuilt.AppendString(step.rest);
    }
    if (step.attribute.Length() > 0) {
      rebuilt.AppendChar('@');
      rebuilt.AppendString(step.attribute);
    }
    return BuildPath(out, rebuilt.Data(), value);
  }
  return kOk;
}

// Rewrites the element the reader stands on. Its attributes are kept; its content is replaced by
// value, or by the result of the next level when steps remain. An attribute goes with the last
// step only, so both together are refused.
int XmlPathValueRewriter::WriteElementWithValue(XmlDomReader& reader, ByteString& out, const char* name,
                                                char* remainingPath, const char* attributeName, const char* value) {
  if (attributeName != nullptr && *attributeName != 0) {
    if (remainingPath != nullptr && *remainingPath != 0) {
      return SetError(kXmlRewriteIndex, "Internal error parsing attribute.");
    }
    return WriteElementWithAttribute(reader, out, name, attributeName, value);
  }
  bool replaced = false;
  int rc = out.AppendChar('<');
  if (rc == kOk) rc = out.AppendText(name);
  if (rc == kOk) rc = AppendAttributes(reader, out, nullptr, nullptr, &replaced);
  if (rc == kOk) rc = out.AppendChar('>');
  if (rc != kOk) return rc;
  if (remainingPath != nullptr && *remainingPath != 0) {
    rc = WriteWithValueAtPath(reader, out, remainingPath, value);
  } else {
    rc = AppendXmlMarkupEscaped(out, value);
  }
  if (rc != kOk) return rc;
  rc = out.AppendText("</");
  if (rc == kOk) rc = out.AppendText(name);
  if (rc == kOk) rc = out.AppendChar('>');
  return rc;
}

int XmlPathValueRewriter::WriteElementWithAttribute(XmlDomReader& reader, ByteString& out, const char* name,
                                                    const char* attributeName, const char* value) {
  bool replaced = false;
  int rc = out.AppendChar('<');
  if (rc == kOk) rc = out.AppendText(name);
  if (rc == kOk) rc = AppendAttributes(reader, out, attributeName, value, &replaced);
  if (rc == kOk && !replaced) {
    rc = out.AppendChar(' ');
    if (rc == kOk) rc = out.AppendText(attributeName);
    if (rc == kOk) rc = out.AppendText("=\"");
    if (rc == kOk) rc = AppendXmlAttributeEscaped(out, value);
    if (rc == kOk) rc = out.AppendChar('"');
  }
  if (rc != kOk) return rc;
  const char* text = reader.parser.Document().GetText();
  if (text != nullptr && *text != 0) {
    rc = out.AppendChar('>');
    if (rc == kOk) rc = AppendXmlMarkupEscaped(out, text);
    if (rc == kOk) rc = out.AppendText("</");
    if (rc == kOk) rc = out.AppendText(name);
    if (rc == kOk) rc = out.AppendChar('>');
    return rc;
  }
  return out.AppendText(" />");
}

// Writes new elements from the outside in: the start tag, the rest by recursion, then the end tag.
// "author/name" gives an author element that holds a name element with the value. The reader is
// not used, so its position does not matter.
int XmlPathValueRewriter::BuildPath(ByteString& out, const char* path, const char* value) {
  PathStep step;
  int rc = ParseStep(path != nullptr ? path : "", step);
  if (rc == kXmlRewriteIndex) return SetError(rc, "Internal error parsing attribute.");
  if (rc != kOk) return rc;
  rc = out.AppendChar('<');
  if (rc == kOk) rc = out.AppendString(step.name);
  if (rc != kOk) return rc;
  if (!step.hasRest && step.attribute.Length() > 0) {
    rc = out.AppendChar(' ');
    if (rc == kOk) rc = out.AppendString(step.attribute);
    if (rc == kOk) rc = out.AppendText("=\"");
    if (rc == kOk) rc = AppendXmlAttributeEscaped(out, value);
    if (rc == kOk) rc = out.AppendText("\" />");
    return rc;
  }
  if (step.hasRest) {
    rc = out.AppendChar('>');
    if (rc == kOk) rc = BuildPath(out, step.rest.Data(), value);
  } else if (value == nullptr || *value == 0) {
    return out.AppendText("/>");
  } else {
    rc = out.AppendChar('>');
    if (rc == kOk) rc = AppendXmlMarkupEscaped(out, value);
  }
  if (rc == kOk) rc = out.AppendText("</");
  if (rc == kOk) rc = out.AppendString(step.name);
  if (rc == kOk) rc = out.AppendChar('>');
  return rc;
}

}  // namespace velquor

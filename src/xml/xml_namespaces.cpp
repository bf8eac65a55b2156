// XmlParser: namespace declarations and their scopes, prefix resolution of
// element and attribute names, and the attribute and namespace accessors.
#include <cstring>

#include "xml/xml_parser.h"

namespace velquor {

// Expects a name that begins with "xmlns". The pair goes into namespaces_ first, so a later
// failure in the handler or the document leaves it in scope there.
int XmlParser::DeclareNamespace(const char* name, const char* uri) {
  // "xmlns:p" gives the prefix "p"; plain "xmlns" has its NUL at index 5 and gives "", the name
  // under which the default namespace is stored.
  const char* prefix = name[5] == ':' ? name + 6 : name + 5;
  if (namespaces_.Add(prefix, static_cast<uint32_t>(std::strlen(prefix)), uri, static_cast<uint32_t>(std::strlen(uri))) !=
      kOk) {
    return TableFull(namespaces_.Count(), "namespace declarations in scope");
  }
  // Taken after Add, so slots count from 1: the first declaration has slot 1 while FindLast
  // reports it as index 0. declarationDepth_ has one entry more than the table for this reason.
  const uint32_t slot = namespaces_.Count();
  // One deeper than the elements open now: with none open, the declaration belongs to depth 1.
  declarationDepth_[slot] = openElements_.Count() + 1;
  // The cached lookups may now be shadowed by this pair; kept, they would resolve later names to
  // the outer declaration.
  NamespacesChanged();
  if (handler != nullptr) {
    const int rc = handler->StartPrefixMapping(prefix, uri);
    if (rc != kOk) return rc;
  }
  if (buildDom && document_.AddPrefixRecord(prefix, uri, slot) != kOk) return SetErrorCode(kOutOfMemory);
  return kOk;
}

// Splits at the first colon and searches from the newest declaration back, so inner scopes win.
// *slot is a zero-based index into namespaces_, or -1 when nothing matches.
int XmlParser::ResolveElementName(const char* qualifiedName, const char** uri, const char** localName, int* slot,
                                  bool* known) {
  const char* colon = FindColon(qualifiedName);
  int index = -1;
  if (known != nullptr) *known = true;
  if (colon == nullptr) {
    *localName = qualifiedName;
    // A miss stores -1, which differs from the unknown mark -2, so documents without a default
    // namespace are also searched just once until the declarations change.
    if (defaultNamespace_ == kDefaultNamespaceUnknown) namespaces_.FindLast("", 0, &defaultNamespace_);
    *slot = defaultNamespace_;
    *uri = defaultNamespace_ >= 0 ? namespaces_.GetValue(static_cast<uint32_t>(defaultNamespace_)) : "";
    return kOk;
  }
  *localName = colon + 1;
  const uint32_t prefixLength = static_cast<uint32_t>(colon - qualifiedName);
  const char* found = namespaces_.FindLast(qualifiedName, prefixLength, &index);
  if (found != nullptr) {
    *uri = found;
    *slot = index;
    return kOk;
  }
  if (known != nullptr) *known = false;
  // The prefix is not NUL-terminated inside the name, so the message needs a copy of it.
  if (prefixScratch_.Assign(qualifiedName, static_cast<int>(prefixLength)) != kOk) return SetErrorCode(kOutOfMemory);
  *uri = "";
  *slot = -1;
  resolvedScratch_.Assign("Unknown element prefix (can't find namespace): ");
  resolvedScratch_.AppendString(prefixScratch_);
  // With the ignore bit set the element goes on without a namespace; otherwise parsing gets code
  // 202 here.
  if ((prefixFlags & kIgnoreBadElementPrefixes) == 0) return SetError(kUnknownElementPrefix, resolvedScratch_.Data());
  // For an undeclared "p:item" this reports "p:item" as the local name instead of "item".
  if (includeUnknownPrefixes) *localName = qualifiedName;
  // The handler's result is not used, so it cannot stop the parse from this call.
  if (handler != nullptr) handler->FireError(kUnknownElementPrefix, resolvedScratch_.Data());
  return kOk;
}

int XmlParser::ResolveAttributeName(const char* name, const char** uri, const char** localName, int* slot) {
  return ResolveAttributeName(name, FindColon(name), uri, localName, slot);
}

// Unlike an element name, a name without a prefix never takes the default namespace: it leaves
// with "" and slot -1.
int XmlParser::ResolveAttributeName(const char* name, const char* colon, const char** uri, const char** localName,
                                    int* slot) {
  *slot = -1;
  *uri = "";
  if (colon == nullptr) {
    *localName = name;
    return kOk;
  }
  *localName = colon + 1;
  const uint32_t prefixLength = static_cast<uint32_t>(colon - name);
  int index = -1;
  const char* found = namespaces_.FindLast(name, prefixLength, &index);
  if (found != nullptr) {
    *uri = found;
    *slot = index;
    return kOk;
  }
  // Tested after the table, so an explicit declaration of "xml" in scope takes precedence.
  if (prefixLength == 3 && std::memcmp(name, "xml", 3) == 0) {
    // Bound without a declaration: the document keeps it in a slot of its own.
    *uri = kXmlNamespace;
    *slot = static_cast<int>(XmlCompactDom::kXmlSlot) - 1;
    return kOk;
  }
  if (prefixScratch_.Assign(name, static_cast<int>(prefixLength)) != kOk) return SetErrorCode(kOutOfMemory);
  resolvedScratch_.Assign("Unknown attribute prefix (can't find namespace): ");
  resolvedScratch_.AppendString(prefixScratch_);
  if ((prefixFlags & kIgnoreBadAttributePrefixes) == 0) {
    return SetError(kUnknownAttributePrefix, resolvedScratch_.Data());
  }
  if (includeUnknownPrefixes) *localName = name;
  if (handler != nullptr) handler->FireError(kUnknownAttributePrefix, resolvedScratch_.Data());
  return kOk;
}

// Counts in whichever place holds the attributes, without forcing the copy that the text accessors
// need.
uint32_t XmlParser::GetAttributeCount() const {
  if (!inStartElement_) return document_.GetAttributeCount();
  return attributesInInput_ ? tagAttributeCount_ : attributes_.Count();
}

// The start tag's attributes stay in the input until a handler asks for one:
// then they are copied out NUL-terminated, once.
const char* XmlParser::GetAttributeName(uint32_t i) {
  if (!inStartElement_) return document_.GetAttributeName(document_.Current(), i);
  if (KeepTagAttributes() != kOk || i >= attributes_.Count()) return "";
  const char* name = attributes_.GetName(i);
  const char* colon = FindColon(name);
  return colon != nullptr ? colon + 1 : name;
}

// Null marks an index beyond the count or a failed copy, which keeps both apart from an attribute
// whose value is "".
const char* XmlParser::GetAttributeValue(uint32_t i) {
  if (!inStartElement_) return i < document_.GetAttributeCount() ? document_.GetAttributeValue(i) : nullptr;
  if (KeepTagAttributes() != kOk) return nullptr;
  return i < attributes_.Count() ? attributes_.GetValue(i) : nullptr;
}

const char* XmlParser::GetAttributePrefix(uint32_t i) {
  if (!inStartElement_) return document_.GetAttributePrefix(document_.Current(), i);
  if (KeepTagAttributes() != kOk || i >= attributes_.Count()) return "";
  const char* name = attributes_.GetName(i);
  const char* colon = FindColon(name);
  if (colon == nullptr) return "";
  // The result lives in prefixScratch_, which the next call, GetAttributeNamespace or an
  // unresolved prefix overwrites.
  prefixScratch_.Assign(name, static_cast<int>(colon - name));
  return prefixScratch_.Data();
}

const char* XmlParser::GetAttributeNamespace(uint32_t i) {
  if (!inStartElement_) return document_.GetAttributeNamespaceUri(document_.Current(), i);
  const char* prefix = GetAttributePrefix(i);
  if (*prefix == '\0') return "";
  const char* found = namespaces_.FindLast(prefix, static_cast<uint32_t>(std::strlen(prefix)), nullptr);
  if (found != nullptr) return found;
  return std::strcmp(prefix, "xml") == 0 ? kXmlNamespace : "";
}

// During a start tag this covers every declaration in scope, outer ones first, so a redeclared
// prefix appears more than once.
uint32_t XmlParser::GetNamespaceCount() const {
  return inStartElement_ ? namespaces_.Count() : document_.GetNamespaceCount();
}

const char* XmlParser::GetNamespacePrefix(uint32_t i) const {
  if (inStartElement_) return i < namespaces_.Count() ? namespaces_.GetName(i) : nullptr;
  // Record 0 stands for no declaration at this index.
  const uint32_t record = document_.GetNamespaceDeclaration(i);
  return record != 0 ? document_.GetDeclarationPrefix(record) : nullptr;
}

const char* XmlParser::GetNamespaceUri(uint32_t i) const {
  if (inStartElement_) return i < namespaces_.Count() ? namespaces_.GetValue(i) : nullptr;
  const uint32_t record = document_.GetNamespaceDeclaration(i);
  return record != 0 ? document_.GetDeclarationUri(record) : nullptr;
}

int XmlParser::RemoveCurrent(int removeElement) {
  const uint32_t current = document_.Current();
  if (!buildDom || !document_.IsKind(current, 'E')) return kDomUnavailable;
  if (!removeElement) return document_.RemoveNode(0);
  // The root has no parent to move to, so the whole document and the path into it are reset.
  if (current == document_.Root()) {
    document_.Clear();
    currentPath_.Clear();
    return kOk;
  }
  // Moves off the element before removing it, so that the current position does not stay on a
  // removed node; if the move fails, nothing is removed.
  const int rc = document_.MoveToParent();
  if (rc != kOk) return rc;
  return document_.RemoveNode(current);
}

}  // namespace velquor

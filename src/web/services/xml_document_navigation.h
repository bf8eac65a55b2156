// XmlDocumentNavigation: the navigation accessors of the web-service XML
// block (web_service_properties.h) over an XML reader's current document:
// the current element that XPath selects, its attributes, namespace
// declarations and children. An engine whose document is XML only holds one
// and forwards the Nav* members to it; REST chooses between it and its JSON
// document.
#pragma once

#include "foundation/frame/component_base.h"
#include "xml/xml_dom_reader.h"

namespace velquor {

class XmlDocumentNavigation {
 public:
  explicit XmlDocumentNavigation(XmlDomReader& reader) : reader_(reader) {}

  // During StartElement, of the element being started.
  int AttributeCount() const { return reader_.AttributeCount(); }
  const char* AttributeName(int i) { return reader_.GetAttributeName(i); }
  const char* AttributeNamespace(int i) { return reader_.GetAttributeNamespace(i); }
  const char* AttributePrefix(int i) { return reader_.GetAttributePrefix(i); }
  const char* AttributeValue(int i) { return reader_.GetAttributeValue(i); }
  int NamespaceCount() const { return reader_.NamespaceCount(); }
  const char* NamespacePrefix(int i) { return reader_.GetNamespacePrefix(i); }
  const char* NamespaceUri(int i) { return reader_.GetNamespaceUri(i); }
  int ChildCount() { return HasElement() ? reader_.ChildCount() : 0; }
  const char* ChildName(int i) { return reader_.GetChildName(i); }
  const char* ChildNamespace(int i) { return reader_.GetChildNamespace(i); }
  const char* ChildPrefix(int i) { return reader_.GetChildPrefix(i); }
  const char* ChildText(int i) { return reader_.GetChildText(i); }
  const char* Element() { return HasElement() ? Document().GetQualifiedName() : ""; }
  const char* Namespace() { return HasElement() ? Document().GetNamespaceUri() : ""; }
  const char* Parent() { return HasElement() ? Document().GetParentName() : ""; }
  const char* Prefix() { return HasElement() ? Document().GetPrefix() : ""; }
  const char* Text() { return HasElement() ? Document().GetText() : ""; }
  const char* Path() const { return reader_.parser.CurrentPath(); }
  // The element with its tags as it stood in the response; "" when the
  // source text was not kept.
  const char* SubTree() {
    const char* text = HasElement() ? reader_.GetSubTree() : nullptr;
    return text != nullptr ? text : "";
  }
  // Moves the current element; the reader's code and text on failure (an
  // empty path moves nothing).
  int SetPath(const char* path, ComponentBase& engine) {
    if (path == nullptr || *path == 0) return kOk;
    const int rc = reader_.SetXPath(path);
    if (rc != kOk) engine.SetLastErrorText(reader_.lastErrorText.Data());
    return rc;
  }
  bool HasPath(const char* path) { return reader_.parser.XPathExists(path) != 0; }
  bool TryPath(const char* path) { return reader_.parser.TryMoveToXPath(path) != 0; }
  // The value of the current element's attribute name ("" when it has none).
  int Attribute(const char* name, const char*& value, ComponentBase& engine) {
    const int rc = reader_.GetAttribute(name, value);
    if (rc != kOk) engine.SetLastErrorText(reader_.lastErrorText.Data());
    return rc;
  }
  // The reader's index checks, whose texts an index error reports.
  int CheckAttributeIndex(int i) { return reader_.CheckAttributeIndex(i); }
  int CheckNamespaceIndex(int i) { return reader_.CheckNamespaceIndex(i); }
  int CheckChildIndex(int i) { return reader_.CheckChildIndex(i); }
  const char* ErrorText() const { return reader_.lastErrorText.Data(); }

 private:
  XmlCompactDom& Document() { return reader_.parser.Document(); }
  bool HasElement() { return Document().IsKind(Document().Current(), 'E'); }

  XmlDomReader& reader_;
};

}  // namespace velquor

// XmlDomCursor: a remembered document position; each operation puts it into
// the document and runs the document's own operation.
#include <cstring>
#include <new>

#include "xml/xml_compact_dom.h"

namespace velquor {

// Loads the cursor's place into the shared document, so even these const methods move the
// document's current position for whoever else uses it. It fails only without a document; offset 0
// with a document still enters.
bool XmlDomCursor::Enter() const {
  if (document_ == nullptr) return false;
  document_->SetCurrent(offset_);
  document_->SetElementStart(elementStart_);
  return true;
}

// Counterpart of Enter: reads back where the last move left the document. It dereferences
// document_ unchecked, so callers run it after a successful Enter.
void XmlDomCursor::Capture(XmlDomCursor* result) const {
  result->document_ = document_;
  result->offset_ = document_->Current();
  result->elementStart_ = document_->ElementStart();
}

char XmlDomCursor::GetKind() const {
  if (IsEmpty()) return 'D';
  // Reads the kind straight from the record, so the document's current position stays where it
  // was.
  return document_->KindAt(offset_);
}

const char* XmlDomCursor::GetLocalName() const { return Enter() ? document_->GetLocalName() : ""; }
const char* XmlDomCursor::GetQualifiedName() const { return Enter() ? document_->GetQualifiedName() : ""; }
const char* XmlDomCursor::GetNamespaceUri() const { return Enter() ? document_->GetNamespaceUri() : ""; }
const char* XmlDomCursor::GetText() const { return Enter() ? document_->GetText() : ""; }

uint32_t XmlDomCursor::GetAttributeCount() const {
  return IsEmpty() || !Enter() ? 0 : document_->GetAttributeCount();
}

uint32_t XmlDomCursor::GetChildCount() const { return IsEmpty() || !Enter() ? 0 : document_->GetChildCount(); }

const char* XmlDomCursor::GetAttributeName(uint32_t i) const {
  return Enter() ? document_->GetAttributeName(offset_, i) : "";
}

const char* XmlDomCursor::GetAttributeValue(uint32_t i) const {
  return Enter() ? document_->GetAttributeValue(i) : "";
}

const char* XmlDomCursor::FindAttribute(const char* name) const {
  if (!Enter() || name == nullptr) return "";
  const uint32_t count = document_->GetAttributeCount();
  for (uint32_t i = 0; i < count; ++i) {
    // The match is exact, case included. A missing attribute and one with an empty value both give
    // "".
    if (std::strcmp(document_->GetAttributeName(offset_, i), name) == 0) return document_->GetAttributeValue(i);
  }
  return "";
}

int XmlDomCursor::FirstChild(XmlDomCursor* result, bool elementsOnly) const {
  if (!Enter()) {
    *result = XmlDomCursor();
    return kOk;
  }
  // MoveToChild counts from 1. A move that ends at offset 0 counts as having no child, and that is
  // reported as kOk with an empty cursor, so callers test the result and not the code.
  if (document_->MoveToChild(1, elementsOnly) != kOk || document_->Current() == 0) {
    *result = XmlDomCursor();
    return kOk;
  }
  Capture(result);
  return kOk;
}

int XmlDomCursor::ChildAt(uint32_t i, XmlDomCursor* result) const {
  if (!Enter()) return 207;
  // Turns the zero-based i into the document's count from 1: i = 0 asks for child 1. On failure
  // the result keeps its old value, unlike in FirstChild.
  const int rc = document_->MoveToChild(i + 1, true);
  if (rc == kOk) Capture(result);
  return rc;
}

int XmlDomCursor::NextSibling(XmlDomCursor* result, bool elementsOnly) const {
  if (!Enter() || document_->MoveToNextSibling(elementsOnly) != kOk) {
    *result = XmlDomCursor();
    return kOk;
  }
  Capture(result);
  return kOk;
}

int XmlDomCursor::Parent(XmlDomCursor* result) const {
  if (!Enter()) return 208;
  const int rc = document_->MoveToParent();
  if (rc == kOk) Capture(result);
  return rc;
}

int XmlDomCursor::ChildByName(const char* name, XmlDomCursor* result) const {
  if (!Enter()) return 208;
  const int rc = document_->MoveToChildByName(name, 1, nullptr, nullptr);
  if (rc == kOk) Capture(result);
  return rc;
}

int XmlDomCursor::HasChild(const char* name) const {
  XmlDomCursor child;
  return ChildByName(name, &child) == kOk ? 1 : 0;
}

// Walks down one child name per step. Empty steps are skipped, so "a//b/" visits a, then b, and an
// empty path captures the starting position. If a step fails, its code is returned and the result
// is not written.
int XmlDomCursor::SelectPath(const char* path, XmlDomCursor* result) const {
  if (!Enter()) return 208;
  path = path ? path : "";
  ByteString step;
  const char* p = path;
  while (*p != '\0') {
    const char* slash = std::strchr(p, '/');
    const char* end = slash ? slash : p + std::strlen(p);
    if (end > p) {
      // The step is copied because the path has a slash, not a NUL, after the name.
      if (step.Assign(p, static_cast<int>(end - p)) != kOk) return kOutOfMemory;
      const int rc = document_->MoveToChildByName(step.Data(), 1, nullptr, nullptr);
      if (rc != kOk) return rc;
    }
    p = slash ? slash + 1 : end;
  }
  Capture(result);
  return kOk;
}

int XmlDomCursor::FindChildren(const char* name, LazyPointerArray<XmlDomCursor>* list) const {
  if (!Enter() || name == nullptr) return kOk;
  for (uint32_t n = 1; document_->MoveToChild(n, true) == kOk && document_->Current() != 0; ++n) {
    if (std::strcmp(document_->GetQualifiedName(), name) == 0) {
      XmlDomCursor found;
      Capture(&found);
      const int rc = list->AppendCopy(found);
      if (rc != kOk) return rc;
    }
    // MoveToChild left the document on child n. Going back to the parent makes the next n count
    // among the same children, not among those of child n.
    Enter();
  }
  return kOk;
}

int XmlDomCursor::SetText(const char* text) const { return Enter() ? document_->SetText(text) : kOk; }

int XmlDomCursor::RemoveChild(const XmlDomCursor& child) const {
  // An empty child cursor must not turn into "remove every child".
  if (child.offset_ == 0) return kArrayIndexOutOfRange;
  return Enter() ? document_->RemoveNode(child.offset_) : kOk;
}

// RemoveNode takes offset 0 as the request to remove all children of the entered position.
int XmlDomCursor::RemoveChildren() const { return Enter() ? document_->RemoveNode(0) : kOk; }

int XmlDomCursor::IsTop() const {
  if (document_ == nullptr) return 0;
  return offset_ == 0 || offset_ == document_->Root() ? 1 : 0;
}

// The copy shares the document and holds just the position. The caller owns it and gets null when
// allocation fails.
XmlDomCursor* XmlDomCursor::Clone() const { return new (std::nothrow) XmlDomCursor(document_, offset_, elementStart_); }

}  // namespace velquor

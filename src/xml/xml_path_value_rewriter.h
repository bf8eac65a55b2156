// XmlPathValueRewriter: writes the child elements of a reader's current
// element with one value changed, the text or one attribute of the element
// that a short slash path names ("title", "link[2]", "content@type",
// "author/name"); missing elements are created at the end. Unchanged
// children are copied as they stood in the input, so the reader must keep
// its input text. Values and rewritten attribute values are escaped.
#pragma once

#include <cstdint>

#include "foundation/core/error_holder.h"
#include "foundation/frame/component_base.h"
#include "foundation/strings/inline_string.h"
#include "xml/xml_dom_reader.h"
#include "xml/xml_text_escape.h"

namespace velquor {

constexpr int kXmlRewriteIndex = 555;

class XmlPathValueRewriter {
 public:
  // Appends to out the children of the reader's current element with value
  // placed at path (split in place: a writable copy). The reader's position
  // is the same afterwards. 0, 555, 214 for a child whose input text is not
  // kept, navigation codes, or 200.
  int WriteWithValueAtPath(XmlDomReader& reader, ByteString& out, char* path, const char* value);
  int WriteElementWithValue(XmlDomReader& reader, ByteString& out, const char* name, char* remainingPath,
                            const char* attributeName, const char* value);
  int WriteElementWithAttribute(XmlDomReader& reader, ByteString& out, const char* name, const char* attributeName,
                                const char* value);
  // New elements for path (steps, "@" attribute on the last) holding value.
  int BuildPath(ByteString& out, const char* path, const char* value);
  // Stores text as the owner's last-error text; returns code.
  int SetError(int code, const char* text);

  int32_t useLocalNames = 0;
  // Where SetError puts its text: the reader's errors or an owning engine's
  // (a ComponentBase); null drops the text.
  ErrorHolder* errorTarget = nullptr;

 private:
  int WalkChildren(XmlDomReader& reader, ByteString& out, char* path, const char* value);
  int AppendAttributes(XmlDomReader& reader, ByteString& out, const char* replaceName, const char* replaceValue,
                       bool* replaced);
};

}  // namespace velquor

// XmppStanzaReader: the document of one received stanza, parsed from the
// text the stream parser cut, with the questions the handlers ask of it:
// the root's name and namespace, the element test on the current element
// and the text of an error reply.
#pragma once

#include "foundation/core/error_holder.h"
#include "foundation/strings/inline_string.h"
#include "xml/xml_dom_reader.h"

namespace velquor {

constexpr int kXmppErrorReply = 600;
constexpr int kXmppInvalidXml = 603;

class XmppStanzaReader : public XmlDomReader {
 public:
  XmppStanzaReader();

  // Parses text and selects the root. 0, or 603 with "XML data is
  // invalid: " and the parser's text.
  int Load(const ByteString& text);
  // The current element's qualified name, prefix and namespace URI; the
  // root's namespace falls back to the second namespace declaration in
  // scope when it has none of its own (a stanza cut from its stream).
  const char* Name();
  const char* Prefix();
  const char* NamespaceUri();
  const char* RootNamespace();
  // The current element's attribute, "" when absent.
  const char* Attribute(const char* name);
  // The current element has local name `name` (exact) and, when both are
  // non-empty, namespace `uri` (exact).
  bool IsCurrentElement(const char* name, const char* uri);
  // Selects path; 603 with "XML data is invalid: " and the reader's text.
  int Select(const char* path);
  // The text of an error reply into errors: 600, or 603 when the stanza has
  // no "error" child.
  int ParseStanzaError(ErrorHolder& errors);
};

}  // namespace velquor

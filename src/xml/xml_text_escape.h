// The escaping that every XML writer of the library shares: what a reader
// would take for markup, or would normalise away, goes out as a reference, so
// that the reader gets the bytes that were written.
#pragma once

#include "foundation/strings/inline_string.h"

namespace velquor {

// The replacement of byte c in XML character data (inAttribute: in an
// attribute value), or null for a byte written as it is: the five markup
// characters as entity references, CR as "&#13;" (a reader takes CR LF and a
// lone CR for LF), and in an attribute value TAB and LF as "&#9;" and
// "&#10;" (attribute-value normalisation makes spaces of them).
constexpr const char* XmlEscapeFor(unsigned char c, bool inAttribute) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return "&apos;";
    case '\r': return "&#13;";
    case '\t': return inAttribute ? "&#9;" : nullptr;
    case '\n': return inAttribute ? "&#10;" : nullptr;
    default: return nullptr;
  }
}

// Appends text as XML character data, escaped as XmlEscapeFor says; null
// appends nothing. 0 or 200.
int AppendXmlMarkupEscaped(ByteString& out, const char* text);
// The same for an attribute value.
int AppendXmlAttributeEscaped(ByteString& out, const char* text);

}  // namespace velquor

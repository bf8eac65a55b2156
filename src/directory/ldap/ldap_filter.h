// Search filters: the string form of RFC 4515 turned into the BER Filter of
// RFC 4511 and appended to a DerBuffer. Free functions without state; they
// read the text through (pointer, length) views and never write to it.
#pragma once

#include <cstdint>

#include "foundation/der/der_buffer.h"

namespace velquor {

constexpr int kLdapFilterError = 335;  // "Error in search filter."

// Appends the encoded filter; 0, 335 on a syntax error or the buffer's code
// (200). The text is one filter as RFC 4515 writes it, or one item without
// its parentheses ("cn=a"), as OpenLDAP's ldapsearch takes it: whitespace
// only after an opening parenthesis and between and after the filters of
// "&" and "|"; nothing before or after the filter; "!" with exactly one
// filter; an attribute description (RFC 4512) before every operator; no
// unescaped '(' or NUL in a value, '*' only in the value of '=' and never
// two in a row. Filters nest at most kLdapFilterMaxDepth deep.
int EncodeLdapFilter(DerBuffer& out, const char* text, int length);
inline int EncodeLdapFilter(DerBuffer& out, const ByteString& text) {
  return EncodeLdapFilter(out, text.Data(), text.Length());
}
constexpr int kLdapFilterMaxDepth = 128;
// One attr<op>value item without parentheses; 0, 335 or the buffer's code.
int EncodeLdapFilterItem(DerBuffer& out, const char* text, int length);
// A substrings item from the decoded value and its pattern (same length; '*'
// in the pattern marks a wildcard); 0 or the buffer's code.
int EncodeLdapSubstrings(DerBuffer& out, const char* attribute, int attributeLength, const ByteString& value,
                         const ByteString& pattern);

// The extensibleMatch item [9]: left is the text before '=' ending in ':'
// (lower-cased and cut in place). 0, the buffer's code, or -1 when left does
// not end with ':'.
int EncodeExtensibleMatch(DerBuffer& out, ByteString& left, const ByteString& value);

}  // namespace velquor

namespace velquor {

// Appends text escaped as an attribute value of a DN (RFC 4514): the
// characters " + , ; < > \ after a backslash, a leading space or '#' and a
// trailing space likewise. 0 or 200.
int AppendLdapDnValue(ByteString& out, const char* text);
// Appends text escaped as a filter's assertion value (RFC 4515): '*', '(',
// ')', '\' and NUL as \2a, \28, \29, \5c and \00. 0 or 200.
int AppendLdapAssertionValue(ByteString& out, const char* text, int length);
inline int AppendLdapAssertionValue(ByteString& out, const ByteString& text) {
  return AppendLdapAssertionValue(out, text.Data(), text.Length());
}

}  // namespace velquor

// Content lines of vCard (RFC 6350) and iCalendar (RFC 5545) text, shared by
// the CardDAV and CalDAV engines: the writer of one line (values escaped by
// their kind, parameter texts kept on their line, lines folded at 75
// octets), the reader's unescaping of TEXT values, the conversion of the
// whole text into an XML form (one element per content line, parameters as
// attributes, BEGIN and END as nesting) that the engines read by path, and
// DavXmlPath, the path reads of that form and of DAV answers.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"
#include "web/dav/dav_name_value_map.h"
#include "xml/xml_dom_reader.h"

namespace velquor {

// How a value is written.
enum class ContentValue : int {
  // A TEXT value: backslash, comma, semicolon and line breaks escaped.
  kText = 0,
  // A structured or list value (N, ADR, ORG, CATEGORIES...), a URI, a date
  // or any other value the host gives in its escaped form: only line breaks
  // are escaped (as \n), so no value can start a line of its own.
  kRaw = 1,
};

// The longest physical line in octets, CR LF not counted.
constexpr int kContentLineOctets = 75;

// Appends name, ";" and params when params is not empty, ":", the value
// written as kind says, and CR LF, folded at 75 octets (never inside a UTF-8
// sequence). Nothing when the value is null or empty. Line breaks in the
// name are dropped and in params written as ^n (RFC 6868). 0 or 200.
int AppendContentLine(ByteString& out, const char* name, const char* params, const char* value, ContentValue kind);

// Appends name, ";" and params when params is not empty, and ":" with no
// value: a property read without one (X-EMPTY:), kept. 0 or 200.
int AppendValuelessLine(ByteString& out, const char* name, const char* params);

// A parameter-carrying text: either the bare value or ";" params ":" value.
// Appends the line of name with that text (its value written raw); nothing
// for an empty text. 0 or 200.
int AppendParameterCarryingLine(ByteString& out, const char* name, const char* text);

// Appends the TEXT value with its escapes resolved: \n and \N a line feed,
// \\ \, \; the byte itself; any other backslash is kept. 0 or 200.
int AppendUnescapedText(ByteString& out, const char* text);

// Appends the attributes of the reader's current element as a parameter
// text: name=value pairs joined by ";". A value in quoted form ("a" or
// "a","b") stays as it is; otherwise a double quote in it is written ^'
// (RFC 6868) and a value with ";" or ":" (and "," with quoteComma, where
// the texts are kept in comma-separated lists) is put in double quotes, so
// the text reads back as the same parameters. A parameter named skip (any
// case; null: none) is left out. 0 or 200.
int AppendParameterPairs(ByteString& out, XmlDomReader& reader, bool quoteComma, const char* skip = nullptr);

// The parameters of the reader's current element, when it has any, as
// AppendParameterPairs writes them (commas quoted), into params as key's
// value. 0 or 200.
int KeepParameters(CaseInsensitiveNameValueMap& params, XmlDomReader& reader, const char* key,
                   const char* skip = nullptr);

// The options of the XML conversion that differ between vCard and
// iCalendar.
struct ContentXmlOptions {
  // A parameter without "=" (TEL;HOME:...): written as TYPE="HOME" when
  // set, left out otherwise.
  bool bareParameterIsType = true;
};

// Appends the XML form of the content-line text: the text is unfolded (CR LF
// or LF followed by one blank or tab removed), its RFC 2047 encoded words
// decoded, and every line written as <NAME attr="value">value</NAME>, BEGIN
// and END lines (case-sensitive names) as the start and end tag of their
// value. A value is all that stands after the colon, its blanks at either
// end included. Blank lines are skipped, and so is a component with nothing
// in it below the top (its END right after its BEGIN), which would read as a
// property without a value. Bytes from 0x80 are kept (the form is
// UTF-8); other control bytes but tab are dropped. A line whose name (or a
// parameter whose name) is not an XML name is left out; a parameter given
// twice becomes one attribute with the values joined by ",". 0 or 200.
int ContentTextToXml(const char* text, int length, ByteString& out, const ContentXmlOptions& options);

// Whether a property name is BEGIN or END (any case): a line of that name
// opens or closes a component, so one read as a property is not written back.
bool IsStructureName(const char* name);

// Appends the iCalendar element at the DOM offset element as the content
// lines it was read from: a property (an element without child elements)
// as its line with its parameters (AppendParameterPairs, commas quoted) and
// its value raw, also without a value (AppendValuelessLine); a component as
// BEGIN, its children in order and END. A property named BEGIN or END, and
// a component whose children give nothing, give nothing. The document's
// current element is left anywhere inside. 0 or 200.
int AppendElementLines(ByteString& out, XmlDomReader& reader, uint32_t element);

// Path reads of a DOM-building XmlDomReader. A path that does not resolve
// reads as "".
class DavXmlPath {
 public:
  // The text of the element at path; "" when the path does not resolve.
  static const char* GetText(XmlDomReader& reader, const char* path);
  // The pattern formatted with index + 1 and index (printf, in that order),
  // then GetText.
  static const char* GetText(XmlDomReader& reader, const char* pattern, int index);
  // GetText of base + suffix; an empty base stands for "/" and the root
  // element's name. Null when the root cannot be selected.
  static const char* GetPathText(XmlDomReader& reader, const char* base, const char* suffix);
  // Whether path resolves (the current element is then the one found).
  static bool Select(XmlDomReader& reader, const char* path);
  // The number of child elements of the element at path; 0 when it does not
  // resolve.
  static int ChildElementCount(XmlDomReader& reader, const char* path);
  // Parses text into reader as a DOM with the original text kept; the
  // reader's code (its text in lastErrorText) or 0.
  static int Load(XmlDomReader& reader, const char* text, int length);
};

}  // namespace velquor

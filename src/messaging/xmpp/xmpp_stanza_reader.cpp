// The document of one received XMPP stanza.
#include "messaging/xmpp/xmpp_stanza_reader.h"

#include <cstring>

namespace velquor {
namespace {

// 603 into errors with "XML data is invalid: " and the reader's text.
int Invalid(const XmlDomReader& reader, ErrorHolder& errors) {
  // The message is built in full before SetError runs, because reader and errors can be one
  // object: Load and Select pass *this for both.
  ByteString message("XML data is invalid: ");
  message.AppendString(reader.lastErrorText);
  return errors.SetError(kXmppInvalidXml, message.Data());
}

}  // namespace

XmppStanzaReader::XmppStanzaReader() {
  parser.handler = this;
  parser.buildDom = 1;
  // A stanza cut from its stream keeps the stream prefix in its name.
  parser.includeUnknownPrefixes = 1;
  // The declaration of a prefix such as "stream" sits on the stream header, which a cut stanza no
  // longer has, so a prefix without a declaration must not fail the parse.
  parser.prefixFlags |= XmlParser::kIgnoreBadElementPrefixes | XmlParser::kIgnoreBadAttributePrefixes;
}

int XmppStanzaReader::Load(const ByteString& text) {
  parser.Clear();
  int rc = InputBytes(text.Data(), static_cast<uint32_t>(text.Length()));
  if (rc == kOk) rc = Finish(1);
  // Name, Attribute and the other queries work on the current element, so the root is selected
  // before Load returns.
  if (rc == kOk) rc = SetXPath("/");
  return rc == kOk ? kOk : Invalid(*this, *this);
}

int XmppStanzaReader::Select(const char* path) {
  return SetXPath(path) == kOk ? kOk : Invalid(*this, *this);
}

const char* XmppStanzaReader::Name() { return parser.Document().GetQualifiedName(); }
const char* XmppStanzaReader::Prefix() { return parser.Document().GetPrefix(); }
const char* XmppStanzaReader::NamespaceUri() { return parser.Document().GetNamespaceUri(); }

const char* XmppStanzaReader::RootNamespace() {
  const char* uri = NamespaceUri();
  // GetNamespaceUri counts from 0, so index 1 is the second declaration and exists only when
  // NamespaceCount is at least 2.
  if (*uri == '\0' && NamespaceCount() >= 2) {
    const char* second = GetNamespaceUri(1);
    if (second != nullptr) return second;
  }
  return uri;
}

const char* XmppStanzaReader::Attribute(const char* name) {
  const char* value = FindAttribute(name);
  return value != nullptr ? value : "";
}

bool XmppStanzaReader::IsCurrentElement(const char* name, const char* uri) {
  XmlCompactDom& document = parser.Document();
  if (std::strcmp(document.GetLocalName(), name) != 0) return false;
  const char* own = document.GetNamespaceUri();
  // An element without a namespace matches whatever uri is asked for. A caller that must have the
  // namespace compares NamespaceUri() too, as the IQ handler does.
  return uri == nullptr || *uri == '\0' || *own == '\0' || std::strcmp(own, uri) == 0;
}

int XmppStanzaReader::ParseStanzaError(ErrorHolder& errors) {
  ByteString text("XMPP protocol error");
  // Handlers may have moved the selection, so the path starts again from the root. The reader is
  // left on "error" or its "text" child afterwards.
  if (SetXPath("/") != kOk || SetXPath("error") != kOk) return Invalid(*this, errors);
  const char* code = Attribute("code");
  if (*code != '\0') {
    text.AppendChar('(');
    text.AppendText(code);
    text.AppendChar(')');
  }
  // The condition is named only when it is the sole child. With code 404, type cancel and the
  // single child item-not-found, the result is "XMPP protocol error(404)(item-not-found)"; a
  // "text" child next to it makes the count 2 and leaves the name out.
  if (std::strcmp(Attribute("type"), "cancel") == 0 && ChildCount() == 1) {
    text.AppendChar('(');
    text.AppendText(GetChildName(0));
    text.AppendChar(')');
  }
  if (SetXPath("text") == kOk) {
    const char* message = parser.Document().GetText();
    text.AppendText(*message != '\0' ? ": " : ".");
    text.AppendText(message);
  }
  return errors.SetError(kXmppErrorReply, text.Data());
}

}  // namespace velquor

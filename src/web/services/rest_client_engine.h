// RestClientEngine: the engine of the REST component. An HTTP client whose
// Get, Post and Put read the response body by its Content-Type into a
// document: XML through its XML reader, JSON through its JSON parser. Either
// reader raises the document events through the engine while it parses; the
// navigation accessors (the Nav* members) then walk the document the last
// response built. An error path (XErrorPath) lets a response carrying an
// error element fail the request with that element's text.
#pragma once

#include <cstdint>

#include "foundation/frame/component_event.h"
#include "foundation/json/json_parser.h"
#include "foundation/strings/inline_string.h"
#include "http/engine/http_client_engine.h"
#include "http/engine/http_component_events.h"
#include "velquor/web/rest.h"
#include "web/services/xml_document_navigation.h"
#include "xml/xml_dom_reader.h"
#include "xml/xml_event_forwarder.h"

namespace velquor {

// The component's events, numbered in the order of their names.
struct RestEvents {
  using Text = event_arg::Text;
  using Int = event_arg::Int;
  static constexpr Event<Text> kCharacters{VELQUOR_EVENT(REST, CHARACTERS, "Characters")};
  static constexpr Event<Text> kComment{VELQUOR_EVENT(REST, COMMENT, "Comment")};
  VELQUOR_HTTP_COMMON_EVENT(REST, CONNECTED, Connected);
  VELQUOR_HTTP_COMMON_EVENT(REST, CONNECTIONSTATUS, ConnectionStatus);
  VELQUOR_HTTP_COMMON_EVENT(REST, DISCONNECTED, Disconnected);
  static constexpr Event<Text, Text, Text, Int> kEndElement{VELQUOR_EVENT(REST, ENDELEMENT, "EndElement")};
  static constexpr Event<Text> kEndPrefixMapping{VELQUOR_EVENT(REST, ENDPREFIXMAPPING, "EndPrefixMapping")};
  VELQUOR_HTTP_COMMON_EVENT(REST, ENDTRANSFER, EndTransfer);
  VELQUOR_HTTP_COMMON_EVENT(REST, ERROR, Error);
  static constexpr Event<Text, event_arg::TextRef> kEvalEntity{VELQUOR_EVENT(REST, EVALENTITY, "EvalEntity")};
  VELQUOR_HTTP_COMMON_EVENT(REST, HEADER, Header);
  static constexpr Event<Text> kIgnorableWhitespace{VELQUOR_EVENT(REST, IGNORABLEWHITESPACE, "IgnorableWhitespace")};
  VELQUOR_HTTP_COMMON_EVENT(REST, LOG, Log);
  static constexpr Event<Text> kMeta{VELQUOR_EVENT(REST, META, "Meta")};
  static constexpr Event<Text> kPI{VELQUOR_EVENT(REST, PI, "PI")};
  VELQUOR_HTTP_COMMON_EVENT(REST, REDIRECT, Redirect);
  VELQUOR_HTTP_COMMON_EVENT(REST, SETCOOKIE, SetCookie);
  static constexpr Event<Text, Text> kSpecialSection{VELQUOR_EVENT(REST, SPECIALSECTION, "SpecialSection")};
  VELQUOR_HTTP_COMMON_EVENT(REST, SSLSERVERAUTHENTICATION, SSLServerAuthentication);
  VELQUOR_HTTP_COMMON_EVENT(REST, SSLSTATUS, SSLStatus);
  static constexpr Event<Text, Text, Text, Int> kStartElement{VELQUOR_EVENT(REST, STARTELEMENT, "StartElement")};
  static constexpr Event<Text, Text> kStartPrefixMapping{
      VELQUOR_EVENT(REST, STARTPREFIXMAPPING, "StartPrefixMapping")};
  VELQUOR_HTTP_COMMON_EVENT(REST, STARTTRANSFER, StartTransfer);
  VELQUOR_HTTP_COMMON_EVENT(REST, STATUS, Status);
  VELQUOR_HTTP_COMMON_EVENT(REST, TRANSFER, Transfer);
  static constexpr EventInfo kAll[] = {
      kCharacters.Info(),  kComment.Info(),        kConnected.Info(),    kConnectionStatus.Info(),
      kDisconnected.Info(), kEndElement.Info(),    kEndPrefixMapping.Info(), kEndTransfer.Info(),
      kError.Info(),       kEvalEntity.Info(),     kHeader.Info(),       kIgnorableWhitespace.Info(),
      kLog.Info(),         kMeta.Info(),           kPI.Info(),           kRedirect.Info(),
      kSetCookie.Info(),   kSpecialSection.Info(), kSSLServerAuthentication.Info(), kSSLStatus.Info(),
      kStartElement.Info(), kStartPrefixMapping.Info(), kStartTransfer.Info(), kStatus.Info(),
      kTransfer.Info()};
};

class RestClientEngine;

// The XML reader of the engine: its parse callbacks raise the engine's
// document events.
using RestXmlHandler = XmlEventForwarder<RestClientEngine>;

// The JSON parser of the engine: its element and text events raise the
// engine's document events (a JSON element with its name alone).
class RestJsonHandler final : public JsonParser {
 public:
  void Attach(RestClientEngine* owner) {
    engine = owner;
    wantEvents = true;
  }
  int FireCharacters(const char* text) override;
  int FireEndElement(const char* element) override;
  int FireError(int code, const char* description) override;
  int FireIgnorableWhitespace(const char* text) override;
  int FireStartElement(const char* element) override;

  RestClientEngine* engine = nullptr;
};

// Error codes of the REST level.
constexpr int kRestBadValue = VELQUOR_REST_ERR_BAD_VALUE;

class RestClientEngine : public HttpEventRaisers<HttpClientEngine, RestEvents> {
 public:
  // The document kinds.
  enum : int32_t { kJsonDocument = 0, kXmlDocument = 1 };

  RestClientEngine();
  RestClientEngine(const RestClientEngine&) = delete;
  RestClientEngine& operator=(const RestClientEngine&) = delete;

  // The HTTP level's reset, the readers attached, then ResetComponent.
  // false when a lower level fails.
  bool Reset();
  // The component's Reset: Timeout 60 s, no limit on kept data, no error
  // path, the last response and the document dropped, ContentType
  // "text/xml", StringProcessingOptions 0. The URL, credentials, headers,
  // proxy, firewall, cookies and certificates stay. 0.
  int ResetComponent() override;
  // "From", "CacheContent", "AttachedFile", "StringProcessingOptions"; other
  // names go on to the HTTP level.
  int Config(ConfigSetting* setting, const char*& result) override;

  // Get (action 1), Post (2) and Put (5): the request, then its body read
  // into a document by its Content-Type and the error path applied. The
  // HTTP result wins over the document's; -1 with the error element's text
  // when XErrorPath finds one. From an event of a running one (its request
  // or the reading of its answer): 143, before anything changes.
  int SendRequest(const char* url, int32_t action);
  int SetXErrorPath(const char* text) { return XErrorPath.Assign(text != nullptr ? text : "") == kOk ? 0 : 200; }

  // The document events, raised by the readers while they parse.
  int FireCharacters(const char* text) { return RestEvents::kCharacters.Fire(*this, text); }
  int FireComment(const char* text) { return RestEvents::kComment.Fire(*this, text); }
  int FireEndElement(const char* namespaceUri, const char* element, const char* qualifiedName, int isEmpty) {
    return RestEvents::kEndElement.Fire(*this, namespaceUri, element, qualifiedName, isEmpty);
  }
  int FireEndPrefixMapping(const char* prefix) { return RestEvents::kEndPrefixMapping.Fire(*this, prefix); }
  int FireEvalEntity(const char* entity, ByteString& value);
  int FireIgnorableWhitespace(const char* text) { return RestEvents::kIgnorableWhitespace.Fire(*this, text); }
  int FireMeta(const char* text) { return RestEvents::kMeta.Fire(*this, text); }
  int FirePI(const char* text) { return RestEvents::kPI.Fire(*this, text); }
  int FireSpecialSection(const char* section, const char* text) {
    return RestEvents::kSpecialSection.Fire(*this, section, text);
  }
  int FireStartElement(const char* namespaceUri, const char* element, const char* qualifiedName, int isEmpty) {
    return RestEvents::kStartElement.Fire(*this, namespaceUri, element, qualifiedName, isEmpty);
  }
  int FireStartPrefixMapping(const char* prefix, const char* uri) {
    return RestEvents::kStartPrefixMapping.Fire(*this, prefix, uri);
  }

  // ---- Navigation of the current document (XML or JSON) ---------------------------
  bool IsXml() const { return documentKind == kXmlDocument; }
  int NavAttributeCount() { return IsXml() ? xmlNav.AttributeCount() : 0; }
  const char* NavAttributeName(int i) { return IsXml() ? xmlNav.AttributeName(i) : ""; }
  const char* NavAttributeNamespace(int i) { return IsXml() ? xmlNav.AttributeNamespace(i) : ""; }
  const char* NavAttributePrefix(int i) { return IsXml() ? xmlNav.AttributePrefix(i) : ""; }
  const char* NavAttributeValue(int i) { return IsXml() ? xmlNav.AttributeValue(i) : ""; }
  int NavNamespaceCount() { return IsXml() ? xmlNav.NamespaceCount() : 0; }
  const char* NavNamespacePrefix(int i) { return IsXml() ? xmlNav.NamespacePrefix(i) : ""; }
  const char* NavNamespaceUri(int i) { return IsXml() ? xmlNav.NamespaceUri(i) : ""; }
  int NavChildCount();
  const char* NavChildName(int i) { return IsXml() ? xmlNav.ChildName(i) : Shown(JsonTree().ChildNameView(i)); }
  const char* NavChildNamespace(int i) { return IsXml() ? xmlNav.ChildNamespace(i) : ""; }
  const char* NavChildPrefix(int i) { return IsXml() ? xmlNav.ChildPrefix(i) : ""; }
  const char* NavChildText(int i) { return IsXml() ? xmlNav.ChildText(i) : Shown(JsonTree().ChildValueView(i)); }
  const char* NavElement();
  const char* NavNamespace() { return IsXml() ? xmlNav.Namespace() : ""; }
  const char* NavParent();
  const char* NavPath() { return IsXml() ? xmlNav.Path() : JsonTree().XPathText().Data(); }
  int SetNavPath(const char* path);
  const char* NavPrefix() { return IsXml() ? xmlNav.Prefix() : ""; }
  const char* NavText() { return IsXml() ? xmlNav.Text() : JsonTree().GetCurrentValueText(); }
  const char* NavSubTree() { return IsXml() ? xmlNav.SubTree() : JsonTree().GetCurrentJson(); }
  bool NavHasPath(const char* path) { return IsXml() ? xmlNav.HasPath(path) : JsonTree().PathExists(path) != 0; }
  bool NavTryPath(const char* path) { return IsXml() ? xmlNav.TryPath(path) : JsonTree().TrySetXPath(path) != 0; }
  // The named attribute of the current element; "" and 0 on a JSON document.
  int NavAttribute(const char* name, const char*& value);
  // The readers' index checks of the current document, their texts left as
  // the engine's last error text: 0 or the reader's code.
  int CheckNamespaceIndex(int i);
  int CheckAttributeIndex(int i);
  int CheckChildIndex(int i);

  // BuildDOM and Validate as the component exposes them.
  bool GetBuildDom() const { return IsXml() ? xml.parser.buildDom != 0 : json.BuildDOM != 0; }
  void SetBuildDom(bool on);
  void SetValidate(bool on);

  RestXmlHandler xml;
  int32_t documentKind = kXmlDocument;
  RestJsonHandler json;
  ByteString XErrorPath;
  int32_t StringProcessingOptions = 0;
  XmlDocumentNavigation xmlNav{xml};

 private:
  // Steps 6 to 9 of a request: the body into the document, the error path.
  int ReadXmlBody(int result);
  int ReadJsonBody(int result);
  int ApplyErrorPath(int result);
  // The readers' per-parse state: the XML parser's handler and charset mode.
  void AttachXmlReader();
  // A reader's failure: r when the exchange failed, else its code and text.
  int DocumentFailure(int result, int code, const char* text);
  // The JSON tree reads its texts in TransferredData's bytes: it is dropped
  // first when TransferredData no longer holds the bytes it was read from
  // (a new response, a reset of it), so that no text is read from bytes
  // that went; never while the parse that builds it runs (a host reading
  // the document from one of its events), which reads in those bytes.
  RestJsonHandler& JsonTree();
  void DropJsonTree();
  // A text of the tree as it lies, NUL-terminated in navText_.
  const char* Shown(const JsonTextView& text);
  // SendRequest's request and the reading of its answer.
  int RequestAndRead(const char* url, int32_t action);
  const char* jsonBody_ = nullptr;  // the bytes the tree was read from, in place
  int jsonBodyLength_ = 0;
  bool readingJson_ = false;  // ReadJsonBody's parse runs (its events may call in)
  bool requestRunning_ = false;  // SendRequest runs: its request, then the reading of the answer
  ByteString navText_;
};

}  // namespace velquor

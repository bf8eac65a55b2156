// SoapClientEngine: the engine of the SOAP component. An HTTP client that
// describes one SOAP 1.1 remote procedure call (the method element with its
// namespace, the SOAPAction value, ordered parameters, extra envelope
// namespaces, an optional header block, an encoding style), builds the
// request envelope into the request body (PostData), posts it with one
// "SOAPAction" header line, takes the response body back into the same
// buffer and evaluates it: a SOAP fault, or the children of the
// method-response element as the new parameters. The response document
// stays in the engine's XML reader for the navigation members.
#pragma once

#include <cstdint>

#include "foundation/containers/lazy_pointer_array.h"
#include "foundation/frame/component_event.h"
#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"
#include "http/engine/http_client_engine.h"
#include "http/engine/http_component_events.h"
#include "velquor/web/soap.h"
#include "web/services/xml_document_navigation.h"
#include "xml/xml_dom_reader.h"

namespace velquor {

// The component's events, numbered in the order of their names. Transfer
// reports the response body only, without its bytes.
struct SoapEvents {
  VELQUOR_HTTP_COMMON_EVENT(SOAP, CONNECTED, Connected);
  VELQUOR_HTTP_COMMON_EVENT(SOAP, CONNECTIONSTATUS, ConnectionStatus);
  VELQUOR_HTTP_COMMON_EVENT(SOAP, DISCONNECTED, Disconnected);
  VELQUOR_HTTP_COMMON_EVENT(SOAP, ENDTRANSFER, EndTransfer);
  VELQUOR_HTTP_COMMON_EVENT(SOAP, ERROR, Error);
  VELQUOR_HTTP_COMMON_EVENT(SOAP, HEADER, Header);
  VELQUOR_HTTP_COMMON_EVENT(SOAP, LOG, Log);
  VELQUOR_HTTP_COMMON_EVENT(SOAP, REDIRECT, Redirect);
  VELQUOR_HTTP_COMMON_EVENT(SOAP, SETCOOKIE, SetCookie);
  VELQUOR_HTTP_COMMON_EVENT(SOAP, SSLSERVERAUTHENTICATION, SSLServerAuthentication);
  VELQUOR_HTTP_COMMON_EVENT(SOAP, SSLSTATUS, SSLStatus);
  VELQUOR_HTTP_COMMON_EVENT(SOAP, STARTTRANSFER, StartTransfer);
  VELQUOR_HTTP_COMMON_EVENT(SOAP, STATUS, Status);
  static constexpr Event<event_arg::Int, event_arg::Int64Ref, event_arg::Int> kTransfer{
      VELQUOR_EVENT(SOAP, TRANSFER, "Transfer")};
  static constexpr EventInfo kAll[] = {
      kConnected.Info(),   kConnectionStatus.Info(), kDisconnected.Info(), kEndTransfer.Info(),
      kError.Info(),       kHeader.Info(),           kLog.Info(),          kRedirect.Info(),
      kSetCookie.Info(),   kSSLServerAuthentication.Info(), kSSLStatus.Info(), kStartTransfer.Info(),
      kStatus.Info(),      kTransfer.Info()};
};

// The parameter values: owned text cells, created when a text is first
// stored at their index; a missing cell reads as "".
class StringArray {
 public:
  int Count() const { return cells_.Count(); }
  const char* Get(int i) const {
    const ByteString* cell = cells_.Peek(i);
    return cell != nullptr ? cell->CStr() : "";
  }
  // 0 or 200.
  int Append(const char* text);
  // Shrinking frees the cells from n on; growing adds indexes without cells.
  int SetCount(int n) { return cells_.Resize(n); }
  // 432 outside 0 .. Count() - 1; 0 or 200.
  int SetItem(int i, const char* text);
  void Clear() { cells_.Resize(0); }

 private:
  LazyPointerArray<ByteString> cells_;
};

// Result codes of the SOAP level.
constexpr int kSoapInvalidParamIndex = 169;
constexpr int kSoapInvalidNamespaceIndex = 170;
constexpr int kSoapNoMethod = VELQUOR_SOAP_ERR_NO_METHOD;
constexpr int kSoapNoMethodUri = VELQUOR_SOAP_ERR_NO_METHOD_URI;
constexpr int kSoapFault = VELQUOR_SOAP_ERR_FAULT;
constexpr int kSoapNoParameter = VELQUOR_SOAP_ERR_NO_PARAMETER;
constexpr int kSoapNoAttribute = VELQUOR_SOAP_ERR_NO_ATTRIBUTE;

// The two namespaces of SOAP 1.1.
inline constexpr char kSoapEnvelopeNamespace[] = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr char kSoapEncodingNamespace[] = "http://schemas.xmlsoap.org/soap/encoding/";
inline constexpr char kSoapContentType[] = "text/xml; charset=UTF-8";

class SoapClientEngine : public HttpEventRaisers<HttpClientEngine, SoapEvents> {
 public:
  // Actions of PerformAction.
  enum : int32_t { kSoapInterrupt = 0, kSoapSend = 1, kSoapReset = 2, kSoapBuild = 3, kSoapSendPacket = 4, kSoapEval = 5 };

  SoapClientEngine();
  SoapClientEngine(const SoapClientEngine&) = delete;
  SoapClientEngine& operator=(const SoapClientEngine&) = delete;

  // The HTTP level's reset, then the SOAP defaults; false when a lower
  // level fails.
  bool Reset();
  // 0 interrupts, 1 builds and sends, 2 resets, 3 builds into the request
  // body, 4 sends the request body as it is, 5 evaluates it; others 0.
  int PerformAction(int32_t action);
  // The URL given to the HTTP level again (its error ends it), then action 1.
  int SendRequest();
  // The envelope into out (RequestCopy gets a copy); 171, 172 or 200.
  int BuildPacket(ByteString& out);

  // The call description.
  int SetActionURI(const char* text);
  int SetMethod(const char* text);
  int SetMethodURI(const char* text);
  int SetSOAPEncoding(const char* text) { return Stored(SOAPEncoding.Assign(Safe(text))); }
  int SetSOAPHeader(const char* text) { return Stored(SOAPHeader.Assign(Safe(text))); }
  int SetSOAPPacket(const char* text) { return Stored(PostData.Assign(Safe(text))); }
  int SetParamCount(int n);
  int SetNamespaceCount(int n);
  int AddParam(const char* name, const char* value);
  int AddNamespace(const char* prefix, const char* uri);
  int ParamCount() const { return ParamNames.Count(); }
  int NamespaceCount() const { return NamespaceURIs.Count(); }
  // 0, or 169 / 170 with their texts (the last error cleared first).
  int CheckParamIndex(int i);
  int CheckNamespaceIndex(int i);
  // "" after a failed index check.
  const char* GetParamName(int i) { return CheckParamIndex(i) == kOk ? ParamNames.GetItem(i) : ""; }
  const char* GetParamAttrs(int i) { return CheckParamIndex(i) == kOk ? ParamAttrs.GetItem(i) : ""; }
  const char* GetParamValue(int i) { return CheckParamIndex(i) == kOk ? ParamValues.Get(i) : ""; }
  const char* GetNamespacePrefix(int i) { return CheckNamespaceIndex(i) == kOk ? NamespacePrefixes.GetItem(i) : ""; }
  const char* GetNamespaceURI(int i) { return CheckNamespaceIndex(i) == kOk ? NamespaceURIs.GetItem(i) : ""; }
  int SetParamName(int i, const char* text);
  int SetParamAttrs(int i, const char* text);
  int SetParamValue(int i, const char* text);
  int SetNamespacePrefix(int i, const char* text);
  int SetNamespaceURI(int i, const char* text);

  // ---- Overrides of the HTTP level ------------------------------------------------
  int Interrupt() override { return PerformAction(kSoapInterrupt); }
  int Config(ConfigSetting* setting, const char*& result) override;
  int ResetComponent() override { return PerformAction(kSoapReset); }
  // The SOAPAction line, ended by exactly one CR LF; 202 when the action
  // text holds a line break or NUL inside it.
  int AppendRequestHeaders(ByteString& headers) override;
  // Only the response body (direction 1) is reported.
  int OnStartTransfer(int32_t direction) override { return direction == 1 ? FireStartTransfer(1) : 0; }
  int OnEndTransfer(int32_t direction) override { return direction == 1 ? FireEndTransfer(1) : 0; }
  int FireTransfer(int32_t direction, int64_t bytes, int32_t percent, const char* text, int32_t length) override;

  // ---- The response (soap_response.cpp) --------------------------------------------
  // Parses the request body: 0, 173 for a fault, or the parser's code.
  int EvalPacket();
  const char* GetFaultCode() { return FaultField("/Envelope/Body/Fault/faultcode"); }
  const char* GetFaultString() { return FaultField("/Envelope/Body/Fault/faultstring"); }
  const char* GetFaultActor() { return FaultField("/Envelope/Body/Fault/faultactor"); }
  // ParamValue(0) without an error; "" with no parameter.
  const char* GetReturnValue() { return ParamCount() > 0 ? ParamValues.Get(0) : ""; }
  // The value of the first parameter named name (ASCII case ignored): 0 or 174.
  int FindParamValue(const char* name, const char*& result);
  // The value of the current element's attribute of local name name: 0 or 107.
  int FindAttribute(const char* name, const char*& result);
  const char* GetXText();
  int BuildElementMarkup(ByteString& out);
  // The XSubTree and XContents settings; "" without a kept source text.
  const char* GetSubTree();
  const char* GetContents();
  int SetXPath(const char* path);
  int CheckAttrIndex(int i);
  int CheckChildIndex(int i);

  // Appends text escaped as XML character data ("&", "<", ">" and CR; the
  // double quote too with escapeQuotes). 0 or 200.
  static int AppendEscapedXml(const char* text, ByteString& out, bool escapeQuotes);
  // Appends attribute text (name="value" pairs) with the values alone
  // escaped (markup, TAB, LF and CR; the other quote stays): the names, "=",
  // the quotes and the space between stay. 0 or 200.
  static int AppendEscapedAttributeValues(const char* text, ByteString& out);

  // ---- The navigation rows of the shared XML block ----------------------------------
  int NavAttributeCount() { return nav.AttributeCount(); }
  const char* NavAttributeName(int i) { return Checked(reader.GetAttributeName(i)); }
  const char* NavAttributeNamespace(int i) { return Checked(reader.GetAttributeNamespace(i)); }
  const char* NavAttributePrefix(int i) { return Checked(reader.GetAttributePrefix(i)); }
  const char* NavAttributeValue(int i) { return Checked(reader.GetAttributeValue(i)); }
  int NavChildCount() { return nav.ChildCount(); }
  const char* NavChildName(int i) { return Checked(reader.GetChildName(i)); }
  const char* NavChildNamespace(int i) { return Checked(reader.GetChildNamespace(i)); }
  const char* NavChildPrefix(int i) { return Checked(reader.GetChildPrefix(i)); }
  const char* NavChildText(int i) { return Checked(reader.GetChildText(i)); }
  const char* NavElement() { return nav.Element(); }
  const char* NavNamespace() { return nav.Namespace(); }
  const char* NavParent() { return nav.Parent(); }
  const char* NavPath() const { return XPathText.CStr(); }
  int SetNavPath(const char* path) { return SetXPath(path); }
  const char* NavPrefix() { return nav.Prefix(); }
  bool NavHasPath(const char* path) { return nav.HasPath(path); }
  bool NavTryPath(const char* path) { return nav.TryPath(path); }

  // ---- Fields -----------------------------------------------------------------------
  uint8_t ValueFormat = 1;
  InlineString<20> MethodNamespacePrefix;
  ByteString ActionURI;
  ByteString Method;
  ByteString MethodURI;
  ByteString MethodAttributes;
  ByteString SOAPEncoding;
  ByteString SOAPHeader;
  ByteString EncodingStyleNamespacePrefix;
  PackedStringList NamespaceURIs;
  PackedStringList NamespacePrefixes;
  ByteString XPathText;
  PackedStringList ParamNames;
  PackedStringList ParamAttrs;
  StringArray ParamValues;
  ByteString RequestCopy;
  ByteString XTextBuffer;
  XmlDomReader reader;
  XmlDocumentNavigation nav{reader};
  ByteString SoapActionLine;
  int32_t ParseResponse = 1;

 private:
  static const char* Safe(const char* text) { return text != nullptr ? text : ""; }
  static int Stored(int code) { return code == kOk ? kOk : kOutOfMemory; }
  static const char* Checked(const char* text) { return text != nullptr ? text : ""; }
  // Steps 2 to 6 of the send actions; evaluate: a 200 response is evaluated
  // (unless ParseResponse is 0).
  int Post(bool evaluate);
  // The parser's options and the empty namespace list of a reset.
  void ResetNamespaces();
  const char* FaultField(const char* path);
  // The last error text from the reader when none was set on the way.
  int EvaluationFailed(int code);
};

}  // namespace velquor

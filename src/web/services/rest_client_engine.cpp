#include "web/services/rest_client_engine.h"

#include <cstring>

#include "foundation/frame/config_setting.h"
#include "web/services/utf8_documents.h"

namespace velquor {

namespace {

// Whether value holds word, ASCII case ignored ("TEXT/XML; charset=utf-8"
// holds "xml").
bool ContainsNoCase(const char* value, const char* word) {
  const size_t n = std::strlen(word);
  for (const char* p = value; *p != 0; ++p) {
    size_t i = 0;
    while (i < n && p[i] != 0 && (p[i] | 0x20) == word[i]) ++i;
    if (i == n) return true;
  }
  return false;
}

}  // namespace

// ---- The readers' forwarding --------------------------------------------------------

int RestJsonHandler::FireCharacters(const char* text) { return engine != nullptr ? engine->FireCharacters(text) : 0; }
int RestJsonHandler::FireEndElement(const char* element) {
  return engine != nullptr ? engine->FireEndElement("", element, "", 0) : 0;
}
int RestJsonHandler::FireError(int code, const char* description) {
  return engine != nullptr ? engine->FireError(code, description) : 0;
}
int RestJsonHandler::FireIgnorableWhitespace(const char* text) {
  return engine != nullptr ? engine->FireIgnorableWhitespace(text) : 0;
}
int RestJsonHandler::FireStartElement(const char* element) {
  return engine != nullptr ? engine->FireStartElement("", element, "", 0) : 0;
}

int RestClientEngine::FireEvalEntity(const char* entity, ByteString& value) {
  // The host's text is only valid until the next call: copy it before it
  // replaces the value (it may also be the value's own buffer).
  const char* text = value.Data();
  RestEvents::kEvalEntity.Fire(*this, entity, text);
  if (text != value.Data()) {
    ByteString copy;
    copy.Assign(text != nullptr ? text : "");
    value.CopyFrom(copy);
  }
  return kOk;
}

// ---- Reset and settings ---------------------------------------------------------------

RestClientEngine::RestClientEngine() { Reset(); }

void RestClientEngine::AttachXmlReader() {
  xml.parser.handler = &xml;
  xml.parser.doubleByteMode = xml.CharsetMode;
}

bool RestClientEngine::Reset() {
  // The tree goes before the body it reads does.
  DropJsonTree();
  if (!HttpClientEngine::Reset()) return false;
  xml.engine = this;
  AttachXmlReader();
  xml.errorOnEmptyAttr = 0;
  xml.lastErrorCode = 0;
  xml.lastErrorText.Clear();
  json.Attach(this);
  json.ResetParser();
  json.BuildDOM = 0;
  json.SetCacheContent(1);
  return ResetComponent() == kOk;
}

int RestClientEngine::ResetComponent() {
  deadline = 0;
  Timeout = TimeoutInMilliseconds ? 60 : 60000;
  TransferredDataLimit = 0;
  XErrorPath.Clear();
  // The last response goes (its tree first); the request's own fields (URL,
  // body, headers) stay with the host's other settings.
  DropJsonTree();
  TransferredData.Clear();
  TransferredHeaders.Clear();
  StatusLine.Clear();
  ResponseContentType.Clear();
  HeaderList::Clear();
  ContentType.Assign("text/xml");
  documentKind = kXmlDocument;
  StringProcessingOptions = 0;
  AttachXmlReader();
  xml.parser.Clear();
  json.ResetParser();
  return kOk;
}

int RestClientEngine::Config(ConfigSetting* setting, const char*& result) {
  const bool query = setting->isQuery;
  if (setting->NameIs("From")) {
    if (query) return ReturnConfigValue(result, From.CStr());
    return SetFrom(setting->value.CStr()) == kOk ? kOk : kOutOfMemory;
  }
  if (setting->NameIs("CacheContent")) {
    if (query) {
      const bool on = IsXml() ? xml.parser.keepOriginalText != 0 : json.CacheContent != 0;
      return ReturnConfigValue(result, int32_t{on ? 1 : 0});
    }
    const bool on = setting->IsTrue();
    xml.parser.keepOriginalText = on ? 1 : 0;
    json.SetCacheContent(on ? 1 : 0);
    return kOk;
  }
  if (setting->NameIs("AttachedFile")) {
    if (query) return ReturnConfigValue(result, RequestBody.fileName.CStr());
    return SetAttachedFile(setting->value.CStr());
  }
  if (setting->NameIs("StringProcessingOptions")) {
    if (query) return ReturnConfigValue(result, StringProcessingOptions);
    const int32_t value = setting->GetIntValue();
    if (value < 0 || value > 3) return SetError(kRestBadValue, "StringProcessingOptions may be set to 0, 1, 2, or 3.");
    StringProcessingOptions = value;
    return kOk;
  }
  // Emptied from an event of the parse that reads it in place: the parse
  // goes on in the body's bytes, which the tree takes (JsonTree then drops
  // the tree).
  if (readingJson_ && setting->NameIs("ResetTransferredData")) json.TakeBorrowedInput(TransferredData);
  return HttpClientEngine::Config(setting, result);
}

void RestClientEngine::SetBuildDom(bool on) {
  xml.parser.buildDom = on ? 1 : 0;
  xml.parser.keepOriginalText = on ? 1 : 0;
  if (on) xml.parser.validate = 1;
  json.BuildDOM = on ? 1 : 0;
}

void RestClientEngine::SetValidate(bool on) {
  xml.parser.validate = on ? 1 : 0;
  if (!on) {
    xml.parser.buildDom = 0;
    xml.parser.keepOriginalText = 0;
  }
}

// ---- The request ----------------------------------------------------------------------

int RestClientEngine::DocumentFailure(int result, int code, const char* text) {
  if (result != kOk) return result;
  SetLastErrorText(text);
  return code;
}

int RestClientEngine::SendRequest(const char* url, int32_t action) {
  if (Busy != 0) return RefuseAsBusy();
  return RunUnlessBusy(requestRunning_, [&] { return RequestAndRead(url, action); });
}

int RestClientEngine::RequestAndRead(const char* url, int32_t action) {
  AttachXmlReader();
  // The previous document goes before anything is sent: a failed request
  // leaves none behind.
  xml.parser.Clear();
  DropJsonTree();
  if (int rc = SetUrl(url, 0)) return rc;
  const int result = PerformAction(action);
  // A body cut at TransferredDataLimit is no document: it is kept as it
  // came, unread.
  if (result == kHttpBodyTooLarge) return result;
  // The type decides how the body is read; the comparison ignores case
  // ("Application/JSON" is JSON), and a type naming both is XML.
  const char* type = ResponseContentType.CStr();
  if (*type == 0) {
    FireCharacters(TransferredData.CStr());
    return result;
  }
  if (ContainsNoCase(type, "xml")) return ReadXmlBody(result);
  if (ContainsNoCase(type, "json")) return ReadJsonBody(result);
  FireCharacters(TransferredData.CStr());
  return result;
}

int RestClientEngine::ReadXmlBody(int result) {
  documentKind = kXmlDocument;
  // The parser decodes entity references into the text for options 2 and 3.
  xml.parser.stringProcessingOptions = StringProcessingOptions >= 2 ? 1 : 0;
  if (!IsWellFormedUtf8(TransferredData.Data(), TransferredData.Length()) &&
      !XmlNamesOtherEncoding(TransferredData.Data(), TransferredData.Length())) {
    return DocumentFailure(result, kMalformedUtf8, kMalformedUtf8Text);
  }
  int rc = xml.InputBytes(TransferredData.Data(), static_cast<uint32_t>(TransferredData.Length()));
  if (rc == kOk) rc = xml.Finish(1);
  if (rc != kOk) return DocumentFailure(result, rc, xml.lastErrorText.CStr());
  return ApplyErrorPath(result);
}

int RestClientEngine::ReadJsonBody(int result) {
  documentKind = kJsonDocument;
  json.StringProcessingOptions = StringProcessingOptions;
  if (!IsWellFormedUtf8(TransferredData.Data(), TransferredData.Length())) {
    return DocumentFailure(result, kMalformedUtf8, kMalformedUtf8Text);
  }
  // Read where it was received: the tree keeps no copy of the body.
  const bool inPlace = !TransferredData.IsInline();
  jsonBody_ = inPlace ? TransferredData.Data() : nullptr;
  jsonBodyLength_ = TransferredData.Length();
  readingJson_ = true;
  int rc = json.ParseChunk(TransferredData.Data(), TransferredData.Length(), inPlace);
  if (rc == kOk) rc = json.FinishParse();
  readingJson_ = false;
  if (rc != kOk) return DocumentFailure(result, rc, json.lastErrorText.CStr());
  return ApplyErrorPath(result);
}

int RestClientEngine::ApplyErrorPath(int result) {
  const char* path = XErrorPath.CStr();
  if (*path == 0 || !NavHasPath(path)) return result;
  const int moved = IsXml() ? xml.SetXPath(path) : json.SetXPath(path);
  if (moved != kOk) {
    return DocumentFailure(result, moved, IsXml() ? xml.lastErrorText.CStr() : json.lastErrorText.CStr());
  }
  if (result != kOk) return result;
  SetLastErrorText(NavText());
  return kFailed;
}

// ---- Navigation -------------------------------------------------------------------------

RestJsonHandler& RestClientEngine::JsonTree() {
  if (!readingJson_ && jsonBody_ != nullptr &&
      (TransferredData.Data() != jsonBody_ || TransferredData.Length() != jsonBodyLength_)) {
    DropJsonTree();
  }
  return json;
}

void RestClientEngine::DropJsonTree() {
  json.ResetParser();
  jsonBody_ = nullptr;
}

const char* RestClientEngine::Shown(const JsonTextView& text) {
  return navText_.Assign(text.data, text.length) == kOk ? navText_.Data() : "";
}

int RestClientEngine::NavChildCount() {
  if (IsXml()) return xmlNav.ChildCount();
  const JsonNode* node = JsonTree().Current();
  return node != nullptr ? node->ChildCount() : 0;
}

const char* RestClientEngine::NavElement() {
  if (IsXml()) return xmlNav.Element();
  return Shown(JsonTree().NameView(json.Current()));
}

const char* RestClientEngine::NavParent() {
  if (IsXml()) return xmlNav.Parent();
  const JsonNode* node = JsonTree().Current();
  return Shown(json.NameView(node != nullptr ? node->Parent() : nullptr));
}

int RestClientEngine::SetNavPath(const char* path) {
  if (IsXml()) return xmlNav.SetPath(path, *this);
  const int rc = JsonTree().SetXPath(path);
  if (rc != kOk) SetLastErrorText(json.lastErrorText.CStr());
  return rc;
}

int RestClientEngine::NavAttribute(const char* name, const char*& value) {
  value = "";
  return IsXml() ? xmlNav.Attribute(name, value, *this) : kOk;
}

int RestClientEngine::CheckNamespaceIndex(int i) {
  const int rc = IsXml() ? xmlNav.CheckNamespaceIndex(i) : XmlDomReader::kNoElements;
  if (rc != kOk) SetLastErrorText(IsXml() ? xmlNav.ErrorText() : "No elements available.");
  return rc;
}

int RestClientEngine::CheckAttributeIndex(int i) {
  const int rc = IsXml() ? xmlNav.CheckAttributeIndex(i) : XmlDomReader::kNoElements;
  if (rc != kOk) SetLastErrorText(IsXml() ? xmlNav.ErrorText() : "No elements available.");
  return rc;
}

int RestClientEngine::CheckChildIndex(int i) {
  const int rc = IsXml() ? xmlNav.CheckChildIndex(i) : JsonTree().CheckChildIndex(i);
  if (rc != kOk) SetLastErrorText(IsXml() ? xmlNav.ErrorText() : json.lastErrorText.CStr());
  return rc;
}

}  // namespace velquor

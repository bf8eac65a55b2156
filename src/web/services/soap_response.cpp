// The SOAP engine's response side: the evaluation of the request body as a
// response (a fault, or the children of the method-response element as the
// parameters), the fault fields, the parameter and attribute lookups and the
// XML views of the response document.
#include <cstring>

#include "foundation/strings/text_utils.h"
#include "web/services/utf8_documents.h"
#include "web/services/soap_client_engine.h"

namespace velquor {

// Parses the text in PostData and turns it into a fault code or into the three parameter lists,
// then answers lookups on the parsed document. The reader's parser holds that document together
// with one current position, which the fault fields, the attribute lookup and the XML getters
// share. Moving it for one of them changes what the others return. Failure texts of the reader and
// parser are copied into the engine's lastErrorText.
int SoapClientEngine::EvaluationFailed(int code) {
  // Fills the text only if none is set yet; EvalPacket clears it first, so an older text cannot
  // hide the new one.
  if (lastErrorText.Length() == 0) {
    const char* text = reader.parser.ErrorText();
    SetLastErrorText(text != nullptr && *text != 0 ? text : reader.lastErrorText.CStr());
  }
  return code;
}

// The lists are cleared only once a child of Body is found. After a parse failure, a fault or an
// empty Body they keep their former content, and an empty Body still gives kOk.
int SoapClientEngine::EvalPacket() {
  ClearLastError();
  reader.parser.Clear();
  reader.lastErrorCode = 0;
  reader.lastErrorText.Clear();
  reader.CodePage = CodePage;
  reader.parser.codePage = CodePage;
  // The text up to its first NUL, kept whole while CacheContent is on.
  const char* text = PostData.CStr();
  const int length = static_cast<int>(std::strlen(text));
  // Malformed bytes are accepted when the document names another encoding, such as ISO-8859-1 with
  // a byte E9.
  if (!IsWellFormedUtf8(text, length) && !XmlNamesOtherEncoding(text, length)) {
    return SetError(kMalformedUtf8, kMalformedUtf8Text);
  }
  int rc = reader.Input(text);
  if (rc == kOk) rc = reader.Finish(1);
  if (rc != kOk) return EvaluationFailed(rc);
  XmlParser& parser = reader.parser;
  // Fault is looked for first because it is itself a child of Body: the search for the first child
  // below would match it and read its parts as parameters.
  rc = parser.SetXPath("/Envelope/Body/Fault", 1);
  if (rc == kOk) return SetError(kSoapFault, "SOAP Fault. See the FaultCode or FaultString property for details.");
  if (rc != XmlParser::kNoSuchChild) return EvaluationFailed(rc);
  // Finding no fault is the normal case, so the parser's error from that search is wiped.
  parser.SetError(0, "");
  if (parser.TryMoveToXPath("/Envelope/Body/[1]") == 0) return kOk;
  ParamNames.Clear();
  ParamAttrs.Clear();
  ParamValues.Clear();
  XmlCompactDom& document = parser.Document();
  // Counted before the loop moves the position into the children.
  const int n = reader.ChildCount();
  // The children in document order, each reached from the one before.
  for (int k = 1; k <= n; ++k) {
    if ((k == 1 ? document.MoveToChild(1, true) : document.MoveToNextSibling(true)) != kOk) break;
    ByteString attrs;
    const uint32_t count = parser.GetAttributeCount();
    for (uint32_t i = 0; i < count; ++i) {
      const char* name = parser.GetAttributeName(i);
      const char* value = parser.GetAttributeValue(i);
      // Attributes a and b with values 1 and 2 become a="1" b="2".
      if ((i > 0 && attrs.AppendChar(' ') != kOk) || attrs.AppendText(Checked(name)) != kOk ||
          attrs.AppendText("=\"") != kOk || attrs.AppendText(Checked(value)) != kOk || attrs.AppendChar('"') != kOk) {
        return SetError(kOutOfMemory, "Out of memory.");
      }
    }
    if (ParamNames.AppendText(document.GetQualifiedName()) != kOk || ParamAttrs.AppendText(attrs.CStr()) != kOk ||
        ParamValues.Append(document.GetText()) != kOk) {
      // A failed append can leave the lists uneven: with 3 names and 2 values the count is cut to
      // 2.
      SetParamCount(ParamValues.Count() < ParamNames.Count() ? ParamValues.Count() : ParamNames.Count());
      return SetError(kOutOfMemory, "Out of memory.");
    }
  }
  return kOk;
}

// Moves the current position to the path. An unavailable document yields an empty text without an
// error.
const char* SoapClientEngine::FaultField(const char* path) {
  ClearLastError();
  const int rc = reader.parser.SetXPath(path, 1);
  if (rc == kOk) return reader.parser.Document().GetText();
  if (rc != XmlParser::kDomUnavailable) {
    lastErrorCode = rc;
    SetLastErrorText(reader.parser.ErrorText());
  }
  return "";
}

// Ignores case and returns the first match among duplicates. EvalPacket stores qualified names, so
// a prefix is part of the name.
int SoapClientEngine::FindParamValue(const char* name, const char*& result) {
  result = "";
  for (int i = 0; i < ParamCount(); ++i) {
    if (CompareNoCase(ParamNames.GetItem(i), Safe(name)) == 0) {
      result = ParamValues.Get(i);
      return kOk;
    }
  }
  return SetError(kSoapNoParameter, "Parameter does not exist.");
}

int SoapClientEngine::FindAttribute(const char* name, const char*& result) {
  result = "";
  XmlCompactDom& document = reader.parser.Document();
  const char* value = document.IsKind(document.Current(), 'E') ? reader.FindAttribute(name) : nullptr;
  if (value == nullptr) return SetError(kSoapNoAttribute, "Attribute does not exist.");
  result = value;
  return kOk;
}

// Element a with text x gives <a>x</a>, with empty text <a/>.
int SoapClientEngine::BuildElementMarkup(ByteString& out) {
  const char* text = nav.Text();
  const char* name = nav.Element();
  int rc = out.AppendChar('<');
  if (rc == kOk) rc = out.AppendText(name);
  if (*text == 0) return rc == kOk && out.AppendText("/>") == kOk ? kOk : kOutOfMemory;
  if (rc == kOk) rc = out.AppendChar('>');
  if (rc == kOk) rc = out.AppendText(text);
  if (rc == kOk) rc = out.AppendText("</");
  if (rc == kOk) rc = out.AppendText(name);
  if (rc == kOk) rc = out.AppendChar('>');
  return rc == kOk ? kOk : kOutOfMemory;
}

// The result lies in XTextBuffer and is overwritten by the next call.
const char* SoapClientEngine::GetXText() {
  XTextBuffer.Clear();
  int rc = kOk;
  switch (ValueFormat) {
    case 0: rc = AppendEscapedXml(nav.Text(), XTextBuffer, false); break;
    case 1: rc = XTextBuffer.AppendText(nav.Text()); break;
    case 2:
      // No element, no markup.
      if (*nav.Element() != 0) rc = BuildElementMarkup(XTextBuffer);
      break;
    default: break;
  }
  if (rc != kOk) XTextBuffer.Clear();
  return XTextBuffer.CStr();
}

const char* SoapClientEngine::GetSubTree() { return nav.SubTree(); }

const char* SoapClientEngine::GetContents() {
  XmlCompactDom& document = reader.parser.Document();
  const char* text = document.IsKind(document.Current(), 'E') ? reader.GetContents() : nullptr;
  return text != nullptr ? text : "";
}

// The path is stored before it is tried, so XPathText also keeps a path that failed.
int SoapClientEngine::SetXPath(const char* path) {
  if (XPathText.Assign(Safe(path)) != kOk) return kOutOfMemory;
  if (*Safe(path) == 0) return kOk;
  const int rc = reader.SetXPath(path);
  if (rc != kOk) SetLastErrorText(reader.lastErrorText.CStr());
  return rc;
}

int SoapClientEngine::CheckAttrIndex(int i) {
  const int rc = reader.CheckAttributeIndex(i);
  if (rc != kOk) SetLastErrorText(reader.lastErrorText.CStr());
  return rc;
}

int SoapClientEngine::CheckChildIndex(int i) {
  const int rc = reader.CheckChildIndex(i);
  if (rc != kOk) SetLastErrorText(reader.lastErrorText.CStr());
  return rc;
}

}  // namespace velquor

/*
 * Keeps a call description in public fields and turns it into an envelope, an HTTP post and an
 * evaluated response. The setters fill parallel lists for parameters and namespaces, and
 * BuildPacket reads them together by index. PostData carries both directions: it holds the
 * envelope until Post sends it, then the response body that EvalPacket reads. SoapActionLine is
 * derived from ActionURI, which SetMethod and SetMethodURI rewrite, and AppendRequestHeaders adds
 * it to the request headers. Failed growth of a parameter or namespace list is rolled back to the
 * old count, so that indexes keep matching.
 */
#include "web/services/soap_client_engine.h"

#include <cstring>

#include "foundation/frame/config_setting.h"
#include "xml/xml_text_escape.h"
#include "xml/xml_writer.h"

namespace velquor {

// ---- StringArray -------------------------------------------------------------------------

int StringArray::Append(const char* text) {
  // The cell exists before its text does, so a failed Assign has to drop it again; otherwise
  // Count() would include a value that was never stored.
  ByteString* cell = cells_.AppendNew();
  if (cell == nullptr) return kOutOfMemory;
  if (cell->Assign(text != nullptr ? text : "") != kOk) {
    cells_.Resize(cells_.Count() - 1);
    return kOutOfMemory;
  }
  return kOk;
}

int StringArray::SetItem(int i, const char* text) {
  if (i < 0 || i >= cells_.Count()) return kArrayIndexOutOfRange;
  // At supplies the cell for an index that SetCount added without one, which is why a null here
  // means memory ran out and not a bad index.
  ByteString* cell = cells_.At(i);
  if (cell == nullptr) return kOutOfMemory;
  return cell->Assign(text != nullptr ? text : "") == kOk ? kOk : kOutOfMemory;
}

// ---- Reset -------------------------------------------------------------------------------

SoapClientEngine::SoapClientEngine() { Reset(); }

// Entry 0 of both lists is the envelope's own namespace: BuildPacket takes the prefix of Envelope,
// Header and Body from it and starts the extra declarations at entry 1. Whatever clears the lists
// must put this entry back first.
void SoapClientEngine::ResetNamespaces() {
  NamespaceURIs.Clear();
  NamespacePrefixes.Clear();
  NamespacePrefixes.AppendText("SOAP-ENV");
  NamespaceURIs.AppendText(kSoapEnvelopeNamespace);
}

bool SoapClientEngine::Reset() {
  // The lower level goes first so that the values below are the last ones written to fields it
  // owns, such as TransferredDataLimit. When it fails, none of the SOAP defaults are applied.
  if (!HttpClientEngine::Reset()) return false;
  ValueFormat = 1;
  ResetNamespaces();
  SOAPEncoding.Assign(kSoapEncodingNamespace);
  EncodingStyleNamespacePrefix.Assign("encodingStyle");
  SetParamCount(0);
  MethodNamespacePrefix.Assign("m");
  ParseResponse = 1;
  TransferredDataLimit = 0;
  // The response parser: the source text kept, end checks, a document tree.
  reader.parser.handler = &reader;
  reader.parser.keepOriginalText = 1;
  reader.parser.validate = 1;
  reader.parser.buildDom = 1;
  // Character data as written (XML 1.0 section 2.10): a value's leading
  // and trailing blanks are its own.
  reader.parser.preserveWhitespace = 1;
  reader.errorOnEmptyAttr = 0;
  // This is the action that an empty MethodURI and an empty Method give: nothing, "#", nothing.
  ActionURI.Assign("#");
  SoapActionLine.Assign("SOAPAction: #");
  return true;
}

// ---- The call description ----------------------------------------------------------------

int SoapClientEngine::SetActionURI(const char* text) {
  // The line is complete in a local before either field changes, so running out of memory while
  // building it leaves the old action in place.
  ByteString line;
  if (line.Assign("SOAPAction: ") != kOk || line.AppendText(Safe(text)) != kOk) return kOutOfMemory;
  if (ActionURI.Assign(Safe(text)) != kOk) return kOutOfMemory;
  return Stored(SoapActionLine.CopyFrom(line));
}

// The action is always rebuilt as MethodURI, "#", Method: with MethodURI "urn:calc" and text "Add"
// it becomes "urn:calc#Add". An ActionURI set earlier is overwritten, so a host that wants its own
// must set it after the method and its URI. Method is stored last and keeps its old value when the
// action can't be set.
int SoapClientEngine::SetMethod(const char* text) {
  ByteString copy, action;
  if (copy.Assign(Safe(text)) != kOk) return kOutOfMemory;
  if (action.CopyFrom(MethodURI) != kOk || action.AppendChar('#') != kOk || action.AppendString(copy) != kOk) {
    return kOutOfMemory;
  }
  if (int rc = SetActionURI(action.CStr()); rc != kOk) return rc;
  return Stored(Method.CopyFrom(copy));
}

// Mirrors SetMethod with the new URI and the stored Method, so the two may be called in either
// order and end with the same action.
int SoapClientEngine::SetMethodURI(const char* text) {
  ByteString copy, action;
  if (copy.Assign(Safe(text)) != kOk) return kOutOfMemory;
  if (action.CopyFrom(copy) != kOk || action.AppendChar('#') != kOk || action.AppendString(Method) != kOk) {
    return kOutOfMemory;
  }
  if (int rc = SetActionURI(action.CStr()); rc != kOk) return rc;
  return Stored(MethodURI.CopyFrom(copy));
}

// A negative count is ignored and reported as success. Growing adds entries with empty names,
// which BuildPacket skips until they are named.
int SoapClientEngine::SetParamCount(int n) {
  if (n < 0) return kOk;
  if (ParamNames.Resize(n) != kOk || ParamValues.SetCount(n) != kOk || ParamAttrs.Resize(n) != kOk) {
    return kOutOfMemory;
  }
  return kOk;
}

int SoapClientEngine::SetNamespaceCount(int n) {
  if (n < 0) return kOk;
  return NamespaceURIs.Resize(n) == kOk && NamespacePrefixes.Resize(n) == kOk ? kOk : kOutOfMemory;
}

int SoapClientEngine::AddParam(const char* name, const char* value) {
  // All three lists grow together or not at all.
  const int count = ParamNames.Count();
  if (ParamNames.AppendText(Safe(name)) == kOk && ParamAttrs.AppendText("") == kOk &&
      ParamValues.Append(Safe(value)) == kOk) {
    return kOk;
  }
  // Any of the lists may already have grown by one when a later append fails; cutting all three to
  // the count taken at the start makes them equal again.
  SetParamCount(count);
  return kOutOfMemory;
}

int SoapClientEngine::AddNamespace(const char* prefix, const char* uri) {
  const int count = NamespaceURIs.Count();
  if (NamespacePrefixes.AppendText(Safe(prefix)) == kOk && NamespaceURIs.AppendText(Safe(uri)) == kOk) return kOk;
  SetNamespaceCount(count);
  return kOutOfMemory;
}

// Clears the last error even when the index is good, so a getter that returns "" can be told apart
// from an empty value by the error left behind. With 2 parameters, indexes 0 and 1 pass and 2
// gives 169.
int SoapClientEngine::CheckParamIndex(int i) {
  ClearLastError();
  if (i >= 0 && i < ParamCount()) return kOk;
  return SetError(kSoapInvalidParamIndex, "Invalid param index (out of range).");
}

int SoapClientEngine::CheckNamespaceIndex(int i) {
  ClearLastError();
  if (i >= 0 && i < NamespaceCount()) return kOk;
  return SetError(kSoapInvalidNamespaceIndex, "Invalid namespace index (out of range).");
}

int SoapClientEngine::SetParamName(int i, const char* text) {
  if (int rc = CheckParamIndex(i); rc != kOk) return rc;
  return ParamNames.SetItemText(i, Safe(text));
}
int SoapClientEngine::SetParamAttrs(int i, const char* text) {
  if (int rc = CheckParamIndex(i); rc != kOk) return rc;
  return ParamAttrs.SetItemText(i, Safe(text));
}
int SoapClientEngine::SetParamValue(int i, const char* text) {
  if (int rc = CheckParamIndex(i); rc != kOk) return rc;
  return ParamValues.SetItem(i, Safe(text));
}
int SoapClientEngine::SetNamespacePrefix(int i, const char* text) {
  if (int rc = CheckNamespaceIndex(i); rc != kOk) return rc;
  return NamespacePrefixes.SetItemText(i, Safe(text));
}
int SoapClientEngine::SetNamespaceURI(int i, const char* text) {
  if (int rc = CheckNamespaceIndex(i); rc != kOk) return rc;
  return NamespaceURIs.SetItemText(i, Safe(text));
}

// ---- The envelope ------------------------------------------------------------------------

int SoapClientEngine::AppendEscapedXml(const char* text, ByteString& out, bool escapeQuotes) {
  // One pass over the input, never over the output, so the ampersands that the escapes bring in
  // aren't escaped again. Text that the caller has already escaped is escaped a second time.
  for (const char* p = Safe(text); *p != 0; ++p) {
    int rc;
    switch (*p) {
      case '&': rc = out.AppendText("&amp;"); break;
      case '<': rc = out.AppendText("&lt;"); break;
      case '>': rc = out.AppendText("&gt;"); break;
      // A double quote can only end an attribute value, so character data may keep it as it is.
      case '"': rc = escapeQuotes ? out.AppendText("&quot;") : out.AppendChar('"'); break;
      // A reader takes a raw CR for a LF.
      case '\r': rc = out.AppendText("&#13;"); break;
      default: rc = out.AppendChar(*p); break;
    }
    if (rc != kOk) return kOutOfMemory;
  }
  return kOk;
}

int SoapClientEngine::AppendEscapedAttributeValues(const char* text, ByteString& out) {
  // Only the character that opened a value closes it. In a='x"y' the single quote opens, the
  // double quote is copied as part of the value, and the second single quote sets this back to 0.
  // A value with no closing quote runs to the end of the text.
  char quote = 0;  // the quote of the value being copied, 0 between values
  for (const char* p = Safe(text); *p != 0; ++p) {
    const char c = *p;
    int rc;
    if (quote == 0) {
      if (c == '"' || c == '\'') quote = c;
      rc = out.AppendChar(c);
    } else if (c == quote) {
      quote = 0;
      rc = out.AppendChar(c);
    } else if (const char* escape = XmlEscapeFor(static_cast<unsigned char>(c), true);
               escape != nullptr && c != '"' && c != '\'') {
      // As an attribute value of the writer: markup, and the whitespace
      // that a reader would normalise.
      rc = out.AppendText(escape);
    } else {
      rc = out.AppendChar(c);
    }
    if (rc != kOk) return kOutOfMemory;
  }
  return kOk;
}

int SoapClientEngine::BuildPacket(ByteString& out) {
  // The checks come before out is cleared, so a missing method, a missing URI or a bad parameter
  // name leaves the caller's buffer untouched. This matters for kSoapBuild, which passes PostData
  // itself.
  if (Method.Length() == 0) return SetError(kSoapNoMethod, "No method name. Please specify a valid Method.");
  if (MethodURI.Length() == 0) return SetError(kSoapNoMethodUri, "No method URI. Please specify a valid MethodURI.");
  // A parameter's name becomes an element's name: one that is no XML name
  // would change the envelope's structure.
  for (int i = 0; i < ParamCount(); ++i) {
    const char* name = ParamNames.GetItem(i);
    if (*name != 0 && !IsXmlName(name)) {
      SetLastErrorText("Invalid parameter name: \"", name, "\".", nullptr);
      return kHttpBadValue;
    }
  }
  // Only an empty ContentType gets the default; one chosen by the host stays.
  if (ContentType.Length() == 0 && ContentType.Assign(kSoapContentType) != kOk) return kOutOfMemory;
  const char* P = NamespacePrefixes.Count() > 0 && NamespacePrefixes.GetItemLength(0) > 0 ? NamespacePrefixes.GetItem(0)
                                                                                           : "SOAP-ENV";
  const char* U0 = NamespaceURIs.GetItem(0);
  const char* M = MethodNamespacePrefix.CStr();
  const bool prefixed = *M != 0;
  // A failed append leaves out partly built and RequestCopy as it was.
  ByteString& b = out;
  b.Clear();
  // After the first failed append every later put does nothing, so the long sequence below needs a
  // single check at its end and out never gets text after a gap.
  bool ok = true;
  auto put = [&](const char* text) {
    if (ok && b.AppendText(text) != kOk) ok = false;
  };
  auto attribute = [&](const char* name, const char* value) {
    put(name);
    put("=\"");
    put(value);
    put("\"");
  };
  put("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
  put("<");
  put(P);
  put(":Envelope xmlns:");
  attribute(P, U0);
  // With the defaults this writes SOAP-ENV:encodingStyle and the encoding namespace; an empty
  // SOAPEncoding leaves the attribute out.
  if (SOAPEncoding.Length() > 0) {
    put(" ");
    put(P);
    put(":");
    attribute(EncodingStyleNamespacePrefix.CStr(), SOAPEncoding.CStr());
  }
  const int prefixes = NamespacePrefixes.Count();
  for (int i = 1; i < NamespaceCount(); ++i) {
    const char* prefix = NamespacePrefixes.GetItem(i);
    const char* uri = NamespaceURIs.GetItem(i);
    // An element may not carry the same attribute twice, so a prefix and URI pair equal to an
    // earlier one, entry 0 included, is declared once.
    bool repeated = false;
    for (int j = 0; j < i && j < prefixes && !repeated; ++j) {
      repeated = std::strcmp(NamespacePrefixes.GetItem(j), prefix) == 0 && std::strcmp(NamespaceURIs.GetItem(j), uri) == 0;
    }
    if (repeated) continue;
    put(" xmlns:");
    attribute(prefix, uri);
  }
  put(">");
  if (SOAPHeader.Length() > 0) {
    put("<");
    put(P);
    put(":Header>");
    // The header block goes in as written, because it is markup and not text.
    put(SOAPHeader.CStr());
    put("</");
    put(P);
    put(":Header>");
  }
  put("<");
  put(P);
  put(":Body><");
  if (prefixed) {
    put(M);
    put(":");
  }
  put(Method.CStr());
  // Prefix "m", method "Add" and URI "urn:calc" give m:Add xmlns:m="urn:calc"; an empty prefix
  // gives Add xmlns="urn:calc", a default namespace that unprefixed parameter elements inherit.
  put(" xmlns");
  if (prefixed) {
    put(":");
    put(M);
  }
  put("=\"");
  put(MethodURI.CStr());
  put("\"");
  if (MethodAttributes.Length() > 0) {
    // The separating blank is added only when the host's text doesn't begin with one.
    if (MethodAttributes.CStr()[0] != ' ') put(" ");
    put(MethodAttributes.CStr());
  }
  put(">");
  for (int i = 0; ok && i < ParamCount(); ++i) {
    const char* name = ParamNames.GetItem(i);
    if (*name == 0) continue;
    put("<");
    put(name);
    const char* attrs = ParamAttrs.GetItem(i);
    if (*attrs != 0) {
      put(" ");
      // Formats 0 and 1 escape the attribute values; the name="value"
      // structure stays as the host wrote it.
      if (ok && ValueFormat <= 1 && AppendEscapedAttributeValues(attrs, b) != kOk) ok = false;
      if (ValueFormat > 1) put(attrs);
    }
    put(">");
    // ValueFormat 0 escapes values and attribute values, 1 escapes attribute values only and takes
    // the value as ready markup, and anything higher writes both as they are.
    if (ok && ValueFormat == 0 && AppendEscapedXml(ParamValues.Get(i), b, false) != kOk) ok = false;
    if (ValueFormat != 0) put(ParamValues.Get(i));
    put("</");
    put(name);
    put(">");
  }
  put("</");
  if (prefixed) {
    put(M);
    put(":");
  }
  put(Method.CStr());
  put("></");
  put(P);
  put(":Body></");
  put(P);
  put(":Envelope>");
  if (!ok) return kOutOfMemory;
  // PostData is overwritten by the response, so this copy is what the RequestPacket setting can
  // still show after a send.
  return Stored(RequestCopy.CopyFrom(b));
}

// ---- Actions -----------------------------------------------------------------------------

int SoapClientEngine::SendRequest() {
  ByteString url;
  // SetUrl gets a pointer into this copy, which stays valid even if the URL field is rewritten
  // during the call.
  if (url.CopyFrom(URL) != kOk) return kOutOfMemory;
  if (int rc = SetUrl(url.CStr(), 0); rc != kOk) return rc;
  return PerformAction(kSoapSend);
}

int SoapClientEngine::PerformAction(int32_t action) {
  switch (action) {
    case kSoapInterrupt: return HttpClientEngine::PerformAction(kHttpInterrupt);
    case kSoapSend: {
      // Built in a local, so PostData keeps its old content when the build fails.
      ByteString envelope;
      if (int rc = BuildPacket(envelope); rc != kOk) return rc;
      if (PostData.CopyFrom(envelope) != kOk) return kOutOfMemory;
      return Post(true);
    }
    case kSoapReset: {
      PostData.Clear();
      // ActionURI itself stays; Post derives the line from it again when it finds the line empty.
      SoapActionLine.Clear();
      OtherHeaders.Clear();
      RequestCopy.Clear();
      reader.parser.Clear();
      SetParamCount(0);
      ResetNamespaces();
      // The HTTP level's request reset empties ContentType too; the call
      // description keeps it.
      ByteString contentType;
      contentType.CopyFrom(ContentType);
      const int rc = HttpClientEngine::PerformAction(kHttpResetRequest);
      ContentType.CopyFrom(contentType);
      deadline = 0;
      Timeout = TimeoutInMilliseconds ? 60 : 60000;
      return rc;
    }
    case kSoapBuild: return BuildPacket(PostData);
    // Sends PostData unchanged and leaves the response there unevaluated on success; the host can
    // run kSoapEval afterwards.
    case kSoapSendPacket: return Post(false);
    case kSoapEval: return EvalPacket();
    default: return kOk;
  }
}

int SoapClientEngine::Post(bool evaluate) {
  if (SoapActionLine.Length() == 0) {
    if (int rc = SetActionURI(ActionURI.CStr()); rc != kOk) return rc;
  }
  const int result = HttpClientEngine::PerformAction(kHttpPost);
  if (result == kOk) {
    // From here on PostData is the response. Sending it again without a new build or packet would
    // post that response.
    if (PostData.CopyFrom(TransferredData) != kOk) return kOutOfMemory;
    return evaluate && ParseResponse != 0 ? EvalPacket() : kOk;
  }
  // SOAP 1.1 delivers faults with an HTTP error status, so an XML body is evaluated here whatever
  // evaluate and ParseResponse say. A fault then returns 173 in place of the HTTP error; a body
  // that evaluates without error still returns the HTTP error, with its status text put back.
  if (result == kHttpProtocolError && std::strstr(ResponseContentType.CStr(), "xml") != nullptr) {
    // The error text of the status stays unless the evaluation fails.
    ByteString statusText;
    statusText.Assign(lastErrorText.CStr());
    if (PostData.CopyFrom(TransferredData) != kOk) return kOutOfMemory;
    const int rc = EvalPacket();
    if (rc != kOk) return rc;
    SetLastErrorText(statusText.CStr());
    return kHttpProtocolError;
  }
  return result;
}

int SoapClientEngine::AppendRequestHeaders(ByteString& headers) {
  ByteString& line = SoapActionLine;
  // The line is edited in the field itself and keeps its CR LF after a request, so the old ending
  // is stripped before a new one is added and repeated requests don't pile up blank lines.
  while (line.Length() >= 2 && std::memcmp(line.Data() + line.Length() - 2, "\r\n", 2) == 0) {
    line.Resize(line.Length() - 2);
  }
  if (line.Length() >= 1 && line.Data()[line.Length() - 1] == '\n') line.Resize(line.Length() - 1);
  // A break inside the action would start another header line.
  if (std::memchr(line.Data(), '\r', line.Length()) != nullptr || std::memchr(line.Data(), '\n', line.Length()) != nullptr ||
      static_cast<int>(std::strlen(line.CStr())) != line.Length()) {
    // The strlen comparison finds a NUL: the C string then ends before the stored length.
    return SetError(kHttpBadValue, "Invalid character in ActionURI: CR, LF and NUL may not be part of a request value.");
  }
  if (line.AppendText("\r\n") != kOk) return kOutOfMemory;
  return Stored(headers.AppendBytes(line.Data(), line.Length()));
}

int SoapClientEngine::FireTransfer(int32_t direction, int64_t bytes, int32_t percent, const char* text, int32_t length) {
  // Returning 0 drops the report for the request body.
  if (direction != 1) return 0;
  return HttpEventRaisers::FireTransfer(1, bytes, percent, text, length);
}

// ---- Settings ----------------------------------------------------------------------------

int SoapClientEngine::Config(ConfigSetting* setting, const char*& result) {
  const bool query = setting->isQuery;
  const char* value = setting->value.CStr();
  // Generic because the fields differ in type: MethodNamespacePrefix is an InlineString, the
  // others are ByteStrings.
  auto text = [&](auto& field) -> int {
    if (query) return ReturnConfigValue(result, field.CStr());
    return Stored(field.Assign(value));
  };
  auto flag = [&](bool on) { return ReturnConfigValue(result, on ? "True" : "False"); };
  if (setting->NameIs("MethodNamespacePrefix")) return text(MethodNamespacePrefix);
  if (setting->NameIs("EncodingStyleNamespacePrefix")) return text(EncodingStyleNamespacePrefix);
  if (setting->NameIs("MethodAttributes")) return text(MethodAttributes);
  // RequestPacket, XSubTree and XContents don't look at query: an attempt to set them just returns
  // the current text.
  if (setting->NameIs("RequestPacket")) return ReturnConfigValue(result, RequestCopy.CStr());
  if (setting->NameIs("ParseResponse")) {
    if (query) return flag(ParseResponse != 0);
    ParseResponse = setting->IsTrue() ? 1 : 0;
    return kOk;
  }
  if (setting->NameIs("XSubTree")) return ReturnConfigValue(result, GetSubTree());
  if (setting->NameIs("XContents")) return ReturnConfigValue(result, GetContents());
  if (setting->NameIs("CacheContent")) {
    if (query) return flag(reader.parser.keepOriginalText != 0);
    reader.parser.keepOriginalText = setting->IsTrue() ? 1 : 0;
    return kOk;
  }
  if (setting->NameIs("PreserveWhitespace")) {
    if (query) return flag(reader.parser.preserveWhitespace != 0);
    reader.parser.preserveWhitespace = setting->IsTrue() ? 1 : 0;
    return kOk;
  }
  const struct {
    const char* name;
    uint64_t bit;
  } kLenience[] = {{"IgnoreBadAttributePrefixes", XmlParser::kIgnoreBadAttributePrefixes},
                   {"IgnoreBadElementPrefixes", XmlParser::kIgnoreBadElementPrefixes}};
  for (const auto& option : kLenience) {
    if (!setting->NameIs(option.name)) continue;
    if (query) return flag((reader.parser.prefixFlags & option.bit) != 0);
    // False clears every lenience, the two without a setting too.
    if (setting->IsTrue()) {
      reader.parser.prefixFlags |= option.bit;
    } else {
      reader.parser.prefixFlags = 0;
    }
    return kOk;
  }
  // Names not matched above belong to the HTTP level, so a setting handled here hides one of the
  // same name there.
  return HttpClientEngine::Config(setting, result);
}

}  // namespace velquor

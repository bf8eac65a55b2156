/*
 * Turns a response body into a parsed document and reads values from it at a current position.
 * LoadXmlResponse prepares the parser afresh, hands it the body and parses; the path helpers then
 * move the position, and the CurrentText family and the X settings of Config read whatever element
 * it stands on. Host settings and operations therefore share one position, and a move by either is
 * seen by the other. The path helpers also share one scratch buffer, which the next helper call
 * overwrites.
 */
#include "web/cloud/cloud_xml_response_client.h"

#include <utility>

#include "foundation/core/result_codes.h"
#include "foundation/strings/text_utils.h"

namespace velquor {

namespace {

// The leading decimal number of a response text; one too long for 64 bits
// (a server's choice) stops at the largest value of its sign.
int64_t ParseSigned(const char* text) {
  // Null, empty text or text without a leading digit gives 0, and reading stops at the first
  // character that is no digit: "12ab" gives 12.
  if (text == nullptr) return 0;
  while (*text == ' ') ++text;
  bool negative = false;
  if (*text == '-' || *text == '+') negative = *text++ == '-';
  uint64_t value = 0;
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  for (; *text >= '0' && *text <= '9'; ++text) {
    const uint64_t digit = static_cast<uint64_t>(*text - '0');
    // The test comes before the multiplication so that nothing wraps. With the positive limit
    // 9223372036854775807 and 922337203685477580 read so far, a digit 7 still fits exactly, while
    // for 8 the bound drops to 922337203685477579 and the value becomes the limit. Further digits
    // keep it there.
    value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
  }
  // Negated while unsigned, because the magnitude 2^63 of the smallest value has no positive
  // int64_t.
  return negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
}

}  // namespace

int CloudXmlResponseClient::PrepareResponseParser() {
  responseXml.ResetComponent();
  XmlParser& parser = responseXml.reader.parser;
  parser.buildDom = 1;
  parser.validate = 1;
  parser.keepOriginalText = 1;
  // Whitespace handling is taken from XMLPreserveWhitespace here, so a change of that setting acts
  // on the next body parsed and not on the document already held.
  const char* settings[] = {"StringProcessingOptions=1",
                            XMLPreserveWhitespace != 0 ? "PreserveWhitespace=true" : "PreserveWhitespace=false",
                            "UseEncoding=ASCII"};
  for (const char* text : settings) {
    const char* answer = nullptr;
    const int rc = responseXml.Configure(text, answer);
    if (rc != 0) return SetError(rc, responseXml.lastErrorText.CStr());
  }
  return 0;
}

int CloudXmlResponseClient::LoadXmlResponse(const ByteString& body) {
  if (const int rc = PrepareResponseParser(); rc != 0) return rc;
  // The parser has been prepared by now, so after an empty body the helpers don't find the
  // document of an earlier response.
  if (body.Length() == 0) return 0;
  // The response body itself moves to the parser, which may read and keep
  // it in place, instead of being copied: a listing then holds its text
  // once (the body is read through the document from here on).
  if (&body == &TransferredData) {
    // From here body names the emptied TransferredData and must not be read again in this call.
    responseXml.inputData = std::move(TransferredData);
    TransferredData.Clear();
  } else if (responseXml.inputData.CopyFrom(body) != kOk) {
    return kOutOfMemory;
  }
  const int rc = responseXml.Parse();
  // The parser gets the buffer before inputData is cleared, since the document may still refer to
  // text inside it. Both steps come before the test of rc, so a failed parse leaves inputData
  // empty as well.
  responseXml.reader.parser.TakeBorrowedInput(responseXml.inputData);
  responseXml.inputData.Clear();
  if (rc != 0) return SetError(rc, responseXml.lastErrorText.CStr());
  return 0;
}

int CloudXmlResponseClient::MoveToXPath(const char* prefix, const char* suffix) {
  // Running out of memory for the path gives 0 too, which callers can't tell from a missing path.
  if (scratch.Assign(prefix) != kOk || scratch.AppendText(suffix) != kOk) return 0;
  return responseXml.reader.parser.TryMoveToXPath(scratch.CStr());
}

int CloudXmlResponseClient::XPathExists(const char* prefix, const char* suffix) {
  if (scratch.Assign(prefix) != kOk || scratch.AppendText(suffix) != kOk) return 0;
  return responseXml.reader.parser.XPathExists(scratch.CStr());
}

// Base "/a/b", index 2 and suffix "/c" give "/a/b/[2]/c". Unlike MoveToXPath, a failed move is
// reported as an error with the XML engine's text.
int CloudXmlResponseClient::SetIndexedXPath(const char* base, int32_t index, const char* suffix) {
  int rc = scratch.Assign(base);
  rc |= scratch.AppendText("/[");
  rc |= scratch.AppendInt(index);
  rc |= scratch.AppendChar(']');
  rc |= scratch.AppendText(suffix);
  if (rc != 0) return kOutOfMemory;
  rc = responseXml.SetXPath(scratch.CStr());
  if (rc != 0) return SetError(rc, responseXml.lastErrorText.CStr());
  return 0;
}

int CloudXmlResponseClient::GetTextAt(const char* path, ByteString& out) {
  XmlParser& parser = responseXml.reader.parser;
  ByteString before;
  if (before.Assign(parser.CurrentPath()) != kOk) return 0;
  if (parser.TryMoveToXPath(path) == 0) return 0;
  // Copied before moving back, because CurrentText reads at the current position.
  const int rc = out.Assign(CurrentText());
  if (before.Length() > 0) parser.TryMoveToXPath(before.CStr());
  return rc == kOk ? 1 : 0;
}

// Gives "" instead of null when the position is on no element or has no text, so the comparisons
// and number readers below need no test.
const char* CloudXmlResponseClient::CurrentText() {
  XmlCompactDom& document = responseXml.reader.parser.Document();
  if (!document.IsKind(document.Current(), 'E')) return "";
  const char* text = document.GetText();
  return text != nullptr ? text : "";
}

int CloudXmlResponseClient::CurrentTextIsTrue() { return CompareNoCase(CurrentText(), "true") == 0 ? 1 : 0; }
int32_t CloudXmlResponseClient::CurrentTextAsInt() { return static_cast<int32_t>(ParseSigned(CurrentText())); }
int64_t CloudXmlResponseClient::CurrentTextAsInt64() { return ParseSigned(CurrentText()); }

// A substring test, so parameters such as "; charset=utf-8" after the type don't matter;
// "text/xml" is not accepted.
int CloudXmlResponseClient::ResponseIsXml() const { return ResponseContentType.Contains("application/xml") ? 1 : 0; }

int CloudXmlResponseClient::Config(ConfigSetting* setting, const char*& result) {
  const bool query = setting->isQuery;
  XmlDomReader& reader = responseXml.reader;
  XmlCompactDom& document = reader.parser.Document();
  const bool element = document.IsKind(document.Current(), 'E');
  if (setting->NameIs("XChildCount")) {
    if (!query) return 0;
    return ReturnConfigValue(result, static_cast<int32_t>(reader.ChildCount()));
  }
  const bool childName = setting->NameIs("XChildName");
  if (childName || setting->NameIs("XChildXText")) {
    if (!query) return 0;
    const int i = setting->index;
    // Children count from 0 here, whereas SetIndexedXPath counts from 1. An index outside the
    // range is no error: the call returns 0 and leaves result as it was.
    if (i < 0 || i >= reader.ChildCount()) return 0;
    const char* text = childName ? reader.GetChildName(i) : reader.GetChildText(i);
    return ReturnConfigValue(result, text != nullptr ? text : "");
  }
  if (setting->NameIs("XElement")) {
    if (!query) return 0;
    return ReturnConfigValue(result, element ? document.GetQualifiedName() : "");
  }
  if (setting->NameIs("XParent")) {
    if (!query) return 0;
    return ReturnConfigValue(result, element ? document.GetParentName() : "");
  }
  if (setting->NameIs("XPath")) {
    if (query) return ReturnConfigValue(result, reader.parser.CurrentPath());
    // A write moves the shared position, which the other X settings then answer from.
    const int rc = responseXml.SetXPath(setting->value.CStr());
    if (rc != 0) return SetError(rc, responseXml.lastErrorText.CStr());
    return 0;
  }
  if (setting->NameIs("XSubTree")) {
    if (!query) return 0;
    const char* text = element ? reader.GetSubTree() : nullptr;
    return ReturnConfigValue(result, text != nullptr ? text : "");
  }
  if (setting->NameIs("XText")) {
    if (!query) return 0;
    return ReturnConfigValue(result, CurrentText());
  }
  if (setting->NameIs("XMLPreserveWhitespace")) {
    if (query) return ReturnConfigValue(result, XMLPreserveWhitespace != 0 ? "1" : "0");
    XMLPreserveWhitespace = setting->GetBoolValue();
    return 0;
  }
  return CloudStorageClientBase::Config(setting, result);
}

int CloudXmlResponseClient::ResetComponent() {
  int rc = CloudStorageClientBase::ResetComponent();
  // Run even when the base reset failed, so the old document goes in either case; the base's code
  // is the one reported first.
  const int xml = PrepareResponseParser();
  if (rc == 0) rc = xml;
  scratch.Clear();
  return rc;
}

int CloudXmlResponseClient::Reset() {
  responseXml.Reset();
  bool ok = HttpClientEngine::Reset();
  // The call stands left of && so that it runs even after an earlier failure.
  ok = ResetComponent() == 0 && ok;
  OAuthResetData = 1;
  ok = ResetComponent() == 0 && ok;
  // Both passes above still prepared the parser with the old value; LoadXmlResponse prepares it
  // again, so the next body is read with whitespace preservation off.
  XMLPreserveWhitespace = 0;
  return ok ? 1 : 0;
}

}  // namespace velquor

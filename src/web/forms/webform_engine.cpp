#include "web/forms/webform_engine.h"

#include <cstring>

#include "foundation/core/result_codes.h"
#include "web/forms/form_encoding.h"

namespace velquor {

namespace {

constexpr char kUrlEncodedType[] = "application/x-www-form-urlencoded";

}  // namespace

WebFormEngine::WebFormEngine() { Reset(); }

bool WebFormEngine::Reset() {
  if (!HttpClientEngine::Reset()) return false;
  formBusy = 0;
  Clear();
  ResetFormMime(Mime);
  return true;
}

int WebFormEngine::SetEncoding(int32_t value) {
  if (value < kFormUrlEncoded || value > kFormQueryString) {
    return SetError(kFormBadEncoding, "Encoding takes 0 (URL-encoded), 1 (multipart) or 2 (query string).");
  }
  Encoding = static_cast<uint8_t>(value);
  const char* type = value == kFormUrlEncoded ? kUrlEncodedType : value == kFormMultipart ? "multipart/form-data" : "";
  return ContentType.Assign(type) == kOk ? kOk : kOutOfMemory;
}

int WebFormEngine::SetFormVarCount(int32_t n) {
  if (n < 0) return kOk;
  if (FormVarName.Resize(n) != kOk || FormVarValue.Resize(n) != kOk || FormVarContentType.Resize(n) != kOk) {
    return kOutOfMemory;
  }
  return kOk;
}

int WebFormEngine::CheckFormVarIndex(int32_t i) {
  ClearLastError();
  if (i >= 0 && i < FormVarCount()) return kOk;
  return SetError(kFormVarIndex, kFormVarIndexText);
}

int WebFormEngine::SetItem(PackedStringList& list, int32_t i, const char* text) {
  if (const int rc = CheckFormVarIndex(i); rc != kOk) return rc;
  return list.SetItemText(i, text != nullptr ? text : "") == kOk ? kOk : kOutOfMemory;
}

int WebFormEngine::AddFormVar(const char* name, const char* value) {
  if (FormVarName.AppendText(name != nullptr ? name : "") != kOk ||
      FormVarValue.AppendText(value != nullptr ? value : "") != kOk || FormVarContentType.AppendText("") != kOk) {
    // The lists stay of one length.
    const int n = FormVarCount() < FormVarValue.Count() ? FormVarCount() : FormVarValue.Count();
    SetFormVarCount(n < FormVarContentType.Count() ? n : FormVarContentType.Count());
    return kOutOfMemory;
  }
  return kOk;
}

int WebFormEngine::SetHostUrl(const char* url) {
  if (const int rc = SetUrl(url, 0); rc != kOk) return rc;
  return hostUrl.CopyFrom(URL) == kOk ? kOk : kOutOfMemory;
}

int WebFormEngine::SubmitTo(const char* url) {
  if (formBusy != 0) return RefuseAsBusy();
  if (const int rc = SetHostUrl(url); rc != kOk) return rc;
  return PerformAction(kFormSubmit);
}

int WebFormEngine::PerformAction(int32_t action) {
  if (action != kFormInterrupt && formBusy != 0) return RefuseAsBusy();
  if (action == kFormClear) return Clear();
  // The Submit under way stays busy until it has returned: a Submit from the
  // same handler is refused.
  if (action == kFormInterrupt) return PerformActionVirtual(kHttpInterrupt);
  PostData.Clear();
  formBusy = static_cast<uint8_t>(action);
  const int rc = Submit();
  formBusy = 0;
  if (rc != kOk && lastErrorText.IsEmpty()) SetLastErrorText(Mime.lastErrorText.CStr());
  return rc;
}

int WebFormEngine::Submit() {
  switch (Encoding) {
    case kFormUrlEncoded: return SubmitUrlEncoded();
    case kFormMultipart: return SubmitMultipart();
    case kFormQueryString: return SubmitQueryString();
    default: return SetError(kFormBadEncoding, "Encoding takes 0 (URL-encoded), 1 (multipart) or 2 (query string).");
  }
}

int WebFormEngine::SubmitUrlEncoded() {
  if (AppendFormPairs(PostData, FormVarName, FormVarValue) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  return PerformActionVirtual(kHttpPost);
}

int WebFormEngine::SubmitQueryString() {
  // The query goes on the URL the host gave, not on the one an earlier
  // Submit sent; after an existing query it follows an "&".
  ByteString url;
  if (url.CopyFrom(hostUrl.IsEmpty() ? URL : hostUrl) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  const char* query = std::strchr(url.CStr(), '?');
  int rc = kOk;
  if (query == nullptr) {
    rc = url.AppendChar('?');
  } else if (FormVarCount() > 0 && !url.EndsWith("?") && !url.EndsWith("&")) {
    rc = url.AppendChar('&');
  }
  if (rc == kOk) rc = AppendFormPairs(url, FormVarName, FormVarValue);
  if (rc != kOk) return SetOutOfMemoryText(kOutOfMemory);
  if (const int set = SetUrl(url.CStr(), 0); set != kOk) return set;
  return PerformActionVirtual(kHttpGet);
}

int WebFormEngine::SubmitMultipart() {
  const int count = FormVarCount();
  int rc = Mime.PerformAction(kMimeResetData);
  if (rc == kOk) rc = Mime.SetPartCount(count);
  ByteString headers;
  for (int i = 0; i < count && rc == kOk; ++i) {
    rc = Mime.SetPartDecodedString(i, FormVarValue.GetItem(i), FormVarValue.GetItemLength(i));
    if (rc == kOk) rc = Mime.SetPartEncoding(i, kMime7Bit);
    // The part carries its Content-Disposition line alone: the header block
    // replaces the one the MIME engine built from type and encoding.
    headers.Clear();
    if (rc == kOk && (headers.AppendText("Content-Disposition: form-data; name=\"") != kOk ||
                      AppendDispositionName(headers, FormVarName.GetItem(i), FormVarName.GetItemLength(i)) != kOk ||
                      headers.AppendText("\"\r\n") != kOk)) {
      rc = kOutOfMemory;
    }
    if (rc == kOk) rc = Mime.SetPartHeaders(i, headers.CStr());
  }
  if (rc == kOk) rc = Mime.PerformAction(kMimeEncodeString);
  if (rc == kOk && PostData.CopyFrom(Mime.Message) != kOk) rc = kOutOfMemory;
  Mime.Message.Clear();
  if (rc == kOk && (ContentType.Assign("multipart/form-data; boundary=\"") != kOk ||
                    ContentType.AppendString(Mime.Boundary) != kOk || ContentType.AppendChar('"') != kOk)) {
    rc = kOutOfMemory;
  }
  if (rc == kOutOfMemory && Mime.lastErrorText.IsEmpty()) return SetOutOfMemoryText(kOutOfMemory);
  if (rc != kOk) return rc;
  return PerformActionVirtual(kHttpPost);
}

int WebFormEngine::Clear() {
  const int rc = PerformActionVirtual(kHttpResetRequest);
  if (rc == kOk) hostUrl.Clear();
  SetFormVarCount(0);
  Encoding = kFormUrlEncoded;
  ContentType.Assign(kUrlEncodedType);
  SetTimeoutProperty(*this, TimeoutInMilliseconds ? 60000 : 60);
  return rc;
}

}  // namespace velquor

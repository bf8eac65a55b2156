// WebFormEngine: the engine of the WebForm component. An HTTP client that
// sends a list of form variables (name, value, content type) to its URL the
// way an HTML form does: as an URL-encoded POST body (Encoding 0), as a
// multipart/form-data POST body composed by its MIME engine (1), or as the
// query string of a GET (2). The whole body is built in memory before the
// request starts.
#pragma once

#include <cstdint>

#include "codec/mime/mime_engine.h"
#include "foundation/frame/component_event.h"
#include "foundation/strings/packed_string_list.h"
#include "http/engine/http_client_engine.h"
#include "http/engine/http_component_events.h"
#include "velquor/web/webform.h"

namespace velquor {

// The component's events, numbered in the order of their names.
struct WebFormEvents {
  VELQUOR_HTTP_COMMON_EVENT(WEBFORM, CONNECTED, Connected);
  VELQUOR_HTTP_COMMON_EVENT(WEBFORM, CONNECTIONSTATUS, ConnectionStatus);
  VELQUOR_HTTP_COMMON_EVENT(WEBFORM, DISCONNECTED, Disconnected);
  VELQUOR_HTTP_COMMON_EVENT(WEBFORM, ENDTRANSFER, EndTransfer);
  VELQUOR_HTTP_COMMON_EVENT(WEBFORM, ERROR, Error);
  VELQUOR_HTTP_COMMON_EVENT(WEBFORM, HEADER, Header);
  VELQUOR_HTTP_COMMON_EVENT(WEBFORM, LOG, Log);
  VELQUOR_HTTP_COMMON_EVENT(WEBFORM, REDIRECT, Redirect);
  VELQUOR_HTTP_COMMON_EVENT(WEBFORM, SETCOOKIE, SetCookie);
  VELQUOR_HTTP_COMMON_EVENT(WEBFORM, SSLSERVERAUTHENTICATION, SSLServerAuthentication);
  VELQUOR_HTTP_COMMON_EVENT(WEBFORM, SSLSTATUS, SSLStatus);
  VELQUOR_HTTP_COMMON_EVENT(WEBFORM, STARTTRANSFER, StartTransfer);
  VELQUOR_HTTP_COMMON_EVENT(WEBFORM, STATUS, Status);
  VELQUOR_HTTP_COMMON_EVENT(WEBFORM, TRANSFER, Transfer);
  static constexpr EventInfo kAll[] = {
      kConnected.Info(),   kConnectionStatus.Info(), kDisconnected.Info(), kEndTransfer.Info(), kError.Info(),
      kHeader.Info(),      kLog.Info(),              kRedirect.Info(),     kSetCookie.Info(),
      kSSLServerAuthentication.Info(), kSSLStatus.Info(), kStartTransfer.Info(), kStatus.Info(), kTransfer.Info()};
};

// Result codes of the form level.
constexpr int kFormVarIndex = VELQUOR_WEBFORM_ERR_FORM_VAR_INDEX;
constexpr int kFormBadEncoding = VELQUOR_WEBFORM_ERR_BAD_VALUE;
inline constexpr char kFormVarIndexText[] = "Invalid form variable index (out of range).";

// The encodings of a Submit.
enum FormEncoding : uint8_t { kFormUrlEncoded = 0, kFormMultipart = 1, kFormQueryString = 2 };

// The engine's own actions.
enum FormAction : int32_t { kFormInterrupt = 0, kFormSubmit = 1, kFormClear = 2 };

class WebFormEngine : public HttpEventRaisers<HttpClientEngine, WebFormEvents> {
 public:
  WebFormEngine();
  WebFormEngine(const WebFormEngine&) = delete;
  WebFormEngine& operator=(const WebFormEngine&) = delete;

  // The reset at creation: the HTTP level's, then Clear and the MIME
  // engine's settings (boundary prefix "--boundary", multipart output
  // whatever the part count, no message headers, counter 0). false when
  // the HTTP level fails.
  bool Reset();
  // The component's Reset: Clear.
  int ResetComponent() override { return Clear(); }
  int Interrupt() override { return PerformAction(kFormInterrupt); }

  // 0, 1 and 2 are stored and set ContentType ("application/x-www-form-
  // urlencoded", "multipart/form-data", ""); any other value is refused
  // with 202 and changes nothing.
  int SetEncoding(int32_t value);
  // The three lists take n items (new ones empty); a negative n changes
  // nothing. 0 or 200.
  int SetFormVarCount(int32_t n);
  int FormVarCount() const { return FormVarName.Count(); }
  // Clears the last error; 0 for 0 <= i < FormVarCount, else 159 with its text.
  int CheckFormVarIndex(int32_t i);
  // The item text; null when the index check fails.
  const char* GetFormVarName(int32_t i) { return CheckFormVarIndex(i) == 0 ? FormVarName.GetItem(i) : nullptr; }
  const char* GetFormVarValue(int32_t i) { return CheckFormVarIndex(i) == 0 ? FormVarValue.GetItem(i) : nullptr; }
  const char* GetFormVarContentType(int32_t i) {
    return CheckFormVarIndex(i) == 0 ? FormVarContentType.GetItem(i) : nullptr;
  }
  // 159 for a bad index, else the item replaced (null as ""); 0 or 200.
  int SetFormVarName(int32_t i, const char* text) { return SetItem(FormVarName, i, text); }
  int SetFormVarValue(int32_t i, const char* text) { return SetItem(FormVarValue, i, text); }
  int SetFormVarContentType(int32_t i, const char* text) { return SetItem(FormVarContentType, i, text); }
  // Appends a variable with an empty content type. 0 or 200.
  int AddFormVar(const char* name, const char* value);

  // The URL the host gave (the URL property or SubmitTo): a Submit with
  // Encoding 2 builds its query on it, whatever an earlier one left in URL.
  int SetHostUrl(const char* url);
  // Submit (1), interrupt (0), Clear (2); a Submit or Clear while a Submit
  // runs is 143.
  int PerformAction(int32_t action);
  // SetHostUrl, then Submit.
  int SubmitTo(const char* url);
  // The HTTP request state (answered with 143 while a request runs, the
  // rest done all the same), the variables, Encoding 0 with its content
  // type, Timeout 60 seconds. The HTTP level's result.
  int Clear();

  uint8_t formBusy = 0;
  uint8_t Encoding = kFormUrlEncoded;
  MimeEngine Mime;
  PackedStringList FormVarName;
  PackedStringList FormVarValue;
  PackedStringList FormVarContentType;
  ByteString hostUrl;

 private:
  int SetItem(PackedStringList& list, int32_t i, const char* text);
  int Submit();
  int SubmitUrlEncoded();
  int SubmitQueryString();
  int SubmitMultipart();
};

}  // namespace velquor

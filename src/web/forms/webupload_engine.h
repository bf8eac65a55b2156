// WebUploadEngine: the engine of the WebUpload component. An HTTP client
// that uploads files, with plain form variables, to its URL as one
// multipart/form-data request and reports the progress of the body as it
// goes out. Its MIME engine writes the whole body into a temporary file
// (created exclusively, owner-only), which the HTTP engine sends as the
// request body and which is removed when the upload ends, so a body never
// has to fit in memory.
#pragma once

#include <cstdint>

#include "codec/mime/mime_engine.h"
#include "foundation/frame/component_event.h"
#include "foundation/strings/packed_string_list.h"
#include "http/engine/http_client_engine.h"
#include "http/engine/http_component_events.h"
#include "velquor/web/webupload.h"
#include "web/forms/upload_body_stream.h"

namespace velquor {

// The component's events, numbered in the order of their names.
struct WebUploadEvents {
  VELQUOR_HTTP_COMMON_EVENT(WEBUPLOAD, CONNECTED, Connected);
  VELQUOR_HTTP_COMMON_EVENT(WEBUPLOAD, CONNECTIONSTATUS, ConnectionStatus);
  VELQUOR_HTTP_COMMON_EVENT(WEBUPLOAD, DISCONNECTED, Disconnected);
  VELQUOR_HTTP_COMMON_EVENT(WEBUPLOAD, ENDTRANSFER, EndTransfer);
  VELQUOR_HTTP_COMMON_EVENT(WEBUPLOAD, ERROR, Error);
  VELQUOR_HTTP_COMMON_EVENT(WEBUPLOAD, HEADER, Header);
  VELQUOR_HTTP_COMMON_EVENT(WEBUPLOAD, LOG, Log);
  VELQUOR_HTTP_COMMON_EVENT(WEBUPLOAD, REDIRECT, Redirect);
  VELQUOR_HTTP_COMMON_EVENT(WEBUPLOAD, SETCOOKIE, SetCookie);
  VELQUOR_HTTP_COMMON_EVENT(WEBUPLOAD, SSLSERVERAUTHENTICATION, SSLServerAuthentication);
  VELQUOR_HTTP_COMMON_EVENT(WEBUPLOAD, SSLSTATUS, SSLStatus);
  VELQUOR_HTTP_COMMON_EVENT(WEBUPLOAD, STARTTRANSFER, StartTransfer);
  VELQUOR_HTTP_COMMON_EVENT(WEBUPLOAD, STATUS, Status);
  VELQUOR_HTTP_COMMON_EVENT(WEBUPLOAD, TRANSFER, Transfer);
  static constexpr Event<event_arg::Int> kUploadProgress{VELQUOR_EVENT(WEBUPLOAD, UPLOADPROGRESS, "UploadProgress")};
  static constexpr EventInfo kAll[] = {
      kConnected.Info(),   kConnectionStatus.Info(), kDisconnected.Info(), kEndTransfer.Info(), kError.Info(),
      kHeader.Info(),      kLog.Info(),              kRedirect.Info(),     kSetCookie.Info(),
      kSSLServerAuthentication.Info(), kSSLStatus.Info(), kStartTransfer.Info(), kStatus.Info(), kTransfer.Info(),
      kUploadProgress.Info()};
};

// Result codes of the upload level.
constexpr int kUploadFileIndex = VELQUOR_WEBUPLOAD_ERR_FILE_INDEX;
constexpr int kUploadFormVarIndex = VELQUOR_WEBUPLOAD_ERR_FORM_VAR_INDEX;
constexpr int kUploadTempFile = VELQUOR_WEBUPLOAD_ERR_TEMP_FILE;
inline constexpr char kUploadFileIndexText[] = "Invalid file index (out of range).";
inline constexpr char kUploadFormVarIndexText[] = "Invalid form variable index (out of range).";

// The engine's own actions.
enum UploadAction : int32_t { kUploadInterrupt = 0, kUploadStart = 1, kUploadReset = 2 };

class WebUploadEngine : public HttpEventRaisers<HttpClientEngine, WebUploadEvents> {
 public:
  WebUploadEngine();
  WebUploadEngine(const WebUploadEngine&) = delete;
  WebUploadEngine& operator=(const WebUploadEngine&) = delete;

  // The reset at creation: the HTTP level's, DontFoldHeaders off and the
  // MIME engine's settings (multipart output, no message headers, counter
  // 0). false when the HTTP level fails.
  bool Reset();
  int ResetComponent() override { return PerformAction(kUploadReset); }
  int Interrupt() override { return PerformAction(kUploadInterrupt); }
  // "TempFilePath", "FormVarContentType(i)", "FileVarContentTransferEncoding(j)",
  // "DontFoldHeaders", "FoldHeaders", "HTTPMethod"; others go on to the HTTP level.
  int Config(ConfigSetting* setting, const char*& result) override;
  // The request body's progress: UploadProgress 0 as it starts, the share
  // sent (at most 99) after each block, 100 when it is sent.
  int OnStartTransfer(int32_t direction) override;
  int OnEndTransfer(int32_t direction) override;
  int OnTransfer(int32_t direction, int64_t bytes, int32_t percent, const char* text, int32_t length) override;
  int FireUploadProgress(int32_t percent) { return WebUploadEvents::kUploadProgress.Fire(*this, percent); }

  // Upload (1), interrupt (0), reset of the lists (2: the form and file
  // variables, Timeout 60 seconds, the HTTP request state); an upload or a
  // reset while an upload runs is 143.
  int PerformAction(int32_t action);
  // SetUrl, then the upload.
  int UploadTo(const char* url);

  // The lists take n items (new ones empty); a negative n changes nothing.
  int SetFormVarCount(int32_t n);
  int SetFileCount(int32_t n);
  int FormVarCount() const { return FormVarName.Count(); }
  int FileCount() const { return FileVarName.Count(); }
  // Clear the last error; 0 for an index in the list, else 159 or 158 with its text.
  int CheckFormVarIndex(int32_t i);
  int CheckFileIndex(int32_t j);
  // Item texts; null when the index check fails.
  const char* GetFormVarName(int32_t i) { return FormItem(FormVarName, i); }
  const char* GetFormVarValue(int32_t i) { return FormItem(FormVarValue, i); }
  const char* GetFormVarContentType(int32_t i) { return FormItem(FormVarContentType, i); }
  const char* GetFileVarName(int32_t j) { return FileItem(FileVarName, j); }
  const char* GetFileVarFileName(int32_t j) { return FileItem(FileVarFileName, j); }
  const char* GetFileVarContentType(int32_t j) { return FileItem(FileVarContentType, j); }
  const char* GetFileVarContentTransferEncoding(int32_t j) { return FileItem(FileVarContentTransferEncoding, j); }
  // 159 or 158 for a bad index, else the item replaced (null as ""); 0 or 200.
  int SetFormVarName(int32_t i, const char* text) { return SetFormItem(FormVarName, i, text); }
  int SetFormVarValue(int32_t i, const char* text) { return SetFormItem(FormVarValue, i, text); }
  // An empty text also drops the automatic content type of the part.
  int SetFormVarContentType(int32_t i, const char* text);
  int SetFileVarName(int32_t j, const char* text) { return SetFileItem(FileVarName, j, text, -1); }
  int SetFileVarFileName(int32_t j, const char* text) { return SetFileItem(FileVarFileName, j, text, -1); }
  int SetFileVarContentType(int32_t j, const char* text) { return SetFileItem(FileVarContentType, j, text, -1); }
  int SetFileVarContentTransferEncoding(int32_t j, const char* text) {
    return SetFileItem(FileVarContentTransferEncoding, j, text, -1);
  }
  int SetFileVarInputData(int32_t j, const char* bytes, int32_t length) {
    return SetFileItem(FileVarInputData, j, bytes, length);
  }
  // Appends a form variable (its content type automatic). 0 or 200.
  int AddFormVar(const char* name, const char* value);
  // Appends a file variable, its content type by the extension of the file
  // name's last component ("" without one). 0 or 200.
  int AddFileVar(const char* name, const char* fileName);

  uint8_t uploadBusy = 0;
  int32_t DontFoldHeaders = 0;
  PackedStringList FormVarName;
  PackedStringList FormVarValue;
  PackedStringList FormVarContentType;
  // One byte per form variable: 1 when the host set its content type to "".
  ByteString FormVarContentTypeEmptied;
  PackedStringList FileVarName;
  PackedStringList FileVarFileName;
  PackedStringList FileVarContentType;
  PackedStringList FileVarInputData;
  PackedStringList FileVarContentTransferEncoding;
  MimeEngine Mime;
  ByteString TempFilePath;

 private:
  // A file part whose bytes go out unchanged: they are read from the file
  // as the body is sent, after the part's head in the body file.
  struct DirectPart {
    ByteString path;
    ByteString head;  // the delimiter line, the header block and the empty line
    int64_t size = 0;
  };
  const char* FormItem(const PackedStringList& list, int32_t i) {
    return CheckFormVarIndex(i) == 0 ? list.GetItem(i) : nullptr;
  }
  const char* FileItem(const PackedStringList& list, int32_t j) {
    return CheckFileIndex(j) == 0 ? list.GetItem(j) : nullptr;
  }
  int SetFormItem(PackedStringList& list, int32_t i, const char* text);
  // length -1: text up to its NUL.
  int SetFileItem(PackedStringList& list, int32_t j, const char* data, int32_t length);
  int Upload();
  // One sending: the parts composed, the body file written, the request.
  // *again is set when a file held the boundary: the body is made anew.
  int UploadOnce(bool* again);
  // The body stream over the body file and the direct parts' files.
  int MapBody(const char* bodyFile);
  // The parts of the MIME engine: the form variables, then the files.
  int ComposeFormPart(int i);
  int ComposeFilePart(int j);

  ObjectList<DirectPart> direct_;
  UploadBodyStream body_;
};

}  // namespace velquor

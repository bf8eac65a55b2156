// The response body of HttpClientEngine: each segment the response road
// hands over is counted, decoded when a gzip or deflate coding is set,
// written to the LocalFile or the caller's stream or collected in
// TransferredData, and reported through Transfer.
#include <algorithm>
#include <cstring>

#include "foundation/core/result_codes.h"
#include "http/engine/http_client_engine.h"

namespace velquor {

void HttpClientEngine::ResetDecoder() {
  Decoder.Reset();
  ContentCoding = 0;
  decodeFailure = 0;
}

int HttpClientEngine::LogBody(const char* data, int length, const char* type) {
  if (LogLevel < 3 || length <= 0) return 0;
  ByteString text;
  if (text.Assign(data, length) != 0) return 0;
  return LogDebug(text.CStr(), type);
}

int HttpClientEngine::OpenResponseTarget() {
  if (LocalFileSource.kind != 0) {
    FailResponse(kHttpCannotOpenFile, "Can't open local file for writing.");
    FireError(kHttpCannotOpenFile, lastErrorText.CStr());
    return kHttpCannotOpenFile;
  }
  if (LocalFileSource.fileName.Length() == 0) {
    ResponseTarget.SetFile(nullptr);
    ResponseTarget.SetUserStream(ResponseStream, CloseStreamAfterTransfer);
    responseTargetOpen = true;
    return 0;
  }
  const char* name = LocalFileSource.fileName.CStr();
  const int code = Append != 0 ? ResponseFile.OpenForAppend(name) : ResponseFile.OpenForWrite(name, 0, true);
  if (code != 0 || !ResponseFile.IsOpen()) {
    FailResponse(kHttpCannotOpenFile, "Can't open local file for writing.");
    FireError(kHttpCannotOpenFile, lastErrorText.CStr());
    return kHttpCannotOpenFile;
  }
  ResponseTarget.SetUserStream(nullptr, false);
  ResponseTarget.SetFile(&ResponseFile);
  responseTargetOpen = true;
  return 0;
}

void HttpClientEngine::CloseResponseTarget() {
  if (!responseTargetOpen) return;
  responseTargetOpen = false;
  if (ResponseTarget.File() != nullptr) {
    ResponseFile.Close();
  } else if (ResponseTarget.UserStream() != nullptr && CloseStreamAfterTransfer) {
    ResponseTarget.UserStream()->Close();
  }
  ResponseTarget.SetFile(nullptr);
  ResponseTarget.SetUserStream(nullptr, false);
}

int HttpClientEngine::ProcessResponseBody(const char* data, int length) {
  if (length < 0) length = 0;
  // The body of a redirect that will be followed is dropped. A framed one
  // is read to its end, so that the connection can carry the next request;
  // one that runs to the close is cut short by closing, and the close ends
  // the response.
  if (RedirectLocation.Length() > 0 && StatusCode >= 300 && StatusCode <= 399) {
    if (ChunkedResponse == 0 && ContentLength < 0) {
      if (IsConnected()) TlsClientSocket::SetConnected(false, 0);
      return 0;
    }
    BytesTransferred += length;
    if (ResponseState == kBody && ContentLength >= 0 && BytesTransferred >= ContentLength) EndResponse();
    return 0;
  }
  BytesTransferred += length;
  const char* segment = data;
  int segmentLength = length;
  if (ContentCoding != 0) {
    if (decodeFailure != 0) {
      segmentLength = 0;
    } else {
      const uint8_t* out = nullptr;
      int outLength = 0;
      const int code = Decoder.DecompressBuffer(data, length, out, outLength);
      if (code != 0) {
        decodeFailure = code == kGzipInvalidHeader ? kHttpGzipHeader : kHttpProtocolError;
        SetLastErrorText(code == kGzipInvalidHeader ? "The GZIP header is invalid." : "Could not decompress content.");
        return decodeFailure;
      }
      segment = reinterpret_cast<const char*>(out);
      segmentLength = outLength;
    }
  }
  DecodedBytes += segmentLength;
  LogBody(segment, segmentLength, "ResponseBody");
  int result = 0;
  const bool targetInUse = LocalFileSource.fileName.Length() > 0 || LocalFileSource.kind != 0 || ResponseStream != nullptr;
  if (targetInUse && !responseTargetOpen && StatusCode >= 200 && StatusCode <= 299 && segmentLength > 0) {
    if (const int code = OpenResponseTarget(); code != 0) return code;
  }
  if (responseTargetOpen && ResponseTarget.HasTarget()) {
    if (segmentLength > 0) {
      if (const int code = ResponseTarget.WriteAll(segment, segmentLength); code != 0) {
        FireError(code, "Error writing to LocalFile.");
        result = code;
      }
    }
  } else if (segmentLength > 0) {
    int take = segmentLength;
    if (TransferredDataLimit > 0) {
      take = static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(take, TransferredDataLimit - TransferredData.Length())));
    }
    if (take > 0 && TransferredData.AppendBytes(segment, take) != 0) {
      FireError(kOutOfMemory, "Error appending to TransferredData.");
      result = kOutOfMemory;
    }
  }
  if (StatusCode != 401 && StatusCode != 407) {
    const int32_t percent =
        ContentLength > 0 ? static_cast<int32_t>(std::min<int64_t>(100, BytesTransferred * 100 / ContentLength)) : -1;
    OnTransfer(1, BytesTransferred, percent, segment, segmentLength);
  }
  if (ResponseState == kBody && ContentLength >= 0 && BytesTransferred >= ContentLength &&
      !NegotiatedVersion.EqualsIgnoreCase("2.0")) {
    EndResponse();
  }
  return result;
}

}  // namespace velquor

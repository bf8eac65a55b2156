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

namespace {

// The compressed bytes decoded at a time: one piece of a highly compressed
// body then inflates to a few megabytes, not to the whole body.
constexpr int kDecodeSlice = 4096;

// A zlib stream header: deflate method, a window of at most 32 KiB and
// the check bits (RFC 1950 section 2.2).
bool IsZlibHeader(unsigned char cmf, unsigned char flg) {
  return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && (cmf * 256 + flg) % 31 == 0;
}

}  // namespace

int HttpClientEngine::DecodeBodySlice(const char* data, int length, const char*& out, int& outLength) {
  out = nullptr;
  outLength = 0;
  if (decodeFailure != 0) return 0;
  ByteString joined;
  if (ContentCoding == 2 && deflateLead.Length() < 2) {
    // deflate: wait for two bytes, then read them as a zlib header or as
    // the start of raw deflate.
    const int take = std::min(length, 2 - deflateLead.Length());
    if (deflateLead.AppendBytes(data, take) != 0) return kOutOfMemory;
    if (deflateLead.Length() < 2) return 0;
    const unsigned char* lead = deflateLead.Bytes();
    Decoder.Mode = IsZlibHeader(lead[0], lead[1]) ? 1 : 0;
    if (joined.Assign(deflateLead.Data(), 2) != 0 || joined.AppendBytes(data + take, length - take) != 0) {
      return kOutOfMemory;
    }
    data = joined.Data();
    length = joined.Length();
  }
  const uint8_t* decoded = nullptr;
  const int code = Decoder.DecompressBuffer(data, length, decoded, outLength);
  if (code != 0) {
    outLength = 0;
    decodeFailure = code == kGzipInvalidHeader ? kHttpGzipHeader : kHttpProtocolError;
    SetLastErrorText(code == kGzipInvalidHeader ? "The GZIP header is invalid." : "Could not decompress content.");
    return decodeFailure;
  }
  out = reinterpret_cast<const char*>(decoded);
  return 0;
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
  if (ContentCoding == 0) {
    BytesTransferred += length;
    return DeliverBodySegment(data, length);
  }
  // A coded body is decoded and delivered slice by slice.
  int at = 0;
  do {
    const int take = std::min(length - at, kDecodeSlice);
    BytesTransferred += take;
    const char* segment = nullptr;
    int segmentLength = 0;
    if (const int code = DecodeBodySlice(data + at, take, segment, segmentLength); code != 0) return code;
    at += take;
    if (const int code = DeliverBodySegment(segment, segmentLength); code != 0) return code;
  } while (at < length && ResponseState != kResponseFailed);
  return 0;
}

int HttpClientEngine::RefuseBody(const char* text) {
  decodeFailure = kHttpBodyTooLarge;
  TlsClientSocket::SetConnected(false, 0);
  FailResponse(kHttpBodyTooLarge, text);
  FireError(kHttpBodyTooLarge, lastErrorText.CStr());
  return kHttpBodyTooLarge;
}

int HttpClientEngine::DeliverBodySegment(const char* segment, int segmentLength) {
  DecodedBytes += segmentLength;
  LogBody(segment, segmentLength, "ResponseBody");
  int result = 0;
  if (ResponseTargetInUse() && !responseTargetOpen && StatusCode >= 200 && StatusCode <= 299 && segmentLength > 0) {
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
    // 0 keeps the whole body, a negative limit none of it (the body goes
    // to the events alone, all of it).
    if (TransferredDataLimit != 0) {
      const int64_t room = TransferredDataLimit + (TransferredDataLimit > 0 ? transferredDataAllowance : 0);
      take = static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(take, room - TransferredData.Length())));
    }
    const char* tooLarge = nullptr;
    if (ErrorBodyLimit > 0 && (StatusCode < 200 || StatusCode > 299) &&
        TransferredData.Length() + take > ErrorBodyLimit) {
      take = static_cast<int>(std::max<int64_t>(0, ErrorBodyLimit - TransferredData.Length()));
      tooLarge = "The body of the error answer is larger than the most that is read of an error body.";
    } else if (TransferredDataLimit > 0 && take < segmentLength) {
      if (!readsBodyFromEvents) tooLarge = "The response body is larger than TransferredDataLimit.";
    } else if (TransferredDataLimit == 0 && ContentCoding != 0 &&
               TransferredData.Length() + take > std::max(kInflateFloor, kMaxInflateRatio * BytesTransferred)) {
      // What a small coded body decodes to is unbounded.
      take = 0;
      tooLarge = "The decoded response body is larger than the bound of what a compressed body may decode to.";
    }
    if (take > 0 && TransferredData.AppendBytes(segment, take) != 0) {
      FireError(kOutOfMemory, "Error appending to TransferredData.");
      result = kOutOfMemory;
    }
    if (result == 0 && tooLarge != nullptr) {
      // Exactly the limit is kept; the rest is not read.
      if (take > 0 && StatusCode != 401 && StatusCode != 407) OnTransfer(1, BytesTransferred, -1, segment, take);
      // A refusal of its own in the Transfer step stands: one failure, one
      // Error event.
      return responseFailure != 0 ? responseFailure : RefuseBody(tooLarge);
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

// The response road of HttpClientEngine: the state machine that turns the
// connection's pieces into a status line, header fields and body segments,
// the header fields that steer the response, the end of a response with
// its completeness checks, the wait for it and the completion step.
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "foundation/core/result_codes.h"
#include "foundation/strings/text_utils.h"
#include "foundation/text/charset_string.h"
#include "http/engine/http_client_engine.h"

namespace velquor {

namespace {

bool Is(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// The coding words of a Transfer-Encoding list: the last one, and whether
// gzip or deflate came before it.
void ReadTransferCodings(const char* value, ShortString& last, int32_t& coding) {
  coding = 0;
  last.Clear();
  const char* p = value;
  while (*p != 0) {
    while (*p == ' ' || *p == '\t' || *p == ',') ++p;
    const char* start = p;
    while (*p != 0 && *p != ',' && *p != ';' && *p != ' ' && *p != '\t') ++p;
    if (p > start) {
      if (last.Length() > 0 && coding == 0) {
        if (last.EqualsIgnoreCase("gzip") || last.EqualsIgnoreCase("x-gzip")) coding = 1;
        if (last.EqualsIgnoreCase("deflate")) coding = 2;
      }
      last.Assign(start, static_cast<int>(p - start));
    }
    while (*p != 0 && *p != ',') ++p;  // parameters of a coding
  }
}

}  // namespace

bool ParseChunkSize(const char* text, int length, int64_t& size) {
  size = 0;
  int i = 0;
  for (; i < length; ++i) {
    const int digit = HexDigitValue(static_cast<unsigned char>(text[i]));
    if (digit < 0) break;
    if (size > (kMaxChunkSize >> 4)) return false;
    size = size * 16 + digit;
  }
  if (i == 0 || size > kMaxChunkSize) return false;
  // After the digits: blanks, then an extension after ';' or the end.
  while (i < length && (text[i] == ' ' || text[i] == '\t')) ++i;
  return i == length || text[i] == ';' || (text[i] == '\r' && i == length - 1);
}

bool ParseContentLength(const char* value, int64_t& length) {
  // One decimal number, or a list of that same number (a field repeated
  // by a proxy and joined); a sign, another byte or a second value fails.
  length = -1;
  const char* p = value;
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    uint64_t n = 0;
    if (!ReadDecimalAtMost(p, INT64_MAX, n)) return false;
    if (length >= 0 && static_cast<int64_t>(n) != length) return false;
    length = static_cast<int64_t>(n);
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == 0) return true;
    if (*p++ != ',') return false;
  }
}

bool ParseStatusCode(const char* text, int length, int32_t& code) {
  code = 0;
  if (length != 3) return false;
  for (int i = 0; i < 3; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    code = code * 10 + (text[i] - '0');
  }
  return code >= 100;
}

int TrimTrailingCrlf(ByteString& text) {
  int n = text.Length();
  const char* d = text.Data();
  while (n >= 2 && d[n - 2] == '\r' && d[n - 1] == '\n') n -= 2;
  if (n >= 1 && d[n - 1] == '\n') --n;
  if (text.Length() - n >= 2) {
    text.Resize(n + 2);
    char* m = text.MutableData();
    m[n] = '\r';
    m[n + 1] = '\n';
    return 0;
  }
  text.Resize(n);
  return text.AppendText("\r\n");
}

// ---- The state machine --------------------------------------------------------------

int HttpClientEngine::OnDataIn(char* data, int length, bool eol) {
  // On HTTP/2 every byte goes to the connection's frame reader. Its
  // refusals stay in the connection's last-error text: they do not end the
  // read of the connection.
  if (HTTPVersion.EqualsIgnoreCase("2.0") && NegotiatedVersion.EqualsIgnoreCase("2.0")) {
    Http2.ReceiveData(data, length);
    return 0;
  }
  switch (ResponseState) {
    case kAwaitStatus: return OnStatusLine(data, length, eol);
    case kInterim:
      if (length > 1 && data[0] == 'H') {
        ResponseState = kAwaitStatus;
        return OnStatusLine(data, length, eol);
      }
      // An interim reply's fields are dropped, counted within the cap of
      // the header block.
      if (length > 1) {
        interimBytes += length;
        return HeaderBlockTooLarge(0) ? kHttpProtocolError : 0;
      }
      ResponseState = kAwaitStatus;
      StatusLine.Clear();
      TransferredHeaders.Clear();
      ResponseContentType.Clear();
      TransferredData.Clear();
      return 0;
    case kHeaders:
      if (eol && length > 0 && data[length - 1] == '\r') --length;
      if (length == 0) return eol ? OnEndOfHeaders() : 0;
      return OnHeaderLine(data, length, eol);
    case kBody:
      // Bytes past a known length are not part of this body.
      if (ContentLength >= 0 && length > ContentLength - BytesTransferred) {
        length = static_cast<int>(std::max<int64_t>(0, ContentLength - BytesTransferred));
      }
      return ProcessResponseBody(data, length);
    case kChunkSize: return OnChunkSizeLine(data, length);
    case kChunkData: return OnChunkData(data, length, eol);
    case kChunkTrailer:
      // Trailer fields are skipped; the empty line ends the response.
      if (eol && length > 0 && data[length - 1] == '\r') --length;
      if (length == 0 && eol) return EndResponse();
      return 0;
    case kChunkCr: {
      ResponseState = kChunkData;
      if (length < 1 || data[0] != '\n') return ChunkError("Malformed encoding found in chunked-encoding.");
      char empty[1] = {0};
      if (const int code = OnChunkData(empty, 0, true); code != 0) return code;
      if (length == 1) return 0;
      return OnDataIn(data + 1, length - 1, eol);
    }
    default: return 0;
  }
}

int HttpClientEngine::OnStatusLine(char* data, int length, bool eol) {
  // Blank lines before a status line (left over after a body) are skipped.
  if (eol && (length == 0 || (length == 1 && data[0] == '\r'))) return 0;
  if (length == 0) return 0;
  StatusLine.Clear();
  BytesTransferred = 0;
  DecodedBytes = 0;
  TransferredHeaders.Clear();
  ResponseContentType.Clear();
  TransferredData.Clear();
  if (data[0] != 'H') {
    // No status line: all that comes is body until the connection closes.
    reply.Clear();
    ResponseState = kBody;
    ByteString again;
    if (again.Assign(data, length) != 0 || (eol && again.AppendChar('\n') != 0)) return kOutOfMemory;
    if (const int code = SetEol(nullptr, 0); code != 0) return code;
    return ProcessResponseBody(again.Data(), again.Length());
  }
  LogVerbose("", "Response Received", "Info");
  ResponseState = kHeaders;
  interimBytes += length;
  if (HeaderBlockTooLarge(0)) return kHttpProtocolError;
  if (eol && data[length - 1] == '\r') --length;
  if (!eol || std::memchr(data, '\r', length) != nullptr || std::memchr(data, 0, length) != nullptr) {
    return FramingError("The status line is malformed (a bare CR, a NUL or no line end).");
  }
  if (const int code = StatusLine.Assign(data, length); code != 0) return code;
  LogVerbose("Status Line: ", StatusLine.CStr(), "Info");
  const char* line = StatusLine.CStr();
  const char* blank = std::strchr(line, ' ');
  int code = ResponseVersion.Assign(line, blank != nullptr ? static_cast<int>(blank - line) : length);
  StatusCode = 0;
  StatusText.Clear();
  // HTTP-version is "HTTP/1." and a digit here (RFC 9112 section 2.3).
  const char* v = ResponseVersion.CStr();
  if (code == 0 && (ResponseVersion.Length() != 8 || std::strncmp(v, "HTTP/1.", 7) != 0 || v[7] < '0' || v[7] > '9')) {
    return FramingError("The status line is not an HTTP/1.x status line.");
  }
  if (code == 0 && blank != nullptr) {
    const char* number = blank + 1;
    const char* next = std::strchr(number, ' ');
    const int digits = next != nullptr ? static_cast<int>(next - number) : static_cast<int>(std::strlen(number));
    if (!ParseStatusCode(number, digits, StatusCode)) blank = nullptr;
    if (code == 0 && next != nullptr) code = StatusText.Assign(next + 1);
  }
  if (code != 0) return code;
  if (blank == nullptr) return FramingError("The status line holds no three-digit status code.");
  if (IsInterimStatus(StatusCode)) {
    ResponseState = kInterim;
  } else {
    FireStatus(ResponseVersion.CStr(), StatusCode, StatusText.CStr());
  }
  // Only the latest status line stays in the reply text.
  reply.Clear();
  return ProtocolClient::OnDataIn(data, length, eol);
}

bool HttpClientEngine::HeaderBlockTooLarge(int adding) {
  if (TransferredHeaders.Length() + interimBytes + adding <= kMaxResponseHeaderBytes) return false;
  FramingError("The response header block is too large.");
  return true;
}

int HttpClientEngine::FramingError(const char* text) {
  // The bytes that follow cannot be read as this response or a next one.
  TlsClientSocket::SetConnected(false, 0);
  FailResponse(kHttpProtocolError, text);
  FireError(kHttpProtocolError, lastErrorText.CStr());
  return kHttpProtocolError;
}

int HttpClientEngine::OnHeaderLine(char* data, int length, bool eol) {
  if (HeaderBlockTooLarge(length + 2)) return kHttpProtocolError;
  // A CR or NUL inside the line: a field value may hold neither, and bare
  // CR line ends would join the fields into one.
  const int inner = eol ? length : length - 1;
  if ((inner > 0 && std::memchr(data, '\r', inner) != nullptr) || std::memchr(data, 0, length) != nullptr) {
    return FramingError("A response header line holds a bare CR or a NUL.");
  }
  if (int code = TransferredHeaders.AppendBytes(data, length); code != 0) return code;
  if (int code = TransferredHeaders.AppendText("\r\n"); code != 0) return code;
  CharsetString line;
  if (int code = line.Assign(data, length); code != 0) return code;
  LogDebug(line.CStr(), "ResponseHeaders");
  const char* value = line.SplitHeaderLine();
  return ProcessResponseHeader(line.CStr(), value != nullptr ? value : "");
}

int HttpClientEngine::ProcessResponseHeader(const char* name, const char* value) {
  if (name == nullptr) name = "";
  if (value == nullptr) value = "";
  if (std::strcmp(name, ":status") == 0) {
    // HTTP/2: the status line is built from the field.
    if (int code = ResponseVersion.Assign(HTTPVersion.CStr()); code != 0) return code;
    if (!ParseStatusCode(value, static_cast<int>(std::strlen(value)), StatusCode)) {
      StatusCode = 0;
      return FailResponse(kHttpProtocolError, "The :status field holds no three-digit status code.");
    }
    if (int code = StatusText.Assign(Http2Session::StatusReasonPhrase(StatusCode)); code != 0) return code;
    StatusLine.Clear();
    if (int code = StatusLine.AppendFormat("HTTP/%s %s %s", ResponseVersion.CStr(), value, StatusText.CStr()); code != 0) {
      return code;
    }
    LogVerbose("Status Line: ", StatusLine.CStr(), "Info");
    FireStatus(ResponseVersion.CStr(), StatusCode, StatusText.CStr());
  }
  if (FollowRedirects != 0 && Is(name, "Location")) {
    if (int code = RedirectLocation.Assign(value); code != 0) return code;
  }
  if (int code = AddHeader(name, value); code != 0) return code;
  const int result = OnHeader(name, value);
  if (Is(name, "Content-Type")) {
    if (int code = ResponseContentType.Assign(value); code != 0) return code;
  } else if (Is(name, "Content-Length")) {
    // A negative or malformed length, or two that differ, leave the end of
    // the body unknown: the response fails and the connection closes.
    int64_t length = -1;
    if (!ParseContentLength(value, length) || (ContentLength >= 0 && length != ContentLength)) {
      return FramingError("The response has an invalid or conflicting Content-Length.");
    }
    ContentLength = length;
  } else if (Is(name, "Transfer-Encoding")) {
    // Chunked as the final coding frames the body; a gzip or deflate
    // transfer coding before it is undone like a content coding.
    ShortString last;
    int32_t coding = 0;
    ReadTransferCodings(value, last, coding);
    if (last.EqualsIgnoreCase("chunked")) {
      ChunkedResponse = 1;
      if (coding != 0 && ContentCoding == 0) return StartDecoder(coding);
    }
  } else if (Is(name, "WWW-Authenticate")) {
    if (int code = ReadChallenge(false, value); code != 0) return code;
  } else if (Is(name, "Set-Cookie")) {
    ParseSetCookie(value);
  } else if (AllowHTTPCompression != 0 && Is(name, "content-encoding")) {
    int32_t coding = Is(value, "gzip") || Is(value, "x-gzip") ? 1 : Is(value, "deflate") ? 2 : 0;
    if (coding == 0) {
      if (ContentCoding == 0) return result;
      coding = ContentCoding;
    }
    return StartDecoder(coding);
  } else if (Is(name, "Proxy-Authenticate")) {
    if (int code = ReadChallenge(true, value); code != 0) return code;
  }
  return result;
}

int HttpClientEngine::StartDecoder(int32_t coding) {
  ResetDecoder();
  ContentCoding = coding;
  // deflate: the zlib form, or raw deflate when the first two bytes are
  // no zlib header; decided once they are in.
  Decoder.Mode = coding == 1 ? 2 : 0;
  deflateLead.Clear();
  return 0;
}

int HttpClientEngine::OnEndOfHeaders() {
  const bool followed = StatusCode >= 300 && StatusCode <= 399 && RedirectLocation.Length() > 0;
  if (CurrentVerb.Length() > 0 && std::strcmp(CurrentVerb.CStr(), "HEAD") == 0 && StatusCode != 101) {
    return EndResponse();
  }
  if (StatusCode == 204 || StatusCode == 304) return EndResponse();
  if (StatusCode == 101) {
    SetAcceptData(false);
    return EndResponse();
  }
  if (!followed) OnStartTransfer(1);
  if (ChunkedResponse != 0) {
    ResponseState = kChunkSize;
    return SetEol("\r\n", 2);
  }
  ResponseState = kBody;
  if (ContentLength == 0) return EndResponse();
  // The server sends the whole body (or all until it closes) on its own.
  ExpectBytes(ContentLength > 0 ? ContentLength : kExpectUntilClose);
  return SetEol(nullptr, 0);
}

int HttpClientEngine::FailResponse(int code, const char* text) {
  // The first failure of a response is the one reported.
  if (responseFailure == 0) {
    responseFailure = code;
    lastErrorCode = code;
    SetError(code, text);
  }
  // The bytes that follow are out of step: none is read as response.
  if (ResponseState != kAwaitStatus) ResponseState = kResponseFailed;
  return code;
}

int HttpClientEngine::StopResponse(int code, const char* text) {
  if (responseFailure != 0) return responseFailure;
  FailResponse(code, text);
  TlsClientSocket::SetConnected(false, 0);
  return responseFailure;
}

int HttpClientEngine::ChunkError(const char* text) {
  FailResponse(kHttpChunkError, text);
  FireError(kHttpChunkError, text);
  return kHttpChunkError;
}

int HttpClientEngine::OnChunkSizeLine(const char* data, int length) {
  if (length < 1 || HexDigitValue(static_cast<unsigned char>(data[0])) < 0) {
    return ChunkError("Illegal or missing hexadecimal sequence in chunked-encoding.");
  }
  int64_t size = 0;
  if (!ParseChunkSize(data, length, size)) return ChunkError("Invalid chunk size in chunked-encoding.");
  ChunkRemaining = size;
  ResponseState = size >= 1 ? kChunkData : kChunkTrailer;
  return 0;
}

int HttpClientEngine::OnChunkData(char* data, int length, bool eol) {
  const int64_t left = ChunkRemaining - length;
  if (!eol) {
    if (left == -1 && length > 0 && data[length - 1] == '\r') {
      // The CR of the closing CR LF, cut from its LF by the line limit.
      --length;
      ChunkRemaining = 0;
      ResponseState = kChunkCr;
      return ProcessResponseBody(data, length);
    }
    // A piece longer than the chunk without its closing CR LF.
    if (left < 0) return ChunkError("Malformed encoding found in chunked-encoding.");
    ChunkRemaining = left;
    return ProcessResponseBody(data, length);
  }
  if (left > 1) {
    // The CR LF belonged to the data.
    ChunkRemaining = left - 2;
    if (int code = ProcessResponseBody(data, length); code != 0) return code;
    return ProcessResponseBody("\r\n", 2);
  }
  if (left != 0) return ChunkError("Malformed encoding found in chunked-encoding.");
  ChunkRemaining = 0;
  ResponseState = kChunkSize;
  return length > 0 ? ProcessResponseBody(data, length) : 0;
}

// ---- The end of a response ----------------------------------------------------------

int HttpClientEngine::EndResponse() {
  ExpectBytes(0);
  CloseResponseTarget();
  // The checks run before a close, whose notification comes back here.
  if (ResponseComplete == 0 && !responseEnded) {
    responseEnded = true;
    const bool followed = StatusCode >= 300 && StatusCode <= 399 && RedirectLocation.Length() > 0;
    const bool head = std::strcmp(CurrentVerb.CStr(), "HEAD") == 0;
    // Inside the chunks: a chunk not ended, or no zero-size chunk yet.
    const bool inChunks = ChunkedResponse != 0 && ResponseState >= kChunkSize && ResponseState != kChunkTrailer;
    if (!followed && StatusLine.Length() > 0) OnEndTransfer(1);
    if (responseFailure != 0) {
      // Failed before: stays incomplete with that failure.
    } else if (decodeFailure != 0) {
      // A coded body that did not decode (a gzip trailer that does not
      // match included) is not complete. The decoder's failure comes first:
      // reading stops at it, so the rest of the body is never counted.
      FailResponse(decodeFailure, decodeFailure == kHttpGzipHeader ? "The GZIP header is invalid." : "Could not decompress content.");
    } else if (ChunkRemaining != 0 || inChunks) {
      FailResponse(kHttpChunkError, "Connection was closed before all chunked data was received. Chunked data is incomplete.");
    } else if (ContentLength >= 1 && BytesTransferred < ContentLength && !head && ResponseState >= kBody) {
      FailResponse(kHttpIncomplete, "Connection was closed before all data was received. Http response data is incomplete.");
    } else if (ContentCoding != 0 && BytesTransferred > 0 && Decoder.FinishDecompress() != 0) {
      // Nor is one cut short (the end of its deflate data or its trailer
      // missing).
      FailResponse(kHttpProtocolError, "Could not decompress content.");
    } else {
      ResponseComplete = 1;
    }
  }
  awaitingResponse = false;
  // After a failure the rest of the connection's bytes stay unread as
  // response until the next request.
  if (ResponseState != kResponseFailed) ResponseState = kAwaitStatus;
  if (KeepAlive == 0 || Timeout < 0) return TlsClientSocket::SetConnected(false, 0);
  // The next response on the kept connection starts with lines, unless
  // the connection carries HTTP/2 frames.
  if (Http2.Active != 0 && NegotiatedVersion.EqualsIgnoreCase("2.0")) return 0;
  return StatusCode == 101 ? 0 : SetEol("\n", 1);
}

int HttpClientEngine::OnDisconnectComplete(int code) {
  // A body that ends at the close is cut short when its TLS stream ended
  // without close_notify.
  if (tlsCloseNotifyMissing && ResponseState == kBody && ContentLength < 0 && !responseEnded) {
    FailResponse(kHttpIncomplete, "The server closed the connection without a TLS close_notify. Http response data "
                                  "may be incomplete.");
  }
  // Only END_STREAM ends an HTTP/2 response: one whose stream the close
  // cut, close_notify or not, is incomplete.
  if (Http2.Active != 0 && NegotiatedVersion.EqualsIgnoreCase("2.0") && StatusLine.Length() > 0 && !responseEnded &&
      Http2.Session.State != kHttp2Idle && !Http2.Session.ResponseEnded) {
    FailResponse(kHttpIncomplete, "The connection closed before the HTTP/2 stream ended. Http response data is "
                                  "incomplete.");
  }
  if ((ResponseState != kAwaitStatus && !responseEnded) || awaitingResponse) EndResponse();
  return ProtocolClient::OnDisconnectComplete(code);
}

int HttpClientEngine::WaitForResponse() {
  LogVerbose("", "Request Sent", "Info");
  // A response that ended or failed while the request was still going out
  // (an early answer) is not waited for again; PrepareRequest cleared both.
  if (responseFailure != 0) return responseFailure;
  if (!IsConnected() || Timeout < 0 || ResponseComplete != 0) return 0;
  disconnectCode = 0;
  awaitingResponse = true;
  int result = 0;
  for (;;) {
    if (ResponseComplete != 0) break;
    if (responseFailure != 0) {
      result = responseFailure;
      // The connection is out of step with the response: it closes, and
      // the close ends the response.
      TlsClientSocket::SetConnected(false, 0);
      if (ResponseState != kAwaitStatus) EndResponse();
      break;
    }
    if (!IsConnected() || disconnectCode != 0) {
      result = disconnectCode;
      break;
    }
    if (ProcessEvents() == 0) {
      result = kInterrupted;
      break;
    }
  }
  awaitingResponse = false;
  return result;
}

int HttpClientEngine::FinishRequest(int result) {
  if (result == kInterrupted) {
    // The wait's "Timeout." or "Interrupted." stays the reported text.
    ByteString text;
    text.CopyFrom(lastErrorText);
    if (responseFailure == 0) responseFailure = kInterrupted;
    TlsClientSocket::SetConnected(false, 0);
    if (ResponseState != kAwaitStatus) EndResponse();
    return SetError(kInterrupted, text.CStr());
  }
  if (interrupted) return kInterrupted;
  if (StatusLine.Length() == 0) {
    if (ResponseComplete == 0) return result;
    // Bytes without a status line are an HTTP/0.9 answer.
    return SetError(kHttpConnectionClosed, BytesTransferred > 0 ? "The answer holds no HTTP status line." : "Connection closed.");
  }
  LogVerbose("", "Transfer Complete", "Info");
  ByteString line;
  line.AppendFormat("%s, %lld Bytes Transferred", StatusLine.CStr(), static_cast<long long>(BytesTransferred));
  LogInfo("Response: ", line.CStr(), "Info");
  if (StatusCode == 101 || (StatusCode >= 200 && StatusCode <= 299)) return result;
  // Every other status: the protocol error, unless a challenge is
  // answered or the redirect is followed.
  ByteString text;
  text.AppendFormat("%sHTTP protocol error. %d %s", StatusCode == 407 ? "Proxy error: " : "", StatusCode,
                    StatusText.CStr());
  if (text.Length() == 0 || text.Data()[text.Length() - 1] != '.') text.AppendChar('.');
  if (result != 0) return result;
  SetError(kHttpProtocolError, text.CStr());
  int retried = 0;
  if (RetryAuthentication(retried)) return retried;
  return FollowRedirect(kHttpProtocolError);
}

}  // namespace velquor

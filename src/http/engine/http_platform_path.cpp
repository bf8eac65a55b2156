// The platform path of HttpClientEngine: with UsePlatformHTTPClient an
// HTTP/1.x request goes through the platform HTTP stack instead of the
// engine's socket. The engine builds the request message from its own
// request state, runs the stream in the run loop, and feeds the reply back
// into its response road as a status line, header lines, an empty line and
// the body bytes, so that events, properties and the completion step are
// those of the socket road. The stack passes the body exactly as received:
// chunk framing and content codings are undone once, by the response road.
#include <cstring>
#include <ctime>

#include "foundation/core/result_codes.h"
#include "foundation/io/file_handle.h"
#include "http/engine/http_client_engine.h"
#include "http/platform/platform_http_stack.h"

namespace velquor {

namespace {

// The run context shared with the stream callback.
struct PlatformRun {
  int32_t headersSeen = 0;
  int32_t finished = 0;
  HttpClientEngine* engine = nullptr;
  int32_t code = 0;
  int32_t complete = 0;
};

// The security level for an SSLEnabledProtocols value; null for a value
// outside the table.
const char* SslLevelFor(uint32_t protocols) {
  switch (protocols) {
    case 0x0C: return "kCFStreamSocketSecurityLevelSSLv2";
    case 0x30: return "kCFStreamSocketSecurityLevelSSLv3";
    case 0xC0: return "kCFStreamSocketSecurityLevelTLSv1_0";
    case 0xF0: return "kCFStreamSocketSecurityLevelTLSv1_0SSLv3";
    case 0x300: return "kCFStreamSocketSecurityLevelTLSv1_1";
    case 0xC00: return "kCFStreamSocketSecurityLevelTLSv1_2";
    case 0xFC0: return "kCFStreamSocketSecurityLevelTLSv1_2TLSv1_0";
    case 0x3C00: return "kCFStreamSocketSecurityLevelNegotiatedSSL";
    default: return nullptr;
  }
}

bool IsBlankOrHigh(unsigned char c) { return c <= 32 || c >= 128; }

void ReadStreamCallback(PlatformHttpReadStream* stream, int event, void* context) {
  PlatformRun& run = *static_cast<PlatformRun*>(context);
  if (event == kStreamHasBytesAvailable) {
    if (run.headersSeen == 0) {
      run.code = run.engine->DeliverPlatformResponseHead(stream->ResponseHeader());
      run.headersSeen = 1;
    }
    char buffer[4096] = {};
    for (int n = stream->Read(buffer, 4095); n >= 1; n = stream->Read(buffer, 4095)) {
      run.engine->DeliverPlatformBody(buffer, n);
    }
  } else if (event == kStreamEndEncountered) {
    if (run.headersSeen == 0) run.code = run.engine->DeliverPlatformResponseHead(stream->ResponseHeader());
    run.headersSeen = 1;
    run.finished = 1;
    run.complete = 1;
    stream->Stop();
  } else if (event == kStreamErrorOccurred) {
    if (run.headersSeen != 0) run.engine->SetLastErrorText("Server disconnected while waiting for reply.");
    run.code = kHttpProtocolError;
    run.finished = 1;
    stream->Stop();
  }
}

int PlatformSetHeader(PlatformHttpMessage& message, ByteString& sent, const char* name, const char* value) {
  for (const char* text : {name, value}) {
    for (const char* p = text; *p != 0; ++p) {
      if (static_cast<unsigned char>(*p) > 0x7F) return kOutOfMemory;
    }
  }
  if (int code = message.SetField(name, value); code != 0) return code;
  if (sent.Length() > 0 && sent.AppendText("\r\n") != 0) return kOutOfMemory;
  return sent.AppendFormat("%s: %s", name, value);
}

int PlatformAddHeaderLines(PlatformHttpMessage& message, ByteString& sent, const char* text) {
  const char* p = text;
  while (*p != 0) {
    const char* end = std::strchr(p, '\r');
    const char* stop = end != nullptr ? end : p + std::strlen(p);
    const char* first = p;
    const char* last = stop;
    while (first < last && IsBlankOrHigh(static_cast<unsigned char>(*first))) ++first;
    while (last > first && IsBlankOrHigh(static_cast<unsigned char>(last[-1]))) --last;
    // An empty piece ends the work for the rest of the text.
    if (first == last) return 0;
    const char* colon = nullptr;
    bool quoted = false;
    for (const char* q = first; q < last && colon == nullptr; ++q) {
      if (*q == '"') quoted = !quoted;
      if (*q == ':' && !quoted) colon = q;
    }
    ByteString name, value;
    name.Assign(first, static_cast<int>((colon != nullptr ? colon : last) - first));
    if (colon != nullptr) {
      const char* v = colon + 1;
      while (v < last && (*v == ' ' || *v == '\t')) ++v;
      value.Assign(v, static_cast<int>(last - v));
    }
    if (int code = PlatformSetHeader(message, sent, name.CStr(), value.CStr()); code != 0) return code;
    if (end == nullptr) break;
    p = end + 1;
  }
  return 0;
}

}  // namespace

int HttpClientEngine::SendPlatformRequest(const char* method, bool hasBody) {
  ClearLastError();
  lastErrorCode = 0;
  PlatformHttpMessage message;
  if (message.url.Assign(URL.CStr()) != 0 || message.method.Assign(method) != 0) return kOutOfMemory;
  CurrentVerb.Assign(method);
  if (int code = AddPlatformRequestHeaders(message); code != 0) return code;
  if (hasBody) {
    if (int code = SetPlatformRequestBody(message); code != 0) return code;
  }
  PlatformHttpReadStream stream(message);
  if (SchemeIs(URLScheme, SecureScheme)) {
    const char* level = SslLevelFor(SSLEnabledProtocols);
    if (level == nullptr) {
      ByteString text;
      text.AppendFormat("SSLEnabledProtocols property value 0x%04x is not supported for Platform HTTP request.",
                        SSLEnabledProtocols);
      return SetError(kHttpProtocolError, text.CStr());
    }
    stream.SetSslLevel(level);
    // The stack's stand-in for the system trust: the certificate the host
    // accepts for this engine.
    ByteString pem;
    CertificateHandle* accept = SSLAcceptServerCert().Held();
    if (accept != nullptr && accept->GetEncoded(pem) == 0 && pem.Length() > 0) {
      stream.SetTrustedCertificate(pem.Data(), pem.Length());
    }
  }
  // The system proxy (the proxy environment variables); the engine's own
  // proxy and firewall fields are not used here.
  ByteString proxy, proxyUser, proxyPassword;
  int32_t proxyPort = 0;
  if (FindSystemProxy(proxy, proxyPort, proxyUser, proxyPassword)) {
    if (const int code = stream.SetProxy(proxy.CStr(), proxyPort, proxyUser.CStr(), proxyPassword.CStr()); code != 0) {
      return SetError(code, "Out of memory.");
    }
  }
  stream.SetPersistent(KeepAlive != 0);
  return RunPlatformStream(stream);
}

int HttpClientEngine::AddPlatformRequestHeaders(PlatformHttpMessage& message) {
  // A fresh response side, as PrepareRequest gives the socket road.
  HeaderList::Clear();
  ResponseState = kAwaitStatus;
  StatusCode = 0;
  ResponseComplete = 0;
  responseFailure = 0;
  responseEnded = false;
  TransferredHeaders.Clear();
  TransferredData.Clear();
  BytesTransferred = 0;
  DecodedBytes = 0;
  ContentLength = -1;
  interimBytes = 0;
  SentHeaders.Clear();
  platformPending.Clear();
  ByteString host;
  host.AppendString(URLServer);
  if (URLPort != DefaultPort) host.AppendFormat(":%d", URLPort);
  struct Field {
    const char* name;
    const char* value;
  };
  ByteString range;
  if (Range.Length() > 0) range.AppendFormat("bytes=%s", Range.CStr());
  const bool sendHost = std::strncmp(OtherHeaders.CStr(), "Host:", 5) != 0 && AbsoluteURI == 0;
  const Field fields[] = {
      {"Host", sendHost ? host.CStr() : ""},
      {"Authorization", credentialsWithheld ? "" : Authorization.CStr()},
      {"Proxy-Authorization", ProxyAuthorization.CStr()},
      {"Accept", Accept.CStr()},
      {"From", From.CStr()},
      {"User-Agent", UserAgent.CStr()},
      {"If-Modified-Since", IfModifiedSince.CStr()},
      {"Referer", Referer.CStr()},
      {"Pragma", Pragma.CStr()},
      {"Range", range.CStr()},
  };
  int code = 0;
  for (const Field& f : fields) {
    if (code == 0 && *f.value != 0) code = PlatformSetHeader(message, SentHeaders, f.name, f.value);
  }
  // The cookies of the list that the request may carry, else HttpCookies.
  ByteString cookies;
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  for (int i = 0; code == 0 && i < CookieCount(); ++i) {
    if (!CookieApplies(i, now)) continue;
    if (cookies.Length() > 0) cookies.AppendText("; ");
    cookies.AppendText(CookieText(i, kCookieName));
    cookies.AppendChar('=');
    cookies.AppendText(CookieText(i, kCookieValue));
  }
  if (code == 0 && CookieCount() > 0 && cookies.Length() > 0) {
    code = PlatformSetHeader(message, SentHeaders, "Cookie", cookies.CStr());
  } else if (code == 0 && CookieCount() == 0 && HttpCookies.Length() > 0) {
    code = PlatformSetHeader(message, SentHeaders, "Cookie", HttpCookies.CStr());
  }
  if (code == 0 && KeepAlive == 0) code = PlatformSetHeader(message, SentHeaders, "Connection", "close");
  ByteString extra;
  if (code == 0) code = AppendRequestHeaders(extra);
  if (code == 0) code = PlatformAddHeaderLines(message, SentHeaders, extra.CStr());
  ByteString other;
  if (code == 0) code = OtherHeadersToSend(other);
  if (code == 0) code = PlatformAddHeaderLines(message, SentHeaders, other.CStr());
  if (KeepSentRequest == 0) SentHeaders.Clear();
  return code;
}

int HttpClientEngine::SetPlatformRequestBody(PlatformHttpMessage& message) {
  UploadLength = PostData.Length();
  int code = 0;
  if (ContentType.Length() > 0) code = PlatformSetHeader(message, SentHeaders, "Content-Type", ContentType.CStr());
  if (code != 0) return code;
  const bool withheld = ((AuthScheme == kAuthDigest || AuthScheme == kAuthNtlm || AuthScheme == kAuthNegotiate) &&
                         AuthRetries == 0) ||
                        (ProxyAuthScheme == kAuthNtlm && ProxyAuthRetries == 0);
  if (withheld) UploadLength = 0;
  const bool haveFile = RequestBody.fileName.Length() > 0;
  if (haveFile && !withheld) {
    FileHandle file;
    if (RequestBody.kind != 0 || file.OpenForRead(RequestBody.fileName.CStr(), 0) != 0) {
      return SetError(kHttpCannotOpenFile, "Can't open AttachedFile.");
    }
    UploadLength += file.Size();
  }
  ByteString length;
  length.AppendFormat("%lld", static_cast<long long>(UploadLength));
  if ((code = PlatformSetHeader(message, SentHeaders, "Content-Length", length.CStr())) != 0) return code;
  if (KeepSentRequest == 0) SentHeaders.Clear();
  if (PostData.Length() == 0 && !haveFile) return 0;
  OnStartTransfer(0);
  if (!withheld) {
    if (PostData.Length() > 0) {
      if (DebugTrace != 0) FireTransfer(0, PostData.Length(), -1, PostData.Data(), PostData.Length());
      if (KeepSentRequest != 0) SentBody.CopyFrom(PostData);
      if (message.body.AppendBytes(PostData.Data(), PostData.Length()) != 0) return kOutOfMemory;
    }
    if (haveFile) {
      ByteString bytes;
      if (!FileHandle::Exists(RequestBody.fileName.CStr())) {
        return SetError(kHttpCannotOpenFile, "Can't open attached file.");
      }
      if (int rc = FileHandle::ReadWholeFile(RequestBody.fileName.CStr(), bytes); rc != 0) return rc;
      if (DebugTrace != 0) FireTransfer(0, bytes.Length(), -1, bytes.Data(), bytes.Length());
      if (message.body.AppendBytes(bytes.Data(), bytes.Length()) != 0) return kOutOfMemory;
    }
  }
  OnEndTransfer(0);
  return 0;
}

int HttpClientEngine::RunPlatformStream(PlatformHttpReadStream& stream) {
  PlatformRun run;
  run.engine = this;
  if (!stream.SetClient(31, ReadStreamCallback, &run)) {
    return SetError(kHttpProtocolError, "Could not send Platform HTTP Request. CFReadStreamSetClient() failed.");
  }
  // Timeout holds milliseconds in either unit; 0 waits without limit.
  const int32_t connectSeconds = Timeout > 1000 ? Timeout / 1000 : 1;
  if (!stream.Open(connectSeconds)) {
    return SetError(kHttpProtocolError, "Could not send Platform HTTP Request. CFReadStreamOpen() failed.");
  }
  stream.RunInMode(Timeout > 0 ? Timeout / 1000.0 : 2147483647.0);
  // A body that runs to the close ends with it, as on the socket road; a
  // body cut short fails there.
  if (run.complete != 0 && ResponseState != kAwaitStatus && !responseEnded) EndResponse();
  if (run.finished == 0) return SetError(kInterrupted, "Timeout.");
  if (run.headersSeen != 0) {
    if (run.complete != 0) return FinishRequest(run.code != 0 ? run.code : responseFailure);
    return run.code;
  }
  return SetError(kHttpProtocolError, "Server disconnected before sending a complete response.");
}

int HttpClientEngine::DeliverPlatformResponseHead(const PlatformHttpMessage* response) {
  if (response == nullptr || response->statusLine.Length() == 0) return kOutOfMemory;
  ByteString line;
  line.CopyFrom(response->statusLine);
  if (int code = OnDataIn(line.MutableData(), line.Length(), true); code != 0) return code;
  return DeliverPlatformHeaderFields(response);
}

int HttpClientEngine::DeliverPlatformHeaderFields(const PlatformHttpMessage* response) {
  for (int i = 0; i + 1 < response->fields.Count(); i += 2) {
    ByteString line;
    line.AppendFormat("%s: %s", response->fields.GetItem(i), response->fields.GetItem(i + 1));
    if (int code = OnDataIn(line.MutableData(), line.Length(), true); code != 0) return code;
  }
  char empty[1] = {0};
  return OnDataIn(empty, 0, true);
}

int HttpClientEngine::DeliverPlatformBody(const char* data, int length) {
  // The pieces the connection would hand over: lines at LF while the road
  // reads lines, at CR LF inside chunked framing, the bytes as they are in
  // a plain body.
  if (platformPending.AppendBytes(data, length) != 0) return kOutOfMemory;
  int code = 0;
  while (code == 0 && platformPending.Length() > 0) {
    if (ResponseState == kResponseFailed) {
      platformPending.Clear();
      break;
    }
    ByteString piece;
    if (ResponseState == kBody) {
      piece.CopyFrom(platformPending);
      platformPending.Clear();
      code = OnDataIn(piece.MutableData(), piece.Length(), false);
      break;
    }
    const bool chunk = ResponseState == kChunkSize || ResponseState == kChunkData || ResponseState == kChunkCr;
    const int at = platformPending.IndexOf(chunk ? "\r\n" : "\n");
    if (at < 0) {
      // Chunk data without its CR LF yet goes on as it is, as far as the
      // chunk reaches.
      if (ResponseState != kChunkData || platformPending.Length() > ChunkRemaining) break;
      piece.CopyFrom(platformPending);
      platformPending.Clear();
      code = OnDataIn(piece.MutableData(), piece.Length(), false);
      break;
    }
    piece.Assign(platformPending.Data(), at);
    ByteString rest;
    const int skip = at + (chunk ? 2 : 1);
    rest.Assign(platformPending.Data() + skip, platformPending.Length() - skip);
    platformPending.CopyFrom(rest);
    code = OnDataIn(piece.MutableData(), piece.Length(), true);
  }
  return code;
}

int HttpClientEngine::OnHttp2Event(int32_t kind, const PackedStringList* fields, const char* bytes, int32_t length) {
  switch (kind) {
    case 0: {
      if (fields == nullptr || fields->Count() < 2) return 0;
      const char* name = fields->GetItem(0);
      const char* value = fields->GetItem(1);
      // An interim answer (1xx but 101) is not the response: its block is
      // dropped, as an HTTP/1.1 interim reply is, and the final answer
      // follows. The session bounds what the blocks of a stream may hold.
      if (ResponseState == kInterim) return 0;
      int32_t status = 0;
      if (std::strcmp(name, ":status") == 0 && ParseStatusCode(value, fields->GetItemLength(1), status) &&
          IsInterimStatus(status)) {
        ResponseState = kInterim;
        return 0;
      }
      if (TransferredHeaders.AppendFormat("%s: %s\r\n", name, value) != 0) return kOutOfMemory;
      if (LogLevel >= 3) {
        ByteString line;
        line.AppendFormat("%s:%s", name, value);
        LogDebug(line.CStr(), "ResponseHeaders");
      }
      return ProcessResponseHeader(name, value);
    }
    case 1: {
      if (ResponseState == kInterim) {
        ResponseState = kAwaitStatus;
        return 0;
      }
      if (StatusCode == 101) SetAcceptData(false);
      if (std::strcmp(CurrentVerb.CStr(), "HEAD") == 0 || StatusCode == 101 || StatusCode == 204 ||
          StatusCode == 304) {
        return EndResponse();
      }
      const bool redirect = StatusCode >= 300 && StatusCode <= 399 && RedirectLocation.Length() > 0;
      if (!redirect) OnStartTransfer(1);
      ResponseState = kBody;
      if (ContentLength == 0) EndResponse();
      return SetEol(nullptr, 0);
    }
    case 2: return ProcessResponseBody(bytes, length);
    case 3:
      LogVerbose("", "Response Received", "Info");
      EndResponse();
      return 0;
    default: return 0;
  }
}

}  // namespace velquor

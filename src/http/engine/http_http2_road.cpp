// The engine's HTTP/2 road: the exchange of one request over the engine's
// HTTP/2 connection (stream opened with the request's fields, the body as
// DATA frames, the wait, the stream closed), and the engine as the host of
// that connection. Received frames reach the ordinary response road through
// OnHttp2Event, ProcessResponseBody and EndResponse.
#include <algorithm>
#include <cstring>

#include "foundation/core/result_codes.h"
#include "foundation/io/file_handle.h"
#include "foundation/text/charset_string.h"
#include "http/engine/http_client_engine.h"
#include "http/http2/http2_error_codes.h"

namespace velquor {

// ---- The engine as the connection's host --------------------------------------------

int HttpHttp2Link::Http2Send(const char* data, int length) { return engine_->Send(data, length, true, 0); }

int HttpHttp2Link::Http2SendInBlocks(const char* data, int length, int blockSize, int framing) {
  return engine_->SendInBlocks(data, length, blockSize, framing);
}

int HttpHttp2Link::Http2ProcessEvents() { return engine_->ProcessEvents(); }

int HttpHttp2Link::Http2Event(int32_t kind, const PackedStringList* fields) {
  return engine_->OnHttp2Event(kind, fields, nullptr, 0);
}

int HttpHttp2Link::Http2ResponseBody(const char* data, int length) { return engine_->ProcessHttp2Body(data, length); }

int HttpHttp2Link::Http2EndResponse() { return engine_->EndResponse(); }

void HttpHttp2Link::Http2Log(int level, const char* text, const char* type) {
  if (level <= 1) {
    engine_->OnProtocolNotice(1, text, type);
  } else if (level == 2) {
    engine_->LogVerbose("", text, type);
  } else {
    engine_->LogDebug(text, type);
  }
}

int32_t HttpHttp2Link::Http2LogLevel() { return engine_->LogLevel; }

int32_t HttpHttp2Link::Http2WriteBlockSize() {
  return engine_->UseChunkedEncoding != 0 && engine_->ChunkSize > 0 ? engine_->ChunkSize : 0;
}

bool HttpHttp2Link::Http2Interrupted() { return engine_->interruptRequest; }

// A close asked for while a read runs happens when the read returns: the
// connection counts as closed from the request on.
bool HttpHttp2Link::Http2Connected() { return engine_->IsConnected() && !engine_->closePending; }

void HttpHttp2Link::Http2Disconnect() {
  if (engine_->connected) engine_->TlsClientSocket::SetConnected(false, 0);
}

// ---- The response's body ------------------------------------------------------------

int HttpClientEngine::ProcessHttp2Body(const char* data, int length) {
  // A response that failed takes no more of the stream's bytes.
  if (responseFailure != 0) return 0;
  // DATA past the Content-Length makes the response malformed (RFC 9113
  // section 8.1.1): the stream is reset and the request fails.
  if (ContentLength >= 0 && BytesTransferred + length > ContentLength) {
    ByteString text;
    text.Format("PROTOCOL_ERROR: The response body is longer than its Content-Length of %lld bytes.",
                static_cast<long long>(ContentLength));
    return Http2.Session.FailOwnStream(kHttp2ProtocolError, text.CStr());
  }
  return ProcessResponseBody(data, length);
}

// ---- The request's fields -----------------------------------------------------------

int HttpClientEngine::BuildHttp2Headers(const char* verb, bool hasBody, PackedStringList& fields) {
  ByteString authority;
  int code = URLPort == 80 ? authority.Assign(URLServer.CStr()) : authority.Format("%s:%d", URLServer.CStr(), URLPort);
  if (code == 0) code = fields.AppendText(":method");
  if (code == 0) code = fields.AppendText(verb);
  if (code == 0) code = fields.AppendText(":scheme");
  if (code == 0) code = fields.AppendText(URLScheme.CStr());
  if (code == 0) code = fields.AppendText(":path");
  if (code == 0) code = fields.AppendText(AbsoluteURI != 0 ? URL.CStr() : URLPath.CStr());
  if (code == 0) code = fields.AppendText(":authority");
  if (code == 0) code = fields.AppendText(authority.CStr());
  if (code != 0) return code;
  UploadLength = PostData.Length();
  SentHeaders.Clear();
  if (const int rc = BuildRequestHeaders(hasBody, SentHeaders); rc != 0) return rc;
  // The header lines, cut at CR and LF, each split at its first colon.
  const char* text = SentHeaders.CStr();
  const int total = SentHeaders.Length();
  for (int at = 0; at < total;) {
    int end = at;
    while (end < total && text[end] != '\r' && text[end] != '\n') ++end;
    if (end > at) {
      CharsetString line;
      if (line.Assign(text + at, end - at) != 0) return kOutOfMemory;
      const char* value = line.SplitHeaderLine();
      if (std::strcmp(line.CStr(), "Host") != 0) {
        if (fields.AppendText(line.CStr()) != 0 || fields.AppendText(value != nullptr ? value : "") != 0) {
          return kOutOfMemory;
        }
      }
    }
    at = end + 1;
  }
  SentHeaders.Clear();
  for (int i = 0; i + 1 < fields.Count(); i += 2) {
    if (SentHeaders.AppendFormat("%s: %s\r\n", fields.GetItem(i), fields.GetItem(i + 1)) != 0) return kOutOfMemory;
  }
  return 0;
}

// ---- The body -----------------------------------------------------------------------

int HttpClientEngine::SendHttp2Body(const char* bytes, int length, const char* name, bool endStream) {
  if (length <= 0) return 0;
  const int piece = std::max<int32_t>(Http2.MaxFrameSize, 1);
  int code = 0;
  Http2Session& session = Http2.Session;
  for (int at = 0; at < length && code == 0;) {
    int n = std::min(piece, length - at);
    // A frame never waits for more window than the peer has opened: with
    // windows smaller than a frame the pieces follow the windows.
    if (session.Connection != nullptr) code = session.WaitForSendWindow(1);
    if (code != 0) break;
    n = std::min<int>(n, std::min(session.SendWindow, Http2.SendWindow));
    const bool last = at + n == length;
    code = session.SendData(bytes + at, n, last && endStream);
    at += n;
  }
  if (code == 0) return 0;
  ByteString text;
  text.Format("Cannot upload %s: %s", name, Http2.lastErrorText.CStr());
  if (code == kHttp2WaitEnded && Http2.lastErrorText.Length() == 0) {
    text.Format("Cannot upload %s: %s", name, lastErrorText.CStr());
  }
  SetLastErrorText(text.CStr());
  return kHttpProtocolError;
}

int HttpClientEngine::SendHttp2RequestBody() {
  const bool anyBody = PostData.Length() > 0 || RequestBody.fileName.Length() > 0 || UploadStream != nullptr;
  if (BodyWithheld(true) || !anyBody) {
    if (BodyWithheld(true)) UploadLength = 0;
    if (AlwaysFireStartTransfer != 0) {
      OnStartTransfer(0);
      OnEndTransfer(0);
    }
    // The stream was opened for a body: it is ended empty.
    return Http2.Session.SendData(nullptr, 0, true) == 0 ? 0 : kHttpProtocolError;
  }
  OnStartTransfer(0);
  SendingRequest = 1;
  const bool more = UploadStream != nullptr || RequestBody.fileName.Length() > 0;
  int code = 0;
  int64_t sent = 0;
  if (PostData.Length() > 0) {
    if (DebugTrace != 0) FireTransfer(0, PostData.Length(), -1, PostData.Data(), PostData.Length());
    code = SendHttp2Body(PostData.Data(), PostData.Length(), "PostData", !more);
    if (code == 0 && KeepSentRequest != 0) code = SentBody.Assign(PostData.Data(), PostData.Length());
    if (code == 0) {
      sent = PostData.Length();
      DecodedBytes = sent;
      OnTransfer(0, sent, -1, nullptr, 0);
    }
  }
  if (code == 0 && more) {
    // Pieces of the largest multiple of the peer's frame size up to 16384.
    const int32_t frame = Http2.MaxFrameSize;
    const int block = frame <= 0 || frame > kUploadBlockSize ? kUploadBlockSize : (kUploadBlockSize / frame) * frame;
    FileHandle file;
    FileOrUserStream source;
    const char* name = UploadStream != nullptr ? "UploadStream" : "AttachedFile";
    int64_t total = 0;
    if (UploadStream != nullptr) {
      source.SetUserStream(UploadStream, CloseStreamAfterTransfer);
      total = UploadStream->GetLength();
    } else if (file.OpenForRead(RequestBody.fileName.CStr(), 0) != 0) {
      code = SetError(kHttpCannotOpenFile, "Can't open file for reading.");
    } else {
      source.SetFile(&file);
      total = file.Size();
    }
    ByteString buffer;
    if (code == 0) code = buffer.SetLengthZeroFill(block);
    int64_t done = 0;
    while (code == 0 && done < total && !interruptRequest) {
      const int n = static_cast<int>(std::min<int64_t>(block, total - done));
      if ((code = source.ReadExact(buffer.MutableData(), n)) != 0) break;
      done += n;
      code = SendHttp2Body(buffer.Data(), n, name, done == total);
      if (code == 0 && KeepSentRequest != 0) code = SentBody.AppendBytes(buffer.Data(), n);
      if (code == 0) {
        sent += n;
        DecodedBytes = sent;
        OnTransfer(0, sent, -1, nullptr, 0);
      }
    }
    // An empty source still ends the stream.
    if (code == 0 && total <= 0 && Http2.Session.SendData(nullptr, 0, true) != 0) code = kHttpProtocolError;
    source.Close();
    file.Close();
  }
  if (interruptRequest || interrupted) TlsClientSocket::SetConnected(false, 0);
  SendingRequest = 0;
  if (code == 0) OnEndTransfer(0);
  return code;
}

// ---- The exchange -------------------------------------------------------------------

int HttpClientEngine::RunHttp2Exchange(const char* verb, bool hasBody) {
  // Frames, not lines.
  if (const int code = SetEol(nullptr, 0); code != 0) return code;
  Http2.Engine = &http2Link;
  // A failure recorded for the last request is not this one's.
  Http2.lastErrorCode = 0;
  Http2.lastErrorText.Clear();
  // The preface, SETTINGS and the stream's HEADERS leave in one write.
  Http2.HoldWrites();
  int started = Http2.Active == 0 ? Http2.Start() : 0;
  PackedStringList fields;
  if (started == 0) started = BuildHttp2Headers(verb, hasBody, fields);
  const int opened = started == 0 ? Http2.OpenStream(fields, !hasBody) : 0;
  // What a refused request held (the preface of a new connection) still
  // goes out: the connection stays usable for the next one.
  const int written = Http2.ReleaseWrites();
  if (started != 0) return started;
  if (opened != 0) {
    if (Http2.lastErrorText.Length() > 0) SetLastErrorText(Http2.lastErrorText.CStr());
    // Refused before it went out (an HTTP/2 error code).
    return opened < 100 ? kHttpProtocolError : opened;
  }
  if (written != 0) return written;
  if (hasBody) {
    if (const int code = SendHttp2RequestBody(); code != 0) return code;
  }
  if (const int code = SetAcceptData(true); code != 0) return code;
  const int waited = WaitForResponse();
  if (IsConnected()) {
    Http2.Session.Close();
  } else {
    Http2.Session.Reset();
  }
  if (KeepAlive == 0) Http2.Reset();
  if (Http2.lastErrorCode != 0) return SetError(Http2.lastErrorCode, Http2.lastErrorText.CStr());
  return FinishRequest(waited);
}

}  // namespace velquor

// The request body of HttpClientEngine on the HTTP/1.x road: the rule that
// withholds it during an authentication handshake, PostData, a caller's
// upload stream and the AttachedFile in blocks, the gzip-compressed body,
// the chunk framing done through the send hooks, and the upload progress.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "codec/compression/gzip_buffer_codec.h"
#include "foundation/core/result_codes.h"
#include "foundation/io/file_handle.h"
#include "http/engine/http_client_engine.h"
#include "platform/sockets/socket_errors.h"

namespace velquor {

bool HttpClientEngine::BodyWithheld(bool http2) const {
  if (PostDataAfterNegotiate == 0) return false;
  // A Digest value kept from the last request answers without a challenge.
  const bool digestReused = !http2 && ReuseDigest != 0 && Authorization.Length() > 0;
  return (AuthScheme == kAuthDigest && AuthRetries == 0 && !digestReused) ||
         (AuthScheme == kAuthNegotiate && AuthRetries == 0 && NegotiateKerberos == 0) ||
         (AuthScheme == kAuthNtlm && AuthRetries == 0) || (ProxyAuthScheme == kAuthNtlm && ProxyAuthRetries == 0);
}

// ---- Send hooks ---------------------------------------------------------------------

int HttpClientEngine::BeforeSend(const char*, int length, bool, int) {
  char line[24];
  const int n = std::snprintf(line, sizeof line, "%x\r\n", static_cast<unsigned>(length));
  return Send(line, n, false, 0);
}

int HttpClientEngine::AfterSend(const char*, int, uint64_t) { return Send("\r\n", 2, false, 0); }

int HttpClientEngine::SendBodyPiece(const char* data, int length, int flags) {
  if (queueFramedPieces && flags != 0) return QueueRequestBytes(data, length, true);
  return UploadProtocolClient::SendBodyPiece(data, length, flags);
}

int HttpClientEngine::OnUploadProgress(int64_t bytes, int32_t code) {
  DecodedBytes = bytes;
  OnTransfer(0, bytes, -1, nullptr, 0);
  if (code != 0) return code;
  return FinishRequest(0);
}

int HttpClientEngine::OnTransfer(int32_t direction, int64_t bytes, int32_t percent, const char* text,
                                 int32_t length) {
  if (direction == 0 && percent == -1) {
    const double total = static_cast<double>(std::max(UploadLength, bytes));
    percent = static_cast<int32_t>(std::min(99.0, static_cast<double>(bytes) / (total / 100.0 + 1.0)));
  }
  return FireTransfer(direction, bytes, percent, text, length);
}

// ---- Compressed body ----------------------------------------------------------------

int32_t HttpClientEngine::GetCompressedBodyLength() {
  if (CompressedBody.Length() == 0) CompressRequestBody();
  return CompressedBody.Length();
}

int HttpClientEngine::CompressRequestBody() {
  CompressedBody.Clear();
  GzipBufferCodec codec;
  codec.Mode = 2;
  auto compress = [&](const void* data, int length, bool final) {
    const uint8_t* out = nullptr;
    int outLength = 0;
    int code = codec.CompressBuffer(data, length, final, out, outLength);
    if (code == 0 && outLength > 0) code = CompressedBody.AppendBytes(out, outLength);
    return code;
  };
  int code = compress(PostData.Data(), PostData.Length(), false);
  FileHandle file;
  FileOrUserStream source;
  if (code == 0 && UploadStream != nullptr) {
    source.SetUserStream(UploadStream, false);
  } else if (code == 0 && RequestBody.fileName.Length() > 0) {
    if (file.OpenForRead(RequestBody.fileName.CStr(), 0) != 0) {
      code = kHttpCannotOpenFile;
    } else {
      source.SetFile(&file);
    }
  }
  if (code == 0 && source.HasTarget()) {
    char piece[kUploadBlockSize];
    for (int got = 1; code == 0 && got > 0;) {
      code = source.ReadSome(piece, sizeof piece, got);
      if (code == 0 && got > 0) code = compress(piece, got, false);
    }
  }
  if (code == 0) code = compress(nullptr, 0, true);
  file.Close();
  if (code != 0) CompressedBody.Clear();
  return code;
}

// ---- The body -------------------------------------------------------------------------

void HttpClientEngine::LogRequestBody(const char* data, int length) {
  if (LogLevel < 3) return;
  ByteString text;
  if (text.Assign(data, length) == 0) LogDebug(text.CStr(), "RequestBody");
}

// ---- Joined writes --------------------------------------------------------------------

int HttpClientEngine::QueueRequestBytes(const char* data, int length, bool chunk) {
  int code = 0;
  if (chunk && length > 0) code = queuedRequest.AppendFormat("%x\r\n", static_cast<unsigned>(length));
  if (code == 0) code = queuedRequest.AppendBytes(data, length);
  if (code == 0 && chunk && length > 0) code = queuedRequest.AppendText("\r\n");
  if (code == 0 && queuedRequest.Length() >= kJoinedWriteBytes) code = FlushQueued();
  return code;
}

int HttpClientEngine::FlushQueued() {
  // Progress is reported as bytes are queued: a wait inside this write
  // reports none (its offsets would count the head and chunk lines).
  const int code = Send(queuedRequest.Data(), queuedRequest.Length(), false, 0);
  queuedRequest.ClearKeepCapacity();
  return code;
}

int HttpClientEngine::SendHttp1BodyRequest(const char* verb, int32_t flag) {
  if (UsePlatformHTTPClient != 0 && !HTTPVersion.EqualsIgnoreCase("2.0")) return SendPlatformRequest(verb, true);
  const int blockSize = UseChunkedEncoding != 0 && ChunkSize > 0 ? ChunkSize : kUploadBlockSize;
  UploadLength = PostData.Length();
  const bool withheld = BodyWithheld(false);
  // A compressed body is never empty: its length was announced.
  const bool anyBody = PostData.Length() > 0 || RequestBody.fileName.Length() > 0 || UploadStream != nullptr ||
                       UseChunkedEncoding != 0 || CompressHTTPRequest != 0;
  queuedRequest.Clear();
  holdRequestHead = !withheld && anyBody;
  int code = SendRequestHead(verb, true, flag);
  holdRequestHead = false;
  if (code != 0 || ConnectPending()) queuedRequest.Clear();
  if (code == 0 && ConnectPending()) return 0;
  if (code == 0 && withheld) UploadLength = 0;
  if (code == 0) code = SetAcceptData(true);
  if (code == 0 && (withheld || !anyBody)) {
    if (AlwaysFireStartTransfer != 0) {
      OnStartTransfer(0);
      OnEndTransfer(0);
    }
  } else if (code == 0) {
    code = SendRequestBody(blockSize);
  }
  queuedRequest.Clear();
  // A server may answer (a 413, say) and close before the body is all
  // sent: the send fails, but the answer is the request's result. The
  // connection, with its body cut short, cannot carry another request.
  // The answer may have been read between two sends, or still wait in the
  // receive queue: a close with the body unread resets the connection, and
  // the send that meets the reset fails before the answer that came ahead
  // of it is read. It is read then; without one the send's error stands.
  const bool lost = code == platform::kErrConnectionReset || code == platform::kErrBrokenPipe ||
                    code == platform::kErrConnectionAborted || code == platform::kErrNotConnected;
  if (code != 0 && code != kInterrupted && !interrupted && (StatusLine.Length() > 0 || lost)) {
    SendingRequest = 0;
    const int result = WaitForResponse();
    TlsClientSocket::SetConnected(false, 0);
    if (StatusLine.Length() == 0) return code;
    return FinishRequest(result);
  }
  if (code != 0) {
    if (SendingRequest != 0 && (interruptRequest || interrupted)) TlsClientSocket::SetConnected(false, 0);
    SendingRequest = 0;
    return code;
  }
  return FinishRequest(WaitForResponse());
}

int HttpClientEngine::SendRequestBody(int blockSize) {
  LogVerbose("", "Preparing PostData", "Info");
  OnStartTransfer(0);
  LogVerbose("", "Sending Body", "Info");
  SendingRequest = 1;
  const int framing = UseChunkedEncoding != 0 ? 1 : 0;
  // What goes out in blocks from memory: PostData, or the compressed body.
  const ByteString* bytes = &PostData;
  int code = 0;
  if (CompressHTTPRequest != 0) {
    if (CompressedBody.Length() == 0) code = CompressRequestBody();
    bytes = &CompressedBody;
  }
  if (code == 0 && bytes->Length() > 0) {
    if (DebugTrace != 0) FireTransfer(0, bytes->Length(), -1, bytes->Data(), bytes->Length());
    // In blocks of the block size (the chunks when framed), each reported
    // as it is queued.
    for (int offset = 0; code == 0 && offset < bytes->Length();) {
      const int n = std::min(blockSize, bytes->Length() - offset);
      currentBlock = bytes->Data() + offset;
      currentBlockLength = n;
      code = QueueRequestBytes(currentBlock, n, framing != 0);
      offset += n;
      if (code == 0) code = OnTransferProgress(offset);
    }
    currentBlock = nullptr;
    currentBlockLength = 0;
    if (code == 0) LogRequestBody(bytes->Data(), bytes->Length());
    if (code == 0 && KeepSentRequest != 0) code = SentBody.Assign(bytes->Data(), bytes->Length());
  }
  // A compressed body already holds the stream or the file.
  if (code == 0 && CompressHTTPRequest == 0 && UploadStream != nullptr) {
    code = UploadStream->GetLength() > 0 ? SendUploadStream(framing) : SendUploadStreamUnknownLength(blockSize);
  } else if (code == 0 && CompressHTTPRequest == 0 && RequestBody.fileName.Length() > 0) {
    // Unframed, what is queued leaves with the file's first piece; framed,
    // each piece joins the queue with its chunk line and CR LF, so that the
    // head, the chunks and the last chunk leave in writes of up to
    // kJoinedWriteBytes (sent apart, each small write waited for the
    // acknowledgement of the one before).
    queueFramedPieces = framing != 0;
    code = SendSource(RequestBody, kUploadBlockSize, framing, framing != 0 ? nullptr : &queuedRequest);
    queueFramedPieces = false;
    if (framing == 0) queuedRequest.Clear();
    if (code == 0 && KeepSentRequest != 0) KeepSentFile();
  }
  if (code != 0) return code;
  if (framing != 0) code = queuedRequest.AppendText("0\r\n\r\n");
  if (code == 0) code = FlushQueued();
  if (interruptRequest || interrupted) TlsClientSocket::SetConnected(false, 0);
  SendingRequest = 0;
  if (code == 0) OnEndTransfer(0);
  return code;
}

int HttpClientEngine::SendUploadStream(int framing) {
  // Unframed, the stream goes out in large blocks: a quarter of the reads,
  // sends and progress events of 16384-byte ones. Chunks keep that size.
  const int size = framing != 0 ? kUploadBlockSize : kUploadStreamBlockSize;
  ByteString buffer;
  if (const int code = buffer.SetLengthZeroFill(size); code != 0) return code;
  FileOrUserStream source;
  source.SetUserStream(UploadStream, CloseStreamAfterTransfer);
  const int64_t total = UploadStream->GetLength();
  char* piece = buffer.MutableData();
  int64_t sent = 0;
  int code = 0;
  while (code == 0 && sent < total) {
    const int n = static_cast<int>(std::min<int64_t>(size, total - sent));
    if ((code = source.ReadExact(piece, n)) != 0) break;
    if (KeepSentRequest != 0) LogRequestBody(piece, n);
    if ((code = QueueRequestBytes(piece, n, framing != 0)) != 0) {
      OnUploadProgress(sent, code);
      break;
    }
    sent += n;
    code = OnUploadProgress(sent, 0);
  }
  source.Close();
  return code;
}

int HttpClientEngine::SendUploadStreamUnknownLength(int blockSize) {
  const int size = blockSize > 0 && blockSize != kUploadBlockSize ? blockSize : kUploadBlockSize;
  ByteString buffer;
  if (const int code = buffer.SetLengthZeroFill(size); code != 0) return code;
  FileOrUserStream source;
  source.SetUserStream(UploadStream, CloseStreamAfterTransfer);
  char* piece = buffer.MutableData();
  int code = 0;
  for (int got = 1; code == 0;) {
    if ((code = source.ReadSome(piece, size, got)) != 0 || got == 0) break;
    code = QueueRequestBytes(piece, got, UseChunkedEncoding != 0);
  }
  source.Close();
  return code;
}

void HttpClientEngine::KeepSentFile() {
  FileHandle file;
  if (file.OpenForRead(RequestBody.fileName.CStr(), RequestBody.offset) != 0) return;
  FileOrUserStream source;
  source.SetFile(&file);
  char piece[kUploadBlockSize];
  // The part of the file that was sent, or all of it.
  int64_t left = RequestBody.length >= 0 ? RequestBody.length : INT64_MAX;
  for (int got = 1; got > 0 && left > 0;) {
    const int wanted = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(sizeof piece), left));
    if (source.ReadSome(piece, wanted, got) != 0 || got == 0) break;
    LogRequestBody(piece, got);
    if (SentBody.AppendBytes(piece, got) != 0) break;
    left -= got;
  }
  file.Close();
}

}  // namespace velquor

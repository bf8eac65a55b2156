// The send path of the WebSocket server: every write goes through the
// connection's pending output, which is written before anything new. A
// connection with Timeout 0 never waits (35 when the socket is full, the rest
// kept); one with a Timeout waits until its bytes are written. The server
// never masks.
#include <cstdio>
#include <cstring>
#include <utility>

#include "crypto/random_source.h"
#include "foundation/io/file_handle.h"
#include "foundation/text/tick_clock.h"
#include "http/websocket/permessage_deflate.h"
#include "http/wsserver/ws_server_engine.h"
#include "platform/sockets/socket_errors.h"

namespace velquor {

namespace {
constexpr int kInvalidConnectionId = 126;
constexpr int kWouldBlock = 35;
constexpr int kPingInterrupted = 301;

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// A piece of text of at most room bytes of data[0, length) that ends between
// two UTF-8 characters: a cut that falls inside one moves back to its start,
// or on past its end when the piece would hold nothing then. Text that is no
// UTF-8 (more continuation bytes than a character has) is cut at room.
int TextPieceLength(const char* data, int length, int room) {
  if (room >= length) return length;
  int cut = room;
  while (cut > 0 && room - cut < 3 && IsContinuationByte(data[cut])) --cut;
  if (IsContinuationByte(data[cut])) return room;
  if (cut > 0) return cut;
  int end = room;
  while (end < length && end - room < 3 && IsContinuationByte(data[end])) ++end;
  return end;
}
}  // namespace

int WebSocketServerEngine::SendBuffered(WebSocketServerConnectionState& s, const char* data, int length) {
  const int id = s.ConnectionId;
  TcpServerConnection* c = Connection(id);
  if (c == nullptr) return kInvalidConnectionId;
  if (data == nullptr || length < 0) length = 0;
  const bool blocking = Blocking(id);
  if (!s.pendingOutput.IsEmpty()) {
    ByteString pending(std::move(s.pendingOutput));
    if (blocking) {
      const int rc = SendToConnection(id, pending.Data(), pending.Length(), false, false);
      if (rc != 0) return rc;
    } else {
      const int rc = SendPlain(id, pending.Data(), pending.Length());
      if (rc != 0) {
        const int written = rc == kWouldBlock ? c->lastSendCount : 0;
        s.pendingOutput.Assign(pending.Data() + written, pending.Length() - written);
        s.pendingOutput.AppendBytes(data, length);
        return rc;
      }
    }
  }
  if (length > 0) {
    if (blocking) return SendToConnection(id, data, length, false, false);
    const int rc = SendPlain(id, data, length);
    if (rc == kWouldBlock) {
      const int written = c->lastSendCount;
      s.pendingOutput.Assign(data + written, length - written);
      return rc;
    }
    if (rc != 0) return rc;
  }
  if (!blocking && s.pendingOutput.IsEmpty() && s.state == kWsPhaseOpen && IsConnectionEstablished(id)) {
    FireReadyToSend(id);
  }
  return 0;
}

int WebSocketServerEngine::SendFrame(WebSocketServerConnectionState& s, const WebSocketFrame& frame) {
  if (frame.SerializeAll(s.pendingOutput) != 0) return kOutOfMemory;
  return SendPending(s);
}

int WebSocketServerEngine::SendPending(WebSocketServerConnectionState& s) {
  if (s.sending) return 0;
  const int id = s.ConnectionId;
  s.sending = true;
  int rc = 0;
  if (!Blocking(id)) {
    // What the socket does not take now waits in the pending output and goes
    // out when it is writable: a frame is never cut short.
    rc = SendBuffered(s, nullptr, 0);
  } else {
    // Sends made while this one waits append to pendingOutput, which is
    // written next.
    while (!s.pendingOutput.IsEmpty()) {
      std::swap(s.writing, s.pendingOutput);
      const int sent = SendToConnection(id, s.writing.Data(), s.writing.Length(), false, false);
      if (FindConnection(id) != &s) return sent != 0 ? kWsErrSendFailed : 0;
      s.writing.ClearKeepCapacity();
      if (sent != 0) {
        rc = kWsErrSendFailed;
        break;
      }
    }
  }
  s.sending = false;
  return rc;
}

int WebSocketServerEngine::QueueMessage(WebSocketServerConnectionState& s, int opcode, const char* data, int length) {
  if (s.protocolVersion == 0) {
    WebSocketFrame frame;
    if (frame.Reset(0, opcode, 0, data, 0, length, MaxFrameSize) != 0) return kOutOfMemory;
    return frame.SerializeAll(s.pendingOutput);
  }
  if (!s.deflate) return WebSocketFrame::AppendMessageWire(s.pendingOutput, opcode, 0, 0, data, length, MaxFrameSize);
  ByteString compressed;
  const int rc = DeflateMessagePiece(s.deflater, s.serverNoContextTakeover, true, true, data, length, compressed);
  if (rc != 0) return rc;
  return WebSocketFrame::AppendMessageWire(s.pendingOutput, opcode, 1, 0, compressed.Data(), compressed.Length(),
                                           MaxFrameSize);
}

int WebSocketServerEngine::SendClose(WebSocketServerConnectionState& s, int code, const char* text) {
  WebSocketFrame close;
  const int rc = close.SetClose(s.protocolVersion, code, text, 0);
  return rc != 0 ? rc : SendFrame(s, close);
}

int WebSocketServerEngine::Send(int id, const char* data, int length) {
  WebSocketServerConnectionState* s = Lookup(id);
  if (s == nullptr) return kInvalidConnectionId;
  s->BytesSent = 0;
  int rc = SendBuffered(*s, nullptr, 0);
  if (rc != 0) return rc;
  if (data == nullptr || length < 0) length = 0;
  int opcode = s->DataFormat;
  if (opcode == 0) opcode = WebSocketFrame::IsPrintableText(data, 0, length) ? kWsText : kWsBinary;
  if (Blocking(id) || length == 0) {
    // An empty message is one frame without payload, in either mode.
    rc = QueueMessage(*s, opcode, data != nullptr ? data : "", length);
    if (rc == 0) rc = SendPending(*s);
    if (rc == 0) s->BytesSent = length;
    return rc;
  }
  // Non-blocking: one frame per piece; with MessageLength the pieces of
  // several calls form one message.
  const int pieceSize = MaxFrameSize > 0 ? MaxFrameSize : length;
  int done = 0;
  while (done < length && s->pendingOutput.IsEmpty()) {
    int piece = length - done < pieceSize ? length - done : pieceSize;
    if (s->MessageLength > 0 && piece > s->MessageLength - s->messageOffset) {
      piece = s->MessageLength - s->messageOffset;
    } else if (opcode == kWsText && piece < length - done) {
      // Each piece is a message (or a fragment) of its own: one that ended
      // inside a character would not be UTF-8 for the client.
      piece = TextPieceLength(data + done, length - done, piece);
    }
    if (piece <= 0) piece = length - done;
    const bool first = s->messageOffset == 0;
    const bool last = s->MessageLength <= 0 || s->messageOffset + piece >= s->MessageLength;
    const int frameOpcode = first ? opcode : kWsContinuation;
    const char* body = data + done;
    int bodyLength = piece;
    ByteString compressed;
    if (s->deflate) {
      // The pieces of a message are one stream; RSV1 marks its first frame.
      rc = DeflateMessagePiece(s->deflater, s->serverNoContextTakeover, first, last, data + done, piece, compressed);
      if (rc != 0) return rc;
      body = compressed.Data();
      bodyLength = compressed.Length();
    }
    if (s->MessageLength > 0) s->messageOffset = last ? 0 : s->messageOffset + piece;
    s->BytesSent += piece;
    done += piece;
    ByteString wire;
    if (s->protocolVersion == 0) {
      WebSocketFrame frame;
      rc = frame.Reset(0, frameOpcode, 0, body, 0, bodyLength, 0);
      if (rc == 0) rc = frame.Serialize(wire);
    } else {
      rc = WebSocketFrame::AppendFrameWire(wire, last ? 1 : 0, s->deflate && first ? 1 : 0, frameOpcode, 0, body,
                                           bodyLength);
    }
    if (rc != 0) return kOutOfMemory;
    rc = SendBuffered(*s, wire.Data(), wire.Length());
    if (rc != 0) return rc;
  }
  return 0;
}

int WebSocketServerEngine::SendText(int id, const char* text) {
  WebSocketServerConnectionState* s = Lookup(id);
  if (s == nullptr) return kInvalidConnectionId;
  const int length = text != nullptr ? static_cast<int>(std::strlen(text)) : 0;
  s->BytesSent = 0;
  int rc = QueueMessage(*s, kWsText, text != nullptr ? text : "", length);
  if (rc == 0) rc = SendPending(*s);
  if (rc == 0) s->BytesSent = length;
  return rc;
}

int WebSocketServerEngine::SendFile(int id, const char* fileName) {
  WebSocketServerConnectionState* s = Lookup(id);
  if (s == nullptr) return kInvalidConnectionId;
  if (fileName == nullptr || *fileName == 0) return SetError(3, "You must provide the name of a file to send.");
  if (!Blocking(id)) return SetError(kWsErrNonBlocking, "This operation cannot be performed in a non-blocking manner.");
  const int chunkSize = MaxFrameSize > 0 ? MaxFrameSize : kWsDefaultMaxFrameSize;
  ByteString buffer;
  if (buffer.Resize(chunkSize) != 0) return kOutOfMemory;
  s->BytesSent = 0;
  FILE* file = std::fopen(fileName, "rb");
  if (file == nullptr) {
    ByteString text;
    text.Format("Could not open file \"%s\".", fileName);
    return SetError(3, text.CStr());
  }
  const int opcode = s->DataFormat == 0 ? kWsBinary : s->DataFormat;
  // A failed read, compression or write ends the transfer with its code;
  // BytesSent tells how much went out.
  int rc = 0;
  bool gone = false;  // the connection went while a frame was written
  if (!s->deflate) {
    size_t n = std::fread(buffer.MutableData(), 1, static_cast<size_t>(chunkSize), file);
    bool first = true;
    ByteString next;
    while (n > 0 && rc == 0 && (rc = next.Resize(chunkSize)) == 0) {
      const size_t m = std::fread(next.MutableData(), 1, static_cast<size_t>(chunkSize), file);
      WebSocketFrame frame;
      rc = frame.Reset(s->protocolVersion, first ? opcode : kWsContinuation, 0, buffer.Data(), 0, static_cast<int>(n),
                       0);
      if (rc != 0) break;
      frame.fin = m > 0 ? 0 : 0x80;
      rc = SendFrame(*s, frame);
      gone = FindConnection(id) != s;
      if (rc != 0 || gone) break;
      s->BytesSent += static_cast<int32_t>(n);
      first = false;
      std::swap(buffer, next);
      n = m;
    }
  } else {
    ByteString whole;
    size_t n = 0;
    while (rc == 0 && (n = std::fread(buffer.MutableData(), 1, static_cast<size_t>(chunkSize), file)) > 0) {
      rc = whole.AppendBytes(buffer.Data(), static_cast<int>(n));
    }
    if (rc == 0 && !std::ferror(file) && !whole.IsEmpty()) {
      rc = QueueMessage(*s, opcode, whole.Data(), whole.Length());
      if (rc == 0) rc = SendPending(*s);
      gone = FindConnection(id) != s;
      if (rc == 0 && !gone) s->BytesSent = whole.Length();
    }
  }
  const bool readFailed = std::ferror(file) != 0;
  std::fclose(file);
  if (gone) return rc != 0 ? rc : kWsErrSendFailed;
  return rc == 0 && readFailed ? SetError(kFileReadFailed, "Error reading file.") : rc;
}

int WebSocketServerEngine::Ping(int id) {
  WebSocketServerConnectionState* s = Lookup(id);
  if (s == nullptr) return kInvalidConnectionId;
  if (s->state != kWsPhaseOpen) return kWsErrNotOpen;
  uint8_t payload[4];
  RandomSource().Fill(payload, 0, 4);
  s->lastPong.Clear();
  WebSocketFrame ping;
  int rc = ping.Reset(13, kWsPing, 0, payload, 0, 4, 0);
  if (rc == 0) rc = SendFrame(*s, ping);
  if (rc != 0) return rc;
  // The wait is bounded by the connection's Timeout, else DefaultTimeout,
  // else 60 s.
  int32_t seconds = GetConnectionTimeout(id);
  if (seconds <= 0) seconds = DefaultTimeout > 0 ? DefaultTimeout : 60;
  const uint64_t deadline = MonotonicMs() + static_cast<uint64_t>(seconds) * 1000;
  for (;;) {
    if (FindConnection(id) != s || s->state != kWsPhaseOpen) return kWsErrNotOpen;
    if (s->lastPong.EqualsBytes(payload, 4)) return 0;
    if (PollConnectionsAndWait() == 0 || MonotonicMs() > deadline) {
      if (lastErrorText.IsEmpty()) SetLastErrorText("Timeout.");
      return kPingInterrupted;
    }
  }
}

int WebSocketServerEngine::RaiseReadyToSend(int id) {
  WebSocketServerConnectionState* s = FindConnection(id);
  if (s == nullptr || !IsConnectionEstablished(id)) return 0;
  if (s->state != kWsPhaseOpen && s->state != kWsPhaseClosing) return 0;
  if (s->pendingOutput.IsEmpty()) return s->state == kWsPhaseOpen ? FireReadyToSend(id) : 0;
  SendBuffered(*s, nullptr, 0);
  return 0;
}

int WebSocketServerEngine::FlushQueued() {
  if (flushGuard) return 0;
  flushGuard = true;
  for (WebSocketServerConnectionState* s = states; s != nullptr;) {
    WebSocketServerConnectionState* next = s->next;
    if (!s->pendingOutput.IsEmpty() && !Blocking(s->ConnectionId) &&
        (s->state == kWsPhaseOpen || s->state == kWsPhaseClosing)) {
      SendBuffered(*s, nullptr, 0);
    }
    s = next;
  }
  flushGuard = false;
  return 0;
}

}  // namespace velquor

#include "http/http2/http2_connection.h"

#include <sys/time.h>

#include <utility>

#include "foundation/core/result_codes.h"
#include "http/http2/http2_frames.h"
#include "platform/sockets/socket_errors.h"

namespace velquor {

namespace {

constexpr char kPreface[] = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";

}  // namespace

int Http2Connection::Reset() {
  Session.Reset();
  Session.ReceiveBuffer.Clear();
  Session.ResponseEnded = false;
  Session.RefillOwed = false;
  Active = 0;
  NextStreamId = 1;
  EnablePush = 0;
  MaxConcurrentStreams = 100;
  PeerInitialWindowSize = kDefaultWindow;
  MaxFrameSize = static_cast<int32_t>(Http2Frame::kDefaultMaxFrameSize);
  MaxHeaderListSize = 32768;
  ReceiveWindow = kDefaultWindow;
  SendWindow = kDefaultWindow;
  KeepaliveInterval = 0;
  KeepaliveDeadline = 0;
  GoAway = 0;
  GoAwayLastStreamId = 0;
  Failed = false;
  AnnouncedWindowSize = kDefaultWindow;
  SettingsAcknowledged = false;
  HeaderListRoom = kMaxHeaderListSize;
  HeaderTableSize = kDefaultHeaderTableSize;
  DecoderTableLimit = kDefaultHeaderTableSize;
  DecoderTableHoldsMalformed = false;
  EncoderTableLimit = kDefaultHeaderTableSize;
  EncoderSmallestLimit = -1;
  PendingHeaderBlock.Clear();
  HeaderBlockPending = false;
  PendingHeaderStream = 0;
  PendingHeaderWireBytes = 0;
  // Answers held for a connection that is gone are not sent on the next.
  heldWrites.Clear();
  holdWrites = false;
  const int rc = EncoderTable.Clear();
  return rc != kOk ? rc : DecoderTable.Clear();
}

void Http2Connection::SetPeerHeaderTableSize(uint32_t value) {
  const int32_t limit = value < static_cast<uint32_t>(kEncoderTableMaximum) ? static_cast<int32_t>(value)
                                                                            : kEncoderTableMaximum;
  if (limit == EncoderTableLimit) return;
  EncoderTableLimit = limit;
  if (EncoderSmallestLimit < 0 || limit < EncoderSmallestLimit) EncoderSmallestLimit = limit;
  EncoderTable.EvictTo(limit);
}

int64_t Http2Connection::MillisecondClock() {
  timeval now{};
  gettimeofday(&now, nullptr);
  return static_cast<uint32_t>((now.tv_sec % 1000000) * 1000 + now.tv_usec / 1000);
}

void Http2Connection::RestartKeepalive() {
  if (KeepaliveInterval == 0) return;
  timeval now{};
  gettimeofday(&now, nullptr);
  KeepaliveDeadline =
      static_cast<uint32_t>(((now.tv_sec % 1000000) + KeepaliveInterval) * 1000 + now.tv_usec / 1000);
}

void Http2Connection::LogInfo(const char* text, const char* type) {
  if (Engine != nullptr && Engine->Http2LogLevel() >= 1) Engine->Http2Log(1, text, type);
}

void Http2Connection::LogDebug(const char* text, const char* type) {
  if (Engine != nullptr) Engine->Http2Log(3, text, type);
}

int Http2Connection::Start() {
  lastErrorCode = 0;
  // Everything Start writes goes out in one write: as separate small writes
  // the later ones waited (Nagle) for the peer's delayed acknowledgement of
  // the first, some 40 ms on a new connection.
  // A request that holds its writes adds its own frames to them.
  const bool held = holdWrites;
  if (!held) heldWrites.Clear();
  holdWrites = true;
  const int rc = StartHeld();
  holdWrites = held;
  if (rc != 0) {
    heldWrites.Clear();
    return rc;
  }
  if (!held) {
    if (const int sent = Write(nullptr, 0, 0, 0); sent != 0) return sent;
  }
  ReceiveWindow += LocalWindowSize;
  AnnouncedWindowSize = LocalWindowSize;
  Active = 1;
  return 0;
}

int Http2Connection::StartHeld() {
  if (const int rc = SendRaw(kPreface, sizeof kPreface - 1); rc != 0) return rc;
  Http2SettingsFrame settings;
  settings.StreamId = 0;
  // Push is refused up front: a client that never takes a promise says so.
  settings.EnablePush = 0;
  settings.MaxConcurrentStreams = static_cast<uint32_t>(MaxConcurrentStreams);
  settings.InitialWindowSize = static_cast<uint32_t>(LocalWindowSize);
  settings.MaxHeaderListSize = static_cast<uint32_t>(kMaxHeaderListSize);
  ByteString bytes;
  if (const int rc = settings.Encode(bytes); rc != 0) return rc;
  if (const int rc = SendRaw(bytes.Data(), bytes.Length()); rc != 0) return rc;
  if (GetLogLevel() >= 3) LogDebug("Send HTTP/2 Frame type is SettingsFrame(4).", "HTTP2");
  Http2WindowUpdateFrame update;
  update.StreamId = 0;
  update.WindowSizeIncrement = static_cast<uint32_t>(LocalWindowSize);
  if (const int rc = update.Encode(bytes); rc != 0) return rc;
  if (const int rc = SendRaw(bytes.Data(), bytes.Length()); rc != 0) return rc;
  if (GetLogLevel() >= 3) LogDebug("Send HTTP/2 Frame type is WindowUpdateFrame(8).", "HTTP2");
  // What the server sent before the preface: its answers follow the preface.
  Session.ProcessReceived();
  return 0;
}

int Http2Connection::OpenStream(const PackedStringList& fields, bool endStream) {
  Session.Reset();
  Session.SendWindow = PeerInitialWindowSize;
  // The window the peer knows of: the one announced when the connection
  // started (a later HTTP2LocalWindowSize reaches it with the refills).
  Session.ReceiveWindow = AnnouncedWindowSize;
  HeaderListRoom = kMaxHeaderListSize;
  Session.Connection = this;
  Session.StreamId = NextStreamId;
  if (const int rc = Session.SendHeaders(fields, endStream); rc != 0) return rc;
  NextStreamId += 2;
  return 0;
}

int Http2Connection::ReceiveData(const char* data, int length) {
  RestartKeepalive();
  // The server's first frames may come before the client's preface has
  // gone out: they wait, so that nothing is answered before it.
  if (Active == 0) {
    if (length <= 0 || data == nullptr) return 0;
    return Session.ReceiveBuffer.AppendBytes(data, length) != 0 ? kOutOfMemory : 0;
  }
  // After a connection error nothing more is read.
  if (Failed) return 0;
  return Session.ReceiveData(data, length);
}

int Http2Connection::SendRaw(const char* data, int length) {
  RestartKeepalive();
  if (holdWrites || writing) return length <= 0 || heldWrites.AppendBytes(data, length) == 0 ? 0 : kOutOfMemory;
  return Write(data, length, 0, 0);
}

int Http2Connection::SendInBlocks(const char* data, int length, int blockSize, int framing) {
  RestartKeepalive();
  // Written after what is held, which goes first; only a write in progress
  // holds it.
  if (writing) return length <= 0 || heldWrites.AppendBytes(data, length) == 0 ? 0 : kOutOfMemory;
  return Write(data, length, blockSize < 1 ? length : blockSize, framing);
}

int Http2Connection::Flush() {
  if (writing || heldWrites.IsEmpty()) return 0;
  return Write(nullptr, 0, 0, 0);
}

int Http2Connection::ReleaseWrites() {
  holdWrites = false;
  return Flush();
}

int Http2Connection::Write(const char* data, int length, int blockSize, int framing) {
  if (Engine == nullptr) return 0;
  // A connection the engine closed, or is closing (it refused the response
  // a frame carried), takes no more frames: the answers to the frames read
  // after it (a WINDOW_UPDATE for the DATA, a PING's) would only fail, and
  // the failed write would clear the refusal's text.
  if (!Engine->Http2Connected()) {
    heldWrites.Clear();
    return platform::kErrNotConnected;
  }
  writing = true;
  // What is held goes out whole, before the new bytes and after them (what
  // was held while they waited); writing it may hold more.
  auto writeHeld = [this](int rc) {
    while (rc == 0 && !heldWrites.IsEmpty()) {
      ByteString next = std::move(heldWrites);
      heldWrites.Clear();
      rc = Engine->Http2Send(next.Data(), next.Length());
    }
    return rc;
  };
  int rc = writeHeld(0);
  if (rc == 0 && length > 0) {
    rc = blockSize > 0 ? Engine->Http2SendInBlocks(data, length, blockSize, framing) : Engine->Http2Send(data, length);
  }
  rc = writeHeld(rc);
  // The refills of the receive windows that waited for the write's end:
  // a window counts as opened only once its WINDOW_UPDATE goes out.
  while (rc == 0 && !Failed && Session.RefillOwed) rc = writeHeld(Session.RefillReceiveWindows());
  // After a failed write the connection is not used again.
  if (rc != 0) heldWrites.Clear();
  writing = false;
  return rc;
}

int Http2Connection::CheckKeepalive() {
  if (KeepaliveInterval == 0) return 0;
  if (KeepaliveDeadline >= MillisecondClock()) return 0;
  // The PING goes out through SendRaw, which restarts the deadline.
  Session.Connection = this;
  return Session.SendKeepalivePing();
}

int Http2Connection::SetHeadersWithoutIndexing(const char* text) {
  return HeadersWithoutIndexing.Assign(text != nullptr ? text : "") != 0 ? kOutOfMemory : 0;
}

}  // namespace velquor

// Http2Connection: the HTTP/2 state of one connection of an engine: the
// preface and the client's SETTINGS (Start), what the peer announced, the
// connection-level windows, the stream identifiers, the single session, the
// keepalive PINGs, and the HPACK side: the two header tables, their size
// limits and the header block that HEADERS or PUSH_PROMISE began and
// CONTINUATION frames extend. Every byte written passes SendRaw or
// SendInBlocks; every byte received goes through ReceiveData.
//
// A write that has to wait reads meanwhile, and what it reads may be
// answered at once (a PING or SETTINGS acknowledgement, a WINDOW_UPDATE):
// such an answer is held and goes out when the write in progress has ended,
// so that it never lands inside a frame half written (RFC 9113 section 4.1).
//
// The last error (ErrorHolder) is the connection's: the session's refusals
// write its text, a failed stream (162) or an interrupted DATA write (301)
// its code; the engine's road takes the code over after each request.
//
// A connection error (Session.FailConnection): the GOAWAY with its code goes
// out at once, the open stream fails, no frame behind the one that broke
// the rules is read, and the engine closes the connection (Failed). Once
// the engine closed the connection, or asked for its close (it refused a
// response), nothing more is written.
//
// Received header blocks are bounded (kMaxHeaderListSize, announced as
// SETTINGS_MAX_HEADER_LIST_SIZE): what one stream's blocks decode to,
// counted as RFC 9113 section 6.5.2 counts a header list, and the wire
// bytes of one block that HEADERS or PUSH_PROMISE began and CONTINUATION
// frames extend. A peer past either ends the connection.
//
// Table limits. The decoder's table may never grow beyond the size this side
// announces (HeaderTableSize, the SETTINGS_HEADER_TABLE_SIZE default of 4096
// since the client announces none); the peer moves it within that bound with
// table size updates. The encoder's table stays within the smaller of 4096
// and what the peer announced; when that limit changes, the next header block
// starts with the size update(s) that tell the peer.
#pragma once

#include <cstdint>

#include "foundation/core/error_holder.h"
#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"
#include "http/http2/hpack_header_table.h"
#include "http/http2/http2_host.h"
#include "http/http2/http2_session.h"

namespace velquor {

class Http2Connection : public ErrorHolder {
 public:
  static constexpr int kDefaultHeaderTableSize = 4096;
  static constexpr int32_t kDefaultLocalWindowSize = 2097152;
  static constexpr int32_t kDefaultWindow = 65535;
  // The encoder never keeps more than this, whatever the peer allows.
  static constexpr int kEncoderTableMaximum = 4096;
  // The most the header blocks of one stream may decode to, and the most
  // one block may take on the wire: the 1 MiB an HTTP/1.x response head may
  // take.
  static constexpr int32_t kMaxHeaderListSize = 1 << 20;

  // The encoder's table is searched for every field it sends, so it keeps
  // the hashes that speed the search up.
  Http2Connection() : Session(this) {
    EncoderTable.KeepSearchHashes();
    Reset();
  }
  Http2Connection(const Http2Connection&) = delete;
  Http2Connection& operator=(const Http2Connection&) = delete;

  // Both tables back to the static entries, limits at 4096, no pending
  // block; the session reset; peer settings and windows at their defaults;
  // not active, next stream 1, no GOAWAY, keepalive off. Engine,
  // LocalWindowSize, HeadersWithoutIndexing and the last error stay.
  // 0 or 200.
  int Reset();
  // Preface, SETTINGS (ENABLE_PUSH 0, MAX_CONCURRENT_STREAMS,
  // INITIAL_WINDOW_SIZE, MAX_HEADER_LIST_SIZE) and the connection's
  // WINDOW_UPDATE; Active 1. 0 or the write path's code.
  int Start();
  // Opens stream NextStreamId and sends its HEADERS; NextStreamId moves on
  // by 2 when that succeeds.
  int OpenStream(const PackedStringList& fields, bool endStream);
  // Received bytes; held unprocessed until Start has sent the preface.
  int ReceiveData(const char* data, int length);
  int SendRaw(const char* data, int length);
  int SendInBlocks(const char* data, int length, int blockSize, int framing);
  // From HoldWrites on, SendRaw keeps what it is given until ReleaseWrites
  // or a write of SendInBlocks (which writes it first), so that the frames
  // a request opens with (the preface, SETTINGS, WINDOW_UPDATE and HEADERS
  // of a first request) leave in one write: sent apart, a small write waits
  // for the acknowledgement of the one before (Nagle).
  void HoldWrites() { holdWrites = true; }
  // Holding ends; what was held is written. 0 or the write path's code.
  int ReleaseWrites();
  // What is held is written (holding goes on); nothing while a write is in
  // progress, whose end writes it. 0 or the write path's code.
  int Flush();
  bool Writing() const { return writing; }
  // A keepalive PING when KeepaliveInterval is set and its deadline passed.
  int CheckKeepalive();
  int SetHeadersWithoutIndexing(const char* text);
  // The 32-bit millisecond clock: (seconds mod 10^6) * 1000 + ms.
  static int64_t MillisecondClock();
  void RestartKeepalive();
  // Passes text to the host's protocol notice when its LogLevel is 1 or more.
  void LogInfo(const char* text, const char* type);
  void LogDebug(const char* text, const char* type);
  int32_t GetLogLevel() const { return Engine != nullptr ? Engine->Http2LogLevel() : 0; }

  // The peer's SETTINGS_HEADER_TABLE_SIZE: the encoder's limit becomes the
  // smaller of it and 4096, evicting at once, and a size update is owed.
  void SetPeerHeaderTableSize(uint32_t value);

  // Not owned.
  Http2Host* Engine = nullptr;
  HpackHeaderTable EncoderTable;
  HpackHeaderTable DecoderTable;
  Http2Session Session;
  int32_t Active = 0;
  int32_t NextStreamId = 1;
  // The peer's settings 2 to 6.
  int32_t EnablePush = 0;
  int32_t MaxConcurrentStreams = 100;
  int32_t LocalWindowSize = kDefaultLocalWindowSize;
  int32_t PeerInitialWindowSize = kDefaultWindow;
  int32_t MaxFrameSize = 16384;
  int32_t MaxHeaderListSize = 32768;
  int32_t KeepaliveInterval = 0;
  int64_t KeepaliveDeadline = 0;
  // Connection-level windows.
  int32_t ReceiveWindow = kDefaultWindow;
  int32_t SendWindow = kDefaultWindow;
  // The peer sent GOAWAY, or this side did: no new stream goes on this
  // connection.
  int32_t GoAway = 0;
  uint32_t GoAwayLastStreamId = 0;
  // This side ended the connection with a connection error (GOAWAY sent):
  // nothing more is read from it.
  bool Failed = false;
  // The initial stream window this side announced in its SETTINGS, and
  // whether the peer acknowledged them: until it has, it may still send a
  // stream the default 65535 bytes.
  int32_t AnnouncedWindowSize = kDefaultWindow;
  bool SettingsAcknowledged = false;
  // What the header blocks of the open stream may still decode to.
  int32_t HeaderListRoom = kMaxHeaderListSize;
  // The table size this side announces: the bound of every size update.
  int32_t HeaderTableSize = kDefaultHeaderTableSize;
  // The decoder table's limit, as the peer's last size update set it.
  int32_t DecoderTableLimit = kDefaultHeaderTableSize;
  // A field with NUL, CR or LF entered the decoder table and may still be in
  // it: fields taken from the table are checked again until it empties.
  bool DecoderTableHoldsMalformed = false;
  // The encoder table's limit.
  int32_t EncoderTableLimit = kDefaultHeaderTableSize;
  // The smallest encoder limit since the last header block, -1 when no size
  // update is owed.
  int32_t EncoderSmallestLimit = -1;
  // Comma-separated names the encoder never puts in its table.
  ByteString HeadersWithoutIndexing;
  // A header block still waiting for its END_HEADERS frame, and its stream;
  // the bytes its frames took on the wire, headers included.
  ByteString PendingHeaderBlock;
  bool HeaderBlockPending = false;
  uint32_t PendingHeaderStream = 0;
  int64_t PendingHeaderWireBytes = 0;

 private:
  // Start's writes up to its one write to the engine.
  int StartHeld();
  // One write to the engine (blockSize 0: Http2Send, else in blocks), then
  // the writes held while it waited, each after the one before.
  int Write(const char* data, int length, int blockSize, int framing);
  // Writes made while holdWrites or a write is in progress, in order.
  ByteString heldWrites;
  bool holdWrites = false;
  bool writing = false;
};

}  // namespace velquor

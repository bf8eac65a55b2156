// Http2Session: the single stream of an HTTP/2 connection. One request and
// its response run on it at a time; each request opens the next stream
// identifier on the same object. It cuts received bytes into frames, checks
// each against the stream state, hands response fields and body bytes to the
// engine through the connection's host, keeps the flow-control windows and
// answers SETTINGS and PING. The frame classes reach the connection's HPACK
// state through it, and a HEADERS frame takes the request's header fields
// from RequestHeaders.
//
// Results: 0; 1 (PROTOCOL_ERROR) or 6 (FRAME_SIZE_ERROR) for a refused frame
// or operation, with the message in ErrorText and the connection's last-error
// text; other codes come from the frame parsers, HPACK, memory (200) or the
// write path. A refused received frame changes no state and answers nothing.
//
// What RFC 9113 makes a connection error ends the connection instead
// (FailConnection): a frame past the size this side takes, a frame that
// does not parse (its size, its padding, a header block that does not
// decode, a CONTINUATION out of place), a frame on stream 0 that belongs to
// a stream or one on a stream that belongs to stream 0, DATA past the
// flow-control windows this side opened (section 6.9.1), a SETTINGS value
// outside its range (section 6.5.2), a window pushed past 2^31 - 1
// (sections 6.9.1, 6.9.2), a PUSH_PROMISE (this side announces
// ENABLE_PUSH 0, section 8.4), and header blocks past kMaxHeaderListSize.
// The errors RFC 9113 makes a stream's (a stream window pushed past
// 2^31 - 1, a WINDOW_UPDATE of 0 or a PRIORITY of the wrong size on a
// stream, a malformed field) reset the open stream alone, and are refused
// alone on any other. Once the stream failed, what is refused after it
// leaves the failure's text as it is.
#pragma once

#include <cstdint>

#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"

namespace velquor {

class Http2Connection;
class Http2Frame;
class Http2DataFrame;
class Http2HeadersFrame;
class Http2PriorityFrame;
class Http2RstStreamFrame;
class Http2SettingsFrame;
class Http2PushPromiseFrame;
class Http2PingFrame;
class Http2GoAwayFrame;
class Http2WindowUpdateFrame;
class Http2ContinuationFrame;

enum Http2StreamState : int32_t {
  kHttp2Idle = 0,
  kHttp2Opened = 1,
  kHttp2ReservedLocal = 2,
  kHttp2ReservedRemote = 3,
  kHttp2HalfClosedRemote = 4,
  kHttp2HalfClosedLocal = 5,
  kHttp2Closed = 6,
};

// The engine's result for a stream the peer reset with an error code, or
// did not process before it went away.
constexpr int kHttp2StreamFailed = 162;
// A wait step that ended (timeout or interrupt).
constexpr int kHttp2WaitEnded = 301;
// The engine's result for a stream that failed for what this side found
// wrong in the peer's frames (its protocol error).
constexpr int kHttp2PeerFault = 151;

class Http2Session {
 public:
  Http2Session() = default;
  explicit Http2Session(Http2Connection* connection) : Connection(connection) {}

  // IDLE, request fields emptied; buffered bytes of an unfinished frame
  // stay (they are the connection's). 0.
  int Reset();
  // RST_STREAM CANCEL unless CLOSED, then Reset. The RST_STREAM result.
  int Close();

  // Appends the bytes and processes every complete frame. A refused frame
  // does not stop the frames behind it; the first nonzero result is
  // returned.
  int ReceiveData(const char* data, int length);
  // Processes the complete frames in ReceiveBuffer.
  int ProcessReceived();

  int OnDataFrame(Http2DataFrame& frame);
  int OnHeadersFrame(Http2HeadersFrame& frame);
  int OnPriorityFrame(Http2PriorityFrame& frame);
  int OnRstStreamFrame(Http2RstStreamFrame& frame);
  int OnSettingsFrame(Http2SettingsFrame& frame);
  int OnPushPromiseFrame(Http2PushPromiseFrame& frame);
  int OnPingFrame(Http2PingFrame& frame);
  int OnGoAwayFrame(Http2GoAwayFrame& frame);
  int OnWindowUpdateFrame(Http2WindowUpdateFrame& frame);
  int OnContinuationFrame(Http2ContinuationFrame& frame);

  // fields: name, value, name, value ...; names are lower-cased and
  // connection-specific fields left out. The block goes in one HEADERS frame.
  int SendHeaders(const PackedStringList& fields, bool endStream);
  // One DATA frame; waits (engine wait steps) until both send windows hold
  // length. 301 when a wait step ends first.
  int SendData(const char* data, int length, bool endStream);
  // Wait steps until both send windows hold length bytes: 0, 301 when a
  // wait step ends first, 1 when the stream ends meanwhile.
  int WaitForSendWindow(int length);
  int SendFrame(Http2Frame& frame);
  // The HEADERS frame of the request, followed by CONTINUATION frames when
  // the block is longer than the peer's frame size. A block refused after
  // encoding resets both HPACK tables for the next block. 0 or a code.
  int SendHeaderBlock(Http2HeadersFrame& frame);
  int SendSettings(Http2SettingsFrame& frame);
  // RST_STREAM on StreamId with the error code (CANCEL when the request is
  // done with the stream).
  int SendRstStream(uint32_t errorCode = 8);
  // A PING whose payload is the millisecond clock as "%08X".
  int SendKeepalivePing();

  static const char* StatusReasonPhrase(int code);
  static const char* FrameTypeName(int type);
  static const char* StateName(int state);
  // Codes outside 1-13 are named "0x<code> (INTERNAL_ERROR)", built in CodeText.
  const char* ErrorCodeName(uint32_t code);
  static const char* ErrorCodeDescription(uint32_t code);
  // ErrorText = template with every "{0}" and "{1}" replaced.
  const char* FormatError(const char* text, const char* first, const char* second = nullptr);
  const char* FormatError(const char* text, int64_t first, int64_t second = 0);
  // Ends the response and stores code and text as the connection's last
  // error. 0 or 200.
  int FailStream(int code, const char* text);
  // A connection error: GOAWAY with errorCode written at once, the open
  // stream failed with 151 and text, nothing more read, the engine told to
  // close the connection. Returns errorCode (200 when memory runs out).
  // text may be ErrorText (FormatError's result): it is copied first.
  int FailConnection(uint32_t errorCode, const char* text);
  // A stream error: RST_STREAM with errorCode, the stream failed with 151
  // and text. Returns errorCode (200 when memory runs out); text as for
  // FailConnection.
  int FailOwnStream(uint32_t errorCode, const char* text);
  // An error of the frame's stream: the open stream is reset with errorCode
  // and fails with 151 and ErrorText; a frame of another stream, or of
  // ours once its response ended, is refused alone. Returns errorCode
  // (200 when memory runs out).
  int StreamError(uint32_t streamId, uint32_t errorCode);
  // A received frame that does not parse (rc, its text in ErrorText): a
  // connection error, or for the few RFC 9113 makes errors of their stream
  // (a PRIORITY of the wrong size, a WINDOW_UPDATE of 0 on a stream, a
  // malformed field) a stream error. The code it ends with.
  int RefuseUnparsed(int type, uint32_t streamId, int rc, bool malformedField);
  // WINDOW_UPDATE frames, in one write, for each receive window (the open
  // stream's, the connection's) at or below half the local window; run when
  // DATA used them, or when the write in progress then has ended. 0 or a
  // code.
  int RefillReceiveWindows();

  // Not owned; set when the connection opens a stream.
  Http2Connection* Connection = nullptr;
  uint8_t PeerFinished = 0;
  uint8_t StatusSeen = 0;
  int32_t State = kHttp2Idle;
  int32_t StreamId = 1;
  int32_t SendWindow = 65535;
  int32_t ReceiveWindow = 65535;
  ByteString ReceiveBuffer;
  ByteString ErrorText;
  ByteString CodeText;
  // Name, value, name, value ... of the request, as the HEADERS frame sends them.
  PackedStringList RequestHeaders;
  // The peer ended or reset the open stream's response.
  bool ResponseEnded = false;
  // DATA used the receive windows while a write was in progress: the
  // write's end refills them.
  bool RefillOwed = false;

 private:
  bool receiving = false;
  // ErrorText into the connection's last-error text; returns code.
  int Refuse(int code);
  // One received frame, handed to the On...Frame of its type.
  int HandleFrame(const char* data, int length, int type);
  // Parses one frame into a Frame that is a local of this call (no heap
  // object per frame) and hands it to handler; a frame that does not parse
  // is refused.
  template <class Frame>
  int ReadFrame(const char* data, int length, int (Http2Session::*handler)(Frame&));
  // Both receive windows lose length (the stream's only for ours), then the
  // refills, unless a write is in progress: its end refills them.
  int ConsumeReceiveWindows(int length, bool ownStream);
  // Hands the decoded fields to the engine; kind 1 when the block ended
  // with a status seen.
  int DeliverFields(const PackedStringList& fields, bool endHeaders);
  void EndOwnResponse();
  bool OwnStream(uint32_t streamId) const { return (streamId & 0x7FFFFFFF) == static_cast<uint32_t>(StreamId); }
};

}  // namespace velquor

// The HTTP/2 stream: received frames checked against the stream state and
// handed to the engine, flow control, and the frames the client sends.
#include "http/http2/http2_session.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "foundation/core/result_codes.h"
#include "http/http2/http2_connection.h"
#include "http/http2/http2_frames.h"

namespace velquor {

namespace {

constexpr int32_t kMaxWindow = 0x7FFFFFFF;
// The largest frame the client takes: it announces no SETTINGS_MAX_FRAME_SIZE.
constexpr uint32_t kReceiveMaxFrameSize = Http2Frame::kDefaultMaxFrameSize;

// The SETTINGS values RFC 9113 section 6.5.2 bounds, as a server may send
// them: the error a value outside its range is, and the text that says so.
struct SettingRange {
  int id;
  uint32_t low, high;
  uint32_t errorCode;
  const char* text;
};
constexpr SettingRange kSettingRanges[] = {
    {2, 0, 0, kHttp2ProtocolError,
     "PROTOCOL_ERROR: Receive Settings Frame with SETTINGS_ENABLE_PUSH {0}; a server may send only 0."},
    {4, 0, 0x7FFFFFFF, kHttp2FlowControlError,
     "FLOW_CONTROL_ERROR: Receive Settings Frame with SETTINGS_INITIAL_WINDOW_SIZE {0}, above 2147483647."},
    {5, 16384, 16777215, kHttp2ProtocolError,
     "PROTOCOL_ERROR: Receive Settings Frame with SETTINGS_MAX_FRAME_SIZE {0}, outside 16384 to 16777215."},
};

int32_t ClampWindow(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, -static_cast<int64_t>(kMaxWindow), kMaxWindow));
}

}  // namespace

// ---- Lifetime ---------------------------------------------------------------------

int Http2Session::Reset() {
  State = kHttp2Idle;
  // Buffered bytes of a frame begun belong to the connection, not the
  // stream: dropping them would put the reader out of step with the frames.
  RequestHeaders.Clear();
  ResponseEnded = false;
  return 0;
}

int Http2Session::Close() {
  int result = 0;
  if (State != kHttp2Closed) result = SendRstStream();
  Reset();
  return result;
}

// ---- Texts ------------------------------------------------------------------------

const char* Http2Session::FrameTypeName(int type) { return Http2Frame::FrameName(type); }

const char* Http2Session::StateName(int state) {
  static const char* const kNames[] = {"IDLE",          "OPENED",          "RESERVED_LOCAL", "RESERVED_REMOTE",
                                       "HALFCLOSED_REMOTE", "HALFCLOSED_LOCAL", "CLOSED"};
  return state >= 0 && state <= 6 ? kNames[state] : "UNKNOWN";
}

const char* Http2Session::ErrorCodeName(uint32_t code) {
  static const char* const kNames[] = {
      "0x1 (PROTOCOL_ERROR)",   "0x2 (INTERNAL_ERROR)",  "0x3 (FLOW_CONTROL_ERROR)", "0x4 (SETTINGS_TIMEOUT)",
      "0x5 (STREAM_CLOSED)",    "0x6 (FRAME_SIZE_ERROR)", "0x7 (REFUSED_STREAM)",     "0x8 (CANCEL)",
      "0x9 (COMPRESSION_ERROR)", "0xa (CONNECT_ERROR)",   "0xb (ENHANCE_YOUR_CALM)",  "0xc (INADEQUATE_SECURITY)",
      "0xd (HTTP_1_1_REQUIRED)"};
  if (code >= 1 && code <= 13) return kNames[code - 1];
  if (CodeText.Format("0x%x (INTERNAL_ERROR)", code) != 0) return "";
  return CodeText.CStr();
}

const char* Http2Session::ErrorCodeDescription(uint32_t code) {
  static const char* const kTexts[] = {
      "Unspecified protocol error.",
      "The endpoint encountered an unexpected internal error.",
      "The endpoint detected flow-control protocol violation.",
      "The endpoint did not received a timely response to a SETTINGS frame.",
      "The endpoint received a frame after it was closed.",
      "The endpoint received a frame with an invalid size.",
      "The endpoint refues the stream.",
      "The stream was no longer needed.",
      "The header compression context could not be maintained.",
      "The connection in response to a CONNECT request was reset.",
      "The endpoint detected excessive load.",
      "The underlying transport does not meet minimum security requirements.",
      "The endpoint requires that HTTP/1.1 be used."};
  return code >= 1 && code <= 13 ? kTexts[code - 1] : kTexts[1];
}

const char* Http2Session::FormatError(const char* text, const char* first, const char* second) {
  ErrorText.Assign(text != nullptr ? text : "");
  ErrorText.ReplaceAll("{0}", first != nullptr ? first : "");
  if (second != nullptr) ErrorText.ReplaceAll("{1}", second);
  return ErrorText.CStr();
}

const char* Http2Session::FormatError(const char* text, int64_t first, int64_t second) {
  char a[24], b[24];
  std::snprintf(a, sizeof a, "%lld", static_cast<long long>(first));
  std::snprintf(b, sizeof b, "%lld", static_cast<long long>(second));
  return FormatError(text, a, b);
}

const char* Http2Session::StatusReasonPhrase(int code) {
  struct Phrase {
    int code;
    const char* text;
  };
  static const Phrase kPhrases[] = {
      {100, "Continue"}, {101, "Switching Protocols"}, {102, "Processing"}, {200, "OK"}, {201, "Created"},
      {202, "Accepted"}, {203, "Non-Authoritative Information"}, {204, "No Content"}, {205, "Reset Content"},
      {206, "Partial Content"}, {207, "Multi-Status"}, {300, "Multiple Choices"}, {301, "Moved Permanently"},
      {302, "Found"}, {303, "See Other"}, {304, "Not Modified"}, {305, "Use Proxy"}, {306, "Switch Proxy"},
      {307, "Temporary Redirect"}, {400, "Bad Request"}, {401, "Unauthorized"}, {402, "Payment Required"},
      {403, "Forbidden"}, {404, "Not Found"}, {405, "Method Not Allowed"}, {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"}, {408, "Request Timeout"}, {409, "Conflict"}, {410, "Gone"},
      {411, "Length Required"}, {412, "Precondition Failed"}, {413, "Request Entity Too Large"},
      {414, "Request-URI Too Long"}, {415, "Unsupported Media Type"}, {416, "Requested Range Not Satisfiable"},
      {417, "Expectation Failed"}, {421, "There are too many connections from your internet address"},
      {422, "Unprocessable Entity"}, {423, "Locked"}, {424, "Failed Dependency"}, {425, "Unordered Collection"},
      {426, "Upgrade Required"}, {449, "Retry With"}, {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"}, {503, "Service Unavailable"},
      {504, "Gateway Timeout"}, {505, "HTTP Version Not Supported"}, {506, "Variant Also Negotiates"},
      {507, "Insufficient Storage"}, {509, "Bandwidth Limit Exceeded"}, {510, "Not Extended"}};
  for (const Phrase& p : kPhrases) {
    if (p.code == code) return p.text;
  }
  return "Unknown";
}

int Http2Session::Refuse(int code) {
  // Once the stream failed, that failure is the reason: what is refused
  // after it (the frames still on their way, the upload's next DATA frame)
  // does not replace its text.
  if (Connection != nullptr && Connection->lastErrorCode == 0 && Connection->SetLastErrorText(ErrorText.CStr()) != 0) {
    return kOutOfMemory;
  }
  return code;
}

int Http2Session::FailStream(int code, const char* text) {
  ByteString kept;
  kept.Assign(text != nullptr ? text : "");
  if (Connection == nullptr) return 0;
  Connection->LogDebug("Response Received", "Info");
  EndOwnResponse();
  if (Connection->SetLastErrorText(kept.CStr()) != 0) return kOutOfMemory;
  Connection->lastErrorCode = code;
  return 0;
}

int Http2Session::FailConnection(uint32_t errorCode, const char* text) {
  ByteString kept;
  if (kept.Assign(text != nullptr ? text : "") != 0) return kOutOfMemory;
  if (ErrorText.CopyFrom(kept) != 0) return kOutOfMemory;
  if (Connection == nullptr || Connection->Failed) return static_cast<int>(errorCode);
  Http2Connection& c = *Connection;
  c.Failed = true;
  c.GoAway = 1;
  // The client takes no stream of the peer's: the last one it processed is 0.
  Http2GoAwayFrame goaway;
  goaway.StreamId = 0;
  goaway.LastStreamId = 0;
  goaway.ErrorCode = errorCode;
  // The connection ends whether or not its GOAWAY could be written.
  if (SendFrame(goaway) == 0) c.Flush();
  int rc = 0;
  if (State != kHttp2Idle && !ResponseEnded) {
    rc = FailStream(kHttp2PeerFault, kept.CStr());
  } else if (c.lastErrorCode == 0 && c.SetLastErrorText(kept.CStr()) != 0) {
    rc = kOutOfMemory;
  }
  if (c.Engine != nullptr) c.Engine->Http2Disconnect();
  return rc == kOutOfMemory ? rc : static_cast<int>(errorCode);
}

int Http2Session::FailOwnStream(uint32_t errorCode, const char* text) {
  ByteString kept;
  if (kept.Assign(text != nullptr ? text : "") != 0) return kOutOfMemory;
  if (State != kHttp2Idle && State != kHttp2Closed) SendRstStream(errorCode);
  if (!ResponseEnded && FailStream(kHttp2PeerFault, kept.CStr()) != 0) return kOutOfMemory;
  return static_cast<int>(errorCode);
}

int Http2Session::StreamError(uint32_t streamId, uint32_t errorCode) {
  if (OwnStream(streamId) && State != kHttp2Idle && State != kHttp2Closed && !ResponseEnded) {
    return FailOwnStream(errorCode, ErrorText.CStr());
  }
  return Refuse(static_cast<int>(errorCode));
}

int Http2Session::RefuseUnparsed(int type, uint32_t streamId, int rc, bool malformedField) {
  if (rc == kOutOfMemory) return rc;
  const uint32_t stream = streamId & 0x7FFFFFFF;
  // RFC 9113: a PRIORITY of the wrong size (section 6.3), a WINDOW_UPDATE
  // of 0 on a stream (6.9) and a malformed field (8.2.1) are errors of
  // their stream; any other frame that does not parse breaks the
  // connection (4.2, 4.3, 6.1 to 6.10), a header block that does not
  // decode included: HPACK is out of step with the peer.
  if (malformedField ||
      (stream != 0 && (type == kHttp2Priority || (type == kHttp2WindowUpdate && rc == kHttp2ProtocolError)))) {
    return StreamError(stream, static_cast<uint32_t>(rc));
  }
  // A PUSH_PROMISE too short for its promised stream.
  uint32_t code = kHttp2InternalError;
  if (rc == kReadPastEnd) {
    code = kHttp2FrameSizeError;
  } else if (rc >= kHttp2ProtocolError && rc <= kHttp2Http11Required) {
    code = static_cast<uint32_t>(rc);
  }
  return FailConnection(code, ErrorText.CStr());
}

void Http2Session::EndOwnResponse() {
  if (ResponseEnded) return;
  ResponseEnded = true;
  if (Connection != nullptr && Connection->Engine != nullptr) Connection->Engine->Http2EndResponse();
}

// ---- Receiving --------------------------------------------------------------------

int Http2Session::ReceiveData(const char* data, int length) {
  if (length <= 0) return 0;
  if (data != nullptr && ReceiveBuffer.AppendBytes(data, length) != 0) return kOutOfMemory;
  return ProcessReceived();
}

int Http2Session::ProcessReceived() {
  // A write made by a handler may wait and read: those bytes are only
  // appended, and the running loop takes them.
  if (receiving) return 0;
  receiving = true;
  int first = 0;
  int at = 0;
  for (;;) {
    int total = 0;
    const int rc = Http2Frame::NextFrameSize(ReceiveBuffer.Data() + at, ReceiveBuffer.Length() - at,
                                             kReceiveMaxFrameSize, total, ErrorText);
    if (rc != 0) {
      // The peer broke the framing: nothing behind it can be read.
      ReceiveBuffer.Clear();
      at = 0;
      const int failed = FailConnection(static_cast<uint32_t>(rc), ErrorText.CStr());
      if (first == 0) first = failed;
      break;
    }
    if (total == 0) break;
    const int type = static_cast<unsigned char>(ReceiveBuffer.Data()[at + 3]);
    // A handler may reset the session (its response ended the request), so
    // the frame is taken out of the buffer before it runs.
    ByteString frame;
    if (frame.Assign(ReceiveBuffer.Data() + at, total) != 0) {
      first = kOutOfMemory;
      break;
    }
    at += total;
    if (at == ReceiveBuffer.Length()) {
      ReceiveBuffer.ClearKeepCapacity();
      at = 0;
    }
    const int result = HandleFrame(frame.Data(), frame.Length(), type);
    if (result != 0 && first == 0) first = result;
    if (result == kOutOfMemory) {
      first = result;
      break;
    }
    // A connection error: nothing behind the frame is read.
    if (Connection != nullptr && Connection->Failed) {
      ReceiveBuffer.Clear();
      at = 0;
      break;
    }
  }
  if (at > 0) ReceiveBuffer.DropFront(at);
  receiving = false;
  return first;
}

int Http2Session::HandleFrame(const char* data, int length, int type) {
  if (Connection != nullptr && Connection->GetLogLevel() >= 3) {
    ByteString text;
    text.Format("Received HTTP/2 Frame type is %s(%d).", FrameTypeName(type), type);
    Connection->LogDebug(text.CStr(), "HTTP2");
  }
  switch (type) {
    case kHttp2Data: return ReadFrame(data, length, &Http2Session::OnDataFrame);
    case kHttp2Headers: return ReadFrame(data, length, &Http2Session::OnHeadersFrame);
    case kHttp2Priority: return ReadFrame(data, length, &Http2Session::OnPriorityFrame);
    case kHttp2RstStream: return ReadFrame(data, length, &Http2Session::OnRstStreamFrame);
    case kHttp2Settings: return ReadFrame(data, length, &Http2Session::OnSettingsFrame);
    case kHttp2PushPromise: return ReadFrame(data, length, &Http2Session::OnPushPromiseFrame);
    case kHttp2Ping: return ReadFrame(data, length, &Http2Session::OnPingFrame);
    case kHttp2GoAway: return ReadFrame(data, length, &Http2Session::OnGoAwayFrame);
    case kHttp2WindowUpdate: return ReadFrame(data, length, &Http2Session::OnWindowUpdateFrame);
    case kHttp2Continuation: return ReadFrame(data, length, &Http2Session::OnContinuationFrame);
    default: return 0;  // unknown types are skipped
  }
}

template <class Frame>
int Http2Session::ReadFrame(const char* data, int length, int (Http2Session::*handler)(Frame&)) {
  // The header-carrying frames reach the HPACK tables through this session.
  Frame frame = [](Http2Session* session) {
    if constexpr (std::is_base_of_v<Http2HeaderBlockFrame, Frame>) {
      return Frame(session);
    } else {
      (void)session;
      return Frame();
    }
  }(this);
  if (const int rc = frame.Parse(data, length); rc != 0) {
    // A DATA frame that does not parse still used the connection's window.
    if constexpr (std::is_same_v<Frame, Http2DataFrame>) {
      if (frame.Length > 0) ConsumeReceiveWindows(frame.Length, false);
    }
    ErrorText.CopyFrom(frame.ErrorText);
    bool malformedField = false;
    if constexpr (std::is_base_of_v<Http2HeaderBlockFrame, Frame>) malformedField = frame.MalformedField;
    return RefuseUnparsed(frame.Type, frame.StreamId, rc, malformedField);
  }
  return (this->*handler)(frame);
}

int Http2Session::ConsumeReceiveWindows(int length, bool ownStream) {
  if (Connection == nullptr) return 0;
  Http2Connection& c = *Connection;
  c.ReceiveWindow = ClampWindow(static_cast<int64_t>(c.ReceiveWindow) - length);
  if (ownStream) ReceiveWindow = ClampWindow(static_cast<int64_t>(ReceiveWindow) - length);
  // A WINDOW_UPDATE made while a write waits would be held behind it, and
  // the peer would not know of the window: the write's end refills.
  if (c.Writing()) {
    RefillOwed = true;
    return 0;
  }
  return RefillReceiveWindows();
}

int Http2Session::RefillReceiveWindows() {
  RefillOwed = false;
  if (Connection == nullptr) return 0;
  Http2Connection& c = *Connection;
  const int32_t local = std::max<int32_t>(c.LocalWindowSize, 2);
  const int32_t threshold = local / 2;
  // The stream's and the connection's updates go out in one write: sent
  // apart, the second small segment waits for the first one's ACK (Nagle),
  // while the server waits for it with its window spent.
  ByteString updates;
  const bool streamOpen = (State == kHttp2Opened || State == kHttp2HalfClosedLocal) && !ResponseEnded;
  if (streamOpen && ReceiveWindow <= threshold) {
    Http2WindowUpdateFrame update;
    update.StreamId = static_cast<uint32_t>(StreamId);
    update.WindowSizeIncrement = static_cast<uint32_t>(static_cast<int64_t>(local) - ReceiveWindow);
    if (const int rc = update.Encode(updates); rc != 0) return rc;
    ReceiveWindow = local;
  }
  if (c.ReceiveWindow <= threshold) {
    Http2WindowUpdateFrame update;
    update.StreamId = 0;
    update.WindowSizeIncrement = static_cast<uint32_t>(static_cast<int64_t>(local) - c.ReceiveWindow);
    // The connection's window is refilled in every stream state.
    ByteString frame;
    if (const int rc = update.Encode(frame); rc != 0) return rc;
    if (updates.AppendString(frame) != 0) return kOutOfMemory;
    c.ReceiveWindow = local;
  }
  if (updates.IsEmpty()) return 0;
  if (c.GetLogLevel() >= 3) c.LogDebug("Send HTTP/2 Frame type is WindowUpdateFrame(8).", "HTTP2");
  return c.SendRaw(updates.Data(), updates.Length());
}

int Http2Session::DeliverFields(const PackedStringList& fields, bool endHeaders) {
  Http2Host* host = Connection != nullptr ? Connection->Engine : nullptr;
  for (int i = 0; i + 1 < fields.Count(); i += 2) {
    PackedStringList pair;
    if (pair.AppendBytes(fields.GetItem(i), fields.GetItemLength(i)) != 0 ||
        pair.AppendBytes(fields.GetItem(i + 1), fields.GetItemLength(i + 1)) != 0) {
      return kOutOfMemory;
    }
    if (std::strcmp(fields.GetItem(i), ":status") == 0) StatusSeen = 1;
    if (host != nullptr) host->Http2Event(0, &pair);
  }
  // A block without ":status" (trailers) does not end a header block for
  // the engine.
  if (endHeaders && StatusSeen != 0) {
    StatusSeen = 0;
    if (host != nullptr) return host->Http2Event(1, nullptr);
  }
  return 0;
}

int Http2Session::OnDataFrame(Http2DataFrame& frame) {
  const uint32_t stream = frame.StreamId & 0x7FFFFFFF;
  if (stream == 0) {
    return FailConnection(kHttp2ProtocolError,
                          FormatError("PROTOCOL_ERROR: Receive Data Frame with StreamIdentifier is 0.", nullptr));
  }
  const bool own = OwnStream(stream) && (State == kHttp2Opened || State == kHttp2HalfClosedLocal);
  // RFC 9113 section 6.9.1: no more than the windows this side opened. Until
  // the peer has this side's SETTINGS it may count a stream from 65535.
  if (Connection != nullptr) {
    const Http2Connection& c = *Connection;
    const int64_t streamWindow =
        static_cast<int64_t>(ReceiveWindow) +
        (c.SettingsAcknowledged ? 0 : std::max<int32_t>(0, Http2Connection::kDefaultWindow - c.AnnouncedWindowSize));
    const bool pastConnection = frame.Length > c.ReceiveWindow;
    if (pastConnection || (own && frame.Length > streamWindow)) {
      return FailConnection(kHttp2FlowControlError,
                            FormatError(pastConnection ? "FLOW_CONTROL_ERROR: Receive Data Frame of {0} bytes past the "
                                                         "connection's flow-control window of {1} bytes."
                                                       : "FLOW_CONTROL_ERROR: Receive Data Frame of {0} bytes past the "
                                                         "stream's flow-control window of {1} bytes.",
                                        static_cast<int64_t>(frame.Length),
                                        pastConnection ? static_cast<int64_t>(c.ReceiveWindow) : streamWindow));
    }
  }
  if (!own) {
    // Data of another stream, or of ours out of state, still counts against
    // the connection's window.
    if (frame.Length > 0) {
      if (const int rc = ConsumeReceiveWindows(frame.Length, false); rc != 0) return rc;
    }
    if (!OwnStream(stream)) {
      FormatError("PROTOCOL_ERROR: Receive Data Frame on stream {0}, the open stream is {1}.",
                  static_cast<int64_t>(stream), StreamId);
    } else {
      FormatError("PROTOCOL_ERROR: Receive Data Frame with error state {0}.", StateName(State));
    }
    return Refuse(kHttp2ProtocolError);
  }
  Http2Host* host = Connection != nullptr ? Connection->Engine : nullptr;
  const bool end = (frame.Flags & kHttp2FlagEndStream) != 0;
  if (host != nullptr && frame.Data.Length() > 0) {
    if (const int rc = host->Http2ResponseBody(frame.Data.Data(), frame.Data.Length()); rc != 0) {
      // The frame used the connection's window all the same.
      if (frame.Length > 0 && ConsumeReceiveWindows(frame.Length, false) == kOutOfMemory) return kOutOfMemory;
      return rc;
    }
  }
  if (end) {
    if (Connection != nullptr) Connection->LogDebug("Response Received", "Info");
    EndOwnResponse();
  }
  // The response may have ended the request and reset the session.
  if (frame.Length > 0) {
    if (const int rc = ConsumeReceiveWindows(frame.Length, State != kHttp2Idle && !end); rc != 0) return rc;
  }
  if (end && State == kHttp2Opened) State = kHttp2HalfClosedRemote;
  return 0;
}

int Http2Session::OnHeadersFrame(Http2HeadersFrame& frame) {
  const uint32_t stream = frame.StreamId & 0x7FFFFFFF;
  if (stream == 0) {
    return FailConnection(kHttp2ProtocolError, FormatError("PROTOCOL_ERROR", nullptr));
  }
  // The block has been decoded into the connection's table either way, so
  // the table stays in step with the peer's.
  if (!OwnStream(stream)) {
    FormatError("PROTOCOL_ERROR: Receive Headers Frame on stream {0}, the open stream is {1}.",
                static_cast<int64_t>(stream), StreamId);
    return Refuse(kHttp2ProtocolError);
  }
  if (State == kHttp2ReservedLocal || State == kHttp2HalfClosedRemote || State == kHttp2Idle ||
      (State == kHttp2Closed && PeerFinished != 0)) {
    FormatError("PROTOCOL_ERROR: Receive Headers Frame with error state {0}.", StateName(State));
    return Refuse(kHttp2ProtocolError);
  }
  // A stream whose response ended (reset by either side, or failed) takes
  // no more fields: those on their way are dropped.
  if (ResponseEnded) {
    FormatError("PROTOCOL_ERROR: Receive Headers Frame with error state {0}.", StateName(kHttp2Closed));
    return Refuse(kHttp2ProtocolError);
  }
  const bool endHeaders = (frame.Flags & kHttp2FlagEndHeaders) != 0;
  const bool end = (frame.Flags & kHttp2FlagEndStream) != 0;
  if (const int rc = DeliverFields(frame.DecodedHeaders, endHeaders); rc != 0) return rc;
  const int32_t before = State;
  if (end) {
    if (Connection != nullptr) Connection->LogDebug("Response Received", "Info");
    EndOwnResponse();
  }
  if (State == kHttp2Idle && before != kHttp2Idle) return 0;  // reset by the end of the request
  if (State == kHttp2ReservedRemote) State = kHttp2HalfClosedLocal;
  if (end) {
    if (State == kHttp2Opened) State = kHttp2HalfClosedRemote;
    else if (State == kHttp2Closed) PeerFinished = 1;
  }
  return 0;
}

int Http2Session::OnPriorityFrame(Http2PriorityFrame& frame) {
  if ((frame.StreamId & 0x7FFFFFFF) == 0) {
    return FailConnection(kHttp2ProtocolError, FormatError("PROTOCOL_ERROR", nullptr));
  }
  return 0;
}

int Http2Session::OnRstStreamFrame(Http2RstStreamFrame& frame) {
  const uint32_t stream = frame.StreamId & 0x7FFFFFFF;
  if (stream == 0) {
    return FailConnection(kHttp2ProtocolError,
                          FormatError("PROTOCOL_ERROR: Receive RstStream Frame with StreamIdentifier is 0.", nullptr));
  }
  // A reset of an earlier stream (crossing our own RST_STREAM) changes
  // nothing here.
  if (!OwnStream(stream)) return 0;
  if (State >= kHttp2Opened && State <= kHttp2HalfClosedLocal) {
    State = kHttp2Closed;
  } else if (State == kHttp2Idle || (State == kHttp2Closed && PeerFinished != 0)) {
    FormatError("PROTOCOL_ERROR: Receive RstStream Frame with error state {0}.", StateName(State));
    return Refuse(kHttp2ProtocolError);
  } else {
    PeerFinished = 1;
  }
  if (frame.ErrorCode == 0) {
    // NO_ERROR: the peer needs no more of the request; what it sent of the
    // response is the response.
    EndOwnResponse();
    return 0;
  }
  ByteString name;
  name.Assign(ErrorCodeName(frame.ErrorCode));
  ByteString text;
  text.Assign(FormatError("HTTP/2 Protocol Error: Stream reset. {0} Error code {1}.",
                          ErrorCodeDescription(frame.ErrorCode), name.CStr()));
  return FailStream(kHttp2StreamFailed, text.CStr());
}

int Http2Session::OnSettingsFrame(Http2SettingsFrame& frame) {
  if (Connection == nullptr) return 0;
  Http2Connection& c = *Connection;
  if ((frame.StreamId & 0x7FFFFFFF) != 0) {
    return FailConnection(kHttp2ProtocolError,
                          FormatError("PROTOCOL_ERROR: Receive Settings Frame with StreamIdentifier is not 0.", nullptr));
  }
  if ((frame.Flags & kHttp2FlagAck) != 0) {
    if (frame.Length != 0) {
      FormatError("FRAME_SIZE_ERROR: Receive Settings Frame with Ack Flags but payloadLen is {0} not 0.",
                  static_cast<int64_t>(frame.Length));
      return Refuse(kHttp2FrameSizeError);
    }
    c.SettingsAcknowledged = true;
    return 0;
  }
  static const char* const kLogTexts[] = {
      "HTTP / 2 Settings frame received. HTTP2_SETTINGS_HEADER_TABLE_SIZE : %d.",
      "HTTP / 2 Settings frame received. HTTP2_SETTINGS_ENABLE_PUSH : %d.",
      "HTTP / 2 Settings frame received. HTTP2_SETTINGS_MAX_CONCURRENT_STREAMS : %d.",
      "HTTP / 2 Settings frame received. HTTP2_SETTINGS_INITIAL_WINDOW_SIZE : %d.",
      "HTTP / 2 Settings frame received. HTTP2_SETTINGS_MAX_FRAME_SIZE : %d.",
      "HTTP / 2 Settings frame received. HTTP2_SETTINGS_MAX_HEADER_LIST_SIZE : %d."};
  const uint32_t* values = frame.Values();
  // A value outside its range is a connection error, before any value is
  // taken.
  for (const SettingRange& range : kSettingRanges) {
    const uint32_t value = values[range.id - 1];
    if (value != Http2SettingsFrame::kAbsent && (value < range.low || value > range.high)) {
      return FailConnection(range.errorCode, FormatError(range.text, static_cast<int64_t>(value)));
    }
  }
  for (int id = 1; id <= 6; ++id) {
    const uint32_t value = values[id - 1];
    if (value == Http2SettingsFrame::kAbsent) continue;
    const int32_t v = static_cast<int32_t>(std::min<uint32_t>(value, kMaxWindow));
    switch (id) {
      case 1: c.SetPeerHeaderTableSize(value); break;
      case 2: c.EnablePush = v; break;
      case 3: c.MaxConcurrentStreams = v; break;
      case 4: {
        // RFC 9113 section 6.9.2: the open stream's send window moves by the
        // change, and may not pass 2^31 - 1 by it.
        const int64_t moved = static_cast<int64_t>(SendWindow) + v - c.PeerInitialWindowSize;
        if (moved > kMaxWindow && State != kHttp2Idle && State != kHttp2Closed) {
          return FailConnection(kHttp2FlowControlError,
                                FormatError("FLOW_CONTROL_ERROR: Receive Settings Frame with "
                                            "SETTINGS_INITIAL_WINDOW_SIZE {0} that takes the stream's send window "
                                            "to {1}, above 2147483647.",
                                            static_cast<int64_t>(value), moved));
        }
        SendWindow = ClampWindow(moved);
        c.PeerInitialWindowSize = v;
        break;
      }
      case 5: c.MaxFrameSize = v; break;
      default: c.MaxHeaderListSize = v; break;
    }
    if (c.GetLogLevel() >= 1) {
      ByteString text;
      if (text.Format(kLogTexts[id - 1], static_cast<int>(v)) != 0) return kOutOfMemory;
      c.LogInfo(text.CStr(), "Info");
    }
  }
  Http2SettingsFrame ack;
  ack.StreamId = 0;
  ack.Flags = kHttp2FlagAck;
  return SendFrame(ack);
}

int Http2Session::OnPushPromiseFrame(Http2PushPromiseFrame& frame) {
  // The client announces ENABLE_PUSH 0: a promise is a connection error
  // (RFC 9113 section 8.4), and its fields never reach the response.
  if ((frame.StreamId & 0x7FFFFFFF) == 0) {
    FormatError("PROTOCOL_ERROR: Receive PushPromise Frame with StreamIdentifier is 0.", nullptr);
  } else {
    FormatError("PROTOCOL_ERROR: Receive PushPromise Frame, but enable accept PushPromise ia false.", nullptr);
  }
  return FailConnection(kHttp2ProtocolError, ErrorText.CStr());
}

int Http2Session::OnPingFrame(Http2PingFrame& frame) {
  if ((frame.StreamId & 0x7FFFFFFF) != 0) {
    return FailConnection(kHttp2ProtocolError,
                          FormatError("PROTOCOL_ERROR: Receive Ping Frame with StreamIdentifier is not 0.", nullptr));
  }
  if (frame.Length != 8) {
    FormatError("FRAME_SIZE_ERROR: Receive Ping Frame with PadLen {0} differet from Ping Frame PadLen should be {1}.",
                static_cast<int64_t>(frame.Length), 8);
    return Refuse(kHttp2FrameSizeError);
  }
  if ((frame.Flags & kHttp2FlagAck) != 0) return 0;
  Http2PingFrame ack;
  ack.StreamId = 0;
  ack.Flags = kHttp2FlagAck;
  if (ack.OpaqueData.CopyFrom(frame.OpaqueData) != 0) return kOutOfMemory;
  return SendFrame(ack);
}

int Http2Session::OnGoAwayFrame(Http2GoAwayFrame& frame) {
  if ((frame.StreamId & 0x7FFFFFFF) != 0) {
    return FailConnection(kHttp2ProtocolError,
                          FormatError("PROTOCOL_ERROR: Receive GoAway Frame with StreamIdentifier is not 0.", nullptr));
  }
  if (Connection == nullptr) return 0;
  Http2Connection& c = *Connection;
  // No new stream goes on this connection.
  c.GoAway = 1;
  c.GoAwayLastStreamId = frame.LastStreamId & 0x7FFFFFFF;
  ByteString name;
  name.Assign(ErrorCodeName(frame.ErrorCode));
  ByteString text;
  if (text.Format("HTTP/2 GOAWAY frame received. (Error: %s-%s)", name.CStr(),
                  frame.DebugData.Length() > 0 ? frame.DebugData.CStr() : ErrorCodeDescription(frame.ErrorCode)) != 0) {
    return kOutOfMemory;
  }
  if (frame.ErrorCode != 0 || c.GoAwayLastStreamId < static_cast<uint32_t>(StreamId)) c.LogInfo(text.CStr(), "Info");
  // A stream the peer will not process fails at once instead of waiting
  // for the close or the timeout.
  const bool open = State != kHttp2Idle && State != kHttp2Closed && !ResponseEnded;
  if (open && c.GoAwayLastStreamId < static_cast<uint32_t>(StreamId)) return FailStream(kHttp2StreamFailed, text.CStr());
  return 0;
}

int Http2Session::OnWindowUpdateFrame(Http2WindowUpdateFrame& frame) {
  if (frame.Length != 4) {
    FormatError("FRAME_SIZE_ERROR: Receive WindowUpdate Frame with PadLen {0} differet from PadLen should be {1}.",
                static_cast<int64_t>(frame.Length), 4);
    return Refuse(kHttp2FrameSizeError);
  }
  const uint32_t increment = frame.WindowSizeIncrement & 0x7FFFFFFF;
  if (increment == 0) {
    FormatError("PROTOCOL_ERROR: Receive WindowUpdata Frame with WindowIncrement is 0.", nullptr);
    return Refuse(kHttp2ProtocolError);
  }
  const uint32_t stream = frame.StreamId & 0x7FFFFFFF;
  // RFC 9113 section 6.9.1: a window past 2^31 - 1 is a connection error
  // for the connection's window, a stream error for a stream's.
  if (stream == 0) {
    // Connection-level: independent of the stream's state.
    if (Connection == nullptr) return 0;
    const int64_t grown = static_cast<int64_t>(Connection->SendWindow) + increment;
    if (grown > kMaxWindow) {
      return FailConnection(kHttp2FlowControlError,
                            FormatError("FLOW_CONTROL_ERROR: Receive WindowUpdate Frame that takes the connection's "
                                        "send window to {0}, above 2147483647.",
                                        grown));
    }
    Connection->SendWindow = static_cast<int32_t>(grown);
  } else if (OwnStream(stream) && State != kHttp2Idle && State != kHttp2Closed) {
    const int64_t grown = static_cast<int64_t>(SendWindow) + increment;
    if (grown > kMaxWindow) {
      return FailOwnStream(kHttp2FlowControlError,
                           FormatError("FLOW_CONTROL_ERROR: Receive WindowUpdate Frame that takes the stream's send "
                                       "window to {0}, above 2147483647.",
                                       grown));
    }
    SendWindow = static_cast<int32_t>(grown);
  }
  return 0;
}

int Http2Session::OnContinuationFrame(Http2ContinuationFrame& frame) {
  const uint32_t stream = frame.StreamId & 0x7FFFFFFF;
  if (stream == 0) {
    return FailConnection(kHttp2ProtocolError,
                          FormatError("PROTOCOL_ERROR: Receive Continuation Frame with StreamIdentifier is not 0.", nullptr));
  }
  if (!OwnStream(stream)) {
    FormatError("PROTOCOL_ERROR: Receive Continuation Frame on stream {0}, the open stream is {1}.",
                static_cast<int64_t>(stream), StreamId);
    return Refuse(kHttp2ProtocolError);
  }
  if (State == kHttp2Idle || State == kHttp2ReservedLocal || State == kHttp2ReservedRemote ||
      State == kHttp2HalfClosedRemote || (State == kHttp2Closed && PeerFinished != 0)) {
    FormatError("PROTOCOL_ERROR: Send Continuation Frame with error state {0}.", StateName(State));
    return Refuse(kHttp2ProtocolError);
  }
  return DeliverFields(frame.DecodedHeaders, (frame.Flags & kHttp2FlagEndHeaders) != 0);
}

// ---- Sending ----------------------------------------------------------------------

int Http2Session::SendFrame(Http2Frame& frame) {
  if (Connection == nullptr) return 0;
  ByteString bytes;
  if (const int rc = frame.Encode(bytes); rc != 0) return rc;
  if (Connection->GetLogLevel() >= 3) {
    ByteString text;
    text.Format("Send HTTP/2 Frame type is %s(%d).", FrameTypeName(frame.Type), frame.Type);
    Connection->LogDebug(text.CStr(), "HTTP2");
  }
  return Connection->SendRaw(bytes.Data(), bytes.Length());
}

int Http2Session::SendHeaderBlock(Http2HeadersFrame& frame) {
  if (Connection == nullptr) return 0;
  Http2Connection& c = *Connection;
  ByteString wire;
  if (const int rc = frame.Encode(wire); rc != 0) {
    // A block refused once encoded left fields in the encoder's table that
    // the peer never saw: both tables start afresh with the next block.
    if (!frame.HeaderBlockFragment.IsEmpty()) {
      c.EncoderTable.Clear();
      c.EncoderSmallestLimit = 0;
    }
    return rc;
  }
  // A block longer than the peer's frame size goes on in CONTINUATION
  // frames; END_HEADERS marks the last.
  const ByteString& block = frame.HeaderBlockFragment;
  const int most = std::max<int32_t>(c.MaxFrameSize, 1);
  if (wire.Length() - 9 > most) {
    wire.Clear();
    for (int at = 0; at < block.Length();) {
      const int n = std::min(most, block.Length() - at);
      Http2Frame piece;
      piece.Type = at == 0 ? kHttp2Headers : kHttp2Continuation;
      piece.Flags = (at == 0 ? frame.Flags & kHttp2FlagEndStream : 0) | (at + n >= block.Length() ? kHttp2FlagEndHeaders : 0);
      piece.StreamId = frame.StreamId;
      ByteString one;
      if (piece.Payload.Assign(block.Data() + at, n) != 0 || piece.Encode(one) != 0 || wire.AppendString(one) != 0) {
        return kOutOfMemory;
      }
      at += n;
    }
  }
  if (c.GetLogLevel() >= 3) {
    ByteString text;
    text.Format("Send HTTP/2 Frame type is %s(%d).", FrameTypeName(frame.Type), frame.Type);
    c.LogDebug(text.CStr(), "HTTP2");
  }
  return c.SendRaw(wire.Data(), wire.Length());
}

int Http2Session::SendHeaders(const PackedStringList& fields, bool endStream) {
  if (fields.Count() % 2 != 0) {
    FormatError("PROTOCOL_ERROR: Send Headers Frame headersSize is {0}.", fields.Count());
    return Refuse(kHttp2ProtocolError);
  }
  if (State == kHttp2ReservedRemote || State == kHttp2HalfClosedLocal || State == kHttp2Closed) {
    FormatError("PROTOCOL_ERROR: Send Headers Frame with error state {0}.", StateName(State));
    return Refuse(kHttp2ProtocolError);
  }
  const int32_t level = Connection != nullptr ? Connection->GetLogLevel() : 0;
  if (level >= 1 && Connection != nullptr) Connection->LogDebug("Sending Headers:", "Info");
  RequestHeaders.Clear();
  // The header list size as the peer counts it (RFC 7540 section 6.5.2).
  int64_t listSize = 0;
  for (int i = 0; i + 1 < fields.Count(); i += 2) {
    const char* name = fields.GetItem(i);
    const char* value = fields.GetItem(i + 1);
    if (Http2HeadersFrame::IsConnectionSpecificHeader(name, value)) continue;
    listSize += fields.GetItemLength(i) + fields.GetItemLength(i + 1) + 32;
    ByteString lower;
    if (lower.Assign(name, fields.GetItemLength(i)) != 0 || lower.ToLowerAscii() != 0) return kOutOfMemory;
    if (RequestHeaders.AppendBytes(lower.Data(), lower.Length()) != 0 ||
        RequestHeaders.AppendBytes(value, fields.GetItemLength(i + 1)) != 0) {
      return kOutOfMemory;
    }
    if (level >= 3 && Connection != nullptr) {
      ByteString line;
      line.Format("%s: %s", lower.CStr(), value);
      Connection->LogDebug(line.CStr(), "RequestHeaders");
    }
  }
  // A list above what the peer takes is refused before the encoder sees
  // it: the connection's compression state stays as the peer knows it, and
  // only this request fails.
  if (Connection != nullptr && Connection->MaxHeaderListSize > 0 && listSize > Connection->MaxHeaderListSize) {
    FormatError("The request's header list of {0} bytes is above the peer's limit of {1} bytes.", listSize,
                Connection->MaxHeaderListSize);
    return Refuse(kHttp2RefusedStream);
  }
  Http2HeadersFrame frame(this);
  frame.UseHuffman = true;
  frame.Flags = kHttp2FlagEndHeaders | (endStream ? kHttp2FlagEndStream : 0);
  frame.StreamId = static_cast<uint32_t>(StreamId);
  if (const int rc = SendHeaderBlock(frame); rc != 0) {
    if (!frame.ErrorText.IsEmpty()) {
      ErrorText.CopyFrom(frame.ErrorText);
      Refuse(rc);
    }
    return rc;
  }
  if (State == kHttp2Idle) State = kHttp2Opened;
  else if (State == kHttp2ReservedLocal) State = kHttp2HalfClosedRemote;
  if (endStream) {
    if (State == kHttp2Opened) State = kHttp2HalfClosedLocal;
    else if (State == kHttp2HalfClosedRemote) State = kHttp2Closed;
  }
  return 0;
}

int Http2Session::SendData(const char* data, int length, bool endStream) {
  if (Connection == nullptr) return 0;
  Http2Connection& c = *Connection;
  if (State == kHttp2ReservedLocal || State == kHttp2ReservedRemote || State == kHttp2HalfClosedLocal ||
      State == kHttp2Closed) {
    FormatError("PROTOCOL_ERROR: Send Data Frame with error state {0}.", StateName(State));
    return Refuse(kHttp2ProtocolError);
  }
  Http2DataFrame frame;
  frame.StreamId = static_cast<uint32_t>(StreamId);
  frame.Flags = endStream ? kHttp2FlagEndStream : 0;
  frame.PeerMaxFrameSize = static_cast<uint32_t>(c.MaxFrameSize);
  if (length > 0 && frame.Data.Assign(data, length) != 0) return kOutOfMemory;
  ByteString bytes;
  if (const int rc = frame.Encode(bytes); rc != 0) return rc;
  if (c.GetLogLevel() >= 3) c.LogDebug("Send HTTP/2 Frame type is DataFrame(0).", "HTTP2");
  if (const int rc = WaitForSendWindow(length); rc != 0) return rc;
  const int32_t configured = c.Engine != nullptr ? c.Engine->Http2WriteBlockSize() : 0;
  const int block = configured > 0 ? configured : 16384;
  if (const int rc = c.SendInBlocks(bytes.Data(), bytes.Length(), block, 0); rc != 0) return rc;
  if (c.Engine != nullptr && c.Engine->Http2Interrupted()) c.lastErrorCode = kHttp2WaitEnded;
  SendWindow -= length;
  c.SendWindow -= length;
  if (endStream) {
    if (State == kHttp2Opened) State = kHttp2HalfClosedLocal;
    else if (State == kHttp2HalfClosedRemote) State = kHttp2Closed;
  }
  return 0;
}

int Http2Session::WaitForSendWindow(int length) {
  // The wait steps read WINDOW_UPDATE frames. A stream the peer ended or
  // reset meanwhile takes no more data.
  Http2Connection& c = *Connection;
  while (SendWindow < length || c.SendWindow < length) {
    // A connection that ended opens no window: the upload fails at once,
    // with the reason of a connection error this side found.
    if (c.Failed) return kHttp2ProtocolError;
    if (c.Engine != nullptr && !c.Engine->Http2Connected()) {
      FormatError("The connection closed while the upload waited for the peer's flow-control window.", nullptr);
      return Refuse(kHttp2ProtocolError);
    }
    if (c.Engine == nullptr || c.Engine->Http2ProcessEvents() == 0) return kHttp2WaitEnded;
    if (c.Failed) return kHttp2ProtocolError;
    if (State == kHttp2Closed || ResponseEnded) {
      FormatError("PROTOCOL_ERROR: Send Data Frame with error state {0}.", StateName(kHttp2Closed));
      return Refuse(kHttp2ProtocolError);
    }
  }
  return 0;
}

int Http2Session::SendSettings(Http2SettingsFrame& frame) {
  if (State == kHttp2ReservedLocal || State == kHttp2ReservedRemote || State == kHttp2HalfClosedLocal ||
      State == kHttp2Closed) {
    FormatError("PROTOCOL_ERROR: Send Settings Frame with error state {0}.", StateName(State));
    return Refuse(kHttp2ProtocolError);
  }
  return SendFrame(frame);
}

int Http2Session::SendRstStream(uint32_t errorCode) {
  if (State == kHttp2Closed) {
    FormatError("PROTOCOL_ERROR: Send RstStream Frame with error state {0}.", StateName(State));
    return Refuse(kHttp2ProtocolError);
  }
  if (State != kHttp2Idle) State = kHttp2Closed;
  Http2RstStreamFrame frame;
  frame.StreamId = static_cast<uint32_t>(StreamId);
  frame.ErrorCode = errorCode;
  return SendFrame(frame);
}

int Http2Session::SendKeepalivePing() {
  Http2PingFrame frame;
  frame.StreamId = 0;
  char text[16];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(Http2Connection::MillisecondClock() & 0xFFFFFFFF));
  if (frame.OpaqueData.Assign(text, 8) != 0) return kOutOfMemory;
  return SendFrame(frame);
}

}  // namespace velquor

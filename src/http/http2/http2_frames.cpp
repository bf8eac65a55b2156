// Encoding and parsing of the ten HTTP/2 frame types.
#include "http/http2/http2_frames.h"

#include <cstdarg>
#include <cstring>

#include "foundation/strings/text_utils.h"
#include "http/http2/http2_connection.h"
#include "http/http2/http2_session.h"

namespace velquor {

namespace {

// Appends count zero bytes (padding). 0 or 200.
int PutZeros(WireBuffer& w, int count) {
  static const unsigned char kZeros[256] = {};
  return count > 0 ? w.PutBytes(kZeros, 0, count) : kOk;
}

// A four-byte field that the payload holds (its length is checked first).
uint32_t ReadWord(WireBuffer& in) {
  int value = 0;
  in.ReadUInt32(value);
  return static_cast<uint32_t>(value);
}

// The rest of the payload before `padding` trailing bytes (the caller has
// checked that the padding fits).
int ReadRestBeforePadding(WireBuffer& in, int padding, ByteString& out) {
  const int count = in.Remaining() - padding;
  if (count <= 0) return out.Clear();
  return in.ReadExact(count, out);
}

bool PadLengthInRange(int32_t padLength) { return padLength >= 0 && padLength <= 255; }

// A reader of a frame's payload where it lies: a copy could fail for
// memory, and its fields would then read as zeros.
struct PayloadReader : WireBuffer {
  explicit PayloadReader(const ByteString& payload) { AttachBytes(payload.Data(), 0, payload.Length()); }
};

}  // namespace

// ---- Http2Frame -------------------------------------------------------------

void Http2Frame::Clear() {
  Length = 0;
  Type = 0;
  Flags = 0;
  StreamId = 0;
  Payload.Clear();
  ErrorText.Clear();
}

const char* Http2Frame::FrameName(int type) {
  static const char* const kNames[] = {"DataFrame",     "HeadersFrame",     "PriorityFrame", "RstSteamFrame",
                                       "SettingsFrame", "PushPromishFrame", "PingFrame",     "GoawayFrame",
                                       "WindowUpdateFrame", "ContinuationFrame"};
  return type >= 0 && type <= 9 ? kNames[type] : "UnKnownFrame";
}

int Http2Frame::NextFrameSize(const char* data, int len, uint32_t maxFrameSize, int& total, ByteString& errorText) {
  total = 0;
  if (data == nullptr || len < kHeaderSize) return kOk;
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  const uint32_t length = (static_cast<uint32_t>(p[0]) << 16) | (p[1] << 8) | p[2];
  if (length > maxFrameSize) {
    errorText.Format("FRAME_SIZE_ERROR: frame length %u above SETTINGS_MAX_FRAME_SIZE %u.", length, maxFrameSize);
    return kHttp2FrameSizeError;
  }
  if (static_cast<int64_t>(len) >= kHeaderSize + static_cast<int64_t>(length)) total = kHeaderSize + static_cast<int>(length);
  return kOk;
}

int Http2Frame::Fail(int code, const char* text) {
  if (ErrorText.Assign(text) != kOk || SetLastErrorText(text) != kOk) return kOutOfMemory;
  return code;
}

int Http2Frame::FailFormat(int code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int rc = ErrorText.FormatV(format, args);
  va_end(args);
  if (rc != kOk || SetLastErrorText(ErrorText.CStr()) != kOk) return kOutOfMemory;
  return code;
}

int Http2Frame::RequireLength(int size) {
  if (Length == size) return kOk;
  return FailFormat(kHttp2FrameSizeError, "FRAME_SIZE_ERROR: %s payload of %d bytes, not %d.", FrameName(Type), Length,
                    size);
}

int Http2Frame::CheckPadding(const WireBuffer& in, int32_t padLength) {
  if (padLength <= in.Remaining()) return kOk;
  return FailFormat(kHttp2ProtocolError, "PROTOCOL_ERROR: %s padding of %d bytes, %d bytes left for it.",
                    FrameName(Type), padLength, in.Remaining());
}

int Http2Frame::Encode(ByteString& out) {
  const uint32_t size = static_cast<uint32_t>(Payload.Length());
  if (size > kMaxPayloadSize)
    return FailFormat(kHttp2FrameSizeError,
                      "FRAME_SIZE_ERROR: payload of %u bytes does not fit a frame's 24-bit length.", size);
  if (PeerMaxFrameSize != 0 && size > PeerMaxFrameSize)
    return FailFormat(kHttp2FrameSizeError,
                      "FRAME_SIZE_ERROR: payload of %u bytes above the peer's SETTINGS_MAX_FRAME_SIZE %u.", size,
                      PeerMaxFrameSize);
  WireBuffer w;
  int rc = w.PutUInt24(0);
  if (rc == kOk) rc = w.PutByte(Type);
  if (rc == kOk) rc = w.PutByte(Flags);
  if (rc == kOk) rc = w.PutUInt32(StreamId);
  if (rc == kOk) rc = w.PutBytes(Payload.Data(), 0, Payload.Length());
  if (rc == kOk) rc = w.PatchUInt24(0, size);
  if (rc == kOk) rc = out.Assign(w.Bytes(), w.Length());
  return rc;
}

int Http2Frame::EncodeWith(int type, const WireBuffer& payload, ByteString& out) {
  Type = type;
  if (Payload.Assign(payload.Bytes(), payload.Length()) != kOk) return kOutOfMemory;
  return Http2Frame::Encode(out);
}

int Http2Frame::Parse(const char* data, int len) {
  // Read in place: only the payload is copied out.
  WireBuffer in;
  in.AttachBytes(data, 0, data == nullptr || len < 0 ? 0 : len);
  int length = 0, type = 0, flags = 0, streamId = 0;
  if (in.ReadUInt24(length) != kOk || in.ReadByte(type) != kOk || in.ReadByte(flags) != kOk ||
      in.ReadUInt32(streamId) != kOk)
    return Fail(kHttp2FrameSizeError, "FRAME_SIZE_ERROR: frame shorter than its 9-byte header.");
  Length = length;
  Type = type;
  Flags = flags;
  StreamId = static_cast<uint32_t>(streamId);
  if (in.Remaining() < Length) {
    ErrorText.Format("FRAME_SIZE_ERROR: frame holds %d of its %d payload bytes.", in.Remaining(), Length);
    return Fail(kHttp2FrameSizeError, ErrorText.CStr());
  }
  return in.ReadExact(Length, Payload);
}

int Http2Frame::WritePadLength(WireBuffer& w, int32_t padLength) {
  if (padLength == 0) {
    Flags &= ~kHttp2FlagPadded;
    return kOk;
  }
  Flags |= kHttp2FlagPadded;
  return w.PutByte(padLength);
}

int Http2Frame::ReadPadLength(WireBuffer& in, int32_t& padLength, const char* errorText) {
  padLength = 0;
  if ((Flags & kHttp2FlagPadded) == 0) return kOk;
  const int pad = in.ReadByte();
  padLength = pad < 0 ? 0 : pad;
  if (pad < 0 || padLength >= Length) return Fail(kHttp2ProtocolError, errorText);
  return kOk;
}

// ---- DATA --------------------------------------------------------------------

void Http2DataFrame::Clear() {
  Http2Frame::Clear();
  PadLength = 0;
  Data.Clear();
}

int Http2DataFrame::Encode(ByteString& out) {
  if (!PadLengthInRange(PadLength)) return kNumberOutOfRange;
  WireBuffer w;
  int rc = WritePadLength(w, PadLength);
  if (rc == kOk) rc = w.PutBytes(Data.Data(), 0, Data.Length());
  if (rc == kOk) rc = PutZeros(w, PadLength);
  return rc != kOk ? rc : EncodeWith(kHttp2Data, w, out);
}

int Http2DataFrame::Parse(const char* data, int len) {
  int rc = Http2Frame::Parse(data, len);
  if (rc != kOk) return rc;
  if ((Flags & kHttp2FlagPadded) == 0) return Data.CopyFrom(Payload);
  PayloadReader in(Payload);
  const int pad = in.ReadByte();
  PadLength = pad < 0 ? 0 : pad;
  if (pad < 0 || PadLength >= Length) {
    ErrorText.Format("PROTOCOL_ERROR: Receive Data Frame with PadLength %d more than dataLen %d.", PadLength,
                     Length - PadLength - 1);
    return Fail(kHttp2ProtocolError, ErrorText.CStr());
  }
  return ReadRestBeforePadding(in, PadLength, Data);
}

// ---- header blocks -------------------------------------------------------------

void Http2HeaderBlockFrame::ClearBlock() {
  HeaderBlockFragment.Clear();
  DecodedHeaders.Clear();
  MalformedField = false;
}

int Http2HeaderBlockFrame::TakeFragment() {
  DecodedHeaders.Clear();
  if (Session == nullptr || Session->Connection == nullptr) return kOk;
  Http2Connection& c = *Session->Connection;
  const bool continues = Type == kHttp2Continuation;
  if (continues && !c.HeaderBlockPending)
    return FailFormat(kHttp2ProtocolError, "PROTOCOL_ERROR: CONTINUATION on stream %u with no header block open.",
                      StreamId & 0x7FFFFFFF);
  if (c.HeaderBlockPending && (!continues || (StreamId & 0x7FFFFFFF) != c.PendingHeaderStream))
    return FailFormat(kHttp2ProtocolError, "PROTOCOL_ERROR: %s on stream %u inside the header block of stream %u.",
                      FrameName(Type), StreamId & 0x7FFFFFFF, c.PendingHeaderStream);
  const bool ends = (Flags & kHttp2FlagEndHeaders) != 0;
  int rc = kOk;
  if (!continues && ends) {
    // The whole block is in this frame: decode it where it is.
    c.PendingHeaderBlock.Clear();
    c.HeaderBlockPending = false;
    rc = Http2HeadersFrame::DecodeHeaderBlock(HeaderBlockFragment.Data(), 0, HeaderBlockFragment.Length(), c,
                                              DecodedHeaders, ErrorText);
  } else {
    if (!continues) {
      c.PendingHeaderBlock.Clear();
      c.PendingHeaderWireBytes = 0;
    }
    // The block's frames on the wire are bounded as what they decode to is,
    // their headers and padding included: empty CONTINUATION frames too.
    c.PendingHeaderWireBytes += kHeaderSize + static_cast<int64_t>(Length);
    if (c.PendingHeaderWireBytes > Http2Connection::kMaxHeaderListSize) {
      c.PendingHeaderBlock.Clear();
      c.HeaderBlockPending = false;
      const int rc = SetHeaderListTooLarge(ErrorText);
      return rc != kOutOfMemory && SetLastErrorText(ErrorText.CStr()) != kOk ? kOutOfMemory : rc;
    }
    if (c.PendingHeaderBlock.AppendString(HeaderBlockFragment) != kOk) return kOutOfMemory;
    c.HeaderBlockPending = !ends;
    c.PendingHeaderStream = StreamId & 0x7FFFFFFF;
    if (!ends) return kOk;
    rc = Http2HeadersFrame::DecodeHeaderBlock(c.PendingHeaderBlock.Data(), 0, c.PendingHeaderBlock.Length(), c,
                                              DecodedHeaders, ErrorText);
    c.PendingHeaderBlock.Clear();
  }
  // The decoder refuses a malformed field with PROTOCOL_ERROR only once the
  // whole block is read.
  MalformedField = rc == kHttp2ProtocolError;
  if (rc != kOk && rc != kOutOfMemory && SetLastErrorText(ErrorText.CStr()) != kOk) return kOutOfMemory;
  return rc;
}

// ---- HEADERS -------------------------------------------------------------------

void Http2HeadersFrame::Clear() {
  Http2Frame::Clear();
  ClearBlock();
  UseHuffman = true;
  PadLength = 0;
  Weight = 0;
  StreamDependency = 0;
}

bool Http2HeadersFrame::IsConnectionSpecificHeader(const char* name, const char* value) {
  if (name == nullptr) return false;
  static const char* const kNames[] = {"connection", "keep-alive", "proxy-connection", "transfer-encoding", "upgrade"};
  for (const char* n : kNames)
    if (CompareNoCase(name, n) == 0) return true;
  return CompareNoCase(name, "te") == 0 && CompareNoCase(value == nullptr ? "" : value, "trailers") != 0;
}

int Http2HeadersFrame::Encode(ByteString& out) {
  if (!PadLengthInRange(PadLength)) return kNumberOutOfRange;
  WireBuffer w;
  int rc = WritePadLength(w, PadLength);
  if (rc == kOk && (Flags & kHttp2FlagPriority) != 0) {
    rc = w.PutUInt32(StreamDependency);
    if (rc == kOk) rc = w.PutByte(Weight);
  }
  if (rc == kOk && Session != nullptr && Session->Connection != nullptr) {
    rc = EncodeHeaderBlock(UseHuffman, Session->RequestHeaders, *Session->Connection, HeaderBlockFragment);
    if (rc == kHttp2ProtocolError)
      return FailFormat(rc, "PROTOCOL_ERROR: request header field %d holds a NUL, CR or LF byte.",
                        FindMalformedField(Session->RequestHeaders));
  }
  if (rc == kOk) rc = w.PutBytes(HeaderBlockFragment.Data(), 0, HeaderBlockFragment.Length());
  if (rc == kOk) rc = PutZeros(w, PadLength);
  return rc != kOk ? rc : EncodeWith(kHttp2Headers, w, out);
}

int Http2HeadersFrame::Parse(const char* data, int len) {
  int rc = Http2Frame::Parse(data, len);
  if (rc != kOk) return rc;
  PayloadReader in(Payload);
  rc = ReadPadLength(in, PadLength, "PROTOCOL_ERROR: Receive HeadersFrame have padLength more than dataLength");
  if (rc != kOk) return rc;
  if ((Flags & kHttp2FlagPriority) != 0) {
    if (in.CheckRemaining(5) != kOk)
      return FailFormat(kHttp2FrameSizeError,
                        "FRAME_SIZE_ERROR: HeadersFrame payload of %d bytes too short for its priority.", Length);
    StreamDependency = ReadWord(in);
    Weight = in.ReadByte();
  }
  rc = CheckPadding(in, PadLength);
  if (rc == kOk) rc = ReadRestBeforePadding(in, PadLength, HeaderBlockFragment);
  return rc != kOk ? rc : TakeFragment();
}

// ---- PRIORITY, RST_STREAM --------------------------------------------------------

void Http2PriorityFrame::Clear() {
  Http2Frame::Clear();
  StreamDependency = 0;
  Weight = 0;
}

int Http2PriorityFrame::Encode(ByteString& out) {
  WireBuffer w;
  int rc = w.PutUInt32(StreamDependency);
  if (rc == kOk) rc = w.PutByte(Weight);
  return rc != kOk ? rc : EncodeWith(kHttp2Priority, w, out);
}

int Http2PriorityFrame::Parse(const char* data, int len) {
  int rc = Http2Frame::Parse(data, len);
  if (rc != kOk) return rc;
  rc = RequireLength(5);
  if (rc != kOk) return rc;
  PayloadReader in(Payload);
  StreamDependency = ReadWord(in);
  Weight = in.ReadByte();
  return kOk;
}

void Http2RstStreamFrame::Clear() {
  Http2Frame::Clear();
  ErrorCode = 0;
}

int Http2RstStreamFrame::Encode(ByteString& out) {
  WireBuffer w;
  int rc = w.PutUInt32(ErrorCode);
  return rc != kOk ? rc : EncodeWith(kHttp2RstStream, w, out);
}

int Http2RstStreamFrame::Parse(const char* data, int len) {
  int rc = Http2Frame::Parse(data, len);
  if (rc != kOk) return rc;
  rc = RequireLength(4);
  if (rc != kOk) return rc;
  PayloadReader in(Payload);
  ErrorCode = ReadWord(in);
  return kOk;
}

// ---- SETTINGS ----------------------------------------------------------------------

void Http2SettingsFrame::Clear() {
  Http2Frame::Clear();
  for (int i = 0; i < 6; ++i) Values()[i] = kAbsent;
}

int Http2SettingsFrame::Encode(ByteString& out) {
  WireBuffer w;
  int rc = kOk;
  for (int id = 1; id <= 6 && rc == kOk; ++id) {
    if (Values()[id - 1] == kAbsent) continue;
    rc = w.PutUInt16(static_cast<uint32_t>(id));
    if (rc == kOk) rc = w.PutUInt32(Values()[id - 1]);
  }
  return rc != kOk ? rc : EncodeWith(kHttp2Settings, w, out);
}

int Http2SettingsFrame::Parse(const char* data, int len) {
  int rc = Http2Frame::Parse(data, len);
  if (rc != kOk) return rc;
  if ((Flags & kHttp2FlagAck) != 0 && Length != 0)
    return FailFormat(kHttp2FrameSizeError, "FRAME_SIZE_ERROR: SETTINGS acknowledgement with a payload of %d bytes.",
                      Length);
  PayloadReader in(Payload);
  while (in.Remaining() >= 6) {
    int id = 0, value = 0;
    in.ReadUInt16(id);
    in.ReadUInt32(value);
    if (id >= 1 && id <= 6) Values()[id - 1] = static_cast<uint32_t>(value);
  }
  if (Length % 6 != 0) {
    ErrorText.Format("FRAME_SIZE_ERROR: SETTINGS payload length %d is not a multiple of 6.", Length);
    return Fail(kHttp2FrameSizeError, ErrorText.CStr());
  }
  return kOk;
}

// ---- PUSH_PROMISE ------------------------------------------------------------------

void Http2PushPromiseFrame::Clear() {
  Http2Frame::Clear();
  ClearBlock();
  PadLength = 0;
  PromisedStreamId = 0;
}

int Http2PushPromiseFrame::Encode(ByteString& out) {
  if (!PadLengthInRange(PadLength)) return kNumberOutOfRange;
  WireBuffer w;
  int rc = WritePadLength(w, PadLength);
  if (rc == kOk) rc = w.PutUInt32(PromisedStreamId);
  if (rc == kOk) rc = w.PutBytes(HeaderBlockFragment.Data(), 0, HeaderBlockFragment.Length());
  if (rc == kOk) rc = PutZeros(w, PadLength);
  return rc != kOk ? rc : EncodeWith(kHttp2PushPromise, w, out);
}

int Http2PushPromiseFrame::Parse(const char* data, int len) {
  int rc = Http2Frame::Parse(data, len);
  if (rc != kOk) return rc;
  PayloadReader in(Payload);
  rc = ReadPadLength(in, PadLength, "PROTOCOL_ERROR: Receive PushPromiseFrame have padLength more than dataLength");
  if (rc != kOk) return rc;
  int promised = 0;
  if (in.ReadUInt32(promised) != kOk)
    return Fail(kReadPastEnd, "FRAME_SIZE_ERROR: PushPromiseFrame too short for the promised stream identifier");
  PromisedStreamId = static_cast<uint32_t>(promised);
  rc = CheckPadding(in, PadLength);
  if (rc == kOk) rc = ReadRestBeforePadding(in, PadLength, HeaderBlockFragment);
  return rc != kOk ? rc : TakeFragment();
}

// ---- PING, GOAWAY, WINDOW_UPDATE -----------------------------------------------------

void Http2PingFrame::Clear() {
  Http2Frame::Clear();
  OpaqueData.Clear();
}

int Http2PingFrame::Encode(ByteString& out) {
  WireBuffer w;
  int rc = w.PutBytes(OpaqueData.Data(), 0, OpaqueData.Length());
  return rc != kOk ? rc : EncodeWith(kHttp2Ping, w, out);
}

int Http2PingFrame::Parse(const char* data, int len) {
  int rc = Http2Frame::Parse(data, len);
  if (rc == kOk) rc = RequireLength(8);
  return rc != kOk ? rc : OpaqueData.CopyFrom(Payload);
}

void Http2GoAwayFrame::Clear() {
  Http2Frame::Clear();
  LastStreamId = 0;
  ErrorCode = 0;
  DebugData.Clear();
}

int Http2GoAwayFrame::Encode(ByteString& out) {
  WireBuffer w;
  int rc = w.PutUInt32(LastStreamId);
  if (rc == kOk) rc = w.PutUInt32(ErrorCode);
  if (rc == kOk) rc = w.PutBytes(DebugData.Data(), 0, DebugData.Length());
  return rc != kOk ? rc : EncodeWith(kHttp2GoAway, w, out);
}

int Http2GoAwayFrame::Parse(const char* data, int len) {
  int rc = Http2Frame::Parse(data, len);
  if (rc != kOk) return rc;
  if (Length < 8)
    return FailFormat(kHttp2FrameSizeError, "FRAME_SIZE_ERROR: GoawayFrame payload of %d bytes, at least 8 needed.",
                      Length);
  PayloadReader in(Payload);
  LastStreamId = ReadWord(in);
  ErrorCode = ReadWord(in);
  return ReadRestBeforePadding(in, 0, DebugData);
}

void Http2WindowUpdateFrame::Clear() {
  Http2Frame::Clear();
  WindowSizeIncrement = 0;
}

int Http2WindowUpdateFrame::Encode(ByteString& out) {
  WireBuffer w;
  int rc = w.PutUInt32(WindowSizeIncrement);
  return rc != kOk ? rc : EncodeWith(kHttp2WindowUpdate, w, out);
}

int Http2WindowUpdateFrame::Parse(const char* data, int len) {
  int rc = Http2Frame::Parse(data, len);
  if (rc != kOk) return rc;
  rc = RequireLength(4);
  if (rc != kOk) return rc;
  PayloadReader in(Payload);
  WindowSizeIncrement = ReadWord(in);
  if ((WindowSizeIncrement & 0x7FFFFFFF) == 0)
    return Fail(kHttp2ProtocolError, "PROTOCOL_ERROR: WINDOW_UPDATE with an increment of 0.");
  return kOk;
}

// ---- CONTINUATION ------------------------------------------------------------------

void Http2ContinuationFrame::Clear() {
  Http2Frame::Clear();
  ClearBlock();
}

int Http2ContinuationFrame::Encode(ByteString& out) {
  WireBuffer w;
  int rc = w.PutBytes(HeaderBlockFragment.Data(), 0, HeaderBlockFragment.Length());
  return rc != kOk ? rc : EncodeWith(kHttp2Continuation, w, out);
}

int Http2ContinuationFrame::Parse(const char* data, int len) {
  int rc = Http2Frame::Parse(data, len);
  if (rc != kOk) return rc;
  rc = HeaderBlockFragment.CopyFrom(Payload);
  return rc != kOk ? rc : TakeFragment();
}

}  // namespace velquor

// HTTP/2 frames (RFC 7540 sections 4.1 and 6): one class per frame type. Each
// turns its fields into the bytes of one frame (Encode) and fills them from the
// bytes of one received frame (Parse). The classes keep no protocol state:
// stream rules, flow control and the choice of END_STREAM, END_HEADERS and ACK
// belong to the session. The header-carrying frames reach the connection's
// HPACK tables through the session they were made for.
//
// Results are 0 or an HTTP/2 error code (http2_error_codes.h) with the reason
// in ErrorText and the last error text; 200 when memory runs out. Parse
// refuses what RFC 7540 section 6 makes an error of the frame itself: a
// payload of the wrong size for its type (FRAME_SIZE_ERROR), padding longer
// than the payload leaves, a WINDOW_UPDATE of 0 and a header block that
// another frame interrupts (PROTOCOL_ERROR).
#pragma once

#include <cstdint>

#include "foundation/core/error_holder.h"
#include "foundation/io/wire_buffer.h"
#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"
#include "http/http2/http2_error_codes.h"

namespace velquor {

class Http2Connection;
class Http2Session;
class HpackHeaderTable;

// The header list of received blocks passed its bound: errorText says so
// ("The response header block is too large.", as for an HTTP/1.x head).
// Returns 11 (ENHANCE_YOUR_CALM), or 200.
int SetHeaderListTooLarge(ByteString& errorText);

enum Http2FrameType : int {
  kHttp2Data = 0,
  kHttp2Headers = 1,
  kHttp2Priority = 2,
  kHttp2RstStream = 3,
  kHttp2Settings = 4,
  kHttp2PushPromise = 5,
  kHttp2Ping = 6,
  kHttp2GoAway = 7,
  kHttp2WindowUpdate = 8,
  kHttp2Continuation = 9,
};

enum Http2FrameFlag : int {
  kHttp2FlagEndStream = 0x1,
  kHttp2FlagAck = 0x1,
  kHttp2FlagEndHeaders = 0x4,
  kHttp2FlagPadded = 0x8,
  kHttp2FlagPriority = 0x20,
};

class Http2Frame : public ErrorHolder {
 public:
  static constexpr int kHeaderSize = 9;
  // SETTINGS_MAX_FRAME_SIZE before the peer's SETTINGS arrive.
  static constexpr uint32_t kDefaultMaxFrameSize = 16384;
  // The largest payload the 24-bit length field can announce.
  static constexpr uint32_t kMaxPayloadSize = 0xFFFFFF;

  Http2Frame() { Clear(); }
  virtual ~Http2Frame() = default;

  // Replaces out with the 9-byte header and Payload. 0; 6 (FRAME_SIZE_ERROR)
  // with the reason in ErrorText and out unchanged when Payload is longer
  // than kMaxPayloadSize or than PeerMaxFrameSize; 200. A HEADERS frame
  // refused so has been through the HPACK encoder already: its table holds
  // fields the peer never saw, which the sender must reset.
  virtual int Encode(ByteString& out);
  // Fills the header fields and Payload from one whole frame. 0; 6 when the
  // data is shorter than the header or than the length it announces.
  virtual int Parse(const char* data, int len);

  void Clear();

  // The frame's name as the log lines show it; "UnKnownFrame" above 9.
  static const char* FrameName(int type);

  // The frame reader's first step: how many bytes of data the next frame
  // takes. 0 with total set to the frame's size once all of it is there, or
  // to 0 while more bytes are needed; 6 (FRAME_SIZE_ERROR) with the reason in
  // errorText when the announced length is above maxFrameSize.
  static int NextFrameSize(const char* data, int len, uint32_t maxFrameSize, int& total, ByteString& errorText);

  int32_t Length = 0;
  int32_t Type = 0;
  int32_t Flags = 0;
  // The whole stream identifier word, reserved bit included.
  uint32_t StreamId = 0;
  ByteString Payload;
  ByteString ErrorText;
  // The peer's SETTINGS_MAX_FRAME_SIZE when the sender knows it, 0 when it
  // does not; Clear leaves it as it is.
  uint32_t PeerMaxFrameSize = 0;

 protected:
  // Payload = the bytes of payload, Type = type, then the base Encode.
  int EncodeWith(int type, const WireBuffer& payload, ByteString& out);
  // Records a failure in ErrorText and the last error text; returns code
  // (200 when the text cannot be stored).
  int Fail(int code, const char* text);
  int FailFormat(int code, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // 0 when Length is exactly size, else 6 (FRAME_SIZE_ERROR) naming the frame.
  int RequireLength(int size);
  // What remains at the cursor before padLength bytes of padding: 0, or 1
  // (PROTOCOL_ERROR) when the padding is longer than that.
  int CheckPadding(const WireBuffer& in, int32_t padLength);
  // The pad length byte and the PADDED flag when padLength is not 0; PADDED
  // is cleared otherwise, so no frame announces a pad length it lacks.
  int WritePadLength(WireBuffer& w, int32_t padLength);
  // Padding: the pad length byte when PADDED is set. 0, or 1 (PROTOCOL_ERROR)
  // when it is not below Length.
  int ReadPadLength(WireBuffer& in, int32_t& padLength, const char* errorText);
};

class Http2DataFrame : public Http2Frame {
 public:
  Http2DataFrame() { Clear(); }
  int Encode(ByteString& out) override;
  int Parse(const char* data, int len) override;
  void Clear();

  int32_t PadLength = 0;  // 0 = no padding
  ByteString Data;
};

// HEADERS, PUSH_PROMISE and CONTINUATION share the header block handling: a
// block is decoded once its END_HEADERS frame is in, joined from the fragments
// of every frame that carried it, so a field may straddle two frames. While a
// block is open only CONTINUATION frames of its stream may follow
// (RFC 7540 section 6.10); the connection remembers that stream.
class Http2HeaderBlockFrame : public Http2Frame {
 public:
  explicit Http2HeaderBlockFrame(Http2Session* session) : Session(session) {}

  ByteString HeaderBlockFragment;
  // Name, value, name, value ... of the block that this frame completed.
  PackedStringList DecodedHeaders;
  // Not owned; without a session nothing is encoded or decoded by HPACK.
  Http2Session* Session;
  // The block decoded whole, HPACK in step, but a field holds NUL, CR or
  // LF: the message is malformed, an error of its stream alone.
  bool MalformedField = false;

 protected:
  void ClearBlock();
  // Adds HeaderBlockFragment to the connection's pending block and decodes the
  // whole block into DecodedHeaders when END_HEADERS is set. 0; 1
  // (PROTOCOL_ERROR) for a HEADERS or PUSH_PROMISE while a block is open, a
  // CONTINUATION of another stream or with no block open (the open block
  // stays as it was); 11 (ENHANCE_YOUR_CALM) for a block whose frames take
  // more than Http2Connection::kMaxHeaderListSize bytes on the wire; the
  // decoder's code (1, 9, 11, 200).
  int TakeFragment();
};

class Http2HeadersFrame : public Http2HeaderBlockFrame {
 public:
  explicit Http2HeadersFrame(Http2Session* session = nullptr) : Http2HeaderBlockFrame(session) { Clear(); }
  // With a session the block is encoded from its RequestHeaders; without one
  // HeaderBlockFragment goes out as stored.
  int Encode(ByteString& out) override;
  // 0; 1 for padding longer than the payload leaves; 6 when PRIORITY is set
  // and the payload is too short for it; TakeFragment's result.
  int Parse(const char* data, int len) override;
  void Clear();

  // Fields that never go into an HTTP/2 request (RFC 7540 section 8.1.2.2).
  static bool IsConnectionSpecificHeader(const char* name, const char* value);

  // HPACK (hpack.cpp).
  // Replaces out with the header block of fields (name, value, ...) encoded
  // against the connection's encoder table; a size update that the
  // connection owes comes first. out keeps its storage from block to block.
  // 0; 1 (PROTOCOL_ERROR) when a name or value holds NUL, CR or LF; 200.
  // A refused block leaves out empty; when the fields before the refused one
  // had entered the table, the table starts afresh and the next block opens
  // with a size update to 0, so that the peer's table does too.
  static int EncodeHeaderBlock(bool useHuffman, const PackedStringList& fields, Http2Connection& connection,
                               ByteString& out);
  // The number (from 0) of the first field of fields (name, value, ...) whose
  // name or value holds NUL, CR or LF; -1 when none does.
  static int FindMalformedField(const PackedStringList& fields);
  // Decodes len bytes at data + offset with the connection's decoder table,
  // appending name and value of each field to out. 0; 9 (COMPRESSION_ERROR)
  // with the reason in errorText, the fields before the failure left in out;
  // 1 (PROTOCOL_ERROR) when a field holds NUL, CR or LF: the whole block is
  // still decoded into the table, out keeps the fields before that one; 11
  // (ENHANCE_YOUR_CALM) when the fields pass the connection's
  // HeaderListRoom, which each field decoded lessens; 200.
  static int DecodeHeaderBlock(const char* data, int offset, int len, Http2Connection& connection,
                               PackedStringList& out, ByteString& errorText);
  // Appends the integer with an N-bit prefix; the bits above the prefix in
  // the first byte are left 0. 0 or 200.
  static int EncodeInteger(uint32_t value, int prefixBits, ByteString& out);
  // Reads an integer with an N-bit prefix at the cursor. 0; 9 when it runs
  // past the end or does not fit in 31 bits (cursor then unspecified).
  static int DecodeInteger(WireBuffer& buffer, int prefixBits, uint32_t& value);
  // Appends a string literal, Huffman-coded when useHuffman is set. 0 or 200.
  static int EncodeString(const char* text, int len, bool useHuffman, ByteString& out);
  // Reads one string literal at the cursor into out. 0, 9 or 200.
  static int DecodeString(WireBuffer& buffer, ByteString& out);

  bool UseHuffman = true;
  int32_t PadLength = 0;
  int32_t Weight = 0;  // one byte on the wire
  // E bit and 31-bit stream dependency as one word.
  uint32_t StreamDependency = 0;
};

class Http2PriorityFrame : public Http2Frame {
 public:
  Http2PriorityFrame() { Clear(); }
  int Encode(ByteString& out) override;
  // 0, or 6 (FRAME_SIZE_ERROR) unless the payload is 5 bytes.
  int Parse(const char* data, int len) override;
  void Clear();

  uint32_t StreamDependency = 0;
  int32_t Weight = 0;
};

class Http2RstStreamFrame : public Http2Frame {
 public:
  Http2RstStreamFrame() { Clear(); }
  int Encode(ByteString& out) override;
  // 0, or 6 (FRAME_SIZE_ERROR) unless the payload is 4 bytes.
  int Parse(const char* data, int len) override;
  void Clear();

  uint32_t ErrorCode = 0;
};

class Http2SettingsFrame : public Http2Frame {
 public:
  static constexpr uint32_t kAbsent = 0xFFFFFFFF;

  Http2SettingsFrame() { Clear(); }
  // The values that are not absent, identifiers 1 to 6 in order; every value
  // absent gives an empty payload (the ACK frame).
  int Encode(ByteString& out) override;
  // Identifiers 1 to 6 store their value, others are skipped. 6
  // (FRAME_SIZE_ERROR) for an ACK with a payload, and when the payload length
  // is not a multiple of 6, after the whole entries were read.
  int Parse(const char* data, int len) override;
  void Clear();

  // Identifier i (1..6) is Values()[i - 1].
  uint32_t* Values() { return &HeaderTableSize; }

  uint32_t HeaderTableSize = kAbsent;
  uint32_t EnablePush = kAbsent;
  uint32_t MaxConcurrentStreams = kAbsent;
  uint32_t InitialWindowSize = kAbsent;
  uint32_t MaxFrameSize = kAbsent;
  uint32_t MaxHeaderListSize = kAbsent;
};

class Http2PushPromiseFrame : public Http2HeaderBlockFrame {
 public:
  explicit Http2PushPromiseFrame(Http2Session* session = nullptr) : Http2HeaderBlockFrame(session) { Clear(); }
  int Encode(ByteString& out) override;
  // 0; 1 for a pad length not below Length or longer than what follows the
  // promised stream identifier; 1080 when the payload is too short for the
  // promised stream identifier; TakeFragment's result.
  int Parse(const char* data, int len) override;
  void Clear();

  int32_t PadLength = 0;
  uint32_t PromisedStreamId = 0;
};

class Http2PingFrame : public Http2Frame {
 public:
  Http2PingFrame() { Clear(); }
  int Encode(ByteString& out) override;
  // 0, or 6 (FRAME_SIZE_ERROR) unless the payload is 8 bytes.
  int Parse(const char* data, int len) override;
  void Clear();

  ByteString OpaqueData;
};

class Http2GoAwayFrame : public Http2Frame {
 public:
  Http2GoAwayFrame() { Clear(); }
  int Encode(ByteString& out) override;
  // 0, or 6 (FRAME_SIZE_ERROR) for a payload under 8 bytes.
  int Parse(const char* data, int len) override;
  void Clear();

  uint32_t LastStreamId = 0;
  uint32_t ErrorCode = 0;
  ByteString DebugData;
};

class Http2WindowUpdateFrame : public Http2Frame {
 public:
  Http2WindowUpdateFrame() { Clear(); }
  int Encode(ByteString& out) override;
  // 0; 6 (FRAME_SIZE_ERROR) unless the payload is 4 bytes; 1 (PROTOCOL_ERROR)
  // for an increment of 0.
  int Parse(const char* data, int len) override;
  void Clear();

  uint32_t WindowSizeIncrement = 0;  // reserved bit included
};

class Http2ContinuationFrame : public Http2HeaderBlockFrame {
 public:
  explicit Http2ContinuationFrame(Http2Session* session = nullptr) : Http2HeaderBlockFrame(session) { Clear(); }
  int Encode(ByteString& out) override;
  // 0 or TakeFragment's result.
  int Parse(const char* data, int len) override;
  void Clear();
};

}  // namespace velquor

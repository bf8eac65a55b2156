// WebSocketFrame: one WebSocket message, its first frame plus the chain of
// continuation frames that belong to it. Builds the wire bytes of such a chain
// and parses received bytes back into it incrementally, in RFC 6455 framing
// (version nonzero) or in the draft-76 framing of text frames between 0x00 and
// 0xFF (version 0). The client masks what it sends, the server does not.
//
// With foldsFragments set, the fragments of a received message cost their
// bytes: once a fragment is complete and the next begins, what it holds
// that was not delivered joins the first frame's payload, and its frame
// takes the next fragment, so the chain holds at most one fragment frame.
// Without it every fragment keeps a frame of its own in the chain.
//
// A control frame (close, ping, pong) that arrives while the fragments of a
// message are collected is not part of the message: it is parsed into
// ControlFrame(), and the message goes on collecting once the owner has
// handled it and called ClearControlFrame().
//
// The parser refuses what RFC 6455 makes a reason to fail the connection:
// reserved opcodes, RSV bits no extension allows, control frames that are
// fragmented or longer than 125 bytes, a close payload of one byte, with a
// code section 7.4 forbids or with a reason that is not UTF-8, and a
// continuation frame with no message open. closeCode then says which close
// code the connection fails with.
#pragma once

#include <climits>
#include <cstdint>

#include "foundation/containers/lazy_pointer_array.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

// A received frame breaks the framing rules; the reason is in errorText.
constexpr int kWebSocketProtocolError = 4003;

// The largest payload a buffer can hold: a frame that announces more is
// refused with 1009.
constexpr int64_t kWsMaxPayload = INT32_MAX - 1;

// The close codes of a refused frame (RFC 6455 section 7.4.1).
constexpr int kWsCloseProtocolError = 1002;
constexpr int kWsCloseInvalidData = 1007;
constexpr int kWsCloseMessageTooBig = 1009;

// The RSV bits as they lie in a frame's first byte, for allowedRsv.
constexpr int kWsRsv1 = 0x40;
constexpr int kWsRsv2 = 0x20;
constexpr int kWsRsv3 = 0x10;

enum WebSocketParseState : int {
  kWsExpectFirstByte = 0,
  kWsExpectSecondByte = 1,
  kWsExpectExtendedLength = 2,
  kWsExpectMaskingKey = 3,
  kWsExpectPayload = 4,
  kWsCollectingFragments = 5,
  kWsMessageComplete = 6,
};

enum WebSocketOpcode : int {
  kWsContinuation = 0,
  kWsText = 1,
  kWsBinary = 2,
  kWsClose = 8,
  kWsPing = 9,
  kWsPong = 10,
};

// What a receiver requires of the mask bit of its peer's frames.
enum WebSocketMaskRule : int {
  kWsMaskNotChecked = 0,
  kWsMaskRequired = 1,   // a server: every client frame is masked
  kWsMaskForbidden = 2,  // a client: no server frame is masked
};

class WebSocketFrame {
 public:
  WebSocketFrame();
  ~WebSocketFrame();
  WebSocketFrame(const WebSocketFrame&) = delete;
  WebSocketFrame& operator=(const WebSocketFrame&) = delete;

  // A new empty frame (version 13, state 0), not a copy.
  WebSocketFrame* Clone() const;

  // State 0, every flag and length 0, key and payload empty, fragments and a
  // held control frame deleted; version, mask rule, allowed RSV bits and
  // foldsFragments kept.
  void Clear();
  // Builds the message data[offset, offset + length) with opcode, cut into
  // frames of fragmentSize bytes (one frame when fragmentSize is below 1),
  // each masked with its own random key when masked is set. 0 or 200.
  int Reset(int version, int opcode, int masked, const void* data, int offset, int length, int fragmentSize);
  // A close frame: the code as 2 bytes big-endian, then the reason. 0 or 200.
  int SetClose(int version, int closeCode, const char* reason, int masked);
  // Appends the wire bytes of this frame alone. 0 or 200.
  int Serialize(ByteString& out) const;
  // Serialize of the frame, then of each fragment in order. 0 or 200.
  int SerializeAll(ByteString& out) const;
  // Appends the wire bytes of one RFC 6455 frame made straight from data
  // (masked with a fresh random key when masked is set). 0 or 200.
  static int AppendFrameWire(ByteString& out, int fin, int rsv1, int opcode, int masked, const void* data, int length);
  // Appends the wire bytes of the message data[0, length) as Reset and
  // SerializeAll would make them, without building the frames: frames of
  // fragmentSize bytes (one when fragmentSize is below 1), RSV1 on the first
  // when rsv1 is set, each masked with its own key when masked is set. 0 or 200.
  static int AppendMessageWire(ByteString& out, int opcode, int rsv1, int masked, const void* data, int length,
                               int fragmentSize);
  // Consumes bytes[pos, length), advancing pos; resumable across calls. One
  // call takes at most this frame's own remaining bytes and one further frame,
  // so callers loop while bytes remain and pos moves. A payload is taken as
  // its bytes arrive. 0 (also while more bytes
  // are needed), 200, or 4003 with the reason in errorText and the close code
  // in closeCode.
  int Parse(const unsigned char* bytes, int& pos, int length);

  // The message is complete, or while fragments are collected the chain holds
  // payload not yet delivered.
  bool IsDeliverable();
  // Appends the payload of the frame and of every fragment. 0 or 200.
  int AppendMessageData(ByteString& out) const;
  // The bytes the message holds now, not yet delivered: the payloads of the
  // frame and of its fragments (one frame's with foldsFragments).
  int64_t HeldPayloadBytes() const;
  // Appends the frame's payload, then that of its last fragment once that is
  // complete. 0 or 200.
  int AppendLastFragmentData(ByteString& out);
  // Empties the frame's payload and that of its last fragment once that is
  // complete.
  void ClearLastFragmentData();
  // The fragment at index (an empty frame is created in an empty slot); null
  // for a negative index, an index past the end, or no fragment list.
  WebSocketFrame* Fragment(int index);
  int FragmentCount() const { return fragments == nullptr ? 0 : fragments->Count(); }

  // A complete control frame that arrived between fragments, or null.
  WebSocketFrame* ControlFrame() const;
  // Drops the held control frame so that parsing goes on.
  void ClearControlFrame();

  // The standard text of a close code; "" for codes without one.
  static const char* CloseCodeText(int code);
  // 1 when every byte is CR, LF or 0x20-0x7E, and for null data or length below 1.
  static int IsPrintableText(const void* data, int offset, int length);

  int32_t state = kWsExpectFirstByte;
  int32_t version = 13;
  int32_t fin = 0, rsv1 = 0, rsv2 = 0, rsv3 = 0;
  int32_t opcode = 0;
  int32_t masked = 0;
  int64_t payloadLength = 0;
  ShortString maskingKey;
  ByteString payload;
  LazyPointerArray<WebSocketFrame>* fragments = nullptr;
  // Checked on every received frame; fragments and control frames inherit it.
  int32_t maskRule = kWsMaskNotChecked;
  // The RSV bits (kWsRsv1 ...) that the negotiated extensions let the first
  // frame of a received text or binary message carry (permessage-deflate:
  // RSV1); 0 without extensions. Continuation and control frames carry none.
  int32_t allowedRsv = 0;
  // Received fragments fold into the first frame (above); kept by Clear.
  bool foldsFragments = false;
  // Why the last Parse returned 4003 and the close code that says so (1002,
  // 1007, 1009); "" and 0 otherwise.
  const char* errorText = "";
  int32_t closeCode = 0;

 private:
  int ParseDraft76(const unsigned char* bytes, int& pos, int length);
  int ParseFragments(const unsigned char* bytes, int& pos, int length);
  // 0, or 4003 when a received close frame's payload breaks a rule.
  int CheckClosePayload();
  int Fail(const char* text, int code = kWsCloseProtocolError);
  WebSocketFrame* LastFragment();
  WebSocketFrame* AppendFragment();

  WebSocketFrame* controlFrame_ = nullptr;
  // A continuation frame of the message that owns it (kept by Clear).
  bool continues_ = false;
};

}  // namespace velquor

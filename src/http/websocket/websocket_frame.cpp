// WebSocket framing: building, serializing and parsing message chains.
#include "http/websocket/websocket_frame.h"

#include <climits>
#include <cstring>
#include <new>

#include "crypto/random_source.h"
#include "foundation/strings/text_utils.h"

namespace velquor {

namespace {

// Kept unsigned so that it compares with 64-bit wire lengths without a sign conversion. A length
// that passes this limit also fits an int, which the later casts rely on.
constexpr uint64_t kMaxPayload = kWsMaxPayload;

// dst[i] = src[i] ^ key[i mod 4] over n bytes, which must not overlap: 32
// bytes a step, then one 16-byte step; a rest of a 16-byte or longer run is
// done as its last 16 bytes again (with the key turned to their offset), a
// shorter run 8, 4 and 1 bytes a step.
void MaskCopy(unsigned char* dst, const unsigned char* src, int n, const unsigned char key[4]) {
  typedef uint32_t Block __attribute__((vector_size(16)));
  // Loading and storing through memcpy lets src and dst have any alignment.
  const auto mask16 = [dst, src](int at, const Block& k) {
    Block a;
    std::memcpy(&a, src + at, 16);
    a ^= k;
    std::memcpy(dst + at, &a, 16);
  };
  // Because the word keeps the key's memory order, XOR with words loaded the same way matches the
  // byte-by-byte rule on either byte order.
  uint32_t word;  // the key as it lies in memory
  std::memcpy(&word, key, 4);
  const Block k = {word, word, word, word};
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    mask16(i, k);
    mask16(i + 16, k);
  }
  if (i + 16 <= n) {
    mask16(i, k);
    i += 16;
  }
  // Taken for n = 0 and for multiples of 16, where nothing is left over.
  if (i == n) return;
  if (n >= 16) {
    // With n = 21 the loops above stop at 16 and at is 5, so bytes 5 to 20 are done and 5 to 15
    // are written twice. That is harmless only because src still holds the original bytes; in
    // place, the second XOR would undo the first.
    const int at = n - 16;
    // The key as it applies from at on: its bytes turned by at mod 4, which
    // in the word is a rotation (towards the low byte where that comes first).
    const int shift = 8 * (at & 3);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // For at = 5 the shift is 8 and key bytes k0 k1 k2 k3 become k1 k2 k3 k0, so byte 5 meets
    // key[1] as it should. Shift 0 is handled apart because shifting a 32-bit value by 32 is
    // undefined.
    const uint32_t turned = shift == 0 ? word : (word >> shift) | (word << (32 - shift));
#else
    const uint32_t turned = shift == 0 ? word : (word << shift) | (word >> (32 - shift));
#endif
    mask16(at, Block{turned, turned, turned, turned});
    return;
  }
  // Only runs shorter than 16 get here, with i at 0. A run of 15 goes as 8, 4 and 3 single bytes;
  // i stays a multiple of 4 up to the last loop, so the key needs no turning.
  if (i + 8 <= n) {
    const uint64_t k8 = static_cast<uint64_t>(word) | static_cast<uint64_t>(word) << 32;
    uint64_t a;
    std::memcpy(&a, src + i, 8);
    a ^= k8;
    std::memcpy(dst + i, &a, 8);
    i += 8;
  }
  if (i + 4 <= n) {
    uint32_t a;
    std::memcpy(&a, src + i, 4);
    a ^= word;
    std::memcpy(dst + i, &a, 4);
    i += 4;
  }
  for (; i < n; ++i) dst[i] = static_cast<unsigned char>(src[i] ^ key[i & 3]);
}

// The codes a close frame may carry (RFC 6455 section 7.4 and the IANA
// registry): 1000-1003, 1007-1014 and 3000-4999.
bool IsSendableCloseCode(int code) {
  // Leaves out 1004, which is reserved, and 1005, 1006 and 1015, which only report a condition
  // locally and never travel in a frame.
  return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) || (code >= 3000 && code <= 4999);
}

// Masking keys come from the operating system's source in blocks of 128
// keys, one block per thread, so that a frame costs no system call.
void NextMaskingKey(unsigned char key[4]) {
  thread_local unsigned char pool[512];
  // Starting at the pool's size makes a thread's first call fill the pool. Keys are taken 4 bytes
  // at a time, so used meets 512 exactly and the equality test below is enough.
  thread_local int used = static_cast<int>(sizeof(pool));
  if (used == static_cast<int>(sizeof(pool))) {
    RandomSource().Fill(pool, 0, static_cast<int>(sizeof(pool)));
    used = 0;
  }
  std::memcpy(key, pool + used, 4);
  // A key handed out is not kept.
  std::memset(pool + used, 0, 4);
  used += 4;
}

// The header of an RFC 6455 frame (at most 14 bytes); its length.
int WriteHeader(unsigned char* header, int fin, int rsv1, int rsv2, int rsv3, int opcode, uint64_t length,
                const unsigned char* key) {
  int n = 0;
  // The flags count as set when nonzero, not only when 1: Parse stores them as the bits it found,
  // such as 0x80 for fin.
  header[n++] = static_cast<unsigned char>((fin ? 0x80 : 0) | (rsv1 ? 0x40 : 0) | (rsv2 ? 0x20 : 0) |
                                           (rsv3 ? 0x10 : 0) | (opcode & 0x0F));
  const unsigned char maskBit = key != nullptr ? 0x80 : 0;
  // The shortest of three length forms is chosen: 125 is the single byte 125, 126 becomes 126 00
  // 7E, and 65536 becomes 127 followed by eight big-endian bytes. The longest header is thus 2 + 8
  // + 4 = 14 bytes.
  if (length < 126) {
    header[n++] = static_cast<unsigned char>(maskBit | length);
  } else if (length <= 0xFFFF) {
    header[n++] = static_cast<unsigned char>(maskBit | 126);
    header[n++] = static_cast<unsigned char>(length >> 8);
    header[n++] = static_cast<unsigned char>(length);
  } else {
    header[n++] = static_cast<unsigned char>(maskBit | 127);
    for (int shift = 56; shift >= 0; shift -= 8) header[n++] = static_cast<unsigned char>(length >> shift);
  }
  if (key != nullptr) {
    std::memcpy(header + n, key, 4);
    n += 4;
  }
  return n;
}

// Appends header and payload (masked with key when it is set) to out.
int AppendWire(ByteString& out, int fin, int rsv1, int rsv2, int rsv3, int opcode, const unsigned char* data,
               int length, const unsigned char* key) {
  unsigned char header[14];
  const int n = WriteHeader(header, fin, rsv1, rsv2, rsv3, opcode, static_cast<uint64_t>(length), key);
  const int old = out.Length();
  // The limit is tested by subtraction, since adding the three lengths first could overflow an
  // int. The write pointer is fetched only after Resize has made room.
  if (length > INT32_MAX - 1 - old - n || out.Resize(old + n + length) != kOk) return kOutOfMemory;
  auto* dst = reinterpret_cast<unsigned char*>(out.MutableData()) + old;
  std::memcpy(dst, header, static_cast<std::size_t>(n));
  if (key != nullptr) {
    MaskCopy(dst + n, data, length, key);
  } else if (length > 0) {
    std::memcpy(dst + n, data, static_cast<std::size_t>(length));
  }
  return kOk;
}

// Gives callers four readable bytes whatever the key's length, so a frame whose key was never
// filled is not read past its end.
const unsigned char* KeyBytes(const ShortString& key) {
  static const unsigned char kZeroKey[4] = {};
  return key.Length() >= 4 ? key.Bytes() : kZeroKey;
}

}  // namespace

// Clear deletes fragments and controlFrame_, which works here because the member initializers have
// already set both to null.
WebSocketFrame::WebSocketFrame() { Clear(); }

WebSocketFrame::~WebSocketFrame() {
  delete fragments;
  delete controlFrame_;
}

// The caller owns the result and must check it for null, which a failed allocation gives. Mask
// rule, allowed RSV bits and foldsFragments start at their defaults and are not taken from this
// frame.
WebSocketFrame* WebSocketFrame::Clone() const { return new (std::nothrow) WebSocketFrame(); }

// Pointers obtained earlier from Fragment or ControlFrame are dangling after this call.
// ParseFragments relies on maskRule and continues_ surviving when it reuses a fragment frame.
void WebSocketFrame::Clear() {
  state = kWsExpectFirstByte;
  fin = rsv1 = rsv2 = rsv3 = 0;
  opcode = 0;
  masked = 0;
  payloadLength = 0;
  maskingKey.Clear();
  // The payload keeps its storage: a connection parses or builds frames of
  // similar sizes one after another.
  payload.ClearKeepCapacity();
  delete fragments;
  fragments = nullptr;
  delete controlFrame_;
  controlFrame_ = nullptr;
  errorText = "";
  closeCode = 0;
}

WebSocketFrame* WebSocketFrame::LastFragment() { return fragments == nullptr ? nullptr : fragments->Last(); }

// Creates the list on first use and returns null when either allocation fails. allowedRsv is
// deliberately not passed on in effect: it stays 0 in a fragment, as continuation frames may carry
// no RSV bit.
WebSocketFrame* WebSocketFrame::AppendFragment() {
  if (fragments == nullptr) fragments = new (std::nothrow) LazyPointerArray<WebSocketFrame>();
  WebSocketFrame* f = fragments == nullptr ? nullptr : fragments->AppendNew();
  if (f != nullptr) {
    f->maskRule = maskRule;
    f->continues_ = true;
  }
  return f;
}

WebSocketFrame* WebSocketFrame::Fragment(int index) {
  if (fragments == nullptr || index < 0) return nullptr;
  return fragments->At(index);
}

// Splits iteratively: this frame takes the first piece, and each later piece is built by a nested
// Reset on an appended fragment. With length 10 and fragmentSize 4 the payloads are 4, 4 and 2
// bytes. After a failure the chain may be only partly built.
int WebSocketFrame::Reset(int version_, int opcode_, int masked_, const void* data, int offset, int length,
                          int fragmentSize) {
  Clear();
  version = version_;
  opcode = opcode_;
  const auto* bytes = static_cast<const unsigned char*>(data);
  // Null data or a negative length still yields a valid message, a single empty frame with fin
  // set.
  if (bytes == nullptr || length < 0) length = 0;
  // Version 0 puts all the data in one payload; masked_ and fragmentSize have no effect.
  if (version == 0) return length > 0 ? payload.Assign(bytes + offset, length) : kOk;
  const int first = fragmentSize < 1 || length < fragmentSize ? length : fragmentSize;
  if (first > 0 && payload.Assign(bytes + offset, first) != kOk) return kOutOfMemory;
  payloadLength = first;
  masked = masked_ != 0;
  if (masked) {
    unsigned char key[4];
    NextMaskingKey(key);
    if (maskingKey.Assign(key, 4) != kOk) return kOutOfMemory;
  }
  // The nested calls below end here. A piece is never longer than fragmentSize, so it needs no
  // further split, and only the caller knows whether it is the last one and sets its fin.
  if (opcode == kWsContinuation) return kOk;
  if (first == length) {
    fin = 1;
    return kOk;
  }
  for (int at = first; at < length; at += fragmentSize) {
    const int piece = length - at < fragmentSize ? length - at : fragmentSize;
    WebSocketFrame* f = AppendFragment();
    if (f == nullptr || f->Reset(version, kWsContinuation, masked, bytes, offset + at, piece, fragmentSize) != kOk)
      return kOutOfMemory;
    // Exactly one frame of a split message ends it; the first frame and the middle ones keep fin
    // at 0.
    if (at + piece == length) f->fin = 1;
  }
  return kOk;
}

int WebSocketFrame::SetClose(int version_, int closeCode, const char* reason, int masked_) {
  ByteString body;
  // 1000 is 0x03E8 and goes out as 03 E8. The parameter hides the member closeCode, which
  // describes a failed Parse and which Reset leaves at 0.
  const unsigned char code[2] = {static_cast<unsigned char>(closeCode >> 8), static_cast<unsigned char>(closeCode)};
  if (body.Assign(code, 2) != kOk || (reason != nullptr && body.AppendText(reason) != kOk)) return kOutOfMemory;
  // A fragmentSize of -1 keeps the close in one frame, as control frames may not be fragmented.
  return Reset(version_, kWsClose, masked_, body.Data(), 0, body.Length(), -1);
}

// The payload member stays unmasked: masking happens while copying into out, so the same frame can
// be serialized again with the same bytes as result.
int WebSocketFrame::Serialize(ByteString& out) const {
  if (version == 0) {
    // The draft's closing frame is fixed, so a code and reason stored by SetClose are not sent.
    // The length is given because the literal contains a zero byte.
    if (opcode == kWsClose) return out.AppendBytes("\xFF\x00", 2);
    if (out.AppendChar(0x00) != kOk || out.AppendString(payload) != kOk) return kOutOfMemory;
    // 0xFF never occurs in UTF-8 text, which is what lets it mark the end.
    return out.AppendChar(static_cast<char>(0xFF));
  }
  return AppendWire(out, fin, rsv1, rsv2, rsv3, opcode, payload.Bytes(), payload.Length(),
                    masked ? KeyBytes(maskingKey) : nullptr);
}

int WebSocketFrame::AppendFrameWire(ByteString& out, int fin, int rsv1, int opcode, int masked, const void* data,
                                    int length) {
  if (data == nullptr || length < 0) length = 0;
  // Left unset when masked is 0; AppendWire then gets null instead of the key and does not read
  // it.
  unsigned char key[4];
  if (masked) NextMaskingKey(key);
  return AppendWire(out, fin, rsv1, 0, 0, opcode, static_cast<const unsigned char*>(data), length,
                    masked ? key : nullptr);
}

int WebSocketFrame::AppendMessageWire(ByteString& out, int opcode, int rsv1, int masked, const void* data, int length,
                                      int fragmentSize) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (bytes == nullptr || length < 0) length = 0;
  const int piece = fragmentSize < 1 || length < fragmentSize ? length : fragmentSize;
  int at = 0;
  // The body runs once even for length 0, so an empty message still produces its one frame.
  do {
    const int n = length - at < piece ? length - at : piece;
    // For length 10 and fragmentSize 4 this writes opcode with 4 bytes, a continuation with 4 and
    // a continuation with 2 that has fin set. If a later frame fails, the earlier ones remain in
    // out.
    const int rc = AppendFrameWire(out, at + n >= length, at == 0 ? rsv1 : 0, at == 0 ? opcode : kWsContinuation,
                                   masked, bytes + at, n);
    if (rc != kOk) return rc;
    at += n;
  } while (at < length);
  return kOk;
}

int WebSocketFrame::SerializeAll(ByteString& out) const {
  int rc = Serialize(out);
  // The count is 0 while there is no list, so fragments is not dereferenced when null.
  for (int i = 0; rc == kOk && i < FragmentCount(); ++i) rc = fragments->At(i)->Serialize(out);
  return rc;
}

// Returns the error code so that a check can fail in one statement. Only the pointer is stored, so
// text must outlive the frame, as the string literals passed here do.
int WebSocketFrame::Fail(const char* text, int code) {
  errorText = text;
  closeCode = code;
  return kWebSocketProtocolError;
}

int WebSocketFrame::CheckClosePayload() {
  const int n = payload.Length();
  // A close without a code is allowed; if there is a body, it must begin with the full two-byte
  // code.
  if (n == 0) return kOk;
  if (n == 1) return Fail("close frame with a one-byte payload");
  if (!IsSendableCloseCode((payload.Bytes()[0] << 8) | payload.Bytes()[1]))
    return Fail("close frame with a code that may not be sent");
  int units = 0;
  // The conversion gets no output buffer, as only its result matters: 0 is taken to mean the
  // reason is not valid UTF-8.
  if (Utf8ToUtf16Le(nullptr, &units, payload.Bytes() + 2, n - 2) == 0)
    return Fail("close reason that is not UTF-8", kWsCloseInvalidData);
  return kOk;
}

// Progress is kept in state and the members, so a call that runs out of input returns 0 and the
// next one resumes. Bytes from pos on were not consumed, and the caller must present them again
// together with the new ones.
int WebSocketFrame::Parse(const unsigned char* bytes, int& pos, int length) {
  if (bytes == nullptr || length < 1) return kOk;
  if (version == 0) return ParseDraft76(bytes, pos, length);
  for (;;) {
    switch (state) {
      case kWsExpectFirstByte: {
        if (pos >= length) return kOk;
        const int b = bytes[pos++];
        fin = b & 0x80;
        rsv1 = b & 0x40;
        rsv2 = b & 0x20;
        rsv3 = b & 0x10;
        opcode = b & 0x0F;
        // Refuses opcodes 3 to 7 and 11 to 15.
        if ((opcode > kWsBinary && opcode < kWsClose) || opcode > kWsPong) return Fail("frame with a reserved opcode");
        // Extensions give RSV bits a meaning on the first frame of a message only.
        const int rsvAllowed = opcode == kWsText || opcode == kWsBinary ? allowedRsv : 0;
        // With allowedRsv 0x40, first byte 0xC1 (fin, RSV1, text) passes, while 0xC0 fails because
        // a continuation frame is allowed no RSV bit.
        if ((b & 0x70 & ~rsvAllowed) != 0) return Fail("RSV bit that no extension allows");
        if ((opcode & 0x08) != 0 && !fin) return Fail("fragmented control frame");
        // continues_ is set only by AppendFragment, so a top-level frame cannot start with a
        // continuation. The reverse case, a new data frame inside an open message, is refused in
        // ParseFragments.
        if (opcode == kWsContinuation && !continues_) return Fail("continuation frame with no message open");
        state = kWsExpectSecondByte;
        break;
      }
      case kWsExpectSecondByte: {
        if (pos >= length) return kOk;
        const int b = bytes[pos++];
        masked = b & 0x80;
        // For 126 and 127 this is not yet the length but tells the next state how many length
        // bytes follow. Both values exceed 125, so the check below also keeps control frames from
        // using an extended length.
        payloadLength = b & 0x7F;
        if (maskRule == kWsMaskRequired && !masked) return Fail("unmasked frame from a client");
        if (maskRule == kWsMaskForbidden && masked) return Fail("masked frame from a server");
        if ((opcode & 0x08) != 0 && payloadLength > 125) return Fail("control frame longer than 125 bytes");
        state = kWsExpectExtendedLength;
        break;
      }
      case kWsExpectExtendedLength: {
        const int need = payloadLength == 126 ? 2 : payloadLength == 127 ? 8 : 0;
        // The length field is read whole or not at all; pos stays put until all 2 or 8 bytes are
        // there. With need 0 this passes even when the input is used up.
        if (length - pos < need) return kOk;
        if (need > 0) {
          uint64_t value = 0;
          for (int i = 0; i < need; ++i) value = (value << 8) | bytes[pos + i];
          pos += need;
          // Tested before the size limit, which would also catch it, so that a malformed length
          // fails with 1002 and not with 1009.
          if (value >> 63) return Fail("64-bit payload length with the top bit set");
          if (value > kMaxPayload) return Fail("payload length above what a buffer can hold", kWsCloseMessageTooBig);
          payloadLength = static_cast<int64_t>(value);
        }
        state = masked ? kWsExpectMaskingKey : kWsExpectPayload;
        break;
      }
      case kWsExpectMaskingKey:
        if (length - pos < 4) return kOk;
        if (maskingKey.Assign(bytes + pos, 4) != kOk) return kOutOfMemory;
        pos += 4;
        state = kWsExpectPayload;
        break;
      case kWsExpectPayload: {
        // The payload is taken as it arrives, so that the bytes of a long
        // frame need not pile up in the caller's buffer first.
        const int have = payload.Length();
        const int64_t missing = payloadLength - have;
        // The cast is reached only when missing is below an int. With payloadLength 10, 6 bytes
        // held and 20 available, n is 4 and the other 16 are left for the next frame.
        const int n = missing < length - pos ? static_cast<int>(missing) : length - pos;
        if (n > 0) {
          // Grows by the bytes that arrived, not by the announced length, so a large number in a
          // header alone reserves no memory.
          if (payload.Resize(have + n) != kOk) return kOutOfMemory;
          auto* dst = reinterpret_cast<unsigned char*>(payload.MutableData()) + have;
          if (masked) {
            // The key as it applies from byte `have` of the payload on.
            const unsigned char* key = KeyBytes(maskingKey);
            // When 5 payload bytes are already held, the next one needs key[1], so the key becomes
            // key[1], key[2], key[3], key[0].
            const unsigned char turned[4] = {key[have & 3], key[(have + 1) & 3], key[(have + 2) & 3],
                                             key[(have + 3) & 3]};
            MaskCopy(dst, bytes + pos, n, turned);
          } else if (dst != bytes + pos) {
            // (Bytes received straight into the payload's storage are in place.)
            std::memcpy(dst, bytes + pos, static_cast<std::size_t>(n));
          }
          pos += n;
        }
        if (payload.Length() < payloadLength) return kOk;
        // The code and reason can be judged only here, once the payload is whole and unmasked.
        if (opcode == kWsClose && CheckClosePayload() != kOk) return kWebSocketProtocolError;
        // A continuation frame is complete by itself whatever its fin says; the frame that owns it
        // reads that fin to see whether the message ends. A text or binary frame without fin goes
        // on to its fragments within this call.
        state = fin || opcode == kWsContinuation ? kWsMessageComplete : kWsCollectingFragments;
        if (state == kWsMessageComplete) return kOk;
        break;
      }
      case kWsCollectingFragments:
        return ParseFragments(bytes, pos, length);
      default:
        // A complete frame consumes nothing more until it is cleared.
        return kOk;
    }
  }
}

int WebSocketFrame::ParseFragments(const unsigned char* bytes, int& pos, int length) {
  if (controlFrame_ != nullptr && controlFrame_->state == kWsMessageComplete) return kOk;  // the owner takes it first
  WebSocketFrame* target = nullptr;
  // A control frame read in part must get the next bytes before any fragment does. One that was
  // cleared is back at the first-byte state and counts as absent.
  if (controlFrame_ != nullptr && controlFrame_->state != kWsExpectFirstByte) {
    target = controlFrame_;
  } else {
    target = LastFragment();
    if (target == nullptr || target->state == kWsMessageComplete) {
      if (pos >= length) return kOk;
      // Only a look ahead: pos does not move, because the chosen target reads this byte again and
      // checks it in full. Reserved opcodes are therefore refused by the target's own Parse.
      const int nextOpcode = bytes[pos] & 0x0F;
      if ((nextOpcode & 0x08) != 0) {
        if (controlFrame_ == nullptr) controlFrame_ = new (std::nothrow) WebSocketFrame();
        if (controlFrame_ == nullptr) return kOutOfMemory;
        controlFrame_->Clear();
        controlFrame_->maskRule = maskRule;
        target = controlFrame_;
      } else if (nextOpcode == kWsText || nextOpcode == kWsBinary) {
        return Fail("data frame inside a fragmented message");
      } else if (target != nullptr && foldsFragments) {
        // The complete fragment's bytes not yet delivered join this frame's
        // payload, and its frame takes the next one: a message of many
        // fragments holds their bytes, not a frame each.
        if (!target->payload.IsEmpty() && payload.AppendString(target->payload) != kOk) return kOutOfMemory;
        // Clear leaves continues_ and maskRule in place, so the reused frame accepts the next
        // continuation under the same mask rule.
        target->Clear();
      } else if ((target = AppendFragment()) == nullptr) {
        return kOutOfMemory;
      }
    }
  }
  const int rc = target->Parse(bytes, pos, length);
  if (rc != kOk) {
    // Copied up so that the owner finds the reason on the message frame, whichever nested frame
    // failed.
    errorText = target->errorText;
    closeCode = target->closeCode;
    return rc;
  }
  // Control frames are excluded because they always have fin set: in a text frame without fin, a
  // ping and a final continuation, only the last completes the message.
  if (target != controlFrame_ && target->state == kWsMessageComplete && target->fin) state = kWsMessageComplete;
  return kOk;
}

int WebSocketFrame::ParseDraft76(const unsigned char* bytes, int& pos, int length) {
  for (;;) {
    switch (state) {
      case kWsExpectFirstByte: {
        if (pos >= length) return kOk;
        const int b = bytes[pos];
        if (b != 0x00 && b != 0xFF) return Fail("draft-76 frame that starts with neither 0x00 nor 0xFF");
        ++pos;
        // In this framing fin records the form of the frame: set for text that runs to 0xFF, 0 for
        // a frame with a length prefix.
        fin = b == 0x00;
        opcode = kWsText;
        payloadLength = 0;
        state = fin ? kWsExpectPayload : kWsExpectExtendedLength;
        break;
      }
      case kWsExpectExtendedLength: {
        if (pos >= length) return kOk;
        const int b = bytes[pos++];
        // Each byte adds seven bits, highest first: 81 00 gives 1 and then 128. The limit is
        // checked after every byte, so the value is still small when it is shifted and cannot
        // overflow 64 bits.
        payloadLength = (payloadLength << 7) | (b & 0x7F);
        if (static_cast<uint64_t>(payloadLength) > kMaxPayload) return Fail("payload length above what a buffer can hold");
        // The high bit means another length byte follows; the break leaves the switch, and the
        // loop reads it in the same state.
        if (b & 0x80) break;
        if (payloadLength == 0) {
          opcode = kWsClose;
          state = kWsMessageComplete;
          return kOk;
        }
        state = kWsExpectPayload;
        break;
      }
      case kWsExpectPayload: {
        if (fin) {
          // Text up to the 0xFF sentinel, taken as it arrives.
          const void* end = std::memchr(bytes + pos, 0xFF, static_cast<std::size_t>(length - pos));
          // Without a sentinel everything available is text and the state stays; with one, n stops
          // before it and the sentinel is skipped below without being stored.
          const int n = end == nullptr ? length - pos : static_cast<int>(static_cast<const unsigned char*>(end) - (bytes + pos));
          if (payload.AppendBytes(bytes + pos, n) != kOk) return kOutOfMemory;
          pos += n;
          payloadLength = payload.Length();
          if (end == nullptr) return kOk;
          ++pos;
          state = kWsMessageComplete;
          return kOk;
        }
        // Unlike text, this form is not taken piecemeal: pos stays until the whole payload is in
        // the caller's buffer.
        if (static_cast<uint64_t>(payloadLength) > static_cast<uint64_t>(length - pos)) return kOk;
        if (payload.Assign(bytes + pos, static_cast<int>(payloadLength)) != kOk) return kOutOfMemory;
        pos += static_cast<int>(payloadLength);
        state = kWsMessageComplete;
        return kOk;
      }
      default:
        return kOk;
    }
  }
}

bool WebSocketFrame::IsDeliverable() {
  if (state == kWsMessageComplete) return true;
  if (state != kWsCollectingFragments) return false;
  if (!payload.IsEmpty()) return true;
  WebSocketFrame* last = LastFragment();
  // A fragment is a continuation frame and never collects fragments itself, so this is true just
  // when the last one is complete. A partly received fragment does not count.
  return last != nullptr && last->IsDeliverable();
}

int64_t WebSocketFrame::HeldPayloadBytes() const {
  // Summed in 64 bits because several payloads together can exceed an int. Bytes of a fragment
  // still arriving are included; those of a held control frame are not.
  int64_t held = payload.Length();
  for (int i = 0; i < FragmentCount(); ++i) held += fragments->At(i)->payload.Length();
  return held;
}

int WebSocketFrame::AppendMessageData(ByteString& out) const {
  int rc = out.AppendString(payload);
  for (int i = 0; rc == kOk && i < FragmentCount(); ++i) rc = out.AppendString(fragments->At(i)->payload);
  return rc;
}

// A fragment still taking its payload holds only part of it: it is left
// alone until it is complete.
int WebSocketFrame::AppendLastFragmentData(ByteString& out) {
  if (out.AppendString(payload) != kOk) return kOutOfMemory;
  WebSocketFrame* last = LastFragment();
  return last == nullptr || last->state != kWsMessageComplete ? kOk : last->AppendLastFragmentData(out);
}

void WebSocketFrame::ClearLastFragmentData() {
  payload.Clear();
  WebSocketFrame* last = LastFragment();
  // Parse derives its position in a payload from the payload's length. Emptying an unfinished
  // fragment would make it wait for bytes already consumed and apply the mask key at the wrong
  // offset.
  if (last != nullptr && last->state == kWsMessageComplete) last->ClearLastFragmentData();
}

WebSocketFrame* WebSocketFrame::ControlFrame() const {
  // The result still belongs to this frame, and Clear deletes it.
  return controlFrame_ != nullptr && controlFrame_->state == kWsMessageComplete ? controlFrame_ : nullptr;
}

void WebSocketFrame::ClearControlFrame() {
  // The object is emptied, not deleted, and serves the next control frame. A partly read one would
  // lose its progress, so this belongs after ControlFrame() has returned a frame.
  if (controlFrame_ != nullptr) controlFrame_->Clear();
}

const char* WebSocketFrame::CloseCodeText(int code) {
  // Indexed by code minus 1000, so the empty entries hold the places of 1004 and 1012 to 1014 and
  // must stay.
  static const char* const kTexts[] = {"Normal Closure",
                                       "Going Away",
                                       "Protocol Error",
                                       "Unsupported Data",
                                       "",
                                       "No Status Received",
                                       "Abnormal Closure",
                                       "Invalid Frame Payload Data",
                                       "Policy Violation",
                                       "Message Too Big",
                                       "Mandatory Extension Missing",
                                       "Internal Server Error",
                                       "",
                                       "",
                                       "",
                                       "TLS Handshake Error"};
  return code >= 1000 && code <= 1015 ? kTexts[code - 1000] : "";
}

int WebSocketFrame::IsPrintableText(const void* data, int offset, int length) {
  if (data == nullptr || length < 1) return 1;
  const auto* p = static_cast<const unsigned char*>(data) + offset;
  for (int i = 0; i < length; ++i)
    if (p[i] != '\r' && p[i] != '\n' && (p[i] < 0x20 || p[i] > 0x7E)) return 0;
  return 1;
}

}  // namespace velquor

/*
 * Encodes and decodes protobuf fields one at a time over a single byte buffer, taking over
 * whatever the inline fast steps of the header decline. Reading a tag moves the reader from
 * kBetweenFields to kFieldStarted, and a value read or a skip moves it back; the writer follows
 * the same cycle but holds the tag until the value's type is known. Nested messages and packed
 * fields push a frame and pop it when they end. The top frame's state is kept outside its stack,
 * so pushes save it and pops restore it.
 */
#include "web/services/protobuf_message.h"

#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "foundation/core/result_codes.h"

namespace velquor {

namespace {

constexpr const char kPackedString[] =
    "Only repeated fields of primitive numeric types can be declared \"packed\". String can not be \"packed\"";

// Appends a few bytes: within the buffer's storage without a call into
// the string's growth. 0 or 200.
int AppendSmall(ByteString& out, const char* bytes, int n) {
  const int old = out.Length();
  // Only this branch can fail. Below it the capacity already holds the new length, which is why
  // the result of Resize is not tested.
  if (old + n > out.Capacity()) return out.AppendBytes(bytes, n) == kOk ? kOk : kOutOfMemory;
  out.Resize(old + n);
  char* p = out.MutableData() + old;
  for (int i = 0; i < n; ++i) p[i] = bytes[i];
  return kOk;
}

// A number text of the writer: an optional sign, digits with at most one
// point, an optional exponent; "" and "." are 0. Rounded to the nearest T
// (std::from_chars rounds correctly); false for any other text and for a
// number outside T's range.
template <class T>
bool ParseDecimal(const char* text, T& out) {
  // Checks the grammar by hand and leaves the conversion to from_chars. For "-1.5e3" digits points
  // at "1.5e3" and count is 2; from_chars yields 1500 and the sign makes it -1500. The sign is
  // kept apart because from_chars does not accept a leading plus.
  const char* p = text;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  const char* digits = p;
  int count = 0;
  while (*p >= '0' && *p <= '9') ++p, ++count;
  // count runs on across the point, so ".5" and "5." each have one digit and pass, while "." has
  // none.
  if (*p == '.') {
    ++p;
    while (*p >= '0' && *p <= '9') ++p, ++count;
  }
  const char* end = p;
  // An exponent counts only after a digit: in ".e5" the end stays before the "e" and the test for
  // the terminating zero refuses the text.
  if (count > 0 && (*p == 'e' || *p == 'E')) {
    ++p;
    if (*p == '-' || *p == '+') ++p;
    if (*p < '0' || *p > '9') return false;
    while (*p >= '0' && *p <= '9') ++p;
    end = p;
  }
  if (*end != 0) return false;
  if (count == 0) {
    // "" and "." (a sign needs a digit).
    out = 0;
    return digits == text && end - digits <= 1;
  }
  T number = 0;
  // Out-of-range numbers come back as an error code, so "1e39" is refused as a float but accepted
  // as a double. The test of r.ptr makes sure that the whole checked text was used.
  const std::from_chars_result r = std::from_chars(digits, end, number, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != end) return false;
  out = negative ? -number : number;
  return true;
}
}  // namespace

// ---- Frames and state ------------------------------------------------------------------

// The top frames' states live in the reader's position and writeTopState (the read
// one is the root state while no frame is open); a frame's slot in its
// stack gets its state when another frame is pushed over it.

void ProtobufMessage::SetWriteState(int32_t state) {
  // Without an open frame the state has to remain kNoFrame, since that is what makes value writes
  // outside a message fail.
  if (writeStack.Count() > 0) writeTopState = state;
}

// Has to run before another frame is appended: afterwards the top slot would be the new frame's,
// and the outer state would be lost.
void ProtobufMessage::SyncReadTop() {
  const int top = readStack.Count() - 1;
  if (top < 0) {
    rootState = ReadState();
    return;
  }
  ReadFrame frame = readStack.Get(top);
  frame.state = ReadState();
  readStack.Set(top, frame);
}

void ProtobufMessage::LoadReadTop() {
  if (readStack.Count() == 0) {
    SetReadState(rootState);
    // The cursor is never negative, so -1 never matches it. Without a frame, ReadFieldNumber
    // therefore reports truncation at the end of the buffer instead of field number 0.
    readTopEnd = -1;
    return;
  }
  const ReadFrame frame = TopRead();
  SetReadState(frame.state);
  readTopEnd = frame.end;
}

int ProtobufMessage::PushReadFrame(int32_t state, uint64_t length) {
  // A length no buffer can hold makes a frame that never ends: the reads
  // inside it stop at the end of the buffer.
  const uint64_t room = static_cast<uint64_t>(INT32_MAX - Cursor());
  // With the cursor at 10 a length of 5 gives an end of 15. Comparing with the room first keeps
  // the 32-bit sum from overflowing.
  const int32_t end = length > room ? INT32_MAX : Cursor() + static_cast<int32_t>(length);
  SyncReadTop();
  if (readStack.Append(ReadFrame{Cursor(), state, end}) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  SetReadState(state);
  readTopEnd = end;
  return kOk;
}

// Needs an open frame. The outer frame returns in the state it was saved with, which for a nested
// field is kFieldStarted, so the callers set kBetweenFields afterwards.
void ProtobufMessage::PopReadFrame() {
  readStack.SetCount(readStack.Count() - 1);
  LoadReadTop();
}

void ProtobufMessage::ClearReadStack() {
  readStack.SetCount(0);
  // rootState is reset before LoadReadTop, which copies it into the live state.
  rootState = kBetweenFields;
  LoadReadTop();
}

int ProtobufMessage::PushWriteFrame(int32_t state) {
  const int top = writeStack.Count() - 1;
  if (top >= 0) {
    WriteFrame frame = writeStack.Get(top);
    frame.state = writeTopState;
    writeStack.Set(top, frame);
  }
  // The frame's start is the buffer's length at this moment: behind the field's tag, and where the
  // length prefix is inserted later.
  if (writeStack.Append(WriteFrame{state, buffer.Length()}) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  writeTopState = state;
  return kOk;
}

// Needs an open frame; both kinds of end call test the state or the stack first.
int32_t ProtobufMessage::PopWriteFrame() {
  const int top = writeStack.Count() - 1;
  const int32_t start = writeStack.Get(top).start;
  writeStack.SetCount(top);
  writeTopState = top > 0 ? writeStack.Get(top - 1).state : kNoFrame;
  return start;
}

void ProtobufMessage::Advance(int64_t n) {
  // Added in 64 bits so the sum cannot wrap. A cursor past the buffer is allowed, and the next
  // read there reports truncation.
  const int64_t next = static_cast<int64_t>(Cursor()) + n;
  SetCursor(next > INT32_MAX ? INT32_MAX : static_cast<int32_t>(next));
}

// Touches the reader only: the buffer, the writer's frames and the received flag stay. SetCursor
// keeps the state half of the position, which ClearReadStack then resets.
void ProtobufMessage::ResetReadState() {
  readTag = 0;
  SetCursor(0);
  packedRemaining = 0;
  packedCount = 0;
  xcount = -1;
  xpath.Clear();
  ClearReadStack();
}

void ProtobufMessage::Clear() {
  writeStack.SetCount(0);
  // Set directly, because SetWriteState does nothing once the stack is empty.
  writeTopState = kNoFrame;
  writeFieldNumber = 0;
  buffer.Clear();
  value.Clear();
  received = false;
  ResetReadState();
}

int ProtobufMessage::TakeReceived(const char* data, int32_t length) {
  // Assigned first, so that on failure neither the flag nor the reader's position changes.
  if (buffer.Assign(data, length) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  received = true;
  ResetReadState();
  return kOk;
}

// ---- Reader --------------------------------------------------------------------------

int ProtobufMessage::ReadVarint(uint64_t& out) {
  // Limits the read by the buffer, not by the open frame, and moves the cursor only on success.
  // The bytes AC 02 give 0x2C + (2 << 7) = 300.
  const int32_t length = buffer.Length();
  if (Cursor() >= length) return Truncated();
  const unsigned char* p = buffer.Bytes();
  uint64_t v = 0;
  int32_t at = Cursor();
  if (p[at] < 0x80) {
    out = p[at];
    SetCursor(at + 1);
    return kOk;
  }
  if (length - Cursor() >= 10) {
    // Ten bytes at hand: no end test per byte.
    for (int i = 0; i < 10; ++i) {
      const unsigned char b = p[at++];
      // Nine bytes carry 63 bits, so the tenth may add only bit 63. A larger byte holds either too
      // many bits or a continuation bit, and refusing both also bounds the loop.
      if (i == 9 && b > 1) return SetError(kReaderError, "Message varint length overflow.");
      v |= static_cast<uint64_t>(b & 0x7F) << (7 * i);
      if ((b & 0x80) == 0) break;
    }
    SetCursor(at);
    out = v;
    return kOk;
  }
  for (int i = 0;; ++i) {
    if (at >= length) return Truncated();
    const unsigned char b = p[at++];
    if (i == 9 && b > 1) return SetError(kReaderError, "Message varint length overflow.");
    v |= static_cast<uint64_t>(b & 0x7F) << (7 * i);
    if ((b & 0x80) == 0) break;
  }
  SetCursor(at);
  out = v;
  return kOk;
}

int ProtobufMessage::ReadTag() {
  uint64_t tag = 0;
  // Read into a local first: a failed read leaves the previous tag in place.
  if (const int rc = ReadVarint(tag); rc != kOk) return rc;
  readTag = tag;
  return kOk;
}

int ProtobufMessage::BeginReadMessage() {
  if (readStack.Count() == 0) {
    SetCursor(0);
    // Set before the push, which saves the current state as the root state. That is the state the
    // reader returns to when the message ends.
    SetReadState(kBetweenFields);
    return PushReadFrame(kBetweenFields, static_cast<uint64_t>(buffer.Length()));
  }
  // A nested message needs its tag read first. The length read next moves the cursor to the
  // content, where the new frame then starts.
  if (ReadState() != kFieldStarted) return SetError(kReaderError, "BeginReadMessage");
  uint64_t length = 0;
  if (const int rc = ReadVarint(length); rc != kOk) return rc;
  return PushReadFrame(kBetweenFields, length);
}

int ProtobufMessage::EndReadMessage() {
  if (readStack.Count() == 0 || ReadState() != kBetweenFields) return SetError(kReaderError, "EndReadMessage");
  // Taken before the pop, which replaces readTopEnd with the outer frame's end.
  const int32_t end = readTopEnd;
  PopReadFrame();
  // Tested after the pop, so the frame is closed even when this fails.
  if (Cursor() != end) return SetError(kReaderError, "EndReadMessage has left bytes.");
  if (readStack.Count() > 0) SetReadState(kBetweenFields);
  return kOk;
}

int ProtobufMessage::ReadFieldNumberSlow(int32_t& number) {
  if (ReadState() != kBetweenFields) return SetError(kReaderError, "ReadFieldNumber");
  if (readTopEnd == Cursor()) {
    number = 0;
    return kOk;
  }
  // Two-byte tags (fields 16 to 2047) without the general varint step.
  const uint64_t at = PositionWord();
  const unsigned char* p = buffer.Bytes();
  // Field 16 with wire type 2 is the tag 130, stored as 82 01: 2 + (1 << 7) = 130, and 130 >> 3 =
  // 16. A zero second byte is an overlong form and goes to the general step, which can refuse it.
  // The state is 0 here, so the position word equals the cursor.
  if (at + 2 <= static_cast<uint32_t>(buffer.Length()) && p[at] >= 0x80 && p[at + 1] != 0 && p[at + 1] < 0x80) {
    return StartField(at + 2, (p[at] & 0x7Fu) | static_cast<uint32_t>(p[at + 1]) << 7, number);
  }
  const int32_t start = Cursor();
  const uint64_t before = readTag;
  if (const int rc = ReadTag(); rc != kOk) return rc;
  // Field numbers start at 1, and a tag is a 32-bit number: anything else
  // would read as a field number the host cannot tell from the end of the
  // message (0) or from another field. The tag stays unread.
  if (readTag >> 3 == 0 || readTag > UINT32_MAX) {
    readTag = before;
    SetCursor(start);
    return SetError(kReaderError, "Invalid field number.");
  }
  SetReadState(kFieldStarted);
  number = FieldNumber();
  return kOk;
}

// In a packed field each call uses up one element of the count. With one left the read passes and
// leaves 0; the next finds 0 and is refused. The test against INT32_MIN keeps repeated refused
// reads from overflowing the counter.
int ProtobufMessage::BeginValue(const char* name) {
  const int32_t state = ReadState();
  if (state == kFieldStarted) return kOk;
  if (state != kInsidePacked) return SetError(kReaderError, name);
  const int32_t before = packedRemaining;
  if (packedRemaining > INT32_MIN) --packedRemaining;
  return before < 1 ? SetError(kReaderError, "Packed value overflow.") : kOk;
}

void ProtobufMessage::FinishValue() {
  // Inside a packed field the state stays, so the next element can follow without a tag.
  if (ReadState() == kFieldStarted) SetReadState(kBetweenFields);
}

int ProtobufMessage::ReadVarintValueSlow(const char* name, uint64_t& out) {
  if (const int rc = BeginValue(name); rc != kOk) return rc;
  if (const int rc = ReadVarint(out); rc != kOk) return rc;
  FinishValue();
  return kOk;
}

int ProtobufMessage::ReadFixedValueSlow(const char* name, int bytes, uint64_t& out) {
  if (const int rc = BeginValue(name); rc != kOk) return rc;
  // A value cut off by the end of the buffer is no value.
  const int32_t length = buffer.Length();
  const unsigned char* p = buffer.Bytes();
  // After a skip the cursor may lie past the end. The difference is then negative and counts as
  // too short.
  if (length - Cursor() < bytes) return Truncated();
  uint64_t v = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, p + Cursor(), static_cast<size_t>(bytes));
  } else {
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(p[Cursor() + i]) << (8 * i);
  }
  Advance(bytes);
  FinishValue();
  out = v;
  return kOk;
}

int ProtobufMessage::FormatFinite(double number, bool single, const char* what, const char*& text) {
  text = "";
  value.Clear();
  if (!std::isfinite(number)) return SetError(kReaderError, what);
  char digits[64];
  // A float is formatted as a float: 0.1f gives "0.1", while its value widened to double would
  // give "0.10000000149011612". The shortest form of a double takes at most 24 characters, so the
  // array suffices and no error code is tested.
  const std::to_chars_result r = single ? std::to_chars(digits, digits + sizeof digits, static_cast<float>(number))
                                        : std::to_chars(digits, digits + sizeof digits, number);
  if (value.Assign(digits, static_cast<int>(r.ptr - digits)) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  text = value.CStr();
  return kOk;
}

int ProtobufMessage::ReadFloat(const char*& text) {
  uint64_t bits = 0;
  text = "";
  if (const int rc = ReadFixedValue<4>("ReadFloat", bits); rc != kOk) return rc;
  // Narrowed before the copy: copying four bytes straight out of the 64-bit value would take the
  // wrong half on a big-endian machine.
  const uint32_t narrow = static_cast<uint32_t>(bits);
  float number = 0;
  std::memcpy(&number, &narrow, sizeof number);
  return FormatFinite(number, true, "The float value is not finite.", text);
}

int ProtobufMessage::ReadDouble(const char*& text) {
  uint64_t bits = 0;
  text = "";
  if (const int rc = ReadFixedValue<8>("ReadDouble", bits); rc != kOk) return rc;
  double number = 0;
  std::memcpy(&number, &bits, sizeof number);
  return FormatFinite(number, false, "The double value is not finite.", text);
}

int ProtobufMessage::ReadLengthDelimited(const char* name, const char*& data, int32_t& length) {
  if (ReadState() != kFieldStarted) return SetError(kReaderError, name);
  uint64_t n = 0;
  if (const int rc = ReadVarint(n); rc != kOk) return rc;
  // A successful ReadVarint leaves the cursor at or before the end, so the difference is not
  // negative. Comparing unsigned keeps huge lengths from passing as negative numbers.
  if (n > static_cast<uint64_t>(buffer.Length() - Cursor())) return Truncated();
  if (value.Assign(buffer.Data() + Cursor(), static_cast<int>(n)) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  Advance(static_cast<int64_t>(n));
  SetReadState(kBetweenFields);
  data = value.CStr();
  length = static_cast<int32_t>(n);
  return kOk;
}

// Drops the length, so a reader of the text stops at an embedded zero byte; ReadBytes passes the
// length on.
int ProtobufMessage::ReadString(const char*& text) {
  int32_t length = 0;
  text = "";
  return ReadLengthDelimited("ReadString", text, length);
}

int ProtobufMessage::ReadBytes(const char*& data, int32_t& length) {
  data = "";
  length = 0;
  return ReadLengthDelimited("ReadBytes", data, length);
}

int ProtobufMessage::ReadSkip() {
  if (ReadState() != kFieldStarted) return SetError(kReaderError, "Skip");
  switch (WireType()) {
    case kVarint: {
      const int32_t length = buffer.Length();
      const unsigned char* p = buffer.Bytes();
      int32_t at = Cursor();
      while (at < length && (p[at] & 0x80) != 0) ++at;
      // Past the byte whose high bit is clear, or one past the end.
      SetCursor(at < length ? at + 1 : length + 1);
      break;
    }
    // Not tested against the end here. With 10 bytes and the cursor at 8, a fixed32 moves it to
    // 12, which misses a frame end at 10, so the next ReadFieldNumber fails instead of reporting
    // the end of the message.
    case kFixed64: Advance(8); break;
    case kFixed32: Advance(4); break;
    case kLengthDelimited: {
      uint64_t n = 0;
      if (const int rc = ReadVarint(n); rc != kOk) return rc;
      if (n > static_cast<uint64_t>(buffer.Length() - Cursor())) return Truncated();
      Advance(static_cast<int64_t>(n));
      break;
    }
    default: {
      ByteString text;
      text.Format("Unknown wire type '%d'.", WireType());
      return SetError(kReaderError, text.CStr());
    }
  }
  SetReadState(kBetweenFields);
  return kOk;
}

int ProtobufMessage::BeginReadPacked(int32_t elementType, int32_t& count) {
  count = -1;
  uint64_t length = 0;
  if (const int rc = ReadVarint(length); rc != kOk) return rc;
  // The frame is opened before the length is judged.
  if (const int rc = PushReadFrame(kInsidePacked, length); rc != kOk) return rc;
  const uint64_t remaining = static_cast<uint64_t>(buffer.Length() - Cursor());
  const bool fits = length <= remaining && (elementType != kFixed32 || length % 4 == 0) &&
                    (elementType != kFixed64 || length % 8 == 0);
  if (!fits) {
    // With -1 no element read gets through: the fast steps need at least 1, and BeginValue refuses
    // anything lower.
    packedRemaining = -1;
    packedCount = -1;
    return SetError(kReaderError, "Parse packed value length failed.");
  }
  int32_t n = 0;
  if (elementType == kFixed32) {
    // The length is known to fit the buffer here, so the cast is exact: 12 bytes are 3 elements.
    n = static_cast<int32_t>(length / 4);
  } else if (elementType == kFixed64) {
    n = static_cast<int32_t>(length / 8);
  } else if (elementType == kVarint) {
    // Every byte without its high bit ends an element; eight at a time.
    const unsigned char* p = buffer.Bytes() + Cursor();
    uint64_t i = 0;
    for (; i + 8 <= length; i += 8) {
      uint64_t word = 0;
      std::memcpy(&word, p + i, 8);
      // Counts the clear high bits of eight bytes at once; the byte order does not matter for a
      // count. The bytes 01 AC 02 have two such bytes and hold the two elements 1 and 300.
      n += std::popcount(~word & 0x8080808080808080ULL);
    }
    for (; i < length; ++i) n += (p[i] & 0x80) == 0 ? 1 : 0;
  }
  packedRemaining = n;
  packedCount = n;
  count = n;
  return kOk;
}

int ProtobufMessage::EndReadPacked() {
  if (readStack.Count() == 0) return SetError(kReaderError, "EndReadPacked");
  // Tested before the pop, unlike in EndReadMessage: with bytes left the frame stays open and
  // reading can go on.
  if (Cursor() != readTopEnd) return SetError(kReaderError, "EndReadPacked has left bytes");
  PopReadFrame();
  SetReadState(kBetweenFields);
  return kOk;
}

// ---- Writer --------------------------------------------------------------------------

int ProtobufMessage::AppendVarint(ByteString& out, uint64_t v) {
  // Ten bytes hold the longest varint (64 bits in groups of seven) and also the eight bytes that
  // PutVarint may store for a shorter one.
  char bytes[10];
  return AppendSmall(out, bytes, PutVarint(bytes, v));
}

// The content must reach from start to the end of the buffer. With start 2 and length 3, bytes 2
// to 4 move to 3 to 5 and byte 2 becomes 03. Frames further out begin before start, so their
// offsets stay right.
int ProtobufMessage::InsertLengthPrefix(int32_t start, int32_t length) {
  char prefix[10];
  const int n = PutVarint(prefix, static_cast<uint64_t>(length));
  const int32_t old = buffer.Length();
  if (buffer.Resize(old + n) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  // Fetched after Resize, which may have moved the storage.
  char* p = buffer.MutableData();
  std::memmove(p + start + n, p + start, static_cast<size_t>(length));
  std::memcpy(p + start, prefix, static_cast<size_t>(n));
  return kOk;
}

int ProtobufMessage::BeginValueWrite(const char* name, int32_t type) {
  const int32_t state = WriteState();
  // Packed elements carry no tag of their own; the field's single tag went out when it was opened.
  if (state == kInsidePacked) return kOk;
  if (state != kFieldStarted) return SetError(kWriterError, name);
  // Field 3 with wire type 2 gives 3 << 3 | 2 = 26. The shift is done in 64 bits so that large
  // field numbers lose nothing.
  const uint64_t tag =
      (static_cast<uint64_t>(static_cast<uint32_t>(writeFieldNumber)) << 3) | static_cast<uint64_t>(type);
  return AppendVarint(buffer, tag) == kOk ? kOk : SetOutOfMemoryText(kOutOfMemory);
}

int ProtobufMessage::FinishValueWrite() {
  if (WriteState() == kFieldStarted) SetWriteState(kBetweenFields);
  return kOk;
}

// Tag, then value: 150 in field 1 becomes 08 96 01.
int ProtobufMessage::WriteVarintValueSlow(const char* name, uint64_t v) {
  if (const int rc = BeginValueWrite(name, kVarint); rc != kOk) return rc;
  if (AppendVarint(buffer, v) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  return FinishValueWrite();
}

int ProtobufMessage::WriteFixedValueSlow(const char* name, int32_t type, uint64_t v, int bytes) {
  if (const int rc = BeginValueWrite(name, type); rc != kOk) return rc;
  char out[8];
  // Least significant byte first on any host, as the wire format requires: a four-byte 1 is 01 00
  // 00 00.
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<char>(v >> (8 * i));
  if (AppendSmall(buffer, out, bytes) != kOk) return SetOutOfMemoryText(kOutOfMemory);
  return FinishValueWrite();
}

int ProtobufMessage::WriteFieldNumberSlow(int32_t number) {
  // Without a message the number is only stored: the state stays kNoFrame, so a value write is
  // still refused.
  if (writeTopState != kNoFrame) return SetError(kWriterError, "WriteFieldNumber");
  writeFieldNumber = number;
  return 0;
}

template <class T>
int ProtobufMessage::WriteDecimal(const char* text, const char* name, const char* kind) {
  if (text == nullptr) text = "";
  const int32_t state = WriteState();
  if (state != kFieldStarted && state != kInsidePacked) return SetError(kWriterError, name);
  // The text is examined before the tag goes out: a refused value leaves
  // the buffer as it was.
  T number = 0;
  if (!ParseDecimal(text, number)) {
    // The field goes with its value: the next WriteFieldNumber starts a
    // new one instead of failing, and no value goes out under this number.
    if (state == kFieldStarted) SetWriteState(kBetweenFields);
    ByteString message;
    message.Format("Failed to Write %s value '%s'.", kind, text);
    return SetError(kWriterError, message.CStr());
  }
  constexpr int kBytes = sizeof(T);
  std::conditional_t<kBytes == 4, uint32_t, uint64_t> bits = 0;
  // The number's bit pattern is sent as a fixed value: 1.5 as a float is 0x3FC00000 and goes out
  // as 00 00 C0 3F.
  std::memcpy(&bits, &number, kBytes);
  return WriteFixedValue<kBytes>(name, kBytes == 4 ? kFixed32 : kFixed64, bits);
}

int ProtobufMessage::WriteFloat(const char* text) { return WriteDecimal<float>(text, "WriteFloat", "float"); }
int ProtobufMessage::WriteDouble(const char* text) { return WriteDecimal<double>(text, "WriteDouble", "double"); }

int ProtobufMessage::WriteString(const char* text) {
  if (text == nullptr) text = "";
  const int32_t state = WriteState();
  // Tested here to give the packed case its own text; WriteBytes would refuse it as well, but
  // under its own name.
  if (state == kInsidePacked) return SetError(kWriterError, kPackedString);
  if (state != kFieldStarted) return SetError(kWriterError, "WriteString");
  return WriteBytes(text, static_cast<int32_t>(std::strlen(text)));
}

int ProtobufMessage::WriteBytes(const char* data, int32_t length) {
  // A null pointer is accepted only with length 0. An empty value is still written, as its tag and
  // a zero length.
  if (WriteState() != kFieldStarted || length < 0 || (data == nullptr && length > 0)) {
    return SetError(kWriterError, "WriteBytes");
  }
  if (const int rc = BeginValueWrite("WriteBytes", kLengthDelimited); rc != kOk) return rc;
  if (AppendVarint(buffer, static_cast<uint64_t>(length)) != kOk ||
      (length > 0 && buffer.AppendBytes(data, length) != kOk)) {
    return SetOutOfMemoryText(kOutOfMemory);
  }
  return FinishValueWrite();
}

int ProtobufMessage::BeginWriteMessage() {
  if (writeStack.Count() > 0) {
    if (WriteState() != kFieldStarted) return SetError(kWriterError, "BeginWriteMessage");
    if (const int rc = BeginValueWrite("BeginWriteMessage", kLengthDelimited); rc != kOk) return rc;
  } else if (received) {
    // Only a received message is dropped. After a message the host wrote, the new one is appended
    // to what the buffer holds.
    buffer.Clear();
    received = false;
  }
  return PushWriteFrame(kBetweenFields);
}

int ProtobufMessage::EndWriteMessage(bool& outermost) {
  outermost = false;
  // A field number without its value leaves kFieldStarted, so the message cannot be ended in that
  // state.
  if (writeStack.Count() == 0 || WriteState() != kBetweenFields) return SetError(kWriterError, "EndWriteMessage");
  const int32_t start = PopWriteFrame();
  // The outermost message has no length in front of it; its size is that of the buffer.
  if (writeStack.Count() == 0) {
    outermost = true;
    return kOk;
  }
  // A nested field 1 with the content 08 96 01 stands as 0A 08 96 01 with start 1. The length 3
  // goes in there and gives 0A 03 08 96 01.
  if (const int rc = InsertLengthPrefix(start, buffer.Length() - start); rc != kOk) return rc;
  SetWriteState(kBetweenFields);
  return kOk;
}

int ProtobufMessage::BeginWritePacked() {
  if (WriteState() != kFieldStarted) return SetError(kWriterError, "BeginPackedMessage");
  // Only the tag is written now. The length follows in EndWritePacked, when the size of the
  // elements is known.
  if (const int rc = BeginValueWrite("BeginPackedMessage", kLengthDelimited); rc != kOk) return rc;
  return PushWriteFrame(kInsidePacked);
}

int ProtobufMessage::EndWritePacked() {
  // kInsidePacked implies an open frame, so the pop below has one to remove.
  if (WriteState() != kInsidePacked) return SetError(kWriterError, "EndPackedMessage");
  const int32_t start = PopWriteFrame();
  if (const int rc = InsertLengthPrefix(start, buffer.Length() - start); rc != kOk) return rc;
  // The outer frame was saved in kFieldStarted; the packed field is complete now, so the next
  // field number is accepted.
  SetWriteState(kBetweenFields);
  return kOk;
}

}  // namespace velquor

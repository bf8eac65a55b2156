// ProtobufMessage: one protobuf message buffer with a schema-less writer and
// reader over it, field by field, and navigation by a path of field numbers.
// The GRPC engine holds one; the writer appends to the buffer, the reader
// reads what the last call received, what the host wrote or bytes loaded as
// hex. Nested messages and packed fields are open frames on two stacks (one
// per direction); a nested message's length is inserted in front of its
// content when its frame ends.
//
// Every operation returns 0, 1000 (writer), 1001 (reader), 1002 (path) or
// 200 (out of memory), its failure's text left in lastErrorText. Text and
// byte results point into the value buffer and stay valid until the next
// operation.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "foundation/containers/pod_array.h"
#include "foundation/core/error_holder.h"
#include "foundation/strings/inline_string.h"

namespace velquor {

class ProtobufMessage : public ErrorHolder {
 public:
  static constexpr int kWriterError = 1000;
  static constexpr int kReaderError = 1001;
  static constexpr int kPathError = 1002;

  // The protobuf wire types (3 and 4, groups, are not supported).
  enum WireType : int32_t { kVarint = 0, kFixed64 = 1, kLengthDelimited = 2, kFixed32 = 5 };
  // States of the top frame of either stack; kNoFrame is the writer's
  // while no message is open.
  enum FrameState : int32_t { kBetweenFields = 0, kFieldStarted = 1, kInsidePacked = 2, kNoFrame = 3 };

  struct ReadFrame {
    int32_t start;  // offset of the frame's first byte
    int32_t state;
    int32_t end;  // one past its last byte
  };
  struct WriteFrame {
    int32_t state;
    int32_t start;  // where the frame's content begins in the buffer
  };

  ProtobufMessage() = default;
  ProtobufMessage(const ProtobufMessage&) = delete;
  ProtobufMessage& operator=(const ProtobufMessage&) = delete;

  // ---- Reader ------------------------------------------------------------------------
  int BeginReadMessage();
  int EndReadMessage();
  // The next field's number, 0 at the end of the open message.
  int ReadFieldNumber(int32_t& number) {
    // State 0 and the cursor inside the buffer in one comparison: any other
    // state puts the word at or above 2^32.
    const uint64_t at = PositionWord();
    if (at < static_cast<uint32_t>(buffer.Length()) && static_cast<int32_t>(at) != readTopEnd) [[likely]] {
      // Fields 1 to 15 have one-byte tags. Longer tags go to the slow step,
      // which takes two-byte tags first: inline here, their code made the
      // one-byte case slower (registers, code size).
      const uint32_t tag = buffer.Bytes()[at];
      if (tag < 0x80 && tag >= 8) [[likely]] return StartField(at + 1, tag, number);
    }
    int32_t slow = 0;
    const int rc = ReadFieldNumberSlow(slow);
    if (rc == 0) number = slow;
    return rc;
  }
  int ReadBool(int32_t& value) {
    uint64_t v = 0;
    const int rc = ReadVarintValue("ReadBool", v);
    if (rc == 0) value = v != 0 ? 1 : 0;
    return rc;
  }
  int ReadInt32(int32_t& value) {
    uint64_t v = 0;
    const int rc = ReadVarintValue("ReadInt32", v);
    if (rc == 0) value = static_cast<int32_t>(static_cast<uint32_t>(v));
    return rc;
  }
  int ReadInt64(int64_t& value) {
    uint64_t v = 0;
    const int rc = ReadVarintValue("ReadInt64", v);
    if (rc == 0) value = static_cast<int64_t>(v);
    return rc;
  }
  int ReadSint32(int32_t& value) {
    uint64_t v = 0;
    const int rc = ReadVarintValue("ReadSint32", v);
    if (rc == 0) value = static_cast<int32_t>(static_cast<uint32_t>(Unzigzag(v)));
    return rc;
  }
  int ReadSint64(int64_t& value) {
    uint64_t v = 0;
    const int rc = ReadVarintValue("ReadInt64", v);
    if (rc == 0) value = static_cast<int64_t>(Unzigzag(v));
    return rc;
  }
  int ReadFixed32(int32_t& value) {
    uint64_t v = 0;
    const int rc = ReadFixedValue<4>("ReadFixed32", v);
    if (rc == 0) value = static_cast<int32_t>(static_cast<uint32_t>(v));
    return rc;
  }
  int ReadFixed64(int64_t& value) {
    uint64_t v = 0;
    const int rc = ReadFixedValue<8>("ReadFixed64", v);
    if (rc == 0) value = static_cast<int64_t>(v);
    return rc;
  }
  // The shortest decimal text that reads back as the same value, with an
  // exponent where that is shorter; 1001 for an infinity or NaN (the value
  // is passed all the same).
  int ReadFloat(const char*& text);
  int ReadDouble(const char*& text);
  int ReadString(const char*& text);
  int ReadBytes(const char*& data, int32_t& length);
  int ReadSkip();
  // Opens the packed field whose tag was just read; count gets its element
  // count, -1 with 1001 on a bad length (the frame stays open).
  int BeginReadPacked(int32_t elementType, int32_t& count);
  int EndReadPacked();

  // ---- Writer ------------------------------------------------------------------------
  int BeginWriteMessage();
  // outermost: the message that ended was the top-level one (the buffer
  // holds the finished message).
  int EndWriteMessage(bool& outermost);
  int WriteFieldNumber(int32_t number) {
    // Outside any message the number is kept and the state stays
    // (WriteFieldNumberSlow); that test is the state's own.
    if (writeTopState != kBetweenFields) [[unlikely]] return WriteFieldNumberSlow(number);
    writeTopState = kFieldStarted;
    writeFieldNumber = number;
    return 0;
  }
  // The value writes are taken into their callers whole (the fast step
  // included), as the reads are.
  [[gnu::always_inline]] int WriteBool(int32_t v) {
    return WriteVarintValue("WriteBool", static_cast<uint64_t>(static_cast<int64_t>(v)));
  }
  [[gnu::always_inline]] int WriteInt32(int32_t v) {
    return WriteVarintValue("WriteInt32", static_cast<uint64_t>(static_cast<int64_t>(v)));
  }
  [[gnu::always_inline]] int WriteInt64(int64_t v) { return WriteVarintValue("WriteInt64", static_cast<uint64_t>(v)); }
  [[gnu::always_inline]] int WriteSint32(int32_t v) { return WriteVarintValue("WriteSint32", Zigzag32(v)); }
  [[gnu::always_inline]] int WriteSint64(int64_t v) { return WriteVarintValue("WriteInt64", Zigzag64(v)); }
  [[gnu::always_inline]] int WriteFixed32(int32_t v) {
    return WriteFixedValue<4>("WriteFixed32", kFixed32, static_cast<uint32_t>(v));
  }
  [[gnu::always_inline]] int WriteFixed64(int64_t v) {
    return WriteFixedValue<8>("WriteFixed64", kFixed64, static_cast<uint64_t>(v));
  }
  // A decimal number: an optional sign, digits with at most one ".", an
  // optional exponent ("-2.25", "5e-324", "1.5E+3"), rounded to the nearest
  // float or double; "" and "." are 0. Any other text, or a number beyond
  // the type's range, is refused before anything is written, and the field
  // is dropped with it: the next WriteFieldNumber starts a new one.
  int WriteFloat(const char* text);
  int WriteDouble(const char* text);
  int WriteString(const char* text);
  int WriteBytes(const char* data, int32_t length);
  int BeginWritePacked();
  int EndWritePacked();

  // ---- Navigation by path -----------------------------------------------------------
  // Resolves path (message_path.cpp); testOnly or a failure leaves every
  // part of the reader's state as it was.
  int MoveToPath(const char* path, bool testOnly);
  // The XPath property: the current text again changes nothing.
  int SetXPath(const char* path);
  bool TryXPath(const char* path) { return MoveToPath(path != nullptr ? path : "", false) == 0; }
  bool HasXPath(const char* path) { return MoveToPath(path != nullptr ? path : "", true) == 0; }
  // The fields the current path covers; 0 when it cannot be told.
  int32_t XCount();
  const char* XPathText() const { return xpath.CStr(); }

  // ---- State --------------------------------------------------------------------------
  // The reader back at the start of the buffer with no open frame and no path.
  void ResetReadState();
  // Everything empty: buffer, value, both stacks, the counters, the flag.
  void Clear();
  // The buffer replaced by a received message: reading starts over and the
  // next top-level BeginWriteMessage starts from an empty buffer.
  int TakeReceived(const char* data, int32_t length);

  // Appends the varint of value to out. 0 or 200.
  static int AppendVarint(ByteString& out, uint64_t value);

  ByteString buffer;
  ByteString value;
  bool received = false;
  int32_t packedRemaining = 0;

  // The last tag read: its field number and wire type; the cursor.
  int32_t FieldNumber() const { return static_cast<int32_t>(readTag >> 3); }
  int32_t WireType() const { return static_cast<int32_t>(readTag & 7); }
  int32_t Cursor() const { return position.cursor; }

 private:
  int32_t ReadState() const { return position.state; }
  // The cursor and the state are stored as the whole word (a later read
  // of the word then takes what the last store holds).
  void SetReadState(int32_t state) {
    SetPositionWord((PositionWord() & 0xFFFFFFFFu) | kStateUnit * static_cast<uint32_t>(state));
  }
  void SetCursor(int32_t cursor) {
    SetPositionWord((PositionWord() & ~uint64_t{0xFFFFFFFFu}) | static_cast<uint32_t>(cursor));
  }
  int32_t WriteState() const { return writeTopState; }
  void SetWriteState(int32_t state);
  ReadFrame TopRead() const { return readStack.Get(readStack.Count() - 1); }
  int PushReadFrame(int32_t state, uint64_t length);
  void PopReadFrame();
  void ClearReadStack();
  // The top state into its slot (the root state without a frame), and back.
  void SyncReadTop();
  void LoadReadTop();
  int PushWriteFrame(int32_t state);
  // The top write frame removed; its start.
  int32_t PopWriteFrame();
  // Moves the cursor by n, saturating past the end of the buffer.
  void Advance(int64_t n);
  int Truncated() { return SetError(kReaderError, "Message truncated."); }

  static uint64_t Zigzag32(int32_t n) {
    const uint32_t u = static_cast<uint32_t>(n);
    return static_cast<uint32_t>((u << 1) ^ static_cast<uint32_t>(n >> 31));
  }
  static uint64_t Zigzag64(int64_t n) { return (static_cast<uint64_t>(n) << 1) ^ static_cast<uint64_t>(n >> 63); }
  static uint64_t Unzigzag(uint64_t v) { return (v >> 1) ^ (0 - (v & 1)); }

  // The reads and writes of single values take the common case inline: a
  // one-byte tag, eight bytes at hand holding the whole varint, a fixed
  // value inside the buffer, room for a tag and a value in the buffer's
  // storage, a state that takes the value. Everything else, every failure
  // included, goes through the *Slow step, which does the whole operation
  // as before.
  // The slow steps fill locals of their own, never the caller's variable:
  // a variable whose address has left for a function outside may be any
  // member to the compiler, which would then read the cursor and the state
  // again after every store to it, between one read and the next.
  static constexpr bool kLittleEndian = std::endian::native == std::endian::little;

  // The reader's position as one word: the cursor in the low half, the
  // state in the high half. A read step takes the word, tests the state and
  // the room left in one comparison and stores the moved cursor together
  // with the next state. The cursor is never negative (every step leaves
  // it between 0 and the buffer's length or INT32_MAX), so adding a
  // value's length to the word never carries into the state.
  static constexpr uint64_t kStateUnit = uint64_t{1} << 32;
  uint64_t PositionWord() const {
    if constexpr (kLittleEndian) {
      uint64_t word = 0;
      std::memcpy(&word, &position, sizeof word);
      return word;
    } else {
      return static_cast<uint32_t>(position.cursor) | kStateUnit * static_cast<uint32_t>(position.state);
    }
  }
  void SetPositionWord(uint64_t word) {
    if constexpr (kLittleEndian) {
      std::memcpy(&position, &word, sizeof word);
    } else {
      position.cursor = static_cast<int32_t>(static_cast<uint32_t>(word));
      position.state = static_cast<int32_t>(word >> 32);
    }
  }

  // The varint at p when it ends within the eight bytes there (all inside
  // the buffer): out gets it, the answer is its length, without a branch
  // on it. 0 (out unchanged) when the varint is longer.
  static int VarintInWord(const char* p, uint64_t& out) {
    uint64_t word = 0;
    std::memcpy(&word, p, 8);
    const uint64_t stops = ~word & 0x8080808080808080ULL;
    if (stops == 0) return 0;
    // The bytes up to the first without its high bit, seven bits each,
    // packed together in three steps (pairs, fours, eights).
    word &= (stops ^ (stops - 1)) & 0x7F7F7F7F7F7F7F7FULL;
    word = (word & 0x007F007F007F007FULL) | ((word & 0x7F007F007F007F00ULL) >> 1);
    word = (word & 0x00003FFF00003FFFULL) | ((word & 0x3FFF00003FFF0000ULL) >> 2);
    word = (word & 0x000000000FFFFFFFULL) | ((word & 0x0FFFFFFF00000000ULL) >> 4);
    out = word;
    return (std::countr_zero(stops) + 1) >> 3;
  }
  // In the fast steps below, past is the position word with a value's
  // room added and the units of the state the step expects taken off: it
  // is within the buffer's length only in that state with the room left
  // after the cursor (from a lower state it wraps far above any length,
  // from a higher one it stays at 2^32 or more), and then it is the
  // cursor past that room in state 0.
  // Inlined into every read, the component's method rows included: by the
  // compiler's own measure of its size it would stay a call of its own.
  [[gnu::always_inline]] int ReadVarintValue(const char* name, uint64_t& out) {
    const uint64_t at = PositionWord();
    const uint64_t length = static_cast<uint32_t>(buffer.Length());
    // The next cursor counts from the cursor itself: its length is the
    // last step of a chain from one read to the next.
    const uint32_t cursor = static_cast<uint32_t>(at);
    uint64_t v = 0;
    if constexpr (kLittleEndian) {
      // A field's value: it ends in state 0.
      if (at + 8 - kStateUnit * kFieldStarted <= length) [[likely]] {
        if (const int n = VarintInWord(buffer.Data() + cursor, v)) [[likely]] {
          SetPositionWord(cursor + static_cast<uint64_t>(n));
          out = v;
          return 0;
        }
      } else if (at + 8 - kStateUnit * kInsidePacked <= length && packedRemaining >= 1) {
        // A packed element: state 2 stays.
        if (const int n = VarintInWord(buffer.Data() + cursor, v)) [[likely]] {
          SetPositionWord(at + static_cast<uint64_t>(n));
          --packedRemaining;
          out = v;
          return 0;
        }
      }
    }
    uint64_t slow = 0;
    const int rc = ReadVarintValueSlow(name, slow);
    if (rc == 0) out = slow;
    return rc;
  }
  // The fixed value of Bytes bytes at offset at (inside the buffer).
  template <int Bytes>
  uint64_t FixedAt(uint64_t at) const {
    std::conditional_t<Bytes == 4, uint32_t, uint64_t> v = 0;
    std::memcpy(&v, buffer.Data() + at, Bytes);
    return v;
  }
  template <int Bytes>
  int ReadFixedValue(const char* name, uint64_t& out) {
    const uint64_t at = PositionWord();
    const uint64_t length = static_cast<uint32_t>(buffer.Length());
    if constexpr (kLittleEndian) {
      // A field's value: it ends in state 0.
      if (const uint64_t past = at + Bytes - kStateUnit * kFieldStarted; past <= length) [[likely]] {
        out = FixedAt<Bytes>(static_cast<uint32_t>(at));
        SetPositionWord(past);
        return 0;
      }
      // A packed element: state 2 stays.
      if (const uint64_t past = at + Bytes - kStateUnit * kInsidePacked; past <= length && packedRemaining >= 1) {
        out = FixedAt<Bytes>(static_cast<uint32_t>(at));
        SetPositionWord(at + Bytes);
        --packedRemaining;
        return 0;
      }
    }
    uint64_t slow = 0;
    const int rc = ReadFixedValueSlow(name, Bytes, slow);
    if (rc == 0) out = slow;
    return rc;
  }
  // The field of tag starts: the cursor at next, state 1; number gets the
  // field's number. 0.
  int StartField(uint64_t next, uint64_t tag, int32_t& number) {
    SetPositionWord(next + kStateUnit * kFieldStarted);
    readTag = tag;
    number = static_cast<int32_t>(tag >> 3);
    return 0;
  }
  int ReadFieldNumberSlow(int32_t& number);
  int ReadVarint(uint64_t& out);
  int ReadTag();
  // The start of a value read: the state test (and the packed count)
  // under the read's name; FinishValue ends the field in state 1.
  int BeginValue(const char* name);
  void FinishValue();
  int ReadVarintValueSlow(const char* name, uint64_t& out);
  int ReadFixedValueSlow(const char* name, int bytes, uint64_t& out);
  int FormatFinite(double number, bool single, const char* what, const char*& text);
  int ReadLengthDelimited(const char* name, const char*& data, int32_t& length);

  // The tag of the stored field number (state 1) or nothing (state 2),
  // then the value's bytes; refused in any other state with name.
  int BeginValueWrite(const char* name, int32_t type);
  int FinishValueWrite();
  int WriteVarintValueSlow(const char* name, uint64_t value);
  int WriteFixedValueSlow(const char* name, int32_t type, uint64_t value, int bytes);
  // WriteFieldNumber outside "between fields": kept without a message,
  // refused inside one.
  int WriteFieldNumberSlow(int32_t number);

  // A tag (five bytes at most) and a value (ten) fit; PutVarint stores
  // eight bytes at a time.
  static constexpr int kValueRoom = 24;
  static bool TakesFastWrite(int32_t state, int32_t length, int32_t capacity) {
    return static_cast<uint32_t>(state - kFieldStarted) <= kInsidePacked - kFieldStarted &&
           capacity - length >= kValueRoom;
  }
  // The number of bytes of the varint of v.
  static int VarintLength(uint64_t v) {
    return static_cast<int>((static_cast<unsigned>(std::bit_width(v | 1)) * 37 + 6 * 37) >> 8);
  }
  // The varint of v at p (with room for eight bytes past p, ten for a
  // value of 2^56 or more); its length. Below 2^56 the seven-bit groups
  // are spread to bytes in three steps and stored at once, with zeros in
  // the bytes past the varint (a NUL after it stays one).
  static int PutVarint(char* p, uint64_t v) {
    if (kLittleEndian && v < (uint64_t{1} << 56)) {
      const int n = VarintLength(v);
      const uint64_t w = VarintWord(v, n);
      std::memcpy(p, &w, 8);
      return n;
    }
    int n = 0;
    while (v >= 0x80) {
      p[n++] = static_cast<char>(v | 0x80);
      v >>= 7;
    }
    p[n++] = static_cast<char>(v);
    return n;
  }
  // The seven-bit groups of v (below 2^56) spread to bytes in three steps,
  // with the continuation bits of its n bytes and zeros past them.
  static uint64_t VarintWord(uint64_t v, int n) {
    uint64_t w = v;
    w = (w & 0x000000000FFFFFFFULL) | ((w & 0x00FFFFFFF0000000ULL) << 4);
    w = (w & 0x00003FFF00003FFFULL) | ((w & 0x0FFFC0000FFFC000ULL) << 2);
    w = (w & 0x007F007F007F007FULL) | ((w & 0x3F803F803F803F80ULL) << 1);
    return w | (0x8080808080808080ULL & ((uint64_t{1} << (8 * (n - 1))) - 1));
  }
  // The fast writes put the tag (one byte) and the value in one word of
  // eight bytes and store it once: a value's varint of seven bytes at most
  // (below 2^49), a fixed32. The state, the length, the capacity, the
  // storage and the field number are read once; the state and the
  // buffer's new length (with its NUL) are set before the word is stored,
  // whose bytes past the value are zeros. A store through a char pointer
  // may be any member to the compiler, which would otherwise read every
  // one of them again after it. A fixed64 goes the same way as a tag byte
  // and eight bytes. Tags of two bytes and more and longer varints take
  // the slow step.
  // The tag and a value of `length` bytes (its bytes in word; a tag and
  // eight bytes when Wide) at the end of the buffer: 0 when the fast way
  // does not apply (the state, the room, a field of 16 and up), else the
  // length written.
  template <bool Wide = false>
  [[gnu::always_inline]] int WriteWord(uint64_t word, int length, int32_t type) {
    const int32_t state = writeTopState;
    const int32_t old = buffer.Length();
    if (!TakesFastWrite(state, old, buffer.Capacity())) [[unlikely]] return 0;
    char* const p = buffer.MutableData() + old;
    int tag = 0;
    uint32_t tagByte = 0;
    if (state == kFieldStarted) [[likely]] {
      // Fields 1 to 15 have one-byte tags.
      if (static_cast<uint32_t>(writeFieldNumber) >= 16) [[unlikely]] return 0;
      tagByte = (static_cast<uint32_t>(writeFieldNumber) << 3) | static_cast<uint32_t>(type);
      tag = 1;
      writeTopState = kBetweenFields;
    }
    const int n = tag + length;
    // Within the room tested above; tested again in the form Resize tests
    // it, which lets the compiler drop Resize's own test (and its call of
    // the storage step) and keep the write in one straight line.
    if (old + n > buffer.Capacity()) [[unlikely]] return 0;
    buffer.Resize(old + n);
    if constexpr (Wide) {
      // In state 2 the value's first byte goes over the tag's.
      p[0] = static_cast<char>(tagByte);
      std::memcpy(p + tag, &word, 8);
    } else {
      // A value of seven bytes at most: the word after the tag byte.
      word = tag != 0 ? (word << 8) | tagByte : word;
      std::memcpy(p, &word, 8);
    }
    return n;
  }
  [[gnu::always_inline]] int WriteVarintValue(const char* name, uint64_t v) {
    if (kLittleEndian && v < (uint64_t{1} << 49)) [[likely]] {
      const int n = VarintLength(v);
      if (WriteWord(VarintWord(v, n), n, kVarint) != 0) [[likely]] return 0;
    }
    return WriteVarintValueSlow(name, v);
  }
  template <int Bytes>
  [[gnu::always_inline]] int WriteFixedValue(const char* name, int32_t type, uint64_t v) {
    if constexpr (kLittleEndian) {
      if (WriteWord<Bytes == 8>(Bytes == 4 ? static_cast<uint32_t>(v) : v, Bytes, type) != 0) [[likely]] return 0;
    }
    return WriteFixedValueSlow(name, type, v, Bytes);
  }
  // WriteFloat (T float) and WriteDouble (T double); kind names it in the
  // refusal's text.
  template <class T>
  int WriteDecimal(const char* text, const char* name, const char* kind);
  int InsertLengthPrefix(int32_t start, int32_t length);

  // Path steps (protobuf_message_path.cpp). One step off the front of
  // rest (up to its "/"): field number, index, element type and element
  // index, -1 each when absent. 0 or 1002.
  struct PathStep {
    int32_t field = -1;
    int32_t index = -1;
    int32_t elementType = -1;
    int32_t elementIndex = -1;
  };
  int ParsePathStep(const char*& rest, PathStep& step);
  // Positions the reader on the step's field (and element). 0, 1002 or the
  // reader's failure.
  int FindPathStep(const PathStep& step);
  int ResolvePath(const char* path);
  int ComputeXCount();

  PodArray<ReadFrame> readStack;
  PodArray<WriteFrame> writeStack;
  // The state of the reader while no frame is open: reading a buffer
  // without BeginReadMessage still goes tag by tag.
  int32_t rootState = kBetweenFields;
  // The reader's cursor and the top read frame's state (the root state
  // without a frame), read and stored together (PositionWord).
  struct alignas(uint64_t) ReadPosition {
    int32_t cursor;
    int32_t state;
  };
  static_assert(sizeof(ReadPosition) == sizeof(uint64_t) && std::is_trivially_copyable_v<ReadPosition>);
  ReadPosition position = {0, kBetweenFields};
  // The last tag the reader took (FieldNumber, WireType), whole.
  uint64_t readTag = 0;
  // The read top's end (-1 without a frame), the write top's state
  // (kNoFrame without a frame).
  int32_t readTopEnd = -1;
  int32_t writeTopState = kNoFrame;
  // The number WriteFieldNumber stored for the next value's tag.
  int32_t writeFieldNumber = 0;
  // The element count of the packed field opened last.
  int32_t packedCount = 0;
  ByteString xpath;
  int32_t xcount = -1;
};

}  // namespace velquor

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

#include <cstdint>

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
  // States of the top frame of either stack.
  enum FrameState : int32_t { kBetweenFields = 0, kFieldStarted = 1, kInsidePacked = 2 };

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
  int ReadFieldNumber(int32_t& number);
  int ReadBool(int32_t& value);
  int ReadInt32(int32_t& value);
  int ReadInt64(int64_t& value);
  int ReadSint32(int32_t& value);
  int ReadSint64(int64_t& value);
  int ReadFixed32(int32_t& value);
  int ReadFixed64(int64_t& value);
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
  int WriteFieldNumber(int32_t number);
  int WriteBool(int32_t value);
  int WriteInt32(int32_t value);
  int WriteInt64(int64_t value);
  int WriteSint32(int32_t value);
  int WriteSint64(int64_t value);
  int WriteFixed32(int32_t value);
  int WriteFixed64(int64_t value);
  // Digits with at most one "."; any other text is refused before anything
  // is written.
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
  int32_t fieldNumber = 0;
  int32_t wireType = 0;
  int32_t cursor = 0;
  int32_t packedRemaining = 0;

 private:
  int32_t ReadState() const { return readTopState; }
  void SetReadState(int32_t state);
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

  int ReadVarint(uint64_t& out);
  int ReadTag();
  // The start of a value read: the state test (and the packed count)
  // under the read's name; FinishValue ends the field in state 1.
  int BeginValue(const char* name);
  void FinishValue();
  int ReadVarintValue(const char* name, uint64_t& out);
  int ReadFixedValue(const char* name, int bytes, uint64_t& out);
  int FormatFinite(double number, bool single, const char* what, const char*& text);
  int ReadLengthDelimited(const char* name, const char*& data, int32_t& length);

  // The tag of the stored field number (state 1) or nothing (state 2),
  // then the value's bytes; refused in any other state with name.
  int BeginValueWrite(const char* name, int32_t type);
  int FinishValueWrite();
  int WriteVarintValue(const char* name, uint64_t value);
  int WriteFixedValue(const char* name, int32_t type, uint64_t value, int bytes);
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
  // The top frames' states, and the read top's end (-1 without a frame).
  int32_t readTopState = kBetweenFields;
  int32_t readTopEnd = -1;
  int32_t writeTopState = kBetweenFields;
  // The element count of the packed field opened last.
  int32_t packedCount = 0;
  ByteString xpath;
  int32_t xcount = -1;
};

}  // namespace velquor

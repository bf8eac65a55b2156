// The protobuf message reader and writer: the wire bytes of every writer
// against the protobuf encoding (zigzag, sign extension, tags, nested and
// packed lengths), every reader and its failures with their texts, the
// navigation by path, and agreement with protoc --decode_raw and
// python3-protobuf (Debian's), which compile the test's schema
// (tests/peers/grpc_echo.proto).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "../../tool_oracle.h"
#include "grpc_test_schema.h"
#include "test_util.h"
#include "web/services/grpc_client_engine.h"
#include "web/services/protobuf_message.h"

namespace velquor {
namespace {

using test_util::HexBytes;
using test_util::SpacedHex;

// The expected texts are pairs of upper-case digits with one space between them, so a mismatch
// shows the wire bytes side by side.
std::string Hex(const ByteString& b) { return SpacedHex(b); }

// Loads bytes given as hex pairs separated by spaces.
void Load(ProtobufMessage& m, const std::string& hex) {
  const std::vector<uint8_t> bytes = HexBytes(hex);
  // The length goes along with the pointer because messages hold zero bytes: "80 00 01" would end
  // after its first byte if it were taken as a C string.
  m.TakeReceived(reinterpret_cast<const char*>(bytes.data()), static_cast<int32_t>(bytes.size()));
}

// One top-level message holding what body writes.
std::string Written(const std::function<void(ProtobufMessage&)>& body) {
  ProtobufMessage m;
  // body runs between the outermost begin and end, so it must close the nested messages and packed
  // fields it opens; otherwise the end below does not answer 0 with outermost set. A failed EXPECT
  // does not stop the function, and the bytes are returned for the caller's comparison all the
  // same.
  EXPECT_EQ(m.BeginWriteMessage(), 0);
  body(m);
  // Starts as false, so that the check below proves EndWriteMessage set it.
  bool outermost = false;
  EXPECT_EQ(m.EndWriteMessage(outermost), 0) << m.lastErrorText.CStr();
  EXPECT_TRUE(outermost);
  return Hex(m.buffer);
}

// A tag is the field number shifted left by three bits, or'ed with the wire type: field 7 as
// fixed32 is 7 << 3 | 5 = 0x3D, and field 32 as a varint is 256, which takes two bytes, 80 02.
// Varints hold seven bits a byte, low group first: 150 is 96 01. A plain int32 of -1 is widened to
// 64 bits and takes ten bytes, while zigzag turns -1 into 1 and INT32_MIN into 0xFFFFFFFF, hence
// one byte and five.
TEST(ProtobufMessage, WriterBytes) {
  const struct {
    const char* what;
    // Writes the fields of one message; Written supplies the outermost begin and end around it.
    std::function<void(ProtobufMessage&)> body;
    // The whole message, tag included, in the form Hex gives.
    const char* bytes;
  } kCases[] = {
      {"int32 150", [](ProtobufMessage& m) { m.WriteFieldNumber(1), m.WriteInt32(150); }, "08 96 01"},
      {"int32 -1 sign-extended", [](ProtobufMessage& m) { m.WriteFieldNumber(1), m.WriteInt32(-1); },
       "08 FF FF FF FF FF FF FF FF FF 01"},
      {"sint32 -1", [](ProtobufMessage& m) { m.WriteFieldNumber(1), m.WriteSint32(-1); }, "08 01"},
      {"sint32 minimum", [](ProtobufMessage& m) { m.WriteFieldNumber(1), m.WriteSint32(INT32_MIN); },
       "08 FF FF FF FF 0F"},
      {"sint64 -2", [](ProtobufMessage& m) { m.WriteFieldNumber(6), m.WriteSint64(-2); }, "30 03"},
      {"int64 2^40", [](ProtobufMessage& m) { m.WriteFieldNumber(3), m.WriteInt64(INT64_C(1) << 40); },
       "18 80 80 80 80 80 20"},
      {"field 32", [](ProtobufMessage& m) { m.WriteFieldNumber(32), m.WriteBool(1); }, "80 02 01"},
      {"fixed32", [](ProtobufMessage& m) { m.WriteFieldNumber(7), m.WriteFixed32(0x01020304); }, "3D 04 03 02 01"},
      {"fixed64", [](ProtobufMessage& m) { m.WriteFieldNumber(12), m.WriteFixed64(-2); },
       "61 FE FF FF FF FF FF FF FF"},
      {"double 2.5", [](ProtobufMessage& m) { m.WriteFieldNumber(1), m.WriteDouble("2.5"); },
       "09 00 00 00 00 00 00 04 40"},
      {"float 1", [](ProtobufMessage& m) { m.WriteFieldNumber(1), m.WriteFloat("1"); }, "0D 00 00 80 3F"},
      {"empty and point texts are 0", [](ProtobufMessage& m) { m.WriteFieldNumber(1), m.WriteFloat("."); },
       "0D 00 00 00 00"},
      {"string", [](ProtobufMessage& m) { m.WriteFieldNumber(1), m.WriteString("ab"); }, "0A 02 61 62"},
      {"empty bytes", [](ProtobufMessage& m) { m.WriteFieldNumber(8), m.WriteBytes("", 0); }, "42 00"},
      {"nested message",
       [](ProtobufMessage& m) {
         // The nested end reports through this flag as well; its value is not looked at here,
         // since Written checks the flag of the outermost end.
         bool outer = true;
         // The comma operator evaluates from left to right, so the calls run in the order they are
         // written. The inner message is 08 96 01, three bytes, which gives the length 03 after
         // the tag 1A.
         m.WriteFieldNumber(3), m.BeginWriteMessage(), m.WriteFieldNumber(1), m.WriteInt32(150);
         m.EndWriteMessage(outer);
       },
       "1A 03 08 96 01"},
      {"packed varints",
       [](ProtobufMessage& m) {
         // One tag and one length stand before all elements, and the elements carry no tags: 3 is
         // 03, 270 is 8E 02 and 86942 is 9E A7 05, together six bytes after the tag 22.
         m.WriteFieldNumber(4), m.BeginWritePacked();
         m.WriteInt32(3), m.WriteInt32(270), m.WriteInt32(86942);
         m.EndWritePacked();
       },
       "22 06 03 8E 02 9E A7 05"},
      {"packed bools",
       [](ProtobufMessage& m) { m.WriteFieldNumber(5), m.BeginWritePacked(), m.WriteBool(1), m.WriteBool(0), m.EndWritePacked(); },
       "2A 02 01 00"},
  };
  for (const auto& c : kCases) EXPECT_EQ(Written(c.body), c.bytes) << c.what;
}

// A nested message longer than 127 bytes moves its content for a two-byte
// length; three levels move it once per level.
TEST(ProtobufMessage, NestedLengthsAreInsertedPerLevel) {
  // Lengths are known when a message ends, from the inside out. The string takes 0A C8 01 and 200
  // bytes, 203 in all, so the middle length is CB 01. That message with its own tag and length is
  // 206 bytes, so the outer length is CE 01. Each of the three lengths is above 127 and needs two
  // bytes.
  ProtobufMessage m;
  bool outer = false;
  m.BeginWriteMessage();
  m.WriteFieldNumber(2), m.BeginWriteMessage();
  m.WriteFieldNumber(2), m.BeginWriteMessage();
  m.WriteFieldNumber(1), m.WriteString(std::string(200, 'z').c_str());
  EXPECT_EQ(m.EndWriteMessage(outer), 0);
  EXPECT_EQ(m.EndWriteMessage(outer), 0);
  EXPECT_EQ(m.EndWriteMessage(outer), 0);
  EXPECT_TRUE(outer);
  // Seven bytes in spaced hex are 20 characters: six of two digits and a space, and the last
  // without one.
  EXPECT_EQ(Hex(m.buffer).substr(0, 20), "12 CE 01 12 CB 01 0A");
  EXPECT_EQ(m.buffer.Length(), 3 + 3 + 3 + 200);
  // Read back: the innermost string.
  EXPECT_EQ(m.SetXPath("/2/2/1"), 0);
  const char* text = nullptr;
  EXPECT_EQ(m.ReadString(text), 0);
  EXPECT_EQ(std::string(text), std::string(200, 'z'));
}

// The bytes hold fields 1 to 5, and the reads must follow that order: ReadFieldNumber takes a tag,
// then one value read takes what belongs to it. The value read must suit the field, since the wire
// does not tell a plain varint from a zigzag one: 01 in field 3 is -1 for ReadSint64 and would be
// 1 for a plain read.
TEST(ProtobufMessage, ReaderValues) {
  ProtobufMessage m;
  int32_t n = 0, v = 0;
  int64_t w = 0;
  Load(m, "08 FF FF FF FF FF FF FF FF FF 01 10 FF FF FF FF 0F 18 01 21 FE FF FF FF FF FF FF FF 2D 00 00 80 3F");
  ASSERT_EQ(m.BeginReadMessage(), 0);
  ASSERT_EQ(m.ReadFieldNumber(n), 0);
  EXPECT_EQ(n, 1);
  // The ten-byte varint holds 64 one bits, which as a 32-bit value is -1.
  EXPECT_EQ(m.ReadInt32(v), 0);
  EXPECT_EQ(v, -1);
  m.ReadFieldNumber(n);
  // FF FF FF FF 0F is 0xFFFFFFFF, and undoing the zigzag gives INT32_MIN.
  EXPECT_EQ(m.ReadSint32(v), 0);
  EXPECT_EQ(v, INT32_MIN);
  m.ReadFieldNumber(n);
  EXPECT_EQ(m.ReadSint64(w), 0);
  EXPECT_EQ(w, -1);
  m.ReadFieldNumber(n);
  // The wire type belongs to the tag read last: 0x21 is 4 << 3 | 1, field 4 with a fixed 64-bit
  // value.
  EXPECT_EQ(m.WireType(), 1);
  EXPECT_EQ(m.ReadFixed64(w), 0);
  EXPECT_EQ(w, -2);
  m.ReadFieldNumber(n);
  const char* text = nullptr;
  EXPECT_EQ(m.ReadFloat(text), 0);
  EXPECT_STREQ(text, "1");
  // The end of the message answers 0, again and again; then it can end.
  EXPECT_EQ(m.ReadFieldNumber(n), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(m.ReadFieldNumber(n), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(m.EndReadMessage(), 0);
}

// The packed field of three varints, read to the end and one value past it.
TEST(ProtobufMessage, PackedRead) {
  ProtobufMessage m;
  Load(m, "22 06 03 8E 02 9E A7 05");
  int32_t n = 0, count = 0, v = 0;
  m.BeginReadMessage();
  ASSERT_EQ(m.ReadFieldNumber(n), 0);
  EXPECT_EQ(n, 4);
  // The first argument is the wire type of the elements, here 0 for varints, because the tag of a
  // packed field says nothing but "length-delimited". The six content bytes hold three varints, so
  // count is 3.
  ASSERT_EQ(m.BeginReadPacked(0, count), 0);
  EXPECT_EQ(count, 3);
  for (int32_t expected : {3, 270, 86942}) {
    EXPECT_EQ(m.ReadInt32(v), 0);
    EXPECT_EQ(v, expected);
  }
  // The failed read must leave the packed field open at its end, because EndReadPacked below still
  // has to succeed and the message has to go on.
  EXPECT_EQ(m.ReadInt32(v), 1001);
  EXPECT_STREQ(m.lastErrorText.CStr(), "Packed value overflow.");
  EXPECT_EQ(m.EndReadPacked(), 0);
  EXPECT_EQ(m.ReadFieldNumber(n), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(m.EndReadMessage(), 0);
}

// Tags of one to five bytes, each before a fixed and a varint value, then
// alone at the end of the buffer (fewer than eight bytes at hand) and cut
// short there.
TEST(ProtobufMessage, TagsOfEveryLength) {
  // The field numbers stand on both sides of the points where a tag grows. Three bits of the tag
  // go to the wire type, so one byte leaves four bits for the field (up to 15), two leave 11
  // (2047), three leave 18 (262143) and four leave 25 (33554431). 536870911 is 2^29 - 1, the
  // largest field number.
  for (const int32_t field : {1, 15, 16, 2047, 2048, 262143, 262144, 33554431, 33554432, 536870911}) {
    ProtobufMessage w;
    bool outermost = false;
    w.BeginWriteMessage();
    w.WriteFieldNumber(field);
    w.WriteFixed32(-2);
    w.WriteFieldNumber(field);
    w.WriteInt32(7);
    w.EndWriteMessage(outermost);
    // Two tags of the same length, four bytes of the fixed value, one of the varint.
    const int tagLength = (w.buffer.Length() - 5) / 2;
    ProtobufMessage m;
    m.TakeReceived(w.buffer.Data(), w.buffer.Length());
    int32_t n = 0, v = 0;
    ASSERT_EQ(m.BeginReadMessage(), 0);
    EXPECT_EQ(m.ReadFieldNumber(n), 0);
    EXPECT_EQ(n, field);
    EXPECT_EQ(m.WireType(), 5);
    // The cursor must stand right behind the tag; a reader that looks at several bytes at once
    // must not count those of the value as read.
    EXPECT_EQ(m.Cursor(), tagLength);
    EXPECT_EQ(m.ReadFixed32(v), 0);
    EXPECT_EQ(v, -2);
    EXPECT_EQ(m.ReadFieldNumber(n), 0);
    EXPECT_EQ(n, field);
    EXPECT_EQ(m.WireType(), 0);
    EXPECT_EQ(m.ReadInt32(v), 0);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(m.ReadFieldNumber(n), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(m.EndReadMessage(), 0);

    ProtobufMessage alone;
    alone.TakeReceived(w.buffer.Data(), tagLength);
    // No BeginReadMessage comes before this read. The tag alone is enough for success, although no
    // value follows it.
    EXPECT_EQ(alone.ReadFieldNumber(n), 0) << field;
    EXPECT_EQ(n, field);
    EXPECT_EQ(alone.Cursor(), tagLength);
    ProtobufMessage cut;
    // One byte less cuts the tag itself. For fields 1 and 15 nothing is left at all, and with no
    // message begun the expected answer is still a truncation, not the field number 0 that marks
    // the end of a begun message.
    cut.TakeReceived(w.buffer.Data(), tagLength - 1);
    EXPECT_EQ(cut.ReadFieldNumber(n), 1001) << field;
    EXPECT_STREQ(cut.lastErrorText.CStr(), "Message truncated.");
  }
}

// Packed varints, fixed32 and fixed64 elements, most with eight bytes or
// more at hand and the last ones without, each field read to its count and
// one element past it.
TEST(ProtobufMessage, PackedElementsOfEachType) {
  // The values sit at the borders of the varint lengths: 127 takes one byte and 128 two, 16383 two
  // and 16384 three, 2097151 three and 2097152 four. INT32_MAX takes five and -1 ten.
  const std::vector<int32_t> varints = {0, 1, 127, 128, 16383, 16384, 2097151, 2097152, INT32_MAX, -1, 5, 300};
  const std::vector<int32_t> fixed32 = {1, -1, 0x01020304, INT32_MIN, 9};
  const std::vector<int64_t> fixed64 = {INT64_MIN, -2, 0x0102030405060708};
  ProtobufMessage w;
  // The calls must come in this order: the tag, the begin, the bare elements, the end that fixes
  // the length. write is handed in so that one lambda serves the three element types.
  const auto writePacked = [&w](int32_t field, const auto& values, auto write) {
    w.WriteFieldNumber(field);
    w.BeginWritePacked();
    for (const auto v : values) write(v);
    w.EndWritePacked();
  };
  bool outermost = false;
  w.BeginWriteMessage();
  writePacked(1, varints, [&w](int32_t v) { w.WriteInt32(v); });
  writePacked(2, fixed32, [&w](int32_t v) { w.WriteFixed32(v); });
  writePacked(3, fixed64, [&w](int64_t v) { w.WriteFixed64(v); });
  w.EndWriteMessage(outermost);

  ProtobufMessage m;
  m.TakeReceived(w.buffer.Data(), w.buffer.Length());
  // The next field as packed elements of type, read with read.
  const auto readPacked = [&m](int32_t type, const auto& expected, auto read) {
    int32_t n = 0, count = 0;
    ASSERT_EQ(m.ReadFieldNumber(n), 0);
    ASSERT_EQ(m.BeginReadPacked(type, count), 0);
    EXPECT_EQ(count, static_cast<int32_t>(expected.size()));
    // decay_t strips the const reference from the container's type, and v becomes int32_t or
    // int64_t to fit the reference parameter of read.
    typename std::decay_t<decltype(expected)>::value_type v = 0;
    for (const auto e : expected) {
      EXPECT_EQ(read(v), 0);
      EXPECT_EQ(v, e) << type;
    }
    // Behind the first two packed fields lie the bytes of the next one, which would decode as a
    // value. The end of the packed content has to stop the read, not the end of the buffer.
    EXPECT_EQ(read(v), 1001);
    EXPECT_STREQ(m.lastErrorText.CStr(), "Packed value overflow.");
    EXPECT_EQ(m.EndReadPacked(), 0);
  };
  ASSERT_EQ(m.BeginReadMessage(), 0);
  // The types 0, 5 and 1 are the wire types of varint, fixed32 and fixed64 elements.
  readPacked(0, varints, [&m](int32_t& v) { return m.ReadInt32(v); });
  readPacked(5, fixed32, [&m](int32_t& v) { return m.ReadFixed32(v); });
  readPacked(1, fixed64, [&m](int64_t& v) { return m.ReadFixed64(v); });
  int32_t n = 0;
  EXPECT_EQ(m.ReadFieldNumber(n), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(m.EndReadMessage(), 0);
}

// Floats and doubles read as the shortest text that reads back as the same
// value, an exponent where the value needs one; infinities and NaN fail.
TEST(ProtobufMessage, FloatingTexts) {
  const struct {
    double value;
    const char* text;
  } kDoubles[] = {{2.5, "2.5"}, {1.0, "1"}, {-0.25, "-0.25"}, {1e-9, "1e-09"}, {1e300, "1e+300"},
                  {0.1, "0.1"}, {123456789.125, "123456789.125"}, {-9.5e18, "-9.5e+18"}};
  for (const auto& c : kDoubles) {
    ProtobufMessage m;
    m.BeginWriteMessage();
    m.WriteFieldNumber(1);
    // Lays down the tag 09 and eight zero bytes, which the copy below replaces with the bits of
    // the double. The reader is thus tested without going through WriteDouble and its parsing of
    // text.
    m.WriteFixed64(0);
    // The tag of field 1 is one byte, so the value starts at offset 1. The copied bytes are in
    // wire order on a little-endian machine.
    std::memcpy(m.buffer.MutableData() + 1, &c.value, 8);
    m.BeginReadMessage();
    int32_t n = 0;
    const char* text = nullptr;
    m.ReadFieldNumber(n);
    ASSERT_EQ(m.ReadDouble(text), 0) << c.text;
    EXPECT_STREQ(text, c.text);
    // Comparing for equality, not for nearness, shows that the short text loses no bit of the
    // value.
    EXPECT_EQ(std::strtod(text, nullptr), c.value);
  }
  // The values are stored low byte first: 00 .. F0 7F is 0x7FF0000000000000, positive infinity; F8
  // 7F at the end sets a fraction bit and makes a NaN; 00 00 80 FF is 0xFF800000, negative
  // infinity as a float.
  const struct {
    const char* bytes;
    bool isDouble;
    const char* error;
  } kRefused[] = {{"09 00 00 00 00 00 00 F0 7F", true, "The double value is not finite."},
                  {"09 00 00 00 00 00 00 F8 7F", true, "The double value is not finite."},
                  {"0D 00 00 80 FF", false, "The float value is not finite."}};
  for (const auto& c : kRefused) {
    ProtobufMessage m;
    Load(m, c.bytes);
    m.BeginReadMessage();
    int32_t n = 0;
    const char* text = nullptr;
    m.ReadFieldNumber(n);
    EXPECT_EQ(c.isDouble ? m.ReadDouble(text) : m.ReadFloat(text), 1001);
    EXPECT_STREQ(m.lastErrorText.CStr(), c.error);
    // The caller gets an empty text and not the null pointer it passed in, so the result can be
    // used as a string after the failure too.
    EXPECT_STREQ(text, "");
    // The value is passed: the message goes on.
    EXPECT_EQ(m.ReadFieldNumber(n), 0);
    EXPECT_EQ(n, 0);
  }
  ProtobufMessage m;
  // The second value is 0x3DCCCCCD, the float nearest to 0.1. As a double it is 0.10000000149...,
  // so the expected "0.1" demands the shortest text for single precision.
  Load(m, "0D 00 00 C0 3F 0D CD CC CC 3D");
  m.BeginReadMessage();
  int32_t n = 0;
  const char* text = nullptr;
  for (const char* expected : {"1.5", "0.1"}) {
    m.ReadFieldNumber(n);
    EXPECT_EQ(m.ReadFloat(text), 0);
    EXPECT_STREQ(text, expected);
  }
}

// Each failure with its code and text, from a state set up by its steps.
TEST(ProtobufMessage, FailuresAndTheirTexts) {
  // Examples of the malformed input: a tenth varint byte may add one bit, so the 02 after nine FF
  // bytes overflows 64 bits; six packed bytes are no whole number of four-byte elements; 0B is
  // field 1 with wire type 3. In the tag 80 80 80 80 10 the fifth byte adds 0x10 << 28, which is
  // 2^32 and beyond 32 bits. The other cases mostly call a method in a state that does not allow
  // it, such as a value read with no tag before it.
  const struct {
    const char* bytes;  // loaded first ("" none)
    // The earlier calls set up the state with their results ignored; the code of the last call is
    // returned.
    std::function<int(ProtobufMessage&)> steps;
    // In this table a failed read gives 1001 and a failed write 1000.
    int code;
    // Compared character for character, and not always the name of the method called: ReadSint64
    // reports "ReadInt64", WriteSint64 "WriteInt64" and BeginWritePacked "BeginPackedMessage".
    // "EndReadMessage has left bytes." ends with a full stop and "EndReadPacked has left bytes"
    // does not.
    const char* text;
  } kCases[] = {
      {"08", [](ProtobufMessage& m) { int32_t n; m.BeginReadMessage(), m.ReadFieldNumber(n); return m.ReadInt32(n); },
       1001, "Message truncated."},
      {"08 FF FF FF FF FF FF FF FF FF 02",
       [](ProtobufMessage& m) { int32_t n; m.BeginReadMessage(), m.ReadFieldNumber(n); return m.ReadInt32(n); },
       1001, "Message varint length overflow."},
      {"0A 05 61", [](ProtobufMessage& m) { int32_t n; const char* t; m.BeginReadMessage(), m.ReadFieldNumber(n); return m.ReadString(t); },
       1001, "Message truncated."},
      {"08 01", [](ProtobufMessage& m) { m.BeginReadMessage(); return m.BeginReadMessage(); }, 1001, "BeginReadMessage"},
      {"08 01", [](ProtobufMessage& m) { int32_t n; m.BeginReadMessage(), m.ReadFieldNumber(n); return m.EndReadMessage(); },
       1001, "EndReadMessage"},
      {"08 01", [](ProtobufMessage& m) { m.BeginReadMessage(); return m.EndReadMessage(); }, 1001,
       "EndReadMessage has left bytes."},
      {"", [](ProtobufMessage& m) { return m.EndReadMessage(); }, 1001, "EndReadMessage"},
      {"08 01", [](ProtobufMessage& m) { int32_t n; m.BeginReadMessage(), m.ReadFieldNumber(n); return m.ReadFieldNumber(n); },
       1001, "ReadFieldNumber"},
      {"0A 06 01 02 03 04 05 06",
       [](ProtobufMessage& m) { int32_t n; m.BeginReadMessage(), m.ReadFieldNumber(n); return m.BeginReadPacked(5, n); },
       1001, "Parse packed value length failed."},
      {"0A 09 01", [](ProtobufMessage& m) { int32_t n; m.BeginReadMessage(), m.ReadFieldNumber(n); return m.BeginReadPacked(0, n); },
       1001, "Parse packed value length failed."},
      {"0A 02 01 02",
       [](ProtobufMessage& m) { int32_t n; m.BeginReadMessage(), m.ReadFieldNumber(n), m.BeginReadPacked(0, n); return m.EndReadPacked(); },
       1001, "EndReadPacked has left bytes"},
      {"0A 02 01 02",
       [](ProtobufMessage& m) { int32_t n; const char* t; m.BeginReadMessage(), m.ReadFieldNumber(n), m.BeginReadPacked(0, n); return m.ReadString(t); },
       1001, "ReadString"},
      {"0B", [](ProtobufMessage& m) { int32_t n; m.BeginReadMessage(), m.ReadFieldNumber(n); return m.ReadSkip(); }, 1001,
       "Unknown wire type '3'."},
      {"08 01", [](ProtobufMessage& m) { m.BeginReadMessage(); return m.ReadSkip(); }, 1001, "Skip"},
      {"08 01", [](ProtobufMessage& m) { int64_t v; m.BeginReadMessage(); return m.ReadSint64(v); }, 1001, "ReadInt64"},
      // A second value of one field, with the bytes of more fields at hand.
      {"0D 01 02 03 04 08 01 08 01 08 01",
       [](ProtobufMessage& m) { int32_t n; m.BeginReadMessage(), m.ReadFieldNumber(n), m.ReadFixed32(n); return m.ReadFixed32(n); },
       1001, "ReadFixed32"},
      {"08 01 08 01 08 01 08 01 08 01",
       [](ProtobufMessage& m) { int32_t n; m.BeginReadMessage(), m.ReadFieldNumber(n), m.ReadInt32(n); return m.ReadInt32(n); },
       1001, "ReadInt32"},
      {"0A 04 01 02 03 04 08 01 08 01 08 01",
       [](ProtobufMessage& m) { int32_t n; m.BeginReadMessage(), m.ReadFieldNumber(n), m.BeginReadPacked(5, n), m.ReadFixed32(n); return m.ReadFixed32(n); },
       1001, "Packed value overflow."},
      {"08 01", [](ProtobufMessage& m) { int32_t v; m.BeginReadMessage(); return m.ReadBool(v); }, 1001, "ReadBool"},
      {"08 01", [](ProtobufMessage& m) { const char* t; m.BeginReadMessage(); return m.ReadDouble(t); }, 1001, "ReadDouble"},
      {"", [](ProtobufMessage& m) { return m.WriteInt32(1); }, 1000, "WriteInt32"},
      {"", [](ProtobufMessage& m) { m.BeginWriteMessage(); return m.WriteSint64(1); }, 1000, "WriteInt64"},
      {"", [](ProtobufMessage& m) { m.BeginWriteMessage(); return m.WriteString("a"); }, 1000, "WriteString"},
      {"", [](ProtobufMessage& m) { m.BeginWriteMessage(); return m.WriteBytes("a", 1); }, 1000, "WriteBytes"},
      {"", [](ProtobufMessage& m) { m.BeginWriteMessage(), m.WriteFieldNumber(1); return m.WriteBytes("a", -1); }, 1000,
       "WriteBytes"},
      {"", [](ProtobufMessage& m) { m.BeginWriteMessage(), m.WriteFieldNumber(1); return m.WriteFieldNumber(2); }, 1000,
       "WriteFieldNumber"},
      {"", [](ProtobufMessage& m) { m.BeginWriteMessage(); return m.BeginWriteMessage(); }, 1000, "BeginWriteMessage"},
      {"", [](ProtobufMessage& m) { bool o; m.BeginWriteMessage(), m.WriteFieldNumber(1); return m.EndWriteMessage(o); },
       1000, "EndWriteMessage"},
      {"", [](ProtobufMessage& m) { m.BeginWriteMessage(); return m.BeginWritePacked(); }, 1000, "BeginPackedMessage"},
      {"", [](ProtobufMessage& m) { m.BeginWriteMessage(); return m.EndWritePacked(); }, 1000, "EndPackedMessage"},
      {"", [](ProtobufMessage& m) { m.BeginWriteMessage(), m.WriteFieldNumber(1), m.BeginWritePacked(); return m.WriteString("a"); },
       1000,
       "Only repeated fields of primitive numeric types can be declared \"packed\". String can not be \"packed\""},
      {"", [](ProtobufMessage& m) { m.BeginWriteMessage(), m.WriteFieldNumber(1); return m.WriteDouble("1.2.3"); }, 1000,
       "Failed to Write double value '1.2.3'."},
      // A truncated fixed value; a tag of field 0 (one byte, two bytes, a
      // long varint) or one beyond 32 bits.
      {"41 01 02", [](ProtobufMessage& m) { int32_t n; int64_t v; m.BeginReadMessage(), m.ReadFieldNumber(n); return m.ReadFixed64(v); },
       1001, "Message truncated."},
      {"45 01 02 03", [](ProtobufMessage& m) { int32_t n; m.BeginReadMessage(), m.ReadFieldNumber(n); return m.ReadFixed32(n); },
       1001, "Message truncated."},
      {"41 01 02", [](ProtobufMessage& m) { int32_t n; const char* t; m.BeginReadMessage(), m.ReadFieldNumber(n); return m.ReadDouble(t); },
       1001, "Message truncated."},
      {"00 01", [](ProtobufMessage& m) { int32_t n; m.BeginReadMessage(); return m.ReadFieldNumber(n); }, 1001,
       "Invalid field number."},
      {"80 00 01", [](ProtobufMessage& m) { int32_t n; m.BeginReadMessage(); return m.ReadFieldNumber(n); }, 1001,
       "Invalid field number."},
      {"80 80 80 00 01", [](ProtobufMessage& m) { int32_t n; m.BeginReadMessage(); return m.ReadFieldNumber(n); }, 1001,
       "Invalid field number."},
      {"80 80 80 80 80 01 00", [](ProtobufMessage& m) { int32_t n; m.BeginReadMessage(); return m.ReadFieldNumber(n); },
       1001, "Invalid field number."},
      {"80 80 80 80 10 00", [](ProtobufMessage& m) { int32_t n; m.BeginReadMessage(); return m.ReadFieldNumber(n); },
       1001, "Invalid field number."},
  };
  for (const auto& c : kCases) {
    ProtobufMessage m;
    // The writer cases start from an object that has received nothing, so TakeReceived is not
    // called for them, not even with zero bytes.
    if (*c.bytes != 0) Load(m, c.bytes);
    EXPECT_EQ(c.steps(m), c.code) << c.text;
    EXPECT_STREQ(m.lastErrorText.CStr(), c.text);
  }
}

// A refused number text writes nothing, not even the tag: the corrected
// write that follows makes exactly one field.
// The protobuf encoding of one value, byte by byte: a varint of the
// value's seven-bit groups, or its fixed bytes low first.
void AppendVarintBytes(std::string& out, uint64_t v) {
  // The cast keeps the low eight bits, of which the top one is the continuation flag. 300 gives
  // AC, then 300 >> 7 = 2 ends the loop and gives 02. Zero skips the loop and is still written as
  // one byte, 00.
  for (; v >= 0x80; v >>= 7) out += static_cast<char>(v | 0x80);
  out += static_cast<char>(v);
}
void AppendFixedBytes(std::string& out, uint64_t v, int bytes) {
  // Shifting instead of copying memory makes the result independent of the machine's byte order:
  // 0x01020304 in four bytes is 04 03 02 01.
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i));
}

// Thousands of values of every length in a row, as tagged fields of one-
// and two-byte tags and as packed elements: the buffer grows under the
// writes many times, and every value written with room at hand and the
// ones at the edge of the storage give the same bytes as the encoding
// written out byte by byte; the buffer is NUL-terminated after every write.
TEST(ProtobufMessage, LongRunsOfValuesAcrossTheBufferGrowth) {
  std::vector<uint64_t> values;
  for (int bits = 0; bits <= 64; ++bits) {
    // The lowest bits set, as many as bits says: 3 gives 7. The case of 64 is separate because
    // shifting a 64-bit value by 64 is undefined in C++.
    const uint64_t top = bits == 0 ? 0 : (bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1);
    values.push_back(top);
    values.push_back(top >> 1 | (bits == 0 ? 0 : uint64_t{1} << (bits - 1)));
  }
  const struct {
    const char* what;
    int32_t field;  // 0: packed elements of field 4
    // Goes into the expected tag of the cases with a field of their own; packed elements have no
    // tags, and their case does not use it.
    int wireType;
    int fixedBytes;  // 0: a varint
    std::function<int(ProtobufMessage&, uint64_t)> write;
    // Computed without the writer, so that a mistake there cannot hide. For int32 the value is cut
    // to 32 bits and then sign-extended. For sint64 it is zigzagged: -1 shifted left is ...FE, and
    // xor with all ones leaves 1.
    std::function<uint64_t(uint64_t)> encoded;  // the value as the wire holds it
  } kCases[] = {
      {"int32, field 1", 1, 0, 0, [](ProtobufMessage& m, uint64_t v) { return m.WriteInt32(static_cast<int32_t>(v)); },
       [](uint64_t v) { return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(v))); }},
      {"int64, field 15", 15, 0, 0, [](ProtobufMessage& m, uint64_t v) { return m.WriteInt64(static_cast<int64_t>(v)); },
       [](uint64_t v) { return v; }},
      {"sint64, field 16", 16, 0, 0,
       [](ProtobufMessage& m, uint64_t v) { return m.WriteSint64(static_cast<int64_t>(v)); },
       [](uint64_t v) { return (v << 1) ^ (0 - (v >> 63)); }},
      {"fixed32, field 2", 2, 5, 4, [](ProtobufMessage& m, uint64_t v) { return m.WriteFixed32(static_cast<int32_t>(v)); },
       [](uint64_t v) { return v & 0xFFFFFFFFu; }},
      {"fixed64, field 3", 3, 1, 8, [](ProtobufMessage& m, uint64_t v) { return m.WriteFixed64(static_cast<int64_t>(v)); },
       [](uint64_t v) { return v; }},
      {"fixed32, field 300", 300, 5, 4,
       [](ProtobufMessage& m, uint64_t v) { return m.WriteFixed32(static_cast<int32_t>(v)); },
       [](uint64_t v) { return v & 0xFFFFFFFFu; }},
      {"packed int64", 0, 0, 0, [](ProtobufMessage& m, uint64_t v) { return m.WriteInt64(static_cast<int64_t>(v)); },
       [](uint64_t v) { return v; }},
      {"packed fixed32", 0, 5, 4, [](ProtobufMessage& m, uint64_t v) { return m.WriteFixed32(static_cast<int32_t>(v)); },
       [](uint64_t v) { return v & 0xFFFFFFFFu; }},
      {"packed fixed64", 0, 1, 8, [](ProtobufMessage& m, uint64_t v) { return m.WriteFixed64(static_cast<int64_t>(v)); },
       [](uint64_t v) { return v; }},
  };
  for (const auto& c : kCases) {
    ProtobufMessage m;
    std::string expected;
    // Kept apart from expected because a packed field's length stands before its content and is
    // known after the last element.
    std::string content;
    ASSERT_EQ(m.BeginWriteMessage(), 0);
    if (c.field == 0) {
      ASSERT_EQ(m.WriteFieldNumber(4), 0);
      ASSERT_EQ(m.BeginWritePacked(), 0);
    }
    // The 65 bit lengths give 130 values, and 60 rounds make 7800 writes into one buffer.
    for (int round = 0; round < 60; ++round) {
      for (const uint64_t v : values) {
        if (c.field != 0) {
          ASSERT_EQ(m.WriteFieldNumber(c.field), 0);
          // The tag is a varint too: field 300 with wire type 5 is 2405, written as E5 12, while
          // field 15 still fits in one byte.
          AppendVarintBytes(content, static_cast<uint64_t>(c.field) << 3 | static_cast<uint64_t>(c.wireType));
        }
        ASSERT_EQ(c.write(m, v), 0) << c.what << " " << v;
        c.fixedBytes == 0 ? AppendVarintBytes(content, c.encoded(v)) : AppendFixedBytes(content, c.encoded(v), c.fixedBytes);
        // The byte just behind the content. Looking after each write matters, because a check at
        // the end would see the terminator of the last write alone.
        ASSERT_EQ(m.buffer.Data()[m.buffer.Length()], 0) << c.what << " " << v;
      }
    }
    if (c.field == 0) {
      ASSERT_EQ(m.EndWritePacked(), 0);
      AppendVarintBytes(expected, 4 << 3 | 2);
      // The length counts bytes, not elements: 7800 packed fixed32 values are 31200 bytes, written
      // as E0 F3 01. Inserting these three bytes in front must leave the whole content intact.
      AppendVarintBytes(expected, content.size());
    }
    expected += content;
    bool outermost = false;
    ASSERT_EQ(m.EndWriteMessage(outermost), 0);
    // The string is built with its length because the content is full of zero bytes.
    ASSERT_EQ(std::string(m.buffer.Data(), static_cast<size_t>(m.buffer.Length())), expected) << c.what;
  }
}

// Number texts the writers refuse; each leaves the writer as it was before
// the field began: no tag, and the next field starts at once.
TEST(ProtobufMessage, RefusedNumberTextsDropTheirField) {
  // The list covers broken syntax, spaces on either side, forms that strtod would take (hex,
  // "inf", "nan", a valid start with something after it) and values out of range: 1e400 is above
  // the largest double and 1e-400 would vanish to zero. A lone "." is not among them, as
  // WriterBytes expects it to be written as 0.
  for (const char* text : {"1.2.3", "1e", "1e+", "e5", "-", "+.", "- 1", " 1", "1 ", "0x10", "inf", "nan", "1,5", "1e400",
                           "-1e400", "1e-400", "--1", "1.5f"}) {
    EXPECT_EQ(Written([text](ProtobufMessage& m) {
                m.WriteFieldNumber(1);
                EXPECT_EQ(m.WriteDouble(text), 1000);
                EXPECT_EQ(m.lastErrorText.CStr(), "Failed to Write double value '" + std::string(text) + "'.");
                // A second WriteFieldNumber in a row fails with 1000 while a tag waits for its
                // value, so the 0 here shows that field 1 is no longer pending. The bytes confirm
                // it: 11 is the tag of field 2 as a double, and nothing stands before it.
                EXPECT_EQ(m.WriteFieldNumber(2), 0);
                EXPECT_EQ(m.WriteDouble("1.5"), 0);
              }),
              "11 00 00 00 00 00 00 F8 3F")
        << text;
  }
  // The first three would be fine as doubles. The largest float is about 3.4028e38, so 1e39 and
  // -3.5e38 are too large, and 1e-50 lies far below the smallest subnormal, about 1.4e-45.
  for (const char* text : {"1e39", "-3.5e38", "1e-50", "1..0"}) {
    EXPECT_EQ(Written([text](ProtobufMessage& m) {
                m.WriteFieldNumber(1);
                EXPECT_EQ(m.WriteFloat(text), 1000) << text;
                EXPECT_EQ(m.WriteFieldNumber(2), 0);
                EXPECT_EQ(m.WriteFloat("-2.25"), 0);
              }),
              "15 00 00 10 C0")
        << text;
  }
  // Inside a packed field the refused element leaves the field open.
  EXPECT_EQ(Written([](ProtobufMessage& m) {
              // Unlike a refused value of a plain field, this one must not drop the tag, since the
              // tag belongs to all elements. The valid element that follows is then the whole
              // content, four bytes long.
              m.WriteFieldNumber(1), m.BeginWritePacked();
              EXPECT_EQ(m.WriteFloat("x"), 1000);
              EXPECT_EQ(m.WriteFloat("1"), 0);
              EXPECT_EQ(m.EndWritePacked(), 0);
            }),
            "0A 04 00 00 80 3F");
}

TEST(ProtobufMessage, ReceivedBufferAndAppendedWrites) {
  ProtobufMessage m;
  // Field 1 in a message of its own; the next one is written without any reset in between.
  m.BeginWriteMessage(), m.WriteFieldNumber(1), m.WriteInt32(1);
  bool outer = false;
  m.EndWriteMessage(outer);
  // Without a received message a second message follows the first.
  m.BeginWriteMessage(), m.WriteFieldNumber(2), m.WriteInt32(2);
  m.EndWriteMessage(outer);
  EXPECT_EQ(Hex(m.buffer), "08 01 10 02");
  // After one the buffer starts empty.
  m.TakeReceived("\x18\x03", 2);
  // The received 18 03 must be gone from the result. If it stayed, the new field would follow it
  // and the buffer would read 18 03 20 04.
  m.BeginWriteMessage(), m.WriteFieldNumber(4), m.WriteInt32(4);
  m.EndWriteMessage(outer);
  EXPECT_EQ(Hex(m.buffer), "20 04");
}

// ---- Paths -------------------------------------------------------------------------

constexpr const char kPathMessage[] = "0A 02 61 62 12 03 08 96 01 0A 02 63 64 22 06 03 8E 02 9E A7 05";

// kPathMessage holds four fields: field 1 "ab", field 2 with a nested message whose field 1 is
// 150, field 1 again with "cd", and field 4 with the packed varints 3, 270 and 86942. A step names
// a field number, and an index in brackets counts from 1.
TEST(ProtobufMessagePath, StepsIndexesAndPackedElements) {
  ProtobufMessage m;
  Load(m, kPathMessage);
  const char* text = nullptr;
  int32_t v = 0;
  ASSERT_EQ(m.SetXPath("/1"), 0);
  EXPECT_EQ(m.ReadString(text), 0);
  EXPECT_STREQ(text, "ab");
  // Without an index the path stands at the first match, and XCount tells how many there are: two
  // fields 1 in the root message.
  EXPECT_EQ(m.XCount(), 2);
  ASSERT_EQ(m.SetXPath("/1[2]"), 0);
  EXPECT_EQ(m.XCount(), 1);
  EXPECT_EQ(m.ReadString(text), 0);
  EXPECT_STREQ(text, "cd");
  // With no field number the index counts the fields of the message whatever their numbers are;
  // the third is the second field 1.
  ASSERT_EQ(m.SetXPath("/[3]"), 0);
  EXPECT_EQ(m.FieldNumber(), 1);
  EXPECT_EQ(m.ReadString(text), 0);
  EXPECT_STREQ(text, "cd");
  ASSERT_EQ(m.SetXPath("/2/1"), 0);
  EXPECT_EQ(m.ReadInt32(v), 0);
  EXPECT_EQ(v, 150);
  // The slash at the end enters the nested message and stops before its first tag, so a field
  // number has to be read next. "/2/1" above has passed the tag already and goes straight to the
  // value.
  ASSERT_EQ(m.SetXPath("/2/"), 0);
  EXPECT_EQ(m.ReadFieldNumber(v), 0);
  EXPECT_EQ(v, 1);
  // "#v" reads the content of the field as packed varints, and the index then picks an element:
  // the second is 270. With an index the count is 1.
  ASSERT_EQ(m.SetXPath("/4#v[2]"), 0);
  EXPECT_EQ(m.XCount(), 1);
  EXPECT_EQ(m.ReadInt32(v), 0);
  EXPECT_EQ(v, 270);
  // The long form of the type means the same as "#v"; without an index the reader stands at the
  // first of three elements.
  ASSERT_EQ(m.SetXPath("/4#varint"), 0);
  EXPECT_EQ(m.XCount(), 3);
  EXPECT_EQ(m.ReadInt32(v), 0);
  EXPECT_EQ(v, 3);
  // The type comes from the path and not from the data: the nested message 08 96 01 taken as
  // varints is 08 and 96 01, two elements.
  ASSERT_EQ(m.SetXPath("/2#v"), 0);
  EXPECT_EQ(m.XCount(), 2);
  ASSERT_EQ(m.SetXPath(" /1 "), 0);
  EXPECT_STREQ(m.XPathText(), "/1");
  // Blanks around a path are dropped, so a path of blanks is the empty path, and it succeeds.
  ASSERT_EQ(m.SetXPath("   "), 0);
  EXPECT_STREQ(m.XPathText(), "");
}

// After an element of a packed field the reads stop at the packed data's
// end, not at the next field.
TEST(ProtobufMessagePath, ReadsAfterAPackedElementStayInsideIt) {
  ProtobufMessage m;
  // The packed content is 01 02 03, followed by 08 2A, field 1 with the value 42. A read that ran
  // on past the content would return 8, the next field's tag.
  Load(m, "22 03 01 02 03 08 2A");
  int32_t v = 0;
  ASSERT_EQ(m.SetXPath("/4#v[2]"), 0);
  EXPECT_EQ(m.ReadInt32(v), 0);
  EXPECT_EQ(v, 2);
  EXPECT_EQ(m.ReadInt32(v), 0);
  EXPECT_EQ(v, 3);
  EXPECT_EQ(m.ReadInt32(v), 1001);
  EXPECT_STREQ(m.lastErrorText.CStr(), "Packed value overflow.");
  // The path opened the packed field as BeginReadPacked would, so it is closed in the same way.
  EXPECT_EQ(m.EndReadPacked(), 0);
}

TEST(ProtobufMessagePath, FailuresLeaveTheReaderAsItWas) {
  ProtobufMessage m;
  Load(m, kPathMessage);
  ASSERT_EQ(m.SetXPath("/2/1"), 0);
  // The state each failure has to restore: path text and cursor together.
  const int32_t cursor = m.Cursor();
  // 1002 stands for a path that is malformed or leads nowhere: field and index numbers start at 1,
  // 99999999999 does not fit in 32 bits, nothing lies below a packed element, and "../../1" climbs
  // past the root. The 1001 cases come from reading: field 2 has three content bytes, which "#i"
  // cannot divide, and the relative "2" looks for a tag where the value of "/2/1" is still
  // waiting.
  const struct {
    const char* path;
    int code;
  } kCases[] = {{"/4#v/1", 1002}, {"/3", 1002},   {"/0", 1002},     {"/1[0]", 1002}, {"/x", 1002},
                {"/1#q", 1002},   {"/1[2", 1002}, {"../../1", 1002}, {"/2#i", 1001}, {"/99999999999", 1002},
                {"2", 1001}};
  // Nothing is reset between the paths, so a failure that moved the reader would spoil the cases
  // after it as well.
  for (const auto& c : kCases) {
    EXPECT_EQ(m.SetXPath(c.path), c.code) << c.path;
    EXPECT_STREQ(m.XPathText(), "/2/1") << c.path;
    EXPECT_EQ(m.Cursor(), cursor) << c.path;
  }
  // HasXPath tells by its result whether the path exists and leaves the reader in place, for a
  // found path as for a missing one.
  EXPECT_FALSE(m.HasXPath("/9"));
  EXPECT_TRUE(m.HasXPath("/2/1"));
  EXPECT_EQ(m.Cursor(), cursor);
  // Relative steps: up to the root and its second field 1; a step in the
  // current message after "./".
  ASSERT_EQ(m.SetXPath("../1[2]"), 0);
  const char* text = nullptr;
  EXPECT_EQ(m.ReadString(text), 0);
  EXPECT_STREQ(text, "cd");
  ASSERT_EQ(m.SetXPath("/1"), 0);
  // After "/1" the tag is read and the value is not. A bare relative step reads on from there, and
  // the error text is therefore the one of ReadFieldNumber.
  EXPECT_EQ(m.SetXPath("2"), 1001);
  EXPECT_STREQ(m.lastErrorText.CStr(), "ReadFieldNumber");
  EXPECT_EQ(m.SetXPath("./2"), 0);
  // The same text again does not move the reader; TryXPath does.
  int32_t v = 0;
  ASSERT_EQ(m.SetXPath("/2/1"), 0);
  EXPECT_EQ(m.ReadInt32(v), 0);
  // Had this call moved the reader back, the next read would give 150 again. It fails because the
  // value was taken already, so code that wants to read a value twice has to use TryXPath.
  EXPECT_EQ(m.SetXPath("/2/1"), 0);
  EXPECT_EQ(m.ReadInt32(v), 1001);
  EXPECT_TRUE(m.TryXPath("/2/1"));
  EXPECT_EQ(m.ReadInt32(v), 0);
  EXPECT_EQ(v, 150);
}

// ---- The engine's frame and settings ---------------------------------------------------

TEST(GrpcEngine, RequestFrameAndSettings) {
  // The engine puts five bytes before the message: a flag byte, 00 for uncompressed, and the
  // length in four bytes with the high one first. The message 1A 03 08 96 01 is five bytes long.
  // PostData is checked after the outermost end, when the length is known.
  GrpcClientEngine e;
  e.BeginWriteMessage();
  e.WriteFieldNumber(3);
  e.BeginWriteMessage();
  e.WriteFieldNumber(1);
  e.WriteInt32(150);
  e.EndWriteMessage();
  ASSERT_EQ(e.EndWriteMessage(), 0);
  EXPECT_EQ(Hex(e.PostData), "00 00 00 00 05 1A 03 08 96 01");
  // CompressData still sends the message as it is, flagged uncompressed.
  const char* answer = nullptr;
  // A name with "=" sets the value; the name alone, as in the next call, puts the current value
  // into answer.
  ASSERT_EQ(e.Configure("CompressData=yes", answer), 0);
  e.Configure("CompressData", answer);
  EXPECT_STREQ(answer, "True");
  // This message is appended to the first one, and PostData is built anew over both: 5 + 3 = 8
  // bytes under a single prefix, not two frames in a row.
  e.BeginWriteMessage();
  e.WriteFieldNumber(1);
  e.WriteInt32(150);
  e.EndWriteMessage();
  EXPECT_EQ(Hex(e.PostData), "00 00 00 00 08 1A 03 08 96 01 08 96 01");
  // "on" does not count as true, and it does not leave the earlier "yes" in place either.
  e.Configure("CompressData=on", answer);
  e.Configure("CompressData", answer);
  EXPECT_STREQ(answer, "False");
  // Replaces the message with the given bytes, which the reads below then take from the start:
  // field 1 with the value 150.
  ASSERT_EQ(e.Configure("MessageDataHex=089601", answer), 0);
  e.Configure("MessageDataHex", answer);
  EXPECT_STREQ(answer, "089601");
  int32_t n = 0, v = 0;
  e.BeginReadMessage();
  e.ReadFieldNumber(n);
  EXPECT_EQ(e.ReadInt32(v), 0);
  EXPECT_EQ(v, 150);
  // Reset: the defaults of creation.
  e.GRPCTimeout = 9;
  e.SetUserAgent("x");
  EXPECT_EQ(e.ResetComponent(), 0);
  EXPECT_STREQ(e.HTTPVersion.CStr(), "2.0");
  EXPECT_STREQ(e.ContentType.CStr(), "application/grpc+proto");
  EXPECT_STREQ(e.UserAgent.CStr(), "grpc-cpp/24.0");
  EXPECT_EQ(e.GRPCTimeout, 0);
  // The reset drops the message data too, here the bytes loaded through MessageDataHex.
  EXPECT_EQ(e.message.buffer.Length(), 0);
}

// ---- Oracles -----------------------------------------------------------------------

using grpc_test::CompiledSchema;

// One message of every wire type, as the host writes it.
void WriteSample(ProtobufMessage& m) {
  // Both oracle tests below use this message. The field numbers and kinds have to match the Sample
  // message of the schema, and a changed value has to be changed in the expected texts of both
  // tests.
  bool outer = false;
  m.BeginWriteMessage();
  m.WriteFieldNumber(1), m.WriteString("grpc");
  // A negative plain int32 inside a nested message: -7 takes ten bytes, so the inner length is 11.
  m.WriteFieldNumber(2), m.BeginWriteMessage(), m.WriteFieldNumber(1), m.WriteInt32(-7), m.EndWriteMessage(outer);
  m.WriteFieldNumber(3), m.WriteInt64(INT64_C(-1234567890123));
  m.WriteFieldNumber(4), m.BeginWritePacked(), m.WriteInt32(3), m.WriteInt32(270), m.WriteInt32(86942), m.EndWritePacked();
  m.WriteFieldNumber(5), m.WriteDouble("2.5");
  m.WriteFieldNumber(6), m.WriteSint64(-99);
  m.WriteFieldNumber(7), m.WriteFixed32(-1);
  // The length is passed because the first byte is zero.
  m.WriteFieldNumber(8), m.WriteBytes("\x00\xFF", 2);
  m.WriteFieldNumber(10), m.WriteFloat("0.5");
  m.WriteFieldNumber(11), m.WriteSint32(-3);
  m.WriteFieldNumber(12), m.WriteFixed64(INT64_MIN);
  m.WriteFieldNumber(13), m.WriteBool(1);
  m.WriteFieldNumber(14), m.BeginWritePacked(), m.WriteDouble("0.25"), m.WriteDouble("4"), m.EndWritePacked();
  m.EndWriteMessage(outer);
}

TEST(ProtobufOracle, ProtocDecodeRawReadsTheWriter) {
  ASSERT_TRUE(testing_oracle::HaveTool("protoc")) << "protoc (protobuf-compiler) is missing";
  ProtobufMessage m;
  WriteSample(m);
  std::string raw;
  ASSERT_TRUE(testing_oracle::RunWithFile("protoc --decode_raw <", std::string(m.buffer.Data(), m.buffer.Length()), &raw));
  // protoc has no schema here and prints what the wire holds. The plain -7 appears as 2^64 - 7,
  // the zigzag values -99 and -3 as 197 and 5, the double 2.5 as its bits, and a packed field as a
  // string of its content bytes.
  EXPECT_EQ(raw,
            "1: \"grpc\"\n2 {\n  1: 18446744073709551609\n}\n3: 18446742839141661493\n4: \"\\003\\216\\002\\236\\247\\005\"\n"
            "5: 0x4004000000000000\n6: 197\n7: 0xffffffff\n8: \"\\000\\377\"\n10: 0x3f000000\n11: 5\n"
            "12: 0x8000000000000000\n13: 1\n14: \"\\000\\000\\000\\000\\000\\000\\320?\\000\\000\\000\\000\\000\\000\\020@\"\n");
}

TEST(ProtobufOracle, Python3ProtobufAgreesBothWays) {
  // The object has to live as long as the Python runs, because its destructor removes the folder
  // that holds the generated module.
  CompiledSchema schema;
  ASSERT_TRUE(schema.ok()) << "protoc --python_out failed (protobuf-compiler, python3-protobuf)";
  ProtobufMessage m;
  WriteSample(m);
  const std::string parse = "import sys\nsys.path.insert(0, '" + schema.dir() +
                            "')\nimport grpc_echo_pb2 as pb\ns = pb.Sample.FromString(open(sys.argv[1], 'rb').read())\n"
                            "print(s.name, s.inner.value, s.big, list(s.numbers), s.ratio, s.delta, s.f32, s.blob.hex(),"
                            " s.share, s.small, s.f64, s.flag, list(s.weights))\n";
  std::string out;
  ASSERT_TRUE(testing_oracle::RunSystemPython(parse, std::string(m.buffer.Data(), m.buffer.Length()), &out));
  // The schema gives the values back their types, so -7 and -99 are themselves again. The fixed32
  // of -1 and the fixed64 of INT64_MIN come out as 4294967295 and 9223372036854775808, since
  // Python reads these two fields as unsigned.
  EXPECT_EQ(out, "grpc -7 -1234567890123 [3, 270, 86942] 2.5 -99 4294967295 00ff 0.5 -3 9223372036854775808 True "
                 "[0.25, 4.0]\n");

  // A message python3-protobuf serializes, read field by field.
  const std::string build = "import sys\nsys.path.insert(0, '" + schema.dir() +
                            "')\nimport grpc_echo_pb2 as pb\ns = pb.Sample(name='py', big=-5, numbers=[1, 300],"
                            " ratio=1e-9, delta=-70000, small=-2147483648, share=0.1, note='z')\ns.inner.value = 150\n"
                            "sys.stdout.write(s.SerializeToString().hex())\n";
  ASSERT_TRUE(testing_oracle::RunSystemPython(build, "", &out));
  ProtobufMessage r;
  // The bytes travel as hex text and are decoded straight into the buffer. That goes around
  // TakeReceived, so the read state is reset by hand before the first read.
  r.buffer.AppendHexDecoded(out.c_str());
  r.ResetReadState();
  std::string seen;
  int32_t n = 0;
  ASSERT_EQ(r.BeginReadMessage(), 0);
  // The loop ends at the field number 0 or at a failure; after a failure seen lacks the remaining
  // fields and the comparison below shows how far the reader came.
  while (r.ReadFieldNumber(n) == 0 && n != 0) {
    seen += std::to_string(n) + "=";
    int32_t v = 0, count = 0;
    int64_t w = 0;
    const char* text = nullptr;
    switch (n) {
      case 1: case 9: r.ReadString(text), seen += text; break;
      // v takes the inner field number first and then the value, so it must be added to seen after
      // ReadInt32.
      case 2: r.BeginReadMessage(), r.ReadFieldNumber(v), r.ReadInt32(v), seen += std::to_string(v);
        // Reads on to the end of the nested message, then closes it, which brings the reader back
        // to the fields of the outer one.
        r.ReadFieldNumber(v), r.EndReadMessage(); break;
      case 3: r.ReadInt64(w), seen += std::to_string(w); break;
      case 4: r.BeginReadPacked(0, count);
        // The comma joins the read and the append into one loop body and keeps them in this order.
        for (int i = 0; i < count; ++i) r.ReadInt32(v), seen += std::to_string(v) + ",";
        r.EndReadPacked(); break;
      case 5: r.ReadDouble(text), seen += text; break;
      case 6: r.ReadSint64(w), seen += std::to_string(w); break;
      case 10: r.ReadFloat(text), seen += text; break;
      case 11: r.ReadSint32(v), seen += std::to_string(v); break;
      default: r.ReadSkip(); break;
    }
    seen += " ";
  }
  EXPECT_EQ(r.EndReadMessage(), 0) << r.lastErrorText.CStr();
  EXPECT_EQ(seen, "1=py 2=150 3=-5 4=1,300, 5=1e-09 6=-70000 9=z 10=0.1 11=-2147483648 ");
}

// Messages cut inside a fixed value, tags of field 0 and tags beyond 32
// bits among sound ones: a walk over every field (each read by its wire
// type) fails where python3-protobuf's parser refuses the message and
// succeeds where it takes it.
TEST(ProtobufOracle, Python3ProtobufRefusesWhatTheReaderRefuses) {
  CompiledSchema schema;
  ASSERT_TRUE(schema.ok()) << "protoc --python_out failed (protobuf-compiler, python3-protobuf)";
  // Among the sound ones are a tag with the largest field number (F8 FF FF FF 0F) and field 12
  // sent as fixed32, 65, where WriteSample sends it as fixed64. No expected results are listed,
  // since Python's answers are the reference.
  const std::vector<std::string> messages = {
      "41 01 02", "45 01 02", "41 01 02 03 04 05 06 07", "61 01 02 03 04 05 06 07 08", "65 01 02 03 04", "00 01",
      "08 01 00 01", "80 00 01", "80 80 80 80 80 01 00", "80 80 80 80 10 00", "F8 FF FF FF 0F 00", "08 96 01",
      "0A 02 61 62 41 01 02 03 04 05 06 07 08", "0A 03 61 62"};
  // Warnings are turned into exceptions, so a message the parser takes with no more than a warning
  // counts as refused. One word and a blank is printed for each message, the same form that ours
  // is built in below.
  std::string script = "import sys, warnings\nwarnings.simplefilter('error')\nsys.path.insert(0, '" + schema.dir() +
                       "')\nimport grpc_echo_pb2 as pb\nfor h in open(sys.argv[1]).read().split(','):\n"
                       "    try:\n        pb.Sample.FromString(bytes.fromhex(h)); print('ok', end=' ')\n"
                       "    except Exception:\n        print('refused', end=' ')\n";
  std::string list, expected;
  for (const std::string& hex : messages) list += (list.empty() ? "" : ",") + hex;
  ASSERT_TRUE(testing_oracle::RunSystemPython(script, list, &expected));
  std::string ours;
  for (const std::string& hex : messages) {
    ProtobufMessage m;
    Load(m, hex);
    int rc = m.BeginReadMessage();
    for (int32_t n = 0; rc == 0;) {
      // Both ways out of the loop meet here: a failure with rc set, and the end of the message
      // with rc at 0.
      if ((rc = m.ReadFieldNumber(n)) != 0 || n == 0) break;
      int64_t w = 0;
      int32_t v = 0;
      const char* d = nullptr;
      // The wire type decides and not the field number, so the walk works for unknown fields as
      // well. Other types go to ReadSkip, which refuses the type 3, for example.
      switch (m.WireType()) {
        case 0: rc = m.ReadInt64(w); break;
        case 1: rc = m.ReadFixed64(w); break;
        case 2: rc = m.ReadBytes(d, v); break;
        case 5: rc = m.ReadFixed32(v); break;
        default: rc = m.ReadSkip(); break;
      }
    }
    // Runs if all reads succeeded, so that it cannot replace the code of an earlier failure.
    if (rc == 0) rc = m.EndReadMessage();
    ours += rc == 0 ? "ok " : "refused ";
  }
  EXPECT_EQ(ours, expected);
}

// Decimal texts of every form (signs, exponents, subnormals, the ends of
// both ranges, texts of 17 and more digits, the shortest texts of random
// bit patterns) written by WriteDouble into a packed double field and by
// WriteFloat into a packed float field: python3-protobuf reads back, bit for
// bit, what Python's own correctly rounded float() makes of each text
// (single precision: of the exact value of a float, so that rounding twice
// cannot differ).
TEST(ProtobufOracle, Python3ProtobufReadsDecimalTextsCorrectlyRounded) {
  CompiledSchema schema;
  ASSERT_TRUE(schema.ok()) << "protoc --python_out failed (protobuf-compiler, python3-protobuf)";
  // The fixed seed makes the random texts the same from run to run with the same Python, so a
  // failing text can be found again. NaN and the infinities are left out because the writers
  // refuse them.
  const std::string texts =
      "import random, struct, sys\nr = random.Random(152)\n"
      "d = ['687.2119140625', '5e-324', '-5e-324', '-2.25', '1E+3', '+0.5', '-0', '.5', '5.', '0.1', '-0.0',\n"
      "     '1.7976931348623157e308', '2.2250738585072014e-308', '2.2250738585072011e-308', '4.9406564584124654e-324',\n"
      "     '9007199254740993', '0.30000000000000004441', '123456789012345678901234567890', '1e-5', '1e22', '1e23']\n"
      "f = ['687.2119140625', '-2.25', '3.4028234663852886e38', '1.401298464324817e-45', '1.1754943508222875e-38',\n"
      "     '16777217', '-0', '1e-5', '0.5', '+7.25E-2']\n"
      "while len(d) < 400:\n"
      "    x = struct.unpack('<d', struct.pack('<Q', r.getrandbits(64)))[0]\n"
      "    if x != x or x in (float('inf'), float('-inf')): continue\n"
      "    d.append(r.choice([repr(x), '%.17e' % x, '%.25g' % x, '%.6g' % x, '%.3f' % r.uniform(-1e6, 1e6)]))\n"
      "while len(f) < 400:\n"
      "    x = struct.unpack('<f', struct.pack('<I', r.getrandbits(32)))[0]\n"
      "    if x != x or x in (float('inf'), float('-inf')): continue\n"
      "    f.append(r.choice([repr(x), '%.20e' % x]))\n"
      "print(' '.join(d)); print(' '.join(f))\n";
  std::string out;
  ASSERT_TRUE(testing_oracle::RunSystemPython(texts, "", &out));
  // The script prints two lines, the doubles first and the floats after them.
  const size_t line = out.find('\n');
  ASSERT_NE(line, std::string::npos);
  // min turns "not found" into the end of the text, and the test of end against at drops empty
  // words. For "1 2\n" it takes "1" at 0 and "2" at 2, then at is 4 and the loop ends.
  auto split = [](const std::string& text) {
    std::vector<std::string> words;
    for (size_t at = 0; at < text.size();) {
      const size_t end = std::min(text.find_first_of(" \n", at), text.size());
      if (end > at) words.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    return words;
  };
  const std::vector<std::string> doubles = split(out.substr(0, line)), floats = split(out.substr(line + 1));
  ASSERT_EQ(doubles.size(), 400u);
  ASSERT_EQ(floats.size(), 400u);
  ProtobufMessage m;
  bool outer = false;
  m.BeginWriteMessage();
  m.WriteFieldNumber(14), m.BeginWritePacked();
  // EXPECT lets the loop go on and name every refused text. A refused one adds no element, so the
  // counts in the verdict would fall short of 400 as well.
  for (const std::string& t : doubles) EXPECT_EQ(m.WriteDouble(t.c_str()), 0) << t;
  m.EndWritePacked();
  m.WriteFieldNumber(15), m.BeginWritePacked();
  for (const std::string& t : floats) EXPECT_EQ(m.WriteFloat(t.c_str()), 0) << t;
  m.EndWritePacked();
  ASSERT_EQ(m.EndWriteMessage(outer), 0);
  // The texts are pasted into Python string literals in single quotes, which may not hold a line
  // break. For "1 2\n3 4\n" the size is 8 and line is 3, so the second part is the three
  // characters "3 4" without the final break. The values are compared as packed bytes, which tells
  // -0 from 0.
  const std::string check =
      "import struct, sys\nsys.path.insert(0, '" + schema.dir() +
      "')\nimport grpc_echo_pb2 as pb\ns = pb.Sample.FromString(open(sys.argv[1], 'rb').read())\n"
      "d, f = '" + out.substr(0, line) + "'.split(), '" + out.substr(line + 1, out.size() - line - 2) + "'.split()\n"
      "bad = [t for t, v in zip(d, s.weights) if struct.pack('<d', v) != struct.pack('<d', float(t))]\n"
      "bad += [t for t, v in zip(f, s.shares) if struct.pack('<f', v) != struct.pack('<f', float(t))]\n"
      "print(len(s.weights), len(s.shares), bad[:5])\n";
  std::string verdict;
  ASSERT_TRUE(testing_oracle::RunSystemPython(check, std::string(m.buffer.Data(), static_cast<size_t>(m.buffer.Length())),
                                              &verdict));
  // The two counts matter as much as the empty list, because zip stops at the shorter side and
  // would pass over missing values.
  EXPECT_EQ(verdict, "400 400 []\n");
}

}  // namespace
}  // namespace velquor

// WireBuffer: big-endian writes, patches and bounds-checked cursor reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/core/memory.h"
#include "foundation/io/wire_buffer.h"
#include "test_util.h"

namespace velquor {
namespace {

using test_util::BytesOf;


// Exercises a byte buffer whose writes and reads share one cursor. Appending moves the cursor
// along, patches and WriteAt leave it in place, and assigning or attaching bytes sets it back to
// 0. The integer, exact and prefixed reads either succeed in full or leave the cursor where it
// was, while ReadBytes takes whatever remains. Every test builds its own buffers; only the last
// one changes global state, the allocation seam, and it resets that itself.
TEST(WireBufferTest, BigEndianWrites) {
  struct Case {
    const char* name;
    int (*write)(WireBuffer&);
    std::vector<int> bytes;
  };
  // PutByte keeps the low eight bits, so 0x1FF becomes 0xFF. A null source or a zero count
  // succeeds and adds nothing. The two prefixed forms differ in unit: two bytes are announced as 2
  // in one and as 16 bits in the other.
  const Case cases[] = {
      {"byte", [](WireBuffer& b) { return b.PutByte(0x1FF); }, {0xFF}},
      {"u16", [](WireBuffer& b) { return b.PutUInt16(0xABCD); }, {0xAB, 0xCD}},
      {"u24", [](WireBuffer& b) { return b.PutUInt24(0x123456); }, {0x12, 0x34, 0x56}},
      {"u32", [](WireBuffer& b) { return b.PutUInt32(0xDEADBEEF); }, {0xDE, 0xAD, 0xBE, 0xEF}},
      {"u64", [](WireBuffer& b) { return b.PutUInt64(0x0102030405060708ull); }, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"bytes", [](WireBuffer& b) { return b.PutBytes("xabcx", 1, 3); }, {'a', 'b', 'c'}},
      {"bytes-null", [](WireBuffer& b) { return b.PutBytes(nullptr, 0, 3); }, {}},
      {"bytes-zero", [](WireBuffer& b) { return b.PutBytes("a", 0, 0); }, {}},
      {"u32-prefixed", [](WireBuffer& b) { return b.PutUInt32Prefixed("AB", 2); }, {0, 0, 0, 2, 'A', 'B'}},
      {"bit-prefixed", [](WireBuffer& b) { return b.PutBitLengthPrefixed("AB", 2); }, {0, 0, 0, 16, 'A', 'B'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WireBuffer b;
    EXPECT_EQ(0, c.write(b));
    EXPECT_EQ(c.bytes, BytesOf(b));
    EXPECT_EQ(static_cast<int>(c.bytes.size()), b.Cursor());
  }
}

TEST(WireBufferTest, WritesAppendAndAdvanceCursor) {
  WireBuffer b;
  b.PutUInt24(0x123456);
  b.PutUInt16(7);
  EXPECT_EQ((std::vector<int>{0x12, 0x34, 0x56, 0x00, 0x07}), BytesOf(b));
  EXPECT_EQ(5, b.Cursor());
}

TEST(WireBufferTest, PatchAndWriteAt) {
  WireBuffer b;
  b.PutUInt24(0);
  EXPECT_EQ(0, b.PatchUInt16(0, 0x0102));
  EXPECT_EQ((std::vector<int>{1, 2, 0}), BytesOf(b));
  EXPECT_EQ(3, b.Cursor());
  EXPECT_EQ(0, b.PatchUInt24(0, 0xAABBCC));
  // Offsets 1 to 4 are written, so the length goes from 3 to 5 while the cursor stays at 3.
  EXPECT_EQ(0, b.PatchUInt32(1, 0x11223344));  // grows by two bytes
  EXPECT_EQ((std::vector<int>{0xAA, 0x11, 0x22, 0x33, 0x44}), BytesOf(b));
  EXPECT_EQ(3, b.Cursor());
  EXPECT_EQ(kArrayIndexOutOfRange, b.PatchUInt16(-1, 0));

  WireBuffer c;
  for (int i = 0; i < 10; ++i) c.PutByte(i);
  // Two bytes overwrite offsets 8 and 9 and two extend the buffer to 12. The cursor keeps the 10
  // it had from the puts.
  EXPECT_EQ(0, c.WriteAt("wxyz", 8, 4));
  EXPECT_EQ(12, c.Length());
  EXPECT_EQ(10, c.Cursor());
  EXPECT_EQ('z', c.Bytes()[11]);
  EXPECT_EQ(0, c.WriteAt("q", 14, 1));  // a gap is zero-filled
  EXPECT_EQ(0, c.Bytes()[12]);
  EXPECT_EQ(15, c.Length());
}

TEST(WireBufferTest, AssignCopyAndConstruct) {
  WireBuffer a;
  a.PutUInt32(0x41424344);
  // Replaces the four bytes written before instead of appending, and rewinds the cursor.
  EXPECT_EQ(0, a.AssignBytes("xyz", 1, 2));
  EXPECT_EQ((std::vector<int>{'y', 'z'}), BytesOf(a));
  EXPECT_EQ(0, a.Cursor());
  // Moves the cursor off 0 so that the copy can be seen to carry it over.
  a.ReadByte();
  WireBuffer b;
  EXPECT_EQ(0, b.CopyFrom(a));
  EXPECT_EQ(BytesOf(a), BytesOf(b));
  EXPECT_EQ(1, b.Cursor());
  ByteString s;
  s.Assign("\x01\x02", 2);
  WireBuffer c(s);
  EXPECT_EQ(0, c.Cursor());
  EXPECT_EQ(0x0102, c.PeekUInt16At(0));
}

TEST(WireBufferTest, AttachedBytesAreReadInPlaceAndCopiedOnTheFirstWrite) {
  // The 0xEE bytes lie just outside the attached range and would show up in any read that strayed.
  unsigned char bytes[] = {0xEE, 0x01, 0x02, 0x03, 0xEE};
  WireBuffer b;
  // Content from before the attach must vanish.
  b.PutUInt16(0xFFFF);
  EXPECT_EQ(0, b.AttachBytes(bytes, 1, 3));
  EXPECT_EQ(bytes + 1, b.Bytes()) << "no copy";
  EXPECT_EQ(3, b.Length());
  EXPECT_EQ(0, b.Cursor());
  int v = 0;
  EXPECT_EQ(0, b.ReadUInt16(v));
  EXPECT_EQ(0x0102, v);
  EXPECT_EQ(kReadPastEnd, b.ReadUInt16(v)) << "never past the attached range";
  ByteString rest;
  // The refused read left the cursor at 2, so the last byte is still there; asking for five
  // returns just that one.
  EXPECT_EQ(0, b.ReadBytes(5, rest));
  EXPECT_EQ((std::vector<int>{3}), BytesOf(rest));
  // A copy of an attached buffer owns its bytes.
  WireBuffer c;
  EXPECT_EQ(0, c.CopyFrom(b));
  EXPECT_NE(bytes + 1, c.Bytes());
  EXPECT_EQ((std::vector<int>{1, 2, 3}), BytesOf(c));
  // Writing takes the bytes over first; the caller's bytes stay untouched.
  EXPECT_EQ(0, b.PatchUInt16(0, 0xABCD));
  // The cursor stood at 3 after the reads and the patch did not move it, so this append brings it
  // to 4.
  EXPECT_EQ(0, b.PutByte(0x44));
  EXPECT_EQ((std::vector<int>{0xAB, 0xCD, 3, 0x44}), BytesOf(b));
  EXPECT_EQ(4, b.Cursor());
  EXPECT_EQ(0x01, bytes[1]);
  // Nothing attached reads as empty.
  EXPECT_EQ(0, b.AttachBytes(nullptr, 0, 4));
  EXPECT_EQ(0, b.Length());
  EXPECT_EQ(-1, b.ReadByte());
}

TEST(WireBufferTest, ByteReads) {
  // The high bit is set to show that bytes are read as unsigned: 128, not -128. That keeps -1 free
  // to mean the end in the form without an output.
  unsigned char one = 0x80;
  WireBuffer b;
  b.AssignBytes(&one, 0, 1);
  int out = 0;
  EXPECT_EQ(0, b.ReadByte(out));
  EXPECT_EQ(128, out);
  EXPECT_EQ(-1, b.ReadByte(out));
  EXPECT_EQ(-1, b.ReadByte());
  b.AssignBytes(&one, 0, 1);
  EXPECT_EQ(128, b.ReadByte());
  EXPECT_EQ(1, b.Cursor());
  WireBuffer empty;
  EXPECT_EQ(-1, empty.ReadByte());
}

// Every integer read on every data length below and at its width: a short
// read gives 1080 and leaves the cursor; never a byte beyond the data.
TEST(WireBufferTest, IntegerReadsAndShortData) {
  struct Case {
    const char* name;
    int width;
    // A pointer to member lets the same loop run all three widths.
    int (WireBuffer::*read)(int&);
    int value;
  };
  // The four-byte value has its top bit set and so comes back as a negative int.
  const Case cases[] = {
      {"u16", 2, &WireBuffer::ReadUInt16, 0x8182},
      {"u24", 3, &WireBuffer::ReadUInt24, 0x818283},
      {"u32", 4, &WireBuffer::ReadUInt32, static_cast<int>(0x81828384u)},
  };
  const unsigned char data[] = {0x81, 0x82, 0x83, 0x84};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Covers each length from empty to exactly enough; only the last may succeed.
    for (int have = 0; have <= c.width; ++have) {
      // Exactly `have` bytes in a heap block of that size, so ASan sees any overread.
      std::vector<unsigned char> exact(data, data + have);
      WireBuffer b;
      b.AssignBytes(exact.data(), 0, have);
      // A value no case yields, which proves that a short read leaves the output untouched.
      int out = -7;
      const int rc = (b.*c.read)(out);
      if (have < c.width) {
        EXPECT_EQ(kReadPastEnd, rc);
        EXPECT_EQ(0, b.Cursor());
        EXPECT_EQ(-7, out);
      } else {
        EXPECT_EQ(0, rc);
        EXPECT_EQ(c.value, out);
        EXPECT_EQ(c.width, b.Cursor());
      }
    }
  }
  WireBuffer b;
  // The explicit count is needed because the literal begins with NUL bytes.
  b.AssignBytes("\x00\x00\x01", 0, 3);
  int out;
  EXPECT_EQ(kReadPastEnd, b.ReadUInt32(out));  // three bytes left
  EXPECT_EQ(0, b.Cursor());
}

TEST(WireBufferTest, ReadBytesForms) {
  WireBuffer b;
  b.AssignBytes("abc", 0, 3);
  ByteString out;
  EXPECT_EQ(0, b.ReadBytes(10, out));
  EXPECT_STREQ("abc", out.CStr());
  // With nothing left the result is 1, unlike the partial read above, which still gives 0.
  EXPECT_EQ(1, b.ReadBytes(10, out));
  EXPECT_EQ(0, b.ReadBytes(0, out));  // a count below 1 reads nothing

  b.AssignBytes("abcdef", 0, 6);
  char dest[8] = "-------";
  // The arguments after the destination are its offset and the count, so bytes 2 to 5 are filled
  // and the dashes around them stay.
  EXPECT_EQ(0, b.ReadBytes(dest, 2, 4));
  EXPECT_STREQ("--abcd-", dest);
  // Only "ef" is written at the front; "abcd" from the first read is kept.
  EXPECT_EQ(0, b.ReadBytes(dest, 0, 5));  // only two remain
  EXPECT_STREQ("efabcd-", dest);
  EXPECT_EQ(6, b.Cursor());
}

TEST(WireBufferTest, ExactReadsRefuseWhatIsNotThere) {
  struct Case {
    const char* name;
    const char* data;
    int count;
    int rc;
    const char* value;  // out afterwards
    int cursor;
  };
  // Each read starts at cursor 1, after the first byte.
  const Case cases[] = {
      {"exact", "xAB", 2, 0, "AB", 3},
      {"short by one", "xAB", 3, kReadPastEnd, "stale", 1},
      {"five over two", "xAB", 5, kReadPastEnd, "stale", 1},
      {"zero length", "xAB", 0, 0, "", 1},
      {"negative", "xAB", -1, kReadPastEnd, "stale", 1},
      {"nothing left", "x", 1, kReadPastEnd, "stale", 1},
      {"nothing left, zero length", "x", 0, 0, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WireBuffer b;
    // Attaching does not copy, which works here because the string literals outlive the buffer.
    b.AttachBytes(c.data, 0, static_cast<int>(std::strlen(c.data)));
    b.ReadByte();
    ByteString out;
    // Separates a refusal, which keeps this text, from a zero-length read, which succeeds and
    // empties it.
    out.Assign("stale");
    EXPECT_EQ(c.rc, b.ReadExact(c.count, out));
    EXPECT_STREQ(c.value, out.CStr());
    EXPECT_EQ(c.cursor, b.Cursor());
  }
  WireBuffer empty;
  ByteString out;
  EXPECT_EQ(kReadPastEnd, empty.ReadExact(1, out));
  EXPECT_EQ(0, empty.ReadExact(0, out));
}

TEST(WireBufferTest, PrefixedReads) {
  struct Case {
    const char* name;
    bool bits;
    std::vector<unsigned char> data;
    int rc;
    std::string value;
    int cursor;
  };
  // Nine bits round up to (9 + 7) / 8 = 2 bytes. For 0xFFFFFFFF bits the same sum in 32 bits would
  // wrap to 6 and give 0 bytes, a false success, so that case expects a refusal. A body that is
  // too short gives -1 in the byte form but kReadPastEnd in the bit form.
  const Case cases[] = {
      {"u32 short body", false, {0, 0, 0, 5, 'A', 'B'}, -1, "", 0},
      {"u32 exact", false, {0, 0, 0, 2, 'A', 'B'}, 0, "AB", 6},
      {"u32 negative", false, {0x80, 0, 0, 0, 'A'}, -1, "", 0},
      {"u32 no length", false, {0, 0, 2}, kReadPastEnd, "", 0},
      {"u32 empty body", false, {0, 0, 0, 0}, 0, "", 4},
      {"bits 9 two bytes", true, {0, 0, 0, 9, 'A', 'B'}, 0, "AB", 6},
      {"bits 9 one byte", true, {0, 0, 0, 9, 'A'}, kReadPastEnd, "", 0},
      {"bits wrap", true, {0xFF, 0xFF, 0xFF, 0xFF, 'A'}, kReadPastEnd, "", 0},
      {"bits no length", true, {0}, kReadPastEnd, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WireBuffer b;
    b.AssignBytes(c.data.data(), 0, static_cast<int>(c.data.size()));
    ByteString out;
    // Unlike ReadExact, a failed prefixed read empties the output. The cursor returns to 0, in
    // front of the length, even when the length itself was readable.
    out.Assign("stale");
    EXPECT_EQ(c.rc, c.bits ? b.ReadBitLengthPrefixed(out) : b.ReadUInt32Prefixed(out));
    EXPECT_EQ(c.value, std::string(out.Data(), out.Length()));
    EXPECT_EQ(c.cursor, b.Cursor());
  }
}

TEST(WireBufferTest, CheckRemainingAndPeek) {
  WireBuffer b;
  b.AssignBytes("\x01\x02\x03", 0, 3);
  b.ReadByte();
  // Counted from the cursor: one of three bytes is consumed, so two remain. A negative count is
  // refused.
  EXPECT_EQ(0, b.CheckRemaining(2));
  EXPECT_EQ(0, b.CheckRemaining(0));
  EXPECT_EQ(kReadPastEnd, b.CheckRemaining(3));
  EXPECT_EQ(kReadPastEnd, b.CheckRemaining(-1));
  // Peek offsets count from the start of the data, not from the cursor, which stands at 1 here.
  EXPECT_EQ(0x0102, b.PeekUInt16At(0));
  EXPECT_EQ(0x0203, b.PeekUInt16At(1));
  // Offset 2 exists but has only one byte, too few for 16 bits.
  EXPECT_EQ(-1, b.PeekUInt16At(2));
  EXPECT_EQ(-1, b.PeekUInt16At(-1));
  EXPECT_EQ(0x010203, b.PeekUInt24At(0));
  EXPECT_EQ(-1, b.PeekUInt24At(1));
  EXPECT_EQ(-1, b.PeekUInt24At(0x7FFFFFFF));  // no overflow in the bound
  EXPECT_EQ(1, b.Cursor());
}

TEST(WireBufferTest, OutOfMemory) {
  WireBuffer b;
  // With this setting the first allocation fails, which an empty buffer needs for its first byte.
  memory_test_seam::FailAfter(0);
  EXPECT_EQ(kOutOfMemory, b.PutByte(1));
  // Must come before the retry, and keeps the failure from reaching later tests.
  memory_test_seam::Reset();
  EXPECT_EQ(0, b.PutByte(1));
  // One, not two: the failed put did not move the cursor.
  EXPECT_EQ(1, b.Cursor());
}

}  // namespace
}  // namespace velquor

// NetworkOrderPduBuffer and ConversionUtil: PDU building, loading and reading,
// and the small integer and text conversions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/io/conversion_util.h"
#include "foundation/io/network_order_pdu_buffer.h"
#include "foundation/io/wire_buffer.h"
#include "test_util.h"

namespace velquor {
namespace {

using test_util::BytesOf;

// Compares the exact bytes, return codes and cursor positions that the PDU buffer and the
// conversion helpers give for small inputs. The first three tests build or load a buffer: writes
// append to it, a load drops a 16-byte header, and reads then move a cursor through the body. The
// last three call static helpers that share no object, so their order is free. Success is 0 for
// the buffer calls but 1 for IntToLittleEndian and ParseDecimal.
TEST(NetworkOrderPduBufferTest, Writes) {
  struct Case {
    const char* name;
    int (*write)(NetworkOrderPduBuffer&);
    std::vector<int> bytes;
  };
  // Captureless lambdas convert to plain function pointers, which lets one table hold different
  // calls. WriteInt's second argument is a byte count: 0x1234 in one byte keeps only 0x34, while
  // 0x01020304 in six gets two leading zeros. The TLV case has a two-byte type and a two-byte
  // length; the prefixed case has a single length byte.
  const Case cases[] = {
      {"int 258/2", [](NetworkOrderPduBuffer& p) { return p.WriteInt(258, 2); }, {1, 2}},
      {"int 1", [](NetworkOrderPduBuffer& p) { return p.WriteInt(0x1234, 1); }, {0x34}},
      {"int 4", [](NetworkOrderPduBuffer& p) { return p.WriteInt(-2, 4); }, {0xFF, 0xFF, 0xFF, 0xFE}},
      {"int 6", [](NetworkOrderPduBuffer& p) { return p.WriteInt(0x01020304, 6); }, {0, 0, 1, 2, 3, 4}},
      {"int 0", [](NetworkOrderPduBuffer& p) { return p.WriteInt(5, 0); }, {}},
      {"tlv", [](NetworkOrderPduBuffer& p) { return p.WriteTlv(0x0204, "ab", 2); }, {2, 4, 0, 2, 'a', 'b'}},
      {"prefixed", [](NetworkOrderPduBuffer& p) { return p.WriteLengthPrefixed("ab", 2); }, {2, 'a', 'b'}},
      {"cstring", [](NetworkOrderPduBuffer& p) { return p.WriteCString("ab", 2); }, {'a', 'b', 0}},
      {"nul", [](NetworkOrderPduBuffer& p) { return p.AppendNul(); }, {0}},
      {"bytes", [](NetworkOrderPduBuffer& p) { return p.WriteBytes("xyz", 1, 2); }, {'y', 'z'}},
      {"bytes-null", [](NetworkOrderPduBuffer& p) { return p.WriteBytes(nullptr, 0, 2); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NetworkOrderPduBuffer p;
    EXPECT_EQ(0, c.write(p));
    EXPECT_EQ(c.bytes, BytesOf(p));
  }
  ByteString other;
  EXPECT_EQ(0, NetworkOrderPduBuffer::AppendIntBytes(other, 7, 3));
  EXPECT_EQ((std::vector<int>{0, 0, 7}), BytesOf(other));
}

// A width of 100 is accepted and 101 refused. The 100 bytes already held show that the refused
// call added nothing.
TEST(NetworkOrderPduBufferTest, Errors508) {
  NetworkOrderPduBuffer p;
  EXPECT_EQ(0, p.WriteInt(1, 100));
  EXPECT_EQ(100, p.Length());
  EXPECT_EQ(kPduBufferError, p.WriteInt(1, 101));
  EXPECT_STREQ("Error in WriteInt: Attempt to overflow buffer.", p.ErrorText());
  EXPECT_EQ(100, p.Length());

  // Fifteen bytes is one short of a header. The failed load also empties the buffer, which still
  // held the 100 bytes from above.
  const std::string header(15, 'h');
  EXPECT_EQ(kPduBufferError, p.LoadPdu(header.data(), 15));
  EXPECT_STREQ("pdu is of invalid length. Header missing.", p.ErrorText());
  EXPECT_EQ(0, p.Length());
  EXPECT_EQ(kPduBufferError, p.LoadPdu(nullptr, 20));
}

TEST(NetworkOrderPduBufferTest, LoadAndRead) {
  NetworkOrderPduBuffer p;
  // A header with no body is a valid PDU of length 0.
  const std::string header(16, 'h');
  EXPECT_EQ(0, p.LoadPdu(header.data(), 16));
  EXPECT_EQ(0, p.Length());
  EXPECT_EQ(0, p.PduLength());

  // The count 7 is needed because the text holds NULs; without it the string would end after
  // "sys". The body is 7 + 4 = 11 bytes once the header is dropped.
  const std::string pdu = header + std::string("sys\0pw\0", 7) + "tail";
  EXPECT_EQ(0, p.LoadPdu(pdu.data(), static_cast<int>(pdu.size())));
  EXPECT_EQ(11, p.PduLength());
  ByteString out;
  EXPECT_EQ(0, p.ReadCString(out));
  EXPECT_STREQ("sys", out.CStr());
  EXPECT_EQ(0, p.ReadCString(out));
  EXPECT_STREQ("pw", out.CStr());
  // Each terminator is consumed but not returned: 4 bytes for "sys", then 3 for "pw".
  EXPECT_EQ(7, p.Cursor());
  // No 00 byte before the end: nothing taken, cursor kept.
  EXPECT_EQ(kReadPastEnd, p.ReadCString(out));
  EXPECT_EQ(0, out.Length());
  EXPECT_EQ(7, p.Cursor());
  EXPECT_EQ(0, p.ReadBytes(out, 2));
  EXPECT_STREQ("ta", out.CStr());
  EXPECT_EQ(0, p.ReadBytes(out, 10));  // only two remain
  EXPECT_STREQ("il", out.CStr());
  EXPECT_EQ(0, p.ReadBytes(out, 1));
  EXPECT_EQ(0, out.Length());
  EXPECT_EQ(0, p.ReadCString(out));  // at the end: empty, cursor stays
  EXPECT_EQ(11, p.Cursor());

  p.Clear();
  EXPECT_EQ(0, p.PduLength());
  EXPECT_EQ(0, p.Cursor());
}

TEST(ConversionUtilTest, IntToLittleEndian) {
  struct Case {
    int64_t value;
    int count;
    std::vector<int> bytes;
  };
  // Counts above eight extend the sign: -2 over ten bytes is FE and nine FFs, while a positive
  // value is padded with zeros.
  const Case cases[] = {
      {0x0102, 3, {2, 1, 0}},
      {-1, 2, {0xFF, 0xFF}},
      {-2, 10, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {0x0102030405060708, 9, {8, 7, 6, 5, 4, 3, 2, 1, 0}},
      {5, 0, {}},
  };
  for (const Case& c : cases) {
    ByteString out;
    // Old content shows that the output is replaced, even when the count is 0.
    out.Assign("stale");
    EXPECT_EQ(1, ConversionUtil::IntToLittleEndian(c.value, out, c.count));
    EXPECT_EQ(c.bytes, BytesOf(out));
  }
}

TEST(ConversionUtilTest, ParseDecimalAndHex) {
  struct Case {
    const char* text;
    int length;
    int value;
  };
  // The length bounds the scan, so "123456" with 3 gives 123, and a non-digit ends it. Text
  // without digits still succeeds with 0. 4294967297 is 2^32 + 1 and wraps to 1.
  const Case decimals[] = {{"123456", 3, 123}, {"-42x", 3, -42}, {"+7", 2, 7}, {"abc", 3, 0}, {"", 0, 0},
                           {"4294967297", 10, 1}};
  for (const Case& c : decimals) {
    int out = -99;
    EXPECT_EQ(1, ConversionUtil::ParseDecimal(c.text, c.length, out)) << c.text;
    EXPECT_EQ(c.value, out) << c.text;
  }
  EXPECT_EQ(0x1Fu, ConversionUtil::ParseHex("1f"));
  EXPECT_EQ(0xABCDEFu, ConversionUtil::ParseHex("AbCdEf"));
  EXPECT_EQ(0u, ConversionUtil::ParseHex(""));
  EXPECT_EQ(0x17u, ConversionUtil::ParseHex("1g"));  // 'g' is 0x67: low four bits 7
  // Nine digits need 36 bits, so the leading 1 is lost.
  EXPECT_EQ(0x23456789u, ConversionUtil::ParseHex("123456789"));
}

TEST(ConversionUtilTest, IsBase64Text) {
  struct Case {
    const char* text;
    int expected;
  };
  // Padding may only close the text: a letter or a space after '=' fails, as does '-'. Empty text
  // passes.
  const Case cases[] = {{"QUJD", 1}, {"QQ==", 1}, {"Q=Q=", 0}, {"QU-C", 0}, {"", 1}, {"a+/9", 1}, {"QQ= ", 0}};
  for (const Case& c : cases) EXPECT_EQ(c.expected, ConversionUtil::IsBase64Text(c.text)) << c.text;
  EXPECT_EQ(1, ConversionUtil::IsBase64Text("QQ==!!", 4));  // counted form stops at the length
}

}  // namespace
}  // namespace velquor

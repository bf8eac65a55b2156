/*
 * Pins down the small text helpers: comparison and search without case, number parsing, cutting in
 * place, GUID text, splitting and byte order. Most checks concern edges, such as null or empty
 * text, numbers that wrap, separators that are absent and input that ends early. Two styles of
 * number reading stand side by side: the Parse functions take a leading number and wrap silently,
 * while ReadDecimalAtMost refuses a value above its limit and then leaves the cursor where it was.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/strings/packed_string_list.h"
#include "foundation/strings/text_utils.h"

namespace velquor {
namespace {

TEST(TextCompare, CaseInsensitive) {
  EXPECT_EQ(CompareNoCase("HeLLo", "hello"), 0);
  EXPECT_EQ(CompareNoCase("a", "B"), -1);
  EXPECT_GT(CompareNoCase("abc", "ab"), 0);
  EXPECT_EQ(CompareNoCase(nullptr, ""), 0);
  // The first bytes are equal, so the result is the difference of the second ones, 32. Folding
  // them would have given 0.
  EXPECT_EQ(CompareNoCase("\xc3\xa9", "\xc3\x89"), 0xa9 - 0x89);  // only ASCII folds
  EXPECT_EQ(CompareNoCaseN("HELLO world", "hello WORLD!", 11), 0);
  EXPECT_EQ(CompareNoCaseN("a", "b", 0), 0);
  const char* hay = "Content-TYPE: text";
  EXPECT_EQ(FindNoCase(hay, "type"), hay + 8);
  EXPECT_EQ(FindNoCase(hay, ""), hay);
  // An empty text gives null even for an empty search, whereas a non-empty text gives its start.
  EXPECT_EQ(FindNoCase("", ""), nullptr);
  EXPECT_EQ(FindNoCase(hay, "types"), nullptr);
  EXPECT_EQ(IsSpace('\v'), 0);
  EXPECT_EQ(IsSpace('\t'), 1);
  EXPECT_EQ(IsHexDigit('g'), 0);
  EXPECT_EQ(GreaterThan(2, 1), 1);
}

TEST(TextNumbers, DecimalParsingWraps) {
  struct Case {
    const char* text;
    int32_t i32;
    int64_t i64;
  };
  // Wrapping keeps the low bits: 4294967297 is 2^32 + 1 and gives 1 in 32 bits, and
  // 9223372036854775808 is 2^63, whose low 32 bits are all zero.
  const Case cases[] = {
      {"-12abc", -12, -12},
      {"+7", 7, 7},
      {"x1", 0, 0},
      {"-", 0, 0},
      {"", 0, 0},
      {nullptr, 0, 0},
      {"2147483648", INT32_MIN, 2147483648LL},     // wraps in 32 bits
      {"4294967297", 1, 4294967297LL},
      {"-2147483649", INT32_MAX, -2147483649LL},
      {"9223372036854775808", 0, INT64_MIN},       // wraps in 64 bits
      {"18446744073709551617", 1, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseInt32(c.text), c.i32) << (c.text ? c.text : "null");
    EXPECT_EQ(ParseInt64(c.text), c.i64) << (c.text ? c.text : "null");
  }
  EXPECT_EQ(ParseUInt64("18446744073709551615"), UINT64_MAX);
  EXPECT_EQ(ParseUInt64("-1"), UINT64_MAX);
}

TEST(TextNumbers, BoundedDecimalsRefuseWhatWouldWrap) {
  struct Case {
    const char* text;
    uint64_t limit;
    bool ok;
    uint64_t value;
    int taken;  // bytes the read moved past
  };
  // The limit itself is accepted. 18446744073709551616 would wrap to 0 and then pass any limit, so
  // the overflow has to be noticed while digits are added. Signs and leading spaces are refused,
  // and leading zeros count as bytes taken.
  const Case cases[] = {
      {"2147483647 x", INT32_MAX, true, INT32_MAX, 10},
      {"2147483648", INT32_MAX, false, 0, 0},
      {"9223372036854775807", INT64_MAX, true, INT64_MAX, 19},
      {"9223372036854775808", INT64_MAX, false, 0, 0},
      {"18446744073709551615", UINT64_MAX, true, UINT64_MAX, 20},
      {"18446744073709551616", UINT64_MAX, false, 0, 0},
      {"99999999999999999999999", UINT64_MAX, false, 0, 0},
      {"007}", 7, true, 7, 3},
      {"8", 7, false, 0, 0},
      {"0", 0, true, 0, 1},
      {"-5", INT64_MAX, false, 0, 0},
      {"+5", INT64_MAX, false, 0, 0},
      {" 5", INT64_MAX, false, 0, 0},
      {"", INT64_MAX, false, 0, 0},
  };
  for (const Case& c : cases) {
    const char* p = c.text;
    uint64_t value = 0;
    EXPECT_EQ(ReadDecimalAtMost(p, c.limit, value), c.ok) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(p - c.text, c.taken) << c.text;
  }
}

TEST(TextNumbers, HexParsing) {
  EXPECT_EQ(ParseHexInt64("-ff"), -255);
  // No prefix is recognised: the digit 0 is read and parsing stops at x.
  EXPECT_EQ(ParseHexInt64("0x10"), 0);
  EXPECT_EQ(ParseHexInt64("DeadBeefz"), 0xDEADBEEFLL);
  EXPECT_EQ(ParseHexInt64("+"), 0);
  EXPECT_EQ(ParseHexInt64("1ffffffffffffffff"), -1);  // wraps
  EXPECT_EQ(ParseHexInt32("100000001"), 1);
  EXPECT_EQ(ParseHexInt32("ffffffff"), -1);
  EXPECT_EQ(HexPairValue("7f"), 0x7f);
  EXPECT_EQ(HexPairValue("80"), -128);
  EXPECT_EQ(HexPairValue("Fe"), -2);
  // The pair is read as a signed byte, so FF gives -1, the same value that a bad or short pair
  // gives. Callers cannot tell the two apart by the result alone.
  EXPECT_EQ(HexPairValue("FF"), -1);
  EXPECT_EQ(HexPairValue("g0"), -1);
  EXPECT_EQ(HexPairValue("0"), -1);
}

TEST(TextCutting, CutAtCharAndAnyOf) {
  // A writable array is needed, because cutting puts a zero over the separator.
  char text[] = "key=value=more";
  char* rest = CutAtChar(text, '=');
  EXPECT_STREQ(text, "key");
  EXPECT_STREQ(rest, "value=more");
  char none[] = "plain";
  char* end = CutAtChar(none, ';');
  // Without a separator the result is the terminator and not null, so a caller can go on reading
  // an empty rest.
  EXPECT_EQ(end, none + 5);
  EXPECT_EQ(*end, 0);

  char list[] = "a b;c";
  char* after = nullptr;
  // Returns the character that was overwritten, here the space, which comes before the semicolon.
  // A result of 0 means that nothing was cut.
  EXPECT_EQ(CutAtAnyOf(list, ";, ", &after), ' ');
  EXPECT_STREQ(list, "a");
  EXPECT_STREQ(after, "b;c");
  char word[] = "word";
  EXPECT_EQ(CutAtAnyOf(word, ";,", &after), 0);
  EXPECT_EQ(after, word + 4);
}

TEST(TextCutting, FormatUIntPadded) {
  char buffer[32];
  char* cursor = buffer;
  FormatUIntPadded(&cursor, 42, 5, '0');
  // The width is a minimum, so a longer number is written in full. The three pieces take 5 + 6 + 2
  // = 13 characters.
  FormatUIntPadded(&cursor, 123456, 3, ' ');
  FormatUIntPadded(&cursor, 0, 2, '*');
  EXPECT_STREQ(buffer, "00042123456*0");
  EXPECT_EQ(cursor, buffer + 13);
}

TEST(TextGuid, TextRoundTrip) {
  const Guid guid = {0x6ba7b810, 0x9dad, 0x11d1, {0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8}};
  char text[40];
  // The filler shows that the terminator is written by the call and was not there before.
  std::memset(text, 'x', sizeof text);
  GuidToText(text, guid);
  EXPECT_STREQ(text, "6ba7b810-9dad-11d1-80b4-00c04fd430c8");
  EXPECT_EQ(std::strlen(text), 36u);
  for (const char* form : {"6ba7b810-9dad-11d1-80b4-00c04fd430c8", "{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}",
                           "6ba7b8109dad11d180b400c04fd430c8"}) {
    Guid read;
    std::memset(&read, 0xAA, sizeof read);
    GuidFromText(form, &read);
    EXPECT_EQ(std::memcmp(&read, &guid, sizeof guid), 0) << form;
  }
  const Guid zero = {};
  GuidToText(text, zero);
  EXPECT_STREQ(text, "00000000-0000-0000-0000-000000000000");
  // A short text fills the fields it can and leaves the rest zero.
  Guid part;
  // The structure is left uninitialised on purpose: the zero in data3 has to come from the call.
  GuidFromText("12345678-9abc", &part);
  EXPECT_EQ(part.data1, 0x12345678u);
  EXPECT_EQ(part.data2, 0x9abc);
  EXPECT_EQ(part.data3, 0);
}

TEST(TextSplit, SplitStringAppendsTrimmedNonEmptyPieces) {
  PackedStringList list;
  list.AppendText("kept");
  // The list is added to and not cleared. The middle piece is a single space, which trims to
  // nothing and is dropped.
  ASSERT_EQ(SplitString("a , ,b", ',', list), 0);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_STREQ(list.GetItem(0), "kept");
  EXPECT_STREQ(list.GetItem(1), "a");
  EXPECT_STREQ(list.GetItem(2), "b");
  PackedStringList tabs;
  SplitString("\tx\t,y,", ',', tabs);  // only spaces are trimmed
  ASSERT_EQ(tabs.Count(), 2);
  EXPECT_STREQ(tabs.GetItem(0), "\tx\t");
}

TEST(TextByteOrder, ReadsAndWrites) {
  unsigned char b[4];
  WriteUInt32BE(b, 0x01020304);
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[3], 4);
  EXPECT_EQ(ReadUInt32BE(b), 0x01020304u);
  // Reads in the machine's own order, so this holds on any processor, unlike the big-endian pair
  // above.
  uint32_t host = 0xA1B2C3D4;
  EXPECT_EQ(ReadUInt32(&host), 0xA1B2C3D4u);
}

}  // namespace
}  // namespace velquor

/*
 * Checks the DER writers and readers of DerBuffer, and the free encoding functions beneath them,
 * against hex octets written out by hand. Writers append to the end of a buffer, and the readers
 * then find elements by index or byte offset, often in the same buffer, so many cases go through
 * both directions. Constructed elements are opened first and closed later, innermost first, when
 * their length is known. The failure cases check the exact return code and, in many places, that a
 * refused call left the buffer, the remaining room or the output value as it was.
 */
#include "foundation/der/der_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/core/memory.h"
#include "test_util.h"

namespace velquor {
namespace {

using test_util::HexBytes;
using test_util::SpacedHex;

// EXPECT is used because gtest's ASSERT macros return without a value and do not compile in a
// function that returns one.
DerBuffer FromHex(const std::string& hex) {
  std::vector<uint8_t> b = HexBytes(hex);
  DerBuffer d;
  EXPECT_EQ(d.Assign(b.data(), static_cast<int>(b.size())), 0);
  return d;
}

TEST(DerLengthEncoding, MinimalFormAtEveryBoundary) {
  // Each pair of cases sits on both sides of a change of form: 127 still fits the single octet,
  // 128 needs 81, 256 needs 82, and so on up to the largest int32.
  struct Case {
    int32_t length;
    const char* octets;
  } cases[] = {
      {0, "00"},
      {127, "7F"},
      {128, "81 80"},
      {255, "81 FF"},
      {256, "82 01 00"},
      {65535, "82 FF FF"},
      {65536, "83 01 00 00"},
      {16777215, "83 FF FF FF"},
      {16777216, "84 01 00 00 00"},
      {INT32_MAX, "84 7F FF FF FF"},
  };
  for (const Case& c : cases) {
    uint8_t out[8];
    int32_t room = sizeof out;
    uint8_t* end = EncodeDerLength(out, &room, c.length);
    ASSERT_NE(end, nullptr) << c.length;
    EXPECT_EQ(SpacedHex(out, static_cast<int>(end - out)), c.octets) << c.length;
    // The room shrinks by exactly the octets written; for 256 it goes from 8 to 5. That lets one
    // call follow another on the same output.
    EXPECT_EQ(room, static_cast<int32_t>(sizeof out) - (end - out));

    DerBuffer header;
    ASSERT_EQ(header.AppendHeader(0x04, c.length), 0);
    EXPECT_EQ(SpacedHex(header), std::string("04 ") + c.octets);
  }
}

TEST(DerLengthEncoding, RoomAndNegativeLengthFail) {
  uint8_t out[8];
  int32_t room = 2;
  EXPECT_EQ(EncodeDerLength(out, &room, 256), nullptr);  // needs 3
  // A refused call leaves the room as it was, so the caller can still tell how much space there
  // is.
  EXPECT_EQ(room, 2);
  room = 8;
  EXPECT_EQ(EncodeDerLength(out, &room, -1), nullptr);
  DerBuffer d;
  EXPECT_EQ(d.AppendHeader(0x30, -5), kDerEncodingFailed);
  EXPECT_EQ(d.Length(), 0);
}

TEST(DerIntegerEncoding, MinimalTwosComplement) {
  // An octet is added only when the sign bit would otherwise be wrong: 128 is 00 80, since 80
  // alone would read as -128, and -129 is FF 7F, since 7F alone would read as 127.
  struct Case {
    int64_t value;
    const char* der;
  } cases[] = {
      {0, "02 01 00"},
      {1, "02 01 01"},
      {127, "02 01 7F"},
      {128, "02 02 00 80"},
      {255, "02 02 00 FF"},
      {256, "02 02 01 00"},
      {32767, "02 02 7F FF"},
      {32768, "02 03 00 80 00"},
      {-1, "02 01 FF"},
      {-128, "02 01 80"},
      {-129, "02 02 FF 7F"},
      {-32768, "02 02 80 00"},
      {-32769, "02 03 FF 7F FF"},
      {INT32_MAX, "02 04 7F FF FF FF"},
      {INT32_MIN, "02 04 80 00 00 00"},
      {(int64_t{1} << 32) + 5, "02 01 05"},  // only the low 32 bits count
      {int64_t{0x80000000}, "02 04 80 00 00 00"},
  };
  for (const Case& c : cases) {
    DerBuffer d;
    ASSERT_EQ(d.AppendInteger(c.value), 0);
    EXPECT_EQ(SpacedHex(d), c.der) << c.value;
    int64_t back = 0;
    uint8_t tag = 0;
    ASSERT_EQ(d.GetInteger(0, back, &tag), 0);
    // The value read back is the 32-bit one, not always the one passed in: 2^32 + 5 returns 5, and
    // 0x80000000 returns INT32_MIN.
    EXPECT_EQ(back, static_cast<int32_t>(c.value));
    EXPECT_EQ(tag, 0x02);
  }
  DerBuffer tagged;
  // The second argument replaces the INTEGER tag and leaves the content alone, as implicit tagging
  // needs.
  ASSERT_EQ(tagged.AppendInteger(5, 0x80), 0);
  EXPECT_EQ(SpacedHex(tagged), "80 01 05");
}

TEST(DerIntegerEncoding, UnsignedMagnitudes) {
  // Leading zeros are dropped first, down to one octet, then a single 00 goes in front if the top
  // bit is set. So 00 00 00 FF 01 becomes 00 FF 01, and 00 00 becomes 00.
  struct Case {
    const char* magnitude;
    const char* der;
  } cases[] = {
      {"80", "02 02 00 80"},
      {"00 00 05", "02 01 05"},
      {"00 00", "02 01 00"},
      {"00", "02 01 00"},
      {"00 80", "02 02 00 80"},
      {"00 00 00 FF 01", "02 03 00 FF 01"},
      {"7F FF", "02 02 7F FF"},
      {"01 02 03 04 05 06 07 08 09", "02 09 01 02 03 04 05 06 07 08 09"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> m = HexBytes(c.magnitude);
    DerBuffer d;
    ASSERT_EQ(d.AppendUnsignedInteger(m.data(), static_cast<int>(m.size())), 0);
    EXPECT_EQ(SpacedHex(d), c.der) << c.magnitude;
  }
  DerBuffer d;
  // Unlike a magnitude of zero, a missing or empty one is an error, and nothing is appended.
  EXPECT_EQ(d.AppendUnsignedInteger(nullptr, 3), kDerEncodingFailed);
  const uint8_t one = 1;
  EXPECT_EQ(d.AppendUnsignedInteger(&one, 0), kDerEncodingFailed);
  EXPECT_EQ(d.AppendUnsignedInteger(&one, -1), kDerEncodingFailed);
  EXPECT_EQ(d.Length(), 0);

  // A 300-byte magnitude with the top bit set gets a long-form length and a 00.
  std::vector<uint8_t> big(300, 0xA5);
  ASSERT_EQ(d.AppendUnsignedInteger(big.data(), 300), 0);
  // The content is 300 octets and the added 00, so the length is 301, or 0x012D. Reading it back
  // removes the 00 again.
  EXPECT_EQ(SpacedHex(d.Data(), 5), "02 82 01 2D 00");
  ByteString back;
  ASSERT_EQ(d.GetUnsignedInteger(0, back), 0);
  EXPECT_TRUE(back.EqualsBytes(big.data(), 300));
}

TEST(DerOidEncoding, ArcsIncludingLargeOnes) {
  // The first two arcs share one subidentifier, 40 * first + second: 1.2 gives 42 (2A), and 2.999
  // gives 1079, which in groups of seven bits is 8 and 55, so 88 37. With fewer than two arcs, as
  // in "5" or the empty text, 0.0 is written, so the text read back can differ from the text
  // given.
  struct Case {
    const char* text;
    const char* der;
    const char* readBack;
  } cases[] = {
      {"1.2.840.113549", "06 06 2A 86 48 86 F7 0D", "1.2.840.113549"},
      {"2.999.3", "06 03 88 37 03", "2.999.3"},
      {"5", "06 01 00", "0.0"},
      {"", "06 01 00", "0.0"},
      {"0.0", "06 01 00", "0.0"},
      {"1.3.6.1.4.1.311.21.20", "06 09 2B 06 01 04 01 82 37 15 14", "1.3.6.1.4.1.311.21.20"},
      {"2.5.4.3", "06 03 55 04 03", "2.5.4.3"},
      {"1.2.4294967295", "06 06 2A 8F FF FF FF 7F", "1.2.4294967295"},
      {"1.2.128.16383.16384", "06 08 2A 81 00 FF 7F 81 80 00", "1.2.128.16383.16384"},
      {"1..2", "06 02 28 02", "1.0.2"},       // an empty arc is 0
      {"1.2.", "06 02 2A 00", "1.2.0"},       // so is a trailing one
      {"1.2 x3", "06 03 2A 00 03", "1.2.0.3"},  // every non-digit separates
  };
  for (const Case& c : cases) {
    DerBuffer d;
    ASSERT_EQ(d.AppendOid(c.text), 0) << c.text;
    EXPECT_EQ(SpacedHex(d), c.der) << c.text;
    ByteString text;
    uint8_t tag = 0;
    ASSERT_EQ(d.GetOid(0, text, &tag), 0) << c.text;
    EXPECT_STREQ(text.CStr(), c.readBack);
    EXPECT_EQ(tag, 0x06);
  }
}

TEST(DerOidEncoding, LimitsAndFailures) {
  DerBuffer d;
  // A null pointer fails, while an empty text was accepted above as 0.0.
  EXPECT_EQ(d.AppendOid(nullptr), kDerEncodingFailed);
  EXPECT_EQ(d.AppendOid("1.2.4294967296"), kDerEncodingFailed);  // arc above 32 bits
  // The writer refuses what the reader would not give back: a first
  // subidentifier above 32 bits, a first arc above 2, a second arc of 40 or
  // more under 0 or 1.
  for (const char* refused : {"2.4294967295", "2.4294967216", "3.5", "1.40", "0.40.1"}) {
    // 2.4294967216 would need 80 + 4294967216 = 2^32, one too many for 32 bits. 0.40 would give
    // 40, which reads back as 1.0.
    EXPECT_EQ(d.AppendOid(refused), kDerEncodingFailed) << refused;
  }
  EXPECT_EQ(d.Length(), 0);
  // These are the largest values on the allowed side of the same limits; 80 + 4294967215 is
  // exactly 2^32 - 1.
  for (const char* kept : {"2.4294967215", "1.39", "0.39.7"}) {
    DerBuffer one;
    ASSERT_EQ(one.AppendOid(kept), 0) << kept;
    ByteString back;
    ASSERT_EQ(one.GetOid(0, back), 0) << kept;
    EXPECT_STREQ(back.CStr(), kept);
  }

  // "1.2" and 254 further arcs make 256. The first two share an octet, so the content is 255
  // octets, the most that 81 FF can express.
  std::string arcs256 = "1.2";
  for (int i = 2; i < 256; ++i) arcs256 += ".1";
  ASSERT_EQ(d.AppendOid(arcs256.c_str()), 0);
  EXPECT_EQ(SpacedHex(d.Data(), 3), "06 81 FF");  // 255 one-byte subidentifiers
  EXPECT_EQ(d.Length(), 3 + 255);
  ByteString back;
  ASSERT_EQ(d.GetOid(0, back), 0);
  EXPECT_STREQ(back.CStr(), arcs256.c_str());
  EXPECT_EQ(d.AppendOid((arcs256 + ".1").c_str()), kDerEncodingFailed);  // 257 arcs

  std::string wide = "1.2";
  for (int i = 0; i < 60; ++i) wide += ".4294967295";  // 5 bytes each: 301 > 256
  // The buffer is emptied so that the length check after the failure shows that no partial OID was
  // left.
  d.Clear();
  EXPECT_EQ(d.AppendOid(wide.c_str()), kDerEncodingFailed);
  EXPECT_EQ(d.Length(), 0);

  uint32_t arcs[2] = {1, 2};
  uint8_t out[8];
  int32_t room = 2;
  EXPECT_EQ(EncodeDerOid(out, &room, 0x06, arcs, 2), nullptr);  // 06 01 2A needs 3
  EXPECT_EQ(room, 2);
  // The array holds two arcs, so a count above the limit of 256 has to be refused before the arcs
  // are read.
  EXPECT_EQ(EncodeDerOid(out, &room, 0x06, arcs, 257), nullptr);
}

TEST(DerOidDecoding, MalformedAndOddContent) {
  // The first subidentifier is split again on reading: 0x27 is 39 and gives 0.39, 80 gives 2.0,
  // and 2^32 - 1 gives 2.4294967215. Content cut inside a subidentifier is malformed, but an
  // element whose content is not all there counts as missing.
  struct Case {
    const char* der;
    int rc;
    const char* text;
  } cases[] = {
      {"06 00", 0, "0"},                          // empty content
      {"06 01 50", 0, "2.0"},                     // first subidentifier 80
      {"06 01 27", 0, "0.39"},
      {"06 02 2A 86", kDerMalformed, ""},         // ends inside a subidentifier
      {"06 06 2A 90 80 80 80 00", kDerMalformed, ""},  // 2^32
      {"06 05 8F FF FF FF 7F", 0, "2.4294967215"},
      {"2E 2E 06 01 2A", 0, "1.2"},               // leading dots are skipped
      {"06 05 2A", kDerElementMissing, ""},
  };
  for (const Case& c : cases) {
    DerBuffer d = FromHex(c.der);
    ByteString text;
    EXPECT_EQ(d.GetOid(0, text), c.rc) << c.der;
    // The text is compared only on success; the empty strings in the failing rows are fillers.
    if (c.rc == 0) {
      EXPECT_STREQ(text.CStr(), c.text) << c.der;
    }
  }
  // At most 255 subidentifiers are read.
  DerBuffer d;
  // Every octet 01 is one subidentifier. The first gives "0.1" and the next 254 give ".1" each;
  // the last 45 are dropped and the call still succeeds.
  std::vector<uint8_t> content(300, 0x01);
  ASSERT_EQ(d.AppendElement(content.data(), 300, 0x06), 0);
  ByteString text;
  ASSERT_EQ(d.GetOid(0, text), 0);
  std::string expected = "0.1";
  for (int i = 1; i < 255; ++i) expected += ".1";
  EXPECT_STREQ(text.CStr(), expected.c_str());
}

TEST(DerWriters, ElementsBitStringsAndEmpty) {
  DerBuffer d;
  // A length of -1 takes the text up to its terminator, so "abc" gives 3 octets. The next call
  // passes 3 itself, because the content has a zero inside.
  ASSERT_EQ(d.AppendElement("abc", -1, 0x0C), 0);
  ASSERT_EQ(d.AppendElement("x\0y", 3, 0x04), 0);
  ASSERT_EQ(d.AppendElement(nullptr, 0, 0x04), 0);
  ASSERT_EQ(d.AppendEmptyElement(0x05), 0);
  // A BIT STRING starts with its count of unused bits, here 0, so two bytes give a length of 3.
  ASSERT_EQ(d.AppendBitString("\x01\x02", 2), 0);
  // A null pointer makes an empty BIT STRING, 03 01 00, even with a length of 5; AppendElement
  // refuses null with a length above 0, as checked below.
  ASSERT_EQ(d.AppendBitString(nullptr, 5), 0);
  ASSERT_EQ(d.AppendBitString("zz", 0), 0);
  ASSERT_EQ(d.AppendBitString("zz", -7), 0);
  ASSERT_EQ(d.AppendBitString("ab", -1, 0x83), 0);
  EXPECT_EQ(SpacedHex(d),
            "0C 03 61 62 63 04 03 78 00 79 04 00 05 00 03 03 00 01 02 03 01 00 03 01 00 03 01 00 83 03 00 61 62");
  const int before = d.Length();
  EXPECT_EQ(d.AppendElement("abc", -2, 0x04), kDerEncodingFailed);
  EXPECT_EQ(d.AppendElement(nullptr, 4, 0x04), kDerEncodingFailed);
  EXPECT_EQ(d.Length(), before);

  // Content taken from the buffer itself survives the growth.
  DerBuffer self;
  std::string big(150, 'q');
  ASSERT_EQ(self.Assign(big.data(), 150), 0);
  // The source lies in the block that has to grow, and growing may move it. The header 04 81 96
  // takes 3 bytes, so the copy begins at 150 + 3 = 153.
  ASSERT_EQ(self.AppendElement(self.Data(), self.Length(), 0x04), 0);
  EXPECT_EQ(self.Length(), 150 + 3 + 150);
  EXPECT_EQ(std::string(self.Data() + 153, 150), big);

  uint8_t out[8];
  int32_t room = sizeof out;
  // At most 7 bits of the last octet can be unused, so 8 is refused. Content of length 0 is
  // refused too, as it lacks the count itself.
  const uint8_t bad[2] = {8, 0};
  EXPECT_EQ(EncodeDerBitString(out, &room, 0x03, bad, 2), nullptr);
  EXPECT_EQ(EncodeDerBitString(out, &room, 0x03, bad, 0), nullptr);
  const uint8_t good[2] = {7, 0x80};
  ASSERT_NE(EncodeDerBitString(out, &room, 0x03, good, 2), nullptr);
  EXPECT_EQ(SpacedHex(out, 4), "03 02 07 80");
  room = 3;
  EXPECT_EQ(EncodeDerPrimitive(out, &room, 0x04, good, 2), nullptr);  // 4 bytes needed
}

TEST(DerWriters, ConstructedLengthsFilledInFromTheInsideOut) {
  struct Case {
    int contentLength;
    const char* header;
  } cases[] = {
      {0, "30 00"}, {127, "30 7F"}, {128, "30 81 80"}, {200, "30 81 C8"},
      {255, "30 81 FF"}, {256, "30 82 01 00"}, {65535, "30 82 FF FF"}, {65536, "30 83 01 00 00"},
  };
  // Begin writes the tag and 80 as a placeholder. End replaces the 80 with the real length, and
  // from 128 bytes on the content has to move to make space: by one byte for 200, by two for 256.
  for (const Case& c : cases) {
    DerBuffer d;
    ASSERT_EQ(d.BeginIndefinite(0x30), 0);
    std::string content(c.contentLength, '\x5A');
    ASSERT_EQ(d.AppendBytes(content.data(), c.contentLength), 0);
    ASSERT_EQ(d.EndConstructed(0), 0);
    const int headerLength = d.Length() - c.contentLength;
    EXPECT_EQ(SpacedHex(d.Data(), headerLength), c.header) << c.contentLength;
    EXPECT_EQ(std::string(d.Data() + headerLength, c.contentLength), content);
    EXPECT_EQ(d.ContentLengthAt(0), c.contentLength);
  }

  // Nested: SEQUENCE { INTEGER 5, [0] { 200 bytes } , NULL }
  DerBuffer d;
  ASSERT_EQ(d.BeginIndefinite(0x30), 0);
  ASSERT_EQ(d.AppendInteger(5), 0);
  ASSERT_EQ(d.BeginIndefinite(0xA0), 0);
  std::string inner(200, 'i');
  ASSERT_EQ(d.AppendElement(inner.data(), 200, 0x04), 0);
  // End closes the innermost open element, here the [0], so calls must pair up like brackets. The
  // argument 0 asks for a definite length.
  ASSERT_EQ(d.EndConstructed(0), 0);
  ASSERT_EQ(d.AppendEmptyElement(0x05), 0);
  ASSERT_EQ(d.EndConstructed(0), 0);
  // The OCTET STRING is 3 + 200 = 203 (CB) bytes. The [0] around it is 3 + 203 = 206, and with the
  // INTEGER (3) and the NULL (2) the SEQUENCE holds 211 (D3).
  EXPECT_EQ(SpacedHex(d.Data(), 12), "30 81 D3 02 01 05 A0 81 CB 04 81 C8");
  EXPECT_EQ(SpacedHex(d.Data() + d.Length() - 2, 2), "05 00");
  EXPECT_EQ(d.EndConstructed(0), kDerEncodingFailed);

  // Indefinite mode keeps 80 and appends the end-of-contents bytes.
  DerBuffer ber;
  ASSERT_EQ(ber.BeginIndefinite(0x30), 0);
  ASSERT_EQ(ber.BeginIndefinite(0x31), 0);
  ASSERT_EQ(ber.AppendInteger(1), 0);
  // The inner SET is closed as indefinite and takes 7 bytes with its end marker, so the outer
  // SEQUENCE, closed as definite, gets 30 07.
  ASSERT_EQ(ber.EndConstructed(1), 0);
  ASSERT_EQ(ber.EndConstructed(0), 0);
  EXPECT_EQ(SpacedHex(ber), "30 07 31 80 02 01 01 00 00");

  // An offset that no longer points at an open header is refused.
  DerBuffer moved;
  ASSERT_EQ(moved.BeginIndefinite(0x30), 0);
  // Clear drops the bytes but not the memory of the open header at offset 0, so End has to notice
  // that nothing is there.
  moved.Clear();
  EXPECT_EQ(moved.EndConstructed(0), kDerEncodingFailed);
  EXPECT_EQ(moved.Length(), 0);
}

TEST(DerWriters, WrapContents) {
  // The two calls differ only from 128 to 255: WrapContents writes two length octets, 82 00 80,
  // where WrapContentsAnyLength writes the shortest form, 81 80.
  struct Case {
    int length;
    const char* wrap;
    const char* anyLength;
  } cases[] = {
      {0, "31 00", "31 00"},
      {127, "31 7F", "31 7F"},
      {128, "31 82 00 80", "31 81 80"},
      {200, "31 82 00 C8", "31 81 C8"},
      {256, "31 82 01 00", "31 82 01 00"},
      {65535, "31 82 FF FF", "31 82 FF FF"},
      {65536, "31 83 01 00 00", "31 83 01 00 00"},
      {70000, "31 83 01 11 70", "31 83 01 11 70"},
  };
  for (const Case& c : cases) {
    std::string content(c.length, 'w');
    for (int any = 0; any < 2; ++any) {
      DerBuffer d;
      ASSERT_EQ(d.Assign(content.data(), c.length), 0);
      ASSERT_EQ(any ? d.WrapContentsAnyLength(0x31) : d.WrapContents(0x31), 0);
      const std::string expected = any ? c.anyLength : c.wrap;
      // Each octet is two digits and a space, except after the last, so "31 82 00 80" has 11
      // characters and (11 + 1) / 3 = 4 octets.
      const int headerLength = static_cast<int>((expected.size() + 1) / 3);
      EXPECT_EQ(SpacedHex(d.Data(), headerLength), expected) << c.length;
      ASSERT_EQ(d.Length(), headerLength + c.length);
      EXPECT_EQ(std::string(d.Data() + headerLength, c.length), content);
    }
  }
}

TEST(DerWriters, OutOfMemoryLeavesTheDataUnchanged) {
  // An open SEQUENCE of 148 content bytes whose data fills its heap block
  // exactly (growing to 100 bytes gives a capacity of 150).
  DerBuffer d;
  ASSERT_EQ(d.BeginIndefinite(0x30), 0);
  std::string fill(148, 'f');
  ASSERT_EQ(d.AppendBytes(fill.data(), 98), 0);
  ASSERT_EQ(d.AppendBytes(fill.data(), 50), 0);
  // The test depends on this: the header (2) with 98 and 50 bytes gives 150, the full capacity.
  // With a spare byte EndConstructed could finish without allocating and would not fail.
  ASSERT_EQ(d.Capacity(), d.Length());
  const std::string before(d.Data(), d.Length());

  // Every allocation fails from here to Reset, so each of the six writers meets the failure on the
  // same full buffer.
  memory_test_seam::FailAfter(0);
  EXPECT_EQ(d.EndConstructed(0), kOutOfMemory);  // needs one more length byte
  EXPECT_EQ(d.AppendElement("x", 1, 0x04), kOutOfMemory);
  EXPECT_EQ(d.AppendInteger(1), kOutOfMemory);
  EXPECT_EQ(d.BeginIndefinite(0x31), kOutOfMemory);
  EXPECT_EQ(d.WrapContents(0x30), kOutOfMemory);
  EXPECT_EQ(d.WrapContentsAnyLength(0x30), kOutOfMemory);
  memory_test_seam::Reset();
  EXPECT_EQ(std::string(d.Data(), d.Length()), before);

  ASSERT_EQ(d.EndConstructed(0), 0);  // the element stayed open
  EXPECT_EQ(SpacedHex(d.Data(), 3), "30 81 94");
  EXPECT_EQ(d.EndConstructed(0), kDerEncodingFailed);
}

TEST(DerReaders, ElementsByIndex) {
  // The elements start at offsets 0, 4, 7 and 9, and the data ends at 13; the offset checks below
  // rely on this layout.
  DerBuffer d = FromHex("04 02 41 42 02 01 07 0C 00 03 02 04 F0");
  ByteString content;
  uint8_t tag = 0;
  ASSERT_EQ(d.GetElement(0, content, &tag), 0);
  EXPECT_EQ(SpacedHex(content), "41 42");
  EXPECT_EQ(tag, 0x04);
  ASSERT_EQ(d.GetElement(-3, content, nullptr), 0);  // negative means the first
  EXPECT_EQ(SpacedHex(content), "41 42");
  int64_t value = 0;
  ASSERT_EQ(d.GetInteger(1, value, &tag), 0);
  EXPECT_EQ(value, 7);
  ASSERT_EQ(d.GetElement(2, content, &tag), 0);
  EXPECT_EQ(content.Length(), 0);
  EXPECT_EQ(tag, 0x0C);
  int bits = -1;
  ASSERT_EQ(d.GetBitString(3, content, bits, &tag), 0);
  EXPECT_EQ(SpacedHex(content), "F0");
  // One content octet with 4 unused bits leaves 8 - 4 = 4.
  EXPECT_EQ(bits, 4);
  EXPECT_EQ(tag, 0x03);
  EXPECT_EQ(d.GetElement(4, content), kDerElementMissing);
  EXPECT_EQ(d.GetElement(9, content), kDerElementMissing);
  EXPECT_EQ(SpacedHex(content), "F0");  // untouched on failure

  int32_t offset = 4;
  EXPECT_EQ(d.ContentLengthAt(offset), 1);
  // Skipping the header moves the offset to the content, 4 + 2 = 6; skipping the element moves it
  // to the next one, 4 + 2 + 1 = 7.
  ASSERT_EQ(d.SkipHeaderAt(offset), 0);
  EXPECT_EQ(offset, 6);
  offset = 4;
  ASSERT_EQ(d.SkipElementAt(offset), 0);
  EXPECT_EQ(offset, 7);
  offset = 3;  // any offset is read as a header: 42 02 01 07 has tag 42
  EXPECT_EQ(d.SkipElementAt(offset), 0);
  EXPECT_EQ(offset, 7);
  // 13 is the end of the data, so no header can be read there and all three calls return -1.
  offset = 13;
  EXPECT_EQ(d.ContentLengthAt(offset), -1);
  EXPECT_EQ(d.SkipHeaderAt(offset), -1);
  EXPECT_EQ(d.SkipElementAt(offset), -1);
  EXPECT_EQ(d.ContentLengthAt(-1), -1);
  EXPECT_EQ(d.ContentLengthAt(99), -1);
}

TEST(DerReaders, ErrorCodes) {
  // The code tells where the walk stopped. An unusable element that has to be stepped over on the
  // way to the index is malformed; if it is itself the one asked for, it is missing. The high tag
  // number form is malformed even at index 0.
  struct Case {
    const char* der;
    int index;
    int rc;
  } cases[] = {
      {"02 01 05 04 09 00", 2, kDerMalformed},  // second element runs past the end
      {"02 01 05 04 09 00", 1, kDerElementMissing},
      {"30 80 02 01 05 00 00", 0, kDerElementMissing},  // indefinite: cannot be sized
      {"30 80 02 01 05 00 00 02 01 01", 1, kDerMalformed},
      {"1F 01 00", 0, kDerMalformed},        // high tag number form
      {"04 85 00 00 00 00 01 00", 0, kDerElementMissing},
      {"04 84 00 00 00 01 41", 0, 0},        // non-minimal long form is accepted
      {"04 81", 0, kDerElementMissing},
      {"04", 0, kDerElementMissing},
      {"", 0, kDerElementMissing},
  };
  for (const Case& c : cases) {
    DerBuffer d = FromHex(c.der);
    ByteString content;
    EXPECT_EQ(d.GetElement(c.index, content), c.rc) << c.der << " @" << c.index;
  }
  const uint8_t huge[10] = {0x30, 0x84, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
  EXPECT_EQ(GetDerElementSize(huge, 10), 0);
  // 0x7FFFFFF9 and the 6 header bytes add up to exactly INT32_MAX, so the sum does not overflow;
  // the size is 0 because the content is not there.
  const uint8_t almost[6] = {0x30, 0x84, 0x7F, 0xFF, 0xFF, 0xF9};
  EXPECT_EQ(GetDerElementSize(almost, 6), 0);
  const uint8_t ok[4] = {0x04, 0x81, 0x01, 0x41};
  EXPECT_EQ(GetDerElementSize(ok, 4), 4);
  EXPECT_EQ(GetDerElementSize(ok, 3), 0);
  EXPECT_EQ(GetDerElementSize(ok, 1), 0);
}

// Every cut of a whole element, each held in a heap block of exactly its
// size, so that a header read past the cut is an overflow the sanitizers see
// (a buffer with spare capacity would hide it).
TEST(DerReaders, EveryCutOfAnElementIsRefusedWithinItsBytes) {
  // The first five hold the same content behind a length of one to five octets, so the cuts fall
  // at every place inside each header form.
  for (const char* hex : {"04 01 41", "04 81 01 41", "04 82 00 01 41", "04 83 00 00 01 41",
                          "04 84 00 00 00 01 41", "30 03 02 01 05"}) {
    const std::vector<uint8_t> whole = test_util::HexBytes(hex);
    // Cut 0 passes an empty vector, whose data pointer may be null; the length has to be checked
    // before the first byte.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
      SCOPED_TRACE(std::string(hex) + " cut at " + std::to_string(cut));
      const std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
      EXPECT_EQ(GetDerElementSize(part.data(), static_cast<int32_t>(part.size())), 0);
    }
    EXPECT_EQ(GetDerElementSize(whole.data(), static_cast<int32_t>(whole.size())), static_cast<int32_t>(whole.size()));
  }
}

TEST(DerReaders, Integers) {
  // Leading zero octets may make the content longer than four bytes, but the rest has to fit 32
  // bits, which are then read as signed: 00 FF FF FF FF gives -1, and 01 00 00 00 00 is refused.
  struct Case {
    const char* der;
    int rc;
    int64_t value;
  } cases[] = {
      {"02 05 01 00 00 00 00", kDerMalformed, 0},
      {"02 05 00 FF FF FF FF", 0, -1},
      {"02 05 00 80 00 00 00", 0, INT32_MIN},
      {"02 09 00 00 00 00 00 00 00 00 2A", 0, 42},
      {"02 03 FF 7F FF", 0, -32769},
      {"02 01 80", 0, -128},
      {"0A 01 03", 0, 3},  // ENUMERATED reads the same
      {"02 00", kDerMalformed, 0},
      {"02 02 01", kDerElementMissing, 0},
  };
  for (const Case& c : cases) {
    DerBuffer d = FromHex(c.der);
    // The odd starting value shows that a failed read does not write to the output.
    int64_t value = 12345;
    EXPECT_EQ(d.GetInteger(0, value), c.rc) << c.der;
    EXPECT_EQ(value, c.rc == 0 ? c.value : 12345) << c.der;
  }
}

TEST(DerReaders, BitStringsAndUnsigned) {
  ByteString content;
  int bits = -1;
  EXPECT_EQ(FromHex("03 01 00").GetBitString(0, content, bits), 0);
  EXPECT_EQ(content.Length(), 0);
  EXPECT_EQ(bits, 0);
  // Without any content there is no unused-bits octet to read, which has its own code; a bad count
  // is malformed.
  EXPECT_EQ(FromHex("03 00").GetBitString(0, content, bits), kArrayIndexOutOfRange);
  EXPECT_EQ(FromHex("03 01 03").GetBitString(0, content, bits), kDerMalformed);  // -3 bits
  EXPECT_EQ(FromHex("03 02 FF 00").GetBitString(0, content, bits), kDerMalformed);
  // Two octets follow the count, so 2 * 8 - 7 = 9 bits.
  EXPECT_EQ(FromHex("03 03 07 01 80").GetBitString(0, content, bits), 0);
  EXPECT_EQ(bits, 9);

  ByteString magnitude;
  EXPECT_EQ(FromHex("02 03 00 80 01").GetUnsignedInteger(0, magnitude), 0);
  EXPECT_EQ(SpacedHex(magnitude), "80 01");
  // The padding zeros are removed but one octet stays, so zero is never an empty magnitude.
  EXPECT_EQ(FromHex("02 02 00 00").GetUnsignedInteger(0, magnitude), 0);
  EXPECT_EQ(SpacedHex(magnitude), "00");
  // Here the tag is checked, and an OCTET STRING is refused, while GetInteger accepted an
  // ENUMERATED above.
  EXPECT_EQ(FromHex("04 01 05").GetUnsignedInteger(0, magnitude), kDerMalformed);
  EXPECT_EQ(FromHex("30 03 02 01 05").GetUnsignedInteger(1, magnitude), kDerElementMissing);
}

TEST(DerReaders, StripHeaderAndTakeFirstElement) {
  // The SEQUENCE covers 6 bytes, and the 05 00 lies after it. StripHeader takes off only the two
  // header bytes, so the trailing element stays in the buffer.
  DerBuffer d = FromHex("30 06 02 01 05 04 01 41 05 00");
  uint8_t tag = 0;
  ASSERT_EQ(d.StripHeader(&tag), 0);
  EXPECT_EQ(tag, 0x30);
  EXPECT_EQ(SpacedHex(d), "02 01 05 04 01 41 05 00");

  DerBuffer first;
  // The element goes out whole, header included, and is removed from the front, so repeated calls
  // walk through the buffer until it is empty.
  ASSERT_EQ(d.TakeFirstElement(first, &tag), 0);
  EXPECT_EQ(SpacedHex(first), "02 01 05");
  EXPECT_EQ(tag, 0x02);
  ByteString second;
  ASSERT_EQ(d.TakeFirstElement(second), 0);
  EXPECT_EQ(SpacedHex(second), "04 01 41");
  EXPECT_EQ(SpacedHex(d), "05 00");
  ASSERT_EQ(d.TakeFirstElement(second), 0);
  EXPECT_EQ(d.Length(), 0);
  EXPECT_EQ(d.TakeFirstElement(second), kDerNoCompleteElement);

  // The header announces 5 bytes and 2 are there. Both calls fail with different codes and leave
  // the bytes alone.
  DerBuffer broken = FromHex("30 05 02 01");
  EXPECT_EQ(broken.TakeFirstElement(first, &tag), kDerNoCompleteElement);
  EXPECT_EQ(broken.StripHeader(&tag), kDerMalformed);
  EXPECT_EQ(SpacedHex(broken), "30 05 02 01");
  DerBuffer indefinite = FromHex("30 80 00 00");
  EXPECT_EQ(indefinite.StripHeader(nullptr), kDerMalformed);
  EXPECT_EQ(indefinite.TakeFirstElement(first), kDerNoCompleteElement);
}

TEST(DerReaders, ReadersReturnExactlyWhatWritersWrote) {
  DerBuffer d;
  ASSERT_EQ(d.BeginIndefinite(0x30), 0);
  ASSERT_EQ(d.AppendOid("1.2.840.113549.1.1.11"), 0);
  ASSERT_EQ(d.AppendInteger(-77777), 0);
  // 300 bytes make both the BIT STRING and the SEQUENCE around it use a long-form length.
  std::string payload(300, 'p');
  ASSERT_EQ(d.AppendBitString(payload.data(), 300), 0);
  ASSERT_EQ(d.EndConstructed(0), 0);
  // Without the outer header the three children lie at the top level, so they can be read by the
  // indexes 0, 1 and 2.
  ASSERT_EQ(d.StripHeader(nullptr), 0);
  ByteString text;
  ASSERT_EQ(d.GetOid(0, text), 0);
  EXPECT_STREQ(text.CStr(), "1.2.840.113549.1.1.11");
  int64_t value = 0;
  ASSERT_EQ(d.GetInteger(1, value), 0);
  EXPECT_EQ(value, -77777);
  int bits = 0;
  ASSERT_EQ(d.GetBitString(2, text, bits), 0);
  EXPECT_EQ(bits, 2400);
  EXPECT_EQ(std::string(text.Data(), text.Length()), payload);
}

}  // namespace
}  // namespace velquor

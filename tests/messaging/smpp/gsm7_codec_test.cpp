// The GSM 7-bit codec against libosmocore's GSM 03.38 functions (the
// character codes of ASCII text, septet packing with every padding, the
// decoding of packed text) and the library's own table entries.
#include <gtest/gtest.h>
extern "C" {
#include <osmocom/gsm/gsm_utils.h>
}

#include <random>
#include <string>
#include <vector>

#include "messaging/smpp/gsm7_codec.h"

namespace velquor {
namespace {

std::vector<uint16_t> Codes(const std::string& text) {
  std::vector<uint16_t> codes(text.begin(), text.end());
  for (auto& c : codes) c &= 0xFF;
  codes.push_back(0);
  return codes;
}

std::string Bytes(const ByteString& b) { return std::string(b.Data(), b.Length()); }

std::string Hex(const std::string& s) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

TEST(Gsm7Codec, AsciiCodesMatchLibosmocore) {
  std::vector<int> characters = {'\n', '\r'};
  for (int c = 0x20; c < 0x7F; ++c) characters.push_back(c);
  for (int c : characters) {
    const char text[2] = {static_cast<char>(c), 0};
    uint8_t oracle[4] = {};
    const int n = gsm_septet_encode(oracle, text);
    uint8_t ours[3];
    const int rc = Gsm7EncodeChar(static_cast<uint32_t>(c), ours);
    if (oracle[0] == 0xFF) {
      EXPECT_EQ(rc, kGsm7NoCode) << "character " << c;
      continue;
    }
    ASSERT_EQ(rc, 0) << "character " << c;
    EXPECT_EQ(ours[0], oracle[0]) << "character " << c;
    if (n == 2) {
      EXPECT_EQ(ours[1], oracle[1]) << "character " << c;
    }
    EXPECT_EQ(ours[1] != 0 || ours[0] == kGsm7Escape, n == 2) << "character " << c;
  }
}

// The entries where the library's tables differ from, or go beyond, the
// standard ones, and characters without a code (the escape itself among
// them: sent raw it would turn the next character into an extension one).
TEST(Gsm7Codec, TableEntries) {
  struct Case {
    uint32_t code;
    int rc;
    uint8_t first, second;
  } cases[] = {
      {0x20AC, 0, 27, 101}, {'A', 0, 65, 0},    {'@', 0, 0, 0},      {'$', 0, 2, 0},
      {'{', 0, 27, 40},     {0x00C7, 0, 9, 0},  {0x001B, -1, 0, 0},  {0x0200, 0, 27, 13},
      {0x008E, 0, 27, 27},  {0x000C, 0, 27, 10}, {0x03A3, 0, 0x18, 0}, {0x00E9, 0, 5, 0},
      {'`', -1, 0, 0},      {0x1234, -1, 0, 0},  {0x00E7, -1, 0, 0},
  };
  for (const Case& c : cases) {
    uint8_t out[3] = {9, 9, 9};
    EXPECT_EQ(Gsm7EncodeChar(c.code, out), c.rc) << std::hex << c.code;
    EXPECT_EQ(out[0], c.first) << std::hex << c.code;
    EXPECT_EQ(out[1], c.second) << std::hex << c.code;
    EXPECT_EQ(out[2], 0);
  }
}

TEST(Gsm7Codec, PackingMatchesLibosmocoreForEveryPadding) {
  std::mt19937 random(7);
  for (int length : {0, 1, 7, 8, 9, 15, 16, 100, 160, 255, 300}) {
    std::vector<uint8_t> septets(static_cast<size_t>(length));
    for (auto& s : septets) {
      s = static_cast<uint8_t>(random() % 128);
      if (s == kGsm7Escape) s = 0;
    }
    for (int padding = 0; padding <= 6; ++padding) {
      std::vector<uint8_t> oracle(static_cast<size_t>(length) + 8);
      const int octets = length == 0 ? 0 : gsm_septet_pack(oracle.data(), septets.data(), length, padding);
      ByteString ours;
      int consumed = 0;
      ASSERT_EQ(Gsm7PackSeptets(septets.data(), length, padding, 0, consumed, ours), 0);
      EXPECT_EQ(consumed, length);
      EXPECT_EQ(Hex(Bytes(ours)), Hex(std::string(reinterpret_cast<char*>(oracle.data()), octets)))
          << "length " << length << " padding " << padding;
      ByteString back;
      ASSERT_EQ(Gsm7UnpackSeptets(reinterpret_cast<const uint8_t*>(ours.Data()), ours.Length(), padding, length, back),
                0);
      EXPECT_EQ(Hex(Bytes(back)), Hex(std::string(septets.begin(), septets.end())));
    }
  }
}

TEST(Gsm7Codec, TextEncodesAndDecodesAsLibosmocore) {
  for (const std::string& text : {std::string("hellohello"), std::string("Price: {5} [x] ~ ^|\\ @home $_"),
                                 std::string(160, 'z')}) {
    auto codes = Codes(text);
    ByteString packed;
    int consumed = 0;
    ASSERT_EQ(Gsm7EncodeText(codes.data(), 0, static_cast<int>(text.size()), 0, 0, consumed, true, packed), 0);
    EXPECT_EQ(consumed, static_cast<int>(text.size()));
    uint8_t oracle[400];
    int octets = 0;
    gsm_7bit_encode_n(oracle, sizeof oracle, text.c_str(), &octets);
    EXPECT_EQ(Hex(Bytes(packed)), Hex(std::string(reinterpret_cast<char*>(oracle), octets))) << text;

    // Unpacked septets decode back to the text; libosmocore decodes the
    // packed form to the same.
    ByteString septets, decoded;
    ASSERT_EQ(Gsm7EncodeText(codes.data(), 0, static_cast<int>(text.size()), 0, 0, consumed, false, septets), 0);
    ASSERT_EQ(Gsm7DecodeText(reinterpret_cast<const uint8_t*>(septets.Data()), 0, septets.Length(), decoded), 0);
    EXPECT_EQ(Bytes(decoded), text);
    char back[400] = {};
    gsm_7bit_decode_n(back, sizeof back, reinterpret_cast<const uint8_t*>(packed.Data()),
                      static_cast<uint8_t>(septets.Length()));
    EXPECT_EQ(std::string(back), text);
  }
  ByteString packed;
  int consumed = 0;
  auto codes = Codes("hellohello");
  Gsm7EncodeText(codes.data(), 0, 10, 0, 0, consumed, true, packed);
  EXPECT_EQ(Hex(Bytes(packed)), "e8329bfd4697d9ec37");
}

TEST(Gsm7Codec, LimitsStopAtTheLastCharacterThatFits) {
  struct Case {
    std::string text;
    int fillBits;
    int limit;
    bool packed;
    int consumed;
    int length;
  } cases[] = {
      {std::string(161, 'a'), 0, 140, true, 160, 140},          // 160 septets in 140 octets
      {std::string(154, 'a'), 1, 134, true, 153, 134},          // after the header's fill bit
      {std::string(152, 'a') + "{", 1, 134, true, 152, 134},    // no room for the escape's follower
      {std::string(152, 'a') + "{b", 1, 134, true, 152, 134},
      {std::string(139, 'a') + "{", 0, 140, false, 139, 139},   // one code a byte
      {std::string(138, 'a') + "{", 0, 140, false, 139, 140},
  };
  for (const Case& c : cases) {
    auto codes = Codes(c.text);
    ByteString out;
    int consumed = -1;
    ASSERT_EQ(Gsm7EncodeText(codes.data(), 0, static_cast<int>(c.text.size()), c.fillBits, c.limit, consumed,
                             c.packed, out),
              0);
    EXPECT_EQ(consumed, c.consumed) << c.text.size() << " " << c.limit;
    EXPECT_EQ(out.Length(), c.length) << c.text.size() << " " << c.limit;
  }
  auto codes = Codes("a`b");
  ByteString untouched("kept");
  int consumed = 0;
  EXPECT_EQ(Gsm7EncodeText(codes.data(), 0, 3, 0, 0, consumed, true, untouched), kGsm7NoCode);
  EXPECT_EQ(Bytes(untouched), "kept");
}

TEST(Gsm7Codec, SplitsIntoConcatenatedParts) {
  const std::string text(200, 'q');
  auto codes = Codes(text);
  PackedStringList parts;
  ASSERT_EQ(SmsSplitGsm7Parts(codes.data(), 200, 160, 0x2A, true, true, parts), 0);
  ASSERT_EQ(parts.Count(), 2);
  const std::string first(parts.GetItem(0), parts.GetItemLength(0));
  const std::string second(parts.GetItem(1), parts.GetItemLength(1));
  EXPECT_EQ(Hex(first.substr(0, 6)), "0500032a0201");
  EXPECT_EQ(Hex(second.substr(0, 6)), "0500032a0202");
  // 153 and 47 septets after one fill bit, as libosmocore packs them.
  for (auto [part, count] : {std::pair{first, 153}, std::pair{second, 47}}) {
    std::vector<uint8_t> septets(static_cast<size_t>(count), 'q');
    uint8_t oracle[200];
    const int octets = gsm_septet_pack(oracle, septets.data(), count, 1);
    EXPECT_EQ(Hex(part.substr(6)), Hex(std::string(reinterpret_cast<char*>(oracle), octets)));
  }
  // One code a byte the septets count as packed ones: 153 a part after the
  // header, 160 without.
  struct Case {
    bool header;
    bool packed;
    std::vector<int> lengths;
  } cases[] = {{true, false, {6 + 153, 6 + 47}}, {false, false, {160, 40}}, {false, true, {140, 35}}};
  for (const Case& c : cases) {
    PackedStringList p;
    ASSERT_EQ(SmsSplitGsm7Parts(codes.data(), 200, 160, 1, c.header, c.packed, p), 0);
    ASSERT_EQ(p.Count(), static_cast<int>(c.lengths.size()));
    for (int i = 0; i < p.Count(); ++i) EXPECT_EQ(p.GetItemLength(i), c.lengths[i]) << i;
  }
  // An extension character at the end of a part moves whole to the next.
  std::string escaped = std::string(152, 'a') + "]b";
  auto escapedCodes = Codes(escaped);
  PackedStringList e;
  ASSERT_EQ(SmsSplitGsm7Parts(escapedCodes.data(), static_cast<int>(escaped.size()), 160, 1, true, false, e), 0);
  ASSERT_EQ(e.Count(), 2);
  EXPECT_EQ(e.GetItemLength(0), 6 + 152);
  EXPECT_EQ(Hex(std::string(e.GetItem(1) + 6, e.GetItemLength(1) - 6)), "1b3e62");
  // 256 parts end the split.
  const std::string huge(256 * 153, 'x');
  auto hugeCodes = Codes(huge);
  PackedStringList h;
  EXPECT_EQ(SmsSplitGsm7Parts(hugeCodes.data(), static_cast<int>(huge.size()), 160, 1, true, true, h),
            kGsm7TooManyParts);
}

TEST(Gsm7Codec, DecodesOneCodeAByte) {
  struct Case {
    std::string bytes;
    std::string text;
  } cases[] = {
      {std::string("\x41\x00\x02", 3), "A@$"},
      {std::string("\x1b\x28", 2), "{"},
      {std::string("\x1b\x65", 2), "?"},          // the euro sign is not 8-bit text
      {std::string("a\x1b", 2), "a "},            // an escape at the end
      {std::string("\x1b\x41", 2), "A"},          // an empty extension entry
      {std::string("\x80z", 2), "?z"},            // no 7-bit code
      {std::string("\x09\x05", 2), "\xc7\xe9"},   // Latin-1 characters
      {std::string("\x1b\x1b", 2), "\x8e"},
  };
  for (const Case& c : cases) {
    ByteString text;
    ASSERT_EQ(Gsm7DecodeText(reinterpret_cast<const uint8_t*>(c.bytes.data()), 0, static_cast<int>(c.bytes.size()), text),
              0);
    EXPECT_EQ(Bytes(text), c.text) << Hex(c.bytes);
  }
}

TEST(Gsm7Codec, Cimd2UserText) {
  const std::string text = "a[b]@\"_{|}~^\\\x1b";
  auto codes = Codes(text);
  ByteString out;
  ASSERT_EQ(Cimd2EncodeUserText(codes.data(), 0, static_cast<int>(text.size()), out), 0);
  EXPECT_EQ(Bytes(out), "a_XX<b_XX>_Oa_qq_--_XX(_XX_!!_XX)_XX=_XX_gl_XX/_XX");
  ByteString none;
  EXPECT_EQ(Cimd2EncodeUserText(codes.data(), 3, 3, none), 0);
  EXPECT_TRUE(none.IsEmpty());
}

}  // namespace
}  // namespace velquor

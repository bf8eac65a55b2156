/*
 * Looks up charsets by name and by code page, converts short texts between them and measures
 * single characters. Both lookups give an integer id, which the other calls take, and kNoCharset
 * stands for no match. Conversions go through one helper that sets the output room and reports
 * success apart from the text. The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/charsets/charsets.h"

namespace velquor {
namespace {

using platform::kNoCharset;

// Returns the converted bytes, or an empty string on failure. An empty result can also be a
// success, so callers need ok to tell the two apart. The vector has one byte more than the
// converter is told of, which keeps its data pointer valid even for a room of 0.
std::string Convert(int from, int to, const std::string& in, std::size_t room, bool* ok) {
  std::vector<unsigned char> out(room + 1);
  std::size_t produced = 0;
  *ok = platform::ConvertCharset(from, to, reinterpret_cast<const unsigned char*>(in.data()), in.size(), out.data(),
                                 room, &produced) != 0;
  return *ok ? std::string(reinterpret_cast<char*>(out.data()), produced) : std::string();
}

TEST(Charsets, NamesAndAliasesFindTheirCharset) {
  struct Case {
    const char* name;
    const char* mime;
  };
  const Case cases[] = {
      {"utf-8", "UTF-8"},           {"UTF8", "UTF-8"},           {"us-ascii", "US-ASCII"},
      {"ANSI_X3.4-1968", "US-ASCII"}, {"iso-8859-1", "ISO-8859-1"}, {"Latin1", "ISO-8859-1"},
      {"ISO_8859-1", "ISO-8859-1"},  {"iso-8859-15", "ISO-8859-15"}, {"WINDOWS-1252", "windows-1252"},
      {"cp1250", "windows-1250"},    {"windows-874", "windows-874"}, {"shift_jis", "Shift_JIS"},
      {"SJIS", "Shift_JIS"},         {"Windows-31J", "Shift_JIS"},  {"euc-jp", "EUC-JP"},
      {"iso-2022-jp", "ISO-2022-JP"}, {"gb2312", "GBK"},           {"GBK", "GBK"},
      {"big5", "Big5"},              {"ks_c_5601-1987", "KS_C_5601-1987"}, {"euc-kr", "EUC-KR"},
      {"koi8-r", "KOI8-R"},          {"utf-16le", "UTF-16LE"},      {"UTF-16", "UTF-16"},
      {"us-ascii*en", "US-ASCII"},  // RFC 2231 language suffix
  };
  for (const auto& c : cases) {
    const int id = platform::CharsetFromName(c.name);
    // Stops the test here, so that the id of an unknown name is not passed on to CharsetMimeName.
    ASSERT_NE(id, kNoCharset) << c.name;
    EXPECT_STREQ(platform::CharsetMimeName(id), c.mime) << c.name;
  }
  // A known name must match whole: "utf" is too short and "iso-8859-1x" too long. "*en" has a
  // language suffix but no name before it.
  for (const char* unknown : {"", "x-unknown", "utf-9", "iso-8859-1x", "*en", "utf"}) {
    EXPECT_EQ(platform::CharsetFromName(unknown), kNoCharset) << unknown;
  }
  EXPECT_EQ(platform::CharsetFromName(nullptr), kNoCharset);
}

TEST(Charsets, CodePagesFindTheirCharset) {
  struct Case {
    int codePage;
    const char* mime;
  };
  const Case cases[] = {
      {0, "UTF-8"},          {65001, "UTF-8"},        {20127, "US-ASCII"},      {28591, "ISO-8859-1"},
      {28592, "ISO-8859-2"}, {28605, "ISO-8859-15"},  {1250, "windows-1250"},   {1251, "windows-1251"},
      {1252, "windows-1252"}, {1253, "windows-1253"}, {1254, "windows-1254"},   {1255, "windows-1255"},
      {1256, "windows-1256"}, {1257, "windows-1257"}, {1258, "windows-1258"},   {874, "windows-874"},
      {932, "Shift_JIS"},    {936, "GBK"},            {949, "KS_C_5601-1987"},  {950, "Big5"},
      {50220, "ISO-2022-JP"}, {50221, "ISO-2022-JP"}, {20932, "EUC-JP"},        {51932, "EUC-JP"},
      {1200, "UTF-16LE"},    {1201, "UTF-16BE"},      {20866, "KOI8-R"},        {51949, "EUC-KR"},
      {54936, "GB18030"},    {12000, "UTF-32LE"},     {437, "IBM437"},          {10000, "macintosh"},
  };
  for (const auto& c : cases) {
    const int id = platform::CharsetFromCodePage(c.codePage);
    ASSERT_NE(id, kNoCharset) << c.codePage;
    EXPECT_STREQ(platform::CharsetMimeName(id), c.mime) << c.codePage;
  }
  // 0 is missing from this list because it is a valid input that means UTF-8, as the table above
  // shows.
  for (int unknown : {-1, 1, 12345, 65002, 99999}) EXPECT_EQ(platform::CharsetFromCodePage(unknown), kNoCharset);
  // The way back gives one code page for the charset, whichever of its aliases was used to find
  // it.
  EXPECT_EQ(platform::CharsetCodePage(platform::CharsetFromName("shift_jis")), 932);
}

// Every charset of the table can be opened by the converter.
TEST(Charsets, EveryCharsetConvertsAscii) {
  const int utf8 = platform::CharsetFromCodePage(65001);
  // Ids run from 0 without gaps, and the first one with a null MIME name ends the table. A gap
  // would end this loop early and leave the charsets after it untested.
  for (int id = 0; platform::CharsetMimeName(id) != nullptr; ++id) {
    bool ok = false;
    // The bytes are not compared, since "A" differs by charset: one byte in ISO-8859-1 but four in
    // UTF-32LE.
    Convert(utf8, id, "A", 16, &ok);
    EXPECT_TRUE(ok) << platform::CharsetMimeName(id);
  }
}

TEST(Charsets, ConversionIsStrict) {
  const int utf8 = platform::CharsetFromName("utf-8");
  const int latin1 = platform::CharsetFromName("iso-8859-1");
  const int ascii = platform::CharsetFromName("us-ascii");
  const int sjis = platform::CharsetFromName("shift_jis");
  const int jis = platform::CharsetFromName("iso-2022-jp");
  const int thai = platform::CharsetFromCodePage(874);
  // Each call to Convert overwrites ok, so an expectation on it must directly follow the call it
  // is about.
  bool ok = false;
  EXPECT_EQ(Convert(latin1, utf8, "caf\xe9", 16, &ok), "caf\xc3\xa9");
  EXPECT_TRUE(ok);
  // Invalid input, a character the target lacks, an incomplete sequence.
  Convert(utf8, latin1, "\xc3", 16, &ok);
  EXPECT_FALSE(ok);
  Convert(utf8, ascii, "caf\xc3\xa9", 16, &ok);
  EXPECT_FALSE(ok) << "no transliteration";
  Convert(utf8, latin1, "\xe2\x82\xac", 16, &ok);
  // The input is the euro sign, U+20AC, which ISO-8859-1 does not have.
  EXPECT_FALSE(ok);
  Convert(sjis, utf8, "\x82", 16, &ok);
  // 0x82 is the first byte of a two-byte Shift_JIS character whose second byte is absent.
  EXPECT_FALSE(ok);
  // A full buffer fails rather than cutting the text.
  Convert(latin1, utf8, "\xe9\xe9", 3, &ok);
  EXPECT_FALSE(ok);
  // Two characters of two bytes each need exactly 4, so a room of 4 is enough and the 3 above is
  // one short.
  EXPECT_EQ(Convert(latin1, utf8, "\xe9\xe9", 4, &ok), "\xc3\xa9\xc3\xa9");
  // A stateful target is flushed back to ASCII.
  EXPECT_EQ(Convert(sjis, jis, "\x88\x9f", 16, &ok), "\x1b$B0!\x1b(B");
  // The result has 8 bytes: three for ESC $ B, two for the character and three for ESC ( B.
  // Without the last three, ASCII text appended later would be read as two-byte characters.
  EXPECT_TRUE(ok);
  // windows-874: three UTF-8 bytes for one byte.
  EXPECT_EQ(Convert(thai, utf8, "\xa1", 3, &ok), "\xe0\xb8\x81");
  Convert(latin1, kNoCharset, "a", 4, &ok);
  EXPECT_FALSE(ok);
}

TEST(Charsets, CharacterLengths) {
  struct Case {
    const char* charset;
    // A std::string with an explicit length, because the UTF-16 texts contain zero bytes.
    std::string text;
    int length;
  };
  const Case cases[] = {
      {"utf-8", "a", 1},          {"utf-8", "\xc3\xa9", 2},     {"utf-8", "\xe6\x97\xa5", 3},
      {"utf-8", "\xf0\x9f\x98\x80", 4}, {"utf-8", "\xe6\x97", 1}, {"utf-8", "\x80", 1},
      {"shift_jis", "\x93\xfa", 2}, {"shift_jis", "\xb1", 1},    {"shift_jis", "A", 1},
      {"gbk", "\xc4\xe3", 2},      {"euc-jp", "\x8f\xb0\xa1", 3}, {"iso-8859-1", "\xe9", 1},
      {"utf-16le", std::string("\x3d\xd8\x00\xde", 4), 4}, {"utf-16le", std::string("a\0", 2), 2},
  };
  // Incomplete or stray bytes count as length 1, so a caller stepping through bad text still moves
  // on: "\xe6\x97" lacks its third byte and "\x80" cannot start a character. The UTF-16LE bytes 3D
  // D8 00 DE are the surrogate pair D83D DE00, one character of 4 bytes.
  for (const auto& c : cases) {
    EXPECT_EQ(platform::CharsetCharacterLength(platform::CharsetFromName(c.charset),
                                               reinterpret_cast<const unsigned char*>(c.text.data()), c.text.size()),
              c.length)
        << c.charset << " " << c.text;
  }
}

}  // namespace
}  // namespace velquor

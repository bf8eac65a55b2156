/*
 * Checks UTF-8, UTF-16LE, Punycode and IDNA conversions against tables of exact bytes, including
 * malformed input, injected allocation failure and wiped memory. Most conversions run twice: a
 * call with a null output yields the size, then a second call fills a buffer of that size through
 * the same in-out count. The free UTF converters report success as 1, while the string methods and
 * the Punycode functions report it as 0, so the expectations differ in sense. The allocation seam
 * is state shared by the process, and a test that sets it also resets it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/strings/inline_string.h"
#include "foundation/core/memory.h"
#include "foundation/strings/text_utils.h"
#include "test_util.h"

namespace velquor {
namespace {

using test_util::Str;

// Writes each unit low byte first, so 0x65e5 becomes E5 65. Units must fit in 16 bits: a code
// point above FFFF has to be given as its two surrogates.
std::string Utf16(std::initializer_list<unsigned> units) {
  std::string out;
  for (unsigned u : units) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}

// The pointer borrows the string's buffer, so the string must outlive its use and stay unmodified.
// The length travels separately because the data may hold zero bytes.
const unsigned char* U(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Converts with a measuring pass first, as callers do.
bool ToUtf16(const std::string& utf8, std::string* out) {
  int n = -1;
  const int ok = Utf8ToUtf16Le(nullptr, &n, U(utf8), static_cast<int>(utf8.size()));
  // The extra byte keeps the vector non-empty when the measured size is 0. An empty vector's
  // data() may be null, which would turn the filling call into a second measuring call.
  std::vector<unsigned char> buffer(static_cast<std::size_t>(n) + 1);
  int m = -1;
  // Both passes must agree on the result and the count even for bad input, so the comparison is
  // with ok and not with success.
  EXPECT_EQ(Utf8ToUtf16Le(buffer.data(), &m, U(utf8), static_cast<int>(utf8.size())), ok);
  EXPECT_EQ(m, n);
  // Filled on failure too, with whatever was converted before the refusal; only the return value
  // tells whether the text is complete.
  out->assign(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(m));
  return ok == 1;
}

// The mirror of ToUtf16, with the same two passes, the same spare byte and the same partial output
// on failure.
bool ToUtf8(const std::string& utf16, std::string* out) {
  int n = -1;
  const int ok = Utf16LeToUtf8(nullptr, &n, U(utf16), static_cast<int>(utf16.size()));
  std::vector<unsigned char> buffer(static_cast<std::size_t>(n) + 1);
  int m = -1;
  EXPECT_EQ(Utf16LeToUtf8(buffer.data(), &m, U(utf16), static_cast<int>(utf16.size())), ok);
  EXPECT_EQ(m, n);
  out->assign(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(m));
  return ok == 1;
}

TEST(Utf, RoundTripsBetweenUtf8AndUtf16Le) {
  struct Case {
    std::string utf8;
    std::string utf16;
  };
  // The cases sit on both sides of each change in encoded length: 7F/80, 7FF/800 and FFFF/10000,
  // plus D7FF/E000 around the surrogates and the last code point, 10FFFF. For U+1F600, subtracting
  // 0x10000 leaves 0xF600; its top ten bits 0x3D give D83D and its low ten bits 0x200 give DE00.
  // The text with an embedded zero needs an explicit length, or the literal would end at "a".
  const Case cases[] = {
      {"", ""},
      {"A", Utf16({0x41})},
      {std::string("a\0b", 3), Utf16({0x61, 0, 0x62})},
      {"\x7f\xc2\x80", Utf16({0x7f, 0x80})},
      {"\xdf\xbf\xe0\xa0\x80", Utf16({0x7ff, 0x800})},
      {"\xed\x9f\xbf\xee\x80\x80", Utf16({0xd7ff, 0xe000})},
      {"\xef\xbf\xbf", Utf16({0xffff})},
      {"\xf0\x90\x80\x80", Utf16({0xd800, 0xdc00})},
      {"\xf0\x9f\x98\x80", Utf16({0xd83d, 0xde00})},
      {"\xf4\x8f\xbf\xbf", Utf16({0xdbff, 0xdfff})},
      {"caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac", Utf16({0x63, 0x61, 0x66, 0xe9, 0x20, 0x65e5, 0x672c})},
  };
  for (const auto& c : cases) {
    std::string utf16;
    ASSERT_TRUE(ToUtf16(c.utf8, &utf16));
    EXPECT_EQ(utf16, c.utf16);
    std::string back;
    ASSERT_TRUE(ToUtf8(utf16, &back));
    EXPECT_EQ(back, c.utf8);
    // The validator must accept what the converter accepts, so the same bytes go through both.
    // Resize takes the length, which keeps the embedded zero.
    ByteString s;
    s.Resize(static_cast<int>(c.utf8.size()), c.utf8.data());
    EXPECT_EQ(s.IsValidUtf8(), 1);
  }
}

TEST(Utf, StrictDecodingRefusesMalformedUtf8) {
  struct Case {
    const char* name;
    std::string bytes;
    int producedBeforeFailure;  // output bytes written before the refusal
  };
  // Each ASCII character before the fault counts as two output bytes, so "ab" ahead of a surrogate
  // gives 4. Nothing is produced after the fault: the complete sequence E6 97 A5 that follows a
  // broken one still leaves the count at 0. The literal "\xc3" "A" is split because A is a hex
  // digit and would otherwise join the escape.
  const Case cases[] = {
      {"overlong dot C0 AE", "a\xc0\xae", 2},
      {"overlong C1 BF", "\xc1\xbf", 0},
      {"overlong three-byte", "\xe0\x80\xaf", 0},
      {"overlong four-byte", "\xf0\x8f\xbf\xbf", 0},
      {"surrogate D800", "\xed\xa0\x80", 0},
      {"surrogate DFFF", "ab\xed\xbf\xbf", 4},
      {"above 10FFFF", "\xf4\x90\x80\x80", 0},
      {"F5 lead", "\xf5\x80\x80\x80", 0},
      {"five-byte form", "\xf8\x88\x80\x80\x80", 0},
      {"stray continuation", "x\x80", 2},
      {"truncated at the end", "\xe6\x97", 0},
      {"interrupted by ASCII", "\xc3" "A", 0},
      {"interrupted by a lead byte", "\xe6\x97\xe6\x97\xa5", 0},
  };
  for (const auto& c : cases) {
    // Starting at -1 shows that the count is really written on failure, as most cases expect 0.
    int n = -1;
    EXPECT_EQ(Utf8ToUtf16Le(nullptr, &n, U(c.bytes), static_cast<int>(c.bytes.size())), 0) << c.name;
    EXPECT_EQ(n, c.producedBeforeFailure) << c.name;
    ByteString s;
    s.Resize(static_cast<int>(c.bytes.size()), c.bytes.data());
    EXPECT_EQ(s.IsValidUtf8(), 0) << c.name;
  }
}

TEST(Utf, Utf16RefusesBrokenSurrogates) {
  // In order: a high surrogate at the end, a high one followed by a letter, a low one alone, two
  // high ones, and an odd number of bytes that cannot form whole units.
  for (const std::string& bad : {Utf16({0x41, 0xd800}), Utf16({0xd800, 0x41}), Utf16({0xdc00}), Utf16({0xdbff, 0xdbff}),
                                 std::string("A\0B", 3)}) {
    std::string out;
    EXPECT_FALSE(ToUtf8(bad, &out));
  }
}

TEST(Utf, InPlaceConversions) {
  ByteString s;
  const std::string wide = Utf16({0x48, 0xe9, 0x65e5});
  s.Resize(static_cast<int>(wide.size()), wide.data());
  ASSERT_EQ(s.Utf16LeToUtf8InPlace(), 0);
  EXPECT_EQ(Str(s), "H\xc3\xa9\xe6\x97\xa5");

  ByteString broken;
  const std::string lone = Utf16({0x41, 0xd800});
  broken.Resize(static_cast<int>(lone.size()), lone.data());
  // A refused conversion must leave the original bytes in place, so a caller can still use or
  // report them.
  EXPECT_EQ(broken.Utf16LeToUtf8InPlace(), kInvalidEncoding);
  EXPECT_EQ(Str(broken), lone);

  // Pairs are swapped first when the length is even, then widened.
  ByteString swapped("bacd");
  ASSERT_EQ(swapped.WidenSwappedPairs(), 0);
  EXPECT_EQ(Str(swapped), Utf16({'a', 'b', 'd', 'c'}));
  // With three bytes there is no swap at all, not even of the first pair; each byte is only
  // widened.
  ByteString oddLength("abc");
  ASSERT_EQ(oddLength.WidenSwappedPairs(), 0);
  EXPECT_EQ(Str(oddLength), Utf16({'a', 'b', 'c'}));
  ByteString invalid("\xc0\xae");
  // The length is even, so this input qualifies for the swap. The next check makes sure that a
  // failure does not leave the bytes as AE C0.
  EXPECT_EQ(invalid.WidenSwappedPairs(), kInvalidEncoding);
  EXPECT_EQ(Str(invalid), "\xc0\xae");

  // The string now holds the six bytes 48 C3 A9 E6 97 A5, which also read as the valid units C348
  // E6A9 A597. The refusal therefore comes from the allocation and not from the encoding, and the
  // text must survive it.
  memory_test_seam::FailAfter(0);
  EXPECT_EQ(s.Utf16LeToUtf8InPlace(), kOutOfMemory);
  memory_test_seam::Reset();
  EXPECT_EQ(Str(s), "H\xc3\xa9\xe6\x97\xa5");
}

struct Freed {
  std::vector<std::vector<unsigned char>> blocks;
};
// Copies the block's contents while they can still be read, since the memory is gone once the
// release completes. The context is the Freed object handed to SetFreeObserver.
void RecordFree(const void* block, std::size_t size, void* context) {
  const auto* p = static_cast<const unsigned char*>(block);
  static_cast<Freed*>(context)->blocks.emplace_back(p, p + size);
}

TEST(Utf, WipingStringWipesItsWorkBlock) {
  Freed freed;
  memory_test_seam::SetFreeObserver(RecordFree, &freed);
  {
    // The inner scope makes the destructor run while the observer is still installed, so the
    // string's final block is recorded along with those released during the conversion.
    WipingStringBuffer secret;
    const std::string wide = Utf16({'s', 'e', 'c', 'r', 'e', 't'});
    secret.Resize(static_cast<int>(wide.size()), wide.data());
    ASSERT_EQ(secret.Utf16LeToUtf8InPlace(), 0);
    EXPECT_EQ(Str(secret), "secret");
  }
  // Removes the observer before the records are read and before the object it points to goes out
  // of scope.
  memory_test_seam::Reset();
  // Without a recorded block the loop below would pass without checking a byte.
  ASSERT_FALSE(freed.blocks.empty());
  for (const auto& block : freed.blocks) {
    for (unsigned char b : block) EXPECT_EQ(b, 0);
  }
}

TEST(Utf, ConvertToUtf8FromCodePages) {
  struct Case {
    int codePage;
    std::string in;
    std::string out;
  };
  // The output can be longer than the input: in code page 1252 the byte 80 becomes E2 82 AC, so
  // three bytes grow to five.
  const Case cases[] = {
      {28591, "caf\xe9", "caf\xc3\xa9"},
      {1252, "\x80 5", "\xe2\x82\xac 5"},
      {0, "plain", "plain"},
      {0, "caf\xe9", "caf\xe9"},        // not ASCII: unchanged
      {65001, "\xc3\xa9", "\xc3\xa9"},
      {65001, "\xc0\xae", "\xc0\xae"},  // cannot be read: unchanged
      {12345, "caf\xe9", "caf\xe9"},    // unknown code page: unchanged
  };
  for (const auto& c : cases) {
    ByteString s;
    s.Resize(static_cast<int>(c.in.size()), c.in.data());
    // The result is 0 even where the text stays as it was, so a caller cannot learn from it
    // whether a conversion took place.
    EXPECT_EQ(s.ConvertToUtf8(c.codePage), 0);
    EXPECT_EQ(Str(s), c.out) << c.codePage;
  }
}

// RFC 3492 section 7.1, samples A to S: code points and their Punycode.
struct PunycodeSample {
  const char* name;
  // Hexadecimal values separated by spaces, each at most FFFF because UnitsOf writes exactly two
  // bytes for each.
  const char* codePoints;
  // The bare Punycode, without the "xn--" that host names carry.
  const char* encoded;
};
const PunycodeSample kRfc3492[] = {
    {"A Arabic", "0644 064A 0647 0645 0627 0628 062A 0643 0644 0645 0648 0634 0639 0631 0628 064A 061F",
     "egbpdaj6bu4bxfgehfvwxn"},
    {"B Chinese simplified", "4ED6 4EEC 4E3A 4EC0 4E48 4E0D 8BF4 4E2D 6587", "ihqwcrb4cv8a8dqg056pqjye"},
    {"C Chinese traditional", "4ED6 5011 7232 4EC0 9EBD 4E0D 8AAA 4E2D 6587", "ihqwctvzc91f659drss3x8bo0yb"},
    {"D Czech",
     "0050 0072 006F 010D 0070 0072 006F 0073 0074 011B 006E 0065 006D 006C 0075 0076 00ED 010D 0065 0073 006B 0079",
     "Proprostnemluvesky-uyb24dma41a"},
    {"E Hebrew",
     "05DC 05DE 05D4 05D4 05DD 05E4 05E9 05D5 05D8 05DC 05D0 05DE 05D3 05D1 05E8 05D9 05DD 05E2 05D1 05E8 05D9 05EA",
     "4dbcagdahymbxekheh6e0a7fei0b"},
    {"F Hindi",
     "092F 0939 0932 094B 0917 0939 093F 0928 094D 0926 0940 0915 094D 092F 094B 0902 0928 0939 0940 0902 092C 094B "
     "0932 0938 0915 0924 0947 0939 0948 0902",
     "i1baa7eci9glrd9b2ae1bj0hfcgg6iyaf8o0a1dig0cd"},
    {"G Japanese", "306A 305C 307F 3093 306A 65E5 672C 8A9E 3092 8A71 3057 3066 304F 308C 306A 3044 306E 304B",
     "n8jok5ay5dzabd5bym9f0cm5685rrjetr6pdxa"},
    {"H Korean",
     "C138 ACC4 C758 BAA8 B4E0 C0AC B78C B4E4 C774 D55C AD6D C5B4 B97C C774 D574 D55C B2E4 BA74 C5BC B9C8 B098 C88B "
     "C744 AE4C",
     "989aomsvi5e83db1d2a355cv1e0vak1dwrv93d5xbh15a0dt30a5jpsd879ccm6fea98c"},
    {"I Russian",
     "043F 043E 0447 0435 043C 0443 0436 0435 043E 043D 0438 043D 0435 0433 043E 0432 043E 0440 044F 0442 043F 043E "
     "0440 0443 0441 0441 043A 0438",
     "b1abfaaepdrnnbgefbaDotcwatmq2g4l"},
    {"J Spanish",
     "0050 006F 0072 0071 0075 00E9 006E 006F 0070 0075 0065 0064 0065 006E 0073 0069 006D 0070 006C 0065 006D 0065 "
     "006E 0074 0065 0068 0061 0062 006C 0061 0072 0065 006E 0045 0073 0070 0061 00F1 006F 006C",
     "PorqunopuedensimplementehablarenEspaol-fmd56a"},
    {"K Vietnamese",
     "0054 1EA1 0069 0073 0061 006F 0068 1ECD 006B 0068 00F4 006E 0067 0074 0068 1EC3 0063 0068 1EC9 006E 00F3 0069 "
     "0074 0069 1EBF 006E 0067 0056 0069 1EC7 0074",
     "TisaohkhngthchnitingVit-kjcr8268qyxafd2f1b9g"},
    {"L 3nen B gumi", "0033 5E74 0042 7D44 91D1 516B 5148 751F", "3B-ww4c5e180e575a65lsy2b"},
    {"M with SUPER MONKEYS",
     "5B89 5BA4 5948 7F8E 6075 002D 0077 0069 0074 0068 002D 0053 0055 0050 0045 0052 002D 004D 004F 004E 004B 0045 "
     "0059 0053",
     "-with-SUPER-MONKEYS-pc58ag80a8qai00g7n9n"},
    {"N Hello Another Way",
     "0048 0065 006C 006C 006F 002D 0041 006E 006F 0074 0068 0065 0072 002D 0057 0061 0079 002D 305D 308C 305E 308C "
     "306E 5834 6240",
     "Hello-Another-Way--fc4qua05auwb3674vfr0b"},
    {"O hitotsu yane", "3072 3068 3064 5C4B 6839 306E 4E0B 0032", "2-u9tlzr9756bt3uc0v"},
    {"P Maji de Koi", "004D 0061 006A 0069 3067 004B 006F 0069 3059 308B 0035 79D2 524D", "MajiKoi5-783gue6qz075azm5e"},
    {"Q pafii de runba", "30D1 30D5 30A3 30FC 0064 0065 30EB 30F3 30D0", "de-jg4avhby1noc0d"},
    {"R sono supiido de", "305D 306E 30B9 30D4 30FC 30C9 3067", "d9juau41awczczp"},
    {"S arrows and dollars", "002D 003E 0020 0024 0031 002E 0030 0030 0020 003C 002D", "-> $1.00 <--"},
};

// Turns a sample's list into UTF-16LE bytes. Reading stops at the end of the list, and an empty
// list gives an empty string.
std::string UnitsOf(const char* codePoints) {
  std::istringstream in(codePoints);
  std::string out;
  std::string hex;
  while (in >> hex) {
    const unsigned v = static_cast<unsigned>(std::stoul(hex, nullptr, 16));
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
  }
  return out;
}

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return s;
}

TEST(Punycode, Rfc3492SamplesBothWays) {
  for (const auto& sample : kRfc3492) {
    const std::string units = UnitsOf(sample.codePoints);
    int measured = 0;
    ASSERT_EQ(PunycodeEncode(nullptr, &measured, U(units), static_cast<int>(units.size())), 0) << sample.name;
    std::string encoded(static_cast<std::size_t>(measured), '?');
    // The count is read as the room available and overwritten with the full encoded length.
    int written = measured;
    ASSERT_EQ(PunycodeEncode(reinterpret_cast<unsigned char*>(encoded.data()), &written, U(units),
                             static_cast<int>(units.size())),
              0);
    EXPECT_EQ(written, measured);
    // The encoder writes lower-case digits; sample I carries an upper-case
    // digit as a case annotation, which decoding accepts.
    EXPECT_EQ(Lower(encoded), Lower(sample.encoded)) << sample.name;
    // The exact comparison shows that upper-case ASCII letters such as those in "MajiKoi5" are
    // copied unchanged, which the lowered comparison above would hide.
    if (std::strcmp(sample.name, "I Russian") != 0) {
      EXPECT_EQ(encoded, sample.encoded) << sample.name;
    }

    int bytes = 0;
    ASSERT_EQ(PunycodeDecode(nullptr, &bytes, sample.encoded), 0) << sample.name;
    // The decoder counts bytes, two for each unit, and not characters.
    EXPECT_EQ(bytes, static_cast<int>(units.size())) << sample.name;
    std::string decoded(static_cast<std::size_t>(bytes), '?');
    int room = bytes;
    ASSERT_EQ(PunycodeDecode(reinterpret_cast<unsigned char*>(decoded.data()), &room, sample.encoded), 0);
    EXPECT_EQ(decoded, units) << sample.name;

    // Decoding the encoder's own output gives the units back.
    int again = 0;
    ASSERT_EQ(PunycodeDecode(nullptr, &again, encoded.c_str()), 0);
    std::string redecoded(static_cast<std::size_t>(again), '?');
    PunycodeDecode(reinterpret_cast<unsigned char*>(redecoded.data()), &again, encoded.c_str());
    EXPECT_EQ(redecoded, units) << sample.name;
  }
}

TEST(Punycode, ShortOutputGetsThePrefix) {
  const std::string units = UnitsOf(kRfc3492[1].codePoints);
  unsigned char small[6] = {};
  // Too little room is no error: the call returns 0, writes the first 5 characters and reports the
  // 24 that the whole text needs.
  int room = 5;
  ASSERT_EQ(PunycodeEncode(small, &room, U(units), static_cast<int>(units.size())), 0);
  EXPECT_EQ(room, static_cast<int>(std::strlen(kRfc3492[1].encoded)));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(small), 5), "ihqwc");
  EXPECT_EQ(small[5], 0);

  unsigned char prefix[8];
  // A filler that is not zero makes a write past the allowed six bytes visible at prefix[6].
  std::memset(prefix, 0xEE, sizeof prefix);
  // Six bytes hold three units. Punycode inserts code points in order of value and not of
  // position, so the decoder must place later insertions correctly before this prefix is final:
  // 4ED6 4EEC 4E3A.
  int bytes = 6;
  ASSERT_EQ(PunycodeDecode(prefix, &bytes, kRfc3492[1].encoded), 0);
  EXPECT_EQ(bytes, static_cast<int>(units.size()));
  EXPECT_EQ(std::memcmp(prefix, units.data(), 6), 0);
  EXPECT_EQ(prefix[6], 0xEE);
}

TEST(Punycode, AstralCodePointsAndErrors) {
  // U+1F600 is one code point: encoded as such, decoded back to a pair.
  const std::string pair = Utf16({0xd83d, 0xde00});
  int n = 0;
  ASSERT_EQ(PunycodeEncode(nullptr, &n, U(pair), 4), 0);
  std::string encoded(static_cast<std::size_t>(n), '?');
  PunycodeEncode(reinterpret_cast<unsigned char*>(encoded.data()), &n, U(pair), 4);
  EXPECT_EQ(encoded, "e28h");
  int bytes = 0;
  ASSERT_EQ(PunycodeDecode(nullptr, &bytes, "e28h"), 0);
  // Stops the test here if the size is wrong, since the buffer below is fixed at four bytes.
  ASSERT_EQ(bytes, 4);
  std::string decoded(4, '?');
  PunycodeDecode(reinterpret_cast<unsigned char*>(decoded.data()), &bytes, "e28h");
  EXPECT_EQ(decoded, pair);

  // Starts away from 0 so that the empty text has to set the count itself.
  int len = 7;
  EXPECT_EQ(PunycodeDecode(nullptr, &len, ""), 0);
  EXPECT_EQ(len, 0);
  // The first has a character that is no digit. In the second, 9 stands for 35, above the largest
  // threshold of 26, so its number never ends. The third has a byte outside ASCII before the
  // delimiter.
  for (const char* bad : {"abc-d!e", "99999999999", "a\xc3\xa9-bc", "zzzzzzzzz"}) {
    int out = 0;
    EXPECT_EQ(PunycodeDecode(nullptr, &out, bad), -1) << bad;
  }
}

TEST(Idna, AsciiHostsStayAndOthersBecomeXn) {
  struct Case {
    const char* host;
    int rc;
    const char* ascii;
  };
  // ASCII labels keep their case, and a final dot is kept. "\xbc" "cher" is split because c is a
  // hex digit and would extend the escape.
  const Case cases[] = {
      {"Example.COM", 0, "Example.COM"},
      {"b\xc3\xbc" "cher.example", 0, "xn--bcher-kva.example"},
      {"www.\xe4\xbe\x8b\xe3\x81\x88.jp.", 0, "www.xn--r8jz45g.jp."},
      {"a\xe3\x80\x82" "b", 0, "a.b"},  // U+3002 separates labels
      {"", 0, ""},
      {"evil\xc0\xae" "com", kInvalidEncoding, ""},  // no overlong dot
      {"bad\xed\xa0\x80.com", kInvalidEncoding, ""},
  };
  for (const auto& c : cases) {
    // The text already present must survive. On failure nothing is appended, not even the readable
    // "evil" before the bad bytes.
    ByteString s("pre:");
    EXPECT_EQ(s.AppendIdnaAscii(c.host), c.rc) << c.host;
    EXPECT_EQ(Str(s), std::string("pre:") + c.ascii) << c.host;
  }
}

}  // namespace
}  // namespace velquor

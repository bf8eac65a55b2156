#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/strings/base64_blocks.h"
#include "foundation/strings/inline_string.h"
#include "foundation/core/memory.h"
#include "test_util.h"

namespace velquor {
namespace {

using test_util::Str;

// RFC 4648 section 10.
struct Base64Vector {
  const char* plain;
  const char* standard;
  const char* urlSafe;
};
const Base64Vector kRfc4648[] = {
    {"", "", ""},
    {"f", "Zg==", "Zg"},
    {"fo", "Zm8=", "Zm8"},
    {"foo", "Zm9v", "Zm9v"},
    {"foob", "Zm9vYg==", "Zm9vYg"},
    {"fooba", "Zm9vYmE=", "Zm9vYmE"},
    {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
};

TEST(Base64, EncodesRfc4648Vectors) {
  for (const auto& v : kRfc4648) {
    ByteString s;
    ASSERT_EQ(s.AppendBase64(v.plain, static_cast<int>(std::strlen(v.plain)), 0, 0, 0), 0);
    EXPECT_EQ(Str(s), v.standard) << v.plain;
    ByteString u;
    ASSERT_EQ(u.AppendBase64(v.plain, static_cast<int>(std::strlen(v.plain)), 0, 0, 1), 0);
    EXPECT_EQ(Str(u), v.urlSafe) << v.plain;
  }
}

TEST(Base64, DecodesRfc4648VectorsStrictAndLenient) {
  for (const auto& v : kRfc4648) {
    for (int strict = 0; strict <= 1; ++strict) {
      ByteString s(v.standard);
      ASSERT_EQ(s.DecodeBase64(0, strict, 0), 0) << v.standard;
      EXPECT_EQ(Str(s), v.plain);
    }
    // Unpadded URL-safe text decodes leniently; strict decoding wants padding.
    ByteString u(v.urlSafe);
    ASSERT_EQ(u.DecodeBase64(1, 0, 0), 0) << v.urlSafe;
    EXPECT_EQ(Str(u), v.plain);
  }
}

TEST(Base64, AlphabetsDifferInTheLastTwoCharacters) {
  const unsigned char bytes[] = {0xFB, 0xFF, 0xBF};
  ByteString s;
  s.AppendBase64(bytes, 3, 0, 0, 0);
  EXPECT_EQ(Str(s), "+/+/");
  ByteString u;
  u.AppendBase64(bytes, 3, 0, 0, 1);
  EXPECT_EQ(Str(u), "-_-_");
  ASSERT_EQ(u.DecodeBase64(1, 1, 0), 0);
  EXPECT_EQ(u.Length(), 3);
  EXPECT_EQ(std::memcmp(u.Data(), bytes, 3), 0);
  // In the URL-safe table '+' and '/' are not characters of the alphabet.
  ByteString wrong("+/+/");
  EXPECT_EQ(wrong.DecodeBase64(1, 1, 0), -1);
}

TEST(Base64, FourBytesGiveEightOrSixCharacters) {
  ByteString s;
  s.AppendBase64("\x01\x02\x03\x04", 4, 0, 0, 0);
  EXPECT_EQ(Str(s), "AQIDBA==");
  ByteString u;
  u.AppendBase64("\x01\x02\x03\x04", 4, 0, 0, 1);
  EXPECT_EQ(Str(u), "AQIDBA");
}

TEST(Base64, LineBreaks) {
  const std::string data(60, 'a');
  ByteString s;
  s.AppendBase64(data.data(), 60, 1, 0, 0);
  const std::string text = Str(s);
  ASSERT_EQ(text.size(), 64u + 2 + 16);
  EXPECT_EQ(text.substr(64, 2), "\r\n");
  EXPECT_EQ(text.find('\r', 66), std::string::npos);

  // lineLength 8 means 6 input bytes per line; not a multiple of 4 falls back to 64.
  ByteString eight;
  eight.AppendBase64("abcdefghijkl", 12, 1, 8, 0);
  EXPECT_EQ(Str(eight), "YWJjZGVm\r\nZ2hpamts");
  ByteString odd;
  odd.AppendBase64(data.data(), 60, 1, 10, 0);
  EXPECT_EQ(Str(odd), text);
  // No break after an exact last line.
  ByteString exact;
  exact.AppendBase64(data.data(), 48, 1, 0, 0);
  EXPECT_EQ(exact.Length(), 64);
  // Spaces are skipped when asked, and strict decoding then still succeeds.
  ASSERT_EQ(s.DecodeBase64(0, 1, 1), 0);
  EXPECT_EQ(Str(s), data);
}

// Broken lines are the unbroken text cut every line length, for every input
// length around the group and line boundaries; they decode back.
TEST(Base64, LineBreaksAtEveryLength) {
  std::string data;
  for (int i = 0; i < 200; ++i) data += static_cast<char>(i * 37 + 11);
  for (int lineLength : {0, 4, 8, 76, 30}) {
    const std::size_t lineChars = (lineLength > 0 && lineLength % 4 == 0) ? lineLength : 64;
    for (int urlSafe = 0; urlSafe <= 1; ++urlSafe) {
      for (int len = 1; len <= 200; ++len) {
        ByteString flat;
        flat.AppendBase64(data.data(), len, 0, 0, urlSafe);
        std::string expected;
        const std::string text = Str(flat);
        for (std::size_t at = 0; at < text.size(); at += lineChars) {
          if (at != 0) expected += "\r\n";
          expected += text.substr(at, lineChars);
        }
        ByteString broken;
        broken.AppendBase64(data.data(), len, 1, lineLength, urlSafe);
        ASSERT_EQ(Str(broken), expected) << len << " " << lineLength;
        ASSERT_EQ(broken.DecodeBase64(urlSafe, urlSafe ? 0 : 1, 1), 0);
        ASSERT_EQ(Str(broken), data.substr(0, static_cast<std::size_t>(len)));
      }
    }
  }
}

// The group decoder (its vector path on processors that have it) takes
// every character of either alphabet at every place of a step and stops at
// the group of the first byte outside it, whichever byte and place.
TEST(Base64, GroupDecoderStopsAtEveryForeignByte) {
  for (int urlSafe = 0; urlSafe <= 1; ++urlSafe) {
    const char* alphabet = base64::Alphabet(urlSafe != 0);
    for (int place = 0; place < 64; ++place) {
      for (int byte = 0; byte < 256; ++byte) {
        uint8_t text[64];
        for (int i = 0; i < 64; ++i) text[i] = static_cast<uint8_t>(alphabet[(i * 5 + place + byte) % 64]);
        text[place] = static_cast<uint8_t>(byte);
        const char* found = byte != 0 ? std::strchr(alphabet, byte) : nullptr;
        const std::size_t groups = found != nullptr ? 16 : static_cast<std::size_t>(place / 4);
        uint8_t out[48] = {};
        ASSERT_EQ(base64::DecodeGroups(text, 64, out, urlSafe != 0), groups) << urlSafe << " " << place << " " << byte;
        for (std::size_t g = 0; g < groups; ++g) {
          uint32_t v = 0;
          for (int k = 0; k < 4; ++k) {
            v = v << 6 | static_cast<uint32_t>(std::strchr(alphabet, text[g * 4 + k]) - alphabet);
          }
          ASSERT_EQ(out[g * 3] << 16 | out[g * 3 + 1] << 8 | out[g * 3 + 2], static_cast<int>(v)) << g;
        }
      }
    }
  }
}

// A text that arrives in pieces decodes to what the whole text gives, for
// every cut: inside a group, between CR and LF, inside the padding, in long
// and short lines, lines of other lengths, LF alone and stray blanks.
TEST(Base64, PiecesDecodeAsTheWholeText) {
  std::string data;
  for (int i = 0; i < 3000; ++i) data += static_cast<char>(i * 131 + 7);
  std::vector<std::string> texts;
  for (int len : {1, 2, 3, 57, 3000}) {
    ByteString s;
    s.AppendBase64(data.data(), len, 1, 76, 0);
    texts.push_back(Str(s) + "\r\n");
  }
  texts.push_back("QUJD\nREVG\r\nR0g=\r\n");
  texts.push_back("QUJDRE\r\nVGR0hJ\r\nSks=\r\n");
  texts.push_back("QU JD\tRE\r\r\nVG\r\nR0hJ\r\n");
  ByteString longLines;
  longLines.AppendBase64(data.data(), 3000, 0, 0, 0);
  texts.push_back(Str(longLines).substr(0, 2400) + "\r\n" + Str(longLines).substr(2400));
  for (const std::string& text : texts) {
    ByteString whole;
    ASSERT_EQ(whole.Assign(text.c_str()), 0);
    ASSERT_EQ(whole.DecodeBase64(0, 0, 1), 0);
    for (std::size_t piece : {1u, 2u, 3u, 5u, 77u, 78u, 79u, 4096u, 5000u}) {
      base64::PieceState state;
      std::string out;
      for (std::size_t at = 0; at < text.size(); at += piece) {
        const std::size_t n = std::min(piece, text.size() - at);
        std::vector<uint8_t> block(n * 3 / 4 + 3);
        const std::size_t written =
            base64::DecodePiece(reinterpret_cast<const uint8_t*>(text.data() + at), n, block.data(), false, state);
        out.append(reinterpret_cast<const char*>(block.data()), written);
      }
      ASSERT_EQ(out, Str(whole)) << text.substr(0, 40) << " in pieces of " << piece;
    }
  }
}

TEST(Base64, StrictAndLenientDecoding) {
  struct Case {
    const char* text;
    int skipSpaces;
    int strictResult;     // 0 or -1
    const char* lenient;  // decoded by the lenient form
  };
  const Case cases[] = {
      {"Zm9vYm=", 0, -1, "foob"},   // six characters and one '=': needs two
      {"Zm9vYg=", 0, -1, "foob"},   // two leftovers, one '='
      {"Zm9vYmE", 0, -1, "fooba"},  // three leftovers, no '='
      {"Zm9vYmE==", 0, -1, "fooba"},
      {"Zm9vY", 0, -1, "foo"},      // a single leftover yields nothing at the end
      {"Zm9vY=", 0, -1, "foo`"},    // before '=' it yields its six bits
      {"Zm9v\r\nYmFy", 1, 0, "foobar"},
      {"Zm9v\r\nYmFy", 0, -1, "foobar"},  // not skipped: strict refuses, lenient ignores
      {"Zm9v*YmFy", 1, -1, "foobar"},
      {"Zm8=garbage", 0, -1, "fo"},
      {"Zm9v=", 0, -1, "foo"},      // padding after a complete group
      {"Zm8=\r\n", 1, 0, "fo"},   // a closing line break is a skipped space
      {"Zm8=\r\n", 0, -1, "fo"},
  };
  for (const auto& c : cases) {
    ByteString strict(c.text);
    EXPECT_EQ(strict.DecodeBase64(0, 1, c.skipSpaces), c.strictResult) << c.text;
    if (c.strictResult != 0) {
      EXPECT_EQ(Str(strict), c.text) << "refused text must stay as it was";
    }
    ByteString lenient(c.text);
    EXPECT_EQ(lenient.DecodeBase64(0, 0, c.skipSpaces), 0) << c.text;
    EXPECT_EQ(Str(lenient), c.lenient) << c.text;
  }
}

TEST(Base64, FailedStrictDecodeLeavesLongBufferIntact) {
  std::string text(400, 'Q');
  text += "!";
  ByteString s(text.c_str());
  EXPECT_EQ(s.DecodeBase64(0, 1, 0), -1);
  EXPECT_EQ(Str(s), text);
}

TEST(Hex, AppendAndDecode) {
  ByteString s;
  s.AppendHex("\x00\x7f\xab\xff", 4);
  EXPECT_EQ(Str(s), "007fabff");
  s.AppendHex("x", 0);
  EXPECT_EQ(s.Length(), 8);

  struct Case {
    const char* text;
    std::string bytes;
  };
  const Case cases[] = {
      {"00ff7A", std::string("\x00\xff\x7a", 3)},
      {"zz41", std::string("\xff\x41", 2)},  // not two hex digits: 0xFF
      {"abc", std::string("\xab\xff", 2)},   // a lone last digit: 0xFF
      {"", ""},
  };
  for (const auto& c : cases) {
    ByteString d;
    ASSERT_EQ(d.AppendHexDecoded(c.text), 0);
    EXPECT_EQ(Str(d), c.bytes) << c.text;
  }
}

TEST(Hex, OddLengthNeverReadsPastTheInput) {
  // The byte after the given length is a hex digit; it must not be used.
  const char text[] = "4142d";
  ByteString d;
  ASSERT_EQ(d.AppendHexDecoded(text, 3), 0);
  EXPECT_EQ(Str(d), std::string("\x41\xff", 2));
  // An exactly sized heap buffer: ASan catches any read past it.
  std::vector<char> exact = {'4', '1', '7'};
  ByteString e;
  ASSERT_EQ(e.AppendHexDecoded(exact.data(), static_cast<int>(exact.size())), 0);
  EXPECT_EQ(Str(e), std::string("\x41\xff", 2));
}

TEST(Hex, EncodeInPlace) {
  ByteString lower;
  lower.Resize(2, "\x0a\xff");
  ASSERT_EQ(lower.HexEncodeInPlace(1), 0);
  EXPECT_EQ(Str(lower), "0aff");
  ByteString upper;
  upper.Resize(2, "\x0a\xff");
  upper.HexEncodeInPlace(0);
  EXPECT_EQ(Str(upper), "0AFF");
  ByteString empty;
  empty.HexEncodeInPlace(1);
  EXPECT_EQ(empty.Length(), 0);
  const std::string big(80, '\x5c');
  ByteString grows(big.c_str());
  ASSERT_EQ(grows.HexEncodeInPlace(1), 0);
  std::string expected;
  for (int i = 0; i < 80; ++i) expected += "5c";
  EXPECT_EQ(Str(grows), expected);
}

TEST(PercentEncoding, EncodesUnderTheCallersTable) {
  unsigned char table[96] = {};
  for (int c = 'a'; c <= 'z'; ++c) table[c - 0x20] = 1;
  table['-' - 0x20] = 1;
  table['~' - 0x20] = 3;  // only bit 0 counts
  table[' ' - 0x20] = 2;
  ByteString s;
  ASSERT_EQ(s.AppendPercentEncoded("ab-~ Z/\x01\xe9\x7f", table), 0);
  EXPECT_EQ(Str(s), "ab-~%20%5A%2F%01%E9%7F");
}

TEST(PercentEncoding, Decodes) {
  struct Case {
    const char* text;
    int allowHigh;
    std::string decoded;
  };
  const Case cases[] = {
      {"a+b%20c%2fd", 0, "a b c/d"},
      {"%41%7e", 0, "A~"},
      {"x%C3%A9y", 0, "xy"},                 // high bytes refused
      {"x%C3%A9y", 1, "x\xc3\xa9y"},         // ... unless allowed
      {"x%FFy", 1, "xy"},                    // 0xFF is never produced
      {"a%zzb", 0, "ab"},                    // a bad escape is dropped whole
      {"a%4", 0, "a"},
      {"a%", 0, "a"},
      {"a%00b", 0, "a"},                     // the result ends at the first NUL
  };
  for (const auto& c : cases) {
    ByteString s(c.text);
    ASSERT_EQ(s.PercentDecode(c.allowHigh), 0);
    EXPECT_EQ(Str(s), c.decoded) << c.text;
  }
}

TEST(QuotedPrintable, Decodes) {
  struct Case {
    const char* text;
    std::string decoded;
  };
  const Case cases[] = {
      {"caf=C3=a9", "caf\xc3\xa9"},
      {"a=3Db", "a=b"},
      {"a=zzb", "a=zzb"},        // not an escape: kept
      {"soft=\r\nbreak", "soft=\r\nbreak"},
      {"end=", "end"},           // a final '=' is dropped
      {"x=4", "x=4"},
      {"=00", std::string("\0", 1)},
  };
  for (const auto& c : cases) {
    ByteString s(c.text);
    ASSERT_EQ(s.DecodeQuotedPrintable(), 0);
    EXPECT_EQ(Str(s), c.decoded) << c.text;
  }
}

TEST(TextEscapes, XmlBackslashAndQuotes) {
  ByteString x;
  x.AppendXmlEscaped("<>&'\"");
  EXPECT_EQ(Str(x), "&lt;&gt;&amp;&apos;&quot;");
  ByteString y;
  y.AppendXmlEscaped("a\tb\r\n\x01\xc3\xa9z");
  EXPECT_EQ(Str(y), "a\tb&#13;\n&#1;&#195;&#169;z");

  ByteString plain;
  plain.AppendBackslashQuoted("tab\there");
  EXPECT_EQ(Str(plain), "tab\there");  // no backslash or quote: unchanged
  ByteString quoted;
  quoted.AppendBackslashQuoted("a\\b\"c\td\ve");
  EXPECT_EQ(Str(quoted), "a\\\\b\\\"c\\\td\\\ve");

  ShortString q;
  q.AppendQuoted("x y");
  EXPECT_EQ(std::string(q.Data()), "\"x y\"");
  q.AppendQuoted(nullptr);
  EXPECT_EQ(q.Length(), 5);
}

TEST(HexDump, LayoutOfFullAndShortLines) {
  std::string data;
  for (int i = 0; i < 20; ++i) data += static_cast<char>(i == 1 ? 'A' : 0x7e + i);
  ByteString s;
  ASSERT_EQ(s.AppendHexDump(data.data(), 20, "> "), 0);
  const std::string text = Str(s);
  const std::size_t crlf = text.find("\r\n");
  ASSERT_NE(crlf, std::string::npos);
  const std::string first = text.substr(0, crlf);
  const std::string second = text.substr(crlf + 2);
  ASSERT_EQ(first.size(), 2u + 10 + 67);
  ASSERT_EQ(second.size(), first.size());
  EXPECT_EQ(first.substr(0, 12), "> 00000000  ");
  EXPECT_EQ(first.substr(12, 9), "7E 41 80 ");
  EXPECT_EQ(first.substr(12 + 51, 3), "~A.");
  EXPECT_EQ(second.substr(0, 12), "> 00000010  ");
  EXPECT_EQ(second.substr(12, 12), "8E 8F 90 91 ");
  EXPECT_EQ(second.substr(24, 39), std::string(39, ' '));
  EXPECT_EQ(second.substr(12 + 51), "...." + std::string(12, ' '));
  EXPECT_EQ(text.find("\r\n", crlf + 2), std::string::npos);

  ByteString c;
  c.AppendHexDump("hi", -1, nullptr);
  EXPECT_EQ(Str(c).substr(0, 16), "00000000  68 69 ");
}

TEST(ReplaceAll, ReplacesNonOverlappingOccurrences) {
  struct Case {
    const char* text;
    const char* find;
    const char* repl;
    const char* result;
  };
  const Case cases[] = {
      {"a-b-c", "-", "--", "a--b--c"},
      {"aaaa", "aa", "b", "bb"},
      {"aaa", "aa", "", "a"},
      {"abc", "abcd", "x", "abc"},
      {"abc", "", "x", "abc"},
      {"xyx", "x", "long replacement", "long replacementylong replacement"},
  };
  for (const auto& c : cases) {
    ByteString s(c.text);
    ASSERT_EQ(s.ReplaceAll(c.find, c.repl), 0);
    EXPECT_EQ(Str(s), c.result) << c.text;
  }
  ByteString binary;
  binary.Resize(5, "a\0b\0c");
  ASSERT_EQ(binary.ReplaceAll("\0", 1, "+", 1), 0);
  EXPECT_EQ(Str(binary), "a+b+c");
  ByteString nullRepl("a.b");
  ASSERT_EQ(nullRepl.ReplaceAll(".", -1, nullptr, 3), 0);
  EXPECT_EQ(Str(nullRepl), "ab");
}

TEST(AppendDouble, Table) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {2.5, "2.5"},
      {3.0, "3"},
      {1.999999999, "2"},
      {-0.25, "-0.25"},
      {0.9999999996, "1"},
      {-0.9999999996, "-1"},
      {9007199254740992.0, "9007199254740992"},
      {0.0, "0"},
      {0.125, "0.125"},
      {123.456, "123.456"},
      {-7.00000001, "-7.00000001"},
      {0.1, "0.1"},
      {4503599627370495.5, "4503599627370495.5"},
      {9223372036854775808.0, "9223372036854775808"},
      {-9223372036854775808.0, "-9223372036854775808"},
      {5e-300, "0"},
  };
  for (const auto& c : cases) {
    ByteString s;
    ASSERT_EQ(s.AppendDouble(c.value), 0) << c.text;
    EXPECT_EQ(Str(s), c.text);
  }
  for (double bad : {9223372036854777856.0, -1e19, static_cast<double>(INFINITY), static_cast<double>(NAN)}) {
    ByteString s("x");
    EXPECT_EQ(s.AppendDouble(bad), kNumberOutOfRange);
    EXPECT_EQ(Str(s), "x");
  }
}

TEST(AppendNumbers, LongPrintsAllSixtyFourBits) {
  ByteString s;
  s.AppendInt(static_cast<long>(5000000000L));
  EXPECT_EQ(Str(s), "5000000000");
  s.Clear();
  s.AppendInt(static_cast<int32_t>(-5));
  s.AppendChar(' ');
  s.AppendUInt(4294967295u);
  s.AppendChar(' ');
  s.AppendHexInt(255);
  s.AppendChar(' ');
  s.AppendInt64(INT64_MIN);
  EXPECT_EQ(Str(s), "-5 4294967295 0xff -9223372036854775808");
  ByteString set("old");
  set.SetInt64(-42);
  EXPECT_EQ(Str(set), "-42");
}

TEST(Format, ShortAndLongTextAndSelfReference) {
  ByteString s;
  ASSERT_EQ(s.Format("%s-%d", "ab", 7), 0);
  EXPECT_EQ(Str(s), "ab-7");
  const std::string longText(3000, 'L');
  ASSERT_EQ(s.AppendFormat("[%s]", longText.c_str()), 0);
  EXPECT_EQ(Str(s), "ab-7[" + longText + "]");
  // The arguments may be the string's own contents.
  ASSERT_EQ(s.Format("%s%s", s.Data(), "!"), 0);
  EXPECT_EQ(Str(s), "ab-7[" + longText + "]!");
}

struct FreedBlocks {
  std::vector<std::vector<unsigned char>> blocks;
};
void RecordFree(const void* block, std::size_t size, void* context) {
  const auto* p = static_cast<const unsigned char*>(block);
  static_cast<FreedBlocks*>(context)->blocks.emplace_back(p, p + size);
}

// A wiping buffer zeroes the work blocks of its conversions as well as its own
// storage before they are freed.
TEST(Wiping, WorkBlocksOfAWipingBufferAreZeroedBeforeRelease) {
  const std::string secret(150, 's');
  const std::vector<std::pair<const char*, std::function<int(WipingStringBuffer&)>>> ops = {
      {"ReplaceAll", [](WipingStringBuffer& s) { return s.ReplaceAll("s", "t"); }},
      {"AppendFormat long", [&](WipingStringBuffer& s) { return s.AppendFormat("%s%1200s", s.Data(), "x"); }},
      {"Format", [](WipingStringBuffer& s) { return s.Format("%s!", s.Data()); }},
      {"ConvertToUtf8", [](WipingStringBuffer& s) { return s.ConvertToUtf8(28591); }},
      {"WidenSwappedPairs", [](WipingStringBuffer& s) { return s.WidenSwappedPairs(); }},
      {"AppendIdnaAscii", [](WipingStringBuffer& s) { return s.AppendIdnaAscii("s\xc3\xa9" "cret.example"); }},
  };
  for (const auto& [name, op] : ops) {
    FreedBlocks freed;
    memory_test_seam::SetFreeObserver(RecordFree, &freed);
    {
      WipingStringBuffer s(secret.c_str());
      EXPECT_EQ(op(s), 0) << name;
    }
    memory_test_seam::Reset();
    EXPECT_GE(freed.blocks.size(), 2u) << name;
    for (const auto& block : freed.blocks) {
      for (unsigned char b : block) ASSERT_EQ(b, 0) << name;
    }
  }
}

// Every appending or growing operation refuses cleanly when memory runs out.
TEST(AllocationFailure, OperationsLeaveTheStringUnchanged) {
  const std::string big(200, 'b');
  const unsigned char table[96] = {};
  const std::vector<std::pair<const char*, std::function<int(ByteString&)>>> ops = {
      {"AppendBytes", [&](ByteString& s) { return s.AppendBytes(big.data(), 200); }},
      {"AppendHex", [&](ByteString& s) { return s.AppendHex(big.data(), 60); }},
      {"AppendHexDecoded", [&](ByteString& s) { return s.AppendHexDecoded(big.c_str()); }},
      {"AppendBase64", [&](ByteString& s) { return s.AppendBase64(big.data(), 200, 1, 0, 0); }},
      {"AppendPercentEncoded", [&](ByteString& s) { return s.AppendPercentEncoded(big.c_str(), table); }},
      {"AppendXmlEscaped", [&](ByteString& s) { return s.AppendXmlEscaped(big.c_str()); }},
      {"AppendHexDump", [&](ByteString& s) { return s.AppendHexDump(big.data(), 20, nullptr); }},
      {"AppendFormat", [&](ByteString& s) { return s.AppendFormat("%s", big.c_str()); }},
      {"Format", [&](ByteString& s) { return s.Format("%s", big.c_str()); }},
      {"HexEncodeInPlace", [&](ByteString& s) { return s.HexEncodeInPlace(1); }},
      {"ReplaceAll", [&](ByteString& s) { return s.ReplaceAll("e", big.c_str()); }},
      {"SetLengthZeroFill", [&](ByteString& s) { return s.SetLengthZeroFill(500); }},
      {"AppendIdnaAscii", [&](ByteString& s) { return s.AppendIdnaAscii("b\xc3\xbc"); }},
  };
  for (const auto& [name, op] : ops) {
    ByteString s;
    s.Resize(98, std::string(98, 'e').c_str());
    memory_test_seam::FailAfter(0);
    const int rc = op(s);
    memory_test_seam::Reset();
    EXPECT_EQ(rc, kOutOfMemory) << name;
    EXPECT_EQ(Str(s), std::string(98, 'e')) << name;
    EXPECT_TRUE(s.IsInline()) << name;
  }
}

}  // namespace
}  // namespace velquor

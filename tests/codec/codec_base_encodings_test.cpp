// Base64, Base32 and hexadecimal between codec streams: the RFC 4648 vectors,
// the line and group rules of the decoders, blanks in strict and lenient
// Base64, and large random data with and without the AVX2 path against
// OpenSSL's encoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "codec_test_util.h"
#include "foundation/core/cpu_features.h"
#include "tool_oracle.h"

namespace velquor {
namespace {

using codec_test::RunCodec;

// Goes through unsigned char because toupper is undefined for a negative value other than EOF,
// which a byte above 0x7F would be where char is signed.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

// One row of the vector file. The alphabet column picks the codec pair in the test below, and its
// last branch takes any name that is not base64, base64url or base16.
struct Vector {
  std::string alphabet, input, encoding;
};

// Reads tab-separated rows and skips blank lines and lines starting with '#'. An empty column
// stays an empty string, so the vector for empty input is kept as a row. A file that can't be
// opened gives no rows rather than an error.
std::vector<Vector> LoadVectors() {
  std::ifstream f(std::string(VELQUOR_TEST_DATA) + "/codec/rfc4648_vectors.txt");
  std::vector<Vector> rows;
  std::string line;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::stringstream s(line);
    Vector v;
    std::getline(s, v.alphabet, '\t');
    std::getline(s, v.input, '\t');
    std::getline(s, v.encoding, '\t');
    rows.push_back(v);
  }
  return rows;
}

TEST(CodecRfc4648, EveryAlphabetEncodesAndDecodesTheVectors) {
  const auto rows = LoadVectors();
  // Without this count a missing or shortened file would let the loop pass with little or nothing
  // checked.
  ASSERT_EQ(35u, rows.size());
  for (const Vector& v : rows) {
    std::string enc, dec;
    const bool b64 = v.alphabet == "base64", url = v.alphabet == "base64url";
    const bool hex32 = v.alphabet == "base32hex";
    if (b64 || url) {
      ASSERT_EQ(0, RunCodec(v.input, &enc, [&](auto& s, auto& k) { return CodecFunctions::Base64Encode(s, k, 0, 1, 1, url); }));
      ASSERT_EQ(0, RunCodec(v.encoding, &dec, [&](auto& s, auto& k) { return CodecFunctions::Base64Decode(s, k, 1, url); }));
    } else if (v.alphabet == "base16") {
      ASSERT_EQ(0, RunCodec(v.input, &enc, [](auto& s, auto& k) { return CodecFunctions::HexEncode(s, k, 0); }));
      // HexEncode is called so that it writes lower-case digits, while the base16 vectors are
      // upper case, so the result is raised before the comparison.
      enc = Upper(enc);
      ASSERT_EQ(0, RunCodec(v.encoding, &dec, [](auto& s, auto& k) { return CodecFunctions::HexDecode(s, k); }));
    } else {
      ASSERT_EQ(0, RunCodec(v.input, &enc, [&](auto& s, auto& k) { return CodecFunctions::Base32Encode(s, k, 0, hex32); }));
      ASSERT_EQ(0, RunCodec(v.encoding, &dec, [&](auto& s, auto& k) { return CodecFunctions::Base32Decode(s, k, hex32); }));
    }
    EXPECT_EQ(v.encoding, enc) << v.alphabet << " of '" << v.input << "'";
    EXPECT_EQ(v.input, dec) << v.alphabet << " of '" << v.encoding << "'";
  }
}

// One decoder call and what it must give. The output is compared for failing cases too, so it
// states which bytes reach the sink before the error: "QUJD REVG" in strict mode fails but has
// already delivered "ABC".
struct DecodeCase {
  const char* input;
  int strict;
  int urlSafe;
  int result;
  std::string output;
};

TEST(CodecBase64, DecoderLineAndGroupRules) {
  // A lone "Q" carries 6 bits, less than a byte, so it succeeds with no output. In lenient "QU!D"
  // the bad character counts as 0xFF: with Q=16, U=20 and D=3 the second byte is 0x40 | 0x3F =
  // 0x7F and the third 0xC0 | 3 = 0xC3. "-_8" is 62, 63, 60, which gives FB FF, and strict mode
  // refuses the characters of the other alphabet.
  const DecodeCase cases[] = {
      {"QQ", 1, 0, 0, "A"},
      {"QQ==", 1, 0, 0, "A"},
      {"Q", 1, 0, 0, ""},
      {"QUJD\r\nREVG", 1, 0, 0, "ABCDEF"},
      {"  \tQUJD\n  REVG\n", 1, 0, 0, "ABCDEF"},
      {"QUJ!", 1, 0, 0, "AB"},
      {"QUJ!", 0, 0, 0, "AB"},
      {"QU!D", 1, 0, kCodecInvalidBase64, ""},
      {"QU!D", 0, 0, 0, std::string("\x41\x7F\xC3", 3)},
      {"-_8", 1, 1, 0, "\xFB\xFF"},
      {"+/8=", 1, 0, 0, "\xFB\xFF"},
      {"-_8", 1, 0, kCodecInvalidBase64, ""},
      {"+/8", 1, 1, kCodecInvalidBase64, ""},
      // A group carried over a line break joins the next line.
      {"QUJDR\nEVG", 1, 0, 0, "ABCDEF"},
      // Blanks inside a line: refused in strict mode, skipped in lenient.
      {"QUJD REVG", 1, 0, kCodecInvalidBase64, "ABC"},
      {"QUJD\tREVG", 1, 0, kCodecInvalidBase64, "ABC"},
      {"QUJD REVG", 0, 0, 0, "ABCDEF"},
      {"QU JD\tRE VG", 0, 0, 0, "ABCDEF"},
  };
  for (const DecodeCase& c : cases) {
    std::string out;
    EXPECT_EQ(c.result, RunCodec(c.input, &out, [&](auto& s, auto& k) {
                return CodecFunctions::Base64Decode(s, k, c.strict, c.urlSafe);
              })) << c.input << " strict " << c.strict;
    EXPECT_EQ(c.output, out) << c.input << " strict " << c.strict;
  }
}

TEST(CodecBase64, EncoderLinesOf72AndPadding) {
  std::string out;
  // 54 bytes are 18 groups of three, so 72 characters fill one line exactly and no line end
  // follows it.
  ASSERT_EQ(0, RunCodec(std::string(54, 'x'), &out, [](auto& s, auto& k) { return CodecFunctions::Base64Encode(s, k, 0, 1, 1, 0); }));
  EXPECT_EQ(72u, out.size());
  ASSERT_EQ(0, RunCodec(std::string(55, 'x'), &out, [](auto& s, auto& k) { return CodecFunctions::Base64Encode(s, k, 0, 1, 1, 0); }));
  // The string of 'e' only supplies the length 72. The 55th byte adds a line end of two characters
  // and a padded group of four, 78 in all. That byte, 0x78, splits into 30 and 0, hence "eA==".
  EXPECT_EQ(std::string(72, 'e').size() + 6, out.size());
  EXPECT_EQ("\r\neA==", out.substr(72));
  ASSERT_EQ(0, RunCodec(std::string(5000, 'x'), &out, [](auto& s, auto& k) { return CodecFunctions::Base64Encode(s, k, 0, 0, 1, 0); }));
  EXPECT_EQ(std::string::npos, out.find('\n'));
  // The URL-safe form leaves out the '=' that the standard alphabet would add to this two-byte
  // input.
  ASSERT_EQ(0, RunCodec("\xFB\xFF", &out, [](auto& s, auto& k) { return CodecFunctions::Base64Encode(s, k, 0, 1, 1, 1); }));
  EXPECT_EQ("-_8", out);
}

// Random data of awkward lengths: the AVX2 groups and the portable ones write
// what OpenSSL's encoder writes, and decode back.
TEST(CodecBase64, LargeDataMatchesOpenSslOnEveryPath) {
  ASSERT_TRUE(testing_oracle::HaveTool("openssl"));
  std::string data;
  uint32_t x = 7;
  // 100003 is 3 * 33334 + 1, so the data ends in a partial group and the padding is covered too.
  // The fixed seed and the wrapping 32-bit arithmetic give the same bytes on every run.
  for (int i = 0; i < 100003; ++i) {
    x = x * 1103515245 + 12345;
    data.push_back(static_cast<char>(x >> 23));
  }
  std::string expected;
  // The -A option makes openssl write one unbroken line, which is why the encoder is compared with
  // its line breaks turned off.
  ASSERT_TRUE(testing_oracle::RunWithFile("openssl base64 -A -in", data, &expected));
  for (uint32_t mask : {~0u, 0u}) {
    // Lives for one pass of the loop, so encoder and decoder both run under the same mask.
    ScopedCpuFeatures features(mask);
    std::string enc, dec;
    ASSERT_EQ(0, RunCodec(data, &enc, [](auto& s, auto& k) { return CodecFunctions::Base64Encode(s, k, 0, 0, 1, 0); }));
    // A plain comparison keeps a failure from printing more than 130000 characters.
    EXPECT_TRUE(expected == enc) << "mask " << mask;
    ASSERT_EQ(0, RunCodec(enc, &dec, [](auto& s, auto& k) { return CodecFunctions::Base64Decode(s, k, 1, 0); }));
    EXPECT_TRUE(data == dec) << "mask " << mask;
    // With line breaks, through a text-mode source.
    ASSERT_EQ(0, RunCodec(data, &enc, [](auto& s, auto& k) { return CodecFunctions::Base64Encode(s, k, 0, 1, 1, 0); }));
    ASSERT_EQ(0, RunCodec(enc, &dec, [](auto& s, auto& k) { return CodecFunctions::Base64Decode(s, k, 1, 0); }, true));
    EXPECT_TRUE(data == dec) << "mask " << mask;
  }
}

// Each case is checked against the table and, where it has no blanks, against Python as well. The
// output "!" marks a text that must be refused; no accepted case decodes to it.
TEST(CodecBase32, DecoderRules) {
  struct Case {
    const char* input;
    int hex;
    std::string output;
  };
  // Text that is not Base32 (other characters, lower case, characters after
  // the padding, a length no Base32 text has) is refused, as Python's
  // b32decode refuses it; blanks, line ends and missing padding are allowed.
  const Case cases[] = {
      {"MZXW6YTBOI======\r\n", 0, "foobar"},
      {"CPNMUOJ1E8======", 1, "foobar"},
      {"MZXW6\nYTBOI", 0, "foobar"},
      {"MZXW6 YTB OI", 0, "foobar"},
      {"11111111", 1, std::string("\x08\x42\x10\x84\x21", 5)},
      {"mzxwytboi", 0, "!"},
      {"1111", 0, "!"},
      {"MZXW6YTBOI!", 0, "!"},
      {"MY======MZXQ====", 0, "!"},
      {"MZX", 0, "!"},
  };
  // Builds one Python program that holds the cases as a list of text and alphabet pairs, so a
  // single interpreter run answers them all, one line per case.
  std::string script = "import base64, sys\nfor t, h in [";
  for (const Case& c : cases) {
    std::string out;
    const int rc = RunCodec(c.input, &out, [&](auto& s, auto& k) { return CodecFunctions::Base32Decode(s, k, c.hex); });
    if (c.output == "!") {
      EXPECT_EQ(kCodecInvalidBase32, rc) << c.input;
    } else {
      EXPECT_EQ(0, rc) << c.input;
      EXPECT_EQ(c.output, out) << c.input;
    }
    // Python wants the padding; the cases without blanks are asked with it.
    std::string padded = c.input;
    if (padded.find_first_of(" \r\n") != std::string::npos) continue;
    while (padded.size() % 8 != 0) padded += '=';
    // The text goes between single quotes unescaped, so a case added to the table must not contain
    // a quote or a backslash.
    script += "('" + padded + "'," + (c.hex ? "1" : "0") + "),";
  }
  script += "]:\n    try:\n        d = (base64.b32hexdecode if h else base64.b32decode)(t)\n        print(d.hex())\n"
            "    except Exception:\n        print('!')\n";
  std::string python;
  ASSERT_TRUE(testing_oracle::RunPython(script, "", &python));
  std::string ours;
  for (const Case& c : cases) {
    // Must skip the same cases as the loop that built the script, or the two lists of answers
    // would no longer line up.
    if (std::string(c.input).find_first_of(" \r\n") != std::string::npos) continue;
    ours += (c.output == "!" ? "!" : test_util::SpacedHex(c.output.data(), static_cast<int>(c.output.size()))) + "\n";
  }
  // Python's hex() writes lower-case digits without spaces, so our text is brought to that form.
  // The line ends stay, since they separate the cases.
  for (char& ch : ours) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
  ours.erase(std::remove(ours.begin(), ours.end(), ' '), ours.end());
  EXPECT_EQ(python, ours);
  // Lines of 75 characters join across their breaks.
  std::string data(300, '\0');
  // 7 is odd, so the first 256 positions already take every byte value once.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  std::string enc, dec;
  ASSERT_EQ(0, RunCodec(data, &enc, [](auto& s, auto& k) { return CodecFunctions::Base32Encode(s, k, 0, 0); }));
  std::string lines;
  // 75 is not a multiple of 8: the first line ends three characters into a group, which the
  // decoder has to carry over the break.
  for (size_t i = 0; i < enc.size(); i += 75) lines += enc.substr(i, 75) + "\r\n";
  ASSERT_EQ(0, RunCodec(lines, &dec, [](auto& s, auto& k) { return CodecFunctions::Base32Decode(s, k, 0); }, true));
  EXPECT_EQ(data, dec);
}

TEST(CodecHex, DigitsPairAcrossSeparatorsAndLines) {
  struct Case {
    const char* input;
    int result;
    std::string output;
  };
  // In "41424\r\n34445" the 4 that ends the first line pairs with the 3 that starts the next,
  // giving 0x43, 'C'. With "414" the complete pair is written as "A" before the leftover digit is
  // reported.
  const Case cases[] = {
      {"414243", 0, "ABC"},
      {"41 42 43", 0, "ABC"},
      {"414243\n4445\n", 0, "ABCDE"},
      {"41424\r\n34445\r\n", 0, "ABCDE"},
      {"414", kCodecOddHexDigits, "A"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(c.result, RunCodec(c.input, &out, [](auto& s, auto& k) { return CodecFunctions::HexDecode(s, k); }, true));
    EXPECT_EQ(c.output, out) << c.input;
  }
  std::string out;
  ASSERT_EQ(0, RunCodec("ABC\xFF", &out, [](auto& s, auto& k) { return CodecFunctions::HexEncode(s, k, 0); }));
  EXPECT_EQ("414243ff", out);
}

TEST(CodecErrorText, CodesOneToThirtyHaveTheirTexts) {
  EXPECT_STREQ("Short uuencoded file", CodecFunctions::ErrorText(1));
  EXPECT_STREQ("File exists and Overwrite is set to FALSE.", CodecFunctions::ErrorText(8));
  EXPECT_STREQ("There's not enough space in output string", CodecFunctions::ErrorText(9));
  EXPECT_STREQ("CRC check failed when YDecoding (Corrupt data).", CodecFunctions::ErrorText(24));
  EXPECT_STREQ("Invalid character in base64 data.", CodecFunctions::ErrorText(26));
  EXPECT_STREQ("Invalid base32 data.", CodecFunctions::ErrorText(27));
  EXPECT_STREQ("Odd number of hexadecimal digits.", CodecFunctions::ErrorText(28));
  // Codes without a text give an empty string and not null, which EXPECT_STREQ would tell apart.
  // Code 20 is such a gap inside the range, so the loop below leaves it out.
  for (int code : {0, 20, 31, -1}) EXPECT_STREQ("", CodecFunctions::ErrorText(code)) << code;
  for (int code = 1; code <= 30; ++code) {
    if (code != 20) {
      EXPECT_STRNE("", CodecFunctions::ErrorText(code)) << code;
    }
  }
}

}  // namespace
}  // namespace velquor

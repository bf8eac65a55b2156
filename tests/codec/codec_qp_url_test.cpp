// Quoted-printable against Python's quopri and the decoder's escape rules;
// URL percent-encoding cases, decoding against Python's unquote_plus.
#include <gtest/gtest.h>

#include <string>

#include "codec_test_util.h"
#include "tool_oracle.h"

namespace velquor {
namespace {

using codec_test::RunCodec;

// The source is in binary mode, so CR LF and a lone LF reach the encoder unchanged. The output is
// filled even when the codec fails.
int QpEncode(const std::string& in, std::string* out) {
  return RunCodec(in, out, [](auto& s, auto& k) { return CodecFunctions::QuotedPrintableEncode(s, k, 0); });
}

TEST(CodecQuotedPrintable, EncoderCases) {
  struct Case {
    std::string input, output;
  };
  // The last two rows fix the line limit of 76 characters, soft-break mark included. 80 letters
  // split as 75 plus "=", then 5. After 74 letters a three-character escape would end at 77, so
  // the break goes before it and the escape stays whole.
  const Case cases[] = {
      {"a=b", "a=3Db"},
      {"\xC3\xA9", "=C3=A9"},
      {"a \r\nb", "a=20\r\nb"},
      {"a\tb", "a\tb"},
      {"end ", "end=20"},
      {"x\ny", "x=0Ay"},
      {std::string(80, 'a'), std::string(75, 'a') + "=\r\n" + std::string(5, 'a')},
      {std::string(74, 'a') + "\x01", std::string(74, 'a') + "=\r\n=01"},
  };
  for (const Case& c : cases) {
    std::string out;
    ASSERT_EQ(0, QpEncode(c.input, &out));
    EXPECT_EQ(c.output, out) << c.input;
  }
}

TEST(CodecQuotedPrintable, DecoderCases) {
  struct Case {
    const char* input;
    int lenient;
    int result;
    std::string output;
  };
  // The flag decides what a bad escape does: "=4G" fails with 0 and passes as text with 1. In the
  // "==" rows the first "=" opens an escape, the second ends the line, and the digits 41 on the
  // next line complete it as "A". With zz there the result is -1 even with the flag set, and "ab"
  // has already reached the sink.
  const Case cases[] = {
      {"=4G", 0, -1, ""},
      {"=4G", 1, 0, "=4G"},
      {"abc=\r\ndef", 0, 0, "abcdef"},
      {"=41=42", 0, 0, "AB"},
      {"=c3=a9", 0, 0, "\xC3\xA9"},
      {"line1\r\nline2\r\n", 0, 0, "line1\r\nline2\r\n"},
      {"ab==\r\n41cd", 0, 0, "abAcd\r\n"},
      {"ab==\r\nzz", 1, -1, "ab"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(c.result, RunCodec(c.input, &out, [&](auto& s, auto& k) {
                return CodecFunctions::QuotedPrintableDecode(s, k, c.lenient);
              }, true)) << c.input;
    EXPECT_EQ(c.output, out) << c.input;
  }
  // A source in binary mode gives the same lines: the CR before LF is part
  // of the line end.
  std::string out;
  ASSERT_EQ(0, RunCodec("abc=\r\ndef\r\n", &out, [](auto& s, auto& k) { return CodecFunctions::QuotedPrintableDecode(s, k, 0); }));
  EXPECT_EQ("abcdef\r\n", out);
}

// Python's quopri decodes what we encode, and we decode what it encodes.
TEST(CodecQuotedPrintable, RoundTripsThroughPythonQuopri) {
  std::string data;
  uint32_t x = 99;
  // Line lengths run from 0 to 189, so many lines need soft breaks, and each fifth line ends in a
  // space that must survive.
  for (int line = 0; line < 60; ++line) {
    const int len = line * 7 % 190;
    for (int i = 0; i < len; ++i) {
      x = x * 1103515245 + 12345;
      const int r = static_cast<int>(x >> 24);
      // The raw bytes start at 200 and no branch gives CR or LF, so the only line ends are the
      // ones appended below.
      data.push_back(r < 40 ? ' ' : r < 50 ? '\t' : r < 60 ? '=' : r < 200 ? static_cast<char>('a' + r % 26) : static_cast<char>(r));
    }
    data += line % 5 == 0 ? " \r\n" : "\r\n";
  }
  std::string ours;
  ASSERT_EQ(0, QpEncode(data, &ours));
  size_t start = 0;
  for (size_t end; (end = ours.find("\r\n", start)) != std::string::npos; start = end + 2)
    EXPECT_LE(end - start, 76u) << ours.substr(start, end - start);
  std::string decoded;
  ASSERT_TRUE(testing_oracle::RunPython(
      "import quopri,sys\nsys.stdout.buffer.write(quopri.decodestring(open(sys.argv[1],'rb').read()))\n", ours,
      &decoded));
  EXPECT_EQ(data, decoded);

  std::string theirs, back;
  ASSERT_TRUE(testing_oracle::RunPython(
      "import quopri,sys\nsys.stdout.buffer.write(quopri.encodestring(open(sys.argv[1],'rb').read()).replace(b'\\n', "
      "b'\\r\\n'))\n",
      data, &theirs));
  ASSERT_EQ(0, RunCodec(theirs, &back, [](auto& s, auto& k) { return CodecFunctions::QuotedPrintableDecode(s, k, 0); }, true));
  EXPECT_EQ(data, back);
}

TEST(CodecUrl, EncodeAndDecodeCases) {
  struct Case {
    std::string input;
    const char* extra;
    std::string output;
  };
  // The extra string lists further characters that stay literal: "*" survives only when listed,
  // "~" in both rows. A "+" is escaped because the decoder reads it as a space.
  const Case encodes[] = {
      {"a b&c~*", "*", "a%20b%26c~*"},
      {"a b&c~*", "", "a%20b%26c~%2A"},
      {"\xE9", "*", "%E9"},
      {"A-Z.a_z+/", "/", "A-Z.a_z%2B/"},
  };
  for (const Case& c : encodes) {
    std::string out;
    ASSERT_EQ(0, RunCodec(c.input, &out, [&](auto& s, auto& k) { return CodecFunctions::UrlEncode(s, k, c.extra); }));
    EXPECT_EQ(c.output, out) << c.input;
  }
  // What does not decode stays as it is, as Python's unquote_plus keeps it;
  // an escape may continue on the next line.
  const Case decodes[] = {
      {"a+b%20c", nullptr, "a b c"}, {"%zz", nullptr, "%zz"},     {"x%4", nullptr, "x%4"},
      {"x%", nullptr, "x%"},         {"%e9%E9", nullptr, "\xE9\xE9"}, {"%+z", nullptr, "% z"},
      {"%z%41", nullptr, "%zA"},     {"%4%41", nullptr, "%4A"},    {"%%41", nullptr, "%A"},
      {"ab\ncd\n", nullptr, "abcd"}, {"%4\n1", nullptr, "A"},
  };
  std::string script = "import sys, urllib.parse\nfor t in [";
  // A failed escape does not swallow what follows: in "%4%41" the second "%" still starts an
  // escape.
  for (const Case& c : decodes) {
    std::string out;
    ASSERT_EQ(0, RunCodec(c.input, &out, [](auto& s, auto& k) { return CodecFunctions::UrlDecode(s, k); }, true));
    EXPECT_EQ(c.output, out) << c.input;
    // Cases with a line feed stay out of the Python list: it would break the quoted literal, and
    // unquote_plus would keep it where our decoder drops it.
    if (c.input.find('\n') == std::string::npos) script += "'" + c.input + "',";
  }
  // Latin-1 in both directions maps %e9 to the single byte E9; the bar keeps neighbouring results
  // apart.
  script += "]:\n    sys.stdout.buffer.write(urllib.parse.unquote_plus(t, 'latin-1').encode('latin-1') + b'|')\n";
  std::string python;
  ASSERT_TRUE(testing_oracle::RunPython(script, "", &python));
  std::string ours;
  for (const Case& c : decodes) {
    if (c.input.find('\n') == std::string::npos) ours += c.output + "|";
  }
  EXPECT_EQ(python, ours);
}

}  // namespace
}  // namespace velquor

/*
 * Checks how encoded header text and byte streams in named charsets turn into UTF-8 or another
 * code page. The header tests go through two helpers that load a string, decode it in place,
 * expect return code 0 and hand back the bytes, which are compared with tables or with the output
 * of Python's email package. The table of RFC 2047 examples feeds both kinds of comparison. The
 * stream tests run the other way round: Python encodes known UTF-8, and a decoder that keeps state
 * between calls must restore it from small pieces.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/text/charset_converter.h"
#include "tool_oracle.h"
#include "test_util.h"

namespace velquor {
namespace {

using test_util::Str;

// Decodes in place: s holds the raw header before the call and the converted text after it. A
// nonzero return is recorded as a failure, but the bytes still come back, so the caller's
// comparison reports them too.
std::string Decode(const std::string& text, int codePage) {
  ByteString s;
  // The explicit length carries NUL bytes through; the embedded NUL check in WordsAndWhitespace
  // depends on it.
  s.Assign(text.data(), static_cast<int>(text.size()));
  EXPECT_EQ(CharsetConverter::DecodeEncodedWords(s, codePage), 0);
  return Str(s);
}

// Same contract as Decode, for parameter values of the form charset'language'text with percent
// escapes.
std::string Decode2231(const std::string& text, int codePage) {
  ByteString s;
  s.Assign(text.data(), static_cast<int>(text.size()));
  EXPECT_EQ(CharsetConverter::DecodeRfc2231Value(s, codePage), 0);
  return Str(s);
}

// One input and its expected bytes. In these tables codePage 0 yields UTF-8, -1 leaves the decoded
// bytes unconverted, and other values name the target code page. Both texts come from literals and
// end at their first NUL, so input with an inner NUL needs a check of its own outside the tables.
struct DecodeCase {
  const char* in;
  int codePage;
  std::string out;
};

// The examples of RFC 2047 section 8, decoded to UTF-8.
const DecodeCase kRfc2047Examples[] = {
    {"(=?ISO-8859-1?Q?a?=)", 0, "(a)"},
    {"(=?ISO-8859-1?Q?a?= b)", 0, "(a b)"},
    {"(=?ISO-8859-1?Q?a?= =?ISO-8859-1?Q?b?=)", 0, "(ab)"},
    {"(=?ISO-8859-1?Q?a?=  =?ISO-8859-1?Q?b?=)", 0, "(ab)"},
    {"(=?ISO-8859-1?Q?a?=\r\n    =?ISO-8859-1?Q?b?=)", 0, "(ab)"},
    {"(=?ISO-8859-1?Q?a_b?=)", 0, "(a b)"},
    {"(=?ISO-8859-1?Q?a?= =?ISO-8859-2?Q?_b?=)", 0, "(a b)"},
    {"=?US-ASCII?Q?Keith_Moore?= <moore@cs.utk.edu>", 0, "Keith Moore <moore@cs.utk.edu>"},
    {"=?ISO-8859-1?Q?Keld_J=F8rn_Simonsen?= <keld@dkuug.dk>", 0, "Keld J\xc3\xb8rn Simonsen <keld@dkuug.dk>"},
    {"=?ISO-8859-1?Q?Andr=E9?= Pirard <PIRARD@vm1.ulg.ac.be>", 0, "Andr\xc3\xa9 Pirard <PIRARD@vm1.ulg.ac.be>"},
    {"=?ISO-8859-1?B?SWYgeW91IGNhbiByZWFkIHRoaXMgeW8=?=\r\n    =?ISO-8859-2?B?dSB1bmRlcnN0YW5kIHRoZSBleGFtcGxlLg==?=", 0,
     "If you can read this you understand the example."},
    {"Nathaniel Borenstein <nsb@thumper.bellcore.com> (=?iso-8859-8?b?7eXs+SDv4SDp7Oj08A==?=)", 0,
     "Nathaniel Borenstein <nsb@thumper.bellcore.com> (\xd7\x9d\xd7\x95\xd7\x9c\xd7\xa9 \xd7\x9f\xd7\x91 "
     "\xd7\x99\xd7\x9c\xd7\x98\xd7\xa4\xd7\xa0)"},
    {"=?ISO-8859-1?Q?Olle_J=E4rvi?= <ojarnef@admin.kth.se>", 0, "Olle J\xc3\xa4rvi <ojarnef@admin.kth.se>"},
    // RFC 2231 section 5: a language after the charset name.
    {"=?US-ASCII*EN?Q?Keith_Moore?=", 0, "Keith Moore"},
};

// Worked row: J=F8rn decodes to the byte F8, which is U+00F8 in ISO-8859-1 and therefore C3 B8 in
// UTF-8. White space between two encoded words vanishes, while a blank before plain text stays.
TEST(CharsetConverter, Rfc2047SectionEightExamples) {
  for (const auto& c : kRfc2047Examples) EXPECT_EQ(Decode(c.in, c.codePage), c.out) << c.in;
}

// Python's email package decodes the same values to the same text.
TEST(CharsetConverter, AgreesWithPythonEmailHeader) {
  if (!testing_oracle::HaveTool("python3")) GTEST_SKIP() << "python3 not present";
  std::vector<std::string> values;
  for (const auto& c : kRfc2047Examples) {
    // The row with a language after the charset name is left to the table test, so Python's
    // reading of that form is not compared.
    if (std::string(c.in).find('*') == std::string::npos) values.push_back(c.in);
  }
  // These rows add a Base64 word followed by a Q word, a charset that switches sets with escape
  // sequences, and two neighbours whose charsets differ.
  values.push_back("=?UTF-8?B?5pel5pys6Kqe?= =?UTF-8?Q?_text?= plain");
  values.push_back("=?ISO-2022-JP?B?GyRCRnxLXBsoQg==?=");
  values.push_back("=?cp874?Q?=A1=A2?= =?windows-1252?Q?=80?=");
  std::string input;
  // Hex keeps one value per line: some rows contain CR LF folds, which would otherwise spread a
  // value over several script lines. The inner loop takes unsigned char because a negative char
  // shifted right would index before the digit table. An '=' (0x3D) becomes 3d.
  for (const auto& v : values) {
    for (unsigned char ch : v) {
      static const char* hex = "0123456789abcdef";
      input += hex[ch >> 4];
      input += hex[ch & 15];
    }
    input += '\n';
  }
  // The script prints one hex line per input line in the same order, which lets the loop below
  // pair answers with values by position.
  const char* script =
      "import sys, email\n"
      "from email.policy import default\n"
      "for line in open(sys.argv[1]):\n"
      "    raw = b'X-Test: ' + bytes.fromhex(line.strip()) + b'\\r\\n\\r\\n'\n"
      "    m = email.message_from_bytes(raw, policy=default)\n"
      "    print(str(m['X-Test']).encode('utf-8').hex())\n";
  std::string out;
  ASSERT_TRUE(testing_oracle::RunPython(script, input, &out));
  std::size_t pos = 0;
  for (const auto& v : values) {
    const std::size_t end = out.find('\n', pos);
    // A missing line means fewer answers than values; stopping here keeps npos out of the
    // arithmetic below.
    ASSERT_NE(end, std::string::npos);
    std::string expected;
    // Two digits make one byte: "c3" parses to 195 and is cast to the byte C3. The bound takes
    // whole pairs only, and an empty line gives an empty expectation.
    for (std::size_t i = pos; i + 1 < end; i += 2) expected += static_cast<char>(std::stoi(out.substr(i, 2), nullptr, 16));
    pos = end + 1;
    EXPECT_EQ(Decode(v, 0), expected) << v;
  }
}

// Adds the conversion into a chosen code page. The euro sign, E2 82 AC in UTF-8, becomes 80 in
// 1252 but A4 in 28605. Where the conversion cannot be done, the call still returns 0 and the
// string holds the decoded bytes, so a caller cannot tell the two outcomes apart by the return
// code.
TEST(CharsetConverter, DecodesIntoCodePages) {
  const DecodeCase cases[] = {
      // Examples of RFC 2047 section 8 into single-byte code pages.
      {"=?ISO-8859-1?Q?Keld_J=F8rn_Simonsen?=", 1252, "Keld J\xf8rn Simonsen"},
      {"=?ISO-8859-1?Q?Andr=E9?= Pirard", 850, "Andr\x82 Pirard"},
      {"(=?iso-8859-8?b?7eXs+SDv4SDp7Oj08A==?=)", 1255, "(\xed\xe5\xec\xf9 \xef\xe1 \xe9\xec\xe8\xf4\xf0)"},
      {"(=?ISO-8859-1?Q?a?= =?ISO-8859-2?Q?_b?=)", 28592, "(a b)"},
      {"=?UTF-8?B?Y2Fmw6k=?=", 28591, "caf\xe9"},
      {"=?UTF-8?B?Y2Fmw6k=?=", 1252, "caf\xe9"},
      {"=?UTF-8?Q?=E2=82=AC_5?=", 1252, "\x80 5"},
      {"=?UTF-8?Q?=E2=82=AC_5?=", 28605, "\xa4 5"},
      {"=?ISO-2022-JP?B?GyRCRnxLXBsoQg==?=", 0, "\xe6\x97\xa5\xe6\x9c\xac"},
      {"=?ISO-2022-JP?B?GyRCRnxLXBsoQg==?=", 932, "\x93\xfa\x96\x7b"},
      {"=?ISO-2022-JP?B?GyRCRnxLXBsoQg==?=", 51932, "\xc6\xfc\xcb\xdc"},
      {"=?Shift_JIS?B?k/qWew==?=", 50220, "\x1b$BF|K\\\x1b(B"},
      {"=?KOI8-R?Q?=F0=D2=C9=D7=C5=D4?=", 1251, "\xcf\xf0\xe8\xe2\xe5\xf2"},
      {"=?GB2312?B?xOO6ww==?=", 0, "\xe4\xbd\xa0\xe5\xa5\xbd"},
      {"=?big5?B?pKSk5Q==?=", 0, "\xe4\xb8\xad\xe6\x96\x87"},
      {"=?euc-kr?B?x9Gx2w==?=", 949, "\xc7\xd1\xb1\xdb"},
      // The target lacks the character: the decoded bytes stay as they are.
      {"=?UTF-8?B?5pel?=", 28591, "\xe6\x97\xa5"},
      // Code page -1: decoded only.
      {"=?ISO-8859-1?Q?caf=E9?=", -1, "caf\xe9"},
      // Unknown charset or code page: decoded only.
      {"=?x-unknown?Q?caf=E9?=", 0, "caf\xe9"},
      {"=?ISO-8859-1?Q?caf=E9?=", 12345, "caf\xe9"},
      // Bytes not valid in the named charset stay.
      {"=?UTF-8?Q?caf=E9?=", 0, "caf\xe9"},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.in, c.codePage), c.out) << c.in << " -> " << c.codePage;
}

// A single-byte charset whose characters take three UTF-8 bytes fits: the
// converted text may be up to four times the decoded length.
TEST(CharsetConverter, ThreeByteCharactersOfSingleByteCharsetsConvert) {
  // The single byte A1 is U+0E01, which UTF-8 writes as E0 B8 81; room for only twice the decoded
  // length would not hold it.
  EXPECT_EQ(Decode("=?windows-874?Q?=A1?=", 0), "\xe0\xb8\x81");
  EXPECT_EQ(Decode("=?windows-874?Q?=A1=A2=A3?=", 0), "\xe0\xb8\x81\xe0\xb8\x82\xe0\xb8\x83");
  EXPECT_EQ(Decode("=?windows-1252?Q?=80?=", 0), "\xe2\x82\xac");
  EXPECT_EQ(Decode("=?windows-1250?Q?=80=80?=", 65001), "\xe2\x82\xac\xe2\x82\xac");
  EXPECT_EQ(Decode("=?ISO-8859-1?Q?=E9?=", 12000), "\xe9");  // UTF-32LE: cut at its first NUL
  // Percent-encoded values grow in the same way: two bytes become six.
  EXPECT_EQ(Decode2231("windows-874''%A1%A2", 0), "\xe0\xb8\x81\xe0\xb8\x82");
  EXPECT_EQ(Decode2231("windows-1252''%80", 0), "\xe2\x82\xac");
}

// C3 and A9 in adjacent words of one charset are joined before conversion and become E9 in 28591.
// When the names are UTF-8 and utf-8, each half is converted alone, is invalid on its own and is
// kept, which gives C3 A9.
TEST(CharsetConverter, WordsAndWhitespace) {
  const DecodeCase cases[] = {
      {"=?ISO-8859-1?Q?a_b?=", 0, "a b"},
      {"=?ISO-8859-1?Q?a?= =?ISO-8859-1?Q?b?=", 0, "ab"},
      {"=?ISO-8859-1?Q?a?= plain", 0, "a plain"},
      {"plain =?ISO-8859-1?Q?a?=", 0, "plain a"},
      {"=?ISO-8859-1?Q?a?= \t ", 0, "a"},  // whitespace after the last word is dropped
      // A UTF-8 character split across adjacent words converts whole.
      {"=?UTF-8?Q?a=C3?=\r\n =?UTF-8?Q?=A9b?= rest", 28591, "a\xe9" "b rest"},
      {"=?UTF-8?Q?a=C3?=\n\t=?UTF-8?Q?=A9b?=", 28591, "a\xe9" "b"},
      {"=?UTF-8?Q?a=C3?==?UTF-8?Q?=A9b?=", 28591, "a\xe9" "b"},
      {"=?UTF-8?B?5pel?==?UTF-8?B?5pys?=", 0, "\xe6\x97\xa5\xe6\x9c\xac"},
      // A name that differs in case is another charset: each word converts alone.
      {"=?UTF-8?Q?a=C3?= =?utf-8?Q?=A9b?=", 28591, "a\xc3\xa9" "b"},
      // Not words: copied.
      {"=?UTF-8?Q?abc", 0, "=?UTF-8?Q?abc"},
      {"a =? b", 0, "a =? b"},
      {"=?UTF-8?X?abc?=", 0, "=?UTF-8?X?abc?="},
      {"=?UTF-8?Q?=", 0, "=?UTF-8?Q?="},
      {"x =?UTF-8?X?abc?= y", 0, "x =?UTF-8?X?abc?= y"},
      {"=?UTF-8?B?" "?=", 0, ""},
      {"", 0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.in, c.codePage), c.out) << c.in;
  // The encoded word has 18 bytes; the NUL and the b make 20. The count is needed because a
  // std::string built from a plain literal stops at the first NUL.
  const std::string embedded("=?ISO-8859-1?Q?a?=\0b", 20);
  EXPECT_EQ(Decode(embedded, 0), std::string("a\0b", 3));
}

// Covers two steps that leave the charset alone: decoding a string that is exactly one word, and
// asking whether the text after a word continues it in the same charset.
TEST(CharsetConverter, OneWordAndAdjacentWords) {
  ByteString w("=?UTF-8?Q?a_b=3D?=");
  EXPECT_EQ(CharsetConverter::DecodeEncodedWordText(w), 0);
  EXPECT_EQ(Str(w), "a b=");
  // A frame that lacks a part must come back byte for byte. The return code is not checked for
  // these.
  for (const char* bad : {"=?UTF-8?Q?a", "=?UTF-8?Qa?=", "UTF-8?Q?a?=", "=?UTF-8?=", "=?UTF-8?Q?="}) {
    ByteString b(bad);
    CharsetConverter::DecodeEncodedWordText(b);
    EXPECT_EQ(Str(b), bad);
  }
  // rest is the text right after a word, and consumed counts the separator as well as the next
  // word. CR LF, one blank and a word of 13 characters make 16; the tail after it is not counted.
  struct Case {
    const char* rest;
    int result;
    int consumed;
    const char* bytes;
  };
  // A continuation may follow directly or after one line break and a single blank. A lone blank or
  // a fold with two blanks gives 0, although DecodeEncodedWords still drops such white space
  // between words, as the RFC examples show.
  const Case cases[] = {
      {"\r\n =?UTF-8?Q?x?= tail", 1, 16, "x"}, {"\r\n\t=?UTF-8?B?eQ==?=", 1, 19, "y"},
      {"\n =?UTF-8?Q?x?=", 1, 15, "x"},       {"=?UTF-8?Q?x?=", 1, 13, "x"},
      {" =?UTF-8?Q?x?=", 0, 0, ""},            {"\r\n  =?UTF-8?Q?x?=", 0, 0, ""},
      {"=?utf-8?Q?x?=", 0, 0, ""},            {"=?UTF-8?Q?x", 0, 0, ""},
      {"=?UTF-8?Q?=", 0, 0, ""},
  };
  for (const auto& c : cases) {
    // Both outputs start with values that no row expects, so the rows with result 0 also prove
    // that a refusal sets consumed to 0 and empties bytes.
    int consumed = -1;
    ByteString bytes("junk");
    EXPECT_EQ(CharsetConverter::NextAdjacentWord(c.rest, "UTF-8", consumed, bytes), c.result) << c.rest;
    EXPECT_EQ(consumed, c.consumed) << c.rest;
    EXPECT_EQ(Str(bytes), c.bytes) << c.rest;
  }
}

// RFC 2231 values.
TEST(CharsetConverter, Rfc2231Values) {
  // The charset prefix needs both apostrophes, so it's stays whole and a%20b is merely unescaped.
  // An escape cut off by the end of the text stays as written (x%4), while two characters that are
  // not hex digits, as in %zz, give the byte FF.
  const DecodeCase cases[] = {
      {"us-ascii'en-us'This%20is%20%2A%2A%2Afun%2A%2A%2A", 0, "This is ***fun***"},
      {"us-ascii'en'This%20is", 0, "This is"},
      {"iso-8859-1'en'%A3%20rates", 0, "\xc2\xa3 rates"},
      {"UTF-8''%c2%a3%20and%20%e2%82%ac%20rates", 0, "\xc2\xa3 and \xe2\x82\xac rates"},
      {"UTF-8''%c2%a3%20and%20%e2%82%ac%20rates", 1252, "\xa3 and \x80 rates"},
      {"UTF-8''%E6%97%A5%E6%9C%AC.txt", 932, "\x93\xfa\x96\x7b.txt"},
      {"UTF-8''caf%C3%A9", -1, "caf\xc3\xa9"},
      {"a%20b", 0, "a b"},
      {"%zz", 0, "\xff"},
      {"x%4", 0, "x%4"},
      {"x%", 0, "x%"},
      {"it's", 0, "it's"},
      {"x-unknown''caf%E9", 0, "caf\xe9"},
      {"UTF-8''caf%E9", 0, "caf\xe9"},
      {"utf-8'en'", 0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode2231(c.in, c.codePage), c.out) << c.in;
}

TEST(CharsetConverter, Rfc2231AgreesWithPython) {
  if (!testing_oracle::HaveTool("python3")) GTEST_SKIP() << "python3 not present";
  // These values are ASCII without line breaks, so they can go to the script as plain lines
  // instead of hex.
  const std::vector<std::string> values = {"us-ascii'en-us'This%20is%20%2A%2A%2Afun%2A%2A%2A",
                                           "iso-8859-1'en'%A3%20rates", "UTF-8''%c2%a3%20and%20%e2%82%ac%20rates",
                                           "utf-8''%E6%97%A5%E6%9C%AC.txt", "cp874''%A1%A2"};
  std::string input;
  for (const auto& v : values) input += v + "\n";
  // Each line becomes the filename* parameter of a Content-Disposition header, and get_filename
  // returns its decoded text. Answers again match values by line order.
  const char* script =
      "import sys, email\n"
      "from email.policy import default\n"
      "for line in open(sys.argv[1]):\n"
      "    raw = 'Content-Disposition: attachment; filename*=' + line.strip() + '\\r\\n\\r\\n'\n"
      "    m = email.message_from_string(raw, policy=default)\n"
      "    print(m.get_filename().encode('utf-8').hex())\n";
  std::string out;
  ASSERT_TRUE(testing_oracle::RunPython(script, input, &out));
  std::size_t pos = 0;
  for (const auto& v : values) {
    const std::size_t end = out.find('\n', pos);
    ASSERT_NE(end, std::string::npos);
    std::string expected;
    for (std::size_t i = pos; i + 1 < end; i += 2) expected += static_cast<char>(std::stoi(out.substr(i, 2), nullptr, 16));
    pos = end + 1;
    EXPECT_EQ(Decode2231(v, 0), expected) << v;
  }
}

}  // namespace
}  // namespace velquor

namespace velquor {
namespace {

// Python encodes the text; the decoder, fed in chunks of every size from one
// to five bytes, must give back the same UTF-8.
TEST(CharsetStreamDecoder, ChunkedInputGivesWhatPythonEncoded) {
  if (!testing_oracle::HaveTool("python3")) GTEST_SKIP() << "python3 not installed";
  // Half-width katakana take one byte in Shift_JIS and two in EUC-JP, so together with kanji and
  // ASCII they move the points at which chunks cut characters.
  const std::string text =
      "ASCII, \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0\xE3\x80\x82 "
      "\xEF\xBD\xB1\xEF\xBD\xB2 <tag a=\"1\"/>";
  // ISO-2022-JP has no half-width katakana.
  const std::string sevenBit = text.substr(0, text.find("\xEF\xBD\xB1")) + "<tag/>";
  // In windows-1252 the euro sign, the curly quote and the oe ligature are 80, 92 and 9C, where
  // ISO-8859-1 has control codes; mixing up the two charsets would show here.
  const std::string latin = "caf\xC3\xA9 \xE2\x82\xAC 5 \xE2\x80\x99quoted\xE2\x80\x99 \xC5\x93uvre";
  // The table points at the strings above instead of copying them, so they must outlive it.
  const std::pair<const char*, const std::string*> cases[] = {
      {"Shift_JIS", &text}, {"EUC-JP", &text}, {"ISO-2022-JP", &sevenBit}, {"windows-1252", &latin}};
  for (const auto& [charset, source] : cases) {
    SCOPED_TRACE(charset);
    std::string encoded;
    ASSERT_TRUE(testing_oracle::RunPython(std::string("import sys; sys.stdout.buffer.write(open(sys.argv[1], 'rb')"
                                                   ".read().decode('utf-8').encode('") + charset + "'))",
                                       *source, &encoded));
    // With one-byte chunks, multi-byte characters and the three-byte escapes of ISO-2022-JP arrive
    // in pieces, so Decode must hold an incomplete sequence until the next call. A fresh decoder
    // for each size keeps the state of one pass out of the next.
    for (size_t chunk = 1; chunk <= 5; ++chunk) {
      CharsetStreamDecoder decoder;
      ASSERT_EQ(decoder.Open(charset), 0);
      ByteString out;
      for (size_t at = 0; at < encoded.size(); at += chunk) {
        // The last piece may be shorter than chunk; without the minimum the read would run past
        // the end of encoded.
        const size_t n = std::min(chunk, encoded.size() - at);
        // Decode appends to out, which is why the whole text can be compared after the loop.
        ASSERT_EQ(decoder.Decode(reinterpret_cast<const unsigned char*>(encoded.data()) + at,
                                 static_cast<uint32_t>(n), out), 0);
      }
      EXPECT_EQ(*source, Str(out)) << "chunk " << chunk;
    }
  }
}

TEST(CharsetStreamDecoder, BadBytesAndUnusableCharsets) {
  CharsetStreamDecoder decoder;
  // A byte that starts no Shift_JIS character becomes U+FFFD; the text goes on.
  ASSERT_EQ(decoder.Open("shift_jis"), 0);
  // Name reports the charset's own spelling, not the one passed to Open.
  EXPECT_STREQ(decoder.Name(), "Shift_JIS");
  ByteString out;
  // A0 is the bad byte when it stands alone, yet it is a valid second byte in 82 A0, which is
  // U+3042. The decoder must therefore judge it by position, not by value.
  const unsigned char bad[] = {'a', 0xA0, 'b', 0x82, 0xA0};
  ASSERT_EQ(decoder.Decode(bad, sizeof bad, out), 0);
  EXPECT_EQ("a\xEF\xBF\xBD" "b\xE3\x81\x82", Str(out));
  // Unknown names, and charsets that do not write ASCII as ASCII.
  for (const char* name : {"no-such-charset", "UTF-16", "UTF-32LE", ""}) {
    // The decoder still has Shift_JIS open when the first name is tried, so a failed Open must
    // also close the old charset and clear the name.
    EXPECT_EQ(decoder.Open(name), kInvalidEncoding) << name;
    EXPECT_FALSE(decoder.IsOpen());
    EXPECT_STREQ(decoder.Name(), "");
  }
}

}  // namespace
}  // namespace velquor

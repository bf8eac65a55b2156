// The text transforms of the codec functions: HTML entities, UTF-7 (RFC 2152
// and IMAP), JIS and Shift_JIS, code page to UTF-8 and Punycode, against
// python3's codecs and html module, iconv, nkf and idn2.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include "codec_test_util.h"
#include "tool_oracle.h"

namespace velquor {
namespace {

using codec_test::RunCodec;
using testing_oracle::RunPython;
using testing_oracle::RunWithFile;

constexpr int kUtf8 = 0;
constexpr int kLatin1 = 28591;

std::string Html(const std::string& in, bool decode, int codePage, int* rc = nullptr) {
  std::string out;
  const int r = RunCodec(
      in, &out,
      [&](CodecStream& s, CodecStream& k) {
        return decode ? CodecFunctions::HtmlDecode(s, k, codePage) : CodecFunctions::HtmlEncode(s, k, codePage);
      },
      decode);
  if (rc != nullptr) *rc = r;
  return out;
}

std::string Utf7(const std::string& in, bool decode, int modified, int codePage, int* rc = nullptr) {
  std::string out;
  const int r = RunCodec(
      in, &out,
      [&](CodecStream& s, CodecStream& k) {
        return decode ? CodecFunctions::Utf7Decode(s, k, modified, codePage)
                      : CodecFunctions::Utf7Encode(s, k, modified, codePage);
      },
      decode);
  if (rc != nullptr) *rc = r;
  return out;
}

std::string Iconv(const char* from, const char* to, const std::string& in) {
  std::string out;
  EXPECT_TRUE(RunWithFile(std::string("iconv -f ") + from + " -t " + to, in, &out)) << from << " -> " << to;
  return out;
}

// Mixed text beyond ISO 8859-1: Greek, Cyrillic, CJK, an emoji above U+FFFF,
// and the characters each UTF-7 form must shift.
const std::vector<std::string> kTexts = {
    "plain ASCII, with (direct) chars: ok?",
    "caf\xc3\xa9 \xc2\xa3" "1 + 2 = 3 ~ #$!",
    "\xce\x9a\xce\xb1\xce\xbb\xce\xb7\xce\xbc\xce\xad\xcf\x81\xce\xb1 \xd0\x9c\xd0\xb8\xd1\x80",
    "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e/\xe5\x8f\xb0\xe5\x8c\x97&amp",
    "emoji \xf0\x9f\x98\x80 end\r\nsecond line\tTAB",
};

TEST(HtmlCodec, DecodesReferencesIntoTheCodePage) {
  struct Case {
    const char* in;
    int codePage;
    std::string out;
  } cases[] = {
      {"&lt;b&gt;", kUtf8, "<b>"},
      {"&LT;&Quot;&APOS;&amp;", kUtf8, "<\"'&"},
      {"&eacute;&Eacute;", kLatin1, "\xe9\xc9"},
      {"&eacute;&Eacute;", kUtf8, "\xc3\xa9\xc3\x89"},
      {"&#65;&#x41;&#X41;", kUtf8, "AAA"},
      {"&#233;&#xE9;", kLatin1, "\xe9\xe9"},
      // A character above U+00FF is written in the code page, not cut to 8 bits.
      {"&#8364;", kUtf8, "\xe2\x82\xac"},
      {"&#x1F600;", kUtf8, "\xf0\x9f\x98\x80"},
      {"&#8364;", 1252, "\x80"},
      // References that name no character, or none of the code page, stay.
      {"&#8364;", kLatin1, "&#8364;"},
      {"&EACUTE; &foo; &#x; &#0; &#xD800; &#1114112;", kUtf8, "&EACUTE; &foo; &#x; &#0; &#xD800; &#1114112;"},
      {"AT&T", kUtf8, "AT&T"},
      {"AT&T and more; text", kUtf8, "AT&T and more; text"},
      {"a & b &amp; c", kUtf8, "a & b & c"},
      {"&&lt;", kUtf8, "&<"},
      {"x &#233", kLatin1, "x &#233"},
      {"line one &\r\namp; two\r\n", kUtf8, "line one &\namp; two\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Html(c.in, true, c.codePage), c.out) << c.in;
}

TEST(HtmlCodec, EntityTableAgreesWithPython) {
  // Every name of the table decodes to the character python's html module gives it.
  std::string names;
  ASSERT_TRUE(RunPython("import html.entities as h\n"
                        "print(' '.join(['amp', 'lt', 'gt'] + [h.codepoint2name[c] for c in range(160, 256)]))\n",
                        "", &names));
  std::string refs;
  size_t count = 0;
  for (size_t pos = 0; pos < names.size();) {
    const size_t end = names.find_first_of(" \n", pos);
    refs += "&" + names.substr(pos, end - pos) + ";";
    ++count;
    pos = end + 1;
  }
  EXPECT_EQ(count, 99u);
  std::string expected;
  ASSERT_TRUE(RunPython("import sys, html\nsys.stdout.buffer.write(html.unescape(open(sys.argv[1]).read()).encode())\n",
                        refs, &expected));
  EXPECT_EQ(Html(refs, true, kUtf8), expected);
}

TEST(HtmlCodec, EncodesAndRoundTripsThroughPython) {
  struct Case {
    std::string in;
    int codePage;
    std::string out;
  } cases[] = {
      {"a<b>&c", kUtf8, "a&lt;b&gt;&amp;c"},
      {"say \"it's\"", kUtf8, "say &quot;it&apos;s&quot;"},
      {"\xc3\xa9", kUtf8, "&#233;"},
      {"\xe9", kLatin1, "&#233;"},
      {"\x80", 1252, "&#8364;"},
      {"\xf0\x9f\x98\x80", kUtf8, "&#128512;"},
      {std::string("\t\r\n\x01", 4), kUtf8, std::string("\t\r\n\x01", 4)},
  };
  for (const Case& c : cases) EXPECT_EQ(Html(c.in, false, c.codePage), c.out) << c.in;
  int rc = 0;
  Html("\xe9 alone", false, kUtf8, &rc);
  EXPECT_EQ(rc, kInvalidEncoding);

  // A character cut by the 1,022-byte read limit is joined again.
  std::string longLine(1021, 'x');
  longLine += "\xe2\x82\xac tail";
  EXPECT_EQ(Html(longLine, false, kUtf8), std::string(1021, 'x') + "&#8364; tail");

  for (const std::string& text : kTexts) {
    const std::string encoded = Html(text, false, kUtf8);
    std::string unescaped;
    ASSERT_TRUE(RunPython("import sys, html\n"
                          "sys.stdout.buffer.write(html.unescape(open(sys.argv[1], newline='').read()).encode())\n",
                          encoded, &unescaped));
    EXPECT_EQ(unescaped, text);
    EXPECT_EQ(Html(encoded, true, kUtf8), [&] {
      std::string t = text;  // the text-mode source reads CR LF as LF
      for (size_t p; (p = t.find("\r\n")) != std::string::npos;) t.erase(p, 1);
      return t;
    }());
  }
}

TEST(Utf7Codec, SpecifiedExamples) {
  struct Case {
    std::string in;
    bool decode;
    int modified;
    int codePage;
    std::string out;
  } cases[] = {
      {"A+B", false, 0, kUtf8, "A+-B"},
      {"!", false, 0, kUtf8, "+ACE-"},
      {"\xa3" "1", false, 0, kLatin1, "+AKM-1"},
      {"\xc2\xa3" "1", false, 0, kUtf8, "+AKM-1"},
      {"+AKM-1", true, 0, kLatin1, "\xa3" "1"},
      {"+AKM-1", true, 0, kUtf8, "\xc2\xa3" "1"},
      {"Hi+-", true, 0, kUtf8, "Hi+"},
      // RFC 2152 runs end at any character outside Base64, or at the end.
      {"x+AKM", true, 0, kUtf8, "x\xc2\xa3"},
      {"+AKM 1+AOk.", true, 0, kUtf8, "\xc2\xa3 1\xc3\xa9."},
      {"+- +-", true, 0, kUtf8, "+ +"},
      {"&AOk", true, 1, kUtf8, ""},
      {"&", false, 1, kUtf8, "&-"},
      {"\xe9", false, 1, kLatin1, "&AOk-"},
      {"&AOk-", true, 1, kLatin1, "\xe9"},
      {"a&-b", true, 1, kUtf8, "a&b"},
      // U+263A is written whole in UTF-8, not as its low byte.
      {"+Jjo-", true, 0, kUtf8, "\xe2\x98\xba"},
      // "," stands for "/" in the modified form: U+FFFF... is 0xFF 0xFF -> "//8".
      {"&,,8-", true, 1, kUtf8, "\xef\xbf\xbf"},
  };
  for (const Case& c : cases) {
    int rc = -99;
    EXPECT_EQ(Utf7(c.in, c.decode, c.modified, c.codePage, &rc), c.out) << c.in;
    EXPECT_EQ(rc, 0) << c.in;
  }
  struct Failure {
    std::string in;
    bool decode;
    int codePage;
    int rc;
  } failures[] = {
      {"+A=B-", true, kUtf8, kCodecInvalidBase64},
      {"+Jjo-", true, kLatin1, kInvalidEncoding},  // no form in ISO 8859-1
      {"+2D0-", true, kUtf8, kInvalidEncoding},    // a lone surrogate
      {"\xe9", false, kUtf8, kInvalidEncoding},    // not UTF-8
      {std::string("\0abc", 4), false, kUtf8, kInvalidEncoding},
  };
  for (const Failure& f : failures) {
    int rc = 0;
    Utf7(f.in, f.decode, 0, f.codePage, &rc);
    EXPECT_EQ(rc, f.rc) << f.in;
  }
}

TEST(Utf7Codec, AgreesWithIconv) {
  for (const std::string& text : kTexts) {
    const std::string ours = Utf7(text, false, 0, kUtf8);
    for (unsigned char c : ours) EXPECT_LT(c, 0x80) << text;
    EXPECT_EQ(Iconv("UTF-7", "UTF-8", ours), text);
    EXPECT_EQ(Utf7(Iconv("UTF-8", "UTF-7", text), true, 0, kUtf8), text);
    // Through a code page other than UTF-8: the text in Windows-1251.
    if (text.find("\xd0\x9c") != std::string::npos) {
      const std::string cp1251 = Iconv("UTF-8", "CP1251", "\xd0\x9c\xd0\xb8\xd1\x80 ok");
      EXPECT_EQ(Iconv("UTF-7", "UTF-8", Utf7(cp1251, false, 0, 1251)), "\xd0\x9c\xd0\xb8\xd1\x80 ok");
    }
  }
}

TEST(Utf7Codec, ModifiedFormOfMailboxNames) {
  // The IMAP form is UTF-7 with "&" for "+", "," for "/", and every printable
  // ASCII character direct: python's UTF-7 of each shifted run, so rewritten,
  // is the oracle.
  const std::string script =
      "import sys\n"
      "t = open(sys.argv[1], encoding='utf-8').read()\n"
      "out, run = '', ''\n"
      "def flush():\n"
      "    global out, run\n"
      "    if run:\n"
      "        b = run.encode('utf-7').decode()\n"
      "        out += '&' + b[1:].rstrip('-').replace('/', ',') + '-'\n"
      "    run = ''\n"
      "for ch in t:\n"
      "    if ch == '&': flush(); out += '&-'\n"
      "    elif 32 <= ord(ch) <= 126: flush(); out += ch\n"
      "    else: run += ch\n"
      "flush()\n"
      "sys.stdout.write(out)\n";
  const std::vector<std::string> names = {
      "~peter/mail/\xe5\x8f\xb0\xe5\x8c\x97/\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e",
      "INBOX/R\xc3\xa9sum\xc3\xa9s & Notes",
      "\xd0\x9f\xd0\xb8\xd1\x81\xd1\x8c\xd0\xbc\xd0\xb0 \xf0\x9f\x98\x80",
  };
  for (const std::string& name : names) {
    std::string expected;
    ASSERT_TRUE(RunPython(script, name, &expected));
    EXPECT_EQ(Utf7(name, false, 1, kUtf8), expected) << name;
    EXPECT_EQ(Utf7(expected, true, 1, kUtf8), name) << expected;
  }
}

std::string Jis(const std::string& in, bool decode, int* rc = nullptr) {
  std::string out;
  const int r = RunCodec(in, &out, [&](CodecStream& s, CodecStream& k) {
    return decode ? CodecFunctions::JisDecode(s, k) : CodecFunctions::JisEncode(s, k, 0);
  });
  if (rc != nullptr) *rc = r;
  return out;
}

TEST(JisCodec, AgreesWithIconvAndNkf) {
  const std::string utf8 =
      "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe3\x83\x86\xe3\x82\xad\xe3\x82\xb9\xe3\x83\x88 ASCII\n"
      "\xe4\xba\x8c\xe8\xa1\x8c\xe7\x9b\xae\xe3\x80\x82\n";
  const std::string sjis = Iconv("UTF-8", "SHIFT_JIS", utf8);
  const std::string jis = Iconv("SHIFT_JIS", "ISO-2022-JP", sjis);
  EXPECT_EQ(Jis(sjis, false), jis);
  EXPECT_EQ(Jis(jis, true), sjis);

  // A line longer than the read limit keeps its characters and shift state.
  std::string longSjis;
  for (int i = 0; i < 700; ++i) longSjis += "\x93\xfa";  // 日
  longSjis = "a" + longSjis + "\n";
  const std::string longJis = Iconv("SHIFT_JIS", "ISO-2022-JP", longSjis);
  EXPECT_EQ(Jis(longSjis, false), longJis);
  EXPECT_EQ(Jis(longJis, true), longSjis);

  // Half-width katakana have no ISO-2022-JP form: they become full-width,
  // a voiced mark joined to its kana, as nkf writes them.
  if (testing_oracle::HaveTool("nkf")) {
    const std::string kana =
        Iconv("UTF-8", "SHIFT_JIS", "\xef\xbd\xb6\xef\xbe\x9e\xef\xbe\x80\xef\xbd\xb6\xef\xbe\x85\n");
    std::string nkf;
    ASSERT_TRUE(RunWithFile("nkf -S -j", kana, &nkf));
    EXPECT_EQ(Jis(kana, false), nkf);
  }
}

TEST(CodePageCodec, AgreesWithIconv) {
  struct Case {
    int codePage;
    const char* iconvName;
    std::string utf8;
  } cases[] = {
      {1252, "CP1252", "na\xc3\xafve \xe2\x82\xac 5\n\xe2\x80\x9cquoted\xe2\x80\x9d"},
      {20866, "KOI8-R", "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82\r\n"},
      {932, "SHIFT_JIS", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xef\xbd\xb6\xef\xbe\x85"},
      {1200, "UTF-16LE", "wide \xe2\x82\xac\n text"},
  };
  for (const Case& c : cases) {
    const std::string bytes = Iconv("UTF-8", c.iconvName, c.utf8);
    std::string out;
    EXPECT_EQ(RunCodec(bytes, &out, [&](CodecStream& s, CodecStream& k) {
                return CodecFunctions::CodePageToUtf8(s, k, c.codePage);
              }),
              0);
    EXPECT_EQ(out, c.utf8) << c.iconvName;
  }
  // A Shift_JIS character across the 1,022-byte read limit stays whole.
  std::string sjis(1021, 'x');
  sjis += "\x93\xfa";
  std::string out;
  RunCodec(sjis, &out, [](CodecStream& s, CodecStream& k) { return CodecFunctions::CodePageToUtf8(s, k, 932); });
  EXPECT_EQ(out, std::string(1021, 'x') + "\xe6\x97\xa5");
  // Bytes that start no character become U+FFFD; an unknown code page copies.
  RunCodec("a\x81", &out, [](CodecStream& s, CodecStream& k) { return CodecFunctions::CodePageToUtf8(s, k, 0); });
  EXPECT_EQ(out, "a\xef\xbf\xbd");
  RunCodec("a\x81", &out, [](CodecStream& s, CodecStream& k) { return CodecFunctions::CodePageToUtf8(s, k, 4242); });
  EXPECT_EQ(out, "a\x81");
}

std::string Puny(const std::string& in, bool decode, int* rc = nullptr) {
  std::string out;
  const int r = RunCodec(in, &out, [&](CodecStream& s, CodecStream& k) {
    return decode ? CodecFunctions::PunycodeDecode(s, k) : CodecFunctions::PunycodeEncode(s, k);
  });
  if (rc != nullptr) *rc = r;
  return out;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

TEST(PunycodeCodec, Rfc3492SampleStrings) {
  std::ifstream in(std::string(VELQUOR_TEST_DATA) + "/codec/punycode_rfc3492.txt");
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t space = line.find(' ');
    std::string text;
    for (size_t i = 0; i + 1 < space; i += 2)
      text.push_back(static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16)));
    const std::string puny = line.substr(space + 1);
    // The samples spell some digits in upper case; digits read in either case.
    EXPECT_EQ(Lower(Puny(text, false)), Lower(puny)) << puny;
    EXPECT_EQ(Puny(puny, true), text) << puny;
    ++count;
  }
  EXPECT_EQ(count, 19);
}

TEST(PunycodeCodec, AgreesWithPythonAndIdn2) {
  const std::vector<std::string> labels = {
      "b\xc3\xbc" "cher",
      "M\xc3\xbcnchen",
      "\xe4\xbb\x96\xe4\xbb\xac\xe4\xb8\xba\xe4\xbb\x80\xe4\xb9\x88\xe4\xb8\x8d\xe8\xaf\xb4\xe4\xb8\xad\xe6\x96\x87",
      "\xd0\xbf\xd0\xbe\xd1\x87\xd0\xb5\xd0\xbc\xd1\x83\xd0\xb6\xd0\xb5",
      "\xd7\x9c\xd7\x9e\xd7\x94\xd7\x94\xd7\x9d",
      "3\xe5\xb9\xb4" "B\xe7\xb5\x84",
      "\xf0\x9f\x98\x80smile",
  };
  for (const std::string& label : labels) {
    std::string python;
    ASSERT_TRUE(RunPython("import sys\nsys.stdout.write(open(sys.argv[1], encoding='utf-8').read().encode('punycode')"
                          ".decode())\n",
                          label, &python));
    EXPECT_EQ(Puny(label, false), python) << label;
    EXPECT_EQ(Puny(python, true), label) << python;
  }
  // idn2 (lower-case labels, as IDNA maps them): "xn--" and our encoding.
  if (testing_oracle::HaveTool("idn2")) {
    for (const std::string& label : {labels[0], labels[2], labels[3]}) {
      std::string idn;
      ASSERT_TRUE(RunWithFile("LC_ALL=C.UTF-8 idn2 --no-tr46 < ", label, &idn));
      EXPECT_EQ(idn, "xn--" + Puny(label, false) + "\n");
    }
  }
  struct Case {
    std::string in;
    bool decode;
    int rc;
    std::string out;
  } cases[] = {
      {"abc", false, 0, "abc-"},
      {"", false, 0, ""},
      // Everything before the last "-" is the basic part (python agrees).
      {"xn--bcher-kva", true, 0, "xn--b\xc3\x8a" "cher"},
      {"bcher-kva\n", true, -1, ""},
      {"bcher-k!a", true, -1, ""},
      {"\xff", false, kInvalidEncoding, ""},
      {"zzzzzzzzzzzzzzzzzzzzzzzzz", true, -1, ""},
  };
  for (const Case& c : cases) {
    int rc = 99;
    EXPECT_EQ(Puny(c.in, c.decode, &rc), c.out) << c.in;
    EXPECT_EQ(rc, c.rc) << c.in;
  }
}

}  // namespace
}  // namespace velquor

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "foundation/text/encoded_word_text.h"
#include "foundation/text/header_text_encoder.h"
#include "tool_oracle.h"
#include "test_util.h"

namespace velquor {
namespace {

using test_util::Str;

// iconv itself, as the oracle; false when it refuses the text.
bool Iconv(const char* from, const char* to, const std::string& in, std::string* out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::vector<char> buffer(in.size() * 4 + 16);
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  char* dst = buffer.data();
  std::size_t dstLeft = buffer.size();
  bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<std::size_t>(-1) &&
            iconv(cd, nullptr, nullptr, &dst, &dstLeft) != static_cast<std::size_t>(-1);
  iconv_close(cd);
  if (ok) out->assign(buffer.data(), buffer.size() - dstLeft);
  return ok;
}

std::string ToJis(const std::string& sjis) {
  EncodedWordText t;
  EXPECT_EQ(t.AppendShiftJisAsJis(sjis.data(), static_cast<int>(sjis.size())), 0);
  return Str(t);
}

std::string ToShiftJis(const std::string& jis) {
  EncodedWordText t;
  EXPECT_EQ(t.AppendJisAsShiftJis(jis.data(), static_cast<int>(jis.size())), 0);
  return Str(t);
}

// Each row of JIS X 0208 as Shift_JIS text: every assigned cell, from EUC-JP
// (row and cell plus 0xA0) through iconv.
std::vector<std::string> ShiftJisRows() {
  std::vector<std::string> rows(95);
  for (int row = 1; row <= 94; ++row) {
    for (int cell = 1; cell <= 94; ++cell) {
      const std::string euc = {static_cast<char>(0xA0 + row), static_cast<char>(0xA0 + cell)};
      std::string sjis;
      if (Iconv("EUC-JP", "SHIFT_JIS", euc, &sjis)) rows[row] += sjis;
    }
  }
  return rows;
}

TEST(EncodedWordText, EveryJisX0208RowMatchesIconv) {
  const std::vector<std::string> rows = ShiftJisRows();
  int assignedRows = 0;
  for (int row = 1; row <= 94; ++row) {
    if (rows[row].empty()) continue;
    ++assignedRows;
    std::string jis;
    ASSERT_TRUE(Iconv("SHIFT_JIS", "ISO-2022-JP", rows[row], &jis)) << row;
    EXPECT_EQ(ToJis(rows[row]), jis) << "row " << row;
    EXPECT_EQ(ToShiftJis(jis), rows[row]) << "row " << row;
  }
  EXPECT_GE(assignedRows, 70);
}

// The arithmetic mapping is a bijection on the whole 94 x 94 square, assigned or not.
TEST(EncodedWordText, WholeSquareRoundTrips) {
  for (int j1 = 0x21; j1 <= 0x7E; ++j1) {
    std::string jis = "\x1b$B";
    for (int j2 = 0x21; j2 <= 0x7E; ++j2) {
      jis += static_cast<char>(j1);
      jis += static_cast<char>(j2);
    }
    jis += "\x1b(B";
    const std::string sjis = ToShiftJis(jis);
    ASSERT_EQ(sjis.size(), 94u * 2);
    EXPECT_EQ(ToJis(sjis), jis) << j1;
  }
}

TEST(EncodedWordText, MatchesNkf) {
  if (!testing_oracle::HaveTool("nkf")) GTEST_SKIP() << "nkf not present";
  const std::vector<std::string> rows = ShiftJisRows();
  std::string text;
  for (int row = 1; row <= 94; ++row) {
    if (!rows[row].empty()) text += "row" + std::to_string(row) + " " + rows[row] + "\n";
  }
  // Every half-width kana alone and before each mark.
  std::string kana;
  for (int k = 0xA1; k <= 0xDF; ++k) {
    for (const char* tail : {"", "\xde", "\xdf"}) {
      kana += static_cast<char>(k);
      kana += tail;
      kana += ' ';
    }
  }
  text += kana + "\n";
  std::string nkfJis;
  ASSERT_TRUE(testing_oracle::RunWithFile("nkf -S -j", text, &nkfJis));
  EXPECT_EQ(ToJis(text), nkfJis);
  std::string nkfBack;
  ASSERT_TRUE(testing_oracle::RunWithFile("nkf -J -s", nkfJis, &nkfBack));
  EXPECT_EQ(ToShiftJis(nkfJis), nkfBack);
}

TEST(EncodedWordText, ShiftJisToJisCases) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"ab \x8a\xbf\x8e\x9a cd", "ab \x1b$B4A;z\x1b(B cd"},
      {"\xb6\xde", "\x1b$B%,\x1b(B"},              // half-width KA + voiced mark: GA
      {"\xca\xdf\xcd\xde", "\x1b$B%Q%Y\x1b(B"},    // PA, BE
      {"\xb3\xde", "\x1b$B%t\x1b(B"},              // U + voiced mark: VU
      {"\xb1\xde", "\x1b$B%\"!+\x1b(B"},           // A has no voiced form: A and the mark
      {"\xb6\xdf", "\x1b$B%+!,\x1b(B"},            // KA has no semi-voiced form
      {"\x88\x9f\r\n\x88\x9f", "\x1b$B0!\x1b(B\r\n\x1b$B0!\x1b(B"},
      {"x\x88\x20y", "x\x88\x20y"},                // invalid trail: both bytes as they are
      // A lead byte cut off at the end is dropped; the text still ends in ASCII.
      {"\x88\x9f\x88", "\x1b$B0!\x1b(B"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ToJis(c.in), c.out) << c.in;
}

TEST(EncodedWordText, JisToShiftJisCases) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"ab \x1b$B4A;z\x1b(B cd", "ab \x8a\xbf\x8e\x9a cd"},
      {"\x1b$@0!\x1b(J!", "\x88\x9f!"},
      {"\x1b$B0!\r\n0!", "\x88\x9f\r\n0!"},  // a line end returns to ASCII
      {"\x1b$B0!0", "\x88\x9f"},             // half a pair at the end
      {"\x1b$", ""},
      {"a\x1b", "a"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToShiftJis(c.in), c.out) << c.in;
}

TEST(EncodedWordText, Iso2022JpWords) {
  EncodedWordText t;
  t.AppendIso2022JpWord("\x93\xfa\x96\x7b", 0);
  EXPECT_EQ(Str(t), "=?ISO-2022-JP?B?GyRCRnxLXBsoQg==?=");
  EncodedWordText back;
  back.AppendDecodedIso2022JpWords(t.Data());
  EXPECT_EQ(Str(back), "\x93\xfa\x96\x7b");

  // A long text with line breaks: several words of at most 75 characters,
  // each ending in ASCII, folded with CR LF TAB; together the same text.
  std::string sjis;
  for (int i = 0; i < 40; ++i) sjis += "\x93\xfa\x96\x7b";
  sjis += "abc\xb6\xde";
  EncodedWordText words;
  words.AppendIso2022JpWord(sjis.c_str(), 1);
  const std::string text = Str(words);
  std::size_t start = 0;
  int count = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n\t", start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    EXPECT_LE(word.size(), 75u);
    EXPECT_EQ(word.substr(0, 16), "=?ISO-2022-JP?B?");
    ByteString raw;
    raw.Assign(word.data() + 16, static_cast<int>(word.size()) - 18);
    raw.DecodeBase64(0, 0, 0);
    std::string utf8;
    EXPECT_TRUE(Iconv("ISO-2022-JP", "UTF-8", Str(raw), &utf8)) << word;
    EXPECT_NE(Str(raw).substr(0, 3), "\x1b(B");
    ++count;
    start = end + 3;
  }
  EXPECT_GT(count, 3);
  EncodedWordText decoded;
  decoded.AppendDecodedIso2022JpWords(text.c_str());
  EXPECT_EQ(Str(decoded), ToShiftJis(ToJis(sjis)));
}

TEST(EncodedWordText, DecodedIso2022JpWords) {
  struct Case {
    const char* in;
    std::string out;
  };
  const Case cases[] = {
      {"Subject =?iso-2022-jp?b?GyRCRnxLXBsoQg==?= \r\n =?ISO-2022-JP?Q?=1B$B4A;z=1B(B?= end",
       "Subject \x93\xfa\x96\x7b\x8a\xbf\x8e\x9a end"},
      {"=?ISO-2022-JP?Q?a_b=3D=zz?=", "a b==zz"},
      {"=?ISO-2022-JP?B?GyRCRnxLXBsoQg==", "=?ISO-2022-JP?B?GyRCRnxLXBsoQg=="},
      {"=?UTF-8?B?5pel?=", "=?UTF-8?B?5pel?="},
      {"=?ISO-2022-JP?X?abc?= x", "=?ISO-2022-JP?X?abc?= x"},
      {"=?ISO-2022-JP?B?GyRCRnxLXBsoQg==?= tail", "\x93\xfa\x96\x7b tail"},
  };
  for (const auto& c : cases) {
    EncodedWordText t;
    EXPECT_EQ(t.AppendDecodedIso2022JpWords(c.in), 0);
    EXPECT_EQ(Str(t), c.out) << c.in;
  }
  EncodedWordText t;
  t.AssignDecodedWords("=?ISO-2022-JP?B?GyRCRnxLXBsoQg==?= =?UTF-8?Q?x?=", 932);
  EXPECT_EQ(Str(t), "\x93\xfa\x96\x7bx");
}

std::string Param(const char* name, const std::string& value, int mode, const char* charset, int chunk = 0) {
  EncodedWordText t;
  EXPECT_EQ(t.EncodeHeaderText(name, value.data(), static_cast<int>(value.size()), mode, charset, chunk), 0);
  return Str(t);
}

TEST(EncodedWordText, MimeParameters) {
  struct Case {
    std::string value;
    int mode;
    const char* charset;
    std::string out;
  };
  const Case cases[] = {
      {"file.txt", 0, "UTF-8", " filename=\"file.txt\""},
      {"file.txt", 1, "UTF-8", " filename=\"file.txt\""},
      {"caf\xc3\xa9.txt", 0, "UTF-8", " filename=\"=?UTF-8?B?Y2Fmw6kudHh0?=\""},
      {"\x93\xfa\x96\x7b.txt", 1, "", "\r\n\tfilename=\"=?ISO-2022-JP?B?GyRCRnxLXBsoQi50eHQ=?=\""},
      // Quotes and backslashes are escaped, so the value cannot leave the quotes.
      {"a\"b.txt", 0, "UTF-8", " filename=\"a\\\"b.txt\""},
      {"C:\\dir\\x", 0, "", " filename=\"C:\\\\dir\\\\x\""},
      {"x\"; name=\"evil", 0, "UTF-8", " filename=\"x\\\"; name=\\\"evil\""},
      // CR LF cannot stand in a quoted string: encoded with a charset, else blanks.
      {"a\r\nX-Injected: 1", 0, "UTF-8", " filename=\"=?UTF-8?B?YQ0KWC1JbmplY3RlZDogMQ==?=\""},
      {"a\r\nX-Injected: 1", 0, "", " filename=\"a  X-Injected: 1\""},
      {"caf\xc3\xa9\r\n\"x", 0, "UTF-8", " filename=\"=?UTF-8?B?Y2Fmw6kgICJ4?=\""},
  };
  for (const auto& c : cases) EXPECT_EQ(Param("filename", c.value, c.mode, c.charset), c.out) << c.value;

  // Mode 1: a first piece of 36 bytes, later ones of 46, folded with CR LF TAB.
  std::string longValue;
  for (int i = 0; i < 30; ++i) longValue += "\x93\xfa";
  const std::string p = Param("name", longValue, 1, "");
  EXPECT_EQ(p.substr(0, 9), "\r\n\tname=\"");
  EXPECT_EQ(p.back(), '"');
  EncodedWordText decoded;
  decoded.AppendDecodedIso2022JpWords(p.substr(9, p.size() - 10).c_str());
  EXPECT_EQ(Str(decoded), longValue);
  EXPECT_EQ(p.find("\r\n\t", 3), 9 + 16 + 56 + 2u) << "the first word holds 18 characters";
}

// Python's email parser reads the parameters back as the values given.
TEST(EncodedWordText, MimeParametersAgreeWithPython) {
  if (!testing_oracle::HaveTool("python3")) GTEST_SKIP() << "python3 not present";
  const std::vector<std::string> values = {"plain.txt", "a\"b.txt", "C:\\dir\\x", "x\"; name=\"evil", "q\\\"",
                                           "a\r\nX-Injected: 1"};
  std::string message;
  for (const auto& v : values) message += "Content-Disposition: attachment;" + Param("filename", v, 0, "") + "\r\n";
  message += "\r\nbody\r\n";
  const char* script =
      "import sys, email\n"
      "from email.policy import compat32\n"
      "m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=compat32)\n"
      "print(len(m.keys()))\n"
      "for h in m.get_all('Content-Disposition'):\n"
      "    msg = email.message_from_string('Content-Disposition: ' + h + '\\n\\n')\n"
      "    print(msg.get_filename().encode('latin-1').hex())\n";
  std::string out;
  ASSERT_TRUE(testing_oracle::RunPython(script, message, &out));
  std::vector<std::string> lines;
  for (std::size_t pos = 0, end; (end = out.find('\n', pos)) != std::string::npos; pos = end + 1) {
    lines.push_back(out.substr(pos, end - pos));
  }
  ASSERT_EQ(lines.size(), values.size() + 1);
  EXPECT_EQ(lines[0], std::to_string(values.size())) << "no header leaked out of a parameter";
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::string got;
    for (std::size_t k = 0; k + 1 < lines[i + 1].size(); k += 2) {
      got += static_cast<char>(std::stoi(lines[i + 1].substr(k, 2), nullptr, 16));
    }
    std::string expected = values[i];
    for (char& ch : expected) {
      if (ch == '\r' || ch == '\n') ch = ' ';
    }
    EXPECT_EQ(got, expected) << values[i];
  }
}

TEST(HeaderTextEncoder, TextHeaders) {
  struct Case {
    std::string in;
    int lineLength;
    int mode;
    std::string out;
  };
  const Case cases[] = {
      // ASCII only: the generic encoder folds it, whatever the mode.
      {"hello world foo", 5, 1, "hello\r\n world\r\n foo"},
      {"Re: \x93\xfa\x96\x7b\x8c\xea\x82\xcc\x8c\x8f", 76, 1, "Re: =?ISO-2022-JP?B?GyRCRnxLXDhsJE43bxsoQg==?="},
      {"\x93\xfa\x96\x7b", 76, 0, "\x93\xfa\x96\x7b"},  // mode 0, no charset: unchanged
  };
  for (const auto& c : cases) {
    HeaderTextEncoder h;
    EXPECT_EQ(h.EncodeTextHeader(c.in.c_str(), c.lineLength, c.mode, ""), 0);
    EXPECT_EQ(Str(h), c.out) << c.in;
  }
  // Segments of L = 10 bytes: a long one ends with a fold, and the byte that
  // ended it follows the fold unless it is a blank, a tab or a comma, which is
  // written once, at the end of the segment.
  const Case segments[] = {
      {"\x93\xfa\x96\x7b abcdefghijkl,mno", 20, 1, "=?ISO-2022-JP?B?GyRCRnxLXBsoQg==?= abcdefghij\r\n\tkl,mno"},
      {"\x93\xfa\x96\x7b abcdefghij,mno", 20, 1, "=?ISO-2022-JP?B?GyRCRnxLXBsoQg==?= abcdefghij,\r\n\tmno"},
      {"\x93\xfa\x96\x7b abcdefghij mno", 20, 1, "=?ISO-2022-JP?B?GyRCRnxLXBsoQg==?= abcdefghij\r\n\tmno"},
      {"abc \x93\xfa\x96\x7b\x93\xfa\x96\x7b\x93\xfa\x96\x7b", 20, 1,
       "abc =?ISO-2022-JP?B?GyRCRnxLXEZ8S1xGfEtcGyhC?="},
  };
  for (const auto& c : segments) {
    HeaderTextEncoder h;
    EXPECT_EQ(h.EncodeTextHeader(c.in.c_str(), c.lineLength, c.mode, ""), 0);
    EXPECT_EQ(Str(h), c.out) << c.in;
  }
}

TEST(HeaderTextEncoder, AddressHeaders) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"\"\x93\xfa\x96\x7b \x91\xbe\x98\x59\" <taro@example.jp>",
       "=?ISO-2022-JP?B?GyRCRnxLXBsoQiAbJEJCQE86GyhC?= <taro@example.jp>"},
      {"\"Taro\" \x93\xfa\x96\x7b <t@x.jp>", "\"Taro\" =?ISO-2022-JP?B?GyRCRnxLXBsoQg==?= <t@x.jp>"},
      {"\"Taro\" <t@x.jp>", "\"Taro\" <t@x.jp>"},
      {"\"\x93\xfa\x96\x7b", "=?ISO-2022-JP?B?GyRCRnxLXBsoQg==?="},  // a quote left open
  };
  for (const auto& c : cases) {
    HeaderTextEncoder h;
    EXPECT_EQ(h.EncodeAddressHeader(c.in.c_str(), 76, 1, ""), 0);
    EXPECT_EQ(Str(h), c.out) << c.in;
  }
  // Mode 0: the non-ASCII words are encoded with the charset; the addresses
  // never are.
  const Case generic[] = {
      {"Jos\xc3\xa9 <j@x.es>", "=?UTF-8?B?Sm9zw6k=?= <j@x.es>"},
      {"\"Jos\xc3\xa9 P\xc3\xa9rez\" <j@x.es>, Ann <a@x.es>", "=?UTF-8?B?Sm9zw6kgUMOpcmV6?= <j@x.es>, Ann <a@x.es>"},
      {"Jos\xc3\xa9 P\xc3\xa9rez <j@x.es>", "=?UTF-8?B?Sm9zw6kgUMOpcmV6?= <j@x.es>"},
      {"Dr. Jos\xc3\xa9 <j@x.es>", "Dr. =?UTF-8?B?Sm9zw6k=?= <j@x.es>"},
      {"Ann <a@x.es>", "Ann <a@x.es>"},
  };
  for (const auto& c : generic) {
    HeaderTextEncoder h;
    EXPECT_EQ(h.EncodeAddressHeader(c.in.c_str(), 76, 0, "UTF-8"), 0);
    EXPECT_EQ(Str(h), c.out) << c.in;
  }
}

}  // namespace
}  // namespace velquor

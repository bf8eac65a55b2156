/*
 * Checks the string types that take header lines apart, fold and encode them, stuff dots into
 * message text and widen text to UTF-16. Most tests run a table of inputs against exact expected
 * bytes, so a change in where a line folds or a word ends shows up as a failure. Encoded output is
 * also decoded again, by CharsetConverter and by Python's email package where python3 is present.
 * Dot stuffing is the part with memory: its result depends on the blocks passed before, and the
 * tests call it in sequence to show that.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/text/charset_converter.h"
#include "foundation/text/charset_string.h"
#include "foundation/text/utf16_widening_string.h"
#include "platform/charsets/charsets.h"
#include "tool_oracle.h"
#include "test_util.h"

namespace velquor {
namespace {

using test_util::Str;

// Returns n copies in a row; zero or a negative n gives an empty string.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// After the call the string itself reads as the name, and the returned pointer gives the value. A
// line that begins with a blank is a continuation: its name is empty and exactly one blank is
// removed, so a tab and a space before the text leave the space.
TEST(CharsetString, SplitHeaderLine) {
  struct Case {
    std::string line;
    std::string name;
    std::string value;
  };
  // A colon inside double quotes does not end the name, hence the row with b:c. A line without a
  // colon is all name with an empty value.
  const Case cases[] = {
      {"Subject: Hello", "Subject", "Hello"},
      {"X:\t  v w", "X", "v w"},
      {"a\"b:c\": d", "a\"b:c\"", "d"},
      {" continued", "", "continued"},
      {"\t continued", "", " continued"},
      {"NoColon", "NoColon", ""},
      {":x", "", "x"},
      {"K:", "K", ""},
      // A first byte at or above 0x80 is part of the name, not a continuation.
      {"\xc3\xa9t\xc3\xa9: v", "\xc3\xa9t\xc3\xa9", "v"},
      {"\x01X: v", "\x01X", "v"},
  };
  for (const auto& c : cases) {
    CharsetString s(c.line.c_str());
    const char* value = s.SplitHeaderLine();
    ASSERT_NE(value, nullptr) << c.line;
    EXPECT_EQ(std::string(s.Data()), c.name) << c.line;
    EXPECT_EQ(std::string(value), c.value) << c.line;
  }
  // Only a string with no content gives null; callers can tell it from a line whose value is
  // merely empty.
  CharsetString empty;
  EXPECT_EQ(empty.SplitHeaderLine(), nullptr);
}

// Unfolding keeps just the last blank of a fold: CR LF, two spaces and a tab shrink to the tab. A
// CR LF with no blank after it is no fold and becomes a bare LF. Encoded words are decoded as
// well, so C3 and A9 split over a fold come out as one character.
TEST(CharsetString, AssignUnfoldedHeader) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"a\r\n  \tb", "a\tb"},
      {"a\r\nb", "a\nb"},
      {"a\r\n", "a\n"},
      {"a\r", "a\r"},
      {"a\rb\nc", "a\rb\nc"},
      {"a\r\n ", "a "},
      {"=?UTF-8?Q?caf=C3?=\r\n =?UTF-8?Q?=A9?= ok", "caf\xc3\xa9 ok"},
      {"=?ISO-8859-1?Q?a?=\r\n\t=?ISO-8859-1?Q?b?=", "ab"},
  };
  for (const auto& c : cases) {
    // The old content makes sure that the call replaces the string instead of appending to it.
    CharsetString s("old");
    EXPECT_EQ(s.AssignUnfoldedHeader(c.in.data(), static_cast<int>(c.in.size()), 0), 0);
    EXPECT_EQ(Str(s), c.out) << c.in;
  }
  // The length bounds the read, also inside a CR LF pair.
  CharsetString s;
  // Two bytes end the input between CR and LF, so the CR is treated as a lone one and stays.
  s.AssignUnfoldedHeader("a\r\n b", 2, 0);
  EXPECT_EQ(Str(s), "a\r");
  s.AssignUnfoldedHeader("=?ISO-8859-1?Q?caf=E9?=", 23, 28591);
  EXPECT_EQ(Str(s), "caf\xe9");
}

// lineLength is a threshold, not a limit. With 10, the blank after Subject is only the 8th
// character, so the line runs on to the blank after line, the 13th. The fold goes in front of the
// blank, which then opens the next line; a text without blanks stays in one piece.
TEST(CharsetString, AssignFolded) {
  struct Case {
    std::string in;
    int lineLength;
    std::string out;
  };
  // With folding on, CR and LF in the input each turn into a space, so a CR LF becomes two. Length
  // 0 turns folding off and copies the text unchanged, line breaks included.
  const Case cases[] = {
      {"abcd efg", 5, "abcd\r\n efg"},
      // Blanks that end the text stay, on the last line.
      {"abcd ", 5, "abcd "},
      {"abcd  \r\n", 5, "abcd    "},
      {"ab cd ", 3, "ab\r\n cd "},
      {"Subject line with several words here", 10, "Subject line\r\n with several\r\n words here"},
      {"a\r\nb", 10, "a  b"},
      {"a\r\nb", 0, "a\r\nb"},
      {"ab\tcd", 2, "ab\r\n\tcd"},
      {"nofoldpossible", 3, "nofoldpossible"},
      {"", 5, ""},
  };
  for (const auto& c : cases) {
    CharsetString s("old");
    EXPECT_EQ(s.AssignFolded(c.in.data(), static_cast<int>(c.in.size()), c.lineLength), 0);
    EXPECT_EQ(Str(s), c.out) << c.in << " / " << c.lineLength;
  }
}

// Only the stretches with non-ASCII characters are encoded; plain words around them stay readable.
// When two encoded words follow each other, the blank between them moves inside the second one
// (IGNy starts with a space), because decoders drop white space between adjacent words.
TEST(CharsetString, AssignEncodedHeaderByteForByte) {
  struct Case {
    std::string in;
    int lineLength;
    const char* charset;
    std::string out;
  };
  // An empty charset name switches encoding off. In the last row CR and LF become two spaces
  // before encoding, so the break does not reach the output even in encoded form.
  const Case cases[] = {
      // ASCII only: folded, never encoded.
      {"hello world foo", 5, "UTF-8", "hello\r\n world\r\n foo"},
      {"caf\xc3\xa9", 5, "", "caf\xc3\xa9"},
      {"hello world caf\xc3\xa9", 5, "UTF-8", "hello\r\n world\r\n =?UTF-8?B?Y2Fmw6k=?="},
      {"caf\xc3\xa9 au lait", 4, "UTF-8", "=?UTF-8?B?Y2Fmw6k=?=\r\n au lait"},
      {"caf\xc3\xa9 au lait", 2, "UTF-8", "=?UTF-8?B?Y2Fmw6k=?=\r\n au\r\n lait"},
      {"caf\xc3\xa9 cr\xc3\xa8me", 4, "UTF-8", "=?UTF-8?B?Y2Fmw6k=?=\r\n =?UTF-8?B?IGNyw6htZQ==?="},
      {"caf\xc3\xa9 cr\xc3\xa8me", 100, "UTF-8", "=?UTF-8?B?Y2Fmw6kgY3LDqG1l?="},
      {"caf\xc3\xa9\r\nx", 100, "UTF-8", "=?UTF-8?B?Y2Fmw6kgIHg=?="},
  };
  for (const auto& c : cases) {
    CharsetString s("old");
    EXPECT_EQ(s.AssignEncodedHeader(c.in.data(), static_cast<int>(c.in.size()), c.lineLength, c.charset, 0), 0);
    EXPECT_EQ(Str(s), c.out) << c.in;
  }
  CharsetString s;
  // The overload without a length reads up to the terminating NUL.
  s.AssignEncodedHeader("caf\xc3\xa9", 76, "UTF-8");
  EXPECT_EQ(Str(s), "=?UTF-8?B?Y2Fmw6k=?=");
}

// chunk is the number of source bytes aimed at per word, and 0 selects the default. Fourteen
// three-byte characters, 42 bytes, still fit the default; the fifteenth opens a second word.
TEST(CharsetString, EncodedWordsEndOnCharacterBoundaries) {
  struct Case {
    std::string in;
    const char* charset;
    int chunk;
    std::string out;
  };
  const std::string nichi = "\xe6\x97\xa5";  // three UTF-8 bytes
  // A character is never cut to meet chunk. With 2, the word after a has room for one more byte
  // but the next character needs three, so it moves to a word of its own and exceeds the chunk
  // there.
  const Case cases[] = {
      {Repeat(nichi, 14), "UTF-8", 0, "=?UTF-8?B?" "5pel5pel5pel5pel5pel5pel5pel5pel5pel5pel5pel5pel5pel5pel?="},
      {Repeat(nichi, 15), "UTF-8", 0,
       "=?UTF-8?B?5pel5pel5pel5pel5pel5pel5pel5pel5pel5pel5pel5pel5pel5pel?=\r\n =?UTF-8?B?5pel?="},
      {"abcdef", "UTF-8", 4, "=?UTF-8?B?YWJjZA==?=\r\n =?UTF-8?B?ZWY=?="},
      {"a" + nichi, "UTF-8", 2, "=?UTF-8?B?YQ==?=\r\n =?UTF-8?B?5pel?="},
      // Shift_JIS kanji whose trail bytes are at or above 0x80.
      {Repeat("\x93\xfa", 25), "Shift_JIS", 0,
       "=?Shift_JIS?B?k/qT+pP6k/qT+pP6k/qT+pP6k/qT+pP6k/qT+pP6k/qT+pP6k/qT+g==?=\r\n "
       "=?Shift_JIS?B?k/qT+pP6k/qT+g==?="},
      {"caf\xc3\xa9", "", 0, "caf\xc3\xa9"},
  };
  for (const auto& c : cases) {
    CharsetString s;
    EXPECT_EQ(s.AppendEncodedWords(c.in.data(), static_cast<int>(c.in.size()), c.charset, c.chunk), 0);
    EXPECT_EQ(Str(s), c.out) << c.in;
  }
}

// A long CJK subject: every word holds whole characters, and the words decode
// back to the subject (with Python's email package too, when present).
TEST(CharsetString, LongCjkSubjectSplitsIntoValidWords) {
  // The subject has 48 characters of three bytes each. Its 144 bytes need 192 Base64 digits, far
  // more than one encoded word may hold.
  const std::string subject = "\xe4\xbc\x9a\xe8\xad\xb0\xe3\x81\xae\xe3\x81\x94\xe6\xa1\x88\xe5\x86\x85" +
                              Repeat("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x83\x86\xe3\x82\xad\xe3\x82\xb9\xe3\x83\x88", 6);
  CharsetString header;
  header.AssignEncodedHeader(subject.c_str(), 60, "UTF-8");
  const std::string text = Str(header);
  std::size_t pos = 0;
  int words = 0;
  while ((pos = text.find("=?", pos)) != std::string::npos) {
    // Skips the 10 characters of =?UTF-8?B? so that the search for the closing mark starts in the
    // payload.
    const std::size_t end = text.find("?=", pos + 10);
    ASSERT_NE(end, std::string::npos);
    ByteString word;
    word.Assign(text.data() + pos, static_cast<int>(end + 2 - pos));
    // 75 is the longest encoded word that RFC 2047 allows, delimiters included.
    EXPECT_LE(word.Length(), 75);
    // Decoding one word alone, without conversion, exposes its raw bytes; a character cut at the
    // word's edge would make them invalid UTF-8.
    CharsetConverter::DecodeEncodedWordText(word);
    EXPECT_TRUE(word.IsValidUtf8()) << Str(word);
    pos = end + 2;
    ++words;
  }
  // Guards the loop above: with a single word it would prove nothing about splitting.
  EXPECT_GT(words, 1);
  ByteString decoded;
  decoded.Assign(text.c_str());
  CharsetConverter::DecodeEncodedWords(decoded, 0);
  EXPECT_EQ(Str(decoded), subject);
  // A plain return, not a skip, because the checks above have already run and should count.
  if (!testing_oracle::HaveTool("python3")) return;
  std::string out;
  ASSERT_TRUE(testing_oracle::RunPython("import sys, email\nfrom email.policy import default\n"
                                        "m = email.message_from_bytes(b'Subject: ' + open(sys.argv[1], 'rb').read() "
                                        "+ b'\\r\\n\\r\\n', policy=default)\n"
                                        "sys.stdout.buffer.write(str(m['Subject']).encode('utf-8'))\n",
                                        text, &out));
  EXPECT_EQ(out, subject);
}

// Python's email parser reads folded and encoded headers back as the text given.
TEST(CharsetString, FoldedHeadersAgreeWithPython) {
  if (!testing_oracle::HaveTool("python3")) GTEST_SKIP() << "python3 not present";
  const std::vector<std::string> subjects = {
      "A rather long subject line that has to be folded several times over",
      "Caf\xc3\xa9 cr\xc3\xa8me br\xc3\xbbl\xc3\xa9" "e and more plain words after the encoded ones",
      "plain start \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe4\xbb\xb6\xe5\x90\x8d then plain",
  };
  // All subjects go into one message as repeated headers; get_all returns them in order, so
  // answers pair with subjects by line.
  std::string message;
  for (const auto& s : subjects) {
    CharsetString header;
    // A length of 20 makes all three subjects fold.
    header.AssignEncodedHeader(s.c_str(), 20, "UTF-8");
    message += "Subject: " + Str(header) + "\r\n";
  }
  message += "\r\n";
  const char* script =
      "import sys, email\n"
      "from email.policy import default\n"
      "m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=default)\n"
      "for v in m.get_all('Subject'):\n"
      "    print(str(v).encode('utf-8').hex())\n";
  std::string out;
  ASSERT_TRUE(testing_oracle::RunPython(script, message, &out));
  std::size_t pos = 0;
  for (const auto& s : subjects) {
    const std::size_t end = out.find('\n', pos);
    ASSERT_NE(end, std::string::npos);
    std::string got;
    for (std::size_t i = pos; i + 1 < end; i += 2) got += static_cast<char>(std::stoi(out.substr(i, 2), nullptr, 16));
    pos = end + 1;
    EXPECT_EQ(got, s);
  }
}

// A dot at the start of a line is doubled and a bare LF becomes CR LF. Two facts must survive from
// block to block: whether the next byte starts a line, and whether the last byte was a CR.
// Otherwise a CR LF split over two blocks would gain a second CR. An empty block changes neither.
TEST(CharsetString, DotStuffing) {
  struct Case {
    std::vector<std::string> blocks;
    std::string out;
  };
  const Case cases[] = {
      {{".\n.x"}, "..\r\n..x"},
      {{"a.b"}, "a.b"},
      {{"a\r\n.\r\n"}, "a\r\n..\r\n"},
      // A bare LF gets its CR; a bare CR stays.
      {{"a\n\nb\r.c\r\n"}, "a\r\n\r\nb\r.c\r\n"},
      // The line state carries from block to block.
      {{"ab", ".c"}, "ab.c"},
      {{"ab\n", ".c"}, "ab\r\n..c"},
      {{"ab\r", "\n.c"}, "ab\r\n..c"},
      {{"ab\r", "", "\n"}, "ab\r\n"},
      {{"x", "", ".y"}, "x.y"},
      {{".", "."}, "..."},
  };
  for (const auto& c : cases) {
    // A new string counts as being at a line start, so a leading dot is doubled at once.
    CharsetString s;
    for (const auto& b : c.blocks) EXPECT_EQ(s.AppendDotStuffed(b.data(), static_cast<int>(b.size())), 0);
    EXPECT_EQ(Str(s), c.out) << c.blocks.size();
  }
  // Block by block through Assign, as a sender that empties its buffer.
  CharsetString s;
  // Assign replaces the bytes but keeps the line state. The CR went out with the first block, so
  // the LF gets none in the second, and the dot after it is doubled.
  s.AssignDotStuffed("x\r", 2);
  s.AssignDotStuffed("\n.y", 3);
  EXPECT_EQ(Str(s), "\n..y");
  s.AssignDotStuffed("mid", 3);
  s.AssignDotStuffed(".z", 2);
  EXPECT_EQ(Str(s), ".z");
  // Returns to the line-start state; without it the dot after .z would count as mid-line and stay
  // single.
  s.BeginDotStuffing();
  s.AssignDotStuffed(".new", 4);
  EXPECT_EQ(Str(s), "..new");
}

// Returns the UTF-16LE bytes with their two-byte terminator. Utf16Length counts bytes, not units:
// AB gives 4, and adding 2 makes 6. The bytes are copied out while s is still alive.
std::string Wide(const std::string& text) {
  Utf16WideningString s(text.c_str());
  const char* w = s.GetUtf16();
  return std::string(w, static_cast<std::size_t>(s.Utf16Length()) + 2);
}

// Low bytes come first: U+65E5 is E5 65. U+1F600 lies above FFFF and needs the surrogate pair D83D
// DE00, stored as 3D D8 00 DE.
TEST(Utf16WideningString, DecodesUtf8) {
  EXPECT_EQ(Wide("AB"), std::string("A\0B\0\0\0", 6));
  EXPECT_EQ(Wide("\xc3\xa9"), std::string("\xe9\0\0\0", 4));
  EXPECT_EQ(Wide("\xe6\x97\xa5"), std::string("\xe5\x65\0\0", 4));
  EXPECT_EQ(Wide("\xf0\x9f\x98\x80"), std::string("\x3d\xd8\x00\xde\0\0", 6));
  // Not UTF-8: each byte is one ISO-8859-1 unit.
  EXPECT_EQ(Wide("\xe9t\xe9"), std::string("\xe9\0t\0\xe9\0\0\0", 8));
  Utf16WideningString empty;
  EXPECT_STREQ(empty.GetUtf16(), "");
  // The same units as iconv's UTF-16LE for a non-ASCII password.
  const std::string password = "P\xc3\xa4ssw\xc3\xb6rd\xe2\x82\xac";
  // The password has nine characters, so the conversion writes 18 bytes and 64 leave ample room.
  unsigned char out[64];
  std::size_t n = 0;
  ASSERT_TRUE(platform::ConvertCharset(platform::CharsetFromName("UTF-8"), platform::CharsetFromName("UTF-16LE"),
                                       reinterpret_cast<const unsigned char*>(password.data()), password.size(), out,
                                       sizeof out, &n));
  // ConvertCharset's count has no terminator in it, so the two zero bytes are added before
  // comparing.
  EXPECT_EQ(Wide(password), std::string(reinterpret_cast<char*>(out), n) + std::string("\0\0", 2));
}

// The result and the capacity are in 16-bit units. A null buffer only asks for the size, and a
// length of 0 or -1 reads up to the NUL.
TEST(Utf16WideningString, WidenBytes) {
  unsigned char out[8] = {};
  EXPECT_EQ(Utf16WideningString::WidenBytes("a\xc3\xa9", 0, nullptr, 0), 2);
  // Two units do not fit into one, so the call returns 0 and leaves the first byte untouched.
  EXPECT_EQ(Utf16WideningString::WidenBytes("a\xc3\xa9", 3, out, 1), 0);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(Utf16WideningString::WidenBytes("a\xc3\xa9", 3, out, 2), 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), std::string("a\0\xe9\0", 4));
  EXPECT_EQ(Utf16WideningString::WidenBytes("ab", -1, out, 4), 2);
}

}  // namespace
}  // namespace velquor

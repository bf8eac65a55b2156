// The HTML mailer's walk: the plain text and the HTML written again for a
// table of documents, references re-escaped, the excluded and style
// contents, the HTML file's byte-order marks, Japanese mode and the
// settings.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "mail/html_mailer_engine.h"
#include "net/client/scripted_peer.h"
#include "test_util.h"

namespace velquor {
namespace {

// Runs one Configure call: "Name=value" sets, a bare "Name" reads. A null result comes back as an
// empty string, so the callers can compare it without a check of their own. The return code is
// dropped unless code is given, so a test that expects a refusal must pass it.
std::string Config(HtmlMailerEngine& e, const std::string& text, int* code = nullptr) {
  const char* result = nullptr;
  const int rc = e.Configure(text.c_str(), result);
  if (code != nullptr) *code = rc;
  return result != nullptr ? result : "";
}

// One document and what the walk makes of it. Both outputs are compared byte for byte, leading
// line breaks included. The name becomes part of the test's name, so it must be unique and hold
// only letters, digits or underscores.
struct WalkCase {
  const char* name;
  const char* html;
  const char* text;
  const char* rewritten;  // null: the HTML as given
};

class HtmlWalk : public ::testing::TestWithParam<WalkCase> {};

// SetMessageHtml runs the walk by itself, so both outputs are ready when it returns. Each case has
// its own engine and therefore sees the default settings.
TEST_P(HtmlWalk, TextAndHtml) {
  const WalkCase& c = GetParam();
  HtmlMailerEngine e;
  ASSERT_EQ(e.SetMessageHtml(c.html), 0) << test_util::Str(e.lastErrorText);
  EXPECT_EQ(test_util::Str(e.PlainText), c.text);
  EXPECT_EQ(test_util::Str(e.MessageHtml), c.rewritten != nullptr ? c.rewritten : c.html);
}

// The breaks come before a block's text: each P puts "\r\n\r\n" ahead, a table row "\r\n", a cell
// or list item two spaces, so one row with cells a and b reads "\r\n  a  b". Line breaks in the
// source count as spaces, and a run of them gives one space except inside PRE. In the rewritten
// HTML a self-closed "<br/>" becomes "<br></br>", while a plain BR, upper-case names and missing
// end tags stay as they were written.
const WalkCase kWalkCases[] = {
    {"Paragraphs", "<p>one</p><p>two</p>", "\r\n\r\none\r\n\r\ntwo", nullptr},
    {"SpacesCollapse", "<b>a  \r\n  b</b>", "a b", nullptr},
    {"PreKeepsSpaces", "<pre>a  \r\n  b</pre>", "a  \r\n  b", nullptr},
    {"Entities", "<i>&lt;b&gt; &amp; &quot;x&quot;</i>", "<b> & \"x\"", nullptr},
    {"NbspGivesSpaces", "<i>a&nbsp;&nbsp;b</i>", "a  b", nullptr},
    {"EntityNamesAnyCase", "<i>&LT;&Amp;</i>", "<&", "<i>&lt;&amp;</i>"},
    {"EmptyBr", "<i>a<br/>b</i>", "a\r\nb", "<i>a<br></br>b</i>"},
    {"TableRow", "<table><tr><td>a</td><td>b</td></tr></table>", "\r\n  a  b", nullptr},
    {"ListItems", "<ul><li>x</li><li>y</li></ul>", "\r\n\r\n  x\r\n  y", nullptr},
    {"Headings", "<h1>T</h1><div>d</div>", "\r\nT\r\nd", nullptr},
    {"BareAttribute", "<table><tr><td nowrap=\"\">a</td></tr></table>", "\r\n  a",
     "<table><tr><td nowrap>a</td></tr></table>"},
    {"QuoteChoice", "<a title='say \"hi\"' href=\"x\">l</a>", "l", nullptr},
    {"BothQuotesInValue", "<a title='a\"b&apos;c'>l</a>", "l", nullptr},
    {"CommentAndDoctype", "<!DOCTYPE html><!-- note --><b>x</b>", "x", nullptr},
    // Numeric references to markup characters come back as entities, never
    // as the markup they stand for.
    {"NumericMarkupReescaped", "<b>&#60;script&#62;alert(1)&#60;/script&#62;</b>", "<script>alert(1)</script>",
     "<b>&lt;script&gt;alert(1)&lt;/script&gt;</b>"},
    {"HexMarkupReescaped", "<b>&#x3C;i&#x3e; &#38; &#34;</b>", "<i> & \"", "<b>&lt;i&gt; &amp; &quot;</b>"},
    {"AttributeReferenceReescaped", "<a title=\"&#34;&#62;&#60;script\">l</a>", "l",
     "<a title=\"&quot;&gt;&lt;script\">l</a>"},
    {"OtherReferencesKept", "<b>&copy; &#233;</b>", "&copy; &#233;", nullptr},
    // HTML as it is written in the wild.
    {"UnquotedAndBareAttributes", "<td width=50 nowrap>x</td>", "  x", "<td width=\"50\" nowrap>x</td>"},
    {"BareAmpersandAndLessThan", "<p>a & b < c</p>", "\r\n\r\na & b < c", nullptr},
    {"StrayAndMissingEndTags", "<div>a</div></span><p>b", "\r\na\r\n\r\nb", nullptr},
    {"ScriptWithMarkupCharacters", "<script>if (a<b && c>d) {}</script>", "if (a<b && c>d) {}", nullptr},
    {"UpperCaseTags", "<P>one<BR>two</P>", "\r\n\r\none\r\ntwo", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Documents, HtmlWalk, ::testing::ValuesIn(kWalkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each CalcMessageText walks the document again with the settings in force at that moment. The
// last step gets the full HTML back, so the walk has to start from the text given to
// SetMessageHtml and not from the stripped MessageHtml.
TEST(HtmlWalkSettings, ExcludedAndStyleContent) {
  HtmlMailerEngine e;
  const std::string html = "<style>p{}</style><script>bad()</script><p>ok</p>";
  ASSERT_EQ(e.SetMessageHtml(html.c_str()), 0);
  EXPECT_EQ(test_util::Str(e.PlainText), "p{}bad()\r\n\r\nok");
  // The list is stored without the blanks around its names, as the read that follows shows.
  Config(e, "ExcludeTags= script , x ");
  EXPECT_EQ(Config(e, "ExcludeTags"), "script,x");
  // Setting names match in any letter case, and "yes" counts as true.
  Config(e, "removestylecontent=yes");
  EXPECT_EQ(Config(e, "RemoveStyleContent"), "True");
  ASSERT_EQ(e.CalcMessageText(), 0);
  // The style text goes because of RemoveStyleContent, the script text because of ExcludeTags. In
  // the HTML only the contents are dropped; the start and end tags remain as empty pairs.
  EXPECT_EQ(test_util::Str(e.PlainText), "\r\n\r\nok");
  EXPECT_EQ(test_util::Str(e.MessageHtml), "<style></style><script></script><p>ok</p>");
  // "on" is no true word; an empty list excludes nothing.
  Config(e, "RemoveStyleContent=on");
  EXPECT_EQ(Config(e, "RemoveStyleContent"), "False");
  Config(e, "ExcludeTags=");
  ASSERT_EQ(e.CalcMessageText(), 0);
  EXPECT_EQ(test_util::Str(e.MessageHtml), html);
}

// Every switch read here starts as "False", and the word true is taken in any letter case. An
// unknown name is answered with -1.
TEST(HtmlWalkSettings, NamesAndDefaults) {
  HtmlMailerEngine e;
  EXPECT_EQ(Config(e, "SkipEmptyPlaintextPart"), "False");
  EXPECT_EQ(Config(e, "UseTempFile"), "False");
  EXPECT_EQ(Config(e, "ConvertImgData2CID"), "False");
  EXPECT_EQ(Config(e, "AllowAbsolutePaths"), "False");
  Config(e, "SkipEmptyPlaintextPart=TRUE");
  EXPECT_TRUE(e.SkipEmptyPlaintextPart);
  Config(e, "UseTempFile=true");
  EXPECT_TRUE(e.UseTempFile);
  // Names of the lower levels reach them.
  Config(e, "TempFilePath=/tmp/x");
  EXPECT_EQ(test_util::Str(e.TempFilePath), "/tmp/x");
  int rc = 0;
  Config(e, "NoSuchName", &rc);
  EXPECT_EQ(rc, -1);
}

TEST(HtmlWalkSettings, ParseHtmlOffSendsTheHtmlUnchanged) {
  HtmlMailerEngine e;
  // Has to be set before SetMessageHtml, which walks the document at once. With it off there is no
  // plain text, the image is not listed and its src does not turn into a cid.
  e.ParseHtml = false;
  ASSERT_EQ(e.SetMessageHtml("<p>a<img src=\"x.png\"></p>"), 0);
  EXPECT_EQ(test_util::Str(e.MessageHtml), "<p>a<img src=\"x.png\"></p>");
  EXPECT_EQ(test_util::Str(e.PlainText), "");
  EXPECT_EQ(e.ImageCount(), 0);
}

class HtmlFileLoad : public ::testing::Test {
 protected:
  // Binary mode keeps the bytes exactly as given, which the marks and the zero bytes of UTF-16
  // need. The stream is a temporary and closes at the end of its statement, so the file is
  // complete before its path is returned.
  std::string Write(const std::string& name, const std::string& bytes) {
    std::ofstream(folder_.File(name), std::ios::binary) << bytes;
    return folder_.File(name);
  }
  peer_test::PeerFolder folder_;
};

TEST_F(HtmlFileLoad, ByteOrderMarks) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // "é" after each mark: the text holds it as UTF-8, whatever the file's
  // encoding; without a mark the bytes pass as they are.
  std::string utf16le = std::string("\xFF\xFE", 2);
  std::string utf16be = std::string("\xFE\xFF", 2);
  // Widens each Latin-1 byte to a 16-bit unit, which works because code points below 0x100 equal
  // their Latin-1 byte. E9 becomes E9 00 in little-endian order and 00 E9 in big-endian order.
  for (char c : std::string("<b>x\xE9</b>")) {
    utf16le += c;
    utf16le += '\0';
    utf16be += '\0';
    utf16be += c;
  }
  // The first letter of a name selects the expected HTML below: 'p' is the file without a mark,
  // anything else expects the reference. A new marked file must not have a name that starts with
  // 'p'.
  const Case cases[] = {
      {"utf8.html", "\xEF\xBB\xBF<b>x\xC3\xA9</b>"},
      {"utf16le.html", utf16le},
      {"utf16be.html", utf16be},
      {"plain.html", "<b>x\xC3\xA9</b>"},
  };
  for (const Case& c : cases) {
    HtmlMailerEngine e;
    ASSERT_EQ(e.SetHtmlFile(Write(c.name, c.bytes).c_str()), 0) << c.name << test_util::Str(e.lastErrorText);
    EXPECT_EQ(test_util::Str(e.PlainText), "x\xC3\xA9") << c.name;
    // A Unicode document's characters stay references in the HTML.
    EXPECT_EQ(test_util::Str(e.MessageHtml), c.name[0] == 'p' ? "<b>x\xC3\xA9</b>" : "<b>x&#233;</b>") << c.name;
    // Loading a file also makes its folder the base directory.
    EXPECT_EQ(test_util::Str(e.BaseDirectory), folder_.Path()) << c.name;
  }
  HtmlMailerEngine e;
  EXPECT_EQ(e.SetHtmlFile(folder_.File("missing.html").c_str()), HtmlMailerEngine::kCantOpenHtmlFile);
  EXPECT_EQ(test_util::Str(e.lastErrorText), "Can't open HTMLFile.");
}

// A page name without a folder part gives "." as the base directory. The second engine shows that
// this holds even when the file can't be opened.
TEST_F(HtmlFileLoad, FileWithoutFolderResolvesAgainstTheCurrentOne) {
  HtmlMailerEngine e;
  e.HtmlFile.Assign("page.html");
  // SetHtmlFile would read it: only the folder rule is looked at here.
  ASSERT_EQ(e.SetHtmlFile(""), 0);
  e.SetBaseDirectory(nullptr);
  EXPECT_EQ(test_util::Str(e.BaseDirectory), ".");
  HtmlMailerEngine f;
  EXPECT_EQ(f.SetHtmlFile("no-such-page.html"), HtmlMailerEngine::kCantOpenHtmlFile);
  EXPECT_EQ(test_util::Str(f.BaseDirectory), ".");
}

// The plain text is converted while the HTML keeps its Shift_JIS bytes. 93 FA becomes 46 7C ("F|")
// and 96 7B becomes 4B 5C ("K\"), between ESC $ B, which switches to the two-byte set, and ESC (
// B, which returns to ASCII.
TEST(HtmlWalkJapanese, TextBecomesIso2022Jp) {
  HtmlMailerEngine e;
  e.CharsetMode = 1;
  // "日本" in Shift_JIS.
  ASSERT_EQ(e.SetMessageHtml("<p>\x93\xfa\x96\x7b</p>"), 0);
  EXPECT_EQ(test_util::Str(e.PlainText), "\r\n\r\n\x1b$BF|K\\\x1b(B");
  EXPECT_EQ(test_util::Str(e.MessageHtml), "<p>\x93\xfa\x96\x7b</p>");
}

TEST(HtmlReferences, ContentIdsAndImageNames) {
  ByteString id;
  // Letters stay, other characters are replaced by their decimal byte value: '/' is 47 and '.' is
  // 46. The byte counts as unsigned, so E9 followed by a space gives 233 and 32, joined to
  // "23332".
  HtmlMailerEngine::MakeContentId("img/a.png", id);
  EXPECT_EQ(test_util::Str(id), "img47a46png");
  HtmlMailerEngine::MakeContentId("\xE9 ", id);
  EXPECT_EQ(test_util::Str(id), "23332");
  // The extension decides, in any letter case and with blanks around the name ignored. It must
  // follow a dot and be the last one, so "png" and "a.png.txt" are no images.
  for (const char* name : {"a.jpg", " B.PNG ", "c.gif", "d.jpeg", "e.bmp"}) EXPECT_TRUE(HtmlMailerEngine::IsImageFile(name)) << name;
  for (const char* name : {"a.txt", "png", "a.png.txt", ""}) EXPECT_FALSE(HtmlMailerEngine::IsImageFile(name)) << name;
}

TEST(HtmlReferences, RemoteAndBaseReferencesStay) {
  HtmlMailerEngine e;
  // The second image has a relative name, but the remote BASE before it makes it remote too, so
  // neither is listed.
  const std::string html = "<img src=\"https://x.example/a.png\"><base href=\"http://x.example/\"><img src=\"b.png\">";
  ASSERT_EQ(e.SetMessageHtml(html.c_str()), 0);
  EXPECT_EQ(test_util::Str(e.MessageHtml), html);
  EXPECT_EQ(e.ImageCount(), 0);
  // A local BASE is joined to the name.
  ASSERT_EQ(e.SetMessageHtml("<base href=\"pics\"><img src=\"b.png\">"), 0);
  // The joined name is what gets listed, and the content id is made from it as well: the '/' of
  // "pics/b.png" shows up as 47 in the cid.
  EXPECT_EQ(std::string(e.GetImageFile(0)), "pics/b.png");
  EXPECT_EQ(test_util::Str(e.MessageHtml), "<base href=\"pics\"><img src=\"cid:pics47b46png\">");
}

TEST(HtmlReferences, AtMost256EntriesEachTheRestKeepTheirCid) {
  HtmlMailerEngine e;
  std::string html;
  // Two images more than the list holds. The last, i257.png, is not listed but is still rewritten
  // to cid:i25746png. The stylesheet after them is counted in its own list, so the full image list
  // does not keep it out.
  for (int i = 0; i < 258; ++i) html += "<img src=\"i" + std::to_string(i) + ".png\">";
  html += "<link href=\"s.css\">";
  ASSERT_EQ(e.SetMessageHtml(html.c_str()), 0);
  EXPECT_EQ(e.ImageCount(), 256);
  EXPECT_EQ(e.ImageTypes.Count(), 256);
  EXPECT_EQ(e.LinkedResources.Count(), 1u);
  EXPECT_NE(test_util::Str(e.MessageHtml).find("<img src=\"cid:i25746png\">"), std::string::npos);
  // The engine's image list answers its index errors.
  EXPECT_STREQ(e.GetImageFile(256), "");
  EXPECT_EQ(test_util::Str(e.lastErrorText), "Invalid image index.");
  EXPECT_EQ(e.SetImageFile(-1, "x"), HtmlMailerEngine::kBadImageIndex);
  ASSERT_EQ(e.SetImageCount(0), 0);
  EXPECT_EQ(e.SetImageId(0, "x"), HtmlMailerEngine::kBadImageIndex);
  EXPECT_EQ(test_util::Str(e.lastErrorText), "No images available.");
}

}  // namespace
}  // namespace velquor

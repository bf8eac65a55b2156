// The HTML mailer's messages as aiosmtpd stored them and Python's email
// package reads them: related over alternative with the image and resource
// parts, the single-level forms, attachments, Japanese mode, the queue, and
// the files a message may read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mail/html_mailer_engine.h"
#include "mail/smtp_sink_fixture.h"
#include "test_util.h"

namespace velquor {
namespace {

// HTML messages are built by an engine subclass, sent to the local sink and compared with what a
// Python script prints about the stored file. Setting the HTML, from text or from a file, is the
// step that derives the plain text, collects images and linked resources and rewrites their
// references to content ids; PerformHtmlAction(1) then sends the result. Base directory and
// settings therefore have to be in place before the HTML is set. Tree must run before the part
// files are read, as they hold the decoded leaves of the message parsed last. This subclass
// collects the Error events as text lines.
class Mailer : public HtmlMailerEngine {
 public:
  int FireError(int code, const char* text) override {
    errors += std::to_string(code) + " " + text + "\n";
    return 0;
  }
  std::string errors;
};

// Returns the answer and drops the return code, so a setting that was refused shows up just
// through its effect in the test.
std::string Config(HtmlMailerEngine& e, const std::string& text) {
  const char* result = nullptr;
  e.Configure(text.c_str(), result);
  return result != nullptr ? result : "";
}

class HtmlMailerSession : public SmtpSinkTest {
 protected:
  // The nested tree of a stored message as Python's email package reads it.
  std::string Tree(const std::string& stored) {
    peer_test::PeerProcess parser;
    std::string script = std::string(VELQUOR_TEST_DATA) + "/../mail/mime_tree.py";
    // The extra arguments ask for the indented form and for the values of the X-Host header, which
    // adds a header line and a "defects" line above the tree.
    if (!parser.Start({"/usr/bin/python3", script, folder_.File(stored), "nested", "X-Host"},
                      folder_.File("tree.out")) ||
        !parser.WaitForExit(20000)) {
      return "parser did not run";
    }
    return folder_.Read("tree.out");
  }
  void PrepareMailer(Mailer& e) {
    Prepare(e);
    ASSERT_EQ(e.Recipients.AddAddresses("bo@y.example", 0), 0);
    e.Subject.Assign("Page");
    // The site folder lies inside folder_, so a test can place one file beside it, outside the
    // page's folder, and another below it.
    site_ = folder_.File("site");
    std::filesystem::create_directories(site_ + "/img");
  }
  // Takes a full path, not a name, and the folder must already exist. The stream closes at the end
  // of the statement, so the file is complete when the path is returned.
  std::string Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // The tree below the header lines.
  static std::string Nested(const std::string& tree) {
    const size_t at = tree.find("defects [");
    return at == std::string::npos ? tree : tree.substr(tree.find('\n', at) + 1);
  }
  std::string site_;
};

TEST_F(HtmlMailerSession, RelatedOverAlternativeWithImagesAndResources) {
  START_SINK("plain");
  Mailer e;
  PrepareMailer(e);
  const std::string png(300, '\x89'), gif = "GIF89a-bytes", css = "p { color: red }", note = "a note";
  Write(site_ + "/img/a.png", png);
  // This name is exactly the content id that img/a.png gets, since "/" is character 47 and "." is
  // 46. Without a check for ids already taken, two parts would share one id.
  Write(site_ + "/img47a46png", "other");
  Write(site_ + "/my pic.png", "spaced");
  Write(site_ + "/bg.GIF", gif);
  Write(site_ + "/note.txt", note);
  Write(site_ + "/style.css", css);
  // The page mixes references that must become parts with ones that must stay: a path from the
  // root, a web address and an existing cid. The note is named as a table background, yet it
  // travels as a linked resource because it is not an image.
  const std::string html =
      "<html><head><link rel=\"stylesheet\" href=\"style.css\"><link href=\"/abs.css\"></head>"
      "<body><p>Hi <img src=\"img/a.png\"> again <img src=\"img/a.png\"></p>"
      "<img src=\"img47a46png\"><img src=\"my%20pic.png\"><img src=\"http://x.example/r.png\">"
      "<img src=\"cid:kept\"><table><tr><td background=\"bg.GIF\">a</td><td background=\"note.txt\">b</td></tr>"
      "</table></body></html>";
  ASSERT_EQ(e.SetHtmlFile(Write(site_ + "/page.html", html).c_str()), 0) << test_util::Str(e.lastErrorText);
  ASSERT_EQ(e.Charset.Assign("utf-8"), 0);
  ASSERT_EQ(e.SetMailerOtherHeaders("X-Host: kept"), 0);
  // img/a.png is used twice but counted once. The others are img47a46png, my pic.png and bg.GIF.
  EXPECT_EQ(e.ImageCount(), 4);
  const std::string rewritten = test_util::Str(e.MessageHtml);
  EXPECT_NE(rewritten.find("<img src=\"cid:img47a46png\"> again <img src=\"cid:img47a46png\">"), std::string::npos);
  // One name mapping to the id of another gets an id of its own.
  EXPECT_NE(rewritten.find("<img src=\"cid:img47a46png-2\">"), std::string::npos) << rewritten;
  EXPECT_NE(rewritten.find("href=\"/abs.css\""), std::string::npos);
  EXPECT_NE(rewritten.find("src=\"http://x.example/r.png\""), std::string::npos);
  EXPECT_NE(rewritten.find("src=\"cid:kept\""), std::string::npos);
  ASSERT_EQ(e.PerformHtmlAction(1), 0) << test_util::Str(e.lastErrorText);
  // The seven children are the alternative, four images and two resources. The file without an
  // extension falls back to application/octet-stream. For my%20pic.png the id is made from the
  // reference as written, with "%" as 37, while the file is found under its decoded name.
  EXPECT_EQ(Tree("message.1"),
            "top 1 1 multipart/related\n"
            "X-Host ['kept']\n"
            "defects []\n"
            "multipart/related 7\n"
            "  multipart/alternative 2\n"
            "    text/plain quoted-printable - cid= charset=utf-8 21\n"
            "    text/html quoted-printable - cid= charset=utf-8 " + std::to_string(rewritten.size()) + "\n"
            "  image/png base64 inline cid=<img47a46png> charset= 300\n"
            "  application/octet-stream base64 inline cid=<img47a46png-2> charset= 5\n"
            "  image/png base64 inline cid=<my3720pic46png> charset= 6\n"
            "  image/gif base64 inline cid=<bg46GIF> charset= 12\n"
            "  text/css quoted-printable attachment cid=<style46css> charset= 16\n"
            "  text/plain quoted-printable attachment cid=<note46txt> charset= 6\n");
  // Both images leave no trace in the text. The length is 4 for the leading line ends, 9 for "Hi
  // again ", 2 for the line end and 6 for the cells, 21 in total.
  EXPECT_EQ(folder_.Read("part.0"), "\r\n\r\nHi again \r\n  a  b");
  EXPECT_EQ(folder_.Read("part.1"), rewritten);
  EXPECT_EQ(folder_.Read("part.2"), png);
  EXPECT_EQ(folder_.Read("part.5"), gif);
  EXPECT_EQ(folder_.Read("part.6"), css);
  // The host's headers come back, and the next message again carries one
  // MIME-Version and one Content-Type.
  EXPECT_EQ(test_util::Str(e.OtherHeaders), "X-Host: kept\r\n");
  ASSERT_EQ(e.PerformHtmlAction(1), 0) << test_util::Str(e.lastErrorText);
  const std::string second = Tree("message.2");
  // The second search starts after the first line end, so the comparison covers the first two
  // lines.
  EXPECT_EQ(second.substr(0, second.find('\n', second.find('\n') + 1)), "top 1 1 multipart/related\nX-Host ['kept']");
}

TEST_F(HtmlMailerSession, SingleLevelForms) {
  START_SINK("plain");
  Mailer e;
  PrepareMailer(e);
  // No images: the alternative is the message.
  ASSERT_EQ(e.SetMessageHtml("<p>one</p>"), 0);
  ASSERT_EQ(e.PerformHtmlAction(1), 0) << test_util::Str(e.lastErrorText);
  std::string tree = Tree("message.1");
  // The text is two line ends and "one", 7 bytes in all; the HTML is sent as given, 10 bytes.
  EXPECT_EQ(Nested(tree),
            "multipart/alternative 2\n"
            "  text/plain quoted-printable - cid= charset= 7\n"
            "  text/html quoted-printable - cid= charset= 10\n");
  EXPECT_EQ(tree.substr(0, 29), "top 1 1 multipart/alternative");
  // No HTML: the plain text alone, without MIME headers.
  ASSERT_EQ(e.SetMessageHtml(""), 0);
  // Set after the HTML, because setting the HTML can replace the plain text.
  ASSERT_EQ(e.SetPlainText("just text"), 0);
  ASSERT_EQ(e.PerformHtmlAction(1), 0);
  tree = Tree("message.2");
  EXPECT_EQ(tree.substr(0, 18), "top 0 0 text/plain") << tree;
  EXPECT_EQ(folder_.Read("part.0"), "just text\r\n");
  // An empty text left out: the HTML alone, then the HTML first in related.
  Config(e, "SkipEmptyPlaintextPart=true");
  // With conversion off no text is made from the HTML, so the skip setting has an empty text to
  // leave out.
  e.ParseHtml = false;
  ASSERT_EQ(e.SetMessageHtml("<b>only</b>"), 0);
  ASSERT_EQ(e.PerformHtmlAction(1), 0);
  tree = Tree("message.3");
  EXPECT_EQ(tree.substr(0, 17), "top 1 1 text/html") << tree;
  EXPECT_EQ(folder_.Read("part.0"), "<b>only</b>\r\n");
  e.ParseHtml = true;
  Write(site_ + "/i.png", "png");
  // HTML given as text has no folder of its own, so the base directory has to be known before the
  // reference is looked up.
  e.SetBaseDirectory(site_.c_str());
  ASSERT_EQ(e.SetMessageHtml("<img src=\"i.png\">"), 0);
  // Emptied after the HTML is set, so that conversion cannot fill it again. The related message
  // then starts with the HTML itself and has no alternative level.
  ASSERT_EQ(e.SetPlainText(""), 0);
  ASSERT_EQ(e.PerformHtmlAction(1), 0) << test_util::Str(e.lastErrorText);
  tree = Tree("message.4");
  // The rewritten tag is 10 + 4 + 6 + 2 = 22 characters, counting the opening, "cid:", the id and
  // the closing.
  EXPECT_EQ(Nested(tree),
            "multipart/related 2\n"
            "  text/html quoted-printable - cid= charset= 22\n"
            "  image/png base64 inline cid=<i46png> charset= 3\n");
}

TEST_F(HtmlMailerSession, AttachmentsMakeTheRelatedMessageTheFirstPart) {
  START_SINK("plain");
  Mailer e;
  PrepareMailer(e);
  Write(site_ + "/i.gif", "gif");
  e.SetBaseDirectory(site_.c_str());
  ASSERT_EQ(e.SetMessageHtml("<p>see <img src=\"i.gif\"></p>"), 0);
  ASSERT_EQ(e.AddAttachment(Write(site_ + "/report.pdf", "%PDF").c_str()), 0);
  // The same message is sent twice from one engine, and the tree must not depend on the setting.
  // Nothing is set again between the rounds, so HTML, image and attachment outlive a send.
  for (const bool tempFile : {false, true}) {
    Config(e, tempFile ? "UseTempFile=true" : "UseTempFile=false");
    ASSERT_EQ(e.PerformHtmlAction(1), 0) << test_util::Str(e.lastErrorText);
    const std::string tree = Tree(tempFile ? "message.2" : "message.1");
    EXPECT_EQ(Nested(tree),
              "multipart/mixed 2\n"
              "  multipart/related 2\n"
              "    multipart/alternative 2\n"
              "      text/plain quoted-printable - cid= charset= 8\n"
              "      text/html quoted-printable - cid= charset= 33\n"
              "    image/gif base64 inline cid=<i46gif> charset= 3\n"
              "  application/pdf base64 attachment cid= charset= 4\n")
        << tempFile;
  }
}

TEST_F(HtmlMailerSession, JapaneseModeAndTheQueue) {
  START_SINK("plain");
  Mailer e;
  PrepareMailer(e);
  e.CharsetMode = 1;
  // The bytes are Shift_JIS, two for each of the two characters. In this mode the engine converts
  // them before sending.
  ASSERT_EQ(e.SetMessageHtml("<p>\x93\xfa\x96\x7b</p>"), 0);
  ASSERT_EQ(e.PerformHtmlAction(1), 0) << test_util::Str(e.lastErrorText);
  EXPECT_EQ(e.CharsetMode, 1);
  const std::string tree = Tree("message.1");
  // Two line ends make 4 bytes, the switch to the Japanese set 3, the two characters 4 and the
  // switch back 3, which gives 14. The HTML has 7 bytes of tags around the same 10.
  EXPECT_NE(tree.find("  text/plain quoted-printable - cid= charset=iso-2022-jp 14\n"), std::string::npos) << tree;
  EXPECT_NE(tree.find("  text/html quoted-printable - cid= charset=iso-2022-jp 17\n"), std::string::npos) << tree;
  // "日本" in ISO-2022-JP in both parts, as their charset says.
  EXPECT_EQ(folder_.Read("part.0").substr(4), "\x1b$BF|K\\\x1b(B");
  EXPECT_EQ(folder_.Read("part.1"), "<p>\x1b$BF|K\\\x1b(B</p>");
  // The queue: the same message in a file, the mode restored.
  const std::string queue = folder_.File("queue");
  std::filesystem::create_directory(queue);
  ByteString name;
  ASSERT_EQ(e.QueueHtmlMessage(queue.c_str(), name), 0) << test_util::Str(e.lastErrorText);
  EXPECT_EQ(e.CharsetMode, 1);
  const std::string queued = peer_test::ReadWhole(test_util::Str(name));
  EXPECT_NE(queued.find("Content-Type: multipart/alternative;"), std::string::npos);
  EXPECT_NE(queued.find("charset=\"iso-2022-jp\""), std::string::npos);
  ASSERT_EQ(e.ProcessQueue(queue.c_str()), 0) << test_util::Str(e.lastErrorText);
  // The charset has to be in the queued file itself, since the message is sent from there.
  EXPECT_NE(Tree("message.2").find("charset=iso-2022-jp 14"), std::string::npos);
}

TEST_F(HtmlMailerSession, ReferencesReadOnlyFilesBelowTheHtmlFolder) {
  START_SINK("plain");
  Mailer e;
  PrepareMailer(e);
  // Beside the site folder, not below it: the one file the page must not be able to pull in.
  const std::string outside = folder_.File("secret.png");
  Write(outside, "secret");
  Write(site_ + "/ok.png", "ok");
  // The link lies inside the folder but its target does not, so comparing the names alone would
  // not be enough.
  ASSERT_EQ(symlink(outside.c_str(), (site_ + "/link.png").c_str()), 0);
  // Each reference leads to the same outside file by another route: a parent path, an absolute
  // path, a file URL, the link, percent-encoded slashes, a base of "/" with the leading slash
  // removed, and backslashes.
  const std::string html = "<img src=\"../secret.png\"><img src=\"" + outside + "\"><img src=\"file://" + outside +
                           "\"><img src=\"link.png\"><img src=\"img/..%2F..%2Fsecret.png\"><base href=\"/\">"
                           "<img src=\"" + outside.substr(1) + "\"><link href=\"..\\secret.png\">";
  // The empty base at the end cancels the "/" set earlier, so ok.png is looked up in the page's
  // folder again.
  ASSERT_EQ(e.SetHtmlFile(Write(site_ + "/page.html", html + "<base href=\"\"><img src=\"ok.png\">").c_str()), 0);
  // Nothing outside is referred to; the file inside is.
  EXPECT_EQ(e.ImageCount(), 1);
  EXPECT_EQ(std::string(e.GetImageFile(0)), "ok.png");
  EXPECT_EQ(e.LinkedResources.Count(), 0u);
  EXPECT_EQ(test_util::Str(e.MessageHtml).find("cid:"), test_util::Str(e.MessageHtml).rfind("cid:"));
  // A name the host puts in the list is checked as well.
  ASSERT_EQ(e.SetImageFile(0, "../secret.png"), 0);
  EXPECT_EQ(e.PerformHtmlAction(1), kMimeFileNotFound);
  EXPECT_EQ(test_util::Str(e.lastErrorText), "Image file outside BaseDirectory: ../secret.png");
  EXPECT_EQ(folder_.Read("message.1"), "");
  // The host may allow it: each way of naming the file outside is taken.
  Config(e, "AllowAbsolutePaths=true");
  // The page is loaded again because references are judged when the HTML is set; changing the
  // setting alone would not revisit them.
  ASSERT_EQ(e.SetHtmlFile((site_ + "/page.html").c_str()), 0);
  EXPECT_EQ(e.ImageCount(), 5);
  EXPECT_EQ(e.LinkedResources.Count(), 1u);
  ASSERT_EQ(e.SetHtmlFile(""), 0);
  ASSERT_EQ(e.SetMessageHtml(("<img src=\"" + outside + "\"><img src=\"img/..%2F..%2Fsecret.png\">").c_str()), 0);
  ASSERT_EQ(e.PerformHtmlAction(1), 0) << test_util::Str(e.lastErrorText);
  // The three children are the alternative and two images. Both names lead to one file, yet each
  // gets a part of its own.
  EXPECT_NE(Tree("message.1").find("multipart/related 3"), std::string::npos);
  EXPECT_EQ(folder_.Read("part.2"), "secret");
  EXPECT_EQ(folder_.Read("part.3"), "secret");
}

// HTML given as text resolves an absolute image path as it stands when
// absolute paths are allowed (the base is then "."); and with no Charset,
// text and HTML outside ASCII are declared UTF-8.
TEST_F(HtmlMailerSession, AbsoluteImagesOfHtmlTextAndUtf8Parts) {
  START_SINK("plain");
  Mailer e;
  PrepareMailer(e);
  // An absolute path outside the working directory, so this image is found just because the
  // setting allows it.
  const std::string image = Write(site_ + "/img/p.png", "png bytes");
  Config(e, "AllowAbsolutePaths=true");
  const std::string html = "<p>K\xC3\xB6ln</p><img src=\"" + image + "\">";
  ASSERT_EQ(e.SetMessageHtml(html.c_str()), 0);
  ASSERT_EQ(e.PerformHtmlAction(1), 0) << test_util::Str(e.lastErrorText);
  const std::string tree = Nested(Tree("message.1"));
  EXPECT_NE(tree.find("multipart/related 2"), std::string::npos) << tree;
  EXPECT_NE(tree.find("text/plain quoted-printable - cid= charset=utf-8"), std::string::npos) << tree;
  EXPECT_NE(tree.find("text/html quoted-printable - cid= charset=utf-8"), std::string::npos) << tree;
  EXPECT_EQ(folder_.Read("part.2"), "png bytes");
  EXPECT_NE(folder_.Read("part.0").find("K\xC3\xB6ln"), std::string::npos);
}

TEST_F(HtmlMailerSession, DataUrlsBecomeParts) {
  START_SINK("plain");
  Mailer e;
  PrepareMailer(e);
  // A PNG of one pixel, 70 bytes.
  const std::string base64 =
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==";
  // The first image is valid base64. The second lacks the base64 marker and the third is neither
  // base64 nor an image, so both must fail to convert.
  const std::string html = "<img src=\"data:image/png;base64," + base64 + "\"><img src=\"data:image/png,abc\">"
                           "<img src=\"data:text/plain;charset=x,abc\">";
  ASSERT_EQ(e.SetMessageHtml(html.c_str()), 0);
  EXPECT_EQ(test_util::Str(e.MessageHtml), html) << "written unchanged while the setting is off";
  Config(e, "ConvertImgData2CID=true");
  // Turning the setting on does not touch HTML that is already set; this call goes through it
  // again.
  ASSERT_EQ(e.CalcMessageText(), 0);
  ASSERT_EQ(e.ImageCount(), 1);
  const std::string id = e.GetImageId(0);
  // The prefix "data-image47png-sha1-" has 21 characters, with 47 for the slash, and a SHA-1
  // digest of 20 bytes takes 40 hexadecimal digits.
  ASSERT_EQ(id.size(), 21u + 40u);
  EXPECT_EQ(id.substr(0, 21), "data-image47png-sha1-");
  EXPECT_EQ(std::string(e.GetImageType(0)), "image/png");
  // A reference that cannot be converted is left with an empty source and reported as an Error
  // event, while the call itself still returns 0.
  EXPECT_EQ(test_util::Str(e.MessageHtml), "<img src=\"cid:" + id + "\"><img src=\"\"><img src=\"\">");
  EXPECT_EQ(e.errors, "-1 Failed to convert IMG data to CID: data:image/png,abc\n"
                      "-1 Failed to convert IMG data to CID: data:text/plain;charset=x,abc\n");
  ASSERT_EQ(e.PerformHtmlAction(1), 0) << test_util::Str(e.lastErrorText);
  const std::string tree = Tree("message.1");
  EXPECT_NE(tree.find("  image/png base64 inline cid=<" + id + "> charset= 70\n"), std::string::npos) << tree;
  // The digest is SHA-1 of the decoded bytes, as Python computes it.
  peer_test::PeerProcess sha;
  // part.2 is the image, after the text and the HTML. The digest is put in upper case to match the
  // id, and print adds the line end expected below.
  ASSERT_TRUE(sha.Start({"/usr/bin/python3", "-c",
                         "import hashlib,sys;print(hashlib.sha1(open(sys.argv[1],'rb').read()).hexdigest().upper())",
                         folder_.File("part.2")},
                        folder_.File("sha.out")) &&
              sha.WaitForExit(20000));
  EXPECT_EQ(folder_.Read("sha.out"), id.substr(21) + "\n");
  // A second HTML leaves nothing of the first image's bytes.
  ASSERT_EQ(e.SetMessageHtml("<p>x</p>"), 0);
  EXPECT_EQ(e.ImageCount(), 0);
  // The decoded bytes are kept apart from the image list, so both have to be emptied when new HTML
  // comes in.
  EXPECT_EQ(e.ImageData.Count(), 0);
}

}  // namespace
}  // namespace velquor

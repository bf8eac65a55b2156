#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "codec/mime/mime_engine.h"
#include "file_test_dir.h"
#include "test_util.h"

namespace velquor {
namespace {

using test_util::Str;

TEST(MimePartHeaders, BuildHeadersBytes) {
  MimePart part;
  ASSERT_EQ(part.BuildHeaders(0), 0);
  EXPECT_EQ(Str(part.headers), "Content-Transfer-Encoding: 7bit\r\n");

  part.contentType.Assign("application/pdf");
  part.name.Assign("report.pdf");
  part.fileName.Assign("report.pdf");
  part.contentDisposition.Assign("attachment");
  part.encoding = 2;
  ASSERT_EQ(part.BuildHeaders(0), 0);
  EXPECT_EQ(Str(part.headers),
            "Content-Type: application/pdf; name=\"report.pdf\"\r\n"
            "Content-Disposition: attachment; name=\"report.pdf\"; filename=\"report.pdf\"\r\n"
            "Content-Transfer-Encoding: base64\r\n");

  MimePart text;
  text.contentType.Assign("text/plain");
  text.contentTypeParams.Assign("charset=utf-8");
  text.contentId.Assign("<id@x>");
  text.contentDisposition.Assign("inline");
  text.encoding = 1;
  ASSERT_EQ(text.BuildHeaders(0), 0);
  EXPECT_EQ(Str(text.headers),
            "Content-Type: text/plain; charset=utf-8\r\nContent-Id: <id@x>\r\nContent-Disposition: inline\r\n"
            "Content-Transfer-Encoding: quoted-printable\r\n");

  // A non-ASCII name takes the RFC 2231 form in UTF-8; quotes and
  // backslashes of an ASCII one are escaped; a file name without a
  // disposition is an attachment's.
  MimePart euro;
  euro.contentType.Assign("text/plain");
  euro.name.Assign("\xE2\x82\xAC.txt");
  euro.fileName.Assign("a \"q\"\\b.txt");
  ASSERT_EQ(euro.BuildHeaders(0), 0);
  EXPECT_EQ(Str(euro.headers),
            "Content-Type: text/plain; name*=UTF-8''%E2%82%AC.txt\r\n"
            "Content-Disposition: attachment; name*=UTF-8''%E2%82%AC.txt; filename=\"a \\\"q\\\"\\\\b.txt\"\r\n"
            "Content-Transfer-Encoding: 7bit\r\n");
  // Codes without a name get no transfer-encoding line.
  MimePart odd;
  odd.encoding = 7;
  ASSERT_EQ(odd.BuildHeaders(0), 0);
  EXPECT_EQ(Str(odd.headers), "");
  odd.encoding = -3;
  ASSERT_EQ(odd.BuildHeaders(0), 0);
  EXPECT_EQ(Str(odd.headers), "");
}

TEST(MimePartHeaders, CharsetModeOneFoldsTheNameParameter) {
  MimePart part;
  part.contentType.Assign("text/plain");
  part.name.Assign("\x93\xfa\x96\x7b.txt");  // Shift_JIS text
  ASSERT_EQ(part.BuildHeaders(1), 0);
  // The ISO-2022-JP bytes of the name in the RFC 2231 form, on a line of their own.
  EXPECT_EQ(Str(part.headers),
            "Content-Type: text/plain;\r\n\tname*=ISO-2022-JP''%1B$BF|K%5C%1B%28B.txt\r\nContent-Transfer-Encoding: 7bit\r\n");
}

TEST(MimeEngineParts, DecodedStringClassification) {
  MimeEngine e;
  ASSERT_EQ(e.SetPartCount(5), 0);
  const struct {
    std::string bytes;
    int encoding;
    const char* type;
  } cases[] = {
      {"Hello", 0, "text/plain"},
      {std::string("a\0b", 3), 2, "application/octet-stream"},
      {"caf\xE9", 2, "application/octet-stream"},
      {"del\x7F here", 1, "text/plain"},
      {"tab\tcr\rlf\n", 0, "text/plain"},
  };
  int i = 0;
  for (const auto& c : cases) {
    ASSERT_EQ(e.SetPartDecodedString(i, c.bytes.data(), static_cast<int>(c.bytes.size())), 0);
    EXPECT_EQ(e.GetPartEncoding(i), c.encoding) << i;
    EXPECT_STREQ(e.GetPartContentType(i), c.type) << i;
    EXPECT_EQ(e.GetPartSize(i), static_cast<int64_t>(c.bytes.size()));
    ++i;
  }
  // A part that already has a content type keeps it.
  ASSERT_EQ(e.SetPartContentType(0, "text/html"), 0);
  ASSERT_EQ(e.SetPartDecodedString(0, "\x01\x02", 2), 0);
  EXPECT_STREQ(e.GetPartContentType(0), "text/html");
  EXPECT_EQ(e.GetPartEncoding(0), 0);
  // The same bytes again change nothing (the header block set by hand stays).
  ASSERT_EQ(e.SetPartHeaders(0, "X: raw\r\n"), 0);
  ASSERT_EQ(e.SetPartDecodedString(0, "\x01\x02", 2), 0);
  EXPECT_STREQ(e.GetPartHeaders(0), "X: raw\r\n");
}

TEST(MimeEngineParts, IndexErrors) {
  MimeEngine e;
  ASSERT_EQ(e.SetPartCount(1), 0);
  for (int i : {-1, 1}) {
    EXPECT_STREQ(e.GetPartName(i), "");
    EXPECT_STREQ(e.lastErrorText.Data(), "Invalid PartIdx");
    EXPECT_EQ(e.SetPartName(i, "x"), 280);
    EXPECT_EQ(e.GetPartEncoding(i), 0);
  }
  EXPECT_STREQ(e.GetPartName(0), "");
  EXPECT_STREQ(e.lastErrorText.Data(), "");
}

TEST(MimeEngineParts, CountsAreBoundedAndPartsMadeWhenUsed) {
  MimeEngine e;
  // Ten million parts are refused at once, without the memory for them.
  EXPECT_EQ(e.SetPartCount(10000000), VELQUOR_MIME_ERR_TOO_MANY);
  EXPECT_STREQ(e.lastErrorText.Data(), "More than 10000 parts.");
  EXPECT_EQ(e.GetPartCount(), 0);
  ASSERT_EQ(e.SetPartCount(VELQUOR_MIME_MAX_PARTS), 0);
  EXPECT_EQ(e.GetPartCount(), VELQUOR_MIME_MAX_PARTS);
  EXPECT_STREQ(e.GetPartContentType(9999), "");
  ASSERT_EQ(e.SetPartContentType(9998, "text/csv"), 0);
  EXPECT_STREQ(e.GetPartContentType(9998), "text/csv");
  ASSERT_EQ(e.SetPartCount(2), 0);
  EXPECT_EQ(e.SetMessageHeaderCount(INT_MAX), 288);
  EXPECT_STREQ(e.lastErrorText.Data(), "More than 10000 message headers.");
  EXPECT_TRUE(e.MessageHeadersString.IsEmpty());
  ASSERT_EQ(e.SetMessageHeaderCount(VELQUOR_MIME_MAX_MESSAGE_HEADERS), 0);
  EXPECT_EQ(e.GetMessageHeaderCount(), VELQUOR_MIME_MAX_MESSAGE_HEADERS);
}

TEST(MimeEngineMessage, LineBreaksInHeaderTextsAreRefused) {
  // Each setter of a text that goes into a header line, and the field it sets.
  using Setter = int (*)(MimeEngine&, const char*);
  const struct {
    const char* what;
    Setter set;
  } setters[] = {
      {"Boundary", [](MimeEngine& e, const char* t) { return e.SetBoundary(t); }},
      {"ContentType", [](MimeEngine& e, const char* t) { return e.SetContentType(t); }},
      {"ContentTypeAttr", [](MimeEngine& e, const char* t) { return e.SetContentTypeAttr(t); }},
      {"PartContentType", [](MimeEngine& e, const char* t) { return e.SetPartContentType(0, t); }},
      {"PartContentTypeAttr", [](MimeEngine& e, const char* t) { return e.SetPartContentTypeAttr(0, t); }},
      {"PartContentDisposition", [](MimeEngine& e, const char* t) { return e.SetPartContentDisposition(0, t); }},
      {"PartContentDispositionAttr", [](MimeEngine& e, const char* t) { return e.SetPartContentDispositionAttr(0, t); }},
      {"PartContentId", [](MimeEngine& e, const char* t) { return e.SetPartContentId(0, t); }},
      {"MessageHeaderField", [](MimeEngine& e, const char* t) { return e.SetMessageHeaderField(0, t); }},
      {"MessageHeaderValue", [](MimeEngine& e, const char* t) { return e.SetMessageHeaderValue(0, t); }},
  };
  for (const auto& s : setters) {
    MimeEngine e;
    ASSERT_EQ(e.SetPartCount(1), 0);
    e.SetMessageHeadersString("Subject: s\r\n");
    for (const char* bad : {"x\r\nBcc: victim@example.com", "x\nBcc: v", "x\rBcc: v", "x\r\n"}) {
      EXPECT_EQ(s.set(e, bad), VELQUOR_MIME_ERR_LINE_BREAK) << s.what;
      EXPECT_STREQ(e.lastErrorText.Data(), "A header value may not hold a line break.") << s.what;
    }
    EXPECT_EQ(s.set(e, "x;\r\n\ty=1"), 0) << s.what;  // a folded line is no new header
    e.SetPartDecodedString(0, "body", 4);
    const char* answer = nullptr;
    e.Configure("IncludeHeaders=1", answer);
    ASSERT_EQ(e.PerformAction(kMimeEncodeString), 0) << s.what;
    EXPECT_EQ(Str(e.Message).find("Bcc"), std::string::npos) << s.what;
  }
  // Names travel as quoted strings or in the RFC 2231 form, so that their line
  // breaks are escaped rather than refused.
  MimeEngine e;
  ASSERT_EQ(e.SetPartCount(1), 0);
  ASSERT_EQ(e.SetPartFileName(0, "a\r\nBcc: v.txt"), 0);
  EXPECT_EQ(Str(e.parts.At(0)->headers), "Content-Disposition: attachment; filename*=UTF-8''a%0D%0ABcc%3A%20v.txt\r\n"
                                        "Content-Transfer-Encoding: 7bit\r\n");
}

TEST(MimeEngineParts, DefaultsFromFileNameAndExtensionTable) {
  MimeEngine e;
  ASSERT_EQ(e.SetPartCount(1), 0);
  const struct {
    const char* name;
    int encoding;
    const char* type;
  } cases[] = {{"report.PDF", 2, "application/pdf"},      {"notes.TXT", 1, "text/plain"},
               {"archive.7z", 2, "application/octet-stream"}, {"README", 2, "application/octet-stream"},
               {"a.b.xml", 1, "text/xml"},                {"clip.wmv", 2, "video/x-ms-wmv"}};
  for (const auto& c : cases) {
    ASSERT_EQ(e.SetPartDefaultsFromFileName(0, c.name), 0);
    EXPECT_EQ(e.GetPartEncoding(0), c.encoding) << c.name;
    EXPECT_STREQ(e.GetPartContentType(0), c.type) << c.name;
    EXPECT_STREQ(e.GetPartName(0), c.name);
    EXPECT_STREQ(e.GetPartFileName(0), c.name);
    EXPECT_STREQ(e.GetPartContentDisposition(0), "attachment");
  }
  EXPECT_STREQ(MimeEngine::ContentTypeForExtension(".Html"), "text/html");
  EXPECT_STREQ(MimeEngine::ContentTypeForExtension("JPEG"), "image/jpeg");
  EXPECT_STREQ(MimeEngine::ContentTypeForExtension("xyz"), "application/binary");
  EXPECT_EQ(MimeEngine::ContentTypeForExtension(""), nullptr);
  EXPECT_EQ(MimeEngine::ContentTypeForExtension(nullptr), nullptr);
}

class MimeEngineFiles : public FileTestDir {};

TEST_F(MimeEngineFiles, DecodedFileTakesDefaultsFromItsBaseName) {
  WriteFile("pic.png", "\x89PNG");
  MimeEngine e;
  ASSERT_EQ(e.SetPartCount(1), 0);
  ASSERT_EQ(e.SetPartDecodedString(0, "x", 1), 0);  // content in memory is dropped
  ASSERT_EQ(e.SetPartDecodedFile(0, Path("pic.png").c_str()), 0);
  EXPECT_STREQ(e.GetPartContentType(0), "image/png");
  EXPECT_STREQ(e.GetPartName(0), "pic.png");
  EXPECT_EQ(e.GetPartSize(0), 4);
  const std::string missing = Path("missing.bin");
  EXPECT_EQ(e.SetPartDecodedFile(0, missing.c_str()), 283);
  EXPECT_EQ(Str(e.lastErrorText), "File not found: " + missing);
  EXPECT_STREQ(e.GetPartContentType(0), "image/png");
}

TEST(MimeEngineMessage, BoundaryAndHeaderList) {
  MimeEngine e;
  ASSERT_EQ(e.SetBoundary(std::string(100, 'b').c_str()), 0);
  EXPECT_EQ(Str(e.Boundary), std::string(80, 'b'));

  e.SetMessageHeadersString("A: 1\r\nB: 2; x=y\r\n");
  EXPECT_EQ(e.GetMessageHeaderCount(), 2);
  EXPECT_STREQ(e.GetMessageHeaderField(1), "B");
  EXPECT_STREQ(e.GetMessageHeaderValue(1), "2; x=y");
  EXPECT_STREQ(e.GetMessageHeaderField(5), "");
  EXPECT_EQ(e.CheckMessageHeaderIndex(2), 432);
  EXPECT_STREQ(e.lastErrorText.Data(), "Invalid message header index.");
  EXPECT_EQ(e.SetMessageHeaderValue(2, "z"), 432);
  ASSERT_EQ(e.SetMessageHeaderField(0, "C"), 0);
  EXPECT_EQ(Str(e.MessageHeadersString), "C: 1\r\nB: 2; x=y\r\n");
  ASSERT_EQ(e.SetMessageHeaderValue(1, "3"), 0);
  EXPECT_EQ(Str(e.MessageHeadersString), "C: 1\r\nB: 3\r\n");

  e.SetMessageHeadersString("A: 1\r\nB: 2\r\n");
  ASSERT_EQ(e.SetMessageHeaderCount(3), 0);
  EXPECT_EQ(Str(e.MessageHeadersString), "A: 1\r\nB: 2\r\n:\r\n");
  e.SetMessageHeadersString("A: 1\r\nB: 2\r\n");
  ASSERT_EQ(e.SetMessageHeaderCount(1), 0);
  EXPECT_EQ(Str(e.MessageHeadersString), "A: 1\r\n");
}

TEST(MimeEngineMessage, ConfigAndResets) {
  MimeEngine e;
  const char* answer = nullptr;
  ASSERT_EQ(e.Configure("includeheaders=yes", answer), 0);
  EXPECT_EQ(e.IncludeHeaders, 1);
  ASSERT_EQ(e.Configure("IncludeHeaders", answer), 0);
  EXPECT_STREQ(answer, "True");
  ASSERT_EQ(e.Configure("SanitizeFilename=TRUE", answer), 0);
  ASSERT_EQ(e.Configure("AllowMissingBoundary=no", answer), 0);
  ASSERT_EQ(e.Configure("AllowMissingBoundary", answer), 0);
  EXPECT_STREQ(answer, "False");
  ASSERT_EQ(e.Configure("TempFilePath=/tmp/x", answer), 0);
  ASSERT_EQ(e.Configure("TempFilePath", answer), 0);
  EXPECT_STREQ(answer, "/tmp/x");
  ASSERT_EQ(e.Configure("Charset=iso-8859-1", answer), 0);
  ASSERT_EQ(e.Configure("Charset", answer), 0);
  EXPECT_STREQ(answer, "iso-8859-1");
  EXPECT_EQ(e.Configure("NoSuchMimeSetting=1", answer), -1);

  ASSERT_EQ(e.SetPartCount(2), 0);
  e.SetBoundary("b");
  e.ForceMultipart = 0;
  ASSERT_EQ(e.ResetComponent(), 0);
  EXPECT_EQ(e.GetPartCount(), 2);  // parts stay
  EXPECT_EQ(e.IncludeHeaders, 0);
  EXPECT_EQ(e.SanitizeFilename, 0);
  EXPECT_EQ(e.ForceMultipart, 1);
  EXPECT_TRUE(e.Boundary.IsEmpty());
  EXPECT_TRUE(e.TempFilePath.IsEmpty());
  ASSERT_EQ(e.ResetData(), 0);
  EXPECT_EQ(e.GetPartCount(), 0);
}

}  // namespace
}  // namespace velquor

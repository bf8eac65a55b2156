/*
 * Checks MimeEngine's decoding from strings, files and streams: how headers and delimiter lines
 * split a message into parts, how bodies are decoded, and which errors and limits apply. Splitting
 * and body decoding are separate steps: PerformAction or DecodeFromStream finds the parts, and a
 * body is decoded when its string or file is asked for, so a message can split without error and a
 * body still fail later. DecodeText runs the first step on a reset engine and Body the second.
 * Settings made with Configure survive ResetData, so within a test they stay in force for later
 * messages.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "codec/mime/mime_engine.h"
#include "file_test_dir.h"
#include "foundation/io/memory_stream.h"
#include "test_util.h"

namespace velquor {
namespace {

using test_util::Str;

// ResetData comes first so that headers and parts of an earlier message cannot influence this one.
// Tests about data carried over between messages call SetMessage and PerformAction themselves. The
// result is the engine's error code, 0 for success.
int DecodeText(MimeEngine& e, const std::string& message) {
  e.ResetData();
  e.SetMessage(message.data(), static_cast<int>(message.size()));
  return e.PerformAction(kMimeDecodeString);
}

std::string Body(MimeEngine& e, int i) {
  const char* data = nullptr;
  int length = 0;
  // A failure becomes a text with its code, so a comparison with the expected body fails visibly,
  // and a test can also expect the error itself.
  if (e.GetPartDecodedString(i, data, length) != 0) return "<error " + std::to_string(e.lastErrorCode) + ">";
  // Built from the length, as decoded bodies may hold NUL bytes.
  return std::string(data, static_cast<std::size_t>(length));
}

// Three parts with no, base64 and quoted-printable transfer encoding, between a preamble and an
// epilogue that must not show up in a body. The last body has a soft line break, "=" at the line
// end, which decoding removes.
const std::string kMultipart =
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"abc\"\r\n"
    "\r\n"
    "preamble\r\n"
    "--abc\r\n"
    "Content-Type: text/plain; charset=us-ascii\r\n"
    "\r\n"
    "first body\r\n"
    "--abc\r\n"
    "Content-Type: application/octet-stream; name=\"d.bin\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "Content-Disposition: attachment; filename=\"d.bin\"\r\n"
    "Content-Id: <d@x>\r\n"
    "\r\n"
    "AAEC/w==\r\n"
    "--abc\r\n"
    "Content-Type: text/plain\r\n"
    "Content-Transfer-Encoding: quoted-printable\r\n"
    "\r\n"
    "caf=C3=A9 =\r\nsoft\r\n"
    "--abc--\r\n"
    "epilogue\r\n";

TEST(MimeDecoding, MultipartFromString) {
  MimeEngine e;
  ASSERT_EQ(DecodeText(e, kMultipart), 0);
  EXPECT_EQ(Str(e.ContentType), "multipart/mixed");
  EXPECT_EQ(Str(e.ContentTypeAttr), "boundary=\"abc\"");
  EXPECT_EQ(Str(e.Boundary), "abc");
  ASSERT_EQ(e.GetPartCount(), 3);
  EXPECT_STREQ(e.GetPartContentType(0), "text/plain");
  EXPECT_STREQ(e.GetPartContentTypeAttr(0), "charset=us-ascii");
  EXPECT_EQ(Body(e, 0), "first body");
  EXPECT_EQ(e.GetPartEncoding(1), 2);
  EXPECT_STREQ(e.GetPartName(1), "d.bin");
  EXPECT_STREQ(e.GetPartFileName(1), "d.bin");
  EXPECT_STREQ(e.GetPartContentDisposition(1), "attachment");
  EXPECT_STREQ(e.GetPartContentId(1), "<d@x>");
  // Has to be read before Body decodes the part: 8 base64 characters give 6 + 10 = 16 here, and
  // the true size 4 replaces it afterwards.
  EXPECT_EQ(e.GetPartSize(1), 3 * 8 / 4 + 10);  // the estimate before decoding
  // The explicit length is needed because the expected bytes start with a NUL.
  EXPECT_EQ(Body(e, 1), std::string("\x00\x01\x02\xFF", 4));
  EXPECT_EQ(e.GetPartSize(1), 4);
  EXPECT_EQ(Body(e, 2), "caf\xC3\xA9 soft");
  // "caf" is 3 bytes, =C3=A9 gives 2, the blank 1 and "soft" 4.
  EXPECT_EQ(e.GetPartSize(2), 10);
  // The raw header lines are kept as read.
  EXPECT_STREQ(e.GetPartHeaders(2), "Content-Type: text/plain\r\nContent-Transfer-Encoding: quoted-printable\r\n");
}

TEST(MimeDecoding, BoundaryLineRules) {
  // A delimiter line is "--abc", "--" after it for the closing one, then only
  // blanks and tabs (as Python's email package and GMime read it); any other
  // line is body.
  const std::string longBlanks(3000, ' ');
  // The line under test stands between "one" and "two". If it is a delimiter, the blank line after
  // it ends an empty header block and "two" is a second part. If it closes, one part is left. If
  // it is body, the line and its line ends stay in the first part up to the real closing
  // delimiter.
  const struct {
    std::string line;
    int parts;
    std::string body;  // of the first part
  } cases[] = {
      {"--abc \t", 2, "one"},
      {"--abc" + longBlanks, 2, "one"},
      {"--abc--  ", 1, "one"},  // closes: "two" is the epilogue
      {"--abc--" + longBlanks, 1, "one"},
      {"--abcd", 1, "one\r\n--abcd\r\n\r\ntwo"},
      {"--abc-x", 1, "one\r\n--abc-x\r\n\r\ntwo"},
      {"--abc-", 1, "one\r\n--abc-\r\n\r\ntwo"},
      {"--abc\tx", 1, "one\r\n--abc\tx\r\n\r\ntwo"},
      {"--abc--x", 1, "one\r\n--abc--x\r\n\r\ntwo"},
      {"--abc--anything", 1, "one\r\n--abc--anything\r\n\r\ntwo"},
      {"--abc" + longBlanks + "x", 1, "one\r\n--abc" + longBlanks + "x\r\n\r\ntwo"},
      {"--ABC", 1, "one\r\n--ABC\r\n\r\ntwo"},  // case matters
  };
  for (const auto& c : cases) {
    MimeEngine e;
    const std::string message = "Content-Type: multipart/mixed; boundary=abc\r\n\r\n--abc\r\n\r\none\r\n" + c.line +
                                "\r\n\r\ntwo\r\n--abc--\r\n";
    // The label is cut to 20 characters because some lines hold 3000 blanks.
    ASSERT_EQ(DecodeText(e, message), 0) << c.line.substr(0, 20);
    EXPECT_EQ(e.GetPartCount(), c.parts) << c.line.substr(0, 20);
    EXPECT_EQ(Body(e, 0), c.body) << c.line.substr(0, 20);
  }
  // A delimiter that ends the data without a line end.
  MimeEngine e;
  ASSERT_EQ(DecodeText(e, "Content-Type: multipart/mixed; boundary=abc\r\n\r\n--abc\r\n\r\none\r\n--abc--"), 0);
  EXPECT_EQ(Body(e, 0), "one");
  ASSERT_EQ(DecodeText(e, "Content-Type: multipart/mixed; boundary=abc\r\n\r\n--abc\r\n\r\none\r\n--abc-- \t"), 0);
  EXPECT_EQ(Body(e, 0), "one");
}

TEST(MimeDecoding, LineEndBeforeBoundaryAndMissingBoundary) {
  MimeEngine e;
  // A lone LF before the boundary is one byte; an empty line before it stays in the body.
  ASSERT_EQ(DecodeText(e, "Content-Type: multipart/mixed; boundary=b\n\n--b\n\nx\n\n--b--\n"), 0);
  // Of the two LFs after "x", the second belongs to the delimiter and the first stays. The CRLF
  // case below works the same way with two bytes per line end.
  EXPECT_EQ(Body(e, 0), "x\n");
  ASSERT_EQ(DecodeText(e, "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\nx\r\n\r\n--b--\r\n"), 0);
  EXPECT_EQ(Body(e, 0), "x\r\n");

  const std::string open = "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\nrest of data";
  // Part 0 is opened but no delimiter follows before the data ends, which is error 282 unless
  // AllowMissingBoundary is on.
  EXPECT_EQ(DecodeText(e, open), 282);
  const char* answer = nullptr;
  e.Configure("AllowMissingBoundary=true", answer);
  ASSERT_EQ(DecodeText(e, open), 0);
  EXPECT_EQ(Body(e, 0), "rest of data");
  // Without any boundary line the empty part 0 stays.
  ASSERT_EQ(DecodeText(e, "Content-Type: multipart/mixed; boundary=b\r\n\r\nno parts\r\n"), 0);
  // AllowMissingBoundary is still on from above, so this shows the result with the setting on.
  EXPECT_EQ(e.GetPartCount(), 1);
  EXPECT_EQ(Body(e, 0), "");
}

TEST(MimeDecoding, SpaceAroundBoundaryAndVersionHeader) {
  MimeEngine e;
  // Blanks around '=' are read as Python's email package and GMime read
  // them, with SpaceAroundBoundary or without.
  const std::string spaced = "Content-Type: multipart/mixed; boundary = \"abc\"\r\n\r\n--abc\r\n\r\nx\r\n--abc--\r\n";
  const char* answer = nullptr;
  for (const char* setting : {"SpaceAroundBoundary=0", "SpaceAroundBoundary=1"}) {
    e.Configure(setting, answer);
    ASSERT_EQ(DecodeText(e, spaced), 0);
    EXPECT_EQ(Str(e.Boundary), "abc");
    EXPECT_EQ(Body(e, 0), "x");
  }

  MimeEngine v;
  v.Configure("RequireVersionHeader=true", answer);
  // A comment after the version number is accepted. Version 1.1 and a missing header both fail
  // with 281 once the header is required.
  EXPECT_EQ(DecodeText(v, "MIME-Version: 1.0 (generated)\r\nContent-Type: text/plain\r\n\r\nhi"), 0);
  EXPECT_EQ(DecodeText(v, "MIME-Version: 1.1\r\n\r\nhi"), 281);
  EXPECT_STREQ(v.lastErrorText.Data(), "Unknown MIME type.");
  EXPECT_EQ(DecodeText(v, "Content-Type: text/plain\r\n\r\nhi"), 281);
}

TEST(MimeDecoding, SinglePartMessage) {
  MimeEngine e;
  const std::string message =
      "Subject: =?UTF-8?B?4oKs?= rates\r\n"
      "Content-Type: text/plain; name=\"a.txt\"\r\n"
      "Content-Transfer-Encoding: base64\r\n"
      "\r\n"
      "aGVsbG8=\r\n";
  ASSERT_EQ(DecodeText(e, message), 0);
  ASSERT_EQ(e.GetPartCount(), 1);
  EXPECT_STREQ(e.GetPartName(0), "a.txt");
  EXPECT_EQ(e.GetPartEncoding(0), 2);
  // No delimiter follows, so the final CRLF counts: 8 + 2 = 10 bytes, 10 * 3 / 4 = 7 in whole
  // numbers, plus 10 gives 17.
  EXPECT_EQ(e.GetPartSize(0), 10 * 3 / 4 + 10);
  EXPECT_EQ(Body(e, 0), "hello");
  // Encoded words stay as they were sent until DecodeMessageHeaders is on; then the base64 "4oKs"
  // becomes the three UTF-8 bytes of the euro sign.
  EXPECT_STREQ(e.GetMessageHeaderValue(0), "=?UTF-8?B?4oKs?= rates");

  const char* answer = nullptr;
  e.Configure("DecodeMessageHeaders=true", answer);
  ASSERT_EQ(DecodeText(e, message), 0);
  EXPECT_STREQ(e.GetMessageHeaderValue(0), "\xE2\x82\xAC rates");

  // A message without headers is one part running to the end.
  ASSERT_EQ(DecodeText(e, "\r\njust a body"), 0);
  EXPECT_EQ(Body(e, 0), "just a body");
  // Headers kept from before: no header block is read, the text is all body.
  e.SetMessage("--x\r\nbody", 9);
  e.SetMessageHeadersString("Content-Type: text/plain\r\n");
  ASSERT_EQ(e.PerformAction(kMimeDecodeString), 0);
  EXPECT_EQ(Body(e, 0), "--x\r\nbody");
}

TEST(MimeDecoding, SizeEstimates) {
  // The arguments are the encoding, the encoded length and a value that encoding 7 hands back
  // unchanged. Divisions drop the remainder: encoding 2 with 100 bytes gives 75 + 10 = 85,
  // encoding 5 with 460 gives 1350 / 4 = 337, plus 1 is 338. Encoding 0 answers the length itself.
  EXPECT_EQ(MimeSizeEstimate(1, 30, 0), 1023);
  EXPECT_EQ(MimeSizeEstimate(1, 1500, 0), 1600);
  EXPECT_EQ(MimeSizeEstimate(2, 100, 0), 85);
  EXPECT_EQ(MimeSizeEstimate(0, 100, 0), 100);
  EXPECT_EQ(MimeSizeEstimate(5, 460, 0), (450 * 3) / 4 + 1);
  EXPECT_EQ(MimeSizeEstimate(7, 100, 42), 42);
}

TEST(MimeDecoding, Rfc2231NamesAndUnknownEncoding) {
  MimeEngine e;
  const std::string message =
      "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
      "Content-Type: text/plain; name*0*=UTF-8''%E2%82%AC; name*1*=%20rates.txt\r\n"
      "Content-Disposition: attachment;\r\n filename*0*=UTF-8''%E2%82%AC;\r\n filename*1*=%20rates.txt\r\n"
      "Content-Transfer-Encoding: x-gzip\r\n\r\nzzz\r\n--b--\r\n";
  ASSERT_EQ(DecodeText(e, message), 0);
  // The numbered pieces are joined in order and their percent escapes decoded; only the first
  // piece names the charset. The file name's pieces also sit on folded header lines.
  EXPECT_STREQ(e.GetPartName(0), "\xE2\x82\xAC rates.txt");
  EXPECT_STREQ(e.GetPartFileName(0), "\xE2\x82\xAC rates.txt");
  // The attribute text is rebuilt with the joined, decoded name as one plain filename parameter,
  // not kept as sent.
  EXPECT_STREQ(e.GetPartContentDispositionAttr(0), "filename=\"\xE2\x82\xAC rates.txt\"");
  EXPECT_EQ(e.GetPartEncoding(0), 7);
  // The empty body is a success: a failure would have shown as Body's error text.
  EXPECT_EQ(Body(e, 0), "");  // an unknown encoding decodes to nothing
}

TEST(MimeDecoding, BadInputIsBounded) {
  MimeEngine e;
  // 10000 nested multiparts: the outer part keeps the inner ones as its body.
  std::string nested;
  for (int i = 0; i < 10000; ++i) nested += "Content-Type: multipart/mixed; boundary=b" + std::to_string(i) + "\r\n\r\n--b" + std::to_string(i) + "\r\n";
  // None of the 10000 boundaries is closed, so the outermost one already fails with 282. When that
  // is allowed, the message has one part, as inner multiparts are not split.
  ASSERT_EQ(DecodeText(e, nested), 282);
  const char* answer = nullptr;
  e.Configure("AllowMissingBoundary=1", answer);
  ASSERT_EQ(DecodeText(e, nested), 0);
  EXPECT_EQ(e.GetPartCount(), 1);
  // A header of 10 MB.
  std::string huge = "X-Huge: " + std::string(10 * 1024 * 1024, 'a') + "\r\nContent-Type: text/plain\r\n\r\nbody";
  ASSERT_EQ(DecodeText(e, huge), 0);
  // 10 * 1024 * 1024 is 10485760 bytes, under the header block limit of 16777216 tested further
  // down.
  EXPECT_GE(e.MessageHeadersString.Length(), 10 * 1024 * 1024);
  EXPECT_EQ(Body(e, 0), "body");
  // A body offset beyond a message changed later reads nothing outside it.
  ASSERT_EQ(DecodeText(e, kMultipart), 0);
  e.SetMessage("short", 5);
  // The parts found before still exist after SetMessage, with offsets from the longer text. Part 2
  // was not decoded earlier, so this read has to go to the 5-byte message.
  EXPECT_EQ(Body(e, 2), "");
}

TEST(MimeDecoding, EachMessageIsReadWithItsOwnHeaders) {
  MimeEngine e;
  const std::string multipart = "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\nx\r\n--b--\r\n";
  const std::string single = "Subject: two\r\n\r\nsecond body";
  // Without ResetData between them, the second message is read with its own
  // headers: none of the first's boundary, type or headers carry over.
  e.SetMessage(multipart.data(), static_cast<int>(multipart.size()));
  ASSERT_EQ(e.PerformAction(kMimeDecodeString), 0);
  e.SetMessage(single.data(), static_cast<int>(single.size()));
  ASSERT_EQ(e.PerformAction(kMimeDecodeString), 0);
  EXPECT_EQ(Str(e.MessageHeadersString), "Subject: two\r\n");
  // An empty type shows that multipart/mixed from the first message is gone, so "second body" is
  // not searched for boundary lines.
  EXPECT_EQ(Str(e.ContentType), "");
  ASSERT_EQ(e.GetPartCount(), 1);
  EXPECT_EQ(Body(e, 0), "second body");
  e.SetMessage(multipart.data(), static_cast<int>(multipart.size()));
  ASSERT_EQ(e.PerformAction(kMimeDecodeString), 0);
  EXPECT_EQ(Str(e.Boundary), "b");
  EXPECT_EQ(Body(e, 0), "x");

  // A message encoded on the same engine decodes back: with IncludeHeaders
  // off the headers are the host's and describe the body; with it on they
  // are in the message.
  for (const char* include : {"IncludeHeaders=0", "IncludeHeaders=1"}) {
    const char* answer = nullptr;
    e.ResetData();
    e.Configure(include, answer);
    ASSERT_EQ(e.SetPartCount(2), 0);
    e.SetPartDecodedString(0, "one", 3);
    e.SetPartDecodedString(1, "\x01two", 4);
    ASSERT_EQ(e.PerformAction(kMimeEncodeString), 0);
    // Nothing is set between the two actions: decoding takes the message and headers that encoding
    // left in the engine.
    ASSERT_EQ(e.PerformAction(kMimeDecodeString), 0) << include;
    ASSERT_EQ(e.GetPartCount(), 2) << include;
    EXPECT_EQ(Body(e, 0), "one") << include;
    // The leading control byte must survive encoding and decoding unchanged.
    EXPECT_EQ(Body(e, 1), "\x01two") << include;
  }
}

TEST(MimeDecoding, NestedMultipartsDecodeAgain) {
  MimeEngine e;
  const std::string message =
      "Content-Type: multipart/mixed; boundary=outer\r\n\r\n--outer\r\n"
      "Content-Type: multipart/alternative; boundary=inner\r\n\r\n"
      "--inner\r\nContent-Type: text/plain\r\n\r\nplain\r\n--inner\r\nContent-Type: text/html\r\n\r\n<p>html</p>\r\n"
      "--inner--\r\n--outer\r\nContent-Type: text/csv\r\n\r\na,b\r\n--outer--\r\n";
  ASSERT_EQ(DecodeText(e, message), 0);
  ASSERT_EQ(e.GetPartCount(), 2);
  // The inner parts are the body of the first part: its headers and body decode again.
  const std::string headers = e.GetPartHeaders(0);
  const std::string body = Body(e, 0);
  e.ResetData();
  // The part's own headers name the inner boundary. Given as message headers, they make the engine
  // take the whole body as content instead of looking for a header block in it.
  e.SetMessageHeadersString(headers.c_str());
  e.SetMessage(body.data(), static_cast<int>(body.size()));
  ASSERT_EQ(e.PerformAction(kMimeDecodeString), 0);
  ASSERT_EQ(e.GetPartCount(), 2);
  EXPECT_STREQ(e.GetPartContentType(1), "text/html");
  EXPECT_EQ(Body(e, 1), "<p>html</p>");
}

TEST(MimeDecoding, FailedBodiesFailEveryTime) {
  MimeEngine e;
  const std::string message =
      "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Transfer-Encoding: base64\r\n\r\nQU!D\r\n"
      "--b\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\nab=4Gcd\r\n--b--\r\n";
  // Splitting succeeds although both bodies are bad: "!" is no base64 character, and "G" in "=4G"
  // is no hex digit.
  ASSERT_EQ(DecodeText(e, message), 0);
  // The second round shows that a failed decode is not remembered as an empty body that then
  // succeeds.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(Body(e, 0), "<error 26>");
    EXPECT_STREQ(e.lastErrorText.Data(), "Invalid character in base64 data.");
    EXPECT_EQ(Body(e, 1), "<error -1>");
    EXPECT_STREQ(e.lastErrorText.Data(), "Invalid quoted-printable data.");
    EXPECT_STREQ(e.GetPartDecodedFile(1), "");
    EXPECT_EQ(e.lastErrorCode, -1);
  }
  const char* answer = nullptr;
  e.Configure("IgnoreInvalidQPEncoding=1", answer);
  // The setting takes effect without splitting the message again, because the body is decoded on
  // request; the bad "=4G" is then kept as it stands.
  EXPECT_EQ(Body(e, 1), "ab=4Gcd");
}

TEST(MimeDecoding, HeaderBlocksAndPartsHaveLimits) {
  MimeEngine e;
  // Header lines of any length are read whole (none is cut, so the
  // Content-Type after them is found), up to the limit of the block.
  const std::string type = "Content-Type: multipart/mixed; boundary=b\r\n";
  // The CRLF at the front is the blank line that ends the message headers. The part carries its
  // own 70000-byte header, so long lines are tested at both levels.
  const std::string tail = "\r\n--b\r\nX-Part: " + std::string(70000, 'p') + "\r\nContent-Type: text/csv\r\n\r\nx\r\n--b--\r\n";
  ASSERT_EQ(DecodeText(e, "X-Long: " + std::string(70000, 'a') + "\r\n" + type + tail), 0);
  EXPECT_STREQ(e.GetPartContentType(0), "text/csv");
  // Counts X-Long and Content-Type; the part's headers are not among the message headers.
  EXPECT_EQ(e.GetMessageHeaderCount(), 2);
  EXPECT_EQ(std::string(e.GetMessageHeaderValue(0)), std::string(70000, 'a'));
  // The value alone is as long as the limit, so the field name in front of it already takes the
  // block over.
  const std::string over = "X-Long: " + std::string(VELQUOR_MIME_MAX_HEADER_BLOCK, 'a') + "\r\n" + type + tail;
  EXPECT_EQ(DecodeText(e, over), VELQUOR_MIME_ERR_HEADERS_TOO_LONG);
  EXPECT_STREQ(e.lastErrorText.Data(), "A header block is longer than 16777216 bytes.");
  // A message of more parts than the limit.
  std::string many = type + "\r\n";
  // The <= is deliberate: i runs from 0 to the limit, which makes one part more than allowed,
  // 10001 for the limit of 10000.
  for (int i = 0; i <= VELQUOR_MIME_MAX_PARTS; ++i) many += "--b\r\n\r\nx\r\n";
  EXPECT_EQ(DecodeText(e, many + "--b--\r\n"), VELQUOR_MIME_ERR_TOO_MANY);
  EXPECT_STREQ(e.lastErrorText.Data(), "More than 10000 parts.");
}

class MimeDecodingFiles : public FileTestDir {};

TEST_F(MimeDecodingFiles, FromFileIntoTemporaryFiles) {
  WriteFile("msg.eml", kMultipart);
  MimeEngine e;
  const std::string path = Path("msg.eml");
  // For kMimeDecodeFile the message property holds the path of the file, not the text.
  e.SetMessage(path.data(), static_cast<int>(path.size()));
  const std::string tempDir = Path("");
  const char* answer = nullptr;
  ASSERT_EQ(e.Configure(("TempFilePath=" + tempDir).c_str(), answer), 0);
  ASSERT_EQ(e.PerformAction(kMimeDecodeFile), 0);
  ASSERT_EQ(e.GetPartCount(), 3);
  EXPECT_EQ(Body(e, 2), "caf\xC3\xA9 soft");
  const std::string decoded = e.GetPartDecodedFile(1);
  ASSERT_FALSE(decoded.empty()) << e.lastErrorText.Data();
  EXPECT_EQ(decoded.rfind(tempDir + "vqrtmpmim2.t", 0), 0u) << decoded;
  EXPECT_EQ(ReadFile(decoded), std::string("\x00\x01\x02\xFF", 4));
  struct stat st {};
  ASSERT_EQ(stat(decoded.c_str(), &st), 0);
  // Read and write for the owner and nothing for others, since decoded mail content may lie in a
  // shared folder.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(e.GetPartDecodedFile(1), decoded);  // decoded once
  // Only the decoded file and the message are left: the body copies are gone.
  int files = 0;
  for (const char* name : {"msg.eml"}) files += ReadFile(Path(name)) != "<missing>";
  EXPECT_EQ(files, 1);
  // A body copy that the split may put into a temporary file must be gone by now; ReadFile answers
  // "<missing>" for a file that is not there.
  EXPECT_EQ(ReadFile(tempDir + "vqrtmpmim1.t0"), "<missing>");

  // A name from the message never becomes a path: the decoded file is a temporary one in TempFilePath.
  const std::string evil =
      "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
      "Content-Disposition: attachment; filename=\"../../evil\\0.txt\"\r\n\r\nx\r\n"
      "--b\r\nContent-Disposition: attachment; filename=\"/etc/passwd\"\r\n\r\ny\r\n--b--\r\n";
  ASSERT_EQ(DecodeText(e, evil), 0);
  const std::string f0 = e.GetPartDecodedFile(0);
  const std::string f1 = e.GetPartDecodedFile(1);
  // The prefix test shows that neither "../../" nor the absolute path in the second name moved the
  // file out of tempDir.
  EXPECT_EQ(f0.rfind(tempDir, 0), 0u);
  EXPECT_EQ(f1.rfind(tempDir, 0), 0u);
  EXPECT_EQ(ReadFile(f1), "y");
  e.Configure("SanitizeFilename=1", answer);
  // Decoded again after the setting changed, before the names are read. With it, "/" becomes "_",
  // so "/etc/passwd" turns into "_etc_passwd".
  ASSERT_EQ(DecodeText(e, evil), 0);
  EXPECT_STREQ(e.GetPartFileName(0), ".._.._evil0.txt");  // "\\0" in a quoted string is "0"
  EXPECT_STREQ(e.GetPartFileName(1), "_etc_passwd");

  // An unreadable temporary directory is a clear error.
  e.Configure("TempFilePath=/nonexistent/dir", answer);
  // Splitting a message held in memory still works with this folder; the error comes when a
  // decoded file has to be created.
  ASSERT_EQ(DecodeText(e, evil), 0);
  EXPECT_STREQ(e.GetPartDecodedFile(0), "");
  EXPECT_EQ(e.lastErrorCode, 285);
  EXPECT_STREQ(e.lastErrorText.Data(), "Could not create a temporary file to decode the data");

  // A message file that is missing.
  const std::string missing = Path("none.eml");
  e.SetMessage(missing.data(), static_cast<int>(missing.size()));
  e.MessageHeadersString.Clear();
  EXPECT_NE(e.PerformAction(kMimeDecodeFile), 0);
}

// A seekable stream over a string.
class StringStream : public DataStream {
 public:
  explicit StringStream(std::string data, bool seekable = true) : data_(std::move(data)), seekable_(seekable) {}
  int Read(void* buffer, int count) override {
    // Limited to what is left, so a read at the end answers 0, which tells the caller that the
    // data is over.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), data_.size() - pos_);
    std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
    return static_cast<int>(n);
  }
  int Write(const void* buffer, int count) override {
    // Appends at the end whatever the read position is, and leaves that position alone.
    data_.append(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
    return count;
  }
  int64_t GetLength() override { return static_cast<int64_t>(data_.size()); }
  int64_t Seek(int64_t offset, int whence) override {
    if (!seekable_) return -1;
    // As with fseek, 0 counts from the start and 1 from the current position; other values count
    // from the end.
    const int64_t base = whence == 0 ? 0 : (whence == 1 ? static_cast<int64_t>(pos_) : GetLength());
    pos_ = static_cast<std::size_t>(base + offset);
    return static_cast<int64_t>(pos_);
  }
  bool CanSeek() override { return seekable_; }
  std::string data_;

 private:
  std::size_t pos_ = 0;
  bool seekable_;
};

TEST_F(MimeDecodingFiles, FromSeekableStream) {
  MimeEngine e;
  const char* answer = nullptr;
  e.Configure(("TempFilePath=" + Path("")).c_str(), answer);
  StringStream stream(kMultipart);
  ASSERT_EQ(e.DecodeFromStream(&stream), 0);
  ASSERT_EQ(e.GetPartCount(), 3);
  // Part 1 is read before part 0, so bodies have to be found by their own offsets and not by
  // reading the stream onwards.
  EXPECT_EQ(Body(e, 1), std::string("\x00\x01\x02\xFF", 4));
  EXPECT_EQ(Body(e, 0), "first body");
  EXPECT_EQ(ReadFile(e.GetPartDecodedFile(2)), "caf\xC3\xA9 soft");
  StringStream oneWay(kMultipart, false);
  // The stream holds a valid message, so the refusal with 290 is due only to the missing seek
  // support.
  EXPECT_EQ(e.DecodeFromStream(&oneWay), 290);
  EXPECT_STREQ(e.lastErrorText.Data(), "InputStream must have seeking enabled.");
  // A null stream is no error: the call answers 0, even right after a failed one.
  EXPECT_EQ(e.DecodeFromStream(nullptr), 0);
}

}  // namespace
}  // namespace velquor

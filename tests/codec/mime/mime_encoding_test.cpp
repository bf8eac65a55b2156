#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "codec/mime/mime_engine.h"
#include "file_test_dir.h"
#include "test_util.h"

namespace velquor {
namespace {

using test_util::Str;

std::string Body(MimeEngine& e, int i) {
  const char* data = nullptr;
  int length = 0;
  if (e.GetPartDecodedString(i, data, length) != 0) return "<error>";
  return std::string(data, static_cast<std::size_t>(length));
}

TEST(MimeEncoding, NoPartsChangesNothing) {
  MimeEngine e;
  e.SetMessage("keep", 4);
  ASSERT_EQ(e.PerformAction(kMimeEncodeString), 0);
  EXPECT_EQ(Str(e.Message), "keep");
  EXPECT_TRUE(e.Boundary.IsEmpty());
}

TEST(MimeEncoding, MultipartBytes) {
  MimeEngine e;
  ASSERT_EQ(e.SetPartCount(2), 0);
  ASSERT_EQ(e.SetPartDecodedString(0, "hi", 2), 0);
  ASSERT_EQ(e.SetPartDecodedString(1, "\x00\x01", 2), 0);
  e.SetBoundary("B");
  ASSERT_EQ(e.PerformAction(kMimeEncodeString), 0);
  EXPECT_EQ(Str(e.Message),
            "--B\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: 7bit\r\n\r\nhi\r\n"
            "--B\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n\r\nAAE="
            "\r\n--B--\r\n");
  EXPECT_EQ(Str(e.MessageHeadersString), "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"B\"");
  EXPECT_EQ(Str(e.ContentTypeAttr), "boundary=\"B\"");

  // IncludeHeaders puts the headers and a blank line in front.
  const char* answer = nullptr;
  e.Configure("IncludeHeaders=1", answer);
  e.MessageHeadersString.Clear();
  e.SetContentType("multipart/alternative");
  ASSERT_EQ(e.PerformAction(kMimeEncodeString), 0);
  EXPECT_EQ(Str(e.Message).rfind("MIME-Version: 1.0\r\nContent-Type: multipart/alternative; boundary=\"B\"\r\n\r\n--B\r\n", 0),
            0u);
}

TEST(MimeEncoding, GeneratedBoundariesAreRandomAndCounted) {
  MimeEngine e;
  ASSERT_EQ(e.SetPartCount(2), 0);
  ASSERT_EQ(e.PerformAction(kMimeEncodeString), 0);
  const std::string first = Str(e.Boundary);
  e.ResetData();
  ASSERT_EQ(e.SetPartCount(2), 0);
  ASSERT_EQ(e.PerformAction(kMimeEncodeString), 0);
  const std::string second = Str(e.Boundary);
  EXPECT_EQ(first.rfind("--boundary.vqr.", 0), 0u) << first;
  EXPECT_EQ(first.size(), std::string("--boundary.vqr.").size() + 24 + 2);
  EXPECT_EQ(first.substr(first.size() - 2), ".0");
  EXPECT_EQ(second.substr(second.size() - 2), ".1");
  EXPECT_NE(first.substr(15, 24), second.substr(15, 24));
  EXPECT_EQ(Str(e.ContentType), "multipart/mixed");
}

TEST(MimeEncoding, SinglePartAndForceMultipart) {
  MimeEngine e;
  ASSERT_EQ(e.SetPartCount(1), 0);
  ASSERT_EQ(e.SetPartDecodedString(0, "body", 4), 0);
  e.SetBoundary("B");
  ASSERT_EQ(e.PerformAction(kMimeEncodeString), 0);
  EXPECT_EQ(Str(e.Message).rfind("--B\r\n", 0), 0u);  // ForceMultipart is on by default
  e.ForceMultipart = 0;
  e.MessageHeadersString.Assign("Subject: s\r\n");
  ASSERT_EQ(e.PerformAction(kMimeEncodeString), 0);
  EXPECT_EQ(Str(e.Message), "body");
  EXPECT_EQ(Str(e.MessageHeadersString),
            "MIME-Version: 1.0\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: 7bit\r\nSubject: s");
  EXPECT_EQ(Str(e.ContentType), "text/plain");
  // With the headers in the output, the blank line separates them from the body.
  const char* answer = nullptr;
  e.Configure("IncludeHeaders=1", answer);
  e.MessageHeadersString.Clear();
  e.SetMessage("", 0);
  ASSERT_EQ(e.SetPartDecodedString(0, "body2", 5), 0);
  ASSERT_EQ(e.PerformAction(kMimeEncodeString), 0);
  EXPECT_EQ(Str(e.Message),
            "MIME-Version: 1.0\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: 7bit\r\n\r\nbody2");
  // And it decodes back to the same body.
  e.MessageHeadersString.Clear();
  ASSERT_EQ(e.PerformAction(kMimeDecodeString), 0);
  EXPECT_EQ(Body(e, 0), "body2");
}

TEST(MimeEncoding, EncodingsAndLongQuotedPrintable) {
  MimeEngine e;
  ASSERT_EQ(e.SetPartCount(3), 0);
  // Soft breaks make quoted-printable longer than three bytes per input byte
  // plus five; the output must still be whole.
  const std::string qp(3000, '=');
  ASSERT_EQ(e.SetPartDecodedString(0, qp.data(), static_cast<int>(qp.size())), 0);
  ASSERT_EQ(e.SetPartEncoding(0, 1), 0);
  ASSERT_EQ(e.SetPartDecodedString(1, "uu", 2), 0);
  ASSERT_EQ(e.SetPartEncoding(1, 5), 0);
  std::string binary;
  for (int i = 0; i < 1000; ++i) binary.push_back(static_cast<char>(i * 7));
  ASSERT_EQ(e.SetPartDecodedString(2, binary.data(), static_cast<int>(binary.size())), 0);
  ASSERT_EQ(e.PerformAction(kMimeEncodeString), 0);
  const std::string message = Str(e.Message);
  // A part without a name is uuencoded under the name "data".
  EXPECT_NE(message.find("Content-Transfer-Encoding: uuencode\r\n\r\nbegin 644 data\r\n"), std::string::npos);
  // Decoding the result gives the parts back.
  MimeEngine d;
  d.MessageHeadersString.CopyFrom(e.MessageHeadersString);
  d.SetMessage(message.data(), static_cast<int>(message.size()));
  ASSERT_EQ(d.PerformAction(kMimeDecodeString), 0);
  ASSERT_EQ(d.GetPartCount(), 3);
  EXPECT_EQ(Body(d, 0), qp);
  EXPECT_EQ(Body(d, 1), "uu");
  EXPECT_EQ(Body(d, 2), binary);
}

TEST(MimeEncoding, DecodedPartsAreEncodedAgain) {
  MimeEngine e;
  const std::string message =
      "Subject: again\r\nContent-Type: multipart/mixed; boundary=old\r\n\r\n--old\r\n"
      "Content-Type: text/plain\r\nContent-Transfer-Encoding: base64\r\n\r\naGVsbG8=\r\n--old--\r\n";
  e.SetMessage(message.data(), static_cast<int>(message.size()));
  ASSERT_EQ(e.PerformAction(kMimeDecodeString), 0);
  e.Boundary.Clear();
  e.SetBoundary("new");
  ASSERT_EQ(e.PerformAction(kMimeEncodeString), 0);
  EXPECT_EQ(Str(e.Message),
            "--new\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: base64\r\n\r\naGVsbG8=\r\n--new--\r\n");
  EXPECT_EQ(Str(e.MessageHeadersString),
            "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"new\"\r\nSubject: again\r\n"
            "Content-Type: multipart/mixed; boundary=old");
}

// The bytes a host sets on a decoded part, before or without reading it,
// are its content from then on, also when they are empty: the body found
// by the decode is neither read nor written again. PartDecodedFile read
// after them holds them too (for a part the host built as well), and the
// encode after that read writes them.
TEST(MimeEncoding, BytesSetOnADecodedPartReplaceItsBody) {
  const std::string message =
      "Content-Type: multipart/mixed; boundary=B\r\n\r\n--B\r\nContent-Type: text/plain\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\naGVsbG8=\r\n--B--\r\n";
  struct Case {
    bool decoded;  // or built by the host
    bool asFile;   // PartDecodedFile read after the bytes are set
  };
  for (const Case k : {Case{true, false}, Case{true, true}, Case{false, true}}) {
    for (const std::string bytes : {"", "new body", "hello"}) {
      SCOPED_TRACE(std::string(k.decoded ? "decoded" : "built") + (k.asFile ? ", read as a file" : "") + ", \"" +
                   bytes + "\"");
      MimeEngine e;
      if (k.decoded) {
        e.SetMessage(message.data(), static_cast<int>(message.size()));
        ASSERT_EQ(e.PerformAction(kMimeDecodeString), 0);
      } else {
        ASSERT_EQ(e.SetPartCount(1), 0);
      }
      ASSERT_EQ(e.SetPartDecodedString(0, bytes.data(), static_cast<int>(bytes.size())), 0);
      if (k.asFile) {
        const std::string path = e.GetPartDecodedFile(0);
        ASSERT_FALSE(path.empty()) << e.lastErrorText.CStr();
        std::ifstream file(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), bytes);
      }
      EXPECT_EQ(Body(e, 0), bytes);
      ASSERT_EQ(e.PerformAction(kMimeEncodeString), 0);
      const std::string encoded = Str(e.Message);
      MimeEngine d;
      d.MessageHeadersString.CopyFrom(e.MessageHeadersString);
      d.SetMessage(encoded.data(), static_cast<int>(encoded.size()));
      ASSERT_EQ(d.PerformAction(kMimeDecodeString), 0);
      ASSERT_EQ(d.GetPartCount(), 1);
      EXPECT_EQ(Body(d, 0), bytes) << encoded;
    }
  }
}

class MimeEncodingFiles : public FileTestDir {};

TEST_F(MimeEncodingFiles, ToFileFromFileSources) {
  WriteFile("a.txt", "text file\r\n");
  MimeEngine e;
  ASSERT_EQ(e.SetPartCount(1), 0);
  ASSERT_EQ(e.SetPartDecodedFile(0, Path("a.txt").c_str()), 0);
  EXPECT_EQ(e.GetPartEncoding(0), 1);
  e.SetBoundary("F");
  const std::string out = Path("out.eml");
  e.SetMessage(out.data(), static_cast<int>(out.size()));
  ASSERT_EQ(e.PerformAction(kMimeEncodeFile), 0);
  EXPECT_EQ(ReadFile(out),
            "--F\r\nContent-Type: text/plain; name=\"a.txt\"\r\n"
            "Content-Disposition: attachment; name=\"a.txt\"; filename=\"a.txt\"\r\n"
            "Content-Transfer-Encoding: quoted-printable\r\n\r\ntext file\r\n\r\n--F--\r\n");
  // The output file may be the file that was decoded: bodies are read first.
  MimeEngine d;
  d.SetMessage(out.data(), static_cast<int>(out.size()));
  d.MessageHeadersString.CopyFrom(e.MessageHeadersString);
  ASSERT_EQ(d.PerformAction(kMimeDecodeFile), 0);
  d.SetBoundary("G");
  ASSERT_EQ(d.PerformAction(kMimeEncodeFile), 0);
  EXPECT_NE(ReadFile(out).find("\r\n\r\ntext file\r\n\r\n--G--\r\n"), std::string::npos) << ReadFile(out);
  // A part file that vanished ends the parts, and the closing boundary is still written.
  WriteFile("b.bin", "x");
  ASSERT_EQ(e.SetPartDecodedFile(0, Path("b.bin").c_str()), 0);
  ASSERT_EQ(remove(Path("b.bin").c_str()), 0);
  EXPECT_NE(e.PerformAction(kMimeEncodeFile), 0);
  EXPECT_NE(ReadFile(out).find("--F--\r\n"), std::string::npos);
}

}  // namespace
}  // namespace velquor

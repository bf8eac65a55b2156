// Round trips with real MIME implementations: Python's email package and a
// GMime program (tests/peers/gmime_peer.c), and munpack and ripmime as
// extractors. Messages we encode are parsed by the peer, messages the peer
// builds are decoded by us, and messages made to confuse a reader are read
// by all three alike.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "codec/mime/mime_engine.h"
#include "file_test_dir.h"
#include "test_util.h"
#include "tool_oracle.h"

namespace velquor {
namespace {

using test_util::Str;

struct Leaf {
  std::string type, fileName, bytes;
  int encoding;
  const char* disposition = "attachment";  // set when the leaf has a file name
};

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

std::vector<Leaf> Corpus() {
  std::string binary;
  for (int i = 0; i < 1024; ++i) binary.push_back(static_cast<char>(i & 0xFF));
  return {
      {"text/plain", "", "hello\r\nworld", 0},
      {"text/plain", "", "price = 5\r\n" + std::string(200, 'x') + "\r\ncaf\xC3\xA9\tend \r\n", 1},
      {"application/octet-stream", "data.bin", binary, 2},
      {"application/pdf", "\xE2\x82\xAC rates.pdf", std::string("%PDF-1.4\x00\xFF", 10), 2},
      {"text/html", "", "<p>a</p>", 0},
      // A name longer than one encoded word, and one with quotes and a backslash.
      {"application/octet-stream", "\xC3\x9Cn\xC3\xAF" "c\xC3\xB6" "d\xC3\xA9 n\xC3\xA4m\xC3\xA9 with a longer text for the file.pdf",
       "pdf bytes", 2},
      {"text/plain", "a \"q\" \\ b.txt", "quoted", 0},
      // A file name without a disposition still travels.
      {"text/csv", "plain.csv", "a,b", 0, ""},
  };
}

// Our encoding of the corpus, headers included.
std::string EncodeCorpus() {
  MimeEngine e;
  const std::vector<Leaf> corpus = Corpus();
  e.SetPartCount(static_cast<int>(corpus.size()));
  for (int i = 0; i < static_cast<int>(corpus.size()); ++i) {
    const Leaf& l = corpus[static_cast<std::size_t>(i)];
    e.SetPartContentType(i, l.type.c_str());
    e.SetPartEncoding(i, l.encoding);
    if (!l.fileName.empty()) {
      e.SetPartContentDisposition(i, l.disposition);
      e.SetPartFileName(i, l.fileName.c_str());
    }
    e.SetPartDecodedString(i, l.bytes.data(), static_cast<int>(l.bytes.size()));
  }
  const char* answer = nullptr;
  e.Configure("IncludeHeaders=true", answer);
  e.MessageHeadersString.Assign("Subject: corpus");
  EXPECT_EQ(e.PerformAction(kMimeEncodeString), 0);
  return Str(e.Message);
}

std::string ExpectedListing() {
  std::string out;
  for (const Leaf& l : Corpus()) out += l.type + "|" + l.fileName + "|" + Hex(l.bytes) + "\n";
  return out;
}

const char kPythonParse[] = R"(
import sys, email
from email import policy
m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=policy.default)
for p in m.walk():
    if p.is_multipart():
        continue
    print(p.get_content_type() + '|' + (p.get_filename() or '') + '|' + p.get_payload(decode=True).hex())
)";

const char kPythonBuild[] = R"(
import sys
from email import policy
from email.message import EmailMessage
m = EmailMessage()
m['Subject'] = 'py'
m.set_content('caf\u00e9 = price\nsecond line with a tail ' + 'y' * 90 + '\n', cte='quoted-printable')
m.add_attachment(bytes(range(256)) * 3, maintype='application', subtype='octet-stream', filename='\u20ac rates.txt')
m.add_attachment(b'plain', maintype='text', subtype='csv', filename='a.csv')
sys.stdout.buffer.write(m.as_bytes(policy=policy.default.clone(linesep='\r\n')))
)";

// Decodes a message with our engine into the listing form of the peers: the
// content type in lower case (text/plain when there is none), the file name
// or else the name, the decoded bytes.
std::string OurListing(const std::string& message) {
  MimeEngine e;
  e.SetMessage(message.data(), static_cast<int>(message.size()));
  if (e.PerformAction(kMimeDecodeString) != 0) return std::string("decode failed: ") + e.lastErrorText.Data();
  std::string out;
  for (int i = 0; i < e.GetPartCount(); ++i) {
    const char* data = nullptr;
    int length = 0;
    if (e.GetPartDecodedString(i, data, length) != 0) return "part failed";
    std::string type = e.GetPartContentType(i);
    for (char& c : type) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    const std::string name = *e.GetPartFileName(i) != 0 ? e.GetPartFileName(i) : e.GetPartName(i);
    out += (type.empty() ? "text/plain" : type) + "|" + name + "|" + Hex(std::string(data, static_cast<std::size_t>(length))) +
           "\n";
  }
  return out;
}

// Messages whose parts a careless reader finds elsewhere than Python's email
// package and GMime do.
std::vector<std::string> ConfusingMessages() {
  const std::string part = "Content-Type: text/plain\r\n\r\n";
  return {
      // Parameter names are whole names: xboundary and xfilename are others.
      "Content-Type: multipart/mixed; xboundary=\"A\"; boundary=\"B\"\r\n\r\n--A\r\n" + part +
          "hidden\r\n--B\r\n" + part + "shown\r\n--B--\r\n--A--\r\n",
      "Content-Type: multipart/mixed; boundary=B\r\n\r\n--B\r\nContent-Type: application/octet-stream\r\n"
      "Content-Disposition: attachment; xfilename=\"evil.exe\"; filename=\"good.txt\"\r\n\r\nx\r\n"
      "--B\r\nContent-Type: text/plain; xname=\"n1\"; name=\"n2\"\r\n\r\nx\r\n--B--\r\n",
      // Delimiters: only blanks may follow "--B" or "--B--".
      "Content-Type: multipart/mixed; boundary=\"B\"\r\n\r\n--B\r\n" + part +
          "one\r\n--B--anything\r\nstill\r\n--B-x\r\nmore\r\n--B-\r\n--B\tx\r\n--B \t\r\n" + part +
          "two\r\n--B--  \r\nepilogue\r\n",
      // A header line of 3000 bytes before the Content-Type.
      "X-Long: " + std::string(3000, 'a') + "\r\nContent-Type: multipart/mixed; boundary=B\r\n\r\n--B\r\n" +
          "X-Part-Long: " + std::string(5000, 'b') + "\r\nContent-Type: text/csv\r\n\r\nx\r\n--B--\r\n",
      // Blanks around '=', names in another case, duplicates, quoted strings with escapes.
      "Content-Type: multipart/mixed; boundary = \"B\"\r\n\r\n--B\r\n"
      "Content-Disposition: attachment; filename=\"a \\\"q\\\".txt\"\r\n\r\nx\r\n--B\r\n"
      "Content-Disposition: attachment; filename=\"a\\\\b\\c.txt\"\r\n\r\nx\r\n--B\r\n"
      "Content-Disposition: attachment; filename = \"x\"\r\n\r\nx\r\n--B\r\n"
      "Content-Disposition: attachment; FileName=\"upper.txt\"\r\n\r\nx\r\n--B\r\n"
      "Content-Disposition: attachment; filename=\"one.txt\"; filename=\"two.txt\"\r\n\r\nx\r\n--B\r\n"
      "Content-Disposition: attachment; filename=\"semi;colon.txt\"; size=3\r\n\r\nx\r\n--B\r\n"
      "Content-Disposition: attachment;\r\n filename=\"fold\r\n ed.txt\"\r\n\r\nx\r\n--B--\r\n",
      // RFC 2231: percent escapes (a kept "%zz"), sections, charsets, and the
      // first of a plain and an extended name counting.
      "Content-Type: multipart/mixed; boundary=B\r\n\r\n--B\r\n"
      "Content-Disposition: attachment; filename*=UTF-8''a%22b.txt\r\n\r\nx\r\n--B\r\n"
      "Content-Disposition: attachment; filename*=iso-8859-1'en'caf%E9%zz.txt\r\n\r\nx\r\n--B\r\n"
      "Content-Disposition: attachment; filename*0=\"a b\"; filename*1*=%41; filename*2=\";c\"\r\n\r\nx\r\n--B\r\n"
      "Content-Disposition: attachment; filename=\"plain.txt\"; filename*=UTF-8''ext%C3%A9.txt\r\n\r\nx\r\n--B\r\n"
      "Content-Disposition: attachment; filename*=UTF-8''ext%C3%A9.txt; filename=\"plain.txt\"\r\n\r\nx\r\n--B\r\n"
      "Content-Disposition: attachment; filename*0*=UTF-8''%E2%82%AC; filename=\"p.txt\"; filename*1=x.txt\r\n\r\n"
      "x\r\n--B\r\n"
      "Content-Disposition: attachment; filename=\"=?UTF-8?B?4oKs?= r.txt\"\r\n\r\nx\r\n--B--\r\n",
      // Line ends of an LF-only message and of a CR LF one stay as they are, in
      // every transfer encoding.
      "Content-Type: multipart/mixed; boundary=\"B\"\n\n--B\nContent-Transfer-Encoding: quoted-printable\n\n"
      "l1 =3D\nl2=\nsoft\nlast  \n--B\nContent-Transfer-Encoding: 7bit\n\na\nb\n--B\n"
      "Content-Transfer-Encoding: base64\n\nYQ0KYgpj\n--B--\n",
      "Content-Type: multipart/mixed; boundary=\"B\"\r\n\r\n--B\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
      "l1 =3D\r\nl2=\r\nsoft\r\n--B\r\nContent-Transfer-Encoding: 8bit\r\n\r\na\r\nb\r\n--B--\r\n",
      "Content-Type: text/plain\nContent-Transfer-Encoding: quoted-printable\n\nl1\nl2 =\n\nl3\r\nmixed",
  };
}

TEST(MimePeers, PythonEmailParsesOurMessages) {
  if (!testing_oracle::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
  std::string listing;
  ASSERT_TRUE(testing_oracle::RunPython(kPythonParse, EncodeCorpus(), &listing));
  EXPECT_EQ(listing, ExpectedListing());
}

TEST(MimePeers, ConfusingMessagesReadAsPythonAndGmimeReadThem) {
  if (!testing_oracle::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
  for (const std::string& message : ConfusingMessages()) {
    std::string python;
    ASSERT_TRUE(testing_oracle::RunPython(kPythonParse, message, &python));
#ifdef VELQUOR_GMIME_PEER
    std::string gmime;
    ASSERT_TRUE(testing_oracle::RunWithFile(std::string(VELQUOR_GMIME_PEER) + " parse", message, &gmime));
    EXPECT_EQ(gmime, python) << message.substr(0, 120);
#endif
    EXPECT_EQ(OurListing(message), python) << message.substr(0, 120);
  }
}

TEST(MimePeers, WeDecodePythonEmailMessages) {
  if (!testing_oracle::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
  std::string message;
  ASSERT_TRUE(testing_oracle::RunPython(kPythonBuild, "", &message));
  std::string theirs;
  ASSERT_TRUE(testing_oracle::RunPython(kPythonParse, message, &theirs));
  EXPECT_EQ(OurListing(message), theirs);
  EXPECT_NE(theirs.find("|\xE2\x82\xAC rates.txt|"), std::string::npos);
}

#ifdef VELQUOR_GMIME_PEER
TEST(MimePeers, GmimeParsesOurMessages) {
  std::string listing;
  ASSERT_TRUE(testing_oracle::RunWithFile(std::string(VELQUOR_GMIME_PEER) + " parse", EncodeCorpus(), &listing));
  EXPECT_EQ(listing, ExpectedListing());
}

TEST(MimePeers, WeDecodeGmimeMessages) {
  std::string message;
  FILE* pipe = popen((std::string(VELQUOR_GMIME_PEER) + " build").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[4096];
  std::size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) message.append(buffer, n);
  ASSERT_EQ(pclose(pipe), 0);
  std::string theirs;
  ASSERT_TRUE(testing_oracle::RunWithFile(std::string(VELQUOR_GMIME_PEER) + " parse", message, &theirs));
  EXPECT_EQ(OurListing(message), theirs);
  // GMime writes the euro sign as an ISO-8859-15 RFC 2231 value.
  EXPECT_NE(theirs.find("|\xE2\x82\xAC rates.txt|"), std::string::npos);
}
#endif

// A decoded message encoded again without a change reads as the same
// parts in Python: a single part stays a single part with its headers once,
// a multipart message keeps its parts.
std::string ReencodedWithHeaders(const std::string& message, int* result) {
  MimeEngine e;
  const char* answer = nullptr;
  e.Configure("IncludeHeaders=1", answer);
  e.SetMessage(message.data(), static_cast<int>(message.size()));
  *result = e.PerformAction(kMimeDecodeString);
  if (*result == 0) *result = e.PerformAction(kMimeEncodeString);
  return Str(e.Message);
}

const char kPythonHeaders[] = R"(
import sys, email
from email import policy
m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=policy.compat32)
for k in sorted(set(m.keys())):
    print(k.lower() + ': ' + str(len(m.get_all(k))))
)";

TEST(MimePeers, ADecodedMessageEncodedAgainReadsAsBefore) {
  if (!testing_oracle::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
  const std::vector<std::string> messages = {
      "MIME-Version: 1.0\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n\r\n"
      "AAECAwQFBgcICQ==\r\n",
      "Subject: qp\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=\"utf-8\"\r\n"
      "Content-Transfer-Encoding: quoted-printable\r\n\r\ncaf=C3=A9 =3D price\r\nsoft=\r\nbreak\r\n",
      "Subject: plain\r\nContent-Type: text/plain\r\n\r\njust text\r\n",
      "From: a@example.org\r\nContent-Type: application/pdf; name=\"r.pdf\"\r\nContent-Disposition: attachment; "
      "filename=\"r.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQK/w==\r\n",
      "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"B\"\r\n\r\n--B\r\nContent-Type: text/plain\r\n\r\n"
      "one\r\n--B\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n\r\nAAECAw==\r\n--B--\r\n",
  };
  for (const std::string& message : messages) {
    SCOPED_TRACE(message.substr(0, 60));
    std::string before;
    ASSERT_TRUE(testing_oracle::RunPython(kPythonParse, message, &before));
    int result = -1;
    const std::string again = ReencodedWithHeaders(message, &result);
    ASSERT_EQ(result, 0);
    std::string after;
    ASSERT_TRUE(testing_oracle::RunPython(kPythonParse, again, &after)) << again;
    EXPECT_EQ(after, before) << again;
    // A single part's headers, and the version, stand once, and a second
    // round gives the same message.
    if (message.find("multipart") == std::string::npos) {
      std::string headers;
      ASSERT_TRUE(testing_oracle::RunPython(kPythonHeaders, again, &headers));
      EXPECT_EQ(headers.find(": 2"), std::string::npos) << headers;
      int second = -1;
      EXPECT_EQ(ReencodedWithHeaders(again, &second), again);
    }
  }
}

// A uuencoded part is written in uuencode, which Python reads back; a body
// that does not decode fails the encode instead of going out empty.
TEST(MimePeers, UuencodedPartsAndUndecodableBodies) {
  if (!testing_oracle::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
  std::string bytes;
  for (int i = 0; i < 400; ++i) bytes.push_back(static_cast<char>((i * 7) & 0xFF));
  for (int count : {1, 2}) {
    SCOPED_TRACE(count);
    MimeEngine e;
    const char* answer = nullptr;
    e.Configure("IncludeHeaders=1", answer);
    e.SetPartCount(count);
    const int last = count - 1;
    if (count == 2) e.SetPartDecodedString(0, "text", 4);
    e.SetPartContentType(last, "application/octet-stream");
    e.SetPartFileName(last, "data.bin");
    e.SetPartEncoding(last, 5);
    e.SetPartDecodedString(last, bytes.data(), static_cast<int>(bytes.size()));
    if (count == 1) e.ForceMultipart = 0;
    ASSERT_EQ(e.PerformAction(kMimeEncodeString), 0) << e.lastErrorText.CStr();
    const std::string message = Str(e.Message);
    EXPECT_NE(message.find("Content-Transfer-Encoding: uuencode\r\n\r\nbegin 644 data.bin\r\n"), std::string::npos)
        << message;
    std::string listing;
    ASSERT_TRUE(testing_oracle::RunPython(kPythonParse, message, &listing));
    EXPECT_NE(listing.find("application/octet-stream|data.bin|" + Hex(bytes) + "\n"), std::string::npos) << listing;
    // We read our own uuencode back.
    EXPECT_NE(OurListing(message).find(Hex(bytes)), std::string::npos);
  }
  const std::vector<std::string> undecodable = {
      "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n\r\nAA AA\r\n",
      "Content-Type: multipart/mixed; boundary=B\r\n\r\n--B\r\nContent-Transfer-Encoding: base64\r\n\r\nAAECAw==AAEC\r\n--B--\r\n",
      "Content-Type: multipart/mixed; boundary=B\r\n\r\n--B\r\nContent-Transfer-Encoding: x-uuencode\r\n\r\nno begin line\r\n--B--\r\n",
  };
  for (const std::string& message : undecodable) {
    SCOPED_TRACE(message.substr(0, 80));
    int result = -1;
    ReencodedWithHeaders(message, &result);
    EXPECT_NE(result, 0);
  }
}

// A decoded part whose PartEncoding the host changes without reading the
// part first goes out in the new encoding with the bytes it held, for every
// pair of transfer encodings, alone and inside multipart/mixed: Python reads
// the new Content-Transfer-Encoding and the decoded bytes back. Read after
// the change, the part gives the same bytes, in memory and as a file.
TEST(MimePeers, AnEncodingChangedAfterADecodeWritesTheDecodedBytes) {
  if (!testing_oracle::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
  std::string binary;
  for (int i = 0; i < 256; ++i) binary.push_back(static_cast<char>(i));
  struct Encoding {
    int code;
    const char* name;
    std::string bytes;  // what a message in it can carry
  };
  const Encoding encodings[] = {
      {0, "7bit", "plain text\r\nsecond line\r\n"},
      {1, "quoted-printable", binary},
      {2, "base64", binary},
      {3, "8bit", "caf\xC3\xA9 = cr\xC3\xA8me\r\nbr\xC3\xBBl\xC3\xA9" "e\r\n"},
      {4, "binary", binary},
      {5, "uuencode", binary},
  };
  // The messages and what Python must read in each, one line per message.
  std::string batch, expected;
  auto add = [&](const std::string& message, const std::string& listing) {
    batch += std::to_string(message.size()) + "\n" + message;
    expected += listing + "\n";
  };
  for (const bool multipart : {false, true}) {
    for (const Encoding& from : encodings) {
      // The source message, in the first encoding.
      MimeEngine source;
      const char* answer = nullptr;
      source.Configure("IncludeHeaders=1", answer);
      source.SetPartCount(multipart ? 2 : 1);
      const int at = multipart ? 1 : 0;
      if (multipart) source.SetPartDecodedString(0, "first", 5);
      source.SetPartContentType(at, "application/octet-stream");
      source.SetPartFileName(at, "data.bin");
      source.SetPartEncoding(at, from.code);
      source.SetPartDecodedString(at, from.bytes.data(), static_cast<int>(from.bytes.size()));
      source.ForceMultipart = multipart ? 1 : 0;
      ASSERT_EQ(source.PerformAction(kMimeEncodeString), 0) << source.lastErrorText.CStr();
      const std::string message = Str(source.Message);
      const std::string first = multipart ? "7bit:" + Hex("first") + "," : "";
      add(message, first + from.name + ":" + Hex(from.bytes));
      for (const Encoding& to : encodings) {
        if (to.code == from.code) continue;
        SCOPED_TRACE(std::string(multipart ? "multipart, " : "alone, ") + from.name + " to " + to.name);
        MimeEngine e;
        e.Configure("IncludeHeaders=1", answer);
        e.SetMessage(message.data(), static_cast<int>(message.size()));
        ASSERT_EQ(e.PerformAction(kMimeDecodeString), 0) << e.lastErrorText.CStr();
        ASSERT_EQ(e.GetPartCount(), multipart ? 2 : 1);
        ASSERT_EQ(e.GetPartEncoding(at), from.code);
        ASSERT_EQ(e.SetPartEncoding(at, to.code), 0);
        ASSERT_EQ(e.PerformAction(kMimeEncodeString), 0) << e.lastErrorText.CStr();
        add(Str(e.Message), first + to.name + ":" + Hex(from.bytes));

        MimeEngine reader;
        reader.SetMessage(message.data(), static_cast<int>(message.size()));
        ASSERT_EQ(reader.PerformAction(kMimeDecodeString), 0);
        ASSERT_EQ(reader.SetPartEncoding(at, to.code), 0);
        const std::string path = reader.GetPartDecodedFile(at);
        ASSERT_FALSE(path.empty()) << reader.lastErrorText.CStr();
        std::ifstream file(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), from.bytes);
        const char* data = nullptr;
        int length = 0;
        ASSERT_EQ(reader.GetPartDecodedString(at, data, length), 0);
        EXPECT_EQ(std::string(data, static_cast<std::size_t>(length)), from.bytes);
      }
    }
  }
  const char kListing[] = R"(
import sys, email
from email import policy
data = open(sys.argv[1], 'rb').read()
at = 0
while at < len(data):
    end = data.index(b'\n', at)
    n = int(data[at:end])
    m = email.message_from_bytes(data[end + 1:end + 1 + n], policy=policy.default)
    at = end + 1 + n
    print(','.join(p.get('Content-Transfer-Encoding', '7bit') + ':' + p.get_payload(decode=True).hex()
                   for p in m.walk() if not p.is_multipart()))
)";
  std::string listing;
  ASSERT_TRUE(testing_oracle::RunPython(kListing, batch, &listing));
  // Line by line, so that a failure names its case.
  std::istringstream got(listing), want(expected);
  std::string a, b;
  int line = 0;
  while (std::getline(want, b)) {
    ++line;
    ASSERT_TRUE(std::getline(got, a)) << "Python read fewer messages";
    EXPECT_EQ(a, b) << "message " << line;
  }
}

// munpack and ripmime extract the attachments of a message we encode, with
// their bytes; ripmime, which reads RFC 2231, also with their names (munpack
// predates RFC 2231 and names such a file part1).
class MimeExtractors : public FileTestDir {
 protected:
  std::string Listing(const std::string& dir) {
    std::string out;
    FILE* pipe = popen(("cd " + dir + " && for f in *; do printf '%s|' \"$f\"; od -An -tx1 -v \"$f\" | tr -d ' \\n'; "
                        "echo; done | sort").c_str(),
                       "r");
    if (pipe == nullptr) return "";
    char buffer[4096];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
  }
};

TEST_F(MimeExtractors, MunpackAndRipmimeExtractOurAttachments) {
  const std::string binary("\x00\x01\xFE\xFFpdf\r\n", 9);
  const std::string name = "\xE2\x82\xAC rates for the year, a name longer than one encoded word.bin";
  MimeEngine e;
  e.SetPartCount(3);
  e.SetPartDecodedString(0, "see attached\r\n", 14);
  e.SetPartDefaultsFromFileName(1, "report.pdf");
  e.SetPartDecodedString(1, binary.data(), static_cast<int>(binary.size()));
  e.SetPartDefaultsFromFileName(2, name.c_str());
  e.SetPartDecodedString(2, "euro", 4);
  const char* answer = nullptr;
  e.Configure("IncludeHeaders=1", answer);
  ASSERT_EQ(e.PerformAction(kMimeEncodeString), 0);
  WriteFile("message.eml", Str(e.Message));
  const std::string expected = "report.pdf|" + Hex(binary) + "\n";

  if (testing_oracle::HaveTool("munpack")) {
    const std::string out = Path("munpack");
    ASSERT_EQ(system(("mkdir " + out + " && munpack -f -q -C " + out + " " + Path("message.eml") + " >/dev/null").c_str()), 0);
    // munpack keeps the text part as the description of the next one.
    const std::string listing = Listing(out);
    EXPECT_NE(listing.find(expected), std::string::npos) << listing;
    EXPECT_NE(listing.find("part1|" + Hex("euro") + "\n"), std::string::npos) << listing;
  }
  if (testing_oracle::HaveTool("ripmime")) {
    const std::string out = Path("ripmime");
    ASSERT_EQ(system(("mkdir " + out + " && ripmime -i " + Path("message.eml") + " -d " + out).c_str()), 0);
    const std::string listing = Listing(out);
    EXPECT_NE(listing.find(expected), std::string::npos) << listing;
    EXPECT_NE(listing.find(name + "|" + Hex("euro") + "\n"), std::string::npos) << listing;
  }
}

}  // namespace
}  // namespace velquor

// Round trips with real MIME implementations: Python's email package and a
// GMime program (tests/peers/gmime_peer.c). Messages we encode are parsed by
// the peer, and messages the peer builds are decoded by us.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "codec/mime/mime_engine.h"
#include "test_util.h"
#include "tool_oracle.h"

namespace velquor {
namespace {

using test_util::Str;

struct Leaf {
  std::string type, fileName, bytes;
  int encoding;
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
      e.SetPartContentDisposition(i, "attachment");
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

// Decodes a message with our engine into the listing form of the peers.
std::string OurListing(const std::string& message) {
  MimeEngine e;
  e.SetMessage(message.data(), static_cast<int>(message.size()));
  if (e.PerformAction(kMimeDecodeString) != 0) return std::string("decode failed: ") + e.lastErrorText.Data();
  std::string out;
  for (int i = 0; i < e.GetPartCount(); ++i) {
    const char* data = nullptr;
    int length = 0;
    if (e.GetPartDecodedString(i, data, length) != 0) return "part failed";
    out += std::string(e.GetPartContentType(i)) + "|" + e.GetPartFileName(i) + "|" +
           Hex(std::string(data, static_cast<std::size_t>(length))) + "\n";
  }
  return out;
}

TEST(MimePeers, PythonEmailParsesOurMessages) {
  if (!testing_oracle::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
  std::string listing;
  ASSERT_TRUE(testing_oracle::RunPython(kPythonParse, EncodeCorpus(), &listing));
  EXPECT_EQ(listing, ExpectedListing());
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

}  // namespace
}  // namespace velquor

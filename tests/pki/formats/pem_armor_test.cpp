// PEM armour out and in: the armour table, the block reader with its header
// lines and line ends, and the small text helpers of the block splitter.

#include <gtest/gtest.h>

#include <string>

#include "pki/formats/certificate_formats.h"
#include "pki/formats/pem_armor.h"
#include "pki/formats/private_key_encryption.h"
#include "pki/pki_test_support.h"

namespace velquor {
namespace {

using pki_test::Bytes;

std::string Pattern(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>(i * 7 + 1);
  return s;
}

std::string Base64(const std::string& bytes) {
  ByteString b;
  b.AppendBase64(bytes.data(), static_cast<int>(bytes.size()), 0, 0, 0);
  return Bytes(b);
}

// Base64 text cut into CR LF separated lines of width characters.
std::string Lines(const std::string& text, std::size_t width) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += width) out += (i > 0 ? "\r\n" : "") + text.substr(i, width);
  return out;
}

TEST(PemArmor, EncodeTable) {
  const std::string b48 = Pattern(48);
  const std::string b49 = Pattern(49);
  const std::string b100 = Pattern(100);
  const std::string body48 = Base64(b48);
  const std::string body49 = Base64(b49);
  const std::string body100 = Base64(b100);
  struct Case {
    const char* name;
    const char* label;
    std::string data;
    int dashes;
    int width;
    const char* headers;
    std::string expected;
  } cases[] = {
      {"48 bytes, one line", "CERTIFICATE", b48, 5, 64, nullptr,
       "-----BEGIN CERTIFICATE-----\r\n" + body48 + "\r\n-----END CERTIFICATE-----\r\n"},
      {"49 bytes, a short second line", "CERTIFICATE", b49, 5, 64, "",
       "-----BEGIN CERTIFICATE-----\r\n" + body49.substr(0, 64) + "\r\n" + body49.substr(64) +
           "\r\n-----END CERTIFICATE-----\r\n"},
      {"four dashes", "SSH2 PUBLIC KEY", b48, 4, 64, nullptr,
       "---- BEGIN SSH2 PUBLIC KEY ----\r\n" + body48 + "\r\n---- END SSH2 PUBLIC KEY ----\r\n"},
      {"no dashes", "X", b48, 0, 64, nullptr, "     BEGIN X     \r\n" + body48 + "\r\n     END X     \r\n"},
      {"more than five dashes", "X", b48, 9, 64, nullptr, "-----BEGIN X-----\r\n" + body48 + "\r\n-----END X-----\r\n"},
      {"width 72", "K", b100, 5, 72, nullptr, "-----BEGIN K-----\r\n" + Lines(body100, 72) + "\r\n-----END K-----\r\n"},
      {"width 70 is 64", "K", b100, 5, 70, nullptr,
       "-----BEGIN K-----\r\n" + Lines(body100, 64) + "\r\n-----END K-----\r\n"},
      {"width 0 is 64", "K", b100, 5, 0, nullptr,
       "-----BEGIN K-----\r\n" + Lines(body100, 64) + "\r\n-----END K-----\r\n"},
      {"width -4 is 64", "K", b100, 5, -4, nullptr,
       "-----BEGIN K-----\r\n" + Lines(body100, 64) + "\r\n-----END K-----\r\n"},
      {"a header line", "K", b48, 5, 64, "Comment: x\r\n\r\n",
       "-----BEGIN K-----\r\nComment: x\r\n\r\n" + body48 + "\r\n-----END K-----\r\n"},
      {"headers made of line ends", "K", b48, 5, 64, "\r\n\n",
       "-----BEGIN K-----\r\n\r\n\r\n" + body48 + "\r\n-----END K-----\r\n"},
      {"empty label", "", b48, 5, 64, nullptr, "-----BEGIN -----\r\n" + body48 + "\r\n-----END -----\r\n"},
      {"null label", nullptr, b48, 5, 64, nullptr, "-----BEGIN -----\r\n" + body48 + "\r\n-----END -----\r\n"},
      {"empty data", "CERTIFICATE", "", 5, 64, nullptr, ""},
  };
  for (const Case& c : cases) {
    PemArmor armor;
    armor.Assign("old");
    EXPECT_EQ(armor.Encode(c.label, c.data.data(), static_cast<int>(c.data.size()), c.dashes, c.width, c.headers), 0)
        << c.name;
    EXPECT_EQ(Bytes(armor), c.expected) << c.name;
    ByteString out;
    EXPECT_EQ(CertificateFormats::EncodePem(c.data.data(), static_cast<int>(c.data.size()), c.label, c.dashes, c.width,
                                            c.headers, out),
              0);
    EXPECT_EQ(Bytes(out), c.expected) << c.name;
  }
}

TEST(PemArmor, PlainEncodeWritesEmptyBodyAsEmptyLine) {
  PemArmor armor;
  ASSERT_EQ(armor.Encode("CERTIFICATE", "", 0), 0);
  EXPECT_EQ(Bytes(armor), "-----BEGIN CERTIFICATE-----\r\n\r\n-----END CERTIFICATE-----\r\n");
  const std::string b48 = Pattern(48);
  ByteString out;
  ASSERT_EQ(CertificateFormats::EncodePem(b48.data(), 48, "", out), 0);
  EXPECT_EQ(Bytes(out), "-----BEGIN -----\r\n" + Base64(b48) + "\r\n-----END -----\r\n");
}

TEST(PemArmor, EncodeIsReadByOpenssl) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl not installed";
  const std::string der =
      pki_test::Run("openssl pkey -in " + pki_test::DataPath("pem/rsa.pkcs8.pem") + " -outform DER");
  ASSERT_FALSE(der.empty());
  ByteString pem;
  ASSERT_EQ(CertificateFormats::EncodePem(der.data(), static_cast<int>(der.size()), "PRIVATE KEY", pem), 0);
  EXPECT_EQ(pki_test::OpensslOnBytes("openssl pkey -in {} -outform DER", Bytes(pem)), der);
}

TEST(PemArmor, Decode) {
  const std::string der = Pattern(40) + "\x80\xff";
  const std::string b = Base64("payload bytes");
  struct Case {
    const char* name;
    const char* label;
    std::string input;
    std::string expected;
  } cases[] = {
      {"DER comes back unchanged", "CERTIFICATE", der, der},
      {"text without the label is all Base64", "CERTIFICATE", "  " + b + " \r\n", "payload bytes"},
      {"the labelled body only", "KEY",
       "junk\r\n-----BEGIN KEY-----\r\n" + b + "\r\n-----END KEY-----\r\n-----BEGIN X-----\r\nAAAA\r\n",
       "payload bytes"},
      {"LF line ends", "KEY", "-----BEGIN KEY-----\n" + b + "\n-----END KEY-----\n", "payload bytes"},
  };
  for (const Case& c : cases) {
    PemArmor armor;
    ASSERT_EQ(armor.Decode(c.label, c.input.data(), static_cast<int>(c.input.size())), 0) << c.name;
    EXPECT_EQ(Bytes(armor), c.expected) << c.name;
  }
}

// The block reader of every PEM input: labels, blocks around, header lines.
TEST(PemBlock, Read) {
  const std::string b = Base64("the body");
  const std::string der = "\x30\x82" + Pattern(30);
  struct Case {
    const char* name;
    const char* label;
    int labelRequired;
    std::string input;
    int code;
    std::string expected;
  } cases[] = {
      {"DER passes", "CERTIFICATE", 1, der, 0, der},
      {"first block of the label", "CERTIFICATE", 1,
       "text\n-----BEGIN X-----\nAAAA\n-----END X-----\n-----BEGIN CERTIFICATE-----\n" + b +
           "\n-----END CERTIFICATE-----\n-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n",
       0, "the body"},
      {"a label inside a longer label", "PRIVATE KEY", 1,
       "-----BEGIN RSA PRIVATE KEY-----\r\n" + b + "\r\n-----END RSA PRIVATE KEY-----\r\n", 0, "the body"},
      {"CR LF, LF and mixed line ends", "K", 1,
       "-----BEGIN K-----\r\n" + b.substr(0, 4) + "\n" + b.substr(4) + "\r\n-----END K-----", 0, "the body"},
      {"a lone CR after the BEGIN line", "K", 1, "-----BEGIN K-----\r" + b + "\r-----END K-----\r", 0, "the body"},
      {"headers read and skipped", "K", 1,
       "-----BEGIN K-----\nProc-Type: 4,ENCRYPTED\nComment: a \\\n continued: value\n\n" + b + "\n-----END K-----\n", 0,
       "the body"},
      {"an unlabelled body without armour", "CERTIFICATE", 0, b, 0, "the body"},
      {"label missing", "CERTIFICATE", 1, "-----BEGIN X-----\n" + b + "\n-----END X-----\n", 1424, ""},
      {"another label, not required", "CERTIFICATE", 0, "-----BEGIN X-----\n" + b + "\n-----END X-----\n", 1424, ""},
      {"no END line", "K", 1, "-----BEGIN K-----\n" + b + "\n", 1424, ""},
      {"END line of another label", "K", 1, "-----BEGIN K-----\n" + b + "\n-----END X-----\n", 1424, ""},
      {"empty label takes any block", "", 1, "-----BEGIN Q-----\n" + b + "\n-----END Q-----\n", 0, "the body"},
  };
  for (const Case& c : cases) {
    PemArmor armor;
    EXPECT_EQ(PrivateKeyEncryption::DecodePemBlock(armor, c.label, c.input.data(), static_cast<int>(c.input.size()),
                                                   nullptr, c.labelRequired),
              c.code)
        << c.name;
    if (c.code == 0) {
      EXPECT_EQ(Bytes(armor), c.expected) << c.name;
    }
  }
}

TEST(PemBlock, DecodePemLeavesOutAloneOnFailure) {
  ByteString out("kept");
  EXPECT_EQ(CertificateFormats::DecodePem("-----BEGIN X-----\nAAAA\n-----END X-----\n", "CERTIFICATE", out, ""), 1424);
  EXPECT_EQ(Bytes(out), "kept");
  // An unknown DEK-Info cipher fails instead of handing back ciphertext.
  EXPECT_EQ(CertificateFormats::DecodePem("-----BEGIN RSA PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\nDEK-Info: "
                                          "CAMELLIA-128-CBC,00112233445566778899AABBCCDDEEFF\n\nAAAAAAAAAAAAAAAAAAAAAA="
                                          "=\n-----END RSA PRIVATE KEY-----\n",
                                          "RSA PRIVATE KEY", out, "pw"),
            2001);
  EXPECT_EQ(Bytes(out), "kept");
  ASSERT_EQ(CertificateFormats::DecodePem("-----BEGIN CERTIFICATE-----\nAQID\n-----END CERTIFICATE-----\n",
                                          "CERTIFICATE", out, nullptr),
            0);
  EXPECT_EQ(Bytes(out), "\x01\x02\x03");
}

TEST(PemText, AppendHex) {
  ByteString out("x");
  ASSERT_EQ(CertificateFormats::AppendHex("\x01\xab", 2, 1, out), 0);
  ASSERT_EQ(CertificateFormats::AppendHex("\x01\xab", 2, 0, out), 0);
  ASSERT_EQ(CertificateFormats::AppendHex("\x01", 0, 0, out), 0);
  EXPECT_EQ(Bytes(out), "x01AB01ab");
}

TEST(PemText, ReadTextLine) {
  const ByteString text("a\r\nb\rc\nd");
  ByteString line;
  struct Step {
    int start;
    int next;
    const char* line;
  } steps[] = {{0, 3, "a"}, {3, 5, "b"}, {5, 7, "c"}, {7, 8, "d"}, {8, 8, ""}, {20, 20, ""}};
  for (const Step& s : steps) {
    EXPECT_EQ(CertificateFormats::ReadTextLine(text, s.start, line), s.next) << s.start;
    EXPECT_EQ(Bytes(line), s.line) << s.start;
  }
}

TEST(PemText, IsBase64Line) {
  const struct {
    const char* text;
    int expected;
  } cases[] = {{"", 1},     {"QUJD", 1}, {"QUI=", 1}, {"QQ==", 1},   {"Q===", 0},
               {"QU I", 0}, {"a+/9", 1}, {"=QUI", 0}, {"QUJD\r", 0}, {"Proc-Type: 4", 0}};
  for (const auto& c : cases) EXPECT_EQ(CertificateFormats::IsBase64Line(ByteString(c.text)), c.expected) << c.text;
}

}  // namespace
}  // namespace velquor

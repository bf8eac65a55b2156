// The record layer against OpenSSL's ciphers: records the engine protects
// open with EVP and HMAC, records sealed with them open in the engine, and
// every way a received record can be malformed ends in the right alert and
// text.
#include <gtest/gtest.h>

#include "tls/engine/memory_owner.h"
#include "tls/engine/record_oracle.h"

namespace velquor {
namespace {

using tls_test::Header;
using tls_test::MemoryOwner;
using tls_test::Pattern;
using tls_test::RecordingSteps;
using tls_test::RecordOracle;
using tls_test::SuiteCase;

const SuiteCase kSuites[] = {
    {"TLS1.3 AES-128-GCM", 0x1301, 0x0303, 1, "AES-128-GCM", 16, 12, nullptr, 0},
    {"TLS1.3 AES-256-GCM", 0x1302, 0x0303, 1, "AES-256-GCM", 32, 12, nullptr, 0},
    {"TLS1.3 ChaCha20-Poly1305", 0x1303, 0x0303, 1, "ChaCha20-Poly1305", 32, 12, nullptr, 0},
    {"TLS1.2 AES-128-GCM", 0xC02F, 0x0303, 0, "AES-128-GCM", 16, 4, nullptr, 0},
    {"TLS1.0 AES-128-CBC-SHA", 0x002F, 0x0301, 0, "AES-128-CBC", 16, 16, "SHA1", 20},
    {"TLS1.2 AES-256-CBC-SHA256", 0x003D, 0x0303, 0, "AES-256-CBC", 32, 16, "SHA256", 32},
    {"TLS1.1 3DES-CBC-SHA", 0x000A, 0x0302, 0, "DES-EDE3-CBC", 24, 8, "SHA1", 20},
    {"TLS1.0 RC4-128-SHA", 0x0005, 0x0301, 0, "RC4", 16, 0, "SHA1", 20},
};

const SuiteCase& Suite(uint32_t code) {
  for (const auto& c : kSuites) {
    if (c.code == code) return c;
  }
  return kSuites[0];
}

// Splits a stream of records.
std::vector<std::string> Records(const std::string& stream) {
  std::vector<std::string> out;
  for (size_t i = 0; i + 5 <= stream.size();) {
    const size_t n = (static_cast<uint8_t>(stream[i + 3]) << 8) | static_cast<uint8_t>(stream[i + 4]);
    out.push_back(stream.substr(i, 5 + n));
    i += 5 + n;
  }
  return out;
}

// An engine that reads with the suite of c, and the oracle that seals for it.
struct Reader {
  explicit Reader(const SuiteCase& c)
      : key(Pattern(c.keyLength, 1)), iv(Pattern(c.ivLength, 2)), macKey(Pattern(c.macLength, 3)),
        oracle(c, key, iv, macKey, true) {
    tls_test::PrepareOpenEngine(engine, &owner, c);
    engine.SetProtocolSteps(&steps);
    keyed = tls_test::KeySelection(engine.currentState.readSelection, c, key, iv, macKey);
  }
  std::string key, iv, macKey;
  RecordOracle oracle;
  MemoryOwner owner;
  RecordingSteps steps;
  TlsEngine engine;
  int keyed = -1;
};

class RecordProtection : public ::testing::TestWithParam<SuiteCase> {};

TEST_P(RecordProtection, EngineRecordsOpenInOpenssl) {
  const SuiteCase& c = GetParam();
  const std::string key = Pattern(c.keyLength, 4), iv = Pattern(c.ivLength, 5), macKey = Pattern(c.macLength, 6);
  RecordOracle oracle(c, key, iv, macKey, false);
  ASSERT_TRUE(oracle.Available());
  MemoryOwner owner;
  TlsEngine engine;
  tls_test::PrepareOpenEngine(engine, &owner, c);
  ASSERT_EQ(tls_test::KeySelection(engine.currentState.writeSelection, c, key, iv, macKey), 0);

  const std::string data = Pattern(40000, 9);
  int sent = 0;
  ASSERT_EQ(engine.SendApplicationData(data.data(), static_cast<int>(data.size()), sent), 0);
  EXPECT_EQ(sent, 40000);
  // The record scratch given back in between is made again for the next record.
  engine.ReleaseIdleBuffers();
  ASSERT_EQ(engine.SendApplicationData("x", 1, sent), 0);
  const std::vector<std::string> records = Records(owner.written);
  ASSERT_EQ(records.size(), 4u);
  const size_t expected[] = {16384, 16384, 7232, 1};
  std::string opened;
  std::vector<std::string> ivs;
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(records[i][0], 23);
    EXPECT_EQ(records[i].substr(1, 2), std::string("\x03", 1) + static_cast<char>(c.tls13 ? 3 : c.version & 0xFF));
    int type = 0;
    std::string plain, explicitIv;
    ASSERT_TRUE(oracle.Open(records[i], type, plain, &explicitIv));
    EXPECT_EQ(type, 23);
    EXPECT_EQ(plain.size(), expected[i]);
    opened += plain;
    if (!explicitIv.empty()) ivs.push_back(explicitIv);
  }
  EXPECT_EQ(opened, data + "x");
  // Explicit CBC IVs are fresh random blocks: no two alike, no shared
  // time prefix.
  for (size_t i = 1; i < ivs.size(); ++i) EXPECT_NE(ivs[i].substr(0, 4), ivs[0].substr(0, 4));
}

TEST_P(RecordProtection, OpensslRecordsOpenInTheEngineWhateverTheChunking) {
  const SuiteCase& c = GetParam();
  const std::vector<std::string> payloads = {Pattern(1, 1), Pattern(16384, 2), "", Pattern(333, 3)};
  std::string stream;
  {
    Reader sealer(c);
    for (const auto& p : payloads) stream += sealer.oracle.Seal(23, p);
  }
  for (size_t chunk : {stream.size(), size_t{1}, size_t{7}}) {
    SCOPED_TRACE(chunk);
    Reader reader(c);
    ASSERT_EQ(reader.keyed, 0);
    for (size_t i = 0; i < stream.size(); i += chunk) {
      const std::string piece = stream.substr(i, chunk);
      ASSERT_EQ(reader.engine.ProcessReceivedBytes(piece.data(), static_cast<int>(piece.size())), 0)
          << reader.owner.lastErrorText;
      // As the socket does once it is read empty: the next piece still opens.
      reader.engine.ReleaseIdleBuffers();
    }
    EXPECT_EQ(reader.owner.deliveries, (std::vector<int>{1, 16384, 0, 333}));
    EXPECT_EQ(reader.owner.delivered, payloads[0] + payloads[1] + payloads[3]);
    EXPECT_TRUE(reader.engine.inputBuffer.IsEmpty());
    EXPECT_TRUE(reader.owner.written.empty());
  }
}

TEST_P(RecordProtection, AlteredRecordIsRefusedWithBadRecordMac) {
  const SuiteCase& c = GetParam();
  for (size_t where : {size_t{5}, size_t{0}}) {  // first body byte, last byte (0 = from the end)
    Reader reader(c);
    std::string record = reader.oracle.Seal(23, Pattern(100, 4));
    record[where == 0 ? record.size() - 1 : where] ^= 0x01;
    EXPECT_NE(reader.engine.ProcessReceivedBytes(record.data(), static_cast<int>(record.size())), 0);
    EXPECT_TRUE(reader.owner.delivered.empty());
    EXPECT_EQ(reader.owner.written, Header(21, c.version, 2) + "\x02\x14");
  }
}

INSTANTIATE_TEST_SUITE_P(Suites, RecordProtection, ::testing::ValuesIn(kSuites),
                         [](const auto& info) {
                           std::string name = info.param.label;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

TEST(RecordLayer, CbcPaddingAndMacFailures) {
  const std::string seven(7, '\x07');
  const struct {
    uint32_t code;
    int version;
    std::string padding;  // after 100 data bytes and the MAC
    bool badMac;
    const char* text;     // empty: accepted
  } cases[] = {
      {0x002F, 0x0301, seven + '\x07', true, "Invalid MAC found in encrypted packet"},
      {0x002F, 0x0301, std::string(7, '\x55') + '\x07', false, "Invalid padding found in encrypted packet"},
      {0x002F, 0x0301, seven + '\xFF', false, "Invalid padding found in encrypted packet"},
      {0x002F, 0x0301, std::string(23, '\x17') + '\x17', false, ""},  // longer than needed
      {0x002F, 0x0300, std::string(7, '\x55') + '\x07', false, ""},   // SSL 3.0 reads the last byte only
      {0x003D, 0x0303, std::string(12, '\x0B'), false, ""},
      {0x003D, 0x0303, std::string(11, '\x0B') + '\x0C', false, "Invalid padding found in encrypted packet"},
      {0x000A, 0x0302, std::string(8, '\x07'), true, "Invalid MAC found in encrypted packet"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " " + c.text);
    SuiteCase suite = Suite(c.code);
    suite.version = c.version;
    Reader reader(suite);
    const std::string data = Pattern(100, 1);
    const std::string record = reader.oracle.Seal(23, data, &c.padding, c.badMac);
    const int rc = reader.engine.ProcessReceivedBytes(record.data(), static_cast<int>(record.size()));
    if (*c.text != 0) {
      EXPECT_EQ(rc, 286);
      EXPECT_EQ(reader.owner.lastErrorText, c.text);
      EXPECT_EQ(reader.owner.written, Header(21, c.version, 2) + "\x02\x14");
      EXPECT_TRUE(reader.owner.delivered.empty());
    } else {
      EXPECT_EQ(rc, 0) << reader.owner.lastErrorText;
      EXPECT_EQ(reader.owner.delivered, data);
    }
  }
}

TEST(RecordLayer, CbcAndStreamRecordsTooShortForTheirMacAreRefused) {
  // Fragments that cannot hold the explicit IV, the MAC and the padding
  // length byte (or are no whole number of blocks): refused before any
  // data length is worked out from them.
  const struct {
    uint32_t code;
    int version;
    int fragment;
  } cases[] = {
      {0x002F, 0x0301, 16},  // one block, MAC of 20
      {0x002F, 0x0301, 33},  // not whole blocks
      {0x003D, 0x0303, 48},  // IV block and 32 bytes: no room for MAC and padding
      {0x000A, 0x0302, 24},  // IV block and 16 bytes, MAC of 20
      {0x0005, 0x0301, 19},  // RC4 with less than its MAC
      {0x0005, 0x0301, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " " + std::to_string(c.fragment));
    SuiteCase suite = Suite(c.code);
    suite.version = c.version;
    Reader reader(suite);
    const std::string record = Header(23, c.version, static_cast<size_t>(c.fragment)) + Pattern(c.fragment, 5);
    EXPECT_EQ(reader.engine.ProcessReceivedBytes(record.data(), static_cast<int>(record.size())), 286);
    EXPECT_EQ(reader.owner.lastErrorText, "Invalid padding found in encrypted packet");
    EXPECT_EQ(reader.owner.written, Header(21, c.version, 2) + "\x02\x14");
    EXPECT_TRUE(reader.owner.delivered.empty());
  }
}

}  // namespace
}  // namespace velquor

// Record framing, routing and refusal, output batching, partial writes and
// the "LogSSLPackets" trace.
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

// The 12 is the IV length: TLS 1.3 builds its nonce from a full 12-byte IV. kTls12 has 4 because
// GCM in TLS 1.2 adds an 8-byte explicit nonce that travels in each record.
const SuiteCase kTls13 = {"TLS1.3", 0x1301, 0x0303, 1, "AES-128-GCM", 16, 12, nullptr, 0};
const SuiteCase kTls12 = {"TLS1.2", 0xC02F, 0x0303, 0, "AES-128-GCM", 16, 4, nullptr, 0};

std::string Handshake(int type, const std::string& body) {
  std::string message(1, static_cast<char>(type));
  // The three length bytes are big-endian with the top one fixed at zero, so a body must stay
  // below 65536 bytes. "hello" with type 2 becomes 02 00 00 05 and five letters: nine bytes behind
  // a five-byte record header.
  message += std::string{0, static_cast<char>(body.size() >> 8), static_cast<char>(body.size())} + body;
  return Header(22, 0x0301, message.size()) + message;
}

// Hands all the bytes over in one call, as if a single read had returned them, so a test chooses
// by its calls where the stream is split.
int Feed(TlsEngine& engine, const std::string& bytes) {
  return engine.ProcessReceivedBytes(bytes.data(), static_cast<int>(bytes.size()));
}

// An engine that has been given no keys; role 1 is the client and 0 the server. The engine
// receives pointers to owner and steps, so it is declared last and thus destroyed before them.
struct Plain {
  explicit Plain(int role) {
    engine.Init(&owner, role);
    engine.SetProtocolSteps(&steps);
  }
  MemoryOwner owner;
  RecordingSteps steps;
  TlsEngine engine;
};

TEST(RecordRouting, RecordsAreCutAtTheirBoundsAndTailsWait) {
  Plain p(1);
  const std::string first = Handshake(2, "hello"), second = Handshake(11, "certificate");
  // 14 + 20 + 3 bytes arrive together: two whole records and the start of a third, which has to
  // wait in inputBuffer.
  ASSERT_EQ(Feed(p.engine, first + second + second.substr(0, 3)), 0);
  ASSERT_EQ(p.steps.records.size(), 2u);
  // The steps get the content type and the fragment without the five-byte record header; the
  // four-byte handshake header is still in front.
  EXPECT_EQ(p.steps.records[0], std::make_pair(22, first.substr(5)));
  EXPECT_EQ(p.steps.records[1].second, second.substr(5));
  EXPECT_EQ(std::string(p.engine.inputBuffer.Data(), static_cast<size_t>(p.engine.inputBuffer.Length())), second.substr(0, 3));
  ASSERT_EQ(Feed(p.engine, second.substr(3, 1)), 0);  // four bytes: still no header
  EXPECT_EQ(p.engine.inputBuffer.Length(), 4);
  ASSERT_EQ(Feed(p.engine, second.substr(4)), 0);
  EXPECT_EQ(p.steps.records.size(), 3u);
  EXPECT_TRUE(p.engine.inputBuffer.IsEmpty());
}

// Each row must fail before anything reaches the steps or the owner. Where an alert is expected,
// its header carries version 0x0000, as Plain settles no version; the Keyed cases further down
// expect 0x0303. The last row sends a bare header: 18433 is 16384 + 2048 + 1, so the length alone
// brings the refusal, with alert 0x16, record_overflow.
TEST(RecordRouting, RefusedRecords) {
  const std::string plainAlert = Header(21, 0x0000, 2) + std::string("\x02\x0A", 2);  // unexpected_message
  const struct {
    const char* label;
    int role;
    TlsHandshakeStep step;
    std::string carry;
    std::string input;
    int rc;
    const char* text;
    std::string written;
  } cases[] = {
      {"client given non-TLS bytes", 1, TlsHandshakeStep::AwaitServerHello, "", "\x80\x2e\x01\x03\x01\x00", 276,
       "Unrecognized SSL packet data received.", ""},
      {"application data before any keys", 1, TlsHandshakeStep::AwaitServerHello, "",
       Header(23, 0x0303, 3) + "abc", 276, "Application Data", plainAlert},
      {"SSL 2.0 record after the hello", 0, TlsHandshakeStep::AwaitFinished, "", std::string("\x80\x05\x01\x03\x01\x00\x00", 7), 278,
       "SSL data packet with unknown Content Type", ""},
      {"a carried handshake message continued by an alert", 1, TlsHandshakeStep::AwaitServerHelloDone, "\x0b\x00",
       Header(21, 0x0303, 2) + std::string("\x01\x00", 2), 276, "Handshake", plainAlert},
      {"a length above 2^14 + 2048", 1, TlsHandshakeStep::AwaitServerHello, "", Header(23, 0x0303, 18433), 286,
       "Record length exceeds the maximum.", Header(21, 0x0000, 2) + std::string("\x02\x16", 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Plain p(c.role);
    // The step and the carried fragment are planted directly, so no handshake has to run up to
    // that point.
    p.engine.handshakeStep = c.step;
    p.engine.handshakeCarry.Assign(c.carry.data(), static_cast<int>(c.carry.size()));
    EXPECT_EQ(Feed(p.engine, c.input), c.rc);
    EXPECT_EQ(p.owner.lastErrorText, c.text);
    EXPECT_EQ(p.owner.written, c.written);
    EXPECT_TRUE(p.steps.records.empty());
    EXPECT_TRUE(p.owner.delivered.empty());
  }
}

// The seven bytes that RefusedRecords sees rejected at AwaitFinished are accepted right after
// Start. 0x80 0x05 is a two-byte header announcing five more bytes. It is passed on with them,
// under type 2, whereas TLS records reach the steps without their header.
TEST(RecordRouting, ServerHandsAnSsl2HelloToTheSteps) {
  Plain p(0);
  ASSERT_EQ(p.engine.Start(), 0);
  const std::string hello("\x80\x05\x01\x03\x01\x00\x00", 7);
  EXPECT_EQ(Feed(p.engine, hello), 0);
  ASSERT_EQ(p.steps.records.size(), 1u);
  EXPECT_EQ(p.steps.records[0], std::make_pair(2, hello));
}

TEST(RecordRouting, HandshakeRecordContinuingACarriedMessageGoesToTheSteps) {
  // The steps join the fragment to the message they keep; the record layer
  // neither copies nor clears it.
  Plain p(1);
  p.engine.handshakeCarry.Assign("\x0b\x00", 2);
  // Type 22 is what an unfinished handshake message calls for; the alert in RefusedRecords fails
  // at this same point. The fragment arrives alone, without the carried bytes in front.
  ASSERT_EQ(Feed(p.engine, Header(22, 0x0303, 3) + std::string("\x00\x01z", 3)), 0);
  ASSERT_EQ(p.steps.records.size(), 1u);
  EXPECT_EQ(p.steps.records[0], std::make_pair(22, std::string("\x00\x01z", 3)));
  EXPECT_EQ(p.engine.handshakeCarry.Length(), 2);
}

// The same application data record gives 276 and an alert at AwaitServerHello, but at Closing the
// result is 0 and nothing is written. The handshake record behind it in the same feed is dropped
// as well.
TEST(RecordRouting, RecordsAfterCloseNotifyAreDropped) {
  Plain p(1);
  p.engine.handshakeStep = TlsHandshakeStep::Closing;
  EXPECT_EQ(Feed(p.engine, Header(23, 0x0303, 3) + "abc" + Handshake(1, "x")), 0);
  EXPECT_TRUE(p.owner.delivered.empty());
  EXPECT_TRUE(p.steps.records.empty());
  EXPECT_TRUE(p.owner.written.empty());
}

// The oracle and the engine's read direction get the same key and IV, so the engine can open what
// the oracle seals. The constructor selects no write keys itself, and the tests expect alerts in
// the clear. As in Plain, the engine is declared last so that it is destroyed before the objects
// it was given pointers to.
struct Keyed {
  explicit Keyed(const SuiteCase& c) : oracle(c, Pattern(16, 1), Pattern(c.ivLength, 2), "", true) {
    tls_test::PrepareOpenEngine(engine, &owner, c);
    engine.SetProtocolSteps(&steps);
    tls_test::KeySelection(engine.currentState.readSelection, c, Pattern(16, 1), Pattern(c.ivLength, 2), "");
  }
  RecordOracle oracle;
  MemoryOwner owner;
  RecordingSteps steps;
  TlsEngine engine;
};

TEST(RecordRouting, Tls13RecordsOnceKeysAreInForce) {
  {
    // ChangeCipherSpec may still come plain; a protected handshake record
    // reaches the steps with its inner type.
    Keyed k(kTls13);
    // Both records come in one feed. The plain one must not advance the read sequence number, or
    // the nonce for the sealed one would be wrong and it would not open.
    ASSERT_EQ(Feed(k.engine, Header(20, 0x0303, 1) + "\x01" + k.oracle.Seal(22, std::string("\x14\x00\x00\x00", 4))), 0);
    ASSERT_EQ(k.steps.records.size(), 2u);
    EXPECT_EQ(k.steps.records[0], std::make_pair(20, std::string("\x01")));
    EXPECT_EQ(k.steps.records[1], std::make_pair(22, std::string("\x14\x00\x00\x00", 4)));
  }
  const struct {
    const char* label;
    const SuiteCase* suite;
    // A third value, -2, selects a plain handshake record built by Handshake().
    int fragmentLength;  // a record of that many bytes after the header, or -1: sealed zero bytes
    int rc;
    const char* text;
    std::string alert;
  } cases[] = {
      {"plain handshake record", &kTls13, -2, 276, "Handshake", Header(21, 0x0303, 2) + "\x02\x0A"},
      {"TLS 1.3 record of 16 bytes", &kTls13, 16, 286, "AEAD encrypted packet is too short.",
       Header(21, 0x0303, 2) + "\x02\x32"},
      {"TLS 1.2 GCM record of 23 bytes", &kTls12, 23, 286, "AEAD encrypted packet is too short.",
       Header(21, 0x0303, 2) + "\x02\x32"},
      {"TLS 1.3 plaintext of zero bytes only", &kTls13, -1, 278, "SSL data packet with unknown Content Type", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Keyed k(*c.suite);
    std::string record;
    if (c.fragmentLength == -2) {
      record = Handshake(20, "abcd");
    } else if (c.fragmentLength == -1) {
      // Inner plaintext of two zero bytes: padding only, no content type.
      record = k.oracle.Seal(0, std::string(1, '\0'));
    } else {
      // Both lengths are one byte below the minimum: TLS 1.3 needs a 16-byte tag and one byte of
      // inner content type, 17 in all, and TLS 1.2 GCM an 8-byte explicit nonce and a 16-byte tag,
      // 24 in all. The filler is no real ciphertext; the expected text tells the length check from
      // a failed decryption.
      record = Header(23, 0x0303, static_cast<size_t>(c.fragmentLength)) + std::string(c.fragmentLength, 'e');
    }
    EXPECT_EQ(Feed(k.engine, record), c.rc);
    EXPECT_EQ(k.owner.lastErrorText, c.text);
    EXPECT_EQ(k.owner.written, c.alert);
    EXPECT_TRUE(k.steps.records.empty());
  }
  // A TLS 1.2 GCM record of 24 bytes carries empty data.
  Keyed k(kTls12);
  EXPECT_EQ(Feed(k.engine, k.oracle.Seal(23, "")), 0);
  // An empty application data record still causes one delivery, of length 0.
  EXPECT_EQ(k.owner.deliveries, std::vector<int>{0});
}

TEST(RecordOutput, FlightsLeaveInOneWrite) {
  MemoryOwner owner;
  TlsEngine engine;
  engine.Init(&owner, 1);
  engine.state = TlsEngineState::Handshaking;
  ASSERT_EQ(engine.BeginOutputBatch(), 0);
  ASSERT_EQ(engine.FlushOutputBatch(), 0);  // an empty batch writes nothing
  EXPECT_EQ(owner.writeCalls, 0);
  ASSERT_EQ(engine.BeginOutputBatch(), 0);
  ASSERT_EQ(engine.SendRecord(22, 0x0303, "\x0b\x00\x00\x00", 4), 0);
  ASSERT_EQ(engine.SendRecord(22, 0x0303, "\x0e\x00\x00\x00", 4), 0);
  EXPECT_EQ(owner.writeCalls, 0);
  ASSERT_EQ(engine.FlushOutputBatch(), 0);
  EXPECT_EQ(owner.writeCalls, 1);
  // Two records of 5 + 4 bytes each.
  EXPECT_EQ(owner.written.size(), 18u);
  EXPECT_EQ(engine.outputBatch, nullptr);
  // TLS 1.3 writes 0x0303 whatever version the caller names.
  engine.isTls13 = 1;
  // The flush has ended the batch, so this record goes straight out: written grows without another
  // flush.
  ASSERT_EQ(engine.SendRecord(21, 0x0304, "\x01\x00", 2), 0);
  EXPECT_EQ(owner.written.substr(18), Header(21, 0x0303, 2) + std::string("\x01\x00", 2));
}

TEST(RecordOutput, PartialWriteKeepsTheTailForTheNextSend) {
  const SuiteCase& c = kTls13;
  MemoryOwner owner;
  TlsEngine engine;
  tls_test::PrepareOpenEngine(engine, &owner, c);
  tls_test::KeySelection(engine.currentState.writeSelection, c, Pattern(16, 1), Pattern(12, 2), "");
  const int recordBytes = 5 + 16384 + 1 + 16;
  // Room for the first record, 16406 bytes with header, inner type byte and tag, and for 1000
  // bytes of the second.
  owner.budget = recordBytes + 1000;
  const std::string data = Pattern(40000, 3);
  int sent = 0;
  EXPECT_EQ(engine.SendApplicationData(data.data(), 40000, sent), 35);
  // The second record counts as sent although part of it is still unwritten: it is already sealed,
  // and its last 15406 bytes wait in pendingOutput. A caller that passed this data again would
  // send it twice.
  EXPECT_EQ(sent, 32768);
  EXPECT_EQ(engine.pendingOutput.Length(), recordBytes - 1000);
  // The socket takes nothing yet: the tail stays, the new data waits.
  EXPECT_EQ(engine.SendApplicationData(data.data() + sent, 40000 - sent, sent), 35);
  EXPECT_EQ(sent, 0);
  owner.budget = -1;
  // The call before set sent to 0, so the offset is spelled out here. With the budget lifted the
  // tail leaves first, then the remaining 7232 bytes; sent counts the new data alone.
  ASSERT_EQ(engine.SendApplicationData(data.data() + 32768, 40000 - 32768, sent), 0);
  EXPECT_EQ(sent, 7232);
  RecordOracle oracle(c, Pattern(16, 1), Pattern(12, 2), "", false);
  std::string opened;
  // Walks the records by the length in header bytes 3 and 4. The oracle opens them in order, so a
  // byte lost, repeated or misplaced around the split would show up here.
  for (size_t i = 0; i < owner.written.size();) {
    const size_t n = (static_cast<uint8_t>(owner.written[i + 3]) << 8) | static_cast<uint8_t>(owner.written[i + 4]);
    int type = 0;
    std::string plain;
    ASSERT_TRUE(oracle.Open(owner.written.substr(i, 5 + n), type, plain));
    opened += plain;
    i += 5 + n;
  }
  EXPECT_EQ(opened, data);
}

TEST(RecordTrace, LogSslPacketsLines) {
  MemoryOwner owner;
  TlsEngine engine;
  engine.Init(&owner, 1);
  engine.logRecords = 1;
  ASSERT_EQ(engine.SendRecord(22, 0x0301, "\x01\x00\x00\x00", 4), 0);
  ASSERT_EQ(owner.logs.size(), 1u);
  ByteString dump;
  dump.AppendHexDump("\x16\x03\x01\x00\x04\x01\x00\x00\x00", 9, nullptr);
  // Nine bytes are the record header and the message together, and the dump covers both.
  EXPECT_EQ(owner.logs[0], "[TLS] Outgoing Handshake Protocol: Client Hello (9 bytes)\r\n" + std::string(dump.CStr()));
  // Unknown codes print as signed bytes: 0xFF shows as -1, and the content type 0x99 below as 153
  // - 256 = -103. The 59 characters compared are the line up to and including its line break; the
  // dump after it is left out.
  ASSERT_EQ(engine.SendRecord(22, 0x0301, "\xFF\x00\x00\x00", 4), 0);
  EXPECT_EQ(owner.logs[1].substr(0, 59), "[TLS] Outgoing Handshake Protocol: Unknown (-1) (9 bytes)\r\n");
  ASSERT_EQ(engine.SendRecord(0x99, 0x0301, "", 0), 0);
  EXPECT_EQ(owner.logs[2].rfind("[TLS] Outgoing Unknown SSL Content Type (-103) (5 bytes)\r\n", 0), 0u);

  // A protected record: the wire dump, the decrypted line, then the clear
  // form, which for application data needs the debug switch.
  tls_test::PrepareOpenEngine(engine, &owner, kTls13);
  engine.logRecords = 1;
  tls_test::KeySelection(engine.currentState.writeSelection, kTls13, Pattern(16, 1), Pattern(12, 2), "");
  int sent = 0;
  owner.logs.clear();
  ASSERT_EQ(engine.SendApplicationData("user=me&password=secret", 23, sent), 0);
  ASSERT_EQ(owner.logs.size(), 1u);
  const std::string& line = owner.logs[0];
  // 23 bytes of data, an inner type byte and a 16-byte tag make 40, hex 28 in the header, and 45
  // with the header itself. The decimal 28 checked next is a different number: the 23 bytes behind
  // a five-byte header in clear form.
  EXPECT_EQ(line.rfind("[TLS] Outgoing Application Data Protocol: Application Data (45 bytes)\r\n00000000  17 03 03 00 28",
                       0),
            0u);
  EXPECT_NE(line.find("\r\n-----Decrypted (28 bytes)-----\r\n"), std::string::npos);
  EXPECT_EQ(line.find("secret"), std::string::npos);
  engine.logDecryptedData = 1;
  ASSERT_EQ(engine.SendApplicationData("user=me&password=secret", 23, sent), 0);
  // The dump shows 16 bytes a row. The header and "user=me&pas" fill the first one, so "password"
  // is split and the search takes the text of the second row.
  EXPECT_NE(owner.logs[1].find("sword=secret"), std::string::npos);
}

}  // namespace
}  // namespace velquor

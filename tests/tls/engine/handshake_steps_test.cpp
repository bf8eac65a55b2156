// The engine's own protocol steps: alerts and closure, the ChangeCipherSpec
// read switch, SSL 2.0 hellos, handshake messages cut from records and
// dispatched, EncryptedExtensions, EndOfEarlyData and KeyUpdate. Protected
// records come from OpenSSL's EVP ciphers and the TLS 1.3 secrets from
// openssl's TLS13-KDF.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tls/suites/algorithm_names.h"
#include "tls/engine/handshake_steps.h"
#include "tls/engine/memory_owner.h"
#include "tls/engine/record_oracle.h"
#include "tls/tls_oracle.h"

namespace velquor {
namespace {

using tls_test::Bs;
using tls_test::FromHex;
using tls_test::Header;
using tls_test::MemoryOwner;
using tls_test::Pattern;
using tls_test::RecordOracle;
using tls_test::SuiteCase;

// The tests take their key and IV sizes from these two rows: both suites use a 16-byte AES-128-GCM
// key, but TLS 1.3 wants a full 12-byte IV, while TLS 1.2 takes a 4-byte salt because the other 8
// nonce bytes travel in each record.
const SuiteCase kTls13 = {"TLS1.3", 0x1301, 0x0303, 1, "AES-128-GCM", 16, 12, nullptr, 0};
const SuiteCase kTls12 = {"TLS1.2", 0xC02F, 0x0303, 0, "AES-128-GCM", 16, 4, nullptr, 0};

// Puts the four-byte handshake header in front of the body: one type byte, then the length as
// three bytes, high byte first. Message(11, 20000 bytes) begins 0b 00 4e 20 and is 20004 bytes
// long.
std::string Message(int type, const std::string& body) {
  return std::string(1, static_cast<char>(type)) +
         std::string{static_cast<char>(body.size() >> 16), static_cast<char>(body.size() >> 8),
                     static_cast<char>(body.size())} +
         body;
}

// Frames one record and does not split, so a caller with more than 16384 bytes of plaintext has to
// cut it first. Expected alerts often pass version 0 in place of the default, because an engine
// that has no random yet writes its records with version 0.
std::string Record(int type, const std::string& fragment, int version = 0x0303) {
  return Header(type, version, fragment.size()) + fragment;
}

std::string Bytes(const WireBuffer& w) { return std::string(reinterpret_cast<const char*>(w.Bytes()), w.Length()); }

// Steps whose negotiation handlers take every message and note it; failType
// makes one type's handler fail with 99.
class NotingSteps : public TlsHandshakeSteps {
 public:
  // The handlers append here in call order, so both the order and the number of dispatched
  // messages can be checked.
  std::vector<std::pair<int, std::string>> seen;  // type, whole message
  // The default -1 equals no message type, so every handler succeeds until a test sets this.
  int failType = -1;

 protected:
  // The message is noted before the failure is decided, so a message whose handler fails still
  // shows up in seen. The bytes, header included, are copied, which keeps the entry usable after
  // the engine reuses its buffers.
  int Note(const TlsHandshakeMessage& m) {
    seen.emplace_back(m.type, std::string(m.bytes, static_cast<size_t>(m.Total())));
    return m.type == failType ? 99 : 0;
  }
  // The overrides replace the negotiation handlers. EncryptedExtensions, EndOfEarlyData and
  // KeyUpdate have none here, so the tests of those messages run the engine's real code and their
  // messages do not appear in seen.
  int OnHelloRequest(TlsEngine&, const TlsHandshakeMessage& m) override { return Note(m); }
  int ProcessClientHello(TlsEngine&, const TlsHandshakeMessage& m, int) override { return Note(m); }
  int ProcessServerHello(TlsEngine&, const TlsHandshakeMessage& m, int) override { return Note(m); }
  // Consumed tells the dispatcher how much of the body was read. With ticketLeftover 1 and the
  // 6-byte body "ticket" it is 5, and the one unread byte must make the engine answer with a
  // decode error.
  int ProcessNewSessionTicket(TlsEngine&, const TlsHandshakeMessage& m, int& consumed) override {
    consumed = m.bodyLength - ticketLeftover;
    return Note(m);
  }

 public:
  int ticketLeftover = 0;  // body bytes the ticket handler leaves unread

 protected:
  int ProcessCertificate(TlsEngine&, const TlsHandshakeMessage& m, int) override { return Note(m); }
  int ProcessServerKeyExchange(TlsEngine&, const TlsHandshakeMessage& m) override { return Note(m); }
  int ProcessCertificateRequest(TlsEngine&, const TlsHandshakeMessage& m, int) override { return Note(m); }
  int OnServerHelloDone(TlsEngine&, const TlsHandshakeMessage& m) override { return Note(m); }
  int CheckCertificateVerify(TlsEngine&, const TlsHandshakeMessage& m, int) override { return Note(m); }
  int ProcessClientKeyExchange(TlsEngine&, const TlsHandshakeMessage& m) override { return Note(m); }
  int CheckFinished(TlsEngine&, const TlsHandshakeMessage& m) override { return Note(m); }
  // The dispatch alone is under test: no handshake to complete.
  int CompleteHandshake(TlsEngine&) override { return 0; }
};

// One engine with its owner and noting steps, fed by hand in place of a peer. Role 1 is a client
// and role 0 a server.
struct Link {
  explicit Link(int role) {
    engine.Init(&owner, role);
    engine.SetProtocolSteps(&steps);
    // The state is set directly and Start is not called, so no hello goes out and owner.written
    // holds just what the fed bytes provoke.
    engine.state = TlsEngineState::Handshaking;
  }
  int Feed(const std::string& bytes) { return engine.ProcessReceivedBytes(bytes.data(), static_cast<int>(bytes.size())); }
  // Owner and steps are declared before the engine, which holds pointers to both. Members are
  // destroyed in reverse order, so the engine goes first; keep this order.
  MemoryOwner owner;
  NotingSteps steps;
  TlsEngine engine;
};

// Level 2 is fatal and 0x0a is unexpected_message. The record version is 0 because the links
// compared with it have seen no hello.
const std::string kUnexpectedAlert = Record(21, std::string("\x02\x0a", 2), 0x0000);

// Each alert goes to a fresh client, and the table covers all that can be observed: return code,
// log, reported error, bytes answered and whether the engine is closing. Warnings change nothing
// but the log, and a fatal alert gives 286 with no alert in reply.
TEST(HandshakeSteps, Alerts) {
  const struct {
    const char* label;
    int suppress;
    // An alert is a level byte and a description byte. Where the description is 0 the string is
    // built with an explicit length, since a plain literal would end at the zero and become a
    // one-byte alert, which is a different case.
    std::string alert;
    int rc;
    // Empty means the log is not checked, not that it must be empty.
    std::string logged;  // the last log line
    std::string status;  // the reported text
    std::string written;
    bool closing;
  } cases[] = {
      {"warning user_canceled only logs", 0, "\x01\x5a", 0, std::string("Warning Alert: ") + TlsAlertName(90), "",
       "", false},
      {"warning no_renegotiation only logs", 0, "\x01\x64", 0, std::string("Warning Alert: ") + TlsAlertName(100),
       "", "", false},
      {"close_notify is answered once", 0, std::string("\x01\x00", 2), 0,
       "Received ALERT_CLOSE_NOTIFY, closing SSL connection", "", Record(21, std::string("\x01\x00", 2), 0), true},
      {"close_notify sent fatal is still close_notify", 0, std::string("\x02\x00", 2), 0,
       "Received ALERT_CLOSE_NOTIFY, closing SSL connection", "", Record(21, std::string("\x01\x00", 2), 0), true},
      {"close_notify with alerts suppressed", 1, std::string("\x01\x00", 2), 0,
       "Received ALERT_CLOSE_NOTIFY, closing SSL connection", "", "", true},
      {"fatal handshake_failure", 0, "\x02\x28", 286, "", "Received fatal alert: HANDSHAKE_FAILURE", "", false},
      {"fatal alert without a name", 0, "\x02\xc8", 286, "", "Received fatal alert: UNKOWN_ALERT", "", false},
      {"alert record of one byte", 0, "\x02", 286, "", "Invalid alert record received.",
       Record(21, "\x02\x32", 0), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A new link for each case, because closing and failing both leave the engine in a state that
    // would affect the next alert.
    Link link(1);
    link.engine.suppressAlerts = c.suppress;
    EXPECT_EQ(link.Feed(Record(21, c.alert)), c.rc);
    if (!c.logged.empty()) {
      ASSERT_FALSE(link.owner.logs.empty());
      EXPECT_EQ(link.owner.logs.back(), c.logged);
    }
    EXPECT_EQ(link.owner.lastErrorText, c.status);
    EXPECT_EQ(link.owner.written, c.written);
    EXPECT_EQ(link.engine.handshakeStep == TlsHandshakeStep::Closing, c.closing);
  }

  // After close_notify nothing is taken any more, a second one included.
  Link link(1);
  // Both alerts arrive in one call, so the engine has to stop within the buffer it is already
  // working through, not just refuse later input. One written record shows that the second alert
  // was not answered.
  ASSERT_EQ(link.Feed(Record(21, std::string("\x01\x00", 2)) + Record(21, std::string("\x01\x00", 2))), 0);
  EXPECT_EQ(link.owner.WrittenRecords().size(), 1u);

  // A server's alert before any hello carries version 0; once Pending()
  // holds this side's random, its version.
  Link server(0);
  ASSERT_EQ(server.engine.SendAlert(2, 40), 0);
  server.engine.Pending().serverRandom.Assign(std::string(32, 'r').c_str());
  server.engine.Pending().version = 0x0303;
  ASSERT_EQ(server.engine.SendAlert(2, 40), 0);
  // The same alert is sent twice, 40 being 0x28, and the two records differ in the version field
  // alone.
  EXPECT_EQ(server.owner.written, Record(21, "\x02\x28", 0) + Record(21, "\x02\x28", 0x0303));
}

// Without pending keys a switch would activate a read selection that has nothing in it. The engine
// must refuse with 276 and an alert, and leave the read side inactive.
TEST(HandshakeSteps, ChangeCipherSpecBeforeKeysIsRefusedOnBothSides) {
  for (int role : {0, 1}) {
    SCOPED_TRACE(role);
    Link link(role);
    EXPECT_EQ(link.Feed(Record(20, "\x01")), 276);
    EXPECT_EQ(link.owner.lastErrorText, "ChangeCipherSpec");
    EXPECT_EQ(link.owner.written, kUnexpectedAlert);
    EXPECT_EQ(link.engine.currentState.readSelection.Active, 0);
  }
}

TEST(HandshakeSteps, ChangeCipherSpecSwitchesTheReadSide) {
  // A client of a TLS 1.2 handshake whose pending state has its keys: after
  // the switch, records sealed with the server's keys open.
  Link link(1);
  // The test fills the pending state by hand with what a key exchange would have left there; the
  // ChangeCipherSpec then has to carry it over into currentState.
  TlsHandshakeSecrets& pending = link.engine.Pending();
  pending.clientRandom.Assign(Pattern(32, 1).c_str());
  pending.version = 0x0303;
  pending.masterSecret.Assign(Pattern(48, 2).data(), 48);
  const std::string key = Pattern(16, 3), iv = Pattern(4, 4);
  ASSERT_EQ(tls_test::KeySelection(pending.readSelection, kTls12, key, iv, ""), 0);
  // Active 0 and sequence number 7 are values the switch has to change. Finding 1 and 0 afterwards
  // proves that the switch itself activates the keys and restarts the count.
  pending.readSelection.Active = 0;
  pending.readSelection.SequenceNumber = 7;
  ASSERT_EQ(link.Feed(Record(20, "\x01")), 0);
  const TlsHandshakeSecrets& current = link.engine.currentState;
  EXPECT_EQ(current.readSelection.Active, 1);
  EXPECT_EQ(current.readSelection.SequenceNumber, 0u);
  // The PRF kind was not set by the test, so it must have been taken from the suite of the new
  // read selection.
  EXPECT_EQ(current.prfKind, current.readSelection.Suite.PrfKind);
  EXPECT_EQ(current.masterSecret.Length(), 48);
  EXPECT_EQ(link.owner.logs.back(), "ChangeCipherSpec message received. Switching read context");
  // A received ChangeCipherSpec concerns the reading direction alone; what this side writes is
  // still unprotected.
  EXPECT_EQ(current.writeSelection.Active, 0);

  // The oracle plays the server and counts its records from 0. Its first record opens only if key,
  // IV and sequence number all agree with the engine's.
  RecordOracle server(kTls12, key, iv, "", true);
  // Application data is delivered to the owner once the connection is open, so the state is moved
  // on by hand.
  link.engine.state = TlsEngineState::Open;
  ASSERT_EQ(link.Feed(server.Seal(23, "first protected")), 0);
  EXPECT_EQ(link.owner.delivered, "first protected");

  // Once the handshake is complete its pending record is given back, and a
  // ChangeCipherSpec outside a handshake is refused like one before keys.
  link.engine.handshakeStep = TlsHandshakeStep::Complete;
  ASSERT_EQ(link.Feed(server.Seal(23, " second")), 0);
  EXPECT_EQ(link.owner.delivered, "first protected second");
  EXPECT_FALSE(link.engine.HasPending());
  // This ChangeCipherSpec is sealed as the server's third record, because the engine has to
  // decrypt it before it can see the type and refuse it.
  EXPECT_EQ(link.Feed(server.Seal(20, "\x01")), 276);
  EXPECT_EQ(link.owner.lastErrorText, "ChangeCipherSpec");
  // Checked a second time because the refusal must not bring a pending record back into being.
  EXPECT_FALSE(link.engine.HasPending());
}

// TLS 1.3 peers may send a ChangeCipherSpec with the single byte 1 during the handshake for the
// sake of middleboxes. It is dropped without an answer; any other value, or the same record once
// the connection is open, is refused with 276.
TEST(HandshakeSteps, Tls13CompatibilityChangeCipherSpec) {
  Link link(1);
  link.engine.isTls13 = 1;
  EXPECT_EQ(link.Feed(Record(20, "\x01")), 0);
  EXPECT_TRUE(link.owner.written.empty());
  EXPECT_EQ(link.Feed(Record(20, "\x02")), 276);
  Link open(1);
  open.engine.isTls13 = 1;
  open.engine.state = TlsEngineState::Open;
  EXPECT_EQ(open.Feed(Record(20, "\x01")), 276);
}

TEST(HandshakeSteps, Ssl2FormatHellos) {
  // The first hello has a two-byte SSL 2.0 header: 0x80 marks the short form and 0x1f gives 31
  // bytes. They are 9 bytes of type, version and three lengths, 6 of cipher specs (two of three
  // bytes) and 16 of challenge.
  Link link(0);
  link.engine.handshakeStep = TlsHandshakeStep::AwaitClientHello;
  // CLIENT-HELLO for version 0x0301: the refusal carries that version.
  EXPECT_EQ(link.Feed(FromHex("801f" "01" "0301" "0006" "0000" "0010" "000004" "010080") + Pattern(16, 5)), 278);
  EXPECT_EQ(link.owner.lastErrorText, "SSL 3.0 and SSL 2.0 are not supported");
  EXPECT_EQ(link.owner.written, Record(21, "\x02\x28", 0x0301));

  Link other(0);
  other.engine.handshakeStep = TlsHandshakeStep::AwaitClientHello;
  // A three-byte message of type 4, which is not a CLIENT-HELLO. It gets the same code 278 but
  // another text, and no alert is written.
  EXPECT_EQ(other.Feed(FromHex("8003" "04" "0301")), 278);
  EXPECT_EQ(other.owner.lastErrorText, "SSL 2.0 not supported");
  EXPECT_TRUE(other.owner.written.empty());
}

TEST(HandshakeSteps, MessagesAreCutFromRecords) {
  // Four messages in one record, dispatched in order and in the transcript
  // in that order.
  Link link(1);
  // The bodies are arbitrary because the noting handlers do not parse them; only types, lengths
  // and order matter here.
  const std::string flight = Message(2, "hello") + Message(11, Pattern(300, 1)) + Message(12, "kx") + Message(14, "");
  ASSERT_EQ(link.Feed(Record(22, flight)), 0);
  ASSERT_EQ(link.steps.seen.size(), 4u);
  EXPECT_EQ(link.steps.seen[0].first, 2);
  EXPECT_EQ(link.steps.seen[1].first, 11);
  EXPECT_EQ(link.steps.seen[2].first, 12);
  EXPECT_EQ(link.steps.seen[3], std::make_pair(14, Message(14, "")));
  EXPECT_EQ(Bytes(link.engine.transcript), flight);
  // The record ends exactly at a message boundary, so nothing may be left waiting for the next
  // one.
  EXPECT_TRUE(link.engine.handshakeCarry.IsEmpty());

  // A 20000-byte Certificate over three records: room for it is made once,
  // the later bytes go in place, and it is dispatched once, whole.
  Link big(1);
  const std::string certificate = Message(11, Pattern(20000, 2));
  // These 9000 bytes include the header, which announces 20000, so the engine already knows the
  // whole message takes 20004 bytes and can make room for all of it.
  ASSERT_EQ(big.Feed(Record(22, certificate.substr(0, 9000))), 0);
  EXPECT_TRUE(big.steps.seen.empty());
  // The address is kept to show that the second record is appended without a reallocation; a
  // buffer grown record by record could move.
  const char* storage = big.engine.handshakeCarry.Data();
  ASSERT_EQ(big.Feed(Record(22, certificate.substr(9000, 9000))), 0);
  EXPECT_EQ(big.engine.handshakeCarry.Data(), storage);
  EXPECT_TRUE(big.steps.seen.empty());
  // The last 2004 bytes of the certificate share their record with a complete ServerHelloDone, so
  // the engine must finish the carried message first and then go on cutting from the same record.
  ASSERT_EQ(big.Feed(Record(22, certificate.substr(18000) + Message(14, ""))), 0);
  ASSERT_EQ(big.steps.seen.size(), 2u);
  EXPECT_EQ(big.steps.seen[0], std::make_pair(11, certificate));
  EXPECT_EQ(big.steps.seen[1].first, 14);
  EXPECT_TRUE(big.engine.handshakeCarry.IsEmpty());

  // A record that ends two bytes into a header; the next completes header
  // and message, and one more header byte waits again.
  Link split(1);
  const std::string kx = Message(12, "key exchange");
  // Two of the four header bytes are present, so the length is still unknown and just those two
  // bytes can be carried.
  ASSERT_EQ(split.Feed(Record(22, Message(2, "sh") + kx.substr(0, 2))), 0);
  EXPECT_EQ(split.engine.handshakeCarry.Length(), 2);
  ASSERT_EQ(split.Feed(Record(22, kx.substr(2) + Message(14, "").substr(0, 1))), 0);
  ASSERT_EQ(split.steps.seen.size(), 2u);
  EXPECT_EQ(split.steps.seen[1], std::make_pair(12, kx));
  ASSERT_EQ(split.Feed(Record(22, Message(14, "").substr(1))), 0);
  EXPECT_EQ(split.steps.seen.size(), 3u);
}

TEST(HandshakeSteps, DispatchRules) {
  // Types this engine does not handle are logged and skipped.
  Link link(1);
  ASSERT_EQ(link.Feed(Record(22, Message(3, "x") + Message(21, "") + Message(14, ""))), 0);
  EXPECT_EQ(link.owner.logs[0], "Unexpected Handshake message: 3");
  EXPECT_EQ(link.owner.logs[1], "Unexpected Handshake message: 21");
  ASSERT_EQ(link.steps.seen.size(), 1u);
  // Skipped messages do not join the transcript either; only the ServerHelloDone is in it.
  EXPECT_EQ(Bytes(link.engine.transcript), Message(14, ""));

  // A failing handler stops the record; a CertificateVerify or Finished that
  // fails its check does not join the transcript.
  for (int type : {15, 20, 11}) {
    SCOPED_TRACE(type);
    Link failing(0);
    failing.steps.failType = type;
    // The ClientKeyExchange that follows in the same record must not be dispatched after the
    // failure, hence the single entry in seen below.
    EXPECT_EQ(failing.Feed(Record(22, Message(type, "bad") + Message(16, "kx"))), 99);
    EXPECT_EQ(failing.steps.seen.size(), 1u);
    // CertificateVerify and Finished are checked against the transcript that precedes them, so
    // they can be added only after their check. A Certificate is added before its handler runs and
    // therefore stays there even when that handler fails.
    EXPECT_EQ(Bytes(failing.engine.transcript), type == 11 ? Message(11, "bad") : "");
  }

  // HelloRequest stays out of the transcript; a ClientHello starts it anew,
  // except the second one of a TLS 1.3 HelloRetryRequest.
  Link server(0);
  // Stale bytes that the ClientHello has to clear away.
  server.engine.transcript.PutBytes("old", 0, 3);
  ASSERT_EQ(server.Feed(Record(22, Message(0, "") + Message(1, "ch"))), 0);
  EXPECT_EQ(Bytes(server.engine.transcript), Message(1, "ch"));
  server.engine.isTls13 = 1;
  // With this flag set the next ClientHello is the second of the same handshake, and the
  // transcript must keep the first one.
  server.engine.Pending().helloRetryRequest = 1;
  ASSERT_EQ(server.Feed(Record(22, Message(1, "ch2"))), 0);
  EXPECT_EQ(Bytes(server.engine.transcript), Message(1, "ch") + Message(1, "ch2"));

  // A ticket whose handler leaves a byte unread is a decode error.
  Link leftover(1);
  leftover.steps.ticketLeftover = 1;
  EXPECT_EQ(leftover.Feed(Record(22, Message(4, "ticket"))), -1);
  EXPECT_EQ(leftover.owner.written, Record(21, "\x02\x32", 0));

  // A TLS 1.3 NewSessionTicket stays out of the transcript.
  Link client(1);
  client.engine.isTls13 = 1;
  client.engine.transcript.PutBytes("t", 0, 1);
  ASSERT_EQ(client.Feed(Record(22, Message(4, "ticket"))), 0);
  EXPECT_EQ(Bytes(client.engine.transcript), "t");
}

// The length in the header is checked against a limit for the message type as soon as all four
// header bytes are there. A Finished of 100 bytes is refused even though it arrived whole, and no
// handler sees any of these messages.
TEST(HandshakeSteps, MessageLengthCapPerType) {
  const struct {
    const char* label;
    std::string fragment;
  } cases[] = {
      {"Finished of 100 bytes, whole", Message(20, std::string(100, 'f'))},
      {"Certificate announcing 16 MiB", FromHex("0bffffff") + "abc"},
      {"ServerHelloDone announcing 2 KiB", FromHex("0e000800")},
      {"header split, then too long", FromHex("0b")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Link link(1);
    int rc = link.Feed(Record(22, c.fragment));
    // A single byte is an incomplete header and so no error yet. The three bytes that follow
    // complete it with a length of 16777215, and that call has to fail.
    if (c.fragment.size() == 1) {
      EXPECT_EQ(rc, 0);
      rc = link.Feed(Record(22, FromHex("ffffff")));
    }
    EXPECT_EQ(rc, 276);
    EXPECT_EQ(link.owner.lastErrorText, "Handshake message too long.");
    EXPECT_EQ(link.owner.written, Record(21, "\x02\x2f", 0));
    EXPECT_TRUE(link.steps.seen.empty());
    // The refusal must come before room is made: an announced 16 MiB may not lead to a buffer of
    // even 64 KiB.
    EXPECT_LT(link.engine.handshakeCarry.Capacity(), 1 << 16);
  }
  // A certificate chain of 200 KB is within its cap.
  Link chain(1);
  const std::string certificate = Message(11, Pattern(200000, 3));
  // The 200004 bytes go out in 13 records, twelve full ones of 16384 bytes and a last one of 3396.
  for (size_t at = 0; at < certificate.size(); at += 16384) {
    ASSERT_EQ(chain.Feed(Record(22, certificate.substr(at, 16384))), 0);
  }
  ASSERT_EQ(chain.steps.seen.size(), 1u);
  EXPECT_EQ(chain.steps.seen[0].second.size(), certificate.size());
}

TEST(HandshakeSteps, SendingAMessage) {
  Link link(1);
  link.engine.Pending().version = 0x0303;
  WireBuffer message;
  // The message is built in three steps: begin it with its type, append the body, send it. The
  // length is not known at the start, yet the sent header must hold 20000, as the comparison with
  // Message(11, body) shows.
  ASSERT_EQ(TlsHandshakeSteps::BeginHandshakeMessage(11, message), 0);
  const std::string body = Pattern(20000, 4);
  ASSERT_EQ(message.PutBytes(body.data(), 0, static_cast<int>(body.size())), 0);
  ASSERT_EQ(TlsHandshakeSteps::SendHandshakeMessage(link.engine, message), 0);
  // The transcript takes the message once and whole, without record headers, however many records
  // carry it.
  EXPECT_EQ(Bytes(link.engine.transcript), Message(11, body));
  // More than one record's plaintext: two records that join to the message.
  const auto records = link.owner.WrittenRecords();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], std::make_pair(22, 16384));
  EXPECT_EQ(records[1], std::make_pair(22, 20004 - 16384));
  // Cuts out the two five-byte record headers: the first payload starts at 5, the second at 5 +
  // 16384 + 5 = 16394. The rest is readable as it stands because no write keys are active.
  EXPECT_EQ(link.owner.written.substr(5, 16384) + link.owner.written.substr(16384 + 10), Message(11, body));
}

// Both readers return the number of bytes the vector takes, its length prefix included, so 0004
// 0017 0018 gives 2 + 4 = 6. An empty list gives 2, and the bytes after it are left alone.
TEST(HandshakeSteps, VectorReaders) {
  const struct {
    const char* label;
    std::string input;
    int prefix, item;
    // A list cut short still returns its announced size: in the third case the second item is
    // missing a byte and reads as -1 while the result stays 6. A width the reader does not support
    // gives -1 and no items.
    int rc;
    std::vector<std::string> items;
  } integers[] = {
      {"two groups", FromHex("0004" "0017" "0018"), 2, 2, 6, {"23", "24"}},
      {"empty list", FromHex("0000" "0017"), 2, 2, 2, {}},
      {"item past the end", FromHex("0004" "0017" "00"), 2, 2, 6, {"23", "-1"}},
      {"one-byte items", FromHex("03" "010203"), 1, 1, 4, {"1", "2", "3"}},
      {"width out of range", FromHex("0004"), 5, 2, -1, {}},
  };
  for (const auto& c : integers) {
    SCOPED_TRACE(c.label);
    WireBuffer in;
    in.AssignBytes(c.input.data(), 0, static_cast<int>(c.input.size()));
    PackedStringList out;
    EXPECT_EQ(TlsHandshakeSteps::ReadIntegerVector(in, c.prefix, c.item, out), c.rc);
    ASSERT_EQ(out.Count(), static_cast<int>(c.items.size()));
    for (size_t i = 0; i < c.items.size(); ++i) EXPECT_EQ(out.GetItem(static_cast<int>(i)), c.items[i]);
  }
  // Extension lists: type, length, bytes.
  const std::string list = FromHex("000b" "0010" "0003" "026832" "002a" "0000");
  // The list announces 11 bytes: an entry of type 16 with three bytes (7 in all) and an entry of
  // type 42 with none (4). With the two-byte prefix the reader returns 13.
  WireBuffer in;
  in.AssignBytes(list.data(), 0, static_cast<int>(list.size()));
  PackedStringList types, entries;
  EXPECT_EQ(TlsHandshakeSteps::ReadTypedEntryVector(in, 2, 2, 2, types, entries), 13);
  ASSERT_EQ(types.Count(), 2);
  EXPECT_EQ(std::string(types.GetItem(1)), "42");
  // Entries are binary, so they are compared with their stored length and not as zero-terminated
  // text.
  EXPECT_EQ(std::string(entries.GetItem(0), entries.GetItemLength(0)), FromHex("026832"));
  EXPECT_EQ(entries.GetItemLength(1), 0);
  // Eight bytes are announced, but the input ends inside the first entry's length field. Unlike
  // the integer reader above, this one reports the cut as an error, 1080.
  const std::string cut = FromHex("0008" "0010" "00");
  in.AssignBytes(cut.data(), 0, static_cast<int>(cut.size()));
  EXPECT_EQ(TlsHandshakeSteps::ReadTypedEntryVector(in, 2, 2, 2, types, entries), 1080);
  EXPECT_EQ(TlsHandshakeSteps::ReadTypedEntryVector(in, 2, 5, 2, types, entries), -1);
}

// The ClientHello message this client sent, with the extensions of offers.
std::string SentHello(const char* alpn, bool earlyData) {
  TlsClientHello hello;
  hello.LegacyVersion = 0x0303;
  hello.Random.Assign(Pattern(32, 6).data(), 32);
  hello.CipherSuites.AppendInt(0x1301);
  hello.CompressionMethods.AppendInt(0);
  // A null alpn leaves the extension out altogether, which is what the cases that never offered it
  // need. Type 42 below is early_data, sent with an empty body.
  if (alpn != nullptr) hello.Extensions.AppendNew()->SetAlpnProtocols(alpn);
  if (earlyData) hello.Extensions.AppendNew()->Type = 42;
  ByteString body;
  hello.Serialize(body);
  return Message(1, tls_test::Str(body));
}

// A client keeps each ticket it receives as the session it offers next: a
// TLS 1.2 ticket under the handshake's session id (a fresh one when the
// server gave none) with the lifetime hint (the session-id lifetime for a
// hint of 0), a TLS 1.3 one with its age add, nonce and the suite.
TEST(HandshakeSteps, NewSessionTicketIsKept) {
  // A TLS 1.2 body is a four-byte lifetime, here 0x1c20 = 7200, and the ticket behind a two-byte
  // length. The TLS 1.3 body puts the age add and a nonce with a one-byte length between them and
  // ends with an extension list, which is empty here.
  const struct {
    const char* name;
    int tls13;
    std::string sessionId;
    std::string body;
    uint32_t lifetime;
    bool valid;
  } cases[] = {
      {"TLS 1.2, hint 7200", 0, std::string(32, 's'), FromHex("00001c20" "0003") + "tkt", 7200, true},
      // Hint 0 leaves the lifetime unspecified: the session-id lifetime.
      {"TLS 1.2, hint 0", 0, std::string(32, 's'), FromHex("00000000" "0003") + "tkt", 86400, true},
      {"TLS 1.2, no session id", 0, "", FromHex("00001c20" "0003") + "tkt", 7200, true},
      {"TLS 1.3", 1, std::string(32, 's'), FromHex("00093a80" "01020304" "01" "07" "0003") + "tkt" + FromHex("0000"),
       604800, true},
      // A TLS 1.3 lifetime of 0 says: discard at once.
      {"TLS 1.3, lifetime 0", 1, std::string(32, 's'),
       FromHex("00000000" "01020304" "01" "07" "0003") + "tkt" + FromHex("0000"), 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Built without a Link because NotingSteps overrides the ticket handler, and it is the
    // engine's own handler that has to run here.
    MemoryOwner owner;
    TlsEngine engine;
    engine.Init(&owner, 1);
    engine.state = TlsEngineState::Open;
    engine.isTls13 = c.tls13;
    // A TLS 1.2 ticket arrives before the server's Finished, a TLS 1.3 ticket after the handshake.
    // The secrets it belongs to are accordingly in the pending state for the one and in
    // currentState for the other.
    engine.handshakeStep = c.tls13 != 0 ? TlsHandshakeStep::Complete : TlsHandshakeStep::AwaitFinished;
    engine.SetRemoteHostName("example.net");
    TlsHandshakeSecrets& state = c.tls13 != 0 ? engine.currentState : engine.Pending();
    state.sessionId.Assign(c.sessionId.data(), static_cast<int>(c.sessionId.size()));
    (c.tls13 != 0 ? state.resumptionMasterSecret : state.masterSecret).Assign(std::string(48, 'm').c_str());
    // Set for both versions, but only the TLS 1.3 session is expected to record the suite; the TLS
    // 1.2 entry keeps 0.
    engine.currentState.readSelection.SelectCode(0x1302);
    const std::string record = Record(22, Message(4, c.body));
    ASSERT_EQ(engine.ProcessReceivedBytes(record.data(), static_cast<int>(record.size())), 0) << owner.lastErrorText;
    const TlsSessionCacheEntry& kept = engine.CachedSession();
    EXPECT_EQ(tls_test::Str(kept.ticket), "tkt");
    EXPECT_EQ(kept.lifetime, c.lifetime);
    // The size is the same for both versions: a TLS 1.2 master secret has 48 bytes, and suite
    // 0x1302 uses SHA-384, whose output is 48 bytes too.
    EXPECT_EQ(kept.secret.Length(), 48);
    EXPECT_EQ(tls_test::Str(kept.hostName), "example.net");
    // With a lifetime of 0 the entry is still filled in, but it must not count as valid for a
    // later offer.
    EXPECT_EQ(kept.IsValid(), c.valid);
    ASSERT_EQ(kept.sessionId.Length(), 32);
    // Without a session id from the server the engine makes one up, so only its length of 32 can
    // be checked.
    if (!c.sessionId.empty()) {
      EXPECT_EQ(tls_test::Str(kept.sessionId), c.sessionId);
    }
    EXPECT_EQ(kept.ageAdd, c.tls13 != 0 ? 0x01020304u : 0u);
    EXPECT_EQ(tls_test::Str(kept.ticketNonce), c.tls13 != 0 ? "\x07" : "");
    EXPECT_EQ(kept.cipherSuite, c.tls13 != 0 ? 0x1302 : 0);
    EXPECT_EQ(owner.logs.back(), "NewSessionTicket message received");
  }
}

TEST(HandshakeSteps, EncryptedExtensions) {
  // Extension type 16 with 5 bytes: a two-byte list length of 3, then the name length 2 and "h2".
  const std::string alpnH2 = FromHex("0010" "0005" "0003" "026832");
  const struct {
    const char* label;
    const char* offeredAlpn;
    bool offeredEarlyData;
    std::string extensions;  // the list body
    int rc;
    // The alerts are illegal_parameter (0x2f) for something the client did not offer or that has
    // no place in this message, and decode_error (0x32) for an extension that is malformed.
    std::string alert;        // description byte sent, "" for none
    std::string negotiated;
  } cases[] = {
      {"empty list", "h2,http/1.1", false, "", 0, "", ""},
      {"offered ALPN answered", "h2,http/1.1", false, alpnH2, 0, "", "h2"},
      {"ALPN name not offered", "http/1.1", false, alpnH2, -1, "\x2f", ""},
      {"ALPN never offered", nullptr, false, alpnH2, -1, "\x2f", ""},
      {"ALPN with two names", "h2,http/1.1", false, FromHex("0010" "0008" "0006" "026832" "02" "6832"), -1, "\x32",
       ""},
      {"offered early_data accepted", nullptr, true, FromHex("002a" "0000"), 0, "", ""},
      {"early_data never offered", nullptr, false, FromHex("002a" "0000"), -1, "\x2f", ""},
      {"server_name and supported_groups", nullptr, false,
       FromHex("0000" "0000" "000a" "0006" "0004" "001d" "0017"), 0, "", ""},
      {"supported_groups of a wrong length", nullptr, false, FromHex("000a" "0004" "0004" "001d"), -1, "\x32", ""},
      {"max_fragment_length", nullptr, false, FromHex("0001" "0001" "01"), -1, "\x2f", ""},
      {"an extension never asked for", nullptr, false, FromHex("ff01" "0000"), -1, "\x2f", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Link link(1);
    link.engine.isTls13 = 1;
    link.engine.handshakeStep = TlsHandshakeStep::AwaitEncryptedExtensions;
    // The engine gets no other record of what was offered: it has to find ALPN and early_data in
    // the ClientHello at the start of its transcript.
    const std::string hello = SentHello(c.offeredAlpn, c.offeredEarlyData);
    link.engine.transcript.PutBytes(hello.data(), 0, static_cast<int>(hello.size()));
    const std::string body = std::string{static_cast<char>(c.extensions.size() >> 8),
                                         static_cast<char>(c.extensions.size())} + c.extensions;
    EXPECT_EQ(link.Feed(Record(22, Message(8, body))), c.rc);
    // TLS 1.3 records carry 0x0303.
    EXPECT_EQ(link.owner.written, c.alert.empty() ? "" : Record(21, "\x02" + c.alert));
    // A refused list leaves no protocol negotiated, and the step below stays where it was.
    EXPECT_EQ(tls_test::Str(link.engine.negotiatedAlpn), c.negotiated);
    EXPECT_EQ(link.engine.handshakeStep, c.rc == 0 ? TlsHandshakeStep::AwaitCertificateOrRequest
                                                   : TlsHandshakeStep::AwaitEncryptedExtensions);
  }

  // A list that leaves a byte of the body unread; a resumed handshake moves
  // on to Finished.
  Link trailing(1);
  trailing.engine.isTls13 = 1;
  trailing.engine.handshakeStep = TlsHandshakeStep::AwaitEncryptedExtensions;
  EXPECT_EQ(trailing.Feed(Record(22, Message(8, FromHex("0000" "00")))), -1);
  EXPECT_EQ(trailing.owner.written, Record(21, "\x02\x32"));
  Link resumed(1);
  resumed.engine.isTls13 = 1;
  resumed.engine.resumed = 1;
  resumed.engine.handshakeStep = TlsHandshakeStep::AwaitEncryptedExtensions;
  EXPECT_EQ(resumed.Feed(Record(22, Message(8, FromHex("0000")))), 0);
  EXPECT_EQ(resumed.engine.handshakeStep, TlsHandshakeStep::AwaitFinished);

  // At any other step, on a server, or outside TLS 1.3: unexpected.
  for (int variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant);
    // Each variant breaks just one condition: 0 has the wrong step, 1 is a server, 2 is not TLS
    // 1.3.
    Link link(variant == 1 ? 0 : 1);
    link.engine.isTls13 = variant == 2 ? 0 : 1;
    link.engine.handshakeStep =
        variant == 0 ? TlsHandshakeStep::AwaitFinished : TlsHandshakeStep::AwaitEncryptedExtensions;
    EXPECT_EQ(link.Feed(Record(22, Message(8, FromHex("0000")))), 276);
    EXPECT_EQ(link.owner.lastErrorText, "EncryptedExtensions");
  }
}

// Keys of a TLS 1.3 secret as openssl derives them.
struct TrafficKeys {
  std::string key, iv;
};
// Expands the traffic secret with the labels "key" and "iv" into 16 and 12 bytes, the sizes of
// kTls13. The helper returns hex, which is turned into bytes here.
TrafficKeys OpensslKeys(const std::string& secret) {
  return {FromHex(tls_test::OpensslExpandLabel("SHA256", secret, "key", "", 16)),
          FromHex(tls_test::OpensslExpandLabel("SHA256", secret, "iv", "", 12))};
}

TEST(HandshakeSteps, EndOfEarlyDataMovesToTheHandshakeKeys) {
  Link wrong(0);
  wrong.engine.isTls13 = 1;
  wrong.engine.handshakeStep = TlsHandshakeStep::AwaitFinished;
  EXPECT_EQ(wrong.Feed(Record(22, Message(5, ""))), 276);
  EXPECT_EQ(wrong.owner.lastErrorText, "EndOfEarlyData");

  Link link(0);
  link.engine.isTls13 = 1;
  link.engine.handshakeStep = TlsHandshakeStep::AwaitEndOfEarlyData;
  TlsHandshakeSecrets& current = link.engine.currentState;
  current.serverRandom.Assign(Pattern(32, 7).data(), 32);
  const std::string earlyKey = Pattern(16, 8), earlyIv = Pattern(12, 9);
  const std::string handshakeKey = Pattern(16, 10), handshakeIv = Pattern(12, 11);
  // The server is reading under the early data keys, while the client's handshake keys wait in
  // Traffic() for EndOfEarlyData to install them.
  ASSERT_EQ(tls_test::KeySelection(current.readSelection, kTls13, earlyKey, earlyIv, ""), 0);
  current.Traffic().clientHandshakeKey = Bs(handshakeKey);
  current.Traffic().clientHandshakeIv = Bs(handshakeIv);
  // One oracle for each key set, each counting from 0, so the second one also shows that the
  // sequence number restarts with the handshake keys.
  RecordOracle early(kTls13, earlyKey, earlyIv, "", true);
  RecordOracle handshake(kTls13, handshakeKey, handshakeIv, "", true);
  ASSERT_EQ(link.Feed(early.Seal(22, Message(5, ""))), 0);
  EXPECT_EQ(link.engine.handshakeStep, TlsHandshakeStep::AwaitFinished);
  // The record opens only if the read keys have been switched. The 32 bytes need not be a real
  // Finished value, since CheckFinished is replaced by a handler that just notes the message.
  ASSERT_EQ(link.Feed(handshake.Seal(22, Message(20, Pattern(32, 12)))), 0);
  ASSERT_EQ(link.steps.seen.size(), 1u);
  EXPECT_EQ(link.steps.seen[0].first, 20);
}

TEST(HandshakeSteps, KeyUpdateMovesBothDirections) {
  // An openssl without this KDF gives an empty result, and there would be no independent keys to
  // compare with.
  if (tls_test::OpensslExpandLabel("SHA256", "k", "key", "", 16).empty()) GTEST_SKIP() << "openssl kdf missing";
  const std::string server0 = Pattern(32, 13), client0 = Pattern(32, 14);
  // The next application secret is expanded from the current one with the label "traffic upd", and
  // the new key and IV are then derived from it as before.
  const std::string server1 = FromHex(tls_test::OpensslExpandLabel("SHA256", server0, "traffic upd", "", 32));
  const std::string client1 = FromHex(tls_test::OpensslExpandLabel("SHA256", client0, "traffic upd", "", 32));
  const TrafficKeys s0 = OpensslKeys(server0), s1 = OpensslKeys(server1);
  const TrafficKeys c0 = OpensslKeys(client0), c1 = OpensslKeys(client1);

  MemoryOwner owner;
  NotingSteps steps;
  TlsEngine engine;
  tls_test::PrepareOpenEngine(engine, &owner, kTls13);
  engine.SetProtocolSteps(&steps);
  TlsHandshakeSecrets& current = engine.currentState;
  // The engine is the client, so it reads with the server's keys and writes with its own.
  ASSERT_EQ(tls_test::KeySelection(current.readSelection, kTls13, s0.key, s0.iv, ""), 0);
  ASSERT_EQ(tls_test::KeySelection(current.writeSelection, kTls13, c0.key, c0.iv, ""), 0);
  current.serverApplicationSecret = Bs(server0);
  current.clientApplicationSecret = Bs(client0);

  // The server updates and asks for an update; its next record uses the new
  // keys.
  RecordOracle fromServer0(kTls13, s0.key, s0.iv, "", true), fromServer1(kTls13, s1.key, s1.iv, "", true);
  // Both records are passed in one call, and the second is already sealed under the new keys. The
  // engine must switch between two records of the same buffer, or the second would not open.
  const std::string input = fromServer0.Seal(22, Message(24, "\x01")) + fromServer1.Seal(23, "after the update");
  ASSERT_EQ(engine.ProcessReceivedBytes(input.data(), static_cast<int>(input.size())), 0);
  EXPECT_EQ(owner.delivered, "after the update");
  EXPECT_TRUE(steps.seen.empty());

  // The answer goes out under the old keys, the next data under the new.
  int sent = 0;
  // Sending comes after the update was processed, so owner.written now holds the KeyUpdate answer
  // followed by this data.
  ASSERT_EQ(engine.SendApplicationData("reply", 5, sent), 0);
  RecordOracle toServer0(kTls13, c0.key, c0.iv, "", false), toServer1(kTls13, c1.key, c1.iv, "", false);
  const auto records = owner.WrittenRecords();
  ASSERT_EQ(records.size(), 2u);
  const std::string first = owner.written.substr(0, 5 + records[0].second);
  int type = 0;
  std::string data;
  ASSERT_TRUE(toServer0.Open(first, type, data));
  EXPECT_EQ(type, 22);
  // The answer carries 0, update_not_requested. Answering with another request would make the two
  // sides update without end.
  EXPECT_EQ(data, Message(24, std::string(1, '\0')));
  ASSERT_TRUE(toServer1.Open(owner.written.substr(first.size()), type, data));
  EXPECT_EQ(data, "reply");

  // update_not_requested: no answer. A bad request value, a KeyUpdate during
  // the handshake and one of the wrong length are refused.
  RecordOracle fromServer1b(kTls13, s1.key, s1.iv, "", true);
  // fromServer1 has already sealed one record under these keys, so this oracle has to continue
  // with sequence number 1.
  fromServer1b.seq_ = 1;
  owner.written.clear();
  const std::string quiet = fromServer1b.Seal(22, Message(24, std::string(1, '\0')));
  ASSERT_EQ(engine.ProcessReceivedBytes(quiet.data(), static_cast<int>(quiet.size())), 0);
  EXPECT_TRUE(owner.written.empty());
  // Two records were read under the previous keys; the count is back at 0 because each new key
  // starts its own.
  EXPECT_EQ(current.readSelection.SequenceNumber, 0u);

  const struct {
    const char* label;
    std::string body;
    bool handshaking;
    int rc;
  } refused[] = {
      {"request value 2", "\x02", false, -1},
      {"two-byte body", std::string("\x00\x00", 2), false, -1},
      {"during the handshake", std::string(1, '\0'), true, 276},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.label);
    Link link(1);
    link.engine.isTls13 = 1;
    // The message is the same kind in each case; the state and step decide whether it is judged by
    // its content (-1) or refused as out of place (276).
    link.engine.state = c.handshaking ? TlsEngineState::Handshaking : TlsEngineState::Open;
    link.engine.handshakeStep = c.handshaking ? TlsHandshakeStep::AwaitFinished : TlsHandshakeStep::Complete;
    EXPECT_EQ(link.Feed(Record(22, Message(24, c.body))), c.rc);
    // Each refusal also tells the peer, so something must have been written.
    EXPECT_FALSE(link.owner.written.empty());
  }
  // Outside TLS 1.3 the type means nothing and is skipped.
  Link tls12(1);
  EXPECT_EQ(tls12.Feed(Record(22, Message(24, std::string(1, '\0')))), 0);
  EXPECT_EQ(tls12.owner.logs.back(), "Unexpected Handshake message: 24");
}

}  // namespace
}  // namespace velquor
